/*
 * Creates design objects from registered type keys and turns a creator's ReportError into a null
 * result.
 */
#include "designelementsfactory.h"

#include "reporthelpers.h"

#include <QDebug>

namespace Tabulon {

DesignElementsFactory &DesignElementsFactory::instance()
{
    // Built on the first call, so static registrations in other source files can use it whatever
    // order they run in.
    static DesignElementsFactory factory;
    return factory;
}

BaseDesignIntf *DesignElementsFactory::createObject(const QString &key, QObject *owner,
                                                    BaseDesignIntf *parent) const
{
    const DesignElementCreator creator = objectCreator(key);
    if (!creator)
        return nullptr;
    // Only ReportError is caught; other exceptions reach the caller.
    try {
        return creator(owner, parent);
    } catch (const ReportError &error) {
        qCDebug(libraryTrace) << error.what();
        return nullptr;
    }
}

} // namespace Tabulon
