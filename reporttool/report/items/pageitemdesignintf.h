/*
 * Makes a report page a graphics item whose settings are Qt properties, so code that knows only a
 * property's name can read and write them through the meta-object. Two pieces of state tie the
 * class together: the page rectangle and the list of band pointers. Bands are added and removed by
 * registerBand() and removeBand(), looked up by type, index or name, and arranged by the layout
 * methods. The protected slots bring a band's deletion, move or resize back to the page. Setters
 * written inline just store their value; a caller that changes one of those must ask for any new
 * layout itself.
 */
#pragma once

#include "banddesignintf.h"

#include <QSharedPointer>

namespace Tabulon {

// One page of a report: the sheet with its paper size, orientation and margins, the bands stacked
// on it in the order of their index, and the page-level flags the renderer and printing read.
class PageItemDesignIntf : public ItemsContainerDesignInft
{
    Q_OBJECT
    Q_PROPERTY(int topMargin READ topMargin WRITE setTopMargin)
    Q_PROPERTY(int bottomMargin READ bottomMargin WRITE setBottomMargin)
    Q_PROPERTY(int rightMargin READ rightMargin WRITE setRightMargin)
    Q_PROPERTY(int leftMargin READ leftMargin WRITE setLeftMargin)
    Q_PROPERTY(Orientation pageOrientation READ pageOrientation WRITE setPageOrientation)
    Q_PROPERTY(PageSize pageSize READ pageSize WRITE setPageSize)
    Q_PROPERTY(int gridStep READ gridStep WRITE setGridStep)
    Q_PROPERTY(bool fullPage READ fullPage WRITE setFullPage)
    Q_PROPERTY(bool oldPrintMode READ oldPrintMode WRITE setOldPrintMode)
    Q_PROPERTY(bool resetPageNumber READ resetPageNumber WRITE setResetPageNumber)
    Q_PROPERTY(bool isExtendedInDesignMode READ isExtendedInDesignMode WRITE setExtendedInDesignMode)
    Q_PROPERTY(int extendedHeight READ extendedHeight WRITE setExtendedHeight)
    Q_PROPERTY(bool pageIsTOC READ isTOC WRITE setTOC)
    Q_PROPERTY(bool setPageSizeToPrinter READ getSetPageSizeToPrinter WRITE setSetPageSizeToPrinter)
    Q_PROPERTY(bool endlessHeight READ endlessHeight WRITE setEndlessHeight)
    Q_PROPERTY(bool printable READ isPrintable WRITE setPrintable)
    Q_PROPERTY(QString printerName READ printerName WRITE setPrinterName)
    Q_PROPERTY(UnitType units READ unitType WRITE setUnitTypeProperty)
    Q_PROPERTY(PrintBehavior printBehavior READ printBehavior WRITE setPrintBehavior)
    Q_PROPERTY(bool dropPrinterMargins READ dropPrinterMargins WRITE setDropPrinterMargins)
    Q_PROPERTY(bool notPrintIfEmpty READ notPrintIfEmpty WRITE setNotPrintIfEmpty)
    Q_PROPERTY(bool mixWithPriorPage READ mixWithPriorPage WRITE setMixWithPriorPage)

public:
    // Q_ENUM puts the enumerator names into the meta-object, so a property of this type can be set
    // by the text "Landscape" as well as by 1. Renaming an enumerator therefore breaks any text
    // that holds the old name.
    enum Orientation { Portrait = 0, Landscape = 1 };
    Q_ENUM(Orientation)
    enum PrintBehavior { Scale = 0, Split = 1 };
    Q_ENUM(PrintBehavior)
    enum PageSize { A4 = 0, B5 = 1, Letter = 2, Legal = 3, Executive = 4, A0 = 5, A1 = 6, A2 = 7,
                    // The numbers 0 to 30 are those of QPagedPaintDevice::PageSize in Qt 5, which
                    // explains the unsorted order (B10 = 16 comes before B2 = 17). Keep them
                    // fixed, since a size may be passed on or kept as a number.
                    A3 = 8, A5 = 9, A6 = 10, A7 = 11, A8 = 12, A9 = 13, B0 = 14, B1 = 15,
                    B10 = 16, B2 = 17, B3 = 18, B4 = 19, B6 = 20, B7 = 21, B8 = 22, B9 = 23,
                    C5E = 24, Comm10E = 25, DLE = 26, Folio = 27, Ledger = 28, Tabloid = 29,
                    // NPageSize shares the value 30 with Custom, so a loop "i < NPageSize" runs
                    // from 0 to 29 and leaves Custom out. A switch can't have a case for both, and
                    // looking up the name of 30 gives "Custom", the one declared first.
                    Custom = 30, NPageSize = Custom };
    Q_ENUM(PageSize)
    using Ptr = QSharedPointer<PageItemDesignIntf>;

