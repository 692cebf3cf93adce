#pragma once

// Runs a program that reads one hostile input in a process of its own, as the tests of readers of
// outside files do: it must end normally within its time, and report its own peak memory on its
// standard output as a last line "peak <kB>" (the child's own high-water mark: getrusage would
// count the test process it was forked from).
//
// The time is the processor time the child spends, its threads' together: on a machine busy with
// other builds and tests a bounded read may wait long for a processor, so the wall clock only ends
// a child that outlives its time six times over (one waiting on something that never comes).
#include "processlist.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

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
        const qint64 cpu = qint64(vorn::processorSeconds(pid) * 1000);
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
