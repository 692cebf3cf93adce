#pragma once

#include "dicttypetreemodel.h"

// The tree of archive templates: volume templates with their linked in-volume template below
// them, then the other templates. A node's kind is its template's type and its payload the
// template's record, which the dialog's template list keeps; the model owns the nodes only.
// Navigation and headers are the dictionary type tree's.
class TemplateTreeModel : public DictTypeTreeModel
{
public:
    using DictTypeTreeModel::DictTypeTreeModel;

    // Column 0 the name (with the icon of the node's kind), 1 the archive type, 2 the id.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The archive type's text, empty for a type that is not 0, 1 or 2.
    static QString typeText(int type);
};
