// The retail service over 127.0.0.1 on copies of the demo profile: new,
// saved, posted and hung-up retail bills with the books they leave, codes
// per terminal, the locks, stepping through bills, clearing hung-up sales,
// the online terminals, prices and VIP cards.

#include "RetailFixture.h"

#include "qzServerLocks.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QScopeGuard>

namespace {

// Adds nothing to the fixture; it gives the tests below a suite name of their own. GoogleTest
// builds a fresh object for each test, so no member carries over from one to the next.
class qzRetailService : public RetailFixture
{
};

// Worked out once, when the program starts. The expected bill codes are built from it, so they
// hold while the run stays within that day.
const QString kToday = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));

TEST_F(qzRetailService, SchemaAnswersItsRelationships)
{
    const auto retail = Retail();
    const QString whole = retail->GetSchema(QString());
    // The pattern closes the quote after the name, so a longer name that merely begins the same
    // does not count as a match, and the attributes after it are left open.
    for (const char *name : {"PICKRELATION", "FK_BILLDETAIL_BILL", "FK_BILLPAYMENT_BILL", "FK_BILLPAYMENT_PAYMENTTYPE",
                             "FK_BILL_BILLTYPE", "FK_BILL_VIPCARD", "FK_BILL_POS", "FK_RETAILPAYMENT_BILL",
                             "FK_VIPCARD_VIPCARDCLASS"})
        EXPECT_TRUE(whole.contains(QStringLiteral("<Relationship Name=\"%1\"").arg(QLatin1String(name)))) << name;
    // Names are asked for in any letter case and joined by semicolons; the answer keeps the
    // schema's own spelling, RetailBillToPick.
    const QString pick = retail->GetSchema(QStringLiteral("retailbilltopick;RetailDetailToPick"));
    EXPECT_TRUE(pick.contains(QStringLiteral("<Relationship Name=\"PICKRELATION\" MasterDataset=\"RetailBillToPick\" "
                                             "MasterFields=\"ID_\" DetailDataset=\"RetailDetailToPick\" "
                                             "DetailFields=\"BILL_ID\"/>")))
        << pick.toStdString();
    // The blank at the end of the pattern matters: it counts single relationship elements and not
    // a wrapper whose name goes on after the same letters.
    EXPECT_EQ(pick.count(QStringLiteral("<Relationship ")), 1);
    // A relationship needs both of its datasets in the request. BILL alone has no partner, so
    // nothing may be listed, although the whole schema names several relationships for it.
    EXPECT_FALSE(retail->GetSchema(QStringLiteral("BILL")).contains(QStringLiteral("<Relationship")));
}

TEST_F(qzRetailService, NewRetailBillAnswersFiveEmptyDatasetsAndAFreshId)
{
    const auto retail = Retail();
    // Both ids start at 0 and are filled by the server, so a call that left its id alone would
    // fail the checks below.
    qint64 first = 0, second = 0;
    const ROBinary stream = retail->NewRetailBill(first, nullptr);
    retail->NewRetailBill(second, nullptr);
    EXPECT_GT(first, 0);
    EXPECT_NE(first, second);
    // The list comparison covers order as well as names, so a dataset that moves within the stream
    // fails here.
    EXPECT_EQ(DatasetNames(stream),
              (QStringList{"BILL", "BILLDETAIL", "BILLPAYMENT", "RETAILPAYMENT", "SEQUENCEDETAIL"}));
    for (const QString &name : DatasetNames(stream))
        EXPECT_EQ(TestSupport::ReadTable(stream, name)->RecordCount(), 0) << name.toStdString();
}

TEST_F(qzRetailService, CodesCountPerTerminalDayAndKind)
{
    db->Exec(QStringLiteral("INSERT INTO POS (ID_, NAME_, CODE_, SHOP_ID) VALUES (10402, '收银台二', '02', 2)"));
    const auto retail = Retail();
    EXPECT_EQ(retail->GetRetailBillCode(QString(), kPos, false), QStringLiteral("LS01-%1-0001").arg(kToday));
    // The code handed in ends in 0009, yet the answer is 0002: the number comes from the server's
    // count, which the call before moved to 1, and not from the caller's old code plus one.
    EXPECT_EQ(retail->GetRetailBillCode(QStringLiteral("LS01-%1-0009").arg(kToday), kPos, false),
              QStringLiteral("LS01-%1-0002").arg(kToday));
    // Returns have their own prefix and their own count, so this one starts at 0001 after two
    // sales codes were drawn.
    EXPECT_EQ(retail->GetRetailBillCode(QString(), kPos, true), QStringLiteral("LT01-%1-0001").arg(kToday));
    // Another terminal counts apart; a code a bill has already is passed over.
    Bill(9100, 1670, 1, QDateTime::currentDateTime(), QStringLiteral("LS02-%1-0001").arg(kToday));
    // Registration has to come before the draw, since a terminal the caller is not registered at
    // is refused, as 999 is below. Code 0001 is on bill 9100 already, so the first free one is
    // 0002.
    retail->RegisterPos(10402);
    EXPECT_EQ(retail->GetRetailBillCode(QString(), 10402, false), QStringLiteral("LS02-%1-0002").arg(kToday));
    // Numbers are drawn only at a terminal the caller works at.
    EXPECT_EQ(RemoteRefusal([&] { retail->GetRetailBillCode(QString(), 999, false); }),
              QStringLiteral("收银台“999”不是您登记使用的收银台，请先在收银台登记后再收银！"));
}

