#pragma once

#include <QList>

namespace vorn {

// The owners (user ids) of the UDP sockets, of IPv4 and IPv6, that a datagram sent to
// 127.0.0.1:port would reach: those bound to the port on 127.0.0.1 or on every address, as the
// kernel lists them in /proc/net/udp and /proc/net/udp6 for this network namespace. Empty when
// no socket holds the port (or the lists cannot be read).
QList<uint> loopbackUdpPortOwners(quint16 port);

} // namespace vorn
