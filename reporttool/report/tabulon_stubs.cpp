// Members of existing classes whose behaviour lands with later work (the mouse, keyboard and
// context-menu handling of design objects and the painting of their markers). Each stub does
// nothing visible; this file shrinks as that work lands.
#include "basedesignintf.h"

#include <QGraphicsSceneEvent>

namespace Tabulon {

void Marker::paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) {}

void SelectionMarker::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    QGraphicsItem::hoverMoveEvent(event);
}

void SelectionMarker::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem::mousePressEvent(event);
}

void SelectionMarker::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem::mouseMoveEvent(event);
}

void SelectionMarker::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem::mouseReleaseEvent(event);
}

void SelectionMarker::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem::mouseDoubleClickEvent(event);
}

void BaseDesignIntf::moveRight() {}
void BaseDesignIntf::moveLeft() {}
void BaseDesignIntf::moveDown() {}
void BaseDesignIntf::moveUp() {}
void BaseDesignIntf::sizeRight() {}
void BaseDesignIntf::sizeLeft() {}
void BaseDesignIntf::sizeUp() {}
void BaseDesignIntf::sizeDown() {}
void BaseDesignIntf::addContextMenuActions(QMenu *) {}
void BaseDesignIntf::handleContextMenuAction(QAction *) {}
void BaseDesignIntf::onChangeGeometryTimeOut() {}

void BaseDesignIntf::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    event->ignore();
}

void BaseDesignIntf::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    QGraphicsItem::hoverEnterEvent(event);
}

void BaseDesignIntf::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    QGraphicsItem::hoverMoveEvent(event);
}

void BaseDesignIntf::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    QGraphicsItem::hoverLeaveEvent(event);
}

void BaseDesignIntf::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem::mousePressEvent(event);
}

void BaseDesignIntf::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem::mouseMoveEvent(event);
}

void BaseDesignIntf::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem::mouseReleaseEvent(event);
}

void BaseDesignIntf::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem::mouseDoubleClickEvent(event);
}

QVariant BaseDesignIntf::itemChange(GraphicsItemChange change, const QVariant &value)
{
    return QGraphicsItem::itemChange(change, value);
}

} // namespace Tabulon
