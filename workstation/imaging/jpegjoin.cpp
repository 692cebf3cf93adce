#include "jpegjoin.h"

#include "pagefile.h"

#include "replacingfile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "jpegbounds.h"
#include "jpegerrors.h"

#include <jpeglib.h>
#include <jerror.h>

namespace JpegJoin {

namespace {

// ImageMagick's quality for a page that has none of its own (the joins write a new canvas); from 90
// on it keeps the chroma at full resolution.
constexpr int JoinedQuality = 92;
constexpr JSAMPLE White = 255;

// libjpeg's fatal errors jump back to the one frame that runs a pass, whichever of the pages'
// decompressors or the compressor raised them; a warning refuses the join.
using JpegErrors::install;
using ErrorManager = JpegErrors::Manager;
using Trouble = JpegErrors::Trouble;

// A page being read. It stays where it was made: libjpeg keeps pointers into it.
struct Page
{
    Page() = default;
    Page(const Page &) = delete;
    Page &operator=(const Page &) = delete;
    ~Page()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }

    // The page's file as the page reader read it (its format and its size within the limits).
    QByteArray bytes;
    jpeg_decompress_struct info{};
    ErrorManager errors;
    JpegBounds::Watch watch;
    bool created = false;
    int width = 0;
    int height = 0;
    int components = 0;
    std::vector<JSAMPLE> row;
};

// The compressed data goes to a device a block at a time.
struct DeviceDestination
{
    jpeg_destination_mgr base{};
    QIODevice *device = nullptr;
    std::vector<JOCTET> buffer = std::vector<JOCTET>(size_t(1) << 16);
};

DeviceDestination *destinationOf(j_compress_ptr info)
{
    return reinterpret_cast<DeviceDestination *>(info->dest);
}

void startOutput(j_compress_ptr info)
{
    DeviceDestination *d = destinationOf(info);
    d->base.next_output_byte = d->buffer.data();
    d->base.free_in_buffer = d->buffer.size();
}

void writeOut(j_compress_ptr info, size_t bytes)
{
    DeviceDestination *d = destinationOf(info);
    if (bytes > 0 && d->device->write(reinterpret_cast<const char *>(d->buffer.data()), qint64(bytes)) != qint64(bytes))
        ERREXIT(info, JERR_FILE_WRITE);
}

boolean flushOutput(j_compress_ptr info)
{
    writeOut(info, destinationOf(info)->buffer.size());
    startOutput(info);
    return TRUE;
}

void endOutput(j_compress_ptr info)
{
    DeviceDestination *d = destinationOf(info);
    writeOut(info, d->buffer.size() - d->base.free_in_buffer);
}

// The bytes of a JPEG page as the page reader read them (its format by content, its size within
// the limits); false for any other file.
bool readSource(const QString &path, QByteArray &bytes)
{
    const PageFile source(path);
    if (!source.isOpen() || source.format() != PageFile::Format::Jpeg)
        return false;
    bytes = source.bytes();
    return true;
}

bool takenDestination(const QString &destination)
{
    const QString suffix = QFileInfo(destination).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
}

// One pass over the pages: their headers, the joined page's layout, and the joined page written.
class Pass
{
public:
    Pass(const QStringList &paths, bool horizontal)
        : m_paths(paths)
        , m_horizontal(horizontal)
    {
    }
    Pass(const Pass &) = delete;
    Pass &operator=(const Pass &) = delete;
    ~Pass()
    {
        if (m_compressing)
            jpeg_destroy_compress(&m_out);
    }

    // True when every page is a plain 8-bit grey or YCbCr JPEG whose header libjpeg reads.
    bool readHeaders()
    {
        return guarded([this] { return openPages() && layOut(); });
    }

    bool colour() const { return m_colour; }
    // After a colour pass: whether every pixel it wrote was neutral.
    bool neutral() const { return m_neutral; }

    qint64 need() const
    {
        const int components = m_colour ? 3 : 1;
        // Optimised Huffman tables are made from the coefficients of the whole page, held until it is coded.
        qint64 bytes = qint64((m_width + 7) / 8) * ((m_height + 7) / 8) * components * qint64(sizeof(JBLOCK));
        for (const auto &page : m_pages) {
            // A page of several scans is decoded into coefficients for the whole page first.
            if (jpeg_has_multiple_scans(const_cast<jpeg_decompress_struct *>(&page->info)))
                bytes += scanBuffer(page->info);
            bytes += qint64(page->width) * 3 * 4 * DCTSIZE; // sample rows of a row of blocks, upsampled
        }
        return bytes + qint64(m_width) * components + (qint64(1) << 20);
    }

