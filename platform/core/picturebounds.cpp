#include "picturebounds.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QPair>
#include <QSet>
#include <QtEndian>

#include <climits>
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
        const quint32 length = qFromBigEndian<quint32>(bytes + at);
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
    return qFromLittleEndian<quint16>(p);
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

// A PNG file a file of icons holds for a picture, or an entry of the file that claims more bytes
// than the file has after it (Qt's icon reader takes room for all of them before it reads).
struct EmbeddedPng
{
    QByteArray bytes;
    bool pastEnd = false;
};

// The PNG files a file of icons of the format Qt's reader tells holds for its pictures, and its
// entries that run past its end: of an icon or cursor file ("ico") and of an icon set ("icns").
// Qt's icon readers tell the size their directory gives and hand a PNG picture to its PNG reader
// whole, whatever size its own header claims.
QList<EmbeddedPng> embeddedPngs(const QByteArray &bytes, const QByteArray &format)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qint64 size = bytes.size();
    QList<EmbeddedPng> found;
    QSet<QPair<qint64, qint64>> seen;
    const auto take = [&](qint64 offset, qint64 claimed) {
        if (seen.contains(qMakePair(offset, claimed)))
            return;
        seen.insert(qMakePair(offset, claimed));
        EmbeddedPng png;
        if (offset < 0 || offset > size || claimed > size - offset) {
            png.pastEnd = true;
            found << png;
            return;
        }
        png.bytes = QByteArray::fromRawData(bytes.constData() + offset, int(claimed));
        if (png.bytes.startsWith(signature))
            found << png;
    };
    if (format == "ico" && size >= 6) {
        const int count = littleEndian16(data + 4);
        for (qint64 i = 0, at = 6; i < count && at + 16 <= size; ++i, at += 16)
            take(qint64(qFromLittleEndian<quint32>(data + at + 12)), qint64(qFromLittleEndian<quint32>(data + at + 8)));
    } else if (format == "icns") {
        // Each entry: its type, then its length with these eight bytes.
        for (qint64 at = 8; at + 8 <= size;) {
            const qint64 length = qFromBigEndian<quint32>(data + at + 4);
            if (length < 8)
                break;
            take(at + 8, length - 8);
            at += length;
        }
    }
    return found;
}

// The claim of a picture of the size, decoded at the bits a pixel.
PictureClaim claimOfSize(QSize size, int bitsPerPixel)
{
    PictureClaim claim;
    claim.size = size;
    const qint64 width = size.width();
    const qint64 height = size.height();
    if (!withinPagePixels(width, height)) {
        claim.verdict = PictureClaim::TooManyPixels;
        return claim;
    }
    claim.bytes = (width * qMax(bitsPerPixel, 1) + 31) / 32 * 4 * height;
    if (claim.bytes > maxPictureBytes)
        claim.verdict = PictureClaim::TooManyBytes;
    return claim;
}

// The claim of a PNG file as Qt's PNG reader decodes it for an icon: four bytes a pixel, eight of
// sixteen bits a sample.
PictureClaim claimOfPng(const QByteArray &png)
{
    if (pngChunkRunsPastEnd(png))
        return PictureClaim{PictureClaim::PartPastEnd, QSize(), 0};
    const auto *data = reinterpret_cast<const uchar *>(png.constData());
    if (png.size() < 8 + 8 + 13 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return PictureClaim();
    const auto side = [data](int at) { return int(qMin<quint32>(qFromBigEndian<quint32>(data + at), INT_MAX)); };
    return claimOfSize(QSize(side(16), side(20)), data[24] == 16 ? 64 : 32);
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
    // The format the reader was told, and the one its content tells: a reader told a format whose
    // reader cannot read the bytes reads them as their content tells.
    QBuffer content;
    content.setData(bytes);
    content.open(QIODevice::ReadOnly);
    const QByteArray formats[] = {reader.format().toLower(), QImageReader::imageFormat(&content).toLower()};
    for (const QByteArray &format : formats) {
        for (const EmbeddedPng &png : embeddedPngs(bytes, format)) {
            const PictureClaim inner = png.pastEnd ? PictureClaim{PictureClaim::PartPastEnd, QSize(), 0} : claimOfPng(png.bytes);
            if (!inner.within())
                return inner;
        }
        if (formats[1] == formats[0])
            break;
    }
    QSize size = reader.size();
    const QSize canvas = gifCanvas(bytes);
    if (canvas.isValid())
        size = size.isValid() ? size.expandedTo(canvas) : canvas;
    if (!size.isValid() || size.isEmpty()) {
        claim.size = size;
        return claim;
    }
    // A reader that cannot tell what it decodes to is taken to give four bytes a pixel, as most
    // of Qt's readers give a colour picture.
    const QImage::Format format = reader.imageFormat();
    return claimOfSize(size, format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel());
}

} // namespace vorn
