// Black border removal: the paper's bounding box and the dark runs along each edge decide the cut.
#include "imagehelper.h"

#include <QDebug>

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace ImageHelper {

namespace {

// Values per edge, in the order top, bottom, left, right.
struct Edges
{
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;

    int largest() const { return std::max({top, bottom, left, right}); }
    bool allAbove(int n) const { return top > n && bottom > n && left > n && right > n; }
    bool allZero() const { return top == 0 && bottom == 0 && left == 0 && right == 0; }
};

QDebug operator<<(QDebug debug, const Edges &e)
{
    // The saver restores the stream's spacing when it goes out of scope, so nospace() affects this
    // one output and the caller's later items keep their spaces.
    QDebugStateSaver saver(debug);
    debug.nospace() << e.top << ' ' << e.bottom << ' ' << e.left << ' ' << e.right;
    return debug;
}

// Distances of the largest bright region (the paper) from the edges, measured on a copy of at most
// 2000 pixels on its longer side.
Edges paperInsets(const cv::Mat &grey)
{
    // z never exceeds 1, so a small page is not enlarged: 4000 by 3000 gives 0.5 and a copy of
    // 2000 by 1500, while 1000 by 800 is measured as it is.
    const double z = std::min(1.0, 2000.0 / std::max(grey.cols, grey.rows));
    cv::Mat small = grey;
    if (z < 1)
        cv::resize(grey, small, cv::Size(cvRound(grey.cols * z), cvRound(grey.rows * z)), 0, 0, cv::INTER_AREA);
    cv::Mat bw;
    cv::threshold(small, bw, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    // Opening drops bright specks narrower than 3 pixels and cuts thin bridges, so that light
    // noise in the border does not join the paper and widen its box.
    cv::morphologyEx(bw, bw, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(bw, labels, stats, centroids, 8);
    int best = 0;
    // Label 0 is the background, so the search starts at 1 and best == 0 means that no bright
    // region was found; the insets then stay zero.
    for (int i = 1; i < count; ++i) {
        if (best == 0 || stats.at<int>(i, cv::CC_STAT_AREA) > stats.at<int>(best, cv::CC_STAT_AREA))
            best = i;
    }
    Edges insets;
    if (best == 0)
        return insets;
    const int x = stats.at<int>(best, cv::CC_STAT_LEFT);
    const int y = stats.at<int>(best, cv::CC_STAT_TOP);
    const int w = stats.at<int>(best, cv::CC_STAT_WIDTH);
    const int h = stats.at<int>(best, cv::CC_STAT_HEIGHT);
    // Distances go back to full-size pixels: an inset of 10 measured at z = 0.5 becomes 20.
    const auto full = [z](int v) { return cvRound(v / z); };
    insets.top = full(y);
    insets.bottom = full(small.rows - h - y);
    insets.left = full(x);
    insets.right = full(small.cols - w - x);
    return insets;
}

// Dark run from one end of a sequence of line ratios: up to two light lines are bridged.
int darkRun(const std::vector<double> &ratios, bool fromEnd, double threshold, double typical, int limit)
{
    const int n = static_cast<int>(ratios.size());
    const auto at = [&](int distance) { return ratios[fromEnd ? n - 1 - distance : distance]; };
    int run = 0;
    int misses = 0;
    // The third light line in a row ends the scan, and run reaches only to the last dark line.
    // Dark, dark, light, light, dark, then three light lines give a run of 5.
    for (int d = 0; d < n && misses < 3; ++d) {
        if (at(d) >= threshold) {
            run = d + 1;
            misses = 0;
        } else {
            ++misses;
        }
    }
    // A single dark line is too thin to count as a border, and a run longer than the limit is
    // taken for page content.
    if (run < 2 || run > limit)
        return 0;
    double sum = 0;
    for (int d = 0; d < run; ++d)
        sum += at(d);
    // The mean includes the bridged light lines and must exceed twice the typical ratio, so a page
    // that is evenly dark gives no run.
    return sum / run > 2 * typical ? run : 0;
}

// Dimension 1 sums along each row and 0 along each column. Dividing by 255 times the line's length
// gives the share of marked pixels: 250 marked in a row of 1000 gives 0.25.
std::vector<double> lineRatios(const cv::Mat &mask, int dimension)
{
    cv::Mat sums;
    cv::reduce(mask, sums, dimension, cv::REDUCE_SUM, CV_64F);
    const double full = 255.0 * (dimension == 1 ? mask.cols : mask.rows);
    std::vector<double> ratios(sums.total());
    for (size_t i = 0; i < ratios.size(); ++i)
        ratios[i] = sums.at<double>(static_cast<int>(i)) / full;
    return ratios;
}

Edges darkRuns(const cv::Mat &grey)
{
    cv::Mat mask;
    cv::threshold(grey, mask, 150, 255, cv::THRESH_BINARY_INV);
    const std::vector<double> rows = lineRatios(mask, 1);
    const std::vector<double> cols = lineRatios(mask, 0);
    const double mRow = trimmedMedian(rows, static_cast<int>(rows.size()));
    const double mCol = trimmedMedian(cols, static_cast<int>(cols.size()));
    // The floor of 0.02 keeps a nearly clean page from getting a threshold near zero: a median of
    // 0.001 gives 0.02, one of 0.01 gives 0.05.
    const double tRow = std::max(0.02, 5 * mRow);
    const double tCol = std::max(0.02, 5 * mCol);
    const int limit = static_cast<int>(std::min(grey.cols, grey.rows) * 0.5);
    Edges runs;
    runs.top = darkRun(rows, false, tRow, mRow, limit);
    runs.bottom = darkRun(rows, true, tRow, mRow, limit);
    runs.left = darkRun(cols, false, tCol, mCol, limit);
    runs.right = darkRun(cols, true, tCol, mCol, limit);
    return runs;
}

// When all four insets exceed n, the paper lies clear of every edge and its box alone decides.
// Otherwise each edge takes the larger of its two measures, so a border that merged with the
// paper's box can still be found by its dark run.
Edges decideTrims(const Edges &insets, const Edges &runs, const cv::Size &size)
{
    const int n = std::max(12, static_cast<int>(std::min(size.width, size.height) * 0.01));
    const bool rotated = insets.allAbove(n);
    Edges trims = insets;
    if (!rotated) {
        trims.top = std::max(insets.top, runs.top);
        trims.bottom = std::max(insets.bottom, runs.bottom);
        trims.left = std::max(insets.left, runs.left);
        trims.right = std::max(insets.right, runs.right);
    }
    qDebug() << "[去黑边] inset" << insets << "density" << runs << "rotated" << rotated << "-> trim" << trims;
    return trims;
}

} // namespace

double trimmedMedian(std::vector<double> values, int count)
{
    // The quarters at both ends are dropped by position, before sorting, so lines near the page's
    // edges do not shift the result. Of 8 values, those at 2 to 5 are sorted and the third
    // smallest is returned.
    count = std::min(count, static_cast<int>(values.size()));
    const auto first = values.begin() + count / 4;
    const auto last = values.begin() + (count - count / 4);
    if (first >= last)
        return 0;
    std::sort(first, last);
    return *(first + (last - first) / 2);
}

cv::Mat removeBlackBorders(const cv::Mat &src)
{
    if (src.empty())
        return src;
    cv::Mat grey = src.channels() > 1 ? toGray(src) : src;
    cv::Mat smooth;
    cv::GaussianBlur(grey, smooth, cv::Size(3, 3), 0);
    const Edges trims = decideTrims(paperInsets(smooth), darkRuns(smooth), src.size());
    if (trims.allZero())
        return src;
    // One edge over the limit cancels the whole cut: with 4000 rows, a top trim of 201 leaves the
    // page as it is.
    if (trims.top > src.rows * 0.05 || trims.bottom > src.rows * 0.05 || trims.left > src.cols * 0.05
        || trims.right > src.cols * 0.05) {
        qDebug() << "[去黑边] 黑边厚度超过幅面5%，跳过";
        return src;
    }
    // The cut moves by 5 - m from the measured trim. A trim of 30 gives m = 3 and cuts 32; one of
    // 60 gives m = 6 and cuts 59. Edges with a zero trim are not moved.
    const int m = std::min(6, std::max(2, static_cast<int>(trims.largest() * 0.1)));
    const int x0 = trims.left == 0 ? 0 : std::max(0, trims.left - m + 5);
    const int y0 = trims.top == 0 ? 0 : std::max(0, trims.top - m + 5);
    const int x1 = trims.right == 0 ? src.cols : std::min(src.cols, src.cols - trims.right - 5 + m);
    const int y1 = trims.bottom == 0 ? src.rows : std::min(src.rows, src.rows - trims.bottom - 5 + m);
    if (x1 <= x0 || y1 <= y0)
        return src;
    // The clone gives the result pixels of its own and lets the full page be released.
    return src(cv::Rect(x0, y0, x1 - x0, y1 - y0)).clone();
}

} // namespace ImageHelper
