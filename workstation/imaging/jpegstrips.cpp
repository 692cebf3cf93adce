#include "jpegstrips.h"

#include "jpegerrors.h"

#include <cstdlib>
#include <cstring>

namespace JpegStrips {

namespace {

// The page is coded as one image whose restart intervals are its strips: at a restart the coder
// starts afresh (DC predictions at zero, bits flushed to a whole byte) just as it does at the start
// of a stream, so the data between two restart markers is a strip's coded data as a stream of its
// own holds it. The tables and the markers of the frame and scan are taken from the image's header.

constexpr int maxComponents = 3;

// What the strips must share to be coded as one image.
struct Frame
{
    int components = 0;
    J_COLOR_SPACE colourSpace = JCS_UNKNOWN;
    int hSampling[maxComponents] = {};
    int vSampling[maxComponents] = {};
    UINT16 quantisation[maxComponents][DCTSIZE2] = {};
    JDIMENSION widthInBlocks[maxComponents] = {};
    int maxV = 1;
};

// The frame of the strip just read; false where the strip is not one libjpeg codes again as it is.
bool readFrame(const jpeg_decompress_struct &info, Frame &frame)
{
    if (info.progressive_mode || info.arith_code || info.data_precision != 8 || info.num_components < 1
        || info.num_components > maxComponents || info.comps_in_scan != info.num_components)
        return false;
    frame.components = info.num_components;
    frame.colourSpace = info.jpeg_color_space;
    frame.maxV = info.max_v_samp_factor;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info &component = info.comp_info[c];
        if (!component.quant_table)
            return false;
        frame.hSampling[c] = component.h_samp_factor;
        frame.vSampling[c] = component.v_samp_factor;
        frame.widthInBlocks[c] = component.width_in_blocks;
        std::memcpy(frame.quantisation[c], component.quant_table->quantval, sizeof frame.quantisation[c]);
    }
    return true;
}

bool sameFrame(const Frame &a, const Frame &b)
{
    if (a.components != b.components || a.colourSpace != b.colourSpace || a.maxV != b.maxV)
        return false;
    for (int c = 0; c < a.components; ++c) {
        if (a.hSampling[c] != b.hSampling[c] || a.vSampling[c] != b.vSampling[c]
            || a.widthInBlocks[c] != b.widthInBlocks[c]
            || std::memcmp(a.quantisation[c], b.quantisation[c], sizeof a.quantisation[c]) != 0)
            return false;
    }
    return true;
}

JDIMENSION roundUp(JDIMENSION value, JDIMENSION step)
{
    return (value + step - 1) / step * step;
}

// The coded image split back into the page's tables and strips; false where it is not as written.
bool splitImage(const unsigned char *data, unsigned long size, Page &page, QByteArray &tables,
                std::vector<QByteArray> &strips)
{
    const QByteArray image = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    QByteArray frame;
    QByteArray scan;
    tables = QByteArray("\xFF\xD8", 2);
    int at = 2;
    while (scan.isEmpty()) {
        if (at + 4 > image.size() || uchar(image[at]) != 0xFF)
            return false;
        // A marker segment: 0xFF, the marker, its length (with the length's own two bytes).
        const int marker = uchar(image[at + 1]);
        const int size = 2 + (uchar(image[at + 2]) << 8 | uchar(image[at + 3]));
        if (at + size > image.size())
            return false;
        const QByteArray bytes = image.mid(at, size);
        if (marker == 0xDB || marker == 0xC4)
            tables += bytes;
        else if (marker == 0xC0 || marker == 0xC1)
            frame = bytes;
        else if (marker == 0xDA)
            scan = bytes;
        at += size;
    }
    tables += QByteArray("\xFF\xD9", 2);
    if (frame.size() < 9)
        return false;
    strips.clear();
    strips.reserve(page.strips.size());
    quint32 top = 0;
    const auto addStrip = [&](int from, int to) {
        const quint32 rows = qMin(page.rowsPerStrip, page.height - top);
        top += rows;
        QByteArray strip;
        strip.reserve(frame.size() + scan.size() + (to - from) + 4);
        strip += QByteArray("\xFF\xD8", 2);
        const int heightAt = strip.size() + 5;
        strip += frame;
        strip[heightAt] = char(rows >> 8);
        strip[heightAt + 1] = char(rows & 0xFF);
        strip += scan;
        strip += image.mid(from, to - from);
        strip += QByteArray("\xFF\xD9", 2);
        strips.push_back(std::move(strip));
    };
    // Coded data holds 0xFF only before a zero byte or a marker: restarts, then the end.
    int from = at;
    for (int i = at; i + 1 < image.size(); ++i) {
        if (uchar(image[i]) != 0xFF)
            continue;
        const int next = uchar(image[i + 1]);
        if (next >= 0xD0 && next <= 0xD7) {
            addStrip(from, i);
            from = i + 2;
            ++i;
        } else if (next == 0xD9) {
            addStrip(from, i);
            return strips.size() == page.strips.size() && top == page.height;
        } else if (next != 0x00) {
            return false;
        } else {
            ++i;
        }
    }
    return false;
}

// The whole work, in one frame for libjpeg's errors to jump back to: no object that needs its
// destructor lives between the jump's setting and the libjpeg calls.
bool recode(Page &page, QByteArray &tables, std::vector<QByteArray> &strips)
{
    jpeg_decompress_struct in;
    jpeg_compress_struct out;
    JpegErrors::Trouble trouble;
    JpegErrors::Manager inErrors;
    JpegErrors::Manager outErrors;
    in.err = JpegErrors::install(inErrors, trouble);
    out.err = JpegErrors::install(outErrors, trouble);
    jpeg_create_decompress(&in);
    jpeg_create_compress(&out);
    // Handed to libjpeg by address, so it lives in memory when an error jumps back.
    struct Coded
    {
        unsigned char *data = nullptr;
        unsigned long size = 0;
    } coded;
    Frame first;
    Frame frame;
    jvirt_barray_ptr whole[maxComponents] = {};
    JDIMENSION wholeRows[maxComponents] = {};
    bool ok = false;
    if (setjmp(trouble.jump)) {
        jpeg_destroy_decompress(&in);
        jpeg_destroy_compress(&out);
        std::free(coded.data);
        return false;
    }
    if (!page.tables.isEmpty()) {
        jpeg_mem_src(&in, reinterpret_cast<const unsigned char *>(page.tables.constData()),
                     static_cast<unsigned long>(page.tables.size()));
        if (jpeg_read_header(&in, FALSE) != JPEG_HEADER_TABLES_ONLY)
            goto done;
    }
    for (size_t s = 0; s < page.strips.size(); ++s) {
        const QByteArray &strip = page.strips[s];
        const JDIMENSION top = JDIMENSION(s) * page.rowsPerStrip;
        jpeg_mem_src(&in, reinterpret_cast<const unsigned char *>(strip.constData()),
                     static_cast<unsigned long>(strip.size()));
        if (jpeg_read_header(&in, TRUE) != JPEG_HEADER_OK)
            goto done;
        jvirt_barray_ptr *coefficients = jpeg_read_coefficients(&in);
        if (!coefficients || !readFrame(in, frame) || in.image_width != page.width
            || in.image_height != qMin(page.rowsPerStrip, page.height - top))
            goto done;
        if (s == 0) {
            first = frame;
            // Strips of whole rows of coded units, which restart intervals can mark out. A grey
            // page's unit is one block, a colour page's the blocks of its largest sampling.
            const JDIMENSION unitRows = JDIMENSION(DCTSIZE * first.maxV);
            if (page.strips.size() > 1 && page.rowsPerStrip % unitRows != 0)
                goto done;
            const unsigned long interval =
                page.strips.size() == 1 ? 0
                : first.components == 1
                    ? first.widthInBlocks[0] * (page.rowsPerStrip / DCTSIZE)
                    : (page.width + JDIMENSION(in.max_h_samp_factor * DCTSIZE) - 1)
                          / JDIMENSION(in.max_h_samp_factor * DCTSIZE) * (page.rowsPerStrip / unitRows);
            if (interval > 65535)
                goto done;
            jpeg_copy_critical_parameters(&in, &out);
            out.image_height = page.height;
            out.optimize_coding = TRUE;
            out.restart_interval = static_cast<unsigned int>(interval);
            out.write_JFIF_header = FALSE;
            out.write_Adobe_marker = FALSE;
            for (int c = 0; c < first.components; ++c) {
                const JDIMENSION rows =
                    (page.height * JDIMENSION(first.vSampling[c]) + JDIMENSION(first.maxV * DCTSIZE) - 1)
                    / JDIMENSION(first.maxV * DCTSIZE);
                wholeRows[c] = rows;
                whole[c] = out.mem->request_virt_barray(
                    reinterpret_cast<j_common_ptr>(&out), JPOOL_IMAGE, FALSE,
                    roundUp(first.widthInBlocks[c], JDIMENSION(first.hSampling[c])),
                    roundUp(rows, JDIMENSION(first.vSampling[c])), JDIMENSION(first.vSampling[c]));
            }
            out.mem->realize_virt_arrays(reinterpret_cast<j_common_ptr>(&out));
        } else if (!sameFrame(first, frame)) {
            goto done;
        }
        for (int c = 0; c < first.components; ++c) {
            const jpeg_component_info &component = in.comp_info[c];
            const JDIMENSION offset = top / JDIMENSION(first.maxV * DCTSIZE) * JDIMENSION(first.vSampling[c]);
            const size_t rowBytes = size_t(component.width_in_blocks) * sizeof(JBLOCK);
            for (JDIMENSION row = 0; row < component.height_in_blocks && offset + row < wholeRows[c]; ++row) {
                JBLOCKARRAY from = in.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&in), coefficients[c],
                                                              row, 1, FALSE);
                JBLOCKARRAY to = out.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&out), whole[c],
                                                             offset + row, 1, TRUE);
                std::memcpy(to[0], from[0], rowBytes);
            }
        }
        jpeg_finish_decompress(&in);
        if (trouble.warned)
            goto done;
    }
    // The rows of blocks that round the last coded unit up are never coded, but libjpeg reads only
    // rows that were written.
    for (int c = 0; c < first.components; ++c) {
        const JDIMENSION rounded = roundUp(wholeRows[c], JDIMENSION(first.vSampling[c]));
        for (JDIMENSION row = wholeRows[c]; row < rounded; ++row) {
            JBLOCKARRAY to = out.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&out), whole[c], row, 1, TRUE);
            std::memset(to[0], 0, size_t(roundUp(first.widthInBlocks[c], JDIMENSION(first.hSampling[c]))) * sizeof(JBLOCK));
        }
    }
    jpeg_mem_dest(&out, &coded.data, &coded.size);
    jpeg_write_coefficients(&out, whole);
    jpeg_finish_compress(&out);
    ok = !trouble.warned && splitImage(coded.data, coded.size, page, tables, strips);
done:
    jpeg_destroy_decompress(&in);
    jpeg_destroy_compress(&out);
    std::free(coded.data);
    return ok;
}

qint64 bytesOf(const QByteArray &tables, const std::vector<QByteArray> &strips)
{
    qint64 total = tables.size();
    for (const QByteArray &strip : strips)
        total += strip.size();
    return total;
}

} // namespace

bool optimiseHuffman(Page &page)
{
    if (page.strips.empty() || page.width == 0 || page.height == 0 || page.rowsPerStrip == 0
        || (page.height + page.rowsPerStrip - 1) / page.rowsPerStrip != page.strips.size())
        return false;
    QByteArray tables;
    std::vector<QByteArray> strips;
    if (!recode(page, tables, strips) || bytesOf(tables, strips) >= bytesOf(page.tables, page.strips))
        return false;
    page.tables = std::move(tables);
    page.strips = std::move(strips);
    return true;
}

} // namespace JpegStrips
