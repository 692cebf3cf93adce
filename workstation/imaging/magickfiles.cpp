#include "magickfiles.h"

#include <QDebug>
#include <QFileInfo>
#include <QImage>

#include <memory>

#include "imagesettings.h"
#include "pagefile.h"
#include "pagereads.h"
#include "jpegrecoder.h"
#include "replacingfile.h"

namespace MagickFiles {

std::string magickPath(const QString &path)
{
    return path.toUtf8().toStdString();
}

bool readFirstPage(const QString &path, Magick::Image &image)
{
    return readPage(path, 0, image);
}

bool readPage(const QString &path, int index, Magick::Image &image)
{
    PageFile file(path);
    QImage page;
    if (!file.isOpen() || !file.read(index, page))
        return false;
    image = PageReads::toMagick(page, file, index);
    return image.isValid();
}

int storedDepth(const Magick::Image &image)
{
    const bool greyPng = image.attribute("png:IHDR.color-type-orig") == "0";
    const int pngDepth = QByteArray::fromStdString(image.attribute("png:IHDR.bit-depth-orig")).toInt();
    return greyPng && pngDepth > 0 ? pngDepth : static_cast<int>(image.depth());
}

double toDpi(double resolution, Magick::ResolutionType units)
{
    // PNG and BMP store pixels per metre, which ImageMagick gives per centimetre.
    // They hold whole pixels per metre, a step of 0.0254 dpi, so the nearest whole dpi is the one meant.
    if (units == Magick::PixelsPerCentimeterResolution)
        return qRound(resolution * 2.54);
    return resolution;
}

PageResolution pageResolution(double xDpi, double yDpi)
{
    const int across = int(xDpi);
    const int down = int(yDpi);
    if (across < 1 && down < 1)
        return PageResolution();
    return PageResolution{across >= 1 ? across : down, down >= 1 ? down : across};
}

double xDpi(const Magick::Image &image)
{
    return toDpi(image.xResolution(), image.resolutionUnits());
}

double yDpi(const Magick::Image &image)
{
    return toDpi(image.yResolution(), image.resolutionUnits());
}

bool orientationTurnsSideways(int orientation)
{
    return orientation >= int(Magick::LeftTopOrientation) && orientation <= int(Magick::LeftBottomOrientation);
}

bool turnUpright(Magick::Image &image)
{
    const Magick::OrientationType orientation = image.orientation();
    if (orientation == Magick::UndefinedOrientation || orientation == Magick::TopLeftOrientation)
        return false;
    const double x = image.xResolution();
    const double y = image.yResolution();
    image.autoOrient();
    image.orientation(Magick::TopLeftOrientation);
    if (!orientationTurnsSideways(int(orientation)))
        return false;
    image.modifyImage();
    image.image()->x_resolution = y;
    image.image()->y_resolution = x;
    return true;
}

void applyWriteFormat(Magick::Image &image, const QString &destination, bool bilevel,
                      const stCompressionSettings &settings)
{
    const QString suffix = QFileInfo(destination).suffix().toLower();
    if (suffix.contains(QLatin1String("tif"))) {
        image.magick("TIFF");
        Magick::CompressionType compression =
            ImageSettings::magickCompression(ImageSettings::tiffCompression(bilevel, settings));
        // libtiff's readers (ImageMagick's among them) give a JPEG-compressed page's alpha
        // premultiplied into its colours: a page with transparent parts is kept whole by LZW.
        if (compression == Magick::JPEGCompression && image.matte())
            compression = Magick::LZWCompression;
        image.compressType(compression);
    } else if (suffix == QLatin1String("png")) {
        image.magick("PNG");
        image.compressType(Magick::ZipCompression);
    } else if (suffix == QLatin1String("bmp")) {
        image.magick("BMP");
        image.compressType(Magick::NoCompression);
    } else {
        // PNG and BMP keep whole pixels per metre, which ImageMagick gives per centimetre and JPEG
        // would store as whole pixels per centimetre (200 dpi becoming 198): the page keeps its
        // dots per inch.
        if (image.resolutionUnits() == Magick::PixelsPerCentimeterResolution) {
            const double x = xDpi(image);
            const double y = yDpi(image);
            image.resolutionUnits(Magick::PixelsPerInchResolution);
            image.modifyImage();
            image.image()->x_resolution = x;
            image.image()->y_resolution = y;
        }
        image.magick("JPEG");
        image.compressType(ImageSettings::magickCompression(settings.jpegCompression));
        image.quality(static_cast<size_t>(qBound(0, settings.jpegQuality, 100)));
    }
}

namespace {

// The bytes decode as a whole page: a writer that stopped short (or wrote nothing) is caught
// before the page it was to replace is gone. Judged by the page reader as every page is; a JPEG
// libjpeg vouches for without decoding every row, and that runs on to its end, is taken at once.
bool decodes(const QByteArray &bytes, const std::string &magick, const QString &path)
{
    if (bytes.isEmpty())
        return false;
    int width = 0;
    int height = 0;
    if (magick == "JPEG" && JpegRecoder::decodesWhole(bytes, width, height) && JpegRecoder::reachesEnd(bytes))
        return true;
    PageFile written(bytes, path);
    for (int page = 0; page < written.pageCount(); ++page) {
        if (!written.check(page))
            break;
    }
    if (!written.isOpen() || !written.reason().isEmpty()) {
        qWarning() << "written page does not decode:" << path << written.reason();
        return false;
    }
    return true;
}

} // namespace

namespace {

// Puts encoded bytes at path through a temporary file, replacing what is there or only while the
// name is free; an edit goes to the file the name leads to (ReplacingFile::editedFile), and why one
// was refused goes to refusal.
bool putBytes(const QByteArray &bytes, const QString &path, const std::string &magick, bool replace,
              ReplacingFile::Target target = ReplacingFile::Target::Name, QString *refusal = nullptr)
{
    if (!decodes(bytes, magick, path)) {
        qWarning() << "page not written, it would not decode:" << path;
        return false;
    }
    if (!replace && (QFileInfo::exists(path) || QFileInfo(path).isSymLink()))
        return false;
    ReplacingFile file(path, target);
    const bool ok = file.isOpen() && file.write(bytes.constData(), size_t(bytes.size()))
        && (replace ? file.commit() : file.commitNew());
    if (!ok && refusal && file.refused())
        *refusal = file.errorString();
    return ok;
}

// The page encoded in the format its name gives, as it was when ImageMagick wrote to the name itself.
bool encode(Magick::Image &image, const QString &path, Magick::Blob &blob)
{
    try {
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff"))
            image.magick("TIFF");
        else if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
            image.magick("JPEG");
        else if (suffix == QLatin1String("png") || suffix == QLatin1String("bmp"))
            image.magick(suffix.toUpper().toStdString());
        image.write(&blob);
    } catch (const Magick::Warning &warning) {
        // A warning comes after the page was encoded.
        qWarning() << "Caught exception: " << warning.what();
    } catch (const Magick::Exception &e) {
        qWarning() << "page not encoded:" << path << e.what();
        return false;
    }
    return true;
}

bool putImage(Magick::Image &image, const QString &path, bool replace,
              ReplacingFile::Target target = ReplacingFile::Target::Name, QString *refusal = nullptr)
{
    Magick::Blob blob;
    if (!encode(image, path, blob))
        return false;
    const QByteArray bytes = QByteArray::fromRawData(static_cast<const char *>(blob.data()), int(blob.length()));
    return putBytes(bytes, path, image.magick(), replace, target, refusal);
}

} // namespace

bool replaceWithBytes(const QByteArray &bytes, const QString &path, const std::string &magick)
{
    return putBytes(bytes, path, magick, true);
}

bool replaceFile(Magick::Image &image, const QString &path)
{
    return putImage(image, path, true);
}

bool editWithBytes(const QByteArray &bytes, const QString &path, const std::string &magick, QString *refusal)
{
    return putBytes(bytes, path, magick, true, ReplacingFile::Target::EditedFile, refusal);
}

bool editFile(Magick::Image &image, const QString &path, QString *refusal)
{
    return putImage(image, path, true, ReplacingFile::Target::EditedFile, refusal);
}

bool writeNewFile(Magick::Image &image, const QString &path)
{
    return putImage(image, path, false);
}

} // namespace MagickFiles