TEST_F(qzRetailService, SaleWithPostMovesStockMoneyCostAndTheCardsScore)
{
    const auto retail = Retail();
    // The balances are read before the sale because the profile brings its own amounts; the checks
    // below compare differences, not totals.
    const double cash = Remain(QStringLiteral("1001"));
    const double income = Remain(QStringLiteral("5101"));
    const double cost = Remain(QStringLiteral("5401"));
    qint64 id = 0;
    retail->NewRetailBill(id, nullptr);
    const QString code = retail->GetRetailBillCode(QString(), kPos, false);
    RetailBill sale{id};
    // Ten colas at 3.00 make the 30 that cash and income must each grow by.
    sale.lines = {{kCola, 10, 3.0}};
    sale.cardId = kGoldCard;
    // With true the bill is saved and posted in one call. The last argument is the user it is
    // posted as, here 0, the administrator who is logged in.
    retail->SaveRetailBill(id, Deltas(sale), true, code, 0);

    EXPECT_EQ(Status(id), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT CODE_ FROM BILL WHERE ID_ = ?"), {id}).toString(), code);
    const auto [qty, stockCost] = StockOf(kCola);
    // The profile holds 240 colas worth 384, which is 1.60 each. Ten sold leave 230 and take 10 *
    // 1.60 = 16 off the stock's value.
    EXPECT_NEAR(qty, 230, 1e-9);
    EXPECT_NEAR(stockCost, 384 - 16, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("1001")) - cash, 30, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("5101")) - income, 30, 1e-9);
    // The cost account grows by the same 16 that left the stock value, so the two books stay in
    // step.
    EXPECT_NEAR(Remain(QStringLiteral("5401")) - cost, 16, 1e-9);
    // 金卡: one point for every whole 10 yuan.
    EXPECT_NEAR(Score(kGoldCard), 103, 1e-9);
    // The bill keeps the points it earned itself, 3 for 30 yuan, beside the card's total, which
    // went from 100 to 103.
    EXPECT_NEAR(Value(QStringLiteral("SELECT VIPSCORE FROM BILL WHERE ID_ = ?"), {id}).toDouble(), 3, 1e-9);

    const ROBinary print = retail->GetRetailBillPrint(id, nullptr);
    EXPECT_EQ(DatasetNames(print), (QStringList{"RETAIL_PRINT", "RETAILDETAIL_PRINT", "RETAILPAYMENT_PRINT"}));
    EXPECT_EQ(Column(print, QStringLiteral("RETAIL_PRINT"), QStringLiteral("VIPNAME")), QStringList{"王小红"});
    // Read as text, a quantity comes without decimals, while money columns carry four, as the
    // 0.0000 below shows.
    EXPECT_EQ(Column(print, QStringLiteral("RETAIL_PRINT"), QStringLiteral("TOTALQTY")), QStringList{"10"});
    EXPECT_EQ(Column(print, QStringLiteral("RETAILDETAIL_PRINT"), QStringLiteral("GOODSNAME")), QStringList{"可乐"});
    EXPECT_EQ(Column(print, QStringLiteral("RETAILPAYMENT_PRINT"), QStringLiteral("CARDRECEIVED")),
              QStringList{"0.0000"});

    const ROBinary shown = retail->GetRetailBill(id, nullptr);
    EXPECT_EQ(DatasetNames(shown),
              (QStringList{"BILL", "BILLDETAIL", "RETAILPAYMENT", "RETAILGOODS", "VIPCARD", "BILLPAYMENT"}));
    EXPECT_EQ(Column(shown, QStringLiteral("VIPCARD"), QStringLiteral("CODE_")), QStringList{"V0001"});
    EXPECT_EQ(Column(shown, QStringLiteral("RetailGoods"), QStringLiteral("GOODSCODE")), QStringList{"YL001"});
    EXPECT_EQ(Column(retail->GetRetailGoods(id), QStringLiteral("RetailGoods"), QStringLiteral("QTY")),
              QStringList{"10"});

    // The posted bill stays as it is: saved over, posted again.
    RetailBill again{id};
    again.lines = {{kCola, 1, 3.0}};
    // Post is false here, so the refusal comes from saving over a posted bill and not from posting
    // it a second time.
    EXPECT_TRUE(RemoteRefusal([&] { retail->SaveRetailBill(id, Deltas(again), false, code, 0); })
                    .contains(QStringLiteral("不能再进行保存操作")));
    EXPECT_TRUE(RemoteRefusal([&] { retail->PostRetailBill(id, code, 0); }).contains(QStringLiteral("不能重复审核")));
    // Still 230: neither refused call moved stock, although the first carried a delta for one more
    // cola.
    EXPECT_NEAR(StockOf(kCola).first, 230, 1e-9);
}

