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
    const QString qtFolder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    if (qt.load(QStringLiteral("qtbase_zh_CN"), qtFolder))
        QCoreApplication::installTranslator(&qt);
    // The dialog editor is Qt's form editor, whose texts come with Qt's own translation of it;
    // loaded once for the program's life.
    static QTranslator formEditor;
    if (formEditor.isEmpty() && formEditor.load(QStringLiteral("designer_zh_CN"), qtFolder))
        QCoreApplication::installTranslator(&formEditor);
    if (!tool.load(QStringLiteral("tabulon_zh"), folder))
        return false;
    return QCoreApplication::installTranslator(&tool);
}

} // namespace Kalvit
