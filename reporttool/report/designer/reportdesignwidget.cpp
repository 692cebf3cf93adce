/*
 * Holds the designer's tabs (pages, script, dialogs, translations) and passes editing actions on
 * to the page whose tab is current. Tabs are told apart by a mark in their what's-this text, and
 * dialogs are found by their caption. The tabs are rebuilt when the report has loaded, while the
 * report itself keeps the pages and the script context. Script edits go to that context as they
 * happen and dialog forms at each tab change and before output. Saving, preview and printing run
 * between prepareForOutput() and restoreSelection(), and two flags kept here add tab and dialog
 * changes to the report's own unsaved state.
 */
#include "reportdesignwidget.h"

#include "datasourcemanager.h"
#include "dialogdesigner.h"
#include "dialogdesignermanager.h"
#include "graphicsviewzoomer.h"
#include "pagedesignintf.h"
#include "pageview.h"
#include "reportengineprivate.h"
#include "reporttranslation.h"
#include "scripteditor.h"
#include "scriptenginecontext.h"
#include "settingdialog.h"
#include "tabulondialogs.h"
#include "translationeditor.h"

#include <QFile>
#include <QMainWindow>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Tabulon {

namespace {

// These marks are stored with the tabs and compared later. They are not translated, unlike the
// captions, so the comparison holds in every language.
const char pageTab[] = "page";
const char dialogTab[] = "dialog";
const char scriptTab[] = "script";
const char translationsTab[] = "translations";
const char widgetGroup[] = "DesignerWidget";
// The item-mode bit of layout editing.
const int layoutEditBit = 0x10;

// The interface is not itself known as a QObject, so this casts across to one. The result is null
// for an implementation that is not a QObject, and the constructor then makes no engine
// connections.
QObject *reportObject(ReportEnginePrivateInterface *report)
{
    return dynamic_cast<QObject *>(report);
}

// A file that cannot be opened gives a null string, not an error; a caller that has to know tests
// for the file first, as the constructor does for the themes.
QString readResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

ReportDesignWidget::ReportDesignWidget(ReportEnginePrivateInterface *report, QSettings *settings,
                                       QMainWindow *mainWindow, QWidget *parent)
    : QWidget(parent), m_report(report), m_dialogDesignerManager(new DialogDesignerManager(this)),
      m_tabs(new QTabWidget(this)), m_defaultFont(QStringLiteral("Arial"), 10), m_settings(settings),
      m_mainWindow(mainWindow)
{
    m_tabs->setTabPosition(QTabWidget::South);
    m_tabs->setMovable(true);
    connect(m_tabs->tabBar(), &QTabBar::tabMoved, this, &ReportDesignWidget::slotTabMoved);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);

    if (m_settings) {
        // The units are read here, ahead of loadSettings(), because the start page created just
        // below already needs them.
        m_settings->beginGroup(widgetGroup);
        if (m_settings->contains(QStringLiteral("DefaultUnits")))
            m_defaultUnits = m_settings->value(QStringLiteral("DefaultUnits")).toInt();
        m_settings->endGroup();
    }
    // An empty report gets one page before the tabs are built, so that tab 0 is a page.
    // deleteCurrentPage() keeps the last page for the same state.
    if (m_report->pageCount() == 0)
        createStartPage();
    createTabs();

    QObject *engine = reportObject(m_report);
    if (engine) {
        // The signals are named as text because the engine is at hand merely as a QObject. A
        // misspelt name would compile and fail at run time.
        connect(engine, SIGNAL(pagesLoadFinished()), this, SLOT(slotPagesLoadFinished()));
        connect(engine, SIGNAL(cleared()), this, SIGNAL(cleared()));
        connect(engine, SIGNAL(loadFinished()), this, SLOT(slotReportLoaded()));
    }
    // Connected after createTabs(), so building the first tabs does not run the tab handler.
    connect(m_tabs, &QTabWidget::currentChanged, this, &ReportDesignWidget::slotCurrentTabChanged);
    if (ScriptEngineContext *context = scriptContext()) {
        connect(context, &ScriptEngineContext::dialogDeleted, this,
                &ReportDesignWidget::slotDialogDeleted);
        m_scriptEditor->setPlainText(context->initScript());
    }
    // When the current tab has no graphics view the zoomer is left out here, and
    // slotCurrentTabChanged() makes it on the first tab that has one.
    if (QGraphicsView *view = activeView())
        m_zoomer = new GraphicsViewZoomer(view);

    connect(m_dialogDesignerManager, &DialogDesignerManager::dialogChanged, this,
            &ReportDesignWidget::slotDialogChanged);
    connect(m_dialogDesignerManager, &DialogDesignerManager::dialogNameChanged, this,
            &ReportDesignWidget::slotDialogNameChanged);

    // From here on createTabs() calls the tab handler itself; during construction that would run
    // before the members it uses are complete.
    m_ready = true;
    // The empty sheet for "Default" is there whatever the resources hold, so applySettings() has
    // an entry to fall back on. The keys map a translated name from the settings dialog back to
    // the stored theme name.
    m_themeStyleSheets.insert(QStringLiteral("Default"), QString());
    m_themeKeys.insert(QObject::tr("Dark"), QStringLiteral("Dark"));
    m_themeKeys.insert(QObject::tr("Light"), QStringLiteral("Light"));
    const QString dark = QStringLiteral(":/tabulon/themes/dark.qss");
    const QString light = QStringLiteral(":/tabulon/themes/light.qss");
    // A theme whose resource is missing gets no entry, which keeps it out of the dialog's list and
    // makes applySettings() replace it by "Default".
    if (QFile::exists(dark))
        m_themeStyleSheets.insert(QStringLiteral("Dark"), readResource(dark));
    if (QFile::exists(light))
        m_themeStyleSheets.insert(QStringLiteral("Light"), readResource(light));
}

