#pragma once

#include <cstdint>

// The chunks of a PNG file held in memory, one after the other, for the readers that take what
// they need from the chunks themselves instead of asking libpng or ImageMagick.
namespace PngChunkWalk {

// A big-endian 32-bit number, as PNG stores its lengths, sizes and resolutions.
uint32_t word(const unsigned char *bytes);

// True when the data starts with the PNG signature.
bool hasSignature(const unsigned char *bytes, int64_t size);

struct Chunk
{
    const unsigned char *type = nullptr; // four letters, right before the body
    const unsigned char *body = nullptr;
    uint32_t length = 0;

    bool is(const char *name) const;
    // Whether the checksum after the body is the one of its type and body.
    bool checksumRight() const;
};

// The chunk at offset at (8 for the first, after the signature), when its length and checksum
// fit within size; at moves past it. False at the end of the data and for a chunk cut short.
bool next(const unsigned char *bytes, int64_t size, int64_t &at, Chunk &chunk);

} // namespace PngChunkWalk
