// Bill codes: the code rule and the next number come from the profile's
// P_GETBILLCODEINFO, the code is composed here and P_VALIDATEBILLCODE
// confirms it or gives one that no other bill has.
//
// Every code is taken under the server lock of bill codes; callers that
// hold the save, post or copy lock take it second, and nothing is taken
// while it is held. A save that fills in the code takes it before its
// transaction and frees it after the save lock (see qzBillService_Saving). The counter itself is written by the profile in a
// transaction of its own, so a caller's open transaction never holds it:
// saves, posts, copies and builds run under different locks and would
// otherwise meet on the counter row and fail with an update conflict.

#include "qzBillService_Impl.h"

#include "qzBillCodeRule.h"
#include "qzExceptions.h"
#include "qzServerLocks.h"

#include "DACommand.h"
#include "IBCQuery.h"

#include <QtCore/QScopeGuard>

namespace {

const QString kCodeLockMessage =
    QStringLiteral("获取单据编号失败，系统忙，可能其它用户正在进行操作，请稍后再试！");
constexpr int kCodeLockWaitMs = 5000;

} // namespace

QString TqzBillService::GetBillCode(qint64 ABillId)
{
    // The lock's own message reaches the caller as it is; failures while it
    // is held are reworded.
    ServerLocks().Lock(sltBillCode, kCodeLockMessage, kCodeLockWaitMs);
    const auto release = qScopeGuard([] { ServerLocks().Unlock(sltBillCode); });
    try {
        TDACommand info(Connection(), Schema()->CommandByName(QStringLiteral("P_GETBILLCODEINFO")));
        info.ParamByName(QStringLiteral("ABILLID")).SetValue(QVariant::fromValue<qlonglong>(ABillId));
        info.Execute();
        const auto out = [&](const char *name) { return info.ParamByName(QLatin1String(name)).Value(); };
        const TqzBillCodeRule rule{out("APREFIX").toString(), out("ADELIMITER1").toString(),
                                   out("ADELIMITER2").toString(), out("ADATAFORMAT").toString(),
                                   out("ANUMBERFORMAT").toString()};
        const QString code = rule.Compose(out("ABILLCODENUMBER").toLongLong(), out("ABILLDATE").toDateTime());

        TDACommand validate(Connection(), Schema()->CommandByName(QStringLiteral("P_VALIDATEBILLCODE")));
        validate.ParamByName(QStringLiteral("ACODE")).SetValue(code);
        validate.ParamByName(QStringLiteral("ABILLID")).SetValue(QVariant::fromValue<qlonglong>(ABillId));
        validate.Execute();
        return validate.ParamByName(QStringLiteral("VALIDATEDCODE")).Value().toString();
    } catch (const std::exception &e) {
        throw EqzError(QStringLiteral("获取单据编号发生错误!") + ClientErrorText(e), e);
    }
}

QString TqzBillService::AssignNewBillCode(qint64 billId)
{
    const QString code = GetBillCode(billId);
    TIBCQuery update(Connection());
    update.SetSQL(QStringLiteral("UPDATE BILL SET CODE_ = :CODE WHERE ID_ = :ID"));
    update.ParamByName(QStringLiteral("CODE")).SetAsString(code);
    update.ParamByName(QStringLiteral("ID")).SetAsLargeInt(billId);
    update.ExecSQL();
    return code;
}
