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

#include "localclient.h"
#include "scanauth.h"
#include "../../scanserver/scanping.h"

#include "../../platform/core/otheruser.h"

#include <QJsonObject>
#include <QNetworkDatagram>
#include <QProcess>

// A program of another user ("nobody") that holds the scan port on an address and counts the
// datagrams it gets, until it is let go. Needs canRunAsOtherUser().
class OtherUserOnScanPort
{
public:
    bool start(const QString &address = QStringLiteral("127.0.0.1"))
    {
        const QString script = QStringLiteral(
            "import socket,sys,select\n"
            "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
            "s.bind((sys.argv[1],59001))\n"
            "print('bound',flush=True)\n"
            "n=0\n"
            "while True:\n"
            "  r,_,_=select.select([s,sys.stdin],[],[])\n"
            "  if s in r:\n"
            "    s.recv(65536); n+=1\n"
            "  if sys.stdin in r:\n"
            "    break\n"
            "print(n,flush=True)\n");
        m_process.start(QStringLiteral("setpriv"), asNobody(QStringLiteral("/usr/bin/python3"), {"-c", script, address}));
        return m_process.waitForReadyRead(10000) && m_process.readLine().trimmed() == "bound";
    }
    // Lets the port go; the number of datagrams it got, or -1.
    int finish()
    {
        m_process.write("\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            return -1;
        bool ok = false;
        const int count = m_process.readAll().trimmed().toInt(&ok);
        return ok ? count : -1;
    }

private:
    QProcess m_process;
};
