// The design-object tree: walking it, lending the children to the template reader and writer as
// the collection "children", the loading state, and cloning.
#include "basedesignintf.h"

#include "designelementsfactory.h"
#include "directpropertycopies.h"
#include "pagedesignintf.h"

#include <QHash>
#include <QMetaProperty>
#include <QVector>

#include <cstddef>
#include <cstring>

namespace Tabulon {

QList<BaseDesignIntf *> BaseDesignIntf::childDesignItems() const
{
    // A const list: a loop over the temporary would copy it first.
    const QList<QGraphicsItem *> items = childItems();
    QList<BaseDesignIntf *> children;
    children.reserve(items.size());
    for (QGraphicsItem *item : items) {
        if (BaseDesignIntf *child = designObjectOf(item))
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

bool BaseDesignIntf::hasReceivers(const QMetaMethod &signal) const
{
    return isSignalConnected(signal);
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

// What moc writes as a class's qt_static_metacall.
using StaticPropertyCall = void (*)(QObject *, QMetaObject::Call, int, void **);

// A writable property of a class with its type resolved: QMetaProperty::read looks an enum's type
// up by its name at every call, and clones copy every property of every item of every row.
struct CopiedProperty
{
    int index;
    int type; // QMetaType::UnknownType: copied through QMetaProperty
    bool objectName;
    // The declaring class's own property call and the property's index there: a call through
    // QMetaObject::metacall climbs every class's qt_metacall down to the declaring one.
    StaticPropertyCall staticCall = nullptr;
    int localIndex = -1;
    // The value's size when it fits the copy's stack buffer, else 0 (kept in a QVariant).
    int stackSize = 0;
    // A number, an enumeration or a flag set: the buffer needs no constructor or destructor.
    bool plain = false;
    // The property's getter and setter called directly (directpropertycopies.h), or null.
    DirectPropertyCopy::Copy direct = nullptr;
};

constexpr int stackValueSize = 64;

// Moc's output since Qt 5.12 (revision 8) reads and writes properties in the class's static call;
// a meta-object built at run time says so in its flags word (the thirteenth of its header).
StaticPropertyCall staticPropertyCall(const QMetaObject *declaring)
{
    constexpr int mocRevision = 8;
    constexpr int flagsWord = 12;
    constexpr uint propertyAccessInStaticMetaCall = 0x04;
    if (!declaring || !declaring->d.static_metacall)
        return nullptr;
    const uint *header = declaring->d.data;
    if (header[0] < mocRevision && !(header[0] >= 7 && (header[flagsWord] & propertyAccessInStaticMetaCall)))
        return nullptr;
    return declaring->d.static_metacall;
}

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
        CopiedProperty copied{i, type, qstrcmp(property.name(), "objectName") == 0};
        const QMetaObject *declaring = property.enclosingMetaObject();
        if (type != QMetaType::UnknownType && type != QMetaType::QVariant) {
            copied.direct = directPropertyCopy(declaring, property.name());
            copied.staticCall = staticPropertyCall(declaring);
            copied.localIndex = i - declaring->propertyOffset();
            const int size = QMetaType::sizeOf(type);
            if (size > 0 && size <= stackValueSize)
                copied.stackSize = size;
            const QMetaType::TypeFlags flags = QMetaType::typeFlags(type);
            copied.plain = !(flags & (QMetaType::NeedsConstruction | QMetaType::NeedsDestruction));
        }
        properties.append(copied);
    }
    return *classes.insert(meta, properties);
}

void callProperty(const CopiedProperty &property, QObject *object, QMetaObject::Call call, void **arguments)
{
    if (property.staticCall)
        property.staticCall(object, call, property.localIndex, arguments);
    else
        QMetaObject::metacall(object, call, property.index, arguments);
}

// Reads source's property into a value of its own type and hands that storage to the setter, as
// QMetaProperty does once it has the type. A value that fits lives on the stack: a QVariant keeps
// a font, a colour or a rectangle on the heap.
void copyTypedProperty(const CopiedProperty &property, QObject *source, QObject *target)
{
    QVariant value;
    alignas(std::max_align_t) char buffer[stackValueSize];
    void *data = nullptr;
    if (property.stackSize && property.plain) {
        std::memset(buffer, 0, size_t(property.stackSize));
        data = buffer;
    } else if (property.stackSize) {
        data = QMetaType::construct(property.type, buffer, nullptr);
    } else {
        value = QVariant(property.type, nullptr);
        data = value.data();
    }
    int status = -1;
    int flags = 0;
    void *readArguments[] = {data, &value, &status};
    callProperty(property, source, QMetaObject::ReadProperty, readArguments);
    void *writeArguments[] = {data, &value, &status, &flags};
    callProperty(property, target, QMetaObject::WriteProperty, writeArguments);
    if (property.stackSize && !property.plain)
        QMetaType::destruct(property.type, data);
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
            if (copied.direct) {
                copied.direct(this, const_cast<QObject *>(source));
                continue;
            }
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
