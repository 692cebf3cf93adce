#pragma once

#include <opencv2/core.hpp>

// The bicubic turn of a whole page that deskew makes. It gives exactly the pixels of OpenCV's
// warpAffine with bicubic interpolation and a constant border: the same coordinates, the same
// fixed-point weights, the same rounding. OpenCV works that interpolation out tap by tap, one
// channel after the other; here the sixteen taps of all channels of a pixel go through vector
// instructions at once, which takes a fraction of the time on a 300 dpi colour page.
namespace CubicRotation {

// dst(x, y) = src(matrix⁻¹ · (x, y)) at the size of src, pixels from outside src taking the border
// colour. The matrix is a 2 × 3 forward transform (CV_64F), as getRotationMatrix2D gives it.
// 8-bit pages with one or three channels take the fast path, any other kind OpenCV's own warp.
cv::Mat warp(const cv::Mat &src, const cv::Mat &matrix, const cv::Scalar &border);

} // namespace CubicRotation
