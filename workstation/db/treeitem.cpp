/*
 * Builds tree nodes; deleting one deletes the whole subtree below it.
 */
#include "treeitem.h"

TreeItem::TreeItem(TreeItem *parent)
    : parentItem(parent)
{
}

TreeItem::~TreeItem()
{
    qDeleteAll(childItems);
}

void TreeItem::appendChild(TreeItem *child)
{
    child->row = childItems.size();
    childItems.append(child);
}
