#pragma once

#include <QList>

// A plain tree node under the dictionary-type tree and the template tree. A node owns its
// children; its payload (the data it stands for) belongs to whoever built the tree.
class TreeItem
{
public:
    explicit TreeItem(TreeItem *parent = nullptr);
    ~TreeItem();
    TreeItem(const TreeItem &) = delete;
    TreeItem &operator=(const TreeItem &) = delete;

    // Takes ownership; the child's row becomes its index here.
    void appendChild(TreeItem *child);

    QList<TreeItem *> childItems;
    TreeItem *parentItem = nullptr; // not owned; none for a root
    int kind = -1;                  // -1 for a root
    void *payload = nullptr;        // not owned
    int row = -1;                   // index in the parent's children, -1 until appended
};
