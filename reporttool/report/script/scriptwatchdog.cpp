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
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_deadline = std::chrono::steady_clock::now() + limit;
        m_armed = true;
        m_fired = false;
    }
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
    m_changed.notify_all();
    if (fired)
        m_engine->setInterrupted(false);
    return fired;
}

void ScriptWatchdog::watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        if (!m_armed) {
            m_changed.wait(lock);
            continue;
        }
        const auto deadline = m_deadline;
        if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout && m_armed && m_deadline == deadline) {
            // Under the lock: a disarm that comes after sees that the engine was interrupted.
            m_engine->setInterrupted(true);
            m_fired = true;
            m_armed = false;
        }
    }
}

} // namespace Tabulon
