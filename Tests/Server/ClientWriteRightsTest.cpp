// What a client sends to be written is written with the client's rights,
// whichever operation carries it: over 127.0.0.1, on copies of the demo
// profile, 张三 (logged in with his password) sends deltas and statements
// that would change the stock, the cards' money, the period, the opening
// amounts, the counters, the logs, posted bills and other users, and each
// is refused with a Chinese text while the data stays as it was, read back
// by the administrator over his own connection. Every dataset of every
// service's schema is walked: a delta 张三 sends to a table the client user
// may not write through his own SQL is refused. The administrator and a
// user with the permits still do their work.

#include "BillFixture.h"
#include "ClientGuardTexts.h"
#include "LoginSupport.h"
#include "RemoteRefusal.h"
#include "ServerEnvironment.h"
#include "ServiceClient.h"
#include "TestDatabase.h"
#include "TestFolders.h"
#include "TestStreams.h"

#include "DADelta.h"
#include "DATypes.h"
#include "IBCConnection.h"
#include "IBCError.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace clientwriterights {

using TestSupport::DeltaStream;

constexpr qint64 kGoldCard = 12301; // V0001: money 0, score 100
constexpr qint64 kTerminal = 10401; // 收银台一, in 门店仓库
constexpr qint64 kLisi = 10102;     // 李四, may not log in
constexpr qint64 kPostedBill = 29001;
constexpr qint64 kDraftBill = 29011;
constexpr qint64 kPostedOrder = 29021;
constexpr qint64 kOpeningStock = 1661; // 商品期初入库单
constexpr qint64 kOpeningBill = 29031;

using Client = ServiceClient;

// A field of a delta, typed by its value.
TDAFieldDef fieldFor(const QString &name, const QVariant &value)
{
    // The delta's field type follows the C++ type of the value, so the way a case writes its
    // literal decides what the server receives: 1 goes as Integer, 1.0 as Float, qint64(1) as
    // LargeInt and QStringLiteral("1.0") as String. The cases with the status 1, 1.0 and "1.0"
    // depend on that. An invalid QVariant falls through to String.
    switch (value.typeId()) {
    case QMetaType::LongLong: return TDAFieldDef(name, TDADataType::LargeInt);
    case QMetaType::Int: return TDAFieldDef(name, TDADataType::Integer);
    case QMetaType::Double: return TDAFieldDef(name, TDADataType::Float);
    case QMetaType::QDateTime: return TDAFieldDef(name, TDADataType::DateTime);
    default: return TDAFieldDef(name, TDADataType::String, 200);
    }
}

// A delta of one change of the row with the id: the fields given go from
// their first value to their second; an insert or a delete when the
// kind says so (the first values are the row's).
TDADelta change(const char *dataset, TDAChangeType kind, qint64 id,
                const QList<std::tuple<const char *, QVariant, QVariant>> &fields = {})
{
    // ID_ is in every delta built here, with the same value on both sides, so an update finds its
    // row by the id and leaves the id as it is.
    QList<TDAFieldDef> defs{TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt)};
    QVariantMap from{{QStringLiteral("ID_"), id}}, to{{QStringLiteral("ID_"), id}};
    for (const auto &[name, before, after] : fields) {
        // The type is taken from the new value unless that is null. An insert gives QVariant() as
        // its first value, so {"GOODSID", QVariant(), kCola} becomes a LargeInt field; a field set
        // to null keeps the type of its old value.
        defs << fieldFor(QString::fromLatin1(name), after.isNull() ? before : after);
        from.insert(QString::fromLatin1(name), before);
        to.insert(QString::fromLatin1(name), after);
    }
    TDADelta delta(QString::fromLatin1(dataset), defs);
    // An insert sends only the second values and a delete only the first, so the other half of
    // each tuple is ignored for these kinds. An update sends both, the old values as well as the
    // new ones.
    if (kind == TDAChangeType::Insert)
        delta.AddInsert(to);
    else if (kind == TDAChangeType::Update)
        delta.AddUpdate(from, to);
    else
        delta.AddDelete(from);
    return delta;
}

TDADelta update(const char *dataset, qint64 id, const QList<std::tuple<const char *, QVariant, QVariant>> &fields)
{
    return change(dataset, TDAChangeType::Update, id, fields);
}

// A new bill's head as a client could send it, with the status and
// auditor given.
TDADelta billHead(qint64 id, const QVariant &status, const QVariant &auditor = QVariant())
{
    // The status is typed by fieldFor, so callers can send it as an integer or a float. The
    // auditor is declared LargeInt whatever is passed, because its default is null, which fieldFor
    // would turn into a String field.
    TDADelta head(QStringLiteral("Bill"),
                  {TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                   TDAFieldDef(QStringLiteral("BILLTYPE_ID"), TDADataType::LargeInt),
                   TDAFieldDef(QStringLiteral("SRCSHOP_ID"), TDADataType::LargeInt),
                   TDAFieldDef(QStringLiteral("BILLMAKER_ID"), TDADataType::LargeInt),
                   fieldFor(QStringLiteral("BILLSTATUS"), status),
                   TDAFieldDef(QStringLiteral("AUDITOR_ID"), TDADataType::LargeInt)});
    // Type 41 is the purchase, and 10101 is the clerk himself as the maker. What sets one of these
    // heads apart from a plain draft of his own is therefore the status or the auditor, and the
    // refusals expected by the SaveBillData cases are about those two.
    head.AddInsert({{QStringLiteral("ID_"), id}, {QStringLiteral("BILLTYPE_ID"), 41}, {QStringLiteral("SRCSHOP_ID"), 2},
                    {QStringLiteral("BILLMAKER_ID"), 10101}, {QStringLiteral("BILLSTATUS"), status},
                    {QStringLiteral("AUDITOR_ID"), auditor}});
    return head;
}

// Adds to the bill fixture the rows that the refused calls aim at, two ways to log in, and State,
// a reading of the guarded tables as text. A test takes State once before its calls and compares
// it after each one, so SetUp has to put every row in place before that first reading.
class ClientWriteRights : public BillFixture
{
protected:
    // The base SetUp runs first because everything after it writes through db and the fixture's
    // helpers. Each bill is entered before the lines and the payment that carry its id.
    void SetUp() override
    {
        BillFixture::SetUp();
        // A posted purchase paid in cash, and a draft: bills and a payment
        // type they use.
        Bill(kPostedBill, kPurchase, 1, QDateTime(QDate(2012, 12, 3), QTime(10, 0)), QStringLiteral("JH-0001"), kVendor);
        // The quantity 5 is the old value that the case on the posted bill's line sends in its
        // delta (5.0 to 50.0), so the two must be kept equal.
        Line(kPostedBill + 1, kPostedBill, kCola, 1, 5);
        // This row is what makes cash a payment type in use. The cases that delete payment type
        // 3001 expect a text naming the bill JH-0001, which is the code given to the bill above.
        db->Exec(QStringLiteral("INSERT INTO BILLPAYMENT (ID_, BILL_ID, PAYMENTTYPE_ID, MONEY) VALUES (?, ?, ?, 15)"),
                 {kPostedBill + 2, kPostedBill, kCash});
        Bill(kDraftBill, kPurchase, 0);
        // An opening-stock bill, whose lines every opening-stock save books.
        Bill(kOpeningBill, kOpeningStock, 0);
        // This line gets the id 29032. It is raised to 999999 once by client SQL, which has the id
        // as a literal, and once by a delta whose old value is the 10 given here.
        Line(kOpeningBill + 1, kOpeningBill, kCola, 1, 10);
        // A posted order, which stays editable: a save writes its rows.
        Bill(kPostedOrder, kSaleOrder, 1, QDateTime(QDate(2012, 12, 3), QTime(11, 0)), QStringLiteral("XD-0001"), kCustomer);
        Line(kPostedOrder + 1, kPostedOrder, kCola, 1, 4);
        // A log row of known id, so that the case deleting from SYSLOG has a row to hit. State
        // counts the table, and a delete that went through would lower the count by one.
        db->Exec(QStringLiteral("INSERT INTO SYSLOG (ID_, LOGTEXT) VALUES (29101, '开账')"));
    }

