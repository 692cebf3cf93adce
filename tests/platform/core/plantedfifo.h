#pragma once

// For tests that plant a FIFO where a file is expected: a call that waited on it would hang the
// test for good, so it runs on a thread of its own and is let go after a while.
#include <QFile>
#include <QString>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace PlantedFifo {

// Runs call and says whether it came back within seconds. A call still waiting on the FIFO at fifo
// is then let go: a writer opens and closes it (for one waiting to read) while a reader holds it
// open (for one waiting to write) until the call is back.
inline bool returnsWithin(const std::function<void()> &call, int seconds, const QString &fifo)
{
    std::packaged_task<void()> task(call);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    const bool inTime = done.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready;
    const QByteArray name = QFile::encodeName(fifo);
    int reader = -1;
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        if (reader < 0)
            reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }
    runner.join();
    if (reader >= 0)
        ::close(reader);
    return inTime;
}

} // namespace PlantedFifo
