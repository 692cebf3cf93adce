// Writing workbooks, checked by reading them back here, with openpyxl and through LibreOffice,
// and editing loaded workbooks without disturbing what was not edited.
#include "workbookfixtures.h"
#include "writertesting.h"
#include "xlsxdocument.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>

#include <sys/resource.h>

using Xlsx::Document;
using Xlsx::Format;

namespace {

// The sample's header row and formatsAndSheetsAddedToLoadedWorkbook both use this format, and the
// checks spell its values out again. The fill QColor(0, 176, 80) is expected back as FF00B050:
// alpha FF, then 176 as B0 and 80 as 50. A change here must be repeated in checkSampleInOpenpyxl,
// the LibreOffice test and the test of added formats.
Format headerFormat()
{
    Format format;
    format.setFontBold(true);
    format.setFontColor(Qt::white);
    format.setFontSize(12);
    format.setFontName(QStringLiteral("黑体"));
    format.setFillColor(QColor(0, 176, 80));
    format.setBorder(Format::Border::Thin);
    format.setHorizontalAlignment(Format::HorizontalAlignment::Center);
    format.setVerticalAlignment(Format::VerticalAlignment::Center);
    return format;
}

// The workbook the write checks look at: a styled header, values of every kind, widths, a height.
void writeSample(Document& document)
{
    // A failing QVERIFY returns from this helper, not from the test that called it. The test is
    // marked as failed but runs on with a half-written document, so later failures may just follow
    // from the first.
    QVERIFY(document.addSheet(QStringLiteral("图像质检明细")));
    const QStringList header{"序号", "名称", "数量", "Remark"};
    // The list counts from 0 and columns from 1, so i = 3 puts "Remark" in D1. That header is in
    // Latin letters, and the LibreOffice test depends on it for its font name check.
    for (int i = 0; i < header.size(); ++i)
        QVERIFY(document.write(1, i + 1, header.at(i), headerFormat()));
    Format body;
    body.setHorizontalAlignment(Format::HorizontalAlignment::Left);
    body.setFillColor(QColor(255, 192, 0));
    QVERIFY(document.write(2, 1, 1, body));
    // Text that starts with "=" must be stored as text and not turned into a formula. The checks
    // expect the type "s" for this cell and no formula on reading back.
    QVERIFY(document.write(2, 2, QStringLiteral("=SUM(A1:A3)")));
    QVERIFY(document.write(2, 3, 2.5));
    // The leading spaces and the trailing tab get lost if the XML does not preserve white space,
    // and &, < and > break it if they are not escaped. _x0041_ is how the format escapes the
    // letter A, so it must come back as these seven characters and not as "A".
    QVERIFY(document.write(2, 4, QStringLiteral("  a&b<c>\"d\" _x0041_ \t")));
    QVERIFY(document.write(3, 1, -1));
    QVERIFY(document.write(3, 2, true));
    // An empty string with a format leaves a cell that has a style and no value. The next write,
    // with neither value nor format, must still leave a cell behind; writtenWorkbookReadsBack
    // looks for both.
    QVERIFY(document.write(3, 3, QString(), body));
    QVERIFY(document.write(3, 4, QVariant()));
    QVERIFY(document.setColumnWidth(1, 1, 8));
    // One call sets a range of columns, here B to C. The checks look the width up under B, the
    // first column of the range.
    QVERIFY(document.setColumnWidth(2, 3, 30));
    QVERIFY(document.setColumnWidth(4, 4, 80));
    QVERIFY(document.setRowHeight(1, 39));
}

void checkSampleInOpenpyxl(const QJsonObject& book)
{
    QCOMPARE(book.value("sheets").toArray(), QJsonArray({"图像质检明细"}));
    const QJsonObject cells = book.value("cells").toObject().value("图像质检明细").toObject();
    QCOMPARE(cells.value("A1").toArray(), QJsonArray({"序号", "s"}));
    QCOMPARE(cells.value("A2").toArray(), QJsonArray({1, "n"}));
    QCOMPARE(cells.value("B2").toArray(), QJsonArray({"=SUM(A1:A3)", "s"}));
    QCOMPARE(cells.value("C2").toArray(), QJsonArray({2.5, "n"}));
    // openpyxl leaves the format's _xHHHH_ escapes as they are; the rest of the text must be exact.
    QVERIFY(cells.value("D2").toArray().at(0).toString().startsWith(QStringLiteral("  a&b<c>\"d\" _x")));
    // With its first underscore escaped the text reads _x005F_x0041_, which still begins with "_x"
    // and ends with "x0041_". The two checks together therefore accept the escaped form and still
    // pin down the characters on both sides of it.
    QVERIFY(cells.value("D2").toArray().at(0).toString().endsWith(QStringLiteral("x0041_ \t")));
    QCOMPARE(cells.value("A3").toArray(), QJsonArray({-1, "n"}));
    QCOMPARE(cells.value("B3").toArray(), QJsonArray({true, "b"}));
    // The null must really be there: at(0) on an empty array gives an undefined value, for which
    // isNull() is false. The check thus fails if the styled empty cell was dropped from the file.
    QVERIFY(cells.value("C3").toArray().at(0).isNull());

    const QJsonObject styles = book.value("styles").toObject().value("图像质检明细").toObject();
    const QJsonObject head = styles.value("B1").toObject();
    QCOMPARE(head.value("bold").toBool(), true);
    QCOMPARE(head.value("color").toString(), QStringLiteral("FFFFFFFF"));
    QCOMPARE(head.value("size").toDouble(), 12.0);
    QCOMPARE(head.value("name").toString(), QStringLiteral("黑体"));
    QCOMPARE(head.value("fill").toString(), QStringLiteral("FF00B050"));
    QCOMPARE(head.value("border").toString(), QStringLiteral("thin"));
    QCOMPARE(head.value("horizontal").toString(), QStringLiteral("center"));
    QCOMPARE(head.value("vertical").toString(), QStringLiteral("center"));
    // C3 has no value, so its fill and alignment show that a style is saved even for an empty
    // cell. The fill is QColor(255, 192, 0), where 192 is C0.
    const QJsonObject left = styles.value("C3").toObject();
    QCOMPARE(left.value("fill").toString(), QStringLiteral("FFFFC000"));
    QCOMPARE(left.value("horizontal").toString(), QStringLiteral("left"));
    QCOMPARE(left.value("bold").toBool(), false);
    // C2 was written without a format, so a fill here would mean that a neighbour's style had
    // leaked into it.
    QVERIFY(styles.value("C2").toObject().value("fill").isNull());

    const QJsonObject widths = book.value("widths").toObject().value("图像质检明细").toObject();
    QCOMPARE(widths.value("A").toDouble(), 8.0);
    QCOMPARE(widths.value("B").toDouble(), 30.0);
    QCOMPARE(widths.value("D").toDouble(), 80.0);
    QCOMPARE(book.value("heights").toObject().value("图像质检明细").toObject().value("1").toDouble(), 39.0);
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data fills a table, and the slot of the same name without that ending runs once for each row of
// it.
class WorkbookWriting : public QObject
{
    Q_OBJECT

private slots:
    void firstWriteIntoNewWorkbookCreatesSheet1();
    void namedSheetsGetNoExtraSheet();
    void forbiddenSheetNamesAreRefused_data();
    void forbiddenSheetNamesAreRefused();
    void writtenWorkbookReadsBack();
    void writtenWorkbookReadsInOpenpyxl();
    void writtenWorkbookOpensInLibreOffice();
    void editingRewritesOnlyWhatChanged();
    void formatsAndSheetsAddedToLoadedWorkbook();
    void failedSaveIsReported();
    void failingFlushFailsTheSave_data();
    void failingFlushFailsTheSave();
    void linkPlantedUnderTheNameIsReplaced();
    void bigSheetReadsBackWhole();

private:
    // The tests share this folder, so each must choose file and folder names that no other test
    // uses. It is deleted with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
};

void WorkbookWriting::firstWriteIntoNewWorkbookCreatesSheet1()
{
    Document document;
    QVERIFY(document.sheetNames().isEmpty());
    // A new document has no sheet at all, so currentWorksheet() is null until a sheet is added or
    // the first write creates one.
    QVERIFY(!document.currentWorksheet());
    QVERIFY(document.write(1, 1, QStringLiteral("标题")));
    QCOMPARE(document.sheetNames(), QStringList{"Sheet1"});
    const QString path = m_dir.filePath(QStringLiteral("sheet1.xlsx"));
    QVERIFY2(document.saveAs(path), qPrintable(document.errorString()));
    Document again(path);
    QCOMPARE(again.sheetNames(), QStringList{"Sheet1"});
    QCOMPARE(again.read(1, 1), QVariant(QStringLiteral("标题")));

    // A workbook needs at least one sheet to be valid, so saving an untouched document must put in
    // an empty Sheet1. Its dimension is invalid because it has no cells.
    Document empty;
    const QString emptyPath = m_dir.filePath(QStringLiteral("empty.xlsx"));
    QVERIFY(empty.saveAs(emptyPath));
    Document emptyAgain(emptyPath);
    QVERIFY(emptyAgain.isLoaded());
    QCOMPARE(emptyAgain.sheetNames(), QStringList{"Sheet1"});
    QVERIFY(!emptyAgain.currentWorksheet()->dimension().isValid());
}

void WorkbookWriting::namedSheetsGetNoExtraSheet()
{
    Document document;
    QVERIFY(document.addSheet(QStringLiteral("幅面统计")));
    // Writes go to the current sheet, and addSheet makes the new sheet current. This 1 lands in
    // the first sheet and the 2 below in the second, though both are written to A1.
    QVERIFY(document.write(1, 1, 1));
    QVERIFY(document.addSheet(QStringLiteral("PDF页数统计")));
    QCOMPARE(document.currentSheetName(), QStringLiteral("PDF页数统计"));
    QVERIFY(document.write(1, 1, 2));
    const QString path = m_dir.filePath(QStringLiteral("named.xlsx"));
    QVERIFY(document.saveAs(path));
    const QJsonObject book = readWithOpenpyxl(path);
    QCOMPARE(book.value("sheets").toArray(), QJsonArray({"幅面统计", "PDF页数统计"}));
    QCOMPARE(book.value("cells").toObject().value("PDF页数统计").toObject().value("A1").toArray(), QJsonArray({2, "n"}));
}

void WorkbookWriting::forbiddenSheetNamesAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    // One more than the 31 characters allowed. The test ends by adding a name of exactly 31, so
    // the limit is checked from both sides.
    QTest::newRow("32 characters") << QString(32, QLatin1Char('x'));
    // Each character is placed in the middle of a name, as in "a[b", so it is refused for itself
    // and not for its position. Apostrophes are different: the rows below try them at the start
    // and at the end.
    for (const char* c : {"[", "]", ":", "*", "?", "/", "\\"})
        QTest::newRow(c) << QStringLiteral("a%1b").arg(QLatin1String(c));
    QTest::newRow("leading apostrophe") << QStringLiteral("'a");
    QTest::newRow("trailing apostrophe") << QStringLiteral("a'");
    // Excel reserves this name in any case, so the lower-case spelling also checks that case is
    // ignored.
    QTest::newRow("reserved") << QStringLiteral("history");
    // The test adds "Sheet" first, so this name collides with it only when case is ignored.
    QTest::newRow("duplicate in another case") << QStringLiteral("SHEET");
}

void WorkbookWriting::forbiddenSheetNamesAreRefused()
{
    QFETCH(QString, name);
    Document document;
    QVERIFY(document.addSheet(QStringLiteral("Sheet")));
    QVERIFY(!document.addSheet(name));
    QVERIFY(!document.errorString().isEmpty());
    // A refused name must leave the list of sheets as it was, and the document must still take a
    // good name afterwards.
    QCOMPARE(document.sheetNames(), QStringList{"Sheet"});
    // This character takes three bytes in UTF-8, so the name has 31 characters but 93 bytes. It
    // must pass, as the limit counts characters.
    QVERIFY(document.addSheet(QString(31, QChar(0x6863))));
}

void WorkbookWriting::writtenWorkbookReadsBack()
{
    Document document;
    writeSample(document);
    const QString path = m_dir.filePath(QStringLiteral("readback.xlsx"));
    QVERIFY(document.saveAs(path));
    Document again(path);
    QVERIFY2(again.isLoaded(), qPrintable(again.errorString()));
    Xlsx::Worksheet* sheet = again.currentWorksheet();
    QVERIFY(sheet);
    QCOMPARE(sheet->dimension().lastRow, 3);
    QCOMPARE(sheet->dimension().lastColumn, 4);
    // The sample wrote the integer 1. Numbers read back as doubles, so the expected value is 1.0,
    // while the text has no decimals.
    QCOMPARE(sheet->cellAt(2, 1)->value(), QVariant(1.0));
    QCOMPARE(sheet->cellAt(2, 1)->text(), QStringLiteral("1"));
    QCOMPARE(sheet->cellAt(2, 2)->value(), QVariant(QStringLiteral("=SUM(A1:A3)")));
    QVERIFY(!sheet->cellAt(2, 2)->hasFormula());
    QCOMPARE(sheet->cellAt(2, 4)->text(), QStringLiteral("  a&b<c>\"d\" _x0041_ \t"));
    QCOMPARE(sheet->cellAt(3, 2)->value(), QVariant(true));
    // cellAt can return null, so the pointer is tested before it is used. That also tells a cell
    // without a value from no cell at all.
    QVERIFY(sheet->cellAt(3, 3) && !sheet->cellAt(3, 3)->hasValue());
    // Index 0 is the default style, so anything above it shows that the format of this empty cell
    // was saved.
    QVERIFY(sheet->cellAt(3, 3)->styleIndex() > 0);
    QVERIFY(sheet->cellAt(3, 4) && !sheet->cellAt(3, 4)->hasValue());
}

void WorkbookWriting::writtenWorkbookReadsInOpenpyxl()
{
    Document document;
    writeSample(document);
    const QString path = m_dir.filePath(QStringLiteral("openpyxl.xlsx"));
    QVERIFY(document.saveAs(path));
    checkSampleInOpenpyxl(readWithOpenpyxl(path));
}

void WorkbookWriting::writtenWorkbookOpensInLibreOffice()
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        QSKIP("LibreOffice is not installed");
    Document document;
    writeSample(document);
    // The converted file keeps the name of its source. The separate out folder stops it from
    // overwriting the workbook it is made from.
    QDir dir(m_dir.filePath(QStringLiteral("lo")));
    QVERIFY(dir.mkpath(QStringLiteral("out")));
    const QString path = dir.filePath(QStringLiteral("ours.xlsx"));
    QVERIFY(document.saveAs(path));
    // LibreOffice reads our file and writes its own: what survives is what it understood.
    QVERIFY(convertWithLibreOffice({path}, QStringLiteral("xlsx:Calc MS Excel 2007 XML"), dir.path(), dir.filePath(QStringLiteral("out"))));
    const QString converted = dir.filePath(QStringLiteral("out/ours.xlsx"));
    QVERIFY(QFile::exists(converted));
    const QJsonObject book = readWithOpenpyxl(converted);
    const QJsonObject cells = book.value("cells").toObject().value("图像质检明细").toObject();
    QCOMPARE(cells.value("A1").toArray().at(0).toString(), QStringLiteral("序号"));
    QCOMPARE(cells.value("B2").toArray().at(0).toString(), QStringLiteral("=SUM(A1:A3)"));
    QCOMPARE(cells.value("C2").toArray().at(0).toDouble(), 2.5);
    QCOMPARE(cells.value("A3").toArray().at(0).toInt(), -1);
    // The whole text is compared here, unlike in checkSampleInOpenpyxl. openpyxl does not resolve
    // escapes, so this matches only if LibreOffice read ours back to the original text.
    QCOMPARE(cells.value("D2").toArray().at(0).toString(), QStringLiteral("  a&b<c>\"d\" _x0041_ \t"));
    const QJsonObject head = book.value("styles").toObject().value("图像质检明细").toObject().value("B1").toObject();
    QCOMPARE(head.value("bold").toBool(), true);
    QCOMPARE(head.value("color").toString(), QStringLiteral("FFFFFFFF"));
    QCOMPARE(head.value("size").toDouble(), 12.0);
    // LibreOffice writes its own East Asian font for Chinese text; text in Latin letters keeps ours.
    QCOMPARE(book.value("styles").toObject().value("图像质检明细").toObject().value("D1").toObject().value("name").toString(),
             QStringLiteral("黑体"));
    QCOMPARE(head.value("fill").toString(), QStringLiteral("FF00B050"));
    QCOMPARE(head.value("border").toString(), QStringLiteral("thin"));
    QCOMPARE(head.value("horizontal").toString(), QStringLiteral("center"));
    QCOMPARE(head.value("vertical").toString(), QStringLiteral("center"));
    const QJsonObject widths = book.value("widths").toObject().value("图像质检明细").toObject();
    // LibreOffice converts widths and heights to units of its own and back, so they return
    // slightly changed. A width of 30 passes between 29.2 and 30.8, a height of 39 between 38.5
    // and 39.5.
    QVERIFY(qAbs(widths.value("B").toDouble() - 30) < 0.8);
    QVERIFY(qAbs(widths.value("D").toDouble() - 80) < 0.8);
    QVERIFY(qAbs(book.value("heights").toObject().value("图像质检明细").toObject().value("1").toDouble() - 39) < 0.5);
}

