// The image quality check: measuring and judging page images made by ImageMagick, the folder scan,
// and the tool window's run, progress, cancel, filter and export (read back with openpyxl).
#include "imageqcmodel.h"
#include "imageqcrules.h"
#include "qcimagetool.h"
#include "qctestsupport.h"
#include "uihelper.h"
#include "waitingdlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

namespace {

// convert takes the output format from the suffix of its last argument. Callers check the result,
// so a missing tool shows as a failed step and not as a puzzling verdict later.
bool magick(const QStringList &arguments)
{
    return runTool(QStringLiteral("convert"), arguments);
}

// Replaces a file that is already there. It is closed on return, so the next reader finds all the
// bytes.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Keeps the default limits but turns the six rules off, so a verdict depends on whether the image
// can be read.
stImageQcCfg allRulesOff()
{
    stImageQcCfg cfg;
    cfg.dpiEnabled = cfg.paperEnabled = cfg.memsizeEnabled = cfg.colorModeEnabled = false;
    cfg.formatEnabled = cfg.angleEnabled = false;
    return cfg;
}

} // namespace

// Qt Test runs the private slots in declaration order, and one with a _data partner once per row.
// The early tests call the measuring and judging functions directly, the later ones drive the tool
// window. They share one folder under names of their own, except that
// runShowsProgressCountsAndFilter goes back to the tree built by collectionOrder.
class TestImageQuality : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void paperSizes_data();
    void paperSizes();
    void judging_data();
    void judging();
    void measuredFixtures_data();
    void measuredFixtures();
    void truncatedPagesAreDamaged_data();
    void truncatedPagesAreDamaged();
    void collectionOrder();
    void newWindowDefaults();
    void runShowsProgressCountsAndFilter();
    void cancelStopsAfterImageInHand();
    void exportReadsBack();

private:
    QTemporaryDir m_dir;
};

void TestImageQuality::initTestCase()
{
    // A failure here makes Qt Test skip the tests that follow, as fixtures could not be written.
    QVERIFY(m_dir.isValid());
}

void TestImageQuality::paperSizes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<float>("tolerance");
    QTest::addColumn<QString>("paper");
    // 2480 x 3508 pixels at 300 dpi are 209.97 x 297.01 mm. The long side is a hair over 297, yet
    // A4 holds without tolerance: the area, about 62,363 square mm, stays below 210 x 297 =
    // 62,370.
    QTest::newRow("A4 at 300") << 2480 << 3508 << 300 << 0.0f << "A4";
    // 1654 x 2339 at 200 dpi come to 210.06 x 297.05 mm, just past A4. A tolerance of 0.5 takes
    // that in; without it, in the next row, the page moves up to A3.
    QTest::newRow("A4 at 200, default tolerance") << 1654 << 2339 << 200 << 0.5f << "A4";
    QTest::newRow("A4 at 200, no tolerance") << 1654 << 2339 << 200 << 0.0f << "A3";
    // 210.82 x 298.03 mm is more than 0.5 over on both sides, so the next larger size is named.
    QTest::newRow("just over A4") << 2490 << 3520 << 300 << 0.5f << "A3";
    // 1193.8 x 845.8 mm lies beyond A0's 1189 x 841, the largest size with a name of its own here.
    QTest::newRow("over A0") << 14100 << 9990 << 300 << 0.5f << "超A0";
    // About 100 x 600 mm: far longer than A4, but its 60,000 square mm stay below 62,370.
    QTest::newRow("long strip counts by area") << 1181 << 7087 << 300 << 0.5f << "A4";
    QTest::newRow("A2 landscape") << 7016 << 4961 << 300 << 0.5f << "A2";
    // Without a resolution no length can be worked out, and the page is put with the oversize ones
    // instead of passing as A4.
    QTest::newRow("no resolution") << 2480 << 3508 << 0 << 0.5f << "超A0";
}

void TestImageQuality::paperSizes()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, dpi);
    QFETCH(float, tolerance);
    QFETCH(QString, paper);
    QCOMPARE(QcImageTool::paperSizeName(width, height, dpi, dpi, tolerance), paper);
    // Picks out the first row. 2480 x 25.4 / 300 is 209.9733, and QCOMPARE on floats is strict
    // enough to tell that from 209.97, so the result has to be rounded to two decimals.
    if (dpi == 300 && width == 2480) {
        QCOMPARE(QcImageTool::pixelsToMm(2480, 300), 209.97f);
        QCOMPARE(QcImageTool::pixelsToMm(3508, 300), 297.01f);
    }
}

