// The preview widget over pages the engine rendered: zoom steps and their floor, fits for given
// viewport sizes, Ctrl+wheel zoom about the mouse, the scale type coming back after a resize,
// paging by buttons, page box and scrolling, and saving the prepared pages.
#include "previewfixtures.h"

#include "graphicsviewzoomer.h"
#include "preparedpages.h"
#include "previewreportwidget.h"
#include "testprompter.h"

#include <QGraphicsView>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>

using PreviewFixtures::ThreePageReport;
using Tabulon::PreviewReportWidget;

namespace {

// A shown widget over the three rendered pages, its viewport sized as asked.
struct Preview
{
    // The default viewport is half the width of the 2300-unit scene, so a fit to width gives 1150
    // / 2300 = 50 % and the expected numbers in the tests stay round.
    explicit Preview(const QString &folder, QSize viewport = QSize(1150, 800)) : report(folder)
    {
        widget = std::make_unique<PreviewReportWidget>(&report.engine);
        widget->setPages(report.render());
        widget->show();
        // A widget that is not exposed in time only gives a warning; the test goes on and its own
        // checks decide.
        if (!QTest::qWaitForWindowExposed(widget.get()))
            qWarning("preview not exposed");
        // Sized last, because showing the widget and filling it with pages both affect how much
        // room the scroll bars leave.
        sizeViewport(viewport);
    }
    QGraphicsView *view() const { return widget->view(); }
    // Resizes the widget until its viewport has the size asked (scroll bars come and go).
    void sizeViewport(QSize size)
    {
        // Each round adds the difference still missing: with a viewport of 1130 x 800 and 1150 x
        // 800 asked, the widget grows by 20. That can make a scroll bar come or go and change the
        // viewport again, hence the further rounds. After four it gives up without an error, so a
        // test that depends on the exact size has to check it.
        for (int round = 0; round < 4 && view()->viewport()->size() != size; ++round) {
            const QSize missing = size - view()->viewport()->size();
            widget->resize(widget->size() + missing);
            // The new layout has to be in place before the viewport is measured again.
            QCoreApplication::processEvents();
        }
    }
    // Waits for the re-fit that follows the last resize.
    bool waitForRefit()
    {
        // The spy starts only now, so the re-fit has to arrive later, from the event loop; call
        // this directly after sizeViewport(). It returns false if no scale signal comes within two
        // seconds. The signal is expected even when the percentage stays the same.
        QSignalSpy refit(widget.get(), &PreviewReportWidget::scalePercentChanged);
        return refit.wait(2000);
    }
    // Pages count from 1 here as in the widget's page number, while the list counts from 0. The
    // result is in scene units, independent of zoom and scrolling.
    double pageTop(int page) const
    {
        return widget->pages().at(page - 1)->mapToScene(QPointF(0, 0)).y();
    }

    // Declared before the widget because the widget is built on a pointer to this report's engine:
    // members are made in this order and destroyed in reverse, so the engine outlives the widget.
    ThreePageReport report;
    std::unique_ptr<PreviewReportWidget> widget;
};

} // namespace

// Each test builds its own report and widget, so page, scale and scroll position never carry over;
// only the two temporary folders are shared.
class PreviewWidgetTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showsThePagesStacked();
    void zoomSteps_data();
    void zoomSteps();
    void fits_data();
    void fits();
    void ctrlWheelZoomsAboutTheMouse_data();
    void ctrlWheelZoomsAboutTheMouse();
    void theScaleTypeComesBackAfterAResize();
    void buttonsAndThePageBoxMoveOnePage();
    void scrollingTracksOnePageAStep();
    void savedPagesReadBack();
    void aHostCanSaveThePagesItself();
    void aFailedSaveIsReported();
    void refreshRendersAgainUntilTheEngineIsGone();

private:
    QTemporaryDir m_config;
    QTemporaryDir m_folder;
};

