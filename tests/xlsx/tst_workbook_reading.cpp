// Reading workbooks written by LibreOffice (from CSV and from ODS) and by openpyxl.
#include "processortime.h"
#include "stylesheet.h"
#include "workbookfixtures.h"
#include "xlsxdocument.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using Xlsx::Cell;
using Xlsx::Document;
using Xlsx::RowReader;
using Xlsx::Worksheet;

namespace {

// The order is row before column on both corners, so "3,3:4,4" means rows 3 to 4 and columns 3 to
// 4. An invalid range gives one fixed word whatever numbers it holds, which lets an empty sheet be
// compared like the others, and a failed QCOMPARE prints both ranges readably.
QString rangeText(const Xlsx::CellRange& range)
{
    if (!range.isValid())
        return QStringLiteral("invalid");
    return QStringLiteral("%1,%2:%3,%4").arg(range.firstRow).arg(range.firstColumn).arg(range.lastRow).arg(range.lastColumn);
}

} // namespace

// Loads fixture workbooks, or copies of them with some parts replaced, and checks what the
// document, its sheets and their cells report. Qt Test runs the private slots in the order of
// declaration; a slot with a partner named after it plus _data runs once for each row the partner
// adds and fetches the columns by name. A failed QVERIFY or QCOMPARE returns from the slot, so a
// pointer checked that way can be used in the lines after it. The workbooks made through
// writeWithRows() go into one directory shared by the slots.
class WorkbookReading : public QObject
{
    Q_OBJECT

private slots:
    void sheetNamesInWorkbookOrder_data();
    void sheetNamesInWorkbookOrder();
    void storedAndReadValues_data();
    void storedAndReadValues();
    void usedRangeComesFromTheCells_data();
    void usedRangeComesFromTheCells();
    void presentEmptyCellsAreToldApartFromAbsentOnes();
    void chartSheetIsNoWorksheet();
    void integersFromCells();
    void sheetLookupIsExact();
    void dateFormats_data();
    void dateFormats();
    void chineseBuiltInDateFormatReadsAsDate();
    void isoDateCellsInBothDateSystems_data();
    void isoDateCellsInBothDateSystems();
    void characterReferencesInCellText_data();
    void characterReferencesInCellText();
    void keptTextsTakeNoSpareRoom_data();
    void keptTextsTakeNoSpareRoom();
    void keptTextsGoThroughOneHelper();
    void bigSheetsReadAsWritten_data();
    void bigSheetsReadAsWritten();
    void cellsOutOfOrderReadInColumnOrder_data();
    void cellsOutOfOrderReadInColumnOrder();
    void rowsFromRightToLeftReadInTime();

private:
    // The parts with the rows of their first sheet replaced, written as name.xlsx; empty if it cannot be written.
    QString writeWithRows(QMap<QString, QByteArray> parts, const QByteArray& rows, const QString& name);

    // Lives as long as the test object and removes its files when destroyed. A test that writes a
    // name already used here replaces the earlier file, so two workbooks needed at the same time
    // must have different names.
    QTemporaryDir m_dir;
};

void WorkbookReading::sheetNamesInWorkbookOrder_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("current");
    QTest::newRow("LibreOffice from CSV") << fixture("lo_csv.xlsx") << QStringList{"lo_csv"} << "lo_csv";
    QTest::newRow("LibreOffice from ODS") << fixture("lo_ods.xlsx") << QStringList{"数据", "从C列", "空表"} << "数据";
    // The chart sheet "图表" is listed among the names although it has no cells to read;
    // chartSheetIsNoWorksheet() covers how it behaves once it is asked for.
    QTest::newRow("openpyxl") << fixture("openpyxl.xlsx") << QStringList{"名单", "数据", "图表", "空白"} << "名单";
}

void WorkbookReading::sheetNamesInWorkbookOrder()
{
    QFETCH(QString, file);
    QFETCH(QStringList, names);
    QFETCH(QString, current);
    Document document(file);
    QVERIFY2(document.isLoaded(), qPrintable(document.errorString()));
    QCOMPARE(document.sheetNames(), names);
    // Nothing has been selected yet, so this is the sheet that loading makes current; in the three
    // files it is the first one listed.
    QCOMPARE(document.currentSheetName(), current);
}

