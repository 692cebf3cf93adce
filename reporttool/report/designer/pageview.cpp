/*
 * Shows a page scene with two rulers that follow its scroll position and scale. The view makes the
 * rulers as its own children, and they find it again through their parent, so a ruler works under
 * a graphics view and draws just its background elsewhere. Rulers keep no geometry between paints:
 * they map scene points through the view each time. The view in turn feeds them from its viewport
 * events, passing on the mouse position and placing them anew whenever the viewport is painted.
 */
#include "pageview.h"

#include "basedesignintf.h"
#include "pagedesignintf.h"
#include "reporthelpers.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace Tabulon {

// ---- the ruler ----

Ruler::Ruler(RulerType type, QWidget *parent) : QWidget(parent), m_rulerType(type) {}

QGraphicsView *Ruler::view() const
{
    return qobject_cast<QGraphicsView *>(parentWidget());
}

// Clamped to match where placeRulers() starts the ruler: with the page scrolled to x = -30 the
// ruler begins at the view's edge, so positions count from 0. The view must exist; callers test
// for it.
QPoint Ruler::origin() const
{
    const QPoint zero = view()->mapFromScene(0, 0);
    return QPoint(std::max(zero.x(), 0), std::max(zero.y(), 0));
}

QVector<Ruler::Tick> Ruler::ticks() const
{
    QVector<Tick> result;
    QGraphicsView *v = view();
    if (!m_pageItem || !v)
        return result;
    // One numbered step is a centimetre or an inch; f is a tenth of it in scene units.
    const double perUnit = m_pageItem->unitsPerDisplayUnit();
    const double f = m_pageItem->unitType() == BaseDesignIntf::Inches ? perUnit / 10 : perUnit;
    const QRectF geometry = m_pageItem->geometry();
    const bool horizontal = m_rulerType == Horizontal;
    // A width of 2100 with f = 10 gives 21 steps, numbered 0 to 20. A broken count such as 21.5
    // adds one more step for the rest of the page.
    const double count = (horizontal ? geometry.width() : geometry.height()) / f / 10;
    const QPoint zero = v->mapFromScene(0, 0);
    const int offset = horizontal ? (zero.x() > 0 ? zero.x() : 0) : (zero.y() > 0 ? zero.y() : 0);
    for (int i = 0; i < count; ++i) {
        const double step = 10 * f * i;
        const QPoint major = horizontal ? v->mapFromScene(geometry.x() + step, 0)
                                        : v->mapFromScene(0, geometry.y() + step);
        const QPoint half = horizontal ? v->mapFromScene(geometry.x() + step + 5 * f, 0)
                                       : v->mapFromScene(0, geometry.y() + step + 5 * f);
        const int majorPos = horizontal ? major.x() : major.y();
        if (majorPos <= 0)
            continue;
        result.append({i, majorPos - offset, (horizontal ? half.x() : half.y()) - offset});
    }
    return result;
}

void Ruler::collectBands(BaseDesignIntf *item, QVector<QRect> &bands) const
{
    // Children are visited whether or not their parent is selected, so an item deep inside an
    // unselected band is still found.
    for (BaseDesignIntf *child : item->childDesignItems())
        collectBands(child, bands);
    if (item == m_pageItem || !item->isSelected())
        return;
    QGraphicsView *v = view();
    const QPoint position = v->mapFromScene(item->mapToScene(QPointF(0, 0)));
    const QPoint o = origin();
    if (m_rulerType == Horizontal) {
        // The difference of two mapped points takes the view's scale into the length: at half
        // scale an item 200 wide gets a band of 100 pixels.
        const int size = v->mapFromScene(QPointF(item->width(), 0)).x() - v->mapFromScene(QPointF(0, 0)).x();
        bands.append(QRect(position.x() - o.x(), 0, size, thickness));
    } else {
        const int size = v->mapFromScene(QPointF(0, item->height())).y() - v->mapFromScene(QPointF(0, 0)).y();
        bands.append(QRect(0, position.y() - o.y(), thickness, size));
    }
}

QVector<QRect> Ruler::selectionBands() const
{
    QVector<QRect> bands;
    if (m_pageItem && view())
        collectBands(m_pageItem, bands);
    return bands;
}

QColor Ruler::selectionColor(const QColor &window)
{
    return isDarkColor(window) ? QColor(QStringLiteral("#64893d")) : QColor(QStringLiteral("#b5da91"));
}

