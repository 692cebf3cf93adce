// The barcode item and its zint painter: symbols read back by zbarimg, two-dimensional modules
// compared with zint's own bitmap, the designer's test value, rotation, zint's error text, bind
// and box borders, hiding when empty, and what is expanded in content and field values.
#include "barcodeitem.h"
#include "barcodesymbol.h"
#include "datasourcemanager.h"
#include "itempainting.h"
#include "scriptenginemanager.h"
#include "xmlreader.h"
#include "xmlwriter.h"

#include <QApplication>
#include <QJSEngine>
#include <QProcess>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

// zint.h defines BARCODE_BIND and BARCODE_BOX as macros: name the item's border types first.
namespace {
// Once zint.h is included, the preprocessor replaces BARCODE_BIND and BARCODE_BOX even behind the
// class scope, so code further down has to use these constants instead of the enumerators.
constexpr Tabulon::BarcodeItem::BorderType noBorder = Tabulon::BarcodeItem::BARCODE_DEFAULT;
constexpr Tabulon::BarcodeItem::BorderType bindBorder = Tabulon::BarcodeItem::BARCODE_BIND;
constexpr Tabulon::BarcodeItem::BorderType boxBorder = Tabulon::BarcodeItem::BARCODE_BOX;
} // namespace

#include <zint.h>

#include <memory>

using Tabulon::BarcodeItem;

namespace {

// Preview mode is the default because it draws the content itself; in design mode the item draws
// its test value instead. The size is in item units, and the tests below rely on the rendered
// picture having one pixel a unit.
std::unique_ptr<BarcodeItem> makeBarcode(BarcodeItem::BarcodeType type, const QString &content, QSizeF size,
                                         Tabulon::ItemMode mode = Tabulon::PreviewMode)
{
    auto item = std::make_unique<BarcodeItem>();
    item->setItemMode(mode);
    item->setBarcodeType(type);
    item->setContent(content);
    item->setSize(size);
    return item;
}

// Counts pixels whose colour value is not exactly equal, and answers -1 for pictures of different
// size. A caller that only sets an upper limit has to compare the sizes first, because -1 is below
// any such limit.
int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

// Splits at the middle of the grey scale, so an antialiased edge pixel counts for whichever side
// it is nearer to.
bool isDark(QRgb pixel) { return qGray(pixel) < 128; }

// One row with the column "code", handed to a manager as an outside model.
class CodeSource
{
public:
    // The header label is the name by which the tests reach the column, both through
    // setField("code") and through $D{rows.code}. The model takes over the new item and deletes
    // it.
    explicit CodeSource(const QString &value)
    {
        m_model.setHorizontalHeaderLabels({QStringLiteral("code")});
        m_model.appendRow(new QStandardItem(value));
    }
    // The manager gets the address of a member, so it must not delete the model, and this object
    // has to stay alive while items are expanded against the manager.
    void attach(Tabulon::DataSourceManager &manager) { manager.addModel(QStringLiteral("rows"), &m_model, false); }

private:
    QStandardItemModel m_model;
};

} // namespace

// The tests judge an item in three ways: by reading the picture back with an outside decoder, by
// comparing pixels with a reference, and by asking the item for its state. Slots with a _data
// partner run once for each row of its table.
class BarcodeItemTest : public QObject
{
    Q_OBJECT

private slots:
    // When initTestCase() fails, QtTest runs none of the test functions, so decode() can count on
    // a writable directory.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void readBackByZbar_data();
    void readBackByZbar();
    void modulesMatchZintBitmap_data();
    void modulesMatchZintBitmap();
    void designerShowsTestValue();
    void angle90RendersIntoTurnedRectangle();
    void unencodableTextDrawsZintError();
    void borders();
    void hideIfEmpty();
    void expansion_data();
    void expansion();
    void fieldValueIsNeverRunAsScript();
    void hexagonsAndCirclesArePainted_data();
    void hexagonsAndCirclesArePainted();
    void templateRoundTrip();

private:
    QString decode(const QImage &image);
    QTemporaryDir m_dir;
};

