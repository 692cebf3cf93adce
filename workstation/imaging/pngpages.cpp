#include "pngpages.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace PngPages {

namespace {

// The pixels as the file stores them: one grey or three colour samples, 8 bits, or 1-bit grey
// packed eight to a byte.
struct Layout
{
    int colourType = PNG_COLOR_TYPE_GRAY;
    int bitDepth = 8;
    std::vector<unsigned char> rows;
    size_t rowBytes = 0;
};

bool moreThanAPalette(const std::vector<unsigned char> &rgb)
{
    std::unordered_set<std::uint32_t> colours;
    for (size_t i = 0; i < rgb.size(); i += 3) {
        colours.insert(std::uint32_t(rgb[i]) << 16 | std::uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
        if (colours.size() > 256)
            return true;
    }
    return false;
}

std::vector<unsigned char> greyOf(const std::vector<unsigned char> &rgb)
{
    std::vector<unsigned char> grey(rgb.size() / 3);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = rgb[i * 3];
    return grey;
}

// ImageMagick stores grey in the fewest bits that hold every level exactly: only black and white
// take 1 bit, levels that are all multiples of 17 take 2 or 4 (left to it), the rest 8.
bool greyLayout(std::vector<unsigned char> grey, size_t width, Layout &layout)
{
    bool bilevel = true;
    bool fewBits = true;
    for (unsigned char v : grey) {
        bilevel = bilevel && (v == 0 || v == 255);
        fewBits = fewBits && v % 17 == 0;
        if (!fewBits)
            break;
    }
    layout.colourType = PNG_COLOR_TYPE_GRAY;
    if (!bilevel && fewBits)
        return false;
    if (!bilevel) {
        layout.bitDepth = 8;
        layout.rowBytes = width;
        layout.rows = std::move(grey);
        return true;
    }
    layout.bitDepth = 1;
    layout.rowBytes = (width + 7) / 8;
    const size_t height = grey.size() / width;
    layout.rows.assign(layout.rowBytes * height, 0);
    for (size_t y = 0; y < height; ++y) {
        const unsigned char *from = grey.data() + y * width;
        unsigned char *to = layout.rows.data() + y * layout.rowBytes;
        for (size_t x = 0; x < width; ++x) {
            if (from[x])
                to[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
        }
    }
    return true;
}

// The samples at 8 bits as ImageMagick's PNG coder stores them: it cuts the lower part of its 16
// bits off, where its own 8-bit export would round (the samples of a colour page turned grey lie
// between the 8-bit steps). Whether every pixel is grey is told on the 16 bits, as it tells it.
struct Samples
{
    std::vector<unsigned char> narrow;
    bool grey = true;
};

Samples samplesOf(Magick::Image &image)
{
    const size_t width = image.columns();
    const size_t height = image.rows();
    Samples samples;
    samples.narrow.resize(width * height * 3);
    // A band of rows at a time: the whole page at 16 bits would be twice its size once more.
    constexpr size_t bandRows = 64;
    std::vector<unsigned short> wide(width * bandRows * 3);
    for (size_t y = 0; y < height; y += bandRows) {
        const size_t rows = std::min(bandRows, height - y);
        image.write(0, ssize_t(y), width, rows, "RGB", Magick::ShortPixel, wide.data());
        unsigned char *to = samples.narrow.data() + y * width * 3;
        const size_t count = rows * width * 3;
        for (size_t i = 0; i < count; i += 3) {
            samples.grey = samples.grey && wide[i] == wide[i + 1] && wide[i + 1] == wide[i + 2];
            for (size_t c = 0; c < 3; ++c)
                to[i + c] = static_cast<unsigned char>(wide[i + c] / 257u);
        }
    }
    return samples;
}

// The layout ImageMagick's PNG coder picks for these pixels, or false where it would pick one of
// its own: grey pixels (whatever the image type says) as grey, more than 256 colours as RGB.
bool layoutOf(Magick::Image &image, Layout &layout)
{
    if (image.matte() || image.depth() > 8)
        return false;
    const size_t width = image.columns();
    Samples samples = samplesOf(image);
    if (image.colorSpace() == Magick::GRAYColorspace || samples.grey)
        return greyLayout(greyOf(samples.narrow), width, layout);
    if (!moreThanAPalette(samples.narrow))
        return false;
    layout.colourType = PNG_COLOR_TYPE_RGB;
    layout.bitDepth = 8;
    layout.rowBytes = width * 3;
    layout.rows = std::move(samples.narrow);
    return true;
}

void writeToBytes(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), int(length));
}

void flushNothing(png_structp) {}

void failed(png_structp png, png_const_charp message)
{
    qWarning() << "PNG not written:" << message;
    std::longjmp(*static_cast<std::jmp_buf *>(png_get_error_ptr(png)), 1);
}

void warned(png_structp, png_const_charp message)
{
    qWarning() << "PNG:" << message;
}

// Only libpng runs between setjmp and a failure's longjmp: every object needing a destructor lives
// in the caller.
bool encode(png_structp png, png_infop info, std::jmp_buf &failure, const Layout &layout, size_t width,
            size_t height, png_uint_32 pixelsPerMetreX, png_uint_32 pixelsPerMetreY)
{
    if (setjmp(failure))
        return false;
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), layout.bitDepth, layout.colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // What ImageMagick writes beside the pixels: sRGB's gamma, a white background, the resolution.
    png_set_gAMA_fixed(png, info, 45455);
    png_color_16 white{};
    white.gray = png_uint_16((1 << layout.bitDepth) - 1);
    white.red = white.green = white.blue = 255;
    png_set_bKGD(png, info, &white);
    png_set_pHYs(png, info, pixelsPerMetreX, pixelsPerMetreY, PNG_RESOLUTION_METER);
    // ImageMagick's default quality of 75 means zlib level 7.
    png_set_compression_level(png, 7);
    png_write_info(png, info);
    for (size_t y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(layout.rows.data() + y * layout.rowBytes));
    png_write_end(png, info);
    return true;
}