// Runs once before the tests, which then build their reports from the folder filled here; if it
// fails, none of them run.
void PreviewWidgetTest::initTestCase()
{
    PreviewFixtures::useConfigFolder(m_config);
    QVERIFY(PreviewFixtures::writeThreePageTemplate(m_folder.filePath("monthly.v2.tbxml")));
}

void PreviewWidgetTest::showsThePagesStacked()
{
    Preview preview(m_folder.path());
    QCOMPARE(preview.widget->pages().size(), 3);
    // QCOMPARE needs the same type on both sides, hence the cast of the enum.
    QCOMPARE(preview.widget->scene()->itemMode(), int(Tabulon::PreviewMode));
    // A4 pages 20 units apart, the scene 100 units wider on each side.
    QCOMPARE(preview.pageTop(2) - preview.pageTop(1), 2990.0);
    // A page is 2100 x 2970 units: 2970 + 20 gives the 2990 between two page tops, and 2100 + 2 *
    // 100 gives this width.
    QCOMPARE(preview.widget->scene()->sceneRect().width(), 2300.0);
    QCOMPARE(preview.widget->scalePercent(), 50);
    QCOMPARE(preview.widget->currentPageNumber(), 1);
    QVERIFY(preview.widget->errorsView()->isHidden());
}

// The rows expect the percentage to be cut down to a full ten before the step. 55 counts as 50, so
// in gives 60 and out gives 40, not 50; 60 is already full and goes to 70. 15 counts as 10, and
// out would reach 0 but for the floor.
void PreviewWidgetTest::zoomSteps_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("shown");
    QTest::newRow("in from 55") << 55 << "in" << 60;
    QTest::newRow("in from 60") << 60 << "in" << 70;
    QTest::newRow("out from 55") << 55 << "out" << 40;
    QTest::newRow("out from 20") << 20 << "out" << 10;
    // 0 % would leave a view that maps nothing: the floor is 10 %.
    QTest::newRow("out from 10") << 10 << "out" << 10;
    QTest::newRow("out from 15") << 15 << "out" << 10;
    // With an empty step only the setter runs, which has to keep the floor by itself.
    QTest::newRow("set 0") << 0 << "" << 10;
    QTest::newRow("set -30") << -30 << "" << 10;
    // 300 % is no upper limit for the steps.
    QTest::newRow("in from 300") << 300 << "in" << 310;
}

void PreviewWidgetTest::zoomSteps()
{
    QFETCH(int, start);
    QFETCH(QString, step);
    QFETCH(int, shown);
    Preview preview(m_folder.path());
    preview.widget->setScalePercent(start);
    // Created after the starting scale is set, so it records the step alone.
    QSignalSpy scales(preview.widget.get(), &PreviewReportWidget::scalePercentChanged);
    if (step == "in")
        preview.widget->zoomIn();
    else if (step == "out")
        preview.widget->zoomOut();
    QCOMPARE(preview.widget->scalePercent(), shown);
    QCOMPARE(preview.view()->transform().m11(), shown / 100.0);
    // A scale of 0 would have no inverse, and view positions could no longer be mapped to the
    // scene.
    QVERIFY(preview.view()->transform().isInvertible());
    // With no step the spy is empty and takeLast() would have nothing to take. The row "out from
    // 10" does take a step, so it needs a signal although the scale stays at 10.
    if (!step.isEmpty())
        QCOMPARE(scales.takeLast().at(0).toInt(), shown);
    // None of the rows ends at 100 %, which would count as one to one instead.
    QCOMPARE(preview.widget->scaleType(), Tabulon::Percents);
}

// Percentages are cut down, not rounded: 800 / 2970 is 26.9 % and gives 26. The page fit takes the
// smaller of both directions: at 690 x 1000 the height would allow 33 %, but the width only 690 /
// 2300 = 30 %. At 200 x 200 both fits come out below 10 % and stop at the floor.
void PreviewWidgetTest::fits_data()
{
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("page");
    // The scene is 2300 wide, a page 2970 tall.
    QTest::newRow("1150 x 800") << QSize(1150, 800) << 50 << 26;
    QTest::newRow("2300 x 1485") << QSize(2300, 1485) << 100 << 50;
    QTest::newRow("690 x 1000") << QSize(690, 1000) << 30 << 30;
    QTest::newRow("200 x 200") << QSize(200, 200) << 10 << 10;
}

