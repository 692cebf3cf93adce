#pragma once

// Page files of a few bytes whose headers claim a page far beyond any archive page: a PNG, a TIFF
// and a JPEG (a sound one with its frame size changed). Decoders that trust the header would take
// gigabytes of memory or of ImageMagick's disk cache for them.
#include "pngchunks.h"

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <zlib.h>

namespace HugeClaims {

// A PNG whose header claims width x height grey pixels of one bit.
inline QByteArray png(quint32 width, quint32 height)
{
    QByteArray header = PngChunks::bigEndian(width) + PngChunks::bigEndian(height);
    header += QByteArray("\x01\x00\x00\x00\x00", 5);
    const QByteArray row(64, '\0');
    QByteArray packed(128, '\0');
    uLongf packedSize = uLongf(packed.size());
    compress(reinterpret_cast<Bytef *>(packed.data()), &packedSize, reinterpret_cast<const Bytef *>(row.constData()),
             uLong(row.size()));
    packed.resize(int(packedSize));
    return PngChunks::fileOf({{"IHDR", header}, {"IDAT", packed}, {"IEND", QByteArray()}});
}

// A TIFF directory's entries: tag, type (3 short, 4 long) and value.
struct TiffEntry
{
    quint16 tag;
    quint16 type;
    quint32 value;
};

// Appends a directory of the entries and the offset of the next one (0 for none).
inline void appendDirectory(QByteArray &file, const QList<TiffEntry> &entries, quint32 next)
{
    auto put32 = [&file](quint32 v) { char b[4]; qToLittleEndian(v, b); file.append(b, 4); };
    auto put16 = [&file](quint16 v) { char b[2]; qToLittleEndian(v, b); file.append(b, 2); };
    put16(quint16(entries.size()));
    for (const TiffEntry &e : entries) {
        put16(e.tag);
        put16(e.type);
        put32(1);
        if (e.type == 3) {
            put16(quint16(e.value));
            put16(0);
        } else {
            put32(e.value);
        }
    }
    put32(next);
}

// Bytes a directory of count entries takes.
inline quint32 directoryBytes(int count)
{
    return 2 + quint32(count) * 12 + 4;
}

// A little-endian TIFF whose one directory claims width x height pixels of one bit.
inline QByteArray tiff(quint32 width, quint32 height)
{
    const quint32 dataAt = 8 + directoryBytes(9);
    const QList<TiffEntry> entries{{256, 4, width}, {257, 4, height}, {258, 3, 1},      {259, 3, 1}, {262, 3, 0},
                                   {273, 4, dataAt}, {277, 3, 1},    {278, 4, height}, {279, 4, 16}};
    QByteArray file("II\x2a\x00\x08\x00\x00\x00", 8);
    appendDirectory(file, entries, 0);
    file += QByteArray(16, '\0');
    return file;
}

// A little-endian TIFF of count directories, each a page of one white pixel: a dozen bytes of file a
// page claim a volume no archive has.
inline QByteArray manyPages(int count)
{
    QByteArray file("II\x2a\x00\x08\x00\x00\x00", 8);
    file.reserve(int(8 + quint64(count) * (directoryBytes(9) + 2)));
    for (int i = 0; i < count; ++i) {
        const quint32 data = quint32(file.size()) + directoryBytes(9);
        const quint32 next = i + 1 < count ? data + 2 : 0;
        appendDirectory(file, {{256, 4, 1}, {257, 4, 1}, {258, 3, 1}, {259, 3, 1}, {262, 3, 0}, {273, 4, data},
                               {277, 3, 1}, {278, 4, 1}, {279, 4, 1}},
                        next);
        file.append("\0\0", 2);
    }
    return file;
}

// The sound baseline JPEG with its frame claiming width x height pixels; empty when it has no
// baseline frame header.
inline QByteArray jpeg(const QByteArray &sound, quint16 width, quint16 height)
{
    const int sof = sound.indexOf(QByteArray("\xff\xc0", 2));
    if (sof < 0 || sof + 9 > sound.size())
        return QByteArray();
    QByteArray huge = sound;
    qToBigEndian(height, huge.data() + sof + 5);
    qToBigEndian(width, huge.data() + sof + 7);
    return huge;
}

} // namespace HugeClaims
