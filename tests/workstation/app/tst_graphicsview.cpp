// The image view: selection modes with clipping and normalisation, signals of the mouse and the
// wheel, the pixel read-out, the corner markers and their outline, and an idle view that stops
// repainting.
#include "graphicsview.h"

#include <QApplication>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QIcon>
#include <QPixmap>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

namespace {

// Counts the paints of a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    // Returning false passes the event on to the widget; true would swallow the paint that is
    // being counted.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A view over a 1000 x 800 scene, shown whole in a larger viewport.
struct ViewFixture
{
    // The scene is declared before the view, so the view is destroyed first and does not outlive
    // its scene. The picture item belongs to the scene.
    QGraphicsScene scene;
    GraphicsView view;
    QGraphicsPixmapItem *picture = nullptr;

    explicit ViewFixture(const QSize &sceneSize = QSize(1000, 800), QColor colour = QColor(10, 200, 30))
    {
        QPixmap pixmap(sceneSize);
        pixmap.fill(colour);
        picture = scene.addPixmap(pixmap);
        // A fixed rectangle keeps the scene from growing when markers are added near or over its
        // edge. Growth would move the centred picture and change the mapping of points.
        scene.setSceneRect(QRectF(QPointF(0, 0), QSizeF(sceneSize)));
        view.setScene(&scene);
        view.setSceneRect(scene.sceneRect());
        // The spare room, about 200 pixels at the left and right and 150 at the top and bottom,
        // lets a drag end outside the scene but inside the viewport, as at (1150, 900).
        view.resize(sceneSize.width() + 402, sceneSize.height() + 302);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }

    QPoint viewportPoint(const QPoint &scenePoint) const
    {
        return view.mapFromScene(QPointF(scenePoint));
    }

    // Takes scene coordinates and converts them for the viewport, which is where a graphics view
    // receives its mouse events. The first button is the one that changed, the second set holds
    // those down after the event. sendEvent returns after handling, so signal spies can be read
    // straight away.
    void send(QEvent::Type type, const QPoint &scenePoint, Qt::MouseButton button,
              Qt::MouseButtons buttons)
    {
        const QPoint local = viewportPoint(scenePoint);
        QMouseEvent event(type, local, view.viewport()->mapToGlobal(local), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &event);
    }

    void drag(const QPoint &from, const QPoint &to, Qt::MouseButton button = Qt::LeftButton)
    {
        send(QEvent::MouseButtonPress, from, button, button);
        // Two moves, the first to the middle: from (300, 200) to (100, 50) it goes through (200,
        // 125). With equal ends both moves stay on the spot, which makes a plain click.
        send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, button);
        send(QEvent::MouseMove, to, Qt::NoButton, button);
        send(QEvent::MouseButtonRelease, to, button, Qt::NoButton);
    }

    QGraphicsRectItem *addDot(int corner, const QPointF &pos)
    {
        // The rectangle lies around the item's own origin, so the position given below is the
        // centre of the marker.
        auto *dot = scene.addRect(-40, -40, 80, 80);
        // Entry 0 marks the item as a marker and entry 1 holds its corner, counted 0 to 3
        // clockwise from the top left. Items without the mark must be left alone by setDotVisible.
        dot->setData(0, QStringLiteral("dot"));
        dot->setData(1, corner);
        dot->setPos(pos);
        dot->setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable);
        dot->setVisible(false);
        return dot;
    }
};

int outlinePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Accepts a colour with little red and nearly equal green and blue: (0, 128, 128)
            // counts, the fixture's green (10, 200, 30) does not. Blending with a black background
            // darkens green and blue alike, so softened edges can still count.
            if (c.red() < 60 && c.green() > 100 && c.blue() > 100 && qAbs(c.green() - c.blue()) < 12)
                ++count;
        }
    }
    return count;
}

} // namespace

// The tests build their own fixture or view, so they share no state and can run alone. The tool
// modes appear as plain numbers; the data rows name them: 0 no tool, 1 rectangle, 2 ellipse, 3
// line.
class TestGraphicsView : public QObject
{
    Q_OBJECT

private slots:
    void fixtureMapsWholePoints()
    {
        ViewFixture f;
        // The other tests expect exact points, which holds only if a point survives the way to the
        // viewport and back without rounding. The last point lies outside the scene, as some drags
        // do.
        for (const QPoint p : {QPoint(0, 0), QPoint(300, 200), QPoint(999, 799), QPoint(1100, 850)})
            QCOMPARE(f.view.mapToScene(f.viewportPoint(p)).toPoint(), p);
    }