ReportDesignWidget::~ReportDesignWidget()
{
    delete m_zoomer.data();
}

// ---- the tabs ----

PageDesignIntf *ReportDesignWidget::pageOfTab(int index) const
{
    // Script, dialog and translation tabs, and an index without a tab, give null here. The
    // forwarding methods below depend on that to do nothing away from a page.
    auto *view = qobject_cast<QGraphicsView *>(m_tabs->widget(index));
    return view ? qobject_cast<PageDesignIntf *>(view->scene()) : nullptr;
}

PageDesignIntf *ReportDesignWidget::activePage() const
{
    return pageOfTab(m_tabs->currentIndex());
}

QGraphicsView *ReportDesignWidget::activeView() const
{
    return qobject_cast<QGraphicsView *>(m_tabs->currentWidget());
}

int ReportDesignWidget::activeTabType() const
{
    const QString kind = m_tabs->tabWhatsThis(m_tabs->currentIndex());
    if (kind == QLatin1String(dialogTab))
        return Dialog;
    if (kind == QLatin1String(scriptTab))
        return Script;
    if (kind == QLatin1String(translationsTab))
        return Translations;
    // Page is the fallback as well, for instance when no tab is open, so this answer alone does
    // not promise that activePage() is set.
    return Page;
}

QString ReportDesignWidget::activeDialogName() const
{
    if (activeTabType() != Dialog)
        return QString();
    // The caption doubles as the dialog's name; slotDialogNameChanged() keeps it in step with the
    // script context.
    return m_tabs->tabText(m_tabs->currentIndex());
}

GraphicsViewZoomer *ReportDesignWidget::zoomer() const
{
    return m_zoomer;
}

int ReportDesignWidget::lastPageTabIndex() const
{
    // Tabs can be dragged, so a page may stand behind the script tab; the search goes by the mark
    // instead of the page count. Without a page tab the result is -1, and addPage() then inserts
    // at 0.
    int last = -1;
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (m_tabs->tabWhatsThis(i) == QLatin1String(pageTab))
            last = i;
    }
    return last;
}

void ReportDesignWidget::createStartPage()
{
    PageDesignIntf *page = m_report->appendPage(QStringLiteral("page1"));
    // The stored number is cast as it is: editSetting() writes 0 for millimetres and 1 for inches,
    // so UnitType has to keep those values.
    if (page && page->pageItem())
        page->pageItem()->setUnitType(BaseDesignIntf::UnitType(m_defaultUnits));
}

void ReportDesignWidget::createTabs()
{
    // The widgets of the old tabs go with them: a view may still point at a page the report
    // destroyed.
    const QSignalBlocker blocker(m_tabs);
    // removeTab() takes the widget out but does not destroy it, hence the separate delete. The
    // pointer is fetched first, since index 0 names the next tab afterwards.
    while (m_tabs->count() > 0) {
        QWidget *widget = m_tabs->widget(0);
        m_tabs->removeTab(0);
        delete widget;
    }
    // Both editors were among the widgets just destroyed, so the pointers are cleared before
    // anything can use them.
    m_scriptEditor = nullptr;
    m_translationEditor = nullptr;

    for (int i = 0; i < m_report->pageCount(); ++i) {
        PageDesignIntf *page = m_report->pageAt(i);
        page->clearSelection();
        connectPage(page);
        PageView *view = createPageView(page);
        const int index = m_tabs->addTab(view, QIcon(), page->pageItem()->objectName());
        m_tabs->setTabWhatsThis(index, QLatin1String(pageTab));
    }
    m_scriptEditor = new ScriptEditor(this);
    connect(m_scriptEditor, &ScriptEditor::textChanged, this, &ReportDesignWidget::slotScriptTextChanged);
    // The editor gets the report here but no text; the constructor and slotReportLoaded() fill in
    // the script after the tabs are built.
    m_scriptEditor->setReport(m_report);
    m_tabs->setTabWhatsThis(m_tabs->addTab(m_scriptEditor, tr("Script")), QLatin1String(scriptTab));
    m_tabs->setCurrentIndex(0);

    if (ScriptEngineContext *context = scriptContext()) {
        for (const DialogDescriber::Ptr &describer : context->dialogDescribers())
            addDialogTab(describer->name(), describer->description());
    }
    m_translationEditor = new TranslationEditor(this);
    m_tabs->setTabWhatsThis(m_tabs->addTab(m_translationEditor, tr("Translations")),
                            QLatin1String(translationsTab));
    // Tab 0 became current while the tab bar was quiet; the handler runs once for it.
    if (m_ready)
        slotCurrentTabChanged(m_tabs->currentIndex());
}

// The description is UTF-8 form text. The name becomes the caption, by which storeDialogs() and
// the rename and delete slots later find this dialog, so it has to be the name the script context
// uses.
void ReportDesignWidget::addDialogTab(const QString &name, const QByteArray &description)
{
    QWidget *editor = m_dialogDesignerManager->createDialogEditor(QString::fromUtf8(description));
    m_tabs->setTabWhatsThis(m_tabs->addTab(editor, QIcon(), name), QLatin1String(dialogTab));
}

PageView *ReportDesignWidget::createPageView(PageDesignIntf *page)
{
    return PageView::create(page, this);
}

