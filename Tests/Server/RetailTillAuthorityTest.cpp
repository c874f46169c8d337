// The till's sale is the server's: over 127.0.0.1, on copies of the demo
// profile, 张三 (logged in with his password, a cashier without the retail
// permits) sends the till's inputs a forged client would, one call each,
// and each is refused with its text while the bills, stock, books and the
// card stay as the administrator reads them back; nor does a retail draft
// written otherwise get posted as it stands. The administrator, and
// 张三 once given the permits, still change a price, give money up and take
// goods back, with the money, the stock and the books as worked out by hand.

#include "LoginSupport.h"
#include "RetailFixture.h"

#include "DADelta.h"

namespace retailtillauthority {

// SetUp adds this terminal to each test's copy of the demo profile. With two terminals, the
// administrator and 张三 can each be registered at one of their own at the same time.
constexpr qint64 kOtherPos = 10402;   // 收银台二, 张三's
// The stock figures below start from here: 60 at 3.50 is 210.00, and ten sold leave 50 worth
// 175.00.
constexpr qint64 kTissues = 10731;    // 抽纸, 5.90, 60 in 门店仓库 at 3.50
constexpr qint64 kPhone = 10751;      // 智能手机, kept by serial number
// Money paid with this type must not appear in account 1001, which belongs to the cash type kCash.
// The second test checks that with a sale paid partly in each.
constexpr qint64 kBankTransfer = 12101;

// Drives the retail and bill services as two logged-in tills, the administrator's and 张三's. The
// tests write some rows straight through db where a till would be refused, or where permits have
// to be granted. ClerksSale gives a sale that is in order, a test then changes just what it is
// about, and State shows whether anything was left behind.
class RetailTillAuthority : public RetailFixture
{
protected:
    void SetUp() override
    {
        RetailFixture::SetUp();
        // Comes after the base's SetUp, which provides the profile copy behind db, and before a
        // test calls Clerk(), whose Till registers at this id.
        db->Exec(QStringLiteral("INSERT INTO POS (ID_, NAME_, CODE_, SHOP_ID) VALUES (?, '收银台二', '02', 2)"),
                 {kOtherPos});
    }

    // A till logged in with the user's password, at its terminal.
    struct Till
    {
        // The order matters: the login goes over the channel first, both services are then made on
        // that same channel so that one login serves them both, and the terminal is registered
        // last, through the logged-in service. A till may only save sales at the terminal
        // registered here.
        Till(const QString &profile, qint64 user, const QString &password, qint64 pos)
        {
            LogInAs(channel, user, password, profile);
            retail = CoqzRetailService::Create(std::make_shared<TROBinMessage>(), channel);
            bills = CoqzBillService::Create(std::make_shared<TROBinMessage>(), channel);
            retail->RegisterPos(pos);
        }
        // Made by its initializer before the constructor's body runs, since the body logs in on
        // it. Each Till therefore has its own session.
        std::shared_ptr<TROSuperTcpChannel> channel = ServerTest::NewChannel();
        std::shared_ptr<IqzRetailService> retail;
        std::shared_ptr<IqzBillService> bills;
    };
    // Each call opens another session at the same terminal, so a test calls this once and keeps
    // the result.
    std::unique_ptr<Till> Administrator() { return std::make_unique<Till>(profile, kAdministrator, kAdministratorPassword, kPos); }
    std::unique_ptr<Till> Clerk() { return std::make_unique<Till>(profile, kClerk, kClerkPassword, kOtherPos); }

    // A sale of 张三's at his terminal, from 门店仓库, under a fresh id.
    RetailBill ClerksSale(IqzRetailService &retail, QList<TestSupport::RetailLine> lines)
    {
        RetailBill sale{0};
        // The id starts as 0 and is set by this call. It must come from the server, because a sale
        // under any other number is refused, as the row with 900000000 shows.
        retail.NewRetailBill(sale.id, nullptr);
        // Terminal and maker match what Clerk() registered and logged in as. A difference in
        // either is refused by itself, so a test that is about something else has to leave both
        // alone.
        sale.posId = kOtherPos;
        sale.maker = kClerk;
        sale.store = kShopStore;
        sale.lines = std::move(lines);
        return sale;
    }

