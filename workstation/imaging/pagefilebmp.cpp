// BMP pages of the page reader, read here: the format is simple, and Qt's reader hands back a page
// whose rows ran out as a whole one. Uncompressed pages of 1, 4, 8, 16, 24 and 32 bits (with bit
// fields or without) and run-length coded ones of 4 and 8 bits are taken; a page whose data ends
// early or runs past its rows is damaged.
#include "pagefile_p.h"

#include <QDebug>

#include <cstdint>
#include <cstring>
#include <vector>

namespace PageFormats {

namespace {

quint32 u32(const QByteArray &b, int at)
{
    const auto *p = reinterpret_cast<const uchar *>(b.constData()) + at;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 u16(const QByteArray &b, int at)
{
    const auto *p = reinterpret_cast<const uchar *>(b.constData()) + at;
    return quint16(p[0] | p[1] << 8);
}

enum Compression { Plain = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };

// What the headers say.
struct Header
{
    qint64 pixelsAt = 0;
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bits = 0;
    int compression = Plain;
    quint32 masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    quint32 xPixelsPerMetre = 0;
    quint32 yPixelsPerMetre = 0;
    Palette palette;
};

bool readHeader(const QByteArray &b, Header &h)
{
    if (b.size() < 26)
        return false;
    h.pixelsAt = u32(b, 10);
    const quint32 size = u32(b, 14);
    if (size < 12 || qint64(size) > b.size() - 14)
        return false;
    int paletteAt = 14 + int(size);
    int entryBytes = 4;
    quint32 colours = 0;
    if (size == 12) { // OS/2's core header
        h.width = u16(b, 18);
        h.height = u16(b, 20);
        h.bits = u16(b, 24);
        entryBytes = 3;
    } else {
        if (size < 40)
            return false;
        h.width = int(u32(b, 18));
        const qint32 height = qint32(u32(b, 22));
        h.topDown = height < 0;
        h.height = height < 0 ? (height == INT32_MIN ? 0 : -height) : height;
        h.bits = u16(b, 28);
        h.compression = int(u32(b, 30));
        h.xPixelsPerMetre = u32(b, 38);
        h.yPixelsPerMetre = u32(b, 42);
        colours = u32(b, 46);
        if (h.compression == BitFields || h.compression == AlphaBitFields) {
            const int fields = h.compression == AlphaBitFields ? 4 : 3;
            // Version 4 and 5 headers hold the masks; the first version has them after it.
            const int at = size >= 52 ? 54 : 14 + int(size);
            if (at + 4 * fields > b.size())
                return false;
            for (int i = 0; i < fields; ++i)
                h.masks[i] = u32(b, at + 4 * i);
            if (size >= 56)
                h.masks[3] = u32(b, 54 + 12);
            if (size < 52)
                paletteAt += 4 * fields;
        } else if (size >= 56 && (h.bits == 16 || h.bits == 32) && h.compression == Plain) {
            h.masks[3] = 0;
        }
    }
    if (h.width <= 0 || h.height <= 0)
        return false;
    const bool known = ((h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 24) && h.compression == Plain)
                       || ((h.bits == 16 || h.bits == 32)
                           && (h.compression == Plain || h.compression == BitFields || h.compression == AlphaBitFields))
                       || (h.bits == 8 && h.compression == Rle8) || (h.bits == 4 && h.compression == Rle4);
    if (!known)
        return false;
    if (h.bits <= 8) {
        const quint32 most = 1u << h.bits;
        const quint32 count = colours == 0 || colours > most ? most : colours;
        if (paletteAt + qint64(count) * entryBytes > b.size())
            return false;
        for (quint32 i = 0; i < count; ++i) {
            const auto *p = reinterpret_cast<const uchar *>(b.constData()) + paletteAt + int(i) * entryBytes;
            h.palette.colours.append(qRgb(p[2], p[1], p[0]));
        }
    } else if (h.compression == Plain) {
        // Without fields: 5 bits a colour in 16, 8 bits in 24 and 32 (the fourth byte unused).
        if (h.bits == 16) {
            h.masks[0] = 0x7C00;
            h.masks[1] = 0x03E0;
            h.masks[2] = 0x001F;
        } else {
            h.masks[0] = 0xFF0000;
            h.masks[1] = 0x00FF00;
            h.masks[2] = 0x0000FF;
        }
    }
    if (h.pixelsAt <= 0 || h.pixelsAt > b.size())
        return false;
    // Run-length data codes at most 255 pixels in two bytes: data of fewer bytes than that for every
    // row of the page cannot be its page, whatever a move or an early end of a row or of the page
    // leaves out (a few bytes so claimed hundreds of megapixels, decoded at their full size).
    const bool runs = h.compression == Rle8 || h.compression == Rle4;
    return !runs || b.size() - h.pixelsAt >= 2 * ((qint64(h.width) + 254) / 255) * h.height;
}

// The value of the bits of mask in pixel, scaled to eight bits.
uchar field(quint32 pixel, quint32 mask)
{
    if (!mask)
        return 0;
    int shift = 0;
    while (!(mask >> shift & 1))
        ++shift;
    int width = 0;
    while (shift + width < 32 && mask >> (shift + width) & 1)
        ++width;
    const quint32 value = (pixel & mask) >> shift;
    const quint32 most = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    return uchar(width >= 8 ? value >> (width - 8) : (value * 255 + most / 2) / most);
}

// The run-length coded indices of the whole page, bottom row first as stored, each row as wide as
// a stored row of its bits is (runs may fill the row's padding, as ImageMagick writes them); false
// when the data ends before the mark of the page's end.
bool expandRuns(const QByteArray &b, const Header &h, int rowWidth, std::vector<uchar> &indices)
{
    indices.assign(size_t(rowWidth) * size_t(h.height), 0);
    const auto *p = reinterpret_cast<const uchar *>(b.constData());
    qint64 at = h.pixelsAt;
    const qint64 end = b.size();
    int x = 0;
    int y = 0;
    const bool four = h.compression == Rle4;
    // What falls beyond the row or the page is dropped.
    const auto put = [&](int index) {
        if (x < rowWidth && y < h.height)
            indices[size_t(y) * size_t(rowWidth) + size_t(x)] = uchar(index);
        ++x;
    };
    while (at + 2 <= end) {
        const int count = p[at];
        const int value = p[at + 1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(four ? (i & 1 ? value & 0x0F : value >> 4) : value);
        } else if (value == 0) { // end of the row
            x = 0;
            ++y;
        } else if (value == 1) { // end of the page
            return true;
        } else if (value == 2) { // a move
            if (at + 2 > end)
                return false;
            x += p[at];
            y += p[at + 1];
            at += 2;
        } else { // value indices as they are, padded to whole words
            const int bytes = four ? (value + 1) / 2 : value;
            if (at + bytes > end)
                return false;
            for (int i = 0; i < value; ++i) {
                const int byte = p[at + (four ? i / 2 : i)];
                put(four ? (i & 1 ? byte & 0x0F : byte >> 4) : byte);
            }
            at += (bytes + 1) & ~1;
        }
        if (y >= h.height)
            return true;
    }
    return false;
}

} // namespace

bool bmpFacts(const QByteArray &bytes, Facts &facts, QString &reason)
{
    Header h;
    if (!readHeader(bytes, h)) {
        qWarning() << "BMP header not taken";
        reason = damaged();
        return false;
    }
    facts.width = h.width;
    facts.height = h.height;
    facts.bitsPerSample = 8;
    if (h.bits <= 8) {
        facts.colour = Colour::Palette;
        facts.bitsPerSample = h.bits;
        facts.greyPalette = h.palette.grey();
        facts.blackAndWhitePalette = h.palette.blackAndWhite();
    } else {
        facts.colour = Colour::Rgb;
        facts.alpha = h.masks[3] != 0;
    }
    // ImageMagick keeps pixels per centimetre: the whole dots per inch meant.
    if (h.xPixelsPerMetre && h.yPixelsPerMetre) {
        facts.xDpi = qRound(double(h.xPixelsPerMetre) / 100.0 * 2.54);
        facts.yDpi = qRound(double(h.yPixelsPerMetre) / 100.0 * 2.54);
    }
    facts.format = rowFormat(facts);
    return true;
}

bool bmpDecode(const QByteArray &bytes, RowTarget &target, QString &reason)
{
    Header h;
    Facts facts;
    if (!readHeader(bytes, h) || !bmpFacts(bytes, facts, reason)) {
        reason = damaged();
        return false;
    }
    const qint64 stride = (qint64(h.width) * h.bits + 31) / 32 * 4;
    std::vector<uchar> runs;
    const bool rle = h.compression == Rle8 || h.compression == Rle4;
    const int rowWidth = int(stride * 8 / h.bits);
    if (rle ? !expandRuns(bytes, h, rowWidth, runs) : h.pixelsAt + stride * h.height > bytes.size()) {
        qWarning() << "BMP page data ends early";
        reason = damaged();
        return false;
    }
    if (!target.start(h.width, h.height, facts.format)) {
        reason = damaged();
        return false;
    }
    std::vector<uchar> indices(size_t(h.width));
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    for (int y = 0; y < h.height; ++y) {
        // Rows are stored bottom first unless the height is negative.
        const int stored = h.topDown ? y : h.height - 1 - y;
        const uchar *row = data + h.pixelsAt + stride * stored;
        uchar *line = target.line(y);
        if (rle) {
            applyPalette(runs.data() + size_t(stored) * size_t(rowWidth), h.width, h.palette, facts.format, line);
        } else if (h.bits <= 8) {
            for (int x = 0; x < h.width; ++x) {
                const int bit = x * h.bits;
                indices[size_t(x)] = uchar(row[bit / 8] >> (8 - h.bits - bit % 8) & ((1 << h.bits) - 1));
            }
            applyPalette(indices.data(), h.width, h.palette, facts.format, line);
        } else if (h.bits == 24) {
            for (int x = 0; x < h.width; ++x) {
                line[3 * x] = row[3 * x + 2];
                line[3 * x + 1] = row[3 * x + 1];
                line[3 * x + 2] = row[3 * x];
            }
        } else {
            const int step = h.bits / 8;
            const int samples = facts.alpha ? 4 : 3;
            for (int x = 0; x < h.width; ++x) {
                quint32 pixel = 0;
                for (int i = 0; i < step; ++i)
                    pixel |= quint32(row[step * x + i]) << (8 * i);
                for (int c = 0; c < samples; ++c)
                    line[samples * x + c] = field(pixel, h.masks[c]);
            }
        }
        if (!target.done(y)) {
            reason = damaged();
            return false;
        }
    }
    return true;
}

} // namespace PageFormats
