#include "qobjectpropertymodel.h"

#include "basedesignintf.h"
#include "objectpropitem.h"
#include "propertyitemsfactory.h"
#include "reporthelpers.h"
#include "tabulondialogs.h"
#include "validatorintf.h"

#include <QCoreApplication>
#include <QDebug>
#include <QIcon>

namespace Tabulon {

QObjectPropertyModel::QObjectPropertyModel(QObject *parent) : QAbstractItemModel(parent) {}

QObjectPropertyModel::~QObjectPropertyModel()
{
    delete m_root;
}

ObjectPropItem *QObjectPropertyModel::itemAt(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<ObjectPropItem *>(index.internalPointer()) : m_root;
}

void QObjectPropertyModel::itemDataChanged(const QModelIndex &index)
{
    if (index.isValid())
        emit dataChanged(index, index);
}

QModelIndex QObjectPropertyModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!m_root || row < 0 || column < 0 || column > 1)
        return QModelIndex();
    ObjectPropItem *parentItem = itemAt(parent);
    ObjectPropItem *child = parentItem ? parentItem->child(row) : nullptr;
    if (!child)
        return QModelIndex();
    const QModelIndex result = createIndex(row, column, child);
    if (column == 1 && child->modelIndex() != result)
        child->setModelIndex(result);
    return result;
}

QModelIndex QObjectPropertyModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return QModelIndex();
    ObjectPropItem *parentItem = itemAt(child)->parent();
    if (!parentItem || parentItem == m_root)
        return QModelIndex();
    return createIndex(parentItem->row(), 0, parentItem);
}

int QObjectPropertyModel::rowCount(const QModelIndex &parent) const
{
    if (!m_root || parent.column() > 0)
        return 0;
    return itemAt(parent)->childCount();
}

QVariant QObjectPropertyModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    ObjectPropItem *item = itemAt(index);
    switch (role) {
    case Qt::DisplayRole:
        item->setTranslateProperty(m_translateProperties);
        return index.column() == 0 ? item->displayName() : item->displayValue();
    case Qt::DecorationRole:
        return index.column() == 1 ? item->valueIcon() : QIcon();
    case Qt::UserRole:
        return QVariant::fromValue(item);
    default:
        return QVariant();
    }
}

bool QObjectPropertyModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    m_locked = true;
    ObjectPropItem *item = itemAt(index);
    if (item->value() != value) {
        QString message;
        if (m_validator && !m_validator->validate(item->name(), value.toString(), m_object, message)) {
            Dialogs::information(nullptr, tr("Warning"), message);
        } else {
            const QVariant oldValue = item->value();
            item->setValue(value);
            emit dataChanged(index, index);
            emit objectPropetyChanged(item->name(), oldValue, item->value());
        }
    }
    m_locked = false;
    return true;
}

QVariant QObjectPropertyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    return section == 0 ? tr("Property Name") : tr("Property value");
}

Qt::ItemFlags QObjectPropertyModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == 1 && !itemAt(index)->isReadOnly())
        result |= Qt::ItemIsEditable;
    return result;
}

void QObjectPropertyModel::setObject(QObject *object)
{
    m_objects.clear();
    if (m_object == object)
        return;
    m_object = object;
    updateProperties();
}

void QObjectPropertyModel::setObjects(QList<QObject *> *objects)
{
    m_objects.clear();
    if (!objects || objects->isEmpty())
        return;
    if (!objects->contains(m_object.data())) {
        m_object = objects->takeFirst();
        updateProperties();
    } else {
        objects->removeAll(m_object.data());
    }
    for (QObject *other : qAsConst(*objects)) {
        m_objects.append(other);
        connect(other, &QObject::destroyed, this, &QObjectPropertyModel::slotObjectDestroyed,
                Qt::UniqueConnection);
    }
}

void QObjectPropertyModel::setGroupByClass(bool value)
{
    if (m_groupByClass == value)
        return;
    m_groupByClass = value;
    updateProperties();
}

void QObjectPropertyModel::setTranslateProperties(bool value)
{
    if (m_translateProperties == value)
        return;
    m_translateProperties = value;
    if (m_root)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 1));
}

void QObjectPropertyModel::refreshProperty(const QString &propertyName)
{
    if (m_locked || !m_root)
        return;
    if (ObjectPropItem *item = m_root->findPropertyItem(propertyName))
        item->refreshValue();
}

