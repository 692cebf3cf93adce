// The progressive JPEG coder of the PDF writer alone, on one thread, on the page shapes of the
// imaging benchmark's corpus (typed A4 pages at 300 dpi: colour JPEG, grey JPEG, bilevel PNG, and
// the three mixed), as the writer codes them: a JPEG page rewritten from its own scan at its own
// quality, a bilevel page decoded by the page reader and coded from its bits at 92. The files are
// read into memory first; each is coded in turn, a few passes over them, and the time of a page is
// printed beside the time of each stage and the megabytes a second it worked through: the page
// reader's decode of a PNG page, the source's scan read symbol by symbol, the coefficients made of a
// bilevel page's bits and gathered into the scans' symbols, the Huffman tables, the bits written.
// With --against, the same shapes are run by another build of this program as well, in turns, each
// side a process of its own (both under the processor set this one was given), every ratio printed
// beside the two outputs compared byte for byte.
//
//   bench_progressivejpeg [pages] [rounds] [--against other-build]   (30 pages, 3 rounds)
//   bench_progressivejpeg --time passes files...    the coder on the files given, in this process
//   bench_progressivejpeg --digests files...        the SHA-1 of each file's progressive form
#include "jpegrecoder.h"
#include "pagefile.h"
#include "progressivejpeg.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QTextStream out(stdout);

// The processor time of the calling thread: on a machine others share, a pinned thread is also kept
// waiting, which its wall time counts and this does not.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

QString loadAverage()
{
    QFile file("/proc/loadavg");
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(' ', 0, 2) : QString("?");
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A page as the PDF writer takes it: its bytes, and for a JPEG the quality it is written at.
struct Page
{
    QString name;
    QByteArray bytes;
    bool jpeg = false;
    int quality = 0;
};

std::vector<Page> pagesOf(const QStringList &paths)
{
    std::vector<Page> pages;
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        Page page;
        page.name = QFileInfo(path).fileName();
        page.bytes = file.readAll();
        page.jpeg = JpegRecoder::isJpeg(page.bytes);
        if (page.jpeg)
            page.quality = PageFile(page.bytes, page.name).jpegQuality();
        pages.push_back(page);
    }
    return pages;
}

// The page's progressive form, empty where it was refused; the page reader's decode of a PNG page
// timed into decodeSeconds.
QByteArray coded(const Page &page, double &decodeSeconds)
{
    JpegRecoder::Recoded recoded;
    if (page.jpeg)
        return JpegRecoder::transcodeProgressive(page.bytes, page.quality, recoded) ? recoded.jpeg : QByteArray();
    QElapsedTimer timer;
    timer.start();
    PageFile file(page.bytes, page.name);
    QImage pixels;
    const bool read = file.isOpen() && file.read(0, pixels);
    decodeSeconds += timer.nsecsElapsed() / 1e9;
    return read && JpegRecoder::encodeGreyProgressive(pixels, 92, recoded) ? recoded.jpeg : QByteArray();
}

