// The chart item and its painters: defaults and notifications, the painter swap, copies for
// rendering, fetching from CSV and model sources, the title frame, the design-mode samples of
// bars, lines and pie, data charts of every kind, labels and legends, and input that must draw
// nothing. Paintings go to an image probed pixel by pixel, and to a recording device that keeps
// the texts, rectangles and lines drawn with their colours and places.
#include "chartitem.h"
#include "chartpainters.h"
#include "datasourcemanager.h"
#include "designelementsfactory.h"
#include "fontsubstitutions.h"
#include "itempainting.h"
#include "xmlreader.h"
#include "xmlwriter.h"

#include <QApplication>
#include <QDomDocument>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

#include <cmath>

using Tabulon::ChartItem;
using Tabulon::SeriesItem;

namespace {

// One text item as the engine receives it. The painter may hand over a string in several items,
// for instance line by line when it wraps, so one drawn text can give several entries.
struct DrawnText
{
    QString text;
    QPointF at;        // the baseline start on the device
    QTransform transform;
    int pixelSize;
};

struct DrawnRect
{
    QRectF rect;       // on the device
    QColor brush;
};

// A segment with both ends mapped to the device and the pen colour in force when it was drawn. The
// pen width is not kept.
struct DrawnLine
{
    QLineF line;
    QColor pen;
};

struct DrawnEllipse
{
    QRectF rect;
    QColor brush;
};

// Keeps what a painter draws, mapped to the device.
class RecordingEngine : public QPaintEngine
{
public:
    // With every feature claimed, the painter hands shapes over untransformed and leaves the
    // mapping to the engine. That is why each draw method below applies m_transform itself;
    // claiming fewer features would change the coordinates that arrive here.
    RecordingEngine() : QPaintEngine(AllFeatures) {}
    // The painter becomes active only if this returns true; with false nothing would be recorded.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    // The state object carries only what changed since the last call, so each part is read only
    // when its flag is dirty and the copy is kept until the next change. Clipping is not tracked:
    // a shape outside the clip is recorded like any other.
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & DirtyTransform)
            m_transform = state.transform();
        if (state.state() & DirtyBrush)
            m_brush = state.brush();
        if (state.state() & DirtyPen)
            m_pen = state.pen();
        if (state.state() & DirtyFont)
            m_font = state.font();
    }
    // The point is the start of the baseline, not a corner of the text box. Tests that compare
    // heights of texts therefore compare baselines.
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        texts.append({item.text(), m_transform.map(p), m_transform, item.font().pixelSize()});
    }
    // A rectangle under a rotated transform is kept as its bounding rectangle. The brush colour is
    // stored whatever the brush style, so an outlined rectangle also appears here, under the
    // colour its brush happens to hold.
    void drawRects(const QRectF *rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            rects_.append({m_transform.mapRect(rects[i]), m_brush.color()});
    }
    void drawRects(const QRect *rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            rects_.append({m_transform.mapRect(QRectF(rects[i])), m_brush.color()});
    }
    void drawLines(const QLineF *lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            lines_.append({m_transform.map(lines[i]), m_pen.color()});
    }
    void drawLines(const QLine *lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            lines_.append({m_transform.map(QLineF(lines[i])), m_pen.color()});
    }
    void drawEllipse(const QRectF &rect) override { ellipses.append({m_transform.mapRect(rect), m_brush.color()}); }
    void drawEllipse(const QRect &rect) override { drawEllipse(QRectF(rect)); }
    // Paths, polygons and pixmaps leave no trace. Pie slices reach an engine of this kind as
    // paths, so tests of slices probe the rendered image instead and use the recording only for
    // the texts and markers.
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}

    QList<DrawnText> texts;
    QList<DrawnRect> rects_;
    QList<DrawnLine> lines_;
    QList<DrawnEllipse> ellipses;

private:
    QTransform m_transform;
    QBrush m_brush;
    QPen m_pen;
    QFont m_font;
};

// A paint device of a fixed size at 72 dots per inch that owns its engine. The recording stays
// readable for as long as the device lives.
class RecordingDevice : public QPaintDevice
{
public:
    explicit RecordingDevice(QSize size) : m_size(size) {}
    // The base class declares this const but returns a pointer through which the painter changes
    // the engine; hence the mutable member below.
    QPaintEngine *paintEngine() const override { return &engine; }
    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        // 25.4 mm per inch over 72 dots, in integers: a width of 800 gives 800 * 254 / 720 = 282
        // mm.
        case PdmWidthMM: return m_size.width() * 254 / 720;
        case PdmHeightMM: return m_size.height() * 254 / 720;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 72;
        case PdmDevicePixelRatio: return 1;
        // This metric is the pixel ratio multiplied by a fixed scale, so the bare scale stands for
        // a ratio of 1. Falling through to 0 would tell the painter that the ratio is 0.
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
};

// A named family rather than the application's default, so that text widths, and with them
// wrapping, rotation and legend columns, do not follow the desktop's settings.
QFont pinnedFont(int points = 10)
{
    return QFont(QStringLiteral("Arial"), points);
}

// The caller owns the chart. No item mode is set, so it draws the design samples until a test
// switches it to preview. The title font is set apart from the item font because setting one does
// not change the other.
ChartItem *makeChart(ChartItem::ChartType type, QSizeF size = QSizeF(800, 600))
{
    auto *chart = new ChartItem;
    chart->setFont(pinnedFont());
    chart->setTitleFont(pinnedFont());
    chart->setSize(size);
    chart->setChartType(type);
    return chart;
}

QImage render(ChartItem *item)
{
    return Fixtures::renderItem(item);
}

// Paints the chart without a scene, one device pixel per item unit. The painter is declared after
// the device and so is destroyed first, when the returned pointer already holds the device; the
// recording is complete once the caller has it.
std::unique_ptr<RecordingDevice> record(ChartItem *chart)
{
    auto device = std::make_unique<RecordingDevice>(chart->size().toSize());
    QPainter painter(device.get());
    QStyleOptionGraphicsItem option;
    chart->paint(&painter, &option, nullptr);
    return device;
}

// The texts in the order of drawing, repeats included. designPie relies on that order to find the
// legend entries first.
QStringList textsOf(const RecordingDevice &device)
{
    QStringList texts;
    for (const DrawnText &text : device.engine.texts)
        texts << text.text;
    return texts;
}

// The matches keep the order of drawing, so index m is the bar of category m for a series with its
// own colour. The comparison is exact, including alpha.
QList<DrawnRect> rectsIn(const RecordingDevice &device, const QColor &color)
{
    QList<DrawnRect> found;
    for (const DrawnRect &rect : device.engine.rects_) {
        if (rect.brush == color)
            found << rect;
    }
    return found;
}

QList<QLineF> linesIn(const RecordingDevice &device, const QColor &color)
{
    QList<QLineF> found;
    for (const DrawnLine &line : device.engine.lines_) {
        if (line.pen == color)
            found << line.line;
    }
    return found;
}

// Counts exact matches only: pixels blended at a smoothed edge do not count. A result of 0
// therefore means that no solid area of the colour was painted, not that no trace of it exists.
int pixelsOf(const QImage &image, const QColor &color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += QColor(image.pixel(x, y)) == color ? 1 : 0;
    }
    return count;
}

// Rows of a CSV source with the columns label, a, b, c and x.
QString csvOf(int rows)
{
    // Row i holds i+1, its double, its triple and 5i, so the third row reads row2;3;6;9;10. The
    // fixed ratios let tests compare bar lengths between series without knowing the scale. With 0
    // rows only the header remains.
    QStringList lines = {QStringLiteral("label;a;b;c;x")};
    for (int i = 0; i < rows; ++i)
        lines << QStringLiteral("row%1;%2;%3;%4;%5").arg(i).arg(i + 1).arg(2 * (i + 1)).arg(3 * (i + 1)).arg(5 * i);
    return lines.join(QLatin1Char('\n'));
}

SeriesItem *addSeries(ChartItem *chart, const QString &name, const QString &column, const QColor &color,
                      SeriesItem::SeriesItemPreferredType type = SeriesItem::Bar)
{
    // The series is created through the chart's collection interface, which attaches it to the
    // chart. The returned pointer serves further set-up; no test deletes it.
    auto *series = qobject_cast<SeriesItem *>(chart->createCollectionItem(QStringLiteral("series"), QString()));
    series->setName(name);
    series->setValuesColumn(column);
    series->setColor(color);
    series->setPreferredType(type);
    return series;
}

// A chart in preview fed from the manager's source "rows".
void fetch(ChartItem *chart, Tabulon::DataSourceManager &manager, const QString &labelsField = QStringLiteral("label"))
{
    // The mode, the source name and the labels field must be in place before updateItemSize,
    // because the first pass is where the chart reads its data. The labels field is written on
    // every call, so a second call with an empty name clears it.
    chart->setItemMode(Tabulon::PreviewMode);
    chart->setDatasource(QStringLiteral("rows"));
    chart->setLabelsField(labelsField);
    chart->updateItemSize(&manager, Tabulon::FirstPass, 0);
}

