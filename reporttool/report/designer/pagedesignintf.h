#pragma once

#include "basedesignintf.h"
#include "designercommands.h"
#include "pageitemdesignintf.h"

#include <QGraphicsScene>
#include <QSettings>
#include <QVector>

namespace Tabulon {

class BandDesignIntf;
class ReportEnginePrivate;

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
    bool isItemInsertMode() const;
    bool useMagnet() const;
    void setUseMagnet(bool on);
    void updateMagnet(BaseDesignIntf *movingItem);
    bool updateInProgress() const { return m_updateInProgress; }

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

    // ---- what the page's design objects reach through it ----
    QObject *reportEditor() const;
    QSettings *settings() const { return m_settings; }
    void setSettings(QSettings *settings) { m_settings = settings; }
    ReportEnginePrivate *reportEngine() const { return m_report; }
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
    void bringToFront();
    void sendToBack();
    void addHLayout();
    void addVLayout();
    void setBorders(BaseDesignIntf::BorderLines border);
    void setBordersExt(BaseDesignIntf::BorderLines border, double borderWidth,
                       BaseDesignIntf::BorderStyle style, QString color);

public slots:
    void slotItemPropertyChanged(QString propertyName, QVariant oldValue, QVariant newValue);

private slots:
    void slotPageGeometryChanged(QObject *object, QRectF newGeometry, QRectF oldGeometry);
    void slotItemPropertyObjectNameChanged(QString oldName, QString newName);
    void bandDeleted(QObject *band);
    void slotPageItemLoaded(QObject *object);
    void slotSelectionChanged();

private:
    void handOutItemMode();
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
};

} // namespace Tabulon