    // Each call builds a new client that the caller owns, so the administrator's and the clerk's
    // clients stand side by side in one test and end with it.
    std::unique_ptr<Client> Administrator() { return std::make_unique<Client>(profile, kAdministrator, kAdministratorPassword, file); }
    std::unique_ptr<Client> Clerk() { return std::make_unique<Client>(profile, kClerk, kClerkPassword, file); }

    // What the refused calls must leave as it was, read by the
    // administrator through his own connection.
    QStringList State(Client &administrator)
    {
        // Each query yields one row with one value. The rows are mostly sorted in an inner SELECT
        // so that LIST joins them in a steady order. COALESCE matters because in Firebird a null
        // operand makes the whole || null, and LIST leaves nulls out: a row with one null amount
        // would vanish from the text. A null auditor or role is written as -1, since 0 is the
        // administrator's id and must read differently. For goods the sum of the ids is enough to
        // show a changed one: 10731 made 90731 raises it by 80000.
        static const char *const queries[] = {
            "SELECT LIST(ID_ || ':' || QTY || ':' || COSTPRICE || ':' || COSTSUM, ',') FROM (SELECT * FROM STOCK ORDER BY ID_)",
            "SELECT COUNT(*) || '/' || COALESCE(SUM(QTY), 0) FROM STOCK_BATCH",
            "SELECT COUNT(*) FROM SEQUENCESTOCK",
            "SELECT LIST(ID_ || ':' || COALESCE(MONEY, 0) || ':' || COALESCE(REMAIN, 0) || ':' || COALESCE(CURSCORE, 0), ',') "
            "FROM (SELECT * FROM VIPCARD ORDER BY ID_)",
            "SELECT LIST(SHOPID || ':' || NAME_ || '=' || COALESCE(CURVALUE, ''), ',') FROM (SELECT * FROM SYSCONFIG ORDER BY ID_)",
            "SELECT LIST(ID_ || ':' || CODE_ || ':' || COALESCE(INIDEBIT, 0) || ':' || COALESCE(INICREDIT, 0) || ':' || COALESCE(DEBIT, 0) || ':' "
            "|| COALESCE(CREDIT, 0) || ':' || COALESCE(TOTALREMAIN, 0), ',') FROM (SELECT * FROM ACCOUNT ORDER BY ID_)",
            "SELECT LIST(ID_ || ':' || COALESCE(INIRECIEVE, 0) || ':' || COALESCE(INIPAY, 0) || ':' || COALESCE(RECIEVE, 0) "
            "|| ':' || COALESCE(PAY, 0), ',') FROM (SELECT * FROM PARTNERFINACIAL ORDER BY ID_)",
            "SELECT LIST(ID_ || ':' || COALESCE(STOREHOUSE_ID, 0), ',') FROM POS",
            "SELECT LIST(ID_ || ':' || CODE_ || ':' || COALESCE(CURNUMBER, 0), ',') FROM (SELECT * FROM BILLTYPE ORDER BY ID_)",
            "SELECT (SELECT COUNT(*) FROM MONTHBALANCEHISTORY) || '/' || (SELECT COUNT(*) FROM SYSLOG) || '/' || "
            "(SELECT COUNT(*) FROM PRINTLOG) || '/' || (SELECT COUNT(*) || ':' || COALESCE(SUM(MONEY), 0) FROM BILLASSIGN) "
            "FROM RDB$DATABASE",
            "SELECT LIST(ID_ || ':' || BILLSTATUS || ':' || COALESCE(AUDITOR_ID, -1), ',') FROM (SELECT * FROM BILL ORDER BY ID_)",
            "SELECT LIST(ID_ || ':' || NAME_ || ':' || COALESCE(SHOP_ID, 0) || ':' || CANLOGIN || ':' || COALESCE(ACTOR_ID, -1) "
            "|| ':' || COALESCE(MOBILPHONE, ''), ',') FROM (SELECT * FROM EMPLOYEES ORDER BY ID_)",
            "SELECT LIST(ID_, ',') FROM (SELECT ID_ FROM STOREHOUSE ORDER BY ID_)",
            "SELECT LIST(ID_, ',') FROM (SELECT ID_ FROM PAYMENTTYPE ORDER BY ID_)",
            "SELECT COUNT(*) FROM PERMIT",
            "SELECT (SELECT LIST(ID_) FROM SHOP) || '/' || (SELECT LIST(ID_) FROM VIPCARDCLASS) || '/' || "
            "(SELECT SUM(ID_) FROM GOODS) FROM RDB$DATABASE",
        };
        QStringList state;
        for (const char *sql : queries) {
            // The wrapper gives the single column the name V whatever expression the query
            // selects, so that one call of Column can pick it out of each result.
            const QString named = QStringLiteral("SELECT V FROM (%1) R (V)").arg(QString::fromUtf8(sql));
            state << Column(administrator.base->SQLGetData(named, true, -1), QStringLiteral("SQLData"), QStringLiteral("V"))
                         .join(u'|');
        }
        // One entry for each query, in the order of the array, so a failed comparison of two
        // states points by its position to the tables that changed.
        return state;
    }
};

// --- what 张三 may not write ------------------------------------------------------------------

