#pragma once
// Turns a report's design pages into prepared pages: for every report page item the bands are
// walked in band order, rows pulled from the data sources, pattern bands copied and filled with
// the row's values, and the copies stacked on output pages; a page closes whenever the next copy
// does not fit. A second pass numbers the pages and fills in the table of contents once all pages
// exist. One renderer serves one render run on the GUI thread.

#include "preparedpages.h"
#include "storedpages.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>
#include <QVector>

#include <memory>

namespace Tabulon {

class BandDesignIntf;
class BaseDesignIntf;
class ContentItemDesignIntf;
class DataSourceManager;
class IDataSource;
class ScriptEngineContext;

// A run of output pages numbered from 1. Positions count from 1 among all pages of a render run;
// firstPage is 0 while the run has no page yet, and lastPage then holds where it will start.
struct PagesRange
{
    int firstPage = 0;
    int lastPage = 0;
};

class PagesRanges
{
public:
    void addRange(bool tableOfContents);
    void shiftFollowingRanges();
    // The number of the page at a 0-based position within its range, 0 outside every range.
    int pageNumber(int index) const;
    // The number of pages of the range holding a 0-based position, 0 outside every range.
    int pageCount(int index) const;
    // Range bookkeeping as a page closes.
    void pageClosed(bool tableOfContentsPage);
    // Whether "#PAGE" advances (true) or restarts at 1 (false) after a page closed.
    bool continuesNumbering(bool tableOfContentsPage) const;
    void markTableOfContents(bool resetPageNumber);
    bool isEmpty() const { return m_ranges.isEmpty(); }
    const QList<PagesRange> &ranges() const { return m_ranges; }
    int tableOfContentsRange() const { return m_tocRange; }

private:
    const PagesRange *rangeOf(int index) const;

    QList<PagesRange> m_ranges;
    int m_tocRange = -1;
};

// Band copies that move to the next page together at a page break.
struct KeptBandsGroup
{
    QList<BandDesignIntf *> bands;
    bool keepTogether = false;
};

class ReportRender : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *datasourcesManager READ datasourcesManager)

public:
    using Ptr = QSharedPointer<ReportRender>;

    enum BandRenderMode { NormalRender = 0, ForcedRender = 1, NewPageFirst = 2 };

    ReportRender();
    ~ReportRender() override;

    // ---- what the engine calls, in this order ----
    void setDatasources(DataSourceManager *dataManager);
    void setScriptContext(ScriptEngineContext *context);
    // Called where a table-of-contents page item stands, in place of rendering it.
    void markTOCRange(bool resetPageNumber);
    StoredPages renderPageToPages(PageItemDesignIntf *patternPage);
    // The contents pages, to go into report at position. With entries they are rendered twice:
    // once to count their own pages, then with the page number of every entry known.
    StoredPages renderTOC(PageItemDesignIntf *patternPage, const StoredPages &report, int position);
    void secondRenderPass(StoredPages &pages);
    // How many of a page item's first pages stay live; the pages after them go into their compact
    // form as soon as nothing of the run refers to them any more. Negative (the default): every
    // page stays live.
    void setLivePages(int count) { m_livePages = count; }
    // Finished pages go to this printer instead of their compact form (see StoredPages); every
    // page may go as soon as nothing of the run refers to it any more.
    void setPagePrinter(PagePrinter *printer)
    {
        m_pagePrinter = printer;
        m_livePagesUnprinted = m_livePages;
        if (printer)
            m_livePages = 0;
    }

    QObject *datasourcesManager() const;
    DataSourceManager *dataManager() const { return m_dataManager; }
    const PagesRanges &pagesRanges() const { return m_ranges; }
    int renderedPageCount() const { return m_pageCount; }

signals:
    void pageRendered(int renderedPageCount);

public slots:
    // Only sets a flag: the row loop stops at its next turn and the page item still closes.
    void cancelRender();

