/*
 * Converts between the floating date-time value and Qt's calendar types by way of Julian day
 * numbers and milliseconds since midnight; both encoding routes share one helper that applies the
 * sign rule.
 */
#include "qzDateTime.h"

#include "qzExceptions.h"

#include <cmath>

namespace {

constexpr qint64 kMSecsPerDay = 86400000;
// Julian day of 30 December 1899, day 0 of the date-time value.
const qint64 kDayZero = QDate(1899, 12, 30).toJulianDay();

TDateTime compose(qint64 days, qint64 msecs)
{
    const double time = double(msecs) / kMSecsPerDay;
    // Before day 0 the time is subtracted, so that the fraction keeps its size: day -2 at 18:00
    // gives -2 - 0.75 = -2.75.
    return days >= 0 ? double(days) + time : double(days) - time;
}

} // namespace

TDateTime DateTimeFromQDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return 0;
    return compose(value.date().toJulianDay() - kDayZero, value.time().msecsSinceStartOfDay());
}

QDateTime DateTimeToQDateTime(TDateTime value)
{
    // Truncating towards zero reverses compose: -2.75 splits into day -2 and 0.75, where a floor
    // would answer day -3.
    qint64 days = qint64(std::trunc(value));
    qint64 msecs = std::llround(std::fabs(value - double(days)) * kMSecsPerDay);
    if (msecs >= kMSecsPerDay) {
        // The time of day rounded up to the next midnight.
        msecs -= kMSecsPerDay;
        ++days;
    }
    return QDateTime(QDate::fromJulianDay(days + kDayZero), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second, msec))
        throw EqzError(QStringLiteral("无效的日期时间：%1-%2-%3 %4:%5:%6")
                           .arg(year).arg(month).arg(day).arg(hour).arg(minute).arg(second));
    return compose(QDate(year, month, day).toJulianDay() - kDayZero,
                   ((hour * 60LL + minute) * 60 + second) * 1000 + msec);
}
