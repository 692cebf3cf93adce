// The design window's memory: a layout per editor kind, the side-panel switches, its settings and
// the recent files.
#include "reportdesignwindow.h"

#include "objectinspectorwidget.h"
#include "reportdesignwidget.h"
#include "reportengineprivate.h"
#include "tabulondialogs.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QSignalMapper>

namespace Tabulon {

namespace {

const char windowGroup[] = "DesignerWindow";
const char recentGroup[] = "RecentFiles";
// The position in this array is the editor kind, so reordering the names would hand stored layouts
// to the wrong kind.
const char *const layoutKeys[4] = {"PageEditorsState", "DialogEditorsState", "ScriptEditorsState",
                                   "TranslationEditorsState"};
const int maxRecentFiles = 10;

} // namespace

// Replaces the settings and applies them at once. Passing null makes restoreWindowSettings fall
// back on a settings object of the window's own.
void ReportDesignWindow::assignSettings(QSettings *settings)
{
    // An object handed in by a caller is left alone; only one created by designerSettings is
    // deleted.
    if (m_ownsSettings)
        delete m_settings;
    m_settings = settings;
    m_ownsSettings = false;
    restoreWindowSettings();
}

QSettings *ReportDesignWindow::designerSettings()
{
    if (!m_settings) {
        // The application name is read at this first use, so it has to be set before then for the
        // settings to land under it.
        m_settings = new QSettings(QStringLiteral("Tabulon"), QCoreApplication::applicationName());
        m_ownsSettings = true;
    }
    return m_settings;
}

// ---- layouts per editor kind ----

void ReportDesignWindow::applyEditorKindDocks()
{
    for (QDockWidget *dock : m_reportDocks)
        dock->setVisible(m_editorKind != 1);
    // This loop runs second, so a dock present in both lists would follow the dialog rule.
    for (QDockWidget *dock : m_dialogDocks)
        dock->setVisible(m_editorKind == 1);
    // Tabbing neighbours chains all docks into one group: with A, B and C the calls are (A, B) and
    // (B, C). An empty list or a single dock skips the loop.
    for (int i = 0; i + 1 < m_bottomDocks.size(); ++i)
        tabifyDockWidget(m_bottomDocks[i], m_bottomDocks[i + 1]);
    if (!m_bottomDocks.isEmpty())
        m_bottomDocks.first()->raise();
}

void ReportDesignWindow::applyEditorKindToolBars()
{
    for (QWidget *toolBar : m_reportToolBars)
        toolBar->setVisible(m_editorKind != 1);
    for (QWidget *toolBar : m_dialogToolBars)
        toolBar->setVisible(m_editorKind == 1);
}

void ReportDesignWindow::showEvent(QShowEvent *event)
{
    // The layout is applied on every show event, not just the first, and after the base class has
    // handled the event.
    QMainWindow::showEvent(event);
    if (!m_editorLayouts[m_editorKind].isEmpty()) {
        restoreState(m_editorLayouts[m_editorKind]);
    } else {
        applyEditorKindDocks();
        applyEditorKindToolBars();
    }
}

void ReportDesignWindow::switchEditorLayout()
{
    // Opens collapsed panels first; otherwise saveState would record their docks as hidden and
    // lose which of them the user had open.
    revealSidePanelDocks(true);
    // Has to come before m_editorKind changes, or the old kind's arrangement would overwrite the
    // new kind's slot. saveState identifies docks and toolbars by objectName, so these names must
    // be set and stay stable.
    m_editorLayouts[m_editorKind] = saveState();
    m_editorKind = m_designWidget->activeTabType();
    if (!m_editorLayouts[m_editorKind].isEmpty()) {
        restoreState(m_editorLayouts[m_editorKind]);
    } else {
        applyEditorKindDocks();
        applyEditorKindToolBars();
    }
    // Collapses the unchecked sides again and records visibility afresh, now from the layout just
    // applied.
    revealSidePanelDocks(false);
}

// ---- side panels ----

QList<QDockWidget *> ReportDesignWindow::docksIn(Qt::DockWidgetArea area) const
{
    QList<QDockWidget *> docks;
    for (QDockWidget *dock : findChildren<QDockWidget *>()) {
        if (dockWidgetArea(dock) == area)
            docks.append(dock);
    }
    return docks;
}

void ReportDesignWindow::hideSidePanel(Qt::DockWidgetArea area, QMap<QDockWidget *, bool> &hidden)
{
    // The record is rebuilt each time, so hiding twice with no showing in between would note every
    // dock as invisible, and showSidePanel would then bring none back.
    hidden.clear();
    for (QDockWidget *dock : docksIn(area)) {
        // isVisible must be read before hide. With dock A open and B closed the map holds A true
        // and B false, so reopening shows A alone.
        hidden.insert(dock, dock->isVisible());
        dock->hide();
    }
}

void ReportDesignWindow::showSidePanel(Qt::DockWidgetArea area, const QMap<QDockWidget *, bool> &hidden)
{
    for (QDockWidget *dock : docksIn(area)) {
        // A dock that was not recorded, such as one moved to this side while it was collapsed,
        // counts as false and is left as it is.
        if (hidden.value(dock, false))
            dock->show();
    }
}

void ReportDesignWindow::slotHideLeftPanel(bool value)
{
    if (value)
        showSidePanel(Qt::LeftDockWidgetArea, m_hiddenLeftDocks);
    else
        hideSidePanel(Qt::LeftDockWidgetArea, m_hiddenLeftDocks);
}

void ReportDesignWindow::slotHideRightPanel(bool value)
{
    if (value)
        showSidePanel(Qt::RightDockWidgetArea, m_hiddenRightDocks);
    else
        hideSidePanel(Qt::RightDockWidgetArea, m_hiddenRightDocks);
}

void ReportDesignWindow::revealSidePanelDocks(bool reveal)
{
    struct Side
    {
        QAction *action;
        Qt::DockWidgetArea area;
        QMap<QDockWidget *, bool> *hidden;
    };
    const Side sides[] = {{m_hideLeftPanelAction, Qt::LeftDockWidgetArea, &m_hiddenLeftDocks},
                          {m_hideRightPanelAction, Qt::RightDockWidgetArea, &m_hiddenRightDocks}};
    for (const Side &side : sides) {
        // An open side needs no work: its docks already stand as the user left them.
        if (side.action->isChecked())
            continue;
        if (reveal)
            showSidePanel(side.area, *side.hidden);
        else
            hideSidePanel(side.area, *side.hidden);
    }
}

bool ReportDesignWindow::isDockAreaShown(Qt::DockWidgetArea area) const
{
    for (QDockWidget *dock : docksIn(area)) {
        // isHidden looks at the dock's own state, whereas isVisible would also be false while the
        // window itself is not on screen.
        if (!dock->isHidden())
            return true;
    }
    return false;
}

// ---- settings ----

void ReportDesignWindow::restoreWindowSettings()
{
    QSettings *settings = designerSettings();
    settings->beginGroup(QLatin1String(windowGroup));
    const QVariant geometry = settings->value(QStringLiteral("Geometry"));
    if (geometry.isValid()) {
        restoreGeometry(geometry.toByteArray());
    } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Without a stored geometry the window takes 80 percent of the screen and leaves 10
        // percent on each side: on 1920 by 1080 that is 1536 by 864 at (192, 108).
        resize(int(area.width() * 0.8), int(area.height() * 0.8));
        move(int(area.width() * 0.1), int(area.height() * 0.1));
    }
    for (int kind = 0; kind < 4; ++kind) {
        const QVariant state = settings->value(QLatin1String(layoutKeys[kind]));
        if (!state.isValid())
            continue;
        // A kind that was never opened is stored as an empty array, which is valid here but still
        // leads to the default arrangement later.
        m_editorLayouts[kind] = state.toByteArray();
        if (kind == 0)
            m_editorKind = 0;
    }
    // The key is spelled the same way in storeWindowSettings; changing it on one side alone would
    // lose the stored width.
    const QVariant width = settings->value(QStringLiteral("InspectorFirsColumnWidth"));
    if (width.isValid())
        m_inspector->setColumnWidth(0, width.toInt());
    const QVariant translate = settings->value(QStringLiteral("InspectorTranslateProperties"));
    if (translate.isValid())
        m_inspector->slotTranslatePropertiesChecked(translate.toBool());
    settings->endGroup();

