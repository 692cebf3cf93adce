// The OFD viewer on hand-written and written packages: the graphic items of text, image and path
// objects, the scene and view with the page bar, zoom and text selection, seal stamps from
// signature values, and hostile packages.
#include "imagemagickhelper.h"
#include "ofddocument.h"
#include "ofdfile.h"
#include "ofdgraphicsscene.h"
#include "ofdgraphicsview.h"
#include "ofdhelper.h"
#include "ofditems.h"
#include "ofdpage.h"
#include "ofdview.h"
#include "ofdviewfixtures.h"
#include "ofdwriter.h"
#include "usertempdirs.h"

#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>
#include <QWheelEvent>

using namespace OfdTest;
using namespace OfdViewFixture;

namespace {

// Both the font tests and the drag test read this file from disk, so they need the Liberation
// fonts installed at this path. fontsFromTheirRecords checks for it first.
const QString liberationMono = "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf";

// Draws the scene at one pixel per scene unit with the scene rectangle's corner at 0,0, so image
// coordinates are scene coordinates. The target rectangle keeps the fractional size; using the
// rounded image size there would scale the picture slightly.
QImage renderScene(QGraphicsScene &scene)
{
    QImage image(scene.sceneRect().size().toSize(), QImage::Format_ARGB32);
    // A new QImage holds undefined memory. Starting from transparency also makes places where no
    // item paints fail isColour, which wants an alpha above 200.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    scene.render(&painter, QRectF(QPointF(0, 0), scene.sceneRect().size()), scene.sceneRect());
    return image;
}

// Takes millimetres from the page's corner and cuts the pixel position down: 40 mm is 151.2 px and
// reads pixel 151. The point must lie on the page, since QImage::pixel has no valid result outside
// the image.
QRgb pixelAtMm(const QImage &image, double x, double y)
{
    return image.pixel(int(mmToPx(x)), int(mmToPx(y)));
}

// Each channel may be off by up to 39, which absorbs smoothing and scaling at the probed point.
// The reds 220 and 255 therefore count as the same, while the placeholder's grey 160 and white 255
// stay apart.
bool isColour(QRgb pixel, int r, int g, int b)
{
    return qAbs(qRed(pixel) - r) < 40 && qAbs(qGreen(pixel) - g) < 40 && qAbs(qBlue(pixel) - b) < 40 && qAlpha(pixel) > 200;
}

// Returns folder names, not paths. The pattern is matched from the start of the name, so
// "ofd_temp_" does not count the "ofd_seal_temp_" folders and the two kinds can be checked
// separately.
QStringList cacheFolders(const QString &prefix)
{
    return QDir(OfdFile::cacheDir()).entryList({prefix + "*"}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// Builds a text object without a package: a box at 10,10 mm, a font size of 5 mm and one text code
// with its baseline at y = 5. The deltas are given as a file would spell them and go through
// parseDeltaList, so the shorthand "g 2 3" is tested along with the item.
OfdTextObject textRecord(const QString &text, const QString &deltaX, const QString &deltaY = QString())
{
    OfdTextObject object;
    object.boundary = QRectF(10, 10, 80, 20);
    object.size = 5;
    OfdTextCode code;
    code.text = text;
    code.hasX = code.hasY = true;
    code.y = 5;
    parseDeltaList(deltaX, code.deltaX);
    parseDeltaList(deltaY, code.deltaY);
    object.text = text;
    object.textCodes << code;
    return object;
}

// The origins are in the item's own coordinates, in pixels when the object has no CTM. They start
// at 0 and are compared without adding the item's position.
QList<double> originsX(const OfdTextItem &item)
{
    QList<double> xs;
    for (const OfdGlyphBox &glyph : item.glyphBoxes())
        xs << glyph.origin.x();
    return xs;
}

// An absolute tolerance, because expected origins may be exactly 0, where a relative comparison
// such as qFuzzyCompare is of no use.
bool near(double a, double b)
{
    return qAbs(a - b) < 0.01;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, initTestCase first and a _data
// slot before the slot it feeds. The seal package and red.png made in initTestCase are therefore
// ready for the later slots and their rows. All slots write into one folder, so a file name used
// twice refers to the same file.
class TestOfdViewer : public OfdTest::FolderTest
{
    Q_OBJECT

    QByteArray m_sealPackage; // our writer's package of a red disc on transparency, 40 x 40 mm

    // Gives an empty path when the package cannot be written, so the load that follows fails the
    // test. QVERIFY is no choice here: it returns without a value, which a function returning a
    // QString cannot do.
    QString zipped(const QString &name, const Entries &entries)
    {
        const QString file = path(name);
        return makeZip(file, entries) ? file : QString();
    }

    // Two blue pages; the stamp of one signature (its value given) stands on the page PageRef names.
    Entries signedPackage(const QByteArray &signedValue, int pageRef = 2, const QString &boundary = "20 20 40 40")
    {
        // Both pages are filled completely, so a pixel of another colour can come only from
        // something drawn over the page.
        const QByteArray blue = contentXml(filledRect(5, QRectF(0, 0, 100, 100), "0 0 255"));
        Entries entries = package({blue, blue});
        // The package's first entry is its OFD.xml. It is replaced by one that also names the
        // signature list; without that location the reader would have no way to the entries added
        // below.
        entries[0].second = ofdXml("Doc_0/Document.xml", "Doc_0/Signs/Signatures.xml");
        // The order matters to stampAnnotations, which replaces the last entry but one:
        // Signature.xml must stay second to last, with the signature value after it.
        entries << qMakePair(QString("Doc_0/Signs/Signatures.xml"), signaturesXml())
                << qMakePair(QString("Doc_0/Signs/Sign_0/Signature.xml"),
                             signatureXml(QString("<ofd:StampAnnot ID=\"1\" PageRef=\"%1\" Boundary=\"%2\"/>").arg(pageRef).arg(boundary)))
                << qMakePair(QString("Doc_0/Signs/Sign_0/SignedValue.dat"), signedValue);
        return entries;
    }

private slots:
    // The first package of a run empties the cache the last run left.
    void initTestCase()
    {
        // Everything below writes into this folder, so the run stops here if it could not be made.
        QVERIFY(m_dir.isValid());
        const QString cache = OfdFile::cacheDir();
        QVERIFY(!cache.isEmpty() && vorn::isOwnDirectory(cache));
        // Stands in for what an earlier run left behind. The folder holds a subfolder and a file,
        // so clearing it takes a recursive removal.
        QVERIFY(QDir().mkpath(cache + "/ofd_temp_stale/Doc_0"));
        QVERIFY(writeBytes(cache + "/ofd_temp_stale/Doc_0/old.xml", "old"));
        // Constructing the object is enough to clear the cache; nothing is opened. It has to be
        // the first OfdFile of the process, because later ones leave existing folders alone:
        // packageFields has two open side by side.
        OfdFile first;
        QVERIFY(cacheFolders("ofd_temp_").isEmpty());

        // The writer places these 200 pixels on 40 mm, 5 pixels to the millimetre. The disc keeps
        // 10 pixels or 2 mm from the edges, so a point 1 mm inside a corner is transparent and the
        // centre is red. stampOnItsPageAboveAllContent probes both.
        QImage disc(200, 200, QImage::Format_ARGB32);
        disc.fill(Qt::transparent);
        QPainter painter(&disc);
        painter.setBrush(QColor(220, 0, 0));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(10, 10, 180, 180));
        // The painter has to let go of the image before the image is changed and saved.
        painter.end();
        disc.setDotsPerMeterX(4724);
        disc.setDotsPerMeterY(4724);
        QVERIFY(disc.save(path("disc.png")));
        OfdWriter writer;
        writer.addImage(writer.addPage(QRectF(0, 0, 40, 40)), {path("disc.png"), QRectF(0, 0, 40, 40)});
        QString error;
        QVERIFY2(writer.write(path("seal.ofd"), &error), qPrintable(error));
        // Kept as bytes because the seal tests wrap the package in a DER value or cut its end off.
        m_sealPackage = fileBytes(path("seal.ofd"));
        QVERIFY(!m_sealPackage.isEmpty());
        // The picture is made with Qt::white in spite of its name, and templatesImagesAndStacking
        // looks for white where it is shown.
        QVERIFY(makePage(path("red.png"), 100, 100, 96, 96, Qt::white));
    }

    // ------------------------------------------------------------ text items

    void characterWalk_data()
    {
        QTest::addColumn<QString>("deltaX");
        QTest::addColumn<QString>("deltaY");
        QTest::addColumn<QList<double>>("xs"); // mm; empty: by the font's advances
        QTest::newRow("two advances of 5") << "5 5" << "" << QList<double>{0, 5, 10};
        // Two advances are needed for three characters. The missing one counts as zero, so the
        // third character stands on the second at 5 mm.
        QTest::newRow("one advance") << "5" << "" << QList<double>{0, 5, 5};
        // "g 2 3" is shorthand for the value 3 repeated twice, the same as "3 3".
        QTest::newRow("repeated") << "g 2 3" << "" << QList<double>{0, 3, 6};
        // With deltas for y alone the characters go down a column: x stays 0 and the font's
        // advances are not used.
        QTest::newRow("vertical") << "" << "4 4" << QList<double>{0, 0, 0};
        QTest::newRow("no deltas") << "" << "" << QList<double>{};
    }
    void characterWalk()
    {
        QFETCH(QString, deltaX);
        QFETCH(QString, deltaY);
        QFETCH(QList<double>, xs);
        // The narrow i between two wide letters makes the steps uneven in a proportional font, so
        // a walk that took one width for all characters would be noticed in the row without
        // deltas.
        const OfdTextObject object = textRecord("WiW", deltaX, deltaY);
        OfdTextItem item(&object, nullptr);
        // The item's position carries the boundary's corner, which is why the glyph origins below
        // are expected to start at 0.
        QCOMPARE(item.pos(), mmRectToPx(object.boundary).topLeft());
        const QList<double> origins = originsX(item);
        QCOMPARE(origins.size(), 3);
        if (xs.isEmpty()) {
            // A character begins where the ones before it end: the i after one W, the last W after
            // a W and an i. The metrics come from the item's own font, so the row holds whichever
            // font the system supplies.
            const QFontMetricsF metrics(item.font());
            QVERIFY(near(origins.at(1), metrics.horizontalAdvance("W")));
            QVERIFY(near(origins.at(2), metrics.horizontalAdvance("W") + metrics.horizontalAdvance("i")));
        } else {
            for (int i = 0; i < 3; ++i)
                QVERIFY2(near(origins.at(i), mmToPx(xs.at(i))), qPrintable(QString::number(origins.at(i))));
        }
        // Every glyph box lies in the scene at the item's place.
        for (const OfdGlyphBox &glyph : item.glyphBoxes())
            QCOMPARE(glyph.sceneRect, glyph.localRect.translated(item.pos()));
    }

    // Without a CTM the font is sized in scene pixels: 5 mm at 96 dpi is 18.9, rounded to 19. With
    // a CTM it is sized in millimetres, hence 5, and the transform does the enlarging. A stretch
    // of 0 in a row means that the font keeps its default.
    void fontSizeStretchAndTransform_data()
    {
        QTest::addColumn<QString>("ctm");
        QTest::addColumn<double>("hScale");
        QTest::addColumn<bool>("hasCtm");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("stretch");
        QTest::newRow("plain") << "" << 1.0 << false << 19 << 0; // 5 mm
        // A CTM counts only with all six numbers; this one is ignored and the text is laid out as
        // in the plain row.
        QTest::newRow("four numbers") << "2 0 0 2" << 1.0 << false << 19 << 0;
        QTest::newRow("six numbers") << "2 0 0 2 1 1" << 1.0 << true << 5 << 0;
        QTest::newRow("half width") << "" << 0.5 << false << 19 << 50;
        // Fifty times the width would be a stretch of 5000, above the 4000 that QFont accepts, so
        // the largest allowed value is expected.
        QTest::newRow("fifty") << "" << 50.0 << false << 19 << 4000;
        // The identity matrix still counts as a CTM. The horizontal scale is then not put into the
        // font, whose stretch stays at the default.
        QTest::newRow("stretch under a ctm") << "1 0 0 1 0 0" << 0.5 << true << 5 << 0;
    }
    void fontSizeStretchAndTransform()
    {
        QFETCH(QString, ctm);
        QFETCH(double, hScale);
        QFETCH(bool, hasCtm);
        QFETCH(int, pixelSize);
        QFETCH(int, stretch);
        OfdTextObject object = textRecord("ab", "1");
        parseNumberList(ctm, object.ctm);
        object.hScale = hScale;
        OfdTextItem item(&object, nullptr);
        QCOMPARE(item.hasCtm(), hasCtm);
        QCOMPARE(item.font().pixelSize(), pixelSize);
        // The default is asked from QFont rather than written as a number, so the rows do not
        // depend on which value Qt uses for an unstretched font.
        QCOMPARE(item.font().stretch(), stretch == 0 ? QFont().stretch() : stretch);
        if (hasCtm) {
            // Glyphs are in millimetres of the object's space, mapped to the scene through the CTM.
            const OfdGlyphBox glyph = item.glyphBoxes().at(1);
            // Qt applies the left factor of a product first: the CTM maps the glyph in object
            // space, then the translation moves it to the item's place. Swapping the factors would
            // send the position through the CTM as well.
            QCOMPARE(glyph.sceneRect, (item.ctmTransform() * QTransform::fromTranslate(item.pos().x(), item.pos().y()))
                                          .mapRect(glyph.localRect));
        }
    }

    // The rows go down the order in which a font is looked for: the embedded file, the family
    // name, the font name, the application's default. Each row makes the earlier choices fail, by
    // noise in the file or by a name that is not installed. DejaVu Serif and Liberation Mono must
    // be installed for the middle rows.
    void fontsFromTheirRecords_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("familyName");
        QTest::addColumn<QString>("fontName");
        QTest::addColumn<QString>("family"); // empty: the application's default
        QTest::newRow("embedded file") << liberationMono << "No Such Family" << "" << "Liberation Mono";
        QTest::newRow("file of no font: family") << "noise" << "DejaVu Serif" << "Liberation Mono" << "DejaVu Serif";
        QTest::newRow("then font name") << "noise" << "No Such Family" << "Liberation Mono" << "Liberation Mono";
        QTest::newRow("nothing installed") << "" << "No Such Family" << "Nor This" << "";
    }
    void fontsFromTheirRecords()
    {
        QFETCH(QString, file);
        QFETCH(QString, familyName);
        QFETCH(QString, fontName);
        QFETCH(QString, family);
        QVERIFY(QFile::exists(liberationMono));
        QVERIFY(makeNoise(path("noise.ttf")));
        QDir().mkpath(path("fonts/Res"));
        // The record names a font file in every row. In the last row no such file is copied, so a
        // record whose file is missing is covered too.
        QVERIFY(writeBytes(path("fonts/R.xml"), resXml(QString("<ofd:Font ID=\"1\" FamilyName=\"%1\" FontName=\"%2\">"
                                                               "<ofd:FontFile>%3</ofd:FontFile></ofd:Font>")
                                                           .arg(familyName, fontName, file == "noise" ? "noise.ttf" : "x.ttf"))));
        // The rows share this folder. QFile::copy does not overwrite, and a font left by the first
        // row would be found in the last one, which expects none.
        QFile::remove(path("fonts/Res/noise.ttf"));
        QFile::remove(path("fonts/Res/x.ttf"));
        if (file == "noise")
            QVERIFY(QFile::copy(path("noise.ttf"), path("fonts/Res/noise.ttf")));
        else if (!file.isEmpty())
            QVERIFY(QFile::copy(file, path("fonts/Res/x.ttf")));
        OfdResources resources(nullptr, m_dir.path());
        QVERIFY(resources.load(path("fonts/R.xml")));
        OfdTextObject object = textRecord("Aa", "3");
        // Ties the text to the record with ID 1 in R.xml.
        object.font = 1;
        OfdTextItem item(&object, &resources);
        QCOMPARE(item.font().family(), family.isEmpty() ? QFont().family() : family);
    }

    // Invisible text is laid out and selectable, and nothing of it is seen.
    void invisibleTextDrawsNothing()
    {
        // Four characters with three advances, so each has a place of its own although none is
        // painted.
        OfdTextObject object = textRecord("MMMM", "3 3 3");
        object.fill = false;
        OfdTextItem item(&object, nullptr);
        QCOMPARE(item.glyphBoxes().size(), 4);
        QImage image(400, 200, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // The two translations cancel out, so the item paints in its own coordinates from the
        // image's corner.
        painter.translate(-item.pos());
        painter.translate(item.pos());
        // The item is painted directly, without a scene, so its paint must do without a style
        // option and a widget.
        item.paint(&painter, nullptr, nullptr);
        painter.end();
        QImage white(400, 200, QImage::Format_ARGB32);
        white.fill(Qt::white);
        QCOMPARE(image, white);
        item.selectAll();
        QCOMPARE(item.selectedText(), QString("MMMM"));
        // The counterpart: a second item made from the same record, now filled, must leave marks
        // on the same white image. Without it the comparison above would also pass if painting
        // never reached the image.
        object.fill = true;
        OfdTextItem shown(&object, nullptr);
        image.fill(Qt::white);
        painter.begin(&image);
        shown.paint(&painter, nullptr, nullptr);
        painter.end();
        QVERIFY(image != white);
    }

    // ------------------------------------------------------------ image and path items

    void imageFiles_data()
    {
        QTest::addColumn<QString>("suffix");
        // Whether the picture is expected to come through the matrix reader, recognised by the
        // "MatToQImage" it logs.
        QTest::addColumn<bool>("matrixReader");
        // TIFFs by the image library, whatever the case of their suffix.
        QTest::newRow(".TIF") << "TIF" << true;
        QTest::newRow(".TIFF") << "TIFF" << true;
        QTest::newRow(".tif") << "tif" << true;
        QTest::newRow(".png by Qt") << "png" << false;
    }
    void imageFiles()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, matrixReader);
        const QString file = path("picture." + suffix);
        QImage picture(100, 50, QImage::Format_RGB32);
        picture.fill(QColor(0, 200, 0));
        // The format is passed explicitly, so the suffix says nothing about how the file is
        // written and matters only to the item that reads it.
        QVERIFY(picture.save(file, suffix.toLower().startsWith("tif") ? "TIFF" : "PNG"));
        OfdImageObject object;
        object.boundary = QRectF(10, 10, 20, 10);
        object.resourceId = 4;
        // The capture has to exist before the item, because the picture is loaded while the item
        // is constructed.
        LogCapture log;
        OfdImageItem item(&object, file);
        QCOMPARE(log.contains("MatToQImage"), matrixReader);
        QCOMPARE(item.pos(), mmRectToPx(object.boundary).topLeft());
        // 20 x 10 mm are 75.6 x 37.8 pixels.
        QCOMPARE(item.pixmap().size(), QSize(75, 37)); // fractions cut off
        QVERIFY(isColour(item.pixmap().toImage().pixel(30, 20), 0, 200, 0));
        // No flag is set, so the picture can be neither selected, moved nor focused and does not
        // get in the way of selecting text.
        QCOMPARE(int(item.flags()), 0);
    }

    // Covers the two outcomes of a picture that cannot be shown. A missing file, an empty path or
    // an undecodable PNG gives a grey placeholder of the object's size; a TIFF that fails in the
    // matrix reader gives an empty pixmap.
    void imagePlaceholders()
    {
        OfdImageObject object;
        object.boundary = QRectF(0, 0, 30, 20);
        object.resourceId = 17;
        OfdImageItem missing(&object, path("none.png"));
        const QImage shown = missing.pixmap().toImage();
        // The placeholder's size is rounded, unlike that of a loaded picture: 20 mm are 75.6
        // pixels and give 76 here, but 75 in imageFiles.
        QCOMPARE(shown.size(), QSize(113, 76));
        // A red frame around the grey of Qt::gray, which is 160, 160, 164.
        QVERIFY(isColour(shown.pixel(0, 0), 255, 0, 0));
        QVERIFY(isColour(shown.pixel(5, 5), 160, 160, 164));
        // The text is drawn in the middle: the placeholder is not plain grey there.
        bool marked = false;
        // Scans the middle row of the 76 for one pixel that is not the grey. Which pixels the text
        // covers depends on the font, so no fixed point is probed.
        for (int x = 30; x < 80 && !marked; ++x)
            marked = !isColour(shown.pixel(x, 38), 160, 160, 164);
        QVERIFY(marked);
        OfdImageItem noPath(&object, QString());
        QCOMPARE(noPath.pixmap().size(), QSize(113, 76));
        QVERIFY(makeNoise(path("noise.png")));
        QCOMPARE(OfdImageItem(&object, path("noise.png")).pixmap().size(), QSize(113, 76));
        // A TIFF the matrix reader cannot decode leaves the item empty.
        QVERIFY(makeNoise(path("noise.tiff")));
        LogCapture log;
        // The suffix alone sends the noise to the matrix reader; the same kind of content named
        // .png got the placeholder above.
        OfdImageItem failed(&object, path("noise.tiff"));
        QVERIFY(failed.pixmap().isNull());
        QVERIFY(log.contains("imread failed"));
        // A TIFF cut short, once the image library has read a TIFF (as the workstation has by
        // then): the item is empty and the process goes on.
        QImage whole(600, 400, QImage::Format_RGB32);
        whole.fill(Qt::darkCyan);
        QVERIFY(whole.save(path("whole.tif"), "TIFF"));
        stImageInfo info;
        QVERIFY(ImageMagickHelper::readImageInfo(path("whole.tif"), info));
        // The first half keeps the start of the file, so it still begins as a TIFF and fails only
        // later in reading.
        QVERIFY(writeBytes(path("cut.tif"), fileBytes(path("whole.tif")).left(int(QFileInfo(path("whole.tif")).size() / 2))));
        QVERIFY(OfdImageItem(&object, path("cut.tif")).pixmap().isNull());
        // The same bytes under an upper-case suffix, which must take the same way. The two names
        // are two files only where the file system tells case apart.
        QVERIFY(QFile::copy(path("cut.tif"), path("cut.TIF")));
        QVERIFY(OfdImageItem(&object, path("cut.TIF")).pixmap().isNull());
        // Less than a pixel wide: nothing to show.
        object.boundary = QRectF(0, 0, 0.2, 20);
        QVERIFY(OfdImageItem(&object, path("red.png")).pixmap().isNull());
    }

    // Coordinates are in millimetres, and the parsed outline is expected in pixels. Commands with
    // too few numbers must add nothing that has an extent, and unknown letters are passed over
    // together with their numbers.
    void outlines_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QRectF>("boundsMm"); // null: draws nothing
        QTest::addColumn<bool>("closed");
        // More pairs after an L are further lines, so "L 20 10 20 20" draws two sides and C closes
        // the third.
        QTest::newRow("triangle") << "M 10 10 L 20 10 20 20 C" << QRectF(10, 10, 10, 10) << true;
        QTest::newRow("single number after M") << "M 5" << QRectF() << false;
        QTest::newRow("Q of three numbers") << "M 0 0 Q 1 2 3" << QRectF() << false;
        QTest::newRow("unknown tokens") << "X 1 2 S 3 4 M 1 1 L 3 1 L 3 3 Z" << QRectF(1, 1, 2, 2) << true;
        // The control points lie at y = 10, but the curve gets only to three quarters of that: at
        // its middle y = 0.75 * 10 = 7.5.
        QTest::newRow("cubic") << "M 0 0 B 0 10 10 10 10 0" << QRectF(0, 0, 10, 7.5) << false;
        QTest::newRow("arc") << "M 0 0 A 5 5 0 0 1 10 0" << QRectF(-5, 0, 15, 5) << false; // half an ellipse about the start
    }
    void outlines()
    {
        QFETCH(QString, data);
        QFETCH(QRectF, boundsMm);
        QFETCH(bool, closed);
        const QPainterPath outline = OfdPathItem::parseAbbreviatedData(data);
        if (boundsMm.isNull()) {
            QVERIFY(outline.boundingRect().isEmpty());
            return;
        }
        // boundingRect follows the curve itself. controlPointRect would reach to the control
        // points and give 10 mm instead of 7.5 for the cubic.
        const QRectF bounds = outline.boundingRect();
        const QRectF expected = mmRectToPx(boundsMm);
        QVERIFY2(qAbs(bounds.left() - expected.left()) < 0.5 && qAbs(bounds.right() - expected.right()) < 0.5
                     && qAbs(bounds.top() - expected.top()) < 0.5 && qAbs(bounds.bottom() - expected.bottom()) < 0.5,
                 qPrintable(QString("%1 %2 %3 %4").arg(bounds.x()).arg(bounds.y()).arg(bounds.width()).arg(bounds.height())));
        if (closed) {
            // The last subpath ends where it started.
            int start = outline.elementCount() - 1;
            // Walks back from the last element to the move that opened its subpath; closing the
            // subpath draws a line back to that point.
            while (start > 0 && !outline.elementAt(start).isMoveTo())
                --start;
            const QPointF first = outline.elementAt(start);
            const QPointF last = outline.elementAt(outline.elementCount() - 1);
            QCOMPARE(last, first);
            // Both closed outlines are right triangles with the corner at the top right, and the
            // middle of the bounds lies on the slanted side. A quarter up and to the right is
            // inside: for the first one 17.5, 12.5 mm.
            QVERIFY(outline.contains(expected.center() + QPointF(expected.width() / 4, -expected.height() / 4)));
        }
    }

