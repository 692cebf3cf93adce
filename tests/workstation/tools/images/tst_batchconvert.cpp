// The batch conversion tool: the thirteen conversions of a tree read back with Debian's tools, the
// mirrored save folder, failures listed, collisions and stale outputs, the save folder inside the
// image folder, folder links, cancelling and refused input.
#include "batchconvert.h"
#include "imageconvertdlg.h"
#include "imagemagickhelper.h"
#include "batchtoolstestsupport.h"
#include "ocrengine.h"

#include <QCheckBox>
#include <QProcess>
#include <QScopeGuard>
#include <QFutureWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThreadPool>

#include <unistd.h>

using namespace BatchToolsTest;

namespace {

const QString doneBlue = QStringLiteral("#0000FF");
const QString failRed = QStringLiteral("#FF0000");

int pdfPages(const QString &pdf)
{
    return QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run("pdfinfo", {pdf})).captured(1).toInt();
}

QString pdfPageSize(const QString &pdf)
{
    return QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+ x [0-9.]+)")).match(run("pdfinfo", {pdf})).captured(1);
}

int tiffDirectories(const QString &tif)
{
    return run("tiffinfo", {tif}).count(QStringLiteral("TIFF Directory at offset"));
}

QStringList tiffCompressions(const QString &tif)
{
    QStringList schemes;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("Compression Scheme: (\\S+)")).globalMatch(run("tiffinfo", {tif}));
    while (it.hasNext())
        schemes << it.next().captured(1);
    return schemes;
}

int ofdPages(const QString &ofd)
{
    return run("unzip", {"-Z1", ofd}).count(QRegularExpression(QStringLiteral("Doc_0/Pages/Page_\\d+/Content.xml")));
}

QString ofdText(const QString &ofd, int page)
{
    return run("unzip", {"-p", ofd, QStringLiteral("Doc_0/Pages/Page_%1/Content.xml").arg(page)});
}

QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestBatchConvert : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyModeWritesItsFiles_data();
    void everyModeWritesItsFiles();
    void aDiskThatFillsUpGivesWholeOutputsOrListedOnes_data();
    void aLinkPlantedUnderAnOutputFolderTakesNoOutput_data();
    void aLinkPlantedUnderAnOutputFolderTakesNoOutput();
    void aDiskThatFillsUpGivesWholeOutputsOrListedOnes();
    void multiPageTiffGivesEveryPage_data();
    void multiPageTiffGivesEveryPage();
    void moreImagesThanWorkersConvertSideBySide();
    void mirrorFolderStaysInsideTheSaveFolder_data();
    void mirrorFolderStaysInsideTheSaveFolder();
    void rootSpelledWithATrailingSlashOrRecurringName();
    void unreadableImagesAreListedTheOthersConverted();
    void collisionsAndStaleOutputsAreListedNotWritten();
    void saveFolderInsideTheImageFolderIsNotWalked();
    void folderLinksThatLeaveTheRootOrLoopAreSkipped();
    void cancelFinishesTheFolderInHand();
    void cancelFromTheWaitingDialogThenACleanRun();
    void refusedInputChangesNothing();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Runs one button of a fresh dialog on root into save; the dialog's toasts and failure lines.
    QList<vorn::ToastRecord> runButton(const char *name, const QString &root, const QString &save,
                                       QStringList *failures = nullptr, bool recursive = true);

    QTemporaryDir m_dir;
    QTemporaryDir m_runtime;
    QString m_tree;
};

void TestBatchConvert::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    ImageMagickHelper::initImageLibrary(nullptr);
    QVERIFY(vorn::processOcrEngine().init(QStringLiteral(VORN_BIN_DIR)));
    // scan/ with images of its own (one named with two dots) and a subfolder A.
    m_tree = path("tree/scan");
    QVERIFY(textPage(m_tree + "/p1.png", QStringLiteral("Records 2023 档案")));
    QVERIFY(textPage(m_tree + "/a.b.png", QStringLiteral("Records 1987 目录")));
    QVERIFY(textPage(m_tree + "/A/q1.jpg", QStringLiteral("Records 4451 案卷")));
    QVERIFY(textPage(m_tree + "/A/q2.jpg", QStringLiteral("Records 7302 文书")));
}

