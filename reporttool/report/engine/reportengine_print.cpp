// Rendered pages onto a printer: each page item visits a private print scene and is drawn onto
// the sheet, scaled to it, at its natural size, or cut into sheet-sized tiles when it is wider
// than the sheet. PDF export is the same run on a printer whose output is a PDF file.
#include "reportengineprivate.h"

#include "banddesignintf.h"
#include "pagedesignintf.h"
#include "pdfwriter.h"
#include "pdftextlayer.h"
#include "printedfile.h"
#include "printedtexts.h"
#include "printqueue.h"
#include "replacingfile.h"
#include "reportrender.h"
#include "tabulondialogs.h"
#include "textitem.h"
#include "usertempdirs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSet>
#include <QTemporaryDir>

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

// Where Qt's engine for the print system's queues keeps the job options its print dialog chose,
// name and value in turn.
constexpr auto printDialogJobOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// The pages a printer asks for, by their 1-based position in the run: all of them, or those of a
// page range; any other print range asks for none.
class PrintRange
{
public:
    explicit PrintRange(const QPrinter *printer)
        : m_all(printer->printRange() == QPrinter::AllPages), m_range(printer->printRange() == QPrinter::PageRange),
          m_from(printer->fromPage()), m_to(printer->toPage())
    {
    }
    // As printingStarted tells it.
    int count(int pages) const { return m_all ? pages : m_to - m_from + 1; }
    bool contains(int number) const { return m_all || (m_range && m_from <= number && number <= m_to); }

private:
    bool m_all;
    bool m_range;
    int m_from;
    int m_to;
};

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
    // A page another holder owns (a page being rendered): it is only lent to the scene.
    bool printPage(PageItemDesignIntf *pageItem) { return printPage(PageItemDesignIntf::Ptr(pageItem, [](PageItemDesignIntf *) {})); }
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

// Finished pages into the library's own PDF writer, each laid onto its sheet as a PDF printer lays
// it. Pages the run leaves out (outside the print range, or after printing was cancelled) are let
// go unwritten.
class PdfPagePrinter : public PagePrinter
{
public:
    // Whether the page at a 1-based position goes into the file.
    using Wanted = std::function<bool(int number)>;
    // sheets, when given, is the printer whose sheets the pages take (a print run's own); the
    // export lays them as a PDF printer of its own would.
    PdfPagePrinter(PdfWriter *writer, QPrinter *sheets = nullptr, Wanted wanted = {})
        : m_writer(writer), m_sheets(sheets ? sheets : &m_placement), m_wanted(std::move(wanted))
    {
        m_placement.setOutputFormat(QPrinter::PdfFormat);
    }
    bool printPage(int index, PageItemDesignIntf *page, const QList<BandDesignIntf *> &later) override
    {
        // Pages must reach the file in their order.
        if (index != m_next)
            return false;
        if (m_wanted && !m_wanted(index + 1)) {
            ++m_next;
            return true;
        }
        QSizeF sheet;
        QTransform scene;
        const QList<BaseDesignIntf *> bands(later.cbegin(), later.cend());
        if (!sheetPlacement(m_sheets, page, &sheet, &scene) || !m_writer->writePage(page, sheet, scene, bands))
            return false;
        m_written.insert(index);
        ++m_next;
        return true;
    }
    bool wasWritten(int index) const { return m_written.contains(index); }
    bool wroteAny() const { return !m_written.isEmpty(); }

private:
    PdfWriter *m_writer;
    QPrinter m_placement{QPrinter::ScreenResolution};
    QPrinter *m_sheets;
    Wanted m_wanted;
    QSet<int> m_written;
    int m_next = 0;
};

} // namespace

