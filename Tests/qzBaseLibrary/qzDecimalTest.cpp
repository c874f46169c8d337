// Exact decimals of money and quantities: values read from doubles as the
// decimals they print as, exact products and quotients, one rounding with
// halves to the even neighbour or away from zero.

#include "qzDecimal.h"

#include "qzExceptions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(qzDecimal, QuotientsRoundHalvesToTheEvenNeighbour)
{
    struct Case
    {
        double dividend, divisor;
        qint64 units; // of 0.0001
    };
    for (const Case &c : {
             Case{30, 12, 25000},           // 2.5
             Case{0.0006, 12, 0},           // 0.00005: down to the even 0.0000
             Case{0.0018, 12, 2},           // 0.00015: up to the even 0.0002
             Case{0.0030, 12, 2},           // 0.00025: down to the even 0.0002
             Case{-0.0018, 12, -2},         // halves of negatives alike
             Case{1, 3, 3333},              // not a half: nearest
             Case{2, 3, 6667},
             Case{1.00005, 1, 10000},       // 1.00005 exactly, although its double lies above
             Case{2.00015, 1, 20002},       // and this one's lies below
         }) {
        SCOPED_TRACE(testing::Message() << c.dividend << " / " << c.divisor);
        const TqzDecimal q = TqzDecimal::FromDouble(c.dividend) / TqzDecimal::FromDouble(c.divisor);
        EXPECT_EQ(q.Rounded(4), c.units);
        EXPECT_EQ(q.RoundedDouble(4), double(c.units) / 10000.0);
    }
}

TEST(qzDecimal, ProductsAreExactBeforeTheRounding)
{
    // 0.1 × 3 is 0.3, where the doubles give 0.30000000000000004.
    EXPECT_EQ((TqzDecimal::FromDouble(0.1) * TqzDecimal::FromDouble(3)).RoundedDouble(17), 0.3);
    // A cost price of 2.5 for a unit of 12.
    EXPECT_EQ((TqzDecimal::FromScaled(25000, 4) * TqzDecimal::FromDouble(12)).Rounded(4), 300000);
    EXPECT_EQ((TqzDecimal::FromScaled(1, 4) * TqzDecimal::FromDouble(0.5)).Rounded(4), 0);
    EXPECT_EQ((TqzDecimal::FromScaled(3, 4) * TqzDecimal::FromDouble(0.5)).Rounded(4), 2);
    // Large values keep their digits.
    EXPECT_EQ(TqzDecimal::FromDouble(123456789012345.6).Rounded(4), 1234567890123456000LL);
}

TEST(qzDecimal, SumsAreExact)
{
    // 0.1 + 0.2 is 0.3 and 0.3 - 0.3 is 0, where the doubles leave a rest.
    EXPECT_EQ((TqzDecimal::FromDouble(0.1) + TqzDecimal::FromDouble(0.2)).RoundedDouble(17), 0.3);
    EXPECT_EQ((TqzDecimal::FromDouble(0.1) + TqzDecimal::FromDouble(0.2) + TqzDecimal::FromDouble(-0.3)).Sign(), 0);
    EXPECT_EQ((TqzDecimal::FromDouble(10) + TqzDecimal::FromDouble(-10.5)).Sign(), -1);
}

TEST(qzDecimal, HalvesRoundAwayFromZeroAsRoundExDoes)
{
    struct Case
    {
        double value;
        int places;
        qint64 units;
    };
    for (const Case &c : {
             Case{1.005, 2, 101},      // its double lies below 1.005; the 15-digit text does not
             Case{2.675, 2, 268},
             Case{-2.675, 2, -268},
             Case{0.125, 2, 13},
             Case{0.5, 0, 1},
             Case{-0.5, 0, -1},
             Case{2.5, 0, 3},          // where halves to even give 2
             Case{1234.56789, 4, 12345679},
             Case{0, 2, 0},
             Case{0.00005, 4, 1},
             Case{-0.00005, 4, -1},
             Case{1.0049999999999999, 2, 101}, // reads as 1.005 at 15 digits
             Case{1.00499999999, 2, 100},
         }) {
        SCOPED_TRACE(testing::Message() << c.value << " to " << c.places);
        const TqzDecimal d = TqzDecimal::FromDouble15(c.value);
        EXPECT_EQ(d.Rounded(c.places, TqzDecimal::Rounding::HalfAwayFromZero), c.units);
        EXPECT_TRUE(d.Round(c.places, TqzDecimal::Rounding::HalfAwayFromZero) ==
                    TqzDecimal::FromScaled(c.units, c.places));
    }
    // The server's rounding stays halves to even.
    EXPECT_EQ(TqzDecimal::FromDouble(2.5).Rounded(0), 2);
}

TEST(qzDecimal, DifferencesAndComparisonsAreExact)
{
    const TqzDecimal a = TqzDecimal::FromDouble(10.53);
    const TqzDecimal b = TqzDecimal::FromDouble(9);
    EXPECT_TRUE((a - b) * TqzDecimal::FromDouble(3) == TqzDecimal::FromScaled(459, 2));
    EXPECT_LT(b.Compare(a), 0);
    EXPECT_TRUE(a > b);
    EXPECT_TRUE(b < a);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(TqzDecimal::FromDouble(0.1) + TqzDecimal::FromDouble(0.2) == TqzDecimal::FromDouble(0.3));
}

TEST(qzDecimal, RefusesWhatItCannotHold)
{
    EXPECT_THROW(TqzDecimal::FromDouble(NAN), EqzError);
    EXPECT_THROW(TqzDecimal::FromDouble(INFINITY), EqzError);
    EXPECT_THROW(TqzDecimal::FromDouble15(NAN), EqzError);
    EXPECT_THROW(TqzDecimal::FromDouble(1) / TqzDecimal(), EqzError);
    EXPECT_THROW(TqzDecimal::FromDouble(1e300).Rounded(4), EqzError);
    EXPECT_THROW(TqzDecimal::FromDouble(1).Rounded(19), EqzError);
}

} // namespace