    void selectionIsClippedAndNormalised_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QPoint>("first");
        QTest::addColumn<QPoint>("second");
        // The result is ordered from top left to bottom right, and the second point is the last
        // pixel inside. Dragging from x 300 to 100 selects 200 columns, 100 to 299.
        QTest::newRow("rectangle, dragged up-left")
            << 1 << QPoint(300, 200) << QPoint(100, 50) << QPoint(100, 50) << QPoint(299, 199);
        // Clipping to the 1000 x 800 scene ends the selection at its last pixel, (999, 799).
        QTest::newRow("rectangle leaving the scene")
            << 1 << QPoint(900, 700) << QPoint(1150, 900) << QPoint(900, 700) << QPoint(999, 799);
        // A line has a direction and may leave the scene, so its ends are neither swapped nor
        // clipped.
        QTest::newRow("line keeps raw points")
            << 3 << QPoint(900, 700) << QPoint(1100, 850) << QPoint(900, 700) << QPoint(1100, 850);
        QTest::newRow("line dragged backwards")
            << 3 << QPoint(300, 200) << QPoint(100, 50) << QPoint(300, 200) << QPoint(100, 50);
    }

    void selectionIsClippedAndNormalised()
    {
        QFETCH(int, mode);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QPoint, first);
        QFETCH(QPoint, second);
        ViewFixture f;
        f.view.setRoiEnabled(mode);
        QSignalSpy roi(&f.view, &GraphicsView::roiFinished);
        QSignalSpy clicked(&f.view, &GraphicsView::mouseClicked);
        QSignalSpy released(&f.view, &GraphicsView::mouseReleasePoint);
        f.drag(from, to);
        // The drag sends two moves, yet there must be a single result, given on release.
        QCOMPARE(roi.count(), 1);
        QCOMPARE(roi.first().at(0).toPoint(), first);
        QCOMPARE(roi.first().at(1).toPoint(), second);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().first().toPoint(), from);
        QCOMPARE(released.count(), 1);
        // The click is reported in scene coordinates, but the release in viewport coordinates;
        // code connected to both signals must not mix them.
        QCOMPARE(released.first().first().toPoint(), f.viewportPoint(to));
    }

    void selectionWithoutResult_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::newRow("ellipse") << 2 << QPoint(100, 100) << QPoint(300, 300);
        QTest::newRow("no tool") << 0 << QPoint(100, 100) << QPoint(300, 300);
        QTest::newRow("click without move") << 1 << QPoint(100, 100) << QPoint(100, 100);
        // Both ends lie beyond 1000 and 800, so nothing is left after clipping and no selection is
        // reported.
        QTest::newRow("wholly outside") << 1 << QPoint(1050, 820) << QPoint(1150, 900);
    }

    void selectionWithoutResult()
    {
        QFETCH(int, mode);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        ViewFixture f;
        f.view.setRoiEnabled(mode);
        QSignalSpy roi(&f.view, &GraphicsView::roiFinished);
        QSignalSpy released(&f.view, &GraphicsView::mouseReleasePoint);
        f.drag(from, to);
        QCOMPARE(roi.count(), 0);
        // The release is reported even when the drag gave no selection.
        QCOMPARE(released.count(), 1);
    }

    void pressOnMarkerReachesItemAndIsReleased()
    {
        ViewFixture f;
        QGraphicsRectItem *dot = f.addDot(0, QPointF(500, 400));
        // Markers start hidden, and a hidden item receives no mouse events, so they are shown
        // before the press.
        f.view.setDotVisible(true);
        QSignalSpy clicked(&f.view, &GraphicsView::mouseClicked);
        QSignalSpy roi(&f.view, &GraphicsView::roiFinished);
        f.view.setRoiEnabled(1);
        f.send(QEvent::MouseButtonPress, QPoint(500, 400), Qt::LeftButton, Qt::LeftButton);
        // The view has to pass the press on to the scene even with the rectangle tool active; the
        // movable marker then takes the mouse.
        QCOMPARE(f.scene.mouseGrabberItem(), dot);
        f.send(QEvent::MouseButtonRelease, QPoint(500, 400), Qt::LeftButton, Qt::NoButton);
        // The release must reach the scene as well. Otherwise the marker would keep the mouse and
        // follow later moves with no button down.
        QVERIFY(!f.scene.mouseGrabberItem());
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(roi.count(), 0);
    }

    void rightReleaseReportsViewportPoint()
    {
        ViewFixture f;
        QSignalSpy right(&f.view, &GraphicsView::mouseRightClicked);
        QSignalSpy released(&f.view, &GraphicsView::mouseReleasePoint);
        QSignalSpy clicked(&f.view, &GraphicsView::mouseClicked);
        f.send(QEvent::MouseButtonPress, QPoint(50, 60), Qt::RightButton, Qt::RightButton);
        f.send(QEvent::MouseButtonRelease, QPoint(50, 60), Qt::RightButton, Qt::NoButton);
        QCOMPARE(right.count(), 1);
        // The position is in viewport coordinates, ready for placing a menu over the view. The
        // right button sends neither of the two signals used for the left one.
        QCOMPARE(right.first().first().toPoint(), f.viewportPoint(QPoint(50, 60)));
        QCOMPARE(released.count(), 0);
        QCOMPARE(clicked.count(), 0);
    }

    void controlWheelAsksForZoom_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("emitted");
        QTest::newRow("ctrl away") << int(Qt::ControlModifier) << 120 << 1;
        QTest::newRow("ctrl towards") << int(Qt::ControlModifier) << -120 << 1;
        // The modifiers must be Ctrl alone; a further key such as Shift turns the zoom request
        // off.
        QTest::newRow("ctrl shift") << int(Qt::ControlModifier | Qt::ShiftModifier) << 120 << 0;
        QTest::newRow("plain") << int(Qt::NoModifier) << 120 << 0;
    }

    void controlWheelAsksForZoom()
    {
        QFETCH(int, modifiers);
        QFETCH(int, delta);
        QFETCH(int, emitted);
        ViewFixture f;
        QSignalSpy wheel(&f.view, &GraphicsView::wheelModified);
        const QPoint pos = f.viewportPoint(QPoint(100, 100));
        // The delta goes in as the vertical angle, with an empty pixel delta; 120 is one notch of
        // a common wheel.
        QWheelEvent event(pos, f.view.viewport()->mapToGlobal(pos), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::KeyboardModifiers(modifiers), Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.view.viewport(), &event);
        QCOMPARE(wheel.count(), emitted);
        if (emitted) {
            // The delta keeps its sign, so the receiver can tell zooming in from zooming out.
            QCOMPARE(wheel.first().first().toInt(), delta);
            QCOMPARE(f.view.transformationAnchor(), QGraphicsView::AnchorViewCenter);
        }
    }

    void toolTipGivesFullResolutionPixelAndShownColour()
    {
        // The scene is a quarter of the full image in both directions, 1000 x 750 against 4000 x
        // 3000, so the point (10, 20) is read out as (40, 80).
        ViewFixture f(QSize(1000, 750), QColor(10, 200, 30));
        const QPoint move = QPoint(10, 20);
        f.send(QEvent::MouseMove, move, Qt::NoButton, Qt::NoButton);
        QCOMPARE(f.view.toolTip(), QString()); // no image yet

        QImage full(4000, 3000, QImage::Format_RGB32);
        // The full image is white while the scene shows green, so the expected rgb(10,200,30) can
        // come only from the displayed picture, not from the image that gives the coordinates.
        full.fill(Qt::white);
        f.view.setImage(full);
        f.send(QEvent::MouseMove, move, Qt::NoButton, Qt::NoButton);
        QCOMPARE(f.view.toolTip(),
                 QStringLiteral("坐标：40,80\n颜色：rgb(10,200,30)\nHex：#0ac81e"));

        // The far edge still counts as inside and gives 4000,3000, one past the last pixel. A step
        // further out, the tool tip is cleared.
        f.send(QEvent::MouseMove, QPoint(1000, 750), Qt::NoButton, Qt::NoButton);
        QVERIFY(f.view.toolTip().startsWith(QStringLiteral("坐标：4000,3000")));
        f.send(QEvent::MouseMove, QPoint(1020, 760), Qt::NoButton, Qt::NoButton);
        QCOMPARE(f.view.toolTip(), QString());
    }

    void toolTipReadsColourUnderZoomedPicture()
    {
        // A picture shown at twice its size: the colour is the displayed one at that point.
        ViewFixture f(QSize(1000, 800), Qt::white);
        QImage page(500, 400, QImage::Format_RGB32);
        page.fill(Qt::white);
        for (int y = 100; y < 200; ++y)
            for (int x = 200; x < 300; ++x)
                page.setPixelColor(x, y, QColor(200, 0, 0));
        f.picture->setPixmap(QPixmap::fromImage(page));
        f.picture->setScale(2.0);
        f.view.setImage(page);
        // The page is half the scene's size, so (500, 300) is page pixel (250, 150), inside the
        // red square. The colour lookup must undo the item's scale too: taken directly, x 500
        // would lie outside the 500 pixel wide picture.
        f.send(QEvent::MouseMove, QPoint(500, 300), Qt::NoButton, Qt::NoButton);
        QCOMPARE(f.view.toolTip(), QStringLiteral("坐标：250,150\n颜色：rgb(200,0,0)\nHex：#c80000"));
        f.send(QEvent::MouseMove, QPoint(100, 100), Qt::NoButton, Qt::NoButton);
        QVERIFY(f.view.toolTip().endsWith(QStringLiteral("#ffffff")));
    }

    // A tool's own cursor points with the centre of its cross and shows the tool's picture beside
    // it; the view shows it while drawing and the arrow once drawing ends.
    void toolCursorPointsWithItsCross()
    {
        QPixmap red(16, 16);
        red.fill(Qt::red);
        const QCursor cursor = GraphicsView::toolCursor(QIcon(red));
        QCOMPARE(cursor.shape(), Qt::BitmapCursor);
        const QImage shape = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(shape.size(), QSize(32, 32));
        // The cross has its centre at (7, 7) and an arm reaching up at least to (7, 2). The tool's
        // picture fills the lower right, which the red at (24, 24) shows, and the lower left
        // corner stays transparent.
        QCOMPARE(cursor.hotSpot(), QPoint(7, 7));
        QCOMPARE(QColor(shape.pixel(7, 7)), QColor(Qt::black));
        QCOMPARE(QColor(shape.pixel(7, 2)), QColor(Qt::black));
        QCOMPARE(qAlpha(shape.pixel(0, 31)), 0);
        QCOMPARE(QColor(shape.pixel(24, 24)), QColor(Qt::red));

        GraphicsView view;
        view.setRoiEnabled(1, cursor);
        QCOMPARE(view.cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(view.cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32), shape);
        // With mode 0 the cursor passed in is ignored.
        view.setRoiEnabled(0, cursor);
        QCOMPARE(view.cursor().shape(), Qt::ArrowCursor);
    }

    void toolModeSetsCursor()
    {
        GraphicsView view;
        QCOMPARE(view.cursor().shape(), Qt::ArrowCursor);
        // Without a cursor of its own a tool gets the cross.
        view.setRoiEnabled(3);
        QCOMPARE(view.cursor().shape(), Qt::CrossCursor);
        view.setRoiEnabled(0);
        QCOMPARE(view.cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(view.dragMode(), QGraphicsView::RubberBandDrag);
        QCOMPARE(view.contextMenuPolicy(), Qt::CustomContextMenu);
        // Without tracking, Qt sends moves only while a button is held, and the tool tip with the
        // pixel under the mouse would not follow it.
        QVERIFY(view.hasMouseTracking());
        QCOMPARE(view.alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    }

    void markersAndOutlineFollowVisibility()
    {
        ViewFixture f;
        // With a black ground and the picture hidden, only the markers and the outline can add
        // pixels of the counted colour.
        f.scene.setBackgroundBrush(Qt::black);
        f.picture->setVisible(false);
        QGraphicsRectItem *dots[4] = {f.addDot(0, {100, 100}), f.addDot(1, {900, 100}),
                                      f.addDot(2, {900, 700}), f.addDot(3, {100, 700})};
        // An item without the marker entry; it has to stay visible through both calls.
        QGraphicsRectItem *other = f.scene.addRect(0, 0, 10, 10);
        f.view.setDotVisible(true);
        for (auto *dot : dots)
            QVERIFY(dot->isVisible());
        QVERIFY(other->isVisible());
        // A frame through the four marker positions is 2 * (800 + 600) = 2800 pixels long, so 500
        // leaves room for parts that are covered or blended.
        QVERIFY(outlinePixels(f.view.viewport()->grab().toImage()) > 500);

        f.view.setDotVisible(false);
        for (auto *dot : dots)
            QVERIFY(!dot->isVisible());
        QVERIFY(other->isVisible());
        QCOMPARE(outlinePixels(f.view.viewport()->grab().toImage()), 0);
    }

    // An idle view with markers shown paints once and then rests; moving a marker repaints the
    // outline where it now lies.
    void idleViewStopsRepainting()
    {
        ViewFixture f;
        QGraphicsRectItem *dot = f.addDot(0, {100, 100});
        f.addDot(1, {900, 100});
        f.addDot(2, {900, 700});
        f.addDot(3, {100, 700});
        f.view.setDotVisible(true);
        PaintCounter counter;
        // The filter sits on the viewport, as that is the widget painted, and is installed before
        // the event loop runs again so that the pending paint is counted.
        f.view.viewport()->installEventFilter(&counter);
        // The markers shown are painted (whenever a busy machine gets to it); after that nothing is
        // left to paint.
        QTRY_VERIFY(counter.paints > 0);
        // Lets late paints finish before the count is taken. A view that asks for an update while
        // painting would keep the count rising during the longer wait that follows.
        QTest::qWait(100);
        const int settled = counter.paints;
        QTest::qWait(200);
        QCOMPARE(counter.paints, settled);

        // The marker is moved directly, without telling the view, so the view has to notice by
        // itself and then settle again.
        dot->setPos(300, 300);
        QTRY_VERIFY(counter.paints > settled);
        QTest::qWait(100);
        const int afterMove = counter.paints;
        QTest::qWait(200);
        QCOMPARE(counter.paints, afterMove);
    }
};

QTEST_MAIN(TestGraphicsView)
#include "tst_graphicsview.moc"
