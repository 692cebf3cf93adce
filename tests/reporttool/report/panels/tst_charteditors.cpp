// The series and axis editors of a chart on a real report page: series names and colours as
// series come and go, field lists from the page's data sources, edits reaching the chart at once,
// the axis editor's enabling rules, what Ok and Cancel write and how the scale is recomputed, the
// values refused, and that every edit leaves the report needing to be saved.
#include "../designer/designerfixtures.h"
#include "axisdata.h"
#include "banddesignintf.h"
#include "chartaxiseditor.h"
#include "chartitem.h"
#include "chartitemeditor.h"
#include "datasourcemanager.h"
#include "panelfixtures.h"
#include "reportdesignwidget.h"
#include "testprompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cstdlib>

using namespace Tabulon;
using DesignerFixtures::TestReport;
using PanelFixtures::child;

namespace {

// Drives the two chart editors through their widgets and reads the result back from the chart, its
// axes and the page's changed state. Each test gets a new report with one page, one data band and
// a small CSV source from init(), and newChart() marks the page as saved, so a later change must
// come from the editor. The series editor writes to the chart as the operator works; the axis
// editor writes on Ok only. Editors that are to close themselves live on the heap and are watched
// through a QPointer.
QStringList comboItems(QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

QStringList seriesNames(ChartItem *chart)
{
    QStringList names;
    for (const SeriesItem *series : chart->series())
        names << series->name();
    return names;
}

QStringList tableTexts(QTableWidget *table)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << (table->item(row, 0) ? table->item(row, 0)->text() : QStringLiteral("<none>"));
    return texts;
}

// Looks the button up as QAbstractButton, which serves push buttons and tool buttons alike. A
// click on a disabled button does nothing, so the caller notices it only by the missing effect.
void click(QWidget *editor, const char *button)
{
    child<QAbstractButton>(editor, button)->click();
}

// The editor as the chart's "Edit" makes it: shown, and gone once closed.
template<typename Editor>
QPointer<Editor> shown(Editor *editor)
{
    // Closing now deletes the editor, so it must have been made with new and must not be deleted
    // again after a close. The returned QPointer turns null at that moment.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->show();
    return QPointer<Editor>(editor);
}

// Deletion on close is only posted and would otherwise wait for an event loop. Delivering the
// deferred deletes here lets a test ask at once. For an editor that is still open the answer is
// false and the editor stays usable.
bool closedAndGone(QPointer<QWidget> editor)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return editor.isNull();
}

} // namespace

class TestChartEditors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void seriesNamesAndColoursAsSeriesComeAndGo();
    void tableColoursLastFor32SeriesThenColoursAreGenerated();
    void deletingWithoutSelectionChangesNothing();
    void fieldListsComeFromTheChartsSource_data();
    void fieldListsComeFromTheChartsSource();
    void editsReachTheChartAtOnce();
    void openingAndClosingChangesNothing();
    void seriesEditorSettingsComeBack();
    void chartEditsAskForSaving();

    void axisEnablingRules_data();
    void axisEnablingRules();
    void reverseDirectionOnlyForTheYAxis();
    void okWritesEveryValueAndCancelNothing();
    void okRecomputesByTheItemMode_data();
    void okRecomputesByTheItemMode();
    void refusedAxisValues_data();
    void refusedAxisValues();
    void axisEditorFromTheChartUsesTheNativeStore();

private:
    ChartItem *newChart(const QString &datasource = QString());

    // One folder for the whole run: it holds the redirected native settings under "config" and the
    // editor.ini that init() starts afresh for each test.
    QTemporaryDir dir;
    std::unique_ptr<TestReport> report;
    // Page and band are borrowed from the report and are set anew by init(). They are valid only
    // until cleanup() resets the report.
    PageDesignIntf *page = nullptr;
    BandDesignIntf *band = nullptr;
    std::unique_ptr<QSettings> settings;
};

void TestChartEditors::initTestCase()
{
    QVERIFY(dir.isValid());
    // Set before any test opens the native store, so that editors without settings of their own
    // write below the temporary folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    // This name is also the name of the native settings, so it must match the one with which the
    // tests open QSettings to look at what the editors stored.
    QApplication::setApplicationName(QStringLiteral("charteditorstest"));
}

