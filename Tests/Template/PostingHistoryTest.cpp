// What posting reads as a shop's history grows: a bill dated before a few
// movements reads those, not every movement and layer its goods ever had,
// a stock below zero for long is walked back over once, and a recompute
// leaves nothing behind in the layer index for later postings to read. Each bill is committed, as the server commits a
// posting, on a copy of the demo profile of the test's own; what the
// engine read is counted by its monitoring tables.

#include "DemoProfileRows.h"
#include "PostingFixture.h"
#include "TestDatabase.h"

#include <memory>
#include <utility>

namespace {

// Goods of the hardware shop, without stock.
constexpr qint64 kFirstInFirstOut = 600000;
constexpr qint64 kAverage = 600001;
constexpr qint64 kByBatch = 600002;
constexpr qint64 kSecondFirstIn = 600003; // first in first out too

struct Reads {
    qint64 natural = 0;
    qint64 indexed = 0;
};

class PostingHistoryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const QString file = dir.filePath(QStringLiteral("History.WDB"));
        TestSupport::CopyDemoProfile(file);
        TestSupport::AddHardwareGoods(file, 4, kFirstInFirstOut);
        database = std::make_unique<TestSupport::Database>(file);
        TestSupport::OpenPeriodOnFirstDay(db());
        TestSupport::ExecOn(db(), QStringLiteral("update goods set costecc = 0 where basegoodsid = ?"), {kFirstInFirstOut});
        TestSupport::ExecOn(db(), QStringLiteral("update goods set costecc = 2 where basegoodsid = ?"), {kAverage});
        TestSupport::ExecOn(db(), QStringLiteral("update goods set costecc = 3 where basegoodsid = ?"), {kByBatch});
        TestSupport::ExecOn(db(), QStringLiteral("update goods set costecc = 0 where basegoodsid = ?"), {kSecondFirstIn});
        db().Commit();
    }

    TIBCConnection &db() { return database->Connection(); }

    static QDateTime daysAgo(int days) { return QDateTime(QDate::currentDate().addDays(-days), QTime(10, 0)); }

    // A bill of one line, posted and committed (a transfer from the main
    // store house into the shop's; a line of goods by batch names the
    // layer it takes); answers its id.
    qint64 postLine(qint64 type, int daysBack, qint64 goods, double qty, double price, qint64 store = kMainStore,
                    const QVariant &batch = QVariant())
    {
        const qint64 id = nextId;
        nextId += 10;
        db().StartTransaction();
        const bool in = type == kPurchase;
        if (type == kTransfer) {
            TestSupport::PostingRows::Bill(db(), id, type, daysAgo(daysBack), QVariant(), 0, kShopStore);
            TestSupport::PostingRows::Line(db(), id + 1, id, goods, qty, 0, 0, kShopStore, QVariant(), kMainStore);
        } else {
            TestSupport::PostingRows::Bill(db(), id, type, daysAgo(daysBack), in ? kVendor : kCustomer, qty * price,
                                           store);
            TestSupport::PostingRows::Line(db(), id + 1, id, goods, qty, price, in ? 1 : -1, store, batch);
        }
        const QString refusal = TestSupport::PostingRows::Post(db(), id, 0, 1);
        EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        db().Commit();
        return id;
    }

    // Red-words a posted bill through its copy, committed.
    void redWord(qint64 source)
    {
        const qint64 copy = nextId;
        nextId += 10;
        db().StartTransaction();
        TestSupport::PostingRows::RedWordCopy(db(), source, copy);
        const QString refusal = TestSupport::PostingRows::Post(db(), copy, 1, 1);
        EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        db().Commit();
    }

    // The pages this connection has fetched so far.
    qint64 fetches()
    {
        db().StartTransaction();
        const QList<QVariantList> rows = TestSupport::RowsOf(
            db(), QStringLiteral("select i.mon$page_fetches from mon$attachments a "
                                 "join mon$io_stats i on i.mon$stat_id = a.mon$stat_id "
                                 "where a.mon$attachment_id = current_connection"));
        db().Commit();
        return rows.at(0).at(0).toLongLong();
    }

    // What this connection has read of a table so far (the monitoring
    // tables are read in a transaction of their own, as they hold still
    // within one).
    Reads readsOf(const char *table)
    {
        db().StartTransaction();
        const QList<QVariantList> rows = TestSupport::RowsOf(
            db(),
            QStringLiteral("select r.mon$record_seq_reads, r.mon$record_idx_reads from mon$table_stats t "
                           "join mon$record_stats r on r.mon$stat_id = t.mon$record_stat_id "
                           "join mon$attachments a on a.mon$stat_id = t.mon$stat_id "
                           "where a.mon$attachment_id = current_connection and t.mon$table_name = ?"),
            {QString::fromLatin1(table)});
        db().Commit();
        return rows.isEmpty() ? Reads{} : Reads{rows[0][0].toLongLong(), rows[0][1].toLongLong()};
    }

    // In the caller's transaction: the money a bill's movements took out
    // of the stock.
    double costOut(qint64 bill)
    {
        return TestSupport::RowsOf(db(), QStringLiteral("select -sum(costsum) from stockio where bill_id = ? and qty < 0"),
                                   {bill})
            .at(0)
            .at(0)
            .toDouble();
    }

    // In the caller's transaction: the quantity, money and last change of
    // the layer a purchase's line made.
    QVariantList layerOf(qint64 purchase)
    {
        const QList<QVariantList> rows = TestSupport::RowsOf(
            db(), QStringLiteral("select l.qty, l.costsum, l.md_ from stock_batch l "
                                 "join billdetail d on d.batch_id = l.id_ where d.bill_id = ?"),
            {purchase});
        EXPECT_EQ(rows.size(), 1) << "purchase " << purchase;
        return rows.value(0);
    }

    // In the caller's transaction: expects the stock of a goods in the
    // main store house.
    void expectStock(qint64 goods, double qty, double cost)
    {
        const QList<QVariantList> stock = TestSupport::RowsOf(
            db(), QStringLiteral("select qty, costsum from stock where goodsid = ? and storehouse_id = ?"),
            {goods, kMainStore});
        ASSERT_EQ(stock.size(), 1);
        EXPECT_NEAR(stock[0][0].toDouble(), qty, 1e-9);
        EXPECT_NEAR(stock[0][1].toDouble(), cost, 0.00001);
    }

    void expectSoundBooks()
    {
        db().StartTransaction();
        TestSupport::ExpectSoundBooks(db());
        db().Commit();
    }

    TestSupport::TempDir dir{QStringLiteral("posting-history")};
    std::unique_ptr<TestSupport::Database> database;
    qint64 nextId = 20000000;
};

} // namespace

