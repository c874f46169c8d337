// Posting through the bill service over 127.0.0.1, each test on a copy of
// the demo profile: bills saved, checked and posted as the bill form does
// it, with the costs of the four cost methods, red word, the checks before
// posting with their answers, the refusals, the lock time-outs, the notices
// and copies into drafts.

#include "BaseInfoClient.h"
#include "BillFixture.h"

#include "LoginSupport.h"
#include "RemoteRefusal.h"
#include "ServiceClient.h"
#include "qzServerLocks.h"

#include "IBCSQLMonitor.h"

#include <QtCore/QElapsedTimer>

#include <atomic>

#include <future>
#include <thread>

namespace {

constexpr qint64 kWater = 10711;    // 480 @0.9
constexpr qint64 kNoodles = 10721;  // first in first out, 120 @2.2
constexpr qint64 kTissue = 10731;   // none in 主仓库
constexpr qint64 kPen = 10741;      // no stock, no cost
constexpr qint64 kPhone = 10751;    // kept by serial number, no stock

class qzBillServicePosting : public BillFixture
{
protected:
    void SetUp() override
    {
        BillFixture::SetUp();
        bills = LogIn();
        checkBooks = true;
    }

    // Saves a new draft and posts it; answers the refusal, empty when posted.
    QString SaveAndPost(qint64 id, qint64 typeId, const QDateTime &date, const QVariant &partner,
                        const QList<LineSpec> &lines)
    {
        bills->SaveBillData(id, NewBillDeltas(id, typeId, date, partner, lines), true);
        return Post(id);
    }
    QString Post(qint64 id) { return Post(*PostInfo(id)); }
    QString Post(const BillPostInfo &info)
    {
        try {
            bills->PostBill(&info);
        } catch (const EROServerException &e) {
            return e.Message();
        }
        return QString();
    }
    // The answer of the checks; "" when the bill passes.
    QString Prepare(qint64 id, const QString &type, bool canNegative, bool tipNegative, bool tipBelowCost = false,
                    bool reload = true, QVariant *param = nullptr)
    {
        const auto answer = bills->PreparePostBill(id, false, type, canNegative, tipBelowCost, tipNegative, reload);
        if (param)
            *param = answer ? answer->Param1 : QVariant();
        return answer ? answer->ErrorText : QString();
    }
    qint64 Batch(qint64 lineId)
    {
        return Value(QStringLiteral("SELECT BATCH_ID FROM BILLDETAIL WHERE ID_ = ?"), {lineId}).toLongLong();
    }

    std::shared_ptr<IqzBillService> bills;
};

// The worked figures of the four cost methods, saved and posted through
// the service.
TEST_F(qzBillServicePosting, CostsOfTheFourMethodsThroughTheService)
{
    const double stockAccount = Remain(QStringLiteral("1243"));
    const double income = Remain(QStringLiteral("5101"));

    // 可乐 at the moving average, sold on credit.
    ASSERT_EQ(SaveAndPost(50001, kPurchase, DaysAgo(2), kVendor, {{kCola, 120, 1.9, 1}}), QString());
    EXPECT_NEAR(StockOf(kCola).first, 360, 1e-9);
    EXPECT_NEAR(StockOf(kCola).second, 612, 1e-9);
    ASSERT_EQ(SaveAndPost(50011, kSale, DaysAgo(0), kCustomer, {{kCola, 100, 3.0, -1}}), QString());
    EXPECT_NEAR(LinesCost(50011), 170, 1e-9);
    EXPECT_NEAR(StockOf(kCola).first, 260, 1e-9);
    EXPECT_NEAR(StockOf(kCola).second, 442, 1e-9);
    EXPECT_NEAR(Receivable(kCustomer), 300, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("1131")), 300, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("5101")) - income, 300, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("5401")), 170, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("1243")) - stockAccount, 228 - 170, 1e-9);
    EXPECT_FALSE(Value(QStringLiteral("SELECT CODE_ FROM BILL WHERE ID_ = 50011")).toString().isEmpty());

    // A purchase dated between the two: the sale costs 892 / 500 a bottle.
    ASSERT_EQ(SaveAndPost(50021, kPurchase, DaysAgo(1), kVendor, {{kCola, 140, 2.0, 1}}), QString());
    EXPECT_NEAR(LinesCost(50011), 178.4, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("5401")), 178.4, 1e-9);
    EXPECT_NEAR(StockOf(kCola).first, 400, 1e-9);
    EXPECT_NEAR(StockOf(kCola).second, 713.6, 1e-9);

    // 红烧牛肉面 first in first out: the opening layer, then the purchase.
    ASSERT_EQ(SaveAndPost(50031, kPurchase, DaysAgo(0), kVendor, {{kNoodles, 60, 2.5, 1}}), QString());
    ASSERT_EQ(SaveAndPost(50041, kSale, DaysAgo(0), kCustomer, {{kNoodles, 150, 3.5, -1}}), QString());
    EXPECT_NEAR(LinesCost(50041), 339, 1e-9);
    EXPECT_NEAR(StockOf(kNoodles).first, 30, 1e-9);
    EXPECT_NEAR(StockOf(kNoodles).second, 75, 1e-9);

    // 矿泉水 last in first out.
    db->Exec(QStringLiteral("UPDATE GOODS SET COSTECC = 1 WHERE BASEGOODSID = ?"), {kWater});
    ASSERT_EQ(SaveAndPost(50051, kPurchase, DaysAgo(0), kVendor, {{kWater, 120, 1.0, 1}}), QString());
    ASSERT_EQ(SaveAndPost(50061, kSale, DaysAgo(0), kCustomer, {{kWater, 200, 1.5, -1}}), QString());
    EXPECT_NEAR(LinesCost(50061), 192, 1e-9);
    EXPECT_NEAR(StockOf(kWater).first, 400, 1e-9);
    EXPECT_NEAR(StockOf(kWater).second, 360, 1e-9);

    // 抽纸 by batch: ten from the second batch.
    db->Exec(QStringLiteral("UPDATE GOODS SET COSTECC = 3 WHERE BASEGOODSID = ?"), {kTissue});
    ASSERT_EQ(SaveAndPost(50071, kPurchase, DaysAgo(0), kVendor, {{kTissue, 20, 4.0, 1}, {kTissue, 20, 5.0, 1}}),
              QString());
    ASSERT_EQ(SaveAndPost(50081, kSale, DaysAgo(0), kCustomer, {{kTissue, 10, 8.0, -1, Batch(50073)}}), QString());
    EXPECT_NEAR(LinesCost(50081), 50, 1e-9);

    // A transfer carries its cost unchanged.
    ASSERT_EQ(SaveAndPost(50091, kTransfer, DaysAgo(0), QVariant(),
                          {{kCola, 100, 0, 0, {}, 100, kShopStore, kMainStore}}),
              QString());
    EXPECT_NEAR(StockOf(kCola, kShopStore).first, 100, 1e-9);
    EXPECT_NEAR(StockOf(kCola, kShopStore).second + StockOf(kCola).second, 713.6, 1e-9);
}

