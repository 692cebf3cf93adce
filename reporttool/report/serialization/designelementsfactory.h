#pragma once

#include "keyedregistry.h"

#include <QString>

#include <functional>

class QObject;

namespace Tabulon {

class BaseDesignIntf;

// Makes a new design object of one type; may throw ReportError.
using DesignElementCreator = std::function<BaseDesignIntf *(QObject *owner, BaseDesignIntf *parent)>;

// The process-wide registry of design-element types, filled by one static registration per type at
// program start. The designer and the template reader create objects by type key through it.
class DesignElementsFactory : public KeyedRegistry<DesignElementCreator>
{
public:
    static DesignElementsFactory &instance();

    // A new object of the key's type; null for an unregistered key, and null (with the error in
    // the debug log) when its creator throws ReportError.
    BaseDesignIntf *createObject(const QString &key, QObject *owner, BaseDesignIntf *parent) const;

private:
    DesignElementsFactory() = default;
};

} // namespace Tabulon