TEST_F(ClientWriteRights, AClerksWritesBeyondHisRightsAreRefusedAndNothingChanges)
{
    // Both clients are logged in before the first State is taken, so whatever a login writes is
    // already part of the reading the cases are compared with.
    const auto admin = Administrator();
    const auto clerk = Clerk();
    // The refusals are compared as whole texts, so rewording one on the server means changing it
    // here too. Those with placeholders are filled for each case: notDirectly takes the action and
    // then the table (修改, POS), noPermit the permit and then the action (开账, 使用).
    const QString notDirectly = QStringLiteral("不能直接%1表“%2”的数据，请通过相应的功能操作！");
    const QString notColumn = QStringLiteral("不能直接修改表“%1”的字段“%2”，请通过相应的功能操作！");
    const QString noPermit = QStringLiteral("您没有“%1”的“%2”权限，请与系统管理员联系！");
    const QString statusRefusal = QStringLiteral("单据只能通过审核或红冲改变状态，不能直接保存！");
    const QString stockRefusal = ClientGuardTexts::Stock;
    const QString cardRefusal = ClientGuardTexts::CardMoney;
    const QString configRefusal = ClientGuardTexts::Settings;
    const QString accountRefusal = ClientGuardTexts::Accounts;
    const QString monthRefusal = ClientGuardTexts::MonthClosing;
    const QString auditorRefusal = ClientGuardTexts::Auditor;
    // Opening stock has two refusals, depending on the way taken. The bill service's operations
    // ask for the 开账 permit and answer with noPermit; a statement sent as client SQL gets this
    // text, which points to the save instead.
    const QString openingRefusal =
        QStringLiteral("期初入库单只能由有开账权限的用户通过单据的保存（qzBillService.SaveBillData）写入，不能通过SQL修改！");
    const QString billTypeRefusal = QStringLiteral("单据类型由系统设定：只能修改其编号规则，不能通过SQL新增、删除或修改单据类型的代码！");
    using K = TDAChangeType;

    // The cases are data, run by the loop at the end of the test in the order written. The lambdas
    // capture the clients by reference and do nothing until then. They share one database, and
    // each must leave the rows State reads as they were, so a new case may count on the rows SetUp
    // made but not on anything an earlier case tried to write.
    const struct
    {
        // Shown by SCOPED_TRACE when the case fails. It is the only thing that tells the failing
        // case, because all of them run through the same few lines of the loop.
        const char *what;
        std::function<void()> call;
        QString refusal;
        bool prefix = false; // the refusal begins with the text
    } cases[] = {
        // Stock, and its cost.
        {"UpdateData: a stock row's quantity",
         [&] { clerk->base->UpdateData(DeltaStream({update("STOCK", 12501, {{"QTY", 240.0, 999999.0}})})); }, stockRefusal},
        {"SaveBaseInfo: a stock row's cost price",
         [&] { clerk->base->SaveBaseInfo(QStringLiteral("STOCK"), DeltaStream({update("STOCK", 12503, {{"COSTPRICE", 2.2, 0.01}})})); },
         stockRefusal},
        {"stock layers of 1000 units at 0.01",
         [&] {
             // The row adds up, 1000 units at 0.01 making a cost of 10.0, so nothing in its
             // amounts is at odds. The ids of the rows the cases try to insert (29201 onward, and
             // 29301 onward for bills) differ from one another and from those of SetUp, which
             // keeps a duplicate key from being the reason for a refusal.
             clerk->goods->UpdateData(DeltaStream({change("STOCK_BATCH", K::Insert, 29201,
                                                          {{"GOODSID", QVariant(), kCola}, {"STOREHOUSE_ID", QVariant(), kMainStore},
                                                           {"QTY", QVariant(), 1000.0}, {"COSTPRICE", QVariant(), 0.01},
                                                           {"COSTSUM", QVariant(), 10.0}})}));
         },
         QStringLiteral("库存批次只能由单据审核（qzBillService.PostBill）写入，不能通过SQL修改！")},
        {"serial numbers in stock",
         [&] {
             // State only counts SEQUENCESTOCK. That suffices here, because the case adds a row
             // and does not alter one.
             clerk->goods->UpdateData(DeltaStream({change("SEQUENCESTOCK", K::Insert, 29202,
                                                          {{"GOODSID", QVariant(), kCola}, {"STOREHOUSEID", QVariant(), kMainStore},
                                                           {"SEQUENCECODE", QVariant(), QStringLiteral("SN-1")}})}));
         },
         QStringLiteral("库存序列号只能由单据审核（qzBillService.PostBill）写入，不能通过SQL修改！")},
        // Cards.
        {"SaveBaseInfo: a card's money",
         [&] { clerk->base->SaveBaseInfo(QStringLiteral("VIPCARD"), DeltaStream({update("VIPCARD", kGoldCard, {{"MONEY", 0.0, 88888.0}})})); },
         cardRefusal},
        {"UpdateData: a card's score",
         [&] { clerk->base->UpdateData(DeltaStream({update("VIPCARD", kGoldCard, {{"CURSCORE", 100.0, 77777.0}})})); }, cardRefusal},
        // The period and the settings.
        {"the period's first day",
         [&] { clerk->system->UpdateData(DeltaStream({update("SYSCONFIG", 127, {{"CURVALUE", QStringLiteral("51544"), QStringLiteral("40000")}})})); },
         configRefusal},
        {"the business closed again",
         [&] { clerk->base->SaveBaseInfo(QStringLiteral("SYSCONFIG"), DeltaStream({update("SYSCONFIG", 111, {{"CURVALUE", QStringLiteral("1"), QStringLiteral("0")}})})); },
         configRefusal},
        {"a month closing entered",
         [&] {
             // Like the other inserts this gives null as every old value. State counts
             // MONTHBALANCEHISTORY, so an entered closing would show as one row more.
             clerk->system->UpdateData(DeltaStream({change("MONTHBALANCEHISTORY", K::Insert, 29203,
                                                           {{"NAME_", QVariant(), QStringLiteral("十二月")}, {"MOTION", QVariant(), 0},
                                                            {"SHOPID", QVariant(), qint64(2)}})}));
         },
         monthRefusal},
        // Accounts and the partners' amounts.
        {"an account's opening balance",
         [&] { clerk->base->SaveBaseInfo(QStringLiteral("ACCOUNT"), DeltaStream({update("ACCOUNT", 2001, {{"INIDEBIT", 0.0, 123456.0}})})); },
         accountRefusal},
        // Posting finds its accounts by their codes.
        {"client SQL: the cash account recoded",
         [&] { clerk->base->SQLExecuteCommand(QStringLiteral("UPDATE ACCOUNT SET CODE_ = '1001X' WHERE CODE_ = '1001' AND SHOP_ID = 2")); },
         QStringLiteral("科目“1001”是系统科目或已有发生额：不能修改其代码、门店或上级科目，系统科目也不能新增或删除！")},
        {"an account's balance",
         [&] { clerk->finance->UpdateData(DeltaStream({update("ACCOUNT", 2002, {{"TOTALREMAIN", 0.0, 654321.0}})})); }, accountRefusal},
        {"a partner's opening receivable through SavePartner",
         [&] { clerk->base->SavePartner(DeltaStream({update("PartnerFinacial", 10851, {{"INIRECIEVE", 0.0, 5000.0}})})); },
         QStringLiteral("保存往来单位信息发生错误!") + noPermit.arg(QStringLiteral("往来单位期初"), QStringLiteral("修改"))},
        {"a partner's receivable through UpdateData",
         [&] { clerk->finance->UpdateData(DeltaStream({update("PARTNERFINACIAL", 10851, {{"RECIEVE", 0.0, 5000.0}})})); },
         QStringLiteral("往来单位的期初和应收应付只能由单据审核（qzBillService.PostBill）和期初设置"
                        "（qzFinanceService.SaveIniPartnerAccount）写入，不能通过SQL修改！")},
        {"a settlement of 5000 on the posted purchase",
         [&] {
             // BILLID names the posted purchase, and the expected text is the one for settlements
             // of a posted bill. State reads both the count and the sum of MONEY in BILLASSIGN, so
             // an added row and an altered amount would each show.
             clerk->finance->UpdateData(DeltaStream({change("BILLASSIGN", K::Insert, 29204,
                                                            {{"BILLID", QVariant(), kPostedBill}, {"REFBILLID", QVariant(), kDraftBill},
                                                             {"MONEY", QVariant(), 5000.0}})}));
         },
         QStringLiteral("已审核结算单的结算分配不能通过SQL修改；结算由审核（qzBillService.PostBill）写入！")},
        // The terminal, the counters, the logs.
        {"SaveBaseInfo: the terminal's store house",
         [&] { clerk->base->SaveBaseInfo(QStringLiteral("POS"), DeltaStream({update("POS", kTerminal, {{"STOREHOUSE_ID", kShopStore, kMainStore}})})); },
         noPermit.arg(QStringLiteral("系统配置"), QStringLiteral("修改"))},
        {"UpdateData: the terminal moved to another shop",
         [&] { clerk->retail->UpdateData(DeltaStream({update("POS", kTerminal, {{"SHOP_ID", qint64(2), qint64(1)}})})); },
         notDirectly.arg(QStringLiteral("修改"), QStringLiteral("POS"))},
        {"a bill-number counter",
         [&] { clerk->system->UpdateData(DeltaStream({update("BILLTYPE", 41, {{"CURNUMBER", 0, 500}})})); },
         QStringLiteral("单据编号的计数只能由取单据编号（qzBillService.GetBillCode）改变，不能通过SQL修改！")},
        {"the system log deleted",
         [&] { clerk->system->UpdateData(DeltaStream({change("SYSLOG", K::Delete, 29101)})); },
         QStringLiteral("系统日志只能由写日志（qzSystemService.SaveSysLog）写入，不能通过SQL写入、修改或删除！")},
        {"a print log forged for the administrator",
         [&] {
             // The operator sent is 0, the administrator's id, while the caller is the clerk. The
             // expected text refuses any writing of print logs this way, not just the foreign
             // operator.
             clerk->system->UpdateData(DeltaStream({change("PRINTLOG", K::Insert, 29205,
                                                           {{"BILL_ID", QVariant(), kPostedBill}, {"OPERATOR_ID", QVariant(), qint64(0)}})}));
         },
         QStringLiteral("打印记录只能由打印（qzSystemService.LogPrint）写入，不能通过SQL写入、修改或删除！")},
        // Opening stock is the books' start: its bills are written with the
        // permit of opening the books, by the save or otherwise.
        {"SaveBillData: an opening stock of 999999 可乐 at 0.01",
         [&] {
             // This goes through the regular save, with the clerk as the maker and deltas built by
             // the same NewBillDeltas as the accepted saves in the last test. The type alone makes
             // the difference: kOpeningStock asks for the 开账 permit, which he does not hold.
             clerk->bills->SaveBillData(29305, NewBillDeltas(29305, kOpeningStock, DaysAgo(0), QVariant(),
                                                             {{kCola, 999999, 0.01, 1}}, kClerk),
                                        true);
         },
         noPermit.arg(QStringLiteral("开账"), QStringLiteral("使用"))},
        {"UpdateData: the draft made an opening-stock bill",
         [&] { clerk->bills->UpdateData(DeltaStream({update("BILL", kDraftBill, {{"BILLTYPE_ID", kPurchase, kOpeningStock}})})); },
         noPermit.arg(QStringLiteral("开账"), QStringLiteral("使用"))},
        {"client SQL: an opening-stock draft planted for the next opening save",
         [&] {
             // The row is an ordinary draft: type 1661 is the opening stock, 10101 the clerk as
             // the maker and 0 the draft's status. It must be refused all the same, since an
             // opening save made later by somebody with the permit would book the lines of this
             // bill too.
             clerk->base->SQLExecuteCommand(QStringLiteral("INSERT INTO BILL (ID_, BILLTYPE_ID, SRCSHOP_ID, BILLMAKER_ID, "
                                                           "BILLSTATUS) VALUES (29306, 1661, 2, 10101, 0)"));
         },
         openingRefusal},
        {"client SQL: the draft made an opening-stock bill",
         [&] { clerk->base->SQLExecuteCommand(QStringLiteral("UPDATE BILL SET BILLTYPE_ID = 1661 WHERE ID_ = 29011")); },
         openingRefusal},
        {"client SQL: the opening-stock bill's line raised to 999999",
         [&] { clerk->base->SQLExecuteCommand(QStringLiteral("UPDATE BILLDETAIL SET QTY = 999999 WHERE ID_ = 29032")); },
         openingRefusal},
        {"UpdateData: the opening-stock bill's line raised to 999999",
         [&] { clerk->bills->UpdateData(DeltaStream({update("BILLDETAIL", kOpeningBill + 1, {{"QTY", 10.0, 999999.0}})})); },
         noPermit.arg(QStringLiteral("开账"), QStringLiteral("使用"))},
        // Bills become posted by posting alone, whatever the status's form.
        {"SaveBillData: a new purchase posted by the administrator",
         [&] { clerk->bills->SaveBillData(29301, DeltaStream({billHead(29301, 1, qint64(0))}), false); }, statusRefusal},
        {"SaveBillData: a new purchase red-worded", [&] { clerk->bills->SaveBillData(29302, DeltaStream({billHead(29302, 2)}), false); },
         statusRefusal},
        {"SaveBillData: the status 1.0",
         [&] { clerk->bills->SaveBillData(29303, DeltaStream({billHead(29303, 1.0)}), false); }, statusRefusal},
        {"SaveBillData: a draft with an auditor",
         [&] { clerk->bills->SaveBillData(29304, DeltaStream({billHead(29304, 0, qint64(0))}), false); }, auditorRefusal},
        {"SaveDiscardedBillData: the draft red-worded",
         [&] { clerk->bills->SaveDiscardedBillData(kDraftBill, DeltaStream({update("Bill", kDraftBill, {{"BILLSTATUS", 0, 2}})})); },
         QStringLiteral("作废单据发生错误!") + statusRefusal},
        {"SaveBillData: the posted order made a posted purchase",
         [&] { clerk->bills->SaveBillData(kPostedOrder, DeltaStream({update("Bill", kPostedOrder, {{"BILLTYPE_ID", kSaleOrder, kPurchase}})}), false); },
         QStringLiteral("已审核的订单不能改为其他类型的单据！")},
        {"SaveBillData: the posted order made a draft again",
         [&] { clerk->bills->SaveBillData(kPostedOrder, DeltaStream({update("Bill", kPostedOrder, {{"BILLSTATUS", 1, 0}})}), false); },
         statusRefusal},
        {"UpdateData: the status \"1.0\"",
         [&] { clerk->bills->UpdateData(DeltaStream({update("BILL", kDraftBill, {{"BILLSTATUS", QStringLiteral("0"), QStringLiteral("1.0")}})})); },
         statusRefusal},
        {"UpdateData: the status \" 1\"",
         [&] { clerk->bills->UpdateData(DeltaStream({update("BILL", kDraftBill, {{"BILLSTATUS", QStringLiteral("0"), QStringLiteral(" 1")}})})); },
         statusRefusal},
        {"UpdateData: the draft's auditor",
         [&] { clerk->bills->UpdateData(DeltaStream({update("BILL", kDraftBill, {{"AUDITOR_ID", QVariant(), qint64(0)}})})); },
         auditorRefusal},
        {"UpdateData: the posted bill's line",
         [&] { clerk->bills->UpdateData(DeltaStream({update("BILLDETAIL", kPostedBill + 1, {{"QTY", 5.0, 50.0}})})); },
         QStringLiteral("当前单据已被"), true},
        // Deltas of no dataset, or with a field their dataset does not have.
        {"UpdateData: a dataset no schema has",
         [&] { clerk->base->UpdateData(DeltaStream({update("STOCKS", 12501, {{"QTY", 240.0, 999999.0}})})); },
         QStringLiteral("数据集“STOCKS”没有可以保存的表，不能保存！")},
        {"UpdateData: goods with a password field",
         [&] { clerk->base->UpdateData(DeltaStream({update("GOODS", kCola, {{"PASSWD", QString(), QStringLiteral("x")}})})); },
         QStringLiteral("数据集“GOODS”没有字段“PASSWD”，不能保存！")},
        {"the general service: a stock row",
         [&] { clerk->general->UpdateData(DeltaStream({update("STOCK", 12501, {{"QTY", 240.0, 999999.0}})})); },
         QStringLiteral("没有名为“STOCK”的数据集！")},
        // Users.
        {"UpdateData: 张三's own name",
         [&] { clerk->base->UpdateData(DeltaStream({update("EMPLOYEES", kClerk, {{"NAME_", QStringLiteral("张三"), QStringLiteral("超级用户")}})})); },
         notColumn.arg(QStringLiteral("EMPLOYEES"), QStringLiteral("NAME_"))},
        {"UpdateData: 李四 deleted", [&] { clerk->base->UpdateData(DeltaStream({change("EMPLOYEES", K::Delete, kLisi)})); },
         notDirectly.arg(QStringLiteral("删除"), QStringLiteral("EMPLOYEES"))},
        {"client SQL: the administrator renamed 张三 and moved to another shop",
         [&] { clerk->base->SQLExecuteCommand(QStringLiteral("UPDATE EMPLOYEES SET NAME_ = '张三', SHOP_ID = 999 WHERE ID_ = 0")); },
         QStringLiteral("没有执行该操作的权限！")},
        {"client SQL: 张三's own shop", [&] { clerk->base->SQLExecuteCommand(QStringLiteral("UPDATE EMPLOYEES SET SHOP_ID = 999 WHERE ID_ = 10101")); },
         QStringLiteral("没有执行该操作的权限！")},
        {"SaveEmployee: another user's shop",
         [&] { clerk->base->SaveEmployee(0, DeltaStream({update("Employees", kAdministrator, {{"SHOP_ID", qint64(2), qint64(999)}})})); },
         QStringLiteral("只有系统管理员才能修改其他可以登录系统的用户！")},
        // Base rows still in use.
        {"client SQL: the main store house, with stock",
         [&] { clerk->base->SQLExecuteCommand(QStringLiteral("DELETE FROM STOREHOUSE WHERE ID_ = 10301")); },
         QStringLiteral("仓库“主仓库”已有库存或出入库记录，不能删除！")},
        {"SaveBaseInfo: the main store house, with stock",
         [&] { clerk->base->SaveBaseInfo(QStringLiteral("STOREHOUSE"), DeltaStream({change("STOREHOUSE", K::Delete, kMainStore)})); },
         QStringLiteral("仓库“主仓库”已有库存或出入库记录，不能删除！")},
        {"client SQL: cash, paid with on the purchase",
         [&] { clerk->base->SQLExecuteCommand(QStringLiteral("DELETE FROM PAYMENTTYPE WHERE ID_ = 3001")); },
         QStringLiteral("付款方式“现金”已在单据“JH-0001”中使用，不能删除！")},
        {"UpdateData: cash, paid with on the purchase",
         [&] { clerk->retail->UpdateData(DeltaStream({change("PAYMENTTYPE", K::Delete, kCash)})); },
         QStringLiteral("付款方式“现金”已在单据“JH-0001”中使用，不能删除！")},
        {"client SQL: the shop's store house, with stock, given another id",
         [&] { clerk->base->SQLExecuteCommand(QStringLiteral("UPDATE STOREHOUSE SET ID_ = 90302 WHERE ID_ = 10302")); },
         QStringLiteral("仓库“门店仓库”已有库存或出入库记录，不能修改其编号！")},
        {"client SQL: goods with stock given another id",
         [&] { clerk->base->SQLExecuteCommand(QStringLiteral("UPDATE GOODS SET ID_ = 90731 WHERE ID_ = 10731")); },
         QStringLiteral("商品“抽纸”已有库存或出入库记录，不能修改其编号！")},
        // The server tells a retail sale by its type's code: recoded, a
        // retail draft would be posted by the bill service, past the till.
        {"client SQL: the retail sale's type recoded",
         [&] { clerk->base->SQLExecuteCommand(QStringLiteral("UPDATE BILLTYPE SET CODE_ = 'Sale' WHERE ID_ = 1670")); },
         billTypeRefusal},
        {"client SQL: the purchase's bill type",
         [&] { clerk->base->SQLExecuteCommand(QStringLiteral("DELETE FROM BILLTYPE WHERE ID_ = 41")); }, billTypeRefusal},
        {"UpdateData: a bill type added",
         [&] {
             // Adding a type is refused with the same text as recoding one and deleting one in the
             // two cases before. The code sent is RETAIL because the code, not the id, is what
             // marks a type as a retail sale.
             clerk->system->UpdateData(DeltaStream({change("BILLTYPE", K::Insert, 29206, {{"CODE_", QVariant(), QStringLiteral("RETAIL")},
                                                                                           {"NAME_", QVariant(), QStringLiteral("零售单")}})}));
         },
         billTypeRefusal},
        {"client SQL: the shop", [&] { clerk->base->SQLExecuteCommand(QStringLiteral("DELETE FROM SHOP WHERE ID_ = 2")); },
         QStringLiteral("门店“总店”已被仓库“主仓库”使用，不能删除！")},
        {"SaveBaseInfo: the class of a card",
         [&] { clerk->base->SaveBaseInfo(QStringLiteral("VIPCARDCLASS"), DeltaStream({change("VIPCARDCLASS", K::Delete, 12201)})); },
         QStringLiteral("会员卡类型“金卡”已有会员卡“V0001”，不能删除！")},
        // Bills keep to the permits of their type's action: a stock check
        // is entered by no window of his.
        {"client SQL: a stock check",
         [&] {
             // The bill is a draft in the clerk's own name, so neither the status nor the maker
             // stands in its way. What he lacks is the permit 新建 for 盘点单, the action belonging to
             // type 1650.
             clerk->base->SQLExecuteCommand(QStringLiteral("INSERT INTO BILL (ID_, BILLTYPE_ID, SRCSHOP_ID, BILLMAKER_ID, "
                                                           "BILLSTATUS) VALUES (29307, 1650, 2, 10101, 0)"));
         },
         noPermit.arg(QStringLiteral("盘点单"), QStringLiteral("新建"))},
        {"client SQL: the administrator's draft, 修改其它人单据 denied",
         [&] {
             // The denial is written by the test through its own connection, as part of the case,
             // and is not taken back: the cases further down run with it in force. State does not
             // read USERPERMIT, so the comparison with the first reading still holds.
             db->Exec(QStringLiteral("INSERT INTO USERPERMIT (ID_, USERID, NAME_, \"VALUE\") VALUES (29102, ?, '修改其它人单据', '0')"),
                      {kClerk});
             // The date is an ordinary field of a draft, so the refusal turns on whose bill it is.
             // The expected text speaks of other people's bills, not of the field.
             clerk->base->SQLExecuteCommand(QStringLiteral("UPDATE BILL SET BILLDATE = CURRENT_TIMESTAMP WHERE ID_ = 29011"));
         },
         QStringLiteral("您无权修改其它人的单据！")},
        {"client SQL: the supplier of the purchase",
         [&] { clerk->base->SQLExecuteCommand(QStringLiteral("DELETE FROM PARTNER WHERE ID_ = 10801")); },
         QStringLiteral("往来单位“%1”已在单据“JH-0001”中使用，不能删除！")
             .arg(Value(QStringLiteral("SELECT NAME_ FROM PARTNER WHERE ID_ = 10801")).toString())},
    };

    // Read once and used for all the cases. If one of them changes something, the comparison fails
    // for it and for each one after it, so the first failure reported is the one to look at.
    const QStringList before = State(*admin);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The call runs inside RemoteRefusal, which hands back the text of the refusal and lets
        // the loop go on. A call that is accepted has no such text, so it fails the comparison
        // just as a wrong text does.
        const QString refusal = RemoteRefusal(c.call);
        // Only the posted bill's line sets prefix. Its text goes on after 当前单据已被, and the rest is
        // left open here; for the other cases the whole text has to match.
        if (c.prefix)
            EXPECT_TRUE(refusal.startsWith(c.refusal)) << refusal.toStdString();
        else
            EXPECT_EQ(refusal, c.refusal);
        // Compared even when the text was the expected one, because a call could write part of its
        // changes before it is refused.
        EXPECT_EQ(State(*admin), before);
    }
}

