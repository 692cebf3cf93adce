// The report's Excel source as the template manager uses it: workbooks made by openpyxl and
// LibreOffice (fixtures/make_fixtures.py) read into the source's table, its five error texts, and
// damaged files.
#include "datadescriptors.h"
#include "datasourcemanager.h"
#include "tabledatasources.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Tabulon;

namespace {

// The directory macro is joined to the literal by the preprocessor, so it has to expand to a plain
// string literal.
QString fixture(const QString &name)
{
    return QStringLiteral(VORN_TEST_SOURCE_DIR "/fixtures/") + name;
}

// Copies of the texts, so a result stays usable after the holder and its model are gone.
struct Read
{
    QStringList columns;
    QStringList rows; // cells joined by "|"
};

// Flattens one sheet into strings for comparison. It fetches dataSource() even after a failed load
// and relies on the holder still supplying an empty source then, which errorTexts checks.
Read readSheet(const QString &path, const QString &sheet, bool header, QString *error = nullptr)
{
    // Declared before the holder, which is given its address, so that it is destroyed after it.
    ExcelDesc descriptor(QStringLiteral("data"), path, sheet, header);
    ExcelHolder holder(&descriptor, nullptr);
    if (error)
        *error = holder.lastError();
    Read read;
    IDataSource *source = holder.dataSource();
    for (int column = 0; column < source->columnCount(); ++column)
        read.columns.append(source->columnNameByIndex(column));
    QAbstractItemModel *model = source->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        // An empty cell adds an empty string, so the separators still show the width: three
        // columns with only the last filled give "||x".
        for (int column = 0; column < model->columnCount(); ++column)
            cells.append(model->index(row, column).data().toString());
        read.rows.append(cells.join(QLatin1Char('|')));
    }
    return read;
}

// A sheet written by openpyxl in a child process: rows × columns cells "r<row>c<column>".
bool writeLargeSheet(const QString &path, int rows, int columns)
{
    // With -c, sys.argv[0] is "-c" itself, so the path is argv[1] and the two sizes follow.
    const QString script = QStringLiteral(
        "import sys, openpyxl\n"
        "book = openpyxl.Workbook(write_only=True)\n"
        "sheet = book.create_sheet('大表')\n"
        "rows, columns = int(sys.argv[2]), int(sys.argv[3])\n"
        "for r in range(1, rows + 1):\n"
        "    sheet.append(['r%dc%d' % (r, c) for c in range(1, columns + 1)])\n"
        "book.save(sys.argv[1])\n");
    QProcess python;
    // Arguments go to the child as a list without a shell, so spaces or non-ASCII characters in
    // the path need no quoting.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), script, path, QString::number(rows), QString::number(columns)});
    // waitForFinished() is false if Python did not start or ran over 120 seconds. The exit code
    // means something only after a normal exit, hence the order; a Python exception, such as
    // openpyxl not being installed, ends with a nonzero code.
    return python.waitForFinished(120000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}

} // namespace

class TestExcelDataSource : public QObject
{
    Q_OBJECT

private slots:
    void errorTexts_data();
    void errorTexts();
    void damagedWorkbooks_data();
    void damagedWorkbooks();
    void sheets_data();
    void sheets();
    void cellTexts();
    void largeSheetsAreReadWhole_data();
    void largeSheetsAreReadWhole();
    void missingWorkbookStaysInvalidAfterClearErrors();
    void laterReadMakesTheSourceValid();

private:
    // One directory serves the whole run and is deleted with the test object. File names must
    // therefore differ between tests, and the names used for missing workbooks must not be created
    // by another test.
    QTemporaryDir m_dir;
};

void TestExcelDataSource::errorTexts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("error");
    const QString missing = m_dir.filePath(QStringLiteral("无此文件.xlsx"));
    QTest::newRow("empty path") << QString() << QString() << "Excel file path is empty";
    QTest::newRow("missing file") << missing << QString() << QStringLiteral("Excel file \"%1\" not found").arg(missing);
    // The folder exists, yet the expected text is the one for a missing file.
    QTest::newRow("a folder") << m_dir.path() << QString()
                              << QStringLiteral("Excel file \"%1\" not found").arg(m_dir.path());
    // This sheet name exists in values.xlsx but not in shapes.xlsx.
    QTest::newRow("no such sheet") << fixture("shapes.xlsx") << "数据" << "Sheet \"数据\" not found in Excel file";
    // Only the trailing space differs from a sheet that is there, so trimming the name would make
    // this row fail.
    QTest::newRow("sheet names match exactly") << fixture("values.xlsx") << "数据 " << "Sheet \"数据 \" not found in Excel file";
    QTest::newRow("chart sheet") << fixture("shapes.xlsx") << "图表" << "No active worksheet in Excel file";
}

