#pragma once
// What one JPEG file may make libjpeg do, the same for every decoder of JPEG files here (the page
// reader, the recoder, the join). A header of a few bytes claims a page of any size within the
// limits, and libjpeg decodes from nothing without complaint where the file's coding allows it
// (arithmetic coding takes a marker as the end of its data and goes on with zeroes): a few hundred
// bytes made it hold gigabytes of coefficients and decode the page once for every scan of ten
// bytes. A file is refused, through libjpeg's own error exit, before libjpeg allocates for a page
// its bytes cannot hold, and as soon as it reaches a scan more than a page has.

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace JpegBounds {

// Each block of each component of a page takes at least one bit of coded data (a Huffman code is
// never shorter, and a scanned page coded arithmetically takes far more).
constexpr size_t blocksPerByte = 8;

// Whether a file of fileBytes can hold the page its header (read) claims: no more blocks than bits.
// True for a page beyond the pixel limit, which its reader refuses as too large.
bool backed(const jpeg_decompress_struct &info, size_t fileBytes);

// Scans of one file at most. libjpeg's own progression writes 10 for a colour page, 6 for a grey
// one and 18 for CMYK; every further scan is one more pass over the whole page.
constexpr int maxScans = 100;

// Watches the scans of one decompressor; lives as long as it.
struct Watch
{
    jpeg_progress_mgr base;
};

// Once the header is read (with the error manager's jump set): refuses a page that the file's size
// does not back where libjpeg would decode it from nothing (coded arithmetically) or hold all its
// coefficients (in several scans), and has every later scan counted (libjpeg reads the scans when
// the decompression starts, or when the coefficients are read). A single Huffman-coded scan of too
// few bytes is left to its decoder, which meets the end of the data at its first rows. libjpeg's
// error exit is taken for a refusal; its message says why.
void guard(jpeg_decompress_struct &info, Watch &watch, size_t fileBytes);

} // namespace JpegBounds
