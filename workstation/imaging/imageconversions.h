#pragma once

#include <QImage>

#include <Magick++.h>
#include <opencv2/core.hpp>

// Conversions between the three forms a page takes: the OpenCV matrix the algorithms edit (B G R),
// the QImage the view shows and the ImageMagick image files are written from. Failures come back
// as a null QImage, an empty matrix or an invalid Magick::Image.
//
// A grey matrix turned into a QImage, a four-channel 8-bit matrix turned into a QImage, and a
// Format_Grayscale8 QImage turned into a matrix share the pixels of their source: keep the source
// alive while the result is used, or copy the result. 16-bit grey and colour matrices give 16-bit
// images of their own.
QImage CvMat2QImage(const cv::Mat &mat);
cv::Mat QImage2CvMat(const QImage &image);
Magick::Image CVMat2Magick(const cv::Mat &mat);
// The picture's pixels as an 8-bit B G R matrix of its own, as the recognition takes them.
cv::Mat Magick2BgrMat(const Magick::Image &image);
