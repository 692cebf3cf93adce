#pragma once

#include <QByteArray>
#include <QImage>

#include <memory>

namespace vorn {

// Encodes one page into a JPEG file in memory while its lines come, so that a scanned sheet can be
// encoded straight from the lines the scanner delivers, while they are still in the cache. The
// lines are 8-bit grey or RGB samples. The file is baseline JPEG at the quality (-1: libjpeg's
// default, 75) and carries the page's resolution in its JFIF header, in dots per inch or per
// centimetre, whichever the dots per metre fit better (as Qt's own JPEG writer stores them).
class JpegPageEncoder
{
public:
    JpegPageEncoder();
    ~JpegPageEncoder();
    JpegPageEncoder(const JpegPageEncoder &) = delete;
    JpegPageEncoder &operator=(const JpegPageEncoder &) = delete;

    // Starts a page of width x height pixels of channels samples (1 grey, 3 RGB); a dots per metre
    // of 0 leaves the resolution unknown. False when the page cannot be encoded.
    bool begin(int width, int height, int channels, int dotsPerMeterX, int dotsPerMeterY, int quality);
    // The page's next count lines, each bytesPerLine after the one before. Lines past the page's
    // height are ignored.
    void addLines(const uchar *lines, int count, qsizetype bytesPerLine);
    // The lines given so far.
    int linesAdded() const;
    // Completes the page: lines not given (a sheet that ended early) are white. False when any
    // step failed.
    bool finish();
    // The JPEG file of the page finish() completed. Valid until the next begin(), which writes the
    // next page into the same memory: a feeder run does not map fresh memory for every sheet.
    const QByteArray &jpeg() const;
    // Hands the JPEG file over, leaving the encoder without memory for the next page.
    QByteArray takeJpeg();
    // Memory (of a file taken before, no longer needed) for the next page to be written into.
    void reuse(QByteArray &&memory);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// A page (Grayscale8 or RGB888; Mono pages as grey, other formats as RGB) as one JPEG file, as
// JpegPageEncoder writes it, with the page's resolution.
bool encodeJpegPage(const QImage &page, int quality, QByteArray *jpeg);

} // namespace vorn
