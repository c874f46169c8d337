// Posting bills in the demo profile with the template's procedures: stock
// and costs by the four cost methods, the movements and layers of each
// line, the partner's receivable and the accounts, red word, and the
// refusals. Every test works on the demo's goods (可乐 at the moving
// average, 红烧牛肉面 first in first out, 矿泉水 and 抽纸 switched by the
// test) inside a transaction that is rolled back afterwards.

#include "DemoProfileRows.h"
#include "PostingFixture.h"

#include <cmath>

using PostingProceduresTest = PostingFixture;

TEST_F(PostingProceduresTest, AverageCostSaleOnCreditWritesCostReceivableAndAccounts)
{
    const double stockAccount = remain(QStringLiteral("1243"));
    bill(1, kPurchase, daysAgo(2), kVendor, 228);
    line(11, 1, kCola, 120, 1.9, 1);
    ASSERT_EQ(post(1), QString());
    EXPECT_NEAR(stock(kCola).qty, 360, 1e-9);
    EXPECT_NEAR(stock(kCola).cost, 612, 1e-9);

    bill(2, kSale, daysAgo(0), kCustomer, 300);
    line(21, 2, kCola, 100, 3.0, -1);
    ASSERT_EQ(post(2), QString());

    EXPECT_NEAR(costOfLines(2), 170, 1e-9);
    EXPECT_NEAR(value(QStringLiteral("select costsum from bill where id_ = 2")).toDouble(), 170, 1e-9);
    EXPECT_NEAR(value(QStringLiteral("select leftmoney from bill where id_ = 2")).toDouble(), 300, 1e-9);
    EXPECT_EQ(value(QStringLiteral("select billstatus from bill where id_ = 2")).toInt(), 1);
    EXPECT_NEAR(stock(kCola).qty, 260, 1e-9);
    EXPECT_NEAR(stock(kCola).cost, 442, 1e-9);
    EXPECT_NEAR(receivable(kCustomer), 300, 1e-9);
    EXPECT_NEAR(remain(QStringLiteral("1131")), 300, 1e-9);
    EXPECT_NEAR(remain(QStringLiteral("5101")), 300, 1e-9);
    EXPECT_NEAR(remain(QStringLiteral("5401")), 170, 1e-9);
    EXPECT_NEAR(remain(QStringLiteral("1243")) - stockAccount, 228 - 170, 1e-9);
    EXPECT_NEAR(remain(QStringLiteral("2121")), 228, 1e-9);
    // The credences of each bill balance.
    EXPECT_NEAR(value(QStringLiteral("select sum(debit) - sum(credit) from credence where bill_id = 2")).toDouble(),
                0, 1e-9);
    EXPECT_EQ(value(QStringLiteral("select billdate from stockio where bill_id = 2")).toDateTime(), daysAgo(0));
    expectStockMatchesMovements();
}

TEST_F(PostingProceduresTest, BackDatedPurchaseRecomputesTheSaleAfterIt)
{
    const double stockAccount = remain(QStringLiteral("1243"));
    bill(1, kPurchase, daysAgo(2), kVendor, 228);
    line(11, 1, kCola, 120, 1.9, 1);
    ASSERT_EQ(post(1), QString());
    bill(2, kSale, daysAgo(0), kCustomer, 300);
    line(21, 2, kCola, 100, 3.0, -1);
    ASSERT_EQ(post(2), QString());
    ASSERT_NEAR(costOfLines(2), 170, 1e-9);

    // Dated between the two: the sale's average becomes 892 / 500.
    bill(3, kPurchase, daysAgo(1), kVendor, 280);
    line(31, 3, kCola, 140, 2.0, 1);
    ASSERT_EQ(post(3), QString());
    EXPECT_NEAR(costOfLines(2), 178.4, 1e-9);
    EXPECT_NEAR(value(QStringLiteral("select costsum from bill where id_ = 2")).toDouble(), 178.4, 1e-9);
    EXPECT_NEAR(stock(kCola).qty, 400, 1e-9);
    EXPECT_NEAR(stock(kCola).cost, 713.6, 1e-9);
    EXPECT_NEAR(remain(QStringLiteral("5401")), 178.4, 1e-9);
    EXPECT_NEAR(remain(QStringLiteral("1243")) - stockAccount, 228 + 280 - 178.4, 1e-9);
    EXPECT_NEAR(value(QStringLiteral("select sum(debit) - sum(credit) from credence where bill_id = 2")).toDouble(),
                0, 1e-9);

    // The sale red-worded, then another purchase before it: the sale and
    // its copy move together and cancel out.
    redWordCopy(2, 4);
    ASSERT_EQ(post(4, 1), QString());
    bill(5, kPurchase, daysAgo(1), kVendor, 300);
    line(51, 5, kCola, 100, 3.0, 1);
    ASSERT_EQ(post(5), QString());
    EXPECT_NEAR(value(QStringLiteral("select costsum from bill where id_ = 2")).toDouble(), 198.67, 1e-9);
    EXPECT_NEAR(value(QStringLiteral("select costsum from bill where id_ = 4")).toDouble(), -198.67, 1e-9);
    EXPECT_NEAR(stock(kCola).qty, 600, 1e-9);
    EXPECT_NEAR(stock(kCola).cost, 1192, 1e-9);
    EXPECT_NEAR(remain(QStringLiteral("5401")), 0, 1e-9);
    expectStockMatchesMovements();

    // A transfer out after the bill carries the change on: 10 leave at
    // 1192 / 600 = 19.87 and are all sold in the shop's store house.
    bill(6, kTransfer, daysAgo(0), QVariant(), 0, kShopStore);
    line(61, 6, kCola, 10, 0, 0, kShopStore, QVariant(), kMainStore);
    ASSERT_EQ(post(6), QString());
    bill(8, kSale, daysAgo(0), kCustomer, 30, kShopStore);
    line(81, 8, kCola, 10, 3.0, -1, kShopStore);
    ASSERT_EQ(post(8), QString());
    EXPECT_NEAR(costOfLines(6), 19.87, 1e-9);
    EXPECT_NEAR(costOfLines(8), 19.87, 1e-9);
    // 100 @ 5.00 bought before them: 10 of 700 worth 1692 leave at 24.17,
    // and the shop sells them at that.
    bill(7, kPurchase, daysAgo(1), kVendor, 500);
    line(71, 7, kCola, 100, 5.0, 1);
    ASSERT_EQ(post(7), QString());
    EXPECT_NEAR(costOfLines(6), 24.17, 1e-9);
    EXPECT_NEAR(value(QStringLiteral("select costsum from bill where id_ = 6")).toDouble(), 24.17, 1e-9);
    EXPECT_NEAR(costOfLines(8), 24.17, 1e-9);
    EXPECT_NEAR(stock(kCola).qty, 690, 1e-9);
    EXPECT_NEAR(stock(kCola).cost, 1692 - 24.17, 1e-9);
    EXPECT_NEAR(stock(kCola, kShopStore).qty, 0, 1e-9);
    EXPECT_NEAR(stock(kCola, kShopStore).cost, 0, 1e-9);
    EXPECT_NEAR(remain(QStringLiteral("5401")), 24.17, 1e-9);
    expectStockMatchesMovements();
}

