// The preview window over a three-page report rendered by the engine: its boxes, actions, menus
// and bars; the bars after the hints and after the operator; geometry and state kept in
// "PreviewWindow"; the scale and page boxes in step with the widget; printing with progress,
// cancel and a refused close; Print To PDF; edit mode changing what is printed and saved.
#include "previewfixtures.h"

#include "fonteditorwidget.h"
#include "preparedpages.h"
#include "previewreportwindow.h"
#include "testprompter.h"
#include "textalignmenteditorwidget.h"

#include <QAction>
#include <QComboBox>
#include <QGraphicsView>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

#include <functional>

using PreviewFixtures::ThreePageReport;
using Tabulon::PreviewReportWindow;
using Tabulon::PreviewReportWidget;

namespace {

// A shown window over the three rendered pages, configured as the engine configures it.
struct Window
{
    // The scale is set before show because showing the window applies it, so a case built on this
    // struct starts at 50 %. The checks that expect an unchanged zoom of 50 depend on that.
    explicit Window(const QString &folder) : report(folder)
    {
        window = std::make_unique<PreviewReportWindow>(&report.engine, nullptr,
                                                       report.report()->settings());
        // The pages are rendered here and handed over directly, without the engine's preview run.
        // The constructor therefore returns with the window open, and the case drives it step by
        // step.
        window->setPages(report.render());
        window->setPreviewScaleType(Tabulon::Percents, 50);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("preview window not exposed");
    }
    // The lookup goes by object name and gives null for an unknown one. The table in
    // actionsMenusAndBars checks for null before use; other cases use the result at once, so a
    // renamed action would crash them.
    QAction *action(const char *name) const
    {
        return window->findChild<QAction *>(QLatin1String(name));
    }
    // Null means that the window has no such bar, which withoutTheEditModeButtonNoEditBarExists
    // relies on.
    QToolBar *bar(const char *name) const { return window->findChild<QToolBar *>(QLatin1String(name)); }
    PreviewReportWidget *widget() const { return window->previewWidget(); }

    // The order of these two members matters: members are destroyed in reverse, so the window goes
    // first, while the engine it was given a pointer to still exists.
    ThreePageReport report;
    std::unique_ptr<PreviewReportWindow> window;
};

// Runs the engine's preview; while its window is open, inspect looks at it, then "Esc" closes it.
// Says whether "Esc" closed the window.
bool runPreview(ThreePageReport &report, Tabulon::PreviewHints hints,
                const std::function<void(PreviewReportWindow *)> &inspect)
{
    // Written by the timer's handler and read after previewReport returns, so the preview run has
    // to last until the window is closed.
    bool closedByEsc = false;
    // The render lets events through before the window exists: wait for the window's run.
    QTimer watch;
    // The handler runs from the event loop inside previewReport. It returns without effect every
    // 10 ms until the report has a visible window, then does its work once.
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *window = qobject_cast<PreviewReportWindow *>(report.report()->previewWindow());
        if (!window || !window->isVisible())
            return;
        // The timer stops before the waits below, since they process events too. A timer still
        // running would enter this handler again and call inspect a second time.
        watch.stop();
        if (!QTest::qWaitForWindowExposed(window))
            qWarning("preview window not exposed");
        // A shortcut is matched for the active window, so without activation the "Esc" sent below
        // could go unheard and the result would be false for the wrong reason.
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            qWarning("preview window not active");
        // A failing QVERIFY or QCOMPARE inside inspect returns from the lambda alone. The failure
        // is recorded, but the lines below still close the window, so the run ends instead of
        // hanging.
        inspect(window);
        QTest::keyClick(window, Qt::Key_Escape);
        // When "Esc" was not heard the window is closed directly. The result stays false, yet
        // previewReport can return.
        closedByEsc = !window->isVisible();
        if (!closedByEsc)
            window->close();
    });
    watch.start();
    report.engine.previewReport(hints);
    return closedByEsc;
}

// Turns the actions of a bar or menu into a list that one comparison can check: "|" for a
// separator, the menu's own name for a submenu, the action's name otherwise. An action without a
// name gives an empty string, which the main tool bar check uses to find its two boxes.
QStringList entries(const QWidget *widget)
{
    QStringList names;
    for (QAction *action : widget->actions())
        names << (action->isSeparator() ? QStringLiteral("|")
                  : action->menu()    ? action->menu()->objectName()
                                      : action->objectName());
    return names;
}

// Icons have no comparison of their own, so they are drawn at 16 by 16 and compared as images.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage();
}

} // namespace

// Cases take one of two ways. Those about the window itself build a Window and act on it directly.
// Those about hints, stored settings or the engine's signals go through runPreview, where the
// checks run in a lambda while previewReport is still busy.
class PreviewWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this once, then init before each test function and each data row, and runs the
    // cases in the order declared here. A slot ending in _data fills the rows for the slot of the
    // same name.
    void initTestCase();
    void init();
    void aThreePageReportShowsItsBoxes();
    void actionsMenusAndBars();
    void barsFollowTheHintsAndStayAsLeft();
    void geometryAndStateComeBackFromTheSettings();
    void theScaleBoxDrivesTheZoom_data();
    void theScaleBoxDrivesTheZoom();
    void theScaleBoxFollowsTheWidget();
    void zoomActionsStepByTens();
    void showToolbarTogglesAndWrites();
    void buttonsPageBoxAndScrollingStayInStep();
    void printingShowsProgressAndRefusesClosing();
    void cancellingStopsThePrinting();
    void withoutStatusBarClosingIsNotRefused();
    void printToPdfProposesTheReportName_data();
    void printToPdfProposesTheReportName();
    void editModeChangesWhatIsPrintedAndSaved();
    void aHostSavesThePreviewedPagesThroughTheEngine();
    void aReloadedTemplateIsShownAgain();
    void errorsAreShownOnRequest();
    void withoutTheEditModeButtonNoEditBarExists();
    void showingAgainAppliesTheInitialScale();
    void closingFromAnyPage_data();
    void closingFromAnyPage();

