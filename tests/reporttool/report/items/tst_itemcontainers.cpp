// Items and containers: how a container makes room for children that grew, stretches the marked
// ones, sorts its children (even where the comparison orders in a cycle), tells colliding children
// as QGraphicsItem does, keeps bookmarks, and moves items between band and page.
#include "designfixtures.h"
#include "pagedesignintf.h"
#include "pageitemdesignintf.h"

#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

using Tabulon::BaseDesignIntf;
using Tabulon::ItemDesignIntf;
using Fixtures::TestBand;
using Fixtures::TestItem;

// Each slot builds its own band or page on the stack and drops it on return, so no layout state
// passes from one test to the next. Several expected values, such as 149 and 249, come from
// QRect's convention that the bottom and right edges lie one unit before top plus height and left
// plus width.
class ItemContainersTest : public QObject
{
    Q_OBJECT

private slots:
    void grownItemsPushTheirNeighbours();
    void secondPassWithoutGrowthChangesNothing();
    void stretchedItemsReachTheLowestBottom();
    void cyclingComparisonSortsInBoundsAndStably();
    void siblingsCollideAsGraphicsItemsDo_data();
    void siblingsCollideAsGraphicsItemsDo();
    void siblingsCollideAsGraphicsItemsDoAtRandom();
    void childExtents();
    void pageSnapshotLeavesBandsOut();
    void bookmarks();
    void emptyCloneIsASpacer();
    void itemsMoveBetweenBandAndPage();
};

namespace {

// The container fills both constructor arguments, so it becomes the item's parent and the geometry
// is read in the container's own coordinates. Callers keep a plain pointer that is valid while the
// container lives.
TestItem *addItem(BaseDesignIntf *container, const QRectF &geometry)
{
    auto *item = new TestItem(container, container);
    item->setPos(geometry.topLeft());
    item->setSize(geometry.size());
    return item;
}

} // namespace

void ItemContainersTest::grownItemsPushTheirNeighbours()
{
    TestBand band;
    band.setSize(QSizeF(1900, 500));
    TestItem *left = addItem(&band, QRectF(0, 0, 100, 50));
    // The gap of 3 is small enough for the bounding rectangles of the two items to overlap, yet
    // growth downwards must not move a neighbour at the side.
    TestItem *beside = addItem(&band, QRectF(103, 0, 100, 50));
    TestItem *below = addItem(&band, QRectF(0, 80, 100, 50));
    left->grow = QSizeF(0, 100);
    // The snapshot records the positions before the growth. It has to come before arrangeSubItems,
    // which needs the old gaps to know how far each neighbour moves.
    band.snapshotItemsLayout(0);
    band.arrangeSubItems(Tabulon::FirstPass, nullptr, 0);
    QCOMPARE(left->height(), 150.0);
    QCOMPARE(below->pos(), QPointF(0, 180)); // the gap of 30 stays
    QCOMPARE(beside->pos(), QPointF(103, 0));

    // Growing to the right pushes the neighbour so the gap from the integer right edge stays.
    TestBand row;
    row.setSize(QSizeF(1900, 500));
    TestItem *wide = addItem(&row, QRectF(0, 0, 100, 50));
    TestItem *next = addItem(&row, QRectF(150, 0, 100, 50));
    wide->grow = QSizeF(100, 0);
    row.snapshotItemsLayout(0);
    row.arrangeSubItems(Tabulon::FirstPass, nullptr, 0);
    // The widened item spans 0 to 200, so its integer right edge is 199. Adding the old gap of 50,
    // from 100 to 150, gives 249 and not 250.
    QCOMPARE(next->pos(), QPointF(249, 0));
}

