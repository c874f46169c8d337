/*
 * Keeps each number as an exact fraction, so that sums, products and quotients lose nothing.
 * Doubles enter through their decimal text, which is parsed into a whole number and a power of
 * ten. The three rounding methods share one helper that yields a whole count of 10^-places; they
 * differ only in what they make of it: a fraction, a 64-bit integer or a double.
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

mpz_class powerOfTen(int places)
{
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(places));
    return p;
}

void checkPlaces(int places)
{
    // A negative count has to stop here, before powerOfTen casts it to unsigned. 10^18 is also the
    // largest power of ten that a signed 64-bit integer holds.
    if (places < 0 || places > 18)
        throw EqzError(QStringLiteral("小数位数 %1 无效！").arg(places));
}

// value × 10^places rounded to a whole number, halves to the even one or
// away from zero.
mpz_class roundedUnits(const mpq_class &value, int places, TqzDecimal::Rounding rounding)
{
    const mpq_class scaled = value * mpq_class(powerOfTen(places));
    mpz_class quotient, remainder;
    // Floor division leaves a remainder that is not negative for either sign, so one comparison
    // with the half serves both: -2.3 has the floor -3 and the remainder 0.7, and goes up to -2.
    mpz_fdiv_qr(quotient.get_mpz_t(), remainder.get_mpz_t(), scaled.get_num_mpz_t(), scaled.get_den_mpz_t());
    // floor(scaled) = quotient and 0 <= remainder / den < 1.
    const int half = cmp(mpz_class(remainder * 2), scaled.get_den());
    bool up = half > 0;
    // HalfEven moves an odd floor up and leaves an even one: 2.5 gives 2, 3.5 gives 4, and -2.5
    // goes from -3 to -2.
    if (half == 0) {
        // A half above a negative floor lies towards zero: -2.5 has the
        // floor -3, and away from zero is -3.
        up = rounding == TqzDecimal::Rounding::HalfEven ? bool(mpz_odd_p(quotient.get_mpz_t()))
                                                        : sgn(quotient) >= 0;
    }
    if (up)
        ++quotient;
    return quotient;
}

// The digits of a number text ("1.25e-3", "-7", "12.5") as a fraction.
mpq_class fromNumberText(const QString &text)
{
    const qsizetype e = text.indexOf(u'e');
    int exponent = e >= 0 ? text.mid(e + 1).toInt() : 0;
    QString mantissa = e >= 0 ? text.left(e) : text;
    const qsizetype point = mantissa.indexOf(u'.');
    if (point >= 0) {
        // Each digit behind the point lowers the exponent by one when the point goes: 1.25e-3
        // becomes 125 with the exponent -3 - 2 = -5, that is 125/100000, reduced to 1/800.
        exponent -= int(mantissa.size() - point - 1);
        mantissa.remove(point, 1);
    }
    mpq_class value{mpz_class(mantissa.toStdString(), 10)};
    if (exponent > 0)
        value *= mpq_class(powerOfTen(exponent));
    else if (exponent < 0)
        value /= mpq_class(powerOfTen(-exponent));
    value.canonicalize();
    return value;
}

} // namespace

TqzDecimal::TqzDecimal() : d(std::make_unique<Private>()) {}

// Copies the fraction into a Private of its own. The class declares no move operations, so
// temporaries are copied too and d is never null.
TqzDecimal::TqzDecimal(const TqzDecimal &other) : d(std::make_unique<Private>(*other.d)) {}

TqzDecimal &TqzDecimal::operator=(const TqzDecimal &other)
{
    if (this != &other)
        *d = *other.d;
    return *this;
}

// Has to stand below the definition of Private, because unique_ptr can delete only a complete
// type.
TqzDecimal::~TqzDecimal() = default;

TqzDecimal TqzDecimal::FromDouble(double value)
{
    if (!std::isfinite(value))
        throw EqzError(QStringLiteral("数值无效！"));
    // The shortest text that reads back as the double.
    TqzDecimal r;
    r.d->value = fromNumberText(QString::number(value, 'e', QLocale::FloatingPointShortest));
    return r;
}

TqzDecimal TqzDecimal::FromDouble15(double value)
{
    if (!std::isfinite(value))
        throw EqzError(QStringLiteral("数值无效！"));
    TqzDecimal r;
    // One digit before the point and 14 behind it make 15: 0.30000000000000004 becomes
    // 3.00000000000000e-01, exactly 3/10.
    r.d->value = fromNumberText(QString::number(value, 'e', 14));
    return r;
}

TqzDecimal TqzDecimal::FromScaled(qint64 unscaled, int scale)
{
    checkPlaces(scale);
    TqzDecimal r;
    r.d->value = mpq_class(mpz_class(QString::number(unscaled).toStdString(), 10), powerOfTen(scale));
    // GMP expects fractions in lowest terms when it computes or compares: 25000/10000 becomes 5/2.
    r.d->value.canonicalize();
    return r;
}

TqzDecimal TqzDecimal::operator+(const TqzDecimal &other) const
{
    TqzDecimal r;
    r.d->value = d->value + other.d->value;
    return r;
}

TqzDecimal TqzDecimal::operator-(const TqzDecimal &other) const
{
    TqzDecimal r;
    r.d->value = d->value - other.d->value;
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
    // GMP answers a zero divisor with an arithmetic trap, not a C++ exception, so the test must
    // come first.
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

int TqzDecimal::Compare(const TqzDecimal &other) const
{
    return cmp(d->value, other.d->value);
}

TqzDecimal TqzDecimal::Round(int places, Rounding rounding) const
{
    checkPlaces(places);
    TqzDecimal r;
    r.d->value = mpq_class(roundedUnits(d->value, places, rounding), powerOfTen(places));
    r.d->value.canonicalize();
    return r;
}

qint64 TqzDecimal::Rounded(int places, Rounding rounding) const
{
    checkPlaces(places);
    const mpz_class units = roundedUnits(d->value, places, rounding);
    // At 18 places the range ends near 9.22, so 10 raises here. The test is against long, which is
    // why the assertion below demands a long of 64 bits.
    if (!units.fits_slong_p())
        throw EqzError(QStringLiteral("数值超出范围！"));
    static_assert(sizeof(long) == sizeof(qint64));
    return qint64(units.get_si());
}

double TqzDecimal::RoundedDouble(int places, Rounding rounding) const
{
    checkPlaces(places);
    // Through the decimal text, which reads back as the nearest double
    // (mpq_get_d would truncate).
    const mpz_class units = roundedUnits(d->value, places, rounding);
    // 2.675 at 2 places gives 268 units, and "268e-2" reads as 2.68.
    return QString::fromStdString(units.get_str(10) + "e-" + std::to_string(places)).toDouble();
}
