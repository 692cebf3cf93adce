#include "progressivejpeg.h"

#include <algorithm>
#include <cstring>
#include <memory>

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

// The largest categories 8-bit samples give: DC differences up to 11 bits, AC values up to 10.
constexpr int DcCategories = 11;
constexpr int AcCategories = 10;
// The longest run of blocks one end-of-band symbol can send.
constexpr int LongestEobRun = 0x7FFF;

// A Huffman table as a JPEG file defines it: how many codes of each length from 1 to 16 bits
// (counts[0] is unused), and the symbols in order of their codes.
struct HuffmanTable
{
    std::array<uint8_t, 17> counts{};
    std::vector<uint8_t> symbols;
};

// The code of each symbol of a table, and its length.
struct Codes
{
    uint32_t code[256] = {};
    uint8_t length[256] = {};
};

Codes codesOf(const HuffmanTable &table)
{
    Codes codes;
    uint32_t code = 0;
    size_t next = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < table.counts[size_t(length)]; ++i) {
            const uint8_t symbol = table.symbols[next++];
            codes.code[symbol] = code++;
            codes.length[symbol] = uint8_t(length);
        }
        code <<= 1;
    }
    return codes;
}

// Merges the two least frequent symbols (the later one first among equals) until one is left,
// each merge making the codes of both one bit longer: others chains the symbols merged into one.
void mergeLeast(uint64_t *frequency, int *codeSize, int *others)
{
    constexpr int Symbols = 257;
    for (;;) {
        int least = -1;
        for (int i = 0; i < Symbols; ++i) {
            if (frequency[i] && (least < 0 || frequency[i] <= frequency[least]))
                least = i;
        }
        int next = -1;
        for (int i = 0; i < Symbols; ++i) {
            if (frequency[i] && i != least && (next < 0 || frequency[i] <= frequency[next]))
                next = i;
        }
        if (next < 0)
            return;
        frequency[least] += frequency[next];
        frequency[next] = 0;
        for (int i = least;; i = others[i]) {
            ++codeSize[i];
            if (others[i] < 0) {
                others[i] = next;
                break;
            }
        }
        for (int i = next; i >= 0; i = others[i])
            ++codeSize[i];
    }
}

// The table of the code sizes found (the reserved symbol 256 among them), no code longer than 16
// bits: longer ones are shortened in pairs, a shorter code lengthened for each.
HuffmanTable tableOfSizes(const int *codeSize)
{
    constexpr int Reserved = 256;
    int lengths[33] = {};
    for (int i = 0; i <= Reserved; ++i) {
        if (codeSize[i])
            ++lengths[codeSize[i]];
    }
    for (int i = 32; i > 16; --i) {
        while (lengths[i] > 0) {
            int j = i - 2;
            while (lengths[j] == 0)
                --j;
            lengths[i] -= 2;
            lengths[i - 1] += 1;
            lengths[j + 1] += 2;
            lengths[j] -= 1;
        }
    }
    int longest = 16;
    while (lengths[longest] == 0)
        --longest;
    --lengths[longest]; // the reserved symbol's code
    HuffmanTable table;
    for (int i = 1; i <= 16; ++i)
        table.counts[size_t(i)] = uint8_t(lengths[i]);
    for (int size = 1; size <= 32; ++size) {
        for (int i = 0; i < Reserved; ++i) {
            if (codeSize[i] == size)
                table.symbols.push_back(uint8_t(i));
        }
    }
    return table;
}

