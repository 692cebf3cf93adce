/*
 * Gives report items their shared geometry, alignment, borders, background and unit conversion,
 * plus the marker items tied to them. Lengths are in tenths of a millimetre; m_rect carries the
 * size, while pos() carries the place in the parent. Property setters store a value and in general
 * repaint and announce it, staying quiet while isLoading() is true. A new width goes through
 * setGeometry(), which refreshes handles and marker, then through updateItemAlign(), which places
 * the item against its parent. Painting picks the design frame or the border lines by item mode
 * and adds the shadow last. Text expansion is handed to the shared ScriptEngineManager.
 */
#include "basedesignintf.h"

#include "datasourcemanager.h"
#include "designelementsfactory.h"
#include "pagedesignintf.h"
#include "pageitemdesignintf.h"
#include "reporthelpers.h"
#include "reportsettings.h"
#include "scriptenginemanager.h"

#include <QGraphicsScene>
#include <QLinearGradient>
#include <QMetaProperty>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace Tabulon {

namespace {

// Internal lengths are tenths of a millimetre, so an inch is 25.4 * 10 = 254 of them.
constexpr qreal unitsPerMillimetre = 10;
constexpr qreal unitsPerInch = 254;
constexpr qreal shadowSize = 6;
constexpr qreal designFrameOpacity = 0.5;
constexpr qreal emptyPatternOpacity = 0.1;

// The mode is a set of bits: either the design bit or the edit bit is enough.
bool interactive(int mode)
{
    return mode & (DesignMode | EditMode);
}

BaseDesignIntf *designParent(const QGraphicsItem *item)
{
    return designObjectOf(item->parentItem());
}

// Moves a line across its length so that it covers whole device pixels at the painter's zoom:
// without this a one-pixel border smears over two pixel rows.
QLineF alignedToDevicePixels(const QPainter *painter, const QLineF &line)
{
    // The line is moved in device coordinates, where pixel rows are whole numbers, and then mapped
    // back. A transform without an inverse offers no way back, so the line is returned unchanged.
    const QTransform world = painter->worldTransform();
    bool invertible = false;
    const QTransform back = world.inverted(&invertible);
    if (!invertible)
        return line;
    // Any line that is not horizontal is treated as vertical: its two x values become one. Slanted
    // lines must not be passed in.
    const bool horizontal = qFuzzyCompare(line.y1(), line.y2());
    const qreal penWidth = qMax<qreal>(1, painter->pen().widthF());
    const QPointF across = horizontal ? QPointF(0, penWidth) : QPointF(penWidth, 0);
    // Subtracting the mapped origin removes the translation, and the length of what remains is the
    // pen's thickness on the device even when the painter is rotated.
    const QPointF mapped = world.map(across) - world.map(QPointF(0, 0));
    const qreal deviceWidth = std::hypot(mapped.x(), mapped.y());
    // The thickness is rounded to whole pixels and is at least one: 1.4 gives 1, 1.5 gives 2, 0.2
    // gives 1.
    const int pixels = qMax(1, int(std::floor(deviceWidth + 0.5)));

    QPointF p1 = world.map(line.p1());
    QPointF p2 = world.map(line.p2());
    const qreal v = horizontal ? (p1.y() + p2.y()) / 2 : (p1.x() + p2.x()) / 2;
    // An odd thickness has to be centred in the middle of a pixel, an even one on the boundary
    // between two. For v = 10.3 a one-pixel line goes to 10.5 and fills row 10, and a two-pixel
    // line goes to 10 and fills rows 9 and 10.
    const qreal snapped = pixels % 2 ? std::floor(v) + 0.5 : std::round(v);
    if (horizontal) {
        p1.setY(snapped);
        p2.setY(snapped);
    } else {
        p1.setX(snapped);
        p2.setX(snapped);
    }
    // The painter applies its world transform again when it draws, so the snapped points are
    // returned in the painter's own coordinates.
    return QLineF(back.map(p1), back.map(p2));
}

void drawAlignedLine(QPainter *painter, const QLineF &line)
{
    painter->drawLine(alignedToDevicePixels(painter, line));
}

} // namespace

// ---- Marker ----

Marker::Marker(QGraphicsItem *parent, BaseDesignIntf *owner)
    : QGraphicsItem(parent), m_color(Qt::red), m_owner(owner)
{
}

// Reaches 15 units past the rectangle on each side, which leaves room for painting outside it.
// Anything a subclass draws has to stay within that margin.
QRectF Marker::boundingRect() const
{
    return m_rect.adjusted(-15, -15, 15, 15);
}

void Marker::setRect(const QRectF &rect)
{
    // Must come before m_rect changes: boundingRect() is derived from it, and the scene has to
    // learn of the change while the old bounds still hold.
    prepareGeometryChange();
    m_rect = rect;
}

QRectF Marker::rect() const
{
    return m_rect;
}

QColor Marker::color() const
{
    return m_color;
}

void Marker::setColor(const QColor &color)
{
    m_color = color;
}

BaseDesignIntf *Marker::owner() const
{
    return m_owner;
}

SelectionMarker::SelectionMarker(QGraphicsItem *parent, BaseDesignIntf *owner)
    : Marker(parent, owner)
{
}

// The colour is worked out at each call from the owner's lock state, so nothing is stored when the
// lock changes, but the marker has to be repainted then; setGeometryLocked() does that. Without an
// owner the plain marker colour is used.
QColor SelectionMarker::color() const
{
    return owner() && owner()->isGeometryLocked() ? QColor(Qt::darkGray) : Marker::color();
}

