// Damaged and hostile page files through every reader of pages, in a process that has started the
// OCR engine as the main window does (its start replaces libtiff's handlers of the whole process),
// and once more in one that has not:
// each writer refuses the document with the page named ("第2页无法读取：…") and nothing left in
// its folder; every tool refuses the page or shows it as unreadable. The process lives on, and each
// refusal takes under 10 s and under 1 GB. Files that claim a huge page, or a huge number of pages,
// in a few bytes are refused before anything is decoded, with no pixel cache written.
#include "batchconvert.h"
#include "blankpages.h"
#include "hugeclaims.h"
#include "imagehelper.h"
#include "imagemagickhelper.h"
#include "imageqcrules.h"
#include "imagesettings.h"
#include "imageunitview.h"
#include "jpegrecoder.h"
#include "mosaicwidget.h"
#include "ocrengine.h"
#include "ofdhelper.h"
#include "pagefile.h"
#include "pagelimits.h"
#include "pagestamp.h"
#include "processortime.h"
#include "scanpreview.h"
#include "testtools.h"
#include "uihelper.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <tiffio.h>

#include <functional>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(data), qint64(data.size()));
}

// The offset of a JPEG marker (0xFF then code) in the file, -1 when there is none.
int markerAt(const QByteArray &jpeg, uchar code)
{
    return jpeg.indexOf(QByteArray("\xff", 1) + char(code));
}

// Where a JPEG's coded data begins: after the header of its (first) scan.
int scanDataAt(const QByteArray &jpeg)
{
    const int sos = markerAt(jpeg, 0xda);
    return sos + 2 + (uchar(jpeg.at(sos + 2)) << 8 | uchar(jpeg.at(sos + 3)));
}

// The offset of a PNG chunk's type, -1 when there is none.
int chunkAt(const QByteArray &png, const char *type)
{
    return png.indexOf(type);
}

using HugeClaims::manyPages;

// A consumer's refusal takes under this long (processor time, see ProcessorClock) and this much memory.
constexpr qint64 refusalMs = 10000;
constexpr qint64 refusalBytes = qint64(1) << 30;

} // namespace

