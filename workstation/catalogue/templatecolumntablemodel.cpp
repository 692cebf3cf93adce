/*
 * Presents a list of column records as a flat, read-only table. Views ask data() for a cell, which
 * finds the record by row and lets cellValue() pick the field by section, as readable text for
 * display or as the stored value for the edit role. Replacing or clearing the rows goes through a
 * model reset, so attached views drop their old indexes.
 */
#include "templatecolumntablemodel.h"

#include "modelsupport.h"

#include <QColor>

namespace {

QString mark(bool set)
{
    return set ? QStringLiteral("√") : QString();
}

// A value outside 0 to 2 gives an empty cell.
QString showModeText(int showMode)
{
    switch (showMode) {
    case 0:
        return QStringLiteral("隐藏");
    case 1:
        return QStringLiteral("读写");
    case 2:
        return QStringLiteral("只读");
    default:
        return QString();
    }
}

// What a cell shows: the readable form for display and tool tip, the stored value for editing.
QVariant cellValue(const stTemplateColumnInfo &column, int section, bool shown)
{
    // The section numbers are fixed here, while the header texts come from the constructor's
    // caller, so the header list has to follow this same order.
    switch (section) {
    case 0:
        return column.id;
    case 1:
        return column.fieldName;
    case 2:
        return column.displayLabel;
    case 3:
        return column.dataSize;
    case 4:
        // A fill length of 0 is displayed as a blank cell, but the edit role still returns 0.
        return shown && column.fillSize == 0 ? QVariant(QString()) : QVariant(column.fillSize);
    case 5:
        return shown ? QVariant(showModeText(column.showMode)) : QVariant(column.showMode);
    case 6:
        return shown ? QVariant(mark(column.multiLine == 1)) : QVariant(column.multiLine);
    case 7:
        return column.dictQuote;
    case 8:
        return column.defaultValue;
    case 9:
        return shown ? QVariant(mark(column.fieldCode == 1)) : QVariant(column.fieldCode);
    // These four sections share one field, and section - 9 is the property each stands for: a
    // column with fieldProperty 3 is marked in section 12 and blank in 10, 11 and 13.
    case 10:
    case 11:
    case 12:
    case 13:
        return shown ? QVariant(mark(column.fieldProperty == section - 9)) : QVariant(column.fieldProperty);
    case 14:
        return shown ? QVariant(mark(column.useIndex == 1)) : QVariant(column.useIndex);
    default:
        return QVariant();
    }
}

} // namespace

TemplateColumnTableModel::TemplateColumnTableModel(const QStringList &headers, QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers(headers)
{
}

void TemplateColumnTableModel::setColumns(QList<stTemplateColumnInfo> columns)
{
    beginResetModel();
    m_rows = std::move(columns);
    endResetModel();
}

void TemplateColumnTableModel::clearColumns()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

// The non-const access detaches m_rows from lists that columns() handed out, so a change through
// the pointer does not reach those copies.
stTemplateColumnInfo *TemplateColumnTableModel::columnAt(int row)
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    return &m_rows[row];
}

const stTemplateColumnInfo *TemplateColumnTableModel::columnAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    return &m_rows.at(row);
}

int TemplateColumnTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells have no children in a table; only the root reports rows.
    return parent.isValid() ? 0 : m_rows.size();
}

int TemplateColumnTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant TemplateColumnTableModel::data(const QModelIndex &index, int role) const
{
    // An invalid index or a row out of range ends as a null record and so as an empty value.
    const stTemplateColumnInfo *column = index.isValid() ? columnAt(index.row()) : nullptr;
    if (!column)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return cellValue(*column, index.column(), true);
    case Qt::EditRole:
        return cellValue(*column, index.column(), false);
    case Qt::BackgroundRole:
        // The background depends on the record alone, so a hidden column (showMode 0) is grey
        // across its whole row.
        return column->showMode == 0 ? QVariant(QColor(Qt::lightGray)) : QVariant();
    default:
        return QVariant();
    }
}

QVariant TemplateColumnTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return ModelSupport::numberedHeader(m_headers, section, orientation, role);
}

Qt::ItemFlags TemplateColumnTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without ItemIsEditable no view opens an editor, although data() answers the edit role.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}