// ---- construction ----

BaseDesignIntf::BaseDesignIntf(const QString &storageTypeName, QObject *owner, QGraphicsItem *parent)
    : QObject(owner), QGraphicsItem(parent), m_storageTypeName(storageTypeName), m_rect()
{
    // The parent's font is copied once, here. A later change of the parent's font does not reach
    // this item.
    if (BaseDesignIntf *designItem = designParent(this))
        m_font = designItem->font();
    else
        m_font = QFont(QStringLiteral("Arial"), 10);
    // m_rect starts out null, so this call is a real change and also fills in the four handle
    // areas. Calls made from this constructor reach this class's versions of the methods, not a
    // subclass's overrides.
    setGeometry(QRectF(0, 0, 200, 50));
    updateItemFlags();
}

BaseDesignIntf::~BaseDesignIntf() = default;

// ---- virtual operations ----

BaseDesignIntf::BGMode BaseDesignIntf::backgroundMode() const
{
    return m_backgroundMode;
}

void BaseDesignIntf::setBackgroundMode(BGMode mode)
{
    m_backgroundMode = mode;
    update(boundingRect());
}

qreal BaseDesignIntf::width() const
{
    return m_rect.width();
}

qreal BaseDesignIntf::widthMM() const
{
    return width() / unitsPerMillimetre;
}

// Right and centre alignment depend on the width, so the item is aligned again after the change.
// updateItemAlign() itself calls setWidth() for ParentWidthItemAlign; m_reAligning stops that
// inner call from starting another round.
void BaseDesignIntf::setWidth(qreal width)
{
    setGeometry(QRectF(m_rect.x(), m_rect.y(), width, m_rect.height()));
    if (!m_reAligning)
        updateItemAlign();
}

qreal BaseDesignIntf::height() const
{
    return m_rect.height();
}

qreal BaseDesignIntf::heightMM() const
{
    return height() / unitsPerMillimetre;
}

// No new alignment is needed here, because alignedPos() moves items along x and leaves y alone.
void BaseDesignIntf::setHeight(qreal height)
{
    setGeometry(QRectF(m_rect.x(), m_rect.y(), m_rect.width(), height));
}

QPointF BaseDesignIntf::posMM() const
{
    return pos() / unitsPerMillimetre;
}

int BaseDesignIntf::opacity() const
{
    return m_opacity;
}

void BaseDesignIntf::setOpacity(int opacity)
{
    // Values outside 0 to 100 are clamped before the comparison, so setting 150 on an item already
    // at 100 changes nothing and causes no repaint.
    const int clamped = qBound(0, opacity, 100);
    if (clamped == m_opacity)
        return;
    m_opacity = clamped;
    update();
}

// Runs as two separate changes, width first. When both differ, listeners to geometryChanged are
// told twice, the first time with the old height.
void BaseDesignIntf::setSize(QSizeF size)
{
    setWidth(size.width());
    setHeight(size.height());
}

QSizeF BaseDesignIntf::size() const
{
    return QSizeF(width(), height());
}

QSizeF BaseDesignIntf::sizeMM() const
{
    return size() / unitsPerMillimetre;
}

// The place comes from pos() and not from m_rect. Fractions are cut off towards zero, so a width
// of 200.9 reads as 200.
QRect BaseDesignIntf::geometry() const
{
    return QRect(int(pos().x()), int(pos().y()), int(width()), int(height()));
}

void BaseDesignIntf::setItemMode(ItemMode mode)
{
    // The mode is stored first because updateItemFlags() reads it. The children are switched
    // before this item's own hook runs, so onItemModeChanged() finds them already in the new mode.
    m_itemMode = mode;
    for (BaseDesignIntf *child : childDesignItems())
        child->setItemMode(mode);
    onItemModeChanged(mode);
    updateItemFlags();
}

void BaseDesignIntf::setBorderLinesFlags(BorderLines flags)
{
    if (flags == m_borderLines)
        return;
    const BorderLines old = m_borderLines;
    m_borderLines = flags;
    // During loading the flags are stored without a repaint or a notification.
    if (isLoading())
        return;
    update();
    notifyPropertyChanged(QStringLiteral("borders"), QVariant::fromValue(old),
                          QVariant::fromValue(flags));
}

// The base version ignores the data, the pass and the height, and just brings the item back into
// line with its parent.
void BaseDesignIntf::updateItemSize(DataSourceManager *, RenderPass, int)
{
    updateItemAlign();
}

bool BaseDesignIntf::isNeedUpdateSize(RenderPass) const
{
    return false;
}

// The defaults from here on describe an item that cannot be divided: no split point is accepted,
// and the three clone methods return null. A subclass that reports itself splittable has to
// override them together.
bool BaseDesignIntf::canSplitAt(int)
{
    return false;
}

qreal BaseDesignIntf::minimumHeight() const
{
    return 0;
}

bool BaseDesignIntf::isSplittable() const
{
    return false;
}

bool BaseDesignIntf::isEmpty() const
{
    return false;
}

BaseDesignIntf *BaseDesignIntf::cloneTopPart(int, QObject *, QGraphicsItem *)
{
    return nullptr;
}

BaseDesignIntf *BaseDesignIntf::cloneBottomPart(int, QObject *, QGraphicsItem *)
{
    return nullptr;
}

