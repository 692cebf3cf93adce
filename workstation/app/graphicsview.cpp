/*
 * Turns mouse input on the page picture into selections, tooltips and signals, and draws the
 * overlays over the scene. A left press stores a start point, moves update the end point, and the
 * release clips the result to the scene and reports it according to the selection mode. The
 * selection is kept in scene coordinates and mapped back to the viewport at each paint, so it
 * stays on the picture when the view scrolls. The corner markers are ordinary scene items
 * recognised by their data values, and their outline is worked out afresh at each paint.
 */
#include "graphicsview.h"

#include <QDebug>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

const char *const horizontalBarStyle =
    "QScrollBar:horizontal {border: none;background: #F5F5F5;height: 10px;margin: 0px 20px 0px 20px;}"
    "QScrollBar::handle:horizontal {background: #CFCFCF;min-width: 20px;}"
    "QScrollBar::add-line:horizontal {border: none;background: none;}"
    "QScrollBar::sub-line:horizontal {border: none;background: none;}";

const char *const verticalBarStyle =
    "QScrollBar:vertical {border: none;background-color: #F5F5F5;width: 10px;margin: 0px 0px 0px 0px;}"
    "QScrollBar::handle:vertical {background-color: #CFCFCF;min-height: 20px;}"
    "QScrollBar::add-line:vertical {height: 0px;subcontrol-position: bottom;subcontrol-origin: margin;}"
    "QScrollBar::sub-line:vertical {height: 0px;subcontrol-position: top;subcontrol-origin: margin;}";

const char *const viewStyle =
    "QGraphicsView{padding:0px;border:0px;background-color:#c0c0c0;}"
    "QGraphicsView QToolTip {font-size: 16px;border:0px solid #404040;padding:1px;color:white;"
    "background-color: #404040;}";

// Markers carry "dot" under data key 0 and their corner number under key 1. An item without data
// gives an empty string here and so does not match.
bool isDot(const QGraphicsItem *item)
{
    return item->data(0).toString() == QLatin1String("dot");
}

// The legacy single-axis wheel delta: the larger of the two angle components.
int legacyDelta(const QWheelEvent *event)
{
    // The sign is kept and a tie goes to y: (120, -30) gives 120, (0, -120) gives -120.
    const QPoint angle = event->angleDelta();
    return qAbs(angle.x()) > qAbs(angle.y()) ? angle.x() : angle.y();
}

} // namespace

GraphicsView::GraphicsView(QWidget *parent)
    : QGraphicsView(parent)
{
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    setCursor(Qt::ArrowCursor);
    // Without tracking, move events arrive only while a button is held, and the tooltip would not
    // follow a hovering mouse.
    setMouseTracking(true);
    setDragMode(QGraphicsView::RubberBandDrag);
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    centerOn(0, 0);
    horizontalScrollBar()->setStyleSheet(QString::fromLatin1(horizontalBarStyle));
    verticalScrollBar()->setStyleSheet(QString::fromLatin1(verticalBarStyle));
    setStyleSheet(QString::fromLatin1(viewStyle));
}

void GraphicsView::setImage(const QImage &image)
{
    m_image = image;
    const QRectF rect = sceneRect();
    // Image pixels per scene unit: an image 4000 wide on a scene 1000 wide gives 4. An empty scene
    // rectangle gives 0 instead of a division by zero. The factors are not renewed when the scene
    // rectangle changes later, so setImage has to be called again then.
    m_factorX = rect.width() > 0 ? image.width() / rect.width() : 0.0;
    m_factorY = rect.height() > 0 ? image.height() / rect.height() : 0.0;
}

void GraphicsView::setRoiEnabled(int mode, const QCursor &cursor)
{
    m_roiMode = mode;
    setCursor(mode != 0 ? cursor : QCursor(Qt::ArrowCursor));
}