TEST_F(PostingProceduresTest, BackDatedPurchaseRetakesLayersInDateOrder)
{
    // 红烧牛肉面 first in first out: 120 @2.2 opening, 60 @2.5 bought.
    bill(1, kPurchase, daysAgo(3), kVendor, 150);
    line(11, 1, kNoodles, 60, 2.5, 1);
    ASSERT_EQ(post(1), QString());
    bill(2, kSale, daysAgo(1), kCustomer, 600);
    line(21, 2, kNoodles, 150, 4.0, -1);
    ASSERT_EQ(post(2), QString());
    ASSERT_NEAR(costOfLines(2), 339, 1e-9);
    bill(3, kSale, daysAgo(0), kCustomer, 80);
    line(31, 3, kNoodles, 20, 4.0, -1);
    ASSERT_EQ(post(3), QString());
    ASSERT_NEAR(costOfLines(3), 50, 1e-9);
    // The first sale red-worded: its goods go back into the opening layer
    // and the first purchase's.
    redWordCopy(2, 4);
    ASSERT_EQ(post(4, 1), QString());

    // Bought before everything but the opening stock: the first sale takes
    // the opening stock and then this purchase; its copy gives them back,
    // so the second sale, after the copy, takes the opening stock again.
    bill(5, kPurchase, daysAgo(4), kVendor, 120);
    line(51, 5, kNoodles, 40, 3.0, 1);
    ASSERT_EQ(post(5), QString());
    EXPECT_NEAR(costOfLines(2), 120 * 2.2 + 30 * 3.0, 1e-9);
    EXPECT_NEAR(value(QStringLiteral("select costsum from bill where id_ = 4")).toDouble(), -354, 1e-9);
    EXPECT_NEAR(costOfLines(3), 20 * 2.2, 1e-9);
    EXPECT_NEAR(stock(kNoodles).qty, 200, 1e-9);
    EXPECT_NEAR(stock(kNoodles).cost, 490, 1e-9);

    // 矿泉水 last in first out: 480 @0.9 opening, 120 @1.0 bought; the sales
    // take the newest layers dated up to themselves.
    exec(QStringLiteral("update goods set costecc = 1 where basegoodsid = ?"), {kWater});
    bill(6, kPurchase, daysAgo(3), kVendor, 120);
    line(61, 6, kWater, 120, 1.0, 1);
    ASSERT_EQ(post(6), QString());
    bill(7, kSale, daysAgo(1), kCustomer, 400);
    line(71, 7, kWater, 200, 2.0, -1);
    ASSERT_EQ(post(7), QString());
    ASSERT_NEAR(costOfLines(7), 192, 1e-9);
    bill(8, kSale, daysAgo(0), kCustomer, 100);
    line(81, 8, kWater, 50, 2.0, -1);
    ASSERT_EQ(post(8), QString());
    ASSERT_NEAR(costOfLines(8), 45, 1e-9);

    bill(9, kPurchase, daysAgo(2), kVendor, 120);
    line(91, 9, kWater, 100, 1.2, 1);
    ASSERT_EQ(post(9), QString());
    EXPECT_NEAR(costOfLines(7), 100 * 1.2 + 100 * 1.0, 1e-9);
    EXPECT_NEAR(costOfLines(8), 20 * 1.0 + 30 * 0.9, 1e-9);
    EXPECT_NEAR(stock(kWater).qty, 450, 1e-9);
    EXPECT_NEAR(stock(kWater).cost, 405, 1e-9);
    EXPECT_NEAR(remain(QStringLiteral("5401")), 44 + 220 + 47, 1e-9);
    expectStockMatchesMovements();
}

// Clerks at several clients post bills of the same goods dated at the same
// moment, each bill with an id of its client's range: they count in the
// order they are posted, so a bill posted after others of its moment
// (with a smaller id) recomputes none of them, and goods leave first in
// first out from the layer posted first. A bill dated before them still
// goes before them all, which keep their order.
TEST_F(PostingProceduresTest, BillsOfOneMomentCountInTheOrderTheyArePosted)
{
    constexpr qint64 goods = 600100;
    TestSupport::AddHardwareGoods(db(), 1, goods);
    exec(QStringLiteral("update goods set costecc = 0 where id_ = ?"), {goods});
    const QDateTime moment = daysAgo(1);
    // Posted in the order B, S, A, S2; their ids in the order A, S2, S, B.
    constexpr qint64 a = 1, s2 = 2, s = 3, b = 4, earlier = 5;
    bill(b, kPurchase, moment, kVendor, 10);
    line(b * 10 + 1, b, goods, 5, 2.0, 1);
    ASSERT_EQ(post(b), QString());
    bill(s, kSale, moment, kCustomer, 12);
    line(s * 10 + 1, s, goods, 3, 4.0, -1);
    ASSERT_EQ(post(s), QString());
    ASSERT_NEAR(costOfLines(s), 6, 1e-9);
    const QString saleMovements = QStringLiteral("select list(id_ || ':' || costsum) from stockio where bill_id = ?");
    const QVariant movementsOfS = value(saleMovements, {s});

    bill(a, kPurchase, moment, kVendor, 15);
    line(a * 10 + 1, a, goods, 5, 3.0, 1);
    ASSERT_EQ(post(a), QString());
    EXPECT_EQ(value(saleMovements, {s}), movementsOfS) << "the sale posted before the purchase was written again";
    EXPECT_NEAR(costOfLines(s), 6, 1e-9);
    // B's two left, then two of A's.
    bill(s2, kSale, moment, kCustomer, 16);
    line(s2 * 10 + 1, s2, goods, 4, 4.0, -1);
    ASSERT_EQ(post(s2), QString());
    EXPECT_NEAR(costOfLines(s2), 2 * 2.0 + 2 * 3.0, 1e-9);
    EXPECT_NEAR(stock(goods).qty, 3, 1e-9);
    EXPECT_NEAR(stock(goods).cost, 9, 1e-9);

    // One @ 1.00 an hour before: S takes it and two of B's, S2 B's last
    // three and one of A's; A's other four stay.
    bill(earlier, kPurchase, moment.addSecs(-3600), kVendor, 1);
    line(earlier * 10 + 1, earlier, goods, 1, 1.0, 1);
    ASSERT_EQ(post(earlier), QString());
    EXPECT_NEAR(costOfLines(s), 1 * 1.0 + 2 * 2.0, 1e-9);
    EXPECT_NEAR(costOfLines(s2), 3 * 2.0 + 1 * 3.0, 1e-9);
    EXPECT_NEAR(stock(goods).qty, 4, 1e-9);
    EXPECT_NEAR(stock(goods).cost, 12, 1e-9);
    expectStockMatchesMovements();
}

