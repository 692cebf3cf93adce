// Writes a workbook of a header row and 10,000 rows of 20 columns (a catalogue list as operators
// bind it), then reads it into the report's Excel source the way the template manager does
// (DataSourceManager::addExcel) and converts it with xlsx2csv, each three times, printing the
// median seconds side by side. Our reading is timed inside the program (what the operator waits
// for before the preview) and as a whole process (like xlsx2csv, start-up included); both outputs
// are checked for every row.
#include "benchenv.h"
#include "datasourcemanager.h"
#include "xlsxdocument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int dataRows = 10000;
constexpr int columns = 20;
constexpr int runs = 3;

bool writeWorkbook(const QString &path)
{
    Xlsx::Document document;
    document.addSheet(QStringLiteral("目录"));
    for (int column = 1; column <= columns; ++column)
        document.write(1, column, QStringLiteral("字段%1").arg(column));
    for (int row = 2; row <= dataRows + 1; ++row) {
        document.write(row, 1, row - 1);
        for (int column = 2; column <= 12; ++column)
            document.write(row, column, QStringLiteral("档案%1-%2").arg(row).arg(column));
        for (int column = 13; column <= columns; ++column)
            document.write(row, column, row * 0.5 + column);
    }
    return document.saveAs(path);
}

// Reads the sheet into a fresh manager; the rows the source holds, -1 when it is invalid.
int readIntoSource(const QString &path)
{
    Tabulon::DataSourceManager manager;
    manager.addExcel(QStringLiteral("data"), path, QString(), true);
    Tabulon::IDataSource *source = manager.dataSource(QStringLiteral("data"));
    return source && source->columnCount() == columns ? source->model()->rowCount() : -1;
}

// Seconds of one run of a program to its end, -1 when it failed.
double runProcess(const QString &program, const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    const double seconds = timer.nsecsElapsed() / 1e9;
    *output = process.readAllStandardOutput();
    return seconds;
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet); // the source's debug lines are not what is measured
    if (argc == 3 && QByteArray(argv[1]) == "--read") {
        const int rows = readIntoSource(QString::fromLocal8Bit(argv[2]));
        std::printf("%d\n", rows);
        return rows == dataRows ? 0 : 1;
    }

    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("catalogue.xlsx"));
    if (!writeWorkbook(path)) {
        out << "the workbook could not be written\n";
        return 1;
    }
    out << QStringLiteral("sheet: header + %1 rows x %2 columns, %3 MiB\n")
               .arg(dataRows).arg(columns).arg(QFile(path).size() / 1048576.0, 0, 'f', 2);

    std::vector<double> inside, whole, converter;
    bool rowsMatch = true;
    const QString xlsx2csv = QStandardPaths::findExecutable(QStringLiteral("xlsx2csv"));
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        rowsMatch = readIntoSource(path) == dataRows && rowsMatch;
        inside.push_back(timer.nsecsElapsed() / 1e9);

        QByteArray output;
        const double processSeconds =
            runProcess(QCoreApplication::applicationFilePath(), {QStringLiteral("--read"), path}, &output);
        rowsMatch = processSeconds >= 0 && output.trimmed() == QByteArray::number(dataRows) && rowsMatch;
        whole.push_back(processSeconds);

        if (!xlsx2csv.isEmpty()) {
            const QString csv = dir.filePath(QStringLiteral("catalogue.csv"));
            const double seconds = runProcess(xlsx2csv, {path, csv}, &output);
            QFile file(csv);
            const bool read = seconds >= 0 && file.open(QIODevice::ReadOnly)
                && file.readAll().count('\n') == dataRows + 1;
            rowsMatch = read && rowsMatch;
            converter.push_back(read ? seconds : -1);
        }
    }

    out << QStringLiteral("%1 %2\n").arg(QStringLiteral("median of 3 runs"), -40).arg(QStringLiteral("seconds"), 8);
    out << QStringLiteral("%1 %2\n").arg(QStringLiteral("Excel source, inside the program"), -40)
               .arg(BenchEnv::median(inside), 8, 'f', 3);
    out << QStringLiteral("%1 %2\n").arg(QStringLiteral("Excel source, as a whole process"), -40)
               .arg(BenchEnv::median(whole), 8, 'f', 3);
    if (converter.empty())
        out << QStringLiteral("%1 %2\n").arg(QStringLiteral("xlsx2csv"), -40).arg(QStringLiteral("missing"), 8);
    else
        out << QStringLiteral("%1 %2\n").arg(QStringLiteral("xlsx2csv, as a whole process"), -40)
                   .arg(BenchEnv::median(converter), 8, 'f', 3);
    if (!converter.empty() && BenchEnv::median(converter) > 0)
        out << QStringLiteral("xlsx2csv takes %1x the time of the Excel source as a process\n")
                   .arg(BenchEnv::median(converter) / BenchEnv::median(whole), 0, 'f', 1);
    out << (rowsMatch ? "every run read every row\n" : "ROWS MISSING in a run\n");
    out.flush();
    return rowsMatch ? 0 : 1;
}
