// The renderer on report pages built in code, with data from CSV files, openpyxl workbooks and
// SQLite databases made in a temporary folder: the page loop, data bands and groups, placement,
// splitting and columns, the page frame, the second pass and bad input. Rendered pages are
// compared band by band (pattern name, place, texts); fonts are pinned.
#include "renderfixtures.h"
#include "callbackdatasource.h"
#include "reporthelpers.h"
#include "testprompter.h"
#include "xmlreader.h"
#include "xmlwriter.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>
#include <QThread>

using namespace Fixtures;
using Tabulon::ReportPages;

namespace {

// Rows 1..count of one column "n", with the group "g" of each row given as a letter list.
QStringList numberRows(int count, const QString &groups = QString())
{
    // Each row is "i,letter". An empty group list puts all rows into group "A"; otherwise letter i
    // - 1 of the list belongs to row i, so numberRows(4, "AABB") gives "1,A", "2,A", "3,B", "4,B".
    // The list must have at least count letters: past its end mid() returns an empty string and
    // those rows would form a group with an empty name.
    QStringList rows;
    for (int i = 1; i <= count; ++i)
        rows.append(QString::number(i) + QLatin1Char(',') + (groups.isEmpty() ? QStringLiteral("A") : groups.mid(i - 1, 1)));
    return rows;
}

QStringList pageNames(const ReportPages &pages)
{
    QStringList names;
    for (const auto &page : pages)
        names.append(page->objectName());
    return names;
}

// Bands per page of the given pattern.
QList<int> countsOf(const ReportPages &pages, const QString &pattern)
{
    // textsByPage() gives one list per page with one entry per band of the pattern, so the list's
    // size is the band count. A page without such a band gives 0 and is not skipped, which keeps
    // index and page number in step.
    QList<int> counts;
    for (const QStringList &texts : textsByPage(pages, pattern))
        counts.append(texts.size());
    return counts;
}

} // namespace