TEST_F(PostingProceduresTest, LayeredCostMethodsTakeTheirLayersInTurn)
{
    // 红烧牛肉面 first in first out: 120 @2.2 opening, 60 @2.5 bought.
    bill(1, kPurchase, daysAgo(1), kVendor, 150);
    line(11, 1, kNoodles, 60, 2.5, 1);
    ASSERT_EQ(post(1), QString());
    bill(2, kSale, daysAgo(0), kCustomer, 600);
    line(21, 2, kNoodles, 150, 4.0, -1);
    ASSERT_EQ(post(2), QString());
    EXPECT_NEAR(costOfLines(2), 339, 1e-9);
    EXPECT_NEAR(stock(kNoodles).qty, 30, 1e-9);
    EXPECT_NEAR(stock(kNoodles).cost, 75, 1e-9);
    // The sale took from two layers, one movement each.
    EXPECT_EQ(value(QStringLiteral("select count(*) from stockio where bill_id = 2")).toInt(), 2);

    // 矿泉水 last in first out: 480 @0.9 opening (no layer yet), 120 @1.0.
    exec(QStringLiteral("update goods set costecc = 1 where basegoodsid = ?"), {kWater});
    bill(3, kPurchase, daysAgo(1), kVendor, 120);
    line(31, 3, kWater, 120, 1.0, 1);
    ASSERT_EQ(post(3), QString());
    bill(4, kSale, daysAgo(0), kCustomer, 400);
    line(41, 4, kWater, 200, 2.0, -1);
    ASSERT_EQ(post(4), QString());
    EXPECT_NEAR(costOfLines(4), 192, 1e-9);
    EXPECT_NEAR(stock(kWater).qty, 400, 1e-9);
    EXPECT_NEAR(stock(kWater).cost, 360, 1e-9);

    // 抽纸 by batch: the sale names the second batch bought.
    exec(QStringLiteral("update goods set costecc = 3 where basegoodsid = ?"), {kTissue});
    bill(5, kPurchase, daysAgo(1), kVendor, 180);
    line(51, 5, kTissue, 20, 4.0, 1);
    line(52, 5, kTissue, 20, 5.0, 1);
    ASSERT_EQ(post(5), QString());
    const qint64 secondBatch = value(QStringLiteral("select batch_id from billdetail where id_ = 52")).toLongLong();
    ASSERT_GT(secondBatch, 0);
    bill(6, kSale, daysAgo(0), kCustomer, 59);
    line(61, 6, kTissue, 10, 5.9, -1, kMainStore, secondBatch);
    ASSERT_EQ(post(6), QString());
    EXPECT_NEAR(costOfLines(6), 50, 1e-9);
    EXPECT_NEAR(value(QStringLiteral("select qty from stock_batch where id_ = ?"), {secondBatch}).toDouble(), 10,
                1e-9);

    // Without a batch the sale cannot be costed.
    bill(7, kSale, daysAgo(0), kCustomer, 5.9);
    line(71, 7, kTissue, 1, 5.9, -1);
    EXPECT_TRUE(errorOf(QStringLiteral("execute procedure p_auditbill(0, 7, '', 0, 0)"))
                    .contains(QStringLiteral("按批次计价")));
    expectStockMatchesMovements();
}

TEST_F(PostingProceduresTest, StockThatCameBackWithoutALayerBecomesOne)
{
    checkBooks = false; // the stock and its layers are written by hand
    // 红烧牛肉面 first in first out: 120 @2.2 in its layer, 10 sold, then
    // 60 @2.5 bought.
    bill(1, kSale, daysAgo(2), kCustomer, 40);
    line(11, 1, kNoodles, 10, 4.0, -1);
    ASSERT_EQ(post(1), QString());
    bill(2, kPurchase, daysAgo(1), kVendor, 150);
    line(21, 2, kNoodles, 60, 2.5, 1);
    ASSERT_EQ(post(2), QString());

    // 5 come back @2.0 without a layer (written straight into the stock):
    // the next sale makes them the oldest layer and takes them first.
    exec(QStringLiteral("update stock set qty = qty + 5, costsum = costsum + 10 where goodsid = ? and "
                        "storehouse_id = ?"),
         {kNoodles, kMainStore});
    bill(3, kSale, daysAgo(0), kCustomer, 28);
    line(31, 3, kNoodles, 7, 4.0, -1);
    ASSERT_EQ(post(3), QString());
    EXPECT_NEAR(costOfLines(3), 5 * 2.0 + 2 * 2.2, 1e-9);
    EXPECT_EQ(value(QStringLiteral("select count(*) from stockio where bill_id = 3")).toInt(), 2);
    EXPECT_NEAR(stock(kNoodles).qty, 168, 1e-9);
    EXPECT_NEAR(stock(kNoodles).cost, 108 * 2.2 + 60 * 2.5, 1e-9);

    // Layers written or removed outside posting are counted too.
    exec(QStringLiteral("delete from stock_batch where goodsid = ? and storehouse_id = ? and buydate is not null"),
         {kNoodles, kMainStore});
    exec(QStringLiteral("delete from stock where goodsid = ? and storehouse_id = ?"), {kTissue, kShopStore});
    exec(QStringLiteral("insert into stock_batch (id_, goodsid, storehouse_id, qty, costprice, costsum, buydate) "
                        "values (gen_id(gen_quillmere_id, 1), ?, ?, 3, 4, 12, current_timestamp)"),
         {kTissue, kShopStore});
    exec(QStringLiteral("insert into stock (id_, goodsid, storehouse_id, qty, costprice, costsum) "
                        "values (gen_id(gen_quillmere_id, 1), ?, ?, 3, 4, 12)"),
         {kTissue, kShopStore});
    for (const Row &row : rows(QStringLiteral("select s.layerqty, (select coalesce(sum(b.qty), 0) from stock_batch b "
                                              "where b.goodsid = s.goodsid and b.storehouse_id = s.storehouse_id "
                                              "and b.qty > 0) from stock s")))
        EXPECT_NEAR(row[0].toDouble(), row[1].toDouble(), 1e-9);
}

TEST_F(PostingProceduresTest, TransferMovesItsCostUnchanged)
{
    const Stock before = stock(kCola);
    bill(1, kTransfer, daysAgo(0), QVariant(), 0, kShopStore);
    line(11, 1, kCola, 50, 0, 0, kShopStore, QVariant(), kMainStore);
    ASSERT_EQ(post(1), QString());
    EXPECT_NEAR(stock(kCola).qty, before.qty - 50, 1e-9);
    EXPECT_NEAR(stock(kCola).cost, before.cost - 80, 1e-9);
    EXPECT_NEAR(stock(kCola, kShopStore).qty, 50, 1e-9);
    EXPECT_NEAR(stock(kCola, kShopStore).cost, 80, 1e-9);
    EXPECT_NEAR(value(QStringLiteral("select costsum from bill where id_ = 1")).toDouble(), 80, 1e-9);
    EXPECT_EQ(value(QStringLiteral("select count(*) from credence where bill_id = 1")).toInt(), 0);
    expectStockMatchesMovements();
}

