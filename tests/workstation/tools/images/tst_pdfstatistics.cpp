// PDF page statistics on real PDFs: image-only ones by img2pdf, text ones by Qt's writer, a
// double-layer one by the page-image library's writer, damaged copies; page counts checked against
// pdfinfo, the exported sheet read back by openpyxl.
#include "pdfstatistics.h"
#include "pdftooldlg.h"
#include "pdfwriters.h"
#include "uihelper.h"

#include "../files/filetoolstestsupport.h"
#include "../toolfixtures.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <sys/resource.h>

using FileToolsTest::child;

namespace {

// Files of this process may not grow past a size while it lives (writes past it fail).
class FileSizeLimit
{
public:
    // SIGXFSZ ends the process by default. With the signal ignored, a write past the limit returns
    // an error instead, and the code under test gets to handle it.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // Starting from the old values keeps the hard limit as it was. Lowering that too would
        // leave an unprivileged process unable to raise the soft limit again in the destructor.
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    // The limits found at construction, soft and hard, which the destructor puts back so that
    // later writes of the test program are free again.
    rlimit m_old;
};

// Reads every column's display data as text, so one comparison with a string list covers the
// numbers, the marks and the path of a row.
QStringList row(const QStandardItemModel *model, int r)
{
    QStringList cells;
    for (int c = 0; c < model->columnCount(); ++c)
        cells << model->index(r, c).data().toString();
    return cells;
}

} // namespace

// The fixtures are made once in initTestCase() and only copied from afterwards. Each test that
// scans builds its own subfolder of m_dir, so a scan meets just the files that test put there.
class PdfStatisticsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void inspectsEachKindOfPdf_data();
    void inspectsEachKindOfPdf();
    void countsAFolder();
    void subfoldersFollowTheirParent();
    void cancelledScanOpensNothing();
    void exportsTheTable();
    void emptyTableExportsNothing();
    void exportKeepsAFileItCannotReplace();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Drives the dialog through its own widgets, as a user would: folder, subfolder box, then the
    // button.
    void count(PdfToolDlg &dialog, const QString &folder, bool recursive);

    // Removes its whole tree when the test object goes, including the folders and workbooks the
    // tests leave behind.
    QTemporaryDir m_dir;
    QString m_images;   // 3 image-only pages
    QString m_text;     // 5 pages with text
    QString m_layered;  // 2 pictures with invisible text
    QString m_damaged;
};

// Runs before the data functions, which read these paths. A failed check here keeps the tests from
// running, so none of them works on a missing fixture.
void PdfStatisticsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_images = ToolFixtures::imagePdf(path("fixtures/images.pdf"), 3);
    m_text = ToolFixtures::textPdf(path("fixtures/text.pdf"), 5);
    const QString pageA = ToolFixtures::image(path("fixtures/pa.png"), "600x300", 300);
    const QString pageB = ToolFixtures::image(path("fixtures/pb.png"), "600x300", 300);
    m_layered = path("fixtures/layered.pdf");
    // The callback is asked for the text boxes of each picture. Only pb.png gets one, so page 1
    // carries no text and page 2 does: an inspection that looked at the first page alone would
    // take this file for image-only.
    QVERIFY(PdfWriters::writeImagesPdf({pageA, pageB}, m_layered, [](const PdfWriters::PageImage &page) {
        stOcrTextBox box;
        box.x = 50;
        box.y = 50;
        box.width = 400;
        box.height = 60;
        box.text = page.path.endsWith("pb.png") ? QByteArray("档案 2024") : QByteArray();
        return box.text.isEmpty() ? QList<stOcrTextBox>() : QList<stOcrTextBox>{box};
    }));
    // Cut from the text PDF, so m_text has to exist before this line.
    m_damaged = ToolFixtures::truncatedCopy(m_text, path("fixtures/damaged.pdf"));
    QCOMPARE(ToolFixtures::pdfinfoPages(m_layered), 2);
    // Checks the fixture with an independent reader: if the invisible text could not be extracted,
    // the double-layer row below would fail for the wrong reason.
    QVERIFY(ToolFixtures::run("pdftotext", {m_layered, "-"}).contains(QStringLiteral("档案")));
}

// Unreadable files are expected with -1 pages rather than 0, which keeps them apart from a
// document that was opened and counted.
void PdfStatisticsTest::inspectsEachKindOfPdf_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("doubleLayer");
    QTest::addColumn<qint64>("pages");
    QTest::newRow("img2pdf pictures") << m_images << true << false << qint64(3);
    // Ordinary text without any picture counts as double-layer too: the flag follows the presence
    // of text, not the way the page was made.
    QTest::newRow("Qt writer text") << m_text << true << true << qint64(5);
    QTest::newRow("double-layer writer, text on page 2") << m_layered << true << true << qint64(2);
    QTest::newRow("truncated copy") << m_damaged << false << false << qint64(-1);
    QTest::newRow("missing") << path("fixtures/none.pdf") << false << false << qint64(-1);
}

