// Grey and one-bit PNG pages read straight from their chunks: the page Qt's reader gives for every
// file taken, damaged files refused or read alike.
#include "greypng.h"
#include "pngchunks.h"
#include "testtools.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <random>

namespace {

using PngChunks::Chunk;

// The pages' pixels, colours and kind, the bits past the width aside.
bool samePage(const QImage &a, const QImage &b)
{
    if (a.isNull() || b.isNull() || a.format() != b.format() || a.size() != b.size()
        || a.colorTable() != b.colorTable())
        return false;
    const bool bits = a.format() == QImage::Format_Mono;
    const int bytes = bits ? (a.width() + 7) / 8 : a.width();
    const uchar lastMask = bits && a.width() % 8 ? uchar(0xFF << (8 - a.width() % 8)) : 0xFF;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *p = a.constScanLine(y);
        const uchar *q = b.constScanLine(y);
        if (std::memcmp(p, q, size_t(bytes - 1)) != 0 || ((p[bytes - 1] ^ q[bytes - 1]) & lastMask))
            return false;
    }
    return true;
}

QImage readStraight(const QByteArray &png, bool *taken = nullptr)
{
    GreyPng::Plain plain;
    QImage page;
    const bool ok = GreyPng::readPlain(png, plain) && GreyPng::decode(png, plain, page);
    if (taken)
        *taken = ok;
    return page;
}

// The image data deflated again with a window of 2^bits bytes.
QByteArray deflatedWithWindow(const QByteArray &data, int bits)
{
    QByteArray raw(int(1 << 24), '\0');
    uLongf rawSize = uLongf(raw.size());
    uncompress(reinterpret_cast<Bytef *>(raw.data()), &rawSize, reinterpret_cast<const Bytef *>(data.constData()),
               uLong(data.size()));
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, bits, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, rawSize)), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(raw.data());
    stream.avail_in = uInt(rawSize);
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace

Q_DECLARE_METATYPE(PngChunks::Chunk)

class TestGreyPng : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // A 601 x 403 picture made by ImageMagick with the options, as a file of its header, palette and
    // image data (in chunks of 4 kB) with a resolution of 300 dpi.
    QByteArray picture(const QString &name, const QStringList &options)
    {
        const QString path = m_dir.filePath(name + ".png");
        TestTools::make(QStringList{"-seed", "9", "-size", "601x403", "plasma:fractal"} + options + QStringList{path});
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        return PngChunks::withChunks(file.readAll(), {PngChunks::resolution(11811, 11811, 1)}, 4096);
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void pagesAsQtReadsThem_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("palette bits") << QStringList{"-threshold", "50%", "-type", "Palette", "-depth", "1",
                                                     "-define", "png:color-type=3"};
        QTest::newRow("grey bits") << QStringList{"-threshold", "50%", "-type", "Bilevel", "-depth", "1"};
        // Every row filtered as suits it best: all five filters turn up.
        QTest::newRow("grey bytes") << QStringList{"-colorspace", "gray", "-depth", "8", "-define",
                                                   "png:compression-filter=5"};
    }

    void pagesAsQtReadsThem()
    {
        QFETCH(QStringList, options);
        const QByteArray png = picture(QTest::currentDataTag(), options);
        bool taken = false;
        const QImage page = readStraight(png, &taken);
        QVERIFY(taken);
        QVERIFY(samePage(page, QImage::fromData(png, "PNG")));
    }

    // Files with anything beyond the plainest chunks are left to the usual reading.
    void filesOtherwiseAreLeft_data()
    {
        QTest::addColumn<QList<Chunk>>("chunks");
        QTest::newRow("no resolution") << QList<Chunk>{};
        QTest::newRow("resolution without unit") << QList<Chunk>{PngChunks::resolution(300, 300, 0)};
        QTest::newRow("two resolutions") << QList<Chunk>{PngChunks::resolution(11811, 11811, 1),
                                                         PngChunks::resolution(11811, 11811, 1)};
        QTest::newRow("orientation") << QList<Chunk>{PngChunks::resolution(11811, 11811, 1),
                                                     PngChunks::exifOrientation(6)};
        QTest::newRow("text") << QList<Chunk>{PngChunks::resolution(11811, 11811, 1),
                                              Chunk{"tEXt", QByteArray("density\0" "72", 10)}};
        QTest::newRow("gamma") << QList<Chunk>{Chunk{"gAMA", PngChunks::bigEndian(45455)},
                                               PngChunks::resolution(11811, 11811, 1)};
    }

    void filesOtherwiseAreLeft()
    {
        QFETCH(QList<Chunk>, chunks);
        const QString path = m_dir.filePath("left.png");
        TestTools::make({"-size", "300x200", "xc:white", "-type", "Bilevel", "-depth", "1", path});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        GreyPng::Plain plain;
        QVERIFY(!GreyPng::readPlain(PngChunks::withChunks(file.readAll(), chunks), plain));
    }

    // A smaller zlib window, bytes after the end or a second stream are refused; every file cut
    // short, and files with bytes changed anywhere (checksums made right again or not), are
    // refused or read as Qt reads them.
    void damagedFilesRefusedOrReadAlike()
    {
        const QByteArray png = picture("damaged", {"-threshold", "50%", "-type", "Palette", "-depth", "1", "-define",
                                                   "png:color-type=3"});
        const QList<Chunk> chunks = PngChunks::chunksOf(png);
        const QByteArray data = PngChunks::imageData(chunks);
        const QList<Chunk> head = PngChunks::ofType(chunks, "IHDR") + PngChunks::ofType(chunks, "PLTE")
                                  + PngChunks::ofType(chunks, "pHYs");
        const QList<Chunk> end{Chunk{"IEND", QByteArray()}};
        const QByteArray smallWindow = PngChunks::fileOf(head + PngChunks::dataIn(deflatedWithWindow(data, 9), 4096) + end);
        bool taken = true;
        readStraight(smallWindow, &taken);
        QVERIFY(!taken);
        QVERIFY(!QImage::fromData(smallWindow, "PNG").isNull()); // which Qt reads, window and all
        readStraight(png + "x", &taken);
        QVERIFY(!taken);
        readStraight(PngChunks::fileOf(head + PngChunks::dataIn(data + data, 4096) + end), &taken);
        QVERIFY(!taken);

        int refused = 0;
        int readAlike = 0;
        const auto check = [&](const QByteArray &damaged) {
            bool ok = false;
            const QImage page = readStraight(damaged, &ok);
            if (!ok) {
                ++refused;
                return true;
            }
            ++readAlike;
            return samePage(page, QImage::fromData(damaged, "PNG"));
        };
        for (int cut = 1; cut < png.size(); cut += 3)
            QVERIFY2(check(png.left(png.size() - cut)), qPrintable(QString::number(cut)));
        std::mt19937 random(17);
        for (int i = 0; i < 3000; ++i) {
            QByteArray damaged = png;
            const int at = int(random() % unsigned(damaged.size()));
            damaged[at] = char(damaged[at] ^ char(1 << (random() % 8)));
            if (i % 2)
                damaged = PngChunks::fileOf(PngChunks::chunksOf(damaged));
            QVERIFY2(check(damaged), qPrintable(QString::number(at)));
        }
        QVERIFY(refused > 0);
        QVERIFY(readAlike > 0); // changes to the colours or the resolution, for one
    }
};

QTEST_GUILESS_MAIN(TestGreyPng)
#include "tst_greypng.moc"