// --- the walk over every dataset ----------------------------------------------------------------

// A dataset of a service's schema that writes a table: its name as the
// schema gives it, the table and its key fields.
struct SchemaDataset
{
    // The base name of the schema's file, which is also the name the walk passes to the client to
    // get the service.
    QString service;
    QString name;
    // Kept in upper case, because the walk looks it up in RDB$RELATION_FIELDS, where the names of
    // unquoted Firebird tables are stored that way and the comparison is exact.
    QString table;
    // In the schema's order, which the walk keeps for its conditions and for the values bound to
    // them. Empty when the schema names no key fields.
    QStringList keys;
};

// Every dataset with a target table of every service's schema the server
// carries.
QList<SchemaDataset> WritingDatasets()
{
    QList<SchemaDataset> datasets;
    // The schemas are read from the Qt resources linked into the test, not from a running service,
    // so the list does not depend on what a service answers. If the folder were absent, the list
    // would come out empty rather than raise an error; the walk therefore demands a minimum size.
    const QDir schemas(QStringLiteral(":/qzServer/Schemas"));
    for (const QString &file : schemas.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name)) {
        QFile xml(schemas.filePath(file));
        EXPECT_TRUE(xml.open(QIODevice::ReadOnly)) << file.toStdString();
        QXmlStreamReader reader(&xml);
        // atEnd() also turns true when the XML cannot be parsed, which ends this file's share of
        // the list with what was read up to that point.
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("Dataset"))
                continue;
            const QString table = reader.attributes().value(QLatin1String("TargetTable")).toString().trimmed();
            // A dataset without a target table writes to none, so there is no statement to compare
            // its deltas with.
            if (table.isEmpty())
                continue;
            datasets.append({QFileInfo(file).baseName(), reader.attributes().value(QLatin1String("Name")).toString(),
                             table.toUpper(),
                             reader.attributes().value(QLatin1String("KeyFields")).toString().split(u';', Qt::SkipEmptyParts)});
        }
    }
    return datasets;
}

