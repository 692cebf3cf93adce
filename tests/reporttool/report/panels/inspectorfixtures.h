#pragma once
// What the inspector's view does for the tests: find a row, build the model indexes of every row.

#include "objectpropitem.h"
#include "qobjectpropertymodel.h"

inline Tabulon::ObjectPropItem *row(const Tabulon::QObjectPropertyModel &model, const QString &name)
{
    return model.rootItem() ? model.rootItem()->findPropertyItem(name) : nullptr;
}

inline void touchIndexes(Tabulon::QObjectPropertyModel &model, const QModelIndex &parent = QModelIndex())
{
    for (int r = 0; r < model.rowCount(parent); ++r) {
        model.index(r, 1, parent);
        touchIndexes(model, model.index(r, 0, parent));
    }
}
