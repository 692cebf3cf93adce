// The statistics tool on real folder trees of ImageMagick pictures: paper-size classes, colour
// modes, A4 equivalents, the folder tree and file table of the window, and the "幅面统计" workbook
// read back by openpyxl.
#include "folderstatistics.h"
#include "statisticsdlg.h"
#include "statisticsexport.h"
#include "uihelper.h"

#include "../toolfixtures.h"
#include "filetoolstestsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using FileToolsTest::child;
using ToolFixtures::image;

namespace {

// Small pictures at 10 dpi, one well inside each class (A4 ... 超A0).
const QList<QPair<QString, QString>> classSizes = {
    {QStringLiteral("A4"), QStringLiteral("80x110")},   {QStringLiteral("A3"), QStringLiteral("160x110")},
    {QStringLiteral("A2"), QStringLiteral("220x160")},  {QStringLiteral("A1"), QStringLiteral("320x220")},
    {QStringLiteral("A0"), QStringLiteral("450x320")},  {QStringLiteral("超A0"), QStringLiteral("600x450")}};

// Pads a file with zero bytes to size (JPEG readers stop at the end-of-image mark).
void padTo(const QString &path, qint64 size)
{
    QFile file(path);
    // Append mode keeps the picture at the front and puts the zeros behind it.
    file.open(QIODevice::Append);
    // A file that already has the size or more gets nothing: a count of zero or less makes an
    // empty array, so the file is never cut.
    file.write(QByteArray(int(size - file.size()), '\0'));
}

} // namespace

// A typical test makes pictures in a subfolder of the shared temporary folder, scans it with
// scan(), and compares the returned tree with the totals held in the run object. Folder records
// count only their own files, while totalFileCount and pageTypeCounts cover the whole tree. The
// later tests take the same data through the window and the workbook.
class FolderStatisticsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void classifiesByArea_data();
    void classifiesByArea();
    void classifiesScannedFiles_data();
    void classifiesScannedFiles();
    void readsColourModes();
    void countsA4Equivalents();
    void countsTheTreeFolderByFolder();
    void filtersByTheOperatorsExtensions();
    void doesNotFollowLinksOutOrRound();
    void windowShowsTreeAndFiles();
    void sizeTexts();
    void paperSizesShowFromTheStart();
    void exportsTheSheet();
    void failedExportIsReported();

private:
    // All tests share one temporary folder, so each needs a subfolder name of its own; otherwise a
    // scan would count the pictures of another test.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // The caller passes in the run object because the returned tree does not hold everything: the
    // totals and the rejected files are read from the run afterwards.
    stDirStatInfo scan(const QString &folder, FolderStatistics &run, bool all = true,
                       const QStringList &suffixes = {}, int tolerance = 20);

    QTemporaryDir m_dir;
};

void FolderStatisticsTest::initTestCase()
{
    // If initTestCase fails, QtTest skips the other tests, which all need this folder.
    QVERIFY(m_dir.isValid());
}

stDirStatInfo FolderStatisticsTest::scan(const QString &folder, FolderStatistics &run, bool all,
                                         const QStringList &suffixes, int tolerance)
{
    // reset() must come before each run. It sets the folder, the tolerance and the filter, and
    // lets one object be used for several scans without adding up their counts.
    run.reset(QDir(folder).dirName(), folder, tolerance, all, suffixes);
    // Called directly in the thread of the test, so the result is complete on the next line.
    run.run();
    return run.rootDir;
}

