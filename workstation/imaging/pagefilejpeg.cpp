// JPEG pages of the page reader: libjpeg with an error manager of each call's own, strict (its
// first warning fails the page: libjpeg would go on and fill in what it could not decode).
#include "pagefile_p.h"

#include "jpegbounds.h"
#include "jpegerrors.h"

#include <QDebug>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace PageFormats {

namespace {

// A decompressor over the bytes whose errors and warnings jump back to the frame that set its jump.
struct Decompressor
{
    jpeg_decompress_struct info;
    JpegErrors::Manager errors;
    JpegErrors::Trouble trouble;
    JpegBounds::Watch watch;

    explicit Decompressor(const QByteArray &bytes) : bytes(bytes)
    {
        info.err = JpegErrors::installStrict(errors, trouble);
        jpeg_create_decompress(&info);
    }
    // Once the jump is set: libjpeg refuses empty data, and a page the file cannot hold, by an error.
    void readHeader(bool saveExif = false)
    {
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
        if (saveExif)
            jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
        jpeg_read_header(&info, TRUE);
        JpegBounds::guard(info, watch, size_t(bytes.size()));
    }
    const QByteArray &bytes;
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    Decompressor(const Decompressor &) = delete;
    Decompressor &operator=(const Decompressor &) = delete;
};

QString faulted(const Decompressor &jpeg)
{
    qWarning() << "JPEG page damaged:" << jpeg.trouble.message;
    return damaged();
}

Colour colourOf(const jpeg_decompress_struct &info)
{
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE: return Colour::Grey;
    case JCS_CMYK:
    case JCS_YCCK: return Colour::Cmyk;
    default: return Colour::Rgb;
    }
}

// The orientation in an Exif block (APP1), 0 when there is none.
int orientationOf(const jpeg_decompress_struct &info)
{
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 1 || marker->data_length < 14
            || std::memcmp(marker->data, "Exif\0\0", 6) != 0)
            continue;
        return exifOrientation(marker->data + 6, marker->data_length - 6);
    }
    return 0;
}

// The resolution as ImageMagick takes it from a JFIF header: none when the header gives its
// aspect alone or densities of 1; per centimetre turned into the whole dots per inch meant.
void resolutionOf(const jpeg_decompress_struct &info, Facts &facts)
{
    if (!info.saw_JFIF_marker || info.X_density == 1 || info.Y_density == 1)
        return;
    const auto dpi = [&info](unsigned density) {
        return info.density_unit == 2 ? double(qRound(density * 2.54)) : double(density);
    };
    facts.xDpi = dpi(info.X_density);
    facts.yDpi = dpi(info.Y_density);
}

} // namespace

bool jpegFacts(const QByteArray &bytes, Facts &facts, QString &reason)
{
    Decompressor jpeg(bytes);
    if (setjmp(jpeg.trouble.jump)) {
        reason = faulted(jpeg);
        return false;
    }
    jpeg.readHeader(true);
    // A page is judged before anything of it is decoded: one its bytes cannot hold is refused
    // whatever its coding.
    if (!JpegBounds::backed(jpeg.info, size_t(bytes.size()))) {
        qWarning() << "JPEG page claims more than its file holds:" << jpeg.info.image_width << jpeg.info.image_height
                   << bytes.size();
        reason = damaged();
        return false;
    }
    facts.width = int(jpeg.info.image_width);
    facts.height = int(jpeg.info.image_height);
    facts.colour = colourOf(jpeg.info);
    facts.bitsPerSample = jpeg.info.data_precision;
    facts.orientation = orientationOf(jpeg.info);
    resolutionOf(jpeg.info, facts);
    for (int c = 0; c < jpeg.info.num_components; ++c) {
        if (c > 0)
            facts.jpegSampling += ',';
        facts.jpegSampling += QByteArray::number(jpeg.info.comp_info[c].h_samp_factor) + 'x'
                              + QByteArray::number(jpeg.info.comp_info[c].v_samp_factor);
    }
    facts.format = facts.colour == Colour::Grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
    return true;
}

bool jpegDecode(const QByteArray &bytes, RowTarget &target, QString &reason, int denominator)
{
    Decompressor jpeg(bytes);
    // Declared before the jump is set: nothing with a destructor is made between libjpeg's calls.
    std::vector<JSAMPLE> cmyk;
    if (setjmp(jpeg.trouble.jump)) {
        reason = faulted(jpeg);
        return false;
    }
    jpeg.readHeader();
    const Colour colour = colourOf(jpeg.info);
    jpeg.info.out_color_space = colour == Colour::Grey ? JCS_GRAYSCALE : colour == Colour::Cmyk ? JCS_CMYK : JCS_RGB;
    jpeg.info.scale_num = 1;
    jpeg.info.scale_denom = unsigned(denominator);
    jpeg_start_decompress(&jpeg.info);
    const int width = int(jpeg.info.output_width);
    const int height = int(jpeg.info.output_height);
    if (!target.start(width, height, colour == Colour::Grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888)) {
        reason = damaged();
        return false;
    }
    if (colour == Colour::Cmyk)
        cmyk.resize(size_t(width) * 4);
    while (jpeg.info.output_scanline < jpeg.info.output_height) {
        const int y = int(jpeg.info.output_scanline);
        uchar *line = target.line(y);
        JSAMPROW row = colour == Colour::Cmyk ? cmyk.data() : line;
        if (jpeg_read_scanlines(&jpeg.info, &row, 1) != 1) {
            reason = damaged();
            return false;
        }
        // Four components are stored inverted (Adobe's way), as ImageMagick reads them.
        if (colour == Colour::Cmyk)
            cmykToRgb(cmyk.data(), width, true, line);
        if (!target.done(y)) {
            reason = damaged();
            return false;
        }
    }
    // Reads on to the end of the data: a file cut short after its last row fails here.
    jpeg_finish_decompress(&jpeg.info);
    return true;
}

bool jpegCheck(const QByteArray &bytes, QString &reason)
{
    Decompressor jpeg(bytes);
    std::vector<JSAMPLE> row;
    if (setjmp(jpeg.trouble.jump)) {
        reason = faulted(jpeg);
        return false;
    }
    jpeg.readHeader();
    // Every block's coded data is read as it is for the whole page; an eighth of the size gives one
    // sample a block, so next to nothing is made of it.
    jpeg.info.scale_num = 1;
    jpeg.info.scale_denom = 8;
    jpeg.info.dct_method = JDCT_IFAST;
    jpeg.info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&jpeg.info);
    row.resize(size_t(jpeg.info.output_width) * size_t(jpeg.info.output_components));
    JSAMPROW rows[1] = {row.data()};
    while (jpeg.info.output_scanline < jpeg.info.output_height) {
        if (jpeg_read_scanlines(&jpeg.info, rows, 1) != 1) {
            reason = damaged();
            return false;
        }
    }
    jpeg_finish_decompress(&jpeg.info);
    return true;
}

} // namespace PageFormats