void WorkbookReading::storedAndReadValues_data()
{
    // Each cell is described three ways: stored is the raw value, read is the value after the
    // cell's number format has been applied, and text is the raw value as a string. They differ
    // for dates, where 45293 is stored, QDate(2024, 1, 2) is read and "45293" is the text. Values
    // streamed into a row must follow the order of these columns and have their types.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("read");
    QTest::addColumn<QString>("text");

    const QString csv = fixture("lo_csv.xlsx");
    QTest::newRow("shared string") << csv << "lo_csv" << 1 << 1 << QVariant("编号") << QVariant("编号") << "编号";
    // Numbers are kept as double even when whole, so the expected value is 1.0 and not the int 1,
    // while the text has no decimal part.
    QTest::newRow("whole number") << csv << "lo_csv" << 2 << 1 << QVariant(1.0) << QVariant(1.0) << "1";
    QTest::newRow("big number") << csv << "lo_csv" << 3 << 4 << QVariant(1234567.0) << QVariant(1234567.0) << "1234567";
    QTest::newRow("fraction") << csv << "lo_csv" << 4 << 4 << QVariant(-0.125) << QVariant(-0.125) << "-0.125";
    QTest::newRow("rich text from LibreOffice") << csv << "lo_csv" << 3 << 2 << QVariant("带,逗号") << QVariant("带,逗号") << "带,逗号";
    QTest::newRow("spaces kept") << csv << "lo_csv" << 4 << 2 << QVariant("  前后空格  ") << QVariant("  前后空格  ") << "  前后空格  ";

    const QString variants = fixture("variants.xlsx");
    QTest::newRow("rich text runs with phonetic guide") << variants << "lo_csv" << 2 << 2 << QVariant("档案甲") << QVariant("档案甲") << "档案甲";
    QTest::newRow("inline string") << variants << "lo_csv" << 4 << 2 << QVariant("内联文本") << QVariant("内联文本") << "内联文本";

    const QString ods = fixture("lo_ods.xlsx");
    QTest::newRow("rich text from ODS") << ods << "数据" << 1 << 2 << QVariant("粗体普通") << QVariant("粗体普通") << "粗体普通";
    QTest::newRow("integer from ODS") << ods << "数据" << 2 << 1 << QVariant(42.0) << QVariant(42.0) << "42";
    QTest::newRow("boolean") << ods << "数据" << 3 << 1 << QVariant(true) << QVariant(true) << "true";
    QTest::newRow("boolean formula") << ods << "数据" << 3 << 2 << QVariant(false) << QVariant(false) << "false";
    // Serial dates count days, and 45293 is 2 January 2024 in the 1900 system. With no fraction it
    // reads as a plain QDate; compare the row with 45293.5, where the half day makes it a
    // QDateTime at noon.
    QTest::newRow("date") << ods << "数据" << 4 << 1 << QVariant(45293.0) << QVariant(QDate(2024, 1, 2)) << "45293";
    // A serial number below 1 has no day part and reads as a QTime. 03:04:05 is 11045 seconds, and
    // 11045 / 86400 gives 0.127835648148148.
    QTest::newRow("time") << ods << "数据" << 4 << 2 << QVariant(0.127835648148148) << QVariant(QTime(3, 4, 5)) << "0.127835648148148";
    QTest::newRow("date and time") << ods << "数据" << 4 << 3 << QVariant(45293.5)
                                   << QVariant(QDateTime(QDate(2024, 1, 2), QTime(12, 0))) << "45293.5";
    // The expected 84 is the result saved in the file beside the formula.
    QTest::newRow("formula gives cached number") << ods << "数据" << 5 << 1 << QVariant(84.0) << QVariant(84.0) << "84";
    QTest::newRow("formula gives cached text") << ods << "数据" << 5 << 2 << QVariant("ab") << QVariant("ab") << "ab";
    QTest::newRow("merged cell top left") << ods << "数据" << 6 << 1 << QVariant("合并") << QVariant("合并") << "合并";
    QTest::newRow("sheet starting at C") << ods << "从C列" << 3 << 3 << QVariant("甲") << QVariant("甲") << "甲";

    const QString py = fixture("openpyxl.xlsx");
    QTest::newRow("openpyxl text") << py << "名单" << 2 << 2 << QVariant("档案甲") << QVariant("档案甲") << "档案甲";
    QTest::newRow("openpyxl float") << py << "名单" << 2 << 3 << QVariant(3.25) << QVariant(3.25) << "3.25";
    QTest::newRow("openpyxl negative") << py << "名单" << 3 << 3 << QVariant(-7.0) << QVariant(-7.0) << "-7";
    QTest::newRow("openpyxl date") << py << "名单" << 2 << 4 << QVariant(45293.0) << QVariant(QDate(2024, 1, 2)) << "45293";
    QTest::newRow("openpyxl date time") << py << "名单" << 3 << 4 << QVariant(45293.12783564815)
                                        << QVariant(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))) << "45293.12783564815";
    QTest::newRow("openpyxl boolean") << py << "名单" << 3 << 5 << QVariant(false) << QVariant(false) << "false";
    // The leading equals sign must not turn a stored string into a formula: it stays part of the
    // text in all three views.
    QTest::newRow("text with equals sign") << py << "名单" << 4 << 1 << QVariant("=不是公式") << QVariant("=不是公式") << "=不是公式";
}

void WorkbookReading::storedAndReadValues()
{
    QFETCH(QString, file);
    QFETCH(QString, sheet);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, read);
    QFETCH(QString, text);
    Document document(file);
    QVERIFY2(document.isLoaded(), qPrintable(document.errorString()));
    Worksheet* worksheet = document.sheet(sheet);
    QVERIFY2(worksheet, qPrintable(document.errorString()));
    const Cell* cell = worksheet->cellAt(row, column);
    QVERIFY(cell);
    // The types are compared first because QVariant treats numbers of different types as equal: an
    // int 1 would pass as the double 1.0 in the next check.
    QCOMPARE(cell->value().userType(), stored.userType());
    QCOMPARE(cell->value(), stored);
    QCOMPARE(cell->text(), text);
    QCOMPARE(worksheet->read(row, column).userType(), read.userType());
    QCOMPARE(worksheet->read(row, column), read);
    // Document::read() works on the current sheet, so the sheet has to be selected first; the
    // Worksheet calls above do not depend on the selection. Both ways must give the same value.
    QVERIFY(document.selectSheet(sheet));
    QCOMPARE(document.read(row, column), read);
}

