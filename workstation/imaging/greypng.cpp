#include "greypng.h"
#include "pngchunkwalk.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

namespace GreyPng {

namespace {

using PngChunkWalk::word;

// The header of a page taken here: its size within what a JPEG holds, samples of the kinds taken.
bool readHeader(const uchar *body, uint32_t length, Plain &plain)
{
    if (length != 13)
        return false;
    const uint32_t width = word(body);
    const uint32_t height = word(body + 4);
    plain.depth = body[8];
    plain.colourType = body[9];
    plain.width = int(width);
    plain.height = int(height);
    const bool kind = (plain.colourType == 0 && (plain.depth == 1 || plain.depth == 8))
                      || (plain.colourType == 3 && plain.depth == 1);
    // Compression, filtering and interlacing as every reader takes them.
    return kind && width >= 1 && width <= 65535 && height >= 1 && height <= 65535 && body[10] == 0
           && body[11] == 0 && body[12] == 0;
}

// One row unfiltered with one byte a pixel or fewer (the left neighbour is the byte before);
// prior is the row above unfiltered, null for the first row (all zeros).
bool unfilter(int filter, const uchar *in, const uchar *prior, uchar *out, size_t size)
{
    switch (filter) {
    case 0:
        std::memcpy(out, in, size);
        return true;
    case 1: {
        uchar left = 0;
        for (size_t i = 0; i < size; ++i)
            left = out[i] = uchar(in[i] + left);
        return true;
    }
    case 2:
        for (size_t i = 0; i < size; ++i)
            out[i] = uchar(in[i] + (prior ? prior[i] : 0));
        return true;
    case 3: {
        int left = 0;
        for (size_t i = 0; i < size; ++i)
            left = out[i] = uchar(in[i] + ((left + (prior ? prior[i] : 0)) >> 1));
        return true;
    }
    case 4: {
        int left = 0;
        int upLeft = 0;
        for (size_t i = 0; i < size; ++i) {
            const int up = prior ? prior[i] : 0;
            const int estimate = left + up - upLeft;
            const int toLeft = std::abs(estimate - left);
            const int toUp = std::abs(estimate - up);
            const int toUpLeft = std::abs(estimate - upLeft);
            const int predicted = toLeft <= toUp && toLeft <= toUpLeft ? left : toUp <= toUpLeft ? up : upLeft;
            left = out[i] = uchar(in[i] + predicted);
            upLeft = up;
        }
        return true;
    }
    default:
        return false;
    }
}

// The Adler-32 checksum zlib keeps of what it inflates, with the processor's vectors where it has
// them: zlib's own sums a byte at a time and took a fifth of the inflating.
using Checksum = uint32_t (*)(const uchar *data, size_t size);

uint32_t adlerOfZlib(const uchar *data, size_t size)
{
    uLong sum = adler32(0, nullptr, 0);
    while (size) {
        const uInt part = uInt(std::min<size_t>(size, 1u << 30));
        sum = adler32(sum, data, part);
        data += part;
        size -= part;
    }
    return uint32_t(sum);
}

#if defined(__x86_64__) || defined(__i386__)
// Stretches of 32 bytes: the sum of the bytes goes up by theirs, and the sum of those sums by 32
// times the first sum before the stretch plus the bytes weighted 32 down to 1. A stretch of as
// many bytes as zlib sums between its reductions (5552 at most) cannot overflow 32 bits.
__attribute__((target("ssse3"))) uint32_t adlerOfVectors(const uchar *data, size_t size)
{
    constexpr uint32_t Base = 65521;
    constexpr size_t Stretch = 5552 / 32;
    uint32_t a = 1;
    uint32_t b = 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i first = _mm_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17);
    const __m128i second = _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    while (size >= 32) {
        size_t blocks = std::min(size / 32, Stretch);
        size -= blocks * 32;
        b += a * uint32_t(blocks * 32);
        __m128i sums = zero;
        __m128i sumsBefore = zero;
        __m128i weighted = zero;
        do {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 16));
            sumsBefore = _mm_add_epi32(sumsBefore, sums);
            sums = _mm_add_epi32(sums, _mm_add_epi32(_mm_sad_epu8(x, zero), _mm_sad_epu8(y, zero)));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_maddubs_epi16(x, first), ones));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_maddubs_epi16(y, second), ones));
            data += 32;
        } while (--blocks);
        weighted = _mm_add_epi32(weighted, _mm_slli_epi32(sumsBefore, 5));
        const auto total = [](__m128i v) {
            v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
            v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
            return uint32_t(_mm_cvtsi128_si32(v));
        };
        a += total(sums);
        b += total(weighted);
        a %= Base;
        b %= Base;
    }
    for (; size; --size) {
        a += *data++;
        b += a;
    }
    return (b % Base) << 16 | (a % Base);
}
#endif

Checksum checksum()
{
#if defined(__x86_64__) || defined(__i386__)
    static const Checksum chosen = __builtin_cpu_supports("ssse3") ? adlerOfVectors : adlerOfZlib;
    return chosen;
#else
    return adlerOfZlib;
#endif
}

// The four bytes the image data ends with: the zlib stream's checksum when the stream ends there.
bool trailer(const uchar *bytes, const std::vector<Plain::Span> &data, uint32_t &value)
{
    uchar last[4];
    int wanted = 4;
    for (auto span = data.rbegin(); span != data.rend() && wanted; ++span) {
        const int count = std::min(wanted, span->size);
        std::memcpy(last + wanted - count, bytes + span->offset + span->size - count, size_t(count));
        wanted -= count;
    }
    value = word(last);
    return wanted == 0;
}

