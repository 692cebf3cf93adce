#include "ofdpictures.h"

#include "imageconversions.h"
#include "imagemagickhelper.h"
#include "magickfiles.h"

#include <QDebug>
#include <QFile>
#include <QImageReader>

#include <opencv2/core.hpp>

#include <memory>

namespace OfdPictures {

QString formatOf(const QByteArray &head)
{
    if (head.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("JPEG");
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return QStringLiteral("PNG");
    if (head.startsWith("BM"))
        return QStringLiteral("BMP");
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)))
        return QStringLiteral("TIFF");
    return QString();
}

QString formatOfFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? formatOf(file.read(16)) : QString();
}

QString suffixOf(const QString &format)
{
    if (format == QLatin1String("JPEG"))
        return QStringLiteral("jpg");
    if (format == QLatin1String("TIFF"))
        return QStringLiteral("tif");
    return format.toLower();
}

// TIFFs are read by the image library alone: once it has read one, libtiff reports every error and
// warning into its handlers, which abort the process when another reader (Qt's, OpenCV's) meets one.
int pageCount(const QString &path)
{
    if (formatOfFile(path) != QLatin1String("TIFF"))
        return 1;
    const MagickFiles::CoreRead core = MagickFiles::coreRead(path);
    if (!core.info)
        return 1;
    MagickCore::ImageInfo *info = core.info.get();
    MagickCore::ExceptionInfo *exception = core.exception.get();
    MagickCore::Image *pages = MagickCore::PingImages(info, exception);
    const int count = pages ? int(MagickCore::GetImageListLength(pages)) : 1;
    if (pages)
        MagickCore::DestroyImageList(pages);
    return qMax(1, count);
}

QSize pixelSize(const QString &path, int index)
{
    if (turned(path)) {
        Page page;
        return readPage(path, index, &page) ? page.pixels : QSize();
    }
    if (formatOfFile(path) != QLatin1String("TIFF")) {
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        return reader.size();
    }
    try {
        Magick::Image image;
        image.subRange(1);
        image.ping(index == 0 ? MagickFiles::magickPath(path) : MagickFiles::magickPath(path) + "[" + std::to_string(index) + "]");
        return QSize(int(image.columns()), int(image.rows()));
    } catch (const Magick::Exception &e) {
        qWarning() << "Caught exception: " << path << index << e.what();
    }
    return QSize();
}

bool turned(const QString &path)
{
    stImageInfo info;
    return !formatOfFile(path).isEmpty() && ImageMagickHelper::readImageInfo(path, info)
        && info.orientation > int(Magick::TopLeftOrientation);
}

bool storedRecoded(const QString &path, int pageCount)
{
    return pageCount > 1 || formatOfFile(path).isEmpty() || turned(path);
}

QString recodedFormat(const QString &path)
{
    return formatOfFile(path) == QLatin1String("JPEG") ? QStringLiteral("JPEG") : QStringLiteral("PNG");
}

Resolution resolutionOf(double x, double y)
{
    return MagickFiles::pageResolution(x, y);
}

namespace {

bool decodePage(const QString &path, int index, Magick::Image &image)
{
    try {
        if (!MagickFiles::readPage(path, index, image))
            return false;
        MagickFiles::turnUpright(image);
        return true;
    } catch (const Magick::Exception &e) {
        qWarning() << "Caught exception: " << path << index << e.what();
    }
    return false;
}

} // namespace

bool readPage(const QString &path, int index, Page *page, cv::Mat *bgr)
{
    Magick::Image image;
    if (!decodePage(path, index, image))
        return false;
    page->pixels = QSize(int(image.columns()), int(image.rows()));
    page->xDpi = MagickFiles::xDpi(image);
    page->yDpi = MagickFiles::yDpi(image);
    if (bgr) {
        *bgr = Magick2BgrMat(image);
        if (bgr->empty())
            return false;
    }
    return true;
}

QByteArray recodedPage(const QString &path, int index)
{
    Magick::Image image;
    if (!decodePage(path, index, image))
        return QByteArray();
    try {
        if (recodedFormat(path) == QLatin1String("JPEG")) {
            // ImageMagick's own choice when a file gives no quality.
            image.quality(image.quality() > 0 ? image.quality() : 92);
            image.magick("JPEG");
        } else {
            image.magick("PNG");
            image.compressType(Magick::ZipCompression);
        }
        Magick::Blob blob;
        image.write(&blob);
        return QByteArray(static_cast<const char *>(blob.data()), int(blob.length()));
    } catch (const Magick::Exception &e) {
        qWarning() << "Caught exception: " << path << index << e.what();
    }
    return QByteArray();
}

} // namespace OfdPictures