TEST_F(qzBillServicePosting, RedWordRestoresEverythingOnceAndOnlyForAPostedBill)
{
    ASSERT_EQ(SaveAndPost(50001, kPurchase, DaysAgo(1), kVendor, {{kCola, 120, 1.9, 1}}), QString());
    const auto stock = StockOf(kCola);
    const double stockAccount = Remain(QStringLiteral("1243"));
    const double income = Remain(QStringLiteral("5101"));
    ASSERT_EQ(SaveAndPost(50011, kSale, DaysAgo(0), kCustomer, {{kCola, 100, 3.0, -1}}), QString());
    const QString code = Value(QStringLiteral("SELECT CODE_ FROM BILL WHERE ID_ = 50011")).toString();

    EXPECT_EQ(bills->PreparePostBill(50011, true, QStringLiteral("SALE"), false, false, false, true), nullptr);
    // The copy under an id the server gave the session, as the bill form
    // takes one.
    const qint64 redId = IssuedId(*bills);
    const auto red = PostInfo(50011, 0, true, redId);
    bills->PostBill(red.get());
    EXPECT_EQ(Status(50011), 2);
    EXPECT_EQ(Status(redId), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT CODE_ FROM BILL WHERE ID_ = ?"), {redId}).toString(), code + "-红冲");
    EXPECT_EQ(Value(QStringLiteral("SELECT SPECIAL_ID FROM BILL WHERE ID_ = ?"), {redId}).toLongLong(), 50011);
    EXPECT_EQ(Value(QStringLiteral("SELECT INOUT FROM BILLDETAIL WHERE BILL_ID = ?"), {redId}).toInt(), 1);
    EXPECT_NEAR(StockOf(kCola).first, stock.first, 1e-9);
    EXPECT_NEAR(StockOf(kCola).second, stock.second, 1e-9);
    EXPECT_NEAR(Receivable(kCustomer), 0, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("1131")), 0, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("5101")), income, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("5401")), 0, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("1243")), stockAccount, 1e-9);

    // Again: refused with the time of the first, nothing written.
    const qint64 againId = IssuedId(*bills);
    const auto again = PostInfo(50011, 0, true, againId);
    EXPECT_TRUE(RemoteRefusal([&] { bills->PostBill(again.get()); }).startsWith(QStringLiteral("此单已被红冲！红冲时间 \"")));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE ID_ = ?"), {againId}), 0);

    // The copy is not red-worded: it would book the sale again.
    const qint64 copyId = IssuedId(*bills);
    const auto copy = PostInfo(redId, 0, true, copyId);
    EXPECT_EQ(RemoteRefusal([&] { bills->PostBill(copy.get()); }),
              QStringLiteral("单据“%1-红冲”是红冲单，不能再红冲！").arg(code));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE ID_ = ?"), {copyId}), 0);
    EXPECT_EQ(Status(redId), 1);
    EXPECT_NEAR(StockOf(kCola).first, stock.first, 1e-9);

    // A draft is not red-worded; a sale order is red-worded in place, under
    // its own id, as the bill form sends it.
    bills->SaveBillData(50031, NewBillDeltas(50031, kSale, DaysAgo(0), kCustomer, {{kCola, 1, 3.0, -1}}), false);
    const qint64 draftId = IssuedId(*bills);
    const auto draft = PostInfo(50031, 0, true, draftId);
    EXPECT_EQ(RemoteRefusal([&] { bills->PostBill(draft.get()); }), QStringLiteral("单据还没有审核，不能红冲！"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE ID_ = ?"), {draftId}), 0);
    EXPECT_EQ(Status(50031), 0);
    ASSERT_EQ(SaveAndPost(50041, kSaleOrder, DaysAgo(0), kCustomer, {{kCola, 5, 3.0, -1}}), QString());
    const qint64 billCount = Count(QStringLiteral("SELECT COUNT(*) FROM BILL"));
    const auto order = PostInfo(50041, 0, true, 50041);
    bills->PostBill(order.get());
    EXPECT_EQ(Status(50041), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BILL")), billCount);
}

TEST_F(qzBillServicePosting, PostingRefusalsLeaveTheBillAsItWas)
{
    bills->SaveBillData(50001, NewBillDeltas(50001, kSale, DaysAgo(0), kCustomer, {{kCola, 10, 3.0, -1}}), false);

    // Another auditor than the session's user.
    const auto other = PostInfo(50001, kClerk);
    EXPECT_EQ(RemoteRefusal([&] { bills->PostBill(other.get()); }), QStringLiteral("只能以当前登录的操作员审核单据！"));
    // The period the client names, and the one the profile keeps.
    auto early = PostInfo(50001);
    early->PeromidBeginDate = RODateTime::fromDateTime(QDateTime::currentDateTime().addDays(1));
    EXPECT_EQ(RemoteRefusal([&] { bills->PostBill(early.get()); }), QStringLiteral("单据日期不能小于本期开始日期！"));
    db->Exec(QStringLiteral("UPDATE SYSCONFIG SET CURVALUE = ? WHERE NAME_ = 'PeromidBeginDate' AND SHOPID = 2"),
             {QString::number(QDate(1858, 11, 17).daysTo(QDate::currentDate().addDays(1)))});
    EXPECT_EQ(Post(50001), QStringLiteral("单据日期不能小于本期开始日期！"));
    db->Exec(QStringLiteral("UPDATE SYSCONFIG SET CURVALUE = '0' WHERE NAME_ = 'PeromidBeginDate' AND SHOPID = 2"));
    EXPECT_EQ(Post(59999), QStringLiteral("指定的审核单据不存在！"));
    // A refusal the profile raises while it posts: its message alone.
    db->Exec(QStringLiteral("UPDATE GOODS SET COSTECC = 3 WHERE BASEGOODSID = ?"), {kTissue});
    bills->SaveBillData(50021, NewBillDeltas(50021, kSale, DaysAgo(0), kCustomer, {{kTissue, 2, 8.0, -1}}), false);
    EXPECT_EQ(Post(50021), QStringLiteral("商品“抽纸”按批次计价，出库时必须指定批次！"));
    EXPECT_EQ(Status(50021), 0);
    // A purchase whose type has lost the rule for its goods is refused,
    // not answered as posted with nothing moved.
    db->Exec(QStringLiteral("DELETE FROM BILLPOSTRULE WHERE BILLTYPECODE = 'PURCHASE' AND ITEM = 'STOCK'"));
    bills->SaveBillData(50031, NewBillDeltas(50031, kPurchase, DaysAgo(0), kVendor, {{kCola, 10, 2.0, 1}}), false);
    EXPECT_EQ(Post(50031), QStringLiteral("单据类型“采购入库单”没有商品的过账规则，不能审核有商品的单据！"));
    EXPECT_EQ(Status(50031), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CREDENCE WHERE BILL_ID = 50031")), 0);
    EXPECT_EQ(Status(50001), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM STOCKIO")), 0);
    EXPECT_FALSE(ServerLocks().IsLocked(sltPostBill));
    EXPECT_FALSE(ServerLocks().IsLocked(sltSaveBill));
    // Now the draft posts: nothing of the refusals stayed behind.
    EXPECT_EQ(Post(50001), QString());

    // Over the customer's credit limit unless told to ignore it.
    bills->SaveBillData(50011, NewBillDeltas(50011, kSale, DaysAgo(0), kCustomer, {{kCola, 200, 60.0, -1}}), false);
    EXPECT_TRUE(Post(50011).startsWith(QStringLiteral("OVERRECIEVE")));
    EXPECT_EQ(Status(50011), 0);
    auto ignoring = PostInfo(50011);
    ignoring->IgnorOverCredit = true;
    bills->PostBill(ignoring.get());
    EXPECT_EQ(Status(50011), 1);
    EXPECT_EQ(Post(50011), QStringLiteral("单据“%1”已经审核，不能重复审核！")
                               .arg(Value(QStringLiteral("SELECT CODE_ FROM BILL WHERE ID_ = 50011")).toString()));
}

// The negative-stock rows of a bill against the caller's flags: the answer
// and the line it names.
TEST_F(qzBillServicePosting, NegativeStockAnswersByTheKindOfShortfallAndTheFlags)
{
    db->Exec(QStringLiteral("UPDATE GOODS SET COSTECC = 3 WHERE BASEGOODSID = ?"), {kTissue});
    const auto draft = [&](qint64 id, const QList<LineSpec> &lines) {
        bills->SaveBillData(id, NewBillDeltas(id, kSale, DaysAgo(0), kCustomer, lines), false);
    };
    draft(50001, {{kCola, 10, 3.0, -1}});                                   // enough stock
    draft(50011, {{kCola, 5, 3.0, -1}, {kCola, 1000, 3.0, -1}});            // short: may go negative
    draft(50021, {{kCola, 1000, 3.0, -1}, {kPhone, 1, 2000, -1}});          // short of a serial number
    draft(50031, {{kPhone, 1, 2000, -1}, {kTissue, 2, 8.0, -1}, {kCola, 1000, 3.0, -1}}); // a batch is missing

    const QString batchText = QStringLiteral("商品“抽纸”按批次计价，出库时必须指定批次！");
    const struct {
        qint64 bill;
        bool canNegative;
        bool tip;
        QString answer;
        qint64 line;
    } cases[] = {
        {50001, false, false, "", -2},
        {50011, true, false, "", -2},
        {50011, true, true, "TipNegativeStock", -1},
        {50011, false, true, "NegativeStock", 50012},
        {50021, true, false, "NegativeStock", 50023},
        {50031, true, false, batchText, -1},
        {50031, false, true, batchText, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bill << " can " << c.canNegative << " tip " << c.tip);
        QVariant line;
        EXPECT_EQ(Prepare(c.bill, QStringLiteral("Sale"), c.canNegative, c.tip, false, true, &line), c.answer);
        if (c.line != -2)
            EXPECT_EQ(line.toLongLong(), c.line);
    }

    const auto rows = TestSupport::ReadTable(bills->GetNegativeStockGoodsList(50031, 0), "P_NEGATIVESTOCKDETAIL");
    EXPECT_EQ(TestSupport::ColumnTexts(*rows, "ATYPE"), (QStringList{"0", "2", "1"}));
    EXPECT_EQ(TestSupport::ColumnTexts(*rows, "OUTQTY"), (QStringList{"1", "2", "1000"}));
    EXPECT_EQ(TestSupport::ReadTable(bills->GetNegativeStockGoodsList(50001, 0), "P_NEGATIVESTOCKDETAIL")->RecordCount(),
              0);
}

// The checks read without a transaction of their own: one that refuses,
// or has no cost price to write, begins none (a commit writes the
// database's header and transaction pages even when nothing changed); one
// that writes cost prices begins one at the first and commits it.
TEST_F(qzBillServicePosting, ChecksBeginATransactionOnlyToWriteCostPrices)
{
    bills->SaveBillData(50001, NewBillDeltas(50001, kSale, DaysAgo(0), kCustomer, {{kCola, 1000, 3.0, -1}}), false);
    bills->SaveBillData(50011, NewBillDeltas(50011, kPurchase, DaysAgo(0), kVendor, {{kCola, 10, 1.9, 1}}), false);
    // The session's connection has begun its read-only transaction.
    ASSERT_EQ(Prepare(50001, QStringLiteral("Sale"), false, true), QStringLiteral("NegativeStock"));

    std::atomic<int> begun{0}, committed{0};
    TIBCSQLMonitor monitor;
    QObject::connect(
        &monitor, &TIBCSQLMonitor::OnSQL, &monitor,
        [&](const QString &text, TIBCSQLMonitor::TIBCTraceFlag kind) {
            if (kind == TIBCSQLMonitor::tfTransact && text.startsWith(QLatin1String("Start")))
                ++begun;
            else if (kind == TIBCSQLMonitor::tfTransact && text.startsWith(QLatin1String("Commit")))
                ++committed;
        },
        Qt::DirectConnection);
    monitor.SetActive(true);
    EXPECT_EQ(Prepare(50001, QStringLiteral("Sale"), false, true), QStringLiteral("NegativeStock"));
    EXPECT_EQ(begun, 0);
    EXPECT_EQ(Prepare(50011, QStringLiteral("Purchase"), false, false), QString());
    monitor.SetActive(false);
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(committed, 1);
    // Committed: another attachment reads it.
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT COSTPRICE FROM BILLDETAIL WHERE ID_ = 50012")).toDouble(), 1.9);
}

// Serial numbers are checked line by line: the first line in the bill's
// order whose serial numbers do not match answers, with its id, and the
// cost prices of the lines before it are written and kept.
TEST_F(qzBillServicePosting, ASerialNumberRefusalNamesItsLineAndKeepsTheCostsBeforeIt)
{
    const QString phone = Value(QStringLiteral("SELECT NAME_ FROM GOODS WHERE ID_ = ?"), {kPhone}).toString();
    const QString refusal = QStringLiteral("商品“%1”的序列号个数（0）与数量（2.00）不一致！").arg(phone);
    const struct {
        qint64 bill;
        QList<LineSpec> lines;
        qint64 refusedLine;
        double firstCost;
    } cases[] = {
        {50001, {{kCola, 10, 1.9, 1}, {kPhone, 2, 1000, 1}}, 50003, 1.9},
        {50011, {{kPhone, 2, 1000, 1}, {kCola, 10, 1.9, 1}}, 50012, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bill);
        bills->SaveBillData(c.bill, NewBillDeltas(c.bill, kPurchase, DaysAgo(0), kVendor, c.lines), false);
        QVariant line;
        EXPECT_EQ(Prepare(c.bill, QStringLiteral("Purchase"), false, false, false, true, &line), refusal);
        EXPECT_EQ(line.toLongLong(), c.refusedLine);
        EXPECT_EQ(Value(QStringLiteral("SELECT COSTPRICE FROM BILLDETAIL WHERE ID_ = ?"), {c.bill + 1}).toDouble(),
                  c.firstCost);
        EXPECT_EQ(Value(QStringLiteral("SELECT COSTPRICE FROM BILLDETAIL WHERE ID_ = ?"), {c.bill + 2}).toDouble(), 0);
    }
}

TEST_F(qzBillServicePosting, ChecksFillCostPricesAndComplainOfMissingOrHigherCosts)
{
    // Incoming lines without a cost price cost their price after discount.
    bills->SaveBillData(50001, NewBillDeltas(50001, kPurchase, DaysAgo(0), kVendor,
                                             {{kCola, 10, 12.5, 1}, {kCola, 10, 12.5, 1, {}, 90}}),
                        false);
    EXPECT_EQ(Prepare(50001, QStringLiteral("Purchase"), false, false), QString());
    EXPECT_EQ(Value(QStringLiteral("SELECT COSTPRICE FROM BILLDETAIL WHERE ID_ = 50002")).toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT COSTPRICE FROM BILLDETAIL WHERE ID_ = 50003")).toDouble(), 11.25);

    // Goods going out at the cost they will leave with; none known.
    bills->SaveBillData(50011, NewBillDeltas(50011, kSale, DaysAgo(0), kCustomer,
                                             {{kCola, 10, 3.0, -1}, {kPen, 1, 2.0, -1}}),
                        false);
    EXPECT_EQ(Prepare(50011, QStringLiteral("Sale"), true, false), QStringLiteral("No CostPrice"));
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT COSTPRICE FROM BILLDETAIL WHERE ID_ = 50012")).toDouble(), 1.6);
    EXPECT_EQ(Column(bills->GetNoCostPriceGoodsList(50011), "BillDetailWithNoCost", "ID_"), QStringList{"50013"});

    // Sold below cost: a complaint only when the user asked for it.
    bills->SaveBillData(50021, NewBillDeltas(50021, kSale, DaysAgo(0), kCustomer, {{kCola, 10, 1.0, -1}}), false);
    EXPECT_EQ(Prepare(50021, QStringLiteral("Sale"), false, false, true), QStringLiteral("BelowCostPrice"));
    EXPECT_EQ(Prepare(50021, QStringLiteral("Sale"), false, false, false), QString());
    EXPECT_EQ(Column(bills->GetBelowCostPriceGoodsList(50021), "BillDetail", "ID_"), QStringList{"50022"});
    EXPECT_TRUE(bills->GetBelowCostPriceGoodsList(50001).IsNil());

    // A posted bill keeps the costs its posting wrote.
    ASSERT_EQ(Post(50021), QString());
    db->Exec(QStringLiteral("UPDATE STOCK SET COSTPRICE = 9 WHERE GOODSID = ?"), {kCola});
    EXPECT_EQ(Prepare(50021, QStringLiteral("Sale"), false, false), QString());
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT COSTPRICE FROM BILLDETAIL WHERE ID_ = 50022")).toDouble(), 1.6);
}

// Every lock kind held by someone else: each operation waits its 5 s and
// answers its own text, and nothing is written.
TEST_F(qzBillServicePosting, LockTimeOutsAnswerTheirOwnTextsAndWriteNothing)
{
    bills->SaveBillData(50001, NewBillDeltas(50001, kSale, DaysAgo(0), kCustomer, {{kCola, 10, 3.0, -1}}), false);
    bills->SaveBillData(50011, NewBillDeltas(50011, kSale, DaysAgo(0), kCustomer, {{kCola, 10, 3.0, -1}}), false);

    // Types without checks take no lock.
    ServerLocks().Lock(sltPreparePostBill, QStringLiteral("held"), 100);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(bills->PreparePostBill(50001, false, QStringLiteral("Pay"), false, false, false, false), nullptr);
    EXPECT_LT(timer.elapsed(), 1000);
    ServerLocks().Unlock(sltPreparePostBill);

    const QString save = QStringLiteral("服务器正在处理其它客户端的保存操作，请稍后再试！");
    const QString post = QStringLiteral("服务器正在处理其它客户端的审核操作，请稍后再试！");
    const QString prepare = QStringLiteral("预审核单据失败，可能其它用户正在操作，请稍后再试！");
    const QString code = QStringLiteral("获取单据编号失败，系统忙，可能其它用户正在进行操作，请稍后再试！");
    const QString copy = QStringLiteral("其它用户正在拷贝单据，请稍后再试！");
    // Locks held by someone else, and the calls that meet them; the calls
    // of one round run at once, each on a client of its own. Posting takes
    // the save lock first; a code is drawn under the save lock.
    using Call = std::function<void(IqzBillService &)>;
    const struct {
        QList<TqzServerLockType> held;
        QList<std::pair<Call, QString>> calls;
    } rounds[] = {
        {{sltSaveBill, sltPreparePostBill, sltCopyBill},
         {{[](IqzBillService &s) { s.SaveBillData(50021, NewBillDeltas(50021, kSale, DaysAgo(0), QVariant(), {}), false); }, save},
          {[](IqzBillService &s) { const auto i = PostInfo(50001); s.PostBill(i.get()); }, post},
          {[](IqzBillService &s) { s.PreparePostBill(50001, false, QStringLiteral("Sale"), true, false, false, true); }, prepare},
          {[](IqzBillService &s) { s.CopyBillToDraft(50041, 50001, false, kSale); }, copy}}},
        {{sltPostBill}, {{[](IqzBillService &s) { const auto i = PostInfo(50011); s.PostBill(i.get()); }, post}}},
        {{sltBillCode},
         {{[](IqzBillService &s) { s.SaveBillData(50031, NewBillDeltas(50031, kSale, DaysAgo(0), QVariant(), {}), true); }, code}}},
    };
    for (const auto &round : rounds) {
        for (const TqzServerLockType held : round.held)
            ServerLocks().Lock(held, QStringLiteral("held"), 100);
        std::vector<std::future<QString>> answers;
        for (const auto &[call, answer] : round.calls) {
            const auto client = LogIn();
            answers.push_back(std::async(std::launch::async, [client, call = call] {
                try {
                    call(*client);
                } catch (const EROServerException &e) {
                    return e.Message();
                }
                return QStringLiteral("(answered)");
            }));
        }
        for (qsizetype i = 0; i < round.calls.size(); ++i)
            EXPECT_EQ(answers[size_t(i)].get(), round.calls[i].second) << i;
        for (const TqzServerLockType held : round.held)
            ServerLocks().Unlock(held);
    }

    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE ID_ IN (50021, 50031, 50041)")), 0);
    EXPECT_EQ(Status(50001), 0);
    EXPECT_EQ(Status(50011), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM STOCKIO")), 0);
    EXPECT_EQ(Value(QStringLiteral("SELECT COSTPRICE FROM BILLDETAIL WHERE ID_ = 50002")).toDouble(), 0);
    // Free again: the same calls go through.
    EXPECT_EQ(Post(50001), QString());
}

TEST_F(qzBillServicePosting, APartnerOnlyBillIsAnnouncedOnceToEverySession)
{
    ServerTest::BaseInfoClient listener(profile, kClerk, QStringLiteral("张三"));
    listener.NoticeTexts();
    ASSERT_EQ(SaveAndPost(50001, kSale, DaysAgo(0), kCustomer, {{kCola, 10, 3.0, -1}}), QString());
    EXPECT_EQ(listener.NoticeTexts(), QStringList{"Partner:-1"});
    const auto notices = listener.Notices();
    EXPECT_TRUE(notices.empty());
}

TEST_F(qzBillServicePosting, CopyToDraftMakesANewDraftOfTheSessionsUser)
{
    ASSERT_EQ(SaveAndPost(50001, kSale, DaysAgo(3), kCustomer, {{kCola, 10, 3.0, -1}, {kCola, 2, 3.0, -1}}), QString());
    // Into an id the bill form takes from the server first.
    ServiceClient clerk(profile, kClerk, kClerkPassword, file);
    const qint64 copy = clerk.system->GetId();
    clerk.bills->CopyBillToDraft(copy, 50001, true, kSale);
    EXPECT_EQ(Status(copy), 0);
    EXPECT_EQ(Value(QStringLiteral("SELECT BILLMAKER_ID FROM BILL WHERE ID_ = ?"), {copy}).toLongLong(), kClerk);
    EXPECT_TRUE(Value(QStringLiteral("SELECT AUDITOR_ID FROM BILL WHERE ID_ = ?"), {copy}).isNull());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BILLDETAIL WHERE BILL_ID = ? AND COALESCE(COSTPRICE, 0) = 0"), {copy}), 2);
    const QString code = Value(QStringLiteral("SELECT CODE_ FROM BILL WHERE ID_ = ?"), {copy}).toString();
    EXPECT_FALSE(code.isEmpty());
    EXPECT_NE(code, Value(QStringLiteral("SELECT CODE_ FROM BILL WHERE ID_ = 50001")).toString());
    // The draft posts on its own; a missing source copies nothing.
    EXPECT_EQ(Post(copy), QString());
    const qint64 none = clerk.system->GetId();
    clerk.bills->CopyBillToDraft(none, 59999, true, kSale);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE ID_ = ?"), {none}), 0);
}

} // namespace

// Goods on agency, both kinds, each bill saved and posted through the
// service with its stock, agency stock, partner and accounts worked out by
// hand; red word of a settlement restores them, and nothing takes more off
// the agency stock than it holds.
class qzBillServiceAgency : public qzBillServicePosting
{
protected:
    static constexpr qint64 kAgencyIn = 1680, kAgencyInReturn = 1692, kAgencyInConfirm = 1684,
                            kAgencyInPrice = 1685, kAgencyInOpening = 1681;
    static constexpr qint64 kAgencyOut = 1686, kAgencyOutReturn = 1693, kAgencyOutConfirm = 1688,
                            kAgencyOutPrice = 1689, kAgencyOutOpening = 1687;

    struct Agency {
        double qty = 0, money = 0, cost = 0, iniQty = 0, iniMoney = 0;
    };
    Agency AgencyOf(qint64 goods, qint64 partner, int kind)
    {
        const auto v = [&](const char *column) {
            return Value(QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM ANGENCYSTOCK WHERE GOODSID = ? AND "
                                        "PARTNERID = ? AND ANGENCYTYPE = ? AND SHOPID = 2")
                             .arg(QLatin1String(column)),
                         {goods, partner, kind})
                .toDouble();
        };
        return {v("QTY"), v("TOTALMONEY"), v("COSTSUM"), v("INIQTY"), v("INIMONEY")};
    }
    void ExpectAgency(qint64 goods, qint64 partner, int kind, double qty, double money, double cost)
    {
        const Agency a = AgencyOf(goods, partner, kind);
        EXPECT_NEAR(a.qty, qty, 1e-9);
        EXPECT_NEAR(a.money, money, 1e-9);
        EXPECT_NEAR(a.cost, cost, 1e-9);
        // The agency stock is its opening and its movements.
        EXPECT_NEAR(Value(QStringLiteral("SELECT COALESCE(SUM(QTY), 0) FROM ANGENCYSTOCKIO WHERE GOODSID = ? "
                                         "AND PARTNERID = ? AND ANGENCYTYPE = ?"),
                          {goods, partner, kind})
                            .toDouble()
                        + a.iniQty,
                    qty, 1e-9);
    }
    double Payable(qint64 partner)
    {
        return Value(QStringLiteral("SELECT COALESCE(SUM(PAY), 0) FROM PARTNERFINACIAL WHERE PARTNER_ID = ? "
                                    "AND SHOP_ID = 2"),
                     {partner})
            .toDouble();
    }
    // Red-words the bill into a copy under an id the server gave the
    // session (kept in copyId when given); answers the refusal, empty when
    // red-worded.
    QString RedWord(qint64 id, qint64 *copyId = nullptr)
    {
        const qint64 copy = IssuedId(*bills);
        if (copyId)
            *copyId = copy;
        return Post(*PostInfo(id, 0, true, copy));
    }
};

TEST_F(qzBillServiceAgency, GoodsGivenToSellLeaveAndComeBackAtTheirCostAndSettleAsASale)
{
    const double income = Remain(QStringLiteral("5101"));
    const double stockBefore = Remain(QStringLiteral("1243"));
    // 50 可乐 (240 @1.6) given to 东方便利店 to sell at 3.0.
    ASSERT_EQ(SaveAndPost(51001, kAgencyOut, DaysAgo(0), kCustomer, {{kCola, 50, 3.0, -1}}), QString());
    EXPECT_NEAR(StockOf(kCola).first, 190, 1e-9);
    EXPECT_NEAR(StockOf(kCola).second, 304, 1e-9);
    ExpectAgency(kCola, kCustomer, 1, 50, 150, 80);
    EXPECT_NEAR(Remain(QStringLiteral("1251")), 80, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("1243")) - stockBefore, -80, 1e-9);
    EXPECT_NEAR(LinesCost(51001), 80, 1e-9);

    // 20 of them now at 3.5: their share of the money (60) becomes 70.
    ASSERT_EQ(SaveAndPost(51011, kAgencyOutPrice, DaysAgo(0), kCustomer, {{kCola, 20, 3.5, 0}}), QString());
    ExpectAgency(kCola, kCustomer, 1, 50, 160, 80);
    EXPECT_NEAR(StockOf(kCola).first, 190, 1e-9);

    // 10 come back at the agency cost of their share: 16 (money 32).
    ASSERT_EQ(SaveAndPost(51021, kAgencyOutReturn, DaysAgo(0), kCustomer, {{kCola, 10, 3.2, 1}}), QString());
    ExpectAgency(kCola, kCustomer, 1, 40, 128, 64);
    EXPECT_NEAR(StockOf(kCola).first, 200, 1e-9);
    EXPECT_NEAR(StockOf(kCola).second, 320, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("1251")), 64, 1e-9);

    // 30 sold by the partner, settled at 96 on credit: cost 48 from 1251.
    const double stockAccount = Remain(QStringLiteral("1243"));
    ASSERT_EQ(SaveAndPost(51031, kAgencyOutConfirm, DaysAgo(0), kCustomer, {{kCola, 30, 3.2, -1}}), QString());
    ExpectAgency(kCola, kCustomer, 1, 10, 32, 16);
    EXPECT_NEAR(StockOf(kCola).first, 200, 1e-9);
    EXPECT_NEAR(Receivable(kCustomer), 96, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("1131")), 96, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("5101")) - income, 96, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("5401")), 48, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("1251")), 16, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("1243")), stockAccount, 1e-9);
    EXPECT_NEAR(LinesCost(51031), 48, 1e-9);
    EXPECT_NEAR(Value(QStringLiteral("SELECT COSTSUM FROM BILL WHERE ID_ = 51031")).toDouble(), 48, 1e-9);

    // More than the partner holds is refused, and leaves nothing.
    bills->SaveBillData(51041, NewBillDeltas(51041, kAgencyOutConfirm, DaysAgo(0), kCustomer, {{kCola, 11, 3.2, -1}}),
                        false);
    EXPECT_EQ(Post(51041), QStringLiteral("商品“可乐”的代销库存不足！"));
    EXPECT_EQ(Status(51041), 0);
    ExpectAgency(kCola, kCustomer, 1, 10, 32, 16);

    // Red word of the settlement gives everything back, once; the goods
    // given can no longer be taken back whole.
    EXPECT_EQ(RedWord(51031), QString());
    ExpectAgency(kCola, kCustomer, 1, 40, 128, 64);
    EXPECT_NEAR(Receivable(kCustomer), 0, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("1131")), 0, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("5101")), income, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("5401")), 0, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("1251")), 64, 1e-9);
    EXPECT_TRUE(RedWord(51031).startsWith(QStringLiteral("此单已被红冲！")));
    EXPECT_EQ(RedWord(51001), QStringLiteral("商品“可乐”的代销库存不足！"));
    EXPECT_EQ(Status(51001), 1);
    EXPECT_NEAR(StockOf(kCola).first, 200, 1e-9);
}

