// Employees and the chart of accounts through the base-information service
// over 127.0.0.1, on copies of the demo profile: account sub-trees and
// their monthly copies, the belong-to test, the checks before an account
// moves, passwords and saving an employee with its commission plans.

#include "BaseInfoPartiesFixture.h"

#include "qzPasswordHash.h"

using namespace PartiesTest;

namespace {

class AccountOperations : public Profile
{
protected:
    // Below the demo's 1002 银行存款 (2002) > 100201 工商银行 (12001): a
    // third level, and a second sub-account.
    void GrowBankTree()
    {
        Exec(QStringLiteral("insert into account (id_, name_, code_, shop_id, parent_id) values "
                            "(21001, '工行基本户', '10020101', 2, 12001)"));
        Exec(QStringLiteral("insert into account (id_, name_, code_, shop_id, parent_id) values "
                            "(21002, '建设银行', '100202', 2, 2002)"));
    }
    QString StoredPassword(qint64 employee)
    {
        return Value(QStringLiteral("select passwd from employeepasswd where employee_id = ?"), {employee}).toString();
    }
};

TEST_F(AccountOperations, SubTreesUnderCodesOfTheShopWithTheirMonthlyCopies)
{
    GrowBankTree();
    const QList<qint64> bankTree = {2002, 12001, 21001, 21002};
    EXPECT_EQ(Ids(Service().GetChildAccountsByParentCodeList(QStringLiteral("'1002'"), 0, 2, false), "Account"),
              bankTree);
    EXPECT_EQ(
        Ids(Service().GetChildAccountsByParentCodeList(QStringLiteral("'100201','5501'"), 0, 2, false), "Account"),
        (QList<qint64>{2018, 12001, 12002, 12003, 21001}));
    // Accounts that have children, of the sub-tree.
    EXPECT_EQ(
        Ids(Service().GetChildAccountsByParentCodeList(QStringLiteral("'1002'"), 0, 2, true), "ACCOUNTWITHOUTLEAF"),
        (QList<qint64>{2002, 12001}));
    // Codes that name no account of the shop: the whole chart.
    const int chart = Count(QStringLiteral("select count(*) from account"));
    EXPECT_EQ(Ids(Service().GetChildAccountsByParentCodeList(QStringLiteral("'1002'"), 0, 3, false), "Account").size(),
              chart);
    EXPECT_EQ(Ids(Service().GetChildAccountsByParentCodeList(QStringLiteral("'9999'"), 0, 2, false), "Account").size(),
              chart);

    // Two closed months, each with its copy of the accounts.
    for (const int month : {1, 2}) {
        Exec(QStringLiteral("insert into monthbalancehistory (id_, name_, motion, shopid) values (?, ?, 0, 2)"),
             {21100 + month, QStringLiteral("2024-0%1").arg(month)});
        Exec(QStringLiteral("insert into monthbalance (id_, historyid, name_, code_, shop_id, parent_id) "
                            "select id_, ?, name_, code_, shop_id, parent_id from account"),
             {21100 + month});
    }
    const ROBinary january = Service().GetChildAccountsByParentCodeList(QStringLiteral("'1002'"), 21101, 2, false);
    EXPECT_EQ(Ids(january, "MonthBalance"), bankTree);
    EXPECT_EQ(Column(january, "MonthBalance", "HISTORYID"), QVariantList(4, QVariant(qint64(21101))));
    EXPECT_EQ(Ids(Service().GetChildAccountsByParentCodeList(QStringLiteral("'9999'"), 21101, 2, false), "MonthBalance")
                  .size(),
              2 * chart);
    // The accounts with children come from the chart, which has no months.
    EXPECT_EQ(
        Ids(Service().GetChildAccountsByParentCodeList(QStringLiteral("'1002'"), 21101, 2, true), "ACCOUNTWITHOUTLEAF"),
        (QList<qint64>{2002, 12001}));

    // The codes are values, never SQL.
    EXPECT_FALSE(RemoteRefusal([&] {
                     Service().GetChildAccountsByParentCodeList(QStringLiteral("'1002') or (1=1"), 0, 2, false);
                 }).isEmpty());
}

TEST_F(AccountOperations, AnAccountBelongsToItselfAndToEveryAccountAboveIt)
{
    GrowBankTree();
    struct Case
    {
        qint64 child, parent;
        bool belongs;
    };
    const Case cases[] = {
        {21001, 21001, true},  {21001, 12001, true}, {21001, 2002, true},     {2002, 21001, false},
        {21002, 12001, false}, {2001, 2002, false},  {999999, 999999, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Service().AccountIdBelongTo(c.child, c.parent), c.belongs) << c.child << " under " << c.parent;

    // A tree that runs in a circle is walked once.
    Exec(QStringLiteral("update account set parent_id = 21001 where id_ = 2002"));
    EXPECT_TRUE(Service().AccountIdBelongTo(2002, 21001));
    EXPECT_FALSE(Service().AccountIdBelongTo(2001, 21001));
}

TEST_F(AccountOperations, AccountChecksAndRecalculation)
{
    // 2001 现金 is the account of the payment type 现金.
    EXPECT_EQ(RemoteRefusal([&] { Service().CheckAccount(2001, 2018); }),
              QStringLiteral("此科目已被基本信息中的支付方式所引用！"));
    Service().CheckAccount(12002, 2018);
    Exec(QStringLiteral("insert into bill (id_, billtype_id, billstatus, account_id) values (21201, 116, 0, 2018)"));
    EXPECT_EQ(RemoteRefusal([&] { Service().CheckAccount(12002, 2018); }),
              QStringLiteral("此科目的上级科目已被单据所引用！"));
    Exec(QStringLiteral("delete from bill where id_ = 21201"));
    Exec(QStringLiteral("insert into billdetail (id_, bill_id, account_id) values (21202, 21201, 2018)"));
    EXPECT_EQ(RemoteRefusal([&] { Service().CheckAccount(12002, 2018); }),
              QStringLiteral("此科目的上级科目已被单据所引用！"));

    EXPECT_TRUE(Service().IsAccountUsed(2001));
    EXPECT_FALSE(Service().IsAccountUsed(12002));
    Exec(QStringLiteral(
        "insert into credence (id_, shop_id, bill_id, account_id, debit) values (21203, 2, 21204, 12002, 30)"));
    EXPECT_TRUE(Service().IsAccountUsed(12002));

    // The credence of a bill of the period reaches its account and the one
    // above it.
    Exec(QStringLiteral(
        "insert into bill (id_, billtype_id, billstatus, billdate) values (21204, 116, 1, current_date)"));
    Service().ReCalcAccount();
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("select debit from account where id_ = 12002")).toDouble(), 30);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("select debit from account where id_ = 2018")).toDouble(), 30);
}

