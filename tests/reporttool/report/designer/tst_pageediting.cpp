// Editing a report page: bands, the operations on the selection, deletion with undo, the
// clipboard, drops from the data browser, and the mouse and keys, all through real events where
// the operator would make them.
#include "../sceneinput.h"
#include "databands.h"
#include "designercommands.h"
#include "layoutdesignintf.h"
#include "pagebands.h"
#include "pagedesignintf.h"
#include "testprompter.h"
#include "textitem.h"
#include "xmlwriter.h"

#include <QClipboard>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

using Tabulon::BandDesignIntf;
using Tabulon::BaseDesignIntf;
using Tabulon::PageDesignIntf;
using Tabulon::TextItem;

namespace {

// Scene fixture that a test builds on its own stack. The helpers return plain pointers into the
// scene, which owns its items, so a pointer must not be used after the Page has gone or after an
// undo, redo or delete that may have replaced the object.
struct Page
{
    // The scene takes the parent of a new band from the selection, so the parent is handed over by
    // selecting it alone. Without one the selection is left empty and the band stands unconnected.
    // The result is null when the scene refuses the band, and bands() relies on that.
    BandDesignIntf *band(BandDesignIntf::BandsType type, BaseDesignIntf *parentBand = nullptr)
    {
        scene.clearSelection();
        if (parentBand)
            parentBand->setSelected(true);
        return static_cast<BandDesignIntf *>(scene.addBand(type));
    }
    // Creates the item directly in the container instead of through an insert command, so it adds
    // no history entry; layouts() counts on this. The position is in the container's coordinates,
    // not the scene's.
    TextItem *text(BaseDesignIntf *container, const QRectF &geometry)
    {
        auto *item = qobject_cast<TextItem *>(scene.createItemByKey("TextItem", container, container));
        item->setPos(geometry.topLeft());
        item->setSize(geometry.size());
        return item;
    }
    // The first object becomes the reference the alignments follow.
    void select(const QList<BaseDesignIntf *> &objects)
    {
        // Whatever an earlier step left selected has to go first, or it would stay the reference
        // and take part in the operation.
        scene.clearSelection();
        for (BaseDesignIntf *object : objects)
            object->setSelected(true);
    }
    // Counts over the whole scene, nested items included, where find() stops at one object. A
    // result of 1 after an undo therefore also shows that nothing was restored twice. Case is
    // ignored, so names that differ in case alone count as the same name.
    int count(const QString &name) const
    {
        int found = 0;
        for (QGraphicsItem *item : scene.items()) {
            // QGraphicsItem is no QObject, so qobject_cast cannot start from it; dynamic_cast
            // gives null for scene items that are not design objects.
            auto *object = dynamic_cast<BaseDesignIntf *>(item);
            if (object && object->objectName().compare(name, Qt::CaseInsensitive) == 0)
                ++found;
        }
        return found;
    }
    BaseDesignIntf *find(const QString &name) const { return scene.findItemByName(name); }
    // The list follows the stacking order of the scene and not the order of creation, so callers
    // compare its size or search it unless it holds a single item.
    QList<TextItem *> texts() const
    {
        QList<TextItem *> found;
        for (QGraphicsItem *item : scene.items()) {
            if (auto *text = dynamic_cast<TextItem *>(item))
                found.append(text);
        }
        return found;
    }

    PageDesignIntf scene;
};

// Goes by the QObject parent, not by parentItem(). The result is null for an item outside a
// layout, so callers that dereference it directly must have made the layout first.
Tabulon::AbstractLayout *layoutOf(BaseDesignIntf *item)
{
    return dynamic_cast<Tabulon::AbstractLayout *>(item->parent());
}

// Serializes the objects in the given order into the kind of text that paste reads. It can put
// bands or the page itself on the clipboard, which a normal copy would leave out.
QString xmlOf(const QList<QObject *> &objects)
{
    Tabulon::XMLWriter writer;
    for (QObject *object : objects)
        writer.putItem(object);
    return writer.saveToString();
}

} // namespace

// The slots share no members: a test starts with a new Page. The system clipboard is the one state
// that outlives a slot, so the tests that paste set its contents themselves first.
class PageEditingTest : public QObject
{
    Q_OBJECT

private slots:
    void bands();
    void alignmentAndSize();
    void zOrder();
    void selectionProperties();
    void layouts();
    void deleteBandWithConnectedBands();
    void deleteInLayouts();
    void deleteBandWithDeeperItems();
    void renameThenMoveUndoInTurn();
    void copyAndPaste();
    void pasteSkipsWhatIsNoItem_data();
    void pasteSkipsWhatIsNoItem();
    void dropFieldsAndVariables();
    void rubberBandSelectsItemsOnly();
    void keyMovesAndResizes();
    void insertModeSnapsTheMarker();
    void dragsAreRecorded();
    void magnetPutsTheItemUnderItsNeighbour();
    void bandAndPageEditsMarkThePageChanged();
    void failingGroupMemberRevertsTheOthers();
    void contextMenusAct();
};

// Checks which bands the scene accepts, how a band gets its parent, and that redo connects the
// band again. Refused bands must leave the history as it was.
void PageEditingTest::bands()
{
    Page page;
    QVERIFY(page.band(BandDesignIntf::PageHeader));
    const int entries = page.scene.historySize();
    // A second page header is refused with null, as is a band type given by an unknown name on the
    // next line. The entry count is taken after the first header, so that one does not disturb the
    // comparison.
    QVERIFY(!page.band(BandDesignIntf::PageHeader));
    QVERIFY(!page.scene.addBand(QStringLiteral("No such band")));
    QCOMPARE(page.scene.historySize(), entries);

    BandDesignIntf *data = page.band(BandDesignIntf::Data);
    BandDesignIntf *footer = page.band(BandDesignIntf::DataFooter, data);
    QCOMPARE(footer->parentBand(), data);
    QVERIFY(footer->isSelected());
    // The footer added before is selected by now, but the helper clears the selection, so this one
    // gets no parent although a data band exists.
    QVERIFY(!page.band(BandDesignIntf::DataFooter)->parentBand());

    BandDesignIntf *header = page.band(BandDesignIntf::DataHeader, data);
    // The name is kept because the pointer is of no use once undo has removed the band.
    const QString headerName = header->objectName();
    page.scene.undo();
    QVERIFY(!page.find(headerName));
    page.scene.redo();
    // The redone band is looked up through its parent instead of the old pointer. It has to be
    // known in two places, among the children of the data band and in the band list of the page.
    const QList<BandDesignIntf *> headers = data->childBandsByType(BandDesignIntf::DataHeader);
    QCOMPARE(headers.size(), 1);
    QVERIFY(page.scene.pageItem()->hasBand(headers.first()));
}

