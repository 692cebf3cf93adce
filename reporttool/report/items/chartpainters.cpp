/*
 * Draws pie, bar, line and grid-line charts and their legends through a QPainter. For a chart with
 * axes, paintChart first has updateMinAndMax scale both axes from the series, then cuts the
 * rectangle into label, grid and plot areas and draws each. Areas are measured with the painter's
 * current font, so measuring and drawing must use the same one. A bottom legend of an axis chart
 * must be measured before it is painted, because the measuring leaves its column widths in
 * m_legendColumnWidths. In design mode fixed sample values are drawn instead of data, for a pie
 * only when it has no values.
 */
#include "chartpainters.h"

#include "axisdata.h"
#include "chartitem.h"
#include "reporthelpers.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numeric>

namespace Tabulon {

namespace {

int textWidth(const QFontMetrics &metrics, const QString &text)
{
    // This is the width of the bounding rectangle around the text, not its advance width. Layout
    // and drawing both measure through this helper, so their results agree as long as the font is
    // the same.
    return metrics.boundingRect(text).width();
}

// The legend entries' bottom columns are rebuilt pass by pass; a layout that never settled
// would otherwise keep the painter busy for good.
constexpr int maxLegendPasses = 1000;

// The value bars stand on: zero, or the end of the axis nearest to it.
double barBase(const AxisData *axis)
{
    // std::clamp needs its lower bound first, so the ends are sorted in case the axis runs from
    // high to low. A range of 20 to 80 gives 20, -50 to -10 gives -10, and -10 to 30 gives 0.
    return std::clamp(0.0, std::min(axis->rangeMin(), axis->rangeMax()),
                      std::max(axis->rangeMin(), axis->rangeMax()));
}

} // namespace

// ---- AbstractChart ----

AbstractChart::AbstractChart(ChartItem *chartItem)
    : m_chartItem(chartItem),
      m_designLabels({QCoreApplication::translate("Tabulon::AbstractChart", "First"),
                      QCoreApplication::translate("Tabulon::AbstractChart", "Second"),
                      QCoreApplication::translate("Tabulon::AbstractChart", "Thrid")})
{
}

bool AbstractChart::isDesignMode() const
{
    return m_chartItem->itemMode() == DesignMode;
}

// Measures a legend with one entry per line. The two extra line heights of width hold the marker
// and the margins, and the extra line of height is shared between top and bottom. An empty list
// still gives a box of two line heights by one.
QSizeF AbstractChart::singleColumnLegendSize(const QStringList &items, const QFontMetrics &metrics) const
{
    const int fh = metrics.height();
    qreal w = 0;
    qreal sumH = 0;
    for (const QString &item : items) {
        const int width = textWidth(metrics, item);
        // The 10 pixels of slack are added only when a text exceeds the width so far, so a
        // slightly wider later text can use them up. Widths 50 and 55 give 60, and a following 65
        // gives 75.
        if (w < width)
            w = width + 10;
        sumH += fh;
    }
    return QSizeF(2 * fh + w, fh + sumH);
}

// Places the legend inside rect. For right legends e is the gap below and f the gap above; for
// bottom legends g is the gap on the left. With takeAllRect the left edge of a right legend stays
// where it is, which prepareLegendToPaint uses to lay the legend out again inside its own
// rectangle.
QRectF AbstractChart::calcChartLegendRect(const QFont &font, const QRectF &rect, bool takeAllRect,
                                          qreal bm, qreal titleOffset)
{
    const QFontMetrics fm(font);
    // For an axis chart with a bottom legend this call also rebuilds m_legendColumnWidths, which
    // painting relies on later. Only 90% of the width is offered to the columns.
    const QSizeF size = calcChartLegendSize(font, rect.width() * 0.9);
    qreal e = 0, f = 0, g = 0;
    switch (m_chartItem->legendAlign()) {
    case ChartItem::LegendAlignRightTop:
        e = rect.height() - (size.height() + titleOffset);
        f = bm + titleOffset;
        break;
    case ChartItem::LegendAlignRightCenter:
        e = (rect.height() - titleOffset - size.height()) * 0.5;
        f = e + titleOffset;
        break;
    case ChartItem::LegendAlignRightBottom:
        e = bm;
        f = rect.height() - (size.height() + titleOffset);
        break;
    case ChartItem::LegendAlignBottomLeft:
        g = fm.height() / 2;
        break;
    case ChartItem::LegendAlignBottomCenter:
        g = (rect.width() - size.width()) * 0.5;
        break;
    case ChartItem::LegendAlignBottomRight:
        g = rect.width() - size.width() - fm.height() / 2;
        break;
    }
    // The four offsets leave a box of exactly the measured size, starting g from the left and
    // ending 2 * bm above the bottom edge.
    if (m_chartItem->isBottomLegend())
        return rect.adjusted(g, rect.height() - (size.height() + 2 * bm),
                             -(rect.width() - (size.width() + g)), -2 * bm);
    qreal left = 0;
    // A right legend may take at most about half the width, so that the chart keeps the rest. With
    // a width of 400 and bm of 10, a legend 120 wide starts at 280, while one wider than 190
    // starts at 200.
    if (!takeAllRect)
        left = size.width() > rect.width() * 0.5 - bm ? rect.width() * 0.5 : rect.width() - size.width();
    qreal top = f;
    qreal bottom = -e;
    // A legend taller than the space below the title ignores its alignment and fills that space
    // from top to bottom. prepareLegendToPaint then shrinks the font to fit it.
    if (size.height() > rect.height() - titleOffset) {
        top = titleOffset;
        bottom = 0;
    }
    return rect.adjusted(left, top, -bm, bottom);
}

// Shrinks the painter's font until the legend fits, and for a right legend also recomputes
// legendRect. The font is left on the painter on purpose of the callers' next step: they read the
// line height from it after this call. The size must be set in pixels, since pixelSize() is -1 for
// a font sized in points and the loops then stop at once.
void AbstractChart::prepareLegendToPaint(QRectF &legendRect, QPainter *painter)
{
    QFont font = painter->font();
    if (!m_chartItem->isBottomLegend()) {
        QSizeF size = calcChartLegendSize(font, legendRect.width());
        const auto fits = [&] {
            return size.height() <= legendRect.height() && size.width() <= legendRect.width();
        };
        if (fits())
            return;
        // Each round takes one pixel off and measures again. The loop also ends at a size of 1, so
        // a legend that cannot fit is still painted.
        while (!fits() && font.pixelSize() >= 2) {
            font.setPixelSize(font.pixelSize() - 1);
            size = calcChartLegendSize(font, legendRect.width());
        }
        painter->setFont(font);
        // The title offset and margin are 0 here because legendRect already lies below the title
        // and inside the margins.
        legendRect = calcChartLegendRect(font, legendRect, true, 0, 0);
        return;
    }
    const auto total = [this] {
        return std::accumulate(m_legendColumnWidths.cbegin(), m_legendColumnWidths.cend(), qreal(0));
    };
    // The widths summed here come from an earlier calcChartLegendSize call. A pie never fills them
    // in its own measuring, so it adds nothing to the sum and its legend keeps the font.
    if (total() < legendRect.width() * 0.95)
        return;
    while (total() > legendRect.width() * 0.95 && font.pixelSize() >= 2) {
        font.setPixelSize(font.pixelSize() - 1);
        // The returned size is not needed; the call is made to rebuild the column widths for the
        // smaller font, which changes what total() gives in the next round.
        calcChartLegendSize(font, legendRect.width());
    }
    painter->setFont(font);
}

// ---- AbstractSeriesChart ----

const qreal AbstractSeriesChart::designValues[9] = {10, 35, 15, 5, 20, 10, 40, 20, 5};

// The first series alone decides how many positions the chart has. Slot widths, bar heights and
// label positions are all divided by this count, so the other series are expected to have the same
// length, and callers that divide by it check for 0 where it can occur.
int AbstractSeriesChart::valuesCount() const
{
    if (isDesignMode())
        return 3;
    if (m_chartItem->series().isEmpty())
        return 0;
    return m_chartItem->series().first()->data()->values().size();
}

int AbstractSeriesChart::seriesCount() const
{
    return isDesignMode() ? 3 : m_chartItem->series().size();
}

AxisData *AbstractSeriesChart::xAxis() const
{
    return m_chartItem->xAxisData();
}

AxisData *AbstractSeriesChart::yAxis() const
{
    return m_chartItem->yAxisData();
}

// Scales both axes from all series. It has to run before anything that asks an axis for its range,
// step or segments, so every paintChart with axes calls it first.
void AbstractSeriesChart::updateMinAndMax()
{
    if (isDesignMode()) {
        xAxis()->calculateDesignScale();
        yAxis()->calculateDesignScale();
        return;
    }
    // Values that are no number are left out of the scales as they are out of the drawing; with
    // no value left the scale starts at 0.
    qreal yMin = DBL_MAX, xMin = DBL_MAX, yMax = 0, xMax = 0;
    const bool gridLines = m_chartItem->chartType() == ChartItem::GridLines;
    for (SeriesItem *series : m_chartItem->series()) {
        for (qreal value : series->data()->values()) {
            if (!std::isfinite(value))
                continue;
            yMin = std::min(yMin, value);
            yMax = std::max(yMax, value);
        }
        const QList<qreal> &xValues = series->data()->xAxisValues();
        if (xValues.isEmpty()) {
            // Without x values the positions are counted. Five values give 0 to 5 in slot charts,
            // where each value owns a slot, but 0 to 4 for grid lines, where the first and last
            // points sit on the ends of the axis.
            xMax = std::max(xMax, qreal(gridLines ? valuesCount() - 1 : valuesCount()));
            xMin = std::min(xMin, qreal(0));
        }
        for (qreal value : xValues) {
            if (!std::isfinite(value))
                continue;
            xMin = std::min(xMin, value);
            xMax = std::max(xMax, value);
        }
    }
    if (yMin == DBL_MAX)
        yMin = 0;
    if (xMin == DBL_MAX)
        xMin = 0;
    xAxis()->updateForDataRange(xMin, xMax);
    yAxis()->updateForDataRange(yMin, yMax);
}

// ---- AbstractBarChart: legend ----

QStringList AbstractBarChart::legendItems() const
{
    if (m_chartItem->series().isEmpty())
        return m_designLabels;
    QStringList names;
    for (const SeriesItem *series : m_chartItem->series())
        names << series->name();
    return names;
}

// Gives the legend size and, for a bottom legend, lays the entries out in columns as a side
// effect. The columns are started afresh on each call, so the widths in m_legendColumnWidths
// always belong to the font and width of the latest call.
QSizeF AbstractBarChart::calcChartLegendSize(const QFont &font, qreal maxWidth)
{
    const QFontMetrics fm(font);
    const QStringList items = legendItems();
    if (!m_chartItem->isBottomLegend())
        return singleColumnLegendSize(items, fm);
    const int fh = fm.height();
    m_legendColumnWidths.clear();
    // The work is done in the loop condition: each pass starts from the widths the previous one
    // left and returns false when it had to widen a column.
    for (int pass = 0; pass < maxLegendPasses && !fitLegendColumns(fh * 1.5, maxWidth, fm); ++pass) {
    }
    // One column of width 0 keeps the row count below from dividing by zero when there are no
    // entries.
    if (m_legendColumnWidths.isEmpty())
        m_legendColumnWidths.append(0);
    const int columns = m_legendColumnWidths.size();
    // Rounds up, so 7 entries in 3 columns take (7 + 2) / 3 = 3 rows. The height adds one more
    // line for the space around them.
    const int rows = (items.size() + columns - 1) / columns;
    const qreal width = fh / 2 + std::accumulate(m_legendColumnWidths.cbegin(),
                                                 m_legendColumnWidths.cend(), qreal(0));
    return QSizeF(std::min(width, maxWidth), fh * (rows + 1));
}

bool AbstractBarChart::fitLegendColumns(qreal spacing, qreal maxWidth, const QFontMetrics &metrics)
{
    int maxColumns = m_legendColumnWidths.size();
    qreal rowWidth = 0;
    int col = 0;
    for (const QString &item : legendItems()) {
        if (!placeLegendItem(rowWidth, col, maxColumns, textWidth(metrics, item) + spacing, maxWidth))
            return false;
    }
    return true;
}

// Puts one entry into the current row and moves on to the next column. It returns false when an
// existing column was too narrow: the width is raised and the pass must start again, because the
// entries already placed were counted with the old widths.
bool AbstractBarChart::placeLegendItem(qreal &rowWidth, int &col, int &maxColumns, qreal itemWidth,
                                       qreal maxWidth)
{
    const bool full = maxColumns > 0 && col >= maxColumns;
    // A row ends when the next entry would pass maxWidth or when the columns are used up. An entry
    // wider than maxWidth still goes into the first column, so each entry gets a place.
    if (rowWidth + itemWidth > maxWidth || full) {
        col = 0;
        if (maxColumns <= 0)
            maxColumns = 1;
        rowWidth = itemWidth;
    } else {
        rowWidth += itemWidth;
    }
    if (col >= m_legendColumnWidths.size()) {
        m_legendColumnWidths.append(itemWidth);
    } else if (itemWidth > m_legendColumnWidths[col]) {
        m_legendColumnWidths[col] = itemWidth;
        qreal total = itemWidth;
        for (int i = 1; i < m_legendColumnWidths.size(); ++i) {
            total += m_legendColumnWidths[i];
            if (total > maxWidth) {
                // Columns that no longer fit beside a widened first one are dropped, and the next
                // pass wraps sooner. With maxWidth 100 and columns of 40 and 40, an entry of 70 in
                // the first makes 110, so one column remains.
                m_legendColumnWidths.resize(i);
                break;
            }
        }
        return false;
    }
    ++col;
    return true;
}

// Paints the border and one entry per series. The pen, brush, font and render hints are left
// changed on the painter, so a caller that needs its own state must save it.
void AbstractBarChart::paintChartLegend(QPainter *painter, QRectF legendRect)
{
    // This may change the font, so the line height and everything derived from it must be read
    // after it. legendRect is a copy, so its new geometry stays inside this method.
    prepareLegendToPaint(legendRect, painter);
    painter->setPen(Qt::black);
    painter->setRenderHint(QPainter::Antialiasing, false);
    if (m_chartItem->drawLegendBorder())
        painter->drawRect(legendRect);
    painter->setRenderHint(QPainter::Antialiasing, true);
    const int fh = painter->fontMetrics().height();
    const int b = fh / 2;
    const QRectF inner = legendRect.adjusted(fh / 2, fh / 2, 0, 0);
    const bool bottom = m_chartItem->isBottomLegend();
    const auto entry = [&](int i, const QString &text, const QColor &color) {
        if (bottom)
            paintBottomLegendItem(painter, i, text, b, inner, color);
        else
            paintRightLegendItem(painter, i, text, b, inner, color);
    };
    const QList<SeriesItem *> &series = m_chartItem->series();
    if (series.isEmpty()) {
        if (isDesignMode()) {
            for (int i = 0; i < m_designLabels.size(); ++i)
                entry(i, m_designLabels.at(i), chartColorTable[i]);
        }
        return;
    }
    for (int i = 0; i < series.size(); ++i)
        entry(i, series.at(i)->name(), series.at(i)->color());
}

// Draws entry number index on its own line, with b as half the line height. At a line height of 20
// the text starts 25 from the left, and the dot covers 5 to 15 of the line, which centres it.
void AbstractBarChart::paintRightLegendItem(QPainter *painter, int index, const QString &text, int b,
                                            QRectF rect, QColor color)
{
    const int fh = painter->fontMetrics().height();
    const qreal d = index * fh;
    painter->drawText(rect.adjusted(2.5 * b, d, 0, 0), 0, text);
    if (m_chartItem->legendStyle() == ChartItem::LegendPoints) {
        painter->setBrush(color);
        painter->drawEllipse(QRectF(rect.left(), rect.top() + d + b / 2, b, b));
        return;
    }
    const QPen old = painter->pen();
    painter->setPen(QPen(color, 4));
    const qreal y = rect.top() + d + fh / 2;
    painter->drawLine(QPointF(rect.left(), y), QPointF(rect.left() + b, y));
    // Without the old pen the text of the next entry would be drawn in this series' colour.
    painter->setPen(old);
}

// Fills the columns row by row: with 3 columns, entry 4 goes to column 1 of row 1, both counted
// from 0. The widths must come from the last calcChartLegendSize call; if there are none, nothing
// is drawn, which also avoids a division by zero.
void AbstractBarChart::paintBottomLegendItem(QPainter *painter, int index, const QString &text, int b,
                                             QRectF rect, QColor color)
{
    if (m_legendColumnWidths.isEmpty())
        return;
    const int fh = painter->fontMetrics().height();
    const int columns = m_legendColumnWidths.size();
    const int col = index % columns;
    const int row = index / columns;
    const qreal x = rect.x() + std::accumulate(m_legendColumnWidths.cbegin(),
                                               m_legendColumnWidths.cbegin() + col, qreal(0));
    // Here y is the baseline of the text, because drawText with a point starts there. This is why
    // the first row already lies one line height down and the dot is placed above y.
    const qreal y = fh * (row + 1) + rect.y();
    painter->drawText(QPointF(x + 1.5 * b, y), text);
    if (m_chartItem->legendStyle() == ChartItem::LegendPoints) {
        painter->setBrush(color);
        painter->drawEllipse(QRectF(x, y - fh / 2, b, b));
        return;
    }
    const QPen old = painter->pen();
    painter->setPen(QPen(color, 4));
    const int lineY = int(y - (fh / 2) * 0.7);
    painter->drawLine(QPoint(int(x), lineY), QPoint(int(x + b), lineY));
    painter->setPen(old);
}

// ---- AbstractBarChart: labels, fonts and grids ----

QRectF AbstractBarChart::itemRect() const
{
    return m_chartItem->rect();
}

// Gives the text for grid line number index, counted from the bottom or the left. On a reversed y
// axis with no negative range the order is turned round: with 5 segments of 10 from 0, index 0
// reads 50. calculatePos tests the same condition, and the two must stay in step or the values
// would not match their labels.
QString AbstractBarChart::axisLabel(int index, AxisData *axis)
{
    const bool reversed =
        axis->type() == AxisData::YAxis && axis->reverseDirection() && axis->rangeMin() >= 0;
    const int k = reversed ? axis->segmentCount() - index : index;
    double value = k * axis->step() + axis->rangeMin();
    // Steps with a fraction pick up binary rounding errors, such as 3 * 0.1 giving
    // 0.30000000000000004; rounding to two decimals turns that into 0.3. Whole steps are left as
    // they are.
    if (std::floor(axis->step()) != axis->step())
        value = std::round(value * 100) / 100;
    return numberText(value);
}

// Width of the widest y axis label in the painter's current font, plus 4 pixels. The plot area
// begins after this width, so it must be measured again when the font changes.
qreal AbstractBarChart::valueLabelsWidth(QPainter *painter)
{
    const QFontMetrics fm = painter->fontMetrics();
    qreal width = 0;
    for (int i = 0; i <= yAxis()->segmentCount(); ++i)
        width = std::max(width, qreal(textWidth(fm, axisLabel(i, yAxis())) + 4));
    return width;
}

qreal AbstractBarChart::labelHeight(QPainter *painter)
{
    return painter->fontMetrics().height();
}

// Finds the widest single word of all labels and shrinks the font until that word fits. Words
// count rather than whole labels because paintVerticalLabels wraps its text, and a word that is
// too long cannot be wrapped.
QFont AbstractBarChart::adaptLabelsFont(QRectF rect, QFont font)
{
    static const QRegularExpression nonWord(QStringLiteral("\\W+"));
    const QFontMetrics fm(font);
    QString word;
    int wordWidth = 0;
    for (const QString &label : m_chartItem->labels()) {
        for (const QString &part : label.split(nonWord)) {
            const int width = textWidth(fm, part);
            if (width > wordWidth) {
                word = part;
                wordWidth = width;
            }
        }
    }
    if (wordWidth <= rect.width())
        return font;
    while (font.pixelSize() >= 2) {
        font.setPixelSize(font.pixelSize() - 1);
        if (QFontMetricsF(font).boundingRect(word).width() <= rect.width())
            break;
    }
    return font;
}

// The font carries over from label to label and only gets smaller, so what fits the widest label
// fits the ones before it too. It stops at 1 pixel even if a label is still too wide.
QFont AbstractBarChart::adaptValuesFont(qreal width, QFont font, AxisData *axis)
{
    for (int i = 0; i <= axis->segmentCount(); ++i) {
        const QString label = axisLabel(i, axis);
        while (QFontMetricsF(font).boundingRect(label).width() > width && font.pixelSize() >= 2)
            font.setPixelSize(font.pixelSize() - 1);
    }
    return font;
}

qreal AbstractBarChart::maxLabelWidth(QPainter *painter) const
{
    const QFontMetrics fm = painter->fontMetrics();
    int width = 0;
    for (const QString &label : m_chartItem->labels())
        width = std::max(width, textWidth(fm, label));
    return width;
}

// One label wider than its slot turns all of them. With a width of 300 and 6 values a slot is 50
// wide, so a label of 62 is enough.
bool AbstractBarChart::labelsNeedRotation(QPainter *painter, QRectF rect)
{
    const int count = valuesCount();
    if (count == 0)
        return false;
    const QFontMetrics fm = painter->fontMetrics();
    for (const QString &label : m_chartItem->labels()) {
        if (textWidth(fm, label) > rect.width() / count)
            return true;
    }
    return false;
}

// Makes room for turned labels by moving the top edge up while the bottom stays.
// paintFrameWithVerticalGrid takes the new height off the plot, so the labels do not run into it.
QRectF AbstractBarChart::calcHorizontalLabelsRect(QPainter *painter, QRectF rect)
{
    const qreal maxW = maxLabelWidth(painter);
    if (rect.height() <= vPadding(itemRect()) + maxW && labelsNeedRotation(painter, rect))
        rect.setTop(rect.bottom() - maxW);
    return rect;
}

// Widens the rectangle to the right when the longest label needs it.
// HorizontalBarChart::paintChart starts its grid and bars behind the resulting width.
QRectF AbstractBarChart::calcVerticalLabelsRect(QPainter *painter, QRectF rect)
{
    const qreal maxW = maxLabelWidth(painter);
    const qreal hp = hPadding(itemRect());
    if (rect.width() > 2 * hp + maxW)
        return rect;
    rect.setWidth(2 * hp + maxW);
    return rect;
}

void AbstractBarChart::paintHorizontalLabels(QPainter *painter, QRectF rect)
{
    const int count = valuesCount();
    if (count == 0)
        return;
    painter->save();
    const qreal w = rect.width() / count;
    const QStringList &labels = m_chartItem->labels();
    if (!labels.isEmpty()) {
        if (labelsNeedRotation(painter, rect)) {
            painter->rotate(270);
            // After the turn by 270 degrees the x axis runs up the page and the y axis to the
            // right. This puts the origin at the bottom left corner, so AlignRight ends each text
            // at the top, next to the plot, and a step along y moves on by one slot.
            painter->translate(-(rect.top() + rect.height()), rect.left());
            for (const QString &label : labels) {
                painter->drawText(QRectF(0, 0, int(rect.height() - 4), int(w)),
                                  Qt::AlignRight | Qt::AlignVCenter, label);
                painter->translate(0, w);
            }
        } else {
            painter->translate(rect.left(), rect.top());
            for (const QString &label : labels) {
                painter->drawText(QRectF(0, 4, int(w), int(rect.height() - 4)),
                                  Qt::AlignTop | Qt::AlignHCenter, label);
                painter->translate(w, 0);
            }
        }
    }
    painter->restore();
}

void AbstractBarChart::paintVerticalLabels(QPainter *painter, QRectF rect)
{
    const int count = valuesCount();
    if (count == 0)
        return;
    painter->save();
    const qreal hp = hPadding(itemRect());
    // The font is fitted to the same width the text boxes get below, the rectangle less one
    // padding that keeps the labels off the plot.
    painter->setFont(adaptLabelsFont(rect.adjusted(0, 0, -hp, 0), painter->font()));
    const qreal h = rect.height();
    painter->translate(rect.topLeft());
    const QStringList &labels = m_chartItem->labels();
    for (int k = 0; k < labels.size(); ++k) {
        // The position is computed from k each time and only then cut to whole pixels, so the
        // rounding does not add up over many labels.
        painter->drawText(QRectF(0, int(h / count * k), int(rect.width() - hp), int(h / count)),
                          Qt::TextWordWrap | Qt::AlignRight | Qt::AlignVCenter, labels.at(k));
    }
    painter->restore();
}

// Draws the y axis from the bottom up, with each label centred on its line. The height is divided
// by the segment count, so the axis must already be scaled. Antialiasing is off for the straight
// lines and is left switched on at the end.
void AbstractBarChart::paintVerticalGrid(QPainter *painter, QRectF rect)
{
    painter->setRenderHint(QPainter::Antialiasing, false);
    const int n = yAxis()->segmentCount();
    const qreal vw = valueLabelsWidth(painter);
    const int fh = painter->fontMetrics().height();
    for (int i = 0; i <= n; ++i) {
        const qreal d = rect.height() / n * i;
        painter->drawText(QRectF(rect.left() - vw * 0.2, rect.bottom() - (fh / 2 + d), vw, fh),
                          Qt::AlignRight, axisLabel(i, yAxis()));
        painter->drawLine(QPointF(rect.left() + vw, rect.bottom() - d),
                          QPointF(rect.right(), rect.bottom() - d));
    }
    painter->setRenderHint(QPainter::Antialiasing, true);
}

void AbstractBarChart::paintHorizontalGrid(QPainter *painter, QRectF rect)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    const int n = yAxis()->segmentCount();
    // The labels stand to the right of their lines, so the last one needs this space at the right
    // edge. paintHorizontalBars takes off the same width; both measure it in the painter's
    // original font, which works because the smaller font set below is undone by restore().
    const qreal w0 = textWidth(painter->fontMetrics(), numberText(yAxis()->dataMax()));
    const qreal colW = (rect.width() - w0) / n;
    painter->setFont(adaptValuesFont(colW - 4, painter->font(), yAxis()));
    const int fh = painter->fontMetrics().height();
    const qreal labelTop = m_chartItem->horizontalAxisOnTop() ? rect.top() : rect.bottom() - fh;
    for (int i = 0; i <= n; ++i) {
        const qreal x = rect.left() + i * colW;
        painter->drawText(QRectF(x + 4, labelTop, colW, fh), 0, axisLabel(i, yAxis()));
        painter->drawLine(QPoint(int(x), int(rect.bottom())), QPoint(int(x), int(rect.top())));
    }
    painter->restore();
}

