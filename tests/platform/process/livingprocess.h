#pragma once

// Whether a process the test started or watched still runs.
#include <QByteArray>
#include <QFile>
#include <QString>

// Alive means listed in /proc and not a zombie waiting for its parent.
inline bool isAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}