TEST_F(qzRetailService, TheCardEarnsByItsClasssRuleAndAReturnTakesItBack)
{
    const auto retail = Retail();
    struct Case
    {
        int canScore, scoreType;
        bool isReturn;
        // Each case sells or returns 5 * 3.00 + 5 * 2.00 = 25 yuan. An amount that is no multiple
        // of 10 is needed to tell whole steps (2 points) from proportion (2.5 points).
        double earned;
    } cases[] = {
        {1, 0, false, 2},    // 25 yuan: two whole 10s, one point each
        {1, 1, false, 2.5},  // in proportion
        {0, 0, false, 0},    // the class does not score
        {1, 0, true, -2},    // a return takes back what the sale gave
    };
    // Raised by 10 before each use, so the bills are 9260, 9270, 9280 and 9290.
    qint64 id = 9250;
    for (const Case &c : cases) {
        // The rule is changed before the bill is posted, because the points are worked out at
        // posting from the class as it then stands.
        db->Exec(QStringLiteral("UPDATE VIPCARDCLASS SET CANSCORE = ?, SCORETYPE = ? WHERE ID_ = 12201"),
                 {c.canScore, c.scoreType});
        RetailBill bill{id += 10};
        bill.lines = {{kCola, 5, 3.0}, {10711, 5, 2.0}};
        bill.cardId = kGoldCard;
        bill.isReturn = c.isReturn;
        // Read anew for each case, since the card keeps its points from one case to the next.
        const double before = Score(kGoldCard);
        retail->SaveRetailBill(bill.id, Deltas(bill), true, QStringLiteral("V%1").arg(bill.id), 0);
        EXPECT_NEAR(Score(kGoldCard) - before, c.earned, 1e-9) << bill.id;
        // A history row is written only when the score moves: one for a gain and one for the
        // return's -2, none for the class that does not score.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM VIPSCOREHISTORY WHERE BILLID = ?"), {bill.id}),
                  c.earned == 0 ? 0 : 1);
    }
}

TEST_F(qzRetailService, ABillWithoutCardOrOfAnUnknownIdReadsEmptyDatasets)
{
    const auto retail = Retail();
    RetailBill sale{9200};
    sale.lines = {{kCola, 1, 3.0}};
    // Saved without posting, so the bill stays at status 0 and an empty code is accepted.
    retail->SaveRetailBill(sale.id, Deltas(sale), false, QString(), 0);
    EXPECT_EQ(Status(sale.id), 0);
    const ROBinary shown = retail->GetRetailBill(sale.id, nullptr);
    EXPECT_EQ(TestSupport::ReadTable(shown, QStringLiteral("BILL"))->RecordCount(), 1);
    EXPECT_EQ(TestSupport::ReadTable(shown, QStringLiteral("VIPCARD"))->RecordCount(), 0);
    // An unknown id is not refused: the caller gets the same six datasets with no rows, and so
    // must look at the row count to learn that the bill does not exist.
    const ROBinary unknown = retail->GetRetailBill(123456789, nullptr);
    EXPECT_EQ(DatasetNames(unknown).size(), 6);
    for (const QString &name : DatasetNames(unknown))
        EXPECT_EQ(TestSupport::ReadTable(unknown, name)->RecordCount(), 0) << name.toStdString();
}

