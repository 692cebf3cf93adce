#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace vorn {
class OwnedProcess;
}

// Keeps the scan server running for the workstation: starts it hidden when the scanning panel is set
// up and, until a process of its name shows up among the user's processes, starts it again on every
// watch interval. Once seen, the watch stops for good. At close it ends the server it started
// (with its process group) and our own scan server program, never another user's.
class ScanServerWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int watchInterval = 10000;
    static constexpr int startTimeout = 30000;

    // program is an absolute path; the process name looked for is its file name.
    ScanServerWatch(const QString &program, const QStringList &arguments, QObject *parent = nullptr);

    // The scan server of this installation: pennow_bin/pennow beside the workstation, with "-ipc".
    static QString defaultProgram();

    // Starts the server, waits for its start (at most startTimeout) and arms the watch.
    void start(int interval = watchInterval);
    bool isWatching() const { return m_timer.isActive(); }
    vorn::OwnedProcess *process() const { return m_process; }
    // Ends the scan servers at close (see the class comment).
    void endServer();

public slots:
    void checkScannerHelperProcess();

private:
    QString m_program;
    QStringList m_arguments;
    QString m_processName;
    vorn::OwnedProcess *m_process;
    QTimer m_timer;
};
