/*
 * Edits a chart's series and its labels and X fields, writing each change straight into the
 * ChartItem. The nested Ui builds the widgets under object names, and connectSlotsByName binds the
 * on_ slots to them by those names. Selecting a table row loads that series into the controls, and
 * the controls' change signals write back to whichever series is current. Every table row stands
 * for the series at the same index in the chart's list, so the two must be changed together.
 * Handlers compare old and new values to end the echo between table, controls and chart.
 */
#include "chartitemeditor.h"

#include "chartitem.h"
#include "choicepropitems.h"
#include "datasourcemanager.h"
#include "namedwidget.h"
#include "pagedesignintf.h"
#include "tabulondialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaEnum>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace Tabulon {

using Panels::named;

namespace {

// Both the window geometry and the splitter state are stored under this group, so renaming it
// makes layouts saved earlier unreachable.
const QString editorGroup = QStringLiteral("ChartItemEditor");

// Translates between a type's value and its key text. The combo box keeps the key as item data, so
// selecting and storing a type both pass through here.
QMetaEnum seriesTypes()
{
    return QMetaEnum::fromType<SeriesItem::SeriesItemPreferredType>();
}

// The keys of SeriesItemPreferredType in value order, marked so that the editor shows them
// translated.
const char *const seriesTypeNames[] = {QT_TRANSLATE_NOOP("Tabulon::ChartItemEditor", "Bar"),
                                       QT_TRANSLATE_NOOP("Tabulon::ChartItemEditor", "Line")};

} // namespace

// Holds plain pointers to widgets that Qt's parent-child tree owns; destroying this struct deletes
// none of them.
struct ChartItemEditor::Ui
{
    QTableWidget *tableWidget;
    QPushButton *pbAddSeries;
    QPushButton *pbDeleteSeries;
    QSplitter *splitter;
    QLineEdit *seriesNameLineEdit;
    QComboBox *valuesFieldComboBox;
    QWidget *colorWidget;
    ColorIndicator *colorIndicator;
    QToolButton *colorButton;
    QComboBox *seriesTypeComboBox;
    QComboBox *labelsFieldComboBox;
    QComboBox *xAxisFieldComboBox;
    QPushButton *pbOk;

    // Runs in the editor's initialiser list, before any slot is connected, so building and titling
    // the widgets cannot write to the chart.
    explicit Ui(ChartItemEditor *form)
    {
        form->setObjectName(QStringLiteral("ChartItemEditor"));
        form->resize(380, 268);
        form->setWindowTitle(tr("Series editor"));
        auto *outer = new QVBoxLayout(form);
        outer->setObjectName(QStringLiteral("verticalLayout_2"));
        outer->addWidget(seriesGroup(form));
        auto *separator = named<QLabel>(form, "label", QString());
        separator->setMaximumHeight(10);
        separator->setFrameShape(QFrame::HLine);
        outer->addWidget(separator);
        outer->addLayout(chartFields(form));
        pbOk = named<QPushButton>(form, "pbOk", tr("Ok"));
        Panels::addClosingButtons(outer, {pbOk});
    }

    // Ui is not a QObject, so this forwards to the editor's tr() and keeps its strings in the
    // ChartItemEditor translation context.
    static QString tr(const char *text) { return ChartItemEditor::tr(text); }

    QGroupBox *seriesGroup(QWidget *form)
    {
        auto *group = named<QGroupBox>(form, "gbSeries");
        group->setTitle(tr("Series"));
        group->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto *layout = new QVBoxLayout(group);
        layout->setObjectName(QStringLiteral("verticalLayout_3"));
        splitter = named<QSplitter>(group, "splitter");
        splitter->setOrientation(Qt::Horizontal);
        // The saved splitter state holds sizes by position, so the list pane has to stay first and
        // the data pane second.
        splitter->addWidget(seriesListPane(splitter));
        splitter->addWidget(seriesDataPane(splitter));
        layout->addWidget(splitter);
        return group;
    }

