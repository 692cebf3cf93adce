#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

class QGraphicsView;

namespace Tabulon {

// Ctrl and the mouse wheel zoom a graphics view about the mouse: the scene point under the mouse
// stays under it. An event filter on the view's viewport; a child of the view.
class GraphicsViewZoomer : public QObject
{
    Q_OBJECT

public:
    explicit GraphicsViewZoomer(QGraphicsView *view);

    void setView(QGraphicsView *view);
    QGraphicsView *view() const;

signals:
    void zoomed(double factor);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    void watch(QGraphicsView *view);
    void zoomAboutTarget(double factor);

    QPointer<QGraphicsView> m_view;
    Qt::KeyboardModifiers m_modifiers = Qt::ControlModifier;
    double m_zoomFactorBase = 1.0009;
    QPointF m_targetScenePos;
    QPointF m_targetViewportPos;
};

} // namespace Tabulon
