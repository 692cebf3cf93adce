/*
 * Declares the widget a report designer window is built around. Callers hand it a report, settings
 * and a main window, then drive it through public methods and slots; results come back as signals,
 * so toolbars and inspectors need not know the page scenes. The private slots take in changes from
 * scenes, tabs, script and dialogs, and the members below hold the state they share: the tabs, the
 * grid and theme settings and the flags for unsaved changes. Editing commands depend on which tab
 * is current, so switching tabs changes their target.
 */
#pragma once

#include "basedesignintf.h"
#include "banddesignintf.h"

#include <QFont>
#include <QMap>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class QGraphicsView;
class QMainWindow;
class QSettings;
class QTabWidget;
class QToolBar;

namespace Tabulon {

// These must stand inside the namespace: declared outside it, the same names would be different
// types. Declarations are enough because the class uses them only through pointers.
class DataSourceManager;
class DialogDesignerManager;
class GraphicsViewZoomer;
class PageDesignIntf;
class PageView;
class ReportEnginePrivateInterface;
class ScriptEditor;
class ScriptEngineContext;
class ScriptEngineManager;
class TranslationEditor;

// The dialog designer's tool windows, by the number the design window asks for them.
enum DesignerTool {
    // Numbering starts at 1, so a zero, such as a failed toInt() gives, matches no tool. An int
    // does not convert to this enum by itself; the caller has to cast it.
    WidgetBox = 1,
    ObjectInspector = 2,
    ActionEditor = 3,
    SignalSlotEditor = 4,
    PropertyEditor = 5,
    ResourceEditor = 6
};

// The designer's hub: the open report as tabs (one per page, the script, one per dialog, the
// translations), the designer settings of group "DesignerWidget", the page scenes' signals
// relayed as its own, and the editing commands sent to the page of the current tab. It reaches the
// report only through the report interface.
class ReportDesignWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QObject *datasourcesManager READ datasourcesManager)

public:
    // The kinds of tab, as activeTabType answers them.
    enum TabType { Page = 0, Dialog = 1, Script = 2, Translations = 3 };

    // mainWindow is separate from parent, so the two may be different widgets; parent alone
    // becomes the QObject parent, which deletes this widget with itself.
    ReportDesignWidget(ReportEnginePrivateInterface *report, QSettings *settings,
                       QMainWindow *mainWindow, QWidget *parent = nullptr);
    ~ReportDesignWidget() override;

    // Null when the current tab shows no page, for example the script tab, so test the result
    // before using it.
    PageDesignIntf *activePage() const;
    QGraphicsView *activeView() const;
    int activeTabType() const;
    QString activeDialogName() const;
    BaseDesignIntf *addBand(const QString &bandType);
    BaseDesignIntf *addBand(int bandType);
    void enterInsertMode(const QString &itemType);
    void leaveInsertMode();
    bool canUndo() const;
    bool canRedo() const;
    bool needsSaving() const;
    QString reportFileName() const;
    bool requestHostLoad();
    bool requestHostSave();
    bool requestHostSaveAs();
    ScriptEngineContext *scriptContext() const;
    ScriptEngineManager *scriptManager() const;
    QStringList dataSourceNames() const;
    void scaleView(double sx, double sy);
    void setUseMagnet(bool value);
    void fillDialogToolBar(QToolBar *toolBar);
    QWidget *designerToolWidget(DesignerTool tool);
    // Typed as QObject to match the property above, which lets code read it by name without the
    // concrete class. The property has no WRITE, so setProperty cannot replace it.
    QObject *datasourcesManager() const;
    ReportEnginePrivateInterface *report() const { return m_report; }

    void clearReport();
    void createStartPage();
    void createTabs();
    void loadSettings();
    void saveSettings();
    void applySettings();
    void applyGridSteps();
    void storeDialogs();
    PageView *createPageView(PageDesignIntf *page);

    QTabWidget *tabs() const { return m_tabs; }
    ScriptEditor *scriptEditor() const { return m_scriptEditor; }
    TranslationEditor *translationEditor() const { return m_translationEditor; }
    bool useGrid() const { return m_useGrid; }
    int horizontalGridStep() const { return m_horizontalGridStep; }
    int verticalGridStep() const { return m_verticalGridStep; }
    QFont defaultFont() const { return m_defaultFont; }
    QString theme() const { return m_theme; }
    int defaultUnits() const { return m_defaultUnits; }
    // Not inline like the getters above: reading a QPointer casts down from QObject, which needs
    // the complete GraphicsViewZoomer type. The result is null once the zoomer is destroyed.
    GraphicsViewZoomer *zoomer() const;

