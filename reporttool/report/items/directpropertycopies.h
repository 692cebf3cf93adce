#pragma once
// The writable properties a clone copies by a direct call of the property's own getter and setter
// instead of through the meta-object (which boxes the value and climbs to the declaring class's
// property code for every property of every item of every row). The calls, their order and so
// the copy's state are those of the property system: cloning looks a copy up once per class and
// property, and copies every property without one through the meta-object as before.

#include <QMetaObject>

class QObject;

namespace Tabulon {

struct DirectPropertyCopy
{
    using Copy = void (*)(QObject *to, QObject *from);
    const QMetaObject *declaring; // the class whose declaration names the property
    const char *property;
    Copy copy;
};

// The direct copy of the property of that name declared by that class, or null.
DirectPropertyCopy::Copy directPropertyCopy(const QMetaObject *declaring, const char *property);
// How many properties have one (each must match a writable property of its class).
int directPropertyCopyCount();

} // namespace Tabulon
