#pragma once

// This process's resident memory, for tests and benchmarks that watch it.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace TestTools {

// A size line of this process's /proc status ("VmRSS:", "RssAnon:", "RssFile:"), in MB; -1 when the
// kernel does not tell.
inline double statusMb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const int length = int(qstrlen(key));
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(length).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// This process's resident memory in MB, -1 when the kernel does not tell.
inline double residentMb()
{
    return statusMb("VmRSS:");
}

// Peak resident memory of this process since the last reset, in bytes; -1 when the kernel does not tell.
inline qint64 peakResident()
{
    const double mb = statusMb("VmHWM:");
    return mb < 0 ? -1 : qint64(mb * 1024) * 1024;
}

// Starts the peak of peakResident again from what the process holds now.
inline bool resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace TestTools