    explicit PageItemDesignIntf(QObject *owner = nullptr, QGraphicsItem *parent = nullptr);
    PageItemDesignIntf(PageSize pageSize, const QRectF &pageRect, QObject *owner = nullptr,
                       QGraphicsItem *parent = nullptr);
    ~PageItemDesignIntf() override;
    // Further owners must copy the returned Ptr. A second QSharedPointer built from the raw
    // pointer would keep its own count and delete the page twice.
    static Ptr createShared(QObject *owner);

    // ---- base operations ----
    void setItemMode(ItemMode mode) override;
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override;
    bool isEmpty() const override;
    bool containerFlag() const override;
    bool canContainChildren() const override;
    void geometryChangedEvent(QRectF newRect, QRectF oldRect) override;
    QColor kindColor() const override;
    QColor selectionMarkerColor() const override;
    void addContextMenuActions(QMenu *menu) override;
    void handleContextMenuAction(QAction *action) override;
    virtual QColor pageBorderColor() const;
    virtual QColor gridColor() const;

    // The scene relies on this rectangle to enclose what paint() draws, and QGraphicsItem needs
    // prepareGeometryChange() called before its result changes; otherwise stale traces stay on
    // screen.
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void collectionLoadFinished(const QString &collectionName) override;
    void finishLoading() override;

    // ---- properties ----
    int topMargin() const { return m_topMargin; }
    void setTopMargin(int margin);
    int bottomMargin() const { return m_bottomMargin; }
    void setBottomMargin(int margin);
    int rightMargin() const { return m_rightMargin; }
    void setRightMargin(int margin);
    int leftMargin() const { return m_leftMargin; }
    void setLeftMargin(int margin);
    Orientation pageOrientation() const { return m_pageOrientation; }
    void setPageOrientation(Orientation orientation);
    PageSize pageSize() const { return m_pageSize; }
    void setPageSize(PageSize size);
    // This class keeps no field for the grid step, unlike the margins, so look beyond the members
    // below for where it is held.
    int gridStep() const;
    void setGridStep(int step);
    bool fullPage() const { return m_fullPage; }
    void setFullPage(bool value);
    bool oldPrintMode() const { return m_oldPrintMode; }
    void setOldPrintMode(bool value) { m_oldPrintMode = value; }
    bool resetPageNumber() const { return m_resetPageNumber; }
    void setResetPageNumber(bool value);
    bool isExtendedInDesignMode() const { return m_isExtendedInDesignMode; }
    void setExtendedInDesignMode(bool value);
    int extendedHeight() const { return m_extendedHeight; }
    void setExtendedHeight(int height);
    bool isTOC() const { return m_pageIsTOC; }
    // The property is called pageIsTOC, not isTOC. Calling setProperty() with "isTOC" would add a
    // dynamic property and leave this flag as it was.
    void setTOC(bool value);
    bool getSetPageSizeToPrinter() const { return m_setPageSizeToPrinter; }
    // The doubled "set" comes from the property's own name, setPageSizeToPrinter; this is its
    // writer and getSetPageSizeToPrinter() its reader.
    void setSetPageSizeToPrinter(bool value);
    bool endlessHeight() const { return m_endlessHeight; }
    // Stores the flag without touching the page rectangle or the bands.
    void setEndlessHeight(bool value) { m_endlessHeight = value; }
    bool isPrintable() const { return m_printable; }
    void setPrintable(bool value) { m_printable = value; }
    QString printerName() const { return m_printerName; }
    void setPrinterName(const QString &name) { m_printerName = name; }
    PrintBehavior printBehavior() const { return m_printBehavior; }
    void setPrintBehavior(PrintBehavior behavior) { m_printBehavior = behavior; }
    bool dropPrinterMargins() const { return m_dropPrinterMargins; }
    void setDropPrinterMargins(bool value) { m_dropPrinterMargins = value; }
    bool notPrintIfEmpty() const { return m_notPrintIfEmpty; }
    void setNotPrintIfEmpty(bool value) { m_notPrintIfEmpty = value; }
    bool mixWithPriorPage() const { return m_mixWithPriorPage; }
    void setMixWithPriorPage(bool value);
    QRectF pageRect() const { return m_pageRect; }
    // The paper of a size in millimetres, turned to the orientation (Custom has none of its own).
    static QSizeF paperSize(PageSize size, Orientation orientation);