BaseDesignIntf *BaseDesignIntf::cloneAsEmpty(int, QObject *, QGraphicsItem *)
{
    return nullptr;
}

void BaseDesignIntf::restoreParentLink()
{
}

void BaseDesignIntf::beforeDelete()
{
}

QWidget *BaseDesignIntf::createEditorWidget()
{
    return nullptr;
}

void BaseDesignIntf::setItemAlign(ItemAlign align)
{
    if (align == m_itemAlign)
        return;
    const ItemAlign old = m_itemAlign;
    m_itemAlign = align;
    notifyPropertyChanged(QStringLiteral("itemAlign"), QVariant::fromValue(old),
                          QVariant::fromValue(align));
    // Starts from all directions and then drops the edges that the alignment holds in place: a
    // left-aligned item cannot be resized at its left edge, and one that follows the parent's
    // width can change only in height. Centred and freely placed items keep all directions.
    m_resizeFlags = AllDirections;
    switch (align) {
    case LeftItemAlign:
        m_resizeFlags = ResizeFlags(ResizeRight | ResizeTop | ResizeBottom);
        break;
    case RightItemAlign:
        m_resizeFlags = ResizeFlags(ResizeLeft | ResizeTop | ResizeBottom);
        break;
    case ParentWidthItemAlign:
        m_resizeFlags = ResizeFlags(ResizeTop | ResizeBottom);
        break;
    default:
        break;
    }
    updateItemAlign();
    // Sent after the item has been moved, so receivers see its final position. Unlike the property
    // notification above, this signal also goes out during loading.
    emit itemAlignChanged(this, old, align);
}

bool BaseDesignIntf::isBand() const
{
    return false;
}

bool BaseDesignIntf::containerFlag() const
{
    return false;
}

bool BaseDesignIntf::canContainChildren() const
{
    return false;
}

QMap<QString, QString> BaseDesignIntf::translatableProperties() const
{
    return {};
}

void BaseDesignIntf::setWatermark(bool watermark)
{
    if (watermark == m_watermark)
        return;
    m_watermark = watermark;
    // The early return guarantees that the value has flipped, so the old value is simply the
    // negation of the new one.
    notifyPropertyChanged(QStringLiteral("watermark"), !watermark, watermark);
}

void BaseDesignIntf::geometryChangedEvent(QRectF, QRectF)
{
}

QPen BaseDesignIntf::borderPen(BorderSide side) const
{
    // A side without a border gets a thin grey pen. drawBorderLines() skips such sides, so this
    // pen shows up in the design frame, which draws all four.
    if (!(m_borderLines & side))
        return QPen(Qt::darkGray, 1, Qt::SolidLine);
    // Doubled has no counterpart among Qt's pen styles and is drawn as two solid lines. The other
    // styles are cast by number, so the BorderStyle values must stay equal to those of
    // Qt::PenStyle.
    const Qt::PenStyle style =
        m_borderStyle == Doubled ? Qt::SolidLine : Qt::PenStyle(int(m_borderStyle));
    // A line size of 0 still gives a pen one unit wide, and a size of 2 gives three.
    return QPen(m_borderColor, m_borderLineSize + 1, style);
}

QColor BaseDesignIntf::kindColor() const
{
    return Qt::red;
}

// Has to run again after each change of m_itemMode. Leaving the interactive modes takes away
// selection and hover events; ItemSendsGeometryChanges stays as it was.
void BaseDesignIntf::updateItemFlags()
{
    if (interactive(m_itemMode)) {
        setFlag(QGraphicsItem::ItemIsSelectable, true);
        setFlag(QGraphicsItem::ItemSendsGeometryChanges, true);
        setAcceptHoverEvents(true);
    } else {
        setFlag(QGraphicsItem::ItemIsSelectable, false);
        setAcceptHoverEvents(false);
    }
}

void BaseDesignIntf::onItemModeChanged(ItemMode)
{
}

void BaseDesignIntf::addClonedChild(BaseDesignIntf *)
{
}

void BaseDesignIntf::onParentChanged(BaseDesignIntf *)
{
}

void BaseDesignIntf::resolveLinks()
{
}

bool BaseDesignIntf::drawsDesignFrame() const
{
    return true;
}

QColor BaseDesignIntf::selectionMarkerColor() const
{
    return Qt::red;
}

// ---- QGraphicsItem ----

QRectF BaseDesignIntf::boundingRect() const
{
    // Half the pen's width lies outside the rectangle, and two more units are added: a pen of
    // width 2 grows the bounds by 3 on each side.
    const qreal grow = m_pen.widthF() / 2 + 2;
    return m_rect.adjusted(-grow, -grow, grow, grow);
}

// Extends the bounds to the right and to the bottom, the two directions in which drawShadow()
// paints.
QRectF BaseDesignIntf::paintBounds() const
{
    const QRectF bounds = boundingRect();
    return m_shadow ? bounds.united(m_rect.adjusted(0, 0, shadowSize, shadowSize)) : bounds;
}

