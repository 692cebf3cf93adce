#pragma once

#include "pageitemdesignintf.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QPointer>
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
// zooms and fits, and prints, exports or saves the pages it shows. The pages are shared with
// whoever else holds them, so what edit mode changes is what printing and saving use.
class PreviewReportWidget : public QWidget
{
    Q_OBJECT

public:
    using Pages = QList<QSharedPointer<PageItemDesignIntf>>;

    PreviewReportWidget(ReportEngine *report, QWidget *parent = nullptr);
    ~PreviewReportWidget() override;

    void setPages(Pages pages);
    Pages pages() const { return m_pages; }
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
    Pages m_pages;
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
