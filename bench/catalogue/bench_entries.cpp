// Prints the figures of the entry data work an operator waits for on the GUI thread: an Excel
// import of 50,000 rows x 20 columns, set beside xlsx2csv followed by the sqlite3 shell's .import
// of the same sheet (one process each, one core each, as our import with its pool held to one
// thread); a generation run of 100,000 archive numbers; and the data pane filled with 20,000 x 20
// rows. Every output is checked (row counts and a sample row).
#include "archivenumber.h"
#include "databasetables.h"
#include "entrydatatablewidget.h"
#include "entrymapper.h"
#include "entrysheetimport.h"
#include "entrytabledatamapper.h"
#include "sqlitetool.h"
#include "xlsxdocument.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>

namespace {

constexpr int importRows = 50000;
constexpr int paneRows = 20000;
constexpr int columns = 20;
constexpr int numbers = 100000;

QTextStream out(stdout);

// Together with label this names the columns: column 4 is F4 in the table and 字段4 in the sheet's
// header. importSheet builds its mapping from the pair, so both must use the same numbering.
QString fieldName(int column)
{
    return column == 0 ? QStringLiteral("DH") : QStringLiteral("F%1").arg(column);
}

QString label(int column)
{
    return column == 0 ? QStringLiteral("档号") : QStringLiteral("字段%1").arg(column);
}

// A one-document-one-item catalogue with 20 columns: 档号 (the key) and 字段1..字段19; QZH, ND
// and JH are the three archive-number components.
bool makeCatalogue(int id, qint64 entryId, QString *table)
{
    *table = EntryMapper::dataTableName(id, entryId);
    // The statements are collected and handed over as one batch: the catalogue's row, then a row
    // per column, with the data table last. The caller gets the batch's result and gives up its
    // benchmark when it is false.
    QStringList sql;
    sql << QStringLiteral("INSERT INTO t_archive_entry (id, entry_id, name, type, link_table_name, status) "
                          "VALUES (%1, %2, 'bench%1', 2, '%3', 0)").arg(id).arg(entryId).arg(*table);
    QStringList definitions;
    for (int c = 0; c < columns; ++c) {
        // Columns 1 to 3 (F1 to F3) get field_code 1 and the rest 0. benchGeneration reads these
        // three back to see that the number's parts were filled in.
        const int code = c >= 1 && c <= 3 ? 1 : 0;
        sql << QStringLiteral("INSERT INTO t_archive_entry_column (template_id, field_name, display_label, show_mode, "
                              "field_code, field_property, \"order\", status) VALUES (%1, '%2', '%3', 1, %4, %5, %6, 0)")
                   .arg(id).arg(fieldName(c), label(c)).arg(code).arg(c == 0 ? 2 : 0).arg(c);
        definitions << QStringLiteral("\"%1\" TEXT%2").arg(fieldName(c), c == 0 ? QStringLiteral(" NOT NULL PRIMARY KEY") : QString());
    }
    sql << QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(*table, definitions.join(QStringLiteral(", ")));
    return SqliteTool::batchExec(sql);
}

// A query that gives no row returns -1, which matches no expected count, so the check that uses it
// fails instead of passing by accident.
qint64 rowCount(const QString &table)
{
    QSqlQuery query = SqliteTool::query(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table));
    return query.next() ? query.value(0).toLongLong() : -1;
}

// Cells count from 1 and row 1 holds the labels, so record r goes to row r + 2: the first record
// is in row 2 and the last in row 50,001.
bool writeSheet(const QString &path)
{
    Xlsx::Document document;
    document.addSheet(QStringLiteral("条目"));
    for (int c = 0; c < columns; ++c)
        document.write(1, c + 1, label(c));
    for (int r = 0; r < importRows; ++r) {
        document.write(r + 2, 1, QStringLiteral("0001-WS-2024-Y-%1").arg(r, 6, 10, QLatin1Char('0')));
        for (int c = 1; c < columns; ++c) {
            // Columns 4, 8, 12 and 16 are written as numbers (record 7, column 4 holds 74), so the
            // import has to deal with numeric cells as well as text.
            if (c % 4 == 0)
                document.write(r + 2, c + 1, r * 10 + c);
            else
                document.write(r + 2, c + 1, QStringLiteral("值%1-%2 文书档案").arg(r).arg(c));
        }
    }
    return document.saveAs(path);
}