// Forty layers of a goods at the average bought and sold out, then a purchase dated before
// the last sale: the recompute takes back and puts again that one sale.
// It reads no movement and no layer by walking the whole table, and of
// the layers only a few: not the forty its goods emptied before (the
// average's recompute looks for layers it left below zero among those it
// marked, not among all the emptied ones).
TEST_F(PostingHistoryTest, ABackDatedBillReadsWhatFollowsItNotTheGoodsHistory)
{
    constexpr int kEmptied = 40;
    for (int k = 0; k < kEmptied; ++k) {
        postLine(kPurchase, 200 - 2 * k, kAverage, 5, 1.20);
        postLine(kSale, 199 - 2 * k, kAverage, 5, 3.00);
        if (HasFailure())
            return;
    }
    postLine(kPurchase, 100, kAverage, 5, 1.50);
    postLine(kSale, 98, kAverage, 3, 3.00);
    const Reads movementsBefore = readsOf("STOCKIO");
    const Reads layersBefore = readsOf("STOCK_BATCH");

    postLine(kPurchase, 99, kAverage, 10, 1.80);

    const Reads movements = readsOf("STOCKIO");
    const Reads layers = readsOf("STOCK_BATCH");
    EXPECT_EQ(movements.natural - movementsBefore.natural, 0);
    EXPECT_EQ(layers.natural - layersBefore.natural, 0);
    EXPECT_LT(layers.indexed - layersBefore.indexed, kEmptied / 2);
    expectSoundBooks();
}

// A goods first in first out bought on two days and sold past the first layer, then a sale
// dated between the purchases: the recompute gives the first layer its
// goods back and empties the second one (held when the bill came), puts
// the second purchase into it again and the later sale empties it once
// more, all in one posting. Afterwards the walk over the layers that hold
// goods reads those alone: no key of a layer that no longer holds goods
// stays in their index.
TEST_F(PostingHistoryTest, ALayerEmptiedAgainByARecomputeLeavesNoKeyBehind)
{
    postLine(kPurchase, 20, kFirstInFirstOut, 10, 2.00);
    postLine(kPurchase, 10, kFirstInFirstOut, 10, 2.50);
    postLine(kSale, 5, kFirstInFirstOut, 15, 4.00);
    postLine(kSale, 15, kFirstInFirstOut, 5, 4.00);
    if (HasFailure())
        return;

    const auto layers = [&](const QString &condition) {
        db().StartTransaction();
        const QList<QVariantList> rows = TestSupport::RowsOf(
            db(), QStringLiteral("select count(*) from stock_batch where ") + condition, {kFirstInFirstOut, kMainStore});
        db().Commit();
        return rows.at(0).at(0).toLongLong();
    };
    // Counted without the layer index, then along it as posting walks it.
    const qint64 holding = layers(QStringLiteral("goodsid + 0 = ? and storehouse_id + 0 = ? and qty > 0"));
    const Reads before = readsOf("STOCK_BATCH");
    const qint64 walked = layers(QStringLiteral("goodsid = ? and storehouse_id = ? and holdsgoods = 1"));
    const Reads after = readsOf("STOCK_BATCH");
    EXPECT_EQ(walked, holding);
    EXPECT_EQ(after.indexed - before.indexed, holding);
    expectSoundBooks();
}

