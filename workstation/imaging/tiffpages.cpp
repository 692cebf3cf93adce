#include "tiffpages.h"

#include <QByteArray>
#include <QVector>

#include <cmath>
#include <cstring>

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
    } else if (layout.compression != PageCompression::None) {
        // Each strip starts its code afresh (LZW its table, fax coding from a white line): strips
        // of a row or two, as 8 KB of samples make of a colour row, cost a third more bytes.
        const tmsize_t rowBytes = TIFFScanlineSize(tif);
        if (rowBytes > 0)
            rows = qMax<uint32_t>(rows, uint32_t((losslessStripBytes + rowBytes - 1) / rowBytes));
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
