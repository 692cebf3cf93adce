// Writes a 50,000 x 20 workbook, has LibreOffice make one of the same cells from CSV (with a
// shared string table, as most operators' files have), and reads each with this library, with
// xlsx2csv and with openpyxl's read-only mode, every reader timed as a whole process, printing
// the figures side by side.
#include "processlist.h"
#include "xlsxdocument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

// Row count including the header, so the data fills rows 2 to 50000. The workbook, the CSV, the
// mismatch check and the bytes-per-cell figure all use these two constants, which make 1,000,000
// cells.
constexpr int rows = 50000;
constexpr int columns = 20;

// Fills column 1 with the row number, columns 2 to 10 with text that differs in every cell, and
// the rest with numbers. writeCsv repeats the same layout, so a change here has to be made there
// too.
bool writeWorkbook(const QString& path)
{
    Xlsx::Document document;
    document.addSheet(QStringLiteral("数据"));
    Xlsx::Format header;
    header.setFontBold(true);
    for (int column = 1; column <= columns; ++column)
        document.write(1, column, QStringLiteral("列%1").arg(column), header);
    for (int row = 2; row <= rows; ++row) {
        document.write(row, 1, row);
        for (int column = 2; column <= 10; ++column)
            document.write(row, column, QStringLiteral("档案%1-%2").arg(row).arg(column));
        // Row 2, column 11 gives 2 * 0.25 + 11 = 11.5; quarters are exact in binary.
        for (int column = 11; column <= columns; ++column)
            document.write(row, column, row * 0.25 + column);
    }
    return document.saveAs(path);
}

// Returns the number of characters read, or -1 if there is no current worksheet, in which case
// cells is left untouched. A sheet without cells gives 0, which is not a failure.
qint64 readWorkbook(const QString& path, qint64* cells)
{
    Xlsx::Document document(path);
    Xlsx::Worksheet* sheet = document.currentWorksheet();
    if (!sheet)
        return -1;
    const Xlsx::CellRange range = sheet->dimension();
    qint64 count = 0;
    qint64 characters = 0;
    // Goes through the whole used rectangle by coordinates; positions without a cell give null and
    // are not counted.
    for (int row = range.firstRow; row <= range.lastRow; ++row) {
        for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
            if (const Xlsx::Cell* cell = sheet->cellAt(row, column)) {
                ++count;
                // Asking for each text makes the loop use every cell's content, not just find the
                // cell.
                characters += cell->text().size();
            }
        }
    }
    *cells = count;
    return characters;
}

// Runs a program to its end and returns the wall-clock seconds, start-up included, or -1. The note
// carries the reason for a failure, or else the program's trimmed standard output, so callers must
// look at the result before they parse the note.
double runSeconds(const QString& program, const QStringList& arguments, QString* note)
{
    // The search covers bare names on the PATH, the existence test covers full paths such as this
    // program's own.
    if (QStandardPaths::findExecutable(program).isEmpty() && !QFileInfo::exists(program)) {
        *note = QStringLiteral("not installed");
        return -1;
    }
    QProcess process;
    // Errors go straight to the console, while standard output stays captured for the note.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    // The limit is ten minutes. The wait also returns false when the program could not be started.
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        *note = QStringLiteral("failed");
        return -1;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    *note = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return seconds;
}

// Reads the workbook in a process of its own, so that its peak memory is the reader's alone.
int readOnly(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    qint64 cells = 0;
    if (readWorkbook(path, &cells) < 0)
        return 1;
    const double seconds = timer.nsecsElapsed() / 1e9;
    // One line of three fields parted by spaces, for instance "1.500 1000000 80.0". compareReaders
    // picks the second and third by position, so their order and the single spaces matter.
    std::printf("%.3f %lld %.1f\n", seconds, static_cast<long long>(cells), vorn::peakMemoryMiB());
    return 0;
}

bool writeCsv(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QTextStream out(&file);
    // The headings and texts are Chinese, so the encoding must not depend on the locale.
    out.setCodec("UTF-8");
    for (int column = 1; column <= columns; ++column)
        out << QStringLiteral("列%1").arg(column) << (column < columns ? "," : "\n");
    for (int row = 2; row <= rows; ++row) {
        out << row;
        for (int column = 2; column <= 10; ++column)
            out << QStringLiteral(",档案%1-%2").arg(row).arg(column);
        // Seventeen significant digits are enough to carry any double through text unchanged.
        for (int column = 11; column <= columns; ++column)
            out << ',' << QString::number(row * 0.25 + column, 'g', 17);
        out << '\n';
    }
    return out.status() == QTextStream::Ok;
}

// LibreOffice's own workbook of the same cells, made from CSV with a profile of its own.
QString libreOfficeWorkbook(const QTemporaryDir& dir, QString* note)
{
    const QString csv = dir.filePath(QStringLiteral("lo.csv"));
    if (!writeCsv(csv)) {
        *note = QStringLiteral("CSV not written");
        return QString();
    }
    const double seconds = runSeconds(QStringLiteral("soffice"),
                                      {QStringLiteral("--headless"),
                                       QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                                       QStringLiteral("--infilter=CSV:44,34,76,1"), QStringLiteral("--convert-to"),
                                       QStringLiteral("xlsx:Calc MS Excel 2007 XML"), QStringLiteral("--outdir"), dir.path(), csv},
                                      note);
    // soffice names its result after the input, so lo.csv becomes lo.xlsx in the output folder.
    const QString path = dir.filePath(QStringLiteral("lo.xlsx"));
    if (seconds < 0 || !QFileInfo::exists(path))
        return QString();
    *note = QStringLiteral("made by LibreOffice in %1 s").arg(seconds, 0, 'f', 1);
    return path;
}

