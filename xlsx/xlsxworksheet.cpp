/*
 * Looks up and edits the cells, column widths and row heights of one sheet. Cells are held by row
 * number, and within a row sorted by column, an order the binary searches rely on and insertion
 * keeps. A write first frees other cells from a shared formula it is about to overwrite, then
 * finds or creates the cell, replaces its content and, given a format, its style. Successful edits
 * set m_changed; arguments out of bounds return false before anything is touched.
 */
#include "xlsxworksheet.h"

#include "formulatext.h"
#include "stylesheet.h"
#include "xmlparts.h"

#include <algorithm>
#include <cmath>

namespace Xlsx {

// Rebuilds m_range from scratch. Rows 2 (columns 3 to 5) and 7 (columns 1 to 4) give rows 2 to 7,
// columns 1 to 5.
void Worksheet::updateRange()
{
    CellRange range;
    for (const auto& [number, row] : m_rows) {
        // A row may exist just for its height; it has no front() or back() cell and must not
        // stretch the range.
        if (row.cells.empty())
            continue;
        // Row numbers start at 1, so a first row of 0 means no row with cells has been met yet.
        if (range.firstRow == 0) {
            range.firstRow = number;
            range.firstColumn = row.cells.front().column();
            range.lastColumn = row.cells.back().column();
        }
        range.lastRow = number;
        range.firstColumn = std::min(range.firstColumn, row.cells.front().column());
        range.lastColumn = std::max(range.lastColumn, row.cells.back().column());
    }
    m_range = range;
}

// The pointer goes into the row's vector, so a later insertion into that row can invalidate it.
const Cell* Worksheet::cellAt(int row, int column) const
{
    const auto found = m_rows.find(row);
    if (found == m_rows.end())
        return nullptr;
    const std::vector<Cell>& cells = found->second.cells;
    const auto at = std::lower_bound(cells.begin(), cells.end(), column,
                                     [](const Cell& cell, int c) { return cell.column() < c; });
    return at != cells.end() && at->column() == column ? &*at : nullptr;
}

QVariant Worksheet::read(int row, int column) const
{
    const Cell* cell = cellAt(row, column);
    return cell ? cell->readValue() : QVariant();
}

// Returns the cell at this position, adding the row and cell if absent, and widens m_range to
// cover it. The reference holds until the next insertion into the same row.
Cell& Worksheet::cellForWrite(int row, int column)
{
    if (!m_range.isValid()) {
        m_range = CellRange{row, column, row, column};
    } else {
        m_range.firstRow = std::min(m_range.firstRow, row);
        m_range.firstColumn = std::min(m_range.firstColumn, column);
        m_range.lastRow = std::max(m_range.lastRow, row);
        m_range.lastColumn = std::max(m_range.lastColumn, column);
    }
    std::vector<Cell>& cells = m_rows[row].cells;
    // Rows are mostly written left to right: check the end first.
    if (cells.empty() || cells.back().column() < column) {
        cells.emplace_back();
        cells.back().m_column = column;
        return cells.back();
    }
    auto at = std::lower_bound(cells.begin(), cells.end(), column,
                               [](const Cell& cell, int c) { return cell.column() < c; });
    if (at == cells.end() || at->column() != column) {
        at = cells.insert(at, Cell());
        at->m_column = column;
    }
    return *at;
}

// Replaces content but leaves the style alone. Every content field is reset first, so no old
// formula or shared string index survives beside the new value.
void Worksheet::setValue(Cell& cell, const QVariant& value)
{
    cell.m_text.clear();
    cell.m_formula.clear();
    cell.m_sharedString = -1;
    cell.m_number = 0;
    switch (value.userType()) {
    case QMetaType::UnknownType:
        cell.m_type = Cell::Type::Empty;
        break;
    case QMetaType::Bool:
        cell.m_type = Cell::Type::Boolean;
        cell.m_number = value.toBool() ? 1 : 0;
        break;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
        // Integers beyond 2^53 lose precision as doubles: 9007199254740993 is stored as
        // 9007199254740992.
        cell.m_number = value.toDouble();
        cell.m_type = Cell::Type::Number;
        if (!std::isfinite(cell.m_number)) {
            // The format has no number for these; readers take the error value.
            cell.m_number = 0;
            cell.m_text = QStringLiteral("#NUM!");
            cell.m_type = Cell::Type::Error;
        }
        break;
    default:
        // Other types are stored as their text, dates included; a value whose text is empty leaves
        // an empty cell.
        cell.m_text = value.toString();
        cell.m_type = cell.m_text.isEmpty() ? Cell::Type::Empty : Cell::Type::String;
    }
}

void Worksheet::detachSharedGroup(int row, int column, const detail::FormulaElement& master)
{
    // The other cells of the group name only the group; with its first cell gone they would have
    // no formula. Each gets the master's text as it reads from where it stands.
    int firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
    const QString range = master.attribute(QStringLiteral("ref"));
    const int colon = range.indexOf(QLatin1Char(':'));
    // A reference without a colon, such as "B2", is parsed whole and covers that single cell.
    if (!detail::parseCellReference(range.leftRef(colon < 0 ? range.size() : colon), &firstRow, &firstColumn))
        return;
    lastRow = firstRow;
    lastColumn = firstColumn;
    if (colon >= 0 && !detail::parseCellReference(range.midRef(colon + 1), &lastRow, &lastColumn))
        return;
    const QString group = master.attribute(QStringLiteral("si"));
    for (auto at = m_rows.lower_bound(firstRow); at != m_rows.end() && at->first <= lastRow; ++at) {
        for (Cell& cell : at->second.cells) {
            // The master's own cell is skipped because write() replaces its content next.
            if (cell.column() < firstColumn || cell.column() > lastColumn || (at->first == row && cell.column() == column))
                continue;
            detail::FormulaElement member = detail::FormulaElement::of(cell.m_formula);
            if (!member.isSharedMemberOf(group))
                continue;
            // Without these attributes the member is an ordinary formula carrying its own text.
            member.removeAttribute(QStringLiteral("t"));
            member.removeAttribute(QStringLiteral("si"));
            member.removeAttribute(QStringLiteral("ref"));
            // The offsets run from master to member: with the master in B2, the member in B5 gets
            // 3 rows and 0 columns.
            member.text = detail::shiftedFormula(master.text, at->first - row, cell.column() - column);
            cell.m_formula = member.stored();
        }
    }
}

bool Worksheet::write(int row, int column, const QVariant& value, const Format& format)
{
    if (row < 1 || row > maxRows || column < 1 || column > maxColumns)
        return false;
    // This must come before setValue(), which clears the formula text the group's members depend
    // on.
    if (const Cell* present = cellAt(row, column); present && present->hasFormula()) {
        const detail::FormulaElement formula = detail::FormulaElement::of(present->m_formula);
        if (formula.isSharedMaster())
            detachSharedGroup(row, column, formula);
    }
    Cell& cell = cellForWrite(row, column);
    setValue(cell, value);
    // An empty format keeps both m_style and m_date, and with them the cell's present look.
    if (!format.isEmpty()) {
        cell.m_style = m_styles->styleFor(format);
        cell.m_date = false;
    }
    m_changed = true;
    return true;
}

bool Worksheet::setColumnWidth(int firstColumn, int lastColumn, double width)
{
    if (firstColumn < 1 || lastColumn < firstColumn || lastColumn > maxColumns || width < 0 || width > 255)
        return false;
    // Each column gets its own entry, so a later call can change part of an earlier span.
    for (int column = firstColumn; column <= lastColumn; ++column)
        m_columns[column].width = width;
    m_changed = m_columnsChanged = true;
    return true;
}

bool Worksheet::setRowHeight(int row, double height)
{
    if (row < 1 || row > maxRows || height < 0 || height > 409)
        return false;
    // This may create a row without cells; m_range stays as it is.
    m_rows[row].height = height;
    m_changed = true;
    return true;
}

} // namespace Xlsx
