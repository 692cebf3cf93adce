/*
 * Defines rows of a property table by value kind: text, whole numbers, reals, booleans, enums and
 * flags. An edit goes through the same three calls in each editable kind: createEditor makes the
 * widget, setEditorData fills it from the row, and setModelData carries the result to the model.
 * The kinds differ in what they override besides these, such as the text shown or the painting.
 * The enum and flags rows also hold a QMetaEnum that ties key names to numbers, and a single flag
 * is a boolean row with a bit mask.
 */
#pragma once

#include "objectpropitem.h"

#include <QMap>
#include <QMetaEnum>

namespace Tabulon {

// The creator of a row kind, for the registrations of PropertyItemsFactory.
template <class Item>
ObjectPropItem *createPropItem(QObject *object, QList<QObject *> *objects, const QString &name,
                               const QString &displayName, const QVariant &value,
                               ObjectPropItem *parent, bool readOnly)
{
    // Item needs a constructor taking these seven arguments in this order. FlagPropItem would
    // compile here too, but its last parameter is the bit mask, so readOnly would arrive as bits 0
    // or 1.
    return new Item(object, objects, name, displayName, value, parent, readOnly);
}

// The number of an enum or flags value, which comes back as its own registered type that QVariant
// does not turn into an int by itself.
int flagsValue(const QVariant &value);

// Draws a check box for a true or false value in the value column; true when it did.
bool paintCheckIndicator(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index, bool checked, bool readOnly);

class StringPropItem : public ObjectPropItem
{
    Q_OBJECT

public:
    using ObjectPropItem::ObjectPropItem;
    QString displayValue() const override;
    QWidget *createEditor(QWidget *parent) const override;
    void setEditorData(QWidget *editor, const QModelIndex &) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) override;

protected:
    QString editorTitle() const;
};

class IntPropItem : public ObjectPropItem
{
    Q_OBJECT

public:
    using ObjectPropItem::ObjectPropItem;
    QWidget *createEditor(QWidget *parent) const override;
    void setEditorData(QWidget *editor, const QModelIndex &) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) override;
};

class QRealPropItem : public ObjectPropItem
{
    Q_OBJECT

public:
    using ObjectPropItem::ObjectPropItem;
    QWidget *createEditor(QWidget *parent) const override;
    void setEditorData(QWidget *editor, const QModelIndex &) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) override;
};

class BoolPropItem : public ObjectPropItem
{
    Q_OBJECT

public:
    using ObjectPropItem::ObjectPropItem;
    // The text is empty because the state is drawn by paint instead of being spelt out.
    QString displayValue() const override { return QString(); }
    QWidget *createEditor(QWidget *parent) const override;
    void setEditorData(QWidget *editor, const QModelIndex &) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) override;
    bool paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) override;
};

class EnumPropItem : public ObjectPropItem
{
    Q_OBJECT

public:
    // Written out instead of inherited: an inherited constructor would leave m_enum
    // default-constructed, and such a QMetaEnum is invalid and has no keys.
    EnumPropItem(QObject *object, QList<QObject *> *objects, const QString &name,
                 const QString &displayName, const QVariant &value, ObjectPropItem *parent,
                 bool readOnly);
    // What toInt cannot convert becomes 0, which is then looked up like a real value.
    QString displayValue() const override { return nameByValue(value().toInt()); }
    QWidget *createEditor(QWidget *parent) const override;
    void setEditorData(QWidget *editor, const QModelIndex &) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) override;

private slots:
    void slotEnumChanged(const QString &text);

private:
    QString nameByValue(int value) const;
    int valueByName(const QString &text) const;

    QMetaEnum m_enum;
    QMap<QString, QString> m_translation;
};

class FlagsPropItem : public ObjectPropItem
{
    Q_OBJECT

public:
    FlagsPropItem(QObject *object, QList<QObject *> *objects, const QString &name,
                  const QString &displayName, const QVariant &value, ObjectPropItem *parent,
                  bool readOnly);
    QString displayValue() const override;
    // This is the one row kind here that steps in when its value is set.
    void setValue(const QVariant &value) override;
    QMetaEnum metaEnum() const { return m_enum; }

private slots:
    void slotEnumChanged(const QString &) {}

private:
    QMetaEnum m_enum;
};

// One key of a flags row, ticked when all of its bits are set.
class FlagPropItem : public BoolPropItem
{
public:
    // The class has no Q_OBJECT, so its meta object is that of BoolPropItem; use dynamic_cast, not
    // qobject_cast, to tell the two apart.
    FlagPropItem(QObject *object, QList<QObject *> *objects, const QString &name,
                 const QString &displayName, const QVariant &value, ObjectPropItem *parent,
                 int bits);
    // Only the way back to the model differs from BoolPropItem; editor, filling and painting are
    // inherited.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) override;
    int bits() const { return m_bits; }

private:
    // May hold several bits: with bits 6, a flags value of 7 ticks the row and a value of 2 does
    // not.
    int m_bits;
};

} // namespace Tabulon
