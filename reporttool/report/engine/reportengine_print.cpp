// Rendered pages onto a printer: each page item visits a private print scene and is drawn onto
// the sheet, scaled to it, at its natural size, or cut into sheet-sized tiles when it is wider
// than the sheet. PDF export is the same run on a printer whose output is a PDF file.
#include "reportengineprivate.h"

#include "banddesignintf.h"
#include "pagedesignintf.h"
#include "pdfwriter.h"
#include "printedfile.h"
#include "printedtexts.h"
#include "reportrender.h"
#include "tabulondialogs.h"
#include "textitem.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

namespace Tabulon {

QList<QRectF> ReportEnginePrivate::printTiles(const QSizeF &pageSize, const QSizeF &paper)
{
    QList<QRectF> tiles;
    if (paper.width() <= 0 || paper.height() <= 0)
        return tiles;
    for (qreal rowTop = 0, remaining = pageSize.height(); remaining > 0;
         remaining -= paper.height(), rowTop += paper.height()) {
        for (qreal x = 0; pageSize.width() > x; x += paper.width())
            tiles.append(QRectF(x, rowTop, qMin(paper.width(), pageSize.width() - x), paper.height()));
    }
    return tiles;
}

namespace {

// One print run's state: the painter that lives from the first printed page to the end of the
// run (ending it completes the job), and the scene each page visits while it is drawn.
class PrintProcessor
{
public:
    explicit PrintProcessor(QPrinter *printer) : m_printer(printer)
    {
        // Each page visits the scene once and is drawn whole: an item index would only be built
        // and torn down again.
        m_renderScene.setItemIndexMethod(QGraphicsScene::NoIndex);
        m_renderScene.setItemMode(PrintMode);
        m_renderScene.addItem(&m_texts);
    }
    ~PrintProcessor() { finish(); }

    bool printPage(const PageItemDesignIntf::Ptr &pageItem);
    // Ends the job; whether every sheet reached the printer (or the file).
    bool finish()
    {
        if (!m_painter)
            return false;
        const bool ended = m_painter->end();
        m_painter.reset();
        return ended;
    }
    bool started() const { return m_painter != nullptr; }

private:
    void initPrinter(PageItemDesignIntf *pageItem);
    // The page's texts painted together while the page is drawn. Only a PDF painter pays for
    // every change of its state: for others the items paint themselves.
    class TextsTakenOver
    {
    public:
        TextsTakenOver(PrintProcessor *run, PageItemDesignIntf *pageItem);
        ~TextsTakenOver() { m_texts.release(); }
        TextsTakenOver(const TextsTakenOver &) = delete;
        TextsTakenOver &operator=(const TextsTakenOver &) = delete;

    private:
        PrintedTexts &m_texts;
    };
    bool drawPage(PageItemDesignIntf *pageItem);