QList<vorn::ToastRecord> TestBatchConvert::runButton(const char *name, const QString &root, const QString &save,
                                                     QStringList *failures, bool recursive)
{
    ImageConvertDlg dialog;
    dialog.findChild<QLineEdit *>("lineEdit_path")->setText(root);
    auto *subdirs = dialog.findChild<QCheckBox *>("checkBox_subdir");
    if (subdirs->isChecked() != recursive)
        subdirs->click();
    UiHelper::TestPrompter prompter;
    prompter.answerPath(save);
    button(&dialog, name)->click();
    if (failures)
        *failures = dialog.errorLogs();
    return prompter.toasts();
}

namespace {

// Each button, the outputs it makes of the tree, and what it says when done.
struct ModeRow
{
    const char *row;
    const char *button;
    QStringList outputs;
    const char *doneText;
};

const QList<ModeRow> &modeRows()
{
    static const QList<ModeRow> rows = [] {
        const QStringList perFile{"A/q1", "A/q2", "a.b", "p1"};
        const QStringList perFolder{"A", "scan"};
        const auto named = [](const QStringList &stems, const QString &ext) {
            QStringList names;
            for (const QString &stem : stems)
                names << stem + ext;
            return names;
        };
        return QList<ModeRow>{
            {"0 jpg", "btn_convert2jpg", named(perFile, ".jpg"), "转换为JPG文件已完成"},
            {"1 tif", "btn_convert2tif", named(perFile, ".tif"), "转换为TIF文件已完成"},
            {"2 pdf", "btn_convert2pdf", named(perFile, ".pdf"), "转换为PDF格式已完成"},
            {"3 double pdf", "btn_convert2pdf2", named(perFile, ".pdf"), "转换为PDF格式已完成"},
            {"4 ofd", "btn_convert2ofd", named(perFile, ".ofd"), "转换为OFD格式已完成"},
            {"5 double ofd", "btn_convert2ofd2", named(perFile, ".ofd"), "转换为OFD格式已完成"},
            {"6 txt", "btn_convert2txt", named(perFile, ".txt"), "转换为TXT格式已完成"},
            {"7 merge tif", "btn_merge2tif", named(perFolder, ".tif"), "合并为多页TIF文件已完成"},
            {"8 merge pdf", "btn_merge2pdf", named(perFolder, ".pdf"), "合并为PDF文件已完成"},
            {"9 merge double pdf", "btn_merge2pdf2", named(perFolder, ".pdf"), "合并为双层文件已完成"},
            {"10 merge ofd", "btn_merge2ofd", named(perFolder, ".ofd"), "合并为OFD文件已完成"},
            {"11 merge double ofd", "btn_merge2ofd2", named(perFolder, ".ofd"), "合并为双层OFD文件已完成"},
            {"12 merge txt", "btn_merge2txt", named(perFolder, ".txt"), "合并输出为TXT格式已完成"},
        };
    }();
    return rows;
}

} // namespace

void TestBatchConvert::everyModeWritesItsFiles_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<QString>("doneText");
    for (const ModeRow &mode : modeRows())
        QTest::newRow(mode.row) << mode.button << mode.outputs << QString::fromUtf8(mode.doneText);
}

// A save folder whose disk fills up during the run: every output is there whole or listed as not
// written, and nothing half written or temporary stays in the folder.
void TestBatchConvert::aDiskThatFillsUpGivesWholeOutputsOrListedOnes_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<int>("room");
    for (const ModeRow &mode : modeRows()) {
        for (int room : {0, 24 << 10})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2 KiB free").arg(mode.row).arg(room >> 10)))
                << mode.button << mode.outputs << room;
    }
}

// A link another user put in the save folder under a subfolder's name takes none of its outputs:
// they are listed with why, and the folder the link leads to stays empty.
void TestBatchConvert::aLinkPlantedUnderAnOutputFolderTakesNoOutput_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QString>("refused");
    QTest::newRow("jpg per image") << "btn_convert2jpg" << "A/q1.jpg";
    QTest::newRow("pdf per image") << "btn_convert2pdf" << "A/q2.pdf";
}

