// The mosaic canvas under real mouse events (offscreen) and the mosaic window's saving, checked by
// identify and by pixel probes of flat-colour images.
#include "imagemagickhelper.h"
#include "imagesettings.h"
#include "imagetoolstestsupport.h"
#include "mosaicimages.h"
#include "mosaicwidget.h"
#include "uihelper.h"

#include <QApplication>
#include <QDir>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QWindow>
#include <QtTest>

#include <memory>

using namespace ImageToolsTest;

namespace {

// The canvas as an operator meets it: a shown window that gets its mouse through the platform.
struct Canvas
{
    // The window has to be shown and exposed before a test sends input: windowHandle() is null
    // until the widget has a native window, and the mouse helpers below aim at that window. The
    // fixed 1600 x 1200 size leaves room for the empty-canvas points the tests use, such as (1500,
    // 1100).
    Canvas()
    {
        widget.resize(1600, 1200);
        widget.show();
        QTest::qWaitForWindowExposed(&widget);
    }
    // Mouse events go to the QWindow and not to the widget, so Qt itself finds the receiving
    // widget and keeps track of the pressed button, as with real input.
    QWindow *window() { return widget.windowHandle(); }
    void press(QPoint pos) { QTest::mousePress(window(), Qt::LeftButton, {}, pos); }
    void move(QPoint pos) { QTest::mouseMove(window(), pos); }
    void release(QPoint pos) { QTest::mouseRelease(window(), Qt::LeftButton, {}, pos); }
    // The stop halfway gives the widget an intermediate position to handle, so a result that adds
    // up wrongly over several moves, or sticks after an early snap or clamp, shows up. A drag by
    // (-170, 0) passes through (-85, 0) first.
    void drag(QPoint from, QPoint to)
    {
        press(from);
        move(from + (to - from) / 2);
        move(to);
        release(to);
    }
    // A press and release without a move between them: it selects an image without shifting it,
    // which the grip tests rely on before they read view().
    void click(QPoint pos)
    {
        press(pos);
        release(pos);
    }
    // The index is the stacking position, with the topmost image last. A press can raise an image,
    // so the same picture may have another index afterwards.
    QRect rect(int i) const { return widget.items().at(i).rect; }
    // Goes from canvas pixels to view pixels at the present zoom. At zoom 0.2 the rectangle (300,
    // 200, 400 x 300) is expected around (60, 40, 80 x 60). Fetch it again after a zoom, move or
    // resize.
    QRect view(int i) const { return MosaicGeometry::toView(rect(i), widget.zoom()); }
    void wheel(QPoint angle)
    {
        // The pixel delta stays empty and only the angle delta is filled, as a plain mouse wheel
        // reports it. The event is sent straight to the widget, and sendEvent returns only once it
        // has been handled.
        QWheelEvent event(QPointF(10, 10), QPointF(widget.mapToGlobal(QPoint(10, 10))), QPoint(), angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&widget, &event);
    }
    MosaicWidget widget;
};

// Where on the selected image a grip is pressed, in view pixels.
QPoint gripPoint(const QString &grip, const QRect &view)
{
    // QRect's right() and bottom() are the last pixels inside, one less than left plus width or
    // top plus height. A view 80 wide starting at 60 has its right grip at 139, so each point
    // returned still lies on the image.
    const QPoint c = view.center();
    if (grip == "move") return c;
    if (grip == "top-left") return view.topLeft();
    if (grip == "top") return QPoint(c.x(), view.top());
    if (grip == "top-right") return view.topRight();
    if (grip == "right") return QPoint(view.right(), c.y());
    if (grip == "bottom-right") return view.bottomRight();
    if (grip == "bottom") return QPoint(c.x(), view.bottom());
    if (grip == "bottom-left") return view.bottomLeft();
    // The left grip is the fallback, so a misspelt grip name in a data row would silently be
    // tested as "left".
    return QPoint(view.left(), c.y());
}

} // namespace

// Qt Test runs the private slots in declaration order and calls a test once for each row of its
// _data slot, with init() and cleanup() around every row. The first group of tests drives a bare
// canvas, the second the whole window with its dialogs answered by the prompter. All share one
// temporary folder, so files written by one test are still there for the next.
class TestMosaic : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pressOnALowerImageRaisesAndMovesIt();
    void gripsResize_data();
    void gripsResize();
    void cursorShowsTheGrip_data();
    void cursorShowsTheGrip();
    void edgesSnap_data();
    void edgesSnap();
    void limitsKeepTwoPixelsAndTheOrigin_data();
    void limitsKeepTwoPixelsAndTheOrigin();
    void rotationRestoresTheNaturalSize();
    void removeTakesTheSelectedImage();
    void droppedFilesStackAtOnePoint();
    void wheelStepsZoom();
    void unreadableFilesAreReported();

    void listAddsFilesAndDoubleClickPlacesAtTheOrigin();
    void aloneImageSavesAtItsOwnSize();
    void resolutionOfTheSave_data();
    void resolutionOfTheSave();
    void cancellingWritesNothing();
    void emptyCanvasOpensNoDialog();
    void formatsAreWrittenAsNamed_data();
    void formatsAreWrittenAsNamed();
    void wideMosaicSaves();
    void fillAndStacking();
    void transparencyIsKeptWhereTheFormatHoldsIt_data();
    void transparencyIsKeptWhereTheFormatHoldsIt();
    void fillButtonNamesTheColour_data();
    void fillButtonNamesTheColour();
    void failedSaveIsTold();
    void killedSaveLeavesNothingAfterTheNext();

private:
    // With a valid second colour the picture is split into a left and a right half; otherwise
    // callers use it as a picture of one flat colour. The resolution is 300 unless a test says
    // otherwise, which is why most saves are expected at 300.
    QString image(const QString &name, int w, int h, QColor left, QColor right = QColor(), int dpi = 300);
    std::unique_ptr<MosaicImages> window();
    void clickSave(MosaicImages *tool);

    // Lives as long as the test object and is removed with its contents when that is destroyed.
    // Tests reuse names such as red.png with different sizes, so each has to write its own
    // fixtures and not count on earlier ones.
    QTemporaryDir m_dir;
    // Holds the answers queued for dialogs and the record of prompts and toasts. A prompt with no
    // answer queued counts as cancelled, which several tests use on purpose.
    std::unique_ptr<UiHelper::TestPrompter> m_prompter;
};