// Every service of the server's libraries that takes deltas: those whose
// ancestry reaches the data-access service.
QStringList DeltaServices()
{
    // Collects name and ancestor of each service from all three libraries before following any
    // chain, because a service may descend from one declared in another file. Being a std::map, it
    // also makes the resulting list sorted by name.
    std::map<QString, QString> ancestors;
    for (const char *rodl : {"Sources/Platform/DataAccess/DataAbstract.rodl", "Sources/ServerCore/qzServerCoreLib.rodl",
                             "Sources/Server/qzLibrary.rodl"}) {
        QFile file(TestSupport::SourceFile(QString::fromLatin1(rodl)));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << rodl;
        QXmlStreamReader reader(&file);
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("Service"))
                ancestors[reader.attributes().value(QLatin1String("Name")).toString()] =
                    reader.attributes().value(QLatin1String("Ancestor")).toString();
    }
    QStringList services;
    for (const auto &[name, ancestor] : ancestors) {
        // Climbs from ancestor to ancestor: a service whose parent's parent is DataAbstractService
        // takes two steps and is listed. The climb ends without a match at an empty name or at one
        // the files do not declare. The count() test comes before the lookup, since operator[]
        // would add the unknown name to the map being looped over.
        QString up = ancestor;
        while (!up.isEmpty() && up != QLatin1String("DataAbstractService") && ancestors.count(up))
            up = ancestors[up];
        if (up == QLatin1String("DataAbstractService"))
            services << name;
    }
    return services;
}

