#pragma once

// Time limits of the tests that bound a piece of work in this process (a refusal, one hostile
// input). The limit is on processor time, of this process's threads and the programs it ran
// together: on a machine busy with other builds and tests the work may wait long for a processor,
// so the wall clock only fails work that outlives its limit six times over (one waiting on
// something that never comes), as BoundedRun does for a child process.
#include <QElapsedTimer>
#include <QString>

#include <sys/resource.h>

class ProcessorClock
{
public:
    ProcessorClock() { restart(); }

    void restart()
    {
        m_wall.start();
        m_processorAtStart = processorMs();
    }

    qint64 processorElapsed() const { return processorMs() - m_processorAtStart; }
    qint64 wallElapsed() const { return m_wall.elapsed(); }

    bool within(qint64 limitMs) const { return processorElapsed() < limitMs && wallElapsed() < 6 * limitMs; }

    QString describe() const
    {
        return QStringLiteral("%1 ms of processor time, %2 ms on the wall clock").arg(processorElapsed()).arg(wallElapsed());
    }

    static qint64 processorMs()
    {
        qint64 ms = 0;
        for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
            rusage usage{};
            if (getrusage(who, &usage) == 0)
                ms += (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000
                    + (qint64(usage.ru_utime.tv_usec) + usage.ru_stime.tv_usec) / 1000;
        }
        return ms;
    }

private:
    QElapsedTimer m_wall;
    qint64 m_processorAtStart = 0;
};
