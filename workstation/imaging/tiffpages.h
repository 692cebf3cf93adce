#pragma once

#include "pageencoder.h"

#include <QImage>
#include <QString>

#include <tiffio.h>

namespace vorn {

// How one page becomes a TIFF directory.
struct TiffPageLayout
{
    PageCompression compression = PageCompression::None;
    int jpegQuality = -1; // 1..100; -1 leaves libtiff's default
    // Pages of a multi-page file are marked as such and numbered.
    bool multiPage = false;
    int pageIndex = 0;
    // JPEG pages in colour are stored as YCbCr with halved chroma (about half the size of RGB
    // samples); otherwise as RGB, as the scan server has always written them.
    bool yCbCr = false;
    // TIFF orientation (1 top-left ... 8 left-bottom); 0 writes none.
    int orientation = 0;
    // The rows of the strips the page came in, kept for a page compressed without loss where they
    // hold 8 KB of samples or more (the strips as the scanner or program chose them); otherwise,
    // and with 0, the writer's strips of about 128 KB of samples.
    int stripRows = 0;
};

// libtiff's number of the compression.
uint16_t tiffCompression(PageCompression compression);

// Images keep their resolution in whole dots per metre; scanners work in whole dots per inch.
double dotsPerInch(int dotsPerMeter);

// A black-and-white copy whose set bits are black, as fax-compressed TIFF pages store them.
QImage blackOnes(const QImage &page);

// Grey or colour pages in the layout the TIFF writer takes; one-bit pages stay one-bit.
QImage normalisedPage(const QImage &page);

// Writes a normalised page (Mono with black ones, Grayscale8 or RGB888) as the next directory.
bool writeTiffPage(TIFF *tif, QImage page, const TiffPageLayout &layout);

// Opens a TIFF with report handlers of its own open, which keep libtiff's reports on a damaged file
// out of the handlers of the whole process (see TiffReports). Each report raises *reported when it
// is given. Null when the file cannot be opened.
TIFF *openTiffQuietly(const QString &path, const char *mode, bool *reported = nullptr);

// Whether every strip of the current directory of a TIFF opened by openTiffQuietly (with reported)
// reads back and decodes without a report: a page the file holds whole.
bool tiffDirectoryDecodes(TIFF *in, bool *reported);

// Sets the current directory of in as the next directory of out as it is stored: its image tags and
// its strips as they are compressed, so the page is not encoded a second time; it is marked as page
// pageIndex of pageCount (0: not known). The caller writes the directory.
bool copyTiffDirectory(TIFF *in, TIFF *out, int pageIndex, int pageCount);

// Rows of each strip of a page compressed without loss, whose rows take rowBytes bytes, as
// setTiffPageFields gives them: the rows of the strips it came in (layout.stripRows) where they hold
// 8 KB or more, otherwise about 128 KB of samples; never more than the page's rows.
uint32_t losslessStripRows(qint64 rowBytes, uint32_t height, const TiffPageLayout &layout);

// The tags of the next directory for a page of that size, normalised format and resolution, as
// writeTiffPage sets them: its rows follow with TIFFWriteScanline, then TIFFWriteDirectory. For
// pages whose rows are made while they are written, never held whole.
void setTiffPageFields(TIFF *tif, uint32_t width, uint32_t height, QImage::Format format, int dotsPerMeterX,
                       int dotsPerMeterY, const TiffPageLayout &layout);

} // namespace vorn
