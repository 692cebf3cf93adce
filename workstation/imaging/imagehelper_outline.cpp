// Finding a sheet's outline and mapping its corners onto an upright rectangle.
#include "imagehelper.h"

#include <QDebug>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace ImageHelper {

namespace {

// The curve is treated as closed, so the last hull point joins the first. A larger tolerance drops
// more vertices, which is what the caller's search for exactly four relies on.
std::vector<cv::Point> approximate(const std::vector<cv::Point> &hull, double tolerance)
{
    std::vector<cv::Point> polygon;
    cv::approxPolyDP(hull, polygon, tolerance, true);
    return polygon;
}

// The two topmost and the two bottommost hull points, used when no tolerance gives four vertices.
std::vector<cv::Point> extremePoints(std::vector<cv::Point> hull)
{
    // Ties in y are broken by x, so the order of a level edge's points is fixed.
    std::sort(hull.begin(), hull.end(), [](const cv::Point &a, const cv::Point &b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    // Needs a hull of at least four points; with fewer, the indexes would overlap or run out of
    // range. The caller checks this.
    const std::vector<cv::Point> candidates{hull[0], hull[1], hull[hull.size() - 2], hull.back()};
    // The summed distances are zero only when all four points coincide. The empty result then
    // fails the caller's size check.
    double spread = 0;
    for (size_t i = 0; i < candidates.size(); ++i)
        for (size_t j = i + 1; j < candidates.size(); ++j)
            spread += cv::norm(candidates[i] - candidates[j]);
    return spread > 0 ? candidates : std::vector<cv::Point>();
}

// Expects exactly four points: the divisor, the loop and the modulo below are all fixed at 4.
std::vector<cv::Point> inAngleOrder(std::vector<cv::Point> polygon)
{
    int cx = 0;
    int cy = 0;
    for (const cv::Point &p : polygon) {
        cx += p.x;
        cy += p.y;
    }
    cx /= 4;
    cy /= 4;
    // Image y grows downwards, so rising angles run clockwise on screen, starting from the left.
    // For (10,10), (90,10), (90,190), (10,190) the centre is (50,100) and the order is top-left,
    // top-right, bottom-right, bottom-left.
    std::sort(polygon.begin(), polygon.end(), [cx, cy](const cv::Point &a, const cv::Point &b) {
        return std::atan2(a.y - cy, a.x - cx) < std::atan2(b.y - cy, b.x - cx);
    });
    // The sequence is rotated to begin at the topmost point; on equal y the one earlier in angle
    // order stays.
    size_t start = 0;
    for (size_t i = 1; i < polygon.size(); ++i) {
        if (polygon[i].y < polygon[start].y)
            start = i;
    }
    std::vector<cv::Point> ordered;
    for (size_t i = 0; i < 4; ++i)
        ordered.push_back(polygon[(start + i) % 4]);
    if (ordered[0].x > ordered[1].x)
        std::swap(ordered[0], ordered[1]);
    if (ordered[3].x > ordered[2].x)
        std::swap(ordered[2], ordered[3]);
    return ordered;
}

} // namespace

// Gives four corners or an empty vector, never another count, so callers need only test the size.
std::vector<cv::Point> findDocumentCorners(const std::vector<cv::Point> &outline)
{
    if (outline.size() < 4)
        return {};
    std::vector<cv::Point> hull;
    // The hull removes dents such as a folded edge or a finger over the border, which would
    // otherwise add vertices.
    cv::convexHull(outline, hull, false, true);
    const double perimeter = cv::arcLength(hull, true);
    // The tolerance follows the perimeter, so it suits any resolution: 4000 pixels of outline give
    // 80. If that misses four vertices, the loop tries about 40, 80, 120 and so on up to a tenth
    // of the perimeter.
    std::vector<cv::Point> polygon = approximate(hull, 0.02 * perimeter);
    double e = 0.01;
    // The count of tries ends the loop at ten however rounding falls in the repeated addition to
    // e.
    for (int tries = 0; polygon.size() != 4 && e <= 0.1 && tries < 10; ++tries, e += 0.01)
        polygon = approximate(hull, e * perimeter);
    if (polygon.size() != 4 && hull.size() >= 4)
        polygon = extremePoints(hull);
    if (polygon.size() != 4)
        return {};
    return inAngleOrder(polygon);
}

namespace {

// Corners in the order top-left, top-right, bottom-right, bottom-left, or empty when the outline's
// corners do not split into two above and two below the middle.
std::vector<cv::Point2f> uprightCorners(const std::vector<cv::Point> &corners, int rows)
{
    std::vector<cv::Point> top;
    std::vector<cv::Point> bottom;
    // The middle is that of the image, not of the sheet, and a point exactly on it counts as
    // bottom: with 101 rows, y = 50 goes below. A sheet lying wholly in one half therefore gives
    // an empty result.
    for (const cv::Point &p : corners)
        (p.y < rows / 2 ? top : bottom).push_back(p);
    qDebug() << "top points" << top.size() << "bottom points" << bottom.size();
    if (top.size() != 2 || bottom.size() != 2)
        return {};
    if (top[0].x >= top[1].x)
        std::swap(top[0], top[1]);
    // The bottom pair is sorted right to left, opposite to the top pair, so that the four run
    // clockwise as fourPointCorrect expects.
    if (bottom[0].x <= bottom[1].x)
        std::swap(bottom[0], bottom[1]);
    return {top[0], top[1], bottom[0], bottom[1]};
}

} // namespace

// Whenever a step finds nothing usable, src itself is returned, sharing its pixels with the
// caller's image.
cv::Mat detectDocumentAndCorrect(const cv::Mat &src)
{
    if (src.empty())
        return src;
    cv::Mat grey = src.channels() > 1 ? toGray(src) : src;
    cv::Mat work;
    // Equalising spreads the grey values over the full range, so the fixed threshold of 128 can
    // serve both dark and pale scans.
    cv::equalizeHist(grey, work);
    cv::GaussianBlur(work, work, cv::Size(5, 5), 0);
    cv::threshold(work, work, 128, 255, cv::THRESH_BINARY);
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    // White areas are the objects here, so the sheet has to come out brighter than its
    // surroundings. Only outermost contours are kept, which leaves out the print inside the sheet.
    cv::findContours(work, contours, hierarchy, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    qDebug() << "findContours:" << contours.size() << hierarchy.size();
    if (contours.empty())
        return src;
    size_t largest = 0;
    double largestArea = 0;
    for (size_t i = 0; i < contours.size(); ++i) {
        const double area = cv::contourArea(contours[i]);
        if (area > largestArea) {
            largestArea = area;
            largest = i;
        }
    }
    const std::vector<cv::Point> corners = findDocumentCorners(contours[largest]);
    qDebug() << "cvPoints's size is " << corners.size();
    if (corners.size() != 4)
        return src;
    qDebug() << "imagsize" << src.cols << src.rows;
    const std::vector<cv::Point2f> ordered = uprightCorners(corners, src.rows);
    if (ordered.size() != 4)
        return src;
    return fourPointCorrect(src, ordered);
}

// The corners must come as top-left, top-right, bottom-right, bottom-left; another order would
// turn or mirror the result. Unusable input gives a copy of src.
cv::Mat fourPointCorrect(const cv::Mat &src, const std::vector<cv::Point2f> &corners)
{
    if (src.empty() || corners.size() != 4)
        return src.clone();
    const cv::Point2f &tl = corners[0];
    const cv::Point2f &tr = corners[1];
    const cv::Point2f &br = corners[2];
    const cv::Point2f &bl = corners[3];
    // The longer of two opposite sides sets the size, so neither is shrunk: a top of 800.6 and a
    // bottom of 790 give a width of 800.
    const int w = static_cast<int>(std::max(cv::norm(tr - tl), cv::norm(bl - br)));
    const int h = static_cast<int>(std::max(cv::norm(br - tr), cv::norm(bl - tl)));
    if (w < 1 || h < 1)
        return src.clone();
    const cv::Point2f target[4] = {{0, 0}, {float(w), 0}, {float(w), float(h)}, {0, float(h)}};
    const cv::Mat transform = cv::getPerspectiveTransform(corners.data(), target, cv::DECOMP_LU);
    cv::Mat out;
    // Places that map outside src take the nearest edge pixel instead of black.
    cv::warpPerspective(src, out, transform, cv::Size(w, h), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return out;
}

} // namespace ImageHelper
