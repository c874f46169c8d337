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
    if (HasActionPermit(connection, userId, action))
        return;
    if (action.ClientRefusal)
        throw EqzError(QString::fromUtf8(action.ClientRefusal));
    throw EqzError(QStringLiteral("您没有“%1”的“%2”权限，请与系统管理员联系！")
                       .arg(QString::fromUtf8(action.Name), TqzPermitTypeCaption[int(action.Kind)]));
}
