// Design objects on a page scene, driven by real mouse events through a view: the arming delay,
// snapped drags, moves of a multiple selection, edge resizes, hover cursors, keyboard steps,
// selection and snap markers, and the context menu's entries and handling.
#include "../sceneinput.h"
#include "databands.h"
#include "designfixtures.h"
#include "pagedesignintf.h"

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using Fixtures::TestItem;
using Tabulon::BaseDesignIntf;

namespace {

// Runs design objects through press, move, release, key steps and context menu calls, and checks
// the resulting position, size, signals and markers. Most tests build their own Scene, add items
// at known rectangles and aim SceneInput at points in the same coordinates as the item positions,
// so expected results can be worked out by hand. A press has to be followed by the arming wait
// before moves count as a drag, which is why some tests spell out press, wait, move and release
// while others use the combined drag helper. No Scene outlives its test, so selection, grid steps
// and locks do not carry over.
struct Scene
{
    Scene()
    {
        // The shown area runs from -100 to 800 across and -100 to 600 down, which leaves room to
        // drag past the page origin; the left edge test moves the pointer to x = -50.
        view = SceneInput::showView(&page, QRectF(-100, -100, 900, 700));
    }
    TestItem *addItem(const QRectF &geometry)
    {
        // The page item is both owner and graphics parent, so the returned pointer must not be
        // deleted by the test, and setPos works in page coordinates.
        auto *item = new TestItem(page.pageItem(), page.pageItem());
        item->setPos(geometry.topLeft());
        item->setSize(geometry.size());
        page.attachItem(item);
        return item;
    }
    // The page is declared before the view, so the view is destroyed first, while the scene it
    // shows still exists.
    Tabulon::PageDesignIntf page;
    std::unique_ptr<QGraphicsView> view;
};

// Lists the menu as the user sees it: hidden actions are left out and a separator becomes "-", so
// one comparison covers texts, order and grouping.
QStringList visibleTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions()) {
        if (action->isVisible())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

// Finds the first action whose text matches exactly, hidden ones included, and gives null when
// there is none.
QAction *entry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

class DesignInteractionTest : public QObject
{
    Q_OBJECT

private slots:
    void aClickNeverMovesTheObject();
    void dragSnapsToTheGrid();
    void dragHonoursMoveFlagsAndFixedPosition();
    void multipleSelectionMovesTogetherExceptBandsAndFixed();
    void leftEdgeResizeKeepsTheRightEdge();
    void hoverShowsTheResizeCursor();
    void keyboardStepsByTheGrid();
    void markersFollowTheSelection();
    void contextMenuEntriesAndStates();
    void lockEntryLocksTheSelection();
};

void DesignInteractionTest::aClickNeverMovesTheObject()
{
    Scene scene;
    TestItem *item = scene.addItem(QRectF(47, 33, 200, 50));
    QSignalSpy moved(item, &BaseDesignIntf::posChanged);
    SceneInput::press(scene.view.get(), QPointF(100, 55));
    // There is no arming wait after the press, so this move of (60, 35) has to be ignored although
    // the button is down.
    SceneInput::move(scene.view.get(), QPointF(160, 90));
    SceneInput::release(scene.view.get(), QPointF(160, 90));
    QCOMPARE(item->pos(), QPointF(47, 33));
    // The press still selects the object, and the release clears the pressed state even though no
    // drag took place.
    QVERIFY(item->isSelected());
    QCOMPARE(moved.count(), 0);
    QVERIFY(!item->isMousePressed());
}

void DesignInteractionTest::dragSnapsToTheGrid()
{
    Scene scene;
    scene.page.setHorizontalGridStep(20);
    scene.page.setVerticalGridStep(10);
    TestItem *item = scene.addItem(QRectF(47, 33, 200, 50));
    QSignalSpy moved(item, &BaseDesignIntf::posChanged);
    SceneInput::press(scene.view.get(), QPointF(100, 55));
    QVERIFY(item->isMousePressed());
    SceneInput::waitForArming();
    SceneInput::move(scene.view.get(), QPointF(112, 60));
    SceneInput::move(scene.view.get(), QPointF(125, 67));
    SceneInput::release(scene.view.get(), QPointF(125, 67));
    // The pointer travels (25, 12), so the unsnapped target is (72, 45). With steps of 20 and 10
    // the result is (60, 40): the grid line at or below the target, not the nearest one, which
    // would be 80 across.
    QCOMPARE(item->pos(), QPointF(60, 40));
    // Two moves were sent but one signal is expected for the whole gesture. Argument 1 is the new
    // position and argument 2 the old one.
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.first().at(1).toPointF(), QPointF(60, 40));
    QCOMPARE(moved.first().at(2).toPointF(), QPointF(47, 33));
}

