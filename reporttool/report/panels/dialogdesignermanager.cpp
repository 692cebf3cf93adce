/*
 * Embeds Qt Designer in the program: one form editor core, its tool windows, its editing-mode
 * actions and a page for each dialog opened. The constructor needs its order, since the plugins,
 * the mode actions and the tool windows all work on the core, and addPluginActions extends the
 * action group made by createModeActions. Each new page gets a form window from the core's form
 * window manager, and its signals are passed on as the manager's own. Pages and tool windows
 * report their destruction to one slot, which keeps both lists free of dangling pointers.
 */
#include "dialogdesignermanager.h"

#include "dialogdesigner.h"
#include "formeditordialogs.h"
#include "formhost.h"

#include <QtDesigner/QDesignerActionEditorInterface>
#include <QtDesigner/QDesignerComponents>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerFormEditorPluginInterface>
#include <QtDesigner/QDesignerFormWindowInterface>
#include <QtDesigner/QDesignerFormWindowManagerInterface>
#include <QtDesigner/QDesignerIntegration>
#include <QtDesigner/QDesignerObjectInspectorInterface>
#include <QtDesigner/QDesignerPropertyEditorInterface>
#include <QtDesigner/QDesignerWidgetBoxInterface>

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QPluginLoader>
#include <QToolBar>

