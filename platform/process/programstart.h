#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace vorn {

// A program this process starts and owns (the scan server). The child runs in a session
// and process group of its own, so ending it also ends whatever it started, and nothing
// else. Use it as a QProcess. Its output goes to the null device unless the caller sets
// another channel: a long-running child nobody reads would otherwise fill memory.
class OwnedProcess : public QProcess
{
    Q_OBJECT
public:
    explicit OwnedProcess(QObject *parent = nullptr);

    // Force-ends the process group of the last start (also after its leader has exited).
    // False when no start happened or the group has already gone.
    bool killGroup();

protected:
    void setupChildProcess() override;

private:
    qint64 m_groupId = 0;
};

// Starts program detached, with the arguments passed as they are (never through a shell).
// program must be an absolute path: programs are never looked up in the working directory
// or PATH. workingDir empty keeps the current one. pid receives the new process id.
bool startProgramDetached(const QString &program, const QStringList &arguments,
                          const QString &workingDir = QString(), qint64 *pid = nullptr);

// Starts a shell script detached as "/bin/sh <script>": the script's path is one argument,
// so a path with spaces or shell characters runs that file and nothing else. script must be
// an absolute path to an existing file.
bool startScriptDetached(const QString &script, const QString &workingDir = QString(),
                         qint64 *pid = nullptr);

// Opens a local file or folder with the desktop's handler (xdg-open), which runs as a child of
// this process. failed is called when nothing could open the path: at once when the handler
// cannot be started (none installed, an empty path), and later, from the event loop of the
// calling thread, when the handler ends in failure (a desktop without a program for the path:
// xdg-open starts and gives up). True when the handler started.
bool openWithDesktop(const QString &localPath, std::function<void()> failed = {});

} // namespace vorn
