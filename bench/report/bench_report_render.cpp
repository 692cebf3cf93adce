// Renders catalogue lists of 5,000, 50,000 and 200,000 entries (page header, column headers on every
// page, "Page N of M" at every foot, the total of the pages under the last entry) to PDF with
// tabulon_render, once from an openpyxl workbook and once from an SQLite table of the same rows,
// beside LibreOffice converting the same workbook (soffice --headless --convert-to pdf, a profile of
// the run's own). Every program runs as a whole process pinned by taskset to the same cores; the
// sides take turns in each round so that all meet the machine as it is at that moment. Prints, for
// every size and side, the median seconds, pages, entries per page, pages per second and peak
// memory (the kernel's account of the child), the ratio LibreOffice / ours, and our memory growth
// per entry between the smallest and the largest size. Every output is checked: pdfinfo reads its
// pages, pdftotext finds the first and the last title; ours must also end on "Page M of M" and
// carry the right total.
// Usage: bench_report_render [--cores 0-3] [--rounds 1] [entries ...]
#include "benchenv.h"
#include "benchpdf.h"
#include "benchprocess.h"
#include "cataloguefixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using BenchPdf::loadAverage;
using BenchPdf::output;
using BenchPdf::pageCount;

// Tenths of a millimetre: LibreOffice prints the workbook's default rows about 5.7 mm apart, 46 on
// an A4 page; below the template's page header and above its page footer, 55 apart hold about as
// many.
constexpr int rowHeight = 55;

QString pdfText(const QString &pdf, const QStringList &options = {})
{
    // Some ideographs of the CJK face come back as their Kangxi radical twins: folded back.
    return output(QStringLiteral("pdftotext"), options + QStringList{pdf, QStringLiteral("-")})
        .normalized(QString::NormalizationForm_KC);
}

// The first and the last title (LibreOffice clips the archive numbers to its column's width).
bool holdsEntries(const QString &pdf, int entries)
{
    const QString text = pdfText(pdf);
    return text.contains(QStringLiteral("关于第1号档案的整理报告"))
           && text.contains(QStringLiteral("关于第%1号档案的整理报告").arg(entries));
}

// Our last page: the last entry, the total of the pages, and "Page M of M".
bool endsRight(const QString &pdf, int entries, int pages)
{
    const QString last = QString::number(pages);
    const QString text = pdfText(pdf, {QStringLiteral("-f"), last, QStringLiteral("-l"), last});
    qint64 total = 0;
    for (int i = 1; i <= entries; ++i)
        total += i % 97 + 1;
    return text.contains(QStringLiteral("A001-%1").arg(entries, 5, 10, QLatin1Char('0')))
           && text.contains(QStringLiteral("Total %1").arg(total))
           && text.contains(QStringLiteral("Page %1 of %1").arg(pages));
}

struct Side
{
    const char *name;
    QStringList command;
    QString pdf;
    bool ours;
    std::vector<double> times;
    long peakKb = 0;
    int pages = 0;
};

