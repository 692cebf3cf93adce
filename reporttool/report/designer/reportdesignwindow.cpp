/*
 * Builds the main window of the report designer and links its menus, toolbars and docks with the
 * central design widget. Commands run from an action through a slot to the design widget or the
 * engine; results come back as signals that refresh the inspector, the band actions, undo and
 * redo, and the title. Construction has a fixed order, because later steps use the actions, menus
 * and lists that earlier ones leave in members. A value still being typed in the inspector is
 * committed before saving, previewing or asking about changes. The engine function at the end
 * creates the window on demand and reuses it.
 */
#include "reportdesignwindow.h"

#include "aboutdialog.h"
#include "banddesignintf.h"
#include "databrowser.h"
#include "datasourcemanager.h"
#include "designelementsfactory.h"
#include "designeritemtoolbars.h"
#include "objectbrowser.h"
#include "objectinspectorwidget.h"
#include "pagedesignintf.h"
#include "reportdesignwidget.h"
#include "reportengineprivate.h"
#include "scriptbrowser.h"
#include "scriptenginecontext.h"
#include "tabulondialogs.h"
#include "xmlwriter.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QSignalMapper>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace Tabulon {

namespace {

// Only marks the text for extraction; tr(reportFilter) looks up the translation when a file dialog
// opens. The context string has to stay the qualified class name, since that is the context in
// which the class's tr searches. The double semicolon separates the two filters, so a translation
// must keep it and the patterns in brackets.
const char reportFilter[] = QT_TRANSLATE_NOOP("Tabulon::ReportDesignWindow", "Report files(*.tbxml);; All files(*)");

// Looks the title up on each call, so it follows the translator installed at that moment. A free
// function has no tr of its own and borrows that of the window class.
QString designerTitle()
{
    return ReportDesignWindow::tr("报表设计工具");
}

} // namespace

// ---- object names ----

bool ObjectNameValidator::validate(const QString &propertyName, const QVariant &value, QObject *object,
                                   QString &message)
{
    // Only objectName is checked; a value for another property, or an object that is no design
    // item, is accepted as it is.
    if (propertyName != QLatin1String("objectName"))
        return true;
    auto *item = qobject_cast<BaseDesignIntf *>(object);
    if (!item)
        return true;
    const QString name = value.toString();
    // Trimming serves this test alone: a name of three blanks is refused as empty, while a name
    // with a leading blank goes on untrimmed to the element name check.
    if (name.trimmed().isEmpty()) {
        message = QObject::tr("An object name must not be empty!");
        return false;
    }
    // The name is stored as an element name of the template.
    if (!isXmlElementName(name)) {
        message = QObject::tr("\"%1\" is not a valid object name!").arg(name);
        return false;
    }
    PageDesignIntf *page = item->page();
    // Uniqueness is judged within the item's own page, and an item without a page skips the check.
    // Finding the item itself is no clash: giving Text1 the name Text1 again passes, but another
    // item on that page asking for Text1 is refused.
    BaseDesignIntf *found = page ? page->findItemByName(name) : nullptr;
    if (found && found != item) {
        message = QObject::tr("Object with name %1 already exists!").arg(name);
        return false;
    }
    // Accepting a name also announces it, so validate is more than a query and should run once per
    // real rename. The new name is not stored here, which is why objectName() still supplies the
    // old one for the announcement.
    item->emitObjectNamePropertyChanged(item->objectName(), name);
    return true;
}

// ---- construction ----

ReportDesignWindow::ReportDesignWindow(ReportEnginePrivateInterface *report, QWidget *parent,
                                       QSettings *settings)
    : QMainWindow(parent), m_report(report), m_settings(settings)
{
    setWindowIcon(QIcon(QStringLiteral(":/report/images/kalvit.ico")));
    // The design widget comes first because the toolbars and docks built below are handed a
    // pointer to it. Its signals are connected before the panels exist, so a slot that can be
    // called this early has to test its members first, as slotActivePageChanged does.
    m_designWidget = new ReportDesignWidget(report, settings, this, this);
    setCentralWidget(m_designWidget);
    connectDesignWidget();
    // The order matters: menus and toolbars take the actions made here, the report toolbar places
    // the button made by createBandMenu, and createDocks looks up the View menu that createMenus
    // adds.
    createActions();
    createMenus();
    createBandMenu();
    createToolBars();
    createDocks();
    createStatusBar();
    if (!m_report->reportName().isEmpty())
        setWindowTitle(m_report->reportName() + QStringLiteral(" - ") + designerTitle());
    else
        setWindowTitle(designerTitle());
    m_editorKind = 0;
    applyEditorKindDocks();
    applyEditorKindToolBars();
    restoreWindowSettings();
    // Both actions are wired to toggled, so a setChecked that changes the state runs the matching
    // slot just as a click would. They are set after restoreWindowSettings so that they start from
    // the dock state it leaves.
    m_hideLeftPanelAction->setChecked(isDockAreaShown(Qt::LeftDockWidgetArea));
    m_hideRightPanelAction->setChecked(isDockAreaShown(Qt::RightDockWidgetArea));
    // This also connects the engine's signals, and slotUpdateDataBrowser uses the data browser
    // directly, so it has to come after createDocks.
    createRenderIndicator();
    updateDeletePage();
}

// Child widgets and actions go with their Qt parent. The validator was created without a parent
// and is therefore deleted by hand; the settings object is deleted only if m_ownsSettings marks it
// as belonging to this window.
ReportDesignWindow::~ReportDesignWindow()
{
    delete m_validator;
    if (m_ownsSettings)
        delete m_settings;
}

// Sets up the return path. Commands call the design widget directly, and what happens there comes
// back through these signals, so the window also keeps up with changes that did not start from one
// of its own actions.
void ReportDesignWindow::connectDesignWidget()
{
    ReportDesignWidget *w = m_designWidget;
    connect(w, &ReportDesignWidget::itemSelected, this, &ReportDesignWindow::slotItemSelected);
    connect(w, &ReportDesignWidget::itemPropertyChanged, this, &ReportDesignWindow::slotItemPropertyChanged);
    connect(w, &ReportDesignWidget::insertModeStarted, this, &ReportDesignWindow::slotInsertModeStarted);
    connect(w, &ReportDesignWidget::multiItemSelected, this, &ReportDesignWindow::slotMultiItemSelected);
    connect(w, &ReportDesignWidget::itemInserted, this, &ReportDesignWindow::slotItemInserted);
    connect(w, &ReportDesignWidget::itemInsertCanceled, this, &ReportDesignWindow::slotItemInsertCanceled);
    connect(w, &ReportDesignWidget::commandHistoryChanged, this,
            &ReportDesignWindow::slotCommandHistoryChanged);
    connect(w, &ReportDesignWidget::activePageChanged, this, &ReportDesignWindow::slotActivePageChanged);
    connect(w, &ReportDesignWidget::bandAdded, this, &ReportDesignWindow::slotBandAdded);
    connect(w, &ReportDesignWidget::bandDeleted, this, &ReportDesignWindow::slotBandDeleted);
    connect(w, &ReportDesignWidget::pageAdded, this, &ReportDesignWindow::slotPageAdded);
    connect(w, &ReportDesignWidget::pageDeleted, this, &ReportDesignWindow::slotPageDeleted);
}