void FolderStatisticsTest::classifiesByArea_data()
{
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<QString>("expected");
    // 2480 x 3508 pixels at 300 dpi are about 209.97 x 297.01 mm, or 62364 square mm. That is just
    // under the 62370 of a 210 x 297 sheet, so the scan is A4 even without tolerance.
    QTest::newRow("A4 scan at 20") << QSize(2480, 3508) << 300 << 20 << "A4";
    QTest::newRow("A4 scan at 0") << QSize(2480, 3508) << 300 << 0 << "A4";
    // 254 dpi makes ten pixels a millimetre: the limits are met exactly.
    QTest::newRow("exactly A4 at 0 is A3") << QSize(2100, 2970) << 254 << 0 << "A3";
    // Only the area counts, not the shape: 100 x 5000 mm is 500000 square mm, just above A1 with
    // 594 x 841 = 499554, so the strip falls in A0.
    QTest::newRow("strip 100 x 5000 mm") << QSize(1000, 50000) << 254 << 0 << "A0";
    // 3000 x 3000 mm is far above the last limit, and everything beyond that limit shares one
    // class.
    QTest::newRow("far beyond A0") << QSize(30000, 30000) << 254 << 20 << "超A0";
    // The five limits at tolerance 20: an area equal to a limit belongs to the next class, a
    // tenth of a millimetre less to the class.
    const QList<QPair<QSize, QString>> limits = {{QSize(230, 317), "A4"}, {QSize(317, 440), "A3"},
                                                 {QSize(440, 614), "A2"}, {QSize(614, 861), "A1"},
                                                 {QSize(861, 1209), "A0"}};
    // Entry i is the class that follows the one in limits at i, so both lists must keep the same
    // order and length.
    const QStringList next = {"A3", "A2", "A1", "A0", "超A0"};
    for (int i = 0; i < limits.size(); ++i) {
        const QSize mm = limits.at(i).first;
        // The tolerance is added to each side: 210 x 297 becomes 230 x 317. Ten pixels a
        // millimetre make that 2300 x 3170 pixels, which is no longer A4.
        QTest::newRow(qPrintable("at the " + limits.at(i).second + " limit")) << mm * 10 << 254 << 20 << next.at(i);
        // One pixel less in width is 229.9 x 317 mm, about 72878 square mm against the limit of
        // 72910, and stays in the class.
        QTest::newRow(qPrintable("under the " + limits.at(i).second + " limit"))
            << QSize(mm.width() * 10 - 1, mm.height() * 10) << 254 << 20 << limits.at(i).second;
    }
}

void FolderStatisticsTest::classifiesByArea()
{
    QFETCH(QSize, pixels);
    QFETCH(int, dpi);
    QFETCH(int, tolerance);
    QFETCH(QString, expected);
    QCOMPARE(FolderStatistics::pageType(pixels, dpi, dpi, tolerance), expected);
}

void FolderStatisticsTest::classifiesScannedFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("tolerance");
    for (const QString &suffix : {"jpg", "png", "bmp"}) {
        QTest::newRow(qPrintable(QString(suffix) + " at 20")) << QString("a4.") + suffix << 20;
        // Tolerance 0 is the strict case. An A4 scan lies only about 6 square mm under the limit,
        // so a resolution read as 299 instead of 300 would give about 62782 square mm and turn it
        // into A3.
        QTest::newRow(qPrintable(QString(suffix) + " at 0")) << QString("a4.") + suffix << 0;
    }
}

// PNG and BMP store pixels per metre: their 300 dpi must not read as 118.
void FolderStatisticsTest::classifiesScannedFiles()
{
    QFETCH(QString, name);
    QFETCH(int, tolerance);
    // Each row needs a folder of its own, since the check below expects exactly one file. The name
    // therefore holds both the tolerance and the picture's name.
    const QString folder = path("scans_" + QString::number(tolerance) + "_" + name);
    image(folder + "/" + name, "2480x3508", 300);
    FolderStatistics run;
    const stDirStatInfo root = scan(folder, run, true, {}, tolerance);
    QCOMPARE(root.files.size(), 1);
    // The text holds whole numbers for both directions, although a value stored per metre does not
    // convert back to exactly 300.
    QCOMPARE(root.files.first().dpi, QStringLiteral("300x300"));
    QCOMPARE(root.files.first().imageSize, QSize(2480, 3508));
    QCOMPARE(root.files.first().pageType, QStringLiteral("A4"));
    QCOMPARE(root.a4Count, 1);
}