// Here a is the reference: it spans 100 to 300 across and 100 to 150 down. The expected numbers
// are worked out from those edges and the size of the item that moves.
void PageEditingTest::alignmentAndSize()
{
    Page page;
    TextItem *a = page.text(page.scene.pageItem(), QRectF(100, 100, 200, 50));
    TextItem *b = page.text(page.scene.pageItem(), QRectF(400, 200, 300, 60));
    TextItem *c = page.text(page.scene.pageItem(), QRectF(800, 300, 100, 40));
    page.select({a, b, c});
    int entries = page.scene.historySize();
    page.scene.alignToLeft();
    // Two items move, yet the alignment is a single entry, so the one undo below has to bring back
    // both.
    QCOMPARE(page.scene.historySize(), entries + 1);
    QCOMPARE(b->pos().x(), 100.0);
    QCOMPARE(c->pos().x(), 100.0);
    page.scene.undo();
    QCOMPARE(b->pos(), QPointF(400, 200));
    QCOMPARE(c->pos(), QPointF(800, 300));

    // A locked item stays where it is.
    c->setGeometryLocked(true);
    entries = page.scene.historySize();
    page.scene.alignToRigth();
    QCOMPARE(page.scene.historySize(), entries + 1);
    // The right edge of a is at 300 and b is 300 wide, so b starts at 0. Unlocked, c would have
    // gone to 300 - 100 = 200.
    QCOMPARE(b->pos().x(), 100.0 + 200 - 300);
    QCOMPARE(c->pos().x(), 800.0);
    page.scene.alignToBottom();
    // The bottom of a is at 150 and b is 60 high, which gives 90.
    QCOMPARE(b->pos().y(), 100.0 + 50 - 60);
    page.scene.sameWidth();
    page.scene.sameHeight();
    // b takes over the 200 by 50 of the reference, while the lock on c holds for the size as well
    // as the position.
    QCOMPARE(b->size(), QSizeF(200, 50));
    QCOMPARE(c->size(), QSizeF(100, 40));
    // Width and height were two operations, so it takes two undos to get from 200 by 50 back to
    // 300 by 60.
    page.scene.undo();
    page.scene.undo();
    QCOMPARE(b->size(), QSizeF(300, 60));

    // With a band in the selection the items go to the band's edges.
    BandDesignIntf *band = page.band(BandDesignIntf::Data);
    TextItem *inBand = page.text(band, QRectF(300, 10, 100, 20));
    // The item is selected before the band on purpose: the band's edges count even when it is not
    // first in the selection.
    page.select({inBand, band});
    page.scene.alignToBottom();
    QCOMPARE(inBand->pos().y(), band->height() - 20);
    page.scene.alignToTop();
    // The vertical alignment leaves x at 300, and y is 0 because positions inside a band are
    // measured from the band's own top.
    QCOMPARE(inBand->pos(), QPointF(300, 0));

    // Without a reference nothing happens.
    Page fresh;
    fresh.text(fresh.scene.pageItem(), QRectF(10, 10, 10, 10));
    fresh.text(fresh.scene.pageItem(), QRectF(30, 10, 20, 20));
    // Selecting by area marks the items without naming a first one, which is how a selection
    // without a reference comes about. The widths 10 and 20 differ, so sameWidth would have
    // something to change if it did pick one.
    QPainterPath both;
    both.addRect(QRectF(0, 0, 100, 100));
    fresh.scene.setSelectionArea(both);
    // The page lies under the same area and is taken out, so that the two texts alone make up the
    // selection.
    fresh.scene.pageItem()->setSelected(false);
    QCOMPARE(fresh.scene.selectedItems().size(), 2);
    entries = fresh.scene.historySize();
    fresh.scene.sameWidth();
    QCOMPARE(fresh.scene.historySize(), entries);
}

// The item to move starts at 0 and overlaps both neighbours, while the fourth item touches none of
// them. Stacking is worked out against overlapping items.
void PageEditingTest::zOrder()
{
    Page page;
    TextItem *low = page.text(page.scene.pageItem(), QRectF(100, 100, 100, 100));
    TextItem *high = page.text(page.scene.pageItem(), QRectF(150, 150, 100, 100));
    TextItem *moved = page.text(page.scene.pageItem(), QRectF(120, 120, 100, 100));
    TextItem *alone = page.text(page.scene.pageItem(), QRectF(1500, 1500, 50, 50));
    low->setZValue(0.5);
    high->setZValue(2);
    page.select({moved});
    int entries = page.scene.historySize();
    page.scene.bringToFront();
    // The highest overlapping neighbour is at 2 and the item goes one step of 0.1 above it.
    // QCOMPARE compares doubles with a tolerance, so the sum need not match to the last bit.
    QCOMPARE(moved->zValue(), 2.1);
    // One entry: the item's own notice of the change is not recorded again.
    QCOMPARE(page.scene.historySize(), entries + 1);
    page.scene.undo();
    QCOMPARE(moved->zValue(), 0.0);
    page.select({alone});
    page.scene.bringToFront();
    // Nothing overlaps this item, so it keeps its value even though the scene holds higher ones.
    QCOMPARE(alone->zValue(), 0.0);

    high->setZValue(1);
    low->setZValue(1);
    page.select({moved});
    page.scene.sendToBack();
    // The item at 0 is already below both neighbours at 1. Putting it 0.1 under them would mean
    // 0.9 and would raise it, so the value has to stay.
    QCOMPARE(moved->zValue(), 0.0);
}

