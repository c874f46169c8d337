#include "qzGuardedActions.h"

#include "qzExceptions.h"

#include "IBCConnection.h"
#include "IBCQuery.h"

bool HasActionPermit(TIBCConnection &connection, qint64 userId, const TqzGuardedAction &action)
{
    if (userId == 0)
        return true;
    if (userId < 0)
        return false;
    TIBCQuery permits(connection);
    permits.SetSQL(QStringLiteral("SELECT PERMITFLAGS FROM PERMIT WHERE USER_ID = :USERID AND ACTIONID = :ACTIONID"));
    permits.ParamByName(QStringLiteral("USERID")).SetAsLargeInt(userId);
    permits.ParamByName(QStringLiteral("ACTIONID")).SetAsLargeInt(action.ActionId);
    quint64 flags = 0;
    for (permits.Open(); !permits.Eof(); permits.Next())
        flags |= quint64(permits.Field(0).AsLargeInt());
    permits.Close();
    return (flags >> int(action.Kind)) & 1U;
}

void RequireActionPermit(TIBCConnection &connection, qint64 userId, const TqzGuardedAction &action)
{
    if (!HasActionPermit(connection, userId, action))
        throw EqzError(QStringLiteral("您没有“%1”的“%2”权限，请与系统管理员联系！")
                           .arg(QString::fromUtf8(action.Name), TqzPermitTypeCaption[int(action.Kind)]));
}

bool HasNamedPermit(TIBCConnection &connection, qint64 userId, const TqzNamedPermit &permit)
{
    if (userId == 0)
        return true;
    if (userId < 0)
        return false;
    TIBCQuery value(connection);
    value.SetSQL(QStringLiteral("SELECT TRIM(\"VALUE\") FROM USERPERMIT WHERE USERID = :USERID AND NAME_ = :NAME"));
    value.ParamByName(QStringLiteral("USERID")).SetAsLargeInt(userId);
    value.ParamByName(QStringLiteral("NAME")).SetAsString(QString::fromUtf8(permit.Name));
    value.Open();
    const bool granted = value.Eof() ? permit.Default : value.Field(0).AsString() == QLatin1String("1");
    value.Close();
    return granted;
}

void RequireBillStoreHouses(TIBCConnection &connection, qint64 userId, qint64 billId)
{
    TIBCQuery check(connection);
    check.SetSQL(QStringLiteral("EXECUTE PROCEDURE P_CHECKBILLSTOREHOUSES(:USERID, :BILLID)"));
    check.ParamByName(QStringLiteral("USERID")).SetAsLargeInt(userId);
    check.ParamByName(QStringLiteral("BILLID")).SetAsLargeInt(billId);
    check.ExecSQL();
}

bool MayHandleBillOf(TIBCConnection &connection, qint64 userId, qint64 makerId, bool viewing)
{
    if (userId == 0 || (userId > 0 && makerId == userId))
        return true;
    return HasNamedPermit(connection, userId,
                          viewing ? qzNamedPermits::ViewOtherBill : qzNamedPermits::ModifyOtherBill);
}