void ItemContainersTest::secondPassWithoutGrowthChangesNothing()
{
    TestBand band;
    band.setSize(QSizeF(1900, 500));
    addItem(&band, QRectF(0, 0, 100, 150));
    TestItem *stretched = addItem(&band, QRectF(200, 0, 100, 20));
    stretched->setStretchToMaxHeight(true);
    band.snapshotItemsLayout(0);
    // Nothing grows here, so the second pass leaves the marked item at 20. The first pass below
    // stretches it without growth: the tallest item ends at the integer bottom 149, and from y 0
    // that makes a height of 149.
    band.arrangeSubItems(Tabulon::SecondPass, nullptr, 0);
    QCOMPARE(stretched->height(), 20.0);
    band.arrangeSubItems(Tabulon::FirstPass, nullptr, 0);
    QCOMPARE(stretched->height(), 149.0);
}

void ItemContainersTest::stretchedItemsReachTheLowestBottom()
{
    TestBand band;
    band.setSize(QSizeF(1900, 500));
    TestItem *grown = addItem(&band, QRectF(0, 0, 100, 50));
    TestItem *stretched = addItem(&band, QRectF(200, 10, 100, 20));
    // With a height of 400 this item would set the lowest bottom if hidden items counted, and the
    // stretched one would then end far below the grown one.
    TestItem *hidden = addItem(&band, QRectF(400, 0, 100, 400));
    hidden->setItemVisible(false);
    stretched->setStretchToMaxHeight(true);
    grown->grow = QSizeF(0, 100);
    band.snapshotItemsLayout(0);
    band.arrangeSubItems(Tabulon::SecondPass, nullptr, 0);
    // The grown item is 150 high and its integer bottom is 149. The stretched item starts at y 10,
    // so it must become 139 high; copying the height of its neighbour would overshoot by its own
    // offset.
    QCOMPARE(stretched->pos().y() + stretched->height(), qreal(grown->geometry().bottom()));
}

void ItemContainersTest::cyclingComparisonSortsInBoundsAndStably()
{
    // a before b before c before a: no strict weak ordering.
    TestBand band;
    band.setSize(QSizeF(2000, 2000));
    // These three rectangles form the cycle, and the random ones added to them make the list long
    // enough to exercise more than a trivial sort. The generator has a fixed seed, so its sequence
    // of numbers is the same on each run.
    QList<QRectF> rects = {QRectF(20, 16, 8, 4), QRectF(16, 20, 1, 7), QRectF(18, 10, 11, 11)};
    QRandomGenerator random(35);
    while (rects.size() < 34)
        rects << QRectF(random.bounded(60), random.bounded(60), 1 + random.bounded(20),
                        1 + random.bounded(20));
    // The random rectangles end below 80 in both directions, so the six equal ones at 500 stand
    // clear of them. They take the indexes 34 to 39.
    for (int i = 0; i < 6; ++i)
        rects << QRectF(500, 500, 10, 10); // equal entries: they keep their child order
    QList<TestItem *> items;
    for (const QRectF &r : rects)
        items << addItem(&band, r);
    QCOMPARE(band.childDesignItems().size(), 40);

    band.snapshotItemsLayout(0);
    const QList<BaseDesignIntf *> order = band.arrangedItems();
    QCOMPARE(order.size(), 40);
    // A sort that trusts an inconsistent comparison can read out of bounds, lose entries or repeat
    // them. Forty entries that are also forty distinct pointers, each one known, rule out the last
    // two.
    QSet<BaseDesignIntf *> seen(order.cbegin(), order.cend());
    QCOMPARE(seen.size(), 40);
    for (TestItem *item : items)
        QVERIFY(seen.contains(item));
    QList<int> equalOrder;
    // Picks the equal entries out of the sorted list by their place in the child list. A stable
    // sort leaves them as 34 to 39 wherever the others end up.
    for (BaseDesignIntf *item : order) {
        const int index = items.indexOf(static_cast<TestItem *>(item));
        if (index >= 34)
            equalOrder << index;
    }
    QCOMPARE(equalOrder, (QList<int>{34, 35, 36, 37, 38, 39}));
    // A second snapshot of unchanged children has to give the same order, although a cycle allows
    // more than one plausible result.
    band.snapshotItemsLayout(0);
    QCOMPARE(band.arrangedItems(), order);
}

