// A working day in miniature in the offscreen main window, watching resident memory: open a folder of
// A4 colour pages at 300 dpi, edit and save pages with five operations each and one undo, batch-process
// pages with the one-click undo after it, merge pages into a PDF and an OFD, show the thumbnails, read
// regions by OCR, merge pages into a double-layer PDF, run the conversion tool's double-layer PDF and
// OFD conversions (one document per page and one per folder) and the two quality-check tools (the image
// check with every rule, the entry check of a catalogue workbook). Prints the resident set size (VmRSS)
// at the start, every fifty operations, after each phase and at the end, and the largest one seen; and
// for each phase the kernel's high-water mark of resident memory during it (VmHWM, reset before the
// phase), which catches the peaks between two samples, and at the end the highest of the whole run.
//
//   bench_session [pages] [edited] [batched] [regions] [converted] [entries]
//   (200 50 100 20 24 5000 by default; 0 converted leaves out the double-layer and conversion runs)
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
#include "entrydetection.h"
#include "imageconvertdlg.h"
#include "qcimagetool.h"
#include "ruleschemes.h"
#include "mainwindow.h"
#include "processlist.h"
#include "settingshelper.h"
#include "staticdata.h"
#include "uihelper.h"
#include "utils.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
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
    double highWater = 0;
    QElapsedTimer clock;

    // Runs one phase and reports the highest resident memory during it. The high-water mark up to
    // the phase (since the start, or the end of the phase before) is kept first, so the highest of
    // the whole run is known.
    template <typename Phase>
    void phase(const QString &what, Phase &&run)
    {
        highWater = std::max(highWater, vorn::peakMemoryMiB());
        const bool reset = TestTools::resetPeakResident();
        const QString outcome = run();
        const double during = vorn::peakMemoryMiB();
        highWater = std::max(highWater, during);
        report(QStringLiteral("%1 (%2; during it at most %3 MB%4)")
                   .arg(what, outcome).arg(during, 0, 'f', 1).arg(reset ? QString() : QStringLiteral(", not reset")));
    }

    void report(const QString &what)
    {
        const double rss = TestTools::residentMb();
        peak = std::max(peak, rss);
        out << QStringLiteral("%1 ops  %2 s  RSS %3 MB (heap %4, files %5)  %6\n")
                   .arg(operations, 5).arg(clock.elapsed() / 1000.0, 7, 'f', 1).arg(rss, 7, 'f', 1)
                   .arg(TestTools::statusMb("RssAnon:"), 0, 'f', 1).arg(TestTools::statusMb("RssFile:"), 0, 'f', 1).arg(what);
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

QString loadAverage()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    return load.open(QIODevice::ReadOnly) ? QString::fromLatin1(load.readAll()).section(QLatin1Char(' '), 0, 2)
                                          : QStringLiteral("?");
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
    const int converted = argc > 5 ? std::max(0, atoi(argv[5])) : 24;
    const int entries = argc > 6 ? std::max(1, atoi(argv[6])) : 5000;
    bool ok = true;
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

    // The recognising runs: none when no pages are to be converted (a leak check under the
    // sanitiser, where one recognition takes minutes).
    if (converted > 0) {
        // 合并到双层pdf of seven pages (fewer in a short session).
        const int merged = std::min({count, converted, 7});
        watch.phase(QStringLiteral("%1 pages merged into a double-layer PDF").arg(merged), [&] {
            window.fileTableModel->uncheckAll();
            QVector<int> first;
            for (int row = 0; row < merged; ++row)
                first << row;
            window.fileTableModel->setCheckedRows(first, true);
            const int before = prompter.prompts().size();
            prompter.answerPath(home.path() + QStringLiteral("/merged-double.pdf"));
            window.mergeCheckedToDoubleLayerPdf();
            const bool written = waitForInfo(prompter, before) && QFileInfo::exists(home.path() + QStringLiteral("/merged-double.pdf"));
            ok = ok && written;
            watch.step(merged);
            return QString(written ? "written" : "FAILED");
        });

        // The conversion tool over a folder of its own, as an operator runs it: one document per page and
        // one per folder, double-layer PDF and OFD.
        const QString pages = home.path() + QStringLiteral("/convert");
        QDir().mkpath(pages);
        for (int i = 1; i <= converted; ++i)
            QFile::copy(source, pages + QStringLiteral("/%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        struct Run
        {
            const char *button;
            const char *what;
            int outputs;
            const char *suffix;
        };
        const Run runs[] = {{"btn_convert2pdf2", "converted to double-layer PDFs", converted, "*.pdf"},
                            {"btn_convert2ofd2", "converted to double-layer OFDs", converted, "*.ofd"},
                            {"btn_merge2pdf2", "merged into a double-layer PDF", 1, "*.pdf"},
                            {"btn_merge2ofd2", "merged into a double-layer OFD", 1, "*.ofd"}};
        int runNumber = 0;
        for (const Run &run : runs) {
            watch.phase(QStringLiteral("conversion tool: %1 pages %2").arg(converted).arg(QString::fromLatin1(run.what)), [&] {
                const QString saved = home.path() + QStringLiteral("/converted-%1").arg(++runNumber);
                QDir().mkpath(saved);
                ImageConvertDlg dialog;
                dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_path"))->setText(pages);
                dialog.findChild<QCheckBox *>(QStringLiteral("checkBox_subdir"))->click();
                prompter.answerPath(saved);
                dialog.findChild<QPushButton *>(QString::fromLatin1(run.button))->click();
                const int written = QDir(saved).entryList({QString::fromLatin1(run.suffix)}, QDir::Files).size();
                const bool complete = written == run.outputs && dialog.errorLogs().isEmpty();
                ok = ok && complete;
                watch.step(converted);
                return QStringLiteral("%1 of %2 written%3").arg(written).arg(run.outputs).arg(complete ? "" : ", INCOMPLETE");
            });
        }
    }

    // 图像质检 over the folder with all six rules.
    watch.phase(QStringLiteral("image quality check of %1 pages").arg(count), [&] {
        QcImageTool tool;
        auto *rules = tool.findChild<QListView *>(QStringLiteral("listView_checkitems"));
        auto *ruleModel = qobject_cast<QStandardItemModel *>(rules->model());
        for (int row = 0; row < ruleModel->rowCount(); ++row)
            ruleModel->item(row)->setCheckState(Qt::Checked);
        prompter.answerPath(folder);
        tool.findChild<QPushButton *>(QStringLiteral("btn_load_folder"))->click();
        tool.findChild<QPushButton *>(QStringLiteral("btn_start_qc"))->click();
        const int checked = tool.findChild<QTableView *>()->model()->rowCount();
        ok = ok && checked == count;
        watch.step(count);
        return QStringLiteral("%1 images checked").arg(checked);
    });

    // 条目检测 of a catalogue workbook written by openpyxl, with a rule that checks every row.
    watch.phase(QStringLiteral("entry check of %1 catalogue rows").arg(entries), [&] {
        const QString book = home.path() + QStringLiteral("/catalogue.xlsx");
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys\nfrom openpyxl import Workbook\nb = Workbook()\ns = b.active\n"
                                     "s.title = 'Sheet1'\ns.append(['档号', '题名', '年度', '件号', '页数', '责任者'])\n"
                                     "for i in range(int(sys.argv[2])):\n"
                                     "    s.append(['J001-%05d' % i, '关于档案数字化加工的通知 %d' % i, 2020 + i % 5, i + 1, 3, '办公室'])\n"
                                     "b.save(sys.argv[1])\n"),
                      book, QString::number(entries)});
        if (!python.waitForFinished(120000) || python.exitCode() != 0) {
            ok = false;
            return QStringLiteral("FAILED: no workbook");
        }
        EntryDetection check;
        prompter.answerPath(book);
        QMetaObject::invokeMethod(&check, "on_btn_openFile_clicked");
        QMetaObject::invokeMethod(&check, "on_btn_addRule_clicked");
        auto *ruleView = check.findChild<QTableView *>(QStringLiteral("tableView"));
        QAbstractItemModel *rules = ruleView ? ruleView->model() : nullptr;
        if (!rules || rules->rowCount() < 1) {
            ok = false;
            return QStringLiteral("FAILED: no rule row");
        }
        rules->setData(rules->index(0, 0), QStringLiteral("档号"));
        rules->setData(rules->index(0, 4), true, RuleSchemes::storedRole);
        rules->setData(rules->index(0, 5), true, RuleSchemes::storedRole);
        QMetaObject::invokeMethod(&check, "on_btn_startDetection_clicked");
        auto *messages = check.findChild<QTableView *>(QStringLiteral("tableView_message"));
        const int found = messages ? messages->model()->rowCount() : -1;
        watch.step(entries / 100);
        return QStringLiteral("%1 rows checked, %2 findings").arg(entries).arg(found);
    });

    window.clearBatchBackup();
    QCoreApplication::processEvents();
    watch.report(QStringLiteral("end"));
    const double highWater = std::max(watch.highWater, vorn::peakMemoryMiB());
    out << QStringLiteral("peak RSS %1 MB sampled, %2 MB at most over the whole run (high-water marks), over %3 "
                          "operations (load %4)\n")
               .arg(watch.peak, 0, 'f', 1).arg(highWater, 0, 'f', 1).arg(watch.operations)
               .arg(loadAverage());
    out.flush();
    return restored && pdf && ofd && ok ? 0 : 1;
}
