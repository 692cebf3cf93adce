// Writes 10,000 catalogue rows of 20 columns through EntryTableDataMapper::insertOrReplaceRows and,
// for the floor, imports the same rows with the sqlite3 shell's .import; prints both times.

#include "entrytabledatamapper.h"
#include "sqlitetool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int rowCount = 10000;
constexpr int columnCount = 20;
constexpr int rounds = 5;

// The one column order for the table, the row keys and the CSV cells. The shell's .import fills
// columns by position, so all three must take it from here.
QStringList columnNames()
{
    QStringList names{QStringLiteral("DH")};
    for (int c = 1; c < columnCount; ++c)
        names << QStringLiteral("F%1").arg(c);
    return names;
}

QString createTableSql(const QString &table)
{
    QStringList definitions{QStringLiteral("\"DH\" TEXT NOT NULL PRIMARY KEY")};
    for (const QString &name : columnNames().mid(1))
        definitions << QStringLiteral("\"%1\" TEXT").arg(name);
    return QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(table, definitions.join(QStringLiteral(", ")));
}

// The keys run from 0001-WS-2024-Y-000000 to 0001-WS-2024-Y-009999 without repeats, so in a fresh
// table each row is inserted and none replaced.
QList<QVariantMap> makeRows()
{
    const QStringList names = columnNames();
    QList<QVariantMap> rows;
    rows.reserve(rowCount);
    for (int r = 0; r < rowCount; ++r) {
        QVariantMap row;
        row.insert(names.first(), QStringLiteral("0001-WS-2024-Y-%1").arg(r, 6, 10, QLatin1Char('0')));
        for (int c = 1; c < columnCount; ++c)
            row.insert(names.at(c), QStringLiteral("值%1-%2 文书档案").arg(r).arg(c));
        rows << row;
    }
    return rows;
}

// The rows as CSV in the table's column order, as .import expects them.
bool writeCsv(const QString &path, const QList<QVariantMap> &rows)
{
    const QStringList names = columnNames();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    // Cells are looked up in the order of names, because a QVariantMap sorts its keys as text (F10
    // before F2). They are joined without quoting, which holds as long as no value contains a
    // comma, a quote or a line break.
    for (const QVariantMap &row : rows) {
        QStringList cells;
        for (const QString &name : names)
            cells << row.value(name).toString();
        out << cells.join(QLatin1Char(',')) << '\n';
    }
    return true;
}

// Wall time of one sqlite3 shell run fed with the given commands.
double shellMs(const QString &db, const QByteArray &commands)
{
    QProcess shell;
    QElapsedTimer timer;
    timer.start();
    shell.start(QStringLiteral("sqlite3"), {db});
    shell.write(commands);
    // Closing the input tells the shell that no more commands follow, and it exits. The exit
    // status is not looked at here; importFloorMs counts the imported rows instead.
    shell.closeWriteChannel();
    shell.waitForFinished(120000);
    return timer.nsecsElapsed() / 1e6;
}

double importFloorMs(const QTemporaryDir &dir, const QString &csv, int round)
{
    // A new database per round, so each import starts from an empty table.
    const QString db = dir.filePath(QStringLiteral("floor%1.db").arg(round));
    const QString emptyCsv = dir.filePath(QStringLiteral("empty.csv"));
    // Opening for writing creates the file, and the temporary QFile closes it at once, leaving
    // zero bytes to import.
    QFile(emptyCsv).open(QIODevice::WriteOnly);
    const QByteArray create = createTableSql(QStringLiteral("tb")).toUtf8() + ";\n";
    // Creating the table beforehand keeps it out of the time, and makes .import treat the first
    // CSV line as data, which fits a file without a header.
    shellMs(db, create);
    // Starting the shell costs the same with or without rows: it is taken off.
    const double start = shellMs(db, ".mode csv\n.import " + emptyCsv.toUtf8() + " tb\n");
    const double import = shellMs(db, ".mode csv\n.import " + csv.toUtf8() + " tb\n");
    QProcess check;
    check.start(QStringLiteral("sqlite3"), {db, QStringLiteral("SELECT count(*) FROM tb")});
    check.waitForFinished(30000);
    if (check.readAllStandardOutput().trimmed().toInt() != rowCount)
        return -1;
    // If the empty run happened to be slower, say 12 ms against 10 ms, the result is 0 and not -2,
    // since a negative value tells main that the import failed.
    return std::max(0.0, import - start);
}

double mapperMs(const QList<QVariantMap> &rows, int round)
{
    // A table per round, created before the timer starts, so the inserts never meet the rows of an
    // earlier round.
    const QString table = QStringLiteral("tb_archive_entry_1_%1").arg(round);
    SqliteTool::exec(createTableSql(table));
    EntryTableDataMapper *mapper = EntryTableDataMapper::instance(table);
    QElapsedTimer timer;
    timer.start();
    const bool ok = mapper->insertOrReplaceRows(rows);
    const double ms = timer.nsecsElapsed() / 1e6;
    return ok ? ms : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qSetMessagePattern(QString()); // keep the figures readable
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QTemporaryDir dir;
    qputenv("VORN_HOME", dir.path().toLocal8Bit());
    const QList<QVariantMap> rows = makeRows();
    const QString csv = dir.filePath(QStringLiteral("rows.csv"));
    if (!writeCsv(csv, rows))
        return 1;

    // Starts above any real time, so the first round always replaces it. The best round is kept
    // because other load on the machine can make a round slower but not faster.
    double bestMapper = 1e12;
    double bestFloor = 1e12;
    for (int round = 0; round < rounds; ++round) {
        const double mapper = mapperMs(rows, round);
        if (mapper < 0) {
            std::fprintf(stderr, "insertOrReplaceRows failed\n");
            return 1;
        }
        bestMapper = std::min(bestMapper, mapper);
        const double floor = importFloorMs(dir, csv, round);
        if (floor < 0) {
            std::fprintf(stderr, "sqlite3 .import did not import every row\n");
            return 1;
        }
        bestFloor = std::min(bestFloor, floor);
    }
    std::printf("rows %d x columns %d, best of %d\n", rowCount, columnCount, rounds);
    std::printf("%-34s %10s\n", "", "ms");
    std::printf("%-34s %10.1f\n", "insertOrReplaceRows", bestMapper);
    std::printf("%-34s %10.1f\n", "sqlite3 .import (floor)", bestFloor);
    // The floor can be 0 after the shell's start is taken off; the lower bound of 0.001 ms keeps
    // the division defined.
    std::printf("%-34s %10.2f  (target <= 2.00)\n", "ratio", bestMapper / std::max(bestFloor, 0.001));
    return 0;
}
