#pragma once

#include "pageitemdesignintf.h"
#include "storedpages.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <memory>

class QGraphicsView;
class QTextEdit;

namespace Ui {
class PreviewReportWidget;
}

namespace Tabulon {

class GraphicsViewZoomer;
class IPreparedPages;
class PageDesignIntf;
class ReportEngine;
class ReportEnginePrivate;

// How the preview scales its pages, re-applied after every resize.
enum ScaleType { FitWidth = 0, FitPage = 1, OneToOne = 2, Percents = 3 };

// The smallest zoom the preview applies: at 0 % the view's transform cannot be inverted, so
// mapping, page tracking and wheel zoom would stop working.
constexpr int minimumScalePercent = 10;

// Shows rendered pages stacked in one page scene: tracks the current page while scrolling,
// zooms and fits, and prints, exports or saves the pages it shows. Only the pages in view and a
// few around them are live in the scene; of a report handed over in compact form, every other
// page stays (or goes back) compact, so a report of any length is paged through in bounded
// memory. A page shown while edit mode is on stays live and takes the place of its compact form,
// so what edit mode changes is what printing and saving use; live pages are shared with whoever
// else holds them.
class PreviewReportWidget : public QWidget
{
    Q_OBJECT

public:
    using Pages = QList<QSharedPointer<PageItemDesignIntf>>;

    PreviewReportWidget(ReportEngine *report, QWidget *parent = nullptr);
    ~PreviewReportWidget() override;

    // Pages the caller holds live: they stay live.
    void setPages(Pages pages);
    // The preview's own pages: those not shown go, or stay, compact.
    void setPages(const StoredPages &pages);
    int pageCount() const { return m_stored.size(); }
    // Every page, compact ones read back: for callers that need them all at once.
    Pages pages() const { return m_stored.toList(); }
    // The 0-based positions of the pages live in the scene now.
    QList<int> shownPages() const { return m_shown.keys(); }
    const StoredPages &storedPages() const { return m_stored; }
    // Edit mode on or off for the pages shown; a page shown while it is on keeps its changes.
    void setEditMode(bool on);
    void setErrorMessages(const QStringList &messages);
    void setErrorsViewVisible(bool visible);
    void setPreviewPageBackgroundColor(const QColor &color) { m_pageBackgroundColor = color; }
    void setScaleType(ScaleType type, int percent = 0);
    ScaleType scaleType() const { return m_scaleType; }
    int scalePercent() const { return m_scalePercent; }
    int currentPageNumber() const { return m_currentPage; }
    // Fits, one to one or the percent, as the type asks.
    void applyScaleType(ScaleType type, int percent);
    void activateItemSelectionMode();
    void startInsertTextItem();
    PageDesignIntf *scene() const { return m_scene.get(); }
    QGraphicsView *view() const;
    QTextEdit *errorsView() const;

signals:
    void pageChanged(int page);
    void scalePercentChanged(int percent);
    void pagesSet(int pageCount);
    void itemInserted(Tabulon::PageDesignIntf *report, QPointF pos, QString ItemType);
    void onSave(bool &saved, Tabulon::IPreparedPages *pages);

public slots:
    void refreshPages();
    void zoomIn();
    void zoomOut();
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    void print();
    void printToPDF();
    void pageNavigatorChanged(int value);
    void saveToFile();
    void setScalePercent(int percent);
    void fitWidth();
    void fitPage();

private slots:
    void slotSliderMoved(int value);
    void reportEngineDestroyed(QObject *object);
    void slotZoomed(double);
    void resizeDone();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class ExportResult { Exported, NotAsked, Failed };

    void showPages(const StoredPages &pages, bool ownPages);
    void layOutPages();
    // The pages in view and a few around them and the current page, by 0-based position.
    QVector<int> pagesToShow() const;
    // Makes the pages to show live in the scene and lets the others go.
    void updateShownPages();
    // Puts live pages that are not shown back into compact form, a few at a time.
    void releaseHiddenPages();
    void keepEditedPages();
    void activateCurrentPage();
    PageItemDesignIntf *currentPage() const;
    QRectF currentPageScrollRect() const;
    void showCurrentPage();
    void goToPage(int page);
    void applyScale(int percent);
    ExportResult exportReport(const QString &exporterName, const QMap<QString, QVariant> &params);
    void takePagesBack();
    // What the operator is told of a print or export that did not complete.
    QString failureText(const QString &lastError) const;

    std::unique_ptr<Ui::PreviewReportWidget> m_ui;
    std::unique_ptr<PageDesignIntf> m_scene;
    StoredPages m_stored;
    // Whether live pages of m_stored may go compact (the preview's own) or stay (the caller's).
    bool m_ownsPages = false;
    // Each page's place in the scene, and the whole stack's area.
    QVector<QRectF> m_pageRects;
    QRectF m_stackArea;
    QMap<int, PageItemDesignIntf::Ptr> m_shown;
    // Pages that stay live: shown in edit mode, or refused by the compact form.
    QSet<int> m_keptLive;
    bool m_updatingShown = false;
    QTimer m_releaseTimer;
    QPointer<QObject> m_engineObject;
    ReportEnginePrivate *m_engine = nullptr;
    GraphicsViewZoomer *m_zoomer = nullptr;
    int m_currentPage = 1;
    bool m_changingPage = false;
    int m_priorScrollValue = 0;
    int m_scalePercent = 50;
    ScaleType m_scaleType = FitWidth;
    int m_storedPercent = 0;
    QTimer m_resizeTimer;
    QColor m_pageBackgroundColor = Qt::white;
    bool m_scaleChanging = false;
};

} // namespace Tabulon
