// The page reader against ImageMagick, which read every page before it: for pages of every kind an
// archive meets (JPEG, PNG, TIFF and BMP in their colour types, depths, compressions and
// resolution units), the reader's header facts are the ones ImageMagick's ping reported, and its
// decoded pixels the ones ImageMagick decodes.
#include "imagemagickhelper.h"
#include "pagefile.h"
#include "pngchunks.h"
#include "testtools.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <Magick++.h>

#include <zlib.h>

#include <cstdlib>

namespace {

// A one-bit PNG made here byte by byte: rows of bits from a hash (1 for white in the page read),
// each filtered with the filter of its row, deflated by zlib with the window given, the image data
// in chunks of at most dataChunk bytes.
struct OneBitPng
{
    int width = 0;
    int height = 0;
    bool palette = false;   // of black and white, in the order whiteFirst says; else grey
    bool whiteFirst = false;
    // Taken round and round by filtered(), where row y uses entry y % size, so the list must hold
    // at least one entry. With {0, 1, 2, 3, 4}, row 7 takes filter 2.
    QVector<int> filters;   // of each row in turn
    // The window as zlib counts it, a power of two: 15 is 32 KB, 10 is 1 KB.
    int windowBits = 15;
    int dataChunk = 1 << 30;

    // Rounded up to whole bytes: 203 pixels take 26 bytes with 5 bits of padding, 61 pixels take 8
    // bytes with 3.
    int stride() const { return (width + 7) / 8; }
    // The bits of row y as the page read gives them (1 for white), the padding bits clear.
    QByteArray bitsOf(int y) const
    {
        // Starts all zero, so a black pixel needs no write and the padding bits stay clear, which
        // the tests rely on when they compare whole rows.
        QByteArray row(stride(), '\0');
        for (int x = 0; x < width; ++x) {
            // The same x and y give the same bit each time, so a test can call bitsOf() again for
            // the expected row instead of keeping the page. The unsigned products wrap, which is
            // harmless in a hash. At x = 0, y = 0 the hash is 0 and 0 % 3 is 0, so the top left
            // pixel is black.
            const quint32 hash = quint32(x / 3 * 2654435761u) ^ quint32(y / 2 * 40503u) ^ quint32(x * y);
            if ((hash >> 7) % 3 != 0)
                row[x / 8] = char(uchar(row.at(x / 8)) | (0x80 >> (x % 8)));
        }
        return row;
    }
    // The rows as stored, each behind its filter byte, before they are deflated.
    QByteArray filtered() const
    {
        QByteArray data;
        // PNG takes the row above the first as zeroes, so the up, average and Paeth filters work
        // on row 0 without a case of their own.
        QByteArray above(stride(), '\0');
        for (int y = 0; y < height; ++y) {
            QByteArray row = bitsOf(y);
            // With white as entry 0 of the palette, a white pixel is stored as 0, so the bits are
            // turned over before filtering. The padding bits turn to 1 with them, so a reader sees
            // padding that is not clear in the file.
            if (palette && whiteFirst) {
                for (int i = 0; i < row.size(); ++i)
                    row[i] = char(~row.at(i));
            }
            const int filter = filters.at(y % filters.size());
            data += char(filter);
            for (int x = 0; x < row.size(); ++x) {
                // Pixels are smaller than a byte here, so PNG's filters look one whole byte to the
                // left: a is the byte before, b the one above, c the one above and before. All
                // three are unfiltered values, and those left of the row count as 0.
                const int a = x ? uchar(row.at(x - 1)) : 0;
                const int b = uchar(above.at(x));
                const int c = x ? uchar(above.at(x - 1)) : 0;
                // Distances of a, b and c from the Paeth estimate a + b - c, with the common terms
                // cancelled. For a = 10, b = 20, c = 10 the estimate is 20 and the distances are
                // 10, 0 and 10, so b is the prediction.
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                // Ties in the Paeth case go to a, then b, then c. The PNG format fixes that order,
                // and a reader undoing the filter has to choose the same byte.
                const int predicted = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2
                                      : filter == 4 ? (pa <= pb && pa <= pc ? a : pb <= pc ? b : c) : 0;
                // The difference is kept modulo 256: a byte of 3 predicted as 5 is stored as 254,
                // and the reader's 254 + 5 wraps back to 3.
                data += char(uchar(row.at(x)) - predicted);
            }
            // The next row is predicted from this row before filtering but after any turning over,
            // which is what a reader has in hand once it has undone this row.
            above = row;
        }
        return data;
    }
    static QByteArray deflated(const QByteArray &data, int windowBits)
    {
        z_stream stream{};
        // A positive window size makes zlib write its own header and closing check value around
        // the data, the form PNG asks for in its image data.
        deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
        // Room for the worst case, so the one deflate() call with Z_FINISH below can end the
        // stream without a loop. The bound depends on the settings of the stream, so it is asked
        // for after the init.
        QByteArray out(int(deflateBound(&stream, uLong(data.size()))), '\0');
        // The cast only satisfies zlib's pointer type; deflate() reads its input and does not
        // write to it.
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
        stream.avail_in = uInt(data.size());
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = uInt(out.size());
        deflate(&stream, Z_FINISH);
        // The bound is larger than what was written; bytes left behind the stream would become
        // part of the image data.
        out.resize(int(stream.total_out));
        deflateEnd(&stream);
        return out;
    }
    QByteArray header() const
    {
        // After the two sides come the bit depth (1), the colour type (3 for a palette, 0 for
        // grey), then compression, filter method and interlacing, all 0.
        return PngChunks::bigEndian(quint32(width)) + PngChunks::bigEndian(quint32(height))
               + QByteArray::fromHex(palette ? "0103000000" : "0100000000");
    }
    // The file, with the image data given (deflated rows as made here by default).
    QList<PngChunks::Chunk> chunks(const QByteArray &data) const
    {
        // The order matters to PNG: the header first, a palette before the image data, the end
        // chunk last. The damage tests pass their own deflated data here and so get a file that is
        // otherwise well formed.
        QList<PngChunks::Chunk> made{{"IHDR", header()}};
        if (palette)
            made.append({"PLTE", whiteFirst ? QByteArray::fromHex("ffffff000000") : QByteArray::fromHex("000000ffffff")});
        made += PngChunks::dataIn(data, dataChunk);
        made.append({"IEND", QByteArray()});
        return made;
    }
    QByteArray file() const { return PngChunks::fileOf(chunks(deflated(filtered(), windowBits))); }
};

// What ImageMagick's ping reported of a file, as the metadata routine took it.
stImageInfo pingedInfo(const QString &path)
{
    stImageInfo info;
    Magick::Image image;
    // One scene is enough, since the facts compared are those of the first page.
    image.subRange(1);
    image.ping(path.toStdString());
    // Doubles as a flag: 2.54 turns dots per centimetre into dots per inch, and 0 means the number
    // is taken as it stands.
    const double units = image.resolutionUnits() == Magick::PixelsPerCentimeterResolution ? 2.54 : 0;
    // 118 per centimetre gives 299.72 and rounds to 300. Without that conversion the value is cut
    // to a whole number, not rounded.
    info.xResolution = units > 0 ? qRound(image.xResolution() * units) : int(image.xResolution());
    info.yResolution = units > 0 ? qRound(image.yResolution() * units) : int(image.yResolution());
    info.width = int(image.columns());
    info.height = int(image.rows());
    // For a grey PNG the depth comes from the file's own header and not from the depth ImageMagick
    // gives the image. In other formats the attribute is empty, so the comparison fails and
    // image.depth() is used.
    const bool greyPng = image.attribute("png:IHDR.color-type-orig") == "0";
    const int pngDepth = QByteArray::fromStdString(image.attribute("png:IHDR.bit-depth-orig")).toInt();
    info.depth = greyPng && pngDepth > 0 ? pngDepth : int(image.depth());
    Magick::ImageType type = image.type();
    const bool matte = image.matte();
    // The order of these cases decides the type: a depth of one bit makes the page bilevel before
    // its colour space is looked at, and the palette and true colour cases are reached only when
    // the space is neither grey nor CMYK.
    if (info.depth == 1)
        type = Magick::BilevelType;
    else if (image.colorSpace() == Magick::GRAYColorspace)
        type = matte ? Magick::GrayscaleMatteType : Magick::GrayscaleType;
    else if (image.colorSpace() == Magick::CMYKColorspace)
        type = matte ? Magick::ColorSeparationMatteType : Magick::ColorSeparationType;
    else if (matte && type == Magick::TrueColorType)
        type = Magick::TrueColorMatteType;
    else if (matte && type == Magick::PaletteType)
        type = Magick::PaletteMatteType;
    // A palette of greys alone made a grey page; it takes the colours, which a ping does not read.
    if (type == Magick::PaletteType || type == Magick::PaletteMatteType) {
        Magick::Image whole;
        whole.read(path.toStdString());
        const MagickCore::Image *core = whole.constImage();
        // Without a colour map there is nothing to judge, so the page keeps its palette type.
        bool greys = core->colors > 0 && core->colormap;
        // Stops at the first entry whose red, green and blue differ; one such colour keeps the
        // page a palette page.
        for (size_t i = 0; greys && i < core->colors; ++i)
            greys = core->colormap[i].red == core->colormap[i].green && core->colormap[i].green == core->colormap[i].blue;
        if (greys)
            type = type == Magick::PaletteType ? Magick::GrayscaleType : Magick::GrayscaleMatteType;
    }
    info.type = int(type);
    info.orientation = int(image.orientation());
    return info;
}

// The pixels ImageMagick decodes, as eight-bit RGBA.
QImage magickPixels(const QString &path, int index)
{
    Magick::Image image;
    // The index in brackets is ImageMagick's way of choosing one page of a file, counted from 0.
    image.read(path.toStdString() + "[" + std::to_string(index) + "]");
    // Must come before the write below, which asks for red, green and blue: a CMYK page has to be
    // converted first.
    image.colorSpace(Magick::sRGBColorspace);
    // Four bytes a pixel leave no padding at the end of a QImage row, so ImageMagick can write all
    // the rows in one run into bits().
    QImage out(int(image.columns()), int(image.rows()), QImage::Format_RGBA8888);
    image.write(0, 0, image.columns(), image.rows(), "RGBA", Magick::CharPixel, out.bits());
    // A page without transparency goes through RGB888, which drops the alpha samples and brings
    // them back as 255, as they are in an opaque page converted on the reader's side.
    if (!image.matte())
        out = out.convertToFormat(QImage::Format_RGB888).convertToFormat(QImage::Format_RGBA8888);
    return out;
}

// The largest difference of any sample.
int largestDifference(const QImage &a, const QImage &b)
{
    // One more than two eight-bit samples can differ by, so pages of different sizes fail under
    // every tolerance used here.
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *p = a.constScanLine(y);
        const uchar *q = b.constScanLine(y);
        // Counts four samples a pixel, so both images must be in an RGBA8888 format; the callers
        // convert them first.
        for (int x = 0; x < a.width() * 4; ++x)
            largest = qMax(largest, qAbs(int(p[x]) - int(q[x])));
    }
    return largest;
}

} // namespace

