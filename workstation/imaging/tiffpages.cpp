#include "tiffpages.h"

#include <QByteArray>
#include <QFile>
#include <QVector>

#include <cmath>
#include <cstring>
#include <limits>

namespace vorn {

double dotsPerInch(int dotsPerMeter)
{
    if (dotsPerMeter <= 0)
        return 72.0;
    const double dpi = dotsPerMeter * 0.0254;
    return std::abs(dpi - std::round(dpi)) < 0.05 ? std::round(dpi) : dpi;
}

QImage blackOnes(const QImage &page)
{
    QImage out(page.size(), QImage::Format_Mono);
    out.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    out.setDotsPerMeterX(page.dotsPerMeterX());
    out.setDotsPerMeterY(page.dotsPerMeterY());
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *in = grey.constScanLine(y);
        uchar *line = out.scanLine(y);
        memset(line, 0, size_t(out.bytesPerLine()));
        for (int x = 0; x < grey.width(); ++x) {
            if (in[x] < 128)
                line[x >> 3] |= uchar(0x80 >> (x & 7));
        }
    }
    return out;
}

QImage normalisedPage(const QImage &page)
{
    if (page.format() == QImage::Format_Mono || page.format() == QImage::Format_MonoLSB)
        return blackOnes(page);
    if (page.format() == QImage::Format_Grayscale8 || page.format() == QImage::Format_RGB888)
        return page;
    if (page.isGrayscale())
        return page.convertToFormat(QImage::Format_Grayscale8);
    return page.convertToFormat(QImage::Format_RGB888);
}

namespace {

// Samples in a strip of a page compressed without loss.
constexpr tmsize_t losslessStripBytes = 128 * 1024;
// A source's strips of at least this many samples are kept as they are: rows coded afresh every
// 8 KB or more cost next to nothing against longer strips.
constexpr qint64 minimumSourceStripBytes = 8 * 1024;

} // namespace

uint16_t tiffCompression(PageCompression c)
{
    switch (c) {
    case PageCompression::Lzw: return COMPRESSION_LZW;
    case PageCompression::Jpeg: return COMPRESSION_JPEG;
    case PageCompression::Group3: return COMPRESSION_CCITTFAX3;
    case PageCompression::Group4: return COMPRESSION_CCITTFAX4;
    case PageCompression::None: break;
    }
    return COMPRESSION_NONE;
}

namespace {

int noteReport(TIFF *, void *reported, const char *, const char *, va_list)
{
    if (reported)
        *static_cast<bool *>(reported) = true;
    return 1;
}

} // namespace

