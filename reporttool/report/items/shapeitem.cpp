/*
 * Draws a line, ellipse or rectangle as a report item and registers its creator with the design
 * elements factory. paint() sets up pen, brush and opacity from the item's properties, drawShape()
 * picks the geometry, and the base class then paints over the result. The setters hand the new
 * value to assignProperty, except the brush style's, which does its own comparison and
 * notification.
 */
#include "shapeitem.h"

#include "designelementsfactory.h"
#include "tabulonconstants.h"

#include <QPainter>

namespace Tabulon {

namespace {

// The constant exists for its initializer, which registers the creator during static
// initialization.
const bool shapeItemRegistered = DesignElementsFactory::instance().registerCreator(
    QString::fromLatin1(TypeKey::ShapeItem), {QObject::tr("Shape Item"), QStringLiteral("Item")},
    [](QObject *owner, BaseDesignIntf *parent) -> BaseDesignIntf * {
        return new ShapeItem(owner, parent);
    });

} // namespace

ShapeItem::ShapeItem(QObject *owner, QGraphicsItem *parent)
    : ItemDesignIntf(QString::fromLatin1(TypeKey::ShapeItem), owner, parent)
{
}

BaseDesignIntf *ShapeItem::createInstance(QObject *owner, QGraphicsItem *parent)
{
    return new ShapeItem(owner, parent);
}

void ShapeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    painter->save();
    QPen pen(m_shapeColor, m_lineWidth, m_penStyle);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    QBrush brush(m_shapeBrushColor, m_shapeBrushType);
    // Patterns keep their size and orientation on the device whatever the zoom.
    brush.setTransform(painter->worldTransform().inverted());
    painter->setBrush(brush);
    painter->setBackground(QBrush(Qt::NoBrush));
    // The item's opacity is a percentage while the painter takes 0 to 1: 50 becomes 0.5.
    painter->setOpacity(qreal(opacity()) / 100);
    drawShape(painter);
    // Undoes pen, brush, opacity and render hints, so the base class paints with the painter as it
    // came in.
    painter->restore();
    ItemDesignIntf::paint(painter, option, widget);
}

void ShapeItem::drawShape(QPainter *painter) const
{
    const QRectF r = rect();
    const qreal half = m_lineWidth * 0.5;
    // A stroke is centred on its path, so the rectangle is inset by half the line width to keep
    // the stroke inside the item. At width 4, a 100 by 50 item gives a 96 by 46 path starting at
    // 2,2.
    const QRectF inner = r.adjusted(half, half, -half, -half);
    switch (m_shape) {
    case HorizontalLine:
        painter->drawLine(0, int(r.height() * 0.5), int(r.right()), int(r.height() * 0.5));
        break;
    case VerticalLine:
        painter->drawLine(int(r.width() * 0.5), 0, int(r.width() * 0.5), int(r.height()));
        break;
    case Ellipse:
        painter->setRenderHint(QPainter::Antialiasing);
        painter->drawEllipse(r);
        break;
    case Rectangle:
        if (m_cornerRadius != 0) {
            painter->setRenderHint(QPainter::Antialiasing);
            painter->drawRoundedRect(inner, m_cornerRadius, m_cornerRadius);
        } else {
            // Switched off explicitly, since the painter may arrive with antialiasing on and
            // straight edges would blur.
            painter->setRenderHint(QPainter::Antialiasing, false);
            painter->drawRect(inner);
        }
        break;
    }
}


void ShapeItem::setShapeType(ShapeType value) { assignProperty(m_shape, value, "shape"); }
void ShapeItem::setShapeColor(const QColor &value) { assignProperty(m_shapeColor, value, "shapeColor"); }
void ShapeItem::setShapeBrushColor(const QColor &value) { assignProperty(m_shapeBrushColor, value, "shapeBrushColor"); }
void ShapeItem::setLineWidth(qreal value) { assignProperty(m_lineWidth, value, "lineWidth"); }
void ShapeItem::setPenStyle(Qt::PenStyle value) { assignProperty(m_penStyle, value, "penStyle"); }
void ShapeItem::setCornerRadius(int value) { assignProperty(m_cornerRadius, value, "cornerRadius"); }

void ShapeItem::setShapeBrushType(Qt::BrushStyle value)
{
    // Setting the same style again neither repaints nor notifies.
    if (m_shapeBrushType == value)
        return;
    const Qt::BrushStyle old = m_shapeBrushType;
    m_shapeBrushType = value;
    update();
    notifyPropertyChanged(QStringLiteral("shapeBrush"), QBrush(old), QBrush(value));
}

} // namespace Tabulon