// Covers operations that set properties on the selected items at once: borders, text alignment and
// the geometry lock.
void PageEditingTest::selectionProperties()
{
    Page page;
    TextItem *a = page.text(page.scene.pageItem(), QRectF(100, 100, 100, 50));
    TextItem *b = page.text(page.scene.pageItem(), QRectF(300, 100, 100, 50));
    page.select({a, b});
    const int entries = page.scene.historySize();
    page.scene.setBordersExt(BaseDesignIntf::AllLines, 3, BaseDesignIntf::Dashed, "#ff0000");
    // Lines, width, style and colour make one entry per property, whatever the number of items:
    // four here, where an entry per item and property would give eight.
    QCOMPARE(page.scene.historySize(), entries + 4);
    QCOMPARE(b->borderLines(), BaseDesignIntf::BorderLines(BaseDesignIntf::AllLines));
    QCOMPARE(b->borderLineSize(), 3.0);
    QCOMPARE(b->borderStyle(), BaseDesignIntf::Dashed);
    QCOMPARE(b->borderColor(), QColor(Qt::red));
    for (int i = 0; i < 4; ++i)
        page.scene.undo();
    for (TextItem *item : {a, b}) {
        QCOMPARE(item->borderLines(), BaseDesignIntf::BorderLines(BaseDesignIntf::NoLine));
        QCOMPARE(item->borderStyle(), BaseDesignIntf::Solid);
        QCOMPARE(item->borderColor(), QColor(Qt::black));
    }

    a->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    b->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The flag chooses the axis: true replaces the horizontal part of the alignment, false the
    // vertical part. The other part stays as each item had it, which is why a and b start with
    // different vertical flags.
    page.scene.changeSelectionTextAlignment(true, Qt::AlignRight);
    QCOMPARE(a->alignment(), Qt::AlignRight | Qt::AlignBottom);
    QCOMPARE(b->alignment(), Qt::AlignRight | Qt::AlignTop);
    page.scene.changeSelectionTextAlignment(false, Qt::AlignVCenter);
    QCOMPARE(a->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    // One undo for each of the two alignment calls. The first restores the vertical part of a, the
    // second its horizontal part.
    page.scene.undo();
    page.scene.undo();
    QCOMPARE(a->alignment(), Qt::AlignLeft | Qt::AlignBottom);

    page.scene.lockSelectedItems();
    QVERIFY(a->isGeometryLocked() && b->isGeometryLocked());
    page.scene.unlockSelectedItems();
    QVERIFY(!a->isGeometryLocked());
}

// Follows a horizontal layout from a mixed selection through undo, then two selections from which
// no layout can be made.
void PageEditingTest::layouts()
{
    Page page;
    BandDesignIntf *band = page.band(BandDesignIntf::Data);
    TextItem *right = page.text(band, QRectF(400, 10, 100, 30));
    TextItem *left = page.text(band, QRectF(100, 10, 100, 30));
    // The right item comes first and the band sits in between, so neither the order of selection
    // nor the band may show in the layout.
    page.select({right, band, left});
    const int entries = page.scene.historySize();
    page.scene.addHLayout();
    QCOMPARE(page.scene.historySize(), entries + 1);
    auto *layout = dynamic_cast<Tabulon::HorizontalLayout *>(layoutOf(left));
    QVERIFY(layout);
    QCOMPARE(layout->parentItem(), band);
    // The children are ordered by their x, 100 before 400, although the item at 400 was selected
    // first.
    QCOMPARE(layout->layoutsChildren(), (QList<BaseDesignIntf *>{left, right}));
    QVERIFY(layout->isSelected());
    const QString layoutName = layout->objectName();
    page.scene.undo();
    QVERIFY(!page.find(layoutName));
    QCOMPARE(left->parentItem(), band);
    // Undo has to give back the place in the band as well as the parent, since the layout arranged
    // the items itself.
    QCOMPARE(right->pos(), QPointF(400, 10));

    // A single item makes a layout command that fails: no entry.
    page.select({left});
    page.scene.addHLayout();
    // The undone layout still counts towards the size of the history, so entries + 1 means that
    // the failed command added nothing.
    QCOMPARE(page.scene.historySize(), entries + 1);

    // Has to exist before the call that prompts, so that it can record the message.
    vorn::TestPrompter prompter;
    BandDesignIntf *other = page.band(BandDesignIntf::Data);
    TextItem *elsewhere = page.text(other, QRectF(100, 10, 100, 30));
    page.select({left, elsewhere});
    page.scene.addVLayout();
    // The new band's entry took the place of the undone layout, which keeps the count at entries +
    // 1. The refused vertical layout must not raise it.
    QCOMPARE(page.scene.historySize(), entries + 1);
    QCOMPARE(prompter.prompts().size(), 1);
    QCOMPARE(prompter.prompts().first().title, QStringLiteral("Attention!"));
    QCOMPARE(prompter.prompts().first().text,
             QStringLiteral("Selected elements have different parent containers"));
}

// Deleting a data band takes its connected header and footer and the items in them along, and one
// undo has to rebuild the whole group with its links.
void PageEditingTest::deleteBandWithConnectedBands()
{
    Page page;
    BandDesignIntf *data = page.band(BandDesignIntf::Data);
    BandDesignIntf *header = page.band(BandDesignIntf::DataHeader, data);
    BandDesignIntf *footer = page.band(BandDesignIntf::DataFooter, data);
    TextItem *inData = page.text(data, QRectF(10, 10, 100, 20));
    TextItem *inFooter = page.text(footer, QRectF(20, 5, 100, 20));
    // The objects do not survive the delete, so names stand in for the pointers. By index they are
    // data, header, footer, the text in data and the text in the footer.
    const QStringList names{data->objectName(), header->objectName(), footer->objectName(),
                            inData->objectName(), inFooter->objectName()};
    const int headerIndex = header->bandIndex();
    page.select({data});
    QSignalSpy removed(&page.scene, &PageDesignIntf::bandRemoved);
    page.scene.deleteSelected();
    // One signal for each band that goes, the header and footer included, although the data band
    // alone was selected.
    QCOMPARE(removed.count(), 3);
    for (const QString &name : names)
        QVERIFY2(!page.find(name), qPrintable(name));
    page.scene.undo();
    // Each name has to be back exactly once; a band restored both by itself and with its parent
    // would show up as 2.
    for (const QString &name : names)
        QCOMPARE(page.count(name), 1);
    auto *back = qobject_cast<BandDesignIntf *>(page.find(names.at(0)));
    // Existing again is not enough: the texts must sit in their own bands, the footer must hang on
    // the restored data band and the header must have its old index.
    QCOMPARE(page.find(names.at(3))->parentItem(), back);
    QCOMPARE(page.find(names.at(4))->parentItem(), page.find(names.at(2)));
    QCOMPARE(qobject_cast<BandDesignIntf *>(page.find(names.at(2)))->parentBand(), back);
    QCOMPARE(qobject_cast<BandDesignIntf *>(page.find(names.at(1)))->bandIndex(), headerIndex);
    QCOMPARE(page.scene.pageItem()->bands().size(), 3);

    // With only the page selected nothing goes.
    const int entries = page.scene.historySize();
    page.select({page.scene.pageItem()});
    page.scene.deleteSelected();
    QCOMPARE(page.scene.historySize(), entries);
}

// A layout of two does not outlive the loss of a child. The names are taken up front because undo
// may bring back new objects under them.
void PageEditingTest::deleteInLayouts()
{
    Page page;
    BandDesignIntf *band = page.band(BandDesignIntf::Data);
    TextItem *a = page.text(band, QRectF(100, 10, 100, 30));
    TextItem *b = page.text(band, QRectF(300, 10, 100, 30));
    page.select({a, b});
    page.scene.addHLayout();
    const QString layoutName = layoutOf(a)->objectName();
    const QString aName = a->objectName();
    const QString bName = b->objectName();

    // One of two items: the layout is dissolved with it, undo brings both back.
    page.select({a});
    page.scene.deleteSelected();
    QVERIFY(!page.find(layoutName));
    QVERIFY(!page.find(aName));
    // The item left over from the dissolved layout goes back to the band instead of vanishing with
    // the layout.
    QCOMPARE(b->parentItem(), band);
    page.scene.undo();
    auto *layout = dynamic_cast<Tabulon::AbstractLayout *>(page.find(layoutName));
    QVERIFY(layout);
    QCOMPARE(layout->childDesignItems().size(), 2);
    QCOMPARE(page.find(bName)->parent(), layout);
    QCOMPARE(page.find(aName)->parent(), layout);

    // Both items: one dissolution, one entry (in place of the undone one), and undo restores all
    // three.
    const int entries = page.scene.historySize();
    // Selected by name, because the pointers from before the first delete may no longer be the
    // objects in the scene.
    page.select({page.find(aName), page.find(bName)});
    page.scene.deleteSelected();
    QCOMPARE(page.scene.historySize(), entries);
    // The count alone would be the same if nothing had been recorded. That redo is gone shows that
    // a new entry has replaced the undone one.
    QVERIFY(!page.scene.canRedo());
    QVERIFY(!page.find(layoutName) && !page.find(aName) && !page.find(bName));
    page.scene.undo();
    layout = dynamic_cast<Tabulon::AbstractLayout *>(page.find(layoutName));
    QVERIFY(layout);
    QCOMPARE(page.find(aName)->parent(), layout);
    QCOMPARE(page.find(bName)->parent(), layout);
    QCOMPARE(page.count(aName), 1);
}

// The selection overlaps itself: the band, an item two levels down in its layout and an item
// directly in it. Both items are deleted with the band anyway, so they must not be deleted, or
// later restored, a second time.
void PageEditingTest::deleteBandWithDeeperItems()
{
    Page page;
    BandDesignIntf *band = page.band(BandDesignIntf::Data);
    TextItem *a = page.text(band, QRectF(100, 10, 100, 30));
    TextItem *b = page.text(band, QRectF(300, 10, 100, 30));
    TextItem *c = page.text(band, QRectF(600, 10, 100, 30));
    page.select({a, b});
    page.scene.addHLayout();
    const QStringList names{band->objectName(), layoutOf(a)->objectName(), a->objectName(),
                            b->objectName(), c->objectName()};
    page.select({band, a, c});
    page.scene.deleteSelected();
    for (const QString &name : names)
        QVERIFY(!page.find(name));
    page.scene.undo();
    for (const QString &name : names)
        QCOMPARE(page.count(name), 1);
    // The text, index 2, has to return into the layout, index 1, and not straight into the band.
    QCOMPARE(page.find(names.at(2))->parent(), page.find(names.at(1)));
}

// Undo has to go backwards through two kinds of edit on one object, where the later edit was made
// under the new name.
void PageEditingTest::renameThenMoveUndoInTurn()
{
    Page page;
    TextItem *item = page.text(page.scene.pageItem(), QRectF(100, 100, 100, 50));
    const QString oldName = item->objectName();
    auto view = SceneInput::showView(&page.scene, QRectF(-50, -50, 800, 600));
    item->setObjectName("Price");
    // Setting the name and announcing it are two steps. The notice carries the old name too, which
    // undo needs to get back to it.
    item->emitObjectNamePropertyChanged(oldName, "Price");
    page.select({item});
    QTest::keyPress(view->viewport(), Qt::Key_Right, Qt::ControlModifier);
    // Releasing Ctrl ends the move, which becomes an entry of its own after the rename.
    QTest::keyRelease(view->viewport(), Qt::Key_Control, Qt::NoModifier);
    QCOMPARE(item->pos(), QPointF(101, 100));
    page.scene.undo();
    // The first undo takes back the move alone, from 101 to 100, and must find the item under its
    // new name; the name changes back with the second.
    QCOMPARE(item->pos(), QPointF(100, 100));
    QCOMPARE(item->objectName(), QStringLiteral("Price"));
    page.scene.undo();
    QCOMPARE(item->objectName(), oldName);
}

// Runs through copy, cut and paste in one scene, so the later parts depend on the clipboard and
// history the earlier ones leave.
void PageEditingTest::copyAndPaste()
{
    Page page;
    BandDesignIntf *band = page.band(BandDesignIntf::Data);
    TextItem *a = page.text(band, QRectF(100, 10, 100, 30));
    TextItem *b = page.text(band, QRectF(300, 15, 100, 30));
    a->setContent("first");
    QClipboard *clipboard = QGuiApplication::clipboard();

    // Bands are not copied: the clipboard keeps what it had, and a cut of bands is no entry.
    clipboard->setText("kept");
    page.select({band});
    page.scene.copy();
    QCOMPARE(clipboard->text(), QStringLiteral("kept"));
    int entries = page.scene.historySize();
    page.scene.cut();
    QCOMPARE(page.scene.historySize(), entries);
    QVERIFY(page.find(band->objectName()));

    // Plain text pastes nothing.
    page.scene.clearSelection();
    page.scene.paste();
    QCOMPARE(page.scene.historySize(), entries);

    // Onto the page, with nothing selected: fresh names while the originals exist.
    page.select({a, b});
    page.scene.copy();
    QVERIFY(clipboard->text().contains("first"));
    page.scene.clearSelection();
    const int textsBefore = page.texts().size();
    page.scene.paste();
    // Two items are pasted, but as a single entry, so one undo removes both.
    QCOMPARE(page.scene.historySize(), entries + 1);
    QCOMPARE(page.texts().size(), textsBefore + 2);
    // Paste leaves the new items selected, which is how the test tells them from the originals.
    const QList<QGraphicsItem *> pasted = page.scene.selectedItems();
    QCOMPARE(pasted.size(), 2);
    for (QGraphicsItem *item : pasted) {
        auto *text = dynamic_cast<TextItem *>(item);
        QCOMPARE(text->parentItem(), page.scene.pageItem());
        QCOMPARE(page.count(text->objectName()), 1);
        // The coordinates are carried over as they are: an item at (100, 10) in the band lands at
        // (100, 10) of the page, since positions are relative to the parent.
        QVERIFY(text->pos() == QPointF(100, 10) || text->pos() == QPointF(300, 15));
    }
    page.scene.undo();
    QCOMPARE(page.texts().size(), textsBefore);
    // Undo must remove the copies and leave the very objects that were copied, hence the
    // comparison of pointers.
    QVERIFY(page.find(a->objectName()) == a && page.find(b->objectName()) == b);

    // Into the band of the selected item; a layout's children get fresh names too.
    page.select({a, b});
    page.scene.addHLayout();
    const QString layoutName = layoutOf(a)->objectName();
    const QString aName = a->objectName();
    page.select({layoutOf(a)});
    page.scene.copy();
    // A cut takes the layout with its children; undo brings them back into the band.
    page.scene.cut();
    QVERIFY(!page.find(aName) && !page.find(layoutName));
    page.scene.undo();
    QCOMPARE(page.count(layoutName), 1);
    QCOMPARE(page.find(layoutName)->parentItem(), band);
    // From here on the layout and its children are reached by name, since the cut and its undo may
    // have replaced them.
    QCOMPARE(page.find(aName)->parent(), page.find(layoutName));
    // A layout holds no pasted objects: they go to the band around it.
    page.select({page.find(layoutName)});
    page.scene.paste();
    const QList<QGraphicsItem *> intoBand = page.scene.selectedItems();
    QCOMPARE(intoBand.size(), 1);
    auto *copy = dynamic_cast<Tabulon::AbstractLayout *>(intoBand.first());
    QVERIFY(copy);
    QCOMPARE(copy->parentItem(), band);
    QCOMPARE(copy->childDesignItems().size(), 2);
    for (BaseDesignIntf *child : copy->childDesignItems())
        QCOMPARE(page.count(child->objectName()), 1);
    // Compared without regard to case, the way count() does it, so a copy differing in case alone
    // would not pass as a new name.
    QVERIFY(copy->objectName().compare(layoutName, Qt::CaseInsensitive) != 0);
    const int texts = page.texts().size();
    page.scene.undo();
    QCOMPARE(page.texts().size(), texts - 2);
    QCOMPARE(page.count(layoutName), 1);
}

// Builds the clipboard texts from a scene of its own. Just the strings go into the rows, so the
// source page may be gone when the test runs.
void PageEditingTest::pasteSkipsWhatIsNoItem_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<int>("textsAdded");
    Page source;
    TextItem *text = source.text(source.scene.pageItem(), QRectF(10, 10, 100, 30));
    BandDesignIntf *band = source.band(BandDesignIntf::Data);
    const QString good = xmlOf({text});
    QTest::newRow("truncated") << good.left(good.size() / 2) << 0;
    QString unknown = good;
    // Depends on how the writer spells the attribute. If that changed, the text would stay valid,
    // one item would be pasted and the row would fail.
    unknown.replace("ClassName=\"TextItem\"", "ClassName=\"NoSuchItem\"");
    QTest::newRow("unknown class") << unknown << 0;
    QTest::newRow("band") << xmlOf({band}) << 0;
    QTest::newRow("page") << xmlOf({source.scene.pageItem()}) << 0;
    // The band in front is skipped without giving up on the rest, so the text after it still
    // arrives.
    QTest::newRow("band then item") << xmlOf({band, text}) << 1;
    QTest::newRow("not xml") << QStringLiteral("<<<>") << 0;
}