void DesignInteractionTest::dragHonoursMoveFlagsAndFixedPosition()
{
    Scene scene;
    TestItem *vertical = scene.addItem(QRectF(40, 40, 200, 50));
    vertical->setMoveFlags(BaseDesignIntf::TopBotom);
    // The movement is purely horizontal, so an object limited to vertical moves has to stay where
    // it is.
    SceneInput::drag(scene.view.get(), QPointF(100, 60), QPointF(160, 60));
    QCOMPARE(vertical->pos(), QPointF(40, 40));
    SceneInput::drag(scene.view.get(), QPointF(100, 60), QPointF(100, 90));
    // The same start point still lies on the object because the first drag left it in place; 30
    // units down take it from 40 to 70.
    QCOMPARE(vertical->pos(), QPointF(40, 70));

    TestItem *fixed = scene.addItem(QRectF(40, 300, 200, 50));
    fixed->setPositionFixed(true);
    SceneInput::drag(scene.view.get(), QPointF(100, 320), QPointF(150, 360));
    QCOMPARE(fixed->pos(), QPointF(40, 300));
    // Its handles still resize it.
    SceneInput::drag(scene.view.get(), QPointF(239, 320), QPointF(280, 320));
    // The press at 239 is one unit inside the right edge at 240. Dragged to 280, the right edge
    // ends there, and 280 - 40 gives the width of 240.
    QCOMPARE(fixed->width(), 240.0);
}

void DesignInteractionTest::multipleSelectionMovesTogetherExceptBandsAndFixed()
{
    Scene scene;
    BaseDesignIntf *band = scene.page.createItemByKey(QStringLiteral("Data"));
    QVERIFY(band);
    // The page places the band, so its position is read here rather than assumed.
    const QPointF bandPos = band->pos();
    TestItem *a = scene.addItem(QRectF(40, 300, 100, 40));
    TestItem *b = scene.addItem(QRectF(200, 300, 100, 40));
    TestItem *c = scene.addItem(QRectF(40, 400, 100, 40));
    TestItem *fixed = scene.addItem(QRectF(200, 400, 100, 40));
    fixed->setPositionFixed(true);
    for (BaseDesignIntf *object : {band, static_cast<BaseDesignIntf *>(a),
                                   static_cast<BaseDesignIntf *>(b), static_cast<BaseDesignIntf *>(c),
                                   static_cast<BaseDesignIntf *>(fixed)})
        object->setSelected(true);
    // The press lands on the first item and the pointer travels (30, 15). The other selected items
    // have to shift by the same amount, so (200, 300) becomes (230, 315), while the band and the
    // fixed item stay although they are selected too.
    SceneInput::drag(scene.view.get(), QPointF(90, 320), QPointF(120, 335));
    QCOMPARE(a->pos(), QPointF(70, 315));
    QCOMPARE(b->pos(), QPointF(230, 315));
    QCOMPARE(c->pos(), QPointF(70, 415));
    QCOMPARE(fixed->pos(), QPointF(200, 400));
    QCOMPARE(band->pos(), bandPos);
}

void DesignInteractionTest::leftEdgeResizeKeepsTheRightEdge()
{
    Scene scene;
    TestItem *item = scene.addItem(QRectF(30, 300, 200, 50));
    item->setSelected(true);
    QSignalSpy moved(item, &BaseDesignIntf::posChanged);
    // The object spans 30 to 230 across, so x = 32 is just inside its left edge and grabs the edge
    // instead of starting a move.
    SceneInput::press(scene.view.get(), QPointF(32, 320));
    SceneInput::waitForArming();
    SceneInput::move(scene.view.get(), QPointF(60, 320));
    SceneInput::move(scene.view.get(), QPointF(80, 320));
    QCOMPARE(item->pos().x(), 80.0);
    // The left edge has gone from 30 to 80, so the width must shrink from 200 to 150 to keep the
    // right edge at 230.
    QCOMPARE(item->pos().x() + item->width(), 230.0);
    SceneInput::move(scene.view.get(), QPointF(-50, 320));
    // The pointer is at -50 but the edge stops at the page origin. The width has to be limited
    // with it, to 230, or the right edge would drift.
    QCOMPARE(item->pos().x(), 0.0);
    QCOMPARE(item->pos().x() + item->width(), 230.0);
    SceneInput::release(scene.view.get(), QPointF(-50, 320));
    // The old top-left is the one at the press, not an intermediate one.
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.first().at(2).toPointF(), QPointF(30, 300));
    QCOMPARE(moved.first().at(1).toPointF(), QPointF(0, 300));
}

