// OFD writing throughput on the same generated A4 JPEG pages at 300 dpi: the pages into one OFD,
// one OFD per page (as the batch conversion tool runs them, on the worker pool) and the merge of
// all pages, beside `zip -r` of the same files (the floor: every OFD stores the pictures deflated
// as they are) and `img2pdf` (which also copies JPEG data unchanged). Every output is checked.
//
//   bench_ofd [pages] [threads]   (200 pages and all cores by default)
#include "imagemagickhelper.h"
#include "ofdhelper.h"
#include "benchenv.h"
#include "ofdbenchpages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>
#include <QtConcurrent>

#include <functional>

namespace {

QTextStream out(stdout);

QString runTool(const QString &program, const QStringList &arguments, const QString &folder = QString(),
                bool *ok = nullptr)
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(-1);
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput());
}

int ofdPages(const QString &ofd)
{
    OFDHelper helper(ofd);
    return helper.documentCount() == 1 ? helper.pageCount(0) : -1;
}

struct Result
{
    QString name;
    double seconds = 0;
    bool checked = false;
};

Result measure(const QString &name, const std::function<bool()> &work, const std::function<bool()> &check)
{
    QElapsedTimer timer;
    timer.start();
    const bool worked = work();
    Result result{name, timer.nsecsElapsed() / 1e9, false};
    result.checked = worked && check();
    out << QString("  %1 done in %2 s\n").arg(name).arg(result.seconds, 0, 'f', 2);
    out.flush();
    return result;
}

qint64 folderSize(const QString &folder)
{
    qint64 total = 0;
    for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files))
        total += file.size();
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    // The counter and the merge work in fixed folders of the runtime folder: use one of our own.
    QTemporaryDir runtime;
    BenchEnv::useOwnRuntime(runtime);
    if (qEnvironmentVariableIsEmpty("MAGICK_CONFIGURE_PATH"))
        qputenv("MAGICK_CONFIGURE_PATH", VORN_BIN_DIR "/magick");
    ImageMagickHelper::initImageLibrary(argv[0]);
    QGuiApplication app(argc, argv);
    qSetMessagePattern("%{if-critical}%{message}%{endif}");
    const int count = argc > 1 ? QString(argv[1]).toInt() : 200;
    if (argc > 2 && QString(argv[2]).toInt() > 0)
        QThreadPool::globalInstance()->setMaxThreadCount(QString(argv[2]).toInt());
    const int threads = QThreadPool::globalInstance()->maxThreadCount();

    QTemporaryDir dir;
    const QString pagesDir = dir.filePath("pages");
    const QString perPage = dir.filePath("per-page");
    QDir().mkpath(pagesDir);
    QDir().mkpath(perPage);
    QElapsedTimer timer;
    timer.start();
    const QStringList pages = makeJpegPages(pagesDir, count);
    out << QString("%1 A4 JPEG pages at 300 dpi (%2 MB) made in %3 s; %4 worker threads\n")
               .arg(count)
               .arg(folderSize(pagesDir) / 1e6, 0, 'f', 1)
               .arg(timer.elapsed() / 1000.0, 0, 'f', 1)
               .arg(threads);
    out.flush();

    QList<Result> results;
    const QString zipFile = dir.filePath("pages.zip");
    results << measure("zip -r (the floor)", [&] {
        bool ok = false;
        runTool("zip", {"-r", "-q", zipFile, "pages"}, dir.path(), &ok);
        return ok;
    }, [&] { return runTool("unzip", {"-Z1", zipFile}).count(".jpg") == count; });
    const QString one = dir.filePath("one.ofd");
    results << measure("images to one OFD", [&] { return OFDHelper::imagesToOfd(pages, one); },
                       [&] { return ofdPages(one) == count; });
    results << measure("one OFD per image", [&] {
        QtConcurrent::blockingMap(pages, [&](const QString &page) {
            OFDHelper::imagesToOfd({page}, perPage + "/" + QFileInfo(page).completeBaseName() + ".ofd");
        });
        return true;
    }, [&] {
        const QFileInfoList written = QDir(perPage).entryInfoList({"*.ofd"}, QDir::Files);
        if (written.size() != count)
            return false;
        for (const QFileInfo &file : written) {
            if (ofdPages(file.absoluteFilePath()) != 1)
                return false;
        }
        return true;
    });
    const QString merged = dir.filePath("merged.ofd");
    results << measure("merge into one OFD", [&] { return OFDHelper::mergeImagesToOfd(pages, merged); },
                       [&] { return ofdPages(merged) == count; });
    const QString pdf = dir.filePath("pages.pdf");
    results << measure("img2pdf", [&] {
        bool ok = false;
        runTool("img2pdf", QStringList{"-o", pdf} + pages, QString(), &ok);
        return ok;
    }, [&] {
        return QRegularExpression("Pages:\\s+(\\d+)").match(runTool("pdfinfo", {pdf})).captured(1).toInt() == count;
    });

    const double floor = results.first().seconds;
    for (const Result &result : results) {
        out << QString("%1 %2 pages/s (%3 s)  %4x the time of zip -r%5\n")
                   .arg(result.name, -22)
                   .arg(count / result.seconds, 7, 'f', 1)
                   .arg(result.seconds, 0, 'f', 2)
                   .arg(result.seconds / floor, 0, 'f', 2)
                   .arg(result.checked ? "" : "   OUTPUT CHECK FAILED");
    }
    out.flush();
    for (const Result &result : results) {
        if (!result.checked)
            return 1;
    }
    return 0;
}
