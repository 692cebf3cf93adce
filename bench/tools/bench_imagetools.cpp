// The batch image tools at archive scale: 200 A4 300-dpi JPEG pages in four folders, converted per
// file to TIF (mode 1) and PDF (mode 2), merged per folder to a multi-page TIF (mode 7), a PDF
// (mode 8) and an OFD (mode 10), joined in pairs and split in halves, each beside the nearest
// Debian tool doing the same work on the same files: `convert` for TIF, multi-page TIF, `+append`
// and `-crop`, `img2pdf` for the PDFs (and, as the nearest, for the OFD). Like with like: our job
// runs as the tool runs it (the global pool at the thread count given, 8 by default), the tools as
// many processes side by side as we use threads (as xargs -P would), every ImageMagick on one core;
// both sides' outputs are checked. The multi-page TIF peer merges its folders one at a time on all
// those cores (side by side, four converts would hold some 13 GB of decoded pages). Our job runs in a process of its own so that its peak memory is
// its own; for the tools the largest single process is given.
//
//   bench_imagetools [pages] [threads] [stages]   (200 pages on 8 threads by default; stages a comma
//   list of 1, 2, 7, 8, 10, join, split, all of them by default)
#include "batchconvert.h"
#include "benchenv.h"
#include "benchpages.h"
#include "benchprocess.h"
#include "imagemagickhelper.h"
#include "imaging/benchthreads.h"
#include "splitjoin.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QSet>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>

using BenchProcess::largestToolKb;
using BenchProcess::runTool;
using BenchProcess::sideBySide;

