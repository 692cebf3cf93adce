/*
 * Holds the look of a drawn figure in seven plain fields, read by inline getters and changed
 * through setters defined out of line. paint() overrides the base's painting, and drawShape() is
 * the private const step that takes a painter. Each field is also a Qt property, while opacity has
 * no field here and comes from the base.
 */
#pragma once

#include "itemdesignintf.h"

#include <QColor>

namespace Tabulon {

// One simple figure filling the item's rectangle, with its own pen and brush: a horizontal or a
// vertical line, an ellipse or a (possibly rounded) rectangle. It binds no data and keeps its size.
class ShapeItem : public ItemDesignIntf
{
    Q_OBJECT
    Q_PROPERTY(ShapeType shape READ shapeType WRITE setShapeType)
    Q_PROPERTY(QColor shapeColor READ shapeColor WRITE setShapeColor)
    Q_PROPERTY(QColor shapeBrushColor READ shapeBrushColor WRITE setShapeBrushColor)
    Q_PROPERTY(Qt::BrushStyle shapeBrush READ shapeBrushType WRITE setShapeBrushType)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth)
    Q_PROPERTY(Qt::PenStyle penStyle READ penStyle WRITE setPenStyle)
    Q_PROPERTY(int opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(int cornerRadius READ cornerRadius WRITE setCornerRadius)

public:
    enum ShapeType { HorizontalLine = 0, VerticalLine = 1, Ellipse = 2, Rectangle = 3 };
    // Registers the enum's key names with Qt's meta-object system, so the shape property converts
    // from text such as "Ellipse" as well as from 2.
    Q_ENUM(ShapeType)

    ShapeItem(QObject *owner = nullptr, QGraphicsItem *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override;
    bool drawsDesignFrame() const override { return false; }

    ShapeType shapeType() const { return m_shape; }
    void setShapeType(ShapeType value);
    QColor shapeColor() const { return m_shapeColor; }
    void setShapeColor(const QColor &value);
    QColor shapeBrushColor() const { return m_shapeBrushColor; }
    void setShapeBrushColor(const QColor &value);
    // The property is named shapeBrush, so access by property name must not use shapeBrushType.
    Qt::BrushStyle shapeBrushType() const { return m_shapeBrushType; }
    void setShapeBrushType(Qt::BrushStyle value);
    qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal value);
    Qt::PenStyle penStyle() const { return m_penStyle; }
    void setPenStyle(Qt::PenStyle value);
    int cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(int value);

private:
    void drawShape(QPainter *painter) const;

    ShapeType m_shape = HorizontalLine;
    QColor m_shapeColor = Qt::black;
    QColor m_shapeBrushColor = Qt::black;
    // Qt::NoBrush means no fill, so the black brush color above does not by itself ask for a
    // filled figure.
    Qt::BrushStyle m_shapeBrushType = Qt::NoBrush;
    qreal m_lineWidth = 1.0;
    Qt::PenStyle m_penStyle = Qt::SolidLine;
    int m_cornerRadius = 0;
};

} // namespace Tabulon
