#include "DATypes.h"

#include "AnsiCodePage.h"
#include "DAError.h"
#include "IBCError.h"
#include "LocalDateTime.h"

#include <cmath>
#include <limits>

namespace {

// Indexed by the numeric value of TDADataType, so the order must follow the enum. The assertion
// below checks only the number of entries, not their order.
const char *const kTypeNames[] = {
    "Unknown", "String", "WideString", "Memo", "WideMemo", "SmallInt", "Integer", "LargeInt", "AutoInc",
    "LargeAutoInc", "Float", "Currency", "Decimal", "DateTime", "Date", "Time", "Boolean", "Blob",
};
static_assert(sizeof kTypeNames / sizeof *kTypeNames == kDALastDataType + 1);

// Never returns, so callers need no return statement after it. The message carries the value as
// ToString writes it.
[[noreturn]] void invalid(const QVariant &value, TDADataType type)
{
    const QString text = TDAValue::ToString(value);
    throw EDAConversionError(text, type, QStringLiteral("'%1' is not a valid %2 value").arg(text, TDADataTypeName(type)));
}

bool isIntegral(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return true;
    default: return false;
    }
}

bool isFloating(int typeId) { return typeId == QMetaType::Double || typeId == QMetaType::Float; }

bool isDecimal(const QVariant &v) { return v.typeId() == qMetaTypeId<TIBCDecimal>(); }

TIBCDecimal decimalOf(const QVariant &v) { return v.value<TIBCDecimal>(); }

// A currency or decimal value in a QVariant answers toDouble() and
// toString() with its number, so that grids, footers and editors that read
// variants show the value rather than 0 or nothing. Registered once per
// process, whichever library comes first.
const bool decimalConverters = [] {
    if (!QMetaType::hasRegisteredConverterFunction<TIBCDecimal, double>())
        QMetaType::registerConverter<TIBCDecimal, double>([](const TIBCDecimal &d) { return d.ToDouble(); });
    if (!QMetaType::hasRegisteredConverterFunction<TIBCDecimal, QString>())
        QMetaType::registerConverter<TIBCDecimal, QString>([](const TIBCDecimal &d) { return d.ToString(); });
    return true;
}();

// The error names source, the value the caller passed in, and not the intermediate decimal d.
TIBCDecimal rescale(const TIBCDecimal &d, int scale, const QVariant &source, TDADataType type)
{
    try {
        return d.Rescaled(scale);
    } catch (const EIBCError &) {
        invalid(source, type);
    }
}

TIBCDecimal parseDecimal(const QVariant &v, TDADataType type)
{
    try {
        return TIBCDecimal::FromString(v.toString().trimmed());
    } catch (const EIBCError &) {
        invalid(v, type);
    }
}

// Days since 1899-12-30 as one double: before that day the value is
// negative and the fraction still counts forward from midnight.
const QDate kDayZero(1899, 12, 30);

QDateTime fromDays(double days)
{
    // Three million days is roughly 8,200 years either way. The limit keeps the casts below in
    // range; the invalid result makes toDateTime raise.
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        return QDateTime();
    // Truncation goes toward zero and the fraction loses its sign: -1.25 gives whole -1 and 0.25
    // of a day, which is 1899-12-29 06:00.
    const double whole = std::trunc(days);
    qint64 ms = std::llround(std::fabs(days - whole) * 86400000.0);
    QDate date = kDayZero.addDays(qint64(whole));
    // Rounding can reach a full day, as with a fraction of 0.999999999999. QTime has no 24:00, so
    // the value moves on to midnight of the next day.
    if (ms >= 86400000) {
        date = date.addDays(1);
        ms -= 86400000;
    }
    return LocalDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

// The text must match one format as a whole; a date alone gives midnight. No match gives an
// invalid QDateTime, which toDateTime turns into an error.
QDateTime parseDateTime(const QString &text)
{
    const QString t = text.trimmed();
    for (const char *format : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
                               "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(format));
        if (dt.isValid())
            return dt;
    }
    return QDateTime();
}

QTime parseTime(const QString &text)
{
    const QString t = text.trimmed();
    for (const char *format : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm"}) {
        const QTime time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid())
            return time;
    }
    return QTime();
}

