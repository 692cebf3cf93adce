/*
 * Arranges design items in a row or a column, sizes the layout to fit them, and cuts it in two
 * where a page ends. Both directions share one algorithm, written in terms of an "along" and a
 * "cross" axis; the two concrete classes add only their type, their splitting and, for the row, a
 * rule on alignment. Signals from the children and geometry events of the layout lead to
 * relocateChildren(), which sets positions, and then to updateLayoutSize() or divideSpace(), which
 * set extents. These steps cause the same signals again, so Relocation guards and m_isRelocating
 * keep them from feeding themselves. The child list is kept in order of position, and splitting
 * builds new layouts from copies or parts of the children.
 */
#include "layoutdesignintf.h"

#include "designelementsfactory.h"
#include "tabulonconstants.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Tabulon {

namespace {

// The creator is a lambda without captures: Layout is fixed by the template argument, so each
// instantiation gives the factory a function building its own class.
template <class Layout>
bool registerLayoutType(const char *key, const char *alias)
{
    return DesignElementsFactory::instance().registerCreator(
        QString::fromLatin1(key), {QObject::tr(alias), QString::fromLatin1(bandTag)},
        [](QObject *owner, BaseDesignIntf *parent) -> BaseDesignIntf * {
            return new Layout(owner, parent);
        });
}

// Initialising these constants is what registers the two types, so it happens during static
// initialisation and needs no call from elsewhere.
const bool hLayoutRegistered = registerLayoutType<HorizontalLayout>(TypeKey::HLayout, "HLayout");
const bool vLayoutRegistered = registerLayoutType<VerticalLayout>(TypeKey::VLayout, "VLayout");

// The layout sets a child's position, so only the two edges that leave the top left corner in
// place may be dragged.
constexpr auto childResizeFlags =
    BaseDesignIntf::ResizeFlags(BaseDesignIntf::ResizeRight | BaseDesignIntf::ResizeBottom);

} // namespace

// ---- marker ----

LayoutMarker::LayoutMarker(AbstractLayout *layout, QGraphicsItem *parent)
    : QGraphicsItem(parent), m_layout(layout)
{
    setFlag(ItemIsMovable);
}

QRectF LayoutMarker::boundingRect() const
{
    return m_rect;
}

// The strip is drawn at 30 % opacity. A selected layout also gets a dot in the square at its top:
// a white disc inset by 5 under a coloured one inset by 7, which leaves a white ring 2 units wide.
// A strip 20 wide gives discs of 10 and 6.
void LayoutMarker::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    painter->setOpacity(0.3);
    painter->fillRect(m_rect, m_color);
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_layout->isSelected()) {
        const qreal side = std::min(m_rect.width(), m_rect.height());
        const QRectF square(m_rect.topLeft(), QSizeF(side, side));
        painter->setOpacity(1);
        painter->setPen(Qt::white);
        painter->setBrush(Qt::white);
        painter->drawEllipse(square.adjusted(5, 5, -5, -5));
        painter->setPen(m_color);
        painter->setBrush(m_color);
        painter->drawEllipse(square.adjusted(7, 7, -7, -7));
    }
    painter->restore();
}

void LayoutMarker::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void LayoutMarker::setHeight(qreal height)
{
    if (m_rect.height() == height)
        return;
    // Must come before the rectangle changes: the scene still needs the old bounding rectangle to
    // update its index and repaint the area.
    prepareGeometryChange();
    m_rect.setHeight(height);
}

// A press on the marker selects the layout. Without Ctrl it replaces the selection, with Ctrl it
// adds to it. Only the square holding the dot is repainted here, as the rest of the strip looks
// the same either way.
void LayoutMarker::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (!(event->modifiers() & Qt::ControlModifier) && scene())
        scene()->clearSelection();
    m_layout->setSelected(true);
    const qreal side = std::min(m_rect.width(), m_rect.height());
    update(QRectF(m_rect.topLeft(), QSizeF(side, side)));
}

// ---- shared layout behaviour ----

AbstractLayout::AbstractLayout(const QString &typeName, QObject *owner, QGraphicsItem *parent)
    : LayoutDesignIntf(typeName, owner, parent)
{
    setResizeFlags(AllDirections);
    // The marker is a graphics child of the layout but no design item. It therefore appears in
    // childItems(), which is why rebuildChildrenIfNeeded() subtracts one from that count.
    m_marker = new LayoutMarker(this, this);
    m_marker->setColor(Qt::red);
    m_marker->setHeight(height());
    // Besides drawing the marker over children with z value 0, this puts it after them in
    // childItems(), which is in stacking order. VerticalLayout::canSplitAt() takes the first entry
    // there and relies on it being a child.
    m_marker->setZValue(1);
}

