#pragma once
// The page reader's decoders, one per format, behind PageFile. Each reports every error and
// warning of its library to the decoder object of the one call (libjpeg's error manager, libpng's
// error functions, libtiff's handlers of the open) and stops at the first: damage is never filled
// in.

#include "pagefile.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVector>

#include <functional>
#include <vector>

namespace PageFormats {

using Facts = PageFile::Facts;
using Colour = PageFile::Colour;

// What the operator is told a page is when its decoder faults it.
QString damaged();

// Where a decoder puts the rows of a page. start is told the size and the format of the rows
// (Mono rows hold one bit a pixel, 1 for white); line gives the memory for row y, which is complete
// once done(y) has been called. The decoders call these between their library's calls and keep
// nothing across them that needs destroying (libjpeg's and libpng's errors jump out).
class RowTarget
{
public:
    virtual ~RowTarget() = default;
    virtual bool start(int width, int height, QImage::Format format) = 0;
    virtual uchar *line(int y) = 0;
    virtual bool done(int y) = 0;
};

// Bytes a row of the format holds.
int rowBytes(int width, QImage::Format format);

// The format the rows of a page come in, from what its header says (Facts::format).
QImage::Format rowFormat(const Facts &facts);

// A palette as 8-bit red, green, blue and alpha entries.
struct Palette
{
    QVector<QRgb> colours;
    bool grey() const;
    bool blackAndWhite() const;
};
// Expands indices (8-bit each) of a palette into a row of the format rowFormat gives for it.
void applyPalette(const uchar *indices, int width, const Palette &palette, QImage::Format format, uchar *row);

// CMYK samples as stored (Adobe's inverted ones for JPEG) to RGB as ImageMagick converts them.
void cmykToRgb(const uchar *cmyk, int width, bool inverted, uchar *rgb);

// The value of an EXIF orientation tag inside the TIFF structure of an Exif block (after "Exif\0\0");
// 0 when there is none.
int exifOrientation(const uchar *tiff, size_t size);

// ---------------------------------------------------------------- JPEG
bool jpegFacts(const QByteArray &bytes, Facts &facts, QString &reason);
// At 1/denominator of each side (1, 2, 4 or 8), by libjpeg's scaling.
bool jpegDecode(const QByteArray &bytes, RowTarget &target, QString &reason, int denominator = 1);
bool jpegCheck(const QByteArray &bytes, QString &reason);

// ---------------------------------------------------------------- PNG
bool pngFacts(const QByteArray &bytes, Facts &facts, QString &reason);
bool pngDecode(const QByteArray &bytes, RowTarget &target, QString &reason);

// ---------------------------------------------------------------- BMP
bool bmpFacts(const QByteArray &bytes, Facts &facts, QString &reason);
bool bmpDecode(const QByteArray &bytes, RowTarget &target, QString &reason);

// ---------------------------------------------------------------- TIFF
// Bytes in memory that libtiff reads (a picture inside a document), and where it reads.
struct TiffMemory
{
    QByteArray bytes;
    qint64 position = 0;
};
// A file libtiff reads through a descriptor it shares with other opens of the same file (each reads
// at its own position, never moving the descriptor's), so that every open reads the very file that
// was judged when it was first opened, whatever its name leads to later.
struct TiffOnDisk
{
    int fd = -1;
    qint64 position = 0;
};

// The tags of a directory that decide how its page decodes.
struct TiffLayout;

// An open TIFF whose every report goes to handlers of this open alone.
class TiffFile
{
public:
    TiffFile() = default;
    ~TiffFile();
    TiffFile(const TiffFile &) = delete;
    TiffFile &operator=(const TiffFile &) = delete;

    // Opens the file open as fd (or bytes in memory); either must outlive this. False with reason set.
    bool open(int fd, QString &reason);
    bool open(const QByteArray &bytes, QString &reason);
    // Every page's facts, at most limit of them (one more is counted to tell that there are more).
    bool list(std::vector<Facts> &pages, int limit, QString &reason);
    bool decode(const Facts &facts, RowTarget &target, QString &reason);
    // The page's tags and strips as stored (see PageFile::storedTiffPage); false for a page stored
    // in any other way, or whose strips cannot be read whole.
    bool stored(const Facts &facts, PageFile::StoredTiffPage &page, QString &reason);

    // What the open's handlers were told.
    void noteError(const char *module, const char *message);
    void noteWarning(const char *module, const char *message);

    // Rows of a band of the page, as stored, starting at row first.
    using BandSink = std::function<bool(const uchar *band, int first, int rows)>;

private:
    bool opened(void *tiff, QString &reason);
    bool decodeTiles(const TiffLayout &layout, qint64 stored, const BandSink &putBand, QString &reason);
    bool jumpTo(const Facts &facts, QString &reason);

    void *m_tiff = nullptr;
    TiffMemory m_memory;
    TiffOnDisk m_disk;
    int m_errors = 0;
    int m_warnings = 0;
    bool m_decoding = false;
    QString m_lastReport;
};

} // namespace PageFormats
