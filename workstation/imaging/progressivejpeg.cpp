#include "progressivejpeg.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ProgressiveJpeg {

namespace {

// Where the k-th coefficient in the order a scan sends them sits in a block stored row by row.
constexpr uint8_t ZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The code of each symbol of a table, and its length (0: the table has no code for the symbol).
struct Codes
{
    uint32_t code[256] = {};
    uint8_t length[256] = {};
};

bool buildCodes(const HuffmanTable &table, Codes &codes)
{
    uint32_t code = 0;
    size_t next = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < table.counts[size_t(length)]; ++i) {
            if (next >= table.symbols.size())
                return false;
            const uint8_t symbol = table.symbols[next++];
            codes.code[symbol] = code++;
            codes.length[symbol] = uint8_t(length);
        }
        // A code of all ones is not allowed: it would read as the fill before a marker.
        if (code > (1u << length) - (length == 16 ? 1u : 0u))
            return false;
        code <<= 1;
    }
    return true;
}

// The number of bits a value needs (its category), 0 for 0.
inline int category(int value)
{
    const unsigned magnitude = unsigned(value < 0 ? -value : value);
    return magnitude ? 32 - __builtin_clz(magnitude) : 0;
}

// The entropy-coded bytes of a scan: bits gathered most significant first, every 0xFF byte
// followed by a zero byte so that it cannot be read as a marker.
class BitSink
{
public:
    explicit BitSink(size_t expected) : m_bytes(std::max<size_t>(expected, 64)) {}

    // length at most 27 bits.
    void put(uint32_t bits, int length)
    {
        m_buffer = (m_buffer << length) | bits;
        m_count += length;
        if (m_count >= 32)
            emitWord();
    }

    // Pads the last byte with ones, as a scan ends, and hands the bytes over.
    void finishInto(std::vector<uint8_t> &bytes)
    {
        const int pad = (8 - m_count % 8) % 8;
        m_buffer = (m_buffer << pad) | ((1u << pad) - 1);
        m_count += pad;
        makeRoom();
        while (m_count >= 8) {
            m_count -= 8;
            emitByte(uint8_t(m_buffer >> m_count));
        }
        bytes.insert(bytes.end(), m_bytes.data(), m_bytes.data() + m_size);
    }

private:
    // Room for one word, stuffed.
    void makeRoom()
    {
        if (m_bytes.size() - m_size < 8)
            m_bytes.resize(m_bytes.size() * 2);
    }

    void emitByte(uint8_t byte)
    {
        m_bytes[m_size++] = byte;
        if (byte == 0xFF)
            m_bytes[m_size++] = 0;
    }

    void emitWord()
    {
        m_count -= 32;
        const uint32_t word = uint32_t(m_buffer >> m_count);
        makeRoom();
        // A byte of all ones in the word needs stuffing; most words have none.
        const uint32_t inverted = ~word;
        if (((inverted - 0x01010101u) & word & 0x80808080u) == 0) {
            uint8_t *at = m_bytes.data() + m_size;
            at[0] = uint8_t(word >> 24);
            at[1] = uint8_t(word >> 16);
            at[2] = uint8_t(word >> 8);
            at[3] = uint8_t(word);
            m_size += 4;
        } else {
            for (int shift = 24; shift >= 0; shift -= 8)
                emitByte(uint8_t(word >> shift));
        }
    }

    std::vector<uint8_t> m_bytes;
    size_t m_size = 0;
    uint64_t m_buffer = 0;
    int m_count = 0;
};

// Codes a value of a category: the Huffman code of symbol followed by the value's own bits
// (negative values as their one's complement). False when the table has no code for the symbol.
inline bool putCoded(BitSink &sink, const Codes &codes, int symbol, int value, int bits)
{
    const int length = codes.length[symbol];
    if (!length)
        return false;
    const uint32_t extra = uint32_t(value < 0 ? value - 1 : value) & ((1u << bits) - 1);
    sink.put((codes.code[symbol] << bits) | extra, length + bits);
    return true;
}

