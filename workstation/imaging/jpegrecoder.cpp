#include "jpegrecoder.h"

#include "pagelimits.h"

#include "progressivejpeg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "jpegbounds.h"
#include "jpegerrors.h"

#include <jpeglib.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace JpegRecoder {

namespace {

using JpegErrors::install;

// A decoded page as libjpeg keeps it: one plane of samples per component (grey, or Y, Cb and Cr) at
// the component's own sampling, padded to whole blocks. Working on the planes themselves spares the
// chroma upsampling and colour conversion both ways.
struct Plane
{
    std::vector<unsigned char> samples;
    size_t stride = 0;
    int width = 0;  // samples that belong to the page, per row
    int height = 0; // rows that belong to the page
    int hSampling = 1;
    int vSampling = 1;
};

struct Decoded
{
    Plane planes[3];
    int width = 0;
    int height = 0;
    int components = 0;
};

// Sample rows of every plane handed over in one call: one row of MCUs.
constexpr int MaxSampling = 4;

// Points rows at the plane's sample rows of one row of MCUs, in which the plane has vSampling
// blocks one above the other.
void pointRows(const Plane &plane, int vSampling, int mcuRow, JSAMPROW *rows)
{
    const int count = vSampling * DCTSIZE;
    for (int i = 0; i < count; ++i)
        rows[i] = const_cast<unsigned char *>(plane.samples.data()) + plane.stride * size_t(mcuRow * count + i);
}

// Reads the header; true for the files taken here, plain 8-bit grey or YCbCr. Called after the
// jump for libjpeg's errors is set up; watch lives as long as the decompressor.
bool readPlainHeader(jpeg_decompress_struct &info, JpegBounds::Watch &watch, const QByteArray &source)
{
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(source.constData()),
                 static_cast<unsigned long>(source.size()));
    jpeg_read_header(&info, TRUE);
    JpegBounds::guard(info, watch, size_t(source.size()));
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE && info.num_components == 1;
    const bool ycc = info.jpeg_color_space == JCS_YCbCr && info.num_components == 3;
    // A header of a few bytes may claim any size: pages beyond the limit are never decoded.
    return info.data_precision == 8 && (grey || ycc)
           && PageLimits::withinLimit(qint64(info.image_width), qint64(info.image_height));
}

