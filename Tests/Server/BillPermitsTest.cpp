// What a clerk's permits allow of bills, decided on the server: over
// 127.0.0.1 on copies of the demo profile, 张三 (with his password) is held
// to his store houses once "StorehouseControl" is on, to the permits of the
// bill types' actions on every path that writes a bill, to his lowest
// discount and the goods' lowest prices, stops only posted orders he may
// change, builds fee bills and settles (freight too) only bills that are
// there, of the settlement's partner and his to see, has the server make
// bills (copies, red words' copies, bills built from orders and stock
// checks) only under ids it gave his session, draws receipt numbers only at his own
// terminal and keeps the goods' prices without the price permits. Each refusal
// leaves the profile as it was (read back as the administrator); with the
// permit the same call goes through.

#include "BillFixture.h"
#include "LoginSupport.h"
#include "RemoteRefusal.h"
#include "RetailDeltas.h"
#include "ServerEnvironment.h"
#include "ServiceClient.h"
#include "TestDatabase.h"
#include "TestStreams.h"

#include "qzBillTypeActions.h"
#include "qzConsts.h"

#include "DADelta.h"
#include "IBCConnection.h"
#include "IBCError.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <span>

namespace billpermits {

using TestSupport::DeltaStream;
using Client = ServiceClient;

constexpr qint64 kRepairStore = 10303; // 维修仓库, not among 张三's store houses
constexpr qint64 kPurchaseOrder = 106;
constexpr qint64 kTerminal = 10401;    // 收银台一
constexpr qint64 kOwnTerminal = 10402; // 张三's own, made by the test
constexpr qint64 kOtherPartner = 10802;

const QString kRepairStoreRefusal = QStringLiteral("您没有使用仓库“维修仓库”的权限，请与系统管理员联系！");
const QString kOthersBills = QStringLiteral("您无权查看其它人的单据！");

// A refused call and the text it is refused with.
struct Refusal
{
    const char *what;
    std::function<void()> call;
    QString text;
};

// A row: 张三 without the permit (deny) is refused with the text and
// nothing changes; given it (grant), the same call goes through.
struct PermitRow
{
    const char *what;
    std::function<void()> deny;
    std::function<void()> call;
    QString text;
    std::function<void()> grant;
};

class BillPermits : public BillFixture
{
protected:
    void SetUp() override
    {
        BillFixture::SetUp();
        checkBooks = true;
        db->Exec(QStringLiteral("UPDATE SYSCONFIG SET CURVALUE = '1' WHERE NAME_ = 'StorehouseControl'"));
        // A terminal of the repair store house for 张三's till.
        db->Exec(QStringLiteral("INSERT INTO POS (ID_, NAME_, CODE_, SHOP_ID, STOREHOUSE_ID) VALUES (?, '收银台二', '02', 2, ?)"),
                 {kOwnTerminal, kRepairStore});
        admin = std::make_unique<Client>(profile, kAdministrator, kAdministratorPassword, file);
        clerk = std::make_unique<Client>(profile, kClerk, kClerkPassword, file);
    }

    // A named permit of 张三's ("1" grants it, "0" denies it).
    void NamedPermit(const char *name, const char *value)
    {
        db->Exec(QStringLiteral("DELETE FROM USERPERMIT WHERE USERID = ? AND NAME_ = ?"), {kClerk, QString::fromUtf8(name)});
        db->Exec(QStringLiteral("INSERT INTO USERPERMIT (ID_, USERID, NAME_, \"VALUE\") VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), ?, ?, ?)"),
                 {kClerk, QString::fromUtf8(name), QString::fromLatin1(value)});
    }

    // A bill saved as the client's form saves it, then posted, by the user.
    void SaveAndPost(Client &client, qint64 user, qint64 id, qint64 type, const QVariant &partner,
                     const QList<LineSpec> &lines)
    {
        client.bills->SaveBillData(id, NewBillDeltas(id, type, QDateTime::currentDateTime(), partner, lines, user), true);
        client.bills->PostBill(PostInfo(id, user).get());
    }

    // Every call is refused with its text, and the profile's rows stay as
    // they were.
    void ExpectRefusedUnchanged(const QList<Refusal> &refusals)
    {
        const QStringList before = Rows();
        for (const Refusal &r : refusals) {
            SCOPED_TRACE(r.what);
            EXPECT_EQ(RemoteRefusal(r.call), r.text);
            EXPECT_EQ(Rows(), before);
        }
    }

    // Each row refused without its permit, nothing changed, and answered
    // with it, its rows written.
    void ExpectPermitRows(std::span<const PermitRow> rows)
    {
        for (const PermitRow &row : rows) {
            SCOPED_TRACE(row.what);
            row.deny();
            const QStringList before = Rows();
            EXPECT_EQ(RemoteRefusal(row.call), row.text);
            EXPECT_EQ(Rows(), before);
            row.grant();
            try {
                row.call();
            } catch (const EROServerException &e) {
                ADD_FAILURE() << "refused with the permit: " << e.Message().toStdString();
            }
            EXPECT_NE(Rows(), before);
        }
    }

    // What the refused calls must not change: the bills and their rows,
    // the settlements, the stock, the terminals' numbering.
    QStringList Rows()
    {
        QStringList rows;
        for (const char *sql : {
                 "SELECT LIST(ID_ || ':' || BILLTYPE_ID || ':' || BILLSTATUS || ':' || COALESCE(SRCSTOREHOUSE_ID, 0) || ':' "
                 "|| COALESCE(DESTSTOREHOUSE_ID, 0) || ':' || COALESCE(REFCOMPLETED, 0) || ':' || COALESCE(FORCESTOPED, 0) "
                 "|| ':' || COALESCE(REFBILL_ID, 0), ',') FROM (SELECT * FROM BILL ORDER BY ID_)",
                 "SELECT LIST(ID_ || ':' || BILL_ID || ':' || COALESCE(DESTSTOREHOUSE_ID, 0) || ':' || PRICE || ':' || QTY "
                 "|| ':' || COALESCE(DISCRATE, 100), ',') FROM (SELECT * FROM BILLDETAIL ORDER BY ID_)",
                 "SELECT COUNT(*) FROM BILLASSIGN",
                 "SELECT COUNT(*) FROM BILLPAYMENT",
                 "SELECT COUNT(*) FROM MATERIALFLOWBILLASSIGN",
                 "SELECT LIST(GOODSID || ':' || STOREHOUSE_ID || ':' || QTY, ',') "
                 "FROM (SELECT * FROM STOCK ORDER BY GOODSID, STOREHOUSE_ID)",
                 "SELECT COALESCE(LIST(POSID || ':' || CURNUMBER, ','), '') FROM (SELECT * FROM RETAILCODECOUNTER ORDER BY POSID)"})
            rows << Value(QString::fromUtf8(sql)).toString();
        return rows;
    }

