// Image metadata, writing pages with their compression, conversion, multi-page TIFF, joins and splits,
// checked against files made and read back by ImageMagick's own command-line tools.
#include "imagemagickhelper.h"
#include "imagesettings.h"
#include "magickmemory.h"
#include "testtools.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

using TestTools::make;
using TestTools::run;

// identify's view of a file: one line per page.
QString identify(const QString &format, const QString &path)
{
    // Trimming drops the newline at the end, so a result can be compared directly and splitting it
    // by line gives no empty last entry.
    return run(QStringLiteral("identify"), {QStringLiteral("-format"), format, path}).trimmed();
}

// The fixed seed makes the random plasma the same on each run. These lists hold only the picture;
// callers append further options and the output name.
const QStringList colour{"-seed", "1", "-size", "320x200", "plasma:fractal", "-depth", "8"};
const QStringList grey{"-seed", "1", "-size", "320x200", "plasma:fractal", "-colorspace", "Gray", "-depth", "8"};
const QStringList bilevel{"-size", "320x200", "xc:white", "-fill", "black", "-draw", "rectangle 20,20,120,90",
                          "-type", "Bilevel", "-depth", "1"};

// Adds a resolution in dots per inch to one of the pictures above and returns a new list, leaving
// the shared constant untouched.
QStringList at(const QStringList &picture, int dpi)
{
    return picture + QStringList{"-units", "PixelsPerInch", "-density", QString::number(dpi)};
}

} // namespace

// Most tests follow one path: make() builds an input with the command-line tools, the helper under
// test reads or writes a file, and identify or readImageInfo tells what came of it. The tests
// share one temporary folder, so file names must differ between tests unless reuse is meant. They
// also share the global compression settings: a test that changes them puts the defaults back for
// those that follow.
class TestImageFiles : public QObject
{
    Q_OBJECT

private:
    // Removed with its contents when the test object is destroyed, so the tests need no clean-up
    // of their own.
    QTemporaryDir m_dir;
    QString file(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ImageMagickHelper::initImageLibrary(nullptr);
        // Starts from default settings, on which expected values such as JPEG quality 85 and
        // Group4 for bilevel TIFF rest.
        ImageSettings::setCompression(stCompressionSettings());
    }

    void readImageInfo_data()
    {
        // The type column holds ImageMagick's image type numbers: 1 bilevel, 2 grey, 4 palette, 6
        // colour. Channels follow from the type, so a palette picture counts 3 although its pixels
        // are stored as indices.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("picture");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("type");
        QTest::newRow("colour jpeg") << "c.jpg" << colour << 300 << 8 << 3 << 6;
        QTest::newRow("grey jpeg") << "g.jpg" << grey << 300 << 8 << 1 << 2;
        QTest::newRow("colour png") << "c.png" << colour << 300 << 8 << 3 << 6;
        QTest::newRow("grey png") << "g.png" << grey << 300 << 8 << 1 << 2;
        QTest::newRow("bilevel png") << "b.png" << bilevel << 300 << 1 << 1 << 1;
        QTest::newRow("200 dpi png") << "c200.png" << colour << 200 << 8 << 3 << 6;
        QTest::newRow("colour bmp") << "c.bmp" << colour << 300 << 8 << 3 << 6;
        // A grey BMP is stored with a palette of greys. It still has to be reported as grey with
        // one channel, not as a palette picture.
        QTest::newRow("grey bmp") << "g.bmp" << grey + QStringList{"-type", "Palette", "-colors", "256"} << 300 << 8 << 1 << 2;
        QTest::newRow("palette png") << "p.png" << QStringList{"-size", "320x200", "xc:red", "-fill", "blue", "-draw", "rectangle 0,0,50,50", "-type", "Palette"} << 300 << 8 << 3 << 4;
        QTest::newRow("bilevel bmp") << "b.bmp" << bilevel << 300 << 1 << 1 << 1;
        QTest::newRow("colour tiff") << "c.tif" << colour << 300 << 8 << 3 << 6;
        QTest::newRow("grey tiff") << "g.tif" << grey << 400 << 8 << 1 << 2;
        QTest::newRow("bilevel tiff") << "b.tif" << bilevel + QStringList{"-compress", "Group4"} << 600 << 1 << 1 << 1;
    }

