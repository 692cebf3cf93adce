#pragma once

#include <QByteArray>

#include <vector>

// The JPEG strips of a TIFF page coded again with Huffman tables made for the page: the DCT
// coefficients stay exactly as they are, so the page decodes to the same pixels as before, while
// its coded data is commonly a twentieth smaller than with the standard tables that TIFF writers
// and scanners use, which are shared by every strip through the page's JPEGTables. The new tables
// are shared the same way: they go into the page's JPEGTables and each strip stays a stream of its
// own that holds none. Safe on worker threads.
namespace JpegStrips {

struct Page
{
    quint32 width = 0;
    quint32 height = 0;
    quint32 rowsPerStrip = 0;
    // The page's JPEGTables (empty where it has none) and its strips, as the file stores them.
    QByteArray tables;
    std::vector<QByteArray> strips;
};

// Codes the strips of page again with tables of their own and replaces its tables and strips; false,
// with page untouched, where they cannot be (strips that are not baseline or that differ in
// anything but their coded data, strips not in whole rows of blocks, data libjpeg finds fault with)
// or where the page would not come out smaller.
bool optimiseHuffman(Page &page);

} // namespace JpegStrips
