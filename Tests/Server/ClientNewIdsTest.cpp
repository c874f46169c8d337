// The rows a client's deltas make take only ids the server gave the
// client's session: over 127.0.0.1, on a copy of the demo profile, 张三
// logs in with his password (his session given no ids but those he asks
// for) and sends a new bill, a new line of his draft, new goods, a new
// partner and a new employee, each through the operation his window uses,
// under ids he chose: below and at zero, far ahead of the generator, the
// generator's next and one the administrator's session was given. Each is
// refused with the server's text, and the rows and the generator stay as
// they were, read back by the administrator. Under the ids his own GetId
// and GetStepId gave him the same rows are stored.

#include "BillFixture.h"
#include "LoginSupport.h"
#include "RemoteRefusal.h"
#include "ServiceClient.h"
#include "TestStreams.h"

#include "DADelta.h"
#include "DATypes.h"

#include <gtest/gtest.h>

#include <functional>

namespace clientnewids {

using TestSupport::DeltaStream;
using Client = ServiceClient;

// A delta of the dataset inserting one row: its id and the fields given
// (typed by their values).
TDADelta newRow(const char *dataset, qint64 id, const QVariantMap &fields)
{
    QList<TDAFieldDef> defs{TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt)};
    QVariantMap values = fields;
    values.insert(QStringLiteral("ID_"), id);
    for (auto it = fields.begin(); it != fields.end(); ++it)
        defs << (it.value().typeId() == QMetaType::LongLong ? TDAFieldDef(it.key(), TDADataType::LargeInt)
                 : it.value().typeId() == QMetaType::Double ? TDAFieldDef(it.key(), TDADataType::Float)
                                                            : TDAFieldDef(it.key(), TDADataType::String, 100));
    TDADelta delta(QString::fromLatin1(dataset), defs);
    delta.AddInsert(values);
    return delta;
}

class ClientNewIds : public BillFixture
{
protected:
    // What the refused rows must leave: the ids of the tables they go to,
    // read by the administrator, and the generator.
    QStringList State(Client &administrator)
    {
        QStringList state;
        for (const char *table : {"BILL", "BILLDETAIL", "GOODS", "PARTNER", "EMPLOYEES"})
            state << Column(administrator.base->SQLGetData(
                                QStringLiteral("SELECT LIST(ID_, ',') AS V FROM (SELECT ID_ FROM %1 ORDER BY ID_)").arg(QString::fromLatin1(table)),
                                true, -1),
                            QStringLiteral("SQLData"), QStringLiteral("V"))
                         .join(u'|');
        state << QString::number(Generator());
        return state;
    }
    // The generator's value, read (not drawn) on the profile itself: the
    // clients' connections may not use it.
    qint64 Generator() { return Value(QStringLiteral("SELECT GEN_ID(GEN_QUILLMERE_ID, 0) FROM RDB$DATABASE")).toLongLong(); }
};

