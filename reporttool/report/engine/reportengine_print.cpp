// Rendered pages onto a printer: each page item visits a private print scene and is drawn onto
// the sheet, scaled to it, at its natural size, or cut into sheet-sized tiles when it is wider
// than the sheet. PDF export is the same run on a printer whose output is a PDF file.
#include "reportengineprivate.h"

#include "banddesignintf.h"
#include "pagedesignintf.h"
#include "pdftextlayer.h"
#include "replacingfile.h"
#include "printedtexts.h"
#include "reportrender.h"
#include "tabulondialogs.h"
#include "textitem.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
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

// Whether a band's clip to its shape leaves what its items paint as it is: every visible item is a
// text that paints within the band.
bool holdsOnlyTextsWithin(const BandDesignIntf *band)
{
    const QRectF inside = band->rect();
    const QList<QGraphicsItem *> children = band->childItems();
    return std::all_of(children.cbegin(), children.cend(), [&inside](const QGraphicsItem *child) {
        if (!child->isVisible())
            return true;
        auto *text = dynamic_cast<const TextItem *>(child);
        if (!text || !text->childItems().isEmpty())
            return false;
        const QRectF area = text->paintedArea();
        return !area.isNull() && inside.contains(text->mapRectToParent(area));
    });
}

// Whether a band paints nothing itself when printed: no background, border or shadow.
bool paintsNothingPrinted(const BandDesignIntf *band)
{
    return !(band->itemMode() & DesignMode) && band->backgroundMode() != BaseDesignIntf::OpaqueMode
           && !band->isShadow() && band->borderLines() == 0;
}

// For one printed page, its bands that clip for nothing print unclipped: a PDF painter writes every
// clip in force out again at each restore, several times for each item of a clipped band. Of the
// unclipped ones, those that paint nothing are marked so: the scene saves and restores the
// painter around every item it paints, and a PDF painter then writes its whole state out again.
class UnclippedBands
{
public:
    explicit UnclippedBands(const PageItemDesignIntf *pageItem)
    {
        for (BandDesignIntf *band : pageItem->bands()) {
            if ((band->flags() & QGraphicsItem::ItemClipsChildrenToShape) && holdsOnlyTextsWithin(band)) {
                band->setFlag(QGraphicsItem::ItemClipsChildrenToShape, false);
                m_bands.append(band);
            }
            if (!(band->flags() & (QGraphicsItem::ItemClipsChildrenToShape | QGraphicsItem::ItemHasNoContents))
                && paintsNothingPrinted(band)) {
                band->setFlag(QGraphicsItem::ItemHasNoContents, true);
                m_blankBands.append(band);
            }
        }
    }
    ~UnclippedBands()
    {
        for (BandDesignIntf *band : qAsConst(m_blankBands))
            band->setFlag(QGraphicsItem::ItemHasNoContents, false);
        for (BandDesignIntf *band : qAsConst(m_bands))
            band->setFlag(QGraphicsItem::ItemClipsChildrenToShape, true);
    }
    UnclippedBands(const UnclippedBands &) = delete;
    UnclippedBands &operator=(const UnclippedBands &) = delete;

private:
    QList<BandDesignIntf *> m_bands;
    QList<BandDesignIntf *> m_blankBands;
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
    if (pageItem->oldPrintMode()) {
        m_printer->setPageMargins(QMarginsF(pageItem->leftMargin(), pageItem->topMargin(),
                                            pageItem->rightMargin(), pageItem->bottomMargin()),
                                  QPageLayout::Millimeter);
        m_printer->setPageOrientation(orientationOf(pageItem));
        m_printer->setPageSize(pageSizeOf(pageItem));
        return;
    }
    m_printer->setFullPage(pageItem->fullPage());
    if (pageItem->dropPrinterMargins())
        m_printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    m_printer->setPageOrientation(orientationOf(pageItem));
    // A real printer keeps its own paper unless the page asks for its size.
    if (pageItem->getSetPageSizeToPrinter() || m_printer->outputFormat() == QPrinter::PdfFormat)
        m_printer->setPageSize(pageSizeOf(pageItem));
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
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty())
        return printPagesToPdfFile(pages, printer);
    return printPagesOnto(pages, printer);
}

namespace {

// A PDF that was written to its end closes with its end-of-file mark; one cut short by a full disk
// or a write error does not.
bool endsAsPdf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 5)
        return false;
    file.seek(qMax<qint64>(0, file.size() - 64));
    return file.readAll().contains("%%EOF");
}

} // namespace

// A PDF file, exported or printed to from the print dialog, is written through the suite's writer
// of user files (ReplacingFile): it takes its name only once it is complete and on the disk, so an
// earlier file stays whole until then and a failed run leaves no half file under the name; the
// printer opens the temporary file by a name that reaches no other file. Its text layer is mended
// before it takes the name (PdfTextLayer): a PDF is searched and copied from.
bool ReportEnginePrivate::printPagesToPdfFile(const StoredPages &pages, QPrinter *printer)
{
    const QString fileName = printer->outputFileName();
    const auto failed = [&](const QString &reason) {
        m_lastError = tr("The file \"%1\" could not be written: %2").arg(fileName, reason);
        return false;
    };
    const QFileInfo target(fileName);
    if (target.isDir())
        return failed(tr("it is a folder"));
    ReplacingFile file(target.absoluteFilePath());
    if (!file.isOpen())
        return failed(file.errorString());
    printer->setOutputFileName(file.writablePath());
    const bool printed = printPagesOnto(pages, printer);
    printer->setOutputFileName(fileName);
    if (!printed)
        return failed(m_lastError);
    if (!endsAsPdf(file.writablePath()))
        return failed(tr("the disk is full or the file was cut short"));
    QString error;
    const std::unique_ptr<ReplacingFile> mended = PdfTextLayer::mended(file.writablePath(), target.absoluteFilePath(), &error);
    if (!error.isEmpty())
        return failed(error);
    ReplacingFile &finished = mended ? *mended : file;
    if (!finished.commit())
        return failed(finished.errorString());
    return true;
}

bool ReportEnginePrivate::printPagesOnto(const StoredPages &pages, QPrinter *printer)
{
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
    if (!printed || !started || !ended) {
        m_lastError = tr("The pages could not be printed to \"%1\"")
                          .arg(printer->outputFileName().isEmpty() ? printer->printerName()
                                                                   : printer->outputFileName());
        return false;
    }
    return true;
}

} // namespace Tabulon
