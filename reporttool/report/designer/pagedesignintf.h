#pragma once

#include "banddesignintf.h"
#include "basedesignintf.h"
#include "designercommands.h"
#include "pageitemdesignintf.h"

#include <QFont>
#include <QGraphicsScene>
#include <QPointer>
#include <QSettings>
#include <QVector>

#include <functional>
#include <vector>

namespace Tabulon {

class BandDesignIntf;
class LayoutDesignIntf;
class ReportEnginePrivate;
class DataSourceManager;

// A neighbour the magnet may snap a dragged or inserted object to: its edges in its container.
struct SnapCandidate
{
    explicit SnapCandidate(BaseDesignIntf *object);
    // How much of the probe the candidate covers: the overlap along x times the overlap along y.
    double overlap(const QRectF &probe) const;

    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    BaseDesignIntf *item = nullptr;
};

// The scene on which one report page is designed: it holds the page item with its bands and
// items, creates objects by type key or band type with unique names, and records every edit as a
// command in its history. The same class shows prepared pages stacked for the preview.
class PageDesignIntf : public QGraphicsScene, public ObjectLoadingStateIntf
{
    Q_OBJECT
    Q_INTERFACES(Tabulon::ObjectLoadingStateIntf)
    Q_PROPERTY(QObject *pageItem READ pageItemObject)

public:
    explicit PageDesignIntf(QObject *parent = nullptr);
    ~PageDesignIntf() override;

    // ---- the page ----
    // The page being designed: the current prepared page when one is set, else the page item.
    PageItemDesignIntf *pageItem() const;
    QObject *pageItemObject() const;
    void fitSceneToPage();
    void setPageItem(PageItemDesignIntf::Ptr pageItem);
    void addPageItem(PageItemDesignIntf::Ptr pageItem);
    void removePageItem(PageItemDesignIntf::Ptr pageItem);
    void setPageItems(QList<PageItemDesignIntf::Ptr> pages);
    // Where pages of these sizes lie stacked one under the other in a preview, and the scene area
    // the whole stack takes.
    static QVector<QPointF> stackedPositions(const QVector<QSizeF> &sizes, QRectF *area);
    // Some pages of a longer stack in the scene, each at its place in the stack; pages shown
    // before and not among them leave the scene (their other holders keep them), and the scene
    // takes the whole stack's area.
    void setShownPageItems(const QList<PageItemDesignIntf::Ptr> &pages, const QVector<QPointF> &positions,
                           const QRectF &area);
    QList<PageItemDesignIntf::Ptr> pageItems() const { return m_reportPages; }
    void setCurrentPage(PageItemDesignIntf *page);
    int itemMode() const { return m_itemMode; }
    void setItemMode(int mode);
    void setReportOptions(ReportSettings *settings);
    ReportSettings *reportSettings() const { return m_reportSettings; }

    // ---- grid, insert mode and magnet ----
    int horizontalGridStep() const { return m_horizontalGridStep; }
    void setHorizontalGridStep(int step) { m_horizontalGridStep = step; }
    int verticalGridStep() const { return m_verticalGridStep; }
    void setVerticalGridStep(int step) { m_verticalGridStep = step; }
    bool isItemInsertMode() const { return m_insertMode; }
    void enterInsertMode(const QString &typeKey);
    void leaveInsertMode();
    bool useMagnet() const { return m_useMagnet; }
    void setUseMagnet(bool on) { m_useMagnet = on; }
    void updateMagnet(BaseDesignIntf *movingItem);
    BaseDesignIntf *magnetTarget() const { return m_magnetTarget; }
    const QVector<NamedItemPos> &positionSnapshot() const { return m_positionSnapshot; }
    const QVector<NamedItemSize> &sizeSnapshot() const { return m_sizeSnapshot; }
    bool updateInProgress() const { return m_updateInProgress; }
    void setUpdateInProgress(bool on) { m_updateInProgress = on; }

    // ---- history ----
    bool pushCommand(const CommandPtr &command, bool runCommand);
    bool canUndo() const;
    bool canRedo() const;
    bool hasChanges() const;
    int historySize() const { return m_history.size(); }

    // ---- names and lookup ----
    QString uniqueObjectName(QObject *object);
    BaseDesignIntf *findItemByName(const QString &name) const;

