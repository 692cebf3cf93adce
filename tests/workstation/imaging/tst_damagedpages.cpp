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
#include "mosaicimages.h"
#include "mosaicwidget.h"
#include "ocrengine.h"
#include "ofdhelper.h"
#include "pagefile.h"
#include "pagelimits.h"
#include "pagestamp.h"
#include "pipereleaser.h"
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

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// 256 MB of zero bytes, deflated (about 250 KB).
QByteArray zeroes()
{
    static const QByteArray packed = [] {
        const QByteArray block(1 << 20, '\0');
        z_stream z{};
        deflateInit(&z, Z_BEST_COMPRESSION);
        QByteArray out(1 << 20, '\0');
        int used = 0;
        for (int i = 0; i < 256; ++i) {
            z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(block.constData()));
            z.avail_in = uInt(block.size());
            while (z.avail_in > 0) {
                z.next_out = reinterpret_cast<Bytef *>(out.data() + used);
                z.avail_out = uInt(out.size() - used);
                deflate(&z, Z_NO_FLUSH);
                used = out.size() - int(z.avail_out);
            }
        }
        z.next_out = reinterpret_cast<Bytef *>(out.data() + used);
        z.avail_out = uInt(out.size() - used);
        deflate(&z, Z_FINISH);
        used = out.size() - int(z.avail_out);
        deflateEnd(&z);
        out.resize(used);
        return out;
    }();
    return packed;
}

// A sound PNG with one more chunk before its image data.
QByteArray withChunk(const QByteArray &png, const char *type, const QByteArray &body)
{
    QList<PngChunks::Chunk> chunks = PngChunks::chunksOf(png);
    chunks.insert(1, {QByteArray(type), body});
    return PngChunks::fileOf(chunks);
}

// A TIFF of two one-pixel pages whose second directory leads back to the first.
QByteArray loopingTiff()
{
    QByteArray file("II\x2a\x00\x08\x00\x00\x00", 8);
    const quint32 first = 8;
    const quint32 second = first + HugeClaims::directoryBytes(9) + 2;
    for (quint32 at : {first, second}) {
        const quint32 data = at + HugeClaims::directoryBytes(9);
        HugeClaims::appendDirectory(file, {{256, 4, 1}, {257, 4, 1}, {258, 3, 1}, {259, 3, 1}, {262, 3, 0},
                                           {273, 4, data}, {277, 3, 1}, {278, 4, 1}, {279, 4, 1}},
                                    at == first ? second : first);
        file.append("\0\0", 2);
    }
    return file;
}

