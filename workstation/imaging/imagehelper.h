#pragma once

#include <QColor>
#include <QRect>
#include <QString>

#include <opencv2/core.hpp>

#include <vector>

// The page algorithms of the workstation over OpenCV matrices (8-bit, one channel or B G R). Each
// takes its page by reference and returns a new matrix unless noted. Rectangles are clipped to the
// page first; a rectangle that misses the page leaves it unchanged.
namespace ImageHelper {

// Geometry
cv::Mat rotate(const cv::Mat &src, int angle);
// Turns a page read as stored upright by its file's orientation tag, in place: 3 a half turn, 6 a
// quarter clockwise, 8 a quarter counter-clockwise; any other tag leaves it. True when it turned by
// a quarter, which swaps the page's two resolutions.
bool turnUpright(cv::Mat &page, int orientation);
cv::Mat flip(const cv::Mat &src, int flipCode);
// Positive angles turn counter-clockwise. A turned page is cut back to its own size when
// ImageSettings::cropAfterDeskew() is on; otherwise the canvas grows to hold the whole page.
cv::Mat rotateByAngle(const cv::Mat &src, float angle);
cv::Mat deskew(const cv::Mat &src, int passes);
// Shares the pixels of src.
cv::Mat crop(const cv::Mat &src, const QRect &rect);
cv::Mat fitPageSize(const cv::Mat &src, int width, int height, int placement, bool scale);

// Tonal, colour and morphology
cv::Mat adjustColour(const cv::Mat &src, double gain, double offset, double saturation);
cv::Mat adjustContrast(const cv::Mat &src, float gain, int offset);
cv::Mat adjustSaturation(const cv::Mat &src, float factor);
cv::Mat sharpen(const cv::Mat &src, int k);
cv::Mat binarizeClean(const cv::Mat &src);
cv::Mat toGray(const cv::Mat &src);
cv::Mat erode(const cv::Mat &src);
cv::Mat dilate(const cv::Mat &src);
cv::Mat enhanceRedSeal(const cv::Mat &src, const QRect &rect, int unused = 220);
cv::Mat enhanceBlueSeal(const cv::Mat &src, const QRect &rect, int unused = 220);
cv::Mat enhanceRedSealWhole(const cv::Mat &src);

// Measures
bool estimateSkew(const cv::Mat &src, double &angle, double maxAngle);
bool estimateFileSkew(const QString &path, float &angle);
bool isBlankPage(const cv::Mat &src, double ratio);

// Black borders; returns src itself (sharing its pixels) when nothing is cut.
cv::Mat removeBlackBorders(const cv::Mat &src);
double trimmedMedian(std::vector<double> values, int count);

// Document outline and perspective
cv::Mat detectDocumentAndCorrect(const cv::Mat &src);
std::vector<cv::Point> findDocumentCorners(const std::vector<cv::Point> &outline);
cv::Mat fourPointCorrect(const cv::Mat &src, const std::vector<cv::Point2f> &corners);

// Background and region fills
cv::Mat whitenBackground(const cv::Mat &src);
cv::Mat replaceBackground(const cv::Mat &src, const QColor &colour);
// Changes src in place and returns it.
cv::Mat clearInsideRect(cv::Mat &src, const QRect &rect);
cv::Mat clearOutsideRect(const cv::Mat &src, const QRect &rect, int placement);
cv::Mat fillOutsideMargins(const cv::Mat &src, int top, int bottom, int left, int right);
cv::Mat pasteRegion(const cv::Mat &src, const cv::Mat &region, const QRect &rect);

// The rectangle at rect's top-left corner with the absolute values of its size, clipped to a page of
// the given size (empty when it misses the page).
cv::Rect pageRect(const QRect &rect, const cv::Size &page);

} // namespace ImageHelper