void TestChartEditors::init()
{
    report = std::make_unique<TestReport>();
    // The first line holds the column names, and the field list test expects exactly these three
    // in this order: region, amount, month.
    report->dataManager()->addCSV(QStringLiteral("sales"),
                                  QStringLiteral("region;amount;month\nnorth;10;1\nsouth;20;2\n"),
                                  QStringLiteral(";"), true);
    page = report->appendPage(QStringLiteral("Page1"));
    band = static_cast<BandDesignIntf *>(page->addBand(BandDesignIntf::Data));
    // Removed before the QSettings object is made, so that a geometry or splitter state saved by
    // an earlier test cannot shape this one's editor.
    QFile::remove(dir.filePath(QStringLiteral("editor.ini")));
    settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("editor.ini")), QSettings::IniFormat);
}

void TestChartEditors::cleanup()
{
    // The settings go first: a QSettings writes its pending values when destroyed, and this must
    // be over before the next init() removes the file.
    settings.reset();
    report.reset();
}

// A chart on the page, with the page counting as saved.
ChartItem *TestChartEditors::newChart(const QString &datasource)
{
    auto *chart = static_cast<ChartItem *>(page->createItemByKey(QStringLiteral("ChartItem"), band, band));
    chart->setDatasource(datasource);
    // Done last, so that placing the chart and naming its source cannot be what hasChanges()
    // reports later in a test.
    page->setToSaved();
    return chart;
}

void TestChartEditors::seriesNamesAndColoursAsSeriesComeAndGo()
{
    ChartItem *chart = newChart();
    ChartItemEditor editor(chart, page, settings.get());
    auto *table = child<QTableWidget>(&editor, "tableWidget");
    auto *name = child<QLineEdit>(&editor, "seriesNameLineEdit");
    QVERIFY(!name->isEnabled());
    for (int i = 0; i < 3; ++i)
        click(&editor, "pbAddSeries");
    QCOMPARE(seriesNames(chart), QStringList({"Series0", "Series1", "Series2"}));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(chart->series().at(i)->color(), chartColorTable[i]);
        QCOMPARE(chart->series().at(i)->preferredType(), SeriesItem::Bar);
        QVERIFY(chart->series().at(i)->valuesColumn().isEmpty());
    }
    QCOMPARE(tableTexts(table), QStringList({"Series0", "Series1", "Series2"}));
    // Each added series becomes the current row, so after three additions the name field shows the
    // third, Series2, and can be edited.
    QCOMPARE(table->currentRow(), 2);
    QCOMPARE(name->text(), QStringLiteral("Series2"));
    QVERIFY(name->isEnabled());

    table->selectRow(1);
    QCOMPARE(name->text(), QStringLiteral("Series1"));
    click(&editor, "pbDeleteSeries");
    QCOMPARE(seriesNames(chart), QStringList({"Series0", "Series2"}));
    QCOMPARE(tableTexts(table), QStringList({"Series0", "Series2"}));
    // After a deletion no row is current, even though two series remain. The fields then have no
    // series to write to, so they are emptied and disabled until a row is chosen or added.
    QCOMPARE(table->currentRow(), -1);
    QVERIFY(name->text().isEmpty());
    QVERIFY(!name->isEnabled());
    QVERIFY(!child<QComboBox>(&editor, "valuesFieldComboBox")->isEnabled());
    QVERIFY(!child<QComboBox>(&editor, "seriesTypeComboBox")->isEnabled());

    // Name and colour are picked differently. Two series are left, but the name Series2 is still
    // in use, so the new one is called Series3. Its colour is the table entry for the count of 2,
    // which is the entry Series2 already has.
    click(&editor, "pbAddSeries");
    QCOMPARE(seriesNames(chart), QStringList({"Series0", "Series2", "Series3"}));
    QCOMPARE(chart->series().last()->color(), chartColorTable[2]);
    QCOMPARE(tableTexts(table), QStringList({"Series0", "Series2", "Series3"}));
    QCOMPARE(name->text(), QStringLiteral("Series3"));
}

void TestChartEditors::tableColoursLastFor32SeriesThenColoursAreGenerated()
{
    ChartItem *chart = newChart();
    ChartItemEditor editor(chart, page, settings.get());
    for (int i = 0; i < 32; ++i)
        click(&editor, "pbAddSeries");
    QCOMPARE(chart->series().at(31)->color(), chartColorTable[31]);
    // Generated colours come from std::rand(), so the same seed is set twice: once to learn the
    // colour, once right before the click that must produce it. A call of rand() slipped in
    // between the second seed and the click's own draw would change the result.
    std::srand(5);
    const QColor generated = generateSeriesColor();
    std::srand(5);
    click(&editor, "pbAddSeries");
    QCOMPARE(chart->series().size(), 33);
    QCOMPARE(chart->series().at(32)->name(), QStringLiteral("Series32"));
    QCOMPARE(chart->series().at(32)->color(), generated);
    QCOMPARE(generated.alpha(), 255);
    // The names before stay as they were while the new row was filled.
    QCOMPARE(chart->series().at(31)->name(), QStringLiteral("Series31"));
}

