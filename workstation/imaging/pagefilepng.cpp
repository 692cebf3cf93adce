// PNG pages of the page reader: libpng with error functions of each call's own. Its errors (data
// cut short, a bad CRC of a chunk the image needs, a bad filter, no end chunk) fail the page; its
// warnings (an ancillary chunk it drops) leave a whole page and are logged. The image data of a
// plainly stored one-bit page, the most common kind of page in an archive and the slowest for libpng
// (it inflates a row of a few hundred bytes at a time), is inflated whole by libdeflate instead; any
// page that is not stored plainly, or whose data does not read back whole, is left to libpng, which
// judges it as every page is judged.
#include "pagefile_p.h"
#include "picturebounds.h"

#include <QDebug>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <libdeflate.h>
#include <png.h>

namespace PageFormats {

namespace {

// The bytes libpng reads, and where it jumps back to on an error.
struct Reading
{
    const QByteArray *bytes = nullptr;
    size_t position = 0;
    std::jmp_buf jump;
    char message[256] = {};
};

void readData(png_structp png, png_bytep out, size_t length)
{
    auto *reading = static_cast<Reading *>(png_get_io_ptr(png));
    const size_t size = size_t(reading->bytes->size());
    if (reading->position > size || length > size - reading->position)
        png_error(png, "the file ends before its data");
    std::memcpy(out, reading->bytes->constData() + reading->position, length);
    reading->position += length;
}

void onError(png_structp png, png_const_charp message)
{
    auto *reading = static_cast<Reading *>(png_get_error_ptr(png));
    std::strncpy(reading->message, message ? message : "", sizeof reading->message - 1);
    std::longjmp(reading->jump, 1);
}

void onWarning(png_structp, png_const_charp message)
{
    qDebug() << "PNG page warning:" << message;
}

// libpng's reader and its info, freed with it.
struct Reader
{
    Reading reading;
    png_structp png = nullptr;
    png_infop info = nullptr;

    explicit Reader(const QByteArray &bytes)
    {
        reading.bytes = &bytes;
        // libpng would take room for the whole claim before it found the file cut short.
        if (vorn::pngChunkRunsPastEnd(bytes)) {
            qWarning() << "PNG page damaged: a chunk claims more bytes than the file holds";
            return;
        }
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, onError, onWarning);
        info = png ? png_create_info_struct(png) : nullptr;
        if (info)
            png_set_read_fn(png, &reading, readData);
    }
    ~Reader() { png_destroy_read_struct(&png, &info, nullptr); }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;
};

QString faulted(const Reader &reader)
{
    qWarning() << "PNG page damaged:" << reader.reading.message;
    return damaged();
}

quint32 bigEndian(const char *p)
{
    const auto *b = reinterpret_cast<const uchar *>(p);
    return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
}

// The orientation ImageMagick keeps in a chunk of its own (orNT) before the image data; 0 without.
int orientationChunk(const QByteArray &bytes)
{
    qint64 at = 8;
    while (at + 8 <= bytes.size()) {
        const quint32 length = bigEndian(bytes.constData() + at);
        const QByteArray type = bytes.mid(int(at + 4), 4);
        if (type == "IDAT")
            return 0;
        if (type == "orNT" && length >= 1 && at + 9 <= bytes.size()) {
            const int value = uchar(bytes.at(int(at + 8)));
            return value >= 1 && value <= 8 ? value : 0;
        }
        at += 12 + qint64(length);
    }
    return 0;
}

Palette paletteOf(png_structp png, png_infop info)
{
    Palette palette;
    png_colorp colours = nullptr;
    int count = 0;
    if (!png_get_PLTE(png, info, &colours, &count))
        return palette;
    png_bytep alphas = nullptr;
    int transparent = 0;
    png_color_16p unused = nullptr;
    if (!png_get_tRNS(png, info, &alphas, &transparent, &unused))
        transparent = 0;
    for (int i = 0; i < count; ++i)
        palette.colours.append(qRgba(colours[i].red, colours[i].green, colours[i].blue,
                                     i < transparent && alphas ? alphas[i] : 255));
    return palette;
}

bool anyTransparent(const Palette &palette)
{
    for (const QRgb c : palette.colours) {
        if (qAlpha(c) != 255)
            return true;
    }
    return false;
}

// The facts of the header read by libpng (png_read_info has run).
void factsOf(png_structp png, png_infop info, Facts &facts)
{
    facts.width = int(png_get_image_width(png, info));
    facts.height = int(png_get_image_height(png, info));
    facts.bitsPerSample = png_get_bit_depth(png, info);
    const int type = png_get_color_type(png, info);
    const bool tRNS = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    switch (type) {
    case PNG_COLOR_TYPE_GRAY:
        facts.colour = facts.bitsPerSample == 1 && !tRNS ? Colour::Bilevel : Colour::Grey;
        facts.alpha = tRNS;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        facts.colour = Colour::Grey;
        facts.alpha = true;
        break;
    case PNG_COLOR_TYPE_PALETTE: {
        facts.colour = Colour::Palette;
        const Palette palette = paletteOf(png, info);
        facts.alpha = anyTransparent(palette);
        facts.greyPalette = palette.grey();
        facts.blackAndWhitePalette = !facts.alpha && palette.blackAndWhite();
        break;
    }
    case PNG_COLOR_TYPE_RGB_ALPHA:
        facts.colour = Colour::Rgb;
        facts.alpha = true;
        break;
    default:
        facts.colour = Colour::Rgb;
        facts.alpha = tRNS;
        break;
    }
    png_uint_32 x = 0;
    png_uint_32 y = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &x, &y, &unit)) {
        // ImageMagick keeps pixels per centimetre (whole pixels per metre: the whole dpi is the one
        // meant); without a unit, the numbers as they are.
        const auto dpi = [unit](png_uint_32 value) {
            return unit == PNG_RESOLUTION_METER ? double(qRound(double(value) / 100.0 * 2.54)) : double(value);
        };
        facts.xDpi = dpi(x);
        facts.yDpi = dpi(y);
    }
    facts.format = rowFormat(facts);
}

