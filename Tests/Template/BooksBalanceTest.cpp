// The figures an accountant computes by hand for the cases where the books
// once went wrong: price differences of purchase returns, line tax,
// receipts into negative stock under every cost method, the cent of goods
// taken beyond the stock, red word of a red-word copy, layers of goods at
// the moving average after red words, closings carrying net balances and
// closing income to 本年利润, the cost before posting with opening stock
// that has no layer, the stock's money answered with the stock, and the
// bill counts of the sales reports. Each test's books are checked for
// their invariants as well (PostingFixture).

#include "PostingFixture.h"

#include <QtCore/QSet>

#include <tuple>
#include <vector>

namespace {

constexpr qint64 kCarrier = 10802; // a second supplier carries the freight

} // namespace

class BooksBalanceTest : public PostingFixture
{
protected:
    // The goods' cost method (0 first in first out, 1 last in first out,
    // 2 moving average, 3 by batch).
    void costMethod(qint64 goods, int method)
    {
        exec(QStringLiteral("update goods set costecc = ? where id_ = ?"), {method, goods});
    }
    // A line with tax: quantity at the price before tax, the rate in
    // percent; the line's money is with tax, as the bill form totals it.
    void taxedLine(qint64 id, qint64 billId, qint64 goods, double qty, double price, double rate, int inOut)
    {
        const double taxPrice = std::round(price * (100 + rate) * 100) / 10000;
        line(id, billId, goods, qty, price, inOut);
        exec(QStringLiteral("update billdetail set taxrate = ?, taxprice = ?, tax = ?, totalmoney = ? where id_ = ?"),
             {rate, taxPrice, (taxPrice - price) * qty, taxPrice * qty, id});
    }
    double account(const QString &code, const char *column)
    {
        return value(QStringLiteral("select coalesce(%1, 0) from account where code_ = ? and shop_id = 2")
                         .arg(QLatin1String(column)),
                     {code})
            .toDouble();
    }
    double layerQty(qint64 goods, qint64 store = kMainStore)
    {
        return value(QStringLiteral("select coalesce(sum(qty), 0) from stock_batch where goodsid = ? "
                                    "and storehouse_id = ? and holdsgoods = 1"),
                     {goods, store})
            .toDouble();
    }
    // Bill 1 buys 100 tissues at 1.00, bill 2 sells 40 of them for 120.00,
    // both posted.
    void buyAndSellTissues()
    {
        bill(1, kPurchase, daysAgo(3), kVendor, 100);
        line(11, 1, kTissue, 100, 1.0, 1);
        ASSERT_EQ(post(1), QString());
        bill(2, kSale, daysAgo(2), kCustomer, 120);
        line(21, 2, kTissue, 40, 3.0, -1);
        ASSERT_EQ(post(2), QString());
    }
    double layerMoney(qint64 goods, qint64 store = kMainStore)
    {
        return value(QStringLiteral("select coalesce(sum(costsum), 0) from stock_batch where goodsid = ? "
                                    "and storehouse_id = ? and holdsgoods = 1"),
                     {goods, store})
            .toDouble();
    }
};

// Ten units bought at 2.00 go back to the vendor at 2.50: the payable goes
// down by the money, the stock by the cost, and the 5.00 more than they
// cost lowers the cost of sales.
TEST_F(BooksBalanceTest, PurchaseReturnAboveCostBooksTheDifferenceToCostOfSales)
{
    costMethod(kWater, 1);
    bill(1, kPurchase, daysAgo(2), kVendor, 20);
    line(11, 1, kWater, 10, 2.0, 1);
    ASSERT_EQ(post(1), QString());
    bill(2, kPurchaseReturn, daysAgo(1), kVendor, 25);
    line(21, 2, kWater, 10, 2.5, -1);
    ASSERT_EQ(post(2), QString());

    const QMap<QString, double> books = credences(2);
    EXPECT_NEAR(books.value(QStringLiteral("2121")), 25.00, 1e-9);
    EXPECT_NEAR(books.value(QStringLiteral("1243")), -20.00, 1e-9);
    EXPECT_NEAR(books.value(QStringLiteral("5401")), -5.00, 1e-9);
    EXPECT_NEAR(payable(kVendor), 20 - 25, 1e-9);

    // Returned below cost, the difference raises the cost of sales.
    bill(3, kPurchase, daysAgo(1), kVendor, 30);
    line(31, 3, kWater, 10, 3.0, 1);
    ASSERT_EQ(post(3), QString());
    bill(4, kPurchaseReturn, daysAgo(0), kVendor, 28);
    line(41, 4, kWater, 10, 2.8, -1);
    ASSERT_EQ(post(4), QString());
    EXPECT_NEAR(credences(4).value(QStringLiteral("5401")), 2.00, 1e-9);
}

// Tax of 13 % on the lines: input tax of a purchase on the debit side of
// 2171 beside the goods at their price; output tax of a sale on its credit
// side, the income without it; a red word takes both back.
TEST_F(BooksBalanceTest, LineTaxGoesToTaxPayable)
{
    bill(1, kPurchase, daysAgo(2), kVendor, 11.30);
    taxedLine(11, 1, kTissue, 10, 1.00, 13, 1);
    ASSERT_EQ(post(1), QString());
    QMap<QString, double> books = credences(1);
    EXPECT_NEAR(books.value(QStringLiteral("1243")), 10.00, 1e-9);
    EXPECT_NEAR(books.value(QStringLiteral("2171")), 1.30, 1e-9);
    EXPECT_NEAR(books.value(QStringLiteral("2121")), -11.30, 1e-9);

    bill(2, kSale, daysAgo(1), kCustomer, 16.95);
    taxedLine(21, 2, kTissue, 5, 3.00, 13, -1);
    ASSERT_EQ(post(2), QString());
    books = credences(2);
    EXPECT_NEAR(books.value(QStringLiteral("5101")), -15.00, 1e-9);
    EXPECT_NEAR(books.value(QStringLiteral("2171")), -1.95, 1e-9);
    EXPECT_NEAR(books.value(QStringLiteral("1131")), 16.95, 1e-9);
    EXPECT_NEAR(books.value(QStringLiteral("5401")), 5.00, 1e-9);
    EXPECT_NEAR(books.value(QStringLiteral("1243")), -5.00, 1e-9);
    EXPECT_NEAR(remain(QStringLiteral("2171")), 1.95 - 1.30, 1e-9);

    redWordCopy(2, 3);
    ASSERT_EQ(post(3, 1), QString());
    EXPECT_NEAR(remain(QStringLiteral("2171")), -1.30, 1e-9);
    EXPECT_NEAR(remain(QStringLiteral("5101")), 0, 1e-9);
}

