#pragma once

// PNG files put together chunk by chunk, for fixtures of exactly the chunks a case needs.
#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <zlib.h>

namespace PngChunks {

struct Chunk
{
    QByteArray type;
    QByteArray body;
};

inline QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A chunk with its length and checksum.
inline QByteArray bytesOf(const Chunk &chunk)
{
    const QByteArray typed = chunk.type + chunk.body;
    const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size())));
    return bigEndian(quint32(chunk.body.size())) + typed + bigEndian(crc);
}

// The chunks of a file in order, up to the first whose length runs past the end.
inline QList<Chunk> chunksOf(const QByteArray &png)
{
    QList<Chunk> chunks;
    for (qint64 at = 8; at + 12 <= png.size();) {
        const qint64 length = qFromBigEndian<quint32>(png.constData() + at);
        if (at + 12 + length > png.size())
            break;
        chunks.append(Chunk{png.mid(int(at) + 4, 4), png.mid(int(at) + 8, int(length))});
        at += 12 + length;
    }
    return chunks;
}

inline QByteArray fileOf(const QList<Chunk> &chunks)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    for (const Chunk &chunk : chunks)
        png += bytesOf(chunk);
    return png;
}

inline QList<Chunk> ofType(const QList<Chunk> &chunks, const QByteArray &type)
{
    QList<Chunk> found;
    for (const Chunk &chunk : chunks) {
        if (chunk.type == type)
            found.append(chunk);
    }
    return found;
}

// The resolution across and down, in metres (unit 1) or without a unit (0).
inline Chunk resolution(quint32 across, quint32 down, char unit)
{
    return Chunk{"pHYs", bigEndian(across) + bigEndian(down) + QByteArray(1, unit)};
}

// An EXIF block holding only the orientation.
inline Chunk exifOrientation(quint16 orientation)
{
    QByteArray exif = QByteArray::fromHex("4d4d002a00000008" "0001" "011200030000000100000000" "00000000");
    exif[8 + 2 + 8] = char(orientation >> 8);
    exif[8 + 2 + 9] = char(orientation & 0xff);
    return Chunk{"eXIf", exif};
}

// The file's image data split into chunks of at most size bytes.
inline QList<Chunk> dataIn(const QByteArray &data, int size)
{
    QList<Chunk> chunks;
    for (int at = 0; at < data.size(); at += size)
        chunks.append(Chunk{"IDAT", data.mid(at, size)});
    return chunks;
}

inline QByteArray imageData(const QList<Chunk> &chunks)
{
    QByteArray data;
    for (const Chunk &chunk : ofType(chunks, "IDAT"))
        data += chunk.body;
    return data;
}

// A file of the picture's header, palette and image data with the chunks given before the data.
inline QByteArray withChunks(const QByteArray &picture, const QList<Chunk> &before, int dataChunk = 1 << 30)
{
    const QList<Chunk> chunks = chunksOf(picture);
    return fileOf(ofType(chunks, "IHDR") + ofType(chunks, "PLTE") + before + dataIn(imageData(chunks), dataChunk)
                  + QList<Chunk>{Chunk{"IEND", QByteArray()}});
}

} // namespace PngChunks