// The image data of a one-bit page that is not interlaced, inflated whole by libdeflate and
// unfiltered: height rows of a filter byte and stride bytes each, the rows' bits in place of their
// filtered bytes. at is where libpng stopped reading the header, right after the type of the first
// image data chunk. Taken only where the page is stored plainly and whole: its image data in one
// run of chunks followed by the end chunk, every CRC right, a zlib stream of a full window that
// ends exactly with the last row, its check value right, and every row's filter one PNG defines.
// False for any other page (rows then unspecified): libpng reads it as it reads every page, and
// its verdict stands (a page libpng takes with a warning, such as data left after the last row or
// an ancillary chunk after the image, comes this way too).
bool inflatedWhole(const QByteArray &bytes, size_t at, int width, int height, std::unique_ptr<uchar[]> &rows)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const size_t size = size_t(bytes.size());
    const auto word = [data](size_t p) {
        return quint32(data[p]) << 24 | quint32(data[p + 1]) << 16 | quint32(data[p + 2]) << 8 | quint32(data[p + 3]);
    };
    // A chunk at p of the type, whole within the file and with its CRC right: its data's length.
    const auto chunk = [&](size_t p, const char *type, size_t &length) {
        if (p > size || size - p < 12 || std::memcmp(data + p + 4, type, 4) != 0)
            return false;
        length = word(p);
        if (length > 0x7FFFFFFFu || size - p - 12 < length)
            return false;
        return libdeflate_crc32(0, data + p + 4, length + 4) == word(p + 8 + length);
    };
    if (at < 8 || width <= 0 || height <= 0)
        return false;
    size_t p = at - 8;
    size_t length = 0;
    std::vector<std::pair<const uchar *, size_t>> pieces;
    size_t compressed = 0;
    while (chunk(p, "IDAT", length)) {
        pieces.emplace_back(data + p + 8, length);
        compressed += length;
        p += 12 + length;
    }
    if (pieces.empty() || !chunk(p, "IEND", length) || length != 0)
        return false;
    std::vector<uchar> joined;
    const uchar *stream = pieces.front().first;
    if (pieces.size() > 1) {
        joined.reserve(compressed);
        for (const auto &piece : pieces)
            joined.insert(joined.end(), piece.first, piece.first + piece.second);
        stream = joined.data();
    }
    // libpng inflates with the window the stream's header gives, and refuses a distance beyond it;
    // libdeflate always allows the largest. Only streams of the largest window are taken here.
    if (compressed < 2 || (stream[0] >> 4) != 7)
        return false;
    const size_t stride = (size_t(width) + 7) / 8;
    const size_t expected = (stride + 1) * size_t(height);
    // Every byte is written by the inflating or the page is not taken: no need to clear them first.
    rows.reset(new uchar[expected]);
    libdeflate_decompressor *inflater = libdeflate_alloc_decompressor();
    if (!inflater)
        return false;
    size_t used = 0;
    size_t made = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress_ex(inflater, stream, compressed, rows.get(), expected, &used, &made);
    libdeflate_free_decompressor(inflater);
    if (result != LIBDEFLATE_SUCCESS || used != compressed || made != expected)
        return false;
    // The filters, each byte predicted from the byte before it in the row and the one above it
    // (one byte a pixel's worth, as for every image of fewer than eight bits a pixel).
    const uchar *above = nullptr;
    for (int y = 0; y < height; ++y) {
        uchar *row = rows.get() + size_t(y) * (stride + 1);
        const uchar filter = row[0];
        uchar *line = row + 1;
        switch (filter) {
        case 0:
            break;
        case 1:
            for (size_t x = 1; x < stride; ++x)
                line[x] = uchar(line[x] + line[x - 1]);
            break;
        case 2:
            if (above) {
                for (size_t x = 0; x < stride; ++x)
                    line[x] = uchar(line[x] + above[x]);
            }
            break;
        case 3:
            for (size_t x = 0; x < stride; ++x) {
                const int left = x ? line[x - 1] : 0;
                const int up = above ? above[x] : 0;
                line[x] = uchar(line[x] + ((left + up) >> 1));
            }
            break;
        case 4:
            for (size_t x = 0; x < stride; ++x) {
                const int a = x ? line[x - 1] : 0;
                const int b = above ? above[x] : 0;
                const int c = x && above ? above[x - 1] : 0;
                const int pa = std::abs(b - c);
                const int pb = std::abs(a - c);
                const int pc = std::abs(a + b - 2 * c);
                line[x] = uchar(line[x] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
            }
            break;
        default:
            return false;
        }
        above = line;
    }
    return true;
}

} // namespace

