/*
 * Checks TqzBits as a growing row of bits, read and written as a 64-bit integer or as text.
 */
#include "qzClasses.h"

#include "qzExceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(TqzBits, IntegerAndTextForms)
{
    TqzBits bits;
    bits.FromInt(5);
    EXPECT_EQ(bits.Size(), 64);
    // The lowest bit comes first: 5 is 1 + 4, so the text starts with 1, 0, 1.
    EXPECT_EQ(bits.ToBinString(), QStringLiteral("1010") + QString(60, u'0'));
    EXPECT_EQ(bits.ToInt(), 5);

    bits.FromInt(quint64(1) << 63);
    // Bit 63 is the sign bit of qint64.
    EXPECT_EQ(bits.ToInt(), std::numeric_limits<qint64>::min());
    bits.SetAll();
    EXPECT_EQ(bits.ToInt(), -1);
    bits.ResetAll();
    EXPECT_EQ(bits.ToInt(), 0);

    // Bits beyond the 64th take no part in the number.
    bits.SetBits(70, true);
    EXPECT_EQ(bits.Size(), 71);
    EXPECT_EQ(bits.ToInt(), 0);
    EXPECT_TRUE(bits.Bits(70));
    EXPECT_THROW(bits.Bits(71), EqzError);
    EXPECT_THROW(bits.Bits(-1), EqzError);
}

} // namespace