// A goods at the average bought once and then sold a unit a day far below
// zero, until a purchase brings it above zero again. A sale dated inside
// that stretch leaves at the price the stock kept below zero (1.20), found
// walking back over the sales before it to the purchase; a second one a
// few days later stops where the first walk ended instead of walking the
// stretch again. A sale dated before both takes the walk from the start
// again (what the first walk kept no longer holds after it) and finds the
// same price.
TEST_F(PostingHistoryTest, AStockBelowZeroForLongIsWalkedBackOverOnce)
{
    constexpr int kStretch = 150;
    postLine(kPurchase, 200, kAverage, 5, 1.20);
    for (int day = 199; day > 199 - kStretch; --day) {
        postLine(kSale, day, kAverage, 1, 3.00);
        if (HasFailure())
            return;
    }
    postLine(kPurchase, 20, kAverage, 200, 2.00);

    const auto costOfLast = [&] {
        db().StartTransaction();
        const QList<QVariantList> rows = TestSupport::RowsOf(
            db(), QStringLiteral("select costprice from billdetail where bill_id = ?"), {nextId - 10});
        db().Commit();
        return rows.isEmpty() ? -1.0 : rows.at(0).at(0).toDouble();
    };
    // The movements the engine read posting each sale.
    QList<qint64> reads;
    for (int daysBack : {70, 65, 150}) {
        const Reads before = readsOf("STOCKIO");
        postLine(kSale, daysBack, kAverage, 1, 3.00);
        if (HasFailure())
            return;
        reads << readsOf("STOCKIO").indexed - before.indexed;
        EXPECT_DOUBLE_EQ(costOfLast(), 1.20) << daysBack << " days back";
    }
    // The first walks back over the 129 sales before it, the second over
    // the five between the two and no further; both read the sales after
    // them alike (five fewer for the second).
    EXPECT_LT(reads.at(1), reads.at(0) - kStretch / 2) << reads.at(0) << ", " << reads.at(1);
    expectSoundBooks();
}

// A goods at the average bought once (5 @ 1.20) and then sold a unit a
// day far below zero, then a purchase of 10 @ 1.80 dated before all the
// sales. The rewind asks everything of the later sales in one read of
// each (their sums, whether one went to another store house, the layers
// they name, whether the stock was above zero after one; the walk for the
// last stops at the first sale, 4 left); the replay reads them once more,
// and once again each sale it writes again at its new cost: about three
// reads a sale, not one for each question. Every sale now costs the
// stock's new average, 24.00 for 15 units, 1.60, kept below zero.
TEST_F(PostingHistoryTest, ABackDatedBillReadsTheLaterMovementsOnceBeforeItPutsThemAgain)
{
    constexpr int kSales = 100;
    postLine(kPurchase, 200, kAverage, 5, 1.20);
    QList<qint64> sales;
    for (int day = 190; day > 190 - kSales; --day) {
        sales << postLine(kSale, day, kAverage, 1, 3.00);
        if (HasFailure())
            return;
    }
    const Reads before = readsOf("STOCKIO");
    postLine(kPurchase, 195, kAverage, 10, 1.80);
    const Reads after = readsOf("STOCKIO");
    if (HasFailure())
        return;

    EXPECT_EQ(after.natural - before.natural, 0);
    EXPECT_LT(after.indexed - before.indexed, 3 * kSales + kSales / 2) << after.indexed - before.indexed;
    db().StartTransaction();
    const QList<QVariantList> costs = TestSupport::RowsOf(
        db(),
        QStringLiteral("select min(-costsum), max(-costsum), sum(-costsum) from stockio where bill_id between ? and ?"),
        {sales.first(), sales.last()});
    const QList<QVariantList> stock = TestSupport::RowsOf(
        db(), QStringLiteral("select qty, costsum, costprice from stock where goodsid = ? and storehouse_id = ?"),
        {kAverage, kMainStore});
    db().Commit();
    EXPECT_NEAR(costs.at(0).at(0).toDouble(), 1.60, 0.00001);
    EXPECT_NEAR(costs.at(0).at(1).toDouble(), 1.60, 0.00001);
    EXPECT_NEAR(costs.at(0).at(2).toDouble(), 160.00, 0.00001);
    EXPECT_NEAR(stock.at(0).at(0).toDouble(), 15 - kSales, 0.00001);
    EXPECT_NEAR(stock.at(0).at(1).toDouble(), 24.00 - 160.00, 0.00001);
    EXPECT_NEAR(stock.at(0).at(2).toDouble(), 1.60, 0.00001);
    expectSoundBooks();
}

// A transfer from the main store house into the shop's, then a sale in the
// shop dated before it, and its red word: each recompute of the shop
// brings the transfer's goods in again part by part as they left the main
// store house, and the red word copies the sale's credences. Those are
// found by their bills: the same postings on another goods after a
// quarter of a million movements and credences of other bills were added
// fetch about the same pages, where walking the movements' or the
// credences' primary key in its order would fetch every page of it.
TEST_F(PostingHistoryTest, TransfersAndRedWordsTakenAgainReadTheirOwnBillsNotEveryRow)
{
    const auto postingsOf = [&](qint64 goods) {
        postLine(kPurchase, 30, goods, 10, 2.00);
        postLine(kTransfer, 20, goods, 5, 0);
        const qint64 before = fetches();
        const qint64 sale = postLine(kSale, 25, goods, 2, 3.00, kShopStore);
        redWord(sale);
        return fetches() - before;
    };
    const qint64 small = postingsOf(kFirstInFirstOut);
    if (HasFailure())
        return;

    constexpr int kOtherRows = 250000;
    const QString others =
        QStringLiteral(" select gen_id(gen_quillmere_id, 1), %1 from rdb$relation_fields a, rdb$relation_fields b rows %2");
    database->Exec(QStringLiteral("insert into stockio (id_, bill_id, goods_id, storehouse_id, qty, costsum)")
                       + others.arg(QStringLiteral("1, 1, 1, 0, 0")).arg(kOtherRows));
    database->Exec(QStringLiteral("insert into credence (id_, bill_id, account_id, debit, credit)")
                       + others.arg(QStringLiteral("1, 1, 0, 0")).arg(kOtherRows));
    const qint64 grown = postingsOf(kAverage);
    database->Exec(QStringLiteral("delete from stockio where bill_id = 1"));
    database->Exec(QStringLiteral("delete from credence where bill_id = 1"));

    EXPECT_LT(grown, small + 100) << small << " pages fetched, " << grown << " with the other rows";
    expectSoundBooks();
}

