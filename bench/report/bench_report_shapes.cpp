// Renders the report shapes report writers make (reportshapes.h: a bordered list with number and
// date formats, a plain list, groups with subtotals, master-detail through a sub-query, a picture
// and a barcode on every entry, Chinese titles in three faces that wrap) with tabulon_render, from
// an openpyxl workbook and from an SQLite table of the same rows, beside LibreOffice printing the
// same rows from a workbook styled alike by openpyxl (make_shapes.py: the same borders, formats,
// group and detail lines, pictures and barcodes, column headers repeated on every page, page footer).
// Every program runs as a whole process pinned by taskset to the same cores; the sides take turns in
// each round so that all meet the machine as it is. For every shape, size and set of cores it prints
// the median seconds, processor seconds, pages and peak memory of each side and every ratio
// LibreOffice / ours, of wall time and of processor time. Every PDF is checked: pdfinfo reads its
// pages, pdftotext finds the first and the last entry on the first and the last page, the totals,
// and "Page M of M" on the last page.
// Core sets are separated by "/" (taskset lists within one: 0-3 or 0,2,4,6).
// Usage: bench_report_shapes [--shapes bordered,plain,...] [--sizes 5000,50000,200000]
//                            [--cores 0/0-3] [--rounds 3] [--sources xlsx,sqlite]
//                            [--timeout seconds] [--keep folder] [--prepare] [--render tabulon_render]
// --timeout limits each LibreOffice run (default 3600 s): one not done by then is stopped, and its
// ratios are printed as lower bounds, the limit over our time (">N"), with the limit stated. Ours
// always runs to its end (a run past ourLimit fails the benchmark) and its PDF is checked.
// --keep leaves the rows, templates and PDFs (ours_<source>_<rows>.pdf) in the folder, and a later
// run with the same folder and size uses the rows again; --prepare (with --keep) only makes them,
// so that a run under a lock of cores spends its time on the programs measured (the pictures
// shape's workbook for LibreOffice takes minutes to make). --render takes another build's
// tabulon_render, for outputs of two builds side by side.
// At the end a table sums up every shape, size and set of cores, timed-out and failed runs
// included.
#include "benchenv.h"
#include "benchpdf.h"
#include "benchprocess.h"
#include "reportshapes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

using BenchPdf::loadAverage;
using BenchPdf::output;
using BenchPdf::pageCount;

