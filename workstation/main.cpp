// corvane_vorn: the workstation. It takes no arguments and has no single-instance guard.
#include "dailylog.h"
#include "endsignals.h"
#include "fontsubstitutions.h"
#include "imagemagickhelper.h"
#include "loading.h"
#include "mainwindow.h"
#include "utils.h"

#include <QApplication>
#include <QDebug>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>
#include <QTranslator>

int main(int argc, char *argv[])
{
    Utils::returnLargeBlocksToSystem();
    QApplication app(argc, argv);
    // Our own ImageMagick policy beside the program: Debian's limits are too tight for archive pages.
    ImageMagickHelper::initImageLibrary(argv[0]);
    installFontSubstitutions();

    QTranslator translator;
    if (translator.load(QStringLiteral(":/qt_zh_CN.qm")))
        app.installTranslator(&translator);
    else
        qWarning() << "translator err";

    QLoggingCategory::defaultCategory()->setEnabled(QtDebugMsg, true);
    qInstallMessageHandler(logMessageHandler);
    removeOldLogs();

    // Taken before the window starts the scan server: a SIGTERM or SIGHUP from then on ends the
    // workstation as its close button does, scan server and all.
    vorn::EndSignals endSignals;

    Loading splash(QStringLiteral(":/images/welcome.jpg"));
    splash.showPainted();

    MainWindow window;
    QObject::connect(&endSignals, &vorn::EndSignals::received, &window, &MainWindow::endOnSignal);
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