// The shortest code for the symbols counted, none longer than 16 bits and none all ones (which
// would read as the fill before a marker): the procedure of the JPEG standard's annex K, with a
// reserved symbol of the least frequency taking the longest code, dropped at the end.
HuffmanTable optimalTable(const std::array<uint32_t, 256> &counted)
{
    constexpr int Reserved = 256;
    uint64_t frequency[257];
    int codeSize[257] = {};
    int others[257];
    uint32_t scaled[256];
    std::copy(counted.begin(), counted.end(), scaled);
    // Codes longer than 32 bits (from counts far apart) are beyond the shortening below: the counts
    // are halved, those above zero kept above it, until none is.
    for (bool deep = true; deep;) {
        for (int i = 0; i < 256; ++i)
            frequency[i] = scaled[i];
        frequency[Reserved] = 1;
        std::fill(others, others + 257, -1);
        std::fill(codeSize, codeSize + 257, 0);
        mergeLeast(frequency, codeSize, others);
        deep = *std::max_element(codeSize, codeSize + 257) > 32;
        for (uint32_t &count : scaled)
            count = (count + 1) / 2;
    }
    return tableOfSizes(codeSize);
}

// The number of bits a value needs (its category), 0 for 0.
inline int category(int value)
{
    const unsigned magnitude = unsigned(value < 0 ? -value : value);
    return magnitude ? 32 - __builtin_clz(magnitude) : 0;
}

// A value's own bits after its symbol: negative values as their one's complement.
inline uint32_t valueBits(int value, int bits)
{
    return uint32_t(value < 0 ? value - 1 : value) & ((1u << bits) - 1);
}

// The entropy-coded bytes of a scan: bits gathered most significant first, every 0xFF byte
// followed by a zero byte so that it cannot be read as a marker.
class BitSink
{
public:
    explicit BitSink(size_t expected) : m_capacity(std::max<size_t>(expected, 64)), m_bytes(new uint8_t[m_capacity]) {}

    // length at most 31 bits.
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
        bytes.insert(bytes.end(), m_bytes.get(), m_bytes.get() + m_size);
    }

private:
    // Room for one word, stuffed.
    void makeRoom()
    {
        if (m_capacity - m_size >= 8)
            return;
        m_capacity *= 2;
        std::unique_ptr<uint8_t[]> grown(new uint8_t[m_capacity]);
        std::memcpy(grown.get(), m_bytes.get(), m_size);
        m_bytes = std::move(grown);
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
            uint8_t *at = m_bytes.get() + m_size;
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

    size_t m_capacity;
    std::unique_ptr<uint8_t[]> m_bytes;
    size_t m_size = 0;
    uint64_t m_buffer = 0;
    int m_count = 0;
};

// What a scan sends, symbol by symbol, before its Huffman table is known: each symbol with the
// bits that follow it, and how often each symbol of each table occurs.
class Tokens
{
public:
    explicit Tokens(size_t expected) : m_capacity(std::max<size_t>(expected, 256)), m_tokens(new uint32_t[m_capacity]) {}

    // Room for count more symbols, made before they are added.
    void makeRoom(size_t count)
    {
        if (m_size + count <= m_capacity)
            return;
        m_capacity = std::max(m_capacity * 2, m_size + count);
        std::unique_ptr<uint32_t[]> grown(new uint32_t[m_capacity]);
        std::memcpy(grown.get(), m_tokens.get(), m_size * sizeof(uint32_t));
        m_tokens = std::move(grown);
    }

    void add(int table, int symbol, int bits, uint32_t value)
    {
        m_tokens[m_size++] = uint32_t(symbol) | uint32_t(bits) << 8 | value << 12 | uint32_t(table) << 31;
        ++m_counts[size_t(table)][size_t(symbol)];
    }

    const std::array<uint32_t, 256> &counts(int table) const { return m_counts[size_t(table)]; }

    // Sends the symbols with the codes of the tables (one per table used).
    void sendTo(BitSink &sink, const Codes *codes) const
    {
        uint32_t packed[2][256];
        for (int t = 0; t < 2; ++t) {
            for (int i = 0; i < 256; ++i)
                packed[t][i] = codes[t].code[i] << 5 | codes[t].length[i];
        }
        for (size_t i = 0; i < m_size; ++i) {
            const uint32_t token = m_tokens[i];
            const uint32_t code = packed[token >> 31][token & 0xFF];
            const int bits = int(token >> 8) & 0xF;
            sink.put((code >> 5) << bits | ((token >> 12) & 0x7FFFF), int(code & 31) + bits);
        }
    }

private:
    size_t m_capacity;
    size_t m_size = 0;
    std::unique_ptr<uint32_t[]> m_tokens;
    std::array<std::array<uint32_t, 256>, 2> m_counts{};
};