void PdfStatisticsTest::inspectsEachKindOfPdf()
{
    QFETCH(QString, file);
    QFETCH(bool, readable);
    QFETCH(bool, doubleLayer);
    QFETCH(qint64, pages);
    const stPdfInfo info = PdfStatistics::inspect(file);
    // The path comes back for unreadable and missing files as well; the table and the closing box
    // need it to name them.
    QCOMPARE(info.filePath, file);
    QCOMPARE(info.readable, readable);
    QCOMPARE(info.doubleLayer, doubleLayer);
    QCOMPARE(info.pageCount, pages);
    // pdfinfo is asked only about files that open; the other rows expect -1, for which there is no
    // count to compare.
    if (readable)
        QCOMPARE(info.pageCount, qint64(ToolFixtures::pdfinfoPages(file)));
}

// Callers read the model and the labels right after this returns, so the click has to carry the
// scan through to its end, closing box included.
void PdfStatisticsTest::count(PdfToolDlg &dialog, const QString &folder, bool recursive)
{
    child<QLineEdit>(&dialog, "lineEdit")->setText(folder);
    child<QCheckBox>(&dialog, "checkBox_subfolder")->setChecked(recursive);
    child<QPushButton>(&dialog, "btn_statistics")->click();
}

// Two readable PDFs of 3 and 5 pages, one with text, and a damaged one: three rows, 3 files and 8
// pages, and the damaged one named in the closing box. REPORT.PDF counts, report.pdf.bak does not.
void PdfStatisticsTest::countsAFolder()
{
    const QString folder = path("count");
    QDir().mkpath(folder);
    QFile::copy(m_images, folder + "/a.pdf");
    // The capital B checks the order of rows: a.pdf, B.pdf, REPORT.PDF is alphabetical without
    // regard to case, while plain character order would put a.pdf last.
    QFile::copy(m_damaged, folder + "/B.pdf");
    QFile::copy(m_text, folder + "/REPORT.PDF");
    QFile::copy(m_text, folder + "/report.pdf.bak");

    PdfToolDlg dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("PDF页数统计"));
    QVERIFY(child<QCheckBox>(&dialog, "checkBox_subfolder")->isChecked());
    QCOMPARE(child<QPushButton>(&dialog, "btn_export")->property("state").toString(), QStringLiteral("export"));
    // Has to exist before the count, because the closing box about B.pdf appears during it and is
    // recorded here.
    UiHelper::TestPrompter prompter;
    count(dialog, folder, true);
    const QStandardItemModel *model = dialog.model();
    QCOMPARE(model->headerData(4, Qt::Horizontal).toString(), QStringLiteral("pdf文件"));
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(row(model, 0), QStringList({"1", "√", "×", "3", folder + "/a.pdf"}));
    QCOMPARE(row(model, 1), QStringList({"2", "×", "×", "-1", folder + "/B.pdf"}));
    QCOMPARE(row(model, 2), QStringList({"3", "√", "√", "5", folder + "/REPORT.PDF"}));
    QCOMPARE(child<QLabel>(&dialog, "lb_filecount")->text(), QStringLiteral("3"));
    // 3 + 5 = 8. The -1 of the damaged file is left out of the sum, which would otherwise be 7,
    // although the file is included in the file count of 3.
    QCOMPARE(child<QLabel>(&dialog, "lb_pagecount")->text(), QStringLiteral("8"));
    QCOMPARE(prompter.prompts().size(), 1);
    QCOMPARE(prompter.prompts().first().title, QStringLiteral("提示"));
    QCOMPARE(prompter.prompts().first().text, QStringLiteral("PDF打开失败：") + folder + "/B.pdf");

    // A second count replaces the first.
    QFile::remove(folder + "/B.pdf");
    // The same model pointer is read again, so a recount has to refill the model rather than swap
    // it. The pages stay at 8 because B.pdf added none, and with no failure left no second box
    // appears.
    count(dialog, folder, true);
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(child<QLabel>(&dialog, "lb_pagecount")->text(), QStringLiteral("8"));
    QCOMPARE(prompter.prompts().size(), 1);
}

