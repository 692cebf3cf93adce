/*
 * Turns decoded pages into OpenCV matrices and ImageMagick images that own their pixels. Both ways
 * switch on the QImage format and give an empty result for a format they do not list. For a
 * matrix, the page is first copied as stored, then reduced in depth and channels as the form asks.
 * For ImageMagick, the packed samples go in first, and depth, type, resolution, orientation and
 * format are set on the image afterwards.
 */
#include "pagereads.h"

#include <QDebug>

#include <opencv2/imgproc.hpp>

namespace PageReads {

namespace {

// Wraps the image's own memory without copying, so the matrix is valid only while the image lives
// and must not be written to. The row stride is passed because QImage pads its rows.
cv::Mat over(const QImage &image, int type)
{
    return cv::Mat(image.height(), image.width(), type, const_cast<uchar *>(image.constBits()),
                   size_t(image.bytesPerLine()));
}

cv::Mat unchanged(const QImage &page)
{
    cv::Mat mat;
    switch (page.format()) {
    case QImage::Format_Mono:
        // The clone is made before the temporary converted image is destroyed at the end of the
        // statement.
        return over(page.convertToFormat(QImage::Format_Grayscale8), CV_8UC1).clone();
    case QImage::Format_Grayscale8:
        return over(page, CV_8UC1).clone();
    case QImage::Format_Grayscale16:
        return over(page, CV_16UC1).clone();
    case QImage::Format_RGB888:
        // cvtColor allocates its output, so no clone is needed here.
        cv::cvtColor(over(page, CV_8UC3), mat, cv::COLOR_RGB2BGR);
        return mat;
    case QImage::Format_RGBA8888:
        cv::cvtColor(over(page, CV_8UC4), mat, cv::COLOR_RGBA2BGRA);
        return mat;
    case QImage::Format_RGBX64:
        // The fourth sample is filler, not alpha, so it is dropped and the matrix has three
        // channels.
        cv::cvtColor(over(page, CV_16UC4), mat, cv::COLOR_RGBA2BGR);
        return mat;
    case QImage::Format_RGBA64:
        cv::cvtColor(over(page, CV_16UC4), mat, cv::COLOR_RGBA2BGRA);
        return mat;
    default:
        return mat;
    }
}

} // namespace

cv::Mat toMat(const QImage &page, MatForm form)
{
    cv::Mat mat = unchanged(page);
    if (mat.empty() || form == MatForm::Unchanged)
        return mat;
    // Dividing by 257 maps the sixteen-bit range exactly onto eight bits: 65535 becomes 255 and
    // 257 becomes 1.
    if (mat.depth() == CV_16U)
        mat.convertTo(mat, CV_8U, 1.0 / 257.0);
    if (mat.channels() == 4)
        cv::cvtColor(mat, mat, cv::COLOR_BGRA2BGR);
    // AnyColour leaves grey pages with one channel; only Bgr widens them to three.
    if (form == MatForm::Bgr && mat.channels() == 1)
        cv::cvtColor(mat, mat, cv::COLOR_GRAY2BGR);
    return mat;
}

cv::Mat readMat(const QString &path, int index, MatForm form, bool upright, QString *why)
{
    PageFile file(path);
    QImage page;
    if (!file.isOpen() || !file.read(index, page)) {
        if (why)
            *why = file.error();
        return cv::Mat();
    }
    // Orientation 1 already means upright, so only higher values need turning.
    if (upright && file.facts(index).orientation > 1)
        page = PageFile::upright(page, file.facts(index).orientation);
    return toMat(page, form);
}

namespace {

Magick::Image magickOf(const QImage &page, const PageFile::Facts &facts)
{
    const size_t width = size_t(page.width());
    const size_t height = size_t(page.height());
    Magick::Image image;
    const auto readRows = [&](const char *map, Magick::StorageType storage, int channels, int bytes) {
        // ImageMagick takes the samples packed, without the rows' padding.
        const int rowBytes = int(width) * channels * bytes;
        // Rows without padding are passed on directly. An RGB888 page 5 pixels wide has 15 sample
        // bytes in a 16-byte row, so it is packed first.
        if (page.bytesPerLine() == rowBytes) {
            image.read(width, height, map, storage, page.constBits());
            return;
        }
        QByteArray packed(rowBytes * int(height), Qt::Uninitialized);
        for (int y = 0; y < int(height); ++y)
            memcpy(packed.data() + rowBytes * y, page.constScanLine(y), size_t(rowBytes));
        image.read(width, height, map, storage, packed.constData());
    };
    switch (page.format()) {
    case QImage::Format_Mono: {
        // Calls itself once with the grey copy, which also sets the resolution; the type and depth
        // are then narrowed to one bit.
        Magick::Image bilevel = magickOf(page.convertToFormat(QImage::Format_Grayscale8), facts);
        if (bilevel.isValid()) {
            bilevel.type(Magick::BilevelType);
            bilevel.depth(1);
        }
        return bilevel;
    }
    case QImage::Format_Grayscale8: readRows("I", Magick::CharPixel, 1, 1); break;
    case QImage::Format_Grayscale16: readRows("I", Magick::ShortPixel, 1, 2); break;
    case QImage::Format_RGB888: readRows("RGB", Magick::CharPixel, 3, 1); break;
    case QImage::Format_RGBA8888: readRows("RGBA", Magick::CharPixel, 4, 1); break;
    // P marks the fourth sample as padding, so it is skipped and gives no alpha.
    case QImage::Format_RGBX64: readRows("RGBP", Magick::ShortPixel, 4, 2); break;
    case QImage::Format_RGBA64: readRows("RGBA", Magick::ShortPixel, 4, 2); break;
    default: return Magick::Image();
    }
    const bool wide = page.format() == QImage::Format_Grayscale16 || page.format() == QImage::Format_RGBX64
                      || page.format() == QImage::Format_RGBA64;
    image.depth(wide ? 16 : 8);
    // A grey page is of the grey type, as ImageMagick reads it from a file.
    if (page.format() == QImage::Format_Grayscale8 || page.format() == QImage::Format_Grayscale16) {
        // modifyImage makes this the sole holder of the underlying image before its fields are
        // written directly.
        image.modifyImage();
        image.image()->type = Magick::GrayscaleType;
    }
    if (facts.xDpi > 0 || facts.yDpi > 0) {
        // The resolution as the file gave it, fractions kept.
        image.resolutionUnits(Magick::PixelsPerInchResolution);
        image.modifyImage();
        image.image()->x_resolution = facts.xDpi;
        // A file giving only a horizontal resolution gets the same value vertically.
        image.image()->y_resolution = facts.yDpi > 0 ? facts.yDpi : facts.xDpi;
    }
    return image;
}

} // namespace

Magick::Image toMagick(const QImage &page, const PageFile &file, int index, bool keepOrientation)
{
    const PageFile::Facts &facts = file.facts(index);
    try {
        Magick::Image image = magickOf(page, facts);
        if (!image.isValid())
            return image;
        // The EXIF values 1 to 8 match ImageMagick's enumerators; 0 is its undefined orientation.
        image.orientation(static_cast<Magick::OrientationType>(keepOrientation ? facts.orientation : 0));
        const QString format = file.formatName();
        if (!format.isEmpty())
            image.magick(format.toStdString());
        if (file.format() == PageFile::Format::Jpeg) {
            image.quality(size_t(file.jpegQuality()));
            if (!facts.jpegSampling.isEmpty())
                image.attribute("jpeg:sampling-factor", facts.jpegSampling.toStdString());
        }
        return image;
    } catch (const Magick::Exception &e) {
        // ImageMagick reports failures by throwing; they are logged here and the caller gets an
        // invalid image, to be tested with isValid.
        qWarning() << "page not taken by ImageMagick:" << e.what();
    }
    return Magick::Image();
}

} // namespace PageReads