void TestChartEditors::deletingWithoutSelectionChangesNothing()
{
    ChartItem *chart = newChart();
    ChartItemEditor editor(chart, page, settings.get());
    click(&editor, "pbAddSeries");
    click(&editor, "pbAddSeries");
    auto *table = child<QTableWidget>(&editor, "tableWidget");
    table->clearSelection();
    // The two additions above count as changes, so the page is marked saved again after them. Only
    // the deletion is then left to be judged by hasChanges().
    page->setToSaved();
    click(&editor, "pbDeleteSeries");
    QCOMPARE(seriesNames(chart), QStringList({"Series0", "Series1"}));
    QCOMPARE(tableTexts(table), QStringList({"Series0", "Series1"}));
    QVERIFY(!child<QLineEdit>(&editor, "seriesNameLineEdit")->isEnabled());
    QVERIFY(!page->hasChanges());
}

void TestChartEditors::fieldListsComeFromTheChartsSource_data()
{
    QTest::addColumn<QString>("datasource");
    QTest::addColumn<bool>("onPage");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("known source") << "sales" << true << QStringList({"region", "amount", "month"});
    QTest::newRow("no source named") << "" << true << QStringList();
    QTest::newRow("unknown source") << "nothing" << true << QStringList();
    // The source exists in the report, but the editor is given a null page and so has no way to
    // reach it. The lists stay empty and the editor must still open.
    QTest::newRow("no page") << "sales" << false << QStringList();
}

void TestChartEditors::fieldListsComeFromTheChartsSource()
{
    QFETCH(QString, datasource);
    QFETCH(bool, onPage);
    QFETCH(QStringList, fields);
    ChartItem *chart = newChart(datasource);
    chart->setLabelsField(QStringLiteral("month"));
    // This is no column of the CSV source. The boxes are editable and must show such a name as it
    // is, instead of dropping it or jumping to a listed field.
    chart->setXAxisField(QStringLiteral("typed"));
    ChartItemEditor editor(chart, onPage ? page : nullptr, settings.get());
    for (const char *name : {"valuesFieldComboBox", "labelsFieldComboBox", "xAxisFieldComboBox"}) {
        auto *box = child<QComboBox>(&editor, name);
        QCOMPARE(comboItems(box), fields);
        QVERIFY(box->isEditable());
    }
    QCOMPARE(child<QComboBox>(&editor, "labelsFieldComboBox")->currentText(), QStringLiteral("month"));
    QCOMPARE(child<QComboBox>(&editor, "xAxisFieldComboBox")->currentText(), QStringLiteral("typed"));
    QCOMPARE(comboItems(child<QComboBox>(&editor, "seriesTypeComboBox")), QStringList({"Bar", "Line"}));
    // Filling the lists wrote nothing to the chart.
    QCOMPARE(chart->labelsField(), QStringLiteral("month"));
    QCOMPARE(chart->xAxisField(), QStringLiteral("typed"));
}

