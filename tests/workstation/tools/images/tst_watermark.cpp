// The watermark renderer, the QR and barcode symbols (decoded by zbarimg) and the watermark dialog.
#include "barcodegenerator.h"
#include "testprompter.h"
#include "uihelper.h"
#include "watermarktool.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>
#include <vector>

namespace {

// The renderer and the reference drawings must use one and the same family, since the tests
// compare their pixels for equality; a different fallback on either side would already fail them.
const QString kFont = QStringLiteral("Noto Sans CJK SC");
// qRgb sets alpha to 255 and QImage::pixel returns the full ARGB value, so comparing with these
// constants also checks that the pixel is opaque.
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kRed = qRgb(255, 0, 0);

// The fill is needed because a QImage made from a size alone has undefined pixels.
QImage page(int w, int h, QRgb colour = kWhite)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// The smallest rectangle holding every pixel that differs from background.
QRect inkBox(const QImage &image, QRgb background)
{
    // Starts as a null rectangle, and uniting that with a pixel's rectangle gives just that pixel.
    // An image without any ink therefore returns a null rectangle.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Types are 0 for text, 1 for a picture, 2 for a QR symbol and 3 for a barcode. Full opacity and
// no turn leave the mark's colours unblended, so tests can compare exact values. Fields not set
// here keep the defaults of WMParameter, and a test overrides those it depends on.
WMParameter opaque(int type)
{
    WMParameter p;
    p.type = type;
    p.opacity = 255;
    p.rotation = 0;
    p.fontFamily = kFont;
    return p;
}

// A tiled text (type 0) or QR mark (type 2) as drawing each copy by itself puts it on the page: the
// text with drawText, the symbol with drawImage, each turned about its rectangle's centre.
QImage eachCopyDrawn(const QImage &blank, const WMParameter &p, int *copies)
{
    QImage drawn = blank;
    // The longer side of the page is the base for the font size, the symbol size and the spacing,
    // whichever way the page lies.
    const int L = std::max(blank.width(), blank.height());
    // Only qrcodeW is read for a symbol, so callers must keep qrcodeW and qrcodeH equal for this
    // reference to hold.
    const int size = p.type == 0 ? p.fontSize : p.qrcodeW;
    QFont font(p.fontFamily);
    // Integer arithmetic, as in the expected sizes of the tests: L = 1400 and size 5 give 1400 * 5
    // / 100 = 70 pixels.
    font.setPixelSize(L * size / 100);
    QString error;
    const QImage symbol = WatermarkTool::getQrCodeImage(p.qrcode, error)
                              .scaled(L * size / 100, L * size / 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The text is measured against the image it will be drawn on, because font metrics depend on
    // the device. The 10000-pixel rectangle leaves the lines room, so that they break at the
    // newlines and not at a width limit.
    const QSize mark = p.type == 0 ? QFontMetrics(font, &drawn)
                                         .boundingRect(QRect(0, 0, 10000, 10000), Qt::TextWordWrap, p.text)
                                         .size()
                                   : symbol.size();
    // The rectangle is laid around the origin so that the rotation turns it about its middle. The
    // halves are truncated: an odd width of 141 starts at -70, an even one of 140 also at -70.
    const QRect copy(-(mark.width() / 2), -(mark.height() / 2), mark.width(), mark.height());
    const int step = L * p.space / 100;
    QPainter painter(&drawn);
    painter.setOpacity(p.opacity / 255.0);
    painter.setPen(QColor(p.textColor));
    painter.setFont(font);
    *copies = 0;
    // Rows start one mark width above the page and run to one mark width below it, because a
    // turned copy reaches beyond its upright rectangle. For a 140-pixel symbol with a step of 70
    // on a 1000 x 1400 page the tops are -140, 70, 280 and so on to 1540, and the lefts 0, 210,
    // 420, 630 and 840: 45 copies.
    for (int top = -mark.width(); top <= blank.height() + mark.width(); top += mark.height() + step) {
        for (int left = 0; left <= blank.width(); left += mark.width() + step) {
            // QRect::center is an integer point. For a 140-pixel mark at left 0 it is 139 / 2 =
            // 69, so the copy drawn from -70 begins at -1. Using the exact centre would shift
            // copies with even sides and break the pixel comparison.
            painter.translate(QPointF(QRect(QPoint(left, top), mark).center()));
            // QPainter turns clockwise for positive angles because y grows downwards; the minus
            // sign makes the mark's rotation counter-clockwise.
            painter.rotate(-p.rotation);
            if (p.type == 0)
                painter.drawText(copy, Qt::AlignLeft | Qt::AlignTop, p.text);
            else
                painter.drawImage(copy, symbol);
            // Without the reset the next translate would be added to this copy's place and turn.
            painter.resetTransform();
            ++*copies;
        }
    }
    return drawn;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase once before the
// others. A slot ending in _data supplies the rows for the slot of the same name, which then runs
// once per row and reads them with QFETCH.
class TestWatermark : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void geometry_data();
    void geometry();
    void untouchedImages_data();
    void untouchedImages();
    void rotationTurnsCounterClockwise();
    void negativeSpaceEnds();
    void textFontSize();
    void textCopiesAreDrawTextsPixels_data();
    void textCopiesAreDrawTextsPixels();
    void tiledCopiesAreEachCopysPixels_data();
    void tiledCopiesAreEachCopysPixels();
    void keptTilesFollowTheMarkAndThePage_data();
    void keptTilesFollowTheMarkAndThePage();
    void qrSymbols_data();
    void qrSymbols();
    void qrStretches();
    void code128();
    void ean13();
    void barcodeFailures_data();
    void barcodeFailures();
    void stampedSymbolsDecode();
    void threadsDrawTheGuiThreadsPixels();
    void dialogControlsWriteFields();
    void dialogColourAndPicture();
    void dialogSeedingKeepsUnequalScale();
    void dialogDrawsNothingForEmptyContent();

private:
    QString decode(const QImage &symbol, int pad);
    // Holds the two generated pictures and the symbol.png that decode overwrites on each call. The
    // directory is deleted together with the test object.
    QTemporaryDir m_dir;
    QString m_mark;     // 300 x 100, red
    QString m_halves;   // 300 x 100, left half red, right half blue
};

void TestWatermark::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A failure here stops the whole run with a clear reason. Without the check a missing zbarimg
    // would only show up as empty strings from decode.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty(), "zbar-tools missing");
    m_mark = m_dir.filePath(QStringLiteral("mark.png"));
    m_halves = m_dir.filePath(QStringLiteral("halves.png"));
    // The PNG24 prefix makes ImageMagick write plain RGB instead of picking a palette for a
    // one-colour picture. execute returns a negative number if the program cannot be started, so
    // comparing with 0 catches that as well as a failed conversion.
    QCOMPARE(QProcess::execute(QStringLiteral("convert"),
                               {QStringLiteral("-size"), QStringLiteral("300x100"), QStringLiteral("xc:red"),
                                QStringLiteral("PNG24:") + m_mark}), 0);
    // The +append option joins the two 150-pixel squares of colour from left to right, which gives
    // the 300 x 100 picture with red on the left.
    QCOMPARE(QProcess::execute(QStringLiteral("convert"),
                               {QStringLiteral("-size"), QStringLiteral("150x100"), QStringLiteral("xc:red"),
                                QStringLiteral("-size"), QStringLiteral("150x100"), QStringLiteral("xc:blue"),
                                QStringLiteral("+append"), QStringLiteral("PNG24:") + m_halves}), 0);
}

// Puts the symbol on a white page with pad pixels on each side, saves it and returns what zbarimg
// reads from it. The border supplies the quiet zone a reader needs around a symbol; callers pass 0
// when the image already has white around the symbol. A symbol that cannot be read yields an empty
// string.
QString TestWatermark::decode(const QImage &symbol, int pad)
{
    QImage padded = page(symbol.width() + 2 * pad, symbol.height() + 2 * pad);
    // The temporary painter is destroyed at the end of this statement, so the drawing is finished
    // before the image is saved.
    QPainter(&padded).drawImage(pad, pad, symbol);
    const QString path = m_dir.filePath(QStringLiteral("symbol.png"));
    // Returning here keeps zbarimg from reading the symbol.png left by an earlier call, which
    // could pass as this symbol's text.
    if (!padded.save(path))
        return QStringLiteral("<not saved>");
    QProcess zbar;
    // Binary: the symbol's own bytes (UTF-8), not zbar's guess at their character set.
    zbar.start(QStringLiteral("zbarimg"),
               {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sbinary"), path});
    // Waits without a time limit of its own, so the output is complete when it is read.
    zbar.waitForFinished(-1);
    // Trimming drops the line end printed after the text. Texts that begin or end with white space
    // can therefore not be compared through this function.
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// A 300 x 100 red picture, opaque and upright, on a white page 1000 x 600 (L = 1000).
void TestWatermark::geometry_data()
{
    // Distribution 0 tiles the mark over the page, 1 puts a single copy centred at the margins.
    QTest::addColumn<int>("fenbu");
    QTest::addColumn<int>("space");
    QTest::addColumn<int>("marginH");
    QTest::addColumn<QVector<QPoint>>("red");
    QTest::addColumn<QVector<QPoint>>("white");
    // The exact bounds of everything drawn. The points show the copies and the gaps between them,
    // this rectangle shows that nothing lies outside.
    QTest::addColumn<QRect>("ink");
    // step 100: copies at x = 0, 400, 800; rows at y = -300, -100, 100, 300, 500 (h + step = 200).
    // Each copy is drawn about its rectangle's integer centre with the halves truncated, so a copy
    // whose rectangle has an even side lands one pixel up and left of it when the centre is positive.
    QTest::newRow("tiled, step 100") << 0 << 10 << 50
        << QVector<QPoint>{{0, 150}, {298, 150}, {399, 150}, {698, 150}, {799, 198}, {999, 99}, {0, 350}, {800, 598}}
        << QVector<QPoint>{{299, 150}, {398, 150}, {699, 150}, {798, 150}, {0, 0}, {0, 98}, {0, 250}, {500, 450}}
        << QRect(0, 99, 1000, 500);
    QTest::newRow("tiled, space 0 touches") << 0 << 0 << 50 << QVector<QPoint>{{0, 0}, {999, 599}, {300, 300}}
        << QVector<QPoint>{} << QRect(0, 0, 1000, 600);
    // The centre is at 50 percent of 1000, x = 500, and the 300-pixel copy starts at 500 - 150 =
    // 350 and ends at 649. Vertically it runs from 300 - 50 = 250 to 349.
    QTest::newRow("single centred") << 1 << 10 << 50 << QVector<QPoint>{{350, 250}, {649, 349}}
        << QVector<QPoint>{{349, 300}, {650, 300}, {500, 249}, {500, 350}} << QRect(350, 250, 300, 100);
    // Margin 0 puts the centre of the copy on the left edge: it spans x = -150 to 149 and only its
    // right half is visible.
    QTest::newRow("single at the left edge") << 1 << 10 << 0 << QVector<QPoint>{{0, 300}, {149, 300}}
        << QVector<QPoint>{{150, 300}} << QRect(0, 250, 150, 100);
}

void TestWatermark::geometry()
{
    QFETCH(int, fenbu);
    QFETCH(int, space);
    QFETCH(int, marginH);
    QFETCH(QVector<QPoint>, red);
    QFETCH(QVector<QPoint>, white);
    QFETCH(QRect, ink);
    WMParameter p = opaque(1);
    p.imagePath = m_mark;
    p.fenbuType = fenbu;
    p.space = space;
    p.marginH = marginH;
    QImage image = page(1000, 600);
    WatermarkTool::drawWM(image, p);
    // Stamping works on the image in place and must change neither its size nor its pixel format.
    QCOMPARE(image.size(), QSize(1000, 600));
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    for (const QPoint &pt : red)
        QVERIFY2(image.pixel(pt) == kRed, qPrintable(QStringLiteral("not red at %1,%2").arg(pt.x()).arg(pt.y())));
    for (const QPoint &pt : white)
        QVERIFY2(image.pixel(pt) == kWhite, qPrintable(QStringLiteral("not white at %1,%2").arg(pt.x()).arg(pt.y())));
    QCOMPARE(inkBox(image, kWhite), ink);
}

void TestWatermark::untouchedImages_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("fenbu");
    QTest::addColumn<int>("opacity");
    // Types 4 and -1 lie just outside the range 0 to 3 on either side.
    QTest::newRow("type 4") << 4 << 0 << 255;
    QTest::newRow("type -1") << -1 << 0 << 255;
    // A valid type with a distribution that is neither 0 nor 1 has no place to be drawn at.
    QTest::newRow("fenbuType 2") << 1 << 2 << 255;
    QTest::newRow("opacity 0, picture") << 1 << 0 << 0;
    QTest::newRow("opacity 0, text") << 0 << 0 << 0;
}

void TestWatermark::untouchedImages()
{
    QFETCH(int, type);
    QFETCH(int, fenbu);
    QFETCH(int, opacity);
    WMParameter p = opaque(type);
    // The picture exists and would be visible, so in the picture rows only the setting under test
    // can keep the page unchanged.
    p.imagePath = m_mark;
    p.fenbuType = fenbu;
    p.opacity = opacity;
    QImage image = page(400, 300, qRgb(10, 120, 200));
    // The copy shares its pixels with image until drawWM writes to it; QImage then detaches, and
    // before keeps the old content.
    const QImage before = image;
    WatermarkTool::drawWM(image, p);
    QCOMPARE(image, before);
}

void TestWatermark::rotationTurnsCounterClockwise()
{
    WMParameter p = opaque(1);
    // The two ends need different colours: a plain red mark looks the same after a turn of 90 as
    // of 270 degrees.
    p.imagePath = m_halves;
    p.fenbuType = 1;
    p.rotation = 90;
    QImage image = page(1000, 600);
    WatermarkTool::drawWM(image, p);
    // The red left end has turned down, the blue right end up; the mark now stands 100 x 300.
    QCOMPARE(image.pixel(500, 400), kRed);
    QCOMPARE(image.pixel(500, 200), qRgb(0, 0, 255));
    const QRect ink = inkBox(image, kWhite);
    // Two pixels of tolerance, since the edges of a turned picture may fall between pixels.
    QVERIFY2(qAbs(ink.width() - 100) <= 2 && qAbs(ink.height() - 300) <= 2, qPrintable(QString::number(ink.width())));
}

void TestWatermark::negativeSpaceEnds()
{
    WMParameter p = opaque(1);
    p.imagePath = m_mark;
    // The step is 1000 * -50 / 100 = -500, so a copy's advance would be 300 - 500 = -200 across
    // and 100 - 500 = -400 down. A loop that added this to its position would move away from the
    // far edge and never finish.
    p.space = -50; // step -500: w + step and h + step are negative
    QImage image = page(1000, 600);
    WatermarkTool::drawWM(image, p); // returns at all
    // Besides returning, the renderer must still cover the page: both opposite corners are red.
    QCOMPARE(image.pixel(0, 0), kRed);
    QCOMPARE(image.pixel(999, 599), kRed);
}

void TestWatermark::textFontSize()
{
    WMParameter p = opaque(0);
    // This character is a single horizontal stroke, so the width of its ink is a direct measure of
    // the font size.
    p.text = QStringLiteral("一");
    p.fenbuType = 1;
    p.fontSize = 5;
    // The em of a 150-pixel font: the stroke of 一 spans most of it.
    QImage large = page(3000, 400);
    // L = 3000 here, and 3000 * 5 / 100 gives the 150 pixels that bound the ink from above.
    WatermarkTool::drawWM(large, p);
    const QRect ink = inkBox(large, kWhite);
    QVERIFY2(ink.width() > 120 && ink.width() <= 150, qPrintable(QString::number(ink.width())));
    // L = 15: 15 * 5 / 100 = 0, so the font keeps its default size instead of shrinking to nothing:
    // the stroke still runs across the 15-pixel page.
    QImage small = page(15, 15);
    WatermarkTool::drawWM(small, p);
    QVERIFY2(inkBox(small, kWhite).width() >= 10, qPrintable(QString::number(inkBox(small, kWhite).width())));
}

// Every size, script mix, turn and place of a text copy gives the pixels QPainter::drawText gives for
// it, though the renderer lays the text out once per page: glyph images below Qt's glyph cache limit
// (64 pixels), outlines above it.
void TestWatermark::textCopiesAreDrawTextsPixels_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<int>("marginH");
    QTest::addColumn<int>("marginV");
    // The resolution only matters when the font keeps a point size; a font set in pixels is the
    // same at 96 and 1200 dpi.
    QTest::addColumn<int>("dpi");
    const QString lines = QStringLiteral("档案馆\n内部资料 Archive");
    // L = 1400: size 4 is a 56-pixel font, 5 a 70-pixel one, 12 a 168-pixel one.
    QTest::newRow("56 px, upright") << lines << 4 << 0 << 50 << 50 << 96;
    QTest::newRow("56 px, 45 degrees") << lines << 4 << 45 << 30 << 60 << 96;
    // Together with the 56-pixel rows this lies on the other side of the 64-pixel limit, so the
    // same text is checked through both ways of drawing glyphs.
    QTest::newRow("70 px, upright") << lines << 5 << 0 << 50 << 50 << 96;
    QTest::newRow("70 px, 45 degrees") << lines << 5 << 45 << 50 << 50 << 96;
    QTest::newRow("70 px, 30 degrees, off centre") << lines << 5 << 30 << 37 << 71 << 96;
    QTest::newRow("168 px, 90 degrees") << lines << 12 << 90 << 50 << 50 << 96;
    // The centre lies at 95 percent of 1400, y = 1330, only 70 pixels above the bottom edge, so
    // part of the text is cut off.
    QTest::newRow("168 px, 333 degrees, cut at the bottom") << lines << 12 << 333 << 10 << 95 << 96;
    // Latin, Arabic, Thai and Chinese in one line mix writing directions and need shaping, so a
    // layout that placed characters one by one would differ from drawText. Size 2 is 1400 * 2 /
    // 100 = 28 pixels.
    QTest::newRow("mixed scripts, 28 px") << QStringLiteral("Vol 12 مرحبا ไทย 卷") << 2 << 75 << 50 << 50 << 96;
    QTest::newRow("mixed scripts, 100 px") << QStringLiteral("Vol 12 مرحبا ไทย 卷") << 7 << 15 << 50 << 50 << 96;
    // Double spaces, leading spaces and the empty middle line must keep their width and height, or
    // the letters around them would move.
    QTest::newRow("spaces and an empty line") << QStringLiteral("a  b\n\n  c") << 9 << 60 << 50 << 50 << 96;
    // Size 0: the font keeps its default point size, 200 pixels on a 1200-dpi page.
    QTest::newRow("default size at 1200 dpi") << QStringLiteral("水印 A") << 0 << 45 << 50 << 50 << 1200;
}

void TestWatermark::textCopiesAreDrawTextsPixels()
{
    QFETCH(QString, text);
    QFETCH(int, fontSize);
    QFETCH(int, rotation);
    QFETCH(int, marginH);
    QFETCH(int, marginV);
    QFETCH(int, dpi);
    QImage stamped = page(1000, 1400, qRgb(245, 240, 225));
    // QImage stores dots per metre and an inch is 0.0254 m: 96 dpi becomes 3780, 1200 dpi becomes
    // 47244.
    stamped.setDotsPerMeterX(qRound(dpi / 0.0254));
    stamped.setDotsPerMeterY(qRound(dpi / 0.0254));
    // The copy is made after the resolution is set, so that both pages give the same size to a
    // font measured in points.
    QImage drawn = stamped;
    WMParameter p = opaque(0);
    p.text = text;
    p.fontSize = fontSize;
    p.rotation = rotation;
    // A half-transparent mark on a tinted page makes the blending part of the comparison; an
    // opaque one would hide errors where glyphs or edges are painted twice.
    p.opacity = 160;
    p.textColor = QStringLiteral("#2050a0");
    p.fenbuType = 1;
    p.marginH = marginH;
    p.marginV = marginV;
    WatermarkTool::drawWM(stamped, p);

    QFont font(kFont);
    // Size 0 gives 0 pixels, which setPixelSize does not accept. Leaving the font alone keeps its
    // default point size, the behaviour expected of the renderer.
    if (1400 * fontSize / 100 >= 1)
        font.setPixelSize(1400 * fontSize / 100);
    const QSize size = QFontMetrics(font, &drawn).boundingRect(QRect(0, 0, 10000, 10000), Qt::TextWordWrap, text).size();
    QRect r(QPoint(0, 0), size);
    // The margins are percentages of the page's own width and height, unlike the font size, which
    // follows the longer side. Margins 37 and 71 put the centre at (370, 994).
    r.moveCenter(QPoint(marginH * 1000 / 100, marginV * 1400 / 100));
    QPainter painter(&drawn);
    painter.setOpacity(160 / 255.0);
    // The integer centre is read back from the rectangle instead of using the margin point
    // directly, so that rounding matches the renderer's to the pixel.
    painter.translate(QPointF(r.center()));
    painter.rotate(-rotation);
    painter.setPen(QColor(p.textColor));
    painter.setFont(font);
    painter.drawText(QRect(-(size.width() / 2), -(size.height() / 2), size.width(), size.height()),
                     Qt::AlignLeft | Qt::AlignTop, text);
    painter.end();
    // Guards the comparison below: if neither drawing left a mark, two blank pages would be equal.
    QVERIFY(drawn != page(1000, 1400, qRgb(245, 240, 225)));
    QCOMPARE(stamped, drawn);
}

// A tiled mark whose copies are put from one drawn copy (outlined text at any turn, a symbol at a
// quarter turn) has the pixels of drawing every copy in its place, in order, on either kind of page:
// copies that overlap (space 0) and copies cut off at the edges included.
void TestWatermark::tiledCopiesAreEachCopysPixels_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("rotation");
    // Percent of the longer side like the size: space 5 is a gap of 70 pixels, 3 one of 42.
    QTest::addColumn<int>("space");
    QTest::addColumn<int>("format");
    // Both formats occur among the rows because blending a copy into a page depends on how its
    // pixels are stored.
    const int rgb = QImage::Format_RGB32;
    const int premultiplied = QImage::Format_ARGB32_Premultiplied;
    // L = 1400: size 5 is a 70-pixel font, 12 a 168-pixel one.
    QTest::newRow("70 px text, 45 degrees") << 0 << 5 << 45 << 5 << rgb;
    // Space 0 leaves no gap between the upright rectangles, so turned copies reach into each
    // other. At partial opacity the overlap is painted twice, and its pixels depend on blending
    // one copy after the other.
    QTest::newRow("70 px text, 30 degrees, overlapping") << 0 << 5 << 30 << 0 << premultiplied;
    QTest::newRow("168 px text, 333 degrees") << 0 << 12 << 333 << 3 << rgb;
    QTest::newRow("70 px text, upright") << 0 << 5 << 0 << 5 << premultiplied;
    QTest::newRow("QR, upright") << 2 << 10 << 0 << 5 << rgb;
    QTest::newRow("QR, 90 degrees, overlapping") << 2 << 10 << 90 << 0 << premultiplied;
    // Size 7 is a 98-pixel symbol and space 8 a gap of 112, so the copies stand 210 pixels apart.
    QTest::newRow("QR, 270 degrees") << 2 << 7 << 270 << 8 << rgb;
}

void TestWatermark::tiledCopiesAreEachCopysPixels()
{
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(int, rotation);
    QFETCH(int, space);
    QFETCH(int, format);
    const QImage blank = page(1000, 1400, qRgb(245, 240, 225)).convertToFormat(QImage::Format(format));
    WMParameter p = opaque(type);
    // Text and QR content are both set for each row; the type decides which one is drawn.
    p.text = QStringLiteral("档案馆\n内部资料 Archive");
    p.fontSize = size;
    p.textColor = QStringLiteral("#2050a0");
    p.qrcode = QStringLiteral("VORN-0001");
    // Both sides get the same value because eachCopyDrawn scales the symbol to a square from
    // qrcodeW alone.
    p.qrcodeW = p.qrcodeH = size;
    p.rotation = rotation;
    p.opacity = 160;
    p.space = space;
    QImage stamped = blank;
    WatermarkTool::drawWM(stamped, p);

    int copies = 0;
    const QImage drawn = eachCopyDrawn(blank, p, &copies);
    // More than four copies show that the row really tiles, and the next check that the reference
    // left a mark; otherwise equality would prove little.
    QVERIFY(copies > 4);
    QVERIFY(drawn != blank);
    QCOMPARE(stamped, drawn);
}

// A page stamped after another with a mark that differs in one setting, or on a page of another size
// or format, gets its own mark's pixels, not those of the tile kept from the page before; the kept
// tile still gives the first mark's pixels after that.
void TestWatermark::keptTilesFollowTheMarkAndThePage_data()
{
    QTest::addColumn<QString>("change");
    // Each name is both the row's tag and the key the test looks up to pick its change. A name
    // added here needs a branch there, or q stays equal to p and the row tests nothing new.
    for (const char *change : {"colour", "opacity", "rotation", "text", "font size", "space", "font", "page size",
                               "page format", "QR text", "QR size"})
        QTest::newRow(change) << QString::fromLatin1(change);
}

void TestWatermark::keptTilesFollowTheMarkAndThePage()
{
    QFETCH(QString, change);
    WMParameter p = opaque(0);
    p.text = QStringLiteral("档案馆 Archive");
    p.fontSize = 6; // 84 px on a 1400-pixel page: filled from outlines, put by tile
    p.textColor = QStringLiteral("#2050a0");
    p.opacity = 160;
    p.rotation = 45;
    p.space = 5;
    // The rows about the symbol start from a QR mark instead of text. The quarter turn matters, as
    // that is when a symbol's copies are put from a tile.
    if (change.startsWith(QLatin1String("QR"))) {
        p.type = 2;
        p.qrcode = QStringLiteral("VORN-0001");
        p.qrcodeW = p.qrcodeH = 10;
        p.rotation = 90;
    }
    const QImage blank = page(1000, 1400, qRgb(245, 240, 225)).convertToFormat(QImage::Format_RGB32);
    QImage first = blank;
    WatermarkTool::drawWM(first, p);

    // Starts as an exact copy, so the two marks differ in the one field changed below. In the page
    // rows the mark stays the same and only the other page differs; at 1500 pixels high, size 6
    // gives a 90-pixel font instead of 84.
    WMParameter q = p;
    QImage other = blank;
    if (change == QLatin1String("colour"))
        q.textColor = QStringLiteral("#a02050");
    else if (change == QLatin1String("opacity"))
        q.opacity = 200;
    else if (change == QLatin1String("rotation"))
        q.rotation = 30;
    else if (change == QLatin1String("text"))
        q.text = QStringLiteral("档案室 Archive");
    else if (change == QLatin1String("font size"))
        q.fontSize = 7;
    else if (change == QLatin1String("space"))
        q.space = 9;
    else if (change == QLatin1String("font"))
        q.fontFamily = QStringLiteral("DejaVu Sans");
    else if (change == QLatin1String("page size"))
        other = page(1000, 1500, qRgb(245, 240, 225)).convertToFormat(QImage::Format_RGB32);
    else if (change == QLatin1String("page format"))
        other = blank.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    else if (change == QLatin1String("QR text"))
        q.qrcode = QStringLiteral("VORN-0002");
    else if (change == QLatin1String("QR size"))
        q.qrcodeW = q.qrcodeH = 11;
    QImage second = other;
    WatermarkTool::drawWM(second, q);
    int copies = 0;
    // The reference is drawn afresh copy by copy and keeps nothing between calls, so a tile
    // wrongly reused from the first page shows up as a difference.
    QCOMPARE(second, eachCopyDrawn(other, q, &copies));
    QVERIFY(copies > 4);

    // Stamping the first mark again after the second checks the way back: a kept tile must not
    // have been altered or mistaken for the second mark's.
    QImage again = blank;
    WatermarkTool::drawWM(again, p);
    QCOMPARE(again, first);
    // Without this, first and again could agree with each other and still both be wrong.
    QCOMPARE(first, eachCopyDrawn(blank, p, &copies));
}

void TestWatermark::qrSymbols_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("latin") << QStringLiteral("VORN-0001");
    // Characters outside ASCII check that the text goes into the symbol as UTF-8, which is how
    // decode reads it back.
    QTest::newRow("chinese") << QStringLiteral("档案号 0001");
    QTest::newRow("longer") << QStringLiteral("https://archive.example/volume/2026/0042?page=17&box=3");
}

void TestWatermark::qrSymbols()
{
    QFETCH(QString, text);
    // A marker text instead of an empty string shows that a successful call does not write to
    // error at all.
    QString error = QStringLiteral("untouched");
    const QImage symbol = WatermarkTool::getQrCodeImage(text, error);
    QCOMPARE(error, QStringLiteral("untouched"));
    QCOMPARE(symbol.width(), symbol.height());
    QCOMPARE(symbol.width() % 10, 0);
    QVERIFY(symbol.width() >= 250);
    QCOMPARE(decode(symbol, 40), text);
    // Empty text gives a null image and still no message, so a caller has to test the image and
    // cannot rely on error.
    QVERIFY(WatermarkTool::getQrCodeImage(QString(), error).isNull());
    QCOMPARE(error, QStringLiteral("untouched"));
}

void TestWatermark::qrStretches()
{
    WMParameter p = opaque(2);
    p.qrcode = QStringLiteral("VORN");
    p.qrcodeW = 20;
    p.qrcodeH = 10;
    p.fenbuType = 1;
    // A grey page, because the symbol has black and white parts: on a white page inkBox would miss
    // the white ones and measure too small a rectangle.
    const QRgb grey = qRgb(128, 128, 128);
    QImage image = page(1000, 800, grey);
    WatermarkTool::drawWM(image, p);
    // Both sides are percentages of L = 1000: 20 gives 200 and 10 gives 100. Measured from the
    // page's own height of 800, the second would be 80.
    QCOMPARE(inkBox(image, grey).size(), QSize(200, 100));
}

void TestWatermark::code128()
{
    BarcodeGenerator generator;
    QString error;
    // Kind 0 is Code 128 and kind 1 is EAN-13.
    const QPixmap a = generator.render(QStringLiteral("A"), error, 0);
    // Start, one character and check value take 11 modules each and the stop 13: 3 * 11 + 13 = 46.
    QCOMPARE(generator.lastModules().size(), 46);
    // Each module is three pixels wide, with 32 pixels added: 46 * 3 + 32 = 170.
    QCOMPARE(a.size(), QSize(170, 182));
    // The first bar is centred on x = 16: three pixels wide, so 15..17.
    const QImage ai = a.toImage();
    QCOMPARE(ai.pixel(14, 91), kWhite);
    QCOMPARE(ai.pixel(15, 91), qRgb(0, 0, 0));
    QCOMPARE(ai.pixel(17, 91), qRgb(0, 0, 0));
    QCOMPARE(decode(ai, 40), QStringLiteral("A"));

    // The check value of AB12 is 19, the value of the character 3 (19 + 32).
    const QString ab12 = generator.encodeCode128(QStringLiteral("AB12"), error);
    // With start value 104 and the weights 1 to 4, AB12 sums to 104 + 33 + 2 * 34 + 3 * 17 + 4 *
    // 18 = 328, and 328 mod 103 = 19.
    const QString ab123 = generator.encodeCode128(QStringLiteral("AB123"), error);
    // The sixth group of 11 modules is the check value in the first symbol and the data character
    // 3 in the second. Equal patterns prove the check value without writing down a table.
    QCOMPARE(ab12.mid(11 * 5, 11), ab123.mid(11 * 5, 11));
    QCOMPARE(decode(generator.renderImage(QStringLiteral("AB12"), error, 0), 40), QStringLiteral("AB12"));

    // The text includes ! and ~, the first and last printable ASCII characters after the space,
    // and so the ends of the accepted range.
    const QString ten = QStringLiteral("Vorn~0042!");
    const QImage tenImage = generator.renderImage(ten, error, 0);
    // Ten characters plus start and check make 12 * 11 = 132 modules, and the stop adds 13. The
    // width follows as 145 * 3 + 32 = 467.
    QCOMPARE(generator.lastModules().size(), 145);
    QCOMPARE(tenImage.size(), QSize(467, 182));
    QCOMPARE(decode(tenImage, 40), ten);
    // Pixmap and image are the same drawing.
    QCOMPARE(generator.render(ten, error, 0).toImage().convertToFormat(QImage::Format_RGB32),
             tenImage.convertToFormat(QImage::Format_RGB32));
    // One string went through each call above, so a message from any of them would still be seen
    // here unless a later call cleared it.
    QCOMPARE(error, QString());
}

void TestWatermark::ean13()
{
    BarcodeGenerator generator;
    QString error;
    const QImage symbol = generator.renderImage(QStringLiteral("690123456789"), error, 1);
    // The thirteenth digit is computed. The digits in odd places sum to 26, those in even places
    // to 34, and 26 + 3 * 34 = 128 needs 2 to reach the next multiple of ten.
    QCOMPARE(generator.lastText(), QStringLiteral("6901234567892"));
    // The bars of an EAN-13 symbol take 95 modules; the remaining 18 of the 113 are added around
    // them. The picture is 113 * 3 + 4 = 343 pixels wide.
    QCOMPARE(generator.lastModules().size(), 113);
    QCOMPARE(symbol.size(), QSize(343, 194));
    QCOMPARE(decode(symbol, 20), QStringLiteral("6901234567892"));
    // The sum is 0 here, so the check digit must come out as 0; plain 10 minus the remainder would
    // give 10 and a fourteen-character text. The string is a variable because encodeEan13 appends
    // the digit to its argument.
    QString zeros = QStringLiteral("000000000000");
    QVERIFY(!generator.encodeEan13(zeros, error).isEmpty());
    QCOMPARE(zeros, QStringLiteral("0000000000000"));
    // Passes a fresh 12-digit text, since zeros now has 13 digits and would be refused.
    QCOMPARE(decode(generator.renderImage(QStringLiteral("000000000000"), error, 1), 20),
             QStringLiteral("0000000000000"));
}

void TestWatermark::barcodeFailures_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("space") << QStringLiteral("a b") << 0 << QStringLiteral("输入的内容含不可编码字符");
    // One character that can be encoded does not help: a single unsuitable one makes the whole
    // text fail.
    QTest::newRow("chinese") << QStringLiteral("档案A") << 0 << QStringLiteral("输入的内容含不可编码字符");
    QTest::newRow("empty") << QString() << 0 << QStringLiteral("请输入编号");
    QTest::newRow("11 digits") << QStringLiteral("12345678901") << 1 << QStringLiteral("请输入12位数字编号");
    // Thirteen digits are refused although a finished EAN-13 number has that many, because the
    // check digit is added by the generator.
    QTest::newRow("13 digits") << QStringLiteral("1234567890123") << 1 << QStringLiteral("请输入12位数字编号");
    // The length is right here, so the text gets past the length check and fails on the letter.
    QTest::newRow("a letter") << QStringLiteral("12345678901a") << 1 << QStringLiteral("输入的字符不应含有非数字符号");
    // An unknown kind returns a null pixmap without a message, so error keeps its old content.
    QTest::newRow("kind 2") << QStringLiteral("123") << 2 << QStringLiteral("untouched");
}

