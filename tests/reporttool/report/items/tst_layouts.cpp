// The horizontal and vertical layouts: sizes from their children, border inset, hidden children,
// Table mode, designer resizes, spacing, lookups, restoring a child, the split rules of both
// directions, releasing the children when a layout is deleted, and the registrations.
#include "databands.h"
#include "designelementsfactory.h"
#include "designfixtures.h"
#include "fontsubstitutions.h"
#include "layoutdesignintf.h"
#include "pagedesignintf.h"
#include "textitem.h"

#include <QtTest>

using Tabulon::AbstractLayout;
using Tabulon::BaseDesignIntf;
using Tabulon::HorizontalLayout;
using Tabulon::TextItem;
using Tabulon::VerticalLayout;
using Fixtures::TestItem;

namespace {

// Children of the given widths (or heights for a column) added the way the designer adds them.
template <class Layout>
QList<BaseDesignIntf *> fill(Layout *layout, const QList<qreal> &extents)
{
    // The extent is set before the item is added, because the layout computes its own size from
    // its children as they arrive. The returned list keeps the order of adding, so its indexes
    // match the places in the layout.
    QList<BaseDesignIntf *> items;
    for (qreal extent : extents) {
        auto *item = new TestItem;
        if (std::is_same<Layout, HorizontalLayout>::value)
            item->setWidth(extent);
        else
            item->setHeight(extent);
        layout->addChild(item, true);
        items << item;
    }
    return items;
}

// The size is fixed at 200 by the given height before the item joins, so the text does not decide
// where the children of a column begin. Both the font and the content matter to the split tests,
// which measure the first line.
TextItem *textChild(AbstractLayout *layout, const QString &content, qreal height = 100)
{
    auto *item = new TextItem;
    item->setFont(QFont(QStringLiteral("Arial"), 10));
    item->setSize(QSizeF(200, height));
    item->setContent(content);
    layout->addChild(item, true);
    return item;
}

QList<qreal> xs(const QList<BaseDesignIntf *> &items)
{
    QList<qreal> result;
    for (BaseDesignIntf *item : items)
        result << item->pos().x();
    return result;
}

QList<qreal> widths(const QList<BaseDesignIntf *> &items)
{
    QList<qreal> result;
    for (BaseDesignIntf *item : items)
        result << item->width();
    return result;
}

} // namespace

