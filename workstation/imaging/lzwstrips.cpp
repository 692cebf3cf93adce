#include "lzwstrips.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace LzwStrips {

namespace {

constexpr int clearCode = 256;
constexpr int endCode = 257;
constexpr int firstCode = 258;
constexpr int firstWidth = 9;
// The table is begun again before its last two codes are given, as libtiff does.
constexpr int fullTable = 4094;
// Samples between two looks at the compression ratio.
constexpr long ratioGap = 10000;

// Slots of the table: a string's entry is its prefix's code and its last byte (with one added, so
// that no entry is zero, the empty slot) over its own code of 12 bits. At most 3,836 strings at once
// in 16,384 slots: short probes, and a table that stays in the processor's nearest caches.
constexpr int slotBits = 14;
constexpr uint32_t slotMask = (1u << slotBits) - 1;

inline uint32_t keyOf(int prefix, int byte)
{
    // prefix < 4094: the key takes 20 bits, beside the 12 of the code.
    return (uint32_t(prefix) << 8 | uint32_t(byte)) + 1;
}

inline uint32_t slotOf(uint32_t key)
{
    return (key * 2654435761u) >> (32 - slotBits);
}

// Zeros at the start of p (at most n).
inline size_t zerosAt(const unsigned char *p, size_t n)
{
    size_t i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const int same = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i)), zero));
        if (same != 0xffff)
            return i + size_t(__builtin_ctz(~unsigned(same) & 0xffffu));
    }
#endif
    while (i < n && p[i] == 0)
        ++i;
    return i;
}

} // namespace

struct Encoder::Table
{
    uint32_t slots[1u << slotBits];
    // The codes of the strings of 1, 2, ... zeros the table holds, up to zeroRun of them.
    uint16_t zeros[fullTable + 2];
    std::vector<unsigned char> coded;
};

Encoder::Encoder() : m_table(new Table) {}

Encoder::~Encoder() = default;

QByteArray Encoder::encode(const unsigned char *in, size_t n)
{
    // At most one code of 12 bits a sample, with the clear codes (one per 3,836 codes or 10,000
    // samples at most) and the first and last codes beside them. The codes go into the encoder's
    // own buffer, and the strip takes only the bytes they fill (commonly a tenth of the samples).
    Table &table = *m_table;
    table.coded.resize(n + n / 2 + n / 512 + 64);
    unsigned char *const begin = table.coded.data();
    unsigned char *out = begin;

    uint32_t bits = 0;
    int pending = 0; // bits of bits not yet written
    int width = firstWidth;
    int widest = (1 << firstWidth) - 1;
    int next = firstCode;
    long samplesIn = 0;
    long bitsOut = 0;
    long checkpoint = ratioGap;
    long ratio = 0;
    int zeroRun = 1;

    const auto put = [&](int code) {
        bits = (bits << width) | uint32_t(code);
        pending += width;
        *out++ = static_cast<unsigned char>(bits >> (pending - 8));
        pending -= 8;
        if (pending >= 8) {
            *out++ = static_cast<unsigned char>(bits >> (pending - 8));
            pending -= 8;
        }
        bitsOut += width;
    };
    const auto restart = [&] {
        std::memset(table.slots, 0, sizeof table.slots);
        ratio = 0;
        samplesIn = 0;
        bitsOut = 0;
        next = firstCode;
        put(clearCode);
        width = firstWidth;
        widest = (1 << firstWidth) - 1;
        zeroRun = 1;
    };
    // After a string has taken the next code: a full table begins again; otherwise the codes widen
    // once the next one needs it, or the ratio is looked at every so many samples and the table
    // begun again when it no longer improves.
    const auto added = [&] {
        ++next;
        if (next == fullTable) {
            restart();
        } else if (next > widest) {
            ++width;
            widest = (1 << width) - 1;
        } else if (samplesIn >= checkpoint) {
            checkpoint = samplesIn + ratioGap;
            long now = 0;
            if (samplesIn > 0x007fffff) {
                now = bitsOut >> 8;
                now = now == 0 ? 0x7fffffff : samplesIn / now;
            } else {
                now = (samplesIn << 8) / bitsOut;
            }
            if (now <= ratio)
                restart();
            else
                ratio = now;
        }
    };
    const auto insert = [&](uint32_t key, int code) {
        uint32_t slot = slotOf(key);
        while (table.slots[slot] != 0)
            slot = (slot + 1) & slotMask;
        table.slots[slot] = key << 12 | uint32_t(code);
    };

    std::memset(table.slots, 0, sizeof table.slots);
    table.zeros[1] = 0;
    if (n == 0) {
        put(endCode);
    } else {
        put(clearCode);
        int prefix = in[0];
        samplesIn = 1;
        int prefixZeros = prefix == 0 ? 1 : 0; // the prefix is that many zeros (0: not only zeros)
        size_t i = 1;
        while (i < n) {
            const int byte = in[i];
            if (byte == 0 && prefixZeros > 0) {
                // Along the run: the longest string of zeros the table holds is the match, and each
                // zero beyond it ends a code and makes a string one zero longer.
                size_t run = zerosAt(in + i, n - i);
                for (;;) {
                    const size_t taken = std::min(run, size_t(zeroRun - prefixZeros));
                    i += taken;
                    samplesIn += long(taken);
                    run -= taken;
                    prefixZeros += int(taken);
                    prefix = table.zeros[prefixZeros];
                    if (run == 0)
                        break;
                    ++samplesIn;
                    ++i;
                    --run;
                    put(prefix);
                    insert(keyOf(prefix, 0), next);
                    table.zeros[++zeroRun] = uint16_t(next);
                    prefix = 0;
                    prefixZeros = 1;
                    added();
                }
                continue;
            }
            ++samplesIn;
            ++i;
            const uint32_t key = keyOf(prefix, byte);
            uint32_t slot = slotOf(key);
            uint32_t entry = 0;
            while ((entry = table.slots[slot]) != 0 && (entry >> 12) != key)
                slot = (slot + 1) & slotMask;
            if (entry != 0) {
                prefix = int(entry & 0xfff);
                prefixZeros = 0;
                continue;
            }
            put(prefix);
            table.slots[slot] = key << 12 | uint32_t(next);
            prefix = byte;
            prefixZeros = byte == 0 ? 1 : 0;
            added();
        }
        // The last string, then the end in the width the reader has reached by then.
        put(prefix);
        ++next;
        if (next == fullTable) {
            put(clearCode);
            width = firstWidth;
        } else if (next > widest) {
            ++width;
        }
        put(endCode);
    }
    if (pending > 0)
        *out++ = static_cast<unsigned char>(bits << (8 - pending));
    return QByteArray(reinterpret_cast<const char *>(begin), int(out - begin));
}

