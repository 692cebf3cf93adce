/*
 * Turns mouse positions over a zoomed canvas into new rectangles for one dragged image. A press is
 * matched against the areas built by gripRegions, gripAt names the grip and anchorOf picks the
 * corner to follow. Each mouse move then goes through dragged, which applies the raw change, the
 * snapping and the limits in that order, steered by the row that ruleOf returns for the grip.
 * Nothing is kept between calls, so the caller holds grip, anchor and rectangles. QRect edges are
 * inclusive: right() is left() + width() - 1.
 */
#include "mosaicgeometry.h"

#include <QtGlobal>

#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace MosaicGeometry {

namespace {

enum class Edge { Left, Right, Top, Bottom };

// Where an edge snaps to on another image.
enum class Target { OtherLeft, PastRight, OtherRight, BeforeLeft, OtherTop, AboveTop, OtherBottom, PastBottom };

struct SnapTest
{
    Edge edge;
    Target target;
};

// The grip's row of the snapping table: the tests of each direction in the order they are tried,
// the sides by which the snap zone is widened and the edges the grip moves.
struct GripRule
{
    std::vector<SnapTest> horizontal;
    std::vector<SnapTest> vertical;
    bool widenLeft, widenRight, widenTop, widenBottom;
    // Read only by limit, and only when resizing; all four are false for a move, which limit
    // handles before looking at them.
    bool movesLeft, movesRight, movesTop, movesBottom;
};

// Each edge has two targets: level with the same edge of the other image, or directly beside its
// opposite edge. With the other image spanning x 100 to 149, a left edge goes to 100 or to 150.
const std::vector<SnapTest> leftEdgeTests = {{Edge::Left, Target::OtherLeft}, {Edge::Left, Target::PastRight}};
const std::vector<SnapTest> rightEdgeTests = {{Edge::Right, Target::BeforeLeft}, {Edge::Right, Target::OtherRight}};
const std::vector<SnapTest> topEdgeTests = {{Edge::Top, Target::OtherTop}, {Edge::Top, Target::PastBottom}};
const std::vector<SnapTest> bottomEdgeTests = {{Edge::Bottom, Target::AboveTop}, {Edge::Bottom, Target::OtherBottom}};

GripRule ruleOf(Grip grip)
{
    switch (grip) {
    // Either edge of a direction may snap in a move, so both are listed.
    case Grip::Move:
        return {{{Edge::Left, Target::OtherLeft}, {Edge::Left, Target::PastRight},
                 {Edge::Right, Target::OtherRight}, {Edge::Right, Target::BeforeLeft}},
                {{Edge::Top, Target::OtherTop}, {Edge::Bottom, Target::AboveTop},
                 {Edge::Bottom, Target::OtherBottom}, {Edge::Top, Target::PastBottom}},
                true, true, true, true, false, false, false, false};
    case Grip::TopLeft:
        return {leftEdgeTests, topEdgeTests, true, true, true, true, true, false, true, false};
    case Grip::TopRight:
        return {rightEdgeTests, topEdgeTests, true, true, true, true, false, true, true, false};
    case Grip::BottomLeft:
        return {leftEdgeTests, bottomEdgeTests, true, true, true, true, true, false, false, true};
    case Grip::BottomRight:
        return {rightEdgeTests, bottomEdgeTests, true, true, true, true, false, true, false, true};
    case Grip::Top:
        return {{}, topEdgeTests, true, true, true, false, false, false, true, false};
    case Grip::Bottom:
        return {{}, bottomEdgeTests, true, true, false, true, false, false, false, true};
    case Grip::Left:
        return {leftEdgeTests, {}, true, false, true, true, true, false, false, false};
    case Grip::Right:
        return {rightEdgeTests, {}, false, true, true, true, false, true, false, false};
    case Grip::None:
        break;
    }
    return {{}, {}, false, false, false, false, false, false, false, false};
}

int targetOf(Target target, const QRect &other)
{
    switch (target) {
    case Target::OtherLeft: return other.left();
    case Target::PastRight: return other.right() + 1;
    case Target::OtherRight: return other.right();
    case Target::BeforeLeft: return other.left() - 1;
    case Target::OtherTop: return other.top();
    case Target::AboveTop: return other.top() - 1;
    case Target::OtherBottom: return other.bottom();
    case Target::PastBottom: return other.bottom() + 1;
    }
    return 0;
}

int edgeOf(Edge edge, const QRect &rect)
{
    switch (edge) {
    case Edge::Left: return rect.left();
    case Edge::Right: return rect.right();
    case Edge::Top: return rect.top();
    case Edge::Bottom: return rect.bottom();
    }
    return 0;
}

// A move keeps the size; every other grip moves the one edge alone.
void putEdge(QRect &rect, Edge edge, int value, bool whole)
{
    switch (edge) {
    case Edge::Left: whole ? rect.moveLeft(value) : rect.setLeft(value); break;
    case Edge::Right: whole ? rect.moveRight(value) : rect.setRight(value); break;
    case Edge::Top: whole ? rect.moveTop(value) : rect.setTop(value); break;
    case Edge::Bottom: whole ? rect.moveBottom(value) : rect.setBottom(value); break;
    }
}

// Applies the first test of the list that matches other; true when one did.
bool snapFirst(QRect &rect, const std::vector<SnapTest> &tests, const QRect &other, int distance, bool whole)
{
    for (const SnapTest &test : tests) {
        const int target = targetOf(test.target, other);
        // The comparison is strict: with a distance of 50 a gap of 49 snaps and one of 50 does
        // not, and a distance of 0 never snaps. The first match wins, not the nearest: a left edge
        // at 130 over an image spanning 100 to 139 goes to 100, though 140 is closer.
        if (std::abs(edgeOf(test.edge, rect) - target) < distance) {
            putEdge(rect, test.edge, target, whole);
            return true;
        }
    }
    return false;
}

// Works on a copy. The set functions leave the opposite edges where they are, so a point dragged
// past them gives an inverted rectangle, which limit corrects afterwards.
QRect rawChange(Grip grip, QRect rect, const QPoint &point)
{
    switch (grip) {
    case Grip::Move: rect.moveTopLeft(point); break;
    case Grip::TopLeft: rect.setTopLeft(point); break;
    case Grip::TopRight: rect.setTopRight(point); break;
    case Grip::BottomLeft: rect.setBottomLeft(point); break;
    case Grip::BottomRight: rect.setBottomRight(point); break;
    case Grip::Top: rect.setTop(point.y()); break;
    case Grip::Bottom: rect.setBottom(point.y()); break;
    case Grip::Left: rect.setLeft(point.x()); break;
    case Grip::Right: rect.setRight(point.x()); break;
    case Grip::None: break;
    }
    return rect;
}

void snapOnto(QRect &rect, const GripRule &rule, const QList<QRect> &others, int distance, bool whole)
{
    const QRect zone = rect.adjusted(rule.widenLeft ? -distance : 0, rule.widenTop ? -distance : 0,
                                     rule.widenRight ? distance : 0, rule.widenBottom ? distance : 0);
    for (const QRect &other : others) {
        if (!other.intersects(zone))
            continue;
        // Both directions are tried on the same image, and the first image that snaps in either
        // ends the search, so the order of others is a priority. For a 40 x 40 image moved to
        // (130, 20), a distance of 50 and a 100 x 100 image at the origin, left goes from 130 to
        // 100 and top from 20 to 0.
        const bool horizontal = snapFirst(rect, rule.horizontal, other, distance, whole);
        const bool vertical = snapFirst(rect, rule.vertical, other, distance, whole);
        if (horizontal || vertical)
            return;
    }
}

// A moved edge stops one pixel short of the opposite one; a move stops at the canvas origin.
void limit(QRect &rect, const GripRule &rule, bool whole)
{
    // A snap may itself set a negative position, so this has to follow it. To the right and
    // downwards the canvas is open.
    if (whole) {
        if (rect.left() < 0)
            rect.moveLeft(0);
        if (rect.top() < 0)
            rect.moveTop(0);
        return;
    }
    // With the right edge at 200, a left edge dragged to 230 is set to 199, leaving a width of 2.
    // A corner grip has one flag set per direction, so both are checked.
    if (rule.movesLeft && rect.left() > rect.right() - 1)
        rect.setLeft(rect.right() - 1);
    if (rule.movesRight && rect.right() < rect.left() + 1)
        rect.setRight(rect.left() + 1);
    if (rule.movesTop && rect.top() > rect.bottom() - 1)
        rect.setTop(rect.bottom() - 1);
    if (rule.movesBottom && rect.bottom() < rect.top() + 1)
        rect.setBottom(rect.top() + 1);
}

} // namespace

