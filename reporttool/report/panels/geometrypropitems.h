#pragma once

#include "objectpropitem.h"

#include <QPointF>
#include <QRectF>

namespace Tabulon {

// A plain rectangle: a summary and four read-only parts.
class RectPropItem : public ObjectPropItem
{
    Q_OBJECT

public:
    RectPropItem(QObject *object, QList<QObject *> *objects, const QString &name,
                 const QString &displayName, const QVariant &value, ObjectPropItem *parent,
                 bool readOnly);
    QString displayValue() const override;
};

// The geometry of a report object in its display unit; the parts follow the object while it
// moves or is resized.
class RectUnitPropItem : public ObjectPropItem
{
    Q_OBJECT

public:
    RectUnitPropItem(QObject *object, QList<QObject *> *objects, const QString &name,
                     const QString &displayName, const QVariant &value, ObjectPropItem *parent,
                     bool readOnly);
    QString displayValue() const override;

private slots:
    void itemGeometryChanged(QObject *object, QRectF newGeometry, QRectF oldGeometry);
    void itemPosChanged(QObject *object, QPointF newPos, QPointF oldPos);

private:
    void setSubRow(const QString &name, qreal value);
};

class RectUnitValuePropItem : public ObjectPropItem
{
    Q_OBJECT

public:
    using ObjectPropItem::ObjectPropItem;
    QString displayValue() const override;
    QWidget *createEditor(QWidget *parent) const override;
    void setEditorData(QWidget *editor, const QModelIndex &) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) override;
};

// One field of a rectangle changed: "x" and "y" move it keeping its size, "width" and "height"
// resize it.
QRectF changedRect(QRectF rect, const QString &field, qreal value);

} // namespace Tabulon
