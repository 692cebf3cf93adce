// Images to OFD, single and double layer, with the real OCR engine beside the programs: pages in
// order at their whole-millimetre size, pictures stored as they are, the invisible text layer,
// the images that end or skip a conversion, and conversions side by side.
#include "ocrengine.h"
#include "ofdconversion.h"
#include "ofdhelper.h"
#include "ofdtestsupport.h"
#include "printedwords.h"
#include "utils.h"

#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QProcess>
#include <QtConcurrent>

using namespace OfdTest;

namespace {

// A JPEG whose EXIF block says "turn by 90 degrees".
bool makeTurnedJpeg(const QString &path, int xDpi = 300, int yDpi = 300)
{
    if (!makePage(path, 600, 300, xDpi, yDpi))
        return false;
    QByteArray jpeg = fileBytes(path);
    const QByteArray tiff = QByteArray::fromHex("4d4d002a00000008" "0001" "011200030000000100060000" "00000000");
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1 = QByteArray::fromHex("ffe1");
    app1.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xff)).append(payload);
    jpeg.insert(2, app1);
    return writeBytes(path, jpeg);
}

QStringList pageBoxes(const QString &ofd)
{
    QStringList boxes;
    for (const QDomElement &page : elements(xmlPart(ofd, "Doc_0/Document.xml"), "ofd:Page")) {
        const QDomDocument content = xmlPart(ofd, "Doc_0/" + page.attribute("BaseLoc"));
        const QString box = elements(content, "ofd:PhysicalBox").first().text();
        // The picture covers the page.
        if (elements(content, "ofd:ImageObject").first().attribute("Boundary") != box)
            return {"image boundary differs on " + page.attribute("BaseLoc")};
        boxes << box;
    }
    return boxes;
}

QString withoutBlanks(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}


// The printed words, with their ink and baseline in mm.
struct PrintedWord
{
    QString text;
    double left = 0;
    double right = 0;
    double baseline = 0;
};

QList<PrintedWord> printWords(const QString &path)
{
    const double mm = 25.4 / 300;
    QList<PrintedWord> words;
    for (const PrintedWords::Word &word : PrintedWords::print(path))
        words.append({word.text, word.ink.left() * mm, word.ink.right() * mm, word.baseline * mm});
    return words;
}

} // namespace

