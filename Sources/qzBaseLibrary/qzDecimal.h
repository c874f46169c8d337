#pragma once
// Exact decimal arithmetic for money and quantities. A value read from a
// floating-point column counts as the shortest decimal that reads back as
// that double (2.675, not 2.67499999999999982236431605997495353221893310546875);
// products and quotients are kept exact, and a result is rounded once, to a
// number of decimal places, halves going to the even neighbour
// (0.00005 → 0.0000, 0.00015 → 0.0002) or, as the client's RoundEx rounds,
// away from zero (0.00005 → 0.0001, -0.00005 → -0.0001).
//
//     // a unit of 12 base units: 30 base units are 2.5 units
//     double qty = (TqzDecimal::FromDouble(30) / TqzDecimal::FromDouble(12)).RoundedDouble(4);

#include <QtCore/QtGlobal>

#include <memory>

class TqzDecimal
{
public:
    TqzDecimal(); // 0
    TqzDecimal(const TqzDecimal &other);
    TqzDecimal &operator=(const TqzDecimal &other);
    ~TqzDecimal();

    enum class Rounding { HalfEven, HalfAwayFromZero };

    // Raises for a value that is not a finite number.
    static TqzDecimal FromDouble(double value);
    // The decimal of the value's text with at most 15 significant digits,
    // as the client's RoundEx reads a number: 1.0049999999999999 is 1.005.
    static TqzDecimal FromDouble15(double value);
    // unscaled × 10^-scale: FromScaled(25000, 4) is 2.5.
    static TqzDecimal FromScaled(qint64 unscaled, int scale);

    TqzDecimal operator+(const TqzDecimal &other) const;
    TqzDecimal operator-(const TqzDecimal &other) const;
    TqzDecimal operator*(const TqzDecimal &other) const;
    // Raises on a division by zero.
    TqzDecimal operator/(const TqzDecimal &other) const;

    bool IsZero() const;
    int Sign() const;
    // Negative, zero or positive as this value is below, equal to or above
    // the other.
    int Compare(const TqzDecimal &other) const;
    bool operator<(const TqzDecimal &other) const { return Compare(other) < 0; }
    bool operator>(const TqzDecimal &other) const { return Compare(other) > 0; }
    bool operator==(const TqzDecimal &other) const { return Compare(other) == 0; }

    // The value rounded to `places` decimals, still exact.
    TqzDecimal Round(int places, Rounding rounding = Rounding::HalfEven) const;
    // The value rounded to `places` decimals as a count of 10^-places
    // (Rounded(4) of 2.5 is 25000); raises when that does not fit 64 bits.
    qint64 Rounded(int places, Rounding rounding = Rounding::HalfEven) const;
    // The double nearest to the value rounded to `places` decimals.
    double RoundedDouble(int places, Rounding rounding = Rounding::HalfEven) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
