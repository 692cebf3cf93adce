#include "scanserverwatch.h"

#include "processlist.h"
#include "programstart.h"
#include "programpaths.h"

#include <QDebug>
#include <QFileInfo>
#include <QProcessEnvironment>

ScanServerWatch::ScanServerWatch(const QString &program, const QStringList &arguments, QObject *parent)
    : QObject(parent)
    , m_program(program)
    , m_arguments(arguments)
    , m_processName(QFileInfo(program).fileName())
    , m_process(new vorn::OwnedProcess(this))
{
    // The scan server keeps its own files beside itself: the workstation's program folder override
    // is not passed on.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("VORN_HOME"));
    m_process->setProcessEnvironment(environment);
    connect(&m_timer, &QTimer::timeout, this, &ScanServerWatch::checkScannerHelperProcess);
}

QString ScanServerWatch::defaultProgram()
{
    return vorn::suiteProgram(QStringLiteral("pennow_bin/pennow"));
}

void ScanServerWatch::start(int interval)
{
    m_process->start(m_program, m_arguments, QIODevice::ReadWrite);
    // A failed start is left to the watch, which tries again.
    m_process->waitForStarted(startTimeout);
    m_timer.start(interval);
}

void ScanServerWatch::checkScannerHelperProcess()
{
    if (vorn::isProcessRunning(m_processName)) {
        m_timer.stop();
        return;
    }
    qDebug() << "进程不存在";
    if (m_process->state() == QProcess::NotRunning)
        m_process->start(m_program, m_arguments, QIODevice::ReadWrite);
}

void ScanServerWatch::endServer()
{
    m_timer.stop();
    vorn::endScanServers(m_process);
    m_process->waitForFinished(3000);
}