// Hit testing uses the whole bounding rectangle, so a click inside an unfilled item, or just
// outside its edge, still counts as a hit.
QPainterPath BaseDesignIntf::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void BaseDesignIntf::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // Nothing to draw: a PDF painter writes its whole state again at every restore.
    if (!m_shadow && m_borderLines == 0 && !((m_itemMode & DesignMode) && drawsDesignFrame()))
        return;
    // Two states are saved. The inner one limits the switched-off antialiasing to the straight
    // lines, so the shadow is painted with the caller's hints; the outer one returns the caller's
    // font and pen.
    painter->save();
    setupPainter(painter);
    const QRectF r = rect();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // The shape item draws its own outline instead of border lines, in every mode.
    const bool shapeItem =
        splitClassName(QString::fromLatin1(metaObject()->className())) == QLatin1String("ShapeItem");
    if (!shapeItem) {
        // The design frame replaces the border lines instead of adding to them. It covers all four
        // sides, and those with a border get their real pen from borderPen().
        if ((m_itemMode & DesignMode) && drawsDesignFrame())
            drawDesignFrame(painter, r);
        else
            drawBorderLines(painter, r);
    }
    painter->restore();
    if (m_shadow)
        drawShadow(painter, r, shadowSize);
    painter->restore();
}

void BaseDesignIntf::drawDesignFrame(QPainter *painter, const QRectF &rect) const
{
    for (BorderSide side : {TopLine, BottomLine, LeftLine, RightLine})
        drawBorderLine(painter, side, rect);
}

// The inset moves the edge inwards and also shortens it at both ends, so inset edges still meet at
// their corners. For a 200 x 50 rectangle at the origin and an inset of 4, the top edge runs from
// (4, 4) to (196, 4).
QLineF BaseDesignIntf::borderEdge(BorderSide side, const QRectF &r, qreal inset)
{
    const qreal d = inset;
    switch (side) {
    case TopLine:
        return QLineF(r.left() + d, r.top() + d, r.right() - d, r.top() + d);
    case BottomLine:
        return QLineF(r.left() + d, r.bottom() - d, r.right() - d, r.bottom() - d);
    case LeftLine:
        return QLineF(r.left() + d, r.top() + d, r.left() + d, r.bottom() - d);
    default:
        return QLineF(r.right() - d, r.top() + d, r.right() - d, r.bottom() - d);
    }
}

void BaseDesignIntf::drawBorderLines(QPainter *painter, const QRectF &rect) const
{
    for (BorderSide side : {RightLine, LeftLine, TopLine, BottomLine}) {
        if (m_borderLines & side)
            drawBorderLine(painter, side, rect);
    }
}

void BaseDesignIntf::drawBorderLine(QPainter *painter, BorderSide side, const QRectF &rect) const
{
    painter->setPen(borderPen(side));
    drawAlignedLine(painter, borderEdge(side, rect));
    // The second line follows the pen's width so that the gap stays at 2 units. With a line size
    // of 1 the pen is 2 wide: the outer line covers -1 to 1, the inner one, centred at 4, covers 3
    // to 5.
    if (m_borderStyle == Doubled)
        drawAlignedLine(painter, borderEdge(side, rect, 3 + m_borderLineSize));
}

// ---- properties ----

QString BaseDesignIntf::storageTypeName() const
{
    return m_storageTypeName;
}

QString BaseDesignIntf::typeKey() const
{
    return m_typeKey;
}

void BaseDesignIntf::setTypeKey(const QString &key)
{
    m_typeKey = key;
}

QRectF BaseDesignIntf::rect() const
{
    return m_rect;
}

void BaseDesignIntf::setGeometry(QRectF newRect)
{
    // An unchanged rectangle ends here, so neither the event nor the signal is raised, and
    // listeners that set the same geometry again cannot cause a loop.
    if (m_rect == newRect)
        return;
    m_previousGeometry = m_rect;
    if (!isLoading())
        prepareGeometryChange();
    m_rect = newRect;
    const qreal h = m_handleHalfSize;
    const qreal w = newRect.width();
    const qreal ht = newRect.height();
    // Each handle area is a strip centred on its edge and lengthened past both corners.
    // Coordinates are the item's own, starting at (0, 0). With a half size of 5 and an item of 200
    // x 50, the top strip is (-5, -5, 210, 10) and the right one (195, -5, 10, 60).
    m_topHandle = QRectF(-h, -h, w + 2 * h, 2 * h);
    m_bottomHandle = QRectF(-h, ht - h, w + 2 * h, 2 * h);
    m_leftHandle = QRectF(-h, -h, 2 * h, ht + 2 * h);
    m_rightHandle = QRectF(w - h, -h, 2 * h, ht + 2 * h);
    if (m_selectionMarker)
        m_selectionMarker->setRect(m_rect);
    if (isLoading())
        return;
    // The hook runs before the signal, so a subclass has reacted by the time listeners hear of the
    // change. The new rectangle is geometry(), in whole units and placed by pos(), while the
    // previous one is the old m_rect.
    geometryChangedEvent(QRectF(geometry()), m_previousGeometry);
    emit geometryChanged(this, QRectF(geometry()), m_previousGeometry);
}

// The comparison is made in whole units and just the parts that differ are written. A width of
// 200.6 reads as 200, and writing 200 back leaves the 200.6 untouched.
void BaseDesignIntf::setGeometryProperty(QRect newGeometry)
{
    const QRect old = geometry();
    if (newGeometry == old)
        return;
    if (newGeometry.x() != old.x() || newGeometry.y() != old.y())
        setPos(newGeometry.x(), newGeometry.y());
    if (newGeometry.width() != old.width())
        setWidth(newGeometry.width());
    if (newGeometry.height() != old.height())
        setHeight(newGeometry.height());
    if (!isLoading())
        notifyPropertyChanged(QStringLiteral("geometry"), old, geometry());
}

ACollectionProperty BaseDesignIntf::fakeCollectionReader() const
{
    return ACollectionProperty();
}