QCursor GraphicsView::toolCursor(const QIcon &picture)
{
    // The arms run from 1 to 13 around pixel 7, and the picture takes the 18 by 18 square that
    // starts at (14, 14), so the two don't overlap.
    const int centre = 7;
    QPixmap shape(32, 32);
    shape.fill(Qt::transparent);
    QPainter painter(&shape);
    // Black on a white outline, so the cross shows on dark and light pages alike.
    for (const QPen &pen : {QPen(Qt::white, 3), QPen(Qt::black, 1)}) {
        painter.setPen(pen);
        painter.drawLine(1, centre, 2 * centre - 1, centre);
        painter.drawLine(centre, 1, centre, 2 * centre - 1);
    }
    picture.paint(&painter, QRect(2 * centre, 2 * centre, 32 - 2 * centre, 32 - 2 * centre));
    painter.end();
    return QCursor(shape, centre, centre);
}

void GraphicsView::setDotVisible(bool visible)
{
    m_dotVisible = visible;
    if (scene()) {
        for (QGraphicsItem *item : scene()->items()) {
            if (isDot(item))
                item->setVisible(visible);
        }
    }
    viewport()->update();
}

QPoint GraphicsView::scenePoint(const QPoint &viewportPos) const
{
    return mapToScene(viewportPos).toPoint();
}

void GraphicsView::mousePressEvent(QMouseEvent *event)
{
    // The base class goes first so that scene items get the press. The selection is recorded in
    // every mode; the mode matters only when it is painted and reported.
    QGraphicsView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = scenePoint(event->pos());
    m_roiStart = point;
    m_roiEnd = point;
    m_roiActive = true;
    m_pressed = true;
    emit mouseClicked(point);
}

void GraphicsView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed) {
        m_roiEnd = scenePoint(event->pos());
        viewport()->update();
    }
    QGraphicsView::mouseMoveEvent(event);
    updateToolTip(scenePoint(event->pos()));
}

void GraphicsView::updateToolTip(const QPoint &scenePos)
{
    // An empty text removes the tooltip, so no stale values stay up beside the picture.
    if (!sceneRect().contains(QPointF(scenePos)) || m_image.isNull()) {
        setToolTip(QString());
        return;
    }
    const QColor colour = displayedColour(scenePos);
    // With factors of 4, scene point (250, 100) shows as 1000,400. The position refers to the
    // full-resolution image, the colour to the displayed scene.
    setToolTip(QStringLiteral("坐标：%1,%2\n颜色：rgb(%3,%4,%5)\nHex：%6")
                   .arg(int(scenePos.x() * m_factorX))
                   .arg(int(scenePos.y() * m_factorY))
                   .arg(colour.red())
                   .arg(colour.green())
                   .arg(colour.blue())
                   .arg(colour.name()));
}

// The colour of the picture as displayed: only the one scene pixel under the cursor is rendered,
// so a move over a large zoomed page costs a few microseconds and no page-sized buffer.
QColor GraphicsView::displayedColour(const QPoint &scenePos) const
{
    QImage pixel(1, 1, QImage::Format_RGB888);
    // A new QImage is uninitialised; black is what remains where the scene paints nothing.
    pixel.fill(Qt::black);
    if (scene()) {
        QPainter painter(&pixel);
        scene()->render(&painter, QRectF(0, 0, 1, 1), QRectF(scenePos, QSizeF(1, 1)),
                        Qt::IgnoreAspectRatio);
    }
    return pixel.pixelColor(0, 0);
}

void GraphicsView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressed)
        finishSelection(event->pos());
    // This position is in viewport coordinates, whereas mouseClicked sends scene coordinates.
    if (event->button() == Qt::RightButton)
        emit mouseRightClicked(event->pos());
    QGraphicsView::mouseReleaseEvent(event);
}