// Goes through a file because the decoder is a separate program. Failures come back as a text in
// angle brackets, which matches no expected value, so the QCOMPARE of the caller shows the reason.
// A picture without a readable symbol gives an empty string.
QString BarcodeItemTest::decode(const QImage &image)
{
    // The same file name serves each call; the next picture overwrites the last one, so calls must
    // follow one another and not overlap.
    const QString path = m_dir.filePath(QStringLiteral("symbol.png"));
    if (!image.save(path))
        return QStringLiteral("<not saved>");
    QProcess zbar;
    // Raw output leaves out the symbology name in front of the data, so the text can be compared
    // directly.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--nodbus"), QStringLiteral("-q"), QStringLiteral("--raw"), path});
    // This is also false when the program could not be started, for instance because it is not
    // installed.
    if (!zbar.waitForFinished(60000))
        return QStringLiteral("<zbarimg did not finish>");
    // Trimming takes off the line end printed after the data. It would also take off blanks at
    // either end of the encoded text, so test texts must not begin or end with one.
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

void BarcodeItemTest::readBackByZbar_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSizeF>("size");
    QTest::newRow("CODE128") << int(BarcodeItem::CODE128) << QStringLiteral("VORN-2026-0042") << QSizeF(400, 150);
    // This row needs the item, the symbol and the reader to agree on the character encoding, which
    // plain ASCII text would not show.
    QTest::newRow("QRCODE Chinese") << int(BarcodeItem::QRCODE) << QStringLiteral("档案A001") << QSizeF(300, 300);
    QTest::newRow("QRCODE ASCII") << int(BarcodeItem::QRCODE) << QStringLiteral("https://archive/A001?page=7")
                                  << QSizeF(300, 300);
}

void BarcodeItemTest::readBackByZbar()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QSizeF, size);
    auto item = makeBarcode(BarcodeItem::BarcodeType(type), text, size);
    QCOMPARE(decode(Fixtures::renderItem(item.get())), text);
}

void BarcodeItemTest::modulesMatchZintBitmap_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::newRow("DATAMATRIX") << int(BarcodeItem::DATAMATRIX) << QStringLiteral("ARCHIVE-A001-0042");
    QTest::newRow("PDF417") << int(BarcodeItem::PDF417) << QStringLiteral("ARCHIVE A001 box 17");
}

// Lets zint draw the same text at one pixel a module and the item at four units a module, then
// compares the two module by module. Only module centres are read, so soft edges do not matter.
void BarcodeItemTest::modulesMatchZintBitmap()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    // The deleter frees the symbol and its bitmap on each way out, including the early return of a
    // failing QVERIFY.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> reference(ZBarcode_Create(), ZBarcode_Delete);
    // The item's type is used unchanged as zint's symbology number, so for the types in this table
    // both enums must have the same values.
    reference->symbology = type;
    reference->input_mode = UNICODE_MODE;
    reference->scale = 0.5f; // one pixel a module
    // The item's settings: security level 0 (zint's own default for PDF417 is automatic).
    reference->option_1 = 0;
    // Zero leaves the Data Matrix size and the PDF417 column count to zint. A fixed value here
    // would give a module grid other than the item's.
    reference->option_2 = 0;
    const QByteArray data = text.toUtf8();
    // Codes below ZINT_ERROR are success or warnings; the bitmap is there to read in both cases.
    QVERIFY(ZBarcode_Encode_and_Buffer(reference.get(), reinterpret_cast<const unsigned char *>(data.constData()),
                                       data.size(), 0) < ZINT_ERROR);
    const int width = reference->bitmap_width;
    const int height = reference->bitmap_height;
    QVERIFY(width > 10 && height > 5);

    const int module = 4;
    // With this exact multiple and no whitespace, the symbol fills the item and each module covers
    // a square of 4 by 4 pixels. A quiet zone would shift the modules away from the points read
    // below.
    auto item = makeBarcode(BarcodeItem::BarcodeType(type), text, QSizeF(width * module, height * module));
    item->setWhitespace(0);
    const QImage image = Fixtures::renderItem(item.get());
    int dark = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The bitmap holds three bytes a pixel, row after row without padding, hence the
            // factor 3 on the pixel index.
            const unsigned char *rgb = reference->bitmap + 3 * (y * width + x);
            const bool expected = qGray(rgb[0], rgb[1], rgb[2]) < 128;
            dark += expected;
            // The middle of the module: module 3, 2 is read at pixel 3 * 4 + 2 = 14 across and 2 *
            // 4 + 2 = 10 down.
            const QPoint at(x * module + module / 2, y * module + module / 2);
            QVERIFY2(isDark(image.pixel(at)) == expected, qPrintable(QStringLiteral("module %1, %2").arg(x).arg(y)));
        }
    }
    // Guards against two blank pictures agreeing with each other: more than a fifth of the modules
    // must be dark.
    QVERIFY(dark > width * height / 5);
}

