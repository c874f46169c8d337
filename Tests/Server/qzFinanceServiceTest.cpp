// The finance service over 127.0.0.1, each test on a copy of the demo
// profile: a receipt saved, assigned and posted through the bill service
// settling two sales, the balances before a date, the candidate lists of
// the assignment grid, credences, remains, month closings and the initial
// amounts with their notices.

#include "BaseInfoClient.h"
#include "BillFixture.h"

#include "RemoteRefusal.h"

#include <QtCore/QRegularExpression>

namespace {

constexpr qint64 kReceipt = 1663;
constexpr qint64 kCashAccount = 2001;   // 1001
constexpr qint64 kOtherVendor = 10802;

class qzFinanceService : public BillFixture
{
protected:
    void SetUp() override
    {
        BillFixture::SetUp();
        bills = LogIn();
        finance = Finance();
        checkBooks = true;
    }

    std::shared_ptr<IqzFinanceService> Finance(qint64 userId = 0, const QString &userName = QStringLiteral("超级用户"))
    {
        const QUuid client = QUuid::createUuid();
        LogIn(client, userId, userName);
        return CoqzFinanceService::Create(std::make_shared<TROBinMessage>(), ServerTest::NewChannel(client));
    }

    // Posts the bill, or red-words it into a copy under an id the server
    // gave the session; answers the refusal, empty when done.
    QString Post(qint64 id, bool redWord = false)
    {
        const auto info = PostInfo(id, 0, redWord, redWord ? IssuedId(*bills) : 0);
        try {
            bills->PostBill(info.get());
        } catch (const EROServerException &e) {
            return e.Message();
        }
        return QString();
    }
    // A sale of the customer, posted on credit.
    void Sale(qint64 id, double money, const QVariant &operatorId = QVariant())
    {
        bills->SaveBillData(id, NewBillDeltas(id, kSale, DaysAgo(0), kCustomer, {{kCola, money / 10, 10, -1}}), true);
        db->Exec(QStringLiteral("UPDATE BILL SET OPERATOR_ID = ? WHERE ID_ = ?"), {operatorId, id});
        ASSERT_EQ(Post(id), QString());
    }
    // A receipt of the customer's money in cash, saved as the bill form
    // saves it.
    void SaveReceipt(qint64 id, double money, qint64 type = kReceipt)
    {
        using F = TDAFieldDef;
        using T = TDADataType;
        TDADelta header = BillDelta();
        header.AddInsert({{"ID_", id}, {"BILLDATE", DaysAgo(0)}, {"BILLTYPE_ID", type}, {"SRCSHOP_ID", 2},
                          {"PARTNER_ID", kCustomer}, {"BILLSTATUS", 0}, {"BILLMAKER_ID", 0}, {"TOTALMONEY", money}});
        TDADelta payment(QStringLiteral("BillPayment"),
                         {F(QStringLiteral("ID_"), T::LargeInt), F(QStringLiteral("BILL_ID"), T::LargeInt),
                          F(QStringLiteral("PAYMENTTYPE_ID"), T::LargeInt), F(QStringLiteral("MONEY"), T::Float)});
        payment.AddInsert({{"ID_", id + 1}, {"BILL_ID", id}, {"PAYMENTTYPE_ID", kCash}, {"MONEY", money}});
        bills->SaveBillData(id, TestSupport::DeltaStream({header, payment}), true);
    }
    // Assignment rows of a settlement, stored through the finance service
    // as the assignment grid stores them.
    void Assign(qint64 settlement, const QList<std::pair<qint64, double>> &rows, qint64 firstId)
    {
        using F = TDAFieldDef;
        using T = TDADataType;
        TDADelta delta(QStringLiteral("BILLASSIGN"),
                       {F(QStringLiteral("ID_"), T::LargeInt), F(QStringLiteral("BILLID"), T::LargeInt),
                        F(QStringLiteral("REFBILLID"), T::LargeInt), F(QStringLiteral("SHOP_ID"), T::LargeInt),
                        F(QStringLiteral("MONEY"), T::Float), F(QStringLiteral("AUDITED"), T::SmallInt),
                        F(QStringLiteral("ISREDWORD"), T::SmallInt)});
        for (const auto &[bill, money] : rows)
            delta.AddInsert({{"ID_", firstId++}, {"BILLID", settlement}, {"REFBILLID", bill}, {"SHOP_ID", 2},
                             {"MONEY", money}, {"AUDITED", 0}, {"ISREDWORD", 0}});
        finance->UpdateData(TestSupport::DeltaStream({delta}));
    }
    double Left(qint64 bill)
    {
        return Value(QStringLiteral("SELECT LEFTMONEY FROM BILL WHERE ID_ = ?"), {bill}).toDouble();
    }
    std::pair<double, double> Premain(const QDateTime &before, qint64 partner, qint64 employee)
    {
        const auto answer = finance->GetPartnerAccountPremain(RODateTime::fromDateTime(before), partner, employee, 2);
        return {answer->Recieve.toDouble(), answer->Pay.toDouble()};
    }
    static QDateTime Today(int hour = 23) { return QDateTime(QDate::currentDate(), QTime(hour, 59)); }