void TestMosaic::initTestCase()
{
    // A failure here makes Qt Test skip all the tests, since none can work without a folder to
    // write to.
    QVERIFY(m_dir.isValid());
    ImageMagickHelper::initImageLibrary(nullptr);
}

void TestMosaic::init()
{
    // A new prompter for every test and data row, so queued answers and recorded prompts cannot
    // leak from one to the next and tests may count prompts from zero.
    m_prompter = std::make_unique<UiHelper::TestPrompter>();
}

void TestMosaic::cleanup()
{
    // Runs after the test function has returned, so the window, a local of the test, is already
    // gone when the prompter goes.
    m_prompter.reset();
}

QString TestMosaic::image(const QString &name, int w, int h, QColor left, QColor right, int dpi)
{
    const QString path = m_dir.filePath(name);
    // A missing fixture ends the whole run through qFatal, because the checks after it would fail
    // for reasons that have nothing to do with the mosaic.
    if (!writeImage(path, w, h, left, right, dpi))
        qFatal("fixture %s not written", qPrintable(name));
    return path;
}

std::unique_ptr<MosaicImages> TestMosaic::window()
{
    // The folder passed here is the one the file dialogs are later expected to start in.
    auto tool = std::make_unique<MosaicImages>(m_dir.path());
    // At zoom 1 a view point equals a canvas point, so positions given to addImage can be read
    // directly as canvas pixels in the expected sizes. At the starting zoom of 0.2 they would be
    // multiplied by five.
    tool->canvas()->setZoom(1);
    return tool;
}

void TestMosaic::clickSave(MosaicImages *tool)
{
    // The button is found by its visible label, so a change of that text has to be made here too.
    // The tests look at the file and the prompts right after this call, so the dialogs and the
    // writing must all finish inside click().
    for (QPushButton *button : tool->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("保存")) {
            button->click();
            return;
        }
    }
    // QFAIL marks the test as failed but returns only from this helper; the calling test carries
    // on with its next line.
    QFAIL("no save button");
}

void TestMosaic::pressOnALowerImageRaisesAndMovesIt()
{
    // The zoom is left at its initial 0.2 here, so one view pixel is five canvas pixels and the
    // two images, 400 wide each, take up 80 view pixels each.
    Canvas canvas;
    const QString red = image("red.png", 400, 300, Qt::red);
    const QString blue = image("blue.png", 400, 300, Qt::blue);
    canvas.widget.addImage(red, QPoint(0, 0));
    canvas.widget.addImage(blue, QPoint(100, 0)); // canvas (500, 0), on top
    QCOMPARE(canvas.widget.items().last().path, blue);
    // The lower image, away from the upper one.
    canvas.drag(QPoint(20, 20), QPoint(30, 40));
    // The press alone brings red to the end of the list, so it is index 1 from here on and blue is
    // index 0. The drag by (10, 20) view pixels becomes (50, 100) canvas pixels.
    QVERIFY(canvas.widget.hasSelection());
    QCOMPARE(canvas.widget.items().last().path, red);
    QCOMPARE(canvas.rect(1), QRect(50, 100, 400, 300));
    QCOMPARE(canvas.rect(0), QRect(500, 0, 400, 300));
    // It stays on top; an image added now is the selected one.
    canvas.widget.addImage(blue, QPoint(0, 200));
    QCOMPARE(canvas.widget.items().size(), 3);
    // The drop point (0, 200) is canvas (0, 1000). Dragging by 2 view pixels each way adds 10
    // canvas pixels, which gives (10, 1010).
    canvas.drag(QPoint(10, 210), QPoint(12, 212));
    QCOMPARE(canvas.rect(2), QRect(10, 1010, 400, 300));
    // A press on the empty canvas clears the selection and changes nothing.
    canvas.drag(QPoint(1500, 1100), QPoint(1550, 1150));
    // Nothing lies under (1500, 1100), so there is nothing for the drag to carry along; the image
    // that was selected before must stay where it is.
    QVERIFY(!canvas.widget.hasSelection());
    QCOMPARE(canvas.rect(2), QRect(10, 1010, 400, 300));
}

void TestMosaic::gripsResize_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QString>("grip");
    QTest::addColumn<QRect>("expected");
    // The image lies at (300, 200), 400 x 300 canvas pixels; every drag is (30, 20) canvas pixels.
    for (double zoom : {0.2, 1.0}) {
        const QByteArray z = zoom == 1.0 ? "zoom 1: " : "zoom 0.2: ";
        // A move keeps the size, so this row is written with width and height. The resize rows
        // give two corners instead, and those are inclusive: (300, 200) to (699, 499) is 400 x
        // 300. That makes it plain which edges must stay fixed.
        QTest::newRow(z + "move") << zoom << "move" << QRect(330, 220, 400, 300);
        QTest::newRow(z + "top-left") << zoom << "top-left" << QRect(QPoint(330, 220), QPoint(699, 499));
        QTest::newRow(z + "top") << zoom << "top" << QRect(QPoint(300, 220), QPoint(699, 499));
        QTest::newRow(z + "top-right") << zoom << "top-right" << QRect(QPoint(300, 220), QPoint(729, 499));
        // A side grip follows only its own axis. The drag is also 20 pixels down, yet top and
        // bottom have to stay at 200 and 499 while the right edge goes from 699 to 729.
        QTest::newRow(z + "right") << zoom << "right" << QRect(QPoint(300, 200), QPoint(729, 499));
        QTest::newRow(z + "bottom-right") << zoom << "bottom-right" << QRect(QPoint(300, 200), QPoint(729, 519));
        QTest::newRow(z + "bottom") << zoom << "bottom" << QRect(QPoint(300, 200), QPoint(699, 519));
        QTest::newRow(z + "bottom-left") << zoom << "bottom-left" << QRect(QPoint(330, 200), QPoint(699, 519));
        QTest::newRow(z + "left") << zoom << "left" << QRect(QPoint(330, 200), QPoint(699, 499));
    }
}

