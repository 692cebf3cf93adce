#pragma once

#include <QStringList>

// The arguments of setpriv that run a program as the unprivileged user "nobody", for tests that
// run as root and need a process of another user.
inline QStringList asNobody(const QString &program, const QStringList &arguments)
{
    return QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + arguments;
}