// Each test has a _data routine that fills a table, and QtTest runs the test once for each row.
// The tests share only the temporary directory, so the files they write there need names of their
// own. Pages come from ImageMagick's command line, from Qt's writers or from OneBitPng, and are
// then read by PageFile and, where ImageMagick is the measure, by Magick++.
class TestPageFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString file(const QString &name) const { return m_dir.filePath(name); }

    // The one table behind both the facts test and the pixel test, so a kind added here is checked
    // by both. The extension of the name tells ImageMagick which format to write. Only the pixel
    // test fetches the tolerance.
    void kinds()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("make");
        QTest::addColumn<int>("tolerance");
        // A width of 61 leaves rows that end inside a byte at one and four bits a pixel, and
        // 24-bit BMP rows of 183 bytes that need padding to 184.
        const QStringList photo{"-size", "61x43", "plasma:fractal", "-seed", "7"};
        const QStringList gradient{"-size", "61x43", "gradient:white-black"};
        const QStringList bw{"-size", "61x43", "pattern:checkerboard", "-threshold", "50%"};
        // Tolerance 0, the default, asks for equal samples; the rows that pass another value allow
        // that many steps of difference in any sample.
        const auto row = [](const char *tag, const QString &name, const QStringList &make, int tolerance = 0) {
            QTest::newRow(tag) << name << make << tolerance;
        };
        row("jpeg colour 300 dpi", "a.jpg", photo + QStringList{"-units", "PixelsPerInch", "-density", "300"});
        row("jpeg grey", "b.jpg", gradient + QStringList{"-colorspace", "Gray", "-units", "PixelsPerInch", "-density", "200"});
        row("jpeg per centimetre", "c.jpg", photo + QStringList{"-units", "PixelsPerCentimeter", "-density", "118"});
        // With no units the 72 must come through unscaled, where the row above has its 118 per
        // centimetre turned into 300 per inch.
        row("jpeg without units", "d.jpg", photo + QStringList{"-units", "Undefined", "-density", "72"});
        row("jpeg cmyk", "e.jpg", photo + QStringList{"-colorspace", "CMYK"}, 2);
        row("jpeg progressive", "f.jpg", photo + QStringList{"-interlace", "Plane"});
        row("png colour", "a.png", photo + QStringList{"-units", "PixelsPerInch", "-density", "300"});
        // The png: defines fix the colour type and bit depth in the file, which ImageMagick would
        // otherwise choose from the pixels.
        row("png grey", "b.png", gradient + QStringList{"-colorspace", "Gray", "-define", "png:color-type=0"});
        row("png grey 16", "c.png", gradient + QStringList{"-colorspace", "Gray", "-depth", "16"});
        row("png bilevel", "d.png", bw + QStringList{"-define", "png:bit-depth=1", "-define", "png:color-type=0"});
        row("png grey 4 bits", "e.png", gradient + QStringList{"-colorspace", "Gray", "-depth", "4", "-define", "png:bit-depth=4", "-define", "png:color-type=0"});
        row("png palette", "f.png", photo + QStringList{"-colors", "16", "-define", "png:color-type=3"});
        row("png palette of one bit", "m.png", bw + QStringList{"-define", "png:bit-depth=1", "-define", "png:color-type=3"});
        row("png palette of one bit interlaced", "n.png",
            bw + QStringList{"-define", "png:bit-depth=1", "-define", "png:color-type=3", "-interlace", "PNG"});
        // The case for the colour map check in pingedInfo(): stored as a palette, but expected to
        // be reported as grey.
        row("png grey palette", "g.png", gradient + QStringList{"-colorspace", "Gray", "-colors", "8", "-define", "png:color-type=3"});
        row("png alpha", "h.png", photo + QStringList{"-alpha", "set", "-channel", "A", "-evaluate", "set", "50%"});
        row("png grey alpha", "i.png", gradient + QStringList{"-colorspace", "Gray", "-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", "-define", "png:color-type=4"});
        row("png colour 16", "j.png", photo + QStringList{"-depth", "16"});
        row("png interlaced", "k.png", photo + QStringList{"-interlace", "PNG"});
        row("png without units", "l.png", photo + QStringList{"-units", "Undefined", "-density", "3"});
        row("tiff colour lzw", "a.tif", photo + QStringList{"-compress", "LZW", "-units", "PixelsPerInch", "-density", "300"});
        row("tiff grey", "b.tif", gradient + QStringList{"-colorspace", "Gray", "-compress", "Zip"});
        row("tiff grey 16", "c.tif", gradient + QStringList{"-colorspace", "Gray", "-depth", "16"});
        row("tiff group 4", "d.tif", bw + QStringList{"-compress", "Group4", "-units", "PixelsPerCentimeter", "-density", "118"});
        row("tiff bilevel black on white", "e.tif", bw + QStringList{"-monochrome", "-define", "tiff:photometric=min-is-black", "-compress", "None"});
        row("tiff palette", "f.tif", photo + QStringList{"-colors", "16", "-type", "Palette"});
        row("tiff jpeg", "g.tif", photo + QStringList{"-compress", "JPEG"}, 1);
        row("tiff cmyk", "h.tif", photo + QStringList{"-colorspace", "CMYK"}, 2);
        row("tiff grey alpha", "o.tif", gradient + QStringList{"-colorspace", "Gray", "-alpha", "set", "-channel", "A", "-evaluate", "set", "50%"});
        row("tiff palette of one bit", "p.tif", bw + QStringList{"-type", "Palette", "-depth", "1"});
        row("tiff grey 4 bits", "q.tif", gradient + QStringList{"-colorspace", "Gray", "-depth", "4"});
        row("tiff tiled 8 bits", "r.tif", photo + QStringList{"-depth", "8", "-define", "tiff:tile-geometry=16x16", "-compress", "LZW"});
        row("tiff alpha", "i.tif", photo + QStringList{"-alpha", "set", "-channel", "A", "-evaluate", "set", "50%"});
        row("tiff colour 16", "j.tif", photo + QStringList{"-depth", "16"});
        row("tiff tiled", "k.tif", photo + QStringList{"-define", "tiff:tile-geometry=16x16"});
        row("tiff planes", "l.tif", photo + QStringList{"-interlace", "Plane"});
        row("tiff packbits", "m.tif", photo + QStringList{"-compress", "RLE"});
        // magickPixels() does not turn the page, so the reader must hand over the pixels as stored
        // and give the orientation only as a fact.
        row("tiff oriented", "n.tif", photo + QStringList{"-orient", "BottomRight"});
        row("bmp colour", "a.bmp", photo + QStringList{"-units", "PixelsPerCentimeter", "-density", "118"});
        row("bmp palette", "b.bmp", photo + QStringList{"-colors", "16", "-type", "Palette"});
        row("bmp grey palette", "c.bmp", gradient + QStringList{"-colorspace", "Gray", "-type", "Palette"});
        row("bmp bilevel", "d.bmp", bw + QStringList{"-type", "Bilevel"});
        row("bmp 32 bits", "e.bmp", photo + QStringList{"-alpha", "set", "-define", "bmp:format=bmp4"});
        row("bmp run lengths", "f.bmp", photo + QStringList{"-colors", "16", "-type", "Palette", "-compress", "RLE", "-define", "bmp:format=bmp3"});
        // Five bits of red or blue leave steps of about 8 between values (255 / 31), so two ways
        // of widening them to eight bits can land apart.
        row("bmp 16 bits", "g.bmp", photo + QStringList{"-define", "bmp:subtype=RGB565"}, 8);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Done once, before any test uses Magick++.
        ImageMagickHelper::initImageLibrary(nullptr);
    }

    void factsAreImageMagicks_data() { kinds(); }
    void factsAreImageMagicks()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, make);
        const QString path = file(name);
        // The output path goes last, after the options that shape the page.
        TestTools::make(make + QStringList{path});
        PageFile page(path);
        QVERIFY2(page.isOpen(), qPrintable(page.error()));
        QCOMPARE(page.pageCount(), 1);
        const stImageInfo ours = page.info(0);
        const stImageInfo theirs = pingedInfo(path);
        QCOMPARE(ours.width, theirs.width);
        QCOMPARE(ours.height, theirs.height);
        QCOMPARE(ours.xResolution, theirs.xResolution);
        QCOMPARE(ours.yResolution, theirs.yResolution);
        QCOMPARE(ours.orientation, theirs.orientation);
        QCOMPARE(ours.type, theirs.type);
        QCOMPARE(ours.depth, theirs.depth);
    }

    void pixelsAreImageMagicks_data() { kinds(); }
    void pixelsAreImageMagicks()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, make);
        QFETCH(int, tolerance);
        // The prefix keeps these files apart from those the facts test makes from the same table.
        const QString path = file(QStringLiteral("px_") + name);
        TestTools::make(make + QStringList{path});
        PageFile page(path);
        QVERIFY2(page.isOpen(), qPrintable(page.error()));
        QImage decoded;
        QVERIFY2(page.read(0, decoded), qPrintable(page.error()));
        // Checked before the conversion below: the format promised by facts() has to be the one
        // that read() delivers.
        QCOMPARE(decoded.format(), page.facts(0).format);
        const QImage ours = decoded.convertToFormat(QImage::Format_RGBA8888);
        const QImage theirs = magickPixels(path, 0);
        const int difference = largestDifference(ours, theirs);
        QVERIFY2(difference <= tolerance, qPrintable(QString::number(difference)));
    }

    // A bilevel page saved as one-bit PNG with a palette of black and white in either order, or of
    // one colour, at a width of no whole bytes: the decoded bits are the page's, the padding bits
    // of each row clear.
    void bilevelPalettePngs_data()
    {
        // The colours of index 0 and index 1 in the palette. With one colour in both, the decoded
        // bits must be all set or all clear whatever indices are stored, which shows that the
        // reader goes by colour and not by index.
        QTest::addColumn<QRgb>("zero");
        QTest::addColumn<QRgb>("one");
        QTest::addColumn<int>("width");
        // Rows of one word and of several words and some bytes.
        for (const int width : {61, 203}) {
            // Part of the row's name, so that the two widths can be told apart in the results.
            // They take 8 and 26 bytes a row: one word of eight bytes, or three words and two
            // bytes.
            const QByteArray wide = " " + QByteArray::number(width);
            QTest::newRow("black first" + wide) << qRgb(0, 0, 0) << qRgb(255, 255, 255) << width;
            QTest::newRow("white first" + wide) << qRgb(255, 255, 255) << qRgb(0, 0, 0) << width;
            QTest::newRow("white alone" + wide) << qRgb(255, 255, 255) << qRgb(255, 255, 255) << width;
            QTest::newRow("black alone" + wide) << qRgb(0, 0, 0) << qRgb(0, 0, 0) << width;
        }
    }
    void bilevelPalettePngs()
    {
        QFETCH(QRgb, zero);
        QFETCH(QRgb, one);
        QFETCH(int, width);
        QImage page(width, 43, QImage::Format_Mono);
        page.setColorTable({zero, one});
        for (int y = 0; y < page.height(); ++y) {
            // Sets two pixels in every five along a row: in row 0 the remainders run 0, 2, 4, 1,
            // 3, so columns 0 and 3 get index 1. The pattern shifts from row to row.
            for (int x = 0; x < page.width(); ++x)
                page.setPixel(x, y, (x * 7 + y * 3) % 5 < 2 ? 1 : 0);
        }
        // Both colours and the width are in the name, so no row of the table overwrites the file
        // of another.
        const QString path = file(QStringLiteral("bilevel_%1_%2_%3.png").arg(zero, 0, 16).arg(one, 0, 16).arg(width));
        QVERIFY(page.save(path, "PNG"));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The signature takes 8 bytes, the chunk's length and type 8 more, and the two sides
        // another 8, so the bit depth is at 24 and the colour type at 25. The checks make sure Qt
        // really wrote the kind of file this test is about.
        const QByteArray header = saved.read(26);
        QCOMPARE(int(header.at(24)), 1); // one bit
        QCOMPARE(int(header.at(25)), 3); // of a palette
        PageFile reader(path);
        QVERIFY2(reader.isOpen(), qPrintable(reader.error()));
        QImage decoded;
        QVERIFY2(reader.read(0, decoded), qPrintable(reader.error()));
        QCOMPARE(decoded.format(), QImage::Format_Mono);
        QCOMPARE(largestDifference(decoded.convertToFormat(QImage::Format_RGBA8888), magickPixels(path, 0)), 0);
        for (int y = 0; y < decoded.height(); ++y) {
            // The outer % 8 turns 8 into 0 for a width of whole bytes. At 61 the padding is 3 bits
            // and the mask below is 7; at 203 it is 5 bits and the mask 31.
            const int padding = (8 - width % 8) % 8;
            QCOMPARE(int(decoded.constScanLine(y)[(width - 1) / 8] & ((1 << padding) - 1)), 0);
            for (int x = 0; x < decoded.width(); ++x) {
                const bool white = qRed(page.pixel(x, y)) == 255;
                // The leftmost pixel is the highest bit of its byte: x = 10 is bit 0x20 of byte 1.
                QCOMPARE(bool(decoded.constScanLine(y)[x >> 3] & (0x80 >> (x & 7))), white);
            }
        }
    }

    // A one-bit page, grey or of a palette of black and white either way round, whose rows are
    // stored with each of the filters, or each in turn, in one chunk of image data or several, at
    // widths of no whole bytes: the page read holds the bits stored, wherever they are inflated.
    void oneBitPngsReadAsStored_data()
    {
        QTest::addColumn<bool>("palette");
        QTest::addColumn<bool>("whiteFirst");
        QTest::addColumn<QVector<int>>("filters");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("windowBits");
        QTest::addColumn<int>("dataChunk");
        // The last list has nine entries, so 157 rows go through it 17 times and take four more
        // rows. Each filter thus follows and precedes different ones, and Paeth also follows
        // itself.
        const QList<QPair<const char *, QVector<int>>> filters{
            {"none", {0}}, {"sub", {1}}, {"up", {2}}, {"average", {3}}, {"paeth", {4}}, {"each in turn", {0, 1, 2, 3, 4, 4, 3, 2, 1}}};
        const QList<QPair<const char *, QPair<bool, bool>>> kinds{
            {"grey", {false, false}}, {"palette black first", {true, false}}, {"palette white first", {true, true}}};
        for (const auto &kind : kinds) {
            for (const auto &filter : filters) {
                QTest::addRow("%s, %s", kind.first, filter.first)
                    << kind.second.first << kind.second.second << filter.second << 203 << 15 << (1 << 30);
            }
            // Before deflating, this page is 157 rows of 9 bytes, 1413 in all.
            QTest::addRow("%s, 61 wide, chunks of 100 bytes", kind.first)
                << kind.second.first << kind.second.second << filters.last().second << 61 << 15 << 100;
            // The rows are 157 times 27 bytes, 4239 in all, about four times this window, so the
            // inflating side cannot count on the usual 32 KB.
            QTest::addRow("%s, window of 1 KB", kind.first)
                << kind.second.first << kind.second.second << filters.last().second << 203 << 10 << (1 << 30);
        }
        // The smallest page: its one pixel is black, and before deflating the data is two bytes,
        // the filter 4 and a 0.
        QTest::newRow("one pixel") << false << false << QVector<int>{4} << 1 << 15 << (1 << 30);
    }
    void oneBitPngsReadAsStored()
    {
        QFETCH(bool, palette);
        QFETCH(bool, whiteFirst);
        QFETCH(QVector<int>, filters);
        QFETCH(int, width);
        QFETCH(int, windowBits);
        QFETCH(int, dataChunk);
        OneBitPng png;
        png.width = width;
        png.height = width == 1 ? 1 : 157;
        png.palette = palette;
        png.whiteFirst = whiteFirst;
        png.filters = filters;
        png.windowBits = windowBits;
        png.dataChunk = dataChunk;
        PageFile reader(png.file(), QStringLiteral("one-bit.png"));
        QVERIFY2(reader.isOpen(), qPrintable(reader.error()));
        QImage decoded;
        QVERIFY2(reader.read(0, decoded), qPrintable(reader.error()));
        QCOMPARE(decoded.format(), QImage::Format_Mono);
        QCOMPARE(decoded.size(), QSize(png.width, png.height));
        // Keeps the bits of the last byte that belong to the page: 0xE0 at a width of 203, 0xF8 at
        // 61, 0x80 at 1, and 0xFF when the width fills whole bytes.
        const uchar last = uchar(0xFF << ((8 - width % 8) % 8));
        for (int y = 0; y < png.height; ++y) {
            const QByteArray expected = png.bitsOf(y);
            QByteArray got(reinterpret_cast<const char *>(decoded.constScanLine(y)), png.stride());
            // Padding is left out of this comparison: the expected row has it clear, while the
            // file of a white-first palette stores it set.
            got[got.size() - 1] = char(uchar(got.at(got.size() - 1)) & last);
            QVERIFY2(got == expected, qPrintable(QString("row %1").arg(y)));
        }
    }

    // A one-bit page damaged in its image data or after it: what the reader makes of it is what
    // libpng makes of it, a page refused or the page as stored (libpng takes a few kinds of damage
    // after the last row with a warning alone).
    void damagedOneBitPngs_data()
    {
        QTest::addColumn<QByteArray>("png");
        // Whether the page is expected to be read; false means that read() must refuse it.
        QTest::addColumn<bool>("read");
        OneBitPng png;
        png.width = 203;
        png.height = 157;
        png.palette = true;
        png.filters = {0, 1, 2, 3, 4};
        // Splits the image data into several chunks, so that damage can be put into the first one
        // with others after it.
        png.dataChunk = 700;
        const QByteArray rows = png.filtered();
        const QByteArray data = OneBitPng::deflated(rows, 15);
        const QByteArray sound = png.file();
        // Finds the type letters of the first image data chunk, not its start; the length field
        // lies in the four bytes before them.
        const int firstData = sound.indexOf("IDAT");
        const int end = sound.indexOf("IEND");
        QByteArray badCrc = sound;
        // Past the 4 type letters and the 700 bytes of data come the 4 bytes of the checksum, and
        // this is the third of them. It holds as long as the first chunk is full.
        badCrc[firstData + 4 + 700 + 2] = char(badCrc.at(firstData + 4 + 700 + 2) ^ 0x01);
        QByteArray badEndCrc = sound;
        // The end chunk has no data, so its checksum follows its type letters directly and this is
        // the second byte of it.
        badEndCrc[end + 5] = char(badEndCrc.at(end + 5) ^ 0x01);
        QByteArray badCheck = data;
        // The last byte of the stream belongs to zlib's check value over the inflated rows, so the
        // rows inflate in full and only the check fails.
        badCheck[badCheck.size() - 1] = char(badCheck.at(badCheck.size() - 1) ^ 0x01);
        QByteArray badFilter = rows;
        // Each stored row is 27 bytes, filter byte included, so this is the filter byte of row 80,
        // at 2160. PNG knows the filters 0 to 4 only.
        badFilter[(png.stride() + 1) * 80] = char(5);
        QByteArray flipped = data;
        flipped[data.size() / 2] = char(flipped.at(data.size() / 2) ^ 0x10);
        QList<PngChunks::Chunk> textAfter = png.chunks(data);
        // Put in just before the end chunk. The length is given because the text holds a zero byte
        // between keyword and comment: 7 + 1 + 14 is 22.
        textAfter.insert(textAfter.size() - 1, {"tEXt", QByteArray("Comment\0after the rows", 22)});
        QTest::newRow("sound") << sound << true;
        QTest::newRow("bad crc of image data") << badCrc << false;
        QTest::newRow("bad crc of the end chunk") << badEndCrc << false;
        QTest::newRow("cut short in its image data") << sound.left(firstData + 1500) << false;
        // Four bytes before the type letters, so the length field of the end chunk goes too and
        // the file stops cleanly after the image data.
        QTest::newRow("without its end chunk") << sound.left(end - 4) << false;
        QTest::newRow("a filter no PNG has") << PngChunks::fileOf(png.chunks(OneBitPng::deflated(badFilter, 15))) << false;
        // Drops the last row with its filter byte, 27 bytes. The stream itself is complete and its
        // check value right; only the count of rows is short.
        QTest::newRow("rows missing") << PngChunks::fileOf(png.chunks(OneBitPng::deflated(rows.left(rows.size() - png.stride() - 1), 15))) << false;
        QTest::newRow("deflated data damaged") << PngChunks::fileOf(png.chunks(flipped)) << false;
        QTest::newRow("wrong check value") << PngChunks::fileOf(png.chunks(badCheck)) << false;
        // The last row is stored twice. The page is full before the extra row, so it is read as
        // stored, and the same holds for the rows below with something added behind the image
        // data.
        QTest::newRow("a row too many") << PngChunks::fileOf(png.chunks(OneBitPng::deflated(rows + rows.right(png.stride() + 1), 15))) << true;
        QTest::newRow("bytes after the deflated data") << PngChunks::fileOf(png.chunks(data + QByteArray(9, 'x'))) << true;
        QTest::newRow("text after the rows") << PngChunks::fileOf(textAfter) << true;
        QTest::newRow("bytes after the end chunk") << sound + QByteArray(40, 'z') << true;
    }
    void damagedOneBitPngs()
    {
        QFETCH(QByteArray, png);
        QFETCH(bool, read);
        // Only used to work out the expected bits, so palette and filters stay at their defaults.
        // The sides must match those set in the _data routine.
        OneBitPng stored;
        stored.width = 203;
        stored.height = 157;
        PageFile reader(png, QStringLiteral("damaged.png"));
        // Even a damaged file has to open, since its header is intact; the damage must come out in
        // read().
        QVERIFY2(reader.isOpen(), qPrintable(reader.error()));
        QImage decoded;
        QCOMPARE(reader.read(0, decoded), read);
        if (!read) {
            // A refusal may not leave a half-decoded page behind, and it must say why.
            QVERIFY(decoded.isNull());
            QVERIFY(!reader.error().isEmpty());
            return;
        }
        const uchar last = uchar(0xFF << ((8 - stored.width % 8) % 8));
        for (int y = 0; y < stored.height; ++y) {
            QByteArray got(reinterpret_cast<const char *>(decoded.constScanLine(y)), stored.stride());
            got[got.size() - 1] = char(uchar(got.at(got.size() - 1)) & last);
            QVERIFY2(got == stored.bitsOf(y), qPrintable(QString("row %1").arg(y)));
        }
    }

    // The quality a JPEG page is written again at is ImageMagick's estimate from its tables, at
    // every quality libjpeg writes (colour and grey), and for tables of no quality of libjpeg's.
    void jpegQualityIsImageMagicks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("quality");
        QTest::addColumn<bool>("grey");
        QTest::addColumn<bool>("ownTables");
        for (int quality = 1; quality <= 100; ++quality) {
            for (const bool grey : {false, true}) {
                // Quality and colour kind together make the name, such as q85c.jpg and q85g.jpg,
                // so each of the 200 rows has its own file.
                const QString name = QStringLiteral("q%1%2.jpg").arg(quality).arg(grey ? "g" : "c");
                QTest::newRow(qPrintable(name)) << name << quality << grey << false;
            }
        }
        QTest::newRow("colour tables of no quality") << "own_c.jpg" << 85 << false << true;
        QTest::newRow("grey tables of no quality") << "own_g.jpg" << 85 << true << true;
    }
    void jpegQualityIsImageMagicks()
    {
        QFETCH(QString, name);
        QFETCH(int, quality);
        QFETCH(bool, grey);
        QFETCH(bool, ownTables);
        // Sized so that the red and green ramps stay under 256 without wrapping: at most 39 * 6 =
        // 234 and 23 * 10 = 230.
        QImage page(40, 24, QImage::Format_RGB888);
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x)
                page.setPixel(x, y, qRgb(x * 6, y * 10, (x * y) % 256));
        }
        // A greyscale image is saved as a JPEG of one component, which has no tables for colour,
        // so the estimate has less to go on.
        if (grey)
            page = page.convertToFormat(QImage::Format_Grayscale8);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(page.save(&buffer, "JPEG", quality));
        QByteArray bytes = buffer.data();
        if (ownTables) {
            // One value of the first table changed: tables of no quality of libjpeg's own.
            const int table = bytes.indexOf(QByteArray("\xFF\xDB", 2));
            // The file opens with its start marker, so a table found is never at 0; a search that
            // found nothing gives -1 and fails here too.
            QVERIFY(table > 0);
            // The marker and the length take two bytes each and the table's precision and number
            // one more, so the values start at 5 and this is the eleventh of them.
            bytes[table + 5 + 10] = char(bytes.at(table + 5 + 10) + 1);
        }
        const QString path = file(name);
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(bytes), qint64(bytes.size()));
        // Closed before ImageMagick and the reader open the path, so that they see all the bytes.
        out.close();
        Magick::Image pinged;
        pinged.ping(path.toStdString());
        PageFile reader(path);
        QVERIFY2(reader.isOpen(), qPrintable(reader.error()));
        QCOMPARE(reader.jpegQuality(), int(pinged.quality()));
        // For tables written by libjpeg the estimate must also be the quality asked for. For the
        // changed tables no such number exists, and agreement with ImageMagick is all that is
        // asked.
        if (!ownTables)
            QCOMPARE(reader.jpegQuality(), quality);
    }
};

int main(int argc, char **argv)
{
    // Made before the test object and destroyed after it, as Qt's image classes and their plugins
    // expect of the application object.
    QGuiApplication app(argc, argv);
    TestPageFile test;
    // The number of failed tests becomes the exit code, so 0 means that all passed.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_pagefile.moc"