// Constructing the holder is enough to read the workbook: the error is expected without a call to
// update().
void TestExcelDataSource::errorTexts()
{
    QFETCH(QString, path);
    QFETCH(QString, sheet);
    ExcelDesc descriptor(QStringLiteral("data"), path, sheet, true);
    ExcelHolder holder(&descriptor, nullptr);
    QFETCH(QString, error);
    QCOMPARE(holder.lastError(), error);
    QVERIFY(holder.isInvalid());
    QCOMPARE(holder.dataSource()->model()->rowCount(), 0);
    QCOMPARE(holder.dataSource()->model()->columnCount(), 0);
}

void TestExcelDataSource::damagedWorkbooks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QFile workbook(fixture("values.xlsx"));
    QVERIFY(workbook.open(QIODevice::ReadOnly));
    const QByteArray whole = workbook.readAll();
    QTest::newRow("text renamed .xlsx") << QByteArray("编号,名称\n1,档案\n");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("truncated to half") << whole.left(whole.size() / 2);
    // A ZIP archive ends with the record that locates its directory, so losing the last 200 bytes
    // removes it while the start of the file stays intact.
    QTest::newRow("cut before the central directory") << whole.left(whole.size() - 200);
    QByteArray garbled = whole;
    // Changes the bytes at 100, 197, 294 and so on. XOR with a nonzero value alters each one, and
    // stopping 300 bytes early keeps the end of the archive, so the damage lies inside.
    for (int at = 100; at < garbled.size() - 300; at += 97)
        garbled[at] = char(garbled[at] ^ 0x5a);
    QTest::newRow("garbled inside") << garbled;
}

void TestExcelDataSource::damagedWorkbooks()
{
    QFETCH(QByteArray, bytes);
    // The row's tag becomes the file name, so tags must be unique and valid in a path.
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".xlsx");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Writes out buffered bytes before the workbook is opened by its path.
    file.close();
    QString error;
    const Read read = readSheet(path, QString(), true, &error);
    QCOMPARE(error, QStringLiteral("Failed to load Excel file \"%1\"").arg(path));
    QVERIFY(read.rows.isEmpty());
}

void TestExcelDataSource::sheets_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("header");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("rows");
    // An empty sheet name selects the active sheet. A row with a single filled cell is kept, as
    // the last one shows.
    QTest::newRow("active sheet, empty rows dropped")
        << QString() << true << QStringList({"编号", "名称", "备注"})
        << QStringList({"1|档案甲|甲", "2|档案乙|", "||只有一格"});
    // Column A is empty but still counted, so each row starts with a separator, while the empty
    // row 1 is dropped. Without a header the columns are named by number from 1.
    QTest::newRow("B2:C4 read from A1") << "范围" << false << QStringList({"1", "2", "3"})
                                         << QStringList({"|b2|c2", "|3|", "||c4"});
    QTest::newRow("without <dimension> read whole")
        << "无维度" << true << QStringList({"a1", "h2", "h3", "h4"})
        << QStringList({"a2|||", "a3|||", "a4|||", "a5|||"});
    QTest::newRow("without header row 1 is data")
        << "无维度" << false << QStringList({"1", "2", "3", "4"})
        << QStringList({"a1|h2|h3|h4", "a2|||", "a3|||", "a4|||", "a5|||"});
    QTest::newRow("merged cells: only the first holds the value")
        << "合并" << true << QStringList({"类别", "数量"}) << QStringList({"合并的|1", "|2"});
    // With a header, a sheet without cells still yields one column with an empty name; without one
    // it yields none.
    QTest::newRow("sheet without cells") << "空表" << true << QStringList({""}) << QStringList();
    QTest::newRow("sheet without cells, no header") << "空表" << false << QStringList() << QStringList();
}

void TestExcelDataSource::sheets()
{
    QFETCH(QString, sheet);
    QFETCH(bool, header);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, rows);
    QString error;
    const Read read = readSheet(fixture("shapes.xlsx"), sheet, header, &error);
    // Checked first because a failed read also gives no columns and no rows, just what the last
    // data row expects.
    QCOMPARE(error, QString());
    QCOMPARE(read.columns, columns);
    QCOMPARE(read.rows, rows);
}

