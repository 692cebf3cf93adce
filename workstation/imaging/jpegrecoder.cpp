#include "jpegrecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace JpegRecoder {

namespace {

// libjpeg reports fatal errors by calling error_exit, which must not return: it jumps back to the
// call that set up the jump. Warnings (damaged data libjpeg worked around) are only counted.
struct ErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool warned = false;
};

void onError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->jump, 1);
}

void onMessage(j_common_ptr info, int level)
{
    if (level < 0)
        reinterpret_cast<ErrorManager *>(info->err)->warned = true;
}

void onOutput(j_common_ptr) {}

jpeg_error_mgr *install(ErrorManager &errors)
{
    jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    errors.base.output_message = onOutput;
    return &errors.base;
}

// Rows libjpeg reads or writes per call.
constexpr int RowBatch = 16;

// A decoded page: one byte per sample, grey or Y, Cb, Cr interleaved.
struct Decoded
{
    std::vector<unsigned char> samples;
    int width = 0;
    int height = 0;
    int components = 0;
    int hSampling[3] = {1, 1, 1};
    int vSampling[3] = {1, 1, 1};
};

bool decode(const QByteArray &source, Decoded &page)
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = install(errors);
    jpeg_create_decompress(&info);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(source.constData()),
                 static_cast<unsigned long>(source.size()));
    jpeg_read_header(&info, TRUE);
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE && info.num_components == 1;
    const bool ycc = info.jpeg_color_space == JCS_YCbCr && info.num_components == 3;
    if (info.data_precision != 8 || !(grey || ycc)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Colour stays in YCbCr: the encoder takes it as it is, and a neutral page shows as flat chroma.
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_YCbCr;
    for (int i = 0; i < info.num_components; ++i) {
        page.hSampling[i] = info.comp_info[i].h_samp_factor;
        page.vSampling[i] = info.comp_info[i].v_samp_factor;
    }
    jpeg_start_decompress(&info);
    page.width = static_cast<int>(info.output_width);
    page.height = static_cast<int>(info.output_height);
    page.components = info.output_components;
    const size_t stride = size_t(page.width) * size_t(page.components);
    page.samples.resize(stride * size_t(page.height));
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[RowBatch];
        const int count = std::min<int>(RowBatch, static_cast<int>(info.output_height - info.output_scanline));
        for (int i = 0; i < count; ++i)
            rows[i] = page.samples.data() + stride * (info.output_scanline + unsigned(i));
        jpeg_read_scanlines(&info, rows, static_cast<JDIMENSION>(count));
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return !errors.warned;
}

// True when every pixel's chroma is exactly neutral, so that red, green and blue are equal: such a
// page is grey, however the file stored it.
bool neutral(const Decoded &page)
{
    if (page.components == 1)
        return true;
    const unsigned char *p = page.samples.data();
    const unsigned char *end = p + page.samples.size();
    const size_t rowSamples = size_t(page.width) * 3;
    while (p < end) {
        unsigned deviation = 0;
        for (const unsigned char *rowEnd = p + rowSamples; p < rowEnd; p += 3)
            deviation |= unsigned(p[1] ^ 128u) | unsigned(p[2] ^ 128u);
        if (deviation)
            return false;
    }
    return true;
}

// The shortest progressive sequence: all DC coefficients in one scan, then each component's AC
// coefficients in one scan. Refinement scans would add passes over the page for a picture that
// ends up the same.
int progressiveScans(int components, jpeg_scan_info *scans)
{
    scans[0].comps_in_scan = components;
    for (int i = 0; i < components; ++i)
        scans[0].component_index[i] = i;
    scans[0].Ss = 0;
    scans[0].Se = 0;
    scans[0].Ah = 0;
    scans[0].Al = 0;
    for (int i = 0; i < components; ++i) {
        jpeg_scan_info &scan = scans[1 + i];
        scan.comps_in_scan = 1;
        scan.component_index[0] = i;
        scan.Ss = 1;
        scan.Se = 63;
        scan.Ah = 0;
        scan.Al = 0;
    }
    return 1 + components;
}

// Encodes the page with the given number of components (1 writes the grey or Y samples only).
bool encode(const Decoded &page, int components, int quality, QByteArray &out)
{
    jpeg_compress_struct info;
    ErrorManager errors;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    std::vector<unsigned char> greyRows;
    info.err = install(errors);
    jpeg_create_compress(&info);
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return false;
    }
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(page.width);
    info.image_height = static_cast<JDIMENSION>(page.height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_YCbCr;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    for (int i = 0; i < components && components > 1; ++i) {
        info.comp_info[i].h_samp_factor = page.hSampling[i];
        info.comp_info[i].v_samp_factor = page.vSampling[i];
    }
    jpeg_scan_info scans[4];
    info.num_scans = progressiveScans(components, scans);
    info.scan_info = scans;
    jpeg_start_compress(&info, TRUE);
    const size_t stride = size_t(page.width) * size_t(page.components);
    const bool pickLuma = components != page.components;
    if (pickLuma)
        greyRows.resize(size_t(page.width) * RowBatch);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[RowBatch];
        const int count = std::min<int>(RowBatch, static_cast<int>(info.image_height - info.next_scanline));
        for (int i = 0; i < count; ++i) {
            const unsigned char *row = page.samples.data() + stride * (info.next_scanline + unsigned(i));
            if (pickLuma) {
                unsigned char *grey = greyRows.data() + size_t(page.width) * size_t(i);
                for (int x = 0; x < page.width; ++x)
                    grey[x] = row[3 * x];
                rows[i] = grey;
            } else {
                rows[i] = const_cast<unsigned char *>(row);
            }
        }
        jpeg_write_scanlines(&info, rows, static_cast<JDIMENSION>(count));
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    out = QByteArray(reinterpret_cast<const char *>(buffer), static_cast<int>(size));
    std::free(buffer);
    return true;
}

} // namespace

bool isJpeg(const QByteArray &data)
{
    return data.size() > 3 && static_cast<unsigned char>(data[0]) == 0xFF
           && static_cast<unsigned char>(data[1]) == 0xD8 && static_cast<unsigned char>(data[2]) == 0xFF;
}

bool recodeProgressive(const QByteArray &source, int quality, Recoded &out)
{
    Decoded page;
    if (!isJpeg(source) || !decode(source, page))
        return false;
    Recoded recoded;
    if (!encode(page, neutral(page) ? 1 : page.components, std::clamp(quality, 1, 100), recoded.jpeg))
        return false;
    recoded.width = page.width;
    recoded.height = page.height;
    out = std::move(recoded);
    return true;
}

} // namespace JpegRecoder
