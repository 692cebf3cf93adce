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
// never be read as an option.
bool openWithDesktop(const QString &localPath)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty() || localPath.isEmpty())
        return false;
    const QUrl url = QUrl::fromLocalFile(QFileInfo(localPath).absoluteFilePath());
    return QProcess::startDetached(opener, {url.toString(QUrl::FullyEncoded)});
}

} // namespace vorn