void GraphicsView::finishSelection(const QPoint &viewportPos)
{
    // Sent in viewport coordinates and before the selection is judged, so receivers get it even
    // when the selection is dropped below.
    emit mouseReleasePoint(viewportPos);
    m_pressed = false;
    if (scene()) {
        qDebug() << "scene info" << scene()->sceneRect() << scene()->width()
                 << scene()->height();
    }
    m_roiEnd = scenePoint(viewportPos);

    // Normalising lets a drag go in any direction. A click without a drag has no area, intersects
    // nothing and ends below without roiFinished.
    const QRectF drawn = QRectF(QPointF(m_roiStart), QPointF(m_roiEnd)).normalized();
    const QRectF bounds = sceneRect();
    if (!drawn.intersects(bounds)) {
        m_roiActive = false;
        viewport()->update();
        return;
    }
    // The corners of a QRect are inclusive: a drag from (10, 10) to (50, 40) is 40 by 30 and
    // reports (49, 39) as its bottom right.
    const QRect clipped = drawn.intersected(bounds).toRect();
    qDebug() << "graphics roi rect" << clipped;
    // A line keeps its drawn direction and its unclipped ends, which may lie outside the scene; a
    // rectangle is sent clipped, top left first.
    if (m_roiMode == 3)
        emit roiFinished(m_roiStart, m_roiEnd);
    else if (m_roiMode == 1)
        emit roiFinished(clipped.topLeft(), clipped.bottomRight());
    m_roiStart = QPoint();
    m_roiEnd = QPoint();
    m_roiActive = false;
    viewport()->update();
}

void GraphicsView::wheelEvent(QWheelEvent *event)
{
    // The comparison is exact, so Control together with another modifier does not count. The
    // anchor is set before the signal so that a scale applied by a directly connected slot keeps
    // the view's centre in place.
    if (event->modifiers() == Qt::ControlModifier) {
        setTransformationAnchor(QGraphicsView::AnchorViewCenter);
        viewport()->update();
        emit wheelModified(legacyDelta(event));
    }
    QGraphicsView::wheelEvent(event);
}

QPolygon GraphicsView::dotOutline() const
{
    // A corner without a marker stays at (0, 0), the viewport's top left. If two markers share a
    // number, the lower one in the stack wins, since it is visited last.
    QPoint corners[4];
    if (scene()) {
        for (const QGraphicsItem *item : scene()->items(Qt::DescendingOrder)) {
            if (!isDot(item))
                continue;
            const int corner = item->data(1).toInt();
            if (corner >= 0 && corner < 4)
                corners[corner] = mapFromScene(item->pos());
        }
    }
    return QPolygon({corners[0], corners[1], corners[2], corners[3]});
}

void GraphicsView::paintDots(QPainter &painter)
{
    const QPolygon outline = dotOutline();
    painter.setPen(QPen(QColor(0, 251, 255, 255), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // The polygon closes itself from corner 3 to corner 0, so the numbers must run around the page
    // for the sides not to cross.
    painter.drawPolygon(outline, Qt::OddEvenFill);
    if (outline != m_paintedOutline) {
        m_paintedOutline = outline;
        // update() only queues a paint, so calling it from within one does not recurse; the next
        // paint finds an equal outline and stops asking.
        viewport()->update();
    }
}

void GraphicsView::paintSelection(QPainter &painter)
{
    const QPoint start = mapFromScene(m_roiStart);
    const QPoint end = mapFromScene(m_roiEnd);
    // Rectangle and ellipse need ordered corners; the line uses the raw points, since normalising
    // would lose its slope.
    const QRect rect = QRect(start, end).normalized();
    painter.setPen(QPen(Qt::red, 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    switch (m_roiMode) {
    case 1:
        painter.drawRect(rect);
        break;
    case 2:
        painter.drawEllipse(rect);
        break;
    case 3:
        painter.drawLine(start, end);
        break;
    default:
        break;
    }
}

void GraphicsView::paintEvent(QPaintEvent *event)
{
    // The scene is painted first, so the overlays lie on top of it.
    QGraphicsView::paintEvent(event);
    QPainter painter(viewport());
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                           | QPainter::SmoothPixmapTransform);
    // Hiding the markers forgets the outline. An empty polygon never equals one of four points, so
    // showing them again asks for a full repaint.
    if (m_dotVisible)
        paintDots(painter);
    else
        m_paintedOutline = QPolygon();
    if (m_roiActive)
        paintSelection(painter);
}