TEST_F(qzRetailService, AFailedPostingOrAPostingLockNotHadLeavesNothingOfTheSave)
{
    const auto retail = Retail();
    // Paid less than its money without a partner to owe the rest.
    RetailBill short_{9300};
    short_.lines = {{kCola, 10, 3.0}};
    // The lines come to 30, so 10 stays owing, and a debt needs a partner on the bill.
    short_.paid = 20;
    EXPECT_EQ(RemoteRefusal([&] { retail->SaveRetailBill(short_.id, Deltas(short_), true, QStringLiteral("X1"), 0); }),
              QStringLiteral("单据没有往来单位，不能挂账！"));
    // Saving and posting share one transaction: the rows written before the posting failed are
    // gone as well.
    EXPECT_EQ(RowsOfBill(short_.id), 0);

    // The posting lock held elsewhere: the call waits its 5 seconds, then
    // gives up with its deltas rolled back.
    RetailBill sale{9310};
    sale.lines = {{kCola, 1, 3.0}};
    // The test and the server share one set of locks, so holding this one here makes the server's
    // call wait as it would behind another cashier's posting.
    ServerLocks().Lock(sltRetailPost, QStringLiteral("held"), 1000);
    // Frees the lock even if an exception leaves the test early; otherwise later postings in this
    // process would find it held.
    auto release = qScopeGuard([] { ServerLocks().Unlock(sltRetailPost); });
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(RemoteRefusal([&] { retail->SaveRetailBill(sale.id, Deltas(sale), true, QStringLiteral("X2"), 0); }),
              QStringLiteral("系统忙，请稍后再试！"));
    // The limit sits 100 ms under the 5 seconds to allow for timer inaccuracy, while still showing
    // that the call waited and did not give up at once.
    EXPECT_GE(waited.elapsed(), 4900);
    EXPECT_EQ(RowsOfBill(sale.id), 0);
    // The guard is dismissed before the unlock by hand, so the lock is not released twice.
    release.dismiss();
    ServerLocks().Unlock(sltRetailPost);
    // The same id, rows and code go through now, which works only because the call that timed out
    // left none of them behind.
    retail->SaveRetailBill(sale.id, Deltas(sale), true, QStringLiteral("X2"), 0);
    EXPECT_EQ(Status(sale.id), 1);
}

TEST_F(qzRetailService, OnlyTheCallersOwnBillRowsAndAuditorAreTaken)
{
    const auto retail = Retail(kClerk, QStringLiteral("张三"));
    RetailBill sale{9400};
    sale.maker = kClerk;
    sale.lines = {{kCola, 1, 3.0}};
    // The last argument names user 0 as the one who posts, while 张三 is logged in. The whole call
    // is refused, so the bill is not saved either.
    EXPECT_EQ(RemoteRefusal([&] { retail->SaveRetailBill(sale.id, Deltas(sale), true, QStringLiteral("X"), 0); }),
              QStringLiteral("只能以当前登录的操作员审核零售单！"));
    EXPECT_EQ(RowsOfBill(sale.id), 0);
    // Without posting, the same 0 is no obstacle: the auditor is checked only when the bill is to
    // be posted.
    retail->SaveRetailBill(sale.id, Deltas(sale), false, QStringLiteral("X"), 0);
    EXPECT_EQ(RemoteRefusal([&] { retail->PostRetailBill(sale.id, QStringLiteral("X"), 0); }),
              QStringLiteral("只能以当前登录的操作员审核零售单！"));

    // A line of another bill named in the delta.
    Bill(9450, kSale, 0);
    Line(9451, 9450, kCola, 1);
    TDADelta lines = LineDelta();
    // The save is for bill 9400, but the row to delete belongs to 9450. The server has to compare
    // each row's bill with the one being saved, or a cashier could change another bill through his
    // own.
    lines.AddDelete({{"ID_", 9451}, {"BILL_ID", 9450}});
    EXPECT_TRUE(RemoteRefusal([&] { retail->SaveRetailBill(sale.id, TestSupport::DeltaStream({lines}), false, {}, 0); })
                    .contains(QStringLiteral("不属于此单据")));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BILLDETAIL WHERE ID_ = 9451")), 1);

    // Other bills are no retail sales to post, and UpdateData writes no
    // bill row.
    EXPECT_TRUE(RemoteRefusal([&] { retail->PostRetailBill(9450, QString(), kClerk); }).contains(QStringLiteral("零售")));
    TDADelta head(QStringLiteral("BILL"), {TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                                           TDAFieldDef(QStringLiteral("BILLSTATUS"), TDADataType::SmallInt)});
    // The first row holds the old values and the second the new. Let through, it would mark the
    // bill as posted without any stock or money moving.
    head.AddUpdate({{"ID_", 9450}, {"BILLSTATUS", 0}}, {{"ID_", 9450}, {"BILLSTATUS", 1}});
    EXPECT_EQ(RemoteRefusal([&] { retail->UpdateData(TestSupport::DeltaStream({head})); }),
              QStringLiteral("零售单据只能通过保存零售单保存！"));
    EXPECT_EQ(Status(9450), 0);

    // Posted as 张三 himself, the very draft refused above goes through.
    retail->PostRetailBill(sale.id, QStringLiteral("X"), kClerk);
    EXPECT_EQ(Status(sale.id), 1);
}