// Runs body on a decompressor whose header is read and is one taken here; false when libjpeg fails
// (its errors jump back into this frame), the file is of another kind, the body fails, or libjpeg had
// to work around damage. The body keeps nothing that needs destroying across its libjpeg calls.
// Unless finish is false (the body then ends the decompression itself), a body that succeeded has its
// decompression finished here.
template <typename Body>
bool decodeWith(const QByteArray &source, Body body, bool finish = true)
{
    jpeg_decompress_struct info;
    JpegErrors::Trouble trouble;
    JpegErrors::Manager errors;
    JpegBounds::Watch watch;
    info.err = install(errors, trouble);
    jpeg_create_decompress(&info);
    if (setjmp(trouble.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const bool ok = readPlainHeader(info, watch, source) && body(info);
    if (ok && finish)
        jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return ok && !trouble.warned;
}

bool decodePlanes(jpeg_decompress_struct &info, Decoded &page)
{
    info.raw_data_out = TRUE;
    jpeg_start_decompress(&info);
    page.width = static_cast<int>(info.image_width);
    page.height = static_cast<int>(info.image_height);
    page.components = info.num_components;
    const int mcuRows = int((info.image_height + unsigned(info.max_v_samp_factor * DCTSIZE) - 1)
                            / unsigned(info.max_v_samp_factor * DCTSIZE));
    for (int c = 0; c < page.components; ++c) {
        const jpeg_component_info &component = info.comp_info[c];
        Plane &plane = page.planes[c];
        plane.hSampling = component.h_samp_factor;
        plane.vSampling = component.v_samp_factor;
        plane.width = static_cast<int>(component.downsampled_width);
        plane.height = static_cast<int>(component.downsampled_height);
        const size_t blocks = (component.width_in_blocks + unsigned(plane.hSampling) - 1) / unsigned(plane.hSampling)
                              * unsigned(plane.hSampling);
        plane.stride = blocks * DCTSIZE;
        plane.samples.resize(plane.stride * size_t(mcuRows * plane.vSampling * DCTSIZE));
    }
    JSAMPROW rows[3][MaxSampling * DCTSIZE];
    JSAMPARRAY planes[3] = {rows[0], rows[1], rows[2]};
    for (int mcuRow = 0; info.output_scanline < info.output_height; ++mcuRow) {
        for (int c = 0; c < page.components; ++c)
            pointRows(page.planes[c], page.planes[c].vSampling, mcuRow, rows[c]);
        jpeg_read_raw_data(&info, planes, static_cast<JDIMENSION>(info.max_v_samp_factor * DCTSIZE));
    }
    return true;
}

bool decode(const QByteArray &source, Decoded &page)
{
    return decodeWith(source, [&page](jpeg_decompress_struct &info) { return decodePlanes(info, page); });
}

// True when every chroma sample is exactly neutral, so that red, green and blue are equal throughout:
// such a page is grey, however the file stored it.
bool neutral(const Decoded &page)
{
    for (int c = 1; c < page.components; ++c) {
        const Plane &plane = page.planes[c];
        for (int y = 0; y < plane.height; ++y) {
            const unsigned char *row = plane.samples.data() + plane.stride * size_t(y);
            unsigned deviation = 0;
            for (int x = 0; x < plane.width; ++x)
                deviation |= unsigned(row[x] ^ 128u);
            if (deviation)
                return false;
        }
    }
    return true;
}

// Runs body on a compressor; false when libjpeg fails (its errors jump back into this frame) or the
// body does. The body keeps nothing that needs destroying across its libjpeg calls.
template <typename Body>
bool withCompressor(Body body)
{
    jpeg_compress_struct info;
    JpegErrors::Trouble trouble;
    JpegErrors::Manager errors;
    info.err = install(errors, trouble);
    jpeg_create_compress(&info);
    if (setjmp(trouble.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    const bool ok = body(info);
    jpeg_destroy_compress(&info);
    return ok;
}

// Runs body on a compressor that writes into memory; the JPEG in out when body and libjpeg succeed.
template <typename Body>
bool compressWith(QByteArray &out, Body body)
{
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    const bool ok = withCompressor([&](jpeg_compress_struct &info) {
        jpeg_mem_dest(&info, &buffer, &size);
        if (!body(info))
            return false;
        jpeg_finish_compress(&info);
        return true;
    });
    if (ok)
        out = QByteArray(reinterpret_cast<const char *>(buffer), static_cast<int>(size));
    std::free(buffer);
    return ok;
}

// The settings every page is encoded with: libjpeg's own tables at the quality, one sequential scan
// with the standard's Huffman tables, which libjpeg writes in a single pass. The page is made
// progressive from that file's coefficients.
void setUp(jpeg_compress_struct &info, int width, int height, int components, int quality)
{
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_YCbCr;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
    info.optimize_coding = FALSE;
}

// Encodes the first components planes of the page (1 writes the grey or Y plane alone).
bool encode(const Decoded &page, int components, int quality, QByteArray &out)
{
    return compressWith(out, [&](jpeg_compress_struct &info) {
        setUp(info, page.width, page.height, components, quality);
        info.raw_data_in = TRUE;
        for (int c = 0; c < components; ++c) {
            const Plane &source = page.planes[c];
            info.comp_info[c].h_samp_factor = components > 1 ? source.hSampling : 1;
            info.comp_info[c].v_samp_factor = components > 1 ? source.vSampling : 1;
        }
        jpeg_start_compress(&info, TRUE);
        JSAMPROW rows[3][MaxSampling * DCTSIZE];
        JSAMPARRAY rowSets[3] = {rows[0], rows[1], rows[2]};
        for (int mcuRow = 0; info.next_scanline < info.image_height; ++mcuRow) {
            for (int c = 0; c < components; ++c)
                pointRows(page.planes[c], info.comp_info[c].v_samp_factor, mcuRow, rows[c]);
            jpeg_write_raw_data(&info, rowSets, static_cast<JDIMENSION>(info.max_v_samp_factor * DCTSIZE));
        }
        return true;
    });
}

} // namespace

bool isJpeg(const QByteArray &data)
{
    return data.size() > 3 && static_cast<unsigned char>(data[0]) == 0xFF
           && static_cast<unsigned char>(data[1]) == 0xD8 && static_cast<unsigned char>(data[2]) == 0xFF;
}

bool reachesEnd(const QByteArray &data)
{
    // Coded data never holds a marker other than restarts (0xFF is followed by 0 or 0xD0..0xD7),
    // so the last start-of-scan found is the last scan's, also beside an embedded thumbnail.
    const int lastScan = data.lastIndexOf(QByteArrayLiteral("\xFF\xDA"));
    return lastScan > 0 && data.indexOf(QByteArrayLiteral("\xFF\xD9"), lastScan) > lastScan;
}

bool recodeProgressive(const QByteArray &source, int quality, Recoded &out)
{
    Decoded page;
    if (!isJpeg(source) || !decode(source, page))
        return false;
    // A grey page is its Y plane, which must then hold every pixel.
    const Plane &luma = page.planes[0];
    const bool grey = luma.width == page.width && luma.height == page.height && neutral(page);
    QByteArray sequential;
    return encode(page, grey ? 1 : page.components, std::clamp(quality, 1, 100), sequential)
           && transcodeProgressive(sequential, quality, out);
}

namespace {

// True when no coefficient of the chroma components is set: every chroma sample is neutral, and
// the page is its Y component.
bool chromaEmpty(jpeg_decompress_struct &info, jvirt_barray_ptr *coefficients)
{
    for (int c = 1; c < info.num_components; ++c) {
        const jpeg_component_info &component = info.comp_info[c];
        const size_t count = size_t(component.width_in_blocks) * DCTSIZE2;
        for (JDIMENSION row = 0; row < component.height_in_blocks; ++row) {
            const JBLOCKARRAY blocks = (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info),
                                                                      coefficients[c], row, 1, FALSE);
            const JCOEF *coefficient = blocks[0][0];
            JCOEF any = 0;
            for (size_t i = 0; i < count; ++i)
                any |= coefficient[i];
            if (any)
                return false;
        }
    }
    return true;
}

// libjpeg's tables (luma, chroma; natural order) at every quality, index 0 for quality 1, as its
// compressor sets them up: made once, as a compressor made for a page's tables alone costs more than
// the tables. They do not depend on the components (jpeg_set_quality sets both), so the same serve
// grey and colour pages. A quality whose tables libjpeg could not give has them all 0.
using QualityTables = std::array<std::array<uint16_t, 64>, 2>;

const std::vector<QualityTables> &tablesOfEveryQuality()
{
    static const std::vector<QualityTables> tables = [] {
        std::vector<QualityTables> all(100);
        for (int quality = 1; quality <= 100; ++quality) {
            QualityTables &made = all[size_t(quality - 1)];
            const bool ok = withCompressor([&](jpeg_compress_struct &info) {
                info.input_components = 3;
                info.in_color_space = JCS_YCbCr;
                jpeg_set_defaults(&info);
                jpeg_set_quality(&info, quality, TRUE);
                for (size_t i = 0; i < made.size(); ++i) {
                    const JQUANT_TBL *quant = info.quant_tbl_ptrs[i];
                    if (!quant)
                        return false;
                    std::copy(quant->quantval, quant->quantval + DCTSIZE2, made[i].begin());
                }
                return true;
            });
            if (!ok)
                made = QualityTables();
        }
        return all;
    }();
    return tables;
}

// libjpeg's quantisation tables at the quality (natural order; 0 luma, 1 chroma); false where libjpeg
// gave none.
bool libjpegTables(int quality, std::array<uint16_t, 64> *quantisation)
{
    const QualityTables &tables = tablesOfEveryQuality()[size_t(std::clamp(quality, 1, 100) - 1)];
    if (tables[0][0] == 0 || tables[1][0] == 0)
        return false;
    quantisation[0] = tables[0];
    quantisation[1] = tables[1];
    return true;
}

// What a transcoding keeps across libjpeg's calls, held by a frame outside the one its errors jump
// back to, so that a jump skips no destructor.
struct Transcoding
{
    std::vector<ProgressiveJpeg::Component> planes;
    std::vector<const int16_t *> rows[3];
};

// Writes the coefficients read from source as the new file's, keeping the components that count
// (the Y component alone for a grey page) at their sampling; false unless each component kept is
// quantised as libjpeg would quantise it at the quality. The rows of blocks are all looked up
// first, so that no libjpeg call is made while the file is written.
bool writeCoefficients(jpeg_decompress_struct &source, jvirt_barray_ptr *coefficients, int quality,
                       Transcoding &work, Recoded &transcoded)
{
    const jpeg_component_info &luma = source.comp_info[0];
    const bool fullLuma = luma.h_samp_factor == source.max_h_samp_factor
                          && luma.v_samp_factor == source.max_v_samp_factor;
    const int components =
        source.num_components == 1 || (fullLuma && chromaEmpty(source, coefficients)) ? 1 : source.num_components;
    std::array<uint16_t, 64> quantisation[2];
    if (!libjpegTables(quality, quantisation))
        return false;
    work.planes.assign(static_cast<size_t>(components), ProgressiveJpeg::Component());
    for (int c = 0; c < components; ++c) {
        const jpeg_component_info &component = source.comp_info[c];
        ProgressiveJpeg::Component &plane = work.planes[size_t(c)];
        plane.tables = c == 0 ? 0 : 1;
        if (!component.quant_table
            || !std::equal(component.quant_table->quantval, component.quant_table->quantval + DCTSIZE2,
                           quantisation[plane.tables].begin()))
            return false;
        plane.quantisation = quantisation[plane.tables];
        plane.hSampling = components > 1 ? component.h_samp_factor : 1;
        plane.vSampling = components > 1 ? component.v_samp_factor : 1;
        plane.widthInBlocks = int(component.width_in_blocks);
        plane.heightInBlocks = int(component.height_in_blocks);
        // The whole page's coefficients are in memory: each row stays where it is handed out.
        work.rows[c].clear();
        for (JDIMENSION row = 0; row < component.height_in_blocks; ++row)
            work.rows[c].push_back((*source.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&source),
                                                                     coefficients[c], row, 1, FALSE)[0][0]);
    }
    transcoded.width = static_cast<int>(source.image_width);
    transcoded.height = static_cast<int>(source.image_height);
    transcoded.jpeg = ProgressiveJpeg::write(transcoded.width, transcoded.height, work.planes,
                                             [&work](size_t c, int row) { return work.rows[c][size_t(row)]; });
    return !transcoded.jpeg.isEmpty();
}

} // namespace

bool decodesWhole(const QByteArray &source, int &width, int &height)
{
    int w = 0;
    int h = 0;
    const bool ok = isJpeg(source) && decodeWith(source, [&](jpeg_decompress_struct &info) {
        w = int(info.image_width);
        h = int(info.image_height);
        if (!jpeg_has_multiple_scans(&info)) {
            // Past the header, the data of a single scan cannot make libjpeg fail: damage there is
            // worked around with a warning. Starting checks the tables the scan needs.
            info.scale_num = 1;
            info.scale_denom = 8;
            if (!jpeg_start_decompress(&info))
                return false;
            jpeg_abort_decompress(&info);
            return true;
        }
        // The markers between scans are read as the scans are: decode them all, at an eighth of the
        // size (every block is still decoded, but gives one sample).
        info.scale_num = 1;
        info.scale_denom = 8;
        info.dct_method = JDCT_IFAST;
        info.do_fancy_upsampling = FALSE;
        if (!jpeg_start_decompress(&info))
            return false;
        std::vector<JSAMPLE> row(size_t(info.output_width) * size_t(info.output_components));
        JSAMPROW rows[1] = {row.data()};
        while (info.output_scanline < info.output_height) {
            if (jpeg_read_scanlines(&info, rows, 1) != 1)
                return false;
        }
        jpeg_finish_decompress(&info);
        return true;
    }, false);
    if (ok) {
        width = w;
        height = h;
    }
    return ok;
}

namespace {

bool sameTable(const JQUANT_TBL *table, const std::array<uint16_t, 64> &values)
{
    return table && std::equal(table->quantval, table->quantval + DCTSIZE2, values.begin());
}

} // namespace

int libjpegQuality(const QByteArray &source)
{
    int found = 0;
    const bool read = isJpeg(source) && decodeWith(source, [&](jpeg_decompress_struct &info) {
        const bool chroma = info.num_components > 1;
        for (int t = chroma ? 2 : 1; t < NUM_QUANT_TBLS; ++t) {
            if (info.quant_tbl_ptrs[t])
                return false;
        }
        for (int c = 0; c < info.num_components; ++c) {
            if (info.comp_info[c].quant_tbl_no != (c == 0 ? 0 : 1))
                return false;
        }
        const std::vector<QualityTables> &tables = tablesOfEveryQuality();
        for (size_t q = 0; q < tables.size(); ++q) {
            if (sameTable(info.quant_tbl_ptrs[0], tables[q][0]) && (!chroma || sameTable(info.quant_tbl_ptrs[1], tables[q][1]))) {
                found = int(q) + 1;
                return true;
            }
        }
        return false;
    }, false);
    return read ? found : 0;
}

namespace {

// True for a file of one sequential Huffman-coded scan holding every component in the frame's
// order, without restart markers: its scan can be read symbol by symbol.
bool plainSequentialScan(jpeg_decompress_struct &info)
{
    if (jpeg_has_multiple_scans(&info) || info.progressive_mode || info.arith_code || info.restart_interval
        || info.Ss != 0 || info.Se != DCTSIZE2 - 1 || info.Ah || info.Al || info.comps_in_scan != info.num_components)
        return false;
    for (int c = 0; c < info.num_components; ++c) {
        if (info.cur_comp_info[c] != &info.comp_info[c])
            return false;
    }
    return true;
}

ProgressiveJpeg::HuffmanDefinition definitionOf(const JHUFF_TBL &table)
{
    ProgressiveJpeg::HuffmanDefinition definition;
    std::copy(table.bits, table.bits + 17, definition.counts.begin());
    std::copy(table.huffval, table.huffval + 256, definition.symbols.begin());
    return definition;
}

// The page written from the symbols of its one scan, the header read by libjpeg: taken where every
// component is quantised as libjpeg would at the quality; false for any other file, and for a scan
// that does not read cleanly, which the coefficients' way then judges.
bool rewriteScan(jpeg_decompress_struct &info, int quality, Recoded &rewritten)
{
    if (!plainSequentialScan(info))
        return false;
    std::array<uint16_t, 64> quantisation[2];
    if (!libjpegTables(quality, quantisation))
        return false;
    std::vector<ProgressiveJpeg::Component> components(size_t(info.num_components));
    ProgressiveJpeg::SequentialScan scan;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info &component = info.comp_info[c];
        ProgressiveJpeg::Component &plane = components[size_t(c)];
        plane.tables = c == 0 ? 0 : 1;
        // The header gives table numbers as they stand in the file (up to 15, and 255 for the
        // quantisation); libjpeg checks them only when it starts decoding, which this way never does.
        if (component.quant_tbl_no < 0 || component.quant_tbl_no >= NUM_QUANT_TBLS || component.dc_tbl_no < 0
            || component.dc_tbl_no >= NUM_HUFF_TBLS || component.ac_tbl_no < 0 || component.ac_tbl_no >= NUM_HUFF_TBLS)
            return false;
        const JQUANT_TBL *quant = info.quant_tbl_ptrs[component.quant_tbl_no];
        const JHUFF_TBL *dc = info.dc_huff_tbl_ptrs[component.dc_tbl_no];
        const JHUFF_TBL *ac = info.ac_huff_tbl_ptrs[component.ac_tbl_no];
        if (!quant || !dc || !ac
            || !std::equal(quant->quantval, quant->quantval + DCTSIZE2, quantisation[plane.tables].begin()))
            return false;
        plane.quantisation = quantisation[plane.tables];
        plane.hSampling = info.num_components > 1 ? component.h_samp_factor : 1;
        plane.vSampling = info.num_components > 1 ? component.v_samp_factor : 1;
        plane.widthInBlocks = int(component.width_in_blocks);
        plane.heightInBlocks = int(component.height_in_blocks);
        scan.dc.push_back(definitionOf(*dc));
        scan.ac.push_back(definitionOf(*ac));
    }
    // Past the scan's header, as libjpeg stopped reading.
    scan.data = info.src->next_input_byte;
    scan.size = info.src->bytes_in_buffer;
    const jpeg_component_info &luma = info.comp_info[0];
    const bool fullLuma = luma.h_samp_factor == info.max_h_samp_factor && luma.v_samp_factor == info.max_v_samp_factor;
    rewritten.width = static_cast<int>(info.image_width);
    rewritten.height = static_cast<int>(info.image_height);
    rewritten.jpeg = ProgressiveJpeg::rewrite(rewritten.width, rewritten.height, components, scan, fullLuma);
    return !rewritten.jpeg.isEmpty();
}

} // namespace

