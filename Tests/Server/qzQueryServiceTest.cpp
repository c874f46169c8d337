// The query service over 127.0.0.1, each test on a copy of the demo
// profile: named queries with the clients' condition lists, the report
// procedures on bills posted by the profile's engine, and the dedicated
// queries (stock before a day, warnings, trees, promotions, checked marks,
// repair control data).

#include "QueryFixture.h"

#include "RemoteRefusal.h"
#include "fServerDataModule.h"

#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The class adds nothing to QueryFixture and gives the tests below their suite name. The tests
// follow one path: rows are put into the profile through db, Bill, Post or PostScenario, a
// logged-in service from Query is asked over the network, and the returned table is compared with
// figures worked out from those rows. DaysAgo(n) counts back from today, so a negative n lies
// ahead: DaysAgo(-1) as the end of a period keeps today inside it.
class qzQueryService : public QueryFixture
{
};

// --- named queries ---------------------------------------------------------------------

TEST_F(qzQueryService, ConditionListsRestrictTheNamedQuery)
{
    // Bills of the search: three days in December 2012; 90004 is a hung-up
    // retail sale (status 3), which the search never lists.
    Bill(90001, kSale, 1, QDateTime(QDate(2012, 12, 1), QTime(9, 0)), QStringLiteral("Q-1"));
    // One hour before the upper bound used below, so a range that ends at midnight of 3 December
    // must still hold this bill.
    Bill(90002, kSale, 0, QDateTime(QDate(2012, 12, 2), QTime(23, 0)), QStringLiteral("Q-2"));
    // Dated exactly at the upper bound of the exclusive range, 3 December 0:00. This is the row
    // that tells "before" from "up to and including": if the bound were inclusive, 90003 would
    // join 90001 and 90002 in that case.
    Bill(90003, kPurchase, 2, QDateTime(QDate(2012, 12, 3), QTime(0, 0)), QStringLiteral("Q-3"));
    Bill(90004, kRetail, 3, QDateTime(QDate(2012, 12, 2), QTime(12, 0)), QStringLiteral("Q-4"));
    const auto query = Query();
    const QVariant first = day(QDateTime(QDate(2012, 12, 1), QTime(0, 0)));
    const QVariant third = day(QDateTime(QDate(2012, 12, 3), QTime(0, 0)));
    // Condition 4 takes two values, a lower and an upper bound. The range runs from 1 November to
    // 1 January, so the three listed bills fall inside it and it restricts nothing among them; in
    // the purchase case the bill type alone picks 90003.
    const Item december = {"Y_BILLDATE", 4, day(QDateTime(QDate(2012, 11, 1), QTime(0, 0))),
                           day(QDateTime(QDate(2013, 1, 1), QTime(0, 0))), true};
    // Condition 6 matches a pattern. Each case in the table carries this item, because the copied
    // demo profile may hold bills of its own and the expected id lists name only the bills made
    // here.
    const Item ours = {"Y_CODE", 6, QStringLiteral("Q-%")};

    // Each case is compared as an ordered list, so the ids must come in the stated order as well
    // as in the stated number. The last case reverses the order by its own Order by item: dates 3,
    // 2 and 1 December give 90003, 90002, 90001.
    const struct {
        const char *what;
        QList<Item> items;
        QList<qint64> ids;
    } cases[] = {
        {"every value null: no restriction", {{"Y_BILLTYPE_ID", 0}, {"Y_BILLSTATUS", 1}, ours},
         {90001, 90002, 90003}},
        {"a range without upper bound is skipped", {ours, {"Y_BILLDATE", 4, first, ROVariant::Null(), true}},
         {90001, 90002, 90003}},
        {"the upper bound is exclusive", {ours, {"Y_BILLDATE", 4, first, third, true}}, {90001, 90002}},
        {"a value compared by its condition", {ours, december, {"Y_BILLTYPE_ID", 0, id(kPurchase)}}, {90003}},
        {"Order by in any case, last", {ours, {"oRDER bY", 0, QStringLiteral("Y_BILLDATE DESC")}},
         {90003, 90002, 90001}},
    };
    // The parameter list built by ParamList is a temporary whose raw pointer goes into the call.
    // It lives until the end of the full expression, which covers the remote call; storing the
    // pointer in a variable of its own first would leave it dangling.
    for (const auto &c : cases) {
        const ROBinary stream = query->ExecuteQuery(QStringLiteral("BillSearch"), ParamList(c.items).get());
        EXPECT_EQ(Ids(stream, QStringLiteral("BillSearch")), c.ids) << c.what;
    }

    // The same Order by item that is accepted at the end of a list is refused when a condition
    // follows it. The wording is compared in full, so a changed message on the server breaks this
    // check.
    EXPECT_EQ(RemoteRefusal([&] {
                  query->ExecuteQuery(QStringLiteral("BillSearch"),
                                      ParamList({{"Order by", 0, QStringLiteral("Y_BILLDATE")}, december}).get());
              }),
              QStringLiteral("Order by 参数只能在最后！"));
    // An unknown query name is an error that repeats the name asked for, and not an empty table
    // that a client could take for "no rows".
    EXPECT_EQ(RemoteRefusal([&] { query->ExecuteQuery(QStringLiteral("NoSuchQuery"), ParamList({}).get()); }),
              QStringLiteral("找不到名为NoSuchQuery的数据集！"));
    // Without a name there is no query to run, and the conditions passed along make no difference.
    // The answer is a stream that exists but holds zero bytes, which a caller must tell apart from
    // a nil one.
    const ROBinary empty = query->ExecuteQuery(QString(), ParamList({december}).get());
    EXPECT_FALSE(empty.IsNil());
    EXPECT_TRUE(empty.Bytes().isEmpty());
}

TEST_F(qzQueryService, AnAnswerOverTheServersLimitComesBackAsAnError)
{
    // The server listens again with a small limit for the test and as it was
    // after it.
    TROSuperTcpServer &server = ServerTest::DataModule().Server();
    // Read before the first change, since the restore step at the end of the test has no other
    // source for the old value.
    const qint64 limit = server.MaxPackageSize();
    // The size is changed only between switching the server off and on again. The same steps serve
    // both directions: once with 1024 bytes and once with the saved limit.
    const auto restart = [&](qint64 bytes) {
        server.SetActive(false);
        server.SetMaxPackageSize(bytes);
        server.SetActive(true);
    };
    // The bills are posted while the old limit still holds, so the 1024 bytes bear only on the
    // login and the queries that follow. They also give the search more rows to return.
    PostScenario();
    restart(1024);
    // The destructor puts the old limit back however the test ends, also when an exception leaves
    // it. The object is declared before the channel and the service, so it is destroyed after them
    // and the server restarts when they are gone. Its lambda refers to restart and limit, which
    // must therefore be declared earlier still.
    struct Restore
    {
        std::function<void()> undo;
        ~Restore() { undo(); }
    } const restore{[&] { restart(limit); }};

    // A login belongs to a client id. The channel below is created with the same id, which is how
    // its calls come to run in the session just opened.
    const QUuid client = QUuid::createUuid();
    LogIn(client, 0, QStringLiteral("超级用户"));
    const auto channel = ServerTest::NewChannel(client);
    channel->SetRequestTimeout(10 * 60 * 1000); // what a caller of a large report waits
    const auto query = CoqzQueryService::Create(std::make_shared<TROBinMessage>(), channel);
    QElapsedTimer timer;
    timer.start();
    // An empty parameter list sets no restriction, so the whole search result is asked for and
    // exceeds 1024 bytes.
    const QString refusal =
        RemoteRefusal([&] { query->ExecuteQuery(QStringLiteral("BillSearch"), ParamList({}).get()); });
    // The message has to name the limit that was passed. Looking for the number alone leaves the
    // rest of the wording open.
    EXPECT_TRUE(refusal.contains(QStringLiteral("1024"))) << refusal.toStdString();
    // The channel would wait 10 * 60 * 1000 = 600000 ms for an answer. Finishing under 20000 ms
    // shows that the server answered with an error and that the refusal is not the client's own
    // timeout.
    EXPECT_LT(timer.elapsed(), 20000);
    // A small answer on the same channel.
    EXPECT_TRUE(query->ExecuteQuery(QString(), ParamList({}).get()).Bytes().isEmpty());
}

// The rows are chosen so that a wrong shop or a wrong kind of bill would change the count, and the
// expected figure is read from the database with shop 2 fixed in the statement.
TEST_F(qzQueryService, ProcedureReportsRunForTheSessionsShop)
{
    // A sale and a purchase drafted in shop 2 and a sale in another shop;
    // the client asks for shop 99 and a session of its own, and names a
    // parameter the report does not have. Kind 0 counts purchase drafts.
    Bill(90101, kSale, 0);
    Bill(90102, kPurchase, 0);
    // Written straight into the table with shop 99, the shop the client will ask for. The other
    // two bills come from Bill and count for shop 2, which is what the comparison below relies on.
    db->Exec(QStringLiteral("INSERT INTO BILL (ID_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS) "
                            "VALUES (90103, CURRENT_TIMESTAMP, 109, 99, 0)"));
    // The expected number is counted and not written down, because the profile may bring purchase
    // drafts of its own. Bill 90102 makes it at least 1, so the later comparison cannot succeed on
    // two zeros.
    const qint64 drafts = Count(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE SRCSHOP_ID = 2 AND BILLSTATUS = 0 "
                                               "AND BILLTYPE_ID = 41"));
    const auto query = Query();
    // The name is sent with a blank on either side and the report is still found. ASHOPID 99 must
    // give way to the session's shop, and the unknown NOSUCHPARAM must be ignored instead of
    // failing the call.
    const auto rows = Report(*query, QStringLiteral(" P_BILLCOUNTTIP "),
                             {{"ATIPTYPE", 0, 0}, {"ASHOPID", 0, id(99)}, {"NOSUCHPARAM", 0, 1}});
    // The count is asserted before the first row is read: without a row the field access below
    // would have nothing to read.
    ASSERT_EQ(rows->RecordCount(), 1);
    rows->First();
    EXPECT_EQ(rows->FieldByName(QStringLiteral("ACOUNT")).AsLargeInt(), drafts);
    EXPECT_GE(drafts, 1);
    // The dedicated call has to agree with the report for kind 0, so the two ways of counting
    // drafts cannot drift apart unnoticed.
    EXPECT_EQ(query->GetTipBillCount(0), drafts);

    // Unlike with the named queries, only the fact of a refusal is checked here and not its
    // wording.
    EXPECT_FALSE(RemoteRefusal([&] { query->ExecuteQueryBySP(QStringLiteral("NoSuchReport"), ParamList({}).get()); })
                     .isEmpty());
}

// --- reports on posted bills ----------------------------------------------------------------

TEST_F(qzQueryService, StockReportsFollowThePostedBills)
{
    // What the scenario does to cola in 主仓库: 240 at the start, 160 bought, 100 sold, 20 returned
    // and 50 moved to 门店仓库, which leaves 240 + 160 - 100 + 20 - 50 = 270 there and 50 in the
    // other.
    PostScenario();
    const auto query = Query();

    // Stock now: all store houses of the shop, and 主仓库 alone.
    const auto all = Report(*query, QStringLiteral("P_REPORT_STOCK"),
                            {{"ASTOREHOUSE_ID", 0, id(0)}, {"LINEMODE", 0, 1}, {"APRICEMODE", 0, 0}});
    // StockOf without a store house answers for 主仓库. Its cost is read from the database and not
    // written as a number, so the report is checked against the figure the posting really left.
    const auto [qtyNow, costNow] = StockOf(kCola);
    // Store house 0 stands for the whole shop: 270 + 50 = 320 pieces, and the two costs added.
    ExpectFigures(RowOf(*all, QStringLiteral("GOODSID"), kCola),
                  {{"QTY", 320}, {"COSTSUM", costNow + StockOf(kCola, kShopStore).second}}, "stock, all");
    EXPECT_NEAR(qtyNow, 270, 1e-9);
    // This report gives one row per goods and store house. The loop keeps the cola rows in the
    // order they come, so the comparison also fixes 主仓库 before 门店仓库.
    const auto spread = Report(*query, QStringLiteral("P_REPORT_STOCK_DISTTRIBUTE"), {{"LINEMODE", 0, 1}});
    QList<double> perStore;
    for (spread->First(); !spread->Eof(); spread->Next()) {
        if (spread->FieldByName(QStringLiteral("GOODSID")).AsLargeInt() == kCola)
            perStore << spread->FieldByName(QStringLiteral("QTY")).AsFloat();
    }
    EXPECT_EQ(perStore, (QList<double>{270, 50})) << "主仓库, 门店仓库";
    // The same report with a store house named must drop the 50 pieces of the other one and leave
    // quantity and cost as StockOf gave them.
    const auto main = Report(*query, QStringLiteral("P_REPORT_STOCK"), {{"ASTOREHOUSE_ID", 0, id(kMainStore)}});
    ExpectFigures(RowOf(*main, QStringLiteral("GOODSID"), kCola), {{"QTY", 270}, {"COSTSUM", costNow}}, "stock, 主仓库");

    // The period from day -7 up to day -3: the return and the transfer.
    const QList<Item> period = {{"ABEGINDATE", 0, day(DaysAgo(7))}, {"AENDDATE", 0, day(DaysAgo(3))}};
    // Before day -7 there were 240 + 160 - 100 = 300 pieces. Over the whole shop the transfer
    // counts on both sides, so the 70 coming in are 20 returned and 50 arriving, the 50 going out
    // are the same transfer leaving, and 300 + 70 - 50 = 320.
    auto history = Report(*query, QStringLiteral("P_REPORT_STOCK_HISTORY"), period);
    ExpectFigures(RowOf(*history, QStringLiteral("GOODSID"), kCola),
                  {{"INIQTY", 300}, {"INQTY", 70}, {"OUTQTY", 50}, {"QTY", 320}}, "history, all");
    // For 主仓库 alone the arrival in the other store house drops out: 300 + 20 - 50 = 270.
    history = Report(*query, QStringLiteral("P_REPORT_STOCK_HISTORY"),
                     period + QList<Item>{{"ASTOREHOUSE_ID", 0, id(kMainStore)}});
    ExpectFigures(RowOf(*history, QStringLiteral("GOODSID"), kCola),
                  {{"INIQTY", 300}, {"INQTY", 20}, {"OUTQTY", 50}, {"QTY", 270}}, "history, 主仓库");

    // Every movement of 主仓库 since day -11 by kind of bill.
    const auto io = Report(*query, QStringLiteral("P_REPORT_GOODSIOANALYZE"),
                           {{"STARTDATE", 0, day(DaysAgo(11))}, {"ENDDATE", 0, day(DaysAgo(-1))},
                            {"STOREHOUSE_ID", 0, id(kMainStore)}, {"LINEMODE", 0, 1}});
    // The columns have to add up: 240 + 160 - 100 + 20 + 0 - 50 + 0 - 0 = 270. The opening cost is
    // 240 at 1.6, which is 384, and the purchase is 160 at 2.2, which is 352. The period ends
    // tomorrow, so the closing cost equals the cost in stock now.
    ExpectFigures(RowOf(*io, QStringLiteral("GOODSID"), kCola),
                  {{"INIQTY", 240}, {"INICOSTSUM", 384}, {"PURCHASEQTY", 160}, {"PURCHASECOSTSUM", 352},
                   {"SALEQTY", 100}, {"SALERETURNQTY", 20}, {"MOVEINQTY", 0}, {"MOVEOUTQTY", 50},
                   {"OTHERINQTY", 0}, {"OTHEROUTQTY", 0}, {"ENDQTY", 270}, {"ENDCOSTSUM", costNow}},
                  "in and out");
}