// The coder on the files, one pass to warm up and then passes timed: a line per stage, then
// "page <ms>" (the median pass's time a page, without the PNG decode) and "check <digest of every
// output>" for the caller.
int timeFiles(int passes, const QStringList &paths)
{
    const std::vector<Page> pages = pagesOf(paths);
    if (pages.empty())
        return 1;
    double ignored = 0;
    QCryptographicHash check(QCryptographicHash::Sha1);
    int refused = 0;
    for (const Page &page : pages) {
        const QByteArray jpeg = coded(page, ignored);
        refused += jpeg.isEmpty();
        check.addData(jpeg);
    }
    ProgressiveJpeg::takeStageTimes();
    std::vector<double> passSeconds;
    std::vector<double> passProcessor;
    double decode = 0;
    size_t pngBytes = 0;
    for (int pass = 0; pass < passes; ++pass) {
        double decodeThisPass = 0;
        QElapsedTimer timer;
        timer.start();
        const double processor = threadSeconds();
        for (const Page &page : pages) {
            coded(page, decodeThisPass);
            if (!page.jpeg)
                pngBytes += size_t(page.bytes.size());
        }
        // The PNG decode taken out of both (it keeps the processor busy as long as it takes).
        passProcessor.push_back(threadSeconds() - processor - decodeThisPass);
        passSeconds.push_back(timer.nsecsElapsed() / 1e9 - decodeThisPass);
        decode += decodeThisPass;
    }
    const ProgressiveJpeg::StageTimes stages = ProgressiveJpeg::takeStageTimes();
    const double coded = double(pages.size()) * passes;
    const auto line = [&](const char *stage, double seconds, size_t bytes, const char *of) {
        out << QString("  %1 %2 ms/page").arg(stage, -34).arg(1000 * seconds / coded, 7, 'f', 3);
        if (bytes && seconds > 0)
            out << QString("  %1 MB/s of %2").arg(bytes / seconds / 1e6, 8, 'f', 1).arg(of);
        out << "\n";
    };
    if (pngBytes)
        line("PNG decode (page reader)", decode, pngBytes, "PNG files");
    line("source scan read", stages.sourceScan, stages.sourceScanBytes, "source scans");
    line("coefficients made from bits", stages.coefficients, stages.coefficientBytes, "coefficients");
    line("coefficients into symbols", stages.symbols, stages.coefficientBytes, "coefficients");
    line("Huffman tables", stages.tables, 0, "");
    line("bits written", stages.bits, stages.fileBytes, "progressive files");
    std::sort(passSeconds.begin(), passSeconds.end());
    const double median = passSeconds[passSeconds.size() / 2];
    double staged = stages.sourceScan + stages.coefficients + stages.symbols + stages.tables + stages.bits;
    line("the rest (headers, libjpeg, copies)", std::max(0.0, median * passes - staged), 0, "");
    out << QString("page %1\n").arg(1000 * median / double(pages.size()), 0, 'f', 4);
    out << QString("processor %1\n").arg(1000 * medianOf(passProcessor) / double(pages.size()), 0, 'f', 4);
    out << QString("refused %1\n").arg(refused);
    out << "check " << check.result().toHex() << "\n";
    out.flush();
    return 0;
}

int printDigests(const QStringList &paths)
{
    for (const Page &page : pagesOf(paths)) {
        double ignored = 0;
        const QByteArray jpeg = coded(page, ignored);
        out << (jpeg.isEmpty() ? QByteArray("refused") : QCryptographicHash::hash(jpeg, QCryptographicHash::Sha1).toHex())
            << " " << page.name << "\n";
    }
    out.flush();
    return 0;
}

// What a side's timing of a shape printed.
struct Timing
{
    bool ok = false;
    double pageMs = 0;
    double processorMs = 0;
    QString check;
    QString text;
};

