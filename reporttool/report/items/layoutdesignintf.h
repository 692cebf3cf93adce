#pragma once

#include "itemdesignintf.h"

namespace Tabulon {

class AbstractLayout;

// The strip at a layout's left edge by which the whole layout is selected and dragged.
class LayoutMarker : public QGraphicsItem
{
public:
    explicit LayoutMarker(AbstractLayout *layout, QGraphicsItem *parent = nullptr);
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    void setHeight(qreal height);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QRectF m_rect = QRectF(0, 0, 30, 30);
    QColor m_color;
    AbstractLayout *m_layout;
};

// What the designer knows of a layout: it takes items out and puts them back.
class LayoutDesignIntf : public ItemDesignIntf
{
public:
    using ItemDesignIntf::ItemDesignIntf;
    virtual void addChild(BaseDesignIntf *item, bool updateSize = true) = 0;
    virtual void removeChild(BaseDesignIntf *item) = 0;
    virtual void restoreChild(BaseDesignIntf *item) = 0;
    virtual int childrenCount() = 0;
};

// The shared behaviour of the rows and columns: a list of children in layout order kept in step
// with their geometry, the layout's size following them. isRelocating brackets every change the
// layout makes to its children so that their change signals do not start another round.
class AbstractLayout : public LayoutDesignIntf
{
    Q_OBJECT
    Q_PROPERTY(bool hideEmptyItems READ hideEmptyItems WRITE setHideEmptyItems)
    Q_PROPERTY(int layoutSpacing READ layoutSpacing WRITE setLayoutSpacing)

public:
    enum LayoutType { Layout = 0, Table = 1 };
    Q_ENUM(LayoutType)

    AbstractLayout(const QString &typeName, QObject *owner = nullptr, QGraphicsItem *parent = nullptr);
    ~AbstractLayout() override;

    void addChild(BaseDesignIntf *item, bool updateSize = true) override;
    void removeChild(BaseDesignIntf *item) override;
    void restoreChild(BaseDesignIntf *item) override;
    int childrenCount() override;
    virtual void insertItemInLayout(BaseDesignIntf *item);
    virtual void sortChildren();
    virtual void divideSpace();
    virtual void updateLayoutSize();
    virtual void relocateChildren();
    virtual BaseDesignIntf *findNext(BaseDesignIntf *item);
    virtual BaseDesignIntf *findPrior(BaseDesignIntf *item);
    virtual void placeItemInLayout(BaseDesignIntf *item);

    Q_INVOKABLE QObject *at(int index);
    QList<BaseDesignIntf *> &layoutsChildren() { return m_children; }

    void setBorderLinesFlags(BorderLines flags) override;
    void updateItemSize(DataSourceManager *dataManager, RenderPass pass = FirstPass,
                        int maxHeight = 0) override;
    bool isNeedUpdateSize(RenderPass pass) const override;
    bool isEmpty() const override;
    void beforeDelete() override;
    void geometryChangedEvent(QRectF newRect, QRectF oldRect) override;
    void onItemModeChanged(ItemMode mode) override;
    void addClonedChild(BaseDesignIntf *child) override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void collectionLoadFinished(const QString &collectionName) override;
    void finishLoading() override;

    LayoutType layoutType() const { return m_layoutType; }
    void setLayoutType(LayoutType type) { m_layoutType = type; }
    bool hideEmptyItems() const { return m_hideEmptyItems; }
    void setHideEmptyItems(bool value) { m_hideEmptyItems = value; }
    int layoutSpacing() const { return m_layoutSpacing; }
    void setLayoutSpacing(int spacing);
    bool isRelocating() const { return m_isRelocating; }
    LayoutMarker *layoutMarker() const { return m_marker; }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    // The border inset B and the gap S, in scene units.
    int borderInset() const;
    int spacingUnits() const { return m_layoutSpacing * 10; }
    // A child takes its place when visible, and always in the designer.
    bool counts(const BaseDesignIntf *child) const;
    // Rebuilds the list from the child design items when it has fallen behind them; the items
    // that were not listed before.
    QList<BaseDesignIntf *> rebuildChildrenIfNeeded();
    void connectChild(BaseDesignIntf *item);
    void disconnectChild(BaseDesignIntf *item);
    // Sets isRelocating for its lifetime and puts back what it was before, so that a relocation
    // inside another one does not end the outer one's bracket.
    class Relocation
    {
    public:
        explicit Relocation(AbstractLayout *layout)
            : m_layout(layout), m_previous(layout->m_isRelocating)
        {
            layout->m_isRelocating = true;
        }
        ~Relocation() { m_layout->m_isRelocating = m_previous; }
        Relocation(const Relocation &) = delete;
        Relocation &operator=(const Relocation &) = delete;