// Tax on the lines of agency settlements and price protections: 10 units
// at 1.20 + 13 % = 13.56 (tax 1.56). Goods received to sell, settled with
// their owner, cost 5401 the money less tax beyond their agency cost; goods
// given to sell, settled, are income without the tax; a vendor's price
// protection lowers the cost of sales and takes the input tax back, a
// customer's lowers the income and gives the output tax back. Red word
// takes every line back.
TEST_F(BooksBalanceTest, AgencySettlementsAndPriceProtectionsBookTheirTax)
{
    constexpr qint64 kAgencyIn = 1680, kAgencyInConfirm = 1684, kAgencyOut = 1686, kAgencyOutConfirm = 1688;
    // 10 received to sell at 1.00; 10 of 20 bought at 1.00 given to sell at 3.00.
    bill(1, kAgencyIn, daysAgo(3), kVendor, 10);
    line(11, 1, kTissue, 10, 1.00, 1);
    ASSERT_EQ(post(1), QString());
    bill(2, kPurchase, daysAgo(3), kVendor, 20);
    line(21, 2, kTissue, 20, 1.00, 1);
    ASSERT_EQ(post(2), QString());
    bill(3, kAgencyOut, daysAgo(2), kCustomer, 30);
    line(31, 3, kTissue, 10, 3.00, -1);
    ASSERT_EQ(post(3), QString());

    struct Case {
        const char *name;
        qint64 type;
        qint64 partner;
        double price;
        int inOut;
        QMap<QString, double> credences; // debit less credit
    };
    const QList<Case> cases{
        {"goods received to sell, settled", kAgencyInConfirm, kVendor, 1.20, 1,
         {{QStringLiteral("2314"), 10.00}, {QStringLiteral("5401"), 12.00 - 10.00}, {QStringLiteral("2171"), 1.56},
          {QStringLiteral("2121"), -13.56}}},
        {"goods given to sell, settled", kAgencyOutConfirm, kCustomer, 1.20, -1,
         {{QStringLiteral("5101"), -12.00}, {QStringLiteral("2171"), -1.56}, {QStringLiteral("1131"), 13.56},
          {QStringLiteral("5401"), 10.00}, {QStringLiteral("1251"), -10.00}}},
        {"the vendor's price protection", kPurchasePriceProtect, kVendor, 1.20, 0,
         {{QStringLiteral("5401"), -12.00}, {QStringLiteral("2171"), -1.56}, {QStringLiteral("2121"), 13.56}}},
        {"a customer's price protection", kSalePriceProtect, kCustomer, 1.20, 0,
         {{QStringLiteral("5101"), 12.00}, {QStringLiteral("2171"), 1.56}, {QStringLiteral("1131"), -13.56}}},
    };
    qint64 id = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const double taxBefore = remain(QStringLiteral("2171"));
        const qint64 billId = ++id;
        bill(billId, c.type, daysAgo(1), c.partner, 13.56);
        taxedLine(++id, billId, kTissue, 10, c.price, 13, c.inOut);
        ASSERT_EQ(post(billId), QString());
        EXPECT_EQ(credences(billId), c.credences);
        // 应交税金 is a liability: its balance is on the credit side.
        EXPECT_NEAR(remain(QStringLiteral("2171")) - taxBefore, -c.credences.value(QStringLiteral("2171")), 1e-9);

        redWordCopy(billId, ++id);
        ASSERT_EQ(post(id, 1), QString());
        for (const QString &code : c.credences.keys())
            EXPECT_NEAR(credences(id).value(code), -c.credences.value(code), 1e-9) << code.toStdString();
        EXPECT_NEAR(remain(QStringLiteral("2171")), taxBefore, 1e-9);
    }
}

// Freight of a purchase owed to its carrier joins the goods' cost; freight
// of a sale is a selling expense owed to the carrier.
TEST_F(BooksBalanceTest, FreightIsOwedToTheCarrier)
{
    bill(1, kPurchase, daysAgo(1), kVendor, 10);
    line(11, 1, kTissue, 10, 1.0, 1);
    exec(QStringLiteral("update bill set totalmoney1 = 1.50, vendor_id = ? where id_ = 1"), {kCarrier});
    exec(QStringLiteral("update billdetail set totalmoney3 = 1.50 where id_ = 11"));
    ASSERT_EQ(post(1), QString());
    QMap<QString, double> books = credences(1);
    EXPECT_NEAR(books.value(QStringLiteral("1243")), 11.50, 1e-9);
    EXPECT_NEAR(books.value(QStringLiteral("2121")), -11.50, 1e-9);
    EXPECT_NEAR(payable(kVendor), 10, 1e-9);
    EXPECT_NEAR(payable(kCarrier), 1.50, 1e-9);
    EXPECT_NEAR(stock(kTissue).cost, 11.50, 1e-9);

    bill(2, kSale, daysAgo(0), kCustomer, 30);
    line(21, 2, kTissue, 10, 3.0, -1);
    exec(QStringLiteral("update bill set totalmoney1 = 2.00, vendor_id = ? where id_ = 2"), {kCarrier});
    ASSERT_EQ(post(2), QString());
    books = credences(2);
    EXPECT_NEAR(books.value(QStringLiteral("550101")), 2.00, 1e-9); // 运输费 under 营业费用
    EXPECT_NEAR(books.value(QStringLiteral("2121")), -2.00, 1e-9);
    EXPECT_NEAR(payable(kCarrier), 3.50, 1e-9);

    redWordCopy(2, 3);
    ASSERT_EQ(post(3, 1), QString());
    EXPECT_NEAR(payable(kCarrier), 1.50, 1e-9);
}

// Buy 10 @ 1.00, sell 15, buy 10 @ 1.20, buy 10 @ 2.00, sell 15: all that
// was bought (42.00) is sold, whatever the cost method. The five units the
// first sale took beyond the stock left at 1.00 each; the purchase that
// fills them pays 1.20 each, so 1.00 more goes to the cost of sales, and
// only its other five units make a layer.
TEST_F(BooksBalanceTest, ReceiptsFillNegativeStockBeforeTheyMakeALayer)
{
    struct Step {
        int method;
        double costOfSales, stockQty, stockMoney;
    };
    // Hand figures after the last sale: cost of sales 15 + 1 + 26.
    const Step methods[] = {{0, 42.00, 0, 0}, {1, 42.00, 0, 0}, {2, 42.00, 0, 0}};
    for (const Step &m : methods) {
        SCOPED_TRACE(m.method);
        db().Rollback();
        db().StartTransaction();
        costMethod(kTissue, m.method);
        const double before = remain(QStringLiteral("5401"));
        bill(1, kPurchase, daysAgo(5), kVendor, 10);
        line(11, 1, kTissue, 10, 1.0, 1);
        ASSERT_EQ(post(1), QString());
        bill(2, kSale, daysAgo(4), kCustomer, 45);
        line(21, 2, kTissue, 15, 3.0, -1);
        ASSERT_EQ(post(2), QString());
        EXPECT_NEAR(stock(kTissue).qty, -5, 1e-9);
        EXPECT_NEAR(stock(kTissue).cost, -5.00, 1e-9);
        bill(3, kPurchase, daysAgo(3), kVendor, 12);
        line(31, 3, kTissue, 10, 1.2, 1);
        ASSERT_EQ(post(3), QString());
        EXPECT_NEAR(stock(kTissue).qty, 5, 1e-9);
        EXPECT_NEAR(stock(kTissue).cost, 6.00, 1e-9);
        EXPECT_NEAR(layerQty(kTissue), 5, 1e-9);
        EXPECT_NEAR(layerMoney(kTissue), 6.00, 1e-9);
        EXPECT_NEAR(credences(3).value(QStringLiteral("5401")), 1.00, 1e-9);
        bill(4, kPurchase, daysAgo(2), kVendor, 20);
        line(41, 4, kTissue, 10, 2.0, 1);
        ASSERT_EQ(post(4), QString());
        bill(5, kSale, daysAgo(1), kCustomer, 45);
        line(51, 5, kTissue, 15, 3.0, -1);
        ASSERT_EQ(post(5), QString());
        EXPECT_NEAR(costOfLines(5), 26.00, 1e-9);
        EXPECT_NEAR(remain(QStringLiteral("5401")) - before, m.costOfSales, 1e-9);
        EXPECT_NEAR(stock(kTissue).qty, m.stockQty, 1e-9);
        EXPECT_NEAR(stock(kTissue).cost, m.stockMoney, 1e-9);
        EXPECT_NEAR(layerQty(kTissue), 0, 1e-9);
        TestSupport::ExpectSoundBooks(db());
    }
}