void TestChartEditors::editsReachTheChartAtOnce()
{
    ChartItem *chart = newChart(QStringLiteral("sales"));
    for (const char *seriesName : {"first", "second"}) {
        auto *series = new SeriesItem;
        series->setName(QLatin1String(seriesName));
        series->setValuesColumn(QStringLiteral("amount"));
        series->setColor(Qt::darkGreen);
        chart->series().append(series);
    }
    // The two series differ in type, so that selecting the second row visibly changes the type box
    // and an edit back to Bar can be told from no edit.
    chart->series().at(1)->setPreferredType(SeriesItem::Line);
    auto editor = shown(new ChartItemEditor(chart, page, settings.get()));
    auto *table = child<QTableWidget>(editor, "tableWidget");
    auto *name = child<QLineEdit>(editor, "seriesNameLineEdit");
    auto *values = child<QComboBox>(editor, "valuesFieldComboBox");
    auto *type = child<QComboBox>(editor, "seriesTypeComboBox");
    QCOMPARE(table->currentRow(), 0);
    QCOMPARE(name->text(), QStringLiteral("first"));
    QCOMPARE(values->currentText(), QStringLiteral("amount"));
    QCOMPARE(type->currentText(), QStringLiteral("Bar"));
    table->selectRow(1);
    QCOMPARE(name->text(), QStringLiteral("second"));
    QCOMPARE(type->currentText(), QStringLiteral("Line"));

    name->setFocus();
    // The X is added at the end of the name and reaches both the series and the table cell with
    // the key press, without Enter or a change of focus.
    QTest::keyClicks(name, QStringLiteral("X"));
    QCOMPARE(chart->series().at(1)->name(), QStringLiteral("secondX"));
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("secondX"));
    table->setFocus();
    // The other direction: a text set in the cell goes to the name field and the series. The first
    // series is checked as well, because an update sent to the wrong row would show up there.
    table->item(1, 0)->setText(QStringLiteral("renamed"));
    QCOMPARE(name->text(), QStringLiteral("renamed"));
    QCOMPARE(chart->series().at(1)->name(), QStringLiteral("renamed"));
    QCOMPARE(chart->series().at(0)->name(), QStringLiteral("first"));

    values->setCurrentText(QStringLiteral("region"));
    QCOMPARE(chart->series().at(1)->valuesColumn(), QStringLiteral("region"));
    type->setCurrentText(QStringLiteral("Bar"));
    QCOMPARE(chart->series().at(1)->preferredType(), SeriesItem::Bar);
    child<QComboBox>(editor, "labelsFieldComboBox")->setCurrentText(QStringLiteral("region"));
    QCOMPARE(chart->labelsField(), QStringLiteral("region"));
    child<QComboBox>(editor, "xAxisFieldComboBox")->setCurrentText(QStringLiteral("month"));
    QCOMPARE(chart->xAxisField(), QStringLiteral("month"));

    vorn::TestPrompter prompter;
    // Answers are used up in order, one for each click: first magenta, then an invalid colour,
    // which stands for a cancelled dialog and must leave magenta in place. The count of two
    // prompts shows that the second click did ask.
    prompter.answerColour(QColor(Qt::magenta));
    prompter.answerColour(QColor());
    auto *colourButton = child<QWidget>(editor, "colorWidget")->findChild<QToolButton *>();
    colourButton->click();
    QCOMPARE(chart->series().at(1)->color(), QColor(Qt::magenta));
    colourButton->click();
    QCOMPARE(chart->series().at(1)->color(), QColor(Qt::magenta));
    QCOMPARE(prompter.prompts().size(), 2);
    QCOMPARE(prompter.prompts().first().kind, vorn::PromptKind::Colour);
    // All edits since selectRow(1) were meant for the second series, so the first must still have
    // the colour and field it was given at the start.
    QCOMPARE(chart->series().at(0)->color(), QColor(Qt::darkGreen));
    QCOMPARE(chart->series().at(0)->valuesColumn(), QStringLiteral("amount"));

    // Closed by the window frame: what was edited stays.
    editor->close();
    QVERIFY(closedAndGone(editor.data()));
    QCOMPARE(chart->labelsField(), QStringLiteral("region"));
    QCOMPARE(seriesNames(chart), QStringList({"first", "renamed"}));
}

void TestChartEditors::openingAndClosingChangesNothing()
{
    ChartItem *chart = newChart(QStringLiteral("sales"));
    auto *series = new SeriesItem;
    series->setName(QStringLiteral("only"));
    series->setValuesColumn(QStringLiteral("amount"));
    // Line is not what a new series gets from the editor, so an editor that wrote its own starting
    // values back would be caught here.
    series->setPreferredType(SeriesItem::Line);
    chart->series().append(series);
    chart->setLabelsField(QStringLiteral("region"));
    auto editor = shown(new ChartItemEditor(chart, page, settings.get()));
    QSignalSpy finished(editor.data(), &ChartItemEditor::editingFinished);
    click(editor, "pbOk");
    // Ok both reports the end of editing and closes the window, and the two together must give one
    // signal, not two.
    QCOMPARE(finished.count(), 1);
    QVERIFY(closedAndGone(editor.data()));
    QCOMPARE(series->name(), QStringLiteral("only"));
    QCOMPARE(series->valuesColumn(), QStringLiteral("amount"));
    QCOMPARE(series->preferredType(), SeriesItem::Line);
    QCOMPARE(chart->labelsField(), QStringLiteral("region"));
    QVERIFY(!page->hasChanges());
}