    void readImageInfo()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, picture);
        QFETCH(int, dpi);
        make(at(picture, dpi) << file(name));
        stImageInfo info;
        QVERIFY(ImageMagickHelper::readImageInfo(file(name), info));
        QCOMPARE(info.path, file(name));
        // The value has to be rounded, not cut off. PNG and BMP store whole pixels per metre: 300
        // dpi becomes 11811, which converts back to 299.9994 and would be truncated to 299.
        QCOMPARE(info.xResolution, dpi);
        QCOMPARE(info.yResolution, dpi);
        QCOMPARE(info.width, 320);
        QCOMPARE(info.height, 200);
        QFETCH(int, depth);
        QCOMPARE(info.depth, depth);
        QFETCH(int, channels);
        QCOMPARE(info.channels, channels);
        QFETCH(int, type);
        QCOMPARE(info.type, type);
        QCOMPARE(info.fileSize, quint64(QFileInfo(file(name)).size()));
    }

    // The facts of PNG files of every layout, as ImageMagick's ping and full read gave them: type,
    // bits per sample, channels, resolution, orientation.
    void readImageInfoOfEveryPngLayout_data()
    {
        QTest::addColumn<QStringList>("picture");
        QTest::addColumn<QString>("expected");
        const QStringList fewColours{"-size", "320x200", "xc:red", "-fill", "blue", "-draw", "rectangle 0,0,50,50"};
        // The closing +channel ends the restriction to alpha, so options appended after this list
        // act on the usual channels again.
        const QStringList alpha{"-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", "+channel"};
        // Forces a given PNG colour type and bit depth, where the writer would otherwise choose a
        // layout from the pixels. Colour type 3 is a palette and 4 is grey with alpha.
        const auto png = [](const char *colourType, const char *bitDepth) {
            return QStringList{"-define", QString("png:color-type=%1").arg(colourType), "-define",
                               QString("png:bit-depth=%1").arg(bitDepth)};
        };
        QTest::newRow("grey 8 bits") << grey << "type 2, 8 bits, 1 channels, 200x200 dpi, orientation 0";
        QTest::newRow("grey 16 bits") << QStringList{"-size", "320x200", "gradient:", "-colorspace", "Gray", "-depth", "16"} << "type 2, 16 bits, 1 channels, 200x200 dpi, orientation 0";
        // Posterizing to 16 levels leaves values that fit 4 bits, and the reported depth is to be
        // those 4 bits, not 8.
        QTest::newRow("grey 4 bits") << QStringList{"-size", "320x200", "gradient:", "-colorspace", "Gray", "-posterize", "16"} << "type 2, 4 bits, 1 channels, 200x200 dpi, orientation 0";
        QTest::newRow("grey 1 bit") << bilevel << "type 1, 1 bits, 1 channels, 200x200 dpi, orientation 0";
        QTest::newRow("grey with alpha") << grey + alpha + png("4", "8") << "type 3, 8 bits, 2 channels, 200x200 dpi, orientation 0";
        QTest::newRow("colour 8 bits") << colour << "type 6, 8 bits, 3 channels, 200x200 dpi, orientation 0";
        QTest::newRow("colour 16 bits") << QStringList{"-size", "320x200", "gradient:red-blue", "-depth", "16"} << "type 6, 16 bits, 3 channels, 200x200 dpi, orientation 0";
        QTest::newRow("colour with alpha") << colour + alpha << "type 7, 8 bits, 4 channels, 200x200 dpi, orientation 0";
        QTest::newRow("palette of colours") << fewColours + QStringList{"-type", "Palette"} << "type 4, 8 bits, 3 channels, 200x200 dpi, orientation 0";
        // With a palette, depth means the samples of the palette colours, which have 8 bits, not
        // the 4-bit index stored per pixel.
        QTest::newRow("palette of 4 bits") << fewColours + png("3", "4") << "type 4, 8 bits, 3 channels, 200x200 dpi, orientation 0";
        // The same black and white pixels as in the 1-bit row above, but stored through a palette:
        // now they count as 8-bit grey, not bilevel. The layout of the file decides here, not the
        // pixels alone.
        QTest::newRow("palette of black and white") << bilevel + png("3", "1") << "type 2, 8 bits, 1 channels, 200x200 dpi, orientation 0";
        QTest::newRow("palette of greys") << grey + QStringList{"-type", "Palette"} + png("3", "8") << "type 2, 8 bits, 1 channels, 200x200 dpi, orientation 0";
        QTest::newRow("interlaced") << colour + QStringList{"-interlace", "PNG"} << "type 6, 8 bits, 3 channels, 200x200 dpi, orientation 0";
        // The picture is still made at 200 dpi, but the chunk that would carry the resolution is
        // left out, so the answer is 0 and not a default such as 300.
        QTest::newRow("no resolution") << colour + QStringList{"-define", "png:exclude-chunk=pHYs"} << "type 6, 8 bits, 3 channels, 0x0 dpi, orientation 0";
    }

    void readImageInfoOfEveryPngLayout()
    {
        QFETCH(QStringList, picture);
        QFETCH(QString, expected);
        // The row name becomes the file name, "grey 8 bits" giving grey_8_bits.png, so rows do not
        // overwrite each other in the shared folder.
        const QString path = file(QString(QTest::currentDataTag()).replace(' ', '_') + ".png");
        make(at(picture, 200) << path);
        stImageInfo info;
        QVERIFY(ImageMagickHelper::readImageInfo(path, info));
        QCOMPARE(QSize(info.width, info.height), QSize(320, 200));
        // Joining the facts into one string shows them together when a comparison fails, where
        // separate checks would stop at the first difference.
        QCOMPARE(QString("type %1, %2 bits, %3 channels, %4x%5 dpi, orientation %6")
                     .arg(info.type).arg(info.depth).arg(info.channels).arg(info.xResolution).arg(info.yResolution)
                     .arg(info.orientation),
                 expected);
    }

    // PNG files whose facts ImageMagick works out in ways of its own still get its answers: a chunk
    // put in after the header (transparency, orientation), a resolution without a unit, a file cut
    // short in its pixels.
    void readImageInfoOfPngLeftToImageMagick_data()
    {
        QTest::addColumn<QString>("chunk");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");
        // An Exif block (little-endian TIFF) whose one entry is orientation 6.
        const QString exif = "49492a00080000000100120103000100000006000000000000000000";
        QTest::newRow("transparent colour") << "tRNS" << "00ff00000000" << "type 7, 8 bits, 4 channels, 200x200 dpi, orientation 0, 320x200";
        // The expected orientation stays 0 although the Exif entry holds 6: the answer wanted is
        // the one ImageMagick gives, not the one the chunk suggests.
        QTest::newRow("orientation") << "eXIf" << exif << "type 6, 8 bits, 3 channels, 200x200 dpi, orientation 0, 320x200";
        // The script drops the pHYs chunk written for 200 dpi before it adds this one, so the
        // result comes from the new body alone.
        QTest::newRow("resolution without unit") << "pHYs" << "000000010000000100" << "type 6, 8 bits, 3 channels, 1x1 dpi, orientation 0, 320x200";
        // An empty chunk name makes the script cut the file in half. Size, type and resolution
        // stand before the pixels, so they are expected just as for the whole file.
        QTest::newRow("cut short") << "" << "" << "type 6, 8 bits, 3 channels, 200x200 dpi, orientation 0, 320x200";
    }

    void readImageInfoOfPngLeftToImageMagick()
    {
        QFETCH(QString, chunk);
        QFETCH(QString, body);
        QFETCH(QString, expected);
        const QString path = file(QString(QTest::currentDataTag()).replace(' ', '_') + ".png");
        make(at(colour, 200) << path);
        // The chunk goes right after the header (taking the place of one of its kind); without one
        // the file loses the second half of its pixels.
        const QString edit = R"(
import struct, sys, zlib
path, kind, body = sys.argv[1], sys.argv[2].encode(), bytes.fromhex(sys.argv[3])
data = open(path, 'rb').read()
if not kind:
    open(path, 'wb').write(data[:len(data) // 2])
    sys.exit()
chunks, at = [], 8
while at < len(data):
    n, = struct.unpack('>I', data[at:at + 4])
    chunks.append(data[at:at + 12 + n])
    at += 12 + n
chunks = [c for c in chunks if c[4:8] != kind]
made = struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
open(path, 'wb').write(data[:8] + chunks[0] + made + b''.join(chunks[1:]))
)";
        // Arguments after the script arrive as sys.argv[1] to [3]. The script steps over the
        // 8-byte signature, then over chunks of 12 + n bytes: length, kind, n bytes of body and
        // checksum. The checksum covers kind and body and has to be computed anew, or readers
        // would reject the chunk.
        run("python3", {"-c", edit, path, chunk, body});
        stImageInfo info;
        QVERIFY(ImageMagickHelper::readImageInfo(path, info));
        QCOMPARE(QString("type %1, %2 bits, %3 channels, %4x%5 dpi, orientation %6, %7x%8")
                     .arg(info.type).arg(info.depth).arg(info.channels).arg(info.xResolution).arg(info.yResolution)
                     .arg(info.orientation).arg(info.width).arg(info.height),
                 expected);
    }

    void readImageInfoOfUnusualFiles()
    {
        // One info object serves the reads below, so each call has to overwrite what the previous
        // file left in the fields checked.
        stImageInfo info;
        // Several pages: the first page's metadata.
        make(at(colour, 300) + QStringList{"-size", "100x50", "xc:red", file("multi.tif")});
        QVERIFY(ImageMagickHelper::readImageInfo(file("multi.tif"), info));
        // The second page is 100 wide, so 320 shows that the first page was the one read.
        QCOMPARE(info.width, 320);
        // 16-bit samples and an alpha channel are reported as they are.
        make({"-size", "64x32", "gradient:red-blue", "-depth", "16", file("deep.png")});
        QVERIFY(ImageMagickHelper::readImageInfo(file("deep.png"), info));
        QCOMPARE(info.depth, 16);
        make(colour + QStringList{"-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", file("alpha.png")});
        QVERIFY(ImageMagickHelper::readImageInfo(file("alpha.png"), info));
        QCOMPARE(info.channels, 4);
        QCOMPARE(info.type, 7);
        // No resolution stored at all.
        make(colour + QStringList{"-units", "Undefined", "-density", "0", "+set", "density", file("nodpi.png")});
        // A file without a resolution must still be readable; the test leaves open which
        // resolution is then reported.
        QVERIFY(ImageMagickHelper::readImageInfo(file("nodpi.png"), info));
        QCOMPARE(info.width, 320);
        // EXIF orientation.
        make(colour + QStringList{"-orient", "RightTop", file("turned.tif")});
        QVERIFY(ImageMagickHelper::readImageInfo(file("turned.tif"), info));
        // RightTop is number 6 in the Exif numbering of orientations.
        QCOMPARE(info.orientation, 6);
    }

    void readImageInfoRefusesWhatIsNoImage_data()
    {
        QTest::addColumn<QByteArray>("content");
        // A null array means that no file is written at all, while the empty but non-null array in
        // the next row makes a file of zero bytes.
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("text") << QByteArray("this is not a picture\n");
    }

    void readImageInfoRefusesWhatIsNoImage()
    {
        QFETCH(QByteArray, content);
        const QString path = file(QStringLiteral("bad_%1.jpg").arg(QTest::currentDataTag()));
        // isNull() and not isEmpty(): the latter is true for both rows and would leave the empty
        // file uncreated.
        if (!content.isNull()) {
            // The file object lives in this block so that its destructor flushes and closes the
            // file before it is read below.
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        stImageInfo info;
        QVERIFY(!ImageMagickHelper::readImageInfo(path, info));
    }

    void compressionNumbersMapToImageMagick6_data()
    {
        // The number kept in the settings is not the value of the library's enum, so it has to be
        // translated, not cast. The tests further down use these numbers, for instance 12 for JPEG
        // and 16 for none.
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("magick");
        QTest::newRow("group 3 fax") << 7 << int(Magick::FaxCompression);
        QTest::newRow("group 4 fax") << 8 << int(Magick::Group4Compression);
        QTest::newRow("jpeg") << 12 << int(Magick::JPEGCompression);
        QTest::newRow("lossless jpeg") << 13 << int(Magick::LosslessJPEGCompression);
        QTest::newRow("lzw") << 15 << int(Magick::LZWCompression);
        QTest::newRow("none") << 16 << int(Magick::NoCompression);
        // A number outside the table falls back to no compression, which loses no pixels.
        QTest::newRow("unknown") << 99 << int(Magick::NoCompression);
    }

    void compressionNumbersMapToImageMagick6()
    {
        QFETCH(int, stored);
        QFETCH(int, magick);
        QCOMPARE(int(ImageSettings::magickCompression(stored)), magick);
    }

    void saveImageWritesFormatAndCompressionOfTheName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("picture");
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("density");
        QTest::addColumn<QString>("expected");
        // identify: format, compression, unit of the resolution (and quality for JPEG).
        QTest::newRow("bilevel tiff g4") << "p1.tif" << bilevel << 1 << 300.0 << "TIFF Group4 PixelsPerInch";
        QTest::newRow("colour tiff jpeg") << "p2.tiff" << colour << 6 << 200.0 << "TIFF JPEG PixelsPerInch";
        // The requested type chooses the compression, not the pixels: a black and white picture
        // saved as type 6 gets the colour setting, JPEG. The upper-case suffix must be recognised
        // as TIFF as well.
        QTest::newRow("bilevel page as colour") << "p3.TIF" << bilevel << 6 << 300.0 << "TIFF JPEG PixelsPerInch";
        // A density of 0 stands for "none given"; the checks on resolution then expect 300.
        QTest::newRow("jpeg quality") << "p4.jpg" << colour << 6 << 0.0 << "JPEG JPEG PixelsPerInch 85";
        QTest::newRow("jpeg name") << "p5.jpeg" << grey << 2 << 150.0 << "JPEG JPEG PixelsPerInch 85";
        QTest::newRow("png stays png") << "p6.png" << colour << 6 << 300.0 << "PNG Zip PixelsPerCentimeter";
        QTest::newRow("bmp stays bmp") << "p7.bmp" << colour << 6 << 300.0 << "BMP None PixelsPerCentimeter";
    }

    void saveImageWritesFormatAndCompressionOfTheName()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, picture);
        QFETCH(int, type);
        QFETCH(double, density);
        QFETCH(QString, expected);
        // The dot is replaced so that the suffix stays part of the name: p4.jpg gives
        // src_p4_jpg.png.
        const QString source = file(QStringLiteral("src_") + QString(name).replace('.', '_') + ".png");
        // The source has 72 dpi, a value that no row expects, so a resolution carried over from
        // the source instead of taken from the argument would show.
        make(at(picture, 72) << source);
        Magick::Image image(source.toStdString());
        QVERIFY(ImageMagickHelper::saveImage(file(name), image, density, type));
        // Quality is asked for only when the file format itself is JPEG. A TIFF with JPEG
        // compression starts with "TIFF" and is compared without it.
        const QString format = expected.startsWith("JPEG") ? "%m %C %U %Q" : "%m %C %U";
        QCOMPARE(identify(format, file(name)), expected);
        stImageInfo info;
        QVERIFY(ImageMagickHelper::readImageInfo(file(name), info));
        QCOMPARE(info.xResolution, density > 0 ? int(density) : 300);
        QCOMPARE(info.yResolution, density > 0 ? int(density) : 300);
        if (type == 1)
            QCOMPARE(info.type, 1);
    }

    // PNG pages are written without ImageMagick's coder: the file must hold what it would have
    // written, pixel for pixel, in the same colour type and bit depth (also where its coder stores
    // fewer bits than the image type says), read back with the same facts.
    void savedPngIsWhatImageMagickWrites_data()
    {
        QTest::addColumn<QStringList>("picture");
        QTest::addColumn<int>("type");
        const QStringList blackAndWhite{"-size", "320x200", "xc:white", "-fill", "black", "-draw", "rectangle 20,20,120,90"};
        const QStringList fewGreys{"-size", "320x200", "gradient:", "-colorspace", "Gray", "-posterize", "16"};
        const QStringList fewColours{"-size", "320x200", "xc:red", "-fill", "blue", "-draw", "rectangle 0,0,50,50"};
        // Grey pixels declared as colour: the row using it checks that the file gets the layout
        // the library's coder picks for such pixels.
        const QStringList greyAsColour = grey + QStringList{"-colorspace", "sRGB", "-type", "TrueColor"};
        QTest::newRow("grey page") << grey << 2;
        QTest::newRow("black and white as grey") << blackAndWhite << 2;
        QTest::newRow("grey page made bilevel") << grey << 1;
        QTest::newRow("colour page made bilevel") << colour << 1;
        QTest::newRow("colour page made grey") << colour << 2;
        QTest::newRow("colour page") << colour << 6;
        QTest::newRow("grey pixels as colour") << greyAsColour << 6;
        QTest::newRow("16 grey levels (4 bits)") << fewGreys << 2;
        // The page is asked for as full colour but has only two colours, so the reference writer
        // may store a palette, and the direct writer has to come to the same layout.
        QTest::newRow("few colours (palette)") << fewColours << 6;
        QTest::newRow("colour with alpha") << colour + QStringList{"-alpha", "set", "-channel", "A", "-evaluate", "set", "50%"} << 7;
    }

    void savedPngIsWhatImageMagickWrites()
    {
        QFETCH(QStringList, picture);
        QFETCH(int, type);
        const QString tag = QString(QTest::currentDataTag()).replace(' ', '_');
        const QString source = file(tag + "_src.png");
        make(at(picture, 72) << source);
        // Each writer gets its own read of the source, so whatever saveImage does to its image
        // cannot reach the reference.
        Magick::Image ours(source.toStdString());
        QVERIFY(ImageMagickHelper::saveImage(file(tag + "_ours.png"), ours, 300, type));
        // What ImageMagick's own writer makes of it, set up as the save sets it up.
        Magick::Image theirs(source.toStdString());
        theirs.resolutionUnits(Magick::PixelsPerInchResolution);
        theirs.density(Magick::Geometry(300, 300));
        theirs.magick("PNG");
        theirs.compressType(Magick::ZipCompression);
        theirs.type(static_cast<Magick::ImageType>(type));
        theirs.write(file(tag + "_theirs.png").toStdString());

        // The AE metric counts the pixels that differ, and "null:" discards the difference picture
        // that compare would otherwise write.
        const QStringList compare{"-metric", "AE", file(tag + "_ours.png"), file(tag + "_theirs.png"), "null:"};
        QProcess process;
        process.start("compare", compare);
        QVERIFY(process.waitForFinished(60000));
        // compare prints its metric on standard error, so the count is read there; "0" means that
        // no pixel differs.
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()).trimmed(), QString("0"));
        // Equal pixels can be stored in different layouts, so colour type and bit depth are taken
        // from the PNG header and compared too, with resolution, unit and type.
        const QString layout = "%[png:IHDR.color_type] %[png:IHDR.bit_depth] %x %y %U %[type]";
        QCOMPARE(identify(layout, file(tag + "_ours.png")), identify(layout, file(tag + "_theirs.png")));
        stImageInfo mine, reference;
        QVERIFY(ImageMagickHelper::readImageInfo(file(tag + "_ours.png"), mine));
        QVERIFY(ImageMagickHelper::readImageInfo(file(tag + "_theirs.png"), reference));
        // Both files go through the same reader: whatever facts it gives for the reference file,
        // it must give for ours.
        QCOMPARE(QList<int>({mine.type, mine.depth, mine.channels, mine.xResolution, mine.yResolution, mine.width}),
                 QList<int>({reference.type, reference.depth, reference.channels, reference.xResolution,
                             reference.yResolution, reference.width}));
    }

    void saveImageFollowsTheSettings()
    {
        stCompressionSettings settings;
        // By the mapping tested above 15 is LZW and 16 is no compression. Both differ from what
        // default settings give, JPEG and Group4, so ignored settings would show.
        settings.tifColor = 15;
        settings.tifBw = 16;
        settings.jpegQuality = 60;
        ImageSettings::setCompression(settings);
        make(at(colour, 300) << file("set.png"));
        Magick::Image image(file("set.png").toStdString());
        QVERIFY(ImageMagickHelper::saveImage(file("set.tif"), image, 300, 6));
        QVERIFY(ImageMagickHelper::saveImage(file("set_bw.tif"), image, 300, 1));
        QVERIFY(ImageMagickHelper::saveImage(file("set.jpg"), image, 300, 6));
        // The defaults return before the comparisons, because a failing QCOMPARE leaves the
        // function at once and would pass the changed settings on to later tests.
        ImageSettings::setCompression(stCompressionSettings());
        QCOMPARE(identify("%C", file("set.tif")), QString("LZW"));
        QCOMPARE(identify("%C", file("set_bw.tif")), QString("None"));
        QCOMPARE(identify("%Q", file("set.jpg")), QString("60"));
    }

    void saveImageFailsOnAnUnwritablePath()
    {
        Magick::Image image(Magick::Geometry(10, 10), Magick::Color("white"));
        // The parent folders do not exist, so the write fails; this must come back as false and
        // not as an exception.
        QVERIFY(!ImageMagickHelper::saveImage(file("no/such/folder/x.jpg"), image, 300, 6));
    }

    // A page saved on a disk without room for the new page: the save fails and the original is
    // left byte for byte, with no temporary file beside it.
    void saveOnAFullDiskKeepsTheOriginal_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::newRow("jpeg") << "page.jpg" << 6;
        QTest::newRow("png") << "page.png" << 6;
        QTest::newRow("tiff") << "page.tif" << 6;
        QTest::newRow("grey png") << "grey.png" << 2;
    }

    void saveOnAFullDiskKeepsTheOriginal()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        if (::geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        // The hash of the file name gives each row a mount point of its own.
        const QString mount = file("small-" + QString::number(qHash(name)));
        QVERIFY(QDir().mkpath(mount));
        QCOMPARE(QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=1m", "tmpfs", mount}), 0);
        // Set up once the mount has succeeded, so that a failed check further down unmounts too.
        // The lazy option detaches the file system even if something still holds it. The filler
        // file is declared later and is therefore closed before this runs.
        auto unmount = qScopeGuard([&] { QProcess::execute("umount", {"-l", mount}); });
        const QString path = mount + '/' + name;
        make(at(type == 2 ? grey : colour, 300) << path);
        const QByteArray before = TestTools::digestOf(path);
        // Fill the disk but for a few kilobytes.
        QFile filler(mount + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        // Writes until the disk is full. QFile buffers its writes, so the lack of space may show
        // only in flush(), and both results have to be checked.
        while (filler.write(block) == block.size() && filler.flush()) {}
        filler.close();
        // Frees two of the 4096-byte blocks: a save finds some room to begin with and runs out on
        // the way.
        QFile::resize(filler.fileName(), filler.size() - 8192);

        // A page of noise does not compress: it cannot fit.
        Magick::Image noise(Magick::Geometry(900, 900), Magick::Color("white"));
        // 900 x 900 gives 810,000 pixels for 8192 free bytes, less than a tenth of a bit per
        // pixel, which random noise cannot be squeezed into in these formats.
        noise.addNoise(MagickCore::RandomNoise);
        if (type == 2)
            noise.type(Magick::GrayscaleType);
        QVERIFY(!ImageMagickHelper::saveImage(path, noise, 300, type));
        QCOMPARE(TestTools::digestOf(path), before);
        // Hidden files are listed as well, since a temporary file may have a name starting with a
        // dot.
        QCOMPARE(QDir(mount).entryList(QDir::Files | QDir::Hidden), QStringList({"filler", name}));
    }

    // An edited TIFF page stored losslessly keeps its compression, whatever the settings give for
    // new TIFF pages (here JPEG for colour and no compression for bilevel pages); a grey page stays
    // grey. Uncompressed and PackBits pages are stored losslessly too.
    void editedLosslessTiffKeepsItsCompression_data()
    {
        QTest::addColumn<QStringList>("picture");
        QTest::addColumn<QString>("compression");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("expected");
        QTest::newRow("lzw colour") << colour << "LZW" << 6 << "LZW sRGB";
        QTest::newRow("deflate colour") << colour << "Zip" << 6 << "Zip sRGB";
        QTest::newRow("lzw grey") << grey << "LZW" << 2 << "LZW Gray";
        QTest::newRow("group 4") << bilevel << "Group4" << 1 << "Group4 Gray";
        QTest::newRow("uncompressed colour") << colour << "None" << 6 << "None sRGB";
        QTest::newRow("packbits grey") << grey << "RLE" << 2 << "RLE Gray";
        QTest::newRow("group 3") << bilevel << "Fax" << 1 << "Fax Gray";
        // The counterpart to the rows above: JPEG is lossy, so it is not kept for its own sake,
        // and the result follows the colour setting, which is JPEG here.
        QTest::newRow("jpeg stays with the settings") << colour << "JPEG" << 6 << "JPEG sRGB";
    }

    void editedLosslessTiffKeepsItsCompression()
    {
        QFETCH(QStringList, picture);
        QFETCH(QString, compression);
        QFETCH(int, type);
        QFETCH(QString, expected);
        stCompressionSettings settings;
        // 12 is JPEG and 16 is no compression. Each lossless row expects something other than the
        // setting for its kind of page, so a result taken from the settings would fail.
        settings.tifColor = 12;
        settings.tifBw = 16;
        ImageSettings::setCompression(settings);
        // Compression and type together make the name unique: LZW occurs once with type 6 and once
        // with type 2.
        const QString path = file("kept-" + compression + QString::number(type) + ".tif");
        make(at(picture, 300) << "-compress" << compression << path);
        Magick::Image image;
        image.read(path.toStdString());
        // Mirroring stands in for an edit. The page is then saved over the path it was read from,
        // which is the case where the old compression counts.
        image.flop();
        QVERIFY(ImageMagickHelper::saveImage(path, image, 300, type));
        ImageSettings::setCompression(stCompressionSettings());
        QCOMPARE(identify("%C %[colorspace]", path), expected);
    }

    void formatConversionUsesTheDestinationFormat()
    {
        make(at(colour, 300) << file("conv.jpg"));
        QVERIFY(imageFormatConvert(file("conv.jpg"), file("conv.tif")));
        QCOMPARE(identify("%m %C %x", file("conv.tif")), QString("TIFF JPEG 300"));
        make(at(bilevel, 300) + QStringList{"-compress", "None", file("conv_bw.tif")});
        // Unlike the edit above, a conversion writes a new page by the settings: the uncompressed
        // source comes out as Group4, the default for bilevel TIFF.
        QVERIFY(imageFormatConvert(file("conv_bw.tif"), file("conv_bw2.tif")));
        QCOMPARE(identify("%C", file("conv_bw2.tif")), QString("Group4"));
        QVERIFY(imageFormatConvert(file("conv.tif"), file("back.jpg")));
        QCOMPARE(identify("%m %Q", file("back.jpg")), QString("JPEG 85"));
    }

    // PNG and BMP store pixels per metre: converted to JPEG the page keeps its exact dots per inch
    // (not whole pixels per centimetre, 198 for 200), and the file is put in place whole: no
    // temporary beside it, the permissions of any new file.
    void conversionToJpegKeepsTheDpi_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("dpi");
        QTest::newRow("png 200") << "png" << 200;
        QTest::newRow("png 300") << "png" << 300;
        QTest::newRow("bmp 200") << "bmp" << 200;
        QTest::newRow("bmp 600") << "bmp" << 600;
    }
    void conversionToJpegKeepsTheDpi()
    {
        QFETCH(QString, suffix);
        QFETCH(int, dpi);
        const QString folder = file(QStringLiteral("dpi_%1_%2").arg(suffix).arg(dpi));
        QVERIFY(QDir().mkpath(folder));
        const QString source = folder + "/page." + suffix;
        // The "!" forces exactly 120x80, ignoring the proportions of the source.
        make(at(colour, dpi) + QStringList{"-resize", "120x80!", source});
        const QString jpeg = folder + "/page.jpg";
        // What a conversion killed on the way left goes with the next.
        QFile leftover(folder + "/.page.jpg.writing.Ab12Cd");
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("half a page");
        leftover.close();
        QVERIFY(imageFormatConvert(source, jpeg));
        QCOMPARE(identify("%m %x %y %U", jpeg), QStringLiteral("JPEG %1 %1 PixelsPerInch").arg(dpi));
        stImageInfo info;
        QVERIFY(ImageMagickHelper::readImageInfo(jpeg, info));
        QCOMPARE(info.xResolution, dpi);
        QStringList expected{"page." + suffix, "page.jpg"};
        // The listing comes sorted by name, and the order depends on the suffix: page.bmp stands
        // before page.jpg, page.png after it.
        expected.sort();
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
        // Temporary files are commonly created readable by their owner alone. The source was
        // written as an ordinary file, so its group and other read bits show what a new file
        // should have.
        QCOMPARE(QFileInfo(jpeg).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFileInfo(source).permissions() & (QFile::ReadOther | QFile::ReadGroup));
    }

    void formatConversionKeepsEveryPageOrRefuses()
    {
        make(at(colour, 300) + QStringList{"-size", "100x50", "xc:red", "-size", "60x40", "xc:blue", file("three.tif")});
        QVERIFY(imageFormatConvert(file("three.tif"), file("three_copy.tif")));
        // Three pages give three lines of widths, 320, 100 and 60.
        QCOMPARE(identify("%w\n", file("three_copy.tif")).split('\n').size(), 3);
        // A JPEG holds one picture, so a source of three pages is refused rather than reduced to
        // its first, and no file is left behind.
        QVERIFY(!imageFormatConvert(file("three.tif"), file("three.jpg")));
        QVERIFY(!QFile::exists(file("three.jpg")));
        // A source that is not there is read by nothing: it fails the conversion.
        QVERIFY(!imageFormatConvert(file("missing.jpg"), file("missing.tif")));
        QVERIFY(!QFile::exists(file("missing.tif")));
    }

    void damagedFilesAreRefusedNotGarbled()
    {
        make(at(colour, 300) << file("whole.jpg"));
        QFile whole(file("whole.jpg"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        QFile cut(file("cut.jpg"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        // Half of the bytes keeps the JPEG header intact. A decoder may then fill in the missing
        // rows and merely warn, so a read that yields a picture is not enough to call the file
        // whole.
        cut.write(bytes.left(bytes.size() / 2));
        cut.close();
        QVERIFY(!imageFormatConvert(file("cut.jpg"), file("cut.tif")));
        QVERIFY(!QFile::exists(file("cut.tif")));
        // One damaged input spoils the whole join, even though the first picture is fine.
        QVERIFY(!ImageMagickHelper::joinHorizontal({file("whole.jpg"), file("cut.jpg")}, file("cutjoin.jpg")));
    }

    void multiPageTiffHasEveryPageInOrderOrNone()
    {
        make(at(colour, 300) << file("m1.png"));
        make(at(grey, 300) + QStringList{"-resize", "160x100!", file("m2.jpg")});
        make(at(bilevel, 300) + QStringList{"-resize", "80x50!", file("m3.bmp")});
        // This file has two pages, 320 and 40 wide, so the four inputs below make a document of
        // five pages.
        make(at(colour, 300) + QStringList{"-size", "40x30", "xc:red", file("m4.tif")});
        QFile junk(file("junk.jpg"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("junk");
        junk.close();
        const QStringList paths{file("m1.png"), file("m2.jpg"), file("m3.bmp"), file("m4.tif")};
        QVERIFY(ImageMagickHelper::imagesToMultiPageTif(paths, file("book.tif")));
        QCOMPARE(identify("%m %w;", file("book.tif")), QString("TIFF 320;TIFF 160;TIFF 80;TIFF 320;TIFF 40;"));
        // One unreadable file among them: no document at all, and the operator is told which page.
        QString failure;
        // The junk file is put in second place, and the message counts from 1, hence page 2 in the
        // text checked below.
        QVERIFY(!ImageMagickHelper::imagesToMultiPageTif(QStringList{paths.at(0), file("junk.jpg")} + paths.mid(1),
                                                         file("junkbook.tif"), &failure));
        QVERIFY(!QFile::exists(file("junkbook.tif")));
        QVERIFY2(failure.contains(QStringLiteral("第2页")) && failure.contains(file("junk.jpg")), qPrintable(failure));
        // An empty list is a failure, not an empty document.
        QVERIFY(!ImageMagickHelper::imagesToMultiPageTif({}, file("none.tif")));
        QVERIFY(!QFile::exists(file("none.tif")));
    }

    void joinsAddUpSizesAndTakeTheLargestResolution()
    {
        make(at(colour, 72) << file("j1.png"));
        make(at(grey, 72) + QStringList{"-resize", "100x50!", file("j2.png")});
        QVERIFY(ImageMagickHelper::joinHorizontal({file("j1.png"), file("j2.png")}, file("jh.png")));
        stImageInfo info;
        QVERIFY(ImageMagickHelper::readImageInfo(file("jh.png"), info));
        // Widths add up, 320 + 100, while the height is that of the taller picture, 200 against
        // 50.
        QCOMPARE(info.width, 420);
        QCOMPARE(info.height, 200);
        // Both inputs have 72 dpi, yet 75 is expected: the largest input resolution is not taken
        // over as it stands when it is this low.
        QCOMPARE(info.xResolution, 75);
        // The smaller picture leaves white below it.
        const QImage joined(file("jh.png"));
        // The second picture covers columns 320 to 419 and rows 0 to 49, so this point lies in its
        // column range but below its last row.
        QCOMPARE(joined.pixelColor(410, 190), QColor(Qt::white));

        make(at(colour, 300) << file("j3.jpg"));
        make(at(grey, 200) << file("j4.jpg"));
        QVERIFY(ImageMagickHelper::joinVertical({file("j3.jpg"), file("j4.jpg")}, file("jv.jpg")));
        QVERIFY(ImageMagickHelper::readImageInfo(file("jv.jpg"), info));
        QCOMPARE(info.width, 320);
        QCOMPARE(info.height, 400);
        // With 300 and 200 dpi the larger value wins. The pixels are not rescaled to match: the
        // heights still add up to 200 + 200.
        QCOMPARE(info.xResolution, 300);

        QVERIFY(!ImageMagickHelper::joinVertical({file("j3.jpg"), file("nothing.jpg")}, file("jx.jpg")));
        QVERIFY(!QFile::exists(file("jx.jpg")));
    }

    void splitsCutWhereAsked()
    {
        make(at(colour, 300) + QStringList{"-resize", "1001x50!", file("scan.b.png")});
        // A position of -1 means the middle: 1001 / 2 gives 500 for the first part, and the odd
        // column goes to the second. Part names keep what stands before the first dot, so
        // scan.b.png gives scan-1.png and scan-2.png.
        ImageMagickHelper::splitByHorizontal(file("scan.b.png"), -1);
        stImageInfo left, right;
        QVERIFY(ImageMagickHelper::readImageInfo(file("scan-1.png"), left));
        QVERIFY(ImageMagickHelper::readImageInfo(file("scan-2.png"), right));
        QCOMPARE(left.width, 500);
        QCOMPARE(right.width, 501);
        QCOMPARE(right.xResolution, 300);
        // The second part is a page of its own, not an offset piece of the first.
        QCOMPARE(identify("%X%Y", file("scan-2.png")), QString("+0+0"));

        make(at(colour, 200) + QStringList{"-resize", "80x301!", file("tall.jpg")});
        // This one cuts the height at an explicit row: 100 rows go to the first part and the
        // remaining 201 to the second.
        ImageMagickHelper::splitByVerizontal(file("tall.jpg"), 100);
        QVERIFY(ImageMagickHelper::readImageInfo(file("tall-1.jpg"), left));
        QVERIFY(ImageMagickHelper::readImageInfo(file("tall-2.jpg"), right));
        QCOMPARE(left.height, 100);
        QCOMPARE(right.height, 201);
        QCOMPARE(left.xResolution, 200);
    }

    // A split onto a name already taken (by either part) is refused: the file there keeps its bytes,
    // the other part is not written, and no temporary is left beside them.
    void splitNeverReplacesAFile_data()
    {
        QTest::addColumn<int>("takenPart");
        QTest::newRow("first part's name") << 1;
        QTest::newRow("second part's name") << 2;
    }
    void splitNeverReplacesAFile()
    {
        QFETCH(int, takenPart);
        const QString folder = file(QStringLiteral("taken%1").arg(takenPart));
        QVERIFY(QDir().mkpath(folder));
        const QString page = folder + QStringLiteral("/page.jpg");
        make(at(colour, 300) + QStringList{"-resize", "400x300!", page});
        const QString taken = ImageMagickHelper::partPath(page, takenPart);
        // 3 minus the part number gives the other part: 1 becomes 2 and 2 becomes 1.
        const QString other = ImageMagickHelper::partPath(page, 3 - takenPart);
        make(at(colour, 100) + QStringList{"-resize", "50x50!", taken});
        const QByteArray before = TestTools::digestOf(taken);
        // Both directions use the same part names, so the one taken name has to stop either of
        // them.
        QVERIFY(!ImageMagickHelper::splitByHorizontal(page, -1));
        QVERIFY(!ImageMagickHelper::splitByVerizontal(page, 100));
        QCOMPARE(TestTools::digestOf(taken), before);
        QVERIFY(!QFile::exists(other));
        // The page and the file already there; a temporary file, hidden or not, would make it
        // three.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
        // With the name free again the split writes both parts, and nothing else.
        QVERIFY(QFile::remove(taken));
        QVERIFY(ImageMagickHelper::splitByHorizontal(page, -1));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }

    void splitIntoPartsGivesTheRestToTheLastPart()
    {
        Magick::Image image(Magick::Geometry(100, 20), Magick::Color("white"));
        image.density(Magick::Geometry(300, 300));
        // 100 / 3 is 33, so the third part starts at column 66. A black pixel there has to appear
        // in column 0 of that part, which proves the cut lies neither earlier nor later.
        image.pixelColor(66, 5, Magick::Color("black"));
        QList<Magick::Image> parts;
        QVERIFY(ImageMagickHelper::splitIntoParts(image, parts, 1, 3));
        QCOMPARE(parts.size(), 3);
        QCOMPARE(int(parts[0].columns()), 33);
        QCOMPARE(int(parts[1].columns()), 33);
        QCOMPARE(int(parts[2].columns()), 34);
        QCOMPARE(int(parts[2].xResolution()), 300);
        QCOMPARE(Magick::ColorGray(parts[2].pixelColor(0, 5)).shade(), 0.0);
        QList<Magick::Image> none;
        // Zero parts and an image without pixels are refused with false, the first before it can
        // become a division by zero.
        QVERIFY(!ImageMagickHelper::splitIntoParts(image, none, 1, 0));
        QVERIFY(!ImageMagickHelper::splitIntoParts(Magick::Image(), none, 1, 2));
    }

    void largePixelBuffersAreReused()
    {
        // The pixel buffer of a page-sized picture goes back to the pool and serves the next one.
        std::size_t held = 0;
        {
            Magick::Image page(Magick::Geometry(2480, 3508), Magick::Color("white"));
            // Setting a pixel makes sure that the pixel buffer really exists. The closing brace
            // then destroys the image and releases that buffer, which is why the pool is measured
            // after it.
            page.pixelColor(0, 0, Magick::Color("black"));
        }
        held = MagickMemory::pooledBytes();
        // At 8 bytes per pixel the page takes 2480 x 3508 x 8 = 69,598,720 bytes. The check is a
        // lower bound because the pool may hold buffers from earlier tests too.
        QVERIFY(held >= 2480u * 3508u * 8u);
        {
            Magick::Image page(Magick::Geometry(2480, 3508), Magick::Color("white"));
            page.pixelColor(0, 0, Magick::Color("black"));
            // While the second page lives, its buffer is taken out of the pool, so the pool must
            // hold less than before.
            QVERIFY(MagickMemory::pooledBytes() < held);
            // A reused buffer has old contents, so the new page must have been painted white over
            // them.
            QCOMPARE(Magick::ColorGray(page.pixelColor(1, 1)).shade(), 1.0);
        }
        // Back to exactly the former amount: the same buffer was returned, with none added or
        // lost.
        QCOMPARE(MagickMemory::pooledBytes(), held);
    }

    void ownPolicyLiftsTheSystemLimits()
    {
        // The limits fit A3 pages at 600 dpi and long documents, with a disk cache of a few GB; a
        // page wider than the system policy's 16K pixels goes through.
        const QString policy = QString::fromLocal8Bit(qgetenv("MAGICK_CONFIGURE_PATH")).split(':').first();
        QVERIFY(QFile::exists(policy + "/policy.xml"));
        // The tool runs as a child process and inherits the environment, so it reports the limits
        // of the same policy.
        const QString limits = run("identify", {"-list", "resource"});
        QVERIFY2(limits.contains("Width: 64KP") && limits.contains("Area: 1GP") && limits.contains("Memory: 4GiB")
                     && limits.contains("Disk: 4GiB"), qPrintable(limits));
        // 17000 is above 16K, which is 16384, and stays below the 64K allowed here. The low height
        // keeps the picture small in memory.
        Magick::Image wide(Magick::Geometry(17000, 300), Magick::Color("white"));
        wide.density(Magick::Geometry(600, 600));
        QVERIFY(ImageMagickHelper::saveImage(file("wide.tif"), wide, 600, 6));
        stImageInfo info;
        QVERIFY(ImageMagickHelper::readImageInfo(file("wide.tif"), info));
        QCOMPARE(info.width, 17000);
        Magick::Image back;
        // Reads the pixels back in full, as a limit might let the metadata through and still stop
        // the decoding.
        back.read(file("wide.tif").toStdString());
        QCOMPARE(int(back.rows()), 300);
    }
};

// A core application without a window system is enough, since QImage works without a display; the
// tests can run on a machine that has none.
QTEST_GUILESS_MAIN(TestImageFiles)
#include "tst_imagefiles.moc"