// Rounding depends on the source: the double 2.5 becomes 3 and -2.5 becomes -3, while the text
// "2.5" raises, because text must already be a whole number.
qint64 toInteger(const QVariant &v, TDADataType type)
{
    const int id = v.typeId();
    if (id == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (id == QMetaType::ULongLong || id == QMetaType::ULong) {
        // Without this test an unsigned value above the signed 64-bit maximum would turn negative
        // in the cast.
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            invalid(v, type);
        return qint64(v.toULongLong());
    }
    if (isIntegral(id))
        return v.toLongLong();
    if (isFloating(id)) {
        const double d = v.toDouble();
        // The bound lies just under 2^63, about 9.223e18, beyond which the result of llround would
        // not fit in 64 bits.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            invalid(v, type);
        return std::llround(d);
    }
    if (isDecimal(v))
        return rescale(decimalOf(v), 0, v, type).Value;
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    if (!ok)
        invalid(v, type);
    return n;
}

double toDouble(const QVariant &v, TDADataType type)
{
    const int id = v.typeId();
    if (id == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (isIntegral(id) || isFloating(id))
        return v.toDouble();
    if (isDecimal(v))
        return decimalOf(v).ToDouble();
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok)
        invalid(v, type);
    return d;
}

TIBCDecimal toDecimal(const QVariant &v, int scale, TDADataType type)
{
    const int id = v.typeId();
    if (isDecimal(v))
        return rescale(decimalOf(v), scale, v, type);
    if (isFloating(id)) {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            invalid(v, type);
        // The double goes through text with exactly scale decimals, so its binary noise is cut off
        // before it becomes a decimal: 12.345678 at scale 4 is written as "12.3457" and then
        // parsed.
        return rescale(parseDecimal(QString::number(d, 'f', scale), type), scale, v, type);
    }
    // A whole number starts as a decimal of scale 0 and is then brought to the scale asked for, so
    // 7 at scale 4 is held as 70000.
    if (isIntegral(id) || id == QMetaType::Bool)
        return rescale(TIBCDecimal{toInteger(v, type), 0}, scale, v, type);
    return rescale(parseDecimal(v, type), scale, v, type);
}

// Numbers count as days from kDayZero, so 1.5 is 1899-12-31 12:00. A type with no branch here,
// such as QTime or bool, leaves dt invalid and raises.
QDateTime toDateTime(const QVariant &v, TDADataType type)
{
    QDateTime dt;
    const int id = v.typeId();
    if (id == QMetaType::QDateTime)
        dt = v.toDateTime();
    else if (id == QMetaType::QDate)
        dt = LocalDateTime(v.toDate(), QTime(0, 0));
    else if (isIntegral(id) || isFloating(id) || isDecimal(v))
        dt = fromDays(toDouble(v, type));
    else if (id == QMetaType::QString)
        dt = parseDateTime(v.toString());
    if (!dt.isValid())
        invalid(v, type);
    return dt;
}

} // namespace

// A number beyond the last type gives "Unknown" instead of reading past the table.
QString TDADataTypeName(TDADataType type)
{
    const auto i = quint8(type);
    return QLatin1String(i <= kDALastDataType ? kTypeNames[i] : kTypeNames[0]);
}

// The search starts at 1, so the text "Unknown" and a name not in the table give the same answer;
// a caller cannot tell them apart.
TDADataType TDADataTypeFromName(const QString &name)
{
    for (quint8 i = 1; i <= kDALastDataType; ++i) {
        if (name.compare(QLatin1String(kTypeNames[i]), Qt::CaseInsensitive) == 0)
            return TDADataType(i);
    }
    return TDADataType::Unknown;
}

bool TDAIsTextType(TDADataType type)
{
    return type == TDADataType::String || type == TDADataType::WideString || type == TDADataType::Memo
        || type == TDADataType::WideMemo;
}