void WorkbookReading::usedRangeComesFromTheCells_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("range");
    // Ranges are written as rangeText() gives them: first row, first column, last row, last
    // column.
    QTest::newRow("from CSV") << fixture("lo_csv.xlsx") << "lo_csv" << "1,1:4,4";
    QTest::newRow("without dimension") << fixture("variants.xlsx") << "lo_csv" << "1,1:4,4";
    QTest::newRow("merged and styled cells") << fixture("lo_ods.xlsx") << "数据" << "1,1:6,3";
    // The range begins at the first cell present, not at A1, so leading empty rows and columns are
    // left out.
    QTest::newRow("starting at column C") << fixture("lo_ods.xlsx") << "从C列" << "3,3:4,4";
    QTest::newRow("empty sheet from ODS") << fixture("lo_ods.xlsx") << "空表" << "invalid";
    // Column 6 is in the range only because of the cell at row 1, column 6, which has a style but
    // no value; presentEmptyCellsAreToldApartFromAbsentOnes() looks at that same cell.
    QTest::newRow("styled empty header cell counts") << fixture("openpyxl.xlsx") << "名单" << "1,1:4,6";
    QTest::newRow("empty sheet from openpyxl") << fixture("openpyxl.xlsx") << "空白" << "invalid";
}

void WorkbookReading::usedRangeComesFromTheCells()
{
    QFETCH(QString, file);
    QFETCH(QString, sheet);
    QFETCH(QString, range);
    Document document(file);
    Worksheet* worksheet = document.sheet(sheet);
    QVERIFY2(worksheet, qPrintable(document.errorString()));
    QCOMPARE(rangeText(worksheet->dimension()), range);
}

// cellAt() gives a cell without a value where the file has an empty one and null where it has
// none. read() gives an invalid QVariant for an absent cell, so only cellAt() can tell a caller
// whether the file holds a cell there.
void WorkbookReading::presentEmptyCellsAreToldApartFromAbsentOnes()
{
    Document document(fixture("openpyxl.xlsx"));
    Worksheet* sheet = document.sheet(QStringLiteral("名单"));
    QVERIFY(sheet);
    const Cell* styled = sheet->cellAt(1, 6);
    QVERIFY(styled);
    QVERIFY(!styled->hasValue());
    QVERIFY(!styled->value().isValid());
    QCOMPARE(styled->text(), QString());
    // Column 7 lies outside the used range 1,1:4,6. Row 2, column 6 lies inside it, which shows
    // that being within the range does not mean a cell exists.
    QVERIFY(!sheet->cellAt(1, 7));
    QVERIFY(!sheet->cellAt(2, 6));
    QVERIFY(!sheet->read(2, 6).isValid());

    Document merged(fixture("lo_ods.xlsx"));
    // The merged text sits in row 6, column 1. Its neighbour, hidden under the merge, is present
    // as a cell but must not repeat that text.
    const Cell* covered = merged.sheet(QStringLiteral("数据"))->cellAt(6, 2);
    QVERIFY(covered);
    QVERIFY(!covered->hasValue());
}

// A chart sheet can be selected by name, yet sheet() gives null for it. While it is current,
// reading a cell gives null and writing returns false, so callers must be ready for a current
// sheet without a worksheet. Selecting an ordinary sheet afterwards makes the document readable
// again.
void WorkbookReading::chartSheetIsNoWorksheet()
{
    Document document(fixture("openpyxl.xlsx"));
    QVERIFY(!document.sheet(QStringLiteral("图表")));
    QVERIFY(document.selectSheet(QStringLiteral("图表")));
    QCOMPARE(document.currentSheetName(), QStringLiteral("图表"));
    QVERIFY(!document.currentWorksheet());
    QVERIFY(!document.cellAt(1, 1));
    QVERIFY(!document.write(1, 1, 5));
    QVERIFY(document.selectSheet(QStringLiteral("数据")));
    QVERIFY(document.currentWorksheet());
    QCOMPARE(document.read(3, 2), QVariant(6.0));
}

// Success is reported through the flag, not the returned number, so the failing cases look at the
// flag alone. A whole double converts, and so does text with spaces around the digits; a number
// with a fraction does not.
void WorkbookReading::integersFromCells()
{
    Document document(fixture("openpyxl.xlsx"));
    Worksheet* sheet = document.sheet(QStringLiteral("名单"));
    bool ok = false;
    QCOMPARE(sheet->cellAt(3, 3)->toInt(&ok), -7);
    QVERIFY(ok);
    // This cell holds 3.25, as storedAndReadValues_data() lists it: the conversion must fail and
    // not round or cut it to 3.
    sheet->cellAt(2, 3)->toInt(&ok);
    QVERIFY(!ok);
    sheet->cellAt(1, 1)->toInt(&ok);
    QVERIFY(!ok);
    // Row 9 is below the last used row, 4, so the write also has to create the cell before
    // cellAt() can find it.
    QVERIFY(sheet->write(9, 1, QStringLiteral(" 12 ")));
    QCOMPARE(sheet->cellAt(9, 1)->toInt(&ok), 12);
    QVERIFY(ok);
}