// A mask of the block's AC coefficients that are not zero, bit k for the k-th in scan order, and
// the coefficients themselves in that order.
inline uint64_t gatherAc(const int16_t *block, int16_t *ordered)
{
    for (int k = 0; k < 64; ++k)
        ordered[k] = block[ZigZag[k]];
#ifdef __SSE2__
    uint64_t zeros = 0;
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < 4; ++i) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(ordered + 16 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(ordered + 16 * i + 8));
        const __m128i packed = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
        zeros |= uint64_t(uint32_t(_mm_movemask_epi8(packed)) & 0xFFFFu) << (16 * i);
    }
    return ~zeros & ~uint64_t(1);
#else
    uint64_t set = 0;
    for (int k = 1; k < 64; ++k)
        set |= uint64_t(ordered[k] != 0) << k;
    return set;
#endif
}

// True when all AC coefficients of the block are zero, as on most of a printed page's paper: such a
// block is its end of block alone, without gathering its coefficients in scan order.
inline bool acEmpty(const int16_t *block)
{
#ifdef __SSE2__
    __m128i any = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(block)),
                                _mm_set_epi16(-1, -1, -1, -1, -1, -1, -1, 0));
    for (int i = 1; i < 8; ++i)
        any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 8 * i)));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(any, _mm_setzero_si128())) == 0xFFFF;
#else
    int any = 0;
    for (int k = 1; k < 64; ++k)
        any |= block[k];
    return any == 0;
#endif
}

// One block's AC coefficients: runs of zeros before each coefficient (sixteen at a time as ZRL),
// and an end of block (a run of one block) after the last coefficient unless it is the 63rd.
bool putAc(BitSink &sink, const Codes &codes, const int16_t *block)
{
    if (acEmpty(block)) {
        if (!codes.length[0])
            return false;
        sink.put(codes.code[0], codes.length[0]);
        return true;
    }
    alignas(16) int16_t ordered[64];
    uint64_t set = gatherAc(block, ordered);
    int last = 0;
    while (set) {
        const int k = __builtin_ctzll(set);
        set &= set - 1;
        int run = k - last - 1;
        for (; run >= 16; run -= 16) {
            if (!codes.length[0xF0])
                return false;
            sink.put(codes.code[0xF0], codes.length[0xF0]);
        }
        const int value = ordered[k];
        const int bits = category(value);
        if (bits > 14 || !putCoded(sink, codes, (run << 4) | bits, value, bits))
            return false;
        last = k;
    }
    if (last != 63) {
        if (!codes.length[0])
            return false;
        sink.put(codes.code[0], codes.length[0]);
    }
    return true;
}

// The scans are coded side by side, a band at a time (a row of sampling units: as many rows of each
// component's blocks as its vertical sampling), so that each block is read from memory once: each
// component's rows of the band into its AC scan, row by row as memory holds them, then the band's
// DC coefficients from the cache into the DC scan, with several components interleaved unit by
// unit (each unit the component's sampling in blocks, across the padded picture). With one component a unit is one block. Blocks of a unit beyond the
// component's own blocks repeat the last DC sent (difference 0); decoders drop them.
class ScanCoder
{
public:
    ScanCoder(const std::vector<Component> &components, const Rows &rows, const Codes *dc, const Codes *ac,
              size_t expected)
        : m_components(components), m_rows(rows), m_dcCodes(dc), m_acCodes(ac),
          m_predictions(components.size(), 0), m_dc(expected / 8)
    {
        for (size_t c = 0; c < components.size(); ++c)
            m_ac.emplace_back(expected / components.size());
    }

    bool band(int uy, int unitsAcross)
    {
        for (size_t c = 0; c < m_components.size(); ++c) {
            const Component &component = m_components[c];
            const Codes &codes = m_acCodes[component.tables];
            for (int v = 0; v < component.vSampling; ++v) {
                const int by = uy * component.vSampling + v;
                const int16_t *row = by < component.heightInBlocks ? m_rows(c, by) : nullptr;
                m_bandRows[c][size_t(v)] = row;
                if (by < component.heightInBlocks && !row)
                    return false;
                for (int bx = 0; row && bx < component.widthInBlocks; ++bx) {
                    // The rows are read once, block after block: fetched a few blocks ahead.
                    __builtin_prefetch(row + size_t(bx + 8) * 64);
                    __builtin_prefetch(row + size_t(bx + 8) * 64 + 32);
                    if (!putAc(m_ac[c], codes, row + size_t(bx) * 64))
                        return false;
                }
            }
        }
        for (int ux = 0; ux < unitsAcross; ++ux) {
            for (size_t c = 0; c < m_components.size(); ++c) {
                const Component &component = m_components[c];
                for (int v = 0; v < component.vSampling; ++v) {
                    for (int h = 0; h < component.hSampling; ++h) {
                        if (!putDc(c, ux * component.hSampling + h, v))
                            return false;
                    }
                }
            }
        }
        return true;
    }

