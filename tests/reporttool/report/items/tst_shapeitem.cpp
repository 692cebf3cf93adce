// The shape item: where each figure lands on the image, fills and their absence, the design
// frame it never draws, notifications and the template round trip.
#include "itempainting.h"
#include "shapeitem.h"
#include "xmlreader.h"
#include "xmlwriter.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using Tabulon::ShapeItem;

namespace {

// The mode is set first, and everything not passed in keeps its default: a pen of width 1, no
// brush and full opacity, as settersNotifyOnlyOnChange confirms. A test therefore sets only what
// it probes. The item has no parent, and the caller owns it.
std::unique_ptr<ShapeItem> makeShape(ShapeItem::ShapeType type, QSizeF size,
                                     Tabulon::ItemMode mode = Tabulon::PreviewMode)
{
    auto shape = std::make_unique<ShapeItem>();
    shape->setItemMode(mode);
    shape->setShapeType(type);
    shape->setSize(size);
    return shape;
}

// The comparison is exact, so a pixel tinted by antialiasing counts as ink. Coordinates must lie
// inside the image: outside it Qt returns an invalid colour, which would also count as not white.
bool isWhite(const QImage &image, int x, int y) { return image.pixelColor(x, y) == QColor(Qt::white); }

// The rows (or columns) holding a pixel that is not white.
QList<int> inkedLines(const QImage &image, bool rows)
{
    QList<int> lines;
    const int outer = rows ? image.height() : image.width();
    const int inner = rows ? image.width() : image.height();
    // The outer index runs along the axis being reported and the inner one across it, so the probe
    // swaps them back into x, y order. With rows true, a = 2 and b = 5 probe x 5, y 2.
    for (int a = 0; a < outer; ++a) {
        for (int b = 0; b < inner; ++b) {
            if (!isWhite(image, rows ? b : a, rows ? a : b)) {
                lines.append(a);
                // One inked pixel settles the line. Leaving here appends each index once, in
                // ascending order, so callers can compare the whole list with an expected one.
                break;
            }
        }
    }
    return lines;
}

} // namespace

class ShapeItemTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the slot of the same name plus "_data": the data slot fills the
    // table, then the test runs once for each row.
    void linesLieOnTruncatedMiddle_data();
    void linesLieOnTruncatedMiddle();
    void brushFillsOrLeavesFigureEmpty_data();
    void brushFillsOrLeavesFigureEmpty();
    void ellipseSitsInFullRectangle();
    void noDesignFrameInAnyMode_data();
    void noDesignFrameInAnyMode();
    void settersNotifyOnlyOnChange();
    void templateRoundTrip();
};

void ShapeItemTest::linesLieOnTruncatedMiddle_data()
{
    // Enum values travel as int and are cast back after QFETCH, so the table needs no metatype for
    // them.
    QTest::addColumn<int>("type");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<qreal>("lineWidth");
    QTest::addColumn<bool>("rows");
    QTest::addColumn<QList<int>>("inked");
    // The middle of 5 is 2.5 and is truncated to 2, so a pen of width 1 inks row 2 alone.
    QTest::newRow("horizontal 5 high") << int(ShapeItem::HorizontalLine) << QSizeF(40, 5) << 1.0 << true
                                       << QList<int>({2});
    // The same truncation across the width: 7 / 2 gives 3.5, so the line lies on column 3. In the
    // row below, 41 / 2 truncates to 20, and a pen of width 10 covers 20 - 5 up to, but not
    // including, 20 + 5.
    QTest::newRow("vertical 7 wide") << int(ShapeItem::VerticalLine) << QSizeF(7, 30) << 1.0 << false
                                     << QList<int>({3});
    // A thick line ignores the inner rectangle: it is centred on the middle of the item.
    QTest::newRow("horizontal width 10") << int(ShapeItem::HorizontalLine) << QSizeF(40, 41) << 10.0 << true
                                         << QList<int>({15, 16, 17, 18, 19, 20, 21, 22, 23, 24});
}

