#include "propertymarkers.h"

namespace Tabulon {

int collectionPropertyTypeId()
{
    static const int id = qRegisterMetaType<ACollectionProperty>("ACollectionProperty");
    return id;
}

int translationPropertyTypeId()
{
    static const int id = qRegisterMetaType<ATranslationProperty>("ATranslationProperty");
    return id;
}

namespace {

// Properties of these types are read by name as soon as objects exist, so the names are known from
// the moment the library is loaded.
const bool markersRegistered = (collectionPropertyTypeId(), translationPropertyTypeId(), true);

} // namespace

} // namespace Tabulon