private:
    // ---- page loop ----
    void renderPage(PageItemDesignIntf *patternPage, bool isTOC);
    void initVariables();
    void initDatasource(const QString &name);
    void newPage(bool first);
    void initRenderPage();
    void savePage(bool last);
    void breakPage();
    void resetPageNumber();
    void showError(const QString &text);
    void compactFinishedPages(bool allOfThem);

    // ---- data bands ----
    void renderDataBand(BandDesignIntf *band);
    void renderDataHeader(BandDesignIntf *header);
    void renderGroupHeaders(BandDesignIntf *band, IDataSource *dataSource, bool firstRow);
    void renderGroupFooters(BandDesignIntf *band);
    void closeFootersOnPriorRow(BandDesignIntf *band, IDataSource *dataSource);
    BandDesignIntf *footerGroupKey(BandDesignIntf *dataBand) const;
    void renderFooterKeptWithLastRow(BandDesignIntf *band, BandDesignIntf *header, BandDesignIntf *footer);
    void closeDataGroup(BandDesignIntf *band);
    void advanceGroupCounters(BandDesignIntf *band);
    BandDesignIntf *makeBandCopy(BandDesignIntf *patternBand, bool emitBeforeRender);
    void initGroupFunctions(BaseDesignIntf *item, BandDesignIntf *owner);
    void registerGroupFunctions(ContentItemDesignIntf *item, BandDesignIntf *owner);
    bool hasGroupFunctions(BaseDesignIntf *item) const;
    void finishGroupFunctionBand(BandDesignIntf *patternBand);
    void restoreGroupFunctionContent(BaseDesignIntf *copy);
    void addReprintedBand(BandDesignIntf *band);
    void removeReprintedBand(BandDesignIntf *band);

    // ---- placement ----
    BandDesignIntf *renderBand(BandDesignIntf *patternBand, BandDesignIntf *copy,
                               BandRenderMode mode = NormalRender, bool last = false);
    bool registerBand(BandDesignIntf *band, bool joinGroups);
    void placeBandInColumn(BandDesignIntf *band, int column);
    qreal columnLeft(const BandDesignIntf *band, int column) const;
    void nameBandCopy(BandDesignIntf *band);
    void nextColumn();
    void renderColumnHeader(BandDesignIntf *patternBand);
    BandDesignIntf *sliceBand(BandDesignIntf *copy, BandDesignIntf *patternBand, bool last);
    BandDesignIntf *splitBandAtPageEnd(BandDesignIntf *copy, int height, BandDesignIntf *patternBand);
    void placeUpperPart(BandDesignIntf *patternBand, BandDesignIntf *copy, bool announce);
    void sliceLastRow(BandDesignIntf *copy);
    void reportUnlinkedBands(PageItemDesignIntf *patternPage);
    void initColumns();
    void leaveColumns();
    bool isNeedToRearrangeColumns() const;
    void rearrangeColumns();
    int copiesInColumn(int column) const;
    BandDesignIntf *lastCopyOfColumn(int column) const;
    void moveHeadersToNewPage();
    void moveHeadersToNextColumn();
    void moveTrailingHeaders(PageItemDesignIntf *page);
    void openDataGroup(BandDesignIntf *band);
    void openKeptGroup(BandDesignIntf *band, bool keepTogether);
    void closeKeptGroups(BandDesignIntf *band);
    void pruneKeptGroup();
    void detachKeptBands();
    void placeKeptBands();
    // Deletes a copy and every reference the renderer keeps to it.
    void deleteBandCopy(BandDesignIntf *copy);

    // ---- page frame ----
    void renderReportHeader(PageItemDesignIntf *patternPage, BandRenderMode mode);
    void renderPageHeaderAndReserveFooter();
    void fillPage();
    void renderPageItems(PageItemDesignIntf *patternPage);
    bool pageCarriesFooter(bool last) const;
    void renderPageFooter(PageItemDesignIntf *patternPage);
    void finishPage(bool last);

    // ---- second pass ----
    // Puts every bookmark of the pages into the table of contents with the number its page has
    // once inserted contents pages stand at position.
    void putContentsEntries(const StoredPages &pages, int position, int inserted);
    void collectGroupFunctionItems(PageItemDesignIntf *patternPage);
    void replaceGroupFunctionCalls(BaseDesignIntf *object, BandDesignIntf *band);

    // ---- state ----
    DataSourceManager *m_dataManager = nullptr;
    ScriptEngineContext *m_scriptContext = nullptr;
    PageItemDesignIntf *m_renderPage = nullptr;
    PageItemDesignIntf *m_patternPage = nullptr;
    StoredPages m_renderedPages;
    int m_livePages = -1;
    PagePrinter *m_pagePrinter = nullptr;
    // How many first pages stay live once the printer refused one.
    int m_livePagesUnprinted = -1;
    // Pages before this one are all compact.
    int m_firstLivePage = 0;
    QMultiMap<BandDesignIntf *, std::shared_ptr<KeptBandsGroup>> m_keptGroups;
    QList<BandDesignIntf *> m_reprintedBands;
    QList<BandDesignIntf *> m_groupFunctionBands;
    QHash<QString, QStringList> m_groupFunctionItems;
    int m_bandIndexCounter = 0;
    int m_pageCount = 0;
    qreal m_pageFooterReserve = 0;
    qreal m_dataAreaHeight = 0;
    qreal m_reportFooterHeight = 0;
    int m_dataRowsOnPage = 0;
    BandDesignIntf *m_currentDataBand = nullptr;
    BandDesignIntf *m_lastDataBand = nullptr;
    BandDesignIntf *m_lastPlacedBand = nullptr;
    bool m_canceled = false;
    QVector<qreal> m_freeHeight;
    QVector<qreal> m_position;
    int m_currentColumn = 0;
    PagesRanges m_ranges;
    QVector<BandDesignIntf *> m_columnedBands;
    quint64 m_copyNameCounter = 0;
    bool m_newPageStarted = false;
    bool m_headersMoved = false;
    // A group that restarts the page numbers opens its range with the page it starts.
    bool m_rangeAtNextPage = false;
};

} // namespace Tabulon
