#include "ofdpictures.h"

#include "magickfiles.h"
#include "pagereads.h"

#include <QDebug>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>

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

PageFile open(const QString &path)
{
    // The writer asks after a file's pages one by one (a multi-page TIFF's, hundreds of times): the
    // last file opened on the thread is kept while it is the same file.
    struct Kept
    {
        QString path;
        qint64 size = -1;
        QDateTime modified;
        std::shared_ptr<const PageFile> file;
    };
    static thread_local Kept kept;
    const QFileInfo info(path);
    const qint64 size = info.size();
    const QDateTime modified = info.lastModified();
    if (!kept.file || kept.path != path || kept.size != size || kept.modified != modified) {
        kept.file = std::make_shared<const PageFile>(path);
        kept.path = path;
        kept.size = size;
        kept.modified = modified;
    }
    return PageFile(*kept.file);
}

int pageCount(const QString &path)
{
    return qMax(1, open(path).pageCount());
}

namespace {

bool turnedSideways(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

} // namespace

QSize pixelSize(const QString &path, int index)
{
    const PageFile file = open(path);
    if (!file.isOpen() || index < 0 || index >= file.pageCount())
        return QSize();
    const QSize stored = file.size(index);
    // A JPEG turned by its orientation is stored turned as it is shown.
    return turned(file) && turnedSideways(file.facts(index).orientation) ? stored.transposed() : stored;
}

bool turned(const PageFile &file)
{
    return file.isOpen() && file.format() == PageFile::Format::Jpeg && file.facts(0).orientation > 1;
}

bool turned(const QString &path)
{
    return turned(open(path));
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

// The page decoded by the page reader, turned as shown when it is a JPEG its orientation turns.
bool decodePage(PageFile &file, int index, QImage &page)
{
    if (!file.isOpen() || index < 0 || index >= file.pageCount() || !file.read(index, page))
        return false;
    if (turned(file))
        page = PageFile::upright(page, file.facts(index).orientation);
    return true;
}

} // namespace

bool readPage(const QString &path, int index, Page *page, cv::Mat *bgr, QString *why)
{
    PageFile file = open(path);
    QImage pixels;
    if (!decodePage(file, index, pixels)) {
        if (why)
            *why = file.reason();
        return false;
    }
    page->pixels = pixels.size();
    page->xDpi = file.facts(index).xDpi;
    page->yDpi = file.facts(index).yDpi;
    if (turned(file) && turnedSideways(file.facts(index).orientation))
        std::swap(page->xDpi, page->yDpi);
    if (bgr) {
        *bgr = PageReads::toMat(pixels, PageReads::MatForm::Bgr);
        if (bgr->empty())
            return false;
    }
    return true;
}

bool checkPage(const QString &path, int index, QString *why)
{
    PageFile file = open(path);
    if (file.isOpen() && index >= 0 && index < file.pageCount() && file.check(index))
        return true;
    if (why)
        *why = file.reason();
    return false;
}

QByteArray recodedPage(const QString &path, int index)
{
    PageFile file = open(path);
    QImage pixels;
    if (!decodePage(file, index, pixels))
        return QByteArray();
    try {
        Magick::Image image = PageReads::toMagick(pixels, file, index, false);
        if (!image.isValid())
            return QByteArray();
        if (recodedFormat(path) == QLatin1String("JPEG")) {
            // At the file's own quality and chroma sampling.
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