AbstractLayout::~AbstractLayout()
{
    // The children die after this part of the layout: their signals must not reach it.
    for (BaseDesignIntf *child : childDesignItems())
        disconnectChild(child);
    delete m_marker;
}

int AbstractLayout::borderInset() const
{
    return borderLines() != NoLine ? int(borderLineSize()) : 0;
}

// Whether a child takes up room. In the designer hidden children do as well, because selecting a
// layout hides its children and their places must not close up meanwhile.
bool AbstractLayout::counts(const BaseDesignIntf *child) const
{
    return child->isVisible() || itemMode() == DesignMode;
}

// Picks up children that were parented to the layout without addChild() and returns just those
// that were new to the list, so that relocateChildren() can connect them.
QList<BaseDesignIntf *> AbstractLayout::rebuildChildrenIfNeeded()
{
    QList<BaseDesignIntf *> found;
    // The one subtracted is the marker. With three design children childItems() holds 4, so a list
    // of 3 is complete and a list of 2 is rebuilt.
    if (m_children.size() >= childItems().size() - 1)
        return found;
    const QList<BaseDesignIntf *> previous = m_children;
    m_children = childDesignItems();
    sortChildren();
    for (BaseDesignIntf *child : qAsConst(m_children)) {
        if (!previous.contains(child))
            found.append(child);
    }
    return found;
}

void AbstractLayout::connectChild(BaseDesignIntf *item)
{
    // A child can come through here more than once, for instance when it is restored or found by a
    // rebuild. The unique connections keep a slot from running twice for one signal.
    connect(item, &QObject::destroyed, this, &AbstractLayout::slotOnChildDestroy,
            Qt::UniqueConnection);
    connect(item, &BaseDesignIntf::geometryChanged, this,
            &AbstractLayout::slotOnChildGeometryChanged, Qt::UniqueConnection);
    connect(item, &BaseDesignIntf::itemVisibleHasChanged, this,
            &AbstractLayout::slotOnChildVisibleHasChanged, Qt::UniqueConnection);
    connect(item, &BaseDesignIntf::itemSelectedHasBeenChanged, this,
            &AbstractLayout::slotOnChildSelectionHasChanged, Qt::UniqueConnection);
    connect(item, &BaseDesignIntf::itemAlignChanged, this,
            &AbstractLayout::slotOnChildItemAlignChanged, Qt::UniqueConnection);
}

void AbstractLayout::disconnectChild(BaseDesignIntf *item)
{
    disconnect(item, nullptr, this, nullptr);
}

// With updateSize the item goes behind the last child and the layout is arranged and sized again.
// Without it, as when loading or cloning, the item keeps its position and the layout its size.
void AbstractLayout::addChild(BaseDesignIntf *item, bool updateSize)
{
    // Has to precede the append: the place is worked out from the last child in the list, which
    // would otherwise be the item itself.
    if (updateSize)
        placeItemInLayout(item);
    m_children.append(item);
    item->setParentItem(this);
    item->setParent(this);
    item->setPositionFixed(true);
    item->setResizeFlags(childResizeFlags);
    // Connected only after the item is set up, so that the changes above do not reach the layout's
    // slots.
    connectChild(item);
    if (updateSize) {
        relocateChildren();
        updateLayoutSize();
    }
}

// Only forgets the item; its parents stay as they are. The caller has to move it out of the layout
// before the next arrangement, or the rebuild finds it among childItems() and takes it in again.
void AbstractLayout::removeChild(BaseDesignIntf *item)
{
    if (!item)
        return;
    m_children.removeAll(item);
    disconnectChild(item);
}

void AbstractLayout::restoreChild(BaseDesignIntf *item)
{
    if (m_children.contains(item))
        return;
    Relocation relocation(this);
    insertItemInLayout(item);
    connectChild(item);
    item->setPositionFixed(true);
    item->setResizeFlags(childResizeFlags);
    item->setParent(this);
    item->setParentItem(this);
    updateLayoutSize();
}

int AbstractLayout::childrenCount()
{
    return m_children.size();
}