// A purchase dated before a run of sales that took from a later layer:
// the recompute takes the sales again from the purchase's layer, the
// oldest, part after part while it holds more than a sale, and the sale it
// no longer covers from it and the next layer. The costs as an accountant
// works them out (first in first out: 2 @ 3.00 each, then 4 @ 3.00 + 1 @
// 1.00; at the average: 20 units worth 30.00 after both purchases, each
// sale its share of what the stock then holds).
TEST_F(PostingHistoryTest, SalesAfterABackDatedPurchaseTakeFromItsLayerUntilItRunsShort)
{
    struct Case {
        qint64 goods;
        double firstQty;
        double lastQty;
        double backDatedPrice;
        QList<double> costs; // of the sales, latest first as they were posted
    };
    const QList<Case> cases = {
        {kFirstInFirstOut, 2, 5, 3.00, {6.00, 6.00, 6.00, 13.00}},
        {kAverage, 3, 8, 2.00, {4.50, 4.50, 4.50, 12.00}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.goods);
        postLine(kPurchase, 20, c.goods, 10, 1.00);
        QList<qint64> sales;
        for (int day : {10, 9, 8})
            sales << postLine(kSale, day, c.goods, c.firstQty, 4.00);
        sales << postLine(kSale, 7, c.goods, c.lastQty, 4.00);
        postLine(kPurchase, 25, c.goods, 10, c.backDatedPrice);
        if (HasFailure())
            return;
        db().StartTransaction();
        for (int i = 0; i < sales.size(); ++i)
            EXPECT_NEAR(costOut(sales.at(i)), c.costs.at(i), 0.00001) << "sale " << i;
        db().Commit();
        expectSoundBooks();
    }
}

// A purchase of 2 @ 1.00 dated before two purchases, three sales and a
// purchase between the sales (P1 4 @ 1.00, P2 2 @ 4.00, S1 1, P3 2 @ 1.00,
// S2 1, S3 2). The recompute takes S1 from the new layer, which stays the
// first while P3 comes into a later one; S2 takes all it still holds and
// S3 goes on at P1's layer. Worked out by hand:
//   first in first out: S1 1.00 and S2 1.00 from the new layer, S3 2.00
//     from P1's; the layers after: new 0, P1 2 @ 2.00, P2 2 @ 8.00, P3 2 @
//     2.00; the stock 6 @ 12.00;
//   at the average, each sale its share to the cent: S1 1.75 (14.00 for
//     8), S2 1.58 (14.25 for 9), S3 3.17 (12.67 for 8). The layers keep
//     holding the stock's money: the new layer gives 1.75 to S1 (0.25
//     left) and, emptied by S2, its 0.25, so P1's gives the rest of S2's
//     money (4 @ 4.00 - 1.33 = 2.67); S3's 3.17 would leave P1 2 @ -0.50,
//     goods worth less than nothing, so the layers left hold the stock's
//     6 @ 9.50 at its price instead: P1 2 @ 3.17 (9.50 x 2 / 6 = 3.1667),
//     P2 2 @ 3.17, P3 2 @ 3.16 (what is left), the new one 0.
TEST_F(PostingHistoryTest, SalesThatEmptyTheFirstLayerOfARecomputeLeaveTheLayersWorkedOutByHand)
{
    struct Case {
        qint64 goods;
        QList<double> sales;                  // S1, S2, S3
        QList<std::pair<double, double>> layers; // new, P1, P2, P3: quantity, money
        double stockCost;
    };
    const QList<Case> cases = {
        {kFirstInFirstOut, {1.00, 1.00, 2.00}, {{0, 0}, {2, 2.00}, {2, 8.00}, {2, 2.00}}, 12.00},
        {kAverage, {1.75, 1.58, 3.17}, {{0, 0}, {2, 3.17}, {2, 3.17}, {2, 3.16}}, 9.50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.goods);
        QList<qint64> purchases;
        QList<qint64> sales;
        purchases << postLine(kPurchase, 20, c.goods, 4, 1.00);
        purchases << postLine(kPurchase, 15, c.goods, 2, 4.00);
        sales << postLine(kSale, 14, c.goods, 1, 5.00);
        purchases << postLine(kPurchase, 13, c.goods, 2, 1.00);
        sales << postLine(kSale, 12, c.goods, 1, 5.00);
        sales << postLine(kSale, 11, c.goods, 2, 5.00);
        purchases.prepend(postLine(kPurchase, 25, c.goods, 2, 1.00));
        if (HasFailure())
            return;
        db().StartTransaction();
        for (int i = 0; i < sales.size(); ++i)
            EXPECT_NEAR(costOut(sales.at(i)), c.sales.at(i), 0.00001) << "sale " << i + 1;
        for (int i = 0; i < purchases.size(); ++i) {
            const QVariantList layer = layerOf(purchases.at(i));
            EXPECT_NEAR(layer.value(0).toDouble(), c.layers.at(i).first, 1e-9) << "purchase " << i;
            EXPECT_NEAR(layer.value(1).toDouble(), c.layers.at(i).second, 0.00001) << "purchase " << i;
        }
        expectStock(c.goods, 6, c.stockCost);
        db().Commit();
        expectSoundBooks();
    }
}

