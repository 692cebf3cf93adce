/*
 * Draws a small preview of an item's border and turns clicks near its edges into side changes. A
 * click emits borderSideClicked with the opposite of the side's present state, and the widget's
 * own slot on that signal adds or deletes the scene line. Other code can emit the same signal to
 * set a side, and listeners learn of both kinds of change. One pen is shared by the side lines,
 * while the corner marks and the sample text are drawn once in gray.
 */
#include "borderframeeditor.h"

#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace Tabulon {

namespace {

// Side lines and corner marks sit this far in from the widget's edges.
constexpr int inset = 10;
// A click this far from the top or left edge is near that side; the bottom and right sides are
// reached within twice the inset.
constexpr int reach = 30;
constexpr int markLength = 5;

} // namespace

BorderFrameEditor::BorderFrameEditor(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Tabulon__BorderFrameEditor"));
    setWindowTitle(tr("BorderFrameEditor"));
    resize(150, 100);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_view = new QGraphicsView(this);
    m_view->setObjectName(QStringLiteral("graphicsView"));
    m_view->setMaximumSize(150, 100);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setResizeAnchor(QGraphicsView::AnchorViewCenter);
    layout->addWidget(m_view);
    m_scene = new QGraphicsScene(m_view);
    // Needs the resize above: scene and widget share coordinates, and both the corner marks and
    // the side lines are placed from the widget's size.
    m_scene->setSceneRect(rect());
    m_view->setScene(m_scene);
    drawFixedContent();
    // Connected in the constructor, ahead of outside listeners, so hasLine already tells the new
    // state when they are called.
    connect(this, &BorderFrameEditor::borderSideClicked, this, &BorderFrameEditor::slotBorderSideClicked);
}

BorderFrameEditor::~BorderFrameEditor() = default;

void BorderFrameEditor::drawFixedContent()
{
    const QPen gray(Qt::gray);
    const int w = width();
    const int h = height();
    // An L at each corner: (corner x, corner y, the direction its arms point to).
    const struct { int x, y, dx, dy; } corners[] = {
        {inset, inset, -1, -1}, {w - inset, inset, 1, -1},
        {inset, h - inset, -1, 1}, {w - inset, h - inset, 1, 1}};
    // For the top left corner (10, 10) with directions -1, -1, the arms run from (10, 5) and (5,
    // 10) to the corner, outside the area of the side lines.
    for (const auto &c : corners) {
        m_scene->addLine(c.x, c.y + c.dy * markLength, c.x, c.y, gray);
        m_scene->addLine(c.x + c.dx * markLength, c.y, c.x, c.y, gray);
    }
    QGraphicsSimpleTextItem *text = m_scene->addSimpleText(tr("Text"));
    text->setBrush(Qt::gray);
    text->setAcceptedMouseButtons(Qt::LeftButton);
    const QRectF bounds = text->boundingRect();
    // setPos places the item's origin, not its middle, so the centre of its bounds is taken off.
    text->setPos(m_scene->sceneRect().center() - bounds.center());
}

int BorderFrameEditor::sideIndex(BaseDesignIntf::BorderSide side)
{
    switch (side) {
    case BaseDesignIntf::TopLine:
        return 0;
    case BaseDesignIntf::BottomLine:
        return 1;
    case BaseDesignIntf::LeftLine:
        return 2;
    case BaseDesignIntf::RightLine:
        return 3;
    default:
        return -1;
    }
}

// At 150 by 100 the top line runs from (10, 10) to (140, 10). QRect::bottom is the height less 1,
// so the bottom line lies at y = 89. The default branch stands for the right side; callers must
// rule out other values first.
QLineF BorderFrameEditor::sideLine(BaseDesignIntf::BorderSide side) const
{
    const QRect r = rect();
    switch (side) {
    case BaseDesignIntf::TopLine:
        return QLineF(inset, inset, r.width() - inset, inset);
    case BaseDesignIntf::BottomLine:
        return QLineF(inset, r.bottom() - inset, r.width() - inset, r.bottom() - inset);
    case BaseDesignIntf::LeftLine:
        return QLineF(inset, inset, inset, r.height() - inset);
    default:
        return QLineF(r.width() - inset, inset, r.width() - inset, r.height() - inset);
    }
}

bool BorderFrameEditor::hasLine(BaseDesignIntf::BorderSide side) const
{
    const int index = sideIndex(side);
    return index >= 0 && m_lines[size_t(index)];
}

void BorderFrameEditor::setPen(const QPen &pen)
{
    m_pen = pen;
    for (QGraphicsLineItem *line : m_lines)
        if (line)
            line->setPen(m_pen);
}

void BorderFrameEditor::slotBorderSideClicked(BaseDesignIntf::BorderSide side, bool show)
{
    const int index = sideIndex(side);
    if (index >= 0) {
        // A reference to the array entry, so that the new pointer or the null is stored there. A
        // deleted line left in place would be used by setPen below.
        QGraphicsLineItem *&line = m_lines[size_t(index)];
        // Deleting a graphics item also takes it out of its scene. Asking for the state a side
        // already has changes nothing.
        if (!show && line) {
            delete line;
            line = nullptr;
        } else if (show && !line) {
            line = m_scene->addLine(sideLine(side), m_pen);
        }
    }
    setPen(m_pen);
}

// Emits instead of drawing directly, so that listeners such as the dialog's buttons follow.
void BorderFrameEditor::toggle(BaseDesignIntf::BorderSide side)
{
    emit borderSideClicked(side, !hasLine(side));
}

// At 150 by 100, top is y below 30, left is x from 10 to 29, bottom is y from 81 to 98 and right
// is x from 130 to 149. A click at (20, 20) therefore toggles top and left.
void BorderFrameEditor::mousePressEvent(QMouseEvent *event)
{
    const int x = event->pos().x();
    const int y = event->pos().y();
    const QRect r = rect();
    // Each test on its own: a click in a corner toggles both of its sides.
    if (x >= inset && y < reach)
        toggle(BaseDesignIntf::TopLine);
    if (x >= inset && x < reach && y > inset)
        toggle(BaseDesignIntf::LeftLine);
    if (x >= inset && y > r.height() - 2 * inset && y < r.bottom())
        toggle(BaseDesignIntf::BottomLine);
    if (x >= r.width() - 2 * inset && x < r.width() && y > inset)
        toggle(BaseDesignIntf::RightLine);
}

} // namespace Tabulon