// Draws the grid for two numeric axes. The plot starts vw + pw from the left edge, and
// GridLinesChart::paintChart has to give its series the same start. The first and last line of
// each direction run the full length and frame the plot; the others shrink to short ticks when
// their flag is not set.
void AbstractBarChart::paintGrid(QPainter *painter, QRectF rect)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    AxisData *x = xAxis();
    AxisData *y = yAxis();
    const int xn = x->segmentCount();
    const int yn = y->segmentCount();
    const int fh = painter->fontMetrics().height();
    const int hh = fh / 2;
    const qreal pw = hPadding(rect);
    const qreal ph = vPadding(rect);
    const qreal vw = valueLabelsWidth(painter);
    const qreal colW = (rect.width() - vw - pw) / xn;
    const ChartItem::GridChartLines lines = m_chartItem->gridChartLines();
    for (int i = 0; i <= yn; ++i) {
        const qreal d = rect.height() / yn * i;
        const bool full = lines.testFlag(ChartItem::HorizontalLine) || i == 0 || i == yn;
        painter->drawText(QRectF(rect.left() - vw * 0.1, rect.bottom() - (hh + d), vw, fh),
                          Qt::AlignRight, axisLabel(i, y));
        // Without the horizontal flag an inner line is only a tick of length pw between the labels
        // and the plot.
        painter->drawLine(QPointF(rect.left() + vw, rect.bottom() - d),
                          QPointF(full ? rect.right() : rect.left() + vw + pw, rect.bottom() - d));
    }
    const QFontMetrics fm = painter->fontMetrics();
    for (int i = 0; i <= xn; ++i) {
        const qreal lineX = rect.left() + i * colW + vw + pw;
        const bool full = lines.testFlag(ChartItem::VerticalLine) || i == 0 || i == xn;
        const QString text = axisLabel(i, x);
        // Half the text width moves each label left so that its middle lies under or over the
        // line.
        const int half = textWidth(fm, text) / 2;
        if (m_chartItem->horizontalAxisOnTop()) {
            painter->drawLine(QPoint(int(lineX), int(rect.top() - ph)),
                              QPoint(int(lineX), int(full ? rect.bottom() : rect.top())));
            painter->drawText(QRectF(lineX - half, rect.top() - (ph + fh), colW, fh), 0, text);
        } else {
            painter->drawLine(QPoint(int(lineX), int(rect.bottom() + ph)),
                              QPoint(int(lineX), int(full ? rect.top() : rect.bottom())));
            painter->drawText(QRectF(lineX - half, rect.bottom() + ph, colW, fh), 0, text);
        }
    }
    painter->restore();
}

