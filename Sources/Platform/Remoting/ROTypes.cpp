/*
 * Converts amounts, dates and decimals between their stored form and text, doubles or Qt types,
 * next to the error classes and the name comparison. An amount or decimal out of range raises
 * EROException, while a date out of range reads as a null Qt value. Dates are split into day and
 * millisecond in one helper, so date() and time() agree on rounding. Decimals are computed as one
 * 128-bit integer joined from three 32-bit parts.
 */
#include "ROTypes.h"

#include "LocalDateTime.h"

#include <cmath>
#include <limits>

namespace {

using u128 = unsigned __int128;

constexpr qint64 kMsPerDay = 86400000;
// 1899-12-30 as a Julian day: day 0 of TDateTime.
const qint64 kDelphiEpochJd = QDate(1899, 12, 30).toJulianDay();
// TDateTime covers the years 1 to 9999.
constexpr double kMinDays = -693593.0;
// Exclusive: day 2958465 is 9999-12-31, and its times of day lie below this bound.
constexpr double kMaxDaysEnd = 2958466.0;

constexpr u128 kDecimalLimit = u128(1) << 96;

u128 magnitude(const RODecimal &d)
{
    // The parts are widened before the shift, since a 32-bit value cannot be shifted by 32 or 64.
    return u128(d.hi()) << 64 | u128(d.mid()) << 32 | d.lo();
}

} // namespace

const char *ROWireTypeName(ROWireType type)
{
    switch (type) {
    case ROWireType::Nil: return "Nil";
    case ROWireType::String: return "String";
    case ROWireType::Utf8String: return "Utf8String";
    case ROWireType::WideString: return "Widestring";
    case ROWireType::Integer: return "Integer";
    case ROWireType::Int64: return "Int64";
    case ROWireType::Double: return "Double";
    case ROWireType::Currency: return "Currency";
    case ROWireType::DateTime: return "DateTime";
    case ROWireType::Boolean: return "Boolean";
    case ROWireType::Variant: return "Variant";
    case ROWireType::Decimal: return "Decimal";
    case ROWireType::Binary: return "Binary";
    case ROWireType::Guid: return "Guid";
    case ROWireType::Xml: return "Xml";
    case ROWireType::Enumeration: return "Enumeration";
    case ROWireType::Struct: return "Struct";
    case ROWireType::Array: return "Array";
    }
    return "?";
}

// The base class gets an empty text because its text cannot be changed later; what() reads fWhat,
// which SetMessage keeps in step with fMessage.
EROException::EROException(const QString &message)
    : std::runtime_error(std::string()), fMessage(message), fWhat(message.toStdString())
{
}

void EROException::SetMessage(const QString &message)
{
    fMessage = message;
    fWhat = message.toStdString();
}

EROServerException::EROServerException(const QString &className, const QString &message)
    : EROException(message), fClassName(className)
{
}