// A shop whose later purchases still lie in stock: 10 @ 1.00 (P0), then
// sales of 1 (S1, S2, S3) with purchases of 2 @ 3.00 (P1) and 2 @ 4.00
// (P2) between them, every sale taking from P0. A purchase of 2 @ 2.00
// dated before them all but after P0 leaves P1's and P2's layers as they
// are (not written by the posting), and the figures are worked out by
// hand:
//   first in first out, the sales still take P0's 1.00 each; the layers
//     P0 7 @ 7.00, the new 2 @ 4.00, P1 2 @ 6.00, P2 2 @ 8.00; the stock
//     13 @ 25.00;
//   at the average (12 @ 14.00 after the new purchase), S1 1.17 (of 14.00
//     for 12), S2 1.45 (18.83 for 13), S3 1.81 (25.38 for 14), all taken
//     from P0's layer, which keeps 7 @ 5.57 (10.00 - 1.17 - 1.45 - 1.81);
//     the stock 13 @ 23.57.
TEST_F(PostingHistoryTest, LaterPurchasesStillInStockAreLeftAsTheyAre)
{
    struct Case {
        qint64 goods;
        QList<double> sales;
        double firstLayerCost;
        double stockCost;
    };
    const QList<Case> cases = {
        {kFirstInFirstOut, {1.00, 1.00, 1.00}, 7.00, 25.00},
        {kAverage, {1.17, 1.45, 1.81}, 5.57, 23.57},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.goods);
        const qint64 first = postLine(kPurchase, 20, c.goods, 10, 1.00);
        QList<qint64> sales;
        QList<qint64> later;
        sales << postLine(kSale, 14, c.goods, 1, 5.00);
        later << postLine(kPurchase, 13, c.goods, 2, 3.00);
        sales << postLine(kSale, 12, c.goods, 1, 5.00);
        later << postLine(kPurchase, 11, c.goods, 2, 4.00);
        sales << postLine(kSale, 10, c.goods, 1, 5.00);
        if (HasFailure())
            return;
        db().StartTransaction();
        QList<QVariantList> before;
        for (qint64 bill : later)
            before << layerOf(bill);
        db().Commit();
        const qint64 backDated = postLine(kPurchase, 18, c.goods, 2, 2.00);
        if (HasFailure())
            return;
        db().StartTransaction();
        for (int i = 0; i < later.size(); ++i)
            EXPECT_EQ(layerOf(later.at(i)), before.at(i)) << "purchase " << i;
        for (int i = 0; i < sales.size(); ++i)
            EXPECT_NEAR(costOut(sales.at(i)), c.sales.at(i), 0.00001) << "sale " << i + 1;
        const QList<std::pair<qint64, std::pair<double, double>>> layers = {
            {first, {7, c.firstLayerCost}}, {backDated, {2, 4.00}}, {later.at(0), {2, 6.00}}, {later.at(1), {2, 8.00}}};
        for (const auto &layer : layers) {
            const QVariantList row = layerOf(layer.first);
            EXPECT_NEAR(row.value(0).toDouble(), layer.second.first, 1e-9) << "bill " << layer.first;
            EXPECT_NEAR(row.value(1).toDouble(), layer.second.second, 0.00001) << "bill " << layer.first;
        }
        expectStock(c.goods, 13, c.stockCost);
        db().Commit();
        expectSoundBooks();
    }
}

// A sale dated before a later purchase whose layer the recompute leaves
// holding its goods: no line before the purchase takes from that layer,
// not even a line of the purchase's own bill. First in first out, 4 @
// 1.00 (P0); 3 go out (day 14); 2 @ 5.00 come in (day 13), by a bill of
// their own or as the second line of a stock check whose first line is
// that going out; 1 goes out (day 12). A sale of 2 dated before them
// (day 18) leaves 2 in P0: the 3 then take those 2 and 1 beyond the stock
// at 1.00 (3.00, not 7.00 from the layer not there yet); the 2 @ 5.00
// fill that 1 (at a difference of 4.00) and put 1 @ 5.00 into their
// layer, from which the last goes out (5.00). The stock ends at 0.
TEST_F(PostingHistoryTest, LaterPurchasesLeftInTheirLayersAreOutOfReachUntilTheirDay)
{
    for (const bool oneBill : {false, true}) {
        SCOPED_TRACE(oneBill ? "in one stock check" : "bills of their own");
        const qint64 goods = oneBill ? kSecondFirstIn : kFirstInFirstOut;
        postLine(kPurchase, 20, goods, 4, 1.00);
        qint64 out = 0;
        if (oneBill) {
            out = nextId;
            nextId += 10;
            db().StartTransaction();
            TestSupport::PostingRows::Bill(db(), out, kStockCheck, daysAgo(13), QVariant(), 0, kMainStore);
            TestSupport::PostingRows::Line(db(), out + 1, out, goods, 3, 0, -1, kMainStore);
            TestSupport::PostingRows::Line(db(), out + 2, out, goods, 2, 5.00, 1, kMainStore);
            TestSupport::ExecOn(db(), QStringLiteral("update billdetail set costprice = 5 where id_ = ?"), {out + 2});
            EXPECT_EQ(TestSupport::PostingRows::Post(db(), out, 0, 1), QString());
            db().Commit();
        } else {
            out = postLine(kSale, 14, goods, 3, 4.00);
            postLine(kPurchase, 13, goods, 2, 5.00);
        }
        const qint64 last = postLine(kSale, 12, goods, 1, 4.00);
        const qint64 backDated = postLine(kSale, 18, goods, 2, 4.00);
        if (HasFailure())
            return;
        db().StartTransaction();
        EXPECT_NEAR(costOut(backDated), 2.00, 0.00001);
        EXPECT_NEAR(costOut(out), 3.00, 0.00001);
        EXPECT_NEAR(costOut(last), 5.00, 0.00001);
        expectStock(goods, 0, 0);
        db().Commit();
        expectSoundBooks();
    }
}

