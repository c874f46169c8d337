// Base information keeps to the permits of the client's windows on every
// path: over 127.0.0.1, on copies of the demo profile, 张三 writes prices,
// payment types and each kind of base information by his own SQL, by
// deltas and by the operations, with and without the window's new, edit or
// delete permit. Without it he reads the client's text and the rows stay
// as they were, read back by the administrator; with it the write goes
// through. The rows the system rests on (the payment types posting uses,
// the company and the repair stock) stay, whoever writes.

#include "BillFixture.h"
#include "LoginSupport.h"
#include "ServiceClient.h"
#include "TestStreams.h"

#include "DADelta.h"
#include "DATypes.h"

#include <gtest/gtest.h>

#include <functional>

namespace baseinfopermits {

using TestSupport::DeltaStream;
using K = TDAChangeType;

// Goods id used as GOODSID in the price cases. The constants from kPrices to kEmployees are ids of
// another sort: they name the window and go to Grant as ACTIONID.
constexpr qint64 kTissues = 10731; // 抽纸, retail price 5.9
constexpr qint64 kPrices = 10031;  // 价格管理
constexpr qint64 kPaymentTypes = 10023;
constexpr qint64 kPartners = 10004;
constexpr qint64 kFactories = 10021;
constexpr qint64 kCarriers = 10022;
constexpr qint64 kEmployees = 10003;
// The bits combine with OR and are taken out with & ~bit. The flags 2615 used below are 2048 + 512
// + 32 + 16 + 4 + 2 + 1, so they already hold kNew and kEdit but not kDelete; 2615 | kDelete is
// 2623.
constexpr qint64 kNew = 2, kEdit = 4, kDelete = 8; // the permit bits

// The text of the call's refusal; empty when it was answered.
QString Refusal(const std::function<void()> &call)
{
    // Only the server's own exception is turned into text. Anything else thrown by the call, such
    // as a different exception type, leaves this function and fails the test instead of passing
    // for a refusal.
    try {
        call();
    } catch (const EROServerException &e) {
        return e.Message();
    }
    return QString();
}

// The first argument is the window's name and the second the change, whatever the parameters are
// called: noPermit("价格管理", "修改") asks for the edit permit of 价格管理.
QString noPermit(const char *action, const char *kind)
{
    return QStringLiteral("您没有“%1”的“%2”权限，请与系统管理员联系！").arg(QString::fromUtf8(action), QString::fromUtf8(kind));
}

// What the edit window of goods, store houses, partners and repair faults
// says to a user without their edit permit.
const QString kNoEdit = QStringLiteral("提示：当前用户无【修改】权限，请与管理员联系！");

// The refusal of a change of the kind: the edit window's own text for an
// edit where the kind has such a window, the server's otherwise.
QString refusalOf(qint64 action, const char *name, const char *change)
{
    // These four ids are the goods, store house, partner and repair fault rows of the kinds table
    // in the last test. For 10002 a change "修改" gives kNoEdit, while "作废" gives the text with the
    // window's name. The employees' window also answers kNoEdit, but its case names that text
    // directly and does not come through here.
    const bool editWindow = action == 10001 || action == 10002 || action == 10004 || action == 6029315011870478456;
    return editWindow && QString::fromUtf8(change) == QStringLiteral("修改") ? kNoEdit : noPermit(name, change);
}

// A delta of one row: the fields go from their first value to their second.
TDADelta rowDelta(const QString &dataset, K kind, qint64 id, const QList<std::tuple<QString, QVariant, QVariant>> &fields = {})
{
    // ID_ is the first field in each delta and is declared here once, so a caller passes it among
    // the fields only to change the key.
    QList<TDAFieldDef> defs{TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt)};
    QVariantMap from{{QStringLiteral("ID_"), id}}, to{{QStringLiteral("ID_"), id}};
    for (const auto &[name, before, after] : fields) {
        // Only the new side takes the changed id; the old side keeps the id argument, and the
        // entry's own first value is not read. With id -1 and an entry going to 29804, the delta
        // says that row -1 becomes row 29804. Going on to the code below would declare ID_ a
        // second time.
        if (name == QLatin1String("ID_")) { // the row's id changed
            to.insert(name, after);
            continue;
        }
        // The field's type comes from the new value, or from the old one when the new is null. So
        // 4.5 becomes Float and qint64(2) LargeInt, but a plain int would fall through to String,
        // which is why callers write qint64(...) for whole numbers.
        const QVariant typed = after.isNull() ? before : after;
        defs << (typed.typeId() == QMetaType::Double   ? TDAFieldDef(name, TDADataType::Float)
                 : typed.typeId() == QMetaType::LongLong ? TDAFieldDef(name, TDADataType::LargeInt)
                                                         : TDAFieldDef(name, TDADataType::String, 100));
        from.insert(name, before);
        to.insert(name, after);
    }
    TDADelta delta(dataset, defs);
    // An insert carries just the new values and a delete just the old ones, so a delete without
    // fields sends nothing but the ID_.
    if (kind == K::Insert)
        delta.AddInsert(to);
    else if (kind == K::Update)
        delta.AddUpdate(from, to);
    else
        delta.AddDelete(from);
    return delta;
}

