/*
 * Walks a PNG's chunks in place: next() checks the bounds and points a Chunk into the caller's
 * bytes, which must outlive it.
 */
#include "pngchunkwalk.h"

#include <cstring>

#include <zlib.h>

namespace PngChunkWalk {

uint32_t word(const unsigned char *bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

bool hasSignature(const unsigned char *bytes, int64_t size)
{
    return size >= 8 && std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0;
}

bool Chunk::is(const char *name) const
{
    return std::memcmp(type, name, 4) == 0;
}

bool Chunk::checksumRight() const
{
    // Reads four bytes past the body, which next() has checked are there.
    return uLong(word(body + length)) == crc32(0, type, length + 4);
}

bool next(const unsigned char *bytes, int64_t size, int64_t &at, Chunk &chunk)
{
    if (at < 8 || size - at < 12)
        return false;
    const uint32_t length = word(bytes + at);
    // With 20 bytes left the body can hold 8 at most; a longer one fails with at unmoved.
    if (length > uint64_t(size - at - 12))
        return false;
    chunk.type = bytes + at + 4;
    chunk.body = chunk.type + 4;
    chunk.length = length;
    at += 12 + int64_t(length);
    return true;
}

} // namespace PngChunkWalk