void FolderStatisticsTest::readsColourModes()
{
    const QString folder = path("modes");
    // Group 4 is a fax compression for pictures of one bit per pixel, so this file really is black
    // and white and not merely a grey picture with two shades.
    image(folder + "/bw.tif", "80x110", 10, {"-type", "bilevel", "-compress", "group4"});
    image(folder + "/grey.jpg", "80x110", 10, {"-colorspace", "gray"}, "gray50");
    image(folder + "/colour.jpg", "80x110", 10, {}, "red");
    FolderStatistics run;
    const stDirStatInfo root = scan(folder, run);
    // Keyed by file name, so the checks do not depend on the order of the scan.
    QMap<QString, QString> modes;
    for (const stFileStatInfo &file : root.files)
        modes.insert(file.fileName, file.colorMode);
    QCOMPARE(modes.value("bw.tif"), QStringLiteral("黑白"));
    QCOMPARE(modes.value("grey.jpg"), QStringLiteral("灰度"));
    QCOMPARE(modes.value("colour.jpg"), QStringLiteral("彩色"));
    QCOMPARE(FolderStatistics::colorMode(0), QStringLiteral("彩色"));
    QCOMPARE(FolderStatistics::colorMode(3), QStringLiteral("灰度"));
}

void FolderStatisticsTest::countsA4Equivalents()
{
    const QString folder = path("classes");
    // Each picture is named after the class it should get, which lets the check below read the
    // expected class from the file name. At 10 dpi, 80 x 110 pixels are about 203 x 279 mm, inside
    // A4.
    for (const auto &size : classSizes)
        image(folder + "/" + size.first + ".jpg", size.second, 10);
    // A second A3 page, so that the sum shows a count being multiplied and not only the weights
    // being added.
    image(folder + "/A3b.jpg", "160x110", 10);
    FolderStatistics run;
    const stDirStatInfo root = scan(folder, run);
    // The expected class is the name up to the first dot without the letter b: A3b.jpg gives A3b,
    // then A3.
    for (const stFileStatInfo &file : root.files)
        QCOMPARE(file.pageType, file.fileName.section('.', 0, 0).remove(QLatin1Char('b')));
    QCOMPARE(root.a4Count, 1);
    QCOMPARE(root.a3Count, 2);
    QCOMPARE(root.a2Count, 1);
    QCOMPARE(root.a1Count, 1);
    QCOMPARE(root.a0Count, 1);
    QCOMPARE(root.overA0Count, 1);
    // 1 + 2 x 2 + 4 + 8 + 16 + 16: 超A0 weighs as much as A0.
    QCOMPARE(root.a4Equivalent, 49);
    // This folder has no subfolders, so the totals of the run must give the same sum as the root
    // record.
    QCOMPARE(FolderStatistics::a4Equivalent(run.pageTypeCounts), 49);
}

