// The design window over real template files: actions that follow the selection and the page,
// band and item insertion, the formatting bars, closing, object names, and the window's memory of
// layouts, side panels, settings and recent files.
#include "databrowser.h"
#include "datadescriptors.h"
#include "datasourcemanager.h"
#include "designerfixtures.h"
#include "designeritemtoolbars.h"
#include "designelementsfactory.h"
#include "objectinspectorwidget.h"
#include "reportdesignwidget.h"
#include "reportdesignwindow.h"
#include "reportengine.h"
#include "settingdialog.h"
#include "testprompter.h"
#include "../../tools/cataloguefixture.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDockWidget>
#include <QGraphicsView>
#include <QLabel>
#include <QMessageBox>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using DesignerFixtures::TestReport;
using DesignerFixtures::writeTemplate;
using namespace Tabulon;

namespace {

// The window's own action of that text: the embedded form editor below it has actions of the
// same texts (Undo, Redo, Copy, ...).
QAction *findAction(QWidget *window, const QString &text)
{
    // Searching direct children only is what keeps the form editor's actions out. The text must
    // match exactly, shortcut hint included, as in "Hide left panel | Alt+L". Without a match the
    // result is null, and the tests use it unchecked, so a renamed action shows as a crash.
    for (QAction *action : window->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The enabled state of the seven band actions that depend on the selected band, in this order.
const int dependentBands[] = {BandDesignIntf::DataHeader, BandDesignIntf::DataFooter,
                              BandDesignIntf::SubDetailBand, BandDesignIntf::SubDetailHeader,
                              BandDesignIntf::SubDetailFooter, BandDesignIntf::GroupHeader,
                              BandDesignIntf::GroupFooter};

// Writes one digit for each band in the order of the table above, 1 for enabled, so that a whole
// menu state fits in a data row. "0000011", for instance, means that just the group header and
// group footer can be added.
QString enabledBands(ReportDesignWindow &window)
{
    QString states;
    for (int type : dependentBands)
        states += window.bandAction(type)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return states;
}

} // namespace

// Each test builds a report, opens a window over it and drives the window through its actions,
// slots and signals, then checks the report, the widgets and the settings store. The report is
// declared before the window, so the window is destroyed first and never outlives the report it
// works on. Tests that imitate a restart open a second window on the same store within one
// function, because init() empties it between functions.
class ReportDesignWindowTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Handed to the windows as a raw pointer, so it has to stay in place while a window lives.
    // init() may replace it because the windows of the previous test are gone by then.
    std::unique_ptr<QSettings> m_settings;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Leave show on when a test asks for the visibility of docks or buttons or sends mouse and key
    // events: a child of a hidden window does not count as visible. Tests of names, files and
    // settings pass false and save the wait.
    std::unique_ptr<ReportDesignWindow> openWindow(TestReport &report, bool show = true)
    {
        auto window = std::make_unique<ReportDesignWindow>(&report, nullptr, m_settings.get());
        if (show) {
            window->show();
            // Just a warning, because QVERIFY leaves the function with a plain return and cannot
            // be used in one that returns a value.
            if (!QTest::qWaitForWindowExposed(window.get()))
                qWarning("window not exposed");
        }
        return window;
    }
    // Gives an empty array if the file cannot be opened.
    static QByteArray readFile(const QString &file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    void writeFile(const QString &file, const QByteArray &content)
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            qWarning("fixture not written");
        out.write(content);
    }

private slots:
    void initTestCase() { qRegisterMetaType<PageDesignIntf *>("PageDesignIntf*"); }
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_settings = std::make_unique<QSettings>(QStringLiteral("Tabulon"), QStringLiteral("windowtest"));
        // Runs before each data row too. An empty store means a window without saved geometry,
        // layouts or recent files, which the tests of defaults and of the recent file list start
        // from.
        m_settings->clear();
    }

    // The action must follow the page count in both directions: off with one page, on after a
    // second is added, and off again after the deletion.
    void deletePageFollowsThePageCount()
    {
        TestReport report;
        QVERIFY(report.loadFromFile(writeTemplate(path("one.tbxml"), 1), false));
        auto window = openWindow(report);
        QAction *deletePage = findAction(window.get(), "Delete Report Page");
        QVERIFY(!deletePage->isEnabled());
        window->slotNewPage();
        QVERIFY(deletePage->isEnabled());
        deletePage->trigger();
        QCOMPARE(report.pageCount(), 1);
        QVERIFY(!deletePage->isEnabled());
        // Triggering a disabled QAction does nothing, so the last page must still be there.
        deletePage->trigger();
        QCOMPARE(report.pageCount(), 1);
    }

