// Renders one very long text: a plain text item of 1,000,000 characters in a report header, the same
// length as one run with no break opportunity, and a
// memo of 400,000 characters in a splittable data band that runs over many pages. Prints the
// seconds of each render (median of three) with the pages it made, as a check that all the text
// went in. Given lengths ("bench_report_longtext 100000 200000 400000"), it renders both kinds at
// each of them instead, to show how the time grows with the text.
#include "benchenv.h"

#include "banddesignintf.h"
#include "designelementsfactory.h"
#include "pagedesignintf.h"
#include "reportengineprivate.h"
#include "textitem.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Tabulon;

namespace {

// Words of Latin letters and spaces, characters long.
QString words(int characters)
{
    QString text;
    text.reserve(characters);
    const QString word = QStringLiteral("archive ");
    while (text.size() + word.size() <= characters)
        text += word;
    text += QString(characters - text.size(), QLatin1Char('x'));
    return text;
}

// The seconds one render takes and the pages it makes.
double renderOnce(bool splittable, int characters, bool unbroken, int *pages)
{
    ReportEnginePrivate engine;
    engine.setShowProgressDialog(false);
    PageDesignIntf *page = engine.appendPage(QStringLiteral("page1"));
    BaseDesignIntf *band = nullptr;
    if (splittable) {
        engine.dataManager()->addCSV(QStringLiteral("one"), QStringLiteral("n\n1"), QStringLiteral(","), true);
        band = page->addBand(BandDesignIntf::Data);
        band->setProperty("datasource", QStringLiteral("one"));
        band->setProperty("splittable", true);
    } else {
        band = page->addBand(BandDesignIntf::ReportHeader);
    }
    BaseDesignIntf *item = DesignElementsFactory::instance().createObject(QStringLiteral("TextItem"), band, band);
    item->setObjectName(QStringLiteral("long"));
    item->setProperty("content", unbroken ? QString(characters, QLatin1Char('x')) : words(characters));
    item->setProperty("autoHeight", true);
    item->setProperty("font", QFont(QStringLiteral("DejaVu Sans"), 10));
    item->setPos(0, 0);
    item->setSize(QSizeF(1900, 50));
    QElapsedTimer timer;
    timer.start();
    const ReportPages rendered = engine.renderToPages();
    const double seconds = timer.nsecsElapsed() / 1e9;
    *pages = rendered.size();
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir runtime;
    BenchEnv::useOwnRuntime(runtime);
    QApplication app(argc, argv);
    struct Case
    {
        const char *what;
        bool splittable;
        int characters;
        bool unbroken = false;
    };
    std::vector<Case> cases = {{"plain text item", false, 1000000},
                               {"unbroken item", false, 1000000, true},
                               {"splittable memo", true, 400000}};
    if (argc > 1) {
        cases.clear();
        for (int i = 1; i < argc; ++i) {
            const int characters = std::atoi(argv[i]);
            if (characters <= 0) {
                std::fprintf(stderr, "usage: %s [characters ...]\n", argv[0]);
                return 2;
            }
            cases.push_back({"plain text item", false, characters});
            cases.push_back({"unbroken item", false, characters, true});
            cases.push_back({"splittable memo", true, characters});
        }
    }
    for (const Case &run : cases) {
        std::vector<double> times;
        int pages = 0;
        for (int i = 0; i < 3; ++i)
            times.push_back(renderOnce(run.splittable, run.characters, run.unbroken, &pages));
        std::printf("%-16s %8d characters: %7.2f s a render (median of 3), %d pages\n", run.what, run.characters,
                    BenchEnv::median(times), pages);
        std::fflush(stdout);
    }
    return 0;
}