void TestMosaic::gripsResize()
{
    QFETCH(double, zoom);
    QFETCH(QString, grip);
    QFETCH(QRect, expected);
    Canvas canvas;
    canvas.widget.setZoom(zoom);
    // The position is given in view pixels, so it is scaled down to land on canvas (300, 200) at
    // either zoom: (60, 40) at 0.2 and (300, 200) at 1.
    canvas.widget.addImage(image("page.png", 400, 300, Qt::red), QPoint(int(300 * zoom), int(200 * zoom)));
    QCOMPARE(canvas.rect(0), QRect(300, 200, 400, 300));
    canvas.click(canvas.view(0).center()); // selects it
    const QPoint from = gripPoint(grip, canvas.view(0));
    // At zoom 0.2 the 30 x 20 canvas pixels are a drag of 6 x 4 view pixels. Both divide evenly,
    // so the expected rectangles can be exact at either zoom; a distance that is no multiple of 5
    // would bring in rounding.
    canvas.drag(from, from + QPoint(qRound(30 * zoom), qRound(20 * zoom)));
    QCOMPARE(canvas.rect(0), expected);
}

void TestMosaic::cursorShowsTheGrip_data()
{
    QTest::addColumn<QString>("grip");
    QTest::addColumn<int>("shape");
    QTest::newRow("inside") << "move" << int(Qt::SizeAllCursor);
    // Opposite corners share a diagonal and so a cursor: SizeFDiag runs from top-left to
    // bottom-right, SizeBDiag from top-right to bottom-left.
    QTest::newRow("top-left") << "top-left" << int(Qt::SizeFDiagCursor);
    QTest::newRow("bottom-right") << "bottom-right" << int(Qt::SizeFDiagCursor);
    QTest::newRow("top") << "top" << int(Qt::SizeVerCursor);
    QTest::newRow("bottom") << "bottom" << int(Qt::SizeVerCursor);
    QTest::newRow("top-right") << "top-right" << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom-left") << "bottom-left" << int(Qt::SizeBDiagCursor);
    QTest::newRow("left") << "left" << int(Qt::SizeHorCursor);
    QTest::newRow("right") << "right" << int(Qt::SizeHorCursor);
}

void TestMosaic::cursorShowsTheGrip()
{
    QFETCH(QString, grip);
    QFETCH(int, shape);
    Canvas canvas;
    canvas.widget.setZoom(1);
    canvas.widget.addImage(image("page.png", 400, 300, Qt::red), QPoint(300, 200));
    // The click selects the image first, as the grips are those of the selected image.
    canvas.click(canvas.view(0).center());
    canvas.move(QPoint(1400, 1000)); // away first: a move to where the mouse is is no move
    canvas.move(gripPoint(grip, canvas.view(0)));
    QCOMPARE(int(canvas.widget.cursor().shape()), shape);
    canvas.move(QPoint(1500, 1100));
    // The pointer has left the image, so the cursor must go back to the arrow and not keep the
    // last grip's shape.
    QCOMPARE(int(canvas.widget.cursor().shape()), int(Qt::ArrowCursor));
}

void TestMosaic::edgesSnap_data()
{
    QTest::addColumn<QString>("grip");
    QTest::addColumn<bool>("snapping");
    QTest::addColumn<int>("distance");
    QTest::addColumn<QRect>("expected");
    // The left image covers x 0..399; the right one, 600..999, is dragged 170 pixels left, its
    // left edge to 430, within 50 of the left one's right edge.
    QTest::newRow("move snaps") << "move" << true << 50 << QRect(400, 0, 400, 300);
    // With a move the whole image shifts and stays 400 wide. With a left grip the right edge stays
    // at 999, so snapping to 400 makes the image 600 wide; without snapping it would be 570.
    QTest::newRow("left handle snaps") << "left" << true << 50 << QRect(QPoint(400, 0), QPoint(999, 299));
    QTest::newRow("top-left snaps") << "top-left" << true << 50 << QRect(QPoint(400, 0), QPoint(999, 299));
    QTest::newRow("bottom-left snaps") << "bottom-left" << true << 50 << QRect(QPoint(400, 0), QPoint(999, 299));
    QTest::newRow("move, snapping off") << "move" << false << 50 << QRect(430, 0, 400, 300);
    QTest::newRow("left handle, snapping off") << "left" << false << 50 << QRect(QPoint(430, 0), QPoint(999, 299));
    // Distance 0 has to behave like snapping switched off, even with the switch on.
    QTest::newRow("move, distance 0") << "move" << true << 0 << QRect(430, 0, 400, 300);
    QTest::newRow("bottom-left, distance 0") << "bottom-left" << true << 0 << QRect(QPoint(430, 0), QPoint(999, 299));
    // The dragged edge at 430 is 30 pixels from 400, the first column after the left image. The
    // limit is exclusive: 30 does not catch it and 31 does.
    QTest::newRow("move, distance 30 is not within") << "move" << true << 30 << QRect(430, 0, 400, 300);
    QTest::newRow("move, distance 31 is") << "move" << true << 31 << QRect(400, 0, 400, 300);
}

void TestMosaic::edgesSnap()
{
    QFETCH(QString, grip);
    QFETCH(bool, snapping);
    QFETCH(int, distance);
    QFETCH(QRect, expected);
    Canvas canvas;
    canvas.widget.setZoom(1);
    canvas.widget.setSnapEnabled(snapping);
    canvas.widget.setSnapDistance(distance);
    canvas.widget.addImage(image("left.png", 400, 300, Qt::red), QPoint(0, 0));
    canvas.widget.addImage(image("right.png", 400, 300, Qt::blue), QPoint(600, 0));
    canvas.click(canvas.view(1).center());
    // The drag is purely horizontal, so the top edges stay level at 0 and any change in y would be
    // an error.
    QPoint from = gripPoint(grip, canvas.view(1));
    canvas.drag(from, from - QPoint(170, 0));
    QCOMPARE(canvas.rect(1), expected);
    // The image snapped to must not be moved or resized itself.
    QCOMPARE(canvas.rect(0), QRect(0, 0, 400, 300));
}