private:
    // Both folders live as long as the test object and are shared by the cases. Files written by
    // one case are still there for the next, so cases use different file names or remove the old
    // file first.
    QTemporaryDir m_config;
    QTemporaryDir m_folder;
};

void PreviewWindowTest::initTestCase()
{
    // The folder is set before init opens the library settings for the first time; a later call
    // would let the first case work on other settings.
    PreviewFixtures::useConfigFolder(m_config);
    // If this fails QtTest runs none of the cases, as they all need the template. The two dots in
    // its name are wanted: the Print To PDF case expects the proposed name to end at the first
    // one.
    QVERIFY(PreviewFixtures::writeThreePageTemplate(m_folder.filePath("monthly.v2.tbxml")));
}

void PreviewWindowTest::init()
{
    // Every case starts without a stored window.
    auto settings = Tabulon::openLibrarySettings();
    // Removing the group name takes its keys with it, so both "Geometry" and "State" are gone.
    settings->remove(QStringLiteral("PreviewWindow"));
}

void PreviewWindowTest::aThreePageReportShowsItsBoxes()
{
    Window window(m_folder.path());
    QSpinBox *pages = window.window->pageNavigator();
    // The text of a spin box includes its prefix and suffix, so this checks the page number and
    // the page count together.
    QCOMPARE(pages->text(), QStringLiteral("Page: 1 of 3"));
    QCOMPARE(pages->minimum(), 1);
    QCOMPARE(pages->maximum(), 3);
    QCOMPARE(pages->minimumWidth(), 120);
    QComboBox *scales = window.window->scaleBox();
    QVERIFY(scales->isEditable());
    QCOMPARE(scales->count(), 30);
    for (int i = 0; i < 30; ++i)
        QCOMPARE(scales->itemText(i), QStringLiteral("%1%").arg(10 * (i + 1)));
    // Entry i reads 10 * (i + 1) percent, so the 50 % set by Window is entry 4, and the last
    // entry, 29, is 300 %.
    QCOMPARE(scales->currentIndex(), 4);
    QCOMPARE(scales->currentText(), QStringLiteral("50%"));
    QCOMPARE(window.widget()->scalePercent(), 50);
    QCOMPARE(window.window->objectName(), QStringLiteral("Tabulon__PreviewReportWindow"));
    QCOMPARE(window.widget()->objectName(), QStringLiteral("Tabulon__PreviewReportWidget"));
    QCOMPARE(window.window->windowTitle(), QStringLiteral("Tabulon Preview"));
}

