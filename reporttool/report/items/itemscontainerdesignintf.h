#pragma once

#include "basedesignintf.h"

#include <QHash>
#include <QStringList>

#include <memory>

namespace Tabulon {

// A container with named bookmarks (tables of contents point at them).
class BookmarkContainerDesignIntf : public BaseDesignIntf
{
    Q_OBJECT
public:
    using BaseDesignIntf::BaseDesignIntf;
    void addBookmark(const QString &key, const QVariant &value);
    QVariant bookmark(const QString &key) const;
    // In the order they were first added.
    QStringList bookmarkKeys() const;
    void copyBookmarksFrom(BookmarkContainerDesignIntf *other);

private:
    QHash<QString, QVariant> m_bookmarks;
    QStringList m_bookmarkKeys;
};

// What QGraphicsItem::collidesWithItem answers for two children of one parent, without the two
// painter paths it builds, maps and clips for every pair of every row's copy: design objects are
// shaped as their bounding rectangles, so two untransformed siblings collide when those overlap.
// Siblings with a transformation or their own clipping are left to QGraphicsItem.
bool siblingsCollide(const BaseDesignIntf *item, const BaseDesignIntf *other);

// Bands and the page item: while a report is rendered, children that grew push the children below
// or beside them away, and children marked to stretch reach the lowest bottom.
class ItemsContainerDesignInft : public BookmarkContainerDesignIntf
{
    Q_OBJECT
public:
    using BookmarkContainerDesignIntf::BookmarkContainerDesignIntf;

    // type 1 leaves child bands out; type 0 keeps them.
    void snapshotItemsLayout(int type = 0);
    // type 1 forces the rearrangement.
    void arrangeSubItems(RenderPass pass, DataSourceManager *dataManager, int type = 0);
    qreal childItemsHeight() const;
    qreal childItemsTop() const;

    // The children in the order of the last snapshot.
    QList<BaseDesignIntf *> arrangedItems() const;

private:
    struct SortEntry
    {
        QRectF geometry;
        BaseDesignIntf *item;
    };
    using SortEntryPtr = std::shared_ptr<SortEntry>;
    static bool arrangedBefore(const SortEntryPtr &a, const SortEntryPtr &b);
    void pushAway(const SortEntry &grown, const SortEntry &other);
    void stretchToLowestBottom();

    QList<SortEntryPtr> m_arrangement;
};

} // namespace Tabulon