// Names must match character for character: one trailing space or a lower-case c for the capital
// in "从C列" is enough to miss. A failed selection leaves the current sheet as it was.
void WorkbookReading::sheetLookupIsExact()
{
    Document document(fixture("lo_ods.xlsx"));
    QVERIFY(!document.selectSheet(QStringLiteral("数据 ")));
    QVERIFY(!document.sheet(QStringLiteral("从c列")));
    QCOMPARE(document.currentSheetName(), QStringLiteral("数据"));
}

// A format is a date format when a date or time letter stands in it as a code. Letters inside
// quotes, after a backslash or in a colour name do not count, though they may be the same letters.
void WorkbookReading::dateFormats_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("date");
    QTest::newRow("general") << "General" << false;
    QTest::newRow("decimals") << "0.00" << false;
    // The d in [Red] must not count as a day, so the contents of this bracket are skipped.
    QTest::newRow("accounting with colour") << "#,##0.00_);[Red](#,##0.00)" << false;
    QTest::newRow("scientific") << "0.00E+00" << false;
    QTest::newRow("quoted letters") << "0\" days\"" << false;
    QTest::newRow("escaped letter") << "0\\d" << false;
    QTest::newRow("text") << "@" << false;
    QTest::newRow("iso date") << "yyyy-mm-dd" << true;
    // The locale bracket and the quoted characters are passed over; the bare yyyy, m and d make
    // this a date.
    QTest::newRow("chinese date") << "[$-804]yyyy\"年\"m\"月\"d\"日\"" << true;
    QTest::newRow("time") << "hh:mm:ss" << true;
    // Brackets cannot all be skipped blindly: [h] is a real time code for hours that run past 24,
    // unlike [Red] or [$-804].
    QTest::newRow("elapsed hours") << "[h]:mm" << true;
    QTest::newRow("escaped dash") << "yyyy\\-mm\\-dd" << true;
}

void WorkbookReading::dateFormats()
{
    QFETCH(QString, code);
    QFETCH(bool, date);
    QCOMPARE(Xlsx::detail::StyleSheet::isDateFormatCode(code), date);
}

void WorkbookReading::chineseBuiltInDateFormatReadsAsDate()
{
    // Workbooks saved in a Chinese locale use built-in formats such as 31 (yyyy"年"m"月"d"日").
    QMap<QString, QByteArray> parts = partsOf(fixture("openpyxl.xlsx"));
    QByteArray& styles = parts["xl/styles.xml"];
    // Makes sure the text to be replaced is there. Without this check a changed fixture would
    // leave the styles untouched, and the test would go on reading the old format.
    QVERIFY(styles.contains("<xf numFmtId=\"164\""));
    styles.replace("<xf numFmtId=\"164\"", "<xf numFmtId=\"31\"");
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("zh.xlsx")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(zipOf(parts));
    // Closing writes out what is still buffered, so the document opened next finds a complete
    // file.
    file.close();
    Document document(file.fileName());
    QCOMPARE(document.read(2, 4), QVariant(QDate(2024, 1, 2)));
    // Changing the format affects only what read() makes of the number; the stored serial stays
    // 45293.
    QCOMPARE(document.cellAt(2, 4)->value(), QVariant(45293.0));
    // These are ends of the runs 14 to 22, 27 to 36, 45 to 47 and 50 to 58. In the list below, 23,
    // 37, 44, 49 and 59 lie directly beside such a run, so a range that is one too wide or too
    // narrow is noticed.
    for (int id : {14, 22, 27, 36, 45, 47, 50, 58})
        QVERIFY(Xlsx::detail::StyleSheet::isDateFormatId(id));
    for (int id : {0, 1, 10, 23, 37, 44, 49, 59})
        QVERIFY(!Xlsx::detail::StyleSheet::isDateFormatId(id));
}

void WorkbookReading::isoDateCellsInBothDateSystems_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("read");
    QTest::newRow("date, 1900") << "2024-01-02" << false << QVariant(45293.0) << QVariant(QDate(2024, 1, 2));
    // The same day is 1462 lower in the 1904 system: 45293 - 1462 = 43831. The date read back must
    // not change with the system.
    QTest::newRow("date, 1904") << "2024-01-02" << true << QVariant(43831.0) << QVariant(QDate(2024, 1, 2));
    QTest::newRow("date and time, 1900") << "2024-01-02T12:00:00" << false << QVariant(45293.5)
                                         << QVariant(QDateTime(QDate(2024, 1, 2), QTime(12, 0)));
    QTest::newRow("date and time with zone, 1904") << "2024-01-02T12:00:00Z" << true << QVariant(43831.5)
                                                   << QVariant(QDateTime(QDate(2024, 1, 2), QTime(12, 0)));
    // The 1900 system counts a 29 February 1900 that never existed as day 60. So 28 February is 59
    // and 1 March is 61, and a conversion that simply counts days would be one off on one side of
    // the gap.
    QTest::newRow("before the day 1900 never had") << "1900-02-28" << false << QVariant(59.0) << QVariant(QDate(1900, 2, 28));
    QTest::newRow("after it") << "1900-03-01" << false << QVariant(61.0) << QVariant(QDate(1900, 3, 1));
    // Day 0 is a real date in the 1904 system, so 0.25 is expected as 1 January 1904 at 06:00. In
    // the 1900 system a number below 1 reads as a time alone, as in the row after this.
    QTest::newRow("first day of 1904") << "1904-01-01T06:00:00" << true << QVariant(0.25)
                                       << QVariant(QDateTime(QDate(1904, 1, 1), QTime(6, 0)));
    // Half past twelve is 12.5 / 24 of a day, about 0.5208333.
    QTest::newRow("time alone") << "12:30:00" << false << QVariant(0.5208333333333334) << QVariant(QTime(12, 30));
    // Month 13 does not exist. The cell must still be present, but without a value; the workbook
    // itself must load.
    QTest::newRow("not a date") << "2024-13-45" << false << QVariant() << QVariant();
}

