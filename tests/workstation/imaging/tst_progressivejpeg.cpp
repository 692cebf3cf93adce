// The progressive pages the PDF writer makes, read back by other decoders: libjpeg itself,
// ImageMagick, poppler (pdfimages, pdftoppm) and QtPdf. A JPEG page rewritten from its own
// coefficients decodes to exactly its source's pixels; a one-bit page coded from its bit patterns
// comes out as close to its pixels as libjpeg's own encoding of them.
#include "imagemagickhelper.h"
#include "jpegrecoder.h"
#include "pagefile.h"
#include "pdfpagereader.h"
#include "progressivejpeg.h"
#include "residentmemory.h"
#include "testtools.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <jpeglib.h>

#include <condition_variable>
#include <cstdio>
#include <malloc.h>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

using TestTools::make;
using TestTools::run;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The markers of a JPEG's segments before its entropy-coded data, in order (0xC2 for a
// progressive frame, 0xDA for each scan).
QList<int> markers(const QByteArray &jpeg)
{
    QList<int> found;
    int i = 2;
    while (i + 2 <= jpeg.size() && uchar(jpeg[i]) == 0xFF) {
        const int marker = uchar(jpeg[i + 1]);
        found << marker;
        if (marker == 0xD9 || i + 4 > jpeg.size())
            break;
        i += 2 + (uchar(jpeg[i + 2]) << 8 | uchar(jpeg[i + 3]));
        if (marker == 0xDA) {
            // Past the scan's data: the next 0xFF not followed by 0 or a restart.
            while (i + 1 < jpeg.size()
                   && !(uchar(jpeg[i]) == 0xFF && uchar(jpeg[i + 1]) != 0 && (uchar(jpeg[i + 1]) & 0xF8) != 0xD0))
                ++i;
        }
    }
    return found;
}

// Largest and mean difference of two pictures of the same size and format, per sample.
struct Difference
{
    int largest = 255;
    double mean = 255;
};

Difference differenceOf(const QImage &a, const QImage &b)
{
    Difference d;
    if (a.size() != b.size() || a.format() != b.format() || a.isNull())
        return d;
    const int bytes = a.width() * (a.depth() / 8);
    d.largest = 0;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *p = a.constScanLine(y);
        const uchar *q = b.constScanLine(y);
        for (int x = 0; x < bytes; ++x) {
            const int delta = std::abs(int(p[x]) - int(q[x]));
            d.largest = std::max(d.largest, delta);
            sum += delta;
        }
    }
    d.mean = sum / (double(bytes) * a.height());
    return d;
}

QImage decoded(const QByteArray &jpeg)
{
    QImage pixels;
    PageFile page(jpeg, QStringLiteral("page.jpg"));
    return page.isOpen() && page.read(0, pixels) ? pixels : QImage();
}

// A block of coefficients (natural order) of one kind of content picked at random: empty, a few
// values, runs of zeros longer than sixteen, every place set, the last place alone, each value
// up to largest.
void blockOfAnyKind(std::mt19937 &random, int16_t *coefficients, int largest)
{
    std::fill(coefficients, coefficients + 64, int16_t(0));
    coefficients[0] = int16_t(std::uniform_int_distribution<int>(-1023, 1023)(random));
    const int kind = std::uniform_int_distribution<int>(0, 5)(random);
    const auto value = [&random](int most) {
        const int v = std::uniform_int_distribution<int>(1, most)(random);
        return int16_t(random() & 1 ? v : -v);
    };
    if (kind == 1) { // a few values, small ones most often
        for (int i = 0; i < 3; ++i)
            coefficients[std::uniform_int_distribution<int>(1, 63)(random)] = value(i == 0 ? largest : 7);
    } else if (kind == 2) { // long runs of zeros between values
        coefficients[1] = value(3);
        coefficients[40] = value(3);
        coefficients[63] = value(largest);
    } else if (kind == 3) { // every place set
        for (int i = 1; i < 64; ++i)
            coefficients[i] = value(largest);
    } else if (kind == 4) { // the last place alone
        coefficients[63] = value(largest);
    }
}

// A one-bit page: text-like strokes and dots in the given bit order and palette.
QImage bilevelPage(int width, int height, QImage::Format format, bool inverted)
{
    QImage page(width, height, format);
    // Grey ink on grey paper, so that no difference is hidden where decoding clips at black or white.
    page.setColorTable(inverted ? QVector<QRgb>{qRgb(220, 220, 220), qRgb(60, 60, 60)}
                                : QVector<QRgb>{qRgb(60, 60, 60), qRgb(220, 220, 220)});
    const uint paper = inverted ? 0 : 1;
    page.fill(paper);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool ink = ((x / 3 + y / 5) % 7 == 0) || ((x * 7 + y * 13) % 29 == 0) || (y % 37 < 2 && x % 11 < 8)
                             || x == width - 1;
            if (ink)
                page.setPixel(x, y, 1 - paper);
        }
        // The bits past the page's width are paper, unlike the last pixel, and must not show.
        uchar *line = page.scanLine(y);
        for (int x = width; x < (width + 7) / 8 * 8; ++x) {
            const int shift = format == QImage::Format_Mono ? 7 - (x & 7) : (x & 7);
            line[x >> 3] = uchar((line[x >> 3] & ~(1 << shift)) | (paper << shift));
        }
    }
    return page;
}


// A well-mixed number of a place on a page, the same on every machine.
uint32_t hashOf(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x9E3779B1u ^ (y + seed) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0xC2B2AE3Du;
    return h ^ (h >> 13);
}