// What a report prints for the values LibreOffice stored: numbers in their shortest form, dates
// and times in ISO form, booleans as words and formulas as their cached results.
void TestExcelDataSource::cellTexts()
{
    QString error;
    const Read read = readSheet(fixture("values.xlsx"), QStringLiteral("数据"), true, &error);
    QCOMPARE(error, QString());
    QCOMPARE(read.columns, QStringList({"整数", "小数", "日期", "时间", "日期时间", "布尔", "公式", "文本公式"}));
    // 1234567 must appear in full; six significant digits would turn it into 1.23457e+06. Times
    // keep their milliseconds even when zero.
    QCOMPARE(read.rows,
             QStringList({"3|2.5|2024-01-02|03:04:05.000|2024-01-02T03:04:05.000|true|6|2.5元",
                          "1234567|0.125|2024-03-05|12:00:00.000|2024-03-05T10:00:00.000|false|1234570|1234567"}));
}

void TestExcelDataSource::largeSheetsAreReadWhole_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    // Each row exceeds one detection limit and stays under the other: 20,000 rows against 10,000,
    // then 150 columns against 100.
    QTest::newRow("20,000 rows") << 20000 << 2;
    QTest::newRow("150 columns") << 3 << 150;
}

// The used range comes from the cells, so the size detection (10,000 rows, 100 columns at most)
// is never reached by a sheet that has any.
void TestExcelDataSource::largeSheetsAreReadWhole()
{
    QFETCH(int, rows);
    QFETCH(int, columns);
    const QString path = m_dir.filePath(QStringLiteral("large%1x%2.xlsx").arg(rows).arg(columns));
    QVERIFY(writeLargeSheet(path, rows, columns));
    ExcelDesc descriptor(QStringLiteral("data"), path, QString(), true);
    ExcelHolder holder(&descriptor, nullptr);
    QVERIFY2(!holder.isInvalid(), qPrintable(holder.lastError()));
    IDataSource *source = holder.dataSource();
    QCOMPARE(source->columnCount(), columns);
    // The header takes one row, so 20,000 written rows leave 19,999.
    QCOMPARE(source->model()->rowCount(), rows - 1);
    QCOMPARE(source->columnNameByIndex(columns - 1), QStringLiteral("r1c%1").arg(columns));
    // data() reads from the current row, so moving to the last one shows that the end of the sheet
    // arrived: "r20000c1" for the first case.
    source->last();
    QCOMPARE(source->data(QStringLiteral("r1c1")).toString(), QStringLiteral("r%1c1").arg(rows));
}

// Opening a connection clears every holder's errors; a workbook that was never read must not turn
// into a valid source without rows then (the report would print empty and report nothing).
void TestExcelDataSource::missingWorkbookStaysInvalidAfterClearErrors()
{
    const QString missing = m_dir.filePath(QStringLiteral("missing.xlsx"));
    DataSourceManager manager;
    manager.addExcel(QStringLiteral("data"), missing, QString(), true);
    IDataSourceHolder *holder = manager.dataSourceHolder(QStringLiteral("data"));
    holder->clearErrors();
    QVERIFY(holder->isInvalid());
    // The manager hands out null for an invalid source, whereas the holder itself still returns an
    // empty one.
    QCOMPARE(manager.dataSource(QStringLiteral("data")), nullptr);
    // The manager puts the source's name before the holder's text. It must still report the error
    // after clearErrors(), and only once.
    const QString expected = QStringLiteral("data : Excel file \"%1\" not found").arg(missing);
    QCOMPARE(manager.lastError(), expected);
    QCOMPARE(manager.errorsList(), QStringList{expected});
}

void TestExcelDataSource::laterReadMakesTheSourceValid()
{
    const QString path = m_dir.filePath(QStringLiteral("later.xlsx"));
    DataSourceManager manager;
    manager.addExcel(QStringLiteral("data"), path, QStringLiteral("数据"), true);
    // Confirms that the first read failed, so the later success can only come from update().
    QCOMPARE(manager.dataSource(QStringLiteral("data")), nullptr);
    QVERIFY(QFile::copy(fixture("values.xlsx"), path));
    IDataSourceHolder *holder = manager.dataSourceHolder(QStringLiteral("data"));
    holder->update();
    QVERIFY(!holder->isInvalid());
    QVERIFY(holder->lastError().isEmpty());
    // Added as "data" and fetched as "DATA": the lookup ignores case.
    IDataSource *source = manager.dataSource(QStringLiteral("DATA"));
    QVERIFY(source);
    source->first();
    QCOMPARE(source->data(QStringLiteral("整数")).toString(), QStringLiteral("3"));
    // The counterpart of the missing workbook: clearing errors must not invalidate a source that
    // was read.
    holder->clearErrors();
    QVERIFY(!holder->isInvalid());
}

QTEST_MAIN(TestExcelDataSource)
#include "tst_exceldatasource.moc"