void BaseDesignIntf::setZValueProperty(qreal value)
{
    const qreal old = zValue();
    if (qFuzzyCompare(old, value))
        return;
    setZValue(value);
    notifyPropertyChanged(QStringLiteral("zOrder"), old, value);
}

BaseDesignIntf::BorderLines BaseDesignIntf::borderLines() const
{
    return m_borderLines;
}

QString BaseDesignIntf::parentReportItemName() const
{
    const BaseDesignIntf *parent = designParent(this);
    return parent ? parent->objectName() : QString();
}

void BaseDesignIntf::setParentReportItem(const QString &name)
{
    PageDesignIntf *designPage = page();
    // The name can be resolved only through the page, so the item must already be in its scene. An
    // empty or unknown name leaves the present parent in place.
    if (name.isEmpty() || !designPage)
        return;
    if (BaseDesignIntf *parent = designPage->findItemByName(name)) {
        // Both parents are set together: the graphics parent decides placement and painting, the
        // QObject parent decides ownership and is the chain that getAbsolutePosX() and
        // getAbsolutePosY() follow.
        setParentItem(parent);
        setParent(parent);
    }
}

qreal BaseDesignIntf::borderLineSize() const
{
    return m_borderLineSize;
}

void BaseDesignIntf::setBorderLineSize(qreal size)
{
    const qreal old = m_borderLineSize;
    m_borderLineSize = size;
    if (isLoading())
        return;
    update();
    notifyPropertyChanged(QStringLiteral("borderLineSize"), old, size);
}

void BaseDesignIntf::setItemVisible(bool visible)
{
    if (visible == isVisible())
        return;
    setVisible(visible);
    emit itemVisibleHasChanged(this);
}

bool BaseDesignIntf::isShadow() const
{
    return m_shadow;
}

void BaseDesignIntf::setShadow(bool shadow)
{
    if (shadow == m_shadow)
        return;
    m_shadow = shadow;
    notifyPropertyChanged(QStringLiteral("shadow"), !shadow, shadow);
    if (!isLoading())
        update();
}

QColor BaseDesignIntf::borderColor() const
{
    return m_borderColor;
}

void BaseDesignIntf::setBorderColor(const QColor &color)
{
    if (color == m_borderColor)
        return;
    const QColor old = m_borderColor;
    m_borderColor = color;
    notifyPropertyChanged(QStringLiteral("borderColor"), old, color);
    if (!isLoading())
        update();
}

bool BaseDesignIntf::isGeometryLocked() const
{
    return m_geometryLocked;
}

void BaseDesignIntf::setGeometryLocked(bool locked)
{
    // This return also protects the saved flags: locking twice would otherwise overwrite them with
    // the locked values, and unlocking could no longer restore the originals.
    if (locked == m_geometryLocked)
        return;
    if (locked) {
        m_savedMoveFlags = m_moveFlags;
        m_savedResizeFlags = m_resizeFlags;
        m_savedPositionFixed = m_positionFixed;
        m_moveFlags = None;
        m_resizeFlags = Fixed;
        m_positionFixed = true;
    } else {
        m_moveFlags = MoveFlags(m_savedMoveFlags);
        m_resizeFlags = ResizeFlags(m_savedResizeFlags);
        m_positionFixed = m_savedPositionFixed;
    }
    m_geometryLocked = locked;
    if (isLoading())
        return;
    update();
    // The marker's colour depends on the lock, and the marker is an item of its own that this
    // item's update() does not repaint.
    if (m_selectionMarker)
        m_selectionMarker->update();
    notifyPropertyChanged(QStringLiteral("geometryLocked"), !locked, locked);
}

BaseDesignIntf::BorderStyle BaseDesignIntf::borderStyle() const
{
    return m_borderStyle;
}

void BaseDesignIntf::setBorderStyle(BorderStyle style)
{
    const BorderStyle old = m_borderStyle;
    m_borderStyle = style;
    if (isLoading())
        return;
    update();
    notifyPropertyChanged(QStringLiteral("borderStyle"), QVariant::fromValue(old),
                          QVariant::fromValue(style));
}

QColor BaseDesignIntf::backgroundColor() const
{
    return m_backgroundColor;
}

void BaseDesignIntf::setBackgroundColor(const QColor &color)
{
    if (color == m_backgroundColor)
        return;
    const QColor old = m_backgroundColor;
    m_backgroundColor = color;
    if (isLoading())
        return;
    update();
    notifyPropertyChanged(QStringLiteral("backgroundColor"), old, color);
}

BaseDesignIntf::BrushStyle BaseDesignIntf::backgroundBrushStyle() const
{
    return m_backgroundBrushStyle;
}

void BaseDesignIntf::setBackgroundBrushStyle(BrushStyle style)
{
    if (style == m_backgroundBrushStyle)
        return;
    const BrushStyle old = m_backgroundBrushStyle;
    m_backgroundBrushStyle = style;
    if (isLoading())
        return;
    update();
    notifyPropertyChanged(QStringLiteral("backgroundBrushStyle"), QVariant::fromValue(old),
                          QVariant::fromValue(style));
}

bool BaseDesignIntf::isWatermark() const
{
    return m_watermark;
}

bool BaseDesignIntf::fillInSecondPass() const
{
    return m_fillInSecondPass;
}

