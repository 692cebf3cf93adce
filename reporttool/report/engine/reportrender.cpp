/*
 * Turns a pattern page into output pages by copying its bands row by row and stacking the copies
 * until the free height runs out. renderPage drives a run: newPage opens a page, renderDataBand
 * walks the rows, renderBand fits or cuts a copy, registerBand puts it on the page, and breakPage
 * closes one page and opens the next. They share the free height and position of the columns, the
 * kept groups, the reprinted headers and the copies still waiting for group values. setDatasources
 * has to come before a render, and secondRenderPass after it, when the page counts are known.
 */
#include "reportrender.h"

#include "datasourcemanager.h"
#include "groupbands.h"
#include "itemdesignintf.h"
#include "reporthelpers.h"
#include "scriptenginecontext.h"
#include "scriptenginemanager.h"
#include "tabulondialogs.h"
#include "variablessnapshot.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <functional>

namespace Tabulon {

// The row loop's trace, off unless QT_LOGGING_RULES asks for "tabulon.render.debug=true": a
// report of thousands of rows would otherwise write a line per row and step.
Q_LOGGING_CATEGORY(renderTrace, "tabulon.render", QtInfoMsg)

namespace {

// This variable is also the renderer's own counter: savePage reads it for the page being closed
// and then writes the next number, so a script that sets it shifts the numbering that follows.
const QString pageVariable = QStringLiteral("#PAGE");
const QString pageCountVariable = QStringLiteral("#PAGE_COUNT");
// Both footer flags are set at the start of savePage, before the page's own items and the page
// footer are made, so that their expressions can read them.
const QString lastPageFooterVariable = QStringLiteral("#IS_LAST_PAGEFOOTER");
const QString firstPageFooterVariable = QStringLiteral("#IS_FIRST_PAGEFOOTER");

// A band named "DataBand1" gives "line_databand1". renderBand calls this with a copy, which works
// only while the copy still has the pattern's name, that is before nameBandCopy adds a number.
QString rowVariableName(const BaseDesignIntf *band)
{
    return QStringLiteral("line_") + band->objectName().toLower();
}

// Depth first, an item's own children before the item.
void forEachItemBelow(BaseDesignIntf *object, const std::function<void(BaseDesignIntf *)> &visit)
{
    for (BaseDesignIntf *child : object->childDesignItems()) {
        forEachItemBelow(child, visit);
        visit(child);
    }
}

// Depth first, stopping at the first item that answers true.
bool anyItemBelow(BaseDesignIntf *object, const std::function<bool(BaseDesignIntf *)> &test)
{
    // An item is tested before its children here, the reverse of forEachItemBelow. An object
    // without items answers false.
    for (BaseDesignIntf *child : object->childDesignItems()) {
        if (test(child) || anyItemBelow(child, test))
            return true;
    }
    return false;
}

// A null object and a property the object does not have both give false, so a band lacking
// "printOnFirstPage", for example, acts as if it were switched off.
bool boolProperty(const QObject *object, const char *name)
{
    return object && object->property(name).toBool();
}

// Whether a copy of the band is left out: an empty one unless the band prints when empty, and a
// hidden one always (printing when empty is about the content, not about a band switched off).
bool leftOut(const BandDesignIntf *patternBand, const BandDesignIntf *copy)
{
    // Visibility and emptiness come from the copy, which scripts and data have already changed,
    // but printIfEmpty comes from the pattern. That is how fillPage can switch it on for its blank
    // rows.
    return !copy->isVisible() || (copy->isEmpty() && !patternBand->printIfEmpty());
}

// The bands of an output page as its children: the page footer copy is one of them without
// being in the page's band list.
QList<BandDesignIntf *> childBands(const PageItemDesignIntf *page)
{
    QList<BandDesignIntf *> bands;
    for (BaseDesignIntf *child : page->childDesignItems()) {
        if (auto *band = qobject_cast<BandDesignIntf *>(child))
            bands.append(band);
    }
    return bands;
}

// The second pass over one page: its number and its range's count, then every band that asks for
// it sized again.
void numberPage(DataSourceManager *data, PageItemDesignIntf *page, int number, int count)
{
    // The variables have to be set before the loop, because the bands are sized against the data
    // manager that holds them.
    data->setReportVariable(pageVariable, number);
    data->setReportVariable(pageCountVariable, count);
    for (BandDesignIntf *band : childBands(page)) {
        if (band->isNeedUpdateSize(SecondPass))
            band->updateItemSize(data, SecondPass);
    }
}

// A part of a cut copy stands for the copy: same name, same pattern.
BandDesignIntf *partOf(BandDesignIntf *copy, BaseDesignIntf *part)
{
    // The pattern link matters later: finishGroupFunctionBand finds a waiting copy by its source
    // item. The cast below is unchecked, so the part has to come from a band's cloneTopPart or
    // cloneBottomPart.
    part->setObjectName(copy->objectName());
    part->setSourceName(copy->sourceName());
    part->setSourceItem(copy->sourceItem());
    return static_cast<BandDesignIntf *>(part);
}

// For these two directions a full column is followed by the next column, and by a new page only
// after the last one. Horizontal fill goes straight to a new page.
bool isVerticalFill(const BandDesignIntf *band)
{
    return band->columnsFillDirection() == BandDesignIntf::Vertical
           || band->columnsFillDirection() == BandDesignIntf::VerticalUniform;
}

} // namespace

// ---- page ranges ----

void PagesRanges::addRange(bool tableOfContents)
{
    // A range counts as begun once firstPage is not 0. Until then lastPage holds the position it
    // will start at: after a range of pages 1 to 3 a new one gets lastPage 4, and pageClosed sets
    // both ends to 4 with its first page.
    PagesRange range;
    range.lastPage = m_ranges.isEmpty() ? 0 : m_ranges.last().lastPage + 1;
    m_ranges.append(range);
    if (tableOfContents)
        m_tocRange = m_ranges.size() - 1;
}

// A contents page is put in front of the ranges that come after its own, so both ends of those
// move up by one and their length stays the same.
void PagesRanges::shiftFollowingRanges()
{
    for (int i = m_tocRange + 1; i < m_ranges.size(); ++i) {
        ++m_ranges[i].firstPage;
        ++m_ranges[i].lastPage;
    }
}

// Takes an index from 0 and compares positions from 1. The first range that holds the position
// wins, and a page in no range gives null, which pageNumber and pageCount turn into 0.
const PagesRange *PagesRanges::rangeOf(int index) const
{
    const int position = index + 1;
    for (const PagesRange &range : m_ranges) {
        if (range.firstPage <= position && position <= range.lastPage)
            return &range;
    }
    return nullptr;
}

int PagesRanges::pageNumber(int index) const
{
    // The number starts at 1 in each range. In a range of positions 4 to 6, index 4 is position 5
    // and gets 4 + 1 - 4 + 1 = 2.
    const PagesRange *range = rangeOf(index);
    return range ? index + 1 - range->firstPage + 1 : 0;
}

int PagesRanges::pageCount(int index) const
{
    // Both ends count: positions 4 to 6 make 6 - 4 + 1 = 3 pages.
    const PagesRange *range = rangeOf(index);
    return range ? range->lastPage - range->firstPage + 1 : 0;
}

// Counts a page that has just been closed. A contents page goes to the marked range, wherever that
// lies, and any other page goes to the last range.
void PagesRanges::pageClosed(bool tableOfContentsPage)
{
    if (tableOfContentsPage) {
        // Without a marked range a contents page is left out of the ranges altogether.
        if (m_tocRange < 0)
            return;
        PagesRange &range = m_ranges[m_tocRange];
        if (range.firstPage != 0) {
            ++range.lastPage;
            shiftFollowingRanges();
        } else {
            // The range begins at the position kept in lastPage, or at 1 if that is still 0. A
            // contents range that starts at the very front pushes the later ones back, so pages 1
            // to 3 become 2 to 4.
            const int start = range.lastPage == 0 ? 1 : range.lastPage;
            range.firstPage = range.lastPage = start;
            if (start == 1)
                shiftFollowingRanges();
        }
        return;
    }
    // A page closed before a range was opened still gets one, so the access to the last range
    // below is valid.
    if (m_ranges.isEmpty())
        addRange(false);
    PagesRange &range = m_ranges.last();
    if (range.firstPage != 0) {
        ++range.lastPage;
    } else {
        range.firstPage = range.lastPage = range.lastPage == 0 ? 1 : range.lastPage;
    }
}

// savePage asks this after pageClosed. Once the range has a page the next page number is one
// higher, while a range that has not begun makes it 1.
bool PagesRanges::continuesNumbering(bool tableOfContentsPage) const
{
    if (m_ranges.isEmpty())
        return false;
    const int index = tableOfContentsPage && m_tocRange >= 0 ? m_tocRange : m_ranges.size() - 1;
    return m_ranges.at(index).firstPage != 0;
}

// Without a reset the contents pages share the numbering of the last range. With one, or when
// there is no range yet, they get their own.
void PagesRanges::markTableOfContents(bool resetPageNumber)
{
    if (!resetPageNumber && !m_ranges.isEmpty())
        m_tocRange = m_ranges.size() - 1;
    else
        addRange(true);
}

// ---- the renderer ----

ReportRender::ReportRender()
{
    // One column with no height has to exist from the start, since the placement code reads column
    // 0 without asking. newPage fills in the real values.
    initColumns();
}

ReportRender::~ReportRender() = default;

// The manager is stored first because initVariables writes through it. The call also opens a page
// range, so calling it again adds another one.
void ReportRender::setDatasources(DataSourceManager *dataManager)
{
    m_dataManager = dataManager;
    initVariables();
    m_ranges.addRange(false);
}

void ReportRender::setScriptContext(ScriptEngineContext *context)
{
    m_scriptContext = context;
}

QObject *ReportRender::datasourcesManager() const
{
    return m_dataManager;
}

// Only raises a flag, which the loops test before the next row or data band; the page under way is
// still closed and kept. renderPage lowers the flag when it starts.
void ReportRender::cancelRender()
{
    m_canceled = true;
}

void ReportRender::initVariables()
{
    m_dataManager->setReportVariable(pageVariable, 1);
    m_dataManager->setReportVariable(pageCountVariable, 0);
    m_dataManager->setReportVariable(lastPageFooterVariable, false);
    m_dataManager->setReportVariable(firstPageFooterVariable, false);
}

void ReportRender::markTOCRange(bool resetPageNumber)
{
    m_ranges.markTableOfContents(resetPageNumber);
}

// Sets the page variable to 1 at once. Called after savePage, it overrides the higher number that
// savePage has just written.
void ReportRender::resetPageNumber()
{
    m_ranges.addRange(false);
    m_dataManager->setReportVariable(pageVariable, 1);
}

// The result holds the pages of this pattern page alone, because renderPage clears the list when
// it starts.
StoredPages ReportRender::renderPageToPages(PageItemDesignIntf *patternPage)
{
    renderPage(patternPage, false);
    return m_renderedPages;
}

// Renders the contents twice. The first run shows how many pages they take, which moves the report
// pages behind them. With the entries numbered accordingly, the ranges, the page count and the
// variables are put back and the contents are rendered again with those entries in place.
StoredPages ReportRender::renderTOC(PageItemDesignIntf *patternPage, const StoredPages &report, int position)
{
    const PagesRanges ranges = m_ranges;
    const int pageCount = m_pageCount;
    // The first render only counts the contents' own pages: what its scripts set is undone, so
    // that the contents printed count once.
    const VariablesSnapshot variables(m_dataManager);
    renderPage(patternPage, true);
    TableOfContents *contents = m_scriptContext ? m_scriptContext->tableOfContents() : nullptr;
    // With no contents object, or after a cancel, the first run is the result and its page counts
    // stand.
    if (!contents || m_canceled)
        return m_renderedPages;
    // A position outside the report is moved to its nearest end, so a negative one puts the
    // contents first.
    putContentsEntries(report, qBound(0, position, report.size()), m_renderedPages.size());
    if (contents->count() == 0)
        return m_renderedPages;
    // Without this the contents pages would be counted in the ranges a second time.
    m_ranges = ranges;
    m_pageCount = pageCount;
    variables.restore();
    renderPage(patternPage, true);
    return m_renderedPages;
}

void ReportRender::showError(const QString &text)
{
    Dialogs::critical(nullptr, tr("Error"), text);
}

// An unknown name is passed over silently. A ReportError is shown to the user and the render goes
// on with the band.
void ReportRender::initDatasource(const QString &name)
{
    try {
        if (!m_dataManager->containsDatasource(name))
            return;
        if (IDataSource *source = m_dataManager->dataSource(name))
            source->first();
    } catch (const ReportError &error) {
        showError(QString::fromUtf8(error.what()));
    }
}

// Renders one pattern page from its first output page to its last. What the previous pattern page
// left is cleared first, then the group functions are registered, the sources rewound and the
// first page opened, since the bands need all of that.
void ReportRender::renderPage(PageItemDesignIntf *patternPage, bool isTOC)
{
    m_copyNameCounter = 0;
    m_patternPage = patternPage;
    // What one page item leaves behind means nothing to the next one.
    m_currentDataBand = m_lastDataBand = m_lastPlacedBand = nullptr;
    m_reprintedBands.clear();
    m_groupFunctionBands.clear();
    closeKeptGroups(nullptr);
    // Has to run before a copy is made: replaceGroupFunctionCalls looks up the items to change in
    // the table filled here.
    collectGroupFunctionItems(patternPage);
    // A contents page does not open a range here, because markTOCRange has charge of its
    // numbering. When no page has been counted yet the page variable needs no reset, so adding the
    // range is enough.
    if (patternPage->resetPageNumber() && !isTOC) {
        if (m_pageCount > 0)
            resetPageNumber();
        else
            m_ranges.addRange(false);
    }
    m_canceled = false;
    reportUnlinkedBands(patternPage);
    BandDesignIntf *reportFooter = patternPage->bandByType(BandDesignIntf::ReportFooter);
    m_reportFooterHeight = reportFooter ? reportFooter->height() : 0;
    m_dataManager->clearGroupFunction();
    // Group headers start closed, so that the first row opens them. Headers and footers also
    // register the group functions their items call, each under its own band.
    for (BandDesignIntf *band : patternPage->bands()) {
        if (band->isFooter()) {
            initGroupFunctions(band, band);
        } else if (band->isHeader()) {
            if (auto *group = dynamic_cast<IGroupBand *>(band))
                group->closeGroup();
            initGroupFunctions(band, band);
        }
    }
    m_renderedPages.clear();
    m_firstLivePage = 0;
    // If the sources cannot be rewound, the error is shown and the run ends with an empty page
    // list, as it was cleared just above.
    try {
        m_dataManager->rewindAllDataSources();
        m_dataManager->clearGroupFunctionsExpressions();
    } catch (const ReportError &error) {
        showError(QString::fromUtf8(error.what()));
        return;
    }
    m_renderedPages.clear();
    m_renderedPages.setPrinter(m_pagePrinter);
    // The first page prints a report header that belongs before the page header. The forced call
    // on the next line prints one that belongs after it, so just one of the two takes effect.
    newPage(true);
    renderReportHeader(patternPage, ForcedRender);
    const int dataBands = patternPage->dataBandCount();
    for (int i = 0; i < dataBands && !m_canceled; ++i) {
        BandDesignIntf *band = patternPage->dataBandAt(i);
        initDatasource(band->datasourceName());
        renderDataBand(band);
        // The groups of the last data band are not closed here. They are dealt with after the
        // report footer, either for keepFooterTogether or at the end of the run.
        if (i < dataBands - 1)
            closeKeptGroups(band);
    }
    if (reportFooter)
        renderBand(reportFooter, nullptr);
    if (m_lastDataBand && m_lastDataBand->keepFooterTogether()) {
        closeKeptGroups(m_lastDataBand);
        closeKeptGroups(footerGroupKey(m_lastDataBand));
    }
    if (BandDesignIntf *tearOff = patternPage->bandByType(BandDesignIntf::TearOffBand))
        renderBand(tearOff, nullptr);
    // The last page is closed before the groups are, and only then are finished pages compacted,
    // because that step drops the pointers into them.
    savePage(true);
    closeKeptGroups(nullptr);
    compactFinishedPages(true);
}

// A band printed only under a band of its own that has none (a template edited by hand, a
// parent renamed or deleted elsewhere), or has one it is not printed under, is never printed:
// the report's errors say so.
void ReportRender::reportUnlinkedBands(PageItemDesignIntf *patternPage)
{
    // Band kinds that need no parent are passed over. The others are checked for three cases: a
    // named parent the page lacks, no parent named at all, and a parent of the wrong kind. Each
    // adds an error and the render goes on.
    for (BandDesignIntf *band : patternPage->bands()) {
        const QList<BandDesignIntf::BandsType> kinds = BandDesignIntf::parentKinds(band->bandType());
        if (kinds.isEmpty())
            continue;
        const BandDesignIntf *parent = band->parentBand();
        if (!parent && !band->parentBandName().isEmpty())
            m_dataManager->putError(tr("The band \"%1\" belongs to the band \"%2\", which the page does not have: "
                                       "it is not printed")
                                        .arg(band->objectName(), band->parentBandName()));
        else if (!parent)
            m_dataManager->putError(tr("The band \"%1\" belongs to no data band: it is not printed")
                                        .arg(band->objectName()));
        else if (!kinds.contains(parent->bandType()))
            m_dataManager->putError(tr("The band \"%1\" belongs to the band \"%2\", under which a band of its kind "
                                       "is not printed: it is not printed")
                                        .arg(band->objectName(), parent->objectName()));
    }
}

// Goes back to a single column with nothing free. newPage calls it first, then fills entry 0 with
// the height and top of the new page.
void ReportRender::initColumns()
{
    m_freeHeight = {0.0};
    m_position = {0.0};
    m_currentColumn = 0;
}

void ReportRender::initRenderPage()
{
    // Does nothing while a page is open, so newPage has to clear the pointer first or the old page
    // would be used again.
    if (m_renderPage)
        return;
    m_renderPage = new PageItemDesignIntf(m_patternPage->pageSize(), m_patternPage->pageRect());
    m_renderPage->copyPropertiesFrom(m_patternPage);
    m_renderPage->setItemMode(PreviewMode);
    m_renderPage->setSourceName(m_patternPage->objectName());
    m_renderPage->setSourceItem(m_patternPage);
    ScriptEngineManager::instance();
    if (m_scriptContext)
        m_scriptContext->exposeGlobalObject(QStringLiteral("currentPage"), m_renderPage);
}

// Opens the next output page. The order decides what stands at the top: page header, reprinted
// headers, headers moved from the end of the last page, and then the rows kept together.
void ReportRender::newPage(bool first)
{
    // The pointer is dropped without deleting the page. savePage has given a kept page to
    // m_renderedPages, and has deleted an empty one itself.
    m_renderPage = nullptr;
    // Tells renderGroupHeaders that the page has no data row yet, so that a group starting a new
    // page does not break again and leave a page without rows.
    m_newPageStarted = true;
    initColumns();
    initRenderPage();
    if (m_scriptContext) {
        // The scripts get the new page before beforeRender is sent, so that a handler of that
        // signal works on this page and not on the last one.
        m_scriptContext->setCurrentPage(m_renderPage);
        m_scriptContext->exposeItemToScript(m_renderPage->sourceName(), m_renderPage);
    }
    emit m_patternPage->beforeRender();
    m_renderPage->setObjectName(QStringLiteral("ReportPage") + QString::number(m_pageCount));
    m_freeHeight[0] = m_renderPage->pageRect().height();
    // A top margin of 5 puts the first band at 50.
    m_position[0] = m_patternPage->topMargin() * 10;
    m_bandIndexCounter = 0;
    if (first) {
        renderReportHeader(m_patternPage, NormalRender);
        emit m_patternPage->beforeFirstPageRendered();
    }
    renderPageHeaderAndReserveFooter();
    // Measured after the page header and the footer reserve are taken off, but before reprinted
    // headers. pruneKeptGroup and sliceLastRow use it as the size of a full page.
    m_dataAreaHeight = m_freeHeight[0];
    m_dataRowsOnPage = 0;
    // A copy of the list is walked, because renderBand takes a header off m_reprintedBands when it
    // does not fit.
    const QList<BandDesignIntf *> reprinted = m_reprintedBands;
    for (BandDesignIntf *band : reprinted)
        renderBand(band, nullptr, ForcedRender);
    // Both steps take bands from the page before, so they come ahead of compactFinishedPages,
    // which may let go of that page.
    moveHeadersToNewPage();
    placeKeptBands();
    compactFinishedPages(false);
}

// The page has to be saved first: it still belongs to the old range and prints the old number.
// Only then may a waiting range open and set the number back to 1.
void ReportRender::breakPage()
{
    savePage(false);
    if (m_rangeAtNextPage) {
        m_rangeAtNextPage = false;
        resetPageNumber();
    }
    newPage(false);
}

// Closes the current page. The content is completed first, then the page is counted, bands that
// move on are taken off, columns are evened out and the footer is added. Only after the footer
// does the page number go up.
void ReportRender::savePage(bool last)
{
    m_dataManager->setReportVariable(lastPageFooterVariable, last);
    m_dataManager->setReportVariable(firstPageFooterVariable,
                                     m_dataManager->variable(pageVariable).toInt() == 1);
    // Blank rows go in before the test for an empty page, so a page filled up with them is judged
    // with them on it.
    fillPage();
    renderPageItems(m_patternPage);
    if (m_renderPage->isEmpty() && m_patternPage->notPrintIfEmpty()) {
        // Neither numbered nor kept: the next page takes its place.
        delete m_renderPage;
        m_renderPage = nullptr;
        return;
    }
    // Counting comes before the number is advanced further down, because continuesNumbering needs
    // the range to hold this page already.
    m_ranges.pageClosed(m_renderPage->isTOC());
    // Thins out the group before detachKeptBands takes its bands away, so that what is dropped
    // from the group stays on this page.
    pruneKeptGroup();
    // No page follows the last one: what would move stays, rather than being lost.
    if (!last)
        detachKeptBands();
    rearrangeColumns();
    m_columnedBands.clear();
    if (pageCarriesFooter(last))
        renderPageFooter(m_patternPage);
    // Read after the footer is made, so that the footer still shows the number of the page it
    // stands on.
    const int page = m_dataManager->variable(pageVariable).toInt();
    m_dataManager->setReportVariable(pageVariable,
                                     m_ranges.continuesNumbering(m_renderPage->isTOC()) ? page + 1 : 1);
    // The list owns the page from here on. m_renderPage still points at it, and finishPage and the
    // endless height below go on using it.
    m_renderedPages.append(PageItemDesignIntf::Ptr(m_renderPage));
    ++m_pageCount;
    emit pageRendered(m_pageCount);
    finishPage(last);
    emit m_patternPage->afterRender();
    if (last)
        emit m_patternPage->afterLastPageRendered();
    if (last && m_patternPage->endlessHeight()) {
        // An endless page gets its height from its content. With margins of 5 and 5 and bands
        // adding up to 800, it becomes (5 + 5) * 10 + 800 + 10 = 910.
        qreal bands = 0;
        for (BandDesignIntf *band : m_renderPage->bands())
            bands += band->height();
        m_renderPage->setHeight((m_patternPage->topMargin() + m_patternPage->bottomMargin()) * 10
                                + bands + 10);
    }
}

// ---- data bands ----

BandDesignIntf *ReportRender::makeBandCopy(BandDesignIntf *patternBand, bool emitBeforeRender)
{
    // Makes one printable copy of a pattern band with the current row's values. The copy is made
    // known to the scripts before beforeRender, so that a handler can change it, and the signals
    // are sent by the pattern band, not by the copy.
    auto *copy = static_cast<BandDesignIntf *>(patternBand->cloneItem(PreviewMode));
    if (m_scriptContext) {
        m_scriptContext->exposeItemToScript(m_patternPage->objectName(), copy);
        m_scriptContext->setCurrentBand(copy);
    }
    if (emitBeforeRender)
        emit patternBand->beforeRender();
    // Calls to group functions have to be rewritten before updateItemSize is given the data, so
    // that it meets the calls in their final form.
    if (patternBand->isFooter() || patternBand->isHeader())
        replaceGroupFunctionCalls(copy, copy);
    emit patternBand->preparedForRender();
    // Keeps the gap the pattern has under its items: a band 100 high whose items reach 80 leaves
    // 20 below the content, however much the items grow.
    copy->setBottomSpace(patternBand->height() - patternBand->childItemsHeight());
    copy->updateItemSize(m_dataManager, FirstPass);
    emit patternBand->afterData();
    return copy;
}

// Prints a data band with its header, footer, groups and sub-bands. Without a source the band is
// printed once. With a source already at its end, only a header or footer that prints always
// appears. It calls itself for the sub-detail bands of a row.
void ReportRender::renderDataBand(BandDesignIntf *band)
{
    m_lastDataBand = band;
    const QString datasourceName = band->datasourceName();
    IDataSource *source = datasourceName.isEmpty() ? nullptr : m_dataManager->dataSource(datasourceName);
    qCDebug(renderTrace) << "renderDataBand - datasourceName:" << datasourceName << "bandDatasource:"
             << static_cast<void *>(source);
    BandDesignIntf *header = band->bandHeader();
    BandDesignIntf *footer = band->bandFooter();
    // Comes before the source is looked at, so such a header appears even if there are no rows.
    if (header && header->printAlways())
        renderDataHeader(header);
    if (!source) {
        qCDebug(renderTrace) << "renderDataBand - bandDatasource is 0, rendering without data";
        renderBand(band, nullptr);
    } else if (source->eof() || m_canceled) {
        qCDebug(renderTrace) << "renderDataBand - skipped, eof:" << source->eof() << "canceled:" << m_canceled;
    } else {
        qCDebug(renderTrace) << "renderDataBand - entering main loop, eof:" << source->eof();
        const QString rowVariable = rowVariableName(band);
        // Set to 1 before the header and the group headers are made, so that they can read it too.
        // It is deleted once the rows and their footers are done.
        m_dataManager->setReportVariable(rowVariable, 1);
        if (header) {
            if (header->reprintOnEachPage())
                addReprintedBand(header);
            if (!header->printAlways())
                renderDataHeader(header);
        }
        // Opens the groups for the first row before that row is made, so that their headers stand
        // above it.
        renderGroupHeaders(band, source, true);
        int iteration = 0;
        bool firstRow = true;
        while (!source->eof() && !m_canceled) {
            qCDebug(renderTrace) << "renderDataBand - loop iteration:" << iteration << "eof:" << source->eof();
            m_dataManager->resetDependentSubQueries(datasourceName);
            // The copy is made before a page break is decided on, because only the filled copy
            // shows whether the row prints. A row left out causes no break and prints no
            // sub-bands, but still counts in the row variable.
            BandDesignIntf *copy = makeBandCopy(band, true);
            if (!leftOut(band, copy)) {
                if ((firstRow && band->startFromNewPage()) || (!firstRow && band->startNewPage()))
                    breakPage();
                // The group has to be open before the row is placed, since registerBand adds a
                // band only to groups that are open at that moment.
                if (band->keepSubdetailTogether())
                    openDataGroup(band);
                // hasNext tells the last row apart while the source still stands on it. That row
                // gets a group of its own for the footer.
                if (band->keepFooterTogether() && !source->hasNext())
                    openKeptGroup(footerGroupKey(band), true);
                m_currentDataBand = band;
                if (header && !firstRow && header->repeatOnEachRow())
                    renderBand(header, nullptr);
                renderBand(band, copy, NormalRender, !source->hasNext());
                m_newPageStarted = false;
                // A sub-band's source is set back to its first row for each master row, as the
                // previous one ran it to its end. The groups of the sub-band are closed right
                // after it, so that they do not reach into the next row.
                for (BandDesignIntf *subDetail : band->childBandsByType(BandDesignIntf::SubDetailBand)) {
                    const QString subName = subDetail->datasourceName();
                    if (!subName.isEmpty()) {
                        if (IDataSource *subSource = m_dataManager->dataSource(subName))
                            subSource->first();
                    }
                    renderDataBand(subDetail);
                    closeKeptGroups(subDetail);
                }
            } else {
                deleteBandCopy(copy);
            }
            qCDebug(renderTrace) << "renderDataBand - calling next()";
            source->next();
            qCDebug(renderTrace) << "renderDataBand - after next(), eof:" << source->eof();
            m_dataManager->setReportVariable(rowVariable,
                                             m_dataManager->variable(rowVariable).toInt() + 1);
            // The source already stands on the next row. The counters go up first, and then groups
            // whose value changed are closed and reopened for that row.
            advanceGroupCounters(band);
            renderGroupHeaders(band, source, false);
            if (band->keepSubdetailTogether())
                closeDataGroup(band);
            ++iteration;
            qCDebug(renderTrace) << "renderDataBand - end of loop iteration:" << iteration;
            firstRow = false;
        }
        qCDebug(renderTrace) << "renderDataBand - loop ended after" << iteration << "iterations";
        // With keepFooterTogether the header stays on the list a little longer, so that a footer
        // pushed to a new page finds the header printed above it. renderFooterKeptWithLastRow
        // takes it off.
        if (!band->keepFooterTogether())
            removeReprintedBand(header);
        // All rows have been counted now, so the header copy printed before them can get its group
        // values.
        if (header)
            finishGroupFunctionBand(header);
        closeFootersOnPriorRow(band, source);
        if (footer && !footer->printAlways())
            renderFooterKeptWithLastRow(band, header, footer);
        m_dataManager->deleteVariable(rowVariable);
    }
    if (footer && footer->printAlways())
        renderFooterKeptWithLastRow(band, header, footer);
}

// The last row's group is filed under the footer, so that closing the data band's groups as
// its rows end (per row with keepSubdetailTogether, and with the band's group footers) leaves
// it for the footer to take along.
BandDesignIntf *ReportRender::footerGroupKey(BandDesignIntf *dataBand) const
{
    // A band without a footer files the group under itself.
    BandDesignIntf *footer = dataBand->bandFooter();
    return footer ? footer : dataBand;
}

void ReportRender::renderFooterKeptWithLastRow(BandDesignIntf *band, BandDesignIntf *header,
                                              BandDesignIntf *footer)
{
    // The footer is rendered while the group is still open, so that a page break caused by it can
    // take the last row along. The group is closed only afterwards.
    renderBand(footer, nullptr);
    if (band->keepFooterTogether()) {
        removeReprintedBand(header);
        closeKeptGroups(footerGroupKey(band));
    }
}

// The footers of a group that ended are printed with the values of its last row: step back
// onto it when the source can, and forward again afterwards.
void ReportRender::closeFootersOnPriorRow(BandDesignIntf *band, IDataSource *source)
{
    // next() follows only a prior() that succeeded; without that pairing the loop in
    // renderDataBand would miss a row or print one twice. At the end of the data the source is not
    // moved.
    if (source->eof() || !source->prior()) {
        renderGroupFooters(band);
    } else {
        renderGroupFooters(band);
        source->next();
    }
}

// Goes through the nested group headers level by level. A group whose variable does not exist is
// passed over, and none is created here.
void ReportRender::advanceGroupCounters(BandDesignIntf *band)
{
    QList<BandDesignIntf *> level = band->childBandsByType(BandDesignIntf::GroupHeader);
    while (!level.isEmpty()) {
        QList<BandDesignIntf *> nested;
        for (BandDesignIntf *group : level) {
            const QString name = rowVariableName(group);
            if (m_dataManager->containsVariable(name))
                m_dataManager->setReportVariable(name, m_dataManager->variable(name).toInt() + 1);
            nested += group->childBandsByType(BandDesignIntf::GroupHeader);
        }
        level = nested;
    }
}

// The earlier copy of this header gets its values before a new one is queued. A sub-band's header,
// for example, is printed anew for each master row.
void ReportRender::renderDataHeader(BandDesignIntf *header)
{
    finishGroupFunctionBand(header);
    BandDesignIntf *copy = renderBand(header, nullptr);
    if (copy && hasGroupFunctions(header))
        m_groupFunctionBands.append(copy);
}

// Compares the groups with the current row. A changed value closes the group, a closed group is
// opened and its header printed, and then the nested headers are treated the same way, so outer
// headers stand above inner ones.
void ReportRender::renderGroupHeaders(BandDesignIntf *band, IDataSource *source, bool firstRow)
{
    for (BandDesignIntf *header : band->childBandsByType(BandDesignIntf::GroupHeader)) {
        if (auto *group = dynamic_cast<IGroupBand *>(header)) {
            if (group->groupValueChanged(m_dataManager)) {
                // The footers belong to the rows before the change, so the source steps back for
                // them before the group is closed.
                if (!header->childBands().isEmpty())
                    closeFootersOnPriorRow(header, source);
                closeDataGroup(header);
            }
            if (!group->isGroupOpen()) {
                if (header->reprintOnEachPage())
                    addReprintedBand(header);
                // The group is opened before its header is rendered, so that the header joins the
                // kept bands and moves with its first rows.
                group->openGroup(m_dataManager);
                openDataGroup(header);
                BandDesignIntf *copy = nullptr;
                // The first row and a page without a data row yet cause no break, as it would
                // leave a page with nothing of the data on it.
                if (!firstRow && group->groupStartsNewPage() && !m_newPageStarted) {
                    // Opened only once the page that ends the last group has closed, or that page
                    // would be numbered as the new group's first.
                    if (group->groupResetsPageNumber())
                        m_rangeAtNextPage = true;
                    // newPage prints the headers on the reprint list, and this one was just added
                    // to it. Rendering it here as well would print it twice.
                    if (header->reprintOnEachPage())
                        breakPage();
                    else
                        copy = renderBand(header, nullptr, NewPageFirst);
                } else {
                    copy = renderBand(header, nullptr);
                }
                if (copy && hasGroupFunctions(header))
                    m_groupFunctionBands.append(copy);
            }
        }
        renderGroupHeaders(header, source, firstRow);
    }
}

void ReportRender::renderGroupFooters(BandDesignIntf *band)
{
    // Taken off the list first: a footer that goes to a new page would otherwise bring the header
    // of the ended group with it.
    if (band->reprintOnEachPage())
        removeReprintedBand(band);
    // The footers of inner groups are printed before those of this band, so the groups close from
    // the inside out.
    for (BandDesignIntf *header : band->childBandsByType(BandDesignIntf::GroupHeader))
        renderGroupFooters(header);
    for (BandDesignIntf *footer : band->childBandsByType(BandDesignIntf::GroupFooter))
        renderBand(footer, nullptr);
    closeDataGroup(band);
}

void ReportRender::closeDataGroup(BandDesignIntf *band)
{
    // Only a group band has an open state and nested headers to drop. For a plain data band just
    // the waiting copy and the kept groups are dealt with.
    if (auto *group = dynamic_cast<IGroupBand *>(band)) {
        group->closeGroup();
        if (band->reprintOnEachPage())
            removeReprintedBand(band);
        // Reprinted bands further down the page design go with the group: closing the one with
        // index 3 drops those with 4 and 5 and leaves 1 and 2.
        const int index = band->bandIndex();
        m_reprintedBands.erase(std::remove_if(m_reprintedBands.begin(), m_reprintedBands.end(),
                                              [index](BandDesignIntf *b) { return b->bandIndex() > index; }),
                               m_reprintedBands.end());
    }
    finishGroupFunctionBand(band);
    closeKeptGroups(band);
}

// A null band and one already listed are ignored, so a header appears once per page however often
// it is added.
void ReportRender::addReprintedBand(BandDesignIntf *band)
{
    if (band && !m_reprintedBands.contains(band))
        m_reprintedBands.append(band);
}

// A null band is allowed: addReprintedBand lets none in, so there is nothing to take off.
// renderDataBand relies on this for a band without a header.
void ReportRender::removeReprintedBand(BandDesignIntf *band)
{
    m_reprintedBands.removeAll(band);
}

// The owner stays the same at any depth, so a call inside a nested item is registered for the band
// and not for the item around it.
void ReportRender::initGroupFunctions(BaseDesignIntf *item, BandDesignIntf *owner)
{
    for (BaseDesignIntf *child : item->childDesignItems()) {
        if (auto *content = qobject_cast<ContentItemDesignIntf *>(child))
            registerGroupFunctions(content, owner);
        initGroupFunctions(child, owner);
    }
}

// Registers the group functions an item's text calls and links them to the data band they count. A
// call that names an unknown band or does not have the right form is registered too, with an error
// set on it.
void ReportRender::registerGroupFunctions(ContentItemDesignIntf *item, BandDesignIntf *owner)
{
    const QString content = item->content();
    if (!scriptReferenceRegex().match(content).hasMatch())
        return;
    for (const QString &name : m_dataManager->groupFunctionNames()) {
        const QRegularExpression call = groupFunctionCallRegex(name);
        if (call.match(content).hasMatch()) {
            auto matches = call.globalMatch(content);
            while (matches.hasNext()) {
                const QVector<QString> captures = captureGroups(matches.next());
                // A match with fewer than three entries has no argument to read and is skipped.
                if (captures.size() < 3)
                    continue;
                // With exactly three entries the one argument serves as both band name and
                // expression. With more, the third entry is the expression and the fourth the
                // band.
                const QString bandName = captures.size() == 3 ? captures.at(2) : captures.at(3);
                const QString expression = captures.at(2);
                auto *dataBand = qobject_cast<BandDesignIntf *>(m_patternPage->childByName(bandName));
                if (dataBand) {
                    GroupFunction *function =
                        m_dataManager->addGroupFunction(name, expression, owner->objectName(),
                                                        dataBand->objectName());
                    if (function) {
                        // The function follows the data band through its signals: it hears of a
                        // row when renderBand announces it, and again when a part takes a copy's
                        // place. As the receiver of the connection it is disconnected by Qt when
                        // it is deleted.
                        connect(dataBand, &BandDesignIntf::bandRendered, function,
                                &GroupFunction::slotBandRendered);
                        connect(dataBand, &BandDesignIntf::bandReRendered, function,
                                &GroupFunction::slotBandReRendered);
                    }
                } else if (GroupFunction *function = m_dataManager->addGroupFunction(
                               name, expression, owner->objectName(), bandName)) {
                    function->setError(tr("Databand \"%1\" not found").arg(bandName));
                }
            }
        } else {
            // The name appears but not as a complete call. Registering it with an error keeps the
            // mistake from passing unnoticed.
            const QRegularExpressionMatch used = groupFunctionNameRegex(name).match(content);
            if (!used.hasMatch())
                continue;
            if (GroupFunction *function = m_dataManager->addGroupFunction(
                    name, used.captured(1), owner->objectName(), QString()))
                function->setError(tr("Wrong using function %1").arg(name));
        }
    }
}

// Looks at items of any depth. Callers use the answer to queue a header copy whose values are
// complete only after its rows.
bool ReportRender::hasGroupFunctions(BaseDesignIntf *item) const
{
    return anyItemBelow(item, [this](BaseDesignIntf *child) {
        auto *content = qobject_cast<ContentItemDesignIntf *>(child);
        return content && content->callsGroupFunction(m_dataManager);
    });
}

// Fills in a header copy that was printed before the rows it sums up. It is found by its pattern
// band; without such a copy nothing happens.
void ReportRender::finishGroupFunctionBand(BandDesignIntf *patternBand)
{
    auto late = std::find_if(m_groupFunctionBands.begin(), m_groupFunctionBands.end(),
                             [patternBand](BandDesignIntf *copy) {
                                 return copy->sourceItem() == patternBand;
                             });
    if (late == m_groupFunctionBands.end())
        return;
    BandDesignIntf *copy = *late;
    m_groupFunctionBands.erase(late);
    const QString copyName = copy->objectName();
    // The text has been evaluated once already, so the calls are fetched from the pattern again
    // before they are rewritten.
    restoreGroupFunctionContent(copy);
    // The calls carry the band's name, and the functions were registered under the pattern's name.
    // The copy takes that name while it is evaluated and gets its own back below.
    copy->setObjectName(patternBand->objectName());
    replaceGroupFunctionCalls(copy, copy);
    copy->updateItemSize(m_dataManager, FirstPass);
    copy->setObjectName(copyName);
    m_dataManager->clearGroupFunctionValues(patternBand->objectName());
}

void ReportRender::restoreGroupFunctionContent(BaseDesignIntf *copy)
{
    // Only items that call a group function get their pattern text back; the others keep what they
    // were given for their row. The search goes on below an item that was not restored.
    for (BaseDesignIntf *child : copy->childDesignItems()) {
        auto *source = qobject_cast<ContentItemDesignIntf *>(child->sourceItem());
        auto *content = qobject_cast<ContentItemDesignIntf *>(child);
        if (source && content && source->callsGroupFunction(m_dataManager))
            content->setContent(source->content());
        else
            restoreGroupFunctionContent(child);
    }
}

// ---- placement ----

BandDesignIntf *ReportRender::renderBand(BandDesignIntf *patternBand, BandDesignIntf *copy,
                                         BandRenderMode mode, bool last)
{
    // Lets waiting events run between bands, which is how a cancel from the window can arrive. It
    // also means other code of the application may run at this point.
    QCoreApplication::processEvents();
    if (!patternBand) {
        deleteBandCopy(copy);
        return nullptr;
    }
    // renderDataBand passes the copy it has already made for the row; other callers leave it to be
    // made here. In both cases the copy belongs to this method, and the result is null once it has
    // been deleted.
    if (!copy)
        copy = makeBandCopy(patternBand, true);
    if (last)
        copy->setBottomSpace(1);
    if (mode == NewPageFirst)
        breakPage();
    // The first, third and fifth rows get the alternate colour, the ones between them the normal
    // one. A missing row variable counts as 0 and gives the normal colour.
    if (copy->useAlternateBackgroundColor()) {
        if (m_dataManager->variable(rowVariableName(copy)).toInt() % 2 == 1)
            copy->setBackgroundColor(copy->alternateBackgroundColor());
        else
            copy->setBackgroundColor(copy->backgroundColor());
    }
    // The row is announced before it is placed, so group functions have counted it even if it then
    // starts a new page.
    patternBand->emitBandRendered(copy);
    if (m_scriptContext)
        m_scriptContext->setCurrentBand(copy);
    // Applies when the last row and the report footer would not fit together. The free height is
    // made a little too small for the row, so that it is cut below and a part of it goes to the
    // next page with the footer.
    if (last && copy->keepFooterTogether() && copy->sliceLastRow()
        && m_reportFooterHeight + copy->height() > m_freeHeight[qMax(0, m_currentColumn)])
        sliceLastRow(copy);
    // Tested again, because the handlers of the signal above may have hidden or emptied the copy.
    if (leftOut(patternBand, copy)) {
        deleteBandCopy(copy);
        return nullptr;
    }
    if (!registerBand(copy, true)) {
        // The header is about to be placed by this call. Left on the list, it would also be
        // printed by newPage if the page breaks.
        if (patternBand->isHeader() && patternBand->reprintOnEachPage())
            removeReprintedBand(patternBand);
        const qreal free = m_freeHeight[qMax(0, m_currentColumn)];
        if (copy->canSplitAt(int(free))) {
            copy = sliceBand(copy, patternBand, last);
        } else {
            // The overflow is the part that does not fit, in percent. For a height of 110 and 100
            // free it is about 9.1; with a limit of 15 the scale becomes (100 - 11.1) / 100, or
            // 0.889, and the band is about 97.8 high. The extra 2 leaves some room.
            const qreal overflow = (copy->height() - free) / (copy->height() / 100);
            const int maxScale = copy->maxScalePercent();
            if (maxScale > overflow) {
                copy->setScale((100 - (overflow + 2)) / 100);
                placeUpperPart(patternBand, copy, false);
                copy = nullptr;
            } else if (mode != NormalRender) {
                // A forced band is cut to the space left instead of breaking the page. newPage
                // renders its headers this way, and a break there would call newPage again from
                // within itself.
                copy->setHeight(free);
                registerBand(copy, true);
            } else {
                if (copy->columnsCount() > 1 && isVerticalFill(copy)) {
                    nextColumn();
                    renderColumnHeader(patternBand);
                } else {
                    // The row goes to the next page as it was made: making it again would run
                    // its scripts a second time for one printed row.
                    breakPage();
                }
                // Taller than a whole page: cut at the page ends all the same, so that nothing it
                // holds is lost.
                if (!registerBand(copy, true))
                    copy = sliceBand(copy, patternBand, last);
            }
        }
    }
    // Cleared once the footer has used them, so that the next group starts afresh.
    if (patternBand->isFooter())
        m_dataManager->clearGroupFunctionValues(patternBand->objectName());
    emit patternBand->afterRender();
    return copy;
}

// What still does not fit is cut at the end of the free space; the rest is lost.
void ReportRender::placeUpperPart(BandDesignIntf *patternBand, BandDesignIntf *copy, bool announce)
{
    // Whole units only: the fraction is dropped, so that the part is not taller than the space
    // left.
    const int free = int(m_freeHeight[qMax(0, m_currentColumn)]);
    BandDesignIntf *part = partOf(copy, copy->cloneTopPart(free));
    // A copy shrunk to fit is placed shrunk.
    part->setScale(copy->scale());
    registerBand(part, true);
    if (announce)
        patternBand->emitBandReRendered(copy, part);
    // The copy is gone after this call and the caller must not use it again. A rerender signal, if
    // wanted, was sent while both still existed.
    deleteBandCopy(copy);
}

// A last row kept with the footer gives up enough height that a slice of it goes along.
void ReportRender::sliceLastRow(BandDesignIntf *copy)
{
    const qreal height = copy->height();
    // Makes the free height slightly less than the row needs. A row 100 high on a data area of
    // 1000 leaves 100 - 3 * 10000 / 100000 = 99.7, so registerBand refuses it and it is cut.
    m_freeHeight[qMax(0, m_currentColumn)] = height - 3 * height * height / (m_dataAreaHeight * 100);
}

// Used after a move to the next column or page. If trailing headers have just been moved along,
// the header is there already and another one would double it.
void ReportRender::renderColumnHeader(BandDesignIntf *patternBand)
{
    BandDesignIntf *header = patternBand->bandHeader();
    if (header && header->columnsCount() > 1 && !m_headersMoved && patternBand->bandNestingLevel() == 0)
        renderBand(header, nullptr);
}

// Continues below the longest column. With 300 and 200 free at positions 700 and 800, a single
// column with 200 free at 800 remains. Evening out comes first, because it changes these values.
void ReportRender::leaveColumns()
{
    rearrangeColumns();
    m_currentColumn = 0;
    m_freeHeight = {*std::min_element(m_freeHeight.begin(), m_freeHeight.end())};
    m_position = {*std::max_element(m_position.begin(), m_position.end())};
}

// Puts a band on the current page if it fits. On false nothing was placed and the caller still
// owns the band, though the current column may have changed. On success the band is counted, added
// to the open groups and given its own name.
bool ReportRender::registerBand(BandDesignIntf *band, bool joinGroups)
{
    const bool pageFooter = band->bandType() == BandDesignIntf::PageFooter;
    const int columns = band->columnsCount();
    if (columns == 1 && m_freeHeight.size() > 1 && !pageFooter)
        leaveColumns();
    if (columns != m_freeHeight.size()) {
        // New columns start level with column 0. The current column becomes -1, so that horizontal
        // fill steps to 0 for the first band and not to 1.
        for (int i = m_freeHeight.size(); i < columns; ++i) {
            m_freeHeight.append(m_freeHeight.at(0));
            m_position.append(m_position.at(0));
        }
        m_currentColumn = -1;
    }
    // A spanning header is printed above all columns, as one copy in each.
    const bool spanning = band->isHeader() && columns > 1
                          && (band->bandNestingLevel() == 0
                              || band->columnsFillDirection() == BandDesignIntf::Horizontal);
    // Horizontal fill takes the next column for each band: with three columns 0, 1, 2 and then 0
    // again. Headers do not step on, and vertical fill stays in its column.
    if (columns > 1) {
        bool vertical = false;
        if (band->isHeader())
            vertical = band->bandNestingLevel() > 0
                       && band->columnsFillDirection() != BandDesignIntf::Horizontal;
        else if (band->columnsFillDirection() == BandDesignIntf::Horizontal)
            m_currentColumn = m_currentColumn < columns - 1 ? m_currentColumn + 1 : 0;
        else
            vertical = true;
        if (vertical) {
            if (m_currentColumn == -1)
                m_currentColumn = 0;
            // Equal free heights mean that nothing stands below a header yet. Spanning headers
            // leave the last column current, so the rows are sent back to the first.
            if (m_currentColumn != 0 && m_freeHeight[0] == m_freeHeight[m_currentColumn]
                && m_freeHeight[0] >= band->height())
                m_currentColumn = 0;
        }
    }
    const int column = m_currentColumn == -1 ? 0 : m_currentColumn;
    m_currentColumn = column;
    // A page of endless height takes any band; savePage works out its final height at the end.
    const bool fits = m_freeHeight[column] >= band->height() || m_patternPage->endlessHeight()
                      || (spanning && m_freeHeight[0] >= band->height());
    if (!fits)
        return false;
    if (pageFooter) {
        for (qreal &free : m_freeHeight)
            free += band->height();
    }
    BandDesignIntf *named = band;
    if (spanning) {
        // A header moved here from another page or column still has a parent and returns to its
        // old column. A fresh one has none and is cloned for the remaining columns.
        if (band->parent()) {
            placeBandInColumn(band, band->columnIndex());
        } else {
            placeBandInColumn(band, 0);
            BandDesignIntf *previous = band;
            for (int i = 1; i < columns; ++i) {
                auto *copy = static_cast<BandDesignIntf *>(previous->cloneItem(PreviewMode));
                placeBandInColumn(copy, i);
                previous = copy;
            }
            named = previous;
        }
    } else if (!pageFooter) {
        // The page footer is left out because renderPageFooter sets its place. Bands in several
        // columns are noted for rearrangeColumns.
        placeBandInColumn(band, m_currentColumn);
        if (columns > 1)
            m_columnedBands.append(band);
    }
    // A placed band joins all groups open at the moment, and no group twice. Reprinted headers
    // stay out because newPage prints them again, and the page and report frame does not move with
    // the rows.
    if (joinGroups && !named->reprintOnEachPage()) {
        const int type = named->bandType();
        if (type != BandDesignIntf::PageHeader && type != BandDesignIntf::PageFooter
            && type != BandDesignIntf::ReportHeader && type != BandDesignIntf::ReportFooter) {
            for (const auto &group : m_keptGroups) {
                if (!group->bands.contains(named))
                    group->bands.append(named);
            }
        }
    }
    if (named->isData())
        ++m_dataRowsOnPage;
    // Renaming comes after the steps that need the pattern's name, such as finding the row
    // variable.
    nameBandCopy(named);
    if (m_currentDataBand)
        emit m_currentDataBand->bandRegistred();
    if (!pageFooter)
        m_lastPlacedBand = named;
    return true;
}

void ReportRender::nameBandCopy(BandDesignIntf *band)
{
    ++m_copyNameCounter;
    // With the counter at 7, "DataBand1" becomes "DataBand17". The link back to the pattern is the
    // source name and source item, which stay as they are.
    band->setObjectName(band->objectName() + QString::number(m_copyNameCounter));
    forEachItemBelow(band, [this](BaseDesignIntf *item) {
        item->setObjectName(QString::fromLatin1(item->metaObject()->className())
                            + QString::number(++m_copyNameCounter));
    });
}

// A copy gets its column's width only when the page takes it: the column's place comes from the
// page, not from the copy's width at that moment.
qreal ReportRender::columnLeft(const BandDesignIntf *band, int column) const
{
    // With a page area from x 50 and 1800 wide, column 2 of three starts at 50 + 600 * 2 = 1250.
    return m_renderPage->pageRect().x() + m_renderPage->pageRect().width() / band->columnsCount() * column;
}

void ReportRender::placeBandInColumn(BandDesignIntf *band, int column)
{
    // The position is read before it moves on, since it is the top of this band. Position and free
    // height change by the same amount, so their sum stays the same.
    const qreal y = m_position[column];
    m_position[column] += band->height();
    m_freeHeight[column] -= band->height();
    band->setItemPos(columnLeft(band, column), y);
    // The counter goes up with each placement, so band indexes follow the order of placing on a
    // page. moveTrailingHeaders sorts by them.
    band->setBandIndex(++m_bandIndexCounter);
    band->setColumnIndex(column);
    m_renderPage->registerBand(band);
    m_currentColumn = column;
}

// In the last column there is nowhere further to go, so the page is closed.
void ReportRender::nextColumn()
{
    if (m_currentColumn < m_freeHeight.size() - 1) {
        ++m_currentColumn;
        moveHeadersToNextColumn();
    } else {
        breakPage();
    }
}

// Cuts a band at the page ends until the rest fits. The copy passed in is used up; the result is
// the last part, or null if nothing is left or the rest had to be cut off.
BandDesignIntf *ReportRender::sliceBand(BandDesignIntf *copy, BandDesignIntf *patternBand, bool last)
{
    while (copy->height() > m_freeHeight[qMax(0, m_currentColumn)]) {
        const qreal before = copy->height();
        copy = splitBandAtPageEnd(copy, int(m_freeHeight[qMax(0, m_currentColumn)]), patternBand);
        // Nothing was left for the next page, so the upper part is all there is to print.
        if (copy->isEmpty()) {
            deleteBandCopy(copy);
            return nullptr;
        }
        // The rest holds less than the whole did, so it is measured again. The height goes to 0
        // first to let it shrink instead of keeping the old size.
        if (copy->autoHeight()) {
            if (copy->isNeedUpdateSize(FirstPass))
                copy->setHeight(0);
            copy->updateItemSize(m_dataManager, FirstPass);
        }
        const qreal free = m_freeHeight[qMax(0, m_currentColumn)];
        if (copy->height() >= before && copy->height() > free) {
            // The rest did not get shorter and still does not fit: cutting on would make pages
            // without end. What fits stays; the rest is lost, and the report's errors say so.
            m_dataManager->putError(tr("The band \"%1\" does not fit on a page and could not be cut "
                                       "further: what did not fit is not printed")
                                        .arg(patternBand->objectName()));
            placeUpperPart(patternBand, copy, true);
            return nullptr;
        }
        // The last part gets the treatment of a last row in renderBand: if it fits alone but not
        // with the report footer, another slice goes along with the footer.
        if (last && copy->keepFooterTogether() && copy->sliceLastRow() && copy->height() < free
            && copy->height() > free - m_reportFooterHeight)
            sliceLastRow(copy);
        if (registerBand(copy, true))
            return copy;
    }
    if (!registerBand(copy, true)) {
        placeUpperPart(patternBand, copy, true);
        return nullptr;
    }
    return copy;
}

BandDesignIntf *ReportRender::splitBandAtPageEnd(BandDesignIntf *copy, int height,
                                                 BandDesignIntf *patternBand)
{
    // Both parts are made before the page changes and the original stays whole until the end,
    // since its bookmarks are still needed.
    BandDesignIntf *upper = partOf(copy, copy->cloneTopPart(height));
    BandDesignIntf *lower = partOf(copy, copy->cloneBottomPart(height));
    if (!lower->isEmpty()) {
        // Something moves to the next page, so the groups are closed first. Otherwise the page
        // break would take the upper part along as a kept band.
        if (patternBand->keepFooterTogether()) {
            closeKeptGroups(patternBand);
            closeKeptGroups(footerGroupKey(patternBand));
        }
        // The bookmarks go to the first part that is printed: to the lower one if nothing stands
        // above the cut, otherwise to the upper one.
        if (upper->isEmpty())
            lower->copyBookmarksFrom(copy);
    }
    if (upper->isEmpty()) {
        deleteBandCopy(upper);
    } else {
        // The gap under the items belongs to the end of the band, not to the cut, and the part may
        // not grow beyond the height it was given.
        upper->setBottomSpace(0);
        upper->updateItemSize(m_dataManager, FirstPass, height);
        registerBand(upper, true);
        upper->copyBookmarksFrom(copy);
        // A footer cut in two must leave its upper part here, so the groups that would move it to
        // the next page are closed.
        if (patternBand->isFooter()) {
            closeKeptGroups(m_currentDataBand);
            closeKeptGroups(patternBand);
        }
    }
    if (copy->columnsCount() > 1 && isVerticalFill(copy)) {
        nextColumn();
        renderColumnHeader(patternBand);
    } else {
        breakPage();
    }
    deleteBandCopy(copy);
    return lower;
}

int ReportRender::copiesInColumn(int column) const
{
    return int(std::count_if(m_columnedBands.begin(), m_columnedBands.end(),
                             [column](BandDesignIntf *band) { return band->columnIndex() == column; }));
}

BandDesignIntf *ReportRender::lastCopyOfColumn(int column) const
{
    // Relies on the list being ordered by column: the copy before the first one of a later column
    // is the answer. For columns 0, 0, 1, 2 and column 1 that is the third copy. An empty column
    // gives the last copy of an earlier one.
    for (int i = 0; i < m_columnedBands.size(); ++i) {
        if (m_columnedBands.at(i)->columnIndex() > column)
            return i > 0 ? m_columnedBands.at(i - 1) : nullptr;
    }
    return m_columnedBands.isEmpty() ? nullptr : m_columnedBands.last();
}

bool ReportRender::isNeedToRearrangeColumns() const
{
    if (m_columnedBands.size() < 2
        || m_columnedBands.first()->columnsFillDirection() != BandDesignIntf::VerticalUniform)
        return false;
    const int columns = m_columnedBands.first()->columnsCount();
    // Whole division: 7 copies in 3 columns give an average of 2. A column needs filling when it
    // has fewer than that and has room for the last copy of the column before it.
    const int average = m_columnedBands.size() / columns;
    for (int i = 1; i < m_freeHeight.size() && i < columns; ++i) {
        BandDesignIntf *previous = lastCopyOfColumn(i - 1);
        if (m_freeHeight[i] > 0 && copiesInColumn(i) < average && previous
            && m_freeHeight[i] > previous->height())
            return true;
    }
    return false;
}

void ReportRender::rearrangeColumns()
{
    if (!isNeedToRearrangeColumns()) {
        return;
    }
    // Heights are added up from the copies themselves, so the same function serves before and
    // after the move.
    auto columnHeight = [this](int column) {
        qreal height = 0;
        for (BandDesignIntf *band : m_columnedBands)
            if (band->columnIndex() == column)
                height += band->height();
        return height;
    };
    const qreal firstHeight = columnHeight(0);
    const int columns = m_columnedBands.first()->columnsCount();
    const int average = m_columnedBands.size() / columns;
    const qreal top = m_columnedBands.first()->pos().y();
    for (int i = 1; i < columns; ++i) {
        if (copiesInColumn(i) >= average)
            continue;
        // Takes enough copies for this column and the ones after it. With 6 copies all in column 0
        // of 3, column 1 takes (3 - 1) * 2 = 4, then column 2 takes 2 of those, which leaves 2 in
        // each.
        const int moves = (columns - i) * average - copiesInColumn(i);
        for (int n = 0; n < moves; ++n) {
            BandDesignIntf *band = lastCopyOfColumn(i - 1);
            if (!band)
                break;
            // The column first: a page restacks its bands as one of them moves.
            band->setColumnIndex(i);
            band->setItemPos(columnLeft(band, i), top);
        }
    }
    m_renderPage->placeBands();
    qreal highest = 0;
    for (int i = 0; i < columns; ++i)
        highest = qMax(highest, columnHeight(i));
    // The space won in the first column is given back. If it was 600 high and the highest column
    // is now 200, there is 400 more free and the next band starts 400 further up.
    m_freeHeight[0] += firstHeight - highest;
    m_position[0] -= firstHeight - highest;
    m_columnedBands.clear();
}

// Looks at the page closed last, if it is still live. On the first page of a run there is none,
// and nothing moves.
void ReportRender::moveHeadersToNewPage()
{
    if (!m_renderedPages.isEmpty())
        if (PageItemDesignIntf *page = m_renderedPages.livePage(m_renderedPages.size() - 1))
            moveTrailingHeaders(page);
}

void ReportRender::moveHeadersToNextColumn()
{
    moveTrailingHeaders(m_renderPage);
}

// Header copies that would end a page or column go on with the bands they head.
void ReportRender::moveTrailingHeaders(PageItemDesignIntf *page)
{
    const QList<BandDesignIntf *> bands = page->bands();
    int i = bands.size() - 1;
    // A footer at the end is stepped over, so that headers standing just before it are still
    // found.
    if (i >= 0 && bands.at(i)->isFooter())
        --i;
    QList<BandDesignIntf *> moved;
    // The first band of the page stays where it is, even if it is a header, so the page is not
    // emptied.
    while (i > 0 && bands.at(i)->isHeader()) {
        BandDesignIntf *band = bands.at(i);
        page->removeBand(band);
        // A moved copy keeps its parent until it is placed again: that tells a header spanning
        // columns to go back to its own column.
        if (band->reprintOnEachPage())
            deleteBandCopy(band);
        else
            moved.append(band);
        --i;
    }
    // Read by renderColumnHeader, so that it does not print a header that has just come along.
    m_headersMoved = !moved.isEmpty();
    // The headers were collected from the bottom up. Sorting by band index puts them back in the
    // order in which they stood.
    std::sort(moved.begin(), moved.end(),
              [](BandDesignIntf *a, BandDesignIntf *b) { return a->bandIndex() < b->bandIndex(); });
    for (BandDesignIntf *band : moved)
        registerBand(band, true);
}

void ReportRender::openDataGroup(BandDesignIntf *band)
{
    // A group header goes by its own keepGroupTogether setting, any other band by
    // keepSubdetailTogether. The group is opened either way and collects bands, but only a kept
    // one moves them.
    bool keep = band->keepSubdetailTogether();
    if (auto *group = qobject_cast<GroupBandHeader *>(band))
        keep = group->keepGroupTogether();
    openKeptGroup(band, keep);
}

void ReportRender::openKeptGroup(BandDesignIntf *band, bool keepTogether)
{
    auto group = std::make_shared<KeptBandsGroup>();
    group->keepTogether = keepTogether;
    m_keptGroups.insert(band, group);
}

// A null band closes every group. A copy taken off a page and not placed again belongs to no
// page: it goes when no group holds it any more.
void ReportRender::closeKeptGroups(BandDesignIntf *band)
{
    const QList<BandDesignIntf *> keys = band ? QList<BandDesignIntf *>{band} : m_keptGroups.uniqueKeys();
    QList<BandDesignIntf *> released;
    for (BandDesignIntf *key : keys) {
        for (const auto &group : m_keptGroups.values(key))
            released += group->bands;
        // The groups leave the table before their copies are looked at, so the search for other
        // holders sees only groups that are still open.
        m_keptGroups.remove(key);
    }
    for (BandDesignIntf *copy : released) {
        if (copy->parentItem() || !released.contains(copy))
            continue;
        const bool held = std::any_of(m_keptGroups.begin(), m_keptGroups.end(),
                                      [copy](const std::shared_ptr<KeptBandsGroup> &group) {
                                          return group->bands.contains(copy);
                                      });
        released.removeAll(copy);
        if (!held)
            deleteBandCopy(copy);
    }
}

// Every band copy the run lets go goes here: nothing of the run may keep pointing at it.
void ReportRender::deleteBandCopy(BandDesignIntf *copy)
{
    if (!copy)
        return;
    m_groupFunctionBands.removeAll(copy);
    m_columnedBands.removeAll(copy);
    for (const auto &group : m_keptGroups)
        group->bands.removeAll(copy);
    if (m_lastPlacedBand == copy)
        m_lastPlacedBand = nullptr;
    // A copy is taken off the open page before it is deleted, so the page's band list does not
    // keep it.
    if (m_renderPage)
        m_renderPage->removeBand(copy);
    delete copy;
}

void ReportRender::pruneKeptGroup()
{
    if (!m_currentDataBand || !m_keptGroups.contains(m_currentDataBand))
        return;
    const auto group = m_keptGroups.value(m_currentDataBand);
    // With at most one data row on the page nothing moves: taking that row away would leave the
    // page without rows, and the next page would face the same choice.
    if (m_dataRowsOnPage <= 1) {
        group->bands.clear();
        return;
    }
    const qreal area = m_dataAreaHeight;
    // Bands taller than a fifth of the data area stay behind, since moving them would leave a
    // large gap. With an area of 2000, a band of 400 still moves and one of 401 does not.
    group->bands.erase(std::remove_if(group->bands.begin(), group->bands.end(),
                                      [area](BandDesignIntf *band) {
                                          return band->height() * 100 / area > 20;
                                      }),
                       group->bands.end());
}

void ReportRender::detachKeptBands()
{
    for (BandDesignIntf *key : m_keptGroups.uniqueKeys()) {
        const auto group = m_keptGroups.value(key);
        if (!group->keepTogether)
            continue;
        // The bands lose both the page's band list and their parents. Having no parent item is the
        // sign by which placeKeptBands knows which ones to place.
        for (BandDesignIntf *band : group->bands) {
            m_renderPage->removeBand(band);
            band->setParent(nullptr);
            band->setParentItem(nullptr);
        }
    }
}

void ReportRender::placeKeptBands()
{
    BandDesignIntf *first = nullptr;
    std::shared_ptr<KeptBandsGroup> firstGroup;
    for (BandDesignIntf *key : m_keptGroups.uniqueKeys()) {
        const auto group = m_keptGroups.value(key);
        // Of the groups to be kept, the one whose band comes first in the page design is chosen,
        // and only its bands are placed.
        if (group->keepTogether && (!first || key->bandIndex() < first->bandIndex())) {
            first = key;
            firstGroup = group;
        }
    }
    if (firstGroup) {
        for (BandDesignIntf *band : firstGroup->bands) {
            // The band is a member of its groups already, so it is placed without joining them
            // again.
            if (!band->parentItem())
                registerBand(band, false);
        }
    }
    // A group moves to a new page once. If it stayed marked, a group longer than a page would be
    // carried on at every page end.
    for (const auto &group : m_keptGroups)
        group->keepTogether = false;
}

// ---- page frame ----

void ReportRender::renderReportHeader(PageItemDesignIntf *patternPage, BandRenderMode mode)
{
    BandDesignIntf *header = patternPage->bandByType(BandDesignIntf::ReportHeader);
    if (!header)
        return;
    // The mode only says which call this is: NormalRender comes before the page header,
    // ForcedRender after it. The call that does not match the header's setting returns here. The
    // band itself is rendered in the normal mode.
    const bool beforePageHeader = boolProperty(header, "printBeforePageHeader");
    if (beforePageHeader != (mode == NormalRender))
        return;
    BandDesignIntf *copy = renderBand(header, nullptr);
    if (copy && hasGroupFunctions(header))
        m_groupFunctionBands.append(copy);
}

void ReportRender::renderPageHeaderAndReserveFooter()
{
    const bool firstPage = m_dataManager->variable(pageVariable).toInt() == 1;
    if (BandDesignIntf *header = m_patternPage->bandByType(BandDesignIntf::PageHeader)) {
        if (!firstPage || boolProperty(header, "printOnFirstPage"))
            renderBand(header, nullptr, ForcedRender);
    }
    qreal reserve = 0;
    if (BandDesignIntf *footer = m_patternPage->bandByType(BandDesignIntf::PageFooter)) {
        if (!firstPage || boolProperty(footer, "printOnFirstPage"))
            reserve = footer->height();
    }
    // The reserve is 2 more than the footer's height, so a footer of 80 takes 82. Without a
    // footer, or with one the first page does not print, 2 is still kept free.
    m_pageFooterReserve = reserve + 2;
    m_freeHeight[qMax(0, m_currentColumn)] -= reserve + 2;
    // Bands placed after this get indexes from 11 up, whatever the page frame above has used.
    m_bandIndexCounter = 10;
}

void ReportRender::fillPage()
{
    BandDesignIntf *band = m_lastDataBand;
    // A height of 0 has to be ruled out, because the loop below counts down by the row height and
    // would not end.
    if (!band || !band->fillPage() || !m_renderPage || band->height() <= 0)
        return;
    const qreal rowHeight = band->height();
    const qreal used = m_position.isEmpty() ? 0 : m_position[0];
    // With a page height of 2000, 1500 used and 82 reserved, 418 is left. Rows of 100 are added
    // until 18 remain, which makes 4.
    qreal left = m_renderPage->pageRect().height() - used - m_pageFooterReserve;
    if (left < rowHeight)
        return;
    // The pattern's texts are replaced by a blank while the rows are made and put back afterwards.
    // printIfEmpty is switched on for the same time, so that leftOut does not drop the blank rows.
    QList<QPair<BaseDesignIntf *, QString>> saved;
    for (BaseDesignIntf *item : band->allDescendantDesignItems()) {
        if (item->property("content").isValid()) {
            saved.append({item, item->property("content").toString()});
            item->setProperty("content", QStringLiteral(" "));
        }
    }
    const bool printIfEmpty = band->printIfEmpty();
    band->setPrintIfEmpty(true);
    do {
        renderBand(band, nullptr, ForcedRender);
        left -= rowHeight;
    } while (rowHeight <= left);
    band->setPrintIfEmpty(printIfEmpty);
    for (const auto &entry : saved)
        entry.first->setProperty("content", entry.second);
}

// Copies the items that stand on the page itself and not in a band. It runs for each page that is
// closed, so their expressions see that page's number and flags.
void ReportRender::renderPageItems(PageItemDesignIntf *patternPage)
{
    QList<BaseDesignIntf *> copies;
    for (BaseDesignIntf *child : patternPage->childDesignItems()) {
        auto *item = qobject_cast<ItemDesignIntf *>(child);
        if (!item || item->itemLocation() != ItemDesignIntf::Page)
            continue;
        copies.append(item->cloneItem(m_renderPage->itemMode(), m_renderPage, m_renderPage));
    }
    // Links between items are resolved once all copies exist, as an item may refer to one copied
    // after it.
    m_renderPage->resolveLinksRecursive();
    // The page's own items (bands left out) take their values and push each other apart.
    m_renderPage->snapshotItemsLayout(1);
    m_renderPage->arrangeSubItems(FirstPass, m_dataManager);
    // Watermarks go far in front of the bands and the other page items far behind them. Adding to
    // the old value keeps the order within each set.
    for (BaseDesignIntf *copy : copies)
        copy->setZValue(copy->zValue() + (copy->isWatermark() ? 100000 : -100000));
}

bool ReportRender::pageCarriesFooter(bool last) const
{
    BandDesignIntf *footer = m_patternPage->bandByType(BandDesignIntf::PageFooter);
    if (!footer)
        return false;
    const bool firstPage = m_dataManager->variable(pageVariable).toInt() == 1;
    // Pages in the middle carry the footer. The first and the last need their own setting, and a
    // report of one page prints it if either of the two is on.
    return (!firstPage && !last) || (firstPage && boolProperty(footer, "printOnFirstPage"))
           || (last && boolProperty(footer, "printOnLastPage"));
}

void ReportRender::renderPageFooter(PageItemDesignIntf *patternPage)
{
    // Called only after pageCarriesFooter has said yes, so the page is known to have a footer and
    // it is not tested here.
    BandDesignIntf *footer = patternPage->bandByType(BandDesignIntf::PageFooter);
    auto *copy = static_cast<BandDesignIntf *>(footer->cloneItem(PreviewMode, m_renderPage, m_renderPage));
    replaceGroupFunctionCalls(copy, copy);
    copy->updateItemSize(m_dataManager, FirstPass);
    const QRectF page = m_renderPage->pageRect();
    // The position is worked out from the footer's own height and so comes before the height is
    // set to the reserve.
    copy->setItemPos(page.x(), page.bottom() - copy->height());
    copy->setHeight(m_pageFooterReserve);
    // The space held back since the page was opened is released, so that registerBand finds room
    // for the footer.
    for (qreal &free : m_freeHeight)
        free += m_pageFooterReserve;
    m_renderPage->setPageFooter(copy);
    registerBand(copy, true);
    m_dataManager->clearGroupFunctionValues(footer->objectName());
}

void ReportRender::finishPage(bool last)
{
    // The header was printed at the top before anyone knew that this page would be the last, so it
    // is taken away now if it does not belong there.
    if (last) {
        BandDesignIntf *header = m_renderPage->bandByType(BandDesignIntf::PageHeader);
        if (header && !boolProperty(header, "printOnLastPage"))
            deleteBandCopy(header);
    }
    if (BandDesignIntf *footer = m_renderPage->pageFooter()) {
        footer->setBandIndex(++m_bandIndexCounter);
        // The footer moves up to the last band placed and overlaps it by 1, so no gap shows
        // between them.
        if (boolProperty(footer, "removeGap") && m_lastPlacedBand) {
            const QRect placed = m_lastPlacedBand->geometry();
            footer->setItemPos(placed.left(), placed.top() + placed.height() - 1);
        }
    }
    m_renderPage->positionTearOffBand();
}

// ---- second pass ----

void ReportRender::putContentsEntries(const StoredPages &pages, int position, int inserted)
{
    TableOfContents *contents = m_scriptContext ? m_scriptContext->tableOfContents() : nullptr;
    if (!contents)
        return;
    for (int i = 0; i < pages.size(); ++i) {
        // Pages from the insert position on are counted behind the contents. With contents of 2
        // pages at position 1, page 0 keeps its place and page 1 is looked up as page 3.
        const int number = m_ranges.pageNumber(i < position ? i : i + inserted);
        for (const StoredPages::Bookmark &mark : pages.bookmarks(i))
            contents->putEntry(mark.key, mark.value.toString(), number, 0);
    }
}

// Runs when all pages exist and the counts are final. It refreshes the contents entries, then
// numbers live pages at once and leaves numbers for compact ones to be applied when they are made
// live.
void ReportRender::secondRenderPass(StoredPages &pages)
{
    TableOfContents *contents = m_scriptContext ? m_scriptContext->tableOfContents() : nullptr;
    if (contents && contents->count() > 0) {
        for (int i = 0; i < pages.size(); ++i) {
            const int number = m_ranges.pageNumber(i);
            for (const StoredPages::Bookmark &mark : pages.bookmarks(i))
                contents->putEntry(mark.key, mark.value.toString(), number, 0);
        }
    }
    // The data manager outlives the renderer: pages kept compact are numbered when they are made
    // live, after the run. The variables are left as the last page of the run left them.
    const QPointer<DataSourceManager> data = m_dataManager;
    const StoredPages::Numbering numbering = [data](PageItemDesignIntf *page, int number, int count) {
        if (!data)
            throw ReportError(ReportRender::tr("A rendered page cannot be numbered any more"));
        // Making an old page live must not disturb the variables, so they are saved, used for that
        // page and put back.
        const QVariant lastNumber = data->variable(pageVariable);
        const QVariant lastCount = data->variable(pageCountVariable);
        numberPage(data, page, number, count);
        data->setReportVariable(pageVariable, lastNumber);
        data->setReportVariable(pageCountVariable, lastCount);
    };
    pages.setNumbering(numbering);
    for (int i = 0; i < pages.size(); ++i) {
        const int number = m_ranges.pageNumber(i);
        const int count = m_ranges.pageCount(i);
        // A live page is sized again right here. A compact one is only told its number and count,
        // and only if it waits for the second pass.
        if (!pages.isCompact(i))
            numberPage(m_dataManager, pages.livePage(i), number, count);
        else if (pages.waitsForSecondPass(i))
            pages.numberWhenLive(i, number, count);
    }
    // The last page's numbers stay, as after a run of live pages.
    if (!pages.isEmpty()) {
        m_dataManager->setReportVariable(pageVariable, m_ranges.pageNumber(pages.size() - 1));
        m_dataManager->setReportVariable(pageCountVariable, m_ranges.pageCount(pages.size() - 1));
    }
}

// A page stays live while the run still refers to one of its bands: a group-function copy filled in
// when its group closes, a band kept with others, the band placed last, the scripts' current band.
// The page closed last stays too until the next page is begun: its trailing headers move on.
// With a printer, every finished page goes to it; once it refused one, the first pages stay live
// as in a run without a printer, the page refused among them.
void ReportRender::compactFinishedPages(bool allOfThem)
{
    // Asked anew each time and not stored, because the printer may refuse a page during the loop
    // and the other limit then applies. A negative limit switches compacting off.
    const auto livePages = [this] {
        return m_pagePrinter && m_renderedPages.printerRefused() ? m_livePagesUnprinted : m_livePages;
    };
    if (livePages() < 0)
        return;
    QSet<const QGraphicsItem *> held;
    // Climbs from a band to the topmost item around it, which is the page. A band that stands on
    // no page holds none.
    auto hold = [&held](const BandDesignIntf *band) {
        const QGraphicsItem *item = band;
        while (item && item->parentItem())
            item = item->parentItem();
        if (item && item != band)
            held.insert(item);
    };
    int end = m_renderedPages.size();
    if (allOfThem) {
        // Nothing of the page item's run is used again: no pointer into its pages may stay.
        m_groupFunctionBands.clear();
        m_lastPlacedBand = nullptr;
        m_renderPage = nullptr;
        if (m_scriptContext)
            m_scriptContext->setCurrentPage(nullptr);
    } else {
        --end;
        for (BandDesignIntf *band : qAsConst(m_groupFunctionBands))
            hold(band);
        for (const auto &group : qAsConst(m_keptGroups)) {
            for (BandDesignIntf *band : qAsConst(group->bands))
                hold(band);
        }
        if (m_lastPlacedBand)
            hold(m_lastPlacedBand);
        if (m_scriptContext && m_scriptContext->currentBand())
            hold(m_scriptContext->currentBand());
    }
    // The starting point for the next call moves only past an unbroken row of pages that are gone.
    // If 0, 1 and 3 are gone and 2 is held, it stays at 2, so that page 2 is tried again.
    bool compactSoFar = true;
    for (int i = qMax(m_firstLivePage, livePages()); i < end; ++i) {
        PageItemDesignIntf *page = m_renderedPages.livePage(i);
        bool gone = !page;
        // The printer is tried first. Only a page it does not take goes on to the limit for live
        // pages and is compacted if it lies beyond it.
        if (page && !held.contains(page) && m_renderedPages.print(i)) {
            gone = true;
        } else if (page && !held.contains(page)) {
            // Refused by the printer now or before: the page may be one of those that stay live.
            const int live = livePages();
            gone = live >= 0 && i >= live && m_renderedPages.compact(i);
        }
        if (!gone)
            compactSoFar = false;
        else if (compactSoFar)
            m_firstLivePage = i + 1;
    }
}

// Searches the pattern once and notes which functions each item calls, so that copies need not be
// tested against all function names.
void ReportRender::collectGroupFunctionItems(PageItemDesignIntf *patternPage)
{
    m_groupFunctionItems.clear();
    const QStringList names = m_dataManager->groupFunctionNames();
    for (BandDesignIntf *band : patternPage->bands()) {
        if (!band->isFooter() && !band->isHeader())
            continue;
        forEachItemBelow(band, [&](BaseDesignIntf *item) {
            auto *content = qobject_cast<ContentItemDesignIntf *>(item);
            if (!content)
                return;
            QStringList called;
            for (const QString &name : names) {
                if (groupFunctionCallRegex(name).match(content->content()).hasMatch())
                    called.append(name);
            }
            // Copies know their pattern item by its object name.
            if (!called.isEmpty())
                m_groupFunctionItems.insert(content->objectName(), called);
        });
    }
}

// Rewrites the group function calls in a copy's items so that they name a stored expression and
// the band they are printed in. Items are looked up by source name, which a copy keeps when it is
// renamed.
void ReportRender::replaceGroupFunctionCalls(BaseDesignIntf *object, BandDesignIntf *band)
{
    forEachItemBelow(object, [&](BaseDesignIntf *item) {
        auto *content = qobject_cast<ContentItemDesignIntf *>(item);
        if (!content || !m_groupFunctionItems.contains(content->sourceName()))
            return;
        QString text = content->content();
        for (const QString &name : m_groupFunctionItems.value(content->sourceName())) {
            const QRegularExpression call = groupFunctionCallRegex(name);
            QRegularExpressionMatch match = call.match(text);
            while (match.hasMatch()) {
                const QVector<QString> captures = captureGroups(match);
                if (captures.size() > 2) {
                    // The expression is handed to the data manager and the call keeps only its id.
                    // That way the text of the expression need not be quoted inside another script
                    // call.
                    const QString id = m_dataManager->addGroupFunctionExpression(captures.at(2));
                    const QString quoted = QStringLiteral("\"%1\"");
                    // With up to four entries a call to F becomes F("id","band"). A fifth entry is
                    // passed on unquoted as a third argument.
                    const QString replacement =
                        captures.size() > 4
                            ? QStringLiteral("%1(%2,%3,%4)")
                                  .arg(name, quoted.arg(id), quoted.arg(band->objectName()), captures.at(4))
                            : QStringLiteral("%1(%2,%3)").arg(name, quoted.arg(id), quoted.arg(band->objectName()));
                    text.replace(captures.at(0), replacement);
                }
                match = call.match(text, match.capturedStart() + match.capturedLength());
            }
        }
        // Written back once, after the calls of all noted functions have been replaced in the
        // text.
        content->setContent(text);
    });
}

} // namespace Tabulon
