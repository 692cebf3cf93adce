/*
 * Turns a chart item into a legend and a diagram through a layered set of painters. The root class
 * leaves drawing the diagram, drawing the legend and measuring the legend to its subclasses. The
 * bar layer supplies both legend parts along with axis labels and grids, so the bar, line and grid
 * painters below it add their own paintChart and the helpers that go with it. The pie painter
 * branches off the root and implements all three parts itself. The painters share the chart item
 * pointer, the title font, the sample labels and the legend column widths held in the root.
 */
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QPoint>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QVector>

class QPainter;

namespace Tabulon {

class AxisData;
class ChartItem;
class SeriesItem;

// Draws the legend and the diagram of a chart item, reading the item's properties and data at
// every drawing. Only the title font and the bottom legend's column widths live here.
class AbstractChart
{
public:
    explicit AbstractChart(ChartItem *chartItem);
    virtual ~AbstractChart() = default;

    // The rectangle arrives by value, so an implementation can shrink or shift its copy as it lays
    // out parts without disturbing the caller's.
    virtual void paintChart(QPainter *painter, QRectF rect) = 0;
    virtual void paintChartLegend(QPainter *painter, QRectF legendRect) = 0;
    // No painter is passed, so the size has to come from the metrics of the given font. Draw the
    // legend with that same font, or the measured size will not match the text.
    virtual QSizeF calcChartLegendSize(const QFont &font, qreal maxWidth) = 0;
    virtual QRectF calcChartLegendRect(const QFont &font, const QRectF &parentRect, bool takeAllRect,
                                       qreal borderMargin, qreal titleOffset);
    // Takes the rectangle by reference and may change it, whereas paintChartLegend gets a copy. A
    // caller that uses both must call this one first and pass on the resulting rectangle.
    virtual void prepareLegendToPaint(QRectF &legendRect, QPainter *painter);

    QFont titleFont() const { return m_titleFont; }
    void setTitleFont(const QFont &font) { m_titleFont = font; }
    const QStringList &designLabels() const { return m_designLabels; }
    const QVector<qreal> &legendColumnWidths() const { return m_legendColumnWidths; }

protected:
    bool isDesignMode() const;
    // The legend entries: the given texts, or the sample ones when there are none.
    QSizeF singleColumnLegendSize(const QStringList &items, const QFontMetrics &metrics) const;

    // Not deleted by the defaulted destructor: the painter does not own the item, which must stay
    // alive as long as the painter is used.
    ChartItem *m_chartItem;
    QFont m_titleFont;
    QStringList m_designLabels;
    QVector<qreal> m_legendColumnWidths;
};

// The painters of series: their counts, the sample values and the axes' data ranges.
class AbstractSeriesChart : public AbstractChart
{
public:
    using AbstractChart::AbstractChart;
    int valuesCount() const;
    int seriesCount() const;
    // Returns nothing, and the series painters have no field for a range, so the outcome is not
    // found in the painter itself.
    void updateMinAndMax();
    AxisData *xAxis() const;
    AxisData *yAxis() const;

    // One array shared by all series painters, with valid indexes 0 to 8. A loop over more sample
    // points than nine has to wrap or stop.
    static const qreal designValues[9];
};

// Axes, grids, labels and the legend entries of the bar, line and grid painters.
class AbstractBarChart : public AbstractSeriesChart
{
public:
    using AbstractSeriesChart::AbstractSeriesChart;
    void paintChartLegend(QPainter *painter, QRectF legendRect) override;
    QSizeF calcChartLegendSize(const QFont &font, qreal maxWidth) override;

