// Skew estimate and blank-page test.
#include "imagehelper.h"
#include "pagereads.h"

#include <QFile>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <limits>

namespace ImageHelper {

namespace {

struct WeightedAngle
{
    double angle;
    double weight;
    double offset; // the segment's middle across the lines (down the page, were it straight)
};

// Dark scan borders (the scanner's black field around or beside the sheet) count as ink, and their
// long straight edges follow the sheet, not the text printed on it; their weight would outdo the
// text lines both in the line search and in the row profile. They are the large dark regions that
// reach the edge of the image: those are taken out of the ink, with a few pixels of their rim, so
// that the skew is measured on the content inside them. A page without borders keeps its ink as it
// was (a letter that touches the edge is far below the size of a border).
void clearScanBorders(cv::Mat &bw)
{
    // Only the regions that reach the edge can be borders, so only they are followed (from their
    // pixels on the edge, 8-connected), not every letter of the page: a clean page costs a walk
    // round its edge. In the fill mask 1 marks a small region seen, 255 a border.
    const double least = bw.total() * 0.005;
    cv::Mat seen(bw.rows + 2, bw.cols + 2, CV_8U, cv::Scalar(0));
    constexpr int following = 2, small = 1, border = 255;
    bool any = false;
    const auto follow = [&](int x, int y) {
        if (!bw.at<uchar>(y, x) || seen.at<uchar>(y + 1, x + 1))
            return;
        cv::Rect reach;
        const int area = cv::floodFill(bw, seen, cv::Point(x, y), cv::Scalar(), &reach, cv::Scalar(), cv::Scalar(),
                                       8 | cv::FLOODFILL_MASK_ONLY | (following << 8));
        const uchar mark = area >= least ? border : small;
        any = any || mark == border;
        cv::Mat region = seen(reach + cv::Point(1, 1));
        region.setTo(mark, region == following);
    };
    for (int x = 0; x < bw.cols; ++x) {
        follow(x, 0);
        follow(x, bw.rows - 1);
    }
    for (int y = 0; y < bw.rows; ++y) {
        follow(0, y);
        follow(bw.cols - 1, y);
    }
    if (!any)
        return;
    cv::Mat mask = seen(cv::Rect(1, 1, bw.cols, bw.rows)) == border;
    cv::dilate(mask, mask, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7)));
    bw.setTo(0, mask);
}

// Ink of the working copy (at most 1500 pixels on the longer side) as white on black.
cv::Mat inkImage(const cv::Mat &src)
{
    const double z = std::min(1.0, 1500.0 / std::max(src.cols, src.rows));
    // Grey first: averaging one channel down costs a third of averaging three.
    const cv::Mat full = src.channels() > 1 ? toGray(src) : src;
    cv::Mat grey;
    cv::resize(full, grey, cv::Size(cvRound(src.cols * z), cvRound(src.rows * z)), 0, 0, cv::INTER_AREA);
    cv::Mat bw;
    cv::threshold(grey, bw, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    clearScanBorders(bw);
    return bw;
}

// Angles of the long text-line edges that lie within the limit, weighted by their squared length.
std::vector<WeightedAngle> lineAngles(const cv::Mat &bw, double maxAngle)
{
    const int w = bw.cols;
    cv::Mat bars;
    cv::dilate(bw, bars, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(std::max(5, w / 50), 1)));
    cv::Mat edges;
    cv::Canny(bars, edges, 50, 150, 3, false);
    std::vector<cv::Vec4i> segments;
    cv::HoughLinesP(edges, segments, 1, CV_PI / 360, 60, std::max(20, w / 8), w / 50);
    std::vector<WeightedAngle> angles;
    for (const cv::Vec4i &s : segments) {
        const double length = std::hypot(s[2] - s[0], s[3] - s[1]);
        if (length < w / 10)
            continue;
        double a = std::atan2(s[3] - s[1], s[2] - s[0]) * 180.0 / CV_PI;
        if (a > 90)
            a -= 180;
        if (a < -90)
            a += 180;
        if (std::fabs(a) > maxAngle)
            continue;
        const double radians = a * CV_PI / 180.0;
        const double offset = (s[1] + s[3]) * 0.5 * std::cos(radians) - (s[0] + s[2]) * 0.5 * std::sin(radians);
        angles.push_back({a, length * length, offset});
    }
    return angles;
}

// Weighted mean of the angles within two standard deviations of their plain mean.
bool robustMean(const std::vector<WeightedAngle> &angles, double &result)
{
    double sum = 0;
    for (const WeightedAngle &a : angles)
        sum += a.angle;
    const double mean = sum / angles.size();
    double squares = 0;
    for (const WeightedAngle &a : angles)
        squares += (a.angle - mean) * (a.angle - mean);
    const double sd = std::max(std::sqrt(squares / angles.size()), 0.000001);
    double weighted = 0;
    double weights = 0;
    for (const WeightedAngle &a : angles) {
        if (std::fabs(a.angle - mean) / sd > 2)
            continue;
        weighted += a.angle * a.weight;
        weights += a.weight;
    }
    if (weights <= 0)
        return false;
    result = weighted / weights;
    return true;
}