// At the moving average: 5 units short at 1.00, then 10 bought at 1.20
// leave 5 units worth 6.00; the 1.00 is cost of sales. Red-wording the
// purchase makes the stock short again at what it was.
TEST_F(BooksBalanceTest, AverageReceiptIntoNegativeStockAndItsRedWord)
{
    costMethod(kTissue, 2);
    bill(1, kPurchase, daysAgo(3), kVendor, 5);
    line(11, 1, kTissue, 5, 1.0, 1);
    ASSERT_EQ(post(1), QString());
    bill(2, kSale, daysAgo(2), kCustomer, 30);
    line(21, 2, kTissue, 10, 3.0, -1);
    ASSERT_EQ(post(2), QString());
    bill(3, kPurchase, daysAgo(1), kVendor, 12);
    line(31, 3, kTissue, 10, 1.2, 1);
    ASSERT_EQ(post(3), QString());
    EXPECT_NEAR(stock(kTissue).qty, 5, 1e-9);
    EXPECT_NEAR(stock(kTissue).cost, 6.00, 1e-9);
    EXPECT_NEAR(credences(3).value(QStringLiteral("5401")), 1.00, 1e-9);

    redWordCopy(3, 4);
    ASSERT_EQ(post(4, 1), QString());
    EXPECT_NEAR(stock(kTissue).qty, -5, 1e-9);
    EXPECT_NEAR(stock(kTissue).cost, -5.00, 1e-9);
    EXPECT_NEAR(credences(4).value(QStringLiteral("5401")), -1.00, 1e-9);
}

// Goods taken beyond the stock leave at the latest cost price, to the cent
// as an accountant rounds it: 2 bought for 2.07 (1.035 each) and sold, one
// more sold costs 1 x 1.035 = 1.04 (its double lies a little below 1.035,
// which a plain floor(x * 100 + 0.5) would make 1.03).
TEST_F(BooksBalanceTest, GoodsBeyondTheStockCostTheLatestPriceToTheCent)
{
    for (int method : {0, 1, 2}) {
        SCOPED_TRACE(method);
        db().Rollback();
        db().StartTransaction();
        costMethod(kTissue, method);
        bill(1, kPurchase, daysAgo(3), kVendor, 2.07);
        line(11, 1, kTissue, 2, 1.035, 1);
        ASSERT_EQ(post(1), QString());
        bill(2, kSale, daysAgo(2), kCustomer, 6);
        line(21, 2, kTissue, 2, 3.0, -1);
        ASSERT_EQ(post(2), QString());
        EXPECT_NEAR(costOfLines(2), 2.07, 1e-9);
        bill(3, kSale, daysAgo(1), kCustomer, 3);
        line(31, 3, kTissue, 1, 3.0, -1);
        ASSERT_EQ(post(3), QString());
        EXPECT_NEAR(costOfLines(3), 1.04, 1e-9);
        EXPECT_NEAR(credences(3).value(QStringLiteral("5401")), 1.04, 1e-9);
        EXPECT_NEAR(stock(kTissue).qty, -1, 1e-9);
        EXPECT_NEAR(stock(kTissue).cost, -1.04, 1e-9);
        TestSupport::ExpectSoundBooks(db());
    }
}

