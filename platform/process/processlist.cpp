#include "processlist.h"

#include "programpaths.h"
#include "programstart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {

namespace {

const QString procRoot = QStringLiteral("/proc");

bool ownedByCurrentUser(const QString &procDir)
{
    struct stat info;
    return ::stat(QFile::encodeName(procDir).constData(), &info) == 0 && info.st_uid == ::getuid();
}

// The kernel marks an executable replaced or removed while it runs with this suffix.
QString executableOf(const QString &procDir)
{
    QString target = QFile::symLinkTarget(procDir + QStringLiteral("/exe"));
    const QString deleted = QStringLiteral(" (deleted)");
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return target;
}

// /proc/<pid>/stat reads "pid (comm) state ppid ..."; comm may itself hold spaces and
// parentheses, so the fields are taken after the last ')'.
bool readStat(const QString &procDir, QString *comm, qint64 *parentPid)
{
    QFile file(procDir + QStringLiteral("/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = file.readAll();
    const int open = line.indexOf('(');
    const int close = line.lastIndexOf(')');
    if (open < 0 || close < open)
        return false;
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    if (fields.size() < 2)
        return false;
    *comm = QString::fromLocal8Bit(line.mid(open + 1, close - open - 1));
    *parentPid = fields.at(1).toLongLong();
    return true;
}

bool readEntry(const QString &pidText, ProcessEntry *entry)
{
    bool numeric = false;
    const qint64 pid = pidText.toLongLong(&numeric);
    const QString dir = procRoot + QLatin1Char('/') + pidText;
    if (!numeric || !ownedByCurrentUser(dir))
        return false;
    QString comm;
    if (!readStat(dir, &comm, &entry->parentPid))
        return false;
    entry->pid = pid;
    entry->executable = executableOf(dir);
    entry->name = entry->executable.isEmpty() ? comm : QFileInfo(entry->executable).fileName();
    return true;
}

QString resolvedPath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The processes in roots and all their descendants, collected before anything is ended
// (an ended parent's children are handed to another parent at once).
QSet<qint64> withDescendants(const QList<ProcessEntry> &processes, const QList<qint64> &roots)
{
    QMultiHash<qint64, qint64> children;
    for (const ProcessEntry &p : processes)
        children.insert(p.parentPid, p.pid);
    QSet<qint64> tree;
    QList<qint64> pending = roots;
    while (!pending.isEmpty()) {
        const qint64 pid = pending.takeLast();
        if (tree.contains(pid))
            continue;
        tree.insert(pid);
        pending += children.values(pid);
    }
    return tree;
}

} // namespace

QList<ProcessEntry> userProcesses()
{
    QList<ProcessEntry> processes;
    const QStringList pids = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pidText : pids) {
        ProcessEntry entry;
        if (readEntry(pidText, &entry))
            processes.append(entry);
    }
    return processes;
}

QString runningProgramListing()
{
    QStringList names;
    for (const ProcessEntry &p : userProcesses())
        names.append(p.name);
    return names.join(QLatin1Char('\n'));
}

bool isProcessRunning(const QString &nameFragment)
{
    for (const ProcessEntry &p : userProcesses()) {
        if (p.name.contains(nameFragment))
            return true;
    }
    return false;
}

namespace {

QList<qint64> matchingExecutable(const QList<ProcessEntry> &processes, const QString &executablePath)
{
    const QString wanted = resolvedPath(executablePath);
    QList<qint64> pids;
    for (const ProcessEntry &p : processes) {
        if (!p.executable.isEmpty() && p.executable == wanted)
            pids.append(p.pid);
    }
    return pids;
}

} // namespace

QList<qint64> processesWithExecutable(const QString &executablePath)
{
    return matchingExecutable(userProcesses(), executablePath);
}

int endProgramInstances(const QString &executablePath)
{
    const QList<ProcessEntry> processes = userProcesses();
    const QList<qint64> programs = matchingExecutable(processes, executablePath);
    QSet<qint64> doomed = withDescendants(processes, programs);
    doomed.remove(::getpid());
    // The programs go first: one whose children die before it could still act on
    // their end (start others, or exit on its own) before its own signal lands.
    int ended = 0;
    const auto end = [&](qint64 pid) {
        if (doomed.remove(pid) && ::kill(static_cast<pid_t>(pid), SIGKILL) == 0)
            ++ended;
    };
    for (const qint64 pid : programs)
        end(pid);
    for (const qint64 pid : doomed.values())
        end(pid);
    return ended;
}

void endScanServers(QProcess *started, const QString &program)
{
    if (auto *owned = qobject_cast<OwnedProcess *>(started))
        owned->killGroup();
    else if (started)
        started->kill();
    endProgramInstances(program.isEmpty() ? suiteProgram(QStringLiteral("pennow_bin/pennow")) : program);
}

namespace {

// A size in this process's status ("VmHWM:", "VmRSS:"), in MiB.
double statusMiB(const QByteArray &key)
{
    QFile status(procRoot + QStringLiteral("/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

} // namespace

double peakMemoryMiB()
{
    return statusMiB("VmHWM:");
}

double residentMemoryMiB()
{
    return statusMiB("VmRSS:");
}

double processorSeconds(qint64 pid)
{
    QFile stat(procRoot + QStringLiteral("/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The fields after the command name, which is in brackets and may hold spaces.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

} // namespace vorn