bool TDAIsIntegerType(TDADataType type)
{
    return type == TDADataType::SmallInt || type == TDADataType::Integer || type == TDADataType::LargeInt
        || type == TDADataType::AutoInc || type == TDADataType::LargeAutoInc;
}

bool TDAIsNumericType(TDADataType type)
{
    return TDAIsIntegerType(type) || type == TDADataType::Float || type == TDADataType::Currency
        || type == TDADataType::Decimal;
}

namespace TDAValue {

// Only a variant without a value, or one holding nullptr, is null. An empty string is a value, and
// converting it to a number raises.
bool IsNull(const QVariant &value)
{
    return !value.isValid() || value.typeId() == QMetaType::Nullptr;
}

// Null stays null for every target type and is never an error. A value already held in the
// target's own C++ type is mostly returned as it is; the decimal types are the exception, since
// their scale may still have to change.
QVariant Coerce(const QVariant &value, TDADataType type, int scale)
{
    if (IsNull(value))
        return QVariant();
    const int id = value.typeId();
    switch (type) {
    case TDADataType::String:
    case TDADataType::WideString:
    case TDADataType::Memo:
    case TDADataType::WideMemo:
        return id == QMetaType::QString ? value : QVariant(ToString(value));
    case TDADataType::SmallInt:
    case TDADataType::Integer:
    case TDADataType::AutoInc: {
        if (id == QMetaType::Int)
            return value;
        const qint64 n = toInteger(value, type);
        // toInteger works in 64 bits, so 3000000000 gets through it and must be stopped here,
        // before the cast to int would change the number.
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()
            || (type == TDADataType::SmallInt && (n < -32768 || n > 32767)))
            invalid(value, type);
        return QVariant(int(n));
    }
    case TDADataType::LargeInt:
    case TDADataType::LargeAutoInc:
        return id == QMetaType::LongLong ? value : QVariant(qlonglong(toInteger(value, type)));
    case TDADataType::Float:
        return id == QMetaType::Double ? value : QVariant(toDouble(value, type));
    // Currency has a fixed scale of 4 and ignores the scale argument; only Decimal uses it.
    case TDADataType::Currency: return QVariant::fromValue(toDecimal(value, 4, type));
    case TDADataType::Decimal: return QVariant::fromValue(toDecimal(value, scale, type));
    case TDADataType::DateTime: return id == QMetaType::QDateTime ? value : QVariant(toDateTime(value, type));
    case TDADataType::Date: {
        if (id == QMetaType::QDate)
            return value;
        if (id == QMetaType::QString) {
            const QDate d = QDate::fromString(value.toString().trimmed(), Qt::ISODate);
            if (d.isValid())
                return QVariant(d);
        }
        // Other types, and text that is not an ISO date, take the date-time path and lose their
        // time of day: 1.75 gives 1899-12-31.
        return QVariant(toDateTime(value, type).date());
    }
    case TDADataType::Time: {
        if (id == QMetaType::QTime)
            return value;
        if (id == QMetaType::QString) {
            const QTime t = parseTime(value.toString());
            if (t.isValid())
                return QVariant(t);
        }
        // The counterpart for times drops the day, so 1.25 gives 06:00.
        return QVariant(toDateTime(value, type).time());
    }
    case TDADataType::Boolean: {
        if (id == QMetaType::Bool)
            return value;
        if (id == QMetaType::QString) {
            const QString s = value.toString().trimmed().toUpper();
            if (s == u"TRUE" || s == u"T" || s == u"Y" || s == u"YES" || s == u"1")
                return QVariant(true);
            if (s == u"FALSE" || s == u"F" || s == u"N" || s == u"NO" || s == u"0")
                return QVariant(false);
            // Text must be one of the words above: "2" or an empty string raises, although the
            // number 2 counts as true below.
            invalid(value, type);
        }
        return QVariant(toDouble(value, type) != 0);
    }
    case TDADataType::Blob:
        if (id == QMetaType::QByteArray)
            return value;
        if (id == QMetaType::QString)
            return QVariant(value.toString().toUtf8());
        // Only bytes and text can become a blob. Since invalid does not return, control cannot
        // fall through into the next case.
        invalid(value, type);
    case TDADataType::Unknown: break;
    }
    return value;
}