// Money is rounded to the cent at a half away from zero, on the exact
// decimal figure, whichever cost method the price arises in: 3 x 1.035 =
// 3.105 costs 3.11 (the double of 1.035 lies a little below it, and made
// 3.10), and 172.42 / 148 = 1.165 costs 1.17. Each case buys 抽纸 into the
// empty main store, then sells: first `soldBefore` units, then `sold`
// units at the cost below; the stock keeps what was bought less both.
TEST_F(BooksBalanceTest, CostsRoundHalfAwayFromZeroOnTheExactFigure)
{
    struct Purchase {
        double qty, price, money;
    };
    struct Case {
        const char *what;
        int method;
        std::vector<Purchase> bought;
        double soldBefore, sold, cost;
    };
    const Case cases[] = {
        // 10 @ 1.00 + 10 @ 1.07 = 20.70 for 20: 1.035 each.
        {"average of two receipts", 2, {{10, 1.00, 10.00}, {10, 1.07, 10.70}}, 0, 3, 3.11},
        // A layer of 10 @ 1.035 = 10.35 gives up 3: 3 x 10.35 / 10.
        {"first in first out, a layer at 1.035", 0, {{10, 1.035, 10.35}}, 0, 3, 3.11},
        {"last in first out, a layer at 1.035", 1, {{10, 1.035, 10.35}}, 0, 3, 3.11},
        // 2 @ 1.035 = 2.07 sold, then 3 beyond the stock at the latest
        // cost price 1.035.
        {"first in first out, beyond the stock", 0, {{2, 1.035, 2.07}}, 2, 3, 3.11},
        {"last in first out, beyond the stock", 1, {{2, 1.035, 2.07}}, 2, 3, 3.11},
        {"average, beyond the stock", 2, {{2, 1.035, 2.07}}, 2, 3, 3.11},
        // 148 for 172.42 (1.165 each), one sold: 172.42 / 148 = 1.165.
        {"average, a half cent from a division", 2, {{148, 1.165, 172.42}}, 0, 1, 1.17},
        {"first in first out, a half cent from a division", 0, {{148, 1.165, 172.42}}, 0, 1, 1.17},
        // A purchase of 3 @ 1.035 costs 3.105, booked 3.11; all of it sold.
        {"a receipt of 3 x 1.035", 0, {{3, 1.035, 3.11}}, 0, 3, 3.11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        db().Rollback();
        db().StartTransaction();
        costMethod(kTissue, c.method);
        qint64 id = 1;
        double money = 0, qty = 0;
        for (const Purchase &p : c.bought) {
            bill(id, kPurchase, daysAgo(10), kVendor, p.money);
            line(id * 10 + 1, id, kTissue, p.qty, p.price, 1);
            ASSERT_EQ(post(id), QString());
            EXPECT_NEAR(credences(id).value(QStringLiteral("1243")), p.money, 1e-9);
            money += p.money;
            qty += p.qty;
            ++id;
        }
        double before = 0;
        if (c.soldBefore > 0) {
            bill(id, kSale, daysAgo(5), kCustomer, 3 * c.soldBefore);
            line(id * 10 + 1, id, kTissue, c.soldBefore, 3.0, -1);
            ASSERT_EQ(post(id), QString());
            before = costOfLines(id);
            ++id;
        }
        bill(id, kSale, daysAgo(1), kCustomer, 3 * c.sold);
        line(id * 10 + 1, id, kTissue, c.sold, 3.0, -1);
        ASSERT_EQ(post(id), QString());
        EXPECT_NEAR(costOfLines(id), c.cost, 1e-9);
        EXPECT_NEAR(credences(id).value(QStringLiteral("5401")), c.cost, 1e-9);
        EXPECT_NEAR(stock(kTissue).qty, qty - c.soldBefore - c.sold, 1e-9);
        EXPECT_NEAR(stock(kTissue).cost, money - before - c.cost, 1e-9);
        TestSupport::ExpectSoundBooks(db());
    }
}

// Goods a transfer brings into a shortfall fill it part by part as they
// left the other store house, each part at its own cost, and what stays
// keeps the layer it left with its date: the same whether the bills are
// posted in date order or a purchase dated before the transfer is posted
// last and the transfer and the sale after it are computed again.
// 抽纸 has 60 @ 3.50 in the shop and none in the main store. Main store: 3
// bought at 1.00 (day -6), 3 at 2.00 (day -5). Shop: 64 sold (day -3):
// 210.00 and 4 beyond the stock at 3.50, -4 worth -14.00; 2 bought at 3.00
// (day -2) fill half of it, 6.00 for 7.00 (-1.00 cost of sales), -2 worth
// -7.00; 6 transferred from the main store (day -1); 1 sold (day 0).
// First in first out the transfer brings 3 @ 1.00, of which 2 fill the
// rest (2.00 for 7.00: -5.00) and 1 stays dated day -6, then 3 @ 2.00; the
// last sale takes the 1.00. Last in first out it brings 3 @ 2.00 first (2
// fill: 4.00 for 7.00, -3.00; 1 stays dated day -5), then 3 @ 1.00; the
// last sale takes the 2.00. At the average the 6 come as one part at 1.50
// (2 fill: 3.00 for 7.00, -4.00), and the last sale costs 1.50.
TEST_F(BooksBalanceTest, TransferIntoAShortfallFillsItPartByPartWhenComputedAgain)
{
    struct Case {
        int method;
        bool backDated;
        double transferCostOfSales, lastSaleCost, stockMoney, costOfSales;
    };
    // Cost of sales: 224.00 - 1.00 + the transfer's + the last sale's; what
    // came in (210.00 + 9.00 + 6.00) less it is the stock left, 3 units.
    const Case cases[] = {
        {0, false, -5.00, 1.00, 6.00, 219.00}, {0, true, -5.00, 1.00, 6.00, 219.00},
        {1, false, -3.00, 2.00, 3.00, 222.00}, {1, true, -3.00, 2.00, 3.00, 222.00},
        {2, false, -4.00, 1.50, 4.50, 220.50}, {2, true, -4.00, 1.50, 4.50, 220.50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << c.method << (c.backDated ? ", back-dated" : ""));
        db().Rollback();
        db().StartTransaction();
        costMethod(kTissue, c.method);
        const double before = remain(QStringLiteral("5401"));
        bill(1, kPurchase, daysAgo(6), kVendor, 3);
        line(11, 1, kTissue, 3, 1.0, 1);
        ASSERT_EQ(post(1), QString());
        bill(2, kPurchase, daysAgo(5), kVendor, 6);
        line(21, 2, kTissue, 3, 2.0, 1);
        ASSERT_EQ(post(2), QString());
        bill(3, kSale, daysAgo(3), kCustomer, 192, kShopStore);
        line(31, 3, kTissue, 64, 3.0, -1, kShopStore);
        ASSERT_EQ(post(3), QString());
        bill(4, kPurchase, daysAgo(2), kVendor, 6, kShopStore);
        line(41, 4, kTissue, 2, 3.0, 1, kShopStore);
        if (!c.backDated)
            ASSERT_EQ(post(4), QString());
        bill(5, kTransfer, daysAgo(1), QVariant(), 0, kShopStore);
        line(51, 5, kTissue, 6, 0, 0, kShopStore, QVariant(), kMainStore);
        ASSERT_EQ(post(5), QString());
        bill(6, kSale, daysAgo(0), kCustomer, 3, kShopStore);
        line(61, 6, kTissue, 1, 3.0, -1, kShopStore);
        ASSERT_EQ(post(6), QString());
        if (c.backDated)
            ASSERT_EQ(post(4), QString());

        EXPECT_NEAR(costOfLines(3), 224.00, 1e-9);
        EXPECT_NEAR(credences(4).value(QStringLiteral("5401")), -1.00, 1e-9);
        EXPECT_NEAR(credences(5).value(QStringLiteral("5401")), c.transferCostOfSales, 1e-9);
        EXPECT_NEAR(costOfLines(6), c.lastSaleCost, 1e-9);
        EXPECT_NEAR(stock(kTissue, kShopStore).qty, 3, 1e-9);
        EXPECT_NEAR(stock(kTissue, kShopStore).cost, c.stockMoney, 1e-9);
        EXPECT_NEAR(layerQty(kTissue, kShopStore), 3, 1e-9);
        EXPECT_NEAR(layerMoney(kTissue, kShopStore), c.stockMoney, 1e-9);
        EXPECT_NEAR(stock(kTissue).qty, 0, 1e-9);
        EXPECT_NEAR(remain(QStringLiteral("5401")) - before, c.costOfSales, 1e-9);
        TestSupport::ExpectSoundBooks(db());
    }
}

// Goods taken beyond the stock leave at the cost price the stock last had
// above zero, found by walking back over the movements in the order they
// count, a bill's lines in their order: a recompute that writes one line
// of a bill again and keeps the next one as it was must keep them in that
// order. 抽纸 first in first out in the main store: 4 bought at 1.00 (day
// -6), a cost change of +2.00 (day -5: 4 worth 6.00), 2 bought at 3.00
// (day -4); one sale of two lines (day -3): 4 out of the first layer
// (6.00; 2 left worth 6.00, 3.00 each), then 3: the 2 of the second layer
// (6.00) and 1 beyond the stock at 3.00; a sale of 1 (day 0) at 3.00. Then
// a sale of 1 dated day -1 goes beyond the stock at 3.00, and so does the
// one after it again: -3 worth -9.00. Posted last, the cost change makes
// the sale's first line cost 6.00 instead of 4.00 and leaves its second
// as it was.
TEST_F(BooksBalanceTest, BackDatedSaleBeyondTheStockAfterABillOfTwoLinesComputedAgain)
{
    for (const bool costChangeLast : {false, true}) {
        SCOPED_TRACE(costChangeLast ? "cost change posted last" : "in date order");
        db().Rollback();
        db().StartTransaction();
        costMethod(kTissue, 0);
        const double before = remain(QStringLiteral("5401"));
        bill(1, kPurchase, daysAgo(6), kVendor, 4);
        line(11, 1, kTissue, 4, 1.0, 1);
        ASSERT_EQ(post(1), QString());
        bill(2, kCostChange, daysAgo(5), QVariant(), 0);
        line(21, 2, kTissue, 4, 0, 0);
        exec(QStringLiteral("update billdetail set costprice = 1.0, costprice2 = 1.5 where id_ = 21"));
        if (!costChangeLast)
            ASSERT_EQ(post(2), QString());
        bill(3, kPurchase, daysAgo(4), kVendor, 6);
        line(31, 3, kTissue, 2, 3.0, 1);
        ASSERT_EQ(post(3), QString());
        bill(4, kSale, daysAgo(3), kCustomer, 21);
        line(41, 4, kTissue, 4, 3.0, -1);
        line(42, 4, kTissue, 3, 3.0, -1);
        exec(QStringLiteral("update billdetail set posindex = id_ - 40 where bill_id = 4"));
        ASSERT_EQ(post(4), QString());
        bill(5, kSale, daysAgo(0), kCustomer, 3);
        line(51, 5, kTissue, 1, 3.0, -1);
        ASSERT_EQ(post(5), QString());
        if (costChangeLast)
            ASSERT_EQ(post(2), QString());
        bill(6, kSale, daysAgo(1), kCustomer, 3);
        line(61, 6, kTissue, 1, 3.0, -1);
        ASSERT_EQ(post(6), QString());

        EXPECT_NEAR(value(QStringLiteral("select qty * costprice from billdetail where id_ = 41")).toDouble(), 6.00,
                    1e-9);
        EXPECT_NEAR(value(QStringLiteral("select qty * costprice from billdetail where id_ = 42")).toDouble(), 9.00,
                    1e-9);
        EXPECT_NEAR(costOfLines(6), 3.00, 1e-9);
        EXPECT_NEAR(costOfLines(5), 3.00, 1e-9);
        EXPECT_NEAR(stock(kTissue).qty, -3, 1e-9);
        EXPECT_NEAR(stock(kTissue).cost, -9.00, 1e-9);
        // Bought 10.00, raised 2.00, -9.00 left: 21.00 of cost of sales.
        EXPECT_NEAR(remain(QStringLiteral("5401")) - before, 21.00, 1e-9);
        TestSupport::ExpectSoundBooks(db());
    }
}

// Goods a red word brings back to the layer they left fill a negative
// stock first, like any goods coming in. 抽纸 in the main store: 10 bought
// at 1.00 (day -4); on day -2 the 10 sold (10.00), 5 bought at 3.00, 8
// sold (15.00 and 3 beyond the stock at 3.00: -3 worth -9.00), then the
// first sale red-worded: its 10 come back into their layer, 3 of them
// filling the shortfall (3.00 for 9.00: -6.00 cost of sales), 7 @ 1.00
// staying in the layer. The second sale in effect cost 15.00 + 3.00.
TEST_F(BooksBalanceTest, RedWordOfASaleFillsANegativeStockBeforeItsLayer)
{
    for (const int method : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "method " << method);
        db().Rollback();
        db().StartTransaction();
        costMethod(kTissue, method);
        const double before = remain(QStringLiteral("5401"));
        bill(1, kPurchase, daysAgo(4), kVendor, 10);
        line(11, 1, kTissue, 10, 1.0, 1);
        ASSERT_EQ(post(1), QString());
        bill(2, kSale, daysAgo(2), kCustomer, 30);
        line(21, 2, kTissue, 10, 3.0, -1);
        ASSERT_EQ(post(2), QString());
        bill(3, kPurchase, daysAgo(2), kVendor, 15);
        line(31, 3, kTissue, 5, 3.0, 1);
        ASSERT_EQ(post(3), QString());
        bill(4, kSale, daysAgo(2), kCustomer, 24);
        line(41, 4, kTissue, 8, 3.0, -1);
        ASSERT_EQ(post(4), QString());
        EXPECT_NEAR(costOfLines(4), 24.00, 1e-9);
        EXPECT_NEAR(stock(kTissue).cost, -9.00, 1e-9);

        redWordCopy(2, 5);
        ASSERT_EQ(post(5, 1), QString());
        EXPECT_NEAR(credences(5).value(QStringLiteral("5401")), -16.00, 1e-9);
        EXPECT_NEAR(credences(5).value(QStringLiteral("1243")), 16.00, 1e-9);
        EXPECT_NEAR(stock(kTissue).qty, 7, 1e-9);
        EXPECT_NEAR(stock(kTissue).cost, 7.00, 1e-9);
        EXPECT_NEAR(layerQty(kTissue), 7, 1e-9);
        EXPECT_NEAR(layerMoney(kTissue), 7.00, 1e-9);
        EXPECT_NEAR(remain(QStringLiteral("5401")) - before, 18.00, 1e-9);
        TestSupport::ExpectSoundBooks(db());
    }
}