void WorkbookWriting::editingRewritesOnlyWhatChanged()
{
    const QString path = m_dir.filePath(QStringLiteral("edited.xlsx"));
    // QFile::copy does not overwrite an existing file, so the target has to be gone first.
    QFile::remove(path);
    QVERIFY(QFile::copy(fixture("lo_ods.xlsx"), path));
    const QMap<QString, QByteArray> before = partsOf(path);
    {
        // The inner scope destroys this document before the file is examined, so the checks below
        // see what save() left on disk and not what was held in memory.
        Document document(path);
        QVERIFY(document.isLoaded());
        QVERIFY(document.selectSheet(QStringLiteral("数据")));
        QVERIFY(document.write(2, 2, QStringLiteral("改过")));
        // B2 lies inside the used area, so the last row stays 6. Writing A8 then skips row 7 and
        // moves the last row to 8, while the last column stays 3.
        QCOMPARE(document.currentWorksheet()->dimension().lastRow, 6);
        QVERIFY(document.write(8, 1, QStringLiteral("=新行")));
        QCOMPARE(document.currentWorksheet()->dimension().lastRow, 8);
        QCOMPARE(document.currentWorksheet()->dimension().lastColumn, 3);
        QVERIFY2(document.save(), qPrintable(document.errorString()));
    }
    const QMap<QString, QByteArray> after = partsOf(path);
    QCOMPARE(after.keys(), before.keys());
    for (const QString& name : before.keys()) {
        // This also rules out putting the new texts in a shared strings part or adding styles for
        // them: either would change a part other than the edited sheet.
        if (name != QLatin1String("xl/worksheets/sheet1.xml"))
            QVERIFY2(after.value(name) == before.value(name), qPrintable(name));
    }
    QVERIFY(after.value("xl/worksheets/sheet1.xml") != before.value("xl/worksheets/sheet1.xml"));

    Document document(path);
    Xlsx::Worksheet* sheet = document.sheet(QStringLiteral("数据"));
    QVERIFY(sheet);
    QCOMPARE(sheet->read(2, 2), QVariant(QStringLiteral("改过")));
    QCOMPARE(sheet->read(8, 1), QVariant(QStringLiteral("=新行")));
    // Row 4 was not edited. Its date reads back as a QDate only if the cell kept both its number
    // and its date format.
    QCOMPARE(sheet->read(4, 1), QVariant(QDate(2024, 1, 2)));
    // A5 holds the formula =A2*2 together with its stored result, 84. Rewriting the sheet must
    // keep both.
    QCOMPARE(sheet->read(5, 1), QVariant(84.0));
    QVERIFY(sheet->cellAt(5, 1)->hasFormula());
    QCOMPARE(sheet->dimension().lastRow, 8);

    const QJsonObject book = readWithOpenpyxl(path);
    QCOMPARE(book.value("merged").toObject().value("数据").toArray(), QJsonArray({"A6:B6"}));
    const QJsonObject cells = book.value("cells").toObject().value("数据").toObject();
    QCOMPARE(cells.value("A5").toArray(), QJsonArray({"=A2*2", "f"}));
    QCOMPARE(cells.value("B1").toArray(), QJsonArray({"粗体普通", "s"}));
    QCOMPARE(cells.value("A8").toArray(), QJsonArray({"=新行", "s"}));
    const QJsonObject stylesBefore = readWithOpenpyxl(fixture("lo_ods.xlsx")).value("styles").toObject().value("数据").toObject();
    const QJsonObject stylesAfter = book.value("styles").toObject().value("数据").toObject();
    // These cells were not written to, so their styles must equal those in the fixture. B6 belongs
    // to the merged range A6:B6, where a rewrite could easily lose a style.
    for (const char* cell : {"A1", "B1", "A4", "B6"})
        QCOMPARE(stylesAfter.value(cell), stylesBefore.value(cell));
}

