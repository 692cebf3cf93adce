/*
 * Separates what a chart stores as properties from what it fetches at run time. A series names its
 * columns through properties and holds the fetched rows in a separate data object, while the chart
 * item adds the data source, the shared label and x axis fields and the appearance settings.
 * Series enter through the collection methods, get their properties set one by one, and are filled
 * when updateItemSize runs. The painter is built with a pointer to the item and replaced on a
 * change of type.
 */
#pragma once

#include "axisdata.h"
#include "itemdesignintf.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QSettings>
#include <QStringList>

#include <memory>

namespace Tabulon {

// Only declared here, so code that needs the complete painter type, such as the destructor of the
// unique_ptr holding it, belongs in the source file.
class AbstractChart;
class IDataSource;

// The 32 colours series and their rows take by index; later ones are made by generateSeriesColor.
extern const QColor chartColorTable[32];
// Has to match the array's length, since seriesColorAt uses it as its bound.
constexpr int chartColorTableSize = 32;
// An opaque colour whose red, green and blue each lie in 1..255.
QColor generateSeriesColor();
// Entry index of the table, or a generated colour from index 32 on.
QColor seriesColorAt(int index);

// What one series fetched from the data source: never stored with the template.
class SeriesItemData : public QObject
{
    Q_OBJECT
public:
    // The lists run in parallel: entry i of each belongs to row i. After a fill, values and
    // colours have one entry per row; x values and labels have as many or, without a column, none.
    // Whoever edits them through these references must keep that.
    QList<qreal> &values() { return m_values; }
    QList<qreal> &xAxisValues() { return m_xAxisValues; }
    QList<QString> &labels() { return m_labels; }
    QList<QColor> &colors() { return m_colors; }
    const QList<qreal> &values() const { return m_values; }
    const QList<qreal> &xAxisValues() const { return m_xAxisValues; }
    const QList<QString> &labels() const { return m_labels; }
    const QList<QColor> &colors() const { return m_colors; }
    void clear();

private:
    QList<qreal> m_values;
    QList<qreal> m_xAxisValues;
    QList<QString> m_labels;
    QList<QColor> m_colors;
};

// One series of a chart: which columns feed it, its colour and, in a bar chart, whether it is
// drawn as bars or as a line.
class SeriesItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString valuesColumn READ valuesColumn WRITE setValuesColumn)
    Q_PROPERTY(QString labelsColumn READ labelsColumn WRITE setLabelsColumn)
    Q_PROPERTY(QString xAxisColumn READ xAxisColumn WRITE setXAxisColumn)
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(SeriesItemPreferredType preferredType READ preferredType WRITE setPreferredType)

public:
    // Q_ENUM registers the type with the property system, through which createInstance copies it.
    enum SeriesItemPreferredType { Bar = 0, Line = 1 };
    Q_ENUM(SeriesItemPreferredType)

    explicit SeriesItem(QObject *parent = nullptr) : QObject(parent) {}

    QString name() const { return m_name; }
    // The setters of a series only store: they send no signal, so the chart does not repaint by
    // itself.
    void setName(const QString &value) { m_name = value; }
    QString valuesColumn() const { return m_valuesColumn; }
    // Read for each row without a check for an empty name, unlike the two optional columns below.
    void setValuesColumn(const QString &value) { m_valuesColumn = value; }
    QString labelsColumn() const { return m_labelsColumn; }
    // Replaced by the chart's labelsField when updateItemSize fills this series; the x axis column
    // is likewise replaced by xAxisField.
    void setLabelsColumn(const QString &value) { m_labelsColumn = value; }
    QString xAxisColumn() const { return m_xAxisColumn; }
    void setXAxisColumn(const QString &value) { m_xAxisColumn = value; }
    QColor color() const { return m_color; }
    void setColor(const QColor &value) { m_color = value; }
    SeriesItemPreferredType preferredType() const { return m_preferredType; }
    void setPreferredType(SeriesItemPreferredType value) { m_preferredType = value; }

    // Points at a member, so it is valid as long as the series and must not be deleted.
    SeriesItemData *data() { return &m_data; }
    const SeriesItemData *data() const { return &m_data; }
    void fillSeriesData(IDataSource *dataSource);

private:
    QString m_name;
    QString m_valuesColumn;
    QString m_labelsColumn;
    QString m_xAxisColumn;
    // Invalid in Qt's sense until a colour is set.
    QColor m_color;
    SeriesItemPreferredType m_preferredType = Bar;
    SeriesItemData m_data;
};