// The tests change a child or the layout and then read back sizes and positions, mostly without
// asking for a new arrangement, so they also check that the layout reacts by itself. Layouts and
// children are made afresh in each slot.
class LayoutsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots. The substitutions must be in place before a
    // text item measures its lines in Arial.
    void initTestCase() { installFontSubstitutions(); }

    void registrations()
    {
        auto &factory = Tabulon::DesignElementsFactory::instance();
        for (const char *key : {"HLayout", "VLayout"}) {
            QVERIFY(factory.isRegistered(QLatin1String(key)));
            QCOMPARE(factory.attribsMap().value(QLatin1String(key)).tag, QStringLiteral("band"));
            // Made without owner or parent, so the smart pointer has to delete the object.
            std::unique_ptr<BaseDesignIntf> made(factory.createObject(QLatin1String(key), nullptr, nullptr));
            QVERIFY(dynamic_cast<AbstractLayout *>(made.get()));
            QCOMPARE(made->storageTypeName(), QLatin1String(key));
        }
        HorizontalLayout row;
        QCOMPARE(row.resizeFlags(), BaseDesignIntf::AllDirections);
        QCOMPARE(row.layoutMarker()->boundingRect(), QRectF(0, 0, 30, row.height()));
        // Items have a z value of 0 by default in Qt, so 1 puts the marker above such siblings.
        QCOMPARE(row.layoutMarker()->zValue(), 1.0);
    }

    void rowInLayoutModeIsItsChildrenAndGaps()
    {
        HorizontalLayout row;
        row.setLayoutSpacing(2);
        const auto items = fill(&row, {300, 200});
        // The spacing is given in millimetres, ten units each: 300 + 20 + 200 = 520. It counts
        // between children and not after the last one.
        QCOMPARE(row.width(), 520.0);
        QCOMPARE(xs(items), QList<qreal>({0, 320}));
        QCOMPARE(items.at(0)->height(), row.height());
        // The layout decides where a child stands, so the child's position is locked against moves
        // by hand.
        QVERIFY(items.at(0)->isPositionFixed());
        QCOMPARE(items.at(0)->resizeFlags(), BaseDesignIntf::ResizeFlags(10));

        VerticalLayout column;
        column.setLayoutSpacing(1);
        const auto stacked = fill(&column, {30, 40, 50});
        QCOMPARE(column.height(), 140.0);
        // The third child follows two heights and two gaps: 30 + 10 + 40 + 10 = 90. Across its
        // direction a column gives the children its own width.
        QCOMPARE(stacked.at(2)->pos(), QPointF(0, 90));
        QCOMPARE(stacked.at(1)->width(), column.width());
    }

    void borderInsetIsTheWholeLineSize()
    {
        HorizontalLayout row;
        const auto items = fill(&row, {100, 100});
        // The border comes after the children, so setting it has to move them. The fraction is cut
        // off, 1.5 to 1; the second child stands at 1 + 100 and the height loses one unit at each
        // end.
        row.setBorderLineSize(1.5);
        row.setBorderLinesFlags(BaseDesignIntf::AllLines);
        QCOMPARE(items.at(0)->pos(), QPointF(1, 1));
        QCOMPARE(items.at(1)->pos(), QPointF(101, 1));
        QCOMPARE(items.at(0)->height(), row.height() - 2);
    }

    void hiddenChildrenLeaveTwiceTheInset()
    {
        HorizontalLayout row;
        row.setBorderLineSize(1);
        row.setBorderLinesFlags(BaseDesignIntf::AllLines);
        // A single blank counts as empty just like no text at all, so both children are hidden.
        TextItem *first = textChild(&row, QStringLiteral(" "));
        TextItem *second = textChild(&row, QString());
        row.setItemMode(Tabulon::PreviewMode);
        row.setHideEmptyItems(true);
        const qreal height = row.height();
        row.updateLayoutSize();
        QVERIFY(!first->isVisible() && !second->isVisible());
        // With no visible child the width is what the border needs, one unit on each side. The
        // height is not collapsed, as the next check shows.
        QCOMPARE(row.width(), 2.0);
        QCOMPARE(row.height(), height);
        // The size update never shows a hidden child again.
        first->setContent(QStringLiteral("x"));
        row.updateLayoutSize();
        QVERIFY(!first->isVisible());
    }

    void tableModeColumnsGiveAndTake()
    {
        HorizontalLayout row;
        const auto items = fill(&row, {100, 100, 100});
        row.setLayoutType(AbstractLayout::Table);
        // The neighbour on the right pays for the change: it gives up 40 and shrinks to 60, its
        // left edge moves to 140, and the third column and the total of 300 stay as they are.
        items.at(0)->setWidth(140);
        QCOMPARE(widths(items), QList<qreal>({140, 60, 100}));
        QCOMPARE(xs(items), QList<qreal>({0, 140, 200}));
        QCOMPARE(row.width(), 300.0);

        // The last column has no neighbour: it alone changes, nothing crashes.
        items.at(2)->setWidth(130);
        QCOMPARE(widths(items), QList<qreal>({140, 60, 130}));
        QCOMPARE(xs(items), QList<qreal>({0, 140, 200}));
        QCOMPARE(row.width(), 300.0);
    }

    void parentWidthAlignmentMakesATable()
    {
        HorizontalLayout row;
        // The alignment alone switches the type; the test never calls setLayoutType.
        row.setItemAlign(BaseDesignIntf::ParentWidthItemAlign);
        QCOMPARE(row.layoutType(), AbstractLayout::Table);
    }

    void resizingTheRow()
    {
        HorizontalLayout designed;
        const auto items = fill(&designed, {100, 100, 100, 100});
        // In design mode the last child takes the whole 100 that the row gains.
        designed.setWidth(designed.width() + 100);
        QCOMPARE(widths(items), QList<qreal>({100, 100, 100, 200}));

        HorizontalLayout prepared;
        const auto rendered = fill(&prepared, {100, 100, 100, 100});
        prepared.setItemMode(Tabulon::PreviewMode);
        // In preview mode the gain is shared instead: 100 over four equal children gives 25 to
        // each, and the positions follow.
        prepared.setWidth(prepared.width() + 100);
        QCOMPARE(widths(rendered), QList<qreal>({125, 125, 125, 125}));
        QCOMPARE(xs(rendered), QList<qreal>({0, 125, 250, 375}));
        QVERIFY(!prepared.layoutMarker()->isVisible());
    }

    void spacingGrowsTheRowAlone()
    {
        HorizontalLayout row;
        const auto items = fill(&row, {100, 100, 100});
        QSignalSpy changes(&row, &BaseDesignIntf::propertyChanged);
        // Two gaps of 20 widen the row from 300 to 340 while the children keep their widths. The
        // resulting resize must not announce itself, so the spy sees the spacing alone, and
        // setting the same value again is silent.
        row.setLayoutSpacing(2);
        QCOMPARE(row.width(), 340.0);
        QCOMPARE(widths(items), QList<qreal>({100, 100, 100}));
        QCOMPARE(xs(items), QList<qreal>({0, 120, 240}));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().at(0).toString(), QStringLiteral("layoutSpacing"));
        row.setLayoutSpacing(2);
        QCOMPARE(changes.count(), 1);
    }

    void lookupsAreNullAtTheEnds()
    {
        HorizontalLayout row;
        const auto items = fill(&row, {100, 100, 100});
        QCOMPARE(row.at(-1), nullptr);
        QCOMPARE(row.at(3), nullptr);
        QCOMPARE(row.at(1), items.at(1));
        QCOMPARE(row.findPrior(items.first()), nullptr);
        QCOMPARE(row.findNext(items.last()), nullptr);
        QCOMPARE(row.findNext(items.first()), items.at(1));
        QCOMPARE(row.findPrior(items.last()), items.at(1));
        TestItem stranger;
        // A child that is not in the row has no place in it. Taking a "not found" index of -1 and
        // adding one would wrongly yield the first child.
        QCOMPARE(row.findNext(&stranger), nullptr);
        // The call by name works while the method is known to the meta-object system; a plain C++
        // method would make it fail.
        QCOMPARE(QMetaObject::invokeMethod(&row, "at", Q_ARG(int, 0)), true);
    }

    void restoredChildGoesBeforeTheOneInItsPlace()
    {
        HorizontalLayout row;
        const auto items = fill(&row, {100, 100, 100});
        BaseDesignIntf *middle = items.at(1);
        row.removeChild(middle);
        QCOMPARE(row.childrenCount(), 2);
        // The removed child also leaves the row as a graphics item but keeps its old position of
        // 100. After relocating, the third child stands at 100 as well, and that match tells
        // restoreChild where to insert.
        middle->setParentItem(nullptr);
        row.relocateChildren();
        QCOMPARE(items.at(2)->pos(), QPointF(100, 0));

        row.restoreChild(middle);
        QCOMPARE(row.childrenCount(), 3);
        QCOMPARE(row.at(1), middle);
        QCOMPARE(row.at(2), items.at(2));
        QCOMPARE(middle->parentItem(), &row);
        // Restoring a child that is already there does not add it twice, and removing a null
        // pointer below does nothing.
        row.restoreChild(middle);
        QCOMPARE(row.childrenCount(), 3);
        row.removeChild(nullptr);
    }

    void rowSplitsWhenEveryChildDoes()
    {
        HorizontalLayout row;
        TextItem *small = textChild(&row, QStringLiteral("a\nb\nc\nd"));
        TextItem *large = textChild(&row, QStringLiteral("a\nb\nc\nd"));
        // The larger font makes the first line of this child higher, so there are split heights
        // that suit one child and not the other.
        large->setFont(QFont(QStringLiteral("Arial"), 20));
        row.setHeight(300);
        QCOMPARE(small->height(), 300.0);
        // The line heights have to be computed after the last change of font and size, before they
        // are read.
        small->initTextSizes();
        large->initTextSizes();
        QVERIFY(small->firstLineHeight() < large->firstLineHeight());
        // Half way between the two line heights the small text could give up a line but the large
        // one could not, and one unwilling child keeps the whole row together.
        const int between = int((small->firstLineHeight() + large->firstLineHeight()) / 2);
        QVERIFY(!row.canSplitAt(between));
        QVERIFY(row.canSplitAt(int(large->firstLineHeight()) + 1));

        const int line = int(large->firstLineHeight()) + 5;
        QVERIFY(line < row.height());
        // The row itself stays whole, and each part gets its own pieces of both children. The
        // pieces in the bottom part start again at its upper edge.
        std::unique_ptr<BaseDesignIntf> top(row.cloneTopPart(line));
        std::unique_ptr<BaseDesignIntf> bottom(row.cloneBottomPart(line));
        QCOMPARE(top->height(), qreal(line));
        QCOMPARE(top->childDesignItems().size(), 2);
        QCOMPARE(bottom->childDesignItems().size(), 2);
        for (BaseDesignIntf *part : bottom->childDesignItems())
            QCOMPARE(part->pos().y(), 0.0);
    }

    void columnSplitRules()
    {
        VerticalLayout empty;
        QVERIFY(!empty.canSplitAt(10)); // only the marker: not a design object

        VerticalLayout column;
        TextItem *first = textChild(&column, QStringLiteral("one\ntwo\nthree"), 100);
        textChild(&column, QStringLiteral("four\nfive\nsix"), 100);
        textChild(&column, QStringLiteral("seven"), 100);
        first->initTextSizes();
        // A split exactly at the line height is refused; one more unit lets the first line fit.
        QVERIFY(!column.canSplitAt(int(first->firstLineHeight())));
        QVERIFY(column.canSplitAt(int(first->firstLineHeight()) + 1));
        QVERIFY(column.canSplitAt(150)); // below the first child

        // The line at 150 passes through the second child, which covers 100 to 200. That child
        // appears in both parts, so two and two pieces come from three children.
        std::unique_ptr<BaseDesignIntf> top(column.cloneTopPart(150));
        QCOMPARE(top->height(), 150.0);
        QCOMPARE(top->childDesignItems().size(), 2); // the first whole, the top of the second

        std::unique_ptr<BaseDesignIntf> bottom(column.cloneBottomPart(150));
        auto *bottomColumn = static_cast<VerticalLayout *>(bottom.get());
        QCOMPARE(bottomColumn->childrenCount(), 2); // the bottom of the second, the third whole
        // The sum is cut to a whole number after each child and not once at the end. Heights of
        // 50.6 and 100.6 would give 50 and then 150, whereas a single cut would give 151.
        qreal total = 0;
        for (BaseDesignIntf *part : bottom->childDesignItems())
            total = std::trunc(total + part->height());
        QCOMPARE(bottom->height(), total);
    }

    void deletingALayoutReleasesItsItems()
    {
        Tabulon::PageDesignIntf page;
        auto *band = qobject_cast<Tabulon::BandDesignIntf *>(page.createItemByKey(QStringLiteral("Data")));
        QVERIFY(band);
        auto *row = new HorizontalLayout(band, band);
        row->setPos(50, 20);
        const auto items = fill(row, {100, 120});
        QList<QPointF> before;
        for (BaseDesignIntf *item : items)
            before << item->scenePos();
        // Selecting the row hides its children, so the release must also make them visible again.
        row->setSelected(true);
        QVERIFY(!items.first()->isVisible());
        // This has to be called before the delete. The items are then children of the band, so
        // their positions must include the row's offset of 50 and 20 for the scene positions to
        // stay equal.
        row->beforeDelete();
        delete row;
        for (int i = 0; i < items.size(); ++i) {
            BaseDesignIntf *item = items.at(i);
            QCOMPARE(item->parentItem(), band);
            QCOMPARE(item->parent(), band);
            QCOMPARE(item->scenePos(), before.at(i));
            QVERIFY(item->isVisible());
            QVERIFY(!item->isPositionFixed());
            QCOMPARE(item->resizeFlags(), BaseDesignIntf::AllDirections);
        }
    }

    void childLeavingAndLoading()
    {
        HorizontalLayout row;
        auto items = fill(&row, {100, 100, 100});
        // Deleting a child directly, without removeChild, still takes it out of the row, which
        // closes the gap: the last child moves from 200 to 100.
        delete items.takeAt(1);
        QCOMPARE(row.childrenCount(), 2);
        QCOMPARE(row.width(), 200.0);
        QCOMPARE(items.at(1)->pos().x(), 100.0);

        // A deep clone fills the new row through addClonedChild, without resizing.
        std::unique_ptr<BaseDesignIntf> clone(row.cloneItem(Tabulon::PreviewMode));
        QCOMPARE(static_cast<HorizontalLayout *>(clone.get())->childrenCount(), 2);
        QCOMPARE(clone->width(), 200.0);
    }
};

QTEST_MAIN(LayoutsTest)
#include "tst_layouts.moc"
