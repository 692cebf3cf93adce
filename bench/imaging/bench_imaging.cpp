// Page throughput of the image library against the nearest Debian tools, like with like: the same
// corpus of A4 pages at 300 dpi with real text (colour JPEG, grey JPEG and bilevel PNG, each turned
// by up to 3 degrees, every other one with black scan borders), the same work, and each tool run as
// as many processes side by side as our library uses threads. Every output is checked: page count,
// compression and resolution of the documents, and the skew of deskewed pages measured by a
// projection profile of its own (at most 0.5° left on every page); a ratio is printed only where
// both outputs passed their checks. Each side starts with nothing left for the disk to write, and a
// tool's PDF is synced to disk as our writer syncs its own. Beside the wall times it prints the
// processor time of each side. The PDF stage runs each shape (the corpus, each kind of page alone,
// and a volume five times as long) in three rounds into new files, the side that goes first taking
// turns, and ends with the median ratios of each shape beside every round's; beside img2pdf (the
// headline) it runs a peer of equal work: each JPEG page re-encoded progressive by jpegtran as ours
// are, then img2pdf, as many processes side by side.
//
//   bench_imaging [pages] [threads] [stage]   (200 pages, all cores, all stages by default; the
//                                             stages are deskew, borders, pdf, tiff)
//   bench_imaging --pdf threads out.pdf images...   our images-to-PDF writer alone on the files
//                                             given, to profile it without making a corpus; it
//                                             prints the writer's time
//   bench_imaging --deskew threads folder images...  our deskew of each page alone, the pages
//                                             written into the folder given
//   bench_imaging --corpus pages folder       the corpus alone, made into the folder given, to
//                                             profile a stage on it
#include "benchpages.h"
#include "benchprocess.h"
#include "benchthreads.h"
#include "imageconversions.h"
#include "imagehelper.h"
#include "imagemagickhelper.h"
#include "imagesettings.h"
#include "testpages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextStream>
#include <QThread>
#include <QtConcurrent>

#include <opencv2/imgcodecs.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>

