// LZW strips coded by our own coder are the bytes libtiff's codec writes for the same rows, strip for
// strip, over many real pages (typed pages decoded from JPEG strips, grey and bilevel pages,
// photographs, noise, blank paper) and the shapes at the edges of the code (runs longer than the
// table's zero strings, tables filled and begun again, ratios that stop improving, rows narrower
// than one pixel's worth of the predictor's step): libtiff writes a real TIFF file of the rows, its
// strips are read back raw and compared, and our strips, written raw into a TIFF of their own,
// decode through libtiff to the rows.
#include "lzwstrips.h"
#include "testtools.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <tiffio.h>

#include <cmath>
#include <random>

namespace {

using TestTools::run;

// Rows of samples as a TIFF page holds them.
struct Samples
{
    int width = 0;
    int height = 0;
    int samplesPerPixel = 1;
    int bits = 8;
    int rowsPerStrip = 1;
    bool predictor = true;
    QByteArray data; // rowBytes() a row

    size_t rowBytes() const { return (size_t(width) * size_t(samplesPerPixel) * size_t(bits) + 7) / 8; }
    const uchar *row(int y) const { return reinterpret_cast<const uchar *>(data.constData()) + rowBytes() * size_t(y); }
};

// A typed A4 page at 300 dpi, in colour: tinted paper, a red seal and lines of Chinese and Latin text.
QImage typedPage(int seed)
{
    QImage page(2480, 3508, QImage::Format_RGB888);
    page.fill(QColor(250, 244, 228 - seed % 7));
    QPainter painter(&page);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(40 + seed % 3 * 6);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 40));
    for (int line = 0; line < 44; ++line)
        painter.drawText(QPoint(220 + seed * 7, 300 + line * 72),
                         QStringLiteral("卷宗 %1 Minutes of the board, sheet %2 存档备查").arg(1990 + seed).arg(line));
    painter.setPen(QPen(QColor(200, 30, 30), 12));
    painter.drawEllipse(QPoint(1800 + seed * 20, 3000), 220, 220);
    return page;
}

Samples fromImage(const QImage &image, int rowsPerStrip, bool predictor)
{
    Samples samples;
    samples.width = image.width();
    samples.height = image.height();
    samples.bits = image.format() == QImage::Format_Mono ? 1 : 8;
    samples.samplesPerPixel = image.format() == QImage::Format_RGB888 ? 3 : 1;
    samples.rowsPerStrip = rowsPerStrip;
    samples.predictor = predictor;
    for (int y = 0; y < image.height(); ++y)
        samples.data.append(reinterpret_cast<const char *>(image.constScanLine(y)), int(samples.rowBytes()));
    return samples;
}

// The page as a scanner stores it in JPEG strips of 16 rows (tiffcp's JPEG at quality 85), decoded
// again by libtiff to RGB: the rows a merge compresses again.
Samples fromJpegStrips(const QImage &page, const QString &folder, int index)
{
    const QString plain = QStringLiteral("%1/plain%2.tif").arg(folder).arg(index);
    const QString jpeg = QStringLiteral("%1/jpeg%2.tif").arg(folder).arg(index);
    page.save(plain, "TIFF");
    run(QStringLiteral("tiffcp"), {"-c", "jpeg:85", "-r", "16", plain, jpeg});
    Samples samples;
    TIFF *tif = TIFFOpen(QFile::encodeName(jpeg).constData(), "r");
    if (!tif)
        return samples;
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    samples.width = page.width();
    samples.height = page.height();
    samples.samplesPerPixel = 3;
    samples.rowsPerStrip = 16;
    samples.data.resize(int(samples.rowBytes()) * samples.height);
    for (int y = 0; y < samples.height; ++y)
        TIFFReadScanline(tif, samples.data.data() + samples.rowBytes() * size_t(y), uint32_t(y), 0);
    TIFFClose(tif);
    return samples;
}

