#include "udpport.h"

#include <QFile>

namespace vorn {

namespace {

// Adds the owners of the sockets of one list whose local address is one of addresses (as the
// kernel writes them, in hexadecimal) and whose port is port.
void addOwners(const char *list, const QList<QByteArray> &addresses, quint16 port, QList<uint> *owners)
{
    QFile table(QString::fromLatin1(list));
    if (!table.open(QIODevice::ReadOnly))
        return;
    const QByteArray portHex = QByteArray::number(port, 16).rightJustified(4, '0').toUpper();
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() < 8)
            continue;
        const QList<QByteArray> local = fields.at(1).toUpper().split(':');
        if (local.size() != 2 || local.at(1) != portHex || !addresses.contains(local.at(0)))
            continue;
        bool ok = false;
        const uint uid = fields.at(7).toUInt(&ok);
        if (ok)
            owners->append(uid);
    }
}

} // namespace

QList<uint> loopbackUdpPortOwners(quint16 port)
{
    QList<uint> owners;
    // 127.0.0.1 and 0.0.0.0, in the kernel's byte order; for IPv6, :: (which takes IPv4 too unless
    // the socket refuses it) and ::ffff:127.0.0.1.
    addOwners("/proc/net/udp", {QByteArray("0100007F"), QByteArray("00000000")}, port, &owners);
    addOwners("/proc/net/udp6",
              {QByteArray(32, '0'), QByteArray("0000000000000000FFFF00000100007F")}, port, &owners);
    return owners;
}

} // namespace vorn