void PreviewWindowTest::actionsMenusAndBars()
{
    Window window(m_folder.path());
    struct Expected
    {
        const char *name;
        const char *text;
        const char *tip;
        const char *shortcut;
        int checkable; // -1 not checkable, 0 off, 1 on
    };
    const QList<Expected> actions = {
        {"actionPrint", "Print", "Print", "Ctrl+P", -1},
        {"actionZoomIn", "Zoom In", "Zoom In", "", -1},
        {"actionZoomOut", "Zoom Out", "Zoom Out", "", -1},
        {"actionPriorPage", "Prior Page", "Prior Page", "", -1},
        {"actionNextPage", "Next Page", "Next Page", "", -1},
        {"actionClosePreview", "Close Preview", "Close Preview", "Esc", -1},
        {"actionEdit_Mode", "Edit Mode", "Edit Mode", "", 0},
        {"actionSaveToFile", "Save to file", "Save to file", "", -1},
        {"actionShowMessages", "Show errors", "Show errors", "", 0},
        {"actionFirst_Page", "First Page", "First page", "", -1},
        {"actionLast_Page", "Last Page", "Last Page", "", -1},
        {"actionPrint_To_PDF", "Print To PDF", "Print To PDF", "", -1},
        {"actionFit_page_width", "Fit page width", "Fit page width", "", -1},
        {"actionFit_page", "Fit page", "Fit page", "", -1},
        {"actionOne_to_one", "One to one", "One to one", "", -1},
        {"actionShow_Toolbar", "Show Toolbar", "Show toolbar", "", -1},
        {"actionInsertTextItem", "InsertTextItem", "Add new TextItem", "", 0},
        {"actionSelection_Mode", "Selection Mode", "Selection Mode", "", 1},
        {"actionDelete_Item", "Delete Item", "Delete Item", "Del", -1},
    };
    // The name is passed as the message of the null check, so a missing action is reported by
    // name. The comparisons after it would otherwise dereference null.
    for (const Expected &expected : actions) {
        QAction *action = window.action(expected.name);
        QVERIFY2(action, expected.name);
        QCOMPARE(action->text(), QString::fromLatin1(expected.text));
        QCOMPARE(action->toolTip(), QString::fromLatin1(expected.tip));
        // An empty string gives an empty key sequence, which equals that of an action without a
        // shortcut, so rows with "" check that there is none.
        QCOMPARE(action->shortcut(), QKeySequence(QString::fromLatin1(expected.shortcut)));
        QCOMPARE(action->isCheckable(), expected.checkable >= 0);
        if (expected.checkable >= 0)
            QCOMPARE(action->isChecked(), expected.checkable == 1);
        QVERIFY(!action->icon().isNull());
    }
    // The action appears once the window has error messages; errorsAreShownOnRequest covers that
    // side.
    QVERIFY(!window.action("actionShowMessages")->isVisible());

    auto *menus = window.window->findChild<QMenuBar *>(QStringLiteral("menubar"));
    QCOMPARE(entries(menus), QStringList({"menuReport", "menuView"}));
    QCOMPARE(menus->actions().at(0)->text(), QStringLiteral("Report"));
    QCOMPARE(menus->actions().at(1)->text(), QStringLiteral("View"));
    QCOMPARE(entries(window.window->findChild<QMenu *>(QStringLiteral("menuReport"))),
             QStringList({"actionPrint", "actionPrint_To_PDF"}));
    QCOMPARE(entries(window.window->findChild<QMenu *>(QStringLiteral("menuView"))),
             QStringList({"actionZoomIn", "actionZoomOut", "|", "actionShow_Toolbar"}));

    QToolBar *main = window.bar("toolBar");
    QCOMPARE(main->windowTitle(), QStringLiteral("MainToolBar"));
    QCOMPARE(main->iconSize(), QSize(16, 16));
    QCOMPARE(window.window->toolBarArea(main), Qt::TopToolBarArea);
    QStringList order = entries(main);
    // The boxes stand in the bar as widget actions without names.
    const int scale = order.indexOf(QString()), page = order.lastIndexOf(QString());
    // The first nameless entry has to be the scale box and the last one the page box. With a
    // single nameless entry both positions would be equal and one of these comparisons would fail.
    QCOMPARE(main->widgetForAction(main->actions().at(scale)), window.window->scaleBox());
    QCOMPARE(main->widgetForAction(main->actions().at(page)), window.window->pageNavigator());
    // The names are filled in so that the whole bar can be compared at once: "scale box" lands at
    // position 6 and "page box" at 14. A third nameless action would stay an empty string and
    // break the comparison.
    order[scale] = "scale box";
    order[page] = "page box";
    QCOMPARE(order, QStringList({"actionPrint", "actionEdit_Mode", "actionSaveToFile",
                                 "actionPrint_To_PDF", "|", "actionZoomIn", "scale box",
                                 "actionZoomOut", "actionOne_to_one", "actionFit_page_width",
                                 "actionFit_page", "|", "actionFirst_Page", "actionPriorPage",
                                 "page box", "actionNextPage", "actionLast_Page", "|",
                                 "actionClosePreview", "actionShowMessages"}));

    QToolBar *edit = window.bar("editModeTools");
    QCOMPARE(edit->windowTitle(), QStringLiteral("EditModeTools"));
    QCOMPARE(window.window->toolBarArea(edit), Qt::LeftToolBarArea);
    QVERIFY(edit->isHidden());
    QCOMPARE(entries(edit), QStringList({"actionSelection_Mode", "actionInsertTextItem", "|",
                                         "actionDelete_Item"}));
    // The getters and the lookup by name have to give the same objects, since other cases reach
    // these bars either way.
    QCOMPARE(window.bar("fontTools"), window.window->fontEditor());
    QCOMPARE(window.bar("textAlignmentTools"), window.window->textAlignmentEditor());
    for (QToolBar *format : {window.bar("fontTools"), window.bar("textAlignmentTools")}) {
        QCOMPARE(window.window->toolBarArea(format), Qt::TopToolBarArea);
        QCOMPARE(format->iconSize(), QSize(16, 16));
        QVERIFY(format->isHidden());
    }
    QCOMPARE(window.bar("fontTools")->windowTitle(), QStringLiteral("Font"));
    QCOMPARE(window.bar("textAlignmentTools")->windowTitle(), QStringLiteral("Text align"));

    // The progress area is a child of the status bar, so hiding the status bar hides it too.
    // withoutStatusBarClosingIsNotRefused builds on this.
    QVERIFY(window.window->progressArea()->isHidden());
    QCOMPARE(window.window->progressArea()->parentWidget(), window.window->statusBar());
    QCOMPARE(window.window->progressBar()->maximumWidth(), 100);
}

// The runs share one report and the stored window state, so their order is part of the test. The
// second run leaves the tool bar hidden, the third opens that way and switches it on, and the
// fourth finds it shown. Moving or dropping a run changes what the user-setting runs should see.
void PreviewWindowTest::barsFollowTheHintsAndStayAsLeft()
{
    ThreePageReport report(m_folder.path());
    struct Run
    {
        Tabulon::PreviewHints hints;
        bool toggleToolBar; // the operator's Show Toolbar during the run
        // What is expected when the window opens, before the operator's toggle.
        bool menu, status, tools;
    };
    const QList<Run> runs = {
        {Tabulon::ShowAllPreviewBars, false, true, true, true},
        {Tabulon::HidePreviewToolBar, false, true, true, false},
        // The bars as the last preview left them.
        {Tabulon::PreviewBarsUserSetting, true, true, true, false},
        {Tabulon::PreviewBarsUserSetting, false, true, true, true},
        {Tabulon::HideAllPreviewBar, false, false, false, false},
        {Tabulon::HidePreviewMenuBar | Tabulon::HidePreviewStatusBar, false, false, false, true},
    };
    for (const Run &run : runs) {
        // Reset for every run: if the window never came up, the checks in the lambda would be
        // skipped silently, and this flag is what makes that a failure.
        bool seen = false;
        const bool closed = runPreview(report, run.hints, [&](PreviewReportWindow *window) {
            seen = true;
            QCOMPARE(window->menuBar()->isVisible(), run.menu);
            QCOMPARE(window->statusBar()->isVisible(), run.status);
            QCOMPARE(window->findChild<QToolBar *>(QStringLiteral("toolBar"))->isVisible(), run.tools);
            // The format and edit bars keep to edit mode whatever the hints.
            QVERIFY(!window->fontEditor()->isVisible());
            QVERIFY(!window->editModeTools()->isVisible());
            // The toggle comes after the checks, so tools != toggleToolBar is the bar's state when
            // "Esc" is sent. In the third run false becomes true and "Esc" closes the window; in
            // the fifth both are false, the bar stays hidden and runPreview has to close the
            // window itself.
            if (run.toggleToolBar)
                window->findChild<QAction *>(QStringLiteral("actionShow_Toolbar"))->trigger();
        });
        QVERIFY(seen);
        // "Esc" belongs to an action of the main tool bar: with the bar hidden it is not heard.
        QVERIFY2(closed == (run.tools != run.toggleToolBar), qPrintable(QString::number(int(run.hints))));
        // Once previewReport has returned, the report must no longer point to the window, or the
        // next run's timer could pick up a window that is gone.
        QVERIFY(!report.report()->previewWindow());
    }
}

