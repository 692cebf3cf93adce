#include "programstart.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <signal.h>
#include <unistd.h>

namespace vorn {

OwnedProcess::OwnedProcess(QObject *parent)
    : QProcess(parent)
{
    setStandardOutputFile(QProcess::nullDevice());
    setStandardErrorFile(QProcess::nullDevice());
    connect(this, &QProcess::started, this, [this] { m_groupId = processId(); });
}

// Runs in the child between fork and exec: a new session makes the child the leader of a
// process group whose id is its pid.
void OwnedProcess::setupChildProcess()
{
    ::setsid();
}

bool OwnedProcess::killGroup()
{
    if (m_groupId <= 0)
        return false;
    const bool signalled = ::kill(-static_cast<pid_t>(m_groupId), SIGKILL) == 0;
    m_groupId = 0;
    return signalled;
}

bool startProgramDetached(const QString &program, const QStringList &arguments,
                          const QString &workingDir, qint64 *pid)
{
    if (!QDir::isAbsolutePath(program)) {
        qWarning() << "refusing to start a program by a relative path:" << program;
        return false;
    }
    return QProcess::startDetached(program, arguments, workingDir, pid);
}

bool startScriptDetached(const QString &script, const QString &workingDir, qint64 *pid)
{
    if (!QDir::isAbsolutePath(script) || !QFileInfo(script).isFile()) {
        qWarning() << "refusing to start a script that is not an absolute path to a file:" << script;
        return false;
    }
    return startProgramDetached(QStringLiteral("/bin/sh"), {script}, workingDir, pid);
}

// The handler gets a file URL rather than the bare path, so a name starting with "-" can
// never be read as an option. It is not detached: only its exit tells whether a program was
// found for the path. A handler still running when this process ends is left running.
bool openWithDesktop(const QString &localPath, std::function<void()> failed)
{
    const auto fail = [failed] {
        if (failed)
            failed();
    };
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty() || localPath.isEmpty()) {
        fail();
        return false;
    }
    const QUrl url = QUrl::fromLocalFile(QFileInfo(localPath).absoluteFilePath());
    auto *handler = new QProcess;
    handler->setStandardOutputFile(QProcess::nullDevice());
    handler->setStandardErrorFile(QProcess::nullDevice());
    handler->setProgram(opener);
    handler->setArguments({url.toString(QUrl::FullyEncoded)});
    QObject::connect(handler, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), handler,
                     [handler, fail, localPath](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0) {
                             qWarning() << "the desktop could not open" << localPath << "exit code" << code;
                             fail();
                         }
                         handler->deleteLater();
                     });
    handler->start();
    if (!handler->waitForStarted()) {
        delete handler;
        fail();
        return false;
    }
    return true;
}

} // namespace vorn