void WorkbookReading::isoDateCellsInBothDateSystems()
{
    QFETCH(QString, text);
    QFETCH(bool, date1904);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, read);
    QMap<QString, QByteArray> parts = partsOf(fixture("lo_csv.xlsx"));
    QByteArray& workbook = parts["xl/workbook.xml"];
    // The fixture spells the attribute out as false, which is the text this replacement looks for.
    // For the 1900 rows it replaces the text with itself and changes nothing.
    workbook.replace("date1904=\"false\"", date1904 ? "date1904=\"true\"" : "date1904=\"false\"");
    // The A1 cell has the type "d" and no style, so reading it as a date cannot come from a number
    // format. B1 holds a plain number to show that the reader carries on properly after the date
    // cell, even after one it could not convert.
    const QString path = writeWithRows(parts, "<row r=\"1\"><c r=\"A1\" t=\"d\"><v>" + text.toUtf8()
                                                  + "</v></c><c r=\"B1\"><v>1</v></c></row>",
                                       QTest::currentDataTag());
    QVERIFY(!path.isEmpty());
    Document document(path);
    QVERIFY2(document.isLoaded(), qPrintable(document.errorString()));
    const Cell* cell = document.cellAt(1, 1);
    QVERIFY(cell);
    if (stored.isValid())
        QVERIFY2(qAbs(cell->value().toDouble() - stored.toDouble()) < 1e-9, qPrintable(cell->text()));
    else
        QVERIFY(!cell->hasValue());
    QCOMPARE(cell->readValue(), read);
    QCOMPARE(document.read(1, 2), QVariant(1.0));
}

// The parts are taken by value, so the caller's map keeps its own rows. The name goes into the
// file name unchanged and must be valid as one. The file is closed when the function returns, so
// the caller can open the path at once.
QString WorkbookReading::writeWithRows(QMap<QString, QByteArray> parts, const QByteArray& rows, const QString& name)
{
    parts = withRows(parts, rows);
    const QString path = m_dir.filePath(name + QStringLiteral(".xlsx"));
    QFile file(path);
    // The order matters: the parts are zipped and written only if the file opened, and write()
    // reports an error as -1.
    if (!file.open(QIODevice::WriteOnly) || file.write(zipOf(parts)) < 0)
        return QString();
    return path;
}

// openpyxl writes every character outside ASCII of an inline string as a numeric reference.
void WorkbookReading::characterReferencesInCellText_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("read");
    // Each reference stands for one character, such as &#20851; for 关, and the plain digits 12
    // between them must keep their place.
    QTest::newRow("decimal, as openpyxl writes") << QByteArray("&#20851;&#20110;&#31532;12&#21495;") << QString("关于第12号");
    QTest::newRow("hexadecimal") << QByteArray("A&#x6863;&#x6848;B") << QString("A档案B");
    // 128193 is 1F4C1 in hexadecimal, so both references name the same character. It lies above
    // FFFF and takes two QChars, a surrogate pair, in a QString.
    QTest::newRow("outside the basic plane") << QByteArray("&#128193;/&#x1F4C1;") << QString::fromUtf8("\xF0\x9F\x93\x81/\xF0\x9F\x93\x81");
    QTest::newRow("beside UTF-8 text") << QByteArray("档案&#30446;录 (&#x4E00;)") << QString("档案目录 (一)");
    QTest::newRow("predefined entities") << QByteArray("&lt;a&gt; &amp; &quot;b&quot; &apos;c&apos;") << QString("<a> & \"b\" 'c'");
    // A tab and a line break given as references are part of the text and must not be normalised
    // to spaces or trimmed.
    QTest::newRow("tab and line break") << QByteArray("a&#9;b&#10;c") << QString("a\tb\nc");
    QTest::newRow("only references") << QByteArray("&#26723;") << QString("档");
}

void WorkbookReading::characterReferencesInCellText()
{
    QFETCH(QByteArray, written);
    QFETCH(QString, read);
    // The same markup goes through two kinds of cell: A1 holds an inline string and B1 the saved
    // text result of a formula. Both must decode it alike.
    const QString path = writeWithRows(partsOf(fixture("lo_csv.xlsx")),
                                       "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + written + "</t></is></c>"
                                       "<c r=\"B1\" t=\"str\"><f>A1</f><v>" + written + "</v></c></row>",
                                       QStringLiteral("references-%1").arg(QTest::currentDataTag()));
    QVERIFY(!path.isEmpty());
    Document document(path);
    QVERIFY2(document.isLoaded(), qPrintable(document.errorString()));
    QCOMPARE(document.read(1, 1), QVariant(read));
    QCOMPARE(document.read(1, 2), QVariant(read));
}