    // A bill of the shop for the candidate lists, posted, with its money
    // still open.
    void OpenBill(qint64 id, qint64 type, const QVariant &partner = kCustomer, double money = 100)
    {
        db->Exec(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, "
                                "PARTNER_ID, TOTALMONEY, LEFTMONEY, CURMONEY) VALUES (?, ?, ?, ?, 2, 1, ?, ?, ?, 0)"),
                 {id, QStringLiteral("B%1").arg(id), DaysAgo(1), type, partner, money, money});
    }
    void AssignmentRow(qint64 id, qint64 settlement, qint64 bill, double money, int audited, int redWord)
    {
        db->Exec(QStringLiteral("INSERT INTO BILLASSIGN (ID_, BILLID, REFBILLID, SHOP_ID, MONEY, AUDITED, ISREDWORD) "
                                "VALUES (?, ?, ?, 2, ?, ?, ?)"),
                 {id, settlement, bill, money, audited, redWord});
    }
    QStringList Offered(qint64 partner, const QString &code, qint64 current)
    {
        return Column(finance->GetBillForAssign(partner, 2, code, current), QStringLiteral("BillForAssign"),
                      QStringLiteral("REFBILLID"));
    }

    std::shared_ptr<IqzBillService> bills;
    std::shared_ptr<IqzFinanceService> finance;
};

