// Figures of the file list and the image view: listing a folder of 5,000 scans into the file list,
// checking every row (each change also signals the thumbnail view), and moving the mouse over a
// zoomed A3 page at 600 dpi.
#include "filetablemodel.h"
#include "graphicsview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const int fileCount = 5000;
const int runs = 5;

// Stops with false at the first file that cannot be opened or fully written. Names are padded to
// five digits (00001.jpg), so name order is number order; the content is filler bytes, about 200
// MB in all.
bool makeFolder(const QString &dir)
{
    const QByteArray page(40 * 1024, 'p');
    for (int i = 1; i <= fileCount; ++i) {
        QFile file(QStringLiteral("%1/%2.jpg").arg(dir).arg(i, 5, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size())
            return false;
    }
    return true;
}

// Best of several runs, in milliseconds.
double bestOf(const std::function<void()> &prepare, const std::function<void()> &work)
{
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        // Runs before the timer starts, so resetting state costs nothing in the figure.
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// A missed target only prints SLOW; the exit code stays 0.
void report(const char *what, double ms, double target)
{
    std::printf("%-44s %9.2f ms  (target < %.0f ms) %s\n", what, ms, target,
                ms < target ? "ok" : "SLOW");
}

void benchFileList()
{
    QTemporaryDir tmp;
    if (!makeFolder(tmp.path())) {
        std::printf("cannot write the fixture folder\n");
        return;
    }
    FileTableModel model;
    int signalled = 0;
    // The lambda holds a reference to the counter, which must outlive the model; being declared
    // first, it is destroyed last.
    QObject::connect(&model, &FileTableModel::sigFileCheckStateChanged,
                     [&signalled](const QString &, bool) { ++signalled; });

    // The same model is loaded in each run with no reset between, so only the first run meets a
    // fresh one.
    const double load = bestOf([] {}, [&] { model.loadDirFiles(tmp.path(), 0); });
    report("list 5,000 files (loadDirFiles)", load, 300);

    // Unchecking first gives checkAll rows to change. The counter is zeroed after it, so signals
    // from unchecking are dropped and the figure printed below is that of the last run alone.
    const double check = bestOf([&] { model.uncheckAll(); signalled = 0; }, [&] { model.checkAll(); });
    report("check 5,000 rows (checkAll)", check, 500);
    std::printf("  rows %d, check signals per run %d\n", model.rowCount(), signalled);
}

void benchMouseMove()
{
    // An A3 page at 600 dpi (7016 x 9921) shown at 0.9: the scene the notes measure (about
    // 6,300 x 8,900).
    const QSize shown(6314, 8929);
    QGraphicsScene scene;
    QPixmap picture(shown);
    picture.fill(QColor(240, 236, 220));
    scene.addPixmap(picture);
    scene.setSceneRect(QRectF(QPointF(0, 0), QSizeF(shown)));
    GraphicsView view;
    view.setScene(&scene);
    view.setSceneRect(scene.sceneRect());
    view.resize(1600, 1000);
    view.show();
    // The view gets the full-size page while the scene holds the picture at 0.9 of it: 7016 x 0.9
    // is about 6314.
    view.setImage(QImage(7016, 9921, QImage::Format_Mono));
    view.centerOn(3000, 4000);

    const int moves = 500;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < moves; ++i) {
        // Each position differs from the one before and stays inside the 1600 x 1000 view: x runs
        // from 200 to 699, y from 200 to 799. Move 100 lands at 300, 300.
        const QPoint pos(200 + i % 1000, 200 + (i * 7) % 600);
        QMouseEvent move(QEvent::MouseMove, pos, view.viewport()->mapToGlobal(pos), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // Delivered synchronously, so the handler's work is inside the timing; repaints it only
        // schedules wait for an event loop that does not run here.
        QApplication::sendEvent(view.viewport(), &move);
    }
    // An average over all moves, unlike the best-of figures above: 1 s in total would give 2 ms.
    const double perMove = timer.nsecsElapsed() / 1e6 / moves;
    report("mouse move over a zoomed 600 dpi A3 page", perMove, 5);
    std::printf("  tooltip: %s\n", qPrintable(view.toolTip().replace('\n', ' ')));
}

} // namespace

int main(int argc, char **argv)
{
    // Has to precede QApplication, which picks its platform plugin when constructed; a platform
    // already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchFileList();
    benchMouseMove();
    return 0;
}
