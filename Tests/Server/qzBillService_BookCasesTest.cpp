// The books in the cases an accountant meets after the everyday ones, as a
// table of sequences of bills saved, checked and posted through the server
// over 127.0.0.1 as the clients do it: a retail sale to a member's card
// and its red word; cost changes of goods at the moving average through a
// sale, a back-dated sale and a year closing; a purchase dated before the
// sales of goods at the average; goods taken beyond the stock and the
// receipts that fill it, read back in the reports; opening-stock bills on
// books already open; goods found without a cost of their own, posted
// with and without the checks before posting. Each case's figures are
// worked out by hand beside it. The books' invariants are checked after
// every step (TestSupport::BookProblems, which also finds a layer holding
// goods at a money below zero) and when the case ends.

#include "QueryFixture.h"
#include "RetailDeltas.h"

#include <algorithm>
#include <functional>

// In a namespace of its own: the unity build puts this file beside the
// other suites' files.
namespace BookCasesTest {

constexpr qint64 kPen = 10741;        // 中性笔: no stock anywhere, no cost
constexpr qint64 kGoldCard = 12301;   // V0001, 金卡: a point for every whole 10 yuan; score 100
constexpr qint64 kPos = 10401;        // 收银台一
constexpr qint64 kOverflow = 1651;
constexpr qint64 kCostChange = 1660;
constexpr qint64 kOpeningStock = 1661; // 商品期初入库单

// One thing the user does, on the day `days` days ago, to 中性笔 in 主仓库
// (a retail sale: to 可乐).
struct Step {
    enum Kind { Buy, Sell, CostChange, Overflow, CheckedOverflow, RetailSale, RedWord, YearClose, Opening };
    Kind kind;
    int days = 0;
    double qty = 0;
    double price = 0;    // bought or sold at; a cost change's old cost price; an opening's cost
    double newPrice = 0; // a cost change's new cost price
    int of = 0;          // a red word's: the step (from 1) whose bill it reverses
};

class BookCases;

struct Case {
    const char *name;
    int costMethod; // of 中性笔: 0 first in first out, 2 moving average
    QList<Step> steps;
    std::function<void(BookCases &)> check;
};

using Layers = QList<std::pair<double, double>>; // quantity and money each

// A case is named in the test's name and in a failure.
inline void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class BookCases : public QueryFixture, public ::testing::WithParamInterface<Case>
{
public:
    void SetUp() override
    {
        QueryFixture::SetUp();
        checkBooks = true;
        bills = LogIn();
        stockOpening = Opening(QStringLiteral("1243"));
    }

    // Runs the case's steps, checking the books after each.
    void Run(const Case &c)
    {
        db->Exec(QStringLiteral("UPDATE GOODS SET COSTECC = ? WHERE BASEGOODSID = ?"), {c.costMethod, kPen});
        for (int i = 0; i < int(c.steps.size()); ++i) {
            SCOPED_TRACE(testing::Message() << "step " << i + 1);
            ASSERT_NO_FATAL_FAILURE(Do(c.steps[i]));
            const QStringList problems = TestSupport::BookProblems(db->Connection());
            ASSERT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        }
    }

    // --- what the cases read -------------------------------------------------------
    using QueryFixture::ExpectFigures;
    using QueryFixture::id;
    using QueryFixture::Item;
    using QueryFixture::LinesCost;
    using QueryFixture::StockOf;
    using QueryFixture::Value;
    using QueryFixture::kMainStore;

    // The bill a step (from 1) posted; a red word's copy.
    qint64 BillOf(int step) const { return ids.at(step - 1); }
    // Each layer of 中性笔 in 主仓库 holding goods, oldest first.
    Layers PenLayers()
    {
        Layers layers;
        for (const QVariantList &row : TestSupport::RowsOf(
                 db->Connection(), QStringLiteral("SELECT QTY, COSTSUM FROM STOCK_BATCH WHERE GOODSID = ? "
                                                  "AND STOREHOUSE_ID = ? AND HOLDSGOODS = 1 "
                                                  "ORDER BY BUYDATE NULLS FIRST, BILL_ID, ID_"),
                 {kPen, kMainStore}))
            layers << std::pair{row.at(0).toDouble(), row.at(1).toDouble()};
        return layers;
    }
    // Debit less credit of an account on the case's bills.
    double Booked(const QString &code)
    {
        double sum = 0;
        for (qint64 bill : ids)
            sum += Value(QStringLiteral("SELECT COALESCE(SUM(C.DEBIT - C.CREDIT), 0) FROM CREDENCE C "
                                        "JOIN ACCOUNT A ON A.ID_ = C.ACCOUNT_ID WHERE C.BILL_ID = ? AND A.CODE_ = ?"),
                         {bill, code})
                       .toDouble();
        return sum;
    }
    double Opening(const QString &code)
    {
        return Value(QStringLiteral("SELECT COALESCE(INIDEBIT, 0) - COALESCE(INICREDIT, 0) FROM ACCOUNT "
                                    "WHERE CODE_ = ? AND SHOP_ID = 2"),
                     {code})
            .toDouble();
    }
    double Score() { return Value(QStringLiteral("SELECT CURSCORE FROM VIPCARD WHERE ID_ = ?"), {kGoldCard}).toDouble(); }
    // A report's row through the query service; its period the last 60
    // days under the names the report gives its dates.
    QVariantMap ReportRow(const QString &report, const QString &key, qint64 id, QList<Item> params,
                          const char *start = "STARTDATE", const char *end = "ENDDATE")
    {
        params << Item{start, 0, day(DaysAgo(60))} << Item{end, 0, day(DaysAgo(-1))};
        return RowOf(*Report(*Query(), report, params), key, id);
    }
    // The batches the bill form's batch picker shows for 中性笔 in 主仓库:
    // unit price and money, in the order of their money.
    Layers Picker()
    {
        const QUuid client = QUuid::createUuid();
        ServerTest::LogIn(client, 0, profile, QStringLiteral("超级用户"));
        const auto goods = CoqzGoodsService::Create(std::make_shared<TROBinMessage>(), ServerTest::NewChannel(client));
        const auto table = TestSupport::ReadTable(goods->GetGoodsBatchForSelect(kPen, kMainStore, RODateTime()),
                                                  QStringLiteral("P_BATCHSELECTOR"));
        Layers rows;
        for (table->First(); !table->Eof(); table->Next())
            rows << std::pair{table->FieldByName(QStringLiteral("COSTPRICE")).AsFloat(),
                              table->FieldByName(QStringLiteral("COSTSUM")).AsFloat()};
        std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
        return rows;
    }
    double stockOpening = 0; // 1243's opening before the case

private:
    void Do(const Step &s)
    {
        const qint64 id = nextId += 100;
        ids << id;
        const QDateTime date = DaysAgo(s.days);
        switch (s.kind) {
        case Step::Buy:
            Save(id, kPurchase, date, kVendor, {{kPen, s.qty, s.price, 1}});
            return Post(id);
        case Step::Sell:
            Save(id, kSale, date, kCustomer, {{kPen, s.qty, s.price, -1}});
            return Post(id);
        case Step::CostChange:
            Save(id, kCostChange, date, QVariant(),
                 {{.goods = kPen, .qty = s.qty, .price = 0, .inOut = 0, .costPrice = s.price,
                   .newCostPrice = s.newPrice}});
            Prepare(id, QStringLiteral("COSTCHANGE"));
            return Post(id);
        case Step::Overflow:
        case Step::CheckedOverflow:
            // Goods found: the line has no cost of its own.
            Save(id, kOverflow, date, QVariant(), {{kPen, s.qty, 0, 1}});
            if (s.kind == Step::CheckedOverflow)
                Prepare(id, QStringLiteral("OverFlow"));
            return Post(id);
        case Step::RetailSale: {
            const QUuid client = QUuid::createUuid();
            ServerTest::LogIn(client, 0, profile, QStringLiteral("超级用户"));
            const auto retail =
                CoqzRetailService::Create(std::make_shared<TROBinMessage>(), ServerTest::NewChannel(client));
            // At the administrator's terminal, under an id the server gave.
            retail->RegisterPos(kPos);
            qint64 saleId = 0;
            retail->NewRetailBill(saleId, nullptr);
            ids.back() = saleId;
            TestSupport::RetailBill sale{saleId};
            sale.lines = {{kCola, s.qty, s.price}};
            sale.cardId = kGoldCard;
            sale.date = date;
            retail->SaveRetailBill(saleId, TestSupport::NewRetailDeltas(sale), true,
                                   retail->GetRetailBillCode(QString(), kPos, false), 0);
            ASSERT_EQ(Status(saleId), 1);
            return;
        }
        case Step::RedWord:
            bills->PostBill(PostInfo(BillOf(s.of), 0, true, id).get());
            ASSERT_EQ(Status(id), 1);
            ASSERT_EQ(Status(BillOf(s.of)), 2);
            return;
        case Step::YearClose: {
            // The year closing runs for the only client of the profile, on
            // a database no other program holds.
            ServerTest::LogOutEveryone();
            db.reset();
            const QUuid client = QUuid::createUuid();
            ServerTest::LogIn(client, 0, profile, QStringLiteral("超级用户"));
            CoqzSystemService::Create(std::make_shared<TROBinMessage>(), ServerTest::NewChannel(client))
                ->YearBalance(false, false, false, false);
            ServerTest::LogOutEveryone();
            db = std::make_unique<TestSupport::Database>(file);
            bills = LogIn();
            return;
        }
        case Step::Opening:
            return Save(id, kOpeningStock, date, QVariant(),
                        {{.goods = kPen, .qty = s.qty, .price = s.price, .inOut = 1, .costPrice = s.price}});
        }
    }
    void Save(qint64 id, qint64 type, const QDateTime &date, const QVariant &partner, const QList<LineSpec> &lines)
    {
        bills->SaveBillData(id, NewBillDeltas(id, type, date, partner, lines), true);
    }
    // The checks before posting, as the bill form's poster asks them first.
    void Prepare(qint64 id, const QString &type)
    {
        const auto answer = bills->PreparePostBill(id, false, type, true, false, false, true);
        ASSERT_FALSE(answer) << answer->ErrorText.toStdString();
    }
    void Post(qint64 id)
    {
        bills->PostBill(PostInfo(id).get());
        ASSERT_EQ(Status(id), 1) << id;
    }

    std::shared_ptr<IqzBillService> bills;
    qint64 nextId = 70000;
    QList<qint64> ids;
};

using S = Step;

// 3 found of 中性笔 at 23 / 56.00 (2.43478261 each): 3 x 2.43478261 = 7.30.
void FoundGoodsCost730(BookCases &t)
{
    EXPECT_NEAR(t.LinesCost(t.BillOf(4)), 7.30, 1e-9);
    EXPECT_NEAR(t.Booked(QStringLiteral("5601")), -7.30, 1e-9);
    EXPECT_NEAR(t.StockOf(kPen).second, 63.30, 1e-9);
}

const Case kCases[] = {
    // A retail sale of 12 可乐 at 3.00, 36.00, to the gold card: three
    // whole tens, 3 points (100 -> 103). Its red word gives back the money,
    // the stock (可乐 240 @ 1.60 again) and the cost, and takes the 3 points
    // back (103 -> 100); the copy carries -3, so that the members' report
    // nets the two bills to 0 money and 0 points.
    {"RetailRedWordTakesTheScoreBack",
     2,
     {{S::RetailSale, 1, 12, 3.00}, {.kind = S::RedWord, .days = 1, .of = 1}},
     [](BookCases &t) {
         EXPECT_NEAR(t.Value(QStringLiteral("SELECT VIPSCORE FROM BILL WHERE ID_ = ?"), {t.BillOf(1)}).toDouble(), 3,
                     1e-9);
         EXPECT_NEAR(t.Value(QStringLiteral("SELECT VIPSCORE FROM BILL WHERE ID_ = ?"), {t.BillOf(2)}).toDouble(), -3,
                     1e-9);
         EXPECT_NEAR(t.Score(), 100, 1e-9);
         BookCases::ExpectFigures(
             t.ReportRow(QStringLiteral("P_REPORT_VIPCONSUME"), QStringLiteral("CARDID"), kGoldCard,
                         {{"ACARDID", 0, BookCases::id(kGoldCard)}}, "ASTARTDATE", "AENDDATE"),
             {{"BILLCOUNT", 2}, {"TOTALMONEY", 0}, {"VIPSCORE", 0}, {"CURSCORE", 100}}, "the card's consumption");
         EXPECT_NEAR(t.StockOf(10701).first, 240, 1e-9);
         EXPECT_NEAR(t.StockOf(10701).second, 384, 1e-9);
     }},
    // At the moving average: 10 bought at 2.00 (20.00); their cost changed
    // from 2.00 to 2.50, 5.00 more (Dr 1243 5.00, Cr 5601 5.00): stock and
    // layers 10 / 25.00; 4 sold take 25.00 x 4 / 10 = 10.00: stock and
    // layers 6 / 15.00; the year closing opens the new year with the
    // stock's 6 / 15.00 in its layers (2.50 each).
    {"CostChangeAtTheAverageKeepsTheLayersThroughASaleAndTheYearClosing",
     2,
     {{S::Buy, 10, 10, 2.00}, {S::CostChange, 9, 10, 2.00, 2.50}, {S::Sell, 8, 4, 5.00}, {S::YearClose}},
     [](BookCases &t) {
         EXPECT_NEAR(t.StockOf(kPen).first, 6, 1e-9);
         EXPECT_NEAR(t.StockOf(kPen).second, 15.00, 1e-9);
         EXPECT_EQ(t.PenLayers(), (Layers{{6, 15.00}}));
         EXPECT_NEAR(t.Value(QStringLiteral("SELECT SUM(INICOSTSUM) FROM STOCK_BATCH WHERE GOODSID = ? "
                                            "AND HOLDSGOODS = 1"),
                             {kPen})
                         .toDouble(),
                     15.00, 1e-9);
     }},
    // The same with a sale of 2 dated between the purchase and the change,
    // posted last: it takes 2 at 2.00 (4.00); the change is made again on
    // the 8 left (8 / 21.00, 2.625 each); the later sale of 4 now takes
    // 21.00 x 4 / 8 = 10.50: stock and layers 4 / 10.50. The change still
    // books its 5.00.
    {"CostChangeAtTheAverageIsMadeAgainAfterABackDatedSale",
     2,
     {{S::Buy, 10, 10, 2.00}, {S::CostChange, 8, 10, 2.00, 2.50}, {S::Sell, 6, 4, 5.00}, {S::Sell, 9, 2, 5.00}},
     [](BookCases &t) {
         EXPECT_NEAR(t.LinesCost(t.BillOf(4)), 4.00, 1e-9);
         EXPECT_NEAR(t.LinesCost(t.BillOf(3)), 10.50, 1e-9);
         EXPECT_NEAR(t.StockOf(kPen).second, 10.50, 1e-9);
         EXPECT_EQ(t.PenLayers(), (Layers{{4, 10.50}}));
         EXPECT_NEAR(t.Booked(QStringLiteral("5601")), -5.00, 1e-9);
     }},
    // At the moving average: 10 bought at 2.00 (day 6), 8 sold (day 3),
    // then 10 bought at 1.00 dated before both (day 9). Recomputed, the
    // sale finds 20 / 30.00 and takes 30.00 x 8 / 20 = 12.00; the stock is
    // 12 / 18.00 (1.50 each). The sale's 12.00 taken from the oldest layer
    // (10 / 10.00) would leave it 2 units at -2.00: the layers hold the
    // stock's price instead, 2 / 3.00 (18.00 x 2 / 12) and 10 / 15.00, the
    // batch picker shows both at 1.50, and the year closing carries them.
    {"ABackDatedPurchaseAtTheAverageLeavesNoLayerBelowZero",
     2,
     {{S::Buy, 6, 10, 2.00}, {S::Sell, 3, 8, 5.00}, {S::Buy, 9, 10, 1.00}, {S::YearClose}},
     [](BookCases &t) {
         EXPECT_NEAR(t.StockOf(kPen).first, 12, 1e-9);
         EXPECT_NEAR(t.StockOf(kPen).second, 18.00, 1e-9);
         EXPECT_EQ(t.PenLayers(), (Layers{{2, 3.00}, {10, 15.00}}));
         EXPECT_EQ(t.Picker(), (Layers{{1.50, 3.00}, {1.50, 15.00}}));
     }},
    // First in first out: 10 bought at 1.00; 15 sold, 10 at 1.00 and 5
    // beyond the stock at the latest cost, 1.00 (15.00; stock -5 / -5.00);
    // 10 bought at 1.20 (12.00): 5 fill the shortfall, costing 6.00 where
    // 5.00 was booked, so 1.00 more goes to the cost of sales on the
    // purchase (Dr 5401, Cr 1243) and 5 / 6.00 stay; 10 bought at 2.00
    // (15 / 26.00); 15 sold (6.00 + 20.00 = 26.00). The cost of sales is
    // 15.00 + 1.00 + 26.00 = 42.00 in the ledger and in the sales report
    // (30 sold at 5.00, 150.00, profit 108.00); the goods' in and out
    // shows the 42.00 the purchases paid (10.00 + 12.00 + 20.00) and sold
    // goods costing 42.00.
    {"GoodsFillingAShortfallReachTheCostOfSalesInTheReports",
     0,
     {{S::Buy, 9, 10, 1.00}, {S::Sell, 8, 15, 5.00}, {S::Buy, 7, 10, 1.20}, {S::Buy, 6, 10, 2.00},
      {S::Sell, 5, 15, 5.00}},
     [](BookCases &t) {
         EXPECT_NEAR(t.LinesCost(t.BillOf(2)), 15.00, 1e-9);
         EXPECT_NEAR(t.LinesCost(t.BillOf(5)), 26.00, 1e-9);
         EXPECT_NEAR(t.Booked(QStringLiteral("5401")), 42.00, 1e-9);
         BookCases::ExpectFigures(
             t.ReportRow(QStringLiteral("P_REPORT_SALE_GOODS"), QStringLiteral("GOODSID"), kPen,
                         {{"INCLUDESALEBILL", 0, 1}, {"INCLUDESALERETURNBILL", 0, 1}, {"INCLUDERETAILBILL", 0, 1},
                          {"INCLUDERETAILRETURNBILL", 0, 1}}),
             {{"QTY", 30}, {"TOTALMONEY", 150}, {"COSTSUM", 42}, {"PROFIT", 108}}, "sales by goods");
         BookCases::ExpectFigures(t.ReportRow(QStringLiteral("P_REPORT_GOODSIOANALYZE"), QStringLiteral("GOODSID"),
                                              kPen, {{"LINEMODE", 0, 1}}),
                                  {{"INIQTY", 0}, {"PURCHASEQTY", 30}, {"PURCHASECOSTSUM", 42}, {"SALEQTY", 30},
                                   {"SALECOSTSUM", 42}, {"ENDQTY", 0}, {"ENDCOSTSUM", 0}},
                                  "goods in and out");
     }},
    // Books open since 2000: an opening-stock bill of 50 at 2.00 gives the
    // stock 50 / 100.00 from the books' first day and the stock account's
    // opening 100.00 more; a second one of 30 at 2.00 makes them 80 / 160.00
    // and 160.00 more.
    {"OpeningStockBillsBookTheStockAccountsOpening",
     2,
     {{S::Opening, 30, 50, 2.00}, {S::Opening, 30, 30, 2.00}},
     [](BookCases &t) {
         EXPECT_NEAR(t.StockOf(kPen).first, 80, 1e-9);
         EXPECT_NEAR(t.StockOf(kPen).second, 160.00, 1e-9);
         EXPECT_NEAR(t.Value(QStringLiteral("SELECT INICOSTSUM FROM STOCK WHERE GOODSID = ? AND STOREHOUSE_ID = ?"),
                             {kPen, BookCases::kMainStore})
                         .toDouble(),
                     160.00, 1e-9);
         EXPECT_NEAR(t.Opening(QStringLiteral("1243")) - t.stockOpening, 160.00, 1e-9);
     }},
    // First in first out: 10 at 2.00, 10 at 3.00 and 3 at 2.00 bought, 23 /
    // 56.00 (2.43478261 each); 3 found come in at that price, 3 x 2.43478261
    // = 7.30 (not at the 2.00 the oldest layer would give them out at),
    // whether the checks before posting priced them or posting did.
    {"GoodsFoundArePricedAlikeWithTheChecks",
     0,
     {{S::Buy, 9, 10, 2.00}, {S::Buy, 8, 10, 3.00}, {S::Buy, 7, 3, 2.00}, {S::CheckedOverflow, 6, 3}},
     FoundGoodsCost730},
    {"GoodsFoundArePricedAlikeWithoutTheChecks",
     0,
     {{S::Buy, 9, 10, 2.00}, {S::Buy, 8, 10, 3.00}, {S::Buy, 7, 3, 2.00}, {S::Overflow, 6, 3}},
     FoundGoodsCost730},
};

} // namespace BookCasesTest

using BookCases = BookCasesTest::BookCases;

TEST_P(BookCases, FiguresWorkedOutByHand)
{
    const BookCasesTest::Case &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Run(c));
    c.check(*this);
}

INSTANTIATE_TEST_SUITE_P(qzBillService, BookCases, ::testing::ValuesIn(BookCasesTest::kCases),
                         [](const ::testing::TestParamInfo<BookCasesTest::Case> &info) {
                             return std::string(info.param.name);
                         });