    std::unique_ptr<Client> admin;
    std::unique_ptr<Client> clerk;
};

// A delta of the dataset inserting one row of the fields given (typed by
// their values).
TDADelta newRow(const char *dataset, const QVariantMap &values)
{
    QList<TDAFieldDef> fields;
    for (auto it = values.begin(); it != values.end(); ++it)
        fields << TDAFieldDef(it.key(), it.value().typeId() == QMetaType::LongLong ? TDADataType::LargeInt
                                        : it.value().typeId() == QMetaType::Double ? TDADataType::Float
                                                                                   : TDADataType::Integer);
    TDADelta delta(QString::fromLatin1(dataset), fields);
    delta.AddInsert(values);
    return delta;
}

// --- store houses ------------------------------------------------------------------------

TEST_F(BillPermits, AClerkUsesOnlyHisStoreHousesOnEveryPath)
{
    // The administrator's draft purchase into the repair store house,
    // made by 张三, as another path could have left it; and 张三's own
    // draft into his main store house.
    admin->bills->SaveBillData(71001, NewBillDeltas(71001, kPurchase, DaysAgo(0), kVendor, {{kCola, 7, 1.5, 1, {}, 100, kRepairStore}}), false);
    db->Exec(QStringLiteral("UPDATE BILL SET BILLMAKER_ID = ? WHERE ID_ = 71001"), {kClerk});
    clerk->bills->SaveBillData(71101, NewBillDeltas(71101, kPurchase, DaysAgo(0), kVendor, {{kCola, 2, 1.5, 1}}, kClerk), false);
    auto sale = TestSupport::RetailBill{71201};
    sale.maker = kClerk;
    sale.store = kRepairStore;
    sale.lines = {{kCola, 1, 3}};
    sale.posId = kOwnTerminal;
    clerk->retail->RegisterPos(kOwnTerminal);
    const QString saleCode = clerk->retail->GetRetailBillCode(QString(), kOwnTerminal, false);

    ExpectRefusedUnchanged({
        {"a new purchase into the store house",
         [&] { clerk->bills->SaveBillData(71301, NewBillDeltas(71301, kPurchase, DaysAgo(0), kVendor, {{kCola, 7, 1.5, 1, {}, 100, kRepairStore}}, kClerk), true); },
         kRepairStoreRefusal},
        {"a line of his draft moved there through UpdateData",
         [&] { clerk->bills->UpdateData(DeltaStream({[] {
                   TDADelta line(QStringLiteral("BillDetail"), {TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                                                                TDAFieldDef(QStringLiteral("DESTSTOREHOUSE_ID"), TDADataType::LargeInt)});
                   line.AddUpdate({{QStringLiteral("ID_"), 71102}, {QStringLiteral("DESTSTOREHOUSE_ID"), 10301}},
                                  {{QStringLiteral("ID_"), 71102}, {QStringLiteral("DESTSTOREHOUSE_ID"), kRepairStore}});
                   return line;
               }()})); },
         kRepairStoreRefusal},
        {"a bill of the store house inserted through UpdateData",
         [&] { clerk->bills->UpdateData(DeltaStream({newRow("Bill", {{QStringLiteral("ID_"), qint64(71401)}, {QStringLiteral("BILLTYPE_ID"), qint64(kPurchase)},
                                                                     {QStringLiteral("BILLSTATUS"), 0}, {QStringLiteral("DESTSTOREHOUSE_ID"), kRepairStore}})})); },
         kRepairStoreRefusal},
        {"his draft moved there by SQL",
         [&] { clerk->system->ExecuteSQL(QStringLiteral("UPDATE BILL SET DESTSTOREHOUSE_ID = 10303 WHERE ID_ = 71101")); },
         kRepairStoreRefusal},
        {"a line of the store house inserted by SQL",
         [&] { clerk->system->ExecuteSQL(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, QTY, PRICE, "
                                                        "INOUT, DESTSTOREHOUSE_ID) VALUES (71501, 71101, 10701, 10701, 1, 1, 1, 10303)")); },
         kRepairStoreRefusal},
        {"a line of the draft of the store house changed by SQL",
         [&] { clerk->system->ExecuteSQL(QStringLiteral("UPDATE BILLDETAIL SET QTY = 3 WHERE ID_ = 71002")); },
         kRepairStoreRefusal},
        {"the draft of the store house posted", [&] { clerk->bills->PostBill(PostInfo(71001, kClerk).get()); }, kRepairStoreRefusal},
        {"a till sale from the store house",
         [&] { clerk->retail->SaveRetailBill(sale.id, TestSupport::NewRetailDeltas(sale), true, saleCode, kClerk); },
         kRepairStoreRefusal},
    });

    // His own store houses stay his: the purchase into 主仓库 is posted.
    clerk->bills->PostBill(PostInfo(71101, kClerk).get());
    EXPECT_EQ(Status(71101), 1);
    // Given the store house, he uses it.
    db->Exec(QStringLiteral("INSERT INTO PERMIT_STOREHOUSE (ID_, USER_ID, STOREHOUSE_ID) VALUES (71901, ?, ?)"), {kClerk, kRepairStore});
    // His statement writes the draft's line into it, and he posts the
    // purchase: 0 -> 7.
    clerk->system->ExecuteSQL(QStringLiteral("UPDATE BILLDETAIL SET REMARK = '补货' WHERE ID_ = 71002"));
    EXPECT_EQ(Value(QStringLiteral("SELECT REMARK FROM BILLDETAIL WHERE ID_ = 71002")).toString(), QStringLiteral("补货"));
    clerk->bills->PostBill(PostInfo(71001, kClerk).get());
    EXPECT_EQ(StockOf(kCola, kRepairStore).first, 7);
    // The administrator is held to none, and nobody is without the setting.
    SaveAndPost(*admin, kAdministrator, 71601, kPurchase, kVendor, {{kCola, 1, 1.5, 1, {}, 100, kShopStore}});
    db->Exec(QStringLiteral("DELETE FROM PERMIT_STOREHOUSE WHERE ID_ = 71901"));
    db->Exec(QStringLiteral("UPDATE SYSCONFIG SET CURVALUE = '0' WHERE NAME_ = 'StorehouseControl'"));
    SaveAndPost(*clerk, kClerk, 71701, kPurchase, kVendor, {{kCola, 3, 1.5, 1, {}, 100, kRepairStore}});
    EXPECT_EQ(StockOf(kCola, kRepairStore).first, 10);
}

// --- orders and other people's bills ----------------------------------------------------------

TEST_F(BillPermits, OrdersAreStoppedOnlyPostedAndByWhoMayChangeThem)
{
    SaveAndPost(*admin, kAdministrator, 72001, kSale, kCustomer, {{kCola, 2, 3, -1}});
    SaveAndPost(*admin, kAdministrator, 72101, kPurchase, kVendor, {{kCola, 2, 1.5, 1}});
    SaveAndPost(*admin, kAdministrator, 72201, kSaleOrder, kCustomer, {{kCola, 2, 3, -1}});
    admin->bills->SaveBillData(72301, NewBillDeltas(72301, kPurchaseOrder, DaysAgo(0), kVendor, {{kCola, 5, 1.5, 1}}), false);
    SaveAndPost(*clerk, kClerk, 72401, kSaleOrder, kCustomer, {{kCola, 1, 3, -1}});
    db->Exec(QStringLiteral("INSERT INTO BILL (ID_, BILLTYPE_ID, BILLSTATUS, POSID, BILLMAKER_ID, CD_) "
                            "VALUES (72501, 1670, 3, ?, 0, CURRENT_TIMESTAMP)"),
             {kTerminal});
    NamedPermit("修改其它人单据", "0");

    const QString prefix = QStringLiteral("订单终止错误:");
    const QString notAnOrder = prefix + QStringLiteral("只有采购订单和销售订单才能终止！");
    ExpectRefusedUnchanged({
        {"a posted sale", [&] { clerk->bills->StopOrderBill(72001); }, notAnOrder},
        {"a posted purchase", [&] { clerk->bills->StopOrderBill(72101); }, notAnOrder},
        {"a sale hung up at a terminal", [&] { clerk->bills->StopOrderBill(72501); }, notAnOrder},
        {"a draft order", [&] { clerk->bills->StopOrderBill(72301); }, prefix + QStringLiteral("只能终止已审核的订单！")},
        {"no bill", [&] { clerk->bills->StopOrderBill(-1); }, prefix + QStringLiteral("指定的订单不存在！")},
        {"the administrator's posted order", [&] { clerk->bills->StopOrderBill(72201); }, prefix + QStringLiteral("您无权修改其它人的单据！")},
    });
    // Without the permit of changing sale orders not even his own.
    db->Exec(QStringLiteral("UPDATE PERMIT SET PERMITFLAGS = 6779 WHERE USER_ID = ? AND ACTIONID = 10206"), {kClerk});
    ExpectRefusedUnchanged({{"his own order without the permit", [&] { clerk->bills->StopOrderBill(72401); },
                             prefix + QStringLiteral("您没有“销售订单”的“修改”权限，请与系统管理员联系！")}});

    // With his permits he stops his own order, and, once he may change
    // other people's bills, the administrator's; the administrator builds
    // no sale from a stopped order.
    db->Exec(QStringLiteral("UPDATE PERMIT SET PERMITFLAGS = 6783 WHERE USER_ID = ? AND ACTIONID = 10206"), {kClerk});
    clerk->bills->StopOrderBill(72401);
    NamedPermit("修改其它人单据", "1");
    clerk->bills->StopOrderBill(72201);
    EXPECT_EQ(Value(QStringLiteral("SELECT LIST(ID_ || ':' || REFCOMPLETED || FORCESTOPED) FROM (SELECT * FROM BILL WHERE ID_ IN (72201, 72401) ORDER BY ID_)")).toString(),
              QStringLiteral("72201:11,72401:11"));
    const qint64 built = admin->system->GetId();
    EXPECT_TRUE(RemoteRefusal([&] { admin->bills->BuildBillFromOrderBill(built, 72201, kSale, false, false, kAdministrator, true, 2); })
                    .contains(QStringLiteral("已经终止")));
}