void TestWatermark::barcodeFailures()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QString, message);
    BarcodeGenerator generator;
    QString error = QStringLiteral("untouched");
    QVERIFY(generator.render(text, error, kind).isNull());
    QCOMPARE(error, message);
    // The barcode mark on a page is Code 128, so only the rows of kind 0 apply. A text such as
    // 12345678901 fails as EAN-13 but is valid in Code 128 and would be drawn.
    if (kind == 0) {
        WMParameter p = opaque(3);
        p.barcode = text;
        QImage image = page(300, 200);
        const QImage before = image;
        WatermarkTool::drawWM(image, p);
        QCOMPARE(image, before);
    }
}

// Stamped on a page, opaque and upright, each symbol still reads.
void TestWatermark::stampedSymbolsDecode()
{
    WMParameter qr = opaque(2);
    qr.qrcode = QStringLiteral("卷宗 A-17");
    qr.fenbuType = 1;
    // 1754 * 30 / 100 = 526 pixels a side, large enough to leave white page around the centred
    // symbol, so decode needs no padding.
    qr.qrcodeW = qr.qrcodeH = 30;
    QImage image = page(1240, 1754);
    WatermarkTool::drawWM(image, qr);
    QCOMPARE(decode(image, 0), qr.qrcode);

    WMParameter bar = opaque(3);
    bar.barcode = QStringLiteral("AB12");
    bar.fenbuType = 1;
    bar.barcodeW = 60;
    bar.barcodeH = 20;
    // A new page is needed: with the QR symbol still on it, zbarimg could report both texts.
    image = page(1240, 1754);
    WatermarkTool::drawWM(image, bar);
    QCOMPARE(decode(image, 0), bar.barcode);
}

