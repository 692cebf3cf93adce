// Prints the figures of the quality-check match run at archive scale, in one run: 5,000 image
// folders (3 JPEGs each) matched against their catalogue beside one `find` listing and counting
// the same folders, and 1,000 five-page PDFs matched beside `qpdf --show-npages` on each PDF. Both
// sides run one after another on one core; both outputs are checked (every count must agree with
// the catalogue). Targets: images under 10 s, PDFs under 30 s and no slower than qpdf.
#include "benchpeer.h"
#include "qcmatch.h"
#include "xlsxdocument.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// These sizes build the fixtures, fill the catalogue and serve as the expected values of the
// checks, so a changed size stays consistent. The limits of 10 s and 30 s are literals in the two
// bench functions and do not scale with them.
constexpr int folders = 5000;
constexpr int imagesPerFolder = 3;
constexpr int pdfs = 1000;
constexpr int pdfPages = 5;

QTextStream out(stdout);

using BenchPeer::run;

// Pads to five digits, so 0 gives F00000 and 4999 gives F04999. The same name goes into the
// catalogue and onto the folder or PDF, which is what lets the two be matched.
QString itemName(int i)
{
    return QStringLiteral("F%1").arg(i, 5, 10, QLatin1Char('0'));
}

// Row 1 holds the headings and item i lands on row i + 2, so 5,000 items fill rows 2 to 5001.
// Every item is given the same page count.
bool writeCatalogue(const QString &path, int rows, int pages)
{
    Xlsx::Document book;
    book.addSheet(QStringLiteral("目录"));
    book.write(1, 1, QStringLiteral("档号"));
    book.write(1, 2, QStringLiteral("页数"));
    for (int i = 0; i < rows; ++i) {
        book.write(i + 2, 1, itemName(i));
        book.write(i + 2, 2, pages);
    }
    return book.saveAs(path);
}

// The sheet name, headings and column numbers (counted from 1) repeat what writeCatalogue writes;
// change both together.
QcMatch::Request request(const QString &work, const QString &book, QcMatch::OriginalType type)
{
    QcMatch::Request r;
    r.workPath = work;
    r.workbookPath = book;
    r.sheetName = QStringLiteral("目录");
    r.archiveNoColumn = QStringLiteral("档号");
    r.pageCountColumn = QStringLiteral("页数");
    r.matchRule = QStringLiteral("档号");
    r.type = type;
    r.traditional = false;
    r.headerNames = QStringList{QStringLiteral("档号"), QStringLiteral("页数")};
    r.headerColumns = {{QStringLiteral("档号"), 1}, {QStringLiteral("页数"), 2}};
    return r;
}

// The run, timed; false unless every entry was read and agreed with its original.
bool timedMatch(const QcMatch::Request &r, int expectedRows, double *seconds)
{
    QcMatch::State state;
    QElapsedTimer timer;
    timer.start();
    const QcMatch::End end = QcMatch::run(r, state);
    *seconds = timer.nsecsElapsed() / 1e9;
    // An empty result list alone would also fit a run that read nothing, so the row count has to
    // match as well.
    const bool ok = end == QcMatch::End::Completed && state.entryRows.size() == expectedRows
                    && state.qcResults.isEmpty();
    if (!ok)
        out << "match run wrong: rows " << state.entryRows.size() << ", failures " << state.errorMessages.size()
            << Qt::endl;
    return ok;
}

