#pragma once

#include "imagerecords.h"

#include <QByteArray>
#include <QString>

#include <Magick++.h>

#include <memory>
#include <vector>

// Pieces the file routines and the PDF writers share: how a file is read, how a written file gets
// its format and compression, and how a resolution becomes dots per inch.
namespace MagickFiles {

std::string magickPath(const QString &path);

// Reads the first page of a file through the page reader (PageFile), as an ImageMagick image: a
// page that does not decode whole (a truncated JPEG, for one) is unreadable. False for an
// unreadable page; ImageMagick's own errors throw.
bool readFirstPage(const QString &path, Magick::Image &image);
// Reads page index (0 is the first) of a file, with the same rule.
bool readPage(const QString &path, int index, Magick::Image &image);

// Bits per sample as stored: ImageMagick widens 1-bit grey PNG files to 8 bits when it reads them.
// (A palette PNG's bit depth counts palette entries, not sample bits.)
int storedDepth(const Magick::Image &image);

// Horizontal and vertical resolution in dots per inch, whatever unit the file stored.
double xDpi(const Magick::Image &image);
double yDpi(const Magick::Image &image);
// A resolution as ImageMagick holds it, in its units, in dots per inch.
double toDpi(double resolution, Magick::ResolutionType units);

// The whole dots per inch a page is laid out at, across and down. An axis the file gives none for
// takes the other one's; a page without any is placed at 300 dpi, the resolution pages are saved with.
struct PageResolution
{
    int x = 300;
    int y = 300;
};
PageResolution pageResolution(double xDpi, double yDpi);

// Orientation tags 5 to 8 lay the stored picture on its side: upright, its columns are the stored
// rows, and its horizontal resolution the stored vertical one.
bool orientationTurnsSideways(int orientation);
// Turns a picture upright by its orientation tag and marks it top-left. A picture laid on its side
// gets its two resolutions swapped with its axes, so its page keeps its physical size (ImageMagick's
// own turn keeps them in place); true then, when its axes changed places.
bool turnUpright(Magick::Image &image);

// Sets the format for the destination name and the compression (and JPEG quality) the settings
// give for it; bilevel picks the TIFF setting for black-and-white pages.
void applyWriteFormat(Magick::Image &image, const QString &destination, bool bilevel,
                      const stCompressionSettings &settings);

// The one way a page file is written or replaced: the image (its format and compression already
// set) is encoded in memory, checked to decode, written under a temporary name in the folder of
// path, synced and renamed over path. False, with whatever was at path left as it was and no
// temporary file behind, when any step failed (a full disk, a folder that is not there).
bool replaceFile(Magick::Image &image, const QString &path);
// The same for a page already encoded in the format named as ImageMagick names it ("JPEG", "PNG").
bool replaceWithBytes(const QByteArray &bytes, const QString &path, const std::string &magick);
// An edit of the page at path, written as replaceFile writes, to the file the name leads to: through
// this user's link into the linked file's own folder. Refused (false, with the operator's reason in
// refusal) for a link of another user's and for a file with more than one name, which an edit of
// one name would split from the others (ReplacingFile::editedFile).
bool editFile(Magick::Image &image, const QString &path, QString *refusal = nullptr);
bool editWithBytes(const QByteArray &bytes, const QString &path, const std::string &magick, QString *refusal = nullptr);
// Writes a file that must not replace anything, as replaceFile does, but renamed to path only while
// path is free. False, nothing left behind and whatever lay at path untouched, when the name is taken
// or the write failed. Temporaries of an earlier run in the folder that was killed are removed first.
bool writeNewFile(Magick::Image &image, const QString &path);

} // namespace MagickFiles
