#pragma once

#include <QMap>
#include <QString>

namespace Tabulon {

// How a registered type shows in the designer: its translated display text and its group word
// ("band", "Item", "TextItem").
struct ElementAttributes
{
    QString alias;
    QString tag;
};

// A process-wide registry of creators by key with their attributes, filled by static
// registrations at program start: the design elements and the exporters.
template <class Creator>
class KeyedRegistry
{
public:
    // The first registration of a key wins: a later one changes nothing. Always true, so the
    // result can initialise the static flag of a registration.
    bool registerCreator(const QString &key, const ElementAttributes &attribs, const Creator &creator)
    {
        if (m_creators.contains(key))
            return true;
        m_creators.insert(key, creator);
        m_attribs.insert(key, attribs);
        return true;
    }
    bool isRegistered(const QString &key) const { return m_creators.contains(key); }
    // The creator of the key; an empty function when the key is not registered.
    Creator objectCreator(const QString &key) const { return m_creators.value(key); }
    const QMap<QString, ElementAttributes> &attribsMap() const { return m_attribs; }

protected:
    KeyedRegistry() = default;

private:
    QMap<QString, Creator> m_creators;
    QMap<QString, ElementAttributes> m_attribs;
};

} // namespace Tabulon
