#pragma once

#include <QByteArray>

#include <cstddef>
#include <memory>
#include <vector>

// TIFF strips compressed with LZW, written here rather than through libtiff's codec: the same codes
// byte for byte as libtiff writes for the same samples (a clear code first, the code widths raised
// one code early as TIFF readers expect, the table begun again when it fills or when the ratio of
// samples to code bits stops improving, end of information last), in well under half its time on
// scanned pages, where the codec takes most of a merge that compresses pages again. Most of the gain
// is in runs of zeros, which the horizontal predictor makes of blank paper and even colour: they are
// followed along the table's chain of zero strings instead of looking up each sample. Safe on worker
// threads (each encoder is its own).
namespace LzwStrips {

// The coder of one strip at a time; holds its table (about 70 KB) and a buffer of one strip and a
// half from strip to strip.
class Encoder
{
public:
    Encoder();
    ~Encoder();
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;

    // The strip of bytes coded whole, as one strip of a TIFF file stores it.
    QByteArray encode(const unsigned char *samples, size_t bytes);

private:
    struct Table;
    std::unique_ptr<Table> m_table;
};

// Horizontal differencing of a row of eight-bit samples (TIFF's predictor 2): each sample less the
// one of the pixel before it, the first pixel as it is. The row is read from in and written to out.
void difference(const unsigned char *in, unsigned char *out, size_t rowBytes, int samplesPerPixel);

// The strips of a page of eight-bit samples, its rows handed on one at a time: each strip is coded
// as soon as its rows are in, with the horizontal predictor where asked.
class PageStrips
{
public:
    PageStrips(size_t rowBytes, int samplesPerPixel, int height, int rowsPerStrip, bool predictor);

    // The next row; it is only read.
    void addRow(const unsigned char *row);
    // Every strip, once every row is in.
    std::vector<QByteArray> takeStrips();

private:
    void finishStrip();

    Encoder m_encoder;
    size_t m_rowBytes;
    int m_samplesPerPixel;
    int m_height;
    int m_rowsPerStrip;
    bool m_predictor;
    int m_rows = 0;      // rows handed on so far
    int m_inStrip = 0;   // of them in the strip being gathered
    std::vector<unsigned char> m_strip;
    std::vector<QByteArray> m_strips;
};

} // namespace LzwStrips