    QPrinter *m_printer;
    PageDesignIntf m_renderScene;
    // In the scene while it lives: gone from it before the scene goes.
    PrintedTexts m_texts;
    std::unique_ptr<QPainter> m_painter;
    bool m_firstPage = true;
};

QPageSize pageSizeOf(PageItemDesignIntf *pageItem)
{
    if (pageItem->pageSize() == PageItemDesignIntf::Custom || pageItem->oldPrintMode()) {
        QSizeF size = pageItem->sizeMM();
        if (pageItem->pageOrientation() == PageItemDesignIntf::Landscape)
            size.transpose();
        return QPageSize(size, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    }
    return QPageSize(QPageSize::PageSizeId(int(pageItem->pageSize())));
}

QPageLayout::Orientation orientationOf(PageItemDesignIntf *pageItem)
{
    return pageItem->pageOrientation() == PageItemDesignIntf::Landscape ? QPageLayout::Landscape
                                                                        : QPageLayout::Portrait;
}

void PrintProcessor::initPrinter(PageItemDesignIntf *pageItem)
{
    ReportEnginePrivate::setUpPrinterForPage(m_printer, pageItem);
}

// Whether the page is cut into tiles on the printer's sheet.
bool printedInTiles(QPrinter *printer, PageItemDesignIntf *pageItem)
{
    const QMarginsF margins = printer->pageLayout().margins(QPageLayout::Millimeter);
    const QRectF pageRect = printer->pageRect(QPrinter::Millimeter);
    const qreal factor = pageItem->unitsPerDisplayUnit();
    const qreal paperWidth = (pageRect.width() + margins.left() + margins.right()) * factor;
    return pageItem->printBehavior() == PageItemDesignIntf::Split
           && !printer->pageLayout().pageSize().isEquivalentTo(QPageSize(QPageSize::PageSizeId(int(pageItem->pageSize()))))
           && pageItem->geometry().width() > paperWidth;
}

// Where a PDF printer puts the page: the sheet in points, and the scene's units onto it (points
// from the sheet's top left), as the scene is rendered onto the printer and the printer's engine
// maps its device onto the sheet. False for a page cut into tiles.
bool sheetPlacement(QPrinter *printer, PageItemDesignIntf *pageItem, QSizeF *sheet, QTransform *scene)
{
    ReportEnginePrivate::setUpPrinterForPage(printer, pageItem);
    if (printedInTiles(printer, pageItem))
        return false;
    const QPageLayout layout = printer->pageLayout();
    const QRectF full = layout.fullRectPoints();
    // Beyond this the engine scales its user unit.
    if (full.width() > 14400 || full.height() > 14400)
        return false;
    *sheet = full.size();
    const qreal resolution = printer->resolution();
    // The page is drawn from the origin of the scene, wherever it is shown.
    QRectF source = pageItem->transform().mapRect(pageItem->rect());
    QRectF target(0, 0, printer->width(), printer->height());
    if (pageItem->getSetPageSizeToPrinter()) {
        const QRect geometry = pageItem->geometry();
        source = QRectF(geometry);
        target = QRectF(0, 0, geometry.width() / 254.0 * resolution, geometry.height() / 254.0 * resolution);
    }
    if (source.isEmpty())
        return false;
    const qreal ratio = qMin(target.width() / source.width(), target.height() / source.height());
    QPointF device;
    if (layout.mode() != QPageLayout::FullPageMode)
        device = layout.paintRectPixels(int(resolution)).topLeft();
    const qreal points = 72.0 / resolution;
    *scene = QTransform::fromTranslate(-source.left(), -source.top()) * QTransform::fromScale(ratio, ratio)
             * QTransform::fromTranslate(target.left() + device.x(), target.top() + device.y())
             * QTransform::fromScale(points, points);
    return true;
}

PrintProcessor::TextsTakenOver::TextsTakenOver(PrintProcessor *run, PageItemDesignIntf *pageItem)
    : m_texts(run->m_texts)
{
    const QPaintEngine *engine = run->m_printer->paintEngine();
    if (engine && engine->type() == QPaintEngine::Pdf)
        m_texts.takeOver(pageItem, run->m_renderScene.backgroundBrush(), run->m_renderScene.sceneRect(),
                         TextItem::inkSlack(engine, QTransform()));
}

bool PrintProcessor::printPage(const PageItemDesignIntf::Ptr &pageItem)
{
    if (!m_firstPage && !(m_painter && m_painter->isActive()))
        return false;
    auto *ownScene = dynamic_cast<PageDesignIntf *>(pageItem->scene());
    const QPointF ownPosition = pageItem->pos();
    pageItem->setPos(0, 0);
    // Painted, not edited: the page takes the scene's mode and nothing watches its edits.
    m_renderScene.addPageItem(pageItem);
    m_renderScene.setSceneRect(pageItem->mapToScene(pageItem->rect()).boundingRect());
    initPrinter(pageItem.data());
    bool printed = false;
    {
        const UnclippedBands unclipped(pageItem.data());
        const TextsTakenOver together(this, pageItem.data());
        printed = drawPage(pageItem.data());
    }
    // The page goes back where it was whether or not it reached the sheet.
    pageItem->setPos(ownPosition);
    m_renderScene.removeItem(pageItem.data());
    if (ownScene)
        ownScene->addPageItem(pageItem);
    return printed;
}

bool PrintProcessor::drawPage(PageItemDesignIntf *pageItem)
{
    if (m_firstPage) {
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(m_printer))
            return false;
        m_firstPage = false;
    } else if (!m_printer->newPage()) {
        return false;
    }
    const QMarginsF margins = m_printer->pageLayout().margins(QPageLayout::Millimeter);
    const QRectF pageRect = m_printer->pageRect(QPrinter::Millimeter);
    const qreal factor = pageItem->unitsPerDisplayUnit();
    const QSizeF paper((pageRect.width() + margins.left() + margins.right()) * factor,
                       (pageRect.height() + margins.top() + margins.bottom()) * factor);
    const QRect geometry = pageItem->geometry();
    const bool split = pageItem->printBehavior() == PageItemDesignIntf::Split
                       && !m_printer->pageLayout().pageSize().isEquivalentTo(
                           QPageSize(QPageSize::PageSizeId(int(pageItem->pageSize()))))
                       && geometry.width() > paper.width();
    if (split) {
        const QList<QRectF> tiles =
            ReportEnginePrivate::printTiles(QSizeF(geometry.width(), geometry.height()), paper);
        for (int i = 0; i < tiles.size(); ++i) {
            if (i > 0 && !m_printer->newPage())
                return false;
            m_renderScene.render(m_painter.get(), QRectF(), tiles.at(i), Qt::KeepAspectRatio);
        }
    } else if (pageItem->getSetPageSizeToPrinter()) {
        const qreal dpi = m_printer->resolution();
        const QRectF target(0, 0, geometry.width() / 254.0 * dpi, geometry.height() / 254.0 * dpi);
        m_renderScene.render(m_painter.get(), target, QRectF(geometry), Qt::KeepAspectRatio);
    } else {
        m_renderScene.render(m_painter.get(), QRectF(), QRectF(), Qt::KeepAspectRatio);
    }
    return m_painter->isActive();
}

} // namespace

void ReportEnginePrivate::setUpPrinterForPage(QPrinter *printer, PageItemDesignIntf *pageItem)
{
    if (pageItem->oldPrintMode()) {
        printer->setPageMargins(QMarginsF(pageItem->leftMargin(), pageItem->topMargin(), pageItem->rightMargin(),
                                          pageItem->bottomMargin()),
                                QPageLayout::Millimeter);
        printer->setPageOrientation(orientationOf(pageItem));
        printer->setPageSize(pageSizeOf(pageItem));
        return;
    }
    printer->setFullPage(pageItem->fullPage());
    if (pageItem->dropPrinterMargins())
        printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    printer->setPageOrientation(orientationOf(pageItem));
    // A real printer keeps its own paper unless the page asks for its size.
    if (pageItem->getSetPageSizeToPrinter() || printer->outputFormat() == QPrinter::PdfFormat)
        printer->setPageSize(pageSizeOf(pageItem));
}

ReportEnginePrivate::OwnPdf ReportEnginePrivate::writeOwnPdf(const StoredPages &pages,
                                                             const std::function<bool(const QByteArray &)> &output)
{
    m_cancelPrinting = false;
    // Only asked where the page lies: nothing is printed on it.
    QPrinter placement(QPrinter::ScreenResolution);
    placement.setOutputFormat(QPrinter::PdfFormat);
    PdfWriter writer(output);
    try {
        // A report that is not drawn here goes to the printer before any print signal is raised.
        if (pages.isEmpty() || !PdfWriter::draws(pages.page(0).data()))
            return OwnPdf::NotDrawn;
        emit printingStarted(pages.size());
        for (int i = 1; i <= pages.size(); ++i) {
            if (m_cancelPrinting)
                continue;
            const PageItemDesignIntf::Ptr page = pages.page(i - 1);
            QSizeF sheet;
            QTransform scene;
            if (!sheetPlacement(&placement, page.data(), &sheet, &scene) || !writer.writePage(page.data(), sheet, scene)) {
                if (!writer.lastError().isEmpty())
                    break;
                emit printingFinished();
                return OwnPdf::NotDrawn;
            }
            emit pagePrintingFinished(i);
            QCoreApplication::processEvents();
        }
        emit printingFinished();
    } catch (const ReportError &error) {
        m_lastError = QString::fromUtf8(error.what());
        return OwnPdf::Failed;
    }
    if (!writer.lastError().isEmpty() || !writer.finish()) {
        m_lastError = writer.lastError();
        return OwnPdf::Failed;
    }
    return OwnPdf::Written;
}

namespace {

// Finished pages into the library's own PDF writer, each laid onto its sheet as a PDF printer lays it.
class PdfPagePrinter : public PagePrinter
{
public:
    explicit PdfPagePrinter(PdfWriter *writer) : m_writer(writer) { m_placement.setOutputFormat(QPrinter::PdfFormat); }
    bool printPage(int index, PageItemDesignIntf *page, const QList<BandDesignIntf *> &later) override
    {
        // Pages must reach the file in their order.
        if (index != m_next)
            return false;
        QSizeF sheet;
        QTransform scene;
        const QList<BaseDesignIntf *> bands(later.cbegin(), later.cend());
        if (!sheetPlacement(&m_placement, page, &sheet, &scene) || !m_writer->writePage(page, sheet, scene, bands))
            return false;
        ++m_next;
        return true;
    }

private:
    PdfWriter *m_writer;
    QPrinter m_placement{QPrinter::ScreenResolution};
    int m_next = 0;
};

} // namespace

ReportEnginePrivate::OwnPdf ReportEnginePrivate::renderToOwnPdf(const std::function<bool(const QByteArray &)> &output,
                                                                const std::function<QString()> &rendered,
                                                                StoredPages *unprinted)
{
    for (PageDesignIntf *page : qAsConst(m_pages)) {
        const PageItemDesignIntf *item = page->pageItem();
        if (item->isTOC() || item->mixWithPriorPage())
            return OwnPdf::NotDrawn;
    }
    PdfWriter writer(output);
    PdfPagePrinter printer(&writer);
    const bool designTime = m_datasources->isDesignTime();
    m_datasources->setDesignTime(false);
    const StoredPages pages = renderPages(true, &printer);
    m_datasources->setDesignTime(designTime);
    const QString fault = rendered ? rendered() : QString();
    if (!fault.isEmpty()) {
        m_lastError = fault;
        return OwnPdf::Failed;
    }
    // An empty report is told as the export of no pages tells it.
    if (pages.isEmpty())
        return OwnPdf::NotDrawn;
    for (int i = 0; i < pages.size(); ++i) {
        if (!pages.isPrinted(i)) {
            // Refused from its first page on, the report is all in its compact form: it is
            // printed from there, not rendered again.
            if (unprinted && !pages.isPrinted(0))
                *unprinted = pages;
            return OwnPdf::NotDrawn;
        }
    }
    for (int i = 0; i < pages.size(); ++i) {
        for (BaseDesignIntf *band : pages.livePage(i)->childDesignItems()) {
            if (!writer.writeLater(band))
                return writer.lastError().isEmpty() ? OwnPdf::NotDrawn : OwnPdf::Failed;
        }
    }
    if (!writer.finish()) {
        m_lastError = writer.lastError();
        return OwnPdf::Failed;
    }
    return OwnPdf::Written;
}

bool ReportEnginePrivate::choosePrinter(QPrinter **printer)
{
    if (*printer)
        return true;
    if (!m_printerSelected) {
        if (!QPrinterInfo::defaultPrinter().isNull())
            this->printer()->setPrinterName(QPrinterInfo::defaultPrinterName());
        m_printerSelected = Dialogs::print(this->printer(), QApplication::activeWindow());
    }
    if (!m_printerSelected)
        return false;
    *printer = this->printer();
    return true;
}

bool ReportEnginePrivate::printReport(QPrinter *printer)
{
    if (!choosePrinter(&printer) || !printer->isValid())
        return false;
    try {
        const bool designTime = m_datasources->isDesignTime();
        m_datasources->setDesignTime(false);
        const StoredPages pages = renderToStoredPages();
        m_datasources->setDesignTime(designTime);
        return pages.isEmpty() || printPagesToPrinter(pages, printer);
    } catch (const ReportError &error) {
        m_lastError = QString::fromUtf8(error.what());
        return false;
    }
}

bool ReportEnginePrivate::printPages(ReportPages pages, QPrinter *printer)
{
    return printPages(StoredPages::fromList(pages), printer);
}

bool ReportEnginePrivate::printPages(const StoredPages &pages, QPrinter *printer)
{
    if (!choosePrinter(&printer) || !printer->isValid())
        return false;
    try {
        return pages.isEmpty() || printPagesToPrinter(pages, printer);
    } catch (const ReportError &error) {
        m_lastError = QString::fromUtf8(error.what());
        return false;
    }
}

bool ReportEnginePrivate::printPagesToPrinter(const StoredPages &pages, QPrinter *printer)
{
    const QString target = printer->outputFileName().isEmpty() ? printer->printerName() : printer->outputFileName();
    // Printed into a file, the pages go to it through the suite's writer.
    PrintedFile output(printer);
    if (!output.isOpen()) {
        m_lastError = tr("The pages could not be printed to \"%1\": %2").arg(target, output.errorString());
        return false;
    }
    m_cancelPrinting = false;
    PrintProcessor run(printer);
    const bool allPages = printer->printRange() == QPrinter::AllPages;
    const bool range = printer->printRange() == QPrinter::PageRange;
    emit printingStarted(allPages ? pages.size() : printer->toPage() - printer->fromPage() + 1);
    bool printed = true;
    for (int i = 1; i <= pages.size(); ++i) {
        if (m_cancelPrinting)
            continue;
        if (!allPages && !(range && printer->fromPage() <= i && i <= printer->toPage()))
            continue;
        // A compact page lives only while it is printed.
        if (!run.printPage(pages.page(i - 1)))
            printed = false;
        emit pagePrintingFinished(i);
        QCoreApplication::processEvents();
    }
    emit printingFinished();
    const bool started = run.started();
    const bool ended = run.finish();
    if (!output.finish(printed && started && ended)) {
        m_lastError = output.errorString().isEmpty()
            ? tr("The pages could not be printed to \"%1\"").arg(target)
            : tr("The pages could not be printed to \"%1\": %2").arg(target, output.errorString());
        return false;
    }
    return true;
}

} // namespace Tabulon