    // ---- bands ----
    const QList<BandDesignIntf *> &bands() const { return m_bands; }
    void registerBand(BandDesignIntf *band);
    void removeBand(BandDesignIntf *band);
    bool hasBand(BandDesignIntf *band) const;
    bool hasBandOfType(int type) const;
    bool hasBandWithTitle(const QString &title) const;
    BandDesignIntf *bandByType(int type) const;
    BandDesignIntf *bandByIndex(int index) const;
    BandDesignIntf *bandByName(const QString &name) const;
    int dataBandCount() const;
    BandDesignIntf *dataBandAt(int n);
    BandDesignIntf *pageFooter() const { return m_pageFooter; }
    // Stores the pointer alone: the band isn't added to m_bands here, and the page doesn't take
    // ownership by this call.
    void setPageFooter(BandDesignIntf *band) { m_pageFooter = band; }

    // ---- band indexes ----
    int bandIndexForNewBand(int type, BandDesignIntf *parentBand, bool *increaseBandIndex);
    void shiftBandIndexes(int index);
    void moveBandIndex(int from, int to);

    // ---- layout ----
    void placeBands();
    void positionTearOffBand();
    void updatePageRect();
    void updateMarginRect();
    void updateSubItemsSize(RenderPass pass, DataSourceManager *dataManager);

signals:
    // Signals are public since Qt 5, so an object other than the page can emit these two.
    void beforeFirstPageRendered();
    void afterLastPageRendered();

protected slots:
    // Has the signature of QObject::destroyed. When that signal fires the band part of the object
    // is already gone, so the pointer is then fit for comparing, not for calling band methods.
    void bandDeleted(QObject *band);
    // The new value comes before the old, here and in bandGeometryChanged(); both have the same
    // type, so the compiler won't notice a swap.
    void bandPositionChanged(QObject *object, QPointF newPos, QPointF oldPos);
    void bandGeometryChanged(QObject *object, QRectF newGeometry, QRectF oldGeometry);
    // Protected, yet reachable from outside as the writer of the "units" property, through
    // setProperty().
    void setUnitTypeProperty(BaseDesignIntf::UnitType value);

private:
    void initPage();
    void sortBands();
    void placeBandsOnce();
    // Taking the field by reference lets one body serve whichever margin the caller passes.
    void changeMargin(int &member, int value, const char *name);
    void drawGrid(QPainter *painter, const QRectF &r) const;

    int m_topMargin = 0;
    int m_bottomMargin = 0;
    int m_leftMargin = 0;
    int m_rightMargin = 0;
    Orientation m_pageOrientation = Portrait;
    PageSize m_pageSize = A4;
    // Starts with zero width and height although m_pageSize already says A4, so the two agree only
    // once a rectangle has been set.
    QRectF m_pageRect;
    bool m_sizeChanging = false;
    bool m_placingBands = false;
    bool m_placeAgain = false;
    // The list doesn't delete its bands. bands() returns this very list by reference, so copy it
    // before a loop whose body may add or remove bands.
    QList<BandDesignIntf *> m_bands;
    bool m_fullPage = false;
    bool m_oldPrintMode = false;
    bool m_resetPageNumber = false;
    bool m_isExtendedInDesignMode = false;
    int m_extendedHeight = 1000;
    bool m_pageIsTOC = false;
    bool m_setPageSizeToPrinter = false;
    bool m_endlessHeight = false;
    // The one flag here that starts as true.
    bool m_printable = true;
    QString m_printerName;
    BandDesignIntf *m_pageFooter = nullptr;
    // Starts as Split, which is 1, not as the zero enumerator Scale.
    PrintBehavior m_printBehavior = Split;
    bool m_dropPrinterMargins = false;
    bool m_notPrintIfEmpty = false;
    bool m_mixWithPriorPage = false;
};

} // namespace Tabulon