TEST_F(PostingProceduresTest, RedWordRestoresStockCostReceivableAndAccountsExactly)
{
    bill(1, kPurchase, daysAgo(2), kVendor, 228);
    line(11, 1, kCola, 120, 1.9, 1);
    ASSERT_EQ(post(1), QString());
    const Stock before = stock(kCola);
    const double receivableBefore = receivable(kCustomer);
    const QStringList accounts{QStringLiteral("1001"), QStringLiteral("1131"), QStringLiteral("1243"),
                               QStringLiteral("5101"), QStringLiteral("5401")};
    QList<double> accountsBefore;
    for (const QString &code : accounts)
        accountsBefore << remain(code);

    // Paid 100 in cash, 200 left open.
    bill(2, kSale, daysAgo(0), kCustomer, 300);
    line(21, 2, kCola, 100, 3.0, -1);
    exec(QStringLiteral("insert into billpayment (id_, bill_id, paymenttype_id, money) values (29, 2, ?, 100)"),
         {kCash});
    ASSERT_EQ(post(2), QString());
    EXPECT_NEAR(receivable(kCustomer) - receivableBefore, 200, 1e-9);
    EXPECT_NEAR(remain(QStringLiteral("1001")) - accountsBefore[0], 100, 1e-9);

    redWordCopy(2, 3);
    ASSERT_EQ(post(3, 1), QString());
    EXPECT_NEAR(stock(kCola).qty, before.qty, 1e-9);
    EXPECT_NEAR(stock(kCola).cost, before.cost, 1e-9);
    EXPECT_NEAR(receivable(kCustomer), receivableBefore, 1e-9);
    for (int i = 0; i < accounts.size(); ++i)
        EXPECT_NEAR(remain(accounts[i]), accountsBefore[i], 1e-9) << accounts[i].toStdString();
    EXPECT_EQ(value(QStringLiteral("select billstatus from bill where id_ = 2")).toInt(), 2);
    EXPECT_EQ(value(QStringLiteral("select billstatus from bill where id_ = 3")).toInt(), 1);
    EXPECT_NEAR(value(QStringLiteral("select leftmoney from bill where id_ = 3")).toDouble(), -200, 1e-9);
    // The source keeps its movements, so stock at an earlier day still
    // counts them.
    EXPECT_EQ(value(QStringLiteral("select count(*) from stockio where bill_id = 2")).toInt(), 1);

    // A second red word of the same bill is refused.
    redWordCopy(2, 4);
    EXPECT_EQ(post(4, 1), QStringLiteral("此单已被红冲！"));
    expectStockMatchesMovements();
}

TEST_F(PostingProceduresTest, RedWordOfAPurchaseTakesBackItsOwnLayer)
{
    exec(QStringLiteral("update goods set costecc = 0 where basegoodsid = ?"), {kWater});
    bill(1, kPurchase, daysAgo(1), kVendor, 100);
    line(11, 1, kWater, 100, 1.0, 1);
    ASSERT_EQ(post(1), QString());
    const qint64 layer = value(QStringLiteral("select batch_id from billdetail where id_ = 11")).toLongLong();
    redWordCopy(1, 2);
    ASSERT_EQ(post(2, 1), QString());
    EXPECT_NEAR(value(QStringLiteral("select qty from stock_batch where id_ = ?"), {layer}).toDouble(), 0, 1e-9);
    EXPECT_NEAR(stock(kWater).qty, 480, 1e-9);
    EXPECT_NEAR(stock(kWater).cost, 432, 1e-9);
    EXPECT_NEAR(receivable(kVendor), 0, 1e-9);
    EXPECT_NEAR(value(QStringLiteral("select pay from partnerfinacial where partner_id = ? and shop_id = 2"),
                      {kVendor})
                    .toDouble(),
                0, 1e-9);
}

TEST_F(PostingProceduresTest, RefusesWhatCannotBePosted)
{
    // Twice.
    bill(1, kSale, daysAgo(0), kCustomer, 3);
    line(11, 1, kCola, 1, 3.0, -1);
    ASSERT_EQ(post(1), QString());
    EXPECT_TRUE(post(1).contains(QStringLiteral("已经审核")));

    // Before the open period, whatever the client thinks.
    exec(QStringLiteral("update sysconfig set curvalue = ? where name_ = 'PeromidBeginDate' and shopid = 2"),
         {QString::number(QDate(1858, 11, 17).daysTo(QDate::currentDate()))});
    bill(2, kSale, daysAgo(1), kCustomer, 3);
    line(21, 2, kCola, 1, 3.0, -1);
    EXPECT_EQ(post(2), QStringLiteral("单据日期不能小于本期开始日期！"));
    exec(QStringLiteral("update bill set billdate = ? where id_ = 2"), {daysAgo(0)});
    EXPECT_EQ(post(2), QString());
    exec(QStringLiteral("update sysconfig set curvalue = '0' where name_ = 'PeromidBeginDate' and shopid = 2"));

    // Over the customer's credit limit of 10000, unless told to ignore it.
    bill(3, kSale, daysAgo(0), kCustomer, 12000);
    line(31, 3, kCola, 10, 1200, -1);
    const QString overCredit = post(3);
    EXPECT_TRUE(overCredit.startsWith(QStringLiteral("OVERRECIEVE"))) << overCredit.toStdString();
    EXPECT_EQ(value(QStringLiteral("select count(*) from stockio where bill_id = 3")).toInt(), 0);
    EXPECT_EQ(post(3, 0, 1), QString());

    // A type without posting rules, a bill that does not exist, red word
    // of a draft and of a bill that is no red-word copy.
    exec(QStringLiteral("insert into billtype (id_, name_, code_, prefix, shop_id) values (?, 'X', 'NORULES', 'X', 2)"), {kNoRules});
    bill(4, kNoRules, daysAgo(0), kVendor, 10);
    EXPECT_TRUE(post(4).contains(QStringLiteral("没有过账规则")));
    EXPECT_EQ(post(99), QStringLiteral("指定的审核单据不存在！"));
    bill(5, kSaleOrder, daysAgo(0), kCustomer, 10);
    EXPECT_TRUE(post(5, 1).contains(QStringLiteral("还没有审核")));
    ASSERT_EQ(post(5), QString());
    EXPECT_EQ(post(5, 1), QString());
    EXPECT_EQ(value(QStringLiteral("select billstatus from bill where id_ = 5")).toInt(), 2);
    EXPECT_TRUE(post(1, 1).contains(QStringLiteral("不是红冲单")));
}

