// Prints the figures of the statistics and PDF tools, one core on both sides of each comparison
// (the tools' jobs run on one thread; ImageMagick limited to one thread here and in the tools
// started from here):
// - the folder statistics counting 10,000 A4 300-dpi pages (JPEG colour and grey, bilevel TIFF;
//   ten distinct pages, linked into 100 folders of 100) beside `identify -ping` reading the same
//   files (target: 300 headers/s or more);
// - the page extraction writing 100 pages at 300 dpi as JPEG from ten img2pdf PDFs of ten pages,
//   beside `pdftoppm -r 300 -jpeg` on the same PDFs (target: within 1.5x of pdftoppm);
// - the PDF statistics checking 1,000 PDFs (image-only by img2pdf and text by Qt's writer, 1 to 5
//   pages) beside `pdfinfo` on each (target: 50 PDFs/s or more).
// Every output is checked: counts against the files, page pictures by their size, page counts
// against pdfinfo's.
#include "benchpages.h"
#include "../imaging/benchthreads.h"
#include "folderstatistics.h"
#include "imagemagickhelper.h"
#include "pdfpageextraction.h"
#include "pdfstatistics.h"
#include "toolfixtures.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <atomic>

#include <unistd.h>

namespace {

QTextStream out(stdout);

constexpr int imageFolders = 100;
constexpr int imagesPerFolder = 100;
constexpr int extractionPdfs = 10;
constexpr int pagesPerPdf = 10;
constexpr int checkedPdfs = 1000;

// A program's standard output; stops the benchmark when it fails.
QByteArray runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        out << program << " failed: " << process.readAllStandardError() << Qt::endl;
        ::exit(1);
    }
    return process.readAllStandardOutput();
}

void row(const QString &what, double ours, double theirs, const QString &tool, int units, const QString &unit)
{
    out << what << ": " << QString::number(ours, 'f', 2) << " s (" << QString::number(units / ours, 'f', 1) << ' '
        << unit << "/s), " << tool << ' ' << QString::number(theirs, 'f', 2) << " s ("
        << QString::number(units / theirs, 'f', 1) << ' ' << unit << "/s), ratio " << QString::number(ours / theirs, 'f', 2)
        << Qt::endl;
}

// Ten distinct archive pages: colour and grey JPEG, bilevel TIFF.
QStringList makePages(const QString &folder)
{
    QStringList pages;
    for (int i = 0; i < 10; ++i) {
        const BenchPages::Kind kind = BenchPages::kindOf(i);
        const QImage page = BenchPages::asKind(BenchPages::typedPage(i), kind);
        const QString path = folder + QStringLiteral("/page%1.%2").arg(i).arg(kind == BenchPages::Bilevel ? "tif" : "jpg");
        QImageWriter writer(path);
        if (kind != BenchPages::Bilevel)
            writer.setQuality(85);
        else
            writer.setCompression(1);
        writer.write(page);
        pages << path;
    }
    return pages;
}

