/*
 * Packs a page by cutting it into bands of rows, replacing each pixel by its difference to the one
 * on its left and compressing the bands in parallel; toMat() runs the steps backwards. Both ways
 * work out the bands from the row count, so a band's index must mean the same rows in each. A band
 * that zstd refuses is kept uncompressed, with a flag beside it.
 */
#include "compressedpage.h"

#include <QDebug>
#include <QtConcurrent>

#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

// Fast enough to keep up with an edit per key stroke; the row differences carry most of the gain.
const int compressionLevel = 1;
// Rows per band: enough bands for the cores, each large enough to compress well.
const int bandRows = 256;

struct Band
{
    int firstRow;
    int rows;
};

struct PackedBand
{
    QByteArray bytes;
    bool plain = false; // zstd refused the band: kept as it is, so the page always comes back
};

// The last band takes what is left: 600 rows give bands of 256, 256 and 88.
QVector<Band> bandsOf(int rows)
{
    QVector<Band> bands;
    for (int first = 0; first < rows; first += bandRows)
        bands.append({first, std::min(bandRows, rows - first)});
    return bands;
}

// Row bytes minus the same channel of the pixel on the left (bytes wrap around).
void differenceRow(const uchar *row, uchar *out, std::size_t bytes, std::size_t step)
{
    // The first pixel has no left neighbour and is kept as it is, which gives undifferenceRow its
    // starting value.
    std::memcpy(out, row, std::min(step, bytes));
    for (std::size_t i = step; i < bytes; ++i)
        out[i] = uchar(row[i] - row[i - step]);
}

// Goes left to right in place, since each step adds the neighbour already restored: with one
// channel, 250, 3, 5 becomes 250, 253, 2, as 258 wraps to 2.
void undifferenceRow(uchar *row, std::size_t bytes, std::size_t step)
{
    for (std::size_t i = step; i < bytes; ++i)
        row[i] = uchar(row[i] + row[i - step]);
}

} // namespace

CompressedPage::CompressedPage(const cv::Mat &page, QSize resolution)
    : m_resolution(resolution)
{
    // An empty page keeps its resolution but no rows, which isEmpty() then reports.
    if (page.empty())
        return;
    m_rows = page.rows;
    m_cols = page.cols;
    m_type = page.type();
    const std::size_t rowBytes = std::size_t(page.cols) * page.elemSize();
    const std::size_t pixelBytes = page.elemSize1() * std::size_t(page.channels());
    const cv::Mat source = page;
    const auto compressBand = [&source, rowBytes, pixelBytes](const Band &band) {
        QByteArray plain(int(rowBytes * std::size_t(band.rows)), Qt::Uninitialized);
        for (int r = 0; r < band.rows; ++r)
            differenceRow(source.ptr(band.firstRow + r), reinterpret_cast<uchar *>(plain.data()) + rowBytes * std::size_t(r),
                          rowBytes, pixelBytes);
        // Room for the worst case, so that compression cannot fail for lack of space.
        QByteArray packed(int(ZSTD_compressBound(std::size_t(plain.size()))), Qt::Uninitialized);
        const std::size_t written = ZSTD_compress(packed.data(), std::size_t(packed.size()), plain.constData(),
                                                  std::size_t(plain.size()), compressionLevel);
        if (ZSTD_isError(written)) {
            qWarning() << "page band not compressed" << ZSTD_getErrorName(written);
            return PackedBand{plain, true};
        }
        packed.resize(int(written));
        // resize() keeps the large buffer; squeeze() gives the spare memory back.
        packed.squeeze();
        return PackedBand{packed, false};
    };
    const QVector<Band> bands = bandsOf(m_rows);
    // Sized beforehand, so that each task writes a slot of its own and needs no lock.
    QVector<PackedBand> packed(bands.size());
    QVector<int> indexes(bands.size());
    std::iota(indexes.begin(), indexes.end(), 0);
    QtConcurrent::blockingMap(indexes, [&](int index) { packed[index] = compressBand(bands.at(index)); });
    for (const PackedBand &band : packed) {
        m_bands.append(band.bytes);
        m_plainBands.append(band.plain);
    }
}

cv::Mat CompressedPage::toMat() const
{
    if (isEmpty())
        return cv::Mat();
    cv::Mat page(m_rows, m_cols, m_type);
    const std::size_t rowBytes = std::size_t(page.cols) * page.elemSize();
    const std::size_t pixelBytes = page.elemSize1() * std::size_t(page.channels());
    const QVector<Band> bands = bandsOf(m_rows);
    QVector<int> indexes(bands.size());
    std::iota(indexes.begin(), indexes.end(), 0);
    QtConcurrent::blockingMap(indexes, [&](int index) {
        const Band &band = bands.at(index);
        const QByteArray &packed = m_bands.at(index);
        const std::size_t plainBytes = rowBytes * std::size_t(band.rows);
        // Rows of a matrix made here lie one after the other.
        uchar *out = page.ptr(band.firstRow);
        if (m_plainBands.at(index))
            std::memcpy(out, packed.constData(), plainBytes);
        else
            ZSTD_decompress(out, plainBytes, packed.constData(), std::size_t(packed.size()));
        // A plain band also holds differences, so both kinds need this.
        for (int r = 0; r < band.rows; ++r)
            undifferenceRow(out + rowBytes * std::size_t(r), rowBytes, pixelBytes);
    });
    return page;
}

std::size_t CompressedPage::compressedBytes() const
{
    std::size_t bytes = 0;
    for (const QByteArray &band : m_bands)
        bytes += std::size_t(band.size());
    return bytes;
}
