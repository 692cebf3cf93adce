// The design widget over real template files: its tabs, pages, settings, saving and loading, and
// the rulers of its page views.
#include "designerfixtures.h"
#include "dialogdesigner.h"
#include "pageview.h"
#include "reportdesignwidget.h"
#include "scripteditor.h"
#include "testprompter.h"
#include "textitem.h"

#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerFormWindowInterface>
#include <QtDesigner/QDesignerFormWindowManagerInterface>
#include <QtDesigner/QDesignerPropertyEditorInterface>

#include <QFile>
#include <QMainWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

using DesignerFixtures::TestReport;
using DesignerFixtures::writeTemplate;
using namespace Tabulon;

// Makes the unit enum a type QVariant can hold, which lets the data functions declare a column of
// it with QTest::addColumn and the tests take it back with QFETCH.
Q_DECLARE_METATYPE(Tabulon::BaseDesignIntf::UnitType)

class ReportDesignWidgetTest : public QObject
{
    Q_OBJECT

private:
    // One directory serves the whole run, because main() builds the test object once. Files
    // written by one test are still there for the next, so the tests use different file names, and
    // rows that share "two pages.tbxml" write it anew first.
    QTemporaryDir m_dir;
    // Replaced by init() before a test or data row starts. The widgets get the raw pointer, so
    // they have to be gone by then; as locals of the test functions, or children of such a local,
    // they are.
    std::unique_ptr<QSettings> m_settings;