void TestImageQuality::judging_data()
{
    // The values are texts in the form that measureImage leaves them, such as "300" and "19 KB".
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("dpi");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QString>("skew");
    QTest::addColumn<QString>("verdict");
    const QString ok = QStringLiteral("正常");
    QTest::newRow("all within") << "JPG" << "彩色" << "300" << "500 KB" << "A4" << "1.20" << ok;
    // The sign does not count, and the limit of 5 itself still passes.
    QTest::newRow("skew -5.00 passes") << "JPG" << "彩色" << "300" << "500 KB" << "A4" << "-5.00" << ok;
    QTest::newRow("skew 5.01 fails") << "JPG" << "彩色" << "300" << "500 KB" << "A4" << "5.01"
                                     << "不符合项：倾斜度";
    // An empty skew is not read as 0: a page whose angle is unknown fails.
    QTest::newRow("skew not measured fails") << "JPG" << "彩色" << "300" << "500 KB" << "A4" << ""
                                             << "不符合项：倾斜度";
    // 20 KB is the lower limit and belongs to the range; the next row goes one below it.
    QTest::newRow("size bounds inclusive") << "JPG" << "彩色" << "300" << "20 KB" << "A4" << "0.00" << ok;
    QTest::newRow("19 KB fails") << "JPG" << "彩色" << "300" << "19 KB" << "A4" << "0.00"
                                 << "不符合项：文件大小";
    // Types are compared by name, and JPG in the settings does not cover JPEG.
    QTest::newRow("jpeg and png never pass") << "JPEG" << "彩色" << "300" << "500 KB" << "A4" << "0.00"
                                             << "不符合项：图像类型";
    // Breaks all six rules at once, to pin the order and the separator in which failed items are
    // listed.
    QTest::newRow("order of items") << "PNG" << "灰度" << "0" << "19 KB" << "超A0" << ""
                                    << "不符合项：分辨率 | 图像类型 | 色彩模式 | 文件大小 | 幅面大小 | 倾斜度";
}

void TestImageQuality::judging()
{
    QFETCH(QString, format);
    QFETCH(QString, mode);
    QFETCH(QString, dpi);
    QFETCH(QString, size);
    QFETCH(QString, paper);
    QFETCH(QString, skew);
    QFETCH(QString, verdict);
    // Filled by position: path, colour mode, format, dpi, paper, size, skew, result. Colour mode
    // comes before format here, the other way round than in the data columns.
    stImageQcInfo info{QStringLiteral("/x/p.jpg"), mode, format, dpi, paper, size, skew, QString()};
    ImageQcRules::judgeResult(info, stImageQcCfg());
    QCOMPARE(info.result, verdict);
    // With every rule off every readable image passes; a damaged one keeps its verdict.
    info.result.clear();
    ImageQcRules::judgeResult(info, allRulesOff());
    QCOMPARE(info.result, QStringLiteral("正常"));
    // Set by hand and judged with the default rules on, which must not replace it with a list of
    // failed items.
    info.result = QStringLiteral("图像损坏");
    ImageQcRules::judgeResult(info, stImageQcCfg());
    QCOMPARE(info.result, QStringLiteral("图像损坏"));
}