void PageEditingTest::pasteSkipsWhatIsNoItem()
{
    QFETCH(QString, clipboard);
    QFETCH(int, textsAdded);
    Page page;
    const int bands = page.scene.pageItem()->bands().size();
    const int entries = page.scene.historySize();
    QGuiApplication::clipboard()->setText(clipboard);
    page.scene.paste();
    QCOMPARE(page.texts().size(), textsAdded);
    QCOMPARE(page.scene.pageItem()->bands().size(), bands);
    // A paste that adds nothing must not leave an empty entry; the one that does add an item makes
    // exactly one.
    QCOMPARE(page.scene.historySize(), entries + (textsAdded ? 1 : 0));
}

using SceneInput::dropText;

// Drops text of the form that the data browser sends onto a band without a data source, a band
// with one, and the page itself.
void PageEditingTest::dropFieldsAndVariables()
{
    Page page;
    BandDesignIntf *band = page.band(BandDesignIntf::Data);
    BandDesignIntf *bound = page.band(BandDesignIntf::Data);
    bound->setProperty("datasource", "customers");
    auto view = SceneInput::showView(&page.scene, QRectF(-50, -50, 1000, 800));
    TextItem *before = page.text(page.scene.pageItem(), QRectF(1000, 1500, 50, 50));
    // This edit is recorded before the count is taken. It serves as the marker that the undo at
    // the end must reach.
    before->setContent("earlier");
    const int entries = page.scene.historySize();

    const QPointF inBand = band->mapToScene(QPointF(100, 20));
    dropText(view.get(), inBand, "field:$D{orders.amount}");
    // Looks five units inside the drop point, because the point itself may fall on the corner of
    // the new item.
    auto *dropped = dynamic_cast<TextItem *>(page.scene.itemAt(inBand + QPointF(5, 5), {}));
    QVERIFY(dropped);
    QCOMPARE(dropped->parentItem(), band);
    QCOMPARE(dropped->content(), QStringLiteral("$D{orders.amount}"));
    QCOMPARE(dropped->size(), QSizeF(250, 50));
    // The band had no data source and takes the part before the dot, orders, from the dropped
    // field. The second band already has customers and must keep it.
    QCOMPARE(band->datasourceName(), QStringLiteral("orders"));

    dropText(view.get(), bound->mapToScene(QPointF(100, 20)), "field:$D{orders.amount}");
    QCOMPARE(bound->datasourceName(), QStringLiteral("customers"));

    const int texts = page.texts().size();
    // The name ends at the blanks before the bracket: "title  [Sales]" becomes $V{title}, without
    // the description.
    dropText(view.get(), QPointF(300, 600), "variable:$V{title  [Sales]}");
    QCOMPARE(page.texts().size(), texts + 1);
    bool bare = false;
    for (TextItem *text : page.texts())
        bare = bare || text->content() == QStringLiteral("$V{title}");
    QVERIFY(bare);
    // The prefix is matched by case, so "Field:" is not taken for a field and no item appears.
    dropText(view.get(), QPointF(300, 700), "Field:$D{orders.amount}");
    QCOMPARE(page.texts().size(), texts + 1);

    // Nothing was recorded: the next undo takes back the edit before the drops.
    QCOMPARE(page.scene.historySize(), entries);
    page.scene.undo();
    QCOMPARE(before->content(), QString());
    QCOMPARE(dropped->content(), QStringLiteral("$D{orders.amount}"));
}