void AbstractBarChart::drawSegment(QPainter *painter, QPoint start, QPoint end, QColor color)
{
    const int w = m_chartItem->seriesLineWidth();
    painter->setPen(QPen(color, w));
    painter->drawLine(start, end);
    if (!m_chartItem->drawPoints())
        return;
    painter->setBrush(color);
    // A dot of diameter 2w - 1 centred on each end.
    for (const QPoint &point : {start, end})
        painter->drawEllipse(QRect(point.x() - w + 1, point.y() - w + 1, 2 * w - 1, 2 * w - 1));
}

// ---- PieChart ----

void PieChart::paintChart(QPainter *painter, QRectF rect)
{
    painter->save();
    painter->setPen(QPen(Qt::white, 2));
    painter->setBrush(QBrush(Qt::transparent, Qt::SolidPattern));
    painter->setBackground(Qt::NoBrush);
    // A pie needs a square. In a tall rectangle the square is centred vertically, in a wide one it
    // stays at the left edge.
    if (rect.height() > rect.width()) {
        const qreal difference = rect.height() - rect.width();
        rect.setHeight(rect.width());
        rect.translate(0, difference / 2);
    } else {
        rect.setWidth(rect.height());
    }
    painter->drawRect(rect);
    const QList<SeriesItem *> &series = m_chartItem->series();
    if (series.isEmpty() || series.first()->data()->values().isEmpty()) {
        if (isDesignMode()) {
            const qreal slices[3][2] = {{0, 260}, {260, 40}, {300, 60}};
            for (int i = 0; i < 3; ++i) {
                painter->setBrush(chartColorTable[i]);
                painter->drawPie(rect, int(slices[i][0] * 16), int(slices[i][1] * 16));
                drawPercent(painter, rect, slices[i][0], slices[i][1]);
            }
        }
    } else {
        SeriesItemData *data = series.first()->data();
        const QList<qreal> &values = data->values();
        const qreal sum = std::accumulate(values.cbegin(), values.cend(), qreal(0), [](qreal total, qreal value) {
            return std::isfinite(value) ? total + value : total;
        });
        // Values summing to 0 (or to no number) give no slice angles: no slice is drawn; a value
        // that is no number has no slice.
        if (sum != 0 && std::isfinite(sum)) {
            qreal start = 0;
            // The index also counts skipped values, so each slice keeps the colour that
            // paintChartLegend gives the label with the same index.
            for (int i = 0; i < values.size(); ++i) {
                if (!std::isfinite(values.at(i)))
                    continue;
                painter->setBrush(i < data->colors().size() ? data->colors().at(i) : seriesColorAt(i));
                // The share in percent times 3.6 gives degrees: 25 out of 200 is 12.5% or 45
                // degrees. drawPie takes sixteenths of a degree, hence the factor 16, and start is
                // kept unrounded so that the cuts to int do not add up.
                const qreal span = values.at(i) / (sum / 100) * 3.6;
                painter->drawPie(rect, int(start * 16), int(span * 16));
                drawPercent(painter, rect, start, span);
                start += span;
            }
        }
    }
    painter->setPen(QPen(Qt::gray, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(rect);
    painter->restore();
}

// Writes the share of a slice near its outer edge, in a square box as wide as a sample percentage.
// The percentage is worked back from the angle, so 45 degrees gives 12.5%.
void PieChart::drawPercent(QPainter *painter, QRectF rect, qreal startAngle, qreal spanAngle)
{
    painter->save();
    const qreal w = textWidth(painter->fontMetrics(), QStringLiteral("99,9%"));
    painter->setPen(Qt::white);
    // The factor turns degrees into radians, for the middle of the slice. The sine is subtracted
    // below because angles grow counter-clockwise while y grows down the page.
    const qreal mid = (startAngle + spanAngle * 0.5) * 0.017453292519943295;
    const qreal r = rect.height() * 0.5 - (w * 0.5 + rect.height() * 0.02);
    const QRectF square(rect.width() * 0.5 + rect.left() + std::cos(mid) * r - w * 0.5,
                        rect.height() * 0.5 + rect.top() - std::sin(mid) * r - w * 0.5, w, w);
    // The text is left out when the arc at its distance is shorter than the box. With r = 100 and
    // a box of 35, a slice of 20 degrees has an arc of 34.9 and stays bare, while 21 degrees gives
    // 36.6 and is labelled.
    if (w <= r * 3.14 * spanAngle / 180)
        painter->drawText(square, Qt::AlignCenter,
                          QString::number(spanAngle / 3.6, 'f', 1) + QLatin1Char('%'));
    painter->restore();
}

// A pie lists the labels of its first series, one per line even for a bottom legend, so the
// offered width is ignored and no column widths are built.
QSizeF PieChart::calcChartLegendSize(const QFont &font, qreal)
{
    const QList<SeriesItem *> &series = m_chartItem->series();
    const bool fetched = !series.isEmpty() && !series.first()->data()->labels().isEmpty();
    return singleColumnLegendSize(fetched ? QStringList(series.first()->data()->labels()) : m_designLabels,
                                  QFontMetrics(font));
}

void PieChart::paintChartLegend(QPainter *painter, QRectF legendRect)
{
    prepareLegendToPaint(legendRect, painter);
    const int fh = painter->fontMetrics().height();
    painter->setRenderHint(QPainter::Antialiasing, false);
    if (m_chartItem->drawLegendBorder())
        painter->drawRect(legendRect);
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QRectF inner = legendRect.adjusted(fh / 2, fh / 2, 0, 0);
    const int a = fh / 2 + fh / 4;
    const int c = fh / 4;
    const int d = fh / 2;
    const auto entry = [&](int i, const QString &label, const QColor &color) {
        const int sum = i * fh;
        // The previous entry left its own colour in the pen, so black is set again before each
        // text.
        painter->setPen(Qt::black);
        painter->drawText(inner.adjusted(a, sum, 0, 0), 0, label);
        painter->setPen(color);
        painter->setBrush(color);
        painter->drawEllipse(QRectF(inner.left(), inner.top() + sum + c, d, d));
    };
    const QList<SeriesItem *> &series = m_chartItem->series();
    if (!series.isEmpty() && !series.first()->data()->labels().isEmpty()) {
        SeriesItemData *data = series.first()->data();
        for (int i = 0; i < data->labels().size(); ++i)
            entry(i, data->labels().at(i), i < data->colors().size() ? data->colors().at(i) : seriesColorAt(i));
    } else if (isDesignMode()) {
        for (int i = 0; i < m_designLabels.size(); ++i)
            entry(i, m_designLabels.at(i), chartColorTable[i]);
    }
}

// ---- HorizontalBarChart ----

void HorizontalBarChart::paintChart(QPainter *painter, QRectF rect)
{
    updateMinAndMax();
    const qreal hp = hPadding(rect);
    const qreal vp = vPadding(rect);
    const qreal fh = labelHeight(painter);
    const QRectF labelsArea = rect.adjusted(hp, 2 * vp, -(rect.width() * 0.9), -(2 * vp + fh));
    const QRectF labelsRect = calcVerticalLabelsRect(painter, labelsArea);
    const qreal lw = labelsRect.width();
    paintHorizontalGrid(painter, rect.adjusted(hp + lw, vp, -hp, -vp));
    paintHorizontalBars(painter, rect.adjusted(hp + lw, 2 * vp, -hp, -2 * vp));
    paintVerticalLabels(painter, labelsRect);
}

void HorizontalBarChart::paintHorizontalBars(QPainter *painter, QRectF rect)
{
    const int series = seriesCount();
    if (series == 0)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    AxisData *y = yAxis();
    const qreal fh = labelHeight(painter);
    const qreal w0 = textWidth(painter->fontMetrics(), numberText(y->dataMax()));
    // Pixels per unit on the value axis. The width must be the one paintHorizontalGrid divides
    // into its columns, or the bars would end beside their lines.
    const qreal k = (rect.width() - w0) / y->delta();
    const qreal barH = (rect.height() - fh) / valuesCount() / series;
    const qreal top0 = m_chartItem->horizontalAxisOnTop() ? rect.top() + fh : rect.top();
    if (m_chartItem->series().isEmpty() || isDesignMode()) {
        for (int j = 0; j < 9; ++j) {
            painter->setBrush(chartColorTable[j % 3]);
            painter->drawRect(QRectF(rect.left(), top0 + j * barH, designValues[j] * k, barH));
        }
    } else {
        const double base = barBase(y);
        // All bars start at the base value. With a range from -10 to 30 and k = 10, zero lies 100
        // from the left edge; a value of -5 gets a width of -50 and so runs to the left from
        // there.
        const qreal x0 = rect.left() + (base - y->rangeMin()) * k;
        int s = 0;
        for (SeriesItem *item : m_chartItem->series()) {
            painter->setBrush(item->color());
            const QList<qreal> &values = item->data()->values();
            for (int m = 0; m < values.size(); ++m) {
                if (std::isfinite(values.at(m)))
                    painter->drawRect(QRectF(x0, top0 + s * barH + m * series * barH, (values.at(m) - base) * k, barH));
            }
            ++s;
        }
    }
    painter->restore();
}

// ---- LinesChart ----

QRectF LinesChart::paintFrameWithVerticalGrid(QPainter *painter, const QRectF &rect, QRectF *labelsRect)
{
    const qreal hp = hPadding(rect);
    const qreal vp = vPadding(rect);
    const qreal vw = valueLabelsWidth(painter);
    const qreal fh = labelHeight(painter);
    const QRectF labelsArea = rect.adjusted(2 * hp + vw, rect.height() - (2 * vp + fh), -2 * hp, -vp);
    *labelsRect = calcHorizontalLabelsRect(painter, labelsArea);
    const qreal lh = labelsRect->height();
    paintVerticalGrid(painter, rect.adjusted(hp, vp + fh, -hp, -(vp + lh)));
    return rect.adjusted(2 * hp + vw, vp + fh, -2 * hp, -(vp + lh));
}

void LinesChart::paintChart(QPainter *painter, QRectF rect)
{
    updateMinAndMax();
    QRectF labelsRect;
    const QRectF plot = paintFrameWithVerticalGrid(painter, rect, &labelsRect);
    if (valuesCount() != 0) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        AxisData *y = yAxis();
        if (isDesignMode()) {
            const qreal vStep = plot.height() / y->delta();
            drawDesignMode(painter, plot.width() / valuesCount(), vStep,
                           (y->delta() - (y->dataMax() - y->dataMin())) * vStep + plot.top(), plot);
        } else {
            for (SeriesItem *series : m_chartItem->series())
                paintSeries(painter, series, plot);
        }
        painter->restore();
    }
    paintHorizontalLabels(painter, labelsRect);
}

// Turns a value into a distance from the top or left of a plot of the given length. In a range of
// 0 to 50 over 200 pixels, 10 lies at 160 on a normal y axis, but at 40 on an x axis or a reversed
// y axis. A value that is no number stays none, which the callers test before drawing.
qreal LinesChart::calculatePos(AxisData *axis, qreal value, qreal length) const
{
    if (axis->type() == AxisData::XAxis || (axis->reverseDirection() && axis->rangeMin() >= 0))
        return (1 - (axis->rangeMax() - value) / axis->delta()) * length;
    return (axis->rangeMax() - value) / axis->delta() * length;
}

void LinesChart::drawDesignMode(QPainter *painter, qreal hStep, qreal vStep, qreal topShift, QRectF rect)
{
    // With the topShift the callers pass, dataMax cancels out and base becomes the bottom of the
    // plot plus dataMin * vStep. When dataMin is 0, the sample values therefore stand on the
    // bottom edge.
    const qreal base = yAxis()->dataMax() * vStep + topShift;
    for (int i = 0; i < valuesCount() - 1; ++i) {
        for (int s = 0; s < 3; ++s) {
            const qreal a = designValues[3 * s + i];
            const qreal b = designValues[3 * s + i + 1];
            drawSegment(painter,
                        QPoint(int(rect.left() + (i + 1) * hStep - hStep / 2), int(base - a * vStep)),
                        QPoint(int(rect.left() + (i + 2) * hStep - hStep / 2), int(base - b * vStep)),
                        chartColorTable[s]);
        }
    }
}

// Draws a series at evenly spaced positions, each in the middle of its slot: with slots of 50 the
// points lie at 25, 75 and so on. Only connections are drawn, so a series with a single value
// shows nothing.
void LinesChart::paintSeries(QPainter *painter, SeriesItem *series, QRectF rect)
{
    const qreal xw = xAxis()->dataMax() - xAxis()->dataMin();
    const qreal slot = xw > 1 ? rect.width() / xw : rect.width();
    const QList<qreal> &values = series->data()->values();
    qreal y0 = values.isEmpty() ? 0 : calculatePos(yAxis(), values.first(), rect.height());
    qreal x = rect.left() + slot / 2;
    for (int i = 1; i < values.size(); ++i) {
        const qreal y1 = calculatePos(yAxis(), values.at(i), rect.height());
        // A segment to or from a value that is no number is not drawn.
        if (std::isfinite(y0) && std::isfinite(y1))
            drawSegment(painter, QPoint(int(x), int(y0 + rect.top())),
                        QPoint(int(x + slot), int(y1 + rect.top())), series->color());
        // The position moves on even when the segment was left out, so a value that is no number
        // leaves a gap and the later points keep their places.
        y0 = y1;
        x += slot;
    }
}

// Unlike paintSeries, this places each point by its own x value, without centring it in a slot.
// The caller must pass the bare plot area, without the label column.
void LinesChart::paintSeriesAlongXAxis(QPainter *painter, QRectF rect)
{
    if (valuesCount() == 0)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    AxisData *x = xAxis();
    AxisData *y = yAxis();
    if (isDesignMode()) {
        const qreal vStep = rect.height() / y->delta();
        drawDesignMode(painter, rect.width() / valuesCount(), vStep,
                       (y->delta() - (y->dataMax() - y->dataMin())) * vStep + rect.top(), rect);
    } else {
        for (SeriesItem *series : m_chartItem->series()) {
            const QList<qreal> &values = series->data()->values();
            const QList<qreal> &xValues = series->data()->xAxisValues();
            qreal y0 = values.isEmpty() ? 0 : calculatePos(y, values.first(), rect.height());
            qreal x0 = xValues.isEmpty() ? 0 : calculatePos(x, xValues.first(), rect.width());
            for (int i = 1; i < values.size(); ++i) {
                const qreal y1 = calculatePos(y, values.at(i), rect.height());
                // When a series has fewer x values than values, the remaining points follow the
                // last one at a distance of one unit on the x axis. A series with no x values
                // starts at the left edge.
                const qreal x1 = i < xValues.size() ? calculatePos(x, xValues.at(i), rect.width())
                                                    : x0 + rect.width() / (x->rangeMax() - x->rangeMin());
                if (std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))
                    drawSegment(painter, QPoint(int(x0 + rect.left()), int(y0 + rect.top())),
                                QPoint(int(x1 + rect.left()), int(y1 + rect.top())), series->color());
                x0 = x1;
                y0 = y1;
            }
        }
    }
    painter->restore();
}

