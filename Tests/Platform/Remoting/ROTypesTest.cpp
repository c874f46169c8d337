/*
 * Checks the value types of the remoting layer against fixed numbers: currency, date and time,
 * decimal, variant and binary. Each test builds values through the conversion functions and
 * compares the stored number, the text or the parts read back, mostly at the ends of the range,
 * where rounding and overflow show. Input that cannot be represented must raise EROException,
 * except for dates, which become invalid instead. The tests share no state and can run in any
 * order.
 */
#include "ROTypes.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ROCurrency, TextIsExactAtTheEndsOfTheRange)
{
    // The raw number counts ten-thousandths, so 123456789 is 12345.6789. The smallest qint64 is a
    // case of its own because its positive counterpart does not fit into the type.
    const struct {
        qint64 raw;
        const char *text;
    } cases[] = {
        {0, "0.0000"},
        {1, "0.0001"},
        {-1, "-0.0001"},
        {123456789, "12345.6789"},
        {std::numeric_limits<qint64>::max(), "922337203685477.5807"},
        {std::numeric_limits<qint64>::min(), "-922337203685477.5808"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ROCurrency::fromRaw(c.raw).toString(), QString::fromLatin1(c.text)) << c.raw;
}

TEST(ROCurrency, FromDoubleRoundsAwayFromZeroAndRefusesOutOfRange)
{
    // 1.23456 is 12345.6 ten-thousandths and becomes 12346. The tie at -0.00005, half a unit, goes
    // to -1 and not to 0.
    EXPECT_EQ(ROCurrency::fromDouble(1.23456).value, 12346);
    EXPECT_EQ(ROCurrency::fromDouble(-1.23456).value, -12346);
    EXPECT_EQ(ROCurrency::fromDouble(-0.00005).value, -1);
    // 1e15 would need a raw value of 1e19, above the qint64 maximum of about 9.22e18.
    EXPECT_THROW(ROCurrency::fromDouble(1e15), EROException);
    EXPECT_THROW(ROCurrency::fromDouble(std::numeric_limits<double>::quiet_NaN()), EROException);
}

TEST(RODateTime, KnownDayNumbers)
{
    // Day 0 is 30 December 1899 and the fraction is the time of day. In -1.25 the whole part -1
    // gives 29 December and the fraction 0.25 gives 06:00. All fractions used are exact in binary,
    // so the doubles can be compared for equality.
    const struct {
        QDate date;
        QTime time;
        double value;
    } cases[] = {
        {{1899, 12, 30}, {0, 0}, 0.0},
        {{1900, 1, 1}, {0, 0}, 2.0},
        {{2000, 1, 1}, {12, 0}, 36526.5},
        {{1899, 12, 29}, {6, 0}, -1.25}, // before day 0 the fraction still counts forward
        {{1899, 12, 30}, {18, 0}, 0.75},
        {{1800, 1, 1}, {0, 0}, -36522.0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(RODateTime::fromDateTime(c.date, c.time).value, c.value) << c.date.toString().toStdString();
        const RODateTime dt = RODateTime::fromDouble(c.value);
        EXPECT_EQ(dt.date(), c.date) << c.value;
        EXPECT_EQ(dt.time(), c.time) << c.value;
    }
}

TEST(RODateTime, MillisecondsSurviveBeforeAndAfter1900)
{
    // The far ends matter because a double has fewer bits left for the time as the day number
    // grows. Near the year 9999 its step is about 0.04 ms, still fine enough to keep milliseconds.
    const QDateTime samples[] = {
        {QDate(1850, 3, 4), QTime(12, 34, 56, 789)},
        {QDate(1, 1, 1), QTime(23, 59, 59, 999)},
        {QDate(1899, 12, 29), QTime(0, 0, 0, 1)},
        {QDate(2024, 2, 29), QTime(23, 59, 59, 999)},
        {QDate(9999, 12, 31), QTime(23, 59, 59, 999)},
    };
    for (const QDateTime &s : samples) {
        const RODateTime dt = RODateTime::fromDateTime(s);
        EXPECT_TRUE(dt.isValid());
        EXPECT_EQ(dt.toDateTime(), s) << s.toString(Qt::ISODateWithMs).toStdString();
    }
}

TEST(RODateTime, TimeThatRoundsToMidnightMovesToTheNextDay)
{
    // 1e-10 of a day is less than 0.01 ms, so the time rounds to 24:00, which must become 00:00 of
    // day 1 rather than an invalid time on day 0.
    const RODateTime before = RODateTime::fromDouble(1.0 - 1e-10);
    EXPECT_EQ(before.date(), QDate(1899, 12, 31));
    EXPECT_EQ(before.time(), QTime(0, 0));
    // The whole part -2 is 28 December and the fraction is almost a full day, so rounding carries
    // forward to the 29th, not back to the 27th.
    const RODateTime negative = RODateTime::fromDouble(-2.0 - (1.0 - 1e-10));
    EXPECT_EQ(negative.date(), QDate(1899, 12, 29));
    EXPECT_EQ(negative.time(), QTime(0, 0));
    EXPECT_FALSE(RODateTime::fromDouble(std::numeric_limits<double>::infinity()).isValid());
    // The day number is finite but lies past the end of the year 9999, day 2958465.
    EXPECT_FALSE(RODateTime::fromDouble(3e6).date().isValid());
}

TEST(RODecimal, TextRoundTripsAtTheLimits)
{
    // The largest number is 2^96 - 1, and at most 28 decimals are kept. Trailing zeros belong to
    // the value's text and must survive.
    const char *texts[] = {
        "0", "1.50", "-123.4500", "79228162514264337593543950335",
        "-7.9228162514264337593543950335", "0.0000000000000000000000000001",
    };
    for (const char *t : texts)
        EXPECT_EQ(RODecimal::fromString(QString::fromLatin1(t)).toString(), QString::fromLatin1(t));
    EXPECT_EQ(RODecimal::fromString(QStringLiteral("+.5")).toString(), QStringLiteral("0.5"));
    // Zero loses its minus sign but keeps its decimals.
    EXPECT_EQ(RODecimal::fromString(QStringLiteral("-0.00")).toString(), QStringLiteral("0.00"));
    EXPECT_DOUBLE_EQ(RODecimal::fromString(QStringLiteral("-123.45")).toDouble(), -123.45);
}

TEST(RODecimal, RefusesWhatIsNotANumberInRange)
{
    // One above the largest number and one decimal too many are refused rather than rounded, and
    // so is exponent notation.
    const char *bad[] = {
        "", "-", ".", "abc", "1.2.3", "1e5", "79228162514264337593543950336",
        "0.00000000000000000000000000001",
    };
    for (const char *t : bad)
        EXPECT_THROW(RODecimal::fromString(QString::fromLatin1(t)), EROException) << t;
    EXPECT_THROW(RODecimal::fromParts(1, 0, 0, 29, false), EROException);
}

TEST(RODecimal, EqualAsNumbers)
{
    const auto d = [](const char *t) { return RODecimal::fromString(QString::fromLatin1(t)); };
    // Equality goes by the number, not by how many decimals are stored; 1.5 and 15 share their
    // digits and still differ.
    EXPECT_EQ(d("1.50"), d("1.5"));
    EXPECT_EQ(d("-0"), d("0.000"));
    EXPECT_FALSE(d("1.5") == d("-1.5"));
    EXPECT_FALSE(d("1.5") == d("15"));
}

TEST(ROVariantAndBinary, EmptyNullAndNilAreTold)
{
    // Empty and null exclude each other, and a zero is neither.
    EXPECT_TRUE(ROVariant::IsEmpty(QVariant()));
    EXPECT_FALSE(ROVariant::IsNull(QVariant()));
    EXPECT_TRUE(ROVariant::IsNull(ROVariant::Null()));
    EXPECT_FALSE(ROVariant::IsEmpty(ROVariant::Null()));
    EXPECT_FALSE(ROVariant::IsEmptyOrNull(QVariant(0)));

    ROBinary b;
    EXPECT_TRUE(b.IsNil());
    EXPECT_TRUE(b.Stream().isEmpty());
    EXPECT_FALSE(b.IsNil()); // the first access made an empty stream
    EXPECT_FALSE(b == ROBinary::Nil());
}

} // namespace