    // ---- creation ----
    BaseDesignIntf *createItemByKey(const QString &typeKey, BaseDesignIntf *owner = nullptr,
                                    BaseDesignIntf *parent = nullptr);
    BaseDesignIntf *createItemAt(const QString &typeKey, QPointF scenePos, QSizeF size);
    BandDesignIntf *createBandByName(const QString &bandName, QObject *owner, QGraphicsItem *parent);
    BandDesignIntf *createBandOfType(int bandType, QObject *owner, QGraphicsItem *parent);
    BandDesignIntf *bandUnderPoint(QPointF scenePos) const;
    void attachItem(BaseDesignIntf *object);
    void recordPropertyChange(const QString &objectName, const QString &propertyName,
                              const QVariant &oldValue, const QVariant &newValue);
    void setPropertyOfSelection(const char *name, const QVariant &value);
    void flashItem(BaseDesignIntf *item);

    // ---- editing the selection ----
    void changeSelectionProperty(const QString &propertyName, const QVariant &value);
    void changeSelectionTextAlignment(bool horizontal, int alignment);
    bool selectionHasBand() const;
    BaseDesignIntf *buildHLayout();
    BaseDesignIntf *buildVLayout();
    CommandPtr makeDeleteCommand(BaseDesignIntf *object);

    // ---- what the page's design objects reach through it ----
    // The report editor (the design widget) that shows the page, or null.
    QObject *reportEditor() const;
    QSettings *settings() const { return m_settings; }
    void setSettings(QSettings *settings) { m_settings = settings; }
    ReportEnginePrivate *reportEngine() const { return m_report; }
    // The engine of the report the page belongs to; preview and print scenes have none.
    void setReportEngine(ReportEnginePrivate *engine) { m_report = engine; }
    // The report's data manager; null for a page that belongs to no report.
    DataSourceManager *datasourceManager() const;
    // What the item editors are given: the page's own settings, else its report engine's.
    QSettings *designerSettings() const;