// Before the opening 散客 owed 80 and the other vendor was owed 40 (1131
// opens at 80). 东方便利店 buys for 300 and 200 on credit and pays 350,
// assigned 300 and 50: the two sales keep 0 and 150 open, its receivable
// stands at 150 and 1131 at 80 + 150, the cash 350 more; the red word of
// the receipt gives it all back.
TEST_F(qzFinanceService, AReceiptSettlesTheSalesItIsAssignedToAndItsRedWordOpensThemAgain)
{
    SetBusinessOpened(false);
    finance->SaveIniPartnerAccount(kWalkIn, 80, 0);
    finance->SaveIniPartnerAccount(kOtherVendor, 0, 40);
    SetBusinessOpened(true);

    const double cash = Remain(QStringLiteral("1001"));
    Sale(61001, 300, kClerk);
    Sale(61011, 200);
    ASSERT_NEAR(Receivable(kCustomer), 500, 1e-9);

    // The assignment grid offers both sales to the new receipt.
    SaveReceipt(61101, 350);
    EXPECT_EQ(Offered(kCustomer, QStringLiteral("1131"), 61101),
              (QStringList{QStringLiteral("61001"), QStringLiteral("61011")}));
    Assign(61101, {{61001, 300}, {61011, 50}}, 61111);
    ASSERT_EQ(Post(61101), QString());

    EXPECT_NEAR(Left(61001), 0, 1e-9);
    EXPECT_NEAR(Left(61011), 150, 1e-9);
    EXPECT_NEAR(Receivable(kCustomer), 150, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("1131")), 230, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("1001")) - cash, 350, 1e-9);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BILLASSIGN WHERE BILLID = 61101 AND AUDITED = 1")), 2);
    const ROBinary assigned = finance->GetAssignedBill(61101);
    EXPECT_EQ(Column(assigned, QStringLiteral("BILLASSIGN"), QStringLiteral("REFBILLID")).size(), 2);

    // The fully settled sale is offered only to the receipt that settled it.
    EXPECT_EQ(Offered(kCustomer, QStringLiteral("1131"), 61201), QStringList{QStringLiteral("61011")});
    EXPECT_EQ(Offered(kCustomer, QStringLiteral("1131"), 61101),
              (QStringList{QStringLiteral("61001"), QStringLiteral("61011")}));
    EXPECT_DOUBLE_EQ(finance->GetOtherBillPayMoney(61011, 61201), 50);
    EXPECT_DOUBLE_EQ(finance->GetOtherBillPayMoney(61011, 61101), 0);

    // The receivable before a day, from the credences of posted bills.
    EXPECT_EQ(Premain(Today(), kCustomer, 0), std::make_pair(0.0, 0.0));
    EXPECT_EQ(Premain(Today().addDays(1), kCustomer, 0), std::make_pair(150.0, 0.0));
    EXPECT_EQ(Premain(Today(), -1, 0), std::make_pair(80.0, 40.0));
    EXPECT_EQ(Premain(Today().addDays(1), -1, 0), std::make_pair(230.0, 40.0));
    EXPECT_EQ(Premain(Today().addDays(1), -1, kClerk), std::make_pair(300.0, 0.0));
    EXPECT_EQ(Premain(Today().addDays(1), kWalkIn, kClerk), std::make_pair(80.0, 0.0));

    // The red word of the receipt.
    ASSERT_EQ(Post(61101, true), QString());
    EXPECT_NEAR(Left(61001), 300, 1e-9);
    EXPECT_NEAR(Left(61011), 200, 1e-9);
    EXPECT_NEAR(Receivable(kCustomer), 500, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("1001")) - cash, 0, 1e-9);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BILLASSIGN WHERE BILLID = 61101 AND AUDITED = 1")), 0);
    EXPECT_EQ(Premain(Today().addDays(1), kCustomer, 0), std::make_pair(500.0, 0.0));
}

// A settlement may not settle more than a bill has open, nor assign more
// than its own money, nor carry money its payments do not hold.
TEST_F(qzFinanceService, PostingRefusesAssignmentsBeyondWhatIsOpenOrPaid)
{
    Sale(62001, 300);
    SaveReceipt(62101, 350);
    Assign(62101, {{62001, 320}}, 62111);
    EXPECT_NE(Post(62101).indexOf(QStringLiteral("超过了未结算金额")), -1);
    EXPECT_NEAR(Left(62001), 300, 1e-9);
    EXPECT_EQ(Status(62101), 0);

    SaveReceipt(62201, 100);
    Assign(62201, {{62001, 150}}, 62211);
    EXPECT_NE(Post(62201).indexOf(QStringLiteral("超过了本单金额")), -1);

    SaveReceipt(62301, 100);
    db->Exec(QStringLiteral("UPDATE BILL SET TOTALMONEY = 120 WHERE ID_ = 62301"));
    EXPECT_NE(Post(62301).indexOf(QStringLiteral("不一致")), -1);
    EXPECT_NEAR(Receivable(kCustomer), 300, 1e-9);
}