// Three runs over one report: the first changes the window and stores it on closing, the second
// has to find it as left, and the third gets unusable values and has to fall back to the default.
void PreviewWindowTest::geometryAndStateComeBackFromTheSettings()
{
    ThreePageReport report(m_folder.path());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QRect left;
    QVERIFY(runPreview(report, Tabulon::ShowAllPreviewBars, [&](PreviewReportWindow *window) {
        // Without a stored window: 80 % of the screen at 10 %.
        QCOMPARE(window->size(), QSize(int(screen.width() * 0.8), int(screen.height() * 0.8)));
        // The products are cut to whole pixels, not rounded: on a screen 1366 wide the window is
        // 1092 wide and starts at 136.
        QCOMPARE(window->pos(), QPoint(int(screen.width() * 0.1), int(screen.height() * 0.1)));
        window->setGeometry(QRect(30, 40, 700, 500));
        // The bar is moved to another area because a window's saved state covers its tool bars and
        // not its size. The geometry and the state are thus tested by separate changes.
        window->removeToolBar(window->textAlignmentEditor());
        window->addToolBar(Qt::BottomToolBarArea, window->textAlignmentEditor());
        // Read back from the window rather than repeated as numbers, so the next run is compared
        // with what the window really had.
        left = window->geometry();
    }));
    auto settings = Tabulon::openLibrarySettings();
    QVERIFY(settings->value("PreviewWindow/Geometry").toByteArray().size() > 0);
    QVERIFY(settings->value("PreviewWindow/State").toByteArray().size() > 0);
    // The user-setting hint leaves the bars to the stored state, which is what this run looks at.
    QVERIFY(runPreview(report, Tabulon::PreviewBarsUserSetting, [&](PreviewReportWindow *window) {
        QCOMPARE(window->geometry(), left);
        QCOMPARE(window->toolBarArea(window->textAlignmentEditor()), Qt::BottomToolBarArea);
    }));

    // Values that are no geometry: the default again.
    settings->setValue("PreviewWindow/Geometry", QByteArray("no geometry"));
    settings->setValue("PreviewWindow/State", QByteArray("no state"));
    // Writes the two values out now, so the preview opened next reads them and not those of the
    // run before.
    settings->sync();
    QVERIFY(runPreview(report, Tabulon::PreviewBarsUserSetting, [&](PreviewReportWindow *window) {
        QCOMPARE(window->size(), QSize(int(screen.width() * 0.8), int(screen.height() * 0.8)));
        // The bottom area of the first run must not come back: with an unreadable state the bar
        // stands where a new window puts it.
        QCOMPARE(window->toolBarArea(window->textAlignmentEditor()), Qt::TopToolBarArea);
    }));
}

void PreviewWindowTest::theScaleBoxDrivesTheZoom_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("percent");
    // No entry of the box reads 75%, so this row goes through the typed text and not through a
    // list index.
    QTest::newRow("75%") << "75%" << 75;
    // A typed number without the sign is taken whole, not with its last digit cut.
    QTest::newRow("75") << "75" << 75;
    QTest::newRow("120") << "120" << 120;
    // Text that is no number keeps the zoom; none goes under 10 %.
    QTest::newRow("empty") << "" << 50;
    QTest::newRow("abc") << "abc" << 50;
    QTest::newRow("%") << "%" << 50;
    QTest::newRow("5%") << "5%" << 10;
    // Zero is a number and is raised to 10, unlike the sign alone, which holds no number and
    // leaves the 50 of the new window.
    QTest::newRow("0") << "0" << 10;
}

void PreviewWindowTest::theScaleBoxDrivesTheZoom()
{
    QFETCH(QString, text);
    Window window(m_folder.path());
    // Setting the edit text has the effect of typing, and no Enter follows: the zoom has to react
    // to the change of the text itself.
    window.window->scaleBox()->setEditText(text);
    QTEST(window.widget()->scalePercent(), "percent");
    // A zoom of zero would give a matrix without an inverse, and the view needs the inverse to
    // turn mouse positions into page positions.
    QVERIFY(window.widget()->view()->transform().isInvertible());
}

void PreviewWindowTest::theScaleBoxFollowsTheWidget()
{
    Window window(m_folder.path());
    QComboBox *box = window.window->scaleBox();
    QGraphicsView *view = window.widget()->view();
    // A delta of 120 is one notch of a usual wheel. With Ctrl held it zooms by 5, from 50 to 55.
    PreviewFixtures::wheel(view, QPoint(200, 200), 120, Qt::ControlModifier);
    QCOMPARE(box->currentText(), QStringLiteral("55%"));
    // The box lists tens only, so 55% matches no entry and the index says that none is chosen.
    QCOMPARE(box->currentIndex(), -1);
    QCOMPARE(window.widget()->scalePercent(), 55);

    // Entry 7 is 10 * (7 + 1) = 80 %.
    box->setCurrentIndex(7);
    QCOMPARE(window.widget()->scalePercent(), 80);
    window.widget()->setScalePercent(50);
    QCOMPARE(box->currentText(), QStringLiteral("50%"));
    // A zoom set through the widget changes the text and leaves the index at the entry chosen
    // last. Code that wants the zoom has to read the text or the widget, not the index.
    QCOMPARE(box->currentIndex(), 7);
}

