#pragma once

#include <QList>
#include <QString>

class QProcess;

namespace vorn {

// One running process of the current user, as /proc shows it.
struct ProcessEntry
{
    qint64 pid = 0;
    qint64 parentPid = 0;
    // The file name of the executable (its base name), or the kernel's short command name
    // when the executable cannot be read.
    QString name;
    // Absolute path of the executable; empty when it cannot be read.
    QString executable;
};

// Every process of the current user, this one included. Processes of other users are
// never listed, so nothing built on this can touch them.
QList<ProcessEntry> userProcesses();

// The names of userProcesses(), one a line: the listing of running programs that the
// scan server watch searches.
QString runningProgramListing();

// True when a process of the current user has a name containing nameFragment
// (case-sensitive), as the scan server watch asks.
bool isProcessRunning(const QString &nameFragment);

// Processes of the current user whose executable is the file at executablePath (compared
// after resolving links; a file replaced while it ran still counts).
QList<qint64> processesWithExecutable(const QString &executablePath);

// Force-ends every process of the current user whose executable is executablePath,
// together with all its descendants of the same user. This process is never ended.
// Returns how many processes were signalled.
int endProgramInstances(const QString &executablePath);

// Ends the scan server at shutdown or before a restart: the one this workstation started (started
// may be null; its whole process group when it is an OwnedProcess), then any other instance of
// program (our own pennow_bin/pennow when empty) of the current user with its children. Scan
// servers of other users, or programs that merely share the name, are left alone.
void endScanServers(QProcess *started, const QString &program = QString());

// The most memory this process has held resident since it was started (the kernel's high-water
// mark of this program image, VmHWM), in MiB; -1 when it cannot be read. Unlike getrusage(),
// it does not count what the parent held at the fork.
double peakMemoryMiB();
// The memory this process holds resident now (VmRSS), in MiB; -1 when it cannot be read.
double residentMemoryMiB();

// The processor time process pid has spent so far, all its threads together, in seconds; -1 when
// it cannot be read (the process is gone).
double processorSeconds(qint64 pid);

} // namespace vorn