TIFF *openTiffQuietly(const QString &path, const char *mode, bool *reported)
{
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, noteReport, reported);
    TIFFOpenOptionsSetWarningHandlerExtR(options, noteReport, reported);
    TIFF *tiff = TIFFOpenExt(QFile::encodeName(path).constData(), mode, options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

bool tiffDirectoryDecodes(TIFF *in, bool *reported)
{
    const tmsize_t size = TIFFStripSize(in);
    if (size <= 0 || size > std::numeric_limits<int>::max())
        return false;
    QByteArray strip(int(size), Qt::Uninitialized);
    *reported = false;
    for (tstrip_t i = 0; i < TIFFNumberOfStrips(in); ++i) {
        if (TIFFReadEncodedStrip(in, i, strip.data(), size) < 0 || *reported)
            return false;
    }
    return true;
}

bool copyTiffDirectory(TIFF *in, TIFF *out, int pageIndex, int pageCount)
{
    uint32_t u32 = 0;
    uint16_t u16 = 0;
    float f = 0;
    for (ttag_t tag : {TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH, TIFFTAG_ROWSPERSTRIP}) {
        if (TIFFGetField(in, tag, &u32))
            TIFFSetField(out, tag, u32);
    }
    // The compression comes first: it decides which codec takes the tags that follow.
    // Samples in one plane are the default: that tag, 12 bytes a page, is left out, as tiffcp
    // leaves out the tags it need not write.
    for (ttag_t tag : {TIFFTAG_COMPRESSION, TIFFTAG_BITSPERSAMPLE, TIFFTAG_SAMPLESPERPIXEL, TIFFTAG_PHOTOMETRIC,
                       TIFFTAG_PLANARCONFIG, TIFFTAG_FILLORDER, TIFFTAG_RESOLUTIONUNIT, TIFFTAG_ORIENTATION,
                       TIFFTAG_PREDICTOR, TIFFTAG_YCBCRPOSITIONING}) {
        if (TIFFGetField(in, tag, &u16) && !(tag == TIFFTAG_PLANARCONFIG && u16 == PLANARCONFIG_CONTIG))
            TIFFSetField(out, tag, u16);
    }
    // The fax codecs' options exist once their compression is set.
    for (ttag_t tag : {TIFFTAG_GROUP3OPTIONS, TIFFTAG_GROUP4OPTIONS}) {
        if (TIFFGetField(in, tag, &u32))
            TIFFSetField(out, tag, u32);
    }
    for (ttag_t tag : {TIFFTAG_XRESOLUTION, TIFFTAG_YRESOLUTION}) {
        if (TIFFGetField(in, tag, &f))
            TIFFSetField(out, tag, f);
    }
    uint16_t horizontal = 0;
    uint16_t vertical = 0;
    if (TIFFGetField(in, TIFFTAG_YCBCRSUBSAMPLING, &horizontal, &vertical))
        TIFFSetField(out, TIFFTAG_YCBCRSUBSAMPLING, horizontal, vertical);
    float *reference = nullptr;
    if (TIFFGetField(in, TIFFTAG_REFERENCEBLACKWHITE, &reference) && reference)
        TIFFSetField(out, TIFFTAG_REFERENCEBLACKWHITE, reference);
    uint32_t tableBytes = 0;
    void *tables = nullptr;
    if (TIFFGetField(in, TIFFTAG_JPEGTABLES, &tableBytes, &tables) && tables)
        TIFFSetField(out, TIFFTAG_JPEGTABLES, tableBytes, tables);
    TIFFSetField(out, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(out, TIFFTAG_PAGENUMBER, uint16_t(pageIndex), uint16_t(pageCount));

    const tstrip_t strips = TIFFNumberOfStrips(in);
    QByteArray strip;
    for (tstrip_t i = 0; i < strips; ++i) {
        const tmsize_t size = TIFFRawStripSize(in, i);
        if (size < 0 || size > std::numeric_limits<int>::max())
            return false;
        strip.resize(int(size));
        if (TIFFReadRawStrip(in, i, strip.data(), size) != size || TIFFWriteRawStrip(out, i, strip.data(), size) != size)
            return false;
    }
    return true;
}

uint32_t losslessStripRows(qint64 rowBytes, uint32_t height, const TiffPageLayout &layout)
{
    // Each strip starts its code afresh (LZW its table, fax coding from a white line): strips of a
    // row or two, as 8 KB of samples make of a colour row, cost a third more bytes. (libtiff's own
    // default, 8 KB, is never more.)
    uint32_t rows = rowBytes > 0 ? uint32_t((losslessStripBytes + rowBytes - 1) / rowBytes) : 1;
    // Where the page came in strips of its own of that size or more, it keeps them (as tiffcp
    // keeps them): the same rows coded afresh as before.
    if (rowBytes > 0 && layout.stripRows > 0 && qint64(layout.stripRows) * rowBytes >= minimumSourceStripBytes)
        rows = uint32_t(layout.stripRows);
    return qMin(rows, qMax<uint32_t>(1, height));
}

void setTiffPageFields(TIFF *tif, uint32_t width, uint32_t height, QImage::Format format, int dotsPerMeterX,
                       int dotsPerMeterY, const TiffPageLayout &layout)
{
    const bool jpeg = layout.compression == PageCompression::Jpeg;
    const bool mono = format == QImage::Format_Mono;
    const bool rgb = format == QImage::Format_RGB888;
    const bool yCbCr = rgb && jpeg && layout.yCbCr;

    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(mono ? 1 : 8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(rgb ? 3 : 1));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, tiffCompression(layout.compression));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 mono ? PHOTOMETRIC_MINISWHITE
                      : yCbCr ? PHOTOMETRIC_YCBCR : rgb ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    if (yCbCr)
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    if (jpeg && layout.jpegQuality >= 0)
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, qBound(1, layout.jpegQuality, 100));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(dotsPerInch(dotsPerMeterX)));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(dotsPerInch(dotsPerMeterY)));
    if (layout.orientation > 0)
        TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(layout.orientation));
    if (layout.multiPage) {
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(layout.pageIndex), uint16_t(0));
    }
    // The difference to the sample before compresses scanned grey and colour rows far better than
    // the samples themselves.
    const bool lzw = layout.compression == PageCompression::Lzw;
    if (lzw && !mono)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    uint32_t rows = TIFFDefaultStripSize(tif, 0);
    if (jpeg) {
        // Strips hold whole rows of JPEG blocks: 16 lines where the chroma is halved.
        const uint32_t block = yCbCr ? 16 : 8;
        rows = qMax<uint32_t>(block, rows - rows % block);
    } else if (layout.compression != PageCompression::None && TIFFScanlineSize(tif) > 0) {
        rows = losslessStripRows(qint64(TIFFScanlineSize(tif)), height, layout);
    }
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, qMin(rows, qMax<uint32_t>(1, height)));
}

bool writeTiffPage(TIFF *tif, QImage page, const TiffPageLayout &layout)
{
    const bool fax = layout.compression == PageCompression::Group3 || layout.compression == PageCompression::Group4;
    const bool jpeg = layout.compression == PageCompression::Jpeg;
    if (fax && page.format() != QImage::Format_Mono)
        page = blackOnes(page);
    if (jpeg && page.format() == QImage::Format_Mono)
        page = page.convertToFormat(QImage::Format_Grayscale8);
    setTiffPageFields(tif, uint32_t(page.width()), uint32_t(page.height()), page.format(), page.dotsPerMeterX(),
                      page.dotsPerMeterY(), layout);
    const uint32_t height = uint32_t(page.height());

    // Pages come here normalised: in one-bit pages the set bits are black, as the file stores them.
    QByteArray line(int(TIFFScanlineSize(tif)), '\0');
    const size_t bytes = std::min(size_t(line.size()), size_t(page.bytesPerLine()));
    for (uint32_t y = 0; y < height; ++y) {
        memcpy(line.data(), page.constScanLine(int(y)), bytes);
        if (TIFFWriteScanline(tif, line.data(), y, 0) < 0)
            return false;
    }
    return TIFFWriteDirectory(tif) == 1;
}

} // namespace vorn
