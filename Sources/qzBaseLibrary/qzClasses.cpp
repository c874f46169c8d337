/*
 * Implements a bit set over QBitArray, with range checks before each access by index and
 * conversions that put bit 0 first.
 */
#include "qzClasses.h"

#include "qzExceptions.h"

namespace {
constexpr int kMaxBits = 0x7FFFFFFF / 16;

void checkIndex(int index, int limit)
{
    if (index < 0 || index >= limit)
        throw EqzError(QStringLiteral("Bits index out of range"));
}
} // namespace

void TqzBits::SetSize(int size)
{
    // A size may equal kMaxBits, while the highest index is one less, hence the limit plus one.
    checkIndex(size, kMaxBits + 1);
    m_bits.resize(size);
}

bool TqzBits::Bits(int index) const
{
    checkIndex(index, Size());
    return m_bits.testBit(index);
}

void TqzBits::SetBits(int index, bool value)
{
    checkIndex(index, kMaxBits);
    if (index >= Size())
        m_bits.resize(index + 1);
    m_bits.setBit(index, value);
}

void TqzBits::FromInt(quint64 value)
{
    m_bits.resize(64);
    for (int i = 0; i < 64; ++i)
        m_bits.setBit(i, (value >> i) & 1);
}

qint64 TqzBits::ToInt() const
{
    // Collected unsigned so that bit 63 can be shifted in; bits 0 and 2 give 1 + 4 = 5.
    quint64 value = 0;
    for (int i = 0; i < 64 && i < Size(); ++i) {
        if (m_bits.testBit(i))
            value |= quint64(1) << i;
    }
    return qint64(value);
}

QString TqzBits::ToBinString() const
{
    QString text(Size(), u'0');
    for (int i = 0; i < Size(); ++i) {
        if (m_bits.testBit(i))
            text[i] = u'1';
    }
    return text;
}