    settings->beginGroup(QLatin1String(recentGroup));
    const int count = settings->value(QStringLiteral("filesCount"), 0).toInt();
    const QStringList keys = settings->childKeys();
    for (int i = 0; i < count; ++i) {
        const QString nameKey = QStringLiteral("fileName%1").arg(i);
        // Stops at the first gap: with a count of 3 and no fileName2, two entries are read.
        if (!keys.contains(nameKey))
            break;
        m_recentFiles.insert(settings->value(nameKey).toString(),
                             settings->value(QStringLiteral("fileDate%1").arg(i)).toDateTime());
    }
    settings->endGroup();

    m_designWidget->loadSettings();
    // Follows loadSettings because useGrid reports the loaded value only from then on.
    m_useGridAction->setChecked(m_designWidget->useGrid());
    rebuildRecentFilesMenu();
}

void ReportDesignWindow::storeWindowSettings()
{
    QSettings *settings = designerSettings();
    settings->beginGroup(QLatin1String(windowGroup));
    // Same reason as in switchEditorLayout: the saved state must include the docks of collapsed
    // panels.
    revealSidePanelDocks(true);
    m_editorLayouts[m_editorKind] = saveState();
    for (int kind = 0; kind < 4; ++kind)
        settings->setValue(QLatin1String(layoutKeys[kind]), m_editorLayouts[kind]);
    settings->setValue(QStringLiteral("InspectorFirsColumnWidth"), m_inspector->columnWidth(0));
    settings->setValue(QStringLiteral("InspectorTranslateProperties"), m_inspector->translateProperties());
    settings->endGroup();

    settings->beginGroup(QLatin1String(recentGroup));
    // The count limits what is read back, so numbered entries left over from a longer list are
    // ignored.
    settings->setValue(QStringLiteral("filesCount"), m_recentFiles.size());
    int i = 0;
    for (auto it = m_recentFiles.cbegin(); it != m_recentFiles.cend(); ++it, ++i) {
        settings->setValue(QStringLiteral("fileName%1").arg(i), it.key());
        settings->setValue(QStringLiteral("fileDate%1").arg(i), it.value());
    }
    settings->endGroup();
    m_designWidget->saveSettings();
}