    // Two percent of the given rectangle, so the margin scales with the chart: a width of 400
    // gives 8 here, and a height of 300 gives 6 in vPadding.
    virtual qreal hPadding(const QRectF &rect) const { return rect.width() * 0.02; }
    virtual qreal vPadding(const QRectF &rect) const { return rect.height() * 0.02; }
    virtual void paintHorizontalLabels(QPainter *painter, QRectF rect);
    virtual void paintVerticalLabels(QPainter *painter, QRectF rect);
    virtual void paintHorizontalGrid(QPainter *painter, QRectF rect);
    virtual void paintGrid(QPainter *painter, QRectF rect);
    virtual void paintVerticalGrid(QPainter *painter, QRectF rect);
    // Takes whole-pixel points. Positions computed as qreal must be converted first, since QPointF
    // does not turn into QPoint implicitly.
    virtual void drawSegment(QPainter *painter, QPoint start, QPoint end, QColor color);
    virtual qreal valueLabelsWidth(QPainter *painter);
    virtual qreal labelHeight(QPainter *painter);
    virtual QFont adaptLabelsFont(QRectF rect, QFont font);
    // Like adaptLabelsFont, works on a copy of the font and returns the result; the caller's font
    // stays unchanged unless the return value is used.
    virtual QFont adaptValuesFont(qreal width, QFont font, AxisData *axis);
    virtual QString axisLabel(int index, AxisData *axis);
    virtual QRectF calcHorizontalLabelsRect(QPainter *painter, QRectF rect);

    bool labelsNeedRotation(QPainter *painter, QRectF rect);
    QRectF calcVerticalLabelsRect(QPainter *painter, QRectF rect);
    void paintRightLegendItem(QPainter *painter, int index, const QString &text, int indicatorSize,
                              QRectF rect, QColor color);
    void paintBottomLegendItem(QPainter *painter, int index, const QString &text, int indicatorSize,
                               QRectF rect, QColor color);
    bool fitLegendColumns(qreal spacing, qreal maxWidth, const QFontMetrics &metrics);
    // The row width, column and column limit are references: they carry the layout state from one
    // legend item to the next, so the caller must keep the same variables across the items of a
    // pass.
    bool placeLegendItem(qreal &rowWidth, int &col, int &maxColumns, qreal itemWidth, qreal maxWidth);

protected:
    QStringList legendItems() const;
    qreal maxLabelWidth(QPainter *painter) const;
    QRectF itemRect() const;
};

class PieChart : public AbstractChart
{
public:
    using AbstractChart::AbstractChart;
    void paintChart(QPainter *painter, QRectF rect) override;
    void paintChartLegend(QPainter *painter, QRectF legendRect) override;
    QSizeF calcChartLegendSize(const QFont &font, qreal maxWidth) override;
    void drawPercent(QPainter *painter, QRectF rect, qreal startAngle, qreal spanAngle);
};

class HorizontalBarChart : public AbstractBarChart
{
public:
    using AbstractBarChart::AbstractBarChart;
    void paintChart(QPainter *painter, QRectF rect) override;
    void paintHorizontalBars(QPainter *painter, QRectF rect);
};

class LinesChart : public AbstractBarChart
{
public:
    using AbstractBarChart::AbstractBarChart;
    void paintChart(QPainter *painter, QRectF rect) override;
    // Gets a length but no origin, so the caller has to relate the result to its own rectangle.
    qreal calculatePos(AxisData *axis, qreal value, qreal length) const;
    void paintSeries(QPainter *painter, SeriesItem *series, QRectF rect);
    void drawDesignMode(QPainter *painter, qreal hStep, qreal vStep, qreal topShift, QRectF rect);
    void paintSeriesAlongXAxis(QPainter *painter, QRectF rect);

protected:
    // Label strip under the diagram, value grid beside it; returns the plot rectangle.
    QRectF paintFrameWithVerticalGrid(QPainter *painter, const QRectF &rect, QRectF *labelsRect);
};

// Being a LinesChart, it also inherits the series drawing and the frame helper, and a dynamic_cast
// to LinesChart succeeds for it. Code that tells painters apart by cast must test for this class
// first.
class VerticalBarChart : public LinesChart
{
public:
    using LinesChart::LinesChart;
    void paintChart(QPainter *painter, QRectF rect) override;
    void paintVerticalBars(QPainter *painter, QRectF rect);
};

class GridLinesChart : public LinesChart
{
public:
    using LinesChart::LinesChart;
    void paintChart(QPainter *painter, QRectF rect) override;
};

} // namespace Tabulon