void QObjectPropertyModel::updateProperties()
{
    beginResetModel();
    delete m_root;
    m_root = nullptr;
    if (m_object) {
        connect(m_object, &QObject::destroyed, this, &QObjectPropertyModel::slotObjectDestroyed,
                Qt::UniqueConnection);
        m_root = new ObjectPropItem(nullptr, nullptr, QStringLiteral("root"),
                                    QStringLiteral("root"), nullptr);
        m_root->setModel(this);
        for (QObject *other : qAsConst(m_objects))
            connect(other, &QObject::destroyed, this, &QObjectPropertyModel::slotObjectDestroyed,
                    Qt::UniqueConnection);
        addObjectProperties(m_object->metaObject(), m_object, &m_objects, 0);
    }
    endResetModel();
}

void QObjectPropertyModel::addObjectProperties(const QMetaObject *meta, QObject *object,
                                               QList<QObject *> *objects, int colorIndex)
{
    if (meta->propertyOffset() < meta->propertyCount()) {
        ObjectPropItem *target = m_root;
        if (m_groupByClass) {
            const QString className = QString::fromLatin1(meta->className());
            target = new ObjectPropItem(nullptr, nullptr, className, className, m_root, true);
            m_root->appendItem(target);
        }
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (property.isDesignable())
                target->appendItem(createPropItem(property, object, objects, target));
        }
        if (m_groupByClass) {
            target->setColorIndex(colorIndex);
            target->sortItem();
            ++colorIndex;
        }
    }
    if (meta->superClass())
        addObjectProperties(meta->superClass(), object, objects, colorIndex);
    m_root->sortItem();
}

namespace {

PropertyItemCreator findPropertyCreator(const QMetaProperty &property, const QMetaObject *declaring)
{
    const PropertyItemsFactory &factory = PropertyItemsFactory::instance();
    const QString name = QString::fromLatin1(property.name());
    if (PropertyItemCreator creator =
            factory.findCreator({name, QString::fromLatin1(declaring->className())}))
        return creator;
    if (property.isFlagType()) {
        PropertyItemCreator creator = factory.findCreator({QStringLiteral("flags"), QString()});
        if (!creator)
            qCDebug(libraryTrace) << "flags prop editor not found";
        return creator;
    }
    if (property.isEnumType()) {
        PropertyItemCreator creator = factory.findCreator({QStringLiteral("enum"), QString()});
        if (!creator)
            qCDebug(libraryTrace) << "enum prop editor not found";
        return creator;
    }
    const QString typeName = QString::fromLatin1(property.typeName());
    PropertyItemCreator creator = factory.findCreator({typeName, QString()});
    if (!creator)
        qCDebug(libraryTrace).noquote() << QStringLiteral("Editor for propperty name = \"") + name
                                  + QStringLiteral("\" & property type =\"") + typeName
                                  + QStringLiteral("\" not found!");
    return creator;
}

const QMetaObject *declaringClass(const QMetaObject *meta, int propertyIndex)
{
    while (meta->superClass() && propertyIndex < meta->propertyOffset())
        meta = meta->superClass();
    return meta;
}

} // namespace

ObjectPropItem *QObjectPropertyModel::createPropItem(const QMetaProperty &property, QObject *object,
                                                     QList<QObject *> *objects, ObjectPropItem *parent)
{
    const QString name = QString::fromLatin1(property.name());
    const QString displayName =
        QCoreApplication::translate("Tabulon::QObjectPropertyModel", property.name());
    const QVariant value = object->property(property.name());
    const QMetaObject *declaring = declaringClass(object->metaObject(), property.propertyIndex());
    if (PropertyItemCreator creator = findPropertyCreator(property, declaring)) {
        const bool readOnly = !(property.isWritable() && property.isDesignable());
        return creator(object, objects, name, displayName, value, parent, readOnly);
    }
    return new ObjectPropItem(nullptr, nullptr, name, displayName, value, parent, true);
}

void QObjectPropertyModel::slotObjectDestroyed(QObject *object)
{
    m_objects.removeAll(object);
    if (object != m_object.data() && m_object)
        return;
    m_object = nullptr;
    beginResetModel();
    delete m_root;
    m_root = nullptr;
    endResetModel();
}

void QObjectPropertyModel::slotPropertyChanged(const QString &name, const QVariant &, const QVariant &)
{
    if (!m_object || m_locked || !m_root)
        return;
    if (ObjectPropItem *item = m_root->findPropertyItem(name))
        item->refreshValue();
}

void QObjectPropertyModel::slotPropertyObjectNameChanged(const QString &, const QString &newName)
{
    if (!m_root)
        return;
    if (ObjectPropItem *item = m_root->findPropertyItem(QStringLiteral("objectName")))
        item->setValue(newName);
}

void BaseDesignPropertyModel::setObject(QObject *object)
{
    if (auto *item = qobject_cast<BaseDesignIntf *>(object))
        connect(item, &BaseDesignIntf::propertyChanged, this,
                &BaseDesignPropertyModel::slotPropertyChanged, Qt::UniqueConnection);
    QObjectPropertyModel::setObject(object);
}

} // namespace Tabulon
