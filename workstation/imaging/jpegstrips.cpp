#include "jpegstrips.h"

#include "jpeghuffman.h"

#include <algorithm>
#include <array>

#include <climits>
#include <cstdint>
#include <cstring>

namespace JpegStrips {

namespace {

// Tables by their class and number: DC 0 to 3, then AC 0 to 3.
constexpr int tableCount = 8;
constexpr int fastBits = 9;

struct HuffmanTable
{
    bool defined = false;
    uint8_t counts[17] = {}; // codes of each length, 1 to 16
    uint8_t symbols[256] = {};
    int symbolCount = 0;
    // Canonical decoding: the largest code of each length (-1 for none), and where the symbols of
    // a length start, less their first code.
    int32_t maxCode[18] = {};
    int32_t valueOffset[17] = {};
    // Codes of up to fastBits bits looked up at once: length << 8 | symbol, 0 for longer codes.
    uint16_t fast[1 << fastBits] = {};
};

// Makes the decoding tables; false where the counts are no prefix code.
bool prepare(HuffmanTable &table)
{
    int32_t code = 0;
    int index = 0;
    for (int length = 1; length <= 16; ++length) {
        table.valueOffset[length] = index - code;
        code += table.counts[length];
        index += table.counts[length];
        if (code > (1 << length))
            return false;
        table.maxCode[length] = table.counts[length] ? code - 1 : -1;
        code <<= 1;
    }
    table.maxCode[17] = INT32_MAX;
    if (index != table.symbolCount)
        return false;
    std::memset(table.fast, 0, sizeof table.fast);
    code = 0;
    index = 0;
    for (int length = 1; length <= fastBits; ++length) {
        for (int i = 0; i < table.counts[length]; ++i, ++code, ++index) {
            const int shift = fastBits - length;
            for (int low = 0; low < (1 << shift); ++low)
                table.fast[(code << shift) | low] = uint16_t(length << 8 | table.symbols[index]);
        }
        code <<= 1;
    }
    return true;
}

// The tables of a DHT segment's body; false where it is malformed.
bool readTables(const uint8_t *body, int size, HuffmanTable (&tables)[tableCount])
{
    int at = 0;
    while (at < size) {
        if (at + 17 > size)
            return false;
        const int kind = body[at] >> 4;
        const int number = body[at] & 15;
        if (kind > 1 || number > 3)
            return false;
        HuffmanTable &table = tables[kind * 4 + number];
        table = HuffmanTable();
        int total = 0;
        for (int length = 1; length <= 16; ++length) {
            table.counts[length] = body[at + length];
            total += body[at + length];
        }
        at += 17;
        if (total > 256 || at + total > size)
            return false;
        std::memcpy(table.symbols, body + at, size_t(total));
        table.symbolCount = total;
        at += total;
        if (!prepare(table))
            return false;
        table.defined = true;
    }
    return true;
}

// Reads the coded data of one strip bit by bit, stuffed zero bytes left out. Past its end it reads
// ones, as the coder pads its last byte.
class BitReader
{
public:
    BitReader(const uint8_t *data, const uint8_t *end) : m_data(data), m_end(end) {}

    void fill()
    {
        while (m_bits <= 56) {
            uint64_t byte = 0xFF;
            if (m_data < m_end) {
                byte = *m_data++;
                m_real += 8;
                if (byte == 0xFF) {
                    if (m_data >= m_end || *m_data != 0)
                        m_bad = true;
                    else
                        ++m_data;
                }
            }
            m_buffer |= byte << (56 - m_bits);
            m_bits += 8;
            m_fed += 8;
        }
    }
    uint32_t bits(int count)
    {
        if (m_bits < count)
            fill();
        const uint32_t value = uint32_t(m_buffer >> (64 - count));
        m_buffer <<= count;
        m_bits -= count;
        return value;
    }
    int decode(const HuffmanTable &table)
    {
        if (m_bits < 16)
            fill();
        const uint16_t fast = table.fast[m_buffer >> (64 - fastBits)];
        if (fast) {
            m_buffer <<= fast >> 8;
            m_bits -= fast >> 8;
            return fast & 0xFF;
        }
        const uint32_t next = uint32_t(m_buffer >> 48);
        for (int length = fastBits + 1; length <= 16; ++length) {
            const int32_t code = int32_t(next >> (16 - length));
            if (code <= table.maxCode[length]) {
                m_buffer <<= length;
                m_bits -= length;
                return table.symbols[table.valueOffset[length] + code];
            }
        }
        return -1;
    }
    // Whether the data was read to its end and no further than the padding of its last byte.
    bool readWhole() const
    {
        const qint64 used = m_fed - m_bits;
        return !m_bad && m_data == m_end && used <= m_real && m_real - used < 8;
    }

private:
    const uint8_t *m_data;
    const uint8_t *m_end;
    uint64_t m_buffer = 0;
    int m_bits = 0;
    qint64 m_fed = 0;
    qint64 m_real = 0;
    bool m_bad = false;
};

// Writes codes into coded data, stuffing a zero byte after each 0xFF.
class BitWriter
{
public:
    explicit BitWriter(std::vector<uint8_t> &out) : m_out(out) {}
    void put(uint32_t code, int length)
    {
        m_buffer = m_buffer << length | code;
        m_bits += length;
        if (m_bits >= 32)
            emit();
    }
    // The last byte padded with ones; the bytes written.
    size_t finish()
    {
        if (m_bits % 8)
            put((1u << (8 - m_bits % 8)) - 1, 8 - m_bits % 8);
        emit();
        return m_size;
    }

private:
    void emit()
    {
        if (m_size + 16 > m_out.size())
            m_out.resize(m_out.size() * 2 + 1024);
        uint8_t *out = m_out.data();
        while (m_bits >= 8) {
            m_bits -= 8;
            const uint8_t byte = uint8_t(m_buffer >> m_bits);
            out[m_size++] = byte;
            if (byte == 0xFF)
                out[m_size++] = 0;
        }
    }

