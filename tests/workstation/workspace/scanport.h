#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTest>
#include <QUdpSocket>

// The scan port is one per machine: a scan server of another test program may hold it for a
// while. Waits until it can be bound (and lets it go again).
inline bool waitForFreeScanPort(int timeoutMs = 120000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        QUdpSocket probe;
        if (probe.bind(QHostAddress(QHostAddress::LocalHost), 59001))
            return true;
        QTest::qWait(200);
    }
    return false;
}