TEST_F(BillPermits, FeeBillsAndSettlementsNameBillsThatAreThereOfThePartnerAndToBeSeen)
{
    SaveAndPost(*admin, kAdministrator, 73001, kSale, kCustomer, {{kCola, 2, 3, -1}});
    SaveAndPost(*admin, kAdministrator, 73101, kPurchase, kOtherPartner, {{kCola, 2, 1.5, 1}});
    SaveAndPost(*clerk, kClerk, 73201, kSale, kCustomer, {{kCola, 1, 3, -1}});
    clerk->bills->SaveBillData(73301, NewBillDeltas(73301, kSale, DaysAgo(0), kCustomer, {{kCola, 1, 3, -1}}, kClerk), false);
    // 张三's draft receipt from the customer, the settlement.
    db->Exec(QStringLiteral("INSERT INTO BILL (ID_, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, BILLMAKER_ID, PARTNER_ID, BILLDATE) "
                            "VALUES (73401, 1663, 2, 0, ?, ?, CURRENT_TIMESTAMP)"),
             {kClerk, kCustomer});
    NamedPermit("查看其它人单据", "0");
    const auto assign = [&](qint64 id, qint64 settlement, qint64 bill) {
        clerk->finance->UpdateData(DeltaStream({newRow("BILLASSIGN", {{QStringLiteral("ID_"), id}, {QStringLiteral("BILLID"), settlement},
                                                                      {QStringLiteral("REFBILLID"), bill}, {QStringLiteral("MONEY"), 1.0}})}));
    };
    ExpectRefusedUnchanged({
        {"the fee bill of no bill", [&] { clerk->bills->BuildCommonFeeBill(-1, false); }, QStringLiteral("您指定的单据不存在！可能已被删除！")},
        {"the fee bill of 10^12", [&] { clerk->bills->BuildCommonFeeBill(1000000000000, false); }, QStringLiteral("您指定的单据不存在！可能已被删除！")},
        {"the fee bill of a draft", [&] { clerk->bills->BuildCommonFeeBill(73301, false); }, QStringLiteral("请先审核单据！")},
        {"the fee bill of another's bill", [&] { clerk->bills->BuildCommonFeeBill(73001, false); }, kOthersBills},
        {"a settlement of no bill", [&] { assign(73501, 73401, -1); }, QStringLiteral("结算分配的单据（-1）不存在！")},
        {"a settlement of 10^12", [&] { assign(73502, 73401, 1000000000000); }, QStringLiteral("结算分配的单据（1000000000000）不存在！")},
        {"a settlement by no settlement bill", [&] { assign(73503, 999999, 73201); }, QStringLiteral("结算分配的结算单（999999）不存在！")},
        {"a settlement of another partner's bill", [&] { assign(73504, 73401, 73101); },
         QStringLiteral("单据“%1”不是本结算单往来单位的单据，不能结算！").arg(Value(QStringLiteral("SELECT TRIM(CODE_) FROM BILL WHERE ID_ = 73101")).toString())},
        {"a settlement of another's bill", [&] { assign(73505, 73401, 73001); }, kOthersBills},
        {"a settlement of no bill by SQL",
         [&] { clerk->system->ExecuteSQL(QStringLiteral("INSERT INTO BILLASSIGN (ID_, BILLID, REFBILLID, MONEY) VALUES (73506, 73401, -5, 1)")); },
         QStringLiteral("结算分配的单据（-5）不存在！")},
        {"a settlement of another's bill by SQL",
         [&] { clerk->system->ExecuteSQL(QStringLiteral("INSERT INTO BILLASSIGN (ID_, BILLID, REFBILLID, MONEY) VALUES (73507, 73401, 73001, 1)")); },
         kOthersBills},
    });

    // His own bills, and with the permit anybody's.
    const qint64 fee = clerk->bills->BuildCommonFeeBill(73201, false);
    EXPECT_EQ(Value(QStringLiteral("SELECT BILLTYPE_ID || ':' || REFBILL_ID FROM BILL WHERE ID_ = ?"), {fee}).toString(), QStringLiteral("118:73201"));
    assign(73601, 73401, 73201);
    NamedPermit("查看其它人单据", "1");
    EXPECT_GT(clerk->bills->BuildCommonFeeBill(73001, false), 0);
    assign(73602, 73401, 73001);
    clerk->system->ExecuteSQL(QStringLiteral("INSERT INTO BILLASSIGN (ID_, BILLID, REFBILLID, MONEY) VALUES (73603, 73401, 73001, 1)"));
    EXPECT_EQ(Value(QStringLiteral("SELECT LIST(REFBILLID) FROM (SELECT REFBILLID FROM BILLASSIGN ORDER BY ID_)")).toString(),
              QStringLiteral("73201,73001,73001"));
}

// --- the permits of the bills' actions and the sale limits ------------------------------------

// 张三's permit flags of an action (bit k for the permit kind k).
constexpr qint64 kSaleAction = 10202; // 销售出库单
constexpr qint64 kAllSaleKinds = 6783 | 128; // with 红冲
constexpr qint64 kStockCheck = 1650;  // 盘点单, of the action 10215
constexpr qint64 kStockCheckAction = 10215;
constexpr qint64 kSplit = 1658;       // 拆装单: no window enters it
constexpr qint64 kDoRepair = 1677;    // 维修单, whose form holds prices to the goods' minimum