// ---- recent files ----

void ReportDesignWindow::rememberRecentFile(const QString &path)
{
    const QDateTime now = QDateTime::currentDateTime();
    // A known path just gets a new time, so reopening a file never pushes another one out.
    if (m_recentFiles.contains(path)) {
        m_recentFiles[path] = now;
    } else {
        if (m_recentFiles.size() >= maxRecentFiles) {
            // Starts from the current time and works down to the smallest stamp. With ten entries
            // stamped 09:00 to 18:00, a new path at 19:00 removes the 09:00 one.
            QDateTime oldest = now;
            for (const QDateTime &date : m_recentFiles)
                oldest = std::min(oldest, date);
            for (auto it = m_recentFiles.begin(); it != m_recentFiles.end(); ++it) {
                if (it.value() == oldest) {
                    m_recentFiles.erase(it);
                    // The iterator is invalid after erase, so the loop has to end here. Of several
                    // entries with the same time, the first by path goes.
                    break;
                }
            }
        }
        m_recentFiles.insert(path, now);
    }
    rebuildRecentFilesMenu();
}

void ReportDesignWindow::dropMissingRecentFiles()
{
    for (auto it = m_recentFiles.begin(); it != m_recentFiles.end();) {
        if (QFileInfo::exists(it.key()))
            ++it;
        else
            it = m_recentFiles.erase(it);
    }
}

void ReportDesignWindow::rebuildRecentFilesMenu()
{
    if (!m_recentFilesMenu)
        return;
    m_recentFilesMenu->clear();
    // Comes before the loop, so that files gone from the disk get no menu entry.
    dropMissingRecentFiles();
    for (auto it = m_recentFiles.cbegin(); it != m_recentFiles.cend(); ++it) {
        // The full path doubles as the action's text, and slotLoadRecentFile finds a missing
        // file's entry by comparing it. A shortened label would break that match.
        auto *action = new QAction(QIcon(QStringLiteral(":/report/images/newReport")), it.key(), this);
        // This overload of map takes no argument and looks up the sending action, hence the
        // setMapping call for each action.
        connect(action, &QAction::triggered, m_recentFilesMapper, qOverload<>(&QSignalMapper::map));
        m_recentFilesMapper->setMapping(action, it.key());
        m_recentFilesMenu->addAction(action);
    }
    m_recentFilesMenu->setEnabled(!m_recentFiles.isEmpty());
}

void ReportDesignWindow::slotLoadRecentFile(const QString &fileName)
{
    // Asked before anything else, so declining leaves the current report and the list unchanged.
    if (!confirmSaveIfModified())
        return;
    QApplication::processEvents();
    if (QFileInfo::exists(fileName)) {
        // A file that fails to load leaves a new report, as the dialog path does.
        loadReportFile(fileName);
        m_recentFiles[fileName] = QDateTime::currentDateTime();
        return;
    }
    m_recentFiles.remove(fileName);
    // actions() returns a copy of the list, so removing entries inside the loop does not disturb
    // it.
    for (QAction *action : m_recentFilesMenu->actions()) {
        if (action->text() == fileName) {
            m_recentFilesMenu->removeAction(action);
            // The action may be the one whose signal led here, so its deletion waits until control
            // is back in the event loop.
            action->deleteLater();
        }
    }
    Dialogs::information(this, tr("Warning"), tr("File \"%1\" not found!").arg(fileName));
}

} // namespace Tabulon