// Later sales whose share of the money comes to exactly half a cent more
// than they booked take the next cent (to the nearest cent, halves away
// from zero), though the share lies within a cent of what they booked.
// S1 and S2 sell 1 each (days 14 and 12), after P0 (day 20):
//   at the average, P0 4 @ 1.00; a purchase of 1 @ 1.02 dated day 18
//     makes the stock 5 @ 5.02: S1 1.00 (1.004), S2 4.02 / 4 = 1.005,
//     so 1.01 where it booked 1.00; the stock 3 @ 3.01;
//   first in first out, P0 4 @ 4.02 (S1 1.01, S2 1.00 of 3.01 for 3); a
//     sale of 1 dated day 18 takes 1.01, S1 then 1.00 of 3.01 for 3, S2
//     2.01 / 2 = 1.005, so 1.01 where it booked 1.00; the stock 1 @ 1.00.
TEST_F(PostingHistoryTest, LaterSalesWhoseShareMovesByHalfACentTakeTheNextCent)
{
    struct Case {
        qint64 goods;
        double firstPrice;
        qint64 backDatedType;
        double backDatedPrice;
        double firstSale;
        double stockQty;
        double stockCost;
    };
    const QList<Case> cases = {
        {kAverage, 1.00, kPurchase, 1.02, 1.00, 3, 3.01},
        {kFirstInFirstOut, 1.005, kSale, 5.00, 1.00, 1, 1.00},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.goods);
        postLine(kPurchase, 20, c.goods, 4, c.firstPrice);
        const qint64 s1 = postLine(kSale, 14, c.goods, 1, 5.00);
        const qint64 s2 = postLine(kSale, 12, c.goods, 1, 5.00);
        if (HasFailure())
            return;
        db().StartTransaction();
        EXPECT_NEAR(costOut(s2), 1.00, 0.00001);
        db().Commit();
        postLine(c.backDatedType, 18, c.goods, 1, c.backDatedPrice);
        if (HasFailure())
            return;
        db().StartTransaction();
        EXPECT_NEAR(costOut(s1), c.firstSale, 0.00001);
        EXPECT_NEAR(costOut(s2), 1.01, 0.00001);
        expectStock(c.goods, c.stockQty, c.stockCost);
        db().Commit();
        expectSoundBooks();
    }
}

// A sale by batch dated before a later sale of the same batch, which the
// batch then no longer covers: the recompute fails at the later sale and
// the posting with it. Whatever the caller does next in its transaction,
// the layers' count in the stock row is kept again by every write of a
// layer (the recompute holds it only while it runs).
TEST_F(PostingHistoryTest, ARecomputeThatFailsKeepsTheLayersCountAgain)
{
    const qint64 purchase = postLine(kPurchase, 20, kByBatch, 10, 1.00);
    db().StartTransaction();
    const QVariant batch = TestSupport::RowsOf(db(), QStringLiteral("select batch_id from billdetail where bill_id = ?"),
                                               {purchase})
                               .at(0)
                               .at(0);
    db().Commit();
    postLine(kSale, 10, kByBatch, 6, 4.00, kMainStore, batch);
    if (HasFailure())
        return;
    const qint64 id = nextId;
    db().StartTransaction();
    TestSupport::PostingRows::Bill(db(), id, kSale, daysAgo(15), kCustomer, 20, kMainStore);
    TestSupport::PostingRows::Line(db(), id + 1, id, kByBatch, 5, 4.00, -1, kMainStore, batch);
    try {
        const QString refusal = TestSupport::PostingRows::Post(db(), id, 0, 1);
        ADD_FAILURE() << "posted: " << refusal.toStdString();
    } catch (const std::exception &e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("指定批次的库存不足")), -1) << e.what();
    }
    // A layer written now counts in the stock row.
    TestSupport::PostingRows::Bill(db(), id + 10, kPurchase, daysAgo(5), kVendor, 3, kMainStore);
    TestSupport::PostingRows::Line(db(), id + 11, id + 10, kByBatch, 3, 1.00, 1, kMainStore);
    EXPECT_EQ(TestSupport::PostingRows::Post(db(), id + 10, 0, 1), QString());
    TestSupport::ExpectSoundBooks(db());
    db().Rollback();
}

