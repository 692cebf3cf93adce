// The render entry: copies of the pages go one by one through a fresh renderer, their output is
// put together in page order (contents pages in their place, mixed pages interleaved) and a second
// pass numbers it. Printing and the preview start here.
#include "reportengineprivate.h"

#include "pagedesignintf.h"
#include "prompteddialogs.h"
#include "reportrender.h"
#include "scriptenginecontext.h"
#include "tabulondialogs.h"
#include "variablessnapshot.h"

#include <QApplication>
#include <QProgressDialog>
#include <QScopedValueRollback>

namespace Tabulon {

namespace {

// A watermark length in scene units; -1 for a unit it does not know.
qreal watermarkLength(qreal value, int unit)
{
    switch (unit) {
    case 0:
        return value * 10;
    case 1:
        return value;
    default:
        return -1;
    }
}

int anchor(int extent, Qt::Alignment alignment, Qt::Alignment start, Qt::Alignment end)
{
    if (alignment & start)
        return 0;
    if (alignment & end)
        return extent;
    return extent / 2;
}

// A compact run keeps the first pages of each page item live, as many as a list of a few thousand
// lines fills: reading a page back costs more than drawing it, and only long reports need the
// memory.
constexpr int livePagesOfACompactRun = 100;

} // namespace

// What every way out of a render leaves behind, also when the renderer or a data source throws:
// the engine idle, the progress dialog closed by a balanced renderFinished, design time as it was,
// and no pointer into the finished run's pages.
class RenderRun
{
public:
    explicit RenderRun(ReportEnginePrivate *engine)
        : m_engine(engine), m_designTime(engine->m_datasources->isDesignTime()),
          m_variables(engine->m_datasources)
    {
        engine->m_busy = true;
        engine->m_renderCanceled = false;
    }
    ~RenderRun()
    {
        if (m_started && !m_finished)
            emit m_engine->renderFinished();
        m_engine->m_scriptContext->setReportPages(nullptr);
        m_engine->m_datasources->setDesignTime(m_designTime);
        m_variables.restore();
        m_engine->m_reportRender.reset();
        m_engine->m_busy = false;
    }
    void started()
    {
        m_started = true;
        emit m_engine->renderStarted();
    }
    void finished()
    {
        m_finished = true;
        emit m_engine->renderFinished();
    }
    void keepDesignTime(bool designTime) { m_designTime = designTime; }

private:
    ReportEnginePrivate *m_engine;
    bool m_designTime;
    // What the run's scripts set in the variables is undone when it ends.
    const VariablesSnapshot m_variables;
    bool m_started = false;
    bool m_finished = false;
};

QList<BaseDesignIntf *> ReportEnginePrivate::placeWatermarks(PageDesignIntf *page)
{
    QList<BaseDesignIntf *> placed;
    PageItemDesignIntf *pageItem = page->pageItem();
    for (const WatermarkSetting &watermark : m_watermarks) {
        const int unit = watermark.geometryUnit;
        const QSizeF size(watermarkLength(watermark.geometry.width(), unit),
                          watermarkLength(watermark.geometry.height(), unit));
        const QRect pageGeometry = pageItem->geometry();
        const QPointF position(
            watermarkLength(watermark.geometry.x(), unit)
                + anchor(pageGeometry.width(), watermark.alignment, Qt::AlignLeft, Qt::AlignRight),
            watermarkLength(watermark.geometry.y(), unit)
                + anchor(pageGeometry.height(), watermark.alignment, Qt::AlignTop, Qt::AlignBottom));
        BaseDesignIntf *item = page->createItemAt(QStringLiteral("TextItem"), position, size);
        if (!item)
            continue;
        item->setProperty("content", watermark.text);
        item->setProperty("font", watermark.font);
        item->setProperty("watermark", true);
        item->setProperty("itemLocation", 1);
        item->setProperty("foregroundOpacity", watermark.opacity);
        item->setProperty("fontColor", watermark.color);
        placed.append(item);
    }
    return placed;
}

StoredPages ReportEnginePrivate::appendPages(const StoredPages &result, const StoredPages &newPages,
                                             bool mixWithPriorPage) const
{
    if (result.isEmpty() || result.size() != newPages.size() || !mixWithPriorPage) {
        StoredPages joined = result;
        joined.append(newPages);
        return joined;
    }
    return result.interleavedWith(newPages);
}

ReportPages ReportEnginePrivate::renderToPages()
{
    return renderPages(false).toList();
}

StoredPages ReportEnginePrivate::renderToStoredPages(PagePrinter *printer)
{
    return renderPages(true, printer);
}

StoredPages ReportEnginePrivate::renderPages(bool keepPagesCompact, PagePrinter *printer)
{
    // A render asked for from an event loop run by a render under way (a refresh, a second
    // preview) gets nothing and leaves the running one, its renderer and its copies alone.
    if (m_busy || m_fileJobRunning)
        return {};
    // A page whose margins take the whole sheet would come out as blank pages, one for every row.
    for (PageDesignIntf *page : qAsConst(m_pages)) {
        const PageItemDesignIntf *item = page->pageItem();
        if (item->isPrintable() && (item->pageRect().width() <= 0 || item->pageRect().height() <= 0))
            throw ReportError(tr("The paper size and margins of page \"%1\" leave no printable area")
                                  .arg(item->objectName()));
    }
    for (PageDesignIntf *page : qAsConst(m_pages)) {
        for (BaseDesignIntf *item : page->pageItem()->childDesignItems()) {
            if (auto *proxy = dynamic_cast<IPainterProxy *>(item))
                proxy->setExternalPainter(this);
        }
    }
    // The run holds its renderer itself, so nothing done meanwhile can take it away.
    const QSharedPointer<ReportRender> render = QSharedPointer<ReportRender>::create();
    render->setLivePages(keepPagesCompact ? livePagesOfACompactRun : -1);
    render->setPagePrinter(printer);
    m_reportRender = render;
    updateTranslations();
    connect(render.data(), &ReportRender::pageRendered, this, &ReportEnginePrivate::renderPageFinished);
    if (m_pages.isEmpty())
        return {};
    m_scriptContext->exposeDialogs();

    StoredPages result;
    RenderRun run(this);
    render->setDatasources(m_datasources);
    render->setScriptContext(m_scriptContext);
    deleteRenderingPages();
    for (PageDesignIntf *page : qAsConst(m_pages)) {
        const QList<BaseDesignIntf *> watermarks = placeWatermarks(page);
        auto *copy = static_cast<PageItemDesignIntf *>(
            page->pageItem()->cloneItem(page->pageItem()->itemMode(), nullptr, nullptr));
        copy->collectionLoadFinished(QStringLiteral("children"));
        qDeleteAll(watermarks);
        m_renderingPages.append(copy);
        m_scriptContext->exposeItemToScript(copy->objectName(), copy);
    }
    m_scriptContext->exposeGlobalObject(QStringLiteral("engine"), this);
    if (!m_scriptContext->runInitScript())
        return {};

    m_datasources->clearErrors();
    m_datasources->setLastError(QString());
    m_datasources->openAllConnections();
    m_datasources->setDesignTime(false);
    m_datasources->updateDatasourceModel();
    applyTranslation(m_reportLanguage);
    run.started();
    m_scriptContext->setReportPages(&result);

    int contentsPosition = -1;
    for (PageItemDesignIntf *copy : qAsConst(m_renderingPages)) {
        if (m_renderCanceled)
            break;
        if (copy->isTOC()) {
            contentsPosition = result.size();
            render->markTOCRange(copy->resetPageNumber());
        } else if (copy->isPrintable()) {
            copy->applyReportSettings(&m_reportSettings);
            result = appendPages(result, render->renderPageToPages(copy), copy->mixWithPriorPage());
        }
    }
    for (PageItemDesignIntf *copy : qAsConst(m_renderingPages)) {
        if (m_renderCanceled || !copy->isTOC())
            continue;
        copy->applyReportSettings(&m_reportSettings);
        result.insert(contentsPosition, render->renderTOC(copy, result, contentsPosition));
    }
    render->secondRenderPass(result);
    run.keepDesignTime(false);
    run.finished();
    m_reportRender.reset();
    deleteRenderingPages();
    return result;
}

void ReportEnginePrivate::cancelRender()
{
    // Only flags: the renderer stops at its next row and the engine takes no further page; the
    // run still ends through its own code, which clears busy.
    if (m_reportRender)
        m_reportRender->cancelRender();
    m_renderCanceled = true;
}

void ReportEnginePrivate::previewReport(PreviewHints hints)
{
    m_datasources->setDesignTime(false);
    if (!m_renderStartedConnected) {
        connect(this, &ReportEnginePrivate::renderStarted, this, &ReportEnginePrivate::slotRenderStarted);
        m_renderStartedConnected = true;
    }
    try {
        // Kept compact: the preview makes live only the pages it shows.
        const StoredPages pages = renderToStoredPages();
        m_datasources->setDesignTime(true);
        // A report cut short would look whole in the preview: the operator is told instead.
        if (m_renderCanceled && !m_busy) {
            Dialogs::information(QApplication::activeWindow(), tr("Preview"),
                                 tr("The render was cancelled after %1 pages; there is no preview.")
                                     .arg(pages.size()));
            return;
        }
        showPreviewWindow(pages, hints);
    } catch (const ReportError &error) {
        // Back in design time as after a render that worked, so the designer goes on as before.
        m_datasources->setDesignTime(true);
        m_lastError = QString::fromUtf8(error.what());
        showError(m_lastError);
    }
}

// ---- the render progress dialog ----

void ReportEnginePrivate::slotRenderStarted()
{
    if (!m_showProgressDialog || m_progressDialog)
        return;
    m_progressDialog = std::make_unique<vorn::Progress>(tr("正在加载"), tr("正在加载"), 0, nullptr, tr("取消"));
    if (QProgressDialog *dialog = m_progressDialog->dialog()) {
        dialog->setMinimum(0);
        dialog->setMaximum(0);
        dialog->setWindowModality(Qt::NonModal);
        connect(dialog, &QProgressDialog::canceled, this, &ReportEnginePrivate::cancelRender);
        dialog->show();
    }
}

void ReportEnginePrivate::slotPageRenderFinished(int renderedPageCount)
{
    if (!m_progressDialog)
        return;
    if (QProgressDialog *dialog = m_progressDialog->dialog())
        dialog->setLabelText(QString::number(renderedPageCount) + tr(" 页面加载中"));
    m_progressDialog->setValue(renderedPageCount);
    // Under a test prompter the operator's cancel arrives with the page count it was answered for.
    if (!m_progressDialog->dialog() && m_progressDialog->wasCanceled())
        cancelRender();
}

void ReportEnginePrivate::slotRenderFinished()
{
    closeProgressDialog();
}

void ReportEnginePrivate::closeProgressDialog()
{
    // A progress dialog that closes says it was cancelled: closed at the end of its render, it
    // must not mark that render cancelled.
    if (m_progressDialog && m_progressDialog->dialog()) {
        disconnect(m_progressDialog->dialog(), &QProgressDialog::canceled, this,
                   &ReportEnginePrivate::cancelRender);
        m_progressDialog->dialog()->close();
    }
    m_progressDialog.reset();
}

} // namespace Tabulon