// Builds the actions from a table. Each row names the member that receives the pointer, so the
// rest of the window can use plain fields. A new action needs a member, a row here and a place in
// a menu or toolbar.
void ReportDesignWindow::createActions()
{
    using W = ReportDesignWindow;
    // Bits that can be joined. Edit Mode carries Checkable | Checked, 1 + 2 = 3: the tests below
    // find bits 1 and 2 set and bit 4 clear, so it starts checkable, checked and enabled.
    enum Flags { Plain = 0, Checkable = 1, Checked = 2, Disabled = 4 };
    struct Entry
    {
        QAction *W::*member;
        const char *text;
        const char *icon;
        const char *shortcut;
        void (W::*triggered)();
        void (W::*toggled)(bool);
        int flags;
    };
    // A row fills either the triggered or the toggled column and leaves the other null. Triggered
    // comes from a click, a shortcut or trigger(), while toggled also follows a setChecked in code
    // that changes the state. That is why other methods can correct the Edit Mode button without
    // running slotEditMode.
    const Entry entries[] = {
        {&W::m_newReportAction, QT_TR_NOOP("New Report"), "newReport", "Ctrl+N", &W::slotNewReport, nullptr, Plain},
        {&W::m_newPageAction, QT_TR_NOOP("New Report Page"), "addPage", "", &W::slotNewPage, nullptr, Plain},
        {&W::m_deletePageAction, QT_TR_NOOP("Delete Report Page"), "deletePage", "", &W::slotDeletePage, nullptr,
         Disabled},
        {&W::m_editModeAction, QT_TR_NOOP("Edit Mode"), "editMode", "", &W::slotEditMode, nullptr,
         Checkable | Checked},
        {&W::m_undoAction, QT_TR_NOOP("Undo"), "undo", "Ctrl+Z", &W::slotUndo, nullptr, Disabled},
        {&W::m_redoAction, QT_TR_NOOP("Redo"), "redo", "Ctrl+Shift+Z", &W::slotRedo, nullptr, Disabled},
        {&W::m_copyAction, QT_TR_NOOP("Copy"), "copy", "Ctrl+C", &W::slotCopy, nullptr, Plain},
        {&W::m_pasteAction, QT_TR_NOOP("Paste"), "paste", "Ctrl+V", &W::slotPaste, nullptr, Plain},
        {&W::m_cutAction, QT_TR_NOOP("Cut"), "cut", "Ctrl+X", &W::slotCut, nullptr, Plain},
        {&W::m_settingsAction, QT_TR_NOOP("Settings"), "settings", "", &W::slotEditSettings, nullptr, Plain},
        {&W::m_useGridAction, QT_TR_NOOP("Use grid"), "grid", "Ctrl+G", nullptr, &W::slotUseGrid, Checkable},
        {&W::m_useMagnetAction, QT_TR_NOOP("Use magnet"), "magnet", "Ctrl+M", nullptr, &W::slotUseMagnet, Checkable},
        {&W::m_newTextItemAction, QT_TR_NOOP("Text Item"), ":/items/TextItem", "", &W::slotNewTextItem, nullptr,
         Plain},
        {&W::m_saveReportAction, QT_TR_NOOP("Save Report"), "save", "Ctrl+S", &W::slotSaveReport, nullptr, Plain},
        {&W::m_saveReportAsAction, QT_TR_NOOP("Save Report As"), "saveas", "Ctrl+Shift+S", &W::slotSaveReportAs,
         nullptr, Plain},
        {&W::m_loadReportAction, QT_TR_NOOP("Load Report"), "folder", "Ctrl+O", &W::slotLoadReport, nullptr, Plain},
        {&W::m_deleteItemAction, QT_TR_NOOP("Delete item"), "delete", "Del", &W::slotDelete, nullptr, Plain},
        {&W::m_zoomInAction, QT_TR_NOOP("Zoom In"), "zoomIn", "", &W::slotZoomIn, nullptr, Plain},
        {&W::m_zoomOutAction, QT_TR_NOOP("Zoom Out"), "zoomOut", "", &W::slotZoomOut, nullptr, Plain},
        {&W::m_previewReportAction, QT_TR_NOOP("Render Report"), "render", "Ctrl+P", &W::slotPreviewReport, nullptr,
         Plain},
        {&W::m_editLayoutModeAction, QT_TR_NOOP("Edit layouts mode"), "editlayout", "", &W::slotEditLayoutMode,
         nullptr, Checkable},
        {&W::m_addHLayoutAction, QT_TR_NOOP("Horizontal layout"), "hlayout", "", &W::slotHLayout, nullptr, Plain},
        {&W::m_addVLayoutAction, QT_TR_NOOP("Vertical layout"), "vlayout", "", &W::slotVLayout, nullptr, Plain},
        {&W::m_hideLeftPanelAction, QT_TR_NOOP("Hide left panel | Alt+L"), "hideLeftPanel", "Alt+L", nullptr,
         &W::slotHideLeftPanel, Checkable},
        {&W::m_hideRightPanelAction, QT_TR_NOOP("Hide right panel | Alt+R"), "hideRightPanel", "Alt+R", nullptr,
         &W::slotHideRightPanel, Checkable},
        {&W::m_deleteDialogAction, QT_TR_NOOP("Delete dialog"), ":/report//images/deleteDialog", "",
         &W::slotDeleteDialog, nullptr, Plain},
        {&W::m_addNewDialogAction, QT_TR_NOOP("Add new dialog"), ":/report//images/addDialog", "",
         &W::slotAddNewDialog, nullptr, Plain},
        {&W::m_lockSelectedItemsAction, QT_TR_NOOP("Lock selected items"), "lock", "Ctrl+L",
         &W::slotLockSelectedItems, nullptr, Plain},
        {&W::m_unlockSelectedItemsAction, QT_TR_NOOP("Unlock selected items"), "unlock", "Ctrl+Shift+L",
         &W::slotUnlockSelectedItems, nullptr, Plain},
        {&W::m_selectOneLevelItemsAction, QT_TR_NOOP("Select one level items"), "selectOneLevel", "Ctrl+A",
         &W::slotSelectOneLevelItems, nullptr, Plain},
    };
    for (const Entry &entry : entries) {
        const QString icon = QLatin1String(entry.icon);
        auto *action = new QAction(tr(entry.text), this);
        // A name starting with a colon is already a full resource path and is used unchanged;
        // another name gets the common prefix, so "save" becomes ":/report/images/save".
        if (!icon.isEmpty())
            action->setIcon(QIcon(icon.startsWith(QLatin1Char(':')) ? icon : QStringLiteral(":/report/images/") + icon));
        if (*entry.shortcut)
            action->setShortcut(QKeySequence(QLatin1String(entry.shortcut)));
        action->setCheckable(entry.flags & Checkable);
        action->setChecked(entry.flags & Checked);
        action->setEnabled(!(entry.flags & Disabled));
        // Connecting after the start state is set keeps the setChecked above from reaching a slot
        // while the window is half built. The else branch relies on a row without a triggered slot
        // having a toggled one.
        if (entry.triggered)
            connect(action, &QAction::triggered, this, entry.triggered);
        else
            connect(action, &QAction::toggled, this, entry.toggled);
        this->*entry.member = action;
    }
    // The text item has its own slot but is filed under its type name like the other items, so
    // slotItemInserted and slotItemInsertCanceled can release its button by the name they receive.
    m_itemActions.insert(QStringLiteral("TextItem"), m_newTextItemAction);
}