QColor table(int i)
{
    // The index is not checked. The tests stay within 0 to 31, the range in which fetchFromCsv
    // shows that values take their colours straight from this table.
    return Tabulon::chartColorTable[i];
}

// The colour of the pie at an angle (degrees, counter-clockwise from three o'clock) and a
// fraction of the radius, for a pie filling the square from the origin with the given side.
QColor pieColourAt(const QImage &image, const QRectF &square, qreal degrees, qreal fraction = 0.8)
{
    // The sine is subtracted because y grows downwards in the image. For a square at (6, 6) with
    // side 588, 100 degrees and fraction 0.8, the centre is (300, 300) and the radius 235.2, so
    // the probe falls on pixel (259, 68).
    const qreal radians = degrees * M_PI / 180;
    const QPointF centre = square.center();
    const qreal r = square.width() / 2 * fraction;
    return QColor(image.pixel(QPointF(centre.x() + std::cos(radians) * r,
                                      centre.y() - std::sin(radians) * r).toPoint()));
}

} // namespace

// QtTest runs the slots in the order of declaration, and a slot ending in _data supplies the rows
// for the one it is named after. Each test builds its own chart and manager, so the tests do not
// depend on each other.
class ChartItemTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests, so the substitutions are in place before the first chart
    // measures a text.
    void initTestCase() { installFontSubstitutions(); }
    void defaultsOfANewChart();
    void notifications();
    void swappingThePainterKeepsTheTitleFont();
    void copiesTakeSeriesWithoutData();
    void fetchFromCsv();
    void fetchFromModel();
    void seriesHoldingValuesAreNotFetchedAgain();
    void unknownSourceFetchesNothing();
    void sourceWithoutRowsDrawsNothing();
    void titleTakesAtMostHalfTheHeight();
    void designVerticalBars();
    void designLines();
    void designPie();
    void barAndLineSeriesShareCategories();
    void horizontalBarsIgnoreThePreferredType();
    void positiveBarsStandOnZero_data();
    void positiveBarsStandOnZero();
    void pieOfOneOneTwo();
    void pieSummingToZeroDrawsNoSlice();
    void nonFiniteValuesDrawNothing_data();
    void nonFiniteValuesDrawNothing();
    void gridLinesPlaceXValues();
    void axisLabels_data();
    void axisLabels();
    void wideCategoryLabelsRotate();
    void bottomLegendColumns();
    void rightLegendShrinksItsFont();
    void templateRoundTrip();
};

void ChartItemTest::defaultsOfANewChart()
{
    // Created by its registered name, with neither owner nor parent, so the unique pointer is the
    // only one to delete it. The cast below shows that the name leads to a ChartItem.
    std::unique_ptr<Tabulon::BaseDesignIntf> made(
        Tabulon::DesignElementsFactory::instance().createObject(QStringLiteral("ChartItem"), nullptr, nullptr));
    auto *chart = qobject_cast<ChartItem *>(made.get());
    QVERIFY(chart);
    QCOMPARE(chart->chartType(), ChartItem::Pie);
    QVERIFY(dynamic_cast<Tabulon::PieChart *>(chart->chartPainter()));
    QCOMPARE(chart->legendAlign(), ChartItem::LegendAlignRightCenter);
    QVERIFY(chart->drawLegendBorder());
    QCOMPARE(chart->titleAlign(), ChartItem::TitleAlignCenter);
    QCOMPARE(chart->chartTitle(), QString());
    QCOMPARE(chart->seriesLineWidth(), 4);
    QVERIFY(chart->drawPoints());
    QVERIFY(chart->showLegend());
    QCOMPARE(chart->legendStyle(), ChartItem::LegendPoints);
    QCOMPARE(chart->gridChartLines(), ChartItem::GridChartLines(ChartItem::AllLines));
    QVERIFY(!chart->horizontalAxisOnTop());
    QCOMPARE(chart->labels(), QStringList({"First", "Second", "Thrid"}));
    QCOMPARE(chart->titleFont(), chart->font());
    QVERIFY(chart->xAxisData()->reverseDirection());
    QVERIFY(!chart->yAxisData()->reverseDirection());
    QCOMPARE(chart->xAxisData()->type(), Tabulon::AxisData::XAxis);
    QCOMPARE(chart->yAxisData()->type(), Tabulon::AxisData::YAxis);
    // The chart asks for the first pass only while it has not fetched; fetchFromCsv shows the same
    // call returning false afterwards.
    QVERIFY(chart->isNeedUpdateSize(Tabulon::FirstPass));
    QVERIFY(!chart->isNeedUpdateSize(Tabulon::SecondPass));
    // The chart's own properties, in the order templates keep them.
    QStringList names;
    const QMetaObject *meta = chart->metaObject();
    // Property indices count the inherited ones first. Starting at the base class's count leaves
    // the properties declared below ItemDesignIntf, in the order of declaration.
    for (int i = Tabulon::ItemDesignIntf::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
        names << QString::fromLatin1(meta->property(i).name());
    // The comparison covers names and order, so adding, removing or moving a property of the chart
    // has to be matched here. The labels are not in the list: they are no property.
    QCOMPARE(names, QStringList({"xAxisSettings", "yAxisSettings", "series", "datasource", "chartTitle",
                                 "drawLegendBorder", "legendAlign", "legendStyle", "titleAlign", "chartType",
                                 "labelsField", "showLegend", "titleFont", "font", "drawPoints",
                                 "seriesLineWidth", "horizontalAxisOnTop", "xAxisField", "gridChartLines"}));
    // The axis settings are copied into the chart's own objects; anything else is ignored.
    Tabulon::AxisData other(Tabulon::AxisData::YAxis);
    // A flag that is off in the chart's x axis, so the copy can be told from the old state. The
    // direction differs as well: reversed in the chart, not reversed in this object.
    other.setCalculateAxisScale(true);
    chart->setProperty("xAxisSettings", QVariant::fromValue<QObject *>(&other));
    QVERIFY(chart->xAxisData()->calculateAxisScale());
    QVERIFY(!chart->xAxisData()->reverseDirection());
    // The axis keeps its own type although the source object is a y axis; only the settings
    // travel. Since they are copied, the local object may go out of scope without leaving the
    // chart a dangling pointer.
    QCOMPARE(chart->xAxisData()->type(), Tabulon::AxisData::XAxis);
    QObject stranger;
    // A plain QObject has no axis settings to copy. The write must leave the pointer and the
    // settings alone, and the getter still returns the chart's own axis.
    chart->setProperty("yAxisSettings", QVariant::fromValue<QObject *>(&stranger));
    QCOMPARE(chart->yAxisSettings(), chart->yAxisData());
}

void ChartItemTest::notifications()
{
    std::unique_ptr<ChartItem> chart(makeChart(ChartItem::Pie));
    QSignalSpy spy(chart.get(), &Tabulon::BaseDesignIntf::propertyChanged);
    chart->setDatasource(QStringLiteral("rows"));
    chart->setLabelsField(QStringLiteral("label"));
    chart->setXAxisField(QStringLiteral("x"));
    // The three data fields change without a signal. The counts further down rely on starting from
    // 0.
    QCOMPARE(spy.count(), 0);
    chart->setDrawLegendBorder(false);
    QCOMPARE(spy.count(), 1);
    // The signal carries the property name, the old value and the new value, in that order.
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("drawLegendBorder"));
    QCOMPARE(spy.at(0).at(1).toBool(), true);
    QCOMPARE(spy.at(0).at(2).toBool(), false);
    chart->setDrawLegendBorder(false);
    // Setting the value already held emits nothing, so the count stays at 1.
    QCOMPARE(spy.count(), 1);
    // Undoing sets the old value back.
    chart->setProperty("drawLegendBorder", spy.at(0).at(1));
    // The old value from the signal is enough to restore the property by name, which is all that
    // undoing needs.
    QVERIFY(chart->drawLegendBorder());
    chart->setChartType(ChartItem::Lines);
    QCOMPARE(spy.last().at(0).toString(), QStringLiteral("chartType"));
    chart->setFont(pinnedFont(12));
    chart->beginLoading();
    // Counted after loading has begun, so the check covers the setters and finishLoading. Values
    // set in between are stored but not announced.
    const int before = spy.count();
    chart->setGridChartLines(ChartItem::NoLine);
    chart->setChartTitle(QStringLiteral("loaded"));
    chart->finishLoading();
    QCOMPARE(spy.count(), before);
    QCOMPARE(chart->gridChartLines(), ChartItem::GridChartLines(ChartItem::NoLine));
    // The item font leaves the title font alone.
    const QFont title = chart->titleFont();
    chart->setProperty("font", pinnedFont(20));
    QCOMPARE(chart->font(), pinnedFont(20));
    QCOMPARE(chart->titleFont(), title);
    QCOMPARE(spy.last().at(0).toString(), QStringLiteral("font"));
}