void TestChartEditors::seriesEditorSettingsComeBack()
{
    ChartItem *chart = newChart();
    {
        // The block ends the editor's life before the settings are read: it was neither shown nor
        // closed, so it is its destruction that stores geometry and splitter state.
        ChartItemEditor editor(chart, page, settings.get());
        editor.resize(520, 330);
        child<QSplitter>(&editor, "splitter")->setSizes({100, 300});
    }
    QVERIFY(settings->contains(QStringLiteral("ChartItemEditor/Geometry")));
    QVERIFY(settings->contains(QStringLiteral("ChartItemEditor/State")));
    ChartItemEditor again(chart, page, settings.get());
    QCOMPARE(again.size(), QSize(520, 330));
    // Compared with the stored state and not with the sizes 100 and 300, which a splitter fits to
    // the room it has.
    QCOMPARE(child<QSplitter>(&again, "splitter")->saveState(),
             settings->value(QStringLiteral("ChartItemEditor/State")).toByteArray());

    // Given no settings, the editor keeps them in the native store.
    delete new ChartItemEditor(chart, page, nullptr);
    QSettings native(QStringLiteral("Tabulon"), QStringLiteral("charteditorstest"));
    // Makes sure that the native store really is the one in the temporary folder before its
    // contents are taken as proof.
    QVERIFY(native.fileName().startsWith(dir.filePath(QStringLiteral("config"))));
    QVERIFY(native.contains(QStringLiteral("ChartItemEditor/Geometry")));
    QVERIFY(native.contains(QStringLiteral("ChartItemEditor/State")));
}

// Series and axis edits are no undo steps, but closing the designer must still offer to save them.
void TestChartEditors::chartEditsAskForSaving()
{
    const QStringList edits{"add series", "rename", "labels field", "axis ok", "axis cancel"};
    for (const QString &edit : edits) {
        // Each edit gets a report and a design widget of its own, so that a change left by one
        // cannot answer for the next.
        TestReport designed;
        ReportDesignWidget widget(&designed, settings.get(), nullptr);
        PageDesignIntf *active = widget.activePage();
        QVERIFY(active);
        BaseDesignIntf *dataBand = active->addBand(BandDesignIntf::Data);
        auto *chart = static_cast<ChartItem *>(active->createItemByKey(QStringLiteral("ChartItem"), dataBand, dataBand));
        chart->series().append(new SeriesItem);
        chart->series().first()->setName(QStringLiteral("a"));
        active->setToSaved();
        // The length of the history is noted after the chart has been placed, and it must be the
        // same after the edit: needsSaving() has to notice the change without an undo step to go
        // by.
        const int steps = active->historySize();
        QVERIFY2(!widget.needsSaving(), qPrintable(edit));
        if (edit.startsWith(QLatin1String("axis"))) {
            ChartAxisEditor editor(chart, active, false, settings.get());
            // Both axis edits make the same change and differ only in the button pressed, so the
            // difference in the result comes from Ok or Cancel alone.
            child<QCheckBox>(&editor, "direction_checkbox")->setChecked(true);
            click(&editor, edit == QLatin1String("axis ok") ? "pushButtonOk" : "cancelButton");
        } else {
            ChartItemEditor editor(chart, active, settings.get());
            if (edit == QLatin1String("add series"))
                click(&editor, "pbAddSeries");
            else if (edit == QLatin1String("rename"))
                child<QLineEdit>(&editor, "seriesNameLineEdit")->setText(QStringLiteral("b"));
            else
                child<QComboBox>(&editor, "labelsFieldComboBox")->setCurrentText(QStringLiteral("x"));
        }
        // "axis cancel" is the one edit for which the right side is false, so there the report
        // must still count as saved; the other four must ask for saving.
        QVERIFY2(widget.needsSaving() == (edit != QLatin1String("axis cancel")), qPrintable(edit));
        QCOMPARE(active->historySize(), steps);
    }
}

void TestChartEditors::axisEnablingRules_data()
{
    QTest::addColumn<bool>("calculate");
    QTest::addColumn<bool>("minimumAutomatic");
    QTest::addColumn<bool>("stepAutomatic");
    QTest::newRow("calculation off") << false << false << true;
    QTest::newRow("calculation on, all automatic") << true << true << true;
    QTest::newRow("calculation on, manual minimum") << true << false << true;
    QTest::newRow("calculation on, manual step") << true << true << false;
}

