#pragma once
// Real mouse events for a page scene: a shown view over the scene, and presses, moves with the
// button held, releases, hovers and text drops sent to its viewport at scene positions.

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QtTest>

#include <memory>

namespace SceneInput {

// One scene unit a pixel, the scene's top left at the viewport's top left.
inline std::unique_ptr<QGraphicsView> showView(QGraphicsScene *scene, const QRectF &area)
{
    auto view = std::make_unique<QGraphicsView>(scene);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFrameShape(QFrame::NoFrame);
    view->setMouseTracking(true);
    view->setSceneRect(area);
    view->resize(int(area.width()), int(area.height()));
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        qWarning("view not exposed");
    view->setSceneRect(area);
    return view;
}

inline QPoint at(QGraphicsView *view, QPointF scenePos)
{
    return view->mapFromScene(scenePos);
}

inline void press(QGraphicsView *view, QPointF scenePos, Qt::KeyboardModifiers modifiers = {},
                  Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(view->viewport(), button, modifiers, at(view, scenePos));
}

inline void release(QGraphicsView *view, QPointF scenePos, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, modifiers, at(view, scenePos));
}

// A move with the given buttons held (none: a hover).
inline void move(QGraphicsView *view, QPointF scenePos, Qt::MouseButtons buttons = Qt::LeftButton)
{
    const QPoint local = at(view, scenePos);
    QMouseEvent event(QEvent::MouseMove, local, view->viewport()->mapToGlobal(local), Qt::NoButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &event);
}

// Waits out the delay after a press that arms dragging.
inline void waitForArming()
{
    QTest::qWait(260);
}

// A drag from one scene point to another through a middle point, waiting for the arming first.
inline void drag(QGraphicsView *view, QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = {})
{
    press(view, from, modifiers);
    waitForArming();
    move(view, (from + to) / 2);
    move(view, to);
    release(view, to, modifiers);
}

// A drag from the data browser dropped on the view at a scene point.
inline void dropText(QGraphicsView *view, QPointF scenePos, const QString &text)
{
    QMimeData data;
    data.setText(text);
    const QPoint local = at(view, scenePos);
    QDragEnterEvent enter(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QDropEvent drop(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
}

} // namespace SceneInput
