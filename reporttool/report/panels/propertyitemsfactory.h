#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>

class QObject;

namespace Tabulon {

class ObjectPropItem;

// Property name first, declaring class second; an empty class name matches by type name or by
// the kinds "enum" and "flags".
using PropertyItemKey = QPair<QString, QString>;
using PropertyItemCreator = ObjectPropItem *(*)(QObject *object, QList<QObject *> *objects,
                                                 const QString &name, const QString &displayName,
                                                 const QVariant &value, ObjectPropItem *parent,
                                                 bool readOnly);

// The process-wide registry of the inspector's row kinds, filled by static registrations.
class PropertyItemsFactory
{
public:
    static PropertyItemsFactory &instance();
    // The first registration of a key wins; always true, so that the result can initialise the
    // static flag of a registration.
    bool addCreator(const PropertyItemKey &key, PropertyItemCreator creator,
                    const QString &displayName);
    PropertyItemCreator findCreator(const PropertyItemKey &key) const;
    QString displayName(const PropertyItemKey &key) const { return m_names.value(key); }
    QList<PropertyItemKey> keys() const { return m_creators.keys(); }

private:
    PropertyItemsFactory() = default;
    QMap<PropertyItemKey, PropertyItemCreator> m_creators;
    QMap<PropertyItemKey, QString> m_names;
};

} // namespace Tabulon