// 10 bought at 1.00, 10 at 2.00, 15 sold, then the second purchase
// red-worded. Counted where the purchase stood (the copy keeps its date),
// the sale is taken again from what is left: 10 at 1.00 and 5 beyond the
// stock at 1.00, whatever the method. Red-worded after the sale (the copy
// dated today), the goods leave their own layer as far as it still holds
// them, then the stock by the cost method, the rest a shortfall at the
// money they came in with. Either way no layer is left below zero or with
// money but no goods, and the stock account holds the stock's money.
TEST_F(BooksBalanceTest, RedWordOfAPurchaseWhoseGoodsArePartlySold)
{
    struct Case {
        int method;
        bool copyToday;
        double saleCost;  // the sale's cost after the red word
        double copyStock; // what the copy took off 1243 (credit)
        double copyCostOfSales;
        double stockMoney; // of the -5 units left
    };
    // After the sale FIFO left 5 @ 2.00 of the second layer, LIFO 5 @ 1.00
    // of the first, the average 5 worth 7.50 (15 sold at 1.50).
    const Case cases[] = {
        {0, false, 15.00, 20.00, 0.00, -5.00},  {1, false, 15.00, 20.00, 0.00, -5.00},
        {2, false, 15.00, 20.00, 0.00, -5.00},  {0, true, 20.00, 20.00, 0.00, -10.00},
        {1, true, 25.00, 5.00 + 10.00, -5.00, -10.00}, {2, true, 22.50, 7.50 + 10.00, -2.50, -10.00},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << c.method << (c.copyToday ? ", copy today" : ""));
        db().Rollback();
        db().StartTransaction();
        costMethod(kTissue, c.method);
        const double before = remain(QStringLiteral("1243")) - stock(kTissue).cost;
        bill(1, kPurchase, daysAgo(5), kVendor, 10);
        line(11, 1, kTissue, 10, 1.0, 1);
        ASSERT_EQ(post(1), QString());
        bill(2, kPurchase, daysAgo(4), kVendor, 20);
        line(21, 2, kTissue, 10, 2.0, 1);
        ASSERT_EQ(post(2), QString());
        bill(3, kSale, daysAgo(3), kCustomer, 45);
        line(31, 3, kTissue, 15, 3.0, -1);
        ASSERT_EQ(post(3), QString());

        redWordCopy(2, 4);
        if (c.copyToday)
            exec(QStringLiteral("update bill set billdate = ? where id_ = 4"), {daysAgo(0)});
        ASSERT_EQ(post(4, 1), QString());

        EXPECT_NEAR(costOfLines(3), c.saleCost, 1e-9);
        const QMap<QString, double> books = credences(4);
        EXPECT_NEAR(books.value(QStringLiteral("1243")), -c.copyStock, 1e-9);
        EXPECT_NEAR(books.value(QStringLiteral("2121")), 20.00, 1e-9);
        EXPECT_NEAR(books.value(QStringLiteral("5401")), c.copyCostOfSales, 1e-9);
        EXPECT_NEAR(stock(kTissue).qty, -5, 1e-9);
        EXPECT_NEAR(stock(kTissue).cost, c.stockMoney, 1e-9);
        EXPECT_NEAR(remain(QStringLiteral("1243")) - before, c.stockMoney, 1e-9);
        EXPECT_EQ(value(QStringLiteral("select count(*) from stock_batch where goodsid = ? and (qty < -0.0000001 "
                                       "or (qty < 0.0000001 and costsum <> 0) or costsum < 0)"),
                        {kTissue})
                      .toInt(),
                  0);
        TestSupport::ExpectSoundBooks(db());
    }
}

