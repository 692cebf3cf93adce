/*
 * Compresses a page to JPEG in memory through libjpeg, from lines handed over in batches or from a
 * whole QImage. begin sets up the compressor and its output buffer, addLines feeds rows, finish
 * completes the file, and jpeg or takeJpeg then gives it out. They share one Private, whose
 * callbacks let libjpeg write straight into its byte array. libjpeg's errors come back as jumps,
 * so begin, addLines and finish each set their own jump target; a failure in addLines is
 * remembered and reported by finish.
 */
#include "jpegpages.h"

#include "jpegerrors.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace vorn {

struct JpegPageEncoder::Private
{
    jpeg_compress_struct info {};
    jpeg_destination_mgr destination {};
    JpegErrors::Manager errors;
    JpegErrors::Trouble trouble;
    QByteArray out;
    std::vector<JSAMPLE> white;
    bool created = false;
    bool started = false;
    bool failed = false;
    int height = 0;
    int lines = 0;

    // Leaves out alone: finish() relies on that to drop the compressor and still have the finished
    // file to give.
    void reset()
    {
        if (created)
            jpeg_destroy_compress(&info);
        created = started = failed = false;
        lines = height = 0;
    }

    // The file goes into out, which grows as libjpeg fills it.
    static void startOutput(j_compress_ptr info)
    {
        auto *p = static_cast<Private *>(info->client_data);
        info->dest->next_output_byte = reinterpret_cast<JOCTET *>(p->out.data());
        info->dest->free_in_buffer = size_t(p->out.size());
    }

    static boolean growOutput(j_compress_ptr info)
    {
        auto *p = static_cast<Private *>(info->client_data);
        // libjpeg calls this when the buffer is full, so all of out counts as used and writing
        // resumes at its old end: 65536 bytes become 131072, continued at offset 65536. From 1 <<
        // 30 on, doubling would overflow int.
        const int used = p->out.size();
        bool grown = used < (1 << 30);
        if (grown) {
            try {
                p->out.resize(used * 2);
            } catch (...) {
                // Only noted here: the exception must not travel through libjpeg's C frames, and
                // the jump below is made once the handler has ended.
                grown = false;
            }
        }
        if (!grown) {
            info->err->msg_code = JERR_OUT_OF_MEMORY;
            info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
        }
        info->dest->next_output_byte = reinterpret_cast<JOCTET *>(p->out.data()) + used;
        info->dest->free_in_buffer = size_t(p->out.size() - used);
        return TRUE;
    }

    static void endOutput(j_compress_ptr info)
    {
        auto *p = static_cast<Private *>(info->client_data);
        // Cuts the unwritten tail: 65536 bytes with 15536 still free leave a file of 50000.
        p->out.resize(p->out.size() - int(info->dest->free_in_buffer));
    }

    // Hands lines to libjpeg, a few at a time; the caller has set the jump for its errors.
    void write(const uchar *data, int count, qsizetype bytesPerLine)
    {
        JSAMPROW rows[16];
        while (count > 0) {
            const int n = std::min(count, 16);
            for (int i = 0; i < n; ++i)
                rows[i] = const_cast<JSAMPROW>(data + qsizetype(i) * bytesPerLine);
            const int written = int(jpeg_write_scanlines(&info, rows, JDIMENSION(n)));
            if (written <= 0) {
                failed = true;
                return;
            }
            lines += written;
            data += qsizetype(written) * bytesPerLine;
            count -= written;
        }
    }
};

JpegPageEncoder::JpegPageEncoder() : d(new Private) {}

JpegPageEncoder::~JpegPageEncoder()
{
    d->reset();
}