// The rows with their filter bytes, inflated into rows (resized to size).
bool inflateRows(const QByteArray &file, const Plain &plain, size_t size, std::vector<uchar> &rows)
{
    const auto *bytes = reinterpret_cast<const uchar *>(file.constData());
    // A zlib stream of the largest window only: with a smaller one, libpng's reading row by row
    // refuses distances that reach past the window, which inflating all at once would not see.
    const uchar method = bytes[plain.data.front().offset];
    if (method != 0x78)
        return false;
    rows.resize(size);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    // The checksum is compared below, summed far quicker than zlib does.
    inflateValidate(&stream, 0);
    stream.next_out = rows.data();
    stream.avail_out = uInt(size);
    int status = Z_OK;
    for (const Plain::Span &span : plain.data) {
        if (status != Z_OK)
            break;
        stream.next_in = const_cast<uchar *>(bytes + span.offset);
        stream.avail_in = uInt(span.size);
        status = inflate(&stream, Z_NO_FLUSH);
        // Data left over, after the stream's end or beyond the rows.
        if (stream.avail_in)
            status = Z_DATA_ERROR;
    }
    inflateEnd(&stream);
    uint32_t expected = 0;
    return status == Z_STREAM_END && stream.avail_out == 0 && trailer(bytes, plain.data, expected)
           && checksum()(rows.data(), size) == expected;
}

} // namespace

bool readPlain(const QByteArray &file, Plain &plain)
{
    const auto *bytes = reinterpret_cast<const uchar *>(file.constData());
    const qint64 size = file.size();
    if (!PngChunkWalk::hasSignature(bytes, size))
        return false;
    Plain read;
    bool header = false;
    bool palette = false;
    bool resolution = false;
    bool dataEnded = false;
    bool ended = false;
    PngChunkWalk::Chunk chunk;
    for (int64_t at = 8; at < size;) {
        const int64_t offset = at;
        if (ended || !PngChunkWalk::next(bytes, size, at, chunk) || !chunk.checksumRight())
            return false;
        const uint32_t length = chunk.length;
        const uchar *body = chunk.body;
        const bool data = chunk.is("IDAT");
        if (!header) {
            if (!chunk.is("IHDR") || !readHeader(body, length, read))
                return false;
            header = true;
        } else if (chunk.is("PLTE")) {
            if (read.colourType != 3 || palette || !read.data.empty() || length != 6)
                return false;
            read.palette[0] = qRgb(body[0], body[1], body[2]);
            read.palette[1] = qRgb(body[3], body[4], body[5]);
            palette = true;
        } else if (chunk.is("pHYs")) {
            // In metres (unit 1), across not nothing.
            if (resolution || !read.data.empty() || length != 9 || body[8] != 1 || word(body) == 0)
                return false;
            read.pixelsPerMetre = word(body);
            resolution = true;
        } else if (data) {
            if (dataEnded || length == 0 || (read.colourType == 3 && !palette))
                return false;
            read.data.push_back(Plain::Span{int(offset + 8), int(length)});
        } else if (chunk.is("IEND")) {
            if (length != 0 || read.data.empty())
                return false;
            ended = true;
        } else {
            return false;
        }
        if (!data && !read.data.empty())
            dataEnded = true;
    }
    if (!ended || !resolution)
        return false;
    plain = std::move(read);
    return true;
}

bool decode(const QByteArray &file, const Plain &plain, QImage &page)
{
    if (plain.data.empty())
        return false;
    const size_t rowBytes = plain.depth == 1 ? (size_t(plain.width) + 7) / 8 : size_t(plain.width);
    const size_t stride = rowBytes + 1;
    const size_t size = stride * size_t(plain.height);
    // Larger than zlib counts in one call (an 8-bit page past 4 GB): left to the usual reading.
    if (size > (size_t(1) << 31))
        return false;
    // A bilevel A4 page's rows are about a megabyte: kept by the thread for its next page. Larger
    // ones (grey pages, large formats) are let go with the page rather than held by every worker.
    constexpr size_t Kept = size_t(8) << 20;
    thread_local std::vector<uchar> kept;
    std::vector<uchar> own;
    std::vector<uchar> &rows = size <= Kept ? kept : own;
    if (!inflateRows(file, plain, size, rows))
        return false;
    QImage image(plain.width, plain.height, plain.depth == 8 ? QImage::Format_Grayscale8 : QImage::Format_Mono);
    if (image.isNull())
        return false;
    const uchar *prior = nullptr;
    for (int y = 0; y < plain.height; ++y) {
        const uchar *row = rows.data() + stride * size_t(y);
        uchar *line = image.scanLine(y);
        if (!unfilter(row[0], row + 1, prior, line, rowBytes))
            return false;
        prior = line;
    }
    if (plain.depth == 1) {
        image.setColorCount(2);
        if (plain.colourType == 3) {
            image.setColor(0, plain.palette[0]);
            image.setColor(1, plain.palette[1]);
        } else {
            // Qt has one-bit grey pages with white first: their bits inverted.
            image.setColor(0, qRgb(255, 255, 255));
            image.setColor(1, qRgb(0, 0, 0));
            for (int y = 0; y < plain.height; ++y) {
                uchar *line = image.scanLine(y);
                for (size_t i = 0; i < rowBytes; ++i)
                    line[i] = uchar(~line[i]);
            }
        }
    }
    page = std::move(image);
    return true;
}

} // namespace GreyPng
