// A long multi-page TIFF into each writer, frame by frame, in three shapes of volume: A4 colour
// pages at 300 dpi in one TIFF (JPEG strips, as the TIFF merge writes them), typed bilevel pages and
// dense bilevel pages (halftoned pictures, the most symbols a one-bit page gives the PDF writer's
// coder), both in Group 4 as tiffcp writes them, each into a PDF, an OFD and a TIFF merge. Each
// writer runs in a process of its own (this program, started again) so that its peak memory is its
// own; the peak of each is printed beside the limit it must stay under, with the output checked.
// For the bilevel shapes it also prints what coding one page into the PDF writer's picture takes
// at its peak (a process of its own: the page decoded, the kernel's peak reset, the page coded),
// in bytes a pixel beside what the writer counts it at.
//
//   bench_multipage [pages] [threads] [shapes]   (200 pages on 4 threads, colour,bilevel,dense)
//   bench_multipage --coding-peak file.tif       one page's coding peak alone
#include "benchpages.h"
#include "benchprocess.h"
#include "benchthreads.h"
#include "imagemagickhelper.h"
#include "imagesettings.h"
#include "jpegrecoder.h"
#include "pagefile.h"
#include "ofdhelper.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtMath>
#include <QThreadPool>
#include <QtConcurrent>

namespace {

QTextStream out(stdout);

// What a writer may hold at its peak for a volume of pages.
constexpr long limitMb = 400;

QString loadAverage()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    return load.open(QIODevice::ReadOnly) ? QString::fromLatin1(load.readAll()).section(' ', 0, 2) : QString();
}

QString runOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The writer of kind on the one multi-page file, in this process.
int runWriter(const QString &kind, const QString &output, const QString &input)
{
    QString failure;
    bool ok = false;
    if (kind == QLatin1String("pdf"))
        ok = ImageMagickHelper::imagesToPdf({input}, output, &failure);
    else if (kind == QLatin1String("ofd"))
        ok = OFDHelper::imagesToOfd({input}, output, &failure);
    else
        ok = ImageMagickHelper::imagesToMultiPageTif({input}, output, &failure);
    if (!ok)
        fprintf(stderr, "%s\n", qPrintable(failure));
    return ok ? 0 : 1;
}

int pagesOf(const QString &kind, const QString &output)
{
    if (kind == QLatin1String("pdf"))
        return QRegularExpression("Pages:\\s+(\\d+)").match(runOutput("pdfinfo", {output})).captured(1).toInt();
    if (kind == QLatin1String("ofd")) {
        OFDHelper package(output);
        package.load();
        return package.documentCount() == 1 ? package.pageCount(0) : -1;
    }
    return runOutput("tiffinfo", {output}).count("TIFF Directory at offset");
}

// A bilevel page of a picture halftoned by error diffusion: black and white in fine grain
// everywhere, as a photograph scanned in black and white comes.
QImage densePage(int index)
{
    QImage grey(2480, 3508, QImage::Format_Grayscale8);
    quint32 noise = 2166136261u + quint32(index);
    for (int y = 0; y < grey.height(); ++y) {
        uchar *row = grey.scanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            noise = noise * 1664525u + 1013904223u;
            const double shade = 128 + 90 * qSin(x / 41.0 + index) * qCos(y / 57.0) + int(noise >> 28) - 8;
            row[x] = uchar(qBound(0.0, shade, 255.0));
        }
    }
    QImage page = grey.convertToFormat(QImage::Format_Mono, Qt::DiffuseDither);
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    return page;
}

long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The first page of the file decoded by the page reader, then coded as the PDF writer codes a page
// of a multi-page file (a progressive JPEG at ImageMagick's own quality, 92): the peak of the coding
// above the decoded page, from the kernel's peak resident memory reset before it.
int codingPeak(const QString &path)
{
    PageFile file(path);
    QImage page;
    if (!file.isOpen() || !file.read(0, page)) {
        out << "page not read: " << file.reason() << "\n";
        return 1;
    }
    page = PageFile::eightBit(std::move(page));
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) {
        out << "the peak cannot be reset here\n";
        return 1;
    }
    clear.close();
    const long before = statusKb("VmRSS:");
    JpegRecoder::Recoded recoded;
    if (!JpegRecoder::encodeProgressive(page, 92, 1, 1, recoded)) {
        out << "page not coded\n";
        return 1;
    }
    const long peak = statusKb("VmHWM:");
    const double pixels = double(page.width()) * page.height();
    const double decoded = double(page.sizeInBytes());
    const double coding = double(peak - before) * 1024;
    out << QString("%1x%2 %3 page: decoded %4 MB, coding peak %5 MB above it, picture %6 KB; "
                   "%7 bytes a pixel in all\n")
               .arg(page.width()).arg(page.height()).arg(page.format() == QImage::Format_Mono ? "one-bit" : "eight-bit")
               .arg(decoded / (1 << 20), 0, 'f', 1).arg(coding / (1 << 20), 0, 'f', 1).arg(recoded.jpeg.size() >> 10)
               .arg((decoded + coding) / pixels, 0, 'f', 3);
    return 0;
}

