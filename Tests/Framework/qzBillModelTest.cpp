// The bill model on one screen, offscreen: the recalculation of a line in
// exact decimals with its limits and the minimum sale price, the data
// object's defaults, events, values and modified state, the typed
// accessors, the goods list and the configuration.

#include "BillModelFixture.h"
#include "ModalAnswers.h"

#include "qzClientClasses.h"
#include "qzExceptions.h"
#include "qzROMapping.h"

#include "DAError.h"

#include <gtest/gtest.h>

#include <optional>

using namespace BillModelTest;

namespace {

// A currency or floating-point field as text with four decimals, so that
// "31.5900" means exactly that and not a double near it.
QString text4(TDADataTable &table, const QString &field)
{
    // The raw variant is read instead of a typed getter so that a null shows up as the text "null"
    // and cannot pass for a zero.
    const QVariant v = table.FieldByName(field).Value();
    if (TDAValue::IsNull(v))
        return QStringLiteral("null");
    if (v.userType() == qMetaTypeId<TIBCDecimal>())
        return v.value<TIBCDecimal>().Rescaled(4).ToString();
    // The decimal is built from an unscaled integer and a scale: 87.5 becomes 875000 with scale 4
    // and prints as "87.5000". Rounding to the fourth decimal hides the binary noise of the
    // double.
    return TIBCDecimal{qRound64(v.toDouble() * 10000), 4}.ToString();
}

// The starting values of a line, filled by position: {3, 0, 90, 17} is quantity 3, price 0,
// discount rate 90 and tax rate 17. What a case leaves out keeps its default, and a rate of 100
// means no discount.
struct Line
{
    double qty = 0, price = 0, discRate = 100, taxRate = 0, discPrice = 0, taxPrice = 0, totalMoney = 0;
};

// The line after an edit, as the texts text4 returns. The order differs from Line: discPrice
// stands before taxRate here, so values cannot be carried over by position.
struct Expected
{
    const char *price, *discRate, *discPrice, *taxRate, *taxPrice, *tax, *totalMoney;
};

// Holds one goods line and plays the form's part: setLine lays down known values, type enters one
// field and runs the recalculation, expectLine compares the outcome.
class BillRecalcTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        screen.lines.Append();
        // The goods id keeps the line from counting as empty, since an empty one is replaced at
        // the next Append. The minimum price test lists goods under the same id.
        screen.lines.FieldByName(QStringLiteral("Goods_Id")).SetValue(10701);
        screen.lines.Post();
    }
    // Writes the fields without asking for a recalculation, so the values need not agree: price 10
    // may stand beside a discounted price of 0. A later 0 in a derived field then shows that
    // nothing was computed.
    void setLine(const Line &l)
    {
        TDADataTable &t = screen.lines;
        t.Edit();
        t.FieldByName(QStringLiteral("Qty")).SetValue(l.qty);
        t.FieldByName(QStringLiteral("Price")).SetValue(l.price);
        t.FieldByName(QStringLiteral("DiscRate")).SetValue(l.discRate);
        t.FieldByName(QStringLiteral("TaxRate")).SetValue(l.taxRate);
        t.FieldByName(QStringLiteral("DiscPrice")).SetValue(l.discPrice);
        t.FieldByName(QStringLiteral("TaxPrice")).SetValue(l.taxPrice);
        t.FieldByName(QStringLiteral("TotalMoney")).SetValue(l.totalMoney);
        // Tax has no member in Line and starts from 0, so an amount found there later comes from
        // the recalculation.
        t.FieldByName(QStringLiteral("Tax")).SetValue(0);
        // Posting makes these the stored values, which a refused edit is compared with. The line
        // is then put back into edit state, because type writes straight into the field.
        t.Post();
        t.Edit();
    }
    // The user types the value into the field; the form then recalculates.
    void type(const QString &field, const QVariant &value)
    {
        // The value is in the field before ReCalc looks at it, so a refusal has to take it out
        // again. The EqzAbort of a refusal passes through to the caller.
        screen.lines.FieldByName(field).SetValue(value);
        screen.recalc().ReCalc(screen.lines.FieldByName(field), screen.lines);
    }
    void expectLine(const Expected &e)
    {
        TDADataTable &t = screen.lines;
        EXPECT_EQ(text4(t, QStringLiteral("Price")), QLatin1StringView(e.price));
        EXPECT_EQ(text4(t, QStringLiteral("DiscRate")), QLatin1StringView(e.discRate));
        EXPECT_EQ(text4(t, QStringLiteral("DiscPrice")), QLatin1StringView(e.discPrice));
        EXPECT_EQ(text4(t, QStringLiteral("TaxRate")), QLatin1StringView(e.taxRate));
        EXPECT_EQ(text4(t, QStringLiteral("TaxPrice")), QLatin1StringView(e.taxPrice));
        EXPECT_EQ(text4(t, QStringLiteral("Tax")), QLatin1StringView(e.tax));
        EXPECT_EQ(text4(t, QStringLiteral("TotalMoney")), QLatin1StringView(e.totalMoney));
    }

    // GoogleTest builds a new fixture for each test, so switches and goods set on the screen do
    // not reach the next test. Cases looped over inside one test do share it.
    BillScreen screen;
};

