// Reads PDF files made by Debian tools and by Qt's own PDF writer back through the reader.
#include "pdfpagereader.h"
#include "residentmemory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

using vorn::PdfPageReader;

// Makes a set of small PDF files once, in a temporary folder, and checks what PdfPageReader
// reports and draws for them. Qt Test calls initTestCase() before the tests, and a function ending
// in _data() supplies the rows for the test of the same name. The tests share only those files,
// found through path(), and open readers of their own, so they don't depend on each other's order.
// Expected sizes and colours follow from how the files are made there, so a change to one has to
// be carried into the tests that read it.
class PdfPageReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsPageCountAndSize_data();
    void readsPageCountAndSize();
    void rendersAtTheAskedResolution();
    void drawsBlankAreasWhite();
    void refusesWhatCannotBeRead_data();
    void refusesWhatCannotBeRead();
    void rejectsInvalidPagesAndScales();
    void pagesClaimingHugeSizesAreNotRendered_data();
    void pagesClaimingHugeSizesAreNotRendered();
    void readsPageTexts();
    void opensProtectedFileOnlyWithItsPassword();
    void openReplacesTheDocument();
    void readsOnWorkerThreadsInParallel();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    static void run(const QString &program, const QStringList &args);

    // Removed with everything in it when the test object is destroyed, so files written by single
    // tests need no cleaning up.
    QTemporaryDir m_dir;
};

void PdfPageReaderTest::run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // Also false when the program could not be started, so a tool that isn't installed fails here
    // under its name.
    QVERIFY2(p.waitForFinished(60000), qPrintable(program));
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
             qPrintable(program + ": " + p.readAllStandardError()));
}

