// Reports of the query service on bills saved and posted through the bill
// service over 127.0.0.1, each test on a copy of the demo profile: the
// opening accounts as the finance service stores them, the logistics
// companies' accounts and settlements, fees, the stock bills that are
// neither purchases nor sales, and the sales reports of the user-designed
// layouts. The figures are worked out by hand from the bills.

#include "QueryFixture.h"

#include <algorithm>

namespace {

// Ids of bill types as they go into BILLTYPE_ID; the first six are the types posted in the stock
// bill test, the two fees those of the fee test.
constexpr qint64 kOverflow = 1651;
constexpr qint64 kSendIn = 1653;
constexpr qint64 kSendOut = 1654;
constexpr qint64 kProduceIn = 1655;
constexpr qint64 kProduceOut = 1656;
constexpr qint64 kProduceOutReturn = 1657;
constexpr qint64 kCommonFee = 118;
constexpr qint64 kCashFee = 1665;
constexpr qint64 kBuyer = 10102;   // 李四

// Holds one logged-in session per test: bills are saved, posted and red-worded through one service
// and their effect is read back through the other. What the services have no call for here is
// written straight into the database.
class qzQueryBillReports : public QueryFixture
{
protected:
    // The base fixture is set up first, since LogIn and Query belong to it and the bill service
    // from LogIn is what the tests and RedWord work on.
    void SetUp() override
    {
        QueryFixture::SetUp();
        bills = LogIn();
        query = Query();
    }

    // Opens a second session under a fresh client id and logs it in as user 0. The channel must be
    // made with that same id, or the service would be called by a client that never logged in; the
    // service LogIn returns is not needed here.
    std::shared_ptr<IqzFinanceService> Finance()
    {
        const QUuid client = QUuid::createUuid();
        LogIn(client, 0, QStringLiteral("超级用户"));
        return CoqzFinanceService::Create(std::make_shared<TROBinMessage>(), ServerTest::NewChannel(client));
    }

    // Red-words a posted bill through the bill service, its copy under an
    // id the server gave the session, as the bill form does; answers the
    // copy's id.
    qint64 RedWord(qint64 billId)
    {
        // The id is asked for before posting, as PostBill takes the copy's id as an argument and
        // does not hand one back to this caller.
        const qint64 copyId = IssuedId(*bills);
        bills->PostBill(PostInfo(billId, 0, true, copyId).get());
        // After a red word the original stands at status 2 and the copy at 1, the status of a
        // posted bill. These are EXPECTs, so the id is returned even when one fails and the test
        // goes on to its reports.
        EXPECT_EQ(Status(billId), 2);
        EXPECT_EQ(Status(copyId), 1);
        return copyId;
    }

    // A money bill as the bill form saves it: its lines on accounts and
    // what was paid in cash.
    static ROBinary MoneyBillDeltas(qint64 billId, qint64 typeId, const QDateTime &date, const QVariant &partner,
                                    const QList<std::pair<qint64, double>> &lines, double cash)
    {
        using F = TDAFieldDef;
        using T = TDADataType;
        // The total is summed from the lines, so the header can't disagree with them; the header
        // delta is therefore filled after the loop.
        double total = 0;
        TDADelta detail(QStringLiteral("BillDetail"),
                        {F(QStringLiteral("ID_"), T::LargeInt), F(QStringLiteral("BILL_ID"), T::LargeInt),
                         F(QStringLiteral("ACCOUNT_ID"), T::LargeInt), F(QStringLiteral("TOTALMONEY"), T::Float),
                         F(QStringLiteral("POSINDEX"), T::Float)});
        // Line ids count up from the bill's own and the payment takes billId + 50: bill 96200 with
        // two lines uses 96201 and 96202, and 96250 for its cash. Up to 49 lines stay below the
        // payment's id.
        for (int i = 0; i < lines.size(); ++i) {
            detail.AddInsert({{"ID_", billId + 1 + i}, {"BILL_ID", billId}, {"ACCOUNT_ID", lines[i].first},
                              {"TOTALMONEY", lines[i].second}, {"POSINDEX", i + 1}});
            total += lines[i].second;
        }
        // BILLSTATUS 0 is a saved bill not yet posted, and the shop is always 2, the same one the
        // freight assignment below is written for.
        TDADelta header = BillDelta();
        header.AddInsert({{"ID_", billId}, {"BILLDATE", date}, {"BILLTYPE_ID", typeId}, {"SRCSHOP_ID", 2},
                          {"PARTNER_ID", partner}, {"BILLSTATUS", 0}, {"BILLMAKER_ID", 0}, {"TOTALMONEY", total}});
        TDADelta payment(QStringLiteral("BillPayment"),
                         {F(QStringLiteral("ID_"), T::LargeInt), F(QStringLiteral("BILL_ID"), T::LargeInt),
                          F(QStringLiteral("PAYMENTTYPE_ID"), T::LargeInt), F(QStringLiteral("MONEY"), T::Float)});
        // The cash may be less than the total, as with the fee bill of 100 that pays 30. With no
        // cash the payment delta still goes into the stream, but without a row.
        if (cash != 0)
            payment.AddInsert({{"ID_", billId + 50}, {"BILL_ID", billId}, {"PAYMENTTYPE_ID", kCash}, {"MONEY", cash}});
        return TestSupport::DeltaStream({header, detail, payment});
    }