namespace {

QTextStream out(stdout);

using BenchPages::Bilevel;
using BenchPages::Colour;
using BenchPages::Grey;
using BenchPages::kindOf;
using BenchProcess::largestToolKb;
using BenchProcess::measureAlone;
using BenchProcess::runTool;
using BenchProcess::sideBySide;

double turnOf(int index)
{
    return ((index * 37) % 61 - 30) / 10.0;
}

// A typed page turned by its skew; every other one pushed into the scanner's corner (black along its
// left and top edges).
cv::Mat corpusPage(int index)
{
    const QImage page = BenchPages::typedPage(index).convertToFormat(QImage::Format_RGB888);
    cv::Mat bgr;
    cv::cvtColor(cv::Mat(page.height(), page.width(), CV_8UC3, const_cast<uchar *>(page.constBits()),
                         size_t(page.bytesPerLine())),
                 bgr, cv::COLOR_RGB2BGR);
    const cv::Mat turned = TestPages::turned(bgr, turnOf(index));
    return index % 2 == 0 ? TestPages::onBlackField(turned, 0, 60, true) : turned;
}

QString suffixOf(int index)
{
    return kindOf(index) == Bilevel ? QStringLiteral("png") : QStringLiteral("jpg");
}

void savePage(const cv::Mat &bgr, int index, const QString &path)
{
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    const QImage page = BenchPages::asKind(
        QImage(rgb.data, rgb.cols, rgb.rows, int(rgb.step), QImage::Format_RGB888).copy(), kindOf(index));
    page.save(path, nullptr, kindOf(index) == Bilevel ? -1 : 85);
}

QStringList makeCorpus(const QString &folder, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << QStringLiteral("%1/page%2.%3").arg(folder).arg(i + 1, 4, 10, QLatin1Char('0')).arg(suffixOf(i));
    QtConcurrent::blockingMap(paths, [&paths](const QString &path) {
        const int index = paths.indexOf(path);
        savePage(corpusPage(index), index, path);
    });
    return paths;
}

// count pages taken from the corpus's pages that are chosen, one after the other and again from the
// first when they run out; each a file of its own, read on its own.
QStringList copiesOf(const QStringList &corpus, const QString &folder, int count, const std::function<bool(int)> &chosen)
{
    QStringList taken;
    for (int i = 0; i < corpus.size(); ++i) {
        if (chosen(i))
            taken << corpus.at(i);
    }
    QDir().mkpath(folder);
    QStringList pages;
    for (int i = 0; i < count && !taken.isEmpty(); ++i) {
        pages << QStringLiteral("%1/page%2.%3").arg(folder).arg(i + 1, 5, 10, QLatin1Char('0')).arg(QFileInfo(taken.at(i % taken.size())).suffix());
        QFile::copy(taken.at(i % taken.size()), pages.last());
    }
    return pages;
}

// count pages of one kind (copies of the corpus's pages of that kind).
QStringList pagesOfKind(const QStringList &corpus, const QString &folder, int count, BenchPages::Kind kind)
{
    return copiesOf(corpus, folder, count, [kind](int i) { return kindOf(i) == kind; });
}

// The pages split into as many runs of consecutive pages as there are threads.
QList<QStringList> shares(const QStringList &pages)
{
    const int count = std::max(1, std::min(int(pages.size()), QThreadPool::globalInstance()->maxThreadCount()));
    QList<QStringList> parts;
    for (int i = 0; i < count; ++i) {
        const int from = int(pages.size()) * i / count;
        const int to = int(pages.size()) * (i + 1) / count;
        parts << pages.mid(from, to - from);
    }
    return parts;
}

// Processor time of this process and of every child it has waited for (the tool processes, and our
// own TIFF merge run apart), in seconds.
double processorSeconds()
{
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        total += usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

struct Timing
{
    double wall = 0;
    double processor = 0;
};

// Wall time and processor time of the work: the processor time shows the cores each side really
// used, and depends far less than the wall time on what else runs on the machine.
Timing timed(const std::function<bool()> &work, bool &ok)
{
    QElapsedTimer timer;
    const double before = processorSeconds();
    timer.start();
    ok = work();
    return Timing{timer.nsecsElapsed() / 1e9, processorSeconds() - before};
}

struct Check
{
    bool ok = true;
    QString text;
};

// Each side starts with nothing left for the disk to write: otherwise the side run first waits for
// the corpus just made (hundreds of megabytes at 800 pages) and the other for the first side's files
// wherever either forces its files out.
void settleDisk()
{
    ::sync();
}

// What one comparison gave: the ratios of the tool's times to ours, where both outputs passed.
struct Compared
{
    bool compared = false;
    double wall = 0;
    double processor = 0;
};

// One side of a comparison: what it runs and how its output is checked.
struct Side
{
    QString name;
    std::function<bool()> run;
    std::function<Check()> check;
};

// Runs our side and each peer's, starting with the side numbered first (0 ours, then the peers in
// turn: the side run later may find the disk busier or its caches warmer), and prints their times
// and checks; the ratios of each peer's times to ours, in the peers' order.
QList<Compared> compare(const QString &stage, int pages, const Side &ours, const QList<Side> &peers, int first = 0)
{
    QList<Side> sides{ours};
    sides << peers;
    QVector<bool> ok(sides.size(), false);
    QVector<Timing> times(sides.size());
    QVector<Check> checks(sides.size());
    for (int k = 0; k < sides.size(); ++k) {
        const int i = (first + k) % int(sides.size());
        settleDisk();
        bool done = false;
        times[i] = timed(sides.at(i).run, done);
        ok[i] = done;
        checks[i] = sides.at(i).check();
    }
    const auto passed = [&](int i) { return ok.at(i) && checks.at(i).ok; };
    QList<Compared> compared;
    for (int p = 1; p < sides.size(); ++p) {
        // A ratio compares like with like only when both sides did the work: none where an output
        // failed its check.
        const bool both = passed(0) && passed(p);
        const auto ratio = [both](double value) {
            return both ? QString("ratio %1x").arg(value, 0, 'f', 2) : QString("no ratio (an output failed its check)");
        };
        const Timing &tool = times.at(p);
        const Timing &mine = times.at(0);
        const QString &toolName = sides.at(p).name;
        out << QString("%1  ours %2 pages/s (%3 s)%4   %5 %6 pages/s (%7 s)%8   %9\n")
                   .arg(stage, -16)
                   .arg(pages / mine.wall, 0, 'f', 2)
                   .arg(mine.wall, 0, 'f', 3)
                   .arg(passed(0) ? "" : " FAILED")
                   .arg(toolName)
                   .arg(pages / tool.wall, 0, 'f', 2)
                   .arg(tool.wall, 0, 'f', 3)
                   .arg(passed(p) ? "" : " FAILED")
                   .arg(ratio(tool.wall / mine.wall));
        out << QString("    processor time: ours %1 s (%2 cores busy), %3 %4 s (%5 cores busy), %6\n")
                   .arg(mine.processor, 0, 'f', 2)
                   .arg(mine.processor / mine.wall, 0, 'f', 1)
                   .arg(toolName)
                   .arg(tool.processor, 0, 'f', 2)
                   .arg(tool.processor / tool.wall, 0, 'f', 1)
                   .arg(ratio(tool.processor / mine.processor));
        out << QString("    checked: ours %1; %2 %3\n").arg(checks.at(0).text, toolName, checks.at(p).text);
        compared << Compared{both, tool.wall / mine.wall, tool.processor / mine.processor};
    }
    out.flush();
    return compared;
}

// Our side against one tool, ours first unless told otherwise.
Compared report(const QString &stage, int pages, const std::function<bool()> &ours, const std::function<Check()> &checkOurs,
                const QString &toolName, const std::function<bool()> &tool, const std::function<Check()> &checkTool,
                bool oursFirst = true)
{
    return compare(stage, pages, Side{"ours", ours, checkOurs}, {Side{toolName, tool, checkTool}}, oursFirst ? 0 : 1).first();
}

using BenchProcess::syncedToDisk;

QString loadAverage()
{
    QFile load("/proc/loadavg");
    load.open(QIODevice::ReadOnly);
    return QString::fromLatin1(load.readAll()).section(' ', 0, 2);
}

QString outputPath(const QString &folder, const QString &page)
{
    return folder + "/" + QFileInfo(page).fileName();
}

// Runs one page operation of ours over all pages side by side as the batch processing does it:
// each file read as it is stored (a grey page as one channel), the result written in the file's
// format and kind (colour, grey or bilevel), as the tool writes it in the file's format and kind.
bool eachPage(const QStringList &pages, const QString &folder, const std::function<cv::Mat(const cv::Mat &)> &operation)
{
    std::atomic<int> failures{0};
    QtConcurrent::blockingMap(pages, [&](const QString &path) {
        stImageInfo info;
        const cv::Mat page = cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_UNCHANGED);
        if (!ImageMagickHelper::readImageInfo(path, info) || page.empty()) {
            ++failures;
            return;
        }
        Magick::Image result = CVMat2Magick(operation(page));
        if (!ImageMagickHelper::saveImage(outputPath(folder, path), result, info.xResolution, info.type))
            ++failures;
    });
    return failures == 0;
}

// The tool once per page, as many processes at a time as we have threads.
bool eachPageByTool(const QStringList &pages, const QString &folder, const QStringList &arguments)
{
    return sideBySide(pages.size(), [&](int i) {
        return runTool("convert", QStringList{pages.at(i)} + arguments + QStringList{outputPath(folder, pages.at(i))});
    });
}

constexpr double maxResidualSkew = 0.5;

// The skew left on every tenth page, measured apart from both sides.
Check residualSkew(const QStringList &pages, const QString &folder)
{
    QStringList sample;
    for (int i = 0; i < pages.size(); i += 10)
        sample << outputPath(folder, pages.at(i));
    const std::function<double(const QString &)> measure = [](const QString &path) {
        const cv::Mat page = cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_GRAYSCALE);
        return page.empty() ? 99.0 : std::fabs(TestPages::projectionSkew(page));
    };
    const QList<double> left = QtConcurrent::blockingMapped<QList<double>>(sample, measure);
    double sum = 0, most = 0;
    for (double a : left) {
        sum += a;
        most = std::max(most, a);
    }
    // The corpus is turned by up to 3°: a deskew that leaves half a degree on any page has not
    // done its work there.
    Check check;
    check.ok = !left.isEmpty() && most < maxResidualSkew;
    check.text = QString("skew left on %1 pages mean %2°, max %3° (at most %4° passes)")
                     .arg(left.size()).arg(left.isEmpty() ? 0 : sum / left.size(), 0, 'f', 2).arg(most, 0, 'f', 2)
                     .arg(maxResidualSkew);
    return check;
}