void TestMosaic::limitsKeepTwoPixelsAndTheOrigin_data()
{
    QTest::addColumn<QString>("grip");
    QTest::addColumn<QPoint>("by");
    QTest::addColumn<QRect>("expected");
    // One image at (300, 200), 400 x 300, dragged far.
    QTest::newRow("left past the right") << "left" << QPoint(900, 0) << QRect(QPoint(698, 200), QPoint(699, 499));
    // The dragged edge stops two pixels short of crossing the fixed one: with left at 300 the
    // right edge ends at 301. The rectangle never turns inside out, however far the mouse goes.
    QTest::newRow("right past the left") << "right" << QPoint(-900, 0) << QRect(QPoint(300, 200), QPoint(301, 499));
    QTest::newRow("top past the bottom") << "top" << QPoint(0, 700) << QRect(QPoint(300, 498), QPoint(699, 499));
    QTest::newRow("bottom past the top") << "bottom" << QPoint(0, -700) << QRect(QPoint(300, 200), QPoint(699, 201));
    // Both axes are clamped on their own, against the opposite corner (699, 499), leaving 2 x 2
    // pixels.
    QTest::newRow("top-left past both") << "top-left" << QPoint(900, 700) << QRect(QPoint(698, 498), QPoint(699, 499));
    QTest::newRow("bottom-right past both") << "bottom-right" << QPoint(-900, -700) << QRect(QPoint(300, 200), QPoint(301, 201));
    // The image would end at (-200, -200); a move is held at (0, 0) with its size unchanged. The
    // next row has the same drag on a corner grip, where the negative corner is kept.
    QTest::newRow("move past the origin") << "move" << QPoint(-500, -400) << QRect(0, 0, 400, 300);
    QTest::newRow("resize may pass the origin") << "top-left" << QPoint(-500, -400) << QRect(QPoint(-200, -200), QPoint(699, 499));
}

void TestMosaic::limitsKeepTwoPixelsAndTheOrigin()
{
    QFETCH(QString, grip);
    QFETCH(QPoint, by);
    QFETCH(QRect, expected);
    Canvas canvas;
    canvas.widget.setZoom(1);
    canvas.widget.addImage(image("page.png", 400, 300, Qt::red), QPoint(300, 200));
    canvas.click(canvas.view(0).center());
    const QPoint from = gripPoint(grip, canvas.view(0));
    // Some rows end outside the window, at negative coordinates. The moves still reach the canvas
    // because it was pressed first and holds the mouse until the release.
    canvas.drag(from, from + by);
    QCOMPARE(canvas.rect(0), expected);
}

void TestMosaic::rotationRestoresTheNaturalSize()
{
    Canvas canvas;
    canvas.widget.setZoom(1);
    canvas.widget.addImage(image("halves.png", 400, 300, Qt::red, Qt::blue), QPoint(100, 50));
    canvas.widget.rotateSelected(); // nothing selected: nothing turns
    QCOMPARE(canvas.rect(0), QRect(100, 50, 400, 300));
    canvas.click(canvas.view(0).center());
    const QPoint corner = canvas.view(0).bottomRight();
    // Stretches the image from 400 x 300 to 600 x 400, so that the rotation has a changed size to
    // discard.
    canvas.drag(corner, corner + QPoint(200, 100));
    QCOMPARE(canvas.rect(0).size(), QSize(600, 400));
    canvas.widget.rotateSelected();
    // The result is the natural 400 x 300 with its sides swapped, not the stretched 600 x 400
    // turned to 400 x 600. The top-left corner stays at (100, 50).
    QCOMPARE(canvas.rect(0), QRect(100, 50, 300, 400));
    // A quarter turn clockwise: the left (red) half is now on top.
    const QImage turned = canvas.widget.items().first().pixmap.toImage();
    QCOMPARE(turned.size(), QSize(300, 400));
    QVERIFY(near(turned.pixel(150, 10), Qt::red));
    QVERIFY(near(turned.pixel(150, 390), Qt::blue));
}

void TestMosaic::removeTakesTheSelectedImage()
{
    Canvas canvas;
    canvas.widget.setZoom(1);
    const QString red = image("red.png", 100, 100, Qt::red);
    canvas.widget.addImage(red, QPoint(0, 0));
    canvas.widget.addImage(image("blue.png", 100, 100, Qt::blue), QPoint(300, 0));
    // Adding an image does not select it, so this call has nothing to remove and both must remain.
    canvas.widget.removeSelected();
    QCOMPARE(canvas.widget.items().size(), 2);
    // The blue image covers x 300 to 399 and y 0 to 99, so this point selects it and the red one
    // is what is left. After the removal no other image takes over the selection.
    canvas.click(QPoint(350, 50));
    canvas.widget.removeSelected();
    QCOMPARE(canvas.widget.items().size(), 1);
    QCOMPARE(canvas.widget.items().first().path, red);
    QVERIFY(!canvas.widget.hasSelection());
}

