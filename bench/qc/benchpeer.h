#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTextStream>

// The peer programs the quality-check benchmarks time beside their own runs.
namespace BenchPeer {

// Runs program to its end; its standard output goes to *output. A failure prints the program's
// error output among the figures.
inline bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        QTextStream(stdout) << program << " failed: " << process.readAllStandardError() << Qt::endl;
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

} // namespace BenchPeer
