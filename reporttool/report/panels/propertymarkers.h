#pragma once

#include <QMetaType>

namespace Tabulon {

// The declared type of a property that names a collection of objects (a design object's
// "children", a chart's "series"): the template reader and writer handle such a property through
// the object's ICollectionContainer instead of reading or writing a value.
class ACollectionProperty
{
public:
    virtual ~ACollectionProperty() = default;
};

// The declared type of the property that carries a report's translations.
class ATranslationProperty
{
public:
    virtual ~ATranslationProperty() = default;
};

// The meta-type ids of the two markers, registered under the names "ACollectionProperty" and
// "ATranslationProperty" (as the properties declare them) when the library is loaded; the same id
// for the whole run.
int collectionPropertyTypeId();
int translationPropertyTypeId();

} // namespace Tabulon

Q_DECLARE_METATYPE(Tabulon::ACollectionProperty)
Q_DECLARE_METATYPE(Tabulon::ATranslationProperty)
