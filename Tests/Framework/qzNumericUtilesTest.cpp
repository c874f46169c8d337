/*
 * Checks decimal rounding on its own and as a handler attached to a data table. The first tests
 * call the static functions with tables of values: RoundEx rounds a number, GetFormat reduces a
 * display format to the mask that sets its precision, and FormatFloatEx returns the rounded number
 * as text. The later ones attach a TqzNumericUtiles to the table in Lines, set field values and
 * compare what is stored with what the table's own change handler recorded. The rounding object
 * holds on to that earlier handler, calls it after rounding and puts it back when destroyed.
 */
#include "qzClientHooks.h"
#include "qzNumericUtiles.h"

#include "Persistent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct RoundCase
{
    double value;
    int digits;
    double expected;
};

// The double nearest to 1.005 lies slightly below it, so rounding the binary value would give 1.
// Taken to fifteen digits it reads 1.005 again and rounds to 1.01. In the same way
// 19.999999999999996 reads as 20.
TEST(qzNumericUtiles, RoundExRoundsTheFifteenDigitTextHalfAwayFromZero)
{
    const RoundCase cases[] = {
        {1.005, 2, 1.01},         {2.675, 2, 2.68},     {-2.675, 2, -2.68},  {0.125, 2, 0.13},
        {0.5, 0, 1},              {-0.5, 0, -1},        {0.4, 0, 0},         {-0.4, 0, 0},
        {1234.56789, 4, 1234.5679}, {0, 2, 0},          {9.995, 2, 10},      {0.004, 2, 0},
        {0.005, 2, 0.01},         {123456789.125, 2, 123456789.13},          {1e20, 2, 1e20},
        {1.23e-7, 2, 0},          {2.5, 0, 3},          {19.999999999999996, 2, 20},
    };
    for (const RoundCase &c : cases) {
        const double result = TqzNumericUtiles::RoundEx(c.value, c.digits);
        EXPECT_EQ(result, c.expected) << c.value << " to " << c.digits;
        // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign needs its own check; -0.4 to 0 digits
        // is such a case.
        EXPECT_FALSE(std::signbit(result) && result == 0) << c.value << " rounds to a negative zero";
    }
}

TEST(qzNumericUtiles, RoundExRefusesWhatIsNotANumber)
{
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()})
        EXPECT_THROW(TqzNumericUtiles::RoundEx(bad, 2), EConvertError) << bad;
}

TEST(qzNumericUtiles, FormatsGiveTheirRoundingPrecision)
{
    // Only zeros after the point count as decimals: "#,##0.##" has none, so 2.5 becomes "3". The
    // text carries neither grouping nor padding, as 1234.5 giving "1235" and 12.3 under "0.00"
    // giving "12.3" show.
    const struct
    {
        const char *format, *mask;
        double value;
        const char *text;
    } cases[] = {
        {"#,##0.00", "0.00", 3.14159, "3.14"},
        {"0.000", "0.000", 1.0005, "1.001"},
        {"#,##0.##", "0.", 2.5, "3"},
        // A format without a point shows whole numbers and rounds to them.
        {"0", "0.", 2.25, "2"},
        {"#,##0", "0.", 1234.5, "1235"},
        {"0.00", "0.00", -2.675, "-2.68"},
        {"0.00", "0.00", 12.3, "12.3"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TqzNumericUtiles::GetFormat(QString::fromLatin1(c.format)), QString::fromLatin1(c.mask)) << c.format;
        EXPECT_EQ(TqzNumericUtiles::FormatFloatEx(QString::fromLatin1(c.format), c.value), QString::fromLatin1(c.text))
            << c.format << " " << c.value;
    }
}

// A line table as a bill holds it, with a field-change handler of its own.
struct Lines
{
    Lines()
    {
        table.AddField(TDAFieldDef(QStringLiteral("TotalMoney"), TDADataType::Float));
        table.AddField(TDAFieldDef(QStringLiteral("Price"), TDADataType::Float));
        table.AddField(TDAFieldDef(QStringLiteral("Qty"), TDADataType::Float));
        table.AddField(TDAFieldDef(QStringLiteral("Rate"), TDADataType::Float));
        table.AddField(TDAFieldDef(QStringLiteral("Note"), TDADataType::String, 20));
        table.Open();
        // The handler captures this, so a Lines object must stay where it was built. It notes the
        // value at the moment of the call, which tells whether rounding came first.
        table.SetOnFieldChange([this](TDADataTable &, TDAField &field) {
            seen << field.Name() + u'=' + (field.IsNull() ? QStringLiteral("null") : field.AsString());
        });
    }
    TDADataTable table;
    QStringList seen;
};

