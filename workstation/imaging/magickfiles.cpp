#include "magickfiles.h"

#include <QDebug>
#include <QFileInfo>

#include <memory>

#include "imagesettings.h"
#include "tiffmerge.h"

namespace MagickFiles {

std::string magickPath(const QString &path)
{
    return path.toUtf8().toStdString();
}

namespace {

// A corrupt-image warning means pixels are missing; every other warning (unknown TIFF tags and the
// like) leaves a good page.
bool acceptWarning(const Magick::Warning &warning, const QString &path)
{
    if (dynamic_cast<const Magick::WarningCorruptImage *>(&warning)) {
        qWarning() << "image damaged:" << path << warning.what();
        return false;
    }
    return true;
}

} // namespace

bool readFirstPage(const QString &path, Magick::Image &image)
{
    return readPage(path, 0, image);
}

bool readPage(const QString &path, int index, Magick::Image &image)
{
    try {
        image.subRange(1);
        // Magick++ 6 gives an empty image for a later page chosen with subImage; the page number at
        // the end of the name is read by ImageMagick's own reader (only the last brackets count).
        image.read(index == 0 ? magickPath(path) : magickPath(path) + "[" + std::to_string(index) + "]");
    } catch (const Magick::Warning &warning) {
        if (!acceptWarning(warning, path))
            return false;
    }
    return image.isValid();
}

bool readAllPages(const QString &path, std::vector<Magick::Image> &pages)
{
    // Magick++'s list reader drops warnings, and with them the sign of a damaged file, so the list is
    // read through the core library with an exception record of our own.
    std::unique_ptr<MagickCore::ImageInfo, decltype(&MagickCore::DestroyImageInfo)> info(
        MagickCore::AcquireImageInfo(), &MagickCore::DestroyImageInfo);
    std::unique_ptr<MagickCore::ExceptionInfo, decltype(&MagickCore::DestroyExceptionInfo)> exception(
        MagickCore::AcquireExceptionInfo(), &MagickCore::DestroyExceptionInfo);
    const std::string name = magickPath(path);
    if (name.size() >= MaxTextExtent)
        return false;
    name.copy(info->filename, MaxTextExtent - 1);
    info->filename[name.size()] = 0;
    MagickCore::Image *images = MagickCore::ReadImage(info.get(), exception.get());
    // Coders report damage on the frame they were decoding.
    for (MagickCore::Image *frame = images; frame; frame = frame->next)
        MagickCore::InheritException(exception.get(), &frame->exception);
    std::vector<Magick::Image> read;
    Magick::insertImages(&read, images);
    if (exception->severity >= MagickCore::ErrorException) {
        const std::string reason = exception->reason ? exception->reason : "unreadable image";
        const std::string description = exception->description ? exception->description : "";
        throw Magick::Error(reason + (description.empty() ? "" : " (" + description + ")") + " `" + name + "'");
    }
    if (exception->severity == MagickCore::CorruptImageWarning) {
        qWarning() << "image damaged:" << path << exception->reason;
        return false;
    }
    for (const Magick::Image &page : read) {
        if (!page.isValid())
            return false;
    }
    pages.insert(pages.end(), read.begin(), read.end());
    return !read.empty();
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

void applyWriteFormat(Magick::Image &image, const QString &destination, bool bilevel,
                      const stCompressionSettings &settings)
{
    const QString suffix = QFileInfo(destination).suffix().toLower();
    if (suffix.contains(QLatin1String("tif"))) {
        image.magick("TIFF");
        image.compressType(ImageSettings::magickCompression(bilevel ? settings.tifBw : settings.tifColor));
    } else if (suffix == QLatin1String("png")) {
        image.magick("PNG");
        image.compressType(Magick::ZipCompression);
    } else if (suffix == QLatin1String("bmp")) {
        image.magick("BMP");
        image.compressType(Magick::NoCompression);
    } else {
        image.magick("JPEG");
        image.compressType(ImageSettings::magickCompression(settings.jpegCompression));
        image.quality(static_cast<size_t>(qBound(0, settings.jpegQuality, 100)));
    }
}

// A warning raised while writing comes after the file was written.
void writeFile(Magick::Image &image, const QString &path)
{
    try {
        image.write(magickPath(path));
    } catch (const Magick::Warning &warning) {
        qWarning() << "Caught exception: " << warning.what();
    }
}

bool writeTiffPages(std::vector<Magick::Image> &pages, const QString &destination, QString *failure)
{
    TiffMerge::Options options;
    options.compression = ImageSettings::compression();
    const TiffMerge::Result result = TiffMerge::writeImages(pages, destination, options);
    if (!result.ok && failure)
        *failure = result.error;
    return result.ok;
}

} // namespace MagickFiles