// A scanned page as the archive holds them, made the same way every time: paper (tinted for a
// colour page) with scanner grain, lines of glyph-like strokes turned by about a degree with soft
// edges, and on a colour page a red stamp: blocks of paper alone, of paper and grain, of ink edges.
QImage scannedPage(QSize size, bool colour, uint32_t seed)
{
    QImage page(size, colour ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    const int paper[3] = {colour ? 250 : 246, colour ? 244 : 246, colour ? 228 : 246};
    const int ink[3] = {25, 25, 30};
    for (int y = 0; y < size.height(); ++y) {
        uchar *line = page.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            // Turned: a stroke's place moves a pixel every sixty rows.
            const int tx = x + y / 60;
            const int row = (y - 40) % 120;
            const int cell = tx / 50;
            const uint32_t glyph = hashOf(uint32_t(cell), uint32_t((y - 40) / 120), seed);
            double cover = 0;
            if (y >= 40 && row < 60 && (glyph & 7) != 0) {
                const int cx = tx % 50;
                // Two upright strokes and a bar, their sides a pixel soft.
                const int a = 8 + int(glyph >> 3 & 15);
                const int b = 26 + int(glyph >> 7 & 15);
                const int bar = 10 + int(glyph >> 11 & 31);
                const auto stroke = [](int d, int width) {
                    return d < 0 || d > width ? 0.0 : (d == 0 || d == width) ? 0.5 : 1.0;
                };
                const double across = (glyph >> 16 & 1) && cx >= a && cx <= b + 5 ? stroke(row - bar, 5) : 0.0;
                cover = std::max({stroke(cx - a, 6), stroke(cx - b, 5), across});
            }
            const int grain = int(hashOf(uint32_t(x), uint32_t(y), seed + 1) % 7) - 3;
            int rgb[3];
            for (int c = 0; c < 3; ++c)
                rgb[c] = int(paper[c] * (1 - cover) + ink[c] * cover) + grain;
            if (colour) {
                // A red ring near the bottom right.
                const int dx = x - size.width() * 3 / 4;
                const int dy = y - size.height() * 7 / 8;
                const int r2 = dx * dx + dy * dy;
                const int radius = std::min(size.width(), size.height()) / 12;
                if (r2 > (radius - 6) * (radius - 6) && r2 < (radius + 6) * (radius + 6)) {
                    rgb[0] = 200 + grain;
                    rgb[1] = 30 + grain;
                    rgb[2] = 30 + grain;
                }
                for (int c = 0; c < 3; ++c)
                    line[3 * x + c] = uchar(qBound(0, rgb[c], 255));
            } else {
                line[x] = uchar(qBound(0, rgb[0], 255));
            }
        }
    }
    return page;
}

// The page as libjpeg writes a baseline JPEG of it: the luma sampled hSampling by vSampling
// against the chroma, a restart marker every restartInterval units (0 for none); Cr coded with
// the luma's Huffman tables where crWithLumaTables, Cb alone with the chroma's.
QByteArray baselineJpeg(const QImage &page, int quality, int hSampling, int vSampling, int restartInterval,
                        bool crWithLumaTables = false)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    const bool grey = page.format() == QImage::Format_Grayscale8;
    info.image_width = JDIMENSION(page.width());
    info.image_height = JDIMENSION(page.height());
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (!grey) {
        info.comp_info[0].h_samp_factor = hSampling;
        info.comp_info[0].v_samp_factor = vSampling;
    }
    info.restart_interval = unsigned(restartInterval);
    if (!grey && crWithLumaTables) {
        info.comp_info[2].dc_tbl_no = 0;
        info.comp_info[2].ac_tbl_no = 0;
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uchar *>(page.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    const QByteArray jpeg(reinterpret_cast<const char *>(buffer), int(size));
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return jpeg;
}

} // namespace