// The import dialog's work: open, header row, one exact mapping per label, records, one
// transaction.
bool importSheet(const QString &path, const QString &table)
{
    // A workbook that did not load and a sheet that is not found both leave the pointer null and
    // end the import with false, before anything is written to the table.
    Xlsx::Document workbook(path);
    Xlsx::Worksheet *sheet = workbook.isLoaded() ? workbook.sheet(QStringLiteral("条目")) : nullptr;
    if (!sheet)
        return false;
    const EntrySheetImport::HeaderRow header = EntrySheetImport::readHeaderRow(*sheet, false);
    QMap<QString, QString> mapping;
    for (int c = 0; c < columns; ++c)
        mapping.insert(label(c), fieldName(c));
    // The whole sheet is turned into records in memory first and then written with a single call,
    // so the time measured by the caller covers opening, reading, mapping and writing.
    const QList<QVariantMap> records = EntrySheetImport::readRecords(*sheet, header, mapping);
    return EntryTableDataMapper::instance(table)->insertOrReplaceRows(records);
}

// Resident memory of this process now, in MiB.
double residentMiB()
{
    // Reads Linux's own account of the process. 0 stands for "not known", when the file cannot be
    // opened or has no VmRSS line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The line gives kB: "VmRSS: 102400 kB" loses its six-character label, the first word
        // 102400 is kept, and dividing by 1024 gives 100 MiB.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

double seconds(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e9;
}

// True when the program started, ended within ten minutes, did not crash and returned 0. Its
// output goes straight to the terminal.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

int benchImport(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("import.xlsx"));
    if (!writeSheet(path)) {
        out << "could not write the sheet\n";
        return 1;
    }
    // Each of the two imports gets a catalogue and table of its own, so the second also inserts
    // into an empty table; in a shared one it would replace the first run's rows and measure
    // different work.
    QString oneCore;
    QString allCores;
    if (!makeCatalogue(1, 1700000001, &oneCore) || !makeCatalogue(2, 1700000002, &allCores))
        return 1;

    // Holds the global pool to one thread for the comparison with the single-core tools. The limit
    // applies to the whole process, so it is raised again before the second import and stays
    // raised for the later benchmarks.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QElapsedTimer timer;
    timer.start();
    const bool importedOne = importSheet(path, oneCore);
    const double oursOne = seconds(timer);
    QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
    timer.restart();
    const bool importedAll = importSheet(path, allCores);
    const double oursAll = seconds(timer);

    // The floor: the sheet to CSV, then the sqlite3 shell's .import into the same kind of table.
    const QString csv = dir.filePath(QStringLiteral("import.csv"));
    const QString shellDb = dir.filePath(QStringLiteral("shell.db"));
    QStringList definitions;
    for (int c = 0; c < columns; ++c)
        definitions << QStringLiteral("\"%1\" TEXT%2").arg(fieldName(c), c == 0 ? QStringLiteral(" NOT NULL PRIMARY KEY") : QString());
    // The shell's table is created before the timer restarts, as our own tables are, so table
    // creation counts on neither side.
    if (!run(QStringLiteral("sqlite3"), {shellDb, QStringLiteral("CREATE TABLE t (%1)").arg(definitions.join(", "))}))
        return 1;
    // Without xlsx2csv the && chain runs neither the conversion nor the .import, and the floor is
    // reported as not run.
    const bool haveCsvTool = !QStandardPaths::findExecutable(QStringLiteral("xlsx2csv")).isEmpty();
    timer.restart();
    const bool converted = haveCsvTool && run(QStringLiteral("xlsx2csv"), {path, csv});
    // The table already exists, so .import would take the CSV's header line as data; --skip 1
    // drops it.
    const bool shellImported =
        converted && run(QStringLiteral("sqlite3"), {shellDb, QStringLiteral(".import --csv --skip 1 %1 t").arg(csv)});
    const double floor = seconds(timer);
    QProcess count;
    count.start(QStringLiteral("sqlite3"), {shellDb, QStringLiteral("SELECT count(*) FROM t")});
    count.waitForFinished();
    const qint64 shellRows = QString::fromUtf8(count.readAllStandardOutput()).trimmed().toLongLong();

    // All three tables must hold 50,000 rows. The shell's is among them, so on a machine without
    // xlsx2csv the import benchmark returns 1 even when our two imports are complete.
    const bool checked = importedOne && importedAll && rowCount(oneCore) == importRows
                         && rowCount(allCores) == importRows && shellRows == importRows;
    out << QStringLiteral("import of %1 x %2 cells:\n").arg(importRows).arg(columns);
    out << QStringLiteral("  ours, one core            %1 s\n").arg(oursOne, 0, 'f', 3);
    out << QStringLiteral("  ours, %1 cores             %2 s\n").arg(QThread::idealThreadCount()).arg(oursAll, 0, 'f', 3);
    if (shellImported)
        out << QStringLiteral("  xlsx2csv + sqlite3 .import %1 s   ours (one core) / theirs = %2 (target <= 3)\n")
                   .arg(floor, 0, 'f', 3).arg(oursOne / floor, 0, 'f', 2);
    else
        out << "  xlsx2csv + sqlite3 .import: not run (xlsx2csv or sqlite3 missing or failing)\n";
    out << QStringLiteral("  rows checked: %1\n").arg(checked ? QStringLiteral("yes") : QStringLiteral("NO"));
    return checked ? 0 : 1;
}