// Every test builds its own RenderFixture, so no pattern, source or variable is carried from one
// test to the next. The usual course is: create the sources, build the page pattern, call
// render(), then compare lines of the form name@y+height:texts. Several texts of one band are
// joined with a bar. Qt Test pairs a slot ending in _data with the test of the same name and runs
// that test once per row.
class ReportRenderTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test. The substitutions must be in place before a
    // text is laid out, because line breaks, and with them the heights of growing bands, depend on
    // the font.
    void initTestCase() { installFontSubstitutions(); }

    // ---- page loop ----

    void pageWithoutDataBands()
    {
        RenderFixture f;
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        f.text(f.band<PageHeader>(page, QStringLiteral("ph"), 100), QStringLiteral("head"));
        f.text(f.band<ReportHeader>(page, QStringLiteral("rh"), 100), QStringLiteral("title"));
        f.text(f.band<ReportFooter>(page, QStringLiteral("rf"), 100), QStringLiteral("end"));
        f.text(f.band<TearOffBand>(page, QStringLiteral("to"), 100), QStringLiteral("tear"));
        f.text(f.band<PageFooter>(page, QStringLiteral("pf"), 100), QStringLiteral("foot"));
        const ReportPages pages = f.render({page});
        QCOMPARE(pages.size(), 1);
        // The tear-off band and the page footer are placed from the bottom up. With a page 2770
        // high the footer would start at 2670 and the tear-off band at 2568, ending at 2668. The
        // footer comes out 102 high though its pattern is 100, and the 2 units that the other
        // tests take off the page height show here as the gap between the two bands.
        const int bottom = int(page->pageRect().height());
        QCOMPARE(describePage(pages.first().data()),
                 QStringList({QStringLiteral("ph@0+100:head"), QStringLiteral("rh@100+100:title"),
                              QStringLiteral("rf@200+100:end"),
                              QStringLiteral("to@%1+100:tear").arg(bottom - 202),
                              QStringLiteral("pf@%1+102:foot").arg(bottom - 100)}));
        // One signal per finished page, carrying the number of pages so far.
        QCOMPARE(f.pageSignals, QList<int>{1});
    }

    void pagesNamedAndCountedAcrossPageItems()
    {
        RenderFixture f;
        // 40 rows must need exactly two pages, so the row count has to lie above perPage and not
        // above twice perPage. Whoever changes the page size or the row height must check this,
        // because the list of page names below counts on it.
        f.csv(QStringLiteral("rows"), QStringLiteral("n,g"), numberRows(40));
        PageItemDesignIntf *first = f.page(QStringLiteral("first"));
        f.dataBand(first, QStringLiteral("rows"));
        // An empty page item that is dropped takes no name and no number.
        PageItemDesignIntf *empty = f.page(QStringLiteral("empty"));
        empty->setNotPrintIfEmpty(true);
        PageItemDesignIntf *last = f.page(QStringLiteral("last"));
        f.text(f.band<ReportHeader>(last, QStringLiteral("rh"), 100), QStringLiteral("last"));
        const ReportPages pages = f.render({first, empty, last});
        QCOMPARE(pageNames(pages), QStringList({QStringLiteral("ReportPage0"), QStringLiteral("ReportPage1"),
                                                QStringLiteral("ReportPage2")}));
        QCOMPARE(f.pageSignals, QList<int>({1, 2, 3}));
        // Two units of the page height are not available to data, and a row is 100 high. The cast
        // drops the part of a row that is left over: 2768 free units would give 27 rows, and 13 on
        // the second page.
        const int perPage = int((first->pageRect().height() - 2) / 100);
        // The closing 0 belongs to the page from the third page item, which has a report header
        // but no data band. It still takes its place in the list.
        QCOMPARE(countsOf(pages, QStringLiteral("data")), QList<int>({perPage, 40 - perPage, 0}));
        QCOMPARE(pages.at(2)->sourceName(), QStringLiteral("last"));
    }

    void notPrintIfEmpty_data()
    {
        QTest::addColumn<bool>("notPrintIfEmpty");
        QTest::addColumn<int>("pages");
        // The same empty source gives one blank page or none at all, depending only on the page's
        // flag. The signal count is compared with the same number, so a dropped page must not be
        // announced either.
        QTest::newRow("kept") << false << 1;
        QTest::newRow("dropped") << true << 0;
    }
    void notPrintIfEmpty()
    {
        QFETCH(bool, notPrintIfEmpty);
        QFETCH(int, pages);
        RenderFixture f;
        // The source exists and has its two columns but no rows, which is a different case from a
        // source name that is not known at all.
        f.csv(QStringLiteral("none"), QStringLiteral("n,g"), {});
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        page->setNotPrintIfEmpty(notPrintIfEmpty);
        f.dataBand(page, QStringLiteral("none"));
        QCOMPARE(f.render({page}).size(), pages);
        QCOMPARE(f.pageSignals.size(), pages);
    }

    void cancelKeepsPagesAndNextPageItemRendersWhole()
    {
        RenderFixture f;
        // The rows must run well past one page, otherwise the cancel on page 1 would have nothing
        // left to cut off. The second page item reads the same source and has to start again at
        // its first row.
        f.csv(QStringLiteral("rows"), QStringLiteral("n,g"), numberRows(80));
        PageItemDesignIntf *first = f.page(QStringLiteral("first"));
        f.dataBand(first, QStringLiteral("rows"));
        f.text(f.band<ReportFooter>(first, QStringLiteral("rf"), 100), QStringLiteral("end"));
        PageItemDesignIntf *second = f.page(QStringLiteral("second"));
        f.dataBand(second, QStringLiteral("rows"), QStringLiteral("more"));
        const ReportPages pages = f.render({first, second}, [](ReportRender &renderer) {
            // The connection is made in the callback that render() runs on its renderer before the
            // work starts. The count goes on over all page items, so it equals 1 just once, and
            // the cancel hits the first page item only. Comparing with a count that starts again
            // per page item would stop the second one too.
            QObject::connect(&renderer, &ReportRender::pageRendered, &renderer, [&renderer](int count) {
                if (count == 1)
                    renderer.cancelRender();
            });
        });
        const int perPage = int((first->pageRect().height() - 2) / 100);
        // The row that did not fit on page 1 is placed on page 2, then the loop stops; the report
        // footer still comes.
        QCOMPARE(countsOf(pages, QStringLiteral("data")).mid(0, 2), QList<int>({perPage, 1}));
        QCOMPARE(textsByPage(pages, QStringLiteral("rf")).at(1), QStringList{QStringLiteral("end")});
        // The rows of the second page item are added up over its pages. The sum shows that no row
        // is lost, without tying the test to the places where its pages break.
        int more = 0;
        for (int n : countsOf(pages, QStringLiteral("more")))
            more += n;
        QCOMPARE(more, 80);
    }

    // A page written as a template and read back renders as the page built in code.
    void pageReadFromATemplate()
    {
        RenderFixture f;
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        // Besides the 2 units, 100 are taken off for the page footer. The rows below need more
        // than one page and less than two: perPage + 3 rows, two group headers and two group
        // footers of 50 each make perPage * 100 + 500 units, and every page also gives 80 to its
        // header.
        const int perPage = int((page->pageRect().height() - 2 - 100) / 100);
        f.csv(QStringLiteral("rows"), QStringLiteral("n,g"),
              numberRows(perPage + 3, QString(perPage, QLatin1Char('A')) + QStringLiteral("BBB")));
        f.text(f.band<PageHeader>(page, QStringLiteral("ph"), 80), QStringLiteral("名单"));
        auto *data = f.dataBand(page, QStringLiteral("rows"));
        auto *group = f.band<GroupBandHeader>(page, QStringLiteral("gh"), 50, data);
        group->setGroupFieldName(QStringLiteral("g"));
        f.text(group, QStringLiteral("$D{rows.g}"));
        // The second argument of SUM is the name of the data band whose rows are added, not the
        // name of the source. It is the name that f.dataBand() gives a band when the caller passes
        // none.
        f.text(f.band<GroupBandFooter>(page, QStringLiteral("gf"), 50, group),
               QStringLiteral("$S{SUM($D{rows.n},\"data\")}"));
        f.text(f.band<PageFooter>(page, QStringLiteral("pf"), 100), QStringLiteral("$V{#PAGE}/$V{#PAGE_COUNT}"));
        const QString path = f.filePath(QStringLiteral("list.tbxml"));
        Tabulon::XMLWriter writer;
        writer.putItem(page);
        QVERIFY(writer.saveToFile(path));
        // The page to read into starts with a different name on purpose. Finding "main" afterwards
        // proves that the name came from the file, and equal names are needed for the two
        // renderings to be comparable.
        PageItemDesignIntf *read = f.page(QStringLiteral("read"));
        Tabulon::FileXMLReader reader(path);
        // The reader is moved to the first item of the file before readItem() fills the page. Both
        // results are checked, so a file that cannot be read ends the test here and does not show
        // up later as a difference in layout.
        QVERIFY(reader.first());
        QVERIFY(reader.readItem(read));
        QCOMPARE(read->objectName(), QStringLiteral("main"));
        // The page built in code is rendered first and serves as the expected result. Two checks
        // on that result come before the comparison, so that two equally wrong renderings, say
        // both without a page count, do not pass.
        const QList<QStringList> built = describe(f.render({page}));
        QCOMPARE(built.size(), 2);
        QCOMPARE(built.last().last(), QStringLiteral("pf@%1+102:2/2").arg(page->pageRect().height() - 100));
        QCOMPARE(describe(f.render({read})), built);
    }

    // ---- data bands ----

    // A script in a row's band reads that row's copy of a band item by its published name; the
    // page is published under its pattern's name, the band's items as pattern_item.
    void scriptsReachTheRowsBandCopy()
    {
        RenderFixture f;
        f.csv(QStringLiteral("rows"), QStringLiteral("n,g"), numberRows(3));
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        auto *data = f.dataBand(page, QStringLiteral("rows"));
        // In row 2 the band reads "2|data/2": before the bar stands the field itself, after it the
        // band's name and the content of text1 as the script sees them. A script bound to the
        // pattern, or to the copy of another row, would not show the same number on both sides.
        TextItem *reader = f.text(data, QStringLiteral("$S{main_data.objectName + '/' + main_text1.content}"));
        reader->setX(300);
        const ReportPages pages = f.render({page});
        QCOMPARE(textsByPage(pages, QStringLiteral("data")),
                 QList<QStringList>({{QStringLiteral("1|data/1"), QStringLiteral("2|data/2"),
                                      QStringLiteral("3|data/3")}}));
    }

    // A band copy left out as empty (hidden, or with nothing to print) is deleted: the scripts'
    // current band must not keep pointing at it (keeping pages compact walked such a pointer and
    // spun for good).
    void aBandLeftOutIsNoLongerTheScriptsCurrentBand_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::newRow("hidden") << true;
        QTest::newRow("empty") << false;
    }
    void aBandLeftOutIsNoLongerTheScriptsCurrentBand()
    {
        QFETCH(bool, hidden);
        RenderFixture f;
        f.csv(QStringLiteral("rows"), QStringLiteral("n,g"), numberRows(3));
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        f.dataBand(page, QStringLiteral("rows"));
        auto *footer = f.band<ReportFooter>(page, QStringLiteral("footer"), 100);
        // In the other case the footer gets no text at all and is left out because it has nothing
        // to print. Both ways lead to the same end, a band copy that was made and then not placed.
        // It belongs to the last pattern rendered, so no later band takes its place as the current
        // one.
        if (hidden) {
            f.text(footer, QStringLiteral("总计"));
            footer->setItemVisible(false);
        }
        const ReportPages pages = f.render({page});
        QCOMPARE(pages.size(), 1);
        // One page with an empty list: the page is there, the footer is not. This confirms that
        // the footer was really left out before the pointer is looked at.
        QCOMPARE(textsByPage(pages, QStringLiteral("footer")), QList<QStringList>({{}}));
        QCOMPARE(f.context.currentBand(), nullptr);
    }

    void emptySource_data()
    {
        QTest::addColumn<bool>("printAlways");
        QTest::addColumn<QStringList>("bands");
        // With no row between them the footer follows the header directly, from 50 to 100. Without
        // the flag neither band is printed, though the page itself still comes.
        QTest::newRow("printAlways") << true << QStringList({QStringLiteral("dh@0+50:head"), QStringLiteral("df@50+50:foot")});
        QTest::newRow("not printAlways") << false << QStringList();
    }
    void emptySource()
    {
        QFETCH(bool, printAlways);
        QFETCH(QStringList, bands);
        RenderFixture f;
        f.csv(QStringLiteral("none"), QStringLiteral("n,g"), {});
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        auto *data = f.dataBand(page, QStringLiteral("none"));
        auto *header = f.band<DataHeaderBand>(page, QStringLiteral("dh"), 50, data);
        f.text(header, QStringLiteral("head"));
        auto *footer = f.band<DataFooterBand>(page, QStringLiteral("df"), 50, data);
        f.text(footer, QStringLiteral("foot"));
        header->setPrintAlways(printAlways);
        footer->setPrintAlways(printAlways);
        const ReportPages pages = f.render({page});
        QCOMPARE(describePage(pages.first().data()), bands);
        // The line counter of a data band is named after the band. No row was printed, so the
        // variable must not exist, not even with the value 0.
        QVERIFY(!f.data.containsVariable(QStringLiteral("line_data")));
    }

    void headerRepeats_data()
    {
        QTest::addColumn<bool>("repeatOnEachRow");
        QTest::addColumn<bool>("reprintOnEachPage");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("headersPerPage");
        // 40 rows and one or two headers of 50 need two pages. The case with a header per row uses
        // 3 rows, which stay on one page, so that all places can be written out in full.
        QTest::newRow("once") << false << false << 40 << QList<int>({1, 0});
        QTest::newRow("repeatOnEachRow") << true << false << 3 << QList<int>({3});
        QTest::newRow("reprintOnEachPage") << false << true << 40 << QList<int>({1, 1});
    }
    void headerRepeats()
    {
        QFETCH(bool, repeatOnEachRow);
        QFETCH(bool, reprintOnEachPage);
        QFETCH(int, rows);
        QFETCH(QList<int>, headersPerPage);
        RenderFixture f;
        f.csv(QStringLiteral("rows"), QStringLiteral("n,g"), numberRows(rows));
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        auto *data = f.dataBand(page, QStringLiteral("rows"));
        auto *header = f.band<DataHeaderBand>(page, QStringLiteral("dh"), 50, data);
        f.text(header, QStringLiteral("head"));
        header->setRepeatOnEachRow(repeatOnEachRow);
        header->setReprintOnEachPage(reprintOnEachPage);
        const ReportPages pages = f.render({page});
        QCOMPARE(countsOf(pages, QStringLiteral("dh")), headersPerPage);
        // Each page that has the header starts with it.
        for (const auto &out : pages) {
            const QStringList lines = describePage(out.data());
            // A page without the header is passed over. Which pages must have one is settled by
            // the count above; this loop only checks where it stands.
            if (lines.join(QString()).contains(QStringLiteral("dh@")))
                QVERIFY2(lines.first().startsWith(QStringLiteral("dh@0+50")), qPrintable(lines.first()));
        }
        // Header and row together take 150 units, so the pairs start at 0, 150 and 300 and each
        // row begins 50 below its header.
        if (repeatOnEachRow)
            QCOMPARE(describePage(pages.first().data()),
                     QStringList({QStringLiteral("dh@0+50:head"), QStringLiteral("data@50+100:1"),
                                  QStringLiteral("dh@150+50:head"), QStringLiteral("data@200+100:2"),
                                  QStringLiteral("dh@300+50:head"), QStringLiteral("data@350+100:3")}));
    }

    // A group that changes on row k closes with the values of row k-1 and opens with row k; from
    // an openpyxl workbook.
    void groupsCloseOnThePriorRow()
    {
        RenderFixture f;
        f.workbook(QStringLiteral("sales"), QStringLiteral("Sheet"),
                   QStringLiteral("[['city', 'n'], ['Bern', 1], ['Bern', 2], ['Chur', 3], ['Chur', 4], ['Sion', 5]]"));
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        auto *data = f.dataBand(page, QStringLiteral("sales"));
        auto *group = f.band<GroupBandHeader>(page, QStringLiteral("gh"), 50, data);
        group->setGroupFieldName(QStringLiteral("city"));
        // The brackets in the header and footer texts mark where a group opens and closes. When
        // row 3 (Chur) arrives, the footer must still print "Bern 2]", and only then may the
        // header print "[Chur". Sion has a single row, and it is closed by the end of the data,
        // not by a change of city.
        f.text(group, QStringLiteral("[$D{sales.city}"));
        auto *footer = f.band<GroupBandFooter>(page, QStringLiteral("gf"), 50, group);
        f.text(footer, QStringLiteral("$D{sales.city} $D{sales.n}]"));
        const ReportPages pages = f.render({page});
        QStringList texts;
        // Everything after the first colon is kept. That leaves the band's text and drops its
        // name, place and height, which this test does not depend on.
        for (const QString &line : describePage(pages.first().data()))
            texts.append(line.section(QLatin1Char(':'), 1));
        QCOMPARE(texts, QStringList({"[Bern", "1", "2", "Bern 2]", "[Chur", "3", "4", "Chur 4]", "[Sion",
                                     "5", "Sion 5]"}));
    }

    void newPageRules_data()
    {
        QTest::addColumn<bool>("startFromNewPage");
        QTest::addColumn<bool>("startNewPage");
        QTest::addColumn<QList<QStringList>>("rowsByPage");
        // startFromNewPage acts once, before the first row, so the title is left alone on page 1.
        // startNewPage acts between rows: row 1 stays under the title, and rows 2 and 3 each open
        // a page.
        QTest::newRow("startFromNewPage")
            << true << false << QList<QStringList>({{}, {"1", "2", "3"}});
        QTest::newRow("startNewPage")
            << false << true << QList<QStringList>({{"1"}, {"2"}, {"3"}});
    }
    void newPageRules()
    {
        QFETCH(bool, startFromNewPage);
        QFETCH(bool, startNewPage);
        QFETCH(QList<QStringList>, rowsByPage);
        RenderFixture f;
        f.csv(QStringLiteral("rows"), QStringLiteral("n,g"), numberRows(3));
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        f.text(f.band<ReportHeader>(page, QStringLiteral("rh"), 100), QStringLiteral("title"));
        auto *data = f.dataBand(page, QStringLiteral("rows"));
        data->setStartFromNewPage(startFromNewPage);
        data->setStartNewPage(startNewPage);
        QCOMPARE(textsByPage(f.render({page}), QStringLiteral("data")), rowsByPage);
    }

    // The footer of the first group does not fit and starts page 2; the next group, which starts
    // a new page, opens on that page instead of leaving it with the footer alone.
    void groupAfterABreakMakesNoEmptyPage()
    {
        RenderFixture f;
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        // Exactly perPage rows of group A fill page 1 and leave less than 100 units, so the footer
        // of A, 100 high, has to move. The group header has height 0 for this reason: any height
        // would take room from the rows and shift the break.
        const int perPage = int((page->pageRect().height() - 2) / 100);
        f.csv(QStringLiteral("rows"), QStringLiteral("n,g"),
              numberRows(perPage + 2, QString(perPage, QLatin1Char('A')) + QStringLiteral("BB")));
        auto *data = f.dataBand(page, QStringLiteral("rows"));
        auto *group = f.band<GroupBandHeader>(page, QStringLiteral("gh"), 0, data);
        group->setGroupFieldName(QStringLiteral("g"));
        group->setStartNewPage(true);
        f.text(f.band<GroupBandFooter>(page, QStringLiteral("gf"), 100, group), QStringLiteral("end $D{rows.g}"));
        const ReportPages pages = f.render({page});
        QCOMPARE(pages.size(), 2);
        // Page 2 holds the footer of A, the two rows of B and the footer of B. A third page would
        // mean that group B had broken the page once more, although the break for the footer had
        // just been made.
        QCOMPARE(textsByPage(pages, QStringLiteral("gf")),
                 QList<QStringList>({{}, {"end A", "end B"}}));
        QCOMPARE(textsByPage(pages, QStringLiteral("data")).at(1),
                 QStringList({QString::number(perPage + 1), QString::number(perPage + 2)}));
    }

    // Rows 1, 3 and 5 take the alternate colour; rows from an SQLite query.
    void alternateColours()
    {
        RenderFixture f;
        // The query sorts by n because SQL promises no row order without it, and the colours
        // depend on the order of the rows.
        f.sqlite({QStringLiteral("CREATE TABLE t(n INTEGER)"),
                  QStringLiteral("INSERT INTO t VALUES (1), (2), (3), (4), (5)")},
                 QStringLiteral("nums"), QStringLiteral("SELECT n FROM t ORDER BY n"));
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        auto *data = f.dataBand(page, QStringLiteral("nums"));
        data->setBackgroundColor(Qt::white);
        data->setAlternateBackgroundColor(Qt::yellow);
        data->setUseAlternateBackgroundColor(true);
        const ReportPages pages = f.render({page});
        QStringList colours;
        // The colours are read from the printed copies, not from the pattern, together with each
        // row's text. A shift by one row would therefore show as the wrong number beside a colour.
        for (BandDesignIntf *band : pages.first()->bands())
            colours.append(textsOf(band).join(QString()) + QLatin1Char('=') + band->backgroundColor().name());
        QCOMPARE(colours, QStringList({"1=#ffff00", "2=#ffffff", "3=#ffff00", "4=#ffffff", "5=#ffff00"}));
    }

    void groupFunctions_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QStringList>("headers");
        // Rows 1 and 2 form group A, rows 3 and 4 group B. SUM gives 1 + 2 = 3 and 3 + 4 = 7,
        // COUNT gives 2 for both, and MAX gives 2 and 4. A total that ran on over the groups would
        // show 10 for B.
        QTest::newRow("SUM over the group") << QStringLiteral("$S{SUM($D{rows.n},\"data\")}")
                                           << QStringList({"3", "7"});
        // The same call occurs twice in one text, and both places must be filled. Replacing only
        // the first would leave a call standing after the dash.
        QTest::newRow("the same call twice") << QStringLiteral("$S{SUM($D{rows.n},\"data\")}-$S{SUM($D{rows.n},\"data\")}")
                                             << QStringList({"3-3", "7-7"});
        QTest::newRow("COUNT and MAX") << QStringLiteral("$S{COUNT($D{rows.n},\"data\")}:$S{MAX($D{rows.n},\"data\")}")
                                       << QStringList({"2:2", "2:4"});
        // An unknown band name is no reason to stop: the message is printed in place of the value,
        // once for each group header.
        QTest::newRow("unknown band") << QStringLiteral("$S{SUM($D{rows.n},\"nosuch\")}")
                                      << QStringList({"Databand \"nosuch\" not found",
                                                      "Databand \"nosuch\" not found"});
    }
    // A group header shows the total of its group once the group has ended.
    void groupFunctions()
    {
        QFETCH(QString, call);
        QFETCH(QStringList, headers);
        RenderFixture f;
        f.csv(QStringLiteral("rows"), QStringLiteral("n,g"), numberRows(4, QStringLiteral("AABB")));
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        auto *data = f.dataBand(page, QStringLiteral("rows"));
        auto *group = f.band<GroupBandHeader>(page, QStringLiteral("gh"), 50, data);
        group->setGroupFieldName(QStringLiteral("g"));
        f.text(group, call);
        QCOMPARE(textsByPage(f.render({page}), QStringLiteral("gh")).first(), headers);
    }

    // ---- placement ----

    // A band that may not split but is taller than a whole page is cut at the page ends all the
    // same: every word of its text is printed, none dropped.
    void tallUnsplittableBandKeepsEveryWord()
    {
        RenderFixture f;
        f.csv(QStringLiteral("one"), QStringLiteral("n"), {QStringLiteral("1")});
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        auto *data = f.band<DataBand>(page, QStringLiteral("memo"), 100);
        data->setDataSourceName(QStringLiteral("one"));
        // Band and text must both be allowed to grow. The text grows to hold its words and the
        // band grows with it; both patterns start at 100, far less than 2000 words need.
        data->setAutoHeight(true);
        QStringList words;
        for (int i = 1; i <= 2000; ++i)
            words << QStringLiteral("w%1").arg(i);
        TextItem *memo = f.text(data, words.join(QLatin1Char(' ')), 100);
        memo->setAutoHeight(true);
        // This guards the premise of the test. If bands were splittable by default, the test would
        // run through the ordinary split and say nothing about a band that may not be split.
        QVERIFY(!data->isSplittable());
        const ReportPages pages = f.render({page});
        QVERIFY(pages.size() > 1);
        QStringList printed;
        for (const QStringList &texts : textsByPage(pages, QStringLiteral("memo")))
            printed << texts;
        // The pieces are joined with a space, since a cut between two lines ends one word and
        // starts another. Splitting on any run of white space then makes it irrelevant whether the
        // text broke at a space or at a line end.
        const QStringList back = printed.join(QLatin1Char(' ')).split(QRegularExpression(QStringLiteral("\\s+")),
                                                                    Qt::SkipEmptyParts);
        // The number of words is compared first, so that lost or doubled words show up as a plain
        // number before the lists themselves are compared.
        QCOMPARE(back.size(), words.size());
        QCOMPARE(back, words);
    }

    // A long text cut over many pages prints every word once and in order, whatever its words
    // hold (letters with combining marks, characters beyond the basic plane, CJK) and however its
    // lines break (paragraphs, CR LF, line separators, paragraphs that start with spaces).
    void aLongTextOverManyPagesKeepsEveryWordInOrder_data()
    {
        QTest::addColumn<bool>("splittable");
        QTest::newRow("report header") << false;
        QTest::newRow("splittable data band") << true;
    }
    void aLongTextOverManyPagesKeepsEveryWordInOrder()
    {
        QFETCH(bool, splittable);
        RenderFixture f;
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        BandDesignIntf *band = nullptr;
        // The two cases reach the cut in different ways. The data band is marked splittable and
        // needs a source with one row to be printed at all; the report header keeps its default
        // and needs no source.
        if (splittable) {
            f.csv(QStringLiteral("one"), QStringLiteral("n"), {QStringLiteral("1")});
            auto *data = f.band<DataBand>(page, QStringLiteral("memo"), 100);
            data->setDataSourceName(QStringLiteral("one"));
            data->setSplittable(true);
            band = data;
        } else {
            band = f.band<ReportHeader>(page, QStringLiteral("memo"), 100);
        }
        band->setAutoHeight(true);
        // Five word forms and nine breaks are taken in turn. As 5 and 9 have no common divisor,
        // each form meets each entry of the break list within 45 words, and 6000 words go through
        // that cycle more than 130 times. Changing one list to a length that shares a divisor with
        // the other would leave some pairs untested.
        const QStringList forms = {QStringLiteral("w%1"), QStringLiteral("cafe\u0301%1"),
                                   QStringLiteral("\U0001F4C4%1"), QStringLiteral("\u6863\u6848%1"),
                                   QStringLiteral("\u201Cq%1\u201D")};
        const QStringList breaks = {QStringLiteral(" "), QStringLiteral(" "), QStringLiteral("\n"),
                                    QStringLiteral(" "), QStringLiteral("\r\n"), QStringLiteral("\n\n   "),
                                    QStringLiteral(" "), QStringLiteral("\u2028"), QStringLiteral("\t")};
        QStringList words;
        QString text;
        for (int i = 1; i <= 6000; ++i) {
            words << forms.at(i % forms.size()).arg(i);
            // The break follows its word in the text but is not put into the word list, so the
            // joined list is the text without white space. Word 1, for example, takes the second
            // form and the second break.
            text += words.last() + breaks.at(i % breaks.size());
        }
        TextItem *memo = f.text(band, text, 100);
        memo->setAutoHeight(true);
        const ReportPages pages = f.render({page});
        // More than ten pages make sure that the cuts fall at many different places in the cycle
        // of words and breaks.
        QVERIFY(pages.size() > 10);
        // Everything but white space, page after page: a word may be cut where a line may break
        // (between CJK and digits), so it is the words' letters that must all come, once, in order.
        QString printed;
        for (const QStringList &texts : textsByPage(pages, QStringLiteral("memo"))) {
            for (const QString &part : texts) {
                // The comparison goes by UTF-16 unit. The two halves of a character beyond the
                // basic plane are not white space, so both are kept and must stay next to each
                // other in order. Tabs, carriage returns and the line separator count as white
                // space and drop out here.
                for (const QChar c : part) {
                    if (!c.isSpace())
                        printed += c;
                }
            }
        }
        const QString expected = words.join(QString());
        // The lengths are compared first because a difference between two strings this long is
        // hard to read, while the difference in length shows at once whether text was lost or
        // doubled.
        QCOMPARE(printed.size(), expected.size());
        QCOMPARE(printed, expected);
    }

    void exactFit_data()
    {
        QTest::addColumn<int>("spare");
        QTest::addColumn<int>("pages");
        // The header leaves 300 + spare units for three rows of 100. With 0 they fit to the unit;
        // with -1 only 299 are left, and the third row goes to page 2. The pair pins the
        // comparison to "not taller than the free space".
        QTest::newRow("exactly as tall as the free space") << 0 << 1;
        QTest::newRow("one unit taller") << -1 << 2;
    }
    void exactFit()
    {
        QFETCH(int, spare);
        QFETCH(int, pages);
        RenderFixture f;
        f.csv(QStringLiteral("rows"), QStringLiteral("n,g"), numberRows(3));
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        const qreal free = page->pageRect().height() - 2;
        // The header only takes up room and has no text, so it would be left out as empty without
        // this flag, and the free space would not be what the test assumes. The same holds for the
        // empty report headers in the tests below.
        f.band<ReportHeader>(page, QStringLiteral("rh"), free - 300 - spare)->setPrintIfEmpty(true);
        auto *data = f.dataBand(page, QStringLiteral("rows"));
        QCOMPARE(f.render({page}).size(), pages);
    }

    // 30 % of the report footer does not fit: with maxScalePercent 40 it is scaled to 0.68 and
    // its upper part placed; with 20 it moves to a new page.
    void scaleOrMove_data()
    {
        QTest::addColumn<int>("maxScalePercent");
        QTest::addColumn<int>("pages");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<qreal>("height");
        // The header leaves 700 units for a footer of 1000, so 300 of 1000, or 30 %, are missing.
        // 30 is within the limit of 40, and the placed part is 700 high on the same page. It is
        // over the limit of 20, and there the footer keeps scale 1 and its full 1000 on page 2.
        QTest::newRow("scaled") << 40 << 1 << 0.68 << 700.0;
        QTest::newRow("moved") << 20 << 2 << 1.0 << 1000.0;
    }
    void scaleOrMove()
    {
        QFETCH(int, maxScalePercent);
        QFETCH(int, pages);
        QFETCH(qreal, scale);
        QFETCH(qreal, height);
        RenderFixture f;
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        const qreal free = page->pageRect().height() - 2;
        f.band<ReportHeader>(page, QStringLiteral("rh"), free - 700)->setPrintIfEmpty(true);
        auto *footer = f.band<ReportFooter>(page, QStringLiteral("rf"), 1000);
        f.text(footer, QStringLiteral("totals"), 100);
        footer->setMaxScalePercent(maxScalePercent);
        const ReportPages out = f.render({page});
        QCOMPARE(out.size(), pages);
        // The footer is looked up on the last page, which is page 1 when it was scaled and page 2
        // when it was moved.
        BandDesignIntf *placed = out.last()->bandByType(BandDesignIntf::ReportFooter);
        QVERIFY(placed);
        // The scale is a computed fraction and is compared with a tolerance. qFuzzyCompare() works
        // relative to the values and suits numbers that are not zero, as here.
        QVERIFY(qFuzzyCompare(placed->scale(), scale));
        QCOMPARE(placed->height(), height);
    }

    // A splittable band that does not fit is cut at the page end: what lies above the cut stays,
    // the rest goes on on the next page.
    void splitAtPageEnd()
    {
        RenderFixture f;
        f.csv(QStringLiteral("rows"), QStringLiteral("n,g"), numberRows(1));
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        const qreal free = page->pageRect().height() - 2;
        // The header leaves 500 units for a band of 1000. The first text runs from 0 to 300 and
        // lies above the cut, the second starts at 600 and lies below it. Neither is crossed by
        // the cut, so each must come whole and on one page only.
        f.band<ReportHeader>(page, QStringLiteral("rh"), free - 500)->setPrintIfEmpty(true);
        auto *data = f.band<DataBand>(page, QStringLiteral("data"), 1000);
        data->setDataSourceName(QStringLiteral("rows"));
        data->setSplittable(true);
        // With automatic height each part can shrink to what it holds. The checks on the two
        // heights below depend on this.
        data->setAutoHeight(true);
        f.text(data, QStringLiteral("top $D{rows.n}"), 300);
        f.text(data, QStringLiteral("bottom $D{rows.n}"), 300)->setItemPos(0, 600);
        const ReportPages pages = f.render({page});
        QCOMPARE(pages.size(), 2);
        QCOMPARE(textsByPage(pages, QStringLiteral("data")),
                 QList<QStringList>({{"top 1"}, {"bottom 1"}}));
        // Both parts are as tall as what they hold, the upper one no taller than the space left.
        BandDesignIntf *upper = pages.first()->bands().last();
        QCOMPARE(upper->pos().y(), free - 500);
        QVERIFY(upper->height() <= 500);
        QCOMPARE(upper->height(), upper->childItemsHeight());
        // The line is taken apart to get at the height: from "data@0+300:bottom 1" the part before
        // the colon is kept, and of that the part after the plus sign, which gives "300".
        QCOMPARE(describePage(pages.last().data()).first().section(QLatin1Char(':'), 0, 0).section(QLatin1Char('+'), 1),
                 QStringLiteral("%1").arg(pages.last()->bands().first()->childItemsHeight()));
    }

    void endlessHeightNeverBreaks()
    {
        RenderFixture f;
        f.csv(QStringLiteral("rows"), QStringLiteral("n,g"), numberRows(100));
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        // 100 rows of 100 make 10000 units. With a page end these rows would be spread over
        // several pages; here all must stay on one.
        page->setEndlessHeight(true);
        auto *data = f.dataBand(page, QStringLiteral("rows"));
        const ReportPages pages = f.render({page});
        QCOMPARE(pages.size(), 1);
        QCOMPARE(countsOf(pages, QStringLiteral("data")), QList<int>{100});
    }

    // Rows go to the next column and wrap to the first; a header of as many columns heads each.
    void columns_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QStringList>("places");
        // Each entry is "column,y". With three columns the headers stand at y 0, rows 1 to 3 at y
        // 50 below them, and row 4 wraps to column 0 at y 150. With two columns the four rows fill
        // two lines, at 50 and 150.
        QTest::newRow("three") << 3 << QStringList({"0,0", "1,0", "2,0", "0,50", "1,50", "2,50", "0,150"});
        QTest::newRow("two") << 2 << QStringList({"0,0", "1,0", "0,50", "1,50", "0,150", "1,150"});
    }
    void columns()
    {
        QFETCH(int, columns);
        QFETCH(QStringList, places);
        RenderFixture f;
        f.csv(QStringLiteral("rows"), QStringLiteral("n,g"), numberRows(4));
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        auto *data = f.band<DataBand>(page, QStringLiteral("data"), 100);
        data->setDataSourceName(QStringLiteral("rows"));
        data->setColumnsCount(columns);
        f.text(data, QStringLiteral("$D{rows.n}"));
        auto *header = f.band<DataHeaderBand>(page, QStringLiteral("dh"), 50, data);
        header->setColumnsCount(columns);
        f.text(header, QStringLiteral("head"));
        const ReportPages pages = f.render({page});
        // Dividing the x position by the column width turns it into a column index. arg() writes a
        // number with six significant digits, so the tiny rounding error of a third of the width
        // does not reach the text.
        const qreal width = page->pageRect().width() / columns;
        QStringList seen;
        for (BandDesignIntf *band : pages.first()->bands())
            seen.append(QStringLiteral("%1,%2").arg(band->pos().x() / width).arg(band->pos().y()));
        // Both lists are sorted as text, so the order of the bands on the page plays no part in
        // the comparison of places. That order puts "0,150" before "0,50", which does no harm
        // because both sides are sorted the same way. The order of the rows is checked on its own
        // at the end.
        seen.sort();
        places.sort();
        QCOMPARE(seen, places);
        QCOMPARE(countsOf(pages, QStringLiteral("dh")), QList<int>{columns});
        QCOMPARE(textsByPage(pages, QStringLiteral("data")).first(), QStringList({"1", "2", "3", "4"}));
    }

    // Vertical columns fill downwards to the page end, then the next column; VerticalUniform
    // balances them when the page closes.
    void verticalColumns_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("columns");
        // The header leaves 300 units, which is three rows per column. Five rows give 3 + 2 and
        // four give 3 + 1; the uniform layout levels the same four rows to 2 + 2.
        QTest::newRow("Vertical, 5 rows") << int(BandDesignIntf::Vertical) << 5 << QStringList({"1 2 3", "4 5"});
        QTest::newRow("Vertical, 4 rows") << int(BandDesignIntf::Vertical) << 4 << QStringList({"1 2 3", "4"});
        QTest::newRow("VerticalUniform, 4 rows")
            << int(BandDesignIntf::VerticalUniform) << 4 << QStringList({"1 2", "3 4"});
    }
    void verticalColumns()
    {
        QFETCH(int, direction);
        QFETCH(int, rows);
        QFETCH(QStringList, columns);
        RenderFixture f;
        f.csv(QStringLiteral("rows"), QStringLiteral("n,g"), numberRows(rows));
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        const qreal free = page->pageRect().height() - 2;
        f.band<ReportHeader>(page, QStringLiteral("rh"), free - 300)->setPrintIfEmpty(true);
        auto *data = f.dataBand(page, QStringLiteral("rows"));
        data->setColumnsCount(2);
        data->setColumnsFillDirection(BandDesignIntf::BandColumnsLayoutType(direction));
        const ReportPages pages = f.render({page});
        QCOMPARE(pages.size(), 1);
        const qreal width = page->pageRect().width() / 2;
        QStringList seen{QString(), QString()};
        QList<BandDesignIntf *> bands = pages.first()->bands();
        // The rows are read from top to bottom so that each column's string follows its fill
        // order. Two rows at the same height lie in different columns and go into different
        // strings, so their order between themselves does not matter.
        std::sort(bands.begin(), bands.end(),
                  [](BandDesignIntf *a, BandDesignIntf *b) { return a->pos().y() < b->pos().y(); });
        for (BandDesignIntf *band : bands) {
            if (band->sourceName() != QLatin1String("data"))
                continue;
            QString &column = seen[int(band->pos().x() / width)];
            column = (column + QLatin1Char(' ') + textsOf(band).join(QString())).trimmed();
            // No row may end up inside the report header, which could happen when rows are moved
            // between columns as the page closes.
            QVERIFY(band->pos().y() >= free - 300);
        }
        QCOMPARE(seen, columns);
    }

    // A group header that would end a page goes to the top of the next one: moved, or deleted
    // and reprinted when it is reprinted on each page anyway.
    void headerAtPageEndMovesAlong_data()
    {
        QTest::addColumn<bool>("reprintOnEachPage");
        QTest::newRow("moved") << false;
        QTest::newRow("reprinted") << true;
    }
    void headerAtPageEndMovesAlong()
    {
        QFETCH(bool, reprintOnEachPage);
        RenderFixture f;
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        // Taking off another 100 leaves exactly the trap this test needs. After the header of A
        // and perPage rows, between 50 and 149 units are free: the header of B, 50 high, still
        // fits, but less than 100 units remain after it and its row does not.
        const int perPage = int((page->pageRect().height() - 2 - 100) / 100);
        f.csv(QStringLiteral("rows"), QStringLiteral("n,g"),
              numberRows(perPage + 1, QString(perPage, QLatin1Char('A')) + QStringLiteral("B")));
        auto *data = f.dataBand(page, QStringLiteral("rows"));
        auto *group = f.band<GroupBandHeader>(page, QStringLiteral("gh"), 50, data);
        group->setGroupFieldName(QStringLiteral("g"));
        group->setReprintOnEachPage(reprintOnEachPage);
        f.text(group, QStringLiteral("group $D{rows.g}"));
        const ReportPages pages = f.render({page});
        QCOMPARE(pages.size(), 2);
        // Page 1 must end with a row of group A. If the header of B were only repeated on page 2
        // and not taken away here, it would be the last line of this page.
        QVERIFY(describePage(pages.first().data()).last().startsWith(QStringLiteral("data@")));
        QCOMPARE(describePage(pages.at(1).data()).mid(0, 2),
                 QStringList({QStringLiteral("gh@0+50:group B"),
                              QStringLiteral("data@50+100:%1").arg(perPage + 1)}));
    }

    // keepSubdetailTogether moves a row to the next page when its sub-detail header does not fit,
    // but not the only data row of a page and not a row taller than a fifth of the data area.
    void keepSubdetailTogether_data()
    {
        QTest::addColumn<int>("masters");
        QTest::addColumn<int>("rowHeight");
        QTest::addColumn<QList<QStringList>>("mastersByPage");
        // In the first case m2 fits on page 1 but its sub-detail header does not, so m2 moves
        // along. In the other two the master rows stay where they are, and page 2 has none, which
        // is the empty list.
        QTest::newRow("moves") << 2 << 100 << QList<QStringList>({{"m1"}, {"m2"}});
        QTest::newRow("only row") << 1 << 100 << QList<QStringList>({{"m1"}, {}});
        QTest::newRow("taller than 20 %") << 2 << 700 << QList<QStringList>({{"m1", "m2"}, {}});
    }
    void keepSubdetailTogether()
    {
        QFETCH(int, masters);
        QFETCH(int, rowHeight);
        QFETCH(QList<QStringList>, mastersByPage);
        RenderFixture f;
        f.csv(QStringLiteral("masters"), QStringLiteral("id"), masters == 1 ? QStringList{"m1"} : QStringList{"m1", "m2"});
        f.csv(QStringLiteral("details"), QStringLiteral("d"), {QStringLiteral("x")});
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        const qreal free = page->pageRect().height() - 2;
        // The last master row fits; its sub-detail header then does not.
        const qreal before = (masters - 1) * (rowHeight + 200) + rowHeight + 50;
        f.band<ReportHeader>(page, QStringLiteral("rh"), free - before)->setPrintIfEmpty(true);
        auto *master = f.band<DataBand>(page, QStringLiteral("master"), rowHeight);
        master->setDataSourceName(QStringLiteral("masters"));
        master->setKeepSubdetailTogether(true);
        f.text(master, QStringLiteral("$D{masters.id}"), 100);
        auto *detail = f.band<SubDetailBand>(page, QStringLiteral("detail"), 100, master);
        detail->setDataSourceName(QStringLiteral("details"));
        f.text(detail, QStringLiteral("$D{details.d}"));
        f.text(f.band<SubDetailHeaderBand>(page, QStringLiteral("sh"), 100, detail), QStringLiteral("sub"));
        const ReportPages pages = f.render({page});
        QCOMPARE(textsByPage(pages, QStringLiteral("master")), mastersByPage);
        // The sub-detail header always starts page 2, after a moved row if there is one.
        QCOMPARE(textsByPage(pages, QStringLiteral("sh")).at(1).size(), 1);
    }

    // keepFooterTogether: a footer that does not fit after the last row takes that row along.
    void keepFooterTogether_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<int>("rowsOnPage2");
        QTest::newRow("kept together") << true << 1;
        QTest::newRow("apart") << false << 0;
    }
    void keepFooterTogether()
    {
        QFETCH(bool, keep);
        QFETCH(int, rowsOnPage2);
        RenderFixture f;
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        const int perPage = int((page->pageRect().height() - 2) / 100);
        // The rows fill the page until less than 100 units are left, so the footer of 100 can
        // never follow the last row on page 1, whatever the flag says.
        f.csv(QStringLiteral("rows"), QStringLiteral("n,g"), numberRows(perPage));
        auto *data = f.dataBand(page, QStringLiteral("rows"));
        data->setKeepFooterTogether(keep);
        f.text(f.band<DataFooterBand>(page, QStringLiteral("df"), 100, data), QStringLiteral("total"));
        const ReportPages pages = f.render({page});
        QCOMPARE(pages.size(), 2);
        QCOMPARE(countsOf(pages, QStringLiteral("data")), QList<int>({perPage - rowsOnPage2, rowsOnPage2}));
        // The footer stands right below what was taken along: at 100 under one row, or at 0 when
        // it goes to page 2 alone.
        QCOMPARE(describePage(pages.last().data()).last(),
                 QStringLiteral("df@%1+100:total").arg(100 * rowsOnPage2));
    }

    // A forced band taller than the free space takes the free height.
    void forcedBandTakesTheFreeHeight()
    {
        RenderFixture f;
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        // The page must be lower than 5000 units for this to test anything. A page header is
        // placed in any case and cannot go to another page, so its height has to give way.
        f.text(f.band<PageHeader>(page, QStringLiteral("ph"), 5000), QStringLiteral("huge"), 100);
        const ReportPages pages = f.render({page});
        QCOMPARE(pages.size(), 1);
        QCOMPARE(describePage(pages.first().data()),
                 QStringList{QStringLiteral("ph@0+%1:huge").arg(page->pageRect().height())});
    }

    // ---- second pass ----

    void pageNumbers_data()
    {
        QTest::addColumn<bool>("contentsFirst");
        QTest::addColumn<QStringList>("footers");
        // The first page item fills three pages and the second two. The second restarts the
        // numbers, so the count is per range, 3 and then 2, and not 5. In the other case nothing
        // restarts, and the contents page counts as page 1 of 4.
        QTest::newRow("resetPageNumber") << false << QStringList({"1/3", "2/3", "3/3", "1/2", "2/2"});
        QTest::newRow("contents page first")
            << true << QStringList({"1/4", "2/4", "3/4", "4/4"});
    }
    void pageNumbers()
    {
        QFETCH(bool, contentsFirst);
        QFETCH(QStringList, footers);
        RenderFixture f;
        PageItemDesignIntf *first = f.page(QStringLiteral("first"));
        // The footer's 100 units are taken off before the rows are counted, so 3 * perPage rows
        // fill three pages to the last row. Without that the rows would run over to a further page
        // and all expected numbers would be wrong.
        const int perPage = int((first->pageRect().height() - 2 - 100) / 100);
        f.csv(QStringLiteral("rows"), QStringLiteral("n,g"), numberRows(3 * perPage));
        f.csv(QStringLiteral("few"), QStringLiteral("n,g"), numberRows(2 * perPage));
        QList<PageItemDesignIntf *> report;
        if (contentsFirst) {
            PageItemDesignIntf *contents = f.page(QStringLiteral("contents"));
            contents->setTOC(true);
            f.text(f.band<ReportHeader>(contents, QStringLiteral("toc"), 100), QStringLiteral("contents"));
            f.text(f.band<PageFooter>(contents, QStringLiteral("pf"), 100),
                   QStringLiteral("$V{#PAGE}/$V{#PAGE_COUNT}"));
            report.append(contents);
        }
        auto *data = f.dataBand(first, QStringLiteral("rows"));
        f.text(f.band<PageFooter>(first, QStringLiteral("pf"), 100), QStringLiteral("$V{#PAGE}/$V{#PAGE_COUNT}"));
        report.append(first);
        if (!contentsFirst) {
            PageItemDesignIntf *second = f.page(QStringLiteral("second"));
            second->setResetPageNumber(true);
            auto *more = f.band<DataBand>(second, QStringLiteral("more"), 100);
            more->setDataSourceName(QStringLiteral("few"));
            f.text(more, QStringLiteral("$D{few.n}"));
            f.text(f.band<PageFooter>(second, QStringLiteral("pf"), 100),
                   QStringLiteral("$V{#PAGE}/$V{#PAGE_COUNT}"));
            report.append(second);
        }
        // Before the second pass the count reads 0.
        const ReportPages firstPass = f.render(report, {}, false);
        QCOMPARE(textsByPage(firstPass, QStringLiteral("pf")).first().first().section(QLatin1Char('/'), 1),
                 QStringLiteral("0"));
        const ReportPages pages = f.render(report);
        QStringList numbers;
        for (const QStringList &texts : textsByPage(pages, QStringLiteral("pf")))
            numbers += texts;
        QCOMPARE(numbers, footers);
        // After the render the variable keeps the count of the last range: 2 from "2/2" in the
        // first case, 4 from "4/4" in the second.
        QCOMPARE(f.data.variable(QStringLiteral("#PAGE_COUNT")).toInt(), footers.last().section('/', 1).toInt());
    }

    // A group that starts a new page and restarts the numbers: its pages count from 1, and the
    // page that ends the group before it keeps its own number.
    void groupRestartsPageNumbers()
    {
        RenderFixture f;
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        const int perPage = int((page->pageRect().height() - 2 - 100) / 100);
        f.csv(QStringLiteral("rows"), QStringLiteral("n,g"),
              numberRows(perPage + 2, QString(perPage + 1, QLatin1Char('A')) + QStringLiteral("B")));
        // Group A has one row more than a page holds, so page 2 carries a single row before group
        // B opens page 3. The group header has height 0 and takes no room from the rows.
        auto *data = f.dataBand(page, QStringLiteral("rows"));
        auto *group = f.band<GroupBandHeader>(page, QStringLiteral("gh"), 0, data);
        group->setGroupFieldName(QStringLiteral("g"));
        group->setStartNewPage(true);
        group->setResetPageNumber(true);
        f.text(f.band<PageFooter>(page, QStringLiteral("pf"), 100), QStringLiteral("$V{#PAGE}/$V{#PAGE_COUNT}"));
        const ReportPages pages = f.render({page});
        QCOMPARE(textsByPage(pages, QStringLiteral("data")).at(2), QStringList{QString::number(perPage + 2)});
        // The footer of page 2 is the delicate one. It closes because of the new group but belongs
        // to group A, so it must read "2/2" and must not take over the restarted number.
        QCOMPARE(textsByPage(pages, QStringLiteral("pf")),
                 QList<QStringList>({{"1/2"}, {"2/2"}, {"1/1"}}));
    }

    // A bookmark on page 5 of the report, the third page of a range that starts at page 3, enters
    // the contents with page 3.
    void bookmarkEntersContentsWithItsRangeNumber()
    {
        RenderFixture f;
        PageItemDesignIntf *first = f.page(QStringLiteral("first"));
        const int perPage = int((first->pageRect().height() - 2) / 100);
        f.csv(QStringLiteral("rows"), QStringLiteral("n,g"), numberRows(2 * perPage));
        f.csv(QStringLiteral("more"), QStringLiteral("n,g"), numberRows(4 * perPage));
        auto *data = f.dataBand(first, QStringLiteral("rows"));
        PageItemDesignIntf *second = f.page(QStringLiteral("second"));
        second->setResetPageNumber(true);
        auto *more = f.dataBand(second, QStringLiteral("more"), QStringLiteral("more"));
        // The first page item fills pages 1 and 2. In the second one perPage rows fit on a page,
        // so row 2 * perPage + 1 is the first row of its third page, which is page 5 of the
        // report.
        const int bookmarked = 2 * perPage + 1;
        // The bookmark goes on the printed copy that the signal hands over, not on the pattern, so
        // just one row gets it. The text is compared because the copy already holds its row's
        // values at this point.
        QObject::connect(more, &BandDesignIntf::bandRendered, [&](BandDesignIntf *copy) {
            if (textsOf(copy) == QStringList{QString::number(bookmarked)})
                copy->addBookmark(QStringLiteral("chapter"), QStringLiteral("Chapter 3"));
        });
        // The entry is put in beforehand with page 0 under the same key as the bookmark. The
        // render must fill in the page number of this entry and not add another one, which is why
        // the count is checked to be 1.
        f.context.tableOfContents()->putEntry(QStringLiteral("chapter"), QStringLiteral("Chapter 3"), 0, 0);
        const ReportPages pages = f.render({first, second});
        QCOMPARE(pages.size(), 6);
        QVERIFY(textsByPage(pages, QStringLiteral("more")).at(4).contains(QString::number(bookmarked)));
        QCOMPARE(f.context.tableOfContents()->count(), 1);
        QCOMPARE(f.context.tableOfContents()->entryAt(0).pageNumber, 3);
    }

    // ---- page frame ----

    void pageFooterRules_data()
    {
        QTest::addColumn<bool>("onFirst");
        QTest::addColumn<bool>("onLast");
        QTest::addColumn<QList<int>>("footers");
        // With three pages only the middle one is neither first nor last, so its footer comes
        // under every rule. The two flags act on page 1 and page 3 alone.
        QTest::newRow("neither") << false << false << QList<int>({0, 1, 0});
        QTest::newRow("both") << true << true << QList<int>({1, 1, 1});
        QTest::newRow("last only") << false << true << QList<int>({0, 1, 1});
    }
    void pageFooterRules()
    {
        QFETCH(bool, onFirst);
        QFETCH(bool, onLast);
        QFETCH(QList<int>, footers);
        RenderFixture f;
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        const int perPage = int((page->pageRect().height() - 2 - 100) / 100);
        // One row fewer than three full pages. The report still has three pages in all three
        // cases, whether or not a page prints its footer.
        f.csv(QStringLiteral("rows"), QStringLiteral("n,g"), numberRows(3 * perPage - 1));
        auto *data = f.dataBand(page, QStringLiteral("rows"));
        auto *footer = f.band<PageFooter>(page, QStringLiteral("pf"), 100);
        f.text(footer, QStringLiteral("foot"));
        footer->setPrintOnFirstPage(onFirst);
        footer->setPrintOnLastPage(onLast);
        const ReportPages pages = f.render({page});
        QCOMPARE(pages.size(), 3);
        QCOMPARE(countsOf(pages, QStringLiteral("pf")), footers);
    }

    // Pages after the live ones go compact as they finish, and the second pass numbers them in
    // that form: read back they show their final "page of count", and a row's text that waits
    // for the count shows that row's field beside it.
    void finishedPagesGoCompact_data()
    {
        // -1 sets no limit and keeps all pages live, 1 keeps the first, and 0 keeps none. The
        // three cases must differ only in which pages are compact; the texts read back are the
        // same.
        QTest::addColumn<int>("livePages");
        QTest::addColumn<QList<bool>>("compact");
        QTest::newRow("all live") << -1 << QList<bool>({false, false, false});
        QTest::newRow("first live") << 1 << QList<bool>({false, true, true});
        QTest::newRow("none live") << 0 << QList<bool>({true, true, true});
    }
    void finishedPagesGoCompact()
    {
        QFETCH(int, livePages);
        QFETCH(QList<bool>, compact);
        RenderFixture f;
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        const int perPage = int((page->pageRect().height() - 2 - 100) / 100);
        f.csv(QStringLiteral("rows"), QStringLiteral("n,g"), numberRows(3 * perPage - 1));
        DataBand *rows = f.dataBand(page, QStringLiteral("rows"));
        // This text holds both a field, known when the row is printed, and the page count, known
        // only after the last page. The field must keep its row's value until the count is filled
        // in, and must not show the last row for all of them.
        f.text(rows, QStringLiteral("$D{rows.n} of $V{#PAGE_COUNT}"))->setGeometry(QRectF(300, 0, 300, 100));
        f.text(f.band<PageFooter>(page, QStringLiteral("pf"), 100), QStringLiteral("$V{#PAGE}/$V{#PAGE_COUNT}"));
        // The renderer is driven by hand here because the test needs the stored pages between the
        // two passes. The limit on live pages, the sources and the script context are all set
        // before the first pass.
        ReportRender renderer;
        renderer.setLivePages(livePages);
        renderer.setDatasources(&f.data);
        renderer.setScriptContext(&f.context);
        StoredPages pages = renderer.renderPageToPages(page);
        QList<bool> seen;
        // Looked at before the second pass, so the list shows what the first pass made of each
        // page and not what numbering the pages did to them.
        for (int i = 0; i < pages.size(); ++i)
            seen.append(pages.isCompact(i));
        QCOMPARE(seen, compact);
        renderer.secondRenderPass(pages);
        const ReportPages read = pages.toList();
        QCOMPARE(textsByPage(read, QStringLiteral("pf")), QList<QStringList>({{"1/3"}, {"2/3"}, {"3/3"}}));
        // Each row's band: its field, then the field beside the count.
        QStringList rowTexts;
        for (const QStringList &texts : textsByPage(read, QStringLiteral("data")))
            rowTexts += texts;
        QStringList expected;
        for (int row = 1; row <= 3 * perPage - 1; ++row)
            expected.append(QStringLiteral("%1|%1 of 3").arg(row));
        QCOMPARE(rowTexts, expected);
        QCOMPARE(textsByPage(read, QStringLiteral("data")).last().last(), expected.last());
    }

    // Pages are written while the render goes on: one whose text XML cannot carry is found out
    // only then, and stays live; the others read back in any order, from copies too, as the
    // caller's own objects.
    void compactPagesComeBackInAnyOrder()
    {
        RenderFixture f;
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        const int perPage = int((page->pageRect().height() - 2 - 100) / 100);
        QStringList rows = numberRows(6 * perPage);
        // The second row of the third page.
        rows[2 * perPage + 1] = QStringLiteral("bell\a,A");
        f.csv(QStringLiteral("rows"), QStringLiteral("n,g"), rows);
        f.dataBand(page, QStringLiteral("rows"));
        f.text(f.band<PageFooter>(page, QStringLiteral("pf"), 100), QStringLiteral("$V{#PAGE}/$V{#PAGE_COUNT}"));
        ReportRender renderer;
        renderer.setLivePages(0);
        renderer.setDatasources(&f.data);
        renderer.setScriptContext(&f.context);
        StoredPages pages = renderer.renderPageToPages(page);
        QCOMPARE(pages.size(), 6);
        QList<bool> seen;
        for (int i = 0; i < pages.size(); ++i)
            seen.append(pages.isCompact(i));
        // Only the third page, index 2, stays live. The pages after it must still go compact: one
        // page that cannot be written does not end the writing of the others.
        QCOMPARE(seen, QList<bool>({true, true, false, true, true, true}));
        renderer.secondRenderPass(pages);
        // The copy is taken after the second pass and is read in turn with the original, so
        // reading a page through one must not disturb what the other returns.
        const StoredPages copy = pages;
        // Forwards, backwards, jumping about, and starting at the live page. Reading must not
        // depend on the page before having been read first.
        for (const QList<int> &order : {QList<int>{0, 1, 2, 3, 4, 5}, QList<int>{5, 4, 3, 2, 1, 0},
                                        QList<int>{3, 0, 4, 1, 5, 2}, QList<int>{2, 3, 4, 5, 0, 1}}) {
            for (const StoredPages *stored : {static_cast<const StoredPages *>(&pages), &copy}) {
                for (int i : order) {
                    const PageItemDesignIntf::Ptr read = stored->page(i);
                    // A page may have been worked on by another thread while it was stored. The
                    // object handed out must belong to the calling thread, which is the condition
                    // for using it there as a QObject and in a scene.
                    QCOMPARE(read->thread(), QThread::currentThread());
                    const QList<QStringList> texts = textsByPage({read}, QStringLiteral("data"));
                    QCOMPARE(texts.first().size(), perPage);
                    // Page i starts with row i * perPage + 1, so a page returned for the wrong
                    // index shows at once. Page 2 has the replaced text in its second row, and all
                    // other pages have the row number there.
                    QCOMPARE(texts.first().first(), QString::number(i * perPage + 1));
                    QCOMPARE(texts.first().at(1), i == 2 ? QStringLiteral("bell\a") : QString::number(i * perPage + 2));
                    QCOMPARE(textsByPage({read}, QStringLiteral("pf")),
                             QList<QStringList>({{QStringLiteral("%1/6").arg(i + 1)}}));
                }
            }
        }
        // A page read back and let go while a scene shows it leaves the scene at once.
        QGraphicsScene scene;
        {
            // The pointer is the only holder of this page object. At the end of the block it lets
            // go, and the scene must be empty without the event loop having run in between.
            const PageItemDesignIntf::Ptr shown = pages.page(4);
            scene.addItem(shown.data());
            QVERIFY(!scene.items().isEmpty());
        }
        QVERIFY(scene.items().isEmpty());
        // A page shown for editing leaves band labels and markers in the scene beside it; taken off
        // the scene and let go, it goes on this thread, and its labels with it.
        {
            QThread *goneOn = nullptr;
            {
                const PageItemDesignIntf::Ptr shown = pages.page(5);
                // The connection is direct, so the function runs in whichever thread destroys the
                // page, and currentThread() names that thread. A queued connection would run it
                // elsewhere and prove nothing. goneOn lives outside the block because it is
                // written when the page is already going.
                QObject::connect(shown.data(), &QObject::destroyed, shown.data(),
                                 [&goneOn] { goneOn = QThread::currentThread(); }, Qt::DirectConnection);
                scene.addItem(shown.data());
                shown->setItemMode(DesignMode);
                scene.removeItem(shown.data());
                // Taking the page off the scene does not take its labels and markers along, since
                // they are items of the scene beside it. This check makes sure that something is
                // there for the page to clear up.
                QVERIFY(!scene.items().isEmpty());
            }
            // The deletion may come a little later than the end of the block. The macro keeps the
            // event loop running until the pointer is set, for at most five seconds.
            QTRY_VERIFY_WITH_TIMEOUT(goneOn, 5000);
            QCOMPARE(goneOn, QThread::currentThread());
            QVERIFY(scene.items().isEmpty());
        }
    }

    void removeGap()
    {
        RenderFixture f;
        f.csv(QStringLiteral("rows"), QStringLiteral("n,g"), numberRows(3));
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        auto *data = f.dataBand(page, QStringLiteral("rows"));
        auto *footer = f.band<PageFooter>(page, QStringLiteral("pf"), 100);
        f.text(footer, QStringLiteral("foot"));
        footer->setRemoveGap(true);
        const QStringList lines = describePage(f.render({page}).first().data());
        // The three rows end at 300 and the footer starts at 299, one unit higher, instead of
        // standing at the bottom of the page. Its height is 102 here as well, although the pattern
        // has 100.
        QCOMPARE(lines.last(), QStringLiteral("pf@299+102:foot"));
    }

    // 3.5 row heights left above the footer reserve take 3 empty rows.
    void fillPage()
    {
        RenderFixture f;
        f.csv(QStringLiteral("rows"), QStringLiteral("n,g"), numberRows(1));
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        const qreal height = page->pageRect().height();
        // The header leaves 450 units. The one row takes 100, and of the remaining 350 three blank
        // rows take 300. The last 50 stay free, because a part of a row is not printed.
        f.band<ReportHeader>(page, QStringLiteral("rh"), height - 2 - 100 - 350)->setPrintIfEmpty(true);
        auto *data = f.band<DataBand>(page, QStringLiteral("data"), 100);
        data->setDataSourceName(QStringLiteral("rows"));
        data->setFillPage(true);
        f.text(data, QStringLiteral("$D{rows.n}"));
        const ReportPages pages = f.render({page});
        QCOMPARE(pages.size(), 1);
        // The blank rows hold a single space and not an empty text, and they do not repeat the
        // value of the last row.
        QCOMPARE(textsByPage(pages, QStringLiteral("data")).first(), QStringList({"1", " ", " ", " "}));
        // The pattern keeps its own content.
        QCOMPARE(textsOf(data), QStringList{QStringLiteral("$D{rows.n}")});
    }

    void endlessPageShrinksToItsBands()
    {
        RenderFixture f;
        f.csv(QStringLiteral("rows"), QStringLiteral("n,g"), numberRows(5));
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        page->setEndlessHeight(true);
        page->setTopMargin(10);
        page->setBottomMargin(10);
        auto *data = f.dataBand(page, QStringLiteral("rows"));
        // The 500 in the sum are the five rows of 100. The margins are set in the test so that the
        // result does not hang on the defaults of a page.
        QCOMPARE(f.render({page}).first()->height(), 200.0 + 500 + 10);
    }

    // A watermark placed on the page is drawn over the bands, another page item under them.
    void watermarksAboveTheBands_data()
    {
        QTest::addColumn<bool>("watermark");
        QTest::addColumn<QColor>("probe");
        QTest::newRow("watermark") << true << QColor(Qt::black);
        QTest::newRow("page item") << false << QColor(Qt::green);
    }
    void watermarksAboveTheBands()
    {
        QFETCH(bool, watermark);
        QFETCH(QColor, probe);
        RenderFixture f;
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        auto *header = f.band<ReportHeader>(page, QStringLiteral("rh"), 400);
        // The band needs a filled background. Only an opaque band can hide the mark below it, and
        // without the fill both cases would show the black border.
        header->setBackgroundModeProperty(BaseDesignIntf::OpaqueMode);
        header->setBackgroundColor(Qt::green);
        header->setPrintIfEmpty(true);
        // A text framed by a thick black border, probed on the border.
        auto *mark = new TextItem(page, page);
        mark->setObjectName(QStringLiteral("mark"));
        mark->setItemLocation(Tabulon::ItemDesignIntf::Page);
        mark->setFont(pinnedFont());
        mark->setSize(QSizeF(200, 200));
        mark->setItemPos(100, 100);
        mark->setContent(QStringLiteral("$V{stamp}"));
        f.data.setReportVariable(QStringLiteral("stamp"), QStringLiteral("DRAFT"));
        mark->setBorderLinesFlags(BaseDesignIntf::AllLines);
        mark->setBorderLineSize(20);
        mark->setBorderColor(Qt::black);
        mark->setWatermark(watermark);
        const ReportPages pages = f.render({page});
        // The page's items drawn as a scene stacks them: by z value.
        QGraphicsScene scene;
        QList<BaseDesignIntf *> items = pages.first()->childDesignItems();
        QCOMPARE(items.size(), 2);
        // The page's own items take their values like band items.
        const auto marks = pages.first()->findChildren<TextItem *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks.first()->content(), QStringLiteral("DRAFT"));
        for (BaseDesignIntf *item : items) {
            // The position in the scene is read before the item loses its parent, because pos() is
            // relative to the parent. Afterwards all items are at the top level of one scene and
            // are stacked by their z values alone.
            const QPointF at = item->scenePos();
            item->setParentItem(nullptr);
            item->setPos(at);
            scene.addItem(item);
        }
        QImage image(600, 600, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Source and target have the same size, so one scene unit is one pixel and the probes
        // below can use page coordinates directly.
        scene.render(&painter, QRectF(0, 0, 600, 600), QRectF(0, 0, 600, 600));
        painter.end();
        // The mark starts at x 100 with a border 20 wide, so x 104 lies on its left edge, halfway
        // down. The second probe, at x 500, is right of the mark and still inside the band, and
        // must be green in both cases. It shows that the band was drawn at all.
        QCOMPARE(image.pixelColor(104, 200), probe);
        QCOMPARE(image.pixelColor(500, 200), QColor(Qt::green));
        // The items no longer have a parent item. They are deleted while the scene still exists,
        // and each one takes itself out of it.
        qDeleteAll(items);
    }

    // ---- bad input ----

    // A source whose host throws while it is positioned: one "Error" box, no pages from that page
    // item, and the next page item renders.
    void throwingSourceShowsOneError()
    {
        RenderFixture f;
        Tabulon::CallbackDatasource *source = f.data.createCallbackDatasource(QStringLiteral("host"));
        bool thrown = false;
        // The flag is set before the throw and lets the source fail only once. A second "Error"
        // box could therefore not come from the source throwing again; it would have to come from
        // the same failure being reported twice.
        QObject::connect(source, &Tabulon::CallbackDatasource::changePos,
                         [&thrown](Tabulon::CallbackInfo::ChangePosType, bool &) {
                             if (!thrown) {
                                 thrown = true;
                                 throw Tabulon::ReportError(QStringLiteral("host went away"));
                             }
                         });
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        auto *data = f.band<DataBand>(page, QStringLiteral("data"), 100);
        data->setDataSourceName(QStringLiteral("host"));
        f.text(data, QStringLiteral("row"));
        PageItemDesignIntf *next = f.page(QStringLiteral("next"));
        f.text(f.band<ReportHeader>(next, QStringLiteral("rh"), 100), QStringLiteral("next"));
        // The prompter has to exist before the render starts, since it collects the message boxes
        // that the render asks for. The test then reads their titles and texts from it.
        vorn::TestPrompter prompter;
        const ReportPages pages = f.render({page, next});
        QCOMPARE(prompter.prompts().size(), 1);
        QCOMPARE(prompter.prompts().first().title, QStringLiteral("Error"));
        QCOMPARE(prompter.prompts().first().text, QStringLiteral("host went away"));
        // The one page left comes from the second page item. The first one must not leave a
        // half-filled page behind.
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages.first()->sourceName(), QStringLiteral("next"));
    }

    void unknownSourceRendersOnceWithoutData()
    {
        RenderFixture f;
        PageItemDesignIntf *page = f.page(QStringLiteral("main"));
        auto *data = f.band<DataBand>(page, QStringLiteral("data"), 100);
        // No source has this name. The band is then printed once, like a band without data, and no
        // message box comes up, in contrast to a source that fails while it is being read.
        data->setDataSourceName(QStringLiteral("nosuch"));
        f.text(data, QStringLiteral("plain row"));
        vorn::TestPrompter prompter;
        const ReportPages pages = f.render({page});
        QCOMPARE(textsByPage(pages, QStringLiteral("data")), QList<QStringList>{{"plain row"}});
        QCOMPARE(prompter.prompts().size(), 0);
    }
};

// The macro supplies main() with the application object that fonts, graphics items and the event
// loop need. The moc output is included after it because the class with Q_OBJECT is declared in
// this source file and not in a header.
QTEST_MAIN(ReportRenderTest)
#include "tst_reportrender.moc"
