#pragma once

#include <QCursor>
#include <QGraphicsView>
#include <QImage>
#include <QPoint>
#include <QPolygon>
#include <QRect>

class QIcon;
class QKeyEvent;

// The central image view of the main window. The image code fills the scene with the page picture
// and the corner markers; the view adds the operator's mouse work on that picture: a tooltip with the
// full-resolution pixel and the displayed colour, a left-button selection (rectangle, ellipse, line)
// reported in scene coordinates, the dotted outline of the four corner markers, and a signal on
// Control + wheel. It applies no scaling itself: the main window keeps the display scale.
class GraphicsView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit GraphicsView(QWidget *parent = nullptr);

    // Keeps a copy of the full-resolution image; the scene rectangle must already be the
    // displayed picture's, since the pixel factors are taken from it.
    void setImage(const QImage &image);

    // 0 none, 1 rectangle, 2 ellipse, 3 line. A drawing mode shows the cursor given (the cross
    // unless a tool has one of its own); mode 0 shows the arrow.
    void setRoiEnabled(int mode, const QCursor &cursor = QCursor(Qt::CrossCursor));

    // The cursor of a drawing tool: a cross whose centre is the hot spot, with the tool's picture
    // below and to its right.
    static QCursor toolCursor(const QIcon &picture);

    // Shows or hides every scene item marked "dot" and their dotted outline.
    void setDotVisible(bool visible);

signals:
    void wheelModified(int delta);
    void mouseMovePoint(QPoint point);
    void mouseClicked(QPoint point);
    void mouseRightClicked(QPoint point);
    void mouseDoubleClick(QPoint point);
    void keyPress(QKeyEvent *event);
    void mouseReleasePoint(QPoint point);
    void roiRectFinished(QRect rect);
    void roiFinished(QPoint start, QPoint end);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPoint scenePoint(const QPoint &viewportPos) const;
    void updateToolTip(const QPoint &scenePos);
    QColor displayedColour(const QPoint &scenePos) const;
    void finishSelection(const QPoint &viewportPos);
    QPolygon dotOutline() const;
    void paintDots(QPainter &painter);
    void paintSelection(QPainter &painter);

    int m_roiMode = 0;
    bool m_pressed = false;
    bool m_dotVisible = false;
    bool m_roiActive = false;
    QPoint m_roiStart;
    QPoint m_roiEnd;
    QImage m_image;
    double m_factorX = 0.0;
    double m_factorY = 0.0;
    // The outline last painted, in viewport coordinates: a paint that finds the markers elsewhere
    // (a marker dragged, the view scrolled) asks once for a whole repaint, so the overlay follows
    // the scene without repainting in a loop.
    QPolygon m_paintedOutline;
};