// What stands at a page's path.
enum Kind { File, Fifo, LinkToFifo, Folder, LinkToFolder, DanglingLink, LinkToDevice };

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
        QTest::addColumn<int>("kind");
        const QByteArray jpeg = m_fixtures.value("sound.jpg");
        QTest::newRow("jpeg cut before its image data") << "cut.jpg" << jpeg.left(markerAt(jpeg, 0xda)) << int(File);
        QTest::newRow("jpeg cut in half") << "half.jpg" << jpeg.left(jpeg.size() / 2) << int(File);
        QByteArray huffman = jpeg;
        const int dht = markerAt(jpeg, 0xc4);
        for (int i = dht + 5; i < dht + 21; ++i)
            huffman[i] = char(0xff);
        QTest::newRow("jpeg with a bad huffman table") << "huffman.jpg" << huffman << int(File);
        QByteArray flat = jpeg;
        const int sof = markerAt(jpeg, 0xc0);
        flat[sof + 5] = 0;
        flat[sof + 6] = 0;
        QTest::newRow("jpeg of zero height") << "flat.jpg" << flat << int(File);
        QByteArray corrupt = jpeg;
        const int scan = scanDataAt(jpeg);
        for (int i = (scan + jpeg.size()) / 2; i < (scan + jpeg.size()) / 2 + 40; ++i)
            corrupt[i] = char(i % 2 ? 0x55 : 0xaa);
        QTest::newRow("jpeg with corrupt image data") << "corrupt.jpg" << corrupt << int(File);
        QTest::newRow("jpeg without its end") << "noend.jpg" << jpeg.left(jpeg.size() - 2) << int(File);
        QTest::newRow("jpeg claiming 30000x30000") << "claim30k.jpg" << HugeClaims::jpeg(jpeg, 30000, 30000) << int(File);
        QTest::newRow("jpeg claiming 60000x60000") << "claim60k.jpg" << HugeClaims::jpeg(jpeg, 60000, 60000) << int(File);

        const QByteArray png = m_fixtures.value("sound.png");
        const int idat = chunkAt(png, "IDAT");
        const quint32 idatLength = qFromBigEndian<quint32>(png.constData() + idat - 4);
        QTest::newRow("png cut short") << "cut.png" << png.left(idat + 4 + int(idatLength) / 2) << int(File);
        QByteArray crc = png;
        crc[idat + 4 + int(idatLength)] = char(~crc[idat + 4 + int(idatLength)]);
        QTest::newRow("png with a bad crc") << "crc.png" << crc << int(File);
        QTest::newRow("png without its end chunk") << "noend.png" << png.left(chunkAt(png, "IEND") - 4) << int(File);
        QTest::newRow("png with a bad filter") << "filter.png" << m_fixtures.value("filter.png") << int(File);
        QTest::newRow("png claiming 60000x60000") << "claim.png" << HugeClaims::png(60000, 60000) << int(File);

        QByteArray lzw = m_fixtures.value("lzw.tif");
        for (int i = lzw.size() / 4; i < lzw.size() / 2; ++i)
            lzw[i] = char(0xff);
        QTest::newRow("tiff with damaged lzw strips") << "lzw.tif" << lzw << int(File);
        QByteArray g4 = m_fixtures.value("g4.tif");
        for (int i = 16; i < g4.size() / 2; ++i)
            g4[i] = char(i * 37);
        QTest::newRow("tiff with damaged group 4 strips") << "g4.tif" << g4 << int(File);
        QTest::newRow("tiff cut in half") << "half.tif" << m_fixtures.value("lzw.tif").left(m_fixtures.value("lzw.tif").size() / 2) << int(File);
        QTest::newRow("tiff claiming 60000x60000") << "claim.tif" << HugeClaims::tiff(60000, 60000) << int(File);
        QTest::newRow("tiff of 100000 pages") << "pages.tif" << m_fixtures.value("pages.tif") << int(File);

        const QByteArray bmp = m_fixtures.value("sound.bmp");
        QTest::newRow("bmp cut short") << "cut.bmp" << bmp.left(bmp.size() / 2) << int(File);
        QTest::newRow("jpeg with its restart markers out of order") << "restart.jpg" << m_fixtures.value("restart.jpg")
                                                                     << int(File);
        QTest::newRow("tiff whose directories loop") << "loop.tif" << loopingTiff() << int(File);
        QTest::newRow("text named .jpg") << "notes.jpg" << QByteArray("minutes of the meeting\n").repeated(20) << int(File);
        QTest::newRow("empty file") << "empty.jpg" << QByteArray() << int(File);

        // Pages that are no file of bytes: a reader that opens them as files waits for ever (a named
        // pipe) or reads what is no page.
        QTest::newRow("fifo named .jpg") << "fifo.jpg" << QByteArray() << int(Fifo);
        QTest::newRow("fifo named .tif") << "fifo.tif" << QByteArray() << int(Fifo);
        QTest::newRow("link to a fifo") << "linked.png" << QByteArray() << int(LinkToFifo);
        QTest::newRow("folder named .jpg") << "folder.jpg" << QByteArray() << int(Folder);
        QTest::newRow("link to a folder") << "linkedfolder.tif" << QByteArray() << int(LinkToFolder);
        QTest::newRow("dangling link") << "gone.jpg" << QByteArray() << int(DanglingLink);
        QTest::newRow("link to a device") << "zero.jpg" << QByteArray() << int(LinkToDevice);
    }

    // What the row puts at path: the damaged page, or what stands there instead of a file.
    static void putAt(const QString &path, Kind kind, const QByteArray &data)
    {
        const QString beside = QFileInfo(path).path() + QStringLiteral("/beside");
        switch (kind) {
        case File: writeAll(path, data); break;
        case Fifo: QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); break;
        case LinkToFifo:
            QCOMPARE(::mkfifo(QFile::encodeName(beside).constData(), 0600), 0);
            QVERIFY(QFile::link(beside, path));
            break;
        case Folder: QVERIFY(QDir().mkpath(path)); break;
        case LinkToFolder:
            QVERIFY(QDir().mkpath(beside));
            QVERIFY(QFile::link(beside, path));
            break;
        case DanglingLink: QVERIFY(QFile::link(beside, path)); break;
        case LinkToDevice: QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path)); break;
        }
    }

    // The damaged page of the row, in a folder of its own.
    QString damagedPage()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, data);
        QFETCH(int, kind);
        const QString folder = file(QStringLiteral("in_%1_%2").arg(QString::fromLatin1(QTest::currentTestFunction()),
                                                                   QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')));
        QDir().mkpath(folder);
        const QString path = folder + '/' + name;
        putAt(path, Kind(kind), data);
        return path;
    }

    // Runs the consumer on the row's page, within the time and memory of a refusal.
    void bounded(const std::function<void(const QString &damaged)> &consumer)
    {
        const QString damaged = damagedPage();
        if (QTest::currentTestFailed())
            return;
        std::unique_ptr<PipeReleaser> releaser;
        struct stat standing {};
        if (::stat(QFile::encodeName(damaged).constData(), &standing) == 0 && S_ISFIFO(standing.st_mode))
            releaser = std::make_unique<PipeReleaser>(damaged);
        QVERIFY(TestTools::resetPeakResident());
        const ProcessorClock clock;
        consumer(damaged);
        if (releaser)
            QCOMPARE(releaser->stop(), 0);
        const bool inTime = clock.within(refusalMs);
        const QString took = clock.describe();
        const qint64 peak = TestTools::peakResident();
        QVERIFY2(inTime, qPrintable(took));
        QVERIFY2(peak < refusalBytes, qPrintable(QStringLiteral("%1 MB").arg(peak >> 20)));
        QCOMPARE(TestTools::filesUnder(m_cache), QStringList());
    }

    // A writer over a sound page, the damaged one and another sound page: refused, the damaged page
    // named as the second, nothing in the destination's folder.
    // (The OFD merge refuses what is no file before reading any page, in words of its own.)
    void refusedByWriter(const QString &suffix,
                         const std::function<bool(const QStringList &, const QString &, QString *)> &write,
                         const QString &noFile = QString())
    {
        QFETCH(int, kind);
        bounded([&](const QString &damaged) {
            const QString out = QFileInfo(damaged).path() + QStringLiteral("/out_") + suffix;
            QVERIFY(QDir().mkpath(out));
            QString failure;
            QVERIFY(!write({file("sound.jpg"), damaged, file("sound.jpg")}, out + "/doc." + suffix, &failure));
            const QString named = kind != File && !noFile.isEmpty() ? noFile.arg(damaged) : PageFile::unreadablePage(2, damaged);
            QVERIFY2(failure.startsWith(named), qPrintable(failure));
            QCOMPARE(TestTools::filesUnder(out), QStringList());
        });
    }

    // A batch conversion of the damaged page alone: refused with the page named, no output.
    void refusedByConversion(int mode)
    {
        bounded([&](const QString &damaged) {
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
        // Restart markers after every row of blocks, then the third one's number changed.
        {
            TestTools::run(QStringLiteral("jpegtran"), {"-restart", "1", "-outfile", file("restart.jpg"), file("sound.jpg")});
            QByteArray restart = readAll(file("restart.jpg"));
            int at = scanDataAt(restart);
            for (int n = 0; n < 3 && at >= 0; ++n)
                at = restart.indexOf(QByteArray("\xff", 1) + char(0xd0 + n), at);
            QVERIFY2(at > 0, "jpegtran wrote no restart markers");
            restart[at + 1] = char(0xd6);
            m_fixtures.insert("restart.jpg", restart);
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
        }, QStringLiteral("复制图片失败（文件不存在或重名）：%1"));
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
        bounded([&](const QString &damaged) {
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
        bounded([&](const QString &damaged) {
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
            QVERIFY(DragListView::dragPicture(damaged).isNull());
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
        bounded([&](const QString &damaged) {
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

    // Pages whose chunks beside the image claim far more than they hold (a colour profile or a text
    // of 256 MB in 250 KB) are whole pages: they are taken, within the time and memory of a refusal,
    // and what the chunks claim is never held.
    void hugeChunksAreNotHeld_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("kind");
        const QByteArray png = m_fixtures.value("sound.png");
        QTest::newRow("png with a huge colour profile")
            << "profile.png" << withChunk(png, "iCCP", QByteArray("icc\0\0", 5) + zeroes()) << int(File);
        QTest::newRow("png with a huge text")
            << "text.png" << withChunk(png, "zTXt", QByteArray("Comment\0\0", 9) + zeroes()) << int(File);
    }
    void hugeChunksAreNotHeld()
    {
        bounded([&](const QString &page) {
            const QString out = QFileInfo(page).path();
            QString failure;
            QVERIFY2(ImageMagickHelper::imagesToPdf({page}, out + "/doc.pdf", &failure), qPrintable(failure));
            QVERIFY2(ImageMagickHelper::imagesToMultiPageTif({page}, out + "/doc.tif", &failure), qPrintable(failure));
            QVERIFY2(OFDHelper::imagesToOfd({page}, out + "/doc.ofd", &failure), qPrintable(failure));
            QVERIFY2(OFDHelper::mergeImagesToOfd({page}, out + "/merged.ofd", &failure), qPrintable(failure));
            QVERIFY(!ImageUnitView::readImage(page, nullptr).isNull());
            QCOMPARE(DragListView::dragPicture(page).height(), 64);
            QVERIFY(ImageMagickHelper::holdsWholePage(page));
            ScanPreView preview(page);
            preview.resize(400, 300);
            preview.show();
            QVERIFY(!preview.pictureLabel()->pixmap(Qt::ReturnByValue).isNull());
        });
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
