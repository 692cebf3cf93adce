#include "scriptwatchdog.h"

#include <QJSEngine>

namespace Tabulon {

ScriptWatchdog::ScriptWatchdog(QJSEngine *engine) : m_engine(engine), m_thread([this] { watch(); }) {}

ScriptWatchdog::~ScriptWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void ScriptWatchdog::arm(std::chrono::milliseconds limit)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_deadline = std::chrono::steady_clock::now() + limit;
        m_armed = true;
        m_fired = false;
        // The watch looks again when the time it sleeps to comes: it is woken only for an
        // earlier deadline, not for each script.
        wake = m_deadline < m_lookAgain;
    }
    if (wake)
        m_changed.notify_all();
}

bool ScriptWatchdog::disarm()
{
    bool fired = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_armed = false;
        fired = m_fired;
        m_fired = false;
    }
    if (fired)
        m_engine->setInterrupted(false);
    return fired;
}

void ScriptWatchdog::watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        if (!m_armed) {
            m_lookAgain = std::chrono::steady_clock::time_point::max();
            m_changed.wait(lock);
            continue;
        }
        if (std::chrono::steady_clock::now() >= m_deadline) {
            // Under the lock: a disarm that comes after sees that the engine was interrupted.
            m_engine->setInterrupted(true);
            m_fired = true;
            m_armed = false;
            continue;
        }
        // Armed again since, the deadline has moved on: the watch sleeps to the new one.
        const std::chrono::steady_clock::time_point until = m_deadline;
        m_lookAgain = until;
        m_changed.wait_until(lock, until);
    }
}

} // namespace Tabulon