void PdfStatisticsTest::subfoldersFollowTheirParent()
{
    const QString folder = path("tree");
    QDir().mkpath(folder + "/sub/deeper");
    QDir().mkpath(folder + "/.hidden");
    QFile::copy(m_images, folder + "/z.pdf");
    QFile::copy(m_images, folder + "/sub/s.pdf");
    QFile::copy(m_layered, folder + "/sub/deeper/d.pdf");
    QFile::copy(m_images, folder + "/.hidden/h.pdf");
    // A link back to the top folder. A scan that followed it would list the same files again under
    // longer paths, so the three rows below also show that it is not entered.
    QVERIFY(QFile::link(folder, folder + "/sub/loop"));

    PdfToolDlg dialog;
    count(dialog, folder, false);
    QCOMPARE(dialog.model()->rowCount(), 1);
    count(dialog, folder, true);
    QCOMPARE(dialog.model()->rowCount(), 3);
    // z.pdf comes before s.pdf because a folder's own files are listed ahead of those in its
    // subfolders; sorting by whole path would put sub/ first.
    QCOMPARE(dialog.model()->index(0, 4).data().toString(), folder + "/z.pdf");
    QCOMPARE(dialog.model()->index(1, 4).data().toString(), folder + "/sub/s.pdf");
    QCOMPARE(dialog.model()->index(2, 4).data().toString(), folder + "/sub/deeper/d.pdf");
    // 3 + 3 + 2 pages; the PDF in .hidden would have made it 11.
    QCOMPARE(child<QLabel>(&dialog, "lb_pagecount")->text(), QStringLiteral("8"));
}

void PdfStatisticsTest::cancelledScanOpensNothing()
{
    const QString folder = path("cancel");
    QDir().mkpath(folder + "/sub");
    QFile::copy(m_images, folder + "/a.pdf");
    QFile::copy(m_images, folder + "/sub/b.pdf");
    std::atomic<bool> cancelled{true};
    // The object watches the caller's flag instead of copying its value: clearing the flag below
    // is enough for the same object to scan again.
    PdfStatistics statistics(cancelled);
    statistics.scan(folder, true);
    QVERIFY(statistics.records.isEmpty());
    cancelled = false;
    statistics.scan(folder, true);
    QCOMPARE(statistics.records.size(), 2);
    QCOMPARE(statistics.totalPages(), qint64(6));
}

void PdfStatisticsTest::exportsTheTable()
{
    const QString folder = path("export");
    QDir().mkpath(folder);
    QFile::copy(m_images, folder + "/a.pdf");
    QFile::copy(m_damaged, folder + "/b.pdf");
    PdfToolDlg dialog;
    UiHelper::TestPrompter prompter;
    count(dialog, folder, true);

    // An older workbook at the chosen path is replaced by the new one.
    const QString book = path("PDF页数统计结果.xlsx");
    QFile old(book);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older export");
    old.close();
    // The count recorded a box about the damaged b.pdf. It is dropped here so that index 0 below
    // is the save dialog.
    prompter.clear();
    prompter.answerPath(book);
    // The slot is called by its name, at once and in this thread. After a rename the call would
    // merely return false, and the prompt count below would catch it.
    QMetaObject::invokeMethod(&dialog, "on_btn_export_clicked");
    QCOMPARE(prompter.prompts().size(), 2);
    QCOMPARE(prompter.prompts().at(0).kind, UiHelper::PromptKind::SaveFileName);
    QCOMPARE(prompter.prompts().at(0).title, QStringLiteral("导出文件"));
    // For a file dialog the recorded text is the path it proposes: the home folder plus the
    // default name.
    QCOMPARE(prompter.prompts().at(0).text, QDir::homePath() + QStringLiteral("/PDF页数统计结果.xlsx"));
    QCOMPARE(prompter.prompts().at(1).title, QStringLiteral("导出结果"));
    QCOMPARE(prompter.prompts().at(1).text, QStringLiteral("导出成功！"));

    // The older content was not a workbook, so the fact that openpyxl can read the file already
    // shows it was replaced.
    const QJsonObject read = ToolFixtures::openpyxlRead(book);
    QCOMPARE(read["sheets"].toArray().toVariantList(), QVariantList({"PDF页数统计"}));
    const QJsonObject cells = read["cells"].toObject();
    // Each cell is read as an array with its value at 0 and its Python type name at 1, which tells
    // a stored number from text that looks like one.
    auto cell = [&cells](const QString &name) { return cells[name].toArray(); };
    const QStringList headers = {"序号", "是否可读", "是否双层", "页数", "pdf文件"};
    // 'A' + c walks the header cells from A1 to E1.
    for (int c = 0; c < headers.size(); ++c)
        QCOMPARE(cell(QString(QChar('A' + c)) + "1").at(0).toString(), headers.at(c));
    QCOMPARE(cell("A2").at(1).toString(), QStringLiteral("int"));
    QCOMPARE(cell("A3").at(0).toInt(), 2);
    QCOMPARE(cell("B2").at(0).toString(), QStringLiteral("√"));
    QCOMPARE(cell("B3").at(0).toString(), QStringLiteral("×"));
    QCOMPARE(cell("B3").at(1).toString(), QStringLiteral("str"));
    QCOMPARE(cell("D2").at(0).toInt(), 3);
    // The -1 of an unreadable file is exported as it stands in the table, as a number.
    QCOMPARE(cell("D3").at(0).toInt(), -1);
    QCOMPARE(cell("D3").at(1).toString(), QStringLiteral("int"));
    QCOMPARE(cell("E3").at(0).toString(), folder + "/b.pdf");
    QCOMPARE(cell("E3").at(1).toString(), QStringLiteral("str"));
    QVERIFY(ToolFixtures::isReportHeader(read, "C1"));
    QVERIFY(!read["fills"].toObject().contains("C2"));
    QCOMPARE(read["align"].toObject()["E2"].toArray().at(0).toString(), QStringLiteral("left"));
    QCOMPARE(read["align"].toObject()["E2"].toArray().at(1).toString(), QStringLiteral("center"));
    QCOMPARE(read["widths"].toObject()["A"].toDouble(), 10.0);
    QCOMPARE(read["widths"].toObject()["D"].toDouble(), 80.0);
}