void ReportDesignWindow::createMenus()
{
    QMenu *file = menuBar()->addMenu(tr("File"));
    file->addActions({m_newReportAction, m_loadReportAction, m_saveReportAction, m_saveReportAsAction,
                      m_previewReportAction});
    m_recentFilesMenu = file->addMenu(tr("Recent Files"));
    // The mapper turns a click on a recent file into the string mapped to that entry, so all
    // entries can share slotLoadRecentFile. The submenu has no entries yet and therefore starts
    // disabled.
    m_recentFilesMapper = new QSignalMapper(this);
    connect(m_recentFilesMapper, &QSignalMapper::mappedString, this, &ReportDesignWindow::slotLoadRecentFile);
    m_recentFilesMenu->setEnabled(false);

    QMenu *edit = menuBar()->addMenu(tr("Edit"));
    edit->addActions({m_redoAction, m_undoAction, m_copyAction, m_pasteAction, m_cutAction, m_settingsAction});
    edit->addSeparator();
    edit->addActions({m_lockSelectedItemsAction, m_unlockSelectedItemsAction, m_selectOneLevelItemsAction});
    // The View menu is filled when the docks exist.
    menuBar()->addMenu(tr("View"))->setObjectName(QStringLiteral("viewMenu"));
}

// Creates one action per band type and files it in m_bandActions under that type. Several slots
// use value(type) directly, so every type they name must keep its row here. The mapper turns a
// click into the type number that slotNewBand receives.
void ReportDesignWindow::createBandMenu()
{
    m_bandButton = new QToolButton(this);
    m_bandButton->setPopupMode(QToolButton::InstantPopup);
    m_bandButton->setIcon(QIcon(QStringLiteral(":/report/images/addBand")));
    m_bandButton->setToolTip(tr("Report bands"));
    m_bandMapper = new QSignalMapper(this);
    auto *menu = new QMenu(m_bandButton);
    struct Band
    {
        const char *text;
        int type;
        bool enabled;
        const char *icon;
    };
    // The enabled column is the state with no band selected. The seven false rows are the same
    // types that slotItemSelected switches off before it looks at the selected band, so a type
    // added as dependent belongs in both places.
    const Band bands[] = {
        {QT_TR_NOOP("Report Header"), BandDesignIntf::ReportHeader, true, "bandReportHeader"},
        {QT_TR_NOOP("Report Footer"), BandDesignIntf::ReportFooter, true, "bandReportFooter"},
        {QT_TR_NOOP("Page Header"), BandDesignIntf::PageHeader, true, "bandPageHeader"},
        {QT_TR_NOOP("Page Footer"), BandDesignIntf::PageFooter, true, "bandPageFooter"},
        {QT_TR_NOOP("Data"), BandDesignIntf::Data, true, "bandData"},
        {QT_TR_NOOP("Data Header"), BandDesignIntf::DataHeader, false, "bandDataHeader"},
        {QT_TR_NOOP("Data Footer"), BandDesignIntf::DataFooter, false, "bandDataFooter"},
        {QT_TR_NOOP("SubDetail"), BandDesignIntf::SubDetailBand, false, "bandSubDetail"},
        {QT_TR_NOOP("SubDetailHeader"), BandDesignIntf::SubDetailHeader, false, "bandSubDetailHeader"},
        {QT_TR_NOOP("SubDetailFooter"), BandDesignIntf::SubDetailFooter, false, "bandSubDetailFooter"},
        {QT_TR_NOOP("GroupHeader"), BandDesignIntf::GroupHeader, false, "bandGroupHeader"},
        {QT_TR_NOOP("GroupFooter"), BandDesignIntf::GroupFooter, false, "bandGroupFooter"},
        {QT_TR_NOOP("Tear-off Band"), BandDesignIntf::TearOffBand, true, "bandTearOff"},
    };
    for (const Band &band : bands) {
        auto *action = new QAction(QIcon(QStringLiteral(":/report/images/") + QLatin1String(band.icon)),
                                   tr(band.text), this);
        action->setEnabled(band.enabled);
        connect(action, &QAction::triggered, m_bandMapper, qOverload<>(&QSignalMapper::map));
        m_bandMapper->setMapping(action, band.type);
        menu->addAction(action);
        m_bandActions.insert(band.type, action);
    }
    m_bandButton->setMenu(menu);
    // slotNewBand also has a string overload, so the bare method name would be ambiguous;
    // qOverload picks the int one.
    connect(m_bandMapper, &QSignalMapper::mappedInt, this, qOverload<int>(&ReportDesignWindow::slotNewBand));
}

// Adds a button for each element type that the factory lists with the tag Item, compared without
// regard to case. Types registered there later get a button with no change here.
void ReportDesignWindow::createItemActions(QToolBar *toolBar)
{
    const QMap<QString, ElementAttributes> &types = DesignElementsFactory::instance().attribsMap();
    for (auto it = types.cbegin(); it != types.cend(); ++it) {
        if (it.value().tag.compare(QLatin1String("Item"), Qt::CaseInsensitive) != 0)
            continue;
        auto *action = new QAction(QObject::tr(it.value().alias.toUtf8().constData()), this);
        // The type name travels in the whatsThis text: slotItemActionCliked serves all these
        // buttons and reads from the clicked one which element to insert. Putting help text here
        // would break insertion.
        action->setWhatsThis(it.key());
        action->setIcon(QIcon(QStringLiteral(":/items/") + it.key()));
        connect(action, &QAction::triggered, this, &ReportDesignWindow::slotItemActionCliked);
        toolBar->addAction(action);
        m_itemActions.insert(it.key(), action);
    }
}