TEST_F(qzQueryService, SalesAndAccountsCountReturnsNegative)
{
    PostScenario();
    const auto query = Query();
    // The two dates must stay first and second: the calls below take period[0] and period[1] alone
    // when they want the period without the flags.
    const QList<Item> period = {{"STARTDATE", 0, day(DaysAgo(30))}, {"ENDDATE", 0, day(DaysAgo(-1))},
                                {"INCLUDESALEBILL", 0, 1}, {"INCLUDESALERETURNBILL", 0, 1}};
    // The costs are those the posting wrote on the lines. The sale's lies above the return's, so
    // the profit is 400 less their difference.
    const double saleCost = LinesCost(91010);
    const double returnCost = LinesCost(91020);
    // With both flags set the return is subtracted from the sale: 100 - 20 = 80 pieces and 500 -
    // 100 = 400 in money. The price is the average of what remains, 400 / 80 = 5.
    auto sales = Report(*query, QStringLiteral("P_REPORT_SALE_GOODS"), period);
    ExpectFigures(RowOf(*sales, QStringLiteral("GOODSID"), kCola),
                  {{"QTY", 80}, {"TAXTOTALMONEY", 400}, {"TOTALMONEY", 400}, {"COSTSUM", saleCost - returnCost},
                   {"PROFIT", 400 - saleCost + returnCost}, {"PRICE", 5}},
                  "sales with returns");
    // Leaving the sale flag out is what excludes the sales. The return then stands alone and keeps
    // its minus sign.
    sales = Report(*query, QStringLiteral("P_REPORT_SALE_GOODS"),
                   {period[0], period[1], {"INCLUDESALERETURNBILL", 0, 1}});
    ExpectFigures(RowOf(*sales, QStringLiteral("GOODSID"), kCola), {{"QTY", -20}, {"TOTALMONEY", -100}},
                  "returns alone");

    // The report made for returns needs no flag and has to give the same figures as the general
    // one did with the return flag alone.
    sales = Report(*query, QStringLiteral("P_REPORT_SALERETURN_GOODS"), {period[0], period[1]});
    ExpectFigures(RowOf(*sales, QStringLiteral("GOODSID"), kCola), {{"QTY", -20}, {"TOTALMONEY", -100}},
                  "sale returns");
    // The price again comes from the totals, 352 / 160 = 2.2. The scenario has no purchase return,
    // so asking for returns as well changes nothing here.
    const auto purchases = Report(*query, QStringLiteral("P_REPORT_PURCHASE_GOODS"),
                                  {period[0], period[1], {"ISWITHRETURN", 0, 1}, {"PARTNER_ID", 0, id(kVendor)}});
    ExpectFigures(RowOf(*purchases, QStringLiteral("GOODSID"), kCola),
                  {{"QTY", 160}, {"TOTALMONEY", 352}, {"PRICE", 2.2}}, "purchases");

    // By partner and by operator: the sale and the return of 东方便利店,
    // both handled by 张三.
    const QList<std::pair<const char *, double>> byWhom = {
        {"BILLCOUNT", 2}, {"QTY", 80}, {"TOTALMONEY", 400}, {"PROFIT", 400 - saleCost + returnCost}};
    // One list of figures serves three groupings, since the sale and the return share partner,
    // store house and operator. BILLCOUNT is 2 because a return adds to the number of bills while
    // it lowers quantity and money.
    ExpectFigures(RowOf(*Report(*query, QStringLiteral("P_REPORT_SALE_CUSTOMER"), period), QStringLiteral("PARTNERID"),
                        kCustomer),
                  byWhom, "sales by partner");
    ExpectFigures(RowOf(*Report(*query, QStringLiteral("P_REPORT_SALE_STOREHOUSE"), period),
                        QStringLiteral("STOREHOUSEID"), kMainStore),
                  byWhom, "sales by store house");
    // This procedure names its period ASTARTDATE and AENDDATE, so only the values are taken over
    // from the shared items. Since unknown parameters are ignored, the names STARTDATE and ENDDATE
    // would not be refused here; they would leave the period unset.
    ExpectFigures(RowOf(*Report(*query, QStringLiteral("P_REPORT_PROFIT_EMPLOYEE"),
                                {{"ASTARTDATE", 0, period[0].value}, {"AENDDATE", 0, period[1].value}}),
                        QStringLiteral("EMPLOYEEID"), kClerk),
                  byWhom, "profit by operator");

    // REMAIN is RECIEVE less PAY. The customer stands at 500 - 100 = 400, and the supplier, with
    // 352 on the other side, at -352.
    const auto accounts = Report(*query, QStringLiteral("P_REPORT_PARTNERACCOUNT"), {{"LINEMODE", 0, 1}});
    ExpectFigures(RowOf(*accounts, QStringLiteral("PARTNERID"), kCustomer),
                  {{"RECIEVE", 400}, {"PAY", 0}, {"REMAIN", 400}}, "customer");
    ExpectFigures(RowOf(*accounts, QStringLiteral("PARTNERID"), kVendor), {{"PAY", 352}, {"REMAIN", -352}},
                  "supplier");
    // 张三 handled all three: what they wrote on the partners' accounts.
    const auto byOperator = Report(*query, QStringLiteral("P_REPORT_EMPLOYEEACCOUNT"), {{"LINEMODE", 0, 1}});
    // One operator handled bills on both sides, so both amounts meet in his row: 400 - 352 = 48.
    ExpectFigures(RowOf(*byOperator, QStringLiteral("EMPLOYEEID"), kClerk),
                  {{"RECIEVE", 400}, {"PAY", 352}, {"REMAIN", 48}}, "accounts by operator");
    // A second row would mean that some bill had been counted under another operator or under
    // none.
    EXPECT_EQ(byOperator->RecordCount(), 1);
}

// Goes from the sums down to the lines behind them, and then reverses the sale to see that the
// reports follow. The part after the red word depends on what the part before it checked, so new
// checks on the untouched scenario belong above it.
TEST_F(qzQueryService, PurchasesAndSalesByObjectAndLine)
{
    PostScenario();
    const auto query = Query();
    // The period carries no flags here. Sales and returns are separate items, so each call can add
    // just the kinds it wants.
    const QList<Item> period = {{"STARTDATE", 0, day(DaysAgo(30))}, {"ENDDATE", 0, day(DaysAgo(-1))}};
    const Item sales = {"INCLUDESALEBILL", 0, 1};
    const Item returns = {"INCLUDESALERETURNBILL", 0, 1};

    ExpectFigures(RowOf(*Report(*query, QStringLiteral("P_REPORT_PURCHASE_VENDOR"),
                                period + QList<Item>{{"ISWITHRETURN", 0, 1}}),
                        QStringLiteral("PARTNERID"), kVendor),
                  {{"BILLCOUNT", 1}, {"QTY", 160}, {"TOTALMONEY", 352}}, "purchases by supplier");
    ExpectFigures(RowOf(*Report(*query, QStringLiteral("P_REPORT_SALERETURN_PARTNER"), period),
                        QStringLiteral("PARTNERID"), kCustomer),
                  {{"BILLCOUNT", 1}, {"QTY", -20}, {"TOTALMONEY", -100}}, "returns by partner");
    // The scenario holds no purchase return, and a report without matching bills answers a table
    // without rows, not an error.
    EXPECT_TRUE(Report(*query, QStringLiteral("P_REPORT_PCRETURN_EMPLOYEE"), period)->RecordCount() == 0);

    // The lines of the partner, oldest first, and the lines by kind.
    auto lines = Report(*query, QStringLiteral("P_REPORT_SALE_PARTNER_DT"),
                        period + QList<Item>{sales, returns, {"PARTNER_ID", 0, id(kCustomer)}});
    // The bill codes are the letter B and the bill id. Both lines belong to one partner, so their
    // order shows the sorting by date: the sale of day -8 before the return of day -6.
    EXPECT_EQ(TestSupport::ColumnTexts(*lines, QStringLiteral("BILLCODE")),
              (QStringList{QStringLiteral("B91010"), QStringLiteral("B91020")}));
    // Line reports sign the quantity as the summaries do, and the return shows as -20.
    EXPECT_EQ(TestSupport::ColumnTexts(*lines, QStringLiteral("QTY")), (QStringList{QStringLiteral("100"), QStringLiteral("-20")}));
    EXPECT_EQ(TestSupport::ColumnTexts(*lines, QStringLiteral("OPERATORNAME")),
              (QStringList{QStringLiteral("张三"), QStringLiteral("张三")}));
    // With the return flag alone, the line of the sale must not appear. Its 500 would be a second
    // entry in this column.
    lines = Report(*query, QStringLiteral("P_REPORT_SALE_BILLDETAIL"), period + QList<Item>{returns});
    EXPECT_EQ(TestSupport::ColumnTexts(*lines, QStringLiteral("TOTALMONEY")), QStringList{QStringLiteral("-100")});
    lines = Report(*query, QStringLiteral("P_REPORT_SLRETURN_STOREHOUSE_DT"),
                   period + QList<Item>{{"STOREHOUSE_ID", 0, id(kShopStore)}});
    EXPECT_EQ(lines->RecordCount(), 0) << "the return came into 主仓库";
    // 10702 is another unit of cola. The report turns it into the base goods before it looks for
    // purchases and so finds the one line at 2.2.
    lines = Report(*query, QStringLiteral("P_REPORT_PURCHASEPRICEHISTORY"),
                   {period[0], period[1], {"AGOODSID", 0, id(10702)}});
    EXPECT_EQ(TestSupport::ColumnTexts(*lines, QStringLiteral("PRICE")), QStringList{QStringLiteral("2.2")})
        << "a goods of any unit stands for its base goods";

    // Red-wording the sale takes it out of every sales figure: its copy's
    // lines cancel it.
    const auto bills = LogIn();
    // The id of the reversing copy is drawn from the server beforehand and handed to the posting.
    // That way the test knows under which id to look the copy up in the statements further down.
    const qint64 copy = IssuedId(*bills);
    // The third argument asks for the red word instead of an ordinary posting. The bill itself
    // stays in the table and changes to status 2, while its copy is added under the id given.
    bills->PostBill(PostInfo(91010, 0, true, copy).get());
    // Asserted, since the figures that follow make no sense if the reversal did not happen.
    ASSERT_EQ(Status(91010), 2);
    // Sale, copy and return together give 100 - 100 - 20 = -20 pieces and 500 - 500 - 100 = -100
    // in money.
    ExpectFigures(RowOf(*Report(*query, QStringLiteral("P_REPORT_SALE_GOODS"), period + QList<Item>{sales, returns}),
                        QStringLiteral("GOODSID"), kCola),
                  {{"QTY", -20}, {"TOTALMONEY", -100}}, "after the red word");
    // The reversed sale does not vanish from the line report. It is listed with its copy, as two
    // lines of 100 and -100 that add up to nothing; the return is absent because its flag is not
    // set.
    lines = Report(*query, QStringLiteral("P_REPORT_SALE_GOODS_DT"),
                   period + QList<Item>{sales, {"GOODS_ID", 0, id(kCola)}});
    double sum = 0;
    // The sum is used because it proves opposite signs without depending on which of the two lines
    // comes first.
    for (const QString &qty : TestSupport::ColumnTexts(*lines, QStringLiteral("QTY")))
        sum += qty.toDouble();
    EXPECT_EQ(lines->RecordCount(), 2);
    EXPECT_NEAR(sum, 0, 1e-9);

    // The plain sales statements sign the copy by its reversed lines alone.
    const auto customer = ParamList({{"B.PARTNER_ID", 0, id(kCustomer)}});
    // ReadTable is given the name of the query again, since the stream names the table inside it
    // after the query.
    const auto byBill = TestSupport::ReadTable(query->ExecuteQuery(QStringLiteral("SALEREPORT_BILL"), customer.get()),
                                               QStringLiteral("SALEREPORT_BILL"));
    ExpectFigures(RowOf(*byBill, QStringLiteral("ID_"), 91010), {{"TOTALMONEY", 500}}, "the red-worded sale");
    // -500 shows that the copy is negated once. Were the sign turned a second time for being a
    // copy, it would come out as 500 and the reversed sale would count double.
    ExpectFigures(RowOf(*byBill, QStringLiteral("ID_"), copy), {{"TOTALMONEY", -500}}, "its copy");
    ExpectFigures(RowOf(*byBill, QStringLiteral("ID_"), 91020), {{"TOTALMONEY", -100}}, "the return");
    const auto costLines = TestSupport::ReadTable(
        query->ExecuteQuery(QStringLiteral("SALECOSTREPORT"), customer.get()), QStringLiteral("SALECOSTREPORT"));
    // One line for each of the three bills of the customer: sale, copy and return.
    EXPECT_EQ(costLines->RecordCount(), 3);
    ExpectFigures(RowOf(*costLines, QStringLiteral("BILL_ID"), 91010), {{"QTY", 100}, {"TOTALMONEY", 500}},
                  "the red-worded sale's line");
    ExpectFigures(RowOf(*costLines, QStringLiteral("BILL_ID"), copy), {{"QTY", -100}, {"TOTALMONEY", -500}},
                  "its copy's line");
    ExpectFigures(RowOf(*costLines, QStringLiteral("BILL_ID"), 91020), {{"QTY", -20}, {"TOTALMONEY", -100}},
                  "the return's line");
}

