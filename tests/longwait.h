#pragma once

// Waits of the tests for what another process, thread or X client does: each ends as soon as what
// it waits for is there, and its limit is real time, generous, so that it only matters on a machine
// busy with much else (other builds and tests beside this one can leave a process waiting seconds
// for a processor). A test program that runs several such waits has a CTest limit that holds them.
#include <QElapsedTimer>
#include <QtTest>

namespace LongWait {

constexpr int limitMs = 120000;

// Asks condition again every 20 ms, with the events of the application processed in between, until
// it holds (true) or timeoutMs of real time have gone by (false). QTRY_VERIFY counts its tries
// instead, so a condition that takes long to ask stretches its limit without bound.
template <typename Condition>
bool until(Condition condition, int timeoutMs = limitMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() >= timeoutMs)
            return condition();
        QTest::qWait(20);
    }
    return true;
}

} // namespace LongWait