    // One record is used twice: first stroked with its default line width, then filled without a
    // stroke.
    void pathItems()
    {
        OfdPathObject object;
        object.boundary = QRectF(10, 20, 30, 30);
        object.abbreviatedData = "M 0 0 L 10 0 L 10 10 C";
        object.ctm = {1, 0, 0, 1, 5, 5};
        OfdPathItem hairline(&object, nullptr);
        QCOMPARE(hairline.pen().widthF(), 0.0); // drawn one pixel wide at every zoom
        QVERIFY(hairline.pen().isCosmetic());
        QCOMPARE(hairline.pen().color(), QColor(Qt::black));
        QCOMPARE(hairline.brush().style(), Qt::NoBrush);
        QCOMPARE(hairline.pos(), mmRectToPx(object.boundary).topLeft());
        // The CTM's shift of 5 mm goes into the item's transform and not into its position, which
        // stays at the boundary's corner.
        QCOMPARE(hairline.transform().dx(), mmToPx(5));
        QCOMPARE(hairline.path().fillRule(), Qt::OddEvenFill);
        object.stroke = false;
        object.fill = true;
        object.fillColor.hasValue = true;
        object.fillColor.g = 200;
        object.fillColor.alpha = 128;
        // A width is set although stroking is off, so the missing pen below is due to the stroke
        // flag and not to a width of zero.
        object.lineWidth = 1;
        OfdPathItem filled(&object, nullptr);
        QCOMPARE(filled.pen().style(), Qt::NoPen);
        QCOMPARE(filled.brush().color(), QColor(0, 200, 0, 128));
    }

