// Opening and paging through an OFD package in the viewer, beside the independent reader ofd.js
// parsing the same package in a headless Chromium (timed by its own clock). The package is our
// writer's: A4 pages at 300 dpi stored as JPEG, each with an invisible text layer of its typed
// lines as the OCR layer lays them (the lines where the page drew them, in the writer's metrics).
// Our figures: the time from loadFile to the first page painted in the view, and per page turn
// (next page built and painted); both sides read the same file, on one thread each.
//
//   bench_ofdview [pages] [turns]   (200 pages and 40 turns by default; ofd.js is fetched by
//                                    tests/workstation/ofd/fetch-ofdjs.sh)
#include "benchenv.h"
#include "ofdbenchpages.h"
#include "ofdgraphicsscene.h"
#include "ofdgraphicsview.h"
#include "ofditems.h"
#include "ofdpeer.h"
#include "ofdview.h"
#include "ofdwriter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>

namespace {

QTextStream out(stdout);

double pxToMm300(double px)
{
    return px * 25.4 / 300.0;
}

// The package: each page its picture and its lines as invisible text over them.
bool writePackage(const QString &folder, int count, const QString &ofd)
{
    const QStringList pictures = makeJpegPages(folder, count);
    OfdWriter writer;
    for (int i = 0; i < count; ++i) {
        const int page = writer.addPage(QRectF(0, 0, 210, 297));
        writer.addImage(page, {pictures.at(i), QRectF(0, 0, pxToMm300(2480), pxToMm300(3508))});
        for (int line = -1; line < 24; ++line) {
            OfdWriterText text;
            text.text = line < 0 ? QString("第%1页 档案目录").arg(i + 1) : BenchPages::pageLine(i, line);
            const double baseline = line < 0 ? 330 : 500 + line * 120;
            const double size = line < 0 ? 75 : 50;
            text.boundary = QRectF(pxToMm300(250), pxToMm300(baseline - size), 0, 0);
            text.fontFamily = QStringLiteral("Noto Sans CJK SC");
            text.size = pxToMm300(size);
            text.fill = false;
            writer.addText(page, text);
        }
    }
    QString error;
    if (!writer.write(ofd, &error)) {
        out << "writing the package failed: " << error << "\n";
        return false;
    }
    return true;
}

void paint(OfdGraphicsView *view)
{
    // What the operator waits for: the page painted on screen.
    view->viewport()->grab();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir runtime;
    BenchEnv::useOwnRuntime(runtime);
    QApplication app(argc, argv);
    qSetMessagePattern("%{if-critical}%{message}%{endif}");
    const int count = argc > 1 ? QString(argv[1]).toInt() : 200;
    const int turns = argc > 2 ? QString(argv[2]).toInt() : 40;
    QThreadPool::globalInstance()->setMaxThreadCount(3);

    QTemporaryDir dir;
    const QString ofd = dir.filePath("archive.ofd");
    QElapsedTimer timer;
    timer.start();
    if (!writePackage(dir.path(), count, ofd))
        return 1;
    out << QString("%1 A4 pages with a text layer each: %2 MB, written in %3 s\n")
               .arg(count)
               .arg(QFileInfo(ofd).size() / 1e6, 0, 'f', 1)
               .arg(timer.elapsed() / 1000.0, 0, 'f', 1);
    out.flush();

    // Ours: load, build and paint the first page, then turn pages.
    OfdView view;
    view.resize(1280, 960);
    view.show();
    QCoreApplication::processEvents();
    timer.restart();
    view.loadFile(ofd);
    paint(view.graphicsView());
    const double first = timer.nsecsElapsed() / 1e6;
    OfdGraphicsScene *scene = view.graphicsView()->ofdScene();
    const bool opened = scene->pageCount() == count && scene->textItems().size() == 25;
    QList<double> turnTimes;
    for (int i = 0; i < turns && i + 1 < count; ++i) {
        timer.restart();
        QMetaObject::invokeMethod(&view, "on_btn_page_next_clicked");
        paint(view.graphicsView());
        turnTimes << timer.nsecsElapsed() / 1e6;
    }
    const bool paged = scene->currentPage() == qMin(turns, count - 1) && scene->textItems().size() == 25;

    // ofd.js: its parse of the same file, read by the page from disk, by its own clock.
    OfdPeer::Options options;
    options.render = false;
    options.embed = false;
    options.budgetMs = qMax(20000, count * 300);
    QString failure;
    timer.restart();
    const QJsonObject peer = QFile::exists(OfdPeer::readerScript())
        ? OfdPeer::render(ofd, dir.path(), &failure, nullptr, options)
        : QJsonObject();
    const double browserMs = timer.nsecsElapsed() / 1e6;
    const double peerMs = peer.value("parseMs").toDouble(-1);
    // The same run over a file that is not there: starting the browser, loading the reader and
    // dumping the page, without the parse.
    QString none;
    timer.restart();
    OfdPeer::render(dir.filePath("absent.ofd"), dir.path(), &none, nullptr, options);
    const double baselineMs = timer.nsecsElapsed() / 1e6;

    out << QString("viewer: first page shown in %1 ms%2\n").arg(first, 0, 'f', 0).arg(opened ? "" : "   CHECK FAILED");
    out << QString("viewer: page turn median %1 ms, slowest %2 ms over %3 turns%4\n")
               .arg(median(turnTimes), 0, 'f', 0)
               .arg(turnTimes.isEmpty() ? 0 : *std::max_element(turnTimes.begin(), turnTimes.end()), 0, 'f', 0)
               .arg(turnTimes.size())
               .arg(paged ? "" : "   CHECK FAILED");
    if (peerMs >= 0)
        out << QString("ofd.js: parsed the package in %1 ms by its clock (the browser's virtual time, which runs "
                       "ahead of the wall clock); our first page at %2 of that\n"
                       "ofd.js: by the wall clock, %3 ms for the browser run less %4 ms for the same run without the "
                       "package: %5 ms; our first page at %6 of that\n")
                   .arg(peerMs, 0, 'f', 0)
                   .arg(first / peerMs, 0, 'f', 2)
                   .arg(browserMs, 0, 'f', 0)
                   .arg(baselineMs, 0, 'f', 0)
                   .arg(browserMs - baselineMs, 0, 'f', 0)
                   .arg(first / qMax(1.0, browserMs - baselineMs), 0, 'f', 2);
    else
        out << "ofd.js: no figure (" << (failure.isEmpty() ? QString("fetch it with fetch-ofdjs.sh") : failure) << ")\n";
    out << QString("targets: first page within 2000 ms and a quarter of ofd.js; a page turn within 300 ms\n");
    out.flush();
    return opened && paged ? 0 : 1;
}
