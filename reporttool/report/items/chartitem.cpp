/*
 * Fetches rows from a data source into chart series and paints the result as a title, a legend and
 * a diagram. Data arrives through updateItemSize, which has the series read their columns and then
 * rebuilds the chart's labels. paint divides the item's rectangle and leaves legend and diagram to
 * the painter object, which is replaced whenever the chart type changes and also holds the title
 * font. The chart owns its series: the collection methods and createInstance add them, the
 * destructor deletes them. Fetched rows are not part of the copied properties, so a clone fetches
 * its own.
 */
#include "chartitem.h"

#include "chartaxiseditor.h"
#include "chartitemeditor.h"
#include "chartpainters.h"
#include "datasourcemanager.h"
#include "designelementsfactory.h"
#include "pagedesignintf.h"
#include "tabulonconstants.h"

#include <QFontMetrics>
#include <QMetaProperty>
#include <QPainter>

#include <cstdlib>

namespace Tabulon {

// Order matters: both series rows and other callers take colours by position, so moving an entry
// recolours existing charts.
const QColor chartColorTable[32] = {
    QColor(0x33, 0x66, 0xcc), QColor(0xdc, 0x39, 0x12), QColor(0xe1, 0x99, 0x00),
    QColor(0x10, 0x96, 0x18), QColor(0x99, 0x00, 0x99), QColor(0x00, 0x99, 0xc6),
    QColor(0xdd, 0x44, 0x77), QColor(0xff, 0x00, 0x00), QColor(0x00, 0x00, 0x8b),
    QColor(0x00, 0xcd, 0x00), QColor(0xe9, 0x1e, 0x63), QColor(0xff, 0xff, 0x00),
    QColor(0xf4, 0x43, 0x36), QColor(0x9c, 0x27, 0xb0), QColor(0x67, 0x3a, 0xb7),
    QColor(0x3f, 0x51, 0xb5), QColor(0x21, 0x99, 0xf3), QColor(0x00, 0x96, 0x88),
    QColor(0x4e, 0xaf, 0x50), QColor(0x8b, 0xc3, 0x4a), QColor(0xcd, 0xe4, 0x39),
    QColor(0x00, 0x8b, 0x00), QColor(0x00, 0x00, 0xff), QColor(0xff, 0xeb, 0x3b),
    QColor(0xff, 0xc1, 0x07), QColor(0xff, 0x98, 0x00), QColor(0xff, 0x57, 0x22),
    QColor(0x79, 0x55, 0x48), QColor(0x9e, 0x9e, 0x9e), QColor(0x60, 0x7d, 0x8b),
    QColor(0xf1, 0x99, 0xb9), QColor(0x40, 0x40, 0x40)};

QColor generateSeriesColor()
{
    // The remainder is 0..254, so adding 1 gives 1..255.
    const auto component = [] { return std::rand() % 255 + 1; };
    // Separate statements fix the order of the three draws; as constructor arguments their order
    // would be unspecified.
    const int red = component();
    const int green = component();
    const int blue = component();
    return QColor(red, green, blue, 255);
}

QColor seriesColorAt(int index)
{
    // Index 31 gives the last entry, while 32 or -1 gives a generated colour. A generated colour
    // differs from call to call, so a caller that needs it again has to keep it.
    return index >= 0 && index < chartColorTableSize ? chartColorTable[index] : generateSeriesColor();
}

namespace {

// Initialising this constant registers the type with the factory before any template asks for it
// by name; the value itself is not read here.
const bool chartItemRegistered = DesignElementsFactory::instance().registerCreator(
    QString::fromLatin1(TypeKey::ChartItem), {QObject::tr("Chart Item"), QStringLiteral("Item")},
    [](QObject *owner, BaseDesignIntf *parent) -> BaseDesignIntf * {
        return new ChartItem(owner, parent);
    });

// Compared case-sensitively below, unlike "children" in the base class.
const QString seriesCollection = QStringLiteral("series");

// Pie leaves the switch and shares the final return, so a value outside the enumeration also
// yields a pie painter and the result is not null.
std::unique_ptr<AbstractChart> makePainter(ChartItem::ChartType type, ChartItem *item)
{
    switch (type) {
    case ChartItem::VerticalBar:
        return std::make_unique<VerticalBarChart>(item);
    case ChartItem::HorizontalBar:
        return std::make_unique<HorizontalBarChart>(item);
    case ChartItem::Lines:
        return std::make_unique<LinesChart>(item);
    case ChartItem::GridLines:
        return std::make_unique<GridLinesChart>(item);
    case ChartItem::Pie:
        break;
    }
    return std::make_unique<PieChart>(item);
}

} // namespace

// ---- series ----

void SeriesItemData::clear()
{
    m_values.clear();
    m_xAxisValues.clear();
    m_labels.clear();
    m_colors.clear();
}

// Copies one entry per row, from the first row to the end. The old data goes first, so a null or
// empty source leaves the series empty. With three rows, a labels column and no x axis column, it
// ends with three values, colours and labels and no x values.
void SeriesItem::fillSeriesData(IDataSource *dataSource)
{
    m_data.clear();
    if (!dataSource)
        return;
    dataSource->first();
    if (dataSource->eof())
        return;
    int row = 0;
    // The empty source has been ruled out above, so the body may read a row before testing for the
    // end.
    do {
        if (!m_labelsColumn.isEmpty())
            m_data.labels().append(dataSource->data(m_labelsColumn).toString());
        if (!m_xAxisColumn.isEmpty())
            m_data.xAxisValues().append(dataSource->data(m_xAxisColumn).toDouble());
        // A value that does not convert to a number becomes 0 and still takes its place, which
        // keeps values and colours aligned by row.
        m_data.values().append(dataSource->data(m_valuesColumn).toDouble());
        m_data.colors().append(seriesColorAt(row));
        ++row;
        dataSource->next();
    } while (!dataSource->eof());
}

// ---- chart item ----

ChartItem::ChartItem(QObject *owner, QGraphicsItem *parent)
    : ItemDesignIntf(QString::fromLatin1(TypeKey::ChartItem), owner, parent),
      m_labels({QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Thrid")}),
      m_painter(std::make_unique<PieChart>(this)),
      m_xAxis(new AxisData(AxisData::XAxis, this)),
      m_yAxis(new AxisData(AxisData::YAxis, this))
{
    // The painter stores the title font, so it needs a starting value here; later changes go
    // through setTitleFont.
    m_painter->setTitleFont(font());
    m_xAxis->setReverseDirection(true);
}

ChartItem::~ChartItem()
{
    // The series are created without a QObject parent, so nothing else deletes them.
    qDeleteAll(m_series);
}

// Fills the series that have no values yet, then rebuilds the category labels. Without a manager
// or a matching source it returns early and the present labels stay, including the sample ones
// from the constructor.
void ChartItem::updateItemSize(DataSourceManager *dataManager, RenderPass, int)
{
    // Cleared before the checks, so isNeedUpdateSize asks for one call only, whether or not a
    // source was found.
    m_fetchPending = false;
    if (!dataManager)
        return;
    IDataSource *dataSource = dataManager->dataSource(m_datasource);
    if (!dataSource)
        return;
    for (SeriesItem *series : qAsConst(m_series)) {
        if (!series->data()->values().isEmpty())
            continue;
        // The chart's own fields replace whatever columns the series had, so all series fetched
        // here share one set of labels and x values.
        series->setLabelsColumn(m_labelsField);
        series->setXAxisColumn(m_xAxisField);
        series->fillSeriesData(dataSource);
    }
    m_labels.clear();
    if (m_labelsField.isEmpty())
        return;
    // Each series fill leaves the source at its end, so the label pass has to rewind.
    dataSource->first();
    while (!dataSource->eof()) {
        m_labels.append(dataSource->data(m_labelsField).toString());
        dataSource->next();
    }
}

bool ChartItem::isNeedUpdateSize(RenderPass pass) const
{
    return pass == FirstPass && m_fetchPending;
}

// The base class's cloning copies writable properties only, and "series" has no setter, so the
// series must be copied here. Starting at property 0 includes QObject's objectName. Fetched data
// is no property and stays behind.
BaseDesignIntf *ChartItem::createInstance(QObject *owner, QGraphicsItem *parent)
{
    auto *item = new ChartItem(owner, parent);
    for (const SeriesItem *source : qAsConst(m_series)) {
        auto *copy = new SeriesItem;
        const QMetaObject *meta = source->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const char *name = meta->property(i).name();
            copy->setProperty(name, source->property(name));
        }
        item->m_series.append(copy);
    }
    return item;
}

QWidget *ChartItem::createEditorWidget()
{
    auto *editor = new ChartItemEditor(this, page(), designerSettings());
    // The editor deletes itself when closed, so a caller must not keep the pointer beyond that.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    return editor;
}

void ChartItem::showAxisEditorDialog(bool isXAxis)
{
    if (!page())
        return;
    showEditorInDialog(new ChartAxisEditor(this, page(), isXAxis, designerSettings()));
}

QSettings *ChartItem::designerSettings() const
{
    return page() ? page()->designerSettings() : nullptr;
}

// ---- collection ----

QObject *ChartItem::createCollectionItem(const QString &collectionName, const QString &)
{
    if (collectionName != seriesCollection)
        return nullptr;
    // The list keeps ownership; the caller only gets a pointer through which to set the
    // properties.
    auto *series = new SeriesItem;
    m_series.append(series);
    return series;
}

int ChartItem::collectionItemCount(const QString &collectionName)
{
    return collectionName == seriesCollection ? m_series.size() : 0;
}

QObject *ChartItem::collectionItemAt(const QString &collectionName, int index)
{
    if (collectionName != seriesCollection || index < 0 || index >= m_series.size())
        return nullptr;
    return m_series.at(index);
}

bool ChartItem::isSeriesExists(const QString &name) const
{
    for (const SeriesItem *series : m_series) {
        if (series->name() == name)
            return true;
    }
    return false;
}

// ---- painting ----

QRect ChartItem::titleBounds(const QFont &font, const QRectF &rect, const QString &title)
{
    return QFontMetrics(font).boundingRect(rect.toRect(), Qt::TextWordWrap, title);
}

// Lays out from the top: title, then diagram, with the legend taken from the right or the bottom.
// For a 400 by 300 item at the origin and a title 20 high, the margin is 3 and the title strip 26,
// so the diagram starts at (3, 29) and measures 391 by 268. A right legend 80 wide leaves a width
// of 311; a bottom legend 40 high leaves a height of 222.
void ChartItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    painter->save();
    setupPainter(painter);
    painter->setFont(toSceneFont(painter->font()));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    const QRectF r = rect();
    // One percent of the height, capped at 10 from a height of 1000 on.
    const qreal bm = std::min(r.height() * 0.01, 10.0);
    qreal th = 0;
    if (!m_chartTitle.isEmpty())
        th = std::min(titleBounds(titleFont(), r, m_chartTitle).height() + 2 * bm, r.height() * 0.5);
    const QRectF titleRect(bm, bm, r.width() - 2 * bm, th);
    QRectF diagramRect = r.adjusted(bm, th + bm, -2 * bm, -bm);
    QRectF legendRect;
    if (m_showLegend) {
        legendRect = m_painter->calcChartLegendRect(painter->font(), r, false, bm, th);
        if (isBottomLegend())
            diagramRect.adjust(0, 0, 0, -(legendRect.height() + 2 * bm));
        else
            diagramRect.adjust(0, 0, -legendRect.width(), 0);
    }
    paintChartTitle(painter, titleRect);
    if (m_showLegend)
        m_painter->paintChartLegend(painter, legendRect);
    m_painter->paintChart(painter, diagramRect);
    // Restored first, so the base class paints over the chart with the state the painter came
    // with.
    painter->restore();
    BaseDesignIntf::paint(painter, option, widget);
}

void ChartItem::paintChartTitle(QPainter *painter, QRectF titleRect)
{
    painter->save();
    QFont font = toSceneFont(titleFont());
    QRect bounds = titleBounds(font, rect(), m_chartTitle);
    // Shrinks the font a pixel at a time until the wrapped title fits, stopping at 1 pixel. A font
    // sized in points reports a pixel size of -1 and so leaves the loop unchanged.
    while (bounds.height() > titleRect.height() || bounds.width() > titleRect.width()) {
        if (font.pixelSize() < 2)
            break;
        font.setPixelSize(font.pixelSize() - 1);
        bounds = titleBounds(font, rect(), m_chartTitle);
    }
    painter->setFont(font);
    Qt::Alignment alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    if (m_titleAlign == TitleAlignLeft)
        alignment = Qt::AlignLeft | Qt::AlignTop;
    else if (m_titleAlign == TitleAlignRight)
        alignment = Qt::AlignRight | Qt::AlignTop;
    painter->drawText(titleRect, int(alignment) | Qt::TextWordWrap, m_chartTitle);
    painter->restore();
}

// ---- properties ----

void ChartItem::setXAxisSettings(QObject *settings)
{
    // Copies into the existing axis instead of adopting the pointer: in a clone the value is the
    // source item's axis, and the two must not share it. Null or a foreign type fails the cast and
    // is ignored.
    if (auto *axis = qobject_cast<AxisData *>(settings); axis && axis != m_xAxis)
        m_xAxis->copySettingsFrom(axis);
}

void ChartItem::setYAxisSettings(QObject *settings)
{
    if (auto *axis = qobject_cast<AxisData *>(settings); axis && axis != m_yAxis)
        m_yAxis->copySettingsFrom(axis);
}


void ChartItem::setChartTitle(const QString &value)
{
    assignProperty(m_chartTitle, value, "chartTitle");
}

void ChartItem::setDrawLegendBorder(bool value)
{
    assignProperty(m_drawLegendBorder, value, "drawLegendBorder");
}

void ChartItem::setLegendAlign(LegendAlign value)
{
    assignProperty(m_legendAlign, value, "legendAlign");
}

void ChartItem::setLegendStyle(LegendStyle value)
{
    assignProperty(m_legendStyle, value, "legendStyle");
}

void ChartItem::setTitleAlign(TitleAlign value)
{
    assignProperty(m_titleAlign, value, "titleAlign");
}

void ChartItem::setChartType(ChartType value)
{
    if (value == m_chartType || value < Pie || value > GridLines)
        return;
    const ChartType old = m_chartType;
    m_chartType = value;
    // The title font lives in the painter, so it is saved before the old painter is destroyed and
    // handed to the new one. Between reset and assignment chartPainter() returns null.
    const QFont kept = m_painter->titleFont();
    m_painter.reset();
    m_painter = makePainter(value, this);
    m_painter->setTitleFont(kept);
    notifyPropertyChanged(QStringLiteral("chartType"), QVariant::fromValue(old), QVariant::fromValue(value));
    update();
}

void ChartItem::setShowLegend(bool value)
{
    assignProperty(m_showLegend, value, "showLegend");
}

QFont ChartItem::titleFont() const
{
    return m_painter->titleFont();
}

void ChartItem::setTitleFont(const QFont &value)
{
    if (value == m_painter->titleFont())
        return;
    // Copied before the change, because the notification needs the previous font. While loading
    // the repaint is skipped but the notification is still sent.
    const QFont old = m_painter->titleFont();
    m_painter->setTitleFont(value);
    if (!isLoading())
        update();
    notifyPropertyChanged(QStringLiteral("titleFont"), old, value);
}

void ChartItem::setChartItemFont(const QFont &value)
{
    if (value == font())
        return;
    const QFont old = font();
    setFont(value);
    if (!isLoading())
        update();
    notifyPropertyChanged(QStringLiteral("font"), old, value);
}

void ChartItem::setDrawPoints(bool value)
{
    assignProperty(m_drawPoints, value, "drawPoints");
}

void ChartItem::setSeriesLineWidth(int value)
{
    assignProperty(m_seriesLineWidth, value, "seriesLineWidth");
}

void ChartItem::setHorizontalAxisOnTop(bool value)
{
    assignProperty(m_horizontalAxisOnTop, value, "horizontalAxisOnTop");
}

void ChartItem::setGridChartLines(GridChartLines value)
{
    if (value == m_gridChartLines)
        return;
    const GridChartLines old = m_gridChartLines;
    m_gridChartLines = value;
    // While loading, the value is stored without a repaint or a notification, unlike the font
    // setters above.
    if (isLoading())
        return;
    update();
    notifyPropertyChanged(QStringLiteral("gridChartLines"), QVariant::fromValue(old),
                          QVariant::fromValue(value));
}

} // namespace Tabulon
