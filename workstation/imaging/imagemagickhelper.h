#pragma once

#include "imagerecords.h"

#include <QImage>
#include <QList>
#include <QStringList>

#include <Magick++.h>

// The workstation's image-file routines over ImageMagick: metadata, writing edited pages with the
// compression settings, format conversion, joining, splitting, multi-page TIFF and the PDF writers.
// Headless and stateless apart from the process-wide settings of ImageSettings; safe on worker threads.
namespace ImageMagickHelper {

// Points ImageMagick at the policy file beside the program (folder "magick") and initialises it.
// Call once at start, before any image is read; a policy folder the environment already names
// is kept after ours.
// Its disk cache goes to the user's temporary folder "vorn_magick" unless MAGICK_TEMPORARY_PATH
// names one; cache files a killed job left there are removed. libtiff's reports from readers other
// than ImageMagick are kept from ImageMagick's handlers (see TiffReports).
void initImageLibrary(const char *argv0);

// Removes the pixel cache files (magick-*) in folder, a real folder of the user's own, that no
// process holds open any more; how many were removed.
int removeAbandonedCaches(const QString &folder);

bool readImageInfo(const QString &path, stImageInfo &info);
// Whether the file holds its whole page. A JPEG must run on to its end marker (decoders fill in a
// page cut short without failing, and its header reads as that of a sound page); any other file
// must decode without damage.
bool holdsWholePage(const QString &path);

// Writes a page: TIFF for names whose suffix contains "tif", JPEG for .jpg/.jpeg, PNG and BMP for
// those names (every other name gets JPEG). A TIFF page stored losslessly keeps its compression.
// The file is replaced in one step (MagickFiles::replaceFile): false, and the page as it was, when
// the new one could not be written whole.
bool saveImage(const QString &path, Magick::Image &image, double density, int type);
// The same with a resolution of its own down the page (0 or less: the one across). The page is
// written as an edit of the file at path (MagickFiles::editFile): a link of this user's is written
// through, a link of another user's and a file with further names are refused, their reason in
// refusal when given.
bool saveImage(const QString &path, Magick::Image &image, double densityX, double densityY, int type,
               QString *refusal = nullptr);
// A page's name in the operator's message of a save that failed, with the reason when it was refused.
QString failedPageText(const QString &page, const QString &refusal);

// Writes the images of the list as the pages of one TIFF, multi-page files with all their pages,
// with the TIFF compression of the settings; pages are streamed (a few in memory at a time) and the
// destination is replaced only once every page is written. A page that cannot be read fails the
// whole document: false, no file written, an earlier file left as it was, and failure (when given)
// names the page for the operator.
bool imagesToMultiPageTif(const QStringList &paths, const QString &destination, QString *failure = nullptr);

// JPEG pages joined into a JPEG go through libjpeg directly (JpegJoin), which writes the file
// ImageMagick would; every other join, and one the direct way refuses, through ImageMagick.
bool joinHorizontal(const QStringList &paths, const QString &destination);
bool joinVertical(const QStringList &paths, const QString &destination);
// The join through ImageMagick alone: the pages on a white canvas of their added-up size, with the
// largest horizontal resolution of them (at least 75 dpi), written as the destination's name says.
bool joinWithImageMagick(const QStringList &paths, const QString &destination, bool horizontal);
// The name of part n of an image cut or joined beside it: folder/base-n.suffix, base up to the
// name's first dot and suffix after its last.
QString partPath(const QString &path, int part);
// Cut the image in two at a column (a row), writing partPath 1 and 2 beside it; -1 cuts in the
// middle. False when the file is no readable image, the line leaves a part empty, a file already
// bears a part's name (it is never replaced) or a part could not be written.
bool splitByHorizontal(const QString &path, int column);
bool splitByVerizontal(const QString &path, int row);
bool splitIntoParts(const Magick::Image &image, QList<Magick::Image> &parts, int direction, int count);

QImage toQImage(const Magick::Image &image);

// One PDF page per image (every page of a multi-page file), each the size of its image at its
// resolution. No file is left behind on failure; the result says whether the PDF was written, and
// failure (when given) names a page that could not be read ("第3页无法读取：…").
bool imagesToPdf(const QStringList &paths, const QString &pdfPath, QString *failure = nullptr);
// As imagesToPdf, with the OCR text of each page laid invisibly over its picture.
bool imagesToDoubleLayerPdf(const QStringList &paths, const QString &pdfPath, QString *failure = nullptr);

} // namespace ImageMagickHelper

// Converts an image file to the format its destination name gives, with the compression settings.
// ImageMagick exceptions reach the caller; an unreadable source writes nothing and gives false, and
// failure (when given) names its page ("第1页无法读取：…").
bool imageFormatConvert(const QString &source, const QString &destination, QString *failure = nullptr);
