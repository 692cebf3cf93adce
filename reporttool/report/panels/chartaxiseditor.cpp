/*
 * Edits the scale settings of one axis of a chart, X or Y as fixed at construction. showAxis
 * copies the axis data into the widgets, and nothing goes back until OK, which checks the values,
 * writes them, has the axis recalculated and repaints the chart. Whether a number can be typed
 * depends on two things, the scale calculation as a whole and the row's own automatic box, and
 * applyEnabling joins the two. Cancel just closes, so the axis data stays as it was.
 */
#include "chartaxiseditor.h"

#include "axisdata.h"
#include "chartitem.h"
#include "namedwidget.h"
#include "pagedesignintf.h"
#include "reporthelpers.h"
#include "tabulondialogs.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Tabulon {

using Panels::named;

namespace {

// One key for restoring and saving, shared by the X and the Y axis, so both open with the geometry
// last saved.
const QString editorGroup = QStringLiteral("ChartAxisEditor");

} // namespace

struct ChartAxisEditor::Ui
{
    QGroupBox *gbAxis;
    QCheckBox *direction_checkbox;
    QCheckBox *enableScaleCalculation_checkbox;
    QDoubleSpinBox *minimumSpinBox;
    QDoubleSpinBox *maximumSpinBox;
    QDoubleSpinBox *stepSpinBox;
    QCheckBox *minimumCheckBox;
    QCheckBox *maximumCheckBox;
    QCheckBox *stepCheckBox;
    QPushButton *cancelButton;
    QPushButton *pushButtonOk;

    explicit Ui(ChartAxisEditor *form)
    {
        form->setObjectName(QStringLiteral("ChartAxisEditor"));
        form->resize(380, 268);
        form->setWindowTitle(ChartAxisEditor::tr("Axis editor"));
        auto *outer = new QVBoxLayout(form);
        outer->setObjectName(QStringLiteral("verticalLayout_2"));
        gbAxis = named<QGroupBox>(form, "gbAxis");
        gbAxis->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto *groupLayout = new QVBoxLayout(gbAxis);
        groupLayout->setObjectName(QStringLiteral("verticalLayout"));
        direction_checkbox = named<QCheckBox>(gbAxis, "direction_checkbox", ChartAxisEditor::tr("Reverse direction"));
        groupLayout->addWidget(direction_checkbox);
        enableScaleCalculation_checkbox = named<QCheckBox>(gbAxis, "enableScaleCalculation_checkbox",
                                                           ChartAxisEditor::tr("Enable scale calculation"));
        groupLayout->addWidget(enableScaleCalculation_checkbox);
        groupLayout->addLayout(scaleGrid(gbAxis));
        groupLayout->addStretch();
        outer->addWidget(gbAxis);

        cancelButton = named<QPushButton>(form, "cancelButton", ChartAxisEditor::tr("Cancel"));
        pushButtonOk = named<QPushButton>(form, "pushButtonOk", ChartAxisEditor::tr("Ok"));
        Panels::addClosingButtons(outer, {cancelButton, pushButtonOk});
    }