namespace {

// Finished pages straight onto the sheets of a print run through Qt's printer, in their order:
// those outside the print range, or after printing was cancelled, are let go unprinted. A page
// with bands that wait for the page count is refused: a sheet is painted once, in turn, and no
// band can be put on it later. That page and all after it are kept, and printed after the run.
class SheetPagePrinter : public PagePrinter
{
public:
    using Wanted = std::function<bool(int number)>;
    SheetPagePrinter(PrintProcessor *run, Wanted wanted) : m_run(run), m_wanted(std::move(wanted)) {}
    bool printPage(int index, PageItemDesignIntf *page, const QList<BandDesignIntf *> &later) override
    {
        if (index != m_taken || !later.isEmpty())
            return false;
        if (m_wanted(index + 1) && !m_run->printPage(page))
            m_failed = true;
        ++m_taken;
        return true;
    }
    // The pages taken from the first on: the run prints the others from their stored form.
    int taken() const { return m_taken; }
    bool failed() const { return m_failed; }

private:
    PrintProcessor *m_run;
    Wanted m_wanted;
    int m_taken = 0;
    bool m_failed = false;
};

} // namespace

ReportEnginePrivate::OwnPdf ReportEnginePrivate::renderToOwnPdf(const std::function<bool(const QByteArray &)> &output,
                                                                const std::function<QString()> &rendered,
                                                                QPrinter *printer,
                                                                StoredPages *unprinted)
{
    for (PageDesignIntf *page : qAsConst(m_pages)) {
        const PageItemDesignIntf *item = page->pageItem();
        if (item->isTOC() || item->mixWithPriorPage())
            return OwnPdf::NotDrawn;
    }
    PdfWriter writer(output);
    PdfPagePrinter::Wanted wanted;
    if (printer) {
        m_cancelPrinting = false;
        wanted = [this, range = PrintRange(printer)](int number) { return !m_cancelPrinting && range.contains(number); };
    }
    PdfPagePrinter pagePrinter(&writer, printer, wanted);
    const bool designTime = m_datasources->isDesignTime();
    m_datasources->setDesignTime(false);
    const StoredPages pages = renderPages(true, &pagePrinter);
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
    // A print run tells its pages as each is complete: once the bands that waited for the page
    // count are on it.
    if (printer)
        emit printingStarted(PrintRange(printer).count(pages.size()));
    OwnPdf own = OwnPdf::Written;
    for (int i = 0; i < pages.size() && own == OwnPdf::Written; ++i) {
        if (!pagePrinter.wasWritten(i))
            continue;
        for (BaseDesignIntf *band : pages.livePage(i)->childDesignItems()) {
            if (!writer.writeLater(band)) {
                own = writer.lastError().isEmpty() ? OwnPdf::NotDrawn : OwnPdf::Failed;
                break;
            }
        }
        if (printer && own == OwnPdf::Written) {
            emit pagePrintingFinished(i + 1);
            QCoreApplication::processEvents();
        }
    }
    if (printer)
        emit printingFinished();
    // A print that reached no sheet did not print, as on any printer.
    if (own == OwnPdf::Written && printer && !pagePrinter.wroteAny())
        own = OwnPdf::Failed;
    else if (own == OwnPdf::Written && !writer.finish())
        own = OwnPdf::Failed;
    if (own == OwnPdf::Failed)
        m_lastError = writer.lastError();
    return own;
}

ReportEnginePrivate::OwnPdf ReportEnginePrivate::renderIntoPrintedFile(QPrinter *printer)
{
    const QString target = printer->outputFileName();
    PrintedFile file(printer);
    // Paper, or a file that another writer has: the printer's engine prints.
    if (!file.takesBytes())
        return OwnPdf::NotDrawn;
    const OwnPdf own = renderToOwnPdf([&file](const QByteArray &bytes) { return file.write(bytes); }, {}, printer);
    if (!file.finish(own == OwnPdf::Written) && own == OwnPdf::Written) {
        m_lastError = printedFileError(target, file.errorString());
        return OwnPdf::Failed;
    }
    if (own == OwnPdf::Failed)
        m_lastError = printedFileError(target, m_lastError);
    return own;
}

