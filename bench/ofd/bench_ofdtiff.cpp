// Multi-page TIFFs into OFD on one core and on all the cores given, in one run: every page of a
// TIFF is recoded as a PNG that readers show, side by side on the threads given. Four shapes of
// scanned volume (typed A4 pages at 300 dpi): bilevel pages in Group 4, grey pages and colour pages
// in LZW with the predictor, and a mixed volume (colour, grey and bilevel in turn, plain LZW: the
// predictor takes no one-bit pages), each one
// file joined by tiffcp. Each shape through the conversion (images to OFD) and the merge (合并到ofd),
// each run in a process of its own (this program started again), so that its peak memory is its
// own. The one-thread run is held to the first core of the set the benchmark was given, the other
// to as many cores as it has threads. Every package is checked: its page count by our counter,
// every picture a PNG or JPEG whose pixels equal its page's in the TIFF (one-thread package), and
// the many-thread package's pictures byte for byte those of the one-thread package. The ratio of the
// one-core time to the many-core time is printed only where both packages passed. Beside each time
// stand the processor seconds the conversion spent, the share of its cores it kept busy, and the
// seconds its worker threads, added up, waited ready to run for a core (on a shared machine, held
// by other processes).
//
//   bench_ofdtiff [threads] [bilevel pages] [grey pages] [colour pages] [mixed pages]
//                                             (4, 200, 60, 30, 30 by default)
//   bench_ofdtiff --convert way threads out.ofd in.tif seconds-file   one package alone (way: single or
//                                             merge), its time written into the file
//   bench_ofdtiff --volume kind pages folder   one volume made alone (kind: bilevel, grey or colour),
//                                             to profile a package on it
#include "benchenv.h"
#include "benchpages.h"
#include "benchprocess.h"
#include "imagemagickhelper.h"
#include "imaging/benchthreads.h"
#include "ofdhelper.h"
#include "ofdpackage.h"
#include "pagefile.h"

#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QImageWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextStream>
#include <QThreadPool>
#include <QtConcurrent>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <numeric>

namespace {

QTextStream out(stdout);

struct Shape
{
    QString name;
    BenchPages::Kind kind;
    int pages;
    QString compression; // tiffcp's
    bool mixed = false;  // the kinds in turn, colour first
};

// The shape's pages, each saved by Qt's TIFF writer, joined (and compressed) by tiffcp.
QString makeVolume(const QString &folder, const Shape &shape)
{
    QStringList parts;
    for (int i = 0; i < shape.pages; ++i)
        parts << QStringLiteral("%1/%2-%3.tif").arg(folder, shape.name).arg(i, 4, 10, QLatin1Char('0'));
    QtConcurrent::blockingMap(parts, [&](const QString &part) {
        const int i = parts.indexOf(part);
        // Page numbers of one kind: the typed page of the index that has it.
        const int index = shape.mixed ? i : i * 3 + int(shape.kind);
        QImageWriter writer(part, "TIFF");
        writer.write(BenchPages::asKind(BenchPages::typedPage(index), BenchPages::kindOf(index)));
    });
    const QString volume = QStringLiteral("%1/%2.tif").arg(folder, shape.name);
    const bool ok = BenchProcess::runTool("tiffcp", QStringList{"-c", shape.compression} + parts + QStringList{volume});
    for (const QString &part : parts)
        QFile::remove(part);
    return ok ? volume : QString();
}

// The package's pictures by page, as its pages name them: entry name and bytes.
struct Picture
{
    QString name;
    QByteArray bytes;
};

QVector<Picture> picturesByPage(const QString &ofd, QString *why)
{
    Xlsx::detail::PackageReader reader(OfdPackage::readerLimits());
    QVector<Picture> pictures;
    if (!reader.open(ofd)) {
        *why = QStringLiteral("not a package: ") + reader.errorString();
        return pictures;
    }
    QByteArray xml;
    QDomDocument res;
    if (!reader.read(QStringLiteral("Doc_0/DocumentRes.xml"), &xml) || !res.setContent(xml)) {
        *why = QStringLiteral("no DocumentRes.xml");
        return pictures;
    }
    QHash<QString, QString> fileById;
    const QDomNodeList media = res.elementsByTagName(QStringLiteral("ofd:MultiMedia"));
    for (int i = 0; i < media.size(); ++i) {
        const QDomElement element = media.at(i).toElement();
        fileById.insert(element.attribute(QStringLiteral("ID")),
                        element.firstChildElement(QStringLiteral("ofd:MediaFile")).text());
    }
    QDomDocument document;
    if (!reader.read(QStringLiteral("Doc_0/Document.xml"), &xml) || !document.setContent(xml)) {
        *why = QStringLiteral("no Document.xml");
        return pictures;
    }
    const QDomNodeList pages = document.elementsByTagName(QStringLiteral("ofd:Page"));
    for (int i = 0; i < pages.size(); ++i) {
        QDomDocument content;
        const QString location = QStringLiteral("Doc_0/") + pages.at(i).toElement().attribute(QStringLiteral("BaseLoc"));
        if (!reader.read(location, &xml) || !content.setContent(xml)) {
            *why = QStringLiteral("page %1 unreadable").arg(i + 1);
            return {};
        }
        const QDomElement image = content.elementsByTagName(QStringLiteral("ofd:ImageObject")).at(0).toElement();
        Picture picture;
        picture.name = QStringLiteral("Doc_0/Res/") + fileById.value(image.attribute(QStringLiteral("ResourceID")));
        if (!reader.read(picture.name, &picture.bytes)) {
            *why = QStringLiteral("picture of page %1 unreadable").arg(i + 1);
            return {};
        }
        pictures.append(picture);
    }
    return pictures;
}

// Whether two decoded pages show the same pixels (a one-bit page as black and white, however its
// colour table is laid).
bool samePixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return false;
    const QImage::Format common = a.isGrayscale() && b.isGrayscale() ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
    const QImage x = a.convertToFormat(common);
    const QImage y = b.convertToFormat(common);
    const int bytes = x.width() * (common == QImage::Format_RGB888 ? 3 : 1);
    for (int row = 0; row < x.height(); ++row) {
        if (memcmp(x.constScanLine(row), y.constScanLine(row), size_t(bytes)) != 0)
            return false;
    }
    return true;
}