TEST_F(qzQueryService, EveryViewOfThePurchasesAndSales)
{
    // The scenario and a purchase return of 10 cola @2.2 to the supplier
    // on day -3, all handled by 张三 in 主仓库. Cola costs 736 / 400 = 1.84
    // from the purchase on: the sale takes 184 out, the return brings 36.8
    // back, the transfer moves 92 and the purchase return takes 18.4.
    PostScenario();
    // The purchase price of 2.2 makes 22 in money, but the stock gives the goods up at its average
    // cost: 10 at 1.84 is 18.4. Money and cost therefore differ in the checks below.
    Post(91050, 107, DaysAgo(3), kVendor, 10, 2.2, -1);
    const auto query = Query();
    const QList<Item> period = {{"STARTDATE", 0, day(DaysAgo(30))}, {"ENDDATE", 0, day(DaysAgo(-1))}};
    // Purchase reports leave returns out unless this item is present, while sales reports take one
    // flag for each kind of bill.
    const Item withReturns = {"ISWITHRETURN", 0, 1};
    const QList<Item> sales = {{"INCLUDESALEBILL", 0, 1}, {"INCLUDESALERETURNBILL", 0, 1}};

    // Summaries: the row of the object with its bills, quantity and money.
    const struct
    {
        const char *procedure;
        QList<Item> items;
        // The field and the value that pick the row to check. The reports may hold further rows,
        // which these cases do not look at.
        const char *keyField;
        qint64 key;
        // Only the columns named here are compared. With returns the purchases come to 160 - 10 =
        // 150 pieces and 352 - 22 = 330 in money; for the sales the cost is 184 - 36.8 = 147.2 and
        // the profit 400 - 147.2 = 252.8.
        QList<std::pair<const char *, double>> figures;
    } summaries[] = {
        {"P_REPORT_PURCHASE_EMPLOYEE", period + QList<Item>{withReturns}, "EMPLOYEEID", kClerk,
         {{"BILLCOUNT", 2}, {"QTY", 150}, {"TOTALMONEY", 330}}},
        {"P_REPORT_PURCHASE_EMPLOYEE", period, "EMPLOYEEID", kClerk, {{"BILLCOUNT", 1}, {"QTY", 160}, {"TOTALMONEY", 352}}},
        {"P_REPORT_PURCHASE_STOREHOUSE", period + QList<Item>{withReturns}, "STOREHOUSEID", kMainStore,
         {{"BILLCOUNT", 2}, {"QTY", 150}, {"TOTALMONEY", 330}}},
        {"P_REPORT_PURCHASERETURN_GOODS", period, "GOODSID", kCola, {{"QTY", -10}, {"TOTALMONEY", -22}, {"PRICE", 2.2}}},
        {"P_REPORT_PURCHASERETURN_PARTNER", period, "PARTNERID", kVendor,
         {{"BILLCOUNT", 1}, {"QTY", -10}, {"TOTALMONEY", -22}}},
        {"P_REPORT_PCRETURN_STOREHOUSE", period, "STOREHOUSEID", kMainStore,
         {{"BILLCOUNT", 1}, {"QTY", -10}, {"TOTALMONEY", -22}}},
        {"P_REPORT_SALE_EMPLOYEE", period + sales, "EMPLOYEEID", kClerk,
         {{"BILLCOUNT", 2}, {"QTY", 80}, {"TOTALMONEY", 400}, {"COSTSUM", 147.2}, {"PROFIT", 252.8}}},
        {"P_REPORT_SALERETURN_EMPLOYEE", period, "EMPLOYEEID", kClerk,
         {{"BILLCOUNT", 1}, {"QTY", -20}, {"TOTALMONEY", -100}, {"COSTSUM", -36.8}}},
        {"P_REPORT_SALERETURN_STOREHOUSE", period, "STOREHOUSEID", kMainStore,
         {{"BILLCOUNT", 1}, {"QTY", -20}, {"TOTALMONEY", -100}}},
        {"P_REPORT_PROFIT_PARTNER", {{"ASTARTDATE", 0, period[0].value}, {"AENDDATE", 0, period[1].value}}, "PARTNERID",
         kCustomer, {{"BILLCOUNT", 2}, {"QTY", 80}, {"TOTALMONEY", 400}, {"COSTSUM", 147.2}, {"PROFIT", 252.8}}},
    };
    // The name of the procedure is passed on as the message, so a failure in the loop says which
    // report went wrong.
    for (const auto &c : summaries)
        ExpectFigures(RowOf(*Report(*query, QLatin1String(c.procedure), c.items), QLatin1String(c.keyField), c.key),
                      c.figures, c.procedure);

    // Line details, oldest first: the lines' bills and signed quantities.
    const struct
    {
        const char *procedure;
        QList<Item> items;
        // Bills and quantities are expected as texts, in the order of the report. Two empty lists
        // mean that no line may come, as with purchases for 门店仓库 or purchase returns to a
        // customer.
        QStringList bills;
        QStringList quantities;
    } details[] = {
        {"P_REPORT_PURCHASE_BILLDETAIL",
         period + QList<Item>{{"INCLUDEPURCHASEBILL", 0, 1}, {"INCLUDEPURCHASERETURNBILL", 0, 1}},
         {"91000", "91050"}, {"160", "-10"}},
        {"P_REPORT_PURCHASE_GOODS_DT", period + QList<Item>{withReturns, {"GOODS_ID", 0, id(10702)}}, {"91000", "91050"},
         {"160", "-10"}},
        {"P_REPORT_PURCHASE_EMPLOYEE_DT", period + QList<Item>{{"EMPLOYEE_ID", 0, id(kClerk)}}, {"91000"}, {"160"}},
        {"P_REPORT_PURCHASE_PARTNER_DT", period + QList<Item>{withReturns, {"PARTNER_ID", 0, id(kVendor)}},
         {"91000", "91050"}, {"160", "-10"}},
        {"P_REPORT_PURCHASE_STOREHOUSE_DT", period + QList<Item>{{"STOREHOUSE_ID", 0, id(kShopStore)}}, {}, {}},
        {"P_REPORT_PCRETURN_GOODS_DT", period + QList<Item>{{"GOODS_ID", 0, id(kCola)}}, {"91050"}, {"-10"}},
        {"P_REPORT_PCRETURN_EMPLOYEE_DT", period + QList<Item>{{"EMPLOYEE_ID", 0, id(kClerk)}}, {"91050"}, {"-10"}},
        {"P_REPORT_PCRETURN_PARTNER_DT", period + QList<Item>{{"PARTNER_ID", 0, id(kCustomer)}}, {}, {}},
        {"P_REPORT_PCRETURN_STOREHOUSE_DT", period + QList<Item>{{"STOREHOUSE_ID", 0, id(kMainStore)}}, {"91050"},
         {"-10"}},
        {"P_REPORT_SALE_EMPLOYEE_DT", period + QList<Item>{sales[0], {"EMPLOYEE_ID", 0, id(kClerk)}}, {"91010"}, {"100"}},
        {"P_REPORT_SALE_STOREHOUSE_DT", period + sales + QList<Item>{{"STOREHOUSE_ID", 0, id(kMainStore)}},
         {"91010", "91020"}, {"100", "-20"}},
        {"P_REPORT_SALERETURN_EMPLOYEE_DT", period + QList<Item>{{"EMPLOYEE_ID", 0, id(kClerk)}}, {"91020"}, {"-20"}},
        {"P_REPORT_SALERETURN_PARTNER_DT", period + QList<Item>{{"PARTNER_ID", 0, id(kCustomer)}}, {"91020"}, {"-20"}},
        {"P_REPORT_SALEPRICEHISTORY", period + QList<Item>{{"AGOODSID", 0, id(10702)}, {"APARTNERID", 0, id(kCustomer)}},
         {"91010"}, {"100"}},
    };
    // Both columns are read from the same answer, so the n-th bill and the n-th quantity belong to
    // the same line.
    for (const auto &c : details) {
        const auto lines = Report(*query, QLatin1String(c.procedure), c.items);
        EXPECT_EQ(TestSupport::ColumnTexts(*lines, QStringLiteral("BILL_ID")), c.bills) << c.procedure;
        EXPECT_EQ(TestSupport::ColumnTexts(*lines, QStringLiteral("QTY")), c.quantities) << c.procedure;
    }

    // Cola per store house, and its movements in 主仓库 from day -9 with
    // the stock after each: 400 after the purchase.
    const auto stores = Report(*query, QStringLiteral("P_REPORT_STOCK_STOREHOUSE"), {{"AGOODS_ID", 0, id(10702)}});
    // The purchase return lowers 主仓库 from 270 to 260, worth 260 * 1.84 = 478.4. The transferred 50
    // carried their cost along, 50 * 1.84 = 92.
    ExpectFigures(RowOf(*stores, QStringLiteral("STOREHOUSE_ID"), kMainStore),
                  {{"QTY", 260}, {"COSTSUM", 478.4}, {"COSTPRICE", 1.84}}, "主仓库");
    ExpectFigures(RowOf(*stores, QStringLiteral("STOREHOUSE_ID"), kShopStore), {{"QTY", 50}, {"COSTSUM", 92}}, "门店仓库");
    // The purchase lies before day -9 and gives no line. It shows only in the balances, which
    // start from 400 pieces worth 736.
    const auto moves = Report(*query, QStringLiteral("P_REPORT_STOCK_DETAIL"),
                              {{"AGOODSID", 0, id(kCola)}, {"ASTARTDATE", 0, day(DaysAgo(9))},
                               {"AENDDATE", 0, day(DaysAgo(-1))}, {"ASTOREHOUSE_ID", 0, id(kMainStore)}});
    EXPECT_EQ(TestSupport::ColumnTexts(*moves, QStringLiteral("BILL_ID")),
              (QStringList{QStringLiteral("91010"), QStringLiteral("91020"), QStringLiteral("91030"),
                           QStringLiteral("91050")}));
    // Rounds to four decimals so that the lists can be compared exactly. Costs built up by adding
    // and subtracting are rarely the exact double: 588.8 may arrive with a tiny remainder, while
    // 5888000 / 10000 gives the same double as the literal.
    const auto numbers = [&](const char *field) {
        QList<double> values;
        for (const QVariant &v : TestSupport::Column(*moves, QLatin1String(field)))
            values << std::round(v.toDouble() * 10000) / 10000;
        return values;
    };
    EXPECT_EQ(numbers("INQTY"), (QList<double>{0, 20, 0, 0}));
    EXPECT_EQ(numbers("OUTQTY"), (QList<double>{100, 0, 50, 10}));
    EXPECT_EQ(numbers("OUTCOSTSUM"), (QList<double>{184, 0, 92, 18.4}));
    // Each balance is the one before it plus what came in less what went out: 400 - 100 = 300,
    // then 300 + 20 = 320, 320 - 50 = 270 and 270 - 10 = 260.
    EXPECT_EQ(numbers("BALANCEQTY"), (QList<double>{300, 320, 270, 260}));
    // The same chain in cost, starting from 736: less 184 is 552, plus 36.8 is 588.8, less 92 is
    // 496.8 and less 18.4 is 478.4.
    EXPECT_EQ(numbers("BALANCECOSTSUM"), (QList<double>{552, 588.8, 496.8, 478.4}));
}

TEST_F(qzQueryService, TransfersAndLossesByGoodsAndBill)
{
    PostScenario();
    // A loss has neither a partner nor a price; what it takes out of stock is valued by cost
    // alone.
    Post(91040, 1652, DaysAgo(2), QVariant(), 5, 0, -1); // 5 cola lost in 主仓库
    const auto query = Query();
    const QList<Item> period = {{"ASTARTDATE", 0, day(DaysAgo(30))}, {"AENDDATE", 0, day(DaysAgo(-1))}};
    // Limited to the receiving store house, where the goods come in with a positive cost. The
    // other half of the transfer, the goods leaving 主仓库, must stay out of the sum.
    const double movedCost = Value(QStringLiteral("SELECT SUM(COSTSUM) FROM STOCKIO WHERE BILL_ID = 91030 AND "
                                                  "STOREHOUSE_ID = ?"),
                                   {kShopStore})
                                 .toDouble();
    // Goods that leave are booked with a negative cost, whereas the report states losses as
    // positive amounts, hence the minus sign.
    const double lostCost = -Value(QStringLiteral("SELECT SUM(COSTSUM) FROM STOCKIO WHERE BILL_ID = 91040")).toDouble();
    // If nothing had been booked, both costs would be 0 and reports full of zeros could pass.
    // These two lines stop the test before that.
    ASSERT_GT(movedCost, 0);
    ASSERT_GT(lostCost, 0);

    ExpectFigures(RowOf(*Report(*query, QStringLiteral("P_REPORT_MOVEGOODS"), period), QStringLiteral("GOODSID"), kCola),
                  {{"BILLCOUNT", 1}, {"QTY", 50}, {"COSTSUM", movedCost}}, "transfers");
    // The goods went from 主仓库 to 门店仓库, so a search for transfers into 主仓库 must find none.
    EXPECT_EQ(Report(*query, QStringLiteral("P_REPORT_MOVEGOODS"),
                     period + QList<Item>{{"ADSTSTOREHOUSE_ID", 0, id(kMainStore)}})
                  ->RecordCount(),
              0);
    // The line report expects STARTDATE and ENDDATE where the summary takes ASTARTDATE and
    // AENDDATE, so the values are copied under the other names.
    const auto moves = Report(*query, QStringLiteral("P_REPORT_MOVEGOODS_DT"),
                              {{"STARTDATE", 0, period[0].value}, {"ENDDATE", 0, period[1].value},
                               {"GOODS_ID", 0, id(kCola)}});
    EXPECT_EQ(TestSupport::ColumnTexts(*moves, QStringLiteral("SRCSTOREHOUSENAME")), QStringList{QStringLiteral("主仓库")});
    EXPECT_EQ(TestSupport::ColumnTexts(*moves, QStringLiteral("DESTSTOREHOUSENAME")), QStringList{QStringLiteral("门店仓库")});
    EXPECT_EQ(TestSupport::ColumnTexts(*moves, QStringLiteral("QTY")), QStringList{QStringLiteral("50")});

    // The price is the cost divided by the quantity, not a price from the bill, which was posted
    // with 0.
    ExpectFigures(RowOf(*Report(*query, QStringLiteral("P_REPORT_LOSS"), period), QStringLiteral("GOODSID"), kCola),
                  {{"QTY", 5}, {"COSTSUM", lostCost}, {"COSTPRICE", lostCost / 5}}, "losses");
    // An overflow is the opposite of a loss. The lost goods must not turn up there, not even with
    // a minus sign.
    EXPECT_EQ(Report(*query, QStringLiteral("P_REPORT_OVERFLOW"), period)->RecordCount(), 0);
    // The same period asked for either store house: 主仓库 lists the loss and 门店仓库 stays empty, so
    // the filter looks at where the goods were lost.
    const auto lost = [&](qint64 store) {
        return Report(*query, QStringLiteral("P_REPORT_LOSS_DT"),
                      {{"STARTDATE", 0, period[0].value}, {"ENDDATE", 0, period[1].value}, {"STOREHOUSE_ID", 0, id(store)}});
    };
    EXPECT_EQ(TestSupport::ColumnTexts(*lost(kMainStore), QStringLiteral("BILLCODE")), QStringList{QStringLiteral("B91040")});
    EXPECT_EQ(lost(kShopStore)->RecordCount(), 0);
}