void ChartItemTest::swappingThePainterKeepsTheTitleFont()
{
    std::unique_ptr<ChartItem> chart(makeChart(ChartItem::Pie));
    // Family, size and weight together differ from what makeChart set, so a painter that started
    // from a fresh title font would be noticed.
    const QFont title(QStringLiteral("Arial"), 17, QFont::Bold);
    chart->setTitleFont(title);
    chart->setChartType(ChartItem::Lines);
    QVERIFY(dynamic_cast<Tabulon::LinesChart *>(chart->chartPainter()));
    // The lines painter must not be a kind of vertical bar painter, or this check would pass for
    // the wrong class.
    QVERIFY(!dynamic_cast<Tabulon::VerticalBarChart *>(chart->chartPainter()));
    QCOMPARE(chart->titleFont(), title);
    chart->setChartType(ChartItem::Pie);
    QVERIFY(dynamic_cast<Tabulon::PieChart *>(chart->chartPainter()));
    QCOMPARE(chart->titleFont(), title);
    const struct { ChartItem::ChartType type; const char *painter; } painters[] = {
        {ChartItem::VerticalBar, "VerticalBarChart"}, {ChartItem::HorizontalBar, "HorizontalBarChart"},
        {ChartItem::GridLines, "GridLinesChart"}};
    for (const auto &row : painters) {
        chart->setChartType(row.type);
        // Dereferencing the pointer gives the dynamic type, whose name contains the class name in
        // whatever form the compiler writes it. Unlike a dynamic_cast, this does not accept the
        // painter merely for being derived from the class named.
        QVERIFY2(QString::fromLatin1(typeid(*chart->chartPainter()).name()).contains(row.painter), row.painter);
    }
    // Only the five types exist.
    chart->setChartType(ChartItem::ChartType(9));
    // The value 9 is refused, so the last type set in the loop stays.
    QCOMPARE(chart->chartType(), ChartItem::GridLines);
}

void ChartItemTest::copiesTakeSeriesWithoutData()
{
    std::unique_ptr<ChartItem> chart(makeChart(ChartItem::VerticalBar));
    // The first series gets an object name, a labels column and values, the second a line type.
    // Between them they give each copied property a chance to be lost, and give the values a
    // chance to be copied by mistake.
    SeriesItem *first = addSeries(chart.get(), QStringLiteral("one"), QStringLiteral("a"), Qt::red);
    first->setObjectName(QStringLiteral("s1"));
    first->setLabelsColumn(QStringLiteral("label"));
    addSeries(chart.get(), QStringLiteral("two"), QStringLiteral("b"), Qt::blue, SeriesItem::Line);
    first->data()->values() << 1 << 2;
    chart->labels() = QStringList({"x", "y"});
    // createInstance gives a chart with neither owner nor parent, which the unique pointer
    // deletes.
    std::unique_ptr<Tabulon::BaseDesignIntf> copy(chart->createInstance(nullptr, nullptr));
    auto *clone = qobject_cast<ChartItem *>(copy.get());
    QVERIFY(clone);
    QCOMPARE(clone->series().size(), 2);
    for (int i = 0; i < 2; ++i) {
        SeriesItem *source = chart->series().at(i);
        SeriesItem *made = clone->series().at(i);
        // The series must be new objects. Shared ones would let a change or a deletion in one
        // chart reach the other.
        QVERIFY(made != source);
        for (const char *name : {"objectName", "name", "valuesColumn", "labelsColumn", "xAxisColumn", "color",
                                 "preferredType"})
            QCOMPARE(made->property(name), source->property(name));
        // The values stay behind: a copy fetches for itself, and a series that already holds
        // values would not be fetched again.
        QVERIFY(made->data()->values().isEmpty());
    }
    // The labels of the original were x and y. The copy starts with the defaults instead.
    QCOMPARE(clone->labels(), QStringList({"First", "Second", "Thrid"}));
    QCOMPARE(clone->collectionItemCount(QStringLiteral("series")), 2);
    // Collection names and series names are compared with case. An index past the end and an
    // unknown collection both give null.
    QCOMPARE(clone->collectionItemCount(QStringLiteral("Series")), 0);
    QVERIFY(!clone->collectionItemAt(QStringLiteral("series"), 2));
    QVERIFY(!clone->createCollectionItem(QStringLiteral("children"), QString()));
    QVERIFY(clone->isSeriesExists(QStringLiteral("two")));
    QVERIFY(!clone->isSeriesExists(QStringLiteral("Two")));
}

void ChartItemTest::fetchFromCsv()
{
    Tabulon::DataSourceManager manager;
    // The last argument makes the first line the column names, so the 41 lines give 40 rows: more
    // than the 32 colours taken from the table, which brings the generated ones into play.
    manager.addCSV(QStringLiteral("rows"), csvOf(40), QStringLiteral(";"), true);
    std::unique_ptr<ChartItem> chart(makeChart(ChartItem::VerticalBar));
    SeriesItem *series = addSeries(chart.get(), QStringLiteral("a"), QStringLiteral("a"), Qt::red);
    chart->setXAxisField(QStringLiteral("x"));
    // Seeded before the fetch, so that colours made with std::rand come out the same on each run.
    std::srand(7);
    fetch(chart.get(), manager);
    QVERIFY(!chart->isNeedUpdateSize(Tabulon::FirstPass));
    const Tabulon::SeriesItemData *data = series->data();
    QCOMPARE(data->values().size(), 40);
    QCOMPARE(data->values().first(), 1.0);
    QCOMPARE(data->values().last(), 40.0);
    // The series was created without these columns; the fetch fills them from the chart's labels
    // field and x field.
    QCOMPARE(series->labelsColumn(), QStringLiteral("label"));
    QCOMPARE(series->xAxisColumn(), QStringLiteral("x"));
    // Row 3 holds x = 5 * 3 = 15.
    QCOMPARE(data->xAxisValues().at(3), 15.0);
    QCOMPARE(data->labels().at(39), QStringLiteral("row39"));
    QList<QColor> colours = data->colors();
    QCOMPARE(colours.size(), 40);
    for (int i = 0; i < 32; ++i)
        QCOMPARE(colours.at(i), table(i));
    QSet<QRgb> generated;
    // The eight values past the table get generated colours. They must be opaque and have no
    // component at 0, and the set only has to hold more than one, so two equal colours by chance
    // do not fail the test.
    for (int i = 32; i < 40; ++i) {
        const QColor colour = colours.at(i);
        QCOMPARE(colour.alpha(), 255);
        for (int component : {colour.red(), colour.green(), colour.blue()})
            QVERIFY(component >= 1 && component <= 255);
        generated.insert(colour.rgb());
    }
    QVERIFY(generated.size() > 1);
    QCOMPARE(chart->labels().size(), 40);
    QCOMPARE(chart->labels().at(2), QStringLiteral("row2"));
}

void ChartItemTest::fetchFromModel()
{
    QStandardItemModel model;
    model.setHorizontalHeaderLabels({QStringLiteral("label"), QStringLiteral("a")});
    for (int i = 0; i < 3; ++i)
        model.appendRow({new QStandardItem(QStringLiteral("m%1").arg(i)), new QStandardItem(QString::number(i * 2.5))});
    Tabulon::DataSourceManager manager;
    // The model is declared before the manager and so outlives it. The items hold text, 0, 2.5 and
    // 5, which the fetch has to turn into numbers.
    manager.addModel(QStringLiteral("rows"), &model, false);
    std::unique_ptr<ChartItem> chart(makeChart(ChartItem::Lines));
    SeriesItem *series = addSeries(chart.get(), QStringLiteral("a"), QStringLiteral("a"), Qt::red);
    fetch(chart.get(), manager);
    QCOMPARE(series->data()->values(), QList<qreal>({0, 2.5, 5}));
    QCOMPARE(chart->labels(), QStringList({"m0", "m1", "m2"}));
}