TEST_F(BillPermits, EveryPathThatWritesABillHoldsTheClerkToHisPermits)
{
    db->Exec(QStringLiteral("UPDATE SYSCONFIG SET CURVALUE = '0' WHERE NAME_ = 'StorehouseControl'"));
    const auto flags = [this](qint64 action, qint64 value) {
        db->Exec(QStringLiteral("UPDATE PERMIT SET PERMITFLAGS = ? WHERE USER_ID = ? AND ACTIONID = ?"), {value, kClerk, action});
    };
    const auto without = [&](int kind) { return [=] { flags(kSaleAction, kAllSaleKinds & ~(qint64(1) << kind)); }; };
    const auto all = [&] { flags(kSaleAction, kAllSaleKinds); };
    const auto refusal = [](const char *action, const char *kind) {
        return QStringLiteral("您没有“%1”的“%2”权限，请与系统管理员联系！").arg(QString::fromUtf8(action), QString::fromUtf8(kind));
    };
    const QList<LineSpec> cola = {{kCola, 2, 3, -1}};
    const auto draft = [&](qint64 id, qint64 user) {
        (user == kClerk ? *clerk : *admin).bills->SaveBillData(id, NewBillDeltas(id, kSale, DaysAgo(0), kCustomer, cola, user), false);
    };
    // His drafts and posted sale, one for each row, and the administrator's draft.
    for (const qint64 id : {76101, 76201, 76301, 76501, 76601, 76801, 79101, 79201, 79401})
        draft(id, kClerk);
    all();
    // He counts (盘点单: new, edit, delete, audit) as the administrator
    // does: a count of his and one of the administrator's, to be merged.
    constexpr qint64 kCountKinds = 0b1001110;
    db->Exec(QStringLiteral("INSERT INTO PERMIT (ID_, USER_ID, ACTIONID, PERMITFLAGS) VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), ?, ?, ?)"),
             {kClerk, kStockCheckAction, kCountKinds});
    const auto count = [&](Client &client, qint64 id, qint64 user) {
        client.bills->SaveBillData(id, NewBillDeltas(id, kStockCheck, DaysAgo(0), QVariant(), {{kCola, 230, 0, 0}}, user), false);
    };
    count(*clerk, 77301, kClerk);
    count(*admin, 77401, kAdministrator);
    const auto merged = [&](qint64 countId) {
        return [&, countId] {
            clerk->bills->MergeStockCheckBill(QStringLiteral("~%1~").arg(countId), RODateTime::fromDateTime(DaysAgo(0)),
                                              clerk->system->GetId(), true);
        };
    };
    SaveAndPost(*clerk, kClerk, 76401, kSale, kCustomer, cola);
    draft(76001, kAdministrator);
    draft(79301, kAdministrator);
    // A discount below his lowest, as another path could have left it.
    db->Exec(QStringLiteral("UPDATE BILLDETAIL SET DISCRATE = 70 WHERE BILL_ID = 76801"));
    // 张三's till.
    clerk->retail->RegisterPos(kTerminal);
    auto sale = TestSupport::RetailBill{0};
    clerk->retail->NewRetailBill(sale.id, nullptr);
    sale.maker = kClerk;
    sale.store = kShopStore;
    sale.lines = {{kCola, 1, 3}};
    const QString saleCode = clerk->retail->GetRetailBillCode(QString(), kTerminal, false);

    const auto lineOf = [](qint64 line, qint64 bill, double oldQty, double newQty) {
        TDADelta delta = LineDelta();
        delta.AddUpdate({{QStringLiteral("ID_"), line}, {QStringLiteral("BILL_ID"), bill}, {QStringLiteral("QTY"), oldQty}},
                        {{QStringLiteral("ID_"), line}, {QStringLiteral("BILL_ID"), bill}, {QStringLiteral("QTY"), newQty}});
        return delta;
    };
    const auto gone = [](qint64 bill) {
        TDADelta line = LineDelta();
        line.AddDelete({{QStringLiteral("ID_"), bill + 1}, {QStringLiteral("BILL_ID"), bill}});
        TDADelta head = BillDelta();
        head.AddDelete({{QStringLiteral("ID_"), bill}});
        return DeltaStream({line, head});
    };
    const auto namedPermit = [this](const char *name, const char *value) { return [=, this] { NamedPermit(name, value); }; };
    const QString othersBills = QStringLiteral("您无权修改其它人的单据！");
    const auto sql = [this](const QString &statement) { return [=, this] { clerk->system->ExecuteSQL(statement); }; };

    const QList<PermitRow> rows = {
        {"a new sale", without(ptNew),
         [&] { clerk->bills->SaveBillData(76701, NewBillDeltas(76701, kSale, DaysAgo(0), kCustomer, cola, kClerk), false); },
         refusal("销售出库单", "新建"), all},
        {"his draft saved", without(ptEdit), [&] { clerk->bills->SaveBillData(76101, DeltaStream({lineOf(76102, 76101, 2, 5)}), false); },
         refusal("销售出库单", "修改"), all},
        {"his draft discarded", without(ptDelete), [&] { clerk->bills->SaveDiscardedBillData(76201, gone(76201)); },
         QStringLiteral("作废单据发生错误!") + refusal("销售出库单", "作废"), all},
        {"his draft posted", without(ptAudit), [&] { clerk->bills->PostBill(PostInfo(76301, kClerk).get()); },
         refusal("销售出库单", "审核"), all},
        {"his sale red-worded", without(ptRed), [&] { clerk->bills->PostBill(PostInfo(76401, kClerk, true, clerk->system->GetId()).get()); },
         refusal("销售出库单", "红冲"), all},
        {"his sale copied", without(ptNew), [&] { clerk->bills->CopyBillToDraft(clerk->system->GetId(), 76401, false, kSale); },
         refusal("销售出库单", "新建"), all},
        {"a new sale through UpdateData", without(ptNew),
         [&] { clerk->bills->UpdateData(DeltaStream({newRow("Bill", {{QStringLiteral("ID_"), qint64(76901)}, {QStringLiteral("BILLTYPE_ID"), kSale},
                                                                      {QStringLiteral("BILLSTATUS"), 0}, {QStringLiteral("BILLMAKER_ID"), kClerk}})})); },
         refusal("销售出库单", "新建"), all},
        {"a line of his draft through UpdateData", without(ptEdit),
         [&] { clerk->bills->UpdateData(DeltaStream({lineOf(76502, 76501, 2, 4)})); }, refusal("销售出库单", "修改"), all},
        {"his draft deleted in a batch", without(ptDelete),
         [&] {
             LargeIntArray ids;
             ids.Add(76601);
             clerk->bills->BatchDeleteBills(&ids);
         },
         refusal("销售出库单", "作废"), all},
        {"the administrator's draft saved", namedPermit("修改其它人单据", "0"),
         [&] { clerk->bills->SaveBillData(76001, DeltaStream({lineOf(76002, 76001, 2, 3)}), false); }, othersBills,
         namedPermit("修改其它人单据", "1")},
        {"the administrator's draft posted", namedPermit("修改其它人单据", "0"),
         [&] { clerk->bills->PostBill(PostInfo(76001, kClerk).get()); }, othersBills, namedPermit("修改其它人单据", "1")},
        {"a till sale", [&] { flags(10401, 48); },
         [&] { clerk->retail->SaveRetailBill(sale.id, TestSupport::NewRetailDeltas(sale), true, saleCode, kClerk); },
         refusal("零售单", "使用"), [&] { flags(10401, 49); }},
        {"a sale below his lowest discount", namedPermit("最低销售折扣权限", "90"),
         [&] { clerk->bills->SaveBillData(77001, NewBillDeltas(77001, kSale, DaysAgo(0), kCustomer, {{kCola, 1, 3, -1, {}, 80}}, kClerk), false); },
         QStringLiteral("已超出该操作员的最高打折权限 ％90.00 !"), namedPermit("最低销售折扣权限", "80")},
        {"a draft with a discount below his lowest posted", namedPermit("最低销售折扣权限", "75"),
         [&] { clerk->bills->PostBill(PostInfo(76801, kClerk).get()); }, QStringLiteral("已超出该操作员的最高打折权限 ％75.00 !"),
         namedPermit("最低销售折扣权限", "70")},
        {"his count merged", [&] { flags(kStockCheckAction, kCountKinds & ~(qint64(1) << ptNew)); }, merged(77301),
         QStringLiteral("发生错误:") + refusal("盘点单", "新建"), [&] { flags(kStockCheckAction, kCountKinds); }},
        {"the administrator's count merged", namedPermit("修改其它人单据", "0"), merged(77401),
         QStringLiteral("发生错误:") + othersBills, namedPermit("修改其它人单据", "1")},
        {"a repair bill below the goods' lowest price", [] {},
         [&] { clerk->bills->SaveBillData(77101, NewBillDeltas(77101, kDoRepair, DaysAgo(0), kCustomer, {{kCola, 1, 1, -1}}, kClerk), false); },
         QStringLiteral("销售单价不能低于此商品的最低售价\"2.20\""), namedPermit("允许低于最低售价", "1")},
        // His own statements, as the server records them for him.
        {"a new sale by his SQL", without(ptNew), sql(QStringLiteral("INSERT INTO BILL (ID_, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, "
                                                                     "BILLMAKER_ID) VALUES (79001, %1, 2, 0, %2)").arg(kSale).arg(kClerk)),
         refusal("销售出库单", "新建"), all},
        {"a line of his draft by SQL", without(ptEdit), sql(QStringLiteral("UPDATE BILLDETAIL SET QTY = 6 WHERE ID_ = 79102")),
         refusal("销售出库单", "修改"), all},
        {"a payment of his draft by SQL", without(ptEdit),
         sql(QStringLiteral("INSERT INTO BILLPAYMENT (ID_, BILL_ID, PAYMENTTYPE_ID, MONEY) VALUES (79402, 79401, %1, 6)").arg(kCash)),
         refusal("销售出库单", "修改"), all},
        {"his draft deleted by SQL", without(ptDelete), sql(QStringLiteral("DELETE FROM BILL WHERE ID_ = 79201")),
         refusal("销售出库单", "作废"), all},
        {"the administrator's draft by SQL", namedPermit("修改其它人单据", "0"),
         sql(QStringLiteral("UPDATE BILLDETAIL SET QTY = 4 WHERE ID_ = 79302")), othersBills, namedPermit("修改其它人单据", "1")},
        {"a discount below his lowest by SQL", namedPermit("最低销售折扣权限", "90"),
         sql(QStringLiteral("UPDATE BILLDETAIL SET DISCRATE = 85 WHERE ID_ = 79102")),
         QStringLiteral("已超出该操作员的最高打折权限 ％90.00 !"), namedPermit("最低销售折扣权限", "85")},
        {"a repair line below the goods' lowest price by SQL", namedPermit("允许低于最低售价", "0"),
         sql(QStringLiteral("UPDATE BILLDETAIL SET PRICE = 1.5 WHERE BILL_ID = 77101")),
         QStringLiteral("销售单价不能低于此商品的最低售价\"2.20\""), namedPermit("允许低于最低售价", "1")},
    };
    ExpectPermitRows(rows);
    // What went through, read back.
    EXPECT_EQ(Value(QStringLiteral("SELECT LIST(ID_ || ':' || BILLSTATUS) FROM (SELECT ID_, BILLSTATUS FROM BILL "
                                   "WHERE ID_ IN (76001, 76101, 76201, 76301, 76401, 76601, 76701, 76801, 76901, 77001, 77101, "
                                   "79001, 79201) ORDER BY ID_)"))
                  .toString(),
              QStringLiteral("76001:1,76101:0,76301:1,76401:2,76701:0,76801:1,76901:0,77001:0,77101:0,79001:0"));
    EXPECT_EQ(Value(QStringLiteral("SELECT LIST(CAST(QTY AS INTEGER) || '@' || CAST(COALESCE(DISCRATE, 100) AS INTEGER)) FROM "
                                   "(SELECT QTY, DISCRATE FROM BILLDETAIL WHERE ID_ IN (76002, 76102, 76502, 79102, 79302) ORDER BY ID_)")).toString(),
              QStringLiteral("3@100,5@100,4@100,6@85,4@100"));
    EXPECT_EQ(Value(QStringLiteral("SELECT LIST(PRICE) FROM BILLDETAIL WHERE BILL_ID = 77101")).toDouble(), 1.5);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM BILLPAYMENT WHERE BILL_ID = 79401")).toInt(), 1);
    EXPECT_EQ(Status(sale.id), 1);

    // Both counts merged into stock checks of what the books hold over the
    // 230 counted; posted, his leaves 230 in the store house.
    EXPECT_EQ(Value(QStringLiteral("SELECT LIST(ID_ || ':' || REFCOMPLETED) FROM (SELECT ID_, REFCOMPLETED FROM BILL "
                                   "WHERE ID_ IN (77301, 77401) ORDER BY ID_)"))
                  .toString(),
              QStringLiteral("77301:1,77401:1"));
    const qint64 difference = Value(QStringLiteral("SELECT REFBILL_ID FROM BILL WHERE ID_ = 77301")).toLongLong();
    EXPECT_EQ(Value(QStringLiteral("SELECT IIF(QTY = QTY3 - QTY2, 'books less count', 'other') || ':' || "
                                   "CAST(QTY2 AS INTEGER) || ':' || INOUT FROM BILLDETAIL WHERE BILL_ID = ?"),
                    {difference})
                  .toString(),
              QStringLiteral("books less count:230:-1"));
    clerk->bills->PostBill(PostInfo(difference, kClerk).get());
    EXPECT_EQ(Status(difference), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT QTY FROM STOCK WHERE GOODSID = ? AND STOREHOUSE_ID = 10301"), {kCola}).toDouble(), 230);

    // A bill of a type no window of his enters is the administrator's alone.
    const auto split = [&](Client &client, qint64 id, qint64 user) {
        client.bills->SaveBillData(id, NewBillDeltas(id, kSplit, DaysAgo(0), QVariant(), {{kCola, 1, 1.6, -1}}, user), false);
    };
    ExpectRefusedUnchanged({{"a split", [&] { split(*clerk, 77201, kClerk); },
                             QStringLiteral("您没有“拆装单”的“新建”权限，请与系统管理员联系！")}});
    split(*admin, 77201, kAdministrator);
    EXPECT_EQ(Status(77201), 0);
}

// The profile holds a bill to the permits of the action the client
// registers for its type: the same action, by the type's code in any case,
// and none for a type no action enters.
TEST_F(BillPermits, TheProfileKnowsTheActionOfEveryBillTypeAsTheClientRegistersIt)
{
    const QString sql = QStringLiteral("SELECT ACTIONID || ':' || ACTIONNAME FROM P_BILLTYPEACTION(?)");
    for (const TqzBillTypeAction *action : BillTypeActions()) {
        SCOPED_TRACE(action->BillTypeCode);
        const QString expected = QString::number(action->ActionId) + u':' + QString::fromUtf8(action->Name);
        EXPECT_EQ(Value(sql, {QString::fromLatin1(action->BillTypeCode)}).toString(), expected);
        EXPECT_EQ(Value(sql, {u' ' + QString::fromLatin1(action->BillTypeCode).toLower()}).toString(), expected);
    }
    for (const char *code : {"IniGoodsStock", "SaleAndReturn", "", "Sale1"})
        EXPECT_TRUE(Value(sql, {QString::fromLatin1(code)}).isNull()) << code;
}

// A bill built from an order holds 张三 to what the bill form's 调单 and
// its save hold him to: a new sale needs the sales' 新建, the order's lines
// added to a draft need its 修改 and, for another user's draft,
// "修改其它人单据"; they go only to a draft of the type they are made for.
TEST_F(BillPermits, ABillBuiltFromAnOrderKeepsToTheBillFormsPermits)
{
    db->Exec(QStringLiteral("UPDATE SYSCONFIG SET CURVALUE = '0' WHERE NAME_ = 'StorehouseControl'"));
    const auto flags = [this](qint64 value) {
        db->Exec(QStringLiteral("UPDATE PERMIT SET PERMITFLAGS = ? WHERE USER_ID = ? AND ACTIONID = ?"), {value, kClerk, kSaleAction});
    };
    const auto without = [&](qint64 bit) { return [=] { flags(kAllSaleKinds & ~bit); }; };
    const auto all = [&] { flags(kAllSaleKinds); };
    const QList<LineSpec> cola = {{kCola, 2, 3, -1}};
    // An order of the administrator's for each build.
    for (const qint64 order : {79001, 79011, 79021, 79031})
        SaveAndPost(*admin, kAdministrator, order, kSaleOrder, kCustomer, cola);
    clerk->bills->SaveBillData(79101, NewBillDeltas(79101, kSale, DaysAgo(0), kCustomer, cola, kClerk), false);
    admin->bills->SaveBillData(79201, NewBillDeltas(79201, kSale, DaysAgo(0), kCustomer, cola, kAdministrator), false);
    clerk->bills->SaveBillData(79301, NewBillDeltas(79301, kPurchase, DaysAgo(0), kVendor, {{kCola, 1, 1.6, 1}}, kClerk), false);
    const auto build = [this](qint64 dest, qint64 order, bool merge) {
        return [=, this] { clerk->bills->BuildBillFromOrderBill(dest, order, qint32(kSale), merge, false, kClerk, true, 2); };
    };
    const QString failed = QStringLiteral("生成单据数据发生错误!");
    const auto refusal = [&](const char *kind) {
        return failed + QStringLiteral("您没有“销售出库单”的“%1”权限，请与系统管理员联系！").arg(QString::fromUtf8(kind));
    };
    const qint64 built = clerk->system->GetId();

    const PermitRow rows[] = {
        {"a new sale without the sales' 新建", without(2), build(built, 79001, false), refusal("新建"), all},
        {"into his own draft without its 修改", without(4), build(79101, 79011, true), refusal("修改"), all},
        {"into the administrator's draft without 修改其它人单据", [&] { NamedPermit("修改其它人单据", "0"); }, build(79201, 79021, true),
         failed + QStringLiteral("您无权修改其它人的单据！"), [&] { NamedPermit("修改其它人单据", "1"); }},
    };
    ExpectPermitRows(rows);
    ExpectRefusedUnchanged({{"into his draft purchase", build(79301, 79031, true), failed + QStringLiteral("要合并到的单据不是要生成的单据类型！")}});

    // Read back: his new draft sale of the order's lines, and the order's
    // line added to each draft sale.
    EXPECT_EQ(Value(QStringLiteral("SELECT BILLTYPE_ID || ':' || BILLSTATUS || ':' || BILLMAKER_ID FROM BILL WHERE ID_ = ?"), {built}).toString(),
              QStringLiteral("109:0:10101"));
    EXPECT_EQ(Value(QStringLiteral("SELECT LIST(BILL_ID || ':' || N) FROM (SELECT BILL_ID, COUNT(*) AS N FROM BILLDETAIL "
                                   "WHERE BILL_ID IN (?, 79101, 79201, 79301) GROUP BY BILL_ID ORDER BY BILL_ID)"),
                    {built})
                  .toString(),
              QStringLiteral("79101:2,79201:2,79301:1,%1:1").arg(built));
}

TEST_F(BillPermits, LogisticsSettlementsNameBillsThatAreThereOfTheCompanyAndToBeSeen)
{
    db->Exec(QStringLiteral("UPDATE SYSCONFIG SET CURVALUE = '0' WHERE NAME_ = 'StorehouseControl'"));
    // Sales carried by 顺达物流 (the administrator's, 张三's, and one of
    // another carrier), and 张三's draft freight receipt from 顺达物流.
    SaveAndPost(*admin, kAdministrator, 78001, kSale, kCustomer, {{kCola, 1, 3, -1}});
    SaveAndPost(*clerk, kClerk, 78101, kSale, kCustomer, {{kCola, 1, 3, -1}});
    SaveAndPost(*clerk, kClerk, 78201, kSale, kCustomer, {{kCola, 1, 3, -1}});
    SaveAndPost(*clerk, kClerk, 78301, kSale, kWalkIn, {{kCola, 1, 3, -1}});
    db->Exec(QStringLiteral("INSERT INTO MATERIALFLOWCOMPANY (ID_, NAME_, CODE_) VALUES (78901, '快运', '99')"));
    db->Exec(QStringLiteral("UPDATE BILL SET MATERIALFLOWCOMPANY_ID = ?, MATERIALFLOWMONEY = 5, LEFTMATERIALFLOWMONEY = 5 "
                            "WHERE ID_ IN (78001, 78101, 78301)"),
             {kCarrier});
    db->Exec(QStringLiteral("UPDATE BILL SET MATERIALFLOWCOMPANY_ID = 78901 WHERE ID_ = 78201"));
    db->Exec(QStringLiteral("INSERT INTO BILL (ID_, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, BILLMAKER_ID, PARTNER_ID, "
                            "MATERIALFLOWCOMPANY_ID, BILLDATE) VALUES (78401, ?, 2, 0, ?, ?, ?, CURRENT_TIMESTAMP)"),
             {kFreightReceipt, kClerk, kCustomer, kCarrier});
    NamedPermit("查看其它人单据", "0");
    const auto assign = [&](qint64 id, qint64 settlement, qint64 bill) {
        clerk->finance->UpdateData(DeltaStream({newRow("MaterialFlowBillAssign", {{QStringLiteral("ID_"), id}, {QStringLiteral("BILLID"), settlement},
                                                                                 {QStringLiteral("REFBILLID"), bill}, {QStringLiteral("MONEY"), 1.0}})}));
    };
    const auto code = [&](qint64 id) { return Value(QStringLiteral("SELECT TRIM(CODE_) FROM BILL WHERE ID_ = ?"), {id}).toString(); };
    ExpectRefusedUnchanged({
        {"no bill", [&] { assign(78501, 78401, -1); }, QStringLiteral("结算分配的单据（-1）不存在！")},
        {"10^12", [&] { assign(78502, 78401, 1000000000000); }, QStringLiteral("结算分配的单据（1000000000000）不存在！")},
        {"by no settlement bill", [&] { assign(78503, 999999, 78101); }, QStringLiteral("结算分配的结算单（999999）不存在！")},
        {"another carrier's sale", [&] { assign(78504, 78401, 78201); },
         QStringLiteral("单据“%1”不是本结算单物流公司的单据，不能结算！").arg(code(78201))},
        {"another partner's sale", [&] { assign(78505, 78401, 78301); },
         QStringLiteral("单据“%1”不是本结算单往来单位的单据，不能结算！").arg(code(78301))},
        {"another's sale", [&] { assign(78506, 78401, 78001); }, kOthersBills},
        {"no bill by SQL",
         [&] { clerk->system->ExecuteSQL(QStringLiteral("INSERT INTO MATERIALFLOWBILLASSIGN (ID_, BILLID, REFBILLID, MONEY) VALUES (78507, 78401, -5, 1)")); },
         QStringLiteral("结算分配的单据（-5）不存在！")},
        {"another's sale by SQL",
         [&] { clerk->system->ExecuteSQL(QStringLiteral("INSERT INTO MATERIALFLOWBILLASSIGN (ID_, BILLID, REFBILLID, MONEY) VALUES (78508, 78401, 78001, 1)")); },
         kOthersBills},
    });
    // His own sale, and with the permit the administrator's.
    assign(78601, 78401, 78101);
    NamedPermit("查看其它人单据", "1");
    assign(78602, 78401, 78001);
    clerk->system->ExecuteSQL(QStringLiteral("INSERT INTO MATERIALFLOWBILLASSIGN (ID_, BILLID, REFBILLID, MONEY) VALUES (78603, 78401, 78001, 1)"));
    EXPECT_EQ(Value(QStringLiteral("SELECT LIST(REFBILLID) FROM (SELECT REFBILLID FROM MATERIALFLOWBILLASSIGN ORDER BY ID_)")).toString(),
              QStringLiteral("78101,78001,78001"));
}

// A client connection the server has not recorded for a session's user is
// nobody's: its statements hold no permit, no store house and see no bill
// of anyone. Recorded for 张三, as the server records the connection his
// calls use, the same statements keep to his permits.
TEST_F(BillPermits, AStatementOfAConnectionRecordedForNobodyWritesNoBill)
{
    clerk->bills->SaveBillData(79501, NewBillDeltas(79501, kSale, DaysAgo(0), kCustomer, {{kCola, 2, 3, -1}}, kClerk), false);
    TIBCConnection client;
    client.SetDatabase(file);
    client.SetUsername(QStringLiteral("QZCLIENT"));
    client.Connect();
    const auto failure = [&](const QString &sql) {
        QString text;
        client.StartTransaction();
        try {
            TestSupport::ExecOn(client, sql);
        } catch (const EIBCError &e) {
            text = e.Message();
        }
        client.Commit();
        return text;
    };
    const struct
    {
        const char *what;
        QString sql;
        QString refusal;
    } statements[] = {
        {"a new sale", QStringLiteral("INSERT INTO BILL (ID_, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, BILLMAKER_ID) VALUES (79601, %1, 2, 0, %2)")
                           .arg(kSale).arg(kClerk),
         QStringLiteral("您没有“销售出库单”的“新建”权限，请与系统管理员联系！")},
        {"a line of 张三's draft", QStringLiteral("UPDATE BILLDETAIL SET QTY = 3 WHERE ID_ = 79502"), QStringLiteral("您无权修改其它人的单据！")},
        {"a line from his store house", QStringLiteral("UPDATE BILLDETAIL SET SRCSTOREHOUSE_ID = 10301 WHERE ID_ = 79502"),
         QStringLiteral("您没有使用仓库“主仓库”的权限，请与系统管理员联系！")},
    };
    const QStringList before = Rows();
    for (const auto &s : statements) {
        SCOPED_TRACE(s.what);
        // The store houses are held to under "StorehouseControl" alone.
        db->Exec(QStringLiteral("UPDATE SYSCONFIG SET CURVALUE = ? WHERE NAME_ = 'StorehouseControl'"),
                 {s.refusal.contains(QStringLiteral("仓库")) ? 1 : 0});
        const QString text = failure(s.sql);
        EXPECT_TRUE(text.contains(s.refusal)) << text.toStdString();
        EXPECT_EQ(Rows(), before);
    }
    const QVariant attachment =
        TestSupport::RowsOf(client, QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).value(0).value(0);
    db->Exec(QStringLiteral("EXECUTE PROCEDURE P_SETCLIENTATTACHMENT(?, ?)"), {attachment, kClerk});
    // The ids of the new rows below, as the server shows a client connection
    // those it issued to the session.
    db->Exec(QStringLiteral("INSERT INTO CLIENTISSUEDID (ATTACHMENT_ID, FIRSTID, LASTID) VALUES (?, 79601, 79799)"), {attachment});
    for (const auto &s : statements) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(failure(s.sql), QString());
    }
    EXPECT_EQ(Value(QStringLiteral("SELECT LIST(ID_ || ':' || COALESCE(SRCSTOREHOUSE_ID, 0) || ':' || CAST(QTY AS INTEGER)) "
                                   "FROM BILLDETAIL WHERE BILL_ID = 79501")).toString(),
              QStringLiteral("79502:10301:3"));
    EXPECT_EQ(Status(79601), 0);

    // Without 修改 of sales, a line his transaction writes into the sale it
    // made is the new sale's; a line of a stored sale is an edit.
    db->Exec(QStringLiteral("UPDATE PERMIT SET PERMITFLAGS = ? WHERE USER_ID = ? AND ACTIONID = ?"),
             {kAllSaleKinds & ~(qint64(1) << ptEdit), kClerk, kSaleAction});
    client.StartTransaction();
    EXPECT_NO_THROW({
        TestSupport::ExecOn(client, QStringLiteral("INSERT INTO BILL (ID_, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, BILLMAKER_ID) "
                                                   "VALUES (79701, %1, 2, 0, %2)").arg(kSale).arg(kClerk));
        TestSupport::ExecOn(client, QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, QTY, PRICE, INOUT) "
                                                   "VALUES (79702, 79701, 10701, 10701, 1, 3, -1)"));
    });
    client.Commit();
    EXPECT_TRUE(failure(QStringLiteral("UPDATE BILLDETAIL SET QTY = 2 WHERE ID_ = 79702"))
                    .contains(QStringLiteral("您没有“销售出库单”的“修改”权限，请与系统管理员联系！")));
    EXPECT_EQ(Value(QStringLiteral("SELECT CAST(QTY AS INTEGER) FROM BILLDETAIL WHERE ID_ = 79702")).toInt(), 1);
    client.Disconnect();
}

