#include "previewreportwidget.h"

#include "ui_previewreportwidget.h"

#include "datasourcemanager.h"
#include "graphicsviewzoomer.h"
#include "pdfexporter.h"
#include "pagedesignintf.h"
#include "preparedpages.h"
#include "reportengine.h"
#include "reportengineprivate.h"
#include "reporthelpers.h"
#include "tabulondialogs.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextEdit>

namespace Tabulon {

PreviewReportWidget::PreviewReportWidget(ReportEngine *report, QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::PreviewReportWidget>())
{
    m_ui->setupUi(this);
    m_engine = report->d_ptr();
    m_engineObject = m_engine;
    m_scene.reset(m_engine->createPreviewPage());
    m_scene->setItemMode(PreviewMode);
    m_resizeTimer.setSingleShot(true);
    m_ui->errorsView->hide();

    connect(m_ui->graphicsView->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &PreviewReportWidget::slotSliderMoved);
    connect(m_engine, &QObject::destroyed, this, &PreviewReportWidget::reportEngineDestroyed);

    m_zoomer = new GraphicsViewZoomer(m_ui->graphicsView);
    connect(m_zoomer, &GraphicsViewZoomer::zoomed, this, &PreviewReportWidget::slotZoomed);
    connect(&m_resizeTimer, &QTimer::timeout, this, &PreviewReportWidget::resizeDone);
}

PreviewReportWidget::~PreviewReportWidget()
{
    // The view must not paint a scene that is going; the scroll it makes then is no page change.
    blockSignals(true);
    m_ui->graphicsView->verticalScrollBar()->disconnect(this);
    m_ui->graphicsView->setScene(nullptr);
}

QGraphicsView *PreviewReportWidget::view() const
{
    return m_ui->graphicsView;
}

QTextEdit *PreviewReportWidget::errorsView() const
{
    return m_ui->errorsView;
}

// ---- pages ----

void PreviewReportWidget::setPages(Pages pages)
{
    m_pages = pages;
    if (m_pages.isEmpty())
        return;
    m_scene->setPageItems(m_pages);
    {
        QScopedValueRollback<bool> changing(m_changingPage, true);
        m_currentPage = 1;
        m_pages.first()->setSelected(true);
    }
    QGraphicsView *view = m_ui->graphicsView;
    if (view->scene() != m_scene.get())
        view->setScene(m_scene.get());
    view->resetTransform();
    view->centerOn(0, 0);
    m_scene->setBackgroundBrush(QBrush(m_pageBackgroundColor, Qt::SolidPattern));
    setScalePercent(m_scalePercent);
    connect(m_scene.get(), &PageDesignIntf::itemInserted, this,
            &PreviewReportWidget::itemInserted, Qt::UniqueConnection);
    emit pagesSet(m_pages.size());
    activateCurrentPage();
}

void PreviewReportWidget::setErrorMessages(const QStringList &messages)
{
    for (const QString &message : messages)
        m_ui->errorsView->append(message);
}

void PreviewReportWidget::setErrorsViewVisible(bool visible)
{
    m_ui->errorsView->setVisible(visible);
}

void PreviewReportWidget::setScaleType(ScaleType type, int percent)
{
    m_scaleType = type;
    m_storedPercent = percent;
}

void PreviewReportWidget::activateItemSelectionMode()
{
    m_scene->leaveInsertMode();
}

void PreviewReportWidget::startInsertTextItem()
{
    m_scene->enterInsertMode(QStringLiteral("TextItem"));
}

void PreviewReportWidget::refreshPages()
{
    if (!m_engineObject)
        return;
    m_engine->dataManager()->setDesignTime(false);
    Pages pages;
    try {
        pages = m_engine->renderToPages();
    } catch (const ReportError &error) {
        // The pages shown stay; design time stays off, as after any failed render.
        const QString message = QString::fromUtf8(error.what());
        m_engine->setLastError(message);
        m_engine->showError(message);
        return;
    }
    m_engine->dataManager()->setDesignTime(true);
    if (!pages.isEmpty())
        setPages(pages);
}

void PreviewReportWidget::reportEngineDestroyed(QObject *object)
{
    if (object == m_engine) {
        m_engine = nullptr;
        m_engineObject = nullptr;
    }
}

// ---- the current page ----

PageItemDesignIntf *PreviewReportWidget::currentPage() const
{
    if (m_currentPage < 1 || m_currentPage > m_pages.size())
        return nullptr;
    return m_pages.at(m_currentPage - 1).data();
}

void PreviewReportWidget::activateCurrentPage()
{
    if (auto *scene = qobject_cast<PageDesignIntf *>(m_ui->graphicsView->scene()))
        scene->setCurrentPage(currentPage());
}

QRectF PreviewReportWidget::currentPageScrollRect() const
{
    const PageItemDesignIntf *page = currentPage();
    if (!page)
        return {};
    const QGraphicsView *view = m_ui->graphicsView;
    const double pageHeight = page->mapToScene(page->boundingRect()).boundingRect().height();
    const double visibleHeight = view->mapToScene(0, view->viewport()->height()).y()
                                 - view->mapToScene(0, 0).y();
    const QRectF pageRect = page->mapToScene(page->rect()).boundingRect();
    return QRectF(0, pageRect.top(), 0, qMin(pageHeight, visibleHeight));
}

void PreviewReportWidget::showCurrentPage()
{
    m_ui->graphicsView->ensureVisible(currentPageScrollRect(), 0, 0);
}

void PreviewReportWidget::goToPage(int page)
{
    QScopedValueRollback<bool> changing(m_changingPage, true);
    if (m_pages.isEmpty() || page == m_currentPage || page < 1 || page > m_pages.size())
        return;
    m_currentPage = page;
    showCurrentPage();
    emit pageChanged(m_currentPage);
    activateCurrentPage();
}

void PreviewReportWidget::firstPage()
{
    goToPage(1);
}

void PreviewReportWidget::priorPage()
{
    goToPage(m_currentPage - 1);
}

void PreviewReportWidget::nextPage()
{
    goToPage(m_currentPage + 1);
}

void PreviewReportWidget::lastPage()
{
    goToPage(m_pages.size());
}

void PreviewReportWidget::pageNavigatorChanged(int value)
{
    // The page box only echoes a page the widget moved to itself.
    if (m_changingPage)
        return;
    QScopedValueRollback<bool> changing(m_changingPage, true);
    if (m_pages.isEmpty() || value < 1 || value > m_pages.size())
        return;
    m_currentPage = value;
    activateCurrentPage();
    showCurrentPage();
}

void PreviewReportWidget::slotSliderMoved(int value)
{
    if (m_scaleChanging)
        return;
    const QScrollBar *bar = m_ui->graphicsView->verticalScrollBar();
    const int before = m_currentPage;
    int page = m_currentPage;
    if (value == bar->minimum())
        page = 1;
    else if (value == bar->maximum())
        page = m_pages.size();
    if (!m_pages.isEmpty()) {
        page = qBound(1, page, m_pages.size());
        const PageItemDesignIntf *shown = m_pages.at(page - 1).data();
        const QGraphicsView *view = m_ui->graphicsView;
        const QRectF visible = view->mapToScene(view->viewport()->rect()).boundingRect();
        // One page a scroll step keeps a fast drag from skipping the pages in between.
        if (!shown->mapToScene(shown->rect()).boundingRect().intersects(visible))
            page = qBound(1, page + (value > m_priorScrollValue ? 1 : -1), m_pages.size());
    }
    if (page != before) {
        QScopedValueRollback<bool> changing(m_changingPage, true);
        m_currentPage = page;
        emit pageChanged(m_currentPage);
        activateCurrentPage();
    }
    m_priorScrollValue = value;
}

// ---- scale ----

void PreviewReportWidget::applyScale(int percent)
{
    QScopedValueRollback<bool> changing(m_scaleChanging, true);
    QGraphicsView *view = m_ui->graphicsView;
    view->resetTransform();
    m_scalePercent = qMax(minimumScalePercent, percent);
    view->scale(m_scalePercent / 100.0, m_scalePercent / 100.0);
    emit scalePercentChanged(m_scalePercent);
}

void PreviewReportWidget::setScalePercent(int percent)
{
    applyScale(percent);
    if (m_scalePercent == 100) {
        m_scaleType = OneToOne;
    } else {
        m_storedPercent = m_scalePercent;
        m_scaleType = Percents;
    }
}

void PreviewReportWidget::zoomIn()
{
    setScalePercent(m_scalePercent / 10 * 10 + 10);
}

void PreviewReportWidget::zoomOut()
{
    setScalePercent(m_scalePercent / 10 * 10 - 10);
}

void PreviewReportWidget::fitWidth()
{
    if (!currentPage())
        return;
    const QGraphicsView *view = m_ui->graphicsView;
    setScalePercent(int(view->viewport()->width() / m_scene->width() * 100));
    m_scaleType = FitWidth;
}

void PreviewReportWidget::fitPage()
{
    const PageItemDesignIntf *page = currentPage();
    if (!page)
        return;
    const QGraphicsView *view = m_ui->graphicsView;
    const double byWidth = view->viewport()->width() / m_scene->width();
    const double byHeight = view->viewport()->height() / page->height();
    setScalePercent(int(qMin(byWidth, byHeight) * 100));
    m_scaleType = FitPage;
}

void PreviewReportWidget::applyScaleType(ScaleType type, int percent)
{
    switch (type) {
    case FitWidth:
        fitWidth();
        break;
    case FitPage:
        fitPage();
        break;
    case OneToOne:
        setScalePercent(100);
        break;
    case Percents:
        setScalePercent(percent);
        break;
    default:
        break;
    }
}

void PreviewReportWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_resizeTimer.start(100);
}