// A page's text without white space, ideographs read back as radicals folded.
QString pageText(const QString &pdf, int page)
{
    const QString number = QString::number(page);
    QString text = output(QStringLiteral("pdftotext"), {QStringLiteral("-f"), number, QStringLiteral("-l"), number,
                                                        pdf, QStringLiteral("-")})
                       .normalized(QString::NormalizationForm_KC);
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

QString entry(int i)
{
    return QStringLiteral("A001-%1").arg(i, 6, 10, QLatin1Char('0'));
}

// What the first and the last page of a shape's output must show.
struct Expected
{
    QStringList first;
    QStringList last;
};

Expected expected(const QString &shape, int rows)
{
    qint64 pages = 0;
    qint64 cents = 0;
    for (int i = 1; i <= rows; ++i) {
        pages += i % 97 + 1;
        cents += qint64(i) * 37 % 100000;
    }
    const QString money = QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
    Expected e{{entry(1)}, {entry(rows)}};
    if (shape == QLatin1String("bordered"))
        e.last << QStringLiteral("共%1件").arg(rows) << QString::number(pages) << money;
    else if (shape == QLatin1String("plain"))
        e.last << QStringLiteral("Total%1").arg(pages);
    else if (shape == QLatin1String("groups"))
        e.last << QStringLiteral("合计%1件").arg(rows) << money;
    else if (shape == QLatin1String("cjk"))
        e.last << QStringLiteral("共%1件").arg(rows);
    return e;
}

struct Side
{
    QString name;
    QStringList command;
    QString pdf;
    std::vector<double> seconds;
    std::vector<double> processor;
    long peakKb = 0;
    int pages = 0;
    bool timedOut = false;
    QString failedCheck; // why its last output failed its checks; empty when it passed
};

// Our renderer runs to its end: past this it is stopped and the benchmark fails.
constexpr int ourLimit = 3600;

bool checked(const Side &side, const Expected &e, QString *why)
{
    if (side.pages <= 0) {
        *why = QStringLiteral("no pages");
        return false;
    }
    const QString first = pageText(side.pdf, 1);
    // The last entry may end the page before one that holds only what follows the entries.
    const QString last = (side.pages > 1 ? pageText(side.pdf, side.pages - 1) : QString()) + pageText(side.pdf, side.pages);
    for (const QString &text : e.first) {
        if (!first.contains(text)) {
            *why = QStringLiteral("\"%1\" is not on the first page").arg(text);
            return false;
        }
    }
    QStringList onLast = e.last;
    onLast << QStringLiteral("Page%1of%1").arg(side.pages);
    for (const QString &text : qAsConst(onLast)) {
        if (!last.contains(text)) {
            *why = QStringLiteral("\"%1\" is not on the last page").arg(text);
            return false;
        }
    }
    return true;
}

bool runOnce(Side &side, const QString &cores, int timeoutSeconds)
{
    QFile::remove(side.pdf);
    BenchProcess::ToolUse use;
    QElapsedTimer timer;
    timer.start();
    // The whole process group goes (LibreOffice's launcher starts the program as a child), and
    // whatever does not leave on the signal is killed shortly after.
    const QStringList command = QStringList{QStringLiteral("timeout"), QStringLiteral("--kill-after=10"),
                                            QString::number(timeoutSeconds), QStringLiteral("taskset"),
                                            QStringLiteral("-c"), cores}
                                + side.command;
    const bool ok = BenchProcess::runTool(command.first(), command.mid(1), true, &use);
    const double seconds = timer.elapsed() / 1000.0;
    if (!ok && seconds >= timeoutSeconds - 1) {
        side.timedOut = true;
        side.seconds.push_back(seconds);
        side.processor.push_back(use.processorSeconds);
        return true;
    }
    if (!ok)
        return false;
    side.seconds.push_back(seconds);
    side.processor.push_back(use.processorSeconds);
    side.peakKb = std::max(side.peakKb, use.peakKb);
    side.pages = pageCount(side.pdf);
    return true;
}

// What the table at the end shows of one side's runs.
struct Measured
{
    double seconds = 0;
    double processor = 0;
    double peakMiB = 0;
    int pages = 0;
    bool timedOut = false;
    bool noOutput = false; // done, but with no document to compare (LibreOffice could not open the workbook)
    int limit = 0;
    QString failedCheck;
};

Measured measured(const Side &side, int limit)
{
    Measured m;
    m.timedOut = side.timedOut;
    m.limit = limit;
    m.failedCheck = side.failedCheck;
    if (!side.timedOut) {
        m.seconds = BenchEnv::median(side.seconds);
        m.processor = BenchEnv::median(side.processor);
        m.peakMiB = side.peakKb / 1024.0;
        m.pages = side.pages;
        m.noOutput = side.pages <= 0;
    }
    return m;
}

// LibreOffice's time over ours. A LibreOffice run stopped at its limit took at least the limit:
// the ratio is then a lower bound, the limit over our time. A run that made no document has none.
QString wallRatio(const Measured &office, const Measured &ours)
{
    if (office.noOutput)
        return QStringLiteral("-");
    if (office.timedOut)
        return QStringLiteral(">%1").arg(office.limit / ours.seconds, 0, 'f', 2);
    return QString::number(office.seconds / ours.seconds, 'f', 2);
}

// The processor time of a stopped run is not known (its program may be gone before it is
// accounted for): no ratio; none either beside a run that made no document.
QString processorRatio(const Measured &office, const Measured &ours)
{
    if (office.timedOut || office.noOutput)
        return QStringLiteral("-");
    return QString::number(office.processor / ours.processor, 'f', 2);
}

struct Summary
{
    QString shape;
    int rows = 0;
    QString cores;
    QString loadBefore;
    QString loadAfter;
    Measured office;
    std::vector<Measured> ours; // in the order of the sources
};

QString joined(const std::vector<Measured> &ours, const std::function<QString(const Measured &)> &field)
{
    QStringList parts;
    for (const Measured &m : ours)
        parts << field(m);
    return parts.join(QStringLiteral(" / "));
}

void printSummary(const std::vector<Summary> &summary, const QStringList &sources)
{
    QStringList names;
    for (const QString &source : sources)
        names << (source == QLatin1String("xlsx") ? QStringLiteral(".xlsx") : QStringLiteral("SQLite"));
    const QString order = names.join(QStringLiteral(" / "));
    std::printf("\nLibreOffice / ours, wall and processor time; ours %s. \">N\": LibreOffice stopped at its "
                "limit of N s, the ratio the limit over our time.\n",
                qPrintable(order));
    std::printf("| shape | rows | cores | ours s | LibreOffice s | ratio | of processor | ours MiB | pages ours / LO "
                "| load before, after | checks |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Summary &line : summary) {
        const QString officeSeconds = line.office.timedOut   ? QStringLiteral("not done in %1").arg(line.office.limit)
                                      : line.office.noOutput ? QStringLiteral("no output, %1").arg(line.office.seconds, 0, 'f', 2)
                                                             : QString::number(line.office.seconds, 'f', 2);
        const QString pages = joined(line.ours, [](const Measured &m) { return QString::number(m.pages); })
                              + QStringLiteral(" / ")
                              + (line.office.timedOut ? QStringLiteral("-") : QString::number(line.office.pages));
        QStringList checks;
        for (int i = 0; i < int(line.ours.size()); ++i) {
            if (!line.ours[size_t(i)].failedCheck.isEmpty())
                checks << QStringLiteral("ours from %1: %2").arg(names.value(i), line.ours[size_t(i)].failedCheck);
        }
        if (!line.office.failedCheck.isEmpty())
            checks << QStringLiteral("LibreOffice: %1").arg(line.office.failedCheck);
        if (line.office.timedOut)
            checks << QStringLiteral("LibreOffice stopped at %1 s").arg(line.office.limit);
        std::printf("| %s | %d | %s | %s | %s | %s | %s | %s | %s | %s, %s | %s |\n", qPrintable(line.shape), line.rows,
                    qPrintable(line.cores),
                    qPrintable(joined(line.ours, [](const Measured &m) { return QString::number(m.seconds, 'f', 2); })),
                    qPrintable(officeSeconds),
                    qPrintable(joined(line.ours, [&](const Measured &m) { return wallRatio(line.office, m); })),
                    qPrintable(joined(line.ours, [&](const Measured &m) { return processorRatio(line.office, m); })),
                    qPrintable(joined(line.ours, [](const Measured &m) { return QString::number(m.peakMiB, 'f', 1); })),
                    qPrintable(pages), qPrintable(line.loadBefore), qPrintable(line.loadAfter),
                    qPrintable(checks.isEmpty() ? QStringLiteral("ok") : checks.join(QStringLiteral("; "))));
    }
}

// With --keep, what was made for a size (the rows from either source, the workbook LibreOffice
// prints) is used again by a later run of that size: a mark beside it says it was made whole.
// Making it for another size takes the marks away first (master-detail's items are one file).
QString madeMark(const QString &shapeFolder, int rows, const QString &what)
{
    return shapeFolder + QStringLiteral("/made-%1-%2").arg(rows).arg(what);
}

bool madeBefore(const QString &keep, const QString &shapeFolder, int rows, const QString &what)
{
    if (keep.isEmpty())
        return false;
    if (QFile::exists(madeMark(shapeFolder, rows, what)))
        return true;
    QDir folder(shapeFolder);
    for (const QString &mark : folder.entryList({QStringLiteral("made-*")}, QDir::Files)) {
        if (!mark.startsWith(QStringLiteral("made-%1-").arg(rows)))
            folder.remove(mark);
    }
    return false;
}

void markMade(const QString &shapeFolder, int rows, const QString &what)
{
    QFile mark(madeMark(shapeFolder, rows, what));
    mark.open(QIODevice::WriteOnly);
}

QStringList listOption(const QString &value)
{
    return value.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

bool python(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(SHAPES_SCRIPT)} + arguments);
    return process.waitForFinished(3600000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--measure") == 0)
        return BenchProcess::measureAlone(argv);
    QTemporaryDir runtime;
    BenchEnv::useOwnRuntime(runtime);
    QApplication app(argc, argv);
    QStringList shapes = ReportShapes::names();
    QList<int> sizes{5000, 50000, 200000};
    QStringList coreSets{QStringLiteral("0"), QStringLiteral("0-3")};
    QStringList sources{QStringLiteral("xlsx"), QStringLiteral("sqlite")};
    int rounds = 3;
    int timeoutSeconds = 3600;
    QString keep;
    QString render = QStringLiteral(TABULON_RENDER);
    const QStringList args = app.arguments();
    bool prepareOnly = false;
    for (int i = 1; i < args.size(); i += 2) {
        const QString &option = args.at(i);
        if (option == QLatin1String("--prepare")) {
            prepareOnly = true;
            --i;
            continue;
        }
        if (i + 1 >= args.size()) {
            std::fprintf(stderr, "option %s without its value\n", qPrintable(option));
            return 2;
        }
        const QString &value = args.at(i + 1);
        if (option == QLatin1String("--shapes")) {
            shapes = listOption(value);
        } else if (option == QLatin1String("--sizes")) {
            sizes.clear();
            for (const QString &size : listOption(value))
                sizes << size.toInt();
        } else if (option == QLatin1String("--cores")) {
            coreSets = value.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        } else if (option == QLatin1String("--rounds")) {
            rounds = std::max(1, value.toInt());
        } else if (option == QLatin1String("--sources")) {
            sources = listOption(value);
        } else if (option == QLatin1String("--timeout")) {
            timeoutSeconds = std::max(10, value.toInt());
        } else if (option == QLatin1String("--render")) {
            render = value;
        } else if (option == QLatin1String("--keep")) {
            keep = value;
        } else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(option));
            return 2;
        }
    }
    for (const QString &shape : qAsConst(shapes)) {
        if (!ReportShapes::names().contains(shape)) {
            std::fprintf(stderr, "unknown shape %s\n", qPrintable(shape));
            return 2;
        }
    }
    QTemporaryDir scratch;
    const QString folder = keep.isEmpty() ? scratch.path() : QDir(keep).absolutePath();
    QDir().mkpath(folder);
    std::printf("cores %s, %d round(s), load average at the start %s\n", qPrintable(coreSets.join(QStringLiteral(" and "))),
                rounds, qPrintable(loadAverage()));
    const QString profile = QStringLiteral("-env:UserInstallation=file://") + folder + QStringLiteral("/profile");
    const QString officeOut = folder + QStringLiteral("/lo");
    QDir().mkpath(officeOut);
    if (prepareOnly && keep.isEmpty()) {
        std::fprintf(stderr, "--prepare makes the rows for a later run with the same --keep folder\n");
        return 2;
    }
    // LibreOffice makes its profile on its first run: not timed.
    if (!prepareOnly
        && (!python({QStringLiteral("print"), QStringLiteral("plain"), folder + QStringLiteral("/warm.xlsx"), QStringLiteral("10")})
            || !BenchProcess::runTool(QStringLiteral("soffice"), {profile, QStringLiteral("--headless"),
                                                                  QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                                                                  QStringLiteral("--outdir"), officeOut,
                                                                  folder + QStringLiteral("/warm.xlsx")}))) {
        std::fprintf(stderr, "LibreOffice does not convert a workbook\n");
        return 1;
    }
    bool allChecked = true;
    std::vector<Summary> summary;
    for (const QString &shape : qAsConst(shapes)) {
        const QString shapeFolder = folder + QLatin1Char('/') + shape;
        QDir().mkpath(shapeFolder);
        const QString templateFile = shapeFolder + QStringLiteral("/report.tbxml");
        if (!ReportShapes::writeTemplate(shape, templateFile, shapeFolder)) {
            std::fprintf(stderr, "cannot make the template of %s\n", qPrintable(shape));
            return 1;
        }
        for (const int rows : qAsConst(sizes)) {
            const QString workbook = shapeFolder + QStringLiteral("/data.xlsx");
            const QString database = shapeFolder + QStringLiteral("/data.db");
            const QString printed = shapeFolder + QStringLiteral("/%1.xlsx").arg(shape);
            const QString count = QString::number(rows);
            const std::vector<std::pair<QString, QStringList>> made{
                {QStringLiteral("xlsx"), {QStringLiteral("data"), shape, workbook, count}},
                {QStringLiteral("sqlite"), {QStringLiteral("data"), shape, database, count}},
                {QStringLiteral("print"), {QStringLiteral("print"), shape, printed, count}}};
            for (const auto &[what, arguments] : made) {
                if (what != QLatin1String("print") && !sources.contains(what))
                    continue;
                if (!madeBefore(keep, shapeFolder, rows, what) && !python(arguments)) {
                    std::fprintf(stderr, "cannot make the rows of %s\n", qPrintable(shape));
                    return 1;
                }
                if (!keep.isEmpty())
                    markMade(shapeFolder, rows, what);
            }
            if (prepareOnly) {
                std::printf("made %s, %d rows, in %s\n", qPrintable(shape), rows, qPrintable(shapeFolder));
                continue;
            }
            std::vector<Side> sides;
            for (const QString &source : qAsConst(sources)) {
                const QString pdf = shapeFolder + QStringLiteral("/ours_%1_%2.pdf").arg(source).arg(rows);
                sides.push_back({QStringLiteral("ours from %1").arg(source == QLatin1String("xlsx") ? QStringLiteral(".xlsx")
                                                                                                  : QStringLiteral("SQLite")),
                                 {render, templateFile,
                                  source == QLatin1String("xlsx") ? workbook : database, QStringLiteral("目录"), pdf},
                                 pdf});
            }
            sides.push_back({QStringLiteral("LibreOffice"),
                             {QStringLiteral("soffice"), profile, QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                              QStringLiteral("pdf"), QStringLiteral("--outdir"), officeOut, printed},
                             officeOut + QStringLiteral("/%1.pdf").arg(shape)});
            const Expected wanted = expected(shape, rows);
            for (const QString &cores : qAsConst(coreSets)) {
                for (Side &side : sides) {
                    side.seconds.clear();
                    side.processor.clear();
                    side.peakKb = 0;
                    side.pages = 0;
                    side.timedOut = false;
                    side.failedCheck.clear();
                }
                const QString loadBefore = loadAverage();
                for (int round = 0; round < rounds; ++round) {
                    for (Side &side : sides) {
                        if (side.timedOut)
                            continue;
                        const bool office = &side == &sides.back();
                        if (!runOnce(side, cores, office ? timeoutSeconds : ourLimit)) {
                            std::fprintf(stderr, "%s failed on %s at %d rows\n", qPrintable(side.name),
                                         qPrintable(shape), rows);
                            return 1;
                        }
                        if (side.timedOut && !office) {
                            std::printf("  FAILED: %s, %s, %d rows: not done within %d s\n", qPrintable(side.name),
                                        qPrintable(shape), rows, ourLimit);
                            return 1;
                        }
                        QString why;
                        if (!side.timedOut && !checked(side, wanted, &why)) {
                            std::printf("  CHECK FAILED: %s, %s, %d rows: %s\n", qPrintable(side.name), qPrintable(shape),
                                        rows, qPrintable(why));
                            side.failedCheck = why;
                            allChecked = false;
                        }
                    }
                }
                Summary line{shape, rows, cores, loadBefore, loadAverage(), {}, {}};
                std::printf("%s, %d rows, cores %s (load average %s before, %s after):\n", qPrintable(shape), rows,
                            qPrintable(cores), qPrintable(line.loadBefore), qPrintable(line.loadAfter));
                const Side &office = sides.back();
                line.office = measured(office, timeoutSeconds);
                for (const Side &side : sides) {
                    if (&side != &office)
                        line.ours.push_back(measured(side, timeoutSeconds));
                    const Measured &m = &side == &office ? line.office : line.ours.back();
                    if (m.timedOut) {
                        std::printf("  %-18s not done within %d s (stopped)\n", qPrintable(side.name), m.limit);
                        continue;
                    }
                    std::printf("  %-18s %8.2f s  %8.2f s of processor  %6d pages  peak %7.1f MiB", qPrintable(side.name),
                                m.seconds, m.processor, m.pages, m.peakMiB);
                    if (&side != &office)
                        std::printf("  ratio %s, of processor %s", qPrintable(wallRatio(line.office, m)),
                                    qPrintable(processorRatio(line.office, m)));
                    std::printf("\n");
                }
                summary.push_back(line);
                std::fflush(stdout);
            }
        }
    }
    printSummary(summary, sources);
    std::printf("load average at the end %s\n", qPrintable(loadAverage()));
    if (!allChecked)
        std::printf("SOME OUTPUTS FAILED THEIR CHECKS\n");
    return allChecked ? 0 : 1;
}
