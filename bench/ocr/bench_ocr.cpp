// Recognition speed on 20 generated A4 pages at 300 dpi (Chinese and Latin lines; colour JPEG, grey
// PNG and bilevel PNG in turn), like with like: the engine library on one thread against the
// tesseract command on one thread, page by page in turn, then the library on N threads (one engine,
// and so one model load, per thread) against N tesseract processes side by side (each loads its
// model for its page, as the command must). Both outputs are checked: characters recognised and
// the page titles found.
//
//   bench_ocr [--pages N] [--threads N] [--bin <folder with libvorn_ocr.so>]

#include "benchpages.h"
#include "ocrengine.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFuture>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <sys/resource.h>

#include <cstdio>

namespace {

QImage makePage(int page)
{
    return BenchPages::asKind(BenchPages::typedPage(page), BenchPages::kindOf(page));
}

QString pageName(int page)
{
    return QString("page%1.%2").arg(page, 2, 10, QChar('0')).arg(BenchPages::kindOf(page) == BenchPages::Colour ? "jpg" : "png");
}

struct Run
{
    double seconds = 0;
    double cores = 0;  // CPU time of this process over wall time
    qint64 characters = 0;
    int titles = 0;    // pages whose title "第N页" was read
};

// The title of the page, as the text must give it.
int titleFound(const QString &text, int page)
{
    return QString(text).remove(' ').contains(QString("第%1页").arg(page + 1)) ? 1 : 0;
}

double cpuSeconds(int who)
{
    rusage usage;
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int countCharacters(QString text)
{
    return text.remove(' ').remove('\n').size();
}

// The texts of the pages in work, in page order, counted into run.
void collect(QList<QFuture<QString>> &running, Run &run)
{
    for (int i = 0; i < running.size(); ++i) {
        const QString text = running[i].result();
        run.characters += countCharacters(text);
        run.titles += titleFound(text, i);
    }
}

Run ours(const vorn::OcrEngine &engine, const QStringList &pages, int threads)
{
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QList<QFuture<QString>> running;
    for (const QString &page : pages)
        running.append(QtConcurrent::run(&pool, [&engine, page] { return engine.imageText(page, false); }));
    Run run;
    collect(running, run);
    run.seconds = timer.elapsed() / 1000.0;
    run.cores = (cpuSeconds(RUSAGE_SELF) - cpuBefore) / run.seconds;
    return run;
}

// The command's text of one page, on one core or with its own threads.
QString commandText(const QString &page, bool oneThread)
{
    QProcess tesseract;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (oneThread)
        env.insert("OMP_THREAD_LIMIT", "1");
    else
        env.remove("OMP_THREAD_LIMIT");
    tesseract.setProcessEnvironment(env);
    tesseract.start("tesseract", {page, "stdout", "-l", "chi_sim+eng"});
    tesseract.waitForFinished(-1);
    return QString::fromUtf8(tesseract.readAllStandardOutput());
}

// The command on one page; its time and CPU time are added to run.
void commandOnPage(const QString &page, int index, bool oneThread, Run &run)
{
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    const QString text = commandText(page, oneThread);
    run.characters += countCharacters(text);
    run.titles += titleFound(text, index);
    const double seconds = timer.elapsed() / 1000.0;
    run.cores = (run.cores * run.seconds + cpuSeconds(RUSAGE_CHILDREN) - cpuBefore) / (run.seconds + seconds);
    run.seconds += seconds;
}

// Our engine on the calling thread against the command on one thread, page by page in turn, so both
// meet the same machine load.
void interleaved(const vorn::OcrEngine &engine, const QStringList &pages, Run &library, Run &command)
{
    for (int i = 0; i < pages.size(); ++i) {
        const QString &page = pages.at(i);
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = cpuSeconds(RUSAGE_THREAD);
        const QString text = engine.imageText(page, false);
        library.characters += countCharacters(text);
        library.titles += titleFound(text, i);
        const double seconds = timer.elapsed() / 1000.0;
        library.cores = (library.cores * library.seconds + cpuSeconds(RUSAGE_THREAD) - cpuBefore) / (library.seconds + seconds);
        library.seconds += seconds;
        commandOnPage(page, i, true, command);
    }
}

// As many tesseract processes at a time as the library has threads, each on one core.
Run commandsSideBySide(const QStringList &pages, int processes)
{
    QThreadPool pool;
    pool.setMaxThreadCount(processes);
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    QList<QFuture<QString>> running;
    for (const QString &page : pages)
        running.append(QtConcurrent::run(&pool, [page] { return commandText(page, true); }));
    Run run;
    collect(running, run);
    run.seconds = timer.elapsed() / 1000.0;
    run.cores = (cpuSeconds(RUSAGE_CHILDREN) - cpuBefore) / run.seconds;
    return run;
}

void print(const char *what, int pages, const Run &run)
{
    std::printf("%-48s %6.2f pages/s  (%5.1f s, %4.1f cores busy, %lld characters, %d of %d titles read)\n", what,
                pages / run.seconds, run.seconds, run.cores, static_cast<long long>(run.characters), run.titles, pages);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption pagesOption("pages", "pages to recognise", "n", "20");
    const QCommandLineOption threadsOption("threads", "worker threads", "n",
                                           QString::number(qMin(4, QThread::idealThreadCount())));
    const QCommandLineOption binOption("bin", "folder of libvorn_ocr.so", "dir", VORN_BIN_DIR);
    parser.addOptions({pagesOption, threadsOption, binOption});
    parser.process(app);
    const int pageCount = parser.value(pagesOption).toInt();
    const int threads = parser.value(threadsOption).toInt();

    vorn::OcrEngine engine;
    if (!engine.init(parser.value(binOption))) {
        std::fprintf(stderr, "the engine did not start from %s\n", qPrintable(parser.value(binOption)));
        return 1;
    }
    QTemporaryDir dir;
    QStringList pages;
    for (int i = 0; i < pageCount; ++i)
        pages.append(dir.filePath(pageName(i)));
    QtConcurrent::blockingMap(pages, [&pages](const QString &path) { makePage(pages.indexOf(path)).save(path); });

    std::printf("%d A4 pages, 300 dpi (colour JPEG, grey PNG, bilevel PNG), chi_sim+eng\n", pageCount);
    engine.imageText(pages.first(), false);  // the calling thread's engine is opened outside the timing
    Run library, oneThread;
    interleaved(engine, pages, library, oneThread);
    print("engine library, 1 thread", pageCount, library);
    print("tesseract command, OMP_THREAD_LIMIT=1", pageCount, oneThread);
    std::printf("  ratio %.2fx\n", oneThread.seconds / library.seconds);
    // The threads' engines (one model load each) are opened inside the timing.
    const Run parallel = ours(engine, pages, threads);
    print(qPrintable(QString("engine library, %1 threads").arg(threads)), pageCount, parallel);
    const Run processes = commandsSideBySide(pages, threads);
    print(qPrintable(QString("tesseract command, %1 processes side by side").arg(threads)), pageCount, processes);
    std::printf("  ratio %.2fx\n", processes.seconds / parallel.seconds);
    return 0;
}