// Runs again for a page that is still there when the tabs are rebuilt. Qt::UniqueConnection drops
// the repeat, without which one signal would be forwarded twice; it works for member functions,
// not for lambdas, so keep new connections in this form.
void ReportDesignWidget::connectPage(PageDesignIntf *page)
{
    connect(page, &PageDesignIntf::itemInserted, this, &ReportDesignWidget::itemInserted,
            Qt::UniqueConnection);
    connect(page, &PageDesignIntf::itemInsertCanceled, this, &ReportDesignWidget::itemInsertCanceled,
            Qt::UniqueConnection);
    connect(page, &PageDesignIntf::itemPropertyChanged, this, &ReportDesignWidget::itemPropertyChanged,
            Qt::UniqueConnection);
    connect(page, &PageDesignIntf::insertModeStarted, this, &ReportDesignWidget::insertModeStarted,
            Qt::UniqueConnection);
    connect(page, &PageDesignIntf::commandHistoryChanged, this,
            &ReportDesignWidget::commandHistoryChanged, Qt::UniqueConnection);
    connect(page, &PageDesignIntf::itemAdded, this, &ReportDesignWidget::itemAdded, Qt::UniqueConnection);
    connect(page, &PageDesignIntf::bandAdded, this, &ReportDesignWidget::bandAdded, Qt::UniqueConnection);
    connect(page, &PageDesignIntf::itemRemoved, this, &ReportDesignWidget::itemDeleted,
            Qt::UniqueConnection);
    connect(page, &PageDesignIntf::bandRemoved, this, &ReportDesignWidget::bandDeleted,
            Qt::UniqueConnection);
    connect(page, &PageDesignIntf::pageUpdateFinished, this, &ReportDesignWidget::activePageUpdated,
            Qt::UniqueConnection);
    connect(page, &PageDesignIntf::itemPropertyObjectNameChanged, this,
            &ReportDesignWidget::slotItemPropertyObjectNameChanged, Qt::UniqueConnection);
    connect(page, &QGraphicsScene::selectionChanged, this, &ReportDesignWidget::slotSelectionChanged,
            Qt::UniqueConnection);
    connect(page, &QGraphicsScene::sceneRectChanged, this, &ReportDesignWidget::slotSceneRectChanged,
            Qt::UniqueConnection);
    if (PageItemDesignIntf *pageItem = page->pageItem())
        connect(pageItem, &BaseDesignIntf::propertyObjectNameChanged, this,
                &ReportDesignWidget::slotPagePropertyObjectNameChanged, Qt::UniqueConnection);
    // Sent before the page has its tab, both in createTabs() and in addPage(); a slot that asks
    // for activePage() does not get this page yet.
    emit activePageChanged();
}

void ReportDesignWidget::slotCurrentTabChanged(int index)
{
    auto *view = qobject_cast<QGraphicsView *>(m_tabs->widget(index));
    if (view) {
        // A page is entered with nothing selected. If something was, the scene's selectionChanged
        // reaches slotSelectionChanged(), which reports it to the inspector.
        if (view->scene())
            view->scene()->clearSelection();
        // One zoomer serves the page views in turn and is pointed at the view that has just come
        // up.
        if (m_zoomer)
            m_zoomer->setView(view);
        else
            m_zoomer = new GraphicsViewZoomer(view);
    }
    const QString kind = m_tabs->tabWhatsThis(index);
    if (kind == QLatin1String(dialogTab))
        m_dialogDesignerManager->activateEditor(m_tabs->widget(index));
    // A tab change writes the dialog forms back to the script context, so leaving a dialog tab is
    // enough to keep its edits. It comes before the script's completer is filled.
    storeDialogs();
    if (kind == QLatin1String(translationsTab) && m_translationEditor)
        m_translationEditor->setReport(dynamic_cast<ITranslationContainer *>(m_report));
    if (kind == QLatin1String(scriptTab) && m_scriptEditor) {
        m_scriptEditor->fillCompleter();
        m_scriptEditor->setFocus(Qt::OtherFocusReason);
    }
    emit activePageChanged();
    if (view)
        view->centerOn(0, 0);
}

// Reads the new page order from left to right, passing over tabs without a page, and gives the
// report the whole list: tabs page2, Script, page1 yield page2, page1.
void ReportDesignWidget::slotTabMoved(int, int)
{
    QList<PageDesignIntf *> pages;
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (PageDesignIntf *page = pageOfTab(i))
            pages.append(page);
    }
    m_report->reorderPages(pages);
    m_pagesChanged = true;
}

// Takes the present form from each dialog editor and replaces the description filed under the
// tab's caption. The context has to know that name already, which is why addNewDialog() registers
// the dialog before its tab comes up.
void ReportDesignWidget::storeDialogs()
{
    ScriptEngineContext *context = scriptContext();
    if (!context)
        return;
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (m_tabs->tabWhatsThis(i) == QLatin1String(dialogTab))
            context->replaceDialogDescription(m_tabs->tabText(i),
                                              m_dialogDesignerManager->dialogContents(m_tabs->widget(i)));
    }
}

// ---- pages ----