TEST_F(AccountOperations, PasswordsAreStoredHashedAndOnlyTheAdministratorChangesOthers)
{
    // 张三 changes his own.
    clerk->service->ChangePassword(10101, QStringLiteral("新密码1"));
    EXPECT_TRUE(TqzPasswordHash::Matches(QStringLiteral("新密码1"), StoredPassword(10101)));
    EXPECT_FALSE(StoredPassword(10101).contains(QStringLiteral("新密码1")));

    // ... but not the administrator's.
    const QString administrators = StoredPassword(0);
    EXPECT_EQ(RemoteRefusal([&] { clerk->service->ChangePassword(0, QStringLiteral("x")); }),
              QStringLiteral("只能修改自己的密码！"));
    EXPECT_EQ(StoredPassword(0), administrators);

    // The administrator changes anybody's; an unknown id changes nothing.
    admin->service->ChangePassword(10101, QString());
    EXPECT_TRUE(TqzPasswordHash::Matches(QString(), StoredPassword(10101)));
    EXPECT_FALSE(TqzPasswordHash::Matches(QStringLiteral("新密码1"), StoredPassword(10101)));
    admin->service->ChangePassword(999999, QStringLiteral("x"));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from employees where id_ = 999999")), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from employeepasswd where employee_id = 999999")), 0);
    // A user without a row yet gets one; the employee's own column stays
    // empty.
    admin->service->ChangePassword(10102, QStringLiteral("李四的"));
    EXPECT_TRUE(TqzPasswordHash::Matches(QStringLiteral("李四的"), StoredPassword(10102)));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from employees where passwd <> ''")), 0);
}

class EmployeeSaves : public AccountOperations
{
protected:
    // A new employee and the plans assigned to it; the assignments come
    // first in the stream.
    ROBinary NewEmployee(qint64 id, const QList<qint64> &plans, const QString &password = QString())
    {
        TDADelta employee = NewDelta(QStringLiteral("Employees"),
                                     {TDAFieldDef(QStringLiteral("NAME_"), TDADataType::String, 200),
                                      TDAFieldDef(QStringLiteral("CANLOGIN"), TDADataType::SmallInt),
                                      TDAFieldDef(QStringLiteral("PASSWD"), TDADataType::String, 200)});
        employee.AddInsert({{QStringLiteral("ID_"), id},
                            {QStringLiteral("NAME_"), QStringLiteral("孙七")},
                            {QStringLiteral("CANLOGIN"), 1},
                            {QStringLiteral("PASSWD"), password}});
        TDADelta assigned = NewDelta(QStringLiteral("EmployeePushMoneyPlan"),
                                     {TDAFieldDef(QStringLiteral("EMPLOYEEID"), TDADataType::LargeInt),
                                      TDAFieldDef(QStringLiteral("PLANID"), TDADataType::LargeInt)});
        for (qint64 plan : plans)
            assigned.AddInsert({{QStringLiteral("ID_"), id + plan % 100},
                                {QStringLiteral("EMPLOYEEID"), id},
                                {QStringLiteral("PLANID"), plan}});
        return Deltas({assigned, employee});
    }
    // A plan of the kind (0 and 1: of goods, 2 and 3: of employees) for
    // the days given.
    void Plan(qint64 id, int type, const QString &begin = QString(), const QString &end = QString())
    {
        Exec(QStringLiteral("insert into pushmoneyplan (id_, name_, \"TYPE\", shopid, begindate, enddate) "
                            "values (?, ?, ?, 2, ?, ?)"),
             {id, QStringLiteral("方案%1").arg(id), type, begin.isEmpty() ? QVariant() : QVariant(begin),
              end.isEmpty() ? QVariant() : QVariant(end)});
    }
    void GoodsUses(qint64 goods, qint64 plan)
    {
        Exec(QStringLiteral("insert into goodspushmoneyplan (id_, goodsid, planid) values (?, ?, ?)"),
             {plan + 50, goods, plan});
    }
};

