#pragma once

// The start of a benchmark program: the fixed temporary folders of the workstation in a runtime
// folder of the run's own, and no display needed.
#include <QFile>
#include <QTemporaryDir>

namespace BenchEnv {

inline void useOwnRuntime(const QTemporaryDir &runtime)
{
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace BenchEnv
