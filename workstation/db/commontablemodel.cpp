/*
 * Presents a list of maps as an editable table in which m_keys fixes the columns and their order.
 * data, setData and headerData turn a column number into its key and look that up in the row map
 * or in m_labels. Edits go straight into m_rows, the model's own copy of the rows.
 */
#include "commontablemodel.h"

CommonTableModel::CommonTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void CommonTableModel::setHeaders(const QStringList &keys, const QMap<QString, QString> &labels)
{
    m_keys = keys;
    m_labels = labels;
}

void CommonTableModel::setTableData(const QList<QVariantMap> &rows)
{
    beginResetModel();
    m_rows = rows;
    // An empty list also drops keys given by setHeaders. To keep chosen columns, call setHeaders
    // again before the next rows; otherwise the first of those rows decides them.
    if (m_rows.isEmpty())
        m_keys.clear();
    else if (m_keys.isEmpty())
        m_keys = m_rows.first().keys();
    endResetModel();
}

int CommonTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int CommonTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_keys.size();
}

QVariant CommonTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_keys.size())
        return QVariant();
    // The edit role gets the same value, so an editor opens with the current content; other roles
    // stay invalid and the view uses its defaults.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)
        return QVariant();
    // A row without this key yields an invalid value and shows as an empty cell.
    return m_rows.at(index.row()).value(m_keys.at(index.column()));
}

bool CommonTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= m_rows.size()
        || index.column() >= m_keys.size())
        return false;
    // insert replaces the value, or adds the key when the row lacked it.
    m_rows[index.row()].insert(m_keys.at(index.column()), value);
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QVariant CommonTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < m_keys.size()) {
        const QString &key = m_keys.at(section);
        // A key without a label serves as its own title.
        return m_labels.value(key, key);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags CommonTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}