bool transcodeThroughCoefficients(const QByteArray &source, int quality, Recoded &out)
{
    Recoded transcoded;
    Transcoding work;
    const bool ok = isJpeg(source) && decodeWith(source, [&](jpeg_decompress_struct &info) {
        jvirt_barray_ptr *coefficients = jpeg_read_coefficients(&info);
        return coefficients && writeCoefficients(info, coefficients, quality, work, transcoded);
    });
    if (ok)
        out = std::move(transcoded);
    return ok;
}

bool transcodeProgressive(const QByteArray &source, int quality, Recoded &out)
{
    if (!isJpeg(source))
        return false;
    Recoded rewritten;
    // libjpeg reads the header alone; its decompression is never started.
    if (decodeWith(source, [&](jpeg_decompress_struct &info) { return rewriteScan(info, quality, rewritten); },
                   false)) {
        out = std::move(rewritten);
        return true;
    }
    return transcodeThroughCoefficients(source, quality, out);
}

namespace {

// The grey level of each sample value of a grey page: the colour table of a one-bit page, the
// values themselves of an eight-bit one; empty when the page is not grey.
std::vector<JSAMPLE> greyLevels(const QImage &page)
{
    std::vector<JSAMPLE> levels;
    if (page.format() == QImage::Format_Grayscale8) {
        for (int i = 0; i < 256; ++i)
            levels.push_back(JSAMPLE(i));
    } else if (page.format() == QImage::Format_Mono || page.format() == QImage::Format_MonoLSB) {
        for (const QRgb colour : page.colorTable()) {
            if (qAlpha(colour) != 255 || qRed(colour) != qGreen(colour) || qGreen(colour) != qBlue(colour))
                return {};
            levels.push_back(JSAMPLE(qGray(colour)));
        }
        if (levels.size() != 2)
            return {};
    }
    return levels;
}

// The eight grey levels each byte of a one-bit row stands for, in the row's bit order.
using ByteLevels = std::array<std::array<JSAMPLE, 8>, 256>;

ByteLevels byteLevels(bool mostSignificantFirst, const std::vector<JSAMPLE> &levels)
{
    ByteLevels table;
    for (int byte = 0; byte < 256; ++byte) {
        for (int i = 0; i < 8; ++i) {
            const int shift = mostSignificantFirst ? 7 - i : i;
            table[size_t(byte)][size_t(i)] = levels[size_t((byte >> shift) & 1)];
        }
    }
    return table;
}

// One row of a one-bit page as eight-bit grey levels; row has room for whole bytes of pixels.
void expandBits(const uchar *bits, const ByteLevels &table, int width, JSAMPLE *row)
{
    for (int x = 0; x < width; x += 8)
        std::memcpy(row + x, table[bits[x >> 3]].data(), 8);
}

} // namespace

