// OFD writing throughput on the same generated A4 JPEG pages at 300 dpi: the pages into one OFD,
// one OFD per page (as the batch conversion tool runs them, on the worker pool) and the merge of
// all pages, beside `zip -r` of the same files (the floor: every OFD stores the pictures deflated
// as they are) and `img2pdf` (which also copies JPEG data unchanged). Every output is checked, and
// a ratio to a peer is printed only when both outputs passed their checks and ours ran on as many
// cores as the peers (one: zip and img2pdf use one); on more threads the figures stand alone.
//
//   bench_ofd [pages] [threads]   (200 pages and one worker thread by default)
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
    // Set before any conversion starts: the conversions size their own page workers by it.
    QThreadPool::globalInstance()->setMaxThreadCount(argc > 2 && QString(argv[2]).toInt() > 0 ? QString(argv[2]).toInt() : 1);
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

    // The peers run on one core: a ratio compares like with like only when ours did too, and only
    // outputs that passed their checks are compared at all.
    const Result &floor = results.first();
    const Result &img2pdf = results.last();
    const auto ratio = [threads](const Result &ours, const Result &peer) {
        if (&ours == &peer)
            return QString();
        if (threads != 1)
            return QStringLiteral("  (no ratio to %1: %2 threads against its one)").arg(peer.name.section(' ', 0, 0)).arg(threads);
        if (!ours.checked || !peer.checked)
            return QStringLiteral("  (no ratio to %1: an output failed its check)").arg(peer.name.section(' ', 0, 0));
        return QStringLiteral("  %1x the time of %2").arg(ours.seconds / peer.seconds, 0, 'f', 2).arg(peer.name.section(' ', 0, 1));
    };
    for (const Result &result : results) {
        const bool peer = &result == &floor || &result == &img2pdf;
        out << QString("%1 %2 pages/s (%3 s)%4%5%6\n")
                   .arg(result.name, -22)
                   .arg(count / result.seconds, 7, 'f', 1)
                   .arg(result.seconds, 0, 'f', 2)
                   .arg(peer ? QString() : ratio(result, floor))
                   .arg(peer ? QString() : ratio(result, img2pdf))
                   .arg(result.checked ? "" : "   OUTPUT CHECK FAILED");
    }
    out.flush();
    for (const Result &result : results) {
        if (!result.checked)
            return 1;
    }
    return 0;
}