// How a decoded page is written: its rows as they are in the image, with libpng told how to take
// them.
struct PageLayout
{
    QImage rows;
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool invertMono = false;
    bool swapBytes = false; // 16-bit samples in the machine's order
    bool stripFiller = false;
};

PageLayout pageLayout(const QImage &page)
{
    PageLayout layout;
    layout.rows = page;
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    switch (page.format()) {
    case QImage::Format_MonoLSB:
        layout.rows = page.convertToFormat(QImage::Format_Mono);
        Q_FALLTHROUGH();
    case QImage::Format_Mono: {
        layout.colourType = PNG_COLOR_TYPE_GRAY;
        layout.bitDepth = 1;
        const QVector<QRgb> table = layout.rows.colorTable();
        // A set bit is white in a one-bit grey PNG.
        layout.invertMono = table.size() == 2 && qGray(table.at(1)) < qGray(table.at(0));
        break;
    }
    case QImage::Format_Grayscale8:
        layout.colourType = PNG_COLOR_TYPE_GRAY;
        break;
    case QImage::Format_Grayscale16:
        layout.colourType = PNG_COLOR_TYPE_GRAY;
        layout.bitDepth = 16;
        layout.swapBytes = littleEndian;
        break;
    case QImage::Format_RGB888:
        break;
    case QImage::Format_RGBA8888:
        layout.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
        break;
    case QImage::Format_RGBX64:
        layout.bitDepth = 16;
        layout.swapBytes = littleEndian;
        layout.stripFiller = true;
        break;
    case QImage::Format_RGBA64:
        layout.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
        layout.bitDepth = 16;
        layout.swapBytes = littleEndian;
        break;
    default:
        if (page.hasAlphaChannel()) {
            layout.rows = page.convertToFormat(QImage::Format_RGBA8888);
            layout.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
        } else {
            layout.rows = page.convertToFormat(QImage::Format_RGB888);
        }
        break;
    }
    return layout;
}

// Only libpng runs between setjmp and a failure's longjmp: every object needing a destructor lives
// in the caller.
bool encodeRows(png_structp png, png_infop info, std::jmp_buf &failure, const PageLayout &layout)
{
    if (setjmp(failure))
        return false;
    const QImage &rows = layout.rows;
    png_set_IHDR(png, info, png_uint_32(rows.width()), png_uint_32(rows.height()), layout.bitDepth,
                 layout.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (rows.dotsPerMeterX() > 0 && rows.dotsPerMeterY() > 0)
        png_set_pHYs(png, info, png_uint_32(rows.dotsPerMeterX()), png_uint_32(rows.dotsPerMeterY()),
                     PNG_RESOLUTION_METER);
    // Filters do not help one-bit rows; zlib's default level is its balance of size and time.
    if (layout.bitDepth < 8)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    if (layout.invertMono)
        png_set_invert_mono(png);
    if (layout.swapBytes)
        png_set_swap(png);
    if (layout.stripFiller)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < rows.height(); ++y)
        png_write_row(png, const_cast<png_bytep>(rows.constScanLine(y)));
    png_write_end(png, info);
    return true;
}

} // namespace

bool encodePage(const QImage &page, QByteArray &bytes)
{
    bytes.clear();
    if (page.isNull())
        return false;
    const PageLayout layout = pageLayout(page);
    // About what the page comes to: grey and colour scans deflate to a third or so.
    bytes.reserve(int(std::min<qint64>(qint64(layout.rows.sizeInBytes()) / 3 + 1024, qint64(1) << 30)));
    std::jmp_buf failure;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, failed, warned);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info) {
        png_set_write_fn(png, &bytes, writeToBytes, flushNothing);
        ok = encodeRows(png, info, failure, layout);
    }
    png_destroy_write_struct(&png, &info);
    if (!ok)
        bytes.clear();
    return ok;
}

Written encodeFile(Magick::Image &image, size_t dotsX, size_t dotsY, QByteArray &bytes)
{
    Layout layout;
    if (!layoutOf(image, layout))
        return Written::LeftToImageMagick;
    bytes.clear();
    std::jmp_buf failure;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, failed, warned);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info) {
        png_set_write_fn(png, &bytes, writeToBytes, flushNothing);
        // Whole pixels per metre, rounded as ImageMagick rounds them.
        const auto pixelsPerMetre = [](size_t dots) { return png_uint_32((100.0 * double(dots) + 0.5) / 2.54); };
        ok = encode(png, info, failure, layout, image.columns(), image.rows(), pixelsPerMetre(dotsX),
                    pixelsPerMetre(dotsY));
    }
    png_destroy_write_struct(&png, &info);
    return ok ? Written::Done : Written::Failed;
}

} // namespace PngPages