TEST_F(qzBillServiceAgency, GoodsReceivedToSellComeInOnAgencyAndSettleAsOwedToThePartner)
{
    constexpr qint64 kPen = 10741; // no stock anywhere
    // 100 中性笔 received from the supplier to sell, at 1.0.
    ASSERT_EQ(SaveAndPost(52001, kAgencyIn, DaysAgo(0), kVendor, {{kPen, 100, 1.0, 1}}), QString());
    EXPECT_NEAR(StockOf(kPen).first, 100, 1e-9);
    EXPECT_NEAR(StockOf(kPen).second, 100, 1e-9);
    ExpectAgency(kPen, kVendor, 0, 100, 100, 100);
    EXPECT_NEAR(Remain(QStringLiteral("2314")), 100, 1e-9);
    EXPECT_NEAR(Payable(kVendor), 0, 1e-9);

    // The supplier's price goes up to 1.2: money 120, cost unchanged.
    ASSERT_EQ(SaveAndPost(52011, kAgencyInPrice, DaysAgo(0), kVendor, {{kPen, 100, 1.2, 0}}), QString());
    ExpectAgency(kPen, kVendor, 0, 100, 120, 100);

    // 20 go back: out of stock at 20, off the agency stock with 24 / 20.
    const double stockAccount = Remain(QStringLiteral("1243"));
    ASSERT_EQ(SaveAndPost(52021, kAgencyInReturn, DaysAgo(0), kVendor, {{kPen, 20, 1.2, -1}}), QString());
    EXPECT_NEAR(StockOf(kPen).first, 80, 1e-9);
    EXPECT_NEAR(StockOf(kPen).second, 80, 1e-9);
    ExpectAgency(kPen, kVendor, 0, 80, 96, 80);
    EXPECT_NEAR(Remain(QStringLiteral("2314")), 80, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("1243")) - stockAccount, -20, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("5401")), 0, 1e-9);

    // 50 sold are settled at the new price: 60 owed, 50 of cost off 2314,
    // the price rise (10) onto the cost of sales.
    ASSERT_EQ(SaveAndPost(52031, kAgencyInConfirm, DaysAgo(0), kVendor, {{kPen, 50, 1.2, 1}}), QString());
    ExpectAgency(kPen, kVendor, 0, 30, 36, 30);
    EXPECT_NEAR(Payable(kVendor), 60, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("2121")), 60, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("2314")), 30, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("5401")), 10, 1e-9);
    EXPECT_NEAR(LinesCost(52031), 50, 1e-9);
    EXPECT_NEAR(StockOf(kPen).first, 80, 1e-9);

    EXPECT_EQ(RedWord(52031), QString());
    ExpectAgency(kPen, kVendor, 0, 80, 96, 80);
    EXPECT_NEAR(Payable(kVendor), 0, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("2121")), 0, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("2314")), 80, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("5401")), 0, 1e-9);
    // Red word of the price change takes its 20 off again, whole, though
    // 20 of the goods went back at the new price meanwhile.
    EXPECT_EQ(RedWord(52011), QString());
    ExpectAgency(kPen, kVendor, 0, 80, 76, 80);

    // A price change of goods not on agency, and an agency bill without a
    // partner, are refused.
    bills->SaveBillData(52041, NewBillDeltas(52041, kAgencyInPrice, DaysAgo(0), kCustomer, {{kPen, 1, 2.0, 0}}),
                        false);
    EXPECT_EQ(Post(52041), QStringLiteral("商品“中性笔”没有代销库存，不能调价！"));
    bills->SaveBillData(52051, NewBillDeltas(52051, kAgencyIn, DaysAgo(0), QVariant(), {{kPen, 1, 2.0, 1}}), false);
    EXPECT_EQ(Post(52051), QStringLiteral("代销单据没有往来单位，不能审核！"));
    EXPECT_NEAR(StockOf(kPen).first, 80, 1e-9);
}