// A root with files of its own, subfolders p (with p1) and q, a folder of subfolders only, a hidden
// folder, an unreadable file and one without a resolution.
void FolderStatisticsTest::countsTheTreeFolderByFolder()
{
    const QString root = path("tree");
    image(root + "/r1.jpg", "80x110", 10);
    // The capital suffix must be found as well, and the capital R tests the order of the list
    // below.
    image(root + "/R2.JPG", "160x110", 10);
    image(root + "/p/p_a.jpg", "80x110", 10);
    image(root + "/p/p1/p1_a.tif", "320x220", 10);
    image(root + "/q/q_a.png", "80x110", 10);
    image(root + "/only/deeper/d.jpg", "80x110", 10);
    image(root + "/.hidden/h.jpg", "80x110", 10);
    image(root + "/.dot.jpg", "80x110", 10);
    // Cut to 100 bytes, the file keeps its picture suffix but can no longer be read, so it is
    // listed and then rejected.
    ToolFixtures::truncatedCopy(root + "/r1.jpg", root + "/broken.jpg", 100);
    // This picture can be read but has no resolution. Without one, pixels cannot be turned into
    // millimetres, so it is rejected too.
    image(root + "/nodpi.png", "80x110", 0, {"-units", "Undefined", "-density", "0", "+set", "density"});

    FolderStatistics run;
    const stDirStatInfo tree = scan(root, run);
    QCOMPARE(tree.name, QStringLiteral("tree"));
    QStringList own;
    for (const stFileStatInfo &file : tree.files)
        own << file.fileName;
    // The order ignores case, since by character code R2.JPG would come before r1.jpg. The hidden
    // file and the two rejected ones are left out.
    QCOMPARE(own, QStringList({"r1.jpg", "R2.JPG"}));
    // Only the root's own files count here; those in its subfolders are in the records of those
    // folders.
    QCOMPARE(tree.fileCount, 2);
    QCOMPARE(tree.a4Count, 1);
    QCOMPARE(tree.a3Count, 1);
    // One A4 page weighs 1 and one A3 page weighs 2.
    QCOMPARE(tree.a4Equivalent, 3);
    QCOMPARE(tree.totalSize, QFileInfo(root + "/r1.jpg").size() + QFileInfo(root + "/R2.JPG").size());

    QStringList subs;
    for (const stDirStatInfo &sub : tree.subDirs)
        subs << sub.name;
    // Subfolders come sorted by name, and .hidden has no record at all.
    QCOMPARE(subs, QStringList({"only", "p", "q"}));
    const stDirStatInfo &only = tree.subDirs.at(0);
    // A folder that was scanned but holds no pictures of its own has zeros, unlike a record that
    // was never scanned, which keeps -1. It stays in the tree because of the folders below it.
    QCOMPARE(only.fileCount, 0);
    QCOMPARE(only.a4Count, 0);
    QCOMPARE(only.a4Equivalent, 0);
    QCOMPARE(only.subDirs.first().fileCount, 1);
    const stDirStatInfo &p = tree.subDirs.at(1);
    QCOMPARE(p.fileCount, 1);
    QCOMPARE(p.subDirs.size(), 1);
    QCOMPARE(p.subDirs.first().a1Count, 1);
    QCOMPARE(p.subDirs.first().path, root + "/p/p1");

    // Totals over the tree: neither the hidden folder nor the hidden file, nor the two rejects.
    QCOMPARE(run.totalFileCount, 6);
    // The four A4 pages are r1.jpg, p_a.jpg, q_a.png and d.jpg, gathered from every level of the
    // tree.
    QCOMPARE(run.pageTypeCounts.value("A4"), 4);
    QCOMPARE(run.pageTypeCounts.value("A3"), 1);
    QCOMPARE(run.pageTypeCounts.value("A1"), 1);
    // A class without pages has no key in the map, so a reader must allow for a missing entry.
    QVERIFY(!run.pageTypeCounts.contains("A0"));
    QStringList rejected = run.errFiles;
    // Sorted here, so the test does not depend on the order in which the files were rejected.
    rejected.sort();
    QCOMPARE(rejected, QStringList({root + "/broken.jpg", root + "/nodpi.png"}));
}

void FolderStatisticsTest::filtersByTheOperatorsExtensions()
{
    const QString root = path("custom");
    image(root + "/a.jpg", "80x110", 10);
    image(root + "/b.tif", "80x110", 10);
    image(root + "/c.png", "80x110", 10);
    FolderStatistics run;
    // "jpg, tif": the second pattern begins with a blank, so only .jpg is listed.
    stDirStatInfo tree = scan(root, run, false, QString("jpg, tif").split(','));
    QCOMPARE(tree.fileCount, 1);
    QCOMPARE(tree.files.first().fileName, QStringLiteral("a.jpg"));
    // Suffixes match whatever their case: PNG finds c.png, which with b.tif makes two.
    tree = scan(root, run, false, QString("tif,PNG").split(','));
    QCOMPARE(tree.fileCount, 2);
    // Splitting an empty text gives a list with one empty entry, not an empty list. That entry
    // must match no file, and it does not switch to listing everything.
    tree = scan(root, run, false, QString().split(','));
    QCOMPARE(tree.fileCount, 0);
    // With the flag for all pictures set, no suffix list is needed. That the same run object gives
    // 1, 2, 0 and now 3 shows that no count is carried over.
    tree = scan(root, run, true);
    QCOMPARE(tree.fileCount, 3);
}

