/*
 * Defines the row type that the property model, the view and the delegate share. The base class
 * shows a value as text and offers no editor; a subclass adds editing by overriding
 * createEditor(), setEditorData() and setModelData(), which the delegate calls in that order. Rows
 * form a tree in which a parent owns its children.
 */
#pragma once

#include <QIcon>
#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QStyleOptionViewItem>
#include <QVariant>

class QAbstractItemModel;
class QPainter;
class QWidget;

namespace Tabulon {

// One row of the object inspector: a property of the inspected object, or a group row. The rows
// of a multi-selection point at the model's list of the other selected objects.
class ObjectPropItem : public QObject
{
    Q_OBJECT

public:
    // Rows are read-only unless the caller passes false.
    ObjectPropItem(QObject *object, QList<QObject *> *objects, const QString &name,
                   const QString &displayName, const QVariant &value, ObjectPropItem *parent,
                   bool readOnly = true);
    // Without a value argument the row becomes a group row, which is read-only throughout.
    ObjectPropItem(QObject *object, QList<QObject *> *objects, const QString &name,
                   const QString &displayName, ObjectPropItem *parent, bool isClass = false);
    ~ObjectPropItem() override;

    virtual QVariant value() const { return m_value; }
    virtual void setValue(const QVariant &value);
    virtual QString name() const { return m_name; }
    virtual QString displayName() const;
    virtual QString displayValue() const { return m_value.toString(); }
    virtual QIcon valueIcon() const { return QIcon(); }
    virtual bool hasChildren() const { return !m_children.isEmpty(); }
    // Tells property rows from group rows by how the row was constructed, so a property whose
    // QVariant is invalid still counts as having a value.
    virtual bool hasValue() const { return m_haveValue; }
    virtual bool isReadOnly() const { return m_readOnly; }
    // Null means that the cell cannot be edited in place.
    virtual QWidget *createEditor(QWidget *) const { return nullptr; }
    virtual void setEditorData(QWidget *, const QModelIndex &) const {}
    virtual void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) {}
    virtual void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                      const QModelIndex &) const;
    virtual void refreshValue();
    // Return true only when the cell's content was drawn completely; false makes the delegate draw
    // the standard text.
    virtual bool paint(QPainter *, const QStyleOptionViewItem &, const QModelIndex &) { return false; }

    QObject *object() const { return m_object; }
    QList<QObject *> *objects() const { return m_objects; }
    ObjectPropItem *parent() const { return m_parent; }
    void appendItem(ObjectPropItem *item);
    // Gives null for a row out of range.
    ObjectPropItem *child(int row) const { return m_children.value(row); }
    int childCount() const { return m_children.size(); }
    const QList<ObjectPropItem *> &children() const { return m_children; }
    const QList<ObjectPropItem *> &lookupList() const { return m_lookupList; }
    int row() const;
    ObjectPropItem *findChild(const QString &name) const;
    ObjectPropItem *findPropertyItem(const QString &name) const;
    int colorIndex() const { return m_colorIndex; }
    void setColorIndex(int index);
    void sortItem();
    bool isClass() const { return m_isClass; }
    bool isChangingValue() const { return m_changingValue; }
    // Writes the property into the inspected object and into every other selected object whose
    // class has a property of that name.
    void setValueToObject(const QString &name, const QVariant &value);
    QAbstractItemModel *model() const { return m_model; }
    // Reaches this row only. Children copy the model when they are constructed, so set it on the
    // root before building them.
    void setModel(QAbstractItemModel *model) { m_model = model; }
    QModelIndex modelIndex() const { return m_index; }
    void setModelIndex(const QModelIndex &index) { m_index = index; }
    // Not handed down to the children; each row has its own flag.
    void setTranslateProperty(bool value) { m_translateProperty = value; }
    bool translateProperty() const { return m_translateProperty; }

protected:
    // Put around a write to the objects so that their change signals are ignored meanwhile. It is
    // a plain flag, not a counter: with nested pairs the first endChangeValue() ends it.
    void beginChangeValue() { m_changingValue = true; }
    void endChangeValue() { m_changingValue = false; }
    // Every object the row edits: the inspected one first, then those of the selection that
    // have a property of the row's name.
    QList<QObject *> editedObjects(const QString &name) const;

private slots:
    void slotPropertyChanged(const QString &name, const QVariant &oldValue, const QVariant &newValue);
    void slotPropertyObjectName(const QString &oldValue, const QString &newValue);

private:
    void connectObject();

    QObject *m_object;
    // Belongs to someone else and may be null, which means that only m_object is edited.
    QList<QObject *> *m_objects;
    QString m_name;
    QString m_displayName;
    QVariant m_value;
    bool m_haveValue;
    ObjectPropItem *m_parent;
    QList<ObjectPropItem *> m_children;
    // Borrowed rows for findPropertyItem(), filled by the children's appendItem().
    QList<ObjectPropItem *> m_lookupList;
    // -1 stands for no group colour.
    int m_colorIndex = -1;
    bool m_readOnly;
    QAbstractItemModel *m_model = nullptr;
    // An ordinary index, not a persistent one, so it does not follow when rows move and must then
    // be set anew.
    QModelIndex m_index;
    bool m_isClass;
    bool m_changingValue = false;
    bool m_translateProperty = true;
};

} // namespace Tabulon

// Lets a QVariant carry the pointer, on which every lookup through Qt::UserRole depends. It has to
// stand outside the namespace.
Q_DECLARE_METATYPE(Tabulon::ObjectPropItem *)
