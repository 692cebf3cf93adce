#pragma once

#include <QString>
#include <QVariant>

class QObject;

namespace Tabulon {

// Asked before the inspector writes a property; false with a message refuses the value.
class ValidatorIntf
{
public:
    virtual bool validate(const QString &propertyName, const QVariant &value, QObject *object,
                          QString &message) = 0;
    virtual ~ValidatorIntf() = default;
};

} // namespace Tabulon