// Width and height are scaled by themselves, so the size on the view does not depend on the
// position. At zoom 0.5, left 3 and width 5 become 1 and 2.
QRect toView(const QRect &canvas, double zoom)
{
    return QRect(int(canvas.left() * zoom), int(canvas.top() * zoom), int(canvas.width() * zoom),
                 int(canvas.height() * zoom));
}

GripRegions gripRegions(const QRect &canvas, double zoom, int bandWidth, int cornerSize)
{
    // A band of 10 gives 5: for an image spanning x 100 to 299 the outer rectangle spans 95 to 304
    // and the inner one 105 to 294, before zooming.
    const int h = bandWidth / 2;
    const QRect outer = toView(QRect(QPoint(canvas.left() - h, canvas.top() - h),
                                     QPoint(canvas.right() + h, canvas.bottom() + h)), zoom);
    const QRect inner = toView(QRect(QPoint(canvas.left() + h, canvas.top() + h),
                                     QPoint(canvas.right() - h, canvas.bottom() - h)), zoom);
    const int u = int(cornerSize * zoom);
    const QRegion innerArea(inner);
    GripRegions regions;
    // The inner area is cut out of the corner squares, so that a press inside the image near a
    // corner still moves it. When the image is too small for an inner area, nothing is cut.
    regions[TopLeftArea] = QRegion(outer.left(), outer.top(), u, u).subtracted(innerArea);
    // Starts on the last column of the top-left square; the order in gripAt settles which of the
    // two takes a press there.
    regions[TopArea] = QRegion(QRect(QPoint(outer.left() + u - 1, outer.top()), QPoint(outer.right() - u, inner.top())));
    regions[TopRightArea] = QRegion(outer.right() - u, outer.top(), u, u).subtracted(innerArea);
    regions[RightArea] = QRegion(QRect(QPoint(inner.right(), outer.top() + u), QPoint(outer.right(), outer.bottom() - u)));
    regions[BottomRightArea] = QRegion(outer.right() - u, outer.bottom() - u, u, u).subtracted(innerArea);
    regions[BottomArea] = QRegion(QRect(QPoint(outer.left() + u, inner.bottom()), QPoint(outer.right() - u, outer.bottom())));
    regions[BottomLeftArea] = QRegion(outer.left(), outer.bottom() - u, u, u).subtracted(innerArea);
    regions[LeftArea] = QRegion(QRect(QPoint(outer.left(), outer.top() + u), QPoint(inner.left(), outer.bottom() - u)));
    return regions;
}