void PreviewWindowTest::zoomActionsStepByTens()
{
    Window window(m_folder.path());
    struct Step
    {
        int start;
        const char *action;
        int shown;
    };
    // A step ends on a full ten, counted from the zoom with its remainder dropped: 55 counts as
    // 50, so Zoom In gives 60 and Zoom Out gives 40, not 50. At 10 Zoom Out changes nothing.
    const QList<Step> steps = {{55, "actionZoomIn", 60},  {55, "actionZoomOut", 40},
                               {10, "actionZoomOut", 10}, {20, "actionZoomOut", 10},
                               {55, "actionOne_to_one", 100}};
    for (const Step &step : steps) {
        // Each step sets its own start, so it does not depend on the result of the step before.
        window.widget()->setScalePercent(step.start);
        window.action(step.action)->trigger();
        QCOMPARE(window.widget()->scalePercent(), step.shown);
        QCOMPARE(window.window->scaleBox()->currentText(), QStringLiteral("%1%").arg(step.shown));
    }
    window.action("actionFit_page_width")->trigger();
    // The percentage of a fit depends on the size of the window on the test machine, so the scale
    // type is compared instead.
    QCOMPARE(window.widget()->scaleType(), Tabulon::FitWidth);
    window.action("actionFit_page")->trigger();
    QCOMPARE(window.widget()->scaleType(), Tabulon::FitPage);
}

void PreviewWindowTest::showToolbarTogglesAndWrites()
{
    Window window(m_folder.path());
    QToolBar *main = window.bar("toolBar");
    QAction *toggle = window.action("actionShow_Toolbar");
    const QImage checked = iconImage(QIcon(QStringLiteral(":/report/images/checked.png")));
    const QImage notChecked = iconImage(QIcon(QStringLiteral(":/report/images/not_checked.png")));
    // Missing image files would give two equal empty images, and the icon checks below would then
    // pass without showing anything.
    QVERIFY(checked != notChecked);
    QCOMPARE(iconImage(toggle->icon()), checked);
    // Opens the settings anew at each call, so it reads what has been stored and not what the
    // window holds in memory.
    auto storedState = [] { return Tabulon::openLibrarySettings()->value("PreviewWindow/State").toByteArray(); };
    QVERIFY(storedState().isEmpty());

    toggle->trigger();
    QVERIFY(main->isHidden());
    QCOMPARE(iconImage(toggle->icon()), notChecked);
    // The window is still open here, so the state has to be written by the toggle itself and not
    // first on closing.
    const QByteArray hidden = storedState();
    QVERIFY(!hidden.isEmpty());
    toggle->trigger();
    QVERIFY(main->isVisible());
    QCOMPARE(iconImage(toggle->icon()), checked);
    // The visibility of a bar is part of the saved state, so showing it again has to store
    // different bytes.
    QVERIFY(storedState() != hidden);
}

void PreviewWindowTest::buttonsPageBoxAndScrollingStayInStep()
{
    Window window(m_folder.path());
    QSpinBox *box = window.window->pageNavigator();
    // Counts the widget's page changes over the whole case: the two actions below give 2, the page
    // box adds none, Next Page makes 3, and the scrolls to the end and to the start make 4 and 5.
    QSignalSpy changes(window.widget(), &PreviewReportWidget::pageChanged);
    window.action("actionNextPage")->trigger();
    QCOMPARE(box->value(), 2);
    window.action("actionLast_Page")->trigger();
    QCOMPARE(box->value(), 3);
    QCOMPARE(changes.count(), 2);

    // A page chosen in the box moves the widget but is not signalled back, so the count stays at
    // 2. The next step starts from page 1, which shows that the widget really moved.
    box->setValue(1);
    QCOMPARE(window.widget()->currentPageNumber(), 1);
    QCOMPARE(changes.count(), 2);
    window.action("actionNextPage")->trigger();
    QCOMPARE(window.widget()->currentPageNumber(), 2);
    QCOMPARE(box->value(), 2);

    QScrollBar *bar = window.widget()->view()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QCOMPARE(window.widget()->currentPageNumber(), 3);
    QCOMPARE(box->value(), 3);
    bar->setValue(bar->minimum());
    QCOMPARE(box->value(), 1);
    window.action("actionFirst_Page")->trigger();
    window.action("actionPriorPage")->trigger();
    QCOMPARE(box->value(), 1);
    // First Page and Prior Page on the first page change nothing and must not signal, so the two
    // scrolls were the last to count.
    QCOMPARE(changes.count(), 5);
}

// The preview closes from whatever page it shows, by the engine's run and as a window alone.
void PreviewWindowTest::closingFromAnyPage_data()
{
    QTest::addColumn<QString>("move");
    QTest::newRow("first page") << QString();
    QTest::newRow("second page") << "actionNextPage";
    QTest::newRow("last page") << "actionLast_Page";
}

void PreviewWindowTest::closingFromAnyPage()
{
    QFETCH(QString, move);
    ThreePageReport report(m_folder.path());
    // No page has the number 0, so the comparison after the run also fails if the lambda never
    // ran.
    int shown = 0;
    runPreview(report, Tabulon::ShowAllPreviewBars, [&](PreviewReportWindow *window) {
        if (!move.isEmpty())
            window->findChild<QAction *>(move)->trigger();
        shown = window->previewWidget()->currentPageNumber();
    });
    QCOMPARE(shown, move.isEmpty() ? 1 : move == QLatin1String("actionNextPage") ? 2 : 3);
    QVERIFY(!report.report()->previewWindow() || !report.report()->previewWindow()->isVisible());

    // Held by pointer so that the case decides when it is destroyed. The window is closed, the
    // waiting events are handled, then it is deleted and events are handled once more, so trouble
    // left behind by a page or its scene shows up here and not in a later case.
    auto window = std::make_unique<Window>(m_folder.path());
    if (!move.isEmpty())
        window->action(move.toLatin1().constData())->trigger();
    window->window->close();
    QCoreApplication::processEvents();
    window.reset();
    QCoreApplication::processEvents();
}