void ReportDesignWindow::createToolBars()
{
    auto *mainTools = new QToolBar(tr("Main Tools"), this);
    // Qt's saveState and restoreState find toolbars and docks by object name, so a layout stored
    // that way no longer applies to a bar whose name changes. The same holds for the other names
    // set below.
    mainTools->setObjectName(QStringLiteral("mainTools"));
    mainTools->setIconSize(QSize(16, 16));
    mainTools->setAllowedAreas(Qt::LeftToolBarArea | Qt::RightToolBarArea | Qt::TopToolBarArea);
    mainTools->setFloatable(false);
    mainTools->addActions({m_newReportAction, m_loadReportAction, m_saveReportAction});
    mainTools->addSeparator();
    mainTools->addAction(m_settingsAction);
    mainTools->addSeparator();
    mainTools->addActions({m_newPageAction, m_deletePageAction, m_addNewDialogAction});
    mainTools->addSeparator();
    mainTools->addActions({m_copyAction, m_pasteAction, m_cutAction, m_undoAction, m_redoAction});
    mainTools->addSeparator();
    mainTools->addActions({m_zoomInAction, m_zoomOutAction});
    mainTools->addSeparator();
    mainTools->addAction(m_previewReportAction);
    addToolBar(Qt::TopToolBarArea, mainTools);

    m_fontEditor = new FontEditorWidgetForDesigner(m_designWidget, tr("Font"), this);
    m_fontEditor->setObjectName(QStringLiteral("fontTools"));
    m_fontEditor->setIconSize(mainTools->iconSize());
    addToolBar(Qt::TopToolBarArea, m_fontEditor);
    m_textAlignmentEditor = new TextAlignmentEditorWidgetForDesigner(m_designWidget, tr("Text alignment"), this);
    m_textAlignmentEditor->setObjectName(QStringLiteral("textAlignmentTools"));
    m_textAlignmentEditor->setIconSize(mainTools->iconSize());
    addToolBar(Qt::TopToolBarArea, m_textAlignmentEditor);
    m_itemsAlignmentEditor = new ItemsAlignmentEditorWidget(m_designWidget, tr("Items alignment"), this);
    m_itemsAlignmentEditor->setObjectName(QStringLiteral("itemsAlignmentTools"));
    m_itemsAlignmentEditor->setIconSize(mainTools->iconSize());
    // Inserting each time before the same action keeps the order of the calls: grid, magnet,
    // separator, then the editor's own actions. If the editor had none, first would be null and Qt
    // would append instead.
    QAction *first = m_itemsAlignmentEditor->actions().value(0);
    m_itemsAlignmentEditor->insertAction(first, m_useGridAction);
    m_itemsAlignmentEditor->insertAction(first, m_useMagnetAction);
    m_itemsAlignmentEditor->insertSeparator(first);
    addToolBar(Qt::TopToolBarArea, m_itemsAlignmentEditor);
    m_bordersEditor = new ItemsBordersEditorWidgetForDesigner(m_designWidget, tr("Borders"), this);
    m_bordersEditor->setObjectName(QStringLiteral("itemsBorderTools"));
    m_bordersEditor->setIconSize(mainTools->iconSize());
    addToolBar(Qt::TopToolBarArea, m_bordersEditor);

    auto *reportTools = new QToolBar(tr("Report Tools"), this);
    reportTools->setObjectName(QStringLiteral("reportTools"));
    reportTools->setIconSize(QSize(24, 24));
    reportTools->addAction(m_editModeAction);
    reportTools->addWidget(m_bandButton);
    reportTools->addAction(m_newTextItemAction);
    createItemActions(reportTools);
    reportTools->addSeparator();
    reportTools->addActions({m_addHLayoutAction, m_addVLayoutAction});
    reportTools->addSeparator();
    reportTools->addAction(m_deleteItemAction);
    // An empty stretching widget takes up the free length of the bar and pushes the two panel
    // buttons to its far end.
    auto *spacer = new QWidget(reportTools);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    reportTools->addWidget(spacer);
    reportTools->addActions({m_hideLeftPanelAction, m_hideRightPanelAction});
    addToolBar(Qt::LeftToolBarArea, reportTools);

    // Collected apart from the dialog toolbar that createDocks makes, so that the report bars can
    // be handled as one group.
    m_reportToolBars = {mainTools, m_fontEditor, m_textAlignmentEditor, m_itemsAlignmentEditor,
                        m_bordersEditor, reportTools};
}

// Places content in a dock with a fixed object name. setWidget makes the dock the parent of
// content, so the window passed as its first parent no longer owns it directly.
QDockWidget *ReportDesignWindow::makeDock(const QString &title, const QString &name,
                                          Qt::DockWidgetArea area, QWidget *content)
{
    auto *dock = new QDockWidget(title, this);
    dock->setObjectName(name);
    dock->setWidget(content);
    addDockWidget(area, dock);
    return dock;
}

void ReportDesignWindow::createDocks()
{
    m_inspector = new ObjectInspectorWidget(this);
    m_validator = new ObjectNameValidator;
    m_inspector->setValidator(m_validator);
    m_inspector->setGroupByClass(false);
    m_inspector->slotTranslatePropertiesChecked(true);
    m_inspector->setAlternatingRowColors(true);
    // With grouping by class off, the expand arrows are shown so that rows with children can be
    // opened. The selection slots expand the first level themselves only when grouping is on.
    m_inspector->setRootIsDecorated(!m_inspector->groupByClass());
    auto *inspectorHolder = new QWidget(this);
    auto *inspectorLayout = new QVBoxLayout(inspectorHolder);
    inspectorLayout->setContentsMargins(0, 0, 0, 0);
    inspectorLayout->addWidget(m_inspector);
    QDockWidget *inspectorDock =
        makeDock(tr("Object Inspector"), QStringLiteral("objectInspector"), Qt::LeftDockWidgetArea, inspectorHolder);

    m_dataBrowser = new DataBrowser(this);
    m_dataBrowser->setSettings(designerSettings());
    m_dataBrowser->setMainWindow(this);
    m_dataBrowser->setDesignWidget(m_designWidget);
    QDockWidget *dataDock = makeDock(tr("Data Browser"), QStringLiteral("dataDoc"), Qt::LeftDockWidgetArea,
                                     m_dataBrowser);
    m_scriptBrowser = new ScriptBrowser(this);
    m_scriptBrowser->setDesignWidget(m_designWidget);
    m_scriptBrowser->fillDialogsTree();
    QDockWidget *scriptDock = makeDock(tr("Script Browser"), QStringLiteral("scriptDoc"),
                                       Qt::LeftDockWidgetArea, m_scriptBrowser);
    m_objectBrowser = new ObjectBrowser(this);
    m_objectBrowser->setMainWindow(this);
    m_objectBrowser->setDesignWidget(m_designWidget);
    QDockWidget *structureDock = makeDock(tr("Report structure"), QStringLiteral("structureDoc"),
                                          Qt::RightDockWidgetArea, m_objectBrowser);
    // The order is fixed, because the slotShow methods address these docks by index: 0 object
    // inspector, 1 data browser, 2 script browser, 3 report structure. A further dock belongs at
    // the end.
    m_reportDocks = {inspectorDock, dataDock, scriptDock, structureDock};

    struct Tool
    {
        const char *title;
        const char *name;
        Qt::DockWidgetArea area;
        DesignerTool tool;
    };
    // These panels get their content from the design widget. The name ObjectInspector differs from
    // the report dock's objectInspector only in the case of one letter. Object names compare
    // case-sensitively, so the two stay distinct; equal names would leave Qt unable to tell the
    // docks apart when it restores a layout.
    const Tool tools[] = {
        {QT_TR_NOOP("Widget Box"), "WidgetBox", Qt::LeftDockWidgetArea, WidgetBox},
        {QT_TR_NOOP("Property Editor"), "PropertyEditor", Qt::RightDockWidgetArea, PropertyEditor},
        {QT_TR_NOOP("Object Inspector"), "ObjectInspector", Qt::RightDockWidgetArea, ObjectInspector},
        {QT_TR_NOOP("Action Editor"), "ActionEditor", Qt::BottomDockWidgetArea, ActionEditor},
        {QT_TR_NOOP("SignalSlot Editor"), "SignalSlotEditor", Qt::BottomDockWidgetArea, SignalSlotEditor},
        {QT_TR_NOOP("Resource Editor"), "ResourceEditor", Qt::BottomDockWidgetArea, ResourceEditor},
    };
    for (const Tool &tool : tools) {
        QDockWidget *dock = makeDock(tr(tool.title), QLatin1String(tool.name), tool.area,
                                     m_designWidget->designerToolWidget(tool.tool));
        m_dialogDocks.append(dock);
        // A bottom dock is in both lists: of the six tools here, three also go into m_bottomDocks.
        if (tool.area == Qt::BottomDockWidgetArea)
            m_bottomDocks.append(dock);
    }

    auto *dialogTools = new QToolBar(tr("Dialog Designer Tools"), this);
    dialogTools->setObjectName(QStringLiteral("DialogDesignerTools"));
    // These are the same action objects as on the main toolbar, so disabling one, as
    // slotPreviewReport does, shows in both bars.
    dialogTools->addActions({m_saveReportAction, m_previewReportAction});
    dialogTools->addSeparator();
    dialogTools->addAction(m_deleteDialogAction);
    dialogTools->addSeparator();
    m_designWidget->fillDialogToolBar(dialogTools);
    addToolBar(Qt::TopToolBarArea, dialogTools);
    m_dialogToolBars = {dialogTools};

    // Found by the object name that createMenus gives the menu; the two strings must stay equal,
    // as the loop below adds its entries straight to the result.
    QMenu *view = menuBar()->findChild<QMenu *>(QStringLiteral("viewMenu"));
    struct Shown
    {
        const char *text;
        QDockWidget *dock;
        void (ReportDesignWindow::*slot)(bool);
        const char *icon;
    };
    const Shown shown[] = {
        {QT_TR_NOOP("Object Inspector"), inspectorDock, &ReportDesignWindow::slotShowObjectInspector, "property"},
        {QT_TR_NOOP("Data Browser"), dataDock, &ReportDesignWindow::slotShowDataBrowser, "databases"},
        {QT_TR_NOOP("报表结构"), structureDock, &ReportDesignWindow::slotShowStructureBrowser, "object"},
        {QT_TR_NOOP("Script Browser"), scriptDock, &ReportDesignWindow::slotShowScriptBrowser, "function"},
    };
    for (const Shown &entry : shown) {
        QAction *action =
            view->addAction(QIcon(QStringLiteral(":/report/images/") + QLatin1String(entry.icon)), tr(entry.text));
        action->setCheckable(true);
        action->setChecked(true);
        // The two connections do not feed each other. A click runs the slot that shows or hides
        // the dock, while a dock closed by its own button only corrects the check mark, because
        // setChecked does not emit triggered.
        connect(action, &QAction::triggered, this, entry.slot);
        connect(entry.dock, &QDockWidget::visibilityChanged, action, &QAction::setChecked);
        m_viewActions.insert(entry.dock, action);
    }
}

