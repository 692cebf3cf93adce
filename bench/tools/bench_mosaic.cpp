// Ten A4 300-dpi pages laid side by side in two rows on the mosaic canvas: the repaint of each step
// of a drag at zoom 0.2, then the save of the mosaic as JPEG beside `convert ... -layers flatten`
// composing the same placement, both on one thread; both outputs are checked for their size.
// Usage: bench_mosaic [moves]
#include "../benchpages.h"
#include "imagemagickhelper.h"
#include "mosaicwidget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kPages = 10;
constexpr int kColumns = 5;
const QSize kPage(2480, 3508);

double secondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

QPoint placeOf(int i)
{
    return QPoint(i % kColumns * kPage.width(), i / kColumns * kPage.height());
}

void send(QWidget *widget, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// "width height" as identify reads the file.
QString sizeOf(const QString &path)
{
    QProcess identify;
    identify.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h"), path});
    identify.waitForFinished(-1);
    return QString::fromUtf8(identify.readAllStandardOutput());
}

} // namespace

int main(int argc, char **argv)
{
    // One thread on both sides: ImageMagick in this process and in convert.
    qputenv("MAGICK_THREAD_LIMIT", "1");
    // A mosaic of ten pages is beyond the system ImageMagick policy; convert gets our policy too.
    if (qEnvironmentVariableIsEmpty("MAGICK_CONFIGURE_PATH"))
        qputenv("MAGICK_CONFIGURE_PATH", VORN_BIN_DIR "/magick");
    QApplication app(argc, argv);
    ImageMagickHelper::initImageLibrary(argv[0]);
    const int moves = argc > 1 ? QString(argv[1]).toInt() : 40;
    QTemporaryDir dir;
    QDir work(dir.path());
    QStringList pages;
    for (int i = 0; i < kPages; ++i) {
        pages << work.filePath(QStringLiteral("page_%1.jpg").arg(i));
        BenchPages::typedPage(i).save(pages.last(), "JPG", 90);
    }

    MosaicWidget canvas;
    canvas.resize(2600, 1500);
    canvas.show();
    for (int i = 0; i < kPages; ++i)
        canvas.addImage(pages[i], placeOf(i) * canvas.zoom());
    app.processEvents();
    // Select the last page and drag it about, repainting the whole view at each step.
    const QPoint grip = MosaicGeometry::toView(canvas.items().last().rect, canvas.zoom()).center();
    send(&canvas, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    canvas.repaint();
    std::vector<double> repaints;
    for (int step = 1; step <= moves; ++step) {
        const QPoint to = grip + QPoint(step % 20 * 3, step % 7 * 2);
        repaints.push_back(secondsOf([&] {
            send(&canvas, QEvent::MouseMove, to, Qt::LeftButton);
            canvas.repaint();
        }));
    }
    // Back where it was before the release.
    send(&canvas, QEvent::MouseMove, grip, Qt::LeftButton);
    send(&canvas, QEvent::MouseButtonRelease, grip, Qt::NoButton);
    std::sort(repaints.begin(), repaints.end());
    double sum = 0;
    for (double s : repaints)
        sum += s;
    std::printf("%d A4 pages at 300 dpi (2480 x 3508) in %d columns; %d drag steps at zoom %.1f\n", kPages, kColumns,
                moves, canvas.zoom());
    std::printf("repaint of a drag step: mean %.1f ms, median %.1f ms, slowest %.1f ms (target 30 ms)\n",
                sum / repaints.size() * 1000, repaints[repaints.size() / 2] * 1000, repaints.back() * 1000);

    const QRect bounds = canvas.imagesBounds();
    const QString ours = work.filePath(QStringLiteral("ours.jpg"));
    const QString theirs = work.filePath(QStringLiteral("theirs.jpg"));
    MosaicWidget::SaveResult result = MosaicWidget::SaveResult::Failed;
    const double oursSeconds = secondsOf([&] { result = canvas.saveMosaic(ours, QColor(Qt::transparent)); });

    QStringList arguments{QStringLiteral("-background"), QStringLiteral("black")};
    for (int i = 0; i < kPages; ++i) {
        const QPoint at = canvas.items().at(i).rect.topLeft() - bounds.topLeft();
        arguments << QStringLiteral("-page")
                  << QStringLiteral("%1x%2+%3+%4").arg(bounds.width()).arg(bounds.height()).arg(at.x()).arg(at.y())
                  << canvas.items().at(i).path;
    }
    arguments << QStringLiteral("-layers") << QStringLiteral("flatten") << QStringLiteral("-density")
              << QStringLiteral("300") << theirs;
    const double theirSeconds = secondsOf([&] {
        QProcess convert;
        convert.start(QStringLiteral("convert"), arguments);
        convert.waitForFinished(-1);
    });
    const QString expected = QStringLiteral("%1 %2").arg(bounds.width()).arg(bounds.height());
    std::printf("save of the %s mosaic: ours %.2f s (%s, %s)   convert -layers flatten %.2f s (%s)   ratio %.2f (target 2)\n",
                qPrintable(expected), oursSeconds, result == MosaicWidget::SaveResult::Saved ? "saved" : "FAILED",
                sizeOf(ours) == expected ? "size right" : "SIZE WRONG", theirSeconds,
                sizeOf(theirs) == expected ? "size right" : "SIZE WRONG", oursSeconds / theirSeconds);
    return 0;
}