void PreviewWindowTest::printingShowsProgressAndRefusesClosing()
{
    Window window(m_folder.path());
    vorn::TestPrompter prompter;
    const QString pdf = m_folder.filePath("printed.pdf");
    // The answer is queued before printing starts, since the trigger below does not return until
    // the dialog has been answered and the pages are printed.
    prompter.answerPrintToFile(pdf);
    QList<int> values;
    bool areaShown = false;
    connect(window.report.report(), &Tabulon::ReportEnginePrivate::pagePrintingFinished, this,
            [&](int page) {
                // This runs in the middle of printing, between the pages. The bar already holds
                // the number of the finished page, which is why the values come out as 1, 2, 3.
                areaShown = window.window->progressArea()->isVisible();
                values << window.window->progressBar()->value();
                // The second of three pages leaves one still to print, so the value 3 in the list
                // shows that the refused close did not stop the printing.
                if (page == 2)
                    window.window->close();
            });
    window.action("actionPrint")->trigger();
    QCOMPARE(values, QList<int>({1, 2, 3}));
    QVERIFY(areaShown);
    QCOMPARE(window.window->progressBar()->maximum(), 3);
    QVERIFY(window.window->progressArea()->isHidden());
    // The close asked for while printing was refused.
    QVERIFY(window.window->isVisible());
    // The first prompt is the print dialog, the second the message that refuses the close.
    QCOMPARE(prompter.prompts().size(), 2);
    QCOMPARE(prompter.prompts().at(1).title, QStringLiteral("Attention"));
    QCOMPARE(prompter.prompts().at(1).text, QStringLiteral("The printing is in process"));

    QCOMPARE(PreviewFixtures::pdfPageCount(pdf), 3);
    const QString text = PreviewFixtures::pdfText(pdf);
    for (int page = 1; page <= 3; ++page)
        QVERIFY2(text.contains(PreviewFixtures::pageText(page)), qPrintable(text));
    // The pages are back in the preview where they were.
    QCOMPARE(window.widget()->pages().at(1)->scene(), window.widget()->scene());
    QCOMPARE(window.widget()->pages().at(1)->pos(), QPointF(0, 2990));
}

void PreviewWindowTest::cancellingStopsThePrinting()
{
    Window window(m_folder.path());
    vorn::TestPrompter prompter;
    const QString pdf = m_folder.filePath("cancelled.pdf");
    prompter.answerPrintToFile(pdf);
    connect(window.report.report(), &Tabulon::ReportEnginePrivate::pagePrintingFinished, this,
            [&](int page) {
                // The button is found by its type, so another tool button added to the progress
                // area could be the one clicked here. The click comes after the first page is
                // finished, so that page stays in the file and the other two are not printed.
                if (page == 1)
                    window.window->progressArea()->findChild<QToolButton *>()->click();
            });
    window.window->slotPrint();
    QVERIFY(window.window->progressArea()->isHidden());
    QCOMPARE(PreviewFixtures::pdfPageCount(pdf), 1);
}

void PreviewWindowTest::withoutStatusBarClosingIsNotRefused()
{
    Window window(m_folder.path());
    // Without the status bar there is no visible progress area, and a close during printing is
    // then accepted: the same close as in printingShowsProgressAndRefusesClosing ends with the
    // window gone.
    window.window->setStatusBarVisible(false);
    vorn::TestPrompter prompter;
    prompter.answerPrintToFile(m_folder.filePath("quiet.pdf"));
    connect(window.report.report(), &Tabulon::ReportEnginePrivate::pagePrintingFinished, this,
            [&](int page) {
                if (page == 1)
                    window.window->close();
            });
    window.window->slotPrint();
    QVERIFY(!window.window->isVisible());
    // The one prompt is the print dialog; the "Attention" message must not appear.
    QCOMPARE(prompter.prompts().size(), 1);
}

void PreviewWindowTest::printToPdfProposesTheReportName_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("written");
    // The suffix is added when the chosen name has none. A name with another suffix is kept, so
    // "exported.v1" does not become "exported.v1.pdf".
    QTest::newRow("no suffix") << "exported" << "exported.pdf";
    QTest::newRow("with suffix") << "exported.pdf" << "exported.pdf";
    QTest::newRow("another suffix") << "exported.v1" << "exported.v1";
}

void PreviewWindowTest::printToPdfProposesTheReportName()
{
    QFETCH(QString, answer);
    QFETCH(QString, written);
    Window window(m_folder.path());
    vorn::TestPrompter prompter;
    prompter.answerPath(m_folder.filePath(answer));
    // The first two rows write the same file. Without the removal the second could pass on the
    // file left by the first.
    QFile::remove(m_folder.filePath(written));
    QSignalSpy exported(window.report.report(), &Tabulon::ReportEnginePrivate::printedToPDF);
    window.action("actionPrint_To_PDF")->trigger();
    QCOMPARE(prompter.prompts().size(), 1);
    const vorn::PromptRecord &asked = prompter.prompts().first();
    QCOMPARE(asked.kind, vorn::PromptKind::SaveFileName);
    QCOMPARE(asked.title, QStringLiteral("PDF file name"));
    // The export folder and the report's name up to its first dot.
    QCOMPARE(asked.text, m_folder.path() + QStringLiteral("/monthly"));
    QCOMPARE(asked.options, QStringList({QStringLiteral("PDF (*.pdf)")}));
    const QString pdf = m_folder.filePath(written);
    QCOMPARE(PreviewFixtures::pdfPageCount(pdf), 3);
    const QString text = PreviewFixtures::pdfText(pdf);
    for (int page = 1; page <= 3; ++page)
        QVERIFY(text.contains(PreviewFixtures::pageText(page)));
    QCOMPARE(exported.count(), 1);
    // Exporting has to leave the pages in the preview's scene, so that the window can go on
    // showing them.
    QCOMPARE(window.widget()->pages().at(2)->scene(), window.widget()->scene());
}