void benchStatistics(const QString &work, const QStringList &pages)
{
    const QString root = work + QStringLiteral("/tree");
    QStringList files;
    for (int f = 0; f < imageFolders; ++f) {
        const QString folder = root + QStringLiteral("/vol%1").arg(f, 3, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        for (int i = 0; i < imagesPerFolder; ++i) {
            const QString source = pages.at(i % pages.size());
            const QString name = folder + QStringLiteral("/%1.%2").arg(i, 4, 10, QLatin1Char('0')).arg(QFileInfo(source).suffix());
            if (::link(QFile::encodeName(source).constData(), QFile::encodeName(name).constData()) != 0)
                QFile::copy(source, name);
            files << name;
        }
    }
    // Hard links: the same inodes for both sides, read from the page cache after a first pass.
    FolderStatistics warm;
    warm.reset(QStringLiteral("tree"), root, 20, true, {});
    warm.run();

    QElapsedTimer timer;
    timer.start();
    FolderStatistics run;
    run.reset(QStringLiteral("tree"), root, 20, true, {});
    run.run();
    const double ours = timer.nsecsElapsed() / 1e9;

    timer.restart();
    int lines = 0;
    for (int first = 0; first < files.size(); first += 500) {
        const QStringList batch = files.mid(first, 500);
        lines += runTool(QStringLiteral("identify"), QStringList{QStringLiteral("-ping"), QStringLiteral("-format"),
                                                                 QStringLiteral("%w %h %x %y %U\\n")} + batch)
                     .count('\n');
    }
    const double theirs = timer.nsecsElapsed() / 1e9;
    row(QStringLiteral("folder statistics, 10,000 headers"), ours, theirs, QStringLiteral("identify -ping"),
        files.size(), QStringLiteral("headers"));
    const bool checked = run.totalFileCount == files.size() && lines == files.size() && run.errFiles.isEmpty()
                         && run.pageTypeCount(QStringLiteral("A4")) == files.size();
    out << "  checked: " << run.totalFileCount << " counted, all A4: " << (checked ? "yes" : "NO") << ", identify "
        << lines << " lines" << Qt::endl;
}

// Every JPEG below folder and whether each is a 300-dpi A4 picture.
int a4Pictures(const QString &folder, int *total)
{
    int good = 0;
    *total = 0;
    QDirIterator it(folder, {QStringLiteral("*.jpg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        ++*total;
        if (QImageReader(it.next()).size() == QSize(2480, 3508))
            ++good;
    }
    return good;
}

void benchExtraction(const QString &work, const QStringList &pages)
{
    const QString pdfs = work + QStringLiteral("/extract");
    QDir().mkpath(pdfs);
    QStringList jpegs;
    for (const QString &page : pages) {
        if (page.endsWith(QLatin1String(".jpg")))
            jpegs << page;
    }
    QStringList made;
    for (int p = 0; p < extractionPdfs; ++p) {
        QStringList sources;
        for (int i = 0; i < pagesPerPdf; ++i)
            sources << jpegs.at((p + i) % jpegs.size());
        made << pdfs + QStringLiteral("/A%1.pdf").arg(p, 3, 10, QLatin1Char('0'));
        runTool(QStringLiteral("img2pdf"), sources + QStringList{QStringLiteral("-o"), made.last()});
    }

    const QString ourOut = work + QStringLiteral("/extract_ours");
    const QString toolOut = work + QStringLiteral("/extract_pdftoppm");
    QDir().mkpath(ourOut);
    QDir().mkpath(toolOut);
    QElapsedTimer timer;
    timer.start();
    std::atomic<bool> cancelled{false};
    PdfPageExtraction extraction(stPdfPageNaming(), cancelled);
    extraction.extractFolder(pdfs, ourOut, PdfPageExtraction::Jpg, 300, false);
    const double ours = timer.nsecsElapsed() / 1e9;

    timer.restart();
    for (const QString &pdf : made)
        runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-jpeg"), pdf,
                                            toolOut + QLatin1Char('/') + QFileInfo(pdf).baseName()});
    const double theirs = timer.nsecsElapsed() / 1e9;
    const int units = extractionPdfs * pagesPerPdf;
    row(QStringLiteral("page extraction, 100 pages at 300 dpi as JPEG"), ours, theirs,
        QStringLiteral("pdftoppm -r 300 -jpeg"), units, QStringLiteral("pages"));
    int ourTotal = 0;
    int toolTotal = 0;
    const int ourGood = a4Pictures(ourOut, &ourTotal);
    const int toolGood = a4Pictures(toolOut, &toolTotal);
    out << "  checked: ours " << ourGood << '/' << ourTotal << " A4 at 300 dpi, pdftoppm " << toolGood << '/' << toolTotal
        << Qt::endl;
}

void benchPdfStatistics(const QString &work, const QStringList &pages)
{
    const QString sources = work + QStringLiteral("/pdfsources");
    const QString root = work + QStringLiteral("/pdfs");
    QDir().mkpath(sources);
    QStringList distinct;
    // Image-only PDFs of 1 to 5 small pictures (their text is probed on every page), and text PDFs.
    for (int n = 1; n <= 5; ++n) {
        QStringList pictures;
        for (int i = 0; i < n; ++i) {
            const QString picture = sources + QStringLiteral("/small%1_%2.jpg").arg(n).arg(i);
            QImageReader reader(pages.at(i));
            reader.setScaledSize(QSize(620, 877));
            reader.read().save(picture, "JPG");
            pictures << picture;
        }
        distinct << sources + QStringLiteral("/images%1.pdf").arg(n);
        runTool(QStringLiteral("img2pdf"), pictures + QStringList{QStringLiteral("-o"), distinct.last()});
        distinct << ToolFixtures::textPdf(sources + QStringLiteral("/text%1.pdf").arg(n), n);
    }
    QStringList files;
    for (int i = 0; i < checkedPdfs; ++i) {
        const QString folder = root + QStringLiteral("/vol%1").arg(i / 100, 2, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        files << folder + QStringLiteral("/%1.pdf").arg(i, 4, 10, QLatin1Char('0'));
        QFile::copy(distinct.at(i % distinct.size()), files.last());
    }

    QElapsedTimer timer;
    timer.start();
    std::atomic<bool> cancelled{false};
    PdfStatistics statistics(cancelled);
    statistics.scan(root, true);
    const double ours = timer.nsecsElapsed() / 1e9;

    timer.restart();
    qint64 toolPages = 0;
    for (const QString &file : files) {
        for (const QByteArray &line : runTool(QStringLiteral("pdfinfo"), {file}).split('\n')) {
            if (line.startsWith("Pages:"))
                toolPages += line.mid(6).trimmed().toLongLong();
        }
    }
    const double theirs = timer.nsecsElapsed() / 1e9;
    row(QStringLiteral("PDF statistics, 1,000 PDFs"), ours, theirs, QStringLiteral("pdfinfo"), files.size(),
        QStringLiteral("PDFs"));
    int layered = 0;
    for (const stPdfInfo &info : statistics.records)
        layered += info.doubleLayer ? 1 : 0;
    out << "  checked: " << statistics.records.size() << " PDFs, " << statistics.totalPages() << " pages (pdfinfo "
        << toolPages << "), " << layered << " with text: "
        << (statistics.records.size() == files.size() && statistics.totalPages() == toolPages && layered == files.size() / 2
                ? "yes"
                : "NO")
        << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    limitImageThreads(1, VORN_BIN_DIR "/magick");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
    ImageMagickHelper::initImageLibrary(argv[0]);
    QTemporaryDir work;
    const QString pagesFolder = work.path() + QStringLiteral("/pages");
    QDir().mkpath(pagesFolder);
    const QStringList pages = makePages(pagesFolder);
    out << "one core on both sides; A4 pages at 300 dpi" << Qt::endl;
    benchStatistics(work.path(), pages);
    benchExtraction(work.path(), pages);
    benchPdfStatistics(work.path(), pages);
    return 0;
}
