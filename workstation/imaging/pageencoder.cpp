#include "pageencoder.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include <hpdf.h>
#include <tiffio.h>

#include <cmath>

namespace vorn {

namespace {

// Images keep their resolution in whole dots per metre; scanners work in whole dots per inch.
double dotsPerInch(int dotsPerMeter)
{
    if (dotsPerMeter <= 0)
        return 72.0;
    const double dpi = dotsPerMeter * 0.0254;
    return std::abs(dpi - std::round(dpi)) < 0.05 ? std::round(dpi) : dpi;
}

// A black-and-white copy whose set bits are black, as fax-compressed TIFF pages store them.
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

// Grey or colour pages in the layout the encoders take; one-bit pages stay one-bit.
QImage normalised(const QImage &page)
{
    if (page.format() == QImage::Format_Mono || page.format() == QImage::Format_MonoLSB)
        return blackOnes(page);
    if (page.isGrayscale())
        return page.convertToFormat(QImage::Format_Grayscale8);
    return page.convertToFormat(QImage::Format_RGB888);
}

QImage greyPalette(const QImage &grey)
{
    QVector<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = qRgb(i, i, i);
    QImage out(grey.size(), QImage::Format_Indexed8);
    out.setColorTable(table);
    out.setDotsPerMeterX(grey.dotsPerMeterX());
    out.setDotsPerMeterY(grey.dotsPerMeterY());
    for (int y = 0; y < grey.height(); ++y)
        memcpy(out.scanLine(y), grey.constScanLine(y), size_t(grey.width()));
    return out;
}

QImage forJpeg(const QImage &page)
{
    return page.format() == QImage::Format_Mono ? page.convertToFormat(QImage::Format_Grayscale8) : page;
}

bool writeWithQt(const QString &path, QImage page, const PageEncoding &encoding, QString *error)
{
    QImageWriter writer(path, encoding.format == PageFileFormat::Bmp ? "bmp" : "jpeg");
    if (encoding.format == PageFileFormat::Jpeg) {
        page = forJpeg(page);
        writer.setQuality(encoding.jpegQuality);
    } else if (page.format() == QImage::Format_Grayscale8) {
        // The BMP writer stores eight-bit pages through their palette.
        page = greyPalette(page);
    }
    if (writer.write(page))
        return true;
    *error = writer.errorString();
    return false;
}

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

bool writeTiffPage(TIFF *tif, QImage page, const PageEncoding &encoding, int pageIndex)
{
    const bool fax = encoding.compression == PageCompression::Group3
        || encoding.compression == PageCompression::Group4;
    if (fax && page.format() != QImage::Format_Mono)
        page = blackOnes(page);
    if (encoding.compression == PageCompression::Jpeg && page.format() == QImage::Format_Mono)
        page = page.convertToFormat(QImage::Format_Grayscale8);
    const bool mono = page.format() == QImage::Format_Mono;
    const bool rgb = page.format() == QImage::Format_RGB888;
    const uint32_t width = uint32_t(page.width());
    const uint32_t height = uint32_t(page.height());

    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(mono ? 1 : 8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(rgb ? 3 : 1));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 mono ? PHOTOMETRIC_MINISWHITE : rgb ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, tiffCompression(encoding.compression));
    if (encoding.compression == PageCompression::Jpeg && encoding.jpegQuality >= 0)
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, qBound(1, encoding.jpegQuality, 100));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(dotsPerInch(page.dotsPerMeterX())));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(dotsPerInch(page.dotsPerMeterY())));
    if (encoding.multiPage) {
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(pageIndex), uint16_t(0));
    }
    uint32_t rows = TIFFDefaultStripSize(tif, 0);
    if (encoding.compression == PageCompression::Jpeg)
        rows = qMax<uint32_t>(8, rows - rows % 8);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);

    // Pages come here normalised: in one-bit pages the set bits are black, as the file stores them.
    QByteArray line(int(TIFFScanlineSize(tif)), '\0');
    for (uint32_t y = 0; y < height; ++y) {
        memcpy(line.data(), page.constScanLine(int(y)), size_t(line.size()));
        if (TIFFWriteScanline(tif, line.data(), y, 0) < 0)
            return false;
    }
    return TIFFWriteDirectory(tif) == 1;
}

} // namespace

