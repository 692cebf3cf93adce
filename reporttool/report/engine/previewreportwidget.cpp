/*
 * Shows rendered pages stacked in one scene while only those near the view are live items.
 * showPages takes a set of pages, layOutPages gives each its rectangle, and updateShownPages then
 * swaps pages in and out after a scroll, a zoom or a change of page. The current page and the
 * numbers in signals count from 1, while the store, the rectangles, m_shown and m_keptLive count
 * from 0. Flags raised for the length of a call stop the scroll bar, the page box and the zoom
 * from answering each other in circles. Printing, export and saving work from the stored pages,
 * not from the scene.
 */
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

#include <algorithm>

namespace Tabulon {

// The scene is made here but reaches the view only in showPages, so the view has no scene until
// the first pages arrive. Both timers are single shot: each run has to be asked for again.
PreviewReportWidget::PreviewReportWidget(ReportEngine *report, QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::PreviewReportWidget>())
{
    m_ui->setupUi(this);
    m_engine = report->d_ptr();
    // This guarded pointer turns null by itself when the engine goes. The commands test it before
    // they use the raw m_engine.
    m_engineObject = m_engine;
    m_scene.reset(m_engine->createPreviewPage());
    m_scene->setItemMode(PreviewMode);
    m_resizeTimer.setSingleShot(true);
    m_releaseTimer.setSingleShot(true);
    connect(&m_releaseTimer, &QTimer::timeout, this, &PreviewReportWidget::releaseHiddenPages);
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
    // Blocking signals silences only what this widget emits. The scroll bar would still call
    // slotSliderMoved, so its connection has to be cut separately.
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
    // With false, updateShownPages does not start the release timer for these pages, since the
    // caller holds them live.
    showPages(StoredPages::fromList(pages), false);
}

void PreviewReportWidget::setPages(const StoredPages &pages)
{
    showPages(pages, true);
}

void PreviewReportWidget::showPages(const StoredPages &pages, bool ownPages)
{
    // An empty set changes nothing: the pages shown before stay, with their page number and scale.
    if (pages.isEmpty())
        return;
    m_stored = pages;
    m_ownsPages = ownPages;
    m_keptLive.clear();
    // The scene lets go of the pages shown before once the new ones are in.
    m_shown.clear();
    // The rectangles must exist before updateShownPages runs, because pagesToShow picks the pages
    // by them.
    layOutPages();
    QGraphicsView *view = m_ui->graphicsView;
    {
        QScopedValueRollback<bool> changing(m_changingPage, true);
        m_currentPage = 1;
        updateShownPages();
        if (PageItemDesignIntf *first = currentPage())
            first->setSelected(true);
    }
    if (view->scene() != m_scene.get())
        view->setScene(m_scene.get());
    view->resetTransform();
    view->centerOn(0, 0);
    m_scene->setBackgroundBrush(QBrush(m_pageBackgroundColor, Qt::SolidPattern));
    // Besides scaling the view, this sets the scale type to OneToOne or Percents. A fit wanted for
    // new pages therefore has to be applied after they are set.
    setScalePercent(m_scalePercent);
    // This runs for every new set of pages on the same scene. A unique connection keeps one
    // inserted item from being announced several times.
    connect(m_scene.get(), &PageDesignIntf::itemInserted, this,
            &PreviewReportWidget::itemInserted, Qt::UniqueConnection);
    emit pagesSet(pageCount());
    // The first call worked with the view's former scale and position. Now that both are settled,
    // another range of pages may be in view.
    updateShownPages();
    activateCurrentPage();
}

// Gives the page at index i of the store the rectangle at index i, by size alone. Must run again
// whenever m_stored is replaced, or the indexes of the two no longer match.
void PreviewReportWidget::layOutPages()
{
    QVector<QSizeF> sizes;
    sizes.reserve(m_stored.size());
    for (int i = 0; i < m_stored.size(); ++i)
        sizes.append(m_stored.pageSize(i));
    const QVector<QPointF> positions = PageDesignIntf::stackedPositions(sizes, &m_stackArea);
    m_pageRects.clear();
    m_pageRects.reserve(sizes.size());
    for (int i = 0; i < sizes.size(); ++i)
        m_pageRects.append(QRectF(positions.at(i), sizes.at(i)));
}

// Returns sorted 0-based indexes, without duplicates. With 30 pages, page 20 current and the view
// still on the first page, the current page gives 17 to 21 and the view gives 0 to 2, so both
// places are live during a jump.
QVector<int> PreviewReportWidget::pagesToShow() const
{
    // Two pages either side: the next page is there before it scrolls into view.
    constexpr int around = 2;
    const int count = m_pageRects.size();
    if (count == 0)
        return {};
    const QGraphicsView *view = m_ui->graphicsView;
    const QRectF visible = view->mapToScene(view->viewport()->rect()).boundingRect();
    // Finds the first page whose top lies below y and takes the one before it. With tops at 0,
    // 1100 and 2200, y = 1500 finds index 2 and gives 1. A y in the gap between two pages gives
    // the upper one, and a y above the first page gives -1, which is raised to 0.
    auto pageAt = [this, count](qreal y) {
        const auto below = std::upper_bound(m_pageRects.cbegin(), m_pageRects.cend(), y,
                                            [](qreal at, const QRectF &page) { return at < page.top(); });
        return qBound(0, int(below - m_pageRects.cbegin()) - 1, count - 1);
    };
    // The pages in view, and the current page, which a move to it may not have scrolled to yet.
    QVector<int> shown;
    auto add = [&shown, count](int from, int to) {
        for (int i = qMax(0, from - around); i <= qMin(count - 1, to + around); ++i) {
            if (!shown.contains(i))
                shown.append(i);
        }
    };
    const int current = qBound(0, m_currentPage - 1, count - 1);
    add(current, current);
    add(pageAt(visible.top()), pageAt(visible.bottom()));
    // updateShownPages compares this list with the keys of m_shown, which a QMap returns in
    // ascending order, so the order here matters.
    std::sort(shown.begin(), shown.end());
    return shown;
}

void PreviewReportWidget::updateShownPages()
{
    // Changing the scene can move the scroll bar, whose slot calls this method again. The flag
    // makes such a nested call return at once.
    if (m_updatingShown || m_stored.isEmpty())
        return;
    QScopedValueRollback<bool> updating(m_updatingShown, true);
    const QVector<int> wanted = pagesToShow();
    // Equal indexes are not enough to skip the work: the item count also shows when the scene has
    // lost or gained page items while m_shown stayed the same.
    if (wanted == QVector<int>::fromList(m_shown.keys()) && m_scene->pageItems().size() == m_shown.size()) {
        keepEditedPages();
        return;
    }
    QMap<int, PageItemDesignIntf::Ptr> next;
    QList<PageItemDesignIntf::Ptr> pages;
    QVector<QPointF> positions;
    for (int index : wanted) {
        // A page that is already live is shown on as the same object; the store is asked only for
        // those that m_shown lacks.
        PageItemDesignIntf::Ptr page = m_shown.value(index);
        if (!page) {
            try {
                page = m_stored.page(index);
            } catch (const ReportError &error) {
                // One unreadable page does not stop the others. It is reported and left out of
                // m_shown, so its place in the stack stays empty and a later call asks the store
                // for it again.
                m_ui->errorsView->append(QString::fromUtf8(error.what()));
                m_ui->errorsView->show();
                continue;
            }
        }
        next.insert(index, page);
        pages.append(page);
        positions.append(m_pageRects.at(index).topLeft());
    }
    // m_shown still holds the former pages while the scene replaces its items. After the swap they
    // sit in next and are let go when it leaves scope.
    m_scene->setShownPageItems(pages, positions, m_stackArea);
    m_shown.swap(next);
    keepEditedPages();
    if (m_ownsPages)
        m_releaseTimer.start(0);
}

// In edit mode the object on screen must be the one the store returns, or changes to it would be
// missing from print and save. A compact page is therefore replaced by its live object; one that
// is live in the store needs only the mark that keeps releaseHiddenPages away.
void PreviewReportWidget::keepEditedPages()
{
    if (!(m_scene->itemMode() & DesignMode))
        return;
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
        if (m_keptLive.contains(it.key()))
            continue;
        m_keptLive.insert(it.key());
        if (m_stored.isCompact(it.key()))
            m_stored.replace(it.key(), it.value());
    }
}