TEST_F(qzRetailService, HungUpBillsOfTodayArePickedUpAndPosted)
{
    // 张三's, at the terminal before the administrator took it over.
    RetailBill otherMaker{9520};
    otherMaker.lines = {{kCola, 1, 3.0}};
    otherMaker.status = 3;
    otherMaker.maker = kClerk;
    Retail(kClerk, QStringLiteral("张三"))->SaveRetailBill(otherMaker.id, Deltas(otherMaker), false, QString(), kClerk);

    // Opened only after 张三 has saved: once the administrator holds the terminal, a clerk's
    // registration there is refused.
    const auto retail = Retail();
    RetailBill today{9500};
    today.lines = {{kCola, 2, 3.0}};
    today.status = 3;
    RetailBill yesterday{9510};
    yesterday.lines = {{kCola, 1, 3.0}};
    yesterday.status = 3;
    for (const RetailBill &b : {today, yesterday})
        retail->SaveRetailBill(b.id, Deltas(b), false, QString(), 0);
    // The server dates a sale by its own clock: yesterday's made so here.
    db->Exec(QStringLiteral("UPDATE BILL SET BILLDATE = ? WHERE ID_ = ?"), {DaysAgo(1), yesterday.id});

    const ROBinary pickup = retail->GetBillToPickup(0, nullptr);
    EXPECT_EQ(DatasetNames(pickup), (QStringList{"RETAILBILLTOPICK", "RETAILDETAILTOPICK"}));
    // Three bills hang. 9520 drops out because 张三 made it and the call asks for user 0's, and 9510
    // because it is dated yesterday.
    EXPECT_EQ(Column(pickup, QStringLiteral("RetailBillToPick"), QStringLiteral("ID_")), QStringList{"9500"});
    EXPECT_EQ(Column(pickup, QStringLiteral("RetailBillToPick"), QStringLiteral("TOTALMONEY")),
              QStringList{"6.0000"});
    EXPECT_EQ(Column(pickup, QStringLiteral("RetailDetailToPick"), QStringLiteral("BILL_ID")), QStringList{"9500"});
    // Nothing is paid on a hung-up sale.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BILLPAYMENT WHERE BILL_ID = ?"), {today.id}), 0);

    // A hung-up bill is not posted as it is; picked up (a draft again) and
    // paid it is.
    EXPECT_EQ(RemoteRefusal([&] { retail->PostRetailBill(today.id, QStringLiteral("P1"), 0); }),
              QStringLiteral("挂单不能审核，请先取单！"));
    TDADelta head(QStringLiteral("Bill"), {TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                                           TDAFieldDef(QStringLiteral("BILLSTATUS"), TDADataType::SmallInt)});
    // Status 3 back to 0 is the pick-up. It travels with the payment in one save, and the deltas
    // are applied before the posting, which would refuse a bill still at 3.
    head.AddUpdate({{"ID_", today.id}, {"BILLSTATUS", 3}}, {{"ID_", today.id}, {"BILLSTATUS", 0}});
    TDADelta paid(QStringLiteral("BillPayment"), {TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                                                  TDAFieldDef(QStringLiteral("BILL_ID"), TDADataType::LargeInt),
                                                  TDAFieldDef(QStringLiteral("PAYMENTTYPE_ID"), TDADataType::LargeInt),
                                                  TDAFieldDef(QStringLiteral("MONEY"), TDADataType::Float)});
    // Pays the full 2 * 3.00 = 6, so nothing is left owing on a bill that has no partner.
    paid.AddInsert({{"ID_", 9509}, {"BILL_ID", today.id}, {"PAYMENTTYPE_ID", kCash}, {"MONEY", 6}});
    retail->SaveRetailBill(today.id, TestSupport::DeltaStream({head, paid}), true, QStringLiteral("P1"), 0);
    EXPECT_EQ(Status(today.id), 1);
    // 240 less the 2 colas posted. The bills 9510 and 9520, still hanging with one cola each, have
    // taken nothing from stock.
    EXPECT_NEAR(StockOf(kCola).first, 238, 1e-9);
    EXPECT_EQ(TestSupport::ReadTable(retail->GetBillToPickup(0, nullptr), QStringLiteral("RetailBillToPick"))
                  ->RecordCount(),
              0);
}