// Puts the item before the child that now stands at the same position. With children at 0, 100 and
// 200, an item at 100 gets index 1. As sortChildren() is stable, the item stays ahead of that
// child although both have the same position. Without a match it goes last.
void AbstractLayout::insertItemInLayout(BaseDesignIntf *item)
{
    for (int i = 0; i < m_children.size(); ++i) {
        if (m_children.at(i)->pos() == item->pos()) {
            m_children.insert(i, item);
            return;
        }
    }
    m_children.append(item);
}

BaseDesignIntf *AbstractLayout::findNext(BaseDesignIntf *item)
{
    rebuildChildrenIfNeeded();
    const int index = m_children.indexOf(item);
    // An unknown item has index -1. Without the first test, index + 1 would be 0 and the first
    // child would be returned as its neighbour.
    return index >= 0 && index + 1 < m_children.size() ? m_children.at(index + 1) : nullptr;
}

BaseDesignIntf *AbstractLayout::findPrior(BaseDesignIntf *item)
{
    rebuildChildrenIfNeeded();
    const int index = m_children.indexOf(item);
    return index > 0 ? m_children.at(index - 1) : nullptr;
}

QObject *AbstractLayout::at(int index)
{
    rebuildChildrenIfNeeded();
    return index >= 0 && index < m_children.size() ? m_children.at(index) : nullptr;
}

void AbstractLayout::setBorderLinesFlags(BorderLines flags)
{
    LayoutDesignIntf::setBorderLinesFlags(flags);
    if (flags != NoLine)
        relocateChildren();
}

// Children are sized first, then the layout from them, and last the children are placed, since
// relocateChildren() takes their cross extent from the layout's own size. The inner block ends the
// guard before the closing base call, so a change of geometry made there can divide the space
// again.
void AbstractLayout::updateItemSize(DataSourceManager *dataManager, RenderPass pass, int maxHeight)
{
    {
        Relocation relocation(this);
        LayoutDesignIntf::updateItemSize(dataManager, pass, maxHeight);
        for (BaseDesignIntf *child : childDesignItems()) {
            if (child->isNeedUpdateSize(pass))
                child->updateItemSize(dataManager, pass, maxHeight);
        }
        updateLayoutSize();
        relocateChildren();
    }
    LayoutDesignIntf::updateItemSize(dataManager, pass, maxHeight);
}

bool AbstractLayout::isNeedUpdateSize(RenderPass) const
{
    return true;
}

// Empty means that each child is a text-like item without content, so a layout without children is
// empty too. A child of another kind, such as an image or a nested layout, makes it non-empty
// whatever that child holds.
bool AbstractLayout::isEmpty() const
{
    for (BaseDesignIntf *child : childDesignItems()) {
        auto *content = dynamic_cast<ContentItemDesignIntf *>(child);
        if (!content || !content->content().isEmpty())
            return false;
    }
    return true;
}

void AbstractLayout::beforeDelete()
{
    for (QObject *object : children()) {
        auto *child = qobject_cast<BaseDesignIntf *>(object);
        if (!child)
            continue;
        disconnectChild(child);
        // Mapped before the parent changes, because setParentItem() keeps the numbers of pos() and
        // reads them in the new parent's coordinates. For a layout at (50, 20), a child at (100,
        // 0) has to become (150, 20).
        const QPointF scenePosInParent =
            parentItem() ? mapToParent(child->pos()) : mapToScene(child->pos());
        child->setParentItem(parentItem());
        child->setParent(parent());
        // The children of a selected layout are hidden, so a child released from one must be shown
        // again.
        child->setVisible(true);
        child->setPos(scenePosInParent);
        child->setPositionFixed(false);
        child->setResizeFlags(AllDirections);
    }
    m_children.clear();
}

// A new size from outside is shared among the children in both layout types. During the layout's
// own pass it is not, since that size was just computed from the children.
void AbstractLayout::geometryChangedEvent(QRectF newRect, QRectF)
{
    m_marker->setHeight(newRect.height());
    relocateChildren();
    if (!m_isRelocating)
        divideSpace();
}

void AbstractLayout::onItemModeChanged(ItemMode mode)
{
    m_marker->setVisible(mode != PreviewMode && mode != PrintMode);
}

void AbstractLayout::addClonedChild(BaseDesignIntf *child)
{
    addChild(child, false);
}

