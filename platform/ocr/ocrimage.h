#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace vorn::ocr {

// An 8-bit four-channel image laid on white paper: three channels in the same order, transparent
// parts white. Used on both sides of the engine library's boundary.
inline cv::Mat flattenOnWhite(const cv::Mat &fourChannels)
{
    std::vector<cv::Mat> ch;
    cv::split(fourChannels, ch);
    cv::Mat alpha;
    ch[3].convertTo(alpha, CV_32F, 1.0 / 255.0);
    for (int k = 0; k < 3; ++k) {
        cv::Mat c;
        ch[k].convertTo(c, CV_32F);
        c = c.mul(alpha) + (1.0 - alpha) * 255.0;
        c.convertTo(ch[k], CV_8U);
    }
    ch.pop_back();
    cv::Mat flat;
    cv::merge(ch, flat);
    return flat;
}

} // namespace vorn::ocr