void ReportDesignWindow::createStatusBar()
{
    m_fileNameLabel = new QLabel(m_report->reportFileName(), statusBar());
    statusBar()->insertWidget(0, m_fileNameLabel);
}

// Builds the progress display in the status bar and connects the engine to it. The display is
// hidden until renderStarted and again after renderFinished, and closeEvent takes its visibility
// as the sign that a report is being rendered.
void ReportDesignWindow::createRenderIndicator()
{
    m_renderIndicator = new QWidget(statusBar());
    auto *layout = new QHBoxLayout(m_renderIndicator);
    layout->setContentsMargins(0, 0, 0, 0);
    // Ties the box to the size its layout asks for, so it follows the label as the page number
    // gets longer.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_renderedPagesLabel = new QLabel(tr("Rendered %1 pages").arg(0), m_renderIndicator);
    layout->addWidget(m_renderedPagesLabel);
    m_renderProgress_bar = new QProgressBar(m_renderIndicator);
    m_renderProgress_bar->setFormat(tr("%v pages"));
    m_renderProgress_bar->setAlignment(Qt::AlignCenter);
    m_renderProgress_bar->setMaximumWidth(100);
    m_renderProgress_bar->setMaximumHeight(QFontMetrics(statusBar()->font()).height());
    // With minimum and maximum both 0, Qt shows a busy animation instead of a share done. No total
    // is set, and the running page count goes into the label.
    m_renderProgress_bar->setRange(0, 0);
    m_renderProgress_bar->setTextVisible(true);
    layout->addWidget(m_renderProgress_bar);
    auto *cancel = new QToolButton(m_renderIndicator);
    cancel->setAutoRaise(true);
    cancel->setToolTip(tr("Cancel report rendering"));
    cancel->setIcon(QIcon(QStringLiteral(":/report/images/closebox")));
    connect(cancel, &QToolButton::clicked, this, &ReportDesignWindow::slotCancelRendering);
    layout->addWidget(cancel);
    statusBar()->addPermanentWidget(m_renderIndicator);
    m_renderIndicator->setVisible(false);

    // The engine is held through an interface type, so a cast at run time has to find the QObject
    // behind it. The signals are given as strings and matched only when connecting: a misspelt
    // name still compiles and merely logs a warning. If the cast gives null, nothing is connected
    // and the progress display stays hidden.
    if (QObject *engine = dynamic_cast<QObject *>(m_report)) {
        connect(engine, SIGNAL(datasourceCollectionLoadFinished(QString)), this,
                SLOT(slotUpdateDataBrowser(QString)));
        connect(engine, SIGNAL(renderStarted()), this, SLOT(renderStarted()));
        connect(engine, SIGNAL(renderPageFinished(int)), this, SLOT(renderPageFinished(int)));
        connect(engine, SIGNAL(renderFinished()), this, SLOT(renderFinished()));
    }
}

void ReportDesignWindow::updateTitle()
{
    setWindowTitle(m_report->reportName() + QStringLiteral(" - ") + designerTitle());
}

void ReportDesignWindow::updateUndoRedo()
{
    m_undoAction->setEnabled(m_designWidget->canUndo());
    m_redoAction->setEnabled(m_designWidget->canRedo());
}

// The last page cannot be deleted from this window: with two pages the action is on, and once one
// is deleted the count is 1 and slotPageDeleted brings it here to be switched off.
void ReportDesignWindow::updateDeletePage()
{
    m_deletePageAction->setEnabled(m_report->pageCount() > 1);
}

// ---- the engine's window interface ----

