// Stamps tiled watermarks on 200 A4 300-dpi pages (load, stamp, save, as the batch step does) on
// eight threads, beside eight single-threaded `composite -tile` processes of an equal mark on the
// same pages; then the stamp alone on one and on eight threads (the text also in a small font), and
// the dialog's preview refresh.
// Usage: bench_watermark [pages] [--stamp-only]   (--stamp-only: the last part alone)
#include "../benchpages.h"
#include "watermarktool.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int kThreads = 8;

WMParameter textMark()
{
    WMParameter p;
    p.type = 0;
    p.text = QStringLiteral("内部资料 严禁外传");
    p.fontFamily = QStringLiteral("Noto Sans CJK SC");
    p.fontSize = 3;
    p.textColor = QStringLiteral("#c03020");
    p.space = 5;
    p.opacity = 125;
    p.rotation = 45;
    return p;
}

// The same text in a 35-pixel font (on an A4 page at 300 dpi), drawn from Qt's rendered glyphs.
WMParameter smallTextMark()
{
    WMParameter p = textMark();
    p.fontSize = 1;
    return p;
}

WMParameter qrMark()
{
    WMParameter p;
    p.type = 2;
    p.qrcode = QStringLiteral("VORN-ARCHIVE-2026-0042");
    p.qrcodeW = p.qrcodeH = 8;
    p.space = 5;
    p.opacity = 125;
    p.rotation = 45;
    return p;
}

// One tile of the mark as composite lays it: the copy turned and with its gap, on transparency.
QImage tileOf(const WMParameter &para, QSize pageSize)
{
    QImage probe(pageSize, QImage::Format_ARGB32_Premultiplied);
    probe.fill(Qt::transparent);
    WMParameter single = para;
    single.fenbuType = 1;
    single.opacity = 255;
    WatermarkTool::drawWM(probe, single);
    QRect ink;
    for (int y = 0; y < probe.height(); ++y)
        for (int x = 0; x < probe.width(); ++x)
            if (qAlpha(probe.pixel(x, y)))
                ink |= QRect(x, y, 1, 1);
    const int gap = std::max(pageSize.width(), pageSize.height()) * para.space / 100;
    QImage tile(ink.width() + gap, ink.height() + gap, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter(&tile).drawImage(gap / 2, gap / 2, probe.copy(ink));
    return tile;
}

// What the worker threads spent between them: processor time, and the times they had to wait
// (voluntary context switches, such as waiting for a lock another thread holds).
struct ThreadCost
{
    std::atomic<long long> cpuNanoseconds{0};
    std::atomic<long> waits{0};
};

long long threadCpuNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

long threadWaits()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// A pool of the given number of threads, kept for the whole run as the batch step keeps the global
// pool's threads: a thread sets up its fonts at its first page, not at every page.
QThreadPool &poolOf(int threads)
{
    static std::map<int, std::unique_ptr<QThreadPool>> pools;
    std::unique_ptr<QThreadPool> &pool = pools[threads];
    if (!pool) {
        pool = std::make_unique<QThreadPool>();
        pool->setMaxThreadCount(threads);
        pool->setExpiryTimeout(-1);
    }
    return *pool;
}

// Runs work(i) for i = 0 .. count - 1 on the given number of threads, each taking the next index.
void onThreads(int threads, int count, const std::function<void(int)> &work, ThreadCost *cost = nullptr)
{
    std::atomic<int> next{0};
    QThreadPool &pool = poolOf(threads);
    for (int t = 0; t < threads; ++t)
        pool.start([&] {
            const long long cpuBefore = threadCpuNanoseconds();
            const long waitsBefore = threadWaits();
            for (int i = next++; i < count; i = next++)
                work(i);
            if (cost) {
                cost->cpuNanoseconds += threadCpuNanoseconds() - cpuBefore;
                cost->waits += threadWaits() - waitsBefore;
            }
        });
    pool.waitForDone();
}

double secondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

int checkOutputs(const QStringList &paths, QSize size)
{
    int bad = 0;
    for (const QString &path : paths)
        if (QImage(path).size() != size)
            ++bad;
    return bad;
}

void compare(const char *name, const WMParameter &para, const QStringList &pages, const QDir &work)
{
    const QSize size = QImage(pages.first()).size();
    QStringList ours, theirs;
    for (int i = 0; i < pages.size(); ++i) {
        ours << work.filePath(QStringLiteral("ours_%1.jpg").arg(i));
        theirs << work.filePath(QStringLiteral("theirs_%1.jpg").arg(i));
    }
    const double oursSeconds = secondsOf([&] {
        onThreads(kThreads, pages.size(), [&](int i) {
            QImage image = QImage(pages[i]).convertToFormat(QImage::Format_RGB32);
            WatermarkTool::drawWM(image, para);
            image.save(ours[i], "JPG", 90);
        });
    });

    const QString tile = work.filePath(QStringLiteral("tile.png"));
    tileOf(para, size).save(tile);
    const int dissolve = para.opacity * 100 / 255;
    const double theirSeconds = secondsOf([&] {
        onThreads(kThreads, pages.size(), [&](int i) {
            QProcess composite;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("MAGICK_THREAD_LIMIT"), QStringLiteral("1"));
            composite.setProcessEnvironment(env);
            composite.start(QStringLiteral("composite"),
                            {QStringLiteral("-dissolve"), QString::number(dissolve), QStringLiteral("-tile"), tile,
                             pages[i], QStringLiteral("-quality"), QStringLiteral("90"), theirs[i]});
            composite.waitForFinished(-1);
        });
    });
    std::printf("%-11s ours %6.2f s (%5.1f ms a page per thread, %d bad)   composite -tile %6.2f s (%5.1f ms, %d bad)\n",
                name, oursSeconds, oursSeconds * 1000 * kThreads / pages.size(), checkOutputs(ours, size),
                theirSeconds, theirSeconds * 1000 * kThreads / pages.size(), checkOutputs(theirs, size));
}

