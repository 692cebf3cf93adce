/*
 * Declares a report designer's main window, the narrow interface the engine drives it through, and
 * the check applied to object names. The window keeps one dock and toolbar layout per editor kind,
 * and m_editorKind selects the live one. switchEditorLayout stores the arrangement under the old
 * kind, asks the design widget for the new kind and brings back that kind's layout or a default.
 * Collapsed side panels are opened around that save, so the stored layout holds their docks as
 * they stand when open. Layouts and recent files are read from and written to one settings object.
 */
#pragma once

#include "validatorintf.h"

#include <QByteArray>
#include <QDateTime>
#include <QEventLoop>
#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QPointF>
#include <QVariant>
#include <QVector>

class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QProgressBar;
class QSettings;
class QSignalMapper;
class QToolBar;
class QToolButton;

namespace Tabulon {

class BandDesignIntf;
class BaseDesignIntf;
class DataBrowser;
class FontEditorWidgetForDesigner;
class ItemsAlignmentEditorWidget;
class ItemsBordersEditorWidgetForDesigner;
class ObjectBrowser;
class ObjectInspectorWidget;
class PageDesignIntf;
class ReportDesignWidget;
class ReportEnginePrivateInterface;
class ScriptBrowser;
class TextAlignmentEditorWidgetForDesigner;

// What the engine asks of its designer window.
class ReportDesignWindowInterface
{
public:
    virtual ~ReportDesignWindowInterface() = default;
    virtual bool confirmSaveIfModified() = 0;
    virtual void runModal() = 0;
    virtual void openNonModal() = 0;
    // The window does not take ownership of the object passed here, so it must stay alive for as
    // long as the window may read or store settings.
    virtual void assignSettings(QSettings *settings) = 0;
    // Creates a settings object on first use if none was assigned, so the caller need not check
    // the result for null.
    virtual QSettings *designerSettings() = 0;
    virtual void restoreWindowSettings() = 0;
    virtual void setRenderProgressFlag(bool value) = 0;
};

// Refuses object names the page's lookups and the template could not live with: empty names,
// names that are no XML names, and names another object of the page carries (without regard to
// case, as every lookup by name compares).
class ObjectNameValidator : public ValidatorIntf
{
public:
    bool validate(const QString &propertyName, const QVariant &value, QObject *object,
                  QString &message) override;
};

// The report designer's main window: the design widget in the middle, the designer's actions in
// menus and toolbars, the panels in docks, and a memory of layouts per editor kind, settings and
// recent files.
class ReportDesignWindow : public QMainWindow, public ReportDesignWindowInterface
{
    Q_OBJECT

public:
    ReportDesignWindow(ReportEnginePrivateInterface *report, QWidget *parent, QSettings *settings);
    ~ReportDesignWindow() override;

    bool confirmSaveIfModified() override;
    void runModal() override;
    void openNonModal() override;
    void assignSettings(QSettings *settings) override;
    QSettings *designerSettings() override;
    void restoreWindowSettings() override;
    void setRenderProgressFlag(bool value) override { m_renderProgress = value; }

    // Captures the arrangement on screen into the current kind's slot before writing, so changes
    // made since the last switch are stored too.
    void storeWindowSettings();
    // Default dock arrangement, used for a kind that has no stored layout yet. It depends on
    // m_editorKind, which must already hold the new kind.
    void applyEditorKindDocks();
    void applyEditorKindToolBars();
    // Call this after the design widget's active tab has changed: the new kind is read from the
    // widget, while m_editorKind still names the kind being left.
    void switchEditorLayout();
    // Opens (true) or collapses again (false) just the side panels whose action is unchecked. The
    // calls belong in pairs around a saveState, the opening one first.
    void revealSidePanelDocks(bool reveal);
    bool isDockAreaShown(Qt::DockWidgetArea area) const;
    void rememberRecentFile(const QString &path);
    void rebuildRecentFilesMenu();
    // Checks the disk for every remembered path, so its cost grows with slow or unreachable
    // drives.
    void dropMissingRecentFiles();