// A purchase whose type has lost the rules that post its goods (a profile
// whose rules an older template left partial) is refused, and nothing of it
// moves: without a goods rule, and with only the rules that add to others'
// postings (tax, logistics money, freight, price difference).
TEST_F(PostingProceduresTest, RefusesAGoodsBillItsTypeCannotPostTheGoodsOf)
{
    bill(1, kPurchase, daysAgo(0), kVendor, 20);
    line(11, 1, kCola, 10, 2.0, 1);
    const Stock before = stock(kCola);
    const double payableBefore = payable(kVendor);
    const struct {
        const char *removed;
        const char *refusal;
    } cases[] = {
        {"item = 'STOCK'", "单据类型“采购入库单”没有商品的过账规则，不能审核有商品的单据！"},
        {"item not in ('TAX', 'MFLEFT', 'FREIGHT', 'FREIGHTCOST', 'PRICEDIFF')",
         "单据类型“PURCHASE”没有过账规则，不能审核！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.removed);
        exec(QStringLiteral("delete from billpostrule where billtypecode = 'PURCHASE' and ") + QLatin1String(c.removed));
        EXPECT_EQ(post(1), QString::fromUtf8(c.refusal));
        EXPECT_EQ(value(QStringLiteral("select billstatus from bill where id_ = 1")).toInt(), 0);
        EXPECT_EQ(value(QStringLiteral("select count(*) from stockio where bill_id = 1")).toInt(), 0);
        EXPECT_EQ(value(QStringLiteral("select count(*) from credence where bill_id = 1")).toInt(), 0);
        EXPECT_DOUBLE_EQ(stock(kCola).qty, before.qty);
        EXPECT_DOUBLE_EQ(payable(kVendor), payableBefore);
    }
}

TEST_F(PostingProceduresTest, ProductionAndStockCheckMoveStockAgainstTheirAccounts)
{
    // Materials out to production at the average 1.6, finished goods in at
    // the cost the line names.
    bill(1, kProduceOut, daysAgo(1), QVariant(), 0);
    line(11, 1, kCola, 40, 0, -1);
    ASSERT_EQ(post(1), QString());
    bill(2, kProduceIn, daysAgo(0), QVariant(), 0);
    line(21, 2, kCola, 10, 0, 1);
    exec(QStringLiteral("update billdetail set costprice = 2 where id_ = 21"));
    ASSERT_EQ(post(2), QString());
    EXPECT_EQ(credences(1), (QMap<QString, double>{{QStringLiteral("1243"), -64}, {QStringLiteral("4101"), 64}}));
    EXPECT_EQ(credences(2), (QMap<QString, double>{{QStringLiteral("1243"), 20}, {QStringLiteral("4101"), -20}}));
    EXPECT_NEAR(stock(kCola).qty, 210, 1e-9);
    EXPECT_NEAR(stock(kCola).cost, 340, 1e-9);

    // A stock check finds 5 more 可乐 (at the store's cost, 340 / 210 each)
    // and 20 方便面 fewer (first in first out at 2.2).
    bill(3, kStockCheck, daysAgo(0), QVariant(), 0);
    line(31, 3, kCola, 5, 0, 1);
    line(32, 3, kNoodles, 20, 0, -1);
    ASSERT_EQ(post(3), QString());
    const QMap<QString, double> check = credences(3);
    EXPECT_NEAR(check.value(QStringLiteral("1243")), 8.10 - 44, 1e-9);
    EXPECT_NEAR(check.value(QStringLiteral("5601")), 44 - 8.10, 1e-9);
    EXPECT_NEAR(stock(kNoodles).qty, 100, 1e-9);
    expectStockMatchesMovements();
}

TEST_F(PostingProceduresTest, ExchangeRetailAndSplitMoveStockByTheirLines)
{
    // 可乐 240 @1.6 and 矿泉水 480 @0.9, both at the moving average.
    struct Line {
        qint64 goods;
        double qty;
        double price;
        int inOut;
        double cost; // the line's own cost price, 0 for none
    };
    struct Case {
        const char *name;
        qint64 type;
        QVariant partner;
        QList<Line> lines;
        double total;
        double paid; // in cash
        QMap<QString, double> credences;
        double receivable;
        Stock cola; // change
        Stock water;
    };
    const QVariant none;
    const QList<Case> cases{
        {"exchange on credit: 可乐 sold, 矿泉水 taken back at the store's cost", kExchange, kCustomer,
         {{kCola, 50, 3.0, -1, 0}, {kWater, 20, 1.5, 1, 0}}, 150 - 30, 0,
         {{QStringLiteral("5101"), -120}, {QStringLiteral("1131"), 120}, {QStringLiteral("5401"), 80 - 18},
          {QStringLiteral("1243"), 18 - 80}},
         120, {-50, -80}, {20, 18}},
        {"retail paid in cash", kRetail, none, {{kCola, 2, 3.5, -1, 0}}, 7, 7,
         {{QStringLiteral("5101"), -7}, {QStringLiteral("1001"), 7}, {QStringLiteral("5401"), 3.2},
          {QStringLiteral("1243"), -3.2}},
         0, {-2, -3.2}, {}},
        {"retail return paid back", kRetailReturn, none, {{kCola, 1, 3.5, 1, 0}}, 3.5, 3.5,
         {{QStringLiteral("5101"), 3.5}, {QStringLiteral("1001"), -3.5}, {QStringLiteral("5401"), -1.6},
          {QStringLiteral("1243"), 1.6}},
         0, {1, 1.6}, {}},
        {"split: 可乐 taken apart into 矿泉水 costing more", kSplit, none,
         {{kCola, 10, 0, -1, 0}, {kWater, 10, 0, 1, 1.8}}, 0, 0,
         {{QStringLiteral("1243"), 18 - 16}, {QStringLiteral("5601"), 16 - 18}}, 0, {-10, -16}, {10, 18}},
    };
    qint64 id = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Stock cola = stock(kCola);
        const Stock water = stock(kWater);
        const double receivableBefore = receivable(kCustomer);
        const qint64 billId = ++id;
        bill(billId, c.type, daysAgo(0), c.partner, c.total);
        for (const Line &l : c.lines) {
            line(++id, billId, l.goods, l.qty, l.price, l.inOut);
            if (l.cost != 0)
                exec(QStringLiteral("update billdetail set costprice = ? where id_ = ?"), {l.cost, id});
        }
        if (c.paid != 0)
            exec(QStringLiteral("insert into billpayment (id_, bill_id, paymenttype_id, money) values (?, ?, ?, ?)"),
                 {++id, billId, kCash, c.paid});
        ASSERT_EQ(post(billId), QString());
        const QMap<QString, double> written = credences(billId);
        EXPECT_EQ(written.keys(), c.credences.keys());
        for (const QString &code : c.credences.keys())
            EXPECT_NEAR(written.value(code), c.credences.value(code), 1e-9) << code.toStdString();
        EXPECT_NEAR(receivable(kCustomer) - receivableBefore, c.receivable, 1e-9);
        EXPECT_NEAR(stock(kCola).qty - cola.qty, c.cola.qty, 1e-9);
        EXPECT_NEAR(stock(kCola).cost - cola.cost, c.cola.cost, 1e-9);
        EXPECT_NEAR(stock(kWater).qty - water.qty, c.water.qty, 1e-9);
        EXPECT_NEAR(stock(kWater).cost - water.cost, c.water.cost, 1e-9);

        // Red word puts the stock, the accounts and the partner back.
        redWordCopy(billId, ++id);
        ASSERT_EQ(post(id, 1), QString());
        for (const QString &code : c.credences.keys())
            EXPECT_NEAR(credences(id).value(code), -c.credences.value(code), 1e-9) << code.toStdString();
        EXPECT_NEAR(receivable(kCustomer), receivableBefore, 1e-9);
        EXPECT_NEAR(stock(kCola).qty, cola.qty, 1e-9);
        EXPECT_NEAR(stock(kCola).cost, cola.cost, 1e-9);
        EXPECT_NEAR(stock(kWater).qty, water.qty, 1e-9);
        EXPECT_NEAR(stock(kWater).cost, water.cost, 1e-9);
    }
    expectStockMatchesMovements();
}

