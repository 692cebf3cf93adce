#include "axisdata.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tabulon {

namespace {

// Data beyond this is drawn as if it stood here: every span between two such values, and every
// step the rounded scale tries, stays a finite number.
constexpr double largestScaled = 1e300;

double scalable(double value)
{
    if (!std::isfinite(value))
        return 0;
    return std::clamp(value, -largestScaled, largestScaled);
}

bool nearlyEqual(double a, double b)
{
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

// The candidate steps of the rounded scale: 1, 2 and 5 times a power of ten, from the first one
// that gives at most ten segments upwards.
class StepCandidates
{
public:
    double next(double minValue, double maxValue)
    {
        if (m_factor == 0) {
            const double m = (maxValue - minValue) / 10;
            m_magnitude = std::pow(10.0, std::floor(std::log10(m)));
            const double r = m / m_magnitude;
            m_factor = r <= 1 ? 1 : r <= 2 ? 2 : r <= 5 ? 5 : 1;
            if (r > 5)
                m_magnitude *= 10;
        } else if (m_factor == 1) {
            m_factor = 2;
        } else if (m_factor == 2) {
            m_factor = 5;
        } else {
            m_factor = 1;
            m_magnitude *= 10;
        }
        return m_factor * m_magnitude;
    }

private:
    int m_factor = 0;
    double m_magnitude = 1;
};

// Enough candidates for any finite range (three a decade over the whole double range).
constexpr int maxStepCandidates = 2000;

} // namespace

AxisData::AxisData(AxisType type, QObject *parent)
    : QObject(parent), m_type(type)
{
}

void AxisData::copySettingsFrom(const AxisData *other)
{
    m_calculateAxisScale = other->m_calculateAxisScale;
    m_reverseDirection = other->m_reverseDirection;
    m_manualMaximum = other->m_manualMaximum;
    m_manualMinimum = other->m_manualMinimum;
    m_manualStep = other->m_manualStep;
    m_isMaximumAutomatic = other->m_isMaximumAutomatic;
    m_isMinimumAutomatic = other->m_isMinimumAutomatic;
    m_isStepAutomatic = other->m_isStepAutomatic;
}

void AxisData::updateForDataRange(double minValue, double maxValue)
{
    m_dataMin = minValue;
    m_dataMax = maxValue;
    calculateValuesAndSegments();
}

void AxisData::calculateValuesAndSegments()
{
    if (m_calculateAxisScale)
        calculateRoundedScale(scalable(m_dataMin), scalable(m_dataMax));
    else
        calculateSimpleScale(m_dataMin, m_dataMax);
    m_delta = m_segmentCount * m_step;
    if (m_isStepAutomatic)
        m_manualStep = m_step;
    if (m_isMinimumAutomatic)
        m_manualMinimum = m_rangeMin;
    if (m_isMaximumAutomatic)
        m_manualMaximum = m_rangeMax;
}

// Four segments of a whole-number step from zero, or from the data minimum when that is below
// zero. A span below 1 (all values 0, or all below 1) would give a step of 0 that every painter
// divides by: it takes four segments of 1 instead. The span is rounded up to a multiple of 4 in
// one step, so spans of any size end.
void AxisData::calculateSimpleScale(double dataMin, double dataMax)
{
    if (!std::isfinite(dataMin))
        dataMin = 0;
    if (!std::isfinite(dataMax))
        dataMax = 0;
    double span = std::trunc(dataMax - std::min(dataMin, 0.0));
    if (!std::isfinite(span))
        span = std::numeric_limits<double>::max() / 2;
    if (span < 1)
        span = 4;
    span = std::ceil(span / 4) * 4;
    m_segmentCount = 4;
    m_rangeMin = std::min(dataMin, 0.0);
    m_rangeMax = m_rangeMin + span;
    m_step = span / 4;
}

void AxisData::calculateRoundedScale(double dataMin, double dataMax)
{
    double minValue = m_isMinimumAutomatic ? 0 : scalable(m_manualMinimum);
    if (dataMin <= minValue)
        minValue = dataMin;
    double maxValue = dataMax;
    if (!m_isMaximumAutomatic && dataMax <= scalable(m_manualMaximum))
        maxValue = scalable(m_manualMaximum);
    // A manual step of 0 or less (or not a number) never gives a segment count: it is dropped.
    bool automaticStep = m_isStepAutomatic || !(m_manualStep > 0) || !std::isfinite(m_manualStep);
    double step = automaticStep ? 0 : m_manualStep;
    if (maxValue == minValue)
        maxValue = maxValue == 0 ? 1 : 2 * maxValue;

    StepCandidates candidates;
    for (int attempt = 0; attempt < maxStepCandidates; ++attempt) {
        if (automaticStep)
            step = candidates.next(minValue, maxValue);
        double lo = minValue;
        if (m_isMinimumAutomatic) {
            if (step > 0) {
                lo = std::floor(minValue / step) * step;
                if (lo > minValue && !nearlyEqual(lo, minValue))
                    lo -= step;
            }
            if (lo != 0 && (maxValue - dataMin) / (maxValue - lo) > 0.95)
                lo -= step;
        }
        double hi = maxValue;
        if (m_isMaximumAutomatic) {
            if (step > 0) {
                hi = std::floor(maxValue / step) * step;
                if (hi < maxValue && !nearlyEqual(hi, maxValue))
                    hi += step;
            }
            if (hi != 0 && (dataMax - lo) / (hi - lo) > 0.95)
                hi += step;
        }
        const double segments = std::round((hi - lo) / step);
        m_segmentCount = segments > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                                    : int(segments);
        m_rangeMin = lo;
        m_rangeMax = hi;
        m_step = step;
        if (m_segmentCount >= 1 && m_segmentCount <= 10
            && nearlyEqual((hi - lo) / m_segmentCount, step))
            return;
        automaticStep = true;
    }
    // No candidate fitted (only a range no double step can divide): one segment over it all.
    m_segmentCount = 1;
    m_step = m_rangeMax - m_rangeMin;
}

void AxisData::calculateDesignScale()
{
    const bool calculate = m_calculateAxisScale;
    m_dataMin = 0;
    m_dataMax = 40;
    m_calculateAxisScale = false;
    calculateValuesAndSegments();
    m_calculateAxisScale = calculate;
}

} // namespace Tabulon