    ReportDesignWidget *designWidget() const { return m_designWidget; }
    ObjectInspectorWidget *inspector() const { return m_inspector; }
    DataBrowser *dataBrowser() const { return m_dataBrowser; }
    QMenu *recentFilesMenu() const { return m_recentFilesMenu; }
    // Refers to the live map, not a copy. Rebuilding the menu can erase entries, so do not hold
    // iterators across such a call.
    const QMap<QString, QDateTime> &recentFiles() const { return m_recentFiles; }
    QWidget *renderIndicator() const { return m_renderIndicator; }
    QLabel *fileNameLabel() const { return m_fileNameLabel; }
    QToolButton *bandButton() const { return m_bandButton; }
    // Gives null for a key that has no action, as does bandAction for an unknown band type.
    QAction *itemAction(const QString &typeKey) const { return m_itemActions.value(typeKey); }
    QAction *bandAction(int bandType) const { return m_bandActions.value(bandType); }
    int editorKind() const { return m_editorKind; }
    QVector<QDockWidget *> reportDocks() const { return m_reportDocks; }
    QVector<QDockWidget *> dialogDocks() const { return m_dialogDocks; }

public slots:
    void slotNewReport();
    void slotNewPage();
    void slotDeletePage();
    void slotNewTextItem();
    void slotNewBand(const QString &bandType);
    // With two overloads of this name, a pointer-to-member connection has to pick one through
    // qOverload.
    void slotNewBand(int bandType);
    void slotSaveReport();
    void slotSaveReportAs();
    void slotLoadReport();
    void slotZoomIn();
    void slotZoomOut();
    void slotEditMode();
    void slotUndo();
    void slotRedo();
    void slotCopy();
    void slotPaste();
    void slotCut();
    void slotDelete();
    void slotEditLayoutMode();
    void slotHLayout();
    void slotVLayout();
    // Parameter types carry the namespace because string-based connections compare signatures as
    // text, and an unqualified spelling would not match a qualified one.
    void slotItemSelected(Tabulon::BaseDesignIntf *item);
    void slotItemPropertyChanged(const QString &objectName, const QString &propertyName,
                                 const QVariant &oldValue, const QVariant &newValue);
    void slotMultiItemSelected();
    void slotInsertModeStarted();
    void slotItemInserted(Tabulon::PageDesignIntf *, QPointF, const QString &ItemType);
    void slotItemInsertCanceled(const QString &ItemType);
    void slotUpdateDataBrowser(const QString &collectionName);
    void slotCommandHistoryChanged();
    void slotTest();
    void slotPrintReport();
    void slotPreviewReport();
    void slotItemActionCliked();
    void slotBandAdded(Tabulon::PageDesignIntf *, Tabulon::BandDesignIntf *band);
    void slotBandDeleted(Tabulon::PageDesignIntf *, Tabulon::BandDesignIntf *band);
    void slotActivePageChanged();
    void renderStarted();
    void renderPageFinished(int renderedPageCount);
    void renderFinished();
    void slotShowAbout();
    // The argument runs against the name: true shows the left docks again, false hides them.
    // slotHideRightPanel works the same way.
    void slotHideLeftPanel(bool value);
    void slotHideRightPanel(bool value);
    void slotShowDataBrowser(bool show);
    void slotShowObjectInspector(bool show);
    void slotShowStructureBrowser(bool show);
    void slotShowScriptBrowser(bool show);
    void slotEditSettings();
    void slotUseGrid(bool value);
    void slotUseMagnet(bool value);
    void slotLoadRecentFile(const QString &fileName);
    void slotPageAdded(Tabulon::PageDesignIntf *);
    void slotPageDeleted();
    void slotFilterTextChanged(const QString &filter);
    void slotDeleteDialog();
    void slotAddNewDialog();
    void slotLockSelectedItems();
    void slotUnlockSelectedItems();
    void slotSelectOneLevelItems();
    void slotCancelRendering(bool);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void createActions();
    void createMenus();
    void createBandMenu();
    void createToolBars();
    void createItemActions(QToolBar *toolBar);
    void createDocks();
    QDockWidget *makeDock(const QString &title, const QString &name, Qt::DockWidgetArea area,
                          QWidget *content);
    void createStatusBar();
    void createRenderIndicator();
    void connectDesignWidget();
    void updateTitle();
    void updateUndoRedo();
    void updateDeletePage();
    void updateUniqueBandActions();
    // Fills hidden with each dock's visibility before hiding it; showSidePanel needs that same map
    // to undo the step.
    void hideSidePanel(Qt::DockWidgetArea area, QMap<QDockWidget *, bool> &hidden);
    void showSidePanel(Qt::DockWidgetArea area, const QMap<QDockWidget *, bool> &hidden);
    QList<QDockWidget *> docksIn(Qt::DockWidgetArea area) const;
    void loadReportFile(const QString &fileName);
    void setEditorKind(int kind) { m_editorKind = kind; }

    ReportEnginePrivateInterface *m_report;
    ReportDesignWidget *m_designWidget = nullptr;
    ObjectInspectorWidget *m_inspector = nullptr;
    DataBrowser *m_dataBrowser = nullptr;
    ScriptBrowser *m_scriptBrowser = nullptr;
    ObjectBrowser *m_objectBrowser = nullptr;