// The candidate lists: the type lists chosen by exactly "1131", fully
// assigned bills, which assignment rows reduce the offer, the sign of
// returns and the money other settlements paid.
TEST_F(qzFinanceService, TheCandidateListsOfferTheOpenBillsOfTheSettlementsSide)
{
    const QList<qint64> receivable = {109, 110, 1670, 1672, 1693, 1688, 1678, 131, 120};
    const QList<qint64> payable = {41, 107, 1692, 1684, 116, 118};
    QStringList receivableIds, payableIds;
    qint64 id = 63000;
    for (qint64 type : receivable) {
        OpenBill(++id, type);
        receivableIds << QString::number(id);
    }
    for (qint64 type : payable) {
        OpenBill(++id, type);
        payableIds << QString::number(id);
    }
    OpenBill(63100, 1667);                  // a transfer: never offered
    OpenBill(63101, 109, kWalkIn);          // another partner's
    db->Exec(QStringLiteral("UPDATE BILL SET BILLSTATUS = 0 WHERE ID_ = 63001")); // a draft
    receivableIds.removeOne(QStringLiteral("63001"));

    QStringList offered = Offered(kCustomer, QStringLiteral("1131"), 1);
    offered.sort();
    EXPECT_EQ(offered, receivableIds);
    for (const QString &code : {QStringLiteral("2121"), QStringLiteral("1131 "), QStringLiteral("113")}) {
        offered = Offered(kCustomer, code, 1);
        offered.sort();
        EXPECT_EQ(offered, payableIds) << code.toStdString();
    }

    // 63002 (a sale return) and 63011 (a purchase return) count negative.
    const auto sales = TestSupport::ReadTable(finance->GetBillForAssign(kCustomer, 2, QStringLiteral("1131"), 1),
                                              QStringLiteral("BillForAssign"));
    const auto purchases = TestSupport::ReadTable(finance->GetBillForAssign(kCustomer, 2, QStringLiteral("2121"), 1),
                                                  QStringLiteral("BillForAssign"));
    const auto money = [](TDADataTable &table, const QString &bill) {
        for (table.First(); !table.Eof(); table.Next())
            if (table.FieldByName(QStringLiteral("REFBILLID")).AsString() == bill)
                return table.FieldByName(QStringLiteral("REFBILLMONEY")).AsFloat();
        return 0.0;
    };
    EXPECT_DOUBLE_EQ(money(*sales, QStringLiteral("63002")), -100);
    EXPECT_DOUBLE_EQ(money(*sales, QStringLiteral("63003")), 100);
    EXPECT_DOUBLE_EQ(money(*purchases, QStringLiteral("63011")), -100);

    // 63003 fully assigned by a posted settlement: gone, except for that
    // settlement; rows not posted, or of a red-worded bill, reduce nothing.
    AssignmentRow(63201, 500, 63003, 100, 1, 0);
    AssignmentRow(63202, 501, 63004, 100, 0, 0);
    AssignmentRow(63203, 502, 63006, 100, 1, 1);
    offered = Offered(kCustomer, QStringLiteral("1131"), 1);
    EXPECT_FALSE(offered.contains(QStringLiteral("63003")));
    EXPECT_TRUE(offered.contains(QStringLiteral("63004")));
    EXPECT_TRUE(offered.contains(QStringLiteral("63006")));
    EXPECT_TRUE(Offered(kCustomer, QStringLiteral("1131"), 500).contains(QStringLiteral("63003")));
    // Unless it was assigned to the settlement asking, whatever its state.
    AssignmentRow(63204, 503, 63001, 10, 0, 0);
    EXPECT_TRUE(Offered(kCustomer, QStringLiteral("1131"), 503).contains(QStringLiteral("63001")));

    // What other settlements paid: every posted row, red-worded or not,
    // and the money paid on the bill itself (negative for returns).
    EXPECT_DOUBLE_EQ(finance->GetOtherBillPayMoney(63006, 1), 100);
    EXPECT_DOUBLE_EQ(finance->GetOtherBillPayMoney(63004, 1), 0);
    db->Exec(QStringLiteral("UPDATE BILL SET CURMONEY = 30 WHERE ID_ IN (63004, 63002)"));
    EXPECT_DOUBLE_EQ(finance->GetOtherBillPayMoney(63004, 1), 30);
    EXPECT_DOUBLE_EQ(finance->GetOtherBillPayMoney(63002, 1), -30);
    EXPECT_DOUBLE_EQ(finance->GetOtherBillPayMoney(99999999, 1), 0);
    EXPECT_DOUBLE_EQ(finance->GetOtherMaterialFlowBillPayMoney(63005, 1), 0);
}