Check filesWritten(const QStringList &pages, const QString &folder)
{
    int written = 0;
    for (const QString &page : pages)
        written += QFileInfo(outputPath(folder, page)).size() > 0 ? 1 : 0;
    return Check{written == pages.size(), QString("%1 of %2 pages written").arg(written).arg(pages.size())};
}

QString runOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput());
}

Check pdfPages(const QStringList &pdfs, int expected)
{
    int pages = 0;
    QSet<QString> sizes;
    for (const QString &pdf : pdfs) {
        const QString info = runOutput("pdfinfo", {pdf});
        pages += QRegularExpression("Pages:\\s+(\\d+)").match(info).captured(1).toInt();
        sizes << QRegularExpression("Page size:\\s+([\\d.]+ x [\\d.]+)").match(info).captured(1);
    }
    return Check{pages == expected,
                 QString("%1 pages in %2 file(s), page size %3 pt").arg(pages).arg(pdfs.size()).arg(QStringList(sizes.values()).join(", "))};
}

// Our pages are progressive JPEGs at their source's quality: the first three pages (a colour and
// a grey JPEG at 85, a bilevel PNG at ImageMagick's 92, each as it is) extracted and read back.
Check progressivePictures(const QString &pdf, const QStringList &pages)
{
    QTemporaryDir pictures;
    runOutput("pdfimages", {"-f", "1", "-l", "3", "-j", pdf, pictures.filePath("page")});
    QStringList kinds;
    QStringList expected;
    for (int i = 0; i < 3 && i < pages.size(); ++i) {
        kinds << runOutput("identify", {"-format", "%[colorspace] q%Q %[interlace]",
                                        pictures.filePath(QString("page-%1.jpg").arg(i, 3, 10, QLatin1Char('0')))});
        const int kind = QFileInfo(pages.at(i)).suffix() == "png" ? Bilevel
                         : runOutput("identify", {"-format", "%[colorspace]", pages.at(i)}) == "Gray" ? Grey : Colour;
        expected << (kind == Colour ? "sRGB q85 JPEG" : kind == Grey ? "Gray q85 JPEG" : "Gray q92 JPEG");
    }
    return Check{kinds == expected, QString("pictures %1").arg(kinds.join(", "))};
}

