#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Joins JPEG pages side by side or one above the other into a JPEG with libjpeg alone, row by row:
// a pair of A4 pages needs the joined page's coefficients (two bytes a sample) instead of
// ImageMagick's eight bytes a pixel for every page and the canvas, and decodes and encodes several
// times quicker. The file is the one ImageMagick's join writes: the same pixels (libjpeg decodes
// for both), white where a page is shorter or narrower than the joined one, quality 92 without
// chroma subsampling and optimised Huffman tables, the density given in dots per inch, no
// orientation or profile carried over, and one grey component when every pixel is neutral.
// Only plain 8-bit grey and YCbCr pages (as the page reader reads them) and a destination named
// .jpg or .jpeg are taken; any other page, and any page libjpeg finds fault with, is refused so that
// the caller leaves the join to the way every other page takes, where the page reader judges it.
// Safe on worker threads.
namespace JpegJoin {

// Bytes a direct join of the pages holds at its peak: the joined page's coefficients, those of
// pages stored in several scans and the row buffers. 0 when the pages or the destination are not
// taken. Reads the pages' headers only.
qint64 memoryNeed(const QStringList &paths, const QString &destination, bool horizontal);

// Joins the pages in order into destination at density dots per inch. False, with the destination
// untouched, when a page or the destination is not taken, libjpeg finds fault with a page, or the
// file could not be written.
bool join(const QStringList &paths, const QString &destination, bool horizontal, int density);

} // namespace JpegJoin
