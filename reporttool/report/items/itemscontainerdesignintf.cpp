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

} // namespace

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
    if (!i->collidesWithItem(e))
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
