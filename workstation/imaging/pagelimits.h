#pragma once

#include "pagepixels.h"

#include <QSize>
#include <QString>

// How large a page, and how many pages in a file, the workstation takes. A file of a few bytes can
// claim any size in its header; decoding it would take gigabytes of memory. The page reader
// (PageFile) refuses a file before decoding when its header claims more pixels on a page than an
// archive page can have (an A3 page at 600 dpi is about 70 megapixels, the limit more than four
// times that) or more pages than any volume has.
namespace PageLimits {

constexpr qint64 maxPixels = vorn::maxPagePixels;
// Pages of one file: far more than any volume has, far fewer than a file of tiny pages can claim.
constexpr int maxPages = 10000;

// True when a page of that size may be decoded (an empty size is left to the decoder to judge).
bool withinLimit(const QSize &size);
bool withinLimit(qint64 width, qint64 height);

// What the operator is told of a page beyond the limit.
QString tooLarge(const QString &path, const QSize &size);

} // namespace PageLimits
