#pragma once

#include "xlsxcell.h"
#include "xlsxformat.h"

#include <QString>
#include <QVariant>

#include <atomic>
#include <map>
#include <vector>

namespace Xlsx {

namespace detail {
class StyleSheet;
struct FormulaElement;
}

// A block of cells, rows and columns counted from 1. An empty sheet gives an invalid range.
struct CellRange
{
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = 0;
    int lastColumn = 0;

    bool isValid() const { return firstRow >= 1 && firstColumn >= 1 && lastRow >= firstRow && lastColumn >= firstColumn; }
    int rowCount() const { return isValid() ? lastRow - firstRow + 1 : 0; }
    int columnCount() const { return isValid() ? lastColumn - firstColumn + 1 : 0; }
};

// One worksheet of a workbook: its cells, column widths and row heights. Owned by its Document.
class Worksheet
{
public:
    QString name() const { return m_name; }

    // The smallest range holding every cell present (styled empty cells included). The sheet's own
    // dimension record is not trusted: writers leave it out or stale. Kept up to date as cells are
    // written, so it costs nothing to ask in a loop.
    CellRange dimension() const { return m_range; }

    // The cell at row and column (from 1), or null when the sheet has none there.
    const Cell* cellAt(int row, int column) const;
    // The cell's read value (see Cell::readValue); invalid when absent or empty.
    QVariant read(int row, int column) const;

    // Writes a value: int, double and the other number types as numbers, bool as a boolean, any
    // text as text (a leading "=" included: nothing written becomes a formula), an invalid
    // QVariant or empty text as a cell without value. NaN and the infinities, which the format
    // cannot hold as numbers, become the error value "#NUM!". Characters XML cannot carry are
    // written as the format's _xHHHH_ escapes and read back as they were. Overwriting the first
    // cell of a shared formula gives the other cells of the group formulas of their own. An
    // empty format keeps the cell's look.
    // False when row or column lies outside the sheet's limits.
    bool write(int row, int column, const QVariant& value, const Format& format = Format());

    // Width in characters of columns first..last; height in points of a row.
    bool setColumnWidth(int firstColumn, int lastColumn, double width);
    bool setRowHeight(int row, double height);

    static constexpr int maxRows = 1048576;
    static constexpr int maxColumns = 16384;
    // A workbook read from a file holds at most this many cells in all its sheets: a small
    // package must not be able to make the reader take gigabytes.
    static constexpr qint64 maxReadCells = 32000000;

private:
    friend class Document;
    friend class SheetXml;

    struct Row
    {
        std::vector<Cell> cells; // sorted by column
        QString attributes;     // other attributes of the row as read, written back unchanged
        double height = 0;
    };
    struct Column
    {
        double width = 0;
        QString attributes;
        bool operator==(const Column& other) const { return width == other.width && attributes == other.attributes; }
    };

    Worksheet(const QString& name, detail::StyleSheet* styles) : m_name(name), m_styles(styles) {}
    Cell& cellForWrite(int row, int column);
    void updateRange();
    void detachSharedGroup(int row, int column, const detail::FormulaElement& master);
    static void setValue(Cell& cell, const QVariant& value);

    QString m_name;
    detail::StyleSheet* m_styles;
    std::map<int, Row> m_rows;
    std::map<int, Column> m_columns;
    CellRange m_range;
    qint64 m_cellsRead = 0;
    qint64 m_readLimit = maxReadCells; // what the workbook has left for this sheet
    std::atomic<qint64>* m_sharedBudget = nullptr; // where a piece of a sheet read side by side draws more
    qint64 m_columnRecordsRead = 0;
    qint64 m_columnRecordLimit = 0;
    bool m_changed = false;
    bool m_columnsChanged = false;
};

} // namespace Xlsx