    QWidget *seriesListPane(QWidget *parent)
    {
        auto *pane = named<QWidget>(parent, "layoutWidget");
        auto *layout = new QVBoxLayout(pane);
        layout->setObjectName(QStringLiteral("verticalLayout"));
        layout->setContentsMargins(0, 0, 4, 0);
        tableWidget = named<QTableWidget>(pane, "tableWidget");
        layout->addWidget(tableWidget);
        auto *row = new QHBoxLayout;
        row->setObjectName(QStringLiteral("horizontalLayout"));
        pbAddSeries = named<QPushButton>(pane, "pbAddSeries", tr("Add"));
        pbDeleteSeries = named<QPushButton>(pane, "pbDeleteSeries", tr("Delete"));
        row->addWidget(pbAddSeries);
        row->addWidget(pbDeleteSeries);
        layout->addLayout(row);
        return pane;
    }

    QWidget *seriesDataPane(QWidget *parent)
    {
        auto *pane = named<QWidget>(parent, "layoutWidget1");
        auto *form = new QFormLayout(pane);
        form->setObjectName(QStringLiteral("seriesData"));
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        form->setContentsMargins(4, 2, 2, 2);
        seriesNameLineEdit = named<QLineEdit>(pane, "seriesNameLineEdit");
        form->addRow(named<QLabel>(pane, "label_2", tr("Name")), seriesNameLineEdit);
        valuesFieldComboBox = named<QComboBox>(pane, "valuesFieldComboBox");
        // Editable, so a field name can still be typed when no data source supplies columns.
        valuesFieldComboBox->setEditable(true);
        form->addRow(named<QLabel>(pane, "valuesFieldLabel", tr("Values field")), valuesFieldComboBox);
        form->addRow(named<QLabel>(pane, "colorLabel", tr("Color")), colorRow(pane));
        seriesTypeComboBox = named<QComboBox>(pane, "seriesTypeComboBox");
        form->addRow(named<QLabel>(pane, "label_3", tr("Type")), seriesTypeComboBox);
        return pane;
    }

