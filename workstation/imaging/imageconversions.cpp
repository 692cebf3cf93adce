/*
 * Converts pictures between Qt, OpenCV and ImageMagick, choosing the layout by pixel type. Colour
 * matrices are blue first, so red and blue change places wherever the other side keeps red first.
 * Kinds that are not handled come back as a null or empty result, which callers have to check.
 * Some results share the source's pixels instead of copying them, so lifetimes matter.
 */
#include "imageconversions.h"

#include <QDebug>

#include <opencv2/imgproc.hpp>

QImage CvMat2QImage(const cv::Mat &mat)
{
    const int w = mat.cols;
    const int h = mat.rows;
    const int step = static_cast<int>(mat.step);
    switch (mat.type()) {
    case CV_8UC1:
        // This wraps the matrix's own pixels, as does the CV_8UC4 case, so the matrix memory must
        // outlive the image.
        return QImage(mat.data, w, h, step, QImage::Format_Grayscale8);
    case CV_8UC3:
        return QImage(mat.data, w, h, step, QImage::Format_RGB888).rgbSwapped();
    case CV_8UC4:
        // On a little-endian machine ARGB32 lies in memory as blue, green, red, alpha, which is
        // already OpenCV's order.
        return QImage(mat.data, w, h, step, QImage::Format_ARGB32);
    case CV_16UC1:
        return QImage(mat.data, w, h, step, QImage::Format_Grayscale16).copy();
    case CV_16UC3: {
        cv::Mat rgba;
        // Qt's 64-bit format needs a fourth sample, which cvtColor fills as opaque; the copy is
        // needed because rgba is released on leaving this case.
        cv::cvtColor(mat, rgba, cv::COLOR_BGR2RGBA);
        return QImage(rgba.data, w, h, static_cast<int>(rgba.step), QImage::Format_RGBA64).copy();
    }
    case CV_16UC4:
        return QImage(mat.data, w, h, step, QImage::Format_RGBA64).rgbSwapped();
    default:
        return QImage();
    }
}

namespace {

// A matrix header over the image's pixels, valid only while they live. The row step comes from
// bytesPerLine because Qt pads rows to four bytes: an 8-bit row 5 pixels wide takes 8.
cv::Mat matOver(const QImage &image, int type)
{
    return cv::Mat(image.height(), image.width(), type, const_cast<uchar *>(image.constBits()),
                   static_cast<size_t>(image.bytesPerLine()));
}

cv::Mat fromFourBytePixels(const QImage &image)
{
    std::vector<cv::Mat> planes;
    cv::split(matOver(image, CV_8UC4), planes);
    // Drops the fourth plane, so alpha is lost and the merge gives three channels.
    planes.resize(3);
    cv::Mat bgr;
    cv::merge(planes, bgr);
    return bgr;
}

} // namespace

cv::Mat QImage2CvMat(const QImage &image)
{
    cv::Mat result;
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: {
        const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        // The clone is needed because grey, whose pixels the header points at, dies on return.
        return matOver(grey, CV_8UC1).clone();
    }
    case QImage::Format_Indexed8:
        return matOver(image, CV_8UC1).clone();
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return fromFourBytePixels(image);
    case QImage::Format_RGB888:
        cv::cvtColor(matOver(image, CV_8UC3), result, cv::COLOR_RGB2BGR);
        return result;
    case QImage::Format_RGBA8888:
        cv::cvtColor(matOver(image, CV_8UC4), result, cv::COLOR_RGBA2BGRA);
        return result;
    case QImage::Format_Grayscale8:
        // Shares the image's pixels without a clone, so the caller keeps the image alive while
        // using the matrix.
        return matOver(image, CV_8UC1);
    case QImage::Format_RGBA64:
        cv::cvtColor(matOver(image, CV_16UC4), result, cv::COLOR_RGBA2BGRA);
        return result;
    default:
        return cv::Mat();
    }
}

namespace {

// The pixel map ImageMagick reads a matrix with: OpenCV's own channel order, so that the pixels
// need no reordered copy first.
const char *pixelMap(int channels)
{
    switch (channels) {
    case 1: return "I";
    case 3: return "BGR";
    case 4: return "BGRA";
    default: return nullptr;
    }
}

} // namespace

Magick::Image CVMat2Magick(const cv::Mat &mat)
{
    if (mat.empty()) {
        qWarning() << "Failed to load image!";
        return Magick::Image();
    }
    // Alpha and 16-bit pages are mapped as what they are; reading them as 8-bit RGB would garble them.
    const char *map = pixelMap(mat.channels());
    const bool eightBit = mat.depth() == CV_8U;
    // Only 8-bit and 16-bit unsigned samples pass, with 1, 3 or 4 channels; a CV_32FC3 matrix, for
    // example, is refused here.
    if (!map || (!eightBit && mat.depth() != CV_16U)) {
        qWarning() << "Caught exception: " << "unsupported matrix type" << mat.type();
        return Magick::Image();
    }
    try {
        // ImageMagick copies the pixels in; only a cut-out with gaps between its rows is packed first.
        const cv::Mat work = mat.isContinuous() ? mat : mat.clone();
        Magick::Image image;
        image.read(static_cast<size_t>(work.cols), static_cast<size_t>(work.rows), map,
                   eightBit ? Magick::CharPixel : Magick::ShortPixel, work.data);
        if (!eightBit)
            image.depth(16);
        return image;
    } catch (const cv::Exception &e) {
        qWarning() << "Caught exception: " << e.what();
    } catch (const Magick::Exception &e) {
        qWarning() << "Caught exception: " << e.what();
    }
    return Magick::Image();
}

cv::Mat Magick2BgrMat(const Magick::Image &image)
{
    try {
        // Format and depth are changed on a copy, leaving the caller's image as it was.
        Magick::Image copy(image);
        copy.magick("BGR");
        // The samples are wanted pixel by pixel, whatever the picture was last written as.
        copy.interlaceType(Magick::NoInterlace);
        copy.depth(8);
        Magick::Blob blob;
        copy.write(&blob);
        const int rows = static_cast<int>(copy.rows());
        const int columns = static_cast<int>(copy.columns());
        // Raw BGR at depth 8 has no header and takes three bytes a pixel, so 100 by 50 needs
        // 15000; a shorter blob would be read past its end.
        if (blob.length() < size_t(rows) * size_t(columns) * 3)
            return cv::Mat();
        // Cloned because the blob frees its bytes on return.
        return cv::Mat(rows, columns, CV_8UC3, const_cast<void *>(blob.data())).clone();
    } catch (const Magick::Exception &e) {
        qWarning() << "Caught exception: " << e.what();
    }
    return cv::Mat();
}