bool runOnce(Side &side, const QString &cores, int entries, bool timed)
{
    QFile::remove(side.pdf);
    BenchProcess::largestToolKb = 0;
    QElapsedTimer timer;
    timer.start();
    if (!BenchProcess::runTool(QStringLiteral("taskset"), QStringList{QStringLiteral("-c"), cores} + side.command, true))
        return false;
    const double seconds = timer.elapsed() / 1000.0;
    if (!timed)
        return QFile::exists(side.pdf);
    side.times.push_back(seconds);
    side.peakKb = std::max(side.peakKb, BenchProcess::largestToolKb.load());
    side.pages = pageCount(side.pdf);
    return side.pages > 0 && holdsEntries(side.pdf, entries) && (!side.ours || endsRight(side.pdf, entries, side.pages));
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--measure") == 0)
        return BenchProcess::measureAlone(argv);
    QTemporaryDir runtime;
    BenchEnv::useOwnRuntime(runtime);
    QApplication app(argc, argv);
    QString cores = QStringLiteral("0-3");
    int rounds = 1;
    std::vector<int> sizes;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--cores") && i + 1 < args.size())
            cores = args.at(++i);
        else if (args.at(i) == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = std::max(1, args.at(++i).toInt());
        else
            sizes.push_back(args.at(i).toInt());
    }
    if (sizes.empty())
        sizes = {5000, 50000, 200000};
    std::printf("cores %s, %d round(s) a size, load average at the start %s\n", qPrintable(cores), rounds,
                qPrintable(loadAverage()));

    QTemporaryDir dir;
    // For profiling one side alone: the template, the data and the outputs stay.
    if (qEnvironmentVariableIsSet("BENCH_KEEP_FILES")) {
        dir.setAutoRemove(false);
        std::printf("files kept in %s\n", qPrintable(dir.path()));
    }
    const QString templateFile = dir.filePath(QStringLiteral("catalogue.tbxml"));
    if (!CatalogueFixture::writeTemplate(templateFile, rowHeight)) {
        std::fprintf(stderr, "cannot make the template\n");
        return 1;
    }
    const QString profile = QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile"));
    const QString loOut = dir.filePath(QStringLiteral("lo"));
    QDir().mkpath(loOut);
    long smallestPeakKb = 0;
    for (size_t n = 0; n < sizes.size(); ++n) {
        const int entries = sizes[n];
        const QString workbook = dir.filePath(QStringLiteral("catalogue.xlsx"));
        const QString database = dir.filePath(QStringLiteral("catalogue.db"));
        QFile::remove(database);
        if (!CatalogueFixture::writeWorkbook(QStringLiteral(CATALOGUE_SCRIPT), workbook, entries)
            || !CatalogueFixture::writeWorkbook(QStringLiteral(CATALOGUE_SCRIPT), database, entries)) {
            std::fprintf(stderr, "cannot make the workbook or the database\n");
            return 1;
        }
        Side fromSheet{"tabulon_render .xlsx",
                       {QStringLiteral(TABULON_RENDER), templateFile, workbook, QStringLiteral("目录"),
                        dir.filePath(QStringLiteral("ours.pdf"))},
                       dir.filePath(QStringLiteral("ours.pdf")), true};
        Side fromTable{"tabulon_render SQLite",
                       {QStringLiteral(TABULON_RENDER), templateFile, database, QStringLiteral("目录"),
                        dir.filePath(QStringLiteral("ours_db.pdf"))},
                       dir.filePath(QStringLiteral("ours_db.pdf")), true};
        Side office{"soffice --convert-to pdf",
                    {QStringLiteral("soffice"), profile, QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                     QStringLiteral("pdf"), QStringLiteral("--outdir"), loOut, workbook},
                    QDir(loOut).filePath(QStringLiteral("catalogue.pdf")), false};
        const std::vector<Side *> sides{&fromSheet, &fromTable, &office};
        // The first size warms both programs (LibreOffice makes its profile then).
        for (int round = n == 0 ? -1 : 0; round < rounds; ++round) {
            for (Side *side : sides) {
                if (!runOnce(*side, cores, entries, round >= 0)) {
                    std::fprintf(stderr, "%s failed or wrote a wrong file at %d entries\n", side->name, entries);
                    return 1;
                }
            }
        }
        std::printf("%d entries (load average %s):\n", entries, qPrintable(loadAverage()));
        for (Side *side : sides) {
            const double seconds = BenchEnv::median(side->times);
            std::printf("  %-24s %8.2f s  %6d pages  %5.1f entries/page  %7.1f pages/s  peak %7.1f MiB\n", side->name,
                        seconds, side->pages, double(entries) / side->pages, side->pages / seconds,
                        side->peakKb / 1024.0);
        }
        const double officeSeconds = BenchEnv::median(office.times);
        std::printf("  ratio LibreOffice / ours: %.2f from the workbook, %.2f from SQLite (target at least 1)\n",
                    officeSeconds / BenchEnv::median(fromSheet.times), officeSeconds / BenchEnv::median(fromTable.times));
        const long peakKb = std::max(fromSheet.peakKb, fromTable.peakKb);
        if (n == 0)
            smallestPeakKb = peakKb;
        else
            std::printf("  our memory growth from %d entries: %.0f bytes an entry (target under 1024)\n", sizes[0],
                        (peakKb - smallestPeakKb) * 1024.0 / (entries - sizes[0]));
        std::fflush(stdout);
    }
    std::printf("load average at the end %s\n", qPrintable(loadAverage()));
    return 0;
}