signals:
    void insertModeStarted();
    // The types are written with their namespace because SIGNAL and SLOT connections compare
    // signatures as text; a shortened name would not match.
    void itemInserted(Tabulon::PageDesignIntf *page, QPointF pos, QString itemType);
    void itemInsertCanceled(QString itemType);
    void itemSelected(Tabulon::BaseDesignIntf *item);
    // Identifies the item by name, not by pointer, so a listener has to look it up.
    void itemPropertyChanged(QString objectName, QString propertyName, QVariant oldValue,
                             QVariant newValue);
    // Several items selected, or none: the page's selected items tell which.
    void multiItemSelected();
    void commandHistoryChanged();
    void cleared();
    void loadFinished();
    void activePageChanged();
    void activePageUpdated(Tabulon::PageDesignIntf *page);
    void bandAdded(Tabulon::PageDesignIntf *page, Tabulon::BandDesignIntf *band);
    void bandDeleted(Tabulon::PageDesignIntf *page, Tabulon::BandDesignIntf *band);
    void itemAdded(Tabulon::PageDesignIntf *page, Tabulon::BaseDesignIntf *item);
    void itemDeleted(Tabulon::PageDesignIntf *page, Tabulon::BaseDesignIntf *item);
    void pageAdded(Tabulon::PageDesignIntf *page);
    // Carries no page, unlike pageAdded, so a listener must read the remaining pages again.
    void pageDeleted();

public slots:
    // The success flag is lost when a signal runs this slot; call it directly where the outcome
    // matters.
    bool saveToFile(const QString &fileName);
    bool save();
    bool loadFromFile(const QString &fileName);
    void deleteSelectedItems();
    void connectPage(Tabulon::PageDesignIntf *page);
    void undo();
    void redo();
    void copy();
    void paste();
    void cut();
    void bringToFront();
    void sendToBack();
    void alignToLeft();
    void alignToRight();
    void alignToVCenter();
    void alignToTop();
    void alignToBottom();
    void alignToHCenter();
    void sameHeight();
    void sameWidth();
    void editLayoutMode(bool value);
    void addHLayout();
    void addVLayout();
    void setFont(QFont font);
    // Takes one flag, not a combination: AlignLeft | AlignTop gives Qt::Alignment, which does not
    // convert, so setting both axes takes two calls.
    void setTextAlign(bool horizontalAlign, Qt::AlignmentFlag alignment);
    void setBorders(Tabulon::BaseDesignIntf::BorderLines borders);
    void setBordersExt(Tabulon::BaseDesignIntf::BorderLines border, double borderWidth,
                       Tabulon::BaseDesignIntf::BorderStyle style, QString color);
    void editSetting();
    void setUseGrid(bool value);
    void previewReport();
    void printReport();
    void addPage();
    void deleteCurrentPage();
    void slotPagesLoadFinished();
    void slotDialogDeleted(QString dialogName);
    void lockSelectedItems();
    void unlockSelectedItems();
    void selectOneLevelItems();
    void addNewDialog();

private slots:
    void slotItemSelected(Tabulon::BaseDesignIntf *item);
    void slotSelectionChanged();
    void slotSceneRectChanged(QRectF);
    // QTabWidget::currentChanged, whose signature this matches, sends -1 when no tab is left, so
    // check index before using it.
    void slotCurrentTabChanged(int index);
    void slotReportLoaded();
    void slotScriptTextChanged();
    void slotItemPropertyObjectNameChanged(QString oldName, QString newName);
    void slotDialogChanged(QString);
    void slotDialogNameChanged(QString oldName, QString newName);
    void slotPagePropertyObjectNameChanged(QString oldValue, QString newValue);
    void slotTabMoved(int from, int to);

private:
    // Runs action on the active page; nothing without one.
    template <typename Action> void onActivePage(Action action) const;
    PageDesignIntf *pageOfTab(int index) const;
    int lastPageTabIndex() const;
    QString firstFreePageName() const;
    void prepareForOutput();
    void restoreSelection();
    bool finishSave(bool written);
    void addDialogTab(const QString &name, const QByteArray &description);

    // This pointer, m_dialogDesignerManager, m_tabs, m_settings and m_mainWindow have no default,
    // so the constructor must set them before anything reads them.
    ReportEnginePrivateInterface *m_report;
    ScriptEditor *m_scriptEditor = nullptr;
    TranslationEditor *m_translationEditor = nullptr;
    DialogDesignerManager *m_dialogDesignerManager;
    QTabWidget *m_tabs;
    QPointer<GraphicsViewZoomer> m_zoomer;
    QFont m_defaultFont;
    int m_verticalGridStep = 10;
    int m_horizontalGridStep = 10;
    bool m_useGrid = false;
    // Kept apart from m_pagesChanged, so code that resets the unsaved state has to clear both.
    bool m_dialogFormsChanged = false;
    // The items selected before a save or a render, selected again after it.
    QList<QPointer<BaseDesignIntf>> m_keptSelection;
    // Pages added, deleted or reordered since the report was loaded or saved.
    bool m_pagesChanged = false;
    QString m_theme = QStringLiteral("Default");
    QSettings *m_settings;
    QMap<QString, QString> m_themeStyleSheets;
    QMap<QString, QString> m_themeKeys;
    int m_defaultUnits = 0;
    QMainWindow *m_mainWindow;
    // False from the start of construction, so a slot fired before it is set can tell that set-up
    // is still running.
    bool m_ready = false;
};

} // namespace Tabulon
