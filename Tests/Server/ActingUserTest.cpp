// Who did a thing is who is logged in: over 127.0.0.1, on a copy of the
// demo profile, each operation and each write of a client that records an
// operator, a maker, an auditor or a cashier refuses another user than the
// session's, the administrator's included (he holds every permit, so only
// the acting user can be what refuses him), with nothing written; a new
// row that names nobody is recorded as the session's user's, and a stored
// row keeps the user it was made by.

#include "BillFixture.h"
#include "RemoteRefusal.h"
#include "ServiceClient.h"
#include "TestStreams.h"

#include "DADelta.h"
#include "DATypes.h"

#include <gtest/gtest.h>

#include <functional>

namespace actinguser {

using TestSupport::DeltaStream;
using TestSupport::NewBillDeltas;

constexpr qint64 kAdministrator = 0;
constexpr qint64 kGoldCard = 12301;
constexpr qint64 kStoredPromotion = 74001; // made by the administrator
constexpr qint64 kClerksDraft = 74011;     // a purchase 张三 made

// A delta of one insert into the dataset, or of one update when old values
// are given; the fields take their types from the new values.
TDADelta row(const char *dataset, const QVariantMap &values, const QVariantMap &old = {})
{
    QList<TDAFieldDef> fields;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QVariant &value = it.value().isNull() ? old.value(it.key()) : it.value();
        fields << (value.typeId() == QMetaType::QString ? TDAFieldDef(it.key(), TDADataType::String, 200)
                   : value.typeId() == QMetaType::QDateTime ? TDAFieldDef(it.key(), TDADataType::DateTime)
                                                              : TDAFieldDef(it.key(), TDADataType::LargeInt));
    }
    TDADelta delta(QString::fromLatin1(dataset), fields);
    if (old.isEmpty())
        delta.AddInsert(values);
    else
        delta.AddUpdate(old, values);
    return delta;
}

TDADelta promotion(qint64 id, const QVariant &operatorId)
{
    QVariantMap values{{"ID_", id},        {"NAME_", QStringLiteral("周末特价")},       {"PROMOTIONTYPE", qint64(0)},
                       {"SHOPID", qint64(2)}, {"BEGINDATE", QDateTime(QDate(2024, 5, 1), QTime())},
                       {"ENDDATE", QDateTime(QDate(2024, 5, 31), QTime())}, {"FLAG", qint64(1)}};
    if (operatorId.isValid())
        values.insert(QStringLiteral("OPERATOR"), operatorId);
    return row("PROMOTION", values);
}

class ActingUser : public BillFixture
{
protected:
    void SetUp() override
    {
        BillFixture::SetUp();
        db->Exec(QStringLiteral("INSERT INTO PROMOTION (ID_, NAME_, PROMOTIONTYPE, OPERATOR, SHOPID, FLAG) "
                                "VALUES (?, '春节促销', 0, 0, 2, 1)"),
                 {kStoredPromotion});
        Bill(kClerksDraft, kPurchase, 0);
        db->Exec(QStringLiteral("UPDATE BILL SET BILLMAKER_ID = ? WHERE ID_ = ?"), {kClerk, kClerksDraft});
    }

    QVariant Stored(const char *sql, const QVariantList &values = {})
    {
        return db->Value(QString::fromUtf8(sql), values);
    }
};

