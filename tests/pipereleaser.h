#pragma once

// A reader blocked for ever opening a named pipe, found and let go, so that a test of it fails
// instead of hanging.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// Opens a named pipe for writing whenever a reader has it open after a grace time, so that a reader
// blocked in opening it goes on (reading nothing) and the row fails instead of the program hanging.
// A reader that opens a pipe without waiting and closes it at once is never caught so.
class PipeReleaser
{
public:
    explicit PipeReleaser(const QString &pipe) : m_pipe(QFile::encodeName(pipe))
    {
        m_thread = std::thread([this] {
            QElapsedTimer since;
            since.start();
            while (!m_stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (since.elapsed() < 2000)
                    continue;
                const int fd = ::open(m_pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    ++m_released;
                    ::close(fd);
                }
            }
        });
    }
    ~PipeReleaser() { stop(); }
    // The times a reader was found waiting on the pipe.
    int stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_released;
    }

private:
    QByteArray m_pipe;
    std::atomic_bool m_stop{false};
    std::atomic_int m_released{0};
    std::thread m_thread;
};