// The painter works in the layout's coordinates, so each level adds its parent's position: a child
// at (20, 5) inside a nested layout at (100, 0) is outlined at (120, 5).
void AbstractLayout::paintChildOutlines(QPainter *painter, BaseDesignIntf *item, QPointF offset) const
{
    const QPointF at = offset + item->pos();
    painter->drawRect(QRectF(at, item->size()));
    for (BaseDesignIntf *child : item->childDesignItems())
        paintChildOutlines(painter, child, at);
}

void AbstractLayout::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    // The children are hidden while the layout is selected, so their outlines stand in for them.
    if (isSelected()) {
        painter->save();
        painter->setPen(Qt::red);
        for (BaseDesignIntf *child : qAsConst(m_children))
            paintChildOutlines(painter, child, QPointF());
        painter->restore();
    }
    LayoutDesignIntf::paint(painter, option, widget);
}

QVariant AbstractLayout::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSelectedHasChanged) {
        // Each setVisible() may signal back to slotOnChildVisibleHasChanged(). The guard keeps a
        // table from dividing its space anew for every child that is switched.
        Relocation relocation(this);
        for (BaseDesignIntf *child : qAsConst(m_children))
            child->setVisible(!value.toBool());
    }
    return LayoutDesignIntf::itemChange(change, value);
}

void AbstractLayout::collectionLoadFinished(const QString &collectionName)
{
    LayoutDesignIntf::collectionLoadFinished(collectionName);
    if (collectionName != QLatin1String("children"))
        return;
    for (QObject *object : children()) {
        if (auto *child = qobject_cast<BaseDesignIntf *>(object))
            addChild(child, false);
    }
}

void AbstractLayout::finishLoading()
{
    m_marker->setHeight(height());
    LayoutDesignIntf::finishLoading();
}

void AbstractLayout::setLayoutSpacing(int spacing)
{
    if (m_layoutSpacing == spacing)
        return;
    const int old = m_layoutSpacing;
    m_layoutSpacing = spacing;
    // The layout grows by what the gaps gain, so the children keep their extents: with three
    // children, going from 2 to 5 adds (5 - 2) * 10 * 2 = 60 units. While loading, the size is
    // left as it is and only the children are placed.
    if (!isLoading()) {
        notifyPropertyChanged(QStringLiteral("layoutSpacing"), old, spacing);
        const int gaps = std::max(0, int(m_children.size()) - 1);
        growAlongDirection(qreal(spacing - old) * 10 * gaps);
    }
    relocateChildren();
}

// Both comparisons are strict: a child from 40 to 100 is not crossed by a cut at 100 or at 40, but
// is by one at 99.
bool AbstractLayout::crossedBy(const BaseDesignIntf *child, int height)
{
    const qreal top = child->geometry().top();
    return top < height && top + child->height() > height;
}

AbstractLayout *AbstractLayout::emptyCopy(QObject *owner, QGraphicsItem *parent)
{
    auto *copy = static_cast<AbstractLayout *>(createInstance(owner, parent));
    copy->copyPropertiesFrom(this);
    return copy;
}

void AbstractLayout::growAlongDirection(qreal delta)
{
    if (direction() == Qt::Horizontal)
        setWidth(width() + delta);
    else
        setHeight(height() + delta);
}

// Only hides. A child that gets content later is not shown again from here.
void AbstractLayout::hideEmptyChildren()
{
    if (!m_hideEmptyItems)
        return;
    for (BaseDesignIntf *child : qAsConst(m_children)) {
        if (child->isEmpty())
            child->setVisible(false);
    }
}

void AbstractLayout::slotOnChildDestroy(QObject *child)
{
    // The signal comes from QObject's destructor, when the item's own part is already gone, so the
    // pointer is only compared. It has to leave the list before the rearrangement, which would
    // otherwise place a dead object.
    m_children.removeAll(static_cast<BaseDesignIntf *>(child));
    relocateChildren();
    updateLayoutSize();
}

void AbstractLayout::slotOnChildGeometryChanged(QObject *item, QRectF newGeometry, QRectF oldGeometry)
{
    if (m_isRelocating || isLoading())
        return;
    if (!tableMode()) {
        relocateChildren();
        updateLayoutSize();
        return;
    }
    // A column was resized: its right neighbour gives or takes the difference, so the row keeps
    // its width. The last column has no neighbour and changes nothing else.
    Relocation relocation(this);
    // If a column grows from 100 to 130, delta is 30: a neighbour of 80 shrinks to 50 and moves 30
    // to the right, so its right edge stays where it was.
    const qreal delta = newGeometry.width() - oldGeometry.width();
    if (BaseDesignIntf *next = findNext(static_cast<BaseDesignIntf *>(item))) {
        next->setWidth(next->width() - delta);
        next->setPos(next->pos().x() + delta, next->pos().y());
    }
    updateLayoutSize();
}

