// A working day in miniature in the offscreen main window, watching resident memory: open a folder of
// A4 colour pages at 300 dpi, edit and save pages with five operations each and one undo, batch-process
// pages with the one-click undo after it, merge pages into a PDF and an OFD, show the thumbnails and
// read regions by OCR. Prints the resident set size (VmRSS) at the start, every fifty operations, after
// each phase and at the end, and the largest one seen.
//
//   bench_session [pages] [edited] [batched] [regions]   (200 50 100 20 by default)
#include "../../tests/workstation/mainwindow/mainwindowfixture.h"
#include "testpages.h"
#include "benchthreads.h"
#include "residentmemory.h"
#include "scannedpage.h"

#include "graphicsview.h"
#include "imageconversions.h"
#include "imagemagickhelper.h"
#include "imagescene.h"
#include "imagetoolbar.h"
#include "imageviewdlg.h"
#include "mainwindow.h"
#include "settingshelper.h"
#include "staticdata.h"
#include "uihelper.h"
#include "utils.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTextStream>

#include <algorithm>

namespace {

QTextStream out(stdout);

struct Watch
{
    int operations = 0;
    double peak = 0;
    QElapsedTimer clock;

    void report(const QString &what)
    {
        const double rss = TestTools::residentMb();
        peak = std::max(peak, rss);
        out << QStringLiteral("%1 ops  %2 s  RSS %3 MB  %4\n")
                   .arg(operations, 5).arg(clock.elapsed() / 1000.0, 7, 'f', 1).arg(rss, 7, 'f', 1).arg(what);
        out.flush();
    }
    void step(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            ++operations;
            if (operations % 50 == 0)
                report(QString());
        }
    }
};

// Events until the prompter has recorded an information box (the end of a merge), at most a minute.
bool waitForInfo(UiHelper::TestPrompter &prompter, int before)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (prompter.prompts().size() > before && prompter.prompts().last().kind == UiHelper::PromptKind::Info)
            return true;
    }
    return false;
}