class TestDamagedPages : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString file(const QString &name) const { return m_dir.filePath(name); }
    QString m_cache;
    QHash<QString, QByteArray> m_fixtures;

    // Each kind of damaged and hostile page, made from sound pages of each format.
    void damagedKinds()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("data");
        const QByteArray jpeg = m_fixtures.value("sound.jpg");
        QTest::newRow("jpeg cut before its image data") << "cut.jpg" << jpeg.left(markerAt(jpeg, 0xda));
        QTest::newRow("jpeg cut in half") << "half.jpg" << jpeg.left(jpeg.size() / 2);
        QByteArray huffman = jpeg;
        const int dht = markerAt(jpeg, 0xc4);
        for (int i = dht + 5; i < dht + 21; ++i)
            huffman[i] = char(0xff);
        QTest::newRow("jpeg with a bad huffman table") << "huffman.jpg" << huffman;
        QByteArray flat = jpeg;
        const int sof = markerAt(jpeg, 0xc0);
        flat[sof + 5] = 0;
        flat[sof + 6] = 0;
        QTest::newRow("jpeg of zero height") << "flat.jpg" << flat;
        QByteArray corrupt = jpeg;
        const int scan = scanDataAt(jpeg);
        for (int i = (scan + jpeg.size()) / 2; i < (scan + jpeg.size()) / 2 + 40; ++i)
            corrupt[i] = char(i % 2 ? 0x55 : 0xaa);
        QTest::newRow("jpeg with corrupt image data") << "corrupt.jpg" << corrupt;
        QTest::newRow("jpeg without its end") << "noend.jpg" << jpeg.left(jpeg.size() - 2);
        QTest::newRow("jpeg claiming 30000x30000") << "claim30k.jpg" << HugeClaims::jpeg(jpeg, 30000, 30000);
        QTest::newRow("jpeg claiming 60000x60000") << "claim60k.jpg" << HugeClaims::jpeg(jpeg, 60000, 60000);

        const QByteArray png = m_fixtures.value("sound.png");
        const int idat = chunkAt(png, "IDAT");
        const quint32 idatLength = qFromBigEndian<quint32>(png.constData() + idat - 4);
        QTest::newRow("png cut short") << "cut.png" << png.left(idat + 4 + int(idatLength) / 2);
        QByteArray crc = png;
        crc[idat + 4 + int(idatLength)] = char(~crc[idat + 4 + int(idatLength)]);
        QTest::newRow("png with a bad crc") << "crc.png" << crc;
        QTest::newRow("png without its end chunk") << "noend.png" << png.left(chunkAt(png, "IEND") - 4);
        QTest::newRow("png with a bad filter") << "filter.png" << m_fixtures.value("filter.png");
        QTest::newRow("png claiming 60000x60000") << "claim.png" << HugeClaims::png(60000, 60000);

        QByteArray lzw = m_fixtures.value("lzw.tif");
        for (int i = lzw.size() / 4; i < lzw.size() / 2; ++i)
            lzw[i] = char(0xff);
        QTest::newRow("tiff with damaged lzw strips") << "lzw.tif" << lzw;
        QByteArray g4 = m_fixtures.value("g4.tif");
        for (int i = 16; i < g4.size() / 2; ++i)
            g4[i] = char(i * 37);
        QTest::newRow("tiff with damaged group 4 strips") << "g4.tif" << g4;
        QTest::newRow("tiff cut in half") << "half.tif" << m_fixtures.value("lzw.tif").left(m_fixtures.value("lzw.tif").size() / 2);
        QTest::newRow("tiff claiming 60000x60000") << "claim.tif" << HugeClaims::tiff(60000, 60000);
        QTest::newRow("tiff of 100000 pages") << "pages.tif" << m_fixtures.value("pages.tif");

        const QByteArray bmp = m_fixtures.value("sound.bmp");
        QTest::newRow("bmp cut short") << "cut.bmp" << bmp.left(bmp.size() / 2);
        QTest::newRow("text named .jpg") << "notes.jpg" << QByteArray("minutes of the meeting\n").repeated(20);
        QTest::newRow("empty file") << "empty.jpg" << QByteArray();
    }

    // The damaged page of the row, written in a folder of its own.
    QString damagedPage()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, data);
        const QString folder = file(QStringLiteral("in_") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
        QDir().mkpath(folder);
        const QString path = folder + '/' + name;
        writeAll(path, data);
        return path;
    }

    // Runs the consumer on the row's damaged page, within the time and memory of a refusal.
    void refusing(const std::function<void(const QString &damaged)> &consumer)
    {
        const QString damaged = damagedPage();
        QVERIFY(TestTools::resetPeakResident());
        const ProcessorClock clock;
        consumer(damaged);
        const bool inTime = clock.within(refusalMs);
        const QString took = clock.describe();
        const qint64 peak = TestTools::peakResident();
        QVERIFY2(inTime, qPrintable(took));
        QVERIFY2(peak < refusalBytes, qPrintable(QStringLiteral("%1 MB").arg(peak >> 20)));
        QCOMPARE(TestTools::filesUnder(m_cache), QStringList());
    }

    // A writer over a sound page, the damaged one and another sound page: refused, the damaged page
    // named as the second, nothing in the destination's folder.
    void refusedByWriter(const QString &suffix,
                         const std::function<bool(const QStringList &, const QString &, QString *)> &write)
    {
        refusing([&](const QString &damaged) {
            const QString out = QFileInfo(damaged).path() + QStringLiteral("/out_") + suffix;
            QVERIFY(QDir().mkpath(out));
            QString failure;
            QVERIFY(!write({file("sound.jpg"), damaged, file("sound.jpg")}, out + "/doc." + suffix, &failure));
            QVERIFY2(failure.startsWith(PageFile::unreadablePage(2, damaged)), qPrintable(failure));
            QCOMPARE(TestTools::filesUnder(out), QStringList());
        });
    }

    // A batch conversion of the damaged page alone: refused with the page named, no output.
    void refusedByConversion(int mode)
    {
        refusing([&](const QString &damaged) {
            const QString out = QFileInfo(damaged).path() + QStringLiteral("/converted%1").arg(mode);
            QVERIFY(QDir().mkpath(out));
            QString failure;
            QVERIFY(!BatchConvert::convert(mode, {damaged}, out + "/page" + BatchConvert::extensionOf(mode), &failure));
            QVERIFY2(failure.startsWith(PageFile::unreadablePage(1, damaged)), qPrintable(failure));
            QCOMPARE(TestTools::filesUnder(out), QStringList());
        });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // ImageMagick's pixel cache goes where it can be watched.
        m_cache = file("cache");
        QVERIFY(QDir().mkpath(m_cache));
        qputenv("MAGICK_TEMPORARY_PATH", QFile::encodeName(m_cache));
        ImageMagickHelper::initImageLibrary(nullptr);
        ImageSettings::setCompression(stCompressionSettings());
        // The OCR engine starts as the main window starts it. Its start reads a TIFF of its own and
        // puts libtiff's handlers of the whole process in place of those set before. The table runs
        // once more without it (VORN_TEST_WITHOUT_OCR_ENGINE): what is refused must not depend on it.
        if (qEnvironmentVariableIsEmpty("VORN_TEST_WITHOUT_OCR_ENGINE")) {
            TIFFErrorHandler before = TIFFSetErrorHandler(nullptr);
            TIFFSetErrorHandler(before);
            QVERIFY(vorn::processOcrEngine().init(QStringLiteral(VORN_BIN_DIR)));
            TIFFErrorHandler after = TIFFSetErrorHandler(nullptr);
            TIFFSetErrorHandler(after);
            QVERIFY2(after != before, "the OCR engine's start left libtiff's handlers as they were");
        }

        TestTools::make({"-size", "320x240", "plasma:fractal", "-units", "PixelsPerInch", "-density", "200",
                         "-quality", "85", file("sound.jpg")});
        TestTools::make({"-size", "300x200", "plasma:fractal", "-compress", "LZW", file("lzw.tif")});
        TestTools::make({"-size", "400x300", "pattern:checkerboard", "-monochrome", "-compress", "Group4", file("g4.tif")});
        TestTools::make({"-size", "300x200", "plasma:fractal", "-depth", "8", file("sound.png")});
        TestTools::make({"-size", "300x200", "plasma:fractal", "-depth", "8", "BMP3:" + file("sound.bmp")});
        for (const char *name : {"sound.jpg", "lzw.tif", "g4.tif", "sound.png", "sound.bmp"})
            m_fixtures.insert(name, readAll(file(name)));
        // A PNG whose rows give a filter byte no PNG has.
        {
            QImage rows(64, 8, QImage::Format_Grayscale8);
            rows.fill(128);
            QByteArray raw;
            for (int y = 0; y < rows.height(); ++y)
                raw += char(y == 3 ? 9 : 0) + QByteArray(reinterpret_cast<const char *>(rows.constScanLine(y)), 64);
            QByteArray packed(compressBound(uLong(raw.size())), '\0');
            uLongf size = uLongf(packed.size());
            compress(reinterpret_cast<Bytef *>(packed.data()), &size, reinterpret_cast<const Bytef *>(raw.constData()),
                     uLong(raw.size()));
            packed.resize(int(size));
            QByteArray header = PngChunks::bigEndian(64) + PngChunks::bigEndian(8) + QByteArray("\x08\x00\x00\x00\x00", 5);
            m_fixtures.insert("filter.png", PngChunks::fileOf({{"IHDR", header}, {"IDAT", packed}, {"IEND", QByteArray()}}));
        }
        m_fixtures.insert("pages.tif", manyPages(100000));
        QVERIFY2(m_fixtures.value("pages.tif").size() < 16 << 20, "the many-page TIFF is larger than meant");
        // ImageMagick and then OpenCV's TIFF reading have run, as the status bar and a viewer once
        // made them run before a job.
        stImageInfo info;
        QVERIFY(ImageMagickHelper::readImageInfo(file("lzw.tif"), info));
    }

    // ------------------------------------------------------------ the writers

    void tiffMergeRefusesDamagedPages_data() { damagedKinds(); }
    void tiffMergeRefusesDamagedPages()
    {
        refusedByWriter("tif", [](const QStringList &pages, const QString &destination, QString *failure) {
            return ImageMagickHelper::imagesToMultiPageTif(pages, destination, failure);
        });
    }

    void pdfRefusesDamagedPages_data() { damagedKinds(); }
    void pdfRefusesDamagedPages()
    {
        refusedByWriter("pdf", [](const QStringList &pages, const QString &destination, QString *failure) {
            return ImageMagickHelper::imagesToPdf(pages, destination, failure);
        });
    }

    void doubleLayerPdfRefusesDamagedPages_data() { damagedKinds(); }
    void doubleLayerPdfRefusesDamagedPages()
    {
        refusedByWriter("pdf", [](const QStringList &pages, const QString &destination, QString *failure) {
            return ImageMagickHelper::imagesToDoubleLayerPdf(pages, destination, failure);
        });
    }

    void ofdRefusesDamagedPages_data() { damagedKinds(); }
    void ofdRefusesDamagedPages()
    {
        refusedByWriter("ofd", [](const QStringList &pages, const QString &destination, QString *failure) {
            return OFDHelper::imagesToOfd(pages, destination, failure);
        });
    }

    void doubleLayerOfdRefusesDamagedPages_data() { damagedKinds(); }
    void doubleLayerOfdRefusesDamagedPages()
    {
        refusedByWriter("ofd", [](const QStringList &pages, const QString &destination, QString *failure) {
            return OFDHelper::imagesToDoubleLayerOfd(pages, destination, failure);
        });
    }

    void ofdMergeRefusesDamagedPages_data() { damagedKinds(); }
    void ofdMergeRefusesDamagedPages()
    {
        refusedByWriter("ofd", [](const QStringList &pages, const QString &destination, QString *failure) {
            return OFDHelper::mergeImagesToOfd(pages, destination, failure);
        });
    }

    // ------------------------------------------------------------ the batch conversions

    void conversionToJpgRefusesDamagedPages_data() { damagedKinds(); }
    void conversionToJpgRefusesDamagedPages() { refusedByConversion(BatchConvert::ToJpg); }
    void conversionToTifRefusesDamagedPages_data() { damagedKinds(); }
    void conversionToTifRefusesDamagedPages() { refusedByConversion(BatchConvert::ToTif); }
    void conversionToPdfRefusesDamagedPages_data() { damagedKinds(); }
    void conversionToPdfRefusesDamagedPages() { refusedByConversion(BatchConvert::ToPdf); }
    void conversionToOfdRefusesDamagedPages_data() { damagedKinds(); }
    void conversionToOfdRefusesDamagedPages() { refusedByConversion(BatchConvert::ToOfd); }
    void conversionToTextRefusesDamagedPages_data() { damagedKinds(); }
    void conversionToTextRefusesDamagedPages() { refusedByConversion(BatchConvert::ToTxt); }

    // ------------------------------------------------------------ the tools

    // Joining and splitting write nothing.
    void joinAndSplitRefuseDamagedPages_data() { damagedKinds(); }
    void joinAndSplitRefuseDamagedPages()
    {
        refusing([&](const QString &damaged) {
            const QString folder = QFileInfo(damaged).path();
            const QStringList before = TestTools::filesUnder(folder);
            QVERIFY(!ImageMagickHelper::joinHorizontal({file("sound.jpg"), damaged}, folder + "/joined.jpg"));
            QVERIFY(!ImageMagickHelper::joinVertical({damaged, file("sound.jpg")}, folder + "/joined.png"));
            QVERIFY(!ImageMagickHelper::splitByHorizontal(damaged, -1));
            QVERIFY(!imageFormatConvert(damaged, folder + "/converted.jpg"));
            QCOMPARE(TestTools::filesUnder(folder), before);
        });
    }

    // The mosaic tells the operator and lays nothing; the blank-page tool finds no blank page; the
    // image check calls the file corrupt; a thumbnail, the page stamps and the metadata get nothing.
    void toolsRefuseDamagedPages_data() { damagedKinds(); }
    void toolsRefuseDamagedPages()
    {
        refusing([&](const QString &damaged) {
            UiHelper::TestPrompter prompter;
            MosaicWidget mosaic;
            mosaic.addImage(damaged, QPoint(0, 0));
            QCOMPARE(prompter.prompts().size(), 1);
            QCOMPARE(prompter.prompts().first().text, QStringLiteral("ImageMagick读取图片失败！"));
            QVERIFY(mosaic.imagesBounds().isEmpty());

            QVERIFY(!BlankPages::isBlankFile(damaged));
            QCOMPARE(BlankPages::find({damaged}, [](int) { return true; }), QStringList());
            QCOMPARE(ImageQcRules::measureImage(damaged, stImageQcCfg())->result, QStringLiteral("图像损坏"));
            QVERIFY(ImageUnitView::readImage(damaged, nullptr).isNull());
            PageStamp::Page stamped;
            QString unreadable;
            QVERIFY(!PageStamp::read(damaged, stamped, &unreadable));
            QVERIFY2(unreadable.contains(damaged), qPrintable(unreadable));
            float angle = 0;
            QVERIFY(!ImageHelper::estimateFileSkew(damaged, angle));
            QVERIFY(!ImageMagickHelper::holdsWholePage(damaged));
        });
    }

    // The preview shows no picture but why.
    void previewShowsDamagedPagesAsSuch_data() { damagedKinds(); }
    void previewShowsDamagedPagesAsSuch()
    {
        refusing([&](const QString &damaged) {
            ScanPreView preview(damaged);
            preview.resize(400, 300);
            preview.show();
            QVERIFY(preview.pictureLabel()->pixmap(Qt::ReturnByValue).isNull());
            QVERIFY2(preview.pictureLabel()->text().contains(damaged), qPrintable(preview.pictureLabel()->text()));
        });
    }

    // ------------------------------------------------------------ the reader's own limits

    // Every reader refuses such a page at once, before decoding it: no pixel cache is written.
    void hugeClaimsAreRefusedEverywhere_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("data");
        const QByteArray jpeg = m_fixtures.value("sound.jpg");
        QTest::newRow("jpeg claiming 60000x60000") << "huge.jpg" << HugeClaims::jpeg(jpeg, 60000, 60000);
        QTest::newRow("png claiming 60000x60000") << "huge.png" << HugeClaims::png(60000, 60000);
        QTest::newRow("tiff claiming 60000x60000") << "huge.tif" << HugeClaims::tiff(60000, 60000);
    }
    void hugeClaimsAreRefusedEverywhere()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, data);
        const QString path = file(QStringLiteral("alone_") + name);
        writeAll(path, data);
        stImageInfo info;
        QVERIFY(!ImageMagickHelper::readImageInfo(path, info));
        float angle = 0;
        QVERIFY(!ImageHelper::estimateFileSkew(path, angle));
        QVERIFY(!imageFormatConvert(path, file("converted.jpg")));
        QVERIFY(!QFile::exists(file("converted.jpg")));
        QVERIFY(!ImageMagickHelper::splitByHorizontal(path, -1));
        QVERIFY(!PageFile(data, name).isOpen());
        JpegRecoder::Recoded recoded;
        QVERIFY(!JpegRecoder::recodeProgressive(data, 80, recoded));
        QVERIFY(!JpegRecoder::transcodeProgressive(data, 80, recoded));
        QCOMPARE(TestTools::filesUnder(m_cache), QStringList());
    }

    // The limits take an A3 page at 600 dpi with room to spare and any volume's pages, and refuse
    // the claims above, naming the file.
    void limitsFitArchivePages()
    {
        QVERIFY(PageLimits::withinLimit(QSize(7016, 9921)));
        QVERIFY(PageLimits::withinLimit(QSize(2 * 7016, 9921)));
        QVERIFY(!PageLimits::withinLimit(QSize(60000, 60000)));
        writeAll(file("claims.png"), HugeClaims::png(60000, 60000));
        const PageFile claims(file("claims.png"));
        QVERIFY(!claims.isOpen());
        QCOMPARE(claims.error(), PageLimits::tooLarge(file("claims.png"), QSize(60000, 60000)));
        QVERIFY(PageFile(file("sound.jpg")).isOpen());
        writeAll(file("volume.tif"), manyPages(PageLimits::maxPages));
        QCOMPARE(PageFile(file("volume.tif")).pageCount(), PageLimits::maxPages);
        writeAll(file("more.tif"), manyPages(PageLimits::maxPages + 1));
        const PageFile more(file("more.tif"));
        QVERIFY(!more.isOpen());
        QCOMPARE(more.reason(), QStringLiteral("页数过多（超过%1页）").arg(PageLimits::maxPages));
    }

    // A colour compression for TIFF that only bilevel pages can take (hand-edited settings) is
    // mapped to a lossless one for colour pages: the merge works and keeps the colour.
    void faxCompressionForColourPagesIsMapped_data()
    {
        QTest::addColumn<int>("tifColor");
        QTest::newRow("group 3") << 7;
        QTest::newRow("group 4") << 8;
    }
    void faxCompressionForColourPagesIsMapped()
    {
        QFETCH(int, tifColor);
        stCompressionSettings settings;
        settings.tifColor = tifColor;
        ImageSettings::setCompression(settings);
        const QString destination = file(QStringLiteral("fax%1.tif").arg(tifColor));
        QString failure;
        const bool ok = ImageMagickHelper::imagesToMultiPageTif({file("sound.jpg"), file("sound.jpg")}, destination,
                                                               &failure);
        ImageSettings::setCompression(stCompressionSettings());
        QVERIFY2(ok, qPrintable(failure));
        const QString info = TestTools::run(QStringLiteral("tiffinfo"), {destination});
        QCOMPARE(info.count(QStringLiteral("Compression Scheme: LZW")), 2);
        QCOMPARE(info.count(QStringLiteral("Samples/Pixel: 3")), 2);
    }

    // The sound pages the rows are made of go through: what is refused is the damage.
    void soundPagesAreTaken()
    {
        QString failure;
        const QString out = file("sound_out");
        QVERIFY(QDir().mkpath(out));
        const QStringList pages{file("sound.jpg"), file("lzw.tif"), file("g4.tif"), file("sound.png"), file("sound.bmp")};
        QVERIFY2(ImageMagickHelper::imagesToPdf(pages, out + "/doc.pdf", &failure), qPrintable(failure));
        QVERIFY2(ImageMagickHelper::imagesToMultiPageTif(pages, out + "/doc.tif", &failure), qPrintable(failure));
        QVERIFY2(OFDHelper::imagesToOfd(pages, out + "/doc.ofd", &failure), qPrintable(failure));
        QVERIFY2(OFDHelper::mergeImagesToOfd(pages, out + "/merged.ofd", &failure), qPrintable(failure));
        for (const QString &page : pages)
            QVERIFY2(ImageMagickHelper::holdsWholePage(page), qPrintable(page));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestDamagedPages test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_damagedpages.moc"