// The package against its source: page count by our counter; every picture a PNG or JPEG; with
// pixels, each picture's pixels those of its page in the TIFF; with twin, each picture byte for byte
// the twin's.
QString checkPackage(const QString &ofd, const QString &tiff, int pages, bool pixels, const QString &twin, bool *ok)
{
    *ok = false;
    OFDHelper helper(ofd);
    const int counted = helper.documentCount() == 1 ? helper.pageCount(0) : -1;
    QString why;
    const QVector<Picture> pictures = picturesByPage(ofd, &why);
    int shown = 0;
    for (const Picture &picture : pictures)
        shown += picture.name.contains(QRegularExpression("\\.(png|jpg)$"))
                 && (picture.bytes.startsWith("\x89PNG\r\n\x1A\n") || picture.bytes.startsWith("\xFF\xD8\xFF"));
    QString summary = QStringLiteral("%1 pages, %2 PNG or JPEG pictures, %3 MB")
                          .arg(counted).arg(shown).arg(QFileInfo(ofd).size() / 1e6, 0, 'f', 1);
    if (!why.isEmpty())
        return summary + ", " + why;
    if (counted != pages || shown != pages)
        return summary;
    if (pixels) {
        PageFile source(tiff);
        std::atomic<int> equal{0};
        QVector<int> indices(pictures.size());
        std::iota(indices.begin(), indices.end(), 0);
        QtConcurrent::blockingMap(indices, [&](int i) {
            PageFile page(pictures.at(i).bytes, pictures.at(i).name);
            PageFile own(source);
            QImage stored, original;
            if (page.isOpen() && page.read(0, stored) && own.read(i, original) && samePixels(stored, original))
                ++equal;
        });
        summary += QStringLiteral(", %1 of %2 pictures with the TIFF's pixels").arg(equal.load()).arg(pages);
        if (equal.load() != pages)
            return summary;
    }
    if (!twin.isEmpty()) {
        QString twinWhy;
        const QVector<Picture> other = picturesByPage(twin, &twinWhy);
        int same = 0;
        for (int i = 0; i < pictures.size() && i < other.size(); ++i)
            same += pictures.at(i).bytes == other.at(i).bytes;
        summary += QStringLiteral(", %1 of %2 pictures as on one thread").arg(same).arg(pages);
        if (same != pages)
            return summary;
    }
    *ok = true;
    return summary;
}

struct Run
{
    double seconds = 0;
    double processorSeconds = 0;
    double waitedSeconds = 0; // by its workers, added up, ready to run but without a core
    long peakKb = 0;
    bool ok = false;
    QString checked;
};