// The discount of an order the administrator gave is the order's: a sale
// 张三 builds from it keeps it without the permit that would let him type
// it, as the bill form copies a called-up order.
TEST_F(BillPermits, WhatASaleTookOverFromItsOrderStaysTheOrders)
{
    db->Exec(QStringLiteral("UPDATE SYSCONFIG SET CURVALUE = '0' WHERE NAME_ = 'StorehouseControl'"));
    SaveAndPost(*admin, kAdministrator, 77501, kSaleOrder, kCustomer, {{kCola, 4, 2.8, -1, {}, 80}});
    // Typed in, the same line is refused: his lowest discount is 100.
    ExpectRefusedUnchanged({{"the order's line typed into a sale",
                             [&] { clerk->bills->SaveBillData(77601, NewBillDeltas(77601, kSale, DaysAgo(0), kCustomer, {{kCola, 4, 2.8, -1, {}, 80}}, kClerk), false); },
                             QStringLiteral("已超出该操作员的最高打折权限 ％100.00 !")}});

    // Built from the order, 3 of the 4 kept (3 × 2.80 × 80% = 6.72) and
    // posted; the customer owes 6.72.
    const double owed = Receivable(kCustomer);
    const qint64 sale = clerk->system->GetId();
    clerk->bills->BuildBillFromOrderBill(sale, 77501, qint32(kSale), false, false, kClerk, true, 2);
    const qint64 line = Value(QStringLiteral("SELECT ID_ FROM BILLDETAIL WHERE BILL_ID = ?"), {sale}).toLongLong();
    TDADelta qty = LineDelta();
    qty.AddUpdate({{QStringLiteral("ID_"), line}, {QStringLiteral("BILL_ID"), sale}, {QStringLiteral("QTY"), 4.0},
                   {QStringLiteral("TOTALMONEY"), 8.96}},
                  {{QStringLiteral("ID_"), line}, {QStringLiteral("BILL_ID"), sale}, {QStringLiteral("QTY"), 3.0},
                   {QStringLiteral("TOTALMONEY"), 6.72}});
    TDADelta head = BillDelta();
    head.AddUpdate({{QStringLiteral("ID_"), sale}, {QStringLiteral("TOTALMONEY"), 0.0}},
                   {{QStringLiteral("ID_"), sale}, {QStringLiteral("TOTALMONEY"), 6.72}});
    clerk->bills->SaveBillData(sale, DeltaStream({head, qty}), false);
    clerk->bills->PostBill(PostInfo(sale, kClerk).get());
    EXPECT_EQ(Status(sale), 1);
    EXPECT_NEAR(Receivable(kCustomer) - owed, 6.72, 1e-9);
}