// Each test writes through the clerk's client and sets up permits on the fixture's own connection,
// db, which does not pass through the service whose refusals are tested.
class BaseInfoPermits : public BillFixture
{
protected:
    // Each call makes a new client, which the caller owns and must keep for as long as it uses its
    // services.
    std::unique_ptr<ServiceClient> Administrator() { return std::make_unique<ServiceClient>(profile, kAdministrator, kAdministratorPassword, file); }
    std::unique_ptr<ServiceClient> Clerk() { return std::make_unique<ServiceClient>(profile, kClerk, kClerkPassword, file); }

    // 张三's permit bits of the action, stored as the permit window stores them.
    void Grant(qint64 action, qint64 flags)
    {
        // MATCHING makes a second grant for the same action overwrite the first: the flags are
        // replaced, not added to. The row's ID_ is 29900 plus the action modulo 97, for example
        // 29940 for 10031, so two actions with the same remainder would ask for the same ID_.
        db->Exec(QStringLiteral("UPDATE OR INSERT INTO PERMIT (ID_, USER_ID, ACTIONID, OWNER_TYPE, PERMITFLAGS) "
                                "VALUES (?, ?, ?, 0, ?) MATCHING (USER_ID, ACTIONID)"),
                 {29900 + action % 97, kClerk, action, flags});
    }

    // What the refused writes must leave, read by the administrator.
    QStringList State(ServiceClient &administrator)
    {
        // Each query folds its rows into one text, so that two states compare as strings. The
        // COALESCE calls matter: in SQL a null joined to text gives null, and LIST skips nulls, so
        // a row without a discount rate would drop out unseen. An empty FACTORY would likewise
        // blank the whole fourth text. Only the columns named here are watched, so a new case in
        // the first test must change one of them or its EXPECT_NE fails.
        static const char *const queries[] = {
            "SELECT LIST(GOODSID || ':' || PRICEID || ':' || PRICE, ',') FROM (SELECT * FROM GOODSPRICES ORDER BY ID_)",
            "SELECT LIST(ID_ || ':' || COALESCE(DISCOUNTRATE, 0), ',') FROM (SELECT * FROM VIPCARDCLASS ORDER BY ID_)",
            "SELECT LIST(ID_ || ':' || NAME_ || ':' || COALESCE(ACCOUNT_ID, 0) || ':' || COALESCE(ISDEFAULT, 0), ',') "
            "FROM (SELECT * FROM PAYMENTTYPE ORDER BY ID_)",
            "SELECT (SELECT LIST(ID_) FROM PARTNER) || '/' || COALESCE((SELECT LIST(ID_) FROM FACTORY), '') || '/' || "
            "COALESCE((SELECT LIST(ID_) FROM MATERIALFLOWCOMPANY), '') || '/' || (SELECT LIST(ID_ || NAME_) FROM COMPANY) || '/' || "
            "(SELECT LIST(ID_ || NAME_) FROM STOREHOUSE) FROM RDB$DATABASE",
            "SELECT LIST(ID_ || ':' || COALESCE(POSINDEX, -1)) FROM EMPLOYEES",
        };
        QStringList state;
        // The outer SELECT gives the single column the name V whatever the inner query computes,
        // so one Column call fits all the queries.
        for (const char *sql : queries)
            state << Column(administrator.base->SQLGetData(QStringLiteral("SELECT V FROM (%1) R (V)").arg(QString::fromUtf8(sql)),
                                                           true, -1),
                            QStringLiteral("SQLData"), QStringLiteral("V"))
                         .join(u'|');
        return state;
    }
};