void WorkbookWriting::formatsAndSheetsAddedToLoadedWorkbook()
{
    const QString source = m_dir.filePath(QStringLiteral("source.xlsx"));
    QFile::remove(source);
    QVERIFY(QFile::copy(fixture("openpyxl.xlsx"), source));
    const QString path = m_dir.filePath(QStringLiteral("added.xlsx"));
    {
        Document document(source);
        QVERIFY(document.selectSheet(QStringLiteral("数据")));
        QVERIFY(document.write(1, 3, QStringLiteral("表头"), headerFormat()));
        // This name is taken, although sheet() returns null for it at the end of the test. A name
        // must therefore be checked against the workbook's full list of sheets and not just
        // against the worksheets that can be edited.
        QVERIFY(!document.addSheet(QStringLiteral("图表")));
        QVERIFY(document.addSheet(QStringLiteral("新表")));
        QVERIFY(document.write(2, 2, 7));
        QVERIFY(document.setColumnWidth(2, 2, 15));
        QVERIFY2(document.saveAs(path), qPrintable(document.errorString()));
    }
    const QJsonObject book = readWithOpenpyxl(path);
    // The new sheet comes after the four that were there, and their order is kept, including the
    // one that cannot be opened as a worksheet.
    QCOMPARE(book.value("sheets").toArray(), QJsonArray({"名单", "数据", "图表", "空白", "新表"}));
    const QJsonObject head = book.value("styles").toObject().value("数据").toObject().value("C1").toObject();
    QCOMPARE(head.value("fill").toString(), QStringLiteral("FF00B050"));
    QCOMPARE(head.value("bold").toBool(), true);
    QCOMPARE(book.value("cells").toObject().value("新表").toObject().value("B2").toArray(), QJsonArray({7, "n"}));
    QCOMPARE(book.value("widths").toObject().value("新表").toObject().value("B").toDouble(), 15.0);
    // F1 had its fill before the edit. Adding the header format must not renumber or replace the
    // styles that existing cells refer to.
    QCOMPARE(book.value("styles").toObject().value("名单").toObject().value("F1").toObject().value("fill").toString(),
             QStringLiteral("00FFFF00"));

    Document again(path);
    QVERIFY(again.isLoaded());
    QCOMPARE(again.sheet(QStringLiteral("名单"))->read(2, 4), QVariant(QDate(2024, 1, 2)));
    QCOMPARE(again.sheet(QStringLiteral("新表"))->read(2, 2), QVariant(7.0));
    QVERIFY(!again.sheet(QStringLiteral("图表")));
}

