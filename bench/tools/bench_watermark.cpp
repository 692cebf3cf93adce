// Stamps tiled watermarks on 200 A4 300-dpi pages (load, stamp, save, as the batch step does) on
// eight threads, beside eight single-threaded `composite -tile` processes of an equal mark on the
// same pages; then the stamp alone on one and on eight threads (the text also in a small font), beside
// controls of what the machine itself gives eight threads (arithmetic, a memory stream, composite
// processes), and the dialog's preview refresh.
// Usage: bench_watermark [pages] [--stamp-only]   (--stamp-only: the stamp alone and the controls,
// that many pages a run)
#include "../benchpages.h"
#include "watermarktool.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cstring>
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

// What the worker threads spent between them: processor time; time spent ready to run but waiting
// for a processor (the machine's other work); the times they had to wait (voluntary context
// switches, such as waiting for a lock another thread holds) and were put off a processor
// (involuntary ones); and minor page faults (memory the kernel maps in, under the process's one
// memory-map lock).
struct ThreadSample
{
    long long cpuNanoseconds = 0;
    long long queuedNanoseconds = 0;
    long waits = 0;
    long preemptions = 0;
    long faults = 0;
};

ThreadSample sampleThread()
{
    ThreadSample sample;
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    sample.cpuNanoseconds = t.tv_sec * 1000000000LL + t.tv_nsec;
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    sample.waits = usage.ru_nvcsw;
    sample.preemptions = usage.ru_nivcsw;
    sample.faults = usage.ru_minflt;
    // Run time, run-queue time and time slices of this thread, in nanoseconds.
    if (FILE *f = std::fopen("/proc/thread-self/schedstat", "r")) {
        long long run = 0, queued = 0;
        if (std::fscanf(f, "%lld %lld", &run, &queued) == 2)
            sample.queuedNanoseconds = queued;
        std::fclose(f);
    }
    return sample;
}

struct ThreadCost
{
    std::atomic<long long> cpuNanoseconds{0};
    std::atomic<long long> queuedNanoseconds{0};
    std::atomic<long> waits{0};
    std::atomic<long> preemptions{0};
    std::atomic<long> faults{0};

    void add(const ThreadSample &before, const ThreadSample &after)
    {
        cpuNanoseconds += after.cpuNanoseconds - before.cpuNanoseconds;
        queuedNanoseconds += after.queuedNanoseconds - before.queuedNanoseconds;
        waits += after.waits - before.waits;
        preemptions += after.preemptions - before.preemptions;
        faults += after.faults - before.faults;
    }
};

