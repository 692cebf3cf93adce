#pragma once

#include <cstddef>

// Keeps a few freed page-sized pixel buffers of ImageMagick for reuse. An A4 colour page at 300 dpi
// needs a 70 MB pixel cache; fresh memory of that size comes from the kernel page by page, which
// costs as much as decoding the JPEG. Batches of equal pages then reuse the same buffers.
namespace MagickMemory {

// Installs the pool as ImageMagick's aligned allocator; call before ImageMagick allocates anything.
void install();

// Bytes currently held for reuse (for tests).
std::size_t pooledBytes();

} // namespace MagickMemory
