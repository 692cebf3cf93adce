// The design-object base: defaults, units, setters and their signals, the meta-object as templates
// see it, item alignment, the geometry lock and the design frame as drawn.
#include "designfixtures.h"
#include "pageitemdesignintf.h"
#include "reportsettings.h"

#include <QGraphicsScene>
#include <QImage>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

using Tabulon::BaseDesignIntf;
using Fixtures::TestItem;
using Fixtures::TestBand;

// The slots share no members: each builds the items it checks, so one can be run alone. A slot
// with a _data partner runs once for each row of its table.
class BaseDesignIntfTest : public QObject
{
    Q_OBJECT

private slots:
    void newObjectHasTheDefaults();
    void displayUnitsUseTenAMillimetreAndTwoHundredFiftyFourAnInch();
    void absolutePositionAddsTheAncestors();
    void opacityIsClamped();
    void settersAnnounceChangesOnlyWhenTheyShould();
    void loadingStoresWithoutAnnouncing();
    void propertiesAndEnumsAreThoseTemplatesStore();
    void alignmentPlacesTheItemInItsParent();
    void geometryLockRestoresTheFlags();
    void designFrame_data();
    void designFrame();
    void background_data();
    void background();
    void shadowFallsRightAndBelow();
};

void BaseDesignIntfTest::newObjectHasTheDefaults()
{
    // Built without a parent, so each value below is the object's own default and nothing is
    // inherited.
    TestItem item;
    QCOMPARE(item.geometry(), QRect(0, 0, 200, 50));
    QCOMPARE(item.backgroundMode(), BaseDesignIntf::OpaqueMode);
    QCOMPARE(item.backgroundColor(), QColor(Qt::white));
    QCOMPARE(item.backgroundBrushStyle(), BaseDesignIntf::SolidPattern);
    QCOMPARE(item.borderLines(), BaseDesignIntf::BorderLines(BaseDesignIntf::NoLine));
    QCOMPARE(item.borderStyle(), BaseDesignIntf::Solid);
    QCOMPARE(item.borderColor(), QColor(Qt::black));
    QCOMPARE(item.borderLineSize(), 1.0);
    QCOMPARE(item.opacity(), 100);
    QCOMPARE(item.margin(), 4);
    QCOMPARE(item.itemAlign(), BaseDesignIntf::DesignedItemAlign);
    QCOMPARE(item.unitType(), BaseDesignIntf::Millimeters);
    QCOMPARE(item.itemMode(), Tabulon::DesignMode);
    QCOMPARE(item.objectState(), BaseDesignIntf::ObjectCreated);
    QCOMPARE(item.resizeFlags(), BaseDesignIntf::AllDirections);
    QCOMPARE(item.moveFlags(), BaseDesignIntf::All);
    QCOMPARE(item.font().family(), QStringLiteral("Arial"));
    QCOMPARE(item.font().pointSize(), 10);
    QCOMPARE(item.storageTypeName(), QStringLiteral("TestItem"));
    // The handle areas exist from the start.
    QCOMPARE(item.rightHandleArea(), QRectF(190, -10, 20, 70));
    // Each handle area reaches 10 units to both sides of its edge and 10 beyond the corners. With
    // 200 by 50 the bottom edge is at y 50, so the area runs from 40 to 60 and from x -10 to 210;
    // the right one follows the same rule around x 200.
    QCOMPARE(item.bottomHandleArea(), QRectF(-10, 40, 220, 20));
    QVERIFY(item.flags() & QGraphicsItem::ItemIsSelectable);
    QVERIFY(item.flags() & QGraphicsItem::ItemIsMovable);

    // A child takes its parent's font; report settings widen the margin.
    TestBand band;
    // The font is set before the child exists, so the child has to pick it up while it is being
    // constructed.
    band.setFont(QFont(QStringLiteral("Courier New"), 14));
    TestItem child(&band, &band);
    QCOMPARE(child.font().family(), QStringLiteral("Courier New"));
    Tabulon::ReportSettings settings;
    settings.baseItemPadding = 3;
    // The settings go to the band only and must reach its child: the default margin of 4 plus the
    // padding of 3 gives 7.
    band.applyReportSettings(&settings);
    QCOMPARE(child.margin(), 7);
}