void TestChartEditors::axisEnablingRules()
{
    QFETCH(bool, calculate);
    QFETCH(bool, minimumAutomatic);
    QFETCH(bool, stepAutomatic);
    ChartItem *chart = newChart();
    chart->yAxisData()->setCalculateAxisScale(calculate);
    chart->yAxisData()->setIsMinimumAutomatic(minimumAutomatic);
    chart->yAxisData()->setIsStepAutomatic(stepAutomatic);
    ChartAxisEditor editor(chart, page, false, settings.get());
    auto *calculation = child<QCheckBox>(&editor, "enableScaleCalculation_checkbox");
    // The three automatic boxes follow the calculation, and a spin box also needs its own
    // automatic box to be off. With calculation on and a manual minimum, the minimum can be edited
    // and the step cannot; with calculation off, neither can. The maximum stays automatic in each
    // row, so its spin box is disabled throughout. A check that fails in here leaves only the
    // lambda, but the test is still marked as failed.
    const auto expectEnabled = [&](bool on) {
        for (const char *box : {"minimumCheckBox", "maximumCheckBox", "stepCheckBox"})
            QCOMPARE(child<QCheckBox>(&editor, box)->isEnabled(), on);
        QCOMPARE(child<QDoubleSpinBox>(&editor, "minimumSpinBox")->isEnabled(), on && !minimumAutomatic);
        QVERIFY(!child<QDoubleSpinBox>(&editor, "maximumSpinBox")->isEnabled());
        QCOMPARE(child<QDoubleSpinBox>(&editor, "stepSpinBox")->isEnabled(), on && !stepAutomatic);
    };
    QCOMPARE(calculation->isChecked(), calculate);
    expectEnabled(calculate);
    // Switched over and back, because the spin boxes must return to the state set by their own
    // automatic boxes and not simply be enabled along with the calculation.
    calculation->setChecked(!calculate);
    expectEnabled(!calculate);
    calculation->setChecked(calculate);
    expectEnabled(calculate);

    // An automatic box decides its spin box alone, whatever the calculation.
    auto *maximum = child<QCheckBox>(&editor, "maximumCheckBox");
    maximum->setChecked(false);
    QVERIFY(child<QDoubleSpinBox>(&editor, "maximumSpinBox")->isEnabled());
    maximum->setChecked(true);
    QVERIFY(!child<QDoubleSpinBox>(&editor, "maximumSpinBox")->isEnabled());
}

void TestChartEditors::reverseDirectionOnlyForTheYAxis()
{
    ChartItem *chart = newChart();
    // The two axes start out opposite, which the rest relies on: the X axis must keep its true and
    // the Y axis must gain one.
    QVERIFY(chart->xAxisData()->reverseDirection());
    QVERIFY(!chart->yAxisData()->reverseDirection());
    {
        ChartAxisEditor editor(chart, page, true, settings.get());
        QCOMPARE(editor.windowTitle(), QStringLiteral("Axis editor"));
        QCOMPARE(child<QGroupBox>(&editor, "gbAxis")->title(), QStringLiteral("X Axis"));
        auto *direction = child<QCheckBox>(&editor, "direction_checkbox");
        // The editor is never shown in this test, so isVisible() would be false for any of its
        // widgets. isHidden() tells whether this box was hidden on purpose.
        QVERIFY(direction->isHidden());
        // The hidden box is unticked all the same: Ok must not write it to the X axis, whose
        // direction has to stay reversed.
        direction->setChecked(false);
        click(&editor, "pushButtonOk");
        QVERIFY(chart->xAxisData()->reverseDirection());
    }
    ChartAxisEditor editor(chart, page, false, settings.get());
    QCOMPARE(child<QGroupBox>(&editor, "gbAxis")->title(), QStringLiteral("Y Axis"));
    auto *direction = child<QCheckBox>(&editor, "direction_checkbox");
    QVERIFY(!direction->isHidden());
    QVERIFY(!direction->isChecked());
    direction->setChecked(true);
    click(&editor, "pushButtonOk");
    QVERIFY(chart->yAxisData()->reverseDirection());
    QVERIFY(chart->xAxisData()->reverseDirection());
}

void TestChartEditors::okWritesEveryValueAndCancelNothing()
{
    ChartItem *chart = newChart();
    AxisData *axis = chart->yAxisData();
    // Shared by the cancelled and the accepted run, so that both hold the same input and only the
    // button differs.
    const auto fill = [](QWidget *editor) {
        child<QCheckBox>(editor, "enableScaleCalculation_checkbox")->setChecked(true);
        child<QCheckBox>(editor, "minimumCheckBox")->setChecked(false);
        child<QDoubleSpinBox>(editor, "minimumSpinBox")->setValue(-5.25);
        child<QCheckBox>(editor, "maximumCheckBox")->setChecked(false);
        child<QDoubleSpinBox>(editor, "maximumSpinBox")->setValue(80);
        child<QDoubleSpinBox>(editor, "stepSpinBox")->setValue(7.5); // disabled: its box stays automatic
    };
    {
        ChartAxisEditor editor(chart, page, false, settings.get());
        fill(&editor);
        click(&editor, "cancelButton");
    }
    QVERIFY(!axis->calculateAxisScale());
    QVERIFY(axis->isMinimumAutomatic());
    QVERIFY(!page->hasChanges());

    ChartAxisEditor editor(chart, page, false, settings.get());
    fill(&editor);
    // Ok recomputes the scale, and in preview mode it does so from the range the axis was last
    // given. Mode and range must therefore be set before the click; on a design page a sample
    // range would be used.
    chart->setItemMode(PreviewMode);
    axis->updateForDataRange(0, 60);
    click(&editor, "pushButtonOk");
    QVERIFY(axis->calculateAxisScale());
    QVERIFY(!axis->isMinimumAutomatic());
    QCOMPARE(axis->manualMinimum(), -5.25);
    QVERIFY(!axis->isMaximumAutomatic());
    QCOMPARE(axis->manualMaximum(), 80.0);
    QVERIFY(axis->isStepAutomatic());
    QVERIFY(page->hasChanges());
    // The typed range holds the data, so it is the scale.
    QCOMPARE(axis->rangeMin(), -5.25);
    QCOMPARE(axis->rangeMax(), 80.0);
    // The step is automatic, so the 7.5 in its box does not fix the number of segments. The test
    // asks only for a sensible count between 1 and 10.
    QVERIFY(axis->segmentCount() >= 1 && axis->segmentCount() <= 10);

    // A reopened editor shows what was written.
    ChartAxisEditor reopened(chart, page, false, settings.get());
    QCOMPARE(child<QDoubleSpinBox>(&reopened, "minimumSpinBox")->value(), -5.25);
    QVERIFY(!child<QCheckBox>(&reopened, "maximumCheckBox")->isChecked());
    QVERIFY(child<QCheckBox>(&reopened, "enableScaleCalculation_checkbox")->isChecked());
}