void TestMosaic::droppedFilesStackAtOnePoint()
{
    Canvas canvas; // zoom 0.2
    QList<QUrl> urls;
    for (const QString &name : {"one.png", "two.png", "three.png"})
        urls << QUrl::fromLocalFile(image(name, 100 + urls.size() * 10, 80, Qt::green));
    QMimeData data;
    data.setUrls(urls);
    // Drag and drop events are built by hand and sent directly to the widget. The mime data
    // belongs to the test and has to outlive the events, which only point to it.
    QDragEnterEvent enter(QPoint(40, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas.widget, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(40, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas.widget, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(canvas.widget.items().size(), 3);
    for (int i = 0; i < 3; ++i) {
        // View (40, 20) at zoom 0.2 is canvas (200, 100). Every file lands with its top-left
        // corner there, and the list keeps the order of the URLs, so the last file is on top.
        QCOMPARE(canvas.rect(i).topLeft(), QPoint(200, 100));
        QCOMPARE(canvas.widget.items().at(i).path, urls.at(i).toLocalFile());
    }
    // Data without files is not taken.
    QMimeData text;
    text.setText("page");
    QDragEnterEvent refused(QPoint(40, 20), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas.widget, &refused);
    // The event must be turned down on entering, so that text dragged over the canvas is not
    // offered as something to drop.
    QVERIFY(!refused.isAccepted());
}

void TestMosaic::wheelStepsZoom()
{
    Canvas canvas;
    canvas.wheel(QPoint(0, 120));
    // Each step multiplies the zoom, by 1.1 upwards and by 0.9 downwards. One step up and one down
    // therefore does not lead back to the start: 1.1 x 0.9 is 0.99.
    QVERIFY(qFuzzyCompare(canvas.widget.zoom(), 0.2 * 1.1));
    canvas.wheel(QPoint(0, 1)); // the size of the step does not matter
    QVERIFY(qFuzzyCompare(canvas.widget.zoom(), 0.2 * 1.1 * 1.1));
    canvas.wheel(QPoint(0, -120));
    QVERIFY(qFuzzyCompare(canvas.widget.zoom(), 0.2 * 1.1 * 1.1 * 0.9));
    // The vertical part is 0 here, and only a positive vertical angle zooms in; whatever is not
    // above 0 counts as a step out.
    canvas.wheel(QPoint(120, 0)); // sideways zooms out
    QVERIFY(qFuzzyCompare(canvas.widget.zoom(), 0.2 * 1.1 * 1.1 * 0.9 * 0.9));
    // The view follows: an image at canvas (1000, 500) is drawn at the new scale.
    canvas.widget.setZoom(0.5);
    canvas.widget.addImage(image("page.png", 200, 100, Qt::red), QPoint(500, 250));
    QCOMPARE(canvas.rect(0).topLeft(), QPoint(1000, 500));
    const QImage shown = canvas.widget.grab().toImage();
    // At zoom 0.5 the 200 x 100 image fills view x 500 to 599 and y 250 to 299, so x 520 is red
    // and x 620 is the grey of the empty canvas. Drawn unscaled it would reach x 699 and the
    // second probe would be red.
    QVERIFY(near(shown.pixel(520, 270), Qt::red));
    QVERIFY(near(shown.pixel(620, 270), Qt::lightGray));
}

void TestMosaic::unreadableFilesAreReported()
{
    Canvas canvas;
    const QString good = image("good.jpg", 200, 100, Qt::red);
    QFile file(good);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QFile truncated(m_dir.filePath("truncated.jpg"));
    QVERIFY(truncated.open(QIODevice::WriteOnly));
    // Half the bytes keep a valid JPEG header but lose part of the picture. Such a file has to be
    // refused, not shown half decoded.
    truncated.write(bytes.left(bytes.size() / 2));
    truncated.close();
    canvas.widget.addImage(truncated.fileName(), QPoint(0, 0));
    canvas.widget.addImage(m_dir.filePath("missing.png"), QPoint(0, 0));
    canvas.widget.addImage(QString(), QPoint(0, 0));
    QCOMPARE(canvas.widget.items().size(), 0);
    // One warning for each bad path, the empty one included, and no item is left behind by any of
    // them.
    QCOMPARE(m_prompter->prompts().size(), 3);
    for (const UiHelper::PromptRecord &box : m_prompter->prompts()) {
        QCOMPARE(box.title, QStringLiteral("警告"));
        QCOMPARE(box.text, QStringLiteral("ImageMagick读取图片失败！"));
    }
}

void TestMosaic::listAddsFilesAndDoubleClickPlacesAtTheOrigin()
{
    auto tool = window();
    QCOMPARE(tool->windowTitle(), QStringLiteral("图像拼接"));
    const QString red = image("red.png", 30, 20, Qt::red);
    const QString blue = image("blue.png", 30, 20, Qt::blue);
    // Red is given twice on purpose: the list keeps duplicates, so three rows are expected.
    m_prompter->answerPaths({red, blue, red});
    for (QPushButton *button : tool->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("添加图片"))
            button->click();
    const UiHelper::PromptRecord &chooser = m_prompter->prompts().first();
    QCOMPARE(chooser.title, QStringLiteral("选择图片"));
    QCOMPARE(chooser.text, m_dir.path());
    QCOMPARE(chooser.options.join(";;"), QStringLiteral("图片(*.png *.jpg *.jpeg *.bmp *.tif *.tiff)"));
    auto *list = tool->findChild<DragListView *>();
    QVERIFY(list);
    QAbstractItemModel *model = list->model();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("blue.png"));
    // The row shows only the file name; the full path is kept in its own role, and that path is
    // what the canvas item must carry after the double click.
    QCOMPARE(model->index(1, 0).data(Qt::UserRole + 1).toString(), blue);
    QCOMPARE(list->dragDropMode(), QAbstractItemView::DragOnly);
    tool->show();
    // The row's rectangle is needed for the clicks, so the window is shown and laid out before
    // visualRect is asked.
    QVERIFY(QTest::qWaitForWindowExposed(tool.get()));
    const QRect row = list->visualRect(model->index(1, 0));
    // A real double click begins with a full single click, so that is sent first. Only one image
    // may be placed by the pair.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(tool->canvas()->items().size(), 1);
    QCOMPARE(tool->canvas()->items().first().path, blue);
    QCOMPARE(tool->canvas()->items().first().rect, QRect(0, 0, 30, 20));
}

void TestMosaic::aloneImageSavesAtItsOwnSize()
{
    auto tool = window();
    // Placed away from the origin on purpose: the saved picture is cut to the images' bounds, so
    // the offset (100, 50) must not appear as a margin.
    tool->canvas()->addImage(image("page.png", 123, 77, Qt::red), QPoint(100, 50));
    const QString out = m_dir.filePath("alone.png");
    m_prompter->answerPath(out);
    clickSave(tool.get());
    // The string holds width, height, resolution and format, in that order.
    QCOMPARE(identify(out), QStringLiteral("123 77 300 PNG"));
    const QImage saved(out);
    QVERIFY(near(saved.pixel(0, 0), Qt::red));
    // The last pixel of 123 x 77 is (122, 76). Probing both corners shows that there is no border
    // or shift.
    QVERIFY(near(saved.pixel(122, 76), Qt::red));
    QCOMPARE(m_prompter->prompts().first().kind, UiHelper::PromptKind::SaveFileName);
    QCOMPARE(m_prompter->prompts().first().title, QStringLiteral("保存图片"));
    QCOMPARE(m_prompter->prompts().first().text, m_dir.path());
    QCOMPARE(m_prompter->prompts().first().options.first(),
             QStringLiteral("PNG(*.png);;JPG(*.jpg);;BMP(*.bmp);;TIF(*.tif);;TIFF(*.tiff)"));
}

void TestMosaic::resolutionOfTheSave_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("density");
    QTest::newRow("both 300") << 300 << 300 << QStringList() << QString() << "300";
    // With two different resolutions the user is asked, whichever image comes first. The options
    // are sorted before comparing, so their order in the dialog is not laid down here.
    QTest::newRow("200 and 300, 200 chosen") << 200 << 300 << QStringList{"200.0", "300.0"} << "200.0" << "200";
    QTest::newRow("200 and 300, 300 chosen") << 300 << 200 << QStringList{"200.0", "300.0"} << "300.0" << "300";
    // An image without a resolution raises no question: the other one's 150 is taken. If none has
    // one, 300 is the fallback.
    QTest::newRow("one without resolution") << 0 << 150 << QStringList() << QString() << "150";
    QTest::newRow("none has one") << 0 << 0 << QStringList() << QString() << "300";
}

void TestMosaic::resolutionOfTheSave()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QStringList, offered);
    QFETCH(QString, answer);
    QFETCH(QString, density);
    auto tool = window();
    // A resolution of 0 in the row picks a BMP fixture, any other a PNG.
    tool->canvas()->addImage(image(first ? "a.png" : "a.bmp", 50, 40, Qt::red, QColor(), first), QPoint(0, 0));
    tool->canvas()->addImage(image(second ? "b.png" : "b.bmp", 50, 40, Qt::blue, QColor(), second), QPoint(50, 0));
    const QString out = m_dir.filePath("dpi.tif");
    m_prompter->answerPath(out);
    // A text answer is queued only where the question is expected. Together with unanswered()
    // being 0 below, this proves that each queued answer was used.
    if (!answer.isEmpty())
        m_prompter->answerText(answer);
    clickSave(tool.get());
    QCOMPARE(m_prompter->unanswered(), 0);
    const bool asked = m_prompter->prompts().size() == 2;
    QCOMPARE(asked, !offered.isEmpty());
    if (asked) {
        QCOMPARE(m_prompter->prompts().last().kind, UiHelper::PromptKind::ComboText);
        QCOMPARE(m_prompter->prompts().last().title, QStringLiteral("图片存在多DPI,请选择DPI"));
        QStringList options = m_prompter->prompts().last().options;
        options.sort();
        QCOMPARE(options, offered);
    }
    QCOMPARE(identify(out), QStringLiteral("100 40 %1 TIFF").arg(density));
}