    // The deltas of the bill with one field of its head sent as the type
    // and value given.
    static ROBinary WithHead(const RetailBill &bill, const QString &name, TDADataType type, const QVariant &value)
    {
        // The head is rebuilt, not changed in place, because a field's declared type has to change
        // together with its value: BILLSTATUS, for instance, can go out as a String holding "1.0".
        // The other fields keep their definitions and values, and the deltas after the head stay
        // as they are.
        QList<TDADelta> deltas = TestSupport::NewRetailDeltaList(bill);
        const TDADelta &sent = deltas[0];
        QList<TDAFieldDef> fields;
        QVariantMap values;
        // Takes each definition by value, so that the matching one can be replaced while the delta
        // being read stays unchanged. The name must match exactly, including case. A name that the
        // head doesn't have would add a value without a field.
        for (TDAFieldDef field : sent.Fields()) {
            values.insert(field.Name, sent.NewValue(0, field.Name));
            if (field.Name == name)
                field = TDAFieldDef(name, type, 20);
            fields << field;
        }
        // Must follow the loop, which has already stored the bill's own value under this name.
        // Inserting again replaces it.
        values.insert(name, value);
        TDADelta head(sent.LogicalName(), fields);
        head.AddInsert(values);
        // Has to be the last step of the rebuilding: sent refers to this very element and would
        // read the new head from here on.
        deltas[0] = head;
        return TestSupport::DeltaStream(deltas);
    }

    // The first column of a statement's rows, read by the administrator
    // through the retail service, joined by "|".
    QString AsAdministrator(IqzRetailService &admin, const QString &sql)
    {
        // Reads through the retail service and not through db, so a check sees what the
        // administrator would be shown.
        const auto table = TestSupport::ReadTable(admin.SQLGetData(sql, true, -1), QStringLiteral("SQLData"));
        QStringList texts;
        // Only the first column is read, so a statement that needs several values joins them into
        // one text itself. A statement without rows gives an empty text.
        for (table->First(); !table->Eof(); table->Next())
            texts << table->FieldValue(0).toString();
        return texts.join(u'|');
    }