// The share of the machine's processors the hypervisor gave to other guests (steal time), from
// /proc/stat, between two calls.
double stealShare()
{
    static long long lastSteal = 0, lastTotal = 0;
    long long fields[10] = {};
    if (FILE *f = std::fopen("/proc/stat", "r")) {
        if (std::fscanf(f, "cpu %lld %lld %lld %lld %lld %lld %lld %lld", &fields[0], &fields[1], &fields[2],
                        &fields[3], &fields[4], &fields[5], &fields[6], &fields[7])
            != 8)
            std::fill(std::begin(fields), std::end(fields), 0);
        std::fclose(f);
    }
    const long long total = std::accumulate(fields, fields + 8, 0LL);
    const double share = total > lastTotal ? double(fields[7] - lastSteal) / (total - lastTotal) : 0;
    lastSteal = fields[7];
    lastTotal = total;
    return share;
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

// Runs work(i, t) for i = 0 .. count - 1 on the given number of threads, each taking the next index;
// t is the thread's own number (0 .. threads - 1).
void onThreads(int threads, int count, const std::function<void(int, int)> &work, ThreadCost *cost = nullptr)
{
    std::atomic<int> next{0};
    QThreadPool &pool = poolOf(threads);
    for (int t = 0; t < threads; ++t)
        pool.start([&, t] {
            const ThreadSample before = sampleThread();
            for (int i = next++; i < count; i = next++)
                work(i, t);
            if (cost)
                cost->add(before, sampleThread());
        });
    pool.waitForDone();
}

void onThreads(int threads, int count, const std::function<void(int)> &work)
{
    onThreads(threads, count, [&](int i, int) { work(i); });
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

long long childCpuNanoseconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000000LL
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1000LL;
}

// One side of a scaling figure, of the best run: the clock per page and thread; per page the
// processor time, the time ready to run but without a processor, voluntary waits, involuntary
// switches and minor page faults; how much of the threads' time on the clock they ran; and the
// hypervisor's steal share of the machine during the run.
struct Scaling
{
    double perThread[2] = {0, 0};
    double cpu[2] = {0, 0};
    double queued[2] = {0, 0};
    double waits[2] = {0, 0};
    double preemptions[2] = {0, 0};
    double faults[2] = {0, 0};
    double running[2] = {0, 0};
    double steal[2] = {0, 0};
    double speedUps[3] = {0, 0, 0};
};

// The best of three runs on one and on eight threads, so that a burst of other work on the machine
// counts less. Beside the clock, the processor time a page took and the waits per page: on a busy
// machine the clock shows the other work too, the processor time and the waits do not. prepare runs
// before each run's clock; work(i, t) does page i on thread t. Processor time is the threads' own, or
// with children that of the processes they ran.
Scaling measure(int count, const std::function<void()> &prepare, const std::function<void(int, int)> &work,
                bool children = false)
{
    const int threads[2] = {1, kThreads};
    Scaling result;
    // One thread and eight take turns, so that both sides see the machine as it is at the time.
    for (int run = 0; run < 3; ++run) {
        double runMs[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            prepare();
            ThreadCost cost;
            const long long childrenBefore = childCpuNanoseconds();
            stealShare();
            const double s = secondsOf([&] { onThreads(threads[k], count, work, &cost); });
            const double steal = stealShare();
            const double ms = s * 1000 * threads[k] / count;
            runMs[k] = ms;
            if (run == 0 || ms < result.perThread[k]) {
                result.perThread[k] = ms;
                const long long cpu = children ? childCpuNanoseconds() - childrenBefore : cost.cpuNanoseconds.load();
                result.cpu[k] = cpu / 1e6 / count;
                result.queued[k] = cost.queuedNanoseconds / 1e6 / count;
                result.waits[k] = double(cost.waits) / count;
                result.preemptions[k] = double(cost.preemptions) / count;
                result.faults[k] = double(cost.faults) / count;
                result.running[k] = cost.cpuNanoseconds / 1e9 / (s * threads[k]);
                result.steal[k] = steal;
            }
        }
        result.speedUps[run] = runMs[0] * kThreads / runMs[1];
    }
    return result;
}

// The speed-up on the processors the threads got: each side's thread time on the clock less the
// time its threads sat ready to run without a processor (the machine's other work). Waits for a lock,
// for memory or for the last page of a run still count against the threads.
double speedUpWhenRunning(const Scaling &r, int count)
{
    const double single = r.perThread[0] * count - r.queued[0] * count;
    const double eight = r.perThread[1] * count - r.queued[1] * count;
    return single * kThreads / eight;
}

// bytes: what a page's work reads and writes in memory, for the rate both sides reach; 0 for none.
void printScaling(const char *name, const Scaling &r, int count, double bytes = 0, bool threadFigures = true)
{
    std::printf("%-15s %6.1f ms a page on 1 thread, %6.1f ms a page per thread on %d (speed-up %.1f of %d;"
                " runs %.1f %.1f %.1f)\n",
                name, r.perThread[0], r.perThread[1], kThreads, r.perThread[0] * kThreads / r.perThread[1], kThreads,
                r.speedUps[0], r.speedUps[1], r.speedUps[2]);
    std::printf("%-15s   processor time a page %5.1f ms on 1 thread, %5.1f ms on %d (x%.2f)", "", r.cpu[0], r.cpu[1],
                kThreads, r.cpu[1] / r.cpu[0]);
    if (threadFigures)
        std::printf("; without the time queued for a processor: speed-up %.1f of %d", speedUpWhenRunning(r, count),
                    kThreads);
    std::printf("\n");
    if (bytes > 0)
        std::printf("%-15s   memory read and written: %.1f GB/s on 1 thread, %.1f GB/s on %d\n", "",
                    bytes / r.perThread[0] / 1e6, bytes * kThreads / r.perThread[1] / 1e6, kThreads);
    if (threadFigures)
        for (int k = 0; k < 2; ++k)
            std::printf("%-15s   on %d: %4.0f ms on the clock, ran %3.0f %% of it, queued %4.2f ms, waits %.1f,"
                        " switched off %.1f, faults %.0f a page; steal %.1f %%\n",
                        "", k ? kThreads : 1, r.perThread[k] * count / (k ? kThreads : 1), r.running[k] * 100,
                        r.queued[k], r.waits[k], r.preemptions[k], r.faults[k], r.steal[k] * 100);
}

// The pages the stamp alone works on: each thread stamps its own ring of pages in turn, on one
// thread as on eight, so that the memory stays bounded however many pages a run stamps and a page
// is never in a cache when its stamp starts (a ring holds four 35 MB pages, beyond the 32 MB of cache
// the processors share). A page stamped again costs what its first stamp did: the blending's work
// follows the mark's pixels, not the page's.
class PageRings
{
public:
    static constexpr int kPerThread = 4;

    PageRings()
    {
        for (int i = 0; i < kThreads * kPerThread; ++i)
            m_pages << BenchPages::typedPage(i);
    }

    const QImage &first() const { return m_pages.first(); }

    // Before each run: every thread starts at the first page of its ring.
    void rewind() { std::fill(std::begin(m_next), std::end(m_next), Turn{}); }

    // The next page of thread t's ring.
    QImage &nextOf(int t) { return m_pages[t * kPerThread + m_next[t].turn++ % kPerThread]; }

private:
    struct alignas(64) Turn
    {
        int turn = 0;
    };
    QVector<QImage> m_pages;
    Turn m_next[kThreads];
};

// The bytes of a page a stamp changes (in 64-byte cache lines), each read and written once.
double bytesStamped(const WMParameter &para, const QImage &page)
{
    QImage stamped = page.copy();
    WatermarkTool::drawWM(stamped, para);
    constexpr int line = 64;
    qsizetype changed = 0;
    for (qsizetype at = 0; at + line <= page.sizeInBytes(); at += line)
        changed += std::memcmp(page.constBits() + at, stamped.constBits() + at, line) != 0;
    return double(changed) * line;
}

// The stamp alone on count pages of the rings.
void scaling(const char *name, const WMParameter &para, PageRings &rings, int count)
{
    const double bytes = bytesStamped(para, rings.first());
    printScaling(name,
                 measure(
                     count, [&] { rings.rewind(); },
                     [&](int, int t) { WatermarkTool::drawWM(rings.nextOf(t), para); }),
                 count, 2 * bytes);
    std::printf("%-15s   (a stamp changes %.1f MB of the page's %.1f MB)\n", "", bytes / 1e6,
                rings.first().sizeInBytes() / 1e6);
}

// What the machine itself gives eight threads, measured beside the stamps: a loop of arithmetic on
// registers that touches no memory; a loop that reads and writes every pixel of the page (35 MB) a few
// times over; and `composite -tile` of the text's tile on a page saved as JPEG, one process at a time
// against eight at once (its processor time that of the processes).
void machineControls(PageRings &rings, int count, const WMParameter &tiled, const QDir &work)
{
    std::printf("controls on the same pages, in the same run:\n");
    volatile quint64 sink = 0;
    printScaling("arithmetic",
                 measure(
                     count, [] {},
                     [&](int i, int) {
                         quint64 a = i + 1, b = i + 2, c = i + 3, d = i + 4;
                         for (int k = 0; k < 4000000; ++k) {
                             a = a * 6364136223846793005ULL + b;
                             b ^= c >> 7;
                             c += d << 3;
                             d ^= a >> 11;
                         }
                         sink = a ^ b ^ c ^ d;
                     }),
                 count);
    const qsizetype pageBytes = rings.first().sizeInBytes();
    printScaling("memory stream",
                 measure(
                     count, [&] { rings.rewind(); },
                     [&](int, int t) {
                         QImage &page = rings.nextOf(t);
                         quint32 *pixels = reinterpret_cast<quint32 *>(page.bits());
                         const qsizetype words = page.sizeInBytes() / 4;
                         for (qsizetype k = 0; k < words; ++k)
                             pixels[k] = ((pixels[k] & 0xfefefefeu) >> 1) + 0x40102010u;
                     }),
                 count, 2.0 * pageBytes);
    std::printf("%-15s   (one pass a page, reading and writing its %.1f MB)\n", "", pageBytes / 1e6);

    const int processes = kThreads;
    QStringList pages, outputs;
    for (int i = 0; i < processes; ++i) {
        pages << work.filePath(QStringLiteral("control_%1.jpg").arg(i));
        outputs << work.filePath(QStringLiteral("control_out_%1.jpg").arg(i));
        BenchPages::typedPage(i).save(pages.last(), "JPG", 90);
    }
    const QSize size = rings.first().size();
    const QString tile = work.filePath(QStringLiteral("control_tile.png"));
    tileOf(tiled, size).save(tile);
    const QString dissolve = QString::number(tiled.opacity * 100 / 255);
    printScaling("composite -tile",
                 measure(
                     processes, [] {},
                     [&](int i, int) {
                         QProcess composite;
                         QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                         env.insert(QStringLiteral("MAGICK_THREAD_LIMIT"), QStringLiteral("1"));
                         composite.setProcessEnvironment(env);
                         composite.start(QStringLiteral("composite"),
                                         {QStringLiteral("-dissolve"), dissolve, QStringLiteral("-tile"), tile,
                                          pages[i], QStringLiteral("-quality"), QStringLiteral("90"), outputs[i]});
                         composite.waitForFinished(-1);
                     },
                     true),
                 processes, 0, false);
    std::printf("%-15s   (%d pages, one process a page: decode, tile, encode; %d bad outputs)\n", "", processes,
                checkOutputs(outputs, size));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString(argv[1]).toInt() : 200;
    const bool stampOnly = argc > 2 && QString(argv[2]) == QLatin1String("--stamp-only");
    QTemporaryDir dir;
    QDir work(dir.path());
    if (!stampOnly) {
        QStringList pages;
        for (int i = 0; i < count; ++i) {
            pages << work.filePath(QStringLiteral("page_%1.jpg").arg(i));
            BenchPages::typedPage(i).save(pages.last(), "JPG", 90);
        }
        std::printf("%d A4 pages at 300 dpi (2480 x 3508), %d threads on both sides\n", count, kThreads);
        compare("tiled text", textMark(), pages, work);
        compare("tiled QR", qrMark(), pages, work);
    }
    // The stamp alone on as many pages as asked for (at least four a thread): a stamp of a few
    // milliseconds needs many pages for a run on eight threads long enough to time.
    const int stamps = std::max(count, 4 * kThreads);
    PageRings rings;
    std::printf("the stamp alone on %d pages, %d pages in memory, best of three runs\n", stamps,
                kThreads * PageRings::kPerThread);
    scaling("tiled text", textMark(), rings, stamps);
    scaling("small text", smallTextMark(), rings, stamps);
    scaling("tiled QR", qrMark(), rings, stamps);
    machineControls(rings, stamps, textMark(), work);

    WatermarkTool tool(rings.first());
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
