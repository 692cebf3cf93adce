#include "itemscontainerdesignintf.h"

#include "itemdesignintf.h"

#include <algorithm>

namespace Tabulon {

// ---- bookmarks ----

void BookmarkContainerDesignIntf::addBookmark(const QString &key, const QVariant &value)
{
    if (!m_bookmarks.contains(key))
        m_bookmarkKeys.append(key);
    m_bookmarks.insert(key, value);
}

QStringList BookmarkContainerDesignIntf::bookmarkKeys() const
{
    return m_bookmarkKeys;
}

QVariant BookmarkContainerDesignIntf::bookmark(const QString &key) const
{
    return m_bookmarks.value(key);
}

void BookmarkContainerDesignIntf::copyBookmarksFrom(BookmarkContainerDesignIntf *other)
{
    for (const QString &key : other->m_bookmarkKeys)
        addBookmark(key, other->m_bookmarks.value(key));
}

// ---- arrangement ----

namespace {

// How far a's interval reaches over b's. Not symmetric: an interval lying inside the other counts
// with its own length one way and up to the outer end the other way; the pushes of the
// arrangement are built on exactly this measure.
qreal overlap(qreal aStart, qreal aEnd, qreal bStart, qreal bEnd)
{
    if (aEnd < bStart || bEnd < aStart)
        return 0;
    if (aEnd >= bEnd)
        return bEnd - aStart;
    if (bStart >= aStart)
        return aEnd - bStart;
    return aEnd - aStart;
}

qreal horizontalOverlap(const QRectF &a, const QRectF &b)
{
    return overlap(a.left(), a.right(), b.left(), b.right());
}

qreal verticalOverlap(const QRectF &a, const QRectF &b)
{
    return overlap(a.top(), a.bottom(), b.top(), b.bottom());
}

// The bottom and right edges of the integer geometry, one unit inside the rectangle.
int integerBottom(const BaseDesignIntf *item)
{
    return item->geometry().bottom();
}

int integerRight(const BaseDesignIntf *item)
{
    return item->geometry().right();
}

bool untransformed(const QGraphicsItem *item)
{
    return item->transform().isIdentity() && item->rotation() == 0 && item->scale() == 1
           && item->transformations().isEmpty();
}

// As QGraphicsItem widens a rectangle without width or height before testing it.
QRectF widenedIfFlat(QRectF rect)
{
    if (!rect.width())
        rect.adjust(qreal(-0.00001), 0, qreal(0.00001), 0);
    if (!rect.height())
        rect.adjust(0, qreal(-0.00001), 0, qreal(0.00001));
    return rect;
}

// The control-point rectangle of a rectangle's path moved by (dx, dy), computed as QPainterPath
// computes it from the path's corners.
QRectF movedPathRect(const QRectF &rect, qreal dx, qreal dy)
{
    const qreal xs[] = {rect.x() + dx, rect.x() + rect.width() + dx};
    const qreal ys[] = {rect.y() + dy, rect.y() + rect.height() + dy};
    const qreal left = qMin(xs[0], xs[1]);
    const qreal top = qMin(ys[0], ys[1]);
    return QRectF(left, top, qMax(xs[0], xs[1]) - left, qMax(ys[0], ys[1]) - top);
}

// The path clipper's first test: the control-point rectangles meet, edges touching included.
bool rectanglesMeet(const QRectF &a, const QRectF &b)
{
    return !(qMax(a.x(), b.x()) > qMin(a.x() + a.width(), b.x() + b.width())
             || qMax(a.y(), b.y()) > qMin(a.y() + a.height(), b.y() + b.height()));
}

} // namespace

bool siblingsCollide(const BaseDesignIntf *item, const BaseDesignIntf *other)
{
    if (item == other || !other)
        return false;
    const bool plain = item->parentItem() == other->parentItem()
                       && !(item->flags() & QGraphicsItem::ItemClipsToShape)
                       && !(other->flags() & QGraphicsItem::ItemClipsToShape) && untransformed(item)
                       && untransformed(other);
    if (!plain)
        return item->collidesWithItem(other);
    // The other's shape in the item's coordinates, then the bounding-rectangle test and the
    // clipper's test of two rectangles, in QGraphicsItem's arithmetic.
    const QRectF own = item->boundingRect();
    const QRectF theirs = other->boundingRect();
    // The path of an empty rectangle is empty, and an empty path collides with nothing.
    if (own.isNull() || theirs.isNull())
        return false;
    const QPointF delta = other->pos() - item->pos();
    const QRectF mapped = movedPathRect(theirs, delta.x(), delta.y());
    if (!widenedIfFlat(own).intersects(widenedIfFlat(mapped)))
        return false;
    return rectanglesMeet(mapped, movedPathRect(own, 0, 0));
}

bool ItemsContainerDesignInft::arrangedBefore(const SortEntryPtr &a, const SortEntryPtr &b)
{
    const qreal h = horizontalOverlap(a->geometry, b->geometry);
    const qreal v = verticalOverlap(a->geometry, b->geometry);
    return v > h ? a->geometry.x() < b->geometry.x() : a->geometry.y() < b->geometry.y();
}

void ItemsContainerDesignInft::snapshotItemsLayout(int type)
{
    m_arrangement.clear();
    for (BaseDesignIntf *child : childDesignItems()) {
        if (type == 1 && child->isBand())
            continue;
        m_arrangement.append(std::make_shared<SortEntry>(SortEntry{QRectF(child->geometry()), child}));
    }
    // The comparison is no strict weak ordering (three rectangles can order in a cycle): a merge
    // sort stays inside the list whatever it answers, where a quick sort may run past its ends.
    std::stable_sort(m_arrangement.begin(), m_arrangement.end(), arrangedBefore);
}

QList<BaseDesignIntf *> ItemsContainerDesignInft::arrangedItems() const
{
    QList<BaseDesignIntf *> items;
    for (const SortEntryPtr &entry : m_arrangement)
        items.append(entry->item);
    return items;
}

void ItemsContainerDesignInft::pushAway(const SortEntry &grown, const SortEntry &other)
{
    BaseDesignIntf *const i = grown.item;
    BaseDesignIntf *const e = other.item;
    if (!siblingsCollide(i, e))
        return;
    const qreal h = horizontalOverlap(other.geometry, grown.geometry);
    const qreal v = verticalOverlap(other.geometry, grown.geometry);
    if (grown.geometry.bottom() < integerBottom(i) && h > v) {
        const qreal gap = other.geometry.top() - grown.geometry.bottom();
        e->setPos(e->pos().x(), i->pos().y() + i->height() + gap);
    }
    if (grown.geometry.right() < integerRight(i) && h < v) {
        const qreal gap = other.geometry.x() - grown.geometry.right();
        e->setPos(integerRight(i) + gap, e->pos().y());
    }
}

void ItemsContainerDesignInft::stretchToLowestBottom()
{
    int lowest = 0;
    const QList<BaseDesignIntf *> children = childDesignItems();
    for (BaseDesignIntf *child : children) {
        if (child->isVisible())
            lowest = qMax(lowest, integerBottom(child));
    }
    for (BaseDesignIntf *child : children) {
        auto *item = qobject_cast<ItemDesignIntf *>(child);
        if (item && item->stretchToMaxHeight())
            item->setHeight(lowest - item->geometry().top());
    }
}

void ItemsContainerDesignInft::arrangeSubItems(RenderPass pass, DataSourceManager *dataManager,
                                               int type)
{
    bool rearrange = type == 1;
    for (const SortEntryPtr &entry : m_arrangement) {
        if (entry->item->isNeedUpdateSize(pass)) {
            entry->item->updateItemSize(dataManager, pass, 0);
            rearrange = true;
        }
    }
    if (rearrange) {
        for (int i = 0; i < m_arrangement.size(); ++i) {
            for (int e = i + 1; e < m_arrangement.size(); ++e)
                pushAway(*m_arrangement.at(i), *m_arrangement.at(e));
        }
    }
    if (!rearrange && pass != FirstPass)
        return;
    stretchToLowestBottom();
}

qreal ItemsContainerDesignInft::childItemsHeight() const
{
    int bottom = 0;
    bool any = false;
    for (BaseDesignIntf *child : childDesignItems()) {
        if (!child->isVisible())
            continue;
        bottom = any ? qMax(bottom, integerBottom(child)) : integerBottom(child);
        any = true;
    }
    return any ? bottom : 0;
}

qreal ItemsContainerDesignInft::childItemsTop() const
{
    qreal top = height();
    for (BaseDesignIntf *child : childDesignItems()) {
        if (child->isVisible())
            top = qMin<qreal>(top, child->geometry().top());
    }
    return qMax<qreal>(top, 0);
}

} // namespace Tabulon
