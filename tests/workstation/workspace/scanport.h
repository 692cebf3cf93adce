#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTest>
#include <QUdpSocket>

#include <unistd.h>

// The scan port is one per machine: a scan server of another test program may hold it for a
// while. Waits until it can be bound alone (and lets it go again). Qt binds with address reuse by
// default, which would let a probe share the port with a running server.
inline bool waitForFreeScanPort(int timeoutMs = 120000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        QUdpSocket probe;
        if (probe.bind(QHostAddress(QHostAddress::LocalHost), 59001, QAbstractSocket::DontShareAddress))
            return true;
        QTest::qWait(200);
    }
    return false;
}

#include <QDir>
#include <QFile>
#include <QFileInfo>

// True when process pid alone holds the loopback scan port, so that requests reach that server and
// no scan server of another program.
inline bool processHoldsScanPort(qint64 pid)
{
    QFile table(QStringLiteral("/proc/net/udp"));
    if (pid <= 0 || !table.open(QIODevice::ReadOnly))
        return false;
    QStringList inodes;
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 9 && fields.at(1).toUpper().endsWith(":E679"))
            inodes << QString::fromLatin1(fields.at(9));
    }
    if (inodes.size() != 1)
        return false;
    const QString inode = inodes.first();
    const QString fdDir = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &fd : QDir(fdDir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        const QByteArray target = QFile::encodeName(fdDir + QLatin1Char('/') + fd);
        char buffer[64] = {};
        const ssize_t n = ::readlink(target.constData(), buffer, sizeof(buffer) - 1);
        if (n > 0 && QString::fromLatin1(buffer, int(n)) == QStringLiteral("socket:[%1]").arg(inode))
            return true;
    }
    return false;
}