void TestBatchConvert::aLinkPlantedUnderAnOutputFolderTakesNoOutput()
{
    QFETCH(QString, buttonName);
    QFETCH(QString, refused);
    const QString save = path("linked-out-" + buttonName);
    const QString other = path("linked-other-" + buttonName);
    QVERIFY(QDir().mkpath(save) && QDir().mkpath(other));
    QVERIFY(QFile::link(other, save + "/A"));
    QStringList failures;
    ImageConvertDlg dialog;
    dialog.findChild<QLineEdit *>("lineEdit_path")->setText(m_tree);
    UiHelper::TestPrompter prompter;
    prompter.answerPath(save);
    button(&dialog, qPrintable(buttonName))->click();
    QCOMPARE(QDir(other).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QVERIFY2(dialog.errorLogs().contains(save + "/" + refused), qPrintable(dialog.errorLogs().join('\n')));
}

void TestBatchConvert::aDiskThatFillsUpGivesWholeOutputsOrListedOnes()
{
    if (::geteuid() != 0)
        QSKIP("a disk of its own needs root (mount)");
    QFETCH(QString, buttonName);
    QFETCH(QStringList, outputs);
    QFETCH(int, room);
    const QString mount = path(QStringLiteral("full-%1-%2").arg(buttonName).arg(room));
    QVERIFY(QDir().mkpath(mount));
    QCOMPARE(QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=2m", "tmpfs", mount}), 0);
    const auto unmount = qScopeGuard([&mount] { QProcess::execute("umount", {mount}); });
    const QString save = mount + "/out";
    QVERIFY(QDir().mkpath(save));
    TestTools::fillDisk(mount, room);
    QThreadPool::globalInstance()->setMaxThreadCount(2);
    QStringList failures;
    runButton(qPrintable(buttonName), m_tree, save, &failures);
    const QStringList written = filesBelow(save);
    const bool merged = !buttonName.contains("convert");
    for (const QString &name : written) {
        QVERIFY2(outputs.contains(name), qPrintable(name));
        QVERIFY2(!failures.contains(save + "/" + name), qPrintable(name + " both written and listed"));
        const QString file = save + "/" + name;
        if (name.endsWith(".jpg"))
            QCOMPARE(run("identify", {"-format", "%m %w %h", file}), QStringLiteral("JPEG 1240 300"));
        else if (name.endsWith(".tif"))
            QCOMPARE(tiffDirectories(file), merged ? 2 : 1);
        else if (name.endsWith(".pdf"))
            QCOMPARE(pdfPages(file), merged ? 2 : 1);
        else if (name.endsWith(".ofd"))
            QCOMPARE(ofdPages(file), merged ? 2 : 1);
        else
            QCOMPARE(fileText(file).count("Records"), merged ? 2 : 1);
    }
    for (const QString &name : outputs) {
        if (!written.contains(name))
            QVERIFY2(failures.contains(save + "/" + name), qPrintable(name + " neither written nor listed"));
    }
}

// A four-page TIFF becomes a four-page OFD in every OFD mode, as it becomes a four-page PDF.
void TestBatchConvert::multiPageTiffGivesEveryPage_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::newRow("ofd") << "btn_convert2ofd";
    QTest::newRow("double ofd") << "btn_convert2ofd2";
    QTest::newRow("merge ofd") << "btn_merge2ofd";
    QTest::newRow("merge double ofd") << "btn_merge2ofd2";
    QTest::newRow("pdf") << "btn_convert2pdf";
}

void TestBatchConvert::multiPageTiffGivesEveryPage()
{
    QFETCH(QString, buttonName);
    const QString root = path("multipage/four");
    if (!QFile::exists(root + "/four.tif")) {
        QVERIFY(QDir().mkpath(root));
        QStringList parts;
        for (int i = 0; i < 4; ++i) {
            parts << path(QString("multipage/part%1.tif").arg(i));
            run("convert", {"-size", "1240x300", "xc:white", "-units", "PixelsPerInch", "-density", "150", parts.last()});
        }
        run("tiffcp", parts + QStringList{root + "/four.tif"});
    }
    const QString save = path("multipage-out-" + buttonName);
    QVERIFY(QDir().mkpath(save));
    QStringList failures;
    runButton(qPrintable(buttonName), root, save, &failures);
    QCOMPARE(failures, QStringList());
    const QStringList written = filesBelow(save);
    QCOMPARE(written.size(), 1);
    const QString file = save + "/" + written.first();
    QCOMPARE(file.endsWith(".pdf") ? pdfPages(file) : ofdPages(file), 4);
}

// Per-file outputs mirror the tree (a.b.png gives a.b.*); per-folder outputs are named after their
// folder and lie in the mirror of its parent (scan/ and scan/A give out/scan.* and out/A.*).
void TestBatchConvert::everyModeWritesItsFiles()
{
    QFETCH(QString, buttonName);
    QFETCH(QStringList, outputs);
    QFETCH(QString, doneText);
    const QString save = path("out-" + buttonName);
    QVERIFY(QDir().mkpath(save));
    QThreadPool::globalInstance()->setMaxThreadCount(2);
    QStringList failures;
    const QList<vorn::ToastRecord> toasts = runButton(qPrintable(buttonName), m_tree, save, &failures);
    QCOMPARE(failures, QStringList());
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first().message, doneText);
    QCOMPARE(toasts.first().textColor, doneBlue);
    QCOMPARE(QThreadPool::globalInstance()->maxThreadCount(), 8);
    QCOMPARE(filesBelow(save), outputs);

    const bool merged = !buttonName.contains("convert");
    const int pages = merged ? 2 : 1;
    for (const QString &name : outputs) {
        const QString file = save + "/" + name;
        if (name.endsWith(".jpg")) {
            QCOMPARE(run("identify", {"-format", "%m %w %h", file}), QStringLiteral("JPEG 1240 300"));
        } else if (name.endsWith(".tif")) {
            QCOMPARE(tiffDirectories(file), pages);
            QCOMPARE(tiffCompressions(file), QVector<QString>(pages, QStringLiteral("JPEG")).toList());
            const QString info = run("tiffinfo", {file});
            QVERIFY2(info.contains("Image Width: 1240 Image Length: 300"), qPrintable(info));
            QVERIFY2(info.contains("Resolution: 150, 150 pixels/inch"), qPrintable(info));
        } else if (name.endsWith(".pdf")) {
            QCOMPARE(pdfPages(file), pages);
            QCOMPARE(pdfPageSize(file), QStringLiteral("595.2 x 144"));
            const QString text = run("pdftotext", {file, "-"});
            QCOMPARE(text.count("Records"), buttonName.endsWith("2") ? pages : 0);
        } else if (name.endsWith(".ofd")) {
            QCOMPARE(ofdPages(file), pages);
            for (int page = 0; page < pages; ++page)
                QCOMPARE(ofdText(file, page).contains("Records"), buttonName.endsWith("2"));
        } else if (name.endsWith(".txt")) {
            QCOMPARE(fileText(file).count("Records"), pages);
        }
    }
    if (buttonName == "btn_convert2txt")
        QVERIFY(fileText(save + "/a.b.txt").contains("1987"));
    if (buttonName == "btn_merge2txt") {
        const QString text = fileText(save + "/A.txt");
        QVERIFY2(text.indexOf("4451") >= 0 && text.indexOf("4451") < text.indexOf("7302"), qPrintable(text));
    }
}