// A red-word copy is not red-worded again: the sale would be booked a
// second time while it stays red-worded.
TEST_F(BooksBalanceTest, RedWordOfARedWordCopyIsRefused)
{
    bill(1, kSale, daysAgo(1), kCustomer, 30);
    line(11, 1, kCola, 10, 3.0, -1);
    ASSERT_EQ(post(1), QString());
    redWordCopy(1, 2);
    ASSERT_EQ(post(2, 1), QString());
    const Stock after = stock(kCola);
    redWordCopy(2, 3);
    const QString refusal = post(3, 1);
    EXPECT_TRUE(refusal.contains(QStringLiteral("是红冲单，不能再红冲"))) << refusal.toStdString();
    EXPECT_EQ(value(QStringLiteral("select count(*) from stockio where bill_id = 3")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("select count(*) from credence where bill_id = 3")).toInt(), 0);
    EXPECT_NEAR(stock(kCola).qty, after.qty, 1e-9);
}

// Goods at the moving average keep layers equal to their stock, in
// quantity and money, through sales, red words and back-dated bills.
TEST_F(BooksBalanceTest, AverageLayersFollowTheStockThroughRedWordsAndBackDatedBills)
{
    // 可乐: 240 @ 1.60 opening, no layer.
    bill(1, kPurchase, daysAgo(4), kVendor, 190);
    line(11, 1, kCola, 100, 1.9, 1);
    ASSERT_EQ(post(1), QString());
    bill(2, kSale, daysAgo(3), kCustomer, 300);
    line(21, 2, kCola, 100, 3.0, -1);
    ASSERT_EQ(post(2), QString());
    // (384 + 190) / 340 per unit: 100 cost 168.82.
    EXPECT_NEAR(costOfLines(2), 168.82, 1e-9);
    redWordCopy(2, 3);
    ASSERT_EQ(post(3, 1), QString());
    EXPECT_NEAR(stock(kCola).qty, 340, 1e-9);
    EXPECT_NEAR(stock(kCola).cost, 574.00, 1e-9);
    EXPECT_NEAR(layerQty(kCola), 340, 1e-9);
    EXPECT_NEAR(layerMoney(kCola), 574.00, 1e-9);
    EXPECT_EQ(value(QStringLiteral("select amessage from p_checkgoods_afterini")).toString(), QString());

    // A purchase dated before the sale recomputes it: 440 @ 694 / 440.
    bill(4, kPurchase, daysAgo(5), kVendor, 120);
    line(41, 4, kCola, 100, 1.2, 1);
    ASSERT_EQ(post(4), QString());
    bill(5, kSale, daysAgo(0), kCustomer, 60);
    line(51, 5, kCola, 20, 3.0, -1);
    ASSERT_EQ(post(5), QString());
    EXPECT_NEAR(costOfLines(5), 31.55, 1e-9);
    EXPECT_NEAR(layerQty(kCola), stock(kCola).qty, 1e-9);
    EXPECT_NEAR(layerMoney(kCola), stock(kCola).cost, 1e-9);
    EXPECT_EQ(value(QStringLiteral("select amessage from p_checkgoods_afterini")).toString(), QString());
}

// Closing a month carries each account's balance on its side; closing the
// year closes income and expenses to 本年利润 3131.
TEST_F(BooksBalanceTest, ClosingsCarryNetBalancesAndTheYearClosesIncomeToProfit)
{
    ASSERT_NO_FATAL_FAILURE(buyAndSellTissues());
    // 1243: 1290 opening + 100 in - 40 out = 1350 on the debit side.
    exec(QStringLiteral("execute procedure p_monthbalance(?, 2, 'm', '')"), {daysAgo(1)});
    EXPECT_NEAR(account(QStringLiteral("1243"), "inidebit"), 1350, 1e-9);
    EXPECT_NEAR(account(QStringLiteral("1243"), "inicredit"), 0, 1e-9);
    EXPECT_NEAR(account(QStringLiteral("5101"), "inidebit"), 0, 1e-9);
    EXPECT_NEAR(account(QStringLiteral("5101"), "inicredit"), 120, 1e-9);
    EXPECT_NEAR(account(QStringLiteral("5401"), "inidebit"), 40, 1e-9);

    bill(3, kSaleReturn, daysAgo(0), kCustomer, 30);
    line(31, 3, kTissue, 10, 3.0, 1);
    exec(QStringLiteral("update billdetail set costprice = 1 where id_ = 31"));
    ASSERT_EQ(post(3), QString());
    exec(QStringLiteral("update sysconfig set curvalue = '1' where upper(name_) = 'BUSINESSOPENED' and shopid = 2"));
    EXPECT_EQ(value(QStringLiteral("select errortext from p_yearbalance(0, 0, 0, 0, 2)")).toString(), QString());
    // Income 120 - 30, cost of sales 40 - 10: profit 60 on the credit side.
    for (const char *code : {"5101", "5401"}) {
        EXPECT_NEAR(account(QLatin1String(code), "inidebit"), 0, 1e-9) << code;
        EXPECT_NEAR(account(QLatin1String(code), "inicredit"), 0, 1e-9) << code;
    }
    EXPECT_NEAR(account(QStringLiteral("3131"), "inicredit"), 60, 1e-9);
    EXPECT_NEAR(account(QStringLiteral("1243"), "inidebit"), 1360, 1e-9);
    EXPECT_NEAR(account(QStringLiteral("1131"), "inidebit"), 90, 1e-9);
    EXPECT_NEAR(account(QStringLiteral("2121"), "inicredit"), 100, 1e-9);
    EXPECT_NEAR(account(QStringLiteral("1243"), "debit"), 0, 1e-9);
    // Debits and credits of the new year's opening balances agree.
    EXPECT_NEAR(value(QStringLiteral("select sum(inidebit) - sum(inicredit) from account where shop_id = 2 "
                                     "and not exists (select 1 from account x where x.parent_id = account.id_ "
                                     "and x.id_ <> account.id_)"))
                    .toDouble(),
                0, 1e-9);
}