void ItemContainersTest::siblingsCollideAsGraphicsItemsDo_data()
{
    QTest::addColumn<QRectF>("first");
    QTest::addColumn<QRectF>("second");
    QTest::addColumn<bool>("clippingParent");
    QTest::addColumn<qreal>("rotation");
    QTest::addColumn<bool>("collide");
    // Adds each row twice, with and without a clipping parent, and expects the same answer for
    // both. The clipping flag changes the way QGraphicsItem looks at children, so the shortcut
    // must agree with it in either case.
    const auto add = [](const char *name, QRectF a, QRectF b, bool collide) {
        for (bool clipping : {false, true}) {
            const QByteArray tag = QByteArray(name) + (clipping ? " in a clipping band" : "");
            QTest::newRow(tag.constData()) << a << b << clipping << qreal(0) << collide;
        }
    };
    // Bounding rectangles reach 2.5 units beyond the geometry with a one-unit pen.
    add("far apart", QRectF(0, 0, 100, 50), QRectF(300, 0, 100, 50), false);
    add("side by side", QRectF(0, 0, 100, 50), QRectF(100, 0, 100, 50), true);
    add("beyond the margins", QRectF(0, 0, 100, 50), QRectF(106, 0, 100, 50), false);
    // The first item reaches 100 + 2.5 = 102.5 and the second begins at 105 - 2.5 = 102.5. A
    // shared edge is no collision, while at 104.9 the second begins at 102.4 and the overlap of
    // 0.1 is one.
    add("margins touching", QRectF(0, 0, 100, 50), QRectF(105, 0, 100, 50), false);
    add("margins overlapping", QRectF(0, 0, 100, 50), QRectF(104.9, 0, 100, 50), true);
    add("one above the other", QRectF(0, 0, 100, 50), QRectF(0, 53, 100, 50), true);
    add("overlapping", QRectF(10, 10, 100, 50), QRectF(50, 30, 100, 50), true);
    add("inside", QRectF(0, 0, 300, 300), QRectF(50, 50, 10, 10), true);
    add("equal", QRectF(7, 7, 40, 40), QRectF(7, 7, 40, 40), true);
    // An item without size still has its margins, a square of 5 by 5 units around its position,
    // and so it can collide.
    add("without size", QRectF(0, 0, 0, 0), QRectF(0, 0, 100, 50), true);
    // The first item ends at 0.1 + 33.3 + 2.5 = 35.9, just where the second begins, 38.4 - 2.5.
    // The values have no exact binary form, so the order of the additions can decide the result.
    add("fractional, touching", QRectF(0.1, 0.2, 33.3, 12.7), QRectF(38.4, 0.2, 10.1, 12.7), false);
    add("fractional", QRectF(0.1, 0.2, 33.3, 12.7), QRectF(38.3, 0.2, 10.1, 12.7), true);
    add("diagonal", QRectF(0, 0, 100, 50), QRectF(104, 54, 100, 50), true);
    // Left to QGraphicsItem.
    QTest::newRow("rotated apart") << QRectF(0, 0, 100, 50) << QRectF(110, 0, 100, 50) << false
                                   << qreal(30) << false;
    QTest::newRow("rotated") << QRectF(0, 0, 100, 50) << QRectF(60, 0, 100, 50) << false << qreal(30)
                             << true;
}