// Samples of each row made by a function of (x, y, sample).
template <typename Sample>
Samples made(int width, int height, int samplesPerPixel, int rowsPerStrip, bool predictor, Sample sample)
{
    Samples samples;
    samples.width = width;
    samples.height = height;
    samples.samplesPerPixel = samplesPerPixel;
    samples.rowsPerStrip = rowsPerStrip;
    samples.predictor = predictor;
    samples.data.resize(int(samples.rowBytes()) * height);
    uchar *at = reinterpret_cast<uchar *>(samples.data.data());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < samplesPerPixel; ++c)
                *at++ = uchar(sample(x, y, c));
    return samples;
}

void setTags(TIFF *tif, const Samples &samples)
{
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(samples.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(samples.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(samples.bits));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples.samplesPerPixel));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 samples.bits == 1 ? PHOTOMETRIC_MINISWHITE
                                   : samples.samplesPerPixel == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    if (samples.predictor)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(samples.rowsPerStrip));
}

std::vector<QByteArray> rawStrips(const QString &path)
{
    std::vector<QByteArray> strips;
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return strips;
    for (tstrip_t i = 0; i < TIFFNumberOfStrips(tif); ++i) {
        QByteArray strip(int(TIFFRawStripSize(tif, i)), Qt::Uninitialized);
        TIFFReadRawStrip(tif, i, strip.data(), strip.size());
        strips.push_back(strip);
    }
    TIFFClose(tif);
    return strips;
}

// What libtiff's codec writes for the rows, from a real file.
std::vector<QByteArray> libtiffStrips(const Samples &samples, const QString &path)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return {};
    setTags(tif, samples);
    // A copy of each row: libtiff's predictor may work on the row it is given.
    QByteArray row(int(samples.rowBytes()), Qt::Uninitialized);
    for (int y = 0; y < samples.height; ++y) {
        memcpy(row.data(), samples.row(y), samples.rowBytes());
        if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0) {
            TIFFClose(tif);
            return {};
        }
    }
    TIFFWriteDirectory(tif);
    TIFFClose(tif);
    return rawStrips(path);
}

// The rows libtiff decodes from our strips, written raw into a file.
QByteArray decodedStrips(const Samples &samples, const std::vector<QByteArray> &strips, const QString &path)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return QByteArray();
    setTags(tif, samples);
    for (size_t i = 0; i < strips.size(); ++i)
        TIFFWriteRawStrip(tif, uint32_t(i), const_cast<char *>(strips[i].constData()), strips[i].size());
    TIFFWriteDirectory(tif);
    TIFFClose(tif);
    tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return QByteArray();
    QByteArray rows(int(samples.rowBytes()) * samples.height, '\0');
    for (int y = 0; y < samples.height; ++y) {
        if (TIFFReadScanline(tif, rows.data() + samples.rowBytes() * size_t(y), uint32_t(y), 0) < 0)
            rows.clear();
        if (rows.isEmpty())
            break;
    }
    TIFFClose(tif);
    return rows;
}

} // namespace

Q_DECLARE_METATYPE(Samples)