void TestWatermark::threadsDrawTheGuiThreadsPixels()
{
    // One mark for each way of drawing: glyph images, outlines, a turned QR symbol and a turned
    // barcode. L is 877, so the first text has 877 * 6 / 100 = 52 pixels, below the 64-pixel
    // limit.
    QVector<WMParameter> kinds;
    WMParameter text = opaque(0);
    text.text = QStringLiteral("档案馆\n内部资料");
    text.fontSize = 6;
    text.opacity = 90;
    text.rotation = 45;
    text.textColor = QStringLiteral("#c03020");
    kinds << text;
    // A 105-pixel font, whose copies are filled from outlines.
    WMParameter large = text;
    large.fontSize = 12;
    large.rotation = 30;
    kinds << large;
    WMParameter qr = opaque(2);
    qr.qrcode = QStringLiteral("VORN-QR");
    qr.qrcodeW = qr.qrcodeH = 8;
    qr.opacity = 70;
    qr.rotation = 30;
    kinds << qr;
    WMParameter bar = opaque(3);
    bar.barcode = QStringLiteral("VOL-0042");
    bar.rotation = 15;
    bar.opacity = 100;
    kinds << bar;
    for (const WMParameter &p : kinds) {
        // Drawn first and on the main thread, which makes it the reference for the threads that
        // follow.
        QImage expected = page(620, 877, qRgb(240, 238, 230));
        WatermarkTool::drawWM(expected, p);
        // The eight pages start out sharing one pixel buffer. Each thread's first write detaches
        // its own image, so the threads do not write into common pixels.
        QVector<QImage> pages(8, page(620, 877, qRgb(240, 238, 230)));
        std::vector<std::thread> threads;
        // Each thread holds a reference to its element, so the vector must not be resized before
        // the threads are joined. The parameter is captured by value, giving each thread its own
        // object.
        for (QImage &image : pages)
            threads.emplace_back([&image, p] { WatermarkTool::drawWM(image, p); });
        // Every thread must be joined before the pages are compared, as the comparison reads what
        // they write, and before the vector of threads is destroyed, since destroying a joinable
        // std::thread ends the program.
        for (std::thread &thread : threads)
            thread.join();
        for (const QImage &image : pages)
            QCOMPARE(image, expected);
    }
}

