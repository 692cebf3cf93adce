// Big table sources held compactly: every value stored comes back as it went in (type, text, a
// null text still null), a sheet reads into the same texts as the workbook's own cells give, a
// query into the same values as Qt's query model gives, and a sheet or query of many rows takes
// little more memory than its texts (each measured in a child process of its own, as its peak).
#include "compactcells.h"
#include "databands.h"
#include "datadescriptors.h"
#include "groupfunctions.h"
#include "datasourcemanager.h"
#include "processlist.h"
#include "sqldatasources.h"
#include "tabledatasources.h"
#include "xlsxdocument.h"

#include <QApplication>
#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstdio>

using namespace Tabulon;

namespace {

bool python(const QString &script, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + arguments);
    return process.waitForFinished(180000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Rows as catalogues have them: an entry number, a title in Chinese of 20 to 60 characters, a
// date, a number of pages and a price; every eleventh row leaves its title out, every 97th is
// empty but for a styled cell, and the sheet has columns beyond the last value only in row 3.
const char *const catalogueScript = R"(
import datetime, sys
from openpyxl import Workbook
from openpyxl.cell import WriteOnlyCell
from openpyxl.styles import Font
path, rows = sys.argv[1], int(sys.argv[2])
book = Workbook(write_only=True)
sheet = book.create_sheet('目录')
bold = Font(bold=True)
sheet.append(['档号', '题名', '日期', '页数', '价格'])
for i in range(1, rows + 1):
    if i % 97 == 0:
        styled = WriteOnlyCell(sheet, value=None)
        styled.font = bold
        sheet.append([None, styled])
        continue
    title = None if i % 11 == 0 else '关于第%d号档案的整理报告' % i + '馆藏纸质档案' * (i % 7)
    row = ['A001-%06d' % i, title, datetime.date(2000, 1, 1) + datetime.timedelta(days=i % 9000), i % 97 + 1, i * 37 % 100000 / 100]
    if i == 3:
        styled = WriteOnlyCell(sheet, value=None)
        styled.font = bold
        row += [None, styled]
    sheet.append(row)
book.save(path)
)";

// The texts the report reads from a sheet: the first row as labels, every row as wide as the
// widest, rows without a text left out. Read here through the workbook's own cells.
QStringList sheetTexts(const QString &path)
{
    Xlsx::Document book(path);
    Xlsx::Worksheet *sheet = book.sheet(QStringLiteral("目录"));
    if (!sheet)
        return {QStringLiteral("unreadable")};
    const Xlsx::CellRange range = sheet->dimension();
    QStringList out;
    for (int row = 1; row <= range.lastRow; ++row) {
        QStringList texts;
        bool empty = true;
        for (int column = 1; column <= range.lastColumn; ++column) {
            texts << sheet->read(row, column).toString();
            empty = empty && texts.last().isEmpty();
        }
        if (!empty || row == 1)
            out << texts.join(QLatin1Char('|'));
    }
    return out;
}

QStringList holderTexts(ExcelHolder &holder)
{
    QStringList out;
    QAbstractItemModel *model = holder.dataSource()->model();
    QStringList labels;
    for (int column = 0; column < model->columnCount(); ++column)
        labels << model->headerData(column, Qt::Horizontal).toString();
    out << labels.join(QLatin1Char('|'));
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < model->columnCount(); ++column) {
            const QVariant value = model->index(row, column).data();
            // Every cell of the table is a text, the ones a row lacks too.
            if (value.userType() != QMetaType::QString)
                return {QStringLiteral("not a text at %1, %2").arg(row).arg(column)};
            texts << value.toString();
        }
        out << texts.join(QLatin1Char('|'));
    }
    return out;
}

