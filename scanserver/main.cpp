#include "dailylog.h"
#include "fontsubstitutions.h"
#include "imagemagickhelper.h"
#include "localserver.h"
#include "programpaths.h"
#include "serverstate.h"
#include "twain_scan_window.h"

#include <QApplication>
#include <QDebug>
#include <QLockFile>

#include <memory>

int main(int argc, char *argv[])
{
    // Requests stamped before this moment were meant for an earlier server.
    markServerStart();
    QApplication app(argc, argv);
    // The page-image library brings ImageMagick in: it starts under our policy beside the program.
    ImageMagickHelper::initImageLibrary(argv[0]);
    qInstallMessageHandler(logMessageHandler);

    // One scan server per program folder. The lock, like winId.ini and the log, is one of the
    // program's own files: it lies in vorn::programDir() (beside the program, or VORN_HOME). The
    // lock dies with its process, so a crashed server never blocks the next start.
    QLockFile lock(vorn::programDir() + QStringLiteral("/pennow.lock"));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        if (lock.error() == QLockFile::LockFailedError) {
            qDebug() << "进程已存在";
            return 0;
        }
        // A folder that takes no lock file must not leave the workstation without a scan server;
        // only one server can hold the scan port anyway.
        qWarning() << "单实例锁不可用:" << lock.error();
    }
    // One server per user and port, whatever its program folder: the shared scan folder belongs
    // to the server that holds the port, and a second one leaves before it looks at it.
    QString portError;
    const int scanSocket = LocalServer::bindPort(&portError);
    if (scanSocket < 0) {
        qWarning() << "扫描端口不可用，另一扫描服务正在运行:" << LocalServer::Port << portError;
        return 0;
    }
    removeOldLogs();

    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() == 1)
        qDebug() << arguments.first();
    setIpcMode(selectsIpcMode(arguments));

    installFontSubstitutions();

    auto window = std::make_unique<twain_scan_window>(nullptr, scanSocket);
    if (!isIpcMode())
        window->show();
    const int result = app.exec();
    window.reset();
    return result;
}