TEST_F(qzQueryService, AccountsAndMoneyFollowTheReceipt)
{
    // The scenario, then today a receipt of 150 in cash from 东方便利店,
    // saved and posted as the bill form does it and assigned to the sale
    // through the finance service.
    PostScenario();
    const auto bills = LogIn();
    {
        using F = TDAFieldDef;
        using T = TDADataType;
        // The bill goes through three steps whose order matters: it is saved as a draft with its
        // payment, assigned to the sale while still a draft, and posted last.
        TDADelta header = BillDelta();
        header.AddInsert({{"ID_", 91100}, {"BILLDATE", DaysAgo(0)},
                          {"BILLTYPE_ID", 1663}, {"SRCSHOP_ID", 2}, {"PARTNER_ID", kCustomer}, {"BILLSTATUS", 0},
                          {"BILLMAKER_ID", 0}, {"TOTALMONEY", 150}});
        TDADelta payment(QStringLiteral("BillPayment"),
                         {F(QStringLiteral("ID_"), T::LargeInt), F(QStringLiteral("BILL_ID"), T::LargeInt),
                          F(QStringLiteral("PAYMENTTYPE_ID"), T::LargeInt), F(QStringLiteral("MONEY"), T::Float)});
        payment.AddInsert({{"ID_", 91101}, {"BILL_ID", 91100}, {"PAYMENTTYPE_ID", 3001}, {"MONEY", 150}});
        // Header and payment travel in one stream, so the receipt is saved together with the money
        // that belongs to it. 150 stands both in the header's total and in the payment.
        bills->SaveBillData(91100, TestSupport::DeltaStream({header, payment}), true);
        // The operator is written directly to the row before the posting. The two reports by
        // employee below look the receipt up under 张三.
        db->Exec(QStringLiteral("UPDATE BILL SET OPERATOR_ID = ? WHERE ID_ = 91100"), {kClerk});
        TDADelta assign(QStringLiteral("BILLASSIGN"),
                        {F(QStringLiteral("ID_"), T::LargeInt), F(QStringLiteral("BILLID"), T::LargeInt),
                         F(QStringLiteral("REFBILLID"), T::LargeInt), F(QStringLiteral("SHOP_ID"), T::LargeInt),
                         F(QStringLiteral("MONEY"), T::Float), F(QStringLiteral("AUDITED"), T::SmallInt),
                         F(QStringLiteral("ISREDWORD"), T::SmallInt)});
        // BILLID is the receipt and REFBILLID the sale it pays. AUDITED starts at 0, as the
        // receipt is not posted yet.
        assign.AddInsert({{"ID_", 91102}, {"BILLID", 91100}, {"REFBILLID", 91010}, {"SHOP_ID", 2}, {"MONEY", 150},
                          {"AUDITED", 0}, {"ISREDWORD", 0}});
        const QUuid client = QUuid::createUuid();
        LogIn(client, 0, QStringLiteral("超级用户"));
        // The finance service gets a session and a channel of its own, apart from the one that
        // saves and posts the bill.
        CoqzFinanceService::Create(std::make_shared<TROBinMessage>(), ServerTest::NewChannel(client))
            ->UpdateData(TestSupport::DeltaStream({assign}));
        bills->PostBill(PostInfo(91100).get());
        // Leaves the test if the receipt was not posted: each money figure below would otherwise
        // fail for that one reason.
        ASSERT_EQ(Status(91100), 1);
    }
    const auto query = Query();
    const QVariant start = day(DaysAgo(30));
    const QVariant end = day(DaysAgo(-1));

    ExpectFigures(RowOf(*Report(*query, QStringLiteral("P_REPORT_BACKMONEYBYPARTNER"),
                                {{"BEGINDATE", 0, start}, {"ENDDATE", 0, end}, {"LINEMODE", 0, 1}}),
                        QStringLiteral("PARTNERID"), kCustomer),
                  {{"BILLCOUNT", 1}, {"MONEY", 150}}, "money back");
    // The line report is asked without an end date, so a missing upper bound must not hide the
    // receipt of today.
    EXPECT_EQ(TestSupport::ColumnTexts(*Report(*query, QStringLiteral("P_REPORT_BKMONEYBYEMPLOYEE_DT"),
                                               {{"EMPLOYEEID", 0, id(kClerk)}, {"BEGINDATE", 0, start}}),
                                       QStringLiteral("BILL_ID")),
              QStringList{QStringLiteral("91100")});
    ExpectFigures(RowOf(*Report(*query, QStringLiteral("P_REPORT_BACKMONEYBYEMPLOYEE"),
                                {{"BEGINDATE", 0, start}, {"ENDDATE", 0, end}}),
                        QStringLiteral("EMPLOYEEID"), kClerk),
                  {{"BILLCOUNT", 1}, {"MONEY", 150}}, "money back by operator");
    EXPECT_EQ(TestSupport::ColumnTexts(*Report(*query, QStringLiteral("P_REPORT_BKMONEYBYPARTNER_DT"),
                                               {{"PARTNER_ID", 0, id(kCustomer)}, {"BEGINDATE", 0, start}}),
                                       QStringLiteral("BILL_ID")),
              QStringList{QStringLiteral("91100")});
    // Asked by the sale and not by the receipt. The 150 can only be found through the assignment,
    // so this line proves that it was stored.
    EXPECT_EQ(TestSupport::ColumnTexts(*Report(*query, QStringLiteral("P_BILLPAYMENTHISTORY"), {{"ABILLID", 0, id(91010)}}),
                                       QStringLiteral("MONEY")),
              QStringList{QStringLiteral("150")});

    // The customer's account: the sale (500) on day -8, the return (-100)
    // on day -6 and the receipt (-150) today.
    const auto history = [&](int from, int to) {
        return RowOf(*Report(*query, QStringLiteral("P_REPORT_PA_HISTORY"),
                             {{"ABEGINDATE", 0, day(DaysAgo(from))}, {"AENDDATE", 0, day(DaysAgo(to))}}),
                     QStringLiteral("PARTNERID"), kCustomer);
    };
    // The sale of day -8 lies before the window and forms the opening 500. Only the return falls
    // inside, and 500 - 100 = 400.
    ExpectFigures(history(7, 5), {{"INIRECIEVE", 500}, {"RECIEVE", -100}, {"ENDRECIEVE", 400}, {"REMAIN", 400}},
                  "the week of the return");
    // The wide window starts before the first bill, so the opening is 0 and the whole account
    // moves inside it: 500 - 100 - 150 = 250.
    ExpectFigures(history(30, -1), {{"INIRECIEVE", 0}, {"RECIEVE", 250}, {"ENDRECIEVE", 250}}, "the month");
    const auto statement = Report(*query, QStringLiteral("P_REPORT_PARTNERACCOUNTBYDETAIL"),
                                  {{"PARTNERID", 0, id(kCustomer)}, {"BEGINDATE", 0, day(DaysAgo(7))}});
    // The running balance after each line: 500 - 100 = 400 after the return, then 400 - 150 = 250
    // after the receipt. The opening 500 is repeated on both lines.
    EXPECT_EQ(TestSupport::ColumnTexts(*statement, QStringLiteral("REMAIN")),
              (QStringList{QStringLiteral("400"), QStringLiteral("250")}));
    EXPECT_EQ(TestSupport::ColumnTexts(*statement, QStringLiteral("INIREMAIN")),
              (QStringList{QStringLiteral("500"), QStringLiteral("500")}));

    // Account 2001 is the cash account. The receipt is its only entry in the period, so the debit
    // and the balance after it are both 150.
    const auto cash = Report(*query, QStringLiteral("P_REPORT_CREDENCE_DT"),
                             {{"STARTDATE", 0, start}, {"ENDDATE", 0, end}, {"ACCOUNT_ID", 0, id(2001)}});
    EXPECT_EQ(TestSupport::ColumnTexts(*cash, QStringLiteral("DEBIT")), QStringList{QStringLiteral("150")});
    EXPECT_EQ(TestSupport::ColumnTexts(*cash, QStringLiteral("REMAIN")), QStringList{QStringLiteral("150")});

    // The rows are added up because the scenario reaches back several days and may lie in two
    // calendar months, depending on the day the test runs. The sum is the same either way.
    const auto business = Report(*query, QStringLiteral("P_REPORT_BUSINESSPERMONTH"), {});
    double sales = 0, purchases = 0, received = 0;
    for (business->First(); !business->Eof(); business->Next()) {
        sales += business->FieldByName(QStringLiteral("SALEMONEY")).AsFloat();
        purchases += business->FieldByName(QStringLiteral("PURCHASEMONEY")).AsFloat();
        received += business->FieldByName(QStringLiteral("RECEIVEMONEY")).AsFloat();
    }
    EXPECT_NEAR(sales, 400, 1e-9);
    EXPECT_NEAR(purchases, 352, 1e-9);
    EXPECT_NEAR(received, 150, 1e-9);

    // Per day: the purchase, the sale, the return and the receipt (the
    // transfer moves no money).
    const auto perDay = Report(*query, QStringLiteral("P_REPORT_BUSINESSPERDAY"),
                               {{"BEGINDATE", 0, start}, {"ENDDATE", 0, end}});
    // Every day of the range comes, in order; the days with bills carry
    // the figures.
    const QVariantList days = TestSupport::Column(*perDay, QStringLiteral("BILLDAY"));
    ASSERT_FALSE(days.isEmpty());
    // The range starts on the first day asked for, although no bill is dated there.
    EXPECT_EQ(days.first().toDate(), DaysAgo(30).date());
    // Checks that there is no gap and no repeated day: each day must be the one before it plus
    // one.
    for (qsizetype i = 1; i < days.size(); ++i)
        EXPECT_EQ(days[i - 1].toDate().addDays(1), days[i].toDate());
    // Only a lower limit for the last day, so the report may end today or on the end date, which
    // is tomorrow.
    EXPECT_GE(days.last().toDate(), QDate::currentDate());
    // Keeps the days with bills and drops the empty ones. Four values remain, and their places
    // mean the same in each list below: purchase, sale, return, receipt.
    const auto figures = [&](const char *field) {
        QList<double> values;
        for (perDay->First(); !perDay->Eof(); perDay->Next())
            if (perDay->FieldByName(QStringLiteral("BILLCOUNT")).AsInteger() > 0)
                values << perDay->FieldByName(QLatin1String(field)).AsFloat();
        return values;
    };
    // The return appears on its own day with -100 instead of lowering the day of the sale.
    EXPECT_EQ(figures("SALEMONEY"), (QList<double>{0, 500, -100, 0}));
    EXPECT_EQ(figures("SALEINCOME"), (QList<double>{0, 500, -100, 0}));
    EXPECT_EQ(figures("PURCHASEMONEY"), (QList<double>{352, 0, 0, 0}));
    EXPECT_EQ(figures("RECEIVEMONEY"), (QList<double>{0, 0, 0, 150}));
}

TEST_F(qzQueryService, RetailMembersAndCommissions)
{
    // Water (10711) sold at 收银台一 (10401) to the card V0001 (12301) by
    // 张三 on day -1: 10 @3, 20 paid in cash and 10 by bank transfer
    // (12101); a sale hung up at the till; 5% commission on the money
    // water brings in.
    constexpr qint64 kWater = 10711;
    // The rows are written directly, as if a till had sent them, with status 1 for a finished
    // sale. The bill's score of 3 and its total of 30 are what the card report must show later.
    db->Exec(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, POSID, "
                            "CARD_ID, OPERATOR_ID, TOTALMONEY, VIPSCORE) VALUES (94000, 'LS-1', ?, 1670, 2, 1, 10401, "
                            "12301, ?, 30, 3)"),
             {DaysAgo(1), kClerk});
    // Goods and base goods are the same with a rate of 1, so the 10 pieces need no conversion.
    // INOUT -1 marks goods that leave.
    db->Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, PRICE, "
                            "DISCPRICE, TOTALMONEY, TAX, INOUT, DESTSTOREHOUSE_ID, POSINDEX) "
                            "VALUES (94001, 94000, ?, ?, 1, 10, 3, 3, 30, 0, -1, ?, 1)"),
             {kWater, kWater, kShopStore});
    // The payments of 20 and 10 make up the whole bill of 30. Two kinds of payment are needed to
    // see that the report splits them into the right columns.
    db->Exec(QStringLiteral("INSERT INTO BILLPAYMENT (ID_, BILL_ID, PAYMENTTYPE_ID, MONEY) VALUES "
                            "(94002, 94000, 3001, 20)"));
    db->Exec(QStringLiteral("INSERT INTO BILLPAYMENT (ID_, BILL_ID, PAYMENTTYPE_ID, MONEY) VALUES "
                            "(94003, 94000, 12101, 10)"));
    // Status 3 is a sale hung up at the till. It lies inside the period and at the same till, so
    // if it were counted, the money report would show 2 bills and 42 instead of 1 and 30.
    db->Exec(QStringLiteral("INSERT INTO BILL (ID_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, POSID, TOTALMONEY) "
                            "VALUES (94010, ?, 1670, 2, 3, 10401, 12)"),
             {DaysAgo(0)});
    db->Exec(QStringLiteral("INSERT INTO PUSHMONEYPLAN (ID_, NAME_, \"TYPE\", SHOPID) VALUES (94100, '水提成', 1, 2)"));
    // The step starts at 0 and has no upper end, so the 30 of this sale falls into it and earns 5
    // percent.
    db->Exec(QStringLiteral("INSERT INTO PUSHMONEYPLANDETAIL (ID_, PLANID, MONEY1, MONEY2, PUSHRATE) "
                            "VALUES (94101, 94100, 0, NULL, 5)"));
    // A plan takes effect through this link. It is tied to the goods and not to an employee, which
    // the checks on the use of the plan rely on.
    db->Exec(QStringLiteral("INSERT INTO GOODSPUSHMONEYPLAN (ID_, GOODSID, PLANID) VALUES (94102, ?, 94100)"), {kWater});
    const auto query = Query();
    const QList<Item> period = {{"ASTARTDATE", 0, day(DaysAgo(30))}, {"AENDDATE", 0, day(DaysAgo(-1))}};

    // Cash and bank transfer land in separate columns that add up to the total: 20 + 10 = 30.
    // Nothing was charged to a partner's account.
    ExpectFigures(RowOf(*Report(*query, QStringLiteral("P_REPORT_RETAILMONEY"), period), QStringLiteral("POSID"), 10401),
                  {{"BILLCOUNT", 1}, {"TOTALMONEY", 30}, {"CASHTOTAL", 20}, {"BANKMONEYTOTAL", 10}, {"PARTNERTOTAL", 0}},
                  "retail money");
    ExpectFigures(RowOf(*Report(*query, QStringLiteral("P_REPORT_RETAILDETAILMONEY"), period),
                        QStringLiteral("BILL_ID"), 94000),
                  {{"QTY", 10}, {"PRICE", 3}, {"CASHTOTAL", 20}, {"BANKTOTAL", 10}}, "retail bills");
    // The counterpart of the check above: the hung-up sale is found here, and the finished one is
    // not.
    EXPECT_EQ(TestSupport::ColumnTexts(*Report(*query, QStringLiteral("P_GETRETAILDRAFT"), {{"APOSID", 0, id(10401)}}),
                                       QStringLiteral("BILL_ID")),
              QStringList{QStringLiteral("94010")});

    // The card's code is V0001 and is asked for in small letters, so the search must not depend on
    // the case.
    ExpectFigures(RowOf(*Report(*query, QStringLiteral("P_REPORT_VIPCONSUME"),
                                {period[0], period[1], {"ACARDCODE", 0, QStringLiteral("v0001")}}),
                        QStringLiteral("CARDID"), 12301),
                  {{"BILLCOUNT", 1}, {"TOTALMONEY", 30}, {"VIPSCORE", 3}}, "the card");
    EXPECT_EQ(TestSupport::ColumnTexts(*Report(*query, QStringLiteral("P_REPORT_CONSUMEDGOODSDETAIL"),
                                               {{"CARDID", 0, id(12301)}}),
                                       QStringLiteral("QTY")),
              QStringList{QStringLiteral("10")});

    EXPECT_EQ(TestSupport::ColumnTexts(*Report(*query, QStringLiteral("P_REPORT_CONSUMEDBILLDETAIL"),
                                               {{"CARDID", 0, id(12301)}}),
                                       QStringLiteral("BILL_ID")),
              QStringList{QStringLiteral("94000")});

    // Retail counts among the sales when asked for, and earns the
    // commission.
    const QList<Item> sales = {{"STARTDATE", 0, period[0].value}, {"ENDDATE", 0, period[1].value},
                               {"INCLUDERETAILBILL", 0, 1}};
    // Retail sales join the sales report only through their own flag; this list sets neither of
    // the flags for sales and returns.
    ExpectFigures(RowOf(*Report(*query, QStringLiteral("P_REPORT_SALE_GOODS"), sales), QStringLiteral("GOODSID"), kWater),
                  {{"QTY", 10}, {"TOTALMONEY", 30}}, "retail among the sales");
    // 5 percent of 30 is 1.5. The plan rewards money and not pieces, so the part for quantity
    // stays 0 and the sum is the same 1.5.
    ExpectFigures(RowOf(*Report(*query, QStringLiteral("P_PUSHMONEY_REPORT"), sales), QStringLiteral("EMPLOYEEID"), kClerk),
                  {{"GOODSMONEYPUSHMONEY", 1.5}, {"GOODSQTYPUSHMONEY", 0}, {"PUSHMONEY", 1.5}}, "commission");
    // The period is unchanged but only ordinary sales are included. Without the retail sale there
    // is nothing to reward, and the operator gets no row instead of a row of zeros.
    EXPECT_EQ(Report(*query, QStringLiteral("P_PUSHMONEY_REPORT"),
                     {sales[0], sales[1], {"INCLUDESALEBILL", 0, 1}})
                  ->RecordCount(),
              0);
    // The second argument chooses what is listed: 0 the goods that use the plan, 1 the employees.
    EXPECT_EQ(Column(query->GetPusMoneyhPlanUsedInfo(94100, 0), QStringLiteral("P_PUSMONEYHPLANUSEDINFO"),
                     QStringLiteral("OBJECTID")),
              QStringList{QString::number(kWater)});
    EXPECT_TRUE(Column(query->GetPusMoneyhPlanUsedInfo(94100, 1), QStringLiteral("P_PUSMONEYHPLANUSEDINFO"),
                       QStringLiteral("OBJECTID"))
                    .isEmpty())
        << "no employee has the plan";
    EXPECT_EQ(TestSupport::ColumnTexts(*Report(*query, QStringLiteral("P_PUSHMONEYDETAIL_REPORT"),
                                               {{"AEMPLOYEEID", 0, id(kClerk)}, {"ABEGINDATE", 0, period[0].value}}),
                                       QStringLiteral("AMOUNT")),
              QStringList{QStringLiteral("30")});
}

