#pragma once

// Runs a program that reads one hostile input in a process of its own, as the tests of readers of
// outside files do: it must end normally within its time, and report its own peak memory on its
// standard output as a last line "peak <kB>" (the child's own high-water mark: getrusage would
// count the test process it was forked from).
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
    qint64 milliseconds = 0;
    QByteArray output; // standard output, then standard error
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
    result.ended = process.waitForFinished(milliseconds);
    result.milliseconds = timer.elapsed();
    if (!result.ended) {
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