    // ------------------------------------------------------------ scene and view

    // A package of two documents: the page bar offers each, the first shown first.
    void severalDocumentsAreOffered()
    {
        Entries entries = package({contentXml(filledRect(5, QRectF(0, 0, 50, 50), "0 0 255"))});
        // Replaces the package's OFD.xml by one with two DocBody elements. The second document,
        // added below, has three pages against the first one's single page, so the page count
        // tells which of them is shown.
        entries[0].second = "<ofd:OFD xmlns:ofd=\"http://www.ofdspec.org/2016\" Version=\"1.1\" DocType=\"OFD\">"
                            "<ofd:DocBody><ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot></ofd:DocBody>"
                            "<ofd:DocBody><ofd:DocRoot>Doc_1/Document.xml</ofd:DocRoot></ofd:DocBody></ofd:OFD>";
        entries << qMakePair(QString("Doc_1/Document.xml"), documentXml({1, 2, 3}))
                << qMakePair(QString("Doc_1/PublicRes.xml"), resXml(""))
                << qMakePair(QString("Doc_1/DocumentRes.xml"), resXml(""));
        for (int i = 1; i <= 3; ++i)
            entries << qMakePair(QString("Doc_1/Pages/Page_%1/Content.xml").arg(i), contentXml(""));
        const QString file = zipped("two-documents.ofd", entries);
        OfdView view;
        view.loadFile(file);
        OfdGraphicsScene *scene = view.graphicsView()->ofdScene();
        QCOMPARE(scene->documentCount(), 2);
        QComboBox *chooser = view.documentChooser();
        QCOMPARE(chooser->count(), 2);
        // isHidden tells whether the box itself was hidden. The view is never shown in this test,
        // so isVisible would be false in either case.
        QVERIFY(!chooser->isHidden());
        QCOMPARE(view.pageCount(), 1);
        QCOMPARE(view.findChild<QLabel *>("label_pageCnt")->text(), QString("1"));
        chooser->setCurrentIndex(1);
        // QComboBox sends activated for a user's choice and not for setCurrentIndex, so the test
        // sends it itself.
        emit chooser->activated(1);
        QCOMPARE(scene->currentDocument(), 1);
        QCOMPARE(view.pageCount(), 3);
        QCOMPARE(view.findChild<QLabel *>("label_pageCnt")->text(), QString("3"));
        QCOMPARE(view.findChild<QSpinBox *>("spinBox_pageNo")->maximum(), 3);
        // A package of one document offers no choice.
        view.loadFile(zipped("one-document.ofd", package({contentXml("")})));
        QCOMPARE(chooser->count(), 1);
        QVERIFY(chooser->isHidden());
    }