ReportEnginePrivate::OwnPdf ReportEnginePrivate::renderIntoPrintQueue(QPrinter *printer)
{
    return printThroughQueue(printer, [this, printer](ReplacingFile &file) {
        return renderToOwnPdf([&file](const QByteArray &bytes) { return file.write(bytes); }, {}, printer);
    });
}

ReportEnginePrivate::OwnPdf ReportEnginePrivate::printThroughQueue(QPrinter *printer,
                                                                   const std::function<OwnPdf(ReplacingFile &)> &write)
{
    // A queue of the print system: a named printer that prints into no file of its own.
    const QString queueName = printer->printerName();
    if (queueName.isEmpty() || !printer->outputFileName().isEmpty() || vorn::PrintQueue::program().isEmpty())
        return OwnPdf::NotDrawn;
    // The run's file lives in a folder of its own, removed with everything in it however the
    // print ends; a killed print's folder goes with the next print.
    const vorn::RunFolder run(QStringLiteral("tabulon_print"), QStringLiteral("print-"));
    if (!run.isValid())
        return OwnPdf::NotDrawn;
    const QString path = QDir(run.path()).filePath(QStringLiteral("report.pdf"));
    ReplacingFile file(path);
    if (!file.isOpen())
        return OwnPdf::NotDrawn;
    OwnPdf own = write(file);
    if (own != OwnPdf::Written) {
        file.discard();
    } else if (!file.commit()) {
        m_lastError = file.errorString();
        own = OwnPdf::Failed;
    }
    if (own == OwnPdf::Written) {
        vorn::PrintQueue queue;
        queue.printer = queueName;
        queue.copies = printer->copyCount();
        queue.collate = printer->collateCopies();
        switch (printer->duplex()) {
        case QPrinter::DuplexLongSide:
            queue.sides = vorn::PrintQueue::Sides::LongEdge;
            break;
        case QPrinter::DuplexShortSide:
            queue.sides = vorn::PrintQueue::Sides::ShortEdge;
            break;
        case QPrinter::DuplexAuto:
            // Bound along the sheet's long edge as it is read.
            queue.sides = printer->pageLayout().orientation() == QPageLayout::Landscape
                              ? vorn::PrintQueue::Sides::ShortEdge
                              : vorn::PrintQueue::Sides::LongEdge;
            break;
        case QPrinter::DuplexNone:
            queue.sides = vorn::PrintQueue::Sides::OneSided;
            break;
        }
        queue.title = printer->docName().isEmpty() ? m_reportName : printer->docName();
        queue.options = printer->printEngine()->property(printDialogJobOptions).toStringList();
        QString error;
        if (!queue.print(path, &error)) {
            m_lastError = error;
            own = OwnPdf::Failed;
        }
    }
    if (own == OwnPdf::Failed)
        m_lastError = printedFileError(queueName, m_lastError);
    return own;
}

QString ReportEnginePrivate::printedFileError(const QString &target, const QString &reason)
{
    return reason.isEmpty() ? tr("The pages could not be printed to \"%1\"").arg(target)
                            : tr("The pages could not be printed to \"%1\": %2").arg(target, reason);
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
        // Into a PDF file, or a print system's queue, each page goes as soon as it is finished, as
        // the export writes it.
        OwnPdf streamed = renderIntoPrintQueue(printer);
        if (streamed == OwnPdf::NotDrawn)
            streamed = renderIntoPrintedFile(printer);
        if (streamed != OwnPdf::NotDrawn)
            return streamed == OwnPdf::Written;
        // Else through Qt's printer, each page printed as soon as it is finished where it can be.
        return printPagesToPrinter(printer, nullptr, [this](PagePrinter *sheets) { return renderToStoredPages(sheets); });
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
        return pages.isEmpty() || printPagesToPrinter(printer, &pages);
    } catch (const ReportError &error) {
        m_lastError = QString::fromUtf8(error.what());
        return false;
    }
}