Timing timeIn(const QString &program, int passes, const QStringList &files)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, QStringList{"--time", QString::number(passes)} + files);
    Timing timing;
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return timing;
    timing.text = QString::fromUtf8(process.readAllStandardOutput());
    const QRegularExpressionMatch page = QRegularExpression("^page ([0-9.]+)$", QRegularExpression::MultilineOption)
                                             .match(timing.text);
    const QRegularExpressionMatch check = QRegularExpression("^check ([0-9a-f]+)$", QRegularExpression::MultilineOption)
                                              .match(timing.text);
    const QRegularExpressionMatch processor =
        QRegularExpression("^processor ([0-9.]+)$", QRegularExpression::MultilineOption).match(timing.text);
    timing.ok = page.hasMatch() && check.hasMatch() && processor.hasMatch();
    timing.pageMs = page.captured(1).toDouble();
    timing.processorMs = processor.captured(1).toDouble();
    timing.check = check.captured(1);
    return timing;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 3 && args.at(1) == "--time")
        return timeFiles(std::max(1, args.at(2).toInt()), args.mid(3));
    if (args.size() > 2 && args.at(1) == "--digests")
        return printDigests(args.mid(2));

    QStringList rest = args.mid(1);
    QString other;
    const int against = int(rest.indexOf("--against"));
    if (against >= 0 && against + 1 < rest.size()) {
        other = QFileInfo(rest.at(against + 1)).absoluteFilePath();
        rest.erase(rest.begin() + against, rest.begin() + against + 2);
    }
    const int count = std::max(3, rest.value(0, "30").toInt());
    const int rounds = std::max(1, rest.value(1, "3").toInt());
    constexpr int Passes = 5;

    QTemporaryDir dir;
    const QString corpus = dir.filePath("corpus");
    QDir().mkpath(corpus);
    // The imaging benchmark's own corpus, made by it.
    const QString maker = QFileInfo(app.applicationDirPath() + "/bench_imaging").absoluteFilePath();
    QProcess making;
    making.start(maker, {"--corpus", QString::number(count), corpus});
    if (!making.waitForFinished(-1) || making.exitCode() != 0) {
        out << "the corpus was not made by " << maker << "\n";
        return 1;
    }
    const QStringList all = QString::fromUtf8(making.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    const auto ofSuffix = [&all](const QString &suffix, int kindIndex) {
        QStringList chosen;
        for (int i = 0; i < all.size(); ++i) {
            if (all.at(i).endsWith(suffix) && (kindIndex < 0 || i % 3 == kindIndex))
                chosen << all.at(i);
        }
        return chosen;
    };
    // The corpus's pages go colour, grey, bilevel in turn.
    const QList<QPair<QString, QStringList>> shapes = {{"colour JPEG", ofSuffix(".jpg", 0)},
                                                       {"grey JPEG", ofSuffix(".jpg", 1)},
                                                       {"bilevel PNG", ofSuffix(".png", 2)},
                                                       {"mixed", all}};
    qint64 bytes = 0;
    for (const QString &path : all)
        bytes += QFileInfo(path).size();
    out << QString("%1 A4 pages at 300 dpi from bench_imaging's corpus (%2 MB), %3 rounds of %4 passes each, one "
                   "thread; load %5\n")
               .arg(all.size())
               .arg(bytes / 1e6, 0, 'f', 1)
               .arg(rounds)
               .arg(Passes)
               .arg(loadAverage());
    if (!other.isEmpty()) {
        QProcess digests;
        digests.start(other, QStringList{"--digests"} + all);
        digests.waitForFinished(-1);
        QProcess ours;
        ours.start(app.applicationFilePath(), QStringList{"--digests"} + all);
        ours.waitForFinished(-1);
        const QStringList theirLines = QString::fromUtf8(digests.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        const QStringList ourLines = QString::fromUtf8(ours.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        int same = 0;
        for (int i = 0; i < std::min(theirLines.size(), ourLines.size()); ++i)
            same += theirLines.at(i) == ourLines.at(i);
        out << QString("outputs byte for byte the same as %1's: %2 of %3 pages\n").arg(other).arg(same).arg(all.size());
    }
    for (const auto &shape : shapes) {
        if (shape.second.isEmpty())
            continue;
        out << "\n" << shape.first << " (" << shape.second.size() << " pages)\n";
        std::vector<double> ratios;
        std::vector<double> processorRatios;
        std::vector<double> ourMs;
        std::vector<double> ourProcessorMs;
        for (int round = 0; round < rounds; ++round) {
            // The side that goes first takes turns.
            Timing ours;
            Timing theirs;
            if (!other.isEmpty() && round % 2 == 1)
                theirs = timeIn(other, Passes, shape.second);
            ours = timeIn(app.applicationFilePath(), Passes, shape.second);
            if (!other.isEmpty() && round % 2 == 0)
                theirs = timeIn(other, Passes, shape.second);
            if (!ours.ok) {
                out << "  round " << round + 1 << ": the coder failed\n";
                continue;
            }
            ourMs.push_back(ours.pageMs);
            ourProcessorMs.push_back(ours.processorMs);
            out << QString(" round %1, load %2: %3 ms/page (processor %4)")
                       .arg(round + 1)
                       .arg(loadAverage())
                       .arg(ours.pageMs, 0, 'f', 3)
                       .arg(ours.processorMs, 0, 'f', 3);
            if (theirs.ok) {
                ratios.push_back(theirs.pageMs / ours.pageMs);
                processorRatios.push_back(theirs.processorMs / ours.processorMs);
                out << QString("; other build %1 (processor %2): %3x as fast (processor %4x), outputs %5")
                           .arg(theirs.pageMs, 0, 'f', 3)
                           .arg(theirs.processorMs, 0, 'f', 3)
                           .arg(ratios.back(), 0, 'f', 2)
                           .arg(processorRatios.back(), 0, 'f', 2)
                           .arg(theirs.check == ours.check ? "identical" : "DIFFER");
            }
            out << "\n";
            if (round == 0)
                out << ours.text.section("\npage ", 0, 0) << "\n";
        }
        out << QString(" median %1 ms/page (processor %2)").arg(medianOf(ourMs), 0, 'f', 3).arg(medianOf(ourProcessorMs), 0, 'f', 3);
        const auto listed = [](const std::vector<double> &values) {
            QString text;
            for (const double value : values)
                text += QString(" %1").arg(value, 0, 'f', 2);
            return text;
        };
        if (!ratios.empty())
            out << QString(", %1x as fast as the other build (rounds:%2), processor %3x (rounds:%4)")
                       .arg(medianOf(ratios), 0, 'f', 2)
                       .arg(listed(ratios))
                       .arg(medianOf(processorRatios), 0, 'f', 2)
                       .arg(listed(processorRatios));
        out << "\n";
        out.flush();
    }
    out << "load " << loadAverage() << "\n";
    return 0;
}
