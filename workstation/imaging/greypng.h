#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <vector>

// Grey and one-bit PNG pages read straight from their chunks, for the pages a document is written
// from: a bilevel page is about a megabyte of rows, which libpng, called row by row as Qt's reader
// does, inflates a row at a time on zlib's slow path. Here the image data is inflated by zlib in one
// go and the rows unfiltered into the page.
//
// Only the plainest files are taken, those whose reading cannot differ from libpng's: the files a
// scanner or ImageMagick writes for such pages, with nothing but a two-colour palette and the
// resolution beside the image data. Anything else (any other chunk, a fault anywhere, a zlib stream
// that does not end exactly with the last row) is refused, so that the caller reads the file as it
// always did. Safe on worker threads.
namespace GreyPng {

// What a plain file holds: its header, palette and resolution, and where its image data lies.
struct Plain
{
    int width = 0;
    int height = 0;
    int depth = 0;      // 1 or 8
    int colourType = 0; // 0 grey, 3 palette
    QRgb palette[2] = {};
    uint32_t pixelsPerMetre = 0; // across, as the pHYs chunk gives it in metres (the unit it has)

    struct Span
    {
        int offset;
        int size;
    };
    std::vector<Span> data; // of the IDAT chunks in order
};

// True for a PNG of grey samples of one or eight bits, or a palette of exactly two colours at one
// bit, not interlaced, whose chunks are IHDR, PLTE (palette files), one pHYs in metres before the
// image data, the IDAT chunks one after the other and IEND at the very end of the file, each with
// its checksum right; false for any other data.
bool readPlain(const QByteArray &file, Plain &plain);

// The page of a plain file as Qt's reader gives it (Mono with its two colours, grey ones inverted
// to white and black as Qt has them, or Grayscale8); false, with page untouched, when the image
// data does not inflate to exactly the rows (zlib's window less than the largest, a fault in the
// stream, its checksum, bytes after it, a filter unknown).
bool decode(const QByteArray &file, const Plain &plain, QImage &page);

} // namespace GreyPng
