#pragma once

// Running the peer tools of a benchmark: each program started directly (no shell), its exit status,
// and the kernel's account of its peak memory, measured by a small process between so that the
// benchmark's own pages do not count; jobs side by side on as many threads as our library uses.
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryFile>
#include <QVector>
#include <QtConcurrent>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <numeric>
#include <vector>

extern char **environ;

namespace BenchProcess {

// A document made as durable as our writers make theirs (written, synced, renamed into place):
// a tool's output is synced before its job counts as done, the same result on both sides.
inline bool syncedToDisk(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

// Starts a program and waits for it; its exit status and the kernel's account of its peak memory
// and, when asked, of the processor seconds it and the children it waited for spent.
inline bool spawnAndWait(char *const *argv, long *peakKb, double *processorSeconds = nullptr)
{
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    if (peakKb)
        *peakKb = usage.ru_maxrss;
    if (processorSeconds)
        *processorSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
                            + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A process forked from this large one starts with this one's pages counted as its own, so peak
// memory is measured by a small process between: the benchmark started again as "--measure
// <report file> <program> <arguments>", which runs the program and writes its peak in kB and, on a
// second line, its processor seconds. Call it first thing in main when argv[1] is "--measure".
inline int measureAlone(char **argv)
{
    long peakKb = 0;
    double seconds = 0;
    const bool ok = spawnAndWait(argv + 3, &peakKb, &seconds);
    FILE *report = std::fopen(argv[2], "w");
    if (report) {
        std::fprintf(report, "%ld\n%.3f\n", peakKb, seconds);
        std::fclose(report);
    }
    return ok ? 0 : 1;
}

// The largest resident memory any one process run through runTool with measuring reached, in kB.
inline std::atomic<long> largestToolKb{0};

// What a measured run of a tool took.
struct ToolUse
{
    long peakKb = 0;
    double processorSeconds = 0;
};

// Runs a program to its end; measured, its peak memory counts towards largestToolKb, and use (when
// given) gets its peak and processor seconds.
inline bool runTool(const QString &program, const QStringList &arguments, bool measured = false,
                    ToolUse *use = nullptr)
{
    QTemporaryFile report;
    QStringList all = QStringList{program} + arguments;
    if (measured) {
        report.open();
        all = QStringList{QCoreApplication::applicationFilePath(), "--measure", report.fileName()} + all;
    }
    std::vector<QByteArray> storage;
    for (const QString &argument : all)
        storage.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const bool ok = spawnAndWait(argv.data(), nullptr);
    if (measured) {
        const QList<QByteArray> lines = report.readAll().split('\n');
        const long kb = lines.value(0).trimmed().toLong();
        if (use) {
            use->peakKb = kb;
            use->processorSeconds = lines.value(1).trimmed().toDouble();
        }
        long seen = largestToolKb.load();
        while (kb > seen && !largestToolKb.compare_exchange_weak(seen, kb)) {
        }
    }
    return ok;
}

// Runs jobs side by side on the global pool's threads, each job typically one tool process.
inline bool sideBySide(int jobs, const std::function<bool(int)> &job)
{
    QVector<int> indices(jobs);
    std::iota(indices.begin(), indices.end(), 0);
    std::atomic<int> failures{0};
    QtConcurrent::blockingMap(indices, [&](int &i) {
        if (!job(i))
            ++failures;
    });
    return failures == 0;
}

} // namespace BenchProcess