    QGridLayout *scaleGrid(QWidget *group)
    {
        auto *grid = new QGridLayout;
        grid->setObjectName(QStringLiteral("gridLayout"));
        grid->setSizeConstraint(QLayout::SetFixedSize);
        minimumSpinBox = scaleRow(group, grid, 0, "minimumLabel", ChartAxisEditor::tr("Minimum"), "minimumSpinBox",
                                  "minimumCheckBox", &minimumCheckBox);
        // A QDoubleSpinBox starts with the range 0 to 99.99 and setValue clamps to the range.
        // Without a wider one, a stored 250 would show as 99.99 and be written back so on OK.
        minimumSpinBox->setRange(-99999999, 99999999);
        minimumSpinBox->setGroupSeparatorShown(false);
        maximumSpinBox = scaleRow(group, grid, 1, "maximumLabel", ChartAxisEditor::tr("Maximum"), "maximumSpinBox",
                                  "maximumCheckBox", &maximumCheckBox);
        maximumSpinBox->setRange(-9999999, 99999999);
        stepSpinBox = scaleRow(group, grid, 2, "stepLabel", ChartAxisEditor::tr("Step"), "stepSpinBox", "stepCheckBox",
                               &stepCheckBox);
        // The box itself lets 0 through; checkValues turns it down when the step is not automatic.
        stepSpinBox->setRange(0, 9999999.99);
        grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 4);
        return grid;
    }

    // Builds one line of the grid. The spin box is returned and the automatic box handed back
    // through box, so box must not be null.
    static QDoubleSpinBox *scaleRow(QWidget *group, QGridLayout *grid, int row, const char *labelName,
                                    const QString &text, const char *spinName, const char *boxName,
                                    QCheckBox **box)
    {
        grid->addWidget(named<QLabel>(group, labelName, text), row, 0);
        auto *spin = named<QDoubleSpinBox>(group, spinName);
        // The box rounds to two decimals: a stored 1.234 becomes 1.23, and OK writes 1.23 back.
        spin->setDecimals(2);
        grid->addWidget(spin, row, 2);
        *box = named<QCheckBox>(group, boxName, ChartAxisEditor::tr("Automatic"));
        (*box)->setChecked(true);
        grid->addWidget(*box, row, 3);
        return spin;
    }
};

// The chart must not be null and must outlive the editor, as axis() goes through it; page may be
// null.
ChartAxisEditor::ChartAxisEditor(ChartItem *item, PageDesignIntf *page, bool isXAxis, QSettings *settings,
                                 QWidget *parent)
    : QWidget(parent), m_chart(item), m_page(page), m_isXAxis(isXAxis), m_settings(settings),
      ui(std::make_unique<Ui>(this))
{
    // Comes before showAxis, so filling the widgets already runs the stateChanged slots; showAxis
    // allows for that at its end.
    QMetaObject::connectSlotsByName(this);
    m_settings.restoreGeometry(editorGroup, this);
    ui->gbAxis->setTitle(isXAxis ? tr("X Axis") : tr("Y Axis"));
    // Only the Y axis has a direction to set here. showAxis and writeAxis test the same condition,
    // so the hidden box is neither filled nor written for X.
    ui->direction_checkbox->setVisible(!isXAxis);
    showAxis(axis());
}

// Saves the geometry on destruction, so it is kept after Cancel as well as after OK.
ChartAxisEditor::~ChartAxisEditor()
{
    m_settings.saveGeometry(editorGroup, this);
}

AxisData *ChartAxisEditor::axis() const
{
    return m_isXAxis ? m_chart->xAxisData() : m_chart->yAxisData();
}

void ChartAxisEditor::showAxis(const AxisData *data)
{
    if (!m_isXAxis)
        ui->direction_checkbox->setChecked(data->reverseDirection());
    ui->enableScaleCalculation_checkbox->setChecked(data->calculateAxisScale());
    ui->minimumCheckBox->setChecked(data->isMinimumAutomatic());
    ui->minimumSpinBox->setValue(data->manualMinimum());
    ui->maximumCheckBox->setChecked(data->isMaximumAutomatic());
    ui->maximumSpinBox->setValue(data->manualMaximum());
    ui->stepCheckBox->setChecked(data->isStepAutomatic());
    ui->stepSpinBox->setValue(data->manualStep());
    // Has to come last. Unticking an automatic box above enables its spin box even if the scale is
    // not calculated, and a box whose state did not change runs no slot at all; this call sets the
    // rows right in both cases.
    applyEnabling(data->calculateAxisScale());
}