    BitSink &dcScan() { return m_dc; }
    BitSink &acScan(size_t component) { return m_ac[component]; }

private:
    // bx across the component, v the row within the band.
    bool putDc(size_t c, int bx, int v)
    {
        const Component &component = m_components[c];
        const int16_t *row = m_bandRows[c][size_t(v)];
        int difference = 0;
        if (row && bx < component.widthInBlocks) {
            const int value = row[size_t(bx) * 64];
            difference = value - m_predictions[c];
            m_predictions[c] = value;
        }
        const int bits = category(difference);
        return bits <= 15 && putCoded(m_dc, m_dcCodes[component.tables], bits, difference, bits);
    }

    const std::vector<Component> &m_components;
    const Rows &m_rows;
    const Codes *m_dcCodes;
    const Codes *m_acCodes;
    std::vector<int> m_predictions;
    const int16_t *m_bandRows[3][4] = {};
    BitSink m_dc;
    std::vector<BitSink> m_ac;
};

// Marker segments.
void putWord(std::vector<uint8_t> &bytes, unsigned value)
{
    bytes.push_back(uint8_t(value >> 8));
    bytes.push_back(uint8_t(value));
}

void putMarker(std::vector<uint8_t> &bytes, uint8_t marker, size_t length)
{
    bytes.push_back(0xFF);
    bytes.push_back(marker);
    putWord(bytes, unsigned(length + 2));
}

void putJfif(std::vector<uint8_t> &bytes)
{
    static const uint8_t body[] = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    putMarker(bytes, 0xE0, sizeof body);
    bytes.insert(bytes.end(), body, body + sizeof body);
}

void putQuantisation(std::vector<uint8_t> &bytes, int index, const std::array<uint16_t, 64> &table)
{
    const bool wide = *std::max_element(table.begin(), table.end()) > 255;
    putMarker(bytes, 0xDB, 1 + 64 * (wide ? 2 : 1));
    bytes.push_back(uint8_t((wide ? 0x10 : 0) | index));
    for (int k = 0; k < 64; ++k) {
        const uint16_t value = table[ZigZag[k]];
        if (wide)
            bytes.push_back(uint8_t(value >> 8));
        bytes.push_back(uint8_t(value));
    }
}

void putHuffman(std::vector<uint8_t> &bytes, int classAndIndex, const HuffmanTable &table)
{
    putMarker(bytes, 0xC4, 17 + table.symbols.size());
    bytes.push_back(uint8_t(classAndIndex));
    bytes.insert(bytes.end(), table.counts.begin() + 1, table.counts.end());
    bytes.insert(bytes.end(), table.symbols.begin(), table.symbols.end());
}

void putFrame(std::vector<uint8_t> &bytes, int width, int height, const std::vector<Component> &components)
{
    putMarker(bytes, 0xC2, 6 + 3 * components.size());
    bytes.push_back(8);
    putWord(bytes, unsigned(height));
    putWord(bytes, unsigned(width));
    bytes.push_back(uint8_t(components.size()));
    for (size_t c = 0; c < components.size(); ++c) {
        bytes.push_back(uint8_t(c + 1));
        bytes.push_back(uint8_t(components[c].hSampling << 4 | components[c].vSampling));
        bytes.push_back(uint8_t(components[c].tables));
    }
}

// A scan's header: the components by index, the band of coefficients from first to last.
void putScanHeader(std::vector<uint8_t> &bytes, const std::vector<Component> &components,
                   const std::vector<size_t> &indices, int first, int last)
{
    putMarker(bytes, 0xDA, 4 + 2 * indices.size());
    bytes.push_back(uint8_t(indices.size()));
    for (const size_t c : indices) {
        bytes.push_back(uint8_t(c + 1));
        const int tables = components[c].tables;
        bytes.push_back(uint8_t(tables << 4 | tables));
    }
    bytes.push_back(uint8_t(first));
    bytes.push_back(uint8_t(last));
    bytes.push_back(0);
}