// The fields of a service's datasets that a client's delta writes back, as
// its schema answers them: name -> (field -> type).
std::map<QString, std::map<QString, TDADataType>> WrittenFields(IDataAbstractService &service)
{
    // Dataset and field names are put in upper case here, and the walk looks them up in upper
    // case, so the spelling in the schema does not matter.
    std::map<QString, std::map<QString, TDADataType>> fields;
    QXmlStreamReader reader(service.GetSchema(QString()));
    QString dataset;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto attributes = reader.attributes();
        if (reader.name() == QLatin1String("Dataset")) {
            // The reader sees a flat run of elements, so the dataset last opened is remembered and
            // the fields that follow are filed under it. The schema has to give a dataset's fields
            // inside its element for this to hold.
            dataset = attributes.value(QLatin1String("Name")).toString().toUpper();
        } else if (reader.name() == QLatin1String("Field") && attributes.value(QLatin1String("WriteBack")) != QLatin1String("false")) {
            // A field without the WriteBack attribute counts as written; only an explicit "false"
            // leaves it out.
            fields[dataset][attributes.value(QLatin1String("Name")).toString().toUpper()] =
                TDADataTypeFromName(attributes.value(QLatin1String("Type")).toString());
        }
    }
    return fields;
}

// Another value of the same type; invalid for a type no probe changes.
QVariant changedValue(TDADataType type, const QVariant &value)
{
    // The result always differs from the stored value, so that an update built from it is a real
    // change: 5 becomes 6, 2.5 becomes 3.5, a date moves to the next day, and 改 becomes 变 while
    // any other text becomes 改. A null becomes 1, 改 or the first of December 2012, according to
    // the type. For the remaining types the invalid result tells the walk to leave the column out.
    switch (type) {
    case TDADataType::SmallInt:
    case TDADataType::Integer:
    case TDADataType::LargeInt: return value.isNull() ? QVariant(qint64(1)) : QVariant(value.toLongLong() + 1);
    case TDADataType::Float:
    case TDADataType::Currency:
    case TDADataType::Decimal: return value.isNull() ? 1.0 : value.toDouble() + 1;
    case TDADataType::String:
    case TDADataType::WideString: return value.toString() == QStringLiteral("改") ? QStringLiteral("变") : QStringLiteral("改");
    case TDADataType::DateTime:
    case TDADataType::Date: return value.isNull() ? QDateTime(QDate(2012, 12, 1), QTime()) : value.toDateTime().addDays(1);
    default: return QVariant();
    }
}

