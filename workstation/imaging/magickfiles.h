#pragma once

#include "imagerecords.h"

#include <QString>

#include <Magick++.h>

#include <vector>

// Pieces the file routines and the PDF writers share: how a file is read, how a written file gets
// its format and compression, and how a resolution becomes dots per inch.
namespace MagickFiles {

std::string magickPath(const QString &path);

// Reads the first page of a file. A file ImageMagick could only partly decode (a truncated JPEG,
// for one) counts as unreadable: its page would come out garbled. Errors throw as ImageMagick's do.
bool readFirstPage(const QString &path, Magick::Image &image);
// Reads page index (0 is the first) of a file, with the same rule.
bool readPage(const QString &path, int index, Magick::Image &image);
// Reads every page of a file, with the same rule.
bool readAllPages(const QString &path, std::vector<Magick::Image> &pages);

// Bits per sample as stored: ImageMagick widens 1-bit grey PNG files to 8 bits when it reads them.
// (A palette PNG's bit depth counts palette entries, not sample bits.)
int storedDepth(const Magick::Image &image);

// Horizontal and vertical resolution in dots per inch, whatever unit the file stored.
double xDpi(const Magick::Image &image);
double yDpi(const Magick::Image &image);
// A resolution as ImageMagick holds it, in its units, in dots per inch.
double toDpi(double resolution, Magick::ResolutionType units);

// Sets the format for the destination name and the compression (and JPEG quality) the settings
// give for it; bilevel picks the TIFF setting for black-and-white pages.
void applyWriteFormat(Magick::Image &image, const QString &destination, bool bilevel,
                      const stCompressionSettings &settings);

// Writes a file; a warning raised while writing comes after the file was written and is only logged.
void writeFile(Magick::Image &image, const QString &path);
// Writes a file that must not replace anything: under a temporary name beside path (whose suffix still
// gives the format), which is renamed to path only once complete and only while path is free. False,
// nothing left behind and whatever lay at path untouched, when the name is taken or the write failed.
// Temporaries of an earlier run that was killed on the way are removed first.
bool writeNewFile(Magick::Image &image, const QString &path);
// Removes what writes of path through a temporary name, killed on the way, left beside it.
void removeUnfinishedWrites(const QString &path);
// As writeNewFile; with mayReplace a file at path is replaced in one step by the complete new one.
bool writeThroughTemporary(Magick::Image &image, const QString &path, bool mayReplace);

// Writes the pages as one TIFF, in order, with the TIFF compression of the settings, page after page;
// the destination is replaced only once every page is written. False (and the destination as it
// was) when any page could not be written; failure, when given, gets the operator's text.
bool writeTiffPages(std::vector<Magick::Image> &pages, const QString &destination, QString *failure = nullptr);

} // namespace MagickFiles