// Each call names another user than the session's as the one who acts.
TEST_F(ActingUser, AnotherUserNamedAsTheOneWhoActsIsRefusedAndNothingIsWritten)
{
    const ServiceClient admin(profile, kAdministrator, kAdministratorPassword, file);
    const ServiceClient clerk(profile, kClerk, kClerkPassword, file);
    const qint64 newBill = clerk.system->GetId();
    // A new named row of the dataset that says 张三 made it.
    const auto clerks = [](const char *dataset, qint64 id, const char *maker, QVariantMap values) {
        values.insert(QStringLiteral("ID_"), id);
        values.insert(QStringLiteral("NAME_"), QStringLiteral("张三的%1").arg(id));
        values.insert(QString::fromLatin1(maker), kClerk);
        return DeltaStream({row(dataset, values)});
    };

    const struct
    {
        const char *what;
        std::function<void()> call;
        QString refusal;
        const char *written; // counts what the call would have written
    } cases[] = {
        {"a new promotion made in 张三's name",
         [&] { admin.promotions->SavePromotion(74101, DeltaStream({promotion(74101, kClerk)})); },
         QStringLiteral("促销的操作员只能是当前登录的用户，保存后不能修改！"),
         "SELECT COUNT(*) FROM PROMOTION WHERE ID_ = 74101"},
        {"a stored promotion given to 张三",
         [&] {
             admin.promotions->SavePromotion(
                 kStoredPromotion, DeltaStream({row("PROMOTION", {{"ID_", kStoredPromotion}, {"OPERATOR", kClerk}},
                                                    {{"ID_", kStoredPromotion}, {"OPERATOR", kAdministrator}})}));
         },
         QStringLiteral("促销的操作员只能是当前登录的用户，保存后不能修改！"),
         "SELECT COUNT(*) FROM PROMOTION WHERE OPERATOR IS DISTINCT FROM 0"},
        {"张三's bill made in the administrator's name",
         [&] {
             clerk.bills->SaveBillData(newBill, NewBillDeltas(newBill, kPurchase, QDateTime::currentDateTime(), kVendor,
                                                             {{kCola, 1, 1.5, 1}}, kAdministrator),
                                       false);
         },
         QStringLiteral("单据的制单人只能是当前登录的用户，保存后不能修改！"),
         "SELECT COUNT(*) FROM BILL WHERE ID_ > 74011"},
        {"张三's draft handed to the administrator",
         [&] {
             clerk.bills->UpdateData(DeltaStream({row("Bill", {{"ID_", kClerksDraft}, {"BILLMAKER_ID", kAdministrator}},
                                                      {{"ID_", kClerksDraft}, {"BILLMAKER_ID", kClerk}})}));
         },
         QStringLiteral("单据的制单人只能是当前登录的用户，保存后不能修改！"),
         "SELECT COUNT(*) FROM BILL WHERE BILLMAKER_ID IS DISTINCT FROM 10101 AND ID_ = 74011"},
        {"client SQL: a bill made in 张三's name",
         [&] {
             admin.bills->SQLExecuteCommand(QStringLiteral("INSERT INTO BILL (ID_, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, "
                                                           "BILLMAKER_ID) VALUES (74102, 41, 2, 0, 10101)"));
         },
         QStringLiteral("单据的制单人只能是当前登录的用户，保存后不能修改！"),
         "SELECT COUNT(*) FROM BILL WHERE ID_ > 74011"},
        {"client SQL: the customer claimed by 张三",
         [&] {
             admin.base->SQLExecuteCommand(QStringLiteral("UPDATE PARTNER SET MAKERID = 10101 WHERE ID_ = 10803"));
         },
         QStringLiteral("往来单位的建档人只能是当前登录的用户，保存后不能修改！"),
         "SELECT COUNT(*) FROM PARTNER WHERE MAKERID = 10101"},
        {"a partner entered in 张三's name",
         [&] {
             admin.base->SaveBaseInfo(QStringLiteral("PARTNER"),
                                      clerks("PARTNER", 74103, "MAKERID", {{"CODE_", QStringLiteral("K74103")}}));
         },
         QStringLiteral("往来单位的建档人只能是当前登录的用户，保存后不能修改！"),
         "SELECT COUNT(*) FROM PARTNER WHERE ID_ = 74103"},
        {"a price protection in 张三's name",
         [&] {
             admin.bills->UpdateData(clerks("PRICEPROTECT", 74104, "MAKERID", {{"TYPE", qint64(0)}}));
         },
         QStringLiteral("价格保护的制单人只能是当前登录的用户，保存后不能修改！"),
         "SELECT COUNT(*) FROM PRICEPROTECT WHERE ID_ = 74104"},
        {"a commission plan in 张三's name",
         [&] {
             admin.base->UpdateData(clerks("PUSHMONEYPLAN", 74105, "MAKERID", {{"TYPE", qint64(0)}}));
         },
         QStringLiteral("提成方案的制单人只能是当前登录的用户，保存后不能修改！"),
         "SELECT COUNT(*) FROM PUSHMONEYPLAN WHERE ID_ = 74105"},
        {"a split template in 张三's name",
         [&] {
             admin.bills->SaveSplitTemplete(clerks("SplitTemplete", 74106, "OPERATORID", {{"SHOPID", qint64(2)}}));
         },
         QStringLiteral("拆装模板的操作员只能是当前登录的用户，保存后不能修改！"),
         "SELECT COUNT(*) FROM SPLITTEMPLETE WHERE ID_ = 74106"},
        {"a card's score changed as 张三",
         [&] { admin.bills->ModifyVIPScore(kGoldCard, 10, kClerk, QStringLiteral("补积分")); },
         QStringLiteral("错误:只能以当前登录的操作员修改积分！"), "SELECT COUNT(*) FROM VIPSCOREHISTORY"},
        {"a print logged as 张三",
         [&] { admin.system->LogPrint(kClerk, QVariant(), QStringLiteral("打印"), QStringLiteral("PDF")); },
         QStringLiteral("只能以当前登录的操作员记录打印日志！"), "SELECT COUNT(*) FROM PRINTLOG"},
        {"a retail sale posted with 张三 as its auditor",
         [&] { admin.retail->PostRetailBill(kClerksDraft, QStringLiteral("LS-1"), kClerk); },
         QStringLiteral("只能以当前登录的操作员审核零售单！"), "SELECT COUNT(*) FROM BILL WHERE AUDITOR_ID IS NOT NULL"},
        {"a bill built from an order in 张三's name",
         [&] { admin.bills->BuildBillFromOrderBill(newBill, kClerksDraft, kPurchase, false, false, kClerk, false, 2); },
         QStringLiteral("只能以当前登录的用户作为制单人生成单据！"), "SELECT COUNT(*) FROM BILL WHERE ID_ > 74011"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = Stored(c.written).toLongLong();
        EXPECT_EQ(RemoteRefusal(c.call), c.refusal);
        EXPECT_EQ(Stored(c.written).toLongLong(), before);
    }
}

// A new row that names nobody is the session's user's; his own name is
// taken as it is.
TEST_F(ActingUser, ANewRowNamingNobodyIsTheSessionUsers)
{
    const ServiceClient clerk(profile, kClerk, kClerkPassword, file);
    const ServiceClient admin(profile, kAdministrator, kAdministratorPassword, file);

    // A promotion without an operator and one with a null one.
    admin.promotions->SavePromotion(74201, DeltaStream({promotion(74201, QVariant())}));
    admin.promotions->SavePromotion(74202, DeltaStream({promotion(74202, QVariant(QMetaType::fromType<qint64>()))}));
    for (const qint64 id : {74201, 74202})
        EXPECT_EQ(Stored("SELECT OPERATOR FROM PROMOTION WHERE ID_ = ?", {id}), QVariant(kAdministrator)) << id;

    // 张三's bill without a maker, and his bill in his own name.
    const qint64 unnamed = clerk.system->GetId();
    TDADelta head = TestSupport::BillDelta();
    head.AddInsert({{"ID_", unnamed}, {"BILLTYPE_ID", kPurchase}, {"BILLDATE", QDateTime::currentDateTime()},
                    {"PARTNER_ID", kVendor}, {"BILLSTATUS", 0}, {"DESTSTOREHOUSE_ID", kMainStore}, {"SRCSHOP_ID", 2}});
    clerk.bills->SaveBillData(unnamed, DeltaStream({head}), false);
    const qint64 own = clerk.system->GetStepId(2) - 1; // the bill and its line
    clerk.bills->SaveBillData(
        own, NewBillDeltas(own, kPurchase, QDateTime::currentDateTime(), kVendor, {{kCola, 1, 1.5, 1}}, kClerk), false);
    for (const qint64 id : {unnamed, own})
        EXPECT_EQ(Stored("SELECT BILLMAKER_ID FROM BILL WHERE ID_ = ?", {id}), QVariant(kClerk)) << id;

    // A partner entered by the administrator's own SQL.
    admin.base->SQLExecuteCommand(QStringLiteral("INSERT INTO PARTNER (ID_, NAME_, CODE_) VALUES (74203, '新客户', 'K74203')"));
    EXPECT_EQ(Stored("SELECT MAKERID FROM PARTNER WHERE ID_ = 74203"), QVariant(kAdministrator));

    // Changed by another user, a promotion keeps its operator.
    TDADelta renamed = row("PROMOTION", {{"ID_", qint64(74201)}, {"NAME_", QStringLiteral("五一特价")}},
                           {{"ID_", qint64(74201)}, {"NAME_", QStringLiteral("周末特价")}});
    db->Exec(QStringLiteral("UPDATE OR INSERT INTO PERMIT (ID_, USER_ID, ACTIONID, OWNER_TYPE, PERMITFLAGS) "
                            "VALUES (74299, 10101, 10309, 0, 4) MATCHING (USER_ID, ACTIONID)"));
    clerk.promotions->SavePromotion(74201, DeltaStream({renamed}));
    EXPECT_EQ(Stored("SELECT NAME_ || ':' || OPERATOR FROM PROMOTION WHERE ID_ = 74201"),
              QVariant(QStringLiteral("五一特价:0")));
}

} // namespace actinguser