// Times the three readers on one workbook, each as a whole process, and checks that they read
// the same number of cells.
void compareReaders(QTextStream& out, const QString& title, const QString& path, const QTemporaryDir& dir)
{
    QString ours;
    // Starts this same program again with --read, which main hands to readOnly.
    const double oursSeconds = runSeconds(QCoreApplication::applicationFilePath(), {QStringLiteral("--read"), path}, &ours);
    // After a failure the text is a reason, not figures; value() then yields an empty or
    // non-numeric string and the counts become 0.
    const QStringList figures = ours.split(QLatin1Char(' '));
    const qint64 cells = figures.value(1).toLongLong();
    const double peak = figures.value(2).toDouble();

    QString csvNote;
    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    const double csvSeconds = runSeconds(QStringLiteral("xlsx2csv"), {path, csv}, &csvNote);
    QFile csvFile(csv);
    qint64 csvLines = 0;
    // Both calls of compareReaders use the same out.csv, so it is counted only if this run
    // succeeded; otherwise the lines of the earlier workbook could be taken for this one's. No
    // cell text holds a line break, so line breaks equal rows.
    if (csvSeconds >= 0 && csvFile.open(QIODevice::ReadOnly))
        csvLines = csvFile.readAll().count('\n');
    QString pyNote;
    const QString script = QStringLiteral(
        "import sys, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
        "n = sum(1 for row in wb.active.iter_rows(values_only=True) for v in row if v is not None)\n"
        "print(n)\n");
    const double pySeconds = runSeconds(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path}, &pyNote);

    // A negative time stands for a reader that did not run, and the table shows its reason
    // instead.
    const auto figure = [](double seconds, const QString& note) {
        return seconds < 0 ? note : QString::number(seconds, 'f', 3);
    };
    out << QStringLiteral("\n%1: %2 x %3 cells, %4 MiB on disk\n")
               .arg(title).arg(rows).arg(columns).arg(QFileInfo(path).size() / 1048576.0, 0, 'f', 1);
    out << QStringLiteral("%1 %2\n").arg(QStringLiteral("read every cell with"), -24).arg(QStringLiteral("seconds"), 10);
    out << QStringLiteral("%1 %2\n").arg(QStringLiteral("vorn_xlsx"), -24).arg(figure(oursSeconds, ours), 10);
    out << QStringLiteral("%1 %2\n").arg(QStringLiteral("xlsx2csv"), -24).arg(figure(csvSeconds, csvNote), 10);
    out << QStringLiteral("%1 %2\n").arg(QStringLiteral("openpyxl read-only"), -24).arg(figure(pySeconds, pyNote), 10);
    // The ratios need all three times: 12 s against 2 s prints as 6.0x.
    if (oursSeconds > 0 && pySeconds > 0 && csvSeconds > 0)
        out << QStringLiteral("vorn_xlsx is %1x faster than openpyxl, %2x faster than xlsx2csv\n")
                   .arg(pySeconds / oursSeconds, 0, 'f', 1).arg(csvSeconds / oursSeconds, 0, 'f', 1);
    // The openpyxl count is compared as text, and a reader that failed or is not installed also
    // leads to the mismatch mark.
    out << QStringLiteral("cells read: vorn_xlsx %1, openpyxl %2; rows from xlsx2csv %3%4\n")
               .arg(cells).arg(pyNote).arg(csvLines)
               .arg(QString::number(cells) == pyNote && csvLines == rows ? QString() : QStringLiteral("  MISMATCH"));
    // Peak memory of the whole reading process shared among all cells: 100 MiB comes to about 105
    // bytes each.
    out << QStringLiteral("reading: %1 MiB peak memory, %2 bytes per cell\n")
               .arg(peak, 0, 'f', 0).arg(peak * 1048576.0 / (rows * columns), 0, 'f', 0);
    // Shows this table before the next slow step, as the stream otherwise holds its text back.
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    // Must exist before compareReaders asks for the path of the running program.
    QCoreApplication app(argc, argv);
    // Comes before anything is written, so the child neither makes a workbook nor counts one in
    // its peak memory.
    if (argc == 3 && QByteArray(argv[1]) == "--read")
        return readOnly(QString::fromLocal8Bit(argv[2]));

    // Owns every file of the run and removes them when main returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.xlsx"));
    QTextStream out(stdout);

    QElapsedTimer timer;
    timer.start();
    if (!writeWorkbook(path)) {
        out << "write failed\n";
        return 1;
    }
    const double writeSeconds = timer.nsecsElapsed() / 1e9;
    // Taken before any reading; the readers run in processes of their own.
    const double writePeak = vorn::peakMemoryMiB();
    out << QStringLiteral("writing %1 x %2 cells: %3 s, %4 MiB peak memory\n")
               .arg(rows).arg(columns).arg(writeSeconds, 0, 'f', 3).arg(writePeak, 0, 'f', 0);
    compareReaders(out, QStringLiteral("workbook written here (inline strings)"), path, dir);

    QString note;
    const QString office = libreOfficeWorkbook(dir, &note);
    // Without LibreOffice the reason is printed and the run still ends with 0.
    if (office.isEmpty())
        out << QStringLiteral("\nLibreOffice workbook: %1\n").arg(note);
    else
        compareReaders(out, QStringLiteral("workbook from LibreOffice (shared strings, %1)").arg(note), office, dir);
    return 0;
}
