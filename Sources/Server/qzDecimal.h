#pragma once
// Exact decimal arithmetic for money and quantities. A value read from a
// floating-point column counts as the shortest decimal that reads back as
// that double (2.675, not 2.67499999999999982236431605997495353221893310546875);
// products and quotients are kept exact, and a result is rounded once, to a
// number of decimal places, halves going to the even neighbour
// (0.00005 → 0.0000, 0.00015 → 0.0002).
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

    // Raises for a value that is not a finite number.
    static TqzDecimal FromDouble(double value);
    // unscaled × 10^-scale: FromScaled(25000, 4) is 2.5.
    static TqzDecimal FromScaled(qint64 unscaled, int scale);

    TqzDecimal operator+(const TqzDecimal &other) const;
    TqzDecimal operator*(const TqzDecimal &other) const;
    // Raises on a division by zero.
    TqzDecimal operator/(const TqzDecimal &other) const;

    bool IsZero() const;
    int Sign() const;

    // The value rounded to `places` decimals as a count of 10^-places
    // (Rounded(4) of 2.5 is 25000); raises when that does not fit 64 bits.
    qint64 Rounded(int places) const;
    // The double nearest to the value rounded to `places` decimals.
    double RoundedDouble(int places) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