void ChartItemTest::seriesHoldingValuesAreNotFetchedAgain()
{
    Tabulon::DataSourceManager manager;
    manager.addCSV(QStringLiteral("rows"), csvOf(3), QStringLiteral(";"), true);
    std::unique_ptr<ChartItem> chart(makeChart(ChartItem::VerticalBar));
    SeriesItem *held = addSeries(chart.get(), QStringLiteral("a"), QStringLiteral("a"), Qt::red);
    // Two values against three source rows, so a fetch into this series would show in the number
    // of values as well as in the values.
    held->data()->values() << 100 << 200;
    SeriesItem *empty = addSeries(chart.get(), QStringLiteral("b"), QStringLiteral("b"), Qt::blue);
    fetch(chart.get(), manager);
    QCOMPARE(held->data()->values(), QList<qreal>({100, 200}));
    QCOMPARE(empty->data()->values(), QList<qreal>({2, 4, 6}));
    QCOMPARE(chart->labels(), QStringList({"row0", "row1", "row2"}));
    // A new source of that name: the filled series stay, the labels follow the new rows.
    manager.removeDatasource(QStringLiteral("rows"));
    manager.addCSV(QStringLiteral("rows"), csvOf(5), QStringLiteral(";"), true);
    chart->updateItemSize(&manager, Tabulon::FirstPass, 0);
    // The series b was filled by the first fetch and is now treated like the one filled by hand:
    // it keeps 2, 4, 6 although the new source has five rows. Only clearing its data makes it
    // follow the source again.
    QCOMPARE(empty->data()->values(), QList<qreal>({2, 4, 6}));
    QCOMPARE(chart->labels().size(), 5);
    // Without a labels field the rendered chart has no category labels.
    fetch(chart.get(), manager, QString());
    // An empty labels field empties the list; neither the labels of the previous fetch nor the
    // samples come back.
    QVERIFY(chart->labels().isEmpty());
}

void ChartItemTest::unknownSourceFetchesNothing()
{
    Tabulon::DataSourceManager manager;
    std::unique_ptr<ChartItem> chart(makeChart(ChartItem::VerticalBar));
    SeriesItem *series = addSeries(chart.get(), QStringLiteral("a"), QStringLiteral("a"), Qt::red);
    chart->setItemMode(Tabulon::PreviewMode);
    chart->setDatasource(QStringLiteral("nowhere"));
    // The legend would show the series colour and spoil the count of red pixels below.
    chart->setShowLegend(false);
    chart->setLabelsField(QStringLiteral("label"));
    chart->updateItemSize(&manager, Tabulon::FirstPass, 0);
    QVERIFY(series->data()->values().isEmpty());
    QCOMPARE(chart->labels(), QStringList({"First", "Second", "Thrid"}));
    QVERIFY(manager.errorsList().contains(QStringLiteral("Datasource \"nowhere\" not found!")));
    // A null manager must be tolerated as well. The loop then paints the chart with every painter,
    // since each has its own way of handling a series without values.
    chart->updateItemSize(nullptr, Tabulon::FirstPass, 0);
    for (auto type : {ChartItem::Pie, ChartItem::VerticalBar, ChartItem::HorizontalBar, ChartItem::Lines,
                      ChartItem::GridLines}) {
        chart->setChartType(type);
        QCOMPARE(pixelsOf(render(chart.get()), Qt::red), 0);
    }
}

void ChartItemTest::sourceWithoutRowsDrawsNothing()
{
    Tabulon::DataSourceManager manager;
    // Only the header line: the source exists and has columns but no rows, unlike the unknown
    // source of the test before.
    manager.addCSV(QStringLiteral("rows"), QStringLiteral("label;a;b;c;x"), QStringLiteral(";"), true);
    for (auto type : {ChartItem::Pie, ChartItem::VerticalBar, ChartItem::HorizontalBar, ChartItem::Lines,
                      ChartItem::GridLines}) {
        std::unique_ptr<ChartItem> chart(makeChart(type));
        addSeries(chart.get(), QStringLiteral("a"), QStringLiteral("a"), Qt::red);
        addSeries(chart.get(), QStringLiteral("b"), QStringLiteral("b"), Qt::blue, SeriesItem::Line);
        // Without a legend, a red or blue pixel can only come from drawn data.
        chart->setShowLegend(false);
        fetch(chart.get(), manager);
        QVERIFY(chart->series().first()->data()->values().isEmpty());
        const QImage image = render(chart.get());
        QCOMPARE(pixelsOf(image, Qt::red), 0);
        QCOMPARE(pixelsOf(image, Qt::blue), 0);
        // The first three table colours belong to the pie slices and the design samples. Their
        // absence shows that a chart in preview does not fall back to the samples when the data is
        // empty.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(pixelsOf(image, table(i)), 0);
    }
}

void ChartItemTest::titleTakesAtMostHalfTheHeight()
{
    // Half the height is 150, the limit used in the checks below.
    std::unique_ptr<ChartItem> chart(makeChart(ChartItem::Pie, QSizeF(600, 300)));
    chart->setItemMode(Tabulon::PreviewMode);
    chart->setShowLegend(false);
    chart->setTitleFont(pinnedFont(30));
    chart->setChartTitle(QStringLiteral("A title far too long for the chart, which wraps over many lines "
                                        "and would fill the item several times at its size"));
    const auto device = record(chart.get());
    QList<DrawnText> title;
    // The chart has no series and no legend, so each recorded text belongs to the title.
    for (const DrawnText &text : device->engine.texts)
        title << text;
    QVERIFY(!title.isEmpty());
    // 30 points at 3.5 scene pixels each are 105 pixels. A smaller size in the recording proves
    // that the font was shrunk to fit, not merely cut off.
    const int scenePixels = int(30 * 3.5);
    for (const DrawnText &text : title) {
        QVERIFY(text.pixelSize < scenePixels);
        QVERIFY2(text.at.y() <= 150, qPrintable(QString::number(text.at.y())));
    }
    // The pie below starts under the title rectangle, at most half way down.
    const QImage image = render(chart.get());
    int darkRows = 0;
    for (int y = 151; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Near-black pixels can only be title text here. The break counts a row once however
            // many dark pixels it has.
            if (qGray(image.pixel(x, y)) < 60) {
                ++darkRows;
                break;
            }
        }
    }
    QCOMPARE(darkRows, 0);
}

void ChartItemTest::designVerticalBars()
{
    std::unique_ptr<ChartItem> chart(makeChart(ChartItem::VerticalBar));
    const auto device = record(chart.get());
    QList<DrawnRect> bars;
    for (const DrawnRect &rect : device->engine.rects_) {
        for (int i = 0; i < 3; ++i) {
            if (rect.brush == table(i))
                bars << rect;
        }
    }
    // Three categories of three bars. The count is exact, so the legend must not mark its entries
    // with rectangles in these colours.
    QCOMPARE(bars.size(), 9);
    // The sample values in the order of drawing, three to a category: 10, 35, 15, then 5, 20, 10,
    // then 40, 20, 5.
    const qreal heights[9] = {10, 35, 15, 5, 20, 10, 40, 20, 5};
    // Bar 6 stands for 40, so its height gives the pixels per unit. If it is 400 high, a unit is
    // 10 and bar 1, with the value 35, must be 350.
    const qreal unit = bars.at(6).rect.height() / 40;
    for (int j = 0; j < 9; ++j) {
        QCOMPARE(bars.at(j).brush, table(j % 3));
        QVERIFY(std::fabs(bars.at(j).rect.height() - heights[j] * unit) < 0.01);
        QVERIFY(std::fabs(bars.at(j).rect.bottom() - bars.at(0).rect.bottom()) < 0.01);
        // Each bar begins where the last one ended, across categories too: there is no gap between
        // the slots.
        if (j > 0)
            QVERIFY(std::fabs(bars.at(j).rect.left() - bars.at(j - 1).rect.right()) < 0.01);
    }
    const QStringList texts = textsOf(*device);
    for (const char *label : {"0", "10", "20", "30", "40", "First", "Second", "Thrid"})
        QVERIFY2(texts.contains(QLatin1String(label)), label);
    QCOMPARE(texts.count(QStringLiteral("First")), 2); // under the slots and in the legend
    // The axis label 40 stands level with the top of the highest bar, 0 with the base.
    const QImage image = render(chart.get());
    // The recording does not show what is painted over what. Probing the image at the centres of
    // the bars proves that they stay visible and that nothing covers them.
    for (int j = 0; j < 9; ++j) {
        const QPointF centre = bars.at(j).rect.center();
        QCOMPARE(QColor(image.pixel(centre.toPoint())), table(j % 3));
    }
}

