/*
 * Packs each cell into a kind and a 64-bit payload, kept at the same index of two arrays, and
 * unpacks it on reading. Appending pushes onto both arrays and raises the last entry of
 * m_rowStarts, so startRow() has to come before a row's first cell. Characters and values of other
 * types are only added: replacing or dropping a cell leaves its old text in the blocks until
 * clear() or a move.
 */
#include "compactcells.h"

#include <cstring>

namespace Tabulon {

namespace {

// A text's place: block (24 bits), start in the block (16 bits), length (24 bits). A text of a
// quarter block or more gets a block of its own; one longer than the length can say is kept as a
// value of its own.
constexpr int blockSize = 1 << 16;
// 16384 characters. A shared block is left only when a shorter text does not fit, so less than a
// quarter of it stays unused.
constexpr int ownBlockSize = blockSize / 4;
constexpr int maxTextSize = (1 << 24) - 1;

// Block 2, start 100 and size 5 give 0x0000020064000005. Each part must fit its bits, or it would
// run into its neighbour.
quint64 place(size_t block, int start, int size)
{
    return quint64(block) << 40 | quint64(start) << 24 | quint64(size);
}

} // namespace

CompactCells &CompactCells::operator=(CompactCells &&other) noexcept
{
    if (this == &other)
        return *this;
    // Moving an array takes its chunks but only copies m_size, so other would go on counting cells
    // it no longer has if it were not cleared below.
    m_payloads = std::move(other.m_payloads);
    m_kinds = std::move(other.m_kinds);
    m_rowStarts = std::move(other.m_rowStarts);
    m_blocks = std::move(other.m_blocks);
    m_others = std::move(other.m_others);
    m_filling = other.m_filling;
    m_room = other.m_room;
    // What was moved from is an empty table again.
    other.clear();
    return *this;
}

quint64 CompactCells::storeText(const QChar *text, int size)
{
    if (size == 0)
        return 0;
    size_t block = 0;
    int start = 0;
    // A block of its own leaves m_filling and m_room alone, so short texts go on filling the block
    // they were in.
    if (size >= ownBlockSize) {
        m_blocks.emplace_back(new QChar[size_t(size)]);
        block = m_blocks.size() - 1;
    } else {
        // With 1000 characters left, a text of 1200 opens a new block, starts at 0 and leaves
        // 64336. m_room starts at 0, so the first short text opens one too.
        if (size > m_room) {
            m_blocks.emplace_back(new QChar[blockSize]);
            m_filling = m_blocks.size() - 1;
            m_room = blockSize;
        }
        block = m_filling;
        start = blockSize - m_room;
        m_room -= size;
    }
    std::memcpy(m_blocks[block].get() + start, text, size_t(size) * sizeof(QChar));
    return place(block, start, size);
}

QString CompactCells::textAt(quint64 payload) const
{
    const int size = int(payload & 0xffffff);
    // An empty text that is not null, unlike the one decode() gives for NullText.
    if (size == 0)
        return QString(QLatin1String(""));
    const int start = int(payload >> 24 & 0xffff);
    // This constructor copies the characters, so the string does not depend on the block
    // afterwards.
    return QString(m_blocks[size_t(payload >> 40)].get() + start, size);
}

CompactCells::Encoded CompactCells::encodeText(const QString &text)
{
    if (text.isNull())
        return {Kind::NullText, 0};
    if (text.size() > maxTextSize) {
        m_others.push_back(text);
        return {Kind::Other, quint64(m_others.size() - 1)};
    }
    return {Kind::Text, storeText(text.constData(), text.size())};
}

// The switch goes by the exact stored type; a bool or a date, for instance, is kept whole in
// m_others, with its index as the payload.
CompactCells::Encoded CompactCells::encode(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::UnknownType:
        return {Kind::Invalid, 0};
    case QMetaType::QString:
        return encodeText(value.toString());
    case QMetaType::LongLong: {
        const qlonglong number = value.toLongLong();
        quint64 payload = 0;
        // The bits are copied unchanged, so negative numbers and doubles come back exactly.
        std::memcpy(&payload, &number, sizeof payload);
        return {Kind::LongLong, payload};
    }
    case QMetaType::Int:
        // Going through quint32 keeps the sign from spreading into the upper half: -1 is held as
        // 0xffffffff and decode() turns it back into -1.
        return {Kind::Int, quint64(quint32(value.toInt()))};
    case QMetaType::Double: {
        const double number = value.toDouble();
        quint64 payload = 0;
        std::memcpy(&payload, &number, sizeof payload);
        return {Kind::Double, payload};
    }
    default:
        m_others.push_back(value);
        return {Kind::Other, quint64(m_others.size() - 1)};
    }
}

