// The design-object tree: walking it, lending the children to the template reader and writer as
// the collection "children", the loading state, and cloning.
#include "basedesignintf.h"

#include "designelementsfactory.h"
#include "pagedesignintf.h"

#include <QHash>
#include <QMetaProperty>
#include <QVector>

namespace Tabulon {

QList<BaseDesignIntf *> BaseDesignIntf::childDesignItems() const
{
    QList<BaseDesignIntf *> children;
    for (QGraphicsItem *item : childItems()) {
        if (auto *child = dynamic_cast<BaseDesignIntf *>(item))
            children.append(child);
    }
    return children;
}

QList<BaseDesignIntf *> BaseDesignIntf::allDescendantDesignItems() const
{
    QList<BaseDesignIntf *> descendants;
    for (BaseDesignIntf *child : childDesignItems()) {
        descendants.append(child);
        descendants.append(child->allDescendantDesignItems());
    }
    return descendants;
}

BaseDesignIntf *BaseDesignIntf::childByName(const QString &name) const
{
    for (BaseDesignIntf *child : childDesignItems()) {
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
        if (BaseDesignIntf *found = child->childByName(name))
            return found;
    }
    return nullptr;
}

void BaseDesignIntf::applyReportSettings(ReportSettings *settings)
{
    m_reportSettings = settings;
    for (BaseDesignIntf *child : childDesignItems())
        child->applyReportSettings(settings);
}

ReportSettings *BaseDesignIntf::reportSettings() const
{
    return m_reportSettings;
}

void BaseDesignIntf::resolveLinksRecursive()
{
    for (QObject *object : children()) {
        if (auto *child = qobject_cast<BaseDesignIntf *>(object))
            child->resolveLinksRecursive();
    }
    resolveLinks();
}

BaseDesignIntf *BaseDesignIntf::sourceItem() const
{
    return m_sourceItem;
}

void BaseDesignIntf::setSourceItem(BaseDesignIntf *item)
{
    m_sourceItem = item;
}

QString BaseDesignIntf::sourceName() const
{
    return m_sourceName.isEmpty() ? objectName() : m_sourceName;
}

void BaseDesignIntf::setSourceName(const QString &name)
{
    m_sourceName = name;
}

QVariant &BaseDesignIntf::scriptValue()
{
    return m_scriptValue;
}

// ---- ICollectionContainer ----

QObject *BaseDesignIntf::createCollectionItem(const QString &, const QString &typeName)
{
    BaseDesignIntf *item = DesignElementsFactory::instance().createObject(typeName, this, this);
    if (!item)
        return nullptr;
    if (PageDesignIntf *designPage = page())
        connect(item, &BaseDesignIntf::propertyChanged, designPage,
                &PageDesignIntf::slotItemPropertyChanged);
    return item;
}

int BaseDesignIntf::collectionItemCount(const QString &)
{
    return children().count();
}

QObject *BaseDesignIntf::collectionItemAt(const QString &, int index)
{
    return children().at(index);
}

void BaseDesignIntf::collectionLoadFinished(const QString &collectionName)
{
    PageDesignIntf *designPage = page();
    if (designPage && collectionName.compare(QLatin1String("children"), Qt::CaseInsensitive) == 0) {
        for (QObject *object : children()) {
            if (auto *child = qobject_cast<BaseDesignIntf *>(object))
                designPage->attachItem(child);
        }
    }
    emit loadCollectionFinished(collectionName);
}

// ---- ObjectLoadingStateIntf ----

bool BaseDesignIntf::isLoading() const
{
    return m_objectState == ObjectLoading;
}

void BaseDesignIntf::beginLoading()
{
    m_objectState = ObjectLoading;
}

void BaseDesignIntf::finishLoading()
{
    m_objectState = ObjectLoaded;
    emit objectLoaded(this);
}

// ---- cloning ----

namespace {

// A writable property of a class with its type resolved: QMetaProperty::read looks an enum's type
// up by its name at every call, and clones copy every property of every item of every row.
struct CopiedProperty
{
    int index;
    int type; // QMetaType::UnknownType: copied through QMetaProperty
    bool objectName;
};

const QVector<CopiedProperty> &copiedProperties(const QMetaObject *meta)
{
    thread_local QHash<const QMetaObject *, QVector<CopiedProperty>> classes;
    auto known = classes.constFind(meta);
    if (known != classes.cend())
        return *known;
    QVector<CopiedProperty> properties;
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.isWritable())
            continue;
        const int type = property.isReadable() ? property.userType() : int(QMetaType::UnknownType);
        properties.append({i, type, qstrcmp(property.name(), "objectName") == 0});
    }
    return *classes.insert(meta, properties);
}

// Reads source's property into a value of its own type and hands that storage to the setter, as
// QMetaProperty does once it has the type.
void copyTypedProperty(const CopiedProperty &property, QObject *source, QObject *target)
{
    QVariant value(property.type, nullptr);
    void *data = value.data();
    int status = -1;
    int flags = 0;
    void *readArguments[] = {data, &value, &status};
    QMetaObject::metacall(source, QMetaObject::ReadProperty, property.index, readArguments);
    void *writeArguments[] = {data, &value, &status, &flags};
    QMetaObject::metacall(target, QMetaObject::WriteProperty, property.index, writeArguments);
}

} // namespace

void BaseDesignIntf::copyWritableProperties(const QObject *source, bool withObjectName)
{
    const QMetaObject *meta = metaObject();
    // A copy of its own class (every clone) reads each property by index, not by name.
    if (source->metaObject() == meta) {
        for (const CopiedProperty &copied : copiedProperties(meta)) {
            if (copied.objectName && !withObjectName)
                continue;
            if (copied.type != QMetaType::UnknownType) {
                copyTypedProperty(copied, const_cast<QObject *>(source), this);
                continue;
            }
            const QMetaProperty property = meta->property(copied.index);
            const QVariant value = property.read(source);
            if (withObjectName || value.isValid())
                property.write(this, value);
        }
        return;
    }
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.isWritable())
            continue;
        if (!withObjectName && qstrcmp(property.name(), "objectName") == 0)
            continue;
        const QVariant value = source->property(property.name());
        if (!withObjectName && !value.isValid())
            continue;
        property.write(this, value);
    }
}

BaseDesignIntf *BaseDesignIntf::cloneWithoutChildren(ItemMode mode, QObject *owner,
                                                     QGraphicsItem *parent)
{
    BaseDesignIntf *clone = createInstance(owner, parent);
    clone->setObjectName(objectName());
    clone->setItemMode(mode);
    clone->beginLoading();
    clone->applyReportSettings(m_reportSettings);
    clone->copyWritableProperties(this, true);
    clone->finishLoading();
    return clone;
}

BaseDesignIntf *BaseDesignIntf::cloneItem(ItemMode mode, QObject *owner, QGraphicsItem *parent)
{
    BaseDesignIntf *clone = cloneWithoutChildren(mode, owner, parent);
    clone->setSourceName(objectName());
    clone->setSourceItem(this);
    for (QObject *object : children()) {
        if (auto *child = qobject_cast<BaseDesignIntf *>(object))
            clone->addClonedChild(child->cloneItem(mode, clone, clone));
    }
    return clone;
}

void BaseDesignIntf::copyPropertiesFrom(QObject *source)
{
    beginLoading();
    copyWritableProperties(source, false);
    finishLoading();
}

} // namespace Tabulon