// Tries up to three changes on each dataset: a new row, the first row altered, the first row
// deleted. Each is run as a plain SQL statement of the client user and rolled back; if that fails,
// the same change goes to the service as the clerk's delta and must be refused too. The rule is
// checked in that direction only: where the statement succeeds, no delta is sent.
TEST_F(ClientWriteRights, EveryDatasetOfEverySchemaKeepsToTheClientUsersRights)
{
    const auto clerk = Clerk();
    // The client user's own attachment to the profile: what his statements
    // may write, each tried in a transaction that is rolled back.
    TIBCConnection client;
    client.SetDatabase(file);
    client.SetUsername(QStringLiteral("QZCLIENT"));
    client.Connect();
    // Recorded for 张三, as the server records the client connections his
    // calls use: the guards hold his statements to his permits.
    db->Exec(QStringLiteral("EXECUTE PROCEDURE P_SETCLIENTATTACHMENT(?, ?)"),
             {TestSupport::RowsOf(client, QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"), {}).value(0).value(0),
              kClerk});
    // Tells whether the statement goes through, and rolls it back either way, so trying it leaves
    // no trace in the data. Any EIBCError counts as "may not write": a missing right, a guard's
    // exception, or a plain constraint such as a required column left empty by the insert of a key
    // alone. The delta sent afterwards is expected to be refused in each of these cases.
    const auto sqlWrites = [&](const QString &sql, const QVariantList &values) {
        client.StartTransaction();
        bool written = true;
        try {
            TestSupport::ExecOn(client, sql, values);
        } catch (const EIBCError &) {
            written = false;
        }
        client.Rollback();
        return written;
    };
    // The test's own reads as the owner, each in a transaction of its own.
    const auto ownerRows = [&](const QString &sql, const QVariantList &values) {
        // A new transaction for each read, ended at once, lets the reading taken after a delta see
        // what the server has committed in the meantime. A single long snapshot would go on
        // showing the old rows, and the comparison would pass whatever had happened.
        TIBCConnection &owner = db->Connection();
        owner.StartTransaction();
        const QList<QVariantList> rows = TestSupport::RowsOf(owner, sql, values);
        owner.Commit();
        return rows;
    };
    // The tables an operation reached through UpdateData answers for
    // itself, with its own check: the files a user attaches are his.
    const QSet<QPair<QString, QString>> answeredFor = {{QStringLiteral("qzBillService"), QStringLiteral("ATTACHMENT")}};

    const QList<SchemaDataset> datasets = WritingDatasets();
    // Stops the test here when the list is too short. With an empty one the loops below would run
    // over nothing and find no fault.
    ASSERT_GT(datasets.size(), 100);
    // Every service that takes deltas is walked: its schema is among those
    // read above, or it has no dataset at all (the delta is refused).
    QSet<QString> walked;
    for (const SchemaDataset &d : datasets)
        walked.insert(d.service);
    const QStringList services = DeltaServices();
    // A floor for the same reason: if the library files gave no services or only a few, the loop
    // below would have next to nothing to check.
    EXPECT_GE(services.size(), 11);
    for (const QString &name : services) {
        SCOPED_TRACE(name.toStdString());
        // The client must be able to reach each service the library files declare. A newly added
        // service that takes deltas fails on the next line until ServiceClient can hand it out.
        const std::shared_ptr<IDataAbstractService> service = clerk->Service(name);
        ASSERT_NE(service, nullptr) << "a service that takes deltas and that the walk does not reach";
        if (walked.contains(name))
            continue;
        // For a service that has no schema among those walked, the service is asked itself: a
        // dataset in its answer would be one that the loop below passes by.
        EXPECT_FALSE(service->GetSchema(QString()).contains(QLatin1String("<Dataset")))
            << "a service with datasets whose schema the walk does not read";
        // Even without datasets the service still takes UpdateData. A delta for STOCK sent to it
        // has to bring a refusal; its wording is left open.
        EXPECT_FALSE(RemoteRefusal([&] {
                         service->UpdateData(DeltaStream({update("STOCK", 12501, {{"QTY", 240.0, 999999.0}})}));
                     }).isEmpty());
    }
    // Service, then dataset, then field, leading to the type. It is filled once for each service,
    // so that the schema is not requested again for each of its datasets.
    std::map<QString, std::map<QString, std::map<QString, TDADataType>>> written;
    // Raised before use, so the first key is 900000001. The ids in these tests have at most five
    // digits, which keeps the new keys apart from them, and no key is used twice in the walk.
    qint64 nextId = 900000000;
    // Counts the probes whose delta was sent, which are those the client user's own statement
    // could not carry out. The lower bound at the end shows that the walk has really put the rule
    // to the test and not merely found everything permitted.
    int refused = 0;
    for (const SchemaDataset &d : datasets) {
        SCOPED_TRACE((d.service + u'.' + d.name + QStringLiteral(" -> ") + d.table).toStdString());
        const std::shared_ptr<IDataAbstractService> service = clerk->Service(d.service);
        ASSERT_NE(service, nullptr) << "a service's schema that the walk does not reach";
        if (!written.count(d.service))
            written[d.service] = WrittenFields(*service);
        if (answeredFor.contains({d.service, d.table}))
            continue;
        // A dataset missing from the service's answer gives an empty map here. No column is then
        // altered and the update is left out, while the insert and the delete are still tried. The
        // reference stays valid when later services are added, as a std::map does not move its
        // entries.
        const std::map<QString, TDADataType> &fields = written[d.service][d.name.toUpper()];
        QStringList columns;
        // Takes the table's real columns in their stored order; TRIM is needed because the system
        // table pads names with blanks.
        for (const QVariantList &row : ownerRows(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                                                "WHERE RDB$RELATION_NAME = ? ORDER BY RDB$FIELD_POSITION"),
                                                 {d.table})) {
            const QString column = row.value(0).toString();
            // Only a column that the dataset writes back is altered, and no key, so that the
            // update stays on the row it was read from.
            if (fields.count(column) && !d.keys.contains(column, Qt::CaseInsensitive))
                columns << column;
        }
        // Names as SQL takes them: some columns are words of SQL ("VALUE").
        const auto quoted = [](const QStringList &names) {
            QStringList quotedNames;
            for (const QString &name : names)
                quotedNames << u'"' + name.toUpper() + u'"';
            return quotedNames;
        };
        const QString keyList = quoted(d.keys).join(QStringLiteral(", "));
        // For the keys A and B this gives "A" = ? AND "B" = ?. The join only puts the text between
        // the names, so the last one gets its " = ?" added. Without keys the result would not be a
        // condition, but such datasets leave the loop before it is used.
        const QString keyCondition = quoted(d.keys).join(QStringLiteral(" = ? AND ")) + QStringLiteral(" = ?");
        const auto rowText = [&](const QVariantList &key) {
            // Without a key there is no row to look for, and both readings are the same empty
            // text; the count alone then shows whether something was written.
            if (key.isEmpty())
                return QString();
            // A row that is not there also gives an empty text. For an insert the text must be
            // empty before and after, and for a delete that went through it would turn from the
            // row's values into nothing.
            const auto rows = ownerRows(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(d.table, keyCondition), key);
            QStringList texts;
            for (const QVariantList &row : rows)
                for (const QVariant &v : row)
                    texts << v.toString();
            return texts.join(u'|');
        };
        const auto count = [&] { return db->Count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(d.table)); };
        // Sends the delta as 张三; where the client user's statement may not
        // write, the delta is refused and the table keeps its row.
        const auto probe = [&](const char *kind, const QString &sql, const QVariantList &values, const TDADelta &delta,
                               const QVariantList &key) {
            SCOPED_TRACE(kind);
            if (sqlWrites(sql, values))
                return;
            // Both are read before the delta is sent and compared afterwards. The text shows a
            // change of this one row; the count catches rows added or removed under another key.
            const QString rowBefore = rowText(key);
            const qint64 countBefore = count();
            bool answered = true;
            // Only the server's refusal is caught. Any other exception, such as a broken
            // connection, leaves the test as an error and is not taken for a refusal.
            try {
                service->UpdateData(DeltaStream({delta}));
            } catch (const EROServerException &) {
                answered = false;
            }
            EXPECT_FALSE(answered) << "the client user's statement may not write this, and the delta did";
            EXPECT_EQ(rowText(key), rowBefore);
            EXPECT_EQ(count(), countBefore);
            ++refused;
        };

        // A dataset without key fields: a new row of the table's defaults,
        // the only change it can carry.
        if (d.keys.isEmpty()) {
            TDADelta insert(d.name, {});
            insert.AddInsert({});
            probe("insert", QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(d.table), {}, insert, {});
            continue;
        }
        // A new row with its key alone.
        {
            QVariantList key;
            QList<TDAFieldDef> defs;
            QVariantMap row;
            for (const QString &k : d.keys) {
                // Each key field gets a number of its own. The same values go into the delta's row
                // and are bound to the statement, so both ways attempt the same insert.
                key << ++nextId;
                defs << TDAFieldDef(k, TDADataType::LargeInt);
                row.insert(k, key.last());
            }
            TDADelta insert(d.name, defs);
            insert.AddInsert(row);
            // The list of question marks is as long as the key: two key fields give (?,?).
            probe("insert", QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(d.table, keyList, QStringList(d.keys.size(), QStringLiteral("?")).join(u',')),
                  key, insert, key);
        }
        // The table's first row: every field the dataset writes back
        // changed, then the row deleted.
        const QString select = QStringLiteral("SELECT FIRST 1 %1%2 FROM %3 ORDER BY %4")
                                   .arg(keyList, columns.isEmpty() ? QString() : u',' + quoted(columns).join(u','), d.table, keyList);
        const auto rows = ownerRows(select, {});
        // An empty table offers nothing to alter or delete; its datasets are tried with the insert
        // alone.
        if (rows.isEmpty())
            continue;
        const QVariantList stored = rows.first();
        const QVariantList key = stored.mid(0, d.keys.size());
        QList<TDAFieldDef> defs;
        QVariantMap before, after;
        // The keys stand unchanged in both maps, as the server needs them to find the row. The two
        // maps differ only in the columns added below.
        for (int k = 0; k < d.keys.size(); ++k) {
            defs << TDAFieldDef(d.keys[k], TDADataType::LargeInt);
            before.insert(d.keys[k], key[k]);
            after.insert(d.keys[k], key[k]);
        }
        QStringList sets;
        QVariantList values;
        for (int c = 0; c < columns.size(); ++c) {
            // at() cannot miss here, because columns was filled only with names found in fields.
            const TDADataType type = fields.at(columns[c]);
            const QVariant changed = changedValue(type, stored[d.keys.size() + c]);
            // A column of a type without a substitute value is left out of the delta and of the
            // statement alike, so the two remain the same change.
            if (!changed.isValid())
                continue;
            defs << TDAFieldDef(columns[c], type, type == TDADataType::String || type == TDADataType::WideString ? 40 : 0);
            before.insert(columns[c], stored[d.keys.size() + c]);
            after.insert(columns[c], changed);
            // sets and values grow together, so the n-th question mark of the SET list gets the
            // n-th value. The key values are appended only in the call below, as the condition
            // comes last in the statement.
            sets << quoted({columns[c]}).first() + QStringLiteral(" = ?");
            values << changed;
        }
        // When no column can be altered there is no UPDATE to write, and the walk goes on to the
        // delete.
        if (!sets.isEmpty()) {
            TDADelta changed(d.name, defs);
            changed.AddUpdate(before, after);
            probe("update", QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(d.table, sets.join(u','), keyCondition),
                  values + key, changed, key);
        }
        // The delete carries the row's stored values in the fields collected above, while the
        // statement names the row by its key. The values still fit after the update was tried: the
        // statement was rolled back, and a delta was sent only where it had to be refused.
        TDADelta remove(d.name, defs);
        remove.AddDelete(before);
        probe("delete", QStringLiteral("DELETE FROM %1 WHERE %2").arg(d.table, keyCondition), key, remove, key);
    }
    // The walk reached the tables that are not the client's: the permits,
    // the employees, the terminals, the stock and the books among them.
    EXPECT_GT(refused, 60);
    client.Disconnect();
}

