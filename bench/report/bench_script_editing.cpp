// Times the two costs of script editing that grow with the report: colouring a 10,000-line script
// as it is loaded into the code editor, and filling the script completer from a report of 1,000
// text items in ten bands (as every switch to the script tab does). Prints the median
// milliseconds of five runs of each, with the lines that got bracket records and the completer's
// top-level entries as the checks that the work was done.
#include "benchenv.h"
#include "codeeditor.h"
#include "pagedesignintf.h"
#include "reportengineprivate.h"
#include "scripteditor.h"
#include "scripthighlighter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int lines = 10000;
constexpr int bands = 10;
constexpr int itemsPerBand = 100;
constexpr int runs = 5;

QString script()
{
    QStringList text;
    for (int i = 0; i < lines; ++i)
        text << (i % 50 == 0 ? QStringLiteral("/* step %1").arg(i)
                 : i % 50 == 1 ? QStringLiteral("end */ var v%1 = f(\"a\", [%1]);").arg(i)
                               : QStringLiteral("var v%1 = total(v%1 * 2, 'x'); // line %1").arg(i));
    return text.join(QLatin1Char('\n'));
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir runtime;
    BenchEnv::useOwnRuntime(runtime);
    QApplication app(argc, argv);

    const QString text = script();
    std::vector<double> highlight;
    int recorded = 0;
    for (int run = 0; run < runs; ++run) {
        Tabulon::CodeEditor editor;
        app.processEvents();
        QElapsedTimer timer;
        timer.start();
        editor.setPlainText(text);
        highlight.push_back(double(timer.nsecsElapsed()) / 1e6);
        recorded = 0;
        for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next())
            recorded += block.userData() ? 1 : 0;
    }

    Tabulon::ReportEnginePrivate report;
    Tabulon::PageDesignIntf *page = report.appendPage(QStringLiteral("Page1"));
    for (int b = 0; b < bands; ++b) {
        Tabulon::BaseDesignIntf *band = page->addBand(Tabulon::BandDesignIntf::Data);
        for (int i = 0; i < itemsPerBand; ++i)
            page->createItemByKey(QStringLiteral("TextItem"), band, band);
    }
    Tabulon::ReportStructureCompleater completer;
    std::vector<double> fill;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        completer.fillFromReport(&report);
        fill.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const int entries = completer.QCompleter::model()->rowCount();

    std::printf("highlighting a %d-line script on load: %.1f ms (median of %d); %d lines with bracket records\n",
                lines, BenchEnv::median(highlight), runs, recorded);
    std::printf("filling the completer from %d items in %d bands: %.1f ms (median of %d); %d top-level entries\n",
                bands * itemsPerBand, bands, BenchEnv::median(fill), runs, entries);
    return recorded == lines && entries > bands * itemsPerBand + bands ? 0 : 1;
}