// The year closing takes the shop's bills with every row that names them:
// posted and drafts, with their movements, credences (also those naming a
// retail bill), lines, payments, extra rows, serial numbers, attachments
// and the assignments on either side; drafts, orders and price bills stay
// whole when their flag keeps them, and so do other shops' bills. An
// assignment goes when either of its bills goes. The same when the
// movements and lines are left to P_DELETEBILLLINES over ranges of bill
// ids, as the server deletes them over several connections.
TEST_F(BooksBalanceTest, YearClosingTakesTheBillsThatGoWithEveryRowAndKeepsTheOthersWhole)
{
    constexpr qint64 kPriceBill = 1673;
    ASSERT_NO_FATAL_FAILURE(buyAndSellTissues());
    bill(3, kSale, daysAgo(1), kCustomer, 30); // a draft
    line(31, 3, kTissue, 10, 3.0, -1);
    bill(4, kSaleOrder, daysAgo(1), kCustomer, 30); // an order, posted
    line(41, 4, kTissue, 10, 3.0, -1);
    exec(QStringLiteral("update bill set billstatus = 1 where id_ = 4"));
    bill(5, kPriceBill, daysAgo(1), QVariant(), 0); // a price bill, a draft
    bill(6, kSale, daysAgo(1), kCustomer, 30); // another shop's posted bill
    exec(QStringLiteral("update bill set srcshop_id = 1, billstatus = 1 where id_ = 6"));
    line(61, 6, kTissue, 10, 3.0, -1);
    for (qint64 b : {2, 3, 4, 5, 6}) {
        exec(QStringLiteral("insert into billpayment (id_, bill_id) values (?, ?)"), {b * 100 + 1, b});
        exec(QStringLiteral("insert into billextra (id_, bill_id) values (?, ?)"), {b * 100 + 2, b});
        exec(QStringLiteral("insert into sequencedetail (id_, billid, sequencecode) values (?, ?, ?)"),
             {b * 100 + 3, b, QStringLiteral("SN%1").arg(b)});
        exec(QStringLiteral("insert into attachment (id_, billid) values (?, ?)"), {b * 100 + 4, b});
        exec(QStringLiteral("insert into retailpayment (id_, bill_id) values (?, ?)"), {b * 100 + 5, b});
    }
    // A pair of credences that name the sale as a retail bill.
    for (const auto &[id, debit, credit] : {std::tuple{901, 5.0, 0.0}, std::tuple{902, 0.0, 5.0}})
        exec(QStringLiteral("insert into credence (id_, retailbill_id, account_id, debit, credit, shop_id) "
                            "select ?, 2, id_, ?, ?, 2 from account where code_ = '1131' and shop_id = 2"),
             {id, debit, credit});
    // Settlements: the order on the sale, the price bill on the order, the
    // draft on the price bill, the other shop's bill on the draft.
    for (const auto &[id, bill, ref] : {std::tuple{911, 4, 2}, std::tuple{912, 5, 4}, std::tuple{913, 3, 5}})
        exec(QStringLiteral("insert into billassign (id_, billid, refbillid) values (?, ?, ?)"), {id, bill, ref});
    exec(QStringLiteral("insert into materialflowbillassign (id_, billid, refbillid) values (921, 6, 3)"));
    exec(QStringLiteral("update sysconfig set curvalue = '1' where upper(name_) = 'BUSINESSOPENED' and shopid = 2"));
    // Hand-written credences are not an account's: the books are checked
    // after each closing instead.
    checkBooks = false;

    // Every row that names a bill, with the bills it names.
    const QString namedRows = QStringLiteral(
        "select 'BILL', id_, id_, null from bill "
        "union all select 'STOCKIO', id_, bill_id, null from stockio "
        "union all select 'CREDENCE', id_, bill_id, retailbill_id from credence "
        "where bill_id is not null or retailbill_id is not null "
        "union all select 'BILLASSIGN', id_, billid, refbillid from billassign "
        "union all select 'MATERIALFLOWBILLASSIGN', id_, billid, refbillid from materialflowbillassign "
        "union all select 'SEQUENCEDETAIL', id_, billid, null from sequencedetail "
        "union all select 'BILLDETAIL', id_, bill_id, null from billdetail "
        "union all select 'BILLPAYMENT', id_, bill_id, null from billpayment "
        "union all select 'RETAILPAYMENT', id_, bill_id, null from retailpayment "
        "union all select 'BILLEXTRA', id_, bill_id, null from billextra "
        "union all select 'ATTACHMENT', id_, billid, null from attachment");
    const QList<Row> before = rows(namedRows);
    const auto rowKey = [](const Row &row) { return row[0].toString() + u' ' + row[1].toString(); };

    struct Case {
        int draft, order, price;
        QSet<qint64> keptOfMine;
    };
    const QList<Case> cases = {
        {0, 0, 0, {6}},
        {1, 0, 0, {3, 5, 6}},
        {0, 1, 0, {4, 6}},
        {0, 0, 1, {5, 6}},
        {1, 1, 1, {3, 4, 5, 6}},
    };
    exec(QStringLiteral("savepoint before_closing"));
    const qint64 lastBill = value(QStringLiteral("select max(id_) from bill")).toLongLong();
    for (const bool inRanges : {false, true})
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "kept drafts " << c.draft << ", orders " << c.order << ", price bills "
                                        << c.price << (inRanges ? ", lines by ranges" : ""));
        // The demo's own bills go or stay by the same flags.
        QSet<qint64> kept = c.keptOfMine;
        for (const Row &row : rows(QStringLiteral("select id_ from bill where id_ > 6 and (srcshop_id <> 2 "
                                                  "or (? = 1 and billstatus = 0) or (? = 1 and billtype_id in (106, 108)) "
                                                  "or (? = 1 and billtype_id in (1673, 1679)))"),
                                   {c.draft, c.order, c.price}))
            kept.insert(row[0].toLongLong());
        QSet<QString> expected;
        for (const Row &row : before)
            if ((row[2].isNull() || kept.contains(row[2].toLongLong())) &&
                (row[3].isNull() || kept.contains(row[3].toLongLong())))
                expected.insert(rowKey(row));

        // Three ranges meeting at bills that go and that stay: 2 | 3 .. 4 | 5 ..
        // (before the bills go, as on connections of their own).
        if (inRanges)
            for (const auto &[first, last] : {std::pair<qint64, qint64>{1, 2}, {3, 4}, {5, lastBill}})
                exec(QStringLiteral("execute procedure p_deletebilllines(2, ?, ?, ?, ?, ?)"),
                     {c.draft, c.order, c.price, first, last});
        EXPECT_EQ(value(QStringLiteral("select errortext from p_yearbalance(?, ?, 0, ?, 2, ?)"),
                        {c.draft, c.order, c.price, inRanges ? 0 : 1})
                      .toString(),
                  QString());
        QSet<QString> left;
        for (const Row &row : rows(namedRows))
            left.insert(rowKey(row));
        EXPECT_EQ(left, expected);
        EXPECT_EQ(value(QStringLiteral("select amessage from p_checkgoods_afterini")).toString(), QString());
        TestSupport::ExpectSoundBooks(db());
        exec(QStringLiteral("rollback to savepoint before_closing"));
    }
}