void FolderStatisticsTest::doesNotFollowLinksOutOrRound()
{
    const QString root = path("linked");
    const QString outside = path("outside");
    image(root + "/in/a.jpg", "80x110", 10);
    image(outside + "/x.jpg", "80x110", 10);
    // If this link were followed, x.jpg would be counted although it lies outside the chosen
    // folder.
    QVERIFY(QFile::link(outside, root + "/in/toOutside"));
    // This link points back to the root, so a scan that followed it would go round without end.
    QVERIFY(QFile::link(root, root + "/in/loop"));
    // This one leads to a folder inside the tree, whose page would otherwise count twice.
    QVERIFY(QFile::link(root + "/in", root + "/sameAgain"));
    FolderStatistics run;
    const stDirStatInfo tree = scan(root, run);
    // Only in/a.jpg is left, and the links do not appear as empty folders either.
    QCOMPARE(run.totalFileCount, 1);
    QCOMPARE(tree.subDirs.size(), 1);
    QCOMPARE(tree.subDirs.first().name, QStringLiteral("in"));
    QVERIFY(tree.subDirs.first().subDirs.isEmpty());
}

void FolderStatisticsTest::windowShowsTreeAndFiles()
{
    const QString root = path("window");
    image(root + "/own.jpg", "80x110", 10, {}, "red");
    // Two dots in the name: the type column checked below must show only what follows the last
    // one.
    image(root + "/scan.page.TIF", "160x110", 10);
    // 1048576 bytes are exactly 1024 KB, so the size column has a value that is known beforehand.
    padTo(root + "/own.jpg", 1048576);
    image(root + "/sub1/s.jpg", "80x110", 10);
    padTo(root + "/sub1/s.jpg", 500);
    // An empty folder still gets its own row, with a size of 0.00MB.
    QDir().mkpath(root + "/sub2");

    StatisticsDlg window;
    child<QLineEdit>(&window, "edit_path")->setText(root);
    // The click returns only when the scan is done and the tree is filled, so the rows can be read
    // straight away.
    child<QPushButton>(&window, "btn_statistics")->click();

    QStandardItemModel *tree = window.treeModel();
    // Two top rows: row 0 holds the totals and row 1 the scanned folder, with its subfolders as
    // children.
    QCOMPARE(tree->rowCount(), 2);
    QCOMPARE(tree->horizontalHeaderItem(1)->text(), QStringLiteral("折和A4"));
    QStringList totals;
    for (int c = 0; c < 11; ++c)
        totals << tree->index(0, c).data().toString();
    // The size is read from the disk, since padTo leaves a picture that is already longer than 500
    // bytes as it is.
    const quint64 small = quint64(QFileInfo(root + "/sub1/s.jpg").size());
    const quint64 all = QFileInfo(root + "/own.jpg").size() + QFileInfo(root + "/scan.page.TIF").size() + small;
    // Two A4 pages and one A3 page make 2 + 2 = 4 sheets in three files. The totals row belongs to
    // no single folder, so its path is blank.
    QCOMPARE(totals, QStringList({"统计", "4", "2", "1", "0", "0", "0", "0", "3",
                                  StatisticsExport::sizeText(all, false), ""}));
    const QModelIndex rootRow = tree->index(1, 0);
    QCOMPARE(rootRow.data().toString(), QStringLiteral("window"));
    // The folder row counts only its own two files: one A4 and one A3 make 3, where the totals row
    // shows 4.
    QCOMPARE(tree->index(1, 1).data().toString(), QStringLiteral("3"));
    QCOMPARE(tree->index(1, 8).data().toString(), QStringLiteral("2"));
    QCOMPARE(tree->index(1, 10).data().toString(), root);
    QCOMPARE(tree->rowCount(rootRow), 2);
    QCOMPARE(tree->index(0, 0, rootRow).data().toString(), QStringLiteral("sub1"));
    QCOMPARE(tree->index(0, 2, rootRow).data().toString(), QStringLiteral("1"));
    QCOMPARE(tree->index(1, 9, rootRow).data().toString(), QStringLiteral("0.00MB"));
    // isVisibleTo tells whether the button would show with its window. The window is never shown
    // here, so isVisible would be false in any case.
    QVERIFY(!child<QToolButton>(&window, "toolButton_errInfo")->isVisibleTo(&window));

    // Row 0 leaves the table as it is; row 1 lists the root's own files.
    QMetaObject::invokeMethod(&window, "on_treeView_folder_clicked", Q_ARG(QModelIndex, tree->index(0, 3)));
    // The totals row stands for no folder, so a click on it must not fill the file table.
    QCOMPARE(window.fileModel()->rowCount(), 0);
    // The click lands in column 4, so the folder has to be found from the row and not from the
    // clicked cell.
    QMetaObject::invokeMethod(&window, "on_treeView_folder_clicked", Q_ARG(QModelIndex, tree->index(1, 4)));
    QStandardItemModel *files = window.fileModel();
    QCOMPARE(files->rowCount(), 2);
    QStringList first;
    for (int c = 0; c < 8; ++c)
        first << files->index(0, c).data().toString();
    QCOMPARE(first, QStringList({"own.jpg", "10x10", "A4", "80x110", "彩色", "1024KB", "JPG", root}));
    QCOMPARE(files->index(1, 6).data().toString(), QStringLiteral("TIF"));
    // A click on a subfolder replaces the rows of the root; it does not add to them.
    QMetaObject::invokeMethod(&window, "on_treeView_folder_clicked", Q_ARG(QModelIndex, tree->index(0, 0, rootRow)));
    QCOMPARE(files->rowCount(), 1);
    QCOMPARE(files->index(0, 5).data().toString(), QStringLiteral("0KB"));

    // A second run in GB over a tree with a broken file: sizes of that run only, the "?" button up.
    ToolFixtures::truncatedCopy(root + "/sub1/s.jpg", root + "/sub1/bad.jpg", 50);
    // The unit is chosen before the second run, and the tree is read after it.
    child<QRadioButton>(&window, "radioButton_GB")->setChecked(true);
    child<QPushButton>(&window, "btn_statistics")->click();
    // The root row leaves out the picture in sub1, hence all less small. The model pointer dates
    // from before the second run, so the window must refill the same model and not put a new one
    // in its place.
    QCOMPARE(tree->index(1, 9).data().toString(),
             StatisticsExport::sizeText(all - small, true));
    auto *errors = child<QToolButton>(&window, "toolButton_errInfo");
    QVERIFY(errors->isVisibleTo(&window));
    // The tool tip holds exactly the one rejected path, with nothing left from the first run.
    QCOMPARE(errors->toolTip(), root + "/sub1/bad.jpg");
    QFile::remove(root + "/sub1/bad.jpg");
}