void PreviewWidgetTest::fits()
{
    QFETCH(QSize, viewport);
    Preview preview(m_folder.path(), viewport);
    // Sizing the viewport can give up silently, and the expected percentages hold only for this
    // exact size.
    QCOMPARE(preview.view()->viewport()->size(), viewport);
    preview.widget->fitWidth();
    QTEST(preview.widget->scalePercent(), "width");
    // The type stays a width fit even in the row where it comes to 100 %, unlike a percentage of
    // 100 set directly.
    QCOMPARE(preview.widget->scaleType(), Tabulon::FitWidth);
    preview.widget->fitPage();
    QTEST(preview.widget->scalePercent(), "page");
    QCOMPARE(preview.widget->scaleType(), Tabulon::FitPage);
}

// The shown value is the factor in percent, cut down: a notch back gives 0.8977 and so 89, not 90;
// three notches forward give 1.382 and so 138.
void PreviewWidgetTest::ctrlWheelZoomsAboutTheMouse_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("shown");
    // 1.0009 to the power of the angle: 1.114 a notch forward, 0.898 back.
    QTest::newRow("a notch forward") << 120 << int(Qt::ControlModifier) << 111;
    QTest::newRow("a notch back") << -120 << int(Qt::ControlModifier) << 89;
    QTest::newRow("three notches forward") << 360 << int(Qt::ControlModifier) << 138;
    // Ctrl has to be the only modifier; with Shift added the wheel does not zoom.
    QTest::newRow("Ctrl and Shift") << 120 << int(Qt::ControlModifier | Qt::ShiftModifier) << 100;
    QTest::newRow("no Ctrl") << 120 << int(Qt::NoModifier) << 100;
}

void PreviewWidgetTest::ctrlWheelZoomsAboutTheMouse()
{
    QFETCH(int, angle);
    QFETCH(int, modifiers);
    QFETCH(int, shown);
    Preview preview(m_folder.path());
    // Zoomed in far enough that the view can scroll the point back under the mouse.
    preview.widget->setScalePercent(100);
    preview.view()->centerOn(1000, 2000);
    // Well away from the centre of the 1150 x 800 viewport. If one notch zoomed about the centre
    // instead, the point would move by about 275 * (1 - 1 / 1.114) = 28 units sideways, far beyond
    // the tolerance below.
    const QPoint mouse(300, 200);
    const QPointF under = preview.view()->mapToScene(mouse);
    QSignalSpy scales(preview.widget.get(), &PreviewReportWidget::scalePercentChanged);
    PreviewFixtures::wheel(preview.view(), mouse, angle, Qt::KeyboardModifiers(modifiers));
    // Compared as a whole rather than tested for the Ctrl bit, so the row with Ctrl and Shift
    // counts as not zoomed.
    const bool zoomed = modifiers == Qt::ControlModifier;
    if (zoomed) {
        // The view starts at a factor of exactly 1, so the wheel's factor is the whole scale.
        QCOMPARE(preview.view()->transform().m11(), std::pow(1.0009, angle));
        QCOMPARE(scales.count(), 1);
        QCOMPARE(scales.at(0).at(0).toInt(), shown);
        // The scene point under the mouse stays under it (to a pixel).
        const QPointF after = preview.view()->mapToScene(mouse);
        // One screen pixel in scene units, about 0.9 after a notch forward. Scroll bars move in
        // whole pixels, so the point cannot be held more exactly than that.
        const double pixel = 1 / preview.view()->transform().m11();
        QVERIFY2(qAbs(after.x() - under.x()) <= 1.5 * pixel && qAbs(after.y() - under.y()) <= 1.5 * pixel,
                 qPrintable(QStringLiteral("moved from (%1, %2) to (%3, %4)")
                                .arg(under.x()).arg(under.y()).arg(after.x()).arg(after.y())));
    } else {
        QCOMPARE(preview.view()->transform().m11(), 1.0);
        QCOMPARE(scales.count(), 0);
    }
    QCOMPARE(preview.widget->scalePercent(), shown);
    // The scale type stays what the last fit or percentage set.
    QCOMPARE(preview.widget->scaleType(), Tabulon::OneToOne);
}

