#pragma once

// The child of a kill test: this test program started again with "--child" and the job's
// arguments, so that the job can be killed at any moment and run again to its end.
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <memory>

namespace ChildRun {

inline std::unique_ptr<QProcess> start(const QStringList &arguments,
                                       QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels,
                                       const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(channels);
    process->setProcessEnvironment(environment);
    process->start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + arguments);
    return process;
}

// The child's exit code once it has ended normally within milliseconds; -1 otherwise.
inline int runToItsEnd(QProcess &process, int milliseconds)
{
    if (!process.waitForFinished(milliseconds))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace ChildRun
