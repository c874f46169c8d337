// The base-information service's operations on employees (saving an
// employee with the commission plans assigned to it, changing a password)
// and on the chart of accounts, a tree of ACCOUNT rows through PARENT_ID
// with its monthly copies in MONTHBALANCE.

#include "qzBaseInfoService_Impl.h"

#include "qzPasswordHash.h"
#include "qzPushMoneyPlanCheck.h"
#include "qzSessions.h"

#include "qzExceptions.h"

#include "DACommand.h"
#include "IBCQuery.h"

#include <QtCore/QSet>

namespace {

using Op = TDAWhereOperator;

// The ids given and, depth first, the ids of every account below each of
// them, each id once. Account trees come from users; a row that names
// itself or an account below it as its parent is not followed twice.
QList<qint64> descendantAccounts(TIBCConnection &connection, const QList<qint64> &ids)
{
    TIBCQuery children(connection);
    children.SetSQL(QStringLiteral("select Id_ from Account where Parent_Id = ?"));
    QList<qint64> result;
    QSet<qint64> seen;
    const std::function<void(qint64)> walk = [&](qint64 id) {
        children.Param(0).SetAsLargeInt(id);
        QList<qint64> below;
        for (children.Open(); !children.Eof(); children.Next())
            below << children.Field(0).AsLargeInt();
        children.Close();
        for (qint64 child : below) {
            if (seen.contains(child))
                continue;
            seen.insert(child);
            result << child;
            walk(child);
        }
    };
    for (qint64 id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            result << id;
        }
    }
    for (qint64 id : ids)
        walk(id);
    return result;
}

bool anyRow(TIBCConnection &connection, const QString &sql, qint64 id)
{
    TIBCQuery query(connection);
    query.SetSQL(sql);
    query.Param(0).SetAsLargeInt(id);
    query.Open();
    const bool found = !query.Eof();
    query.Close();
    return found;
}

} // namespace

ROBinary TqzBaseInfoService::GetChildAccountsByParentCodeList(const QString &AParentCodeList, qint64 AHistoryId,
                                                              qint64 AShopId, bool AExcludeLeaf)
{
    // The codes come as quoted SQL strings joined by ","; the where clause
    // reads them as a list of values and binds each one.
    auto parents = NewDataSet(QStringLiteral("Account"));
    parents->Where()
        .AddCondition(QStringLiteral("Code_"), Op::In, AParentCodeList)
        .AddCondition(QStringLiteral("Shop_Id"), Op::Equal, AShopId);
    QList<qint64> parentIds;
    for (parents->Open(); !parents->Eof(); parents->Next())
        parentIds << parents->FieldByName(QStringLiteral("Id_")).AsLargeInt();
    parents->Close();

    const QString name = AExcludeLeaf ? QStringLiteral("ACCOUNTWITHOUTLEAF")
        : AHistoryId != 0             ? QStringLiteral("MonthBalance")
                                      : QStringLiteral("Account");
    auto accounts = NewDataSet(name);
    // Codes that name no account of the shop leave the whole dataset.
    if (!parentIds.isEmpty()) {
        QVariantList ids;
        for (qint64 id : descendantAccounts(Connection(), parentIds))
            ids << id;
        // Only the monthly copies carry a month; the accounts that have
        // children are the current ones.
        if (AHistoryId != 0 && accounts->FindField(QStringLiteral("HistoryId")))
            accounts->Where().AddCondition(QStringLiteral("HistoryId"), Op::Equal, AHistoryId);
        accounts->Where().AddCondition(QStringLiteral("ID_"), Op::In, ids);
    }
    return StreamDataSets({accounts.get()});
}

void TqzBaseInfoService::ChangePassword(qint64 AEmployeeId, const QString &ANewPassword)
{
    // A user changes only his own password; the built-in administrator
    // (user 0) changes everybody's.
    const qint64 user = SessionObject()->UserId();
    if (user != AEmployeeId && user != 0)
        throw EqzError(QStringLiteral("只能修改自己的密码！"));
    // This is the one way a password is set. The hash goes to the table
    // that clients' statements cannot reach; an employee that does not
    // exist gets none, and the call changes nothing.
    RunInTransaction([&] {
        TIBCQuery change(Connection());
        change.SetSQL(QStringLiteral("MERGE INTO EMPLOYEEPASSWD P USING (SELECT ID_ FROM EMPLOYEES WHERE ID_ = :ID) E "
                                     "ON P.EMPLOYEE_ID = E.ID_ "
                                     "WHEN MATCHED THEN UPDATE SET PASSWD = :PASSWD "
                                     "WHEN NOT MATCHED THEN INSERT (EMPLOYEE_ID, PASSWD) VALUES (E.ID_, :PASSWD)"));
        change.ParamByName(QStringLiteral("ID")).SetAsLargeInt(AEmployeeId);
        change.ParamByName(QStringLiteral("PASSWD")).SetAsString(TqzPasswordHash::StoredForm(ANewPassword));
        change.ExecSQL();
    });
}

void TqzBaseInfoService::ReCalcAccount()
{
    RunInTransaction([&] {
        TDACommand recalc(Connection(), CheckedSchema().CommandByName(QStringLiteral("P_ACCOUNT_RECALC")));
        recalc.Execute();
    });
}

void TqzBaseInfoService::SaveEmployee(qint64 AId, const ROBinary &ADeltas)
{
    // The employee's password is not among what the Employees dataset
    // writes back: passwords change through ChangePassword alone. The hash
    // of an employee deleted here goes with him (the table's cascade).
    // The employees' rows are this save's to write, after its check
    // (qzDeltaGuard.h); the push-money plans are the client's.
    ApplyDeltas(ADeltas, {QStringLiteral("Employees"), QStringLiteral("EmployeePushMoneyPlan")},
                {.then = [&] {
                    auto check = NewDataSet(QStringLiteral("P_VALIDATEPUSHMONEYPLAN"));
                    if (AId > 0)
                        check->ParamByName(QStringLiteral("AEmployeeId")).SetValue(AId);
                    CheckPushMoneyPlans(*check);
                },
                 .authorities = TqzDeltaGuard::EmployeeAuthority(Connection(), SessionUserId())});
}

bool TqzBaseInfoService::IsAccountUsed(qint64 AccountId)
{
    auto used = NewDataSet(QStringLiteral("AccountUsed"));
    used->ParamByName(QStringLiteral("AccountId")).SetValue(AccountId);
    used->Open();
    return !used->Eof();
}

bool TqzBaseInfoService::AccountIdBelongTo(qint64 AChildId, qint64 AParentid)
{
    // An account belongs to itself and to every account above it.
    if (!descendantAccounts(Connection(), {AParentid}).contains(AChildId))
        return false;
    return anyRow(Connection(), QStringLiteral("select 1 as cnt from Account where id_ = ?"), AChildId);
}

void TqzBaseInfoService::CheckAccount(qint64 AId, qint64 AParentId)
{
    if (anyRow(Connection(), QStringLiteral("SELECT 1 FROM PAYMENTTYPE WHERE ACCOUNT_ID = ?"), AId))
        throw EqzError(QStringLiteral("此科目已被基本信息中的支付方式所引用！"));
    if (anyRow(Connection(), QStringLiteral("SELECT 1 FROM BILLDETAIL WHERE ACCOUNT_ID = ?"), AParentId)
        || anyRow(Connection(), QStringLiteral("SELECT 1 FROM BILL WHERE ACCOUNT_ID = ?"), AParentId))
        throw EqzError(QStringLiteral("此科目的上级科目已被单据所引用！"));
}
