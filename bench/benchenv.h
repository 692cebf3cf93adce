#pragma once

// The start of a benchmark program: the fixed temporary folders of the workstation in a runtime
// folder of the run's own, and no display needed.
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace BenchEnv {

inline void useOwnRuntime(const QTemporaryDir &runtime)
{
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The middle of a run's timings (the upper one of an even count).
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace BenchEnv