void TestImageQuality::measuredFixtures_data()
{
    // An empty size or verdict is not compared, while mode and paper are compared in every row. An
    // empty command list asks for a damaged file instead of a picture.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("make");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("verdict");
    // Four level black bars. The verdict expected below does not list 倾斜度, so the skew of such a
    // page has to be found within the limit.
    const QStringList page{QStringLiteral("-fill"), QStringLiteral("black"), QStringLiteral("-draw"),
                           QStringLiteral("rectangle 200,300 3000,330 rectangle 200,600 3000,630 "
                                          "rectangle 200,900 3000,930 rectangle 200,1200 3000,1230")};
    // 3307 x 2339 at 200 dpi are 420 x 297 mm, hence A3. File size and skew are missing from the
    // verdict because they have to pass.
    QTest::newRow("grey A3 TIF at 200")
        << "a3grey.tif"
        << (QStringList{"-size", "3307x2339", "xc:white"} + page
            + QStringList{"-colorspace", "Gray", "-depth", "8", "-units", "PixelsPerInch", "-density", "200"})
        << "灰度" << "A3" << "" << "不符合项：分辨率 | 图像类型 | 色彩模式 | 幅面大小";
    // 800 x 600 at 300 dpi are only 68 x 51 mm; images well below A4 are expected to be called A4
    // too.
    QTest::newRow("bilevel TIF") << "bw.tif"
                                 << QStringList{"-size", "800x600", "xc:white", "-monochrome", "-depth", "1", "-units",
                                                "PixelsPerInch", "-density", "300"}
                                 << "黑白" << "A4" << "" << "";
    QTest::newRow("png fails the type") << "c.png"
                                        << QStringList{"-size", "300x300", "plasma:", "-units",
                                                       "PixelsPerInch", "-density", "300"}
                                        << "彩色" << "A4" << "" << "";
    QTest::newRow("jpeg fails the type") << "c.jpeg"
                                         << QStringList{"-size", "300x300", "plasma:", "-units",
                                                        "PixelsPerInch", "-density", "300"}
                                         << "彩色" << "A4" << "" << "";
    QTest::newRow("damaged") << "broken.jpg" << QStringList() << "" << "" << "" << "图像损坏";
    // 20479 is one byte short of 20 x 1024, so the size has to be cut down to 19 KB and not
    // rounded up to the accepted 20.
    QTest::newRow("20479 bytes") << "small.jpg"
                                 << QStringList{"-size", "64x64", "xc:red", "-units", "PixelsPerInch",
                                                "-density", "300"}
                                 << "彩色" << "A4" << "19 KB" << "";
}

void TestImageQuality::measuredFixtures()
{
    QFETCH(QString, name);
    QFETCH(QStringList, make);
    QFETCH(QString, mode);
    QFETCH(QString, paper);
    QFETCH(QString, size);
    QFETCH(QString, verdict);
    const QString path = m_dir.filePath(name);
    if (make.isEmpty()) {
        // Starts with the JPEG signature, so suffix and first bytes look right while no picture
        // follows. The 26 bytes include the literal's closing null.
        writeBytes(path, QByteArray("\xff\xd8\xff\xe0 not really a picture", 26));
    } else {
        QVERIFY(magick(make << path));
    }
    if (!size.isEmpty()) {
        // JPEG readers stop at the end-of-image marker: padding sets the file size exactly.
        QFile file(path);
        // The file object ends with this block, which puts the padding on disk before the
        // measuring starts. The picture must be smaller than 20479 bytes beforehand, as a plain 64
        // x 64 one is.
        QVERIFY(file.open(QIODevice::Append));
        file.write(QByteArray(int(20479 - file.size()), '\0'));
    }
    stImageQcCfg cfg;
    // Measuring fills in the values and judging turns them into the verdict, so the two calls keep
    // this order.
    auto info = ImageQcRules::measureImage(path, cfg);
    ImageQcRules::judgeResult(*info, cfg);
    QCOMPARE(info->colourMode, mode);
    QCOMPARE(info->paperSize, paper);
    if (!size.isEmpty()) {
        QCOMPARE(info->fileSize, size);
        // Other items may be listed as well; this row only requires the file size to be among
        // them.
        QVERIFY(info->result.contains(QStringLiteral("文件大小")));
    }
    if (!verdict.isEmpty())
        QCOMPARE(info->result, verdict);
    if (name.endsWith(QLatin1String(".png")) || name.endsWith(QLatin1String(".jpeg")))
        QVERIFY(info->result.contains(QStringLiteral("图像类型")));
    // A file that cannot be read gets no made-up values: dpi and skew stay empty. The readable
    // fixtures carry 300 dpi, apart from the a3 one.
    if (verdict == QStringLiteral("图像损坏"))
        QVERIFY(info->dpi.isEmpty() && info->skew.isEmpty());
    else
        QCOMPARE(info->dpi, name.startsWith(QLatin1String("a3")) ? QStringLiteral("200") : QStringLiteral("300"));
}

// A page whose file was cut short (a copy broken off, a full disk) is damaged, whatever its
// header says; the whole file is not.
void TestImageQuality::truncatedPagesAreDamaged_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("cut");
    // Makes six rows, a whole and a cut one per format, under separate names so that they do not
    // share a file.
    for (const char *suffix : {"jpg", "png", "tif"}) {
        QTest::newRow(qPrintable(QStringLiteral("whole %1").arg(suffix))) << QStringLiteral("whole.%1").arg(suffix) << false;
        QTest::newRow(qPrintable(QStringLiteral("cut %1").arg(suffix))) << QStringLiteral("cut.%1").arg(suffix) << true;
    }
}