// A mask of the block's coefficients that are not zero, bit n for the n-th in natural order.
inline uint64_t naturalMask(const int16_t *block)
{
#ifdef __SSE2__
    uint64_t zeros = 0;
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < 4; ++i) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * i + 8));
        const __m128i packed = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
        zeros |= uint64_t(uint32_t(_mm_movemask_epi8(packed)) & 0xFFFFu) << (16 * i);
    }
    return ~zeros;
#else
    uint64_t set = 0;
    for (int n = 0; n < 64; ++n)
        set |= uint64_t(block[n] != 0) << n;
    return set;
#endif
}

// The same mask in scan order (bit k for the k-th coefficient a scan sends), put together a byte of
// the natural mask at a time.
struct ScanOrderMasks
{
    ScanOrderMasks()
    {
        for (int k = 0; k < 64; ++k) {
            const int n = ZigZag[k];
            for (int byte = 0; byte < 256; ++byte) {
                if ((byte >> (n % 8)) & 1)
                    bits[n / 8][byte] |= uint64_t(1) << k;
            }
        }
    }

    uint64_t operator()(uint64_t natural) const
    {
        uint64_t scan = 0;
        for (int i = 0; i < 8; ++i)
            scan |= bits[i][(natural >> (8 * i)) & 0xFF];
        return scan;
    }

    uint64_t bits[8][256] = {};
};

const ScanOrderMasks &scanOrder()
{
    static const ScanOrderMasks masks;
    return masks;
}

// One component's AC scan: each block's coefficients as runs of zeros before each coefficient
// (sixteen at a time as ZRL), and the blocks that end in zeros counted into runs sent as one
// symbol each (an end-of-band run), before the next block with a coefficient and at the end.
class AcScan
{
public:
    explicit AcScan(size_t expected) : tokens(expected), m_scanOrder(scanOrder()) {}

    bool block(const int16_t *coefficients)
    {
        const uint64_t natural = naturalMask(coefficients) & ~uint64_t(1);
        if (!natural) {
            endsInZeros();
            return true;
        }
        uint64_t set = m_scanOrder(natural);
        sendRun();
        tokens.makeRoom(80); // 63 coefficients and the ZRLs before them at most
        int last = 0;
        while (set) {
            const int k = __builtin_ctzll(set);
            set &= set - 1;
            int run = k - last - 1;
            for (; run >= 16; run -= 16)
                tokens.add(0, 0xF0, 0, 0);
            const int value = coefficients[ZigZag[k]];
            const int bits = category(value);
            if (bits > AcCategories)
                return false;
            tokens.add(0, run << 4 | bits, bits, valueBits(value, bits));
            last = k;
        }
        if (last != 63)
            endsInZeros();
        return true;
    }

    void finish() { sendRun(); }

    Tokens tokens;

private:
    void endsInZeros()
    {
        if (++m_run == LongestEobRun)
            sendRun();
    }

    void sendRun()
    {
        if (!m_run)
            return;
        const int bits = 31 - __builtin_clz(unsigned(m_run));
        tokens.makeRoom(1);
        tokens.add(0, bits << 4, bits, uint32_t(m_run) - (1u << bits));
        m_run = 0;
    }

    const ScanOrderMasks &m_scanOrder;
    int m_run = 0;
};

