#include "imagemagickhelper.h"

#include "imagesettings.h"
#include "jpegjoin.h"
#include "jpegrecoder.h"
#include "magickfiles.h"
#include "magickmemory.h"
#include "pagefile.h"
#include "pagereads.h"
#include "pngpages.h"
#include "programpaths.h"
#include "replacingfile.h"
#include "tiffmerge.h"
#include "tiffreports.h"
#include "usertempdirs.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QSet>
#include <QtConcurrent>

#include <tiffio.h>

#include <vector>

using namespace MagickFiles;

namespace ImageMagickHelper {

namespace {

QString programFolder()
{
    // The scan server's encoders may run before (or without) an application object.
    if (QCoreApplication::instance())
        return vorn::executableDir();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

} // namespace

namespace {

// Files in folder that some process still has open or mapped (its own and any other of the user's:
// the scan server and the workstation share the folder).
QSet<QString> filesInUse(const QString &folder)
{
    QSet<QString> used;
    const QString prefix = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!pid.front().isDigit())
            continue;
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString &fd : QDir(fds).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            const QString target = QFile::symLinkTarget(fds + QLatin1Char('/') + fd);
            if (target.startsWith(prefix))
                used.insert(target);
        }
        QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
        if (!maps.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const int at = line.indexOf(QFile::encodeName(prefix));
            if (at >= 0)
                used.insert(QFile::decodeName(line.mid(at)));
        }
    }
    return used;
}

} // namespace