TEST_F(qzRetailService, SteppingThroughRetailBills)
{
    // 9601 sale (admin), 9602 return (admin), 9603 sale (张三), 9604 sale
    // (admin), 9605 a wholesale bill: never stepped on.
    Bill(9601, 1670, 1);
    // The statuses differ on purpose: stepping goes by kind and maker, and a draft or a hung-up
    // bill is stepped on like a posted one.
    Bill(9602, 1671, 0);
    Bill(9603, 1670, 3);
    Bill(9604, 1670, 2);
    Bill(9605, kSale, 1);
    db->Exec(QStringLiteral("UPDATE BILL SET BILLMAKER_ID = 10101 WHERE ID_ = 9603"));
    const auto retail = Retail();
    struct Case
    {
        qint64 from;
        bool viewOthers, returns, next;
        qint64 expected;
    } cases[] = {
        {9601, true, true, true, 9602},   {9601, true, false, true, 9603},  {9601, false, false, true, 9604},
        {9601, false, true, true, 9602},  {9604, true, true, true, -1},     {9604, true, true, false, 9603},
        {9604, false, true, false, 9602}, {9604, false, false, false, 9601}, {9601, true, true, false, -1},
        {9999999, true, true, false, 9604}, {0, true, true, true, 9601},
    };
    for (const Case &c : cases) {
        const qint64 got = c.next ? retail->GetNextBillId(c.from, c.viewOthers, c.returns)
                                  : retail->GetPrevBillId(c.from, c.viewOthers, c.returns);
        EXPECT_EQ(got, c.expected) << c.from << (c.next ? " next" : " prev") << " others " << c.viewOthers
                                   << " returns " << c.returns;
    }
}

TEST_F(qzRetailService, ClearingHungUpBillsTakesOnlyThisTerminalsRecentOnesWithAllTheirRows)
{
    db->Exec(QStringLiteral("INSERT INTO POS (ID_, NAME_, CODE_, SHOP_ID) VALUES (10402, '收银台二', '02', 2)"));
    struct Row
    {
        qint64 id;
        qint64 type;
        int status;
        qint64 pos;
        int daysOld;
        bool cleared;
    } rows[] = {
        {9701, 1670, 3, kPos, 0, true},    {9702, 1670, 3, kPos, 29, true},  {9703, 1670, 3, 10402, 0, false},
        {9704, 1670, 3, kPos, 31, false},  {9705, 1670, 0, kPos, 0, false},  {9706, 1670, 1, kPos, 0, false},
        {9707, 1671, 3, kPos, 0, false},
    };
    for (const Row &r : rows) {
        // One moment fills the created, modified and bill dates alike, so the outcome does not
        // depend on which of them the clearing goes by.
        const QDateTime made = QDateTime::currentDateTime().addDays(-r.daysOld);
        db->Exec(QStringLiteral("INSERT INTO BILL (ID_, CD_, MD_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, POSID, "
                                "BILLMAKER_ID) VALUES (?, ?, ?, ?, ?, 2, ?, ?, 0)"),
                 {r.id, made, made, made, r.type, r.status, r.pos});
        db->Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, CD_, BILL_ID, GOODS_ID, QTY) VALUES (?, ?, ?, 10701, 1)"),
                 {r.id * 10 + 1, made, r.id});
        db->Exec(QStringLiteral("INSERT INTO BILLPAYMENT (ID_, BILL_ID, PAYMENTTYPE_ID, MONEY) VALUES (?, ?, 3001, 3)"),
                 {r.id * 10 + 2, r.id});
        db->Exec(QStringLiteral("INSERT INTO RETAILPAYMENT (ID_, BILL_ID, TOTALMONEY) VALUES (?, ?, 3)"),
                 {r.id * 10 + 3, r.id});
        db->Exec(QStringLiteral("INSERT INTO SEQUENCEDETAIL (ID_, BILLID, GOODSID, SEQUENCECODE) VALUES (?, ?, 10701, 'S')"),
                 {r.id * 10 + 4, r.id});
    }
    Retail()->ClearHangUpBill(kPos);
    // Five is one row in each table filled above: the bill, its line, its two kinds of payment and
    // its serial number. Zero therefore shows that no child row was left behind.
    for (const Row &r : rows)
        EXPECT_EQ(RowsOfBill(r.id), r.cleared ? 0 : 5) << r.id;
}