bool ReportDesignWindow::confirmSaveIfModified()
{
    // A value still being typed in the inspector is part of the report the operator sees.
    m_inspector->commitCurrentEdit();
    // The return value tells the caller whether it may let go of the current report. True means
    // that there was nothing to save, that it was saved, or that the user chose not to.
    if (!m_designWidget->needsSaving())
        return true;
    switch (Dialogs::question(this, QString(), tr("Report has been modified! Do you want save the report?"),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
                              QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        // The result of save is passed on, so a save that did not succeed stops the caller just as
        // Cancel does.
        return m_designWidget->save();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

// Shows the window and returns only after closeEvent has ended the local loop. Delete-on-close is
// switched off meanwhile because the loop is a member: deleting the window on close would destroy
// it while exec is still running. The deletion is made up for at the end, so if the attribute was
// set, neither this method nor its caller may touch the window afterwards.
void ReportDesignWindow::runModal()
{
    const bool deleteOnClose = testAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Has to be set before show, since changing the modality of a window that is already visible
    // has no effect.
    setAttribute(Qt::WA_ShowModal, true);
    restoreWindowSettings();
    show();
    m_modalLoop.exec();
    if (deleteOnClose)
        delete this;
}

// Returns as soon as the window is shown, unlike runModal, and leaves delete-on-close as it was
// set.
void ReportDesignWindow::openNonModal()
{
    restoreWindowSettings();
    show();
}

// Refuses the close while a report is being rendered, or when confirmSaveIfModified returns false.
// Both tests come before the data windows are closed and the settings written, so a refused close
// leaves those as they were.
void ReportDesignWindow::closeEvent(QCloseEvent *event)
{
    if (m_renderIndicator->isVisible()) {
        Dialogs::critical(this, tr("Attention"), tr("The rendering is in process"));
        event->ignore();
        return;
    }
    if (!confirmSaveIfModified()) {
        event->ignore();
        return;
    }
    m_dataBrowser->closeDataWindows();
    storeWindowSettings();
    QSettings *settings = designerSettings();
    settings->beginGroup(QStringLiteral("DesignerWindow"));
    settings->setValue(QStringLiteral("Geometry"), saveGeometry());
    settings->endGroup();
    // Ends the loop in which runModal waits. After openNonModal that loop is not running, and
    // there is nothing to end.
    m_modalLoop.exit(0);
    event->accept();
}

void ReportDesignWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape does the same as a click on Edit Mode and leaves insert mode through slotEditMode.
    if (event->key() == Qt::Key_Escape)
        m_editModeAction->trigger();
}

// ---- commands ----

void ReportDesignWindow::slotNewReport()
{
    if (!confirmSaveIfModified())
        return;
    m_fileNameLabel->setText(QString());
    // Settings are saved before the old report is cleared and loaded again once the new one
    // stands, so these two calls have to stay on either side of the rebuilding.
    m_designWidget->saveSettings();
    m_designWidget->clearReport();
    m_designWidget->createStartPage();
    m_designWidget->createTabs();
    m_fileNameLabel->setText(QString());
    updateUndoRedo();
    m_designWidget->slotPagesLoadFinished();
    // The old report may have switched these actions off through slotBandAdded or
    // updateUniqueBandActions; the new one starts with them on.
    for (int type : {BandDesignIntf::PageHeader, BandDesignIntf::PageFooter, BandDesignIntf::ReportHeader,
                     BandDesignIntf::ReportFooter})
        m_bandActions.value(type)->setEnabled(true);
    m_editorKind = 0;
    applyEditorKindToolBars();
    // Resets the change marks of the data and script parts, so that edits to the old report do not
    // count as changes to the new one. Either part may be absent and is then skipped.
    if (DataSourceManager *manager = m_report->dataManager())
        manager->setHasChanges(false);
    if (ScriptEngineContext *context = m_report->scriptContext())
        context->setHasChanges(false);
    m_designWidget->loadSettings();
    m_deletePageAction->setEnabled(false);
    setWindowTitle(designerTitle());
}

void ReportDesignWindow::slotNewPage()
{
    m_designWidget->addPage();
}

void ReportDesignWindow::slotDeletePage()
{
    // The action is off when one page is left; the test repeats the rule for a call that arrives
    // some other way.
    if (m_report->pageCount() > 1)
        m_designWidget->deleteCurrentPage();
}

void ReportDesignWindow::slotNewTextItem()
{
    if (m_newTextItemAction->isChecked()) {
        m_newTextItemAction->setCheckable(false);
        return;
    }
    if (!m_designWidget)
        return;
    // Shift held during the click makes slotItemInserted start the next insertion of the same
    // type. The comparison is for equality, so Shift together with Ctrl does not count.
    m_keepInserting = QApplication::keyboardModifiers() == Qt::ShiftModifier;
    m_designWidget->enterInsertMode(QStringLiteral("TextItem"));
    // The action is checkable only while inserting, so that its button looks pressed for that
    // time; slotItemInserted and slotItemInsertCanceled take the property away at the end.
    m_newTextItemAction->setCheckable(true);
    m_newTextItemAction->setChecked(true);
}

void ReportDesignWindow::slotNewBand(const QString &bandType)
{
    m_designWidget->addBand(bandType);
}

void ReportDesignWindow::slotNewBand(int bandType)
{
    m_designWidget->addBand(bandType);
}

void ReportDesignWindow::slotSaveReport()
{
    m_inspector->commitCurrentEdit();
    // On a true answer the host has dealt with the request, so the label, the recent files and the
    // title are left alone.
    if (m_designWidget->requestHostSave())
        return;
    const bool saved = m_designWidget->save();
    m_fileNameLabel->setText(m_designWidget->reportFileName());
    // A file that was not written is no file the operator may come back to.
    if (saved && !m_designWidget->reportFileName().isEmpty())
        rememberRecentFile(m_designWidget->reportFileName());
    updateTitle();
}

void ReportDesignWindow::slotSaveReportAs()
{
    m_inspector->commitCurrentEdit();
    if (m_designWidget->requestHostSaveAs())
        return;
    const QString fileName =
        Dialogs::getSaveFileName(this, tr("Report file name"), QString(), tr(reportFilter));
    if (fileName.isEmpty())
        return;
    // Only a file that was really written goes into the recent files, while the label and the
    // title are refreshed either way from what the design widget and the engine report.
    const bool saved = m_designWidget->saveToFile(fileName);
    m_fileNameLabel->setText(m_designWidget->reportFileName());
    if (saved)
        rememberRecentFile(fileName);
    updateTitle();
}

void ReportDesignWindow::loadReportFile(const QString &fileName)
{
    // Lets waiting events, such as the repaint after a file dialog closes, run before the load
    // holds up the event loop.
    QApplication::processEvents();
    // Override cursors are stacked, so this call and restoreOverrideCursor must stay paired; an
    // early return between them would leave the wait cursor on the whole application.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The old report goes before the file is read, so unsaved changes must have been asked about
    // by now; slotLoadReport does this through confirmSaveIfModified.
    m_designWidget->clearReport();
    const bool loaded = m_designWidget->loadFromFile(fileName);
    QApplication::restoreOverrideCursor();
    if (loaded) {
        m_fileNameLabel->setText(fileName);
        // The inspector may still show an object of the report that was just cleared.
        m_inspector->setObject(nullptr);
        slotCommandHistoryChanged();
        updateTitle();
        updateDeletePage();
    } else {
        // A new report, titled as one: the engine still holds the earlier report's name.
        slotNewReport();
    }
}

void ReportDesignWindow::slotLoadReport()
{
    if (!confirmSaveIfModified())
        return;
    if (m_designWidget->requestHostLoad())
        return;
    const QString fileName = Dialogs::getOpenFileName(this, tr("Report file name"),
                                                      m_report->currentReportsDir(),
                                                      tr(reportFilter));
    // An empty name means that the dialog was cancelled; up to this point the current report is
    // untouched.
    if (fileName.isEmpty())
        return;
    loadReportFile(fileName);
    rememberRecentFile(fileName);
    m_editorKind = 0;
}

// The two zoom factors are inverse: 1.2 * (1 / 1.2) = 1, so one step in and one step out return to
// the same scale. Three steps in give 1.2 * 1.2 * 1.2 = 1.728.
void ReportDesignWindow::slotZoomIn() { m_designWidget->scaleView(1.2, 1.2); }
void ReportDesignWindow::slotZoomOut() { m_designWidget->scaleView(1 / 1.2, 1 / 1.2); }

void ReportDesignWindow::slotEditMode()
{
    // Qt flips a checkable action before it emits triggered, so a click on Edit Mode while it is
    // on would switch it off. Setting it again keeps the button pressed and does not call this
    // slot a second time.
    m_editModeAction->setChecked(true);
    m_designWidget->leaveInsertMode();
}

void ReportDesignWindow::slotUndo()
{
    m_designWidget->undo();
    updateUndoRedo();
}

void ReportDesignWindow::slotRedo()
{
    m_designWidget->redo();
    updateUndoRedo();
}

void ReportDesignWindow::slotCopy() { m_designWidget->copy(); }
void ReportDesignWindow::slotPaste() { m_designWidget->paste(); }
void ReportDesignWindow::slotCut() { m_designWidget->cut(); }
void ReportDesignWindow::slotDelete() { m_designWidget->deleteSelectedItems(); }
// The check state has already been flipped when triggered arrives, so isChecked() is the mode the
// user asked for.
void ReportDesignWindow::slotEditLayoutMode() { m_designWidget->editLayoutMode(m_editLayoutModeAction->isChecked()); }
void ReportDesignWindow::slotHLayout() { m_designWidget->addHLayout(); }
void ReportDesignWindow::slotVLayout() { m_designWidget->addVLayout(); }

// ---- selection ----

void ReportDesignWindow::slotItemSelected(BaseDesignIntf *item)
{
    if (m_inspector->object() == item) {
        m_inspector->clearObjects();
        return;
    }
    // Switches off the band actions that depend on a parent band; the block below then turns on
    // those that the selected band can take. For an item that is no band the cast gives null, and
    // all seven stay off.
    for (int type : {BandDesignIntf::SubDetailBand, BandDesignIntf::SubDetailHeader,
                     BandDesignIntf::SubDetailFooter, BandDesignIntf::GroupHeader, BandDesignIntf::GroupFooter,
                     BandDesignIntf::DataHeader, BandDesignIntf::DataFooter})
        m_bandActions.value(type)->setEnabled(false);
    // Must come before setObject, because the pending value belongs to the object shown so far.
    m_inspector->commitCurrentEdit();
    m_inspector->setObject(item);
    if (m_inspector->groupByClass())
        m_inspector->expandToDepth(0);

    if (auto *band = qobject_cast<BandDesignIntf *>(item)) {
        auto enable = [this](int type, bool on) { m_bandActions.value(type)->setEnabled(on); };
        auto has = [band](BandDesignIntf::BandsType type) { return band->hasChildBandOfType(type); };
        const int type = band->bandType();
        if (type == BandDesignIntf::Data || type == BandDesignIntf::SubDetailBand) {
            enable(BandDesignIntf::SubDetailBand, true);
            enable(BandDesignIntf::GroupHeader, true);
        }
        // A group header offers a footer and a nested group header, each only until it has a child
        // of that type.
        if (type == BandDesignIntf::GroupHeader) {
            enable(BandDesignIntf::GroupFooter, !has(BandDesignIntf::GroupFooter));
            enable(BandDesignIntf::GroupHeader, !has(BandDesignIntf::GroupHeader));
        }
        if (type == BandDesignIntf::SubDetailBand) {
            enable(BandDesignIntf::SubDetailHeader, !has(BandDesignIntf::SubDetailHeader));
            enable(BandDesignIntf::SubDetailFooter, !has(BandDesignIntf::SubDetailFooter));
        }
        // Runs after the step shared by Data and SubDetail and overrides its GroupHeader setting:
        // a Data band is offered a group header only until it has one, while for a SubDetail band
        // the action stays on. A Data band with a header but no footer and no group ends with
        // SubDetail, GroupHeader and DataFooter on and DataHeader off.
        if (type == BandDesignIntf::Data) {
            enable(BandDesignIntf::DataHeader, !has(BandDesignIntf::DataHeader));
            enable(BandDesignIntf::DataFooter, !has(BandDesignIntf::DataFooter));
            enable(BandDesignIntf::GroupHeader, !has(BandDesignIntf::GroupHeader));
        }
    }
    m_fontEditor->setItem(item);
    m_textAlignmentEditor->setItem(item);
    m_bordersEditor->setItem(item);
}

// Keeps the inspector in step with changes made outside it. The signal carries only the object's
// name, so the match is by name, and changes to other objects are ignored. The old and new values
// are not needed, as the inspector is told only which property to refresh.
void ReportDesignWindow::slotItemPropertyChanged(const QString &objectName, const QString &propertyName,
                                                 const QVariant &, const QVariant &)
{
    if (m_inspector->object() && m_inspector->object()->objectName() == objectName)
        m_inspector->refreshProperty(propertyName);
}

void ReportDesignWindow::slotMultiItemSelected()
{
    m_inspector->commitCurrentEdit();
    QList<QObject *> objects;
    if (PageDesignIntf *page = m_designWidget->activePage()) {
        for (QGraphicsItem *item : page->selectedItems()) {
            // QGraphicsItem does not derive from QObject, so the cast picks out the items that are
            // both and leaves plain graphics items aside.
            if (auto *object = dynamic_cast<QObject *>(item))
                objects.append(object);
        }
    }
    // Nothing selected: nothing shown, rather than the object chosen last.
    if (objects.isEmpty())
        m_inspector->setObject(nullptr);
    else
        m_inspector->setObjects(objects);
    if (m_inspector->groupByClass())
        m_inspector->expandToDepth(0);
}

// ---- insertion ----

void ReportDesignWindow::slotItemActionCliked()
{
    // One slot serves all the buttons from createItemActions, and the sender tells which was
    // clicked. On a direct call sender() is null and nothing happens.
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    action->setCheckable(true);
    action->setChecked(true);
    m_keepInserting = QApplication::keyboardModifiers() == Qt::ShiftModifier;
    m_designWidget->enterInsertMode(action->whatsThis());
}

void ReportDesignWindow::slotInsertModeStarted()
{
    m_editModeAction->setChecked(false);
}

// Repeats or ends the insertion. If Shift was held, the same type is entered again and its button
// stays pressed. Otherwise Edit Mode is shown as on, and the type's button stops being checkable,
// which also releases it. A type without an action gives null and is skipped.
void ReportDesignWindow::slotItemInserted(PageDesignIntf *, QPointF, const QString &ItemType)
{
    if (m_keepInserting) {
        m_designWidget->enterInsertMode(ItemType);
        return;
    }
    m_editModeAction->setChecked(true);
    if (QAction *action = m_itemActions.value(ItemType))
        action->setCheckable(false);
}

// Cancelling is the way out of the Shift repeat, so the flag is cleared here and the button is
// released as after a single insertion.
void ReportDesignWindow::slotItemInsertCanceled(const QString &ItemType)
{
    m_editModeAction->setChecked(true);
    m_keepInserting = false;
    if (QAction *action = m_itemActions.value(ItemType))
        action->setCheckable(false);
}

// ---- bands and pages ----

void ReportDesignWindow::slotBandAdded(PageDesignIntf *, BandDesignIntf *band)
{
    // A band that may exist only once takes its own action away when it is added, and
    // slotBandDeleted gives it back. A band type without an action is skipped.
    if (band->isUnique())
        if (QAction *action = m_bandActions.value(band->bandType()))
            action->setEnabled(false);
}

void ReportDesignWindow::slotBandDeleted(PageDesignIntf *, BandDesignIntf *band)
{
    if (band->isUnique())
        if (QAction *action = m_bandActions.value(band->bandType()))
            action->setEnabled(true);
}

// Works the single-use band actions out afresh for the active page, since their state reflects the
// page shown before. All five are switched on, then those found on the page are switched off: with
// a page header and a data band, only PageHeader goes off, because Data is not in the list.
void ReportDesignWindow::updateUniqueBandActions()
{
    const int unique[] = {BandDesignIntf::PageHeader, BandDesignIntf::ReportHeader, BandDesignIntf::ReportFooter,
                          BandDesignIntf::TearOffBand, BandDesignIntf::PageFooter};
    for (int type : unique)
        m_bandActions.value(type)->setEnabled(true);
    PageDesignIntf *page = m_designWidget->activePage();
    if (!page || !page->pageItem())
        return;
    for (BandDesignIntf *band : page->pageItem()->bands()) {
        if (std::find(std::begin(unique), std::end(unique), int(band->bandType())) != std::end(unique))
            m_bandActions.value(band->bandType())->setEnabled(false);
    }
}

void ReportDesignWindow::slotActivePageChanged()
{
    // Called while the window is still being built, before the panels exist.
    if (!m_inspector)
        return;
    // The object shown may belong to the page being left, so the inspector is emptied first.
    m_inspector->setObject(nullptr);
    updateUndoRedo();
    // Without a page, updateUniqueBandActions would simply switch all five actions on; this test
    // leaves them as they are in that case.
    if (m_designWidget->activePage())
        updateUniqueBandActions();
    // Tested before switchEditorLayout runs, so it refers to the kind in use up to now. Kind 1 is
    // the one in which slotDeleteDialog acts.
    if (m_editorKind == 1)
        m_scriptBrowser->fillDialogsTree();
    switchEditorLayout();
}

void ReportDesignWindow::slotPageAdded(PageDesignIntf *) { updateDeletePage(); }
void ReportDesignWindow::slotPageDeleted() { updateDeletePage(); }

void ReportDesignWindow::slotCommandHistoryChanged()
{
    updateUndoRedo();
}

// Refills only the tree fed by the collection that the engine reports as loaded. The name is
// compared in lower case, so "Queries" and "queries" are the same; three collections share the
// data sources tree, and an unknown name does nothing.
void ReportDesignWindow::slotUpdateDataBrowser(const QString &collectionName)
{
    const QString name = collectionName.toLower();
    if (name == QLatin1String("connections"))
        m_dataBrowser->fillConnectionsTree();
    else if (name == QLatin1String("queries") || name == QLatin1String("subqueries")
             || name == QLatin1String("subproxies"))
        m_dataBrowser->fillDataSourcesTree();
    else if (name == QLatin1String("variables"))
        m_dataBrowser->fillVariablesTree();
}

// ---- output ----

void ReportDesignWindow::slotTest() {}

void ReportDesignWindow::slotPrintReport()
{
    // Unlike loadReportFile, this changes the cursor of this window alone and ends by setting an
    // arrow, not by restoring the earlier cursor.
    setCursor(Qt::WaitCursor);
    m_designWidget->printReport();
    setCursor(Qt::ArrowCursor);
}

void ReportDesignWindow::slotPreviewReport()
{
    m_inspector->commitCurrentEdit();
    // The action stays off until previewReport returns, so a second Ctrl+P cannot start another
    // preview from within the first if events are handled meanwhile.
    m_previewReportAction->setDisabled(true);
    m_designWidget->previewReport();
    m_previewReportAction->setDisabled(false);
}

void ReportDesignWindow::renderStarted()
{
    m_renderIndicator->setVisible(true);
}

void ReportDesignWindow::renderPageFinished(int renderedPageCount)
{
    // The number is shown as it arrives; the window keeps no count of its own.
    m_renderedPagesLabel->setText(tr("Rendered %1 pages").arg(renderedPageCount));
}

void ReportDesignWindow::renderFinished()
{
    // Hiding the display also lets closeEvent accept a close again.
    m_renderIndicator->setVisible(false);
}

// Only passes the request on. The progress display stays up, and closing stays barred, until the
// engine reports renderFinished. The argument is the checked state that clicked sends along, and
// it is ignored.
void ReportDesignWindow::slotCancelRendering(bool)
{
    m_report->cancelRender();
}

void ReportDesignWindow::slotShowAbout()
{
    AboutDialog about(this);
    about.exec();
}

// ---- docks and settings ----

void ReportDesignWindow::slotShowDataBrowser(bool show) { m_reportDocks.value(1)->setVisible(show); }
// The index must match the order in which createDocks fills m_reportDocks. Showing or hiding the
// dock then emits visibilityChanged, which brings the menu's check mark into line.
void ReportDesignWindow::slotShowObjectInspector(bool show) { m_reportDocks.value(0)->setVisible(show); }
void ReportDesignWindow::slotShowStructureBrowser(bool show) { m_reportDocks.value(3)->setVisible(show); }
void ReportDesignWindow::slotShowScriptBrowser(bool show) { m_reportDocks.value(2)->setVisible(show); }

void ReportDesignWindow::slotEditSettings() { m_designWidget->editSetting(); }
// Wired to toggled, so a setChecked on the grid action in code reaches the design widget just as a
// click does. The same holds for the magnet.
void ReportDesignWindow::slotUseGrid(bool value) { m_designWidget->setUseGrid(value); }
void ReportDesignWindow::slotUseMagnet(bool value) { m_designWidget->setUseMagnet(value); }
void ReportDesignWindow::slotFilterTextChanged(const QString &) {}

void ReportDesignWindow::slotDeleteDialog()
{
    // Dialogs are deleted only in editor kind 1; in another kind, or without a script context, the
    // command does nothing.
    if (m_editorKind != 1)
        return;
    if (ScriptEngineContext *context = m_report->scriptContext())
        context->deleteDialog(m_designWidget->activeDialogName());
}

void ReportDesignWindow::slotAddNewDialog() { m_designWidget->addNewDialog(); }
void ReportDesignWindow::slotLockSelectedItems() { m_designWidget->lockSelectedItems(); }
void ReportDesignWindow::slotUnlockSelectedItems() { m_designWidget->unlockSelectedItems(); }
void ReportDesignWindow::slotSelectOneLevelItems() { m_designWidget->selectOneLevelItems(); }

} // namespace Tabulon

// ---- the engine's designer ----

namespace Tabulon {

// Creates the designer window on the first call and returns the same one for as long as
// m_designerWindow is set. The window deletes itself when closed; runModal suspends this and does
// the deletion itself.
QWidget *ReportEnginePrivate::designerWindowInstance()
{
    if (!m_designerWindow) {
        // The parent is whichever window is active at this moment, and it may be null.
        auto *window = new ReportDesignWindow(this, QApplication::activeWindow(), settings());
        m_designerWindow = window;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setRenderProgressFlag(showsProgressDialog());
    }
    // Stands outside the condition so that the data source model is brought up to date for a
    // reused window as well.
    dataManager()->updateDatasourceModel();
    return m_designerWindow;
}

} // namespace Tabulon