// The drag starts on the band itself with Shift held. It must open a selection frame there, and
// the band under the frame must stay unselected.
void PageEditingTest::rubberBandSelectsItemsOnly()
{
    Page page;
    BandDesignIntf *band = page.band(BandDesignIntf::Data);
    TextItem *a = page.text(band, QRectF(100, 10, 100, 30));
    TextItem *b = page.text(band, QRectF(300, 10, 100, 30));
    TextItem *away = page.text(page.scene.pageItem(), QRectF(600, 800, 100, 30));
    auto view = SceneInput::showView(&page.scene, QRectF(-50, -50, 1000, 1000));
    // In band coordinates the frame runs from (50, 2) to (450, 60). That encloses both texts,
    // which end at x 200 and 400 and at y 40, while the third item lies far below.
    const QPointF from = band->mapToScene(QPointF(50, 2));
    const QPointF to = band->mapToScene(QPointF(450, 60));
    SceneInput::press(view.get(), from, Qt::ShiftModifier);
    SceneInput::move(view.get(), (from + to) / 2);
    SceneInput::move(view.get(), to);
    SceneInput::release(view.get(), to, Qt::ShiftModifier);
    QList<QGraphicsItem *> selected = page.scene.selectedItems();
    QCOMPARE(selected.size(), 2);
    QVERIFY(selected.contains(a) && selected.contains(b));
    QVERIFY(!away->isSelected() && !band->isSelected());
}

