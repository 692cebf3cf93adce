/*
 * Implements the rows of the property tree: each caches a property's value, keeps its sub-rows and
 * moves values between itself and the objects. Changes reach a row through the signals of a
 * BaseDesignIntf object and are passed to the view by setValue(). In the other direction
 * setValueToObject() writes to all edited objects. While a row is marked as changing its value, it
 * ignores those signals, so its own write does not come back as a change.
 */
#include "objectpropitem.h"

#include "basedesignintf.h"
#include "qobjectpropertymodel.h"

#include <QWidget>

#include <algorithm>

namespace Tabulon {

namespace {
const int itemTypeRegistration = qRegisterMetaType<ObjectPropItem *>("Tabulon::ObjectPropItem*");
}

// Takes the parent's model but does not enter itself in the parent's list; appendItem() has to be
// called for that.
ObjectPropItem::ObjectPropItem(QObject *object, QList<QObject *> *objects, const QString &name,
                               const QString &displayName, const QVariant &value,
                               ObjectPropItem *parent, bool readOnly)
    : m_object(object), m_objects(objects), m_name(name), m_displayName(displayName),
      m_value(value), m_haveValue(true), m_parent(parent), m_readOnly(readOnly), m_isClass(false)
{
    Q_UNUSED(itemTypeRegistration);
    if (parent)
        m_model = parent->model();
    connectObject();
}

ObjectPropItem::ObjectPropItem(QObject *object, QList<QObject *> *objects, const QString &name,
                               const QString &displayName, ObjectPropItem *parent, bool isClass)
    : m_object(object), m_objects(objects), m_name(name), m_displayName(displayName),
      m_haveValue(false), m_parent(parent), m_readOnly(true), m_isClass(isClass)
{
    if (parent)
        m_model = parent->model();
    connectObject();
}

ObjectPropItem::~ObjectPropItem()
{
    // The children are owned through this list, as no QObject parent is set. The lookup list only
    // borrows its rows and is left alone.
    qDeleteAll(m_children);
}

void ObjectPropItem::connectObject()
{
    // Other QObjects have no such signals, so their rows change only through setValue() or
    // refreshValue().
    auto *item = qobject_cast<BaseDesignIntf *>(m_object);
    if (!item)
        return;
    connect(item, &BaseDesignIntf::propertyChanged, this, &ObjectPropItem::slotPropertyChanged);
    connect(item, &BaseDesignIntf::propertyObjectNameChanged, this,
            &ObjectPropItem::slotPropertyObjectName);
}

// Updates the cached value and the view, not the object. Sub-rows are announced too, provided they
// already have an index.
void ObjectPropItem::setValue(const QVariant &value)
{
    m_value = value;
    auto *model = qobject_cast<QObjectPropertyModel *>(m_model);
    if (!model)
        return;
    model->itemDataChanged(m_index);
    for (ObjectPropItem *child : qAsConst(m_children))
        if (child->modelIndex().isValid())
            model->itemDataChanged(child->modelIndex());
}

QString ObjectPropItem::displayName() const
{
    return m_translateProperty ? m_displayName : m_name;
}

void ObjectPropItem::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                          const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

// Reads the property afresh and sends it through the model's setData() instead of storing it
// directly.
void ObjectPropItem::refreshValue()
{
    if (!m_object || !m_model)
        return;
    m_model->setData(m_index, m_object->property(m_name.toLatin1()), Qt::EditRole);
}

void ObjectPropItem::appendItem(ObjectPropItem *item)
{
    m_children.append(item);
    // Registers the new row one level further up as well. With root, group and property,
    // group->appendItem(property) puts the property in the root's lookup list, so the root finds
    // it without walking the groups. Class rows are left out.
    if (m_parent && !item->isClass())
        m_parent->m_lookupList.append(item);
}

// Counts by searching the parent's list, so the result follows sorting. It is 0 for a root and -1
// for a row not yet appended.
int ObjectPropItem::row() const
{
    return m_parent ? m_parent->m_children.indexOf(const_cast<ObjectPropItem *>(this)) : 0;
}

ObjectPropItem *ObjectPropItem::findChild(const QString &name) const
{
    for (ObjectPropItem *item : m_children)
        if (item->name() == name)
            return item;
    return nullptr;
}

// Searches the rows registered by appendItem(), that is those one level below the direct children,
// which findChild() does not see.
ObjectPropItem *ObjectPropItem::findPropertyItem(const QString &name) const
{
    for (ObjectPropItem *item : m_lookupList)
        if (item->name() == name)
            return item;
    return nullptr;
}

void ObjectPropItem::setColorIndex(int index)
{
    m_colorIndex = index;
    for (ObjectPropItem *child : qAsConst(m_children))
        child->setColorIndex(index);
}

// Orders the direct children only, by the name now shown, and compares character codes: "Zoom"
// comes before "angle".
void ObjectPropItem::sortItem()
{
    std::sort(m_children.begin(), m_children.end(),
              [](ObjectPropItem *a, ObjectPropItem *b) { return a->displayName() < b->displayName(); });
}

QList<QObject *> ObjectPropItem::editedObjects(const QString &name) const
{
    QList<QObject *> edited;
    if (m_object)
        edited.append(m_object);
    if (!m_objects)
        return edited;
    const QByteArray key = name.toLatin1();
    // Objects of different classes can be selected together; those without the property are
    // skipped.
    for (QObject *other : qAsConst(*m_objects))
        if (other->metaObject()->indexOfProperty(key) != -1)
            edited.append(other);
    return edited;
}

void ObjectPropItem::setValueToObject(const QString &name, const QVariant &value)
{
    const QByteArray key = name.toLatin1();
    for (QObject *target : editedObjects(name))
        target->setProperty(key, value);
}

void ObjectPropItem::slotPropertyChanged(const QString &name, const QVariant &, const QVariant &newValue)
{
    if (!m_changingValue && name.compare(m_name, Qt::CaseInsensitive) == 0)
        setValue(newValue);
}

void ObjectPropItem::slotPropertyObjectName(const QString &, const QString &newValue)
{
    // A change of the object's name arrives by its own signal without a property name, so only the
    // objectName row may take it.
    if (!m_changingValue && m_name.compare(QLatin1String("objectName"), Qt::CaseInsensitive) == 0)
        setValue(newValue);
}

} // namespace Tabulon
