#pragma once
// The panels' trees as the tests walk them: rows found by their texts, the model index of a row,
// and the text a drag of a row carries.

#include <QMimeData>
#include <QStringList>
#include <QTreeWidget>

#include <memory>

namespace TreeFixtures {

inline QStringList childTexts(const QTreeWidgetItem *node)
{
    QStringList texts;
    for (int i = 0; node && i < node->childCount(); ++i)
        texts << node->child(i)->text(0);
    return texts;
}

// The first row of that text at or below the node, depth first.
inline QTreeWidgetItem *findNode(QTreeWidgetItem *node, const QString &text)
{
    if (node->text(0) == text)
        return node;
    for (int i = 0; i < node->childCount(); ++i) {
        if (QTreeWidgetItem *found = findNode(node->child(i), text))
            return found;
    }
    return nullptr;
}

// The row reached by a path of texts from the top, as "ab/customers/name".
inline QTreeWidgetItem *row(QTreeWidget *tree, const QString &path)
{
    QTreeWidgetItem *item = tree->invisibleRootItem();
    for (const QString &text : path.split(QLatin1Char('/'))) {
        QTreeWidgetItem *next = nullptr;
        for (int i = 0; item && i < item->childCount() && !next; ++i) {
            if (item->child(i)->text(0) == text)
                next = item->child(i);
        }
        item = next;
    }
    return item;
}

inline QModelIndex indexOf(const QTreeWidget *tree, QTreeWidgetItem *node)
{
    QTreeWidgetItem *parent = node->parent();
    if (!parent)
        return tree->model()->index(tree->indexOfTopLevelItem(node), 0);
    return tree->model()->index(parent->indexOfChild(node), 0, indexOf(tree, parent));
}

// The text a drag of the row carries; empty when the row gives none.
inline QString dragText(QTreeWidget *tree, QTreeWidgetItem *item)
{
    std::unique_ptr<QMimeData> data(tree->model()->mimeData({indexOf(tree, item)}));
    return data ? data->text() : QString();
}

} // namespace TreeFixtures