struct PageFileWriter::Private
{
    QString path;
    PageEncoding encoding;
    int pages = 0;
    bool failed = false;
    QString error;
    TIFF *tiff = nullptr;
    HPDF_Doc pdf = nullptr;
    HPDF_STATUS pdfError = HPDF_OK;

    static void onPdfError(HPDF_STATUS error, HPDF_STATUS detail, void *user)
    {
        Q_UNUSED(detail)
        static_cast<Private *>(user)->pdfError = error;
    }

    // Each page is one JPEG picture filling a page of its own size at its resolution.
    bool addPdfPage(const QImage &page)
    {
        if (!pdf) {
            pdf = HPDF_New(&Private::onPdfError, this);
            if (!pdf)
                return false;
        }
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(encoding.jpegQuality);
        if (!writer.write(forJpeg(page)))
            return false;
        const HPDF_Image image = HPDF_LoadJpegImageFromMem(
            pdf, reinterpret_cast<const HPDF_BYTE *>(jpeg.constData()), HPDF_UINT(jpeg.size()));
        const HPDF_Page pdfPage = HPDF_AddPage(pdf);
        if (!image || !pdfPage)
            return false;
        const HPDF_REAL width = HPDF_REAL(page.width() * 72.0 / dotsPerInch(page.dotsPerMeterX()));
        const HPDF_REAL height = HPDF_REAL(page.height() * 72.0 / dotsPerInch(page.dotsPerMeterY()));
        HPDF_Page_SetWidth(pdfPage, width);
        HPDF_Page_SetHeight(pdfPage, height);
        HPDF_Page_DrawImage(pdfPage, image, 0, 0, width, height);
        return pdfError == HPDF_OK;
    }

    bool finishPdf()
    {
        if (!pdf)
            return true;
        const bool ok = pdfError == HPDF_OK
            && HPDF_SaveToFile(pdf, QFile::encodeName(path).constData()) == HPDF_OK;
        HPDF_Free(pdf);
        pdf = nullptr;
        return ok;
    }
};

PageFileWriter::PageFileWriter(const QString &path, const PageEncoding &encoding) : d(new Private)
{
    d->path = path;
    d->encoding = encoding;
}

PageFileWriter::~PageFileWriter()
{
    finish();
}

bool PageFileWriter::addPage(const QImage &page)
{
    if (d->failed || page.isNull() || (d->pages > 0 && !d->encoding.multiPage)) {
        d->failed = true;
        return false;
    }
    const QImage normal = normalised(page);
    bool ok = false;
    switch (d->encoding.format) {
    case PageFileFormat::Bmp:
    case PageFileFormat::Jpeg:
        ok = writeWithQt(d->path, normal, d->encoding, &d->error);
        break;
    case PageFileFormat::Tiff:
        if (!d->tiff)
            d->tiff = TIFFOpen(QFile::encodeName(d->path).constData(), "w");
        ok = d->tiff && writeTiffPage(d->tiff, normal, d->encoding, d->pages);
        break;
    case PageFileFormat::Pdf:
        ok = d->addPdfPage(normal);
        break;
    }
    if (!ok) {
        d->failed = true;
        if (d->error.isEmpty())
            d->error = QStringLiteral("cannot write page %1 of %2").arg(d->pages + 1).arg(d->path);
        return false;
    }
    ++d->pages;
    return true;
}

bool PageFileWriter::finish()
{
    if (d->tiff) {
        TIFFClose(d->tiff);
        d->tiff = nullptr;
    }
    if (!d->finishPdf())
        d->failed = true;
    return !d->failed && d->pages > 0;
}

QString PageFileWriter::errorString() const
{
    return d->error;
}

bool writePageFile(const QString &path, const QImage &page, const PageEncoding &encoding)
{
    PageFileWriter writer(path, encoding);
    return writer.addPage(page) && writer.finish();
}

} // namespace vorn
