#pragma once
// Stops a script that runs too long: armed before the report's script engine evaluates a program
// and disarmed after, it interrupts the engine from a thread of its own once the time is up.
// Arming and disarming do not wake that thread unless a deadline comes earlier than the one it
// sleeps to: a report evaluating scripts on every row wakes it about once per time limit.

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
    // Until when the watch sleeps unless woken: the deadline it last saw, or for good while
    // nothing is armed.
    std::chrono::steady_clock::time_point m_lookAgain = std::chrono::steady_clock::time_point::max();
    bool m_armed = false;
    bool m_fired = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace Tabulon