// A sheet's texts live as long as the workbook and whatever shares them (a report's rows for the
// whole render): each takes the room of its characters, not that of the bytes it was read from.
void WorkbookReading::keptTextsTakeNoSpareRoom_data()
{
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<QByteArray>("strings");
    QTest::addColumn<QString>("text");
    // Eleven references of 8 bytes and the two digits make 90 bytes for a text of 13 characters. A
    // buffer sized by the bytes read would be far too large, which is what the capacity check
    // looks for. The same text in UTF-8 takes 35 bytes.
    const QByteArray referenced = "&#20851;&#20110;&#31532;12&#21495;&#26723;&#26696;&#30340;&#25972;&#29702;&#25253;&#21578;";
    const QByteArray utf8 = QString("关于第12号档案的整理报告").toUtf8();
    const QString text = QStringLiteral("关于第12号档案的整理报告");
    const QByteArray noStrings;
    const auto inlineCell = [](const QByteArray& t) { return "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + t + "</t></is></c></row>"; };
    // The 0 is an index into the shared string table, so each table built below has the expected
    // text as its first item.
    const QByteArray sharedCell = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
    const auto table = [](const QByteArray& items) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            + items + "</sst>";
    };
    QTest::newRow("inline, character references") << inlineCell(referenced) << noStrings << text;
    QTest::newRow("inline, UTF-8") << inlineCell(utf8) << noStrings << text;
    // Byte 26 is just after the digits: three references of 8 bytes and two digits. The cut
    // therefore falls between characters, and the two runs joined give the whole text. For the
    // UTF-8 form the same place is byte 11, three characters of 3 bytes and two digits.
    QTest::newRow("inline, rich-text runs")
        << "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><t>" + referenced.left(26) + "</t></r><r><t>" + referenced.mid(26)
               + "</t></r></is></c></row>"
        << noStrings << text;
    // The escape _x0041_ is seven bytes for the single letter A, so the text shrinks once more
    // after the XML has been decoded.
    QTest::newRow("inline, with an escape") << inlineCell(utf8 + "_x0041_") << noStrings << text + QLatin1Char('A');
    QTest::newRow("formula result") << "<row r=\"1\"><c r=\"A1\" t=\"str\"><f>B1</f><v>" + referenced + "</v></c></row>" << noStrings
                                    << text;
    QTest::newRow("shared, character references") << sharedCell << table("<si><t>" + referenced + "</t></si>") << text;
    QTest::newRow("shared, UTF-8") << sharedCell << table("<si><t>" + utf8 + "</t></si>") << text;
    QTest::newRow("shared, rich-text runs")
        << sharedCell << table("<si><r><t>" + utf8.left(11) + "</t></r><r><t>" + utf8.mid(11) + "</t></r></si>") << text;
    // A comment among the rows is left to the full reader, and so are the shared strings around it.
    QTest::newRow("full reader, inline") << "<!-- rows -->" + inlineCell(referenced) << noStrings << text;
    QTest::newRow("full reader, shared")
        << "<!-- rows -->" + sharedCell << table("<!-- strings --><si><r><t>" + utf8.left(11) + "</t></r><r><t>" + utf8.mid(11) + "</t></r></si>")
        << text;
}

void WorkbookReading::keptTextsTakeNoSpareRoom()
{
    QFETCH(QByteArray, rows);
    QFETCH(QByteArray, strings);
    QFETCH(QString, text);
    QMap<QString, QByteArray> parts = partsOf(fixture("lo_csv.xlsx"));
    // Rows with an empty table use inline or formula text and leave the fixture's own shared
    // strings in place.
    if (!strings.isEmpty())
        parts["xl/sharedStrings.xml"] = strings;
    const QString path = writeWithRows(parts, rows, QStringLiteral("room-%1").arg(QTest::currentDataTag()).replace(' ', '_'));
    QVERIFY(!path.isEmpty());
    Document document(path);
    QVERIFY2(document.isLoaded(), qPrintable(document.errorString()));
    const Cell* cell = document.cellAt(1, 1);
    QVERIFY(cell);
    const QString read = cell->text();
    QCOMPARE(read, text);
    // Copies of a QString share one buffer, so the capacity seen here is that of the string text()
    // returned. Equal capacity and size mean no spare room was left in it.
    QCOMPARE(read.capacity(), read.size());
}

