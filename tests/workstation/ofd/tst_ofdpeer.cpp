// Our packages in an independent reader (ofd.js in a headless Chromium, ofdpeer.h): what it
// shows of our writer's and merge's packages, and what our own viewer shows of the same packages.
#include "ocrengine.h"
#include "ofdconversion.h"
#include "ofdgraphicsscene.h"
#include "ofdhelper.h"
#include "ofditems.h"
#include "ofdpeer.h"
#include "ofdtestsupport.h"
#include "ofdwriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace OfdTest;

namespace {

using OfdPeer::readerScript;
using OfdPeer::render;

QJsonArray pagesOf(const QJsonObject &found)
{
    return found.value("pages").toArray();
}

// A page image: white, with a red block over [0.1, 0.25) of each side.
bool isRed(QRgb pixel)
{
    return qRed(pixel) > 180 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

bool isWhite(QRgb pixel)
{
    return qRed(pixel) > 230 && qGreen(pixel) > 230 && qBlue(pixel) > 230;
}

} // namespace

class TestOfdPeer : public OfdTest::FolderTest
{
    Q_OBJECT

    // Two pages: an A4 portrait at 150 dpi and a landscape one at 100 dpi.
    const QList<QSizeF> m_pagesMm = {{209, 297}, {152, 101}};

    void checkImagePages(const QJsonObject &found, const QImage &shot)
    {
        const QJsonArray pages = pagesOf(found);
        QCOMPARE(pages.size(), m_pagesMm.size());
        for (int i = 0; i < pages.size(); ++i) {
            const QJsonObject page = pages.at(i).toObject();
            const QJsonObject box = page.value("box").toObject();
            const double proportion = box.value("h").toDouble() / box.value("w").toDouble();
            const double expected = m_pagesMm.at(i).height() / m_pagesMm.at(i).width();
            QVERIFY2(qAbs(proportion - expected) < 0.02, qPrintable(QString("%1 / %2").arg(proportion).arg(expected)));
            // The picture stands at its boundary's corner. This reader draws pictures at 96 px per
            // inch (its 0.2642 mm per px) whatever its page scale: the size in mm comes back so.
            const QJsonArray images = page.value("images").toArray();
            QCOMPARE(images.size(), 1);
            const QJsonObject image = images.at(0).toObject();
            QVERIFY(image.value("href").toString().startsWith("data:image/"));
            const QString where = QJsonDocument(image).toJson();
            QVERIFY2(qAbs(image.value("x").toDouble()) <= 1 && qAbs(image.value("y").toDouble()) <= 1, qPrintable(where));
            QVERIFY2(qAbs(image.value("w").toDouble() * 0.2642 / m_pagesMm.at(i).width() - 1) < 0.01, qPrintable(where));
            QVERIFY2(qAbs(image.value("h").toDouble() * 0.2642 / m_pagesMm.at(i).height() - 1) < 0.01, qPrintable(where));
        }
        // Pixels of the first page's picture: the red block where the picture has it, white elsewhere.
        QVERIFY(!shot.isNull());
        const QJsonObject first = pages.at(0).toObject();
        const QJsonObject image = first.value("images").toArray().at(0).toObject();
        const double top = first.value("top").toDouble();
        const double w = image.value("w").toDouble();
        const double h = image.value("h").toDouble();
        const auto at = [&](double fx, double fy) { return shot.pixel(int(fx * w), int(top + fy * h)); };
        QVERIFY2(isRed(at(0.17, 0.17)), "no red block on the first page");
        QVERIFY2(isRed(at(0.11, 0.24)) && isRed(at(0.24, 0.11)), "red block not where the picture has it");
        QVERIFY2(isWhite(at(0.6, 0.6)) && isWhite(at(0.05, 0.05)) && isWhite(at(0.3, 0.17)), "picture not white outside its block");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFile::exists(readerScript()), "ofd.js is fetched by the test set-up (fetch-ofdjs.sh)");
        QVERIFY(makePage(path("portrait.jpg"), 1240, 1754, 150, 150));
        QVERIFY(makePage(path("landscape.png"), 600, 400, 100, 100));
    }