void ChartItemTest::designLines()
{
    std::unique_ptr<ChartItem> chart(makeChart(ChartItem::Lines));
    const auto device = record(chart.get());
    // The same nine numbers as in the bar sample, but here a row is one line with its own colour,
    // while in the bars a row is one category.
    const qreal values[3][3] = {{10, 35, 15}, {5, 20, 10}, {40, 20, 5}};
    QList<QList<QLineF>> lines;
    for (int s = 0; s < 3; ++s) {
        lines << linesIn(*device, table(s));
        QCOMPARE(lines.last().size(), 2);
        // Three points make two segments, the second beginning exactly where the first ends.
        QCOMPARE(lines.last().at(0).p2(), lines.last().at(1).p1());
    }
    // One unit of value in pixels, from the series 40 -> 20 -> 5.
    const qreal unit = (lines[2][0].y2() - lines[2][0].y1()) / 20;
    for (int s = 0; s < 3; ++s) {
        // Rising values give a smaller y, hence the swapped order. With a unit of 10 pixels, the
        // step from 10 to 35 must climb 250. The tolerance leaves room for points rounded to whole
        // pixels.
        QVERIFY(std::fabs((lines[s][0].y1() - lines[s][0].y2()) - (values[s][1] - values[s][0]) * unit) <= 1.5);
        QVERIFY(std::fabs((lines[s][1].y1() - lines[s][1].y2()) - (values[s][2] - values[s][1]) * unit) <= 1.5);
        QCOMPARE(lines[s][0].x1(), lines[0][0].x1());
    }
    // Dots of diameter 7 at both ends of every segment, in the series colour.
    int dots = 0;
    for (const DrawnEllipse &dot : device->engine.ellipses) {
        if (dot.brush == table(0) && dot.rect.width() == 7 && dot.rect.height() == 7)
            ++dots;
    }
    // Two segments with a dot at both ends give four. The test asks for at least four because the
    // legend may add markers of the same size and colour.
    QVERIFY(dots >= 4);
    const QImage image = render(chart.get());
    for (int s = 0; s < 3; ++s) {
        const QPointF end = lines[s][1].p2();
        QCOMPARE(QColor(image.pixel(end.toPoint())), table(s));
    }
}

void ChartItemTest::designPie()
{
    std::unique_ptr<ChartItem> chart(makeChart(ChartItem::Pie, QSizeF(1200, 600)));
    // Twice as wide as high, so the height limits the pie and the right half of the item stays
    // free.
    chart->setShowLegend(false);
    const QImage image = render(chart.get());
    const qreal bm = 6;
    const QRectF square(bm, bm, 600 - 2 * bm, 600 - 2 * bm);
    // The shares 72.2%, 11.1% and 16.7% span 0 to 260, 260 to 300 and 300 to 360 degrees,
    // counter-clockwise from three o'clock. The four probes fall inside these ranges, two of them
    // in the largest slice.
    QCOMPARE(pieColourAt(image, square, 100), table(0));
    QCOMPARE(pieColourAt(image, square, 250), table(0));
    QCOMPARE(pieColourAt(image, square, 280), table(1));
    QCOMPARE(pieColourAt(image, square, 330), table(2));
    // The pie in a wide rectangle keeps to the left.
    QCOMPARE(QColor(image.pixel(900, 300)), QColor(Qt::white));
    QStringList texts = textsOf(*record(chart.get()));
    QVERIFY(texts.contains(QStringLiteral("72.2%")));
    QVERIFY(texts.contains(QStringLiteral("11.1%")));
    QVERIFY(texts.contains(QStringLiteral("16.7%")));
    // In a small pie the narrow slice has no room for its text.
    chart->setSize(QSizeF(250, 250));
    texts = textsOf(*record(chart.get()));
    QVERIFY(texts.contains(QStringLiteral("72.2%")));
    // The narrowest slice, of 40 degrees, is the first to lose its text. The large one keeps its
    // text at the same size, so the texts are left out slice by slice.
    QVERIFY(!texts.contains(QStringLiteral("11.1%")));
    // The legend of a chart without series shows the sample labels in colours 0, 1, 2.
    chart->setSize(QSizeF(1200, 600));
    chart->setShowLegend(true);
    const auto device = record(chart.get());
    texts = textsOf(*device);
    // The legend is drawn before the pie, so its entries are the first three texts recorded.
    QCOMPARE(texts.mid(0, 3), QStringList({"First", "Second", "Thrid"}));
    QList<QColor> markers;
    for (const DrawnEllipse &marker : device->engine.ellipses) {
        // Wider ellipses belong to the pie itself; what remains are the legend markers.
        if (marker.rect.width() < 50)
            markers << marker.brush;
    }
    QCOMPARE(markers, QList<QColor>({table(0), table(1), table(2)}));
}

void ChartItemTest::barAndLineSeriesShareCategories()
{
    Tabulon::DataSourceManager manager;
    manager.addCSV(QStringLiteral("rows"), csvOf(3), QStringLiteral(";"), true);
    std::unique_ptr<ChartItem> chart(makeChart(ChartItem::VerticalBar));
    // Two bar series and one line series. Only the bars divide the slot between them, so a
    // category is two bars wide, not three.
    addSeries(chart.get(), QStringLiteral("a"), QStringLiteral("a"), Qt::red);
    addSeries(chart.get(), QStringLiteral("b"), QStringLiteral("b"), Qt::blue);
    addSeries(chart.get(), QStringLiteral("c"), QStringLiteral("c"), Qt::green, SeriesItem::Line);
    fetch(chart.get(), manager);
    const auto device = record(chart.get());
    const QList<DrawnRect> red = rectsIn(*device, Qt::red);
    const QList<DrawnRect> blue = rectsIn(*device, Qt::blue);
    QCOMPARE(red.size(), 3);
    QCOMPARE(blue.size(), 3);
    QVERIFY(rectsIn(*device, Qt::green).isEmpty());
    const qreal barW = red.at(0).rect.width();
    for (int m = 0; m < 3; ++m) {
        // Two adjacent bars of a category, a slot of two bar widths.
        QVERIFY(std::fabs(blue.at(m).rect.left() - red.at(m).rect.right()) < 0.01);
        QVERIFY(std::fabs(red.at(m).rect.left() - (red.at(0).rect.left() + m * 2 * barW)) < 0.01);
        // Column b is twice column a in each row, so with a common scale its bars are twice as
        // high.
        QVERIFY(std::fabs(blue.at(m).rect.height() - 2 * red.at(m).rect.height()) < 0.01);
    }
    // The line runs through the middles of the slots.
    const QList<QLineF> line = linesIn(*device, Qt::green);
    QCOMPARE(line.size(), 2);
    for (int m = 0; m < 2; ++m) {
        // The right edge of the red bar is where the two bars meet, the middle of a slot of two
        // bars.
        const qreal middle = red.at(m).rect.right();
        QVERIFY2(std::fabs(line.at(m).x1() - middle) <= 1, qPrintable(QString::number(line.at(m).x1())));
    }
    QVERIFY(std::fabs(line.at(1).x2() - red.at(2).rect.right()) <= 1);
    // Column c goes from 3 to 6, and a larger value has the smaller y.
    QVERIFY(line.at(0).y1() > line.at(0).y2());
}

void ChartItemTest::horizontalBarsIgnoreThePreferredType()
{
    Tabulon::DataSourceManager manager;
    manager.addCSV(QStringLiteral("rows"), csvOf(4), QStringLiteral(";"), true);
    std::unique_ptr<ChartItem> chart(makeChart(ChartItem::HorizontalBar));
    addSeries(chart.get(), QStringLiteral("a"), QStringLiteral("a"), Qt::red);
    // The preferred type is a line, which the horizontal chart has to ignore: the series must give
    // four rectangles and no line in its colour.
    addSeries(chart.get(), QStringLiteral("b"), QStringLiteral("b"), Qt::blue, SeriesItem::Line);
    fetch(chart.get(), manager);
    const auto device = record(chart.get());
    const QList<DrawnRect> red = rectsIn(*device, Qt::red);
    const QList<DrawnRect> blue = rectsIn(*device, Qt::blue);
    QCOMPARE(red.size(), 4);
    QCOMPARE(blue.size(), 4);
    for (int m = 0; m < 4; ++m) {
        // The bars of a category lie one under the other without a gap, the first series on top.
        QVERIFY(std::fabs(blue.at(m).rect.top() - red.at(m).rect.bottom()) < 0.01);
        QVERIFY(std::fabs(blue.at(m).rect.width() - 2 * red.at(m).rect.width()) < 0.01);
        QCOMPARE(red.at(m).rect.left(), red.at(0).rect.left());
    }
    QVERIFY(linesIn(*device, Qt::blue).isEmpty());
}

void ChartItemTest::positiveBarsStandOnZero_data()
{
    // The rounded column switches the calculated axis scale on, because the start of the axis must
    // be 0 with and without it.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("rounded");
    QTest::newRow("vertical") << int(ChartItem::VerticalBar) << false;
    QTest::newRow("vertical, rounded scale") << int(ChartItem::VerticalBar) << true;
    QTest::newRow("horizontal") << int(ChartItem::HorizontalBar) << false;
}

