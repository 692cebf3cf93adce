/*
 * Decides whether a UDP sender on loopback belongs to the current user by looking up its port in
 * the kernel's IPv4 and IPv6 socket tables. scanTable counts the rows whose decoded local address
 * fits loopback traffic and compares their owner with the caller's uid. Both scans share one
 * foreign flag, which they set but never clear.
 */
#include "udppeer.h"

#include <QFile>
#include <QtEndian>

#include <unistd.h>

namespace {

// One address of a socket table, printed by the kernel as 32-bit words in host order.
QHostAddress tableAddress(const QByteArray &hex)
{
    if (hex.size() == 8) {
        const quint32 word = hex.toUInt(nullptr, 16);
        return QHostAddress(qFromBigEndian(word));
    }
    if (hex.size() == 32) {
        Q_IPV6ADDR bytes;
        for (int w = 0; w < 4; ++w) {
            const quint32 word = hex.mid(w * 8, 8).toUInt(nullptr, 16);
            // Storing the host-order word back into memory restores the address's network byte
            // order.
            memcpy(bytes.c + w * 4, &word, 4);
        }
        return QHostAddress(bytes);
    }
    return QHostAddress();
}

bool reachableFromLoopback(const QHostAddress &local)
{
    if (local.isLoopback() || local == QHostAddress(QHostAddress::AnyIPv4)
        || local == QHostAddress(QHostAddress::AnyIPv6))
        return true;
    bool mapped = false;
    const quint32 v4 = local.toIPv4Address(&mapped);
    return mapped && (v4 == 0 || QHostAddress(v4).isLoopback());
}

// Counts the sockets on port in one table; sets *foreign when one of them is another user's.
int scanTable(const QString &path, quint16 port, uid_t uid, bool *foreign)
{
    QFile table(path);
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    int found = 0;
    table.readLine();  // header
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        // The owner is field 7, so a shorter row can't be judged.
        if (fields.size() < 8)
            continue;
        const QList<QByteArray> local = fields.at(1).split(':');
        if (local.size() != 2 || local.at(1).toUInt(nullptr, 16) != port)
            continue;
        if (!reachableFromLoopback(tableAddress(local.at(0))))
            continue;
        ++found;
        if (fields.at(7).toUInt() != uid)
            *foreign = true;
    }
    return found;
}

} // namespace

bool isSameUserUdpPeer(const QHostAddress &address, quint16 port)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (!address.isLoopback() && !(mapped && QHostAddress(v4).isLoopback()))
        return false;
    bool foreign = false;
    const uid_t uid = ::getuid();
    const int found = scanTable(QStringLiteral("/proc/net/udp"), port, uid, &foreign)
        + scanTable(QStringLiteral("/proc/net/udp6"), port, uid, &foreign);
    // No matching row means no, and so does a single foreign socket among several sharing the
    // port.
    return found > 0 && !foreign;
}