void FolderStatisticsTest::sizeTexts()
{
    // 1610612736 is 1.5 x 1024 x 1024 x 1024, so the units go by 1024 and the same number gives
    // 1536.00 in MB.
    QCOMPARE(StatisticsExport::sizeText(1610612736, true), QStringLiteral("1.50GB"));
    QCOMPARE(StatisticsExport::sizeText(1610612736, false), QStringLiteral("1536.00MB"));
    QCOMPARE(StatisticsExport::sizeText(0, false), QStringLiteral("0.00MB"));
    // -1 marks a folder that was not scanned and shows as blank, which keeps it apart from a real
    // count of 0.
    QCOMPARE(StatisticsExport::countText(-1), QString());
    QCOMPARE(StatisticsExport::countText(0), QStringLiteral("0"));
}

// The reference sizes show the paper selected when the window opens, and follow a new choice.
void FolderStatisticsTest::paperSizesShowFromTheStart()
{
    StatisticsDlg window;
    auto *paper = child<QComboBox>(&window, "comboBox_page");
    auto *width = child<QSpinBox>(&window, "spinBox_page_width");
    auto *height = child<QSpinBox>(&window, "spinBox_page_height");
    const QMap<QString, QSize> sizes = FolderStatistics::pageSizeMap();
    QVERIFY(!paper->currentText().isEmpty());
    // Read before anything is chosen, so the window itself has to fill the boxes while it is being
    // built.
    QCOMPARE(QSize(width->value(), height->value()), sizes.value(paper->currentText()));
    // A paper name missing from the map would give the invalid QSize(-1, -1); the positive width
    // rules out a match on that.
    QVERIFY(width->value() > 0);
    paper->setCurrentIndex(paper->count() - 1);
    QCOMPARE(QSize(width->value(), height->value()), sizes.value(paper->currentText()));
}