    // What a refused input must leave as it was.
    QStringList State(IqzRetailService &admin)
    {
        // One text for each statement, in their order. The first test relies on that order when it
        // looks for the card's score at index 6.
        QStringList state;
        // COALESCE is needed because a SUM or MAX over no rows is null, and joining null with ||
        // would make the whole text null and lose the count as well. STOCK is sorted in a subquery
        // so that LIST joins its rows in the same order at each reading.
        for (const char *sql :
             {"SELECT COUNT(*) || '/' || COALESCE(SUM(TOTALMONEY), 0) || '/' || COALESCE(SUM(BILLSTATUS), 0) || '/' || "
              "COALESCE(SUM(BILLMAKER_ID), 0) || '/' || COALESCE(CAST(MAX(MD_) AS VARCHAR(30)), '') FROM BILL",
              "SELECT COUNT(*) || '/' || COALESCE(SUM(QTY), 0) || '/' || COALESCE(SUM(TOTALMONEY), 0) FROM BILLDETAIL",
              "SELECT COUNT(*) || '/' || COALESCE(SUM(MONEY), 0) FROM BILLPAYMENT",
              "SELECT COUNT(*) || '/' || COALESCE(SUM(RECEIVED), 0) FROM RETAILPAYMENT",
              "SELECT LIST(GOODSID || ':' || STOREHOUSE_ID || ':' || QTY || ':' || COSTSUM, ',') "
              "FROM (SELECT * FROM STOCK ORDER BY GOODSID, STOREHOUSE_ID)",
              "SELECT COUNT(*) || '/' || COALESCE(SUM(DEBIT), 0) FROM CREDENCE",
              "SELECT LIST(ID_ || ':' || CURSCORE, ',') FROM VIPCARD",
              "SELECT COUNT(*) FROM VIPSCOREHISTORY"})
            state << AsAdministrator(admin, QString::fromLatin1(sql));
        return state;
    }
};

// First prepares the administrator's two sales and 张三's draft, then describes the refused calls as
// a table, and only then takes the snapshot and runs them. The lambdas in the table do nothing
// until the loop calls them, so the ids they ask the server for are also given out after the
// snapshot.
TEST_F(RetailTillAuthority, EveryTillInputOfAClerkWithoutThePermitsIsRefusedAndChangesNothing)
{
    const auto admin = Administrator();
    const auto clerk = Clerk();
    // The administrator's sale hung up at his terminal: two colas.
    RetailBill hungUp{0};
    admin->retail->NewRetailBill(hungUp.id, nullptr);
    hungUp.lines = {{kCola, 2, 3.0}};
    // Status 3 marks a sale that is hung up. It is saved without posting and without a code, and
    // its money is 2 × 3.00 = 6.00, which is read back at the end.
    hungUp.status = 3;
    admin->retail->SaveRetailBill(hungUp.id, Deltas(hungUp), false, QString(), kAdministrator);
    // And a sale of his, posted.
    RetailBill posted{0};
    admin->retail->NewRetailBill(posted.id, nullptr);
    posted.lines = {{kCola, 1, 3.0}};
    // A later row tries to use this code, LS01-A0, for a sale of 张三's.
    admin->retail->SaveRetailBill(posted.id, Deltas(posted), true, QStringLiteral("LS01-A0"), kAdministrator);

    // 张三's retail draft as his SQL may write one: 10 抽纸 at 0.01, 0.10
    // paid in cash.
    constexpr qint64 kDraft = 29150;
    // Written past the service, since SaveRetailBill would refuse the price. Line, head and
    // payment agree with each other (10 × 0.01 = 0.10), which leaves the price as the thing to
    // object to when the draft is posted at the till.
    db->Exec(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, SRCSTOREHOUSE_ID, "
                            "DESTSTOREHOUSE_ID, POSID, BILLSTATUS, BILLMAKER_ID, OPERATOR_ID, TOTALMONEY) "
                            "VALUES (?, 'LS02-D1', CURRENT_TIMESTAMP, 1670, 2, ?, ?, ?, 0, ?, ?, 0.10)"),
             {kDraft, kShopStore, kShopStore, kOtherPos, kClerk, kClerk});
    db->Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, BILLTYPE_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, "
                            "PRICE, DISCPRICE, TOTALMONEY, INOUT, SRCSTOREHOUSE_ID, POSINDEX) "
                            "VALUES (?, ?, 1670, ?, ?, 1, 10, 0.01, 0.01, 0.10, -1, ?, 1)"),
             {kDraft + 1, kDraft, kTissues, kTissues, kShopStore});
    db->Exec(QStringLiteral("INSERT INTO BILLPAYMENT (ID_, BILL_ID, PAYMENTTYPE_ID, MONEY) VALUES (?, ?, ?, 0.10)"),
             {kDraft + 2, kDraft, kCash});

    const auto clerkSale = [&](QList<TestSupport::RetailLine> lines) { return ClerksSale(*clerk->retail, lines); };
    // The rows can share the code LS02-X because a refused sale leaves no bill behind that would
    // hold it.
    const auto save = [&](const RetailBill &bill, bool post = true) {
        clerk->retail->SaveRetailBill(bill.id, Deltas(bill), post, QStringLiteral("LS02-X"), kClerk);
    };
    // The hung-up sale taken over: 张三 as its maker, its line at 0.01.
    const auto takeOver = [&] {
        // An update that carries just the key and the two fields to change: status from 3 to 0,
        // maker from 0, the administrator, to 张三. The old values are the true ones, so the refusal
        // can't be put down to a stale row.
        TDADelta head(QStringLiteral("Bill"), {TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                                               TDAFieldDef(QStringLiteral("BILLSTATUS"), TDADataType::SmallInt),
                                               TDAFieldDef(QStringLiteral("BILLMAKER_ID"), TDADataType::LargeInt)});
        head.AddUpdate({{"ID_", hungUp.id}, {"BILLSTATUS", 3}, {"BILLMAKER_ID", 0}},
                       {{"ID_", hungUp.id}, {"BILLSTATUS", 0}, {"BILLMAKER_ID", kClerk}});
        // Borrows the field definitions of the ordinary line delta, then replaces its row with an
        // added line of 2 × 0.01 = 0.02.
        TDADelta lines = TestSupport::NewRetailDeltaList(hungUp)[1];
        lines.Clear();
        lines.AddInsert({{"ID_", hungUp.id + 100}, {"BILL_ID", hungUp.id}, {"GOODS_ID", kCola}, {"QTY", 2},
                         {"PRICE", 0.01}, {"DISCPRICE", 0.01}, {"TOTALMONEY", 0.02}, {"INOUT", -1}});
        clerk->retail->SaveRetailBill(hungUp.id, TestSupport::DeltaStream({head, lines}), true, QStringLiteral("LS-T"),
                                      kClerk);
    };
    // Shared by the five BILLSTATUS rows: the answer has to be the same whether the status arrives
    // as a number or as text.
    const QString wrongStatus =
        QStringLiteral("零售单只能保存为草稿或挂单；单据的审核和红冲只能通过审核操作完成，不能由保存写入单据状态！");

    // The input names the row in a failure's trace, the call is run later by the loop, and the
    // refusal is the exact text expected.
    struct Row
    {
        const char *input;
        std::function<void()> call;
        QString refusal;
    };
    // The lambdas refer to the test's locals, so they may only be called while the test runs. All
    // of them use the same session of 张三's, and no row builds on an earlier one, as each must
    // leave everything unchanged.
    const std::vector<Row> rows = {
        {"a sale at the administrator's terminal",
         [&] {
             RetailBill sale = clerkSale({{kTissues, 1, 5.90}});
             sale.posId = kPos;
             save(sale);
         },
         QStringLiteral("收银台“收银台一”不是您登记使用的收银台，请先在收银台登记后再收银！")},
        {"a sale recorded with cashier 0",
         [&] {
             // The administrator's id is 0, so this is also the case of a maker that could be
             // taken for an unset field.
             RetailBill sale = clerkSale({{kTissues, 1, 5.90}});
             sale.maker = kAdministrator;
             save(sale);
         },
         QStringLiteral("零售单的收银员只能是当前登录的操作员！")},
        {"-50 抽纸 sold (50 into stock, 295.00 paid out)", [&] { save(clerkSale({{kTissues, -50, 5.90}})); },
         QStringLiteral("商品“抽纸”的数量必须大于零；退回商品请用零售退货（需要“允许零售退货”的权限）！")},
        {"10 抽纸 at 0.01", [&] { save(clerkSale({{kTissues, 10, 0.01}})); },
         QStringLiteral("您没有“零售价格修改”的权限：商品“抽纸”只能按5.90出售，不能按0.01出售！")},
        {"10 抽纸 at 99% off the price", [&] { save(clerkSale({{kTissues, 10, 0.059}})); },
         QStringLiteral("您没有“零售价格修改”的权限：商品“抽纸”只能按5.90出售，不能按0.06出售！")},
        {"10 抽纸 with 99% of their 59.00 given up",
         [&] {
             // The price stays at the regular 5.90, so the price rule has nothing to object to.
             // 99% of 59.00 is 58.41, and only 0.59 would be paid.
             RetailBill sale = clerkSale({{kTissues, 10, 5.90}});
             sale.givenUp = 58.41;
             save(sale);
         },
         QStringLiteral("您没有“允许零售折让”的权限，不能折让！")},
        {"one 抽纸 with card V0001 and a bill's money of 1,000,000",
         [&] {
             // 2 × 5.90 at the card's 95%.
             RetailBill sale = clerkSale({{kTissues, 2, 5.605}});
             // 5.605 is the price the card allows (5.90 × 0.95), so the line of 11.21 is in order
             // and just the head's money is wrong. At 10 yuan a point, 1,000,000 would be worth
             // 100,000 points.
             sale.cardId = kGoldCard;
             clerk->retail->SaveRetailBill(sale.id, WithHead(sale, QStringLiteral("TOTALMONEY"), TDADataType::Float, 1000000),
                                           true, QStringLiteral("LS02-X"), kClerk);
         },
         QStringLiteral("零售单的应收金额1000000.00与商品金额11.21减折让0.00不符！")},
        {"10 抽纸 whose line says 0.01",
         [&] {
             RetailBill sale = clerkSale({{kTissues, 10, 5.90}});
             // The list holds the head at 0, the lines at 1, the payments at 2 and the retail
             // payment at 3. Both tests pick deltas by these positions.
             QList<TDADelta> deltas = TestSupport::NewRetailDeltaList(sale);
             deltas[1].SetNewValue(0, QStringLiteral("TOTALMONEY"), 0.01);
             clerk->retail->SaveRetailBill(sale.id, TestSupport::DeltaStream(deltas), true, QStringLiteral("LS02-X"), kClerk);
         },
         QStringLiteral("商品“抽纸”的金额0.01与数量乘售价59.00不符！")},
        {"a return without the permit",
         [&] {
             RetailBill back = clerkSale({{kTissues, 1, 5.90}});
             back.isReturn = true;
             save(back);
         },
         QStringLiteral("您没有“允许零售退货”的权限，不能保存零售退货单！")},
        {"a phone kept by serial number", [&] { save(clerkSale({{kPhone, 1, 1999}})); },
         QStringLiteral("商品“智能手机”按序列号管理，不能在零售中销售，请使用销售出库单！")},
        {"paid by a payment type that does not exist",
         [&] {
             RetailBill sale = clerkSale({{kTissues, 1, 5.90}});
             sale.paymentType = 999;
             save(sale);
         },
         QStringLiteral("零售单的收款方式不存在或已停用！")},
        {"the code of the administrator's sale",
         [&] {
             RetailBill sale = clerkSale({{kTissues, 1, 5.90}});
             clerk->retail->SaveRetailBill(sale.id, Deltas(sale), true, QStringLiteral("LS01-A0"), kClerk);
         },
         QStringLiteral("单号“LS01-A0”已被其他单据使用，请重新取得零售单号！")},
        {"a line changed without its key",
         [&] {
             RetailBill sale = clerkSale({{kTissues, 1, 5.90}});
             QList<TDADelta> deltas = TestSupport::NewRetailDeltaList(sale);
             TDADelta line(QStringLiteral("BillDetail"), {TDAFieldDef(QStringLiteral("BILL_ID"), TDADataType::LargeInt),
                                                           TDAFieldDef(QStringLiteral("QTY"), TDADataType::Float)});
             // The head is 张三's own new sale, but this update points at the administrator's
             // hung-up bill and names its row by BILL_ID alone. It must be refused for the lack of
             // ID_, and not be applied to whatever rows BILL_ID would match.
             line.AddUpdate({{"BILL_ID", hungUp.id}, {"QTY", 2}}, {{"BILL_ID", hungUp.id}, {"QTY", 200}});
             deltas[1] = line;
             clerk->retail->SaveRetailBill(sale.id, TestSupport::DeltaStream(deltas), true, QStringLiteral("LS02-X"), kClerk);
         },
         QStringLiteral("零售单数据中的BillDetail没有ID_字段，不能保存！")},
        {"a bill id the server never gave",
         [&] {
             RetailBill sale = clerkSale({{kTissues, 1, 5.90}});
             // Replaces the id that the server has just given, while the rest of the sale stays in
             // order.
             sale.id = 900000000;
             save(sale);
         },
         QStringLiteral("零售单的编号900000000不是服务器给出的，请用新建零售单取得单据编号！")},
        // Posted without posting, whatever the status's text.
        {"BILLSTATUS 1 without posting", [&] {
             // Status 1 is what a posted bill holds. Saved with posting off, it would make the
             // sale look posted although no stock or books had moved for it.
             RetailBill sale = clerkSale({{kTissues, 1, 5.90}});
             sale.status = 1;
             save(sale, false);
         },
         wrongStatus},
        {"BILLSTATUS 2 without posting", [&] {
             RetailBill sale = clerkSale({{kTissues, 1, 5.90}});
             sale.status = 2;
             save(sale, false);
         },
         wrongStatus},
        {"BILLSTATUS \"1.0\"", [&] {
             // This text and the " 1" of the next row both mean the number 1, yet neither equals
             // the text "1", so comparing texts would let them through.
             const RetailBill sale = clerkSale({{kTissues, 1, 5.90}});
             clerk->retail->SaveRetailBill(sale.id, WithHead(sale, QStringLiteral("BILLSTATUS"), TDADataType::String,
                                                             QStringLiteral("1.0")),
                                           false, QString(), kClerk);
         },
         wrongStatus},
        {"BILLSTATUS \" 1\"", [&] {
             const RetailBill sale = clerkSale({{kTissues, 1, 5.90}});
             clerk->retail->SaveRetailBill(sale.id, WithHead(sale, QStringLiteral("BILLSTATUS"), TDADataType::String,
                                                             QStringLiteral(" 1")),
                                           false, QString(), kClerk);
         },
         wrongStatus},
        {"BILLSTATUS 1.0 as a number", [&] {
             const RetailBill sale = clerkSale({{kTissues, 1, 5.90}});
             clerk->retail->SaveRetailBill(sale.id, WithHead(sale, QStringLiteral("BILLSTATUS"), TDADataType::Float, 1.0),
                                           false, QString(), kClerk);
         },
         wrongStatus},
        // A retail draft written otherwise, posted.
        {"a retail draft at 0.01 posted through the bill service",
         [&] { clerk->bills->PostBill(PostInfo(kDraft, kClerk).get()); },
         QStringLiteral("零售单只能在零售收银中审核！")},
        {"a retail draft at 0.01 posted at the till",
         [&] { clerk->retail->PostRetailBill(kDraft, QStringLiteral("LS02-D1"), kClerk); },
         QStringLiteral("您没有“零售价格修改”的权限：商品“抽纸”只能按5.90出售，不能按0.01出售！")},
        // The administrator's hung-up sale.
        {"GetBillToPickup of the administrator's", [&] { clerk->retail->GetBillToPickup(kAdministrator, nullptr); },
         QStringLiteral("只能取自己的挂单！")},
        {"the administrator's hung-up sale re-saved at 0.01 and posted as his", takeOver,
         QStringLiteral("这张零售单由“超级用户”收银，只能由他本人保存、取单或审核！")},
        {"the administrator's hung-up sale posted",
         [&] { clerk->retail->PostRetailBill(hungUp.id, QStringLiteral("LS-T"), kClerk); },
         QStringLiteral("这张零售单由“超级用户”收银，只能由他本人保存、取单或审核！")},
    };

    // Taken once all preparation is done, so that it includes the hung-up sale, the posted one and
    // the draft.
    const QStringList before = State(*admin->retail);
    // Stops the test here if a statement is missing, because the next line reads index 6.
    ASSERT_EQ(before.size(), 8);
    // Shows that the snapshot really holds data: equal but empty texts would otherwise pass every
    // comparison below.
    EXPECT_TRUE(before[6].contains(QStringLiteral("12301:100"))) << before[6].toStdString();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.input);
        // Compares the whole text, so a call refused for some other reason fails too. That covers
        // the rounding in the messages: the price 0.059 is reported as 0.06.
        EXPECT_EQ(RemoteRefusal(row.call), row.refusal);
        // Read after each row and not once at the end, so that a change is first reported under
        // the row that caused it.
        EXPECT_EQ(State(*admin->retail), before);
    }
    // The hung-up sale is still the administrator's, and his to pick up.
    EXPECT_EQ(AsAdministrator(*admin->retail, QStringLiteral("SELECT BILLSTATUS || ':' || BILLMAKER_ID || ':' || "
                                                             "CAST(TOTALMONEY AS NUMERIC(18, 2)) FROM BILL WHERE ID_ = %1")
                                                  .arg(hungUp.id)),
              QStringLiteral("3:0:6.00"));
    // The same call that was refused to 张三 works for the owner. Exactly one id must come back: the
    // administrator's posted sale isn't waiting to be picked up.
    EXPECT_EQ(Column(admin->retail->GetBillToPickup(kAdministrator, nullptr), QStringLiteral("RetailBillToPick"),
                     QStringLiteral("ID_")),
              QStringList{QString::number(hungUp.id)});
}

