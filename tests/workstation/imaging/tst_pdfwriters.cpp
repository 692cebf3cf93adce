// PDFs written from page images, read back with poppler's tools: page count and size, the rendered
// picture, and the invisible text layer.
#include "imagemagickhelper.h"
#include "pdfwriters.h"
#include "pngchunks.h"
#include "testpages.h"
#include "testtools.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>

#include <malloc.h>

#include <atomic>
#include <future>
#include <mutex>

namespace {

using TestTools::make;
using TestTools::run;

// "595.2 x 841.92" for each page, from pdfinfo.
int pageCount(const QString &pdf);

QStringList pageSizes(const QString &pdf)
{
    const QString info = run("pdfinfo", {"-f", "1", "-l", QString::number(pageCount(pdf)), pdf});
    QStringList sizes;
    const QRegularExpression line("Page +\\d+ size: +([0-9.]+ x [0-9.]+) pts");
    auto it = line.globalMatch(info);
    while (it.hasNext())
        sizes << it.next().captured(1);
    return sizes;
}

int pageCount(const QString &pdf)
{
    const QRegularExpression line("Pages: +(\\d+)");
    return line.match(run("pdfinfo", {pdf})).captured(1).toInt();
}

// The page rendered at the given resolution.
QImage render(const QString &pdf, int page, int dpi, const QString &stem)
{
    run("pdftoppm", {"-r", QString::number(dpi), "-f", QString::number(page), "-l", QString::number(page),
                     "-png", "-singlefile", pdf, stem});
    return QImage(stem + ".png").convertToFormat(QImage::Format_RGB888);
}

// Mean absolute difference of two pictures of the same size, per sample.
double meanDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 255;
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        for (int i = 0; i < 3 * x.width(); ++i)
            sum += std::abs(p[i] - q[i]);
    }
    return sum / (3.0 * x.width() * x.height());
}

stOcrTextBox box(int x, int y, int width, int height, const char *text)
{
    stOcrTextBox b;
    b.x = x;
    b.y = y;
    b.width = width;
    b.height = height;
    b.text = QByteArray(text);
    return b;
}

// Word boxes of pdftotext -bbox: text and xMin, yMin, xMax, yMax in points from the top left.
struct Word
{
    QString text;
    double xMin, yMin, xMax, yMax;
};

QList<Word> words(const QString &pdf)
{
    const QString html = run("pdftotext", {"-bbox", pdf, "-"});
    const QRegularExpression re("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    QList<Word> found;
    auto it = re.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        found.append({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                      m.captured(4).toDouble()});
    }
    return found;
}

} // namespace

Q_DECLARE_METATYPE(PngChunks::Chunk)