void BaseDesignIntf::setFillInSecondPass(bool value)
{
    if (value == m_fillInSecondPass)
        return;
    m_fillInSecondPass = value;
    notifyPropertyChanged(QStringLiteral("fillInSecondPass"), !value, value);
}

// Returns the item's own margin plus the report-wide padding, so it can differ from what
// setMargin() was given: a margin of 4 with a padding of 2 reads as 6. Code that copies the value
// through the setter would count the padding twice.
int BaseDesignIntf::margin() const
{
    return m_margin + (m_reportSettings ? m_reportSettings->baseItemPadding : 0);
}

void BaseDesignIntf::setMargin(int margin)
{
    if (margin == m_margin)
        return;
    const int old = m_margin;
    m_margin = margin;
    if (isLoading())
        return;
    update();
    notifyPropertyChanged(QStringLiteral("margin"), old, margin);
}

QFont BaseDesignIntf::font() const
{
    return m_font;
}

void BaseDesignIntf::setFont(const QFont &font)
{
    if (font == m_font)
        return;
    m_font = font;
    if (!isLoading())
        update();
}

QColor BaseDesignIntf::fontColor() const
{
    return m_fontColor;
}

// Stores the colour without a repaint or a notification; setupPainter() picks it up at the next
// painting.
void BaseDesignIntf::setFontColor(const QColor &color)
{
    m_fontColor = color;
}

BaseDesignIntf::ItemAlign BaseDesignIntf::itemAlign() const
{
    return m_itemAlign;
}

ItemMode BaseDesignIntf::itemMode() const
{
    return m_itemMode;
}

BaseDesignIntf::ObjectState BaseDesignIntf::objectState() const
{
    return m_objectState;
}

BaseDesignIntf::ResizeFlags BaseDesignIntf::resizeFlags() const
{
    return m_resizeFlags;
}

BaseDesignIntf::MoveFlags BaseDesignIntf::moveFlags() const
{
    return m_moveFlags;
}

bool BaseDesignIntf::isPositionFixed() const
{
    return m_positionFixed;
}

void BaseDesignIntf::setPositionFixed(bool fixed)
{
    m_positionFixed = fixed;
}

void BaseDesignIntf::setResizeFlags(ResizeFlags flags)
{
    m_resizeFlags = flags;
}

void BaseDesignIntf::setMoveFlags(MoveFlags flags)
{
    m_moveFlags = flags;
}

bool BaseDesignIntf::drawEmptyPattern() const
{
    return m_drawEmptyPattern;
}

void BaseDesignIntf::setDrawEmptyPattern(bool value)
{
    m_drawEmptyPattern = value;
}

int BaseDesignIntf::handleHalfSize() const
{
    return m_handleHalfSize;
}

QRectF BaseDesignIntf::topHandleArea() const
{
    return m_topHandle;
}

QRectF BaseDesignIntf::bottomHandleArea() const
{
    return m_bottomHandle;
}

QRectF BaseDesignIntf::leftHandleArea() const
{
    return m_leftHandle;
}

QRectF BaseDesignIntf::rightHandleArea() const
{
    return m_rightHandle;
}

QRectF BaseDesignIntf::previousGeometry() const
{
    return m_previousGeometry;
}

// ---- units ----

BaseDesignIntf::UnitType BaseDesignIntf::unitType() const
{
    return m_unitType;
}

// Passes the unit down to the children as well. Stored sizes and positions stay as they are; the
// unit matters just when values are converted for display or scripts.
void BaseDesignIntf::setUnitType(UnitType unit)
{
    for (BaseDesignIntf *child : childDesignItems())
        child->setUnitType(unit);
    m_unitType = unit;
}

// Anything other than inches counts as millimetres. A width of 508 is 2 in inches and 50.8 in
// millimetres.
qreal BaseDesignIntf::unitsPerDisplayUnit() const
{
    return m_unitType == Inches ? unitsPerInch : unitsPerMillimetre;
}

// ---- alignment ----

void BaseDesignIntf::parentMargins(qreal *left, qreal *right) const
{
    *left = 0;
    *right = 0;
    // Margins apply when the parent is a page item, whose margins are in millimetres and are
    // converted here. Inside any other parent both stay 0.
    if (const auto *pageItem = qobject_cast<const PageItemDesignIntf *>(designObjectOf(parentItem()))) {
        *left = pageItem->leftMargin() * unitsPerMillimetre;
        *right = pageItem->rightMargin() * unitsPerMillimetre;
    }
}

// Replaces the x of the requested position with the one the alignment dictates and keeps y.
// Without a design parent, or with DesignedItemAlign, the request comes back unchanged.
QPointF BaseDesignIntf::alignedPos(const QPointF &requested) const
{
    const BaseDesignIntf *parent = designParent(this);
    if (!parent)
        return requested;
    qreal left = 0;
    qreal right = 0;
    parentMargins(&left, &right);
    QPointF result = requested;
    switch (m_itemAlign) {
    case LeftItemAlign:
    case ParentWidthItemAlign:
        result.setX(left);
        break;
    case RightItemAlign:
        // With a parent 2100 wide, a right margin of 100 and an item 500 wide, x becomes 2100 -
        // (500 + 100) = 1500.
        result.setX(parent->width() - (width() + right));
        break;
    case CenterItemAlign:
        // Centres between the margins, not in the whole parent. For a parent of 2100, margins of
        // 200 and 100 and an item of 500, x is (2100 - 300 - 500) / 2 + 200 = 850.
        result.setX((parent->width() - (left + right) - width()) / 2 + left);
        break;
    case DesignedItemAlign:
        break;
    }
    return result;
}