void PreviewReportWidget::resizeDone()
{
    applyScaleType(m_scaleType, m_storedPercent);
}

void PreviewReportWidget::slotZoomed(double)
{
    const int percent = int(m_ui->graphicsView->transform().m11() * 100);
    if (percent < minimumScalePercent) {
        // The wheel goes no further out than the buttons; type and stored percent stay.
        applyScale(minimumScalePercent);
        return;
    }
    m_scalePercent = percent;
    emit scalePercentChanged(m_scalePercent);
}

// ---- printing, export and saving ----

QString PreviewReportWidget::failureText(const QString &lastError) const
{
    return lastError.isEmpty() ? tr("The pages did not reach the printer or the file.") : lastError;
}

void PreviewReportWidget::takePagesBack()
{
    for (const QSharedPointer<PageItemDesignIntf> &page : qAsConst(m_pages))
        m_scene->addPageItem(page);
}

void PreviewReportWidget::print()
{
    if (!m_engineObject)
        return;
    QPrinter printer(QPrinter::HighResolution);
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    if (!defaultPrinter.isNull())
        printer.setPrinterName(defaultPrinter.printerName());
    if (!Dialogs::print(&printer, QApplication::activeWindow()))
        return;
    if (m_pages.isEmpty())
        return;
    const bool printed = m_engine->printPages(m_pages, &printer);
    takePagesBack();
    if (!printed && m_engineObject)
        Dialogs::critical(this, tr("Error"), failureText(m_engine->lastError()));
}

