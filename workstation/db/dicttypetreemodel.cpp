/*
 * Adapts a TreeItem tree to Qt's model interface. index stores the node's pointer in the
 * QModelIndex and nodeOf reads it back, with an invalid index standing for the hidden root. parent
 * climbs by parentItem and the node's stored row, so that row must equal the node's place in
 * childItems, and nodes must outlive the indexes that point to them.
 */
#include "dicttypetreemodel.h"

#include <QIcon>
#include <QString>

DictTypeTreeModel::DictTypeTreeModel(const QStringList &headers, QObject *parent)
    : QAbstractItemModel(parent)
    , m_headers(headers)
    , m_root(std::make_unique<TreeItem>())
{
}

DictTypeTreeModel::~DictTypeTreeModel() = default;

TreeItem *DictTypeTreeModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<TreeItem *>(index.internalPointer()) : m_root.get();
}

QModelIndex DictTypeTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex checks against rowCount and columnCount, so negative and too large positions stop
    // here.
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    const TreeItem *node = nodeOf(parent);
    if (row >= node->childItems.size() || !node->childItems.at(row))
        return QModelIndex();
    return createIndex(row, column, node->childItems.at(row));
}

QModelIndex DictTypeTreeModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return QModelIndex();
    TreeItem *parentNode = nodeOf(index)->parentItem;
    // The root is not shown, so top-level nodes must report an invalid parent.
    if (!parentNode || parentNode == m_root.get())
        return QModelIndex();
    // The parent index uses column 0, matching rowCount, which gives children to that column
    // alone.
    return createIndex(parentNode->row, 0, parentNode);
}

int DictTypeTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return nodeOf(parent)->childItems.size();
}

int DictTypeTreeModel::columnCount(const QModelIndex &) const
{
    return m_headers.size();
}

QVariant DictTypeTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() != 0)
        return QVariant();
    const TreeItem *node = nodeOf(index);
    // The cast is unchecked: a payload must point to a living QString. A node without one shows no
    // text.
    if (role == Qt::DisplayRole && node->payload)
        return *static_cast<const QString *>(node->payload);
    if (role == Qt::DecorationRole && node->kind != -1)
        return QIcon(QStringLiteral(":/images/icon_dict.png"));
    return QVariant();
}

QVariant DictTypeTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headers.value(section);
    return QVariant();
}
