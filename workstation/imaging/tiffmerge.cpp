#include "tiffmerge.h"

#include "imagesettings.h"
#include "jpegstrips.h"
#include "jpegrecoder.h"
#include "lzwstrips.h"
#include "pagefile.h"
#include "pagereads.h"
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
    // The listing of a multi-page file, shared by its pages; each page decodes from a copy of its
    // own. Files of one page are opened again when their page is decoded, so that a long list does
    // not hold every file's bytes.
    std::shared_ptr<const PageFile> file;
    int frame = 0;
    int width = 0;
    int height = 0;
    double xDpi = 0;
    double yDpi = 0;
    int orientation = 0;
    // The rows of the strips of a TIFF page, 0 for any other.
    int stripRows = 0;
    // The TIFF compression of a TIFF page (libtiff's number), 0 for any other.
    int tiffCompression = 0;
    // The format the page decodes in.
    QImage::Format format = QImage::Format_Invalid;
    bool bilevel = false;
    bool jpeg = false;
    quint64 rawBytes = 0; // eight-bit samples of the page
};

struct FileListing
{
    bool ok = false;
    std::vector<PageRef> pages;
    // Why the file was refused.
    QString error;
};

// The pages of one file from its headers alone (the page reader): nothing is decoded yet. A
// header claiming more pixels or pages than any archive has is refused here.
FileListing listFile(const QString &path)
{
    FileListing listing;
    auto file = std::make_shared<const PageFile>(path);
    if (!file->isOpen()) {
        listing.error = file->reason();
        return listing;
    }
    for (int index = 0; index < file->pageCount(); ++index) {
        const PageFile::Facts &facts = file->facts(index);
        PageRef page;
        page.path = path;
        if (file->pageCount() > 1)
            page.file = file;
        page.frame = index;
        page.width = facts.width;
        page.height = facts.height;
        page.xDpi = facts.xDpi;
        page.yDpi = facts.yDpi;
        page.orientation = facts.orientation;
        page.stripRows = facts.tiffRowsPerStrip;
        page.tiffCompression = file->format() == PageFile::Format::Tiff ? facts.tiffCompression : 0;
        page.format = facts.format;
        page.bilevel = facts.format == QImage::Format_Mono;
        // Plain JPEG pages go row by row; a CMYK one is decoded whole.
        page.jpeg = file->format() == PageFile::Format::Jpeg && facts.colour != PageFile::Colour::Cmyk;
        const bool grey = page.bilevel || facts.format == QImage::Format_Grayscale8
                          || facts.format == QImage::Format_Grayscale16;
        page.rawBytes = quint64(facts.width) * quint64(facts.height) * (grey ? 1 : 3);
        listing.pages.push_back(page);
    }
    listing.ok = true;
    return listing;
}

// The page's file, opened to decode it: a copy of the listing of a multi-page file, the file
// itself opened again otherwise (and refused if it is no longer the page that was listed).
PageFile openPage(const PageRef &ref)
{
    PageFile file = ref.file ? PageFile(*ref.file) : PageFile(ref.path);
    if (file.isOpen() && (ref.frame >= file.pageCount() || file.size(ref.frame) != QSize(ref.width, ref.height)))
        qWarning() << "page changed since it was listed" << ref.path << ref.frame + 1;
    return file;
}

bool sameAsListed(const PageFile &file, const PageRef &ref)
{
    return file.isOpen() && ref.frame < file.pageCount() && file.size(ref.frame) == QSize(ref.width, ref.height);
}

// ---------------------------------------------------------------- decoding

// A decoded page as the TIFF writer takes it, with its resolution set.
struct Decoded
{
    QImage image;
    int orientation = 0;
    int stripRows = 0;
    bool bilevel = false;
    // Why the page has no image.
    QString why;
};

int dotsPerMeter(double dpi)
{
    return qRound((dpi > 0 ? dpi : 300.0) / 0.0254);
}