void BaseDesignIntfTest::displayUnitsUseTenAMillimetreAndTwoHundredFiftyFourAnInch()
{
    TestItem item;
    // The default width of 200 scene units is 20 mm at ten units a millimetre.
    QCOMPARE(item.getItemWidth(), 20.0);
    QCOMPARE(item.widthMM(), 20.0);
    item.setUnitType(BaseDesignIntf::Inches);
    // The geometry has not changed, only the unit it is told in: 200 / 254 is about 0.787 inches.
    // widthMM() ignores the unit type and stays at 20.
    QVERIFY(qAbs(item.getItemWidth() - 0.787) < 0.001);
    QCOMPARE(item.widthMM(), 20.0);
    // The setter takes display units, so 2 inches are stored as 508 scene units. It answers with a
    // string, which is empty for this width.
    QCOMPARE(item.setItemWidth(2), QString());
    QCOMPARE(item.width(), 508.0);
    item.setItemPosY(1);
    QCOMPARE(item.pos().y(), 254.0);

    // The same calls through the meta-object, as report scripts make them.
    double width = 0;
    // The call succeeds only while getItemWidth() is invokable by name, so this also fails when
    // the method drops out of the meta-object. The width of 508 units set above reads as 2 inches.
    QVERIFY(QMetaObject::invokeMethod(&item, "getItemWidth", Q_RETURN_ARG(qreal, width)));
    QCOMPARE(width, 2.0);
}

void BaseDesignIntfTest::absolutePositionAddsTheAncestors()
{
    TestBand page;
    TestBand band(&page, &page);
    band.setPos(50, 0);
    TestItem item(&band, &band);
    item.setPos(100, 0);
    // The offsets add up along the chain of parents: 0 for the page, 50 for the band and 100 for
    // the item make 150 units, given in the display unit as 15 mm.
    QCOMPARE(item.getAbsolutePosX(), 15.0);
}

void BaseDesignIntfTest::opacityIsClamped()
{
    TestItem item;
    // Opacity is a whole percentage. Values outside 0 to 100 are stored as the nearer limit and
    // not refused, so 150 becomes 100 and -5 becomes 0.
    item.setOpacity(150);
    QCOMPARE(item.opacity(), 100);
    item.setOpacity(-5);
    QCOMPARE(item.opacity(), 0);
    item.setOpacity(40);
    QCOMPARE(item.opacity(), 40);
}

void BaseDesignIntfTest::settersAnnounceChangesOnlyWhenTheyShould()
{
    TestItem item;
    // The signal carries the property name, the old value and the new value, read below as
    // arguments 0, 1 and 2.
    QSignalSpy changed(&item, &BaseDesignIntf::propertyChanged);
    QSignalSpy geometry(&item, &BaseDesignIntf::geometryChanged);

    // Writing the geometry the item already has must stay silent on both signals.
    QVERIFY(item.setProperty("geometry", QRect(0, 0, 200, 50)));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(geometry.count(), 0);

    // The line size is 1 from the start, and still this call is announced. It is the exception to
    // the rule that an equal value stays silent, which the three setters after it follow.
    item.setBorderLineSize(1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("borderLineSize"));
    item.setBorderColor(Qt::black);
    item.setShadow(false);
    item.setBackgroundColor(Qt::white);
    QCOMPARE(changed.count(), 1);

    // One write gives one propertyChanged with the whole old and new rectangle, but several
    // geometryChanged signals, since position, width and height are changed one after another.
    QVERIFY(item.setProperty("geometry", QRect(10, 20, 300, 60)));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("geometry"));
    QCOMPARE(changed.last().at(1).toRect(), QRect(0, 0, 200, 50));
    QCOMPARE(changed.last().at(2).toRect(), QRect(10, 20, 300, 60));
    QCOMPARE(item.geometry(), QRect(10, 20, 300, 60));
    QCOMPARE(geometry.count(), 3); // position, width, then height
    QCOMPARE(geometry.last().at(1).toRectF(), QRectF(10, 20, 300, 60));
    // The last step changes the height alone, so its old rectangle already has the new width 300
    // beside the former height 50. Its origin is 0, 0 and not the item's position, unlike that of
    // the new rectangle.
    QCOMPARE(geometry.last().at(2).toRectF(), QRectF(0, 0, 300, 50));

    // The announced name is that of the property, not of the setter: setBorderLinesFlags() reports
    // "borders" and setZValueProperty() reports "zOrder".
    item.setBorderLinesFlags(BaseDesignIntf::TopLine);
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("borders"));
    item.setZValueProperty(3);
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("zOrder"));
    // The four are borderLineSize, geometry, borders and zOrder.
    QCOMPARE(changed.count(), 4);
}