void difference(const unsigned char *in, unsigned char *out, size_t rowBytes, int samplesPerPixel)
{
    const size_t step = size_t(std::max(1, samplesPerPixel));
    const size_t first = std::min(step, rowBytes);
    std::memcpy(out, in, first);
    size_t i = first;
#ifdef __SSE2__
    for (; i + 16 <= rowBytes; i += 16) {
        const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i - step));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_sub_epi8(now, before));
    }
#endif
    for (; i < rowBytes; ++i)
        out[i] = static_cast<unsigned char>(in[i] - in[i - step]);
}

PageStrips::PageStrips(size_t rowBytes, int samplesPerPixel, int height, int rowsPerStrip, bool predictor)
    : m_rowBytes(rowBytes),
      m_samplesPerPixel(samplesPerPixel),
      m_height(std::max(0, height)),
      m_rowsPerStrip(std::max(1, std::min(rowsPerStrip, std::max(1, height)))),
      m_predictor(predictor),
      m_strip(rowBytes * size_t(m_rowsPerStrip))
{
    m_strips.reserve(size_t((m_height + m_rowsPerStrip - 1) / m_rowsPerStrip));
}

void PageStrips::addRow(const unsigned char *row)
{
    if (m_rows >= m_height)
        return;
    unsigned char *at = m_strip.data() + m_rowBytes * size_t(m_inStrip);
    if (m_predictor)
        difference(row, at, m_rowBytes, m_samplesPerPixel);
    else
        std::memcpy(at, row, m_rowBytes);
    ++m_rows;
    if (++m_inStrip == m_rowsPerStrip || m_rows == m_height)
        finishStrip();
}

void PageStrips::finishStrip()
{
    m_strips.push_back(m_encoder.encode(m_strip.data(), m_rowBytes * size_t(m_inStrip)));
    m_inStrip = 0;
}

std::vector<QByteArray> PageStrips::takeStrips()
{
    return std::move(m_strips);
}

} // namespace LzwStrips
