#pragma once

#include "imagerecords.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

namespace PageFormats {
class RowTarget;
}

// The one reader of page files: every page the workstation takes from a file (to write it into a
// document, edit, check, measure or show it) comes through here. Opening a file tells its format by
// its content, never by its name, and reads the header of every page: a file claiming more pixels
// on a page, or more pages, than an archive volume has is refused before anything is decoded.
// Pages are then decoded one at a time, whole or row by row, and a page is judged by decoding it:
// any error or warning of its decoder (libjpeg, libpng, libtiff) fails it, at once, so that a page
// cut short or damaged never comes out filled in with grey or black. Every report goes to the one
// decoder object or open that made it (libjpeg's and libpng's error managers, libtiff's handlers of
// the open), so nothing another library sets for the whole process (libtiff's process-wide
// handlers, which the OCR engine's start and ImageMagick replace) can change what is judged here.
//
// A PageFile is used by one thread at a time. Copies share what was read at the opening and decode
// on their own, so the pages of one file can be decoded on several threads at once, a copy each.
class PageFile
{
public:
    enum class Format { Unknown, Jpeg, Png, Tiff, Bmp };
    enum class Colour { Bilevel, Grey, Palette, Rgb, Cmyk };

    // What the header of one page says; nothing is decoded for it.
    struct Facts
    {
        int width = 0;
        int height = 0;
        // Dots per inch as ImageMagick reports the file's resolution (a resolution per centimetre,
        // as PNG and BMP store it, comes as the whole dots per inch meant); 0 where the file gives none.
        double xDpi = 0;
        double yDpi = 0;
        // TIFF and EXIF numbering (1 top-left ... 8 left-bottom); 0 where the file gives none.
        int orientation = 0;
        Colour colour = Colour::Rgb;
        int bitsPerSample = 8; // as stored; of the indices for a palette
        bool alpha = false;
        // A palette of greys alone; of black and white alone.
        bool greyPalette = false;
        bool blackAndWhitePalette = false;
        // The TIFF compression of the page (libtiff's numbers); 0 for other formats.
        int tiffCompression = 0;
        // Where a TIFF page's directory lies, so that a copy finds it again without listing.
        quint64 tiffDirectory = 0;
        // The rows of a TIFF page's strips; 0 for a tiled page and for other formats.
        int tiffRowsPerStrip = 0;
        // A JPEG's chroma sampling as ImageMagick names it ("2x2,1x1,1x1"); empty for other formats.
        QByteArray jpegSampling;
        // The format read gives the page's pixels in.
        QImage::Format format = QImage::Format_RGB888;
    };

    // Opens path and reads what every page's header says. A file that cannot be read, whose
    // content is no page format this reader knows (JPEG, PNG, TIFF, BMP), or that is beyond the
    // limits is not open; error() says why.
    explicit PageFile(const QString &path);
    // A picture already in memory (inside a document); name stands for it in what the operator is
    // told.
    PageFile(const QByteArray &bytes, const QString &name);
    PageFile(const PageFile &other);
    PageFile &operator=(const PageFile &other);
    ~PageFile();

    bool isOpen() const;
    QString path() const;
    Format format() const;
    // As ImageMagick names the format ("JPEG", "PNG", "TIFF", "BMP"); empty when not open.
    QString formatName() const;
    int pageCount() const;
    // Of page index (0 is the first) of an open file.
    const Facts &facts(int index) const;
    QSize size(int index) const;
    // The file's bytes as they were read and judged, for JPEG, PNG and BMP files (their pages are
    // decoded from these); empty for a TIFF, whose pages are read from the file as they are decoded.
    QByteArray bytes() const;

    // For a JPEG, the quality ImageMagick estimates from its tables (92, ImageMagick's own, when it
    // finds none); 0 for other formats.
    int jpegQuality() const;