    // A column of a report as numbers, and as texts.
    static QList<double> Numbers(TDADataTable &table, const QString &field)
    {
        QList<double> numbers;
        for (const QVariant &v : TestSupport::Column(table, field))
            numbers << v.toDouble();
        return numbers;
    }
    static QStringList Texts(TDADataTable &table, const QString &field)
    {
        return TestSupport::ColumnTexts(table, field);
    }
    static void ExpectNumbers(const QList<double> &actual, const QList<double> &expected, const char *what)
    {
        // The sizes must agree before the loop indexes both lists. A failed ASSERT leaves this
        // helper alone, not the test that called it. An empty expected list states that the report
        // has no rows.
        ASSERT_EQ(actual.size(), expected.size()) << what;
        for (int i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-6) << what << " row " << i;
    }

    // The window runs from 30 days back to tomorrow, so bills dated today are inside whatever
    // their time of day. The item names differ between procedures: the stock reports per goods
    // take ASTARTDATE and AENDDATE, while those per bill and the sales reports take the names in
    // MonthOfDetails.
    QList<Item> Month() const { return {{"ASTARTDATE", 0, day(DaysAgo(30))}, {"AENDDATE", 0, day(DaysAgo(-1))}}; }
    QList<Item> MonthOfDetails() const
    {
        return {{"STARTDATE", 0, day(DaysAgo(30))}, {"ENDDATE", 0, day(DaysAgo(-1))}};
    }