// The volume of a shape, made in the folder: each page saved on its own, joined by our TIFF merge
// (colour, as JPEG strips) or by tiffcp in Group 4 (bilevel).
QString makeVolume(const QString &shape, int count, const QTemporaryDir &dir)
{
    const bool colour = shape == QLatin1String("colour");
    QStringList pages;
    for (int i = 0; i < count; ++i)
        pages << dir.filePath(QStringLiteral("%1-%2.%3").arg(shape).arg(i + 1, 4, 10, QLatin1Char('0')).arg(colour ? "jpg" : "tif"));
    // A few distinct pages, copied to the volume's length.
    const int distinct = std::min(count, 6);
    QStringList firsts = pages.mid(0, distinct);
    QtConcurrent::blockingMap(firsts, [&pages, &shape](const QString &path) {
        const int index = pages.indexOf(path);
        if (shape == QLatin1String("colour"))
            BenchPages::typedPage(3 * index).convertToFormat(QImage::Format_RGB888).save(path, "JPG", 85);
        else if (shape == QLatin1String("bilevel"))
            BenchPages::asKind(BenchPages::typedPage(3 * index + 2), BenchPages::Bilevel).save(path, "TIFF");
        else
            densePage(index).save(path, "TIFF");
    });
    for (int i = distinct; i < count; ++i)
        QFile::copy(pages.at(i % distinct), pages.at(i));
    const QString volume = dir.filePath(shape + ".tif");
    bool made = false;
    QString failure;
    if (colour)
        made = ImageMagickHelper::imagesToMultiPageTif(pages, volume, &failure);
    else
        made = BenchProcess::runTool("tiffcp", QStringList{"-c", "g4"} + pages + QStringList{volume});
    for (const QString &page : pages)
        QFile::remove(page);
    if (!made)
        out << "the " << shape << " volume was not made: " << failure << "\n";
    return made ? volume : QString();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 3 && QByteArray(argv[1]) == "--measure")
        return BenchProcess::measureAlone(argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    startImageLibrary(argv[0], VORN_BIN_DIR "/magick");
    qSetMessagePattern("%{if-critical}%{message}%{endif}");
    ImageSettings::setCompression(stCompressionSettings()); // colour TIFF pages as JPEG at 85
    if (argc > 5 && QByteArray(argv[1]) == "--run") {
        QThreadPool::globalInstance()->setMaxThreadCount(std::max(1, QString(argv[3]).toInt()));
        return runWriter(QString(argv[2]), app.arguments().at(4), app.arguments().at(5));
    }
    if (argc > 2 && QByteArray(argv[1]) == "--coding-peak")
        return codingPeak(app.arguments().at(2));
    const int count = argc > 1 ? std::max(2, QString(argv[1]).toInt()) : 200;
    const int threads = argc > 2 && QString(argv[2]).toInt() > 0 ? QString(argv[2]).toInt() : 4;
    const QStringList shapes = QString(argc > 3 ? argv[3] : "colour,bilevel,dense").split(',');
    QThreadPool::globalInstance()->setMaxThreadCount(threads);

    QTemporaryDir dir;
    bool allWithin = true;
    for (const QString &shape : shapes) {
        QElapsedTimer timer;
        timer.start();
        const QString volume = makeVolume(shape, count, dir);
        if (volume.isEmpty())
            return 1;
        out << QString("a TIFF of %1 A4 %2 pages at 300 dpi (%3, %4 MB) made in %5 s; each writer on %6 threads "
                       "in a process of its own\n")
                   .arg(count).arg(shape).arg(shape == "colour" ? "JPEG strips" : "Group 4")
                   .arg(QFileInfo(volume).size() >> 20).arg(timer.elapsed() / 1000.0, 0, 'f', 1).arg(threads);
        if (shape != QLatin1String("colour")) {
            out << "  one page coded alone: ";
            out.flush();
            out << runOutput(QCoreApplication::applicationFilePath(), {QStringLiteral("--coding-peak"), volume});
        }
        out.flush();
        for (const QString &kind : {QStringLiteral("pdf"), QStringLiteral("ofd"), QStringLiteral("tif")}) {
            const QString output = dir.filePath(QStringLiteral("out.") + kind);
            const QString before = loadAverage();
            BenchProcess::largestToolKb = 0;
            timer.restart();
            const bool ok = BenchProcess::runTool(
                QCoreApplication::applicationFilePath(),
                {QStringLiteral("--run"), kind, QString::number(threads), output, volume}, true);
            const double seconds = timer.elapsed() / 1000.0;
            const long peakMb = BenchProcess::largestToolKb >> 10;
            const int written = ok ? pagesOf(kind, output) : 0;
            const bool within = ok && written == count && peakMb < limitMb;
            allWithin = allWithin && within;
            out << QString("%1-page %2 TIFF into %3: %4 s, %5 pages/s, peak %6 MB (limit %7 MB) %8; %9 pages written; "
                           "load %10\n")
                       .arg(count).arg(shape).arg(kind.toUpper(), -3).arg(seconds, 0, 'f', 1).arg(count / seconds, 0, 'f', 1)
                       .arg(peakMb).arg(limitMb).arg(within ? "within" : "NOT WITHIN").arg(written).arg(before);
            out.flush();
            QFile::remove(output);
        }
        QFile::remove(volume);
    }
    return allWithin ? 0 : 1;
}
