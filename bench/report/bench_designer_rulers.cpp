// Times what a mouse move over a designer page costs the rulers: both repainted over a page of
// 1,000 text items in ten bands, every other item selected (each selected item is shaded). Prints
// the median milliseconds of one repaint of both rulers over five runs of 200 repaints, with the
// number of bands shaded as the check that the work was done.
#include "benchenv.h"
#include "pagedesignintf.h"
#include "pageview.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int bands = 10;
constexpr int itemsPerBand = 100;
constexpr int repaints = 200;
constexpr int runs = 5;

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir runtime;
    BenchEnv::useOwnRuntime(runtime);
    QApplication app(argc, argv);
    Tabulon::PageDesignIntf page;
    std::vector<Tabulon::BaseDesignIntf *> items;
    for (int b = 0; b < bands; ++b) {
        Tabulon::BaseDesignIntf *band = page.addBand(Tabulon::BandDesignIntf::Data);
        band->setHeight(250);
        for (int i = 0; i < itemsPerBand; ++i) {
            Tabulon::BaseDesignIntf *item = page.createItemByKey(QStringLiteral("TextItem"), band, band);
            item->setPos(20 * (i % 100), 20 * (i / 100));
            item->setSize(QSizeF(18, 18));
            items.push_back(item);
        }
    }
    // Adding a band clears the selection: select once all are there.
    page.clearSelection();
    int selected = 0;
    for (std::size_t i = 0; i < items.size(); i += 2, ++selected)
        items[i]->setSelected(true);
    const int created = int(items.size());
    std::unique_ptr<Tabulon::PageView> view(Tabulon::PageView::create(&page, nullptr));
    view->resize(1000, 800);
    view->show();
    app.processEvents();
    Tabulon::Ruler *horizontal = view->horizontalRuler();
    Tabulon::Ruler *vertical = view->verticalRuler();
    const int shaded = horizontal->selectionBands().size() + vertical->selectionBands().size();

    std::vector<double> perPaint;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < repaints; ++i) {
            horizontal->repaint();
            vertical->repaint();
        }
        perPaint.push_back(double(timer.nsecsElapsed()) / 1e6 / repaints);
    }
    std::sort(perPaint.begin(), perPaint.end());
    std::printf("rulers of a page of %d items (%d selected): %.3f ms a repaint of both (median of %d runs "
                "of %d); %d bands shaded\n",
                created, selected, perPaint[runs / 2], runs, repaints, shaded);
    return shaded == 2 * selected ? 0 : 1;
}
