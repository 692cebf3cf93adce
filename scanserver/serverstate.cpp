/*
 * Holds the server's mode, start time and job progress for the whole process; the time and
 * progress values are atomics, so one thread can write while another reads. A job shows life by
 * changing the activity counter, whose value means nothing by itself.
 */
#include "serverstate.h"

#include "scanauth.h"

#include <QStringList>

#include <atomic>

namespace {
bool ipcMode = false;
std::atomic<qint64> startTime {0};
std::atomic<quint64> activity {0};
std::atomic<int> pages {0};
}

bool isIpcMode()
{
    return ipcMode;
}

void setIpcMode(bool on)
{
    ipcMode = on;
}

bool selectsIpcMode(const QStringList &arguments)
{
    return arguments.size() == 1 && arguments.first() == QLatin1String("-ipc");
}

qint64 serverStartTime()
{
    qint64 unset = 0;
    // Stores the clock only while startTime is still 0, so later calls return the first value.
    startTime.compare_exchange_strong(unset, scanClockMs());
    return startTime.load();
}

void markServerStart()
{
    startTime.store(scanClockMs());
}

void beginJobActivity()
{
    pages.store(0, std::memory_order_relaxed);
    activity.fetch_add(1, std::memory_order_relaxed);
}

void noteJobActivity()
{
    activity.fetch_add(1, std::memory_order_relaxed);
}

void noteJobPages(int pagesSoFar)
{
    pages.store(pagesSoFar, std::memory_order_relaxed);
    activity.fetch_add(1, std::memory_order_relaxed);
}

quint64 jobActivity()
{
    return activity.load(std::memory_order_relaxed);
}

int jobPages()
{
    return pages.load(std::memory_order_relaxed);
}