bool ReportEnginePrivate::renderOntoPrinter(QPrinter *printer)
{
    if (!choosePrinter(&printer) || !printer->isValid())
        return false;
    try {
        return printPagesToPrinter(printer, nullptr, [this](PagePrinter *sheets) { return renderToStoredPages(sheets); });
    } catch (const ReportError &error) {
        m_lastError = QString::fromUtf8(error.what());
        return false;
    }
}

bool ReportEnginePrivate::printPagesToPrinter(QPrinter *printer, const StoredPages *pages,
                                              const RenderedPages &render, bool *nothingRendered)
{
    // Onto a queue of the print system the pages go as every print does: printed into a PDF file,
    // on the printer's sheets and at its resolution, which is handed to the queue. The print
    // system's own engine would not tell a queue that refused the job.
    // A report that renders no page hands no job to the queue.
    bool empty = false;
    const QString lastError = m_lastError;
    const OwnPdf queued = printThroughQueue(printer, [this, pages, &render, printer, &empty](ReplacingFile &output) {
        QPrinter file(QPrinter::HighResolution);
        file.setOutputFormat(QPrinter::PdfFormat);
        file.setOutputFileName(output.writablePath());
        file.setResolution(printer->resolution());
        file.setPageLayout(printer->pageLayout());
        file.setFullPage(printer->fullPage());
        file.setColorMode(printer->colorMode());
        file.setPrintRange(printer->printRange());
        file.setFromTo(printer->fromPage(), printer->toPage());
        file.setDocName(printer->docName());
        file.setCreator(printer->creator());
        if (!printPagesToPrinter(&file, pages, render, &empty) || empty)
            return OwnPdf::Failed;
        if (!endsAsPdf(output.writablePath())) {
            m_lastError = QCoreApplication::translate("Tabulon::PDFExporter", "the disk is full or the file was cut short");
            return OwnPdf::Failed;
        }
        // Its text is mended as every file Qt's printer writes: a queue may print into a file.
        return PdfTextLayer::mend(output, &m_lastError) ? OwnPdf::Written : OwnPdf::Failed;
    });
    if (empty) {
        m_lastError = lastError;
        return true;
    }
    if (queued != OwnPdf::NotDrawn)
        return queued == OwnPdf::Written;
    const QString target = printer->outputFileName().isEmpty() ? printer->printerName() : printer->outputFileName();
    // Printed into a file, the pages go to it through the suite's writer.
    PrintedFile output(printer);
    if (!output.isOpen()) {
        m_lastError = printedFileError(target, output.errorString());
        return false;
    }
    m_cancelPrinting = false;
    PrintProcessor run(printer);
    const PrintRange range(printer);
    bool printed = true;
    // The pages printed while they were rendered, from the first on.
    int printedFirst = 0;
    StoredPages rendered;
    if (!pages) {
        SheetPagePrinter sheets(&run, [this, &range](int number) { return !m_cancelPrinting && range.contains(number); });
        const bool designTime = m_datasources->isDesignTime();
        m_datasources->setDesignTime(false);
        rendered = render(&sheets);
        m_datasources->setDesignTime(designTime);
        if (rendered.isEmpty()) {
            if (nothingRendered)
                *nothingRendered = true;
            return true;
        }
        printed = !sheets.failed();
        printedFirst = sheets.taken();
        pages = &rendered;
    }
    // A print run tells its pages as each is complete: those printed while rendered once the
    // run knows how many there are.
    emit printingStarted(range.count(pages->size()));
    for (int i = 1; i <= pages->size(); ++i) {
        if (m_cancelPrinting || !range.contains(i))
            continue;
        // A compact page lives only while it is printed.
        if (i > printedFirst && !run.printPage(pages->page(i - 1)))
            printed = false;
        emit pagePrintingFinished(i);
        QCoreApplication::processEvents();
    }
    emit printingFinished();
    const bool started = run.started();
    const bool ended = run.finish();
    if (!output.finish(printed && started && ended)) {
        m_lastError = printedFileError(target, output.errorString());
        return false;
    }
    return true;
}

} // namespace Tabulon