void TestWatermark::dialogControlsWriteFields()
{
    const QImage source = page(400, 560, qRgb(200, 200, 200));
    WatermarkTool tool(source);
    WMParameter seed;
    seed.fontFamily = kFont;
    seed.text = QStringLiteral("样本");
    tool.setParameter(seed);
    QCOMPARE(tool.windowTitle(), QStringLiteral("添加水印"));
    // The dialog is never shown for these checks; the preview is brought up to date by this call,
    // and the controls are driven directly.
    tool.updatePixmap();
    const QImage seeded = tool.previewImage();
    // Shows that the seeded mark is visible, as the preview checks below need something that can
    // change.
    QVERIFY(seeded != source);

    // Controls are found by object name, and the match is case sensitive: the rotation box is
    // spinbox_rotation, with a small b. A wrong name gives a null pointer.
    auto spin = [&](const char *name) { return tool.findChild<QSpinBox *>(QLatin1String(name)); };
    auto slide = [&](const char *name) { return tool.findChild<QSlider *>(QLatin1String(name)); };
    // The member pointer lets one loop check a different field for each slider and box.
    struct Pair { const char *slider; const char *box; int WMParameter::*field; int value; };
    const Pair pairs[] = {
        {"horizontalSlider", "spinBox_fontsize", &WMParameter::fontSize, 17},
        {"slider_space", "spinBox_space", &WMParameter::space, 3},
        {"slider_opacity", "spinBox_opacity", &WMParameter::opacity, 222},
        {"slider_rotation", "spinbox_rotation", &WMParameter::rotation, 300},
        {"slider_leftMargin", "spinBox_leftMargin", &WMParameter::marginH, 20},
        {"slider_topMargin", "spinBox_topMargin", &WMParameter::marginV, 70},
    };
    for (const Pair &pair : pairs) {
        QVERIFY2(slide(pair.slider) && spin(pair.box), pair.box);
        const QImage before = tool.previewImage();
        // Checks both directions: moving the slider must update the box and the field, then
        // changing the box must update the slider and the field. The second value is one less,
        // because setting a control to the value it already has emits no change signal.
        slide(pair.slider)->setValue(pair.value);
        QCOMPARE(spin(pair.box)->value(), pair.value);
        QCOMPARE(tool.getParameter().*pair.field, pair.value);
        spin(pair.box)->setValue(pair.value - 1);
        QCOMPARE(slide(pair.slider)->value(), pair.value - 1);
        QCOMPARE(tool.getParameter().*pair.field, pair.value - 1);
        if (pair.field != &WMParameter::marginH && pair.field != &WMParameter::marginV)
            QVERIFY2(tool.previewImage() != before, pair.box); // tiled: the margins do not show
    }
    // These sizes have a box but no slider, so only the way from the box to the field is checked.
    const struct { const char *box; int WMParameter::*field; } boxes[] = {
        {"spinBox_rencode_w", &WMParameter::qrcodeW}, {"spinBox_rencode_h", &WMParameter::qrcodeH},
        {"spinBox_barcode_w", &WMParameter::barcodeW}, {"spinBox_barcode_h", &WMParameter::barcodeH}};
    for (const auto &b : boxes) {
        spin(b.box)->setValue(33);
        QCOMPARE(tool.getParameter().*(b.field), 33);
    }

    tool.findChild<QPlainTextEdit *>(QStringLiteral("textEdit_text"))->setPlainText(QStringLiteral("另"));
    QCOMPARE(tool.getParameter().text, QStringLiteral("另"));
    auto *type = tool.findChild<QComboBox *>(QStringLiteral("comboBox_type"));
    type->setCurrentIndex(2);
    QCOMPARE(tool.getParameter().type, 2);
    tool.findChild<QPlainTextEdit *>(QStringLiteral("textEdit_rencode"))->setPlainText(QStringLiteral("QR"));
    QCOMPARE(tool.getParameter().qrcode, QStringLiteral("QR"));
    type->setCurrentIndex(3);
    tool.findChild<QLineEdit *>(QStringLiteral("lineEdit_barcode"))->setText(QStringLiteral("B-1"));
    QCOMPARE(tool.getParameter().barcode, QStringLiteral("B-1"));
    tool.findChild<QComboBox *>(QStringLiteral("comboBox_distribution"))->setCurrentIndex(1);
    QCOMPARE(tool.getParameter().fenbuType, 1);

    // Cancel: the caller keeps its own parameter, the dialog hands back nothing.
    QTimer::singleShot(0, &tool, &QDialog::reject);
    // The zero timer fires only once exec runs its event loop, so the dialog is already open when
    // it is rejected. Queued after exec it would never be reached, because exec blocks until the
    // dialog closes.
    QCOMPARE(tool.exec(), int(QDialog::Rejected));
}