// The automatic boxes count only while the scale is calculated; a value is typed only where its box
// is not automatic.
void ChartAxisEditor::applyEnabling(bool calculate)
{
    const QPair<QCheckBox *, QDoubleSpinBox *> rows[] = {{ui->minimumCheckBox, ui->minimumSpinBox},
                                                         {ui->maximumCheckBox, ui->maximumSpinBox},
                                                         {ui->stepCheckBox, ui->stepSpinBox}};
    for (const auto &row : rows) {
        row.first->setEnabled(calculate);
        // With calculation on and "Automatic" unticked, the value can be typed; with calculation
        // off it cannot, whatever the box says.
        row.second->setEnabled(calculate && !row.first->isChecked());
    }
}

void ChartAxisEditor::on_enableScaleCalculation_checkbox_stateChanged(int state)
{
    applyEnabling(state != Qt::Unchecked);
}

// Looks at its own box alone. That is enough for a click, because the box can be clicked only
// while the scale is calculated. The maximum and step slots rely on the same.
void ChartAxisEditor::on_minimumCheckBox_stateChanged(int state)
{
    ui->minimumSpinBox->setEnabled(state == Qt::Unchecked);
}

void ChartAxisEditor::on_maximumCheckBox_stateChanged(int state)
{
    ui->maximumSpinBox->setEnabled(state == Qt::Unchecked);
}

void ChartAxisEditor::on_stepCheckBox_stateChanged(int state)
{
    ui->stepSpinBox->setEnabled(state == Qt::Unchecked);
}

// Typed values count only while the scale is calculated; then a step must divide the range and the
// range must not be empty or reversed, or the axis would be drawn from nonsense.
void ChartAxisEditor::checkValues() const
{
    // With calculation off the values are not tested, yet writeAxis still stores them.
    if (!ui->enableScaleCalculation_checkbox->isChecked())
        return;
    if (!ui->stepCheckBox->isChecked() && ui->stepSpinBox->value() <= 0)
        throw ReportError(tr("The step must be greater than 0"));
    // Compared only when both ends are typed, since an automatic end has no value here to compare.
    // Equal ends are refused too: 5 and 5 would be an empty range.
    if (!ui->minimumCheckBox->isChecked() && !ui->maximumCheckBox->isChecked()
        && ui->minimumSpinBox->value() >= ui->maximumSpinBox->value())
        throw ReportError(tr("The minimum must be less than the maximum"));
}

// Typed numbers are written for automatic rows as well, so showAxis can offer them again when the
// editor is next opened.
void ChartAxisEditor::writeAxis(AxisData *data) const
{
    if (!m_isXAxis)
        data->setReverseDirection(ui->direction_checkbox->isChecked());
    data->setIsStepAutomatic(ui->stepCheckBox->isChecked());
    data->setManualStep(ui->stepSpinBox->value());
    data->setIsMinimumAutomatic(ui->minimumCheckBox->isChecked());
    data->setManualMinimum(ui->minimumSpinBox->value());
    data->setIsMaximumAutomatic(ui->maximumCheckBox->isChecked());
    data->setManualMaximum(ui->maximumSpinBox->value());
    data->setCalculateAxisScale(ui->enableScaleCalculation_checkbox->isChecked());
}

// Checks everything before the first write, so after an error the axis is untouched and the editor
// stays open with the values for correction.
void ChartAxisEditor::on_pushButtonOk_clicked()
{
    try {
        checkValues();
    } catch (const ReportError &error) {
        Dialogs::critical(this, tr("Error"), QString::fromUtf8(error.what()));
        return;
    }
    AxisData *data = axis();
    writeAxis(data);
    // Follows writeAxis because the calculation has to work from the new settings, and precedes
    // update so that the chart is repainted with the result. Design mode has a calculation of its
    // own.
    if (m_chart->itemMode() == DesignMode)
        data->calculateDesignScale();
    else
        data->calculateValuesAndSegments();
    if (m_page)
        m_page->slotUntrackedChange();
    m_chart->update();
    close();
}

void ChartAxisEditor::on_cancelButton_clicked()
{
    close();
}

} // namespace Tabulon