namespace Tabulon {

namespace {

// Where toolWindows keeps each tool window.
enum ToolIndex {
    // The values are positions in m_toolWindows, so their order must match the order of the
    // addToolWindow calls in createToolWindows. A new window needs its entry at the same place in
    // both, ahead of ToolCount.
    WidgetBoxIndex,
    ObjectInspectorIndex,
    PropertyEditorIndex,
    SignalSlotEditorIndex,
    ResourceEditorIndex,
    ActionEditorIndex,
    ToolCount
};

// Picks an icon by the object name of a plugin's action. The strings must match those names
// exactly, including the single leading underscore of the tab order one; an unknown name gives a
// null icon.
QIcon pluginIcon(const QString &actionName)
{
    if (actionName == QLatin1String("__qt_edit_signals_slots_action"))
        return QIcon(QStringLiteral(":/images/images/signalslottool.png"));
    if (actionName == QLatin1String("__qt_edit_buddies_action"))
        return QIcon(QStringLiteral(":/images/images/buddytool.png"));
    if (actionName == QLatin1String("_qt_edit_tab_order_action"))
        return QIcon(QStringLiteral(":/images/images/tabordertool.png"));
    return QIcon();
}

QAction *withIcon(QAction *action, const QString &icon)
{
    action->setIcon(QIcon(icon));
    return action;
}

} // namespace

DialogDesignerManager::DialogDesignerManager(QObject *parent) : QObject(parent)
{
    QDesignerComponents::initializeResources();
    m_formEditor = QDesignerComponents::createFormEditor(this);
    m_formEditor->setDialogGui(new FormEditorDialogs);
    QDesignerComponents::initializePlugins(m_formEditor);
    QDesignerComponents::createTaskMenu(m_formEditor, this);
    createModeActions();
    addPluginActions();
    createToolWindows();
    // The form windows rely on the integration: it must exist before the first one is made.
    m_integration = new QDesignerIntegration(m_formEditor, this);
    m_formEditor->setIntegration(m_integration);
}

DialogDesignerManager::~DialogDesignerManager()
{
    // The pages outlive the manager in the design widget's tabs, but their form windows cannot
    // outlive the core they were made by.
    const QList<DialogDesigner *> editors = m_editors;
    // Deleting null does nothing, so a page whose form is already gone needs no check.
    for (DialogDesigner *editor : editors)
        delete editor->formWindow();
    const QVector<QWidget *> toolWindows = m_toolWindows;
    // Each deletion runs slotObjectDestroyed, which writes null into m_toolWindows; the loop
    // therefore walks a copy. Entries that are already null are harmless.
    for (QWidget *window : toolWindows)
        delete window;
    // Both are children of the manager and would go with it anyway. Deleting them here fixes the
    // order: after the form and tool windows, and the integration ahead of the core it was given.
    delete m_integration;
    delete m_formEditor;
}

void DialogDesignerManager::createModeActions()
{
    m_editWidgetsAction = new QAction(QIcon(QStringLiteral(":/images/images/widgettool.png")),
                                      tr("Edit Widgets"), this);
    // There is nothing to edit yet; slotActiveFormWindowChanged enables the action when the first
    // form becomes active.
    m_editWidgetsAction->setEnabled(false);
    m_editWidgetsAction->setCheckable(true);
    m_editWidgetsAction->setChecked(true);
    connect(m_editWidgetsAction, &QAction::triggered, this, &DialogDesignerManager::slotEditWidgets);
    connect(m_formEditor->formWindowManager(), &QDesignerFormWindowManagerInterface::activeFormWindowChanged,
            this, &DialogDesignerManager::slotActiveFormWindowChanged);
    m_modeActions = new QActionGroup(this);
    // Only one editing mode can be checked at a time, and the plugins' modes join the same group.
    m_modeActions->setExclusive(true);
    m_modeActions->addAction(m_editWidgetsAction);
}

void DialogDesignerManager::addPluginActions()
{
    // The form editor's own editing modes (signals and slots, buddies, tab order) are static
    // plugins; the core's plugin manager lists them again with whatever the machine has.
    const QObjectList instances = QPluginLoader::staticInstances() + m_formEditor->pluginInstances();
    for (QObject *instance : instances) {
        auto *plugin = qobject_cast<QDesignerFormEditorPluginInterface *>(instance);
        if (!plugin)
            continue;
        // A static plugin can turn up in both lists, so it is initialized only if that has not
        // happened yet. Its action does no harm the second time either, as QActionGroup ignores an
        // action it already holds.
        if (!plugin->isInitialized())
            plugin->initialize(m_formEditor);
        QAction *action = plugin->action();
        if (!action)
            continue;
        // An exclusive group tracks its current mode through the checked state, which needs
        // checkable actions.
        action->setCheckable(true);
        action->setIcon(pluginIcon(action->objectName()));
        m_modeActions->addAction(action);
    }
}

// Creates the six tool windows without a parent, so that they can be docked elsewhere; those still
// alive at the end are deleted by the destructor. Four of them are also registered with the core
// through its setters; the signal/slot editor and the resource editor are only kept here.
void DialogDesignerManager::createToolWindows()
{
    m_toolWindows.reserve(ToolCount);
    m_widgetBox = QDesignerComponents::createWidgetBox(m_formEditor, nullptr);
    addToolWindow(m_widgetBox, tr("Widget Box"), QStringLiteral("WidgetBox"));
    m_formEditor->setWidgetBox(m_widgetBox);
    m_formEditor->setTopLevel(m_widgetBox);

    m_objectInspector = QDesignerComponents::createObjectInspector(m_formEditor, nullptr);
    addToolWindow(m_objectInspector, tr("Object Inspector"), QStringLiteral("ObjectInspector"));
    m_formEditor->setObjectInspector(m_objectInspector);

    m_propertyEditor = QDesignerComponents::createPropertyEditor(m_formEditor, nullptr);
    addToolWindow(m_propertyEditor, tr("Property Editor"), QStringLiteral("PropertyEditor"));
    m_formEditor->setPropertyEditor(m_propertyEditor);

    m_signalSlotEditor = QDesignerComponents::createSignalSlotEditor(m_formEditor, nullptr);
    addToolWindow(m_signalSlotEditor, tr("Signals && Slots Editor"), QStringLiteral("SignalsAndSlotsEditor"));

    m_resourcesEditor = QDesignerComponents::createResourceEditor(m_formEditor, nullptr);
    addToolWindow(m_resourcesEditor, tr("Resource Editor"), QStringLiteral("ResourceEditor"));

    m_actionEditor = QDesignerComponents::createActionEditor(m_formEditor, nullptr);
    addToolWindow(m_actionEditor, tr("Action Editor"), QStringLiteral("ActionEditor"));
    m_formEditor->setActionEditor(m_actionEditor);
}

void DialogDesignerManager::addToolWindow(QWidget *window, const QString &title, const QString &objectName)
{
    window->setWindowTitle(title);
    window->setObjectName(objectName);
    // The position in the list is the window's ToolIndex, so the calls must come in the order of
    // that enum.
    m_toolWindows.append(window);
    connect(window, &QObject::destroyed, this, &DialogDesignerManager::slotObjectDestroyed);
}

QWidget *DialogDesignerManager::toolWindow(int index) const
{
    // value() gives null for an index beyond the list, which also covers a call made before that
    // window was added.
    return m_toolWindows.value(index);
}

QWidget *DialogDesignerManager::widgetBox() const { return toolWindow(WidgetBoxIndex); }
QWidget *DialogDesignerManager::objectInspector() const { return toolWindow(ObjectInspectorIndex); }
QWidget *DialogDesignerManager::actionEditor() const { return toolWindow(ActionEditorIndex); }
QWidget *DialogDesignerManager::signalSlotEditor() const { return toolWindow(SignalSlotEditorIndex); }
QWidget *DialogDesignerManager::propertyEditor() const { return toolWindow(PropertyEditorIndex); }
QWidget *DialogDesignerManager::resourcesEditor() const { return toolWindow(ResourceEditorIndex); }

QWidget *DialogDesignerManager::createDialogEditor(const QString &description)
{
    QDesignerFormWindowManagerInterface *windows = m_formEditor->formWindowManager();
    QDesignerFormWindowInterface *formWindow = windows->createFormWindow(nullptr, Qt::Window);
    // Contents come before the page is made: DialogDesigner reads its dialog name from the main
    // container in its constructor, and changes caused by loading are not reported as edits
    // because nothing is connected yet.
    formWindow->setContents(description);
    windows->setActiveFormWindow(formWindow);
    // The check goes through the list because m_objectInspector itself is not cleared when the
    // window is destroyed.
    if (objectInspector())
        m_objectInspector->setFormWindow(formWindow);
    formWindow->editWidgets();

    auto *editor = new DialogDesigner(formWindow, m_formEditor);
    connect(editor, &DialogDesigner::dialogChanged, this, &DialogDesignerManager::dialogChanged);
    connect(editor, &DialogDesigner::dialogNameChanged, this, &DialogDesignerManager::dialogNameChanged);
    connect(editor, &QObject::destroyed, this, &DialogDesignerManager::slotObjectDestroyed);
    m_editors.append(editor);
    return editor;
}

QByteArray DialogDesignerManager::dialogContents(QWidget *editor) const
{
    auto *page = qobject_cast<DialogDesigner *>(editor);
    QDesignerFormWindowInterface *formWindow = page ? page->formWindow() : nullptr;
    return formWindow ? formWindow->contents().toUtf8() : QByteArray();
}

// The actions belong to the form window manager or to the mode group, not to the tool bar. An icon
// set here therefore shows wherever else the same action is used.
void DialogDesignerManager::fillToolBar(QToolBar *toolBar)
{
    QDesignerFormWindowManagerInterface *windows = m_formEditor->formWindowManager();
    toolBar->setIconSize(QSize(16, 16));
    toolBar->addAction(withIcon(windows->actionCopy(), QStringLiteral(":/report/images/copy")));
    toolBar->addAction(withIcon(windows->actionPaste(), QStringLiteral(":/report/images/paste")));
    toolBar->addAction(withIcon(windows->actionCut(), QStringLiteral(":/report/images/cut")));
    toolBar->addAction(withIcon(windows->actionUndo(), QStringLiteral(":/report/images/undo")));
    toolBar->addAction(withIcon(windows->actionRedo(), QStringLiteral(":/report/images/redo")));
    toolBar->addActions(m_modeActions->actions());
    toolBar->addAction(windows->actionHorizontalLayout());
    toolBar->addAction(windows->actionVerticalLayout());
    toolBar->addAction(windows->actionSplitHorizontal());
    toolBar->addAction(windows->actionSplitVertical());
    toolBar->addAction(windows->actionGridLayout());
    toolBar->addAction(withIcon(windows->actionFormLayout(), QStringLiteral(":/images/images/editform.png")));
    toolBar->addAction(windows->actionBreakLayout());
    toolBar->addAction(windows->actionAdjustSize());
}

void DialogDesignerManager::activateEditor(QWidget *editor)
{
    QDesignerFormWindowInterface *formWindow = nullptr;
    if (auto *page = qobject_cast<DialogDesigner *>(editor))
        formWindow = page->formWindow();
    else if (auto *host = qobject_cast<FormHost *>(editor))
        formWindow = host->formWindow();
    // Any other widget, or a page whose form is gone, leaves the active form as it was.
    if (formWindow)
        m_formEditor->formWindowManager()->setActiveFormWindow(formWindow);
}

void DialogDesignerManager::setDirty(bool dirty)
{
    for (DialogDesigner *editor : qAsConst(m_editors)) {
        if (QDesignerFormWindowInterface *formWindow = editor->formWindow())
            formWindow->setDirty(dirty);
    }
}

// Called from QObject's destructor, when the object is no longer a DialogDesigner or a tool window
// and a qobject_cast to those types would fail. Only addresses are compared.
void DialogDesignerManager::slotObjectDestroyed(QObject *object)
{
    for (int i = 0; i < m_editors.size(); ++i) {
        if (static_cast<QObject *>(m_editors.at(i)) == object) {
            m_editors.removeAt(i);
            return;
        }
    }
    // A tool window's entry is nulled instead of removed, since removal would shift the later
    // windows away from their ToolIndex. If entry 1 were removed, index 1 would return the
    // property editor as the object inspector.
    for (QWidget *&window : m_toolWindows) {
        if (static_cast<QObject *>(window) == object)
            window = nullptr;
    }
}

void DialogDesignerManager::slotEditWidgets()
{
    QDesignerFormWindowManagerInterface *windows = m_formEditor->formWindowManager();
    // The mode is switched in all forms of the core, not just the active one, so that the single
    // checked action holds for every tab.
    for (int i = 0; i < windows->formWindowCount(); ++i)
        windows->formWindow(i)->editWidgets();
}

void DialogDesignerManager::slotActiveFormWindowChanged(QDesignerFormWindowInterface *formWindow)
{
    // Null means that no form is active any more.
    if (!formWindow)
        return;
    m_editWidgetsAction->setEnabled(true);
    // Triggering runs slotEditWidgets, so activating a form puts all forms back into widget
    // editing, whatever mode was chosen before. The action is enabled first because a trigger may
    // be ignored while it is disabled.
    m_editWidgetsAction->trigger();
    m_editWidgetsAction->setChecked(true);
}

} // namespace Tabulon
