/*
 * Gives a cell's stored content as Qt values and converts dates to and from serial numbers, whose
 * whole part counts days and whose fraction is the time of day. Both directions follow the
 * workbook's 1900 or 1904 date system. Numbers become dates only in readValue(), while value() and
 * text() keep the plain number.
 */
#include "xlsxcell.h"

#include <QDateTime>

#include <cmath>

namespace Xlsx {

namespace {

constexpr qint64 msPerDay = 86400000;

// The day a serial number counts from. The 1900 system counts 1900-02-29, a day that never was,
// so serials from 61 on are one day ahead of a plain count.
QDate dateOfSerial(qint64 days, bool date1904)
{
    if (date1904)
        return QDate(1904, 1, 1).addDays(days);
    if (days < 61)
        return QDate(1899, 12, 31).addDays(days);
    return QDate(1899, 12, 30).addDays(days);
}

} // namespace

namespace detail {

// An invalid date counts as day 0, so 06:00 alone gives 0.25. In the 1900 system 1900-03-01 gives
// 61.
double serialOfDateTime(const QDate& date, const QTime& time, bool date1904)
{
    qint64 days = 0;
    if (date.isValid()) {
        if (date1904)
            days = QDate(1904, 1, 1).daysTo(date);
        else
            days = date < QDate(1900, 3, 1) ? QDate(1899, 12, 31).daysTo(date) : QDate(1899, 12, 30).daysTo(date);
    }
    return double(days) + (time.isValid() ? time.msecsSinceStartOfDay() : 0) / double(msPerDay);
}

} // namespace detail

namespace {

QVariant dateTimeOfSerial(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466) // 9999-12-31
        return serial;
    // Rounding to whole milliseconds before splitting lets a fraction just short of midnight carry
    // into the next day. 1.5 becomes day 1 and 12:00.
    const qint64 ms = qint64(std::llround(serial * msPerDay));
    const qint64 days = ms / msPerDay;
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(ms % msPerDay));
    // In the 1904 system day 0 is a real date, 1904-01-01.
    if (days == 0 && !date1904)
        return time;
    const QDate date = dateOfSerial(days, date1904);
    if (ms % msPerDay == 0)
        return date;
    return QDateTime(date, time);
}

} // namespace

QVariant Cell::value() const
{
    switch (m_type) {
    case Type::Number: return m_number;
    case Type::Boolean: return m_number != 0;
    case Type::String:
    case Type::Error: return m_text;
    case Type::Empty: break;
    }
    return QVariant();
}

QVariant Cell::readValue() const
{
    if (m_type == Type::Number && m_date)
        return dateTimeOfSerial(m_number, m_date1904);
    return value();
}

QString Cell::text() const
{
    return value().toString();
}

int Cell::toInt(bool* ok) const
{
    bool valid = false;
    int result = 0;
    if (m_type == Type::Number) {
        // The range is checked before the cast, which is undefined for a double that does not fit.
        valid = std::isfinite(m_number) && m_number == std::floor(m_number) && std::fabs(m_number) <= 2147483647.0;
        result = valid ? int(m_number) : 0;
    } else if (m_type == Type::String) {
        result = m_text.trimmed().toInt(&valid, 10);
    }
    if (ok)
        *ok = valid;
    return result;
}

} // namespace Xlsx