// A table of every kind of value SQLite stores, and a NULL in each column.
const char *const valuesScript = R"(
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute('CREATE TABLE t (i INTEGER, r REAL, s TEXT, b BLOB, loose)')
rows = [(1, 2.5, '甲', b'\x00\x01', 7), (-9007199254740993, -0.0, '', b'', 'x'), (None, None, None, None, None),
        (2**62, 1e300, 'x' * 70000, b'\xff' * 3, 2.25), (0, float('nan'), 'a\u0000b', None, None)]
db.executemany('INSERT INTO t VALUES (?, ?, ?, ?, ?)', rows)
db.commit()
)";

// 200,000 rows of a catalogue table.
const char *const tableScript = R"(
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute('CREATE TABLE "目录" ("档号" TEXT, "题名" TEXT, "日期" TEXT, "页数" INTEGER, "价格" REAL)')
db.executemany('INSERT INTO "目录" VALUES (?, ?, ?, ?, ?)',
               (('A001-%06d' % i, '关于第%d号档案的整理报告' % i, '2000-01-%02d' % (i % 28 + 1), i % 97 + 1, i * 37 % 100000 / 100)
                for i in range(1, int(sys.argv[2]) + 1)))
db.commit()
)";

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.userType() != b.userType() || a.isNull() != b.isNull())
        return false;
    if (a.userType() == QMetaType::Double) {
        const double x = a.toDouble(), y = b.toDouble();
        return (std::isnan(x) && std::isnan(y)) || (x == y && std::signbit(x) == std::signbit(y));
    }
    return a == b;
}

QString describe(const QVariant &value)
{
    return QStringLiteral("%1 %2%3").arg(QString::fromLatin1(value.typeName()), value.toString().left(20),
                                         value.isNull() ? QStringLiteral(" (null)") : QString());
}

// What a child measured: rows read, the last row's texts and the peak.
QJsonObject measureInChild(const QStringList &arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(child.readAllStandardOutput()).object();
}

