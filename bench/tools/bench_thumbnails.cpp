// The thumbnail page at archive scale. A page of 50 A4 300-dpi colour JPEGs shown by the viewer
// (its real progress dialog, offscreen) on eight pool threads: the time until every cell shows its
// picture and the memory added, beside `convert -thumbnail` making pictures of the same size from
// the same files on eight single-threaded processes at once (plain, and with the JPEG size hint
// that lets the decoder reduce as ours does). Then blank-page marking of 500 pages through the
// viewer's button, beside the same judging on one thread, file after file.
// Usage: bench_thumbnails [pages to mark]
#include "../benchpages.h"
#include "../imaging/benchthreads.h"

#include "blankpages.h"
#include "imageunitview.h"
#include "imageviewdlg.h"
#include "rubberbandwidget.h"
#include "uihelper.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cstdio>

namespace {

constexpr int kThreads = 8;
constexpr int kPage = 50;

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

QString pageName(int i)
{
    return QStringLiteral("%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
}

bool allVisible(const RubberBandWidget *grid)
{
    for (const ImageUnitView *cell : grid->cells())
        if (!cell->hasPicture() || cell->imageLabel()->pixmap(Qt::ReturnByValue).size() != ImageUnitView::pictureBox())
            return false;
    return true;
}

// Runs one convert per file, kThreads at a time; returns seconds, or -1 when one failed.
double convertThumbnails(const QStringList &files, const QString &outDir, const QStringList &extra)
{
    QElapsedTimer timer;
    timer.start();
    QList<QProcess *> running;
    int next = 0;
    bool ok = true;
    while (next < files.size() || !running.isEmpty()) {
        while (running.size() < kThreads && next < files.size()) {
            auto *p = new QProcess;
            QStringList args = extra;
            args << files[next] << "-thumbnail" << "420x594" << outDir + "/" + QFileInfo(files[next]).fileName();
            p->start("convert", args);
            running << p;
            ++next;
        }
        QProcess *first = running.takeFirst();
        ok = first->waitForFinished(120000) && first->exitCode() == 0 && ok;
        delete first;
    }
    const double seconds = timer.elapsed() / 1000.0;
    for (const QString &file : files) {
        const QSize size = QImageReader(outDir + "/" + QFileInfo(file).fileName()).size();
        ok = ok && size.isValid() && size.width() <= 420 && size.height() <= 594 &&
             (size.width() == 420 || size.height() == 594);
    }
    return ok ? seconds : -1;
}

} // namespace

int main(int argc, char **argv)
{
    limitImageThreads(1, VORN_BIN_DIR "/magick");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const int toMark = argc > 1 ? QString(argv[1]).toInt() : 500;
    QThreadPool::globalInstance()->setMaxThreadCount(kThreads);

    QTemporaryDir dir;
    const QString pages = dir.filePath("page");
    QDir().mkpath(pages);
    QStringList files;
    for (int i = 0; i < kPage; ++i) {
        const QString path = pages + "/" + pageName(i + 1);
        BenchPages::typedPage(i).save(path, "JPG", 75);
        files << path;
    }
    qint64 bytes = 0;
    for (const QString &f : files)
        bytes += QFileInfo(f).size();
    std::printf("page of %d A4 300-dpi colour JPEGs (2480 x 3508, %.1f MB on disk), %d threads\n", kPage,
                bytes / 1e6, kThreads);

    // Shown by the viewer, progress dialog and all, until every cell holds its picture.
    {
        ImageViewDlg viewer;
        viewer.resize(1400, 900);
        viewer.show();
        QCoreApplication::processEvents();
        const double before = residentMiB();
        QElapsedTimer timer;
        timer.start();
        viewer.refreshView(pages, 0, {});
        const double started = timer.elapsed() / 1000.0;
        while (!allVisible(viewer.grid()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double visible = timer.elapsed() / 1000.0;
        QCoreApplication::processEvents();
        const double added = residentMiB() - before;
        std::printf("viewer: all %d visible after %.2f s (loads all started after %.2f s, of which 0.65 s is "
                    "the progress dialog's pacing); memory added %.0f MiB; target: within 3 s, under 300 MB\n",
                    kPage, visible, started, added);
    }

    const QString out = dir.filePath("convert");
    const QString hinted = dir.filePath("convert-hinted");
    QDir().mkpath(out);
    QDir().mkpath(hinted);
    const double plain = convertThumbnails(files, out, {});
    const double withHint = convertThumbnails(files, hinted, {"-define", "jpeg:size=840x1188"});
    std::printf("convert -thumbnail 420x594, %d processes at once: %.2f s; with -define jpeg:size=840x1188: "
                "%.2f s%s\n",
                kThreads, plain, withHint, plain < 0 || withHint < 0 ? " (an output was missing or wrong)" : "");

    // Marking: the 50 typed pages ten times over, every 25th page replaced by a blank one.
    const QString folder = dir.filePath("mark");
    QDir().mkpath(folder);
    const QString blankPage = dir.filePath("blank.jpg");
    QImage white(2480, 3508, QImage::Format_RGB32);
    white.fill(Qt::white);
    white.save(blankPage, "JPG", 75);
    QStringList marked;
    int blanks = 0;
    for (int i = 0; i < toMark; ++i) {
        const QString path = folder + "/" + pageName(i + 1);
        const bool blank = i % 25 == 24;
        blanks += blank ? 1 : 0;
        QFile::copy(blank ? blankPage : files[i % kPage], path);
        marked << path;
    }
    {
        UiHelper::TestPrompter prompter;
        ImageViewDlg viewer;
        viewer.refreshView(folder, 0, {});
        prompter.answerProgress(false);
        QElapsedTimer timer;
        timer.start();
        viewer.on_btn_sign_blank_page_clicked();
        const double seconds = timer.elapsed() / 1000.0;
        const bool right = viewer.checkedFiles().size() == blanks &&
                           prompter.prompts().last().text ==
                               QStringLiteral("检测到 %1 个空白页，已自动勾选").arg(blanks);
        const QByteArray wrong = right ? QByteArray() : " (WRONG: expected " + QByteArray::number(blanks) + ")";
        std::printf("blank-page marking of %d pages through the viewer: %.2f s, %.1f pages/s, %d blank found%s; "
                    "target: 10 pages/s or more\n",
                    toMark, seconds, toMark / seconds, int(viewer.checkedFiles().size()), wrong.constData());
    }
    {
        QElapsedTimer timer;
        timer.start();
        int found = 0;
        for (const QString &path : marked)
            found += BlankPages::isBlankFile(path) ? 1 : 0;
        const double seconds = timer.elapsed() / 1000.0;
        std::printf("the same judging on one thread, file after file: %.2f s, %.1f pages/s, %d blank found\n",
                    seconds, toMark / seconds, found);
    }
    return 0;
}
