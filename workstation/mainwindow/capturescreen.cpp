/*
 * Grabs the desktop once, then lets the operator cut a rectangle out of that still picture. A left
 * press sets one corner, and moves set the other and ask for a repaint. The cut itself is made
 * while painting, so release and Return hand out what the last paint left in m_selection. Escape
 * hands out an empty picture instead, and all three ways close the window.
 */
#include "capturescreen.h"

#include "screengrab.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

CaptureScreen::CaptureScreen(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowState(Qt::WindowFullScreen | Qt::WindowActive);
    m_screen = vorn::grabDesktop();
}

// Both corners may be dragged either way; a zero extent still selects one pixel.
QRect CaptureScreen::selectionRect() const
{
    // A drag from (300, 200) to (100, 250) gives x 100, y 200, width 200 and height 50.
    const int width = qMax(1, qAbs(m_end.x() - m_start.x()));
    const int height = qMax(1, qAbs(m_end.y() - m_start.y()));
    return QRect(qMin(m_start.x(), m_end.x()), qMin(m_start.y(), m_end.y()), width, height);
}

void CaptureScreen::paintEvent(QPaintEvent *)
{
    m_painter.begin(this);
    m_painter.drawPixmap(0, 0, m_screen);
    m_painter.fillRect(rect(), QColor(0, 0, 0, 100));
    if (m_pressed) {
        const QRect area = selectionRect();
        // Cut from the untouched grab, so neither the dimming nor the blue frame gets into the
        // picture.
        m_selection = m_screen.copy(area);
        m_painter.drawPixmap(area.topLeft(), m_selection);
        m_painter.setPen(QPen(Qt::blue, 1, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
        m_painter.drawRect(area);
    }
    m_painter.end();
}

void CaptureScreen::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_start = event->pos();
    }
    QWidget::mousePressEvent(event);
}

void CaptureScreen::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse tracking also delivers moves with no button down; these must not shift the corner.
    if (m_pressed) {
        m_end = event->pos();
        update();
    }
}

void CaptureScreen::mouseReleaseEvent(QMouseEvent *event)
{
    m_end = event->pos();
    m_pressed = false;
    emit signalCompleteCature(m_selection);
    QTimer::singleShot(50, this, &QWidget::close);
}

void CaptureScreen::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        emit signalCompleteCature(QPixmap());
        close();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit signalCompleteCature(m_selection);
        close();
        break;
    default:
        break;
    }
}
