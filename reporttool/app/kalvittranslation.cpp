#include "kalvittranslation.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace Kalvit {

bool installTranslation(QTranslator &translator, const QString &folder)
{
    if (QLocale::system().language() != QLocale::Chinese)
        return false;
    if (!translator.load(QStringLiteral("tabulon_zh"), folder))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

} // namespace Kalvit
