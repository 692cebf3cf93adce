// Batch image processing in the offscreen main window on generated A4 colour pages at 300 dpi (JPEG
// of text, a photograph-like area and paper grain, slightly skewed and framed by a dark scan
// border): the batch worker with one thread, files in order and its 5 ms pause per file, running
// 向右旋转; then 自动纠斜 with 去黑边; the
// page-number pass; the backup and the one-click restore. Beside it in the same run, on copies of
// the same pages: `mogrify -rotate 90` at the same JPEG quality and thread count, and `cp` of the
// files into a folder. Prints pages per second, seconds per page and the ratios; every output is
// checked (size, readability, bytes after the restore).
//
//   bench_batch [pages] [threads]   (200 pages, 1 thread by default)
#include "../../tests/workstation/mainwindow/mainwindowfixture.h"
#include "testpages.h"
#include "benchthreads.h"
#include "scannedpage.h"

#include "actiontablemodel.h"
#include "imageconversions.h"
#include "imagehelper.h"
#include "imagemagickhelper.h"
#include "mainwindow.h"
#include "settingshelper.h"
#include "uihelper.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QGraphicsTextItem>
#include <QLoggingCategory>
#include <QProcess>
#include <QTextStream>
#include <QThreadPool>

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {

QTextStream out(stdout);

// Turns the generated page by 1.5 degrees and frames it in near-black. The 60 px stroke is centred
// on the image edge, so about half of it falls outside and roughly 30 px of dark border stay
// visible on each side.
cv::Mat skewedScan()
{
    cv::Mat page = ImageHelper::rotateByAngle(scannedPage(), 1.5f);
    // The scanner lid around the paper.
    cv::rectangle(page, cv::Rect(0, 0, page.cols, page.rows), cv::Scalar(20, 20, 20), 60);
    return page;
}

// A file that can't be opened gives an empty array, which never equals a real 16-byte MD5 digest,
// so a missing page can't count as restored while the source itself is readable.
QByteArray digestOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5)
                                          : QByteArray();
}

// Runs a program to its end and reports success. Both variables go into a copy of the environment,
// so the thread limit reaches the child process but leaves this one unchanged.
bool run(const QString &program, const QStringList &arguments, int threads)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MAGICK_THREAD_LIMIT"), QString::number(threads));
    env.insert(QStringLiteral("OMP_NUM_THREADS"), QString::number(threads));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    // The -1 removes QProcess's 30 second default limit, which a long mogrify run could exceed. A
    // program that can't be started also ends here as false.
    return process.waitForFinished(-1) && process.exitCode() == 0;
}

// Gives a stage untouched input under the same names. The old file has to go first, because
// QFile::copy refuses to overwrite and would leave the previous stage's output in place.
void resetPages(const QString &source, const QString &folder, const QStringList &names)
{
    for (const QString &name : names) {
        QFile::remove(folder + '/' + name);
        QFile::copy(source, folder + '/' + name);
    }
}

// Wall time in seconds. Only work finished before step returns is measured, so a step must block
// until its task is done.
double seconds(const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return timer.nsecsElapsed() / 1e9;
}

// Pages whose size is w x h and whose pixels the image library reads.
int pagesOfSize(const QString &folder, const QStringList &names, int w, int h)
{
    int good = 0;
    for (const QString &name : names) {
        stImageInfo info;
        // An unreadable page and one of another size are both simply not counted, so a result
        // below the number of names means that some output is wrong.
        if (ImageMagickHelper::readImageInfo(folder + '/' + name, info) && info.width == w && info.height == h)
            ++good;
    }
    return good;
}

// Picks actions out of the window's batch list in the order of names, not of the list. Each is a
// copy with checked set, so the window's own entries keep their state. A name without a match adds
// nothing and raises no error.
QList<stActionData> actionsNamed(MainWindow &window, const QStringList &names)
{
    QList<stActionData> actions;
    for (const QString &name : names) {
        for (stActionData action : window.batchActions) {
            if (action.actionName == name) {
                action.checked = true;
                actions.append(action);
            }
        }
    }
    return actions;
}

} // namespace