Grip gripAt(const GripRegions &regions, const QPoint &viewPos)
{
    static const std::initializer_list<std::pair<RegionIndex, Grip>> order = {
        {TopLeftArea, Grip::TopLeft}, {TopArea, Grip::Top}, {TopRightArea, Grip::TopRight},
        {LeftArea, Grip::Left}, {BottomRightArea, Grip::BottomRight}, {BottomArea, Grip::Bottom},
        {BottomLeftArea, Grip::BottomLeft}, {RightArea, Grip::Right}};
    for (const auto &area : order) {
        if (regions[area.first].contains(viewPos))
            return area.second;
    }
    return Grip::Move;
}

QPoint anchorOf(Grip grip, const QRect &rect)
{
    // The anchor has to lie on the edge or corner the grip moves, since rawChange puts exactly
    // that on the point. With the top-left for Bottom, the bottom edge would jump to the top at
    // the first mouse move.
    switch (grip) {
    case Grip::TopRight: return rect.topRight();
    case Grip::BottomLeft: return rect.bottomLeft();
    case Grip::BottomRight:
    case Grip::Bottom:
    case Grip::Right: return rect.bottomRight();
    default: return rect.topLeft();
    }
}

QRect dragged(Grip grip, const QRect &current, const QPoint &point, const QList<QRect> &others, const Snap &snap)
{
    if (grip == Grip::None)
        return current;
    const GripRule rule = ruleOf(grip);
    const bool whole = grip == Grip::Move;
    // The point is absolute, so the moved edge is computed afresh on each call and an earlier snap
    // leaves no trace in it. Only what the grip does not change comes from current, which for a
    // move is the size.
    QRect rect = rawChange(grip, current, point);
    // "others" empty means the image lies alone on the canvas.
    if (snap.enabled && !others.isEmpty())
        snapOnto(rect, rule, others, snap.distance, whole);
    limit(rect, rule, whole);
    return rect;
}

} // namespace MosaicGeometry
