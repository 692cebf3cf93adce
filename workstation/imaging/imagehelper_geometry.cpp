// Rotations, mirroring, deskew, cropping and fitting to a page size.
#include "imagehelper.h"

#include "cubicrotation.h"
#include "imagesettings.h"

#include <QDebug>

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace ImageHelper {

namespace {

// One-channel pages take just the first value, so the same constant is white for grey and for
// colour.
const cv::Scalar white(255, 255, 255, 0);

// The page on a white canvas large enough to hold all of it once turned by angle degrees about its
// centre.
cv::Mat roomForTurn(const cv::Mat &page, double angle)
{
    const cv::Rect2f box = cv::RotatedRect(cv::Point2f(), cv::Size2f(page.size()), float(angle)).boundingRect2f();
    // Near a quarter turn the box can be smaller than the page in one direction; copyMakeBorder
    // takes no negative border, so that side gets none.
    const int across = std::max(0, cvCeil(box.width) - page.cols);
    const int down = std::max(0, cvCeil(box.height) - page.rows);
    cv::Mat canvas;
    // An odd pixel goes to the bottom or right: 5 extra columns are split into 2 and 3.
    cv::copyMakeBorder(page, canvas, down / 2, down - down / 2, across / 2, across - across / 2, cv::BORDER_CONSTANT,
                       white);
    return canvas;
}

} // namespace

cv::Rect pageRect(const QRect &rect, const cv::Size &page)
{
    // Clipping shortens the rectangle instead of moving it: x = -10 with width 50 leaves columns 0
    // to 39.
    const cv::Rect wanted(rect.x(), rect.y(), std::abs(rect.width()), std::abs(rect.height()));
    return wanted & cv::Rect(0, 0, page.width, page.height);
}

cv::Mat rotate(const cv::Mat &src, int angle)
{
    // Values other than 90, 180 and 270 pass through as OpenCV's own codes: 0 turns a quarter
    // clockwise, 1 a half turn, 2 a quarter counter-clockwise. Anything else gives an unturned
    // copy.
    int code = angle;
    if (angle == 90)
        code = cv::ROTATE_90_COUNTERCLOCKWISE;
    else if (angle == 270)
        code = cv::ROTATE_90_CLOCKWISE;
    else if (angle == 180)
        code = cv::ROTATE_180;
    if (src.empty() || code < cv::ROTATE_90_CLOCKWISE || code > cv::ROTATE_90_COUNTERCLOCKWISE)
        return src.clone();
    cv::Mat out;
    cv::rotate(src, out, code);
    return out;
}

bool turnUpright(cv::Mat &page, int orientation)
{
    if (page.empty())
        return false;
    if (orientation == 3)
        cv::rotate(page, page, cv::ROTATE_180);
    else if (orientation == 6)
        cv::rotate(page, page, cv::ROTATE_90_CLOCKWISE);
    else if (orientation == 8)
        cv::rotate(page, page, cv::ROTATE_90_COUNTERCLOCKWISE);
    return orientation == 6 || orientation == 8;
}

// flipCode is OpenCV's: 0 swaps top and bottom, a positive value left and right, a negative one
// both.
cv::Mat flip(const cv::Mat &src, int flipCode)
{
    if (src.empty())
        return src.clone();
    cv::Mat out;
    cv::flip(src, out, flipCode);
    return out;
}

cv::Mat rotateByAngle(const cv::Mat &src, float angle)
{
    if (src.empty())
        return src.clone();
    const cv::Point2f centre(static_cast<float>(static_cast<int>(src.cols * 0.5)),
                             static_cast<float>(static_cast<int>(src.rows * 0.5)));
    cv::Mat matrix = cv::getRotationMatrix2D(centre, angle, 1.0);
    cv::Size size = src.size();
    if (!ImageSettings::cropAfterDeskew()) {
        const cv::Rect2f box =
            cv::RotatedRect(cv::Point2f(), cv::Size2f(src.size()), angle).boundingRect2f();
        // The shift carries the page's centre to the centre of the larger canvas. For 1000 by 2000
        // turned by 90 degrees the box is 2000 by 1000, so x moves by 500 and y by -500.
        matrix.at<double>(0, 2) += box.width * 0.5 - src.cols * 0.5;
        matrix.at<double>(1, 2) += box.height * 0.5 - src.rows * 0.5;
        size = cv::Size(cvRound(box.width), cvRound(box.height));
    }
    cv::Mat out;
    cv::warpAffine(src, out, matrix, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, white);
    return out;
}

cv::Mat deskew(const cv::Mat &src, int passes)
{
    // Each turn writes a new matrix, so the input is only shared until the first one, and copied at
    // the end when no pass turned it.
    cv::Mat result = src;
    // Each pass measures the page as the previous one left it, so later passes correct the
    // remaining skew. A pass that turns nothing leaves the same input for the next.
    for (int pass = 0; pass < passes; ++pass) {
        if (result.empty())
            break;
        double angle = 0;
        if (!estimateSkew(result, angle, 15)) {
            qWarning() << "纠斜失败：无法估算倾斜角度";
            continue;
        }
        // Below 0.2 degrees the page is not resampled, which would cost sharpness for little gain.
        if (std::fabs(angle) < 0.2)
            continue;
        // The room must be added before the matrix is built, because the centre is taken from the
        // padded size.
        if (!ImageSettings::cropAfterDeskew())
            result = roomForTurn(result, angle);
        const cv::Mat matrix =
            cv::getRotationMatrix2D(cv::Point2f(result.cols * 0.5f, result.rows * 0.5f), angle, 1.0);
        result = CubicRotation::warp(result, matrix, white);
    }
    // Equal data pointers mean that no pass wrote a new matrix; the clone then keeps the result
    // from sharing the caller's pixels.
    return result.data == src.data ? src.clone() : result;
}

cv::Mat crop(const cv::Mat &src, const QRect &rect)
{
    qDebug() << "ImageHelper::crop" << rect.topLeft() << rect.width() << rect.height();
    const cv::Rect inside = pageRect(rect, src.size());
    if (inside.empty())
        return src;
    // The view keeps the row step of src, so its rows need not be contiguous in memory; clone it
    // before using the pixels as one block.
    return src(inside);
}

cv::Mat fitPageSize(const cv::Mat &src, int width, int height, int placement, bool scale)
{
    if (src.empty() || width < 1 || height < 1)
        return src.clone();
    cv::Mat canvas(height, width, src.type(), white);
    cv::Mat fitted;
    if (scale) {
        // The smaller ratio makes both sides fit: 1000 by 1000 into 500 by 800 gives 0.5, hence
        // 500 by 500. The limits below keep rounding from passing the canvas and a very thin page
        // from shrinking to 0 pixels.
        const double s = std::min(double(width) / src.cols, double(height) / src.rows);
        const int w = std::max(1, std::min(width, cvRound(src.cols * s)));
        const int h = std::max(1, std::min(height, cvRound(src.rows * s)));
        if (w == src.cols && h == src.rows)
            fitted = src;
        else
            cv::resize(src, fitted, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
    } else {
        // Unscaled, an oversized side is cut equally at both ends: 1200 columns into 1000 start at
        // x = 100. A smaller side is kept whole.
        const int x = src.cols > width ? (src.cols - width) / 2 : 0;
        const int y = src.rows > height ? (src.rows - height) / 2 : 0;
        fitted = src(cv::Rect(x, y, std::min(width, src.cols), std::min(height, src.rows)));
    }
    // Placement 1 centres the page; any other value puts it at the top left. Both branches keep
    // fitted within the canvas, so the target rectangle is valid.
    const cv::Point at = placement == 1
        ? cv::Point((width - fitted.cols) / 2, (height - fitted.rows) / 2)
        : cv::Point(0, 0);
    fitted.copyTo(canvas(cv::Rect(at, fitted.size())));
    return canvas.clone();
}

} // namespace ImageHelper