void WorkbookWriting::failedSaveIsReported()
{
    const QString path = m_dir.filePath(QStringLiteral("kept.xlsx"));
    QFile::remove(path);
    QVERIFY(QFile::copy(fixture("lo_csv.xlsx"), path));
    Document document(path);
    QVERIFY(document.write(1, 1, QStringLiteral("x")));
    // The folder does not exist, and saveAs must report that instead of creating it.
    QVERIFY(!document.saveAs(m_dir.filePath(QStringLiteral("missing/folder/out.xlsx"))));
    QVERIFY(!document.errorString().isEmpty());
    // The document in memory already has "x" in A1, but the file still has its old value: a failed
    // save to another path must not touch the file that was loaded.
    QCOMPARE(Document(path).read(1, 1), QVariant(QStringLiteral("编号")));

    // A write that stops short (here the file size limit; a full disk alike) fails the save and
    // leaves the workbook there whole.
    const QByteArray before = [&path] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The limit applies to the whole process, so the old one is kept to be restored. Going over it
    // raises SIGXFSZ, which kills the process by default; with the signal ignored, the write
    // returns an error that saveAs can report.
    rlimit old;
    ::getrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. A process without privileges can raise that again up to the
    // hard limit, but could not undo a lowered hard limit.
    rlimit small = old;
    small.rlim_cur = 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The result is checked after the limit is restored. A QVERIFY here would return on failure
    // and leave the later tests unable to write more than 1024 bytes to a file.
    const bool saved = document.saveAs(path);
    ::setrlimit(RLIMIT_FSIZE, &old);
    QVERIFY(!saved);
    QVERIFY(!document.errorString().isEmpty());
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
}