void TestMosaic::cancellingWritesNothing()
{
    auto tool = window();
    tool->canvas()->addImage(image("a.png", 50, 40, Qt::red, QColor(), 200), QPoint(0, 0));
    tool->canvas()->addImage(image("b.png", 50, 40, Qt::blue, QColor(), 300), QPoint(50, 0));
    const QString out = m_dir.filePath("cancelled.png");
    m_prompter->answerPath(out);
    // The file name is asked first and the resolution second, so only the second prompt is left
    // without an answer.
    clickSave(tool.get()); // the resolution question is cancelled
    QCOMPARE(m_prompter->prompts().size(), 2);
    clickSave(tool.get()); // the file dialog is cancelled
    QCOMPARE(m_prompter->prompts().size(), 3);
    QVERIFY(!QFile::exists(out));
    // Work folders have names beginning with a dot, so they are listed only with QDir::Hidden.
    // Backing out of the second question must leave none behind.
    QCOMPARE(QDir(m_dir.path()).entryList(QStringList{"*.mosaic*", ".mosaic*"}, QDir::AllEntries | QDir::Hidden),
             QStringList());
    // Cancelling is the user's choice and not a failure, so no message may appear.
    QVERIFY(m_prompter->toasts().isEmpty());
}

void TestMosaic::emptyCanvasOpensNoDialog()
{
    auto tool = window();
    clickSave(tool.get());
    // Not even the file dialog may open, since there is nothing to write.
    QVERIFY(m_prompter->prompts().isEmpty());
}

void TestMosaic::formatsAreWrittenAsNamed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("format");
    QTest::newRow("png") << "out.png" << "PNG";
    QTest::newRow("jpg") << "out.jpg" << "JPEG";
    QTest::newRow("bmp") << "out.bmp" << "BMP";
    QTest::newRow("tif") << "out.tif" << "TIFF";
    QTest::newRow("tiff") << "out.tiff" << "TIFF";
}

void TestMosaic::formatsAreWrittenAsNamed()
{
    QFETCH(QString, name);
    QFETCH(QString, format);
    auto tool = window();
    tool->canvas()->addImage(image("red.png", 60, 40, Qt::red, QColor(), 300), QPoint(0, 0));
    tool->canvas()->addImage(image("blue.png", 60, 40, Qt::blue, QColor(), 300), QPoint(60, 0));
    const QString out = m_dir.filePath(name);
    // Clears away an earlier file of that name, so that the checks below can only pass on what
    // this save has written.
    QFile::remove(out);
    m_prompter->answerPath(out);
    clickSave(tool.get());
    QCOMPARE(identify(out), QStringLiteral("120 40 300 %1").arg(format));
    const QImage saved(out);
    // The probes lie well away from the seam at x 60 and allow a small difference, since JPEG
    // changes colours slightly and blurs across edges.
    QVERIFY(near(saved.pixel(10, 20), Qt::red));
    QVERIFY(near(saved.pixel(110, 20), Qt::blue));
    QVERIFY(m_prompter->toasts().isEmpty());
}

void TestMosaic::wideMosaicSaves()
{
    auto tool = window();
    tool->canvas()->addImage(image("wide1.png", 9000, 60, Qt::red), QPoint(0, 0));
    // Starts exactly where the first image ends, giving 18000 x 60 without a gap. A JPEG side can
    // be at most 65535 pixels, which limits how far this test could be widened.
    tool->canvas()->addImage(image("wide2.png", 9000, 60, Qt::blue), QPoint(9000, 0));
    const QString out = m_dir.filePath("wide.jpg");
    m_prompter->answerPath(out);
    clickSave(tool.get());
    QVERIFY(m_prompter->toasts().isEmpty());
    QCOMPARE(identify(out), QStringLiteral("18000 60 300 JPEG"));
}