Run runAlone(const QString &way, int threads, const QString &ofd, const QString &tiff, int pages, const QString &twin)
{
    QFile::remove(ofd);
    ::sync();
    // The package's own time, without the process's start: the child writes it.
    QTemporaryFile seconds;
    seconds.open();
    BenchProcess::ToolUse use; // the peak
    const bool worked = BenchProcess::runTool(QCoreApplication::applicationFilePath(),
                                              {"--convert", way, QString::number(threads), ofd, tiff, seconds.fileName()},
                                              true, &use);
    Run run;
    const QList<QByteArray> times = seconds.readAll().split('\n');
    run.seconds = times.value(0).trimmed().toDouble();
    run.waitedSeconds = times.value(1).trimmed().toDouble();
    run.processorSeconds = times.value(2).trimmed().toDouble();
    run.peakKb = use.peakKb;
    run.checked = checkPackage(ofd, tiff, pages, twin.isEmpty(), twin, &run.ok);
    run.ok = run.ok && worked;
    return run;
}

// The cores this process may run on.
QList<int> givenCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    QList<int> cores;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &set))
                cores << cpu;
        }
    }
    return cores;
}

// Holds this process (and the threads it starts) to the first cores it was given, as many as
// threads; false when it was given fewer.
bool holdToCores(int threads)
{
    const QList<int> cores = givenCores();
    if (cores.size() < threads)
        return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int i = 0; i < threads; ++i)
        CPU_SET(cores.at(i), &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

// The nanoseconds the worker threads of this process now alive (every thread but the main one)
// have waited, ready to run, for a core, added up (the kernel's schedstat of each).
qint64 workersWaitedForCores()
{
    const QString main = QString::number(::getpid());
    qint64 waited = 0;
    for (const QString &task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/self/task/%1/schedstat").arg(task));
        if (task != main && stat.open(QIODevice::ReadOnly))
            waited += QString::fromLatin1(stat.readAll()).section(' ', 1, 1).toLongLong();
    }
    return waited;
}

// The processor seconds of this process so far, every thread's.
double processorSoFar()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int convertAlone(const QStringList &arguments)
{
    const int threads = qMax(1, arguments.value(1).toInt());
    if (!holdToCores(threads)) {
        out << "fewer cores given than " << threads << "\n";
        return 1;
    }
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
    const QString way = arguments.value(0);
    const QStringList images{arguments.value(3)};
    const qint64 waitedBefore = workersWaitedForCores();
    const double processorBefore = processorSoFar();
    QElapsedTimer timer;
    timer.start();
    const bool written = way == "merge" ? OFDHelper::mergeImagesToOfd(images, arguments.value(2))
                                        : OFDHelper::imagesToOfd(images, arguments.value(2));
    const qint64 elapsed = timer.nsecsElapsed();
    // The package's pictures are made on the pictures' own pool, whose threads are still alive.
    const qint64 waited = workersWaitedForCores() - waitedBefore;
    const double processor = processorSoFar() - processorBefore;
    QFile seconds(arguments.value(4));
    if (seconds.open(QIODevice::WriteOnly))
        seconds.write(QByteArray::number(elapsed / 1e9, 'f', 3) + '\n' + QByteArray::number(waited / 1e9, 'f', 3) + '\n'
                      + QByteArray::number(processor, 'f', 3));
    return written ? 0 : 1;
}

QString load()
{
    QFile file("/proc/loadavg");
    file.open(QIODevice::ReadOnly);
    return QString::fromLatin1(file.readAll()).section(' ', 0, 2);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 3 && QByteArray(argv[1]) == "--measure")
        return BenchProcess::measureAlone(argv);
    QTemporaryDir runtime;
    BenchEnv::useOwnRuntime(runtime);
    startImageLibrary(argv[0], VORN_BIN_DIR "/magick");
    QGuiApplication app(argc, argv);
    qSetMessagePattern("%{if-critical}%{message}%{endif}");
    if (argc > 6 && QByteArray(argv[1]) == "--convert")
        return convertAlone(app.arguments().mid(2));

    if (argc > 4 && QByteArray(argv[1]) == "--volume") {
        const QString kind = argv[2];
        const int pages = QString(argv[3]).toInt();
        const Shape shape = kind == "bilevel" ? Shape{"bilevel-g4", BenchPages::Bilevel, pages, "g4"}
            : kind == "grey"                  ? Shape{"grey-lzw", BenchPages::Grey, pages, "lzw:2"}
            : kind == "mixed"                 ? Shape{"mixed-lzw", BenchPages::Colour, pages, "lzw", true}
                                              : Shape{"colour-lzw", BenchPages::Colour, pages, "lzw:2"};
        const QString made = makeVolume(argv[4], shape);
        out << made << "\n";
        return made.isEmpty() ? 1 : 0;
    }
    const int threads = argc > 1 && QString(argv[1]).toInt() > 0 ? QString(argv[1]).toInt() : 4;
    const QList<int> cores = givenCores();
    if (cores.size() < threads) {
        out << "given " << cores.size() << " cores, fewer than " << threads << " threads: run under taskset\n";
        return 1;
    }
    const QList<Shape> shapes = {
        {"bilevel-g4", BenchPages::Bilevel, argc > 2 ? QString(argv[2]).toInt() : 200, "g4"},
        {"grey-lzw", BenchPages::Grey, argc > 3 ? QString(argv[3]).toInt() : 60, "lzw:2"},
        {"colour-lzw", BenchPages::Colour, argc > 4 ? QString(argv[4]).toInt() : 30, "lzw:2"},
        {"mixed-lzw", BenchPages::Colour, argc > 5 ? QString(argv[5]).toInt() : 30, "lzw", true},
    };
    QTemporaryDir dir;
    QStringList manyCores;
    for (int i = 0; i < threads; ++i)
        manyCores << QString::number(cores.at(i));
    out << QStringLiteral("multi-page TIFF into OFD: each package on 1 thread on core %1 and on %2 threads on cores %3\n")
               .arg(cores.first()).arg(threads).arg(manyCores.join(','));
    for (const Shape &shape : shapes) {
        if (shape.pages <= 0)
            continue;
        QElapsedTimer timer;
        timer.start();
        const QString tiff = makeVolume(dir.path(), shape);
        if (tiff.isEmpty()) {
            out << shape.name << ": the volume could not be made\n";
            return 1;
        }
        out << QStringLiteral("%1: %2 pages, %3 MB, made in %4 s\n")
                   .arg(shape.name).arg(shape.pages).arg(QFileInfo(tiff).size() / 1e6, 0, 'f', 1)
                   .arg(timer.elapsed() / 1000.0, 0, 'f', 1);
        out.flush();
        for (const QString way : {"single", "merge"}) {
            const QString oneOfd = dir.filePath(shape.name + "-" + way + "-1.ofd");
            const QString manyOfd = dir.filePath(shape.name + "-" + way + "-n.ofd");
            const Run one = runAlone(way, 1, oneOfd, tiff, shape.pages, QString());
            const Run many = runAlone(way, threads, manyOfd, tiff, shape.pages, oneOfd);
            const QString ratio = one.ok && many.ok
                ? QStringLiteral("ratio %1x").arg(one.seconds / many.seconds, 0, 'f', 2)
                : QStringLiteral("no ratio (a package failed its check)");
            // The share of its cores a run had: its processor seconds over its time on them.
            const auto busy = [](const Run &run, int cores) { return 100 * run.processorSeconds / (run.seconds * cores); };
            out << QStringLiteral("  %1 %2: 1 core %3 s (%4 s processor, %5 % busy, workers waited %6 s, %7 pages/s, "
                                  "peak %8 MB)%9   %10 cores %11 s (%12 s processor, %13 % busy, workers waited %14 s, "
                                  "%15 pages/s, peak %16 MB)%17   %18   load %19\n")
                       .arg(shape.name, way == QLatin1String("single") ? "images to OFD" : "merge into OFD")
                       .arg(one.seconds, 0, 'f', 2).arg(one.processorSeconds, 0, 'f', 2).arg(busy(one, 1), 0, 'f', 0)
                       .arg(one.waitedSeconds, 0, 'f', 2).arg(shape.pages / one.seconds, 0, 'f', 2).arg(one.peakKb >> 10)
                       .arg(one.ok ? "" : " FAILED")
                       .arg(threads).arg(many.seconds, 0, 'f', 2).arg(many.processorSeconds, 0, 'f', 2)
                       .arg(busy(many, threads), 0, 'f', 0).arg(many.waitedSeconds, 0, 'f', 2)
                       .arg(shape.pages / many.seconds, 0, 'f', 2).arg(many.peakKb >> 10).arg(many.ok ? "" : " FAILED")
                       .arg(ratio, load());
            out << QStringLiteral("    checked: 1 core %1; %2 cores %3\n").arg(one.checked).arg(threads).arg(many.checked);
            out.flush();
            QFile::remove(oneOfd);
            QFile::remove(manyOfd);
        }
        QFile::remove(tiff);
    }
    return 0;
}
