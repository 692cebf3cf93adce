#pragma once
// The rows of a table source held compactly: a report may read hundreds of thousands of rows into
// memory before its first page, and a QVariant per cell with a QString of its own per text takes
// several times the room of the texts themselves. Here a cell takes nine bytes, its text (if any)
// lies in large shared blocks of characters, and a value read back is the value stored: the same
// type, the same text, a null text still null.

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace Tabulon {

// An array grown a chunk at a time: appending never copies what is there, so the room taken is
// the room used (a vector doubling its room holds three times its size while it moves).
template <typename T>
class ChunkedArray
{
public:
    size_t size() const { return m_size; }
    T &operator[](size_t i) { return m_chunks[i >> chunkBits][i & chunkMask]; }
    const T &operator[](size_t i) const { return m_chunks[i >> chunkBits][i & chunkMask]; }
    void push_back(const T &value)
    {
        if ((m_size & chunkMask) == 0 && (m_size >> chunkBits) == m_chunks.size())
            m_chunks.emplace_back(new T[chunkSize]);
        (*this)[m_size++] = value;
    }
    // Shrinks to size, letting go of the chunks no longer used.
    void shrink(size_t size)
    {
        m_size = size;
        m_chunks.resize((size + chunkMask) >> chunkBits);
    }
    // Puts count copies of value before position at, moving the rest up.
    void insert(size_t at, size_t count, const T &value)
    {
        for (size_t i = 0; i < count; ++i)
            push_back(value);
        for (size_t i = m_size - 1; i >= at + count; --i)
            (*this)[i] = (*this)[i - count];
        for (size_t i = at; i < at + count; ++i)
            (*this)[i] = value;
    }
    void clear()
    {
        std::vector<std::unique_ptr<T[]>>().swap(m_chunks);
        m_size = 0;
    }

private:
    static constexpr size_t chunkBits = 16;
    static constexpr size_t chunkSize = size_t(1) << chunkBits;
    static constexpr size_t chunkMask = chunkSize - 1;
    std::vector<std::unique_ptr<T[]>> m_chunks;
    size_t m_size = 0;
};

class CompactCells
{
public:
    CompactCells() { m_rowStarts.push_back(0); }
    CompactCells(CompactCells &&other) noexcept { *this = std::move(other); }
    CompactCells &operator=(CompactCells &&other) noexcept;

    int rowCount() const { return int(m_rowStarts.size()) - 1; }
    // The cells stored for a row; a row may hold fewer than the table is wide.
    int cellCount(int row) const { return int(m_rowStarts[size_t(row) + 1] - m_rowStarts[size_t(row)]); }

    // Starts a row at the end; the cells appended next belong to it.
    void startRow() { m_rowStarts.push_back(m_rowStarts[m_rowStarts.size() - 1]); }
    void append(const QVariant &value);
    void appendText(const QString &text);
    // Drops the last row and its cells.
    void dropLastRow();

    QVariant value(int row, int column) const;
    QString text(int row, int column) const;
    // Replaces a stored cell, or adds empty texts up to column and then the cell.
    void setValue(int row, int column, const QVariant &value);

    void clear();

private:
    enum class Kind : quint8 { Invalid, NullText, Text, LongLong, Int, Double, Other };
    struct Encoded
    {
        Kind kind;
        quint64 payload;
    };
    Encoded encode(const QVariant &value);
    Encoded encodeText(const QString &text);
    QVariant decode(size_t cell) const;
    QString textAt(quint64 payload) const;
    quint64 storeText(const QChar *text, int size);
    size_t cellIndex(int row, int column) const { return size_t(m_rowStarts[size_t(row)]) + size_t(column); }

    ChunkedArray<quint64> m_payloads; // by kind: a text's place and length, a number, an index into m_others
    ChunkedArray<Kind> m_kinds;
    ChunkedArray<quint32> m_rowStarts; // index of each row's first cell; one more at the end
    std::vector<std::unique_ptr<QChar[]>> m_blocks;
    size_t m_filling = 0;  // the block short texts go to (valid while m_room > 0 or blocks exist)
    int m_room = 0;        // characters left in it
    std::vector<QVariant> m_others; // values of other types, rare in tables
};

} // namespace Tabulon
