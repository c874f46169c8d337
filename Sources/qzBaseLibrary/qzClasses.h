#pragma once
// TqzBits: a growable set of bits indexed from 0, with the 64-bit conversions
// the permit flags use and a text form with bit 0 first.

#include <QtCore/QBitArray>
#include <QtCore/QString>

class TqzBits
{
public:
    int Size() const { return int(m_bits.size()); }
    void SetSize(int size);
    // Raises "Bits index out of range" for an index outside the size.
    bool Bits(int index) const;
    // Grows the set when the index lies beyond its size.
    void SetBits(int index, bool value);

    // Size 64, bit i set exactly when bit i of the value is.
    void FromInt(quint64 value);
    // The sum of 2^i over the set bits among the first 64 (bit 63 makes it negative).
    qint64 ToInt() const;
    // One character per bit, bit 0 first: "1" when set, else "0".
    QString ToBinString() const;
    void SetAll() { m_bits.fill(true); }
    void ResetAll() { m_bits.fill(false); }

private:
    QBitArray m_bits;
};