void Ruler::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().brush(QPalette::Window));
    painter.drawRect(event->rect());
    if (!m_pageItem || !view())
        return;
    QFont font = painter.font();
    font.setPointSize(7);
    painter.setFont(font);

    painter.setBrush(selectionColor(palette().color(QPalette::Window)));
    for (const QRect &band : selectionBands())
        painter.drawRect(band);

    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font);
    const bool horizontal = m_rulerType == Horizontal;
    for (const Tick &tick : ticks()) {
        const QString number = QString::number(tick.number);
        const int width = metrics.horizontalAdvance(number);
        if (horizontal) {
            painter.drawLine(tick.major, 15, tick.major, 20);
            painter.drawLine(tick.half, 10, tick.half, 20);
            // Step 0 gets its ticks but no number. The numbers stand over the short major ticks,
            // which start at 15; the half ticks reach up to 10.
            if (tick.number > 0)
                painter.drawText(QPoint(tick.major - width / 2, 12), number);
        } else {
            painter.drawLine(15, tick.major, 20, tick.major);
            if (tick.number > 0)
                painter.drawText(QPoint((15 - width) / 2, tick.major + metrics.height() / 2), number);
            painter.drawLine(10, tick.half, 20, tick.half);
        }
    }
    // The mouse position is stored in viewport coordinates and becomes a ruler position by
    // subtracting the origin, as the ticks and bands do.
    const QPoint o = origin();
    if (horizontal)
        painter.drawLine(m_mousePos.x() - o.x(), 0, m_mousePos.x() - o.x(), 20);
    else
        painter.drawLine(0, m_mousePos.y() - o.y(), 20, m_mousePos.y() - o.y());
}

// ---- the view ----

PageView::PageView(QWidget *parent) : QGraphicsView(parent) {}

PageView::~PageView() = default;

PageView *PageView::create(PageDesignIntf *page, QWidget *parent)
{
    auto *view = new PageView(parent);
    // The margins keep a strip free at the top and left, where the rulers lie beside the viewport
    // instead of over the page.
    view->setViewportMargins(Ruler::thickness, Ruler::thickness, 0, 0);
    view->setBackgroundBrush(QBrush(Qt::gray));
    view->setFrameShape(QFrame::NoFrame);
    view->setScene(page);
    if (page->pageItem())
        view->setPageItem(page->pageItem());
    view->scale(0.5, 0.5);
    view->centerOn(0, 0);
    return view;
}

void PageView::setPageItem(BaseDesignIntf *pageItem)
{
    m_pageItem = pageItem;
    // The rulers are made once, on the first page item; later calls just point them at the new
    // one. Until then viewportEvent() leaves them alone.
    if (!m_horizontalRuler) {
        m_horizontalRuler = new Ruler(Ruler::Horizontal, this);
        m_verticalRuler = new Ruler(Ruler::Vertical, this);
    }
    m_horizontalRuler->setPage(pageItem);
    m_verticalRuler->setPage(pageItem);
}

void PageView::placeRulers()
{
    const QRectF bounds = m_pageItem->boundingRect();
    const QPoint topLeft = mapFromScene(bounds.topLeft());
    const QPoint bottomRight = mapFromScene(bounds.bottomRight());
    // The ruler covers the visible start of the page to its end, shifted by the margin. Edges at
    // -40 and 500 give a ruler at 20 of length 500; edges at 30 and 500 give one at 50 of length
    // 470.
    const int cx = std::max(topLeft.x(), 0);
    const int cy = std::max(topLeft.y(), 0);
    m_horizontalRuler->setGeometry(cx + Ruler::thickness, 0, bottomRight.x() - cx, Ruler::thickness);
    m_verticalRuler->setGeometry(0, cy + Ruler::thickness, Ruler::thickness, bottomRight.y() - cy);
    m_horizontalRuler->update();
    m_verticalRuler->update();
}

bool PageView::viewportEvent(QEvent *event)
{
    if (m_horizontalRuler && m_verticalRuler) {
        if (event->type() == QEvent::MouseMove) {
            const QPoint pos = static_cast<QMouseEvent *>(event)->pos();
            m_horizontalRuler->setMousePos(pos);
            m_verticalRuler->setMousePos(pos);
            m_horizontalRuler->update();
            m_verticalRuler->update();
        } else if (event->type() == QEvent::Paint && m_pageItem) {
            // Scrolling and zooming repaint the viewport, so placing the rulers here keeps them in
            // step without further signals. The event still goes on to the base class.
            placeRulers();
        }
    }
    return QGraphicsView::viewportEvent(event);
}

} // namespace Tabulon