    private:
        AbstractLayout *m_layout;
        bool m_previous;
    };
    // Horizontal for a row, vertical for a column.
    virtual Qt::Orientation direction() const = 0;
    // Along the layout's own direction: the width of a row, the height of a column.
    void growAlongDirection(qreal delta);
    virtual bool tableMode() const { return false; }
    // Whether a split line at this height runs through the child.
    static bool crossedBy(const BaseDesignIntf *child, int height);
    // A layout of the same class with this one's properties and no children: where split parts go.
    AbstractLayout *emptyCopy(QObject *owner, QGraphicsItem *parent);
    // Hides the empty children when asked to: the first step of every size update.
    void hideEmptyChildren();

private slots:
    void slotOnChildDestroy(QObject *child);
    void slotOnChildGeometryChanged(QObject *item, QRectF newGeometry, QRectF oldGeometry);
    void slotOnChildItemAlignChanged(BaseDesignIntf *item, ItemAlign, ItemAlign);
    void slotOnChildVisibleHasChanged(BaseDesignIntf *);
    void slotOnChildSelectionHasChanged(BaseDesignIntf *item, bool value);

private:
    qreal along(const BaseDesignIntf *item) const;
    qreal alongPos(const BaseDesignIntf *item) const;
    void setAlong(BaseDesignIntf *item, qreal extent) const;
    void setCross(BaseDesignIntf *item, qreal extent) const;
    void placeAt(BaseDesignIntf *item, qreal alongPos, qreal crossPos) const;
    void paintChildOutlines(QPainter *painter, BaseDesignIntf *item, QPointF offset) const;

    QList<BaseDesignIntf *> m_children;
    bool m_isRelocating = false;
    LayoutMarker *m_marker = nullptr;
    LayoutType m_layoutType = Layout;
    bool m_hideEmptyItems = false;
    int m_layoutSpacing = 0;
};

// Children side by side from left to right, all as high as the row.
class HorizontalLayout : public AbstractLayout
{
    Q_OBJECT
    Q_PROPERTY(LayoutType layoutType READ layoutType WRITE setLayoutType)
public:
    HorizontalLayout(QObject *owner = nullptr, QGraphicsItem *parent = nullptr);
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override;
    bool canSplitAt(int height) override;
    bool isSplittable() const override { return true; }
    BaseDesignIntf *cloneTopPart(int height, QObject *owner = nullptr,
                                 QGraphicsItem *parent = nullptr) override;
    BaseDesignIntf *cloneBottomPart(int height, QObject *owner = nullptr,
                                    QGraphicsItem *parent = nullptr) override;
    void setItemAlign(ItemAlign align) override;
    bool containerFlag() const override { return true; }

protected:
    Qt::Orientation direction() const override { return Qt::Horizontal; }
    bool tableMode() const override { return layoutType() == Table; }
};

// Children stacked from top to bottom, all as wide as the column.
class VerticalLayout : public AbstractLayout
{
    Q_OBJECT
public:
    VerticalLayout(QObject *owner = nullptr, QGraphicsItem *parent = nullptr);
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override;
    bool canSplitAt(int height) override;
    bool isSplittable() const override { return true; }
    BaseDesignIntf *cloneTopPart(int height, QObject *owner = nullptr,
                                 QGraphicsItem *parent = nullptr) override;
    BaseDesignIntf *cloneBottomPart(int height, QObject *owner = nullptr,
                                    QGraphicsItem *parent = nullptr) override;

protected:
    Qt::Orientation direction() const override { return Qt::Vertical; }
};

} // namespace Tabulon