// The scans are gathered side by side, a band at a time (a row of sampling units: as many rows of
// each component's blocks as its vertical sampling), so that each block is read from memory once:
// each component's rows of the band into its AC scan, row by row as memory holds them, then the
// band's DC coefficients from the cache into the DC scan, with several components interleaved unit
// by unit (each unit the component's sampling in blocks, across the padded picture). With one
// component a unit is one block. Blocks of a unit beyond the component's own blocks repeat the
// last DC sent (difference 0); decoders drop them.
class ScanCoder
{
public:
    ScanCoder(const std::vector<Component> &components, const Rows &rows, size_t blocks)
        : m_components(components), m_rows(rows), m_predictions(components.size(), 0), dc(blocks)
    {
        for (size_t c = 0; c < components.size(); ++c)
            ac.emplace_back(blocks);
    }

    bool band(int uy, int unitsAcross)
    {
        for (size_t c = 0; c < m_components.size(); ++c) {
            const Component &component = m_components[c];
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
                    if (!ac[c].block(row + size_t(bx) * 64))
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

    Tokens dc;
    std::vector<AcScan> ac;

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
        if (bits > DcCategories)
            return false;
        dc.makeRoom(1);
        dc.add(component.tables, bits, bits, valueBits(difference, bits));
        return true;
    }

    const std::vector<Component> &m_components;
    const Rows &m_rows;
    std::vector<int> m_predictions;
    const int16_t *m_bandRows[3][4] = {};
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

QByteArray write(int width, int height, const std::vector<Component> &components, const Rows &rows)
{
    if (!fits(width, height, components) || !rows)
        return QByteArray();
    const bool colour = components.size() == 3;
    // Cb and Cr share their quantisation.
    if (components[0].tables != 0 || (colour && (components[1].tables != 1 || components[2].tables != 1
                                                 || components[1].quantisation != components[2].quantisation)))
        return QByteArray();
    int largestH = 1;
    int largestV = 1;
    size_t blocks = 0;
    for (const Component &c : components) {
        largestH = std::max(largestH, c.hSampling);
        largestV = std::max(largestV, c.vSampling);
        blocks += size_t(c.widthInBlocks) * size_t(c.heightInBlocks);
    }
    const bool single = components.size() == 1;
    const int unitsAcross = single ? components[0].widthInBlocks : (width + 8 * largestH - 1) / (8 * largestH);
    const int unitsDown = single ? components[0].heightInBlocks : (height + 8 * largestV - 1) / (8 * largestV);
    ScanCoder coder(components, rows, blocks);
    for (int uy = 0; uy < unitsDown; ++uy) {
        if (!coder.band(uy, unitsAcross))
            return QByteArray();
    }
    std::vector<uint8_t> bytes;
    // Printed pages take about two bytes a block.
    bytes.reserve(blocks * 2 + 4096);
    bytes.push_back(0xFF);
    bytes.push_back(0xD8);
    putJfif(bytes);
    putQuantisation(bytes, 0, components[0].quantisation);
    if (colour)
        putQuantisation(bytes, 1, components[1].quantisation);
    putFrame(bytes, width, height, components);
    // Every scan gets the tables made for what it sends, defined just before it.
    Codes codes[2];
    for (int i = 0; i < (colour ? 2 : 1); ++i) {
        const HuffmanTable table = optimalTable(coder.dc.counts(i));
        putHuffman(bytes, 0x00 | i, table);
        codes[i] = codesOf(table);
    }
    std::vector<size_t> all;
    for (size_t c = 0; c < components.size(); ++c)
        all.push_back(c);
    putScanHeader(bytes, components, all, 0, 0);
    BitSink sink(blocks * 2);
    coder.dc.sendTo(sink, codes);
    sink.finishInto(bytes);
    for (size_t c = 0; c < components.size(); ++c) {
        AcScan &scan = coder.ac[c];
        scan.finish();
        const HuffmanTable table = optimalTable(scan.tokens.counts(0));
        putHuffman(bytes, 0x10 | components[c].tables, table);
        codes[0] = codesOf(table);
        putScanHeader(bytes, components, {c}, 1, 63);
        BitSink acSink(blocks);
        scan.tokens.sendTo(acSink, codes);
        acSink.finishInto(bytes);
    }
    bytes.push_back(0xFF);
    bytes.push_back(0xD9);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
}

} // namespace ProgressiveJpeg