void PreviewWidgetTest::theScaleTypeComesBackAfterAResize()
{
    Preview preview(m_folder.path());
    preview.widget->fitWidth();
    QCOMPARE(preview.widget->scalePercent(), 50);
    PreviewFixtures::wheel(preview.view(), QPoint(100, 100), 120, Qt::ControlModifier);
    // 50 * 1.114 is 55.7, cut down to 55.
    QCOMPARE(preview.widget->scalePercent(), 55);
    preview.sizeViewport(QSize(1610, 800));
    QVERIFY(preview.waitForRefit());
    // The width fit is worked out anew, 1610 / 2300 = 70 %, and the wheel's 55 % is dropped.
    QCOMPARE(preview.widget->scalePercent(), 70);
    QCOMPARE(preview.widget->scaleType(), Tabulon::FitWidth);

    // One to one and a percentage stay as they are through a resize.
    preview.widget->setScalePercent(100);
    QCOMPARE(preview.widget->scaleType(), Tabulon::OneToOne);
    preview.sizeViewport(QSize(900, 700));
    // Without this wait the check below could pass before the re-fit had run at all.
    QVERIFY(preview.waitForRefit());
    QCOMPARE(preview.widget->scalePercent(), 100);
    preview.widget->setScalePercent(80);
    PreviewFixtures::wheel(preview.view(), QPoint(100, 100), -120, Qt::ControlModifier);
    // 80 * 0.8977 is 71.8, cut down to 71.
    QCOMPARE(preview.widget->scalePercent(), 71);
    preview.sizeViewport(QSize(1000, 700));
    QVERIFY(preview.waitForRefit());
    // Back to the percentage that was set, not the 71 % the wheel left.
    QCOMPARE(preview.widget->scalePercent(), 80);
    QCOMPARE(preview.widget->scaleType(), Tabulon::Percents);
}

void PreviewWidgetTest::buttonsAndThePageBoxMoveOnePage()
{
    Preview preview(m_folder.path());
    PreviewReportWidget *widget = preview.widget.get();
    QSignalSpy changes(widget, &PreviewReportWidget::pageChanged);
    struct Step
    {
        // A member function pointer lets one loop run every command. The rows depend on their
        // order: each starts on the page the row before it left, the first on page 1.
        void (PreviewReportWidget::*command)();
        int page;
        bool emitted;
    };
    const QList<Step> steps = {
        {&PreviewReportWidget::priorPage, 1, false}, {&PreviewReportWidget::firstPage, 1, false},
        {&PreviewReportWidget::nextPage, 2, true},   {&PreviewReportWidget::lastPage, 3, true},
        {&PreviewReportWidget::nextPage, 3, false},  {&PreviewReportWidget::lastPage, 3, false},
        {&PreviewReportWidget::priorPage, 2, true},  {&PreviewReportWidget::firstPage, 1, true},
    };
    for (const Step &step : steps) {
        changes.clear();
        (widget->*step.command)();
        QCOMPARE(widget->currentPageNumber(), step.page);
        // A command that cannot move, such as prior on page 1 or next on page 3, must stay silent.
        QCOMPARE(changes.count(), step.emitted ? 1 : 0);
        if (step.emitted) {
            // At 50 % one pixel is 2 scene units, so the limit of 3 below allows for a single
            // pixel of rounding.
            QCOMPARE(changes.at(0).at(0).toInt(), step.page);
            // The page's top at the top of the view (the page is taller than the view).
            QVERIFY(qAbs(widget->view()->mapToScene(0, 0).y() - preview.pageTop(step.page)) < 3);
        }
        // Checked for silent steps too: the scene's current page has to match the page number at
        // all times.
        QCOMPARE(widget->scene()->pageItem(), widget->pages().at(step.page - 1).data());
    }

    // The page box moves the page without a page signal, so its echo never loops.
    changes.clear();
    // All three lie outside 1 to 3 and leave the page where it is.
    for (int value : {0, 4, -1})
        widget->pageNavigatorChanged(value);
    QCOMPARE(widget->currentPageNumber(), 1);
    widget->pageNavigatorChanged(3);
    QCOMPARE(widget->currentPageNumber(), 3);
    QVERIFY(qAbs(widget->view()->mapToScene(0, 0).y() - preview.pageTop(3)) < 3);
    QCOMPARE(changes.count(), 0);
}