    // The leading stretch pushes the swatch and its button to the right edge. Both get a Minimum
    // size policy here, which replaces the Expanding width ColorIndicator sets for itself.
    QWidget *colorRow(QWidget *parent)
    {
        colorWidget = named<QWidget>(parent, "colorWidget");
        colorIndicator = new ColorIndicator(colorWidget);
        colorIndicator->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        colorButton = new QToolButton(colorWidget);
        colorButton->setText(QStringLiteral("..."));
        colorButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        auto *layout = new QHBoxLayout(colorWidget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addStretch();
        layout->addWidget(colorIndicator);
        layout->addWidget(colorButton);
        return colorWidget;
    }

    // These two fields belong to the chart and not to a series, so they sit outside the series
    // group and stay enabled when the chart has no series.
    QGridLayout *chartFields(QWidget *form)
    {
        auto *grid = new QGridLayout;
        grid->setObjectName(QStringLiteral("gridLayout"));
        labelsFieldComboBox = named<QComboBox>(form, "labelsFieldComboBox");
        labelsFieldComboBox->setEditable(true);
        grid->addWidget(named<QLabel>(form, "labelsFieldLabel", tr("Labels field")), 0, 0);
        grid->addWidget(labelsFieldComboBox, 0, 1);
        xAxisFieldComboBox = named<QComboBox>(form, "xAxisFieldComboBox");
        xAxisFieldComboBox->setEditable(true);
        grid->addWidget(named<QLabel>(form, "xAxisFieldLabel", tr("X data field")), 1, 0);
        grid->addWidget(xAxisFieldComboBox, 1, 1);
        return grid;
    }
};

ChartItemEditor::ChartItemEditor(ChartItem *item, PageDesignIntf *page, QSettings *settings, QWidget *parent)
    : QWidget(parent), m_chart(item), m_page(page), m_settings(settings), ui(std::make_unique<Ui>(this))
{
    // Matches slots such as on_pbOk_clicked to the child named pbOk, so it must follow the
    // creation of Ui. Renaming a widget or its slot alone breaks the link without a compile error,
    // and connecting such a slot by hand as well would run it twice.
    QMetaObject::connectSlotsByName(this);
    connect(ui->pbAddSeries, &QPushButton::clicked, this, &ChartItemEditor::slotAddSeries);
    connect(ui->pbDeleteSeries, &QPushButton::clicked, this, &ChartItemEditor::slotDeleteSeries);
    connect(ui->colorButton, &QToolButton::clicked, this, &ChartItemEditor::slotChangeSeriesColor);
    readSettings();

    // Filling a combo box makes its first item current and emits a text change. Without this flag
    // the first column name would overwrite the chart's labels and X fields before they are shown
    // below.
    m_initing = true;
    ui->tableWidget->setColumnCount(1);
    ui->tableWidget->horizontalHeader()->setStretchLastSection(true);
    ui->tableWidget->setHorizontalHeaderLabels({tr("Series name")});
    fillSeriesTable();
    // The columns go in before the stored field names are set, because the first item added to an
    // empty box becomes current and would replace the text.
    fillFieldLists();
    // Shown translated, the key kept as the choice's data.
    for (const char *key : seriesTypeNames)
        ui->seriesTypeComboBox->addItem(tr(key), QString::fromLatin1(key));
    ui->labelsFieldComboBox->setCurrentText(m_chart->labelsField());
    ui->xAxisFieldComboBox->setCurrentText(m_chart->xAxisField());
    if (m_chart->series().isEmpty()) {
        disableSeriesEditor();
    } else {
        setSeriesEditorEnabled(true);
        // Selecting the row fires the selection handler, which loads the first series into the
        // controls.
        ui->tableWidget->selectRow(0);
    }
    m_initing = false;
}

// The body runs before ui is released and before QWidget deletes its children, so the splitter can
// still be asked for its state.
ChartItemEditor::~ChartItemEditor()
{
    writeSettings();
}

void ChartItemEditor::readSettings()
{
    m_settings.restoreGeometry(editorGroup, this);
    // With nothing saved yet the bytes are empty, and the splitter keeps its default proportions.
    const QByteArray state = m_settings.bytes(editorGroup, QStringLiteral("State"));
    if (!state.isEmpty())
        ui->splitter->restoreState(state);
}

void ChartItemEditor::writeSettings()
{
    m_settings.saveGeometry(editorGroup, this);
    m_settings.setBytes(editorGroup, QStringLiteral("State"), ui->splitter->saveState());
}

// The three field lists offer the columns of the chart's data source, when the page's report has
// one of that name; otherwise they stay empty and the fields are typed.
void ChartItemEditor::fillFieldLists()
{
    // The page may be null, in which case there is no manager to ask and the lists stay empty.
    DataSourceManager *manager = m_page ? m_page->datasourceManager() : nullptr;
    if (m_chart->datasource().isEmpty() || !manager)
        return;
    IDataSource *source = manager->dataSource(m_chart->datasource());
    if (!source)
        return;
    for (int i = 0; i < source->columnCount(); ++i) {
        const QString column = source->columnNameByIndex(i);
        for (QComboBox *box : {ui->valuesFieldComboBox, ui->labelsFieldComboBox, ui->xAxisFieldComboBox})
            box->addItem(column);
    }
}

// Emptying the table first leaves it without a current row, so nothing that follows touches a
// series until one is selected.
void ChartItemEditor::fillSeriesTable()
{
    QTableWidget *table = ui->tableWidget;
    table->setRowCount(0);
    table->selectionModel()->clear();
    table->setRowCount(m_chart->series().size());
    for (int row = 0; row < m_chart->series().size(); ++row)
        table->setItem(row, 0, new QTableWidgetItem(m_chart->series().at(row)->name()));
}

// Returns null when no row is current (row -1) or when the row lies past the end of the series
// list, as can happen while the table and the list are briefly out of step. The write slots rely
// on this null to do nothing.
SeriesItem *ChartItemEditor::currentSeries() const
{
    const int row = ui->tableWidget->currentRow();
    return row >= 0 && row < m_chart->series().size() ? m_chart->series().at(row) : nullptr;
}

void ChartItemEditor::setSeriesEditorEnabled(bool enabled)
{
    // Only controls that edit one series are listed; the table and the Add button must stay usable
    // when there is none.
    const QList<QWidget *> controls{ui->seriesNameLineEdit, ui->valuesFieldComboBox, ui->seriesTypeComboBox,
                                    ui->colorButton, ui->colorIndicator};
    for (QWidget *control : controls)
        control->setEnabled(enabled);
}

void ChartItemEditor::enableSeriesEditor() { setSeriesEditorEnabled(true); }

// Called only while no series is current, so the emptied controls write nothing.
void ChartItemEditor::disableSeriesEditor()
{
    ui->seriesNameLineEdit->clear();
    setSeriesEditorEnabled(false);
    ui->valuesFieldComboBox->setCurrentText(QString());
}

// Call it once the chart or series already holds the new value, so that the repaint shows it.
// Without a page the chart is still repainted.
void ChartItemEditor::chartChanged()
{
    if (m_page)
        m_page->slotUntrackedChange();
    m_chart->update();
}

// There is nothing left to store here; listeners are told first, while the editor is still open.
void ChartItemEditor::on_pbOk_clicked()
{
    emit editingFinished();
    close();
}

void ChartItemEditor::slotAddSeries()
{
    // A reference to the chart's own list, so the append below changes the chart itself.
    QList<SeriesItem *> &series = m_chart->series();
    // Starts at the count and moves up past names in use. With Series0 and Series2 present the
    // count is 2, Series2 is taken, and the new one becomes Series3.
    int number = series.size();
    while (m_chart->isSeriesExists(QStringLiteral("Series%1").arg(number)))
        ++number;
    auto *added = new SeriesItem;
    added->setName(QStringLiteral("Series%1").arg(number));
    added->setPreferredType(SeriesItem::Bar);
    // Table entries while they last, generated colours from the 33rd series on.
    added->setColor(seriesColorAt(series.size()));
    series.append(added);
    chartChanged();

    QTableWidget *table = ui->tableWidget;
    table->setRowCount(series.size());
    // Setting the cell emits itemChanged, which is ignored because the new row is not current yet.
    table->setItem(series.size() - 1, 0, new QTableWidgetItem(added->name()));
    table->selectRow(series.size() - 1);
    // Must follow selectRow: the new series is current now, so the blank text goes to it. Done
    // earlier, it would wipe the values field of the series selected before.
    ui->valuesFieldComboBox->setCurrentText(QString());
}

void ChartItemEditor::slotDeleteSeries()
{
    // Pointers are collected before anything is removed, since each removal shifts the later rows.
    // Deleting rows 0 and 1 of A, B, C by index in turn would take A and then C.
    QList<SeriesItem *> doomed;
    for (const QModelIndex &index : ui->tableWidget->selectionModel()->selectedRows())
        if (index.row() < m_chart->series().size())
            doomed.append(m_chart->series().at(index.row()));
    for (SeriesItem *series : qAsConst(doomed)) {
        // Taken out of the chart's list before it is deleted, so the list never holds a dangling
        // pointer.
        m_chart->series().removeOne(series);
        delete series;
    }
    if (!doomed.isEmpty())
        chartChanged();
    // The refill drops the current row before the controls are emptied. In the other order, after
    // deleting row 0, the current row would still be 0 and point at the former second series,
    // whose name would be cleared.
    fillSeriesTable();
    disableSeriesEditor();
}

void ChartItemEditor::on_tableWidget_itemSelectionChanged()
{
    // A cleared selection leaves the controls as they are; the code that empties the table resets
    // them itself where needed.
    if (!ui->tableWidget->selectionModel()->hasSelection())
        return;
    // This is the same current row that currentSeries() uses, so the change signals fired by the
    // lines below find a series that already holds each value and write nothing.
    const int row = ui->tableWidget->selectionModel()->currentIndex().row();
    if (row < 0 || row >= m_chart->series().size())
        return;
    const SeriesItem *series = m_chart->series().at(row);
    ui->seriesNameLineEdit->setText(series->name());
    ui->valuesFieldComboBox->setCurrentText(series->valuesColumn());
    ui->colorIndicator->setColor(series->color());
    // Looked up by the untranslated key in the item data, because the visible text depends on the
    // language.
    ui->seriesTypeComboBox->setCurrentIndex(
        ui->seriesTypeComboBox->findData(QString::fromLatin1(seriesTypes().valueToKey(series->preferredType()))));
    enableSeriesEditor();
}

void ChartItemEditor::on_seriesNameLineEdit_textChanged(const QString &text)
{
    SeriesItem *series = currentSeries();
    // The equality test stops the loop: the name field updates the cell, and the cell's change
    // signal may lead back here.
    if (!series || series->name() == text)
        return;
    series->setName(text);
    if (QTableWidgetItem *cell = ui->tableWidget->currentItem())
        cell->setText(text);
    chartChanged();
}

// Handles a name typed directly in the table. It only copies the text to the name field, whose own
// change slot then renames the series and reports the change.
void ChartItemEditor::on_tableWidget_itemChanged(QTableWidgetItem *item)
{
    // Typing in the name field updates the cell itself; and a cell filled for another row (a new
    // series) must not rename the current one.
    if (ui->seriesNameLineEdit->hasFocus() || item->row() != ui->tableWidget->currentRow())
        return;
    if (item->text() != ui->seriesNameLineEdit->text())
        ui->seriesNameLineEdit->setText(item->text());
}

// Needs no m_initing check: while the lists are being filled no row is current, so currentSeries()
// is null.
void ChartItemEditor::on_valuesFieldComboBox_currentTextChanged(const QString &text)
{
    SeriesItem *series = currentSeries();
    if (!series || series->valuesColumn() == text)
        return;
    series->setValuesColumn(text);
    chartChanged();
}

void ChartItemEditor::on_labelsFieldComboBox_currentTextChanged(const QString &text)
{
    // The flag blocks writes while the constructor fills the box; the comparison avoids reporting
    // a change when the text is the same.
    if (m_initing || m_chart->labelsField() == text)
        return;
    m_chart->setLabelsField(text);
    chartChanged();
}

void ChartItemEditor::slotChangeSeriesColor()
{
    SeriesItem *series = currentSeries();
    if (!series)
        return;
    const QColor chosen = Dialogs::getColour(QColor(), nullptr);
    // An invalid colour means none was chosen, so the series keeps its own and no change is
    // reported.
    if (!chosen.isValid())
        return;
    series->setColor(chosen);
    ui->colorIndicator->setColor(chosen);
    chartChanged();
}

// Ignores the text it receives, which is translated, and reads the key from the item data: "Line"
// gives the Line value in any language. With no item current the key is empty, known stays false
// and nothing is written.
void ChartItemEditor::on_seriesTypeComboBox_currentIndexChanged(const QString &)
{
    SeriesItem *series = currentSeries();
    bool known = false;
    const int type =
        seriesTypes().keyToValue(ui->seriesTypeComboBox->currentData().toString().toLatin1().constData(), &known);
    if (!series || !known || series->preferredType() == type)
        return;
    series->setPreferredType(SeriesItem::SeriesItemPreferredType(type));
    chartChanged();
}

void ChartItemEditor::on_xAxisFieldComboBox_currentTextChanged(const QString &text)
{
    // Guarded for the same reasons as the labels field.
    if (m_initing || m_chart->xAxisField() == text)
        return;
    m_chart->setXAxisField(text);
    chartChanged();
}

} // namespace Tabulon
