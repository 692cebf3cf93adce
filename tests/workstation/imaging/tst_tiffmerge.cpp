// Multi-page TIFF merges on real files: long documents stream through in little memory, every page is
// there with the compression and resolution the settings give (read back with tiffinfo), and a merge
// that cannot finish (a damaged page, a full disk) leaves no file and an earlier document untouched.
#include "imagemagickhelper.h"
#include "imagesettings.h"
#include "jpegerrors.h"
#include "jpegrecoder.h"
#include "testtools.h"
#include "pagefile.h"
#include "tiffmerge.h"
#include "tiffpages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>

namespace {

using TestTools::run;

// A colour A4 page at 300 dpi: tinted paper, a red seal and lines of Chinese and Latin text.
QImage a4Page(int seed)
{
    QImage page(2480, 3508, QImage::Format_RGB32);
    page.fill(QColor(250, 244, 228));
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    QPainter painter(&page);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(48);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 40));
    for (int line = 0; line < 40; ++line)
        painter.drawText(QPoint(240, 300 + line * 76),
                         QStringLiteral("档案 %1 Records of the county office, item %2 归档").arg(2023 + seed).arg(line));
    painter.setPen(QPen(QColor(200, 30, 30), 12));
    painter.drawEllipse(QPoint(1900, 3100), 220, 220);
    return page;
}