// The steps build on each other: stock, cash and income carry over from one sale to the next, so
// moving or removing a step changes the figures expected after it.
TEST_F(RetailTillAuthority, WithThePermitsPricesMoneyGivenUpAndReturnsStillGoThrough)
{
    const auto admin = Administrator();
    // The accounts needn't start at zero, so the checks below compare the growth since these two
    // readings.
    const double cash = Remain(QStringLiteral("1001"));
    const double income = Remain(QStringLiteral("5101"));
    // Reads the stock anew at each call, as a pair of quantity and cost.
    const auto tissues = [&] { return StockOf(kTissues, kShopStore); };

    // The administrator: 10 抽纸 at 5.00 instead of 5.90, 2.00 given up:
    // 50.00 - 2.00 = 48.00 paid in cash; stock 60 → 50 at 3.50 each.
    RetailBill sale{0};
    admin->retail->NewRetailBill(sale.id, nullptr);
    sale.store = kShopStore;
    sale.lines = {{kTissues, 10, 5.00}};
    sale.givenUp = 2;
    admin->retail->SaveRetailBill(sale.id, Deltas(sale), true, QStringLiteral("LS01-A1"), kAdministrator);
    EXPECT_EQ(Status(sale.id), 1);
    EXPECT_NEAR(Value(QStringLiteral("SELECT TOTALMONEY FROM BILL WHERE ID_ = ?"), {sale.id}).toDouble(), 48, 1e-9);
    EXPECT_NEAR(Value(QStringLiteral("SELECT GIVEUPMONEY FROM BILL WHERE ID_ = ?"), {sale.id}).toDouble(), 2, 1e-9);
    EXPECT_NEAR(tissues().first, 50, 1e-9);
    EXPECT_NEAR(tissues().second, 175, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("1001")) - cash, 48, 1e-9);
    // Income grows by the 48.00 that was paid, not by the 50.00 of the lines: the money given up
    // is never booked as earned.
    EXPECT_NEAR(Remain(QStringLiteral("5101")) - income, 48, 1e-9);
    TestSupport::ExpectSoundBooks(db->Connection());

    // 张三 given the permits: up to 5.00 given up.
    for (const auto &[id, name, value] : {std::tuple{29911, "零售价格修改", "1"}, std::tuple{29912, "允许零售折让", "1"},
                                          std::tuple{29913, "零售最高折让金额", "5"}, std::tuple{29914, "允许零售退货", "1"}})
        db->Exec(QStringLiteral("INSERT INTO USERPERMIT (ID_, USERID, NAME_, \"VALUE\") VALUES (?, ?, ?, ?)"),
                 {id, kClerk, TestSupport::Text(name), QString::fromLatin1(value)});
    // Logged in only after the permits are written, so the test holds whether they are read at
    // login or at each call.
    const auto clerk = Clerk();

    // 6.00 given up is beyond his 5.00.
    RetailBill tooMuch = ClerksSale(*clerk->retail, {{kTissues, 2, 5.90}});
    // 6.00 is less than the sale's 11.80, so it is his limit of 5.00 that refuses it, not the size
    // of the sale.
    tooMuch.givenUp = 6;
    EXPECT_EQ(RemoteRefusal([&] { clerk->retail->SaveRetailBill(tooMuch.id, Deltas(tooMuch), true, QStringLiteral("LS02-B0"), kClerk); }),
              QStringLiteral("折让金额6.00超过了您的零售最高折让金额5.00！"));

    // With the card: 抽纸 at 4.80 by hand and a cola at the member price
    // 2.80, 1.60 given up: 3 × 4.80 + 2.80 - 1.60 = 15.60, paid 10.00 in
    // cash and 5.60 by bank transfer; posting spreads the 1.60 over the
    // lines (2.80 takes 1.60 x 2.80 / 17.20 = 0.26, 14.40 the other 1.34);
    // one point for the whole 10.00 of the lines' money.
    RetailBill withCard = ClerksSale(*clerk->retail, {{kTissues, 3, 4.80}});
    withCard.cardId = kGoldCard;
    const double score = Score(kGoldCard);
    QList<TDADelta> deltas = TestSupport::NewRetailDeltaList(withCard);
    // The list was built for the tissues alone, so the head's money has to be set to include the
    // cola added below and the money given up.
    deltas[0].SetNewValue(0, QStringLiteral("TOTALMONEY"), 15.60);
    deltas[0].SetNewValue(0, QStringLiteral("GIVEUPMONEY"), 1.60);
    // POSINDEX 2 puts the cola after the tissues, which is the order in which the lines are read
    // back.
    deltas[1].AddInsert({{"ID_", withCard.id + 50}, {"BILL_ID", withCard.id}, {"GOODS_ID", kCola}, {"QTY", 1},
                         {"DISCPRICE", 2.80}, {"TOTALMONEY", 2.80}, {"POSINDEX", 2}});
    deltas[2].SetNewValue(0, QStringLiteral("MONEY"), 10);
    deltas[2].AddInsert({{"ID_", withCard.id + 51}, {"BILL_ID", withCard.id}, {"PAYMENTTYPE_ID", kBankTransfer},
                         {"MONEY", 5.60}});
    deltas[3].SetNewValue(0, QStringLiteral("RECEIVED"), 20);
    clerk->retail->SaveRetailBill(withCard.id, TestSupport::DeltaStream(deltas), true, QStringLiteral("LS02-B1"), kClerk);
    EXPECT_EQ(Status(withCard.id), 1);
    EXPECT_NEAR(Value(QStringLiteral("SELECT TOTALMONEY FROM BILL WHERE ID_ = ?"), {withCard.id}).toDouble(), 15.60, 1e-9);
    // The unit prices stay as sold and only the lines' money takes the spread: 14.40 - 1.34 =
    // 13.06 and 2.80 - 0.26 = 2.54, together the 15.60 of the head.
    EXPECT_EQ(Value(QStringLiteral("SELECT LIST(GOODS_ID || ':' || CAST(DISCPRICE AS NUMERIC(18, 2)) || ':' || "
                                   "CAST(TOTALMONEY AS NUMERIC(18, 2)), ',') FROM "
                                   "(SELECT * FROM BILLDETAIL WHERE BILL_ID = ? ORDER BY POSINDEX)"),
                    {withCard.id})
                  .toString(),
              QStringLiteral("10731:4.80:13.06,10701:2.80:2.54"));
    // 20.00 handed over for 15.60: 4.40 back, from the cash, which came to
    // 10.00 + 4.40.
    EXPECT_EQ(Value(QStringLiteral("SELECT CAST(RECEIVED AS NUMERIC(18, 2)) || ':' || CAST(CHANGE AS NUMERIC(18, 2)) "
                                   "|| ':' || CAST(CASHRECEIVED AS NUMERIC(18, 2)) FROM RETAILPAYMENT WHERE BILL_ID = ?"),
                    {withCard.id})
                  .toString(),
              QStringLiteral("20.00:4.40:14.40"));
    EXPECT_NEAR(Score(kGoldCard) - score, 1, 1e-9);
    EXPECT_NEAR(tissues().first, 47, 1e-9);
    // Account 1001 gains only 10.00: the change of 4.40 went back out of the 14.40 taken in cash,
    // and the 5.60 by bank transfer doesn't belong here. Income still gains the full 15.60.
    EXPECT_NEAR(Remain(QStringLiteral("1001")) - cash, 48 + 10, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("5101")) - income, 48 + 15.60, 1e-9);
    TestSupport::ExpectSoundBooks(db->Connection());

    // Two 抽纸 back, their quantity sent negative as a return may: 11.80
    // paid back in cash, stock 47 → 49.
    RetailBill back = ClerksSale(*clerk->retail, {{kTissues, -2, 5.90}});
    back.isReturn = true;
    deltas = TestSupport::NewRetailDeltaList(back);
    // The money is sent positive, 2 × 5.90 = 11.80, although the line's quantity is negative. Head
    // and payment must state the same sum.
    deltas[0].SetNewValue(0, QStringLiteral("TOTALMONEY"), 11.80);
    deltas[2].SetNewValue(0, QStringLiteral("MONEY"), 11.80);
    clerk->retail->SaveRetailBill(back.id, TestSupport::DeltaStream(deltas), true, QStringLiteral("LT02-B2"), kClerk);
    EXPECT_EQ(Status(back.id), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT BILLTYPE_ID || ':' || CAST(TOTALMONEY AS NUMERIC(18, 2)) FROM BILL WHERE ID_ = ?"),
                    {back.id})
                  .toString(),
              QStringLiteral("1671:11.80"));
    // The sign has become a direction: the -2 that was sent is stored as quantity 2 with INOUT 1,
    // goods coming in.
    EXPECT_EQ(Value(QStringLiteral("SELECT CAST(QTY AS INTEGER) || ':' || INOUT FROM BILLDETAIL WHERE BILL_ID = ?"), {back.id})
                  .toString(),
              QStringLiteral("2:1"));
    EXPECT_NEAR(tissues().first, 49, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("1001")) - cash, 48 + 10 - 11.80, 1e-9);
    EXPECT_NEAR(Remain(QStringLiteral("5101")) - income, 48 + 15.60 - 11.80, 1e-9);
    TestSupport::ExpectSoundBooks(db->Connection());

    // His own hung-up sale he picks up, again at the rules' price, and
    // posts.
    RetailBill parked = ClerksSale(*clerk->retail, {{kTissues, 1, 5.90}});
    parked.status = 3;
    clerk->retail->SaveRetailBill(parked.id, Deltas(parked), false, QString(), kClerk);
    EXPECT_EQ(Column(clerk->retail->GetBillToPickup(kClerk, nullptr), QStringLiteral("RetailBillToPick"), QStringLiteral("ID_")),
              QStringList{QString::number(parked.id)});
    // Only the head's status and the payment are sent this time; the line stays as it was saved
    // when the sale was hung up.
    TDADelta head(QStringLiteral("Bill"), {TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                                           TDAFieldDef(QStringLiteral("BILLSTATUS"), TDADataType::SmallInt)});
    // Status 3 goes back to 0, a draft, and the posting that follows in the same call makes it 1.
    head.AddUpdate({{"ID_", parked.id}, {"BILLSTATUS", 3}}, {{"ID_", parked.id}, {"BILLSTATUS", 0}});
    TDADelta paid = TestSupport::NewRetailDeltaList(parked)[2];
    clerk->retail->SaveRetailBill(parked.id, TestSupport::DeltaStream({head, paid}), true, QStringLiteral("LS02-B3"), kClerk);
    EXPECT_EQ(Status(parked.id), 1);
    EXPECT_NEAR(tissues().first, 48, 1e-9);
    // The 5.90 counts once, although the sale was saved twice: first hung up, then posted.
    EXPECT_NEAR(Remain(QStringLiteral("1001")) - cash, 48 + 10 - 11.80 + 5.90, 1e-9);
}

} // namespace retailtillauthority