// Root, p (with p1) and q in pre-order; a folder gone before its scan keeps -1.
void FolderStatisticsTest::exportsTheSheet()
{
    const QString root = path("export");
    image(root + "/a.jpg", "80x110", 10);
    image(root + "/p/b.jpg", "160x110", 10);
    image(root + "/p/p1/c.jpg", "80x110", 10);
    image(root + "/q/d.jpg", "80x110", 10);
    FolderStatistics run;
    // The returned copy is not needed, since the export reads the tree from the run object.
    scan(root, run);
    stDirStatInfo gone;
    gone.name = QStringLiteral("gone");
    gone.path = root + "/gone";
    // Added by hand after the scan, so this record keeps its starting values and the totals of the
    // run do not include it.
    run.rootDir.subDirs.append(gone);

    const QString book = path("statistics.xlsx");
    // The flag chooses GB, which shows in the size heading below. The last argument is the path as
    // typed, and it goes only into the totals row.
    QVERIFY(StatisticsExport::writeWorkbook(book, run, true, QStringLiteral("/typed/path")));
    const QJsonObject read = ToolFixtures::openpyxlRead(book);
    QCOMPARE(read["sheets"].toArray().toVariantList(), QVariantList({"幅面统计"}));
    const QJsonObject cells = read["cells"].toObject();
    // Each cell is read back as an array with the value first and its type second. The type
    // matters, because a number stored as text would look the same as a value.
    auto value = [&cells](const QString &cell) { return cells[cell].toArray().at(0).toVariant(); };
    auto type = [&cells](const QString &cell) { return cells[cell].toArray().at(1).toString(); };
    const QStringList headers = {"目录名", "折合A4", "A4", "A3", "A2", "A1", "A0", "超A0", "文件个数", "大小(GB)", "路径"};
    for (int c = 0; c < headers.size(); ++c)
        QCOMPARE(value(QString(QChar('A' + c)) + "1").toString(), headers.at(c));
    QCOMPARE(value("A2").toString(), QStringLiteral("统计"));
    // Three A4 pages and one A3 page make 3 + 2 = 5.
    QCOMPARE(value("B2").toInt(), 5);
    QCOMPARE(type("B2"), QStringLiteral("int"));
    QCOMPARE(value("I2").toInt(), 4);
    QCOMPARE(value("K2").toString(), QStringLiteral("/typed/path"));
    // Sizes are numbers a sheet can sum, rounded as the window shows them.
    QVERIFY(type("J2") == QStringLiteral("float") || type("J2") == QStringLiteral("int"));
    // openpyxl may read a whole number such as 0 as an int, so both types are accepted; text is
    // not.
    QVERIFY(type("J7") == QStringLiteral("float") || type("J7") == QStringLiteral("int"));
    // chopped(2) takes the unit GB off the text, so the cell is compared with the size already
    // rounded to two decimals.
    QCOMPARE(value("J2").toDouble(), StatisticsExport::sizeText(run.totalSize, true).chopped(2).toDouble());
    QCOMPARE(value("A3").toString(), QStringLiteral("export"));
    QCOMPARE(value("A4").toString(), QStringLiteral("p"));
    // Pre-order puts p1 right below p and before q, so each folder is followed by what it
    // contains.
    QCOMPARE(value("A5").toString(), QStringLiteral("p1"));
    QCOMPARE(value("A6").toString(), QStringLiteral("q"));
    QCOMPARE(value("A7").toString(), QStringLiteral("gone"));
    QCOMPARE(value("K5").toString(), root + "/p/p1");
    QCOMPARE(value("D4").toInt(), 1);
    // The counts of a folder that was not scanned are written as the number -1, not as the blank
    // that countText gives.
    for (const QString &column : {"B", "C", "D", "E", "F", "G", "H", "I"}) {
        QCOMPARE(value(column + QString("7")).toInt(), -1);
        QCOMPARE(type(column + QString("7")), QStringLiteral("int"));
    }
    // The size has no such mark: a folder that was not scanned has a size of 0 beside its counts
    // of -1.
    QCOMPARE(value("J7").toDouble(), 0.0);

    // The first and the last heading are checked, so the style has to reach both ends of the row.
    QVERIFY(ToolFixtures::isReportHeader(read, "A1"));
    QVERIFY(ToolFixtures::isReportHeader(read, "K1"));
    const QJsonObject fills = read["fills"].toObject();
    QCOMPARE(fills["A2"].toString(), QStringLiteral("FFFFC000"));
    // Only the totals row is filled; the folder rows below it stay plain.
    QVERIFY(!fills.contains("A3"));
    const QJsonArray totalFont = read["fonts"].toObject()["A2"].toArray();
    QCOMPARE(totalFont.at(0).toBool(), true);
    QCOMPARE(totalFont.at(2).toDouble(), 12.0);
    QCOMPARE(read["widths"].toObject()["A"].toDouble(), 45.0);
    QCOMPARE(read["widths"].toObject()["K"].toDouble(), 80.0);
    QCOMPARE(read["heights"].toObject()["1"].toDouble(), 39.0);
}