bool benchImages(const QString &root)
{
    const QString work = root + QStringLiteral("/images");
    // One small JPEG is encoded once and then copied, as 0.jpg to 2.jpg, into each folder; this
    // happens before any timer starts.
    QImage page(64, 90, QImage::Format_RGB32);
    page.fill(Qt::white);
    const QString first = root + QStringLiteral("/page.jpg");
    if (!page.save(first, "jpg"))
        return false;
    for (int i = 0; i < folders; ++i) {
        const QString folder = work + QLatin1Char('/') + itemName(i);
        QDir().mkpath(folder);
        for (int p = 0; p < imagesPerFolder; ++p)
            QFile::copy(first, folder + QStringLiteral("/%1.jpg").arg(p));
    }
    const QString book = root + QStringLiteral("/images.xlsx");
    if (!writeCatalogue(book, folders, imagesPerFolder))
        return false;

    double ours = 0;
    if (!timedMatch(request(work, book, QcMatch::OriginalType::Images), folders, &ours))
        return false;

    QElapsedTimer timer;
    timer.start();
    QByteArray listing;
    // Depth 2 is exactly work/F00000/0.jpg, so only files directly inside the item folders are
    // listed.
    if (!run(QStringLiteral("find"), {work, QStringLiteral("-mindepth"), QStringLiteral("2"), QStringLiteral("-maxdepth"),
                                      QStringLiteral("2"), QStringLiteral("-type"), QStringLiteral("f"),
                                      QStringLiteral("-iname"), QStringLiteral("*.jpg")},
             &listing))
        return false;
    // Tallies by the path up to the last slash: F00012/0.jpg and F00012/1.jpg both count for
    // F00012. The empty piece after the final newline is skipped. The tally is part of find's
    // time, since the match has to count too.
    QHash<QByteArray, int> perFolder;
    for (const QByteArray &line : listing.split('\n'))
        if (!line.isEmpty())
            ++perFolder[line.left(line.lastIndexOf('/'))];
    const double peer = timer.nsecsElapsed() / 1e9;
    // Both tests are needed: find lists files only, so a folder without images is missing from the
    // hash, while one with too few shows up in its count.
    bool agree = perFolder.size() == folders;
    for (int count : perFolder)
        agree = agree && count == imagesPerFolder;
    if (!agree) {
        out << "find listed " << perFolder.size() << " folders" << Qt::endl;
        return false;
    }
    out << "image folders: " << folders << " matched in " << ours << " s (target < 10 s); find counting them "
        << peer << " s" << Qt::endl;
    // Only the fixed limit decides here; find's time is printed for comparison.
    return ours < 10;
}

bool benchPdfs(const QString &root)
{
    const QString work = root + QStringLiteral("/pdfs");
    QDir().mkpath(work);
    QStringList images;
    QImage page(200, 280, QImage::Format_RGB32);
    page.fill(Qt::white);
    for (int p = 0; p < pdfPages; ++p) {
        images << root + QStringLiteral("/p%1.png").arg(p);
        if (!page.save(images.last(), "png"))
            return false;
    }
    const QString first = root + QStringLiteral("/first.pdf");
    // img2pdf makes one page of each PNG, so the PDF gets its five pages from the five images.
    // That single file is then copied for every catalogue entry.
    if (!run(QStringLiteral("img2pdf"), images + QStringList{QStringLiteral("-o"), first}))
        return false;
    QStringList paths;
    for (int i = 0; i < pdfs; ++i) {
        paths << work + QLatin1Char('/') + itemName(i) + QStringLiteral(".pdf");
        QFile::copy(first, paths.last());
    }
    const QString book = root + QStringLiteral("/pdfs.xlsx");
    if (!writeCatalogue(book, pdfs, pdfPages))
        return false;

    double ours = 0;
    if (!timedMatch(request(work, book, QcMatch::OriginalType::Pdf), pdfs, &ours))
        return false;

    QElapsedTimer timer;
    timer.start();
    // Starts one qpdf process per PDF and waits for it, so the peer time includes 1,000 program
    // starts. Output that is not a number converts to 0 and fails the comparison.
    for (const QString &path : paths) {
        QByteArray pages;
        if (!run(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), path}, &pages)
            || pages.trimmed().toInt() != pdfPages) {
            out << "qpdf disagrees on " << path << Qt::endl;
            return false;
        }
    }
    const double peer = timer.nsecsElapsed() / 1e9;
    // The ratio is peer over ours, so above 1 the match is the faster: 12 s against 4 s prints 3x.
    out << "PDFs: " << pdfs << " of " << pdfPages << " pages matched in " << ours
        << " s (target < 30 s); qpdf --show-npages on each " << peer << " s; ratio " << peer / ours << "x"
        << Qt::endl;
    return ours < 30 && ours <= peer;
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the QApplication is constructed, which picks its platform plugin then;
    // the benchmark so runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The run logs one line per failure only; keep the figures readable.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    // Both results are stored before they are combined, so the PDF figures are printed even when
    // the image part fails.
    const bool images = benchImages(root.path());
    const bool documents = benchPdfs(root.path());
    out << (images && documents ? "all targets met" : "a target was missed or an output was wrong") << Qt::endl;
    return images && documents ? 0 : 1;
}
