#pragma once

#include <QHostAddress>

// True when a datagram from this address and port comes from a socket of the current user on
// this machine: the sender must be on the loopback interface and the kernel's socket tables must
// show that every local socket on that port belongs to this user.
bool isSameUserUdpPeer(const QHostAddress &address, quint16 port);