void ShapeItemTest::linesLieOnTruncatedMiddle()
{
    QFETCH(int, type);
    QFETCH(QSizeF, size);
    QFETCH(qreal, lineWidth);
    QFETCH(bool, rows);
    QFETCH(QList<int>, inked);
    auto shape = makeShape(ShapeItem::ShapeType(type), size);
    shape->setLineWidth(lineWidth);
    shape->setPenStyle(Qt::SolidLine);
    const QImage image = Fixtures::renderItem(shape.get());
    // Comparing the full list catches a line that is missing, shifted or smeared over a
    // neighbouring row.
    QCOMPARE(inkedLines(image, rows), inked);
    // A data row must expect at least one inked line, since first() needs a list that is not
    // empty. The colour is then probed halfway along the line: for "vertical 7 wide" that is x 3,
    // y 15. It proves the ink is solid black and not merely something other than white.
    const int at = inked.first();
    QCOMPARE(image.pixelColor(rows ? int(size.width()) / 2 : at, rows ? at : int(size.height()) / 2),
             QColor(Qt::black));
}

void ShapeItemTest::brushFillsOrLeavesFigureEmpty_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("brush");
    // Radius 0 and radius 8 test square and rounded corners of the same Rectangle type, each with
    // and without a fill.
    QTest::addColumn<int>("radius");
    QTest::addColumn<QColor>("centre");
    const QColor red(Qt::red);
    QTest::newRow("rectangle no brush") << int(ShapeItem::Rectangle) << int(Qt::NoBrush) << 0 << QColor(Qt::white);
    QTest::newRow("rectangle solid") << int(ShapeItem::Rectangle) << int(Qt::SolidPattern) << 0 << red;
    QTest::newRow("rounded no brush") << int(ShapeItem::Rectangle) << int(Qt::NoBrush) << 8 << QColor(Qt::white);
    QTest::newRow("rounded solid") << int(ShapeItem::Rectangle) << int(Qt::SolidPattern) << 8 << red;
    QTest::newRow("ellipse no brush") << int(ShapeItem::Ellipse) << int(Qt::NoBrush) << 0 << QColor(Qt::white);
    QTest::newRow("ellipse solid") << int(ShapeItem::Ellipse) << int(Qt::SolidPattern) << 0 << red;
}

void ShapeItemTest::brushFillsOrLeavesFigureEmpty()
{
    QFETCH(int, type);
    QFETCH(int, brush);
    QFETCH(int, radius);
    QFETCH(QColor, centre);
    auto shape = makeShape(ShapeItem::ShapeType(type), QSizeF(60, 40));
    // Pen and brush get different colours so that the two probes below can tell the outline from
    // the fill.
    shape->setShapeColor(Qt::blue);
    shape->setShapeBrushColor(Qt::red);
    shape->setShapeBrushType(Qt::BrushStyle(brush));
    shape->setLineWidth(2);
    shape->setCornerRadius(radius);
    const QImage image = Fixtures::renderItem(shape.get());
    // The point (30, 20) is the middle of the 60 by 40 item, far from the outline, so white there
    // means nothing was filled. Row 20 also suits the edge probe for all figures: it is clear of
    // corners of radius 8 and is where the ellipse reaches furthest left.
    QCOMPARE(image.pixelColor(30, 20), centre);
    // The outline is drawn with the pen colour on the middle of the left edge.
    QCOMPARE(image.pixelColor(0, 20), QColor(Qt::blue));
}

void ShapeItemTest::ellipseSitsInFullRectangle()
{
    auto shape = makeShape(ShapeItem::Ellipse, QSizeF(60, 40));
    shape->setLineWidth(6);
    const QImage image = Fixtures::renderItem(shape.get());
    // Half of a thick pen lies outside the rectangle: only three pixels of it remain at the edge.
    QCOMPARE(image.pixelColor(0, 20), QColor(Qt::black));
    // The pen of width 6 is centred on the edge, so its inner half covers x 0 to 2. The probe at x
    // 4 must be white again; x 3, right beside the stroke, is left out.
    QCOMPARE(image.pixelColor(2, 20), QColor(Qt::black));
    QVERIFY(isWhite(image, 4, 20));
    // Opposite corners of the item lie outside the ellipse but would be inked by a rectangle of
    // the same size.
    QVERIFY(isWhite(image, 0, 0));
    QVERIFY(isWhite(image, 59, 39));
}

void ShapeItemTest::noDesignFrameInAnyMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("design") << int(Tabulon::DesignMode);
    QTest::newRow("preview") << int(Tabulon::PreviewMode);
    QTest::newRow("print") << int(Tabulon::PrintMode);
}