// Every sample of a row of eight-bit grey or colour pure black or pure white (colour with equal
// channels). Stops at the first other sample.
bool blackAndWhiteRow(const uchar *line, int width, bool rgb)
{
    const int samples = width * (rgb ? 3 : 1);
    for (int x = 0; x < samples; x += rgb ? 3 : 1) {
        const uchar v = line[x];
        if ((v != 0 && v != 255) || (rgb && (line[x + 1] != v || line[x + 2] != v)))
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
    for (int y = 0; y < pixels.height(); ++y) {
        if (!blackAndWhiteRow(pixels.constScanLine(y), pixels.width(), rgb))
            return false;
    }
    return !pixels.isNull();
}

// A decoded page in the writer's terms: eight-bit grey or colour samples (transparent parts on
// white paper, as they look), or bilevel with set bits black. A page of black and white alone
// comes out bilevel.
// The decoded page is taken over: its pixels are worked on (and their resolution set) without a
// copy when it is their only holder.
Decoded fromPage(QImage decoded, const PageRef &ref)
{
    Decoded page;
    page.orientation = ref.orientation;
    page.stripRows = ref.stripRows;
    page.image = PageFile::eightBit(std::move(decoded));
    page.bilevel = page.image.format() == QImage::Format_Mono || onlyBlackAndWhite(page.image);
    if (page.bilevel && !page.image.isNull())
        page.image = vorn::blackOnes(page.image);
    const int x = dotsPerMeter(ref.xDpi);
    const int y = dotsPerMeter(ref.yDpi > 0 ? ref.yDpi : ref.xDpi);
    if (page.image.dotsPerMeterX() != x)
        page.image.setDotsPerMeterX(x);
    if (page.image.dotsPerMeterY() != y)
        page.image.setDotsPerMeterY(y);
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

// A compressed page ready to be written into the document: a small TIFF of its one directory where
// libtiff encoded it, or the directory's tags and strips as they are to be stored (a page copied as
// its file stores it, or coded here). Empty when it could not be made, and then why, when its page
// did not decode.
struct EncodedPage
{
    QByteArray tiff;
    bool stored = false;
    PageFile::StoredTiffPage strips;
    float xResolution = 0;
    float yResolution = 0;
    int orientation = 0;
    bool ok = false;
    QString why;

    // Bytes the page adds to the document, about.
    qint64 bytes() const
    {
        if (!stored)
            return tiff.size();
        qint64 total = strips.jpegTables.size();
        for (const QByteArray &strip : strips.strips)
            total += strip.size();
        return total;
    }
};

// A page made of stored strips, with the resolution (in dots per metre) and orientation the document
// gives it.
EncodedPage storedStrips(PageFile::StoredTiffPage &&strips, int dotsPerMeterX, int dotsPerMeterY, int orientation)
{
    EncodedPage encoded;
    encoded.stored = true;
    encoded.strips = std::move(strips);
    encoded.xResolution = float(vorn::dotsPerInch(dotsPerMeterX));
    encoded.yResolution = float(vorn::dotsPerInch(dotsPerMeterY));
    encoded.orientation = orientation > 1 ? orientation : 0;
    encoded.ok = true;
    return encoded;
}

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

// ---------------------------------------------------------------- pages coded with LZW here

// The tags of a page of the document stored with LZW, as setTiffPageFields gives them: eight-bit grey
// or colour with the horizontal predictor, bilevel rows (set bits black) without it, in the strips of
// a page compressed without loss. False where the layout asks for another compression, or for
// another format.
bool lzwPageTags(int width, int height, QImage::Format format, const vorn::TiffPageLayout &layout,
                 PageFile::StoredTiffPage &page)
{
    const bool mono = format == QImage::Format_Mono;
    const bool rgb = format == QImage::Format_RGB888;
    if (layout.compression != PageCompression::Lzw || width <= 0 || height <= 0
        || !(mono || rgb || format == QImage::Format_Grayscale8))
        return false;
    page = PageFile::StoredTiffPage();
    page.width = quint32(width);
    page.height = quint32(height);
    page.compression = COMPRESSION_LZW;
    page.bitsPerSample = mono ? 1 : 8;
    page.samplesPerPixel = rgb ? 3 : 1;
    page.photometric = mono ? PHOTOMETRIC_MINISWHITE : rgb ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    page.predictor = mono ? PREDICTOR_NONE : PREDICTOR_HORIZONTAL;
    const qint64 rowBytes = mono ? (qint64(width) + 7) / 8 : qint64(width) * page.samplesPerPixel;
    page.rowsPerStrip = vorn::losslessStripRows(rowBytes, quint32(height), layout);
    return true;
}

// The coder of the strips of a page with those tags.
std::unique_ptr<LzwStrips::PageStrips> lzwCoder(const PageFile::StoredTiffPage &page)
{
    const size_t rowBytes = (size_t(page.width) * page.bitsPerSample * page.samplesPerPixel + 7) / 8;
    return std::make_unique<LzwStrips::PageStrips>(rowBytes, page.samplesPerPixel, int(page.height),
                                                   int(page.rowsPerStrip), page.predictor == PREDICTOR_HORIZONTAL);
}

EncodedPage encodePage(const Decoded &page, const stCompressionSettings &settings)
{
    EncodedPage encoded;
    encoded.why = page.why;
    if (page.image.isNull())
        return encoded;
    vorn::TiffPageLayout layout = pageLayout(page.bilevel, page.orientation, settings);
    layout.stripRows = page.stripRows;
    const QImage normal = vorn::normalisedPage(page.image);
    PageFile::StoredTiffPage lzw;
    if (lzwPageTags(normal.width(), normal.height(), normal.format(), layout, lzw)) {
        const std::unique_ptr<LzwStrips::PageStrips> strips = lzwCoder(lzw);
        for (int y = 0; y < normal.height(); ++y)
            strips->addRow(normal.constScanLine(y));
        lzw.strips = strips->takeStrips();
        return storedStrips(std::move(lzw), normal.dotsPerMeterX(), normal.dotsPerMeterY(), page.orientation);
    }
    MemoryFile file;
    TIFF *tif = openMemory(file, "w");
    if (!tif)
        return encoded;
    const bool written = vorn::writeTiffPage(tif, normal, layout);
    TIFFClose(tif);
    encoded.ok = written;
    if (written)
        encoded.tiff = std::move(file.data);
    return encoded;
}

// A TIFF page's directory as its file stores it: its strips as they are (JPEG strips with the same
// symbols, coded with Huffman tables of the page's own in fewer bytes), its resolution and
// orientation as the document gives every page.
EncodedPage storedPage(PageFile::StoredTiffPage stored, const PageRef &ref)
{
    if (stored.compression == COMPRESSION_JPEG) {
        JpegStrips::Page strips;
        strips.width = stored.width;
        strips.height = stored.height;
        strips.rowsPerStrip = stored.rowsPerStrip;
        strips.tables = std::move(stored.jpegTables);
        strips.strips = std::move(stored.strips);
        JpegStrips::optimiseHuffman(strips);
        stored.jpegTables = std::move(strips.tables);
        stored.strips = std::move(strips.strips);
    }
    return storedStrips(std::move(stored), dotsPerMeter(ref.xDpi), dotsPerMeter(ref.yDpi > 0 ? ref.yDpi : ref.xDpi),
                        ref.orientation);
}

// A page decoded whole by the page reader (its pixels in storage, which is handed from page to
// page), which judges it, then compressed as the settings say; a TIFF page already compressed as
// they say is copied as its file stores it (as tiffcp copies it). Not made when it does not decode
// whole.
EncodedPage decodedPage(const PageRef &ref, std::vector<uchar> &storage, const stCompressionSettings &settings)
{
    PageFile file = openPage(ref);
    EncodedPage failed;
    if (!sameAsListed(file, ref)) {
        failed.why = file.reason();
        return failed;
    }
    const PageFile::Facts &facts = file.facts(ref.frame);
    const bool tiff = file.format() == PageFile::Format::Tiff;
    const auto storedAsAsked = [&](bool bilevel) {
        return tiff && facts.tiffCompression == vorn::tiffCompression(pageLayout(bilevel, ref.orientation, settings).compression);
    };
    const auto copied = [&]() {
        PageFile::StoredTiffPage stored;
        return file.storedTiffPage(ref.frame, stored) ? storedPage(std::move(stored), ref) : EncodedPage();
    };
    // A one-bit page is bilevel by its header: judged by decoding it without keeping its pixels.
    if (facts.format == QImage::Format_Mono && storedAsAsked(true)) {
        if (!file.check(ref.frame)) {
            failed.why = file.reason();
            return failed;
        }
        const EncodedPage page = copied();
        if (page.ok)
            return page;
    }
    QImage pixels;
    if (!file.read(ref.frame, pixels, &storage)) {
        failed.why = file.reason();
        return failed;
    }
    if (tiff && pixels.format() != QImage::Format_Mono && storedAsAsked(onlyBlackAndWhite(PageFile::eightBit(pixels)))) {
        const EncodedPage page = copied();
        if (page.ok)
            return page;
    }
    return encodePage(fromPage(std::move(pixels), ref), settings);
}

// A page of eight-bit grey or colour decoded row by row straight into its compressed strips, so
// that its pixels are never held whole: about a megabyte in work instead of its samples (26 MB for a
// colour A4 page at 300 dpi), which lets as many pages be in work as there are threads, and each
// row is compressed while the decoder has just left it in the processor's cache. The directory is
// the one encodePage writes for the decoded page when it is no bilevel page: LZW strips coded here,
// other compressions by libtiff into a small TIFF of the page. With blackAndWhite, each row is
// watched for a sample other than black or white, and it tells whether there was none: the page is
// then bilevel, and what was written counts for nothing. Empty, with why, when the page does not
// decode whole.
EncodedPage encodeRows(const PageRef &ref, const stCompressionSettings &settings, bool *blackAndWhite = nullptr)
{
    EncodedPage encoded;
    PageFile file = openPage(ref);
    if (!sameAsListed(file, ref)) {
        encoded.why = file.reason();
        return encoded;
    }
    vorn::TiffPageLayout layout = pageLayout(false, ref.orientation, settings);
    layout.stripRows = ref.stripRows;
    const int xDotsPerMeter = dotsPerMeter(ref.xDpi);
    const int yDotsPerMeter = dotsPerMeter(ref.yDpi > 0 ? ref.yDpi : ref.xDpi);
    bool onlyBlackAndWhiteRows = true;
    PageFile::StoredTiffPage lzw;
    std::unique_ptr<LzwStrips::PageStrips> strips;
    MemoryFile memory;
    std::unique_ptr<TIFF, decltype(&TIFFClose)> tif(nullptr, &TIFFClose);
    const bool decoded = file.readRows(
        ref.frame,
        [&](int width, int height, QImage::Format format) {
            if (format != QImage::Format_Grayscale8 && format != QImage::Format_RGB888)
                return false;
            if (lzwPageTags(width, height, format, layout, lzw)) {
                strips = lzwCoder(lzw);
                return true;
            }
            tif.reset(openMemory(memory, "w"));
            if (!tif)
                return false;
            vorn::setTiffPageFields(tif.get(), uint32_t(width), uint32_t(height), format, xDotsPerMeter, yDotsPerMeter,
                                    layout);
            return TIFFScanlineSize(tif.get()) == tmsize_t(width) * (format == QImage::Format_Grayscale8 ? 1 : 3);
        },
        [&](uchar *row, int y) {
            if (blackAndWhite && onlyBlackAndWhiteRows)
                onlyBlackAndWhiteRows = blackAndWhiteRow(row, ref.width, ref.format == QImage::Format_RGB888);
            if (strips) {
                strips->addRow(row);
                return true;
            }
            // libtiff's predictor works on the row in place: it is ours until the next one.
            return TIFFWriteScanline(tif.get(), row, uint32_t(y), 0) >= 0;
        });
    if (blackAndWhite)
        *blackAndWhite = decoded && onlyBlackAndWhiteRows;
    if (decoded && strips) {
        lzw.strips = strips->takeStrips();
        return storedStrips(std::move(lzw), xDotsPerMeter, yDotsPerMeter, ref.orientation);
    }
    const bool written = decoded && tif && TIFFWriteDirectory(tif.get()) == 1;
    tif.reset();
    encoded.ok = written;
    if (written)
        encoded.tiff = std::move(memory.data);
    else
        encoded.why = file.reason();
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

// Writes a page of stored strips as the next directory of the document, page index of count: its
// tags (those at their default values left out, as tiffcp leaves them out: each costs 12 bytes a
// page), then its strips as they are.
bool writeStoredPage(const EncodedPage &page, TIFF *out, int index, int count)
{
    const PageFile::StoredTiffPage &stored = page.strips;
    bool set = true;
    const auto field = [&set](int result) { set = set && result == 1; };
    field(TIFFSetField(out, TIFFTAG_IMAGEWIDTH, stored.width));
    field(TIFFSetField(out, TIFFTAG_IMAGELENGTH, stored.height));
    // The compression first: it decides which codec takes the tags that follow.
    field(TIFFSetField(out, TIFFTAG_COMPRESSION, stored.compression));
    field(TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, stored.bitsPerSample));
    if (stored.samplesPerPixel != 1)
        field(TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, stored.samplesPerPixel));
    field(TIFFSetField(out, TIFFTAG_PHOTOMETRIC, stored.photometric));
    if (stored.fillOrder != FILLORDER_MSB2LSB)
        field(TIFFSetField(out, TIFFTAG_FILLORDER, stored.fillOrder));
    field(TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, stored.rowsPerStrip));
    if (stored.predictor > 1)
        field(TIFFSetField(out, TIFFTAG_PREDICTOR, stored.predictor));
    if (stored.compression == COMPRESSION_CCITTFAX3 && stored.group3Options != 0)
        field(TIFFSetField(out, TIFFTAG_GROUP3OPTIONS, stored.group3Options));
    if (stored.compression == COMPRESSION_CCITTFAX4 && stored.group4Options != 0)
        field(TIFFSetField(out, TIFFTAG_GROUP4OPTIONS, stored.group4Options));
    if (stored.photometric == PHOTOMETRIC_YCBCR && (stored.yCbCrSubsampling[0] != 2 || stored.yCbCrSubsampling[1] != 2))
        field(TIFFSetField(out, TIFFTAG_YCBCRSUBSAMPLING, stored.yCbCrSubsampling[0], stored.yCbCrSubsampling[1]));
    if (stored.photometric == PHOTOMETRIC_YCBCR && stored.yCbCrPositioning != YCBCRPOSITION_CENTERED)
        field(TIFFSetField(out, TIFFTAG_YCBCRPOSITIONING, stored.yCbCrPositioning));
    if (stored.referenceBlackWhite.size() == 6)
        field(TIFFSetField(out, TIFFTAG_REFERENCEBLACKWHITE, stored.referenceBlackWhite.constData()));
    if (!stored.jpegTables.isEmpty())
        field(TIFFSetField(out, TIFFTAG_JPEGTABLES, uint32_t(stored.jpegTables.size()), stored.jpegTables.constData()));
    field(TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH));
    field(TIFFSetField(out, TIFFTAG_XRESOLUTION, page.xResolution));
    field(TIFFSetField(out, TIFFTAG_YRESOLUTION, page.yResolution));
    if (page.orientation > 1)
        field(TIFFSetField(out, TIFFTAG_ORIENTATION, uint16_t(page.orientation)));
    field(TIFFSetField(out, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE));
    field(TIFFSetField(out, TIFFTAG_PAGENUMBER, uint16_t(index), uint16_t(count)));
    if (!set)
        return false;
    for (size_t i = 0; i < stored.strips.size(); ++i) {
        const QByteArray &strip = stored.strips[i];
        if (TIFFWriteRawStrip(out, uint32_t(i), const_cast<char *>(strip.constData()), strip.size()) != strip.size())
            return false;
    }
    return TIFFWriteDirectory(out) == 1;
}