// More images in one folder than the pool has threads: every conversion still finishes (the
// converters' own work on the pool is never starved by the conversions waiting on it).
void TestBatchConvert::moreImagesThanWorkersConvertSideBySide()
{
    const QString root = path("many/scan");
    QStringList stems;
    for (int i = 1; i <= 20; ++i) {
        stems << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        QVERIFY(twoColourPage(root + "/" + stems.last() + ".jpg", qRgb(200, 30, 30), qRgb(30, 30, 200), 1, 120, 80));
    }
    for (const char *name : {"btn_convert2tif", "btn_convert2pdf", "btn_convert2ofd"}) {
        const QString save = path(QStringLiteral("many-%1").arg(name));
        QVERIFY(QDir().mkpath(save));
        QStringList failures;
        runButton(name, root, save, &failures);
        QCOMPARE(failures, QStringList());
        QStringList expected;
        for (const QString &stem : qAsConst(stems))
            expected << stem + "." + QString(name).right(3);
        QCOMPARE(filesBelow(save), expected);
    }
}

void TestBatchConvert::mirrorFolderStaysInsideTheSaveFolder_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    QTest::newRow("root itself") << "/data/scan" << "/data/scan" << "/out";
    QTest::newRow("below") << "/data/scan" << "/data/scan/A/B" << "/out/A/B";
    QTest::newRow("trailing slash") << "/data/scan/" << "/data/scan/A/B" << "/out/A/B";
    QTest::newRow("root name recurs") << "/a" << "/a/b/a/c" << "/out/b/a/c";
    QTest::newRow("parent of the root") << "/data/scan" << "/data" << "/out";
}