QByteArray checksum(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

using TestTools::peakResident;
using TestTools::resetPeakResident;

// tiffinfo's view: one entry per directory with its compression and resolution lines.
struct TiffListing
{
    int directories = 0;
    QStringList compressions;
    QStringList resolutions;
};

TiffListing tiffinfo(const QString &path)
{
    TiffListing listing;
    const QString text = run(QStringLiteral("tiffinfo"), {path});
    listing.directories = text.count(QStringLiteral("TIFF Directory at offset"));
    for (const QString &line : text.split('\n')) {
        if (line.contains(QStringLiteral("Compression Scheme:")))
            listing.compressions << line.section(':', 1).trimmed();
        if (line.contains(QStringLiteral("Resolution:")))
            listing.resolutions << line.section(':', 1).trimmed();
    }
    return listing;
}

// The strips of each directory as tiffinfo lists them, read from the file: what is stored.
QList<QList<QByteArray>> storedStrips(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QList<QList<QByteArray>> directories;
    const QRegularExpression strip(QStringLiteral("^\\s+\\d+: \\[\\s*(\\d+),\\s*(\\d+)\\]"));
    for (const QString &line : run(QStringLiteral("tiffinfo"), {"-s", path}).split('\n')) {
        if (line.startsWith(QStringLiteral("TIFF Directory")))
            directories.append(QList<QByteArray>());
        const QRegularExpressionMatch m = strip.match(line);
        if (m.hasMatch() && !directories.isEmpty())
            directories.last().append(bytes.mid(m.captured(1).toInt(), m.captured(2).toInt()));
    }
    return directories;
}

// The value of a tiffinfo line of the first directory ("Rows/Strip", "Predictor"); empty when
// there is none.
QString tiffField(const QString &path, const QString &field)
{
    for (const QString &line : run(QStringLiteral("tiffinfo"), {path}).split('\n')) {
        if (line.trimmed().startsWith(field + QLatin1Char(':')))
            return line.section(':', 1).trimmed();
    }
    return QString();
}

// The DCT coefficients of the JPEG strips of each directory, decoded by libjpeg from each strip and
// the directory's JPEGTables, component after component down the whole page: what a JPEG page is,
// however its strips divide it. Empty where a strip does not decode.
QList<QVector<JCOEF>> stripCoefficients(const QString &path)
{
    QList<QVector<JCOEF>> directories;
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return directories;
    do {
        QVector<JCOEF> components[4];
        uint32_t tableBytes = 0;
        void *tables = nullptr;
        const QByteArray shared = TIFFGetField(tif, TIFFTAG_JPEGTABLES, &tableBytes, &tables) && tables
                                      ? QByteArray(static_cast<const char *>(tables), int(tableBytes))
                                      : QByteArray();
        std::vector<QByteArray> strips;
        for (tstrip_t i = 0; i < TIFFNumberOfStrips(tif); ++i) {
            QByteArray strip(int(TIFFRawStripSize(tif, i)), Qt::Uninitialized);
            TIFFReadRawStrip(tif, i, strip.data(), strip.size());
            strips.push_back(strip);
        }
        jpeg_decompress_struct info;
        JpegErrors::Trouble trouble;
        JpegErrors::Manager errors;
        info.err = JpegErrors::install(errors, trouble);
        jpeg_create_decompress(&info);
        if (setjmp(trouble.jump)) {
            jpeg_destroy_decompress(&info);
            TIFFClose(tif);
            return {};
        }
        if (!shared.isEmpty()) {
            jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(shared.constData()), (unsigned long)shared.size());
            jpeg_read_header(&info, FALSE);
        }
        for (const QByteArray &strip : strips) {
            jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(strip.constData()), (unsigned long)strip.size());
            jpeg_read_header(&info, TRUE);
            jvirt_barray_ptr *arrays = jpeg_read_coefficients(&info);
            for (int c = 0; c < info.num_components && c < 4; ++c) {
                const jpeg_component_info &component = info.comp_info[c];
                for (JDIMENSION row = 0; row < component.height_in_blocks; ++row) {
                    JBLOCKARRAY blocks = info.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&info), arrays[c], row, 1, FALSE);
                    for (JDIMENSION b = 0; b < component.width_in_blocks; ++b)
                        components[c].append(QVector<JCOEF>(blocks[0][b], blocks[0][b] + DCTSIZE2));
                }
            }
            jpeg_finish_decompress(&info);
        }
        jpeg_destroy_decompress(&info);
        if (trouble.warned) {
            TIFFClose(tif);
            return {};
        }
        directories.append(components[0] + components[1] + components[2] + components[3]);
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return directories;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestTiffMerge : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_book; // 200 colour A4 pages
    QString file(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ImageMagickHelper::initImageLibrary(nullptr);
        ImageSettings::setCompression(stCompressionSettings());
        // Two different pages, copied: what counts is that each is decoded and compressed again.
        QDir(m_dir.path()).mkpath(QStringLiteral("book"));
        for (int i = 0; i < 2; ++i)
            QVERIFY(a4Page(i).save(file(QStringLiteral("a4_%1.jpg").arg(i)), "JPEG", 85));
        for (int i = 0; i < 200; ++i) {
            m_book << file(QStringLiteral("book/p%1.jpg").arg(i + 1, 3, 10, QLatin1Char('0')));
            QVERIFY(QFile::copy(file(QStringLiteral("a4_%1.jpg").arg(i % 2)), m_book.last()));
        }
    }

    // 200 colour pages: memory stays at a few pages, every page is in the file as the settings ask.
    void longDocumentStreamsInLittleMemory()
    {
        QVERIFY(resetPeakResident());
        const qint64 before = peakResident();
        QString failure;
        QVERIFY2(ImageMagickHelper::imagesToMultiPageTif(m_book, file("book.tif"), &failure), qPrintable(failure));
        const qint64 peak = peakResident();
        qInfo() << "peak resident memory" << peak / (1 << 20) << "MB (before the merge" << before / (1 << 20) << "MB)";
        QVERIFY2(peak < qint64(500) << 20, qPrintable(QString::number(peak >> 20)));
        const TiffListing listing = tiffinfo(file("book.tif"));
        QCOMPARE(listing.directories, 200);
        QCOMPARE(listing.compressions.size(), 200);
        QCOMPARE(QSet<QString>(listing.compressions.begin(), listing.compressions.end()),
                 QSet<QString>({QStringLiteral("JPEG")}));
        QCOMPARE(listing.resolutions.size(), 200);
        QCOMPARE(QSet<QString>(listing.resolutions.begin(), listing.resolutions.end()),
                 QSet<QString>({QStringLiteral("300, 300 pixels/inch")}));
        // JPEG pages stay about as small as their sources, not raw samples.
        QVERIFY(QFileInfo(file("book.tif")).size() < 3 * 200 * QFileInfo(m_book.first()).size());
        // Every page decodes to the picture it came from.
        QImageReader reader(file("book.tif"));
        QCOMPARE(reader.imageCount(), 200);
        QVERIFY(reader.jumpToImage(199));
        const QImage last = reader.read();
        QCOMPARE(last.size(), QSize(2480, 3508));
        const QColor seal = last.pixelColor(1900 + 220, 3100);
        QVERIFY2(seal.red() > 150 && seal.green() < 100, qPrintable(seal.name()));
    }

    // Colour pages compressed again with LZW, on every core: each page in work holds its coded strips
    // alone (about a twelfth of its samples), so memory stays at a few pages; every page decodes to
    // the picture it came from.
    void lzwDocumentStreamsInLittleMemory()
    {
        const QStringList pages = m_book.mid(0, 60);
        stCompressionSettings settings;
        settings.tifColor = 15;
        ImageSettings::setCompression(settings);
        QVERIFY(resetPeakResident());
        QString failure;
        const bool merged = ImageMagickHelper::imagesToMultiPageTif(pages, file("book-lzw.tif"), &failure);
        const qint64 peak = peakResident();
        ImageSettings::setCompression(stCompressionSettings());
        QVERIFY2(merged, qPrintable(failure));
        qInfo() << "peak resident memory" << peak / (1 << 20) << "MB";
        QVERIFY2(peak < qint64(400) << 20, qPrintable(QString::number(peak >> 20)));
        const TiffListing listing = tiffinfo(file("book-lzw.tif"));
        QCOMPARE(listing.directories, 60);
        QCOMPARE(QSet<QString>(listing.compressions.begin(), listing.compressions.end()), QSet<QString>({"LZW"}));
        QImageReader reader(file("book-lzw.tif"));
        for (int page : {0, 59}) {
            QVERIFY(reader.jumpToImage(page));
            QCOMPARE(reader.read().convertToFormat(QImage::Format_RGB888),
                     QImage(pages.at(page)).convertToFormat(QImage::Format_RGB888));
        }
        QFile::remove(file("book-lzw.tif"));
    }

    // CMYK JPEG pages, which ImageMagick decodes (libjpeg's row-by-row path takes only grey and
    // YCbCr), are counted with ImageMagick's pixel cache: 200 of them stay in a few pages' memory.
    void cmykPagesStreamInLittleMemory()
    {
        TestTools::make({file("a4_0.jpg"), "-colorspace", "CMYK", "-quality", "85", file("cmyk.jpg")});
        QVERIFY(TestTools::run(QStringLiteral("identify"), {"-format", "%[colorspace]", file("cmyk.jpg")})
                    .contains(QStringLiteral("CMYK")));
        QDir(m_dir.path()).mkpath(QStringLiteral("cmyk"));
        QStringList pages;
        for (int i = 0; i < 200; ++i) {
            pages << file(QStringLiteral("cmyk/p%1.jpg").arg(i + 1, 3, 10, QLatin1Char('0')));
            QVERIFY(QFile::copy(file("cmyk.jpg"), pages.last()));
        }
        QVERIFY(resetPeakResident());
        QString failure;
        QVERIFY2(ImageMagickHelper::imagesToMultiPageTif(pages, file("cmyk.tif"), &failure), qPrintable(failure));
        const qint64 peak = peakResident();
        qInfo() << "peak resident memory" << peak / (1 << 20) << "MB";
        QVERIFY2(peak < qint64(500) << 20, qPrintable(QString::number(peak >> 20)));
        QCOMPARE(tiffinfo(file("cmyk.tif")).directories, 200);
    }

    // The compression and resolution of each kind of page follow the settings.
    void compressionFollowsTheSettings_data()
    {
        QTest::addColumn<int>("tifColor");
        QTest::addColumn<int>("tifBw");
        // colour, grey, bilevel page, and a one-bit PNG page (which ImageMagick reports as 8-bit)
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("defaults") << 12 << 8 << QStringList{"JPEG", "JPEG", "CCITT Group 4", "CCITT Group 4"};
        QTest::newRow("lzw and g3") << 15 << 7 << QStringList{"LZW", "LZW", "CCITT Group 3", "CCITT Group 3"};
        QTest::newRow("none") << 16 << 16 << QStringList{"None", "None", "None", "None"};
    }
    void compressionFollowsTheSettings()
    {
        QFETCH(int, tifColor);
        QFETCH(int, tifBw);
        QFETCH(QStringList, expected);
        TestTools::make({"-size", "300x200", "plasma:fractal", "-units", "PixelsPerInch", "-density", "300", file("c.png")});
        TestTools::make({"-size", "300x200", "gradient:", "-colorspace", "Gray", "-units", "PixelsPerInch", "-density",
                         "200", file("g.jpg")});
        TestTools::make({"-size", "300x200", "xc:white", "-fill", "black", "-draw", "rectangle 20,20,120,90", "-type",
                         "Bilevel", "-depth", "1", "-units", "PixelsPerInch", "-density", "600", file("b.tif")});
        TestTools::make({"-size", "300x200", "xc:white", "-fill", "black", "-draw", "rectangle 40,30,220,150", "-type",
                         "Bilevel", "-depth", "1", "-units", "PixelsPerInch", "-density", "300", file("b1.png")});
        QVERIFY(TestTools::run(QStringLiteral("file"), {file("b1.png")}).contains(QStringLiteral("1-bit grayscale")));
        stCompressionSettings settings;
        settings.tifColor = tifColor;
        settings.tifBw = tifBw;
        ImageSettings::setCompression(settings);
        const bool ok = ImageMagickHelper::imagesToMultiPageTif({file("c.png"), file("g.jpg"), file("b.tif"), file("b1.png")},
                                                                 file("kinds.tif"));
        ImageSettings::setCompression(stCompressionSettings());
        QVERIFY(ok);
        const TiffListing listing = tiffinfo(file("kinds.tif"));
        QCOMPARE(listing.directories, 4);
        QCOMPARE(listing.compressions, expected);
        QCOMPARE(listing.resolutions, (QStringList{"300, 300 pixels/inch", "200, 200 pixels/inch",
                                                   "600, 600 pixels/inch", "300, 300 pixels/inch"}));
    }

    // A TIFF page already compressed as the settings ask for its kind goes into the document as its
    // file stores it, strip for strip (as tiffcp copies it), once it was judged by decoding; any
    // other page is compressed again as the settings say.
    void storedPagesAreCopiedUnchanged_data()
    {
        QTest::addColumn<QStringList>("made"); // ImageMagick's arguments after the source page
        QTest::addColumn<int>("tifColor");
        QTest::addColumn<int>("tifBw");
        QTest::addColumn<bool>("copied");
        QTest::addColumn<QString>("compression");
        QTest::addColumn<QString>("recompressed"); // by tiffcp -c, after ImageMagick
        const QStringList bilevel{"-type", "Bilevel"};
        QTest::newRow("Group 4 page, Group 4 asked") << (bilevel + QStringList{"-compress", "Group4"}) << 12 << 8 << true
                                                     << "CCITT Group 4" << QString();
        QTest::newRow("Group 3 page, Group 3 asked") << (bilevel + QStringList{"-compress", "Fax"}) << 12 << 7 << true
                                                     << "CCITT Group 3" << QString();
        QTest::newRow("Group 3 2-D page with fill bits, Group 3 asked")
            << (bilevel + QStringList{"-compress", "Group4"}) << 12 << 7 << true << "CCITT Group 3" << "g3:2d:fill";
        QTest::newRow("LZW grey page, LZW asked") << QStringList{"-colorspace", "Gray", "-compress", "LZW", "-define",
                                                                 "tiff:predictor=2"}
                                                  << 15 << 8 << true << "LZW" << QString();
        QTest::newRow("LZW colour page, LZW asked") << QStringList{"-compress", "LZW"} << 15 << 8 << true << "LZW" << QString();
        QTest::newRow("JPEG colour page, JPEG asked") << QStringList{"-compress", "JPEG", "-quality", "70"} << 12 << 8
                                                      << true << "JPEG" << QString();
        QTest::newRow("LZW colour page, JPEG asked") << QStringList{"-compress", "LZW"} << 12 << 8 << false << "JPEG" << QString();
        QTest::newRow("JPEG colour page, LZW asked") << QStringList{"-compress", "JPEG"} << 15 << 8 << false << "LZW" << QString();
        QTest::newRow("Group 4 page, LZW asked for bilevel") << (bilevel + QStringList{"-compress", "Group4"}) << 12 << 15
                                                             << false << "LZW" << QString();
        QTest::newRow("uncompressed page, JPEG asked") << QStringList{"-compress", "None"} << 12 << 8 << false << "JPEG" << QString();
    }
    void storedPagesAreCopiedUnchanged()
    {
        QFETCH(QStringList, made);
        QFETCH(int, tifColor);
        QFETCH(int, tifBw);
        QFETCH(bool, copied);
        QFETCH(QString, compression);
        QFETCH(QString, recompressed);
        QVERIFY(a4Page(3).copy(0, 0, 2480, 1754).scaled(1240, 877).save(file("stored-source.png")));
        TestTools::make(QStringList{file("stored-source.png")} + made + QStringList{file("stored.tif")});
        if (!recompressed.isEmpty()) {
            QFile::remove(file("stored-first.tif"));
            QVERIFY(QFile::rename(file("stored.tif"), file("stored-first.tif")));
            run(QStringLiteral("tiffcp"), {"-c", recompressed, file("stored-first.tif"), file("stored.tif")});
        }
        stCompressionSettings settings;
        settings.tifColor = tifColor;
        settings.tifBw = tifBw;
        ImageSettings::setCompression(settings);
        QString failure;
        const bool ok = ImageMagickHelper::imagesToMultiPageTif({file("stored.tif")}, file("stored-merged.tif"), &failure);
        ImageSettings::setCompression(stCompressionSettings());
        QVERIFY2(ok, qPrintable(failure));
        QCOMPARE(tiffinfo(file("stored-merged.tif")).compressions, QStringList{compression});
        const QList<QList<QByteArray>> source = storedStrips(file("stored.tif"));
        const QList<QList<QByteArray>> merged = storedStrips(file("stored-merged.tif"));
        QCOMPARE(source.size(), 1);
        QCOMPARE(merged.size(), 1);
        QVERIFY(!merged.first().isEmpty());
        if (copied && compression == QLatin1String("JPEG")) {
            // A JPEG page keeps its coefficients; only their Huffman codes are the page's own.
            const QList<QVector<JCOEF>> coefficients = stripCoefficients(file("stored.tif"));
            QCOMPARE(coefficients.size(), 1);
            QVERIFY(!coefficients.first().isEmpty());
            QVERIFY(stripCoefficients(file("stored-merged.tif")) == coefficients);
        } else {
            QCOMPARE(merged.first() == source.first(), copied);
        }
        // Either way the page is the one stored (lossless pages pixel for pixel).
        QImageReader original(file("stored.tif"));
        QImageReader result(file("stored-merged.tif"));
        const QImage before = original.read().convertToFormat(QImage::Format_RGB32);
        const QImage after = result.read().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(after.size(), before.size());
        if (copied || compression != QLatin1String("JPEG"))
            QVERIFY(after == before);
    }

    // Each page of a multi-page TIFF is copied from its own directory.
    void storedPagesOfAMultiPageFileAreCopied()
    {
        QStringList parts;
        for (int i = 0; i < 3; ++i) {
            parts << file(QStringLiteral("multi-%1.png").arg(i));
            QVERIFY(a4Page(10 + i).copy(0, 0, 2480, 1200).save(parts.last()));
            TestTools::make({parts.last(), "-type", "Bilevel", "-compress", "Group4", parts.last() + ".tif"});
            parts.last() += ".tif";
        }
        run(QStringLiteral("tiffcp"), parts + QStringList{file("multi.tif")});
        QString failure;
        QVERIFY2(ImageMagickHelper::imagesToMultiPageTif({file("multi.tif")}, file("multi-merged.tif"), &failure),
                 qPrintable(failure));
        const QList<QList<QByteArray>> source = storedStrips(file("multi.tif"));
        QCOMPARE(source.size(), 3);
        QCOMPARE(storedStrips(file("multi-merged.tif")), source);
    }

    // A page the settings would copy as it is stored is judged first: a Group 4 page whose strip is
    // damaged fails the merge with the page named, and leaves no file.
    void damagedStoredPagesAreNotCopied()
    {
        QVERIFY(a4Page(4).copy(0, 0, 2480, 1754).save(file("damaged-source.png")));
        TestTools::make({file("damaged-source.png"), "-type", "Bilevel", "-compress", "Group4", file("damaged-g4.tif")});
        const QList<QList<QByteArray>> strips = storedStrips(file("damaged-g4.tif"));
        QCOMPARE(strips.size(), 1);
        QFile tif(file("damaged-g4.tif"));
        QVERIFY(tif.open(QIODevice::ReadWrite));
        QByteArray bytes = tif.readAll();
        const int at = bytes.indexOf(strips.first().first()) + strips.first().first().size() / 2;
        QVERIFY(at > 0);
        for (int i = 0; i < 64; ++i)
            bytes[at + i] = char(0xFF);
        QVERIFY(tif.seek(0) && tif.write(bytes) == bytes.size());
        tif.close();
        QString failure;
        QVERIFY(!ImageMagickHelper::imagesToMultiPageTif({file("damaged-source.png"), file("damaged-g4.tif")},
                                                         file("damaged-merged.tif"), &failure));
        QVERIFY2(failure.startsWith(QStringLiteral("第2页无法读取：")), qPrintable(failure));
        QVERIFY(!QFile::exists(file("damaged-merged.tif")));
    }

    // Pages compressed without loss are written with the horizontal predictor in strips of at least
    // 128 KB of samples (a colour row is 7 KB: one row a strip codes a third larger), and decode to
    // the pages they came from.
    void losslessPagesHavePredictorAndLargeStrips_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rowBytes");
        QTest::newRow("colour") << "lossless-colour.png" << 2480 * 3;
        QTest::newRow("grey") << "lossless-grey.png" << 2480;
    }
    void losslessPagesHavePredictorAndLargeStrips()
    {
        QFETCH(QString, name);
        QFETCH(int, rowBytes);
        const QImage page = a4Page(5).copy(0, 0, 2480, 1200);
        QVERIFY((rowBytes == 2480 ? page.convertToFormat(QImage::Format_Grayscale8) : page).save(file(name)));
        stCompressionSettings settings;
        settings.tifColor = 15;
        ImageSettings::setCompression(settings);
        const bool ok = ImageMagickHelper::imagesToMultiPageTif({file(name)}, file(name + ".tif"));
        ImageSettings::setCompression(stCompressionSettings());
        QVERIFY(ok);
        QCOMPARE(tiffinfo(file(name + ".tif")).compressions, QStringList{"LZW"});
        QVERIFY2(tiffField(file(name + ".tif"), "Predictor").startsWith("horizontal differencing"),
                 qPrintable(tiffField(file(name + ".tif"), "Predictor")));
        const int rows = tiffField(file(name + ".tif"), "Rows/Strip").toInt();
        QVERIFY2(qint64(rows) * rowBytes >= 128 * 1024, qPrintable(QString::number(rows)));
        QImageReader merged(file(name + ".tif"));
        QCOMPARE(merged.read().convertToFormat(QImage::Format_RGB32), QImage(file(name)).convertToFormat(QImage::Format_RGB32));
    }

    // A TIFF page compressed again without loss keeps the strips it came in where they hold 8 KB of
    // samples or more, as tiffcp keeps them: the same rows coded the same way, so the document is no
    // larger than tiffcp's of the same pages. Strips of a row or two become strips of 128 KB.
    void reEncodedPagesKeepTheirStrips_data()
    {
        QTest::addColumn<QString>("stored"); // tiffcp's compression of the source
        QTest::addColumn<int>("rows");       // of the source's strips
        QTest::addColumn<int>("expected");   // of the merged page's strips, 0 for 128 KB or more
        QTest::newRow("JPEG strips of 16 rows") << "jpeg:85" << 16 << 16;
        QTest::newRow("JPEG strips of 64 rows") << "jpeg:85" << 64 << 64;
        QTest::newRow("uncompressed strips of 40 rows") << "none" << 40 << 40;
        QTest::newRow("uncompressed strips of one row") << "none" << 1 << 0;
    }
    void reEncodedPagesKeepTheirStrips()
    {
        QFETCH(QString, stored);
        QFETCH(int, rows);
        QFETCH(int, expected);
        QVERIFY(a4Page(4).copy(0, 0, 2480, 1200).save(file("strips-plain.tif"), "TIFF"));
        run(QStringLiteral("tiffcp"), {"-c", stored, "-r", QString::number(rows), file("strips-plain.tif"), file("strips.tif")});
        QCOMPARE(tiffField(file("strips.tif"), "Rows/Strip").toInt(), rows);
        stCompressionSettings settings;
        settings.tifColor = 15;
        ImageSettings::setCompression(settings);
        QString failure;
        const bool ok = ImageMagickHelper::imagesToMultiPageTif({file("strips.tif"), file("strips.tif")},
                                                                file("strips-merged.tif"), &failure);
        ImageSettings::setCompression(stCompressionSettings());
        QVERIFY2(ok, qPrintable(failure));
        QCOMPARE(tiffinfo(file("strips-merged.tif")).compressions, (QStringList{"LZW", "LZW"}));
        const int merged = tiffField(file("strips-merged.tif"), "Rows/Strip").toInt();
        if (expected > 0) {
            QCOMPARE(merged, expected);
            QFile::remove(file("strips-tiffcp.tif"));
            run(QStringLiteral("tiffcp"), {"-c", "lzw:2", file("strips.tif"), file("strips.tif"), file("strips-tiffcp.tif")});
            QVERIFY2(QFileInfo(file("strips-merged.tif")).size() <= QFileInfo(file("strips-tiffcp.tif")).size(),
                     qPrintable(QStringLiteral("%1 > %2").arg(QFileInfo(file("strips-merged.tif")).size())
                                    .arg(QFileInfo(file("strips-tiffcp.tif")).size())));
            // The same rows in the same strips, coded to the same bytes as tiffcp's.
            const QList<QList<QByteArray>> ours = storedStrips(file("strips-merged.tif"));
            QCOMPARE(ours.size(), 2);
            QVERIFY(ours == storedStrips(file("strips-tiffcp.tif")));
        } else {
            QVERIFY2(qint64(merged) * 2480 * 3 >= 128 * 1024, qPrintable(QString::number(merged)));
        }
        QImageReader source(file("strips.tif"));
        QImageReader result(file("strips-merged.tif"));
        QCOMPARE(result.read().convertToFormat(QImage::Format_RGB32), source.read().convertToFormat(QImage::Format_RGB32));
    }

    // JPEG pages asked as JPEG keep their symbols, coded again with Huffman tables made for the page:
    // the same DCT coefficients in the same strips, so the document decodes pixel for pixel to the
    // pages stored, in fewer bytes than the source's pages and than tiffcp's document (which
    // encodes them again at a loss).
    void jpegPagesKeepTheirCoefficientsInFewerBytes_data()
    {
        QTest::addColumn<bool>("grey");
        QTest::addColumn<int>("rows"); // of the source's strips
        QTest::newRow("colour, strips of 16 rows") << false << 16;
        QTest::newRow("colour, strips of 64 rows") << false << 64;
        QTest::newRow("colour, one strip") << false << 4000;
        QTest::newRow("grey, strips of 8 rows") << true << 8;
        QTest::newRow("grey, one strip") << true << 4000;
    }
    void jpegPagesKeepTheirCoefficientsInFewerBytes()
    {
        QFETCH(bool, grey);
        QFETCH(int, rows);
        // 1203 rows: the last strip is short.
        QImage page = a4Page(6).copy(0, 0, 2480, 1203).convertToFormat(QImage::Format_RGB888);
        if (grey)
            page = page.convertToFormat(QImage::Format_Grayscale8);
        QVERIFY(page.save(file("huffman-plain.tif"), "TIFF"));
        QFile::remove(file("huffman.tif"));
        run(QStringLiteral("tiffcp"), {"-c", "jpeg:85", "-r", QString::number(rows), file("huffman-plain.tif"), file("huffman.tif")});
        QCOMPARE(tiffinfo(file("huffman.tif")).compressions, QStringList{"JPEG"});
        stCompressionSettings settings;
        settings.tifColor = 12;
        ImageSettings::setCompression(settings);
        QString failure;
        const bool ok = ImageMagickHelper::imagesToMultiPageTif({file("huffman.tif"), file("huffman.tif")},
                                                                file("huffman-merged.tif"), &failure);
        ImageSettings::setCompression(stCompressionSettings());
        QVERIFY2(ok, qPrintable(failure));
        QCOMPARE(tiffinfo(file("huffman-merged.tif")).compressions, (QStringList{"JPEG", "JPEG"}));
        const QList<QVector<JCOEF>> source = stripCoefficients(file("huffman.tif"));
        QCOMPARE(source.size(), 1);
        QVERIFY(!source.first().isEmpty());
        QCOMPARE(stripCoefficients(file("huffman-merged.tif")), (QList<QVector<JCOEF>>{source.first(), source.first()}));
        const QList<QList<QByteArray>> stored = storedStrips(file("huffman.tif"));
        const QList<QList<QByteArray>> merged = storedStrips(file("huffman-merged.tif"));
        QCOMPARE(merged.size(), 2);
        QCOMPARE(merged.first().size(), stored.first().size());
        qint64 storedBytes = 0;
        qint64 mergedBytes = 0;
        for (int i = 0; i < stored.first().size(); ++i) {
            storedBytes += stored.first().at(i).size();
            mergedBytes += merged.first().at(i).size();
        }
        QVERIFY2(mergedBytes < storedBytes * 97 / 100, qPrintable(QStringLiteral("%1 of %2").arg(mergedBytes).arg(storedBytes)));
        QFile::remove(file("huffman-tiffcp.tif"));
        run(QStringLiteral("tiffcp"), {"-c", "jpeg:85", file("huffman.tif"), file("huffman.tif"), file("huffman-tiffcp.tif")});
        QVERIFY2(QFileInfo(file("huffman-merged.tif")).size() <= QFileInfo(file("huffman-tiffcp.tif")).size(),
                 qPrintable(QStringLiteral("%1 > %2").arg(QFileInfo(file("huffman-merged.tif")).size())
                                .arg(QFileInfo(file("huffman-tiffcp.tif")).size())));
        QImageReader before(file("huffman.tif"));
        QImageReader after(file("huffman-merged.tif"));
        const QImage expected = before.read().convertToFormat(QImage::Format_RGB32);
        QVERIFY(!expected.isNull());
        QCOMPARE(after.read().convertToFormat(QImage::Format_RGB32), expected);
    }

    // A palette page of black and white alone is bilevel, whatever depth its file gives (a one-bit
    // palette PNG reads as eight bits): it goes in with the bilevel compression and its pixels; a
    // palette of two other colours stays a colour page.
    void blackAndWhitePalettePagesStayBilevel_data()
    {
        QTest::addColumn<QStringList>("palette");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one-bit palette png") << QStringList{"-type", "Palette", "-define", "png:bit-depth=1",
                                                            "-define", "png:color-type=3"}
                                             << "p1.png" << "CCITT Group 4";
        QTest::newRow("eight-bit palette png") << QStringList{"-type", "Palette", "-define", "png:bit-depth=8",
                                                              "-define", "png:color-type=3"}
                                               << "p8.png" << "CCITT Group 4";
        // Pages whose file gives eight bits of grey or colour but that hold black and white alone.
        QTest::newRow("eight-bit grey png") << QStringList{"-type", "Grayscale", "-define", "png:bit-depth=8",
                                                           "-define", "png:color-type=0"}
                                            << "g8.png" << "CCITT Group 4";
        QTest::newRow("eight-bit colour png") << QStringList{"-type", "TrueColor", "-define", "png:color-type=2"}
                                              << "c8.png" << "CCITT Group 4";
        QTest::newRow("two-colour palette png") << QStringList{"-fill", "blue", "-opaque", "black", "-fill",
                                                               "yellow", "-opaque", "white", "-type", "Palette",
                                                               "-define", "png:bit-depth=1", "-define",
                                                               "png:color-type=3"}
                                                << "pc.png" << "JPEG";
    }
    void blackAndWhitePalettePagesStayBilevel()
    {
        QFETCH(QStringList, palette);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const QString page = file(name);
        TestTools::make(QStringList{"-size", "300x200", "xc:white", "-fill", "black", "-draw", "rectangle 40,30,220,150"}
                        + palette + QStringList{"-units", "PixelsPerInch", "-density", "300", page});
        const QString kind = TestTools::run(QStringLiteral("file"), {page});
        QVERIFY2(kind.contains(name.startsWith('g') ? QStringLiteral("8-bit grayscale")
                               : name.startsWith('c') ? QStringLiteral("8-bit/color RGB") : QStringLiteral("colormap")),
                 qPrintable(kind));
        ImageSettings::setCompression(stCompressionSettings());
        const QString merged = file("palette-" + name + ".tif");
        QVERIFY(ImageMagickHelper::imagesToMultiPageTif({page}, merged));
        const TiffListing listing = tiffinfo(merged);
        QCOMPARE(listing.compressions, QStringList{expected});
        if (expected == QLatin1String("CCITT Group 4")) {
            QImage back(merged);
            QImage original(page);
            QVERIFY(!back.isNull() && !original.isNull());
            QCOMPARE(back.convertToFormat(QImage::Format_Grayscale8), original.convertToFormat(QImage::Format_Grayscale8));
        }
    }

    // JPEG pages are decoded row by row into their directories, never held whole: each comes out
    // as the page decoded whole and written by the page writer would (pixels, tags), for colour
    // with halved chroma at a size that leaves partial blocks, grey, a turned page, each compression.
    void jpegPagesAsWrittenWhole_data()
    {
        QTest::addColumn<QStringList>("picture");
        QTest::addColumn<int>("tifColor");
        QTest::addColumn<int>("orientation");
        const QStringList colour{"-size", "333x215", "plasma:fractal", "-sampling-factor", "2x2"};
        const QStringList grey{"-size", "250x131", "gradient:", "-colorspace", "Gray"};
        QTest::newRow("colour, JPEG") << colour << 12 << 0;
        QTest::newRow("colour, LZW") << colour << 15 << 0;
        QTest::newRow("colour, none") << colour << 16 << 0;
        QTest::newRow("grey, JPEG") << grey << 12 << 0;
        QTest::newRow("colour turned, JPEG") << colour << 12 << 6;
    }
    void jpegPagesAsWrittenWhole()
    {
        QFETCH(QStringList, picture);
        QFETCH(int, tifColor);
        QFETCH(int, orientation);
        const QString source = file("rows.jpg");
        TestTools::make(picture + QStringList{"-units", "PixelsPerInch", "-density", "200", "-quality", "85", source});
        if (orientation)
            TestTools::setExifOrientation(source, quint16(orientation));
        TiffMerge::Options options;
        options.compression.tifColor = tifColor;
        options.compression.jpegQuality = 75;
        const TiffMerge::Result merged = TiffMerge::mergeFiles({source, source}, file("rows.tif"), options);
        QVERIFY2(merged.ok, qPrintable(merged.error));

        QFile sourceFile(source);
        QVERIFY(sourceFile.open(QIODevice::ReadOnly));
        QImage decoded;
        PageFile page(sourceFile.readAll(), source);
        QVERIFY(page.isOpen() && page.read(0, decoded));
        decoded.setDotsPerMeterX(qRound(200 / 0.0254));
        decoded.setDotsPerMeterY(qRound(200 / 0.0254));
        vorn::TiffPageLayout layout;
        layout.compression = tifColor == 12 ? vorn::PageCompression::Jpeg
                             : tifColor == 15 ? vorn::PageCompression::Lzw
                                              : vorn::PageCompression::None;
        layout.jpegQuality = 75;
        layout.yCbCr = true;
        layout.orientation = orientation;
        TIFF *tif = TIFFOpen(QFile::encodeName(file("whole.tif")).constData(), "w");
        QVERIFY(tif);
        const bool written = vorn::writeTiffPage(tif, decoded, layout);
        TIFFClose(tif);
        QVERIFY(written);

        // Both directories of the merge against the one written whole, tag by tag (but those that
        // mark the pages of a document) and pixel by pixel.
        const auto directories = [](const QString &path) {
            QStringList found;
            const QString text = TestTools::run(QStringLiteral("tiffinfo"), {path});
            for (const QString &directory : text.split(QStringLiteral("TIFF Directory at offset"), Qt::SkipEmptyParts)) {
                QStringList lines;
                for (const QString &line : directory.split('\n').mid(1)) {
                    if (!line.contains(QStringLiteral("Page Number")) && !line.contains(QStringLiteral("Subfile Type"))
                        && !line.startsWith(QStringLiteral("===")))
                        lines << line.trimmed();
                }
                if (!lines.join(QString()).isEmpty())
                    found << lines.join('\n').trimmed();
            }
            return found;
        };
        const QStringList whole = directories(file("whole.tif"));
        QCOMPARE(whole.size(), 1);
        QVERIFY2(whole.first().contains(QStringLiteral("Resolution: 200, 200 pixels/inch")), qPrintable(whole.first()));
        QCOMPARE(whole.first().contains(QStringLiteral("Orientation: row 0 rhs, col 0 top")), orientation == 6);
        QCOMPARE(directories(file("rows.tif")), (QStringList{whole.first(), whole.first()}));
        QImageReader wholeReader(file("whole.tif"));
        wholeReader.setAutoTransform(false);
        const QImage expected = wholeReader.read().convertToFormat(QImage::Format_RGB888);
        QVERIFY(!expected.isNull());
        QImageReader mergedReader(file("rows.tif"));
        mergedReader.setAutoTransform(false);
        for (int page = 0; page < 2; ++page) {
            QVERIFY(mergedReader.jumpToImage(page));
            QCOMPARE(mergedReader.read().convertToFormat(QImage::Format_RGB888), expected);
        }
    }

    // A truncated page deep in the list: no file, the earlier document as it was, the page named.
    void damagedPageFailsTheWholeMerge()
    {
        QFile whole(m_book.at(0));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray data = whole.readAll();
        QFile cut(file("cut.jpg"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(data.left(data.size() / 2));
        cut.close();
        QStringList pages = m_book;
        pages[150] = file("cut.jpg");

        QDir(m_dir.path()).mkpath(QStringLiteral("out"));
        const QString destination = file("out/merged.tif");
        QVERIFY(ImageMagickHelper::imagesToMultiPageTif(m_book.mid(0, 3), destination));
        const QByteArray old = checksum(destination);
        QString failure;
        QVERIFY(!ImageMagickHelper::imagesToMultiPageTif(pages, destination, &failure));
        QVERIFY2(failure.contains(QStringLiteral("第151页")) && failure.contains(file("cut.jpg")), qPrintable(failure));
        QCOMPARE(checksum(destination), old);
        QCOMPARE(filesIn(file("out")), QStringList{"merged.tif"});
        // Without an earlier document nothing at all is left.
        QVERIFY(!ImageMagickHelper::imagesToMultiPageTif(pages, file("out/new.tif")));
        QCOMPARE(filesIn(file("out")), QStringList{"merged.tif"});
    }

    // The temporary file of a merge killed before it finished is removed by the next merge into
    // that document; other files beside it stay.
    void killedMergesLeaveNoTemporary()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("killed"));
        const QString destination = file("killed/doc.tif");
        for (const QString &name : {".doc.tif.writing.Ab12Cd", ".doc.tif.writing.Xy98Zw", ".doc.tif.writing.notsix7",
                                    "notes.txt"}) {
            QFile f(file("killed/" + name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("unfinished");
        }
        QVERIFY(ImageMagickHelper::imagesToMultiPageTif(m_book.mid(0, 2), destination));
        QCOMPARE(filesIn(file("killed")), (QStringList{".doc.tif.writing.notsix7", "doc.tif", "notes.txt"}));
    }

    // A disk that fills up on the way: no partial file, the earlier document untouched.
    void fullDiskLeavesNoPartialFile()
    {
        const QString mountPoint = file("small");
        QVERIFY(QDir().mkpath(mountPoint));
        if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=3m") != 0)
            QSKIP("a small tmpfs cannot be mounted here (needs root)");
        const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH); });
        const QString old = mountPoint + QStringLiteral("/book.tif");
        QVERIFY(ImageMagickHelper::imagesToMultiPageTif(m_book.mid(0, 1), old));
        const QByteArray oldSum = checksum(old);
        QString failure;
        QVERIFY(!ImageMagickHelper::imagesToMultiPageTif(m_book.mid(0, 20), old, &failure));
        QVERIFY(!failure.isEmpty());
        QCOMPARE(filesIn(mountPoint), QStringList{"book.tif"});
        QCOMPARE(checksum(old), oldSum);
    }

    // Past the classic limit the file is written as BigTIFF, whether that is clear before the first
    // page (raw samples) or shows on the way (compressed pages). The limit is lowered to see it.
    void largeFilesBecomeBigTiff_data()
    {
        QTest::addColumn<int>("tifColor");
        QTest::newRow("known at the start") << 16;
        QTest::newRow("found on the way") << 12;
    }
    void largeFilesBecomeBigTiff()
    {
        QFETCH(int, tifColor);
        TiffMerge::Options options;
        options.compression.tifColor = tifColor;
        options.classicLimit = 2 << 20;
        const TiffMerge::Result result = TiffMerge::mergeFiles(m_book.mid(0, 6), file("big.tif"), options);
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(result.bigTiff);
        QFile big(file("big.tif"));
        QVERIFY(big.open(QIODevice::ReadOnly));
        QCOMPARE(big.read(4), QByteArray("II\x2b\x00", 4));
        QCOMPARE(tiffinfo(file("big.tif")).directories, 6);
        // Under the limit the file stays classic TIFF.
        options.classicLimit = 0xFFFFFFFFull;
        const TiffMerge::Result small = TiffMerge::mergeFiles(m_book.mid(0, 2), file("small.tif"), options);
        QVERIFY(small.ok && !small.bigTiff);
        QFile classic(file("small.tif"));
        QVERIFY(classic.open(QIODevice::ReadOnly));
        QCOMPARE(classic.read(4), QByteArray("II\x2a\x00", 4));
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestTiffMerge test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_tiffmerge.moc"