    // Decodes page index whole. The image is Format_Mono (bilevel, with its colour table),
    // Grayscale8, Grayscale16, RGB888, RGBA8888, RGBX64 or RGBA64, as the page is stored (a
    // palette is applied; CMYK becomes RGB as ImageMagick converts it); pixels are as stored, not
    // turned by the orientation, and the resolution in dots per metre is set. With storage, the
    // pixels live there (reused from page to page): the image is valid while storage is neither
    // changed nor freed. False, with out untouched and error() set, when the page does not decode
    // whole.
    bool read(int index, QImage &out, std::vector<uchar> *storage = nullptr);
    // Decodes page index at a reduced size, 1/denominator (2, 4 or 8) of each side rounded up, as a
    // Grayscale8 page (grey and bilevel pages) or an RGB888 one (transparent parts on white): a
    // JPEG by libjpeg's own scaling, any other page row by row, each square of pixels averaged,
    // never held whole. Judged as read judges the whole page.
    bool readReduced(int index, int denominator, QImage &out);
    // Decodes page index row by row, never holding it whole: start is told the size and the
    // format of the rows (as read gives them) before the first, row gets each in order. False as
    // soon as start or row is, or when the page does not decode whole, which may show only after
    // the last row (so nothing made of the rows may count before this returns true).
    using RowStart = std::function<bool(int width, int height, QImage::Format format)>;
    // The row is the sink's to work on (an encoder may change it in place) until it returns.
    using RowSink = std::function<bool(uchar *row, int y)>;
    bool readRows(int index, const RowStart &start, const RowSink &row);
    // Decodes page index without keeping its pixels: true when it decodes whole. A JPEG is judged
    // by its coded data alone (every coefficient read), which is all decoding could fault.
    bool check(int index);

    // The stored form of a TIFF page, for a writer that copies the page as it is instead of decoding
    // and encoding it again: the tags its strips decode by, and the strips as they are stored.
    struct StoredTiffPage
    {
        quint32 width = 0;
        quint32 height = 0;
        quint32 rowsPerStrip = 0;
        quint16 compression = 1;     // libtiff's numbers
        quint16 bitsPerSample = 1;
        quint16 samplesPerPixel = 1;
        quint16 photometric = 0;
        quint16 fillOrder = 1;
        quint16 predictor = 1;
        quint32 group3Options = 0;
        quint32 group4Options = 0;
        quint16 yCbCrSubsampling[2] = {2, 2};
        quint16 yCbCrPositioning = 1;
        QVector<float> referenceBlackWhite; // six values, or none where the file gives none
        QByteArray jpegTables;
        std::vector<QByteArray> strips;
    };
    // Page index of a TIFF in its stored form, once this PageFile has judged the page sound (read,
    // readRows or check returned true for it, so that a damaged page is never copied). Only pages
    // in strips of one plane are given: bilevel or eight-bit grey, or eight-bit RGB (YCbCr in
    // JPEG), without further samples, compressed with none, LZW, Deflate, PackBits, JPEG or CCITT
    // Group 3 or 4. False for any other page and for other formats.
    bool storedTiffPage(int index, StoredTiffPage &page);

    // Why the file was not opened or the last page failed: the reason alone ("图像已损坏"), and the
    // sentence the operator is told, naming the file.
    QString reason() const;
    QString error() const;

    // What the operator is told of a page of a document that could not be read: the page (1 for
    // the first of the document), its file and, when known, why. Every writer says it so.
    static QString unreadablePage(int pageNumber, const QString &path, const QString &why = QString());

    // The metadata record of a page as ImageMagick reports it from the file's header (type,
    // channels and depth in its terms).
    stImageInfo info(int index) const;

    // A decoded page in eight bits a sample: bilevel pages stay one-bit (Format_Mono, 1 for white),
    // grey ones Grayscale8, every other RGB888, with transparent parts on white paper as they look
    // (as ImageMagick lays them over white). The page itself when it is in such a format already.
    static QImage eightBit(QImage page);

    // A decoded picture to be drawn with QPainter: transparent parts kept (ARGB32), anything else
    // as eightBit gives it.
    static QImage drawable(QImage page);

    // The page as it is shown: turned and mirrored as its orientation says (a copy), its dots per
    // metre swapped with its axes by a quarter turn.
    static QImage upright(const QImage &page, int orientation);

private:
    struct Opened;
    struct Decoder;
    bool fail(const QString &reason);
    // Lists the pages of the file just opened, refusing it beyond the limits.
    void list(Opened *opened);
    bool decodeInto(int index, PageFormats::RowTarget &target);
    Decoder *decoder();

    std::shared_ptr<const Opened> m_opened;
    std::unique_ptr<Decoder> m_decoder;
    QString m_reason;
    QString m_error;
};
