#pragma once

#include <QFile>
#include <QStringList>

#include <unistd.h>

// True when this process can run another as "nobody": it is root, and not only inside a user
// namespace of its own (where no other user id is mapped).
inline bool canRunAsOtherUser()
{
    if (::geteuid() != 0)
        return false;
    QFile map(QStringLiteral("/proc/self/uid_map"));
    if (!map.open(QIODevice::ReadOnly))
        return true;
    const QList<QByteArray> fields = map.readAll().simplified().split(' ');
    return fields.size() >= 3 && fields.at(0) == "0" && fields.at(1) == "0" && fields.at(2) == "4294967295";
}

// The arguments of setpriv that run a program as the unprivileged user "nobody", for tests that
// run as root and need a process of another user.
inline QStringList asNobody(const QString &program, const QStringList &arguments)
{
    return QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + arguments;
}
