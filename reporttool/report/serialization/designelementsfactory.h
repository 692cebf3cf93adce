#pragma once

#include <QMap>
#include <QString>

#include <functional>

class QObject;

namespace Tabulon {

class BaseDesignIntf;

// How a registered type shows in the designer: its translated display text and its group word
// ("band", "Item", "TextItem").
struct ElementAttributes
{
    QString alias;
    QString tag;
};

// Makes a new design object of one type; may throw ReportError.
using DesignElementCreator = std::function<BaseDesignIntf *(QObject *owner, BaseDesignIntf *parent)>;

// The process-wide registry of design-element types, filled by one static registration per type at
// program start. The designer and the template reader create objects by type key through it.
class DesignElementsFactory
{
public:
    static DesignElementsFactory &instance();

    // The first registration of a key wins: a later one changes nothing. Always true, so the
    // result can initialise the static flag of a registration.
    bool registerCreator(const QString &key, const ElementAttributes &attribs,
                         const DesignElementCreator &creator);

    bool isRegistered(const QString &key) const;
    // The creator of the key; an empty function when the key is not registered.
    DesignElementCreator objectCreator(const QString &key) const;
    const QMap<QString, ElementAttributes> &attribsMap() const;

    // A new object of the key's type; null for an unregistered key, and null (with the error in
    // the debug log) when its creator throws ReportError.
    BaseDesignIntf *createObject(const QString &key, QObject *owner, BaseDesignIntf *parent) const;

private:
    DesignElementsFactory() = default;
    QMap<QString, DesignElementCreator> m_creators;
    QMap<QString, ElementAttributes> m_attribs;
};

} // namespace Tabulon