int blocksFor(int samples, int sampling, int largest)
{
    const int componentSamples = (samples * sampling + largest - 1) / largest;
    return (componentSamples + 7) / 8;
}

// True when the components are one grey or three YCbCr whose blocks and rows match the size.
bool fits(int width, int height, const std::vector<Component> &components)
{
    if ((components.size() != 1 && components.size() != 3) || width < 1 || height < 1 || width > 65535
        || height > 65535)
        return false;
    int largestH = 1;
    int largestV = 1;
    for (const Component &c : components) {
        if (c.hSampling < 1 || c.hSampling > 4 || c.vSampling < 1 || c.vSampling > 4 || c.tables < 0 || c.tables > 1)
            return false;
        largestH = std::max(largestH, c.hSampling);
        largestV = std::max(largestV, c.vSampling);
    }
    if (components.size() == 1 && (largestH != 1 || largestV != 1))
        return false;
    for (const Component &c : components) {
        if (c.widthInBlocks != blocksFor(width, c.hSampling, largestH)
            || c.heightInBlocks != blocksFor(height, c.vSampling, largestV))
            return false;
        if (std::any_of(c.quantisation.begin(), c.quantisation.end(), [](uint16_t q) { return q == 0; }))
            return false;
    }
    return true;
}

} // namespace

QByteArray write(int width, int height, const std::vector<Component> &components, const Tables &tables,
                 const Rows &rows)
{
    if (!fits(width, height, components) || !rows)
        return QByteArray();
    Codes dc[2];
    Codes ac[2];
    for (int i = 0; i < 2; ++i) {
        if (!buildCodes(tables.dc[i], dc[i]) || !buildCodes(tables.ac[i], ac[i]))
            return QByteArray();
    }
    const bool colour = components.size() == 3;
    // Cb and Cr share their tables.
    if (components[0].tables != 0 || (colour && (components[1].tables != 1 || components[2].tables != 1
                                                 || components[1].quantisation != components[2].quantisation)))
        return QByteArray();
    std::vector<uint8_t> bytes;
    size_t blocks = 0;
    for (const Component &c : components)
        blocks += size_t(c.widthInBlocks) * size_t(c.heightInBlocks);
    // Printed pages take about two bytes a block; the scans grow past that when they need more.
    bytes.reserve(blocks * 2 + 4096);
    bytes.push_back(0xFF);
    bytes.push_back(0xD8);
    putJfif(bytes);
    putQuantisation(bytes, 0, components[0].quantisation);
    if (colour)
        putQuantisation(bytes, 1, components[1].quantisation);
    putFrame(bytes, width, height, components);
    for (int i = 0; i < (colour ? 2 : 1); ++i) {
        putHuffman(bytes, 0x00 | i, tables.dc[i]);
        putHuffman(bytes, 0x10 | i, tables.ac[i]);
    }
    int largestH = 1;
    int largestV = 1;
    for (const Component &c : components) {
        largestH = std::max(largestH, c.hSampling);
        largestV = std::max(largestV, c.vSampling);
    }
    const bool single = components.size() == 1;
    const int unitsAcross = single ? components[0].widthInBlocks : (width + 8 * largestH - 1) / (8 * largestH);
    const int unitsDown = single ? components[0].heightInBlocks : (height + 8 * largestV - 1) / (8 * largestV);
    ScanCoder coder(components, rows, dc, ac, blocks * 2);
    for (int uy = 0; uy < unitsDown; ++uy) {
        if (!coder.band(uy, unitsAcross))
            return QByteArray();
    }
    std::vector<size_t> all;
    for (size_t c = 0; c < components.size(); ++c)
        all.push_back(c);
    putScanHeader(bytes, components, all, 0, 0);
    coder.dcScan().finishInto(bytes);
    for (size_t c = 0; c < components.size(); ++c) {
        putScanHeader(bytes, components, {c}, 1, 63);
        coder.acScan(c).finishInto(bytes);
    }
    bytes.push_back(0xFF);
    bytes.push_back(0xD9);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
}

} // namespace ProgressiveJpeg