TEST_F(qzRetailService, TerminalsGoOnAndOffLineAndEverySessionHearsIt)
{
    db->Exec(QStringLiteral("INSERT INTO POS (ID_, NAME_, CODE_, SHOP_ID) VALUES (10402, '收银台二', '02', 2)"));
    const auto first = Cashier(kClerk, QStringLiteral("张三"));
    const auto second = Cashier(0, QStringLiteral("超级用户"));
    // The watcher registers no terminal itself, so what it hears shows that changes reach sessions
    // that took no part in them.
    const auto watcher = Cashier(0);
    // Both ways of writing an empty XML element are accepted, as they mean the same.
    const QString empty = watcher->retail->GetOnlinePosList();
    EXPECT_TRUE(empty.contains(QStringLiteral("<PosList/>")) || empty.contains(QStringLiteral("<PosList></PosList>")))
        << empty.toStdString();
    EXPECT_FALSE(empty.contains(QStringLiteral("TqzOnlinePos")));

    // Two sessions on one terminal: the administrator takes it over, and
    // holds it; another user neither takes it back nor ends it.
    first->retail->RegisterPos(kPos);
    second->retail->RegisterPos(kPos);
    // Each entry reads event, terminal, user. A takeover is told as a second enter, with no leave
    // for the user who was displaced.
    EXPECT_EQ(watcher->PosChanges(), (QStringList{"enter:10401:10101", "enter:10401:0"}));
    EXPECT_EQ(RemoteRefusal([&] { first->retail->RegisterPos(kPos); }),
              QStringLiteral("该POS机已由“超级用户”登记使用，不能再登记！"));
    EXPECT_EQ(RemoteRefusal([&] { first->retail->UnregisterPos(kPos); }),
              QStringLiteral("该POS机由“超级用户”登记使用，只有他本人或系统管理员才能注销！"));
    // Reading the changes also empties the list, so this covers only the two refused calls: a
    // refusal is not announced.
    EXPECT_TRUE(watcher->PosChanges().isEmpty());
    QString user = QStringLiteral("unchanged");
    EXPECT_TRUE(watcher->retail->IsPosRegistered(kPos, user));
    EXPECT_EQ(user, QStringLiteral("超级用户"));
    // Still one entry after two registrations: the takeover replaces the holder and does not add a
    // second one.
    EXPECT_EQ(watcher->retail->GetOnlinePosList().count(QStringLiteral("<TqzOnlinePos>")), 1);

    // One session on two terminals: leaving one keeps the other.
    first->retail->RegisterPos(10402);
    first->retail->UnregisterPos(10402);
    EXPECT_EQ(watcher->PosChanges(), (QStringList{"enter:10402:10101", "leave:10402:10101"}));
    EXPECT_TRUE(watcher->retail->IsPosRegistered(kPos, user));
    user = QStringLiteral("unchanged");
    // For a free terminal the answer is false and the name is left as the caller set it, so it may
    // be read only after true.
    EXPECT_FALSE(watcher->retail->IsPosRegistered(10402, user));
    EXPECT_EQ(user, QStringLiteral("unchanged"));

    // Unknown terminals: refused to register, nothing to unregister.
    EXPECT_EQ(RemoteRefusal([&] { first->retail->RegisterPos(999); }),
              QStringLiteral("零售配置不正确，指定的POS机不存在！请先配置后再处理零售单据！"));
    // Unlike registering, this neither throws nor announces anything.
    first->retail->UnregisterPos(999);
    EXPECT_TRUE(watcher->PosChanges().isEmpty());
}