// Every text a sheet reader keeps in a cell or a string table is kept through keptText(), or is
// one the string table keeps.
void WorkbookReading::keptTextsGoThroughOneHelper()
{
    // The test reads the reader's source code, so it needs the source tree at run time, at the
    // path compiled in through the macro.
    QFile source(QStringLiteral(VORN_TEST_SOURCE_DIR "/../../xlsx/sheetxml.cpp"));
    QVERIFY(source.open(QIODevice::ReadOnly | QIODevice::Text));
    // Finds assignments to the two members and additions to the string table; the [^=] after the
    // equals sign keeps comparisons with == out. Matching goes line by line, so keptText( has to
    // stand on the same line as the assignment. readLine() keeps the line end, so an assignment
    // broken right after the equals sign is still found and reported.
    const QRegularExpression keeping(QStringLiteral("(m_text|m_formula)\\s*=[^=]|strings->append\\("));
    int kept = 0;
    int line = 0;
    while (!source.atEnd()) {
        const QString text = QString::fromUtf8(source.readLine());
        ++line;
        if (!keeping.match(text).hasMatch())
            continue;
        // A cell of a shared string shares the text its table keeps.
        const bool shared = text.contains(QLatin1String("sharedStrings->at("));
        QVERIFY2(shared || text.contains(QLatin1String("keptText(")), qPrintable(QStringLiteral("sheetxml.cpp:%1: %2").arg(line).arg(text.trimmed())));
        ++kept;
    }
    // Without a minimum the test would pass with nothing checked if the members were renamed and
    // the pattern no longer matched.
    QVERIFY(kept >= 5);
}

// A sheet that unpacks to more than the piece the reader scans at a time: rows cut between two
// pieces, rows the pieces cannot number and rows out of order all read as a whole read reads them.
void WorkbookReading::bigSheetsReadAsWritten_data()
{
    QTest::addColumn<int>("order");
    QTest::newRow("numbered rows") << int(BigRows::Numbered);
    QTest::newRow("rows without numbers") << int(BigRows::Unnumbered);
    QTest::newRow("first and last row swapped") << int(BigRows::FirstAndLastSwapped);
}

void WorkbookReading::bigSheetsReadAsWritten()
{
    QFETCH(int, order);
    constexpr int rows = 100000;
    const QMap<QString, QByteArray> parts = withRows(partsOf(fixture("lo_csv.xlsx")), bigSheetRows(rows, BigRows(order)));
    // The sheet must be large enough to be read in several pieces for the test to mean anything.
    // 40 << 20 is 41943040 bytes, and a failure prints the real size.
    QVERIFY2(parts.value("xl/worksheets/sheet1.xml").size() > (40 << 20), qPrintable(QString::number(parts.value("xl/worksheets/sheet1.xml").size())));
    const QString path = m_dir.filePath(QStringLiteral("big-%1.xlsx").arg(order));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(zipOf(parts)) > 0);
    file.close();
    Document document(path);
    QVERIFY2(document.isLoaded(), qPrintable(document.errorString()));
    Worksheet* sheet = document.currentWorksheet();
    QVERIFY2(sheet, qPrintable(document.errorString()));
    QCOMPARE(rangeText(sheet->dimension()), QStringLiteral("1,1:%1,2").arg(rows));
    for (int row = 1; row <= rows; ++row) {
        // A plain comparison with QFAIL builds the message only for a row that is wrong, which
        // matters over 100000 rows.
        if (sheet->read(row, 1).toString() != QStringLiteral("A001-%1").arg(row) || sheet->read(row, 2).toString() != longTitle(row))
            QFAIL(qPrintable(QStringLiteral("row %1: %2 %3").arg(row).arg(sheet->read(row, 1).toString(), sheet->read(row, 2).toString())));
    }

    // Handed a row at a time, as a report's sheet source takes them: in order, each row once, and
    // rows handed before a whole read takes over are taken back.
    struct Recorder : RowReader
    {
        QStringList rows;
        // The number of the row handed over last. It starts at 0, below the first row number, and
        // goes back to 0 on a restart because the rows then begin again from the top.
        int last = 0;
        int restarts = 0;
        // Stays false once a row came out of order, even after a restart: rows handed over before
        // the reader starts again must be in order too. The comparison is strict, so a repeated
        // row number also counts as disorder.
        bool ordered = true;
        void row(int number, const std::vector<Cell>& cells) override
        {
            ordered = ordered && number > last;
            last = number;
            QStringList texts;
            for (const Cell& cell : cells)
                texts << cell.text();
            rows << QString::number(number) + QLatin1Char(':') + texts.join(QLatin1Char('|'));
        }
        // Drops what was collected so far. A receiver that kept it would hold the early rows
        // twice, since they are handed over again.
        void restart() override
        {
            rows.clear();
            last = 0;
            ++restarts;
        }
    } recorder;
    // A fresh document, whose sheet has not been read yet, so the rows come from the file and not
    // from cells already in memory.
    Document streamed(path);
    QVERIFY(streamed.readCurrentRows(recorder));
    QVERIFY(recorder.ordered);
    QCOMPARE(recorder.rows.size(), rows);
    for (int row = 1; row <= rows; ++row) {
        // arg() fills both places marked %1 with the row number, so row 7 begins "7:A001-7|" and
        // the title follows.
        const QString expected = QStringLiteral("%1:A001-%1|").arg(row) + longTitle(row);
        if (recorder.rows.at(row - 1) != expected)
            QFAIL(qPrintable(QStringLiteral("row %1: %2").arg(row).arg(recorder.rows.at(row - 1))));
    }
    // Numbered rows in order are never read whole.
    QCOMPARE(recorder.restarts, BigRows(order) == BigRows::Numbered ? 0 : 1);
    // A sheet already read gives its rows from there.
    Recorder again;
    QVERIFY(document.readCurrentRows(again));
    QCOMPARE(again.rows, recorder.rows);
    QCOMPARE(again.restarts, 0);
}