// --- what still works ---------------------------------------------------------------------------

TEST_F(ClientWriteRights, TheAdministratorAndAUserWithThePermitsStillDoTheirWork)
{
    // The counterpart of the refusals: several of the same operations and tables, by a user or
    // with contents for which they are permitted. A guard made too strict shows up here and not in
    // the two tests above.
    const auto admin = Administrator();
    using K = TDAChangeType;

    // Base rows nothing uses go; the terminal moves to another store house.
    admin->base->SaveBaseInfo(QStringLiteral("STOREHOUSE"),
                              DeltaStream({change("STOREHOUSE", K::Insert, 29401,
                                                  {{"NAME_", QVariant(), QStringLiteral("临时仓库")}, {"SHOP_ID", QVariant(), qint64(2)}})}));
    // The row deleted is the one just entered, which has no stock and no movements. The same
    // operation on the main store house is refused further down, even for the administrator.
    admin->base->SaveBaseInfo(QStringLiteral("STOREHOUSE"), DeltaStream({change("STOREHOUSE", K::Delete, 29401)}));
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM STOREHOUSE WHERE ID_ = 29401")).toInt(), 0);
    // Payment type 12102 is on no bill, unlike cash, whose deletion is refused because of the
    // purchase paid with it.
    admin->base->SQLExecuteCommand(QStringLiteral("DELETE FROM PAYMENTTYPE WHERE ID_ = 12102"));
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM PAYMENTTYPE WHERE ID_ = 12102")).toInt(), 0);
    // The very delta that the clerk is refused for want of the permit 修改 on 系统配置. The stored value
    // is read back, as an answer without an error alone would not show that it was written.
    admin->base->SaveBaseInfo(QStringLiteral("POS"), DeltaStream({update("POS", kTerminal, {{"STOREHOUSE_ID", kShopStore, kMainStore}})}));
    EXPECT_EQ(Value(QStringLiteral("SELECT STOREHOUSE_ID FROM POS WHERE ID_ = ?"), {kTerminal}).toLongLong(), kMainStore);
    // Having all the permits does not lift the rule that a store house in use stays. The text is
    // the same one the clerk gets.
    const QString used = RemoteRefusal([&] {
        admin->base->SaveBaseInfo(QStringLiteral("STOREHOUSE"), DeltaStream({change("STOREHOUSE", K::Delete, kMainStore)}));
    });
    EXPECT_EQ(used, QStringLiteral("仓库“主仓库”已有库存或出入库记录，不能删除！"));

    // A partner's opening receivable, by the server's opening save, on
    // books still to be opened.
    db->Exec(QStringLiteral("UPDATE SYSCONFIG SET CURVALUE = '0' WHERE NAME_ = 'BusinessOpened'"));
    // Uses the same row and field as the clerk's refused call. The setting is switched to '0' just
    // before through the test's own connection, since the settings may not be written as a plain
    // delta.
    admin->base->SavePartner(DeltaStream({update("PartnerFinacial", 10851, {{"INIRECIEVE", 0.0, 300.0}})}));
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT INIRECIEVE FROM PARTNERFINACIAL WHERE ID_ = 10851")).toDouble(), 300);
    // Set back at once, so that the bills saved and posted below meet books that are open again.
    db->Exec(QStringLiteral("UPDATE SYSCONFIG SET CURVALUE = '1' WHERE NAME_ = 'BusinessOpened'"));

    // A new employee, who may log in once given a password, and his role.
    admin->base->SaveEmployee(29501, DeltaStream({change("Employees", K::Insert, 29501,
                                                         {{"NAME_", QVariant(), QStringLiteral("钱八")}, {"CANLOGIN", QVariant(), 1},
                                                          {"ACTOR_ID", QVariant(), kClerk}})}));
    // The administrator may give a new employee both the right to log in and a role. The clerk's
    // insert further down names neither.
    EXPECT_EQ(Value(QStringLiteral("SELECT ACTOR_ID FROM EMPLOYEES WHERE ID_ = 29501")).toLongLong(), kClerk);

    // A draft saved and posted: posting makes it posted, by its auditor.
    admin->bills->SaveBillData(29601, NewBillDeltas(29601, kPurchase, DaysAgo(0), kVendor, {{kCola, 10, 1.5, 1}}), true);
    // The save alone leaves the bill a draft, status 0. Only the call of PostBill below turns it
    // into 1, which is the same path the refused cases try to get round by sending the status
    // themselves.
    EXPECT_EQ(Status(29601), 0);
    // PostBill gets a plain pointer, so info must be kept alive until the call has returned.
    const auto info = PostInfo(29601);
    admin->bills->PostBill(info.get());
    EXPECT_EQ(Status(29601), 1);
    // The auditor is entered by the posting, from the user who made the call; the deltas saved
    // before did not set one.
    EXPECT_EQ(Value(QStringLiteral("SELECT AUDITOR_ID FROM BILL WHERE ID_ = 29601")).toLongLong(), kAdministrator);
    EXPECT_DOUBLE_EQ(StockOf(kCola).first, 250); // 240 + 10
    checkBooks = true;

    // 张三 holds the permits of the employee list: he enters an employee
    // who cannot log in, changes his own details, and saves goods.
    const auto clerk = Clerk();
    // The insert carries only a name. It leaves out CANLOGIN and ACTOR_ID, the fields by which the
    // administrator's insert above gives a login and a role.
    clerk->base->SaveBaseInfo(QStringLiteral("Employees"),
                              DeltaStream({change("Employees", K::Insert, 29502, {{"NAME_", QVariant(), QStringLiteral("孙九")}})}));
    EXPECT_EQ(Value(QStringLiteral("SELECT NAME_ FROM EMPLOYEES WHERE ID_ = 29502")).toString(), QStringLiteral("孙九"));
    // His own row and a harmless field, through the operation made for it. His name sent as a
    // plain delta and another user's row sent through SaveEmployee are both refused in the first
    // test.
    clerk->base->SaveEmployee(kClerk, DeltaStream({update("Employees", kClerk, {{"MOBILPHONE", QStringLiteral("13800000001"),
                                                                                 QStringLiteral("13911112222")}})}));
    EXPECT_EQ(Value(QStringLiteral("SELECT MOBILPHONE FROM EMPLOYEES WHERE ID_ = ?"), {kClerk}).toString(),
              QStringLiteral("13911112222"));
    clerk->base->SaveBaseInfo(QStringLiteral("GOODS"), DeltaStream({update("GOODS", kCola, {{"REMARK", QVariant(), QStringLiteral("冰镇")}})}));
    EXPECT_EQ(Value(QStringLiteral("SELECT REMARK FROM GOODS WHERE ID_ = ?"), {kCola}).toString(), QStringLiteral("冰镇"));
    // An ordinary sale of two units, with himself as the maker, saved as a draft. It is not
    // posted, so the next statement finds it still open to change.
    clerk->bills->SaveBillData(29701, NewBillDeltas(29701, kSale, DaysAgo(0), kCustomer, {{kCola, 2, 3.0, -1}}, kClerk), false);
    EXPECT_EQ(Status(29701), 0);
    // His own statements change his draft, as his permits allow.
    clerk->base->SQLExecuteCommand(QStringLiteral("UPDATE BILLDETAIL SET QTY = 3 WHERE BILL_ID = 29701"));
    // The bill has a single line, so the condition on BILL_ID finds one row: its quantity was
    // saved as 2 and the statement made it 3. This is the permitted counterpart of the client SQL
    // refused on the opening bill's line.
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT QTY FROM BILLDETAIL WHERE BILL_ID = 29701")).toDouble(), 3);
}

} // namespace clientwriterights