// A sale whose freight money the logistics company collects leaves it open
// for the company; a logistics receipt assigned to it settles it, and its
// red word opens it again.
TEST_F(qzFinanceService, ALogisticsReceiptSettlesTheFreightMoneyOfASale)
{
    const auto premain = [&] {
        return finance->GetMaterialFlowAccountPremain(RODateTime::fromDateTime(Today(0).addDays(1)), kCarrier, 2)
            ->Recieve.toDouble();
    };
    const auto carrierRecieve = [&] {
        return Value(QStringLiteral("SELECT RECIEVE FROM MATERIALFLOWFINACIAL WHERE MATERIALFLOWCOMPANY_ID = ? "
                                    "AND SHOP_ID = 2"),
                     {kCarrier})
            .toDouble();
    };
    const auto freightLeft = [&] {
        return Value(QStringLiteral("SELECT LEFTMATERIALFLOWMONEY FROM BILL WHERE ID_ = 66001")).toDouble();
    };
    bills->SaveBillData(66001, NewBillDeltas(66001, kSale, DaysAgo(0), kCustomer, {{kCola, 10, 10, -1}}), true);
    db->Exec(QStringLiteral("UPDATE BILL SET MATERIALFLOWMONEY = 20, MATERIALFLOWCOMPANY_ID = ? WHERE ID_ = 66001"),
             {kCarrier});
    ASSERT_EQ(Post(66001), QString());
    EXPECT_NEAR(freightLeft(), 20, 1e-9);
    EXPECT_NEAR(carrierRecieve(), 20, 1e-9);
    EXPECT_NEAR(premain(), 20, 1e-9);
    EXPECT_EQ(Column(finance->GetMaterialFlowBillForAssign(kCustomer, kCarrier, 2, QStringLiteral("1131"), 1),
                     QStringLiteral("MaterialFlowBillForAssign"), QStringLiteral("REFBILLID")),
              QStringList{QStringLiteral("66001")});
    EXPECT_TRUE(Column(finance->GetMaterialFlowBillForAssign(kCustomer, kCarrier, 2, QStringLiteral("2121"), 1),
                       QStringLiteral("MaterialFlowBillForAssign"), QStringLiteral("REFBILLID"))
                    .isEmpty());

    SaveReceipt(66101, 20, kFreightReceipt);
    db->Exec(QStringLiteral("UPDATE BILL SET MATERIALFLOWCOMPANY_ID = ? WHERE ID_ = 66101"), {kCarrier});
    db->Exec(QStringLiteral("INSERT INTO MATERIALFLOWBILLASSIGN (ID_, BILLID, REFBILLID, SHOP_ID, MONEY, AUDITED, "
                            "ISREDWORD) VALUES (66111, 66101, 66001, 2, 20, 0, 0)"));
    ASSERT_EQ(Post(66101), QString());
    EXPECT_NEAR(freightLeft(), 0, 1e-9);
    EXPECT_NEAR(carrierRecieve(), 0, 1e-9);
    EXPECT_NEAR(premain(), 0, 1e-9);
    EXPECT_DOUBLE_EQ(finance->GetOtherMaterialFlowBillPayMoney(66001, 1), 20);
    EXPECT_DOUBLE_EQ(finance->GetOtherMaterialFlowBillPayMoney(66001, 66101), 0);
    EXPECT_EQ(Column(finance->GetAssignedMaterialFlowBill(66101), QStringLiteral("MaterialFlowBillAssign"),
                     QStringLiteral("ASSIGNALL")),
              QStringList{QStringLiteral("0")});

    ASSERT_EQ(Post(66101, true), QString());
    EXPECT_NEAR(freightLeft(), 20, 1e-9);
    EXPECT_NEAR(carrierRecieve(), 20, 1e-9);
    EXPECT_NEAR(premain(), 20, 1e-9);
}