bool pngFacts(const QByteArray &bytes, Facts &facts, QString &reason)
{
    Reader reader(bytes);
    if (!reader.info) {
        reason = damaged();
        return false;
    }
    if (setjmp(reader.reading.jump)) {
        reason = faulted(reader);
        return false;
    }
    png_read_info(reader.png, reader.info);
    factsOf(reader.png, reader.info, facts);
    facts.orientation = orientationChunk(bytes);
    return true;
}

bool pngDecode(const QByteArray &bytes, RowTarget &target, QString &reason)
{
    Reader reader(bytes);
    if (!reader.info) {
        reason = damaged();
        return false;
    }
    // Declared before the jump is set: nothing with a destructor is made between libpng's calls.
    Facts facts;
    Palette palette;
    std::vector<uchar> indices;
    std::vector<uchar> whole;
    std::vector<png_bytep> rows;
    std::unique_ptr<uchar[]> inflated;
    if (setjmp(reader.reading.jump)) {
        reason = faulted(reader);
        return false;
    }
    png_structp png = reader.png;
    png_infop info = reader.info;
    png_read_info(png, info);
    factsOf(png, info, facts);
    const int type = png_get_color_type(png, info);
    // A one-bit page of a black-and-white palette is read packed, as its bits are the page's.
    const bool packedBilevel = type == PNG_COLOR_TYPE_PALETTE && facts.bitsPerSample == 1
                               && facts.format == QImage::Format_Mono;
    const bool paletted = type == PNG_COLOR_TYPE_PALETTE && !packedBilevel;
    if (facts.bitsPerSample == 16)
        png_set_swap(png);
    if (type == PNG_COLOR_TYPE_PALETTE)
        palette = paletteOf(png, info);
    if (paletted) {
        png_set_packing(png);
    } else if (facts.colour == Colour::Grey) {
        if (png_get_valid(png, info, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(png);
        if (facts.bitsPerSample < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        if (facts.alpha)
            png_set_gray_to_rgb(png);
    } else if (facts.colour == Colour::Rgb) {
        if (png_get_valid(png, info, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(png);
        else if (!facts.alpha && facts.bitsPerSample == 16)
            png_set_filler(png, 0xFFFF, PNG_FILLER_AFTER);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t stride = png_get_rowbytes(png, info);
    const size_t expected = paletted ? size_t(facts.width) : size_t(rowBytes(facts.width, facts.format));
    // A one-bit page whose bits are the rows as stored, libpng changing nothing of them.
    const bool plainBits = passes == 1 && facts.bitsPerSample == 1
                           && (packedBilevel || (type == PNG_COLOR_TYPE_GRAY && facts.colour == Colour::Bilevel));
    const bool inflatedHere = plainBits && stride == expected
                              && inflatedWhole(bytes, reader.reading.position, facts.width, facts.height, inflated);
    if (stride != expected || !target.start(facts.width, facts.height, facts.format)) {
        reason = damaged();
        return false;
    }
    if (paletted)
        indices.resize(stride);
    // Of a packed bilevel page: what each index's bits become (white is 1), and the padding bits
    // of a row's last byte (0).
    const auto whiteAt = [&palette](int index) {
        return index < palette.colours.size() && qRed(palette.colours.at(index)) == 255;
    };
    const uchar ones = whiteAt(1) ? 0xFF : 0x00;
    const uchar zeros = whiteAt(0) ? 0xFF : 0x00;
    const uchar lastMask = uchar(0xFF << ((8 - facts.width % 8) % 8));
    const auto put = [&](const uchar *decoded, int y) {
        uchar *line = target.line(y);
        if (paletted) {
            applyPalette(decoded, facts.width, palette, facts.format, line);
        } else {
            // A palette with white at index 1 leaves the bits of a packed bilevel page as they are;
            // any other has them turned as they are copied, sixteen bytes at a time (the masks are
            // whole bytes).
            const size_t size = stride;
            if (packedBilevel && (ones != 0xFF || zeros != 0x00)) {
                using Sixteen = uchar __attribute__((vector_size(16)));
                const Sixteen set = Sixteen{} + ones;
                const Sixteen cleared = Sixteen{} + zeros;
                size_t i = 0;
                for (; i + 16 <= size; i += 16) {
                    Sixteen bits;
                    std::memcpy(&bits, decoded + i, 16);
                    bits = (bits & set) | (~bits & cleared);
                    std::memcpy(line + i, &bits, 16);
                }
                for (; i < size; ++i)
                    line[i] = uchar((decoded[i] & ones) | (~decoded[i] & zeros));
            } else if (decoded != line) {
                std::memcpy(line, decoded, size);
            }
            if (packedBilevel)
                line[size - 1] &= lastMask;
        }
        return target.done(y);
    };
    if (inflatedHere) {
        // Its end chunk was read with the image data.
        for (int y = 0; y < facts.height; ++y) {
            if (!put(inflated.get() + size_t(y) * (stride + 1) + 1, y)) {
                reason = damaged();
                return false;
            }
        }
        return true;
    }
    if (passes == 1) {
        for (int y = 0; y < facts.height; ++y) {
            uchar *decoded = paletted ? indices.data() : target.line(y);
            png_read_row(png, decoded, nullptr);
            if (!put(decoded, y)) {
                reason = damaged();
                return false;
            }
        }
    } else {
        // An interlaced page comes in passes over the whole of it.
        whole.resize(stride * size_t(facts.height));
        rows.resize(size_t(facts.height));
        for (int y = 0; y < facts.height; ++y)
            rows[size_t(y)] = whole.data() + stride * size_t(y);
        png_read_image(png, rows.data());
        for (int y = 0; y < facts.height; ++y) {
            if (!put(rows[size_t(y)], y)) {
                reason = damaged();
                return false;
            }
        }
    }
    // Reads on to the end chunk: a file cut short after its image data fails here.
    png_read_end(png, nullptr);
    return true;
}

} // namespace PageFormats