namespace {

QTextStream out(stdout);

QString output(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Four folders of typed archive pages in full colour, saved as scanned JPEGs.
QList<QStringList> makeFolders(const QString &root, int count)
{
    QList<QStringList> folders;
    QStringList all;
    for (int f = 0; f < 4; ++f) {
        QDir().mkpath(QStringLiteral("%1/F%2").arg(root).arg(f + 1));
        folders << QStringList();
    }
    for (int i = 0; i < count; ++i) {
        const int f = i * 4 / count;
        folders[f] << QStringLiteral("%1/F%2/%3.jpg").arg(root).arg(f + 1).arg(i + 1, 4, 10, QLatin1Char('0'));
        all << folders[f].last();
    }
    QtConcurrent::blockingMap(all, [&all](const QString &path) {
        BenchPages::typedPage(all.indexOf(path)).save(path, "JPG", 85);
    });
    return folders;
}

// Our job alone, in this program started again: "--stage <name> <root> <target> <threads>".
int runStage(const QStringList &arguments)
{
    const QString stage = arguments.value(0);
    const QString root = arguments.value(1);
    const QString target = arguments.value(2);
    QThreadPool::globalInstance()->setMaxThreadCount(std::max(1, arguments.value(3).toInt()));
    const std::atomic<bool> cancelled{false};
    if (stage == "join" || stage == "split") {
        SplitJoin::Walk walk({root, target, 1, 300, true, false}, cancelled, nullptr);
        stage == "join" ? walk.join() : walk.split();
        return walk.failures().isEmpty() ? 0 : 1;
    }
    BatchConvert::Walk walk({root, target, stage.toInt(), true}, cancelled, nullptr);
    walk.run();
    return walk.failures().isEmpty() ? 0 : 1;
}

QStringList filesBelow(const QString &folder, const QString &pattern)
{
    QStringList files;
    QDirIterator it(folder, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// Pages of every document below folder and a summary, counted by the Debian readers.
struct Count
{
    int files = 0;
    int pages = 0;
    QSet<QString> kinds;
};

Count tiffs(const QString &folder)
{
    Count c;
    for (const QString &tif : filesBelow(folder, "*.tif")) {
        const QString info = output("tiffinfo", {tif});
        ++c.files;
        c.pages += info.count("TIFF Directory at offset");
        QRegularExpressionMatchIterator it = QRegularExpression("Compression Scheme: (\\S+)").globalMatch(info);
        while (it.hasNext())
            c.kinds << it.next().captured(1);
    }
    return c;
}

// The documents of one kind below folder, each counted by its reader.
Count documents(const QString &folder, const QString &kind, const std::function<int(const QString &)> &pagesOf)
{
    Count c;
    for (const QString &file : filesBelow(folder, "*." + kind.toLower())) {
        ++c.files;
        c.pages += pagesOf(file);
    }
    c.kinds << kind;
    return c;
}

Count pdfs(const QString &folder)
{
    return documents(folder, "PDF", [](const QString &pdf) {
        return QRegularExpression("Pages:\\s+(\\d+)").match(output("pdfinfo", {pdf})).captured(1).toInt();
    });
}

Count ofds(const QString &folder)
{
    return documents(folder, "OFD", [](const QString &ofd) {
        return output("unzip", {"-Z1", ofd}).count(QRegularExpression("Pages/Page_\\d+/Content.xml"));
    });
}

// JPEG outputs and their widths.
Count jpegs(const QString &folder)
{
    Count c;
    for (const QString &jpg : filesBelow(folder, "*.jpg")) {
        ++c.files;
        ++c.pages;
        c.kinds << output("identify", {"-format", "%m %w", jpg});
    }
    return c;
}

QString describe(const Count &c)
{
    QStringList kinds = c.kinds.values();
    kinds.sort();
    return QString("%1 files, %2 pages (%3)").arg(c.files).arg(c.pages).arg(kinds.join(", "));
}

struct Stage
{
    QString name;
    QString ours;                       // the stage argument of our job
    QString toolName;
    std::function<bool(const QString &target)> tool;
    std::function<Count(const QString &)> count;
    std::function<Count(const QString &)> toolCount;
    int files;                          // outputs expected on each side
    int pages;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc > 3 && QByteArray(argv[1]) == "--measure")
        return BenchProcess::measureAlone(argv);
    // Every ImageMagick works on one core (ours inside each of our threads, the tools' in each
    // process), with the suite's policy.
    limitImageThreads(1, qEnvironmentVariableIsEmpty("MAGICK_CONFIGURE_PATH") ? VORN_BIN_DIR "/magick"
                                                                               : qgetenv("MAGICK_CONFIGURE_PATH").constData());
    QTemporaryDir runtime;
    BenchEnv::useOwnRuntime(runtime);
    QGuiApplication app(argc, argv);
    ImageMagickHelper::initImageLibrary(argv[0]);
    qSetMessagePattern("%{if-critical}%{message}%{endif}");
    if (argc > 2 && QByteArray(argv[1]) == "--stage")
        return runStage(app.arguments().mid(2));

    const int count = argc > 1 ? std::max(4, QString(argv[1]).toInt()) : 200;
    const int threads = argc > 2 && QString(argv[2]).toInt() > 0 ? QString(argv[2]).toInt() : 8;
    const QStringList chosen = argc > 3 ? QString(argv[3]).split(',', Qt::SkipEmptyParts) : QStringList();
    QThreadPool::globalInstance()->setMaxThreadCount(threads);

    QTemporaryDir dir;
    const QString root = dir.filePath("scan");
    QElapsedTimer timer;
    timer.start();
    const QList<QStringList> folders = makeFolders(root, count);
    QStringList pages;
    for (const QStringList &folder : folders)
        pages << folder;
    out << QString("%1 A4 JPEG pages at 300 dpi in 4 folders made in %2 s; our job on %3 threads, the tools as %3 "
                   "processes at a time, ImageMagick on one core in each\n")
               .arg(count).arg(timer.elapsed() / 1000.0, 0, 'f', 1).arg(threads);
    out.flush();

    const auto perFile = [&](const QString &target, const QString &ext, const std::function<QStringList(const QString &, const QString &)> &args,
                             const QString &program) {
        return sideBySide(pages.size(), [&](int i) {
            const QFileInfo page(pages.at(i));
            const QString folder = target + "/" + page.dir().dirName();
            QDir().mkpath(folder);
            return runTool(program, args(page.filePath(), folder + "/" + page.completeBaseName() + ext), true);
        });
    };
    const auto perFolder = [&](const QString &target, const QString &ext, const std::function<QStringList(const QStringList &, const QString &)> &args,
                               const QString &program) {
        return sideBySide(folders.size(), [&](int f) {
            QDir().mkpath(target);
            return runTool(program, args(folders.at(f), QString("%1/F%2%3").arg(target).arg(f + 1).arg(ext)), true);
        });
    };
    const QStringList jpegTiff{"-compress", "JPEG", "-quality", "85"};
    const int pairs = count / 2; // each folder has an even number of pages when count is a multiple of 8
    QList<Stage> stages{
        {"mode 1 TIF per file", "1", "convert loop",
         [&](const QString &t) { return perFile(t, ".tif", [&](const QString &in, const QString &o) { return QStringList{in} + jpegTiff + QStringList{o}; }, "convert"); },
         tiffs, tiffs, count, count},
        {"mode 2 PDF per file", "2", "img2pdf loop",
         [&](const QString &t) { return perFile(t, ".pdf", [](const QString &in, const QString &o) { return QStringList{"-o", o, in}; }, "img2pdf"); },
         pdfs, pdfs, count, count},
        {"mode 7 TIF per folder", "7", "convert",
         [&](const QString &t) {
             // convert holds every page of a document decoded: the folders go one at a time, each
             // convert with ImageMagick on as many cores as we use threads.
             limitImageThreads(threads, qgetenv("MAGICK_CONFIGURE_PATH").constData());
             QDir().mkpath(t);
             bool ok = true;
             for (int f = 0; f < folders.size(); ++f)
                 ok = runTool("convert", folders.at(f) + jpegTiff + QStringList{QString("%1/F%2.tif").arg(t).arg(f + 1)}, true) && ok;
             limitImageThreads(1, qgetenv("MAGICK_CONFIGURE_PATH").constData());
             return ok;
         },
         tiffs, tiffs, 4, count},
        {"mode 8 PDF per folder", "8", "img2pdf",
         [&](const QString &t) { return perFolder(t, ".pdf", [](const QStringList &in, const QString &o) { return QStringList{"-o", o} + in; }, "img2pdf"); },
         pdfs, pdfs, 4, count},
        {"mode 10 OFD per folder", "10", "img2pdf",
         [&](const QString &t) { return perFolder(t, ".pdf", [](const QStringList &in, const QString &o) { return QStringList{"-o", o} + in; }, "img2pdf"); },
         ofds, pdfs, 4, count},
        {"join in pairs", "join", "convert +append",
         [&](const QString &t) {
             return sideBySide(pairs, [&](int k) {
                 const QFileInfo first(pages.at(2 * k));
                 const QString folder = t + "/" + first.dir().dirName();
                 QDir().mkpath(folder);
                 return runTool("convert", {pages.at(2 * k), pages.at(2 * k + 1), "+append", folder + "/" + first.fileName()}, true);
             });
         },
         jpegs, jpegs, pairs, pairs},
        {"split in halves", "split", "convert -crop",
         [&](const QString &t) {
             return perFile(t, "-%d.jpg", [](const QString &in, const QString &o) {
                 return QStringList{in, "-crop", "50%x100%", "+repage", "-quality", "85", o};
             }, "convert");
         },
         jpegs, jpegs, 2 * count, 2 * count},
    };

    for (const Stage &stage : stages) {
        if (!chosen.isEmpty() && !chosen.contains(stage.ours))
            continue;
        const QString ours = dir.filePath("ours-" + stage.ours);
        const QString tool = dir.filePath("tool-" + stage.ours);
        QDir().mkpath(ours);
        QDir().mkpath(tool);
        largestToolKb = 0;
        timer.restart();
        const bool oursRan = runTool(QCoreApplication::applicationFilePath(),
                                     {"--stage", stage.ours, root, ours, QString::number(threads)}, true);
        const double oursTime = timer.nsecsElapsed() / 1e9;
        const long oursKb = largestToolKb.exchange(0);
        timer.restart();
        const bool toolRan = stage.tool(tool);
        const double toolTime = timer.nsecsElapsed() / 1e9;
        const long toolKb = largestToolKb.exchange(0);
        const Count oursCount = stage.count(ours);
        const Count toolCount = stage.toolCount(tool);
        const bool oursOk = oursRan && oursCount.files == stage.files && oursCount.pages == stage.pages;
        const bool toolOk = toolRan && toolCount.files == stage.files && toolCount.pages == stage.pages;
        out << QString("%1 ours %2 pages/s (%3 s, peak %4 MB)%5   %6 %7 pages/s (%8 s, largest process %9 MB)%10   "
                       "ours/tool %11x\n")
                   .arg(stage.name, -22)
                   .arg(count / oursTime, 0, 'f', 2).arg(oursTime, 0, 'f', 1).arg(oursKb >> 10)
                   .arg(oursOk ? "" : " CHECK FAILED")
                   .arg(stage.toolName).arg(count / toolTime, 0, 'f', 2).arg(toolTime, 0, 'f', 1).arg(toolKb >> 10)
                   .arg(toolOk ? "" : " CHECK FAILED")
                   .arg(toolTime / oursTime, 0, 'f', 2);
        out << QString("    checked: ours %1; %2 %3\n").arg(describe(oursCount), stage.toolName, describe(toolCount));
        out.flush();
        QDir(ours).removeRecursively();
        QDir(tool).removeRecursively();
    }
    return 0;
}
