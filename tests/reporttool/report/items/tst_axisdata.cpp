// The chart axis scale: the simple and the rounded scale over the table of data ranges and
// settings, the ranges that used to divide by zero or never end, the manual values written back,
// and the designer's scale.
#include "axisdata.h"

#include <QtTest>

#include <cmath>
#include <limits>

using Tabulon::AxisData;

namespace {

// Setup of an axis for one table row. NaN marks a value that stays automatic, so 0 and negative
// numbers remain usable as manual values; the rows with a manual step of 0 and of -3 depend on
// that.
struct Settings
{
    bool rounded = false;
    double manualStep = std::nan("");    // a number: the step is manual
    double manualMinimum = std::nan(""); // a number: the minimum is manual
    double manualMaximum = std::nan(""); // a number: the maximum is manual
};

// Has to run before updateForDataRange, which takes these settings as its input. A NaN field
// leaves both the automatic flag and the manual value of the axis as they were constructed.
void apply(AxisData &axis, const Settings &settings)
{
    axis.setCalculateAxisScale(settings.rounded);
    if (!std::isnan(settings.manualStep)) {
        axis.setIsStepAutomatic(false);
        axis.setManualStep(settings.manualStep);
    }
    if (!std::isnan(settings.manualMinimum)) {
        axis.setIsMinimumAutomatic(false);
        axis.setManualMinimum(settings.manualMinimum);
    }
    if (!std::isnan(settings.manualMaximum)) {
        axis.setIsMaximumAutomatic(false);
        axis.setManualMaximum(settings.manualMaximum);
    }
}

// The tolerance is relative for large numbers and absolute below 1: 0.1 must match within 1e-9,
// 1e12 within 1000. A NaN on either side makes the comparison false, so a NaN result fails the
// test.
bool close(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

} // namespace

// Lets addColumn and QFETCH carry Settings as a test column. The macro specialises a Qt template,
// so it has to stand at global scope, after the type is complete.
Q_DECLARE_METATYPE(Settings)

class AxisDataTest : public QObject
{
    Q_OBJECT

private slots:
    void scale_data();
    void scale();
    void boundedForAnyInput_data();
    void boundedForAnyInput();
    void automaticFlagsHoldTheResult();
    void designScaleKeepsTheFlag();
    void copiesTheEightSettings();
};

void AxisDataTest::scale_data()
{
    // Rows must stream their values in this column order and with these exact types, which Qt Test
    // checks. Hence 5.0 for a double column and a plain 4 for the segment count.
    QTest::addColumn<double>("dataMin");
    QTest::addColumn<double>("dataMax");
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<double>("rangeMin");
    QTest::addColumn<double>("rangeMax");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("segments");
    const Settings simple;
    Settings rounded;
    rounded.rounded = true;
    // Each variant starts as a copy of rounded, so it keeps the rounded scale and differs from it
    // in one manual value.
    Settings step7 = rounded;
    step7.manualStep = 7;
    Settings max150 = rounded;
    max150.manualMaximum = 150;
    Settings min20 = rounded;
    min20.manualMinimum = 20;
    Settings step0 = rounded;
    step0.manualStep = 0;
    Settings stepNegative = rounded;
    stepNegative.manualStep = -3;

    // The simple scale always has four segments here. For 5..35 the range starts at 0 and the span
    // 35 is raised to 36, the next multiple of 4, giving a step of 9. For -7..23 the negative
    // minimum stays and the span 30 becomes 32, so the range ends at 25.
    QTest::newRow("simple 5..35") << 5.0 << 35.0 << simple << 0.0 << 36.0 << 9.0 << 4;
    QTest::newRow("simple 0..40") << 0.0 << 40.0 << simple << 0.0 << 40.0 << 10.0 << 4;
    QTest::newRow("simple -7..23") << -7.0 << 23.0 << simple << -7.0 << 25.0 << 8.0 << 4;
    QTest::newRow("simple 100..500") << 100.0 << 500.0 << simple << 0.0 << 500.0 << 125.0 << 4;
    // A data maximum that already lies on a step gets one more segment: 35 with step 5 ends at 40,
    // and 10 with step 2 ends at 12. Between steps it goes up to the next one: 9.5 with step 1
    // ends at 10.
    QTest::newRow("rounded 5..35") << 5.0 << 35.0 << rounded << 0.0 << 40.0 << 5.0 << 8;
    QTest::newRow("rounded 0..40") << 0.0 << 40.0 << rounded << 0.0 << 45.0 << 5.0 << 9;
    QTest::newRow("rounded 0..10") << 0.0 << 10.0 << rounded << 0.0 << 12.0 << 2.0 << 6;
    QTest::newRow("rounded 0..9.5") << 0.0 << 9.5 << rounded << 0.0 << 10.0 << 1.0 << 10;
    QTest::newRow("rounded -7..23") << -7.0 << 23.0 << rounded << -10.0 << 25.0 << 5.0 << 7;
    QTest::newRow("rounded 0.2..0.7") << 0.2 << 0.7 << rounded << 0.0 << 0.8 << 0.1 << 8;
    QTest::newRow("rounded 12..97") << 12.0 << 97.0 << rounded << 0.0 << 120.0 << 20.0 << 6;
    // Steps of 7 from 0 to 97 would need 14 segments, so the expected scale equals that of the
    // automatic row above.
    QTest::newRow("manual step 7 dropped") << 12.0 << 97.0 << step7 << 0.0 << 120.0 << 20.0 << 6;
    // The manual maximum is kept exactly, and the step adapts to it: 20 does not divide 150
    // evenly, 50 does, in three segments.
    QTest::newRow("manual maximum 150") << 12.0 << 97.0 << max150 << 0.0 << 150.0 << 50.0 << 3;
    QTest::newRow("rounded 0..0") << 0.0 << 0.0 << rounded << 0.0 << 1.0 << 0.1 << 10;
    // No candidate step divides the span from 12 evenly: the search ends at one segment.
    QTest::newRow("manual minimum 20") << 12.0 << 97.0 << min20 << 12.0 << 2e13 << 2e13 << 1;
    // Spans below 1 took a step of 0, which the painters divide by.
    QTest::newRow("simple all zeros") << 0.0 << 0.0 << simple << 0.0 << 4.0 << 1.0 << 4;
    QTest::newRow("simple 0.2..0.7") << 0.2 << 0.7 << simple << 0.0 << 4.0 << 1.0 << 4;
    // The data minimum lies above the maximum. The expected scale is the one for all zeros, and
    // neither data value appears in it.
    QTest::newRow("simple falling") << 3.0 << -2.0 << simple << 0.0 << 4.0 << 1.0 << 4;
    // A manual step that can never give segments is dropped as one that gives too many.
    QTest::newRow("manual step 0") << 12.0 << 97.0 << step0 << 0.0 << 120.0 << 20.0 << 6;
    QTest::newRow("manual step -3") << 12.0 << 97.0 << stepNegative << 0.0 << 120.0 << 20.0 << 6;
    // Beyond 32 bits the span kept growing by one without reaching a multiple of 4.
    QTest::newRow("simple 0..1e12") << 0.0 << 1e12 << simple << 0.0 << 1e12 << 2.5e11 << 4;
    QTest::newRow("simple -3e9..3e9") << -3e9 << 3e9 << simple << -3e9 << 3e9 << 1.5e9 << 4;
    // 2^53+1 has no double of its own and the literal becomes 2^53. From there on adding one no
    // longer changes the value, so a search in steps of one would stand still. The expected step
    // is a quarter, 2^51.
    QTest::newRow("simple 0..2^53+1") << 0.0 << 9007199254740993.0 << simple << 0.0
                                      << 9007199254740992.0 << 2251799813685248.0 << 4;
}

void AxisDataTest::scale()
{
    QFETCH(double, dataMin);
    QFETCH(double, dataMax);
    QFETCH(Settings, settings);
    QFETCH(double, rangeMin);
    QFETCH(double, rangeMax);
    QFETCH(double, step);
    QFETCH(int, segments);
    AxisData axis(AxisData::YAxis);
    apply(axis, settings);
    // The settings must be in place by now, since this call calculates everything read below.
    axis.updateForDataRange(dataMin, dataMax);
    QVERIFY2(close(axis.rangeMin(), rangeMin), qPrintable(QString::number(axis.rangeMin())));
    QVERIFY2(close(axis.rangeMax(), rangeMax), qPrintable(QString::number(axis.rangeMax())));
    QVERIFY2(close(axis.step(), step), qPrintable(QString::number(axis.step())));
    QCOMPARE(axis.segmentCount(), segments);
    // Ties the three results together, whatever the row: 4 segments of 9 must give a delta of 36.
    QVERIFY(close(axis.delta(), axis.segmentCount() * axis.step()));
    // The data range is kept beside the scale, not rounded with it: after 5..35 dataMin is still 5
    // while rangeMin is 0.
    QCOMPARE(axis.dataMin(), dataMin);
    QCOMPARE(axis.dataMax(), dataMax);
}

void AxisDataTest::boundedForAnyInput_data()
{
    QTest::addColumn<double>("dataMin");
    QTest::addColumn<double>("dataMax");
    QTest::addColumn<bool>("rounded");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double huge = std::numeric_limits<double>::max();
    // Both kinds of scale get the same inputs; the kind in the row name keeps the names distinct.
    for (bool rounded : {false, true}) {
        const char *kind = rounded ? "rounded" : "simple";
        QTest::addRow("%s NaN..NaN", kind) << nan << nan << rounded;
        QTest::addRow("%s 0..inf", kind) << 0.0 << inf << rounded;
        QTest::addRow("%s -inf..5", kind) << -inf << 5.0 << rounded;
        // Each end is finite, but their difference overflows a double to infinity.
        QTest::addRow("%s -max..max", kind) << -huge << huge << rounded;
        // What the painters hand over when a chart has no series.
        QTest::addRow("%s max..0", kind) << huge << 0.0 << rounded;
    }
}

// Checks limits instead of exact values: whatever the data, the painters must get finite numbers,
// a positive step to divide by and 1 to 10 segments.
void AxisDataTest::boundedForAnyInput()
{
    QFETCH(double, dataMin);
    QFETCH(double, dataMax);
    QFETCH(bool, rounded);
    AxisData axis(AxisData::YAxis);
    axis.setCalculateAxisScale(rounded);
    axis.updateForDataRange(dataMin, dataMax);
    QVERIFY(std::isfinite(axis.rangeMin()));
    QVERIFY(std::isfinite(axis.rangeMax()));
    QVERIFY(std::isfinite(axis.step()));
    QVERIFY(axis.step() > 0);
    QVERIFY(axis.delta() > 0);
    QVERIFY(axis.segmentCount() >= 1 && axis.segmentCount() <= 10);
}

// While a value is automatic, updateForDataRange writes its result into the matching manual
// property, so the manual getters return the scale just calculated.
void AxisDataTest::automaticFlagsHoldTheResult()
{
    AxisData axis(AxisData::YAxis);
    axis.setCalculateAxisScale(true);
    axis.updateForDataRange(12, 97);
    QCOMPARE(axis.manualStep(), axis.step());
    QCOMPARE(axis.manualMinimum(), axis.rangeMin());
    QCOMPARE(axis.manualMaximum(), axis.rangeMax());
    QCOMPARE(axis.manualMaximum(), 120.0);
    // A manual value is left as the user set it.
    axis.setIsMaximumAutomatic(false);
    axis.setManualMaximum(150);
    axis.updateForDataRange(12, 97);
    QCOMPARE(axis.manualMaximum(), 150.0);
    // Only the maximum was made manual. The step is still automatic, so its written value changes
    // from 20 to 50 to fit 150.
    QCOMPARE(axis.manualStep(), 50.0);
}

void AxisDataTest::designScaleKeepsTheFlag()
{
    for (bool rounded : {false, true}) {
        AxisData axis(AxisData::XAxis);
        axis.setCalculateAxisScale(rounded);
        axis.calculateDesignScale();
        QCOMPARE(axis.calculateAxisScale(), rounded);
        QCOMPARE(axis.rangeMin(), 0.0);
        QCOMPARE(axis.rangeMax(), 40.0);
        QCOMPARE(axis.step(), 10.0);
        QCOMPARE(axis.segmentCount(), 4);
        QCOMPARE(axis.delta(), 40.0);
        QCOMPARE(axis.manualStep(), 10.0);
        QCOMPARE(axis.manualMinimum(), 0.0);
        QCOMPARE(axis.manualMaximum(), 40.0);
    }
}

void AxisDataTest::copiesTheEightSettings()
{
    AxisData source(AxisData::XAxis);
    source.setReverseDirection(true);
    source.setCalculateAxisScale(true);
    source.setIsStepAutomatic(false);
    source.setIsMinimumAutomatic(false);
    source.setIsMaximumAutomatic(false);
    source.setManualStep(3);
    source.setManualMinimum(-4);
    source.setManualMaximum(90);
    // Gives the source a calculated scale, so that the last check can tell settings from results.
    source.updateForDataRange(1, 2);
    AxisData target(AxisData::YAxis);
    target.copySettingsFrom(&source);
    // Starts after QObject's own properties, which leaves objectName out, and compares whatever
    // AxisData itself declares.
    for (int i = QObject::staticMetaObject.propertyCount(); i < AxisData::staticMetaObject.propertyCount(); ++i) {
        const char *name = AxisData::staticMetaObject.property(i).name();
        QCOMPARE(target.property(name), source.property(name));
    }
    // A property added to AxisData fails here, a reminder to decide whether copySettingsFrom has
    // to copy it.
    QCOMPARE(AxisData::staticMetaObject.propertyCount() - QObject::staticMetaObject.propertyCount(), 8);
    // The axis type and the calculated range are not settings: the target stays a Y axis, and its
    // range remains 0 until it is updated itself.
    QCOMPARE(target.type(), AxisData::YAxis);
    QCOMPARE(target.rangeMax(), 0.0);
}

// Runs without an application object, so tests added here cannot rely on one or on its event loop.
QTEST_APPLESS_MAIN(AxisDataTest)
#include "tst_axisdata.moc"