void TestBatchConvert::mirrorFolderStaysInsideTheSaveFolder()
{
    QFETCH(QString, root);
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    QCOMPARE(BatchConvert::mirrorFolder(root, "/out", folder), expected);
}

void TestBatchConvert::rootSpelledWithATrailingSlashOrRecurringName()
{
    const QString root = path("a1/a");
    QVERIFY(textPage(root + "/b/a/c/x.png", "Records"));
    QVERIFY(textPage(root + "/top.png", "Records"));
    const QString save = path("a1-out");
    QVERIFY(QDir().mkpath(save));
    QStringList failures;
    runButton("btn_convert2jpg", root + "/", save, &failures);
    QCOMPARE(failures, QStringList());
    QCOMPARE(filesBelow(save), (QStringList{"b/a/c/x.jpg", "top.jpg"}));
    QCOMPARE(filesBelow(path("a1")), (QStringList{"a/b/a/c/x.png", "a/top.png"}));
}

// Corrupt, truncated and zero-byte images fail their own outputs only: listed under the heading,
// the good images converted, and the run still ends with the done text.
void TestBatchConvert::unreadableImagesAreListedTheOthersConverted()
{
    const QString root = path("bad/scan");
    QVERIFY(textPage(root + "/good.jpg", "Records"));
    QVERIFY(textPage(root + "/later.png", "Records"));
    QVERIFY(damagedCopies(root, "good.jpg", "truncated.jpg", "zero.jpg"));
    QFile notes(root + "/notes.jpg");
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("these are not the pixels of a page\n");
    notes.close();

    for (const char *name : {"btn_convert2tif", "btn_convert2pdf", "btn_convert2ofd"}) {
        const QString save = path(QStringLiteral("bad-out-%1").arg(name));
        QVERIFY(QDir().mkpath(save));
        ImageConvertDlg dialog;
        dialog.findChild<QLineEdit *>("lineEdit_path")->setText(root);
        UiHelper::TestPrompter prompter;
        prompter.answerPath(save);
        button(&dialog, name)->click();
        const QString ext = QString(name).right(3) == "tif" ? ".tif" : "." + QString(name).right(3);
        QCOMPARE(dialog.errorLogs(),
                 (QStringList{save + "/notes" + ext, save + "/truncated" + ext, save + "/zero" + ext}));
        QCOMPARE(filesBelow(save), (QStringList{"good" + ext, "later" + ext}));
        auto *log = dialog.findChild<QTextEdit *>("edit_log");
        QVERIFY(!log->isHidden());
        QCOMPARE(log->toPlainText().split('\n').first(), QStringLiteral("以下文件转换失败："));
        QCOMPARE(log->toPlainText().split('\n').size(), 4);
        QCOMPARE(prompter.toasts().size(), 1);
        QCOMPARE(prompter.toasts().first().textColor, doneBlue);
    }
    // A folder merge with one unreadable page fails that folder's document, listed, nothing written.
    const QString save = path("bad-merge");
    QVERIFY(QDir().mkpath(save));
    QStringList failures;
    runButton("btn_merge2pdf", root, save, &failures);
    QCOMPARE(failures, QStringList{save + "/scan.pdf"});
    QCOMPARE(filesBelow(save), QStringList());
}