// Two group functions collect a value from every row of the sheet: how much more is held after.
int measureCollected(const QString &path)
{
    DataSourceManager manager;
    manager.addExcel(QStringLiteral("data"), path, QStringLiteral("目录"), true);
    IDataSource *source = manager.dataSource(QStringLiteral("data"));
    if (!source)
        return 1;
    const QList<GroupFunction *> functions{
        manager.addGroupFunction(QStringLiteral("COUNT"), QStringLiteral("$D{data.档号}"), QStringLiteral("footer"),
                                 QStringLiteral("data")),
        manager.addGroupFunction(QStringLiteral("MAX"), QStringLiteral("$D{data.页数}"), QStringLiteral("footer"),
                                 QStringLiteral("data"))};
    DataBand band;
    const double before = vorn::residentMemoryMiB();
    source->first();
    for (int row = 0; row < source->model()->rowCount(); ++row) {
        for (GroupFunction *function : functions)
            function->slotBandRendered(&band);
        source->next();
    }
    const QJsonObject report{{QStringLiteral("count"), functions.at(0)->calculate().toInt()},
                             {QStringLiteral("max"), functions.at(1)->calculate().toString()},
                             {QStringLiteral("collectedMiB"), vorn::residentMemoryMiB() - before}};
    std::fputs(QJsonDocument(report).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}

int measureSource(const QString &kind, const QString &path)
{
    QJsonObject report;
    IDataSource *source = nullptr;
    std::unique_ptr<ExcelDesc> descriptor;
    std::unique_ptr<ExcelHolder> sheet;
    DataSourceManager manager;
    if (kind == QLatin1String("sheet")) {
        descriptor = std::make_unique<ExcelDesc>(QStringLiteral("data"), path, QStringLiteral("目录"), true);
        sheet = std::make_unique<ExcelHolder>(descriptor.get(), nullptr);
        source = sheet->dataSource();
    } else {
        auto *connection = new ConnectionDesc;
        connection->setName(QStringLiteral("measured"));
        connection->setDriver(QStringLiteral("QSQLITE"));
        connection->setDatabaseName(path);
        manager.addConnection(connection);
        manager.openConnection(QStringLiteral("measured"));
        manager.addQuery(QStringLiteral("data"), QStringLiteral("SELECT * FROM \"目录\""), QStringLiteral("measured"));
        source = manager.dataSource(QStringLiteral("data"));
    }
    if (!source)
        return 1;
    source->last();
    QStringList last;
    for (int column = 0; column < source->columnCount(); ++column)
        last << source->data(source->columnNameByIndex(column)).toString();
    report.insert(QStringLiteral("rows"), source->model()->rowCount());
    report.insert(QStringLiteral("last"), last.join(QLatin1Char('|')));
    report.insert(QStringLiteral("peakMiB"), vorn::peakMemoryMiB());
    std::fputs(QJsonDocument(report).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}

} // namespace

class TestCompactSources : public QObject
{
    Q_OBJECT

private slots:
    void valuesComeBackAsStored_data();
    void valuesComeBackAsStored();
    void manyTextsAcrossBlocks();
    void editsGrowRows();
    void sheetReadsAsItsCells_data();
    void sheetReadsAsItsCells();
    void queryReadsAsQtsModel();
    void bigSheetIsHeldCompactly();
    void bigQueryIsHeldCompactly();
    void collectedValuesAreHeldCompactly();

private:
    QTemporaryDir m_dir;
};

void TestCompactSources::valuesComeBackAsStored_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("nothing") << QVariant();
    QTest::newRow("null text") << QVariant(QString());
    QTest::newRow("empty text") << QVariant(QString(QLatin1String("")));
    QTest::newRow("text") << QVariant(QStringLiteral("关于第1号档案"));
    QTest::newRow("text with a zero") << QVariant(QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
    QTest::newRow("quarter block") << QVariant(QString(16384, QLatin1Char('q')));
    QTest::newRow("longer than a block") << QVariant(QString(70000, QChar(0x6863)));
    QTest::newRow("long long") << QVariant(qlonglong(-9007199254740993LL));
    QTest::newRow("int") << QVariant(int(-7));
    QTest::newRow("double") << QVariant(2.5);
    QTest::newRow("negative zero") << QVariant(-0.0);
    QTest::newRow("bool") << QVariant(true);
    QTest::newRow("date") << QVariant(QDate(2024, 1, 2));
    QTest::newRow("bytes") << QVariant(QByteArray("\x00\x01", 2));
}

void TestCompactSources::valuesComeBackAsStored()
{
    QFETCH(QVariant, value);
    CompactCells cells;
    // Between texts of other lengths, so that its place in a block is not the first.
    cells.startRow();
    cells.appendText(QStringLiteral("before"));
    cells.append(value);
    cells.appendText(QString(300, QLatin1Char('x')));
    QCOMPARE(cells.rowCount(), 1);
    QCOMPARE(cells.cellCount(0), 3);
    QVERIFY2(sameValue(cells.value(0, 1), value), qPrintable(describe(cells.value(0, 1))));
    QCOMPARE(cells.text(0, 1), value.toString());
    QCOMPARE(cells.text(0, 1).isNull(), value.toString().isNull());
    QCOMPARE(cells.text(0, 0), QStringLiteral("before"));
    QCOMPARE(cells.text(0, 2), QString(300, QLatin1Char('x')));
}

void TestCompactSources::manyTextsAcrossBlocks()
{
    CompactCells cells;
    const auto textOf = [](int i) { return QStringLiteral("第%1件").arg(i) + QString(i % 300, QChar(0x4e00 + i % 5000)); };
    for (int row = 0; row < 20000; ++row) {
        cells.startRow();
        for (int column = 0; column <= row % 4; ++column)
            cells.appendText(textOf(row * 4 + column));
        if (row % 13 == 5)
            cells.dropLastRow();
    }
    int row = 0;
    for (int made = 0; made < 20000; ++made) {
        if (made % 13 == 5)
            continue;
        QCOMPARE(cells.cellCount(row), made % 4 + 1);
        for (int column = 0; column <= made % 4; ++column)
            QCOMPARE(cells.text(row, column), textOf(made * 4 + column));
        ++row;
    }
    QCOMPARE(cells.rowCount(), row);
}

void TestCompactSources::editsGrowRows()
{
    TextTableModel table;
    table.setTable({QStringLiteral("a"), QStringLiteral("b")},
                   {{QStringLiteral("1")}, {QStringLiteral("2"), QStringLiteral("3")}, {QStringLiteral("4")}});
    QCOMPARE(table.columnCount(), 2);
    QVERIFY(!table.index(0, 1).data().isValid()); // a short row reads nothing there
    QVERIFY(table.setData(table.index(0, 1), QStringLiteral("新")));
    QVERIFY(table.setData(table.index(2, 0), QStringLiteral("改")));
    const QStringList expected{QStringLiteral("1|新"), QStringLiteral("2|3"), QStringLiteral("改|")};
    for (int row = 0; row < 3; ++row)
        QCOMPARE(table.index(row, 0).data().toString() + QLatin1Char('|') + table.index(row, 1).data().toString(),
                 expected.at(row));
}

void TestCompactSources::sheetReadsAsItsCells_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("small part, read whole") << 500;
    QTest::newRow("big part, read in pieces") << 60000;
}

