#pragma once

#include "treeitem.h"

#include <QAbstractItemModel>
#include <QStringList>
#include <memory>

// The tree of dictionary type names in the dictionary dialog. The caller builds the nodes under
// rootItem() (kind 1, payload a QString it keeps) before showing the model; a changed dictionary
// is shown by building a new model. The model owns the tree, not the payloads.
class DictTypeTreeModel : public QAbstractItemModel
{
public:
    explicit DictTypeTreeModel(const QStringList &headers, QObject *parent = nullptr);
    ~DictTypeTreeModel() override;

    TreeItem *rootItem() const { return m_root.get(); }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    TreeItem *nodeOf(const QModelIndex &index) const;

    QStringList m_headers;
    std::unique_ptr<TreeItem> m_root;
};