// Values 3, 4, 5: the value axis starts at 0 and every bar grows from the grid line at 0, so
// none reaches past the plot into the category labels.
void ChartItemTest::positiveBarsStandOnZero()
{
    QFETCH(int, type);
    QFETCH(bool, rounded);
    QStandardItemModel model;
    model.setHorizontalHeaderLabels({QStringLiteral("label"), QStringLiteral("a")});
    for (int i = 0; i < 3; ++i)
        model.appendRow({new QStandardItem(QStringLiteral("row%1").arg(i)), new QStandardItem(QString::number(i + 3))});
    Tabulon::DataSourceManager manager;
    manager.addModel(QStringLiteral("rows"), &model, false);
    std::unique_ptr<ChartItem> chart(makeChart(ChartItem::ChartType(type)));
    chart->yAxisData()->setCalculateAxisScale(rounded);
    addSeries(chart.get(), QStringLiteral("a"), QStringLiteral("a"), Qt::red);
    fetch(chart.get(), manager);
    const auto device = record(chart.get());
    QCOMPARE(chart->yAxisData()->rangeMin(), 0.0);
    QVERIFY(textsOf(*device).contains(QStringLiteral("0")));
    const bool vertical = type == ChartItem::VerticalBar;
    // The grid line of the axis start: the lowest horizontal one, or the leftmost vertical one.
    qreal zero = vertical ? -1e9 : 1e9;
    for (const DrawnLine &drawn : device->engine.lines_) {
        const QLineF &l = drawn.line;
        // Only horizontal lines over 100 long count as grid lines, which leaves out short marks
        // such as those of a legend. The largest y is the lowest line on the page.
        if (vertical && l.y1() == l.y2() && l.length() > 100)
            zero = std::max(zero, l.y1());
        if (!vertical && l.x1() == l.x2() && l.length() > 100)
            zero = std::min(zero, l.x1());
    }
    const QList<DrawnRect> bars = rectsIn(*device, Qt::red);
    QCOMPARE(bars.size(), 3);
    for (int m = 0; m < 3; ++m) {
        const QRectF bar = bars.at(m).rect;
        const qreal base = vertical ? bar.bottom() : bar.left();
        QVERIFY2(std::fabs(base - zero) <= 1, qPrintable(QStringLiteral("%1 vs %2").arg(base).arg(zero)));
        const qreal length = vertical ? bar.height() : bar.width();
        const qreal first = vertical ? bars.at(0).rect.height() : bars.at(0).rect.width();
        // For 3, 4 and 5 the lengths must relate as 1, 1.33 and 1.67. If the bars grew from 2
        // instead of 0, the ratios would be 1, 2 and 3, so this check catches a shifted base that
        // the look of the bars would hide.
        QVERIFY(std::fabs(length / first - (m + 3) / 3.0) < 0.01);
    }
    if (vertical) {
        for (const DrawnText &text : device->engine.texts) {
            // The baselines of the category labels must lie below the foot of the bars, so a bar
            // running past the plot would be noticed.
            if (text.text.startsWith(QLatin1String("row")))
                QVERIFY(text.at.y() > bars.at(0).rect.bottom());
        }
    }
}

void ChartItemTest::pieOfOneOneTwo()
{
    QStandardItemModel model;
    model.setHorizontalHeaderLabels({QStringLiteral("label"), QStringLiteral("a")});
    // The label takes the row count before the row is added, so the labels are v0, v1 and v2.
    for (int v : {1, 1, 2})
        model.appendRow({new QStandardItem(QStringLiteral("v%1").arg(model.rowCount())), new QStandardItem(QString::number(v))});
    Tabulon::DataSourceManager manager;
    manager.addModel(QStringLiteral("rows"), &model, false);
    std::unique_ptr<ChartItem> chart(makeChart(ChartItem::Pie, QSizeF(600, 1200)));
    addSeries(chart.get(), QStringLiteral("a"), QStringLiteral("a"), Qt::red);
    chart->setShowLegend(false);
    fetch(chart.get(), manager);
    const QImage image = render(chart.get());
    // A tall rectangle: the pie is centred vertically.
    const qreal bm = 10;
    const qreal side = 600 - 3 * bm;
    // The side is 570 and the top 10 + (1180 - 570) / 2 = 315, which puts the centre at (295,
    // 600).
    const QRectF square(bm, bm + (1200 - 2 * bm - side) / 2, side, side);
    // Of a total of 4, the slices 1, 1 and 2 cover 0 to 90, 90 to 180 and 180 to 360 degrees. The
    // last slice is probed on both sides of its middle.
    QCOMPARE(pieColourAt(image, square, 45, 0.4), table(0));
    QCOMPARE(pieColourAt(image, square, 135, 0.4), table(1));
    QCOMPARE(pieColourAt(image, square, 200, 0.4), table(2));
    QCOMPARE(pieColourAt(image, square, 340, 0.4), table(2));
    // A point above the pie. It would be covered if the pie were stretched over the whole height.
    QCOMPARE(QColor(image.pixel(300, 100)), QColor(Qt::white));
    const QStringList texts = textsOf(*record(chart.get()));
    QCOMPARE(texts.count(QStringLiteral("25.0%")), 2);
    QCOMPARE(texts.count(QStringLiteral("50.0%")), 1);
    // The legend of the pie lists the fetched labels.
    chart->setShowLegend(true);
    // Slices are named by the labels from the source, not by the name of the series.
    QVERIFY(textsOf(*record(chart.get())).contains(QStringLiteral("v2")));
}

void ChartItemTest::pieSummingToZeroDrawsNoSlice()
{
    std::unique_ptr<ChartItem> chart(makeChart(ChartItem::Pie));
    chart->setItemMode(Tabulon::PreviewMode);
    // The values are put in by hand and nothing is fetched, so the colours, otherwise assigned
    // during the fetch, must be supplied too.
    SeriesItem *series = addSeries(chart.get(), QStringLiteral("a"), QStringLiteral("a"), Qt::red);
    // A share is a value divided by the sum, which is 0 here and has no meaning as a divisor.
    series->data()->values() << 0 << 0 << 0;
    series->data()->colors() << table(0) << table(1) << table(2);
    const QImage image = render(chart.get());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(pixelsOf(image, table(i)), 0);
    // The values are not 0 but cancel out, so testing each value for 0 would not be enough; the
    // sum itself has to be tested.
    series->data()->values() = {2, -2};
    QCOMPARE(pixelsOf(render(chart.get()), table(0)), 0);
}

// Values that are no number (inf, -inf, NaN, 1e400 read from the data) draw nothing; the others
// are drawn, every coordinate is a number, and a PDF over the chart is whole: qpdf accepts it and
// pdftotext reads what was drawn after the chart.
void ChartItemTest::nonFiniteValuesDrawNothing_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("values");
    // The values are written as text and pass through the CSV source, so the test covers their
    // conversion to numbers as well as the drawing.
    QTest::newRow("vertical bars over inf") << int(ChartItem::VerticalBar) << "3,inf,5";
    QTest::newRow("horizontal bars over -inf") << int(ChartItem::HorizontalBar) << "3,-inf,5";
    QTest::newRow("lines over NaN") << int(ChartItem::Lines) << "3,nan,5,6";
    QTest::newRow("grid lines over 1e400") << int(ChartItem::GridLines) << "3,1e400,5,6";
    QTest::newRow("pie over inf") << int(ChartItem::Pie) << "3,inf,5";
    // No finite value is left, so the axis has no range to take from the data and still has to
    // give finite coordinates.
    QTest::newRow("only inf") << int(ChartItem::VerticalBar) << "inf,-inf";
}

void ChartItemTest::nonFiniteValuesDrawNothing()
{
    QFETCH(int, type);
    QFETCH(QString, values);
    Tabulon::DataSourceManager manager;
    QStringList lines = {QStringLiteral("label;a")};
    int row = 0;
    for (const QString &value : values.split(QLatin1Char(',')))
        lines << QStringLiteral("r%1;%2").arg(row++).arg(value);
    manager.addCSV(QStringLiteral("rows"), lines.join(QLatin1Char('\n')), QStringLiteral(";"), true);
    std::unique_ptr<ChartItem> chart(makeChart(ChartItem::ChartType(type)));
    addSeries(chart.get(), QStringLiteral("a"), QStringLiteral("a"), Qt::red,
              type == ChartItem::Lines || type == ChartItem::GridLines ? SeriesItem::Line : SeriesItem::Bar);
    fetch(chart.get(), manager);
    // Each row gives a value, the non-finite ones included. They keep their place in the series,
    // so it is the drawing that has to skip them.
    QCOMPARE(chart->series().first()->data()->values().size(), row);

    const auto device = record(chart.get());
    // A rectangle with an infinite or undefined side would still be recorded, so the coordinates
    // are checked as well as the number of bars.
    for (const DrawnRect &rect : device->engine.rects_)
        QVERIFY(std::isfinite(rect.rect.x()) && std::isfinite(rect.rect.y()) && std::isfinite(rect.rect.width())
                && std::isfinite(rect.rect.height()));
    for (const DrawnLine &line : device->engine.lines_)
        QVERIFY(std::isfinite(line.line.x1()) && std::isfinite(line.line.y1()) && std::isfinite(line.line.x2())
                && std::isfinite(line.line.y2()));
    // The axis labels come from the range of the data; a range that took in such a value would
    // print it.
    for (const DrawnText &text : device->engine.texts)
        QVERIFY2(!text.text.contains(QStringLiteral("inf")) && !text.text.contains(QStringLiteral("nan")),
                 qPrintable(text.text));
    const QStringList written = values.split(QLatin1Char(','));
    // Counts what the drawing should keep: 3,inf,5 gives two bars and inf,-inf gives none.
    const int finite = int(std::count_if(written.cbegin(), written.cend(),
                                         [](const QString &v) { return std::isfinite(v.toDouble()); }));
    if (type == ChartItem::VerticalBar || type == ChartItem::HorizontalBar)
        QCOMPARE(rectsIn(*device, Qt::red).size(), finite);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
    {
        // The inner block ends the painter first and then the writer. The file is complete only
        // after that, and the programs below read it from disk.
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        QStyleOptionGraphicsItem option;
        chart->paint(&painter, &option, nullptr);
        painter.setFont(pinnedFont(12));
        // Drawn after the chart on the same page. If the chart left the page's content unreadable
        // or the painter unusable, this text would be missing.
        painter.drawText(QPointF(100, 2000), QStringLiteral("AFTER THE CHART"));
    }
    QProcess check;
    // The test needs qpdf and pdftotext on the path. If either cannot be started, waitForFinished
    // returns false and the test fails instead of being skipped.
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    QVERIFY(check.waitForFinished(60000));
    QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
    QProcess text;
    // The dash sends the text to standard output, so no second file is needed.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(60000));
    QVERIFY(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("AFTER THE CHART")));
}