void DesignInteractionTest::hoverShowsTheResizeCursor()
{
    Scene scene;
    TestItem *item = scene.addItem(QRectF(100, 100, 200, 50));
    // The object spans 100 to 300 across and 100 to 150 down, so this point is two units inside
    // both edges of the bottom right corner. Qt::NoButton makes it a hover rather than a drag.
    SceneInput::move(scene.view.get(), QPointF(298, 148), Qt::NoButton);
    // Not selected: no cursor change.
    QCOMPARE(item->cursor().shape(), Qt::ArrowCursor);
    item->setSelected(true);
    // The pointer goes back to the middle first, so that the corner is entered anew after the
    // selection instead of being rested on.
    SceneInput::move(scene.view.get(), QPointF(200, 125), Qt::NoButton);
    SceneInput::move(scene.view.get(), QPointF(298, 148), Qt::NoButton);
    QCOMPARE(item->cursor().shape(), Qt::SizeFDiagCursor);
    SceneInput::move(scene.view.get(), QPointF(200, 148), Qt::NoButton);
    QCOMPARE(item->cursor().shape(), Qt::SizeVerCursor);
    SceneInput::move(scene.view.get(), QPointF(102, 125), Qt::NoButton);
    QCOMPARE(item->cursor().shape(), Qt::SizeHorCursor);

    // Under these flags the right edge offers no resize and keeps the arrow, while the corner
    // falls back to the vertical cursor because one of its two directions remains.
    item->setResizeFlags(BaseDesignIntf::ResizeFlags(12));
    SceneInput::move(scene.view.get(), QPointF(200, 125), Qt::NoButton);
    SceneInput::move(scene.view.get(), QPointF(298, 125), Qt::NoButton);
    QCOMPARE(item->cursor().shape(), Qt::ArrowCursor);
    SceneInput::move(scene.view.get(), QPointF(298, 148), Qt::NoButton);
    QCOMPARE(item->cursor().shape(), Qt::SizeVerCursor);
}

void DesignInteractionTest::keyboardStepsByTheGrid()
{
    Scene scene;
    scene.page.setHorizontalGridStep(20);
    scene.page.setVerticalGridStep(10);
    TestItem *item = scene.addItem(QRectF(100, 100, 200, 50));
    item->moveRight();
    item->moveDown();
    // One step right adds the horizontal grid step, 100 + 20, and one step down the vertical one,
    // 100 + 10. Sizes below use the same steps: 200 + 20 and 50 + 10.
    QCOMPARE(item->pos(), QPointF(120, 110));
    item->moveLeft();
    item->moveUp();
    QCOMPARE(item->pos(), QPointF(100, 100));
    item->sizeRight();
    item->sizeDown();
    QCOMPARE(item->size(), QSizeF(220, 60));
    item->sizeLeft();
    item->sizeUp();
    QCOMPARE(item->size(), QSizeF(200, 50));
    item->setPositionFixed(true);
    item->moveRight();
    QCOMPARE(item->pos(), QPointF(100, 100));

    BaseDesignIntf *band = scene.page.createItemByKey(QStringLiteral("Data"));
    const QPointF bandPos = band->pos();
    band->moveDown();
    band->moveUp();
    QCOMPARE(band->pos(), bandPos);
    band->sizeDown();
    // One vertical step of 10 brings the height to 110, so a band that keeps its place can still
    // be resized from the keyboard.
    QCOMPARE(band->height(), 110.0);

    // Outside a designer page nothing steps.
    TestItem loose;
    loose.moveRight();
    loose.sizeRight();
    QCOMPARE(loose.pos(), QPointF(0, 0));
    // 200 is the width the fixture item starts with, so an unchanged width shows that sizeRight
    // had no effect.
    QCOMPARE(loose.width(), 200.0);
}

void DesignInteractionTest::markersFollowTheSelection()
{
    Scene scene;
    TestItem *item = scene.addItem(QRectF(100, 100, 200, 50));
    QVERIFY(!item->selectionMarker());
    SceneInput::press(scene.view.get(), QPointF(150, 125));
    SceneInput::release(scene.view.get(), QPointF(150, 125));
    QVERIFY(item->selectionMarker());
    QCOMPARE(item->selectionMarker()->rect(), item->rect());
    QCOMPARE(item->selectionMarker()->color(), QColor(Qt::red));
    // The marker's bounding rectangle reaches 15 units past the object on each side, so a 200 by
    // 50 object gives 230 by 80.
    QCOMPARE(item->selectionMarker()->boundingRect(), item->rect().adjusted(-15, -15, 15, 15));
    item->setGeometryLocked(true);
    QCOMPARE(item->selectionMarker()->color(), QColor(Qt::darkGray));
    scene.page.clearSelection();
    QVERIFY(!item->selectionMarker());

    // Counts Marker objects among the item's graphics children. It runs after the selection is
    // cleared, so the selection marker cannot add to the count.
    auto snapMarkers = [item] {
        int count = 0;
        for (QGraphicsItem *child : item->childItems())
            count += dynamic_cast<Tabulon::Marker *>(child) ? 1 : 0;
        return count;
    };
    item->setSnapHighlight(true);
    QCOMPARE(snapMarkers(), 1);
    item->setSnapHighlight(false);
    QCOMPARE(snapMarkers(), 0);
}