    // Builds a name and creates nothing on disk. The failed save test relies on that:
    // "missing/folder/report.tbxml" names a folder that does not exist.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Collects the tab texts from left to right, so that one comparison with a list checks number,
    // order and wording of the tabs together.
    QStringList tabTexts(ReportDesignWidget &widget) const
    {
        QStringList texts;
        for (int i = 0; i < widget.tabs()->count(); ++i)
            texts << widget.tabs()->tabText(i);
        return texts;
    }

private slots:
    // Registers the pointer type under its unqualified spelling, the name Qt looks up when a
    // signal declared inside the namespace has a PageDesignIntf* argument. QSignalSpy can record
    // an argument only if its type is registered.
    void initTestCase() { qRegisterMetaType<PageDesignIntf *>("PageDesignIntf*"); }
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_settings = std::make_unique<QSettings>(QStringLiteral("Tabulon"), QStringLiteral("widgettest"));
        // QSettings objects with the same organisation and application name share one store, so a
        // new object alone would still see keys of the previous test, such as useGrid or theme.
        // Clearing gives each test and each data row the defaults.
        m_settings->clear();
    }

    // Two pages and one dialog give five tabs. The loop makes each of them current in turn,
    // because activeTabType() and activePage() answer for the current tab; only indexes 0 and 1
    // may return a page.
    void templateOpensOneTabPerPageThenScriptDialogsAndTranslations()
    {
        TestReport report;
        QVERIFY(report.loadFromFile(writeTemplate(path("two.tbxml"), 2, {"Dialog"}), false));
        ReportDesignWidget widget(&report, m_settings.get(), nullptr);
        QCOMPARE(tabTexts(widget),
                 QStringList({"Reportpage1", "Reportpage2", "Script", "Dialog", "Translations"}));
        const int kinds[] = {ReportDesignWidget::Page, ReportDesignWidget::Page, ReportDesignWidget::Script,
                             ReportDesignWidget::Dialog, ReportDesignWidget::Translations};
        for (int i = 0; i < 5; ++i) {
            widget.tabs()->setCurrentIndex(i);
            QCOMPARE(widget.activeTabType(), kinds[i]);
            QCOMPARE(widget.activePage() != nullptr, i < 2);
        }
        QCOMPARE(widget.scriptEditor()->toPlainText(), QStringLiteral("var x = 1;"));
        // Editing commands without a page do nothing.
        QVERIFY(!widget.addBand(BandDesignIntf::PageHeader));
        QVERIFY(!widget.canUndo());
        QCOMPARE(widget.activeDialogName(), QString());
        widget.tabs()->setCurrentIndex(3);
        QCOMPARE(widget.activeDialogName(), QStringLiteral("Dialog"));
    }

    // Dialog tabs edit their forms in the embedded form editor: the shown tab's form is the one
    // the tool windows work on, a rename there renames the tab and the stored form, and the
    // change counts for saving; Undo takes the rename back.
    void dialogTabsEditTheirFormsInTheFormEditor()
    {
        const QString file = path("dialogs.tbxml");
        {
            // A separate report writes the file, so that the report under test gets its dialogs by
            // loading and starts without unsaved changes.
            TestReport written;
            written.appendPage(QStringLiteral("page1"));
            QFile form(QStringLiteral(":/templates/templates/Dialog.ui"));
            QVERIFY(form.open(QIODevice::ReadOnly));
            const QByteArray text = form.readAll();
            // replace() changes the array it is called on, so each round works on a copy of the
            // form text. Without the copy the first round would use up the placeholder, and the
            // form of "Second" would carry the name "First".
            for (const char *name : {"First", "Second"})
                written.scriptContext()->addDialog(name, QByteArray(text).replace("$ClassName$", name));
            QVERIFY(written.saveToFile(file));
        }
        TestReport report;
        QVERIFY(report.loadFromFile(file, false));
        ReportDesignWidget widget(&report, m_settings.get(), nullptr);
        QCOMPARE(tabTexts(widget), QStringList({"Reportpage1", "Script", "First", "Second", "Translations"}));
        // Indexes 2 and 3 follow from the tab order just compared. The casts give null if a dialog
        // tab holds some other widget, which the check after them catches before the pointers are
        // used.
        auto *first = qobject_cast<DialogDesigner *>(widget.tabs()->widget(2));
        auto *second = qobject_cast<DialogDesigner *>(widget.tabs()->widget(3));
        QVERIFY(first && second);
        // The manager is taken from the first designer but is also asked about the second one's
        // form below. That works only if both dialog tabs share one form editor core.
        QDesignerFormWindowManagerInterface *windows = first->formWindow()->core()->formWindowManager();
        widget.tabs()->setCurrentIndex(2);
        QCOMPARE(windows->activeFormWindow(), first->formWindow());
        widget.tabs()->setCurrentIndex(3);
        QCOMPARE(windows->activeFormWindow(), second->formWindow());
        // Showing a dialog activates its form window, and that alone must not count as a change.
        // The check has to stand before the rename to prove it.
        QVERIFY(!widget.needsSaving());

        auto *properties = qobject_cast<QDesignerPropertyEditorInterface *>(widget.designerToolWidget(PropertyEditor));
        QCOMPARE(properties->object(), second->formWindow()->mainContainer());
        // Emitting the property editor's signal by hand stands for an operator typing a new name.
        // The second dialog's form is the active one at this point, so the rename must reach tab 3
        // and leave "First" alone.
        emit properties->propertyChanged(QStringLiteral("objectName"), QStringLiteral("PeriodDialog"));
        QCOMPARE(tabTexts(widget), QStringList({"Reportpage1", "Script", "First", "PeriodDialog", "Translations"}));
        QCOMPARE(widget.activeDialogName(), QStringLiteral("PeriodDialog"));
        QVERIFY(widget.needsSaving());
        // Leaves the dialog tab before the report's describers are read, so that the comparison
        // covers what the report has stored and not just what the open form shows.
        widget.tabs()->setCurrentIndex(0);
        QStringList stored;
        for (const DialogDescriber::Ptr &describer : report.scriptContext()->dialogDescribers())
            stored << describer->name();
        QCOMPARE(stored, QStringList({"First", "PeriodDialog"}));
        QVERIFY(report.scriptContext()->dialogDescribers().at(1)->description().contains(
            "<widget class=\"QDialog\" name=\"PeriodDialog\">"));

        // undo() acts on the current tab, and the test went to page tab 0 above. The dialog has to
        // be current again for its rename to be the step taken back.
        widget.tabs()->setCurrentIndex(3);
        widget.undo();
        QCOMPARE(widget.tabs()->tabText(3), QStringLiteral("Second"));
    }

    // The first two rows expect the same unit by different ways: an invalid QVariant means that no
    // key is written and the default applies, while a stored 0 is read as millimetres.
    void engineWithoutPagesGetsPage1InTheDefaultUnits_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<BaseDesignIntf::UnitType>("unit");
        QTest::newRow("no setting") << QVariant() << BaseDesignIntf::Millimeters;
        QTest::newRow("millimetres") << QVariant(0) << BaseDesignIntf::Millimeters;
        QTest::newRow("inches") << QVariant(1) << BaseDesignIntf::Inches;
    }
    void engineWithoutPagesGetsPage1InTheDefaultUnits()
    {
        QFETCH(QVariant, stored);
        QFETCH(BaseDesignIntf::UnitType, unit);
        if (stored.isValid())
            m_settings->setValue(QStringLiteral("DesignerWidget/DefaultUnits"), stored);
        TestReport report;
        // The report has no page yet; constructing the widget over it creates one, so the unit
        // setting must be in the store before this line. The page object is called "page1", while
        // its tab shows "Reportpage1".
        ReportDesignWidget widget(&report, m_settings.get(), nullptr);
        QCOMPARE(report.pageCount(), 1);
        QCOMPARE(report.pageAt(0)->objectName(), QStringLiteral("page1"));
        QCOMPARE(report.pageAt(0)->pageItem()->unitType(), unit);
        QCOMPARE(tabTexts(widget), QStringList({"Reportpage1", "Script", "Translations"}));
    }

    void newPagesTakeTheFirstFreeNameBeforeTheScriptTab()
    {
        TestReport report;
        QVERIFY(report.loadFromFile(writeTemplate(path("three.tbxml"), 3), false));
        ReportDesignWidget widget(&report, m_settings.get(), nullptr);
        // The spy is attached after construction, so it counts just the page added below and not
        // the three tabs built from the template.
        QSignalSpy added(&widget, &ReportDesignWidget::pageAdded);
        widget.addPage();
        QCOMPARE(report.pageAt(3)->objectName(), QStringLiteral("page4"));
        QCOMPARE(widget.tabs()->tabText(3), QStringLiteral("Reportpage4"));
        QCOMPARE(widget.tabs()->tabText(4), QStringLiteral("Script"));
        QCOMPARE(widget.tabs()->currentIndex(), 3);
        QCOMPARE(added.count(), 1);

        // After the second page goes, its name is free again and no name repeats.
        widget.tabs()->setCurrentIndex(1);
        QSignalSpy deleted(&widget, &ReportDesignWidget::pageDeleted);
        widget.deleteCurrentPage();
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(widget.tabs()->currentIndex(), 0);
        // page1, page3 and page4 are left, so the first free number is 2 and the one after that is
        // 5. New pages go to the end whatever their number, hence the order page1, page3, page4,
        // page2, page5.
        widget.addPage();
        widget.addPage();
        QCOMPARE(report.pageNames(), QStringList({"page1", "page3", "page4", "page2", "page5"}));
    }

    // The three tabs are the automatic page, the script and the translations. The refused deletion
    // must leave them as they are and emit no pageDeleted, since listeners would otherwise drop a
    // page that still exists.
    void theOnlyPageCannotBeDeleted()
    {
        TestReport report;
        ReportDesignWidget widget(&report, m_settings.get(), nullptr);
        QSignalSpy deleted(&widget, &ReportDesignWidget::pageDeleted);
        widget.deleteCurrentPage();
        QCOMPARE(report.pageCount(), 1);
        QCOMPARE(widget.tabs()->count(), 3);
        QCOMPARE(deleted.count(), 0);
    }

    void movingTabsReordersThePages()
    {
        TestReport report;
        QVERIFY(report.loadFromFile(writeTemplate(path("move.tbxml"), 3), false));
        ReportDesignWidget widget(&report, m_settings.get(), nullptr);
        PageDesignIntf *first = report.pageAt(0);
        // Moving the tab on the tab bar makes it emit tabMoved, as dragging with the mouse does.
        // Moving index 0 to 2 turns page1, page2, page3 into page2, page3, page1, so the same page
        // object must now be found at index 2.
        widget.tabs()->tabBar()->moveTab(0, 2);
        QCOMPARE(report.pageAt(2), first);
        QCOMPARE(report.pageAt(0)->objectName(), QStringLiteral("page2"));
    }

    void gridKeysSetTheSwappedPageSteps_data()
    {
        QTest::addColumn<bool>("useGrid");
        QTest::addColumn<int>("verticalStep");
        QTest::addColumn<int>("horizontalStep");
        QTest::newRow("without grid") << false << 1 << 1;
        // The stored hGridStep of 20 becomes the pages' vertical step and the vGridStep of 5 their
        // horizontal one. The two values differ so that an exchange of them shows. With the grid
        // off both steps are 1, whatever is stored.
        QTest::newRow("with grid") << true << 20 << 5;
    }
    void gridKeysSetTheSwappedPageSteps()
    {
        QFETCH(bool, useGrid);
        QFETCH(int, verticalStep);
        QFETCH(int, horizontalStep);
        m_settings->setValue(QStringLiteral("DesignerWidget/hGridStep"), 20);
        m_settings->setValue(QStringLiteral("DesignerWidget/vGridStep"), 5);
        m_settings->setValue(QStringLiteral("DesignerWidget/useGrid"), useGrid);
        TestReport report;
        ReportDesignWidget widget(&report, m_settings.get(), nullptr);
        // The settings are loaded before a second page is added, so the loop checks both the page
        // that existed at loading and one created afterwards.
        widget.loadSettings();
        widget.addPage();
        for (int i = 0; i < report.pageCount(); ++i) {
            PageDesignIntf *page = report.pageAt(i);
            QCOMPARE(page->verticalGridStep(), verticalStep);
            QCOMPARE(page->horizontalGridStep(), horizontalStep);
        }
        // Switching the grid over takes effect on existing pages at once: the row that began with
        // the grid falls from 20 to 1, and the row without it rises from 1 to 20.
        widget.setUseGrid(!useGrid);
        QCOMPARE(report.pageAt(0)->verticalGridStep(), useGrid ? 1 : 20);
    }

    void aThemeWithoutStyleSheetFallsBackToDefault()
    {
        m_settings->setValue(QStringLiteral("DesignerWidget/theme"), QStringLiteral("Dark"));
        TestReport report;
        QMainWindow window;
        window.setStyleSheet(QStringLiteral("QWidget { color: red; }"));
        // The window is the widget's parent and deletes it. As the window is declared after the
        // report, both are destroyed before the report the widget works on.
        auto *widget = new ReportDesignWidget(&report, m_settings.get(), &window, &window);
        report.setPreviewStyleSheet(QStringLiteral("old"));
        widget->loadSettings();
        QCOMPARE(widget->theme(), QStringLiteral("Default"));
        // The red style sheet and the preview's "old" were set beforehand, so finding both empty
        // proves that the fallback clears what was there and does not merely leave the sheets
        // alone.
        QCOMPARE(window.styleSheet(), QString());
        QCOMPARE(report.previewStyleSheet(), QString());
        // Saving writes the theme in use, so the unknown "Dark" in the store is replaced by
        // "Default" and does not come back at the next start.
        widget->saveSettings();
        QCOMPARE(m_settings->value(QStringLiteral("DesignerWidget/theme")).toString(), QStringLiteral("Default"));
        const QStringList keys = {"hGridStep", "vGridStep", "defaultFont", "useGrid", "theme",
                                  "ScriptEditorState", "DefaultUnits"};
        for (const QString &key : keys)
            QVERIFY2(m_settings->contains(QStringLiteral("DesignerWidget/") + key), qPrintable(key));
    }

    // A new report is saved without asking only when nothing in it changed; with changes of any
    // kind the name is asked for, and a cancelled name saves nothing.
    // Adding, deleting or reordering pages and adding a dialog make a loaded report ask to be saved;
    // the untouched report does not, nor the saved one.
    void pageAndDialogChangesAskForASave_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("untouched") << "";
        QTest::newRow("page added") << "add";
        QTest::newRow("page deleted") << "delete";
        QTest::newRow("pages reordered") << "move";
        QTest::newRow("dialog added") << "dialog";
    }
    void pageAndDialogChangesAskForASave()
    {
        // An empty change matches none of the branches below and leaves the report untouched,
        // which is why the expected result can be taken from change.isEmpty().
        QFETCH(QString, change);
        const QString file = path(QStringLiteral("two pages.tbxml"));
        {
            TestReport written;
            written.appendPage(QStringLiteral("page1"));
            written.appendPage(QStringLiteral("page2"));
            QVERIFY(written.saveToFile(file));
        }
        TestReport report;
        QVERIFY(report.loadFromFile(file, false));
        ReportDesignWidget widget(&report, m_settings.get(), nullptr);
        QVERIFY(!widget.needsSaving());
        if (change == QLatin1String("add")) {
            widget.addPage();
        } else if (change == QLatin1String("delete")) {
            widget.tabs()->setCurrentIndex(1);
            widget.deleteCurrentPage();
            QCOMPARE(report.pageCount(), 1);
        } else if (change == QLatin1String("move")) {
            widget.tabs()->tabBar()->moveTab(0, 1);
            QCOMPARE(report.pageAt(0)->pageItem()->objectName(), QStringLiteral("Reportpage2"));
        } else if (change == QLatin1String("dialog")) {
            widget.addNewDialog();
        }
        QCOMPARE(widget.needsSaving(), !change.isEmpty());
        QVERIFY(widget.saveToFile(file));
        QVERIFY(!widget.needsSaving());
    }

    // A save leaves the band chosen selected: a band added right after it is linked to that band.
    void aBandAddedAfterASaveIsLinkedToTheSelectedBand()
    {
        TestReport report;
        ReportDesignWidget widget(&report, m_settings.get(), nullptr);
        auto *data = dynamic_cast<BandDesignIntf *>(widget.addBand(BandDesignIntf::Data));
        // The second data band is the one added last. If the new header were linked to the latest
        // band and not to the selected one, it would end up here and the final comparison would
        // fail.
        auto *other = dynamic_cast<BandDesignIntf *>(widget.addBand(BandDesignIntf::Data));
        QVERIFY(data && other);
        report.pageAt(0)->clearSelection();
        data->setSelected(true);
        QVERIFY(widget.saveToFile(path(QStringLiteral("linked.tbxml"))));
        QVERIFY(data->isSelected());
        auto *header = dynamic_cast<BandDesignIntf *>(widget.addBand(BandDesignIntf::DataHeader));
        QVERIFY(header);
        QCOMPARE(header->parentBand(), data);
    }

    void savingANewReport_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("saved");
        QTest::newRow("unchanged") << "" << "" << false << true;
        QTest::newRow("page changed") << "page" << "page.tbxml" << true << true;
        QTest::newRow("script changed") << "script" << "script.tbxml" << true << true;
        QTest::newRow("data changed") << "data" << "data.tbxml" << true << true;
        // The answer is empty as in the first row, but here the changed script makes save() ask
        // for a name. With no path queued the prompt counts as cancelled, so save() returns false
        // and no finished save is reported.
        QTest::newRow("name cancelled") << "script" << "" << true << false;
    }
    void savingANewReport()
    {
        QFETCH(QString, change);
        QFETCH(QString, answer);
        QFETCH(bool, asked);
        QFETCH(bool, saved);
        TestReport report;
        ReportDesignWidget widget(&report, m_settings.get(), nullptr);
        QVERIFY(!widget.needsSaving());
        if (change == QLatin1String("page"))
            widget.addBand(BandDesignIntf::PageHeader);
        else if (change == QLatin1String("script"))
            widget.scriptEditor()->setPlainText(QStringLiteral("var y;"));
        else if (change == QLatin1String("data"))
            report.dataManager()->setHasChanges(true);
        QCOMPARE(widget.needsSaving(), !change.isEmpty());

        vorn::TestPrompter prompter;
        if (!answer.isEmpty())
            prompter.answerPath(path(answer));
        QCOMPARE(widget.save(), saved);
        QCOMPARE(prompter.prompts().size(), asked ? 1 : 0);
        if (!answer.isEmpty()) {
            QVERIFY(QFileInfo::exists(path(answer)));
            QVERIFY(!widget.needsSaving());
            // Loading the file into a second report proves that the save wrote a readable template
            // and not just that some file exists.
            TestReport back;
            QVERIFY(back.loadFromFile(path(answer), false));
        }
        QCOMPARE(report.saveFinishedCount, saved ? 1 : 0);
    }

    void aFailedSaveNamesThePathAndKeepsTheChanges()
    {
        TestReport report;
        ReportDesignWidget widget(&report, m_settings.get(), nullptr);
        widget.addBand(BandDesignIntf::PageHeader);
        const QString target = path("missing/folder/report.tbxml");
        vorn::TestPrompter prompter;
        QVERIFY(!widget.saveToFile(target));
        QCOMPARE(prompter.prompts().size(), 1);
        QCOMPARE(prompter.prompts().first().title, QStringLiteral("Error"));
        QVERIFY(prompter.prompts().first().text.contains(target));
        // The reason is compared with strerror() for a missing folder instead of a fixed text,
        // because its wording depends on the system and its locale.
        QVERIFY2(prompter.prompts().first().text.contains(QString::fromLocal8Bit(std::strerror(ENOENT))),
                 qPrintable(prompter.prompts().first().text));
        // The failed save must leave the change marked as unsaved, or the operator could close the
        // designer and lose it unasked.
        QVERIFY(widget.needsSaving());
        QCOMPARE(report.saveFinishedCount, 0);
    }

    void aDamagedFileIsTheWrongFileFormat()
    {
        QFile file(path("damaged.tbxml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<Report><object ClassName=");
        // Closing writes out the buffered bytes, so that the widget reads the whole fragment from
        // disk.
        file.close();
        TestReport report;
        ReportDesignWidget widget(&report, m_settings.get(), nullptr);
        vorn::TestPrompter prompter;
        QVERIFY(!widget.loadFromFile(file.fileName()));
        QCOMPARE(prompter.prompts().size(), 1);
        QCOMPARE(prompter.prompts().first().title, QStringLiteral("Error"));
        // Where reading stopped and why.
        QCOMPARE(prompter.prompts().first().text,
                 QStringLiteral("Wrong file format (line 1, column 26: Premature end of document.)"));
    }

    void loadingRebuildsTheTabsAndCountsAsUnchanged()
    {
        TestReport report;
        ReportDesignWidget widget(&report, m_settings.get(), nullptr);
        QSignalSpy loaded(&widget, &ReportDesignWidget::loadFinished);
        widget.clearReport();
        QVERIFY(widget.loadFromFile(writeTemplate(path("load.tbxml"), 2)));
        // Asks for at least one signal, so the test does not fix how often loading reports its
        // end.
        QVERIFY(loaded.count() >= 1);
        QCOMPARE(tabTexts(widget), QStringList({"Reportpage1", "Reportpage2", "Script", "Translations"}));
        QCOMPARE(widget.scriptEditor()->toPlainText(), QStringLiteral("var x = 1;"));
        QVERIFY(!widget.needsSaving());
        QCOMPARE(widget.reportFileName(), path("load.tbxml"));
    }

    // The busy flag of the test report stands for a running render. The second call must then
    // return without starting a preview, so the count stays at 1; the report's own progress dialog
    // setting still reads true after the first.
    void previewRunsWithoutTheProgressDialogAndNotWhileBusy()
    {
        TestReport report;
        ReportDesignWidget widget(&report, m_settings.get(), nullptr);
        widget.previewReport();
        QCOMPARE(report.previewCount, 1);
        QCOMPARE(int(report.lastHints), int(PreviewBarsUserSetting));
        QVERIFY(report.showsProgressDialog());
        report.busy = true;
        widget.previewReport();
        QCOMPARE(report.previewCount, 1);
    }

    void renamingAnItemRenamesItsTranslation()
    {
        TestReport report;
        QVERIFY(report.loadFromFile(writeTemplate(path("tr.tbxml"), 1), false));
        report.addTranslationLanguage(QLocale::Chinese);
        ReportDesignWidget widget(&report, m_settings.get(), nullptr);
        PageDesignIntf *page = report.pageAt(0);
        BaseDesignIntf *text = page->findItemByName(QStringLiteral("TextItem1"));
        QVERIFY(text);
        // The pointer is fetched before the rename and read after it, so the rename has to change
        // this page translation in place and keep its other contents.
        PageTranslation *translation =
            report.translations()->value(QLocale::Chinese)->findPageTranslation(page->pageItem()->objectName());
        QVERIFY(translation && translation->items.contains(QStringLiteral("TextItem1")));
        text->setObjectName(QStringLiteral("Title"));
        // The signal carries the old and the new name, which the design widget needs to move the
        // entry, since translations are keyed by item name. The old key has to disappear, or the
        // text would be kept twice.
        emit page->itemPropertyObjectNameChanged(QStringLiteral("TextItem1"), QStringLiteral("Title"));
        QVERIFY(translation->items.contains(QStringLiteral("Title")));
        QVERIFY(!translation->items.contains(QStringLiteral("TextItem1")));
    }

    // The report editor of a page and of the objects on it is the design widget showing it; a
    // page shown elsewhere or nowhere has none.
    void pagesAnswerTheDesignWidgetThatShowsThemAsReportEditor()
    {
        TestReport report;
        QVERIFY(report.loadFromFile(writeTemplate(path("editor.tbxml"), 2), false));
        PageDesignIntf *first = report.pageAt(0);
        BaseDesignIntf *text = first->findItemByName(QStringLiteral("TextItem1"));
        QVERIFY(text);
        QCOMPARE(first->reportEditor(), nullptr);
        {
            ReportDesignWidget widget(&report, m_settings.get(), nullptr);
            QCOMPARE(first->reportEditor(), &widget);
            QCOMPARE(report.pageAt(1)->reportEditor(), &widget);
            QCOMPARE(text->reportEditor(), &widget);
            widget.addPage();
            QCOMPARE(report.pageAt(2)->reportEditor(), &widget);
        }
        // The widget was destroyed at the end of the block. Pages outlive it, so they must stop
        // answering with its address.
        QCOMPARE(first->reportEditor(), nullptr);
        QCOMPARE(text->reportEditor(), nullptr);
        std::unique_ptr<PageView> view(PageView::create(first, nullptr));
        QCOMPARE(first->reportEditor(), nullptr);
        PageDesignIntf loose;
        QCOMPARE(loose.reportEditor(), nullptr);
    }

    // Ticks of an A4 page: numbered steps of 1 cm or 1 inch, all in view at scale 1.
    void rulersTickTheWholePage_data()
    {
        // The page measures 2100 by 2970 tenths of a millimetre. In centimetres the last numbers
        // are 20 and 29, as tick 21 would fall exactly on the right edge; in inches 210 / 25.4 =
        // 8.27 and 297 / 25.4 = 11.69 give 8 and 11.
        QTest::addColumn<BaseDesignIntf::UnitType>("unit");
        QTest::addColumn<int>("horizontalLast");
        QTest::addColumn<int>("verticalLast");
        QTest::newRow("millimetres") << BaseDesignIntf::Millimeters << 20 << 29;
        QTest::newRow("inches") << BaseDesignIntf::Inches << 8 << 11;
    }
    void rulersTickTheWholePage()
    {
        QFETCH(BaseDesignIntf::UnitType, unit);
        QFETCH(int, horizontalLast);
        QFETCH(int, verticalLast);
        TestReport report;
        PageDesignIntf *page = report.appendPage(QStringLiteral("page1"));
        page->pageItem()->setUnitType(unit);
        QCOMPARE(page->pageItem()->geometry().size(), QSizeF(2100, 2970));
        std::unique_ptr<PageView> view(PageView::create(page, nullptr));
        // Drops the scale the view starts with, so that 0.1 is the whole factor. The page is then
        // 210 by 297 pixels and fits into the view of 400 by 400 without scrolling.
        view->resetTransform();
        view->scale(0.1, 0.1);
        view->resize(400, 400);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTest::qWait(1);
        for (Ruler *ruler : {view->horizontalRuler(), view->verticalRuler()}) {
            const QVector<Ruler::Tick> ticks = ruler->ticks();
            const int last = ruler == view->horizontalRuler() ? horizontalLast : verticalLast;
            // Numbering starts at 0, so there is one tick more than the last number says.
            QCOMPARE(ticks.size(), last + 1);
            QCOMPARE(ticks.first().number, 0);
            QCOMPARE(ticks.last().number, last);
            // The half tick lies between its step and the next.
            QVERIFY(ticks[1].half > ticks[1].major && ticks[1].half < ticks[2].major);
        }
    }

    void rulersShadeSelectedItemsOnly()
    {
        TestReport report;
        PageDesignIntf *page = report.appendPage(QStringLiteral("page1"));
        BaseDesignIntf *band = page->addBand(BandDesignIntf::Data);
        BaseDesignIntf *text = page->createItemByKey(QStringLiteral("TextItem"), band, band);
        text->setPos(300, 20);
        text->setSize(QSizeF(400, 100));
        std::unique_ptr<PageView> view(PageView::create(page, nullptr));
        view->resize(600, 600);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        Ruler *ruler = view->horizontalRuler();
        page->clearSelection();
        QVERIFY(ruler->selectionBands().isEmpty());
        text->setSelected(true);
        const QVector<QRect> bands = ruler->selectionBands();
        QCOMPARE(bands.size(), 1);
        // The band is as wide as the item at the view's half scale.
        QCOMPARE(bands.first().width(), 200);
        // The ruler is widened and painted into an image, so that the shaded stretch and a point
        // 20 pixels to its right can both be sampled.
        ruler->resize(600, Ruler::thickness);
        const QImage picture = ruler->grab().toImage();
        const QRect shaded = bands.first();
        // The expected colour is computed from the ruler's own window colour, which keeps the test
        // independent of the palette of the desktop it runs on.
        const QColor expected = Ruler::selectionColor(ruler->palette().color(QPalette::Window));
        QCOMPARE(picture.pixelColor(shaded.center().x(), 3), expected);
        QVERIFY(picture.pixelColor(shaded.right() + 20, 3) != expected);
    }

    // A ruler that was given no page must cope with having none: it returns no ticks, and painting
    // it leaves the plain window colour.
    void aPageWithoutPageItemRulersPaintsOnlyBackground()
    {
        Ruler ruler(Ruler::Horizontal);
        ruler.resize(100, Ruler::thickness);
        QVERIFY(ruler.ticks().isEmpty());
        const QImage picture = ruler.grab().toImage();
        QCOMPARE(picture.pixelColor(50, 10), ruler.palette().color(QPalette::Window));
    }
};

// Written out by hand because XDG_CONFIG_HOME has to be set before QSettings first looks for its
// folder; the tests then leave the user's own settings alone. The directory is declared first and
// so is removed last, after the test object has let go of its settings.
int main(int argc, char **argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    ReportDesignWidgetTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reportdesignwidget.moc"