namespace {

// The transform of a block of two levels from its bit patterns, the same arithmetic in the same order
// for every coefficient whatever the width of the vectors: eight coefficients at a time, on eight
// lanes where the processor has them (no fused multiply-add, which would round otherwise). The
// coefficients are worked out, and stored, in the order a scan sends them.
namespace BitTransform {

struct Levels
{
    float base; // of the bits clear
    float step; // to the level of the bits set
};

// Coefficient k of a block in scan order is ZigZag[k] of natural order (ProgressiveJpeg's), row
// u = ZigZag[k] / 8 down and v = ZigZag[k] % 8 across; it is made on lane k % 8 of group k / 8.
struct Tables
{
    alignas(32) float basis[8][8][8];  // [i][group][lane]: the basis at u of the block's row i
    alignas(32) int32_t lanes[8][8];   // [group][lane]: v, the lane of a row's transform across
    alignas(32) float across[256][8];  // of each row's bits, at v = 0..7
    alignas(32) float reciprocal[64];  // of the quantisation, in scan order
};

using Function = void (*)(const uint8_t *pattern, uint8_t flip, Levels levels, const Tables &tables,
                          int16_t *coefficients);

using Floats = float __attribute__((vector_size(32)));
using Ints = int32_t __attribute__((vector_size(32)));
using Shorts = int16_t __attribute__((vector_size(16)));

// The row's values in the order of lanes (each taken modulo 8). GCC's shuffle builtin; clang has no
// shuffle by indices known only at run time, so there it is spelt out (the same values).
inline Floats permuted(Floats row, Ints lanes)
{
#if defined(__clang__)
    Floats out;
    for (int k = 0; k < 8; ++k)
        out[k] = row[lanes[k] & 7];
    return out;
#else
    return __builtin_shuffle(row, lanes);
#endif
}

// sums[g] lane l is the sum over the rows i of the basis at u times the row's transform across at v,
// (u, v) the coefficient of the lane; each coefficient is then step times its sum (plus the base
// level's own at 0, 0), quantised by its reciprocal and rounded half away from zero.
__attribute__((always_inline)) inline void transform(const uint8_t *pattern, uint8_t flip, Levels levels,
                                                     const Tables &tables, int16_t *coefficients)
{
    // Unrolled, the sums stay in registers rather than going through memory row after row.
    Floats sums[8] = {};
    for (int i = 0; i < 8; ++i) {
        const uint8_t bits = pattern[i] ^ flip;
        if (!bits)
            continue;
        Floats row;
        std::memcpy(&row, tables.across[bits], sizeof row);
#pragma GCC unroll 8
        for (int g = 0; g < 8; ++g) {
            Ints lanes;
            std::memcpy(&lanes, tables.lanes[g], sizeof lanes);
            Floats basis;
            std::memcpy(&basis, tables.basis[i][g], sizeof basis);
            const Floats product = basis * permuted(row, lanes);
            sums[g] += product;
        }
    }
#pragma GCC unroll 8
    for (int g = 0; g < 8; ++g) {
        Floats value = levels.step * sums[g];
        if (g == 0)
            value[0] += 8.0f * (levels.base - 128.0f);
        Floats scale;
        std::memcpy(&scale, tables.reciprocal + 8 * g, sizeof scale);
        const Floats scaled = value * scale;
        // Half with the sign of the value: -0.5 below zero, 0.5 from it (and at -0, where both give 0).
        const Ints half = (reinterpret_cast<const Ints &>(scaled) & std::numeric_limits<int32_t>::min()) | 0x3F000000;
        const Floats rounded = scaled + reinterpret_cast<const Floats &>(half);
        const Shorts whole = __builtin_convertvector(__builtin_convertvector(rounded, Ints), Shorts);
        std::memcpy(coefficients + 8 * g, &whole, sizeof whole);
    }
}

void onFourLanes(const uint8_t *pattern, uint8_t flip, Levels levels, const Tables &tables, int16_t *coefficients)
{
    transform(pattern, flip, levels, tables, coefficients);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void onEightLanes(const uint8_t *pattern, uint8_t flip, Levels levels,
                                                  const Tables &tables, int16_t *coefficients)
{
    transform(pattern, flip, levels, tables, coefficients);
}
#endif

Function best()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool eightLanes = __builtin_cpu_supports("avx2");
    return eightLanes && ProgressiveJpeg::wideVectorsAllowed() ? onEightLanes : onFourLanes;
#else
    return onFourLanes;
#endif
}

} // namespace BitTransform

// The DCT coefficients of a one-bit page, made from its bits rather than from pixels: a block is
// the dark level plus the step to the light one wherever a bit is set, so its transform is that of
// a flat block plus the step times the transform of its bit pattern, summed row by row from a table
// of each byte's transform across. A flat block (most of a printed page) has its DC coefficient
// alone. Pixels past the page's right and bottom edges repeat the last ones, as libjpeg pads.
class BilevelBlocks
{
public:
    BilevelBlocks(const QImage &page, const std::vector<JSAMPLE> &levels, const std::array<uint16_t, 64> &quantisation)
        : m_page(page), widthInBlocks((page.width() + 7) / 8), heightInBlocks((page.height() + 7) / 8),
          m_row(size_t(widthInBlocks) * 64), m_dc(size_t(widthInBlocks)), m_flat(size_t(widthInBlocks + 63) / 64)
    {
        const double pi = std::acos(-1.0);
        float basis[8][8];
        for (int k = 0; k < 8; ++k) {
            for (int n = 0; n < 8; ++n)
                basis[k][n] = float((k == 0 ? std::sqrt(0.5) : 1.0) / 2 * std::cos((2 * n + 1) * k * pi / 16));
        }
        for (int k = 0; k < 64; ++k) {
            const int u = ProgressiveJpeg::ZigZag[k] / 8;
            const int v = ProgressiveJpeg::ZigZag[k] % 8;
            for (int i = 0; i < 8; ++i)
                m_tables.basis[i][k / 8][k % 8] = basis[u][i];
            m_tables.lanes[k / 8][k % 8] = v;
            m_tables.reciprocal[k] = 1.0f / float(quantisation[size_t(ProgressiveJpeg::ZigZag[k])]);
        }
        for (int byte = 0; byte < 256; ++byte) {
            // Mono rows hold their first pixel in the high bit, MonoLSB ones in the low one.
            int reversed = 0;
            for (int j = 0; j < 8; ++j)
                reversed |= ((byte >> j) & 1) << (7 - j);
            m_reversed[byte] = uint8_t(page.format() == QImage::Format_Mono ? reversed : byte);
        }
        // Looked up by a row's byte as the page holds it.
        for (int byte = 0; byte < 256; ++byte) {
            const int firstLow = m_reversed[byte];
            for (int v = 0; v < 8; ++v) {
                float sum = 0;
                for (int j = 0; j < 8; ++j)
                    sum += ((firstLow >> j) & 1) ? basis[v][j] : 0.0f;
                m_tables.across[byte][v] = sum;
            }
        }
        const int tail = page.width() % 8;
        m_tailMask = tail ? uint8_t((1u << tail) - 1) : uint8_t(0xFF);
        for (int bit = 0; bit < 2; ++bit)
            m_flatDc[bit] = rounded(8.0f * (float(levels[size_t(bit)]) - 128.0f) * m_tables.reciprocal[0]);
        // Measured from the level most rows are made of: of the bits clear (0), or of those set.
        for (int flip = 0; flip < 2; ++flip)
            m_from[flip] = BitTransform::Levels{float(levels[size_t(flip)]),
                                                float(levels[size_t(1 - flip)]) - float(levels[size_t(flip)])};
    }