void BarcodeItemTest::designerShowsTestValue()
{
    auto designed = makeBarcode(BarcodeItem::CODE128, QStringLiteral("CONTENT-99"), QSizeF(300, 120),
                                Tabulon::DesignMode);
    // Nothing has set a test value yet, so "1" is the default, and the next line shows that it is
    // what gets drawn in place of CONTENT-99.
    QCOMPARE(designed->testValue(), QStringLiteral("1"));
    QCOMPARE(decode(Fixtures::renderItem(designed.get())), QStringLiteral("1"));
    designed->setTestValue(QStringLiteral("TEST-7"));
    QCOMPARE(decode(Fixtures::renderItem(designed.get())), QStringLiteral("TEST-7"));
    // Switching the mode on the same item is enough to bring the content back; the test value set
    // before no longer shows.
    designed->setItemMode(Tabulon::PreviewMode);
    QCOMPARE(decode(Fixtures::renderItem(designed.get())), QStringLiteral("CONTENT-99"));
}

// An item of 400 by 100 at Angle90 must look like one of 100 by 400 that is turned a quarter
// clockwise as a finished picture. The text line is hidden on both so that only bars are compared.
void BarcodeItemTest::angle90RendersIntoTurnedRectangle()
{
    auto upright = makeBarcode(BarcodeItem::CODE128, QStringLiteral("A001"), QSizeF(100, 400));
    upright->setHideText(true);
    auto turned = makeBarcode(BarcodeItem::CODE128, QStringLiteral("A001"), QSizeF(400, 100));
    turned->setHideText(true);
    turned->setAngle(BarcodeItem::Angle90);
    const QImage expected = Fixtures::renderItem(upright.get()).transformed(QTransform().rotate(90));
    const QImage image = Fixtures::renderItem(turned.get());
    // Has to come before the pixel count, whose -1 for unequal sizes would pass the upper limit
    // below.
    QCOMPARE(image.size(), expected.size());
    // Only the antialiased edges of the bars may differ.
    QVERIFY2(differingPixels(image, expected) < image.width() * image.height() / 100,
             qPrintable(QString::number(differingPixels(image, expected))));
    // Unturned, the same item draws its bars across the other way.
    turned->setAngle(BarcodeItem::Angle0);
    // At 400 by 100 pixels a match allows fewer than 400 differing pixels, while this mismatch
    // needs more than 2000, so one picture cannot satisfy both.
    QVERIFY(differingPixels(Fixtures::renderItem(turned.get()), expected) > image.width() * image.height() / 20);
}

