// Multi-page TIFFs into OFD on one worker thread and on all the threads given, in one run: every
// page of a TIFF is recoded as a PNG that readers show, side by side on the threads given. Three
// shapes of scanned volume (typed A4 pages at 300 dpi): bilevel pages in Group 4, grey pages and
// colour pages in LZW with the predictor, each one file joined by tiffcp. Each shape through the
// conversion (images to OFD) and the merge (合并到ofd), each run in a process of its own (this
// program started again), so that its peak memory is its own. Every package is checked: its page
// count by our counter, and every picture a PNG or JPEG. The ratio of the one-thread time to the
// many-thread time is printed only where both packages passed.
//
//   bench_ofdtiff [threads] [bilevel pages] [grey pages] [colour pages]   (4, 200, 60, 30 by default)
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

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextStream>
#include <QThreadPool>
#include <QtConcurrent>

namespace {

QTextStream out(stdout);

struct Shape
{
    QString name;
    BenchPages::Kind kind;
    int pages;
    QString compression; // tiffcp's
};

// The shape's pages, each saved by Qt's TIFF writer, joined (and compressed) by tiffcp.
QString makeVolume(const QString &folder, const Shape &shape)
{
    QStringList parts;
    for (int i = 0; i < shape.pages; ++i)
        parts << QStringLiteral("%1/%2-%3.tif").arg(folder, shape.name).arg(i, 4, 10, QLatin1Char('0'));
    QtConcurrent::blockingMap(parts, [&](const QString &part) {
        // Page numbers of one kind: the typed page of the index that has it.
        const int index = parts.indexOf(part) * 3 + int(shape.kind);
        QImageWriter writer(part, "TIFF");
        writer.write(BenchPages::asKind(BenchPages::typedPage(index), shape.kind));
    });
    const QString volume = QStringLiteral("%1/%2.tif").arg(folder, shape.name);
    const bool ok = BenchProcess::runTool("tiffcp", QStringList{"-c", shape.compression} + parts + QStringList{volume});
    for (const QString &part : parts)
        QFile::remove(part);
    return ok ? volume : QString();
}

// Page count by our counter, and whether every picture is one a browser shows.
QString checkPackage(const QString &ofd, int pages, bool *ok)
{
    OFDHelper helper(ofd);
    const int counted = helper.documentCount() == 1 ? helper.pageCount(0) : -1;
    QProcess unzip;
    unzip.start("unzip", {"-Z1", ofd});
    unzip.waitForFinished(-1);
    const QString listing = QString::fromUtf8(unzip.readAllStandardOutput());
    const int shown = listing.count(QRegularExpression("Res/[^\\n]*\\.(png|jpg)\\n"));
    const int others = listing.count(QRegularExpression("Res/[^\\n]*\\.(tif|bmp|dat)\\n"));
    *ok = counted == pages && shown == pages && others == 0;
    return QStringLiteral("%1 pages, %2 PNG or JPEG pictures, %3 others, %4 MB")
        .arg(counted).arg(shown).arg(others).arg(QFileInfo(ofd).size() / 1e6, 0, 'f', 1);
}

struct Run
{
    double seconds = 0;
    long peakKb = 0;
    bool ok = false;
    QString checked;
};

Run runAlone(const QString &way, int threads, const QString &ofd, const QString &tiff, int pages)
{
    QFile::remove(ofd);
    ::sync();
    BenchProcess::largestToolKb = 0;
    // The package's own time, without the process's start: the child writes it.
    QTemporaryFile seconds;
    seconds.open();
    const bool worked = BenchProcess::runTool(QCoreApplication::applicationFilePath(),
                                              {"--convert", way, QString::number(threads), ofd, tiff, seconds.fileName()},
                                              true);
    Run run;
    run.seconds = seconds.readAll().trimmed().toDouble();
    run.peakKb = BenchProcess::largestToolKb;
    run.checked = checkPackage(ofd, pages, &run.ok);
    run.ok = run.ok && worked;
    return run;
}

int convertAlone(const QStringList &arguments)
{
    QThreadPool::globalInstance()->setMaxThreadCount(qMax(1, arguments.value(1).toInt()));
    const QString way = arguments.value(0);
    const QStringList images{arguments.value(3)};
    QElapsedTimer timer;
    timer.start();
    const bool written = way == "merge" ? OFDHelper::mergeImagesToOfd(images, arguments.value(2))
                                        : OFDHelper::imagesToOfd(images, arguments.value(2));
    QFile seconds(arguments.value(4));
    if (seconds.open(QIODevice::WriteOnly))
        seconds.write(QByteArray::number(timer.nsecsElapsed() / 1e9, 'f', 3));
    return written ? 0 : 1;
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
        const Shape shape = kind == "bilevel" ? Shape{"bilevel-g4", BenchPages::Bilevel, 0, "g4"}
            : kind == "grey"                  ? Shape{"grey-lzw", BenchPages::Grey, 0, "lzw:2"}
                                              : Shape{"colour-lzw", BenchPages::Colour, 0, "lzw:2"};
        const QString made = makeVolume(argv[4], Shape{shape.name, shape.kind, QString(argv[3]).toInt(), shape.compression});
        out << made << "\n";
        return made.isEmpty() ? 1 : 0;
    }
    const int threads = argc > 1 && QString(argv[1]).toInt() > 0 ? QString(argv[1]).toInt() : 4;
    const QList<Shape> shapes = {
        {"bilevel-g4", BenchPages::Bilevel, argc > 2 ? QString(argv[2]).toInt() : 200, "g4"},
        {"grey-lzw", BenchPages::Grey, argc > 3 ? QString(argv[3]).toInt() : 60, "lzw:2"},
        {"colour-lzw", BenchPages::Colour, argc > 4 ? QString(argv[4]).toInt() : 30, "lzw:2"},
    };
    QTemporaryDir dir;
    out << QStringLiteral("multi-page TIFF into OFD: each package on 1 thread and on %1\n").arg(threads);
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
            const QString ofd = dir.filePath(shape.name + "-" + way + ".ofd");
            const Run one = runAlone(way, 1, ofd, tiff, shape.pages);
            const Run many = runAlone(way, threads, ofd, tiff, shape.pages);
            QFile load("/proc/loadavg");
            load.open(QIODevice::ReadOnly);
            const QString ratio = one.ok && many.ok
                ? QStringLiteral("ratio %1x").arg(one.seconds / many.seconds, 0, 'f', 2)
                : QStringLiteral("no ratio (a package failed its check)");
            out << QStringLiteral("  %1 %2: 1 thread %3 s (%4 pages/s, peak %5 MB)%6   %7 threads %8 s (%9 pages/s, "
                                  "peak %10 MB)%11   %12   load %13\n")
                       .arg(shape.name, way == QLatin1String("single") ? "images to OFD" : "merge into OFD")
                       .arg(one.seconds, 0, 'f', 2).arg(shape.pages / one.seconds, 0, 'f', 2).arg(one.peakKb >> 10)
                       .arg(one.ok ? "" : " FAILED")
                       .arg(threads).arg(many.seconds, 0, 'f', 2).arg(shape.pages / many.seconds, 0, 'f', 2)
                       .arg(many.peakKb >> 10).arg(many.ok ? "" : " FAILED")
                       .arg(ratio, QString::fromLatin1(load.readAll()).section(' ', 0, 2));
            out << QStringLiteral("    checked: 1 thread %1; %2 threads %3\n").arg(one.checked).arg(threads).arg(many.checked);
            out.flush();
        }
        QFile::remove(tiff);
    }
    return 0;
}