    // ---- ObjectLoadingStateIntf ----
    bool isLoading() const override { return m_loading; }
    void beginLoading() override { m_loading = true; }
    void finishLoading() override { m_loading = false; }

signals:
    void geometryChanged(QRectF newGeometry);
    void insertModeStarted();
    void itemInserted(Tabulon::PageDesignIntf *report, QPointF pos, QString ItemType);
    void itemInsertCanceled(QString ItemType);
    void itemSelected(Tabulon::BaseDesignIntf *item);
    void multiItemsSelected(QList<QObject *> *objectsList);
    void miltiItemsSelectionFinished();
    void commandHistoryChanged();
    void itemPropertyChanged(QString objectName, QString propertyName, QVariant oldValue,
                             QVariant newValue);
    void itemPropertyObjectNameChanged(QString oldName, QString newName);
    void itemAdded(Tabulon::PageDesignIntf *page, Tabulon::BaseDesignIntf *item);
    void itemRemoved(Tabulon::PageDesignIntf *page, Tabulon::BaseDesignIntf *item);
    void bandAdded(Tabulon::PageDesignIntf *page, Tabulon::BandDesignIntf *band);
    void bandRemoved(Tabulon::PageDesignIntf *page, Tabulon::BandDesignIntf *band);
    void pageUpdateFinished(Tabulon::PageDesignIntf *page);

public slots:
    BaseDesignIntf *addBand(const QString &bandType);
    BaseDesignIntf *addBand(BandDesignIntf::BandsType bandType);
    void removeBand(Tabulon::BandDesignIntf *band);
    void bandGeometryChanged(QObject *object, QRectF newGeometry, QRectF oldGeometry);
    void bandPosChanged(QObject *object, QPointF newPos, QPointF oldPos);
    void slotUpdateItemSize();
    void undo();
    void redo();
    void setToSaved();
    // The page operations the context menus call.
    void copy();
    void paste();
    void cut();
    void deleteSelected();
    void bringToFront();
    void sendToBack();
    void alignToLeft();
    void alignToRigth();
    void alignToVCenter();
    void alignToTop();
    void alignToBottom();
    void alignToHCenter();
    void sameWidth();
    void sameHeight();
    void addHLayout();
    void addVLayout();
    void setFont(QFont font);
    void setTextAlign(Qt::Alignment alignment);
    void setBorders(BaseDesignIntf::BorderLines border);
    void setBordersExt(BaseDesignIntf::BorderLines border, double borderWidth,
                       BaseDesignIntf::BorderStyle style, QString color);
    void lockSelectedItems();
    void unlockSelectedItems();
    void selectOneLevelItems();

public slots:
    void slotItemPropertyChanged(QString propertyName, QVariant oldValue, QVariant newValue);
    // An edit that writes an object without announcing it (the chart editors' plain setters) is
    // still a change the report must be saved for; it records no undo step.
    void slotUntrackedChange();

private slots:
    void slotPageGeometryChanged(QObject *object, QRectF newGeometry, QRectF oldGeometry);
    void slotItemPropertyObjectNameChanged(QString oldName, QString newName);
    void bandDeleted(QObject *band);
    void slotPageItemLoaded(QObject *object);
    void slotSelectionChanged();
    void slotAnimationStoped(QObject *animation);

protected:
    void dragEnterEvent(QGraphicsSceneDragDropEvent *event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent *event) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent *event) override;
    void dropEvent(QGraphicsSceneDragDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    BaseDesignIntf *insertBand(BandDesignIntf *band, bool alreadyThere);
    void watchUntrackedEdits(BaseDesignIntf *object);
    // Geometry edits of the selection recorded as one entry; change returns nothing.
    void changeSelectionGeometry(bool bandsToo,
                                 const std::function<void(BaseDesignIntf *)> &change);
    void zOrderSelection(bool toFront);
    void addLayout(bool vertical);
    BaseDesignIntf *buildLayout(bool vertical);
    void removeInsertMarker();
    void stopFlash(QObject *item);
    void takePositionSnapshot();
    void takeSizeSnapshot();
    void commitMoveResize();
    void snapToMagnetTarget();
    void updateInsertMagnet(QRectF rect, BaseDesignIntf *container);
    void pickMagnetTarget(QRectF rect);
    void handOutItemMode();
    // Takes a page out of the scene without deleting it: its shared pointers own it.
    void releasePage(PageItemDesignIntf *page);
    QPointF snappedPoint(QPointF point) const;
    QSizeF snappedSize(QSizeF size) const;

    PageItemDesignIntf::Ptr m_pageItem;
    QList<PageItemDesignIntf::Ptr> m_reportPages;
    PageItemDesignIntf *m_currentPage = nullptr;
    ReportEnginePrivate *m_report = nullptr;
    ReportSettings *m_reportSettings = nullptr;
    QSettings *m_settings = nullptr;
    int m_itemMode = DesignMode;
    QVector<CommandPtr> m_history;
    int m_historyIndex = -1;
    QPointer<BaseDesignIntf> m_referenceItem;
    bool m_executingCommand = false;
    bool m_modified = false;
    bool m_loading = false;
    bool m_updateInProgress = false;
    int m_verticalGridStep = 1;
    int m_horizontalGridStep = 1;
    int m_nameCounter = 1;
    // Band and page edits are no history entries but still leave the page to be saved.
    bool m_untrackedChanges = false;

    bool m_insertMode = false;
    QString m_insertItemType;
    QGraphicsRectItem *m_insertMarker = nullptr;
    QVector<NamedItemPos> m_positionSnapshot;
    QVector<NamedItemSize> m_sizeSnapshot;
    bool m_keyResizeMode = false;
    bool m_keyMoveMode = false;
    bool m_dragSnapshotTaken = false;
    QGraphicsRectItem *m_rubberBand = nullptr;
    bool m_rubberBandMode = false;
    QList<QObject *> m_animations;
    // Set while a flash writes its colour.
    bool m_flashing = false;
    std::vector<SnapCandidate> m_snapCandidates;
    QPointer<BaseDesignIntf> m_magnetItem;
    QPointer<BaseDesignIntf> m_magnetContainer;
    QPointer<BaseDesignIntf> m_magnetTarget;
    bool m_magnetSideBySide = false;
    bool m_useMagnet = false;
};

} // namespace Tabulon

// The argument of multiItemsSelected, for queued connections of its listeners.
Q_DECLARE_METATYPE(QList<QObject *> *)