void TestCompactSources::sheetReadsAsItsCells()
{
    QFETCH(int, rows);
    const QString path = m_dir.filePath(QStringLiteral("catalogue%1.xlsx").arg(rows));
    QVERIFY(python(QString::fromUtf8(catalogueScript), {path, QString::number(rows)}));
    ExcelDesc descriptor(QStringLiteral("data"), path, QStringLiteral("目录"), true);
    ExcelHolder holder(&descriptor, nullptr);
    QVERIFY2(!holder.isInvalid(), qPrintable(holder.lastError()));
    const QStringList read = holderTexts(holder);
    const QStringList expected = sheetTexts(path);
    QCOMPARE(read.size(), expected.size());
    for (int i = 0; i < read.size(); ++i)
        QCOMPARE(read.at(i), expected.at(i));
    QCOMPARE(holder.dataSource()->columnCount(), 7);
}

void TestCompactSources::queryReadsAsQtsModel()
{
    const QString path = m_dir.filePath(QStringLiteral("values.db"));
    QVERIFY(python(QString::fromUtf8(valuesScript), {path}));
    DataSourceManager manager;
    auto *connection = new ConnectionDesc;
    connection->setName(QStringLiteral("values"));
    connection->setDriver(QStringLiteral("QSQLITE"));
    connection->setDatabaseName(path);
    manager.addConnection(connection);
    QVERIFY(manager.openConnection(QStringLiteral("values")));
    manager.addQuery(QStringLiteral("data"), QStringLiteral("SELECT * FROM t"), QStringLiteral("values"));
    IDataSource *source = manager.dataSource(QStringLiteral("data"));
    QVERIFY(source);
    QAbstractItemModel *read = source->model();
    QSqlQueryModel qt;
    qt.setQuery(QStringLiteral("SELECT * FROM t"), QSqlDatabase::database(QStringLiteral("values")));
    QCOMPARE(read->rowCount(), qt.rowCount());
    QCOMPARE(read->columnCount(), qt.columnCount());
    for (int column = 0; column <= qt.columnCount(); ++column) {
        for (int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::UserRole), int(Qt::ToolTipRole)}) {
            QCOMPARE(read->headerData(column, Qt::Horizontal, role), qt.headerData(column, Qt::Horizontal, role));
            QCOMPARE(read->headerData(column, Qt::Vertical, role), qt.headerData(column, Qt::Vertical, role));
        }
    }
    for (int row = 0; row < qt.rowCount(); ++row) {
        for (int column = 0; column < qt.columnCount(); ++column) {
            for (int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::UserRole)}) {
                const QVariant ours = read->index(row, column).data(role);
                const QVariant theirs = qt.index(row, column).data(role);
                QVERIFY2(sameValue(ours, theirs), qPrintable(QStringLiteral("row %1 column %2 role %3: %4, not %5")
                                                                 .arg(row).arg(column).arg(role)
                                                                 .arg(describe(ours), describe(theirs))));
            }
        }
    }
}