TEST_F(qzQueryService, PriceProtectionsAndScoreChanges)
{
    // Price protections of cola: the supplier's (2 @0.3) red-worded, with
    // its copy; the customer's (5 @0.5); a draft of the customer's.
    const auto bill = [&](qint64 billId, qint64 typeId, int status, const QVariant &partner, int daysAgo,
                          const QVariant &source, double qty, double price) {
        // The source argument goes into SPECIAL_ID, which in a reversing copy names the bill it
        // reverses and is null otherwise.
        db->Exec(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, "
                                "PARTNER_ID, SPECIAL_ID, OPERATOR_ID) VALUES (?, ?, ?, ?, 2, ?, ?, ?, ?)"),
                 {billId, QStringLiteral("P%1").arg(billId), DaysAgo(daysAgo), typeId, status, partner, source, kClerk});
        // The line takes the bill's id plus one, so two bills need ids at least two apart.
        db->Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, PRICE, "
                                "TOTALMONEY, POSINDEX) VALUES (?, ?, ?, ?, 1, ?, ?, ?, 1)"),
                 {billId + 1, billId, kCola, kCola, qty, price, qty * price});
    };
    bill(95000, 1682, 2, kVendor, 3, QVariant(), 2, 0.3);
    // The copy is stored with the same positive 2 at 0.3 as its source. The -0.6 expected below is
    // therefore the report's own doing.
    bill(95010, 1682, 1, kVendor, 3, 95000, 2, 0.3);
    bill(95020, 1683, 1, kCustomer, 2, QVariant(), 5, 0.5);
    // A draft worth 7 * 0.5 = 3.5. It lies inside the period, so only its status keeps it out of
    // the results.
    bill(95030, 1683, 0, kCustomer, 1, QVariant(), 7, 0.5);
    const auto query = Query();
    const QList<Item> period = {{"ASTARTDATE", 0, day(DaysAgo(30))}, {"AENDDATE", 0, day(DaysAgo(-1))}};
    const struct
    {
        const char *what;
        QList<Item> items;
        QStringList bills, totals;
    } cases[] = {
        {"suppliers'", {{"APRICEPROTECTTYPE", 0, 0}}, {"95000", "95010"}, {"0.6", "-0.6"}},
        {"customers'", {{"APRICEPROTECTTYPE", 0, 1}}, {"95020"}, {"2.5"}},
        {"both", {{"APRICEPROTECTTYPE", 0, 2}}, {"95000", "95010", "95020"}, {"0.6", "-0.6", "2.5"}},
        {"of a partner", {{"APRICEPROTECTTYPE", 0, 2}, {"APARTNERID", 0, id(kCustomer)}}, {"95020"}, {"2.5"}},
        {"before the period", {{"APRICEPROTECTTYPE", 0, 2}, {"AENDDATE", 0, day(DaysAgo(3))}}, {}, {}},
    };
    // A case may bring dates of its own. The shared period is added name by name, and only where
    // the case does not set that parameter, so no name is sent twice.
    for (const auto &c : cases) {
        QList<Item> items = c.items;
        // The last case keeps its end of day -3, the very day of the supplier's bills. It expects
        // no line, so the end of the period is exclusive.
        for (const Item &p : period)
            if (std::none_of(items.begin(), items.end(), [&](const Item &i) { return qstrcmp(i.name, p.name) == 0; }))
                items << p;
        const auto lines = Report(*query, QStringLiteral("P_R_PRICEPROTECT"), items);
        EXPECT_EQ(TestSupport::ColumnTexts(*lines, QStringLiteral("BILL_ID")), c.bills) << c.what;
        EXPECT_EQ(TestSupport::ColumnTexts(*lines, QStringLiteral("TOTALMONEY")), c.totals) << c.what;
    }

    // The card's score changes: one by the customer's bill, one by hand.
    constexpr qint64 kCard = 12301;
    // The procedure is called directly with the bill that caused the change and a gain of 3
    // points.
    db->Exec(QStringLiteral("EXECUTE PROCEDURE P_DEALWITHVIPSCORE(?, 95020, 3, ?, 2.5, '消费')"), {kCard, kClerk});
    // A bill id of -1 stands for no bill; the second -1 is the change of the score itself.
    db->Exec(QStringLiteral("EXECUTE PROCEDURE P_DEALWITHVIPSCORE(?, -1, -1, ?, NULL, '手工调整')"), {kCard, kClerk});
    // The changes carry the time at which the procedure ran, not the date of the bill. A window
    // opening 600 seconds ago holds them, although bill 95020 is dated two days back.
    const auto changes = Report(*query, QStringLiteral("P_REPORT_SCOREDETAIL"),
                                {{"CARDID", 0, id(kCard)}, {"STARTDATE", 0, day(QDateTime::currentDateTime().addSecs(-600))},
                                 {"ENDDATE", 0, day(DaysAgo(-1))}});
    EXPECT_EQ(TestSupport::ColumnTexts(*changes, QStringLiteral("DELTASCORE")), (QStringList{QStringLiteral("3"), QStringLiteral("-1")}));
    EXPECT_EQ(TestSupport::ColumnTexts(*changes, QStringLiteral("BILLCODE")), (QStringList{QStringLiteral("P95020"), QString()}));
    EXPECT_EQ(TestSupport::ColumnTexts(*changes, QStringLiteral("BILL_ID")), (QStringList{QStringLiteral("95020"), QString()}))
        << "a change by hand names no bill";
    // The reverse check: a long period that ends on day -1 holds the bill's date but not the
    // changes made just now.
    EXPECT_EQ(Report(*query, QStringLiteral("P_REPORT_SCOREDETAIL"),
                     {{"CARDID", 0, id(kCard)}, {"STARTDATE", 0, day(DaysAgo(30))}, {"ENDDATE", 0, day(DaysAgo(1))}})
                  ->RecordCount(),
              0);
}

TEST_F(qzQueryService, AgencySettlementsByGoodsAndPartner)
{
    // Cola and water given to 东方便利店 to sell (kind 1) on day -5; one
    // cola settled on day -2.
    db->Exec(QStringLiteral("INSERT INTO ANGENCYSTOCK (ID_, GOODSID, PARTNERID, ANGENCYTYPE, SHOPID, INIQTY, INIMONEY, "
                            "INICOSTSUM) VALUES (92001, 10701, 10803, 1, 2, 10, 50, 16)"));
    db->Exec(QStringLiteral("INSERT INTO ANGENCYSTOCK (ID_, GOODSID, PARTNERID, ANGENCYTYPE, SHOPID, INIQTY, INIMONEY, "
                            "INICOSTSUM) VALUES (92002, 10711, 10803, 1, 2, 4, 8, 3.6)"));
    Bill(92010, 1686, 1, DaysAgo(5), QStringLiteral("DC-1"), kCustomer);
    Bill(92020, 1688, 1, DaysAgo(2), QStringLiteral("DCJ-1"), kCustomer);
    // Partner and kind are fixed in the statement, so the movements differ only in bill, goods and
    // figures. Goods given out are entered as positive, and a settlement takes them back with a
    // minus sign.
    const auto move = [&](qint64 id, qint64 bill, qint64 goods, double qty, double money, double cost) {
        db->Exec(QStringLiteral("INSERT INTO ANGENCYSTOCKIO (ID_, BILL_ID, GOODSID, PARTNERID, ANGENCYTYPE, QTY, MONEY, "
                                "COSTSUM) VALUES (?, ?, ?, 10803, 1, ?, ?, ?)"),
                 {id, bill, goods, qty, money, cost});
    };
    move(92011, 92010, 10701, 3, 15, 4.8);
    move(92012, 92010, 10711, 2, 4, 1.8);
    move(92021, 92020, 10701, -1, -5, -1.6);
    const auto query = Query();
    // The order of the items counts: a later call replaces the kind and picks the rest by
    // position.
    const QList<Item> period = {{"ABEGINDATE", 0, day(DaysAgo(30))}, {"AENDDATE", 0, day(DaysAgo(-1))},
                                {"ANGENCYTYPE", 0, 1}, {"LINEMODE", 0, 1}};

    // The settlement of -1 piece, -5 and -1.6 is reported with the signs turned, and the price is
    // 5 / 1. Water was given out but not settled and must not appear, hence a single row.
    const auto settled = Report(*query, QStringLiteral("P_R_ANGENCYCONFIRM"), period);
    EXPECT_EQ(settled->RecordCount(), 1);
    ExpectFigures(RowOf(*settled, QStringLiteral("GOODSID"), 10701),
                  {{"QTY", 1}, {"MONEY", 5}, {"COSTSUM", 1.6}, {"PRICE", 5}}, "settled");
    EXPECT_EQ(Report(*query, QStringLiteral("P_R_ANGENCYCONFIRM"),
                     {period[0], period[1], {"ANGENCYTYPE", 0, 0}, period[3]})
                  ->RecordCount(),
              0)
        << "goods received to sell are another kind";
    // Asked by the other unit of cola, 10702, and still found under its base goods.
    EXPECT_EQ(TestSupport::ColumnTexts(*Report(*query, QStringLiteral("P_R_ANGENCYCONFIRM_DETAIL"),
                                               {{"AGOODSID", 0, id(10702)}, {"ANGENCYTYPE", 0, 1}}),
                                       QStringLiteral("BILLCODE")),
              QStringList{QStringLiteral("DCJ-1")});
    // The partner's lines cover both goods: 3 cola and 2 water given out, then the settled cola
    // with its minus sign.
    EXPECT_EQ(TestSupport::ColumnTexts(*Report(*query, QStringLiteral("P_R_ANGENCYPARTNER_DETAIL"),
                                               {{"APARTNERID", 0, id(kCustomer)}, {"ANGENCYTYPE", 0, 1}}),
                                       QStringLiteral("QTY")),
              (QStringList{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("-1")}));
    // The opening figures add up the two goods, 10 + 4 = 14 pieces and 50 + 8 = 58 in money. The
    // movements are not mixed into them.
    ExpectFigures(RowOf(*Report(*query, QStringLiteral("P_R_ANGENCYPARNTER"), {{"ANGENCYTYPE", 0, 1}, {"LINEMODE", 0, 1}}),
                        QStringLiteral("PARTNERID"), kCustomer),
                  {{"INIQTY", 14}, {"INIMONEY", 58}}, "per partner");
}