// Each page handled ends up either compact or in m_keptLive, so the next run skips it and the
// chain of runs comes to an end. Ten hidden live pages take three runs, of 4, 4 and 2.
void PreviewReportWidget::releaseHiddenPages()
{
    // A few at a time, so that the window answers between them.
    constexpr int atOnce = 4;
    int released = 0;
    for (int i = 0; i < m_stored.size() && released < atOnce; ++i) {
        if (m_stored.isCompact(i) || m_shown.contains(i) || m_keptLive.contains(i))
            continue;
        bool compacted = false;
        try {
            compacted = m_stored.compact(i);
        } catch (const ReportError &error) {
            m_ui->errorsView->append(QString::fromUtf8(error.what()));
        }
        // A page that would not come back whole stays live.
        if (!compacted)
            m_keptLive.insert(i);
        if (++released == atOnce) {
            m_releaseTimer.start(0);
            return;
        }
    }
}

void PreviewReportWidget::setEditMode(bool on)
{
    // The mode has to be set first, as keepEditedPages does nothing outside design mode. Switching
    // it off leaves the marks in m_keptLive, so edited pages stay live with their changes.
    m_scene->setItemMode(on ? DesignMode : PreviewMode);
    keepEditedPages();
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

// Only remembers the choice; the view is not rescaled until resizeDone applies it.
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
    StoredPages pages;
    try {
        pages = m_engine->renderToStoredPages();
    } catch (const ReportError &error) {
        // The pages shown stay; design time stays off, as after any failed render.
        const QString message = QString::fromUtf8(error.what());
        m_engine->setLastError(message);
        m_engine->showError(message);
        return;
    }
    m_engine->dataManager()->setDesignTime(true);
    // A render that gives no pages leaves the former ones on show.
    if (!pages.isEmpty())
        setPages(pages);
}

