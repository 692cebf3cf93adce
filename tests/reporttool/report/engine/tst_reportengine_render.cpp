// The engine's render entry over the real renderer: which pages render and in what order, the
// init script, watermarks, cancelling and a render asked for during a render, and errors thrown
// while rendering.
#include "enginefixtures.h"

#include "banddesignintf.h"
#include "itemdesignintf.h"
#include "scriptenginecontext.h"
#include "scriptenginemanager.h"
#include "testprompter.h"
#include "textitem.h"

#include <QDomDocument>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

using namespace Tabulon;
using namespace EngineFixtures;

namespace {

// An item that fails as a data source does in the middle of a render.
class ThrowingItem : public ItemDesignIntf
{
    Q_OBJECT
public:
    explicit ThrowingItem(QObject *owner = nullptr, QGraphicsItem *parent = nullptr)
        : ItemDesignIntf(QStringLiteral("ThrowingItem"), owner, parent)
    {
    }
    // Returns the same type, so an item made from this one through createInstance throws as well.
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override
    {
        return new ThrowingItem(owner, parent);
    }
    // True whatever the pass, so a caller that asks first always goes on to updateItemSize, where
    // the error is thrown.
    bool isNeedUpdateSize(RenderPass) const override { return true; }
    void updateItemSize(DataSourceManager *, RenderPass, int) override
    {
        // errorThrownInARender compares this text word for word with the engine's last error, so
        // the two must change together.
        throw ReportError(QStringLiteral("Datasource \"lost\" not found!"));
    }
};

// Runs during static initialisation, before main, so that createObject can build the item by its
// name. The result is kept in a constant because a namespace-scope call needs something to
// initialise; init() checks it before each test.
const bool throwingRegistered = DesignElementsFactory::instance().registerCreator(
    QStringLiteral("ThrowingItem"), {QStringLiteral("Throwing"), QStringLiteral("Item")},
    [](QObject *owner, BaseDesignIntf *parent) -> BaseDesignIntf * { return new ThrowingItem(owner, parent); });

// A page named page<n> with a report header saying its name; with rows, a data band over the CSV
// source "rows" whose bands are so tall that each row takes a page of its own.
PageDesignIntf *addPage(ReportEnginePrivate &engine, const QString &name, int rows = 0)
{
    // The header is a single 60-high text, so a page with no rows comes out as one output page
    // holding just its name.
    PageDesignIntf *page = engine.appendPage(name);
    addText(page->addBand(BandDesignIntf::ReportHeader), name, QRectF(0, 0, 800, 60));
    if (rows > 0) {
        // The first line names the only column, which the band's text reads back as
        // $D{<source>.name}.
        QString csv = QStringLiteral("name\n");
        for (int i = 1; i <= rows; ++i)
            csv += QStringLiteral("%1 row %2\n").arg(name).arg(i);
        // The source is named after the page, for example "page1rows", so two pages in one engine
        // do not share or overwrite each other's rows. Scripts that read the data must use this
        // full name, as contentsPagePrintsItsEntries does with "bodyrows".
        const QString source = name + QStringLiteral("rows");
        // trimmed() drops the newline after the last row, so no blank line is left to be read as
        // one more record.
        engine.dataManager()->addCSV(source, csv.trimmed(), QStringLiteral(";"), true);
        BaseDesignIntf *band = page->addBand(BandDesignIntf::Data);
        band->setProperty("datasource", source);
        // Automatic height is switched off so that the band keeps the height set next instead of
        // being fitted to its 60-high text.
        band->setProperty("autoHeight", false);
        // An A4 sheet is 2970 scene units high, so one band of 2200 fits and a second would need
        // 4400. The page counts the tests expect rest on this: three rows give three pages.
        band->setHeight(2200);
        addText(band, QStringLiteral("$D{%1.name}").arg(source), QRectF(0, 0, 800, 60));
    }
    return page;
}

// The texts of a rendered page, top to bottom.
QStringList textsOf(const PageItemDesignIntf::Ptr &page)
{
    QList<BaseDesignIntf *> items = page->allDescendantDesignItems();
    // The items sit inside bands, so their own y values are not comparable; each origin is mapped
    // to the page first. The sort is not stable, so texts at the same height may come in either
    // order, and tests that care place theirs at different heights.
    std::sort(items.begin(), items.end(), [&](BaseDesignIntf *a, BaseDesignIntf *b) {
        return a->mapToItem(page.data(), QPointF()).y() < b->mapToItem(page.data(), QPointF()).y();
    });
    QStringList texts;
    for (BaseDesignIntf *item : items) {
        // Bands and other non-text items are left out by the cast. Watermark texts are skipped so
        // that they cannot pass for content of the page.
        if (qobject_cast<TextItem *>(item) && !item->isWatermark())
            texts << item->property("content").toString();
    }
    return texts;
}

// The first text of every rendered page.
QStringList firstTexts(const ReportPages &pages)
{
    QStringList texts;
    for (const PageItemDesignIntf::Ptr &page : pages) {
        const QStringList onPage = textsOf(page);
        // The lowest text stands for the page. The first output page of a page with rows holds
        // "page1" above "page1 row 1", and the row is the one the tests expect. A page without
        // texts gives an empty string, so the list keeps one entry for each page.
        texts << (onPage.isEmpty() ? QString() : onPage.last());
    }
    return texts;
}

} // namespace