// What the writer needs of the page source: how many pages, how much each holds while in work, and
// the page compressed; a page that cannot be made is named by the source (with why it failed).
struct PageSource
{
    int count = 0;
    std::function<qint64(int)> bytesInWork;
    std::function<EncodedPage(int)> encode;
    std::function<QString(int, const QString &why)> name;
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
    // A page in work holds its pixels; one encoded, its strips alone.
    MemoryBudget budget(options.memoryBudget, source.bytesInWork);
    OrderedWork<EncodedPage> work(
        source.count,
        [&source, &budget](int index) {
            EncodedPage page = source.encode(index);
            budget.made(index, page.bytes());
            return page;
        },
        2 * pool.maxThreadCount(), &pool, budget.admitter());
    for (int index = 0; index < source.count; ++index) {
        const EncodedPage page = work.next();
        budget.release();
        if (!page.ok) {
            result.failedPage = index + 1;
            result.error = source.name(index, page.why);
            return Outcome::Failed;
        }
        if (!big && quint64(fileSize(file.descriptor()) + page.bytes() + directorySlack) > options.classicLimit)
            return Outcome::NeedsBigTiff;
        const bool written = page.stored ? writeStoredPage(page, tif, index, source.count)
                                         : copyPage(page.tiff, tif, index, source.count);
        if (!written) {
            result.error = QStringLiteral("写入%1失败（第%2页），磁盘空间可能不足").arg(destination).arg(index + 1);
            return Outcome::Failed;
        }
    }
    if (!TIFFFlush(tif)) {
        result.error = QStringLiteral("写入%1失败，磁盘空间可能不足").arg(destination);
        return Outcome::Failed;
    }
    closing.reset();
    if (!(options.replace ? file.commit() : file.commitNew())) {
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


// How a page's pixels are had while it is compressed.
enum class Decoding {
    RowByRow, // a plain JPEG, row by row into its directory
    Whole,    // its eight-bit samples whole
};

// Bytes a page holds while in work: its compressed copy, and its samples unless it is decoded row
// by row. The copy is about as large as the samples when stored without compression; JPEG makes a
// scanned page about a fiftieth of them (a sixteenth leaves room for noisy photographs at high
// quality), the lossless ones about a quarter. A page stored with more than eight bits or with
// alpha is decoded beside its eight-bit samples, beyond what is counted: rare, and one page.
qint64 bytesInWork(quint64 rawBytes, Decoding decoding, PageCompression compression)
{
    const quint64 pixels = rawBytes;
    const quint64 copy = compression == PageCompression::None   ? pixels
                         : compression == PageCompression::Jpeg ? pixels / 16
                                                                : pixels / 4;
    const quint64 samples = decoding == Decoding::RowByRow ? 0 : pixels;
    return qint64(copy + samples);
}

PageCompression storedAs(const PageRef &page, const stCompressionSettings &settings)
{
    return pageCompression(ImageSettings::tiffCompression(page.bilevel, settings));
}

// A page of eight-bit grey or colour that is compressed again unless it is bilevel (a TIFF page
// stored in another compression than the one asked for, or a page of another format): its rows go
// straight into the encoder.
bool compressedAgainByRows(const PageRef &page, const stCompressionSettings &settings)
{
    if (page.format != QImage::Format_RGB888 && page.format != QImage::Format_Grayscale8)
        return false;
    return page.tiffCompression != int(vorn::tiffCompression(storedAs(page, settings)));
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
            result.error = PageFile::unreadablePage(result.failedPage, paths.at(i), listings.at(i).error);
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
        const Decoding decoding = page.jpeg ? Decoding::RowByRow : Decoding::Whole;
        return bytesInWork(page.rawBytes, decoding, storedAs(page, settings));
    };
    PixelBuffers buffers;
    source.encode = [&pages, &buffers, settings](int i) {
        const PageRef &page = pages[size_t(i)];
        if (page.jpeg)
            return encodeRows(page, settings);
        if (compressedAgainByRows(page, settings)) {
            bool blackAndWhite = false;
            const EncodedPage encoded = encodeRows(page, settings, &blackAndWhite);
            // A page of black and white alone is a bilevel page, decoded whole below; so is one
            // whose rows did not come for another reason than damage.
            if ((encoded.ok && !blackAndWhite) || (!encoded.ok && !encoded.why.isEmpty()))
                return encoded;
        }
        std::vector<uchar> storage = buffers.take();
        const EncodedPage encoded = decodedPage(page, storage, settings);
        buffers.give(std::move(storage));
        return encoded;
    };
    source.name = [&pages](int i, const QString &why) { return PageFile::unreadablePage(i + 1, pages[size_t(i)].path, why); };
    Result result = writeDocument(source, destination, options);
    if (result.failedPage > 0) {
        result.failedPath = pages[size_t(result.failedPage - 1)].path;
        qWarning() << "merge stopped at unreadable page" << result.failedPage;
    }
    return result;
}

Result writeImages(const std::vector<QImage> &pages, const QString &destination, const Options &options)
{
    PageSource source;
    source.count = int(pages.size());
    source.bytesInWork = [&pages](int i) {
        const QImage &page = pages[size_t(i)];
        return bytesInWork(quint64(page.width()) * quint64(page.height()) * 3, Decoding::Whole, PageCompression::None);
    };
    const stCompressionSettings settings = options.compression;
    source.encode = [&pages, settings](int i) {
        const QImage &pixels = pages[size_t(i)];
        PageRef ref;
        ref.xDpi = pixels.dotsPerMeterX() * 0.0254;
        ref.yDpi = pixels.dotsPerMeterY() * 0.0254;
        return encodePage(fromPage(pixels, ref), settings);
    };
    source.name = [](int i, const QString &) { return QStringLiteral("第%1页无法写入").arg(i + 1); };
    return writeDocument(source, destination, options);
}

} // namespace TiffMerge