void TestMosaic::fillAndStacking()
{
    auto tool = window();
    tool->canvas()->addImage(image("red.png", 100, 100, Qt::red), QPoint(0, 0));
    tool->canvas()->addImage(image("blue.png", 100, 100, Qt::blue), QPoint(50, 50));
    tool->canvas()->addImage(image("far.png", 100, 100, Qt::red), QPoint(300, 0));
    QPushButton *fill = nullptr;
    // The fill button has no fixed label: its text is the present colour, so it is recognised by
    // the "rgba(" prefix, which it keeps after a change.
    for (QPushButton *button : tool->findChildren<QPushButton *>())
        if (button->text().startsWith("rgba("))
            fill = button;
    QVERIFY(fill);
    QCOMPARE(fill->text(), QStringLiteral("rgba(0,0,0,0)"));
    m_prompter->answerColour(QColor(0, 255, 0));
    fill->click();
    QCOMPARE(m_prompter->prompts().last().title, QStringLiteral("选择填充颜色"));
    const QString out = m_dir.filePath("filled.png");
    m_prompter->answerPath(out);
    clickSave(tool.get());
    // The bounds reach from 0 to 400 across, because of the far image, and from 0 to 150 down,
    // because of the blue one.
    QCOMPARE(identify(out), QStringLiteral("400 150 300 PNG"));
    const QImage saved(out);
    QVERIFY(near(saved.pixel(20, 20), Qt::red));
    QVERIFY(near(saved.pixel(75, 75), Qt::blue)); // the upper image where both lie
    QVERIFY(near(saved.pixel(200, 20), Qt::green)); // where no picture lies
    // Below the red image, which ends at y 99, and left of the blue one, which begins at x 50.
    QVERIFY(near(saved.pixel(20, 140), Qt::green));
    QVERIFY(near(saved.pixel(350, 50), Qt::red));
    // The default fill is transparent black, which a PNG keeps.
    m_prompter->answerColour(QColor(Qt::transparent));
    fill->click();
    m_prompter->answerPath(out);
    clickSave(tool.get());
    const QImage clear(out);
    QVERIFY(clear.hasAlphaChannel());
    // PNG is lossless, so these two compare exactly, alpha included, where the probes above allow
    // a tolerance.
    QCOMPARE(clear.pixel(200, 20), qRgba(0, 0, 0, 0));
    QCOMPARE(clear.pixel(20, 20), qRgb(255, 0, 0));
}

namespace {

// "r g b a" (0 to 255) of one pixel of a file as ImageMagick's convert reads it; a file without
// an alpha channel reads alpha 255.
QString probe(const QString &path, int x, int y)
{
    QProcess convert;
    // The pixel as an fx expression, for example p{96,16}. The single arg() call further down puts
    // it into all four channel expressions, since arg() replaces every %1 at once.
    const QString at = QStringLiteral("p{%1,%2}").arg(x).arg(y);
    // The program is started without a shell, so the braces, brackets and parentheses reach
    // convert unchanged and need no quoting. The info: output prints the formatted text instead of
    // writing a picture.
    convert.start(QStringLiteral("convert"),
                  {path, QStringLiteral("-format"),
                   QStringLiteral("%[fx:round(255*%1.r)] %[fx:round(255*%1.g)] %[fx:round(255*%1.b)] "
                                  "%[fx:round(255*%1.a)]").arg(at),
                   QStringLiteral("info:")});
    // Also false when convert cannot be started. The text returned then fails the comparison and
    // shows up in the test output.
    if (!convert.waitForFinished(60000))
        return QStringLiteral("<convert did not end>");
    return QString::fromUtf8(convert.readAllStandardOutput()).trimmed();
}

QString channelsOf(const QString &path)
{
    // Inside this function the process hides the helper function of the same name. If the program
    // fails, the result is empty and the comparison with "srgba" or "srgb" does not hold.
    QProcess identify;
    identify.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%[channels]"), path});
    identify.waitForFinished(60000);
    return QString::fromUtf8(identify.readAllStandardOutput()).trimmed();
}

} // namespace

// Uncovered parts of a PNG or TIFF are the fill colour with its alpha (by default transparent
// black), also under the settings' JPEG compression of colour TIFF pages; a JPEG or BMP takes the
// fill without its alpha. Read back by ImageMagick's convert.
void TestMosaic::transparencyIsKeptWhereTheFormatHoldsIt_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<int>("tiffColour");
    QTest::addColumn<QString>("uncovered");
    QTest::addColumn<QString>("channels");
    // An invalid colour means that the fill button is not touched, so the window's own default is
    // tested. The expected text gives red, green, blue and alpha from 0 to 255.
    QTest::newRow("png, default fill") << "a.png" << QColor() << 12 << "0 0 0 0" << "srgba";
    // The red must come back as 255 beside alpha 128. A value near 128 would mean that the colour
    // had been multiplied by its alpha on the way.
    QTest::newRow("png, half red") << "b.png" << QColor(255, 0, 0, 128) << 12 << "255 0 0 128" << "srgba";
    QTest::newRow("tif, default fill, JPEG setting") << "c.tif" << QColor() << 12 << "0 0 0 0" << "srgba";
    QTest::newRow("tiff, half red, JPEG setting") << "d.tiff" << QColor(255, 0, 0, 128) << 12 << "255 0 0 128"
                                                 << "srgba";
    QTest::newRow("tif, half red, LZW setting") << "e.tif" << QColor(255, 0, 0, 128) << 15 << "255 0 0 128"
                                               << "srgba";
    // Transparent black without its alpha is plain black, so the gaps of a JPEG turn black by
    // default.
    QTest::newRow("jpg, default fill") << "f.jpg" << QColor() << 12 << "0 0 0 255" << "srgb";
    QTest::newRow("jpg, half red") << "g.jpg" << QColor(255, 0, 0, 128) << 12 << "254 0 0 255" << "srgb";
    QTest::newRow("bmp, half red") << "h.bmp" << QColor(255, 0, 0, 128) << 12 << "255 0 0 255" << "srgb";
    // A format that can hold alpha does not get a channel it has no use for: with an opaque fill
    // and opaque images the PNG is expected as plain srgb.
    QTest::newRow("png, opaque green") << "i.png" << QColor(0, 255, 0) << 12 << "0 255 0 255" << "srgb";
}