void TestChartEditors::okRecomputesByTheItemMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("rangeMax");
    QTest::addColumn<double>("step");
    // Design pages draw a sample range of 0 to 40; other modes the data's range, 0 to 100 here.
    QTest::newRow("design") << int(DesignMode) << 40.0 << 10.0;
    // The step follows from four segments: 100 / 4 is 25 here, and 40 / 4 is 10 for the design
    // row.
    QTest::newRow("preview") << int(PreviewMode) << 100.0 << 25.0;
    // The sample range belongs to plain DesignMode only. With EditMode added, the axis is scaled
    // by the data although the design flag is set.
    QTest::newRow("design and edit") << int(DesignMode | EditMode) << 100.0 << 25.0;
}

void TestChartEditors::okRecomputesByTheItemMode()
{
    QFETCH(int, mode);
    QFETCH(double, rangeMax);
    QFETCH(double, step);
    ChartItem *chart = newChart();
    chart->setItemMode(ItemMode(mode));
    AxisData *axis = chart->yAxisData();
    axis->updateForDataRange(0, 100);
    ChartAxisEditor editor(chart, page, false, settings.get());
    // 3 matches neither computed step, 10 nor 25, so a box value that was simply written through
    // would be seen in manualStep().
    child<QDoubleSpinBox>(&editor, "stepSpinBox")->setValue(3);
    click(&editor, "pushButtonOk");
    QCOMPARE(axis->rangeMin(), 0.0);
    QCOMPARE(axis->rangeMax(), rangeMax);
    QCOMPARE(axis->step(), step);
    QCOMPARE(axis->segmentCount(), 4);
    // The automatic step takes the computed one in place of what the box held.
    QCOMPARE(axis->manualStep(), step);
}

void TestChartEditors::refusedAxisValues_data()
{
    QTest::addColumn<bool>("calculate");
    QTest::addColumn<bool>("manualStep");
    QTest::addColumn<double>("stepValue");
    QTest::addColumn<bool>("manualRange");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<QString>("message");
    const QString stepMessage = QStringLiteral("The step must be greater than 0");
    const QString rangeMessage = QStringLiteral("The minimum must be less than the maximum");
    QTest::newRow("manual step 0") << true << true << 0.0 << false << 0.0 << 0.0 << stepMessage;
    QTest::newRow("manual step 0.5") << true << true << 0.5 << false << 0.0 << 0.0 << QString();
    // A zero step is refused only when it would be used. With the step automatic the typed value
    // does not count and Ok goes through.
    QTest::newRow("automatic step 0") << true << false << 0.0 << false << 0.0 << 0.0 << QString();
    // Equal ends are refused as well, since they leave a range of no length: the minimum must be
    // strictly less.
    QTest::newRow("minimum equals maximum") << true << false << 0.0 << true << 10.0 << 10.0 << rangeMessage;
    QTest::newRow("minimum above maximum") << true << false << 0.0 << true << 20.0 << 10.0 << rangeMessage;
    QTest::newRow("minimum below maximum") << true << false << 0.0 << true << -10.0 << 10.0 << QString();
    // The step is checked before the range and the first failure ends the check, so the operator
    // gets one message and not two.
    QTest::newRow("both wrong, step first") << true << true << 0.0 << true << 20.0 << 10.0 << stepMessage;
    // Without scale calculation the typed values are not used, and the boxes cannot be edited.
    QTest::newRow("calculation off") << false << true << 0.0 << true << 20.0 << 10.0 << QString();
}

