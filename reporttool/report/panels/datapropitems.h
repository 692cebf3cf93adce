#pragma once

#include "objectpropitem.h"

class QStringList;

namespace Tabulon {

class ComboBoxEditor;

// The names of the report's data sources, or the fields of one, for the rows that name them.
class DataNamePropItem : public ObjectPropItem
{
    Q_OBJECT

public:
    using ObjectPropItem::ObjectPropItem;
    void setEditorData(QWidget *editor, const QModelIndex &) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) override;

protected:
    ComboBoxEditor *createListEditor(QWidget *parent, bool clearable, const QStringList &entries) const;
    QStringList fieldNamesOf(const QString &datasource) const;
};

class DatasourcePropItem : public DataNamePropItem
{
    Q_OBJECT

public:
    using DataNamePropItem::DataNamePropItem;
    QWidget *createEditor(QWidget *parent) const override;
};

class FieldPropItem : public DataNamePropItem
{
    Q_OBJECT

public:
    using DataNamePropItem::DataNamePropItem;
    QWidget *createEditor(QWidget *parent) const override;
};

// A group header's field: the fields of the nearest band above it that has a data source.
class GroupFieldPropItem : public DataNamePropItem
{
public:
    using DataNamePropItem::DataNamePropItem;
    QWidget *createEditor(QWidget *parent) const override;
};

} // namespace Tabulon
