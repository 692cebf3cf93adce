// Background replacement, rectangle clearing, margin filling and pasting a stored region.
#include "imagehelper.h"

#include "imagesettings.h"

#include <QDebug>

#include <opencv2/imgproc.hpp>

namespace ImageHelper {

namespace {

// The order is blue, green, red, to match the page matrices.
cv::Scalar fillValue(const QColor &colour)
{
    return cv::Scalar(colour.blue(), colour.green(), colour.red(), 0);
}

// A stored region in the page's channel layout, cut to the page's size.
cv::Mat regionFor(const cv::Mat &page, const cv::Mat &region)
{
    // A region larger than the page loses its right and bottom parts; nothing is scaled. This also
    // guarantees pasteRegion a piece that fits.
    cv::Mat fitted = region(cv::Rect(0, 0, std::min(region.cols, page.cols), std::min(region.rows, page.rows)));
    if (fitted.type() == page.type())
        return fitted;
    cv::Mat converted;
    if (page.channels() == 3 && fitted.channels() == 1)
        cv::cvtColor(fitted, converted, cv::COLOR_GRAY2BGR);
    else if (page.channels() == 1 && fitted.channels() == 3)
        cv::cvtColor(fitted, converted, cv::COLOR_BGR2GRAY);
    // Only grey to colour and back are converted. Any other mismatch, such as a different depth,
    // ends as an empty matrix, which pasteRegion treats as nothing to paste.
    return converted.type() == page.type() ? converted : cv::Mat();
}

} // namespace

// The fill is the background colour from the settings, which need not be white.
cv::Mat whitenBackground(const cv::Mat &src)
{
    return replaceBackground(src, ImageSettings::backgroundColor());
}

// Pages of another depth or channel count come back as src itself, sharing its pixels; otherwise
// the result is a new matrix of the same type as src.
cv::Mat replaceBackground(const cv::Mat &src, const QColor &colour)
{
    if (src.empty() || (src.channels() != 1 && src.channels() != 3) || src.depth() != CV_8U)
        return src;
    cv::Mat page = src;
    if (src.channels() == 1)
        cv::cvtColor(src, page, cv::COLOR_GRAY2BGR);
    cv::Mat canvas(page.size(), page.type(), fillValue(colour));
    cv::Mat grey;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    cv::Mat content;
    // Pixels with a grey value up to 200 are content and keep their colour; from 201 on they take
    // the fill.
    cv::threshold(grey, content, 200, 255, cv::THRESH_BINARY_INV);
    page.copyTo(canvas, content);
    // A grey page is filled in colour and converted afterwards, so the fill turns into its
    // brightness: pure red becomes 76.
    if (src.channels() == 1)
        cv::cvtColor(canvas, canvas, cv::COLOR_BGR2GRAY);
    return canvas;
}

cv::Mat clearInsideRect(cv::Mat &src, const QRect &rect)
{
    const cv::Rect inside = pageRect(rect, src.size());
    // The sub-matrix is a view, so setTo writes into the caller's page and into every matrix
    // sharing its pixels.
    if (!inside.empty())
        src(inside).setTo(fillValue(ImageSettings::backgroundColor()));
    return src;
}

cv::Mat clearOutsideRect(const cv::Mat &src, const QRect &rect, int placement)
{
    const cv::Rect inside = pageRect(rect, src.size());
    if (inside.empty() || placement < 0 || placement > 3)
        return src;
    cv::Mat canvas(src.size(), src.type(), fillValue(ImageSettings::backgroundColor()));
    const cv::Mat region = src(inside);
    int x = inside.x;
    int y = inside.y;
    // Placement 0 keeps the region where it was, 1 centres it vertically, 2 horizontally and 3
    // both ways. A region of 200 rows on a page of 1000 moves to y = 400 with 1 or 3.
    if (placement == 1 || placement == 3)
        y = (src.rows - region.rows) / 2;
    if (placement == 2 || placement == 3)
        x = (src.cols - region.cols) / 2;
    if (x < 0 || y < 0 || x + region.cols > canvas.cols || y + region.rows > canvas.rows) {
        if (placement == 1)
            qWarning() << "out of rows" << y << region.rows << canvas.rows;
        else if (placement == 2)
            qWarning() << "out of rows" << x << region.cols << canvas.cols;
        else
            qWarning() << "out of rows";
        return src;
    }
    region.copyTo(canvas(cv::Rect(x, y, region.cols, region.rows)));
    return canvas;
}

cv::Mat fillOutsideMargins(const cv::Mat &src, int top, int bottom, int left, int right)
{
    cv::Mat out = src.clone();
    if (out.rows == 0 || (out.channels() != 1 && out.channels() != 3))
        return out;
    const int h = std::abs(src.rows - top - bottom);
    const int w = std::abs(src.cols - left - right);
    // Both bounds of the kept block are inclusive.
    const cv::Rect keep = cv::Rect(left, top, w + 1, h + 1) & cv::Rect(0, 0, src.cols, src.rows);
    // The whole copy is overwritten first and the kept block is then taken from src, which is
    // unchanged. Grey pages are filled with white whatever the settings say.
    out.setTo(out.channels() == 3 ? fillValue(ImageSettings::backgroundColor()) : cv::Scalar(255));
    if (!keep.empty())
        src(keep).copyTo(out(keep));
    return out;
}

cv::Mat pasteRegion(const cv::Mat &src, const cv::Mat &region, const QRect &rect)
{
    if (src.empty() || region.empty())
        return src.clone();
    const cv::Mat piece = regionFor(src, region);
    if (piece.empty())
        return src.clone();
    // Only the corner of rect is used, not its size. A piece that would run over the edge slides
    // back: 300 wide at left 900 on a page of 1000 lands at x = 700.
    const int x = rect.left() < 0 ? 0 : std::min(rect.left(), src.cols - piece.cols);
    const int y = rect.top() < 0 ? 0 : std::min(rect.top(), src.rows - piece.rows);
    cv::Mat out = src.clone();
    piece.copyTo(out(cv::Rect(x, y, piece.cols, piece.rows)));
    return out;
}

} // namespace ImageHelper