void BaseDesignIntfTest::loadingStoresWithoutAnnouncing()
{
    TestItem item;
    QSignalSpy changed(&item, &BaseDesignIntf::propertyChanged);
    QSignalSpy geometry(&item, &BaseDesignIntf::geometryChanged);
    QSignalSpy loaded(&item, &BaseDesignIntf::objectLoaded);
    // Between beginLoading() and finishLoading() the setters store their values as usual but send
    // neither signal.
    item.beginLoading();
    QVERIFY(item.isLoading());
    item.setBorderLineSize(3);
    item.setBorderStyle(BaseDesignIntf::Dashed);
    item.setBorderColor(Qt::red);
    item.setGeometry(QRectF(0, 0, 400, 100));
    item.setGeometryLocked(true);
    item.setItemAlign(BaseDesignIntf::CenterItemAlign);
    item.finishLoading();
    // Counted after finishLoading(), so changes that were merely held back and announced at the
    // end would be caught as well. The only notice is a single objectLoaded.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(geometry.count(), 0);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(item.objectState(), BaseDesignIntf::ObjectLoaded);
    QCOMPARE(item.borderLineSize(), 3.0);
    QCOMPARE(item.borderColor(), QColor(Qt::red));
    QCOMPARE(item.width(), 400.0);
    QVERIFY(item.isGeometryLocked());
}

