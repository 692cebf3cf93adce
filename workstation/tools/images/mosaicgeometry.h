#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <array>

// The mouse geometry of the mosaic canvas, free of widgets: which grip of the selected image a
// press lands on, where a drag puts that image's corner or edge, how its edges snap onto the
// edges of the images below it and the limits that keep it at least 2 x 2 pixels. Canvas
// rectangles are in source-image pixels; view rectangles in widget pixels at the given zoom.
namespace MosaicGeometry {

// What a drag changes: the whole image (move) or one corner or one edge.
enum class Grip { None, Move, TopLeft, TopRight, BottomLeft, BottomRight, Top, Left, Bottom, Right };

// The eight grip areas around the selected image, clockwise from the top-left, in view pixels.
enum RegionIndex { TopLeftArea, TopArea, TopRightArea, RightArea, BottomRightArea, BottomArea, BottomLeftArea, LeftArea };
using GripRegions = std::array<QRegion, 8>;

struct Snap
{
    bool enabled = true;
    int distance = 50;
};

// A canvas rectangle on the view: each value times zoom, truncated toward zero.
QRect toView(const QRect &canvas, double zoom);

// The grip areas of an image lying at canvas, with a selection band bandWidth canvas pixels wide
// and corner squares cornerSize canvas pixels on a side.
GripRegions gripRegions(const QRect &canvas, double zoom, int bandWidth, int cornerSize);

// The grip a press at viewPos (already known to lie on the selected image or its band) takes:
// the first area holding it in the order top-left, top, top-right, left, bottom-right, bottom,
// bottom-left, right; the move elsewhere.
Grip gripAt(const GripRegions &regions, const QPoint &viewPos);

// The corner of rect a drag of grip moves from, taken at the press.
QPoint anchorOf(Grip grip, const QRect &rect);

// The image's rectangle after a drag of grip that puts the anchor at point: the raw change, then
// the snap onto others (the other images from the one directly below down to the bottom), then
// the limits against the opposite edges (and, for the move, the canvas origin).
QRect dragged(Grip grip, const QRect &current, const QPoint &point, const QList<QRect> &others, const Snap &snap);

} // namespace MosaicGeometry