    QAction *m_newReportAction = nullptr;
    QAction *m_newPageAction = nullptr;
    QAction *m_deletePageAction = nullptr;
    QAction *m_editModeAction = nullptr;
    QAction *m_undoAction = nullptr;
    QAction *m_redoAction = nullptr;
    QAction *m_copyAction = nullptr;
    QAction *m_pasteAction = nullptr;
    QAction *m_cutAction = nullptr;
    QAction *m_settingsAction = nullptr;
    QAction *m_useGridAction = nullptr;
    QAction *m_useMagnetAction = nullptr;
    QAction *m_newTextItemAction = nullptr;
    QAction *m_saveReportAction = nullptr;
    QAction *m_saveReportAsAction = nullptr;
    QAction *m_loadReportAction = nullptr;
    QAction *m_deleteItemAction = nullptr;
    QAction *m_zoomInAction = nullptr;
    QAction *m_zoomOutAction = nullptr;
    QAction *m_previewReportAction = nullptr;
    QAction *m_editLayoutModeAction = nullptr;
    QAction *m_addHLayoutAction = nullptr;
    QAction *m_addVLayoutAction = nullptr;
    // Checked means the left panel is open, unchecked that it is collapsed. revealSidePanelDocks
    // relies on this reading, and on the same one for the right action.
    QAction *m_hideLeftPanelAction = nullptr;
    QAction *m_hideRightPanelAction = nullptr;
    QAction *m_deleteDialogAction = nullptr;
    QAction *m_addNewDialogAction = nullptr;
    QAction *m_lockSelectedItemsAction = nullptr;
    QAction *m_unlockSelectedItemsAction = nullptr;
    QAction *m_selectOneLevelItemsAction = nullptr;
    QHash<QString, QAction *> m_itemActions;
    QHash<int, QAction *> m_bandActions;
    QToolButton *m_bandButton = nullptr;
    QSignalMapper *m_bandMapper = nullptr;

    // Shown for every editor kind except 1, while m_dialogDocks is shown for kind 1 alone. The two
    // toolbar lists follow the same split.
    QVector<QDockWidget *> m_reportDocks;
    QVector<QDockWidget *> m_dialogDocks;
    // Order matters: neighbours are tabbed together in sequence and the first one ends up in
    // front.
    QVector<QDockWidget *> m_bottomDocks;
    QVector<QWidget *> m_reportToolBars;
    QVector<QWidget *> m_dialogToolBars;
    QHash<QDockWidget *, QAction *> m_viewActions;

    FontEditorWidgetForDesigner *m_fontEditor = nullptr;
    TextAlignmentEditorWidgetForDesigner *m_textAlignmentEditor = nullptr;
    ItemsAlignmentEditorWidget *m_itemsAlignmentEditor = nullptr;
    ItemsBordersEditorWidgetForDesigner *m_bordersEditor = nullptr;

    QLabel *m_fileNameLabel = nullptr;
    QWidget *m_renderIndicator = nullptr;
    QLabel *m_renderedPagesLabel = nullptr;
    QProgressBar *m_renderProgress_bar = nullptr;
    QEventLoop m_modalLoop;
    bool m_keepInserting = false;
    // A plain flag set through setRenderProgressFlag; the widget with the similar name is
    // m_renderProgress_bar.
    bool m_renderProgress = true;
    ObjectNameValidator *m_validator = nullptr;

    QSettings *m_settings = nullptr;
    // True just for a settings object made by designerSettings. It decides whether assignSettings
    // deletes the old object before taking a new one.
    bool m_ownsSettings = false;
    // Index into m_editorLayouts, so it has to stay within 0 to 3. Kind 1 is the one with the
    // dialog docks and toolbars.
    int m_editorKind = 0;
    // Results of saveState, one per editor kind. An empty array means that no layout is known and
    // the default arrangement applies.
    QByteArray m_editorLayouts[4];
    // Visibility of each left dock at the moment the panel was collapsed, so that reopening does
    // not bring up docks that were already closed.
    QMap<QDockWidget *, bool> m_hiddenLeftDocks;
    QMap<QDockWidget *, bool> m_hiddenRightDocks;
    // Full path to time of last use. The map sorts by path, so the menu is in path order, and the
    // times serve to find the oldest entry.
    QMap<QString, QDateTime> m_recentFiles;
    QMenu *m_recentFilesMenu = nullptr;
    // Turns the triggered menu action into the path it stands for.
    QSignalMapper *m_recentFilesMapper = nullptr;
};

} // namespace Tabulon