    // The row's blocks, in a buffer used again for every row, each in scan order, their DC
    // coefficients in dc() (not in the blocks). A flat block is marked in flat(): its AC
    // coefficients are left as they were, never read.
    const int16_t *row(int by)
    {
        const uchar *lines[8];
        for (int i = 0; i < 8; ++i)
            lines[i] = m_page.constScanLine(std::min(by * 8 + i, m_page.height() - 1));
        // The page is larger than the processor's cache and was written just before: the next
        // band's lines (one stretch of memory) are fetched while this band is made.
        if (by * 8 + 15 < m_page.height()) {
            const uchar *next = m_page.constScanLine(by * 8 + 8);
            const uchar *end = m_page.constScanLine(by * 8 + 15) + m_page.bytesPerLine();
            for (; next < end; next += 64)
                __builtin_prefetch(next);
        }
        std::fill(m_flat.begin(), m_flat.end(), uint64_t(0));
        // Blocks before the last are whole bytes of the rows: one of a single level shows in its
        // eight bytes alone, which is most of a printed page.
        const int whole = m_tailMask == 0xFF ? widthInBlocks : widthInBlocks - 1;
        for (int bx = 0; bx < widthInBlocks; bx += 8) {
            // The high bit of byte j for block bx + j.
            uint64_t single = bx < whole ? singleLevel(lines, bx, whole) : 0;
            if (single)
                m_flat[size_t(bx / 64)] |= uint64_t(flatBits(single)) << (bx % 64);
            // Eight flat blocks, as blank paper is, in a stretch without a test each.
            if (single == 0x8080808080808080u) {
#ifdef __SSE2__
                // Each byte 0 or 0xFF, made a lane of 16 bits of the same.
                const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(lines[0] + bx));
                const __m128i set = _mm_unpacklo_epi8(bytes, bytes);
                const __m128i dc = _mm_or_si128(_mm_and_si128(set, _mm_set1_epi16(m_flatDc[1])),
                                                _mm_andnot_si128(set, _mm_set1_epi16(m_flatDc[0])));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(m_dc.data() + bx), dc);
#else
                for (int j = 0; j < 8; ++j)
                    m_dc[size_t(bx + j)] = m_flatDc[lines[0][bx + j] ? 1 : 0];
#endif
                continue;
            }
            for (int j = 0; j < 8 && bx + j < widthInBlocks; ++j) {
                const int b = bx + j;
                if ((single >> (8 * j)) & 0x80) {
                    m_dc[size_t(b)] = m_flatDc[lines[0][b] ? 1 : 0];
                    continue;
                }
                // Row i's byte as the page holds it in byte i. A block of whole bytes not found of
                // a single level above is not; the last, padded, is looked at here.
                uint8_t pattern[8];
                if (b < whole) {
                    for (int i = 0; i < 8; ++i)
                        pattern[i] = lines[i][b];
                } else {
                    for (int i = 0; i < 8; ++i)
                        pattern[i] = m_reversed[patternAt(lines[i], b)];
                    if (flatBlock(pattern)) {
                        m_dc[size_t(b)] = m_flatDc[pattern[0] ? 1 : 0];
                        m_flat[size_t(b / 64)] |= uint64_t(1) << (b % 64);
                        continue;
                    }
                }
                int16_t *coefficients = m_row.data() + size_t(b) * 64;
                block(pattern, coefficients);
                m_dc[size_t(b)] = coefficients[0];
            }
        }
        return m_row.data();
    }

    // Of the row made last, the blocks of a single level: bit bx % 64 of word bx / 64.
    const uint64_t *flat() const { return m_flat.data(); }
    // Of the row made last, each block's DC coefficient.
    const int16_t *dc() const { return m_dc.data(); }

    const int widthInBlocks;
    const int heightInBlocks;