// Compares names, order and numbers with fixed lists, so renaming, moving or renumbering a
// property or enum key fails here before it can change how templates are read.
void BaseDesignIntfTest::propertiesAndEnumsAreThoseTemplatesStore()
{
    const QMetaObject &base = BaseDesignIntf::staticMetaObject;
    QStringList properties;
    QStringList hidden;
    // Starting at 0 takes in the property inherited from QObject, which is why objectName heads
    // the list.
    for (int i = 0; i < base.propertyCount(); ++i) {
        properties << QString::fromLatin1(base.property(i).name());
        if (!base.property(i).isDesignable())
            hidden << properties.last();
    }
    // The comparison covers the order of declaration, so a new property has to be entered here at
    // the place where it is declared.
    QCOMPARE(properties, QStringList({"objectName", "geometry", "children", "zOrder", "borders",
                                      "parentName", "borderLineSize", "isVisible", "shadow",
                                      "borderColor", "geometryLocked", "borderStyle"}));
    // These are declared as not designable. They belong to the meta-object like the others and
    // differ only in that flag.
    QCOMPARE(hidden, QStringList({"children", "zOrder", "parentName", "isVisible"}));
    QVERIFY(!base.property(base.indexOfProperty("children")).isWritable());
    QCOMPARE(base.property(base.indexOfProperty("geometry")).notifySignal().name(),
             QByteArray("geometryChanged"));

    QStringList enums;
    for (int i = 0; i < base.enumeratorCount(); ++i)
        enums << QString::fromLatin1(base.enumerator(i).name());
    QCOMPARE(enums, QStringList({"BGMode", "BorderStyle", "BrushStyle", "ResizeFlags", "MoveFlags",
                                 "BorderSide", "BorderLines", "ObjectState", "ItemAlign", "UnitType"}));
    // Turns an enum into one line of name=value pairs in order of declaration, such as "None=0
    // LeftRight=1", so that a single comparison covers spelling and numbers.
    const auto keys = [&](const char *name) {
        const QMetaEnum e = base.enumerator(base.indexOfEnumerator(name));
        QStringList all;
        for (int i = 0; i < e.keyCount(); ++i)
            all << QStringLiteral("%1=%2").arg(QLatin1String(e.key(i))).arg(e.value(i));
        return all.join(QLatin1Char(' '));
    };
    // The numbers are not consecutive: Doubled is 7 and 6 is left out, so the values must stay
    // written out in the enum.
    QCOMPARE(keys("BorderStyle"),
             QStringLiteral("NoStyle=0 Solid=1 Dashed=2 Dot=3 DashDot=4 DashDotDot=5 Doubled=7"));
    // TopBotom is compared with exactly this spelling; correcting it in the enum would change the
    // stored name.
    QCOMPARE(keys("MoveFlags"), QStringLiteral("None=0 LeftRight=1 TopBotom=2 All=3"));
    QCOMPARE(keys("ItemAlign"), QStringLiteral("LeftItemAlign=0 RightItemAlign=1 CenterItemAlign=2 "
                                               "ParentWidthItemAlign=3 DesignedItemAlign=4"));
    // Only the last key is checked, which is enough to notice a key added at the end or a shift in
    // the numbering up to it.
    QCOMPARE(keys("BrushStyle").split(QLatin1Char(' ')).last(), QStringLiteral("FDiagPattern=13"));
    QVERIFY(base.enumerator(base.indexOfEnumerator("BorderLines")).isFlag());
    QCOMPARE(keys("ObjectState"), QStringLiteral("ObjectLoading=0 ObjectLoaded=1 ObjectCreated=2"));

    QStringList signalNames;
    // Starting at methodOffset() leaves out the signals inherited from QObject.
    for (int i = base.methodOffset(); i < base.methodCount(); ++i) {
        if (base.method(i).methodType() == QMetaMethod::Signal)
            signalNames << QString::fromLatin1(base.method(i).methodSignature());
    }
    // The first four signals and the last one are held to their place, with full signatures; of
    // those between, only propertyesChanged is looked for. A new signal can therefore go in
    // between without touching this test.
    QCOMPARE(signalNames.mid(0, 4),
             QStringList({"geometryChanged(QObject*,QRectF,QRectF)",
                          "posChanging(QObject*,QPointF,QPointF)", "posChanged(QObject*,QPointF,QPointF)",
                          "itemSelected(Tabulon::BaseDesignIntf*)"}));
    QVERIFY(signalNames.contains(QStringLiteral("propertyesChanged(QVector<QString>)")));
    QCOMPARE(signalNames.last(), QStringLiteral("afterRender()"));

    const QMetaObject &item = Tabulon::ItemDesignIntf::staticMetaObject;
    QStringList own;
    // Starting at propertyOffset() lists what ItemDesignIntf adds itself, unlike the loop over the
    // base class above.
    for (int i = item.propertyOffset(); i < item.propertyCount(); ++i)
        own << QString::fromLatin1(item.property(i).name());
    QCOMPARE(own, QStringList({"itemLocation", "stretchToMaxHeight", "itemAlign"}));
}

void BaseDesignIntfTest::alignmentPlacesTheItemInItsParent()
{
    TestBand band;
    band.setWidth(1900);
    TestItem item(&band, &band);
    item.setWidth(300);
    QSignalSpy aligned(&item, &BaseDesignIntf::itemAlignChanged);
    item.setItemAlign(BaseDesignIntf::RightItemAlign);
    // Right aligned, the item ends at the band's edge: 1900 - 300 = 1600. Centred, it gets half of
    // that remainder, 800.
    QCOMPARE(item.pos().x(), 1600.0);
    // The resize flags are bits. Centred gives all four, 15; right alignment takes away 2, left
    // alignment takes away 1, and the parent's width takes away both and leaves 12. An edge held
    // by the alignment thus cannot be dragged.
    QCOMPARE(int(item.resizeFlags()), 13);
    QCOMPARE(aligned.count(), 1);
    item.setItemAlign(BaseDesignIntf::CenterItemAlign);
    QCOMPARE(item.pos().x(), 800.0);
    QCOMPARE(int(item.resizeFlags()), 15);
    item.setItemAlign(BaseDesignIntf::LeftItemAlign);
    QCOMPARE(item.pos().x(), 0.0);
    QCOMPARE(int(item.resizeFlags()), 14);
    // A requested position keeps only its y under an alignment.
    item.setItemPos(500, 70);
    QCOMPARE(item.pos(), QPointF(0, 70));

    Tabulon::PageItemDesignIntf page;
    page.setWidth(2100);
    // Page margins are in millimetres while positions are in scene units, so 10 and 15 stand for
    // 100 and 150 units.
    page.setLeftMargin(10);
    page.setRightMargin(15);
    TestItem onPage(&page, &page);
    onPage.setItemAlign(BaseDesignIntf::ParentWidthItemAlign);
    QCOMPARE(onPage.pos().x(), 100.0);
    // The item fills the page between its margins: it starts at 100 and is 2100 - 100 - 150 = 1850
    // units wide.
    QCOMPARE(onPage.width(), 2100.0 - 250);
    QCOMPARE(int(onPage.resizeFlags()), 12);

    // Without a design parent the position is taken as asked.
    TestItem alone;
    alone.setItemAlign(BaseDesignIntf::RightItemAlign);
    alone.setItemPos(33, 44);
    QCOMPARE(alone.pos(), QPointF(33, 44));
}