// The equal-work peer of one share of pages, as one process (a shell) like an img2pdf process: each
// JPEG page re-encoded as a progressive JPEG by jpegtran into the folder, its coefficients kept as
// ours keep them, then img2pdf over the pages in order, the PNG pages as img2pdf takes them.
bool progressiveThenImg2pdf(const QStringList &pages, const QString &folder, const QString &pdf)
{
    const QString script = QStringLiteral(
        "folder=$1; pdf=$2; shift 2; taken=(); "
        "for page in \"$@\"; do case \"$page\" in "
        "*.jpg) picture=\"$folder/${#taken[@]}.jpg\"; "
        "jpegtran -progressive -copy none -outfile \"$picture\" \"$page\" || exit 1; taken+=(\"$picture\");; "
        "*) taken+=(\"$page\");; esac; done; "
        "exec img2pdf -o \"$pdf\" \"${taken[@]}\"");
    return runTool("bash", QStringList{"-c", script, "bash", folder, pdf} + pages);
}

// The first JPEG page of the peer's document is a progressive JPEG, as ours are.
Check firstJpegProgressive(const QString &pdf, const QStringList &pages)
{
    int first = 0;
    while (first < pages.size() && QFileInfo(pages.at(first)).suffix() != "jpg")
        ++first;
    if (first == pages.size())
        return Check{true, "no JPEG page"};
    QTemporaryDir pictures;
    const QString page = QString::number(first + 1);
    runOutput("pdfimages", {"-f", page, "-l", page, "-j", pdf, pictures.filePath("page")});
    const QString kind = runOutput("identify", {"-format", "%[interlace]", pictures.filePath("page-000.jpg")});
    return Check{kind == "JPEG", QString("page %1 picture interlace %2").arg(first + 1).arg(kind)};
}