void PdfStatisticsTest::emptyTableExportsNothing()
{
    PdfToolDlg dialog;
    UiHelper::TestPrompter prompter;
    prompter.answerPath(path("never.xlsx"));
    QMetaObject::invokeMethod(&dialog, "on_btn_export_clicked");
    // One prompt means that the save dialog was not opened at all: the empty table is noticed
    // first, and the queued path stays unused.
    QCOMPARE(prompter.prompts().size(), 1);
    QCOMPARE(prompter.prompts().first().title, QStringLiteral("导出结果"));
    QCOMPARE(prompter.prompts().first().text, QStringLiteral("未检测到错误！"));
    QVERIFY(!QFileInfo::exists(path("never.xlsx")));
}

// Where the workbook cannot be replaced (a folder holds the name) the reason is shown and what is
// there stays as it was.
void PdfStatisticsTest::exportKeepsAFileItCannotReplace()
{
    const QString folder = path("keep");
    QDir().mkpath(folder);
    QFile::copy(m_images, folder + "/a.pdf");
    const QString taken = path("taken.xlsx");
    // The subfolder makes the directory non-empty, so neither a plain delete nor a rename onto it
    // can clear the name for the workbook.
    QDir().mkpath(taken + "/inside");
    PdfToolDlg dialog;
    UiHelper::TestPrompter prompter;
    // One row is needed here; with an empty table the export would stop before it tried to write.
    count(dialog, folder, true);
    prompter.answerPath(taken);
    QMetaObject::invokeMethod(&dialog, "on_btn_export_clicked");
    const UiHelper::PromptRecord &box = prompter.prompts().last();
    QCOMPARE(box.kind, UiHelper::PromptKind::Warning);
    QCOMPARE(box.title, QStringLiteral("导出结果"));
    QVERIFY(!box.text.isEmpty());
    QVERIFY(QFileInfo(taken + "/inside").isDir());

    // A save that fails part-way (the file size limit stops the write) leaves the older workbook as
    // it was.
    const QString older = path("older.xlsx");
    QFile file(older);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("an older export");
    file.close();
    prompter.answerPath(older);
    {
        // 1024 bytes is less than the workbook needs, so writing starts and then fails. The inner
        // scope lifts the limit before the test goes on with its own files.
        FileSizeLimit limit(1024);
        QMetaObject::invokeMethod(&dialog, "on_btn_export_clicked");
    }
    QCOMPARE(prompter.prompts().last().kind, UiHelper::PromptKind::Warning);
    QCOMPARE(prompter.prompts().last().text, QStringLiteral("导出失败！"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The content is compared byte for byte, so a save that emptied or partly overwrote the old
    // file before failing would show up.
    QCOMPARE(file.readAll(), QByteArray("an older export"));
    file.close();

    // Not writable at all (its folder is a file): the save fails and says so.
    QFile blocker(path("blocker"));
    // A regular file in the place of a folder blocks the path for any user, while a read-only
    // folder would not stop root.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    prompter.answerPath(path("blocker/result.xlsx"));
    QMetaObject::invokeMethod(&dialog, "on_btn_export_clicked");
    QCOMPARE(prompter.prompts().last().kind, UiHelper::PromptKind::Warning);
    QCOMPARE(prompter.prompts().last().text, QStringLiteral("导出失败！"));
}

// Supplies main() with a QApplication, which the dialogs need. The .moc include below is required
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(PdfStatisticsTest)
#include "tst_pdfstatistics.moc"
