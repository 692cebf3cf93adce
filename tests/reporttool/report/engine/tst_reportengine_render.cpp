// The engine's render entry over the real renderer: which pages render and in what order, the
// init script, watermarks, cancelling and a render asked for during a render, and errors thrown
// while rendering.
#include "enginefixtures.h"

#include "banddesignintf.h"
#include "itemdesignintf.h"
#include "scriptenginecontext.h"
#include "testprompter.h"
#include "textitem.h"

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
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override
    {
        return new ThrowingItem(owner, parent);
    }
    bool isNeedUpdateSize(RenderPass) const override { return true; }
    void updateItemSize(DataSourceManager *, RenderPass, int) override
    {
        throw ReportError(QStringLiteral("Datasource \"lost\" not found!"));
    }
};

const bool throwingRegistered = DesignElementsFactory::instance().registerCreator(
    QStringLiteral("ThrowingItem"), {QStringLiteral("Throwing"), QStringLiteral("Item")},
    [](QObject *owner, BaseDesignIntf *parent) -> BaseDesignIntf * { return new ThrowingItem(owner, parent); });

// A page named page<n> with a report header saying its name; with rows, a data band over the CSV
// source "rows" whose bands are so tall that each row takes a page of its own.
PageDesignIntf *addPage(ReportEnginePrivate &engine, const QString &name, int rows = 0)
{
    PageDesignIntf *page = engine.appendPage(name);
    addText(page->addBand(BandDesignIntf::ReportHeader), name, QRectF(0, 0, 800, 60));
    if (rows > 0) {
        QString csv = QStringLiteral("name\n");
        for (int i = 1; i <= rows; ++i)
            csv += QStringLiteral("%1 row %2\n").arg(name).arg(i);
        const QString source = name + QStringLiteral("rows");
        engine.dataManager()->addCSV(source, csv.trimmed(), QStringLiteral(";"), true);
        BaseDesignIntf *band = page->addBand(BandDesignIntf::Data);
        band->setProperty("datasource", source);
        band->setProperty("autoHeight", false);
        band->setHeight(2200);
        addText(band, QStringLiteral("$D{%1.name}").arg(source), QRectF(0, 0, 800, 60));
    }
    return page;
}

// The texts of a rendered page, top to bottom.
QStringList textsOf(const PageItemDesignIntf::Ptr &page)
{
    QList<BaseDesignIntf *> items = page->allDescendantDesignItems();
    std::sort(items.begin(), items.end(), [&](BaseDesignIntf *a, BaseDesignIntf *b) {
        return a->mapToItem(page.data(), QPointF()).y() < b->mapToItem(page.data(), QPointF()).y();
    });
    QStringList texts;
    for (BaseDesignIntf *item : items) {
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
        texts << (onPage.isEmpty() ? QString() : onPage.last());
    }
    return texts;
}

} // namespace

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
        QTest::newRow("mixed with as many pages")
            << "P2 M2" << QStringList{"page1 row 1", "page2 row 1", "page1 row 2", "page2 row 2"};
        QTest::newRow("mixed with other count appended")
            << "P2 M1" << QStringList{"page1 row 1", "page1 row 2", "page2"};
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
            PageDesignIntf *page = addPage(engine, QStringLiteral("page%1").arg(++n), rows > 1 ? rows : 0);
            page->pageItem()->setPrintable(part[0] != QLatin1Char('N'));
            page->pageItem()->setMixWithPriorPage(part[0] == QLatin1Char('M'));
            page->pageItem()->setTOC(part[0] == QLatin1Char('T'));
        }
        QSignalSpy started(&engine, &ReportEnginePrivate::renderStarted);
        QSignalSpy finished(&engine, &ReportEnginePrivate::renderFinished);
        const ReportPages pages = engine.renderToPages();
        QTEST(firstTexts(pages), "expected");
        QCOMPARE(started.count(), 1);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!engine.isBusy());
        QVERIFY(engine.renderingPages().isEmpty());
    }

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

    void watermarksOnEveryPage_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QPointF>("position");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("top left, millimetres")
            << int(Qt::AlignLeft | Qt::AlignTop) << 0 << QPointF(100, 200) << QSizeF(500, 300);
        QTest::newRow("centred on A4")
            << int(Qt::AlignHCenter | Qt::AlignVCenter) << 0 << QPointF(1150, 1685) << QSizeF(500, 300);
        QTest::newRow("bottom right, scene units")
            << int(Qt::AlignRight | Qt::AlignBottom) << 1 << QPointF(2110, 2990) << QSizeF(50, 30);
    }

    void watermarksOnEveryPage()
    {
        QFETCH(int, alignment);
        QFETCH(int, unit);
        ReportEnginePrivate engine;
        PageDesignIntf *page = addPage(engine, QStringLiteral("page1"), 2);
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
        int nestedPages = -1;
        bool busyAfterCancel = false;
        QMetaObject::Connection during =
            connect(&engine, &ReportEnginePrivate::renderPageFinished, &engine, [&](int count) {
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
        QVERIFY(pages.size() >= 2);
        QVERIFY(pages.size() < 12);
        QVERIFY(!firstTexts(pages).join(QLatin1Char(' ')).contains(QStringLiteral("page2")));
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
        QCOMPARE(prompter.prompts().size(), 1);
        QCOMPARE(prompter.prompts().first().title, QStringLiteral("正在加载"));
        prompter.answerProgressCancelAt(3);
        const int pages = engine.renderToPages().size();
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
        QTest::newRow("side margins wider than the sheet") << 110 << 110 << 10 << 10;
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
        engine.dataManager()->setDesignTime(true);
        QSignalSpy started(&engine, &ReportEnginePrivate::renderStarted);
        engine.previewReport(ShowAllPreviewBars);
        QCOMPARE(engine.lastError(), QStringLiteral("The paper size and margins of page \"%1\" leave no printable area")
                                         .arg(page->pageItem()->objectName()));
        QCOMPARE(prompter.prompts().size(), 1);
        QCOMPARE(prompter.prompts().first().text, engine.lastError());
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
        QCOMPARE(finished.count(), started.count());
        QVERIFY(engine.dataManager()->isDesignTime());

        // Printing reports the failure.
        auto printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        QTemporaryDir dir;
        printer->setOutputFileName(dir.filePath(QStringLiteral("failed.pdf")));
        QVERIFY(!engine.printReport(printer.get()));
        QVERIFY(!engine.isBusy());

        // Without the failing item the same engine renders again.
        delete thrower;
        QCOMPARE(engine.renderToPages().size(), 2);
        QVERIFY(engine.printReport(printer.get()));
        printer.reset();
        QCOMPARE(pdfPageCount(dir.filePath(QStringLiteral("failed.pdf"))), 2);
    }
};

QTEST_MAIN(TestReportEngineRender)
#include "tst_reportengine_render.moc"