// --- the report's rows: prices, payment types, base information -----------------------------

TEST_F(BaseInfoPermits, AClerkWithoutThePermitIsRefusedAndWithItMayWrite)
{
    const auto admin = Administrator();
    const auto clerk = Clerk();
    const QString prices = noPermit("价格管理", "修改");
    // The refusal is what the first round expects; action and flags are what gets granted before
    // the second round, in which the same call must succeed.
    const struct
    {
        const char *what;
        std::function<void()> call;
        QString refusal;
        qint64 action; // the permit that lets the clerk do it
        qint64 flags;
    } cases[] = {
        {"client SQL: the retail price of 抽纸 made 0.01",
         [&] { clerk->base->SQLExecuteCommand(QStringLiteral("UPDATE GOODSPRICES SET PRICE = 0.01 WHERE GOODSID = 10731 AND PRICEID = 6")); },
         prices, kPrices, kEdit},
        {"client SQL: the member price of 可乐 made 0.02",
         [&] { clerk->goods->SQLExecuteCommand(QStringLiteral("UPDATE GOODSPRICES SET PRICE = 0.02 WHERE GOODSID = 10701 AND PRICEID = 5")); },
         prices, kPrices, kEdit},
        {"client SQL: every card class at 1%",
         [&] { clerk->retail->SQLExecuteCommand(QStringLiteral("UPDATE VIPCARDCLASS SET DISCOUNTRATE = 1")); }, prices, kPrices,
         kEdit},
        {"SaveAdjustedPrices: a new price of 抽纸",
         [&] {
             // A new price row counts as a change of prices, not as a new record: the refusal
             // expected is the one for 修改, and kEdit is enough to let the insert through.
             clerk->goods->SaveAdjustedPrices(DeltaStream({rowDelta(QStringLiteral("GoodsPrices"), K::Insert, 29801,
                                                                    {{QStringLiteral("GOODSID"), QVariant(), kTissues},
                                                                     {QStringLiteral("PRICEID"), QVariant(), qint64(2)},
                                                                     {QStringLiteral("SHOPID"), QVariant(), qint64(2)},
                                                                     {QStringLiteral("PRICE"), QVariant(), 4.5}})}));
         },
         prices, kPrices, kEdit},
        {"client SQL: a new payment type into the bank account",
         [&] {
             // The row is not marked as default, so the new permit alone admits it. The next test
             // inserts a similar one with ISDEFAULT 1, which is refused whatever the permit.
             clerk->base->SQLExecuteCommand(QStringLiteral("INSERT INTO PAYMENTTYPE (ID_, CODE_, NAME_, SHOP_ID, ACCOUNT_ID) "
                                                           "VALUES (29802, '04', '支付宝', 2, 12001)"));
         },
         noPermit("付款方式", "新建"), kPaymentTypes, kNew},
        {"DeletePartner without the delete bit", [&] { clerk->base->DeletePartner(10802); },
         QStringLiteral("删除往来单位信息发生错误!") + noPermit("往来单位", "作废"), kPartners, 2615 | kDelete},
        {"DeleteFactory", [&] { clerk->base->DeleteFactory(10601); },
         QStringLiteral("删除厂商信息发生错误!") + noPermit("厂商信息", "作废"), kFactories, kDelete},
        {"DeleteMaterialFlowCompany", [&] { clerk->base->DeleteMaterialFlowCompany(kCarrier); },
         QStringLiteral("删除物流公司信息发生错误!") + noPermit("物流公司信息", "作废"), kCarriers, kDelete},
        {"a delta moving 李四 in the list, without 职员信息's edit bit",
         [&] {
             // The old POSINDEX is left null in the delta; the field is typed LargeInt from the
             // new value 7.
             clerk->base->UpdateData(DeltaStream({rowDelta(QStringLiteral("EMPLOYEES"), K::Update, 10102,
                                                           {{QStringLiteral("POSINDEX"), QVariant(), qint64(7)}})}));
         },
         kNoEdit, kEmployees, 2615},
    };
    // 2615 & ~4 is 2611: the clerk keeps the other bits of this window and lacks the edit bit
    // alone, so the refusal can be put down to that bit.
    Grant(kEmployees, 2615 & ~kEdit);

    // One snapshot serves the whole first round, since none of the refused calls may change
    // anything.
    const QStringList before = State(*admin);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Refusal(c.call), c.refusal);
        EXPECT_EQ(State(*admin), before);
    }
    // The clerk logged in before these grants, so the second round also requires that new bits
    // count for a session already open. Cases sharing an action must carry equal flags, as the
    // price cases do, because the last grant replaces the earlier ones.
    for (const auto &c : cases)
        Grant(c.action, c.flags);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, because the permitted writes stay in the database and add up
        // from case to case.
        const QStringList was = State(*admin);
        EXPECT_EQ(Refusal(c.call), QString());
        EXPECT_NE(State(*admin), was);
    }
    // Checks the value itself, not just that something changed. The later insert for the same
    // goods uses price 2, so it leaves price 6 alone.
    EXPECT_DOUBLE_EQ(db->Value(QStringLiteral("SELECT PRICE FROM GOODSPRICES WHERE GOODSID = 10731 AND PRICEID = 6")).toDouble(), 0.01);
}