// The spread of the row sums of the ink turned by angle about the image's centre, as the turned
// image would give them, worked out on the ink's own pixels: each one lands in the row and column
// the turn takes it to, and ink turned off the image counts for nothing.
double rowProfileSpread(const std::vector<cv::Point> &ink, cv::Size size, double angle)
{
    const cv::Mat matrix = cv::getRotationMatrix2D(cv::Point2f(size.width * 0.5f, size.height * 0.5f), angle, 1.0);
    const double a = matrix.at<double>(0, 0), b = matrix.at<double>(0, 1), c = matrix.at<double>(0, 2);
    const double d = matrix.at<double>(1, 0), e = matrix.at<double>(1, 1), f = matrix.at<double>(1, 2);
    std::vector<double> sums(size_t(size.height), 0.0);
    for (const cv::Point &p : ink) {
        const int x = cvRound(a * p.x + b * p.y + c);
        const int y = cvRound(d * p.x + e * p.y + f);
        if (x >= 0 && x < size.width && y >= 0 && y < size.height)
            sums[size_t(y)] += 255.0;
    }
    cv::Scalar mean, sd;
    cv::meanStdDev(sums, mean, sd);
    return sd[0];
}

// The angle near the estimate at which the text lines give the sharpest row profile.
double refineAngle(const cv::Mat &bw, double estimate)
{
    std::vector<cv::Point> ink;
    cv::findNonZero(bw, ink);
    double best = -1;
    double bestAngle = estimate;
    for (double c = estimate - 1; c <= estimate + 1 + 0.000001; c += 0.1) {
        const double spread = rowProfileSpread(ink, bw.size(), c);
        if (spread > best) {
            best = spread;
            bestAngle = c;
        }
    }
    return bestAngle;
}

// Whether the line edges of a page with little ink are a sure measure: most of their weight lies
// within half a degree of the estimate, and those edges come from more than one line of text (they
// lie a twenty-fifth of the page's width apart across the lines, most of a line spacing), not from
// the two edges of a single line.
bool linesAgree(const std::vector<WeightedAngle> &angles, double estimate, int width)
{
    double agreeing = 0;
    double all = 0;
    double top = std::numeric_limits<double>::max();
    double bottom = std::numeric_limits<double>::lowest();
    for (const WeightedAngle &a : angles) {
        all += a.weight;
        if (std::fabs(a.angle - estimate) > 0.5)
            continue;
        agreeing += a.weight;
        top = std::min(top, a.offset);
        bottom = std::max(bottom, a.offset);
    }
    return all > 0 && agreeing >= 0.8 * all && bottom - top >= width / 25.0;
}

} // namespace

bool estimateSkew(const cv::Mat &src, double &angle, double maxAngle)
{
    if (src.empty())
        return false;
    const cv::Mat bw = inkImage(src);
    // A page with little ink (a few lines of text) is measured only when its lines agree.
    const int ink = cv::countNonZero(bw);
    const bool sparse = ink < static_cast<int>(bw.total() * 0.02);
    if (ink < static_cast<int>(bw.total() * 0.001))
        return false;
    const std::vector<WeightedAngle> angles = lineAngles(bw, maxAngle);
    if (angles.size() < 3)
        return false;
    double estimate = 0;
    if (!robustMean(angles, estimate))
        return false;
    if (sparse && !linesAgree(angles, estimate, bw.cols))
        return false;
    angle = refineAngle(bw, estimate);
    return true;
}

bool estimateFileSkew(const QString &path, float &angle)
{
    // The page as it is shown, in colour.
    const cv::Mat page = PageReads::readMat(path, 0, PageReads::MatForm::Bgr, true);
    if (page.empty())
        return false;
    double estimate = 0;
    const bool found = estimateSkew(page, estimate, 45);
    angle = static_cast<float>(estimate);
    return found;
}

bool isBlankPage(const cv::Mat &src, double ratio)
{
    if (src.empty())
        return false;
    cv::Mat grey = src.channels() > 1 ? toGray(src) : src;
    if (grey.cols > 500) {
        const double f = 500.0 / grey.cols;
        cv::resize(grey, grey, cv::Size(), f, f, cv::INTER_AREA);
    }
    const int mx = static_cast<int>(grey.cols * 0.05);
    const int my = static_cast<int>(grey.rows * 0.05);
    const cv::Rect inner(mx, my, grey.cols - 2 * mx, grey.rows - 2 * my);
    if (inner.empty())
        return false;
    cv::Mat blurred;
    cv::GaussianBlur(grey(inner), blurred, cv::Size(3, 3), 0);
    cv::Scalar mean, sd;
    cv::meanStdDev(blurred, mean, sd);
    if ((mean[0] > 235 && sd[0] < 8) || sd[0] < 5)
        return true;
    cv::Mat bw;
    cv::threshold(blurred, bw, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    cv::morphologyEx(bw, bw, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    return double(cv::countNonZero(bw)) / bw.total() >= ratio;
}

} // namespace ImageHelper
