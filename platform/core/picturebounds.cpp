#include "picturebounds.h"

#include <QImage>
#include <QImageReader>

#include <cstring>

namespace vorn {

bool pngChunkRunsPastEnd(const char *data, qint64 size)
{
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    if (size < 8 || std::memcmp(data, signature, 8) != 0)
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(data);
    qint64 at = 8;
    // Each chunk: its length, its type, its data and a CRC of four bytes.
    while (size - at >= 8) {
        const quint32 length = quint32(bytes[at]) << 24 | quint32(bytes[at + 1]) << 16 | quint32(bytes[at + 2]) << 8
                               | quint32(bytes[at + 3]);
        const char *type = data + at + 4;
        if (std::memcmp(type, "IEND", 4) == 0)
            return false;
        if (qint64(length) > size - at - 12)
            return std::memcmp(type, "IDAT", 4) != 0;
        at += 12 + qint64(length);
    }
    return false;
}

namespace {

int littleEndian16(const uchar *p)
{
    return p[0] | p[1] << 8;
}

// What Qt's GIF reader takes room for: its logical screen, each side widened to reach past the
// first frame where the frame lies beyond it (a screen of no width takes the frame's). Qt's reader
// tells only the first frame's extent as the picture's size. Invalid for no GIF, or one cut short
// before its first frame.
QSize gifCanvas(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qint64 size = bytes.size();
    if (size < 13 || (!bytes.startsWith("GIF87a") && !bytes.startsWith("GIF89a")))
        return QSize();
    const int screenWidth = littleEndian16(data + 6);
    const int screenHeight = littleEndian16(data + 8);
    qint64 at = 13;
    if (data[10] & 0x80)
        at += 3LL << ((data[10] & 7) + 1);
    // Extensions (an introducer, a label and blocks of data up to an empty one) until the first
    // image descriptor.
    while (at < size && data[at] == 0x21) {
        at += 2;
        while (at < size && data[at] != 0)
            at += 1 + qint64(data[at]);
        ++at;
    }
    if (at + 9 >= size || data[at] != 0x2c)
        return QSize();
    const int right = littleEndian16(data + at + 1) + littleEndian16(data + at + 5);
    const int bottom = littleEndian16(data + at + 3) + littleEndian16(data + at + 7);
    return QSize(qMax(screenWidth, right), qMax(screenHeight, bottom));
}

} // namespace

PictureClaim claimOfPicture(QImageReader &reader, const QByteArray &bytes)
{
    PictureClaim claim;
    // Qt's PNG reader reads every chunk before the image data to tell the size.
    if (pngChunkRunsPastEnd(bytes)) {
        claim.verdict = PictureClaim::PartPastEnd;
        return claim;
    }
    claim.size = reader.size();
    const QSize canvas = gifCanvas(bytes);
    if (canvas.isValid())
        claim.size = claim.size.isValid() ? claim.size.expandedTo(canvas) : canvas;
    if (!claim.size.isValid() || claim.size.isEmpty())
        return claim;
    const qint64 width = claim.size.width();
    const qint64 height = claim.size.height();
    if (!withinPagePixels(width, height)) {
        claim.verdict = PictureClaim::TooManyPixels;
        return claim;
    }
    // A reader that cannot tell what it decodes to is taken to give four bytes a pixel, as most
    // of Qt's readers give a colour picture.
    const QImage::Format format = reader.imageFormat();
    const int depth = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    claim.bytes = (width * qMax(depth, 1) + 31) / 32 * 4 * height;
    if (claim.bytes > maxPictureBytes)
        claim.verdict = PictureClaim::TooManyBytes;
    return claim;
}

} // namespace vorn