// One long path on a single window: insert an item, format it, delete another, then print and
// save. The later checks depend on the earlier edits, so the steps cannot be reordered freely.
void PreviewWindowTest::editModeChangesWhatIsPrintedAndSaved()
{
    Window window(m_folder.path());
    Tabulon::PageDesignIntf *scene = window.widget()->scene();
    QAction *edit = window.action("actionEdit_Mode");
    edit->trigger();
    QVERIFY(edit->isChecked());
    QCOMPARE(scene->itemMode(), int(Tabulon::DesignMode));
    QVERIFY(window.window->fontEditor()->isVisible());
    QVERIFY(window.window->textAlignmentEditor()->isVisible());
    QVERIFY(window.window->editModeTools()->isVisible());

    // Insert a text item with the mouse on the first page.
    window.action("actionInsertTextItem")->trigger();
    QVERIFY(scene->isItemInsertMode());
    QVERIFY(!window.action("actionSelection_Mode")->isChecked());
    QGraphicsView *view = window.widget()->view();
    const QPointF target(400, 1500);
    QSignalSpy inserted(window.widget(), &PreviewReportWidget::itemInserted);
    // The click takes viewport pixels while the target is in page units, so it is mapped through
    // the view, which includes the 50 % zoom. The target has to lie in the visible part of the
    // first page.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(target));
    QCOMPARE(inserted.count(), 1);
    // Insert mode lasts for one item: afterwards the scene and both buttons are back at selection.
    QVERIFY(!scene->isItemInsertMode());
    QVERIFY(window.action("actionSelection_Mode")->isChecked());
    QVERIFY(!window.action("actionInsertTextItem")->isChecked());
    Tabulon::PageItemDesignIntf *first = window.widget()->pages().first().data();
    Tabulon::TextItem *added = PreviewFixtures::textItem(first, QString());
    QVERIFY(added);
    // This text is what the printed PDF and the saved file are searched for further down.
    added->setContent(QStringLiteral("Added in the preview"));
    added->setSize(QSizeF(1200, 80));

    // The bars follow the one selected item and change it.
    scene->clearSelection();
    added->setSelected(true);
    QCOMPARE(window.window->fontEditor()->item(), added);
    QVERIFY(window.window->fontEditor()->isEnabled());
    window.window->textAlignmentEditor()->alignRightAction()->trigger();
    // The alignment holds a horizontal and a vertical part in one value; the mask leaves the
    // vertical part out of the comparison.
    QCOMPARE(added->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    window.window->fontEditor()->fontSizeBox()->setEditText(QStringLiteral("16"));
    QCOMPARE(added->font().pointSize(), 16);

    // Delete the first page's title.
    Tabulon::TextItem *title = PreviewFixtures::textItem(first, PreviewFixtures::pageText(1));
    QVERIFY(title);
    // Delete Item works on the selection. Without clearing it the added item, still selected from
    // above, would be deleted along with the title.
    scene->clearSelection();
    title->setSelected(true);
    window.action("actionDelete_Item")->trigger();
    QVERIFY(!PreviewFixtures::textItem(first, PreviewFixtures::pageText(1)));
    // The other pages' objects of the same name are left alone.
    for (int page = 2; page <= 3; ++page)
        QVERIFY(PreviewFixtures::textItem(window.widget()->pages().at(page - 1).data(),
                                          PreviewFixtures::pageText(page)));
    scene->undo();
    QVERIFY(PreviewFixtures::textItem(first, PreviewFixtures::pageText(1)));
    // The redo is more than a check: it leaves the title deleted, which the PDF and the saved file
    // are expected to show.
    scene->redo();
    QVERIFY(!PreviewFixtures::textItem(first, PreviewFixtures::pageText(1)));

    vorn::TestPrompter prompter;
    const QString pdf = m_folder.filePath("edited.pdf");
    prompter.answerPath(pdf);
    window.action("actionPrint_To_PDF")->trigger();
    const QString text = PreviewFixtures::pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("Added in the preview")), qPrintable(text));
    QVERIFY(!text.contains(PreviewFixtures::pageText(1)));
    // The second page's text shows that the export ran in full and that the first title is missing
    // because of the edit.
    QVERIFY(text.contains(PreviewFixtures::pageText(2)));

    const QString saved = m_folder.filePath("edited.tbxml");
    prompter.answerPath(saved);
    window.action("actionSaveToFile")->trigger();
    // One file dialog for each command: the actions reach their slots once.
    QCOMPARE(prompter.prompts().size(), 2);
    // Both queued paths were used, so neither command skipped its dialog.
    QCOMPARE(prompter.unanswered(), 0);
    Tabulon::ReportPages read;
    // The reader is given a pointer to the list and fills it, so the list is declared first and
    // outlives it.
    Tabulon::PreparedPages pages(&read);
    QVERIFY(pages.readFromFile(saved));
    QCOMPARE(read.size(), 3);
    QVERIFY(!PreviewFixtures::textItem(read.first().data(), PreviewFixtures::pageText(1)));
    auto *readAdded = PreviewFixtures::textItem(read.first().data(), QStringLiteral("Added in the preview"));
    QVERIFY(readAdded);
    QCOMPARE(readAdded->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    // Leaving edit mode: preview mode and the bars gone.
    edit->trigger();
    // Edit mode is undone in the scene as well as in the bars; otherwise the items could still be
    // changed with the bars out of sight.
    QCOMPARE(scene->itemMode(), int(Tabulon::PreviewMode));
    QVERIFY(!window.window->fontEditor()->isVisible());
    QVERIFY(!window.window->editModeTools()->isVisible());
}