// The export through the window: the chosen name gets ".xlsx"; a save that fails says so.
void FolderStatisticsTest::failedExportIsReported()
{
    StatisticsDlg window;
    // This class has no prompter in an init function, so the test makes its own. Declared after
    // the window, it is destroyed before it.
    UiHelper::TestPrompter prompter;
    // The answer has no suffix; the export has to add it and name the complete file in its
    // message.
    prompter.answerPath(path("result"));
    QMetaObject::invokeMethod(&window, "on_btn_export_clicked");
    QVERIFY(QFileInfo::exists(path("result.xlsx")));
    QCOMPARE(prompter.toasts().last().message, QStringLiteral("导出完成：") + path("result.xlsx"));
    // Before any run: one row for the empty root record, -1 kept.
    const QJsonObject cells = ToolFixtures::openpyxlRead(path("result.xlsx"))["cells"].toObject();
    // Row 1 holds the headings and row 2 the totals, so row 3 is the root record, which no scan
    // has filled.
    QCOMPARE(cells["B3"].toArray().at(0).toInt(), -1);
    // The unit is MB as long as the GB button has not been chosen.
    QCOMPARE(cells["J1"].toArray().at(0).toString(), QStringLiteral("大小(MB)"));
    QCOMPARE(cells["J3"].toArray().at(0).toDouble(), 0.0);

    // A folder where the workbook should be: nothing is written and the operator is told.
    QDir().mkpath(path("taken.xlsx/inside"));
    // This name already ends in .xlsx and must be used unchanged: with a second suffix the export
    // would miss the folder in its way and succeed.
    prompter.answerPath(path("taken.xlsx"));
    QMetaObject::invokeMethod(&window, "on_btn_export_clicked");
    QCOMPARE(prompter.toasts().last().message, QStringLiteral("导出失败"));
    QCOMPARE(prompter.toasts().last().textColor, QStringLiteral("#FF0000"));
    // The failed save leaves the folder standing; it is not removed to make room for the workbook.
    QVERIFY(QFileInfo(path("taken.xlsx")).isDir());
}

// The window tests need a QApplication, which this macro creates. The moc output is included after
// it because the class is declared in this source file and not in a header.
QTEST_MAIN(FolderStatisticsTest)
#include "tst_folderstatistics.moc"
