/*
 * Keeps creators and display names in two maps under the same keys; looking up an unregistered key
 * yields a null creator, which callers must test.
 */
#include "propertyitemsfactory.h"

namespace Tabulon {

PropertyItemsFactory &PropertyItemsFactory::instance()
{
    // Built on first use, so registrations made during static initialisation find it ready in
    // whatever order they run.
    static PropertyItemsFactory factory;
    return factory;
}

bool PropertyItemsFactory::addCreator(const PropertyItemKey &key, PropertyItemCreator creator,
                                      const QString &displayName)
{
    if (m_creators.contains(key))
        return true;
    m_creators.insert(key, creator);
    m_names.insert(key, displayName);
    return true;
}

PropertyItemCreator PropertyItemsFactory::findCreator(const PropertyItemKey &key) const
{
    return m_creators.value(key, nullptr);
}

} // namespace Tabulon
