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

PictureClaim claimOfPicture(QImageReader &reader, const QByteArray &bytes)
{
    PictureClaim claim;
    // Qt's PNG reader reads every chunk before the image data to tell the size.
    if (pngChunkRunsPastEnd(bytes)) {
        claim.verdict = PictureClaim::PartPastEnd;
        return claim;
    }
    claim.size = reader.size();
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