QString ReportDesignWidget::firstFreePageName() const
{
    // Page translations are filed by page name: a name a page still carries must not come back.
    auto taken = [this](const QString &name) {
        for (int i = 0; i < m_report->pageCount(); ++i) {
            PageDesignIntf *page = m_report->pageAt(i);
            if (page->objectName().compare(name, Qt::CaseInsensitive) == 0)
                return true;
            // The page item's name counts too, with or without "Report" in front and in any case:
            // an item named ReportPage2 makes page2 taken.
            const QString itemName = page->pageItem() ? page->pageItem()->objectName() : QString();
            if (itemName.compare(name, Qt::CaseInsensitive) == 0
                || itemName.compare(QStringLiteral("Report") + name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    // The lowest free number wins, so gaps are filled: with page1 and page3 present the new page
    // is page2.
    int n = 1;
    while (taken(QStringLiteral("page%1").arg(n)))
        ++n;
    return QStringLiteral("page%1").arg(n);
}

void ReportDesignWidget::addPage()
{
    PageDesignIntf *page = m_report->appendPage(firstFreePageName());
    if (!page)
        return;
    connectPage(page);
    PageView *view = createPageView(page);
    // New pages go right after the last page tab and so, in the usual order, before the script.
    // With pages at 0 and 1 the index is 2.
    const int index = lastPageTabIndex() + 1;
    m_tabs->insertTab(index, view, page->pageItem()->objectName());
    // The mark has to be set before the tab becomes current, because the tab handler reads it.
    m_tabs->setTabWhatsThis(index, QLatin1String(pageTab));
    m_tabs->setCurrentIndex(index);
    // The new page has not had the designer's grid steps yet; this sets them for the whole report
    // again.
    applyGridSteps();
    m_pagesChanged = true;
    emit pageAdded(page);
}

void ReportDesignWidget::deleteCurrentPage()
{
    // The report keeps at least one page. On a tab without a page, or when the report refuses, the
    // tab is left as it is.
    if (m_report->pageCount() <= 1)
        return;
    PageDesignIntf *page = activePage();
    if (!page || !m_report->deletePage(page))
        return;
    const int index = m_tabs->currentIndex();
    // Fetched before removeTab(), after which the current widget is another one. The view is
    // released later, once control is back in the event loop.
    QWidget *view = m_tabs->currentWidget();
    m_tabs->removeTab(index);
    view->deleteLater();
    // The left neighbour comes up: deleting the page at index 2 shows index 1. At index 0 the
    // choice is left to the tab widget.
    if (index > 0)
        m_tabs->setCurrentIndex(index - 1);
    m_pagesChanged = true;
    emit pageDeleted();
}

void ReportDesignWidget::clearReport()
{
    m_report->clearReport();
    {
        // With signals on, each removal could make another tab current and run the tab handler,
        // which would write dialog forms back into the report just cleared.
        const QSignalBlocker blocker(m_tabs);
        while (m_tabs->count() > 0) {
            QWidget *widget = m_tabs->widget(0);
            m_tabs->removeTab(0);
            widget->deleteLater();
        }
    }
    m_report->setReportFileName(QString());
    if (ScriptEngineContext *context = scriptContext())
        context->setInitScript(QString());
    // The editor is still alive here, as deleteLater() has merely queued it. Its pointer must stay
    // set until the text is emptied, because a text change runs slotScriptTextChanged(), which
    // reads through it.
    if (m_scriptEditor)
        m_scriptEditor->setPlainText(QString());
    // From here until createTabs() runs again there are no editors; code that may run in between
    // tests these pointers.
    m_scriptEditor = nullptr;
    m_translationEditor = nullptr;
}

// ---- forwarding to the active page ----

template <typename Action> void ReportDesignWidget::onActivePage(Action action) const
{
    // Does nothing when the current tab is not a page, so the actions below need no check of their
    // own.
    if (PageDesignIntf *page = activePage())
        action(page);
}

void ReportDesignWidget::deleteSelectedItems()
{
    onActivePage([](PageDesignIntf *page) { page->deleteSelected(); });
}

void ReportDesignWidget::undo()
{
    onActivePage([](PageDesignIntf *page) { page->undo(); });
    // The current widget is either a page's view or a dialog designer, so at most one of the two
    // histories takes a step.
    if (auto *dialog = qobject_cast<DialogDesigner *>(m_tabs->currentWidget()))
        dialog->undo();
}

void ReportDesignWidget::redo()
{
    onActivePage([](PageDesignIntf *page) { page->redo(); });
    if (auto *dialog = qobject_cast<DialogDesigner *>(m_tabs->currentWidget()))
        dialog->redo();
}

void ReportDesignWidget::copy() { onActivePage([](PageDesignIntf *page) { page->copy(); }); }
void ReportDesignWidget::paste() { onActivePage([](PageDesignIntf *page) { page->paste(); }); }
void ReportDesignWidget::cut() { onActivePage([](PageDesignIntf *page) { page->cut(); }); }
void ReportDesignWidget::bringToFront() { onActivePage([](PageDesignIntf *page) { page->bringToFront(); }); }
void ReportDesignWidget::sendToBack() { onActivePage([](PageDesignIntf *page) { page->sendToBack(); }); }
void ReportDesignWidget::alignToLeft() { onActivePage([](PageDesignIntf *page) { page->alignToLeft(); }); }
void ReportDesignWidget::alignToRight() { onActivePage([](PageDesignIntf *page) { page->alignToRigth(); }); }
void ReportDesignWidget::alignToVCenter() { onActivePage([](PageDesignIntf *page) { page->alignToVCenter(); }); }
void ReportDesignWidget::alignToTop() { onActivePage([](PageDesignIntf *page) { page->alignToTop(); }); }
void ReportDesignWidget::alignToBottom() { onActivePage([](PageDesignIntf *page) { page->alignToBottom(); }); }
void ReportDesignWidget::alignToHCenter() { onActivePage([](PageDesignIntf *page) { page->alignToHCenter(); }); }
void ReportDesignWidget::sameHeight() { onActivePage([](PageDesignIntf *page) { page->sameHeight(); }); }
void ReportDesignWidget::sameWidth() { onActivePage([](PageDesignIntf *page) { page->sameWidth(); }); }
void ReportDesignWidget::addHLayout() { onActivePage([](PageDesignIntf *page) { page->addHLayout(); }); }
void ReportDesignWidget::addVLayout() { onActivePage([](PageDesignIntf *page) { page->addVLayout(); }); }
void ReportDesignWidget::lockSelectedItems() { onActivePage([](PageDesignIntf *page) { page->lockSelectedItems(); }); }
void ReportDesignWidget::unlockSelectedItems() { onActivePage([](PageDesignIntf *page) { page->unlockSelectedItems(); }); }
void ReportDesignWidget::selectOneLevelItems() { onActivePage([](PageDesignIntf *page) { page->selectOneLevelItems(); }); }

void ReportDesignWidget::editLayoutMode(bool value)
{
    onActivePage([value](PageDesignIntf *page) {
        PageItemDesignIntf *pageItem = page->pageItem();
        // Just the layout bit is changed and the rest of the mode is kept: 0x3 becomes 0x13 when
        // switched on and 0x3 again when switched off. Switching off a bit that is not set makes
        // no call.
        const int mode = int(pageItem->itemMode());
        if (value)
            pageItem->setItemMode(ItemMode(mode | layoutEditBit));
        else if (mode & layoutEditBit)
            pageItem->setItemMode(ItemMode(mode & ~layoutEditBit));
    });
}

void ReportDesignWidget::setFont(QFont font)
{
    onActivePage([&font](PageDesignIntf *page) { page->setFont(font); });
}

void ReportDesignWidget::setTextAlign(bool horizontalAlign, Qt::AlignmentFlag alignment)
{
    onActivePage([=](PageDesignIntf *page) {
        page->changeSelectionTextAlignment(horizontalAlign, int(alignment));
    });
}

void ReportDesignWidget::setBorders(BaseDesignIntf::BorderLines borders)
{
    onActivePage([borders](PageDesignIntf *page) { page->setBorders(borders); });
}

void ReportDesignWidget::setBordersExt(BaseDesignIntf::BorderLines border, double borderWidth,
                                       BaseDesignIntf::BorderStyle style, QString color)
{
    onActivePage([&](PageDesignIntf *page) { page->setBordersExt(border, borderWidth, style, color); });
}

BaseDesignIntf *ReportDesignWidget::addBand(const QString &bandType)
{
    PageDesignIntf *page = activePage();
    return page ? page->addBand(bandType) : nullptr;
}

// The number is cast without a check, so callers must pass a value of BandsType. As with the
// overload by name, null comes back when the current tab is not a page.
BaseDesignIntf *ReportDesignWidget::addBand(int bandType)
{
    PageDesignIntf *page = activePage();
    return page ? page->addBand(BandDesignIntf::BandsType(bandType)) : nullptr;
}

void ReportDesignWidget::enterInsertMode(const QString &itemType)
{
    onActivePage([&itemType](PageDesignIntf *page) { page->enterInsertMode(itemType); });
}

void ReportDesignWidget::leaveInsertMode()
{
    onActivePage([](PageDesignIntf *page) { page->leaveInsertMode(); });
}

bool ReportDesignWidget::canUndo() const
{
    PageDesignIntf *page = activePage();
    return page && page->canUndo();
}

bool ReportDesignWidget::canRedo() const
{
    PageDesignIntf *page = activePage();
    return page && page->canRedo();
}

void ReportDesignWidget::scaleView(double sx, double sy)
{
    // The factors multiply the view's present scale: a new page view stands at 0.5, so
    // scaleView(2, 2) brings it to 1. Views in other tabs keep theirs.
    if (QGraphicsView *view = activeView())
        view->scale(sx, sy);
}

void ReportDesignWidget::setUseMagnet(bool value)
{
    for (int i = 0; i < m_report->pageCount(); ++i)
        m_report->pageAt(i)->setUseMagnet(value);
}

// ---- selection and renames ----

void ReportDesignWidget::slotItemSelected(BaseDesignIntf *item)
{
    emit itemSelected(item);
}

void ReportDesignWidget::slotSelectionChanged()
{
    // The scene is found through sender(), so this works as a slot and does nothing when called
    // directly. A lone selected item that is not a design object sends neither signal.
    auto *scene = qobject_cast<QGraphicsScene *>(sender());
    if (!scene)
        return;
    const QList<QGraphicsItem *> selected = scene->selectedItems();
    if (selected.size() == 1) {
        if (auto *item = dynamic_cast<BaseDesignIntf *>(selected.first()))
            emit itemSelected(item);
    } else {
        // None selected as well: the structure tree and the inspector must not go on showing a
        // band as chosen that the page no longer has selected, or a band added next would not go
        // where the operator sees it going.
        emit multiItemSelected();
    }
}

void ReportDesignWidget::slotSceneRectChanged(QRectF)
{
    if (QGraphicsView *view = activeView())
        view->centerOn(0, 0);
}

void ReportDesignWidget::slotItemPropertyObjectNameChanged(QString oldName, QString newName)
{
    auto *page = qobject_cast<PageDesignIntf *>(sender());
    auto *translations = dynamic_cast<ITranslationContainer *>(m_report);
    if (!page || !translations || !page->pageItem())
        return;
    // Translated texts are filed by page and item name in each language. Renaming them all keeps
    // the texts attached to the item; a language without an entry for this page is passed over.
    for (ReportTranslation *translation : *translations->translations()) {
        if (PageTranslation *pageTranslation =
                translation->findPageTranslation(page->pageItem()->objectName()))
            pageTranslation->renameItem(oldName, newName);
    }
}

void ReportDesignWidget::slotPagePropertyObjectNameChanged(QString oldValue, QString newValue)
{
    // Page translations are filed under the page item's name, so they are renamed along with it;
    // slotItemPropertyObjectNameChanged() looks them up by the new name from then on.
    if (auto *translations = dynamic_cast<ITranslationContainer *>(m_report)) {
        for (ReportTranslation *translation : *translations->translations())
            translation->renamePage(oldValue, newValue);
    }
    auto *pageItem = qobject_cast<BaseDesignIntf *>(sender());
    for (int i = 0; i < m_tabs->count(); ++i) {
        PageDesignIntf *page = pageOfTab(i);
        // The tab has to belong to the page that sent the signal, so another tab with the same
        // caption keeps its text. A caption that no longer equals the old name is left alone.
        if (page && page->pageItem() == pageItem && m_tabs->tabText(i) == oldValue)
            m_tabs->setTabText(i, newValue);
    }
}

// ---- script and dialogs ----

void ReportDesignWidget::slotScriptTextChanged()
{
    // Each edit is copied to the context at once, so a render or save finds the present script
    // there. Filling the editor from code comes through here too, which slotReportLoaded() allows
    // for.
    if (ScriptEngineContext *context = scriptContext())
        context->setInitScript(m_scriptEditor->toPlainText());
}

void ReportDesignWidget::slotDialogChanged(QString)
{
    // Just notes that there is something to save; the form itself is collected by storeDialogs().
    m_dialogFormsChanged = true;
}

void ReportDesignWidget::slotDialogNameChanged(QString oldName, QString newName)
{
    // Caption and stored description change together. If one kept the old name, storeDialogs()
    // would look for a dialog the context does not have.
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (m_tabs->tabText(i) == oldName)
            m_tabs->setTabText(i, newName);
    }
    if (ScriptEngineContext *context = scriptContext())
        context->renameDialogDescription(oldName, newName);
}

void ReportDesignWidget::slotDialogDeleted(QString dialogName)
{
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (m_tabs->tabText(i) == dialogName) {
            // Destroying the widget makes the tab widget drop its tab, which shifts the indexes,
            // so the loop ends here.
            delete m_tabs->widget(i);
            return;
        }
    }
}

void ReportDesignWidget::addNewDialog()
{
    ScriptEngineContext *context = scriptContext();
    if (!context)
        return;
    QString form = readResource(QStringLiteral(":/templates/templates/Dialog.ui"));
    const QString name = context->nextFreeDialogName();
    // The form's class name and the dialog's name in the script context become the same text,
    // taken from nextFreeDialogName().
    form.replace(QStringLiteral("$ClassName$"), name);
    const QByteArray description = form.toUtf8();
    // The context learns of the dialog before its tab becomes current, since that change stores
    // the open forms by name.
    context->addDialog(name, description);
    addDialogTab(name, description);
    m_dialogFormsChanged = true;
    // The new tab is the last one, behind the translations tab; a rebuild by createTabs() puts
    // dialogs between script and translations.
    m_tabs->setCurrentIndex(m_tabs->count() - 1);
    m_dialogDesignerManager->activateEditor(m_tabs->currentWidget());
}

void ReportDesignWidget::fillDialogToolBar(QToolBar *toolBar)
{
    m_dialogDesignerManager->fillToolBar(toolBar);
}

QWidget *ReportDesignWidget::designerToolWidget(DesignerTool tool)
{
    switch (tool) {
    case WidgetBox: return m_dialogDesignerManager->widgetBox();
    case ObjectInspector: return m_dialogDesignerManager->objectInspector();
    case ActionEditor: return m_dialogDesignerManager->actionEditor();
    case SignalSlotEditor: return m_dialogDesignerManager->signalSlotEditor();
    case PropertyEditor: return m_dialogDesignerManager->propertyEditor();
    case ResourceEditor: return m_dialogDesignerManager->resourcesEditor();
    }
    return nullptr;
}

// ---- the report ----

ScriptEngineContext *ReportDesignWidget::scriptContext() const
{
    // Null stands for a missing report as well as for a missing context, so callers have one value
    // to test.
    return m_report ? m_report->scriptContext() : nullptr;
}

ScriptEngineManager *ReportDesignWidget::scriptManager() const
{
    return m_report ? m_report->scriptManager() : nullptr;
}

QObject *ReportDesignWidget::datasourcesManager() const
{
    return m_report ? m_report->dataManager() : nullptr;
}

QStringList ReportDesignWidget::dataSourceNames() const
{
    DataSourceManager *manager = m_report ? m_report->dataManager() : nullptr;
    return manager ? manager->dataSourceNames() : QStringList();
}

bool ReportDesignWidget::needsSaving() const
{
    // The report's own answer counts data-source and script changes as well as the pages'.
    return m_report && (m_report->hasUnsavedChanges() || m_dialogFormsChanged || m_pagesChanged);
}

QString ReportDesignWidget::reportFileName() const
{
    return m_report ? m_report->reportFileName() : QString();
}

// Plain requests to the host: they neither prepare the report nor reset the change flags. save()
// does both around its own request.
bool ReportDesignWidget::requestHostLoad() { return m_report->requestLoad(); }
bool ReportDesignWidget::requestHostSave() { return m_report->requestSave(); }
bool ReportDesignWidget::requestHostSaveAs() { return m_report->requestSaveAs(); }

void ReportDesignWidget::prepareForOutput()
{
    if (ScriptEngineContext *context = scriptContext(); context && m_scriptEditor)
        context->setInitScript(m_scriptEditor->toPlainText());
    // No selection mark goes into a file or a render; what was selected comes back afterwards, so
    // that a band added next is linked to the band still shown selected. A save that asks for a
    // name prepares twice: the second time finds nothing selected and keeps what the first kept.
    for (int i = 0; i < m_report->pageCount(); ++i) {
        // The selection has to be gathered before clearSelection() below empties it. Each object
        // is listed once, which also keeps the list right when two preparations follow each other.
        for (QGraphicsItem *item : m_report->pageAt(i)->selectedItems()) {
            if (auto *design = dynamic_cast<BaseDesignIntf *>(item); design && !m_keptSelection.contains(design))
                m_keptSelection.append(design);
        }
    }
    m_report->clearSelection();
    // The forms are stored last but before the caller writes or renders, so edits in a dialog tab
    // that is still open go along.
    storeDialogs();
}

void ReportDesignWidget::restoreSelection()
{
    // The list holds guarded pointers: an object destroyed during the output reads as null and is
    // passed over. Clearing the list lets the next output start from the selection of that moment.
    for (const QPointer<BaseDesignIntf> &item : qAsConst(m_keptSelection)) {
        if (item)
            item->setSelected(true);
    }
    m_keptSelection.clear();
}

// The selection comes back in either case, but the change flags are reset only after a write that
// worked, so that needsSaving() stays true after a failure.
bool ReportDesignWidget::finishSave(bool written)
{
    restoreSelection();
    if (!written)
        return false;
    m_dialogFormsChanged = false;
    m_pagesChanged = false;
    m_dialogDesignerManager->setDirty(false);
    return true;
}

// An empty name means the file the report already has, which is how save() calls it. On failure
// the selection is put back and the change flags are left set.
bool ReportDesignWidget::saveToFile(const QString &fileName)
{
    prepareForOutput();
    if (!m_report->saveToFile(fileName)) {
        const QString path = fileName.isEmpty() ? m_report->reportFileName() : fileName;
        // The reason the system gave (a missing folder, a full disk), not only that it failed.
        auto *engine = dynamic_cast<ReportEnginePrivate *>(m_report);
        Dialogs::critical(this, tr("Error"), tr("The report could not be saved to \"%1\": %2")
                                                 .arg(path, engine ? engine->lastError() : QString()));
        restoreSelection();
        return false;
    }
    m_report->announceSaveFinished();
    return finishSave(true);
}

bool ReportDesignWidget::save()
{
    prepareForOutput();
    // The order decides who writes: the host may take over the save, then a known file name is
    // used, and the user is asked for a name last.
    if (m_report->requestSave())
        return finishSave(true);
    if (!m_report->reportFileName().isEmpty())
        return saveToFile(QString());
    // A new report is saved without a name only when there is nothing in it to lose.
    if (m_report->isSaved() && !needsSaving()) {
        m_report->announceSaveFinished();
        return finishSave(true);
    }
    const QString fileName = Dialogs::getSaveFileName(this, tr("Report file name"),
                                                      m_report->currentReportsDir(),
                                                      tr("Report files (*.tbxml);; All files (*)"));
    // Cancelling the file dialog counts as not saved; the change flags stay, so a caller that
    // closes the report on true does not lose it.
    if (fileName.isEmpty()) {
        restoreSelection();
        return false;
    }
    return saveToFile(fileName);
}

bool ReportDesignWidget::loadFromFile(const QString &fileName)
{
    // The tabs are not touched here. They are rebuilt in slotReportLoaded(), when the engine sends
    // loadFinished().
    if (!m_report->loadFromFile(fileName, false)) {
        // The engine says where the file could not be read and why.
        const auto *engine = dynamic_cast<ReportEnginePrivate *>(m_report);
        const QString reason = engine ? engine->lastError() : QString();
        Dialogs::critical(this, tr("Error"), reason.isEmpty() ? tr("Wrong file format") : reason);
        return false;
    }
    return true;
}

void ReportDesignWidget::slotPagesLoadFinished()
{
    // Loaded pages have not seen the designer's font and grid yet, so the settings are applied to
    // them before listeners are told.
    applySettings();
    emit loadFinished();
}

void ReportDesignWidget::slotReportLoaded()
{
    // Taken before createTabs(), which destroys this editor and makes a new one.
    const QByteArray state = m_scriptEditor ? m_scriptEditor->saveState() : QByteArray();
    createTabs();
    if (ScriptEngineContext *context = scriptContext()) {
        // Filling the editor runs slotScriptTextChanged(), which sets the script in the context
        // and could mark it as changed. Putting the old value back keeps a freshly loaded report
        // from asking to be saved.
        const bool changed = context->hasChanges();
        m_scriptEditor->setPlainText(context->initScript());
        context->setHasChanges(changed);
    }
    // The state goes back last, onto an editor that already holds the loaded script.
    m_scriptEditor->restoreState(state);
    emit loadFinished();
    m_dialogFormsChanged = false;
    m_pagesChanged = false;
}

void ReportDesignWidget::previewReport()
{
    // A report still at work is left alone, so a second click starts no second run.
    if (m_report->isBusy())
        return;
    prepareForOutput();
    // The progress dialog is off for the preview alone; the report's own setting is remembered and
    // put back afterwards.
    const bool showProgress = m_report->showsProgressDialog();
    m_report->setShowProgressDialog(false);
    m_report->previewReport(PreviewBarsUserSetting);
    m_report->setShowProgressDialog(showProgress);
    restoreSelection();
}

void ReportDesignWidget::printReport()
{
    if (m_report->isBusy())
        return;
    prepareForOutput();
    // Printing may take a while and shows the wait cursor meanwhile. The selection comes back
    // after the call, as it does for a preview.
    setCursor(Qt::WaitCursor);
    m_report->printReport(nullptr);
    setCursor(Qt::ArrowCursor);
    restoreSelection();
}

// ---- settings ----

void ReportDesignWidget::loadSettings()
{
    // Needs a settings object, while the constructor and applySettings() can do without one.
    m_settings->beginGroup(widgetGroup);
    // A key that was not stored leaves the member at its present value. The type to convert to is
    // taken from the member, so reading another setting takes one more line below.
    auto read = [this](const char *key, auto &member) {
        const QVariant value = m_settings->value(QLatin1String(key));
        if (value.isValid())
            member = value.value<std::decay_t<decltype(member)>>();
    };
    read("hGridStep", m_horizontalGridStep);
    read("vGridStep", m_verticalGridStep);
    read("defaultFont", m_defaultFont);
    read("useGrid", m_useGrid);
    read("theme", m_theme);
    read("DefaultUnits", m_defaultUnits);
    const QVariant scriptState = m_settings->value(QStringLiteral("ScriptEditorState"));
    if (scriptState.isValid() && m_scriptEditor)
        m_scriptEditor->restoreState(scriptState.toByteArray());
    // The group must be closed before applySettings(), which opens "ScriptEditor"; groups nest,
    // and the keys would otherwise be looked up under "DesignerWidget/ScriptEditor".
    m_settings->endGroup();
    applySettings();
}

void ReportDesignWidget::saveSettings()
{
    // Group and key names have to match those in loadSettings(); "DefaultUnits" is also read by
    // the constructor.
    m_settings->beginGroup(widgetGroup);
    m_settings->setValue(QStringLiteral("hGridStep"), m_horizontalGridStep);
    m_settings->setValue(QStringLiteral("vGridStep"), m_verticalGridStep);
    m_settings->setValue(QStringLiteral("defaultFont"), m_defaultFont);
    m_settings->setValue(QStringLiteral("useGrid"), m_useGrid);
    m_settings->setValue(QStringLiteral("theme"), m_theme);
    m_settings->setValue(QStringLiteral("ScriptEditorState"),
                         m_scriptEditor ? m_scriptEditor->saveState() : QByteArray());
    m_settings->setValue(QStringLiteral("DefaultUnits"), m_defaultUnits);
    m_settings->endGroup();
}

void ReportDesignWidget::applySettings()
{
    for (int i = 0; i < m_report->pageCount(); ++i) {
        if (PageItemDesignIntf *pageItem = m_report->pageAt(i)->pageItem())
            pageItem->setFont(m_defaultFont);
    }
    applyGridSteps();
    // A theme name without a style sheet is replaced for good: m_theme itself changes, so the next
    // saveSettings() stores "Default".
    if (!m_themeStyleSheets.contains(m_theme))
        m_theme = QStringLiteral("Default");
    const QString styleSheet = m_themeStyleSheets.value(m_theme);
    // The sheet is set on the parent, so it reaches the widgets around the designer too and not
    // just the tabs. The preview gets its own copy through the report.
    if (parentWidget())
        parentWidget()->setStyleSheet(styleSheet);
    m_report->setPreviewStyleSheet(styleSheet);
    // The rest is the script editor's font and indentation. Without settings, or after
    // clearReport() has dropped the editor, there is nothing to do.
    if (!m_settings || !m_scriptEditor)
        return;
    m_settings->beginGroup(QStringLiteral("ScriptEditor"));
    if (m_settings->contains(QStringLiteral("DefaultFontName")))
        m_scriptEditor->setCodeFont(QFont(m_settings->value(QStringLiteral("DefaultFontName")).toString(),
                                          m_settings->value(QStringLiteral("DefaultFontSize")).toInt()));
    if (m_settings->contains(QStringLiteral("TabIndention")))
        m_scriptEditor->setTabIndention(m_settings->value(QStringLiteral("TabIndention")).toInt());
    m_settings->endGroup();
}

void ReportDesignWidget::applyGridSteps()
{
    // "hGridStep" moves up and down: it is the page's vertical step, and "vGridStep" its
    // horizontal one. Stored settings rely on it.
    for (int i = 0; i < m_report->pageCount(); ++i) {
        PageDesignIntf *page = m_report->pageAt(i);
        // With the grid off the step is 1, not 0, because the page divides by it. With "hGridStep"
        // 5 and "vGridStep" 10 the page gets a vertical step of 5 and a horizontal one of 10.
        page->setVerticalGridStep(m_useGrid ? m_horizontalGridStep : 1);
        page->setHorizontalGridStep(m_useGrid ? m_verticalGridStep : 1);
    }
}

void ReportDesignWidget::setUseGrid(bool value)
{
    // The chosen steps stay in their members while the grid is off, so switching it on again
    // brings them back.
    m_useGrid = value;
    applyGridSteps();
}

void ReportDesignWidget::editSetting()
{
    SettingDialog dialog(this);
    dialog.setScriptSettings(m_settings);
    dialog.setHorizontalGridStep(m_horizontalGridStep);
    dialog.setVerticalGridStep(m_verticalGridStep);
    dialog.setDefaultFont(m_defaultFont);
    dialog.setSuppressMissingWarnings(m_report->suppressFieldAndVarError());
    dialog.setBaseItemPadding(m_report->baseItemPadding());

    // "Default" is put first by hand and is a key of the style sheets too; the test for names
    // already listed keeps it from appearing twice.
    QStringList themes{QObject::tr("Default")};
    for (const QString &key : m_themeStyleSheets.keys()) {
        // Translated in the same context as the names in m_themeKeys, so that the name picked in
        // the dialog can be looked up there again.
        const QString name = QObject::tr(key.toUtf8().constData());
        if (!themes.contains(name))
            themes.append(name);
    }
    dialog.fillThemes(themes, QObject::tr(m_theme.toUtf8().constData()));
    const QLocale::Language language = m_report->currentDesignerLanguage();
    dialog.fillLanguages(m_report->designerLanguages(), language);
    // The same two strings fill the list and are compared after the dialog closes, so the choice
    // is recognised in any language.
    const QString millimeters = QObject::tr("Millimeters");
    const QString inches = QObject::tr("Inches");
    dialog.fillUnits({millimeters, inches}, m_defaultUnits ? inches : millimeters);

    // Cancelling leaves the members and the report as they were, as the values are taken over
    // below this point.
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_verticalGridStep = dialog.verticalGridStep();
    m_horizontalGridStep = dialog.horizontalGridStep();
    m_defaultFont = dialog.defaultFont();
    // Used for the start page of an empty report; pages that exist keep their units.
    m_defaultUnits = dialog.chosenUnits() == millimeters ? 0 : 1;
    // Turns the shown name back into the stored one. "Default" has no entry in the map and comes
    // out of the fallback value.
    m_theme = m_themeKeys.value(dialog.chosenTheme(), QStringLiteral("Default"));
    m_report->setSuppressFieldAndVarError(dialog.suppressMissingWarnings());
    m_report->setBaseItemPadding(dialog.baseItemPadding());
    if (dialog.chosenLanguage() != language)
        m_report->setCurrentDesignerLanguage(dialog.chosenLanguage());
    // Puts the new values to use at once; saveSettings() is what stores them.
    applySettings();
}

} // namespace Tabulon