void WorkbookWriting::failingFlushFailsTheSave_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("the workbook's flush") << "files";
    QTest::newRow("the folder's flush") << "folders";
}

// A flush that fails (a failing disk) fails the save, and the workbook there before stays.
void WorkbookWriting::failingFlushFailsTheSave()
{
    QFETCH(QString, what);
    // Without the preloaded library no flush would fail and the save would simply succeed, so the
    // test stops here with the reason.
    QVERIFY2(WriterTesting::syncFailuresInjectable(), "run through ctest: failsync must be preloaded");
    // Each row of the table gets a folder of its own, flush-files or flush-folders, so the listing
    // at the end shows what this one save left there.
    const QString folder = m_dir.filePath(QStringLiteral("flush-") + what);
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/statistics.xlsx");
    QVERIFY(QFile::copy(fixture("lo_csv.xlsx"), path));
    const QByteArray before = WriterTesting::contentOf(path);
    Document document(path);
    QVERIFY(document.write(1, 1, QStringLiteral("x")));
    bool saved = true;
    {
        // Flushes fail only while this object lives. The scope ends before the checks, so they run
        // with flushing back to normal.
        const WriterTesting::FailingSync failing(qPrintable(what), folder);
        saved = document.saveAs(path);
    }
    QVERIFY(!saved);
    // The message must contain the system's own text for EIO, which shows that the cause of the
    // failure reaches the caller.
    QVERIFY2(document.errorString().contains(QString::fromLocal8Bit(std::strerror(EIO))), qPrintable(document.errorString()));
    // This holds for both rows: even when it is the folder's flush that fails, the old workbook
    // must be the one found under the name.
    QCOMPARE(WriterTesting::contentOf(path), before);
    // Hidden files are listed too, so a temporary file left beside the workbook would show up
    // here.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("statistics.xlsx")});
}