void AbstractLayout::slotOnChildItemAlignChanged(BaseDesignIntf *item, ItemAlign, ItemAlign)
{
    item->setResizeFlags(childResizeFlags);
}

// The remaining children close the gap or make room. In a table they also share the extent that
// was freed or taken, as a table keeps its own size.
void AbstractLayout::slotOnChildVisibleHasChanged(BaseDesignIntf *)
{
    relocateChildren();
    if (tableMode() && !m_isRelocating)
        divideSpace();
}

void AbstractLayout::slotOnChildSelectionHasChanged(BaseDesignIntf *item, bool value)
{
    // Relative steps keep the child's own z value: selecting raises it by one and deselecting
    // takes the same one back.
    item->setZValue(item->zValue() + (value ? 1 : -1));
}

// ---- arranging along the layout's direction ----
// A row works along x and widths, a column along y and heights; the other axis is the cross one.

qreal AbstractLayout::along(const BaseDesignIntf *item) const
{
    return direction() == Qt::Horizontal ? item->width() : item->height();
}

qreal AbstractLayout::alongPos(const BaseDesignIntf *item) const
{
    return direction() == Qt::Horizontal ? item->pos().x() : item->pos().y();
}

void AbstractLayout::setAlong(BaseDesignIntf *item, qreal extent) const
{
    if (direction() == Qt::Horizontal)
        item->setWidth(extent);
    else
        item->setHeight(extent);
}

void AbstractLayout::setCross(BaseDesignIntf *item, qreal extent) const
{
    if (direction() == Qt::Horizontal)
        item->setHeight(extent);
    else
        item->setWidth(extent);
}

void AbstractLayout::placeAt(BaseDesignIntf *item, qreal alongPos, qreal crossPos) const
{
    if (direction() == Qt::Horizontal)
        item->setPos(alongPos, crossPos);
    else
        item->setPos(crossPos, alongPos);
}

void AbstractLayout::sortChildren()
{
    std::stable_sort(m_children.begin(), m_children.end(),
                     [this](BaseDesignIntf *a, BaseDesignIntf *b) { return alongPos(a) < alongPos(b); });
}

// Only the order matters here, so spacing and border are left out: behind a last child at 100 with
// extent 50 the item goes to 150. relocateChildren() then sets the exact place.
void AbstractLayout::placeItemInLayout(BaseDesignIntf *item)
{
    if (m_children.isEmpty())
        item->setPos(0, 0);
    else
        placeAt(item, alongPos(m_children.last()) + along(m_children.last()), 0);
}

// Lines up the children in order of their present position and gives each the full cross extent
// inside the border. With an inset of 1, extents of 100 and 50 and a gap of 10 units, they land at
// 1 and 111. Children that do not count keep their old place and leave no gap.
void AbstractLayout::relocateChildren()
{
    const QList<BaseDesignIntf *> found = rebuildChildrenIfNeeded();
    sortChildren();
    {
        Relocation relocation(this);
        const int inset = borderInset();
        const qreal crossExtent = (direction() == Qt::Horizontal ? height() : width()) - 2 * inset;
        qreal at = inset;
        for (BaseDesignIntf *child : qAsConst(m_children)) {
            if (!counts(child))
                continue;
            placeAt(child, at, inset);
            at += along(child) + spacingUnits();
            setCross(child, crossExtent);
        }
    }
    // Connected after the move, so that placing the new children does not signal back.
    for (BaseDesignIntf *child : found)
        connectChild(child);
}