    // Writes the joined page with components (3 colour, 1 grey) to device at density.
    bool write(QIODevice &device, int components, int density)
    {
        m_components = components;
        m_neutral = true;
        return guarded([this, &device, density] {
            startCompressor(device, density);
            m_row.assign(size_t(m_width) * size_t(m_components), White);
            m_horizontal ? writeSideBySide() : writeOneAboveAnother();
            jpeg_finish_compress(&m_out);
            return true;
        });
    }

private:
    // Runs body where libjpeg's errors jump back to; false when one did, the body failed or libjpeg
    // warned. Nothing with a destructor lives in the body's frame across its libjpeg calls.
    template <typename Body>
    bool guarded(Body body)
    {
        if (setjmp(m_trouble.jump))
            return false;
        return body() && !m_trouble.warned;
    }

    bool openPages()
    {
        for (const QString &path : m_paths) {
            m_pages.emplace_back(new Page);
            Page &page = *m_pages.back();
            // The reader is gone before libjpeg is called: its errors jump out of this frame.
            if (!readSource(path, page.bytes))
                return false;
            page.info.err = install(page.errors, m_trouble);
            jpeg_create_decompress(&page.info);
            page.created = true;
            jpeg_mem_src(&page.info, reinterpret_cast<const unsigned char *>(page.bytes.constData()),
                         static_cast<unsigned long>(page.bytes.size()));
            jpeg_read_header(&page.info, TRUE);
            JpegBounds::guard(page.info, page.watch, size_t(page.bytes.size()));
            const bool grey = page.info.jpeg_color_space == JCS_GRAYSCALE && page.info.num_components == 1;
            const bool ycc = page.info.jpeg_color_space == JCS_YCbCr && page.info.num_components == 3;
            if (page.info.data_precision != 8 || !(grey || ycc))
                return false;
            page.info.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
            page.components = grey ? 1 : 3;
            page.width = int(page.info.image_width);
            page.height = int(page.info.image_height);
        }
        return !m_pages.empty();
    }

    bool layOut()
    {
        qint64 width = 0;
        qint64 height = 0;
        for (const auto &page : m_pages) {
            width = m_horizontal ? width + page->width : std::max<qint64>(width, page->width);
            height = m_horizontal ? std::max<qint64>(height, page->height) : height + page->height;
            m_colour = m_colour || page->components == 3;
        }
        if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
            return false;
        m_width = int(width);
        m_height = int(height);
        return true;
    }

    static qint64 scanBuffer(const jpeg_decompress_struct &info)
    {
        qint64 bytes = 0;
        for (int c = 0; c < info.num_components; ++c) {
            const jpeg_component_info &component = info.comp_info[c];
            const qint64 across = (qint64(component.width_in_blocks) + component.h_samp_factor - 1);
            const qint64 down = (qint64(component.height_in_blocks) + component.v_samp_factor - 1);
            bytes += across * down * qint64(sizeof(JBLOCK));
        }
        return bytes;
    }

    void startCompressor(QIODevice &device, int density)
    {
        m_out.err = install(m_outErrors, m_trouble);
        jpeg_create_compress(&m_out);
        m_compressing = true;
        m_destination.device = &device;
        m_destination.base.init_destination = startOutput;
        m_destination.base.empty_output_buffer = flushOutput;
        m_destination.base.term_destination = endOutput;
        m_out.dest = &m_destination.base;
        m_out.image_width = JDIMENSION(m_width);
        m_out.image_height = JDIMENSION(m_height);
        m_out.input_components = m_components;
        m_out.in_color_space = m_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
        jpeg_set_defaults(&m_out);
        jpeg_set_quality(&m_out, JoinedQuality, TRUE);
        for (int c = 0; c < m_out.num_components; ++c) {
            m_out.comp_info[c].h_samp_factor = 1;
            m_out.comp_info[c].v_samp_factor = 1;
        }
        m_out.optimize_coding = TRUE;
        m_out.write_JFIF_header = TRUE;
        m_out.density_unit = 1;
        m_out.X_density = UINT16(density);
        m_out.Y_density = UINT16(density);
        jpeg_start_compress(&m_out, TRUE);
    }