// Credences of one day, the remain before a day in either direction, an
// account's field now and in a closed month.
TEST_F(qzFinanceService, CredencesRemainsAndAccountFields)
{
    Sale(64001, 300);
    SaveReceipt(64101, 120);
    ASSERT_EQ(Post(64101), QString());

    const RODateTime today = RODateTime::fromDateTime(Today(8));
    const ROBinary lines = finance->GetCredenceData(kCashAccount, today, today);
    EXPECT_EQ(Column(lines, QStringLiteral("Credences"), QStringLiteral("BILL_ID")), QStringList{QStringLiteral("64101")});
    const RODateTime yesterday = RODateTime::fromDateTime(Today().addDays(-1));
    EXPECT_TRUE(Column(finance->GetCredenceData(kCashAccount, yesterday, yesterday), QStringLiteral("Credences"),
                       QStringLiteral("ID_"))
                    .isEmpty());

    db->Exec(QStringLiteral("UPDATE ACCOUNT SET INIREMAIN = 1000.00004 WHERE ID_ = ?"), {kCashAccount});
    const RODateTime tomorrow = RODateTime::fromDateTime(Today(0).addDays(1));
    EXPECT_EQ(finance->GetPreRemain(kCashAccount, tomorrow, 1).toString(), QStringLiteral("1120.0000"));
    EXPECT_EQ(finance->GetPreRemain(kCashAccount, tomorrow, -1).toString(), QStringLiteral("880.0000"));
    EXPECT_EQ(finance->GetPreRemain(kCashAccount, today, 1).toString(), QStringLiteral("1000.0000"));

    db->Exec(QStringLiteral("UPDATE ACCOUNT SET DEBIT = 120.00006 WHERE ID_ = ?"), {kCashAccount});
    EXPECT_EQ(finance->GetAccountFieldValue(QStringLiteral("DEBIT"), QStringLiteral("1001"), 0, 2).toString(),
              QStringLiteral("120.0001"));
    EXPECT_EQ(finance->GetAccountFieldValue(QStringLiteral("debit"), QStringLiteral("9999"), 0, 2).toString(),
              QStringLiteral("0.0000"));
    db->Exec(QStringLiteral("INSERT INTO MONTHBALANCEHISTORY (ID_, NAME_, MOTION, SHOPID) VALUES (64500, 'M', 0, 2)"));
    db->Exec(QStringLiteral("INSERT INTO MONTHBALANCE (ID_, HISTORYID, NAME_, CODE_, SHOP_ID, DEBIT) "
                            "VALUES (2001, 64500, '现金', '1001', 2, 77.5)"));
    EXPECT_EQ(finance->GetAccountFieldValue(QStringLiteral("DEBIT"), QStringLiteral("1001"), 64500, 2).toString(),
              QStringLiteral("77.5000"));
    EXPECT_NE(RemoteRefusal([&] {
                  finance->GetAccountFieldValue(QStringLiteral("DEBIT FROM ACCOUNT --"), QStringLiteral("1001"), 0, 2);
              }).indexOf(QStringLiteral("DEBIT FROM ACCOUNT --")),
              -1);
}

// Fifteen closings answer the twelve newest, newest first; a closing that
// was reopened is no closed period.
TEST_F(qzFinanceService, TheMonthClosingsAreTheTwelveNewestThatStand)
{
    for (int i = 1; i <= 15; ++i)
        db->Exec(QStringLiteral("INSERT INTO MONTHBALANCEHISTORY (ID_, CD_, NAME_, MOTION, BEGINDATE, ENDDATE, SHOPID) "
                                "VALUES (?, ?, ?, 0, ?, ?, 2)"),
                 {65000 + i, QDateTime(QDate(2020, i % 12 + 1, 1), QTime(0, 0)).addYears(i / 12),
                  QStringLiteral("月结%1").arg(i), QDateTime(QDate(2020, 1, 1), QTime(0, 0)),
                  QDateTime(QDate(2020, 1, 31), QTime(0, 0))});
    db->Exec(QStringLiteral("INSERT INTO MONTHBALANCEHISTORY (ID_, NAME_, MOTION, SHOPID) VALUES (65100, 'X', 0, 3)"));
    auto periods = finance->GetMonthBalanceInfo();
    ASSERT_EQ(periods->Count(), 12);
    EXPECT_EQ(periods->Items(0)->Name, QStringLiteral("月结15"));
    EXPECT_EQ(periods->Items(11)->Name, QStringLiteral("月结4"));
    EXPECT_EQ(periods->Items(0)->EndDate.toDateTime().date(), QDate(2020, 1, 31));

    db->Exec(QStringLiteral("INSERT INTO MONTHBALANCEHISTORY (ID_, NAME_, MOTION, UNBALANCEID, SHOPID) "
                            "VALUES (65101, 'U', 1, 65015, 2)"));
    periods = finance->GetMonthBalanceInfo();
    ASSERT_EQ(periods->Count(), 12);
    EXPECT_EQ(periods->Items(0)->Name, QStringLiteral("月结14"));
}

