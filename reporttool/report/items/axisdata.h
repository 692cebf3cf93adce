/*
 * Keeps the settings of an axis and the scale worked out from them side by side. The setters only
 * store a value: range, step and segment count stay as they were until one of the calculating
 * methods runs. updateForDataRange records the data range and then calls
 * calculateValuesAndSegments, so a reader of the results has to come after that call.
 */
#pragma once

#include <QObject>

namespace Tabulon {

// The settings of one chart axis and the scale computed from the data range: the lowest and
// highest value shown, the step between grid lines and the number of segments. The settings are
// stored with the chart; the scale is recomputed at every drawing.
class AxisData : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool reverseDirection READ reverseDirection WRITE setReverseDirection)
    Q_PROPERTY(bool calculateAxisScale READ calculateAxisScale WRITE setCalculateAxisScale)
    Q_PROPERTY(bool isStepAutomatic READ isStepAutomatic WRITE setIsStepAutomatic)
    Q_PROPERTY(bool isMinimumAutomatic READ isMinimumAutomatic WRITE setIsMinimumAutomatic)
    Q_PROPERTY(bool isMaximumAutomatic READ isMaximumAutomatic WRITE setIsMaximumAutomatic)
    Q_PROPERTY(double manualStep READ manualStep WRITE setManualStep)
    Q_PROPERTY(double manualMinimum READ manualMinimum WRITE setManualMinimum)
    Q_PROPERTY(double manualMaximum READ manualMaximum WRITE setManualMaximum)

public:
    enum AxisType { YAxis = 0, XAxis = 1 };
    Q_ENUM(AxisType)

    explicit AxisData(AxisType type, QObject *parent = nullptr);

    // Copies the settings but neither the type, the data range nor the computed scale, so the
    // scale has to be calculated again afterwards.
    void copySettingsFrom(const AxisData *other);
    void updateForDataRange(double minValue, double maxValue);
    // Also writes the computed step, minimum and maximum back into those manual values whose
    // automatic flag is set.
    void calculateValuesAndSegments();
    // Replaces the data range with 0 to 40 and uses the simple scale whatever the setting says,
    // which gives four segments of 10.
    void calculateDesignScale();

    bool reverseDirection() const { return m_reverseDirection; }
    void setReverseDirection(bool value) { m_reverseDirection = value; }
    bool calculateAxisScale() const { return m_calculateAxisScale; }
    void setCalculateAxisScale(bool value) { m_calculateAxisScale = value; }
    bool isStepAutomatic() const { return m_isStepAutomatic; }
    void setIsStepAutomatic(bool value) { m_isStepAutomatic = value; }
    bool isMinimumAutomatic() const { return m_isMinimumAutomatic; }
    void setIsMinimumAutomatic(bool value) { m_isMinimumAutomatic = value; }
    bool isMaximumAutomatic() const { return m_isMaximumAutomatic; }
    void setIsMaximumAutomatic(bool value) { m_isMaximumAutomatic = value; }
    double manualStep() const { return m_manualStep; }
    void setManualStep(double value) { m_manualStep = value; }
    double manualMinimum() const { return m_manualMinimum; }
    void setManualMinimum(double value) { m_manualMinimum = value; }
    double manualMaximum() const { return m_manualMaximum; }
    void setManualMaximum(double value) { m_manualMaximum = value; }

    double rangeMin() const { return m_rangeMin; }
    double rangeMax() const { return m_rangeMax; }
    double dataMin() const { return m_dataMin; }
    double dataMax() const { return m_dataMax; }
    double step() const { return m_step; }
    double delta() const { return m_delta; }
    int segmentCount() const { return m_segmentCount; }
    AxisType type() const { return m_type; }

private:
    void calculateSimpleScale(double dataMin, double dataMax);
    void calculateRoundedScale(double dataMin, double dataMax);

    AxisType m_type;
    bool m_reverseDirection = false;
    // While this is false, the automatic flags and the manual values have no influence on the
    // scale.
    bool m_calculateAxisScale = false;
    bool m_isStepAutomatic = true;
    bool m_isMinimumAutomatic = true;
    bool m_isMaximumAutomatic = true;
    // Overwritten at each calculation while its automatic flag is set, so switching the flag off
    // starts from the last computed value.
    double m_manualStep = 0;
    double m_manualMinimum = 0;
    double m_manualMaximum = 0;

    double m_dataMin = 0;
    double m_dataMax = 0;
    double m_rangeMin = 0;
    double m_rangeMax = 0;
    double m_step = 0;
    int m_segmentCount = 4;
    // Segment count times step, for instance 4 * 10 = 40.
    double m_delta = 0;
};

} // namespace Tabulon