void TestImageQuality::truncatedPagesAreDamaged()
{
    QFETCH(QString, name);
    QFETCH(bool, cut);
    const QString path = m_dir.filePath(name);
    // The fixed seed repeats the same noise in each run. Noise compresses badly, which leaves
    // plenty of image data for the cut to fall into.
    QVERIFY(magick({"-seed", "4", "-size", "600x400", "plasma:fractal", "-depth", "8", "-units", "PixelsPerInch",
                    "-density", "300", path}));
    if (cut) {
        QFile file(path);
        QVERIFY(file.resize(file.size() / 2));
    }
    // With the rules off, format and size cannot fail, so the verdict tells readable from damaged
    // and nothing else.
    const stImageQcCfg cfg = allRulesOff();
    auto info = ImageQcRules::measureImage(path, cfg);
    ImageQcRules::judgeResult(*info, cfg);
    QCOMPARE(info->result, cut ? QStringLiteral("图像损坏") : QStringLiteral("正常"));
}

// Pins the scan order: a folder's own files come before its subfolders, and a subfolder is
// finished before the next one begins. Hidden files and folders and other suffixes are left out.
void TestImageQuality::collectionOrder()
{
    const QString root = m_dir.filePath(QStringLiteral("tree"));
    for (const QString &folder : {"sub/deeper", "Sub2", ".hiddendir"})
        QVERIFY(QDir().mkpath(root + QLatin1Char('/') + folder));
    // The contents are no images: collecting goes by name, and .PNG in capitals counts.
    for (const QString &file : {"B.jpg", "a.jpg", "c.PNG", ".hidden.jpg", "note.txt", "sub/x.jpg",
                                "sub/deeper/d.jpg", "Sub2/y.tif", ".hiddendir/z.jpg"})
        writeBytes(root + QLatin1Char('/') + file, "x");
    QStringList paths;
    ImageQcRules::collectImages(root, paths);
    QStringList expected;
    // By plain character codes B.jpg would precede a.jpg and Sub2 would precede sub, so the
    // sorting has to ignore case.
    for (const QString &file : {"a.jpg", "B.jpg", "c.PNG", "sub/x.jpg", "sub/deeper/d.jpg", "Sub2/y.tif"})
        expected << root + QLatin1Char('/') + file;
    QCOMPARE(paths, expected);
}

void TestImageQuality::newWindowDefaults()
{
    QcImageTool tool;
    // Takes the settings from the window's controls, which is why it is called again after the TIF
    // box is ticked.
    tool.readRuleSettings();
    const stImageQcCfg &cfg = tool.ruleSettings();
    QVERIFY(cfg.dpiEnabled && cfg.formatEnabled && cfg.colorModeEnabled && cfg.memsizeEnabled
            && cfg.paperEnabled && cfg.angleEnabled && !cfg.showErr);
    QCOMPARE(cfg.dpis, QVector<qint32>{300});
    QCOMPARE(cfg.formats, QStringList{"JPG"});
    QCOMPARE(cfg.colorModes, QStringList{"彩色"});
    QCOMPARE(cfg.papers, QStringList{"A4"});
    QCOMPARE(cfg.memsizeMin, 20);
    // In KB like the lower limit: 300 x 1024, which is 300 MB.
    QCOMPARE(cfg.memsizeMax, 307200);
    QCOMPARE(cfg.paperThreshold, 0.5f);
    QCOMPARE(cfg.angle, 5.0f);
    QCOMPARE(tool.windowTitle(), QStringLiteral("图像质检工具"));
    // Ticking TIF accepts TIFF as well.
    child<QCheckBox>(&tool, "checkBox_format_tif")->setChecked(true);
    tool.readRuleSettings();
    QCOMPARE(tool.ruleSettings().formats, (QStringList{"JPG", "TIF", "TIFF"}));
}