// Cells a row holds out of column order, and a column given twice, read as written left to
// right with the later of two cells kept; a cell without a reference follows the rightmost one;
// a row given again adds to it. The same by the quick scanner and by the full reader (a comment
// in the rows sends the sheet to it).
void WorkbookReading::cellsOutOfOrderReadInColumnOrder_data()
{
    // Text put between the rows: nothing for the first case, a comment for the second. The cells
    // are the same in both, so the two readers must agree.
    QTest::addColumn<QByteArray>("between");
    QTest::newRow("quick scanner") << QByteArray();
    QTest::newRow("full reader") << QByteArray("<!-- written by hand -->");
}

void WorkbookReading::cellsOutOfOrderReadInColumnOrder()
{
    QFETCH(QByteArray, between);
    // Row 2 first gets C=3, A=1 and B=2; then A becomes 10, the cell without a reference lands in
    // D with 4 because C is the rightmost so far, and B becomes 5. When row 2 comes again it adds
    // E=8 and changes C to 9. The result is 10, 5, 9, 4, 8.
    const QByteArray rows = "<row r=\"2\"><c r=\"C2\"><v>3</v></c><c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>2</v></c>"
                            "<c r=\"A2\"><v>10</v></c><c><v>4</v></c><c r=\"B2\"><v>5</v></c></row>" + between
                            + "<row r=\"1\"><c r=\"B1\"><v>7</v></c><c r=\"A1\"><v>6</v></c></row>"
                              "<row r=\"2\"><c r=\"E2\"><v>8</v></c><c r=\"C2\"><v>9</v></c></row>";
    const QString path = writeWithRows(partsOf(fixture("lo_csv.xlsx")), rows, QStringLiteral("unordered"));
    QVERIFY(!path.isEmpty());
    Document document(path);
    QVERIFY2(document.isLoaded(), qPrintable(document.errorString()));
    Worksheet* sheet = document.sheet(QStringLiteral("lo_csv"));
    QVERIFY(sheet);
    QCOMPARE(sheet->dimension().firstRow, 1);
    QCOMPARE(sheet->dimension().lastRow, 2);
    QCOMPARE(sheet->dimension().firstColumn, 1);
    QCOMPARE(sheet->dimension().lastColumn, 5);
    // The invalid values in row 1 stand for cells that do not exist: the used range reaches column
    // 5 because of row 2 alone.
    const QList<QList<QVariant>> expected{{6.0, 7.0, QVariant(), QVariant(), QVariant()},
                                          {10.0, 5.0, 9.0, 4.0, 8.0}};
    for (int row = 1; row <= 2; ++row) {
        for (int column = 1; column <= 5; ++column)
            QCOMPARE(sheet->read(row, column), expected.at(row - 1).at(column - 1));
    }
}

// Twenty full rows whose cells come from the last column to the first: each cell went in before
// all the others, the square of the row (seconds of processor time for each).
void WorkbookReading::rowsFromRightToLeftReadInTime()
{
    QByteArray rows;
    for (int row = 1; row <= 20; ++row) {
        rows += "<row r=\"" + QByteArray::number(row) + "\">";
        for (int column = Worksheet::maxColumns; column >= 1; --column) {
            QByteArray name;
            // Column letters have no zero digit, hence the 1 taken off at each step. For 28, 27 %
            // 26 gives B and 27 / 26 leaves 1, which gives A in front: "AB". For 26 the first step
            // gives Z and leaves 0.
            for (int rest = column; rest > 0; rest = (rest - 1) / 26)
                name.prepend(char('A' + (rest - 1) % 26));
            rows += "<c r=\"" + name + QByteArray::number(row) + "\"><v>" + QByteArray::number(column) + "</v></c>";
        }
        rows += "</row>";
    }
    const QString path = writeWithRows(partsOf(fixture("lo_csv.xlsx")), rows, QStringLiteral("right-to-left"));
    QVERIFY(!path.isEmpty());
    // Started after the workbook has been built and written, so only loading it and fetching the
    // sheet are measured. The limit is checked before the values are read back.
    const ProcessorClock timer;
    Document document(path);
    QVERIFY2(document.isLoaded(), qPrintable(document.errorString()));
    Worksheet* sheet = document.sheet(QStringLiteral("lo_csv"));
    QVERIFY(sheet);
    QVERIFY2(timer.within(2000), qPrintable(timer.describe()));
    QCOMPARE(sheet->dimension().lastRow, 20);
    QCOMPARE(sheet->dimension().lastColumn, Worksheet::maxColumns);
    // Each cell holds its own column number, so a cell put in the wrong place shows up as a wrong
    // value. The last row is sampled at both ends and in between.
    for (const int column : {1, 2, 100, 9999, Worksheet::maxColumns})
        QCOMPARE(sheet->read(20, column), QVariant(double(column)));
}

// Runs the tests with a QCoreApplication, so no display is needed. The class is declared in a
// source file, which is why the generated moc file has to be included after it.
QTEST_GUILESS_MAIN(WorkbookReading)
#include "tst_workbook_reading.moc"