void PreviewReportWidget::reportEngineDestroyed(QObject *object)
{
    // destroyed is emitted while the object is being torn down, so its address is compared and
    // nothing is called on it.
    if (object == m_engine) {
        m_engine = nullptr;
        m_engineObject = nullptr;
    }
}

// ---- the current page ----

PageItemDesignIntf *PreviewReportWidget::currentPage() const
{
    // Null when the current page is not live, for instance before any pages are set or when it
    // could not be read.
    return m_shown.value(m_currentPage - 1).data();
}

void PreviewReportWidget::activateCurrentPage()
{
    // pagesToShow includes the current page, so after this call currentPage can find it unless
    // reading it failed.
    updateShownPages();
    if (auto *scene = qobject_cast<PageDesignIntf *>(m_ui->graphicsView->scene()))
        scene->setCurrentPage(currentPage());
}

// The part of the current page to scroll to, in scene units and no taller than the view. A page
// 1000 high in a view 400 pixels high at 50 % sees 800 units, so the rectangle is its top 800;
// asking for all 1000 could not be met.
QRectF PreviewReportWidget::currentPageScrollRect() const
{
    if (m_currentPage < 1 || m_currentPage > m_pageRects.size())
        return {};
    const QRectF pageRect = m_pageRects.at(m_currentPage - 1);
    const QGraphicsView *view = m_ui->graphicsView;
    const double visibleHeight = view->mapToScene(0, view->viewport()->height()).y()
                                 - view->mapToScene(0, 0).y();
    return QRectF(0, pageRect.top(), 0, qMin(pageRect.height(), visibleHeight));
}

void PreviewReportWidget::showCurrentPage()
{
    m_ui->graphicsView->ensureVisible(currentPageScrollRect(), 0, 0);
    // The scroll has changed which pages are in view, so the live set is worked out again.
    updateShownPages();
}

// Numbers outside 1 to pageCount are ignored, which lets priorPage and nextPage run off either end
// without a check. The flag is up while pageChanged is emitted, so a page box that follows the
// signal does not start a second move.
void PreviewReportWidget::goToPage(int page)
{
    QScopedValueRollback<bool> changing(m_changingPage, true);
    if (m_stored.isEmpty() || page == m_currentPage || page < 1 || page > pageCount())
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
    goToPage(pageCount());
}

void PreviewReportWidget::pageNavigatorChanged(int value)
{
    // The page box only echoes a page the widget moved to itself.
    if (m_changingPage)
        return;
    QScopedValueRollback<bool> changing(m_changingPage, true);
    if (m_stored.isEmpty() || value < 1 || value > pageCount())
        return;
    // No pageChanged is emitted here for the value itself, since the box it came from shows it
    // already.
    m_currentPage = value;
    activateCurrentPage();
    showCurrentPage();
}

// Keeps the current page as long as some of it is in view, and otherwise moves one page in the
// direction of the scroll. The two ends of the bar select the first and the last page directly.
// Scrolling down from page 3 until it is out of view makes page 4 current.
void PreviewReportWidget::slotSliderMoved(int value)
{
    // A zoom moves the bar without the user scrolling, which must not change the current page.
    // applyScale updates the live pages itself.
    if (m_scaleChanging)
        return;
    const QScrollBar *bar = m_ui->graphicsView->verticalScrollBar();
    const int before = m_currentPage;
    int page = m_currentPage;
    if (value == bar->minimum())
        page = 1;
    else if (value == bar->maximum())
        page = pageCount();
    if (!m_stored.isEmpty()) {
        page = qBound(1, page, pageCount());
        const QGraphicsView *view = m_ui->graphicsView;
        const QRectF visible = view->mapToScene(view->viewport()->rect()).boundingRect();
        // One page a scroll step keeps a fast drag from skipping the pages in between.
        if (!m_pageRects.at(page - 1).intersects(visible))
            page = qBound(1, page + (value > m_priorScrollValue ? 1 : -1), pageCount());
    }
    if (page != before) {
        QScopedValueRollback<bool> changing(m_changingPage, true);
        m_currentPage = page;
        emit pageChanged(m_currentPage);
        activateCurrentPage();
    }
    m_priorScrollValue = value;
    updateShownPages();
}