private:
    static int16_t rounded(float value) { return int16_t(value >= 0 ? value + 0.5f : value - 0.5f); }

    // The high bits of the eight bytes as the eight low bits.
    static unsigned flatBits(uint64_t single)
    {
        return unsigned(((single >> 7) & 0x0101010101010101u) * 0x0102040810204080u >> 56);
    }

    // Of the eight blocks from bx (those before whole), the ones whose eight bytes are all 0 or all
    // 0xFF alike: the high bit of byte j for block bx + j. Read a word of each line at a time (byte j
    // of a word read is the word's j-th lowest where memory holds the lowest byte first).
    static uint64_t singleLevel(const uchar *const *lines, int bx, int whole)
    {
        constexpr bool lowestFirst = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
        if (bx + 8 > whole || !lowestFirst) {
            uint64_t single = 0;
            for (int j = 0; j < 8 && bx + j < whole; ++j) {
                const uchar first = lines[0][bx + j];
                bool same = first == 0 || first == 0xFF;
                for (int i = 1; i < 8 && same; ++i)
                    same = lines[i][bx + j] == first;
                single |= uint64_t(same ? 0x80 : 0) << (8 * j);
            }
            return single;
        }
        uint64_t first = 0;
        std::memcpy(&first, lines[0] + bx, 8);
        // A byte differs from its own bits turned by one unless they are all alike.
        const uint64_t turned = ((first << 1) & 0xFEFEFEFEFEFEFEFEu) | ((first >> 7) & 0x0101010101010101u);
        uint64_t differs = first ^ turned;
        for (int i = 1; i < 8; ++i) {
            uint64_t line = 0;
            std::memcpy(&line, lines[i] + bx, 8);
            differs |= line ^ first;
        }
        // The high bit of each byte that is not zero, exactly (no carry between bytes).
        const uint64_t nonZero = (((differs & 0x7F7F7F7F7F7F7F7Fu) + 0x7F7F7F7F7F7F7F7Fu) | differs) & 0x8080808080808080u;
        return ~nonZero & 0x8080808080808080u;
    }

    // Pixels bx * 8 .. bx * 8 + 7 of a row, the first in the low bit, the last block's padding
    // repeating the page's last pixel.
    uint8_t patternAt(const uchar *line, int bx) const
    {
        uint8_t pattern = m_reversed[line[bx]];
        if (bx == widthInBlocks - 1 && m_tailMask != 0xFF) {
            const int last = 7 - __builtin_clz(unsigned(m_tailMask)) + 24;
            pattern = (pattern & m_tailMask) | (((pattern >> last) & 1) ? uint8_t(~m_tailMask) : uint8_t(0));
        }
        return pattern;
    }

    static bool flatBlock(const uint8_t *pattern)
    {
        bool flat = pattern[0] == 0 || pattern[0] == 0xFF;
        for (int i = 1; i < 8 && flat; ++i)
            flat = pattern[i] == pattern[0];
        return flat;
    }

    // A block of two levels: the level of the bits clear plus the step to the other wherever a bit
    // is set. Measured from the level most rows are made of (paper, mostly), rows of that level
    // alone add nothing and are passed over.
    void block(const uint8_t *pattern, int16_t *coefficients) const
    {
        uint64_t rows = 0;
        std::memcpy(&rows, pattern, sizeof rows);
        // The rows all ones: the high bit of each byte of their complement that is zero, exactly.
        const uint64_t clear = ~rows;
        const uint64_t nonZero = (((clear & 0x7F7F7F7F7F7F7F7Fu) + 0x7F7F7F7F7F7F7F7Fu) | clear) & 0x8080808080808080u;
        const uint64_t ones = (~nonZero & 0x8080808080808080u) >> 7;
        const int flip = (ones * 0x0101010101010101u) >> 56 > 4 ? 1 : 0;
        m_transform(pattern, uint8_t(flip ? 0xFF : 0), m_from[flip], m_tables, coefficients);
    }

    const QImage &m_page;
    std::vector<int16_t> m_row;
    std::vector<int16_t> m_dc;
    std::vector<uint64_t> m_flat;
    BitTransform::Function m_transform = BitTransform::best();
    BitTransform::Tables m_tables;
    uint8_t m_reversed[256];
    uint8_t m_tailMask = 0xFF;
    int16_t m_flatDc[2] = {};
    BitTransform::Levels m_from[2] = {};
};

