/*
 * Moves over the viewport record a target: a viewport position and the scene point beneath it. A
 * wheel turn with exactly the set modifiers scales the view about that target and emits the
 * factor. Moves still reach the view, while a turn that zooms is consumed, so it does not scroll
 * too.
 */
#include "graphicsviewzoomer.h"

#include <QApplication>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace Tabulon {

GraphicsViewZoomer::GraphicsViewZoomer(QGraphicsView *view) : QObject(view)
{
    watch(view);
}

QGraphicsView *GraphicsViewZoomer::view() const
{
    return m_view;
}

void GraphicsViewZoomer::watch(QGraphicsView *view)
{
    m_view = view;
    if (!view)
        return;
    view->viewport()->installEventFilter(this);
    // Without tracking, moves arrive only while a button is held and the target goes stale.
    view->setMouseTracking(true);
}

void GraphicsViewZoomer::setView(QGraphicsView *view)
{
    if (view == m_view)
        return;
    if (m_view)
        m_view->viewport()->removeEventFilter(this);
    watch(view);
}

void GraphicsViewZoomer::zoomAboutTarget(double factor)
{
    m_view->scale(factor, factor);
    m_view->centerOn(m_targetScenePos);
    const QPointF viewportCentre(m_view->viewport()->width() * 0.5,
                                 m_view->viewport()->height() * 0.5);
    // In an 800 by 600 viewport with the target at (500, 300), the offset is (100, 0): centring on
    // viewport point (300, 300) puts the target back at 500.
    const QPointF offset = m_targetViewportPos - viewportCentre;
    const QPointF centre = m_view->mapFromScene(m_targetScenePos) - offset;
    m_view->centerOn(m_view->mapToScene(centre.toPoint()));
}

bool GraphicsViewZoomer::eventFilter(QObject *, QEvent *event)
{
    if (!m_view)
        return false;
    if (event->type() == QEvent::MouseMove) {
        const QPointF position = static_cast<QMouseEvent *>(event)->localPos();
        const QPointF moved = m_targetViewportPos - position;
        // Jitter of up to 5 pixels keeps the target, so successive turns share one anchor.
        if (qAbs(moved.x()) > 5 || qAbs(moved.y()) > 5) {
            m_targetViewportPos = position;
            m_targetScenePos = m_view->mapToScene(position.toPoint());
        }
        return false;
    }
    if (event->type() != QEvent::Wheel)
        return false;
    const auto *wheel = static_cast<QWheelEvent *>(event);
    const int angle = wheel->angleDelta().y();
    if (QApplication::keyboardModifiers() != m_modifiers || angle == 0)
        return false;
    // An angle of 120 gives about 1.114, and -120 its inverse, about 0.898.
    const double factor = std::pow(m_zoomFactorBase, angle);
    zoomAboutTarget(factor);
    emit zoomed(factor);
    return true;
}

} // namespace Tabulon