// Opening agency bills give their opening when saved, and give it again
// (not twice) when saved again.
TEST_F(qzBillServiceAgency, OpeningBillsGiveTheOpeningAgencyStockOnSaving)
{
    constexpr qint64 kOtherVendor = 10802;
    // Books still to be opened: opening bills are saved before the opening.
    db->Exec(QStringLiteral("UPDATE SYSCONFIG SET CURVALUE = '0' WHERE NAME_ = 'BusinessOpened'"));
    bills->SaveBillData(53001, NewBillDeltas(53001, kAgencyOutOpening, DaysAgo(30), kCustomer, {{kCola, 5, 3.0, -1}}),
                        false);
    bills->SaveBillData(53011, NewBillDeltas(53011, kAgencyInOpening, DaysAgo(30), kOtherVendor,
                                             {{kCola, 4, 2.0, 1}}),
                        false);
    Agency out = AgencyOf(kCola, kCustomer, 1);
    EXPECT_NEAR(out.iniQty, 5, 1e-9);
    EXPECT_NEAR(out.iniMoney, 15, 1e-9);
    ExpectAgency(kCola, kCustomer, 1, 5, 15, 15);
    ExpectAgency(kCola, kOtherVendor, 0, 4, 8, 8);

    // Saved again with 6: the opening is 6, and what was settled stays.
    ASSERT_EQ(SaveAndPost(53021, kAgencyOutConfirm, DaysAgo(0), kCustomer, {{kCola, 2, 3.0, -1}}), QString());
    ExpectAgency(kCola, kCustomer, 1, 3, 9, 9);
    TDADelta lines = LineDelta();
    lines.AddUpdate({{"ID_", 53002}, {"BILL_ID", 53001}},
                    {{"ID_", 53002}, {"BILL_ID", 53001}, {"QTY", 6}, {"TOTALMONEY", 18.0}});
    bills->SaveBillData(53001, TestSupport::DeltaStream({lines}), false);
    out = AgencyOf(kCola, kCustomer, 1);
    EXPECT_NEAR(out.iniQty, 6, 1e-9);
    ExpectAgency(kCola, kCustomer, 1, 4, 12, 12);
    // The store house's stock is not the agency's.
    EXPECT_NEAR(StockOf(kCola).first, 240, 1e-9);
}