    std::vector<uint8_t> &m_out;
    size_t m_size = 0;
    uint64_t m_buffer = 0;
    int m_bits = 0;
};

// One symbol as it was read: its table, the symbol, and the bits that follow it.
inline uint32_t record(int table, int symbol, int extraLength, uint32_t extra)
{
    return uint32_t(table) << 28 | uint32_t(symbol) << 20 | uint32_t(extraLength) << 16 | extra;
}

// How a strip's markers lay it out and the blocks its coded units hold.
struct Layout
{
    int headerEnd = 0; // where the coded data starts
    int dataEnd = 0;   // where the end-of-image marker starts
    // The components of the scan in its order: the blocks of each in a unit, and its tables.
    int components = 0;
    int blocks[4] = {};
    int dcTable[4] = {};
    int acTable[4] = {};
    int maxH = 1;
    int maxV = 1;
    int height = 0;
};

int lengthAt(const QByteArray &bytes, int at)
{
    return uchar(bytes[at + 2]) << 8 | uchar(bytes[at + 3]);
}

// A strip of nothing but a baseline frame and one scan of all its components, then its coded data
// without any marker, then its end; false for any other.
bool layoutOf(const QByteArray &strip, Layout &layout)
{
    const int size = strip.size();
    if (size < 6 || uchar(strip[0]) != 0xFF || uchar(strip[1]) != 0xD8 || uchar(strip[size - 2]) != 0xFF
        || uchar(strip[size - 1]) != 0xD9)
        return false;
    int at = 2;
    int frameAt = -1;
    int scanAt = -1;
    while (scanAt < 0) {
        if (at + 4 > size || uchar(strip[at]) != 0xFF)
            return false;
        const int marker = uchar(strip[at + 1]);
        const int length = 2 + lengthAt(strip, at);
        if (length < 4 || at + length > size - 2)
            return false;
        if ((marker == 0xC0 || marker == 0xC1) && frameAt < 0)
            frameAt = at;
        else if (marker == 0xDA && frameAt >= 0)
            scanAt = at;
        else
            return false;
        at += length;
    }
    const uchar *frame = reinterpret_cast<const uchar *>(strip.constData()) + frameAt;
    const uchar *scan = reinterpret_cast<const uchar *>(strip.constData()) + scanAt;
    const int frameComponents = frame[9];
    const int scanComponents = scan[4];
    if (frame[4] != 8 || frameComponents < 1 || frameComponents > 4 || lengthAt(strip, frameAt) != 8 + 3 * frameComponents
        || scanComponents != frameComponents || lengthAt(strip, scanAt) != 6 + 2 * scanComponents)
        return false;
    const uchar *scanEnd = scan + 5 + 2 * scanComponents;
    if (scanEnd[0] != 0 || scanEnd[1] != 63 || scanEnd[2] != 0)
        return false;
    layout.components = scanComponents;
    layout.height = frame[5] << 8 | frame[6];
    for (int c = 0; c < frameComponents; ++c) {
        layout.maxH = qMax(layout.maxH, frame[11 + 3 * c] >> 4);
        layout.maxV = qMax(layout.maxV, frame[11 + 3 * c] & 15);
    }
    for (int i = 0; i < scanComponents; ++i) {
        int found = -1;
        for (int c = 0; c < frameComponents; ++c) {
            if (frame[10 + 3 * c] == scan[5 + 2 * i])
                found = c;
        }
        if (found < 0)
            return false;
        const int h = frame[11 + 3 * found] >> 4;
        const int v = frame[11 + 3 * found] & 15;
        if (h < 1 || h > 4 || v < 1 || v > 4)
            return false;
        // A scan of one component is coded block by block.
        layout.blocks[i] = scanComponents == 1 ? 1 : h * v;
        layout.dcTable[i] = scan[6 + 2 * i] >> 4;
        layout.acTable[i] = 4 + (scan[6 + 2 * i] & 15);
        if ((scan[6 + 2 * i] >> 4) > 3 || (scan[6 + 2 * i] & 15) > 3)
            return false;
    }
    if (scanComponents == 1) {
        layout.maxH = 1;
        layout.maxV = 1;
    }
    layout.headerEnd = at;
    layout.dataEnd = size - 2;
    return true;
}

// Two strips' markers alike but in the height their frames give.
bool sameMarkers(const QByteArray &a, const Layout &aLayout, const QByteArray &b, const Layout &bLayout)
{
    // The frame follows the start of the strip: its height is at 7 and 8.
    return aLayout.headerEnd == bLayout.headerEnd && std::memcmp(a.constData(), b.constData(), 7) == 0
           && std::memcmp(a.constData() + 9, b.constData() + 9, size_t(aLayout.headerEnd - 9)) == 0;
}

// Reads the symbols of one block; false where the data is not one.
bool readBlock(BitReader &reader, const HuffmanTable (&tables)[tableCount], int dc, int ac,
               std::vector<uint32_t> &symbols, uint32_t (&frequencies)[tableCount][257])
{
    const int category = reader.decode(tables[dc]);
    if (category < 0 || category > 11)
        return false;
    ++frequencies[dc][category];
    symbols.push_back(record(dc, category, category, category ? reader.bits(category) : 0));
    for (int k = 1; k < 64;) {
        const int symbol = reader.decode(tables[ac]);
        if (symbol < 0)
            return false;
        ++frequencies[ac][symbol];
        const int run = symbol >> 4;
        const int size = symbol & 15;
        if (size > 10)
            return false;
        symbols.push_back(record(ac, symbol, size, size ? reader.bits(size) : 0));
        if (size == 0) {
            if (run != 15)
                break; // the end of the block
            k += 16;
        } else {
            k += run + 1;
        }
        if (k > 64)
            return false;
    }
    return true;
}

qint64 bytesOf(const QByteArray &tables, const std::vector<QByteArray> &strips)
{
    qint64 total = tables.size();
    for (const QByteArray &strip : strips)
        total += strip.size();
    return total;
}

} // namespace

bool optimiseHuffman(Page &page)
{
    const size_t count = page.strips.size();
    if (count == 0 || page.width == 0 || page.rowsPerStrip == 0 || page.tables.size() < 4
        || (page.height + page.rowsPerStrip - 1) / page.rowsPerStrip != count)
        return false;

    // The page's tables: its quantisation tables are kept as they are, its Huffman tables read.
    HuffmanTable tables[tableCount];
    QByteArray quantisation;
    const QByteArray &shared = page.tables;
    if (uchar(shared[0]) != 0xFF || uchar(shared[1]) != 0xD8)
        return false;
    for (int at = 2;;) {
        if (at + 2 > shared.size() || uchar(shared[at]) != 0xFF)
            return false;
        const int marker = uchar(shared[at + 1]);
        if (marker == 0xD9)
            break;
        if (at + 4 > shared.size())
            return false;
        const int length = 2 + lengthAt(shared, at);
        if (length < 4 || at + length > shared.size())
            return false;
        if (marker == 0xDB)
            quantisation += shared.mid(at, length);
        else if (marker != 0xC4
                 || !readTables(reinterpret_cast<const uint8_t *>(shared.constData()) + at + 4, length - 4, tables))
            return false;
        at += length;
    }

    // Every strip's symbols, read once.
    std::vector<Layout> layouts(count);
    std::vector<uint32_t> symbols;
    symbols.reserve(size_t(bytesOf(QByteArray(), page.strips)));
    std::vector<size_t> stripStart(count + 1, 0);
    uint32_t frequencies[tableCount][257] = {};
    bool used[tableCount] = {};
    for (size_t s = 0; s < count; ++s) {
        const QByteArray &strip = page.strips[s];
        Layout &layout = layouts[s];
        const quint32 rows = qMin(page.rowsPerStrip, page.height - quint32(s) * page.rowsPerStrip);
        if (!layoutOf(strip, layout) || quint32(layout.height) != rows
            || (s > 0 && !sameMarkers(page.strips[0], layouts[0], strip, layout)))
            return false;
        const int unitWidth = 8 * layout.maxH;
        const int unitHeight = 8 * layout.maxV;
        // Strips but the last hold whole rows of units, so that each starts its own.
        if (s + 1 < count && page.rowsPerStrip % quint32(unitHeight) != 0)
            return false;
        const qint64 units = qint64((page.width + unitWidth - 1) / unitWidth) * ((rows + unitHeight - 1) / unitHeight);
        for (int i = 0; i < layout.components; ++i) {
            if (!tables[layout.dcTable[i]].defined || !tables[layout.acTable[i]].defined)
                return false;
            used[layout.dcTable[i]] = used[layout.acTable[i]] = true;
        }
        stripStart[s] = symbols.size();
        const uint8_t *data = reinterpret_cast<const uint8_t *>(strip.constData());
        BitReader reader(data + layout.headerEnd, data + layout.dataEnd);
        for (qint64 unit = 0; unit < units; ++unit) {
            for (int i = 0; i < layout.components; ++i) {
                for (int b = 0; b < layout.blocks[i]; ++b) {
                    if (!readBlock(reader, tables, layout.dcTable[i], layout.acTable[i], symbols, frequencies))
                        return false;
                }
            }
        }
        if (!reader.readWhole())
            return false;
    }
    stripStart[count] = symbols.size();

    // The page's own tables.
    QByteArray huffman;
    JpegHuffman::Codes codes[tableCount];
    for (int t = 0; t < tableCount; ++t) {
        if (!used[t])
            continue;
        std::array<uint32_t, 256> counted;
        std::copy(frequencies[t], frequencies[t] + 256, counted.begin());
        const JpegHuffman::HuffmanTable table = JpegHuffman::optimalTable(counted);
        const int symbolCount = int(table.symbols.size());
        // A table that is no prefix code (which no count should give) leaves the page as it was.
        HuffmanTable made;
        std::copy(table.counts.begin() + 1, table.counts.end(), made.counts + 1);
        std::copy(table.symbols.begin(), table.symbols.end(), made.symbols);
        made.symbolCount = symbolCount;
        if (!prepare(made))
            return false;
        codes[t] = JpegHuffman::codesOf(table);
        for (int symbol = 0; symbol < 256; ++symbol) {
            if (frequencies[t][symbol] && codes[t].length[symbol] == 0)
                return false;
        }
        huffman += char((t / 4) << 4 | (t % 4));
        huffman.append(reinterpret_cast<const char *>(table.counts.data() + 1), 16);
        huffman.append(reinterpret_cast<const char *>(table.symbols.data()), symbolCount);
    }
    QByteArray newTables("\xFF\xD8", 2);
    newTables += quantisation;
    newTables += "\xFF\xC4";
    newTables += char((huffman.size() + 2) >> 8);
    newTables += char((huffman.size() + 2) & 0xFF);
    newTables += huffman;
    newTables += "\xFF\xD9";

    // Every strip's symbols in the new codes, behind its own markers.
    std::vector<QByteArray> strips(count);
    std::vector<uint8_t> coded;
    for (size_t s = 0; s < count; ++s) {
        BitWriter writer(coded);
        for (size_t i = stripStart[s]; i < stripStart[s + 1]; ++i) {
            const uint32_t r = symbols[i];
            const int table = int(r >> 28);
            const int symbol = int(r >> 20) & 0xFF;
            // The code and the bits that follow it, in one go (at most 32 bits).
            const int extraLength = int(r >> 16) & 15;
            writer.put(codes[table].code[symbol] << extraLength | (r & 0xFFFF),
                       codes[table].length[symbol] + extraLength);
        }
        const size_t size = writer.finish();
        const int header = layouts[s].headerEnd;
        QByteArray &strip = strips[s];
        strip.resize(header + int(size) + 2);
        std::memcpy(strip.data(), page.strips[s].constData(), size_t(header));
        std::memcpy(strip.data() + header, coded.data(), size);
        strip[header + int(size)] = char(0xFF);
        strip[header + int(size) + 1] = char(0xD9);
    }
    if (bytesOf(newTables, strips) >= bytesOf(page.tables, page.strips))
        return false;
    page.tables = std::move(newTables);
    page.strips = std::move(strips);
    return true;
}

} // namespace JpegStrips
