/*
 * Each call hands the caller its own QSettings, named by the application name at that moment.
 */
#include "librarysettings.h"

#include "tabulonconstants.h"

#include <QCoreApplication>

namespace Tabulon {

std::unique_ptr<QSettings> openLibrarySettings()
{
    return std::make_unique<QSettings>(QString::fromLatin1(libraryName),
                                       QCoreApplication::applicationName());
}

} // namespace Tabulon
