#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class QProcess;
class QTimer;

// Keeps the scan server running for the workstation, over the main window's server process and
// watch timer: the server is started hidden when the scanning panel is set up and, until a process
// of its name shows up among the user's processes, started again on every watch round. Once seen,
// the watch stops, until a server gone silent in a job is ended and started afresh
// (restartServer). It is ended at close by stopServer.
namespace ScanServerWatch {

constexpr int watchInterval = 10000;
constexpr int startTimeout = 30000;

// The scan server of this installation: pennow_bin/pennow beside the workstation.
QString defaultProgram();
// Its only argument: the hidden request-server mode.
QStringList defaultArguments();

// Prepares process for the server (the workstation's program-folder override is not passed on),
// starts program, waits for the start (at most startTimeout) and starts the watch timer. A failed
// start is left to the watch.
void startServer(QProcess *process, const QString &program, QTimer *watch, int interval = watchInterval);

// One watch round: stops the watch when a process named like program (its file name) runs, else
// starts the server again. True when the server was seen.
bool checkServer(QProcess *process, const QString &program, QTimer *watch);

// The watchdog: ends the server (the one started in process and every other instance of program,
// see vorn::endScanServers), waits for it to go and starts it again as startServer does.
void restartServer(QProcess *process, const QString &program, QTimer *watch, int interval = watchInterval);

// The end at the workstation's close: stops the watch, so nothing starts the server again, and ends
// the server (see vorn::endScanServers).
void stopServer(QProcess *process, const QString &program, QTimer *watch);

// What a scan server says of its start in its winId.ini, for the operator: the folder where it
// kept the pages an ended server had left, and a key it cannot use (its path and what is wrong).
struct ServerNotice
{
    QDateTime written;  // when the file was last written; invalid when there is none
    QString unfiled;
    QString keyError;
};
ServerNotice readServerNotice(const QString &iniPath);

// The texts the operator is told of a notice (none when it holds nothing to tell).
QStringList noticeTexts(const ServerNotice &notice);

} // namespace ScanServerWatch