void TestWatermark::dialogColourAndPicture()
{
    // Stands in for the colour and file dialogs and replies with the answers queued beforehand, so
    // no click waits for a user. An answer therefore has to be queued before its click.
    UiHelper::TestPrompter prompter;
    WatermarkTool tool(page(300, 300));
    WMParameter seed;
    seed.fontFamily = kFont;
    tool.setParameter(seed);
    auto *colour = tool.findChild<QPushButton *>(QStringLiteral("btn_text_color"));
    prompter.answerColour(QColor(0x12, 0xAB, 0x34));
    colour->click();
    // The colour is stored as a lower-case #rrggbb name, whatever the case of the digits in the
    // source.
    QCOMPARE(tool.getParameter().textColor, QStringLiteral("#12ab34"));
    QCOMPARE(colour->styleSheet(), QStringLiteral("background-color:#12ab34"));
    // An invalid QColor is what a cancelled colour dialog returns; the earlier colour must stay.
    prompter.answerColour(QColor());
    colour->click();
    QCOMPARE(tool.getParameter().textColor, QStringLiteral("#12ab34"));
    // Both clicks must have asked. Without this count, a second click that did nothing would also
    // leave the colour unchanged and pass.
    QCOMPARE(prompter.prompts().size(), 2);

    prompter.answerPath(m_mark);
    tool.findChild<QPushButton *>(QStringLiteral("btn_select_img"))->click();
    QCOMPARE(tool.getParameter().imagePath, m_mark);
    QCOMPARE(tool.findChild<QLineEdit *>(QStringLiteral("lineEdit_image"))->text(), m_mark);
    // An empty path is what a cancelled file dialog returns, and the chosen picture stays.
    prompter.answerPath(QString());
    tool.findChild<QPushButton *>(QStringLiteral("btn_select_img"))->click();
    QCOMPARE(tool.getParameter().imagePath, m_mark);
    // No answer is left over, so each click on the picture button asked for a path too.
    QCOMPARE(prompter.unanswered(), 0);
}