// A purchase dated before goods were given to sell changes the cost they
// left with, and so the agency stock's cost and the share every later
// settlement (and its red word) took of it, with their credences; goods
// that came back from agency at a share's cost cannot take a new cost, so
// a bill dated before them is refused.
TEST_F(qzBillServiceAgency, ABackDatedBillRecomputesLaterAgencyMovementsAndShares)
{
    constexpr qint64 kPurchase = 41;
    const double stockAccount = Remain(QStringLiteral("1243"));
    // 50 可乐 (240 @1.6) given to sell two days ago at cost 80; 30 settled
    // yesterday (share 48), red-worded, then 10 settled (share 16).
    ASSERT_EQ(SaveAndPost(54001, kAgencyOut, DaysAgo(2), kCustomer, {{kCola, 50, 3.0, -1}}), QString());
    ASSERT_EQ(SaveAndPost(54011, kAgencyOutConfirm, DaysAgo(1), kCustomer, {{kCola, 30, 3.2, -1}}), QString());
    qint64 redCopy = 0;
    ASSERT_EQ(RedWord(54011, &redCopy), QString());
    ASSERT_EQ(SaveAndPost(54021, kAgencyOutConfirm, DaysAgo(1), kCustomer, {{kCola, 10, 3.2, -1}}), QString());
    ExpectAgency(kCola, kCustomer, 1, 40, 120, 64);
    EXPECT_NEAR(Remain(QStringLiteral("5401")), 16, 1e-9);

    // 120 @1.9 bought three days ago: 360 @1.7 before the goods were given,
    // which now leave at 85; the settlements take 51 and 17 of it.
    ASSERT_EQ(SaveAndPost(54031, kPurchase, DaysAgo(3), kVendor, {{kCola, 120, 1.9, 1}}), QString());
    EXPECT_NEAR(LinesCost(54001), 85, 1e-9);
    ExpectAgency(kCola, kCustomer, 1, 40, 120, 68);
    const auto movement = [&](qint64 bill, const char *column) {
        return Value(QStringLiteral("SELECT SUM(%1) FROM ANGENCYSTOCKIO WHERE BILL_ID = ?").arg(QLatin1String(column)),
                     {bill})
            .toDouble();
    };
    const QList<std::tuple<qint64, double, double>> movements = {
        {54001, 150, 85}, {54011, -90, -51}, {redCopy, 90, 51}, {54021, -30, -17}};
    for (const auto &[bill, money, cost] : movements) {
        SCOPED_TRACE(bill);
        EXPECT_NEAR(movement(bill, "MONEY"), money, 1e-9);
        EXPECT_NEAR(movement(bill, "COSTSUM"), cost, 1e-9);
    }
    EXPECT_NEAR(movement(54001, "COSTSUM") + movement(54011, "COSTSUM") + movement(redCopy, "COSTSUM")
                    + movement(54021, "COSTSUM"),
                AgencyOf(kCola, kCustomer, 1).cost, 1e-9);
    EXPECT_NEAR(Value(QStringLiteral("SELECT COSTSUM FROM BILL WHERE ID_ = 54011")).toDouble(), 51, 1e-9);
    EXPECT_NEAR(Value(QStringLiteral("SELECT COSTSUM FROM BILL WHERE ID_ = ?"), {redCopy}).toDouble(), -51, 1e-9);
    EXPECT_NEAR(Value(QStringLiteral("SELECT COSTSUM FROM BILL WHERE ID_ = 54021")).toDouble(), 17, 1e-9);
    EXPECT_NEAR(LinesCost(54021), 17, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("5401")), 17, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("1251")), 68, 1e-9);
    EXPECT_NEAR(StockOf(kCola).first, 310, 1e-9);
    EXPECT_NEAR(StockOf(kCola).second, 527, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("1243")) - stockAccount, 228 - 85, 1e-9);

    // 10 come back yesterday at their share's cost (17); a bill dated
    // before them that would change it is refused and leaves all as it was.
    ASSERT_EQ(SaveAndPost(54041, kAgencyOutReturn, DaysAgo(1), kCustomer, {{kCola, 10, 3.0, 1}}), QString());
    ExpectAgency(kCola, kCustomer, 1, 30, 90, 51);
    EXPECT_EQ(SaveAndPost(54051, kPurchase, DaysAgo(4), kVendor, {{kCola, 100, 2.2, 1}}),
              QStringLiteral("商品“可乐”在单据日期之后已从代销退回入库，不能审核日期更早的单据！"));
    EXPECT_EQ(Status(54051), 0);
    ExpectAgency(kCola, kCustomer, 1, 30, 90, 51);
    EXPECT_NEAR(LinesCost(54001), 85, 1e-9);
    EXPECT_NEAR(StockOf(kCola).first, 320, 1e-9);
    EXPECT_NEAR(StockOf(kCola).second, 544, 1e-9);
}
