// Damaged and hostile page files through the TIFF merge and the PDF writer: each is refused with its
// page named, the process lives on, and nothing is left in the destination folder. Files that
// claim a huge page in a few bytes are refused before anything is decoded, with no pixel cache
// written.
#include "imagehelper.h"
#include "imagemagickhelper.h"
#include "imagesettings.h"
#include "jpegrecoder.h"
#include "pagefile.h"
#include "pagelimits.h"
#include "hugeclaims.h"
#include "testtools.h"
#include "tiffmerge.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>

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

} // namespace

class TestDamagedPages : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString file(const QString &name) const { return m_dir.filePath(name); }

    // Each kind of damaged page, made from a sound JPEG page.
    void damagedKinds()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("data");
        const QByteArray sound = readAll(file("sound.jpg"));
        QVERIFY(!sound.isEmpty());
        QTest::newRow("cut before its image data") << "cut.jpg" << sound.left(markerAt(sound, 0xda));
        QByteArray huffman = sound;
        const int dht = markerAt(sound, 0xc4);
        for (int i = dht + 5; i < dht + 21; ++i)
            huffman[i] = char(0xff);
        QTest::newRow("bad huffman table") << "huffman.jpg" << huffman;
        QByteArray flat = sound;
        const int sof = markerAt(sound, 0xc0);
        flat[sof + 5] = 0;
        flat[sof + 6] = 0;
        QTest::newRow("zero height") << "flat.jpg" << flat;
        QTest::newRow("text named .jpg") << "notes.jpg" << QByteArray("minutes of the meeting\n").repeated(20);
        QTest::newRow("empty file") << "empty.jpg" << QByteArray();
        QByteArray strips = readAll(file("lzw.tif"));
        QVERIFY(strips.size() > 4000);
        for (int i = strips.size() / 4; i < strips.size() / 2; ++i)
            strips[i] = char(0xff);
        QTest::newRow("tiff with damaged lzw strips") << "strips.tif" << strips;
        hugeKinds();
    }

    // Files of a few bytes whose headers claim a page of 60000x60000 pixels.
    void hugeKinds()
    {
        const QByteArray huge = HugeClaims::jpeg(readAll(file("sound.jpg")), 60000, 60000);
        QVERIFY(!huge.isEmpty());
        QTest::newRow("jpeg claiming 60000x60000") << "huge.jpg" << huge;
        QTest::newRow("png claiming 60000x60000") << "huge.png" << HugeClaims::png(60000, 60000);
        QTest::newRow("tiff claiming 60000x60000") << "huge.tif" << HugeClaims::tiff(60000, 60000);
    }

    // Runs a writer over a sound page, the damaged one and another sound page.
    template <typename Writer>
    void refusedBy(const QString &suffix, Writer write)
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, data);
        const QString folder = file(QStringLiteral("in_") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
        QVERIFY(QDir().mkpath(folder));
        const QString damaged = folder + '/' + name;
        writeAll(damaged, data);
        const QString out = folder + QStringLiteral("/out");
        QVERIFY(QDir().mkpath(out));
        QString failure;
        QVERIFY(!write(QStringList{file("sound.jpg"), damaged, file("sound.jpg")}, out + "/doc." + suffix, failure));
        if (!failure.isNull())
            QVERIFY2(failure.contains(QStringLiteral("第2页")) && failure.contains(damaged), qPrintable(failure));
        QCOMPARE(TestTools::filesUnder(out), QStringList());
        QCOMPARE(TestTools::filesUnder(m_cache), QStringList());
    }

    QString m_cache;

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
        TestTools::make({"-size", "320x240", "plasma:fractal", "-units", "PixelsPerInch", "-density", "200",
                         file("sound.jpg")});
        TestTools::make({"-size", "300x200", "plasma:fractal", "-compress", "LZW", file("lzw.tif")});
        // ImageMagick and then OpenCV have read a TIFF, as the workstation's status bar and viewer
        // have by the time a job runs: libtiff's reports on the pages ImageMagick reads still reach
        // ImageMagick.
        stImageInfo info;
        QVERIFY(ImageMagickHelper::readImageInfo(file("lzw.tif"), info));
        QVERIFY(!cv::imread(QFile::encodeName(file("lzw.tif")).toStdString(), cv::IMREAD_UNCHANGED).empty());
    }

    void tiffMergeRefusesDamagedPages_data() { damagedKinds(); }
    void tiffMergeRefusesDamagedPages()
    {
        refusedBy(QStringLiteral("tif"), [](const QStringList &pages, const QString &destination, QString &failure) {
            return ImageMagickHelper::imagesToMultiPageTif(pages, destination, &failure);
        });
    }

    void pdfRefusesDamagedPages_data() { damagedKinds(); }
    void pdfRefusesDamagedPages()
    {
        refusedBy(QStringLiteral("pdf"), [](const QStringList &pages, const QString &destination, QString &) {
            return ImageMagickHelper::imagesToPdf(pages, destination);
        });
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

    // Every reader refuses such a page at once, before decoding it: no pixel cache is written.
    void hugeClaimsAreRefusedEverywhere_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("data");
        hugeKinds();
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

    // The limit takes an A3 page at 600 dpi with room to spare, and refuses the claims above.
    void limitFitsArchivePages()
    {
        QVERIFY(PageLimits::withinLimit(QSize(7016, 9921)));
        QVERIFY(PageLimits::withinLimit(QSize(2 * 7016, 9921)));
        QVERIFY(!PageLimits::withinLimit(QSize(60000, 60000)));
        writeAll(file("claims.png"), HugeClaims::png(60000, 60000));
        const PageFile claims(file("claims.png"));
        QVERIFY(!claims.isOpen());
        QCOMPARE(claims.error(), PageLimits::tooLarge(file("claims.png"), QSize(60000, 60000)));
        QVERIFY(PageFile(file("sound.jpg")).isOpen());
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestDamagedPages test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_damagedpages.moc"