// A one-bit page written from its bits' coefficients, quantised as libjpeg would at the quality.
bool encodeBilevel(const QImage &page, const std::vector<JSAMPLE> &levels, int quality, Recoded &out)
{
    std::array<uint16_t, 64> quantisation[2];
    if (!libjpegTables(quality, quantisation))
        return false;
    BilevelBlocks blocks(page, levels, quantisation[0]);
    ProgressiveJpeg::Component grey;
    grey.widthInBlocks = blocks.widthInBlocks;
    grey.heightInBlocks = blocks.heightInBlocks;
    grey.quantisation = quantisation[0];
    QByteArray jpeg = ProgressiveJpeg::write(page.width(), page.height(), {grey}, [&blocks](size_t, int row) {
        const int16_t *coefficients = blocks.row(row);
        return ProgressiveJpeg::BlockRow{coefficients, blocks.flat(), true, blocks.dc()};
    });
    if (jpeg.isEmpty())
        return false;
    out.jpeg = std::move(jpeg);
    out.width = page.width();
    out.height = page.height();
    return true;
}

} // namespace

bool encodeGreyProgressive(const QImage &page, int quality, Recoded &out)
{
    const std::vector<JSAMPLE> levels = greyLevels(page);
    if (levels.empty() || page.isNull())
        return false;
    const bool eightBit = page.format() == QImage::Format_Grayscale8;
    if (!eightBit)
        return encodeBilevel(page, levels, std::clamp(quality, 1, 100), out);
    std::vector<JSAMPLE> expanded(eightBit ? 0 : size_t(page.width() + 7));
    const ByteLevels table = byteLevels(page.format() == QImage::Format_Mono, levels);
    QByteArray sequential;
    const bool ok = compressWith(sequential, [&](jpeg_compress_struct &info) {
        setUp(info, page.width(), page.height(), 1, quality);
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height) {
            const uchar *line = page.constScanLine(static_cast<int>(info.next_scanline));
            JSAMPROW row = const_cast<JSAMPROW>(line);
            if (!eightBit) {
                expandBits(line, table, page.width(), expanded.data());
                row = expanded.data();
            }
            jpeg_write_scanlines(&info, &row, 1);
        }
        return true;
    });
    return ok && transcodeProgressive(sequential, quality, out);
}

