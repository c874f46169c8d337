/*
 * Two throwing checks hold the comparisons; the wrappers for query conditions and prompt days only
 * supply a bound and a Chinese text.
 */
#include "qzClientLimits.h"

#include "qzExceptions.h"

namespace qzClientLimits {

void RequireAtMost(qint64 count, qint64 bound, const QString &text)
{
    if (count > bound)
        throw EqzError(text.arg(bound));
}

void RequireQueryConditions(qint64 count)
{
    RequireAtMost(count, MaxQueryParams, QStringLiteral("一次查询最多只能有%1个查询条件！"));
}

void RequireWithin(qint64 value, qint64 lowest, qint64 highest, const QString &text)
{
    // Both bounds are allowed values: with 0 and 366, -1 and 367 throw.
    if (value < lowest || value > highest)
        throw EqzError(text.arg(lowest).arg(highest));
}

void RequirePromptDays(qint64 days)
{
    RequireWithin(days, 0, MaxPromptDays, QStringLiteral("会员生日提前提醒的天数必须在%1到%2之间！"));
}

} // namespace qzClientLimits
