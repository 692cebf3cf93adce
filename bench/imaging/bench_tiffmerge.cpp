// The TIFF merge of scanned TIFF pages beside libtiff's own tiffcp, both on one thread, in one run:
// 200 typed A4 pages at 300 dpi, each a TIFF file of its own, in four shapes of scanned volume
// (bilevel Group 4, grey and colour LZW with the predictor, colour JPEG). Where the settings ask for
// the compression the pages have, ours copies their coded data once each page is judged by
// decoding (JPEG strips with the same coefficients in Huffman codes made for the page), and tiffcp
// keeps the compression (it decodes and encodes again, JPEG at a loss); one shape asks for another
// compression (the colour JPEG pages as LZW), which both encode. Each side is a process of its own
// started from nothing (ours this program again), its file synced to disk before it counts as
// written. Every output is checked (its directories, compressions and resolutions by tiffinfo,
// each page decoded by tiffcmp against the source where the pages are copied or lossless: JPEG
// pages decoded to RGB by tiffcp first); a ratio is printed only where both passed, beside the two
// files' sizes. Beside the whole processes it
// compares the merge itself, timed inside our process from the call to the file in place (what the
// operator waits for in the workstation, which has long started), with tiffcp's whole process
// (whose start takes a millisecond or two, where ours, a program of the whole image library,
// takes a few tenths of a second). Where the merge compresses pages with LZW it codes the strips
// itself instead of through libtiff's codec: for each shape stored with LZW it also times the two
// coders alone on the same rows (the pages decoded by libtiff, strips of the rows the merge keeps),
// on this one thread, and counts the strips whose bytes are the same.
//
//   bench_tiffmerge [pages]                       (200 by default)
//   bench_tiffmerge --merge colour bw out.tif report files...   our merge alone (the two settings
//                                                   numbers), its time written into report
//   bench_tiffmerge --pages shape count folder      one shape's pages made alone (0 to 4 as listed),
//                                                   to profile a merge of them
#include "benchpages.h"
#include "benchprocess.h"
#include "benchthreads.h"
#include "imagemagickhelper.h"
#include "imagesettings.h"
#include "lzwstrips.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QProcess>
#include <QSet>
#include <QTemporaryFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>
#include <QtConcurrent>

#include <tiffio.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QTextStream out(stdout);

struct Shape
{
    QString name;
    BenchPages::Kind kind;
    QString stored;   // tiffcp's compression of the source pages
    int tifColor;     // the settings of our merge
    int tifBw;
    QString peer;     // tiffcp's -c, empty to keep the pages' own
    QString expected; // the compression tiffinfo names in both outputs
    bool lossless;    // every page of either output decodes to its source
    bool copied;      // every page of ours decodes to its source (tiffcp's JPEG is encoded again)
};

QString runOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Each page saved by Qt's TIFF writer and compressed as the shape stores it by tiffcp.
QStringList makePages(const QString &folder, const Shape &shape, int count)
{
    QDir(folder).mkpath(shape.name);
    QStringList pages;
    for (int i = 0; i < count; ++i)
        pages << QStringLiteral("%1/%2/p%3.tif").arg(folder, shape.name).arg(i + 1, 4, 10, QLatin1Char('0'));
    QtConcurrent::blockingMap(pages, [&](const QString &page) {
        const int index = pages.indexOf(page) * 3 + int(shape.kind);
        const QString plain = page + ".plain.tif";
        QImageWriter(plain, "TIFF").write(BenchPages::asKind(BenchPages::typedPage(index), shape.kind));
        // As scanners store them: a fax page in one strip, others in strips of 16 rows.
        const QString rows = shape.kind == BenchPages::Bilevel ? QStringLiteral("4000") : QStringLiteral("16");
        BenchProcess::runTool("tiffcp", {"-c", shape.stored, "-r", rows, plain, page});
        QFile::remove(plain);
    });
    return pages;
}

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Side
{
    double wall = 0;
    double processor = 0;
    bool ok = false;
    QString checked;
};

Side measure(const std::function<bool()> &work)
{
    ::sync();
    Side side;
    QElapsedTimer timer;
    const double before = processorSeconds();
    timer.start();
    side.ok = work();
    side.wall = timer.nsecsElapsed() / 1e9;
    side.processor = processorSeconds() - before;
    return side;
}