class TestOfdConversion : public OfdTest::FolderTest
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(vorn::processOcrEngine().init(QStringLiteral(VORN_BIN_DIR)));
        QVERIFY(makePage(path("a4.jpg"), 2480, 3508, 300, 300));
        QVERIFY(makePage(path("wide.png"), 2480, 3508, 300, 200));
        QVERIFY(makePage(path("small.tif"), 600, 900, 300, 300));
        // Decoded by OpenCV, refused by the image library under this test's policy: no metadata.
        QImage(50, 50, QImage::Format_RGB32).save(path("nometa.ppm"), "PPM");
        QVERIFY(makeZeroDpiBmp(path("zero.bmp")));
        QVERIFY(makeNoise(path("noise.jpg")));
        // Damaged as the PDF and TIFF conversions refuse them, refused here too: a Huffman table
        // whose counts add up to more codes than it holds, and a frame of no rows.
        QByteArray jpeg = fileBytes(path("a4.jpg"));
        QByteArray huffman = jpeg;
        const int table = huffman.indexOf(QByteArray::fromHex("ffc4"));
        QVERIFY(table > 0);
        huffman.replace(table + 5, 16, QByteArray(16, '\xff'));
        QVERIFY(writeBytes(path("huffman.jpg"), huffman));
        QByteArray flat = jpeg;
        const int frame = flat.indexOf(QByteArray::fromHex("ffc0"));
        QVERIFY(frame > 0);
        flat.replace(frame + 5, 2, QByteArray(2, '\0'));
        QVERIFY(writeBytes(path("flat.jpg"), flat));
        // Cut off in the middle of their picture data.
        QVERIFY(makePage(path("whole.png"), 600, 900, 300, 300));
        QVERIFY(makePage(path("whole.bmp"), 600, 900, 300, 300));
        for (const QString &name : {QString("whole.png"), QString("whole.bmp"), QString("small.tif")}) {
            const QByteArray bytes = fileBytes(path(name));
            QVERIFY(writeBytes(path("cut-" + name), bytes.left(bytes.size() * 2 / 3)));
        }
        QVERIFY(makeTextPage(path("text.png"), QStringLiteral("ARCHIVE 2024 档案")));
        QVERIFY(makeTextPage(path("blank.png"), QString()));
    }

    void pagesInOrderAtTheirSize()
    {
        const QString out = path("three.ofd");
        const QStringList images = {path("a4.jpg"), path("wide.png"), path("small.tif"), path("a4.jpg")};
        QVERIFY(OFDHelper::imagesToOfd(images, out));
        // Each at its exact size, across and down at their own resolutions.
        QCOMPARE(pageBoxes(out), (QStringList{"0.000 0.000 209.970 297.010", "0.000 0.000 209.970 445.520",
                                             "0.000 0.000 50.800 76.200", "0.000 0.000 209.970 297.010"}));
        // Stored byte for byte, the JPEG used twice stored once; the TIFF as a PNG of its pixels.
        const QStringList stored = entries(out).filter("Doc_0/Res/Image_");
        QCOMPARE(stored, (QStringList{"Doc_0/Res/Image_1.jpg", "Doc_0/Res/Image_2.png", "Doc_0/Res/Image_3.png"}));
        QCOMPARE(part(out, stored.at(0)), fileBytes(images.at(0)));
        QCOMPARE(part(out, stored.at(1)), fileBytes(images.at(1)));
        const QString tiffStored = storedAsPngOf(part(out, stored.at(2)), images.at(2));
        QVERIFY2(tiffStored.isEmpty(), qPrintable(tiffStored));
        const QByteArray ofd = part(out, "OFD.xml");
        QVERIFY(ofd.contains("<ofd:Title>Generated OFD</ofd:Title><ofd:Author>qt-ofd</ofd:Author>"
                             "<ofd:Creator>qt-ofd</ofd:Creator>"));
        QCOMPARE(elements(xmlPart(out, "Doc_0/Document.xml"), "ofd:PhysicalBox").first().text(),
                 QString("0.000 0.000 210.000 297.000"));
    }

    // A page its EXIF orientation turns is stored turned, as it is shown, and so is its page; its
    // recognised text lies on the text as shown.
    void exifOrientationIsApplied()
    {
        QVERIFY(makeTurnedJpeg(path("turned.jpg")));
        const QString out = path("turned.ofd");
        QVERIFY(OFDHelper::imagesToOfd({path("turned.jpg")}, out));
        QCOMPARE(pageBoxes(out), QStringList{"0.000 0.000 25.400 50.800"});
        const QDomElement media = elements(xmlPart(out, "Doc_0/DocumentRes.xml"), "ofd:MultiMedia").first();
        QCOMPARE(media.attribute("Format"), QString("JPEG"));
        const QImage stored = QImage::fromData(part(out, "Doc_0/Res/" + media.firstChildElement("ofd:MediaFile").text()), "JPEG");
        QCOMPARE(stored.size(), QSize(300, 600));
        // Turned clockwise: the red block near the top left is now near the top right.
        const QRgb mark = stored.pixel(300 - 50, 100);
        QVERIFY2(qRed(mark) > 180 && qGreen(mark) < 90, qPrintable(QColor(mark).name()));
        QCOMPARE(OFDHelper::mergeImagesToOfd({path("turned.jpg")}, path("turned-merged.ofd")), true);
        QCOMPARE(elements(xmlPart(path("turned-merged.ofd"), "Doc_0/Pages/Page_0/Content.xml"), "ofd:PhysicalBox").first().text(),
                 QString("0 0 25.4 50.8"));
    }

    // A page its orientation lays on its side, stored at two resolutions (600 x 300 px at 300 x 100
    // dpi: 2 x 3 inches), keeps its physical size upright: 3 x 2 inches, with or without a text
    // layer and merged, a JPEG and a TIFF alike.
    void turnedPageKeepsItsPhysicalSize_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("writer");
        for (const char *kind : {"jpg", "tif"}) {
            QTest::newRow(qPrintable(QString("%1 pictures").arg(kind))) << kind << 0;
            QTest::newRow(qPrintable(QString("%1 text layer").arg(kind))) << kind << 1;
            QTest::newRow(qPrintable(QString("%1 merged").arg(kind))) << kind << 2;
        }
    }
    void turnedPageKeepsItsPhysicalSize()
    {
        QFETCH(QString, kind);
        QFETCH(int, writer);
        const QString image = path("sideways300x100." + kind);
        if (kind == "jpg") {
            QVERIFY(makeTurnedJpeg(image, 300, 100));
        } else {
            QVERIFY(makePage(path("stored300x100.tif"), 600, 300, 300, 100));
            QProcess convert;
            convert.start("convert", {path("stored300x100.tif"), "-orient", "RightTop", image});
            QVERIFY(convert.waitForFinished(60000) && convert.exitCode() == 0);
        }
        const QString out = path(QString("sideways-%1-%2.ofd").arg(kind).arg(writer));
        const bool written = writer == 0   ? OFDHelper::imagesToOfd({image}, out)
                             : writer == 1 ? OFDHelper::imagesToDoubleLayerOfd({image}, out)
                                           : OFDHelper::mergeImagesToOfd({image}, out);
        QVERIFY(written);
        // The merge writes its pages by a writer of its own.
        const QString box = writer == 2
            ? elements(xmlPart(out, "Doc_0/Pages/Page_0/Content.xml"), "ofd:PhysicalBox").first().text()
            : pageBoxes(out).value(0);
        const QStringList sides = box.split(' ', Qt::SkipEmptyParts);
        QCOMPARE(sides.size(), 4);
        QVERIFY2(qAbs(sides.at(2).toDouble() - 76.2) < 0.05 && qAbs(sides.at(3).toDouble() - 50.8) < 0.05,
                 qPrintable(box));
    }

    // The text layer of a turned page: a line of text as shown, stored turned a quarter to the
    // left with the orientation that turns it back, is recognised and placed where it is shown.
    void turnedPageTextLiesOnItsText()
    {
        QVERIFY(makeTextPage(path("shown.png"), QStringLiteral("ARCHIVE 2024 档案")));
        QImage stored = QImage(path("shown.png")).transformed(QTransform().rotate(-90));
        stored.setDotsPerMeterX(7874);
        stored.setDotsPerMeterY(7874);
        QVERIFY(stored.save(path("sideways.jpg"), "JPEG", 95));
        QByteArray jpeg = fileBytes(path("sideways.jpg"));
        const QByteArray tiff = QByteArray::fromHex("4d4d002a00000008" "0001" "011200030000000100060000" "00000000");
        const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
        QByteArray app1 = QByteArray::fromHex("ffe1");
        app1.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xff)).append(payload);
        jpeg.insert(2, app1);
        QVERIFY(writeBytes(path("sideways.jpg"), jpeg));
        const QString out = path("sideways.ofd");
        QVERIFY(OFDHelper::imagesToDoubleLayerOfd({path("sideways.jpg")}, out));
        // 1400 x 300 px as shown, at 200 dpi.
        QCOMPARE(pageBoxes(out), QStringList{"0.000 0.000 177.800 38.100"});
        const QList<QDomElement> texts = elements(xmlPart(out, "Doc_0/Pages/Page_0/Content.xml"), "ofd:TextObject");
        QCOMPARE(texts.size(), 1);
        const QString recognised = texts.first().firstChildElement("ofd:TextCode").text();
        QVERIFY2(withoutBlanks(recognised).contains("ARCHIVE2024"), qPrintable(recognised));
        // Drawn at x = 100 px, the line's top near 150 - 64 px.
        const QStringList box = texts.first().attribute("Boundary").split(' ');
        QVERIFY2(qAbs(box.at(0).toDouble() - 12.7) < 2.0, qPrintable(texts.first().attribute("Boundary")));
        QVERIFY2(qAbs(box.at(1).toDouble() - 11.0) < 3.0, qPrintable(texts.first().attribute("Boundary")));
    }

    // Each recognised word of the invisible layer lies within 1 mm of its printed ink: its first
    // character where the word starts, the end of its last where the word ends, its baseline on
    // the printed one.
    void recognisedWordsLieOnTheirInk()
    {
        const QList<PrintedWord> printed = printWords(path("words.png"));
        QCOMPARE(printed.size(), 9);
        const QString out = path("words.ofd");
        QVERIFY(OFDHelper::imagesToDoubleLayerOfd({path("words.png")}, out));
        QHash<QString, PrintedWord> placed;
        for (const QDomElement &object : elements(xmlPart(out, "Doc_0/Pages/Page_0/Content.xml"), "ofd:TextObject")) {
            const QStringList box = object.attribute("Boundary").split(' ');
            const QDomElement code = object.firstChildElement("ofd:TextCode");
            const QString text = code.text();
            QVector<double> x{box.at(0).toDouble() + code.attribute("X").toDouble()};
            for (const QString &delta : code.attribute("DeltaX").split(' ', Qt::SkipEmptyParts))
                x.append(x.last() + delta.toDouble());
            // The last character ends at the object's right side.
            x.append(box.at(0).toDouble() + box.at(2).toDouble());
            QCOMPARE(x.size(), text.size() + 1);
            const double baseline = box.at(1).toDouble() + code.attribute("Y").toDouble();
            const QRegularExpression word(QStringLiteral("\\S+"));
            for (QRegularExpressionMatchIterator it = word.globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                placed.insert(m.captured(), {m.captured(), x.at(m.capturedStart()), x.at(m.capturedEnd()), baseline});
            }
        }
        QStringList far;
        for (const PrintedWord &word : printed) {
            QVERIFY2(placed.contains(word.text), qPrintable(QStringList(placed.keys()).join(' ')));
            const PrintedWord &found = placed.value(word.text);
            const QString offsets = QString("%1: left %2 mm, right %3 mm, baseline %4 mm")
                                        .arg(word.text)
                                        .arg(found.left - word.left, 0, 'f', 2)
                                        .arg(found.right - word.right, 0, 'f', 2)
                                        .arg(found.baseline - word.baseline, 0, 'f', 2);
            qInfo().noquote() << offsets;
            if (!(qAbs(found.left - word.left) <= 1.0 && qAbs(found.right - word.right) <= 1.0
                         && qAbs(found.baseline - word.baseline) <= 1.0))
                far << offsets;
        }
        QVERIFY2(far.isEmpty(), qPrintable(far.join('\n')));
    }

    // Every character of a Chinese page lies within 1 mm of where it was printed: from its glyph's
    // origin (X and DeltaX) to the next one's across (the last one em, its size, as a Chinese font
    // advances), and down the middle of its em box over the baseline (Y), 0.88 of the size above it
    // and 0.12 below.
    void recognisedChineseCharactersLieOnTheirPrint()
    {
        const QList<PrintedCharacters::Line> printed = PrintedCharacters::print(path("chinese.png"));
        QVERIFY(!printed.isEmpty());
        const QString out = path("chinese.ofd");
        QVERIFY(OFDHelper::imagesToDoubleLayerOfd({path("chinese.png")}, out));
        const double pixelsPerMm = 300 / 25.4;
        QList<PrintedCharacters::Found> found;
        for (const QDomElement &object : elements(xmlPart(out, "Doc_0/Pages/Page_0/Content.xml"), "ofd:TextObject")) {
            const QStringList box = object.attribute("Boundary").split(' ');
            const double size = object.attribute("Size").toDouble();
            const QDomElement code = object.firstChildElement("ofd:TextCode");
            const QString text = code.text();
            QVector<double> x{box.at(0).toDouble() + code.attribute("X").toDouble()};
            for (const QString &delta : code.attribute("DeltaX").split(' ', Qt::SkipEmptyParts))
                x.append(x.last() + delta.toDouble());
            x.append(x.last() + size);
            QCOMPARE(x.size(), text.size() + 1);
            const double baseline = box.at(1).toDouble() + code.attribute("Y").toDouble();
            for (int i = 0; i < text.size(); ++i)
                found.append({text.at(i), QRectF(QPointF(x.at(i), baseline - 0.88 * size) * pixelsPerMm,
                                                 QPointF(x.at(i + 1), baseline + 0.12 * size) * pixelsPerMm)});
        }
        int near = 0, far = 0;
        const QStringList offsets = PrintedCharacters::farCharacters(printed, found, pixelsPerMm, 1 / pixelsPerMm, &near, &far);
        for (const QString &offset : offsets)
            qInfo().noquote() << offset;
        QVERIFY2(far == 0, qPrintable(QStringLiteral("%1 characters within 1 mm, %2 further").arg(near).arg(far)));
    }

    void imagesThatEndOrSkip_data()
    {
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<bool>("doubleLayer");
        QTest::addColumn<int>("pages"); // -1: nothing written
        QTest::addColumn<QString>("logged");
        QTest::newRow("empty list") << QStringList() << false << -1 << "No pages to write";
        // A file that is no page format fails the document, with its page named: it is never left
        // out of it.
        QTest::newRow("only no metadata") << QStringList{"nometa.ppm"} << false << -1 << "第1页无法读取：";
        QTest::newRow("no metadata not skipped") << QStringList{"small.tif", "nometa.ppm", "small.tif"} << false << -1
                                                 << "第2页无法读取：";
        QTest::newRow("no metadata, double layer") << QStringList{"small.tif", "nometa.ppm"} << true << -1
                                                   << "第2页无法读取：";
        // A page without resolution is placed at 300 dpi.
        QTest::newRow("zero dpi") << QStringList{"small.tif", "zero.bmp", "small.tif"} << false << 3 << "QSizeF(8.47, 8.47)";
        QTest::newRow("zero dpi, double layer") << QStringList{"zero.bmp"} << true << 1 << "QSizeF(8.47, 8.47)";
        QTest::newRow("not an image") << QStringList{"small.tif", "noise.jpg"} << false << -1 << "图像加载失败：";
        QTest::newRow("bad Huffman table") << QStringList{"small.tif", "huffman.jpg"} << false << -1 << "图像加载失败：";
        QTest::newRow("no rows") << QStringList{"flat.jpg", "small.tif"} << false << -1 << "图像加载失败：";
        QTest::newRow("cut png") << QStringList{"cut-whole.png"} << false << -1 << "图像加载失败：";
        QTest::newRow("cut bmp") << QStringList{"cut-whole.bmp"} << false << -1 << "图像加载失败：";
        QTest::newRow("cut tif") << QStringList{"cut-small.tif"} << false << -1 << "图像加载失败：";
        QTest::newRow("missing") << QStringList{"gone.jpg"} << true << -1 << "图像加载失败：";
    }
    void imagesThatEndOrSkip()
    {
        QFETCH(QStringList, images);
        QFETCH(bool, doubleLayer);
        QFETCH(int, pages);
        QFETCH(QString, logged);
        for (QString &image : images)
            image = path(image);
        const QString out = path(QString("case-%1.ofd").arg(QTest::currentDataTag()));
        LogCapture log;
        const bool written =
            doubleLayer ? OFDHelper::imagesToDoubleLayerOfd(images, out) : OFDHelper::imagesToOfd(images, out);
        QVERIFY2(log.contains(logged), qPrintable(log.lines().join('\n')));
        QCOMPARE(written, pages >= 0);
        QCOMPARE(QFile::exists(out), pages >= 0);
        if (pages >= 0)
            QCOMPARE(pageBoxes(out).size(), pages);
        QCOMPARE(QDir(m_dir.path()).entryList({"ofd_writer_*"}, QDir::AllEntries), QStringList());
    }

    // Every page of a multi-page TIFF becomes a page, in order, at its own size; its pictures are
    // PNG pages that decode to the TIFF's pages.
    void multiPageTiffGivesEveryPage_data()
    {
        QTest::addColumn<bool>("doubleLayer");
        QTest::newRow("single layer") << false;
        QTest::newRow("double layer") << true;
    }
    void multiPageTiffGivesEveryPage()
    {
        QFETCH(bool, doubleLayer);
        QVERIFY(makeFourPageTiff(path("four.tif")));
        const QString out = path(QString("four-%1.ofd").arg(doubleLayer));
        QVERIFY(doubleLayer ? OFDHelper::imagesToDoubleLayerOfd({path("four.tif"), path("a4.jpg")}, out)
                            : OFDHelper::imagesToOfd({path("four.tif"), path("a4.jpg")}, out));
        QCOMPARE(pageBoxes(out), fourPageBoxes() << "0.000 0.000 209.970 297.010");
        QCOMPARE(OFDHelper(out).pageCount(0), 5);
        const QList<QDomElement> media = elements(xmlPart(out, "Doc_0/DocumentRes.xml"), "ofd:MultiMedia");
        QCOMPARE(media.size(), 5);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(media.at(i).attribute("Format"), QString("PNG"));
            const QImage stored = QImage::fromData(part(out, "Doc_0/Res/" + media.at(i).firstChildElement("ofd:MediaFile").text()), "PNG");
            QImageReader reader(path("four.tif"));
            QVERIFY(reader.jumpToImage(i));
            const QImage original = reader.read();
            QCOMPARE(stored.size(), original.size());
            QCOMPARE(stored.convertToFormat(QImage::Format_RGB32), original.convertToFormat(QImage::Format_RGB32));
        }
        QCOMPARE(media.at(4).attribute("Format"), QString("JPEG"));
    }

    // Pages in formats other readers do not show (TIFF, one page or many, BMP) are stored as PNG
    // at the bits they have, pixel for pixel, whichever way the package is made; JPEG and PNG
    // files as they are.
    void everyPageIsStoredInAFormatReadersShow_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("made"); // ImageMagick's arguments after the source page
        QTest::addColumn<int>("bitDepth");      // of the PNG stored, 0: stored as it is
        QTest::addColumn<int>("colourType");
        QTest::addColumn<int>("tolerance");
        QTest::newRow("bilevel Group 4 TIFF") << "g4.tif" << QStringList{"-monochrome", "-compress", "Group4"} << 1 << 0 << 0;
        QTest::newRow("grey LZW TIFF") << "grey.tif" << QStringList{"-colorspace", "Gray", "-compress", "LZW"} << 8 << 0 << 0;
        QTest::newRow("16-bit grey TIFF") << "grey16.tif" << QStringList{"-colorspace", "Gray", "-depth", "16"} << 16 << 0 << 0;
        QTest::newRow("colour LZW TIFF") << "colour.tif" << QStringList{"-compress", "LZW"} << 8 << 2 << 0;
        // Readers of JPEG in TIFF differ by a step or two in the colours they give.
        QTest::newRow("colour JPEG TIFF") << "jpeg.tif" << QStringList{"-compress", "JPEG"} << 8 << 2 << 4;
        QTest::newRow("colour BMP") << "colour.bmp" << QStringList{"-type", "TrueColor"} << 8 << 2 << 0;
        QTest::newRow("bilevel PNG") << "bilevel.png" << QStringList{"-monochrome"} << 0 << 0 << 0;
        QTest::newRow("colour JPEG") << "colour.jpg" << QStringList{"-quality", "90"} << 0 << 0 << 0;
    }
    void everyPageIsStoredInAFormatReadersShow()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, made);
        QFETCH(int, bitDepth);
        QFETCH(int, colourType);
        QFETCH(int, tolerance);
        QVERIFY(makePage(path("kind-source.png"), 600, 900, 300, 300));
        int code = -1;
        OfdPeer::runTool("convert", QStringList{path("kind-source.png")} + made + QStringList{path(file)}, &code);
        QCOMPARE(code, 0);
        for (const QString way : {"single", "double", "merge"}) {
            const QString out = path(QString("kind-%1-%2.ofd").arg(way, file));
            QVERIFY(way == "single" ? OFDHelper::imagesToOfd({path(file)}, out)
                    : way == "double" ? OFDHelper::imagesToDoubleLayerOfd({path(file)}, out)
                                      : OFDHelper::mergeImagesToOfd({path(file)}, out));
            const QDomElement media = elements(xmlPart(out, "Doc_0/DocumentRes.xml"), "ofd:MultiMedia").first();
            const QByteArray stored = part(out, "Doc_0/Res/" + media.firstChildElement("ofd:MediaFile").text());
            if (bitDepth == 0) {
                QCOMPARE(stored, fileBytes(path(file)));
                continue;
            }
            QCOMPARE(media.attribute("Format"), QString("PNG"));
            QVERIFY2(media.firstChildElement("ofd:MediaFile").text().endsWith(".png"), qPrintable(way));
            QVERIFY(stored.startsWith("\x89PNG\r\n\x1A\n") && stored.size() > 26);
            QCOMPARE(int(uchar(stored.at(24))), bitDepth);
            QCOMPARE(int(uchar(stored.at(25))), colourType);
            const QImage picture = QImage::fromData(stored, "PNG").convertToFormat(QImage::Format_RGB32);
            QImageReader reader(path(file));
            const QImage original = reader.read().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(picture.size(), original.size());
            int most = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) {
                    const QRgb a = picture.pixel(x, y), b = original.pixel(x, y);
                    most = qMax(most, qMax(qAbs(qRed(a) - qRed(b)), qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b)))));
                }
            QVERIFY2(most <= tolerance, qPrintable(QString("%1: samples differ by up to %2").arg(way).arg(most)));
        }
    }

    // The recognised line lies invisibly over the picture, at its box; the log names its length only.
    void doubleLayerCarriesTheRecognisedText()
    {
        const QString out = path("double.ofd");
        LogCapture log;
        QVERIFY(OFDHelper::imagesToDoubleLayerOfd({path("text.png"), path("blank.png")}, out));
        const QDomDocument page = xmlPart(out, "Doc_0/Pages/Page_0/Content.xml");
        const QList<QDomElement> texts = elements(page, "ofd:TextObject");
        QCOMPARE(texts.size(), 1);
        const QDomElement text = texts.first();
        QCOMPARE(text.attribute("Fill"), QString("false"));
        // Transparent too, for readers that draw it all the same.
        QCOMPARE(text.firstChildElement("ofd:FillColor").attribute("Alpha"), QString("0"));
        const QString recognised = text.firstChildElement("ofd:TextCode").text();
        QVERIFY2(withoutBlanks(recognised).contains("ARCHIVE2024档案"), qPrintable(recognised));
        // Drawn at x = 100 px, the line's top near 150 - 64 px, at 200 dpi.
        const QStringList box = text.attribute("Boundary").split(' ');
        QVERIFY2(qAbs(box.at(0).toDouble() - 12.7) < 2.0, qPrintable(text.attribute("Boundary")));
        QVERIFY2(qAbs(box.at(1).toDouble() - 11.0) < 3.0, qPrintable(text.attribute("Boundary")));
        const QDomElement layer = elements(page, "ofd:Layer").first();
        QCOMPARE(layer.firstChildElement().tagName(), QString("ofd:ImageObject"));
        // The blank page keeps its picture and gets no text.
        const QDomDocument blank = xmlPart(out, "Doc_0/Pages/Page_1/Content.xml");
        QCOMPARE(elements(blank, "ofd:ImageObject").size(), 1);
        QCOMPARE(elements(blank, "ofd:TextObject").size(), 0);
        QVERIFY(log.contains("无ocr文本块"));
        QVERIFY(log.contains(QString("addText 0 %1").arg(recognised.size())));
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains("ARCHIVE") && !line.contains("档案"), qPrintable(line));
        QString complaint;
        QVERIFY2(wellFormed(out, &complaint), qPrintable(complaint));
    }

    // Boxes of blanks add nothing; the size is fitted in the default font and written in mm.
    void boxesBecomeInvisibleRuns()
    {
        const auto boxes = [](const cv::Mat &) {
            stOcrTextBox blanks;
            blanks.width = 300;
            blanks.height = 40;
            blanks.text = "   ";
            stOcrTextBox tall;
            tall.x = 20;
            tall.y = 30;
            tall.width = 40;
            tall.height = 400;
            tall.text = " 档案 ";
            return QList<stOcrTextBox>{blanks, tall};
        };
        const QString out = path("boxes.ofd");
        QVERIFY(OfdConversion::writeImagesOfd({path("text.png")}, out, boxes));
        const QList<QDomElement> texts = elements(xmlPart(out, "Doc_0/Pages/Page_0/Content.xml"), "ofd:TextObject");
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts.first().firstChildElement("ofd:TextCode").text(), QString("档案"));
        QCOMPARE(texts.first().attribute("Boundary"), QString("2.540 3.810 5.080 50.800"));
        QCOMPARE(OfdConversion::fittedPixelSize(QStringLiteral("档案"), 40, 400), 40);
        QCOMPARE(texts.first().attribute("Size"), QString::number(double(Utils::pixelToMm(40, 200)), 'f', 3));
    }

    void fittedPixelSize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("fits at once") << "档案" << 40 << 400;
        QTest::newRow("shrinks") << "ABCDEFGHIJKLMNOP" << 120 << 40;
        QTest::newRow("never fits") << QString(400, QChar(0x6863)) << 10 << 10;
    }
    void fittedPixelSize()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, height);
        const int limit = qMax(width, height) + 15;
        const auto advance = [&text](int pixels) {
            QFont font = QGuiApplication::font();
            font.setPixelSize(pixels);
            return QFontMetricsF(font).horizontalAdvance(text);
        };
        const int n = OfdConversion::fittedPixelSize(text, width, height);
        if (advance(1) > limit) {
            QCOMPARE(n, qMin(width, height));
        } else {
            QVERIFY(n <= qMin(width, height));
            QVERIFY(advance(n) <= limit);
            QVERIFY(n == qMin(width, height) || advance(n + 1) > limit);
        }
    }

    // Conversions on eight workers at once give what each gives alone (DocID and date apart).
    void eightAtOnceEqualOneAtATime()
    {
        QList<QStringList> lists;
        for (int i = 0; i < 8; ++i) {
            const QString page = path(QString("side%1.png").arg(i));
            QVERIFY(makeTextPage(page, QString("VOLUME %1 卷宗").arg(i + 1), 900));
            lists << QStringList{page, path("small.tif")};
        }
        for (int i = 0; i < lists.size(); ++i)
            QVERIFY(OFDHelper::imagesToDoubleLayerOfd(lists.at(i), path(QString("alone%1.ofd").arg(i))));
        // On the shared worker pool, as the batch tool runs them, every worker taken by a conversion.
        QThreadPool::globalInstance()->setMaxThreadCount(8);
        QList<QFuture<bool>> runs;
        for (int i = 0; i < 8; ++i)
            runs << QtConcurrent::run([&, i] {
                return OFDHelper::imagesToDoubleLayerOfd(lists.at(i), path(QString("together%1.ofd").arg(i)));
            });
        for (QFuture<bool> &run : runs)
            QVERIFY(run.result());
        const QRegularExpression varying("<ofd:DocID>[^<]*</ofd:DocID>|<ofd:CreationDate>[^<]*</ofd:CreationDate>");
        for (int i = 0; i < lists.size(); ++i) {
            const QString alone = path(QString("alone%1.ofd").arg(i));
            const QString together = path(QString("together%1.ofd").arg(i));
            QCOMPARE(entries(together), entries(alone));
            for (const QString &name : entries(alone)) {
                if (name == "OFD.xml")
                    QCOMPARE(QString(part(together, name)).remove(varying), QString(part(alone, name)).remove(varying));
                else
                    QCOMPARE(part(together, name), part(alone, name));
            }
            QVERIFY(withoutBlanks(part(alone, "Doc_0/Pages/Page_0/Content.xml")).contains(QString("VOLUME%1").arg(i + 1).toUtf8()));
        }
    }
};

OFD_TEST_MAIN(TestOfdConversion)
#include "tst_ofdconversion.moc"