void ShapeItemTest::noDesignFrameInAnyMode()
{
    QFETCH(int, mode);
    auto shape = makeShape(ShapeItem::HorizontalLine, QSizeF(40, 20), Tabulon::ItemMode(mode));
    QVERIFY(!shape->drawsDesignFrame());
    const QImage image = Fixtures::renderItem(shape.get());
    // An item 20 high has its line on row 10. A frame in any mode would ink further rows and break
    // this one-element list.
    QCOMPARE(inkedLines(image, true), QList<int>({10}));
}

void ShapeItemTest::settersNotifyOnlyOnChange()
{
    ShapeItem shape;
    // The defaults are checked first because the setters below repeat three of them: if a default
    // changed, its setter call would be a real change and the silent part of the test would
    // mislead.
    QCOMPARE(shape.shapeType(), ShapeItem::HorizontalLine);
    QCOMPARE(shape.shapeBrushType(), Qt::NoBrush);
    QCOMPARE(shape.lineWidth(), 1.0);
    QCOMPARE(shape.opacity(), 100);
    QSignalSpy spy(&shape, &Tabulon::BaseDesignIntf::propertyChanged);
    shape.setShapeType(ShapeItem::HorizontalLine);
    shape.setLineWidth(1.0);
    shape.setShapeBrushType(Qt::NoBrush);
    QCOMPARE(spy.count(), 0);
    shape.setShapeBrushType(Qt::Dense4Pattern);
    QCOMPARE(spy.count(), 1);
    // The signal carries the property name, the old value and the new value. Setting only the
    // brush style is announced as "shapeBrush" with whole QBrush values, so the styles are read
    // out of them.
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("shapeBrush"));
    QCOMPARE(spy.at(0).at(1).value<QBrush>().style(), Qt::NoBrush);
    QCOMPARE(spy.at(0).at(2).value<QBrush>().style(), Qt::Dense4Pattern);
    shape.setCornerRadius(4);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("cornerRadius"));
    QCOMPARE(spy.at(1).at(2).toInt(), 4);
    // Opacity goes through the base setter, which clamps and tells nobody.
    shape.setOpacity(140);
    // 140 is clamped to 100, which the item already held, so this line alone cannot show that the
    // setter stores anything. The call with 30 does, and the count staying at 2 covers both calls.
    QCOMPARE(shape.opacity(), 100);
    shape.setOpacity(30);
    QCOMPARE(shape.opacity(), 30);
    QCOMPARE(spy.count(), 2);
}

void ShapeItemTest::templateRoundTrip()
{
    ShapeItem shape;
    // Type, brush, line width and opacity all differ from the defaults checked in
    // settersNotifyOnlyOnChange, so a property lost in writing or reading comes back as its
    // default and fails below. The width of 2.5 also shows that the fraction survives.
    shape.setShapeType(ShapeItem::Rectangle);
    shape.setShapeColor(QColor(10, 20, 30));
    shape.setShapeBrushColor(QColor(200, 100, 50));
    shape.setShapeBrushType(Qt::CrossPattern);
    shape.setLineWidth(2.5);
    shape.setPenStyle(Qt::DashLine);
    shape.setOpacity(40);
    shape.setCornerRadius(6);
    Tabulon::XMLWriter writer;
    writer.putItem(&shape);
    const QString text = writer.saveToString();
    ShapeItem copy;
    Tabulon::StringXMLreader reader(text);
    // The reader has to be placed on the first item before readItem fills the copy, so a failure
    // here points at the written text and not at a single property.
    QVERIFY(reader.first());
    QVERIFY(reader.readItem(&copy));
    QCOMPARE(copy.shapeType(), ShapeItem::Rectangle);
    QCOMPARE(copy.shapeColor(), QColor(10, 20, 30));
    QCOMPARE(copy.shapeBrushColor(), QColor(200, 100, 50));
    QCOMPARE(copy.shapeBrushType(), Qt::CrossPattern);
    QCOMPARE(copy.lineWidth(), 2.5);
    QCOMPARE(copy.penStyle(), Qt::DashLine);
    QCOMPARE(copy.opacity(), 40);
    QCOMPARE(copy.cornerRadius(), 6);
}

int main(int argc, char **argv)
{
    // Items that paint and use fonts need a full QApplication, created before the test object.
    // qExec returns the number of failed tests, which becomes the exit code.
    QApplication app(argc, argv);
    ShapeItemTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shapeitem.moc"