void BaseDesignIntfTest::geometryLockRestoresTheFlags()
{
    TestItem item;
    // A value other than the default, so that unlocking must bring back what was set before and
    // not simply allow everything again.
    item.setResizeFlags(BaseDesignIntf::ResizeFlags(12));
    QSignalSpy changed(&item, &BaseDesignIntf::propertyChanged);
    item.setGeometryLocked(true);
    QCOMPARE(item.resizeFlags(), BaseDesignIntf::Fixed);
    QCOMPARE(item.moveFlags(), BaseDesignIntf::None);
    QVERIFY(item.isPositionFixed());
    // Locking twice must do nothing the second time. If it saved the flags again, it would save
    // Fixed and None, and unlocking would leave the item stuck.
    item.setGeometryLocked(true);
    item.setGeometryLocked(false);
    QCOMPARE(int(item.resizeFlags()), 12);
    QCOMPARE(item.moveFlags(), BaseDesignIntf::All);
    QVERIFY(!item.isPositionFixed());
    // One change for the first lock and one for the unlock; the repeated lock is not announced.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.first().at(2).toBool(), true);
}

namespace {

// The item drawn at one pixel a scene unit, its origin at (10, 10) of a white picture.
QImage drawn(BaseDesignIntf &item)
{
    // Leaves room around an item of 200 by 50: 10 pixels above and to the left, 30 below and to
    // the right, so lines and shadows outside the rectangle can be seen too.
    QImage image(240, 90, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(10, 10);
    // Painted directly and not through a scene, so paint() has to manage without a style option
    // and a widget.
    item.paint(&painter, nullptr, nullptr);
    return image;
}

} // namespace

// Each row lists pixels that must have exactly one of three colours: grey for the design frame,
// red for the item's own borders, white where nothing may be drawn.
void BaseDesignIntfTest::designFrame_data()
{
    QTest::addColumn<bool>("shape");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("borders");
    QTest::addColumn<int>("style");
    QTest::addColumn<QList<QPoint>>("grey");
    QTest::addColumn<QList<QPoint>>("red");
    QTest::addColumn<QList<QPoint>>("white");

    // One point on each side of an item of 200 by 50 whose origin is at 10, 10: top, bottom, left
    // and right, each at the middle of its side.
    const QList<QPoint> frame = {{110, 10}, {110, 60}, {10, 30}, {210, 30}};
    QTest::newRow("design, no borders: grey frame")
        << false << int(Tabulon::DesignMode) << 0 << 1 << frame << QList<QPoint>{}
        << QList<QPoint>{{110, 30}, {110, 12}};
    QTest::newRow("preview, no borders: nothing")
        << false << int(Tabulon::PreviewMode) << 0 << 1 << QList<QPoint>{} << QList<QPoint>{}
        << (frame + QList<QPoint>{{110, 30}});
    // The frame belongs to design mode alone; being something other than preview is not enough.
    QTest::newRow("edit mode alone draws no frame")
        << false << int(Tabulon::EditMode) << 0 << 1 << QList<QPoint>{} << QList<QPoint>{} << frame;
    // A side with a border of its own loses the grey frame, while the other three keep it. The
    // line lies on the item's edge, so it colours the pixel rows on both sides of it, 9 and 10.
    QTest::newRow("design, top border in its own pen")
        << false << int(Tabulon::DesignMode) << int(BaseDesignIntf::TopLine) << 1
        << QList<QPoint>{{110, 60}, {10, 30}, {210, 30}} << QList<QPoint>{{110, 9}, {110, 10}}
        << QList<QPoint>{{110, 12}};
    QTest::newRow("preview, top border only")
        << false << int(Tabulon::PreviewMode) << int(BaseDesignIntf::TopLine) << 1
        << QList<QPoint>{} << QList<QPoint>{{110, 9}, {110, 10}}
        << QList<QPoint>{{110, 60}, {10, 30}, {210, 30}};
    // The second line lies 4 units further in on each side: 10 + 4 = 14 and 60 - 4 = 56 down, 14
    // and 206 across. Rows 12 and 16 are white, so these are two thin lines and not a thick one.
    QTest::newRow("doubled: inner lines four units inside, also for the frame")
        << false << int(Tabulon::DesignMode) << 0 << int(BaseDesignIntf::Doubled)
        << (frame + QList<QPoint>{{110, 14}, {110, 56}, {14, 30}, {206, 30}}) << QList<QPoint>{}
        << QList<QPoint>{{110, 12}, {110, 16}};
    // All borders are switched on here, yet none of the points is painted: a shape item shows
    // neither frame nor border lines.
    QTest::newRow("shape item, design: nothing")
        << true << int(Tabulon::DesignMode) << int(BaseDesignIntf::AllLines) << 1 << QList<QPoint>{}
        << QList<QPoint>{} << frame;
    QTest::newRow("shape item, preview: nothing")
        << true << int(Tabulon::PreviewMode) << int(BaseDesignIntf::AllLines) << 1
        << QList<QPoint>{} << QList<QPoint>{} << frame;
}

void BaseDesignIntfTest::designFrame()
{
    QFETCH(bool, shape);
    QFETCH(int, mode);
    QFETCH(int, borders);
    QFETCH(int, style);
    QFETCH(QList<QPoint>, grey);
    QFETCH(QList<QPoint>, red);
    QFETCH(QList<QPoint>, white);

    std::unique_ptr<BaseDesignIntf> item;
    if (shape)
        item = std::make_unique<Fixtures::ShapeItem>();
    else
        item = std::make_unique<TestItem>();
    item->setItemMode(Tabulon::ItemMode(mode));
    // Red tells the item's borders from the grey frame, which must not take on the border colour.
    item->setBorderColor(Qt::red);
    item->setBorderLinesFlags(BaseDesignIntf::BorderLines(borders));
    item->setBorderStyle(BaseDesignIntf::BorderStyle(style));
    const QImage image = drawn(*item);
    // The colours must match exactly, so a line blended with the white ground would fail.
    for (const QPoint &p : grey)
        QVERIFY2(image.pixelColor(p) == QColor(Qt::darkGray),
                 qPrintable(QStringLiteral("grey at %1,%2: %3").arg(p.x()).arg(p.y())
                                .arg(image.pixelColor(p).name())));
    for (const QPoint &p : red)
        QVERIFY2(image.pixelColor(p) == QColor(Qt::red),
                 qPrintable(QStringLiteral("red at %1,%2: %3").arg(p.x()).arg(p.y())
                                .arg(image.pixelColor(p).name())));
    for (const QPoint &p : white)
        QVERIFY2(image.pixelColor(p) == QColor(Qt::white),
                 qPrintable(QStringLiteral("white at %1,%2: %3").arg(p.x()).arg(p.y())
                                .arg(image.pixelColor(p).name())));
}

void BaseDesignIntfTest::background_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("opaque");
    QTest::addColumn<int>("opacity");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("emptyPattern");
    QTest::addColumn<int>("minGrey"); // the grey level inside, black 0 .. white 255
    QTest::addColumn<int>("maxGrey");