TEST_F(BaseInfoPermits, TheRowsPostingAndTheBooksRestOnStayWhoeverWrites)
{
    const auto admin = Administrator();
    const auto clerk = Clerk();
    // All three windows involved, payment types, store houses and company, get their full set of
    // bits, so that no refusal below can come from a missing permit.
    Grant(kPaymentTypes, kNew | kEdit | kDelete);
    Grant(10002, kNew | kEdit | kDelete);
    Grant(10026, kNew | kEdit | kDelete);
    const QString usedType = QStringLiteral("付款方式“现金”是默认付款方式或已在单据中使用：不能删除，也不能修改其编号、科目或门店；"
                                            "默认付款方式也不能新增！");
    const QString repairStock = QStringLiteral("仓库“维修品仓库”由系统设定，不能新增、删除或修改其编号！");
    const QString company = QStringLiteral("本公司信息由系统设定，不能新增、删除或修改其编号！");
    const struct
    {
        const char *what;
        // The client is a parameter, not a capture, so that the same case runs once as the clerk
        // and once as the administrator.
        std::function<void(ServiceClient &)> call;
        QString refusal;
    } cases[] = {
        {"cash booked to the bank (100201)",
         [](ServiceClient &c) {
             // The account is looked up by its code within shop 2. It exists, so the refusal
             // concerns the change of account itself; the next case, with an id that no account
             // has, expects a different text.
             c.base->SQLExecuteCommand(QStringLiteral("UPDATE PAYMENTTYPE SET ACCOUNT_ID = "
                                                      "(SELECT ID_ FROM ACCOUNT WHERE CODE_ = '100201' AND SHOP_ID = 2) WHERE ID_ = 3001"));
         },
         usedType},
        {"cash pointed at no account",
         [](ServiceClient &c) { c.base->SQLExecuteCommand(QStringLiteral("UPDATE PAYMENTTYPE SET ACCOUNT_ID = 999999 WHERE ID_ = 3001")); },
         QStringLiteral("付款方式“现金”的科目不存在！")},
        {"cash deleted", [](ServiceClient &c) { c.base->SQLExecuteCommand(QStringLiteral("DELETE FROM PAYMENTTYPE WHERE ID_ = 3001")); },
         usedType},
        {"cash deleted by a delta",
         [](ServiceClient &c) { c.base->UpdateData(DeltaStream({rowDelta(QStringLiteral("PAYMENTTYPE"), K::Delete, 3001)})); },
         usedType},
        {"a second default payment type",
         [](ServiceClient &c) {
             // ISDEFAULT 1 is what gets this row refused. The expected text is the one for cash
             // with the new type's name put in.
             c.base->SQLExecuteCommand(QStringLiteral("INSERT INTO PAYMENTTYPE (ID_, NAME_, SHOP_ID, ACCOUNT_ID, ISDEFAULT) "
                                                      "VALUES (29803, '零钱', 2, 2001, 1)"));
         },
         QString(usedType).replace(QStringLiteral("现金"), QStringLiteral("零钱"))},
        {"the repair stock deleted",
         [](ServiceClient &c) { c.base->SaveBaseInfo(QStringLiteral("STOREHOUSE"), DeltaStream({rowDelta(QStringLiteral("STOREHOUSE"), K::Delete, -1)})); },
         repairStock},
        {"the repair stock re-created under a new id",
         [](ServiceClient &c) {
             // The ID_ entry keeps -1 on the old side and puts 29804 on the new side, so this is
             // an update that moves the key and not a delete with an insert.
             c.base->UpdateData(DeltaStream({rowDelta(QStringLiteral("STOREHOUSE"), K::Update, -1,
                                                      {{QStringLiteral("ID_"), qint64(-1), qint64(29804)}})}));
         },
         repairStock},
        {"the company deleted",
         [](ServiceClient &c) { c.base->SaveBaseInfo(QStringLiteral("COMPANY"), DeltaStream({rowDelta(QStringLiteral("COMPANY"), K::Delete, 1)})); },
         company},
        {"the company by SQL under a new id",
         [](ServiceClient &c) { c.base->SQLExecuteCommand(QStringLiteral("UPDATE COMPANY SET ID_ = 29805 WHERE ID_ = 1")); }, company},
    };
    const QStringList before = State(*admin);
    // The administrator gets the same refusals as the clerk, and the snapshot must hold through
    // both rounds.
    for (ServiceClient *who : {clerk.get(), admin.get()}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(Refusal([&] { c.call(*who); }), c.refusal);
            EXPECT_EQ(State(*admin), before);
        }
    }
    // What is not the system's stays his to change.
    EXPECT_EQ(Refusal([&] {
                  // The name is not among the things the refusal text protects (number, account,
                  // shop). This runs last because State includes the payment types' names, so a
                  // rename before the loop's end would break the comparison with the snapshot.
                  clerk->base->SQLExecuteCommand(QStringLiteral("UPDATE PAYMENTTYPE SET NAME_ = '人民币现金' WHERE ID_ = 3001"));
              }),
              QString());
}