namespace {

bool neutralPixels(const QImage &page)
{
    for (int y = 0; y < page.height(); ++y) {
        const uchar *p = page.constScanLine(y);
        for (int x = 0; x < page.width(); ++x, p += 3) {
            if (p[0] != p[1] || p[1] != p[2])
                return false;
        }
    }
    return true;
}

} // namespace

bool encodeProgressive(const QImage &page, int quality, int hSampling, int vSampling, Recoded &out)
{
    if (page.format() != QImage::Format_RGB888)
        return encodeGreyProgressive(page, quality, out);
    if (neutralPixels(page))
        return encodeGreyProgressive(page.convertToFormat(QImage::Format_Grayscale8), quality, out);
    if (hSampling < 1 || hSampling > 2 || vSampling < 1 || vSampling > 2)
        return false;
    QByteArray sequential;
    const bool ok = compressWith(sequential, [&](jpeg_compress_struct &info) {
        setUp(info, page.width(), page.height(), 3, quality);
        info.in_color_space = JCS_RGB;
        jpeg_default_colorspace(&info);
        info.comp_info[0].h_samp_factor = hSampling;
        info.comp_info[0].v_samp_factor = vSampling;
        for (int c = 1; c < 3; ++c) {
            info.comp_info[c].h_samp_factor = 1;
            info.comp_info[c].v_samp_factor = 1;
        }
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(page.constScanLine(static_cast<int>(info.next_scanline)));
            jpeg_write_scanlines(&info, &row, 1);
        }
        return true;
    });
    return ok && transcodeProgressive(sequential, quality, out);
}

} // namespace JpegRecoder
