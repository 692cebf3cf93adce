#pragma once

#include <QByteArray>

#include <vector>

// The JPEG strips of a TIFF page coded again with Huffman tables made for the page: every strip
// keeps its symbols (its DCT coefficients exactly, so the page decodes to the same pixels, strip by
// strip as before) and only their codes change, commonly a seventh fewer bytes than the standard
// tables that TIFF writers and scanners code with. The new tables are shared as the old ones were,
// through the page's JPEGTables; each strip stays a stream of its own that holds none. The symbols
// are read and written straight from the coded data, without the coefficients being formed: a few
// milliseconds a page. Safe on worker threads.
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
// with page untouched, where they cannot be (strips that are not one baseline scan of all their
// components, strips with tables, restarts or other markers of their own, strips whose frames
// differ in anything but their height, data that does not decode as its frame says) or where the
// page would not come out smaller.
bool optimiseHuffman(Page &page);

} // namespace JpegStrips