Check tiffPages(const QStringList &tiffs, int expected)
{
    int pages = 0;
    QSet<QString> compressions, resolutions;
    for (const QString &tif : tiffs) {
        const QString info = runOutput("tiffinfo", {tif});
        pages += info.count("TIFF Directory at offset");
        for (const QString &line : info.split('\n')) {
            if (line.contains("Compression Scheme:"))
                compressions << line.section(':', 1).trimmed();
            if (line.contains("Resolution:"))
                resolutions << line.section(':', 1).trimmed();
        }
    }
    qint64 bytes = 0;
    for (const QString &tif : tiffs)
        bytes += QFileInfo(tif).size();
    return Check{pages == expected && compressions == QSet<QString>{"JPEG"},
                 QString("%1 directories in %2 file(s) (%3 MB), compression %4, resolution %5")
                     .arg(pages).arg(tiffs.size()).arg(bytes >> 20)
                     .arg(QStringList(compressions.values()).join(", "), QStringList(resolutions.values()).join("; "))};
}

// Our multi-page TIFF merge runs in a process of its own (this program, started again), so that its
// peak memory is its own and not what the earlier stages left behind.
int mergeTiffAlone(const QStringList &arguments)
{
    const QString destination = arguments.value(0);
    return ImageMagickHelper::imagesToMultiPageTif(arguments.mid(1), destination) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 3 && QByteArray(argv[1]) == "--measure")
        return measureAlone(argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    startImageLibrary(argv[0], VORN_BIN_DIR "/magick");
    qSetMessagePattern("%{if-warning}%{message}%{endif}%{if-critical}%{message}%{endif}");
    // Every tool process works on one core: the processes run side by side. OpenMP reads this when a
    // process starts, so it reaches the tools but not ImageMagick in here.
    qputenv("OMP_NUM_THREADS", "1");
    // Ours likewise works on each page with one thread: OpenCV's and ImageMagick's own threads would
    // otherwise give our side the machine's idle cores besides the threads compared.
    cv::setNumThreads(1);
    Magick::ResourceLimits::thread(1);
    if (argc > 3 && QByteArray(argv[1]) == "--pdf") {
        QThreadPool::globalInstance()->setMaxThreadCount(std::max(1, QString(argv[2]).toInt()));
        QElapsedTimer writing;
        writing.start();
        const bool written = ImageMagickHelper::imagesToPdf(app.arguments().mid(4), app.arguments().at(3));
        out << QString("written in %1 s\n").arg(writing.nsecsElapsed() / 1e9, 0, 'f', 3);
        return written ? 0 : 1;
    }
    if (argc > 3 && QByteArray(argv[1]) == "--deskew") {
        QThreadPool::globalInstance()->setMaxThreadCount(std::max(1, QString(argv[2]).toInt()));
        return eachPage(app.arguments().mid(4), app.arguments().at(3),
                        [](const cv::Mat &p) { return ImageHelper::deskew(p, 2); }) ? 0 : 1;
    }
    if (argc > 3 && QByteArray(argv[1]) == "--corpus") {
        QDir().mkpath(app.arguments().at(3));
        out << makeCorpus(app.arguments().at(3), QString(argv[2]).toInt()).join('\n') << "\n";
        return 0;
    }
    if (argc > 2 && QByteArray(argv[1]) == "--merge-tiff") {
        QThreadPool::globalInstance()->setMaxThreadCount(std::max(1, QString(argv[2]).toInt()));
        return mergeTiffAlone(app.arguments().mid(3));
    }
    const int count = argc > 1 ? QString(argv[1]).toInt() : 200;
    if (argc > 2 && QString(argv[2]).toInt() > 0)
        QThreadPool::globalInstance()->setMaxThreadCount(QString(argv[2]).toInt());
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    const QString only = argc > 3 ? QString(argv[3]) : QString();
    const auto wanted = [&only](const char *stage) { return only.isEmpty() || only == stage; };

    QTemporaryDir dir;
    for (const char *folder : {"ours", "tool", "corpus"})
        QDir(dir.path()).mkpath(folder);
    const QString ours = dir.filePath("ours");
    const QString tool = dir.filePath("tool");
    QElapsedTimer timer;
    timer.start();
    const QStringList pages = makeCorpus(dir.filePath("corpus"), count);
    out << QString("%1 A4 pages at 300 dpi with text (colour JPEG, grey JPEG, bilevel PNG; turned up to 3°, every other "
                   "one with black borders) made in %2 s; %3 threads of ours against as many tool processes at a time\n")
               .arg(count).arg(timer.elapsed() / 1000.0, 0, 'f', 1).arg(threads);
    out.flush();

    if (wanted("deskew"))
        report("deskew", count, [&] { return eachPage(pages, ours, [](const cv::Mat &p) { return ImageHelper::deskew(p, 2); }); },
               [&] { return residualSkew(pages, ours); },
               "convert -deskew 40%", [&] { return eachPageByTool(pages, tool, {"-deskew", "40%"}); },
               [&] { return residualSkew(pages, tool); });
    if (wanted("borders"))
        report("black borders", count,
               [&] { return eachPage(pages, ours, [](const cv::Mat &p) { return ImageHelper::removeBlackBorders(p); }); },
               [&] { return filesWritten(pages, ours); },
               "convert -trim", [&] { return eachPageByTool(pages, tool, {"-fuzz", "30%", "-trim", "+repage"}); },
               [&] { return filesWritten(pages, tool); });
    if (wanted("pdf")) {
        // The mixed corpus, volumes of one kind of page each, and a long volume of the mixed pages.
        const QList<QPair<QString, QStringList>> shapes{
            {"mixed", pages},
            {"colour JPEG", pagesOfKind(pages, dir.filePath("pdf-colour"), count, Colour)},
            {"grey JPEG", pagesOfKind(pages, dir.filePath("pdf-grey"), count, Grey)},
            {"bilevel PNG", pagesOfKind(pages, dir.filePath("pdf-bilevel"), count, Bilevel)},
            {"mixed volume", copiesOf(pages, dir.filePath("pdf-volume"), 5 * count, [](int) { return true; })},
        };
        // A few rounds of each, the side that goes first taking turns: one wall time of a second
        // or two says little on a machine others use.
        constexpr int rounds = 3;
        const QStringList peerNames{"img2pdf", "jpegtran+img2pdf"};
        QStringList summary;
        for (int s = 0; s < shapes.size(); ++s) {
            const QString &name = shapes.at(s).first;
            const QStringList &files = shapes.at(s).second;
            const QList<QStringList> parts = shares(files);
            // Ratios of each peer (in peerNames' order), round by round.
            QVector<QList<double>> walls(peerNames.size());
            QVector<QList<double>> processors(peerNames.size());
            for (int round = 0; round < rounds; ++round) {
                // Each side writes new files: replacing the last round's would add their removal.
                const QString oursFolder = dir.filePath(QString("pdf-ours-%1-%2").arg(s).arg(round));
                const QString toolFolder = dir.filePath(QString("pdf-tool-%1-%2").arg(s).arg(round));
                const QString peerFolder = dir.filePath(QString("pdf-peer-%1-%2").arg(s).arg(round));
                for (const QString &folder : {oursFolder, toolFolder, peerFolder})
                    QDir().mkpath(folder);
                const QString oursPdf = oursFolder + "/all.pdf";
                QStringList toolPdfs;
                QStringList peerPdfs;
                for (int i = 0; i < parts.size(); ++i) {
                    toolPdfs << QString("%1/part%2.pdf").arg(toolFolder).arg(i);
                    peerPdfs << QString("%1/part%2.pdf").arg(peerFolder).arg(i);
                    QDir().mkpath(QString("%1/pictures%2").arg(peerFolder).arg(i));
                }
                const int first = round % 3;
                out << QString("images to PDF, %1 pages, round %2 of %3 (%4 first): ours one document of %5 pages on %6 "
                               "threads, every picture re-encoded as a progressive JPEG; img2pdf %7 processes side by side, "
                               "each a document of about %8 pages, JPEG and PNG data copied as stored; jpegtran+img2pdf "
                               "as many processes, each JPEG page re-encoded progressive (jpegtran -progressive -copy none) "
                               "and every page then taken by img2pdf; each document synced to disk before it counts as "
                               "written; load %9\n")
                           .arg(name).arg(round + 1).arg(rounds).arg(first == 0 ? QString("ours") : peerNames.at(first - 1))
                           .arg(files.size()).arg(threads).arg(parts.size())
                           .arg(parts.isEmpty() ? 0 : int(files.size()) / int(parts.size())).arg(loadAverage());
                const Side oursSide{"ours", [&] { return ImageMagickHelper::imagesToPdf(files, oursPdf); },
                                    [&] {
                                        Check check = pdfPages({oursPdf}, int(files.size()));
                                        const Check pictures = progressivePictures(oursPdf, files);
                                        return Check{check.ok && pictures.ok, check.text + ", " + pictures.text};
                                    }};
                const Side img2pdf{peerNames.at(0),
                                   [&] { return sideBySide(parts.size(), [&](int i) {
                                       return runTool("img2pdf", QStringList{"-o", toolPdfs.at(i)} + parts.at(i))
                                              && syncedToDisk(toolPdfs.at(i)); }); },
                                   [&] { return pdfPages(toolPdfs, int(files.size())); }};
                const Side equalWork{peerNames.at(1),
                                     [&] { return sideBySide(parts.size(), [&](int i) {
                                         return progressiveThenImg2pdf(parts.at(i), QString("%1/pictures%2").arg(peerFolder).arg(i),
                                                                       peerPdfs.at(i))
                                                && syncedToDisk(peerPdfs.at(i)); }); },
                                     [&] {
                                         Check check = pdfPages(peerPdfs, int(files.size()));
                                         const Check pictures = firstJpegProgressive(peerPdfs.value(0), parts.value(0));
                                         return Check{check.ok && pictures.ok, check.text + ", " + pictures.text};
                                     }};
                const QList<Compared> compared = compare("images to PDF", int(files.size()), oursSide, {img2pdf, equalWork}, first);
                for (int p = 0; p < compared.size(); ++p) {
                    if (compared.at(p).compared) {
                        walls[p] << compared.at(p).wall;
                        processors[p] << compared.at(p).processor;
                    }
                }
                for (const QString &folder : {oursFolder, toolFolder, peerFolder})
                    QDir(folder).removeRecursively();
            }
            const auto listed = [](QList<double> ratios) {
                QStringList texts;
                for (const double ratio : ratios)
                    texts << QString::number(ratio, 'f', 2);
                std::sort(ratios.begin(), ratios.end());
                const QString median = ratios.isEmpty() ? QString("none") : QString("%1x").arg(ratios.at(ratios.size() / 2), 0, 'f', 2);
                return QString("median %1 (rounds %2)").arg(median, texts.join(", "));
            };
            for (int p = 0; p < peerNames.size(); ++p)
                summary << QString("  %1 (%2 pages) against %3: wall ratio %4; processor ratio %5; %6 of %7 rounds compared")
                               .arg(name, -12).arg(files.size()).arg(peerNames.at(p), listed(walls.at(p)), listed(processors.at(p)))
                               .arg(walls.at(p).size()).arg(rounds);
        }
        out << QString("images to PDF against img2pdf (the headline) and jpegtran+img2pdf, %1 threads, load %2:\n%3\n").arg(threads).arg(loadAverage(), summary.join("\n"));
        out.flush();
    }
    if (wanted("tiff")) {
        QDir(dir.path()).mkpath("colour");
        const QStringList colour = pagesOfKind(pages, dir.filePath("colour"), count, Colour);
        const QList<QStringList> parts = shares(colour);
        QStringList toolTiffs;
        for (int i = 0; i < parts.size(); ++i)
            toolTiffs << QString("%1/part%2.tif").arg(tool).arg(i);
        stCompressionSettings settings; // JPEG at quality 85 for colour pages
        ImageSettings::setCompression(settings);
        long peakKb = 0;
        report("images to TIFF", colour.size(),
               [&] {
                   largestToolKb = 0;
                   const bool ok = runTool(QCoreApplication::applicationFilePath(),
                                           QStringList{"--merge-tiff", QString::number(threads), ours + "/all.tif"} + colour,
                                           true);
                   peakKb = largestToolKb;
                   largestToolKb = 0;
                   return ok;
               },
               [&] {
                   Check check = tiffPages({ours + "/all.tif"}, colour.size());
                   check.text += QString(", peak memory %1 MB").arg(peakKb >> 10);
                   check.ok = check.ok && peakKb < (500 << 10);
                   return check;
               },
               "convert", [&] { return sideBySide(parts.size(), [&](int i) {
                   return runTool("convert", parts.at(i) + QStringList{"-compress", "JPEG", "-quality", "85", toolTiffs.at(i)},
                                  true); }); },
               [&] {
                   Check check = tiffPages(toolTiffs, colour.size());
                   check.text += QString(", largest process %1 MB").arg(largestToolKb >> 10);
                   return check;
               });
    }
    return 0;
}