void ItemContainersTest::siblingsCollideAsGraphicsItemsDo()
{
    QFETCH(QRectF, first);
    QFETCH(QRectF, second);
    QFETCH(bool, clippingParent);
    QFETCH(qreal, rotation);
    QFETCH(bool, collide);
    TestBand band;
    band.setSize(QSizeF(1000, 1000));
    band.setFlag(QGraphicsItem::ItemClipsChildrenToShape, clippingParent);
    TestItem *a = addItem(&band, first);
    TestItem *b = addItem(&band, second);
    // The rotation applies to the first item alone, so the check below that swaps the two also
    // covers a plain item against a rotated one.
    a->setRotation(rotation);
    QCOMPARE(Tabulon::siblingsCollide(a, b), a->collidesWithItem(b));
    QCOMPARE(Tabulon::siblingsCollide(b, a), b->collidesWithItem(a));
    // The two comparisons above show agreement with QGraphicsItem in both directions. The value
    // from the table is checked as well, so that a change in the items' shape cannot shift both
    // answers unnoticed.
    QCOMPARE(Tabulon::siblingsCollide(a, b), collide);
    // An item overlaps itself completely but does not count as its own colliding sibling.
    QVERIFY(!Tabulon::siblingsCollide(a, a));
}

void ItemContainersTest::siblingsCollideAsGraphicsItemsDoAtRandom()
{
    // Near misses and near hits with fractional geometry, on both sides of every edge.
    TestBand band;
    band.setSize(QSizeF(1000, 1000));
    QRandomGenerator random(45);
    // Gives an eighth of a unit plus less than a thousandth, so edges often come very close to
    // each other without being equal. With a range of 60 the values run from 0 to just under
    // 59.876.
    const auto coordinate = [&random](int range) {
        return random.bounded(range * 8) / 8.0 + random.bounded(1.0) / 1e3;
    };
    int collisions = 0;
    for (int i = 0; i < 3000; ++i) {
        band.setFlag(QGraphicsItem::ItemClipsChildrenToShape, i % 2);
        const QRectF first(coordinate(60), coordinate(60), coordinate(40), coordinate(40));
        const QRectF second(coordinate(60), coordinate(60), coordinate(40), coordinate(40));
        TestItem *a = addItem(&band, first);
        TestItem *b = addItem(&band, second);
        const bool collide = a->collidesWithItem(b);
        collisions += collide;
        QCOMPARE(Tabulon::siblingsCollide(a, b), collide);
        // The pair goes away before the next round; otherwise the band would collect 6000
        // children.
        delete a;
        delete b;
    }
    // Agreement proves little if nearly every pair gives the same answer. The limits ask for more
    // than a tenth of each outcome among the 3000 pairs.
    QVERIFY(collisions > 300 && collisions < 2700);
}

void ItemContainersTest::childExtents()
{
    TestBand band;
    band.setSize(QSizeF(1900, 300));
    // Without children the top is the band's own height, here 300, and the height of the children
    // is 0.
    QCOMPARE(band.childItemsTop(), 300.0);
    QCOMPARE(band.childItemsHeight(), 0.0);
    TestItem *a = addItem(&band, QRectF(0, 30, 100, 50));
    addItem(&band, QRectF(0, 50, 100, 100));
    QCOMPARE(band.childItemsTop(), 30.0);
    // The height counts from the top of the band and not from the highest child: the second item
    // ends at 150, its integer bottom is 149, and the free 30 units above the first are included.
    QCOMPARE(band.childItemsHeight(), 149.0);
    a->setPos(0, -10);
    // A child that sticks out above the band does not make the top negative; -10 is reported as 0.
    QCOMPARE(band.childItemsTop(), 0.0);
}

void ItemContainersTest::pageSnapshotLeavesBandsOut()
{
    Tabulon::PageItemDesignIntf page;
    auto *band = new TestBand(&page, &page);
    TestItem *item = addItem(&page, QRectF(0, 0, 10, 10));
    // The argument 1 leaves bands out of the snapshot and 0 takes them in. Each call replaces the
    // list of the one before, so arrangedItems must be read before the next snapshot.
    page.snapshotItemsLayout(1);
    QCOMPARE(page.arrangedItems(), QList<BaseDesignIntf *>{item});
    page.snapshotItemsLayout(0);
    QCOMPARE(page.arrangedItems().size(), 2);
    QVERIFY(page.arrangedItems().contains(band));
}