// Initial amounts on books still to be opened: stored and carried into
// the accounts, heard by another session; a failure stores nothing and
// tells nobody, and once the books are open every save is one.
TEST_F(qzFinanceService, InitialAmountsAreStoredAndAnnouncedOnlyWhenTheyHold)
{
    const auto opening = [&](const char *code) {
        return Value(QStringLiteral("SELECT INIDEBIT FROM ACCOUNT WHERE CODE_ = ? AND SHOP_ID = 2"),
                     {QString::fromLatin1(code)})
            .toDouble();
    };
    const auto customersOpening = [&] {
        return Value(QStringLiteral("SELECT INIRECIEVE FROM PARTNERFINACIAL WHERE PARTNER_ID = ? AND SHOP_ID = 2"),
                     {kCustomer})
            .toDouble();
    };
    SetBusinessOpened(false);
    ServerTest::BaseInfoClient other(profile, kClerk, QStringLiteral("张三"));
    other.NoticeTexts();

    finance->SaveIniPartnerAccount(kCustomer, 250.5, 0);
    EXPECT_NEAR(customersOpening(), 250.5, 1e-9);
    EXPECT_NEAR(opening("1131"), 250.5, 1e-9);
    const QStringList heard = other.NoticeTexts();
    EXPECT_FALSE(heard.filter(QRegularExpression(QStringLiteral("^Partner:"))).isEmpty()) << heard.join(u' ').toStdString();

    other.NoticeTexts();
    // 1002 has a sub-account: the profile refuses it.
    const QString refusal = RemoteRefusal([&] { finance->SaveIniAccount(QStringLiteral("1002"), 500, 0); });
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("保存期初发生错误!"))) << refusal.toStdString();
    EXPECT_NEAR(opening("1002"), 0, 1e-9);
    EXPECT_TRUE(other.NoticeTexts().filter(QRegularExpression(QStringLiteral("^Account:"))).isEmpty());

    finance->SaveIniAccount(QStringLiteral("1001"), 500, 0);
    EXPECT_NEAR(opening("1001"), 500, 1e-9);
    EXPECT_FALSE(other.NoticeTexts().filter(QRegularExpression(QStringLiteral("^Account:"))).isEmpty());

    EXPECT_TRUE(RemoteRefusal([&] { finance->SaveIniPartnerAccount(99999999, 1, 1); })
                    .startsWith(QStringLiteral("保存期初应收应付发生错误!")));

    // Opened, the books keep the openings they opened with.
    SetBusinessOpened(true);
    other.NoticeTexts();
    EXPECT_EQ(RemoteRefusal([&] { finance->SaveIniAccount(QStringLiteral("1001"), 600, 0); }),
              QStringLiteral("保存期初发生错误!本账套已经开账，不能再修改科目的期初余额！"));
    EXPECT_EQ(RemoteRefusal([&] { finance->SaveIniPartnerAccount(kCustomer, 300, 0); }),
              QStringLiteral("保存期初应收应付发生错误!本账套已经开账，不能再修改往来单位的期初应收应付！"));
    EXPECT_NEAR(opening("1001"), 500, 1e-9);
    EXPECT_NEAR(customersOpening(), 250.5, 1e-9);
    EXPECT_NEAR(opening("1131"), 250.5, 1e-9);
    EXPECT_TRUE(other.NoticeTexts().isEmpty());
}

} // namespace