// ---- scale ----

void PreviewReportWidget::applyScale(int percent)
{
    // The transform is reset first because scale() multiplies what is there: 50 % after 200 %
    // would give 100 %. Scale type and stored percent are left to the callers.
    QScopedValueRollback<bool> changing(m_scaleChanging, true);
    QGraphicsView *view = m_ui->graphicsView;
    view->resetTransform();
    m_scalePercent = qMax(minimumScalePercent, percent);
    view->scale(m_scalePercent / 100.0, m_scalePercent / 100.0);
    emit scalePercentChanged(m_scalePercent);
    updateShownPages();
}

// Records the choice, so that the next resize applies this percent again instead of an earlier
// fit.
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
    // Integer division drops to the full ten first: from 55, zooming in gives 60 and zooming out
    // 40.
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
    // The cast rounds down, so the page stack does not come out wider than the view: 800 pixels
    // for 1600 units give 50 %.
    setScalePercent(int(view->viewport()->width() / m_scene->width() * 100));
    // Must follow setScalePercent, which has just set the type to Percents or OneToOne.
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
    // The smaller ratio lets both sides fit: 0.8 by width and 0.5 by height give 50 %.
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
    // Each resize event restarts the wait, so dragging the window border rescales the pages once,
    // when the size has held for 100 ms.
    m_resizeTimer.start(100);
}

void PreviewReportWidget::resizeDone()
{
    applyScaleType(m_scaleType, m_storedPercent);
}

void PreviewReportWidget::slotZoomed(double)
{
    // The view is scaled already when this runs, so the percent is read back from its transform:
    // 0.75 gives 75. The scale type is kept, and the next resize returns to it.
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

// Live pages are shared with the printing and export code, and a graphics item can be in only one
// scene at a time. Shown pages found outside this scene are added again and put back at their
// place in the stack.
void PreviewReportWidget::takePagesBack()
{
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
        if (it.value()->scene() != m_scene.get()) {
            m_scene->addPageItem(it.value());
            it.value()->setPos(m_pageRects.at(it.key()).topLeft());
        }
    }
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
    if (m_stored.isEmpty())
        return;
    // Page after page, each compact one live only while it is printed; the copy stays as it is
    // while pages are let go meanwhile.
    const StoredPages pages = m_stored;
    const bool printed = m_engine->printPages(pages, &printer);
    takePagesBack();
    if (!printed && m_engineObject)
        Dialogs::critical(this, tr("Error"), failureText(m_engine->lastError()));
}

// NotAsked covers whatever ends before an export starts, such as a cancelled dialog, so that the
// caller reports only Failed to the user.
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
    // Cuts the report name at its first dot: "sales.v2.xml" proposes "sales". The directory is put
    // in front as it is, with no separator added.
    const QString proposed = m_engine->defaultExportDir() + reportName.section(QLatin1Char('.'), 0, 0);
    const QString filter =
        QStringLiteral("%1 (*.%2)").arg(exporter->exporterName(), exporter->exporterFileExt());
    const QString caption = tr("%1 file name").arg(exporter->exporterName());
    QString fileName = Dialogs::getSaveFileName(this, caption, proposed, filter);
    if (fileName.isEmpty())
        return ExportResult::NotAsked;
    // "sales" gets the exporter's extension, while a name with a suffix, such as "sales.txt", is
    // kept as typed.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QLatin1Char('.') + exporter->exporterFileExt();
    const StoredPages pages = m_stored;
    bool exported = false;
    // The PDF exporter takes the stored pages as they are. Other exporters need a plain list, for
    // which every page is read back at once.
    if (auto *pdf = dynamic_cast<PDFExporter *>(exporter.get()))
        exported = pdf->exportPages(pages, fileName);
    else
        exported = exporter->exportPages(pages.toList(), fileName, params);
    return exported ? ExportResult::Exported : ExportResult::Failed;
}

void PreviewReportWidget::printToPDF()
{
    if (m_stored.isEmpty())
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
    // The saved document holds every page at once.
    ReportPages all;
    try {
        all = m_stored.toList();
    } catch (const ReportError &error) {
        Dialogs::critical(this, tr("Error"), QString::fromUtf8(error.what()));
        return;
    }
    // Keeps only a pointer to the list, so the list has to live until the save is done.
    PreparedPages prepared(&all);
    bool saved = false;
    // A receiver may save the pages itself and set saved to true, which skips the file dialog. The
    // flag is a local passed by reference, so receivers must be connected directly, not queued.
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
