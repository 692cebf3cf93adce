// Interactive page editing in the main window, offscreen, on one A4 colour page at 300 dpi (a JPEG
// of text, a photograph-like area and paper grain): 50 turns by 90° through the operation
// dispatcher, once showing each result only (manual save) and once also writing the file after
// every turn (save mode 1), beside `convert page.jpg -rotate 90 out.jpg` of the same page at the
// same JPEG quality and thread count. It prints the milliseconds per edit with the view, with the
// write, the tool's milliseconds per run, and the memory the undo entries take.
//
//   bench_page_editing [edits] [threads]   (50 edits, 4 threads by default)
#include "../../tests/workstation/mainwindow/mainwindowfixture.h"
#include "testpages.h"
#include "benchthreads.h"
#include "scannedpage.h"

#include "imageconversions.h"
#include "imagemagickhelper.h"
#include "imagerecords.h"
#include "mainwindow.h"
#include "settingshelper.h"
#include "uihelper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QTextStream>
#include <QThreadPool>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <memory>

namespace {

QTextStream out(stdout);

struct Timing
{
    double meanMs = 0;
    double maxMs = 0;
};

// The same open page is turned again and again, so each turn starts from the result of the one
// before, and the undo entries stay behind for undoBytes to count. The clock covers only the
// dispatcher call: the loop itself runs no event processing, so work left queued for the event
// loop is not timed.
Timing timeEdits(MainWindow &window, int edits)
{
    Timing timing;
    QElapsedTimer timer;
    for (int i = 0; i < edits; ++i) {
        timer.start();
        window.processImgOperation(2, true, QVariant());
        const double ms = timer.nsecsElapsed() / 1e6;
        // Adding each time's share gives the mean without a second pass: 30 and 50 ms over two
        // edits add 15 and 25, making 40. edits must be at least 1, which main ensures.
        timing.meanMs += ms / edits;
        timing.maxMs = std::max(timing.maxMs, ms);
    }
    return timing;
}

// Counts the current file's entries only, by their compressed size; a file without a stack gives
// 0.
qint64 undoBytes(const MainWindow &window)
{
    qint64 bytes = 0;
    for (const CompressedPage &entry : window.undoStacks.value(window.currentFilePath))
        bytes += qint64(entry.compressedBytes());
    return bytes;
}

QString sizeOf(const QString &path)
{
    stImageInfo info;
    if (!ImageMagickHelper::readImageInfo(path, info))
        return QStringLiteral("unreadable");
    return QStringLiteral("%1x%2 at %3 dpi").arg(info.width).arg(info.height).arg(info.xResolution);
}

} // namespace

int main(int argc, char **argv)
{
    // atoi gives 0 for text that is not a number, and the floor of 1 keeps the divisions by edits
    // and runs valid.
    const int edits = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    const int threads = argc > 2 ? std::max(1, atoi(argv[2])) : 4;
    limitImageThreads(threads, VORN_BIN_DIR "/magick");
    // Declared before the application and the window, so it is destroyed after both.
    ProgramFolder home;
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    ImageMagickHelper::initImageLibrary(argv[0]);
    cv::setNumThreads(threads);
    QThreadPool::globalInstance()->setMaxThreadCount(threads);

    const QString folder = home.path() + QStringLiteral("/pages");
    QDir().mkpath(folder);
    const QString page = folder + QStringLiteral("/page.jpg");
    {
        Magick::Image image = CVMat2Magick(scannedPage());
        ImageMagickHelper::saveImage(page, image, 300, 6);
    }
    // Copied before any edit, because the run in save mode 1 rewrites page.jpg and convert must
    // start from the unturned page.
    const QString original = home.path() + QStringLiteral("/original.jpg");
    QFile::copy(page, original);
    const int quality = compressionParam.jpegQuality;

    UiHelper::TestPrompter prompter;
    MainWindow window;
    window.resize(1400, 1000);
    window.show();
    QCoreApplication::processEvents();
    window.currentFolderPath = folder;
    window.loadFolder(folder);
    if (window.currentMat.empty()) {
        out << "the page was not shown\n";
        return 1;
    }

    SettingsHelper::setSettingsValue(SettingsKey::saveMode, 3);
    const Timing view = timeEdits(window, edits);
    const qint64 viewUndo = undoBytes(window);

    SettingsHelper::setSettingsValue(SettingsKey::saveMode, 1);
    // Emptied so that the second count holds only the second run's entries; viewUndo has to be
    // read before this. The page is not reloaded, so the turns carry on from where the first run
    // ended.
    window.undoStacks.clear();
    window.redoStacks.clear();
    const Timing written = timeEdits(window, edits);
    const qint64 writtenUndo = undoBytes(window);

    const int runs = std::min(edits, 10);
    const QString converted = home.path() + QStringLiteral("/converted.jpg");
    QElapsedTimer timer;
    bool toolOk = true;
    timer.start();
    for (int i = 0; i < runs; ++i) {
        QProcess convert;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MAGICK_THREAD_LIMIT"), QString::number(threads));
        convert.setProcessEnvironment(env);
        convert.start(QStringLiteral("convert"), {original, QStringLiteral("-rotate"), QStringLiteral("90"),
                                                  QStringLiteral("-quality"), QString::number(quality), converted});
        // toolOk stands last so that each run is waited for even after an earlier one failed;
        // placed first, it would skip the wait and the QProcess would be destroyed while still
        // running.
        toolOk = convert.waitForFinished(-1) && convert.exitCode() == 0 && toolOk;
    }
    // Includes starting a new process for each run.
    const double toolMs = timer.nsecsElapsed() / 1e6 / runs;

    // Pixels times bytes per pixel, which a turn leaves unchanged; with three 8-bit channels, 2480
    // x 3508 x 3 is about 26.1 MB.
    const double raw = double(window.currentMat.total() * window.currentMat.elemSize());
    out << QStringLiteral("page 2480x3508 colour, %1 edits (turn right 90°), %2 threads\n").arg(edits).arg(threads);
    out << QStringLiteral("with view   %1 ms per edit (max %2 ms)\n").arg(view.meanMs, 0, 'f', 1).arg(view.maxMs, 0, 'f', 1);
    // The ratio is the tool's time over the editor's, so above 1 the editor is faster: 300 ms
    // against 100 ms prints 3.00x.
    out << QStringLiteral("with write  %1 ms per edit (max %2 ms)   convert -rotate 90: %3 ms per run%4   ratio %5x\n")
               .arg(written.meanMs, 0, 'f', 1)
               .arg(written.maxMs, 0, 'f', 1)
               .arg(toolMs, 0, 'f', 1)
               .arg(toolOk ? QString() : QStringLiteral(" (FAILED)"))
               .arg(toolMs / written.meanMs, 0, 'f', 2);
    out << QStringLiteral("undo memory %1 MB for %2 entries (%3 MB each, raw %4 MB each); with write run %5 MB\n")
               .arg(viewUndo / 1e6, 0, 'f', 1)
               .arg(edits)
               .arg(viewUndo / 1e6 / edits, 0, 'f', 2)
               .arg(raw / 1e6, 0, 'f', 1)
               .arg(writtenUndo / 1e6, 0, 'f', 1);
    // The two runs together make an even number of turns, so our file keeps the page's upright
    // shape, while convert's single turn swaps width and height.
    out << QStringLiteral("outputs     ours %1, convert %2\n").arg(sizeOf(page), sizeOf(converted));
    out.flush();
    return toolOk ? 0 : 1;
}