void TestMosaic::transparencyIsKeptWhereTheFormatHoldsIt()
{
    QFETCH(QString, name);
    QFETCH(QColor, fill);
    QFETCH(int, tiffColour);
    QFETCH(QString, uncovered);
    QFETCH(QString, channels);
    // The compression settings are shared by the whole program, so a copy is kept to put back
    // afterwards.
    stCompressionSettings settings = ImageSettings::compression();
    const stCompressionSettings before = settings;
    settings.tifColor = tiffColour;
    ImageSettings::setCompression(settings);
    auto tool = window();
    tool->canvas()->addImage(image("blue64.png", 64, 64, Qt::blue), QPoint(0, 0));
    tool->canvas()->addImage(image("white64.png", 64, 64, Qt::white), QPoint(128, 32));
    if (fill.isValid()) {
        m_prompter->answerColour(fill);
        for (QPushButton *button : tool->findChildren<QPushButton *>())
            if (button->text().startsWith("rgba("))
                button->click();
    }
    const QString out = m_dir.filePath(name);
    m_prompter->answerPath(out);
    clickSave(tool.get());
    // Restored directly after the save and before the first check, because a failing QVERIFY or
    // QCOMPARE returns from the function and would leave the changed setting to later tests.
    ImageSettings::setCompression(before);
    QVERIFY(m_prompter->toasts().isEmpty());
    // The format is left off, as the rows differ in it. Blue covers 0 to 63 both ways and white
    // begins at (128, 32), so the bounds are 192 x 96.
    QCOMPARE(identify(out).section(' ', 0, 2), QStringLiteral("192 96 300"));
    QCOMPARE(channelsOf(out), channels);
    // Beside and below the images, where none lies.
    const QString read = probe(out, 96, 16);
    // JPEG is lossy, so each channel may be off by up to 3. The other formats have to match
    // exactly.
    if (name.endsWith(".jpg")) {
        const QStringList parts = read.split(' ');
        const QStringList wanted = uncovered.split(' ');
        QCOMPARE(parts.size(), 4);
        for (int i = 0; i < 4; ++i)
            QVERIFY2(qAbs(parts[i].toInt() - wanted[i].toInt()) <= 3, qPrintable(read));
    } else {
        QCOMPARE(read, uncovered);
        // This point is below the blue image, the first one between the two images; together they
        // show that the fill reaches both kinds of gap.
        QCOMPARE(probe(out, 20, 90), uncovered);
        // Where an image lies it shows, opaque.
        QCOMPARE(probe(out, 20, 20), QStringLiteral("0 0 255 255"));
        QCOMPARE(probe(out, 160, 60), QStringLiteral("255 255 255 255"));
    }
}

void TestMosaic::fillButtonNamesTheColour_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("text");
    // The alpha is written as a fraction with six significant digits: 128 / 255 is 0.501961. Full
    // opacity is written as 1.
    QTest::newRow("half transparent") << QColor(10, 20, 30, 128) << "rgba(10,20,30,0.501961)";
    QTest::newRow("opaque") << QColor(255, 0, 0, 255) << "rgba(255,0,0,1)";
    // An invalid colour is what a cancelled colour dialog gives. The button then shows transparent
    // black.
    QTest::newRow("cancelled") << QColor() << "rgba(0,0,0,0)";
}

void TestMosaic::fillButtonNamesTheColour()
{
    QFETCH(QColor, colour);
    QFETCH(QString, text);
    auto tool = window();
    QPushButton *fill = nullptr;
    for (QPushButton *button : tool->findChildren<QPushButton *>())
        if (button->text().startsWith("rgba("))
            fill = button;
    QVERIFY(fill);
    m_prompter->answerColour(colour);
    fill->click();
    QCOMPARE(fill->text(), text);
    // The colour itself is kept in a property of the button, next to the text. It has to hold the
    // exact QColor, as the rounded text could not give it back.
    QCOMPARE(fill->property("color").value<QColor>(), colour.isValid() ? colour : QColor(Qt::transparent));
}

void TestMosaic::failedSaveIsTold()
{
    auto tool = window();
    tool->canvas()->addImage(image("red.png", 60, 40, Qt::red), QPoint(0, 0));
    // A folder stands where the file would go: nothing can replace it.
    const QString out = m_dir.filePath("taken.png");
    // The folder is given a child so that it is not empty and cannot simply be removed to make
    // way. It stays in the shared folder after the test, so no other test should save as
    // taken.png.
    QVERIFY(QDir().mkpath(out + "/inside"));
    m_prompter->answerPath(out);
    clickSave(tool.get());
    QCOMPARE(m_prompter->toasts().size(), 1);
    QCOMPARE(m_prompter->toasts().first().message, QStringLiteral("图像保存失败"));
    QCOMPARE(m_prompter->toasts().first().textColor, QStringLiteral("#FF0000"));
    // The failed save must leave what was at the destination untouched.
    QVERIFY(QFileInfo(out + "/inside").isDir());
    // A folder that does not exist.
    m_prompter->answerPath(m_dir.filePath("no/such/folder/out.png"));
    clickSave(tool.get());
    // Each failure gives its own message, so the count goes from 1 to 2. The listing after it
    // shows that the failed saves cleaned up their work folders.
    QCOMPARE(m_prompter->toasts().size(), 2);
    QCOMPARE(QDir(m_dir.path()).entryList(QStringList{".mosaic*"}, QDir::AllEntries | QDir::Hidden), QStringList());
}

// A save killed on the way leaves its work folder beside the destination: the next save there
// removes it.
void TestMosaic::killedSaveLeavesNothingAfterTheNext()
{
    // A folder of its own, so that the listing at the end can demand exactly one entry.
    const QString folder = m_dir.filePath("killed");
    // Imitates the leftover of an interrupted save: a hidden folder with the .mosaic- prefix and a
    // half-written file in it. The cleaning goes by the folder's name, so a changed prefix has to
    // be changed here as well.
    QVERIFY(QDir().mkpath(folder + "/.mosaic-Ab12Cd"));
    QFile draft(folder + "/.mosaic-Ab12Cd/out.png");
    QVERIFY(draft.open(QIODevice::WriteOnly));
    draft.write("half a mosaic");
    draft.close();
    auto tool = window();
    tool->canvas()->addImage(image("green.png", 60, 40, Qt::green), QPoint(0, 0));
    m_prompter->answerPath(folder + "/out.png");
    clickSave(tool.get());
    QCOMPARE(identify(folder + "/out.png"), QStringLiteral("60 40 300 PNG"));
    // Hidden entries are listed too, since the leftover's name begins with a dot; the entries "."
    // and ".." have to be left out for the comparison with one name to hold.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"out.png"});
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestMosaic)
#include "tst_mosaic.moc"
