#pragma once
// An exact decimal number as the engine holds NUMERIC and DECIMAL values.

#include <QtCore/QString>

// An exact decimal: Value × 10^-Scale ({12345, 2} is 123.45).
struct TIBCDecimal
{
    qint64 Value = 0;
    int Scale = 0;

    QString ToString() const;               // "123.45", "-0.05", "7"
    double ToDouble() const;
    TIBCDecimal Rescaled(int scale) const;  // rounds half away from zero; throws on overflow
    static TIBCDecimal FromString(const QString &text); // throws EIBCError when not a number
    friend bool operator==(const TIBCDecimal &a, const TIBCDecimal &b) { return a.Value == b.Value && a.Scale == b.Scale; }
};
