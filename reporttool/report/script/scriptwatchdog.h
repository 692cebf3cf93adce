#pragma once
// Stops a script that runs too long: armed before the report's script engine evaluates a program
// and disarmed after, it interrupts the engine from a thread of its own once the time is up.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class QJSEngine;

namespace Tabulon {

class ScriptWatchdog
{
public:
    explicit ScriptWatchdog(QJSEngine *engine);
    ~ScriptWatchdog();
    ScriptWatchdog(const ScriptWatchdog &) = delete;
    ScriptWatchdog &operator=(const ScriptWatchdog &) = delete;

    // Interrupts the engine once limit has passed, unless disarmed first.
    void arm(std::chrono::milliseconds limit);
    // Ends the watch; true when the engine was interrupted, which it no longer is afterwards.
    bool disarm();

private:
    void watch();

    QJSEngine *m_engine;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_armed = false;
    bool m_fired = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace Tabulon