class TestLzwStrips : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void stripsAreLibtiffsBytes_data()
    {
        QTest::addColumn<QList<Samples>>("pages");
        std::mt19937 random(20261228);
        QList<Samples> typed;
        for (int i = 0; i < 8; ++i)
            typed << fromJpegStrips(typedPage(i), m_dir.path(), i);
        QTest::newRow("typed colour pages decoded from JPEG strips of 16 rows") << typed;
        QList<Samples> grey;
        for (int i = 0; i < 3; ++i)
            grey << fromImage(typedPage(10 + i).convertToFormat(QImage::Format_Grayscale8), 53, true);
        QTest::newRow("typed grey pages, strips of 128 KB") << grey;
        QList<Samples> bilevel;
        for (int i = 0; i < 2; ++i) {
            QImage page = typedPage(20 + i).convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
            page.invertPixels(); // set bits black, as the merge stores bilevel pages
            bilevel << fromImage(page, 423, false);
        }
        QTest::newRow("bilevel pages without the predictor") << bilevel;
        QTest::newRow("photograph in one strip")
            << QList<Samples>{made(1600, 1200, 3, 1200, true, [&](int x, int y, int c) {
                   return (x * (c + 1) / 7 + y / 5 + int(120 * std::sin((x + 3 * y) / 90.0)) + int(random() % 9)) & 0xff;
               })};
        QTest::newRow("noise in one strip, without the predictor")
            << QList<Samples>{made(1000, 1000, 1, 1000, false, [&](int, int, int) { return int(random() & 0xff); })};
        QTest::newRow("noise in few values, strips of 40 rows")
            << QList<Samples>{made(2480, 400, 3, 40, true, [&](int, int, int) { return int(random() % 3) * 90; })};
        QTest::newRow("blank paper in one strip")
            << QList<Samples>{made(2480, 3508, 3, 3508, true, [](int, int, int) { return 255; })};
        QTest::newRow("zeros in one strip, without the predictor")
            << QList<Samples>{made(4000, 3000, 1, 3000, false, [](int, int, int) { return 0; })};
        QTest::newRow("even colour, strips of one row")
            << QList<Samples>{made(2480, 200, 3, 1, true, [](int, int, int c) { return 200 - 70 * c; })};
        QTest::newRow("blank rows between lines of marks")
            << QList<Samples>{made(1700, 2200, 1, 2200, true, [&](int x, int y, int) {
                   return (y % 97 < 3 && x % 13 < 7) ? int(random() % 200) : 255;
               })};
        QList<Samples> narrow;
        for (int width : {1, 2, 5, 6, 17})
            narrow << made(width, 300, 3, 7, true, [&](int, int, int) { return int(random() % 4); });
        narrow << made(1, 500, 1, 500, true, [](int, int y, int) { return y / 50; });
        QTest::newRow("pages narrower than the predictor's step") << narrow;
    }

    void stripsAreLibtiffsBytes()
    {
        QFETCH(QList<Samples>, pages);
        int index = 0;
        for (const Samples &page : pages) {
            ++index;
            QVERIFY(!page.data.isEmpty());
            const std::vector<QByteArray> theirs = libtiffStrips(page, m_dir.filePath(QStringLiteral("libtiff.tif")));
            LzwStrips::PageStrips coder(page.rowBytes(), page.samplesPerPixel, page.height, page.rowsPerStrip,
                                        page.predictor);
            for (int y = 0; y < page.height; ++y)
                coder.addRow(page.row(y));
            const std::vector<QByteArray> ours = coder.takeStrips();
            QCOMPARE(ours.size(), theirs.size());
            for (size_t i = 0; i < ours.size(); ++i) {
                QVERIFY2(ours[i] == theirs[i], qPrintable(QStringLiteral("page %1, strip %2: %3 bytes, libtiff's %4")
                                                              .arg(index).arg(i).arg(ours[i].size()).arg(theirs[i].size())));
                // A strip holds its bytes alone, not the room its codes might have taken: pages in
                // work keep their strips until they are written.
                QVERIFY2(ours[i].capacity() <= ours[i].size() + 64,
                         qPrintable(QStringLiteral("%1 of %2").arg(ours[i].size()).arg(ours[i].capacity())));
            }
            QVERIFY2(decodedStrips(page, ours, m_dir.filePath(QStringLiteral("ours.tif"))) == page.data,
                     qPrintable(QStringLiteral("page %1").arg(index)));
        }
    }

    // The rows handed on are only read: the predictor works on a copy.
    void rowsAreLeftAsTheyAre()
    {
        const Samples page = fromImage(typedPage(3).copy(0, 200, 2480, 64), 16, true);
        QByteArray rows = page.data;
        LzwStrips::PageStrips coder(page.rowBytes(), 3, page.height, 16, true);
        for (int y = 0; y < page.height; ++y)
            coder.addRow(reinterpret_cast<const uchar *>(rows.constData()) + page.rowBytes() * size_t(y));
        QCOMPARE(coder.takeStrips().size(), size_t(4));
        QVERIFY(rows == page.data);
    }
};

QTEST_MAIN(TestLzwStrips)
#include "tst_lzwstrips.moc"