TEST_F(EmployeeSaves, AnEmployeeIsSavedBeforeItsPlansAndAnnouncesNothing)
{
    Plan(21301, 2);
    // The plan's row comes first in the stream; the employee it points to
    // is written first.
    admin->service->SaveEmployee(21401, NewEmployee(21401, {21301}, QStringLiteral("abc123")));
    EXPECT_EQ(
        Count(QStringLiteral("select count(*) from employeepushmoneyplan where employeeid = 21401 and planid = 21301")),
        1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from employees where id_ = 21401 and cd_ is not null")), 1);
    // A password travels only through ChangePassword.
    EXPECT_FALSE(StoredPassword(21401).contains(QStringLiteral("abc123")));
    EXPECT_EQ(clerk->NoticeTexts(), QStringList());
}

TEST_F(EmployeeSaves, AnEmployeeWhosePlansFailTheCheckIsNotSavedAndTheCheckSaysWhy)
{
    // Overlapping goods plans: only a check of every plan (no employee
    // given) finds them.
    Plan(21601, 0, QStringLiteral("2024-01-01"), QStringLiteral("2024-06-30"));
    Plan(21602, 0, QStringLiteral("2024-06-01"), QStringLiteral("2024-12-31"));
    GoodsUses(10701, 21601);
    GoodsUses(10701, 21602);
    Plan(21611, 2);
    EXPECT_EQ(RemoteRefusal([&] { admin->service->SaveEmployee(0, NewEmployee(21610, {21611})); }),
              QStringLiteral("商品所选的提成方案的起止日期有重叠!"));
    Exec(QStringLiteral("delete from pushmoneyplan where id_ in (21601, 21602)"));

    // A gap between the ranges of a plan.
    Plan(21621, 2);
    Exec(QStringLiteral("insert into pushmoneyplandetail (id_, planid, money1, money2) values (21622, 21621, 0, 100)"));
    Exec(QStringLiteral(
        "insert into pushmoneyplandetail (id_, planid, money1, money2) values (21623, 21621, 150, null)"));
    // An employee plan that a goods uses, and a goods plan.
    Plan(21641, 2);
    GoodsUses(10701, 21641);
    Plan(21661, 0);
    // Two employee plans whose periods overlap.
    Plan(21681, 2, QStringLiteral("2024-01-01"), QStringLiteral("2024-06-30"));
    Plan(21682, 2, QStringLiteral("2024-03-01"), QStringLiteral("2024-03-31"));

    const struct
    {
        qint64 employee;
        QList<qint64> plans;
        QString refusal;
    } cases[] = {
        {21620, {21621}, QStringLiteral("上下限区间不连续或出现交叉")},
        {21640, {21641}, QStringLiteral("商品“可乐”已使用了此方案，提成类别不能改为职员方式!")},
        {21660, {21661}, QStringLiteral("职员“孙七”已使用了此方案，提成类别不能改为商品方式!")},
        {21680, {21681, 21682}, QStringLiteral("职员所选的提成方案的起止日期有重叠!")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.refusal.toStdString());
        EXPECT_EQ(RemoteRefusal([&] { admin->service->SaveEmployee(c.employee, NewEmployee(c.employee, c.plans)); }),
                  c.refusal);
        EXPECT_EQ(Count(QStringLiteral("select count(*) from employees where id_ = ?"), {c.employee}), 0);
        EXPECT_EQ(
            Count(QStringLiteral("select count(*) from employeepushmoneyplan where employeeid = ?"), {c.employee}), 0);
    }
    EXPECT_EQ(Count(QStringLiteral("select count(*) from employees where id_ = 21610")), 0);
}

} // namespace
