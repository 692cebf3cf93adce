// Pages encoded as PNG by libpng itself (the pictures of OFD packages): every kind of page comes back
// from the page reader with its own pixels, and no larger than libpng's general way of packing it
// (zlib's default level, libpng's adaptive filters; one-bit rows unfiltered). Faster packings (run
// matching, fewer filters, lower levels) win on some pages and lose on others: the rows here are
// the pages on which they lost, so a change of packing must be smaller on them too.
#include "benchpages.h"
#include "pagefile.h"
#include "pngpages.h"

#include <QLinearGradient>
#include <QPainter>
#include <QtTest>

#include <png.h>

#include <csetjmp>

namespace {

// A typed page (the benchmarks' own) at 150 dpi: colour on tinted paper with a red seal, or on white.
QImage typedPage(bool colour)
{
    QImage page = BenchPages::typedPage(colour ? 0 : 1).scaled(1240, 1754, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    page.setDotsPerMeterX(5906);
    page.setDotsPerMeterY(5906);
    return page;
}

// The page with a picture in its lower half (a smooth gradient, as a photograph pasted in).
QImage withPicture(QImage page)
{
    QPainter p(&page);
    QLinearGradient gradient(0, 900, 1240, 1700);
    gradient.setColorAt(0, QColor(30, 60, 90));
    gradient.setColorAt(0.5, QColor(220, 200, 160));
    gradient.setColorAt(1, QColor(60, 20, 20));
    p.fillRect(QRect(100, 900, 1040, 800), gradient);
    return page;
}

// Grain as a scanner leaves it, the same each run.
QImage withGrain(QImage page)
{
    page = page.convertToFormat(QImage::Format_RGB888);
    quint32 state = 12345;
    for (int y = 0; y < page.height(); ++y) {
        uchar *row = page.scanLine(y);
        for (int x = 0; x < page.width() * 3; ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = int(state >> 28) - 8;
            row[x] = uchar(qBound(0, row[x] + grain, 255));
        }
    }
    return page;
}

void writeToBytes(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), int(length));
}

void flushNothing(png_structp) {}

void failed(png_structp png, png_const_charp)
{
    std::longjmp(*static_cast<std::jmp_buf *>(png_get_error_ptr(png)), 1);
}

bool writeRows(png_structp png, png_infop info, std::jmp_buf &failure, const QImage &rows, int bitDepth,
               int colourType)
{
    if (setjmp(failure))
        return false;
    png_set_IHDR(png, info, png_uint_32(rows.width()), png_uint_32(rows.height()), bitDepth, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, png_uint_32(rows.dotsPerMeterX()), png_uint_32(rows.dotsPerMeterY()), PNG_RESOLUTION_METER);
    if (bitDepth == 1)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    // A set bit is white in a one-bit grey PNG.
    if (bitDepth == 1 && rows.colorTable().size() == 2 && qGray(rows.colorTable().at(1)) < qGray(rows.colorTable().at(0)))
        png_set_invert_mono(png);
    for (int y = 0; y < rows.height(); ++y)
        png_write_row(png, const_cast<png_bytep>(rows.constScanLine(y)));
    png_write_end(png, info);
    return true;
}

// The page packed libpng's general way: the size to match or beat.
qint64 generalSize(const QImage &page)
{
    QImage rows = page;
    int bitDepth = 8;
    int colourType = PNG_COLOR_TYPE_RGB;
    if (page.format() == QImage::Format_Mono) {
        bitDepth = 1;
        colourType = PNG_COLOR_TYPE_GRAY;
    } else if (page.format() == QImage::Format_Grayscale8) {
        colourType = PNG_COLOR_TYPE_GRAY;
    } else {
        rows = page.convertToFormat(QImage::Format_RGB888);
    }
    rows.setDotsPerMeterX(page.dotsPerMeterX());
    rows.setDotsPerMeterY(page.dotsPerMeterY());
    QByteArray bytes;
    std::jmp_buf failure;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, failed, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &bytes, writeToBytes, flushNothing);
    const bool ok = writeRows(png, info, failure, rows, bitDepth, colourType);
    png_destroy_write_struct(&png, &info);
    return ok ? bytes.size() : -1;
}

// Whether two pages show the same pixels (a one-bit page as black and white, however its colour
// table is laid).
bool samePixels(const QImage &a, const QImage &b)
{
    const QImage::Format common = a.isGrayscale() && b.isGrayscale() ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
    return a.convertToFormat(common) == b.convertToFormat(common);
}

QImage bilevel(const QImage &page, Qt::ImageConversionFlags dither)
{
    QImage mono = page.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | dither);
    mono.setDotsPerMeterX(page.dotsPerMeterX());
    mono.setDotsPerMeterY(page.dotsPerMeterY());
    return mono;
}

QImage grey(const QImage &page)
{
    return page.convertToFormat(QImage::Format_Grayscale8);
}

} // namespace

class TestPngPages : public QObject
{
    Q_OBJECT

private slots:
    void pagesKeepTheirPixelsAndSize_data()
    {
        QTest::addColumn<QImage>("page");
        const QImage typed = typedPage(false);
        QTest::newRow("bilevel typed") << bilevel(typed, Qt::ThresholdDither);
        QTest::newRow("bilevel scanned") << bilevel(withGrain(typed), Qt::ThresholdDither);
        QTest::newRow("bilevel halftone") << bilevel(withPicture(typed), Qt::OrderedDither);
        QTest::newRow("bilevel diffused") << bilevel(withPicture(typed), Qt::DiffuseDither);
        QImage inverted = bilevel(typed, Qt::ThresholdDither);
        inverted.invertPixels();
        inverted.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        QTest::newRow("bilevel, white as 0") << inverted;
        QTest::newRow("grey typed") << grey(typed);
        QTest::newRow("grey scanned") << grey(withGrain(typed));
        QTest::newRow("grey with a picture") << grey(withPicture(typed));
        const QImage tinted = typedPage(true);
        QTest::newRow("colour typed") << tinted.convertToFormat(QImage::Format_RGB888);
        QTest::newRow("colour scanned") << withGrain(withPicture(tinted));
    }

    void pagesKeepTheirPixelsAndSize()
    {
        QFETCH(QImage, page);
        QByteArray png;
        QVERIFY(PngPages::encodePage(page, png));
        PageFile file(png, QStringLiteral("page.png"));
        QVERIFY2(file.isOpen(), qPrintable(file.error()));
        QImage read;
        QVERIFY2(file.read(0, read), qPrintable(file.error()));
        QVERIFY(samePixels(read, page));
        QCOMPARE(read.dotsPerMeterX(), page.dotsPerMeterX());
        const qint64 general = generalSize(page);
        QVERIFY(general > 0);
        QVERIFY2(png.size() <= general, qPrintable(QStringLiteral("%1 bytes, %2 the general way").arg(png.size()).arg(general)));
    }
};

QTEST_MAIN(TestPngPages)
#include "tst_pngpages.moc"