void BaseDesignIntf::setItemPos(const QPointF &requested)
{
    const QPointF oldPos = pos();
    const QPointF newPos = alignedPos(requested);
    setPos(newPos);
    // The signal carries the aligned position rather than the requested one. It is sent after the
    // move, and also when the position has stayed the same.
    emit posChanging(this, newPos, oldPos);
}

void BaseDesignIntf::setItemPos(qreal x, qreal y)
{
    setItemPos(QPointF(x, y));
}

void BaseDesignIntf::updateItemAlign()
{
    // Held for the whole method, so the setWidth() call below does not come back here. Position
    // can be set before width, because the x of ParentWidthItemAlign does not depend on the item's
    // width.
    m_reAligning = true;
    if (const BaseDesignIntf *parent = designParent(this)) {
        setPos(alignedPos(pos()));
        if (m_itemAlign == ParentWidthItemAlign) {
            qreal left = 0;
            qreal right = 0;
            parentMargins(&left, &right);
            // The item fills what the margins leave: a parent of 2100 with margins of 200 and 100
            // gives a width of 1800.
            setWidth(parent->width() - (left + right));
        }
    }
    m_reAligning = false;
}

// ---- painting helpers ----

void BaseDesignIntf::setupPainter(QPainter *painter) const
{
    if (!painter)
        return;
    painter->setFont(m_font);
    painter->setPen(m_fontColor);
}

QFont BaseDesignIntf::toSceneFont(const QFont &font)
{
    QFont sceneFont = font;
    // A point is about 0.353 mm, or roughly 3.5 internal units, so 10 points become 35 pixels;
    // fractions are cut off. The font needs a size in points, since QFont reports -1 for one set
    // in pixels.
    sceneFont.setPixelSize(int(font.pointSizeF() * 3.5));
    // Scripts that read without shaping (Latin, Han) are drawn glyph for character, as the face's
    // character map gives them: a PDF names each glyph by that map, so glyphs a face substitutes
    // (the Noto CJK faces' proportional digits in Latin text) would read back as nothing.
    sceneFont.setStyleStrategy(QFont::StyleStrategy(sceneFont.styleStrategy() | QFont::PreferNoShaping));
    return sceneFont;
}

void BaseDesignIntf::drawBackground(QPainter *painter)
{
    if (m_backgroundMode != OpaqueMode && !((m_itemMode & DesignMode) && m_drawEmptyPattern))
        return;
    painter->save();
    QBrush brush(m_backgroundColor, Qt::BrushStyle(int(m_backgroundBrushStyle)));
    // Undoes the painter's transform for the brush, so hatch patterns keep their density on the
    // device at any zoom.
    brush.setTransform(painter->worldTransform().inverted());
    // A selected item with full opacity is filled solidly even in design mode, where
    // backgroundFillOpacity() would make it half transparent.
    if (isSelected() && m_opacity == 100 && m_backgroundMode == OpaqueMode) {
        painter->fillRect(rect(), brush);
    } else if (m_backgroundMode == OpaqueMode) {
        painter->setOpacity(backgroundFillOpacity());
        painter->fillRect(rect(), brush);
    } else if ((m_itemMode & DesignMode) && m_drawEmptyPattern) {
        // Reached when the background is not opaque: the design surface then shows a faint pattern
        // in place of a fill.
        painter->setOpacity(emptyPatternOpacity);
        painter->fillRect(rect(), QBrush(QPixmap(QStringLiteral(":/report/images/empty"))));
    }
    painter->restore();
}

qreal BaseDesignIntf::backgroundFillOpacity() const
{
    // Design mode uses a fixed value and ignores the item's setting. Elsewhere the percentage
    // becomes a fraction, 40 giving 0.4.
    return (m_itemMode & DesignMode) ? designFrameOpacity : m_opacity / 100.0;
}

void BaseDesignIntf::drawShadow(QPainter *painter, QRectF r, qreal s) const
{
    const QColor opaque(0, 0, 0, 255);
    const QColor clear(0, 0, 0, 0);

    // The shadow consists of three pieces that touch without overlapping, since overlapping
    // translucent fills would look darker. For a 200 x 50 rectangle at the origin and s = 6 they
    // are (200, 6, 6, 44) on the right, (6, 50, 194, 6) below and (200, 50, 6, 6) in the corner.
    const QRectF right(r.right(), r.top() + s, s, r.bottom() - (r.top() + s));
    QLinearGradient rightFade(right.topLeft(), right.topRight());
    rightFade.setColorAt(0, opaque);
    rightFade.setColorAt(1, clear);
    painter->fillRect(right, rightFade);

    const QRectF bottom(r.left() + s, r.bottom(), r.right() - (r.left() + s), s);
    QLinearGradient bottomFade(bottom.topLeft(), bottom.bottomLeft());
    bottomFade.setColorAt(0, opaque);
    bottomFade.setColorAt(1, clear);
    painter->fillRect(bottom, bottomFade);

    const QRectF corner(r.right(), r.bottom(), s, s);
    // The radial fade is centred on the item's corner with radius s, so along both seams it
    // matches the linear fades of the two strips.
    QRadialGradient cornerFade(r.bottomRight(), s);
    cornerFade.setColorAt(0, opaque);
    cornerFade.setColorAt(1, clear);
    painter->fillRect(corner, cornerFade);
}