// Ctrl with an arrow moves the selection, Shift with an arrow resizes it, and both together do
// nothing. The grid step sets the distance for one key press.
void PageEditingTest::keyMovesAndResizes()
{
    Page page;
    TextItem *a = page.text(page.scene.pageItem(), QRectF(100, 100, 100, 50));
    TextItem *b = page.text(page.scene.pageItem(), QRectF(300, 100, 100, 50));
    page.scene.setHorizontalGridStep(10);
    auto view = SceneInput::showView(&page.scene, QRectF(-50, -50, 800, 600));
    page.select({a, b});
    const int entries = page.scene.historySize();
    for (int i = 0; i < 3; ++i)
        QTest::keyPress(view->viewport(), Qt::Key_Right, Qt::ControlModifier);
    QTest::keyRelease(view->viewport(), Qt::Key_Control, Qt::NoModifier);
    // Three presses of 10 units each move both items by 30. They count as one entry because Ctrl
    // is not released in between.
    QCOMPARE(a->pos(), QPointF(130, 100));
    QCOMPARE(b->pos(), QPointF(330, 100));
    QCOMPARE(page.scene.historySize(), entries + 1);
    page.scene.undo();
    QCOMPARE(a->pos(), QPointF(100, 100));
    QCOMPARE(b->pos(), QPointF(300, 100));

    // Ctrl is released first while Shift is still down, so the releases are tested in a mixed
    // state as well.
    QTest::keyPress(view->viewport(), Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyRelease(view->viewport(), Qt::Key_Control, Qt::ShiftModifier);
    QTest::keyRelease(view->viewport(), Qt::Key_Shift, Qt::NoModifier);
    QCOMPARE(a->pos(), QPointF(100, 100));
    QCOMPARE(a->size(), QSizeF(100, 50));

    QTest::keyPress(view->viewport(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyPress(view->viewport(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyRelease(view->viewport(), Qt::Key_Shift, Qt::NoModifier);
    // Two presses widen the item from 100 to 120. The single undo below takes back both presses
    // for both items.
    QCOMPARE(a->size(), QSizeF(120, 50));
    const int afterResize = page.scene.historySize();
    page.scene.undo();
    QCOMPARE(a->size(), QSizeF(100, 50));
    QCOMPARE(b->size(), QSizeF(100, 50));
    QVERIFY(afterResize > entries);
}

// Follows an insert from the marker under the mouse to the finished item, then the ways a pending
// insert is cancelled.
void PageEditingTest::insertModeSnapsTheMarker()
{
    Page page;
    page.scene.setHorizontalGridStep(10);
    page.scene.setVerticalGridStep(5);
    // Ten pixels a scene unit, so that a pixel lands on a tenth of a unit.
    QGraphicsView view(&page.scene);
    // Scroll bars and a frame would take pixels from the viewport. Without them its 1000 pixels
    // show exactly 100 units at the scale of 10.
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setFrameShape(QFrame::NoFrame);
    view.setMouseTracking(true);
    view.setTransformationAnchor(QGraphicsView::NoAnchor);
    view.resize(1000, 1000);
    view.setSceneRect(QRectF(100, 20, 100, 100));
    view.scale(10, 10);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setSceneRect(QRectF(100, 20, 100, 100));
    view.centerOn(QPointF(150, 70));

    QSignalSpy started(&page.scene, &PageDesignIntf::insertModeStarted);
    QSignalSpy canceled(&page.scene, &PageDesignIntf::itemInsertCanceled);
    QSignalSpy inserted(&page.scene, &PageDesignIntf::itemInserted);
    page.scene.enterInsertMode("TextItem");
    QVERIFY(page.scene.isItemInsertMode());
    QCOMPARE(started.count(), 1);
    const QPointF target = page.scene.pageItem()->mapToScene(QPointF(123.7, 47.2));
    const QPoint pixel = view.mapFromScene(target);
    // Mouse events carry whole pixels. Half a pixel is 0.05 units here, so this makes sure that
    // the event really arrives near 123.7 before the snapping is judged.
    QVERIFY(qAbs(view.mapToScene(pixel).x() - target.x()) < 0.05);
    SceneInput::move(&view, target, Qt::NoButton);
    QGraphicsRectItem *marker = nullptr;
    // The marker is recognized by its type and its rectangle of 200 by 50 at its own origin.
    for (QGraphicsItem *item : page.scene.items()) {
        if (auto *rect = dynamic_cast<QGraphicsRectItem *>(item);
            rect && rect->rect() == QRectF(0, 0, 200, 50))
            marker = rect;
    }
    QVERIFY(marker);
    QVERIFY(marker->isVisible());
    // With steps of 10 across and 5 down, (123.7, 47.2) snaps to (120, 45).
    QCOMPARE(marker->pos(), QPointF(120, 45));

    const int entries = page.scene.historySize();
    SceneInput::press(&view, target);
    SceneInput::release(&view, target);
    QVERIFY(!page.scene.isItemInsertMode());
    QCOMPARE(inserted.count(), 1);
    // A completed insert also leaves insert mode, but it must not be reported as a cancelled one.
    QCOMPARE(canceled.count(), 0);
    QCOMPARE(page.scene.historySize(), entries + 1);
    QCOMPARE(page.texts().size(), 1);
    // The item takes the place and size the marker showed, not the raw mouse position.
    QCOMPARE(page.texts().first()->pos(), QPointF(120, 45));
    QCOMPARE(page.texts().first()->size(), QSizeF(200, 50));
    page.scene.undo();
    QCOMPARE(page.texts().size(), 0);

    // Entering again, or adding a band, cancels a pending insert.
    page.scene.enterInsertMode("TextItem");
    page.scene.enterInsertMode("TextItem");
    // The first call starts an insert and cancels nothing. The second cancels the first, and the
    // band added below cancels the second, which makes 2.
    QCOMPARE(canceled.count(), 1);
    page.band(BandDesignIntf::Data);
    QCOMPARE(canceled.count(), 2);
    QVERIFY(!page.scene.isItemInsertMode());
}

// Drags a selection whose first item is locked, so the record of the move cannot depend on whether
// the first item moved.
void PageEditingTest::dragsAreRecorded()
{
    Page page;
    TextItem *locked = page.text(page.scene.pageItem(), QRectF(100, 100, 100, 50));
    TextItem *free = page.text(page.scene.pageItem(), QRectF(300, 100, 100, 50));
    locked->setGeometryLocked(true);
    auto view = SceneInput::showView(&page.scene, QRectF(-50, -50, 800, 600));
    page.select({locked, free});
    const int entries = page.scene.historySize();
    // The locked item, first in the selection, stays; the other one moves and the move is kept.
    SceneInput::drag(view.get(), free->mapToScene(QPointF(50, 25)),
                     free->mapToScene(QPointF(90, 25)), Qt::ControlModifier);
    QVERIFY(free->isSelected() && locked->isSelected());
    QCOMPARE(locked->pos(), QPointF(100, 100));
    // Asks whether the item moved and not how far, so the test does not depend on how the drag
    // distance is rounded or snapped.
    QVERIFY(free->pos() != QPointF(300, 100));
    QCOMPARE(page.scene.historySize(), entries + 1);
    page.scene.undo();
    QCOMPARE(free->pos(), QPointF(300, 100));

    // A plain click records nothing.
    SceneInput::press(view.get(), free->mapToScene(QPointF(50, 25)));
    SceneInput::release(view.get(), free->mapToScene(QPointF(50, 25)));
    QCOMPARE(page.scene.historySize(), entries + 1);
}

// With the magnet on, an item dropped just below another one is attached to it and takes over its
// width.
void PageEditingTest::magnetPutsTheItemUnderItsNeighbour()
{
    Page page;
    BandDesignIntf *band = page.band(BandDesignIntf::Data);
    // The moving item reaches down to 250 + 40 = 290, so the band is made high enough to hold it.
    band->setHeight(400);
    TextItem *top = page.text(band, QRectF(100, 20, 300, 50));
    TextItem *moving = page.text(band, QRectF(600, 250, 100, 40));
    page.scene.setUseMagnet(true);
    auto view = SceneInput::showView(&page.scene, QRectF(-50, -50, 1000, 1000));
    page.select({moving});
    const int entries = page.scene.historySize();
    // Down and left to just below the neighbour, overlapping it across.
    SceneInput::drag(view.get(), moving->mapToScene(QPointF(50, 20)),
                     band->mapToScene(QPointF(200, 100)));
    // Grabbed at its middle, the item would land at (150, 80). The neighbour starts at x 100 and
    // ends at y 20 + 50 = 70, so the magnet puts the item at (100, 70) with a width of 300.
    QCOMPARE(moving->pos(), QPointF(100, 70));
    QCOMPARE(moving->width(), 300.0);
    // The target belongs to the drag in progress and must be cleared once the button is released.
    QVERIFY(!page.scene.magnetTarget());
    QVERIFY(page.scene.historySize() > entries);
    // One undo has to take back the move and the new width together.
    page.scene.undo();
    QCOMPARE(moving->pos(), QPointF(600, 250));
    QCOMPARE(moving->width(), 100.0);
}

// These edits make no history entry, yet the page must still count as changed. The flag for
// unsaved changes therefore cannot be derived from the history alone.
void PageEditingTest::bandAndPageEditsMarkThePageChanged()
{
    Page page;
    BandDesignIntf *band = page.band(BandDesignIntf::Data);
    page.scene.setToSaved();
    const int entries = page.scene.historySize();
    QVERIFY(!page.scene.hasChanges());
    band->setProperty("keepBottomSpace", true);
    QCOMPARE(page.scene.historySize(), entries);
    QVERIFY(page.scene.hasChanges());
    // Clears the flag the band edit has set, so that the second check depends on the page margin
    // alone.
    page.scene.setToSaved();
    page.scene.pageItem()->setProperty("topMargin", 12);
    QCOMPARE(page.scene.historySize(), entries);
    QVERIFY(page.scene.hasChanges());
}

// A group is all or nothing: if one command fails, those already carried out are undone and the
// group does not enter the history.
void PageEditingTest::failingGroupMemberRevertsTheOthers()
{
    Page page;
    BandDesignIntf *band = page.band(BandDesignIntf::Data);
    TextItem *item = page.text(band, QRectF(10, 10, 100, 30));
    item->setContent("kept");
    const QString name = item->objectName();
    const int entries = page.scene.historySize();
    QSharedPointer<Tabulon::CommandGroup> group = Tabulon::CommandGroup::create();
    group->addCommand(Tabulon::DeleteItemCommand::create(&page.scene, item), false);
    // No object is called "Gone", so this rename must fail after the delete before it has already
    // removed the item.
    group->addCommand(Tabulon::PropertyObjectNameChangedCommand::create(&page.scene, "Gone", "X"),
                      false);
    QVERIFY(!page.scene.pushCommand(group, true));
    QCOMPARE(page.scene.historySize(), entries);
    // The deleted item is back once, with its content and its band; it is looked up by name
    // because it may be a new object.
    QCOMPARE(page.count(name), 1);
    auto *back = dynamic_cast<TextItem *>(page.find(name));
    QCOMPARE(back->content(), QStringLiteral("kept"));
    QCOMPARE(back->parentItem(), band);
}

// Runs menu entries by their text, without showing the menu, and checks what each does to the item
// or the clipboard.
void PageEditingTest::contextMenusAct()
{
    Page page;
    TextItem *a = page.text(page.scene.pageItem(), QRectF(100, 100, 100, 50));
    TextItem *b = page.text(page.scene.pageItem(), QRectF(150, 120, 100, 50));
    b->setZValue(1);
    page.select({a});
    // Fills a new menu for each call, so the entries fit the state at that moment. A missing entry
    // is reported as a failure, but the QFAIL leaves the lambda alone and the test goes on.
    auto run = [&](const QString &text) {
        QMenu menu;
        a->buildContextMenu(&menu);
        for (QAction *action : menu.actions()) {
            if (action->text() == text)
                return a->performContextMenuAction(action);
        }
        QFAIL(qPrintable("no entry " + text));
    };
    QGuiApplication::clipboard()->setText("none");
    run("Copy");
    QVERIFY(QGuiApplication::clipboard()->text().contains("TextItem"));
    run("Bring to top");
    // The two items overlap and b is at 1, so a goes to 1.1.
    QCOMPARE(a->zValue(), 1.1);
    run("All borders");
    QCOMPARE(a->borderLines(), BaseDesignIntf::BorderLines(BaseDesignIntf::AllLines));
    const int texts = page.texts().size();
    page.scene.clearSelection();
    page.select({a});
    run("Paste");
    QCOMPARE(page.texts().size(), texts + 1);
    // Selects a alone again, since the paste has changed the selection. The cut then removes one
    // text and brings the count back to what it was before the paste.
    page.select({a});
    run("Cut");
    QCOMPARE(page.texts().size(), texts);
}

// Provides the application object that the scenes, views and clipboard need. The moc file is
// included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(PageEditingTest)
#include "tst_pageediting.moc"