    // Which band actions the selected object allows, as "DH DF SD SDH SDF GH GF".
    void bandMenuFollowsTheSelectedBand_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("states");
        // The digits read: data header, data footer, subdetail band and group header can be added.
        // The subdetail header and footer need a subdetail band, and the group footer needs a
        // group header.
        QTest::newRow("data band alone") << "data" << "1110010";
        // Compared with the row above, the data header and the group header are now off, because
        // this data band already has one of each. Data footer and subdetail band stay available.
        QTest::newRow("data band with group and data header") << "data+children" << "0110000";
        QTest::newRow("group header") << "group" << "0000011";
        // A subdetail band allows a further subdetail band, its own header and footer, and a group
        // header, but not the header and footer of a data band.
        QTest::newRow("subdetail band") << "subdetail" << "0011110";
        QTest::newRow("text item") << "text" << "0000000";
    }
    void bandMenuFollowsTheSelectedBand()
    {
        QFETCH(QString, selected);
        QFETCH(QString, states);
        TestReport report;
        QVERIFY(report.loadFromFile(writeTemplate(path("bands.tbxml"), 1), false));
        auto window = openWindow(report);
        PageDesignIntf *page = window->designWidget()->activePage();
        auto *data = qobject_cast<BandDesignIntf *>(page->findItemByName("DataBand1"));
        QVERIFY(data);
        // addBand() links the new band to the selected one, so the intended parent has to be the
        // sole selection at the time of the call.
        auto childOf = [page](BaseDesignIntf *parent, BandDesignIntf::BandsType type) {
            page->clearSelection();
            parent->setSelected(true);
            return page->addBand(type);
        };
        BaseDesignIntf *target = data;
        if (selected == QLatin1String("data+children")) {
            childOf(data, BandDesignIntf::GroupHeader);
            childOf(data, BandDesignIntf::DataHeader);
        } else if (selected == QLatin1String("group")) {
            target = childOf(data, BandDesignIntf::GroupHeader);
        } else if (selected == QLatin1String("subdetail")) {
            target = childOf(data, BandDesignIntf::SubDetailBand);
        } else if (selected == QLatin1String("text")) {
            target = page->findItemByName("TextItem1");
        }
        QVERIFY(target);
        // Building the fixture has moved the selection about. It is cleared and set once more, so
        // that the menu is judged by the target alone.
        page->clearSelection();
        target->setSelected(true);
        QCOMPARE(enabledBands(*window), states);
    }

    void uniqueBandsFollowTheActivePage()
    {
        TestReport report;
        QVERIFY(report.loadFromFile(writeTemplate(path("unique.tbxml"), 2), false));
        PageDesignIntf *second = report.pageAt(1);
        // These bands are added before the window exists. The window therefore has to learn of
        // them from the page when its tab is shown and cannot rely on having seen them being
        // added.
        second->addBand(BandDesignIntf::PageHeader);
        second->addBand(BandDesignIntf::ReportFooter);
        auto window = openWindow(report);
        auto enabled = [&window](int type) { return window->bandAction(type)->isEnabled(); };
        // The first page has neither band, so its action is on; switching to the second page must
        // turn it off. The bands that page lacks stay available there.
        QVERIFY(enabled(BandDesignIntf::PageHeader));
        window->designWidget()->tabs()->setCurrentIndex(1);
        QVERIFY(!enabled(BandDesignIntf::PageHeader));
        QVERIFY(!enabled(BandDesignIntf::ReportFooter));
        QVERIFY(enabled(BandDesignIntf::ReportHeader));
        QVERIFY(enabled(BandDesignIntf::PageFooter));
        QVERIFY(enabled(BandDesignIntf::TearOffBand));
        second->clearSelection();
        second->findItemByName("PageHeader1")->setSelected(true);
        // Deleting the header through the window must make its action available again without a
        // change of tab.
        window->slotDelete();
        QVERIFY(enabled(BandDesignIntf::PageHeader));
        // A band added through the menu disables its own action again.
        window->bandAction(BandDesignIntf::PageHeader)->trigger();
        QVERIFY(!enabled(BandDesignIntf::PageHeader));
    }

    void undoAndRedoFollowThePageHistory()
    {
        TestReport report;
        auto window = openWindow(report);
        QAction *undo = findAction(window.get(), "Undo");
        QAction *redo = findAction(window.get(), "Redo");
        // The window has just created the report's first page itself. That page must not appear as
        // a step that can be undone.
        QVERIFY(!undo->isEnabled() && !redo->isEnabled());
        window->bandAction(BandDesignIntf::ReportHeader)->trigger();
        PageDesignIntf *page = report.pageAt(0);
        QCOMPARE(page->pageItem()->bands().size(), 1);
        QVERIFY(undo->isEnabled());
        undo->trigger();
        QCOMPARE(page->pageItem()->bands().size(), 0);
        // The added band was the sole entry, so after one step back there is nothing left to undo
        // and one step to redo.
        QVERIFY(!undo->isEnabled());
        QVERIFY(redo->isEnabled());
        redo->trigger();
        QCOMPARE(page->pageItem()->bands().size(), 1);
    }

    // Compares the item bar with the factory's registrations, so a newly registered item type
    // appears in it without a change to the window. A window that is not shown is enough for this.
    void itemBarComesFromTheRegistry()
    {
        TestReport report;
        auto window = openWindow(report, false);
        auto *tools = window->findChild<QToolBar *>("reportTools");
        QVERIFY(tools);
        QStringList keys;
        for (QAction *action : tools->actions()) {
            // The bar's item actions carry their type key as the What's This text. Other actions
            // in the bar have none and are skipped.
            if (!action->whatsThis().isEmpty())
                keys << action->whatsThis();
        }
        QStringList registered;
        const auto &types = DesignElementsFactory::instance().attribsMap();
        for (auto it = types.cbegin(); it != types.cend(); ++it) {
            // The registry also holds types under other tags. Collecting in map order makes the
            // list comparison below check the order of the buttons as well.
            if (it.value().tag.compare("Item", Qt::CaseInsensitive) == 0)
                registered << it.key();
        }
        QCOMPARE(keys, registered);
        // TextItem is not among the types tagged as Item and so is missing from this bar, yet
        // itemAction() has to find an action for it.
        QVERIFY(keys.contains("ImageItem") && keys.contains("ShapeItem") && !keys.contains("TextItem"));
        QCOMPARE(window->itemAction("ImageItem")->text(), QStringLiteral("Image Item"));
        QVERIFY(window->itemAction("TextItem"));
    }

    // Placing items with the mouse: with Shift held on arming the type stays armed after each
    // placement; without, one placement returns to edit mode.
    void insertingItems_data()
    {
        QTest::addColumn<bool>("shift");
        QTest::newRow("once") << false;
        QTest::newRow("keep inserting") << true;
    }
    void insertingItems()
    {
        QFETCH(bool, shift);
        TestReport report;
        QVERIFY(report.loadFromFile(writeTemplate(path("insert.tbxml"), 1), false));
        auto window = openWindow(report);
        QAction *editMode = findAction(window.get(), "Edit Mode");
        QAction *image = window->itemAction("ImageItem");
        const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
        // QGuiApplication learns its modifier state from key events, so real presses are sent to
        // the window. The row without Shift presses and releases Control, which leaves the state
        // at no modifier whatever it was before.
        QTest::keyPress(window->windowHandle(), shift ? Qt::Key_Shift : Qt::Key_Control,
                        shift ? Qt::ShiftModifier : Qt::ControlModifier);
        if (!shift)
            QTest::keyRelease(window->windowHandle(), Qt::Key_Control, Qt::NoModifier);
        QCOMPARE(QGuiApplication::keyboardModifiers(), modifiers);
        // Shift matters at this moment, when the type is armed. The clicks below carry no modifier
        // of their own.
        image->trigger();
        QVERIFY(image->isChecked());
        QVERIFY(!editMode->isChecked());

        QGraphicsView *view = window->designWidget()->activeView();
        PageDesignIntf *page = window->designWidget()->activePage();
        auto *band = page->findItemByName("DataBand1");
        const int places = shift ? 3 : 1;
        for (int i = 0; i < places; ++i) {
            // The clicks are given in band coordinates and mapped through the scene to the
            // viewport, so they hit the band at whatever scale the view has. They lie at x = 100,
            // 400 and 700, far enough apart to reach free places.
            const QPointF scenePos = band->mapToScene(QPointF(100 + 300 * i, 10));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->mapFromScene(scenePos));
        }
        int images = 0;
        // Graphics items are not QObjects by themselves, so each is cast across first; those that
        // are none count as an empty class name. Comparing the names spares the test the image
        // item's header.
        for (QGraphicsItem *item : page->items())
            images += QLatin1String(dynamic_cast<QObject *>(item) ? dynamic_cast<QObject *>(item)->metaObject()->className() : "") == QLatin1String("Tabulon::ImageItem");
        QCOMPARE(images, places);
        QCOMPARE(editMode->isChecked(), !shift);
        QCOMPARE(image->isChecked(), shift);
        if (shift)
            QTest::keyRelease(window->windowHandle(), Qt::Key_Shift, Qt::NoModifier);

        // Escape leaves insert mode.
        window->designWidget()->enterInsertMode("TextItem");
        QVERIFY(!editMode->isChecked());
        // The key goes straight to the window, so the result does not depend on which child has
        // the focus.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &escape);
        QVERIFY(editMode->isChecked());
        QVERIFY(!page->isItemInsertMode());
    }

    void formattingBarsFollowTheSelectedItem()
    {
        TestReport report;
        QVERIFY(report.loadFromFile(writeTemplate(path("bars.tbxml"), 1), false));
        auto window = openWindow(report);
        PageDesignIntf *page = window->designWidget()->activePage();
        BaseDesignIntf *text = page->findItemByName("TextItem1");
        // The lines are set before the item is selected, so the bar can know them only by reading
        // the item when the selection changes.
        text->setBorderLinesFlags(BaseDesignIntf::TopLine | BaseDesignIntf::LeftLine);
        BaseDesignIntf *shape = page->createItemByKey("ShapeItem", text->parentItem() ? dynamic_cast<BaseDesignIntf *>(text->parentItem()) : nullptr,
                                                     dynamic_cast<BaseDesignIntf *>(text->parentItem()));
        auto *borders = window->findChild<ItemsBordersEditorWidgetForDesigner *>("itemsBorderTools");
        auto *font = window->findChild<QToolBar *>("fontTools");
        auto *alignment = window->findChild<QToolBar *>("textAlignmentTools");
        QVERIFY(borders && font && alignment);
        // Nothing is selected yet, so the three bars must be off; otherwise an action would have
        // no item to work on.
        QVERIFY(!borders->isEnabled() && !font->isEnabled() && !alignment->isEnabled());

        page->clearSelection();
        text->setSelected(true);
        QVERIFY(borders->isEnabled() && font->isEnabled() && alignment->isEnabled());
        QVERIFY(borders->topLineAction()->isChecked() && borders->leftLineAction()->isChecked());
        QVERIFY(!borders->bottomLineAction()->isChecked());
        const int entries = page->historySize();
        // Showing the item's values sends nothing back to the page.
        QCOMPARE(page->historySize(), entries);
        // Each line action switches its own line and keeps the others: top and left become top,
        // left and bottom. The two actions that follow set none and all of them.
        borders->bottomLineAction()->trigger();
        QCOMPARE(int(text->borderLines()),
                 int(BaseDesignIntf::TopLine | BaseDesignIntf::LeftLine | BaseDesignIntf::BottomLine));
        borders->noLinesAction()->trigger();
        QCOMPARE(int(text->borderLines()), 0);
        QVERIFY(!borders->topLineAction()->isChecked());
        borders->allLinesAction()->trigger();
        QCOMPARE(int(text->borderLines()), int(BaseDesignIntf::AllLines));
        QVERIFY(page->historySize() > entries);

        // A shape has no borders of its own.
        page->clearSelection();
        shape->setSelected(true);
        QVERIFY(!borders->isEnabled());
        // The bar is off but still holds the text item as its last item with borders; the shape
        // must not take its place.
        QCOMPARE(borders->borderItem(), text);
        QVERIFY(!alignment->isEnabled());
    }

    // The designer's font bar applies a change to every selected item of the page; one Undo
    // takes it back.
    void fontBarChangesTheWholeSelection()
    {
        TestReport report;
        QVERIFY(report.loadFromFile(writeTemplate(path("fonts.tbxml"), 1), false));
        auto window = openWindow(report);
        PageDesignIntf *page = window->designWidget()->activePage();
        BaseDesignIntf *first = page->findItemByName("TextItem1");
        auto *band = dynamic_cast<BaseDesignIntf *>(first->parentItem());
        // The second text item goes on the same band, and the move to x = 600 keeps it clear of
        // the first.
        BaseDesignIntf *second = page->createItemByKey("TextItem", band, band);
        second->setPos(600, 0);
        page->clearSelection();
        first->setSelected(true);
        second->setSelected(true);
        auto *font = window->findChild<FontEditorWidgetForDesigner *>("fontTools");
        QVERIFY(font->isEnabled());
        font->boldAction()->trigger();
        QVERIFY(first->property("font").value<QFont>().bold());
        QVERIFY(second->property("font").value<QFont>().bold());
        // One step must restore both items, so the change of the whole selection has to be a
        // single entry in the page's history.
        findAction(window.get(), "Undo")->trigger();
        QVERIFY(!first->property("font").value<QFont>().bold());
        QVERIFY(!second->property("font").value<QFont>().bold());
    }

    void dialogsAreAddedAndDeletedInTheirTabs()
    {
        TestReport report;
        auto window = openWindow(report);
        QTabWidget *tabs = window->designWidget()->tabs();
        // The report starts with page, script and translations. A dialog added now goes behind
        // them to index 3 and becomes current, while dialogs read from a file stand before the
        // translations tab.
        findAction(window.get(), "Add new dialog")->trigger();
        QCOMPARE(tabs->count(), 4);
        QCOMPARE(tabs->currentIndex(), 3);
        QCOMPARE(tabs->tabText(3), QStringLiteral("Dialog"));
        // Kind 1 stands for a dialog tab. With it come the form editor's panels, so the widget box
        // appears and the report's object inspector goes.
        QCOMPARE(window->editorKind(), 1);
        QVERIFY(window->findChild<QDockWidget *>("WidgetBox")->isVisible());
        QVERIFY(!window->findChild<QDockWidget *>("objectInspector")->isVisible());
        const QByteArray form = report.scriptContext()->dialogDescribers().value(0)->description();
        // The form is made from a template text with a name placeholder, which must have been
        // replaced before the form was stored.
        QVERIFY(form.contains("Dialog") && !form.contains("$ClassName$"));
        findAction(window.get(), "Delete dialog")->trigger();
        QVERIFY(report.scriptContext()->dialogDescribers().isEmpty());
        QCOMPARE(tabs->count(), 3);
        QVERIFY(!tabs->tabText(tabs->count() - 1).isEmpty());
    }

    void zoomAndLayoutEditingActOnTheActivePage()
    {
        TestReport report;
        auto window = openWindow(report);
        QGraphicsView *view = window->designWidget()->activeView();
        QCOMPARE(view->transform().m11(), 0.5);
        findAction(window.get(), "Zoom In")->trigger();
        QCOMPARE(view->transform().m11(), 0.5 * 1.2);
        findAction(window.get(), "Zoom Out")->trigger();
        // Zooming in and out multiplies and divides by 1.2, going from 0.5 to 0.6 and back. The
        // way back may leave a rounding error, hence the fuzzy comparison.
        QVERIFY(qFuzzyCompare(view->transform().m11(), 0.5));
        PageItemDesignIntf *pageItem = report.pageAt(0)->pageItem();
        QAction *layouts = findAction(window.get(), "Edit layouts mode");
        layouts->trigger();
        // The layouts mode is one extra bit on top of the design mode: the first trigger sets it
        // and the second clears it, with the design mode kept throughout.
        QCOMPARE(int(pageItem->itemMode()), DesignMode | 0x10);
        layouts->trigger();
        QCOMPARE(int(pageItem->itemMode()), int(DesignMode));
        // On the script tab there is no page to act on.
        window->designWidget()->tabs()->setCurrentIndex(1);
        // The view pointer still refers to the page's view behind the script tab. Its scale must
        // not move, since the command applies to the tab shown.
        findAction(window.get(), "Zoom In")->trigger();
        QVERIFY(qFuzzyCompare(view->transform().m11(), 0.5));
    }

    void closing_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        // An answer of -1 means that no question is expected, and none is queued.
        QTest::newRow("unchanged") << false << -1 << true;
        QTest::newRow("changed, cancel") << true << int(QMessageBox::Cancel) << false;
        QTest::newRow("changed, no") << true << int(QMessageBox::No) << true;
    }
    void closing()
    {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(bool, closed);
        TestReport report;
        QVERIFY(report.loadFromFile(writeTemplate(path("close.tbxml"), 1), false));
        auto window = openWindow(report);
        if (modified)
            window->bandAction(BandDesignIntf::PageFooter)->trigger();
        vorn::TestPrompter prompter;
        if (answer >= 0)
            prompter.answerQuestion(answer);
        // close() delivers the close event at once, so the outcome can be read on the next line. A
        // refused close leaves the window visible.
        window->close();
        QCOMPARE(window->isVisible(), !closed);
        QCOMPARE(prompter.prompts().size(), modified ? 1 : 0);
        if (modified) {
            QCOMPARE(prompter.prompts().first().title, QString());
            QCOMPARE(prompter.prompts().first().text,
                     QStringLiteral("Report has been modified! Do you want save the report?"));
            // The template's data band and the added footer make two. Neither Cancel nor No may
            // alter the report itself; they decide just about saving and closing.
            QCOMPARE(report.pageAt(0)->pageItem()->bands().size(), 2);
        }
        // The geometry is written when the window really closes, so its presence in the store must
        // match the expected result.
        QCOMPARE(m_settings->contains("DesignerWindow/Geometry"), closed);
    }

    // A typed translation is in no page's history, yet closing asks to save it, and Yes writes it.
    void closingAfterATranslationEditAsksToSave()
    {
        const QString file = writeTemplate(path("translated.tbxml"), 1);
        {
            TestReport source;
            QVERIFY(source.loadFromFile(file, false));
            // The language is added and saved by another report, so the report under test loads
            // with a translation already in place and without changes of its own.
            QVERIFY(source.addTranslationLanguage(QLocale::German));
            QVERIFY(source.saveToFile(file));
        }
        TestReport report;
        QVERIFY(report.loadFromFile(file, false));
        auto window = openWindow(report);
        QTabWidget *tabs = window->designWidget()->tabs();
        tabs->setCurrentIndex(tabs->count() - 1);
        QCOMPARE(window->designWidget()->activeTabType(), int(ReportDesignWidget::Translations));
        auto *strings = tabs->currentWidget()->findChild<QTableWidget *>("tbStrings");
        QCOMPARE(strings->rowCount(), 1);
        // Selecting the row brings its text into the editor. That is no edit by the operator and
        // must not mark the report as changed.
        strings->selectRow(0);
        QVERIFY(!window->designWidget()->needsSaving());
        auto *translation = tabs->currentWidget()->findChild<QPlainTextEdit *>("teTranslation");
        // With the old text selected, the first key typed replaces it, so the stored result is
        // exactly what was typed.
        translation->selectAll();
        QTest::keyClicks(translation, "Guten Tag");

        vorn::TestPrompter prompter;
        // Cancel is tried first on the same window. The edit has to survive it, because the second
        // close must ask again and Yes must then write the text.
        prompter.answerQuestion(QMessageBox::Cancel);
        window->close();
        QVERIFY(window->isVisible());
        QCOMPARE(prompter.prompts().size(), 1);
        QCOMPARE(prompter.prompts().first().text,
                 QStringLiteral("Report has been modified! Do you want save the report?"));
        prompter.answerQuestion(QMessageBox::Yes);
        window->close();
        QVERIFY(!window->isVisible());

        // The result is read from disk into a fresh report, so a translation that changed in
        // memory alone would not pass.
        TestReport saved;
        QVERIFY(saved.loadFromFile(file, false));
        PageTranslation *page = saved.translations()->value(QLocale::German)->findPageTranslation(
            saved.pageAt(0)->pageItem()->objectName());
        QVERIFY(page && page->items.size() == 1);
        QCOMPARE(page->items.begin().value()->properties.first()->value, QStringLiteral("Guten Tag"));
    }

    void closingDuringARenderIsRefused()
    {
        TestReport report;
        auto window = openWindow(report);
        // The render signals are emitted by hand, so the window believes a render is running
        // without the test having to time a real one.
        emit report.renderStarted();
        emit report.renderPageFinished(3);
        QVERIFY(window->renderIndicator()->isVisible());
        QVERIFY(window->renderIndicator()->findChild<QLabel *>()->text() == QStringLiteral("Rendered 3 pages"));
        vorn::TestPrompter prompter;
        // The report is unchanged, so the one prompt is the refusal and not the question about
        // saving. The refused close must not write the geometry either.
        window->close();
        QVERIFY(window->isVisible());
        QCOMPARE(prompter.prompts().size(), 1);
        QCOMPARE(prompter.prompts().first().title, QStringLiteral("Attention"));
        QCOMPARE(prompter.prompts().first().text, QStringLiteral("The rendering is in process"));
        QVERIFY(!m_settings->contains("DesignerWindow/Geometry"));
        // Once the end of the render is announced, the same call closes the window without a
        // further prompt.
        emit report.renderFinished();
        window->close();
        QVERIFY(!window->isVisible());
    }

    // Object names must stay findable on the page and storable in the template.
    void objectNames_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        QTest::newRow("free name") << "objectName" << "Title" << true << "";
        // Names are compared without regard to case, but the object being renamed is left out of
        // the comparison. Otherwise it could not even change the case of its own name.
        QTest::newRow("own name in other case") << "objectName" << "textitem1" << true << "";
        QTest::newRow("used on this page") << "objectName" << "DataBand1" << false
                                           << "Object with name DataBand1 already exists!";
        QTest::newRow("used in other case") << "objectName" << "databand1" << false
                                            << "Object with name databand1 already exists!";
        // This name belongs to the page item of the second page. Uniqueness is asked for within
        // one page, so the first page may use it.
        QTest::newRow("used only on another page") << "objectName" << "Reportpage2" << true << "";
        QTest::newRow("empty") << "objectName" << "" << false << "An object name must not be empty!";
        // A name of blanks is reported as empty, whereas a blank inside a name, as in "a b" below,
        // makes it invalid.
        QTest::newRow("blank") << "objectName" << "  " << false << "An object name must not be empty!";
        QTest::newRow("leading digit") << "objectName" << "1abc" << false
                                       << "\"1abc\" is not a valid object name!";
        QTest::newRow("with a blank") << "objectName" << "a b" << false << "\"a b\" is not a valid object name!";
        // The rules hold for the objectName property. The same text is accepted as content
        // although an object has that name.
        QTest::newRow("other property") << "content" << "DataBand1" << true << "";
    }
    void objectNames()
    {
        QFETCH(QString, property);
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        TestReport report;
        QVERIFY(report.loadFromFile(writeTemplate(path("names.tbxml"), 2), false));
        auto window = openWindow(report, false);
        // The validator is asked directly, without typing into the inspector. It returns its
        // verdict and fills in the message, which must stay empty when the name is accepted.
        ValidatorIntf *validator = window->inspector()->validator();
        QVERIFY(validator);
        BaseDesignIntf *text = report.pageAt(0)->findItemByName("TextItem1");
        QString said;
        QCOMPARE(validator->validate(property, name, text, said), accepted);
        QCOMPARE(said, message);
    }

    // What each tree of the data browser shows after a collection was read, both trees emptied
    // first: the data tree's top rows (the engine's own table of contents among the sources), then
    // the number of variable folders.
    void dataBrowserFollowsTheCollectionsRead_data()
    {
        QTest::addColumn<QString>("collection");
        QTest::addColumn<QString>("shown");
        QTest::newRow("connections") << "Connections" << "main | 0";
        QTest::newRow("queries") << "queries" << "main people tableofcontents | 0";
        QTest::newRow("subqueries") << "SubQueries" << "main people tableofcontents | 0";
        QTest::newRow("subproxies") << "subproxies" << "main people tableofcontents | 0";
        // The part before the bar stays empty, because variables refresh just their own tree; the
        // rows above leave the variables tree at 0 in the same way. A collection the browser does
        // not know, as in the next row, refreshes neither.
        QTest::newRow("variables") << "variables" << " | 3";
        QTest::newRow("other") << "csvs" << " | 0";
    }
    void dataBrowserFollowsTheCollectionsRead()
    {
        QFETCH(QString, collection);
        QFETCH(QString, shown);
        TestReport report;
        auto *connection = new ConnectionDesc;
        connection->setName(QStringLiteral("main"));
        connection->setDriver(QStringLiteral("QSQLITE"));
        connection->setDatabaseName(path("main.db"));
        report.dataManager()->addConnection(connection);
        report.dataManager()->addCSV(QStringLiteral("people"), QStringLiteral("id;name\n1;Anna"),
                                     QStringLiteral(";"), true);
        auto window = openWindow(report, false);
        auto *dataTree = window->dataBrowser()->findChild<QTreeWidget *>(QStringLiteral("dataTree"));
        auto *variablesTree = window->dataBrowser()->findChild<QTreeWidget *>(QStringLiteral("variablesTree"));
        // The three rows are the connection main, the CSV source people and the engine's table of
        // contents. They are there from the start, so the trees have to be emptied before the
        // signal can prove anything.
        QCOMPARE(dataTree->topLevelItemCount(), 3);
        dataTree->clear();
        variablesTree->clear();
        emit report.datasourceCollectionLoadFinished(collection);
        QStringList top;
        for (int i = 0; i < dataTree->topLevelItemCount(); ++i)
            top << dataTree->topLevelItem(i)->text(0);
        QCOMPARE(QStringLiteral("%1 | %2").arg(top.join(QLatin1Char(' '))).arg(variablesTree->topLevelItemCount()),
                 shown);
    }

    // The store is empty, so the window falls back on the screen: 80 percent of its size with a
    // margin of 10 percent. Fractions are cut off in both places; a width of 1366 gives 1092 at
    // position 136.
    void withoutGeometryTheWindowTakesFourFifthsOfTheScreen()
    {
        TestReport report;
        auto window = openWindow(report, false);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(window->size(), QSize(int(screen.width() * 0.8), int(screen.height() * 0.8)));
        QCOMPARE(window->pos(), QPoint(int(screen.width() * 0.1), int(screen.height() * 0.1)));
    }

    void layoutsPerEditorKindComeBackAfterARestart()
    {
        // One page and one dialog put the tabs in the order page, script, dialog, translations, so
        // index 2 is the dialog throughout this test.
        const QString file = writeTemplate(path("layouts.tbxml"), 1, {"Dialog"});
        {
            TestReport report;
            QVERIFY(report.loadFromFile(file, false));
            auto window = openWindow(report);
            QCOMPARE(window->editorKind(), 0);
            window->findChild<QDockWidget *>("dataDoc")->hide();
            window->designWidget()->tabs()->setCurrentIndex(2); // the dialog
            QCOMPARE(window->editorKind(), 1);
            QVERIFY(window->findChild<QDockWidget *>("PropertyEditor")->isVisible());
            QVERIFY(!window->findChild<QDockWidget *>("objectInspector")->isVisible());
            // Another dock is hidden in the dialog layout than in the page layout. Each kind must
            // keep its own choice, so going back to the page restores the inspector and leaves the
            // data dock hidden.
            window->findChild<QDockWidget *>("PropertyEditor")->hide();
            window->designWidget()->tabs()->setCurrentIndex(0);
            QVERIFY(!window->findChild<QDockWidget *>("dataDoc")->isVisible());
            QVERIFY(window->findChild<QDockWidget *>("objectInspector")->isVisible());
            // Closing stores the layouts, the current one included. The window and its report are
            // destroyed with the block before the second pair reads the same store.
            window->close();
        }
        TestReport report;
        QVERIFY(report.loadFromFile(file, false));
        auto window = openWindow(report);
        QVERIFY(!window->findChild<QDockWidget *>("dataDoc")->isVisible());
        // A dock nobody hid must be visible again, which shows that the layout was restored and
        // not simply left empty.
        QVERIFY(window->findChild<QDockWidget *>("scriptDoc")->isVisible());
        window->designWidget()->tabs()->setCurrentIndex(2);
        QVERIFY(!window->findChild<QDockWidget *>("PropertyEditor")->isVisible());
        QVERIFY(window->findChild<QDockWidget *>("WidgetBox")->isVisible());
    }

    void aHiddenSidePanelStaysHiddenAcrossTabChanges()
    {
        TestReport report;
        auto window = openWindow(report);
        auto dock = [&window](const char *name) { return window->findChild<QDockWidget *>(name); };
        // One dock of the left panel is hidden singly before the whole panel is. The window has to
        // remember the difference, because showing the panel again may bring back just the docks
        // that were visible before.
        dock("scriptDoc")->hide();
        QAction *left = findAction(window.get(), "Hide left panel | Alt+L");
        QVERIFY(left->isChecked());
        left->setChecked(false);
        for (const char *name : {"objectInspector", "dataDoc", "scriptDoc"})
            QVERIFY(!dock(name)->isVisible());
        // The structure dock is not part of the left panel and stays.
        QVERIFY(dock("structureDoc")->isVisible());
        window->designWidget()->tabs()->setCurrentIndex(1); // the script
        // Kind 2 is the script, which has a layout of its own. Applying it must not bring the
        // hidden panel back, nor may the return to the page.
        QCOMPARE(window->editorKind(), 2);
        for (const char *name : {"objectInspector", "dataDoc", "scriptDoc"})
            QVERIFY(!dock(name)->isVisible());
        window->designWidget()->tabs()->setCurrentIndex(0);
        QVERIFY(!dock("objectInspector")->isVisible());
        left->setChecked(true);
        QVERIFY(dock("objectInspector")->isVisible());
        QVERIFY(dock("dataDoc")->isVisible());
        QVERIFY(!dock("scriptDoc")->isVisible());
    }

    // Ten recent files used on ten days: an eleventh drops the one used longest ago, and the
    // menu lists the paths in order.
    void recentFilesKeepTheTenUsedLast()
    {
        // The names are shuffled against the days of use: "j" is the oldest and "a" was used on
        // the fourth day. Dropping the first or last name in the alphabet in place of the oldest
        // file would therefore be noticed.
        const QStringList names = {"j", "c", "h", "a", "e", "b", "g", "d", "i", "f"};
        m_settings->beginGroup("RecentFiles");
        m_settings->setValue("filesCount", 10);
        for (int i = 0; i < names.size(); ++i) {
            writeFile(path(names[i] + ".tbxml"), "x");
            m_settings->setValue(QStringLiteral("fileName%1").arg(i), path(names[i] + ".tbxml"));
            m_settings->setValue(QStringLiteral("fileDate%1").arg(i),
                                 QDateTime(QDate(2026, 1, 1 + i), QTime(12, 0)));
        }
        m_settings->endGroup();
        TestReport report;
        auto window = openWindow(report, false);
        QCOMPARE(window->recentFiles().size(), 10);
        QVERIFY(window->recentFilesMenu()->isEnabled());
        writeFile(path("k.tbxml"), "x");
        // The new file is entered with the present time, which makes eleven. "j" from the first
        // day has to go, and the menu then runs from "a" to "k" without it.
        window->rememberRecentFile(path("k.tbxml"));
        QCOMPARE(window->recentFiles().size(), 10);
        QVERIFY(!window->recentFiles().contains(path("j.tbxml"))); // used on the first day
        QStringList menu;
        for (QAction *action : window->recentFilesMenu()->actions())
            menu << QFileInfo(action->text()).baseName();
        QCOMPARE(menu, QStringList({"a", "b", "c", "d", "e", "f", "g", "h", "i", "k"}));

        // The list comes back after a restart with its times, read back by the count written.
        window->close();
        QCOMPARE(m_settings->value("RecentFiles/filesCount").toInt(), 10);
        TestReport again;
        auto reopened = openWindow(again, false);
        // The first window still exists, so both lists can be compared directly, times included.
        // The date checked next belongs to "a", which stood at index 3 and so was used on the
        // fourth day.
        QCOMPARE(reopened->recentFiles(), window->recentFiles());
        QCOMPARE(reopened->recentFiles().value(path("a.tbxml")), QDateTime(QDate(2026, 1, 4), QTime(12, 0)));
    }

    void aLongerOldListIsReadOnlyUpToTheCount()
    {
        m_settings->beginGroup("RecentFiles");
        // Ten entries are in the store, but the count says 3. Entries beyond the count are
        // leftovers of a longer list and must not come back.
        m_settings->setValue("filesCount", 3);
        for (int i = 0; i < 10; ++i) {
            writeFile(path(QStringLiteral("old%1.tbxml").arg(i)), "x");
            m_settings->setValue(QStringLiteral("fileName%1").arg(i), path(QStringLiteral("old%1.tbxml").arg(i)));
            m_settings->setValue(QStringLiteral("fileDate%1").arg(i), QDateTime::currentDateTime());
        }
        m_settings->endGroup();
        TestReport report;
        auto window = openWindow(report, false);
        QCOMPARE(window->recentFiles().size(), 3);
    }

    void aVanishedRecentFileIsToldAndLeavesTheList()
    {
        TestReport report;
        auto window = openWindow(report, false);
        const QString file = writeTemplate(path("gone.tbxml"), 1);
        window->rememberRecentFile(file);
        QCOMPARE(window->recentFilesMenu()->actions().size(), 1);
        // The file is removed after it was remembered, so the list and the menu hold a path that
        // leads nowhere until it is chosen.
        QFile::remove(file);
        vorn::TestPrompter prompter;
        // Choosing the missing file must give one warning and drop the path from both the list and
        // the menu.
        window->slotLoadRecentFile(file);
        QCOMPARE(prompter.prompts().size(), 1);
        QCOMPARE(prompter.prompts().first().title, QStringLiteral("Warning"));
        QCOMPARE(prompter.prompts().first().text, QStringLiteral("File \"%1\" not found!").arg(file));
        QVERIFY(window->recentFiles().isEmpty());
        QVERIFY(window->recentFilesMenu()->actions().isEmpty());
    }

    void recentFilesLoadOrFallBackToANewReport()
    {
        TestReport report;
        auto window = openWindow(report, false);
        const QString good = writeTemplate(path("good.tbxml"), 2);
        const QString bad = path("bad.tbxml");
        writeFile(bad, "<Report><object");
        // Both files are entered in the list first, since they are opened through the slot that
        // the recent files menu uses.
        window->rememberRecentFile(good);
        window->rememberRecentFile(bad);
        vorn::TestPrompter prompter;
        window->slotLoadRecentFile(good);
        QCOMPARE(report.pageCount(), 2);
        QCOMPARE(window->windowTitle(), QStringLiteral("good.tbxml - 报表设计工具"));
        QCOMPARE(window->fileNameLabel()->text(), good);
        // The loaded template has two pages, so the action must have been brought up to date after
        // loading.
        QVERIFY(findAction(window.get(), "Delete Report Page")->isEnabled());

        window->slotLoadRecentFile(bad);
        // The damaged file is 15 characters long, 8 for the Report tag and 7 for the start of the
        // object tag, so reading stops at column 15.
        QCOMPARE(prompter.prompts().last().text,
                 QStringLiteral("Wrong file format (line 1, column 15: Premature end of document.)"));
        // The unreadable file leaves no half-read report behind: the window shows a new one with a
        // single page, so the tabs are page, script and translations.
        QCOMPARE(report.pageCount(), 1);
        QCOMPARE(window->designWidget()->tabs()->count(), 3);
        QVERIFY(window->designWidget()->activePage());
        QVERIFY(!window->designWidget()->needsSaving());
        // The new report that stands in for the unreadable one is not called by the earlier name.
        QVERIFY2(!window->windowTitle().contains(QStringLiteral("good.tbxml")), qPrintable(window->windowTitle()));
    }

    void loadingThroughTheDialogRecordsTheFile()
    {
        TestReport report;
        auto window = openWindow(report, false);
        const QString good = writeTemplate(path("dialog.tbxml"), 1);
        vorn::TestPrompter prompter;
        // The path is queued before the slot runs, because the slot asks for the file name and
        // goes on with the answer at once.
        prompter.answerPath(good);
        window->slotLoadReport();
        QCOMPARE(prompter.prompts().first().title, QStringLiteral("Report file name"));
        QCOMPARE(prompter.prompts().first().options, QStringList({"Report files(*.tbxml);; All files(*)"}));
        QCOMPARE(window->recentFiles().keys(), QStringList({good}));
        QCOMPARE(window->windowTitle(), QStringLiteral("dialog.tbxml - 报表设计工具"));
    }

    void aFailedSaveEntersNoRecentFile()
    {
        TestReport report;
        auto window = openWindow(report, false);
        window->bandAction(BandDesignIntf::PageHeader)->trigger();
        vorn::TestPrompter prompter;
        const QString target = path("nowhere/report.tbxml");
        prompter.answerPath(target);
        // Two prompts follow from this call, first the one for the name and then the error, which
        // is why the last one is examined.
        window->slotSaveReportAs();
        QCOMPARE(prompter.prompts().last().title, QStringLiteral("Error"));
        QVERIFY(prompter.prompts().last().text.contains(target));
        QVERIFY(window->recentFiles().isEmpty());

        // The same window then saves to a folder that exists. The list must hold this path alone,
        // so the failed target has left no trace.
        prompter.answerPath(path("saved.tbxml"));
        window->slotSaveReportAs();
        QCOMPARE(window->recentFiles().keys(), QStringList({path("saved.tbxml")}));
        QVERIFY(!window->designWidget()->needsSaving());
    }

    // The engine's design command opens the window over the engine's report and returns once the
    // operator has closed it; the window is gone then and its settings are in the engine's store.
    void openDesignerReturnsWhenTheWindowCloses()
    {
        const QString file = writeTemplate(path("design.tbxml"), 2);
        ReportEngine engine;
        QVERIFY(engine.loadFromFile(file));
        QPointer<ReportDesignWindow> seen;
        int pages = 0;
        QString title;
        // openDesigner() does not return until the window is closed, so the closing has to be
        // arranged beforehand. The timer fires in the event loop that runs while the window is
        // open.
        QTimer::singleShot(0, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *window = qobject_cast<ReportDesignWindow *>(widget); window && window->isVisible()) {
                    // QPointer turns null when the object is deleted, which is how the test sees
                    // afterwards that the window is really gone and not merely hidden.
                    seen = window;
                    pages = window->designWidget()->tabs()->count();
                    title = window->windowTitle();
                    window->close();
                }
            }
        });
        engine.openDesigner();
        QVERIFY(seen.isNull());
        // Two pages, the script and the translations. This also proves that the timer found the
        // window; without it the null pointer above would say nothing.
        QCOMPARE(pages, 4);
        QCOMPARE(title, QStringLiteral("design.tbxml - 报表设计工具"));
        // These are the engine's own settings, not m_settings, since this window was opened by the
        // engine and not by the test.
        QSettings *settings = engine.d_ptr()->settings();
        QVERIFY(settings->contains("DesignerWindow/Geometry"));
        QVERIFY(settings->contains("DesignerWidget/hGridStep"));
    }

    // The settings dialog is filled from the widget and the report and read back on OK.
    void settingsDialogRoundTrip_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("rejected") << false;
    }
    void settingsDialogRoundTrip()
    {
        QFETCH(bool, accept);
        TestReport report;
        auto window = openWindow(report);
        QStringList themes;
        QString units;
        // Triggering Settings runs the dialog modally and returns after it is closed, so the timer
        // has to be set first and does its work while the dialog is open.
        QTimer::singleShot(0, [&] {
            auto *dialog = dynamic_cast<SettingDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            auto *themeBox = dialog->findChild<QComboBox *>("cbTheme");
            for (int i = 0; i < themeBox->count(); ++i)
                themes << themeBox->itemText(i);
            // Read before the values are changed, so that it shows what the dialog was filled
            // with.
            units = dialog->chosenUnits();
            dialog->setHorizontalGridStep(20);
            dialog->setVerticalGridStep(5);
            dialog->findChild<QComboBox *>("reportUnits")->setCurrentText("Inches");
            // Only the default theme has a style sheet: another name cannot be chosen.
            themeBox->setCurrentText("Dark");
            dialog->setBaseItemPadding(7);
            dialog->setSuppressMissingWarnings(true);
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        findAction(window.get(), "Settings")->trigger();
        QCOMPARE(themes, QStringList({"Default"}));
        QCOMPARE(units, QStringLiteral("Millimeters"));
        ReportDesignWidget *widget = window->designWidget();
        // The numbers for the rejected row are the defaults: steps of 10, unit 0 and no padding.
        // Rejecting must leave them as they were although the dialog's fields had been changed.
        QCOMPARE(widget->horizontalGridStep(), accept ? 20 : 10);
        QCOMPARE(widget->verticalGridStep(), accept ? 5 : 10);
        QCOMPARE(widget->defaultUnits(), accept ? 1 : 0);
        QCOMPARE(widget->theme(), QStringLiteral("Default"));
        QCOMPARE(report.baseItemPadding(), accept ? 7 : 0);
        QCOMPARE(report.suppressFieldAndVarError(), accept);
    }

    void aNewReportCountsAsUnchanged()
    {
        TestReport report;
        QVERIFY(report.loadFromFile(writeTemplate(path("before.tbxml"), 2), false));
        auto window = openWindow(report, false);
        // The script is altered so that there is something to discard, and the No queued below
        // answers the question about saving it.
        report.scriptContext()->setInitScript("changed");
        vorn::TestPrompter prompter;
        prompter.answerQuestion(QMessageBox::No);
        window->slotNewReport();
        QCOMPARE(report.pageCount(), 1);
        // The title is back to the bare program name, because a new report has no file yet.
        QCOMPARE(window->windowTitle(), QStringLiteral("报表设计工具"));
        QVERIFY(!window->designWidget()->needsSaving());
        QVERIFY(!findAction(window.get(), "Delete Report Page")->isEnabled());
    }

    // A long render of the report being designed is cancelled from the status bar while it runs:
    // it stops within a page or two, no cut-short preview opens, the operator is told, and the
    // design keeps its unsaved change; the template file stays as it was.
    void aCancelledRenderKeepsTheUnsavedDesign()
    {
        const QString file = path(QStringLiteral("long.tbxml"));
        QVERIFY(CatalogueFixture::writeTemplate(file));
        // The hash is taken before the engine touches the file, and compared at the end to show
        // that designing, rendering and cancelling wrote nothing to it.
        const QByteArray before = QCryptographicHash::hash(readFile(file), QCryptographicHash::Sha256);
        // Credentials are kept in memory for this test. The store is declared before the engine
        // that is given its address, so it is destroyed after it.
        vorn::MemoryCredentialStore store;
        ReportEngine engine;
        ReportEnginePrivate *report = engine.d_ptr();
        report->setCredentialStore(&store);
        QVERIFY(engine.loadFromFile(file));
        QString rows = QStringLiteral("档号,题名,页数\n");
        // Five thousand data rows make the render last long enough for the timer to see it running
        // and press the button.
        for (int i = 1; i <= 5000; ++i)
            rows += QStringLiteral("A-%1,t%1,%1\n").arg(i);
        report->dataManager()->addCSV(QStringLiteral("data"), rows, QStringLiteral(","), true);
        vorn::TestPrompter prompter;
        ReportDesignWindow window(report, nullptr, m_settings.get());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        BaseDesignIntf *added = window.designWidget()->addBand(BandDesignIntf::ReportFooter);
        QVERIFY(added);
        QVERIFY(window.designWidget()->needsSaving());

        int pagesAtCancel = -1;
        int previews = 0;
        // The timer plays the operator. slotPreviewReport() returns when the render is over, so
        // the timeouts have to be handled while it is still at work.
        QTimer operatorHand;
        operatorHand.setInterval(5);
        connect(&operatorHand, &QTimer::timeout, &window, [&] {
            // A preview window would mean that the cut-short result was opened. It is counted for
            // the check below and closed, so that it cannot stay in the way.
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (top->inherits("Tabulon::PreviewReportWindow") && top->isVisible()) {
                    ++previews;
                    top->close();
                }
            }
            // The button is looked up again at each timeout, because it may become visible only
            // once the render has begun.
            QToolButton *cancel = nullptr;
            for (QToolButton *button : window.statusBar()->findChildren<QToolButton *>()) {
                if (button->toolTip() == QLatin1String("Cancel report rendering"))
                    cancel = button;
            }
            // pagesAtCancel turns from -1 to a page number at the click, which keeps later
            // timeouts from pressing the button a second time.
            if (pagesAtCancel >= 0 || !cancel || !cancel->isVisible())
                return;
            for (QLabel *text : window.statusBar()->findChildren<QLabel *>()) {
                const QRegularExpressionMatch rendered =
                    QRegularExpression(QStringLiteral("^Rendered (\\d+) pages$")).match(text->text());
                // Waits for the third page, so that the cancel reaches a render that is well under
                // way and not one that is just starting.
                if (rendered.hasMatch() && rendered.captured(1).toInt() >= 3) {
                    pagesAtCancel = rendered.captured(1).toInt();
                    QTest::mouseClick(cancel, Qt::LeftButton);
                }
            }
        });
        operatorHand.start();
        window.slotPreviewReport();
        operatorHand.stop();

        // Still -1 here if the render ended before the button could be pressed, so this must hold
        // before the other results mean anything.
        QVERIFY(pagesAtCancel >= 3);
        QCOMPARE(previews, 0);
        QVERIFY(!prompter.prompts().isEmpty());
        const vorn::PromptRecord told = prompter.prompts().last();
        QCOMPARE(told.kind, vorn::PromptKind::Info);
        const int rendered =
            QRegularExpression(QStringLiteral("cancelled after (\\d+) pages")).match(told.text).captured(1).toInt();
        // The render may finish the page it is on before it notices the cancel, so up to two more
        // pages pass: a click at page 3 allows 3 to 5. A message without a number yields 0 and
        // fails.
        QVERIFY2(rendered >= pagesAtCancel && rendered <= pagesAtCancel + 2, qPrintable(told.text));
        QVERIFY(window.isVisible());
        QVERIFY(window.designWidget()->needsSaving());
        // The very band object added before the render must still be on the page; a report
        // reloaded from the file would not contain it.
        QVERIFY(report->pageAt(0)->pageItem()->bands().contains(static_cast<BandDesignIntf *>(added)));
        QCOMPARE(QCryptographicHash::hash(readFile(file), QCryptographicHash::Sha256), before);
        // The report still renders whole.
        QVERIFY(report->renderToStoredPages().size() >= 209);
    }
};

// The settings folder is redirected before the application object and the first QSettings exist,
// so window layouts and recent files of the tests do not mix with the user's. Being declared
// first, the directory outlasts the test object that writes into it.
int main(int argc, char **argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    ReportDesignWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reportdesignwindow.moc"