void selectRow(MainWindow &window, int row)
{
    window.ui->tb_file->setCurrentIndex(window.fileTableModel->index(row, 1));
}

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const int edited = std::min(count, argc > 2 ? std::max(0, atoi(argv[2])) : 50);
    const int batched = std::min(count, argc > 3 ? std::max(0, atoi(argv[3])) : 100);
    const int regions = argc > 4 ? std::max(0, atoi(argv[4])) : 20;
    // As the workstation starts.
    Utils::returnLargeBlocksToSystem();
    limitImageThreads(1, VORN_BIN_DIR "/magick");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");
    ProgramFolder program;
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
    ImageMagickHelper::initImageLibrary(argv[0]);
    // The recognition engine beside the program, as the workstation has it.
    const QString appDir = QCoreApplication::applicationDirPath();
    QFile::remove(appDir + "/libvorn_ocr.so");
    QFile::link(QStringLiteral(VORN_BIN_DIR "/libvorn_ocr.so"), appDir + "/libvorn_ocr.so");
    QDir().mkpath(appDir + "/ocr/inference");
    QFile::remove(appDir + "/ocr/inference/PaddleOCR.config.json");
    QFile::copy(QStringLiteral(VORN_BIN_DIR "/ocr/inference/PaddleOCR.config.json"),
                appDir + "/ocr/inference/PaddleOCR.config.json");

    Watch watch;
    watch.clock.start();
    const QString folder = home.path() + QStringLiteral("/pages");
    QDir().mkpath(folder);
    const QString source = home.path() + QStringLiteral("/source.jpg");
    {
        Magick::Image image = CVMat2Magick(scannedPage());
        ImageMagickHelper::saveImage(source, image, 300, 6);
    }
    for (int i = 1; i <= count; ++i)
        QFile::copy(source, folder + QStringLiteral("/%1.jpg").arg(i, 4, 10, QLatin1Char('0')));

    UiHelper::TestPrompter prompter;
    MainWindow window;
    window.resize(1400, 1000);
    window.show();
    QCoreApplication::processEvents();
    SettingsHelper::setSettingsValue(SettingsKey::saveMode, 3);
    watch.report(QStringLiteral("window shown"));

    window.currentFolderPath = folder;
    window.loadFolder(folder);
    watch.step();
    watch.report(QStringLiteral("folder of %1 pages open").arg(count));

    ImageToolbar *tools = window.imageToolbar;
    int saved = 0;
    for (int page = 0; page < edited; ++page) {
        selectRow(window, page);
        watch.step();
        for (QAction *edit : {tools->rotateLeftAction, tools->flipHorizontalAction, tools->deskewLeftAction,
                              tools->contentDeeperAction, tools->rotateRightAction}) {
            edit->trigger();
            watch.step();
        }
        tools->undoButton->click();
        watch.step();
        tools->saveButton->click();
        saved += window.editsPending ? 0 : 1;
        watch.step();
    }
    watch.report(QStringLiteral("%1 pages edited and saved (%2 written)").arg(edited).arg(saved));

    QList<stFileModelInfo> files = window.fileTableModel->getAllFiles().mid(0, batched);
    QList<stActionData> actions;
    for (stActionData action : window.batchActions) {
        if (action.actionName == QStringLiteral("向右旋转")) {
            action.checked = true;
            actions.append(action);
        }
    }
    window.clearBatchBackup();
    window.runTaskWithWaitingDlg([&] { window.backupBatchFiles(files); }, QString());
    window.runTaskWithWaitingDlg([&] { window.batchProcessImages(files, actions); }, QString());
    watch.step(batched);
    watch.report(QStringLiteral("%1 pages batch-processed").arg(batched));
    QStringList failed;
    QStringList unchanged;
    bool restored = false;
    window.runTaskWithWaitingDlg([&] { restored = window.restoreBatchBackup(failed, unchanged); }, QString());
    watch.step(batched);
    watch.report(QStringLiteral("batch undone in one click (%1)").arg(restored && failed.isEmpty() ? "complete" : "INCOMPLETE"));

    QVector<int> rows;
    for (int row = 0; row < batched; ++row)
        rows << row;
    window.fileTableModel->setCheckedRows(rows, true);
    int prompts = prompter.prompts().size();
    prompter.answerPath(home.path() + QStringLiteral("/merged.pdf"));
    window.mergeCheckedToPdf();
    const bool pdf = waitForInfo(prompter, prompts) && QFileInfo::exists(home.path() + QStringLiteral("/merged.pdf"));
    watch.step(batched);
    watch.report(QStringLiteral("%1 pages merged into a PDF (%2)").arg(batched).arg(pdf ? "written" : "FAILED"));
    prompts = prompter.prompts().size();
    prompter.answerPath(home.path() + QStringLiteral("/merged.ofd"));
    window.mergeCheckedToOfd();
    const bool ofd = waitForInfo(prompter, prompts) && QFileInfo::exists(home.path() + QStringLiteral("/merged.ofd"));
    watch.step(batched);
    watch.report(QStringLiteral("%1 pages merged into an OFD (%2)").arg(batched).arg(ofd ? "written" : "FAILED"));

    window.imageViewDlg->refreshView(folder, 0, window.fileTableModel->getCheckedFilePaths());
    QElapsedTimer thumbs;
    thumbs.start();
    while (thumbs.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    watch.step(count);
    watch.report(QStringLiteral("thumbnails of %1 pages").arg(count));

    selectRow(window, std::min(count - 1, edited));
    tools->ocrButton->click();
    int read = 0;
    const PageDisplay *display = PageDisplay::of(&window);
    for (int region = 0; region < regions; ++region) {
        // One line of the page's text (lines 124 px apart from y = 372 on an A4 page at 300 dpi), in
        // scene points of the page on screen.
        const int baseline = 372 + (region % 20) * 124;
        const auto scene = [display](int x, int y) {
            return QPoint(int(x * display->horizontalScale), int(y * display->verticalScale));
        };
        const int toasts = prompter.toasts().size();
        emit window.graphicsView->roiFinished(scene(230, baseline - 80), scene(2250, baseline + 25));
        if (prompter.toasts().size() > toasts && prompter.toasts().last().textColor == QStringLiteral("#0000FF"))
            ++read;
        watch.step();
    }
    tools->ocrButton->click();
    watch.report(QStringLiteral("%1 regions read by OCR (%2 with text)").arg(regions).arg(read));

    window.clearBatchBackup();
    QCoreApplication::processEvents();
    watch.report(QStringLiteral("end"));
    out << QStringLiteral("peak RSS %1 MB over %2 operations\n").arg(watch.peak, 0, 'f', 1).arg(watch.operations);
    out.flush();
    return restored && pdf && ofd ? 0 : 1;
}
