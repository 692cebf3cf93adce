#pragma once

#include "designelementsfactory.h"
#include "itemscontainerdesignintf.h"
#include "tabulonconstants.h"

#include <QMap>
#include <QPointer>
#include <QSet>

#include <initializer_list>

namespace Tabulon {

class BandDesignIntf;

// The coloured strip at a band's left edge in the designer: pressing it selects the band, its
// bottom 10 units resize the band, dragging elsewhere moves a band that may move.
class BandMarker : public QGraphicsItem
{
public:
    BandMarker(BandDesignIntf *band, QGraphicsItem *parent = nullptr);
    ~BandMarker() override;
    int type() const override { return DesignDecorationType; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void setHeight(qreal height);
    qreal width() const;
    QColor color() const;
    void setColor(const QColor &color);
    void release();

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QRectF m_rect = QRectF(0, 0, 30, 30);
    QColor m_color;
    BandDesignIntf *m_band;
    QPointF m_oldBandPos;
};

// The yellow label above a selected band that shows its title; it hides when hovered.
class BandNameLabel : public QGraphicsItem
{
public:
    explicit BandNameLabel(BandDesignIntf *band, QGraphicsItem *parent = nullptr);
    ~BandNameLabel() override;
    int type() const override { return DesignDecorationType; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void updateLabel(const QString &text);
    void setHeight(qreal height);
    void release();

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;

private:
    const QRectF &labelRect() const;

    // Measured when first asked for: every copy of every band row gets a label that only the
    // designer shows, and measuring a text shapes it.
    mutable QRectF m_rect = QRectF(5, 5, 30, 30);
    mutable bool m_measured = true;
    QString m_text;
    QPointF m_origin;
    BandDesignIntf *m_band;
};

// The common base of the thirteen band types: a full-width strip of a report page with its type,
// its place in the page's order, its parent and child bands, the print rules the renderer reads,
// the size update of a render copy and the cutting of a copy at a page break.
class BandDesignIntf : public ItemsContainerDesignInft
{
    Q_OBJECT
    Q_PROPERTY(bool autoHeight READ autoHeight WRITE setAutoHeight)
    Q_PROPERTY(int bandIndex READ bandIndex WRITE setBandIndex DESIGNABLE false)
    Q_PROPERTY(bool keepBottomSpace READ keepBottomSpace WRITE setKeepBottomSpace)
    Q_PROPERTY(bool keepTopSpace READ keepTopSpace WRITE setKeepTopSpace)
    Q_PROPERTY(QString parentBand READ parentBandName WRITE setParentBandName DESIGNABLE false)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(BrushStyle backgroundBrushStyle READ backgroundBrushStyle WRITE setBackgroundBrushStyle)
    Q_PROPERTY(bool printIfEmpty READ printIfEmpty WRITE setPrintIfEmpty)
    Q_PROPERTY(bool fillPage READ fillPage WRITE setFillPage)
    Q_PROPERTY(BGMode backgroundMode READ backgroundMode WRITE setBackgroundModeProperty)
    Q_PROPERTY(int backgroundOpacity READ opacity WRITE setBackgroundOpacity)
    Q_PROPERTY(int shiftItems READ shiftItems WRITE setShiftItems)
    friend class BandMarker;
    friend class BandNameLabel;

public:
    enum BandsType { PageHeader = 0, ReportHeader = 1, DataHeader = 2, GroupHeader = 3, Data = 4,
                     SubDetailHeader = 5, SubDetailBand = 6, SubDetailFooter = 7, GroupFooter = 8,
                     DataFooter = 9, ReportFooter = 10, TearOffBand = 11, PageFooter = 12 };
    Q_ENUM(BandsType)
    enum BandColumnsLayoutType { Horizontal = 0, Vertical = 1, VerticalUniform = 2 };
    Q_ENUM(BandColumnsLayoutType)

    BandDesignIntf(BandsType type, const QString &storageTypeName, QObject *owner = nullptr,
                   QGraphicsItem *parent = nullptr);
    ~BandDesignIntf() override;