namespace {

// ASCII letters folded to lower case; anything else as it is.
inline char16_t foldAscii(char16_t c)
{
    // Lower case matters for the order too: '_' (95) sorts before 'a' (97), but would sort after
    // 'A' (65).
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

template <class B>
int compareNames(QStringView a, B b)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = char16_t(b[i].unicode());
        if (x == y)
            continue;
        // Only a differing pair with a non-ASCII character gets here; Qt then compares both names
        // from the start with full Unicode folding.
        if (x >= 0x80 || y >= 0x80)
            return QtPrivate::compareStrings(a, b, Qt::CaseInsensitive);
        const char16_t fx = foldAscii(x), fy = foldAscii(y);
        if (fx != fy)
            return fx < fy ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

int ROCompareNames(QStringView a, QStringView b)
{
    return compareNames(a, b);
}

int ROCompareNames(QStringView a, QLatin1StringView b)
{
    return compareNames(a, b);
}

void RONotImplemented(const char *service, const char *operation)
{
    throw EROException(QStringLiteral("服务 %1 的操作 %2 尚未实现")
                           .arg(QLatin1StringView(service), QLatin1StringView(operation)));
}

// --- Currency -------------------------------------------------------------

ROCurrency ROCurrency::fromDouble(double amount)
{
    // Checked after scaling, so NaN, infinity and a product that overflows are refused before
    // llround, whose result would be unspecified for them. 12.34 becomes 123400.
    const double scaled = amount * 10000.0;
    // 2^63 is the first double past the range; the last one below it fits.
    if (!std::isfinite(scaled) || scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0)
        throw EROException(QStringLiteral("金额超出范围：%1").arg(amount));
    return ROCurrency{std::llround(scaled)};
}

QString ROCurrency::toString() const
{
    const bool negative = value < 0;
    // Negated as unsigned, because the lowest qint64 has no positive counterpart. The sign is kept
    // apart so that -5 prints as "-0.0005", although its whole part is 0.
    const quint64 abs = negative ? quint64(0) - quint64(value) : quint64(value);
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(abs / 10000)
        .arg(abs % 10000, 4, 10, QLatin1Char('0'));
}

// --- DateTime -------------------------------------------------------------

RODateTime RODateTime::fromDateTime(QDate date, QTime time)
{
    const qint64 days = date.toJulianDay() - kDelphiEpochJd;
    const double fraction = double(time.isValid() ? time.msecsSinceStartOfDay() : 0) / double(kMsPerDay);
    // Before the epoch the fraction is subtracted, which moves the value away from zero:
    // 1899-12-28 18:00 is day -2 and fraction 0.75, stored as -2.75.
    return RODateTime{days >= 0 ? double(days) + fraction : double(days) - fraction};
}

RODateTime RODateTime::fromDateTime(const QDateTime &dt)
{
    return fromDateTime(dt.date(), dt.time());
}

bool RODateTime::isValid() const
{
    // The lower bound is one day further down because fractions are subtracted there: 18:00 on the
    // first day is -693593.75.
    return std::isfinite(value) && value > kMinDays - 1.0 && value < kMaxDaysEnd;
}

namespace {

// Whole days from the epoch and milliseconds into that day, rounded to the
// millisecond; a time that rounds up to midnight moves to the next day.
std::pair<qint64, qint64> splitDateTime(double value)
{
    // Truncation, not floor, undoes the encoding: -2.75 gives day -2 and 0.75 of a day. Between -1
    // and 1 the day is 0, so -0.5 and 0.5 both mean noon of the epoch day.
    double whole = std::trunc(value);
    qint64 days = qint64(whole);
    qint64 ms = std::llround(std::fabs(value - whole) * double(kMsPerDay));
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        // Forward in time on both sides of the epoch: -1.999999999 rounds to 86400000 ms on day -1
        // and becomes midnight of day 0.
        ++days;
    }
    return {days, ms};
}

} // namespace

QDate RODateTime::date() const
{
    if (!isValid())
        return {};
    return QDate::fromJulianDay(kDelphiEpochJd + splitDateTime(value).first);
}

QTime RODateTime::time() const
{
    if (!isValid())
        return {};
    return QTime::fromMSecsSinceStartOfDay(int(splitDateTime(value).second));
}

QDateTime RODateTime::toDateTime() const
{
    if (!isValid())
        return {};
    return LocalDateTime(date(), time());
}

// --- Decimal --------------------------------------------------------------

RODecimal RODecimal::fromParts(quint32 lo, quint32 mid, quint32 hi, int scale, bool negative)
{
    if (scale < 0 || scale > 28)
        throw EROException(QStringLiteral("小数位数超出范围：%1").arg(scale));
    RODecimal d;
    d.fLo = lo;
    d.fMid = mid;
    d.fHi = hi;
    d.fScale = quint8(scale);
    d.fNegative = negative;
    return d;
}

RODecimal RODecimal::fromString(const QString &text)
{
    const QString t = text.trimmed();
    const auto bad = [&] { return EROException(QStringLiteral("不是有效的数值：%1").arg(text)); };
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negative = t[i++] == u'-';
    u128 mag = 0;
    int scale = 0;
    bool point = false, digits = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        // Also refuses a second point, and digits outside ASCII.
        if (c < u'0' || c > u'9')
            throw bad();
        digits = true;
        mag = mag * 10 + u128(c.unicode() - u'0');
        // Tested after each digit: a magnitude below 2^96 times ten still fits 128 bits, so the
        // product cannot wrap before the test.
        if (mag >= kDecimalLimit)
            throw bad();
        // Trailing zeros count: "1.50" is kept as 150 with scale 2, and a 29th decimal raises even
        // when it is 0.
        if (point && ++scale > 28)
            throw bad();
    }
    // Refuses "", "-" and "."; "5." and ".5" pass.
    if (!digits)
        throw bad();
    return fromParts(quint32(mag), quint32(mag >> 32), quint32(mag >> 64), scale, negative && mag != 0);
}

QString RODecimal::toString() const
{
    u128 mag = magnitude(*this);
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(mag % 10)));
        mag /= 10;
    } while (mag);
    // Pads until a digit stands before the point: 5 with scale 2 goes from "5" to "005" and then
    // "0.05".
    while (digits.size() <= fScale)
        digits.prepend(u'0');
    if (fScale)
        digits.insert(digits.size() - fScale, u'.');
    // The loop has used mag up, so the magnitude is read again; fromParts can produce a negative
    // zero, which prints without a sign.
    if (fNegative && magnitude(*this) != 0)
        digits.prepend(u'-');
    return digits;
}

double RODecimal::toDouble() const
{
    long double v = (long double)magnitude(*this);
    for (int i = 0; i < fScale; ++i)
        v /= 10;
    return double(fNegative ? -v : v);
}

bool operator==(const RODecimal &a, const RODecimal &b)
{
    // Strip trailing zeros of the fraction so equal numbers compare equal.
    const auto normal = [](const RODecimal &d) {
        // 1.50 arrives as 150 with scale 2 and leaves as 15 with scale 1, the same as 1.5. Zeros
        // before the point stay, as the loop ends at scale 0.
        u128 mag = magnitude(d);
        int scale = d.scale();
        while (scale > 0 && mag % 10 == 0) {
            mag /= 10;
            --scale;
        }
        return std::tuple(mag, mag == 0 ? 0 : scale, mag != 0 && d.isNegative());
    };
    return normal(a) == normal(b);
}

// --- Variant --------------------------------------------------------------

QVariant ROVariant::Null()
{
    return QVariant::fromValue(nullptr);
}

bool ROVariant::IsNull(const QVariant &v)
{
    // The stored type is tested because QVariant::isNull() is also true for an invalid variant,
    // which counts as empty here.
    return v.metaType() == QMetaType::fromType<std::nullptr_t>();
}
