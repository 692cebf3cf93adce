#pragma once
// The threads of this process as the kernel lists them: their names, and how often they have
// waited for something (their voluntary context switches), for tests that check which helper
// threads a piece of work starts and how often it wakes them.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/syscall.h>
#include <unistd.h>

namespace ProcessThreads {

// The waits in a /proc status file; -1 when it cannot be read.
inline qint64 waitsInStatus(const QString &path)
{
    QFile status(path);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = "voluntary_ctxt_switches:";
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().toLongLong();
    }
    return -1;
}

// The waits of the calling thread so far.
inline qint64 waitsOfThisThread()
{
    return waitsInStatus(QStringLiteral("/proc/thread-self/status"));
}

// The waits of every other thread of this process so far, those still running.
inline qint64 waitsOfOtherThreads()
{
    qint64 waits = 0;
    const QString self = QString::number(long(syscall(SYS_gettid)));
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (task != self)
            waits += qMax<qint64>(0, waitsInStatus(QStringLiteral("/proc/self/task/%1/status").arg(task)));
    }
    return waits;
}

// The names of the threads running now, the calling one's among them.
inline QStringList names()
{
    QStringList names;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    return names;
}

} // namespace ProcessThreads