int removeAbandonedCaches(const QString &folder)
{
    if (!vorn::isOwnDirectory(folder))
        return 0;
    const QSet<QString> used = filesInUse(folder);
    const QDir dir(folder);
    int removed = 0;
    for (const QFileInfo &file : dir.entryInfoList({QStringLiteral("magick-*")}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (used.contains(file.canonicalFilePath()) || file.isSymLink())
            continue;
        qDebug() << "removing the pixel cache of an ended job" << file.filePath() << file.size();
        removed += QFile::remove(file.filePath()) ? 1 : 0;
    }
    return removed;
}

void initImageLibrary(const char *argv0)
{
    // ImageMagick's disk cache lies in a folder of the user's own, where what a killed job left
    // is found again and removed at the next start.
    if (qEnvironmentVariableIsEmpty("MAGICK_TEMPORARY_PATH")) {
        const QString cache = vorn::userTempDir(QStringLiteral("vorn_magick"));
        if (!cache.isEmpty())
            qputenv("MAGICK_TEMPORARY_PATH", QFile::encodeName(cache));
    }
    removeAbandonedCaches(QFile::decodeName(qgetenv("MAGICK_TEMPORARY_PATH")));

    const QString ours = programFolder() + QStringLiteral("/magick");
    if (QFileInfo(ours + QStringLiteral("/policy.xml")).isFile()) {
        QByteArray value = QFile::encodeName(ours);
        const QByteArray existing = qgetenv("MAGICK_CONFIGURE_PATH");
        if (!existing.isEmpty())
            value += ':' + existing;
        qputenv("MAGICK_CONFIGURE_PATH", value);
    }
    MagickMemory::install();
    Magick::InitializeMagick(argv0);
    // Damaged TIFFs read by Qt or OpenCV must not reach ImageMagick's libtiff handlers.
    TiffReports::install();
}

bool readImageInfo(const QString &path, stImageInfo &info)
{
    // The page reader reads the headers alone, and refuses a page beyond the limits before any
    // decoder looks at it.
    const PageFile file(path);
    if (!file.isOpen()) {
        qWarning() << "img err" << file.error();
        return false;
    }
    info = file.info(0);
    return true;
}

namespace {

// A TIFF page kept losslessly (LZW, Deflate, PackBits or none, or Group 3 or 4 for a bilevel page)
// is written back as it was stored, whatever the settings give for new TIFF pages: an edit must not
// turn it lossy.
Magick::CompressionType keptTiffCompression(const QString &path, Magick::ImageType type)
{
    if (!QFileInfo(path).suffix().contains(QLatin1String("tif"), Qt::CaseInsensitive) || !QFileInfo(path).isFile())
        return Magick::UndefinedCompression;
    const PageFile stored(path);
    if (!stored.isOpen() || stored.format() != PageFile::Format::Tiff) {
        qWarning() << "stored compression not known:" << path << stored.error();
        return Magick::UndefinedCompression;
    }
    const bool bilevel = type == Magick::BilevelType;
    switch (stored.facts(0).tiffCompression) {
    case COMPRESSION_LZW: return Magick::LZWCompression;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return Magick::ZipCompression;
    case COMPRESSION_PACKBITS: return Magick::RLECompression;
    case COMPRESSION_NONE: return Magick::NoCompression;
    case COMPRESSION_CCITTFAX4: return bilevel ? Magick::Group4Compression : Magick::UndefinedCompression;
    case COMPRESSION_CCITTFAX3: return bilevel ? Magick::FaxCompression : Magick::UndefinedCompression;
    default: return Magick::UndefinedCompression;
    }
}

} // namespace

bool holdsWholePage(const QString &path)
{
    PageFile file(path);
    for (int page = 0; page < file.pageCount(); ++page) {
        if (!file.check(page))
            return false;
    }
    return file.isOpen();
}

bool saveImage(const QString &path, Magick::Image &image, double density, int type)
{
    return saveImage(path, image, density, density, type);
}

bool saveImage(const QString &path, Magick::Image &image, double densityX, double densityY, int type, QString *refusal)
{
    try {
        if (densityX <= 0)
            densityX = 300;
        if (densityY <= 0)
            densityY = densityX;
        const size_t dots = static_cast<size_t>(qRound(densityX));
        const size_t dotsDown = static_cast<size_t>(qRound(densityY));
        image.resolutionUnits(Magick::PixelsPerInchResolution);
        image.density(Magick::Geometry(dots, dotsDown));
        const auto imageType = static_cast<Magick::ImageType>(type);
        const Magick::CompressionType kept = keptTiffCompression(path, imageType);
        applyWriteFormat(image, path, type == Magick::BilevelType, ImageSettings::compression());
        if (kept != Magick::UndefinedCompression)
            image.compressType(kept);
        image.type(imageType);
        // PNG pages are encoded by libpng directly: ImageMagick's PNG coder would let only one
        // thread at a time write (or read) a PNG.
        if (image.magick() == "PNG") {
            QByteArray bytes;
            const PngPages::Written written = PngPages::encodeFile(image, dots, dotsDown, bytes);
            if (written == PngPages::Written::Done)
                return editWithBytes(bytes, path, "PNG", refusal);
            if (written == PngPages::Written::Failed)
                return false;
        }
        return editFile(image, path, refusal);
    } catch (const Magick::Exception &e) {
        qWarning() << "Caught exception: " << e.what();
        return false;
    }
}

QString failedPageText(const QString &page, const QString &refusal)
{
    return refusal.isEmpty() ? page : QStringLiteral("%1（%2）").arg(page, refusal);
}

bool imagesToMultiPageTif(const QStringList &paths, const QString &destination, QString *failure)
{
    TiffMerge::Options options;
    options.compression = ImageSettings::compression();
    const TiffMerge::Result result = TiffMerge::mergeFiles(paths, destination, options);
    if (!result.ok) {
        qWarning() << "multi-page TIFF not written" << destination << result.error;
        if (failure)
            *failure = result.error;
    }
    return result.ok;
}

namespace {

// The joined page's density: the largest horizontal resolution of the pages, at least 75 dpi.
// False when a page's file cannot be read.
bool joinedDensity(const QStringList &paths, int &density)
{
    density = 75;
    for (const QString &path : paths) {
        const PageFile file(path);
        if (!file.isOpen())
            return false;
        density = qMax(density, static_cast<int>(file.facts(0).xDpi));
    }
    return true;
}

} // namespace

bool joinWithImageMagick(const QStringList &paths, const QString &destination, bool horizontal)
{
    try {
        std::vector<Magick::Image> images;
        size_t width = 0;
        size_t height = 0;
        int density = 75;
        for (const QString &path : paths) {
            Magick::Image image;
            if (!readFirstPage(path, image))
                return false;
            // The canvas is RGB: a CMYK page composited as it is would have its ink values taken
            // for red, green and blue.
            if (image.colorSpace() == Magick::CMYKColorspace)
                image.colorSpace(Magick::sRGBColorspace);
            width = horizontal ? width + image.columns() : qMax(width, image.columns());
            height = horizontal ? qMax(height, image.rows()) : height + image.rows();
            density = qMax(density, static_cast<int>(xDpi(image)));
            images.push_back(image);
        }
        if (images.empty())
            return false;
        Magick::Image canvas(Magick::Geometry(width, height), Magick::Color("#ffffff"));
        ssize_t offset = 0;
        for (const Magick::Image &image : images) {
            // An opaque page is copied in as it is; blending it over the canvas would change
            // nothing and costs several times as much.
            const Magick::CompositeOperator op = image.matte() ? Magick::OverCompositeOp : Magick::CopyCompositeOp;
            if (horizontal) {
                canvas.composite(image, offset, 0, op);
                offset += static_cast<ssize_t>(image.columns());
            } else {
                canvas.composite(image, 0, offset, op);
                offset += static_cast<ssize_t>(image.rows());
            }
        }
        canvas.resolutionUnits(Magick::PixelsPerInchResolution);
        canvas.density(Magick::Geometry(static_cast<size_t>(density), static_cast<size_t>(density)));
        return replaceFile(canvas, destination);
    } catch (const Magick::Exception &e) {
        qWarning() << "Caught exception: " << e.what();
        return false;
    }
}

namespace {

bool joinImages(const QStringList &paths, const QString &destination, bool horizontal)
{
    // JPEG pages are joined by libjpeg itself where it takes them; ImageMagick joins every other
    // page, and any page the direct join finds fault with, which it then judges.
    int direct = 0;
    if (JpegJoin::memoryNeed(paths, destination, horizontal) > 0 && joinedDensity(paths, direct)
        && JpegJoin::join(paths, destination, horizontal, direct))
        return true;
    return joinWithImageMagick(paths, destination, horizontal);
}

// The piece of a page at the given place, as a page of its own (no offset on a virtual canvas). It
// keeps the page's resolution and unit, the horizontal resolution in both directions.
Magick::Image pieceOf(const Magick::Image &image, const Magick::Geometry &place)
{
    Magick::Image piece(image);
    piece.crop(place);
    piece.repage();
    piece.modifyImage();
    piece.image()->y_resolution = piece.image()->x_resolution;
    return piece;
}

bool splitImage(const QString &path, int position, bool acrossWidth)
{
    if (!QFileInfo(path).isFile())
        return false;
    const QString first = partPath(path, 1);
    const QString second = partPath(path, 2);
    ReplacingFile::removeLeftoversOf(first);
    ReplacingFile::removeLeftoversOf(second);
    if (QFileInfo::exists(first) || QFileInfo::exists(second)) {
        qWarning() << "split refused, a part's name is taken" << first << second;
        return false;
    }
    try {
        Magick::Image image;
        if (!readFirstPage(path, image))
            return false;
        const size_t w = image.columns();
        const size_t h = image.rows();
        const size_t total = acrossWidth ? w : h;
        const size_t at = position < 0 ? total / 2 : static_cast<size_t>(position);
        if (at == 0 || at >= total) {
            qWarning() << "split position outside the image" << path << position;
            return false;
        }
        Magick::Image one = acrossWidth ? pieceOf(image, Magick::Geometry(at, h, 0, 0))
                                        : pieceOf(image, Magick::Geometry(w, at, 0, 0));
        Magick::Image two = acrossWidth
            ? pieceOf(image, Magick::Geometry(w - at, h, static_cast<ssize_t>(at), 0))
            : pieceOf(image, Magick::Geometry(w, h - at, 0, static_cast<ssize_t>(at)));
        // The parts never replace a file already there (an earlier split's part, a page that
        // happens to bear the name): the split is refused, and a first part it wrote goes again.
        if (!writeNewFile(one, first))
            return false;
        if (!writeNewFile(two, second)) {
            QFile::remove(first);
            return false;
        }
        return true;
    } catch (const Magick::Exception &e) {
        qWarning() << "Caught exception: " << e.what();
        return false;
    }
}

} // namespace

bool joinHorizontal(const QStringList &paths, const QString &destination)
{
    return joinImages(paths, destination, true);
}

bool joinVertical(const QStringList &paths, const QString &destination)
{
    return joinImages(paths, destination, false);
}

QString partPath(const QString &path, int part)
{
    const QFileInfo file(path);
    return QStringLiteral("%1/%2-%3.%4").arg(file.path(), file.baseName()).arg(part).arg(file.suffix());
}

bool splitByHorizontal(const QString &path, int column)
{
    return splitImage(path, column, true);
}

bool splitByVerizontal(const QString &path, int row)
{
    return splitImage(path, row, false);
}

bool splitIntoParts(const Magick::Image &image, QList<Magick::Image> &parts, int direction, int count)
{
    if (!image.isValid() || count < 1)
        return false;
    try {
        const bool acrossWidth = direction == 1;
        const size_t total = acrossWidth ? image.columns() : image.rows();
        const size_t size = total / static_cast<size_t>(count);
        if (size == 0)
            return false;
        for (int i = 0; i < count; ++i) {
            const size_t offset = size * static_cast<size_t>(i);
            const size_t length = i == count - 1 ? total - size * static_cast<size_t>(count - 1) : size;
            const Magick::Geometry place = acrossWidth
                ? Magick::Geometry(length, image.rows(), static_cast<ssize_t>(offset), 0)
                : Magick::Geometry(image.columns(), length, 0, static_cast<ssize_t>(offset));
            parts.append(pieceOf(image, place));
        }
        return true;
    } catch (const Magick::Exception &e) {
        qWarning() << "Caught exception: " << e.what();
        return false;
    }
}

QImage toQImage(const Magick::Image &image)
{
    try {
        Magick::Image copy(image);
        copy.magick("RGB");
        copy.depth(8);
        Magick::Blob blob;
        copy.write(&blob);
        const QImage view(static_cast<const uchar *>(blob.data()), static_cast<int>(copy.columns()),
                          static_cast<int>(copy.rows()), static_cast<int>(3 * copy.columns()),
                          QImage::Format_RGB888);
        return view.copy();
    } catch (const Magick::Exception &e) {
        qWarning() << "Caught exception: " << e.what();
        return QImage();
    }
}

} // namespace ImageMagickHelper

bool imageFormatConvert(const QString &source, const QString &destination, QString *failure)
{
    const bool toTiff = QFileInfo(destination).suffix().contains(QLatin1String("tif"), Qt::CaseInsensitive);
    // A TIFF takes every page of the source, one page at a time.
    if (toTiff)
        return ImageMagickHelper::imagesToMultiPageTif({source}, destination, failure);
    PageFile file(source);
    QImage pixels;
    if (!file.isOpen() || (file.pageCount() == 1 && !file.read(0, pixels))) {
        if (failure)
            *failure = PageFile::unreadablePage(1, source, file.reason());
        return false;
    }
    if (file.pageCount() > 1) {
        // A single-page format would keep the first page and silently lose the rest.
        qWarning() << "multi-page file cannot become" << destination;
        return false;
    }
    Magick::Image page = PageReads::toMagick(pixels, file, 0);
    if (!page.isValid())
        return false;
    applyWriteFormat(page, destination, page.depth() == 1, ImageSettings::compression());
    return replaceFile(page, destination);
}