TEST(qzNumericUtiles, ListedFieldsAreRoundedAndTheEarlierHandlerRunsOnceAfter)
{
    // Set before the handler is attached: two decimals for the money list and three for the
    // quantity list.
    ClientHooks().MoneyFormat = QStringLiteral("#,##0.00");
    ClientHooks().QtyFormat = QStringLiteral("0.000");
    Lines lines;
    {
        TqzNumericUtiles rounding;
        // "totalmoney" has to match the field TotalMoney, so case does not matter. Price is in no
        // list and keeps all its digits.
        rounding.SetFieldsHandler(&lines.table, {QStringLiteral("totalmoney")}, {}, {QStringLiteral("Qty")},
                                  {QStringLiteral("Rate")}, {});
        lines.table.Append();
        lines.table.FieldByName(QStringLiteral("TotalMoney")).SetValue(12.345);
        lines.table.FieldByName(QStringLiteral("Qty")).SetValue(1.23456);
        lines.table.FieldByName(QStringLiteral("Rate")).SetValue(0.25);
        lines.table.FieldByName(QStringLiteral("Price")).SetValue(3.14159);
        EXPECT_DOUBLE_EQ(lines.table.FieldByName(QStringLiteral("TotalMoney")).AsFloat(), 12.35);
        EXPECT_DOUBLE_EQ(lines.table.FieldByName(QStringLiteral("Qty")).AsFloat(), 1.235);
        EXPECT_DOUBLE_EQ(lines.table.FieldByName(QStringLiteral("Rate")).AsFloat(), 0.3);
        EXPECT_DOUBLE_EQ(lines.table.FieldByName(QStringLiteral("Price")).AsFloat(), 3.14159);
        // Storing the rounded value is itself a change of the field, yet each SetValue may leave
        // just one entry, and that with the final value.
        EXPECT_EQ(lines.seen, (QStringList{QStringLiteral("TotalMoney=12.35"), QStringLiteral("Qty=1.235"),
                                           QStringLiteral("Rate=0.3"), QStringLiteral("Price=3.14159")}));

        // Null is left alone, and the earlier handler does not hear of it.
        lines.seen.clear();
        lines.table.FieldByName(QStringLiteral("TotalMoney")).SetValue(QVariant());
        EXPECT_TRUE(lines.table.FieldByName(QStringLiteral("TotalMoney")).IsNull());
        EXPECT_TRUE(lines.seen.isEmpty());
    }
    // Gone, the rounding gives the table its own handler back.
    lines.seen.clear();
    lines.table.FieldByName(QStringLiteral("TotalMoney")).SetValue(1.005);
    EXPECT_DOUBLE_EQ(lines.table.FieldByName(QStringLiteral("TotalMoney")).AsFloat(), 1.005);
    EXPECT_EQ(lines.seen, QStringList{QStringLiteral("TotalMoney=1.005")});
    // The hooks are shared by the whole program, so the formats set above are reset for the tests
    // that follow.
    ClientHooks() = TqzClientHooks();
}

TEST(qzNumericUtiles, AttachingAgainRoundsOnceAndCallsTheTablesOwnHandler)
{
    Lines lines;
    // Declared after lines and therefore destroyed first, while the table it has to give the
    // handler back to still exists.
    TqzNumericUtiles rounding;
    rounding.SetFieldsHandler(&lines.table, {QStringLiteral("TotalMoney")}, {}, {}, {}, {});
    // The second call must not take the rounding's own handler for the table's earlier one, or a
    // change would be handled twice. One entry, "Price=2.68", shows that it does not.
    rounding.SetFieldsHandler(&lines.table, {}, {QStringLiteral("Price")}, {}, {}, {});
    lines.table.Append();
    lines.table.FieldByName(QStringLiteral("Price")).SetValue(2.675);
    EXPECT_DOUBLE_EQ(lines.table.FieldByName(QStringLiteral("Price")).AsFloat(), 2.68);
    EXPECT_EQ(lines.seen, QStringList{QStringLiteral("Price=2.68")});
}

TEST(qzNumericUtiles, AFailedRoundingLeavesTheHandlerInstalled)
{
    Lines lines;
    TqzNumericUtiles rounding;
    rounding.SetFieldsHandler(&lines.table, {QStringLiteral("Note")}, {}, {}, {}, {});
    lines.table.Append();
    // Text that is no number cannot be rounded; the failure reaches the setter.
    EXPECT_ANY_THROW(lines.table.FieldByName(QStringLiteral("Note")).SetValue(QStringLiteral("abc")));
    // Still rounded after the exception, so the handler survived it. Note is a string field, and
    // number text in it is rounded as well.
    lines.table.FieldByName(QStringLiteral("Note")).SetValue(QStringLiteral("1.005"));
    EXPECT_EQ(lines.table.FieldByName(QStringLiteral("Note")).AsString(), QStringLiteral("1.01"));
}

} // namespace