    // Black at half strength on white gives about 255 * 0.5 = 127. The range leaves room for
    // rounding.
    QTest::newRow("design, opaque: half") << int(Tabulon::DesignMode) << true << 100 << false
                                          << true << 120 << 135;
    // A selected item at full opacity drops the half strength and is drawn solid, so the patch is
    // pure black.
    QTest::newRow("design, opaque, selected: full") << int(Tabulon::DesignMode) << true << 100
                                                    << true << true << 0 << 0;
    // The design mode strength is fixed at half here and does not follow the opacity: 60 % black
    // would give 255 * 0.4 = 102, which is outside the range.
    QTest::newRow("design, selected below full opacity: half")
        << int(Tabulon::DesignMode) << true << 60 << true << true << 120 << 135;
    // In preview the opacity itself counts: 40 % black on white leaves 255 * 0.6 = 153.
    QTest::newRow("preview, opaque at 40 %") << int(Tabulon::PreviewMode) << true << 40 << false
                                             << true << 148 << 158;
    // The upper limit of 254 requires at least one pixel of the pattern to be visible, and the
    // lower limit keeps it faint.
    QTest::newRow("design, transparent: faint empty pattern")
        << int(Tabulon::DesignMode) << false << 100 << false << true << 200 << 254;
    QTest::newRow("design, transparent, no pattern") << int(Tabulon::DesignMode) << false << 100
                                                     << false << false << 255 << 255;
    // The pattern is switched on and must still not appear, because it is an aid for design mode
    // only.
    QTest::newRow("preview, transparent") << int(Tabulon::PreviewMode) << false << 100 << false
                                          << true << 255 << 255;
}