// The best of three runs on each side, so that a burst of other work on the machine counts less.
// Beside the clock, the processor time a page took and the waits per page of the best run: on a
// busy machine the clock shows the other work too, the processor time and the waits do not.
void scaling(const char *name, const WMParameter &para, const QVector<QImage> &images)
{
    const int threads[2] = {1, kThreads};
    double perThread[2] = {0, 0};
    double cpu[2] = {0, 0};
    double waits[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        for (int run = 0; run < 3; ++run) {
            // Each page its own pixels before the clock starts: the copy is not part of the stamp.
            QVector<QImage> copies = images;
            for (QImage &copy : copies)
                copy.detach();
            ThreadCost cost;
            const double s = secondsOf([&] {
                onThreads(threads[k], copies.size(), [&](int i) { WatermarkTool::drawWM(copies[i], para); }, &cost);
            });
            const double ms = s * 1000 * threads[k] / copies.size();
            if (run == 0 || ms < perThread[k]) {
                perThread[k] = ms;
                cpu[k] = cost.cpuNanoseconds / 1e6 / copies.size();
                waits[k] = double(cost.waits) / copies.size();
            }
        }
    }
    std::printf("%-11s stamp alone: %5.1f ms a page on 1 thread, %5.1f ms a page per thread on %d (speed-up %.1f of %d)\n",
                name, perThread[0], perThread[1], kThreads, perThread[0] * kThreads / perThread[1], kThreads);
    std::printf("%-11s   processor time a page %5.1f ms on 1 thread, %5.1f ms on %d; waits a page %.1f and %.1f\n",
                "", cpu[0], cpu[1], kThreads, waits[0], waits[1]);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString(argv[1]).toInt() : 200;
    const bool stampOnly = argc > 2 && QString(argv[2]) == QLatin1String("--stamp-only");
    QTemporaryDir dir;
    QDir work(dir.path());
    QStringList pages;
    QVector<QImage> inMemory;
    for (int i = 0; i < (stampOnly ? 3 * kThreads : count); ++i) {
        const QImage image = BenchPages::typedPage(i);
        if (i < 3 * kThreads)
            inMemory << image;
        if (stampOnly)
            continue;
        pages << work.filePath(QStringLiteral("page_%1.jpg").arg(i));
        image.save(pages.last(), "JPG", 90);
    }
    if (!stampOnly) {
        std::printf("%d A4 pages at 300 dpi (2480 x 3508), %d threads on both sides\n", count, kThreads);
        compare("tiled text", textMark(), pages, work);
        compare("tiled QR", qrMark(), pages, work);
    }
    std::printf("the stamp alone on %d pages in memory, best of three runs\n", int(inMemory.size()));
    scaling("tiled text", textMark(), inMemory);
    scaling("small text", smallTextMark(), inMemory);
    scaling("tiled QR", qrMark(), inMemory);

    WatermarkTool tool(inMemory.first());
    tool.setParameter(textMark());
    tool.resize(581, 540);
    const int refreshes = 10;
    const double s = secondsOf([&] {
        for (int i = 0; i < refreshes; ++i)
            tool.updatePixmap();
    });
    std::printf("preview refresh of an A4 page: %.1f ms\n", s * 1000 / refreshes);
    return 0;
}
