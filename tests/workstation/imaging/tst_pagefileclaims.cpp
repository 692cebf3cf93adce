// Page files whose few bytes claim far more than they hold: a page of hundreds of megapixels (within
// the pixel limit) with next to no data, or a pass over the whole page for every ten bytes of file.
// The page reader, and every other decoder of such files, refuses them before the library it
// decodes with takes the memory or the time; real pages of the same kinds still read as they did.
#include "hugeclaims.h"
#include "jpegjoin.h"
#include "jpegrecoder.h"
#include "pagefile.h"
#include "residentmemory.h"
#include "testtools.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <functional>

namespace {

// ---------------------------------------------------------------- JPEG made byte by byte

QByteArray segment(uchar marker, const QByteArray &body)
{
    QByteArray out("\xff", 1);
    out += char(marker);
    char length[2];
    qToBigEndian(quint16(body.size() + 2), length);
    return out + QByteArray(length, 2) + body;
}

struct Component
{
    int id;
    int hSampling;
    int vSampling;
};

QByteArray frame(uchar marker, int width, int height, const QList<Component> &components)
{
    QByteArray body(1, 8);
    char sides[4];
    qToBigEndian(quint16(height), sides);
    qToBigEndian(quint16(width), sides + 2);
    body += QByteArray(sides, 4) + char(components.size());
    for (const Component &c : components)
        body += QByteArray() + char(c.id) + char(c.hSampling << 4 | c.vSampling) + char(0);
    return segment(marker, body);
}

QByteArray scanHeader(const QList<int> &ids, int first, int last, int high, int low)
{
    QByteArray body(1, char(ids.size()));
    for (int id : ids)
        body += QByteArray() + char(id) + char(0);
    return segment(0xda, body + char(first) + char(last) + char(high << 4 | low));
}

// A JPEG coded arithmetically, whose scans carry no data at all: libjpeg takes the marker after each
// scan's header as the end of its data and decodes zeroes (a page of one flat colour) without a
// warning. Progressive: a first scan of the DC coefficients of every component, then scans of one
// coefficient of one component each, in an order libjpeg accepts, scans of them in all.
QByteArray arithmeticJpeg(int width, int height, const QList<Component> &components, bool progressive, int scans)
{
    QByteArray file("\xff\xd8", 2);
    file += segment(0xdb, QByteArray(1, 0) + QByteArray(64, 1));
    file += frame(progressive ? 0xca : 0xc9, width, height, components);
    QList<int> ids;
    for (const Component &c : components)
        ids << c.id;
    if (!progressive)
        return file + scanHeader(ids, 0, 63, 0, 0) + QByteArray("\xff\xd9", 2);
    file += scanHeader(ids, 0, 0, 0, 0);
    int written = 1;
    for (int id : ids) {
        for (int k = 1; k < 64; ++k) {
            for (int high = 0; high <= 13; ++high) {
                if (written == scans)
                    return file + QByteArray("\xff\xd9", 2);
                file += high == 0 ? scanHeader({id}, k, k, 0, 13) : scanHeader({id}, k, k, 14 - high, 13 - high);
                ++written;
            }
        }
    }
    return file + QByteArray("\xff\xd9", 2);
}

const QList<Component> cmyk{{1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {4, 1, 1}};
const QList<Component> grey{{1, 1, 1}};

// A page of the largest square side within the pixel limit.
constexpr int largestSide = 17320;

// ---------------------------------------------------------------- TIFF and BMP

using HugeClaims::TiffEntry;

// A little-endian TIFF of one page of width x height pixels, the entries given beside the size and
// data bytes of its one strip or tile after the directory (the offset entry's value is set here).
QByteArray tiffPage(quint32 width, quint32 height, QList<TiffEntry> entries, const QByteArray &data)
{
    entries.prepend({257, 4, height});
    entries.prepend({256, 4, width});
    const quint32 dataAt = 8 + HugeClaims::directoryBytes(entries.size());
    for (TiffEntry &e : entries) {
        if (e.tag == 273 || e.tag == 324)
            e.value = dataAt;
        if (e.tag == 279 || e.tag == 325)
            e.value = quint32(data.size());
    }
    std::sort(entries.begin(), entries.end(), [](const TiffEntry &a, const TiffEntry &b) { return a.tag < b.tag; });
    QByteArray file("II\x2a\x00\x08\x00\x00\x00", 8);
    HugeClaims::appendDirectory(file, entries, 0);
    return file + data;
}

// RGB of eight bits in one strip of every row, compressed as given.
QByteArray tiffStrip(quint32 width, quint32 height, quint16 compression, quint16 photometric = 2)
{
    return tiffPage(width, height,
                    {{258, 3, 8}, {259, 3, compression}, {262, 3, photometric}, {273, 4, 0}, {277, 3, 3},
                     {278, 4, height}, {279, 4, 0}},
                    QByteArray(16, '\x55'));
}

// RGB of eight bits in one tile of the whole page.
QByteArray tiffTile(quint32 width, quint32 height, quint16 compression)
{
    const quint32 side = (qMax(width, height) + 15) / 16 * 16;
    return tiffPage(width, height,
                    {{258, 3, 8}, {259, 3, compression}, {262, 3, 2}, {277, 3, 3}, {322, 4, side}, {323, 4, side},
                     {324, 4, 0}, {325, 4, 0}},
                    QByteArray(16, '\x55'));
}

// Grey of eight bits in one strip of every row coded in JPEG: the arithmetic JPEG of no data above.
QByteArray tiffJpeg(quint32 width, quint32 height, bool progressive)
{
    // Fewer scans than libtiff's own limit on them.
    const QByteArray strip = arithmeticJpeg(int(width), int(height), grey, progressive, progressive ? 90 : 1);
    QByteArray file = tiffPage(width, height,
                               {{258, 3, 8}, {259, 3, 7}, {262, 3, 1}, {273, 4, 0}, {277, 3, 1}, {278, 4, height},
                                {279, 4, 0}},
                               strip);
    return file;
}

// A BMP of run-length coded indices (eight bits) whose data ends each row at once (or the page, when
// rows is 0), ending the page after the rows given.
QByteArray bmpRuns(qint32 width, qint32 height, bool grey, int rows = 0)
{
    QByteArray palette;
    for (int i = 0; i < 256; ++i)
        palette += QByteArray() + char(i) + char(grey ? i : 255 - i) + char(i) + char(0);
    const QByteArray data = QByteArray("\x00\x00", 2).repeated(rows) + QByteArray("\x00\x01", 2);
    QByteArray header(54, '\0');
    const auto put32 = [&header](int at, quint32 v) { qToLittleEndian(v, header.data() + at); };
    header[0] = 'B';
    header[1] = 'M';
    put32(2, quint32(54 + palette.size() + data.size()));
    put32(10, quint32(54 + palette.size()));
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(height));
    qToLittleEndian(quint16(1), header.data() + 26);
    qToLittleEndian(quint16(8), header.data() + 28);
    put32(30, 1);
    put32(34, quint32(data.size()));
    return header + palette + data;
}

// ---------------------------------------------------------------- reading

// Every way a page is decoded, each from a PageFile of its own: what each returned.
struct Outcome
{
    bool opened = false;
    bool anyDecoded = false;
    QString reason;
};

Outcome readEveryWay(const QString &path)
{
    Outcome outcome;
    PageFile file(path);
    outcome.opened = file.isOpen();
    outcome.reason = file.reason();
    const std::function<bool(PageFile &)> ways[] = {
        [](PageFile &f) { QImage image; std::vector<uchar> storage; return f.read(0, image, &storage); },
        [](PageFile &f) { QImage image; return f.read(0, image); },
        [](PageFile &f) { QImage image; return f.readReduced(0, 8, image); },
        [](PageFile &f) { QImage image; return f.readReduced(0, 2, image); },
        [](PageFile &f) {
            return f.readRows(0, [](int, int, QImage::Format) { return true; }, [](const uchar *, int) { return true; });
        },
        [](PageFile &f) { return f.check(0); },
    };
    for (const auto &way : ways) {
        PageFile copy(file);
        if (way(copy)) {
            outcome.anyDecoded = true;
        } else if (outcome.reason.isEmpty()) {
            outcome.reason = copy.reason();
        }
    }
    return outcome;
}

} // namespace