// Fixtures: a red 600x300 picture at 300 dpi as a one-page PDF (img2pdf), a three-page PDF
// (pictures by ImageMagick, joined by img2pdf), a page with text and a small black square on nothing (Qt's PDF writer),
// a damaged file and an encrypted copy (qpdf).
void PdfPageReaderTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    run("convert", {"-size", "600x300", "xc:red", "-units", "PixelsPerInch", "-density", "300",
                    path("red.png")});
    run("img2pdf", {path("red.png"), "-o", path("red.pdf")});
    // The order becomes the page order: page 0 is white and page 2 black, which the rendering
    // tests and lastPagePixel() rely on.
    const QStringList shades{"white", "gray", "black"};
    QStringList pages;
    for (const QString &shade : shades) {
        pages << path(shade + ".png");
        // At 72 dpi a pixel is a point, so these pages measure 100 x 200 points.
        run("convert", {"-size", "100x200", "xc:" + shade, "-units", "PixelsPerInch",
                        "-density", "72", pages.last()});
    }
    run("img2pdf", pages + QStringList{"-o", path("three.pdf")});
    // Encrypts red.pdf, which must exist by now. "user1" is the password for opening, "owner1" the
    // owner's, and 256 the key length in bits.
    run("qpdf", {"--encrypt", "user1", "owner1", "256", "--", path("red.pdf"), path("locked.pdf")});

    QPdfWriter writer(path("text.pdf"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Makes a painter unit one point. Rendered at scale 1.0 the square is then about 20 pixels
    // wide, where drawsBlankAreasWhite() looks for it.
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.setFont(QFont("Liberation Sans", 20));
    painter.drawText(QPointF(72, 144), "Archive page 17");
    painter.fillRect(QRectF(300, 400, 20, 20), Qt::black);
    painter.end();

    QFile bad(path("bad.pdf"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // The header is that of a PDF, but no objects, cross-reference table or trailer follow, so a
    // look at the first bytes alone would not reveal the damage.
    bad.write("%PDF-1.4\nthis is not a PDF body\n");
}

void PdfPageReaderTest::readsPageCountAndSize_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QSizeF>("firstPageSize");
    // 600 pixels at 300 dpi are 2 inches, or 144 points; 300 pixels are 72 points.
    QTest::newRow("img2pdf at 300 dpi") << "red.pdf" << 1 << QSizeF(144, 72);
    QTest::newRow("three pages") << "three.pdf" << 3 << QSizeF(100, 200);
}

void PdfPageReaderTest::readsPageCountAndSize()
{
    QFETCH(QString, file);
    QFETCH(int, pages);
    QFETCH(QSizeF, firstPageSize);
    PdfPageReader reader(path(file));
    QVERIFY(reader.isValid());
    QCOMPARE(reader.pageCount(), pages);
    QCOMPARE(reader.pageSize(0), firstPageSize);
    // Pages count from 0, so the last valid index is one below the count.
    QVERIFY(reader.isPageValid(pages - 1));
    QVERIFY(!reader.isPageValid(pages));
    QCOMPARE(PdfPageReader::countPages(path(file)), pages);
}

void PdfPageReaderTest::rendersAtTheAskedResolution()
{
    PdfPageReader reader(path("red.pdf"));
    // The scale is in pixels per point: 300 / 72 is about 4.17, which turns 144 points into 600
    // pixels.
    const QImage page = reader.pageImage(0, 300.0 / PdfPageReader::pointsPerInch);
    QCOMPARE(page.size(), QSize(600, 300));
    QCOMPARE(page.format(), QImage::Format_RGB32);
    // The image stores whole dots per metre, 11811 for 300 dpi, which converts back to 299.9994;
    // hence the rounding.
    QCOMPARE(qRound(page.dotsPerMeterX() * 0.0254), 300);
    QCOMPARE(page.pixelColor(300, 150), QColor(Qt::red));
    QCOMPARE(reader.pageImage(0, 1.0).size(), QSize(144, 72));

    PdfPageReader three(path("three.pdf"));
    QCOMPARE(three.pageImage(2, 1.0).pixelColor(50, 100), QColor(Qt::black));
}

void PdfPageReaderTest::drawsBlankAreasWhite()
{
    PdfPageReader reader(path("text.pdf"));
    const QImage page = reader.pageImage(0, 1.0);
    QVERIFY(!page.isNull());
    // Nothing is painted at this spot in the file, so the white has to come from the reader's own
    // background.
    QCOMPARE(page.pixelColor(10, 10), QColor(Qt::white));
    QCOMPARE(page.pixelColor(310, 410), QColor(Qt::black));
}

void PdfPageReaderTest::refusesWhatCannotBeRead_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("missing") << "missing.pdf";
    QTest::newRow("damaged") << "bad.pdf";
    QTest::newRow("picture, not a PDF") << "red.png";
    QTest::newRow("encrypted, no password") << "locked.pdf";
}

void PdfPageReaderTest::refusesWhatCannotBeRead()
{
    QFETCH(QString, file);
    PdfPageReader reader(path(file));
    QVERIFY(!reader.isValid());
    QCOMPARE(reader.pageCount(), 0);
    QVERIFY(!reader.isPageValid(0));
    QVERIFY(reader.pageImage(0, 1.0).isNull());
    QVERIFY(reader.pageText(0).isEmpty());
    // The static count tells an unreadable file by -1, whereas a reader without a document answers
    // 0.
    QCOMPARE(PdfPageReader::countPages(path(file)), -1);
}

void PdfPageReaderTest::rejectsInvalidPagesAndScales()
{
    PdfPageReader reader(path("three.pdf"));
    QVERIFY(reader.pageImage(-1, 1.0).isNull());
    // Index 3 is the first one past the end of the three pages.
    QVERIFY(reader.pageImage(3, 1.0).isNull());
    QVERIFY(reader.pageImage(0, 0.0).isNull());
    QVERIFY(reader.pageImage(0, -2.0).isNull());
    QVERIFY(!reader.pageSize(3).isValid());
}

namespace {

// A PDF of one page of the size in points, a blue square on it: a few hundred bytes.
QByteArray onePage(int width, int height)
{
    const QByteArray content("0 0 1 rg 10 10 100 100 re f");
    // The position in this list decides the object number, starting at 1, so references such as "2
    // 0 R" break if entries are reordered.
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        QByteArray("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ") + QByteArray::number(width) + ' '
            + QByteArray::number(height) + "] /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream"};
    QByteArray pdf("%PDF-1.4\n");
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // Noted before the object is appended, because the table needs the byte where "1 0 obj"
        // begins: 9 for the first, right after the header line.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const int xref = pdf.size();
    // The table has one entry more than there are objects, here 5, since entry 0 is reserved for
    // the head of the free list.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes long, line end included, hence the padding to ten digits
    // and the space before the newline.
    for (int offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

void PdfPageReaderTest::pagesClaimingHugeSizesAreNotRendered_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<bool>("rendered");
    // 60000 x 60000 pixels: the largest page a PDF may have.
    QTest::newRow("200 inches at 300 dpi") << 14400 << 300 << false;
    // 20833 x 20833 pixels (434 megapixels).
    QTest::newRow("70 inches at 300 dpi") << 5000 << 300 << false;
    // A square as wide as an A3 page is long, at 300 dpi: 25 megapixels, an archive page.
    QTest::newRow("A3 length at 300 dpi") << 1190 << 300 << true;
}

// A PDF page is rendered only within the page limit (a page of a few hundred bytes may claim any
// size): beyond it nothing is rendered, at once and without taking the memory the page claims.
void PdfPageReaderTest::pagesClaimingHugeSizesAreNotRendered()
{
    QFETCH(int, points);
    QFETCH(int, dpi);
    QFETCH(bool, rendered);
    const QString file = path(QStringLiteral("claim%1.pdf").arg(points));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(onePage(points, points));
    out.close();
    PdfPageReader reader(file);
    QVERIFY(reader.isValid());
    // Comes after opening and right before rendering, so that the peak checked below is not one
    // left by earlier tests.
    QVERIFY(TestTools::resetPeakResident());
    QElapsedTimer took;
    took.start();
    const QImage page = reader.pageImage(0, dpi / PdfPageReader::pointsPerInch);
    QCOMPARE(!page.isNull(), rendered);
    if (rendered)
        QCOMPARE(page.size(), QSize(qRound(points * dpi / 72.0), qRound(points * dpi / 72.0)));
    QVERIFY2(took.elapsed() < 10000, qPrintable(QString::number(took.elapsed())));
    // At 4 bytes a pixel, the 5000 point page would need about 1.7 GB and break this 1 GiB limit,
    // while the 4958 x 4958 pixels of the A3 row take under 100 MB.
    QVERIFY2(TestTools::peakResident() < qint64(1) << 30, qPrintable(QStringLiteral("%1 MB").arg(TestTools::peakResident() >> 20)));
}

void PdfPageReaderTest::readsPageTexts()
{
    PdfPageReader text(path("text.pdf"));
    QVERIFY(text.pageText(0).contains("Archive page 17"));
    PdfPageReader picture(path("red.pdf"));
    QCOMPARE(picture.pageText(0), QString());
}

void PdfPageReaderTest::opensProtectedFileOnlyWithItsPassword()
{
    PdfPageReader reader;
    // The same reader is used again below, so a refused password must not keep it from opening the
    // file later.
    QVERIFY(!reader.open(path("locked.pdf"), "wrong"));
    QVERIFY(reader.open(path("locked.pdf"), "user1"));
    QCOMPARE(reader.pageCount(), 1);
}

void PdfPageReaderTest::openReplacesTheDocument()
{
    PdfPageReader reader(path("three.pdf"));
    QVERIFY(reader.open(path("red.pdf")));
    QCOMPARE(reader.pageCount(), 1);
    QCOMPARE(reader.filePath(), path("red.pdf"));
    // A failed open also drops the document held before: red.pdf is gone afterwards, not kept.
    QVERIFY(!reader.open(path("bad.pdf")));
    QVERIFY(!reader.isValid());
    QCOMPARE(reader.pageCount(), 0);
    QVERIFY(reader.filePath().isEmpty());
}

// Runs on the worker threads, so it checks nothing itself. If the file can't be opened, the count
// of 0 leads to page -1, a null image and an invalid colour, which fails the comparison in the
// calling test.
static QColor lastPagePixel(const QString &file)
{
    PdfPageReader reader(file);
    const QImage last = reader.pageImage(reader.pageCount() - 1, 2.0);
    return last.isNull() ? QColor() : last.pixelColor(5, 5);
}

// Batch tools give each worker thread a reader of its own.
void PdfPageReaderTest::readsOnWorkerThreadsInParallel()
{
    QStringList files;
    for (int i = 0; i < 24; ++i)
        files << path(i % 2 ? "three.pdf" : "red.pdf");
    // Blocks until all files are done and returns the results in the order of the files, so index
    // i still tells red.pdf (even) from three.pdf (odd).
    const QList<QColor> lastPixels = QtConcurrent::blockingMapped(files, lastPagePixel);
    for (int i = 0; i < lastPixels.size(); ++i)
        QCOMPARE(lastPixels.at(i), i % 2 ? QColor(Qt::black) : QColor(Qt::red));
}

// Creates the application object as well, which Qt needs for drawing text with fonts in
// initTestCase().
QTEST_MAIN(PdfPageReaderTest)
#include "tst_pdfpagereader.moc"
