// The library's own PDF writer beside Qt's PDF printer, on the report shapes of the render
// benchmark over SQLite rows made by make_shapes.py: the same pages and the same text read back by
// pdftotext, qpdf finding nothing wrong, every font embedded as a subset with its text, pictures and
// barcodes in every mode looking as printed, and a page the writer does not draw written whole
// through the printer instead.
#include "barcodeitem.h"
#include "imageitem.h"
#include "pdfexporter.h"
#include "pdfwriter.h"
#include "reportengine.h"
#include "reportengineprivate.h"
#include "reportshapes.h"
#include "shapefixture.h"
#include "storedpages.h"
#include "textitem.h"
#include "../processthreads.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace Tabulon;
using ShapeFixture::Shape;

namespace {

QString tool(const QString &program, const QStringList &arguments, int *code = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    if (code)
        *code = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

int pages(const QString &pdf)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(tool(QStringLiteral("pdfinfo"), {pdf}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString text(const QString &pdf)
{
    return tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
}

// Whether two readings are the same text in the same order, but for ideographs that Qt's printer
// gives back as their radical twins (its fonts map both to one glyph).
bool readsAlike(const QString &printed, const QString &written, QString *why)
{
    const QString a = printed.normalized(QString::NormalizationForm_KC);
    const QString b = written.normalized(QString::NormalizationForm_KC);
    if (a.size() != b.size()) {
        *why = QStringLiteral("%1 characters against %2").arg(a.size()).arg(b.size());
        return false;
    }
    for (int i = 0; i < a.size(); ++i) {
        const ushort x = a.at(i).unicode();
        const ushort y = b.at(i).unicode();
        if (x == y || (x >= 0x2e80 && x <= 0x2fdf && y >= 0x4e00 && y <= 0x9fff))
            continue;
        *why = QStringLiteral("at %1: \"%2\" against \"%3\"").arg(i).arg(a.mid(i, 40), b.mid(i, 40));
        return false;
    }
    return true;
}

// The rendered pages written by a writer of its own, laid on A4 sheets in points.
bool writeAll(PdfWriter &writer, const StoredPages &pages, int from = 0)
{
    const QTransform scene = QTransform::fromScale(72.0 / 254.0, 72.0 / 254.0);
    for (int i = from; i < pages.size(); ++i) {
        if (!writer.writePage(pages.page(i).data(), QSizeF(595, 842), scene))
            return false;
    }
    return writer.finish();
}

// The page rasterised by pdftoppm, in grey.
QImage rasterised(const QString &pdf, int page, int dpi)
{
    const QString prefix = pdf + QStringLiteral(".page%1").arg(page);
    tool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                                      QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"),
                                      QStringLiteral("-png"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

// Whether a pixel of one rendering lies within the greys of the other's neighbourhood of 3 by 3:
// an edge there, blended otherwise, or a pixel aside.
bool hasLikeAside(const QImage &image, int x, int y, const QImage &other)
{
    const int value = image.constScanLine(y)[x];
    int low = 255;
    int high = 0;
    for (int v = std::max(0, y - 1); v <= std::min(other.height() - 1, y + 1); ++v) {
        const uchar *line = other.constScanLine(v);
        for (int u = std::max(0, x - 1); u <= std::min(other.width() - 1, x + 1); ++u) {
            low = std::min<int>(low, line[u]);
            high = std::max<int>(high, line[u]);
        }
    }
    return value >= low - 48 && value <= high + 48;
}

// Whether two renderings of a page look alike in the columns given (all when none): where a pixel
// differs (antialiased or resampled otherwise), each has its like a pixel aside in the other.
bool looksAlike(const QImage &printed, const QImage &written, QString *why, int from = 0, int to = -1)
{
    if (printed.size() != written.size() || printed.isNull()) {
        *why = QStringLiteral("sizes differ");
        return false;
    }
    to = to < 0 ? printed.width() : std::min(to, printed.width());
    for (int y = 0; y < printed.height(); ++y) {
        const uchar *a = printed.constScanLine(y);
        const uchar *b = written.constScanLine(y);
        for (int x = from; x < to; ++x) {
            if (std::abs(int(a[x]) - int(b[x])) <= 48)
                continue;
            if (!hasLikeAside(printed, x, y, written) || !hasLikeAside(written, x, y, printed)) {
                *why = QStringLiteral("%1 against %2 at %3, %4").arg(a[x]).arg(b[x]).arg(x).arg(y);
                return false;
            }
        }
    }
    return true;
}

// A picture of coloured stripes on a ground, with a fading alpha where asked.
QImage stripes(const QSize &size, bool alpha, bool grey)
{
    QImage picture(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const bool stripe = (x / 20 + y / 30) % 3 == 0;
            QColor colour = stripe ? QColor(30, 60, 200) : QColor(250, 240, 200);
            if (grey)
                colour = stripe ? QColor(40, 40, 40) : QColor(220, 220, 220);
            if (alpha)
                colour.setAlpha(x < size.width() / 2 ? 255 : 255 * (size.width() - x) / size.width());
            picture.setPixelColor(x, y, colour);
        }
    }
    return grey ? picture.convertToFormat(QImage::Format_Grayscale8) : picture;
}

} // namespace

class tst_PdfWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void writesWhatThePrinterPrints_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("rows");
        for (const QString &shape : ReportShapes::names())
            QTest::newRow(qPrintable(shape)) << shape << 300;
    }
    // Pages streamed into the file as they are finished read back as the printer's do.
    void writesWhatThePrinterPrints()
    {
        QFETCH(QString, shape);
        QFETCH(int, rows);
        QTemporaryDir dir;
        Shape report(shape, rows, dir);
        QVERIFY(report.ready());
        QVERIFY2(report.written(report.file(QStringLiteral("own.pdf"))), qPrintable(report.report()->lastError()));
        QVERIFY(report.printed(report.file(QStringLiteral("qt.pdf"))));
        const int count = pages(report.file(QStringLiteral("qt.pdf")));
        QVERIFY(count > 1);
        QCOMPARE(pages(report.file(QStringLiteral("own.pdf"))), count);
        QString why;
        QVERIFY2(readsAlike(text(report.file(QStringLiteral("qt.pdf"))), text(report.file(QStringLiteral("own.pdf"))), &why),
                 qPrintable(why));
        int code = -1;
        const QString check = tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), report.file(QStringLiteral("own.pdf"))}, &code);
        QVERIFY2(code == 0 && check.contains(QStringLiteral("No syntax or stream encoding errors")), qPrintable(check));
    }

    // Where the process may use more than one core, the file is compressed and written on a
    // thread of its own while the pages that follow are drawn. That thread is woken once a few
    // pages wait, not for every page, and it writes the same bytes as the drawing thread alone.
    void theFileIsWrittenBesideTheDrawingAFewPagesAtATime()
    {
        if (coresAllowed() < 2)
            QSKIP("this process may run on one core only");
        QTemporaryDir dir;
        Shape report(QStringLiteral("plain"), 2000, dir);
        QVERIFY(report.ready());
        const StoredPages pages = report.report()->renderToStoredPages();
        QVERIFY(pages.size() >= 30);

        QByteArray alone;
        {
            PdfWriter writer([&alone](const QByteArray &bytes) {
                alone += bytes;
                return true;
            }, 3, PdfWriter::Helper::None);
            QVERIFY(writeAll(writer, pages));
        }

        QByteArray beside;
        std::atomic<int> calls{0};
        std::thread::id writing;
        int waits = -1;
        PdfWriter writer([&](const QByteArray &bytes) {
            beside += bytes;
            writing = std::this_thread::get_id();
            waits = int(ProcessThreads::waitsOfThisThread());
            ++calls;
            return true;
        });
        const QTransform scene = QTransform::fromScale(72.0 / 254.0, 72.0 / 254.0);
        QVERIFY(writer.writePage(pages.page(0).data(), QSizeF(595, 842), scene));
        // The file's start and one page are not enough to wake it.
        QThread::msleep(200);
        QCOMPARE(calls.load(), 0);
        QVERIFY(writeAll(writer, pages, 1));
        QVERIFY(writing != std::this_thread::get_id());
        QVERIFY(beside == alone);
        QVERIFY2(waits >= 0 && waits < pages.size() / 2,
                 qPrintable(QStringLiteral("the writing thread waited %1 times for %2 pages").arg(waits).arg(pages.size())));
    }

    // Every face is embedded as a subset whose glyphs carry their text, so CJK reads back exactly,
    // where the printer's reading gives radical twins for some ideographs.
    void fontsAreSubsetsThatReadBackExactly()
    {
        QTemporaryDir dir;
        Shape report(QStringLiteral("cjk"), 40, dir);
        QVERIFY(report.ready());
        const QString pdf = report.file(QStringLiteral("own.pdf"));
        QVERIFY(report.written(pdf));
        const QStringList fonts = tool(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        QVERIFY(fonts.size() >= 4);
        for (const QString &line : fonts) {
            const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+")).match(columns.first()).hasMatch(), qPrintable(line));
            // emb sub uni
            QVERIFY2(line.contains(QRegularExpression(QStringLiteral("\\byes\\s+yes\\s+yes\\b"))), qPrintable(line));
        }
        const QString read = text(pdf);
        for (const QString &expected : {QStringLiteral("档案目录"), QStringLiteral("责任者"),
                                        QStringLiteral("档案馆第2科")})
            QVERIFY2(read.contains(expected), qPrintable(expected));
        QVERIFY(!read.contains(QRegularExpression(QStringLiteral("[\\x{2e80}-\\x{2fdf}]"))));
    }

    void pagesTheWriterDoesNotDrawGoThroughThePrinter_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("barcode turned") << "BarcodeItem" << "angle" << QVariant(int(BarcodeItem::Angle90));
        QTest::newRow("barcode of dots") << "BarcodeItem" << "barcodeType" << QVariant(int(BarcodeItem::DOTCODE));
        QTest::newRow("translucent bars") << "BarcodeItem" << "foregroundColor" << QVariant(QColor(0, 0, 0, 128));
        QTest::newRow("picture half transparent") << "ImageItem" << "opacity" << QVariant(50);
        QTest::newRow("picture drawn by the host") << "ImageItem" << "useExternalPainter" << QVariant(true);
    }
    // A report with an item on every row that the writer does not draw as it paints itself: the
    // export goes whole through the printer, rendered once, and reads back as it prints.
    void pagesTheWriterDoesNotDrawGoThroughThePrinter()
    {
        QFETCH(QString, type);
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        QTemporaryDir dir;
        Shape report(QStringLiteral("pictures"), 40, dir);
        QVERIFY(report.ready());
        QList<BaseDesignIntf *> items;
        for (BaseDesignIntf *item : report.items<BaseDesignIntf>()) {
            if (QString::fromLatin1(item->metaObject()->className()).endsWith(type))
                items.append(item);
        }
        QCOMPARE(items.size(), 1);
        QVERIFY(items.first()->setProperty(qPrintable(property), value));
        const QString pdf = report.file(QStringLiteral("own.pdf"));
        QSignalSpy renders(report.report(), &ReportEnginePrivate::renderStarted);
        QVERIFY(report.written(pdf));
        // Refused at its first page, the report is printed from its compact form, not rendered again.
        QCOMPARE(renders.count(), 1);
        QVERIFY(tool(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("Producer:        Qt")));
        QVERIFY(text(pdf).contains(QStringLiteral("A001-000040")));
    }

    void picturesAndBarcodesLookAsPrinted_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QVariantMap>("pictureSettings");
        QTest::addColumn<QVariantMap>("barcodeSettings");
        // How pdfimages lists the written picture: its encoding, and whether it has a soft mask.
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<bool>("masked");
        const QVariantMap none;
        const QVariantMap unscaled{{QStringLiteral("scale"), false}};
        QTest::newRow("png scaled into the item, centred") << "png" << none << none << "image" << false;
        QTest::newRow("png stretched") << "png" << QVariantMap{{QStringLiteral("keepAspectRatio"), false}} << none
                                       << "image" << false;
        QTest::newRow("png scaled, at the corner") << "png" << QVariantMap{{QStringLiteral("center"), false}} << none
                                                   << "image" << false;
        QTest::newRow("png cut to the item, centred") << "large" << unscaled << none << "image" << false;
        QTest::newRow("png unscaled, at the corner, over the item")
            << "large" << QVariantMap{{QStringLiteral("scale"), false}, {QStringLiteral("center"), false}} << none
            << "image" << false;
        QTest::newRow("png smaller than the item, centred") << "png" << unscaled << none << "image" << false;
        QTest::newRow("jpeg passed through") << "jpg" << none << none << "jpeg" << false;
        QTest::newRow("grey jpeg passed through") << "greyjpg" << none << none << "jpeg" << false;
        QTest::newRow("png fading out") << "alpha" << none << none << "image" << true;
        QTest::newRow("grey png") << "grey" << none << none << "image" << false;
        QTest::newRow("png of a palette") << "palette" << none << none << "image" << false;
        QTest::newRow("framed picture and barcode")
            << "png" << QVariantMap{{QStringLiteral("borders"), int(BaseDesignIntf::AllLines)}}
            << QVariantMap{{QStringLiteral("borders"), int(BaseDesignIntf::AllLines)}} << "image" << false;
        QTest::newRow("barcode in colours, boxed, no text")
            << "png" << none
            << QVariantMap{{QStringLiteral("foregroundColor"), QColor(20, 40, 160)},
                           {QStringLiteral("backgroundColor"), QColor(255, 250, 200)},
                           {QStringLiteral("hideText"), true},
                           {QStringLiteral("borderType"), int(BarcodeItem::BARCODE_BOX)},
                           {QStringLiteral("borderWidth"), 2}}
            << "image" << false;
        QTest::newRow("QR code") << "png" << none << QVariantMap{{QStringLiteral("barcodeType"), int(BarcodeItem::QRCODE)}}
                                 << "image" << false;
        QTest::newRow("EAN-13 with its digits")
            << "png" << none
            << QVariantMap{{QStringLiteral("barcodeType"), int(BarcodeItem::EANX)}, {QStringLiteral("content"), QStringLiteral("590123412345")}}
            << "image" << false;
    }
    // A picture and a barcode on every row, in each mode the items paint, rasterised from the
    // writer's file and the printer's alike; each picture is held once, a JPEG file as it is.
    void picturesAndBarcodesLookAsPrinted()
    {
        QFETCH(QString, picture);
        QFETCH(QVariantMap, pictureSettings);
        QFETCH(QVariantMap, barcodeSettings);
        QFETCH(QString, encoding);
        QFETCH(bool, masked);
        QTemporaryDir dir;
        Shape report(QStringLiteral("pictures"), 40, dir);
        QVERIFY(report.ready());
        const bool large = picture == QLatin1String("large");
        QImage made = stripes(large ? QSize(230, 170) : QSize(120, 90), picture == QLatin1String("alpha"),
                              picture.startsWith(QLatin1String("grey")));
        const QString suffix = picture.endsWith(QLatin1String("jpg")) ? QStringLiteral("jpg") : QStringLiteral("png");
        const QString file = report.file(QStringLiteral("picture.") + suffix);
        if (picture == QLatin1String("palette"))
            made = made.convertToFormat(QImage::Format_Indexed8);
        QVERIFY(made.save(file, nullptr, suffix == QLatin1String("jpg") ? 90 : -1));
        const QList<ImageItem *> pictures = report.items<ImageItem>();
        const QList<BarcodeItem *> codes = report.items<BarcodeItem>();
        QCOMPARE(pictures.size(), 1);
        QCOMPARE(codes.size(), 1);
        pictures.first()->setResourcePath(file);
        for (auto setting = pictureSettings.cbegin(); setting != pictureSettings.cend(); ++setting)
            QVERIFY(pictures.first()->setProperty(qPrintable(setting.key()), setting.value()));
        for (auto setting = barcodeSettings.cbegin(); setting != barcodeSettings.cend(); ++setting)
            QVERIFY(codes.first()->setProperty(qPrintable(setting.key()), setting.value()));

        const QString own = report.file(QStringLiteral("own.pdf"));
        const QString qt = report.file(QStringLiteral("qt.pdf"));
        QVERIFY2(report.written(own), qPrintable(report.report()->lastError()));
        QVERIFY(report.printed(qt));
        QVERIFY(!tool(QStringLiteral("pdfinfo"), {own}).contains(QStringLiteral("Producer:        Qt")));
        QCOMPARE(pages(own), pages(qt));
        QString why;
        QVERIFY2(readsAlike(text(qt), text(own), &why), qPrintable(why));
        int code = -1;
        const QString check = tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), own}, &code);
        QVERIFY2(code == 0 && check.contains(QStringLiteral("No syntax or stream encoding errors")), qPrintable(check));
        // The columns of the picture and the barcode (the page's margin is 10 mm, the scene's
        // unit a tenth of it), where the texts' border lines are not.
        for (const auto &[page, dpi] : {std::pair<int, int>(1, 150), std::pair<int, int>(pages(qt), 100)}) {
            QVERIFY2(looksAlike(rasterised(qt, page, dpi), rasterised(own, page, dpi), &why, (100 + 1010) * dpi / 254,
                                (100 + 1890) * dpi / 254),
                     qPrintable(QStringLiteral("page %1 at %2 dpi: %3").arg(page).arg(dpi).arg(why)));
        }
        // One image object for the picture of every row, with its mask (listed under its number).
        const QStringList images =
            tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), own}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        QSet<QString> objects;
        int drawn = 0;
        int masks = 0;
        for (const QString &line : images) {
            const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            objects.insert(columns.value(10));
            if (columns.value(2) == QLatin1String("image")) {
                ++drawn;
                QCOMPARE(columns.value(8), encoding);
            } else {
                QCOMPARE(columns.value(2), QStringLiteral("smask"));
                ++masks;
            }
        }
        QCOMPARE(drawn, 40);
        QCOMPARE(masks, masked ? 40 : 0);
        QCOMPARE(objects.size(), 1);
    }

    // A face that HarfBuzz cannot read (Qt takes a Type 1 file for Helvetica here) is embedded
    // from the OpenType file of the same face: its texts look and read as printed.
    void facesWithoutOpenTypeTablesAreEmbeddedFromTheirTwin()
    {
        QTemporaryDir dir;
        Shape report(QStringLiteral("plain"), 60, dir);
        QVERIFY(report.ready());
        for (TextItem *item : report.items<TextItem>()) {
            QFont font(QStringLiteral("Helvetica"));
            font.setPointSize(10);
            item->setProperty("font", font);
        }
        const QString own = report.file(QStringLiteral("own.pdf"));
        const QString qt = report.file(QStringLiteral("qt.pdf"));
        QVERIFY2(report.written(own), qPrintable(report.report()->lastError()));
        QVERIFY(report.printed(qt));
        QVERIFY(!tool(QStringLiteral("pdfinfo"), {own}).contains(QStringLiteral("Producer:        Qt")));
        QVERIFY2(tool(QStringLiteral("pdffonts"), {own}).contains(QRegularExpression(QStringLiteral("[A-Z]{6}\\+NimbusSans-Regular .*yes\\s+yes\\s+yes"))),
                 qPrintable(tool(QStringLiteral("pdffonts"), {own})));
        QString why;
        QVERIFY2(readsAlike(text(qt), text(own), &why), qPrintable(why));
        for (const int page : {1, pages(qt)}) {
            QVERIFY2(looksAlike(rasterised(qt, page, 150), rasterised(own, page, 150), &why),
                     qPrintable(QStringLiteral("page %1: %2").arg(page).arg(why)));
        }
    }
};

QTEST_MAIN(tst_PdfWriter)
#include "tst_pdfwriter.moc"
