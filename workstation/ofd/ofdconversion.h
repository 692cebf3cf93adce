#pragma once

#include "ocrengine.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace cv {
class Mat;
}

// The image-to-OFD conversions behind OFDHelper::imagesToOfd and imagesToDoubleLayerOfd, with the
// source of the text boxes open so that a caller (or a test) can lay boxes of its own.
namespace OfdConversion {

// Gives the text boxes of one decoded page. Called on worker threads, several at once.
using MatBoxProvider = std::function<QList<stOcrTextBox>(const cv::Mat &page)>;

// One page per page of each image (every page of a multi-page TIFF), each the size of its pixels
// at its resolution across and down (300 dpi where the file gives none); with a provider, each page
// gets the provider's boxes as invisible text over its picture. Every page is judged by decoding it:
// one that does not decode whole (or a file that cannot be read) fails the conversion, no file is
// left, and failure (when given) names the page ("第3页无法读取：…").
bool writeImagesOfd(const QStringList &images, const QString &ofdPath, const MatBoxProvider &boxes,
                    QString *failure = nullptr);

// The pixel size at which the text fits its box of bw by bh pixels, measured in the application's
// default font.
int fittedPixelSize(const QString &text, int bw, int bh);

} // namespace OfdConversion