// ---- VerticalBarChart ----

void VerticalBarChart::paintChart(QPainter *painter, QRectF rect)
{
    updateMinAndMax();
    QRectF labelsRect;
    const QRectF plot = paintFrameWithVerticalGrid(painter, rect, &labelsRect);
    paintVerticalBars(painter, plot);
    if (valuesCount() != 0 && !m_chartItem->series().isEmpty()) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        // Line series are drawn after the bars so that they lie on top of them. Both use the same
        // plot area and y axis.
        for (SeriesItem *series : m_chartItem->series()) {
            if (series->preferredType() == SeriesItem::Line)
                paintSeries(painter, series, plot);
        }
        painter->restore();
    }
    paintHorizontalLabels(painter, labelsRect);
}

void VerticalBarChart::paintVerticalBars(QPainter *painter, QRectF rect)
{
    if (valuesCount() == 0)
        return;
    int barSeries = 0;
    // Only bar series share the width of a position; line series take no slot. The counter h
    // further down skips them for the same reason.
    for (const SeriesItem *series : m_chartItem->series())
        barSeries += series->preferredType() == SeriesItem::Bar ? 1 : 0;
    if (isDesignMode())
        barSeries = seriesCount();
    if (barSeries == 0)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    AxisData *y = yAxis();
    const qreal k = rect.height() / y->delta();
    const qreal barW = rect.width() / valuesCount() / barSeries;
    if (m_chartItem->series().isEmpty() || isDesignMode()) {
        const qreal base = rect.top() + y->dataMax() * k;
        for (int j = 0; j < 9; ++j) {
            painter->setBrush(chartColorTable[j % 3]);
            painter->drawRect(QRectF(rect.left() + j * barW, base - designValues[j] * k, barW,
                                     designValues[j] * k));
        }
    } else {
        const double base = barBase(y);
        // The top of the plot stands for rangeMin + delta, so this is the distance from there down
        // to the base. For -10 to 30 over 200 pixels k is 5 and y0 lies 150 below the top; a value
        // of 20 rises 100 above it, and -5 reaches 25 below it.
        const qreal y0 = rect.top() + (y->rangeMin() + y->delta() - base) * k;
        int h = 0;
        for (SeriesItem *series : m_chartItem->series()) {
            if (series->preferredType() != SeriesItem::Bar)
                continue;
            painter->setBrush(series->color());
            const QList<qreal> &values = series->data()->values();
            for (int m = 0; m < values.size(); ++m) {
                if (std::isfinite(values.at(m)))
                    painter->drawRect(QRectF(rect.left() + h * barW + m * barSeries * barW,
                                             y0 - (values.at(m) - base) * k, barW, (values.at(m) - base) * k));
            }
            ++h;
        }
    }
    painter->restore();
}

// ---- GridLinesChart ----

void GridLinesChart::paintChart(QPainter *painter, QRectF rect)
{
    updateMinAndMax();
    const qreal hp = hPadding(rect);
    const qreal vp = vPadding(rect);
    const qreal fh = labelHeight(painter);
    // Two text lines are kept free above the plot for labels on top. With the axis at the bottom
    // the whole area moves up by one line, which shifts that line of space below the plot.
    QRectF r = rect.adjusted(hp, 2 * fh + vp, -3 * hp, -3 * vp);
    if (!m_chartItem->horizontalAxisOnTop())
        r.translate(0, -fh);
    // Only 80% of a column is offered to an x label, so that neighbouring labels keep a gap.
    painter->setFont(adaptValuesFont((r.width() - valueLabelsWidth(painter)) / xAxis()->segmentCount() * 0.8,
                                     painter->font(), xAxis()));
    // Measured again because the font may have become smaller. The value used for the font above
    // would leave the series shifted against the grid.
    const qreal vw = valueLabelsWidth(painter);
    r.setLeft(r.left() + vw * 0.2);
    paintGrid(painter, r);
    paintSeriesAlongXAxis(painter, r.adjusted(vw + hp, 0, 0, 0));
}

} // namespace Tabulon
