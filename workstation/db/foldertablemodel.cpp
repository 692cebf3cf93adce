/*
 * Lists the direct subfolders of one folder as rows with a name and a check mark, all checked
 * after loading. The rows live in memory only: checking changes a flag, and the disk is read just
 * when a root path is set. Every change is wrapped in a model reset, which makes the views read
 * all rows again.
 */
#include "foldertablemodel.h"

#include "modelsupport.h"

#include <QDir>

FolderTableModel::FolderTableModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers({QString(), QStringLiteral("案卷目录")})
{
}

// Reads one level only and drops earlier check marks. A path that does not exist gives an empty
// list.
void FolderTableModel::setRootPath(const QString &path)
{
    const QStringList names = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                   QDir::Name | QDir::IgnoreCase);
    beginResetModel();
    m_rows.clear();
    for (const QString &name : names)
        m_rows.append({name, true});
    endResetModel();
}

// Returns bare names in list order; the caller has to join them with the root path, which is not
// stored here.
QStringList FolderTableModel::getCheckedFolders() const
{
    QStringList names;
    for (const FolderRow &row : m_rows) {
        if (row.checked)
            names.append(row.name);
    }
    return names;
}

void FolderTableModel::setAllChecked(bool checked)
{
    beginResetModel();
    for (FolderRow &row : m_rows)
        row.checked = checked;
    endResetModel();
}

void FolderTableModel::checkAll()
{
    setAllChecked(true);
}

void FolderTableModel::uncheckAll()
{
    setAllChecked(false);
}

void FolderTableModel::toggleChecked(int row)
{
    // A row outside the list, such as -1 for no selection, is ignored.
    if (row < 0 || row >= m_rows.size())
        return;
    beginResetModel();
    m_rows[row].checked = !m_rows.at(row).checked;
    endResetModel();
}

int FolderTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int FolderTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant FolderTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const FolderRow &row = m_rows.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        // The check box column has empty text; its state is delivered under CheckStateRole below.
        if (index.column() == 0)
            return QString();
        if (index.column() == 1)
            return row.name;
        return QVariant();
    }
    if (role == Qt::CheckStateRole && index.column() == 0)
        return ModelSupport::checkState(row.checked);
    return QVariant();
}

QVariant FolderTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return ModelSupport::numberedHeader(m_headers, section, orientation, role);
}
