/*
 * Builds a synthetic page in BGR by layers: text capped to a paper tint, grain on top, then a
 * shaded rectangle and a ring drawn into the same pixels.
 */
#pragma once

#include "testpages.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

// Text on paper with grain, and a colour area with smooth shading and noise as a photograph has.
inline cv::Mat scannedPage()
{
    cv::Mat page = TestPages::textPage(cv::Size(2480, 3508), 7, true);
    cv::Mat grain(page.size(), CV_8UC3);
    cv::randn(grain, cv::Scalar::all(0), cv::Scalar::all(3));
    cv::Mat tone(page.size(), CV_8UC3, cv::Scalar(232, 240, 246));
    cv::Mat paper;
    // The per-channel minimum keeps dark text dark and pulls white down to the tint: 255, 255, 255
    // becomes 232, 240, 246.
    cv::min(page, tone, paper);
    cv::add(paper, grain, page, cv::noArray(), CV_8UC3);
    // A view that shares the page's pixels, so the shading and speckle below land in the page
    // itself.
    cv::Mat photo = page(cv::Rect(300, 2200, 1800, 1000));
    for (int y = 0; y < photo.rows; ++y) {
        for (int x = 0; x < photo.cols; ++x)
            photo.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(60 + x * 150 / photo.cols), uchar(90 + y * 120 / photo.rows),
                                                  uchar(200 - (x + y) * 120 / (photo.cols + photo.rows)));
    }
    cv::Mat speckle(photo.size(), CV_8UC3);
    cv::randn(speckle, cv::Scalar::all(0), cv::Scalar::all(6));
    cv::add(photo, speckle, photo, cv::noArray(), CV_8UC3);
    cv::circle(page, cv::Point(1900, 800), 180, cv::Scalar(40, 40, 210), 12);
    return page;
}
