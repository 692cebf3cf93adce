#pragma once

#include <QSize>
#include <QString>

// How large a page the workstation takes. A file of a few bytes can claim any size in its header;
// decoding it would take gigabytes of memory or of ImageMagick's disk cache. Pages are refused
// before they are decoded when their header claims more pixels than an archive page can have: an A3
// page at 600 dpi is about 70 megapixels, the limit more than four times that.
namespace PageLimits {

constexpr qint64 maxPixels = 300LL * 1000 * 1000;
// Pages of one file: far more than any volume has, far fewer than a file of tiny pages can claim.
constexpr int maxPages = 10000;

// True when a page of that size may be decoded (an empty size is left to the decoder to judge).
bool withinLimit(const QSize &size);
bool withinLimit(qint64 width, qint64 height);

// True when the file's header claims no page beyond the limit (every page of a multi-page TIFF is
// looked at), or the header cannot be read at all (its reader then refuses the file). False, with
// why set for the operator, when it claims more.
bool fileWithinLimit(const QString &path, QString *why = nullptr);

// What the operator is told of a page beyond the limit.
QString tooLarge(const QString &path, const QSize &size);

} // namespace PageLimits
