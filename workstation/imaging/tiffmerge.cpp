#include "tiffmerge.h"

#include "imagesettings.h"
#include "jpegrecoder.h"
#include "magickfiles.h"
#include "orderedwork.h"
#include "pagelimits.h"
#include "replacingfile.h"
#include "tiffpages.h"

#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QThreadPool>
#include <QtConcurrent>

#include <tiffio.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

namespace TiffMerge {

namespace {

using vorn::PageCompression;

// ---------------------------------------------------------------- the pages of a list of files

// One page of the document as the file listing found it.
struct PageRef
{
    QString path;
    int frame = 0;
    double xDpi = 0;
    double yDpi = 0;
    int orientation = 0;
    bool bilevel = false;
    bool jpeg = false;
    bool cmyk = false;
    quint64 rawBytes = 0; // eight-bit samples of the page
};

struct FileListing
{
    bool ok = false;
    std::vector<PageRef> pages;
    // Why the file was refused, when the operator is told more than that it is unreadable.
    QString error;
};

// The pages of one file from its attributes alone (ImageMagick "ping"): nothing is decoded yet.
FileListing listFile(const QString &path)
{
    FileListing listing;
    // A header claiming more pixels than any archive page has is refused before ImageMagick looks
    // at it: its ping alone may decode rows, and the page would fill memory or the disk cache.
    if (!PageLimits::fileWithinLimit(path, &listing.error))
        return listing;
    const MagickFiles::CoreRead core = MagickFiles::coreRead(path);
    if (!core.info)
        return listing;
    MagickCore::ImageInfo *info = core.info.get();
    MagickCore::ExceptionInfo *exception = core.exception.get();
    MagickCore::Image *frames = MagickCore::PingImage(info, exception);
    std::unique_ptr<MagickCore::Image, decltype(&MagickCore::DestroyImageList)> owned(frames,
                                                                                      &MagickCore::DestroyImageList);
    // Damage found in the header alone (a file cut short before its pixels) fails as an error does.
    if (!frames || exception->severity >= MagickCore::ErrorException
        || exception->severity == MagickCore::CorruptImageWarning)
        return listing;
    int index = 0;
    for (MagickCore::Image *frame = frames; frame; frame = frame->next, ++index) {
        // A page without pixels (a header that gives no size) is no page; ImageMagick cannot copy it.
        if (frame->columns == 0 || frame->rows == 0 || !PageLimits::withinLimit(qint64(frame->columns), qint64(frame->rows)))
            return FileListing();
        MagickCore::Image *copy = MagickCore::CloneImage(frame, 0, 0, MagickCore::MagickTrue, exception);
        if (!copy)
            return FileListing();
        Magick::Image image(copy);
        PageRef page;
        page.path = path;
        page.frame = index;
        page.xDpi = MagickFiles::xDpi(image);
        page.yDpi = MagickFiles::yDpi(image);
        page.orientation = static_cast<int>(image.orientation());
        // A one-bit grey PNG reads as eight bits in ImageMagick: its stored depth tells.
        page.bilevel = MagickFiles::storedDepth(image) == 1;
        // Only grey and YCbCr JPEG files go row by row; a CMYK one is decoded by ImageMagick and
        // counted so.
        page.cmyk = image.colorSpace() == Magick::CMYKColorspace;
        page.jpeg = image.magick() == "JPEG" && !page.cmyk;
        const quint64 samples = image.colorSpace() == Magick::GRAYColorspace || page.bilevel ? 1 : 3;
        page.rawBytes = quint64(image.columns()) * image.rows() * samples;
        listing.pages.push_back(page);
    }
    listing.ok = !listing.pages.empty();
    return listing;
}

// ---------------------------------------------------------------- decoding

// A decoded page as the TIFF writer takes it, with its resolution set.
struct Decoded
{
    QImage image;
    int orientation = 0;
    bool bilevel = false;
};

int dotsPerMeter(double dpi)
{
    return qRound((dpi > 0 ? dpi : 300.0) / 0.0254);
}

// A palette of black and white alone: the page is bilevel, whatever depth its file gives (a one-bit
// palette PNG reads as eight bits).
bool blackAndWhitePalette(const Magick::Image &image)
{
    const MagickCore::Image *core = image.constImage();
    if (core->storage_class != MagickCore::PseudoClass || !core->colormap || core->colors == 0 || core->colors > 2
        || image.matte())
        return false;
    constexpr MagickCore::Quantum full = std::numeric_limits<MagickCore::Quantum>::max();
    for (size_t i = 0; i < core->colors; ++i) {
        const MagickCore::PixelPacket &c = core->colormap[i];
        const bool black = c.red == 0 && c.green == 0 && c.blue == 0;
        const bool white = c.red == full && c.green == full && c.blue == full;
        if (!black && !white)
            return false;
    }
    return true;
}

// Every sample pure black or pure white (grey, or colour with equal channels): the page is bilevel
// in all but the depth its file gives. Stops at the first other sample, so photographs cost a few.
bool onlyBlackAndWhite(const QImage &pixels)
{
    const bool rgb = pixels.format() == QImage::Format_RGB888;
    if (!rgb && pixels.format() != QImage::Format_Grayscale8)
        return false;
    const int samples = pixels.width() * (rgb ? 3 : 1);
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar *line = pixels.constScanLine(y);
        for (int x = 0; x < samples; x += rgb ? 3 : 1) {
            const uchar v = line[x];
            if ((v != 0 && v != 255) || (rgb && (line[x + 1] != v || line[x + 2] != v)))
                return false;
        }
    }
    return !pixels.isNull();
}

// Eight-bit samples out of ImageMagick, one plane format per kind of page; transparent parts lie
// on white paper, as they look. A page of black and white alone comes out bilevel.
QImage pixelsOf(Magick::Image image, bool &bilevel)
{
    bilevel = bilevel || image.depth() == 1 || image.type() == Magick::BilevelType || blackAndWhitePalette(image);
    if (image.matte()) {
        Magick::Image paper(Magick::Geometry(image.columns(), image.rows()), Magick::Color("white"));
        paper.composite(image, 0, 0, Magick::OverCompositeOp);
        image = paper;
    }
    if (image.colorSpace() == Magick::CMYKColorspace)
        image.colorSpace(Magick::sRGBColorspace);
    const bool grey = bilevel || image.colorSpace() == Magick::GRAYColorspace
        || image.type() == Magick::GrayscaleType || image.type() == Magick::BilevelType;
    image.magick(grey ? "GRAY" : "RGB");
    image.depth(8);
    Magick::Blob blob;
    image.write(&blob);
    const int width = static_cast<int>(image.columns());
    const int height = static_cast<int>(image.rows());
    const int rowBytes = width * (grey ? 1 : 3);
    if (blob.length() < size_t(rowBytes) * size_t(height))
        return QImage();
    QImage pixels(width, height, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (pixels.isNull())
        return pixels;
    const uchar *data = static_cast<const uchar *>(blob.data());
    for (int y = 0; y < height; ++y)
        memcpy(pixels.scanLine(y), data + size_t(rowBytes) * size_t(y), size_t(rowBytes));
    bilevel = bilevel || onlyBlackAndWhite(pixels);
    return pixels;
}

// A page its file stores as bilevel (bilevel) stays bilevel, whatever depth ImageMagick gives it.
Decoded fromMagick(const Magick::Image &image, double xDpi, double yDpi, bool bilevel = false)
{
    Decoded page;
    page.bilevel = bilevel;
    page.image = pixelsOf(image, page.bilevel);
    if (page.bilevel && !page.image.isNull())
        page.image = vorn::blackOnes(page.image);
    page.image.setDotsPerMeterX(dotsPerMeter(xDpi));
    page.image.setDotsPerMeterY(dotsPerMeter(yDpi));
    page.orientation = static_cast<int>(image.orientation());
    return page;
}

// Pixel buffers of decoded pages, handed from page to page: fresh memory of a page's size comes from
// the kernel page by page, which costs about as much as decoding the page. There are never more
// buffers than pages in work at once.
class PixelBuffers
{
public:
    std::vector<uchar> take()
    {
        QMutexLocker lock(&m_mutex);
        if (m_idle.empty())
            return std::vector<uchar>();
        std::vector<uchar> buffer = std::move(m_idle.back());
        m_idle.pop_back();
        return buffer;
    }
    void give(std::vector<uchar> &&buffer)
    {
        QMutexLocker lock(&m_mutex);
        m_idle.push_back(std::move(buffer));
    }

private:
    QMutex m_mutex;
    std::vector<std::vector<uchar>> m_idle;
};

// Plain JPEG files are decoded by libjpeg straight into eight-bit samples (in storage), which spares
// ImageMagick's sixteen-bit pixel cache; every other file, and a JPEG libjpeg finds fault with, is
// read by ImageMagick, which judges damage as everywhere else.
Decoded decodePage(const PageRef &ref, std::vector<uchar> &storage)
{
    Decoded page;
    if (ref.jpeg) {
        QFile file(ref.path);
        // Decoded into the page itself: a second holder of its pixels would make setting the
        // resolution copy them all.
        if (file.open(QIODevice::ReadOnly) && JpegRecoder::decodePixels(file.readAll(), page.image, &storage)) {
            page.image.setDotsPerMeterX(dotsPerMeter(ref.xDpi));
            page.image.setDotsPerMeterY(dotsPerMeter(ref.yDpi));
            page.orientation = ref.orientation;
            return page;
        }
    }
    try {
        Magick::Image image;
        if (MagickFiles::readPage(ref.path, ref.frame, image))
            return fromMagick(image, ref.xDpi, ref.yDpi, ref.bilevel);
    } catch (const Magick::Exception &e) {
        qWarning() << "page unreadable" << ref.path << ref.frame << e.what();
    }
    return page;
}

// ---------------------------------------------------------------- one page as a small TIFF in memory

// libtiff over a byte array, so that each worker compresses its page on its own and the file's
// writer only copies the compressed strips.
struct MemoryFile
{
    QByteArray data;
    qint64 position = 0;
};

tmsize_t memoryRead(thandle_t handle, void *buffer, tmsize_t size)
{
    MemoryFile *file = static_cast<MemoryFile *>(handle);
    const qint64 count = qBound<qint64>(0, file->data.size() - file->position, size);
    memcpy(buffer, file->data.constData() + file->position, size_t(count));
    file->position += count;
    return tmsize_t(count);
}

tmsize_t memoryWrite(thandle_t handle, void *buffer, tmsize_t size)
{
    MemoryFile *file = static_cast<MemoryFile *>(handle);
    const qint64 end = file->position + size;
    if (end > std::numeric_limits<int>::max())
        return -1;
    if (end > file->data.size())
        file->data.resize(int(end));
    memcpy(file->data.data() + file->position, buffer, size_t(size));
    file->position = end;
    return size;
}

toff_t memorySeek(thandle_t handle, toff_t offset, int whence)
{
    MemoryFile *file = static_cast<MemoryFile *>(handle);
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = file->position;
    else if (whence == SEEK_END)
        base = file->data.size();
    file->position = base + qint64(offset);
    return toff_t(file->position);
}

int memoryClose(thandle_t) { return 0; }
toff_t memorySize(thandle_t handle) { return toff_t(static_cast<MemoryFile *>(handle)->data.size()); }
int memoryMap(thandle_t, void **, toff_t *) { return 0; }
void memoryUnmap(thandle_t, void *, toff_t) {}

TIFF *openMemory(MemoryFile &file, const char *mode)
{
    return TIFFClientOpen("page", mode, &file, memoryRead, memoryWrite, memorySeek, memoryClose, memorySize,
                          memoryMap, memoryUnmap);
}

// A compressed page ready to be copied into the document; empty when it could not be made.
struct EncodedPage
{
    QByteArray tiff;
    bool ok = false;
};

PageCompression pageCompression(int storedNumber)
{
    switch (storedNumber) {
    case 7: return PageCompression::Group3;
    case 8: return PageCompression::Group4;
    case 12: return PageCompression::Jpeg;
    // libtiff writes no lossless JPEG: the lossless choice is kept lossless.
    case 13:
    case 15: return PageCompression::Lzw;
    default: return PageCompression::None;
    }
}

// How a page of the document is stored, as the settings give it for its kind.
vorn::TiffPageLayout pageLayout(bool bilevel, int orientation, const stCompressionSettings &settings)
{
    vorn::TiffPageLayout layout;
    layout.compression = pageCompression(ImageSettings::tiffCompression(bilevel, settings));
    layout.jpegQuality = qBound(1, settings.jpegQuality, 100);
    layout.yCbCr = true;
    layout.orientation = orientation > 1 ? orientation : 0;
    return layout;
}

EncodedPage encodePage(const Decoded &page, const stCompressionSettings &settings)
{
    EncodedPage encoded;
    if (page.image.isNull())
        return encoded;
    const vorn::TiffPageLayout layout = pageLayout(page.bilevel, page.orientation, settings);
    MemoryFile file;
    TIFF *tif = openMemory(file, "w");
    if (!tif)
        return encoded;
    const bool written = vorn::writeTiffPage(tif, vorn::normalisedPage(page.image), layout);
    TIFFClose(tif);
    encoded.ok = written;
    if (written)
        encoded.tiff = std::move(file.data);
    return encoded;
}

// A plain JPEG page decoded row by row straight into its compressed directory, so that its pixels
// are never held whole: about a megabyte in work instead of its samples (26 MB for a colour A4 page
// at 300 dpi), which lets as many pages be in work as there are threads. The directory is the one
// encodePage writes for the decoded page. Empty when libjpeg finds fault with the file, whose page
// is then decoded the usual way.
EncodedPage encodeJpegRows(const PageRef &ref, const stCompressionSettings &settings)
{
    EncodedPage encoded;
    QFile file(ref.path);
    if (!file.open(QIODevice::ReadOnly))
        return encoded;
    const QByteArray source = file.readAll();
    const vorn::TiffPageLayout layout = pageLayout(false, ref.orientation, settings);
    MemoryFile memory;
    TIFF *tif = openMemory(memory, "w");
    if (!tif)
        return encoded;
    QByteArray line;
    const bool decoded = JpegRecoder::decodeRowByRow(
        source,
        [&](int width, int height, bool grey) {
            vorn::setTiffPageFields(tif, uint32_t(width), uint32_t(height),
                                    grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888,
                                    dotsPerMeter(ref.xDpi), dotsPerMeter(ref.yDpi), layout);
            line.resize(int(TIFFScanlineSize(tif)));
            return line.size() >= width * (grey ? 1 : 3);
        },
        [&](const uchar *row, int y) {
            // libtiff may work on the row it is given: it gets a copy.
            memcpy(line.data(), row, size_t(line.size()));
            return TIFFWriteScanline(tif, line.data(), uint32_t(y), 0) >= 0;
        });
    const bool written = decoded && TIFFWriteDirectory(tif) == 1;
    TIFFClose(tif);
    encoded.ok = written;
    if (written)
        encoded.tiff = std::move(memory.data);
    return encoded;
}

// ---------------------------------------------------------------- the document

// Copies the one directory of a page file, strips as they are compressed, as the next page.
bool copyPage(const QByteArray &pageFile, TIFF *out, int index, int count)
{
    MemoryFile file;
    file.data = pageFile;
    TIFF *in = openMemory(file, "rm");
    if (!in)
        return false;
    std::unique_ptr<TIFF, decltype(&TIFFClose)> closing(in, &TIFFClose);
    if (!vorn::copyTiffDirectory(in, out, index, count))
        return false;
    return TIFFWriteDirectory(out) == 1;
}

// What the writer needs of the page source: how many pages, how much each holds while in work, and
// the page compressed; a page that cannot be made is named by the source.
struct PageSource
{
    int count = 0;
    std::function<qint64(int)> bytesInWork;
    std::function<EncodedPage(int)> encode;
    std::function<QString(int)> name;
    // Whether the file surely passes the classic limit before anything is written (pages stored
    // uncompressed), so that it is started as BigTIFF at once.
    bool surelyBig = false;
};

enum class Outcome { Written, NeedsBigTiff, Failed };

qint64 fileSize(int fd)
{
    struct stat status;
    return fstat(fd, &status) == 0 ? qint64(status.st_size) : -1;
}

// Room a directory with its tags takes beside the page's strips, and more.
constexpr qint64 directorySlack = 64 * 1024;

Outcome writeAll(const PageSource &source, const QString &destination, const Options &options, bool big,
                 Result &result)
{
    ReplacingFile file(destination);
    if (!file.isOpen()) {
        result.error = QStringLiteral("无法在%1所在文件夹中写入").arg(destination);
        return Outcome::Failed;
    }
    TIFF *tif = TIFFFdOpen(file.descriptor(), file.temporaryName().constData(), big ? "w8" : "w");
    if (!tif) {
        result.error = QStringLiteral("无法写入%1").arg(destination);
        return Outcome::Failed;
    }
    // The descriptor belongs to the replacing file: libtiff's own close is not called.
    std::unique_ptr<TIFF, decltype(&TIFFCleanup)> closing(tif, &TIFFCleanup);

    QThreadPool pool;
    pool.setMaxThreadCount(options.threads > 0 ? options.threads : QThreadPool::globalInstance()->maxThreadCount());
    qint64 held = 0;
    std::vector<qint64> cost(size_t(source.count), 0);
    const auto admit = [&](int index, bool alone) {
        const qint64 bytes = source.bytesInWork(index);
        if (!alone && held + bytes > options.memoryBudget)
            return false;
        cost[size_t(index)] = bytes;
        held += bytes;
        return true;
    };
    OrderedWork<EncodedPage> work(source.count, source.encode, 2 * pool.maxThreadCount(), &pool, admit);
    for (int index = 0; index < source.count; ++index) {
        const EncodedPage page = work.next();
        held -= cost[size_t(index)];
        if (!page.ok) {
            result.failedPage = index + 1;
            result.error = source.name(index);
            return Outcome::Failed;
        }
        if (!big && quint64(fileSize(file.descriptor()) + page.tiff.size() + directorySlack) > options.classicLimit)
            return Outcome::NeedsBigTiff;
        if (!copyPage(page.tiff, tif, index, source.count)) {
            result.error = QStringLiteral("写入%1失败（第%2页），磁盘空间可能不足").arg(destination).arg(index + 1);
            return Outcome::Failed;
        }
    }
    if (!TIFFFlush(tif)) {
        result.error = QStringLiteral("写入%1失败，磁盘空间可能不足").arg(destination);
        return Outcome::Failed;
    }
    closing.reset();
    if (!file.commit()) {
        result.error = QStringLiteral("写入%1失败，磁盘空间可能不足").arg(destination);
        return Outcome::Failed;
    }
    result.pages = source.count;
    result.bigTiff = big;
    result.ok = true;
    return Outcome::Written;
}

Result writeDocument(const PageSource &source, const QString &destination, const Options &options)
{
    Result result;
    if (source.count == 0) {
        result.error = QStringLiteral("没有可合并的页面");
        return result;
    }
    // Compressed sizes are known only once the pages are compressed: a file that outgrows classic
    // TIFF on the way is begun again as BigTIFF.
    bool big = source.surelyBig;
    for (;;) {
        const Outcome outcome = writeAll(source, destination, options, big, result);
        if (outcome != Outcome::NeedsBigTiff)
            return result;
        qDebug() << "multi-page TIFF passes 4 GB, written as BigTIFF" << destination;
        big = true;
    }
}

QString unreadable(int page, const QString &path)
{
    return QStringLiteral("第%1页无法读取：%2").arg(page).arg(path);
}

// How a page's pixels are had while it is compressed.
enum class Decoding {
    RowByRow,          // a plain JPEG, row by row into its directory
    Whole,             // its eight-bit samples whole
    ThroughImageMagick, // whole, after ImageMagick's sixteen-bit pixel cache of four channels
    // whole, after ImageMagick's cache of CMYK (five sixteen-bit channels) and its copy made
    // while it becomes RGB, then the RGB bytes out of ImageMagick beside the samples
    CmykThroughImageMagick
};

// Bytes a page holds while in work: its compressed copy, and its samples (and ImageMagick's cache)
// unless it is decoded row by row. The copy is about as large as the samples when stored without
// compression; JPEG makes a scanned page about a fiftieth of them (a sixteenth leaves room for noisy
// photographs at high quality), the lossless ones about a quarter. A JPEG that libjpeg finds fault
// with is decoded whole after all, beyond what was counted: rare, and one page.
qint64 bytesInWork(quint64 rawBytes, Decoding decoding, PageCompression compression)
{
    const quint64 pixels = rawBytes;
    const quint64 copy = compression == PageCompression::None   ? pixels
                         : compression == PageCompression::Jpeg ? pixels / 16
                                                                : pixels / 4;
    const quint64 samples = decoding == Decoding::RowByRow               ? 0
                            : decoding == Decoding::ThroughImageMagick     ? pixels + pixels * 8 / 3
                            : decoding == Decoding::CmykThroughImageMagick ? 2 * pixels + 2 * (pixels * 10 / 3)
                                                                           : pixels;
    return qint64(copy + samples);
}

PageCompression storedAs(const PageRef &page, const stCompressionSettings &settings)
{
    return pageCompression(ImageSettings::tiffCompression(page.bilevel, settings));
}

bool storedUncompressed(const PageRef &page, const stCompressionSettings &settings)
{
    return storedAs(page, settings) == PageCompression::None;
}

} // namespace

Result mergeFiles(const QStringList &paths, const QString &destination, const Options &options)
{
    // Listing is quick (no pixels): every file is listed before anything is written, so an
    // unreadable file fails the merge at once.
    const QList<FileListing> listings = QtConcurrent::blockingMapped<QList<FileListing>>(paths, listFile);
    std::vector<PageRef> pages;
    for (int i = 0; i < listings.size(); ++i) {
        if (!listings.at(i).ok) {
            Result result;
            result.failedPage = int(pages.size()) + 1;
            result.failedPath = paths.at(i);
            result.error = unreadable(result.failedPage, paths.at(i));
            if (!listings.at(i).error.isEmpty())
                result.error += QStringLiteral("（%1）").arg(listings.at(i).error);
            qWarning() << "merge stopped at unreadable page" << result.failedPage;
            return result;
        }
        pages.insert(pages.end(), listings.at(i).pages.begin(), listings.at(i).pages.end());
    }
    quint64 uncompressed = 0;
    for (const PageRef &page : pages) {
        if (storedUncompressed(page, options.compression))
            uncompressed += page.rawBytes;
    }

    PageSource source;
    source.count = int(pages.size());
    source.surelyBig = uncompressed > options.classicLimit;
    const stCompressionSettings settings = options.compression;
    source.bytesInWork = [&pages, settings](int i) {
        const PageRef &page = pages[size_t(i)];
        const Decoding decoding = page.jpeg   ? Decoding::RowByRow
                                  : page.cmyk ? Decoding::CmykThroughImageMagick
                                              : Decoding::ThroughImageMagick;
        return bytesInWork(page.rawBytes, decoding, storedAs(page, settings));
    };
    PixelBuffers buffers;
    source.encode = [&pages, &buffers, settings](int i) {
        const PageRef &page = pages[size_t(i)];
        if (page.jpeg) {
            EncodedPage encoded = encodeJpegRows(page, settings);
            if (encoded.ok)
                return encoded;
        }
        std::vector<uchar> storage = buffers.take();
        const EncodedPage encoded = encodePage(decodePage(page, storage), settings);
        buffers.give(std::move(storage));
        return encoded;
    };
    source.name = [&pages](int i) { return unreadable(i + 1, pages[size_t(i)].path); };
    Result result = writeDocument(source, destination, options);
    if (result.failedPage > 0) {
        result.failedPath = pages[size_t(result.failedPage - 1)].path;
        qWarning() << "merge stopped at unreadable page" << result.failedPage;
    }
    return result;
}

Result writeImages(const std::vector<Magick::Image> &pages, const QString &destination, const Options &options)
{
    PageSource source;
    source.count = int(pages.size());
    source.bytesInWork = [&pages](int i) {
        const Magick::Image &page = pages[size_t(i)];
        return bytesInWork(quint64(page.columns()) * page.rows() * 3, Decoding::Whole, PageCompression::None);
    };
    const stCompressionSettings settings = options.compression;
    source.encode = [&pages, settings](int i) {
        try {
            const Magick::Image &page = pages[size_t(i)];
            return encodePage(fromMagick(page, MagickFiles::xDpi(page), MagickFiles::yDpi(page)), settings);
        } catch (const Magick::Exception &e) {
            qWarning() << "page cannot be written" << i + 1 << e.what();
            return EncodedPage();
        }
    };
    source.name = [](int i) { return QStringLiteral("第%1页无法写入").arg(i + 1); };
    return writeDocument(source, destination, options);
}

} // namespace TiffMerge