// --- ids and numbers -------------------------------------------------------------------------

TEST_F(BillPermits, NewBillsGoOnlyIntoIdsTheServerGaveAndNumbersOnlyFromOnesOwnTerminal)
{
    // 张三 may red-word purchases (采购入库单 with 红冲).
    db->Exec(QStringLiteral("UPDATE PERMIT SET PERMITFLAGS = 6783 + 128 WHERE USER_ID = ? AND ACTIONID = 10201"), {kClerk});
    SaveAndPost(*clerk, kClerk, 74001, kPurchase, kVendor, {{kCola, 1, 1.5, 1}});
    // An id the administrator's session was given and has not used, and
    // one of 张三's that a draft of his took.
    const qint64 othersId = admin->system->GetId();
    const qint64 usedId = clerk->system->GetStepId(2) - 1; // and its line's
    clerk->bills->SaveBillData(usedId, NewBillDeltas(usedId, kPurchase, DaysAgo(0), kVendor, {{kCola, 1, 1.5, 1}}, kClerk), false);
    const qint64 next = Value(QStringLiteral("SELECT GEN_ID(GEN_QUILLMERE_ID, 0) FROM RDB$DATABASE")).toLongLong() + 1;
    // His copy of the purchase and its red word's copy (made by the
    // server, under the id he sends) alike.
    const struct
    {
        const char *what;
        QString making;
        std::function<void(qint64)> call;
    } makings[] = {
        {"copied", QStringLiteral("复制单据"), [this](qint64 id) { clerk->bills->CopyBillToDraft(id, 74001, false, kPurchase); }},
        {"red-worded", QStringLiteral("红冲单据"), [this](qint64 id) { clerk->bills->PostBill(PostInfo(74001, kClerk, true, id).get()); }},
    };
    QList<Refusal> refusals;
    for (const auto &m : makings) {
        const QString notGiven = m.making + QStringLiteral("的新单据编号%1不是服务器分配的编号！");
        for (const qint64 id : {qint64(-1), qint64(0), qint64(1000000000000), std::numeric_limits<qint64>::min(),
                                std::numeric_limits<qint64>::max(), next, next + 39, othersId})
            refusals.append({m.what, [&m, id] { m.call(id); }, notGiven.arg(id)});
        refusals.append({m.what, [&m, usedId] { m.call(usedId); }, m.making + QStringLiteral("的新单据编号%1已有单据使用！").arg(usedId)});
    }
    // A bill built from an order and merged stock checks take none either.
    refusals.append({"built from an order", [&] { clerk->bills->BuildBillFromOrderBill(next, 74001, qint32(kSale), false, false, kClerk, true, 2); },
                     QStringLiteral("生成单据的新单据编号%1不是服务器分配的编号！").arg(next)});
    refusals.append({"merged stock checks", [&] { clerk->bills->MergeStockCheckBill(QStringLiteral("74001"), RODateTime::fromDateTime(DaysAgo(0)), othersId, true); },
                     QStringLiteral("合并盘点单的新单据编号%1不是服务器分配的编号！").arg(othersId)});
    ExpectRefusedUnchanged(refusals);
    // The ids GetId and GetStepId gave him take the copies, as the bill
    // form's 复制 takes them, and the red word's, as its 红冲 takes one.
    const qint64 given = clerk->system->GetId();
    clerk->bills->CopyBillToDraft(given, 74001, false, kPurchase);
    const qint64 stepLast = clerk->system->GetStepId(5);
    clerk->bills->CopyBillToDraft(stepLast - 4, 74001, false, kPurchase);
    EXPECT_EQ(Value(QStringLiteral("SELECT LIST(BILLSTATUS || ':' || BILLMAKER_ID) FROM (SELECT * FROM BILL WHERE ID_ IN (?, ?) ORDER BY ID_)"), {given, stepLast - 4}).toString(),
              QStringLiteral("0:10101,0:10101"));
    const qint64 red = clerk->system->GetId();
    clerk->bills->PostBill(PostInfo(74001, kClerk, true, red).get());
    EXPECT_EQ(Value(QStringLiteral("SELECT LIST(ID_ || ':' || BILLSTATUS || ':' || COALESCE(SPECIAL_ID, 0)) FROM (SELECT * FROM BILL WHERE ID_ IN (74001, ?) ORDER BY ID_)"), {red}).toString(),
              QStringLiteral("74001:2:0,%1:1:74001").arg(red));
    // The administrator's own id is his to copy into.
    admin->bills->CopyBillToDraft(othersId, 74001, false, kPurchase);
    EXPECT_EQ(Status(othersId), 0);

    // The administrator's terminal draws its numbers for him alone.
    admin->retail->RegisterPos(kTerminal);
    const QString first = admin->retail->GetRetailBillCode(QString(), kTerminal, false);
    const QString notHis = QStringLiteral("收银台“收银台一”不是您登记使用的收银台，请先在收银台登记后再收银！");
    QList<Refusal> codes;
    for (int i = 0; i < 3; ++i)
        codes.append({"a number of his terminal", [this] { clerk->retail->GetRetailBillCode(QString(), kTerminal, false); }, notHis});
    codes.append({"a return's number", [this] { clerk->retail->GetRetailBillCode(QString(), kTerminal, true); }, notHis});
    codes.append({"no terminal", [this] { clerk->retail->GetRetailBillCode(QString(), 999, false); },
                  QStringLiteral("收银台“999”不是您登记使用的收银台，请先在收银台登记后再收银！")});
    ExpectRefusedUnchanged(codes);
    const QString second = admin->retail->GetRetailBillCode(QString(), kTerminal, false);
    EXPECT_EQ(second.right(4).toInt(), first.right(4).toInt() + 1) << first.toStdString() << " " << second.toStdString();
    // Once the terminal is his, he draws its next.
    admin->retail->UnregisterPos(kTerminal);
    clerk->retail->RegisterPos(kTerminal);
    EXPECT_EQ(clerk->retail->GetRetailBillCode(QString(), kTerminal, false).right(4).toInt(), second.right(4).toInt() + 1);
}

