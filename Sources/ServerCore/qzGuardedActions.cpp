/*
 * Answers whether a user may do something by asking the database's own guard routines, so that
 * server code and the guard triggers hold to the same rules. The Has and May functions select a
 * guard function and return its answer as a bool, while the Require functions return quietly or
 * throw. RequireActionPermit builds its refusal here from the action's texts; the other Require
 * functions run a guard procedure and pass on the text it raises.
 */
#include "qzGuardedActions.h"

#include "qzClientErrors.h"
#include "qzExceptions.h"

#include "IBCConnection.h"
#include "IBCError.h"
#include "IBCQuery.h"

#include <QtCore/QStringList>
#include <QtCore/QVariant>

namespace {

// Both texts go in with one arg call, so a percent sign followed by a digit in the action's name
// is not taken for a place marker. The kind indexes the caption table directly and must lie within
// it.
EqzError permitRefusal(const QString &actionName, TqzPermitType kind)
{
    return EqzError(QStringLiteral("您没有“%1”的“%2”权限，请与系统管理员联系！").arg(actionName, TqzPermitTypeCaption[int(kind)]));
}

// A call of one of the profile's guard routines (99_ClientGuards.sql),
// the ones its triggers hold a client's own statements to, with the values
// bound in order.
void prepareGuard(TIBCQuery &query, const QString &call, const QString &routine, const QVariantList &values)
{
    QStringList names;
    // Two values give ":P0, :P1". Only the routine name and these markers enter the SQL text; the
    // values are bound below, in the order of the routine's parameters.
    for (qsizetype i = 0; i < values.size(); ++i)
        names << QStringLiteral(":P%1").arg(i);
    query.SetSQL(call.arg(routine, names.join(QStringLiteral(", "))));
    for (qsizetype i = 0; i < values.size(); ++i)
        query.ParamByName(QStringLiteral("P%1").arg(i)).SetValue(values.at(i));
}

// Runs a guard procedure: its refusal (E_QZ_ERROR) is the system's own.
void runGuard(TIBCConnection &connection, const QString &procedure, const QVariantList &values)
{
    TIBCQuery guard(connection);
    prepareGuard(guard, QStringLiteral("EXECUTE PROCEDURE %1(%2)"), procedure, values);
    try {
        guard.ExecSQL();
    } catch (const EIBCError &e) {
        QString name;
        const QString text = qzClientErrors::ProfileRefusal(e, &name);
        // Only this exception carries a text meant for the user. Other database errors go on
        // unchanged, so a failure of the engine is not shown as a refusal.
        if (name == QLatin1String("E_QZ_ERROR"))
            throw EqzError(text, e);
        throw;
    }
}

// Whether a guard function answers 1.
bool guardAnswers(TIBCConnection &connection, const QString &function, const QVariantList &values)
{
    TIBCQuery answer(connection);
    prepareGuard(answer, QStringLiteral("SELECT %1(%2) FROM RDB$DATABASE"), function, values);
    answer.Open();
    const bool yes = answer.Field(0).AsInteger() == 1;
    answer.Close();
    return yes;
}

} // namespace

bool HasActionPermit(TIBCConnection &connection, qint64 userId, const TqzGuardedAction &action)
{
    // The kind travels as a bit mask: kind 2 is sent as 1 << 2 = 4. P_REQUIREBILLTYPEPERMIT takes
    // the plain number instead, so the two forms must not be swapped.
    return guardAnswers(connection, QStringLiteral("F_HASACTIONPERMIT"), {userId, action.ActionId, qint64(1) << int(action.Kind)});
}

void RequireActionPermit(TIBCConnection &connection, qint64 userId, const TqzGuardedAction &action)
{
    if (HasActionPermit(connection, userId, action))
        return;
    // An action's own refusal text goes before the general one, which names the action and the
    // kind of permit.
    if (action.ClientRefusal)
        throw EqzError(QString::fromUtf8(action.ClientRefusal));
    throw permitRefusal(QString::fromUtf8(action.Name), action.Kind);
}

bool HasNamedPermit(TIBCConnection &connection, qint64 userId, const TqzNamedPermit &permit)
{
    return guardAnswers(connection, QStringLiteral("F_HASNAMEDPERMIT"), {userId, QString::fromUtf8(permit.Name), permit.Default ? 1 : 0});
}

void RequireBillStoreHouses(TIBCConnection &connection, qint64 userId, qint64 billId)
{
    runGuard(connection, QStringLiteral("P_CHECKBILLSTOREHOUSES"), {userId, billId});
}

bool MayHandleBillOf(TIBCConnection &connection, qint64 userId, qint64 makerId, bool viewing)
{
    return guardAnswers(connection, QStringLiteral("F_MAYHANDLEBILLOF"), {userId, makerId, viewing ? 1 : 0});
}

void RequireBillTypePermit(TIBCConnection &connection, qint64 userId, qint64 billTypeId, TqzPermitType kind)
{
    runGuard(connection, QStringLiteral("P_REQUIREBILLTYPEPERMIT"), {userId, billTypeId, int(kind)});
}

void RequireModifyBillOf(TIBCConnection &connection, qint64 userId, qint64 makerId)
{
    runGuard(connection, QStringLiteral("P_REQUIREMODIFYBILLOF"), {userId, makerId});
}

void RequireBillSaleLimits(TIBCConnection &connection, qint64 userId, qint64 billId, qint64 shopId)
{
    runGuard(connection, QStringLiteral("P_CHECKBILLSALELIMITS"), {userId, billId, shopId});
}