// Every slot builds its own engine, so tests share only what is process-wide: the registered item
// type and the script time limit. Qt Test runs a slot once for each row of the matching _data
// slot, and calls init() before each run.
class TestReportEngineRender : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(throwingRegistered); }
    void pagesInTheirOrder_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("expected");
        // Each letter a page: P plain, N not printable, M mixed with the output before it, T the
        // contents; digits give rows (a page each).
        QTest::newRow("not printable skipped") << "P1 N1 P1" << QStringList{"page1", "page3"};
        // Equal counts are interleaved: the first output page of each, then the second of each.
        QTest::newRow("mixed with as many pages")
            << "P2 M2" << QStringList{"page1 row 1", "page2 row 1", "page1 row 2", "page2 row 2"};
        // One page against two cannot be paired, so the mixed page follows the whole of the output
        // before it.
        QTest::newRow("mixed with other count appended")
            << "P2 M1" << QStringList{"page1 row 1", "page1 row 2", "page2"};
        // The contents page keeps its second place in the output even though its entries depend on
        // the pages after it.
        QTest::newRow("contents second of four") << "P1 T1 P1 P1"
                                                 << QStringList{"page1", "page2", "page3", "page4"};
    }

    void pagesInTheirOrder()
    {
        QFETCH(QString, layout);
        ReportEnginePrivate engine;
        engine.setShowProgressDialog(false);
        int n = 0;
        for (const QString &part : layout.split(QLatin1Char(' '))) {
            const int rows = part.mid(1).toInt();
            // A digit of 1 means a page with no data band, which prints once and shows its name;
            // from 2 on, the digit is the number of rows. So "P1" gives "page1" and "P2" gives
            // "page1 row 1" and "page1 row 2".
            PageDesignIntf *page = addPage(engine, QStringLiteral("page%1").arg(++n), rows > 1 ? rows : 0);
            page->pageItem()->setPrintable(part[0] != QLatin1Char('N'));
            page->pageItem()->setMixWithPriorPage(part[0] == QLatin1Char('M'));
            page->pageItem()->setTOC(part[0] == QLatin1Char('T'));
        }
        QSignalSpy started(&engine, &ReportEnginePrivate::renderStarted);
        QSignalSpy finished(&engine, &ReportEnginePrivate::renderFinished);
        const ReportPages pages = engine.renderToPages();
        QTEST(firstTexts(pages), "expected");
        // Both signals belong to the render as a whole: four template pages still give one of
        // each.
        QCOMPARE(started.count(), 1);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!engine.isBusy());
        // The pages handed to the caller are no longer held as pages being rendered.
        QVERIFY(engine.renderingPages().isEmpty());
    }

    // An init script whose value is false calls the render off before renderStarted is emitted.
    // The same engine renders once the script gives true, so the refusal leaves nothing behind. An
    // engine with no pages gives an empty list too.
    void initScriptFalseRendersNothing()
    {
        ReportEnginePrivate engine;
        addPage(engine, QStringLiteral("page1"));
        engine.scriptContext()->setInitScript(QStringLiteral("false;"));
        QSignalSpy started(&engine, &ReportEnginePrivate::renderStarted);
        QVERIFY(engine.renderToPages().isEmpty());
        QVERIFY(!engine.isBusy());
        QCOMPARE(started.count(), 0);
        engine.scriptContext()->setInitScript(QStringLiteral("true;"));
        QCOMPARE(engine.renderToPages().size(), 1);
        ReportEnginePrivate empty;
        QVERIFY(empty.renderToPages().isEmpty());
    }

    // What a render's scripts set in the variables (the template's, those set from outside, and
    // those a script adds) is undone when it ends: the next render counts from the same values,
    // and the template keeps the values it was given.
    void everyRenderStartsFromTheSameVariables()
    {
        ReportEnginePrivate engine;
        engine.setShowProgressDialog(false);
        PageDesignIntf *page = addPage(engine, QStringLiteral("page1"), 3);
        BaseDesignIntf *rows = page->pageItem()->bandByType(BandDesignIntf::Data);
        QVERIFY(rows);
        // Runs once for each of the three rows. A variable that is not there yet turns into NaN,
        // which "|| 0" makes 0, so "made" is 1 after the first row. The closing empty string is
        // the script's value, so the item prints nothing.
        addText(rows,
                QStringLiteral("$S{setVariable(\"n\", Number(getVariable(\"n\")) + 1); "
                               "setVariable(\"outside\", Number(getVariable(\"outside\")) + 1); "
                               "setVariable(\"made\", (Number(getVariable(\"made\")) || 0) + 1); \"\"}"),
                QRectF(0, 100, 800, 60));
        // The report footer comes after the last row, so it shows the totals: 0 + 3, 5 + 3 and 0 +
        // 3.
        addText(page->addBand(BandDesignIntf::ReportFooter),
                QStringLiteral("n=$V{n} outside=$V{outside} made=$S{getVariable(\"made\")}"),
                QRectF(0, 0, 800, 60));
        engine.dataManager()->addVariable(QStringLiteral("n"), 0);
        engine.dataManager()->addVariable(QStringLiteral("outside"), 5, ReportVariable);
        // If the first run's values stayed, the second would print n=6 outside=11 made=6.
        for (int run = 1; run <= 2; ++run) {
            const ReportPages pages = engine.renderToPages();
            QVERIFY(!pages.isEmpty());
            QCOMPARE(textsOf(pages.last()).last(), QStringLiteral("n=3 outside=8 made=3"));
            QCOMPARE(engine.dataManager()->variable(QStringLiteral("n")).toInt(), 0);
            QCOMPARE(engine.dataManager()->variable(QStringLiteral("outside")).toInt(), 5);
            // A variable that a script added has no earlier value to go back to, so it has to be
            // gone.
            QVERIFY(!engine.dataManager()->containsVariable(QStringLiteral("made")));
        }
    }

    // A script that never ends stops the render within the time limit with a message naming it;
    // the engine renders again afterwards.
    void endlessScriptsStopTheRender_data()
    {
        QTest::addColumn<QString>("initScript");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("named");
        // The last column is what the message must contain: the words "init script" for the first
        // case, the object name of the text item for the second.
        QTest::newRow("init script") << "var n = 0; for (;;) { ++n; }" << "plain" << "init script";
        QTest::newRow("text item") << "true;" << "a $S{while(true){}} b" << "endless";
    }
    void endlessScriptsStopTheRender()
    {
        QFETCH(QString, initScript);
        QFETCH(QString, text);
        QFETCH(QString, named);
        // The manager is one instance for the whole process, so the limit applies to the later
        // tests as well; the old value is read here and put back at the end.
        ScriptEngineManager &scripts = ScriptEngineManager::instance();
        const std::chrono::milliseconds limit = scripts.scriptTimeLimit();
        // Short enough to keep the test quick, since each endless script runs until the limit
        // stops it.
        scripts.setScriptTimeLimit(std::chrono::milliseconds(300));
        // Collects the messages the engine would show, so the test can read them and no dialog
        // waits for an answer.
        vorn::TestPrompter prompter;
        ReportEnginePrivate engine;
        engine.setShowProgressDialog(false);
        PageDesignIntf *page = addPage(engine, QStringLiteral("page1"), 2);
        BaseDesignIntf *band = page->pageItem()->bandByType(BandDesignIntf::Data);
        addText(band, text, QRectF(0, 100, 800, 60));
        // Relies on the text just added being the last child of the band. The name given here is
        // the one the message must contain.
        band->childDesignItems().last()->setObjectName(QStringLiteral("endless"));
        engine.scriptContext()->setInitScript(initScript);
        // The preview entry is used because it turns a failed render into a message; exactly one
        // is expected.
        engine.previewReport(ShowAllPreviewBars);
        QCOMPARE(prompter.prompts().size(), 1);
        QCOMPARE(prompter.prompts().first().title, QStringLiteral("Error"));
        QVERIFY2(prompter.prompts().first().text.contains(named), qPrintable(prompter.prompts().first().text));
        QVERIFY(!engine.isBusy());
        engine.scriptContext()->setInitScript(QStringLiteral("true;"));
        // Both causes are removed, whichever case is running. The item lies at y 100, below the
        // row's text at 0, so firstTexts picks it and 6*7 shows up as 42.
        band->childDesignItems().last()->setProperty("content", QStringLiteral("$S{6*7}"));
        QVERIFY(firstTexts(engine.renderToPages()).join(QLatin1Char(' ')).contains(QStringLiteral("42")));
        scripts.setScriptTimeLimit(limit);
    }

    // A header, a footer and a sub-detail stored before the band they belong to are linked to it
    // when the template is loaded and in every render copy: the header prints on every page.
    void bandsStoredBeforeTheirParentAreLinked()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("order.tbxml"));
        {
            ReportEnginePrivate engine;
            PageDesignIntf *page = addPage(engine, QStringLiteral("page1"), 3);
            auto *rows = static_cast<BandDesignIntf *>(page->pageItem()->bandByType(BandDesignIntf::Data));
            rows->setObjectName(QStringLiteral("rows"));
            auto *header = static_cast<BandDesignIntf *>(page->addBand(BandDesignIntf::DataHeader));
            header->setObjectName(QStringLiteral("head"));
            // The link is stored in the file by the parent band's name, which is why both bands
            // are given names first.
            header->setParentBand(rows);
            header->setProperty("reprintOnEachPage", true);
            addText(header, QStringLiteral("HEAD"), QRectF(0, 0, 800, 60));
            QVERIFY(engine.saveToFile(file));
        }
        // Hand-written order: the header's element first among the page's bands.
        QFile stored(file);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QDomDocument document;
        QVERIFY(document.setContent(&stored));
        stored.close();
        QDomElement head;
        // The bands are the item elements directly under the first page's children element.
        // Walking siblings, and not all descendants, keeps the texts inside the bands out of the
        // search.
        const QDomElement bands = document.elementsByTagName(QStringLiteral("pageItem"))
                                      .at(0)
                                      .firstChildElement(QStringLiteral("children"));
        const QDomElement first = bands.firstChildElement(QStringLiteral("item"));
        for (QDomElement item = first; !item.isNull(); item = item.nextSiblingElement(QStringLiteral("item"))) {
            if (item.firstChildElement(QStringLiteral("objectName")).text() == QLatin1String("head"))
                head = item;
        }
        QVERIFY(!head.isNull() && !first.isNull());
        // Inserting a node that is already in the document moves it, so the header is not
        // duplicated.
        first.parentNode().insertBefore(head, first);
        // Truncating matters when the new text is shorter than the old, as leftover bytes would
        // spoil the XML.
        QVERIFY(stored.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stored.write(document.toByteArray());
        stored.close();

        ReportEnginePrivate engine;
        engine.setShowProgressDialog(false);
        QVERIFY(engine.loadFromFile(file));
        auto *header = engine.pageAt(0)->pageItem()->findChild<BandDesignIntf *>(QStringLiteral("head"));
        QVERIFY(header);
        QVERIFY(header->parentBand());
        // The header was read before "rows" existed, so the name could be resolved only after the
        // bands had been loaded.
        QCOMPARE(header->parentBand()->objectName(), QStringLiteral("rows"));
        const ReportPages pages = engine.renderToPages();
        // Three rows of 2200 still take a page each, and the reprinted header has to be on all
        // three.
        QCOMPARE(pages.size(), 3);
        for (const PageItemDesignIntf::Ptr &page : pages)
            QVERIFY2(textsOf(page).contains(QStringLiteral("HEAD")), qPrintable(textsOf(page).join(' ')));
    }

    // A band that is its own parent, or two bands each the other's parent, are refused with a
    // message when loaded; the report then renders.
    void parentCyclesAreRefused_data()
    {
        QTest::addColumn<QString>("firstParent");
        QTest::addColumn<QString>("secondParent");
        // An empty second name leaves band "two" without a parent, so only "one" refers to itself.
        QTest::newRow("own parent") << "one" << "";
        QTest::newRow("two-band cycle") << "two" << "one";
    }
    void parentCyclesAreRefused()
    {
        QFETCH(QString, firstParent);
        QFETCH(QString, secondParent);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("cycle.tbxml"));
        {
            ReportEnginePrivate engine;
            PageDesignIntf *page = addPage(engine, QStringLiteral("page1"), 2);
            for (const char *name : {"one", "two"}) {
                BaseDesignIntf *band = page->addBand(BandDesignIntf::SubDetailBand);
                band->setObjectName(QString::fromLatin1(name));
                addText(band, QString::fromLatin1(name), QRectF(0, 0, 800, 60));
            }
            QVERIFY(engine.saveToFile(file));
        }
        QFile stored(file);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QDomDocument document;
        QVERIFY(document.setContent(&stored));
        stored.close();
        // QDomNodeList is live, but the loop adds only parentBand elements, so the count of item
        // elements does not change under it.
        const QDomNodeList items = document.elementsByTagName(QStringLiteral("item"));
        for (int i = 0; i < items.count(); ++i) {
            QDomElement item = items.at(i).toElement();
            const QString name = item.firstChildElement(QStringLiteral("objectName")).text();
            const QString parent = name == QLatin1String("one") ? firstParent
                                   : name == QLatin1String("two") ? secondParent : QString();
            if (parent.isEmpty())
                continue;
            // The element may be missing for a band that had no parent when saved, so it is
            // created with the type attribute a string property carries.
            QDomElement link = item.firstChildElement(QStringLiteral("parentBand"));
            if (link.isNull()) {
                link = document.createElement(QStringLiteral("parentBand"));
                link.setAttribute(QStringLiteral("Type"), QStringLiteral("QString"));
                item.appendChild(link);
            }
            // The old text is removed first; otherwise the new name would be appended to it and
            // match no band.
            while (link.hasChildNodes())
                link.removeChild(link.firstChild());
            link.appendChild(document.createTextNode(parent));
        }
        QVERIFY(stored.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stored.write(document.toByteArray());
        stored.close();

        vorn::TestPrompter prompter;
        ReportEnginePrivate engine;
        engine.setShowProgressDialog(false);
        QVERIFY(engine.loadFromFile(file));
        // One message is expected in both cases, so a cycle of two bands is reported once and not
        // once for each band.
        QCOMPARE(prompter.prompts().size(), 1);
        QVERIFY2(prompter.prompts().first().text.contains(QStringLiteral("one")),
                 qPrintable(prompter.prompts().first().text));
        for (BandDesignIntf *band : engine.pageAt(0)->pageItem()->bands()) {
            int steps = 0;
            // The page has four bands, so a chain without a cycle has at most three steps. The
            // limit of ten makes a remaining cycle fail the check instead of looping for ever.
            for (BandDesignIntf *up = band->parentBand(); up && steps < 10; up = up->parentBand())
                ++steps;
            QVERIFY(steps < 10);
        }
        QVERIFY(!engine.renderToPages().isEmpty());
        // The count is still one, so rendering did not report the refused link again.
        QCOMPARE(prompter.prompts().size(), 1);
    }

    // The contents page prints its entries with their page numbers through the engine's source
    // "tableofcontents", with no view showing the data.
    void contentsPagePrintsItsEntries()
    {
        ReportEnginePrivate engine;
        engine.setShowProgressDialog(false);
        // The contents page is added first, so it is printed before the page whose numbers it
        // lists.
        PageDesignIntf *contents = engine.appendPage(QStringLiteral("contents"));
        contents->pageItem()->setTOC(true);
        BaseDesignIntf *entries = contents->addBand(BandDesignIntf::Data);
        entries->setProperty("datasource", QStringLiteral("tableofcontents"));
        addText(entries, QStringLiteral("TOC $D{tableofcontents.Content}:$D{tableofcontents.Page number}"),
                QRectF(0, 0, 1500, 60));
        PageDesignIntf *body = addPage(engine, QStringLiteral("body"), 4);
        BaseDesignIntf *rows = body->pageItem()->bandByType(BandDesignIntf::Data);
        // Only the third row adds an entry, so the number listed must be that of the output page
        // holding this row. The script ends in an empty string and prints nothing itself.
        addText(rows,
                QStringLiteral("$S{ if ($D{bodyrows.name} == 'body row 3') "
                               "addTableOfContentsItem('three', 'Chapter Three', 0); '' }"),
                QRectF(0, 100, 800, 60));
        // A count the contents page keeps: its page is rendered twice, its count goes up once.
        addText(contents->addBand(BandDesignIntf::ReportHeader),
                QStringLiteral("$S{setVariable(\"t\", Number(getVariable(\"t\")) + 1); \"TOC t=\" + getVariable(\"t\")}"),
                QRectF(0, 0, 800, 60));
        engine.dataManager()->addVariable(QStringLiteral("t"), 0);
        const ReportPages pages = engine.renderToPages();
        int bodyPage = -1;
        QStringList toc;
        for (int i = 0; i < pages.size(); ++i) {
            for (const QString &text : textsOf(pages.at(i))) {
                // Page numbers count from 1 over the whole output, contents included. With one
                // contents page, rows 1 to 4 are on pages 2 to 5, so the entry should read "TOC
                // Chapter Three:4".
                if (text == QLatin1String("body row 3"))
                    bodyPage = i + 1;
                if (text.startsWith(QLatin1String("TOC ")))
                    toc << text;
            }
        }
        // Stays -1 if the row was not found; 1 would mean that the contents page does not come
        // first.
        QVERIFY(bodyPage > 1);
        // The header text is above the entry, so it comes first. "t=1" shows that the second
        // rendering of the contents page started again from 0.
        QCOMPARE(toc, QStringList({QStringLiteral("TOC t=1"), QStringLiteral("TOC Chapter Three:%1").arg(bodyPage)}));
    }

    void watermarksOnEveryPage_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QPointF>("position");
        QTest::addColumn<QSizeF>("size");
        // Unit 0 is millimetres and a scene unit is a tenth of one, so the rectangle 10, 20, 50,
        // 30 becomes 100, 200, 500, 300.
        QTest::newRow("top left, millimetres")
            << int(Qt::AlignLeft | Qt::AlignTop) << 0 << QPointF(100, 200) << QSizeF(500, 300);
        // The offset is added to the middle of the 2100 by 2970 sheet: 1050 + 100 = 1150 and 1485
        // + 200 = 1685.
        QTest::newRow("centred on A4")
            << int(Qt::AlignHCenter | Qt::AlignVCenter) << 0 << QPointF(1150, 1685) << QSizeF(500, 300);
        // Unit 1 takes the numbers as they are and adds them to the far corner: 2100 + 10 and 2970
        // + 20.
        QTest::newRow("bottom right, scene units")
            << int(Qt::AlignRight | Qt::AlignBottom) << 1 << QPointF(2110, 2990) << QSizeF(50, 30);
    }

    void watermarksOnEveryPage()
    {
        QFETCH(int, alignment);
        QFETCH(int, unit);
        ReportEnginePrivate engine;
        PageDesignIntf *page = addPage(engine, QStringLiteral("page1"), 2);
        // Counted before the render, to be compared at the end with the design page.
        const int designItems = page->pageItem()->allDescendantDesignItems().size();
        WatermarkSetting watermark;
        watermark.text = QStringLiteral("内部资料");
        watermark.geometry = QRectF(10, 20, 50, 30);
        watermark.geometryUnit = unit;
        watermark.alignment = Qt::Alignment(alignment);
        watermark.color = Qt::red;
        watermark.opacity = 40;
        engine.addWatermark(watermark);
        const ReportPages pages = engine.renderToPages();
        QCOMPARE(pages.size(), 2);
        for (const PageItemDesignIntf::Ptr &output : pages) {
            QList<BaseDesignIntf *> marks;
            for (BaseDesignIntf *item : output->allDescendantDesignItems()) {
                if (item->isWatermark())
                    marks << item;
            }
            QCOMPARE(marks.size(), 1);
            // QTEST reads the expected value from the data column itself, which is why position
            // and size are not fetched above.
            QTEST(marks.first()->mapToItem(output.data(), QPointF()), "position");
            QTEST(marks.first()->size(), "size");
            QCOMPARE(marks.first()->property("content").toString(), watermark.text);
            QCOMPARE(marks.first()->property("fontColor").value<QColor>(), QColor(Qt::red));
            QCOMPARE(marks.first()->property("foregroundOpacity").toInt(), 40);
        }
        // The design page keeps none of them.
        QCOMPARE(page->pageItem()->allDescendantDesignItems().size(), designItems);
    }

    void cancelAndARenderDuringARender()
    {
        ReportEnginePrivate engine;
        engine.setShowProgressDialog(false);
        addPage(engine, QStringLiteral("page1"), 6);
        addPage(engine, QStringLiteral("page2"), 6);
        // Starts at -1 so that a handler that was never called cannot pass for one that got no
        // pages.
        int nestedPages = -1;
        bool busyAfterCancel = false;
        QMetaObject::Connection during =
            connect(&engine, &ReportEnginePrivate::renderPageFinished, &engine, [&](int count) {
                // The handler runs inside the outer render, after its second page, and tries to
                // render both before and after cancelling. Both calls have to return nothing at
                // once, and the engine stays busy until the outer render has unwound.
                if (count != 2)
                    return;
                nestedPages = engine.renderToPages().size();
                engine.cancelRender();
                busyAfterCancel = engine.isBusy();
                nestedPages += engine.renderToPages().size();
            });
        QSignalSpy finished(&engine, &ReportEnginePrivate::renderFinished);
        const ReportPages pages = engine.renderToPages();
        QCOMPARE(nestedPages, 0);
        QVERIFY(busyAfterCancel);
        QVERIFY(!engine.isBusy());
        QCOMPARE(finished.count(), 1);
        // The pages finished before the cancel are kept. Of the twelve possible, none may come
        // from page2, because the cancel falls among the six rows of page1.
        QVERIFY(pages.size() >= 2);
        QVERIFY(pages.size() < 12);
        QVERIFY(!firstTexts(pages).join(QLatin1Char(' ')).contains(QStringLiteral("page2")));
        // Left connected, the handler would cancel the next render at its second page too, and the
        // full 6 + 6 pages would not be reached.
        disconnect(during);
        QCOMPARE(engine.renderToPages().size(), 12);
    }

    void operatorCancelsTheProgressDialog()
    {
        vorn::TestPrompter prompter;
        ReportEnginePrivate engine;
        addPage(engine, QStringLiteral("page1"), 6);
        engine.setShowProgressDialog(true);
        prompter.answerProgressCancelAt(3);
        engine.previewReport(ShowAllPreviewBars); // opens the dialog for this and later renders
        // The first prompt is the progress dialog, the second the notice that the report was
        // cancelled.
        QCOMPARE(prompter.prompts().size(), 2);
        QCOMPARE(prompter.prompts().first().title, QStringLiteral("正在加载"));
        // The report cut short is not shown; the operator is told why.
        QCOMPARE(prompter.prompts().last().kind, vorn::PromptKind::Info);
        QVERIFY2(prompter.prompts().last().text.contains(QStringLiteral("cancelled")),
                 qPrintable(prompter.prompts().last().text));
        // A scripted cancel serves one render, so it is set again. unanswered() at the end shows
        // that both were used.
        prompter.answerProgressCancelAt(3);
        const int pages = engine.renderToPages().size();
        // renderToPages hands back what was finished before the cancel, while the preview above
        // showed nothing of it.
        QVERIFY2(pages >= 3 && pages < 6, qPrintable(QString::number(pages)));
        QVERIFY(!engine.isBusy());
        QCOMPARE(prompter.unanswered(), 0);
    }

    void pageWithoutPrintableAreaIsRefused_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        // 110 + 110 is 220 mm, more than the 210 mm width of A4.
        QTest::newRow("side margins wider than the sheet") << 110 << 110 << 10 << 10;
        // 150 + 147 is exactly the 297 mm height of A4, so a printable height of zero is refused
        // as well as a negative one.
        QTest::newRow("top and bottom taking it all") << 10 << 10 << 150 << 147;
    }
    void pageWithoutPrintableAreaIsRefused()
    {
        vorn::TestPrompter prompter;
        ReportEnginePrivate engine;
        engine.setShowProgressDialog(false);
        PageDesignIntf *page = addPage(engine, QStringLiteral("page1"), 2);
        QFETCH(int, left);
        QFETCH(int, right);
        QFETCH(int, top);
        QFETCH(int, bottom);
        page->pageItem()->setLeftMargin(left);
        page->pageItem()->setRightMargin(right);
        page->pageItem()->setTopMargin(top);
        page->pageItem()->setBottomMargin(bottom);
        // Set so that the last check can tell whether a refused render leaves the design-time flag
        // as it was.
        engine.dataManager()->setDesignTime(true);
        QSignalSpy started(&engine, &ReportEnginePrivate::renderStarted);
        engine.previewReport(ShowAllPreviewBars);
        QCOMPARE(engine.lastError(), QStringLiteral("The paper size and margins of page \"%1\" leave no printable area")
                                         .arg(page->pageItem()->objectName()));
        QCOMPARE(prompter.prompts().size(), 1);
        QCOMPARE(prompter.prompts().first().text, engine.lastError());
        // The page is refused before the render starts, so no listener sees a start without a
        // finish.
        QCOMPARE(started.count(), 0);
        QVERIFY(!engine.isBusy());
        QVERIFY(engine.dataManager()->isDesignTime());
    }

    void errorThrownInARender()
    {
        vorn::TestPrompter prompter;
        ReportEnginePrivate engine;
        engine.setShowProgressDialog(false);
        PageDesignIntf *page = addPage(engine, QStringLiteral("page1"), 2);
        BaseDesignIntf *band = page->pageItem()->bandByType(BandDesignIntf::Data);
        // Built by its registered name, with the band as both owner and parent item, so it is
        // rendered with the band's rows.
        BaseDesignIntf *thrower = DesignElementsFactory::instance().createObject(
            QStringLiteral("ThrowingItem"), band, band);
        thrower->setObjectName(QStringLiteral("thrower"));
        engine.dataManager()->setDesignTime(true);
        QSignalSpy started(&engine, &ReportEnginePrivate::renderStarted);
        QSignalSpy finished(&engine, &ReportEnginePrivate::renderFinished);

        engine.previewReport(ShowAllPreviewBars);
        QCOMPARE(engine.lastError(), QStringLiteral("Datasource \"lost\" not found!"));
        QCOMPARE(prompter.prompts().size(), 1);
        QCOMPARE(prompter.prompts().first().title, QStringLiteral("Error"));
        QCOMPARE(prompter.prompts().first().text, engine.lastError());
        QVERIFY(!engine.isBusy());
        // Compared with each other and not with a number: each start must have its finish, even
        // when an error ends the render.
        QCOMPARE(finished.count(), started.count());
        QVERIFY(engine.dataManager()->isDesignTime());

        // Printing reports the failure.
        auto printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        QTemporaryDir dir;
        printer->setOutputFileName(dir.filePath(QStringLiteral("failed.pdf")));
        // The preview reports through a message; printing reports through its return value.
        QVERIFY(!engine.printReport(printer.get()));
        QVERIFY(!engine.isBusy());

        // Without the failing item the same engine renders again.
        delete thrower;
        QCOMPARE(engine.renderToPages().size(), 2);
        QVERIFY(engine.printReport(printer.get()));
        // The PDF is complete only once the printer has been destroyed, so this has to come before
        // the pages are counted. Two rows give two pages.
        printer.reset();
        QCOMPARE(pdfPageCount(dir.filePath(QStringLiteral("failed.pdf"))), 2);
    }
};

// Supplies main with an application object and runs the slots. The moc output is included after it
// because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(TestReportEngineRender)
#include "tst_reportengine_render.moc"