    // Packages of other writers: parts named from the package root, elements without a prefix.
    void foreignPackagesOpen_data()
    {
        QTest::addColumn<bool>("absolute");
        QTest::addColumn<bool>("prefixed");
        QTest::newRow("absolute locations") << true << true;
        QTest::newRow("no prefix") << false << false;
        QTest::newRow("both") << true << false;
    }
    void foreignPackagesOpen()
    {
        QFETCH(bool, absolute);
        QFETCH(bool, prefixed);
        Entries entries = package({contentXml(filledRect(5, QRectF(10, 10, 50, 50), "0 0 255"))});
        // Rewrites the fixture's parts as text, in place. The replacements look for exactly the
        // spelling the fixtures write; if that changes, they match nothing and the rows would
        // silently test the ordinary package.
        for (auto &entry : entries) {
            QString xml = QString::fromUtf8(entry.second);
            if (absolute) {
                xml.replace("<ofd:DocRoot>Doc_0/", "<ofd:DocRoot>/Doc_0/");
                xml.replace("BaseLoc=\"Pages/", "BaseLoc=\"/Doc_0/Pages/");
                xml.replace("<ofd:PublicRes>", "<ofd:PublicRes>/Doc_0/").replace("<ofd:DocumentRes>", "<ofd:DocumentRes>/Doc_0/");
            }
            // The prefixed namespace becomes the default one, so the elements keep their namespace
            // and lose only the prefix.
            if (!prefixed)
                xml.replace("xmlns:ofd=", "xmlns=").replace("<ofd:", "<").replace("</ofd:", "</");
            entry.second = xml.toUtf8();
        }
        const QString file = zipped("foreign.ofd", entries);
        OfdGraphicsScene scene;
        QVERIFY(scene.loadFile(file));
        QCOMPARE(scene.pageCount(), 1);
        // 100 mm at 96 dpi are 377.95 pixels.
        QCOMPARE(scene.sceneRect().size().toSize(), QSize(378, 378));
        QImage shown(378, 378, QImage::Format_RGB32);
        QPainter painter(&shown);
        scene.render(&painter, QRectF(0, 0, 378, 378), scene.sceneRect());
        painter.end();
        // Pixel 120 is at 31.8 mm, inside the square from 10 to 60 mm, and pixel 20 is at 5.3 mm,
        // outside it. The image was not filled beforehand, so the white there must have been
        // painted by the scene.
        QCOMPARE(QColor(shown.pixel(120, 120)), QColor(0, 0, 255));
        QCOMPARE(QColor(shown.pixel(20, 20)), QColor(Qt::white));
        // The page counter agrees.
        OFDHelper counter(file);
        QCOMPARE(counter.documentCount(), 1);
        QCOMPARE(counter.pageCount(0), 1);
    }