class TestPageFileClaims : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString put(const QString &name, const QByteArray &data)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return QString();
        return path;
    }

    // A real page: noise over a gradient, so that every block carries data.
    QString realJpeg(const QString &name, const QStringList &extra = {})
    {
        const QString path = m_dir.filePath(name);
        TestTools::make(QStringList{"-size", "320x240", "gradient:navy-orange", "-seed", "7", "-attenuate", "0.4",
                                    "+noise", "Gaussian"}
                        + extra + QStringList{"-quality", "85", path});
        return path;
    }

    // The file jpegtran makes of source with the arguments.
    QByteArray jpegtran(const QStringList &arguments, const QString &source)
    {
        int code = -1;
        const QString out = m_dir.filePath(QStringLiteral("jpegtran-%1.jpg").arg(++m_made));
        TestTools::run(QStringLiteral("jpegtran"), arguments + QStringList{"-outfile", out, source}, &code);
        QFile file(out);
        if (code != 0 || !file.open(QIODevice::ReadOnly))
            return QByteArray();
        return file.readAll();
    }
    int m_made = 0;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Each is refused, by the opening or by every decoding, and taking no memory in proportion to
    // what it claims.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("progressive arithmetic CMYK of the largest size, one scan")
            << arithmeticJpeg(largestSide, largestSide, cmyk, true, 1);
        QTest::newRow("progressive arithmetic CMYK of the largest size, twenty scans")
            << arithmeticJpeg(largestSide, largestSide, cmyk, true, 20);
        QTest::newRow("sequential arithmetic CMYK of the largest size")
            << arithmeticJpeg(largestSide, largestSide, cmyk, false, 1);
        QTest::newRow("progressive arithmetic grey of 16 megapixels, 400 scans")
            << arithmeticJpeg(4096, 4096, grey, true, 400);
        // Backed by its bytes (a bit a block and more), but a pass over the page every ten bytes.
        QTest::newRow("progressive arithmetic grey page of 2000 scans") << arithmeticJpeg(512, 512, grey, true, 2000);
        QTest::newRow("progressive arithmetic grey page of 101 scans") << arithmeticJpeg(512, 512, grey, true, 101);
        QTest::newRow("tiff strip of the largest size") << tiffStrip(largestSide, largestSide, 1);
        QTest::newRow("tiff deflated strip of the largest size") << tiffStrip(largestSide, largestSide, 8);
        QTest::newRow("tiff packbits strip of the largest size") << tiffStrip(largestSide, largestSide, 32773);
        QTest::newRow("tiff tile of the largest size") << tiffTile(largestSide, largestSide, 1);
        QTest::newRow("tiff deflated tile of the largest size") << tiffTile(largestSide, largestSide, 8);
        QTest::newRow("tiff YCbCr strip of 15000 rows") << tiffStrip(largestSide, 15000, 1, 6);
        QTest::newRow("tiff strip of arithmetic JPEG of the largest size") << tiffJpeg(largestSide, largestSide, false);
        QTest::newRow("tiff strip of arithmetic JPEG of 16 megapixels, 90 scans") << tiffJpeg(4096, 4096, true);
        QTest::newRow("bmp runs of the largest size, palette") << bmpRuns(largestSide, largestSide, false);
        QTest::newRow("bmp runs of the largest size, grey") << bmpRuns(largestSide, largestSide, true);
        QTest::newRow("bmp runs of the largest size, each row ended at once")
            << bmpRuns(largestSide * 10, largestSide / 10, false, largestSide / 10);
    }
    void refused()
    {
        QFETCH(QByteArray, data);
        const QString path = put(QStringLiteral("claim"), data);
        QVERIFY(!path.isEmpty());
        QVERIFY(TestTools::resetPeakResident());
        const qint64 before = TestTools::peakResident();
        QElapsedTimer clock;
        clock.start();
        const Outcome outcome = readEveryWay(path);
        const qint64 grown = TestTools::peakResident() - before;
        qInfo("%d bytes of file: opened %d, decoded %d, %lld ms, peak grew %lld MB (%s)", int(data.size()),
              int(outcome.opened), int(outcome.anyDecoded), clock.elapsed(), grown >> 20, qPrintable(outcome.reason));
        QVERIFY(!outcome.anyDecoded);
        QCOMPARE(outcome.reason, QStringLiteral("图像已损坏"));
        QVERIFY2(grown < (128 << 20), qPrintable(QString::number(grown >> 20)));
    }

    // A page beyond the pixel limit is refused as too large, however few bytes claim it.
    void beyondTheLimitIsTooLarge_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("progressive arithmetic") << arithmeticJpeg(60000, 60000, grey, true, 1);
        QTest::newRow("sequential arithmetic") << arithmeticJpeg(60000, 60000, grey, false, 1);
    }
    void beyondTheLimitIsTooLarge()
    {
        QFETCH(QByteArray, data);
        PageFile file(put(QStringLiteral("beyond.jpg"), data));
        QVERIFY(!file.isOpen());
        QVERIFY2(file.error().startsWith(QStringLiteral("图像尺寸过大（60000×60000像素）")), qPrintable(file.error()));
    }

    // The decoders of JPEG files beside the page reader (the recoder of pages written into a PDF,
    // the check of a page just written, the join) refuse the same files.
    void refusedByEveryJpegDecoder_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("progressive arithmetic grey of the largest size") << arithmeticJpeg(largestSide, largestSide, grey, true, 1);
        QTest::newRow("progressive arithmetic grey page of 400 scans") << arithmeticJpeg(512, 512, grey, true, 400);
    }
    void refusedByEveryJpegDecoder()
    {
        QFETCH(QByteArray, data);
        int width = 0;
        int height = 0;
        QVERIFY(!JpegRecoder::decodesWhole(data, width, height));
        JpegRecoder::Recoded recoded;
        QVERIFY(!JpegRecoder::transcodeThroughCoefficients(data, 85, recoded));
        QVERIFY(!JpegRecoder::transcodeProgressive(data, 85, recoded));
        QVERIFY(!JpegRecoder::recodeProgressive(data, 85, recoded));
        const QString path = put(QStringLiteral("joined-source.jpg"), data);
        const QString sound = realJpeg(QStringLiteral("joined-sound.jpg"), {"-colorspace", "Gray"});
        QVERIFY(!JpegJoin::join({sound, path}, m_dir.filePath(QStringLiteral("joined.jpg")), false, 300));
    }

    // Real pages of the kinds refused above still read, pixel for pixel as their sequential source:
    // progressive in libjpeg's own progression, in the most scans libjpeg's tools write, coded
    // arithmetically; a white page whose DC coefficients take one bit a block, the least a page has.
    void realPagesRead_data()
    {
        QTest::addColumn<QStringList>("source");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("complete"); // every coefficient in some scan
        QString hundred = QStringLiteral("0: 0-0, 0, 0;\n");
        for (int k = 1; k < 64 && k < 34; ++k)
            hundred += QStringLiteral("0: %1-%1, 0, 2;\n0: %1-%1, 2, 1;\n0: %1-%1, 1, 0;\n").arg(k);
        // 1 + 99 scans; the rest of the coefficients in none (libjpeg takes them as zero).
        QString white = QStringLiteral("0: 0-0, 0, 0;\n0: 1-63, 0, 0;\n");
        QTest::newRow("colour, progressive") << QStringList() << QStringList{"-progressive"} << QString() << true;
        QTest::newRow("colour, progressive, arithmetic") << QStringList() << QStringList{"-progressive", "-arithmetic"}
                                                         << QString() << true;
        QTest::newRow("colour, sequential, arithmetic") << QStringList() << QStringList{"-arithmetic"} << QString() << true;
        QTest::newRow("grey, 100 scans") << QStringList{"-colorspace", "Gray"} << QStringList() << hundred << false;
        QTest::newRow("white page of 3000x4000, a bit a block")
            << QStringList{"-size", "3000x4000", "xc:white"} << QStringList{"-optimize"} << white << true;
    }
    void realPagesRead()
    {
        QFETCH(QStringList, source);
        QFETCH(QStringList, arguments);
        QFETCH(QString, script);
        QFETCH(bool, complete);
        QString sequential;
        if (source.contains(QStringLiteral("xc:white"))) {
            sequential = m_dir.filePath(QStringLiteral("white.jpg"));
            TestTools::make(source + QStringList{"-colorspace", "Gray", "-quality", "85", sequential});
        } else {
            sequential = realJpeg(QStringLiteral("sequential.jpg"), source);
        }
        QStringList all = arguments;
        if (!script.isEmpty()) {
            const QString scans = put(QStringLiteral("scans.txt"), script.toLatin1());
            all << QStringLiteral("-scans") << scans;
        }
        const QByteArray made = jpegtran(all, sequential);
        QVERIFY(!made.isEmpty());
        const QString path = put(QStringLiteral("made.jpg"), made);
        PageFile expected(sequential);
        PageFile file(path);
        QVERIFY2(file.isOpen(), qPrintable(file.error()));
        QImage want;
        QImage got;
        QVERIFY(expected.read(0, want));
        QVERIFY2(file.read(0, got), qPrintable(file.error()));
        if (complete)
            QCOMPARE(got, want);
        else
            QCOMPARE(got.size(), want.size());
        QVERIFY(file.check(0));
        int width = 0;
        int height = 0;
        QVERIFY(JpegRecoder::decodesWhole(made, width, height));
        QCOMPARE(QSize(width, height), want.size());
    }
};

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestPageFileClaims test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pagefileclaims.moc"