TEST_F(qzQueryService, RepairTasksFromTakeInToHandBack)
{
    // A phone (10751, SN-9) taken in for repair from 东方便利店 on day -6
    // and dispatched to 张三; its repair bill (30 of parts, 80 in all)
    // posted on day -3; a second take-in still a draft.
    Bill(95000, 1676, 1, DaysAgo(6), QStringLiteral("WJ-1"), kCustomer);
    db->Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, QTY, INOUT, POSINDEX, "
                            "ERRORDESC, WARRANTTYPE) VALUES (95001, 95000, 10751, 10751, 1, 1, 1, '不开机', 1)"));
    db->Exec(QStringLiteral("INSERT INTO SEQUENCEDETAIL (ID_, GOODSID, BILLID, BILLDETAILID, SEQUENCECODE, ISNEW) "
                            "VALUES (95002, 10751, 95000, 95001, 'SN-9', 1)"));
    db->Exec(QStringLiteral("INSERT INTO REPAIRCONTROL (ID_, REPAIRINDETIALID, CONTROLTYPE, REPAIRMANID, "
                            "REPAIRSTARTDATE) VALUES (95003, 95001, 0, ?, ?)"),
             {kClerk, DaysAgo(5)});
    Bill(95010, 1677, 1, DaysAgo(3), QStringLiteral("WX-1"), kCustomer);
    // REFORDERBILL_ID holds the id of the take-in line here, despite its name.
    db->Exec(QStringLiteral("UPDATE BILL SET REFORDERBILL_ID = 95001, TOTALMONEY = 80 WHERE ID_ = 95010"));
    // The parts of 30 are part of the 80 on the bill, which lets the report split the amount into
    // 30 for parts and 80 - 30 = 50 for the rest.
    db->Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, QTY, TOTALMONEY, INOUT, "
                            "POSINDEX) VALUES (95011, 95010, 10721, 10721, 1, 30, -1, 1)"));
    Bill(95020, 1676, 0, DaysAgo(1), QStringLiteral("WJ-2"), kCustomer);
    db->Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, QTY, INOUT, POSINDEX) "
                            "VALUES (95021, 95020, 10751, 10751, 1, 1, 1)"));
    const auto query = Query();
    const QList<Item> period = {{"ABEGINDATE", 0, day(DaysAgo(30))}, {"AENDDATE", 0, day(DaysAgo(-1))}};

    const auto manage = Report(*query, QStringLiteral("P_REPORT_REPAIRMANAGE"), period);
    // The state comes from the bills of the task: the first has a posted repair bill and is
    // finished, the second is a take-in that still waits for its posting.
    EXPECT_EQ(TestSupport::ColumnTexts(*manage, QStringLiteral("STATE")),
              (QStringList{QStringLiteral("维修完成"), QStringLiteral("接件待审核")}));
    ExpectFigures(RowOf(*manage, QStringLiteral("REPAIRINBILLDETAILID"), 95001),
                  {{"FEE1", 30}, {"FEE2", 50}, {"TOTALMONEY", 80}, {"DOREPAIRBILLID", 95010}}, "the task");
    // The second task was never dispatched, so its row comes without a name instead of being
    // dropped.
    EXPECT_EQ(TestSupport::ColumnTexts(*manage, QStringLiteral("REPAIRMAN")), (QStringList{QStringLiteral("张三"), QString()}));
    // The serial number is found in small letters, and the task without a number drops out.
    EXPECT_EQ(Report(*query, QStringLiteral("P_REPORT_REPAIRMANAGE"),
                     period + QList<Item>{{"ASEQUENCECODE", 0, QStringLiteral("sn-9")}})
                  ->RecordCount(),
              1);
    // The repair stock as its posting left it: the phone with its number
    // and two pens without.
    db->Exec(QStringLiteral("INSERT INTO STOCK (ID_, STOREHOUSE_ID, GOODSID, QTY) VALUES (95004, -1, 10751, 1)"));
    // The two pens have no row in the table of serial numbers. They must still be listed, once
    // with their quantity and an empty number.
    db->Exec(QStringLiteral("INSERT INTO STOCK (ID_, STOREHOUSE_ID, GOODSID, QTY) VALUES (95005, -1, 10721, 2)"));
    db->Exec(QStringLiteral("INSERT INTO SEQUENCESTOCK (ID_, STOREHOUSEID, GOODSID, SEQUENCECODE) "
                            "VALUES (95006, -1, 10751, 'SN-9')"));
    const auto held = Report(*query, QStringLiteral("P_REPORT_REPAIRSTOCK"), {});
    EXPECT_EQ(TestSupport::ColumnTexts(*held, QStringLiteral("SEQUENCECODE")),
              (QStringList{QStringLiteral("SN-9"), QString()}));
    EXPECT_EQ(TestSupport::ColumnTexts(*held, QStringLiteral("QTY")), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // A part of the number in small letters is enough. Goods without a number do not match, which
    // leaves the phone, whose name is read from the profile and not written into the test.
    EXPECT_EQ(TestSupport::ColumnTexts(*Report(*query, QStringLiteral("P_REPORT_REPAIRSTOCK"),
                                               {{"ASEQUENCECODE", 0, QStringLiteral("sn")}}),
                                       QStringLiteral("NAME")),
              QStringList{Value(QStringLiteral("SELECT NAME_ FROM GOODS WHERE ID_ = 10751")).toString()});
    const auto history = Report(*query, QStringLiteral("P_REPORT_REPAIRHISTORY"), {{"APARTNERID", 0, id(kCustomer)}});
    EXPECT_EQ(history->RecordCount(), 1) << "drafts are no history";
    ExpectFigures(RowOf(*history, QStringLiteral("REPAIRINBILLDETAILID"), 95001), {{"TOTALMONEY", 80}}, "history");

    // Handed back today: out of the repair stock.
    Bill(95030, 1678, 1, DaysAgo(0), QStringLiteral("WQ-1"), kCustomer);
    // The hand-back points at the same take-in line, and this link moves the task from finished to
    // handed back.
    db->Exec(QStringLiteral("UPDATE BILL SET REFORDERBILL_ID = 95001 WHERE ID_ = 95030"));
    // Asked without parameters: one row again, now in its last state, and the draft take-in is
    // still left out.
    EXPECT_EQ(TestSupport::ColumnTexts(*Report(*query, QStringLiteral("P_REPORT_REPAIRHISTORY"), {}),
                                       QStringLiteral("STATE")),
              QStringList{QStringLiteral("已取件")});
}

TEST_F(qzQueryService, CashAndBankOverAPeriod)
{
    // Water (10711) sold for cash on day -2: 10 @3, paid at once.
    Post(93100, kSale, DaysAgo(2), kCustomer, 10, 3, -1, kMainStore, QVariant(), 10711, {}, 30);
    const auto query = Query();
    // Looks at the cash account alone, for a window given in days back from today. The three
    // windows below lie around, before and after the sale of day -2.
    const auto cash = [&](int fromDaysAgo, int toDaysAgo) {
        return RowOf(*Report(*query, QStringLiteral("P_REPORT_CASHBANK"),
                             {{"STARTDATE", 0, day(DaysAgo(fromDaysAgo))}, {"ENDDATE", 0, day(DaysAgo(toDaysAgo))}}),
                     QStringLiteral("ACCOUNTID"), 2001);
    };
    ExpectFigures(cash(3, 1), {{"INIREMAIN", 0}, {"DEBIT", 30}, {"CREDIT", 0}, {"REMAIN", 30}}, "the day of the sale");
    // The account is listed even though nothing moved in the window, so a period before the first
    // entry gives zeros and not a missing row.
    ExpectFigures(cash(30, 5), {{"INIREMAIN", 0}, {"DEBIT", 0}, {"REMAIN", 0}}, "before it");
    // A sale before the window moves from the debit column into the opening balance, and 30 + 0 =
    // 30 stays the end.
    ExpectFigures(cash(1, -1), {{"INIREMAIN", 30}, {"DEBIT", 0}, {"REMAIN", 30}}, "after it");
}

TEST_F(qzQueryService, SerialNumbersAreTrackedThroughTheirBills)
{
    constexpr qint64 kPhone = 10751; // kept by serial number
    // As many serial numbers as pieces are passed, two for a quantity of 2. The sale below takes
    // one of them.
    Post(93000, kPurchase, DaysAgo(5), kVendor, 2, 1500, 1, kMainStore, QVariant(), kPhone,
         {QStringLiteral("SN-001"), QStringLiteral("SN-002")});
    Post(93010, kSale, DaysAgo(3), kCustomer, 1, 1999, -1, kMainStore, QVariant(), kPhone, {QStringLiteral("SN-001")});
    const auto query = Query();
    // The trailing blank in the name and the mixed case of the parameter names are accepted, and a
    // part of the number in small letters matches both phones.
    const auto track = Report(*query, QStringLiteral("P_REPORT_SEQUENCETRACK "),
                              {{"ASTARTDATE", 0, day(DaysAgo(30))}, {"AENDDATE", 0, day(DaysAgo(-1))},
                               {"AGoodsId", 0, id(kPhone)}, {"ASequenceCode", 0, QStringLiteral("sn-00")}});
    // One row for each movement of a number and not for each number: both come in, then SN-001
    // goes out.
    EXPECT_EQ(TestSupport::ColumnTexts(*track, QStringLiteral("SEQUENCECODE")),
              (QStringList{QStringLiteral("SN-001"), QStringLiteral("SN-002"), QStringLiteral("SN-001")}));
    // A row fills only the side on which the goods moved: the purchase names the store house it
    // came into and the sale the one it left.
    EXPECT_EQ(TestSupport::ColumnTexts(*track, QStringLiteral("INSTOREHOUSENAME")),
              (QStringList{QStringLiteral("主仓库"), QStringLiteral("主仓库"), QString()}));
    EXPECT_EQ(TestSupport::ColumnTexts(*track, QStringLiteral("OUTSTOREHOUSENAME")),
              (QStringList{QString(), QString(), QStringLiteral("主仓库")}));
    EXPECT_EQ(TestSupport::ColumnTexts(*track, QStringLiteral("BILLTYPEID")),
              (QStringList{QStringLiteral("41"), QStringLiteral("41"), QStringLiteral("109")}));

    const auto stock = Report(*query, QStringLiteral("P_R_SEQUENCESTOCK"), {{"AGoodsId", 0, id(kPhone)}});
    EXPECT_EQ(TestSupport::ColumnTexts(*stock, QStringLiteral("SEQUENCECODE")), QStringList{QStringLiteral("SN-002")});
    // With false the call lists what is in stock now, and the two empty times are not used as
    // limits. SN-001 has been sold, so one number remains.
    const ROBinary inStock = query->GetSequenceCode(kPhone, id(kMainStore), false, RODateTime(), RODateTime());
    EXPECT_EQ(Column(inStock, QStringLiteral("P_GETSEQUENCECODE"), QStringLiteral("SEQUENCECODE")),
              QStringList{QStringLiteral("SN-002")});
    // With true it lists movements in the period. The purchase of day -5 lies before the window,
    // which leaves the sale of day -3 with its direction -1. No store house is named.
    const ROBinary moves = query->GetSequenceCode(kPhone, QVariant(), true, RODateTime::fromDateTime(DaysAgo(4)),
                                                  RODateTime::fromDateTime(DaysAgo(0)));
    EXPECT_EQ(Column(moves, QStringLiteral("P_GETSEQUENCECODE"), QStringLiteral("INOUT")),
              QStringList{QStringLiteral("-1")});
}

// --- dedicated queries --------------------------------------------------------------------

TEST_F(qzQueryService, StockBeforeADayLeavesTheDayOut)
{
    PostScenario();
    const auto query = Query();
    // Day -6 itself (the return) is not before day -6.
    auto info = query->GetPreGoodsStockInfo(kCola, 0, 2, RODateTime::fromDateTime(QDateTime(DaysAgo(6).date(), QTime(18, 0))));
    EXPECT_NEAR(info->Qty, 300, 1e-9);
    // The cost follows the same bills: opening 384 plus purchase 352 less the cost of the sale. It
    // is compared as currency and must match exactly.
    EXPECT_EQ(info->CostSum, ROCurrency::fromDouble(384 + 352 - LinesCost(91010)));
    // All store houses for 0, one for its id.
    info = query->GetPreGoodsStockInfo(kCola, 0, 2, RODateTime::fromDateTime(DaysAgo(3)));
    EXPECT_NEAR(info->Qty, 320, 1e-9);
    info = query->GetPreGoodsStockInfo(kCola, kShopStore, 2, RODateTime::fromDateTime(DaysAgo(3)));
    EXPECT_NEAR(info->Qty, 50, 1e-9);
    EXPECT_EQ(info->CostPrice, ROCurrency());
}

TEST_F(qzQueryService, AgencyStockBeforeADayFiltersBothPartsAlike)
{
    // The answer has two parts, the opening figures in this table and the movements in
    // ANGENCYSTOCKIO. Both get rows for two goods, so a filter that reaches only one part shows in
    // the sum.
    db->Exec(QStringLiteral("INSERT INTO ANGENCYSTOCK (ID_, GOODSID, PARTNERID, ANGENCYTYPE, SHOPID, INIQTY, INIMONEY, "
                            "INICOSTSUM) VALUES (92001, 10701, 10803, 1, 2, 10, 50, 16)"));
    db->Exec(QStringLiteral("INSERT INTO ANGENCYSTOCK (ID_, GOODSID, PARTNERID, ANGENCYTYPE, SHOPID, INIQTY, INIMONEY, "
                            "INICOSTSUM) VALUES (92002, 10711, 10803, 1, 2, 4, 8, 3.6)"));
    Bill(92010, 1686, 1, DaysAgo(5), QString(), kCustomer);
    db->Exec(QStringLiteral("INSERT INTO ANGENCYSTOCKIO (ID_, BILL_ID, GOODSID, PARTNERID, ANGENCYTYPE, QTY, MONEY, "
                            "COSTSUM) VALUES (92011, 92010, 10701, 10803, 1, 3, 15, 4.8)"));
    db->Exec(QStringLiteral("INSERT INTO ANGENCYSTOCKIO (ID_, BILL_ID, GOODSID, PARTNERID, ANGENCYTYPE, QTY, MONEY, "
                            "COSTSUM) VALUES (92012, 92010, 10711, 10803, 1, 2, 4, 1.8)"));
    const auto query = Query();
    const RODateTime today = RODateTime::fromDateTime(DaysAgo(0));
    // Goods 0 and partner -1 stand for no restriction, so both goods count with their opening
    // figures and their movements: 10 + 4 + 3 + 2 = 19.
    auto info = query->GetPreAngencyStockInfo(1, 0, -1, 2, today);
    EXPECT_NEAR(info->Qty, 10 + 4 + 3 + 2, 1e-9);
    EXPECT_NEAR(info->AngencyStockSum, 50 + 8 + 15 + 4, 1e-9);
    EXPECT_NEAR(info->CostSum, 16 + 3.6 + 4.8 + 1.8, 1e-9);
    // With the goods and the partner named, both parts must shrink: 10 + 3 = 13. If the filter
    // missed the movements the result would be 15, and if it missed the opening figures 17.
    info = query->GetPreAngencyStockInfo(1, 10701, 10803, 2, today);
    EXPECT_NEAR(info->Qty, 13, 1e-9);
    // Kind 0 is the other direction, goods received to sell. Nothing of that kind was entered for
    // this goods.
    info = query->GetPreAngencyStockInfo(0, 10701, 0, 2, today);
    EXPECT_NEAR(info->Qty, 0, 1e-9);

    // The agency reports over the same rows.
    const auto stock = Report(*query, QStringLiteral("P_R_ANGENCYSTOCK"), {{"ANGENCYTYPE", 0, 1}, {"LINEMODE", 0, 1}});
    // The opening columns show the 4 pieces and 8 in money alone; the 2 given out on day -5 do not
    // enter them.
    ExpectFigures(RowOf(*stock, QStringLiteral("GOODSID"), 10711), {{"INIQTY", 4}, {"INIMONEY", 8}}, "agency stock");
    const auto detail = Report(*query, QStringLiteral("P_R_ANGENCYSTOCK_DETAIL"),
                               {{"AGOODSID", 0, id(10702)}, {"ANGENCYTYPE", 0, 1}});
    ExpectFigures(RowOf(*detail, QStringLiteral("BILL_ID"), 92010), {{"QTY", 3}, {"MONEY", 15}, {"COSTSUM", 4.8}},
                  "agency movements of the goods, asked for by its box");
}