// tiffinfo's directories, compressions and resolutions; with lossless, every page decoded against
// its source by tiffcmp.
bool check(const QString &tif, const QStringList &pages, const Shape &shape, bool exact, QString *text)
{
    const QString info = runOutput("tiffinfo", {tif});
    const int directories = info.count("TIFF Directory at offset");
    QSet<QString> compressions, resolutions;
    for (const QString &line : info.split('\n')) {
        if (line.contains("Compression Scheme:"))
            compressions << line.section(':', 1).trimmed();
        if (line.contains("Resolution:"))
            resolutions << line.section(':', 1).trimmed();
    }
    int same = 0;
    if (exact) {
        // tiffcmp compares first directories: each page is split out of the document first.
        QTemporaryDir split;
        runOutput("tiffsplit", {tif, split.filePath("page")});
        const QStringList parts = QDir(split.path()).entryList({"page*.tif"}, QDir::Files, QDir::Name);
        for (int i = 0; i < parts.size() && i < pages.size(); ++i) {
            QString source = pages.at(i);
            QString page = split.filePath(parts.at(i));
            // tiffcmp reads no JPEG in YCbCr: such pages are decoded to RGB first.
            if (shape.stored.startsWith(QLatin1String("jpeg"))) {
                runOutput("tiffcp", {"-c", "none", source, split.filePath("source.rgb.tif")});
                source = split.filePath("source.rgb.tif");
            }
            if (shape.expected == QLatin1String("JPEG")) {
                runOutput("tiffcp", {"-c", "none", page, split.filePath("page.rgb.tif")});
                page = split.filePath("page.rgb.tif");
            }
            QProcess compare;
            compare.start("tiffcmp", {"-t", source, page});
            compare.waitForFinished(-1);
            same += compare.exitStatus() == QProcess::NormalExit && compare.exitCode() == 0;
            QFile::remove(split.filePath("source.rgb.tif"));
            QFile::remove(split.filePath("page.rgb.tif"));
        }
    }
    const bool ok = directories == pages.size() && compressions == QSet<QString>{shape.expected}
                    && resolutions == QSet<QString>{"300, 300 pixels/inch"} && (!exact || same == pages.size());
    *text = QStringLiteral("%1 pages, %2, %3%4, %5 MB")
                .arg(directories)
                .arg(QStringList(compressions.values()).join("/"), QStringList(resolutions.values()).join("/"))
                .arg(exact ? QStringLiteral(", %1 decode as their sources").arg(same) : QString())
                .arg(QFileInfo(tif).size() / 1e6, 0, 'f', 2);
    return ok;
}

// A TIFF output that keeps only the bytes written since it was last emptied: the strip just coded.
tmsize_t keptRead(thandle_t, void *, tmsize_t) { return 0; }
tmsize_t keptWrite(thandle_t handle, void *data, tmsize_t size)
{
    static_cast<QByteArray *>(handle)->append(static_cast<const char *>(data), int(size));
    return size;
}
toff_t keptSeek(thandle_t, toff_t offset, int) { return offset; }
int keptClose(thandle_t) { return 0; }
toff_t keptSize(thandle_t) { return 0; }
int keptMap(thandle_t, void **, toff_t *) { return 0; }
void keptUnmap(thandle_t, void *, toff_t) {}

