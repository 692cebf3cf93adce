// corvane_vorn: the workstation. It takes no arguments and has no single-instance guard.
#include "dailylog.h"
#include "fontsubstitutions.h"
#include "loading.h"
#include "mainwindow.h"
#include "programpaths.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include <Magick++.h>

namespace {

// The image library reads its resource limits from our own policy beside the program; Debian's
// default limits are too tight for archive pages.
void useOwnMagickPolicy()
{
    const QString dir = vorn::executableDir() + QStringLiteral("/magick");
    if (qEnvironmentVariableIsEmpty("MAGICK_CONFIGURE_PATH")
        && QFileInfo::exists(dir + QStringLiteral("/policy.xml")))
        qputenv("MAGICK_CONFIGURE_PATH", QFile::encodeName(dir));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    useOwnMagickPolicy();
    Magick::InitializeMagick(argv[0]);
    installFontSubstitutions();

    QTranslator translator;
    if (translator.load(QStringLiteral(":/qt_zh_CN.qm")))
        app.installTranslator(&translator);
    else
        qWarning() << "translator err";

    QLoggingCategory::defaultCategory()->setEnabled(QtDebugMsg, true);
    qInstallMessageHandler(logMessageHandler);
    removeOldLogs();

    Loading splash(QStringLiteral(":/images/welcome.jpg"));
    splash.show();
    splash.raise();

    MainWindow window;
    qDebug() << "workstation window ready";

    // The splash stays up for the build of the window plus 2 s.
    auto showMainWindow = [&splash, &window] {
        splash.close();
        QThread::msleep(50);
        window.raise();
        window.showMaximized();
    };
    QTimer::singleShot(2000, showMainWindow);

    return app.exec();
}