// The layer a line names (its batch) is carried on its movements, so that
// a recompute takes it from them: posting names it after the movements are
// written, and so does the recompute when goods come in again. A purchase
// dated before all the others recomputes, in turn:
//   by batch: two sales that name the layers they take keep their costs
//     (4 of the second purchase 8.00, 3 of the first 3.00);
//   first in first out: a purchase of 3 @ 2.00 that filled a shortfall of
//     5 (beyond the stock at 1.00) wholly, into an empty layer of its own.
//     Before 1 @ 1.00 it fills 3 of a shortfall of 4 again at the same
//     difference (3.00) and keeps its movements; the next purchase (4 @
//     2.50) fills 1 instead of 2 (difference 1.50 instead of 3.00), 3 into
//     its layer. Before 3 @ 1.00 it fills 2 of 2 (difference 2.00) and its
//     third unit goes into its own layer; the next purchase fills nothing.
TEST_F(PostingHistoryTest, ABackDatedBillTakesTheLayersLinesNameFromTheirMovements)
{
    const auto one = [&](const QString &sql, const QVariantList &values = {}) {
        db().StartTransaction();
        const QList<QVariantList> rows = TestSupport::RowsOf(db(), sql, values);
        db().Commit();
        return rows.value(0).value(0);
    };
    const auto batchOf = [&](qint64 bill) {
        return one(QStringLiteral("select batch_id from billdetail where bill_id = ?"), {bill}).toLongLong();
    };
    const auto layer = [&](qint64 id) {
        db().StartTransaction();
        const QList<QVariantList> rows =
            TestSupport::RowsOf(db(), QStringLiteral("select qty, costsum from stock_batch where id_ = ?"), {id});
        db().Commit();
        return std::pair<double, double>{rows.value(0).value(0).toDouble(), rows.value(0).value(1).toDouble()};
    };
    const auto moneyOf = [&](qint64 bill) {
        return one(QStringLiteral("select sum(costsum) from stockio where bill_id = ?"), {bill}).toDouble();
    };
    const auto stockOf = [&](qint64 goods) {
        db().StartTransaction();
        const QList<QVariantList> rows = TestSupport::RowsOf(
            db(), QStringLiteral("select qty, costsum from stock where goodsid = ? and storehouse_id = ?"),
            {goods, kMainStore});
        db().Commit();
        return std::pair<double, double>{rows.value(0).value(0).toDouble(), rows.value(0).value(1).toDouble()};
    };
    // Every movement of the goods carries its line's batch.
    const auto expectCarried = [&](qint64 goods) {
        EXPECT_EQ(one(QStringLiteral("select count(*) from stockio io left join billdetail d on d.id_ = io.billdetail_id "
                                     "where io.goods_id = ? and io.linebatch is distinct from d.batch_id"),
                      {goods})
                      .toInt(),
                  0);
        EXPECT_GT(one(QStringLiteral("select count(*) from stockio where goods_id = ? and linebatch is not null"), {goods})
                      .toInt(),
                  0);
    };

    {
        SCOPED_TRACE("by batch");
        const qint64 first = postLine(kPurchase, 20, kByBatch, 10, 1.00);
        const qint64 second = postLine(kPurchase, 15, kByBatch, 10, 2.00);
        const qint64 fromSecond = postLine(kSale, 10, kByBatch, 4, 4.00, kMainStore, batchOf(second));
        const qint64 fromFirst = postLine(kSale, 9, kByBatch, 3, 4.00, kMainStore, batchOf(first));
        if (HasFailure())
            return;
        expectCarried(kByBatch);
        const qint64 backDated = postLine(kPurchase, 25, kByBatch, 10, 0.50);
        if (HasFailure())
            return;
        EXPECT_NEAR(moneyOf(fromSecond), -8.00, 0.00001);
        EXPECT_NEAR(moneyOf(fromFirst), -3.00, 0.00001);
        EXPECT_EQ(layer(batchOf(first)), (std::pair<double, double>{7, 7.00}));
        EXPECT_EQ(layer(batchOf(second)), (std::pair<double, double>{6, 12.00}));
        EXPECT_EQ(layer(batchOf(backDated)), (std::pair<double, double>{10, 5.00}));
        EXPECT_EQ(stockOf(kByBatch), (std::pair<double, double>{23, 24.00}));
        expectCarried(kByBatch);
        expectSoundBooks();
    }

    {
        // Movements written before they carried their line's batch (an
        // upgrade stopped before it gave them their lines' batches): the
        // recompute takes it from the line.
        SCOPED_TRACE("carried by none");
        db().StartTransaction();
        TestSupport::ExecOn(db(), QStringLiteral("update goods set costecc = 3 where basegoodsid = ?"), {kAverage});
        db().Commit();
        const qint64 first = postLine(kPurchase, 20, kAverage, 10, 1.00);
        const qint64 second = postLine(kPurchase, 15, kAverage, 10, 2.00);
        const qint64 fromSecond = postLine(kSale, 10, kAverage, 4, 4.00, kMainStore, batchOf(second));
        db().StartTransaction();
        TestSupport::ExecOn(db(), QStringLiteral("update stockio set linebatch = null where goods_id = ?"), {kAverage});
        db().Commit();
        const qint64 backDated = postLine(kPurchase, 25, kAverage, 10, 0.50);
        if (HasFailure())
            return;
        EXPECT_NEAR(moneyOf(fromSecond), -8.00, 0.00001);
        EXPECT_EQ(layer(batchOf(first)), (std::pair<double, double>{10, 10.00}));
        EXPECT_EQ(layer(batchOf(second)), (std::pair<double, double>{6, 12.00}));
        EXPECT_EQ(layer(batchOf(backDated)), (std::pair<double, double>{10, 5.00}));
        EXPECT_EQ(stockOf(kAverage), (std::pair<double, double>{26, 27.00}));
        expectSoundBooks();
    }

    struct Case {
        qint64 goods;
        double backDatedQty;
        bool filledKept;                   // the filling purchase keeps its movements
        std::pair<double, double> filling; // its layer
        std::pair<double, double> next;    // the next purchase's layer
        double fillingMoney, nextMoney;    // their movements' money
        std::pair<double, double> stock;
    };
    const QList<Case> cases = {
        {kFirstInFirstOut, 1, true, {0, 0.00}, {3, 7.50}, 3.00, 8.50, {3, 7.50}},
        {kSecondFirstIn, 3, false, {1, 2.00}, {4, 10.00}, 4.00, 10.00, {5, 12.00}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.backDatedQty);
        const qint64 goods = c.goods;
        postLine(kPurchase, 20, goods, 2, 1.00);
        const qint64 sale = postLine(kSale, 18, goods, 7, 4.00);
        const qint64 filling = postLine(kPurchase, 15, goods, 3, 2.00);
        const qint64 next = postLine(kPurchase, 10, goods, 4, 2.50);
        const qint64 fillingLayer = batchOf(filling);
        EXPECT_EQ(layer(fillingLayer), (std::pair<double, double>{0, 0.00}));
        EXPECT_NEAR(moneyOf(filling), 3.00, 0.00001);
        const QString movements = QStringLiteral("select list(id_, ',') from (select id_ from stockio where bill_id = ? "
                                                 "order by id_)");
        const QString fillingMovements = one(movements, {filling}).toString();
        expectCarried(goods);

        postLine(kPurchase, 25, goods, c.backDatedQty, 1.00);
        EXPECT_NEAR(moneyOf(sale), -7.00, 0.00001);
        EXPECT_EQ(batchOf(filling), fillingLayer) << "the filling purchase keeps its layer";
        EXPECT_EQ(layer(fillingLayer), c.filling);
        EXPECT_EQ(layer(batchOf(next)), c.next);
        EXPECT_NEAR(moneyOf(filling), c.fillingMoney, 0.00001);
        EXPECT_NEAR(moneyOf(next), c.nextMoney, 0.00001);
        EXPECT_EQ(one(movements, {filling}).toString() == fillingMovements, c.filledKept);
        EXPECT_EQ(stockOf(goods), c.stock);
        expectCarried(goods);
        expectSoundBooks();
    }
}

