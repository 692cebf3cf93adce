#pragma once
// The designer's read-only tree of one report's data: the connections with their queries, the
// other sources with their fields, the variables and the external variables. Rebuilt whole on
// every change the manager announces: at once while a view shows it, otherwise when it is next
// looked at (a render without a designer never builds it).

#include <QAbstractItemModel>
#include <QIcon>

#include <memory>
#include <vector>

namespace Tabulon {

class DataSourceManager;

class DataNode
{
public:
    enum NodeType { Root = 0, Connection, DataSources, Query, SubQuery, Model, Field, Variables, Variable };

    DataNode(const QString &name = QString(), NodeType type = Root, DataNode *parent = nullptr,
             const QIcon &icon = QIcon());
    virtual ~DataNode();
    DataNode *addChild(const QString &name, NodeType type, const QIcon &icon = QIcon());
    QString name() const { return m_name; }
    NodeType type() const { return m_type; }
    QIcon icon() const { return m_icon; }
    DataNode *parent() const { return m_parent; }
    const std::vector<std::unique_ptr<DataNode>> &children() const { return m_children; }
    int row() const;
    void clear() { m_children.clear(); }

private:
    QString m_name;
    QIcon m_icon;
    NodeType m_type;
    DataNode *m_parent;
    std::vector<std::unique_ptr<DataNode>> m_children;
};

class DataSourceModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit DataSourceModel(QObject *parent = nullptr);
    ~DataSourceModel() override;
    void setDataSourceManager(DataSourceManager *manager) { m_dataManager = manager; }
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void updateModel();
    // The node an index points at (the root for an invalid index).
    DataNode *nodeFromIndex(const QModelIndex &index) const;

public slots:
    void slotDatasourcesChanged();

private:
    void buildTree() const;
    void addDatasourceNodes(DataNode *folder, const QMap<QString, DataNode *> &connections) const;
    void addFieldNodes(DataNode *sourceNode, const QString &name) const;

    DataSourceManager *m_dataManager = nullptr;
    std::unique_ptr<DataNode> m_rootNode;
    mutable bool m_stale = false;
};

} // namespace Tabulon