void ChartItemTest::gridLinesPlaceXValues()
{
    std::unique_ptr<ChartItem> chart(makeChart(ChartItem::GridLines));
    chart->setItemMode(Tabulon::PreviewMode);
    SeriesItem *series = addSeries(chart.get(), QStringLiteral("a"), QStringLiteral("a"), Qt::red);
    // Values and x values are paired by index, giving the points (0, 1), (5, 2) and (10, 3).
    series->data()->values() << 1 << 2 << 3;
    series->data()->xAxisValues() << 0 << 5 << 10;
    const auto device = record(chart.get());
    const QList<QLineF> lines = linesIn(*device, Qt::red);
    QCOMPARE(lines.size(), 2);
    // The x scale runs 0 .. 12 in steps of 3: 5 lies half way to 10, 10 at 10/12 of the scale.
    Tabulon::AxisData *x = chart->xAxisData();
    QCOMPARE(x->rangeMin(), 0.0);
    QCOMPARE(x->rangeMax(), 12.0);
    const qreal x0 = lines.at(0).x1(), x5 = lines.at(0).x2(), x10 = lines.at(1).x2();
    // On a scale of 12, the points lie at 0, 5/12 and 10/12 of the width: 0, 250 and 500 if it is
    // 600 wide. The tolerance of 1 allows for rounding. Placing the points by index would also
    // pass this line; the range checked above ties them to their x values.
    QVERIFY(std::fabs((x10 - x0) - 2 * (x5 - x0)) <= 1);
    QVERIFY(x5 > x0);
    // Rising values rise on the page.
    QVERIFY(lines.at(0).y2() < lines.at(0).y1());
    const QStringList texts = textsOf(*device);
    for (const char *label : {"0", "3", "6", "9", "12"})
        QVERIFY2(texts.contains(QLatin1String(label)), label);
    // The value labels of the x axis stand under the grid when the axis is not on top.
    qreal xLabelY = 0;
    for (const DrawnText &text : device->engine.texts) {
        if (text.text == QLatin1String("12"))
            xLabelY = std::max(xLabelY, text.at.y());
    }
    // The first point has the smallest value and so the largest y of the line. A label below it is
    // at the foot of the chart.
    QVERIFY(xLabelY > lines.at(0).y1());
}

void ChartItemTest::axisLabels_data()
{
    QTest::addColumn<double>("dataMin");
    QTest::addColumn<double>("dataMax");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("manualMinimum");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QStringList>("labels");
    // NaN in the minimum column means that the axis finds its minimum itself.
    const double none = std::nan("");
    // The step stays as given and the end is raised to a whole number of steps: 9.4 / 2.5 is 3.76,
    // so four segments reach 10.
    QTest::newRow("step 2.5") << 0.0 << 9.4 << 2.5 << none << false
                              << QStringList({"0", "2.5", "5", "7.5", "10"});
    QTest::newRow("step 2.5 reversed") << 0.0 << 9.4 << 2.5 << none << true
                                       << QStringList({"10", "7.5", "5", "2.5", "0"});
    // The reverse flag is set and yet the labels rise: with a start of -5 they are not turned
    // round, unlike in the row above, which starts at 0.
    QTest::newRow("from -5 not reversed") << -5.0 << 4.4 << 2.5 << -5.0 << true
                                          << QStringList({"-5", "-2.5", "0", "2.5", "5"});
    // Labels keep at most two decimals and drop trailing zeros, so 0.125 becomes 0.13 and 0.375
    // becomes 0.38, while 0.5 stays short.
    QTest::newRow("step 0.125") << 0.0 << 0.45 << 0.125 << none << false
                                << QStringList({"0", "0.13", "0.25", "0.38", "0.5"});
    QTest::newRow("millions, never in exponent form") << 0.0 << 2.0e6 << 6e5 << none << false
        << QStringList({"0", "600000", "1200000", "1800000", "2400000"});
}

void ChartItemTest::axisLabels()
{
    QFETCH(double, dataMin);
    QFETCH(double, dataMax);
    QFETCH(double, step);
    QFETCH(double, manualMinimum);
    QFETCH(bool, reverse);
    QFETCH(QStringList, labels);
    std::unique_ptr<ChartItem> chart(makeChart(ChartItem::VerticalBar));
    // axisLabel belongs to the bar painters' common base. The vertical type is chosen only to get
    // such a painter.
    auto *painter = dynamic_cast<Tabulon::AbstractBarChart *>(chart->chartPainter());
    QVERIFY(painter);
    // A separate axis, not one of the chart's own: the label is worked out from the axis passed
    // in.
    Tabulon::AxisData axis(Tabulon::AxisData::YAxis);
    axis.setCalculateAxisScale(true);
    axis.setIsStepAutomatic(false);
    axis.setManualStep(step);
    if (!std::isnan(manualMinimum)) {
        axis.setIsMinimumAutomatic(false);
        axis.setManualMinimum(manualMinimum);
    }
    axis.setReverseDirection(reverse);
    // Must follow the settings above, since it turns them and the data range into the final range
    // and number of segments.
    axis.updateForDataRange(dataMin, dataMax);
    QCOMPARE(axis.segmentCount(), 4);
    QStringList made;
    // The end counts too: four segments have five labels.
    for (int i = 0; i <= axis.segmentCount(); ++i)
        made << painter->axisLabel(i, &axis);
    QCOMPARE(made, labels);
}

void ChartItemTest::wideCategoryLabelsRotate()
{
    QStandardItemModel model;
    model.setHorizontalHeaderLabels({QStringLiteral("label"), QStringLiteral("a")});
    for (int i = 0; i < 6; ++i)
        model.appendRow({new QStandardItem(QStringLiteral("a very long category name %1").arg(i)),
                         new QStandardItem(QString::number(i + 1))});
    Tabulon::DataSourceManager manager;
    manager.addModel(QStringLiteral("rows"), &model, false);
    std::unique_ptr<ChartItem> chart(makeChart(ChartItem::VerticalBar));
    addSeries(chart.get(), QStringLiteral("a"), QStringLiteral("a"), Qt::red);
    fetch(chart.get(), manager);
    auto device = record(chart.get());
    int rotated = 0;
    for (const DrawnText &text : device->engine.texts) {
        if (text.text.startsWith(QLatin1String("a very long"))) {
            // A quarter turn makes m11, the cosine, 0. Text runs along (m11, m12), so a negative
            // m12 points up the page.
            QVERIFY(std::fabs(text.transform.m11()) < 1e-6);
            QVERIFY(text.transform.m12() < 0); // reading upwards
            ++rotated;
        }
    }
    // All six labels turn together; none stays upright beside the others.
    QCOMPARE(rotated, 6);
    // Short labels stay upright.
    for (int i = 0; i < 6; ++i)
        model.item(i, 0)->setText(QString::number(i));
    // A series that holds values is not fetched again, so it is cleared before the second fetch.
    chart->series().first()->data()->clear();
    fetch(chart.get(), manager);
    device = record(chart.get());
    // The check covers all the texts of the chart, so the axis values and the legend must be
    // upright too.
    for (const DrawnText &text : device->engine.texts)
        QCOMPARE(text.transform.m12(), 0.0);
}

