// Page throughput of the image library against the nearest Debian tools, on the same generated A4
// pages at 300 dpi: deskew (convert -deskew), black border removal (convert -trim), images to PDF
// (img2pdf) and images to one multi-page TIFF (convert). Our side works on pages in parallel; each
// tool runs as it is used, one call per page or one call for the document.
//
//   bench_imaging [pages] [threads] [stage]   (200 pages, all cores, all stages by default; the
//                                             stages are deskew, borders, pdf, tiff)
#include "imageconversions.h"
#include "imagehelper.h"
#include "imagemagickhelper.h"
#include "imagesettings.h"
#include "testpages.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QtConcurrent>

#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <functional>

namespace {

QTextStream out(stdout);

// A page of text turned by a few degrees; every other page has a black band along its left edge.
cv::Mat benchPage(int index)
{
    cv::Mat page = TestPages::turned(TestPages::textPage(cv::Size(2480, 3508), unsigned(index + 1)),
                                     ((index * 37) % 61 - 30) / 10.0);
    if (index % 2 == 0)
        page(cv::Rect(0, 0, 40, page.rows)).setTo(cv::Scalar::all(0));
    return page;
}

QStringList makePages(const QString &folder, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << QStringLiteral("%1/page%2.jpg").arg(folder).arg(i + 1, 4, 10, QLatin1Char('0'));
    QtConcurrent::blockingMap(paths, [&paths](const QString &path) {
        Magick::Image image = CVMat2Magick(benchPage(paths.indexOf(path)));
        ImageMagickHelper::saveImage(path, image, 300, 6);
    });
    return paths;
}

bool runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

double seconds(const std::function<bool()> &work, bool &ok)
{
    QElapsedTimer timer;
    timer.start();
    ok = work();
    return timer.nsecsElapsed() / 1e9;
}

void report(const QString &stage, int pages, const std::function<bool()> &ours, const QString &toolName,
            const std::function<bool()> &tool)
{
    bool oursOk = false;
    bool toolOk = false;
    const double oursTime = seconds(ours, oursOk);
    const double toolTime = seconds(tool, toolOk);
    out << QString("%1  ours %2 pages/s (%3 s)%4   %5 %6 pages/s (%7 s)%8   ratio %9x\n")
               .arg(stage, -22)
               .arg(pages / oursTime, 0, 'f', 2)
               .arg(oursTime, 0, 'f', 1)
               .arg(oursOk ? "" : " FAILED")
               .arg(toolName)
               .arg(pages / toolTime, 0, 'f', 2)
               .arg(toolTime, 0, 'f', 1)
               .arg(toolOk ? "" : " FAILED")
               .arg(toolTime / oursTime, 0, 'f', 2);
    out.flush();
}

// Runs one page operation of ours over all pages side by side, writing each result as a JPEG.
bool eachPage(const QStringList &pages, const QString &folder, const std::function<cv::Mat(const cv::Mat &)> &operation)
{
    std::atomic<int> failures{0};
    QtConcurrent::blockingMap(pages, [&](const QString &path) {
        const cv::Mat page = cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_COLOR);
        Magick::Image result = CVMat2Magick(operation(page));
        if (!ImageMagickHelper::saveImage(folder + "/" + QFileInfo(path).fileName(), result, 300, 6))
            ++failures;
    });
    return failures == 0;
}

// Runs the tool once per page, one page after another.
bool eachPageByTool(const QStringList &pages, const QString &folder, const QStringList &arguments)
{
    for (const QString &path : pages) {
        if (!runTool("convert", QStringList{path} + arguments + QStringList{folder + "/" + QFileInfo(path).fileName()}))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The pages are far beyond the system ImageMagick policy; the tools get our policy too.
    if (qEnvironmentVariableIsEmpty("MAGICK_CONFIGURE_PATH"))
        qputenv("MAGICK_CONFIGURE_PATH", VORN_BIN_DIR "/magick");
    ImageMagickHelper::initImageLibrary(argv[0]);
    qSetMessagePattern("%{if-warning}%{message}%{endif}%{if-critical}%{message}%{endif}");
    const int count = argc > 1 ? QString(argv[1]).toInt() : 200;
    if (argc > 2 && QString(argv[2]).toInt() > 0)
        QThreadPool::globalInstance()->setMaxThreadCount(QString(argv[2]).toInt());
    const QString only = argc > 3 ? QString(argv[3]) : QString();
    const auto wanted = [&only](const char *stage) { return only.isEmpty() || only == stage; };

    QTemporaryDir dir;
    QDir(dir.path()).mkpath("ours");
    QDir(dir.path()).mkpath("tool");
    const QString ours = dir.filePath("ours");
    const QString tool = dir.filePath("tool");
    QElapsedTimer timer;
    timer.start();
    const QStringList pages = makePages(dir.path(), count);
    out << QString("%1 A4 pages at 300 dpi made in %2 s; %3 worker threads\n")
               .arg(count).arg(timer.elapsed() / 1000.0, 0, 'f', 1).arg(QThreadPool::globalInstance()->maxThreadCount());

    if (wanted("deskew"))
        report("deskew", count, [&] { return eachPage(pages, ours, [](const cv::Mat &p) { return ImageHelper::deskew(p, 2); }); },
           "convert -deskew", [&] { return eachPageByTool(pages, tool, {"-deskew", "40%"}); });
    if (wanted("borders"))
        report("black borders", count,
           [&] { return eachPage(pages, ours, [](const cv::Mat &p) { return ImageHelper::removeBlackBorders(p); }); },
           "convert -trim", [&] { return eachPageByTool(pages, tool, {"-fuzz", "30%", "-trim", "+repage"}); });
    if (wanted("pdf"))
        report("images to PDF", count, [&] { return ImageMagickHelper::imagesToPdf(pages, ours + "/all.pdf"); },
           "img2pdf", [&] { return runTool("img2pdf", QStringList{"-o", tool + "/all.pdf"} + pages); });
    if (wanted("tiff"))
        report("images to TIFF", count, [&] { return ImageMagickHelper::imagesToMultiPageTif(pages, ours + "/all.tif"); },
           "convert", [&] { return runTool("convert", pages + QStringList{tool + "/all.tif"}); });
    return 0;
}