TEST_F(BillRecalcTest, EditsRecomputeTheLineInExactDecimals)
{
    struct Case
    {
        const char *what;
        Line line;
        const char *field;
        double value;
        Expected expected;
        // The switches come last, so a case names them only up to the one it changes: a single
        // false hides the discount rate, while reaching disabled means spelling out the three
        // before it.
        bool discRateShown = true, taxRateShown = true, keepPrices = false, disabled = false;
    };
    // The first case in full: 10 × 90% is 9, 9 × 1.17 is 10.53, the tax is 3 × (10.53 − 9) = 4.59
    // and the total 3 × 10.53 = 31.59. A typed total runs backwards: 30 / 3 is 10 with tax, 10 /
    // 1.17 is 8.5470 without, and 85.47% of the price is expected as 85.5. With prices kept, a
    // typed price leaves the derived fields alone but a typed total is still spread; disabled
    // stops both.
    const Case cases[] = {
        {"a price with discount and tax", {3, 0, 90, 17}, "Price", 10,
         {"10.0000", "90.0000", "9.0000", "17.0000", "10.5300", "4.5900", "31.5900"}},
        {"a quantity", {0, 10, 90, 17}, "Qty", 5,
         {"10.0000", "90.0000", "9.0000", "17.0000", "10.5300", "7.6500", "52.6500"}},
        {"a discounted price on a line without price", {1, 0, 100, 0}, "DiscPrice", 9,
         {"9.0000", "100.0000", "9.0000", "0.0000", "9.0000", "0.0000", "9.0000"}},
        {"a discounted price of 0 without price", {1, 0, 80, 0}, "DiscPrice", 0,
         {"0.0000", "100.0000", "0.0000", "0.0000", "0.0000", "0.0000", "0.0000"}},
        {"a discounted price against a price", {2, 10, 100, 0}, "DiscPrice", 8.75,
         {"10.0000", "87.5000", "8.7500", "0.0000", "8.7500", "0.0000", "17.5000"}},
        {"a tax-inclusive price", {2, 10, 100, 17}, "TaxPrice", 11.7,
         {"10.0000", "100.0000", "10.0000", "17.0000", "11.7000", "3.4000", "23.4000"}},
        {"a discount rate", {2, 10, 100, 17}, "DiscRate", 85,
         {"10.0000", "85.0000", "8.5000", "17.0000", "9.9450", "2.8900", "19.8900"}},
        {"a tax rate", {2, 10, 90, 0}, "TaxRate", 13,
         {"10.0000", "90.0000", "9.0000", "13.0000", "10.1700", "2.3400", "20.3400"}},
        {"a total", {4, 0, 100, 0}, "TotalMoney", 100,
         {"25.0000", "100.0000", "25.0000", "0.0000", "25.0000", "0.0000", "100.0000"}},
        {"a total against a price", {3, 10, 100, 17}, "TotalMoney", 30,
         {"10.0000", "85.5000", "8.5470", "17.0000", "10.0000", "4.3590", "30.0000"}},
        // Halves round away from zero: 0.0001 × 50% is 0.00005.
        {"a half of the last decimal", {1, 0.0001, 100, 0}, "DiscRate", 50,
         {"0.0001", "50.0000", "0.0001", "0.0000", "0.0001", "0.0000", "0.0001"}},
        // Tax and total stay exact until the currency field takes them:
        // 3 × (1.1700 − 1.0000) is 0.51 where doubles give 0.5099999….
        {"a tax from exact prices", {3, 1, 100, 17}, "Price", 1,
         {"1.0000", "100.0000", "1.0000", "17.0000", "1.1700", "0.5100", "3.5100"}},
        {"a hidden discount rate is 100", {2, 10, 90, 17}, "DiscRate", 80,
         {"10.0000", "100.0000", "0.0000", "17.0000", "0.0000", "0.0000", "0.0000"}, false},
        {"a hidden tax rate is 0", {2, 10, 90, 17}, "TaxRate", 13,
         {"10.0000", "90.0000", "0.0000", "0.0000", "0.0000", "0.0000", "0.0000"}, true, false},
        {"a price with both rates hidden", {3, 0, 90, 17}, "Price", 10,
         {"10.0000", "100.0000", "10.0000", "0.0000", "10.0000", "0.0000", "30.0000"}, false, false},
        {"a tax-inclusive price with the discount hidden", {2, 10, 90, 17}, "TaxPrice", 11.7,
         {"10.0000", "100.0000", "10.0000", "17.0000", "11.7000", "3.4000", "23.4000"}, false},
        {"a price while prices are kept", {3, 0, 90, 17}, "Price", 10,
         {"10.0000", "90.0000", "0.0000", "17.0000", "0.0000", "0.0000", "0.0000"}, true, true, true},
        {"a total while prices are kept", {4, 0, 100, 0}, "TotalMoney", 100,
         {"25.0000", "100.0000", "25.0000", "0.0000", "25.0000", "0.0000", "100.0000"}, true, true, true},
        {"a price while disabled", {3, 0, 90, 17}, "Price", 10,
         {"10.0000", "90.0000", "0.0000", "17.0000", "0.0000", "0.0000", "0.0000"}, true, true, false, true},
        {"a total while disabled", {4, 0, 100, 0}, "TotalMoney", 100,
         {"0.0000", "100.0000", "0.0000", "0.0000", "0.0000", "0.0000", "100.0000"}, true, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setLine(c.line);
        // Both columns are set for each case, shown or hidden, so a column hidden by one case does
        // not stay hidden for the next.
        screen.form->ShowColumn(QStringLiteral("DiscRate"), c.discRateShown);
        screen.form->ShowColumn(QStringLiteral("TaxRate"), c.taxRateShown);
        screen.recalc().KeepPrices = c.keepPrices;
        screen.recalc().Disabled = c.disabled;
        type(QString::fromLatin1(c.field), c.value);
        expectLine(c.expected);
        // The user goes on typing in the same line, so the recalculation must not leave it in
        // browse state.
        EXPECT_EQ(screen.lines.State(), TDADatasetState::Edit);
        if (!c.keepPrices && !c.disabled) { // recalculated: posted, and in edit state again
            // Reads the total from the row by position instead of through the field. The 13
            // depends on the column order of the fixture's table and has to move if a column is
            // put in before the total.
            EXPECT_EQ(screen.lines.RowValues(0).value(13).value<TIBCDecimal>().Rescaled(4).ToString(),
                      QLatin1StringView(c.expected.totalMoney));
        }
        // The next case calls setLine before it sets its own switches, so both go back to false
        // here.
        screen.recalc().KeepPrices = false;
        screen.recalc().Disabled = false;
    }
}

TEST_F(BillRecalcTest, ALineTotalAboveTheLimitIsRefusedAndTheLineStays)
{
    // Exactly the limit is taken.
    setLine({1, 0, 100, 0});
    // 1 × 99999999999 without discount or tax meets the limit exactly, and no message box is
    // expected. The limit itself is therefore still allowed.
    type(QStringLiteral("Price"), 99999999999.0);
    EXPECT_EQ(text4(screen.lines, QStringLiteral("TotalMoney")), QStringLiteral("99999999999.0000"));

    struct Case
    {
        const char *what;
        Line line;
        const char *field;
        double value;
    };
    // Each case goes over by another route. The quantity gives 100000 × 1000000.01 = 100000001000,
    // the tax-inclusive price the same, and the discount rate 2000000 × 50.1% = 1002000, times
    // 100000 = 100200000000.
    for (const Case &c : {
             Case{"a price one cent above", {1, 0, 100, 0}, "Price", 99999999999.01},
             Case{"a quantity", {1, 1000000.01, 100, 0, 1000000.01, 1000000.01}, "Qty", 100000},
             Case{"a tax-inclusive price", {100000, 0, 100, 0}, "TaxPrice", 1000000.01},
             Case{"a discount rate", {100000, 2000000, 100, 0}, "DiscRate", 50.1},
             Case{"a total typed by hand", {1, 0, 100, 0}, "TotalMoney", 99999999999.01},
         }) {
        SCOPED_TRACE(c.what);
        setLine(c.line);
        // Taken after setLine and before the edit, so the whole row is compared and not just the
        // typed field.
        const QList<QVariant> before = screen.lines.RowValues(0);
        // The answer has to be waiting before type runs, because the refusal opens a modal message
        // box that would otherwise wait for a user.
        ModalAnswers modal({ModalAnswers::Button(0)});
        EXPECT_THROW(type(QString::fromLatin1(c.field), c.value), EqzAbort);
        EXPECT_EQ(modal.texts.size(), 1);
        EXPECT_EQ(modal.texts.value(0), QStringLiteral("小计金额超出系统允许范围!"));
        EXPECT_EQ(screen.lines.RowValues(0), before);
        // setLine left the line in edit state, so this refusal ends the edit. A price below the
        // minimum is handled differently and leaves the line in edit state.
        EXPECT_EQ(screen.lines.State(), TDADatasetState::Browse);
    }
}

TEST_F(BillRecalcTest, AFailedRuleTellsWhyAndGivesTheFieldBack)
{
    // A total without a quantity.
    setLine({0, 10, 100, 0, 10, 10, 7});
    {
        ModalAnswers modal({ModalAnswers::Button(0)});
        // The total would have to be divided by the quantity 0 to get a price. The stored 7 comes
        // back, and the focus goes to the quantity, which the user has to fill in first.
        EXPECT_THROW(type(QStringLiteral("TotalMoney"), 100), EqzAbort);
        EXPECT_EQ(modal.texts.size(), 1);
        EXPECT_EQ(modal.texts.value(0), QStringLiteral("请先录入数量！"));
    }
    EXPECT_EQ(text4(screen.lines, QStringLiteral("TotalMoney")), QStringLiteral("7.0000"));
    EXPECT_EQ(screen.form->FocusedField(), QStringLiteral("Qty"));

    // A tax rate of -100 or below would divide by zero.
    setLine({2, 10, 100, 5});
    // At -100 the factor 1 + rate / 100 is 0, at -150 it is -0.5. There is no setLine between the
    // two, so -150 is typed into the line as the first refusal left it, with the rate back at 5.
    for (double rate : {-100.0, -150.0}) {
        ModalAnswers modal({ModalAnswers::Button(0)});
        EXPECT_THROW(type(QStringLiteral("TaxRate"), rate), EqzAbort);
        EXPECT_EQ(modal.texts.size(), 1);
        EXPECT_EQ(modal.texts.value(0), QStringLiteral("税率必须大于-100！"));
        EXPECT_EQ(text4(screen.lines, QStringLiteral("TaxRate")), QStringLiteral("5.0000"));
    }
}

TEST_F(BillRecalcTest, APriceBelowTheMinimumIsRefusedForAUserWithoutThePermit)
{
    TqzGoodsInfo cola;
    // The id matches the goods of the line from SetUp; through it the recalculation finds the
    // minimum price. Adding the whole information puts the goods in the list without fetching
    // them.
    cola.id = 10701;
    cola.code = QStringLiteral("YL001");
    cola.name = QStringLiteral("可乐");
    cola.MinPrice = 2.2;
    screen.goods().AddGoods(cola);
    screen.handler.BillConfig->CheckMinSalePrice = true;
    setLine({1, 2.5, 100, 0, 2.5, 2.5, 2.5});

    struct Case
    {
        const char *field;
        double value;
        Line line;
        const char *message;
    };
    // All three end below 2.20: the price is typed as 2.00, the rate gives 2.5 × 80% = 2.00, and
    // the discounted price is 2.1. A typed price is reported as the sale price, the other two as
    // the discounted price.
    for (const Case &c : {
             Case{"Price", 2.00, {1, 2.5, 100, 0, 2.5, 2.5, 2.5}, "销售单价不能低于此商品的最低售价\"2.20\""},
             Case{"DiscRate", 80, {1, 2.5, 100, 0, 2.5, 2.5, 2.5}, "折后单价不能低于此商品的最低售价\"2.20\""},
             Case{"DiscPrice", 2.1, {1, 2.5, 100, 0, 2.5, 2.5, 2.5}, "折后单价不能低于此商品的最低售价\"2.20\""},
         }) {
        SCOPED_TRACE(c.field);
        setLine(c.line);
        // Focus is moved away first, so finding it on Price afterwards proves that the refusal put
        // it there and not the case before.
        screen.form->GetDetailView()->SetFocusedColumn(screen.form->GetGridColumn(QStringLiteral("Qty")));
        const QList<QVariant> before = screen.lines.RowValues(0);
        ModalAnswers modal({ModalAnswers::Button(0)});
        EXPECT_THROW(type(QString::fromLatin1(c.field), c.value), EqzAbort);
        EXPECT_EQ(modal.texts.size(), 1);
        EXPECT_EQ(modal.texts.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(screen.form->FocusedField(), QStringLiteral("Price"));
        EXPECT_EQ(screen.lines.RowValues(0), before);
        // The line stays open so that the user can type another price at once, although its values
        // are back to those before the edit.
        EXPECT_EQ(screen.lines.State(), TDADatasetState::Edit);
    }

    // At the minimum, or with prices kept, nothing is said.
    setLine({1, 2.5, 100, 0, 2.5, 2.5, 2.5});
    // 2.2 equals the minimum and passes: only a lower price is refused.
    type(QStringLiteral("Price"), 2.2);
    EXPECT_EQ(text4(screen.lines, QStringLiteral("Price")), QStringLiteral("2.2000"));
    // With prices kept, the minimum is not checked, so even 1 stays in the field. The switch can
    // be left on because the screen ends with the test.
    screen.recalc().KeepPrices = true;
    type(QStringLiteral("Price"), 1);
    EXPECT_EQ(text4(screen.lines, QStringLiteral("Price")), QStringLiteral("1.0000"));
}

TEST_F(BillRecalcTest, TheTotalOfALineComesFromItsStoredValues)
{
    setLine({3, 10, 90, 17});
    // CalcTotalMoney is a direct request and works although recalculation is disabled. It derives
    // the prices, tax and total from quantity 3, price 10 and the rates 90 and 17, and leaves the
    // switch as it found it.
    screen.recalc().Disabled = true;
    screen.recalc().CalcTotalMoney(screen.lines);
    EXPECT_TRUE(screen.recalc().Disabled);
    expectLine({"10.0000", "90.0000", "9.0000", "17.0000", "10.5300", "4.5900", "31.5900"});
}

class BillDataObjectTest : public ::testing::Test
{
protected:
    // Unlike the recalculation tests, these start without a prepared line; each appends the rows
    // it needs.
    BillScreen screen;
};

TEST_F(BillDataObjectTest, ANewLineTakesItsDefaultsAndTheBillsStoreHouses)
{
    // The header row and the bill id have to be in place before the line is appended, since the
    // line copies them at that moment. A header changed later is not what is checked here.
    screen.bill.Append();
    screen.bill.FieldByName(QStringLiteral("SRCSTOREHOUSE_ID")).SetValue(10301);
    screen.bill.FieldByName(QStringLiteral("DESTSTOREHOUSE_ID")).SetValue(0);
    screen.bill.Post();
    screen.handler.BillId = 777;

    screen.lines.Append();
    TDADataTable &l = screen.lines;
    // Append does more than open a new row: it fills in the defaults, posts the line and opens it
    // again, so the state is Edit and the row already counts.
    EXPECT_EQ(l.State(), TDADatasetState::Edit);
    EXPECT_EQ(l.RecordCount(), 1); // posted once already
    EXPECT_EQ(l.FieldByName(QStringLiteral("DISCRATE")).AsFloat(), 100);
    // text4 would return "null" for an unset field, so "0.0000" shows that the price holds a real
    // zero.
    EXPECT_EQ(text4(l, QStringLiteral("Price")), QStringLiteral("0.0000"));
    EXPECT_EQ(l.FieldByName(QStringLiteral("HelpQty")).Value(), QVariant(0.0));
    EXPECT_EQ(l.FieldByName(QStringLiteral("AREA")).Value(), QVariant(QString()));
    EXPECT_EQ(l.FieldByName(QStringLiteral("BATCH_CODE")).Value(), QVariant(QString()));
    EXPECT_EQ(l.FieldByName(QStringLiteral("FactoryId")).Value(), QVariant(qlonglong(0)));
    EXPECT_EQ(l.FieldByName(QStringLiteral("SrcStorehouse_Id")).AsLargeInt(), 10301);
    EXPECT_TRUE(l.FieldByName(QStringLiteral("DestStorehouse_Id")).IsNull()); // 0 is not copied
    EXPECT_TRUE(l.FieldByName(QStringLiteral("cd_")).AsDateTime().isValid());
    EXPECT_EQ(l.FieldByName(QStringLiteral("Bill_Id")).AsLargeInt(), 777);
    // Lines of goods bills get no id here.
    EXPECT_TRUE(l.FieldByName(QStringLiteral("id_")).IsNull());

    // The creation stamp stays, the modification stamp moves.
    const QDateTime created = QDateTime::currentDateTime().addDays(-1);
    // Both stamps are set back a day because a line posted right after its creation could carry
    // the same time in both, and the comparison below would then depend on the clock.
    l.FieldByName(QStringLiteral("cd_")).SetValue(created);
    l.FieldByName(QStringLiteral("md_")).SetValue(created);
    l.Post();
    EXPECT_EQ(l.FieldByName(QStringLiteral("cd_")).AsDateTime(), created);
    EXPECT_GT(l.FieldByName(QStringLiteral("md_")).AsDateTime(), created);
}

TEST_F(BillDataObjectTest, AnEmptyGoodsLineIsReplacedByTheNextOne)
{
    // The first line has no goods, so the second Append drops it and one row remains instead of
    // two.
    screen.lines.Append();
    screen.lines.Append();
    screen.lines.Post();
    EXPECT_EQ(screen.lines.RecordCount(), 1);
    screen.lines.Edit();
    screen.lines.FieldByName(QStringLiteral("Goods_Id")).SetValue(10701);
    // The goods id has not been posted yet. Append takes it into account and keeps the line, so
    // now there are two rows.
    screen.lines.Append();
    screen.lines.Post();
    EXPECT_EQ(screen.lines.RecordCount(), 2);
}

TEST_F(BillDataObjectTest, NoLineIsAddedToABillThatIsNotNormal)
{
    screen.lines.Append();
    // With goods the line is not an empty one, so the count of 1 below cannot come from the
    // replacement of empty lines.
    screen.lines.FieldByName(QStringLiteral("Goods_Id")).SetValue(10701);
    screen.lines.Post();
    screen.handler.BillStatus = bsAudited;
    EXPECT_THROW(screen.lines.Append(), EqzAbort);
    EXPECT_EQ(screen.lines.RecordCount(), 1);
    // The refusal leaves no half-made row behind: the table is back in browse state with the row
    // it had.
    EXPECT_EQ(screen.lines.State(), TDADatasetState::Browse);
}

TEST_F(BillDataObjectTest, ValuesOfNullFieldsReadByTheirType)
{
    screen.bill.Append();
    screen.bill.Post();
    TqzBillDataObject &d = screen.data();
    // GetBillValue turns a null number into 0 and a null text into an empty string, while a date
    // stays null. Code that must tell null from zero has to ask BillValueIsNull.
    EXPECT_EQ(d.GetBillValue(QStringLiteral("TotalMoney")), QVariant(0));
    EXPECT_EQ(d.GetBillValue(QStringLiteral("SRCSTOREHOUSE_ID")), QVariant(0));
    EXPECT_EQ(d.GetBillValue(QStringLiteral("Remark")), QVariant(QString()));
    EXPECT_TRUE(d.GetBillValue(QStringLiteral("BillDate")).isNull());
    EXPECT_TRUE(d.BillValueIsNull(QStringLiteral("Remark")));
    // Setting a value puts the table into edit state.
    d.SetBillValue(QStringLiteral("Mission"), QStringLiteral("  送货  "));
    EXPECT_TRUE(d.BillInEdit());
    d.PostBillDataSet();
    // Surrounding blanks are gone once the value is posted.
    EXPECT_EQ(d.GetBillValue(QStringLiteral("Mission")), QVariant(QStringLiteral("送货")));
    // An unknown field name throws and is not answered like a null field.
    EXPECT_THROW(d.GetBillValue(QStringLiteral("Nope")), EDAException);
}

TEST_F(BillDataObjectTest, ABillIsModifiedAsTheUserWouldExpect)
{
    TqzBillDataObject &d = screen.data();
    TDADataTable serials(QStringLiteral("SequenceDetail"));
    serials.SetFieldDefs({{QStringLiteral("id_"), TDADataType::LargeInt}});
    serials.Open();

    // A new bill with its header defaults only.
    screen.handler.NewBillPending = true;
    // The header now holds a posted change, yet a pending new bill with nothing else counts as
    // unmodified, so closing it need not ask the user.
    d.SetBillValue(QStringLiteral("Remark"), QStringLiteral("默认"));
    d.PostBillDataSet();
    EXPECT_FALSE(d.GetModified());
    // One line.
    screen.lines.Append();
    screen.lines.FieldByName(QStringLiteral("Goods_Id")).SetValue(10701);
    screen.lines.Post();
    EXPECT_TRUE(d.GetModified());
    EXPECT_TRUE(d.GetDetailDataSetAccessor()->Modified());

    // The bill opened (its changes applied): unchanged until something
    // changes, serial numbers alone included.
    screen.handler.NewBillPending = false;
    // MergeDelta drops the recorded changes and keeps the rows, which puts the tables in the state
    // of a bill just opened.
    screen.bill.MergeDelta();
    screen.lines.MergeDelta();
    d.SetSequenceDetailDataSet(&serials);
    EXPECT_FALSE(d.GetModified());
    // Neither the header nor the lines change here; the serial number table alone makes the bill
    // modified, and merging it makes the bill unmodified again.
    serials.Append();
    serials.FieldByName(QStringLiteral("id_")).SetValue(1);
    serials.Post();
    EXPECT_TRUE(d.GetModified());
    serials.MergeDelta();
    EXPECT_FALSE(d.GetModified());
    d.SetDetailValue(QStringLiteral("Qty"), 2);
    EXPECT_TRUE(d.GetModified()); // unposted
    // Posting does not make the bill unmodified: the change moves from the open row into the delta
    // and counts until it is merged.
    d.PostDetailDataSet();
    EXPECT_TRUE(d.GetModified());
    screen.lines.MergeDelta();
    d.SetBillValue(QStringLiteral("Remark"), QStringLiteral("改"));
    EXPECT_TRUE(d.GetModified());
    EXPECT_TRUE(d.GetBillDataSetAccessor()->Modified());
}

TEST_F(BillDataObjectTest, AccessorsReachTheCommonColumnsByKindAndIndex)
{
    screen.lines.Append();
    TqzDetailDataSetAccessor *line = screen.data().GetDetailDataSetAccessor();
    // The accessor has a setter per kind, and the index counts within that kind. The plain column
    // names below confirm which field was reached.
    line->SetLargeIntValue(qzDetailField::GoodsId, 10701);
    line->SetDoubleValue(qzDetailField::Qty, 3);
    line->SetCurrencyValue(qzDetailField::Price, 2.5);
    EXPECT_EQ(screen.lines.FieldByName(QStringLiteral("Goods_Id")).AsLargeInt(), 10701);
    EXPECT_EQ(line->GetDoubleValue(qzDetailField::Qty), 3);
    EXPECT_EQ(line->GetCurrencyValue(qzDetailField::Price), 2.5);
    EXPECT_EQ(line->FieldName(bfkCurrency, 11), QStringLiteral("detailSum"));
    EXPECT_TRUE(line->GetValue(3).isNull());
    EXPECT_EQ(line->GetValue(0), screen.lines.FieldByName(QStringLiteral("id_")).Value());

    // (kind, index) pairs without a name.
    struct Case
    {
        TqzBillFieldKind kind;
        int index;
    };
    // Each kind has its own range of indexes, so a number valid for one may have no name in
    // another: currency 11 is detailSum, while double 9 is nothing. A negative index is refused
    // the same way.
    for (const Case &c : {Case{bfkString, 9}, Case{bfkDouble, 9}, Case{bfkInteger, 6}, Case{bfkLargeInt, 13},
                          Case{bfkCurrency, 49}, Case{bfkCurrency, 50}, Case{bfkLargeInt, -1}}) {
        SCOPED_TRACE(testing::Message() << c.kind << ", " << c.index);
        // Caught by hand because the message is compared too, which EXPECT_THROW does not do.
        // ADD_FAILURE records a missing exception and lets the loop go on.
        try {
            line->FieldName(c.kind, c.index);
            ADD_FAILURE() << "no failure";
        } catch (const EqzError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("字段不存在！"));
        }
    }
    EXPECT_THROW(line->GetStringValue(9), EqzError);
    EXPECT_THROW(line->SetDoubleValue(9, 1), EqzError);
    // A row is there before the read, so the failure comes from the index and not from an empty
    // table.
    screen.bill.Append();
    EXPECT_THROW(screen.data().GetBillDataSetAccessor()->GetDoubleValue(2), EqzError);
    TqzExtraDataSetAccessor extra(&screen.data());
    EXPECT_THROW(extra.GetLargeIntValue(0), EqzError);
    EXPECT_FALSE(extra.Modified());

    // Delete only deletes from an open table with rows.
    screen.lines.Post();
    // The first call removes the one row; the second finds none and must return without throwing.
    line->Delete();
    EXPECT_EQ(screen.lines.RecordCount(), 0);
    line->Delete();
}

TEST_F(BillDataObjectTest, AHelperWritesOnlyIntoALineBeingEdited)
{
    screen.lines.Append();
    screen.lines.Post();
    // The line was posted and is in browse state. The helper refuses to open it, whereas the data
    // object's SetDetailValue puts it into edit state itself.
    EXPECT_THROW(screen.recalc().SetDetailValue(QStringLiteral("Qty"), 2), EDAException);
    screen.data().SetDetailValue(QStringLiteral("Qty"), 2);
    EXPECT_EQ(screen.recalc().GetFieldValue(QStringLiteral("Qty"), 0), QVariant(2.0));
    // The second argument is what a null field answers: the tax-inclusive price is unset and gives
    // 7, while the quantity above gives its own 2 and not the 0.
    EXPECT_EQ(screen.recalc().GetFieldValue(QStringLiteral("TaxPrice"), 7), QVariant(7));
    // Restoring goes back to the value before the edit. The quantity was never posted with a
    // value, so that is null and not 0.
    screen.recalc().RestoreFieldValue(QStringLiteral("Qty"));
    EXPECT_TRUE(screen.lines.FieldByName(QStringLiteral("Qty")).IsNull());
}

TEST(BillGoodsListTest, KeepsEachGoodsOnceAndFindsThemByTheirTexts)
{
    BillScreen screen;
    TqzBillGoodsList &list = screen.goods();
    TqzGoodsInfo cola;
    cola.id = 10701;
    cola.code = QStringLiteral("YL001");
    cola.name = QStringLiteral("可乐");
    cola.barcode = QStringLiteral("6901234560017");
    cola.SalePrice = 3;
    cola.PromotionPrice = 2.8;
    list.AddGoods(cola);
    // The list keeps its own copy: neither changing the local object nor adding it again under the
    // same id alters the listed name.
    cola.name = QStringLiteral("changed");
    list.AddGoods(cola); // listed: no second item
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.FindGoods(10701)->name, QStringLiteral("可乐"));
    EXPECT_EQ(list.FindGoods(10701)->SalePrice, 3); // the whole information
    // The code is found regardless of case; a text that matches nothing answers -1.
    EXPECT_EQ(list.GetGoodsIdByCode(QStringLiteral("yl001")), 10701);
    EXPECT_EQ(list.GetGoodsIdByBarCode(QStringLiteral("6901234560017")), 10701);
    EXPECT_EQ(list.GetGoodsIdByName(QStringLiteral("可乐")), 10701);
    EXPECT_EQ(list.GetGoodsIdByCode(QStringLiteral("YL002")), -1);

    TqzGoodsSaleInfo *sale = list.AddGoodsSaleInfo(cola, 2, 3);
    EXPECT_EQ(sale->GoodsId, 10701);
    EXPECT_EQ(sale->PromotionPrice, QVariant(2.8));
    EXPECT_EQ(sale->SelectedPricePriority, 2);
    // The goods already has a sale item, so the same object comes back and the new arguments do
    // not make a second one.
    EXPECT_EQ(list.AddGoodsSaleInfo(cola, 9, 9), sale);

    TqzGoodsInfo water;
    water.id = 10711;
    list.AddGoods(water);
    list.RemoveGoods(10711); // no sale item: the goods item alone
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_NE(list.FindGoodsSaleInfo(10701), nullptr);
    // Removing goods takes their sale item along. Removing the water above left this one alone.
    list.RemoveGoods(10701);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.FindGoodsSaleInfo(10701), nullptr);

    // The current line's goods.
    list.AddGoods(cola);
    screen.lines.Append();
    // A new line has no goods id yet and answers null. Once the id is in the field, the goods are
    // found even before the line is posted.
    EXPECT_EQ(list.CurGoodsInfo(), nullptr);
    screen.lines.FieldByName(QStringLiteral("Goods_Id")).SetValue(10701);
    EXPECT_EQ(list.CurGoodsInfo(), list.FindGoods(10701));

    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    // The count of 1 comes from Clear alone; the two RemoveGoods calls before it did not clear the
    // form's units.
    EXPECT_EQ(screen.form->unitsCleared, 1);
    EXPECT_THROW(list.GetGoods(0), EqzError);
}