// Fits the cross extent to the largest visible child. Along the direction a plain layout takes the
// sum of its children, while a table keeps its extent and lets the children fill it.
void AbstractLayout::updateLayoutSize()
{
    hideEmptyChildren();
    const int inset = borderInset();
    const bool column = direction() == Qt::Vertical;
    qreal largestCross = 0;
    qreal total = 2 * inset;
    int visible = 0;
    for (BaseDesignIntf *child : qAsConst(m_children)) {
        if (!child->isVisible())
            continue;
        largestCross = std::max(largestCross, column ? child->width() : child->height());
        total += along(child);
        // A column drops the fraction after every child, not once at the end: two children of 10.6
        // without a border give 10, then 20, where the plain sum would be 21.2.
        if (column)
            total = std::trunc(total);
        ++visible;
    }
    // With no visible child the cross extent stays as it was instead of collapsing to the border.
    if (largestCross > 0) {
        if (column)
            setWidth(2 * inset + largestCross);
        else
            setHeight(2 * inset + largestCross);
    }
    if (!tableMode()) {
        // Gaps lie only between visible children: 100 and 50 with an inset of 1 and a gap of 10
        // give 2 + 150 + 10 = 162.
        const qreal extent = total + (visible > 1 ? spacingUnits() * (visible - 1) : 0);
        if (column)
            setHeight(extent);
        else
            setWidth(extent);
        return;
    }
    relocateChildren();
    if (!m_isRelocating)
        divideSpace();
}

// Shares the free extent equally; when the children are too large it is negative and they shrink.
// Expects them to be lined up already, because it only shifts them: three of 80 in a width of 300
// without gaps have 60 free, grow to 100 each and move by 0, 20 and 40.
void AbstractLayout::divideSpace()
{
    Relocation relocation(this);
    QList<BaseDesignIntf *> counting;
    qreal used = 0;
    for (BaseDesignIntf *child : qAsConst(m_children)) {
        if (counts(child)) {
            counting.append(child);
            used += along(child);
        }
    }
    const int n = counting.size();
    const qreal extent = direction() == Qt::Horizontal ? width() : height();
    const qreal free = extent - (2 * borderInset() + used + spacingUnits() * (n - 1));
    // In the designer a row's last child takes what the row gained, so a resize widens one column.
    if (direction() == Qt::Horizontal && itemMode() == DesignMode && !m_children.isEmpty()) {
        setAlong(m_children.last(), along(m_children.last()) + free);
        return;
    }
    if (n == 0)
        return;
    const qreal share = free / n;
    for (int i = 0; i < n; ++i) {
        BaseDesignIntf *child = counting.at(i);
        setAlong(child, along(child) + share);
        placeAt(child, alongPos(child) + share * i,
                direction() == Qt::Horizontal ? child->pos().y() : child->pos().x());
    }
}

// ---- horizontal ----

HorizontalLayout::HorizontalLayout(QObject *owner, QGraphicsItem *parent)
    : AbstractLayout(QString::fromLatin1(TypeKey::HLayout), owner, parent)
{
}

BaseDesignIntf *HorizontalLayout::createInstance(QObject *owner, QGraphicsItem *parent)
{
    return new HorizontalLayout(owner, parent);
}

// The cut is turned into each child's own coordinates, and one child that refuses is enough to
// keep the whole row together. A row without children can be split.
bool HorizontalLayout::canSplitAt(int height)
{
    for (BaseDesignIntf *child : childDesignItems()) {
        if (!child->canSplitAt(int(height - child->pos().y())))
            return false;
    }
    return true;
}

// Takes the part above the cut of each child the cut crosses. A child at 20 with a cut at 100 is
// itself cut at 80. The copy gets the full cut height, even where the parts are shorter.
BaseDesignIntf *HorizontalLayout::cloneTopPart(int height, QObject *owner, QGraphicsItem *parent)
{
    auto *clone = static_cast<HorizontalLayout *>(emptyCopy(owner, parent));
    qreal tallest = 0;
    for (BaseDesignIntf *child : childDesignItems()) {
        if (!crossedBy(child, height))
            continue;
        const qreal top = child->geometry().top();
        const int part = int(height - top);
        if (child->canSplitAt(part)) {
            if (BaseDesignIntf *topPart = child->cloneTopPart(part, clone, clone))
                tallest = std::max(tallest, topPart->height());
        } else {
            child->cloneAsEmpty(part, clone, clone);
            child->setPos(child->pos().x(), child->pos().y() + part + 1);
        }
    }
    for (BaseDesignIntf *child : clone->childDesignItems())
        child->setHeight(std::min(tallest, qreal(height)));
    clone->setHeight(height);
    return clone;
}