class TestProgressiveJpeg : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString file(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ImageMagickHelper::initImageLibrary(nullptr);
    }

    // Sources of every chroma sampling, sizes that leave partial blocks and partial units at the
    // right and bottom edges (down to a single pixel), qualities whose coefficients run from
    // wide (100: every step 1) to mostly zero (10), noisy pictures that need long codes and flat
    // ones whose blocks end in zeros by the tens of thousands.
    void coefficientsKeepTheirPixels_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QStringList>("picture");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("components");
        const QStringList noisy{"plasma:fractal", "-attenuate", "3", "+noise", "Uniform"};
        const QStringList smooth{"gradient:red-blue"};
        const QStringList flat{"xc:#d8e0f0"};
        QTest::newRow("4:2:0 odd size") << "613x405" << noisy << QStringList{"-sampling-factor", "2x2"} << 85 << 3;
        QTest::newRow("4:2:2") << "301x77" << noisy << QStringList{"-sampling-factor", "2x1"} << 75 << 3;
        QTest::newRow("4:4:0") << "77x301" << noisy << QStringList{"-sampling-factor", "1x2"} << 75 << 3;
        QTest::newRow("4:1:1") << "203x59" << noisy << QStringList{"-sampling-factor", "4x1"} << 80 << 3;
        QTest::newRow("4:4:4 at quality 100") << "255x131" << noisy << QStringList{"-sampling-factor", "1x1"} << 100 << 3;
        QTest::newRow("4:2:0 at quality 10") << "250x250" << smooth << QStringList{"-sampling-factor", "2x2"} << 10 << 3;
        QTest::newRow("one pixel") << "1x1" << noisy << QStringList{"-sampling-factor", "2x2"} << 90 << 3;
        QTest::newRow("smaller than a unit") << "13x3" << noisy << QStringList{"-sampling-factor", "2x2"} << 90 << 3;
        QTest::newRow("grey odd size") << "601x403" << noisy << QStringList{"-colorspace", "gray"} << 70 << 1;
        QTest::newRow("grey at quality 100") << "97x61" << noisy << QStringList{"-colorspace", "gray"} << 100 << 1;
        // 200 x 175 blocks of one colour: longer runs than one symbol can send.
        QTest::newRow("flat colour") << "1600x1400" << flat << QStringList{"-sampling-factor", "1x1"} << 85 << 3;
        QTest::newRow("flat grey") << "1600x1400" << flat << QStringList{"-colorspace", "gray"} << 85 << 1;
        // Codes long enough that a unit of blocks without coefficients is more than the reader
        // looks at in one go: each block is looked for alone.
        QTest::newRow("4:2:0 at quality 95") << "613x405" << noisy << QStringList{"-sampling-factor", "2x2"} << 95 << 3;
        // A printed page: paper whose blocks are found empty by the unit, a noisy patch at the
        // right and bottom edges, where blocks past the page's own come between.
        const QStringList patch{"xc:#d8e0f0", "(", "-size", "200x150", "plasma:fractal", "+noise", "Uniform", ")",
                                "-geometry", "+793+443", "-composite"};
        QTest::newRow("paper with a patch") << "993x593" << patch << QStringList{"-sampling-factor", "2x2"} << 85 << 3;
        // Noise with a flat patch: runs of blocks of zero DC difference, whose code is long.
        QTest::newRow("grey noise with a flat patch")
            << "601x403" << (noisy + QStringList{"(", "-size", "160x40", "xc:gray60", ")", "-geometry", "+40+40", "-composite"})
            << QStringList{"-colorspace", "gray"} << 85 << 1;
        QTest::newRow("grey paper with a patch") << "993x593" << patch << QStringList{"-colorspace", "gray"} << 85 << 1;
        // Stored as colour, but every chroma sample neutral: written as its Y component alone.
        QTest::newRow("neutral colour") << "333x211" << QStringList{"gradient:gray20-gray90"}
                                        << QStringList{"-type", "TrueColor", "-sampling-factor", "2x2"} << 85 << 1;
    }

    void coefficientsKeepTheirPixels()
    {
        QFETCH(QString, size);
        QFETCH(QStringList, picture);
        QFETCH(QStringList, options);
        QFETCH(int, quality);
        QFETCH(int, components);
        const QString tag = QString(QTest::currentDataTag()).replace(QRegularExpression("[^a-z0-9]"), "_");
        const QString source = file(tag + ".jpg");
        make(QStringList{"-seed", "3", "-size", size} + picture
             + QStringList{"-depth", "8", "-units", "PixelsPerInch", "-density", "72"} + options
             + QStringList{"-quality", QString::number(quality), source});
        const QByteArray original = readAll(source);
        JpegRecoder::Recoded recoded;
        QVERIFY(JpegRecoder::transcodeProgressive(original, quality, recoded));
        // The scan read symbol by symbol gives the very file libjpeg's decoded coefficients give.
        JpegRecoder::Recoded throughCoefficients;
        QVERIFY(JpegRecoder::transcodeThroughCoefficients(original, quality, throughCoefficients));
        QCOMPARE(recoded.jpeg, throughCoefficients.jpeg);
        const QList<int> segments = markers(recoded.jpeg);
        QVERIFY2(segments.contains(0xC2) && !segments.contains(0xC0), qPrintable(QString::number(segments.size())));
        QCOMPARE(segments.count(0xDA), 1 + components);
        QCOMPARE(segments.last(), 0xD9);
        // A neutral colour source has red, green and blue equal: its grey is exact.
        const QImage sourcePixels =
            components == 1 ? decoded(original).convertToFormat(QImage::Format_Grayscale8) : decoded(original);
        QCOMPARE(recoded.width, sourcePixels.width());
        QCOMPARE(recoded.height, sourcePixels.height());
        // libjpeg reads every scan to the end without a warning, and gets the source's pixels.
        int width = 0;
        int height = 0;
        QVERIFY(JpegRecoder::decodesWhole(recoded.jpeg, width, height));
        QVERIFY(JpegRecoder::reachesEnd(recoded.jpeg));
        QCOMPARE(QSize(width, height), sourcePixels.size());
        const Difference libjpeg = differenceOf(decoded(recoded.jpeg), sourcePixels);
        QCOMPARE(libjpeg.largest, 0);
        const QString written = file(tag + "-progressive.jpg");
        QVERIFY(writeAll(written, recoded.jpeg));
        QCOMPARE(run("identify", {"-format", "%[interlace] %[channels]", written}),
                 QString(components == 1 ? "JPEG gray" : "JPEG srgb"));
        const QString differing = TestTools::runErrors("compare", {"-metric", "AE", written, source, "null:"});
        QVERIFY2(differing.trimmed() == "0", qPrintable(differing));
    }

    // In a document the page is the one picture, as poppler and QtPdf draw it: pixel for pixel
    // what they draw of the source copied unchanged into a document of its own.
    void documentPagesDrawAsTheirSources_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("colour 4:2:0") << QStringList{"-sampling-factor", "2x2", "-quality", "85"};
        QTest::newRow("colour 4:4:4") << QStringList{"-sampling-factor", "1x1", "-quality", "92"};
        QTest::newRow("grey") << QStringList{"-colorspace", "gray", "-quality", "75"};
    }

    void documentPagesDrawAsTheirSources()
    {
        QFETCH(QStringList, options);
        const QString tag = "doc_" + QString(QTest::currentDataTag()).replace(QRegularExpression("[^a-z0-9]"), "_");
        const QString source = file(tag + ".jpg");
        make(QStringList{"-seed", "11", "-size", "333x215", "plasma:fractal", "-attenuate", "2", "+noise", "Uniform",
                         "-depth", "8", "-units", "PixelsPerInch", "-density", "72"}
             + options + QStringList{source});
        const QString ours = file(tag + ".pdf");
        QVERIFY(ImageMagickHelper::imagesToPdf({source}, ours));
        const QString copied = file(tag + "-copied.pdf");
        run("img2pdf", {"-o", copied, source});
        QVERIFY(QFile::exists(copied));
        run("pdfimages", {"-j", ours, file(tag)});
        QCOMPARE(run("identify", {"-format", "%[interlace]", file(tag + "-000.jpg")}), QString("JPEG"));
        QVERIFY(markers(readAll(file(tag + "-000.jpg"))).contains(0xC2));
        const auto poppler = [&](const QString &pdf, const QString &stem) {
            run("pdftoppm", {"-r", "72", "-png", "-singlefile", pdf, file(stem)});
            return QImage(file(stem + ".png")).convertToFormat(QImage::Format_RGB888);
        };
        const QImage popplerOurs = poppler(ours, tag + "-ours");
        QCOMPARE(popplerOurs.size(), QSize(333, 215));
        QCOMPARE(differenceOf(popplerOurs, poppler(copied, tag + "-copied")).largest, 0);
        vorn::PdfPageReader oursReader(ours);
        vorn::PdfPageReader copiedReader(copied);
        QVERIFY(oursReader.isValid() && copiedReader.isValid());
        const QImage qtOurs = oursReader.pageImage(0, 1.0).convertToFormat(QImage::Format_RGB888);
        QCOMPARE(qtOurs.size(), QSize(333, 215));
        QCOMPARE(differenceOf(qtOurs, copiedReader.pageImage(0, 1.0).convertToFormat(QImage::Format_RGB888)).largest, 0);
    }

    // The coders take the processor's widest vectors where it has them; the plain code must make
    // the same files: one-bit pages, and blocks of every kind of content (empty, a few values, runs
    // of zeros longer than sixteen, every place set, the largest values) for grey and colour.
    void wideAndPlainVectorsMakeTheSameFiles()
    {
        const auto bothWays = [](const std::function<QByteArray()> &make) {
            ProgressiveJpeg::allowWideVectors(false);
            const QByteArray plain = make();
            ProgressiveJpeg::allowWideVectors(true);
            return std::make_pair(plain, make());
        };
        for (const QImage::Format format : {QImage::Format_Mono, QImage::Format_MonoLSB}) {
            const QImage page = bilevelPage(1240, 877, format, format == QImage::Format_MonoLSB);
            const auto files = bothWays([&page] {
                JpegRecoder::Recoded out;
                return JpegRecoder::encodeGreyProgressive(page, 92, out) ? out.jpeg : QByteArray();
            });
            QVERIFY(!files.first.isEmpty());
            QVERIFY(files.first == files.second);
        }

        std::mt19937 random(17);
        const auto block = [&random](int16_t *coefficients, int largest) { blockOfAnyKind(random, coefficients, largest); };
        for (const int components : {1, 3}) {
            for (const int largest : {1023, 1024}) {
                std::vector<ProgressiveJpeg::Component> frame(static_cast<size_t>(components));
                for (int c = 0; c < components; ++c) {
                    ProgressiveJpeg::Component &component = frame[size_t(c)];
                    component.hSampling = component.vSampling = c == 0 && components == 3 ? 2 : 1;
                    component.widthInBlocks = c == 0 && components == 3 ? 40 : 20;
                    component.heightInBlocks = c == 0 && components == 3 ? 30 : 15;
                    component.quantisation.fill(1);
                    component.tables = c == 0 ? 0 : 1;
                }
                std::vector<std::vector<int16_t>> planes;
                for (const ProgressiveJpeg::Component &component : frame) {
                    planes.emplace_back(size_t(component.widthInBlocks) * size_t(component.heightInBlocks) * 64);
                    for (size_t b = 0; b < planes.back().size(); b += 64)
                        block(planes.back().data() + b, 1023);
                }
                // One value past what 8-bit samples give fails the file both ways.
                if (largest > 1023)
                    planes[0][64 * 77 + 5] = int16_t(largest);
                const ProgressiveJpeg::Rows rows = [&](size_t c, int row) {
                    return planes[c].data() + size_t(row) * size_t(frame[c].widthInBlocks) * 64;
                };
                const int width = components == 3 ? 320 : 160;
                const int height = components == 3 ? 240 : 120;
                const auto files = bothWays([&] { return ProgressiveJpeg::write(width, height, frame, rows); });
                QCOMPARE(files.first.isEmpty(), largest > 1023);
                QVERIFY(files.first == files.second);
                if (!files.first.isEmpty()) {
                    int w = 0, h = 0;
                    QVERIFY(JpegRecoder::decodesWhole(files.first, w, h));
                }
            }
        }
    }

    // Rows given with their blocks in scan order, their DC coefficients apart and the blocks
    // without AC coefficients marked, make the file the same blocks make row by row in natural
    // order, with the widest vectors and without: blocks of every kind, dense ones whose runs of
    // zeros before their last coefficient need a ZRL, stretches of one DC value as paper has, and
    // a value past what 8-bit samples give, which fails the file every way.
    void blocksInScanOrderMakeTheSameFiles_data()
    {
        QTest::addColumn<int>("largest");
        QTest::addColumn<bool>("dense");
        QTest::newRow("every kind") << 1023 << false;
        QTest::newRow("dense, some needing a ZRL") << 1023 << true;
        QTest::newRow("a value too large") << 1024 << false;
    }

    void blocksInScanOrderMakeTheSameFiles()
    {
        QFETCH(int, largest);
        QFETCH(bool, dense);
        std::mt19937 random(29);
        ProgressiveJpeg::Component grey;
        grey.widthInBlocks = 75;
        grey.heightInBlocks = 21;
        grey.quantisation.fill(1);
        const size_t blocks = size_t(grey.widthInBlocks) * size_t(grey.heightInBlocks);
        std::vector<int16_t> natural(blocks * 64);
        for (size_t b = 0; b < blocks; ++b) {
            int16_t *coefficients = natural.data() + 64 * b;
            blockOfAnyKind(random, coefficients, 1023);
            if (dense) {
                // Most places set, and now and then a gap of 16 to 20 zeros before the last.
                for (int k = 1; k < 64; ++k)
                    coefficients[ProgressiveJpeg::ZigZag[k]] = int16_t(random() % 5 ? int(random() % 61) - 30 : 0);
                if (b % 3 == 0) {
                    const int from = 1 + int(random() % 20);
                    for (int k = from; k < from + 16 + int(random() % 5); ++k)
                        coefficients[ProgressiveJpeg::ZigZag[k]] = 0;
                    coefficients[63] = 7;
                }
            }
            // Runs of blocks of one DC value, longer and shorter than sixteen, as paper gives.
            if ((b / 37) % 2 == 0)
                coefficients[0] = -500;
        }
        if (largest > 1023) {
            // In a block of every place set, which needs no ZRL.
            for (int k = 1; k < 64; ++k)
                natural[64 * 301 + ProgressiveJpeg::ZigZag[k]] = int16_t(k == 9 ? largest : -1);
        }
        std::vector<int16_t> scanOrder(natural.size(), int16_t(12345)); // DC places not read
        std::vector<int16_t> dc(blocks);
        std::vector<uint64_t> acFree((size_t(grey.widthInBlocks) + 63) / 64 * size_t(grey.heightInBlocks), 0);
        const size_t words = (size_t(grey.widthInBlocks) + 63) / 64;
        for (size_t b = 0; b < blocks; ++b) {
            bool any = false;
            for (int k = 1; k < 64; ++k) {
                scanOrder[64 * b + size_t(k)] = natural[64 * b + ProgressiveJpeg::ZigZag[k]];
                any = any || natural[64 * b + size_t(k)] != 0;
            }
            dc[b] = natural[64 * b];
            // Some blocks without AC coefficients are left unmarked, to be found so.
            const size_t bx = b % size_t(grey.widthInBlocks);
            if (!any && b % 2 == 0)
                acFree[(b / size_t(grey.widthInBlocks)) * words + bx / 64] |= uint64_t(1) << (bx % 64);
        }
        const int width = 8 * grey.widthInBlocks - 3;
        const int height = 8 * grey.heightInBlocks - 5;
        const std::vector<ProgressiveJpeg::Component> frame{grey};
        for (const bool wide : {false, true}) {
            ProgressiveJpeg::allowWideVectors(wide);
            const QByteArray inNaturalOrder = ProgressiveJpeg::write(width, height, frame, [&](size_t, int row) {
                return natural.data() + size_t(row) * size_t(grey.widthInBlocks) * 64;
            });
            const QByteArray inScanOrder =
                ProgressiveJpeg::write(width, height, frame, ProgressiveJpeg::BlockRows([&](size_t, int row) {
                    ProgressiveJpeg::BlockRow given;
                    given.coefficients = scanOrder.data() + size_t(row) * size_t(grey.widthInBlocks) * 64;
                    given.acFree = acFree.data() + size_t(row) * words;
                    given.inScanOrder = true;
                    given.dc = dc.data() + size_t(row) * size_t(grey.widthInBlocks);
                    return given;
                }));
            ProgressiveJpeg::allowWideVectors(true);
            QCOMPARE(inNaturalOrder.isEmpty(), largest > 1023);
            QVERIFY(inScanOrder == inNaturalOrder);
            if (!inNaturalOrder.isEmpty()) {
                int w = 0, h = 0;
                QVERIFY(JpegRecoder::decodesWhole(inScanOrder, w, h));
            }
        }
    }

    // One-bit pages of both bit orders and both palettes, with partial blocks at the edges (the
    // last column inked, so that padding that does not repeat it shows): as close to the page as
    // libjpeg's own encoding of the same grey pixels at the same quality, and as small.
    void bilevelPagesMatchLibjpeg_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("inverted");
        QTest::newRow("odd size") << QSize(601, 403) << int(QImage::Format_Mono) << false;
        QTest::newRow("low bit first") << QSize(333, 97) << int(QImage::Format_MonoLSB) << false;
        QTest::newRow("white as zero") << QSize(250, 131) << int(QImage::Format_Mono) << true;
        QTest::newRow("whole blocks") << QSize(64, 48) << int(QImage::Format_Mono) << false;
        QTest::newRow("one pixel") << QSize(1, 1) << int(QImage::Format_Mono) << false;
        QTest::newRow("narrower than a block") << QSize(5, 19) << int(QImage::Format_MonoLSB) << true;
    }

    void bilevelPagesMatchLibjpeg()
    {
        QFETCH(QSize, size);
        QFETCH(int, format);
        QFETCH(bool, inverted);
        const QImage page = bilevelPage(size.width(), size.height(), QImage::Format(format), inverted);
        JpegRecoder::Recoded ours;
        QVERIFY(JpegRecoder::encodeGreyProgressive(page, 92, ours));
        QCOMPARE(QSize(ours.width, ours.height), size);
        QVERIFY(markers(ours.jpeg).contains(0xC2));
        int width = 0;
        int height = 0;
        QVERIFY(JpegRecoder::decodesWhole(ours.jpeg, width, height));
        const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
        const QImage oursDecoded = decoded(ours.jpeg);
        QCOMPARE(oursDecoded.format(), QImage::Format_Grayscale8);
        QByteArray theirs;
        {
            QBuffer buffer(&theirs);
            QVERIFY(buffer.open(QIODevice::WriteOnly) && grey.save(&buffer, "JPEG", 92));
        }
        const Difference fromPage = differenceOf(oursDecoded, grey);
        const Difference libjpeg = differenceOf(decoded(theirs), grey);
        QVERIFY2(fromPage.mean <= libjpeg.mean * 1.05 + 0.05,
                 qPrintable(QString("%1 against %2").arg(fromPage.mean).arg(libjpeg.mean)));
        QVERIFY2(fromPage.largest <= libjpeg.largest + 8,
                 qPrintable(QString("%1 against %2").arg(fromPage.largest).arg(libjpeg.largest)));
        // Coefficients within a step of libjpeg's: the pictures a few levels apart at most.
        const Difference againstLibjpeg = differenceOf(oursDecoded, decoded(theirs));
        QVERIFY2(againstLibjpeg.largest <= 12 && againstLibjpeg.mean < 1.0,
                 qPrintable(QString("%1 %2").arg(againstLibjpeg.largest).arg(againstLibjpeg.mean)));
        // The right-hand column is ink on every row: padded by repeating it, as libjpeg pads, it
        // comes out as dark as libjpeg has it.
        const QImage libjpegDecoded = decoded(theirs);
        double edge = 0;
        for (int y = 0; y < size.height(); ++y)
            edge += std::abs(int(oursDecoded.constScanLine(y)[size.width() - 1])
                             - int(libjpegDecoded.constScanLine(y)[size.width() - 1]));
        edge /= size.height();
        QVERIFY2(edge < 2, qPrintable(QString::number(edge)));
    }

    // Damaged files (cut short, bytes changed, a marker or stray bytes in the scan, bytes between
    // the scan and its end) come out exactly as through libjpeg's coefficients: refused wherever
    // libjpeg finds fault, the same file wherever it does not.
    void damagedScansGoAsLibjpegJudges_data()
    {
        QTest::addColumn<QString>("sampling");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<double>("at");
        // "paper": mostly blocks without coefficients, whose codes (tables made for the page) are
        // all zeros, as the data is after a cut.
        for (const QString sampling : {"2x2", "1x1", "gray", "paper"}) {
            for (const double at : {0.3, 0.6, 0.95}) {
                for (const QString damage : {"cut", "flip", "marker", "zero"})
                    QTest::addRow("%s %s at %.2f", qPrintable(sampling), qPrintable(damage), at) << sampling << damage << at;
            }
            QTest::addRow("%s bytes before the end", qPrintable(sampling)) << sampling << "stray" << 1.0;
            QTest::addRow("%s no end marker", qPrintable(sampling)) << sampling << "unended" << 1.0;
            QTest::addRow("%s fill before the end", qPrintable(sampling)) << sampling << "fill" << 1.0;
            QTest::addRow("%s data after the end", qPrintable(sampling)) << sampling << "trailing" << 1.0;
        }
    }

    void damagedScansGoAsLibjpegJudges()
    {
        QFETCH(QString, sampling);
        QFETCH(QString, damage);
        QFETCH(double, at);
        const QString source = file("damage_" + sampling + ".jpg");
        if (!QFile::exists(source) && sampling == "paper")
            make({"-seed", "9", "-size", "603x405", "xc:#d8e0f0", "(", "-size", "120x90", "plasma:fractal", "+noise",
                  "Uniform", ")", "-geometry", "+200+150", "-composite", "-depth", "8", "-sampling-factor", "2x2",
                  "-quality", "85", source});
        else if (!QFile::exists(source))
            make(QStringList{"-seed", "9", "-size", "301x203", "plasma:fractal", "-attenuate", "2", "+noise", "Uniform",
                             "-depth", "8"}
                 + (sampling == "gray" ? QStringList{"-colorspace", "gray"} : QStringList{"-sampling-factor", sampling})
                 + QStringList{"-quality", "85", source});
        QByteArray bytes = readAll(source);
        QVERIFY(bytes.endsWith("\xFF\xD9"));
        const int scan = bytes.lastIndexOf("\xFF\xDA");
        QVERIFY(scan > 0);
        const int end = bytes.size() - 2;
        const int position = scan + 20 + int((end - scan - 20) * at);
        if (damage == "cut")
            bytes.truncate(position);
        else if (damage == "flip")
            bytes[position] = char(uchar(bytes[position]) == 0xFF ? 0x7F : uchar(bytes[position]) ^ 0x24);
        else if (damage == "marker")
            bytes.insert(position, "\xFF\xD3", 2);
        else if (damage == "zero")
            bytes.replace(position, 8, QByteArray(8, '\0'));
        else if (damage == "stray")
            bytes.insert(end, "\x12\x34\x56", 3);
        else if (damage == "unended")
            bytes.chop(2);
        else if (damage == "fill")
            bytes.insert(end, "\xFF\xFF", 2);
        else if (damage == "trailing")
            bytes.append("after the end");
        JpegRecoder::Recoded scanRead;
        JpegRecoder::Recoded throughCoefficients;
        const bool read = JpegRecoder::transcodeProgressive(bytes, 85, scanRead);
        QCOMPARE(read, JpegRecoder::transcodeThroughCoefficients(bytes, 85, throughCoefficients));
        QCOMPARE(scanRead.jpeg, throughCoefficients.jpeg);
        if (damage == "trailing")
            QVERIFY(read);
    }

    // The progressive files of real pages stay what they were, byte for byte, as the coder is made
    // quicker: colour pages of every chroma sampling, grey and bilevel ones, A4 at 300 dpi and odd
    // sizes, scans with restart markers (coded through libjpeg's coefficients), pages cut short
    // (refused, as ever) and a colour scan of neutral grey (written grey). The digests are those of
    // the files as the coder wrote them before.
    void realPagesKeepTheirBytes_data()
    {
        QTest::addColumn<QString>("kind"); // colour, grey, neutral, bilevel
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("sampling"); // the luma's, across * 10 + down
        QTest::addColumn<int>("restart");
        QTest::addColumn<double>("cut"); // the share of the file kept, 1 for all
        QTest::addColumn<QString>("digest");
        const QSize a4(2480, 3508);
        QTest::newRow("colour A4 4:2:0") << "colour" << a4 << 85 << 22 << 0 << 1.0 << "055e075feee24caf2ea00ba05eb553d4bff6ad14";
        QTest::newRow("grey A4") << "grey" << a4 << 85 << 11 << 0 << 1.0 << "c7e685d6d53cb23d17190d9ea1e92edbe291914c";
        QTest::newRow("bilevel A4") << "bilevel" << a4 << 92 << 11 << 0 << 1.0 << "8a51fd188d5ef07dbe37a6e21aa820cae8167be9";
        QTest::newRow("colour 4:4:4 odd size") << "colour" << QSize(1237, 1753) << 92 << 11 << 0 << 1.0 << "ade1747df724293a37e282f43173b87162842c25";
        QTest::newRow("colour 4:2:2 odd size") << "colour" << QSize(1001, 703) << 75 << 21 << 0 << 1.0 << "22840fabded5998ccc570f67e87422fa1eb57e82";
        QTest::newRow("colour 4:2:0 odd size") << "colour" << QSize(1239, 877) << 85 << 22 << 0 << 1.0 << "7e6d2eb7fd841aa52cd6687c8c46d44384f275b3";
        QTest::newRow("grey odd size, quality 60") << "grey" << QSize(999, 1413) << 60 << 11 << 0 << 1.0 << "f8a38c20c2ec350aa86aa62a3c7733a57865c665";
        QTest::newRow("grey at quality 100") << "grey" << QSize(613, 405) << 100 << 11 << 0 << 1.0 << "ae67d9aa2afd8c1718d2d35962d610aa40b33183";
        QTest::newRow("neutral colour") << "neutral" << QSize(1240, 877) << 85 << 22 << 0 << 1.0 << "ed0d595a188f12e778a78cbd5f5216d31284914c";
        QTest::newRow("colour 4:2:0, Cr with the luma's codes") << "colour, Cr with luma codes" << QSize(1239, 877) << 85 << 22 << 0 << 1.0 << "7e6d2eb7fd841aa52cd6687c8c46d44384f275b3";
        QTest::newRow("colour 4:2:0, restarts") << "colour" << QSize(1239, 877) << 85 << 22 << 7 << 1.0 << "7e6d2eb7fd841aa52cd6687c8c46d44384f275b3";
        QTest::newRow("grey, restarts") << "grey" << QSize(999, 707) << 85 << 11 << 125 << 1.0 << "691f74f060e2f598b5b69a798874bc7b45884e48";
        QTest::newRow("colour cut short") << "colour" << QSize(1239, 877) << 85 << 22 << 0 << 0.6 << "refused";
        QTest::newRow("grey cut short") << "grey" << QSize(999, 707) << 85 << 11 << 0 << 0.3 << "refused";
        QTest::newRow("bilevel odd size") << "bilevel" << QSize(1001, 707) << 92 << 11 << 0 << 1.0 << "8c709c11ed7e452ca16957426bc8679857416530";
    }

    void realPagesKeepTheirBytes()
    {
        QFETCH(QString, kind);
        QFETCH(QSize, size);
        QFETCH(int, quality);
        QFETCH(int, sampling);
        QFETCH(int, restart);
        QFETCH(double, cut);
        QFETCH(QString, digest);
        QImage page = scannedPage(size, kind.startsWith("colour"), uint32_t(size.width() + quality));
        JpegRecoder::Recoded recoded;
        bool coded = false;
        if (kind == "bilevel") {
            page = page.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
            coded = JpegRecoder::encodeGreyProgressive(page, quality, recoded);
        } else {
            if (kind == "neutral")
                page = page.convertToFormat(QImage::Format_RGB888);
            QByteArray source =
                baselineJpeg(page, quality, sampling / 10, sampling % 10, restart, kind == "colour, Cr with luma codes");
            if (cut < 1)
                source.truncate(int(source.size() * cut));
            ProgressiveJpeg::takeStageTimes();
            coded = JpegRecoder::transcodeProgressive(source, quality, recoded);
            // A whole scan without restarts is read symbol by symbol, no block of coefficients made.
            if (coded && !restart)
                QCOMPARE(ProgressiveJpeg::takeStageTimes().coefficientBytes, size_t(0));
        }
        const QString written =
            coded ? QString::fromLatin1(QCryptographicHash::hash(recoded.jpeg, QCryptographicHash::Sha1).toHex())
                  : QStringLiteral("refused");
        QCOMPARE(written, digest);
    }

    // A JPEG quantised otherwise than its quality gives is decoded and encoded again, and still
    // comes out progressive, at the quality asked.
    void otherTablesAreEncodedAgain()
    {
        const QString source = file("custom.jpg");
        make({"-seed", "5", "-size", "211x143", "plasma:fractal", "-depth", "8", "-quality", "60", source});
        const QByteArray original = readAll(source);
        JpegRecoder::Recoded recoded;
        QVERIFY(!JpegRecoder::transcodeProgressive(original, 90, recoded));
        QVERIFY(JpegRecoder::recodeProgressive(original, 90, recoded));
        QVERIFY(markers(recoded.jpeg).contains(0xC2));
        const QString written = file("custom-progressive.jpg");
        QVERIFY(writeAll(written, recoded.jpeg));
        QCOMPARE(run("identify", {"-format", "%Q %[interlace]", written}), QString("90 JPEG"));
        const Difference d = differenceOf(decoded(recoded.jpeg), decoded(original));
        QVERIFY2(d.mean < 2, qPrintable(QString::number(d.mean)));
    }

    // The keep's budget holds the coders of four A4 colour pages at once: what coding one keeps
    // (its scans' symbols, the copy of its source's scan, its luma DC coefficients) is a quarter
    // of it at most, so that four threads' pages all find their memory in it again.
    void aColourPageKeepsAQuarterOfTheBudget()
    {
        // The paper cleaned of its grain, as a scan's clean-up leaves it: most blocks hold no
        // coefficient, as on the pages of the archive's printed volumes.
        QImage page = scannedPage(QSize(2480, 3508), true, 3508);
        const int paper[3] = {250, 244, 228};
        for (int y = 0; y < page.height(); ++y) {
            uchar *line = page.scanLine(y);
            for (int x = 0; x < 3 * page.width(); ++x) {
                if (std::abs(int(line[x]) - paper[x % 3]) <= 3)
                    line[x] = uchar(paper[x % 3]);
            }
        }
        const QByteArray source = baselineJpeg(page, 85, 2, 2, 0);
        ProgressiveJpeg::releaseKeptMemory();
        JpegRecoder::Recoded recoded;
        QVERIFY(JpegRecoder::transcodeProgressive(source, 85, recoded));
        const size_t kept = ProgressiveJpeg::keptMemory();
        qInfo("source %d bytes, written %d, kept %.2f MB", source.size(), recoded.jpeg.size(), kept / 1048576.0);
        QVERIFY2(kept > 0 && kept <= ProgressiveJpeg::keptMemoryBudget() / 4, qPrintable(QString::number(kept)));
        ProgressiveJpeg::releaseKeptMemory();
    }

    // The memory the coders keep for their next pages is one budget for the process, however many
    // threads coded a page: a pool whose threads each coded a page of a folder and now wait for work
    // does not hold the last page's memory of each of them.
    void keptMemoryStaysWithinOneBudgetWhateverTheThreads()
    {
        // As the workstation allocates: blocks of a megabyte and more come from the system and go
        // back to it when freed.
        mallopt(M_MMAP_THRESHOLD, 1 << 20);
        // A scanned A4 colour page at 300 dpi: grain over paper and a few strokes.
        QImage page(2480, 3508, QImage::Format_RGB888);
        std::mt19937 random(7);
        std::normal_distribution<double> grain(0, 3);
        for (int y = 0; y < page.height(); ++y) {
            uchar *line = page.scanLine(y);
            for (int x = 0; x < page.width(); ++x) {
                const bool ink = (y / 40) % 3 == 0 && (x / 25) % 2 == 0;
                const int base = ink ? 40 : 235;
                for (int c = 0; c < 3; ++c)
                    line[3 * x + c] = uchar(qBound(0, int(base - 6 * c + grain(random)), 255));
            }
        }
        QByteArray source;
        {
            QBuffer buffer(&source);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QVERIFY(page.save(&buffer, "JPEG", 85));
        }
        page = QImage();
        JpegRecoder::Recoded first;
        QVERIFY(JpegRecoder::transcodeProgressive(source, 85, first));
        ProgressiveJpeg::releaseKeptMemory();
        malloc_trim(0);
        const double before = TestTools::residentMb();

        // Twelve threads code one page each, one after another, and stay, as a pool's threads do.
        constexpr int threadCount = 12;
        std::mutex mutex;
        std::condition_variable changed;
        int turn = 0;
        bool done = false;
        std::vector<QByteArray> written(threadCount);
        std::vector<std::thread> threads;
        for (int i = 0; i < threadCount; ++i) {
            threads.emplace_back([&, i] {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return turn == i; });
                lock.unlock();
                JpegRecoder::Recoded recoded;
                if (JpegRecoder::transcodeProgressive(source, 85, recoded))
                    written[size_t(i)] = recoded.jpeg;
                lock.lock();
                ++turn;
                changed.notify_all();
                changed.wait(lock, [&] { return done; });
            });
        }
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return turn == threadCount; });
        }
        malloc_trim(0);
        const double held = TestTools::residentMb() - before;
        const size_t kept = ProgressiveJpeg::keptMemory();
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        changed.notify_all();
        for (std::thread &thread : threads)
            thread.join();
        for (const QByteArray &jpeg : written)
            QVERIFY(jpeg == first.jpeg);
        const double budget = double(ProgressiveJpeg::keptMemoryBudget()) / (1 << 20);
        qInfo("%.1f MB more held by %d waiting threads, %.1f MB kept", held, threadCount, kept / 1048576.0);
        QVERIFY2(kept > 0 && kept <= ProgressiveJpeg::keptMemoryBudget(), qPrintable(QString::number(kept)));
        // Beside the keep, a few megabytes of what the threads' allocators hold.
        QVERIFY(held < budget + 12);
        ProgressiveJpeg::releaseKeptMemory();
        QCOMPARE(ProgressiveJpeg::keptMemory(), size_t(0));
    }
};

QTEST_GUILESS_MAIN(TestProgressiveJpeg)
#include "tst_progressivejpeg.moc"