void BaseDesignIntf::invalidateRect(const QRectF &rect)
{
    // Mapping a rectangle of a rotated item gives a tilted polygon; its bounding rectangle covers
    // the whole of it. An item outside any scene has nothing to repaint.
    if (scene())
        scene()->update(mapToScene(rect).boundingRect());
}

// ---- notifications ----

void BaseDesignIntf::notifyPropertyChanged(const QString &name, const QVariant &oldValue,
                                           const QVariant &newValue)
{
    // The loading check sits here so that setters may call this without testing for it themselves.
    if (!isLoading())
        emit propertyChanged(name, oldValue, newValue);
}

void BaseDesignIntf::emitObjectNamePropertyChanged(const QString &oldName, const QString &newName)
{
    emit propertyObjectNameChanged(oldName, newName);
}

void BaseDesignIntf::emitPosChanged(QPointF newPos, QPointF oldPos)
{
    emit posChanged(this, newPos, oldPos);
}

// ---- where the object lives ----

PageDesignIntf *BaseDesignIntf::page() const
{
    // Null when the item is in no scene or in a scene of another type, so callers have to test the
    // result.
    return qobject_cast<PageDesignIntf *>(scene());
}

QObject *BaseDesignIntf::reportEditor() const
{
    PageDesignIntf *designPage = page();
    return designPage ? designPage->reportEditor() : nullptr;
}

SelectionMarker *BaseDesignIntf::selectionMarker() const
{
    return m_selectionMarker;
}

// ---- text expansion ----

namespace {

// The script manager is one shared instance that may still be bound to another data manager from
// an earlier call. Each expansion therefore goes through here first; the comparison avoids setting
// the same manager again.
ScriptEngineManager &boundScriptManager(DataSourceManager *dataManager)
{
    ScriptEngineManager &manager = ScriptEngineManager::instance();
    if (manager.dataManager() != dataManager)
        manager.setDataManager(dataManager);
    return manager;
}

} // namespace

QString BaseDesignIntf::expandDataFields(QString text, int escapeMode, DataSourceManager *dataManager)
{
    return boundScriptManager(dataManager)
        .substituteFieldReferences(text, escapeMode, m_scriptValue, this);
}

QString BaseDesignIntf::expandScripts(QString text, DataSourceManager *dataManager)
{
    return boundScriptManager(dataManager).evaluateScriptReferences(text, m_scriptValue, this);
}

QString BaseDesignIntf::expandReferences(const QString &text, int kinds, int escapeMode,
                                        DataSourceManager *dataManager,
                                        const std::function<bool(const QString &, QVariant &)> &readField)
{
    return boundScriptManager(dataManager).expandReferences(text, kinds, escapeMode, m_scriptValue, this, readField);
}

// Every variable is replaced whatever its pass: the pass only tells when the caller expands.
QString BaseDesignIntf::expandUserVariables(QString text, RenderPass, int escapeMode,
                                            DataSourceManager *dataManager)
{
    return boundScriptManager(dataManager).substituteVariableReferences(text, escapeMode, m_scriptValue);
}

// ---- script-callable ----

QString BaseDesignIntf::setItemWidth(qreal width)
{
    // Scripts give sizes in the display unit: 5 becomes 50 internal units in millimetres and 1270
    // in inches. For an item with ParentWidthItemAlign the alignment inside setWidth() then puts
    // the parent's width back.
    setWidth(width * unitsPerDisplayUnit());
    return QString();
}

QString BaseDesignIntf::setItemHeight(qreal height)
{
    setHeight(height * unitsPerDisplayUnit());
    return QString();
}

qreal BaseDesignIntf::getItemWidth()
{
    return width() / unitsPerDisplayUnit();
}

qreal BaseDesignIntf::getItemHeight()
{
    return height() / unitsPerDisplayUnit();
}

qreal BaseDesignIntf::getItemPosX()
{
    return pos().x() / unitsPerDisplayUnit();
}

qreal BaseDesignIntf::getItemPosY()
{
    return pos().y() / unitsPerDisplayUnit();
}

qreal BaseDesignIntf::getAbsolutePosX()
{
    qreal x = 0;
    // Follows the QObject parents, passing over objects that are not design items. Each position
    // is converted with that item's own unit, so the sum makes sense when the whole chain shares
    // one unit. An item at 100 inside one at 200 gives 30 in millimetres.
    for (QObject *object = this; object; object = object->parent()) {
        if (auto *item = qobject_cast<BaseDesignIntf *>(object))
            x += item->pos().x() / item->unitsPerDisplayUnit();
    }
    return x;
}

qreal BaseDesignIntf::getAbsolutePosY()
{
    qreal y = 0;
    for (QObject *object = this; object; object = object->parent()) {
        if (auto *item = qobject_cast<BaseDesignIntf *>(object))
            y += item->pos().y() / item->unitsPerDisplayUnit();
    }
    return y;
}

QString BaseDesignIntf::setItemPosX(qreal xValue)
{
    // Goes through the alignment, so the given x takes effect for DesignedItemAlign or for an item
    // without a design parent; otherwise alignedPos() replaces it.
    setItemPos(xValue * unitsPerDisplayUnit(), pos().y());
    return QString();
}

QString BaseDesignIntf::setItemPosY(qreal yValue)
{
    // y is taken as given, but x is aligned again on the way, so a call can also shift an item
    // sideways if it was out of line.
    setItemPos(pos().x(), yValue * unitsPerDisplayUnit());
    return QString();
}

} // namespace Tabulon