PreviewReportWidget::ExportResult
PreviewReportWidget::exportReport(const QString &exporterName, const QMap<QString, QVariant> &params)
{
    if (!m_engineObject)
        return ExportResult::NotAsked;
    const ExportersFactory &exporters = ExportersFactory::instance();
    if (!exporters.isRegistered(exporterName))
        return ExportResult::NotAsked;
    std::unique_ptr<ReportExporterInterface> exporter(exporters.objectCreator(exporterName)(m_engine));
    if (!exporter)
        return ExportResult::NotAsked;
    const QString reportName = m_engine->reportName();
    const QString proposed = m_engine->defaultExportDir() + reportName.section(QLatin1Char('.'), 0, 0);
    const QString filter =
        QStringLiteral("%1 (*.%2)").arg(exporter->exporterName(), exporter->exporterFileExt());
    const QString caption = tr("%1 file name").arg(exporter->exporterName());
    QString fileName = Dialogs::getSaveFileName(this, caption, proposed, filter);
    if (fileName.isEmpty())
        return ExportResult::NotAsked;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QLatin1Char('.') + exporter->exporterFileExt();
    return exporter->exportPages(m_pages, fileName, params) ? ExportResult::Exported
                                                             : ExportResult::Failed;
}

void PreviewReportWidget::printToPDF()
{
    if (m_pages.isEmpty())
        return;
    const ExportResult result = exportReport(QStringLiteral("PDF"), {});
    takePagesBack();
    if (result == ExportResult::Failed && m_engineObject)
        Dialogs::critical(this, tr("Error"), failureText(m_engine->lastError()));
}

void PreviewReportWidget::saveToFile()
{
    if (!m_engineObject)
        return;
    PreparedPages prepared(&m_pages);
    bool saved = false;
    emit onSave(saved, &prepared);
    if (saved)
        return;
    const QString fileName =
        Dialogs::getSaveFileName(this, tr("Report file name"), m_engine->defaultExportDir());
    if (fileName.isEmpty())
        return;
    // A failed save must not look like one that worked.
    if (!prepared.writeToFile(fileName))
        Dialogs::critical(this, tr("Error"), tr("The report could not be saved to %1.").arg(fileName));
}

} // namespace Tabulon