void PreviewWindowTest::aHostSavesThePreviewedPagesThroughTheEngine()
{
    ThreePageReport report(m_folder.path());
    QString stored;
    connect(&report.engine, &Tabulon::ReportEngine::onSavePreview, this,
            [&](bool &saved, Tabulon::IPreparedPages *pages) {
                stored = pages->writeToString();
                // Setting the flag tells the engine that the host has stored the pages, so the
                // window does not ask for a file. The handler is called while the action's trigger
                // is running, so the text is there once the run ends.
                saved = true;
            });
    // No path is queued, as none should be asked for.
    vorn::TestPrompter prompter;
    QVERIFY(runPreview(report, Tabulon::ShowAllPreviewBars, [](PreviewReportWindow *window) {
        window->findChild<QAction *>(QStringLiteral("actionSaveToFile"))->trigger();
    }));
    // Only the render's progress asked anything: no file dialog.
    for (const vorn::PromptRecord &asked : prompter.prompts())
        QCOMPARE(asked.kind, vorn::PromptKind::Progress);
    Tabulon::ReportPages read;
    Tabulon::PreparedPages pages(&read);
    QVERIFY(pages.readFromString(stored));
    QCOMPARE(read.size(), 3);
    QVERIFY(PreviewFixtures::textItem(read.at(2).data(), PreviewFixtures::pageText(3)));
}

void PreviewWindowTest::aReloadedTemplateIsShownAgain()
{
    ThreePageReport report(m_folder.path());
    bool seen = false;
    runPreview(report, Tabulon::ShowAllPreviewBars, [&](PreviewReportWindow *window) {
        seen = true;
        // The copy of the list keeps the old pages alive. If they were deleted during the reload,
        // a new page could get the address of an old one and the comparison below would mean
        // nothing.
        const PreviewReportWidget::Pages before = window->previewWidget()->pages();
        // Loaded while the preview is open: the window has to take the newly rendered pages
        // itself, without being closed or given them by the test.
        QVERIFY(report.engine.loadFromFile(m_folder.filePath("monthly.v2.tbxml")));
        const PreviewReportWidget::Pages after = window->previewWidget()->pages();
        QCOMPARE(after.size(), 3);
        QVERIFY(after.first() != before.first());
        // The pages shown before left the scene; their last holder deletes them.
        for (const auto &page : before)
            QVERIFY(page->scene() != window->previewWidget()->scene());
        QVERIFY(PreviewFixtures::textItem(after.at(1).data(), PreviewFixtures::pageText(2)));
        QCOMPARE(window->pageNavigator()->text(), QStringLiteral("Page: 1 of 3"));
    });
    QVERIFY(seen);
    QVERIFY(!report.report()->previewWindow());
}

void PreviewWindowTest::errorsAreShownOnRequest()
{
    Window window(m_folder.path());
    window.window->setErrorMessages({QStringLiteral("first error"), QStringLiteral("second error")});
    QAction *show = window.action("actionShowMessages");
    QVERIFY(show->isVisible());
    // Having messages offers the action but does not open the list; that waits for the trigger
    // below.
    QVERIFY(window.widget()->errorsView()->isHidden());
    show->trigger();
    QVERIFY(window.widget()->errorsView()->isVisible());
    QCOMPARE(window.widget()->errorsView()->toPlainText(), QStringLiteral("first error\nsecond error"));
    show->trigger();
    QVERIFY(window.widget()->errorsView()->isHidden());
}

void PreviewWindowTest::withoutTheEditModeButtonNoEditBarExists()
{
    Window window(m_folder.path());
    // Hiding the button also removes the edit bar, so editModeTools() gives null from here on and
    // callers have to allow for that.
    window.window->setEditModeButtonVisible(false);
    QVERIFY(!window.action("actionEdit_Mode")->isVisible());
    QVERIFY(!window.window->editModeTools());
    QVERIFY(!window.bar("editModeTools"));
    // Showing again runs the window's show handling once more, which has to cope with the missing
    // edit bar and keep the format bars hidden.
    window.window->hide();
    window.window->show();
    QVERIFY(!window.window->fontEditor()->isVisible());
    window.window->setEditModeButtonVisible(true);
    // Bringing the button back does not bring back the bar: the removal holds for the life of this
    // window.
    QVERIFY(!window.window->editModeTools());
}

void PreviewWindowTest::showingAgainAppliesTheInitialScale()
{
    Window window(m_folder.path());
    window.window->setPreviewScaleType(Tabulon::Percents, 70);
    window.window->hide();
    window.window->show();
    QCOMPARE(window.widget()->scalePercent(), 70);
    window.action("actionZoomIn")->trigger();
    QCOMPARE(window.widget()->scalePercent(), 80);
    // Coming back from minimized counts as showing again, so the 80 % set by Zoom In is replaced
    // by the initial 70 %.
    window.window->showMinimized();
    window.window->showNormal();
    QCOMPARE(window.widget()->scalePercent(), 70);
    // One to one needs no percentage, and showing the window turns it into 100.
    window.window->setPreviewScaleType(Tabulon::OneToOne);
    window.window->hide();
    window.window->show();
    QCOMPARE(window.widget()->scalePercent(), 100);
}

// Creates the application and runs the cases. The generated file is included below because the
// class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(PreviewWindowTest)
#include "tst_previewwindow.moc"
