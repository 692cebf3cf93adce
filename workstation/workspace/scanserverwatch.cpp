#include "scanserverwatch.h"

#include "processlist.h"
#include "programpaths.h"

#include <QDebug>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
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
    if (vorn::isProcessRunning(QFileInfo(program).fileName())) {
        watch->stop();
        return true;
    }
    qDebug() << "进程不存在";
    if (process->state() == QProcess::NotRunning)
        process->start(program, defaultArguments(), QIODevice::ReadWrite);
    return false;
}

} // namespace ScanServerWatch