    std::shared_ptr<IqzBillService> bills;
    std::shared_ptr<IqzQueryService> query;
};

// --- opening accounts -----------------------------------------------------------------------

TEST_F(qzQueryBillReports, OpeningAccountsAsTheFinanceServiceStoresThem)
{
    // On books still to be opened, 东方便利店 owes 300 and the supplier is
    // owed 120 from before; cash opens with 500 and 运输费 (550101, under
    // 营业费用 5501) with 80. A new retail customer has no account row yet,
    // and another shop's row of 东方便利店 is not this shop's.
    SetBusinessOpened(false);
    // The openings go in through the finance service and not by SQL, so the reports read rows as
    // that service writes them. The amounts are receivable then payable for a partner, debit then
    // credit for an account.
    const auto finance = Finance();
    finance->SaveIniPartnerAccount(kCustomer, 300, 0);
    finance->SaveIniPartnerAccount(kVendor, 0, 120);
    finance->SaveIniAccount(QStringLiteral("1001"), 500, 0);
    finance->SaveIniAccount(QStringLiteral("550101"), 80, 0);
    // Class 10214 lies below 10212, which is what lets the class filter further down find this
    // customer with sub-classes and miss it without them.
    db->Exec(QStringLiteral("INSERT INTO PARTNER (ID_, NAME_, PY_, CODE_, PARTNERCLASS_ID, PARTNERTYPE, STOPED) "
                            "VALUES (96001, '新客户', 'XKH', 'K003', 10214, 2, 0)"));
    // If the report did not keep to its own shop, the 999 would show up as a second K001 row or
    // swell the customer's 300.
    db->Exec(QStringLiteral("INSERT INTO PARTNERFINACIAL (ID_, SHOP_ID, PARTNER_ID, INIRECIEVE, INIPAY) "
                            "VALUES (96002, 99, ?, 999, 0)"),
             {kCustomer});

    // Without any filter the list holds suppliers and customers alike, ordered by code, including
    // those that have no opening at all.
    const auto partners = Report(*query, QStringLiteral("P_INI_PARTNERACCOUNT"), {});
    EXPECT_EQ(Texts(*partners, QStringLiteral("CODE_")),
              (QStringList{QStringLiteral("G001"), QStringLiteral("G002"), QStringLiteral("K001"),
                           QStringLiteral("K002"), QStringLiteral("K003")}));
    // INIREMAIN is the receivable less the payable, so the customer stands at 300 - 0 = 300 and
    // the supplier at 0 - 120 = -120. A partner without an account row must answer zeros and not
    // drop out of the list.
    ExpectFigures(RowOf(*partners, QStringLiteral("PARTNERID"), kCustomer),
                  {{"INIRECIEVE", 300}, {"INIPAY", 0}, {"INIREMAIN", 300}}, "customer");
    ExpectFigures(RowOf(*partners, QStringLiteral("PARTNERID"), kVendor),
                  {{"INIRECIEVE", 0}, {"INIPAY", 120}, {"INIREMAIN", -120}}, "supplier");
    ExpectFigures(RowOf(*partners, QStringLiteral("PARTNERID"), 96001),
                  {{"INIRECIEVE", 0}, {"INIPAY", 0}, {"INIREMAIN", 0}}, "no account row");
    // LINEMODE 1 takes in the classes below TREE_ID and 0 the class itself, where no partner sits
    // directly; hence the empty list. The search text is given in lower case on purpose of the
    // case: it must find K001 by its pinyin.
    const struct
    {
        const char *what;
        QList<Item> items;
        QStringList codes;
    } partnerCases[] = {
        {"customers with their sub-classes", {{"TREE_ID", 0, id(10212)}, {"LINEMODE", 0, 1}},
         {QStringLiteral("K001"), QStringLiteral("K002"), QStringLiteral("K003")}},
        {"the class alone", {{"TREE_ID", 0, id(10212)}, {"LINEMODE", 0, 0}}, {}},
        {"by pinyin", {{"QUERYSTR", 0, QStringLiteral("dfb")}}, {QStringLiteral("K001")}},
    };
    for (const auto &c : partnerCases)
        EXPECT_EQ(Texts(*Report(*query, QStringLiteral("P_INI_PARTNERACCOUNT"), c.items), QStringLiteral("CODE_")),
                  c.codes)
            << c.what;

    // The chart: 1131 and 2121 carry the partners' openings, 5501 its
    // sub-account's; payables are kept on the credit side.
    const auto accounts = Report(*query, QStringLiteral("P_INI_ACCOUNT"), {});
    // The remainder follows the account's own side: 2121 with a credit of 120 answers +120,
    // whereas the supplier behind it stood at -120 in the partner report. ISLEAF is 0 for an
    // account with others under it, such as 5501, whose 80 is 80 + 0 from its two sub-accounts.
    const struct
    {
        qint64 account;
        double debit, credit, remain, leaf;
    } openings[] = {
        {2001, 500, 0, 500, 1},   // 1001
        {2002, 0, 0, 0, 0},       // 1002, with 100201 under it
        {2003, 300, 0, 300, 1},   // 1131
        {2010, 0, 120, 120, 1},   // 2121
        {2018, 80, 0, 80, 0},     // 5501
        {12002, 80, 0, 80, 1},    // 550101
        {12003, 0, 0, 0, 1},      // 550102
    };
    for (const auto &o : openings)
        ExpectFigures(RowOf(*accounts, QStringLiteral("ACCOUNTID"), o.account),
                      {{"INIDEBIT", o.debit}, {"INICREDIT", o.credit}, {"INIREMAIN", o.remain}, {"ISLEAF", o.leaf}},
                      QByteArray::number(o.account).constData());
    // TREE_ID takes the account's id, not its code: 2018 is 5501. The name search matches a part
    // of the name and answers the sub-account without its parent.
    const struct
    {
        const char *what;
        QList<Item> items;
        QStringList codes;
    } accountCases[] = {
        {"an account with those under it", {{"TREE_ID", 0, id(2018)}, {"LINEMODE", 0, 1}},
         {QStringLiteral("5501"), QStringLiteral("550101"), QStringLiteral("550102")}},
        {"the account alone", {{"TREE_ID", 0, id(2018)}, {"LINEMODE", 0, 0}}, {QStringLiteral("5501")}},
        {"liabilities", {{"ACCOUNTTYPE", 0, 2}},
         {QStringLiteral("2121"), QStringLiteral("2131"), QStringLiteral("2171"), QStringLiteral("2314")}},
        {"by name", {{"QUERYSTR", 0, QStringLiteral("运输")}}, {QStringLiteral("550101")}},
    };
    for (const auto &c : accountCases)
        EXPECT_EQ(Texts(*Report(*query, QStringLiteral("P_INI_ACCOUNT"), c.items), QStringLiteral("CODE_")), c.codes)
            << c.what;
}

// --- logistics companies ------------------------------------------------------------------------

TEST_F(qzQueryBillReports, FreightMoneyOfALogisticsCompanyAndItsSettlement)
{
    // A sale of 10 cola @10 on day -3 whose freight money of 20 顺达物流
    // collects; its logistics receipt of 20 on day -1, then red-worded.
    bills->SaveBillData(96100, NewBillDeltas(96100, kSale, DaysAgo(3), kCustomer, {{kCola, 10, 10, -1}}), true);
    // The freight fields are written between saving and posting: the row has to exist for the
    // UPDATE, and the posting has to find the freight on the bill for it to count as money the
    // company owes.
    db->Exec(QStringLiteral("UPDATE BILL SET MATERIALFLOWMONEY = 20, MATERIALFLOWCOMPANY_ID = ? WHERE ID_ = 96100"),
             {kCarrier});
    bills->PostBill(PostInfo(96100).get());
    // Runs the report anew on each call, so the same lambda shows the account before the receipt,
    // after it and after the red word. A null id asks for all companies.
    const auto company = [&](const QVariant &companyId) {
        return Report(*query, QStringLiteral("P_REPORT_MFACCOUNT"), {{"MATERIALFLOWCOMPANYID", 0, companyId}});
    };
    ExpectFigures(RowOf(*company(QVariant()), QStringLiteral("COMPANYID"), kCarrier),
                  {{"INIRECIEVE", 0}, {"RECIEVE", 20}, {"PAY", 0}, {"TOTALRECIEVE", 20}, {"TOTALPAY", 0},
                   {"REMAIN", 20}},
                  "the freight money open");
    // Filtering by the company keeps its row, and an id that has no account here gives an empty
    // table, not a row of zeros.
    EXPECT_EQ(company(id(kCarrier))->RecordCount(), 1);
    EXPECT_EQ(company(id(kCarrier + 1))->RecordCount(), 0);

    // This header is built by hand because MoneyBillDeltas would add a BillDetail delta, and the
    // receipt is saved with just a header and its cash payment.
    TDADelta header = BillDelta();
    header.AddInsert({{"ID_", 96110}, {"BILLDATE", DaysAgo(1)}, {"BILLTYPE_ID", kFreightReceipt}, {"SRCSHOP_ID", 2},
                      {"PARTNER_ID", kCustomer}, {"BILLSTATUS", 0}, {"BILLMAKER_ID", 0}, {"TOTALMONEY", 20}});
    using F = TDAFieldDef;
    using T = TDADataType;
    TDADelta payment(QStringLiteral("BillPayment"),
                     {F(QStringLiteral("ID_"), T::LargeInt), F(QStringLiteral("BILL_ID"), T::LargeInt),
                      F(QStringLiteral("PAYMENTTYPE_ID"), T::LargeInt), F(QStringLiteral("MONEY"), T::Float)});
    payment.AddInsert({{"ID_", 96111}, {"BILL_ID", 96110}, {"PAYMENTTYPE_ID", kCash}, {"MONEY", 20}});
    bills->SaveBillData(96110, TestSupport::DeltaStream({header, payment}), true);
    db->Exec(QStringLiteral("UPDATE BILL SET MATERIALFLOWCOMPANY_ID = ? WHERE ID_ = 96110"), {kCarrier});
    // This row ties the receipt 96110 to the sale 96100 for the full 20. It goes in unaudited and
    // before PostBill, so that posting the receipt is what settles the freight: the company's
    // remainder falls from 20 to 0.
    db->Exec(QStringLiteral("INSERT INTO MATERIALFLOWBILLASSIGN (ID_, BILLID, REFBILLID, SHOP_ID, MONEY, AUDITED, "
                            "ISREDWORD) VALUES (96112, 96110, 96100, 2, 20, 0, 0)"));
    bills->PostBill(PostInfo(96110).get());
    // An ASSERT, since the settlement figures that follow mean nothing if the receipt was not
    // posted.
    ASSERT_EQ(Status(96110), 1);
    ExpectFigures(RowOf(*company(QVariant()), QStringLiteral("COMPANYID"), kCarrier),
                  {{"RECIEVE", 0}, {"TOTALRECIEVE", 0}, {"REMAIN", 0}}, "settled");

    // Both histories are asked about the sale, not the receipt. The freight one must name the
    // receipt as the settling bill, and the ordinary one must stay empty, which keeps freight
    // money apart from what the customer owes for the goods.
    const auto history = [&](const char *procedure, const QVariant &from) {
        return Report(*query, QLatin1String(procedure),
                      {{"ABILLID", 0, id(96100)}, {"STARTDATE", 0, from}, {"ENDDATE", 0, day(DaysAgo(-1))}});
    };
    const auto settled = history("P_MFBILLPAYMENTHISTORY", day(DaysAgo(30)));
    EXPECT_EQ(Texts(*settled, QStringLiteral("SETTLEBILL_ID")), QStringList{QStringLiteral("96110")});
    ExpectNumbers(Numbers(*settled, QStringLiteral("MONEY")), {20}, "freight settled");
    EXPECT_EQ(Texts(*settled, QStringLiteral("BILLTYPE_ID")), QStringList{QString::number(kFreightReceipt)});
    EXPECT_EQ(history("P_MFBILLPAYMENTHISTORY", day(DaysAgo(0)))->RecordCount(), 0) << "before the period";
    EXPECT_EQ(history("P_BILLPAYMENTHISTORY", day(DaysAgo(30)))->RecordCount(), 0)
        << "the sale's own money was not settled";

    // The red word opens the freight money again and the receipt no longer
    // settles anything.
    RedWord(96110);
    ExpectFigures(RowOf(*company(QVariant()), QStringLiteral("COMPANYID"), kCarrier),
                  {{"RECIEVE", 20}, {"REMAIN", 20}}, "after the red word");
    // A red-worded settlement vanishes from the history; it is not listed as a pair of 20 and -20,
    // as the fee details do with a fee and its copy.
    EXPECT_EQ(history("P_MFBILLPAYMENTHISTORY", day(DaysAgo(30)))->RecordCount(), 0);
}

// --- fees ---------------------------------------------------------------------------------------

TEST_F(qzQueryBillReports, FeesByPartnerOperatorAndAccount)
{
    // Day -3: 张三's fee bill from the supplier, 运输费 80 and 广告费 20,
    // 30 paid in cash. Day -2: 李四's cash fee of 30 to 东方便利店 on
    // 管理费用 (5502), red-worded.
    SaveAndPost(*bills, 96200,
                MoneyBillDeltas(96200, kCommonFee, DaysAgo(3), kVendor, {{12002, 80}, {12003, 20}}, 30));
    // The last argument makes the second operator responsible for this bill, while the fee bill
    // before it falls to the clerk. That gives the report by employee two rows to tell apart.
    SaveAndPost(*bills, 96210, MoneyBillDeltas(96210, kCashFee, DaysAgo(2), kCustomer, {{2019, 30}}, 30), kBuyer);
    const QList<Item> period = {{"BEGINDATE", 0, day(DaysAgo(30))}, {"ENDDATE", 0, day(DaysAgo(-1))}};
    // The reports by partner and employee name the start of the period BEGINDATE, while
    // P_REPORT_FEE calls it STARTDATE, hence the separate item list in the next lambda.
    const auto byPartner = [&] { return Report(*query, QStringLiteral("P_REPORT_FEEBYPARTNER"), period); };
    // Checked before the red word, because afterwards the money is 0 and could no longer show that
    // the fee had been counted at all.
    ExpectFigures(RowOf(*byPartner(), QStringLiteral("PARTNERID"), kCustomer), {{"BILLCOUNT", 1}, {"MONEY", 30}},
                  "the cash fee");
    const auto fees = [&](const QVariant &start) {
        return Report(*query, QStringLiteral("P_REPORT_FEE"),
                      {{"STARTDATE", 0, start}, {"ENDDATE", 0, day(DaysAgo(-1))}});
    };
    ExpectFigures(RowOf(*fees(day(DaysAgo(30))), QStringLiteral("ACCOUNTID"), 2019), {{"DEBIT", 30}, {"REMAIN", 30}},
                  "管理费用 before the red word");

    const qint64 feeCopy = RedWord(96210);
    auto partners = byPartner();
    // The supplier's 100 is 80 + 20, the whole of the fee and not the 30 paid in cash. For the
    // customer the red-worded bill and its copy both count, so there are 2 bills with 30 - 30 = 0.
    ExpectFigures(RowOf(*partners, QStringLiteral("PARTNERID"), kVendor), {{"BILLCOUNT", 1}, {"MONEY", 100}},
                  "the supplier's fees");
    ExpectFigures(RowOf(*partners, QStringLiteral("PARTNERID"), kCustomer), {{"BILLCOUNT", 2}, {"MONEY", 0}},
                  "the red-worded fee and its copy");
    // Partners without a fee bill get no row, but one whose fees cancel out to 0 keeps his.
    EXPECT_EQ(partners->RecordCount(), 2);
    EXPECT_EQ(Report(*query, QStringLiteral("P_REPORT_FEEBYPARTNER"),
                     period + QList<Item>{{"TREE_ID", 0, id(10211)}, {"LINEMODE", 0, 1}})
                  ->RecordCount(),
              1)
        << "suppliers only";
    const auto employees = Report(*query, QStringLiteral("P_REPORT_FEEBYEMPLOYEE"), period);
    ExpectFigures(RowOf(*employees, QStringLiteral("EMPLOYEEID"), kClerk), {{"BILLCOUNT", 1}, {"MONEY", 100}}, "张三");
    ExpectFigures(RowOf(*employees, QStringLiteral("EMPLOYEEID"), kBuyer), {{"BILLCOUNT", 2}, {"MONEY", 0}}, "李四");
    EXPECT_EQ(Report(*query, QStringLiteral("P_REPORT_FEEBYEMPLOYEE"),
                     {{"BEGINDATE", 0, day(DaysAgo(2))}, {"ENDDATE", 0, day(DaysAgo(-1))}})
                  ->RecordCount(),
              1)
        << "张三's fee is before the period";

    const auto customerBills =
        Report(*query, QStringLiteral("P_REPORT_FEEBYPARTNER_DT"), period + QList<Item>{{"PARTNER_ID", 0, id(kCustomer)}});
    EXPECT_EQ(Texts(*customerBills, QStringLiteral("BILL_ID")), (QStringList{QStringLiteral("96210"), QString::number(feeCopy)}));
    ExpectNumbers(Numbers(*customerBills, QStringLiteral("MONEY")), {30, -30}, "the fee and its copy");
    // SPECIAL_ID links the copy back to the bill it reverses; on the original it is empty.
    EXPECT_EQ(Texts(*customerBills, QStringLiteral("SPECIAL_ID")), (QStringList{QString(), QStringLiteral("96210")}));
    const auto clerkBills =
        Report(*query, QStringLiteral("P_REPORT_FEEBYEMPLOYEE_DT"), period + QList<Item>{{"EMPLOYEEID", 0, id(kClerk)}});
    EXPECT_EQ(Texts(*clerkBills, QStringLiteral("BILL_ID")), QStringList{QStringLiteral("96200")});
    EXPECT_EQ(Texts(*clerkBills, QStringLiteral("PARTNERNAME")), QStringList{QStringLiteral("华南饮品批发有限公司")});
    ExpectNumbers(Numbers(*clerkBills, QStringLiteral("MONEY")), {100}, "张三's fee");

    // The expense accounts: 5501 spent what its sub-accounts did; the red
    // word took 管理费用's back. From day -1 on nothing was spent.
    auto accounts = fees(day(DaysAgo(30)));
    // The red word lowers the debit of 2019 from 30 to 0 and does not book a credit, which is why
    // CREDIT is expected to be 0 throughout. Account 2021 had no fee and still has its row.
    const struct
    {
        qint64 account;
        double opening, debit, remain;
    } spent[] = {{2018, 0, 100, 100}, {12002, 0, 80, 80}, {12003, 0, 20, 20}, {2019, 0, 0, 0}, {2021, 0, 0, 0}};
    for (const auto &s : spent)
        ExpectFigures(RowOf(*accounts, QStringLiteral("ACCOUNTID"), s.account),
                      {{"INIREMAIN", s.opening}, {"DEBIT", s.debit}, {"CREDIT", 0}, {"REMAIN", s.remain}},
                      QByteArray::number(s.account).constData());
    EXPECT_TRUE(RowOf(*accounts, QStringLiteral("ACCOUNTID"), 2001).isEmpty()) << "cash is no expense";
    // Moving the start to day -1 puts the bills of days -3 and -2 before the period: the 100 of
    // 5501 turns from debit into opening, and the remainder stays 100 + 0 = 100.
    accounts = fees(day(DaysAgo(1)));
    ExpectFigures(RowOf(*accounts, QStringLiteral("ACCOUNTID"), 2018),
                  {{"INIREMAIN", 100}, {"DEBIT", 0}, {"REMAIN", 100}}, "5501 after the bills");
    // Neither dates nor LINEMODE are given here; the account still comes with those under it.
    EXPECT_EQ(Texts(*Report(*query, QStringLiteral("P_REPORT_FEE"), {{"TREE_ID", 0, id(2018)}}), QStringLiteral("CODE_")),
              (QStringList{QStringLiteral("5501"), QStringLiteral("550101"), QStringLiteral("550102")}));
}

// --- stock bills --------------------------------------------------------------------------------

TEST_F(qzQueryBillReports, OverflowsOtherGoodsInAndOutAndProduction)
{
    // Cola (240 @1.6 in 主仓库) moves in and out at 1.6 throughout:
    //   day -6 overflow of 10                    +10  16
    //   day -5 other goods in, 8 from the supplier +8 12.8
    //   day -4 other goods out, 6 to 东方便利店, red-worded
    //   day -3 40 issued to production for M-1  -40  64
    //   day -2 4 returned from production, M-1   +4  6.4
    //   day -1 12 finished goods in for M-1     +12  19.2
    //   day -1 10 issued to production for M-2  -10  16
    const auto post = [&](qint64 billId, qint64 type, int daysAgo, const QVariant &partner, double qty, int inOut,
                          const QString &mission = QString()) {
        // The four values are goods, quantity, price and direction, 1 for in and -1 for out. The
        // price is 0, so the 1.6 in the reports has to come from the stock's cost and not from the
        // bill.
        SaveAndPost(*bills, billId, NewBillDeltas(billId, type, DaysAgo(daysAgo), partner, {{kCola, qty, 0, inOut}}),
                    kClerk, mission);
    };
    post(96300, kOverflow, 6, QVariant(), 10, 1);
    post(96310, kSendIn, 5, kVendor, 8, 1);
    post(96320, kSendOut, 4, kCustomer, 6, -1);
    const QList<Item> month = Month();
    // Read while the bill still stands, because COSTPRICE can be checked as 9.6 / 6 = 1.6 now;
    // once the red word brings the quantity to 0 there is no price to work out.
    ExpectFigures(RowOf(*Report(*query, QStringLiteral("P_REPORT_SENDOUT"), month), QStringLiteral("GOODSID"), kCola),
                  {{"BILLCOUNT", 1}, {"QTY", 6}, {"COSTSUM", 9.6}, {"COSTPRICE", 1.6}}, "goods out");
    const qint64 sendOutCopy = RedWord(96320);
    post(96330, kProduceOut, 3, QVariant(), 40, -1, QStringLiteral("M-1"));
    post(96340, kProduceOutReturn, 2, QVariant(), 4, 1, QStringLiteral("M-1"));
    post(96350, kProduceIn, 1, QVariant(), 12, 1, QStringLiteral("M-1"));
    post(96360, kProduceOut, 1, QVariant(), 10, -1, QStringLiteral("M-2"));
    // Comes to 224. The 6 goods out are missing from the sum because the red word brought them
    // back.
    EXPECT_NEAR(StockOf(kCola).first, 240 + 10 + 8 - 40 + 4 + 12 - 10, 1e-9);

    // Per goods.
    const struct
    {
        // AQUERYMODE picks the production bills: 0 nets issues and returns, 40 - 4 + 10 = 46 at
        // 1.6 = 73.6; 1 takes the issues, 40 + 10 = 50; 2 the returns, shown as -4. With mission
        // M-1 mode 0 leaves 40 - 4 = 36 at 57.6.
        const char *procedure;
        QList<Item> extra;
        double bills, qty, cost;
    } perGoods[] = {
        {"P_REPORT_OVERFLOW", {}, 1, 10, 16},
        {"P_REPORT_SENDIN", {}, 1, 8, 12.8},
        {"P_REPORT_SENDIN", {{"APARTNER_ID", 0, id(kVendor)}}, 1, 8, 12.8},
        {"P_REPORT_SENDOUT", {}, 2, 0, 0},
        {"P_REPORT_PRODUCEOUT", {{"AQUERYMODE", 0, 0}}, 3, 46, 73.6},
        {"P_REPORT_PRODUCEOUT", {{"AQUERYMODE", 0, 1}}, 2, 50, 80},
        {"P_REPORT_PRODUCEOUT", {{"AQUERYMODE", 0, 2}}, 1, -4, -6.4},
        {"P_REPORT_PRODUCEOUT", {{"AQUERYMODE", 0, 0}, {"AMISSION", 0, QStringLiteral("M-1")}}, 2, 36, 57.6},
        {"P_REPORT_PRODUCEIN", {}, 1, 12, 19.2},
    };
    for (const auto &c : perGoods)
        ExpectFigures(RowOf(*Report(*query, QLatin1String(c.procedure), month + c.extra), QStringLiteral("GOODSID"), kCola),
                      {{"BILLCOUNT", c.bills}, {"QTY", c.qty}, {"COSTSUM", c.cost}}, c.procedure);
    // Each case has one filter that misses the single bill the report would otherwise find:
    // another storehouse, partner, mission or employee, or a start on day -5 when the overflow was
    // on day -6.
    const struct
    {
        const char *procedure;
        QList<Item> extra;
    } none[] = {
        {"P_REPORT_OVERFLOW", {{"ASTOREHOUSE_ID", 0, id(kShopStore)}}},
        {"P_REPORT_SENDIN", {{"APARTNER_ID", 0, id(kCustomer)}}},
        {"P_REPORT_PRODUCEIN", {{"AMISSION", 0, QStringLiteral("M-2")}}},
        {"P_REPORT_OVERFLOW", {{"ASTARTDATE", 0, day(DaysAgo(5))}}},
        {"P_REPORT_PRODUCEIN", {{"AEMPLOYEE_ID", 0, id(kBuyer)}}},
    };
    // A case's own item replaces the month's item of the same name, so ASTARTDATE is never sent
    // twice. The names are C strings and are compared by content, as equal names need not share an
    // address.
    for (const auto &c : none) {
        QList<Item> items = c.extra;
        for (const Item &i : month)
            if (std::none_of(items.begin(), items.end(), [&](const Item &e) { return qstrcmp(e.name, i.name) == 0; }))
                items << i;
        EXPECT_EQ(Report(*query, QLatin1String(c.procedure), items)->RecordCount(), 0) << c.procedure;
    }

    // Per bill, oldest first.
    const QList<Item> days = MonthOfDetails();
    auto lines = Report(*query, QStringLiteral("P_REPORT_SENDOUT_DT"), days);
    EXPECT_EQ(Texts(*lines, QStringLiteral("BILL_ID")), (QStringList{QStringLiteral("96320"), QString::number(sendOutCopy)}));
    ExpectNumbers(Numbers(*lines, QStringLiteral("QTY")), {6, -6}, "goods out and the red word");
    ExpectNumbers(Numbers(*lines, QStringLiteral("COSTSUM")), {9.6, -9.6}, "their costs");
    EXPECT_EQ(Texts(*lines, QStringLiteral("PARTNERNAME")), (QStringList{QStringLiteral("东方便利店"), QStringLiteral("东方便利店")}));
    // 10702 is another goods id than kCola, standing for the box, and yet the line of the cola
    // bill must be found.
    lines = Report(*query, QStringLiteral("P_REPORT_SENDIN_DT"), days + QList<Item>{{"GOODS_ID", 0, id(10702)}});
    EXPECT_EQ(Texts(*lines, QStringLiteral("BILL_ID")), QStringList{QStringLiteral("96310")}) << "asked for by the box";
    EXPECT_EQ(Texts(*lines, QStringLiteral("STOREHOUSENAME")), QStringList{QStringLiteral("主仓库")});
    lines = Report(*query, QStringLiteral("P_REPORT_OVERFLOW_DT"), days);
    ExpectNumbers(Numbers(*lines, QStringLiteral("COSTPRICE")), {1.6}, "overflow");
    lines = Report(*query, QStringLiteral("P_REPORT_PRODUCEOUT_DT"), days + QList<Item>{{"AQUERYMODE", 0, 0}});
    EXPECT_EQ(Texts(*lines, QStringLiteral("BILL_ID")),
              (QStringList{QStringLiteral("96330"), QStringLiteral("96340"), QStringLiteral("96360")}));
    ExpectNumbers(Numbers(*lines, QStringLiteral("QTY")), {40, -4, 10}, "issued and returned");
    EXPECT_EQ(Texts(*lines, QStringLiteral("MISSION")),
              (QStringList{QStringLiteral("M-1"), QStringLiteral("M-1"), QStringLiteral("M-2")}));
    // Mode and mission apply together: of the two M-1 bills the mode leaves the return.
    lines = Report(*query, QStringLiteral("P_REPORT_PRODUCEOUT_DT"),
                   days + QList<Item>{{"AQUERYMODE", 0, 2}, {"AMISSION", 0, QStringLiteral("M-1")}});
    EXPECT_EQ(Texts(*lines, QStringLiteral("BILL_ID")), QStringList{QStringLiteral("96340")});
    lines = Report(*query, QStringLiteral("P_REPORT_PRODUCEIN_DT"), days + QList<Item>{{"AMISSION", 0, QStringLiteral("M-1")}});
    ExpectNumbers(Numbers(*lines, QStringLiteral("QTY")), {12}, "finished goods");
    EXPECT_EQ(Texts(*lines, QStringLiteral("OPERATORNAME")), QStringList{QStringLiteral("张三")});
}

// --- the reports of the user-designed layouts ----------------------------------------------------

TEST_F(qzQueryBillReports, UserDesignedSalesReportsAnswerTheirReportsRows)
{
    // Day -8 100 cola @5 to 东方便利店, day -6 20 of them back, day -5 30
    // @5 to 散客.
    SaveAndPost(*bills, 96400, NewBillDeltas(96400, kSale, DaysAgo(8), kCustomer, {{kCola, 100, 5, -1}}));
    SaveAndPost(*bills, 96410, NewBillDeltas(96410, kSaleReturn, DaysAgo(6), kCustomer, {{kCola, 20, 5, 1}}));
    SaveAndPost(*bills, 96420, NewBillDeltas(96420, kSale, DaysAgo(5), kWalkIn, {{kCola, 30, 5, -1}}), kBuyer);
    const QList<Item> days = MonthOfDetails();
    // These flags choose which bills the sales reports take in. With both set returns are netted
    // against sales; the fourth case below passes the return flag alone and so gets just the -20.
    const QList<Item> sales = {{"INCLUDESALEBILL", 0, 1}, {"INCLUDESALERETURNBILL", 0, 1}};
    const struct
    {
        const char *layout, *report;
        QList<Item> items;
        QList<double> qty;
    } cases[] = {
        {"CUSTOMIZE_SALE_GOODS", "P_REPORT_SALE_GOODS",
         days + sales + QList<Item>{{"PARTNER_ID", 0, id(kCustomer)}, {"EMPLOYEE_ID", 0, id(kClerk)}}, {80}},
        {"CUSTOMIZE_SALERETURN_GOODS", "P_REPORT_SALERETURN_GOODS",
         days + QList<Item>{{"PARTNER_ID", 0, id(kCustomer)}}, {-20}},
        {"CUSTOMIZE_SALE_GOODS_DT", "P_REPORT_SALE_GOODS_DT",
         days + sales + QList<Item>{{"GOODS_ID", 0, id(kCola)}, {"EMPLOYEE_ID", 0, id(kBuyer)}}, {30}},
        {"CUSTOMIZE_SALE_GOODS_DT", "P_REPORT_SALE_GOODS_DT",
         days + QList<Item>{{"INCLUDESALERETURNBILL", 0, 1}, {"GOODS_ID", 0, id(kCola)}}, {-20}},
        {"CUSTOMIZE_SALERETURN_GOODS_DT", "P_REPORT_SALERETURN_GOODS_DT",
         days + QList<Item>{{"GOODS_ID", 0, id(kCola)}, {"PARTNER_ID", 0, id(kCustomer)}}, {-20}},
        {"CUSTOMIZE_SALERETURN_GOODS_DT", "P_REPORT_SALERETURN_GOODS_DT",
         days + QList<Item>{{"GOODS_ID", 0, id(kCola)}, {"PARTNER_ID", 0, id(kWalkIn)}}, {}},
    };
    // Layout and report get the same items and must answer the same rows. The quantities worked
    // out by hand are checked as well, because two reports that are wrong in the same way, or both
    // empty, would still agree with each other.
    for (const auto &c : cases) {
        const auto layout = Report(*query, QLatin1String(c.layout), c.items);
        const auto report = Report(*query, QLatin1String(c.report), c.items);
        ExpectNumbers(Numbers(*layout, QStringLiteral("QTY")), c.qty, c.layout);
        EXPECT_EQ(Rows(*layout), Rows(*report)) << c.layout;
    }
}

} // namespace