// --- prices ----------------------------------------------------------------------------------

TEST_F(BillPermits, WithoutThePricePermitsAClerkKeepsTheGoodsPrices)
{
    // 可乐 to 东方便利店: its preset price is the wholesale 2.50; bought
    // at the recent purchase price 1.60.
    NamedPermit("可修改销售单价", "0");
    NamedPermit("可修改采购单价", "0");
    clerk->bills->SaveBillData(75001, NewBillDeltas(75001, kSale, DaysAgo(0), kCustomer, {{kCola, 2, 2.5, -1}}, kClerk), false);
    const QString salePrice = QStringLiteral("您没有“可修改销售单价”的权限：商品“可乐”只能按2.50出售，不能按%1出售！");
    ExpectRefusedUnchanged({
        {"a sale at 0.01",
         [&] { clerk->bills->SaveBillData(75101, NewBillDeltas(75101, kSale, DaysAgo(0), kCustomer, {{kCola, 10, 0.01, -1}}, kClerk), false); },
         salePrice.arg(QStringLiteral("0.01"))},
        {"a sale order at 9",
         [&] { clerk->bills->SaveBillData(75201, NewBillDeltas(75201, kSaleOrder, DaysAgo(0), kCustomer, {{kCola, 1, 9, -1}}, kClerk), false); },
         salePrice.arg(QStringLiteral("9.00"))},
        {"a purchase at 0.5",
         [&] { clerk->bills->SaveBillData(75301, NewBillDeltas(75301, kPurchase, DaysAgo(0), kVendor, {{kCola, 1, 0.5, 1}}, kClerk), false); },
         QStringLiteral("您没有“可修改采购单价”的权限：商品“可乐”只能按1.60采购，不能按0.50采购！")},
        {"his draft's price changed through UpdateData",
         [&] { clerk->bills->UpdateData(DeltaStream({[] {
                   TDADelta line(QStringLiteral("BillDetail"), {TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                                                                TDAFieldDef(QStringLiteral("PRICE"), TDADataType::Float)});
                   line.AddUpdate({{QStringLiteral("ID_"), 75002}, {QStringLiteral("PRICE"), 2.5}},
                                  {{QStringLiteral("ID_"), 75002}, {QStringLiteral("PRICE"), 0.01}});
                   return line;
               }()})); },
         salePrice.arg(QStringLiteral("0.01"))},
    });
    // A price his own statement wrote is not posted.
    clerk->system->ExecuteSQL(QStringLiteral("UPDATE BILLDETAIL SET PRICE = 0.01 WHERE ID_ = 75002"));
    EXPECT_EQ(RemoteRefusal([&] { clerk->bills->PostBill(PostInfo(75001, kClerk).get()); }), salePrice.arg(QStringLiteral("0.01")));
    EXPECT_EQ(Status(75001), 0);

    // At the goods' prices he saves and posts; with the permit any price.
    clerk->system->ExecuteSQL(QStringLiteral("UPDATE BILLDETAIL SET PRICE = 2.5 WHERE ID_ = 75002"));
    clerk->bills->PostBill(PostInfo(75001, kClerk).get());
    SaveAndPost(*clerk, kClerk, 75401, kPurchase, kVendor, {{kCola, 1, 1.6, 1}});
    NamedPermit("可修改销售单价", "1");
    SaveAndPost(*clerk, kClerk, 75501, kSale, kCustomer, {{kCola, 1, 0.01, -1}});
    EXPECT_EQ(Value(QStringLiteral("SELECT LIST(BILLSTATUS) FROM (SELECT BILLSTATUS FROM BILL WHERE ID_ IN (75001, 75401, 75501) ORDER BY ID_)")).toString(),
              QStringLiteral("1,1,1"));
}

} // namespace billpermits
