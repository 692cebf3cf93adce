/*
 * Starts, watches, restarts and ends the scan server through a QProcess and a timer that the
 * caller owns, and reads the notices the server leaves in an ini file. startServer arms the timer,
 * whose rounds are meant to call checkServer until the server is seen. The waits block the calling
 * thread.
 */
#include "scanserverwatch.h"

#include "processlist.h"
#include "programpaths.h"

#include <QDebug>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTimer>

namespace ScanServerWatch {

QString defaultProgram()
{
    return vorn::suiteProgram(QStringLiteral("pennow_bin/pennow"));
}

QStringList defaultArguments()
{
    return {QStringLiteral("-ipc")};
}

// The environment stays set on process, so the later starts in checkServer use it too.
void startServer(QProcess *process, const QString &program, QTimer *watch, int interval)
{
    // The scan server keeps its own files beside itself.
    process->setProcessEnvironment(vorn::suiteProgramEnvironment());
    process->start(program, defaultArguments(), QIODevice::ReadWrite);
    process->waitForStarted(startTimeout);
    watch->start(interval);
}

bool checkServer(QProcess *process, const QString &program, QTimer *watch)
{
    // The match is by file name only, so a server that this process object did not start also
    // counts.
    if (vorn::isProcessRunning(QFileInfo(program).fileName())) {
        watch->stop();
        return true;
    }
    qDebug() << "进程不存在";
    // A QProcess that is still starting or running refuses a second start, so this round only
    // waits for the next.
    if (process->state() == QProcess::NotRunning)
        process->start(program, defaultArguments(), QIODevice::ReadWrite);
    return false;
}

void restartServer(QProcess *process, const QString &program, QTimer *watch, int interval)
{
    qWarning() << "扫描服务无响应，重新启动:" << program;
    vorn::endScanServers(process, program);
    // The old process must be gone before the start below, which QProcess would otherwise refuse.
    // Both waits together can take up to 60 seconds.
    process->waitForFinished(startTimeout);
    startServer(process, program, watch, interval);
}

void stopServer(QProcess *process, const QString &program, QTimer *watch)
{
    watch->stop();
    vorn::endScanServers(process, program);
}

ServerNotice readServerNotice(const QString &iniPath)
{
    ServerNotice notice;
    const QFileInfo file(iniPath);
    // Without the file, written stays invalid and both texts stay empty, so noticeTexts returns an
    // empty list.
    if (!file.isFile())
        return notice;
    notice.written = file.lastModified();
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    notice.unfiled = ini.value(QStringLiteral("sys/unfiled")).toString();
    notice.keyError = ini.value(QStringLiteral("sys/key_error")).toString();
    return notice;
}

QStringList noticeTexts(const ServerNotice &notice)
{
    QStringList texts;
    if (!notice.unfiled.isEmpty())
        texts << QStringLiteral("扫描服务重新启动时保留了上次未归档的扫描件，保存在：\n%1").arg(notice.unfiled);
    if (!notice.keyError.isEmpty())
        texts << QStringLiteral("扫描密钥不可用，扫描服务无法接受扫描请求：\n%1").arg(notice.keyError);
    return texts;
}

} // namespace ScanServerWatch