// a.jpg and a.png both map to a.tif: the first is written, the second listed; an output left by
// an earlier run does not hide a failure; an output that would replace a source is not written.
void TestBatchConvert::collisionsAndStaleOutputsAreListedNotWritten()
{
    const QString root = path("b5/scan");
    QVERIFY(textPage(root + "/a.jpg", "Records"));
    QVERIFY(textPage(root + "/a.png", "Records"));
    QFile(root + "/broken.png").open(QIODevice::WriteOnly);
    const QString save = path("b5-out");
    QVERIFY(QDir().mkpath(save));
    QFile stale(save + "/broken.tif");
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("left by an earlier run");
    stale.close();

    QStringList failures;
    runButton("btn_convert2tif", root, save, &failures);
    QCOMPARE(failures, (QStringList{save + "/a.tif", save + "/broken.tif"}));
    QCOMPARE(run("identify", {"-format", "%m", save + "/a.tif"}), QStringLiteral("TIFF"));
    QCOMPARE(fileText(save + "/broken.tif"), QStringLiteral("left by an earlier run"));

    // Into the image folder itself: a.jpg is what was asked for (skipped), a.png would replace it.
    const QByteArray source = digestOf(root + "/a.jpg");
    runButton("btn_convert2jpg", root, root, &failures);
    QCOMPARE(failures, (QStringList{root + "/a.jpg", root + "/broken.jpg"}));
    QCOMPARE(digestOf(root + "/a.jpg"), source);
    QCOMPARE(filesBelow(root), (QStringList{"a.jpg", "a.png", "broken.png"}));
}

// The save folder inside the image folder is left out of the walk, so a second run converts the
// sources again, never the first run's outputs.
void TestBatchConvert::saveFolderInsideTheImageFolderIsNotWalked()
{
    const QString root = path("a2/scan");
    QVERIFY(textPage(root + "/p.png", "Records"));
    QVERIFY(textPage(root + "/B/q.png", "Records"));
    const QString save = root + "/out";
    QVERIFY(QDir().mkpath(save));
    for (int runNumber = 0; runNumber < 2; ++runNumber) {
        QStringList failures;
        runButton("btn_convert2jpg", root, save, &failures);
        QCOMPARE(failures, QStringList());
        QCOMPARE(filesBelow(save), (QStringList{"B/q.jpg", "p.jpg"}));
    }
    QStringList failures;
    runButton("btn_merge2pdf", root, save, &failures);
    QCOMPARE(failures, QStringList());
    QCOMPARE(filesBelow(save), (QStringList{"B.pdf", "B/q.jpg", "p.jpg", "scan.pdf"}));
    QCOMPARE(pdfPages(save + "/scan.pdf"), 1);
}

void TestBatchConvert::folderLinksThatLeaveTheRootOrLoopAreSkipped()
{
    const QString root = path("s3/scan");
    QVERIFY(textPage(root + "/p.png", "Records"));
    QVERIFY(textPage(root + "/A/q.png", "Records"));
    QVERIFY(textPage(path("s3/elsewhere/x.png"), "Records"));
    QVERIFY(QFile::link(path("s3/elsewhere"), root + "/away"));
    QVERIFY(QFile::link(root, root + "/A/loop"));
    const QString save = path("s3-out");
    QVERIFY(QDir().mkpath(save));
    QStringList failures;
    runButton("btn_convert2jpg", root, save, &failures);
    QCOMPARE(failures, QStringList());
    QCOMPARE(filesBelow(save), (QStringList{"A/q.jpg", "p.jpg"}));
}

// The flag is read before each folder with images: the folder in hand is finished, the rest skipped.
void TestBatchConvert::cancelFinishesTheFolderInHand()
{
    const QString root = path("cancel/scan");
    for (const QString &name : {"A/1.png", "A/2.png", "A/3.png", "B/1.png", "C/1.png"})
        QVERIFY(textPage(root + "/" + name, "Records"));
    const QString save = path("cancel-out");
    std::atomic<bool> cancelled{false};
    QStringList progress;
    BatchConvert::Walk walk({root, save, BatchConvert::ToJpg, true}, cancelled, [&](const QString &text) {
        progress << text;
        cancelled = true;
    });
    walk.run();
    QCOMPARE(progress, QStringList{QStringLiteral("处理中：A")});
    QCOMPARE(filesBelow(save), (QStringList{"A/1.jpg", "A/2.jpg", "A/3.jpg"}));
    QCOMPARE(walk.failures(), QStringList());
}

