#include "kalvittranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace Kalvit {

bool installTranslation(QTranslator &tool, QTranslator &qt, const QString &folder)
{
    if (QLocale::system().language() != QLocale::Chinese)
        return false;
    if (qt.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qt);
    if (!tool.load(QStringLiteral("tabulon_zh"), folder))
        return false;
    return QCoreApplication::installTranslator(&tool);
}

} // namespace Kalvit