TEST_F(PostingProceduresTest, CostChangeRevaluesTheStockAndItsLayers)
{
    const auto costChange = [this](qint64 id, qint64 goods, double qty, double oldCost, double newCost,
                                   qint64 store = kMainStore) {
        bill(id, kCostChange, daysAgo(0), QVariant(), 0, store);
        line(id * 10 + 1, id, goods, qty, 0, 0, store);
        exec(QStringLiteral("update billdetail set costprice = ?, costprice2 = ? where id_ = ?"),
             {oldCost, newCost, id * 10 + 1});
    };

    // 可乐 at the average, 240 @1.6: 1.8 each from now on.
    costChange(1, kCola, 240, 1.6, 1.8);
    ASSERT_EQ(post(1), QString());
    EXPECT_NEAR(stock(kCola).qty, 240, 1e-9);
    EXPECT_NEAR(stock(kCola).cost, 432, 1e-9);
    EXPECT_EQ(credences(1), (QMap<QString, double>{{QStringLiteral("1243"), 48}, {QStringLiteral("5601"), -48}}));
    EXPECT_NEAR(value(QStringLiteral("select costsum from bill where id_ = 1")).toDouble(), 48, 1e-9);
    redWordCopy(1, 2);
    ASSERT_EQ(post(2, 1), QString());
    EXPECT_NEAR(stock(kCola).cost, 384, 1e-9);
    EXPECT_NEAR(credences(2).value(QStringLiteral("1243")), -48, 1e-9);

    // 红烧牛肉面 first in first out, 120 @2.2 opening and 60 @2.5 bought:
    // 18.00 more shared by the layers' quantities, 12.00 and 6.00, which
    // the sale then takes with them.
    bill(3, kPurchase, daysAgo(1), kVendor, 150);
    line(31, 3, kNoodles, 60, 2.5, 1);
    ASSERT_EQ(post(3), QString());
    costChange(4, kNoodles, 180, 2.3, 2.4);
    ASSERT_EQ(post(4), QString());
    EXPECT_NEAR(stock(kNoodles).cost, 264 + 150 + 18, 1e-9);
    bill(5, kSale, daysAgo(0), kCustomer, 600);
    line(51, 5, kNoodles, 150, 4.0, -1);
    ASSERT_EQ(post(5), QString());
    EXPECT_NEAR(costOfLines(5), 264 + 12 + 30 * (156 / 60.0), 1e-9);
    EXPECT_NEAR(stock(kNoodles).cost, 156 / 2.0, 1e-9);

    // No stock, no cost to change.
    costChange(6, kCola, 10, 1.6, 1.8, kShopStore);
    EXPECT_TRUE(errorOf(QStringLiteral("execute procedure p_auditbill(0, 6, '', 0, 0)"))
                    .contains(QStringLiteral("没有库存")));
    expectStockMatchesMovements();
}

TEST_F(PostingProceduresTest, SerialNumberChangeRenamesNumbersInStock)
{
    for (const auto &[id, code] : {std::pair{901, "SN-1"}, std::pair{902, "SN-2"}})
        exec(QStringLiteral("insert into sequencestock (id_, storehouseid, goodsid, sequencecode) values (?, ?, ?, ?)"),
             {id, kMainStore, kPhone, QString::fromUtf8(code)});
    const auto change = [this](qint64 id, const QString &from, const QString &to) {
        bill(id, kSequenceChange, daysAgo(0), QVariant(), 0);
        exec(QStringLiteral("insert into billdetail (id_, bill_id, goods_id, basegoodsid, goodsrate, qty, inout, "
                            "oldsequencecode, newsequencecode, posindex) values (?, ?, ?, ?, 1, 0, 0, ?, ?, 1)"),
             {id * 10 + 1, id, kPhone, kPhone, from, to});
    };
    const auto serials = [this] {
        QStringList codes;
        for (const Row &row : rows(QStringLiteral("select sequencecode from sequencestock where goodsid = ? "
                                                  "and storehouseid = ? order by sequencecode"),
                                   {kPhone, kMainStore}))
            codes << row[0].toString();
        return codes;
    };

    change(1, QStringLiteral("SN-1"), QStringLiteral("SN-9"));
    ASSERT_EQ(post(1), QString());
    EXPECT_EQ(serials(), (QStringList{QStringLiteral("SN-2"), QStringLiteral("SN-9")}));
    EXPECT_EQ(value(QStringLiteral("select count(*) from stockio where bill_id = 1")).toInt(), 0);
    EXPECT_TRUE(credences(1).isEmpty());
    EXPECT_EQ(value(QStringLiteral("select billstatus from bill where id_ = 1")).toInt(), 1);
    // Red word gives the number back.
    redWordCopy(1, 2);
    ASSERT_EQ(post(2, 1), QString());
    EXPECT_EQ(serials(), (QStringList{QStringLiteral("SN-1"), QStringLiteral("SN-2")}));

    // A number in stock already, one that is not, a line without a number.
    const struct {
        QString from, to, refusal;
    } refused[] = {
        {QStringLiteral("SN-1"), QStringLiteral("SN-2"), QStringLiteral("序列号“SN-2”已在库存中！")},
        {QStringLiteral("SN-7"), QStringLiteral("SN-8"), QStringLiteral("序列号“SN-7”不在库存中！")},
        {QStringLiteral("SN-1"), QString(), QStringLiteral("单据第1行没有调整前或调整后的序列号！")},
    };
    qint64 id = 10;
    for (const auto &c : refused) {
        change(++id, c.from, c.to);
        EXPECT_TRUE(errorOf(QStringLiteral("execute procedure p_auditbill(0, ?, '', 0, 0)"), {id}).contains(c.refusal))
            << c.refusal.toStdString();
        EXPECT_EQ(value(QStringLiteral("select billstatus from bill where id_ = ?"), {id}).toInt(), 0);
    }
    EXPECT_EQ(serials(), (QStringList{QStringLiteral("SN-1"), QStringLiteral("SN-2")}));
}

