/*
 * Computes with GMP rationals kept behind a private pointer. Doubles enter through their decimal
 * text and scaled integers through a power of ten, and arithmetic then builds new values without
 * rounding. Both ways out share one rounding step, which yields a whole count of the last decimal
 * place.
 */
#include "qzDecimal.h"

#include "qzExceptions.h"

#include <QtCore/QLocale>
#include <QtCore/QString>

#include <gmpxx.h>

#include <cmath>
#include <limits>

// The value is a GMP rational, so that no step but the final rounding loses
// anything.
struct TqzDecimal::Private
{
    mpq_class value;
};

namespace {

// The exponent must not be negative, as the cast would make it huge; callers check it or negate it
// first.
mpz_class powerOfTen(int places)
{
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(places));
    return p;
}

void checkPlaces(int places)
{
    // 10^18 is the largest power of ten that fits a signed 64-bit count.
    if (places < 0 || places > 18)
        throw EqzError(QStringLiteral("小数位数 %1 无效！").arg(places));
}

// value × 10^places rounded to a whole number, halves to the even one.
mpz_class roundedUnits(const mpq_class &value, int places)
{
    const mpq_class scaled = value * mpq_class(powerOfTen(places));
    mpz_class quotient, remainder;
    // Floor division keeps the remainder non-negative for negative values too: -2.5 gives quotient
    // -3 and remainder one half, and the odd -3 then steps up to -2.
    mpz_fdiv_qr(quotient.get_mpz_t(), remainder.get_mpz_t(), scaled.get_num_mpz_t(), scaled.get_den_mpz_t());
    // floor(scaled) = quotient and 0 <= remainder / den < 1.
    const int half = cmp(mpz_class(remainder * 2), scaled.get_den());
    if (half > 0 || (half == 0 && mpz_odd_p(quotient.get_mpz_t())))
        ++quotient;
    return quotient;
}

} // namespace

TqzDecimal::TqzDecimal() : d(std::make_unique<Private>()) {}

// Copies the number, not the pointer. Declaring the copy operations also suppresses implicit
// moves, so d is never left null.
TqzDecimal::TqzDecimal(const TqzDecimal &other) : d(std::make_unique<Private>(*other.d)) {}

TqzDecimal &TqzDecimal::operator=(const TqzDecimal &other)
{
    if (this != &other)
        *d = *other.d;
    return *this;
}

// Defaulted here because unique_ptr can delete Private only where the type is complete.
TqzDecimal::~TqzDecimal() = default;

TqzDecimal TqzDecimal::FromDouble(double value)
{
    if (!std::isfinite(value))
        throw EqzError(QStringLiteral("数值无效！"));
    // The shortest text that reads back as the double, in plain digits.
    QString text = QString::number(value, 'e', QLocale::FloatingPointShortest);
    const qsizetype e = text.indexOf(u'e');
    // For 2.675 the text is "2.675e+00": the point's removal leaves 2675 and lowers the exponent
    // from 0 to -3, giving 2675/1000.
    int exponent = text.mid(e + 1).toInt();
    QString mantissa = text.left(e);
    const qsizetype point = mantissa.indexOf(u'.');
    if (point >= 0) {
        exponent -= int(mantissa.size() - point - 1);
        mantissa.remove(point, 1);
    }
    TqzDecimal r;
    r.d->value = mpq_class(mpz_class(mantissa.toStdString(), 10));
    if (exponent > 0)
        r.d->value *= mpq_class(powerOfTen(exponent));
    else if (exponent < 0)
        r.d->value /= mpq_class(powerOfTen(-exponent));
    // GMP expects rationals in lowest terms with a positive denominator; 2675/1000 becomes 107/40.
    r.d->value.canonicalize();
    return r;
}

TqzDecimal TqzDecimal::FromScaled(qint64 unscaled, int scale)
{
    checkPlaces(scale);
    TqzDecimal r;
    r.d->value = mpq_class(mpz_class(QString::number(unscaled).toStdString(), 10), powerOfTen(scale));
    r.d->value.canonicalize();
    return r;
}

TqzDecimal TqzDecimal::operator+(const TqzDecimal &other) const
{
    TqzDecimal r;
    r.d->value = d->value + other.d->value;
    return r;
}

TqzDecimal TqzDecimal::operator*(const TqzDecimal &other) const
{
    TqzDecimal r;
    r.d->value = d->value * other.d->value;
    return r;
}

TqzDecimal TqzDecimal::operator/(const TqzDecimal &other) const
{
    if (other.IsZero())
        throw EqzError(QStringLiteral("除数不能为零！"));
    TqzDecimal r;
    r.d->value = d->value / other.d->value;
    return r;
}

bool TqzDecimal::IsZero() const
{
    return sgn(d->value) == 0;
}

int TqzDecimal::Sign() const
{
    return sgn(d->value);
}

qint64 TqzDecimal::Rounded(int places) const
{
    checkPlaces(places);
    const mpz_class units = roundedUnits(d->value, places);
    if (!units.fits_slong_p())
        throw EqzError(QStringLiteral("数值超出范围！"));
    // fits_slong_p tests the range of long, so a platform with a shorter long must fail to
    // compile.
    static_assert(sizeof(long) == sizeof(qint64));
    return qint64(units.get_si());
}

double TqzDecimal::RoundedDouble(int places) const
{
    checkPlaces(places);
    // Through the decimal text, which reads back as the nearest double
    // (mpq_get_d would truncate).
    const mpz_class units = roundedUnits(d->value, places);
    // 2.675 at two places scales to 267.5, rounds to the even 268 and is read from "268e-2" as
    // 2.68.
    return QString::fromStdString(units.get_str(10) + "e-" + std::to_string(places)).toDouble();
}