// Builds the rest of the row from the crossed children, moved to the top and made as tall as the
// tallest part. If nothing is left, the result is a layout without children, not null.
BaseDesignIntf *HorizontalLayout::cloneBottomPart(int height, QObject *owner, QGraphicsItem *parent)
{
    auto *clone = static_cast<HorizontalLayout *>(emptyCopy(owner, parent));
    qreal tallest = 0;
    for (BaseDesignIntf *child : childDesignItems()) {
        if (!crossedBy(child, height))
            continue;
        const qreal top = child->geometry().top();
        BaseDesignIntf *part = child->cloneBottomPart(int(height - top), clone, clone);
        if (!part)
            continue;
        part->setPos(part->pos().x(), 0);
        tallest = std::max(tallest, part->height());
    }
    if (clone->childDesignItems().isEmpty())
        return clone;
    for (BaseDesignIntf *child : clone->childDesignItems())
        child->setHeight(tallest);
    clone->setHeight(tallest);
    return clone;
}

void HorizontalLayout::setItemAlign(ItemAlign align)
{
    // An alignment to the parent's width sets the row's width from outside. Only a table keeps it;
    // a plain row would go back to the sum of its children. Other alignments leave the type as it
    // is.
    if (align == ParentWidthItemAlign)
        setLayoutType(Table);
    AbstractLayout::setItemAlign(align);
}

// ---- vertical ----

VerticalLayout::VerticalLayout(QObject *owner, QGraphicsItem *parent)
    : AbstractLayout(QString::fromLatin1(TypeKey::VLayout), owner, parent)
{
}

BaseDesignIntf *VerticalLayout::createInstance(QObject *owner, QGraphicsItem *parent)
{
    return new VerticalLayout(owner, parent);
}

// Only the first child in stacking order decides: if it fits above the cut, something can stay
// there, otherwise it must be splittable itself. A first child of 50 allows a cut at 80, but is
// asked about one at 30.
bool VerticalLayout::canSplitAt(int height)
{
    const QList<QGraphicsItem *> items = childItems();
    if (items.isEmpty())
        return false;
    // In a column without children the first entry is the marker, which is no design item, so the
    // cast gives null and the column is not split.
    auto *first = dynamic_cast<BaseDesignIntf *>(items.first());
    if (!first)
        return false;
    return first->height() > height ? first->canSplitAt(height) : true;
}

BaseDesignIntf *VerticalLayout::cloneTopPart(int height, QObject *owner, QGraphicsItem *parent)
{
    auto *clone = static_cast<VerticalLayout *>(emptyCopy(owner, parent));
    for (BaseDesignIntf *child : childDesignItems()) {
        const qreal top = child->geometry().top();
        const qreal bottom = top + child->height();
        // A child ending exactly at the cut belongs to the top part; cloneBottomPart() skips it by
        // the same comparison. With a cut at 100, a child from 0 to 60 is copied whole and one
        // from 60 to 120 is cut at 40.
        if (bottom <= height) {
            child->cloneItem(child->itemMode(), clone, clone);
        } else if (top < height && child->isSplittable() && child->canSplitAt(int(height - top))) {
            child->cloneTopPart(int(height - top), clone, clone);
        }
    }
    clone->setHeight(height);
    return clone;
}

BaseDesignIntf *VerticalLayout::cloneBottomPart(int height, QObject *owner, QGraphicsItem *parent)
{
    auto *clone = static_cast<VerticalLayout *>(emptyCopy(owner, parent));
    for (BaseDesignIntf *child : childDesignItems()) {
        const qreal top = child->geometry().top();
        const qreal bottom = top + child->height();
        if (bottom <= height)
            continue;
        const int part = int(height - top);
        if (top < height && child->canSplitAt(part)) {
            BaseDesignIntf *bottomPart = child->cloneBottomPart(part, clone, clone);
            if (bottomPart) {
                bottomPart->setHeight(part);
                clone->addChild(bottomPart, true);
            }
        } else {
            // A child that lies below the cut or refuses it goes over whole. addChild() puts it
            // behind the children already there, so its old distance from the top is dropped.
            clone->addChild(child->cloneItem(child->itemMode(), clone, clone), true);
        }
    }
    if (clone->childDesignItems().isEmpty())
        return clone;
    qreal total = 0;
    // The fraction is cut after every child, as in updateLayoutSize().
    for (BaseDesignIntf *child : clone->childDesignItems())
        total = std::trunc(total + child->height());
    clone->setHeight(total);
    return clone;
}

} // namespace Tabulon