TEST_F(PostingProceduresTest, MoneyBillsPostTheirLinesAccountsPaymentsAndPartner)
{
    struct Case {
        const char *name;
        qint64 type;
        QVariant partner;
        QList<QPair<qint64, double>> lines;  // account, money
        double paid;                         // in cash
        double total;
        QMap<QString, double> credences;
        double receivable;
        double payable;
    };
    const QVariant none;
    const QList<Case> cases{
        {"fee owed to the vendor, partly paid", kCommonFee, kVendor, {{12002, 80}, {12003, 20}}, 30, 100,
         {{QStringLiteral("550101"), 80}, {QStringLiteral("550102"), 20}, {QStringLiteral("2121"), -70},
          {QStringLiteral("1001"), -30}},
         0, 70},
        {"other income received", kOtherIncome, kCustomer, {{2016, 50}}, 50, 50,
         {{QStringLiteral("5102"), -50}, {QStringLiteral("1001"), 50}}, 0, 0},
        {"receivable written off", kReceivableDown, kCustomer, {{2021, 40}}, 0, 40,
         {{QStringLiteral("5601"), 40}, {QStringLiteral("1131"), -40}}, -40, 0},
        {"cash into the bank", kShiftMoney, none, {{12001, 500}}, 500, 500,
         {{QStringLiteral("100201"), 500}, {QStringLiteral("1001"), -500}}, 0, 0},
        {"depreciation", kDepreciation, none, {}, 0, 30,
         {{QStringLiteral("5502"), 30}, {QStringLiteral("1502"), -30}}, 0, 0},
        {"fixed asset sold, partly paid", kEquipmentSale, kCustomer, {}, 50, 200,
         {{QStringLiteral("1501"), -200}, {QStringLiteral("1131"), 150}, {QStringLiteral("1001"), 50}}, 150, 0},
        {"the vendor's price protection, partly paid back", kPurchasePriceProtect, kVendor, {}, 20, 60,
         {{QStringLiteral("5401"), -60}, {QStringLiteral("2121"), 40}, {QStringLiteral("1001"), 20}}, 0, -40},
        {"price protection for a customer, partly paid", kSalePriceProtect, kCustomer, {}, 10, 30,
         {{QStringLiteral("5101"), 30}, {QStringLiteral("1131"), -20}, {QStringLiteral("1001"), -10}}, -20, 0},
    };
    qint64 id = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const double receivableBefore = receivable(kCustomer);
        const double payableBefore = payable(kVendor);
        const qint64 billId = ++id;
        bill(billId, c.type, daysAgo(0), c.partner, c.total);
        for (const auto &[account, money] : c.lines)
            exec(QStringLiteral("insert into billdetail (id_, bill_id, account_id, totalmoney, posindex) "
                                "values (?, ?, ?, ?, ?)"),
                 {++id, billId, account, money, id});
        if (c.paid != 0)
            exec(QStringLiteral("insert into billpayment (id_, bill_id, paymenttype_id, money) values (?, ?, ?, ?)"),
                 {++id, billId, kCash, c.paid});
        ASSERT_EQ(post(billId), QString());
        EXPECT_EQ(credences(billId), c.credences);
        EXPECT_NEAR(receivable(kCustomer) - receivableBefore, c.receivable, 1e-9);
        EXPECT_NEAR(payable(kVendor) - payableBefore, c.payable, 1e-9);

        // Red word gives every account back.
        redWordCopy(billId, ++id);
        ASSERT_EQ(post(id, 1), QString());
        EXPECT_TRUE(credences(billId).keys() == credences(id).keys());
        for (const QString &code : c.credences.keys())
            EXPECT_NEAR(credences(id).value(code), -c.credences.value(code), 1e-9) << code.toStdString();
        EXPECT_NEAR(receivable(kCustomer), receivableBefore, 1e-9);
        EXPECT_NEAR(payable(kVendor), payableBefore, 1e-9);
    }

    // Money that does not add up, and a line without an account.
    bill(1, kShiftMoney, daysAgo(0), QVariant(), 500);
    exec(QStringLiteral("insert into billdetail (id_, bill_id, account_id, totalmoney, posindex) "
                        "values (11, 1, 12001, 500, 1)"));
    exec(QStringLiteral("insert into billpayment (id_, bill_id, paymenttype_id, money) values (12, 1, ?, 400)"),
         {kCash});
    EXPECT_TRUE(errorOf(QStringLiteral("execute procedure p_auditbill(0, 1, '', 0, 0)"))
                    .contains(QStringLiteral("借方与贷方金额不相等")));
    bill(2, kCommonFee, daysAgo(0), kVendor, 10);
    exec(QStringLiteral("insert into billdetail (id_, bill_id, totalmoney, posindex) values (21, 2, 10, 1)"));
    EXPECT_TRUE(errorOf(QStringLiteral("execute procedure p_auditbill(0, 2, '', 0, 0)"))
                    .contains(QStringLiteral("没有指定科目")));
}

TEST_F(PostingProceduresTest, VoucherBooksItsLinesAndThePartnerFollows)
{
    const auto voucher = [this](qint64 id, double debit, double credit) {
        bill(id, kVoucher, daysAgo(0), kCustomer, 0);
        // Cash in, the customer's receivable settled.
        exec(QStringLiteral("insert into billdetail (id_, bill_id, account_id, totalmoney, totalmoney2, posindex) "
                            "values (?, ?, 2001, ?, 0, 1)"),
             {id * 10 + 1, id, debit});
        exec(QStringLiteral("insert into billdetail (id_, bill_id, account_id, totalmoney, totalmoney2, posindex) "
                            "values (?, ?, 2003, 0, ?, 2)"),
             {id * 10 + 2, id, credit});
    };
    const double receivableBefore = receivable(kCustomer);
    const double cashBefore = remain(QStringLiteral("1001"));
    voucher(1, 120, 120);
    ASSERT_EQ(post(1), QString());
    EXPECT_EQ(credences(1), (QMap<QString, double>{{QStringLiteral("1001"), 120}, {QStringLiteral("1131"), -120}}));
    EXPECT_NEAR(receivable(kCustomer) - receivableBefore, -120, 1e-9);
    EXPECT_NEAR(remain(QStringLiteral("1001")) - cashBefore, 120, 1e-9);

    redWordCopy(1, 2);
    ASSERT_EQ(post(2, 1), QString());
    EXPECT_EQ(credences(2), (QMap<QString, double>{{QStringLiteral("1001"), -120}, {QStringLiteral("1131"), 120}}));
    EXPECT_NEAR(receivable(kCustomer), receivableBefore, 1e-9);
    EXPECT_NEAR(remain(QStringLiteral("1001")), cashBefore, 1e-9);
    redWordCopy(1, 3);
    EXPECT_EQ(post(3, 1), QStringLiteral("此单已被红冲！"));

    // Debits and credits that differ.
    voucher(4, 120, 100);
    EXPECT_TRUE(errorOf(QStringLiteral("execute procedure p_auditbill(0, 4, '', 0, 0)"))
                    .contains(QStringLiteral("借方与贷方金额不相等")));
    EXPECT_NEAR(receivable(kCustomer), receivableBefore, 1e-9);
}