// A chart drawn from the rows of one data source: pie, vertical or horizontal bars, lines, or
// lines over an x axis. The item holds the data side and lays out title, legend and diagram; the
// painter chosen by chartType draws legend and diagram. In the designer it shows sample data.
class ChartItem : public ItemDesignIntf
{
    Q_OBJECT
    Q_PROPERTY(QObject *xAxisSettings READ xAxisSettings WRITE setXAxisSettings)
    Q_PROPERTY(QObject *yAxisSettings READ yAxisSettings WRITE setYAxisSettings)
    Q_PROPERTY(ACollectionProperty series READ fakeCollectionReader)
    Q_PROPERTY(QString datasource READ datasource WRITE setDatasource)
    Q_PROPERTY(QString chartTitle READ chartTitle WRITE setChartTitle)
    Q_PROPERTY(bool drawLegendBorder READ drawLegendBorder WRITE setDrawLegendBorder)
    Q_PROPERTY(LegendAlign legendAlign READ legendAlign WRITE setLegendAlign)
    Q_PROPERTY(LegendStyle legendStyle READ legendStyle WRITE setLegendStyle)
    Q_PROPERTY(TitleAlign titleAlign READ titleAlign WRITE setTitleAlign)
    Q_PROPERTY(ChartType chartType READ chartType WRITE setChartType)
    Q_PROPERTY(QString labelsField READ labelsField WRITE setLabelsField)
    Q_PROPERTY(bool showLegend READ showLegend WRITE setShowLegend)
    Q_PROPERTY(QFont titleFont READ titleFont WRITE setTitleFont)
    Q_PROPERTY(QFont font READ font WRITE setChartItemFont)
    Q_PROPERTY(bool drawPoints READ drawPoints WRITE setDrawPoints)
    Q_PROPERTY(int seriesLineWidth READ seriesLineWidth WRITE setSeriesLineWidth)
    Q_PROPERTY(bool horizontalAxisOnTop READ horizontalAxisOnTop WRITE setHorizontalAxisOnTop)
    Q_PROPERTY(QString xAxisField READ xAxisField WRITE setXAxisField)
    Q_PROPERTY(GridChartLines gridChartLines READ gridChartLines WRITE setGridChartLines)

public:
    // The order is relied on: 0 to 2 lie on the right and 3 to 5 at the bottom, which
    // isBottomLegend tests with a single comparison.
    enum LegendAlign { LegendAlignRightTop = 0, LegendAlignRightCenter = 1, LegendAlignRightBottom = 2,
                       LegendAlignBottomLeft = 3, LegendAlignBottomCenter = 4,
                       LegendAlignBottomRight = 5 };
    Q_ENUM(LegendAlign)
    enum LegendStyle { LegendPoints = 0, LegendLines = 1 };
    Q_ENUM(LegendStyle)
    enum TitleAlign { TitleAlignLeft = 0, TitleAlignCenter = 1, TitleAlignRight = 2 };
    Q_ENUM(TitleAlign)
    enum ChartType { Pie = 0, VerticalBar = 1, HorizontalBar = 2, Lines = 3, GridLines = 4 };
    // setChartType accepts the range from Pie to GridLines, so a type added after GridLines needs
    // that check changed as well as a case in makePainter.
    Q_ENUM(ChartType)
    enum LineType { NoLine = 0, HorizontalLine = 1, VerticalLine = 2, AllLines = 3 };
    // The values are bits: horizontal 1 and vertical 2 combine to 3, which is AllLines.
    Q_ENUM(LineType)
    Q_DECLARE_FLAGS(GridChartLines, LineType)
    Q_FLAG(GridChartLines)

    ChartItem(QObject *owner = nullptr, QGraphicsItem *parent = nullptr);
    // Defined in the source file, where the painter's type is complete; the unique_ptr could not
    // destroy it here.
    ~ChartItem() override;

    // ---- overrides of the object base ----
    void updateItemSize(DataSourceManager *dataManager, RenderPass pass = FirstPass,
                        int maxHeight = 0) override;
    // True only in the first pass and only until updateItemSize has run once.
    bool isNeedUpdateSize(RenderPass pass) const override;
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override;
    QWidget *createEditorWidget() override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // ---- ICollectionContainer ----
    QObject *createCollectionItem(const QString &collectionName, const QString &typeName) override;
    // Any collection but "series" counts as empty, so the base class's "children" are not offered
    // for a chart.
    int collectionItemCount(const QString &collectionName) override;
    QObject *collectionItemAt(const QString &collectionName, int index) override;
    // Deliberately does nothing: BaseDesignIntf's version attaches child items to the page and
    // emits loadCollectionFinished, and neither happens for a chart.
    void collectionLoadFinished(const QString &) override {}