// EANX takes digits, so "ABC" cannot be encoded. The expected wording comes from a second symbol
// given the same input, which keeps zint's message text out of the test.
void BarcodeItemTest::unencodableTextDrawsZintError()
{
    auto item = makeBarcode(BarcodeItem::EANX, QStringLiteral("ABC"), QSizeF(300, 80));
    const QImage image = Fixtures::renderItem(item.get());

    Tabulon::BarcodeSymbol symbol;
    symbol.setSymbology(BarcodeItem::EANX);
    symbol.setText(QStringLiteral("ABC"));
    QImage scratch(10, 10, QImage::Format_RGB32);
    {
        // The size of the target is of no account here: render() must fail because of the text,
        // and its message is kept in lastError().
        QPainter painter(&scratch);
        QVERIFY(!symbol.render(&painter, QRectF(0, 0, 10, 10)));
    }
    QVERIFY(!symbol.lastError().isEmpty());
    QImage expected(image.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        // Draws the message as the item has to: default font, black, centred and wrapped within
        // the item's whole rectangle. The final comparison is exact, so a change to one of these
        // in the item's painter fails the test.
        QPainter painter(&expected);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, 0, 300, 80), Qt::AlignCenter | Qt::TextWordWrap, symbol.lastError());
    }
    QVERIFY(differingPixels(expected, QImage(expected.size(), QImage::Format_RGB32)) != 0);
    QCOMPARE(image, expected);
}

void BarcodeItemTest::borders()
{
    const auto render = [](BarcodeItem::BorderType type, int width) {
        auto item = makeBarcode(BarcodeItem::CODE128, QStringLiteral("A001"), QSizeF(300, 120));
        item->setHideText(true);
        item->setBorderType(type);
        item->setBorderWidth(width);
        return Fixtures::renderItem(item.get());
    };
    // The picture without a border is the reference for the others; with this type the width plays
    // no part in the checks.
    const QImage plain = render(noBorder, 1);
    // A box of width 20 and a bind of width 17 must come out exactly like no border, whereas width
    // 2 below does change the picture. Such widths are therefore dropped, not cut down to a
    // smaller border.
    QCOMPARE(differingPixels(render(boxBorder, 20), plain), 0);
    QCOMPARE(differingPixels(render(bindBorder, 17), plain), 0);
    const auto darkRows = [](const QImage &image, int x) {
        int rows = 0;
        for (int y = 0; y < image.height(); ++y)
            rows += isDark(image.pixel(x, y));
        return rows;
    };
    // A box draws its sides: a column near the left edge (in the quiet zone) gets dark pixels;
    // bind lines only run above and below.
    const QImage box = render(boxBorder, 2);
    const QImage bind = render(bindBorder, 2);
    QVERIFY(differingPixels(box, plain) > 0);
    QVERIFY(differingPixels(bind, plain) > 0);
    // The scan stops at the first column with a dark pixel, so the value is the leftmost ink of
    // the box. It has to lie further left than that of the bind picture, where no side line is
    // drawn.
    int firstInk = -1;
    for (int x = 0; x < box.width() && firstInk < 0; ++x)
        if (darkRows(box, x) > 0)
            firstInk = x;
    int firstInkBind = -1;
    for (int x = 0; x < bind.width() && firstInkBind < 0; ++x)
        if (darkRows(bind, x) > 0)
            firstInkBind = x;
    QVERIFY2(firstInk < firstInkBind, qPrintable(QStringLiteral("%1 %2").arg(firstInk).arg(firstInkBind)));
}

void BarcodeItemTest::hideIfEmpty()
{
    Tabulon::DataSourceManager manager;
    // The manager knows no source called "nowhere", so the field gives no value and the item stays
    // empty.
    auto hidden = makeBarcode(BarcodeItem::CODE128, QString(), QSizeF(100, 40));
    hidden->setDatasource(QStringLiteral("nowhere"));
    hidden->setField(QStringLiteral("code"));
    hidden->setHideIfEmpty(true);
    hidden->updateItemSize(&manager, Tabulon::FirstPass);
    QVERIFY(hidden->isEmpty());
    QVERIFY(!hidden->isVisible());

    // The same empty content without hideIfEmpty stays visible, so being empty does not hide an
    // item by itself.
    auto shown = makeBarcode(BarcodeItem::CODE128, QString(), QSizeF(100, 40));
    shown->updateItemSize(&manager, Tabulon::FirstPass);
    QVERIFY(shown->isVisible());
    // A single blank counts as content: the text is not trimmed before the test for emptiness.
    auto blank = makeBarcode(BarcodeItem::CODE128, QStringLiteral(" "), QSizeF(100, 40));
    blank->setHideIfEmpty(true);
    blank->updateItemSize(&manager, Tabulon::FirstPass);
    QVERIFY(!blank->isEmpty());
    QVERIFY(blank->isVisible());
}

