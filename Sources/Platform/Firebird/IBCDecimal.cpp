#include "IBCDecimal.h"

#include "IBCError.h"
#include "IBC_p.h"

#include <QtCore/QRegularExpression>

#include <cmath>
#include <limits>

namespace {

const qint64 kPow10[19] = {1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL, 10000000LL, 100000000LL,
                           1000000000LL, 10000000000LL, 100000000000LL, 1000000000000LL, 10000000000000LL,
                           100000000000000LL, 1000000000000000LL, 10000000000000000LL, 100000000000000000LL,
                           1000000000000000000LL};

} // namespace

using IBCInternal::conversionError;

QString TIBCDecimal::ToString() const
{
    const bool negative = Value < 0;
    // Negated as unsigned, because the smallest qint64 has no positive counterpart and a signed
    // negation would overflow.
    quint64 magnitude = negative ? quint64(0) - quint64(Value) : quint64(Value);
    QString digits = QString::number(magnitude);
    if (Scale > 0) {
        // Pads so that a digit stands before the point: {-5, 2} goes from "5" to "005", then
        // "0.05", then "-0.05".
        if (digits.size() <= Scale)
            digits = QString(Scale + 1 - digits.size(), QLatin1Char('0')) + digits;
        digits.insert(digits.size() - Scale, QLatin1Char('.'));
    } else if (Scale < 0 && magnitude != 0) {
        digits += QString(-Scale, QLatin1Char('0'));
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

double TIBCDecimal::ToDouble() const
{
    if (Scale >= 0 && Scale <= 18)
        return double(Value) / double(kPow10[Scale]);
    return double(Value) * std::pow(10.0, -Scale);
}

TIBCDecimal TIBCDecimal::Rescaled(int scale) const
{
    if (scale < 0 || scale > 18 || Scale < 0 || Scale > 18)
        throw EIBCError(QStringLiteral("Decimal scale out of range"));
    TIBCDecimal r{Value, scale};
    if (scale > Scale) {
        if (__builtin_mul_overflow(Value, kPow10[scale - Scale], &r.Value))
            throw EIBCError(QStringLiteral("Numeric overflow: %1").arg(ToString()));
    } else if (scale < Scale) {
        const qint64 div = kPow10[Scale - scale];
        qint64 q = Value / div;
        const qint64 rem = Value % div;
        // The remainder carries the sign of Value, hence two tests: 123.45 to one digit leaves 5
        // of 10 and becomes 123.5, -123.45 becomes -123.5.
        if (rem * 2 >= div)
            ++q;
        else if (rem * 2 <= -div)
            --q;
        r.Value = q;
    }
    return r;
}

TIBCDecimal TIBCDecimal::FromString(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const QString t = text.trimmed();
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0))
        conversionError(text, "decimal");
    QString fraction = m.captured(3);
    while (fraction.endsWith(QLatin1Char('0')) && fraction.size() > 0)
        fraction.chop(1);
    QString digits = m.captured(2) + fraction;
    while (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    bool ok = digits.size() <= 19;
    quint64 magnitude = 0;
    if (ok && !digits.isEmpty())
        magnitude = digits.toULongLong(&ok);
    if (!ok || magnitude > quint64(std::numeric_limits<qint64>::max()))
        conversionError(text, "decimal");
    TIBCDecimal r{qint64(magnitude), int(fraction.size())};
    if (m.captured(1) == QLatin1String("-"))
        r.Value = -r.Value;
    return r;
}