    // ---- base operations ----
    void moveDown() override;
    void moveUp() override;
    void setItemMode(ItemMode mode) override;
    void updateItemSize(DataSourceManager *dataManager, RenderPass pass = FirstPass,
                        int maxHeight = 0) override;
    bool isNeedUpdateSize(RenderPass pass) const override;
    void copyPropertiesFrom(QObject *source) override;
    bool canSplitAt(int height) override;
    bool isSplittable() const override;
    bool isEmpty() const override;
    BaseDesignIntf *cloneTopPart(int height, QObject *owner = nullptr,
                                 QGraphicsItem *parent = nullptr) override;
    BaseDesignIntf *cloneBottomPart(int height, QObject *owner = nullptr,
                                    QGraphicsItem *parent = nullptr) override;
    void restoreParentLink() override;
    bool isBand() const override;
    bool containerFlag() const override;
    bool canContainChildren() const override;
    void geometryChangedEvent(QRectF newRect, QRectF oldRect) override;
    QColor kindColor() const override;
    void onItemModeChanged(ItemMode mode) override;
    void addContextMenuActions(QMenu *menu) override;
    void handleContextMenuAction(QAction *action) override;

    // ---- band operations, answered per type ----
    virtual BandsType bandType() const;
    virtual QString bandTitle() const;
    // The kinds of band a band of this kind is printed under, as the renderer follows a data band
    // to its headers, footers, groups and sub-details and a group to its inner groups and footers;
    // none for the kinds the page prints itself.
    static QList<BandsType> parentKinds(BandsType kind);
    virtual bool isUnique() const;
    virtual bool isFooter() const;
    virtual bool isHeader() const;
    virtual bool isGroupHeader() const;
    virtual bool isData() const;
    virtual int bandNestingLevel() const;
    virtual BandDesignIntf *bandHeader();
    virtual BandDesignIntf *bandFooter();
    virtual QColor bandColor() const;

    // ---- QGraphicsItem and loading ----
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void finishLoading() override;

    // ---- index and tree ----
    int bandIndex() const;
    void setBandIndex(int index);
    QString bandTypeText() const;
    void setBandTypeText(const QString &text);
    QList<BandDesignIntf *> childBands() const;
    QList<BandDesignIntf *> childBandsByType(BandsType type) const;
    bool hasChildBandOfType(BandsType type) const;
    BandDesignIntf *parentBand() const;
    QString parentBandName() const;
    void setParentBandName(const QString &name);
    void setParentBand(BandDesignIntf *band);
    BandDesignIntf *findParentBand() const;
    BandDesignIntf *rootBand(BandDesignIntf *stopAt);
    int highestChildBandIndex(const QSet<int> &ignoredTypes = {}) const;
    int highestChildBandIndex(BandsType belowType) const;
    int lowestChildBandIndex(const QSet<int> &ignoredTypes = {}) const;
    int lowestChildBandIndex(BandsType aboveType) const;

    // ---- columns ----
    // A band is printed in at most this many columns: each column is a copy of the band beside
    // the others, and the page keeps a running position for each.
    static constexpr int maxColumnsCount = 1000;
    int columnsCount() const;
    // Counts below 1 or above maxColumnsCount are ignored.
    void setColumnsCount(int count);
    BandColumnsLayoutType columnsFillDirection() const;
    void setColumnsFillDirection(BandColumnsLayoutType direction);
    int columnIndex() const;
    void setColumnIndex(int index);

    // ---- print rules ----
    int bottomSpace() const;
    void setBottomSpace(double space);
    bool autoHeight() const;
    void setAutoHeight(bool value);
    bool keepTopSpace() const;
    void setKeepTopSpace(bool value);
    bool keepBottomSpace() const;
    void setKeepBottomSpace(bool value);
    bool printIfEmpty() const;
    void setPrintIfEmpty(bool value);
    bool fillPage() const;
    void setFillPage(bool value);
    void setSplittable(bool value);
    bool keepSubdetailTogether() const;
    void setKeepSubdetailTogether(bool value);
    bool keepFooterTogether() const;
    void setKeepFooterTogether(bool value);
    bool sliceLastRow() const;
    void setSliceLastRow(bool value);
    bool reprintOnEachPage() const;
    void setReprintOnEachPage(bool value);
    bool startNewPage() const;
    void setStartNewPage(bool value);
    bool startFromNewPage() const;
    void setStartFromNewPage(bool value);
    bool printAlways() const;
    void setPrintAlways(bool value);
    bool repeatOnEachRow() const;
    void setRepeatOnEachRow(bool value);
    bool useAlternateBackgroundColor() const;
    void setUseAlternateBackgroundColor(bool value);
    int maxScalePercent() const;
    void setMaxScalePercent(int percent);
    int shiftItems() const;
    void setShiftItems(int shift);
    QColor alternateBackgroundColor() const;
    void setAlternateBackgroundColor(const QColor &color);
    QString datasourceName() const;
    void setDataSourceName(const QString &name);
    void setBackgroundModeProperty(BGMode mode);
    void setBackgroundOpacity(int opacity);