void BarcodeItemTest::expansion_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("fieldValue");
    QTest::addColumn<int>("pass");
    QTest::addColumn<QString>("expected");
    // The variable box is set to B17 in expansion(). The first pass replaces the reference; the
    // second pass, in the next row, leaves the content as it was written.
    QTest::newRow("variable, first pass") << "$V{box}" << "" << int(Tabulon::FirstPass) << "B17";
    QTest::newRow("variable, second pass") << "$V{box}" << "" << int(Tabulon::SecondPass) << "$V{box}";
    QTest::newRow("script in content") << "N$S{1+2}" << "" << int(Tabulon::FirstPass) << "N3";
    // The item also has its field set to the same column, yet the result carries the prefix F-, so
    // content takes precedence over the field when both are there.
    QTest::newRow("field in content") << "F-$D{rows.code}" << "A001" << int(Tabulon::FirstPass) << "F-A001";
    // With empty content the text comes from the field. Although box is defined, the value stays
    // A-$V{box}: references are expanded in content, not in data.
    QTest::newRow("field value with variable, as written") << "" << "A-$V{box}" << int(Tabulon::FirstPass) << "A-$V{box}";
    QTest::newRow("field value with field, as written") << "" << "X-$D{rows.code}" << int(Tabulon::FirstPass)
                                                        << "X-$D{rows.code}";
    QTest::newRow("field value with braces, as written") << "" << "{box}-$V{" << int(Tabulon::FirstPass) << "{box}-$V{";
    // The field is read in the first pass only, so an item that sees just the second pass keeps
    // its empty content.
    QTest::newRow("field value, second pass") << "" << "A001" << int(Tabulon::SecondPass) << "";
    // A script over a field: the field's value goes in as written and the result is never read
    // for references again.
    QTest::newRow("script over a field value with a variable") << "$S{\"S<\" + $D{rows.code} + \">\"}" << "$V{box}"
                                                               << int(Tabulon::FirstPass) << "S<$V{box}>";
    // The value names its own column, so a second round of expansion would put the value into
    // itself.
    QTest::newRow("script over a field value with a field") << "$S{\"S<\" + $D{rows.code} + \">\"}"
                                                            << "$D{rows.code}" << int(Tabulon::FirstPass)
                                                            << "S<$D{rows.code}>";
}

void BarcodeItemTest::expansion()
{
    QFETCH(QString, content);
    QFETCH(QString, fieldValue);
    QFETCH(int, pass);
    QFETCH(QString, expected);
    Tabulon::DataSourceManager manager;
    // Scripts and the references inside them find their data through this singleton, so it must
    // know the manager before updateItemSize() runs.
    Tabulon::ScriptEngineManager::instance().setDataManager(&manager);
    manager.addVariable(QStringLiteral("box"), QStringLiteral("B17"));
    CodeSource source(fieldValue);
    source.attach(manager);
    auto item = makeBarcode(BarcodeItem::CODE128, content, QSizeF(100, 40));
    item->setDatasource(QStringLiteral("rows"));
    item->setField(QStringLiteral("code"));
    item->updateItemSize(&manager, Tabulon::RenderPass(pass));
    QCOMPARE(item->content(), expected);
    // The singleton lives on after this function, so it must let go of the local manager before
    // that is destroyed.
    Tabulon::ScriptEngineManager::instance().setDataManager(nullptr);
}