void ItemContainersTest::bookmarks()
{
    TestBand band;
    TestBand other;
    band.addBookmark(QStringLiteral("own"), 1);
    band.addBookmark(QStringLiteral("both"), 2);
    other.addBookmark(QStringLiteral("both"), 3);
    other.addBookmark(QStringLiteral("theirs"), 4);
    // Copying merges the two sets: a name known to both takes the value of the source, so "both"
    // changes from 2 to 3, and names that the source lacks stay.
    band.copyBookmarksFrom(&other);
    QCOMPARE(band.bookmark(QStringLiteral("own")).toInt(), 1);
    QCOMPARE(band.bookmark(QStringLiteral("both")).toInt(), 3);
    QCOMPARE(band.bookmark(QStringLiteral("theirs")).toInt(), 4);
    QVERIFY(!band.bookmark(QStringLiteral("absent")).isValid());
}

void ItemContainersTest::emptyCloneIsASpacer()
{
    TestBand band;
    TestItem *text = addItem(&band, QRectF(40, 60, 300, 80));
    text->setBorderLinesFlags(BaseDesignIntf::AllLines);
    // The spacer takes the requested height of 120 and not the 80 of the text item, but keeps its
    // width, position and border lines. No parent is passed, so the test owns the result.
    std::unique_ptr<BaseDesignIntf> spacer(text->cloneAsEmpty(120, nullptr, nullptr));
    QVERIFY(dynamic_cast<Tabulon::Spacer *>(spacer.get()));
    QCOMPARE(spacer->storageTypeName(), QStringLiteral("Spacer"));
    QVERIFY(spacer->isEmpty());
    QCOMPARE(spacer->height(), 120.0);
    QCOMPARE(spacer->width(), 300.0);
    QCOMPARE(spacer->pos(), QPointF(40, 60));
    QCOMPARE(spacer->borderLines(), BaseDesignIntf::BorderLines(BaseDesignIntf::AllLines));
}

void ItemContainersTest::itemsMoveBetweenBandAndPage()
{
    Tabulon::PageDesignIntf scene;
    Tabulon::PageItemDesignIntf *page = scene.pageItem();
    auto *band = new TestBand(page, page);
    band->setPos(0, 100);
    band->setSize(QSizeF(1900, 300));
    TestItem *item = addItem(band, QRectF(50, 50, 100, 40));
    QSignalSpy moved(item, &ItemDesignIntf::itemLocationChanged);

    // Changing the location converts the position, so that the item stays where it is seen: y 50
    // in a band at y 100 becomes 150 on the page.
    item->setItemLocation(ItemDesignIntf::Page);
    QCOMPARE(item->parentItem(), page);
    QCOMPARE(item->parent(), page);
    QCOMPARE(item->pos(), QPointF(50, 150));
    QCOMPARE(moved.count(), 1);

    item->setPos(50, 1000); // over empty page space
    // The band covers y 100 to 400 and the item lies at 1000, so there is no band to take it. The
    // request is dropped without a signal, which the final count of 2 confirms.
    item->setItemLocation(ItemDesignIntf::Band);
    QCOMPARE(item->itemLocation(), ItemDesignIntf::Page);
    QCOMPARE(item->parentItem(), page);

    item->setPos(60, 200); // over the band
    // Page position 200 lies inside the band, and 200 - 100 gives the new y of 100 in band
    // coordinates.
    item->setItemLocation(ItemDesignIntf::Band);
    QCOMPARE(item->itemLocation(), ItemDesignIntf::Band);
    QCOMPARE(item->parentItem(), band);
    QCOMPARE(item->pos(), QPointF(60, 100));
    QCOMPARE(moved.count(), 2);
}

// The test class is declared in this source file, so the moc output has to be included here, after
// the declaration.
QTEST_MAIN(ItemContainersTest)
#include "tst_itemcontainers.moc"