void ChartItemTest::bottomLegendColumns()
{
    std::unique_ptr<ChartItem> chart(makeChart(ChartItem::VerticalBar));
    for (int i = 0; i < 5; ++i)
        addSeries(chart.get(), QStringLiteral("WWWW"), QStringLiteral("a"), table(i));
    chart->setLegendAlign(ChartItem::LegendAlignBottomCenter);
    const QFont font = ChartItem::toSceneFont(pinnedFont());
    const QFontMetrics metrics(font);
    const int fh = metrics.height();
    // One entry is its text plus one and a half line heights. All the names are equal, so the
    // columns have the same width and the expected sizes can be computed.
    const qreal itemWidth = metrics.boundingRect(QStringLiteral("WWWW")).width() + fh * 1.5;
    auto *painter = chart->chartPainter();
    // Room for three and a half entries gives three columns; the half must not open a fourth.
    const QSizeF size = painter->calcChartLegendSize(font, itemWidth * 3.5);
    QCOMPARE(painter->legendColumnWidths().size(), 3);
    // Five entries in three columns need two rows, and the legend adds one more line height to
    // them.
    QCOMPARE(size.height(), qreal(fh * 3));
    // fh / 2 is an integer division: a line height of 39 contributes 19, not 19.5.
    QCOMPARE(size.width(), fh / 2 + 3 * itemWidth);
    // Drawn: entry i in column i mod 3, row i div 3.
    chart->setSize(QSizeF(itemWidth * 3.5 / 0.9, 600));
    // The item is wide enough that 0.9 of its width holds the same three and a half entries, so
    // the drawing has to arrive at the three columns computed above.
    const auto device = record(chart.get());
    QList<QPointF> starts;
    for (const DrawnText &text : device->engine.texts) {
        if (text.text == QLatin1String("WWWW"))
            starts << text.at;
    }
    QCOMPARE(starts.size(), 5);
    // Entry 3 starts the second row under entry 0, entry 4 stands under entry 1, and entry 2 is
    // still in the first row.
    QCOMPARE(starts.at(3).x(), starts.at(0).x());
    QCOMPARE(starts.at(4).x(), starts.at(1).x());
    QVERIFY(starts.at(3).y() > starts.at(0).y());
    QCOMPARE(starts.at(2).y(), starts.at(0).y());
}

void ChartItemTest::rightLegendShrinksItsFont()
{
    std::unique_ptr<ChartItem> chart(makeChart(ChartItem::Lines));
    for (int i = 0; i < 8; ++i)
        addSeries(chart.get(), QStringLiteral("series %1").arg(i), QStringLiteral("a"), table(i));
    chart->setLegendAlign(ChartItem::LegendAlignRightTop);
    // The image only gives the painter something to work on; its font and the rectangle are what
    // the test reads.
    QImage image(400, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    const QFont font = ChartItem::toSceneFont(pinnedFont());
    painter.setFont(font);
    // The size at full font, before anything is fitted. Half of its height is then offered, which
    // forces the font to shrink.
    const QSizeF needed = chart->chartPainter()->calcChartLegendSize(font, 400);
    QRectF legend(100, 50, needed.width(), needed.height() / 2);
    // Changes both arguments: the painter is left with the smaller font and the rectangle with the
    // height that the legend really takes.
    chart->chartPainter()->prepareLegendToPaint(legend, &painter);
    QVERIFY(painter.font().pixelSize() < font.pixelSize());
    // Measured again with the font left on the painter, to prove that the chosen size really fits
    // the space.
    const QSizeF fitted = chart->chartPainter()->calcChartLegendSize(painter.font(), legend.width());
    QVERIFY(fitted.height() <= needed.height() / 2);
    // The rectangle shrinks to the legend's height at the top.
    QCOMPARE(legend.top(), 50.0);
    QVERIFY(legend.height() <= needed.height() / 2);
    QVERIFY(std::fabs(legend.height() - fitted.height()) < 1);
    // A legend that fits keeps its font and rectangle.
    QRectF roomy(0, 0, 400, 400);
    // The call before left the small font on the painter, so the full one is set again; otherwise
    // the second case would start from a font already shrunk.
    painter.setFont(font);
    chart->chartPainter()->prepareLegendToPaint(roomy, &painter);
    QCOMPARE(painter.font().pixelSize(), font.pixelSize());
    QCOMPARE(roomy, QRectF(0, 0, 400, 400));
}

void ChartItemTest::templateRoundTrip()
{
    std::unique_ptr<ChartItem> chart(makeChart(ChartItem::VerticalBar));
    // The values set here differ from the defaults, such as Pie, all grid lines and a reversed x
    // axis, so a property that is not written or not read shows up as its default in the copy.
    chart->setObjectName(QStringLiteral("chart1"));
    chart->setChartTitle(QStringLiteral("Pages"));
    chart->setLegendAlign(ChartItem::LegendAlignBottomRight);
    chart->setGridChartLines(ChartItem::HorizontalLine);
    chart->setBorderLinesFlags(Tabulon::BaseDesignIntf::TopLine | Tabulon::BaseDesignIntf::LeftLine);
    chart->setDatasource(QStringLiteral("rows"));
    chart->yAxisData()->setCalculateAxisScale(true);
    // The manual maximum of 150 goes with the automatic one switched off; both have to pass
    // through the nested axis element.
    chart->yAxisData()->setIsMaximumAutomatic(false);
    chart->yAxisData()->setManualMaximum(150);
    chart->xAxisData()->setReverseDirection(false);
    addSeries(chart.get(), QStringLiteral("one"), QStringLiteral("a"), table(3));
    addSeries(chart.get(), QStringLiteral("two"), QStringLiteral("b"), table(4), SeriesItem::Line);
    Tabulon::XMLWriter writer;
    writer.putItem(chart.get());
    const QString text = writer.saveToString();
    QDomDocument doc;
    QVERIFY(doc.setContent(text));
    // The item is the first child of the root element, and each property is an element below it.
    // An axis is stored as a nested object with its own properties, the series as a collection
    // with one item element for each.
    const QDomElement axis = doc.documentElement().firstChildElement().firstChildElement("yAxisSettings");
    QCOMPARE(axis.attribute("ClassName"), QStringLiteral("Tabulon::AxisData"));
    QCOMPARE(axis.attribute("Type"), QStringLiteral("Object"));
    QCOMPARE(axis.firstChildElement("manualMaximum").attribute("Value"), QStringLiteral("150"));
    const QDomElement series = doc.documentElement().firstChildElement().firstChildElement("series");
    QCOMPARE(series.attribute("Type"), QStringLiteral("Collection"));
    QCOMPARE(series.elementsByTagName("item").count(), 2);

    // A plain new chart, a pie without series, so what the checks find afterwards came from the
    // text.
    ChartItem copy;
    Tabulon::StringXMLreader reader(text);
    // Moves the reader to the first item and must come before readItem.
    QVERIFY(reader.first());
    QVERIFY(reader.readItem(&copy));
    QCOMPARE(copy.chartType(), ChartItem::VerticalBar);
    // Loading the type has to swap the painter too; the type alone would leave a pie painter
    // behind.
    QVERIFY(dynamic_cast<Tabulon::VerticalBarChart *>(copy.chartPainter()));
    QCOMPARE(copy.legendAlign(), ChartItem::LegendAlignBottomRight);
    QCOMPARE(copy.gridChartLines(), ChartItem::GridChartLines(ChartItem::HorizontalLine));
    // Flags properties keep their value (they were all written as 0).
    QCOMPARE(copy.borderLines(), Tabulon::BaseDesignIntf::TopLine | Tabulon::BaseDesignIntf::LeftLine);
    QCOMPARE(copy.chartTitle(), QStringLiteral("Pages"));
    QCOMPARE(copy.datasource(), QStringLiteral("rows"));
    QVERIFY(copy.yAxisData()->calculateAxisScale());
    QCOMPARE(copy.yAxisData()->manualMaximum(), 150.0);
    QVERIFY(!copy.xAxisData()->reverseDirection());
    QCOMPARE(copy.series().size(), 2);
    QCOMPARE(copy.series().at(1)->name(), QStringLiteral("two"));
    QCOMPARE(copy.series().at(1)->color(), table(4));
    QCOMPARE(copy.series().at(1)->preferredType(), SeriesItem::Line);
    Tabulon::XMLWriter again;
    again.putItem(&copy);
    // Writing the copy must give the same text character for character. This covers the properties
    // not compared one by one above, and their order.
    QCOMPARE(again.saveToString(), text);
}

int main(int argc, char **argv)
{
    // Fonts and painting need the application object, so it is created before the test object and
    // outlives it.
    QApplication app(argc, argv);
    ChartItemTest test;
    // The result is the number of failed tests, so the process ends with 0 only when all passed.
    // The arguments go through, which lets a single test be chosen on the command line.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_chartitem.moc"