void BarcodeItemTest::fieldValueIsNeverRunAsScript()
{
    Tabulon::DataSourceManager manager;
    Tabulon::ScriptEngineManager::instance().setDataManager(&manager);
    // If this were run, the content would become 42 and the engine would gain a global called
    // pwned. The side effect is checked too, since comparing the content alone would miss a script
    // that ran and had its result thrown away.
    CodeSource source(QStringLiteral("$S{pwned = 1; 40 + 2}"));
    source.attach(manager);
    // The longer text takes more bars, so the item is made wider to keep them readable for
    // decode().
    auto item = makeBarcode(BarcodeItem::CODE128, QString(), QSizeF(900, 200));
    item->setDatasource(QStringLiteral("rows"));
    item->setField(QStringLiteral("code"));
    item->updateItemSize(&manager, Tabulon::FirstPass);
    QCOMPARE(item->content(), QStringLiteral("$S{pwned = 1; 40 + 2}"));
    QVERIFY(Tabulon::ScriptEngineManager::instance().jsEngine()->globalObject().property("pwned").isUndefined());
    QCOMPARE(decode(Fixtures::renderItem(item.get())), QStringLiteral("$S{pwned = 1; 40 + 2}"));
    Tabulon::ScriptEngineManager::instance().setDataManager(nullptr);
}

// zbarimg reads neither of these symbologies, so the test looks for painted area and not for
// decoded text.
void BarcodeItemTest::hexagonsAndCirclesArePainted_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("securityLevel");
    // MaxiCode takes its mode from the security level: 4, the standard mode, needs no primary message.
    QTest::newRow("MAXICODE hexagons") << int(BarcodeItem::MAXICODE) << 4;
    QTest::newRow("DOTCODE circles") << int(BarcodeItem::DOTCODE) << 0;
}

void BarcodeItemTest::hexagonsAndCirclesArePainted()
{
    QFETCH(int, type);
    QFETCH(int, securityLevel);
    auto item = makeBarcode(BarcodeItem::BarcodeType(type), QStringLiteral("ARCHIVE A001"), QSizeF(200, 200));
    item->setSecurityLevel(securityLevel);
    item->setForegroundColor(Qt::blue);
    const QImage image = Fixtures::renderItem(item.get());
    // Only pixels of pure blue count; antialiased edges do not. The limit of 1000 is 2.5 % of the
    // 40000 pixels in a 200 by 200 picture.
    int blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            blue += image.pixelColor(x, y) == QColor(Qt::blue);
    // Whole modules in the foreground colour: an error text would leave a few hundred at most.
    QVERIFY2(blue > 1000, qPrintable(QString::number(blue)));
}

void BarcodeItemTest::templateRoundTrip()
{
    BarcodeItem item;
    item.setContent(QStringLiteral("$D{rows.code}"));
    item.setBarcodeType(BarcodeItem::QRCODE);
    item.setWhitespace(5);
    item.setVWhitespace(0);
    item.setAngle(BarcodeItem::Angle270);
    item.setBorderType(boxBorder);
    item.setBorderWidth(3);
    item.setInputMode(BarcodeItem::GS1_INPUT_MODE);
    item.setHideIfEmpty(true);
    Tabulon::XMLWriter writer;
    writer.putItem(&item);
    BarcodeItem copy;
    // The reader works on the text just written; first() has to find the stored item before
    // readItem() can fill the copy.
    Tabulon::StringXMLreader reader(writer.saveToString());
    QVERIFY(reader.first());
    QVERIFY(reader.readItem(&copy));
    QCOMPARE(copy.content(), QStringLiteral("$D{rows.code}"));
    QCOMPARE(copy.barcodeType(), BarcodeItem::QRCODE);
    QCOMPARE(copy.whitespace(), 5);
    QCOMPARE(copy.vWhitespace(), 0);
    QCOMPARE(copy.angle(), BarcodeItem::Angle270);
    QCOMPARE(copy.borderType(), boxBorder);
    QCOMPARE(copy.borderWidth(), 3);
    QCOMPARE(copy.inputMode(), BarcodeItem::GS1_INPUT_MODE);
    QVERIFY(copy.hideIfEmpty());
    // The test value was never set on the original, so the copy must still show the default after
    // reading.
    QCOMPARE(copy.testValue(), QStringLiteral("1"));
}

int main(int argc, char **argv)
{
    // Fonts and text drawing need a running application object, so it is created before the tests
    // and outlives them.
    QApplication app(argc, argv);
    BarcodeItemTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_barcodeitem.moc"