void BaseDesignIntfTest::background()
{
    QFETCH(int, mode);
    QFETCH(bool, opaque);
    QFETCH(int, opacity);
    QFETCH(bool, selected);
    QFETCH(bool, emptyPattern);
    QFETCH(int, minGrey);
    QFETCH(int, maxGrey);

    QGraphicsScene scene;
    // Allocated on the heap because the scene takes it over with addItem() and deletes it.
    auto *item = new TestItem;
    scene.addItem(item);
    item->setItemMode(Tabulon::ItemMode(mode));
    item->setBackgroundColor(Qt::black);
    item->setBackgroundMode(opaque ? BaseDesignIntf::OpaqueMode : BaseDesignIntf::TransparentMode);
    item->setOpacity(opacity);
    item->setDrawEmptyPattern(emptyPattern);
    item->setSelected(selected);
    // Makes sure the selection took effect; otherwise the rows for selected items would be testing
    // unselected ones.
    QCOMPARE(item->isSelected(), selected);

    QImage image(240, 90, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(10, 10);
    item->drawBackground(&painter);
    // Painting has to be finished before the pixels are read.
    painter.end();
    // The darkest pixel of a patch inside the rectangle.
    int darkest = 255;
    // The patch covers item coordinates 40 to 59 across and 10 to 29 down, well away from the
    // edges. It is large enough to meet a pattern that leaves gaps, which a single pixel could
    // miss.
    for (int y = 20; y < 40; ++y)
        for (int x = 50; x < 70; ++x)
            darkest = qMin(darkest, qGray(image.pixel(x, y)));
    QVERIFY2(darkest >= minGrey && darkest <= maxGrey, qPrintable(QString::number(darkest)));
    QCOMPARE(image.pixelColor(5, 5), QColor(Qt::white)); // nothing outside
}

void BaseDesignIntfTest::shadowFallsRightAndBelow()
{
    TestItem item;
    // Preview mode leaves out the grey design frame, so what is dark beside the item can only be
    // the shadow.
    item.setItemMode(Tabulon::PreviewMode);
    item.setShadow(true);
    const QImage image = drawn(item);
    // The item covers pixels 10 to 209 across and 10 to 59 down, so 211 is just right of it and
    // 61, in the next check, just below.
    QVERIFY(qGray(image.pixel(211, 40)) < 128);  // the right strip, at its dark edge
    QVERIFY(qGray(image.pixel(100, 61)) < 128);  // the bottom strip
    QCOMPARE(image.pixelColor(211, 12), QColor(Qt::white)); // the strip starts 6 units down
    QCOMPARE(image.pixelColor(100, 30), QColor(Qt::white)); // the inside is left alone
}

QTEST_MAIN(BaseDesignIntfTest)
#include "tst_basedesignintf.moc"