bool JpegPageEncoder::begin(int width, int height, int channels, int dotsPerMeterX, int dotsPerMeterY,
                            int quality)
{
    d->reset();
    if (width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION
        || (channels != 1 && channels != 3))
        return false;
    d->info.err = JpegErrors::install(d->errors, d->trouble);
    if (setjmp(d->trouble.jump)) {
        d->reset();
        return false;
    }
    // Clears the struct apart from its error manager and client data, so dest can only be set
    // after it.
    jpeg_create_compress(&d->info);
    d->created = true;
    d->info.client_data = d.get();
    d->destination.init_destination = &Private::startOutput;
    d->destination.empty_output_buffer = &Private::growOutput;
    d->destination.term_destination = &Private::endOutput;
    d->info.dest = &d->destination;
    // Room for a page at about a quarter of its samples, which most pages fit in, or what the last
    // page took, whichever is more.
    d->out.resize(std::max(d->out.capacity(),
                           int(std::clamp<qint64>(qint64(width) * height * channels / 4, 1 << 16, 1 << 26))));
    d->info.image_width = JDIMENSION(width);
    d->info.image_height = JDIMENSION(height);
    d->info.input_components = channels;
    d->info.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&d->info);
    // A negative quality keeps the tables jpeg_set_defaults chose.
    if (quality >= 0)
        jpeg_set_quality(&d->info, std::min(quality, 100), TRUE);
    if (dotsPerMeterX > 0 && dotsPerMeterY > 0) {
        // Whichever unit the resolution is closer to a whole number of.
        const double inchX = dotsPerMeterX * 0.0254;
        const double inchY = dotsPerMeterY * 0.0254;
        // Both misfits are summed over the two axes, the one per centimetre times 2.54 to compare
        // in dots per inch. 11811 dots per metre are 299.9994 per inch (misfit 0.0012) but 118.11
        // per centimetre (0.56), so 300 per inch is stored; 4000 are 101.6 per inch but exactly 40
        // per centimetre, which wins. A tie goes to centimetres.
        const double offInch = std::abs(inchX - std::round(inchX)) + std::abs(inchY - std::round(inchY));
        const double offCm = (std::abs(dotsPerMeterX / 100.0 - std::round(dotsPerMeterX / 100.0))
                              + std::abs(dotsPerMeterY / 100.0 - std::round(dotsPerMeterY / 100.0)))
            * 2.54;
        if (offInch < offCm) {
            d->info.density_unit = 1;
            d->info.X_density = UINT16(std::lround(inchX));
            d->info.Y_density = UINT16(std::lround(inchY));
        } else {
            d->info.density_unit = 2;
            d->info.X_density = UINT16((dotsPerMeterX + 50) / 100);
            d->info.Y_density = UINT16((dotsPerMeterY + 50) / 100);
        }
    }
    jpeg_start_compress(&d->info, TRUE);
    d->started = true;
    d->height = height;
    d->lines = 0;
    return true;
}

void JpegPageEncoder::addLines(const uchar *lines, int count, qsizetype bytesPerLine)
{
    if (!d->started || d->failed)
        return;
    // Set anew in each call, as a jump target is valid only while the function that set it is
    // still running.
    if (setjmp(d->trouble.jump)) {
        d->failed = true;
        return;
    }
    // Once the page is full the count is 0 and write() does nothing.
    d->write(lines, std::min(count, d->height - d->lines), bytesPerLine);
}

int JpegPageEncoder::linesAdded() const
{
    return d->lines;
}

bool JpegPageEncoder::finish()
{
    if (!d->started || d->failed) {
        d->reset();
        d->out.resize(0);
        return false;
    }
    if (setjmp(d->trouble.jump)) {
        d->reset();
        d->out.resize(0);
        return false;
    }
    // libjpeg refuses to finish a page with lines missing. One white row, 255 in every channel, is
    // written again for each of them; it is a member, so an error's jump skips no destructor.
    if (d->lines < d->height) {
        const size_t row = size_t(d->info.image_width) * size_t(d->info.input_components);
        d->white.assign(row, JSAMPLE(255));
        while (d->lines < d->height && !d->failed)
            d->write(d->white.data(), 1, 0);
    }
    if (!d->failed)
        jpeg_finish_compress(&d->info);
    // Taken before reset(), which clears failed.
    const bool ok = !d->failed;
    if (!ok)
        d->out.resize(0);
    d->reset();
    return ok;
}

const QByteArray &JpegPageEncoder::jpeg() const
{
    return d->out;
}

QByteArray JpegPageEncoder::takeJpeg()
{
    // For use between pages only: while one is being written, libjpeg's output pointer leads into
    // out. The same holds for reuse().
    return std::exchange(d->out, QByteArray());
}

void JpegPageEncoder::reuse(QByteArray &&memory)
{
    if (memory.capacity() > d->out.capacity())
        d->out = std::move(memory);
}

bool encodeJpegPage(const QImage &page, int quality, QByteArray *jpeg)
{
    QImage image = page;
    // One-bit pages become grey whatever their colour table holds; the other formats converted
    // below become grey only if the whole image is, else RGB.
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB)
        image = image.convertToFormat(QImage::Format_Grayscale8);
    else if (image.format() != QImage::Format_Grayscale8 && image.format() != QImage::Format_RGB888)
        image = image.convertToFormat(image.isGrayscale() ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (image.isNull())
        return false;
    JpegPageEncoder encoder;
    if (!encoder.begin(image.width(), image.height(), image.format() == QImage::Format_Grayscale8 ? 1 : 3,
                       image.dotsPerMeterX(), image.dotsPerMeterY(), quality))
        return false;
    encoder.addLines(image.constBits(), image.height(), image.bytesPerLine());
    // finish() would fill missing lines with white and succeed, so the count is checked first.
    if (encoder.linesAdded() != image.height() || !encoder.finish())
        return false;
    *jpeg = encoder.jpeg();
    return true;
}

} // namespace vorn