    void writerPackage()
    {
        const QString ofd = path("written.ofd");
        QVERIFY(OFDHelper::imagesToOfd({path("portrait.jpg"), path("landscape.png")}, ofd));
        QString failure;
        QImage shot;
        const QJsonObject found = render(ofd, m_dir.path(), &failure, &shot);
        QVERIFY2(!found.isEmpty(), qPrintable(failure));
        checkImagePages(found, shot);
    }

    void mergePackage()
    {
        const QString ofd = path("merged.ofd");
        QVERIFY(OFDHelper::mergeImagesToOfd({path("portrait.jpg"), path("landscape.png")}, ofd));
        QString failure;
        QImage shot;
        const QJsonObject found = render(ofd, m_dir.path(), &failure, &shot);
        QVERIFY2(!found.isEmpty(), qPrintable(failure));
        checkImagePages(found, shot);
    }

    // Every page of a multi-page TIFF is a page for this reader too, at its size, whichever way
    // the package was made.
    void multiPageTiffPackages_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("single layer") << "single";
        QTest::newRow("double layer") << "double";
        QTest::newRow("merge") << "merge";
    }
    void multiPageTiffPackages()
    {
        QFETCH(QString, way);
        QVERIFY(vorn::processOcrEngine().init(QStringLiteral(VORN_BIN_DIR)));
        if (!QFile::exists(path("four.tif")))
            QVERIFY(makeFourPageTiff(path("four.tif")));
        const QString ofd = path("four-" + way + ".ofd");
        const QStringList images = {path("four.tif")};
        QVERIFY(way == "single" ? OFDHelper::imagesToOfd(images, ofd)
                : way == "double" ? OFDHelper::imagesToDoubleLayerOfd(images, ofd)
                                  : OFDHelper::mergeImagesToOfd(images, ofd));
        QString failure;
        const QJsonObject found = render(ofd, m_dir.path(), &failure);
        QVERIFY2(!found.isEmpty(), qPrintable(failure));
        const QJsonArray pages = pagesOf(found);
        QCOMPARE(pages.size(), 4);
        const QList<QSizeF> sizes = {{50.8, 76.2}, {76.2, 50.8}, {50.8, 50.8}, {101.6, 101.6}};
        for (int i = 0; i < 4; ++i) {
            const QJsonObject page = pages.at(i).toObject();
            const QJsonObject box = page.value("box").toObject();
            const double proportion = box.value("h").toDouble() / box.value("w").toDouble();
            QVERIFY2(qAbs(proportion - sizes.at(i).height() / sizes.at(i).width()) < 0.02, qPrintable(QString::number(proportion)));
            QCOMPARE(page.value("images").toArray().size(), 1);
            QVERIFY(page.value("images").toArray().at(0).toObject().value("href").toString().startsWith("data:image/png"));
        }
    }

    // Every page of every kind shows here, in one package, whichever way it was made: TIFF pages
    // of one page and of several, bilevel, grey and colour, beside bilevel PNG and grey and colour
    // JPEG pages; each as a picture this reader's browser draws, its block where the page has it.
    void everyKindOfPageIsShown_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("single layer") << "single";
        QTest::newRow("merge") << "merge";
    }
    void everyKindOfPageIsShown()
    {
        QFETCH(QString, way);
        struct Kind { const char *file; QStringList made; };
        const QList<Kind> kinds = {
            {"k-colour.tif", {"-compress", "LZW"}},
            {"k-g4.tif", {"-monochrome", "-compress", "Group4"}},
            {"k-grey.tif", {"-colorspace", "Gray", "-compress", "LZW"}},
            {"k-bilevel.png", {"-monochrome"}},
            {"k-grey.jpg", {"-colorspace", "Gray", "-quality", "90"}},
            {"k-colour.jpg", {"-quality", "90"}},
        };
        QVERIFY(makePage(path("k-source.png"), 300, 450, 150, 150));
        QStringList files;
        for (const Kind &kind : kinds) {
            int code = -1;
            OfdPeer::runTool("convert", QStringList{path("k-source.png")} + kind.made + QStringList{path(kind.file)}, &code);
            QCOMPARE(code, 0);
            files << path(kind.file);
        }
        // A TIFF of three pages, one of each kind.
        int code = -1;
        OfdPeer::runTool("tiffcp", QStringList{files.at(0), files.at(1), files.at(2), path("k-three.tif")}, &code);
        QCOMPARE(code, 0);
        files.insert(3, path("k-three.tif"));
        const int pageCount = files.size() + 2;
        const QString ofd = path("kinds-" + way + ".ofd");
        QVERIFY(way == "single" ? OFDHelper::imagesToOfd(files, ofd) : OFDHelper::mergeImagesToOfd(files, ofd));
        OfdPeer::Options options;
        options.width = 202;
        options.height = 310 * pageCount;
        QString failure;
        QImage shot;
        const QJsonObject found = render(ofd, m_dir.path(), &failure, &shot, options);
        QVERIFY2(!found.isEmpty(), qPrintable(failure));
        const QJsonArray pages = pagesOf(found);
        QCOMPARE(pages.size(), pageCount);
        QVERIFY(!shot.isNull());
        for (int i = 0; i < pages.size(); ++i) {
            const QJsonObject page = pages.at(i).toObject();
            const QJsonArray images = page.value("images").toArray();
            QCOMPARE(images.size(), 1);
            const QJsonObject image = images.at(0).toObject();
            const QString href = image.value("href").toString();
            QVERIFY2(href.startsWith("data:image/png") || href.startsWith("data:image/jpeg"), qPrintable(href));
            const double top = page.value("top").toDouble() + image.value("y").toDouble();
            const double left = page.value("left").toDouble() + image.value("x").toDouble();
            const double w = image.value("w").toDouble();
            const double h = image.value("h").toDouble();
            const auto at = [&](double fx, double fy) { return shot.pixel(int(left + fx * w), int(top + fy * h)); };
            QVERIFY2(top + h <= shot.height(), "page below the screenshot");
            QVERIFY2(!isWhite(at(0.17, 0.17)) && isWhite(at(0.6, 0.6)) && isWhite(at(0.05, 0.05)),
                     qPrintable(QString("page %1 (%2) not drawn as its picture").arg(i + 1).arg(href)));
        }
    }

    // The invisible text layer stays invisible here too: a text run over a blank part of a white
    // page leaves it white.
    void invisibleTextIsNotShown()
    {
        QVERIFY(makePage(path("blank.jpg"), 1240, 1754, 150, 150));
        const auto boxes = [](const cv::Mat &) {
            stOcrTextBox box;
            box.x = 300;
            box.y = 800;
            box.width = 600;
            box.height = 120;
            box.text = "档案档案档案";
            return QList<stOcrTextBox>{box};
        };
        const QString ofd = path("invisible.ofd");
        QVERIFY(OfdConversion::writeImagesOfd({path("blank.jpg")}, ofd, boxes));
        QString failure;
        QImage shot;
        const QJsonObject found = render(ofd, m_dir.path(), &failure, &shot);
        QVERIFY2(!found.isEmpty(), qPrintable(failure));
        const QJsonObject page = pagesOf(found).at(0).toObject();
        const QJsonArray texts = page.value("texts").toArray();
        QVERIFY(!texts.isEmpty());
        QVERIFY(!shot.isNull());
        const double top = page.value("top").toDouble();
        int dark = 0;
        for (const QJsonValue &value : texts) {
            const QJsonObject text = value.toObject();
            for (int y = int(text.value("y").toDouble()); y < int(text.value("y").toDouble() + text.value("h").toDouble()); ++y)
                for (int x = int(text.value("x").toDouble()); x < int(text.value("x").toDouble() + text.value("w").toDouble()); ++x)
                    dark += x >= 0 && x < shot.width() && top + y < shot.height() && !isWhite(shot.pixel(x, int(top + y)));
        }
        QCOMPARE(dark, 0);
    }

    // The recognised line comes out as the reader's text, each character placed by its advance,
    // the first at the left of its box.
    void doubleLayerText()
    {
        QVERIFY(vorn::processOcrEngine().init(QStringLiteral(VORN_BIN_DIR)));
        QVERIFY(makeTextPage(path("ledger.png"), QStringLiteral("LEDGER 1987 档案")));
        const QString ofd = path("double.ofd");
        QVERIFY(OFDHelper::imagesToDoubleLayerOfd({path("ledger.png")}, ofd));

        const QDomElement object =
            elements(xmlPart(ofd, "Doc_0/Pages/Page_0/Content.xml"), "ofd:TextObject").value(0);
        QVERIFY(!object.isNull());
        const QStringList boundary = object.attribute("Boundary").split(' ');
        const QString written = object.firstChildElement("ofd:TextCode").text();
        const QStringList advances = object.firstChildElement("ofd:TextCode").attribute("DeltaX").split(' ');

        QString failure;
        const QJsonObject found = render(ofd, m_dir.path(), &failure);
        QVERIFY2(!found.isEmpty(), qPrintable(failure));
        const QJsonObject shown = pagesOf(found).at(0).toObject();
        // 1400 x 300 px at 200 dpi: a page of 177.8 x 38.1 mm.
        const double scale = shown.value("box").toObject().value("w").toDouble() / 177.8; // px per mm
        QVERIFY(qAbs(shown.value("box").toObject().value("h").toDouble() / scale - 38.1) < 0.01);
        QString text;
        QList<double> xs;
        QList<double> lefts;
        for (const QJsonValue &value : shown.value("texts").toArray()) {
            text += value.toObject().value("text").toString();
            xs << value.toObject().value("ax").toDouble();
            lefts << value.toObject().value("x").toDouble();
        }
        QVERIFY2(text.contains("LEDGER") && text.contains("1987") && text.contains("档案"), qPrintable(text));
        QCOMPARE(text, written);
        QCOMPARE(xs.size(), advances.size() + 1);
        // Each character at the sum of the advances before it, in the reader's page scale.
        double sum = 0;
        for (int i = 0; i < xs.size(); ++i) {
            QVERIFY2(qAbs(xs.at(i) - sum * scale) < 0.01, qPrintable(QString("character %1 at %2, expected %3")
                                                                       .arg(i).arg(xs.at(i)).arg(sum * scale)));
            if (i < advances.size())
                sum += advances.at(i).toDouble();
        }
        // The line starts at its box, which lies where the text was drawn (x = 100 px at 200 dpi).
        QVERIFY2(qAbs(lefts.first() / scale - boundary.at(0).toDouble()) < 1.0,
                 qPrintable(QString("x %1 px, box at %2 mm").arg(lefts.first()).arg(boundary.at(0))));
        QVERIFY(qAbs(boundary.at(0).toDouble() - 12.7) < 2.0);
    }

    // Our viewer beside the independent reader on a package both can show (pictures as JPEG and
    // PNG, visible text in an embedded Liberation font): page count and sizes, the texts and each
    // character's x within a pixel at 96 dpi, and the pictures by probes of both renderings.
    void viewerAgreesWithPeer()
    {
        const QString font = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
        QVERIFY(QFile::exists(font));
        // Both pages 150 mm wide, so that the reader's one page width is 96 dpi for both.
        QVERIFY(makePage(path("wide.jpg"), 1181, 787, 200, 200));  // 150 x 100 mm
        QVERIFY(makePage(path("tall.png"), 886, 1181, 150, 150)); // 150 x 200 mm
        OfdWriter writer;
        const int first = writer.addPage(QRectF(0, 0, 150, 100));
        writer.addImage(first, {path("wide.jpg"), QRectF(0, 0, 150, 100)});
        OfdWriterText line;
        line.text = QStringLiteral("Ledger 1987, volume 12");
        line.boundary = QRectF(20, 60, 0, 0);
        line.fontFamily = QStringLiteral("Liberation Sans");
        line.fontFile = font;
        line.size = 6;
        writer.addText(first, line);
        const int second = writer.addPage(QRectF(0, 0, 150, 200));
        writer.addImage(second, {path("tall.png"), QRectF(0, 0, 150, 200)});
        line.text = QStringLiteral("Item 0815 WAVE");
        line.boundary = QRectF(30, 150, 0, 0);
        line.size = 8;
        writer.addText(second, line);
        const QString ofd = path("viewed.ofd");
        QString error;
        QVERIFY2(writer.write(ofd, &error), qPrintable(error));

        const double pagePx = mmToPx(150);
        OfdPeer::Options options;
        options.width = qRound(pagePx) + 2;
        QString failure;
        QImage shot;
        const QJsonObject found = render(ofd, m_dir.path(), &failure, &shot, options);
        QVERIFY2(!found.isEmpty(), qPrintable(failure));
        const QJsonArray pages = pagesOf(found);

        OfdGraphicsScene scene;
        QVERIFY(scene.loadFile(ofd));
        QCOMPARE(scene.pageCount(), pages.size());
        const QList<QSizeF> sizes = {{150, 100}, {150, 200}};
        for (int i = 0; i < pages.size(); ++i) {
            scene.goToPage(i);
            const QJsonObject page = pages.at(i).toObject();
            const QJsonObject box = page.value("box").toObject();
            // The reader lays pages out at a scale of its own (one decimal of px per mm): its
            // figures are taken to 96 dpi through its page width.
            const double toOurs = pagePx / box.value("w").toDouble();
            const QString where = QString("page %1: ours %2 x %3, reader %4 x %5 at %6")
                                      .arg(i).arg(scene.sceneRect().width()).arg(scene.sceneRect().height())
                                      .arg(box.value("w").toDouble()).arg(box.value("h").toDouble()).arg(toOurs);
            QVERIFY2(qAbs(scene.sceneRect().width() - pagePx) < 0.01, qPrintable(where));
            QVERIFY2(qAbs(box.value("h").toDouble() * toOurs - scene.sceneRect().height()) <= 1, qPrintable(where));
            QVERIFY(qAbs(scene.sceneRect().height() - mmToPx(sizes.at(i).height())) < 0.01);

            // The texts, character by character, at their x.
            const QJsonArray texts = page.value("texts").toArray();
            QString ours;
            QList<double> ourXs;
            for (const OfdTextItem *item : scene.textItems()) {
                ours += item->text();
                for (const OfdGlyphBox &glyph : item->glyphBoxes())
                    ourXs << item->pos().x() + glyph.origin.x();
            }
            QString theirs;
            for (const QJsonValue &value : texts)
                theirs += value.toObject().value("text").toString();
            QCOMPARE(ours, theirs);
            QCOMPARE(ours, QString(i == 0 ? "Ledger 1987, volume 12" : "Item 0815 WAVE"));
            QCOMPARE(scene.textItems().first()->font().family(), QString("Liberation Sans"));
            QCOMPARE(ourXs.size(), texts.size());
            for (int c = 0; c < texts.size(); ++c) {
                const QJsonObject text = texts.at(c).toObject();
                const double x = (text.value("sx").toDouble() + text.value("ax").toDouble()) * toOurs;
                QVERIFY2(qAbs(x - ourXs.at(c)) <= 1, qPrintable(QString("page %1, character %2 '%3': ours %4, reader %5")
                                                                 .arg(i).arg(c).arg(text.value("text").toString())
                                                                 .arg(ourXs.at(c)).arg(x)));
            }
        }

        // The pictures of the first page: the same colour at the same places in both renderings.
        scene.goToPage(0);
        QImage ourPage(scene.sceneRect().size().toSize(), QImage::Format_RGB32);
        QPainter painter(&ourPage);
        scene.render(&painter, QRectF(QPointF(0, 0), scene.sceneRect().size()), scene.sceneRect());
        painter.end();
        QVERIFY(!shot.isNull());
        const QJsonObject page = pages.at(0).toObject();
        const double top = page.value("top").toDouble();
        const double left = page.value("left").toDouble();
        const double w = ourPage.width();
        const double h = ourPage.height();
        const double peerW = page.value("box").toObject().value("w").toDouble();
        const double peerH = page.value("box").toObject().value("h").toDouble();
        const QList<QPointF> probes = {{0.17, 0.17}, {0.11, 0.24}, {0.24, 0.11}, {0.6, 0.3}, {0.05, 0.05}, {0.3, 0.17}, {0.9, 0.9}};
        for (const QPointF &probe : probes) {
            const QRgb mine = ourPage.pixel(int(probe.x() * w), int(probe.y() * h));
            const QRgb peer = shot.pixel(int(left + probe.x() * peerW), int(top + probe.y() * peerH));
            const bool red = probe.x() >= 0.1 && probe.x() < 0.25 && probe.y() >= 0.1 && probe.y() < 0.25;
            QVERIFY2(red ? isRed(mine) && isRed(peer) : isWhite(mine) && isWhite(peer),
                     qPrintable(QString("probe %1,%2: ours %3, reader %4").arg(probe.x()).arg(probe.y())
                                    .arg(QColor(mine).name(), QColor(peer).name())));
        }
    }
};

OFD_TEST_MAIN(TestOfdPeer)
#include "tst_ofdpeer.moc"