    // Pages count from 0 in the scene and in goToPage, but from 1 in the spin box and in the
    // pageChanged signal. The test follows one view through moves by spin box, buttons and calls,
    // then through a failed load and an empty document.
    void pageBarAndNavigation()
    {
        const QString file = zipped("three.ofd", package({contentXml(""), contentXml(""), contentXml("")}));
        OfdView view;
        view.resize(703, 541);
        view.show();
        view.loadFile(file);
        // The widgets are looked up by object name, so renaming one in the form leaves a null
        // pointer here.
        auto *count = view.findChild<QLabel *>("label_pageCnt");
        auto *spin = view.findChild<QSpinBox *>("spinBox_pageNo");
        OfdGraphicsScene *scene = view.graphicsView()->ofdScene();
        QCOMPARE(count->text(), QString("3"));
        QCOMPARE(view.pageCount(), 3);
        QCOMPARE(spin->minimum(), 1);
        QCOMPARE(spin->maximum(), 3);
        QCOMPARE(spin->value(), 1);
        QCOMPARE(scene->currentPage(), 0);
        QSignalSpy changed(scene, &OfdGraphicsScene::pageChanged);
        QSignalSpy viewChanged(view.graphicsView(), &OfdGraphicsView::pageChanged);
        spin->setValue(3);
        QCOMPARE(scene->currentPage(), 2);
        // The signal carries the page counted from 1 and the number of pages.
        QCOMPARE(changed.takeFirst(), (QList<QVariant>{3, 3}));
        QCOMPARE(viewChanged.size(), 1);
        // Typing 0 or a number above the count changes nothing.
        for (const char *typed : {"0", "7"}) {
            // Selecting first makes the typed digit replace the old number. The keys are needed
            // because setValue would clamp: 0 would become 1 and turn the page.
            spin->selectAll();
            QTest::keyClicks(spin, typed);
            QTest::keyClick(spin, Qt::Key_Return);
            QCOMPARE(scene->currentPage(), 2);
        }
        changed.clear();
        view.graphicsView()->nextPage(); // on the last page
        QCOMPARE(changed.size(), 0);
        view.findChild<QToolButton *>("btn_page_pre")->click();
        QCOMPARE(scene->currentPage(), 1);
        QCOMPARE(spin->value(), 2);
        // The button also moves the spin box to 2. If that change went back to the scene as a
        // request of its own, a second signal would be counted.
        QCOMPARE(changed.size(), 1); // each page built once per action
        view.findChild<QToolButton *>("btn_page_next")->click();
        QCOMPARE(scene->currentPage(), 2);
        QCOMPARE(spin->value(), 3);
        view.graphicsView()->goToPage(0);
        changed.clear();
        // Before the first page and, with index 3 of three pages, after the last: both requests
        // are ignored and send no signal.
        view.graphicsView()->previousPage();
        view.graphicsView()->goToPage(3);
        QCOMPARE(changed.size(), 0);

        // A failed load after a good one leaves nothing to page through.
        view.loadFile(path("none.ofd"));
        QCOMPARE(count->text(), QString("0"));
        // The spin box's lowest value is 1, so it rests there even when there are no pages.
        QCOMPARE(spin->value(), 1);
        QCOMPARE(scene->pageCount(), 0);
        view.graphicsView()->nextPage();
        QCOMPARE(scene->items().size(), 0);
        // A document without pages: nothing shown.
        view.loadFile(zipped("empty.ofd", package({})));
        QCOMPARE(count->text(), QString("0"));
        QCOMPARE(spin->value(), 1);
        QCOMPARE(scene->items().size(), 0);
    }

    void zoomByWheelAndFitOnLoad()
    {
        const QString file = zipped("one.ofd", package({contentXml(filledRect(1, QRectF(0, 0, 100, 100), "0 0 255"))}));
        OfdGraphicsView view;
        view.resize(400, 300);
        view.show();
        QVERIFY(view.loadFile(file));
        view.fitToWindow();
        const double fitted = view.transform().m11();
        const QRect shown = view.mapFromScene(view.sceneRect()).boundingRect();
        // The page is square and the view wider than high, so the height limits the zoom. A few
        // pixels of margin are allowed below the viewport's height and one pixel of rounding above
        // it.
        QVERIFY2(shown.height() <= view.viewport()->height() + 1 && shown.height() >= view.viewport()->height() - 6,
                 qPrintable(QString("%1 in %2").arg(shown.height()).arg(view.viewport()->height())));
        // Sends the event to the viewport, where a QGraphicsView receives its wheel events. A
        // delta of 120 is one notch of an ordinary wheel.
        const auto wheel = [&view](Qt::KeyboardModifiers modifiers, int delta) {
            QWheelEvent event(QPointF(200, 150), view.viewport()->mapToGlobal(QPoint(200, 150)), QPoint(), QPoint(0, delta),
                              Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view.viewport(), &event);
        };
        wheel(Qt::ControlModifier, 120);
        // One notch with Ctrl multiplies the scale by 1.2, and the notch back divides by it, so
        // the fitted scale returns.
        QVERIFY(qFuzzyCompare(view.transform().m11(), fitted * 1.2));
        wheel(Qt::ControlModifier, -120);
        QVERIFY(qFuzzyCompare(view.transform().m11(), fitted));
        // Neither Ctrl with Shift nor a plain wheel zooms; Ctrl has to be the sole modifier.
        wheel(Qt::ControlModifier | Qt::ShiftModifier, 120);
        wheel(Qt::NoModifier, 120);
        QVERIFY(qFuzzyCompare(view.transform().m11(), fitted));
        QCOMPARE(view.transformationAnchor(), QGraphicsView::AnchorViewCenter);
        // Starts again from scale 1, so the two zoom steps can be compared with plain numbers.
        view.resetZoom();
        view.zoomIn();
        QVERIFY(qFuzzyCompare(view.transform().m11(), 1.2));
        view.zoomOut();
        QVERIFY(qFuzzyCompare(view.transform().m11(), 1.0));
    }

