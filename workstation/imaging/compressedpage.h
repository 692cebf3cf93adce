#pragma once

#include <QByteArray>
#include <QSize>
#include <QVector>

#include <opencv2/core.hpp>

#include <cstddef>

// A page picture kept losslessly compressed in memory, as the undo and redo stacks of the editor
// hold them: an A4 colour page is about 26 MB raw, a few MB here. Each row is stored as the
// difference to the pixel on its left, which turns the slow shading of paper and photographs into
// small numbers, and bands of rows are compressed side by side with zstd.
//
// A value type: copies share the compressed bytes. toMat() gives back exactly the pixels given.
// The page's resolution (dots per inch across and down) is kept beside them when given: a quarter
// turn swaps it, so undoing one brings the resolution back with the pixels.
class CompressedPage
{
public:
    CompressedPage() = default;
    explicit CompressedPage(const cv::Mat &page, QSize resolution = QSize());

    // The resolution given with the page; not valid when none was.
    QSize resolution() const { return m_resolution; }

    // A new matrix with the pixels, type and size of the page given; empty for an empty page.
    cv::Mat toMat() const;

    bool isEmpty() const { return m_rows == 0 || m_cols == 0; }
    cv::Size size() const { return cv::Size(m_cols, m_rows); }
    // The memory the page takes while held.
    std::size_t compressedBytes() const;

private:
    int m_rows = 0;
    int m_cols = 0;
    int m_type = 0;
    QSize m_resolution;
    QVector<QByteArray> m_bands;
    QVector<bool> m_plainBands;
};