bool Equal(const QVariant &a, const QVariant &b)
{
    const bool an = IsNull(a), bn = IsNull(b);
    // Two nulls are equal, and a null differs from any value, including zero and the empty string.
    if (an || bn)
        return an == bn;
    const int ia = a.typeId(), ib = b.typeId();
    const bool numA = isIntegral(ia) || isFloating(ia) || isDecimal(a);
    const bool numB = isIntegral(ib) || isFloating(ib) || isDecimal(b);
    if (numA && numB) {
        // One floating side is enough to compare both as doubles, exactly and without a tolerance.
        if (isFloating(ia) || isFloating(ib))
            return toDouble(a, TDADataType::Float) == toDouble(b, TDADataType::Float);
        const TIBCDecimal da = isDecimal(a) ? decimalOf(a) : TIBCDecimal{toInteger(a, TDADataType::LargeInt), 0};
        const TIBCDecimal db = isDecimal(b) ? decimalOf(b) : TIBCDecimal{toInteger(b, TDADataType::LargeInt), 0};
        // Going to the larger scale loses no digits: 1.5 and 1.50 are compared as 150 and 150 at
        // scale 2. A number that cannot be brought to that scale counts as different.
        const int scale = std::max(da.Scale, db.Scale);
        try {
            return da.Rescaled(scale) == db.Rescaled(scale);
        } catch (const EIBCError &) {
            return false;
        }
    }
    if (ia == ib)
        return a == b;
    // Values of different types are equal when their texts match, so the integer 12 equals the
    // text "12" but not "12.0".
    return ToString(a) == ToString(b);
}

QString ToString(const QVariant &value)
{
    if (IsNull(value))
        return QString();
    switch (value.typeId()) {
    case QMetaType::QString: return value.toString();
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written as 0.3.
    case QMetaType::Double: return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime: {
        const QDateTime t = value.toDateTime();
        // Milliseconds appear only when they are not zero. Both forms are among those
        // parseDateTime reads, so the text can be converted back.
        return t.toString(t.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                          : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QDate: return value.toDate().toString(Qt::ISODate);
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    }
    case QMetaType::QByteArray: return AnsiCodePage::toUnicode(value.toByteArray());
    default: break;
    }
    // Tested outside the switch because the type id of TIBCDecimal is given out at run time and
    // cannot be a case label.
    if (isDecimal(value))
        return decimalOf(value).ToString();
    return value.toString();
}

qint64 ToLargeInt(const QVariant &value)
{
    return IsNull(value) ? 0 : toInteger(value, TDADataType::LargeInt);
}

double ToFloat(const QVariant &value)
{
    return IsNull(value) ? 0 : toDouble(value, TDADataType::Float);
}

// With no target scale given, a decimal keeps its own and a whole number gets 0.
TIBCDecimal ToDecimal(const QVariant &value)
{
    if (IsNull(value))
        return TIBCDecimal{};
    if (isDecimal(value))
        return decimalOf(value);
    // A double does not tell how many decimals it was meant to have, so it is rounded to 8.
    if (isFloating(value.typeId()))
        return toDecimal(value, 8, TDADataType::Decimal);
    if (isIntegral(value.typeId()) || value.typeId() == QMetaType::Bool)
        return TIBCDecimal{toInteger(value, TDADataType::Decimal), 0};
    return parseDecimal(value, TDADataType::Decimal);
}

// Null gives false, but text that Coerce does not know as a boolean still raises.
bool ToBoolean(const QVariant &value)
{
    return IsNull(value) ? false : Coerce(value, TDADataType::Boolean).toBool();
}

// Null gives an invalid QDateTime, so callers should test isValid() before using the result; a
// value that cannot be converted raises instead.
QDateTime ToDateTime(const QVariant &value)
{
    return IsNull(value) ? QDateTime() : Coerce(value, TDADataType::DateTime).toDateTime();
}

} // namespace TDAValue