TEST_F(qzQueryService, BatchesAreTrackedThroughTheirMovements)
{
    // Noodles (10721) leave the oldest layer first: the sale takes from the
    // opening stock, which becomes a layer of its own, not from the
    // purchase's layer.
    constexpr qint64 kNoodles = 10721;
    Post(93200, kPurchase, DaysAgo(5), kVendor, 20, 2.5, 1, kMainStore, QVariant(), kNoodles);
    Post(93210, kSale, DaysAgo(3), kCustomer, 10, 4, -1, kMainStore, QVariant(), kNoodles);
    const auto query = Query();
    // No end date is given and the report still answers. It covers the movements of the goods, not
    // those of one batch.
    const auto track = Report(*query, QStringLiteral("P_REPORT_BATCHTRACK"),
                              {{"ASTARTDATE", 0, day(DaysAgo(30))}, {"AGOODSID", 0, id(kNoodles)}});
    ASSERT_EQ(track->RecordCount(), 2);
    const QVariantList quantities = TestSupport::Column(*track, QStringLiteral("QTY"));
    EXPECT_NEAR(quantities[0].toDouble(), 20, 1e-9);
    EXPECT_NEAR(quantities[1].toDouble(), -10, 1e-9);
    const QVariantList batches = TestSupport::Column(*track, QStringLiteral("BATCH_ID"));
    // Equal ids would mean that the sale had drawn on the purchase of day -5 instead of the older
    // stock.
    EXPECT_NE(batches[0], batches[1]);
    // Asked by batch alone, without period or goods. The layer of the purchase has its own arrival
    // as the only movement.
    const auto one = Report(*query, QStringLiteral("P_REPORT_BATCHTRACK"), {{"ABATCHID", 0, batches[0]}});
    EXPECT_EQ(TestSupport::Column(*one, QStringLiteral("BILL_ID")), QVariantList{QVariant(qlonglong(93200))});

    // The layers of noodles in 主仓库 now: the opening one less the sale,
    // and the purchase's; those that moved from day -4 on: the opening one.
    const auto layers = [&](bool history) {
        const auto rows = TestSupport::ReadTable(query->GetBatchList(kNoodles, id(kMainStore), history,
                                                                      RODateTime::fromDateTime(DaysAgo(4)),
                                                                      RODateTime::fromDateTime(DaysAgo(0))),
                                                 QStringLiteral("P_GETBATCHLIST"));
        QList<std::pair<qint64, QList<double>>> found;
        for (rows->First(); !rows->Eof(); rows->Next())
            found.append({rows->FieldByName(QStringLiteral("BATCH_ID")).AsLargeInt(),
                          {rows->FieldByName(QStringLiteral("QTY")).AsFloat(),
                           rows->FieldByName(QStringLiteral("INQTY")).AsFloat(),
                           rows->FieldByName(QStringLiteral("OUTQTY")).AsFloat()}});
        std::sort(found.begin(), found.end());
        return found;
    };
    // The movements came oldest first, so the second belongs to the sale and carries the opening
    // layer, the first to the purchase.
    const qint64 opening = batches[1].toLongLong();
    const qint64 bought = batches[0].toLongLong();
    auto inStock = layers(false);
    // The opening 120 less the 10 sold leave 110, and the purchase's 20 are untouched. Without
    // history the two columns for movements stay 0.
    auto expected = QList<std::pair<qint64, QList<double>>>{{opening, {110, 0, 0}}, {bought, {20, 0, 0}}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(inStock, expected);
    // With history only layers that moved from day -4 on are listed. The purchase came on day -5
    // and falls out; the opening layer shows the 10 that left and still has its present 110.
    EXPECT_EQ(layers(true), (QList<std::pair<qint64, QList<double>>>{{opening, {110, 0, 10}}}));

    // Where the noodles came from and went to.
    const QList<Item> days = {{"ASTARTDATE", 0, day(DaysAgo(30))}, {"AENDDATE", 0, day(DaysAgo(-1))},
                              {"AGOODSID", 0, id(kNoodles)}};
    // Type 0 lists where the goods came from and type 1 where they went. The opening stock has no
    // bill, so the purchase is the only origin.
    const auto in = Report(*query, QStringLiteral("P_R_FOODREPORT"), days + QList<Item>{{"AREPORTTYPE", 0, 0}});
    EXPECT_EQ(TestSupport::ColumnTexts(*in, QStringLiteral("BILL_ID")), QStringList{QStringLiteral("93200")});
    EXPECT_EQ(TestSupport::ColumnTexts(*in, QStringLiteral("QTY")), QStringList{QStringLiteral("20")});
    const auto out = Report(*query, QStringLiteral("P_R_FOODREPORT"),
                            days + QList<Item>{{"AREPORTTYPE", 0, 1}, {"APARTNERID", 0, id(kCustomer)}});
    // Goods that went out are stated as a positive 10 here, unlike the -10 in the batch report
    // above.
    EXPECT_EQ(TestSupport::ColumnTexts(*out, QStringLiteral("QTY")), QStringList{QStringLiteral("10")});
    EXPECT_EQ(TestSupport::ColumnTexts(*out, QStringLiteral("PARTNERNAME")), QStringList{QStringLiteral("东方便利店")});
}

TEST_F(qzQueryService, StockWarningsAnswerTheFirstStoreHouseElseTheShop)
{
    const auto query = Query();
    // Both start at -1, a value the call does not give here, so the zeros below prove that it
    // wrote to them.
    qint32 count = -1;
    qint64 storeHouse = -1;
    query->CheckStockWarn(2, count, storeHouse);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(storeHouse, 0);

    // Shop-wide: cola's 240 + 0 passes an upper limit of 200.
    db->Exec(QStringLiteral("INSERT INTO STOCKLIMIT (GOODS_ID, STOREHOUSE_ID, UPLIMIT, DOWNLIMIT) VALUES (10701, -2, 200, 0)"));
    // -2 as the store house marks a limit for the whole shop, and the same value comes back as the
    // place of the warning.
    query->CheckStockWarn(2, count, storeHouse);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(storeHouse, -2);
    // The table in the stream has another name for the shop-wide warnings than for those of a
    // single store house, so a reader has to choose the name by the store house it asked for.
    EXPECT_EQ(Column(query->GetStockWarnData(-2, 2), QStringLiteral("STOCKWARNINALLSTOREHOUSE"),
                     QStringLiteral("WARNTYPE")),
              QStringList{QStringLiteral("上限报警")});

    // 门店仓库 (second in order) has two warnings, 主仓库 one: 主仓库 comes first.
    db->Exec(QStringLiteral("INSERT INTO STOCKLIMIT (GOODS_ID, STOREHOUSE_ID, UPLIMIT, DOWNLIMIT) "
                            "VALUES (10711, 10301, 0, 500)"));
    db->Exec(QStringLiteral("INSERT INTO STOCKLIMIT (GOODS_ID, STOREHOUSE_ID, UPLIMIT, DOWNLIMIT) "
                            "VALUES (10731, 10302, 10, 0)"));
    // One piece against the lower limit of 5 entered next gives 门店仓库 its second warning, of the
    // other kind than the one for exceeding 10.
    db->Exec(QStringLiteral("INSERT INTO STOCK (ID_, STOREHOUSE_ID, GOODSID, QTY) VALUES (92101, 10302, 10721, 1)"));
    db->Exec(QStringLiteral("INSERT INTO STOCKLIMIT (GOODS_ID, STOREHOUSE_ID, UPLIMIT, DOWNLIMIT) "
                            "VALUES (10721, 10302, 0, 5)"));
    // Now three places have warnings, but the call reports a single one: the first store house
    // with its own count of 1. The shop-wide warning, which still stands, is answered only when no
    // store house has one.
    query->CheckStockWarn(2, count, storeHouse);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(storeHouse, kMainStore);
    QStringList kinds = Column(query->GetStockWarnData(kShopStore, 2), QStringLiteral("STOCKWARNED"),
                               QStringLiteral("WARNTYPE"));
    // Both lists are sorted before they are compared, so the order of the warnings does not
    // matter.
    kinds.sort();
    QStringList expected = {QStringLiteral("上限报警"), QStringLiteral("下限报警")};
    expected.sort();
    EXPECT_EQ(kinds, expected);
}

TEST_F(qzQueryService, TreesByType)
{
    const auto query = Query();
    // Counted in the profile and not written down. The tree has to hold as many nodes as the table
    // has departments.
    const qint64 departments = Count(QStringLiteral("SELECT COUNT(*) FROM DEPARTMENT"));
    EXPECT_EQ(Column(query->GetTreeDataSet(3), QStringLiteral("DEPARTMENT"), QStringLiteral("ID_")).size(), departments);
    const struct {
        int type;
        const char *kind;
    } kinds[] = {{0, "PARTNERCLASS"}, {1, "GOODSCLASS"}, {2, "STOREHOUSECLASS"}};
    for (const auto &k : kinds) {
        const QStringList classTypes = Column(query->GetTreeDataSet(k.type), QStringLiteral("SYSCLASS"),
                                              QStringLiteral("CLASSTYPE"));
        // Needed beside the next check: an empty list would pass it, since zero entries of the
        // kind equal zero entries in all.
        EXPECT_FALSE(classTypes.isEmpty()) << k.kind;
        // The filter keeps the entries that contain the name of the kind. If as many remain as
        // there were, no class of another kind slipped into the tree.
        EXPECT_EQ(classTypes.filter(QLatin1String(k.kind)).size(), classTypes.size()) << k.kind;
    }
    // The values just outside the accepted 0 to 3, one on either side. The message repeats the
    // number, so it is built for each.
    for (int type : {4, -1})
        EXPECT_EQ(RemoteRefusal([&] { query->GetTreeDataSet(type); }),
                  QStringLiteral("不支持的树类型：%1").arg(type));
}

TEST_F(qzQueryService, CheckedMarksOnlyOnTheThreeTables)
{
    Bill(92201, kSale, 1);
    const auto query = Query();
    // The arguments are the mark, the id and the kind of table, where 0 stands for the bills.
    query->SetCheckedFlag(1, 92201, 0);
    EXPECT_EQ(Value(QStringLiteral("SELECT ISCHECKED FROM BILL WHERE ID_ = 92201")).toInt(), 1);
    // Kind 3 lies beyond the three tables. The call tries to clear the mark, so if it reached the
    // bill in spite of the refusal, the last check would read 0.
    const QString refusal = RemoteRefusal([&] { query->SetCheckedFlag(0, 92201, 3); });
    // Only the start of the message is fixed; what follows it is left open.
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("设置对账错误!"))) << refusal.toStdString();
    EXPECT_EQ(Value(QStringLiteral("SELECT ISCHECKED FROM BILL WHERE ID_ = 92201")).toInt(), 1);
}

TEST_F(qzQueryService, PromotionsOfAPeriodAndTheirLinks)
{
    // The time of making goes into CD_, the column the period is compared with. The shop is 2, the
    // session's own.
    const auto promotion = [&](qint64 id, const QDateTime &made) {
        db->Exec(QStringLiteral("INSERT INTO PROMOTION (ID_, CD_, NAME_, SHOPID) VALUES (?, ?, ?, 2)"),
                 {id, made, QStringLiteral("促销%1").arg(id)});
    };
    promotion(92301, QDateTime(QDate(2012, 12, 1), QTime(10, 0)));
    promotion(92302, QDateTime(QDate(2012, 12, 5), QTime(10, 0)));
    promotion(92303, QDateTime(QDate(2013, 1, 5), QTime(10, 0)));
    db->Exec(QStringLiteral("INSERT INTO PROMOTIONWITHGOODS (ID_, PROMOTIONID, GOODSID, PRICE) VALUES (92311, 92302, 10701, 2)"));
    const auto query = Query();
    const RODateTime from = RODateTime::fromDateTime(QDateTime(QDate(2012, 12, 1), QTime(0, 0)));
    const RODateTime to = RODateTime::fromDateTime(QDateTime(QDate(2012, 12, 31), QTime(23, 59)));
    // -1 in each of the last three places means no restriction. The promotion of January lies
    // after the period, and the result is sorted because no order is assumed.
    QList<qint64> made = Ids(query->GetPromotions(from, to, -1, -1, -1), QStringLiteral("PROMOTION"));
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (QList<qint64>{92301, 92302}));
    // The last argument asks for goods. Only 92302 has a link to cola, so 92301 drops out though
    // it lies in the period.
    EXPECT_EQ(Ids(query->GetPromotions(from, to, -1, -1, 10701), QStringLiteral("PROMOTION")), QList<qint64>{92302});
    // None of the promotions made here is linked to a store house, and a promotion without a link
    // does not count as one for every store house.
    EXPECT_TRUE(Ids(query->GetPromotions(from, to, kMainStore, -1, -1), QStringLiteral("PROMOTION")).isEmpty());
}

TEST_F(qzQueryService, RepairControlMarks)
{
    const auto query = Query();
    // A reason for the stop is written only together with a stop mark, otherwise both columns stay
    // null.
    const auto control = [&](qint64 id, qint64 line, int type, const QVariant &limit, const QVariant &stoped) {
        db->Exec(QStringLiteral("INSERT INTO REPAIRCONTROL (ID_, REPAIRINDETIALID, CONTROLTYPE, REPAIRMANID, "
                                "COMPLETELIMIT, LIMITDAYS, PREDAYS, STOPED, STOPWHY) VALUES (?, ?, ?, 10101, ?, 3, 1, ?, ?)"),
                 {id, line, type, limit, stoped, stoped.isValid() ? QVariant(QStringLiteral("缺件")) : QVariant()});
    };
    // A line without any control row is not an error: the answer comes with an empty list and 0
    // for the repair man.
    auto info = query->LoadRepairControlInfo(92400);
    EXPECT_EQ(info->REPAIRINDETIALIDLISTS, QString());
    EXPECT_EQ(info->REPAIRMANID, 0);
    control(92401, 92410, 0, 1, QVariant());
    info = query->LoadRepairControlInfo(92410);
    // In this answer the field does not hold ids of lines. It lists the kinds of control found,
    // one digit each, and 0 is the dispatch.
    EXPECT_EQ(info->REPAIRINDETIALIDLISTS, QStringLiteral("0"));
    EXPECT_EQ(info->REPAIRMANID, kClerk);
    EXPECT_EQ(info->COMPLETELIMIT, 1);
    EXPECT_NEAR(info->LIMITDAYS, 3, 1e-9);
    control(92402, 92410, 1, QVariant(), 1);
    info = query->LoadRepairControlInfo(92410);
    // After the stop row, kind 1, the list reads 01. Both digits are present because the dispatch
    // stays on record when a task is stopped.
    EXPECT_EQ(info->REPAIRINDETIALIDLISTS, QStringLiteral("01"));
    EXPECT_EQ(info->STOPED, 1);
    EXPECT_EQ(info->STOPWHY, QStringLiteral("缺件"));
}

TEST_F(qzQueryService, ShelfLifeWarningsByTheLayersInStock)
{
    // Noodles (10721) keep 180 days from their making and warn 15 days
    // before their last day; the demo's 120 are of a recent batch. A
    // purchase on day -2 brings four more batches: one past its day, one 10
    // days from it, one far from it and one made 200 days ago without a
    // last day of its own.
    db->Exec(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, PARTNER_ID, "
                            "TOTALMONEY, DESTSTOREHOUSE_ID, OPERATOR_ID) VALUES (96500, 'B96500', ?, 41, 2, 0, ?, 0, "
                            "?, ?)"),
             {DaysAgo(2), kVendor, kMainStore, kClerk});
    const struct
    {
        const char *code;
        double qty;
        // An unset value is written as null. Each batch has one of the two dates, so the report
        // must take the last day as given or work it out from the making.
        QVariant made, over;
        // For B-MADE the last day is worked out: 180 days of keeping less 200 days of age leave
        // -20. B-NEAR has 10 days left, which is within the 15 days of warning.
        int daysLeft;
        const char *status;
    } batches[] = {
        {"B-PAST", 5, QVariant(), DaysAgo(1), -1, "过期"},
        {"B-NEAR", 6, QVariant(), DaysAgo(-10), 10, "报警"},
        {"B-FAR", 7, QVariant(), DaysAgo(-100), 100, "正常"},
        {"B-MADE", 8, DaysAgo(200), QVariant(), -20, "过期"},
    };
    qint64 line = 96500;
    // The counter is raised first and so starts at 96501. The same list reads it again for
    // POSINDEX; the elements of a braced list are evaluated from left to right, so both columns
    // get the same number.
    for (const auto &b : batches)
        db->Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, PRICE, "
                                "DISCRATE, DISCPRICE, TOTALMONEY, INOUT, DESTSTOREHOUSE_ID, POSINDEX, BATCH_CODE, "
                                "MADE_DATE, OVER_DATE) VALUES (?, 96500, 10721, 10721, 1, ?, 0, 100, 0, 0, 1, ?, ?, ?, ?, ?)"),
                 {++line, b.qty, kMainStore, line, QString::fromLatin1(b.code), b.made, b.over});
    // The layers with their dates come into being when the bill is posted. The procedure returns a
    // text, and an empty one means that it went through.
    ASSERT_TRUE(Value(QStringLiteral("EXECUTE PROCEDURE P_AUDITBILL_EX(96500, 0, '', 0, 1)")).toString().isEmpty());

    const auto query = Query();
    const auto rows = Report(*query, QStringLiteral("P_REPORT_GOODSOVERDATE"), {{"ASTOREHOUSEID", 0, id(kMainStore)}});
    ASSERT_EQ(rows->RecordCount(), 5) << "with the demo's opening batch, far from its last day";
    for (const auto &b : batches) {
        // Without this flag a batch missing from the report would pass unnoticed, since no row
        // would reach the comparisons in the loop.
        bool found = false;
        for (rows->First(); !rows->Eof(); rows->Next()) {
            if (rows->FieldByName(QStringLiteral("BATCH_CODE")).AsString() != QLatin1String(b.code))
                continue;
            found = true;
            EXPECT_EQ(rows->FieldByName(QStringLiteral("DAYSLEFT")).AsInteger(), b.daysLeft) << b.code;
            // The status texts are Chinese and are decoded as UTF-8, while the batch codes are
            // plain ASCII and do with Latin-1.
            EXPECT_EQ(rows->FieldByName(QStringLiteral("STATUS")).AsString(), QString::fromUtf8(b.status)) << b.code;
            EXPECT_NEAR(rows->FieldByName(QStringLiteral("QTY")).AsFloat(), b.qty, 1e-9) << b.code;
        }
        EXPECT_TRUE(found) << b.code;
    }
    // Kind 0 counts the batches close to their last day, which is B-NEAR. Kind 1 counts those past
    // it, B-PAST and B-MADE.
    EXPECT_EQ(query->CheckGoodsOverDateWarn(0), 1);
    EXPECT_EQ(query->CheckGoodsOverDateWarn(1), 2);
    EXPECT_EQ(Report(*query, QStringLiteral("P_REPORT_GOODSOVERDATE"), {{"ASTOREHOUSEID", 0, id(kShopStore)}})
                  ->RecordCount(),
              0);
}

