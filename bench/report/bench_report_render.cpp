// Renders a 5,000-entry catalogue list to PDF with tabulon_render and converts the same openpyxl
// workbook with LibreOffice (soffice --headless --convert-to pdf, a profile of the run's own), each
// as a whole process: one warm-up each, then five timed rounds in which the two sides take turns, so
// that both meet the machine as it is at that moment (on a shared host one processor may run the
// same program half again as long as another). Prints the median seconds, pages and pages per second
// of both sides, the ratio of the medians and the range of the rounds' ratios, and each side's peak
// memory. Both outputs
// are checked: pdfinfo reads their pages, pdftotext finds the first and the last title. Both print
// about as many entries a page: the template's lines are as far apart as LibreOffice's rows, and
// each side's entries per page are printed beside its pages.
// Usage: bench_report_render [entries]
#include "benchenv.h"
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

constexpr int timedRounds = 5;
// Tenths of a millimetre: LibreOffice prints the workbook's default rows about 5.7 mm apart, 46 on
// an A4 page; the template's 265 mm below its page header then holds 46 lines too.
constexpr int rowHeight = 57;

QString output(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(600000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

int pageCount(const QString &pdf)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(output(QStringLiteral("pdfinfo"), {pdf}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The first and the last title (LibreOffice clips the archive numbers to its column's width).
bool holdsEntries(const QString &pdf, int entries)
{
    const QString text = output(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})
                             .normalized(QString::NormalizationForm_KC);
    return text.contains(QStringLiteral("关于第1号档案的整理报告"))
           && text.contains(QStringLiteral("关于第%1号档案的整理报告").arg(entries));
}

struct Side
{
    const char *name;
    QString program;
    QStringList arguments;
    QString pdf;
    std::vector<double> times;
    double seconds = 0;
    int pages = 0;
    long peakKb = 0;
};

// One run of a side, timed when asked; false when it failed or its output is wrong.
bool runOnce(Side &side, int entries, bool timed)
{
    QFile::remove(side.pdf);
    BenchProcess::largestToolKb = 0;
    QElapsedTimer timer;
    timer.start();
    if (!BenchProcess::runTool(side.program, side.arguments, true))
        return false;
    const double seconds = timer.elapsed() / 1000.0;
    side.peakKb = std::max(side.peakKb, BenchProcess::largestToolKb.load());
    if (timed)
        side.times.push_back(seconds);
    return QFile::exists(side.pdf) && holdsEntries(side.pdf, entries);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--measure") == 0)
        return BenchProcess::measureAlone(argv);
    QTemporaryDir runtime;
    BenchEnv::useOwnRuntime(runtime);
    QApplication app(argc, argv);
    const int entries = argc > 1 ? QByteArray(argv[1]).toInt() : 5000;
    QTemporaryDir dir;
    const QString templateFile = dir.filePath(QStringLiteral("catalogue.tbxml"));
    const QString workbook = dir.filePath(QStringLiteral("catalogue.xlsx"));
    if (!CatalogueFixture::writeTemplate(templateFile, rowHeight)
        || !CatalogueFixture::writeWorkbook(QStringLiteral(CATALOGUE_SCRIPT), workbook, entries)) {
        std::fprintf(stderr, "cannot make the template or the workbook\n");
        return 1;
    }
    const QString loOut = dir.filePath(QStringLiteral("lo"));
    QDir().mkpath(loOut);
    Side ours{"tabulon_render", QStringLiteral(TABULON_RENDER),
              {templateFile, workbook, QStringLiteral("目录"), dir.filePath(QStringLiteral("ours.pdf"))},
              dir.filePath(QStringLiteral("ours.pdf"))};
    Side office{"soffice --convert-to pdf", QStringLiteral("soffice"),
                {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                 QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                 QStringLiteral("--outdir"), loOut, workbook},
                QDir(loOut).filePath(QStringLiteral("catalogue.pdf"))};
    for (int round = 0; round <= timedRounds; ++round) {
        for (Side *side : {&ours, &office}) {
            if (!runOnce(*side, entries, round > 0)) {
                std::fprintf(stderr, "%s failed or wrote a wrong file\n", side->name);
                return 1;
            }
        }
    }
    std::vector<double> ratios;
    for (int round = 0; round < timedRounds; ++round)
        ratios.push_back(office.times[size_t(round)] / ours.times[size_t(round)]);
    for (Side *side : {&ours, &office}) {
        side->seconds = median(side->times);
        side->pages = pageCount(side->pdf);
        if (side->pages <= 0) {
            std::fprintf(stderr, "%s wrote no readable pages\n", side->name);
            return 1;
        }
        std::printf("%-26s %7.2f s  %5d pages  %5.1f entries/page  %7.1f pages/s  peak %6.1f MiB\n",
                    side->name, side->seconds, side->pages, double(entries) / side->pages,
                    side->pages / side->seconds, side->peakKb / 1024.0);
    }
    std::printf("%d entries: LibreOffice takes %.2f times as long (rounds %.2f to %.2f; target at least 3)\n",
                entries, office.seconds / ours.seconds, *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    return 0;
}
