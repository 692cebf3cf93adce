// A long multi-page TIFF into each writer, frame by frame: a volume of A4 colour pages at 300 dpi in
// one TIFF (JPEG strips, as the TIFF merge writes them) into a PDF, an OFD and a TIFF merge. Each
// writer runs in a process of its own (this program, started again) so that its peak memory is its
// own; the peak of each is printed beside the limit it must stay under, with the output checked.
//
//   bench_multipage [pages] [threads]   (200 pages on 4 threads by default)
#include "benchpages.h"
#include "benchprocess.h"
#include "benchthreads.h"
#include "imagemagickhelper.h"
#include "imagesettings.h"
#include "ofdhelper.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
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
    const int count = argc > 1 ? std::max(2, QString(argv[1]).toInt()) : 200;
    const int threads = argc > 2 && QString(argv[2]).toInt() > 0 ? QString(argv[2]).toInt() : 4;
    QThreadPool::globalInstance()->setMaxThreadCount(threads);

    QTemporaryDir dir;
    QElapsedTimer timer;
    timer.start();
    // A few distinct colour pages, copied to the volume's length, merged into one TIFF.
    QStringList pages;
    for (int i = 0; i < count; ++i)
        pages << dir.filePath(QStringLiteral("page%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0')));
    QtConcurrent::blockingMap(pages, [&pages](const QString &path) {
        const int index = pages.indexOf(path);
        if (index < 6)
            BenchPages::typedPage(3 * index).convertToFormat(QImage::Format_RGB888).save(path, "JPG", 85);
    });
    for (int i = 6; i < count; ++i)
        QFile::copy(pages.at(i % 6), pages.at(i));
    const QString volume = dir.filePath("volume.tif");
    QString failure;
    if (!ImageMagickHelper::imagesToMultiPageTif(pages, volume, &failure)) {
        out << "the volume was not made: " << failure << "\n";
        return 1;
    }
    for (const QString &page : pages)
        QFile::remove(page);
    out << QString("a TIFF of %1 A4 colour pages at 300 dpi (JPEG strips, %2 MB) made in %3 s; each writer on %4 threads "
                   "in a process of its own\n")
               .arg(count).arg(QFileInfo(volume).size() >> 20).arg(timer.elapsed() / 1000.0, 0, 'f', 1).arg(threads);
    out.flush();

    bool allWithin = true;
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
        out << QString("%1-page TIFF into %2: %3 s, %4 pages/s, peak %5 MB (limit %6 MB) %7; %8 pages written; load %9\n")
                   .arg(count).arg(kind.toUpper(), -3).arg(seconds, 0, 'f', 1).arg(count / seconds, 0, 'f', 1)
                   .arg(peakMb).arg(limitMb).arg(within ? "within" : "NOT WITHIN").arg(written).arg(before);
        out.flush();
        QFile::remove(output);
    }
    return allWithin ? 0 : 1;
}