// In a shared folder another user planted a link under the export's name: the export replaces the
// link, and that user's file stays byte for byte.
void WorkbookWriting::linkPlantedUnderTheNameIsReplaced()
{
    // QTemporaryDir creates a folder that only its owner can enter, so it has to be opened before
    // another user can reach the shared folder inside it.
    WriterTesting::openToOthers(m_dir.path());
    WriterTesting::PlantedLink planted;
    if (!WriterTesting::plantLink(m_dir.filePath(QStringLiteral("shared")), QStringLiteral("catalogue.xlsx"), planted))
        QSKIP("no process can run as another user here");
    Document document;
    writeSample(document);
    QVERIFY2(document.saveAs(planted.link), qPrintable(document.errorString()));
    // Writing through the link would have changed the file it points to. The next check makes sure
    // that the name now belongs to a file of its own.
    QCOMPARE(WriterTesting::contentOf(planted.theirFile), planted.theirContent);
    QVERIFY(!QFileInfo(planted.link).isSymLink());
    Document written(planted.link);
    QCOMPARE(written.sheetNames(), QStringList{QStringLiteral("图像质检明细")});
    QCOMPARE(written.read(1, 2), QVariant(QStringLiteral("名称")));
}

void WorkbookWriting::bigSheetReadsBackWhole()
{
    // Big enough for the rows to be read in pieces on several threads.
    const int rows = 60000;
    Document document;
    QVERIFY(document.addSheet(QStringLiteral("大表")));
    for (int row = 1; row <= rows; ++row) {
        document.write(row, 1, row);
        document.write(row, 2, QStringLiteral("第%1行").arg(row));
        // Columns C and E are never written, and F only in each seventh row, so the rows have gaps
        // and differ in length. The reader must place cells by their reference and not by counting
        // them.
        document.write(row, 4, row * 0.5);
        if (row % 7 == 0)
            document.write(row, 6, true);
    }
    const QString path = m_dir.filePath(QStringLiteral("big.xlsx"));
    QVERIFY(document.saveAs(path));
    Document again(path);
    Xlsx::Worksheet* sheet = again.currentWorksheet();
    QVERIFY(sheet);
    QCOMPARE(sheet->dimension().lastRow, rows);
    QCOMPARE(sheet->dimension().lastColumn, 6);
    for (int row = 1; row <= rows; ++row) {
        // F must have a cell exactly when the row divides by 7: row 14 has one, row 15 has none. C
        // must have no cell at all. A piece of the sheet that was lost, repeated or joined in the
        // wrong order shows up as the first row that differs.
        if (sheet->read(row, 1) != QVariant(double(row)) || sheet->read(row, 2) != QVariant(QStringLiteral("第%1行").arg(row))
            || sheet->read(row, 4) != QVariant(row * 0.5) || sheet->cellAt(row, 3)
            || (sheet->cellAt(row, 6) != nullptr) != (row % 7 == 0))
            QFAIL(qPrintable(QStringLiteral("row %1 differs").arg(row)));
    }
}

// This main creates a QCoreApplication, so the tests need no display and must not use classes that
// require a QGuiApplication, such as QPixmap. The moc file is included last because the class is
// declared in this source file and must be known before it.
QTEST_GUILESS_MAIN(WorkbookWriting)
#include "tst_workbook_writing.moc"