void TestWatermark::dialogSeedingKeepsUnequalScale()
{
    WatermarkTool tool(page(200, 200));
    WMParameter seed;
    // The two scales differ on purpose: if the link between them acted while the controls are
    // being filled in, the second value would overwrite the first.
    seed.imageWidth = 150;
    seed.imageHeight = 300;
    tool.setParameter(seed);
    QCOMPARE(tool.getParameter().imageWidth, 150);
    QCOMPARE(tool.getParameter().imageHeight, 300);
    auto *x = tool.findChild<QSpinBox *>(QStringLiteral("spinBox_image_scale_x"));
    auto *y = tool.findChild<QSpinBox *>(QStringLiteral("spinBox_image_scale_y"));
    QCOMPARE(x->value(), 150);
    QCOMPARE(y->value(), 300);
    // With the link on, a change of one moves the other; off, they part.
    x->setValue(200);
    QCOMPARE(tool.getParameter().imageHeight, 200);
    tool.findChild<QPushButton *>(QStringLiteral("btn_image_scale_link"))->setChecked(false);
    y->setValue(400);
    QCOMPARE(tool.getParameter().imageWidth, 200);
    QCOMPARE(tool.getParameter().imageHeight, 400);
    // With the link off, the slider of the same axis still follows its box.
    QCOMPARE(tool.findChild<QSlider *>(QStringLiteral("slider_image_scale_y"))->value(), 400);
}

