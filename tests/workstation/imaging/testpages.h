#pragma once

// Generated page images with known content: lines of text on white paper, turned by a known angle.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <random>
#include <string>

namespace TestPages {

// An A4 page at 300 dpi (or the given size) with lines of random words in Hershey glyphs.
inline cv::Mat textPage(cv::Size size = cv::Size(2480, 3508), unsigned seed = 1, bool colour = true)
{
    cv::Mat page(size, colour ? CV_8UC3 : CV_8UC1, cv::Scalar::all(255));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<int> wordLength(2, 9);
    const int margin = size.width / 10;
    const double scale = size.width / 1400.0;
    const int lineHeight = static_cast<int>(70 * scale);
    for (int y = margin + lineHeight; y < size.height - margin; y += lineHeight) {
        std::string line;
        while (static_cast<int>(line.size()) < 56) {
            for (int i = wordLength(random); i > 0; --i)
                line.push_back(static_cast<char>(letter(random)));
            line.push_back(' ');
        }
        cv::putText(page, line, cv::Point(margin, y), cv::FONT_HERSHEY_SIMPLEX, scale, cv::Scalar::all(20),
                    std::max(1, static_cast<int>(2 * scale)), cv::LINE_AA);
    }
    return page;
}

// The page turned counter-clockwise by angle degrees about its centre, on white.
inline cv::Mat turned(const cv::Mat &page, double angle)
{
    const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(page.cols * 0.5f, page.rows * 0.5f), angle, 1.0);
    cv::Mat out;
    cv::warpAffine(page, out, m, page.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(255));
    return out;
}

// The page as a scanner with a black lid sees a sheet laid askew: the sheet turned counter-clockwise by
// angle degrees on a black field that reaches margin pixels beyond it on every side. With bands
// only, the black reaches in from the left and top edges alone (a sheet pushed into a corner).
inline cv::Mat onBlackField(const cv::Mat &page, double angle, int margin, bool bandsOnly = false)
{
    cv::Mat field(page.rows + 2 * margin, page.cols + 2 * margin, page.type(), cv::Scalar::all(0));
    page.copyTo(field(cv::Rect(margin, margin, page.cols, page.rows)));
    const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(field.cols * 0.5f, field.rows * 0.5f), angle, 1.0);
    cv::Mat out;
    cv::warpAffine(field, out, m, field.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    if (bandsOnly)
        return out(cv::Rect(0, 0, out.cols - 2 * margin, out.rows - 2 * margin)).clone();
    return out;
}

// The skew of the text lines, measured apart from the library: on the middle of the page (away
// from any border), the angle at which the ink's row profile changes most sharply from row to row,
// searched on a fine grid. Positive as the library's angles: the page needs that counter-clockwise
// turn to be straight.
inline double projectionSkew(const cv::Mat &page)
{
    cv::Mat grey;
    if (page.channels() > 1)
        cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    else
        grey = page;
    const cv::Rect middle(grey.cols / 5, grey.rows / 5, grey.cols * 3 / 5, grey.rows * 3 / 5);
    cv::Mat ink;
    cv::threshold(grey(middle), ink, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    const auto sharpness = [&ink](double angle) {
        const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(ink.cols * 0.5f, ink.rows * 0.5f), angle, 1.0);
        cv::Mat turned;
        cv::warpAffine(ink, turned, m, ink.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
        cv::Mat rows;
        cv::reduce(turned, rows, 1, cv::REDUCE_SUM, CV_64F);
        double sum = 0;
        for (int y = 1; y < rows.rows; ++y) {
            const double d = rows.at<double>(y) - rows.at<double>(y - 1);
            sum += d * d;
        }
        return sum;
    };
    double best = 0;
    double bestScore = -1;
    for (double a = -6; a <= 6.0001; a += 0.1) {
        const double score = sharpness(a);
        if (score > bestScore) {
            bestScore = score;
            best = a;
        }
    }
    const double coarse = best;
    for (double a = coarse - 0.1; a <= coarse + 0.1001; a += 0.01) {
        const double score = sharpness(a);
        if (score > bestScore) {
            bestScore = score;
            best = a;
        }
    }
    return best;
}

} // namespace TestPages