TEST_F(qzQueryService, RepairWarningsOnlyForUnfinishedTasksAndTheirVisits)
{
    // Posted take-ins of phones, each dispatched to 张三 through the query
    // service with a limit of LIMITDAYS days and a warning PREDAYS days
    // before it ends.
    const auto query = Query();
    // Sends one control the way a client does. The line ids travel as a text with a tilde on
    // either side, such as ~96601~. The object lives on the stack and is only lent to the call.
    const auto apply = [&](qint64 line, int type, const std::function<void(RepairControls &)> &fill) {
        RepairControls controls;
        controls.REPAIRINDETIALIDLISTS = QStringLiteral("~%1~").arg(line);
        controls.CONTROLTYPE = type;
        fill(controls);
        query->ApplyRepairControls(&controls);
    };
    // The take-in is dated one day before its dispatch. The result is the id of the take-in line,
    // which the later calls need, and not the id of the bill.
    const auto task = [&](qint64 billId, int dispatchedDaysAgo, double limitDays, double preDays) {
        Bill(billId, 1676, 1, DaysAgo(dispatchedDaysAgo + 1), QStringLiteral("WJ-%1").arg(billId), kCustomer);
        db->Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, QTY, INOUT, POSINDEX) "
                                "VALUES (?, ?, 10751, 10751, 1, 1, 1)"),
                 {billId + 1, billId});
        apply(billId + 1, 0, [&](RepairControls &c) {
            // Repair man and limit are sent together with a mark of 1 each, MODIFYREPAIRMAN for
            // the one and COMPLETELIMIT for the other.
            c.MODIFYREPAIRMAN = 1;
            c.REPAIRMANID = kClerk;
            c.COMPLETELIMIT = 1;
            c.RepairStartDate = RODateTime::fromDateTime(DaysAgo(dispatchedDaysAgo));
            c.LIMITDAYS = limitDays;
            c.PREDAYS = preDays;
        });
        return billId + 1;
    };
    // Adds a later bill to a task through the take-in line. The last argument is given only for a
    // copy and names the bill it reverses.
    const auto bill = [&](qint64 billId, qint64 type, int status, qint64 taskLine, const QVariant &special = {}) {
        Bill(billId, type, status, DaysAgo(1));
        db->Exec(QStringLiteral("UPDATE BILL SET REFORDERBILL_ID = ?, SPECIAL_ID = ? WHERE ID_ = ?"),
                 {taskLine, special, billId});
    };
    const qint64 overdue = task(96600, 5, 3, 1);   // ended on day -2
    const qint64 due = task(96610, 1, 2, 2);       // ends on day +1, warned from day -1
    task(96620, 1, 5, 1);                          // warned from day +3
    const qint64 repaired = task(96630, 5, 3, 1);  // its repair bill posted
    bill(96635, 1677, 1, repaired);
    const qint64 reopened = task(96640, 5, 3, 1);  // handed back, then red-worded
    // The hand-back has status 2 and the next bill is its copy. Taken together they cancel, so the
    // task counts as unfinished again and must be warned of.
    bill(96645, 1678, 2, reopened);
    bill(96646, 1678, 1, reopened, id(96645));
    const qint64 stopped = task(96650, 5, 3, 1);   // stopped
    // Kind 1 stops the task. Its limit ended on day -2 like that of the first one, so only the
    // stop keeps it out of the warnings.
    apply(stopped, 1, [](RepairControls &c) {
        c.STOPED = 1;
        c.STOPWHY = QStringLiteral("客户放弃");
    });
    EXPECT_EQ(query->LoadRepairControlInfo(stopped)->REPAIRINDETIALIDLISTS, QStringLiteral("01"));
    // Kinds 0, 1 and 2 are used in this test; 3 is refused before anything is filled in.
    EXPECT_EQ(RemoteRefusal([&] { apply(due, 3, [](RepairControls &) {}); }), QStringLiteral("维修控制类型不正确！"));

    const auto warned = Report(*query, QStringLiteral("P_REPORT_REPAIRUNCOMPLETEWARN"), {});
    // The two tasks that ended on day -2 come before the one that ends on day +1. Missing are the
    // task warned of only from day +3, the repaired one and the stopped one.
    EXPECT_EQ(TestSupport::ColumnTexts(*warned, QStringLiteral("REPAIRINDETAILID")),
              (QStringList{QString::number(overdue), QString::number(reopened), QString::number(due)}));
    EXPECT_EQ(TestSupport::ColumnTexts(*warned, QStringLiteral("STATUS")),
              (QStringList{QStringLiteral("已超期"), QStringLiteral("已超期"), QStringLiteral("即将到期")}));
    EXPECT_EQ(TestSupport::ColumnTexts(*warned, QStringLiteral("REPAIRMAN")).first(), QStringLiteral("张三"));
    // The count for the client's reminder must agree with the number of rows in the report.
    EXPECT_EQ(query->CheckRepairUnCompleteWarn(), 3);

    // The customer was called on day -3 and visited on day -1.
    const auto visit = [&](int daysAgo, int type, const QString &feedback) {
        apply(overdue, 2, [&](RepairControls &c) {
            c.FBDATE = RODateTime::fromDateTime(DaysAgo(daysAgo));
            c.FBOPERATORID = kClerk;
            c.FBType = type;
            c.SATISFACTION = 1;
            c.FEEDBACK = feedback;
        });
    };
    // The later visit is entered first. The history below lists the call of day -3 before it, so
    // the order comes from the date of the visit and not from the entry.
    visit(1, 1, QStringLiteral("上门取件"));
    visit(3, 0, QStringLiteral("电话告知延期"));
    const ROBinary visits = query->GetFeedBackHistory(overdue);
    EXPECT_EQ(Column(visits, QStringLiteral("P_GETFEEDBACKHISTORY"), QStringLiteral("FEEDBACK")),
              (QStringList{QStringLiteral("电话告知延期"), QStringLiteral("上门取件")}));
    EXPECT_EQ(Column(visits, QStringLiteral("P_GETFEEDBACKHISTORY"), QStringLiteral("FBOPERATORNAME")),
              (QStringList{QStringLiteral("张三"), QStringLiteral("张三")}));
    // Another task without visits gives an empty history, so the visits are kept apart by task.
    EXPECT_TRUE(Column(query->GetFeedBackHistory(due), QStringLiteral("P_GETFEEDBACKHISTORY"), QStringLiteral("ID_"))
                    .isEmpty());
}

// A visit read from the history is deleted through the service's data
// adapter; no other change of the history, and no dispatch or stop row,
// goes through it.
TEST_F(qzQueryService, OnlyVisitsAreDeletedThroughTheHistory)
{
    const auto query = Query();
    db->Exec(QStringLiteral("INSERT INTO REPAIRCONTROL (ID_, REPAIRINDETIALID, CONTROLTYPE, FBOPERATORID, FEEDBACK) "
                            "VALUES (92601, 92600, 2, 10101, '已回访')"));
    // A dispatch row on the same line as the visit. It serves as the row that must survive each
    // attempt below.
    db->Exec(QStringLiteral("INSERT INTO REPAIRCONTROL (ID_, REPAIRINDETIALID, CONTROLTYPE, REPAIRMANID) "
                            "VALUES (92602, 92600, 0, 10102)"));
    const auto history = TestSupport::ReadTable(query->GetFeedBackHistory(92600), QStringLiteral("P_GETFEEDBACKHISTORY"));
    // Two control rows exist for the line, but the history shows the visit alone.
    ASSERT_EQ(history->RecordCount(), 1);
    // Builds a change as a client would after reading the history: the delta has the name and the
    // field definitions of the table just read. A deletion gives the id alone, an update the old
    // key and the new values.
    const auto change = [&](qint64 id, bool remove) {
        TDADelta delta(QStringLiteral("P_GETFEEDBACKHISTORY"), history->Fields().Defs());
        if (remove)
            delta.AddDelete({{QStringLiteral("ID_"), id}});
        else
            delta.AddUpdate({{QStringLiteral("ID_"), id}},
                            {{QStringLiteral("ID_"), id}, {QStringLiteral("FEEDBACK"), QStringLiteral("改")}});
        return TestSupport::DeltaStream({delta});
    };
    // Two forbidden changes: deleting a row that is not a visit, and altering a row that is one.
    // Both get the same message.
    for (const auto &[id, remove] : {std::pair{92602, true}, {92601, false}})
        EXPECT_EQ(RemoteRefusal([&] { query->UpdateData(change(id, remove)); }), QStringLiteral("只能删除回访记录！"));
    // Counted between the refusals and the permitted deletion, to show that a refused change left
    // both rows in place.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM REPAIRCONTROL WHERE REPAIRINDETIALID = 92600")), 2);
    query->UpdateData(change(92601, true));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM REPAIRCONTROL WHERE REPAIRINDETIALID = 92600")), 1);
    // The one row left must be the dispatch, which the count above does not tell.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM REPAIRCONTROL WHERE ID_ = 92602")), 1);
}

TEST_F(qzQueryService, GiveUpAndCostChangeQueriesCountTheirBills)
{
    // A posted sale and a draft retail sale with money given up, a draft
    // sale that does not count.
    const auto giveUp = [&](qint64 id, qint64 type, int status, double total, double given) {
        // The money given up is stored beside the total that remains to be paid: 95 and 5 make a
        // sale of 100.
        db->Exec(QStringLiteral("INSERT INTO BILL (ID_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, PARTNER_ID, "
                                "TOTALMONEY, GIVEUPMONEY) VALUES (?, CURRENT_TIMESTAMP, ?, 2, ?, 10803, ?, ?)"),
                 {id, type, status, total, given});
    };
    giveUp(92501, kSale, 1, 95, 5);
    giveUp(92502, kRetail, 0, 48, 2);
    // The figures are large on purpose of the check: if this draft were counted, the sum would
    // rise by 1100 and could not be missed.
    giveUp(92503, kSale, 0, 1000, 100);
    const auto query = Query();
    const auto rows = TestSupport::ReadTable(
        query->ExecuteQuery(QStringLiteral("SALEGIVEUPBYPARTNER"), ParamList({{"B.PARTNER_ID", 0, id(kCustomer)}}).get()),
        QStringLiteral("SALEGIVEUPBYPARTNER"));
    // The full amount is (95 + 5) + (48 + 2) = 150, of which 95 + 48 = 143 remain and 5 + 2 = 7
    // are given up. The rate is in percent, 700 / 150, or about 4.67.
    ExpectFigures(RowOf(*rows, QStringLiteral("PARTNER_ID"), kCustomer),
                  {{"TOTALTAXMONEY", 150}, {"TOTALMONEY", 143}, {"GIVEUPMONEY", 7}, {"GIVEUPRATE", 7 * 100.0 / 150}},
                  "give-up");

    // Cost changes of 10 cola from 1.6 to 2.0: one red-worded (the source,
    // status 2, and its copy), which the detail shows with the copy negated
    // and the report counts as 0, and one that stands.
    const auto change = [&](qint64 id, int day, int status, const QVariant &special) {
        db->Exec(QStringLiteral("INSERT INTO BILL (ID_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, SPECIAL_ID) "
                                "VALUES (?, ?, 1660, 2, ?, ?)"),
                 {id, QDateTime(QDate(2012, 12, day), QTime(10, 0)), status, special});
        db->Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, QTY, COSTPRICE, "
                                "COSTPRICE2, INOUT) VALUES (?, ?, 10701, 10701, 10, 1.6, 2.0, 1)"),
                 {id + 1, id});
    };
    change(92601, 1, 2, QVariant());
    // Names 92601 as its source, which marks it as the reversing copy of that bill.
    change(92611, 2, 1, 92601);
    change(92621, 3, 1, QVariant());
    const auto report = TestSupport::ReadTable(
        query->ExecuteQuery(QStringLiteral("COSTCHANGEREPORT"), ParamList({}).get()), QStringLiteral("COSTCHANGEREPORT"));
    // One change is worth 10 * (2.0 - 1.6) = 4. The reversed pair gives 4 - 4 = 0, so the report
    // shows the 4 of the last bill alone.
    ExpectFigures(RowOf(*report, QStringLiteral("GOODS_ID"), kCola), {{"DELTASUM", 4}}, "cost change report");
    const auto detail = TestSupport::ReadTable(
        query->ExecuteQuery(QStringLiteral("COSTCHANGEDETAIL"), ParamList({}).get()), QStringLiteral("COSTCHANGEDETAIL"));
    QList<double> quantities, deltas;
    for (const QVariant &v : TestSupport::Column(*detail, QStringLiteral("QTY")))
        quantities << v.toDouble();
    for (const QVariant &v : TestSupport::Column(*detail, QStringLiteral("DELTASUM")))
        deltas << v.toDouble();
    // In the order of the dates: the source, its negated copy on the next day, then the change
    // that stands.
    EXPECT_EQ(quantities, (QList<double>{10, -10, 10}));
    // Asserted before the entries are read by index, which would go past the end of a shorter
    // list.
    ASSERT_EQ(deltas.size(), 3);
    // Compared with a tolerance, since 1.6 has no exact binary form and the differences may carry
    // a small remainder.
    EXPECT_NEAR(deltas[0] + deltas[1], 0, 1e-9);
    EXPECT_NEAR(deltas[2], 4, 1e-9);
}

} // namespace
