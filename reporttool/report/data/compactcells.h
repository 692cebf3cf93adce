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

class CompactCells
{
public:
    int rowCount() const { return m_rowStarts.empty() ? 0 : int(m_rowStarts.size()) - 1; }
    // The cells stored for a row; a row may hold fewer than the table is wide.
    int cellCount(int row) const { return int(m_rowStarts[size_t(row) + 1] - m_rowStarts[size_t(row)]); }

    // Starts a row at the end; the cells appended next belong to it.
    void startRow() { m_rowStarts.push_back(m_rowStarts.back()); }
    void append(const QVariant &value);
    void appendText(const QString &text);
    // Drops the last row and its cells.
    void dropLastRow();

    QVariant value(int row, int column) const;
    QString text(int row, int column) const;
    // Replaces a stored cell, or adds empty texts up to column and then the cell.
    void setValue(int row, int column, const QVariant &value);

    void clear();
    // Gives back the spare room of the cell arrays once every row is in.
    void squeeze();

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

    std::vector<quint64> m_payloads; // by kind: a text's place and length, a number, an index into m_others
    std::vector<Kind> m_kinds;
    std::vector<quint32> m_rowStarts{0}; // index of each row's first cell; one more at the end
    std::vector<std::unique_ptr<QChar[]>> m_blocks;
    size_t m_filling = 0;  // the block short texts go to (valid while m_room > 0 or blocks exist)
    int m_room = 0;        // characters left in it
    std::vector<QVariant> m_others; // values of other types, rare in tables
};

} // namespace Tabulon