QVariant CompactCells::decode(size_t cell) const
{
    const quint64 payload = m_payloads[cell];
    switch (m_kinds[cell]) {
    case Kind::Invalid:
        return QVariant();
    case Kind::NullText:
        return QVariant(QString());
    case Kind::Text:
        return QVariant(textAt(payload));
    case Kind::LongLong: {
        qlonglong number = 0;
        std::memcpy(&number, &payload, sizeof number);
        return QVariant(number);
    }
    case Kind::Int:
        return QVariant(int(quint32(payload)));
    case Kind::Double: {
        double number = 0;
        std::memcpy(&number, &payload, sizeof number);
        return QVariant(number);
    }
    case Kind::Other:
        return m_others[size_t(payload)];
    }
    return QVariant();
}

void CompactCells::append(const QVariant &value)
{
    const Encoded encoded = encode(value);
    m_kinds.push_back(encoded.kind);
    m_payloads.push_back(encoded.payload);
    // The last entry is the end of the last row: {0, 3, 3} becomes {0, 3, 4}, giving row 1 its
    // first cell.
    ++m_rowStarts[m_rowStarts.size() - 1];
}

void CompactCells::appendText(const QString &text)
{
    const Encoded encoded = encodeText(text);
    m_kinds.push_back(encoded.kind);
    m_payloads.push_back(encoded.payload);
    ++m_rowStarts[m_rowStarts.size() - 1];
}

// Needs at least one row. With starts {0, 3, 5} the cells are cut back to 3 and the starts to {0,
// 3}.
void CompactCells::dropLastRow()
{
    const size_t first = m_rowStarts[m_rowStarts.size() - 2];
    m_kinds.shrink(first);
    m_payloads.shrink(first);
    m_rowStarts.shrink(m_rowStarts.size() - 1);
}

// column must be below cellCount(row); a larger one would land in a later row's cells.
QVariant CompactCells::value(int row, int column) const
{
    return decode(cellIndex(row, column));
}

QString CompactCells::text(int row, int column) const
{
    const size_t cell = cellIndex(row, column);
    switch (m_kinds[cell]) {
    case Kind::NullText:
        return QString();
    case Kind::Text:
        return textAt(m_payloads[cell]);
    default:
        return decode(cell).toString();
    }
}

void CompactCells::setValue(int row, int column, const QVariant &value)
{
    // An edit in the designer: the cells after the row move up when it grows.
    const int missing = column + 1 - cellCount(row);
    // A row of 2 cells set at column 4 lacks 3: two null texts and the place of the new cell.
    // Every later row start moves up by 3 as well, or those rows would read their neighbours'
    // cells.
    if (missing > 0) {
        const size_t end = m_rowStarts[size_t(row) + 1];
        m_kinds.insert(end, size_t(missing), Kind::NullText);
        m_payloads.insert(end, size_t(missing), 0);
        for (size_t r = size_t(row) + 1; r < m_rowStarts.size(); ++r)
            m_rowStarts[r] += quint32(missing);
    }
    const Encoded encoded = encode(value);
    const size_t cell = cellIndex(row, column);
    m_kinds[cell] = encoded.kind;
    m_payloads[cell] = encoded.payload;
}

void CompactCells::clear()
{
    m_payloads.clear();
    m_kinds.clear();
    m_rowStarts.clear();
    // rowCount() is the number of entries less one, so an empty table still needs this one.
    m_rowStarts.push_back(0);
    // Swapping with a temporary frees the memory, which clear() on a vector would keep as
    // capacity.
    std::vector<std::unique_ptr<QChar[]>>().swap(m_blocks);
    std::vector<QVariant>().swap(m_others);
    m_room = 0;
    m_filling = 0;
}

} // namespace Tabulon
