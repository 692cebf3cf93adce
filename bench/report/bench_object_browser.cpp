// Times the report structure panel on a page of 1,000 text items in ten data bands: one rebuild of
// its tree (median of five runs of 20), and loading a template of that page through the design
// widget with the panel attached (median of five loads), with the number of rebuilds a load costs.
// The node count of the last tree is the check that the work was done.
#include "benchenv.h"
#include "credentialstore.h"
#include "objectbrowser.h"
#include "pagedesignintf.h"
#include "reportdesignwidget.h"
#include "reportengineprivate.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The page is built from these sizes and the expected node count is computed from them, so they
// can be changed without touching the check.
constexpr int bands = 10;
constexpr int itemsPerBand = 100;
constexpr int rebuilds = 20;
constexpr int runs = 5;

// Counts the node itself plus all its descendants, so a leaf gives 1.
int nodeCount(const QTreeWidgetItem *node)
{
    int count = 1;
    for (int i = 0; i < node->childCount(); ++i)
        count += nodeCount(node->child(i));
    return count;
}

// With 100 items a band, i / 100 stays 0: the items form one row from x = 0 to 1980, 20 apart and
// 18 wide, so they do not overlap.
void fillPage(Tabulon::PageDesignIntf *page)
{
    for (int b = 0; b < bands; ++b) {
        Tabulon::BaseDesignIntf *band = page->addBand(Tabulon::BandDesignIntf::Data);
        band->setHeight(250);
        for (int i = 0; i < itemsPerBand; ++i) {
            Tabulon::BaseDesignIntf *item = page->createItemByKey(QStringLiteral("TextItem"), band, band);
            item->setPos(20 * (i % 100), 20 * (i / 100));
            item->setSize(QSizeF(18, 18));
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Declared first and therefore destroyed last, so the folder with the template and settings
    // outlives the objects using it.
    QTemporaryDir runtime;
    BenchEnv::useOwnRuntime(runtime);
    // Has to precede the QSettings below, which looks up its configuration folder from this
    // variable; the settings then stay in the temporary folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(runtime.filePath(QStringLiteral("config"))));
    QApplication app(argc, argv);
    // Both engines are given this store's address, so it is declared before them and outlives
    // them.
    vorn::MemoryCredentialStore store;
    const QString file = runtime.filePath(QStringLiteral("thousand.tbxml"));
    {
        // Serves only to write the template; it is gone at the end of the block, and the measured
        // engine gets its page from the file.
        Tabulon::ReportEnginePrivate source;
        source.setCredentialStore(&store);
        fillPage(source.appendPage(QStringLiteral("page1")));
        if (!source.saveToFile(file)) {
            std::fprintf(stderr, "template not written\n");
            return 1;
        }
    }

    Tabulon::ReportEnginePrivate report;
    report.setCredentialStore(&store);
    QSettings settings(QStringLiteral("Tabulon"), QStringLiteral("bench_object_browser"));
    if (!report.loadFromFile(file, false))
        return 1;
    Tabulon::ReportDesignWidget designWidget(&report, &settings, nullptr);
    Tabulon::ObjectBrowser browser;
    browser.setDesignWidget(&designWidget);
    auto *tree = browser.findChild<QTreeWidget *>();
    // QTreeWidget::clear resets the model, so each reset is taken as one rebuild of the tree.
    QSignalSpy resets(tree->model(), &QAbstractItemModel::modelReset);

    std::vector<double> perRebuild;
    for (int run = 0; run < runs; ++run) {
        Tabulon::PageDesignIntf *page = designWidget.activePage();
        QElapsedTimer timer;
        timer.start();
        // Emitting the page's signal by hand triggers the rebuild. The timing relies on the panel
        // handling it before emit returns, as a direct connection does.
        for (int i = 0; i < rebuilds; ++i)
            emit page->pageUpdateFinished(page);
        perRebuild.push_back(double(timer.nsecsElapsed()) / 1e6 / rebuilds);
    }

    std::vector<double> perLoad;
    int rebuildsPerLoad = 0;
    for (int run = 0; run < runs; ++run) {
        // Drops the resets of the rebuild runs and earlier loads; the printed number is that of
        // the last load.
        resets.clear();
        QElapsedTimer timer;
        timer.start();
        if (!designWidget.loadFromFile(file))
            return 1;
        perLoad.push_back(double(timer.nsecsElapsed()) / 1e6);
        rebuildsPerLoad = resets.count();
    }
    // An empty tree counts as 0 and so fails the check.
    const int nodes = tree->topLevelItemCount() ? nodeCount(tree->topLevelItem(0)) : 0;
    // Two single nodes besides the bands and items: 1 + 1 + 10 + 1,000 = 1,012. Only this count
    // decides the exit code, not the times.
    const int expected = 1 + 1 + bands + bands * itemsPerBand;
    std::printf("report structure of a page of %d items in %d bands: %.2f ms a rebuild (median of %d runs of %d); "
                "Load Report %.1f ms (median of %d, %d rebuilds each); %d nodes\n",
                bands * itemsPerBand, bands, BenchEnv::median(perRebuild), runs, rebuilds, BenchEnv::median(perLoad), runs,
                rebuildsPerLoad, nodes);
    return nodes == expected ? 0 : 1;
}