class TestPdfWriters : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString file(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ImageMagickHelper::initImageLibrary(nullptr);
        // An A4 page at 300 dpi, a 200 dpi colour picture, a bilevel TIFF at 600 dpi.
        make({"-size", "2480x3508", "xc:white", "-fill", "black", "-draw", "rectangle 200,200,900,400",
              "-units", "PixelsPerInch", "-density", "300", file("a4.jpg")});
        make({"-seed", "3", "-size", "400x300", "plasma:fractal", "-depth", "8", "-units", "PixelsPerInch",
              "-density", "100", file("colour.png")});
        make({"-size", "1200x600", "xc:white", "-fill", "black", "-draw", "circle 600,300 600,100", "-type",
              "Bilevel", "-depth", "1", "-compress", "Group4", "-units", "PixelsPerInch", "-density", "600",
              file("bw.tif")});
    }

    void onePagePerImageAtItsResolution()
    {
        const QString pdf = file("plain.pdf");
        QVERIFY(ImageMagickHelper::imagesToPdf({file("a4.jpg"), file("colour.png"), file("bw.tif")}, pdf));
        QCOMPARE(pageCount(pdf), 3);
        QCOMPARE(pageSizes(pdf), QStringList({"595.2 x 841.92", "288 x 216", "144 x 72"}));
        // The document written page by page as the pages come is sound throughout: objects,
        // cross-reference table, streams.
        const QString check = run("qpdf", {"--check", pdf});
        QVERIFY2(check.contains("No syntax or stream encoding errors found"), qPrintable(check));
        // The picture comes back as it was (JPEG re-encoding aside).
        const QImage page2 = render(pdf, 2, 100, file("plain2"));
        QVERIFY2(meanDifference(page2, QImage(file("colour.png"))) < 6,
                 qPrintable(QString::number(meanDifference(page2, QImage(file("colour.png"))))));
        const QImage page3 = render(pdf, 3, 600, file("plain3"));
        QCOMPARE(page3.size(), QSize(1200, 600));
        QVERIFY(meanDifference(page3, QImage(file("bw.tif"))) < 6);
        // Nothing but pictures.
        QCOMPARE(run("pdftotext", {pdf, "-"}).trimmed(), QString());
    }

    // A page of different resolutions across and down is as large as its pixels at each; a
    // picture under the smallest page PDF readers take lies on that page instead of failing the
    // document. With and without a text layer (each written by its own writer).
    void anisotropicAndTinyPages_data()
    {
        QTest::addColumn<bool>("doubleLayer");
        QTest::newRow("pictures only") << false;
        QTest::newRow("text layer") << true;
    }
    void anisotropicAndTinyPages()
    {
        QFETCH(bool, doubleLayer);
        make({"-size", "600x300", "xc:white", "-units", "PixelsPerInch", "-density", "200x100", file("wide.jpg")});
        make({"-size", "8x8", "xc:gray", "-units", "PixelsPerInch", "-density", "300", file("speck.jpg")});
        const QString pdf = file(doubleLayer ? "odd-double.pdf" : "odd.pdf");
        const QStringList pages = {file("wide.jpg"), file("speck.jpg"), file("a4.jpg")};
        QVERIFY(doubleLayer ? ImageMagickHelper::imagesToDoubleLayerPdf(pages, pdf) : ImageMagickHelper::imagesToPdf(pages, pdf));
        QCOMPARE(pageCount(pdf), 3);
        const QStringList sizes = pageSizes(pdf);
        QCOMPARE(sizes.size(), 3);
        const auto side = [&sizes](int page, int index) { return sizes.at(page).split(" x ").at(index).toDouble(); };
        // 600 px at 200 dpi across, 300 px at 100 dpi down: 216 pt each way.
        QVERIFY2(qAbs(side(0, 0) - 216) < 0.01 && qAbs(side(0, 1) - 216) < 0.01, qPrintable(sizes.at(0)));
        QVERIFY2(qAbs(side(1, 0) - 3) < 0.01 && qAbs(side(1, 1) - 3) < 0.01, qPrintable(sizes.at(1)));
        QVERIFY2(qAbs(side(2, 0) - 595.2) < 0.01, qPrintable(sizes.at(2)));
        const QString check = run("qpdf", {"--check", pdf});
        QVERIFY2(check.contains("No syntax or stream encoding errors found"), qPrintable(check));
    }

    // A page its orientation tag lays on its side, stored at two resolutions (600 x 300 px at 300 x
    // 100 dpi: 2 x 3 inches), is placed upright at the resolutions of its upright axes: 3 x 2 inches,
    // 216 x 144 pt, whether a JPEG's EXIF or a TIFF's own tag turns it, with and without text.
    void turnedPageKeepsItsPhysicalSize_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("doubleLayer");
        for (const char *kind : {"jpg", "tif", "png"}) {
            QTest::newRow(qPrintable(QString("%1 pictures").arg(kind))) << kind << false;
            QTest::newRow(qPrintable(QString("%1 text layer").arg(kind))) << kind << true;
        }
    }
    void turnedPageKeepsItsPhysicalSize()
    {
        QFETCH(QString, kind);
        QFETCH(bool, doubleLayer);
        const QString image = file(QString("sideways-%1.%2").arg(doubleLayer).arg(kind));
        const QStringList stored = {"-size", "600x300", "xc:white", "-fill", "black", "-draw", "rectangle 50,50 200,100",
                                    "-units", "PixelsPerInch", "-density", "300x100"};
        if (kind == "jpg") {
            make(stored + QStringList{image});
            TestTools::setExifOrientation(image, 6);
        } else {
            make(stored + QStringList{"-orient", "RightTop", image});
        }
        if (kind != "png")
            QCOMPARE(run("identify", {"-format", "%w %h %[orientation]", image}), QStringLiteral("600 300 RightTop"));
        const QString pdf = image + ".pdf";
        QVERIFY(doubleLayer ? ImageMagickHelper::imagesToDoubleLayerPdf({image}, pdf)
                            : ImageMagickHelper::imagesToPdf({image}, pdf));
        const QStringList sizes = pageSizes(pdf);
        QCOMPARE(sizes.size(), 1);
        const double width = sizes.first().split(" x ").at(0).toDouble();
        const double height = sizes.first().split(" x ").at(1).toDouble();
        // A PNG holds no orientation of ImageMagick's: stored as it is, 2 x 3 inches.
        const bool turned = kind != "png";
        QVERIFY2(qAbs(width - (turned ? 216 : 144)) < 0.01 && qAbs(height - (turned ? 144 : 216)) < 0.01,
                 qPrintable(sizes.first()));
    }

    // Pages are turned upright by their tag in one place for each form they are held in, which
    // swaps the resolutions with a quarter turn: ImageMagick pictures, OpenCV pages and the page
    // reader's pictures. No other source turns them.
    void pagesAreTurnedUprightInOnePlace()
    {
        const QString root = QStringLiteral(VORN_TEST_SOURCE_DIR "/../../..");
        const QList<QPair<QString, QString>> turns = {
            {"autoOrient(", "workstation/imaging/magickfiles.cpp"},
            {"ROTATE_90_CLOCKWISE", "workstation/imaging/imagehelper_geometry.cpp"},
            {"QTransform().rotate(90)", "workstation/imaging/pagefile.cpp"}};
        QStringList around;
        for (const char *folder : {"workstation", "scanserver", "platform"}) {
            QDirIterator it(root + "/" + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QFile source(path);
                QVERIFY(source.open(QIODevice::ReadOnly));
                const QString text = QString::fromUtf8(source.readAll());
                const QString relative = QDir(root).relativeFilePath(path);
                for (const auto &turn : turns) {
                    if (text.contains(turn.first) && relative != turn.second)
                        around << relative + ": " + turn.first;
                }
            }
        }
        QVERIFY2(around.isEmpty(), qPrintable(around.join('\n')));
    }

    void pagesOfUnusualImages()
    {
        // Several pages in one file, a turned page, no resolution, transparency.
        make({"-size", "300x200", "xc:red", "-size", "300x200", "xc:blue", "-units", "PixelsPerInch", "-density",
              "150", file("two.tif")});
        make({"-size", "200x100", "xc:gray", "-orient", "RightTop", "-units", "PixelsPerInch", "-density", "100",
              file("turned.tif")});
        make({"-size", "300x150", "xc:green", "-units", "Undefined", "-density", "0", "+set", "density",
              file("nodpi.png")});
        make({"-size", "100x100", "xc:none", "-fill", "blue", "-draw", "rectangle 0,0,49,99", "-units",
              "PixelsPerInch", "-density", "100", file("alpha.png")});
        make({"-size", "200x200", "gradient:white-black", "-depth", "16", "-units", "PixelsPerInch", "-density",
              "200", file("deep.png")});
        const QString pdf = file("unusual.pdf");
        QVERIFY(ImageMagickHelper::imagesToPdf(
            {file("two.tif"), file("turned.tif"), file("nodpi.png"), file("alpha.png"), file("deep.png")}, pdf));
        QCOMPARE(pageSizes(pdf), QStringList({"144 x 96", "144 x 96", "72 x 144", "72 x 36", "72 x 72", "72 x 72"}));
        // Sixteen-bit samples come out as the same greys.
        const QImage deep = render(pdf, 6, 200, file("unusual6"));
        QVERIFY(qGray(deep.pixel(100, 2)) > 240 && qGray(deep.pixel(100, 197)) < 15);
        QVERIFY(qAbs(qGray(deep.pixel(100, 100)) - 128) < 12);
        const QImage second = render(pdf, 2, 150, file("unusual2"));
        QVERIFY(qBlue(second.pixel(150, 100)) > 200 && qRed(second.pixel(150, 100)) < 60);
        // Transparent parts are paper, not black.
        const QImage alpha = render(pdf, 5, 100, file("unusual5"));
        QVERIFY(qGray(alpha.pixel(80, 50)) > 240);
        QVERIFY(qBlue(alpha.pixel(20, 50)) > 200 && qRed(alpha.pixel(20, 50)) < 60);
    }

    // The page coders' threads keep memory of their last pages for their next ones; once the
    // document is written it goes, so a job's idle threads do not hold some megabytes each.
    void pageCodersLetTheirMemoryGoOnceWritten()
    {
        QStringList pages;
        for (int i = 0; i < 8; ++i) {
            pages << file(QStringLiteral("kept%1.jpg").arg(i));
            QVERIFY(cv::imwrite(pages.last().toStdString(), TestPages::textPage(cv::Size(2480, 3508), unsigned(i + 1)),
                                {cv::IMWRITE_JPEG_QUALITY, 90}));
        }
        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(4);
        const auto inUseMb = [] {
            const struct mallinfo2 info = mallinfo2();
            return double(info.uordblks + info.hblkhd) / (1 << 20);
        };
        const double before = inUseMb();
        QVERIFY(ImageMagickHelper::imagesToPdf(pages, file("kept.pdf")));
        pool->setMaxThreadCount(threads);
        const double after = inUseMb();
        qInfo() << "memory in use before" << before << "MB, after" << after << "MB";
        QCOMPARE(pageCount(file("kept.pdf")), 8);
        QVERIFY2(after < before + 4, qPrintable(QStringLiteral("%1 MB before, %2 MB after").arg(before).arg(after)));
    }

    // JPEG pages are written again as progressive JPEGs of the kind ImageMagick makes of them: the
    // file's quality and chroma sampling, grey when no pixel has colour, upright by their orientation.
    void jpegPagesKeepTheirKind_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("turned");
        QTest::addColumn<QString>("pageSize");
        QTest::addColumn<QString>("kind");
        const QString wide = "432 x 288";
        QTest::newRow("colour") << QStringList{"-quality", "85"} << false << wide << "sRGB q85 JPEG 2x2,1x1,1x1";
        QTest::newRow("colour at full chroma")
            << QStringList{"-quality", "95"} << false << wide << "sRGB q95 JPEG 1x1,1x1,1x1";
        QTest::newRow("progressive colour")
            << QStringList{"-quality", "80", "-interlace", "JPEG"} << false << wide << "sRGB q80 JPEG 2x2,1x1,1x1";
        QTest::newRow("grey picture in a colour file")
            << QStringList{"-colorspace", "gray", "-type", "TrueColor", "-quality", "85"} << false << wide
            << "Gray q85 JPEG 1x1";
        QTest::newRow("grey file") << QStringList{"-colorspace", "gray", "-quality", "70"} << false << wide
                                   << "Gray q70 JPEG 1x1";
        QTest::newRow("turned") << QStringList{"-quality", "85"} << true << "288 x 432" << "sRGB q85 JPEG 2x2,1x1,1x1";
    }

    void jpegPagesKeepTheirKind()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, turned);
        QFETCH(QString, pageSize);
        QFETCH(QString, kind);
        const QString tag = QString(QTest::currentDataTag()).replace(' ', '_');
        const QString source = file(tag + ".jpg");
        make(QStringList{"-seed", "5", "-size", "600x400", "plasma:fractal", "-depth", "8", "-units",
                         "PixelsPerInch", "-density", "100"}
             + options + QStringList{source});
        if (turned)
            TestTools::setExifOrientation(source, 6);
        const QString pdf = file(tag + ".pdf");
        QVERIFY(ImageMagickHelper::imagesToPdf({source}, pdf));
        QCOMPARE(pageSizes(pdf), QStringList{pageSize});
        run("pdfimages", {"-j", pdf, file(tag)});
        QCOMPARE(run("identify", {"-format", "%[colorspace] q%Q %[interlace] %[jpeg:sampling-factor]",
                                  file(tag + "-000.jpg")}),
                 kind);
        // The picture is the file's, upright (poppler decodes noisy full-chroma pictures a few levels
        // away from ImageMagick, whichever way the file was written).
        make({source, "-auto-orient", file(tag + "-upright.png")});
        const QImage page = render(pdf, 1, 100, file(tag + "-page"));
        const double difference = meanDifference(page, QImage(file(tag + "-upright.png")));
        QVERIFY2(difference < 6, qPrintable(QString::number(difference)));
    }

    // A JPEG page quantised as its quality gives is written with its own coefficients: the page in
    // the document decodes to exactly the source's pixels, as a progressive JPEG.
    void jpegPagesKeepTheirPixels_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("kind");
        QTest::newRow("colour") << QStringList{"-quality", "85"} << "sRGB q85 JPEG";
        QTest::newRow("colour at full chroma") << QStringList{"-quality", "95"} << "sRGB q95 JPEG";
        QTest::newRow("progressive colour") << QStringList{"-quality", "60", "-interlace", "JPEG"} << "sRGB q60 JPEG";
        QTest::newRow("grey picture in a colour file")
            << QStringList{"-colorspace", "gray", "-type", "TrueColor", "-quality", "85"} << "Gray q85 JPEG";
        QTest::newRow("grey file") << QStringList{"-colorspace", "gray", "-quality", "70"} << "Gray q70 JPEG";
    }

    void jpegPagesKeepTheirPixels()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, kind);
        const QString tag = "same_" + QString(QTest::currentDataTag()).replace(' ', '_');
        const QString source = file(tag + ".jpg");
        // Odd sizes: the blocks at the right and bottom edges are partly outside the page. Noise, so
        // that decoding and encoding again at the same quality would not give the same pixels.
        make(QStringList{"-seed", "7", "-size", "613x405", "plasma:fractal", "-attenuate", "4", "+noise", "Uniform",
                         "-depth", "8", "-units", "PixelsPerInch", "-density", "100"}
             + options + QStringList{source});
        const QString pdf = file(tag + ".pdf");
        QVERIFY(ImageMagickHelper::imagesToPdf({source}, pdf));
        QCOMPARE(run("pdfimages", {"-list", pdf}).split('\n').value(2).simplified().section(' ', 8, 8), QString("jpeg"));
        run("pdfimages", {"-j", pdf, file(tag)});
        const QString page = file(tag + "-000.jpg");
        QCOMPARE(run("identify", {"-format", "%[colorspace] q%Q %[interlace]", page}), kind);
        const QString differing = TestTools::runErrors("compare", {"-metric", "AE", page, source, "null:"});
        QVERIFY2(differing.trimmed() == "0", qPrintable(differing));
    }

    // Grey and one-bit PNG pages become one-component progressive JPEGs at ImageMagick's quality.
    void greyPngPagesAreGreyJpegs_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("one bit") << QStringList{"-threshold", "50%", "-type", "Bilevel", "-depth", "1"};
        QTest::newRow("one bit palette") << QStringList{"-threshold", "50%", "-type", "Palette", "-depth", "1",
                                                        "-define", "png:color-type=3"};
        QTest::newRow("eight bit") << QStringList{"-colorspace", "gray", "-depth", "8"};
    }

    void greyPngPagesAreGreyJpegs()
    {
        QFETCH(QStringList, options);
        const QString tag = "png_" + QString(QTest::currentDataTag()).replace(' ', '_');
        const QString source = file(tag + ".png");
        make(QStringList{"-seed", "9", "-size", "601x403", "plasma:fractal"} + options
             + QStringList{"-units", "PixelsPerInch", "-density", "150", source});
        const QString pdf = file(tag + ".pdf");
        QVERIFY(ImageMagickHelper::imagesToPdf({source}, pdf));
        QCOMPARE(pageSizes(pdf), QStringList{"288.48 x 193.44"});
        run("pdfimages", {"-j", pdf, file(tag)});
        const QString page = file(tag + "-000.jpg");
        QCOMPARE(run("identify", {"-format", "%[colorspace] q%Q %[interlace] %[channels]", page}),
                 QString("Gray q92 JPEG gray"));
        const double difference = meanDifference(QImage(page), QImage(source));
        QVERIFY2(difference < 6, qPrintable(QString::number(difference)));
    }

    // A plain PNG page's header is read without ImageMagick: the page size and the picture come out
    // as ImageMagick's reading of the same file gives them, which a text chunk beside the data
    // (a file no longer plain) still makes it read.
    void plainPngPagesAsImageMagickReadsThem_data()
    {
        using PngChunks::Chunk;
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QList<Chunk>>("chunks");
        QTest::addColumn<QString>("size");
        const QStringList palette{"-threshold", "50%", "-type", "Palette", "-depth", "1", "-define", "png:color-type=3"};
        const QStringList bits{"-threshold", "50%", "-type", "Bilevel", "-depth", "1"};
        const QStringList grey{"-colorspace", "gray", "-depth", "8"};
        QTest::newRow("72 dpi in metres") << palette << QList<Chunk>{PngChunks::resolution(2835, 2835, 1)}
                                          << "601 x 403";
        QTest::newRow("150 dpi in metres") << palette << QList<Chunk>{PngChunks::resolution(5906, 5906, 1)}
                                           << "288.48 x 193.44";
        QTest::newRow("300 dpi in metres") << palette << QList<Chunk>{PngChunks::resolution(11811, 11811, 1)}
                                           << "144.24 x 96.72";
        QTest::newRow("grey bits 300 dpi") << bits << QList<Chunk>{PngChunks::resolution(11811, 11811, 1)}
                                           << "144.24 x 96.72";
        QTest::newRow("grey bytes 150 dpi") << grey << QList<Chunk>{PngChunks::resolution(5906, 5906, 1)}
                                            << "288.48 x 193.44";
        // ImageMagick gives no resolution: the pages' own 300 dpi.
        QTest::newRow("no resolution") << palette << QList<Chunk>{} << "144.24 x 96.72";
        QTest::newRow("no pixels per metre") << palette << QList<Chunk>{PngChunks::resolution(0, 0, 1)}
                                             << "144.24 x 96.72";
        QTest::newRow("resolution without unit") << palette << QList<Chunk>{PngChunks::resolution(150, 150, 0)}
                                                 << "288.48 x 193.44";
        // This ImageMagick reads no orientation from a PNG's EXIF chunk.
        QTest::newRow("orientation chunk")
            << palette << QList<Chunk>{PngChunks::resolution(11811, 11811, 1), PngChunks::exifOrientation(6)}
            << "144.24 x 96.72";
    }

    void plainPngPagesAsImageMagickReadsThem()
    {
        QFETCH(QStringList, options);
        QFETCH(QList<PngChunks::Chunk>, chunks);
        QFETCH(QString, size);
        const QString tag = "plain_" + QString(QTest::currentDataTag()).replace(' ', '_');
        const QString source = file(tag + "-source.png");
        make(QStringList{"-seed", "9", "-size", "601x403", "plasma:fractal"} + options + QStringList{source});
        QFile made(source);
        QVERIFY(made.open(QIODevice::ReadOnly));
        const QByteArray picture = made.readAll();
        const PngChunks::Chunk text{"tEXt", QByteArray("Comment\0page", 12)};
        QStringList pictures;
        for (const QString &kind : {QString("plain"), QString("read")}) {
            const QString png = file(tag + "-" + kind + ".png");
            QFile out(png);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // Image data in several chunks, as large files have it.
            out.write(PngChunks::withChunks(picture, kind == "plain" ? chunks : chunks + QList<PngChunks::Chunk>{text},
                                            4096));
            out.close();
            const QString pdf = file(tag + "-" + kind + ".pdf");
            QVERIFY2(ImageMagickHelper::imagesToPdf({png}, pdf), qPrintable(kind));
            QCOMPARE(pageSizes(pdf), QStringList{size});
            run("pdfimages", {"-j", pdf, file(tag + "-" + kind)});
            pictures << file(tag + "-" + kind + "-000.jpg");
        }
        QCOMPARE(TestTools::digestOf(pictures[0]), TestTools::digestOf(pictures[1]));
        QCOMPARE(run("identify", {"-format", "%[colorspace] q%Q %[interlace]", pictures[0]}), QString("Gray q92 JPEG"));
        const double difference = meanDifference(QImage(pictures[0]), QImage(source));
        QVERIFY2(difference < 6, qPrintable(QString::number(difference)));
    }

    // A damaged PNG page is refused as it was before its chunks were read here, or read as Qt reads
    // it where Qt takes no notice of the damage.
    void damagedPngPages_data()
    {
        QTest::addColumn<int>("cut");      // bytes cut off the end
        QTest::addColumn<int>("flipped");  // a byte of the image data inverted, from its end
        QTest::addColumn<bool>("crcFixed"); // the data chunk's checksum made right again
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<bool>("written");
        QTest::newRow("cut in the image data") << 5000 << 0 << false << QByteArray() << false;
        QTest::newRow("cut in the end chunk") << 6 << 0 << false << QByteArray() << false;
        QTest::newRow("data chunk checksum wrong") << 0 << 100 << false << QByteArray() << false;
        QTest::newRow("zlib checksum wrong") << 0 << 1 << true << QByteArray() << false;
        QTest::newRow("bytes after the end") << 0 << 0 << false << QByteArray("trailing") << true;
    }

    void damagedPngPages()
    {
        QFETCH(int, cut);
        QFETCH(int, flipped);
        QFETCH(bool, crcFixed);
        QFETCH(QByteArray, tail);
        QFETCH(bool, written);
        const QString tag = "damaged_" + QString(QTest::currentDataTag()).replace(' ', '_');
        const QString source = file(tag + "-source.png");
        make({"-seed", "9", "-size", "601x403", "plasma:fractal", "-threshold", "50%", "-type", "Palette", "-depth", "1",
              "-define", "png:color-type=3", source});
        QFile made(source);
        QVERIFY(made.open(QIODevice::ReadOnly));
        const QByteArray picture = made.readAll();
        QList<PngChunks::Chunk> chunks = PngChunks::chunksOf(
            PngChunks::withChunks(picture, {PngChunks::resolution(11811, 11811, 1)}));
        QByteArray damaged = PngChunks::fileOf(chunks);
        if (flipped) {
            const int dataEnd = damaged.size() - 12 - 4; // before the data chunk's checksum and IEND
            damaged[dataEnd - flipped] = char(~damaged[dataEnd - flipped]);
            if (crcFixed) {
                chunks = PngChunks::chunksOf(damaged);
                damaged = PngChunks::fileOf(chunks);
            }
        }
        damaged.chop(cut);
        damaged += tail;
        const QString png = file(tag + ".png");
        QFile out(png);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(damaged);
        out.close();
        const QString pdf = file(tag + ".pdf");
        QCOMPARE(ImageMagickHelper::imagesToPdf({png}, pdf), written);
        QCOMPARE(QFile::exists(pdf), written);
        // Qt's own reading agrees on which files hold a page.
        QCOMPARE(!QImage::fromData(damaged, "PNG").isNull(), written);
    }

    void aBadPageLeavesNoDocument()
    {
        QFile junk(file("junk.jpg"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a picture");
        junk.close();
        // A JPEG cut short decodes with a grey stripe where its end is missing.
        QFile whole(file("a4.jpg"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QFile cut(file("cut.jpg"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(whole.read(whole.size() / 2));
        cut.close();
        const QString pdf = file("bad.pdf");
        QVERIFY(!ImageMagickHelper::imagesToPdf({file("colour.png"), file("a4.jpg"), file("junk.jpg")}, pdf));
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(!ImageMagickHelper::imagesToPdf({file("a4.jpg"), file("cut.jpg")}, pdf));
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(!ImageMagickHelper::imagesToPdf({file("colour.png"), file("missing.jpg")}, pdf));
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(!QFile::exists(pdf + ".writing"));
    }

    // The thread that writes waits for the page workers rather than make a page itself (it would
    // make a whole page while those made meanwhile wait and no new one is begun): wherever it runs,
    // on a thread of its own or on one of the workstation's pool as a merge started from the window
    // does, with one thread or two, and however files of several pages lie among the others (their
    // pages are jobs beside the files let ahead). Each page is made once, the document is whole, and
    // a damaged page still fails it with no file left.
    void theWriterWaitsForThePageWorkers_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("onTheWorkstationPool");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("pages"); // 0: refused
        QStringList singles;
        for (int i = 0; i < 12; ++i)
            singles << QString("single%1.%2").arg(i).arg(i % 3 == 2 ? "png" : "jpg");
        const QStringList nested = singles.mid(0, 5) + QStringList{"several.tif"} + singles.mid(5) + QStringList{"several-b.tif"};
        const QStringList damaged = singles.mid(0, 6) + QStringList{"cut-single.jpg"} + singles.mid(6);
        for (const int threads : {1, 2}) {
            for (const bool onPool : {false, true}) {
                const QString where = QString("%1 thread(s), %2").arg(threads).arg(onPool ? "on the workstation's pool" : "own thread");
                QTest::newRow(qPrintable("files of one page, " + where)) << threads << onPool << singles << 12;
                QTest::newRow(qPrintable("files of several among them, " + where)) << threads << onPool << nested << 12 + 2 * 7;
                QTest::newRow(qPrintable("files of several alone, " + where))
                    << threads << onPool << QStringList{"several.tif", "several-b.tif"} << 14;
                QTest::newRow(qPrintable("a damaged page among them, " + where)) << threads << onPool << damaged << 0;
            }
        }
    }

    void theWriterWaitsForThePageWorkers()
    {
        QFETCH(int, threads);
        QFETCH(bool, onTheWorkstationPool);
        QFETCH(QStringList, names);
        QFETCH(int, pages);
        if (!QFile::exists(file("several.tif"))) {
            for (int i = 0; i < 12; ++i) {
                QStringList arguments{"-seed", QString::number(i), "-size", "320x240", "plasma:fractal", "-depth", "8"};
                if (i % 3 == 1)
                    arguments << "-colorspace" << "Gray";
                make(arguments + QStringList{"-units", "PixelsPerInch", "-density", "100",
                                             file(QString("single%1.%2").arg(i).arg(i % 3 == 2 ? "png" : "jpg"))});
            }
            // Seven pages: bilevel, grey and colour.
            make({"-size", "300x200", "xc:white", "-fill", "black", "-draw", "circle 150,100 150,20", "-type", "Bilevel",
                  "(", "+clone", "-rotate", "90", ")", "(", "-seed", "9", "-size", "240x180", "plasma:fractal", ")",
                  "(", "-size", "200x200", "xc:gray", ")", "(", "+clone", "-negate", ")", "(", "+clone", "-blur", "0x2", ")",
                  "(", "+clone", "-flip", ")", "-units", "PixelsPerInch", "-density", "150", file("several.tif")});
            QVERIFY(QFile::copy(file("several.tif"), file("several-b.tif")));
            QFile whole(file("single0.jpg"));
            QVERIFY(whole.open(QIODevice::ReadOnly));
            QFile cut(file("cut-single.jpg"));
            QVERIFY(cut.open(QIODevice::WriteOnly));
            cut.write(whole.read(whole.size() / 2));
        }
        QCOMPARE(run("identify", {"-format", "%p\n", file("several.tif")}).trimmed().split('\n').size(), 7);
        QStringList paths;
        for (const QString &name : qAsConst(names))
            paths << file(name);
        const QString pdf = file("waits.pdf");
        QFile::remove(pdf);

        QThreadPool *const pool = QThreadPool::globalInstance();
        const int poolThreads = pool->maxThreadCount();
        pool->setMaxThreadCount(threads);
        std::mutex mutex;
        QMap<QPair<QString, int>, int> made;
        QSet<QThread *> makers;
        std::atomic<QThread *> writer{nullptr};
        // Pages made at once: no more than the pool's threads (which of the pool's threads make them
        // may change from page to page).
        std::atomic<int> atOnce{0};
        std::atomic<int> mostAtOnce{0};
        const PdfWriters::TextBoxProvider provider = [&](const PdfWriters::PageImage &page) {
            const int now = ++atOnce;
            int most = mostAtOnce.load();
            while (now > most && !mostAtOnce.compare_exchange_weak(most, now)) {
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++made[qMakePair(page.path, page.page)];
                makers << QThread::currentThread();
            }
            QThread::msleep(2);
            --atOnce;
            return QList<stOcrTextBox>();
        };
        const auto write = [&] {
            writer = QThread::currentThread();
            return PdfWriters::writeImagesPdf(paths, pdf, provider);
        };
        // A writer that waited for a job no thread begins would never end.
        std::future<bool> written = onTheWorkstationPool
                                        ? std::async(std::launch::async, [&] { return QtConcurrent::run(pool, write).result(); })
                                        : std::async(std::launch::async, write);
        if (written.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
            qFatal("the PDF writer did not end within 60 s");
        const bool ok = written.get();
        pool->setMaxThreadCount(poolThreads);

        QVERIFY2(!makers.contains(writer.load()), "a page was made on the thread that writes");
        QVERIFY(mostAtOnce.load() <= threads);
        for (auto it = made.cbegin(); it != made.cend(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(QString("%1 page %2 made %3 times").arg(it.key().first).arg(it.key().second).arg(it.value())));
        if (pages == 0) {
            QVERIFY(!ok);
            QVERIFY(!QFile::exists(pdf));
            return;
        }
        QVERIFY(ok);
        QCOMPARE(made.size(), pages);
        QCOMPARE(pageCount(pdf), pages);
    }

    void anEmptyListGivesAnEmptyDocument()
    {
        const QString pdf = file("empty.pdf");
        QVERIFY(ImageMagickHelper::imagesToPdf({}, pdf));
        QCOMPARE(pageCount(pdf), 0);
    }

    void textLayerLiesInvisiblyAtTheBoxes()
    {
        const QString pdf = file("double.pdf");
        const auto boxes = [this](const PdfWriters::PageImage &page) {
            QList<stOcrTextBox> list;
            if (page.path == file("a4.jpg")) {
                list << box(300, 600, 600, 60, "档案目录第一卷") << box(300, 900, 1200, 80, "Archive 2024")
                     << box(300, 2100, 900, 60, "한국 ß 𠀀 é ?") << box(300, 2400, 900, 60, "\xEE\x80\x80 한국")
                     << box(300, 1200, 1000, 1200, "toolarge") << box(300, 1500, 400, 4, "toosmall")
                     << box(300, 1800, 400, 60, "   ");
            }
            return list;
        };
        QVERIFY(PdfWriters::writeImagesPdf({file("a4.jpg"), file("colour.png")}, pdf, boxes));
        QCOMPARE(pageCount(pdf), 2);
        // Every character comes back as it was recognised: ASCII as ASCII (not in full-width
        // forms), and characters GBK cannot encode (Korean, a rare ideograph) as themselves
        // rather than "?".
        const QString raw = run("pdftotext", {"-f", "1", "-l", "1", pdf, "-"});
        QVERIFY2(raw.contains("Archive") && raw.contains("2024"), qPrintable(raw));
        const QString text = raw.simplified().remove(' ');
        QVERIFY2(text.contains(QString::fromUtf8("档案目录第一卷")), qPrintable(text));
        for (const char *piece : {"한국", "ß", "𠀀", "é"})
            QVERIFY2(text.contains(QString::fromUtf8(piece)), qPrintable(text));
        QCOMPARE(text.count('?'), 1);
        // A private-use character (which poppler leaves out) takes no code another character has.
        QCOMPARE(text.count(QString::fromUtf8("한국")), 2);
        QVERIFY(!text.contains("toolarge"));
        QVERIFY(!text.contains("toosmall"));
        QVERIFY(run("pdftotext", {"-f", "2", "-l", "2", pdf, "-"}).trimmed().isEmpty());
        // Placed at the box: 300 px at 300 dpi is 72 points; the text spans the box's width.
        bool seen = false;
        for (const Word &w : words(pdf)) {
            if (w.text != "A" && !w.text.startsWith("Archive"))
                continue;
            seen = true;
            QVERIFY2(qAbs(w.xMin - 72) < 2, qPrintable(QString::number(w.xMin)));
            QVERIFY2(w.yMin > 216 - 4 && w.yMax < 216 + 19.2 + 4, qPrintable(QString::number(w.yMin)));
        }
        QVERIFY(seen);
        // The text is invisible: the page renders as the picture alone.
        const QImage withText = render(pdf, 1, 50, file("double1"));
        const QImage plain = render(file("plain.pdf"), 1, 50, file("plain1"));
        QCOMPARE(meanDifference(withText, plain), 0.0);
    }

    void longTextShrinksAndShortTextSpreadsToTheBoxWidth()
    {
        const QString pdf = file("fit.pdf");
        const auto boxes = [](const PdfWriters::PageImage &) {
            return QList<stOcrTextBox>{box(300, 300, 600, 60, "a rather long line of text that is wide"),
                                       box(300, 600, 1200, 60, "short")};
        };
        QVERIFY(PdfWriters::writeImagesPdf({file("a4.jpg")}, pdf, boxes));
        // Extent of the words of each box's line: box tops at 72 and 144 points.
        const auto extent = [&](double top) {
            double left = 1e9, right = -1e9;
            for (const Word &w : words(pdf)) {
                if (w.yMin < top - 2 || w.yMin > top + 15)
                    continue;
                left = std::min(left, w.xMin);
                right = std::max(right, w.xMax);
            }
            return qMakePair(left, right);
        };
        // 600 px at 300 dpi is 144 points, 1200 px 288 points, both starting at 72. Spacing steps of
        // 0.2 point per letter overshoot the width a little.
        const auto shrunk = extent(72);
        QVERIFY2(qAbs(shrunk.first - 72) < 1 && qAbs(shrunk.second - 72 - 144) < 8,
                 qPrintable(QString("%1 %2").arg(shrunk.first).arg(shrunk.second)));
        const auto spread = extent(144);
        QVERIFY2(qAbs(spread.first - 72) < 1 && spread.second > 72 + 230 && spread.second <= 72 + 288.5,
                 qPrintable(QString("%1 %2").arg(spread.first).arg(spread.second)));
    }

    void doubleLayerWithoutOcrEngineHasPicturesOnly()
    {
        const QString pdf = file("noocr.pdf");
        QVERIFY(ImageMagickHelper::imagesToDoubleLayerPdf({file("colour.png"), file("bw.tif")}, pdf));
        QCOMPARE(pageCount(pdf), 2);
        QVERIFY(run("pdftotext", {pdf, "-"}).trimmed().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPdfWriters)
#include "tst_pdfwriters.moc"