void TestChartEditors::refusedAxisValues()
{
    QFETCH(bool, calculate);
    QFETCH(bool, manualStep);
    QFETCH(double, stepValue);
    QFETCH(bool, manualRange);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(QString, message);
    ChartItem *chart = newChart();
    AxisData *axis = chart->yAxisData();
    auto editor = shown(new ChartAxisEditor(chart, page, false, settings.get()));
    // The values are set whatever the boxes allow, since setValue() works on a disabled spin box
    // too. That is how the "calculation off" row can hold a minimum of 20 over a maximum of 10.
    child<QCheckBox>(editor, "enableScaleCalculation_checkbox")->setChecked(calculate);
    child<QCheckBox>(editor, "stepCheckBox")->setChecked(!manualStep);
    child<QDoubleSpinBox>(editor, "stepSpinBox")->setValue(stepValue);
    child<QCheckBox>(editor, "minimumCheckBox")->setChecked(!manualRange);
    child<QCheckBox>(editor, "maximumCheckBox")->setChecked(!manualRange);
    child<QDoubleSpinBox>(editor, "minimumSpinBox")->setValue(minimum);
    child<QDoubleSpinBox>(editor, "maximumSpinBox")->setValue(maximum);
    vorn::TestPrompter prompter;
    click(editor, "pushButtonOk");
    if (message.isEmpty()) {
        QVERIFY(prompter.prompts().isEmpty());
        QVERIFY(closedAndGone(editor.data()));
        QCOMPARE(axis->calculateAxisScale(), calculate);
        QVERIFY(page->hasChanges());
        // An accepted editor has been deleted by now, so the checks below, which use it, are for
        // the refused rows only.
        return;
    }
    QCOMPARE(prompter.prompts().size(), 1);
    QCOMPARE(prompter.prompts().first().title, QStringLiteral("Error"));
    QCOMPARE(prompter.prompts().first().text, message);
    QVERIFY(!closedAndGone(editor.data()));
    QVERIFY(editor->isVisible());
    // Each refused row had switched the calculation on in the editor, so a false here shows that
    // nothing was written, not even the values that were valid.
    QVERIFY(!axis->calculateAxisScale());
    QVERIFY(axis->isStepAutomatic());
    QVERIFY(!page->hasChanges());
    // A refused editor was not closed, so deletion on close does not take it away. It is deleted
    // here, before cleanup() destroys the report it works on.
    delete editor.data();
}

// The chart's own call opens the editor in a modal dialog titled as the editor, with the designer
// settings of the page's report; Ok closes the dialog.
void TestChartEditors::axisEditorFromTheChartUsesTheNativeStore()
{
    ChartItem *chart = newChart();
    QString title;
    bool hadEditor = false;
    // Queued first, because showAxisEditorDialog() blocks until its dialog is closed. The lambda
    // may hold references to the locals, as it runs while that call is still on the stack.
    QTimer::singleShot(0, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        title = dialog->windowTitle();
        auto *editor = dialog->findChild<ChartAxisEditor *>();
        hadEditor = editor;
        if (editor) {
            child<QCheckBox>(editor, "direction_checkbox")->setChecked(true);
            click(editor, "pushButtonOk");
        } else {
            // Without this, a dialog lacking the editor would stay open and the call below would
            // never return. Closed, it lets the test fail on hadEditor.
            dialog->close();
        }
    });
    chart->showAxisEditorDialog(false);
    QVERIFY(hadEditor);
    QCOMPARE(title, QStringLiteral("Axis editor"));
    QVERIFY(chart->yAxisData()->reverseDirection());
    QSettings native(QStringLiteral("Tabulon"), QStringLiteral("charteditorstest"));
    // The call takes no settings, so a stored geometry here shows that the editor fell back to the
    // native store.
    QVERIFY(native.contains(QStringLiteral("ChartAxisEditor/Geometry")));

    QWidget *seriesEditor = chart->createEditorWidget();
    QVERIFY(qobject_cast<ChartItemEditor *>(seriesEditor));
    QVERIFY(seriesEditor->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(seriesEditor->windowTitle(), QStringLiteral("Series editor"));
    // The widget was made for the caller to show. Here it is neither shown nor closed, so deletion
    // on close does not come into play and it is deleted by hand.
    delete seriesEditor;
}

// The plain main function will do here, since initTestCase() redirects the settings folder itself,
// after the application has been created.
QTEST_MAIN(TestChartEditors)
#include "tst_charteditors.moc"
