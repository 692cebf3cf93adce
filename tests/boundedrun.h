#pragma once

// Runs a program that reads one hostile input in a process of its own, as the tests of readers of
// outside files do: it must end normally within its time, and report its own peak memory on its
// standard output as a last line "peak <kB>" (the child's own high-water mark: getrusage would
// count the test process it was forked from).
//
// The time is the processor time the child spends, its threads' together: on a machine busy with
// other builds and tests a bounded read may wait long for a processor, so the wall clock only ends
// a child that outlives its time six times over (one waiting on something that never comes).
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <unistd.h>

namespace BoundedRun {

struct Result
{
    bool ended = false;
    bool normalExit = false;
    int exitCode = -1;
    qint64 peakKb = -1;
    qint64 milliseconds = 0;    // on the wall clock
    qint64 cpuMilliseconds = 0; // of processor time, as last seen before the child ended
    QByteArray output;          // standard output, then standard error
};

// The processor time process pid has spent so far, its threads' together (-1 once it is gone).
inline qint64 cpuMillisecondsOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command's name, which is in brackets and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const qint64 ticks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

inline Result run(const QString &program, const QStringList &arguments, int milliseconds = 10000,
                  const QString &folder = QString())
{
    Result result;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForStarted())
        return result;
    const qint64 pid = process.processId();
    for (;;) {
        if (process.waitForFinished(50)) {
            result.ended = result.cpuMilliseconds <= milliseconds;
            break;
        }
        const qint64 cpu = cpuMillisecondsOf(pid);
        if (cpu > result.cpuMilliseconds)
            result.cpuMilliseconds = cpu;
        if (result.cpuMilliseconds > milliseconds || timer.elapsed() > 6 * qint64(milliseconds))
            break;
    }
    result.milliseconds = timer.elapsed();
    if (!result.ended && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    result.normalExit = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    const QByteArray out = process.readAllStandardOutput();
    result.output = out + process.readAllStandardError();
    const int at = out.lastIndexOf("peak ");
    if (at >= 0)
        result.peakKb = out.mid(at + 5).trimmed().toLongLong();
    return result;
}

} // namespace BoundedRun