// --- every kind, every change, with the permit bit and without ------------------------------

TEST_F(BaseInfoPermits, EveryKindKeepsToItsNewEditAndDeletePermitsOnEveryPath)
{
    const auto clerk = Clerk();
    const struct
    {
        // The SQL path and the seeding use the table, the delta and SaveBaseInfo the dataset. They
        // differ for the five class kinds, which share SYSCLASSES and are told apart by CLASSTYPE.
        const char *table;    // and the dataset of the base-information service
        const char *dataset;
        qint64 action;
        const char *name;
        // Both strings start with a comma because they are pasted straight after NAME_ and its
        // value. They must list the same number of items in the same order, and no value may
        // contain a comma, since the insert delta is built by splitting them.
        const char *extraColumns; // the row's other columns, as SQL
        const char *extraValues;
    } kinds[] = {
        {"GOODS", "GOODS", 10001, "商品信息", ", BASEGOODSID, RATE", ", 0, 1"},
        {"STOREHOUSE", "STOREHOUSE", 10002, "仓库信息", "", ""},
        {"PARTNER", "PARTNER", 10004, "往来单位", "", ""},
        {"SYSCLASSES", "GOODSCLASS", 10011, "商品类别", ", CLASSTYPE", ", 'GOODSCLASS'"},
        {"SYSCLASSES", "STOREHOUSECLASS", 10012, "仓库类别", ", CLASSTYPE", ", 'STOREHOUSECLASS'"},
        {"DEPARTMENT", "DEPARTMENT", 10013, "部门信息", "", ""},
        {"SYSCLASSES", "PARTNERCLASS", 10014, "往来单位类别", ", CLASSTYPE", ", 'PARTNERCLASS'"},
        {"FACTORY", "FACTORY", 10021, "厂商信息", "", ""},
        {"SYSCLASSES", "FACTORYCLASS", 10032, "厂商类别", ", CLASSTYPE", ", 'FACTORYCLASS'"},
        {"MATERIALFLOWCOMPANY", "MATERIALFLOWCOMPANY", 10022, "物流公司信息", "", ""},
        {"PAYMENTTYPE", "PAYMENTTYPE", 10023, "付款方式", ", SHOP_ID, ACCOUNT_ID", ", 2, 2001"},
        {"VIPCARDCLASS", "VIPCARDCLASS", 10024, "会员卡类型", "", ""},
        {"SHOP", "SHOP", 10025, "门店信息", "", ""},
        {"COMPANY", "COMPANY", 10026, "公司信息", "", ""},
        {"ARE", "ARE", 10027, "地区信息", ", CODE_", ", 'A'"},
        {"BARCODETYPE", "BARCODETYPE", 10028, "条码类型", "", ""},
        {"REPAIRFAULT", "REPAIRFAULT", 6029315011870478456, "维修故障", "", ""},
        {"SYSCLASSES", "REPAIRFAULTCLASS", 2325884662375075960, "维修故障类别", ", CLASSTYPE", ", 'REPAIRFAULTCLASS'"},
    };
    const struct
    {
        K kind;
        // For the edit, the permitted round grants 4 and the other round 15 & ~4 = 11. That shows
        // both that the one bit is enough and that the others cannot stand in for it.
        qint64 bit;
        const char *caption;
    } changes[] = {{K::Insert, kNew, "新建"}, {K::Update, kEdit, "修改"}, {K::Delete, kDelete, "作废"}};
    // The values index the list of names in the trace message below, so the two must keep the same
    // order.
    enum Path { Sql, Delta, Operation };

    // Each combination takes the next id, starting at 290001. With 18 kinds, 3 changes, 2 permit
    // rounds and 3 paths that is 324 rows, and rows left by earlier rounds do not collide with
    // later ones.
    qint64 id = 290000;
    for (const auto &kind : kinds) {
        const QString table = QString::fromLatin1(kind.table), dataset = QString::fromLatin1(kind.dataset);
        for (const auto &change : changes) {
            for (const bool permitted : {false, true}) {
                // On: the bit alone; off: every other bit of the window.
                Grant(kind.action, permitted ? change.bit : (kNew | kEdit | kDelete | 1) & ~change.bit);
                for (const Path path : {Sql, Delta, Operation}) {
                    SCOPED_TRACE(QStringLiteral("%1 %2 %3 by %4").arg(dataset, QString::fromUtf8(change.caption),
                                                                      permitted ? QStringLiteral("with the permit") : QStringLiteral("without"),
                                                                      QStringList{"SQL", "a delta", "SaveBaseInfo"}[path])
                                     .toStdString());
                    // An edit or delete needs a row to work on. It is put in through db under the
                    // name 旧, so it is there whatever the clerk may do.
                    const qint64 row = ++id;
                    if (change.kind != K::Insert)
                        db->Exec(QStringLiteral("INSERT INTO %1 (ID_, NAME_%2) VALUES (?, '旧'%3)")
                                     .arg(table, QString::fromLatin1(kind.extraColumns), QString::fromLatin1(kind.extraValues)),
                                 {row});
                    QString sql;
                    // Holds just the ID_ at first, which is all a delete needs; the insert and
                    // update branches replace it.
                    TDADelta delta = rowDelta(dataset, change.kind, row);
                    if (change.kind == K::Insert) {
                        // For PAYMENTTYPE the columns become (ID_, NAME_, SHOP_ID, ACCOUNT_ID) and
                        // the values the id, '新', 2, 2001.
                        sql = QStringLiteral("INSERT INTO %1 (ID_, NAME_%2) VALUES (%3, '新'%4)")
                                  .arg(table, QString::fromLatin1(kind.extraColumns), QString::number(row), QString::fromLatin1(kind.extraValues));
                        QList<std::tuple<QString, QVariant, QVariant>> fields{{QStringLiteral("NAME_"), QVariant(), QStringLiteral("新")}};
                        // SkipEmptyParts drops the empty piece before the leading comma; without
                        // it the first column would have an empty name.
                        const QStringList columns = QString::fromLatin1(kind.extraColumns).split(u',', Qt::SkipEmptyParts);
                        const QStringList values = QString::fromLatin1(kind.extraValues).split(u',', Qt::SkipEmptyParts);
                        for (qsizetype i = 0; i < columns.size(); ++i) {
                            // A quoted value such as 'GOODSCLASS' loses its quotes and goes as
                            // text; the rest become 64-bit integers, which rowDelta declares as
                            // LargeInt.
                            const QString v = values.at(i).trimmed();
                            fields.append({columns.at(i).trimmed(), QVariant(),
                                           v.startsWith(u'\'') ? QVariant(v.mid(1, v.size() - 2)) : QVariant(v.toLongLong())});
                        }
                        delta = rowDelta(dataset, K::Insert, row, fields);
                    } else if (change.kind == K::Update) {
                        sql = QStringLiteral("UPDATE %1 SET NAME_ = '改' WHERE ID_ = %2").arg(table).arg(row);
                        // The old value is the name the row was seeded with, so the delta
                        // describes the row as it stands.
                        delta = rowDelta(dataset, K::Update, row, {{QStringLiteral("NAME_"), QStringLiteral("旧"), QStringLiteral("改")}});
                    } else {
                        sql = QStringLiteral("DELETE FROM %1 WHERE ID_ = %2").arg(table).arg(row);
                    }
                    const QString refusal = Refusal([&] {
                        if (path == Sql)
                            clerk->base->SQLExecuteCommand(sql);
                        else if (path == Delta)
                            clerk->base->UpdateData(DeltaStream({delta}));
                        else
                            clerk->base->SaveBaseInfo(dataset, DeltaStream({delta}));
                    });
                    // Read on the test's own connection, so the check does not lean on the
                    // service. A row that is not there gives an empty string, which stands for
                    // both a completed delete and a refused insert.
                    const QString name = db->Value(QStringLiteral("SELECT NAME_ FROM %1 WHERE ID_ = ?").arg(table), {row}).toString();
                    const QString expected = change.kind == K::Insert ? QStringLiteral("新")
                                             : change.kind == K::Update ? QStringLiteral("改")
                                                                        : QString();
                    if (permitted) {
                        EXPECT_EQ(refusal, QString());
                        EXPECT_EQ(name, expected);
                    } else {
                        // After a refusal an insert must have left no row, and an edit or a delete
                        // must have left the seeded name 旧.
                        EXPECT_EQ(refusal, refusalOf(kind.action, kind.name, change.caption));
                        EXPECT_EQ(name, change.kind == K::Insert ? QString() : QStringLiteral("旧"));
                    }
                }
            }
        }
    }
}

} // namespace baseinfopermits