void TestWatermark::dialogDrawsNothingForEmptyContent()
{
    const QImage source = page(300, 300, qRgb(90, 90, 90));
    WatermarkTool tool(source);
    WMParameter seed;
    seed.fontFamily = kFont;
    // Cleared explicitly so that the check does not depend on the default text of WMParameter.
    seed.text.clear();
    tool.setParameter(seed);
    tool.updatePixmap();
    QCOMPARE(tool.previewImage(), source);
    seed.type = 1;
    // The directory exists but the file was never made, so loading fails and the preview must stay
    // equal to the page.
    seed.imagePath = m_dir.filePath(QStringLiteral("missing.png"));
    tool.setParameter(seed);
    tool.updatePixmap();
    QCOMPARE(tool.previewImage(), source);
    seed.type = 2;
    tool.setParameter(seed);
    tool.updatePixmap();
    QCOMPARE(tool.previewImage(), source);
    seed.type = 3;
    // Code 128 cannot encode this character, so there is no symbol to draw.
    seed.barcode = QStringLiteral("中");
    tool.setParameter(seed);
    tool.updatePixmap();
    QCOMPARE(tool.previewImage(), source);
}

// With the widget headers included, this main creates a QApplication, which the dialog, the
// pixmaps and the fonts need before any test runs.
QTEST_MAIN(TestWatermark)
#include "tst_watermark.moc"