void TestImageQuality::runShowsProgressCountsAndFilter()
{
    const QString folder = m_dir.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(folder));
    // Plain text under a .jpg name, so these 120 have to come out as damaged.
    for (int i = 1; i <= 120; ++i)
        writeBytes(QStringLiteral("%1/p%2.jpg").arg(folder).arg(i, 3, 10, QLatin1Char('0')), "damaged");
    for (const QString &name : {"good1.jpg", "good2.jpg"})
        QVERIFY(magick({"-size", "50x50", "xc:blue", folder + QLatin1Char('/') + name}));

    QcImageTool tool;
    UiHelper::TestPrompter prompter;
    prompter.answerPath(folder);
    // Calls the slot by name and, on the same thread, returns after it has run, so the folder
    // answer has to be queued beforehand.
    QMetaObject::invokeMethod(&tool, "on_btn_load_folder_clicked");
    // Every rule off: the readable images pass, the damaged ones fail.
    auto *rules = qobject_cast<QStandardItemModel *>(child<QListView>(&tool, "listView_checkitems")->model());
    for (int row = 0; row < rules->rowCount(); ++row)
        rules->item(row)->setCheckState(Qt::Unchecked);
    QStringList progress;
    // A direct connection stores the text in the thread that emits it, so none is still queued
    // when the run ends. The list is read only after that.
    connect(&tool, &QcImageTool::processUpdata, this, [&](const QString &text) { progress << text; },
            Qt::DirectConnection);
    child<QCheckBox>(&tool, "checkBox_showErr")->setChecked(true);
    QMetaObject::invokeMethod(&tool, "on_btn_start_qc_clicked");

    // One text per image, 120 damaged and 2 good, so index 2 holds the third.
    QCOMPARE(progress.size(), 122);
    QCOMPARE(progress[2], QStringLiteral("正在检测：3/122"));
    QCOMPARE(child<QLabel>(&tool, "label_check_all_cnt")->text(), QStringLiteral("122"));
    QCOMPARE(child<QLabel>(&tool, "label_check_err_cnt")->text(), QStringLiteral("120"));
    QVERIFY(!child<QLabel>(&tool, "label_startTime")->text().isEmpty());
    auto *table = child<QTableView>(&tool, "tableView");
    // The filter leaves the two good images out of the table but not out of the counts above.
    QCOMPARE(table->model()->rowCount(), 120);
    // click() also sends clicked(), which setChecked() does not. The table follows at once,
    // without a new run.
    child<QCheckBox>(&tool, "checkBox_showErr")->click();
    QCOMPARE(table->model()->rowCount(), 122);
    child<QCheckBox>(&tool, "checkBox_showErr")->click();
    QCOMPARE(table->model()->rowCount(), 120);

    // Loading another folder empties the image list but not the table; a run over none ends at once.
    prompter.answerPath(m_dir.filePath(QStringLiteral("tree/Sub2")));
    QDir().mkpath(m_dir.filePath(QStringLiteral("empty")));
    // The second of two queued answers: the first load takes tree/Sub2, and the second replaces
    // its list with that of the empty folder.
    prompter.answerPath(m_dir.filePath(QStringLiteral("empty")));
    QMetaObject::invokeMethod(&tool, "on_btn_load_folder_clicked");
    QMetaObject::invokeMethod(&tool, "on_btn_load_folder_clicked");
    QCOMPARE(table->model()->rowCount(), 120);
    QMetaObject::invokeMethod(&tool, "on_btn_start_qc_clicked");
    QCOMPARE(child<QLabel>(&tool, "label_check_all_cnt")->text(), QStringLiteral("0"));
    QCOMPARE(table->model()->rowCount(), 0);
    // An answer left over would mean that one of the loads did not ask for a folder.
    QCOMPARE(prompter.unanswered(), 0);
}

void TestImageQuality::cancelStopsAfterImageInHand()
{
    const QString folder = m_dir.filePath(QStringLiteral("cancel"));
    QVERIFY(QDir().mkpath(folder));
    for (int i = 1; i <= 5; ++i)
        writeBytes(QStringLiteral("%1/p%2.jpg").arg(folder).arg(i), "damaged");
    QcImageTool tool;
    UiHelper::TestPrompter prompter;
    prompter.answerPath(folder);
    QMetaObject::invokeMethod(&tool, "on_btn_load_folder_clicked");
    QStringList progress;
    // The run task waits while the operator presses cancel during the second image.
    connect(&tool, &QcImageTool::processUpdata, this, [&](const QString &text) {
        // Texts from the window's own thread, such as the cancel notice, are just noted. The early
        // return also protects the blocking call below, which would deadlock if made from the
        // thread it waits for.
        if (QThread::currentThread() == qApp->thread()) {
            progress << text;
            return;
        }
        if (text != QStringLiteral("正在检测：2/5"))
            return;
        // Holds the run at image 2 until the GUI thread has sent the cancel through the waiting
        // window, so the test does not depend on timing. It relies on the GUI thread handling
        // events while the run is going.
        QMetaObject::invokeMethod(qApp, [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<WaitingDlg *>(w))
                    emit dialog->sigCancel();
        }, Qt::BlockingQueuedConnection);
    }, Qt::DirectConnection);
    QMetaObject::invokeMethod(&tool, "on_btn_start_qc_clicked");

    QVERIFY(progress.contains(QStringLiteral("正在取消，请等待...")));
    QCOMPARE(prompter.toasts().size(), 1);
    QCOMPARE(prompter.toasts().first().message, QStringLiteral("已取消"));
    QCOMPARE(prompter.toasts().first().textColor, QStringLiteral("#FF0000"));
    // Image 2 was announced before the cancel and is still finished; 3 to 5 are not started, and
    // the results so far are kept.
    QCOMPARE(child<QLabel>(&tool, "label_check_all_cnt")->text(), QStringLiteral("2"));
    QCOMPARE(child<QTableView>(&tool, "tableView")->model()->rowCount(), 2);
}