void PreviewWidgetTest::scrollingTracksOnePageAStep()
{
    Preview preview(m_folder.path());
    PreviewReportWidget *widget = preview.widget.get();
    QScrollBar *bar = widget->view()->verticalScrollBar();
    QSignalSpy changes(widget, &PreviewReportWidget::pageChanged);

    // Straight to the end: the last page in one step.
    bar->setValue(bar->maximum());
    QCOMPARE(widget->currentPageNumber(), 3);
    QCOMPARE(changes.count(), 1);
    // The top end works like the bottom one: from page 3 to page 1 in a single change with one
    // signal.
    bar->setValue(bar->minimum());
    QCOMPARE(widget->currentPageNumber(), 1);
    QCOMPARE(changes.count(), 2);

    // A fast drag to the middle of the third page moves one page per change of the bar.
    const int thirdPage = widget->view()->mapFromScene(QPointF(0, preview.pageTop(3) + 1000)).y()
                          + bar->value();
    // At the maximum the widget would go straight to the last page, and the single steps below
    // would not be seen.
    QVERIFY(thirdPage < bar->maximum());
    changes.clear();
    bar->setValue(thirdPage);
    QCOMPARE(widget->currentPageNumber(), 2);
    // The bar signals only when its value changes, so each further step needs a new value, even if
    // just one pixel on.
    bar->setValue(thirdPage + 1);
    QCOMPARE(widget->currentPageNumber(), 3);
    bar->setValue(thirdPage + 2);
    QCOMPARE(widget->currentPageNumber(), 3);
    // Two signals for three moves of the bar: 1 to 2, 2 to 3, then none as the page in view is
    // reached.
    QCOMPARE(changes.count(), 2);
    // Back up within the third page: nothing changes; the first page's area goes two steps.
    bar->setValue(thirdPage - 200);
    // 200 pixels are 400 units at 50 %, which leaves the view 600 units below the top of the third
    // page.
    QCOMPARE(widget->currentPageNumber(), 3);
    // Just short of the minimum, which would jump to page 1 at once.
    bar->setValue(bar->minimum() + 10);
    QCOMPARE(widget->currentPageNumber(), 2);
    bar->setValue(bar->minimum() + 9);
    QCOMPARE(widget->currentPageNumber(), 1);
    // Zooming resets the view without being taken for scrolling.
    changes.clear();
    // Both calls change the range and value of the scroll bar, which must not reach the page
    // tracking.
    widget->setScalePercent(200);
    widget->setScalePercent(50);
    QCOMPARE(changes.count(), 0);
}

