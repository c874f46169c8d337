/*
 * Checks two pieces of text handling that need no database connection: ParseParams, which turns
 * named parameters into question marks, and TIBCDecimal, which holds an exact number as an integer
 * and a count of decimal places. Both tests walk a table of cases and trace the input, so a
 * failure names its case.
 */
#include "IBCSqlText.h"

#include <gtest/gtest.h>

TEST(IBCSqlText, NamedParametersBecomePositional)
{
    struct Case
    {
        const char *in, *out;
        QStringList names;
        // One entry for each question mark in the output, holding its index into names.
        std::vector<int> positions;
    };
    // Names match without regard to case and the first spelling is kept: :X and :x share index 0,
    // while a plain ? gets an entry of its own with an empty name, hence {0, 0, 1}. Colons in
    // literals, comments, casts and array slices are left alone.
    const Case cases[] = {
        {"select * from t where a = :A and b = :b", "select * from t where a = ? and b = ?", {"A", "b"}, {0, 1}},
        {"update t set a = :X, b = :x where c = ?", "update t set a = ?, b = ? where c = ?", {"X", ""}, {0, 0, 1}},
        {"select ':A', \":B\" from t -- :C\n/* :D */ where x=:E", "select ':A', \":B\" from t -- :C\n/* :D */ where x=?",
         {"E"}, {0}},
        {"select 'it''s :A' || :B from t", "select 'it''s :A' || ? from t", {"B"}, {0}},
        {"select q'{:A ' }' || :B from t", "select q'{:A ' }' || ? from t", {"B"}, {0}},
        {"select a::b, arr[1:2], x : y from t", "select a::b, arr[1:2], x : y from t", {}, {}},
        {"select :\"my name\" from t", "select ? from t", {"my name"}, {0}},
        {"select :名称 from t", "select ? from t", {"名称"}, {0}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.in);
        const IBCSqlText::ParsedParams p = IBCSqlText::ParseParams(QString::fromUtf8(k.in));
        EXPECT_EQ(p.sql, QString::fromUtf8(k.out));
        EXPECT_EQ(p.names, k.names);
        EXPECT_EQ(p.positions, k.positions);
    }
}

#include "IBCError.h"
#include "IBCQuery.h"

TEST(IBCDecimal, ExactTextAndRounding)
{
    struct Case
    {
        const char *text;
        qint64 value;
        int scale;
        const char *back;
    };
    // Trailing zeros of the fraction are dropped, so "+2.500" becomes 25 with scale 1.
    const Case cases[] = {
        {"123.45", 12345, 2, "123.45"}, {"-0.05", -5, 2, "-0.05"},   {"7", 7, 0, "7"},
        {".5", 5, 1, "0.5"},            {"1.", 1, 0, "1"},          {"+2.500", 25, 1, "2.5"},
        {"-922337203685477.5807", std::numeric_limits<qint64>::min() + 1, 4, "-922337203685477.5807"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        const TIBCDecimal d = TIBCDecimal::FromString(QString::fromUtf8(k.text));
        EXPECT_EQ(d.Value, k.value);
        EXPECT_EQ(d.Scale, k.scale);
        EXPECT_EQ(d.ToString(), QString::fromUtf8(k.back));
    }
    // The last entry has 20 digits, more than a qint64 can hold.
    for (const char *bad : {"", "-", "1e5", "12a", "1.2.3", "99999999999999999999"})
        EXPECT_THROW(TIBCDecimal::FromString(QString::fromUtf8(bad)), EIBCError) << bad;

    // Half away from zero, both signs; widening keeps the value.
    EXPECT_EQ((TIBCDecimal{12345, 4}.Rescaled(2)), (TIBCDecimal{123, 2}));
    // Dropping two digits of 12350 leaves exactly half, so 123 goes up to 124; 12345 above leaves
    // 45 and stays at 123.
    EXPECT_EQ((TIBCDecimal{12350, 4}.Rescaled(2)), (TIBCDecimal{124, 2}));
    EXPECT_EQ((TIBCDecimal{-12350, 4}.Rescaled(2)), (TIBCDecimal{-124, 2}));
    EXPECT_EQ((TIBCDecimal{-5, 2}.Rescaled(4)), (TIBCDecimal{-500, 4}));
    // Widening multiplies by 10000 here, which overflows and must throw instead of wrapping.
    EXPECT_THROW((TIBCDecimal{std::numeric_limits<qint64>::max() / 10, 0}.Rescaled(4)), EIBCError);
}