    // Reads the page's next row and puts it at target in the joined page's components.
    void readRowInto(Page &page, JSAMPLE *target)
    {
        JSAMPROW row = page.row.data();
        jpeg_read_scanlines(&page.info, &row, 1);
        const size_t samples = size_t(page.width);
        if (page.components == m_components) {
            std::memcpy(target, row, samples * size_t(m_components));
            if (m_components == 3 && m_neutral)
                m_neutral = isNeutral(row, samples);
        } else if (m_components == 3) {
            for (size_t x = 0; x < samples; ++x)
                std::memset(target + 3 * x, row[x], 3);
        } else {
            // A colour page in a page written grey: every pixel of it was found neutral.
            for (size_t x = 0; x < samples; ++x)
                target[x] = row[3 * x];
        }
    }

    static bool isNeutral(const JSAMPLE *rgb, size_t pixels)
    {
        for (size_t x = 0; x < pixels; ++x, rgb += 3) {
            if (rgb[0] != rgb[1] || rgb[1] != rgb[2])
                return false;
        }
        return true;
    }

    void startPage(Page &page)
    {
        jpeg_start_decompress(&page.info);
        page.row.resize(size_t(page.width) * size_t(page.components));
    }

    void writeRow()
    {
        JSAMPROW row = m_row.data();
        jpeg_write_scanlines(&m_out, &row, 1);
    }

    void writeSideBySide()
    {
        for (const auto &page : m_pages)
            startPage(*page);
        for (int y = 0; y < m_height; ++y) {
            size_t x = 0;
            for (const auto &page : m_pages) {
                JSAMPLE *target = m_row.data() + x * size_t(m_components);
                if (y < page->height)
                    readRowInto(*page, target);
                else if (y == page->height)
                    std::fill(target, target + size_t(page->width) * size_t(m_components), White);
                x += size_t(page->width);
            }
            writeRow();
        }
        for (const auto &page : m_pages)
            jpeg_finish_decompress(&page->info);
    }

    // One page after the other, each decoded only while its rows are written (its buffers freed then).
    void writeOneAboveAnother()
    {
        for (const auto &page : m_pages) {
            startPage(*page);
            std::fill(m_row.begin(), m_row.end(), White);
            for (int y = 0; y < page->height; ++y) {
                readRowInto(*page, m_row.data());
                writeRow();
            }
            jpeg_finish_decompress(&page->info);
        }
    }

    const QStringList m_paths;
    const bool m_horizontal;
    Trouble m_trouble;
    std::vector<std::unique_ptr<Page>> m_pages;
    jpeg_compress_struct m_out{};
    ErrorManager m_outErrors;
    bool m_compressing = false;
    DeviceDestination m_destination;
    std::vector<JSAMPLE> m_row;
    int m_width = 0;
    int m_height = 0;
    int m_components = 3;
    bool m_colour = false;
    bool m_neutral = true;
};

// One pass written into the document's temporary file (named as every document's is, so that one
// a killed join left is removed by the next).
bool writeInto(ReplacingFile &file, Pass &pass, int components, int density)
{
    QFile device;
    return file.isOpen()
           && device.open(file.descriptor(), QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)
           && pass.write(device, components, density) && device.flush();
}

// One pass written to the destination; the file is replaced only once the pass has succeeded.
bool writePass(Pass &pass, const QString &destination, int components, int density)
{
    ReplacingFile file(destination);
    return writeInto(file, pass, components, density) && file.commit();
}

} // namespace

qint64 memoryNeed(const QStringList &paths, const QString &destination, bool horizontal)
{
    if (!takenDestination(destination))
        return 0;
    Pass pass(paths, horizontal);
    return pass.readHeaders() ? pass.need() : 0;
}

bool join(const QStringList &paths, const QString &destination, bool horizontal, int density)
{
    if (!takenDestination(destination) || density <= 0 || density > 65535)
        return false;
    Pass pass(paths, horizontal);
    if (!pass.readHeaders())
        return false;
    if (!pass.colour())
        return writePass(pass, destination, 1, density);
    // A page whose every pixel is neutral is written grey, as ImageMagick writes it; that is known
    // only once every row is decoded, so such a page is decoded again.
    ReplacingFile file(destination);
    if (!writeInto(file, pass, 3, density))
        return false;
    if (!pass.neutral())
        return file.commit();
    file.discard();
    Pass grey(paths, horizontal);
    return grey.readHeaders() && writePass(grey, destination, 1, density);
}

} // namespace JpegJoin