// libtiff's LZW codec (with the horizontal predictor) beside ours on the rows of the pages, strip by
// strip: each page decoded by libtiff (JPEG to RGB), each strip coded by both, timed apart, and the
// two codes compared byte for byte.
QString coders(const QStringList &pages)
{
    double theirs = 0;
    double ours = 0;
    qint64 strips = 0;
    qint64 same = 0;
    qint64 samples = 0;
    qint64 coded = 0;
    LzwStrips::Encoder encoder;
    QByteArray kept;
    for (const QString &path : pages) {
        TIFF *in = TIFFOpen(QFile::encodeName(path).constData(), "r");
        if (!in)
            return QStringLiteral("%1 not read").arg(path);
        uint16_t compression = 0, spp = 1, bits = 8;
        uint32_t width = 0, height = 0, rows = 0;
        TIFFGetField(in, TIFFTAG_COMPRESSION, &compression);
        TIFFGetFieldDefaulted(in, TIFFTAG_SAMPLESPERPIXEL, &spp);
        TIFFGetFieldDefaulted(in, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetFieldDefaulted(in, TIFFTAG_ROWSPERSTRIP, &rows);
        if (compression == COMPRESSION_JPEG)
            TIFFSetField(in, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        TIFF *out = TIFFClientOpen("kept", "w", &kept, keptRead, keptWrite, keptSeek, keptClose, keptSize, keptMap,
                                   keptUnmap);
        TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, bits);
        TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, spp);
        TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(out, TIFFTAG_PHOTOMETRIC, spp == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
        TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(out, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, rows);
        const tmsize_t size = TIFFStripSize(in);
        const size_t rowBytes = size_t(width) * spp * bits / 8;
        const size_t stripBytes = size_t(size);
        std::vector<uchar> strip(stripBytes), copy(stripBytes), differenced(stripBytes);
        kept.reserve(int(size));
        for (tstrip_t s = 0; s < TIFFNumberOfStrips(in); ++s) {
            const tmsize_t bytes = TIFFReadEncodedStrip(in, s, strip.data(), size);
            if (bytes <= 0)
                return QStringLiteral("%1 strip %2 not decoded").arg(path).arg(s);
            copy = strip;
            kept.resize(0);
            QElapsedTimer timer;
            timer.start();
            TIFFWriteEncodedStrip(out, s, copy.data(), bytes);
            theirs += timer.nsecsElapsed() / 1e9;
            timer.restart();
            for (size_t r = 0; r < size_t(bytes) / rowBytes; ++r)
                LzwStrips::difference(strip.data() + r * rowBytes, differenced.data() + r * rowBytes, rowBytes, spp);
            const QByteArray mine = encoder.encode(differenced.data(), size_t(bytes));
            ours += timer.nsecsElapsed() / 1e9;
            ++strips;
            samples += bytes;
            coded += mine.size();
            same += mine == kept;
        }
        TIFFClose(out);
        TIFFClose(in);
    }
    QFile load("/proc/loadavg");
    load.open(QIODevice::ReadOnly);
    return QStringLiteral("LZW coders alone (%1 strips, %2 MB of samples): libtiff %3 s, ours %4 s, ratio %5x; "
                          "%6 of %1 strips the same bytes (%7 MB); load %8")
        .arg(strips).arg(samples / 1e6, 0, 'f', 1).arg(theirs, 0, 'f', 2).arg(ours, 0, 'f', 2)
        .arg(ours > 0 ? theirs / ours : 0, 0, 'f', 2).arg(same).arg(coded / 1e6, 0, 'f', 2)
        .arg(QString::fromLatin1(load.readAll()).section(' ', 0, 2));
}

int mergeAlone(const QStringList &arguments)
{
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    stCompressionSettings settings;
    settings.tifColor = arguments.value(0).toInt();
    settings.tifBw = arguments.value(1).toInt();
    ImageSettings::setCompression(settings);
    QElapsedTimer timer;
    timer.start();
    const bool merged = ImageMagickHelper::imagesToMultiPageTif(arguments.mid(4), arguments.value(2));
    const double seconds = timer.nsecsElapsed() / 1e9;
    QFile report(arguments.value(3));
    if (report.open(QIODevice::WriteOnly))
        report.write(QByteArray::number(seconds, 'f', 4));
    return merged ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    startImageLibrary(argv[0], VORN_BIN_DIR "/magick");
    qSetMessagePattern("%{if-critical}%{message}%{endif}");
    if (argc > 4 && QByteArray(argv[1]) == "--merge")
        return mergeAlone(app.arguments().mid(2));
    const int count = argc > 1 && QString(argv[1]).toInt() > 0 ? QString(argv[1]).toInt() : 200;
    QList<Shape> shapes = {
        {"bilevel Group 4", BenchPages::Bilevel, "g4", 12, 8, QString(), "CCITT Group 4", true, true},
        {"grey LZW", BenchPages::Grey, "lzw:2", 15, 8, QString(), "LZW", true, true},
        {"colour LZW", BenchPages::Colour, "lzw:2", 15, 8, QString(), "LZW", true, true},
        // tiffcp encodes the pages again at the quality the settings give (its own is 75).
        {"colour JPEG", BenchPages::Colour, "jpeg:85", 12, 8, "jpeg:85", "JPEG", false, true},
        {"colour JPEG as LZW", BenchPages::Colour, "jpeg:85", 15, 8, "lzw:2", "LZW", true, true},
    };
    if (argc > 4 && QByteArray(argv[1]) == "--pages") {
        const QStringList pages = makePages(argv[4], shapes.value(QString(argv[2]).toInt()), QString(argv[3]).toInt());
        out << pages.join('\n') << "\n";
        return 0;
    }
    QTemporaryDir dir;
    out << QStringLiteral("TIFF merge of %1 single-page TIFF files on one thread against tiffcp (one process)\n").arg(count);
    QMap<QString, QStringList> made;
    for (const Shape &shape : shapes) {
        if (!made.contains(shape.stored + QString::number(shape.kind)))
            made.insert(shape.stored + QString::number(shape.kind), makePages(dir.path(), shape, count));
        const QStringList pages = made.value(shape.stored + QString::number(shape.kind));
        qint64 sources = 0;
        for (const QString &page : pages)
            sources += QFileInfo(page).size();
        const QString ours = dir.filePath("ours.tif");
        const QString theirs = dir.filePath("tiffcp.tif");
        QFile::remove(ours);
        QFile::remove(theirs);
        QTemporaryFile mergeTime;
        mergeTime.open();
        Side our = measure([&] {
            return BenchProcess::runTool(QCoreApplication::applicationFilePath(),
                                         QStringList{"--merge", QString::number(shape.tifColor),
                                                     QString::number(shape.tifBw), ours, mergeTime.fileName()} + pages);
        });
        const double merging = mergeTime.readAll().toDouble();
        Side peer = measure([&] {
            const QStringList compression = shape.peer.isEmpty() ? QStringList() : QStringList{"-c", shape.peer};
            return BenchProcess::runTool("tiffcp", compression + pages + QStringList{theirs}) && BenchProcess::syncedToDisk(theirs);
        });
        our.ok = our.ok && check(ours, pages, shape, shape.copied, &our.checked);
        peer.ok = peer.ok && check(theirs, pages, shape, shape.lossless, &peer.checked);
        QFile load("/proc/loadavg");
        load.open(QIODevice::ReadOnly);
        const bool compared = our.ok && peer.ok;
        const auto ratio = [compared](double value) {
            return compared ? QStringLiteral("ratio %1x").arg(value, 0, 'f', 2) : QStringLiteral("no ratio (an output failed its check)");
        };
        out << QStringLiteral("%1 (sources %2 MB): ours %3 s%4, tiffcp %5 s%6, %7; processor time ours %8 s, tiffcp %9 s, %10; "
                              "file ours %11 MB, tiffcp %12 MB (%13x); load %14\n")
                   .arg(shape.name)
                   .arg(sources / 1e6, 0, 'f', 2)
                   .arg(our.wall, 0, 'f', 2).arg(our.ok ? "" : " FAILED")
                   .arg(peer.wall, 0, 'f', 2).arg(peer.ok ? "" : " FAILED")
                   .arg(ratio(peer.wall / our.wall))
                   .arg(our.processor, 0, 'f', 2).arg(peer.processor, 0, 'f', 2)
                   .arg(ratio(peer.processor / our.processor))
                   .arg(QFileInfo(ours).size() / 1e6, 0, 'f', 2)
                   .arg(QFileInfo(theirs).size() / 1e6, 0, 'f', 2)
                   .arg(double(QFileInfo(ours).size()) / std::max<qint64>(1, QFileInfo(theirs).size()), 0, 'f', 3)
                   .arg(QString::fromLatin1(load.readAll()).section(' ', 0, 2));
        out << QStringLiteral("    the merge itself: ours %1 s, tiffcp's process %2 s, %3\n")
                   .arg(merging, 0, 'f', 2).arg(peer.wall, 0, 'f', 2)
                   .arg(merging > 0 ? ratio(peer.wall / merging) : QStringLiteral("no ratio (not timed)"));
        out << QStringLiteral("    checked: ours %1; tiffcp %2\n").arg(our.checked, peer.checked);
        if (shape.expected == QLatin1String("LZW"))
            out << "    " << coders(pages) << "\n";
        out.flush();
    }
    return 0;
}