int main(int argc, char **argv)
{
    // atoi gives 0 for text that is not a number, and max lifts that to 1: "abc" means one page,
    // not the default 200. A count of at least 1 also keeps the per-page divisions below from
    // dividing by zero.
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const int threads = argc > 2 ? std::max(1, atoi(argv[2])) : 1;
    limitImageThreads(threads, VORN_BIN_DIR "/magick");
    QTemporaryDir home;
    // Must come before the application and the window exist, so that paths derived from HOME lead
    // into the temporary folder. XDG_CONFIG_HOME would take precedence over HOME for the
    // configuration, hence its removal.
    qputenv("HOME", home.path().toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");
    ProgramFolder program;
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
    ImageMagickHelper::initImageLibrary(argv[0]);
    cv::setNumThreads(threads);

    const QString folder = home.path() + QStringLiteral("/pages");
    const QString tool = home.path() + QStringLiteral("/tool");
    const QString copies = home.path() + QStringLiteral("/copies");
    for (const QString &dir : {folder, tool, copies})
        QDir().mkpath(dir);
    // The page is encoded once and every page of every stage is a copy of this file, so a single
    // size and a single digest serve all the checks.
    const QString source = home.path() + QStringLiteral("/source.jpg");
    {
        Magick::Image image = CVMat2Magick(skewedScan());
        ImageMagickHelper::saveImage(source, image, 300, 6);
    }
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << QStringLiteral("%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
    resetPages(source, folder, names);
    resetPages(source, tool, names);
    stImageInfo sourceInfo;
    ImageMagickHelper::readImageInfo(source, sourceInfo);

    UiHelper::TestPrompter prompter;
    MainWindow window;
    window.resize(1400, 1000);
    window.show();
    QCoreApplication::processEvents();
    window.currentFolderPath = folder;
    window.loadFolder(folder);
    // This list is taken once and reused by the rotation, the deskew and the backup. That works
    // because resetPages puts the files back under the same paths.
    const QList<stFileModelInfo> files = window.fileTableModel->getAllFiles();
    const int w = sourceInfo.width;
    const int h = sourceInfo.height;

    const double rotate = seconds([&] {
        window.runTaskWithWaitingDlg([&] { window.batchProcessImages(files, actionsNamed(window, {"向右旋转"})); },
                                     QString());
    });
    // A quarter turn swaps the sides, so the expected size is h by w.
    const int rotated = pagesOfSize(folder, names, h, w);
    // mogrify overwrites its input, so it gets its own folder. All pages go to one process, which
    // spreads its start-up cost over the whole run.
    QStringList mogrifyArgs = {QStringLiteral("-rotate"), QStringLiteral("90"), QStringLiteral("-quality"),
                               QString::number(compressionParam.jpegQuality)};
    for (const QString &name : names)
        mogrifyArgs << tool + '/' + name;
    bool toolOk = true;
    const double mogrify = seconds([&] { toolOk = run(QStringLiteral("mogrify"), mogrifyArgs, threads); });
    const int toolRotated = pagesOfSize(tool, names, h, w);

    // Without fresh copies the deskew would start from the rotated pages, and its size comparison
    // with the source would mean nothing.
    resetPages(source, folder, names);
    const double deskew = seconds([&] {
        window.runTaskWithWaitingDlg(
            [&] { window.batchProcessImages(files, actionsNamed(window, {"自动纠斜", "去黑边"})); }, QString());
    });
    // A page counts as changed when either side differs from the source. The angle left is not
    // measured.
    int deskewed = 0;
    for (const QString &name : names) {
        stImageInfo info;
        if (ImageMagickHelper::readImageInfo(folder + '/' + name, info) && info.width > 0
            && (info.width != w || info.height != h))
            ++deskewed;
    }

    resetPages(source, folder, names);
    QStringList paths;
    for (const QString &name : names)
        paths << folder + '/' + name;
    window.pageNoTextItem->setPlainText(QStringLiteral("0001"));
    window.pageNoTextItem->setPos(20, 20);
    // Taken after the text and position are set, and stored before the timed stamping starts.
    window.batchPageNumberPlacement = window.pageNumberPlacement();
    const double numbers = seconds([&] {
        window.runTaskWithWaitingDlg([&] { window.batchStampPageNumbers(paths); }, QString());
    });
    int numbered = 0;
    for (const QString &name : names)
        numbered += digestOf(folder + '/' + name) != digestOf(source) ? 1 : 0;

    // Backup and restore against cp of the same files.
    resetPages(source, folder, names);
    // Emptied outside the timing, so that the size read after the backup counts this pass alone.
    window.clearBatchBackup();
    window.batchCopies.start();
    const double backup = seconds([&] {
        window.runTaskWithWaitingDlg([&] { window.backupBatchFiles(files); }, QString());
    });
    const int backedUp = window.batchBackup.size();
    QStringList cpArgs = paths;
    cpArgs << copies;
    bool cpOk = true;
    const double cp = seconds([&] { cpOk = run(QStringLiteral("cp"), cpArgs, threads); });
    // What a batch would have left: other bytes in every file.
    for (const QString &path : paths) {
        // A restore that did nothing would otherwise find the source's bytes still in place and
        // pass as complete.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write("processed");
    }
    QStringList failed;
    QStringList unchanged;
    bool complete = false;
    const double restore = seconds([&] {
        window.runTaskWithWaitingDlg([&] { complete = window.restoreBatchBackup(failed, unchanged); }, QString());
    });
    const QByteArray original = digestOf(source);
    int restored = 0;
    for (const QString &path : paths)
        restored += digestOf(path) == original ? 1 : 0;

    // For example, 200 pages in 50 s give 4 pages/s and 0.25 s per page.
    const auto rate = [count](double s) { return count / s; };
    const auto perPage = [count](double s) { return s / count; };
    out << QStringLiteral("%1 pages %2x%3 colour JPEG at 300 dpi, %4 thread(s), one worker, 5 ms pause per file\n")
               .arg(count).arg(w).arg(h).arg(threads);
    // The time ratio is ours divided by mogrify's, so below 1 ours is faster: 40 s against 50 s
    // prints 0.80x. The placeholder %6 appears twice and takes the page count in both places.
    out << QStringLiteral("rotate        %1 pages/s (%2 s/page)   mogrify -rotate 90: %3 pages/s   ours/mogrify time %4x   outputs %5/%6 and %7/%6%8\n")
               .arg(rate(rotate), 0, 'f', 2).arg(perPage(rotate), 0, 'f', 3).arg(rate(mogrify), 0, 'f', 2)
               .arg(rotate / mogrify, 0, 'f', 2).arg(rotated).arg(count).arg(toolRotated)
               .arg(toolOk ? QString() : QStringLiteral(" (mogrify FAILED)"));
    out << QStringLiteral("deskew+border %1 pages/s (%2 s/page)   pages changed %3/%4\n")
               .arg(rate(deskew), 0, 'f', 2).arg(perPage(deskew), 0, 'f', 3).arg(deskewed).arg(count);
    out << QStringLiteral("page numbers  %1 s/page   pages stamped %2/%3\n")
               .arg(perPage(numbers), 0, 'f', 3).arg(numbered).arg(count);
    // The cost above cp is the difference spread over the files: 0.9 s against 0.5 s for 200 pages
    // is 2 ms per file. It turns negative when the backup is the faster one.
    out << QStringLiteral("backup        %1 ms/file   cp: %2 ms/file   above cp %3 ms/file   copies %4/%5%6\n")
               .arg(perPage(backup) * 1000, 0, 'f', 2).arg(perPage(cp) * 1000, 0, 'f', 2)
               .arg((backup - cp) / count * 1000, 0, 'f', 2).arg(backedUp).arg(count)
               .arg(cpOk ? QString() : QStringLiteral(" (cp FAILED)"));
    out << QStringLiteral("restore       %1 ms/file   above cp %2 ms/file   restored byte for byte %3/%4%5\n")
               .arg(perPage(restore) * 1000, 0, 'f', 2).arg((restore - cp) / count * 1000, 0, 'f', 2)
               .arg(restored).arg(count).arg(complete && failed.isEmpty() ? QString() : QStringLiteral(" (INCOMPLETE)"));
    out.flush();
    // Only the two tools' success, our rotation and the byte-for-byte restore decide the exit
    // code. The deskew, page-number and backup counts are printed but don't fail the run.
    return toolOk && cpOk && rotated == count && restored == count ? 0 : 1;
}