void TestImageQuality::exportReadsBack()
{
    const QString folder = m_dir.filePath(QStringLiteral("export"));
    QVERIFY(QDir().mkpath(folder));
    writeBytes(folder + QStringLiteral("/bad.jpg"), "damaged");
    QVERIFY(magick({"-size", "50x50", "xc:blue", folder + QStringLiteral("/good.jpg")}));
    QcImageTool tool;
    UiHelper::TestPrompter prompter;
    prompter.answerPath(folder);
    QMetaObject::invokeMethod(&tool, "on_btn_load_folder_clicked");
    child<QCheckBox>(&tool, "checkBox_showErr")->setChecked(true);
    QMetaObject::invokeMethod(&tool, "on_btn_start_qc_clicked");

    // Two exports follow: the name without a suffix gets .xlsx added, the one ending in .txt is
    // used as it stands.
    prompter.answerPath(folder + QStringLiteral("/result"));
    prompter.answerPath(folder + QStringLiteral("/result.txt"));
    QMetaObject::invokeMethod(&tool, "on_btn_export_all_clicked");
    QMetaObject::invokeMethod(&tool, "on_btn_export_all_clicked");
    // Index 0 is the folder prompt, so 1 is the first export.
    QCOMPARE(prompter.prompts().at(1).options, QStringList{"Excel (*.xlsx)"});
    QCOMPARE(prompter.toasts().first().message, "导出完成：" + folder + "/result.xlsx");
    QVERIFY(QFile::exists(folder + QStringLiteral("/result.txt")));

    QByteArray out;
    // openpyxl reads the workbook independently of the code that wrote it. The script prints the
    // rows joined by |, with empty cells as nothing, and then one line of four column widths.
    QVERIFY(python(QStringLiteral(
                       "import openpyxl,sys\n"
                       "ws=openpyxl.load_workbook(sys.argv[1])['图像质检明细']\n"
                       "for r in ws.iter_rows(values_only=True): print('|'.join('' if v is None else str(v) for v in r))\n"
                       "print(ws.column_dimensions['A'].width, ws.column_dimensions['B'].width,"
                       " ws.column_dimensions['H'].width, ws.column_dimensions['I'].width)"),
                   {folder + QStringLiteral("/result.xlsx")}, &out));
    // trimmed() drops the last line break, which would otherwise add an empty fifth line.
    const QStringList lines = QString::fromUtf8(out).trimmed().split(QLatin1Char('\n'));
    // Both fail the default rules (the good one is 72 dpi), so the filtered table holds both.
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines[0].startsWith(QStringLiteral("序号|")), qPrintable(lines[0]));
    // bad.jpg comes first by name and gets number 1, so the numbering follows the scan order.
    QVERIFY2(lines[1].startsWith(QStringLiteral("1|")) && lines[1].contains(QStringLiteral("图像损坏"))
                 && lines[1].contains(QStringLiteral("bad.jpg")), qPrintable(lines[1]));
    QVERIFY2(lines[2].startsWith(QStringLiteral("2|")) && lines[2].contains(QStringLiteral("分辨率")), qPrintable(lines[2]));
    QCOMPARE(lines[3], QStringLiteral("8.0 12.0 50.0 80.0"));

    // An unwritable target is a failure the operator is told about.
    prompter.answerPath(QStringLiteral("/proc/nowhere/result.xlsx"));
    // /proc takes no new folders or files, whatever rights the test runs with, so this write is
    // sure to fail.
    QMetaObject::invokeMethod(&tool, "on_btn_export_all_clicked");
    QCOMPARE(prompter.toasts().last().message, QStringLiteral("导出失败"));
}

QTEST_MAIN(TestImageQuality)
#include "tst_imagequality.moc"