// First in first out with opening stock 100 @ 1.00 that no layer holds,
// then 100 @ 2.00 bought: 150 going out cost 100 + 100 = 200.00, and the
// check before posting says so as posting then does.
TEST_F(BooksBalanceTest, CostBeforePostingTakesOpeningStockAsPostingDoes)
{
    costMethod(kTissue, 0);
    exec(QStringLiteral("update or insert into stock (id_, goodsid, storehouse_id, qty, costsum, costprice, iniqty, "
                        "inicostsum, inicostprice) values (gen_id(gen_quillmere_id, 1), ?, ?, 100, 100, 1, 100, "
                        "100, 1) matching (goodsid, storehouse_id)"),
         {kTissue, kMainStore});
    exec(QStringLiteral("update account set inidebit = inidebit + 100 where code_ = '1243' and shop_id = 2"));
    exec(QStringLiteral("execute procedure p_account_rollup(2)"));
    bill(1, kPurchase, daysAgo(1), kVendor, 200);
    line(11, 1, kTissue, 100, 2.0, 1);
    ASSERT_EQ(post(1), QString());

    struct Case {
        double qty, cost;
    };
    // Hand figures of taking the quantity out, oldest first.
    const Case cases[] = {{50, 50.00}, {100, 100.00}, {150, 200.00}, {200, 300.00}, {210, 320.00}};
    const auto preview = [&](double qty) {
        return value(QStringLiteral("select costprice from p_getstockinfo(?, ?, null, ?, null)"),
                     {kTissue, kMainStore, qty})
                   .toDouble() *
               qty;
    };
    for (const Case &c : cases)
        EXPECT_NEAR(preview(c.qty), c.cost, 1e-6) << c.qty;
    // Last in first out takes the purchase first, then the opening stock.
    costMethod(kTissue, 1);
    EXPECT_NEAR(preview(150), 250.00, 1e-6);
    costMethod(kTissue, 0);

    bill(2, kSale, daysAgo(0), kCustomer, 450);
    line(21, 2, kTissue, 150, 3.0, -1);
    EXPECT_EQ(value(QStringLiteral("select arrortext from p_writecost(21, ?, 150, ?, 0, null)"),
                    {kTissue, kMainStore})
                  .toString(),
              QString());
    EXPECT_NEAR(value(QStringLiteral("select costprice from billdetail where id_ = 21")).toDouble() * 150, 200.00,
                1e-6);
    ASSERT_EQ(post(2), QString());
    EXPECT_NEAR(costOfLines(2), 200.00, 1e-9);
    // The stock's money, and all store houses together (0).
    EXPECT_NEAR(value(QStringLiteral("select costsum from p_getstockinfo(?, ?, null, 0, null)"),
                      {kTissue, kMainStore})
                    .toDouble(),
                100.00, 1e-9);
    EXPECT_NEAR(value(QStringLiteral("select costsum from p_getstockinfo(?, 0, null, 0, null)"), {kTissue})
                    .toDouble(),
                100.00 + 210.00, 1e-9);
}

// The sales reports count the bills that stand: a red-worded sale and its
// copy are no bills of the customer's.
TEST_F(BooksBalanceTest, SalesReportsCountNoRedWordedBills)
{
    bill(1, kSale, daysAgo(1), kCustomer, 30);
    line(11, 1, kCola, 10, 3.0, -1);
    ASSERT_EQ(post(1), QString());
    bill(2, kSale, daysAgo(1), kCustomer, 60);
    line(21, 2, kCola, 20, 3.0, -1);
    ASSERT_EQ(post(2), QString());
    redWordCopy(2, 3);
    ASSERT_EQ(post(3, 1), QString());
    const QList<Row> byPartner = rows(
        QStringLiteral("select billcount, totalmoney from p_reportlinesby(0, -1, ?, 0, 0, 0, 0, null, null, 2, ?, "
                       "0, 0, 0)"),
        {kSale, kCustomer});
    ASSERT_EQ(byPartner.size(), 1);
    EXPECT_EQ(byPartner[0][0].toInt(), 1);
    EXPECT_NEAR(byPartner[0][1].toDouble(), 30, 1e-9);
    // The copy's money is the source's negated, no -0 where it paid none.
    EXPECT_FALSE(std::signbit(value(QStringLiteral("select curmoney from bill where id_ = 3")).toDouble()));
}

// The procedures' money functions against figures worked out by hand:
// halves away from zero on either side of zero, quantities with places,
// and figures whose plain product (money x quantity in ten-thousandths)
// would not fit in 64 bits.
TEST_F(BooksBalanceTest, MoneyFunctionsRoundTheExactFigure)
{
    struct Case {
        const char *expression;
        double expected;
    };
    const Case cases[] = {
        {"f_moneyshare(10.35, 3, 10)", 3.11},         // 3.105
        {"f_moneyshare(-10.35, 3, 10)", -3.11},       // -3.105
        {"f_moneyshare(172.42, 1, 148)", 1.17},       // 1.165
        {"f_moneyshare(10, 1, 3)", 3.33},             // 3.333...
        {"f_moneyshare(10, 2, 3)", 6.67},             // 6.666...
        {"f_moneyshare(1.0001, 0.5, 1)", 0.50},       // 0.50005 is no half cent
        {"f_moneyshare(2.01, 0.5, 1)", 1.01},         // 1.005
        {"f_moneyshare(99999999.99, 99999, 100000)", 99998999.99}, // 99998999.9899
        // 1234567.8912 x 54321.1234 / 98765.4321 = 679014.03697...
        {"f_moneyshare(1234567.8912, 54321.1234, 98765.4321)", 679014.04},
        {"f_moneyof(3, 1.035)", 3.11},
        {"f_moneyof(-3, 1.035)", -3.11},
        {"f_moneyof(148, 1.165)", 172.42},
        {"f_moneyof(123456.7891, 12.3456)", 1524148.14}, // 1524148.13551...
        {"f_costprice(2.07, 2)", 1.035},
        {"f_costprice(10, 3)", 3.33333333},
        {"f_costprice(20, 3)", 6.66666667},
        {"f_costprice(-20, 3)", -6.66666667},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_NEAR(value(QStringLiteral("select %1 from rdb$database").arg(QLatin1String(c.expression))).toDouble(),
                    c.expected, 1e-9);
    }
}