TEST_F(qzRetailService, CardsAndPrices)
{
    const auto retail = Retail();
    // Found while valid, not once its day has passed.
    EXPECT_EQ(Column(retail->GetVipDataByCode(QStringLiteral("V0001")), QStringLiteral("VIPCARD"),
                     QStringLiteral("NAME_")),
              QStringList{"王小红"});
    // Ending yesterday makes the card invalid; the answer is then an empty dataset and not a
    // refusal.
    db->Exec(QStringLiteral("UPDATE VIPCARD SET VALIDITYDATE = ? WHERE ID_ = 12301"), {DaysAgo(1)});
    EXPECT_EQ(TestSupport::ReadTable(retail->GetVipDataByCode(QStringLiteral("V0001")), QStringLiteral("VIPCARD"))
                  ->RecordCount(),
              0);
    // Midnight at the start of today has already passed, yet the card is still found: validity
    // goes by day, and the last day counts in full.
    db->Exec(QStringLiteral("UPDATE VIPCARD SET VALIDITYDATE = ? WHERE ID_ = 12301"),
             {QDateTime(QDate::currentDate(), QTime(0, 0))});
    EXPECT_EQ(TestSupport::ReadTable(retail->GetVipDataByCode(QStringLiteral("V0001")), QStringLiteral("VIPCARD"))
                  ->RecordCount(),
              1);

    EXPECT_FALSE(retail->IsVIPUsed(kGoldCard));
    // A draft at status 0 is enough to make the card count as used; the bill need not be posted.
    db->Exec(QStringLiteral("INSERT INTO BILL (ID_, BILLTYPE_ID, BILLSTATUS, CARD_ID) VALUES (9801, 1670, 0, 12301)"));
    EXPECT_TRUE(retail->IsVIPUsed(kGoldCard));

    // Odd starting values, so the checks after the failed call can tell that it left all three
    // outputs alone.
    ROCurrency retailPrice = ROCurrency::fromRaw(11), vipPrice = ROCurrency::fromRaw(22);
    double rate = 33;
    EXPECT_FALSE(retail->GetVIPPrice(999999, kGoldCard, retailPrice, vipPrice, rate));
    EXPECT_EQ(retailPrice.value, 11);
    EXPECT_EQ(vipPrice.value, 22);
    EXPECT_EQ(rate, 33);
    EXPECT_TRUE(retail->GetVIPPrice(kCola, kGoldCard, retailPrice, vipPrice, rate));
    // A currency's raw value counts ten-thousandths: 30000 is 3.00 and 28000 is 2.80. The rate is
    // a plain percentage, 95.
    EXPECT_EQ(retailPrice.value, 30000);
    EXPECT_EQ(vipPrice.value, 28000);
    EXPECT_EQ(rate, 95);
}

TEST_F(qzRetailService, ThePriceTheSaleTakesIsTheLowestThatApplies)
{
    const auto retail = Retail();
    const auto price = [&](qint64 card) {
        ROCurrency retailPrice, vipPrice, promotionPrice;
        double rate = 0;
        // Starts at a type the checks never expect, so an output the server did not fill would
        // show up in the text.
        qint32 type = -1;
        retail->GetRetailPriceInfo(kMainStore, kCola, card, retailPrice, vipPrice, promotionPrice, rate, type);
        return QStringLiteral("%1 %2 %3 %4 %5")
            .arg(double(retailPrice.value) / 10000)
            .arg(double(vipPrice.value) / 10000)
            .arg(double(promotionPrice.value) / 10000)
            .arg(rate)
            .arg(type);
    };
    // Card -1 stands for no card. The VIP price is still reported, but the rate stays 100 and type
    // 0 means that the retail price applies.
    EXPECT_EQ(price(-1), QStringLiteral("3 2.8 0 100 0"));
    // The card's 95 percent gives 3 * 0.95 = 2.85, which is more than the VIP price of 2.80, so
    // type 1, the VIP price, wins.
    EXPECT_EQ(price(kGoldCard), QStringLiteral("3 2.8 0 95 1"));
    db->Exec(QStringLiteral("UPDATE VIPCARDCLASS SET DISCOUNTRATE = 80 WHERE ID_ = 12201"));
    // At 80 percent the discount gives 3 * 0.80 = 2.40, now below 2.80, so the type turns to 2,
    // the discounted price.
    EXPECT_EQ(price(kGoldCard), QStringLiteral("3 2.8 0 80 2"));
    // A retail promotion of today, in the shared rule's terms.
    db->Exec(QStringLiteral("INSERT INTO PROMOTION (ID_, NAME_, PROMOTIONTYPE, SHOPID, BEGINDATE, ENDDATE, DATEKIND, FLAG) "
                            "VALUES (9901, '周末特价', 1, 2, ?, ?, 0, 1)"),
             {DaysAgo(1), QDateTime(QDate::currentDate().addDays(1), QTime(0, 0))});
    db->Exec(QStringLiteral("INSERT INTO PROMOTIONWITHGOODS (ID_, PROMOTIONID, GOODSID, PRICE, DISCOUNT, VIPONLY) "
                            "VALUES (9902, 9901, 10701, 2.2, 0, 0)"));
    // The promotion is not for VIPs only, so it reaches a sale without a card: 2.20 beats 3.00 and
    // the type is 3.
    EXPECT_EQ(price(-1), QStringLiteral("3 2.8 2.2 100 3"));
    // A store house outside the promotion's list does not get it.
    db->Exec(QStringLiteral("INSERT INTO PROMOTIONWITHSTOREHOUSE (ID_, PROMOTIONID, STOREHOUSEID) VALUES (9903, 9901, 10302)"));
    // Without any listed store house the promotion reached the main store; a single row naming
    // another one shuts it out. The promotion price falls back to 0, which means none and is not
    // compared as a lowest price.
    EXPECT_EQ(price(-1), QStringLiteral("3 2.8 0 100 0"));
}

} // namespace
