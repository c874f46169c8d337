#include "qzGuardedActions.h"

#include "qzExceptions.h"

#include "IBCConnection.h"
#include "IBCQuery.h"

#include <optional>

namespace {

EqzError permitRefusal(const QString &actionName, TqzPermitType kind)
{
    return EqzError(QStringLiteral("您没有“%1”的“%2”权限，请与系统管理员联系！").arg(actionName, TqzPermitTypeCaption[int(kind)]));
}

} // namespace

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
    throw permitRefusal(QString::fromUtf8(action.Name), action.Kind);
}

namespace {

// The text of the user's row of the named permit; none without a row.
std::optional<QString> namedPermitValue(TIBCConnection &connection, qint64 userId, const char *name)
{
    TIBCQuery value(connection);
    value.SetSQL(QStringLiteral("SELECT TRIM(\"VALUE\") FROM USERPERMIT WHERE USERID = :USERID AND NAME_ = :NAME"));
    value.ParamByName(QStringLiteral("USERID")).SetAsLargeInt(userId);
    value.ParamByName(QStringLiteral("NAME")).SetAsString(QString::fromUtf8(name));
    value.Open();
    if (value.Eof())
        return std::nullopt;
    return value.Field(0).AsString();
}

} // namespace

bool HasNamedPermit(TIBCConnection &connection, qint64 userId, const TqzNamedPermit &permit)
{
    if (userId == 0)
        return true;
    if (userId < 0)
        return false;
    const std::optional<QString> value = namedPermitValue(connection, userId, permit.Name);
    return value ? *value == QLatin1String("1") : permit.Default;
}

double MinSaleDiscountOf(TIBCConnection &connection, qint64 userId)
{
    constexpr double none = 100;
    if (userId == 0)
        return 0;
    if (userId < 0)
        return none;
    const std::optional<QString> value = namedPermitValue(connection, userId, "最低销售折扣权限");
    bool number = false;
    const double rate = value ? value->toDouble(&number) : none;
    return value && !number ? none : rate;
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

void RequireBillTypePermit(TIBCConnection &connection, qint64 userId, qint64 billTypeId, TqzPermitType kind)
{
    if (userId == 0)
        return;
    TIBCQuery type(connection);
    type.SetSQL(QStringLiteral("SELECT TRIM(CODE_), TRIM(NAME_) FROM BILLTYPE WHERE ID_ = :ID"));
    type.ParamByName(QStringLiteral("ID")).SetAsLargeInt(billTypeId);
    type.Open();
    const QString code = type.Eof() ? QString() : type.Field(0).AsString();
    const QString name = type.Eof() || type.Field(1).AsString().isEmpty() ? QString::number(billTypeId) : type.Field(1).AsString();
    type.Close();
    if (const TqzBillTypeAction *action = FindBillTypeAction(code)) {
        RequireActionPermit(connection, userId, {action->ActionId, action->Name, kind});
        return;
    }
    throw permitRefusal(name, kind);
}

void RequireModifyBillOf(TIBCConnection &connection, qint64 userId, qint64 makerId)
{
    if (!MayHandleBillOf(connection, userId, makerId, false))
        throw EqzError(QStringLiteral("您无权修改其它人的单据！"));
}