    // ---- renderer and designer helpers ----
    void emitBandRendered(BandDesignIntf *band);
    void emitBandReRendered(BandDesignIntf *oldBand, BandDesignIntf *newBand);
    void copyBandLook(BandDesignIntf *source);
    void moveItemsDown(double startY, double distance);
    void setMarkerColor(const QColor &color);
    void updateMarkerGeometry();
    void updateNameLabel();
    BandMarker *marker() const;
    BandNameLabel *nameLabel() const;

signals:
    void bandRendered(BandDesignIntf *band);
    void bandReRendered(BandDesignIntf *oldBand, BandDesignIntf *newBand);
    void preparedForRender();
    void bandRegistred();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    // A notify setter of a bool rule: store, and announce unless loading.
    void changeRule(bool &member, bool value, const char *name);

private slots:
    void childBandDeleted(QObject *band);
    void slotPropertyObjectNameChanged(const QString &oldValue, const QString &newValue);

private:
    QString displayName() const;
    bool hasChildDesignItems() const;

    BandsType m_bandType;
    int m_bandIndex;
    QString m_bandTypeText;
    QString m_dataSourceName;
    bool m_autoHeight = true;
    bool m_keepBottomSpace = false;
    bool m_keepTopSpace = true;
    QPointer<BandDesignIntf> m_parentBand;
    QString m_parentBandName;
    QList<BandDesignIntf *> m_childBands;
    bool m_splittable = false;
    bool m_keepSubdetailTogether = false;
    bool m_keepFooterTogether = false;
    int m_maxScalePercent = 0;
    bool m_sliceLastRow = false;
    bool m_printIfEmpty = false;
    bool m_fillPage = false;
    int m_columnsCount = 1;
    int m_columnIndex = 0;
    BandColumnsLayoutType m_columnsFillDirection = Horizontal;
    bool m_reprintOnEachPage = false;
    bool m_startNewPage = false;
    bool m_startFromNewPage = false;
    bool m_printAlways = false;
    bool m_repeatOnEachRow = false;
    QColor m_alternateBackgroundColor;
    bool m_useAlternateBackgroundColor = false;
    int m_bottomSpace = 0;
    int m_shiftItems = 0;
    QMap<QString, BaseDesignIntf *> m_slicedItems;
    BandMarker *m_bandMarker = nullptr;
    BandNameLabel *m_bandNameLabel = nullptr;
};

// The bands that iterate a data source.
class DataBandDesignIntf : public BandDesignIntf
{
    Q_OBJECT
    Q_PROPERTY(QString datasource READ datasourceName WRITE setDataSourceName)
public:
    DataBandDesignIntf(BandsType type, const QString &storageTypeName, QObject *owner = nullptr,
                       QGraphicsItem *parent = nullptr);
};

// The entries a band type adds to the band's context menu: each a check entry for one bool
// property of the band, checked from and setting the property of that name.
struct BandMenuRule
{
    const char *text;
    const char *property;
};
void addBandRuleEntries(BandDesignIntf *band, QMenu *menu, const char *context,
                        std::initializer_list<BandMenuRule> rules);
void applyBandRuleEntry(BandDesignIntf *band, QAction *action, const char *context,
                        std::initializer_list<BandMenuRule> rules);

// The registration every band type makes once at program start: its key, its translated display
// text and the group tag "band".
template <class Band>
bool registerBandType(const char *key, const char *alias)
{
    return DesignElementsFactory::instance().registerCreator(
        QString::fromLatin1(key), {QObject::tr(alias), QString::fromLatin1(bandTag)},
        [](QObject *owner, BaseDesignIntf *parent) -> BaseDesignIntf * {
            return new Band(owner, parent);
        });
}

} // namespace Tabulon