// Cancelling in the waiting dialog shows the cancelled text; the next run starts with the flag
// cleared and converts everything.
void TestBatchConvert::cancelFromTheWaitingDialogThenACleanRun()
{
    const QString root = path("cancel2/scan");
    for (const QString &name : {"A/1.png", "A/2.png", "B/1.png"})
        QVERIFY(textPage(root + "/" + name, "Records"));
    const QString save = path("cancel2-out");
    QVERIFY(QDir().mkpath(save));
    {
        ImageConvertDlg dialog;
        dialog.findChild<QLineEdit *>("lineEdit_path")->setText(root);
        CancelWhenShown canceller;
        connect(dialog.findChild<QFutureWatcherBase *>(), &QFutureWatcherBase::progressTextChanged, &dialog,
                [&canceller] { canceller.holdJob(); }, Qt::DirectConnection);
        UiHelper::TestPrompter prompter;
        prompter.answerPath(save);
        button(&dialog, "btn_merge2pdf")->click();
        QVERIFY(canceller.released);
        QCOMPARE(prompter.toasts().size(), 1);
        QCOMPARE(prompter.toasts().first().message, QStringLiteral("合并为PDF文件任务已取消"));
        QCOMPARE(filesBelow(save), QStringList{"A.pdf"});
        QCOMPARE(pdfPages(save + "/A.pdf"), 2);
        QVERIFY(!dialog.findChild<QLabel *>("lb_endtime")->text().isEmpty());
    }
    const QList<vorn::ToastRecord> toasts = runButton("btn_merge2pdf", root, save);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first().message, QStringLiteral("合并为PDF文件已完成"));
    QCOMPARE(filesBelow(save), (QStringList{"A.pdf", "B.pdf"}));
}

void TestBatchConvert::refusedInputChangesNothing()
{
    const QString save = path("refused-out");
    QVERIFY(QDir().mkpath(save));
    for (const QString &root : {QString(), path("no such folder")}) {
        ImageConvertDlg dialog;
        dialog.findChild<QLineEdit *>("lineEdit_path")->setText(root);
        UiHelper::TestPrompter prompter;
        prompter.answerPath(save);
        button(&dialog, "btn_convert2pdf")->click();
        QCOMPARE(prompter.toasts().size(), 1);
        QCOMPARE(prompter.toasts().first().message, QStringLiteral("目录为空或目录不存在"));
        QCOMPARE(prompter.toasts().first().textColor, failRed);
        QCOMPARE(prompter.pendingAnswers(), 1); // no save folder was asked for
        QVERIFY(dialog.findChild<QLabel *>("lb_starttime")->text().isEmpty());
    }
    // Dismissed choosers: the folder field keeps its text; no run, no toast.
    ImageConvertDlg dialog;
    auto *field = dialog.findChild<QLineEdit *>("lineEdit_path");
    field->setText(m_tree);
    UiHelper::TestPrompter prompter;
    prompter.answerPath(QString());
    button(&dialog, "btn_loadFolder")->click();
    QCOMPARE(field->text(), m_tree);
    prompter.answerPath(QString());
    button(&dialog, "btn_convert2jpg")->click();
    QVERIFY(prompter.toasts().isEmpty());
    QVERIFY(dialog.findChild<QLabel *>("lb_starttime")->text().isEmpty());
    QCOMPARE(filesBelow(save), QStringList());
    // An accepted chooser fills the field and its tool tip.
    prompter.answerPath(save);
    button(&dialog, "btn_loadFolder")->click();
    QCOMPARE(field->text(), save);
    QCOMPARE(field->toolTip(), save);
}

QTEST_MAIN(TestBatchConvert)
#include "tst_batchconvert.moc"
