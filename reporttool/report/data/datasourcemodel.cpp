/*
 * Turns what a data source manager knows into a tree of nodes and serves it through Qt's item
 * model interface. A change marks the tree stale, and nodeFromIndex rebuilds it on the next
 * look-up, unless a listener on modelReset makes updateModel build it at once. Model indexes carry
 * raw DataNode pointers and a rebuild destroys every node below the root, so views must be told
 * through a model reset. Storing a manager does not mark the tree stale, so updateModel or
 * slotDatasourcesChanged has to run afterwards.
 */
#include "datasourcemodel.h"

#include "datasourcemanager.h"

#include <QMetaMethod>

#include <algorithm>

namespace Tabulon {

DataNode::DataNode(const QString &name, NodeType type, DataNode *parent, const QIcon &icon)
    : m_name(name), m_icon(icon), m_type(type), m_parent(parent)
{
}

DataNode::~DataNode() = default;

// The parent owns the child and the returned pointer is borrowed. Each node has its own heap
// allocation, so the pointer survives growth of the vector but not clear().
DataNode *DataNode::addChild(const QString &name, NodeType type, const QIcon &icon)
{
    m_children.push_back(std::make_unique<DataNode>(name, type, this, icon));
    return m_children.back().get();
}

int DataNode::row() const
{
    if (!m_parent)
        return 0;
    // The position is not stored but searched by address, so siblings with equal names keep
    // distinct rows; the third child gives 2.
    const auto &siblings = m_parent->children();
    for (size_t index = 0; index < siblings.size(); ++index) {
        if (siblings[index].get() == this)
            return int(index);
    }
    return -1;
}

DataSourceModel::DataSourceModel(QObject *parent)
    : QAbstractItemModel(parent), m_rootNode(std::make_unique<DataNode>())
{
}

DataSourceModel::~DataSourceModel() = default;

DataNode *DataSourceModel::nodeFromIndex(const QModelIndex &index) const
{
    // Const readers can trigger the rebuild here, which is why the flag is mutable and buildTree
    // is const.
    if (m_stale)
        buildTree();
    return index.isValid() ? static_cast<DataNode *>(index.internalPointer()) : m_rootNode.get();
}

QModelIndex DataSourceModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex asks rowCount, so a stale tree is rebuilt before the row is checked, and the row is
    // within the children read below.
    if (!m_rootNode || !hasIndex(row, column, parent))
        return QModelIndex();
    DataNode *node = nodeFromIndex(parent);
    return createIndex(row, column, node->children()[size_t(row)].get());
}

QModelIndex DataSourceModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return QModelIndex();
    DataNode *parentNode = nodeFromIndex(child)->parent();
    // Top-level nodes hang off the hidden root, which views know only as the invalid index.
    if (!parentNode || parentNode == m_rootNode.get())
        return QModelIndex();
    return createIndex(parentNode->row(), 0, parentNode);
}

int DataSourceModel::rowCount(const QModelIndex &parent) const
{
    if (!m_rootNode)
        return 0;
    return int(nodeFromIndex(parent)->children().size());
}

int DataSourceModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant DataSourceModel::data(const QModelIndex &index, int role) const
{
    DataNode *node = nodeFromIndex(index);
    switch (role) {
    case Qt::DisplayRole:
        return node ? node->name() : QVariant();
    case Qt::DecorationRole:
        return node ? node->icon() : QIcon();
    default:
        return QVariant();
    }
}

void DataSourceModel::slotDatasourcesChanged()
{
    // The reset must open before nodes are freed, because indexes held by views point straight at
    // them.
    beginResetModel();
    updateModel();
    endResetModel();
}

void DataSourceModel::updateModel()
{
    m_stale = true;
    // A view (or a proxy) keeps what it has read until the model resets: it gets the tree at once.
    if (isSignalConnected(QMetaMethod::fromSignal(&QAbstractItemModel::modelReset)))
        buildTree();
}

void DataSourceModel::buildTree() const
{
    // Cleared before the early return, so a model without a manager is not rebuilt on every
    // look-up.
    m_stale = false;
    m_rootNode->clear();
    if (!m_dataManager)
        return;
    DataNode *folder = m_rootNode->addChild(tr("Datasources"), DataNode::DataSources,
                                            QIcon(QStringLiteral(":/report/images/databases")));
    // If two connections share a name, both get a node but the map keeps the later one, which then
    // receives the queries.
    QMap<QString, DataNode *> connections;
    for (const auto &connection : m_dataManager->connections()) {
        connections.insert(connection->name(),
                           folder->addChild(connection->name(), DataNode::Connection,
                                            QIcon(QStringLiteral(":/report/images/database"))));
    }
    // Needs the finished map, since a query looks up its connection's node there.
    addDatasourceNodes(folder, connections);

    DataNode *variables = m_rootNode->addChild(tr("Variables"), DataNode::Variables,
                                               QIcon(QStringLiteral(":/report/images/folder")));
    for (const QString &name : m_dataManager->variableNames())
        variables->addChild(name, DataNode::Variable, QIcon(QStringLiteral(":/report/images/value")));
    DataNode *external = m_rootNode->addChild(tr("External variables"), DataNode::Variables,
                                              QIcon(QStringLiteral(":/report/images/folder")));
    for (const QString &name : m_dataManager->userVariableNames())
        external->addChild(name, DataNode::Variable, QIcon(QStringLiteral(":/report/images/value")));
}

// A query sits under its connection's node when one of exactly that name exists, otherwise
// directly in the folder and without an icon.
void DataSourceModel::addDatasourceNodes(DataNode *folder, const QMap<QString, DataNode *> &connections) const
{
    const QIcon table(QStringLiteral(":/report/images/table"));
    for (const QString &name : m_dataManager->dataSourceNames()) {
        DataNode *node = nullptr;
        QueryDesc *query = m_dataManager->queryByName(name);
        DataNode::NodeType type = DataNode::Query;
        // A plain query wins over a subquery of the same name; a name that is neither becomes a
        // Model node.
        if (!query) {
            query = m_dataManager->subQueryByName(name);
            type = DataNode::SubQuery;
        }
        if (query) {
            DataNode *connection = connections.value(query->connectionName());
            node = connection ? connection->addChild(name, type, table) : folder->addChild(name, type);
        } else {
            node = folder->addChild(name, DataNode::Model, table);
        }
        addFieldNodes(node, name);
    }
}

void DataSourceModel::addFieldNodes(DataNode *sourceNode, const QString &name) const
{
    IDataSource *source = m_dataManager->dataSource(name);
    // The source's node stays in the tree, just without fields.
    if (!source || source->isInvalid())
        return;
    QStringList fields;
    for (int column = 0; column < source->columnCount(); ++column)
        fields.append(source->columnNameByIndex(column));
    // Sorted by character code, so "Zip" precedes "amount"; a field's row is therefore not its
    // column number in the source.
    std::sort(fields.begin(), fields.end());
    const QIcon field(QStringLiteral(":/report/images/field"));
    for (const QString &fieldName : fields)
        sourceNode->addChild(fieldName, DataNode::Field, field);
}

} // namespace Tabulon