// The table takes about 16 MiB, the program and the pieces of the sheet being read the rest of
// the 62 MiB it peaks at; holding every cell of the sheet beside the table took 109 MiB.
void TestCompactSources::bigSheetIsHeldCompactly()
{
    const int rows = 100000;
    const QString path = m_dir.filePath(QStringLiteral("big.xlsx"));
    QVERIFY(python(QString::fromUtf8(catalogueScript), {path, QString::number(rows)}));
    const QJsonObject report = measureInChild({QStringLiteral("--measure"), QStringLiteral("sheet"), path});
    qInfo() << report;
    QCOMPARE(report.value(QStringLiteral("rows")).toInt(), rows - rows / 97);
    QCOMPARE(report.value(QStringLiteral("last")).toString(),
             QStringLiteral("A001-100000|关于第100000号档案的整理报告馆藏纸质档案馆藏纸质档案馆藏纸质档案馆藏纸质档案馆藏纸质档案|2002-09-27|91|0||"));
    const double peak = report.value(QStringLiteral("peakMiB")).toDouble();
    QVERIFY2(peak > 0 && peak < 75, qPrintable(QString::number(peak)));
}

// 200,000 rows of five cells: the table about 24 MiB, 58 MiB at the peak with the program; a
// QVariant per cell with a text of its own each took 89 MiB.
void TestCompactSources::bigQueryIsHeldCompactly()
{
    const int rows = 200000;
    const QString path = m_dir.filePath(QStringLiteral("big.db"));
    QVERIFY(python(QString::fromUtf8(tableScript), {path, QString::number(rows)}));
    const QJsonObject report = measureInChild({QStringLiteral("--measure"), QStringLiteral("query"), path});
    qInfo() << report;
    QCOMPARE(report.value(QStringLiteral("rows")).toInt(), rows);
    QCOMPARE(report.value(QStringLiteral("last")).toString(),
             QStringLiteral("A001-200000|关于第200000号档案的整理报告|2000-01-25|84|0"));
    const double peak = report.value(QStringLiteral("peakMiB")).toDouble();
    QVERIFY2(peak > 0 && peak < 70, qPrintable(QString::number(peak)));
}

// A value a row for each function: 200,000 values, a text of 11 characters and one of 1 or 2
// (both texts, as a sheet gives them). They take about 2 MiB held compactly; a QVariant each,
// with a text of its own, took 9.5.
void TestCompactSources::collectedValuesAreHeldCompactly()
{
    const QString path = m_dir.filePath(QStringLiteral("big.xlsx"));
    if (!QFile::exists(path))
        QVERIFY(python(QString::fromUtf8(catalogueScript), {path, QStringLiteral("100000")}));
    const QJsonObject report = measureInChild({QStringLiteral("--measure"), QStringLiteral("collect"), path});
    qInfo() << report;
    QCOMPARE(report.value(QStringLiteral("count")).toInt(), 98970);
    QCOMPARE(report.value(QStringLiteral("max")).toString(), QStringLiteral("97"));
    const double collected = report.value(QStringLiteral("collectedMiB")).toDouble();
    QVERIFY2(collected < 5, qPrintable(QString::number(collected)));
}

int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--measure") == 0) {
        QApplication app(argc, argv);
        if (qstrcmp(argv[2], "collect") == 0)
            return measureCollected(QString::fromLocal8Bit(argv[3]));
        return measureSource(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    TestCompactSources test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_compactsources.moc"