TEST_F(PostingProceduresTest, RepairGoodsMoveThroughTheRepairStock)
{
    // A lent replacement stays on the stock account while it is out of
    // stock, and the repair stock keeps the customers' goods outside the
    // layers: the books' invariants do not hold for them.
    checkBooks = false;
    constexpr qint64 kRepairStock = -1;
    const Stock before = stock(kCola);
    const auto serialsIn = [&](qint64 store) {
        return value(QStringLiteral("select list(sequencecode, ',') from (select sequencecode from sequencestock "
                                    "where storehouseid = ? and goodsid = ? order by sequencecode)"),
                     {store, kPhone})
            .toString();
    };
    // A take-in line: the customer's phone with its number, and a cola
    // lent from the main store house.
    const auto takeIn = [&](qint64 id, qint64 billId, const QString &serial, bool lend) {
        line(id, billId, kPhone, 1, 0, 1);
        exec(QStringLiteral("update billdetail set oldsequencecode = ?, replacegoodsid = ? where id_ = ?"),
             {serial, lend ? QVariant(kCola) : QVariant(), id});
    };

    // Taken in: the phone into the repair stock at no cost, the cola out
    // of its store house; nothing on the accounts. Red word undoes both.
    bill(1, kRepairIn, daysAgo(0), kCustomer, 0);
    takeIn(11, 1, QStringLiteral("SN-C1"), true);
    ASSERT_EQ(post(1), QString());
    EXPECT_NEAR(stock(kPhone, kRepairStock).qty, 1, 1e-9);
    EXPECT_NEAR(stock(kPhone, kRepairStock).cost, 0, 1e-9);
    EXPECT_EQ(serialsIn(kRepairStock), QStringLiteral("SN-C1"));
    EXPECT_NEAR(stock(kCola).qty, before.qty - 1, 1e-9);
    EXPECT_NEAR(costOfLines(1), 1.6, 1e-9);
    EXPECT_TRUE(credences(1).isEmpty());
    redWordCopy(1, 2);
    ASSERT_EQ(post(2, 1), QString());
    EXPECT_NEAR(stock(kPhone, kRepairStock).qty, 0, 1e-9);
    EXPECT_EQ(serialsIn(kRepairStock), QString());
    EXPECT_NEAR(stock(kCola).qty, before.qty, 1e-9);
    redWordCopy(1, 20);
    EXPECT_EQ(post(20, 1), QStringLiteral("此单已被红冲！"));

    // A replacement lent needs its store house.
    bill(21, kRepairIn, daysAgo(0), kCustomer, 0);
    takeIn(211, 21, QString(), true);
    exec(QStringLiteral("update billdetail set deststorehouse_id = null where id_ = 211"));
    EXPECT_TRUE(errorOf(QStringLiteral("execute procedure p_auditbill(0, 21, '', 0, 0)"))
                    .contains(QStringLiteral("没有代用品仓库")));

    // Two phones taken in, each with a cola lent.
    bill(3, kRepairIn, daysAgo(0), kCustomer, 0);
    takeIn(31, 3, QStringLiteral("SN-C1"), true);
    takeIn(32, 3, QStringLiteral("SN-C2"), true);
    ASSERT_EQ(post(3), QString());
    EXPECT_NEAR(stock(kPhone, kRepairStock).qty, 2, 1e-9);
    EXPECT_EQ(serialsIn(kRepairStock), QStringLiteral("SN-C1,SN-C2"));

    // Materials used on the first phone's repair: 10 可乐 at 1.60 into the
    // cost of sales; the parts' 50.00 are charged to the customer as
    // income when the repair is posted.
    bill(4, kDoRepair, daysAgo(0), kCustomer, 50);
    exec(QStringLiteral("update bill set reforderbill_id = 31 where id_ = 4"));
    line(41, 4, kCola, 10, 5.0, -1);
    ASSERT_EQ(post(4), QString());
    EXPECT_NEAR(costOfLines(4), 16, 1e-9);
    EXPECT_EQ(credences(4), (QMap<QString, double>{{QStringLiteral("5401"), 16},
                                                   {QStringLiteral("1243"), -16},
                                                   {QStringLiteral("5102"), -50},
                                                   {QStringLiteral("1131"), 50}}));
    EXPECT_NEAR(receivable(kCustomer), 50, 1e-9);
    // A repair whose total is not its parts and fee is refused.
    bill(12, kDoRepair, daysAgo(0), kCustomer, 80);
    line(121, 12, kCola, 1, 5.0, -1);
    EXPECT_TRUE(errorOf(QStringLiteral("execute procedure p_auditbill(0, 12, '', 0, 0)"))
                    .contains(QStringLiteral("维修单的费用总计与配件费用和维修费用不符")));

    // Handed back: the phone leaves the repair stock; the first cola is
    // returned into the shop's store house at the cost it was lent with,
    // the second sold, its cost into the cost of sales.
    const auto handBack = [&](qint64 id, qint64 task, double total, int sold) {
        bill(id, kRepairOver, daysAgo(0), kCustomer, total);
        exec(QStringLiteral("update bill set reforderbill_id = ? where id_ = ?"), {task, id});
        line(id * 10 + 1, id, kCola, 1, 0, 1, kShopStore);
        exec(QStringLiteral("update billdetail set qty2 = ? where id_ = ?"), {sold, id * 10 + 1});
    };
    // The first is due the repair's 50.00, booked with the repair: 30.00
    // paid in cash leaves 20.00 owed. A due other than that is refused.
    handBack(5, 31, 80, 0);
    EXPECT_TRUE(errorOf(QStringLiteral("execute procedure p_auditbill(0, 5, '', 0, 0)"))
                    .contains(QStringLiteral("应收金额与维修费用不符")));
    exec(QStringLiteral("update bill set totalmoney = 50 where id_ = 5"));
    exec(QStringLiteral("insert into billpayment (id_, bill_id, paymenttype_id, money) values (51, 5, ?, 30)"), {kCash});
    ASSERT_EQ(post(5), QString());
    EXPECT_NEAR(receivable(kCustomer), 20, 1e-9);
    EXPECT_NEAR(stock(kPhone, kRepairStock).qty, 1, 1e-9);
    EXPECT_EQ(serialsIn(kRepairStock), QStringLiteral("SN-C2"));
    EXPECT_NEAR(stock(kCola, kShopStore).qty, 1, 1e-9);
    EXPECT_NEAR(stock(kCola, kShopStore).cost, 1.6, 1e-9);
    EXPECT_EQ(credences(5), (QMap<QString, double>{{QStringLiteral("1001"), 30}, {QStringLiteral("1131"), -30}}));
    // The second cola is sold for 3.00 with its phone.
    handBack(6, 32, 3, 1);
    exec(QStringLiteral("update billdetail set totalmoney = 3 where id_ = 61"));
    ASSERT_EQ(post(6), QString());
    EXPECT_NEAR(stock(kPhone, kRepairStock).qty, 0, 1e-9);
    EXPECT_NEAR(stock(kCola, kShopStore).qty, 1, 1e-9);
    EXPECT_EQ(credences(6), (QMap<QString, double>{{QStringLiteral("5102"), -3},
                                                   {QStringLiteral("1131"), 3},
                                                   {QStringLiteral("5401"), 1.6},
                                                   {QStringLiteral("1243"), -1.6}}));
    // Red word of the first hand-back: the phone is under repair again.
    redWordCopy(5, 7);
    ASSERT_EQ(post(7, 1), QString());
    EXPECT_NEAR(stock(kPhone, kRepairStock).qty, 1, 1e-9);
    EXPECT_EQ(serialsIn(kRepairStock), QStringLiteral("SN-C1"));
    EXPECT_NEAR(stock(kCola, kShopStore).qty, 0, 1e-9);

    // Repair goods found in, lost from and moved out of the repair stock.
    bill(8, kRepairOverflow, daysAgo(0), QVariant(), 0, kRepairStock);
    line(81, 8, kCola, 10, 0, 1, kRepairStock);
    exec(QStringLiteral("update billdetail set costprice = 1.6 where id_ = 81"));
    ASSERT_EQ(post(8), QString());
    EXPECT_EQ(credences(8), (QMap<QString, double>{{QStringLiteral("1243"), 16}, {QStringLiteral("5601"), -16}}));
    bill(9, kRepairLoss, daysAgo(0), QVariant(), 0, kRepairStock);
    line(91, 9, kCola, 5, 0, -1, kRepairStock);
    ASSERT_EQ(post(9), QString());
    EXPECT_EQ(credences(9), (QMap<QString, double>{{QStringLiteral("5601"), 8}, {QStringLiteral("1243"), -8}}));
    bill(10, kRepairConvert, daysAgo(0), QVariant(), 0, kShopStore);
    line(101, 10, kCola, 5, 0, 2, kShopStore, QVariant(), kRepairStock);
    ASSERT_EQ(post(10), QString());
    EXPECT_NEAR(stock(kCola, kRepairStock).qty, 0, 1e-9);
    EXPECT_NEAR(stock(kCola, kShopStore).qty, 5, 1e-9);
    EXPECT_NEAR(stock(kCola, kShopStore).cost, 8, 1e-9);

    // Red word of the repair bill puts its materials back.
    redWordCopy(4, 11);
    ASSERT_EQ(post(11, 1), QString());
    EXPECT_NEAR(stock(kCola).qty, before.qty - 2, 1e-9);
    EXPECT_NEAR(remain(QStringLiteral("5401")), 1.6, 1e-9);
    expectStockMatchesMovements();
}