// Sales below zero around a purchase that fills part of the shortfall at
// the money it booked, whose layer row is gone: a sale dated before them
// takes the purchase the long way, which fills the shortfall again and
// makes its layer anew, whether sales follow it or it is the last
// movement. First in first out: P0 2 @ 2.00; S1 4 (4.00 and 2 beyond at
// 2.00: 8.00), S2, S3 and S4 1 each (2.00): -5 / -10.00; P1 2 @ 2.00 fill
// 2 of 5 (10.00 x 2 / 5 = 4.00, what they cost); S5 1 (2.00). Sold before
// them, 1 (2.00) leaves P0 1; recomputed, S1 takes it and 3 beyond
// (8.00), S2 to S4 2.00 each, P1 fills 2 of 6 (12.00 x 2 / 6 = 4.00), S5
// 2.00: the stock ends at -5 / -10.00, or -4 / -8.00 without S5.
TEST_F(PostingHistoryTest, AFillWhoseLayerIsGoneIsTakenTheLongWay)
{
    for (const bool saleAfter : {true, false}) {
        SCOPED_TRACE(saleAfter ? "a sale after the purchase" : "the purchase the last");
        const qint64 goods = saleAfter ? kFirstInFirstOut : kSecondFirstIn;
        postLine(kPurchase, 20, goods, 2, 2.00);
        QList<qint64> sales;
        sales << postLine(kSale, 18, goods, 4, 5.00);
        for (int day : {17, 16, 15})
            sales << postLine(kSale, day, goods, 1, 5.00);
        const qint64 fill = postLine(kPurchase, 14, goods, 2, 2.00);
        if (saleAfter)
            sales << postLine(kSale, 13, goods, 1, 5.00);
        db().StartTransaction();
        ASSERT_NEAR(layerOf(fill).value(0).toDouble(), 0, 1e-9);
        TestSupport::ExecOn(db(), QStringLiteral("delete from stock_batch where id_ = "
                                                 "(select batch_id from billdetail where bill_id = ?)"),
                            {fill});
        db().Commit();
        sales << postLine(kSale, 19, goods, 1, 5.00);
        if (HasFailure())
            return;
        db().StartTransaction();
        for (int i = 0; i < sales.size(); ++i)
            EXPECT_NEAR(costOut(sales.at(i)), i == 0 ? 8.00 : 2.00, 0.00001) << "sale " << i;
        EXPECT_NEAR(layerOf(fill).value(0).toDouble(), 0, 1e-9);
        expectStock(goods, saleAfter ? -5 : -4, saleAfter ? -10.00 : -8.00);
        db().Commit();
        expectSoundBooks();
    }
}