TEST_F(ClientNewIds, ADeltasNewRowsTakeOnlyIdsTheServerGaveTheSession)
{
    // Neither session holds the tests' fixed ids: each has only what it
    // asks the server for.
    Client admin(profile, kAdministrator, kAdministratorPassword);
    Client clerk(profile, kClerk, kClerkPassword);
    // 张三's draft, which the new line goes to.
    const qint64 draft = clerk.system->GetStepId(2) - 1;
    clerk.bills->SaveBillData(draft, NewBillDeltas(draft, kPurchase, QDateTime::currentDateTime(), kVendor, {{kCola, 1, 1.6, 1}}, kClerk), false);

    const struct
    {
        const char *what;
        const char *table;
        std::function<void(qint64)> make; // the new row under the id, as 张三 sends it
        const char *readBack;             // the stored row's name, by its id
    } kinds[] = {
        {"a new bill by SaveBillData", "BILL",
         [&](qint64 id) {
             clerk.bills->SaveBillData(id, NewBillDeltas(id, kPurchase, QDateTime::currentDateTime(), kVendor, {}, kClerk), false);
         },
         "SELECT BILLTYPE_ID || ':' || BILLMAKER_ID FROM BILL WHERE ID_ = ?"},
        {"a new line of his draft by the bill service's UpdateData", "BILLDETAIL",
         [&](qint64 id) {
             TDADelta line = TestSupport::BillLineDelta();
             line.AddInsert({{"ID_", id}, {"BILL_ID", draft}, {"GOODS_ID", kCola}, {"BASEGOODSID", kCola}, {"GOODSRATE", 1.0},
                             {"QTY", 2.0}, {"PRICE", 1.6}, {"DISCRATE", 100.0}, {"DISCPRICE", 1.6}, {"TOTALMONEY", 3.2},
                             {"INOUT", 1}, {"DESTSTOREHOUSE_ID", kMainStore}, {"POSINDEX", 2}});
             clerk.bills->UpdateData(DeltaStream({line}));
         },
         "SELECT BILL_ID || ':' || CAST(QTY AS INTEGER) FROM BILLDETAIL WHERE ID_ = ?"},
        {"new goods by SaveGoodsInfo", "GOODS",
         [&](qint64 id) {
             clerk.goods->SaveGoodsInfo(id, DeltaStream({newRow("Goods", id, {{QStringLiteral("NAME_"), QStringLiteral("新商品")},
                                                                              {QStringLiteral("BASEGOODSID"), id},
                                                                              {QStringLiteral("RATE"), 1.0}})}));
         },
         "SELECT NAME_ FROM GOODS WHERE ID_ = ?"},
        {"a new partner by the base information's UpdateData", "PARTNER",
         [&](qint64 id) { clerk.base->UpdateData(DeltaStream({newRow("PARTNER", id, {{QStringLiteral("NAME_"), QStringLiteral("新单位")}})})); },
         "SELECT NAME_ FROM PARTNER WHERE ID_ = ?"},
        {"a new employee by SaveEmployee", "EMPLOYEES",
         [&](qint64 id) { clerk.base->SaveEmployee(id, DeltaStream({newRow("Employees", id, {{QStringLiteral("NAME_"), QStringLiteral("新职员")}})})); },
         "SELECT NAME_ FROM EMPLOYEES WHERE ID_ = ?"},
    };

    // An id the administrator's session was given and has not used, and
    // the generator's next, read and not drawn.
    const qint64 othersId = admin.system->GetId();
    const qint64 next = Generator() + 1;
    const QStringList before = State(admin);
    for (const auto &kind : kinds) {
        for (const qint64 id : {qint64(-1), qint64(0), qint64(1000000000000), next, othersId}) {
            SCOPED_TRACE(QStringLiteral("%1 under %2").arg(QString::fromUtf8(kind.what)).arg(id).toStdString());
            EXPECT_EQ(RemoteRefusal([&] { kind.make(id); }),
                      QStringLiteral("表“%1”的新编号%2不是服务器分配的编号！").arg(QString::fromLatin1(kind.table)).arg(id));
            EXPECT_EQ(State(admin), before);
        }
    }

    // Under his own ids, one by one or the first of a block, the rows are
    // stored.
    const QString stored[] = {QStringLiteral("41:10101"), QStringLiteral("%1:2").arg(draft), QStringLiteral("新商品"),
                              QStringLiteral("新单位"), QStringLiteral("新职员")};
    for (size_t i = 0; i < std::size(kinds); ++i) {
        SCOPED_TRACE(kinds[i].what);
        const qint64 id = i % 2 ? clerk.system->GetStepId(3) - 2 : clerk.system->GetId();
        try {
            kinds[i].make(id);
        } catch (const EROServerException &e) {
            ADD_FAILURE() << "refused: " << e.Message().toStdString();
        }
        EXPECT_EQ(Column(admin.base->SQLGetData(QStringLiteral("SELECT V FROM (%1) R (V)")
                                                    .arg(QString::fromLatin1(kinds[i].readBack).replace(u'?', QString::number(id))),
                                                true, -1),
                         QStringLiteral("SQLData"), QStringLiteral("V")),
                  QStringList{stored[i]});
    }
}

} // namespace clientnewids