    // A press on a character starts a selection, the move extends it, and the release copies it to
    // the clipboard. A press elsewhere leaves the view in its hand-scrolling mode.
    void dragCopiesTextsAndClickClears()
    {
        // The second line is not filled, so it is invisible on the page but must still be part of
        // the copied text. The fourth lies below the end of the drag and must not be.
        const QByteArray content = contentXml(textObject(1, QRectF(10, 10, 80, 10), "First")
                                              + textObject(2, QRectF(10, 30, 80, 10), "第二行", "Fill=\"false\"")
                                              + textObject(3, QRectF(10, 50, 80, 10), "Third")
                                              + textObject(4, QRectF(10, 80, 80, 10), "Fourth"));
        Entries entries = package({content}, QString(), "<ofd:Fonts><ofd:Font ID=\"1\" FontName=\"Liberation Mono\">"
                                                         "<ofd:FontFile>Font_1.ttf</ofd:FontFile></ofd:Font></ofd:Fonts>");
        entries << qMakePair(QString("Doc_0/Res/Font_1.ttf"), fileBytes(liberationMono));
        OfdGraphicsView view;
        view.resize(600, 600);
        view.show();
        QVERIFY(view.loadFile(zipped("texts.ofd", entries)));
        // Fixes the scale at 1, so that the lines lie well inside the view when their positions
        // are mapped to it.
        view.resetZoom();
        const QList<OfdTextItem *> texts = view.ofdScene()->textItems();
        QCOMPARE(texts.size(), 4);
        QCOMPARE(texts.first()->font().family(), QString("Liberation Mono"));
        const auto at = [&view](const QPointF &scene) { return view.mapFromScene(scene); };
        // A known text on the clipboard, so that a copy, or the lack of one, can be seen.
        QApplication::clipboard()->setText("before");
        const QPoint start = at(texts.at(0)->glyphBoxes().at(0).sceneRect.center());
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, start);
        // The hand drag is switched off while a selection is being made, since otherwise the move
        // would scroll the page; the release must bring it back.
        QCOMPARE(view.dragMode(), QGraphicsView::NoDrag);
        // Built by hand because a drag needs the left button among the buttons held, while no
        // button changed with the move itself.
        QMouseEvent move(QEvent::MouseMove, at(texts.at(2)->glyphBoxes().at(1).sceneRect.center()), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
        // The drag ends on the second letter of "Third", yet the whole word is taken: a text
        // object counts as a whole once the drag reaches it.
        QCOMPARE(view.selectedText(), QString("First第二行Third"));
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                            at(texts.at(2)->glyphBoxes().at(1).sceneRect.center()));
        QCOMPARE(QApplication::clipboard()->text(), QString("First第二行Third"));
        QCOMPARE(view.dragMode(), QGraphicsView::ScrollHandDrag);
        // A click on a character copies nothing and clears the selection.
        QApplication::clipboard()->setText("before");
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at(texts.at(3)->glyphBoxes().at(0).sceneRect.center()));
        QCOMPARE(view.selectedText(), QString());
        QCOMPARE(QApplication::clipboard()->text(), QString("before"));
        // A press outside every character scrolls by hand.
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, at(QPointF(5, 5)));
        QCOMPARE(view.dragMode(), QGraphicsView::ScrollHandDrag);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, at(QPointF(5, 5)));
    }

    // Template content lies beneath the page's own; images are found only in the document's
    // resources; layers and objects stack in file order.
    void templatesImagesAndStacking()
    {
        const QString common = "<ofd:TemplatePage ID=\"30\" BaseLoc=\"Tpls/T.xml\"/>";
        // The page covers its left half in blue and places two pictures on the right. Template 30
        // is in the document and 99 is not; the unknown one must not keep the page from loading.
        const QByteArray page = contentXml(filledRect(1, QRectF(0, 0, 50, 100), "0 0 255")
                                               + "<ofd:ImageObject ID=\"2\" Boundary=\"60 60 20 20\" ResourceID=\"40\"/>"
                                               + "<ofd:ImageObject ID=\"3\" Boundary=\"60 10 20 20\" ResourceID=\"41\"/>",
                                           "<ofd:Template TemplateID=\"30\"/><ofd:Template TemplateID=\"99\"/>");
        // Resource 41 is listed in the public resources and 40 in the document's own, both for the
        // same file. What differs between the two pictures is therefore only the list that names
        // them.
        Entries entries = package({page}, common,
                                  "<ofd:MultiMedias><ofd:MultiMedia ID=\"41\" Type=\"Image\"><ofd:MediaFile>red.png</ofd:MediaFile>"
                                  "</ofd:MultiMedia></ofd:MultiMedias>",
                                  "<ofd:MultiMedias><ofd:MultiMedia ID=\"40\" Type=\"Image\"><ofd:MediaFile>red.png</ofd:MediaFile>"
                                  "</ofd:MultiMedia></ofd:MultiMedias>");
        entries << qMakePair(QString("Doc_0/Tpls/T.xml"), contentXml(filledRect(9, QRectF(0, 0, 100, 100), "0 255 0")))
                << qMakePair(QString("Doc_0/Res/red.png"), fileBytes(path("red.png")));
        OfdGraphicsScene scene;
        QVERIFY(scene.loadFile(zipped("templates.ofd", entries)));
        QCOMPARE(scene.sceneRect(), QRectF(0, 0, mmToPx(100), mmToPx(100)));
        const QImage shown = renderScene(scene);
        QVERIFY(isColour(pixelAtMm(shown, 25, 50), 0, 0, 255)); // page content above the template
        QVERIFY(isColour(pixelAtMm(shown, 75, 45), 0, 255, 0)); // the template where the page has nothing
        QVERIFY(isColour(pixelAtMm(shown, 70, 70), 255, 255, 255)); // the picture from the document's resources
        // 5 mm inside the corner of the picture at 60, 10: past the red frame and short of the
        // text in the middle.
        QVERIFY(isColour(pixelAtMm(shown, 65, 15), 160, 160, 164)); // public only: the placeholder
    }

    // ------------------------------------------------------------ seals

    void stampOnItsPageAboveAllContent()
    {
        const QString file = zipped("signed.ofd", signedPackage(derSealValue(m_sealPackage)));
        // Counted before the load, so that seal folders already in the cache do not disturb the
        // comparison at the end.
        const int sealFolders = cacheFolders("ofd_seal_temp_").size();
        LogCapture log;
        OfdGraphicsScene scene;
        QVERIFY(scene.loadFile(file));
        QCOMPARE(scene.file()->signatures().size(), 1);
        const OfdSignature *signature = scene.file()->signatures().first();
        QCOMPARE(signature->providerName, QString("测试签章"));
        QCOMPARE(signature->signatureMethod, QString("1.2.156.10197.1.501"));
        QCOMPARE(signature->stamps.size(), 1);
        QCOMPARE(signature->stamps.first().pageRef, 2);
        QCOMPARE(signature->stamps.first().boundary, QRectF(20, 20, 40, 40));
        // PageRef names page 2. The first page must be plain blue, and the log must show that no
        // stamp was rendered for it.
        QImage first = renderScene(scene);
        QVERIFY(isColour(pixelAtMm(first, 40, 40), 0, 0, 255));
        QVERIFY(!log.contains("渲染印章"));
        scene.nextPage();
        const QImage second = renderScene(scene);
        QVERIFY(isColour(pixelAtMm(second, 40, 40), 220, 0, 0)); // the disc above the blue page
        QVERIFY(isColour(pixelAtMm(second, 21, 21), 0, 0, 255)); // the seal's transparency shows the page
        // itemAt gives the topmost item at the point, so this is the stamp only if it lies above
        // the page's content.
        QGraphicsItem *stamp = scene.itemAt(QPointF(mmToPx(40), mmToPx(40)), QTransform());
        QVERIFY(stamp);
        QCOMPARE(stamp->zValue(), 1000.0);
        // The tool tip tells the user that the seal has not been verified; drawing it says nothing
        // about whether the signature holds.
        QCOMPARE(stamp->toolTip(), QString("签章未验证"));
        QVERIFY(log.contains("签章未验证"));
        QVERIFY(log.contains("渲染印章: 签名ID="));
        // The seal's package was unpacked for the picture only.
        QCOMPARE(cacheFolders("ofd_seal_temp_").size(), sealFolders);
    }

    // None of these values yields a seal picture. The page must load and show its own content all
    // the same, with the failure left to the log.
    void signatureValuesWithoutStamps_data()
    {
        QTest::addColumn<QByteArray>("value");
        QByteArray png = fileBytes(path("red.png"));
        QTest::newRow("plain png") << png;
        QTest::newRow("empty") << QByteArray();
        // 300 bytes are above the length from which sealSearch expects an OCTET STRING to be
        // searched, so this row is about content without a package and not about one too short.
        QTest::newRow("der without a package") << derSealValue(QByteArray(300, 'x'));
        // The bytes PK 5 6 open a ZIP's end record. Cutting there leaves the entries in place but
        // no directory end, so a package is found in the value and then cannot be opened.
        QByteArray cut = m_sealPackage.left(m_sealPackage.lastIndexOf("PK\x05\x06"));
        QTest::newRow("no end record") << derSealValue(cut);
    }
    void signatureValuesWithoutStamps()
    {
        QFETCH(QByteArray, value);
        LogCapture log;
        OfdGraphicsScene scene;
        QVERIFY(scene.loadFile(zipped("unstamped.ofd", signedPackage(value))));
        scene.nextPage();
        QVERIFY(isColour(pixelAtMm(renderScene(scene), 40, 40), 0, 0, 255));
        QVERIFY(log.contains("印章渲染失败: 签名ID="));
    }

    void sealSearch()
    {
        // No end record: from the local header to the end of the searched range.
        const QByteArray cut = m_sealPackage.left(m_sealPackage.lastIndexOf("PK\x05\x06"));
        const QByteArray value = derSealValue(cut);
        QCOMPARE(OfdFile::findSealPackage(value, 0, value.size()), cut);
        // The whole package, its end record included.
        const QByteArray whole = derSealValue(m_sealPackage);
        QCOMPARE(OfdFile::findSealPackage(whole, 0, whole.size()), m_sealPackage);
        // A narrow range near the start does not hold the package, although the data around it
        // does.
        QCOMPARE(OfdFile::findSealPackage(whole, 10, 20), QByteArray());

        // OCTET STRINGs of 100 bytes are not searched, of 101 bytes they are.
        for (int length : {100, 101}) {
            // The bytes after the value keep the OCTET STRING's end apart from the end of the
            // data, so the range recorded is that of the string.
            const QByteArray data = derSealValue(QByteArray(length, 'y')) + QByteArray(20, 'z');
            OfdSealSearch search;
            QVERIFY(OfdFile::findSealPackage(data, 0, data.size(), search).isEmpty());
            const int header = length < 0x80 ? 2 : 3;
            // Where the string's content begins: after the outer tag, the outer length and the
            // inner header. For 101 bytes the outer length is 103 and takes one byte, so the range
            // is 4, 101.
            const int at = 1 + derLength(length + header).size() + header;
            QCOMPARE(search.searched.contains(qMakePair(at, length)), length == 101);
        }

        // Nested OCTET STRINGs that all reach the end: each range is searched once.
        QByteArray nested(1, 0x30);
        const int size = 250;
        // The outer SEQUENCE takes one tag byte and two length bytes, which leaves 247 for its
        // content and makes 250 in all.
        nested += derLength(size - 3);
        // Each round opens one more OCTET STRING that runs to about the end of the data. The
        // headers take three bytes and, once the length fits in one byte, two, which makes 52
        // strings. The loop stops with the innermost at 103 bytes, still long enough to be
        // searched.
        while (nested.size() + 3 < size - 101)
            nested += QByteArray(1, 0x04) + derLength(size - nested.size() - 3).right(2);
        nested += QByteArray(size - nested.size(), 'n');
        QCOMPARE(nested.size(), size);
        OfdSealSearch search;
        QVERIFY(OfdFile::findSealPackage(nested, 0, nested.size(), search).isEmpty());
        // The bound leaves room for one range per string and a few more, but not for a list that
        // grows with every way of reaching a range.
        QVERIFY2(search.searched.size() < 60, qPrintable(QString::number(search.searched.size())));
    }

    // A seal package with stamps of its own draws none of them, so one that carries itself ends.
    void sealPackagesDrawNoStampsOfTheirOwn()
    {
        // The inner stamp would cover its whole page with the red disc, so drawing it would turn
        // the probed point red.
        const QString inner = zipped("inner.ofd", signedPackage(derSealValue(m_sealPackage), 1, "0 0 100 100"));
        const QString outer = zipped("outer.ofd", signedPackage(derSealValue(fileBytes(inner))));
        const int before = cacheFolders("ofd_seal_temp_").size();
        LogCapture log;
        OfdGraphicsScene scene;
        QVERIFY(scene.loadFile(outer));
        // The outer package's stamp stands on its second page.
        scene.nextPage();
        // One stamp drawn, the outer one: the inner package's scene drew none of its own.
        QCOMPARE(log.lines().filter("渲染印章: 签名ID=").size(), 1);
        QCOMPARE(cacheFolders("ofd_seal_temp_").size(), before);
        // The inner package's first page is blue and stands where the stamp is.
        QVERIFY(isColour(pixelAtMm(renderScene(scene), 40, 40), 0, 0, 255));
    }

    void stampAnnotations()
    {
        Entries entries = signedPackage(derSealValue(m_sealPackage));
        // The last entry but one is Signature.xml. The annotations have, in turn, three numbers,
        // two spaces in a row, no PageRef and no width; the empty last argument leaves out the
        // location of the signature value.
        entries[entries.size() - 2].second = signatureXml(
            "<ofd:StampAnnot ID=\"1\" PageRef=\"1\" Boundary=\"1 2 3\"/>"
            "<ofd:StampAnnot ID=\"2\" PageRef=\"1\" Boundary=\"1  2 3 4\"/><ofd:StampAnnot ID=\"3\" Boundary=\"1 1 1 1\"/>"
            "<ofd:StampAnnot ID=\"4\" PageRef=\"1\" Boundary=\"5 5 0 5\"/>",
            QString());
        OfdFile file;
        QVERIFY(file.open(zipped("stamps.ofd", entries)));
        QCOMPARE(file.signatures().size(), 1); // the entry without BaseLoc makes none
        const QList<OfdStampAnnot> stamps = file.signatures().first()->stamps;
        // An annotation with a faulty boundary is kept in the list with a null rectangle, so the
        // positions match the order in the file.
        QCOMPARE(stamps.size(), 4);
        QVERIFY(stamps.at(0).boundary.isNull());
        QCOMPARE(stamps.at(1).boundary, QRectF(1, 2, 3, 4));
        // Without a PageRef the page is 0, which is none of the page IDs in this package.
        QCOMPARE(stamps.at(2).pageRef, 0);
        QVERIFY(file.signatures().first()->signedValuePath.isEmpty());
        // An empty path, as in the signature just read, gives a null image.
        QVERIFY(OfdFile::loadSealImage(QString(), QSizeF(10, 10)).isNull());
    }

    // ------------------------------------------------------------ packages

    void packageFields()
    {
        Entries entries = package({contentXml("")});
        // Two bodies spell their elements differently, one without a prefix and one with a prefix
        // that is never declared, so elements must be recognised by their local names. The first
        // names a document that the package does not hold.
        entries[0].second = "<OFD Version=\"1.1\" DocType=\"OFD\"><DocBody><DocInfo><DocID>one</DocID></DocInfo>"
                            "<DocRoot>Doc_9/Document.xml</DocRoot></DocBody><x:DocBody><x:DocInfo><x:DocID>two</x:DocID>"
                            "<x:Author>作者</x:Author></x:DocInfo><x:DocRoot>Doc_0/Document.xml</x:DocRoot></x:DocBody></OFD>";
        OfdFile file;
        QVERIFY(file.open(zipped("fields.ofd", entries)));
        QCOMPARE(file.version(), QString("1.1"));
        QCOMPARE(file.docType(), QString("OFD"));
        QCOMPARE(file.docId(), QString("two"));
        QCOMPARE(file.author(), QString("作者"));
        QCOMPARE(file.docRoot(), QString("Doc_0/Document.xml")); // the last DocBody's
        QVERIFY(file.document(0));
        QCOMPARE(file.document(0)->pageCount(), 1);
        // The body with the missing Doc_9 takes up no index: the document that exists is number 0
        // and there is no second one.
        QVERIFY(!file.document(1));
        QVERIFY(file.tempDir().startsWith(OfdFile::cacheDir() + "/ofd_temp_"));
        // The prefix is followed by 32 characters that set this folder apart from others.
        QCOMPARE(QFileInfo(file.tempDir()).fileName().size(), QString("ofd_temp_").size() + 32);
        // Every open has a folder of its own.
        OfdFile again;
        QVERIFY(again.open(path("fields.ofd")));
        QVERIFY(again.tempDir() != file.tempDir());
        QVERIFY(cacheFolders("ofd_temp_").size() >= 2);
    }

    void badPackages_data()
    {
        QTest::addColumn<Entries>("entries"); // empty: the file is not a zip
        // Whether OfdFile::open accepts the package. An archive with a well-formed OFD.xml opens
        // even if it leads to no document; the scene refuses all of these rows.
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("logged");
        QTest::newRow("not a zip") << Entries{} << false << "无法读取ZIP文件";
        QTest::newRow("no OFD.xml") << Entries{{"Doc_0/Document.xml", documentXml({1})}} << false << "无法读取OFD.xml";
        QTest::newRow("malformed OFD.xml") << Entries{{"OFD.xml", "<ofd:OFD><ofd:DocBody><ofd:DocRoot>a</ofd:DocBody>"}}
                                           << false << "XML解析错误";
        QTest::newRow("element in DocRoot") << Entries{{"OFD.xml", "<OFD><DocBody><DocRoot>a<b/></DocRoot></DocBody></OFD>"}}
                                            << false << "XML解析错误";
        QTest::newRow("no DocRoot") << Entries{{"OFD.xml", "<OFD><DocBody/></OFD>"}} << true
                                    << "Failed to get document from OFD file";
        QTest::newRow("DocRoot missing") << Entries{{"OFD.xml", ofdXml("Doc_5/Document.xml")}} << true
                                         << "Failed to get document from OFD file";
        // The path climbs out of the unpacked package, so it must count as no document.
        QTest::newRow("DocRoot outside") << Entries{{"OFD.xml", ofdXml("../../Doc_0/Document.xml")}} << true
                                         << "Failed to get document from OFD file";
        // Its entries all share one stream of data (makeOverlappingBomb).
        QTest::newRow("zip bomb") << Entries{{"OFD.xml", ofdXml()}, {"Doc_0/Res/zeros.bin", QByteArray(64 << 20, '\0')}}
                                  << false << "无法读取ZIP文件";
    }
    void badPackages()
    {
        QFETCH(Entries, entries);
        QFETCH(bool, opens);
        QFETCH(QString, logged);
        const QString file = path("bad.ofd");
        if (entries.isEmpty())
            QVERIFY(writeBytes(file, "plain text, not a package"));
        else
            QVERIFY(makeZip(file, entries));
        // The bomb is made from the ordinary archive just written, so the file has to exist by
        // then.
        if (QByteArray(QTest::currentDataTag()) == "zip bomb")
            QVERIFY(makeOverlappingBomb(file, "Doc_0/Res/zeros.bin", 40));
        // Even the bomb is below 1 MiB on disk, so the size of the file gives no hint of what it
        // would unpack to.
        QVERIFY(QFileInfo(file).size() < (1 << 20));
        OfdFile reader;
        QCOMPARE(reader.open(file), opens);
        QVERIFY(!reader.document(0));
        // Starts after the reader's attempt, so the message looked for comes from the scene's
        // load.
        LogCapture log;
        OfdGraphicsScene scene;
        QVERIFY(!scene.loadFile(file));
        QVERIFY2(log.contains(logged), qPrintable(log.lines().join('\n')));
        QCOMPARE(scene.pageCount(), 0);
        QCOMPARE(scene.items().size(), 0);
        // For the bomb, this shows that the big entry was not left behind in the package's folder.
        QVERIFY(!QFile::exists(reader.tempDir() + "/Doc_0/Res/zeros.bin"));
    }

    // Entries that lead out of the package are not extracted; the rest of it is shown.
    void entriesLeadingOutWriteNothingOutside_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("outside"); // relative to the cache folder, or absolute
        // A package is unpacked into a folder directly inside the cache, so one step up lands in
        // the cache folder. In the next row Doc_0 takes up the first step, and the other two lead
        // to the folder above the cache.
        QTest::newRow("parent") << "../escaped.txt" << "escaped.txt";
        QTest::newRow("deeper") << "Doc_0/../../../escaped2.txt" << "../escaped2.txt";
        QTest::newRow("absolute") << path("absolute.txt") << path("absolute.txt");
    }
    void entriesLeadingOutWriteNothingOutside()
    {
        QFETCH(QString, name);
        QFETCH(QString, outside);
        Entries entries = package({contentXml("")});
        // Placed right after OFD.xml and before the other parts, so the page shows up only if
        // unpacking goes on past the refused entry.
        entries.insert(1, qMakePair(name, QByteArray("planted")));
        const QString target = QDir::isAbsolutePath(outside) ? outside : OfdFile::cacheDir() + "/" + outside;
        LogCapture log;
        OfdGraphicsScene scene;
        QVERIFY(scene.loadFile(zipped("hostile.ofd", entries)));
        QCOMPARE(scene.pageCount(), 1);
        // The target may itself contain "..", which is resolved first so that the check looks at
        // the place the entry would have reached.
        QVERIFY(!QFile::exists(QDir::cleanPath(target)));
        QVERIFY(log.contains("跳过包外路径的条目："));
    }
};

// The .moc file is included below because a class with Q_OBJECT is defined in this source file;
// its generated code needs the class definition above it.
OFD_TEST_MAIN(TestOfdViewer)
#include "tst_ofdviewer.moc"
