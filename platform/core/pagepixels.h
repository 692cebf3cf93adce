#pragma once

#include <QtGlobal>

namespace vorn {

// The most pixels one page of an archive is taken with, whatever reads it (an image file's page,
// a PDF page rendered): an A3 page at 600 dpi is about 70 megapixels, this more than four times
// that. A file of a few hundred bytes can claim a page of any size; a reader that held such a page
// would take gigabytes of memory.
constexpr qint64 maxPagePixels = 300LL * 1000 * 1000;

// Whether a page of that size is within the limit (an empty size is left to its reader to judge).
constexpr bool withinPagePixels(qint64 width, qint64 height)
{
    return width <= 0 || height <= 0 || width <= maxPagePixels / height;
}

} // namespace vorn