    // ---- series and categories ----
    QList<SeriesItem *> &series() { return m_series; }
    // The name must match exactly, including case.
    bool isSeriesExists(const QString &name) const;
    // Sample names until a fetch replaces them; after a fetch with no labelsField the list is
    // empty.
    QStringList &labels() { return m_labels; }
    // Still owned by the item and destroyed by setChartType, so fetch it anew instead of keeping
    // it.
    AbstractChart *chartPainter() const { return m_painter.get(); }
    void showAxisEditorDialog(bool isXAxis);
    void paintChartTitle(QPainter *painter, QRectF titleRect);

    // ---- properties ----
    AxisData *xAxisData() const { return m_xAxis; }
    AxisData *yAxisData() const { return m_yAxis; }
    QObject *xAxisSettings() const { return m_xAxis; }
    void setXAxisSettings(QObject *settings);
    QObject *yAxisSettings() const { return m_yAxis; }
    void setYAxisSettings(QObject *settings);
    QString datasource() const { return m_datasource; }
    // Stores the name only; it neither repaints nor makes isNeedUpdateSize ask for another fetch.
    void setDatasource(const QString &value) { m_datasource = value; }
    QString chartTitle() const { return m_chartTitle; }
    void setChartTitle(const QString &value);
    bool drawLegendBorder() const { return m_drawLegendBorder; }
    void setDrawLegendBorder(bool value);
    LegendAlign legendAlign() const { return m_legendAlign; }
    void setLegendAlign(LegendAlign value);
    LegendStyle legendStyle() const { return m_legendStyle; }
    void setLegendStyle(LegendStyle value);
    TitleAlign titleAlign() const { return m_titleAlign; }
    void setTitleAlign(TitleAlign value);
    ChartType chartType() const { return m_chartType; }
    void setChartType(ChartType value);
    QString labelsField() const { return m_labelsField; }
    void setLabelsField(const QString &value) { m_labelsField = value; }
    bool showLegend() const { return m_showLegend; }
    void setShowLegend(bool value);
    // Not inline, because it reads the font from the painter, whose type is incomplete here.
    QFont titleFont() const;
    void setTitleFont(const QFont &value);
    // Sets the item's font, not the title's: it does not hand the font to the painter.
    void setChartItemFont(const QFont &value);
    bool drawPoints() const { return m_drawPoints; }
    void setDrawPoints(bool value);
    int seriesLineWidth() const { return m_seriesLineWidth; }
    void setSeriesLineWidth(int value);
    bool horizontalAxisOnTop() const { return m_horizontalAxisOnTop; }
    void setHorizontalAxisOnTop(bool value);
    QString xAxisField() const { return m_xAxisField; }
    void setXAxisField(const QString &value) { m_xAxisField = value; }
    GridChartLines gridChartLines() const { return m_gridChartLines; }
    void setGridChartLines(GridChartLines value);

    // Tells paint whether the legend takes its space from the diagram's height or from its width.
    bool isBottomLegend() const { return m_legendAlign >= LegendAlignBottomLeft; }

private:
    QSettings *designerSettings() const;
    static QRect titleBounds(const QFont &font, const QRectF &rect, const QString &title);

    // Owned. Since series() hands out the list itself, code that removes an entry also takes over
    // deleting it.
    QList<SeriesItem *> m_series;
    QStringList m_labels;
    std::unique_ptr<AbstractChart> m_painter;
    // Both axes are created in the constructor and keep their identity; the settings setters copy
    // into them.
    AxisData *m_xAxis;
    AxisData *m_yAxis;
    // Not a property, so a clone starts with true and fetches for itself.
    bool m_fetchPending = true;

    QString m_datasource;
    QString m_chartTitle;
    bool m_drawLegendBorder = true;
    LegendAlign m_legendAlign = LegendAlignRightCenter;
    LegendStyle m_legendStyle = LegendPoints;
    TitleAlign m_titleAlign = TitleAlignCenter;
    // Must agree with the painter the constructor builds: setChartType ignores a value equal to
    // the current one, so a mismatch would leave the wrong painter in place.
    ChartType m_chartType = Pie;
    QString m_labelsField;
    bool m_showLegend = true;
    bool m_drawPoints = true;
    int m_seriesLineWidth = 4;
    bool m_horizontalAxisOnTop = false;
    QString m_xAxisField;
    GridChartLines m_gridChartLines = AllLines;
};

} // namespace Tabulon

// Lets two LineType values be joined with | into GridChartLines; the macro has to stand outside
// the class.
Q_DECLARE_OPERATORS_FOR_FLAGS(Tabulon::ChartItem::GridChartLines)