void DesignInteractionTest::contextMenuEntriesAndStates()
{
    Scene scene;
    TestItem *item = scene.addItem(QRectF(100, 100, 200, 50));
    TestItem *other = scene.addItem(QRectF(100, 300, 200, 50));
    item->setSelected(true);
    // The clipboard is shared with the desktop, so it is set explicitly; plain text is not a
    // pasteable object and leaves Paste disabled.
    QApplication::clipboard()->setText(QStringLiteral("just text"));
    {
        QMenu menu;
        item->buildContextMenu(&menu);
        QCOMPARE(visibleTexts(&menu),
                 (QStringList{"Lock item geometry", "-", "Copy", "Cut", "Paste", "-", "Bring to top",
                              "Send to back", "-", "No borders", "All borders", "Edit borders..."}));
        QVERIFY(entry(&menu, "Lock item geometry")->isCheckable());
        QVERIFY(!entry(&menu, "Lock item geometry")->isChecked());
        QCOMPARE(entry(&menu, "Lock item geometry")->shortcut(), QKeySequence("Ctrl+L"));
        QCOMPARE(entry(&menu, "Copy")->shortcut(), QKeySequence("Ctrl+C"));
        QVERIFY(!entry(&menu, "Paste")->isEnabled());
    }
    // A Report element holding an object is what the menu accepts as pasteable, so the next menu
    // has Paste enabled.
    QApplication::clipboard()->setText(QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF8\"?><Report><object ClassName=\"TextItem\" "
        "Type=\"Object\"/></Report>"));
    item->setGeometryLocked(true);
    other->setSelected(true);
    // The menu is built anew because the check mark and the enabled states are set while it is
    // built, from the lock, the selection and the clipboard of that moment.
    QMenu menu;
    item->buildContextMenu(&menu);
    QVERIFY(entry(&menu, "Paste")->isEnabled());
    QVERIFY(entry(&menu, "Lock item geometry")->isChecked());
    QVERIFY(entry(&menu, "Create Horizontal Layout"));
    QVERIFY(entry(&menu, "Create Vertical Layout"));
    // A cancelled border editor changes nothing, and the entry still reaches the handler.
    const auto borders = item->borderLines();
    QString cancelled;
    // The editor is modal and blocks the call below, so the timer is queued beforehand and fires
    // inside the dialog's own event loop. It notes the dialog's name and rejects it; without this
    // the test would wait for a user.
    QTimer::singleShot(0, [&cancelled] {
        if (auto *editor = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            cancelled = editor->objectName();
            editor->reject();
        }
    });
    item->performContextMenuAction(entry(&menu, "Edit borders..."));
    QCOMPARE(cancelled, QStringLiteral("Tabulon__BorderEditor"));
    QCOMPARE(item->borderLines(), borders);
}

void DesignInteractionTest::lockEntryLocksTheSelection()
{
    Scene scene;
    TestItem *a = scene.addItem(QRectF(100, 100, 200, 50));
    TestItem *b = scene.addItem(QRectF(100, 300, 200, 50));
    TestItem *unselected = scene.addItem(QRectF(400, 300, 200, 50));
    a->setSelected(true);
    b->setSelected(true);
    QMenu menu;
    a->buildContextMenu(&menu);
    QAction *lock = entry(&menu, "Lock item geometry");
    // The handler is called directly, so the action is first put in the state a click would leave
    // it in.
    lock->setChecked(true);
    a->handleContextMenuAction(lock);
    QVERIFY(a->isGeometryLocked());
    QVERIFY(b->isGeometryLocked());
    QVERIFY(!unselected->isGeometryLocked());
    // Locked objects no longer follow a drag.
    SceneInput::drag(scene.view.get(), QPointF(150, 125), QPointF(190, 165));
    // The pointer travels (40, 40), so an unlocked object would have left (100, 100).
    QCOMPARE(a->pos(), QPointF(100, 100));

    // An item on no page is handed an action it did not build itself. It has to stay unlocked
    // although text and check state match the real entry.
    TestItem loose;
    QAction stray(QStringLiteral("Lock item geometry"));
    stray.setCheckable(true);
    stray.setChecked(true);
    loose.handleContextMenuAction(&stray);
    QVERIFY(!loose.isGeometryLocked());
}

QTEST_MAIN(DesignInteractionTest)
#include "tst_designinteraction.moc"
