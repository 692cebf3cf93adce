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

} // namespace TestPages