TEST(BillConfigurationTest, BillTypesAndNumbersFollowTheSettings)
{
    BillScreen screen;
    TqzBillConfiguration &config = *screen.handler.BillConfig;
    // Codes are compared as whole words without regard to case, and a list matches if one of its
    // entries does. "Sales" fails because a common beginning is not enough.
    EXPECT_TRUE(config.IsBillType(QStringLiteral("sale")));
    EXPECT_TRUE(config.IsBillType(QStringList{QStringLiteral("Purchase"), QStringLiteral("SALE")}));
    EXPECT_FALSE(config.IsBillType(QStringLiteral("Sales")));

    struct Case
    {
        bool afterPost;
        const char *type;
        bool afterSave;
    };
    // GetNewBillCodeAfterPost follows the setting as it is. GetNewBillCodeAfterSave is its
    // opposite for a sale, but true for the two opening types even when the setting is on.
    for (const Case &c : {Case{true, "Sale", false}, Case{true, "IniGoodsStock", true}, Case{true, "iniangencyout", true},
                          Case{false, "Sale", true}, Case{false, "IniGoodsStock", true}}) {
        SCOPED_TRACE(c.type);
        ClientConfig()->NewBillNumberAfterPost = c.afterPost;
        config.BillTypeCode = QString::fromLatin1(c.type);
        EXPECT_EQ(config.GetNewBillCodeAfterSave(), c.afterSave);
        EXPECT_EQ(config.GetNewBillCodeAfterPost(), c.afterPost);
    }
    // The setting belongs to ClientConfig() and not to this screen, so it is put back for whatever
    // runs later.
    ClientConfig()->NewBillNumberAfterPost = false;

    ClientConfig()->CanMultiInfo = true;
    // The bill's own flag is off, so the true answer for a sale comes from the client's setting.
    // For StockCheck the same setting is not enough.
    config.CanMultiInfo = false;
    config.BillTypeCode = QStringLiteral("StockCheck");
    EXPECT_FALSE(config.GetCanMultiInfo());
    config.BillTypeCode = QStringLiteral("Sale");
    EXPECT_TRUE(config.GetCanMultiInfo());
    // The flags nobody set are off.
    EXPECT_FALSE(config.SelfCalcTotal || config.LockUnit || config.OutGoodsDetail || config.DetailRequired ||
                 config.HasMission || config.ShowPartnerAccount);
    // These two do not start at zero or off, unlike the flags above.
    EXPECT_TRUE(config.CheckMinDiscount);
    EXPECT_EQ(config.DefaultQty, 1.0);
}

} // namespace