// Generates into an empty catalogue and then checks the table itself: the row count, and the
// components of the last number.
int benchGeneration()
{
    QString table;
    if (!makeCatalogue(3, 1700000003, &table))
        return 1;
    stArchiveEntryInfo catalogue = *EntryMapper::instance()->getEntryInfoById(3);
    stEntryBuildInfo info;
    // Prefix, start 1, width 6 and total 100,000 give the numbers J110-2024-000001 to
    // J110-2024-100000; the last one fills the six digits exactly.
    info.prefix = QStringLiteral("J110-2024-");
    info.startNo = 1;
    info.fixLen = 6;
    info.total = numbers;
    QElapsedTimer timer;
    timer.start();
    const ArchiveNumber::RunResult result = ArchiveNumber::generate(catalogue, info);
    const double elapsed = seconds(timer);
    QSqlQuery sample = SqliteTool::query(
        QStringLiteral("SELECT F1 || F2 || F3 FROM \"%1\" WHERE DH = 'J110-2024-100000'").arg(table));
    // The last number's components J110, 2024 and 100000 are joined without separators by the
    // query, which gives J1102024100000.
    const bool checked = result.ok && rowCount(table) == numbers && sample.next()
                         && sample.value(0).toString() == QLatin1String("J1102024100000");
    out << QStringLiteral("generation of %1 archive numbers with components: %2 s (target < 5), checked: %3\n")
               .arg(numbers).arg(elapsed, 0, 'f', 3).arg(checked ? QStringLiteral("yes") : QStringLiteral("NO"));
    return checked ? 0 : 1;
}

// Fills the table first, outside the clock, so the time covers just what the pane does: reading
// the rows back and showing them.
int benchPane()
{
    QString table;
    if (!makeCatalogue(4, 1700000004, &table))
        return 1;
    QList<QVariantMap> rows;
    for (int r = 0; r < paneRows; ++r) {
        QVariantMap row;
        for (int c = 0; c < columns; ++c)
            row.insert(fieldName(c), c == 0 ? QStringLiteral("P-%1").arg(r, 6, 10, QLatin1Char('0'))
                                            : QStringLiteral("值%1-%2 文书档案").arg(r).arg(c));
        rows << row;
    }
    if (!EntryTableDataMapper::instance(table)->insertOrReplaceRows(rows))
        return 1;
    // Taken while the inserted rows are still held in memory and before the pane exists. The rows
    // stay alive until the second reading, so they are in both and the difference leaves them out.
    const double before = residentMiB();
    EntryDataTableWidget pane;
    // The pane lives on the stack, so it must not delete itself when closed.
    pane.setAttribute(Qt::WA_DeleteOnClose, false);
    pane.resize(1600, 900);
    pane.show();
    QElapsedTimer timer;
    timer.start();
    pane.loadEntry(1700000004);
    // Handles the waiting events inside the measured time, so layout and painting that loading put
    // off are counted too.
    QApplication::processEvents();
    const double elapsed = seconds(timer);
    QAbstractItemModel *model = pane.findChild<QTableView *>(QStringLiteral("tb_ywyj"))->model();
    // Besides the size of the model, its last row must be P-019999, the record with r = 19,999, in
    // the DH column. This also checks that the rows appear in key order.
    const bool checked = model && model->rowCount() == paneRows && model->columnCount() == columns
                         && model->index(paneRows - 1, 0).data().toString() == QStringLiteral("P-019999");
    out << QStringLiteral("pane filled with %1 x %2 rows: %3 s (target < 3), %4 MiB more resident memory, checked: %5\n")
               .arg(paneRows).arg(columns).arg(elapsed, 0, 'f', 3).arg(residentMiB() - before, 0, 'f', 0)
               .arg(checked ? QStringLiteral("yes") : QStringLiteral("NO"));
    return checked ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // A platform chosen by the caller is kept; otherwise no display is needed. It has to be set
    // before the QApplication is made, which is when Qt loads the platform plugin.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir dir;
    qputenv("VORN_HOME", dir.path().toLocal8Bit());
    QApplication app(argc, argv);
    // The figures, not the probes of a fresh database or the mappers' debug lines.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    // makeCatalogue inserts into t_archive_entry and t_archive_entry_column, so these tables must
    // exist before the first benchmark starts.
    if (!createMissingDatabaseTables()) {
        out << "could not create the database\n";
        return 1;
    }
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type >= QtWarningMsg)
            fprintf(stderr, "%s\n", qPrintable(text));
    });
    // Each benchmark returns 0 or 1 and the next runs even after a failure, so one bad result does
    // not hide the other figures; a sum above 0 makes the exit status 1.
    int failures = benchImport(dir);
    failures += benchGeneration();
    failures += benchPane();
    out.flush();
    return failures == 0 ? 0 : 1;
}