void PreviewWidgetTest::savedPagesReadBack()
{
    Preview preview(m_folder.path());
    vorn::TestPrompter prompter;
    // No suffix is added: the name is written as chosen.
    const QString path = m_folder.filePath("saved pages");
    prompter.answerPath(path);
    preview.widget->saveToFile();
    QCOMPARE(prompter.prompts().size(), 1);
    QCOMPARE(prompter.prompts().at(0).title, QStringLiteral("Report file name"));
    // The dialog starts in the report's folder, with no file name suggested.
    QCOMPARE(prompter.prompts().at(0).text, m_folder.path() + QLatin1Char('/'));
    QVERIFY(QFile::exists(path));

    Tabulon::ReportPages read;
    Tabulon::PreparedPages pages(&read);
    QVERIFY(pages.readFromFile(path));
    QCOMPARE(read.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(read.at(i)->objectName(), preview.widget->pages().at(i)->objectName());
        // Page i + 1 has to carry its own text, so pages saved in the wrong order would fail here.
        QVERIFY(PreviewFixtures::textItem(read.at(i).data(), PreviewFixtures::pageText(i + 1)));
    }
    // A cancelled dialog writes nothing.
    prompter.answerPath(QString());
    // The file from the first save has to go, or a write after the cancelled dialog could not be
    // told from it.
    QFile::remove(path);
    preview.widget->saveToFile();
    QVERIFY(!QFile::exists(path));
}

void PreviewWidgetTest::aHostCanSaveThePagesItself()
{
    Preview preview(m_folder.path());
    vorn::TestPrompter prompter;
    QString stored;
    // The host answers through the reference: setting saved to true before the slot returns tells
    // saveToFile() that the work is done, and no file dialog opens. The pages are turned into a
    // string inside the slot, so the pointer is not needed afterwards.
    connect(preview.widget.get(), &PreviewReportWidget::onSave, this,
            [&](bool &saved, Tabulon::IPreparedPages *pages) {
                stored = pages->writeToString();
                saved = true;
            });
    preview.widget->saveToFile();
    QVERIFY(prompter.prompts().isEmpty());
    Tabulon::ReportPages read;
    Tabulon::PreparedPages pages(&read);
    QVERIFY(pages.readFromString(stored));
    QCOMPARE(read.size(), 3);
}

void PreviewWidgetTest::aFailedSaveIsReported()
{
    Preview preview(m_folder.path());
    vorn::TestPrompter prompter;
    const QString path = m_folder.filePath("missing/folder/pages.tbxml");
    prompter.answerPath(path);
    preview.widget->saveToFile();
    QVERIFY(!QFile::exists(path));
    // The first prompt is the path dialog, the second the message about the failure, which has to
    // name the path.
    QCOMPARE(prompter.prompts().size(), 2);
    QCOMPARE(prompter.prompts().at(1).kind, vorn::PromptKind::Info);
    QCOMPARE(prompter.prompts().at(1).title, QStringLiteral("Error"));
    QVERIFY(prompter.prompts().at(1).text.contains(path));
}

void PreviewWidgetTest::refreshRendersAgainUntilTheEngineIsGone()
{
    // Held by pointer so that the engine can be destroyed while the widget still exists, the
    // reverse of the order in Preview.
    auto report = std::make_unique<ThreePageReport>(m_folder.path());
    PreviewReportWidget widget(&report->engine);
    widget.setPages(report->render());
    // The list from before the refresh, to show that the pages were really rendered anew and not
    // just announced again.
    const PreviewReportWidget::Pages before = widget.pages();
    QSignalSpy set(&widget, &PreviewReportWidget::pagesSet);
    widget.refreshPages();
    QCOMPARE(set.count(), 1);
    QCOMPARE(set.at(0).at(0).toInt(), 3);
    QVERIFY(widget.pages().first() != before.first());
    // The render must leave the data manager back in design time.
    QVERIFY(report->report()->dataManager()->isDesignTime());

    report.reset();
    vorn::TestPrompter prompter;
    prompter.answerPath(m_folder.filePath("never"));
    // Both answers would let a dialog go through, so the count of 0 below shows that none was
    // opened, not that one was cancelled.
    prompter.answerPrint(true);
    widget.refreshPages();
    widget.saveToFile();
    widget.print();
    widget.printToPDF();
    QCOMPARE(prompter.prompts().size(), 0);
    // Without an engine the refresh leaves the old pages in place instead of clearing them.
    QCOMPARE(widget.pages().size(), 3);
}

QTEST_MAIN(PreviewWidgetTest)
#include "tst_previewwidget.moc"
