// The write side of the base-information service that serves every kind of
// base information alike: saving one dataset's delta, the duplicate check
// of names and codes, renumbering sort positions, change notices and the
// editing marks that keep two users from editing one record at once.

#include "qzBaseInfoService_Impl.h"

#include "qzExceptions.h"
#include "qzGuardedActions.h"
#include "qzSessions.h"
#include "qzSrvBaseInfoObjects.h"

#include "DACommand.h"
#include "DADelta.h"

#include <QtCore/QMutex>

namespace {

// The session list's lock, held for the whole of a look at the editing
// marks and the change of the caller's, so that two sessions asking for one
// record at the same moment get one yes and one no.
class SessionListLock
{
public:
    SessionListLock() { SessionObjectList().Lock(); }
    ~SessionListLock() { SessionObjectList().Unlock(); }
    SessionListLock(const SessionListLock &) = delete;
    SessionListLock &operator=(const SessionListLock &) = delete;
};

// Re-sorts run one at a time: they share the position generator, which
// each restarts at 0 and then draws from.
QMutex resortLock;

} // namespace

void TqzBaseInfoService::CheckBaseInfo(bool ACanSameName, bool ACanSameCode, const QString &AName,
                                       const QString &ACode, qint64 AID, const QString &ATableName)
{
    // The row being saved (AID) is never its own duplicate. The dataset is
    // the client's to name: it is read with the client user's rights.
    const auto another = [&](const char *column, const QString &value) {
        const std::unique_ptr<TDADataset> ds = NewClientDataSet(ATableName);
        ds->Where()
            .AddCondition(QLatin1String(column), TDAWhereOperator::Equal, value)
            .AddCondition(QStringLiteral("Id_"), TDAWhereOperator::NotEqual, AID);
        ds->Open();
        return !ds->Eof();
    };
    if (!ACanSameName && another("name_", AName))
        throw EqzError(QStringLiteral("系统不允许设置重复的名称，请刷新后检查！"));
    if (ACanSameCode)
        return;
    if (ACode.trimmed().isEmpty())
        throw EqzError(QStringLiteral("在系统不允许设置重复的名称的条件下，编码不能为空值，请检查！"));
    if (another("code_", ACode))
        throw EqzError(QStringLiteral("系统不允许设置重复的编码，请刷新后检查！"));
}

void TqzBaseInfoService::SaveBaseInfo(const QString &ALogicalName, const ROBinary &ADeltaBinary)
{
    // The delta is written with the client's rights, but for the tables
    // whose rows this save answers for: the employees (who logs in), which
    // it checks as SaveEmployee does, and the terminals, the system
    // settings' (the administrator's, or a user's with the permit of
    // "系统配置"). A stream without the delta saves nothing and announces
    // nothing.
    TqzDeltaAuthorities authorities = TqzDeltaGuard::EmployeeAuthority(Connection(), SessionUserId());
    authorities.append({QStringLiteral("POS"), [this](TDADelta &) { RequirePermit(qzGuardedActions::SystemConfig); }});
    if (!ApplyDeltas(ADeltaBinary, {ALogicalName}, {.authorities = authorities}))
        return;
    AnnounceChanged(ALogicalName);
    RefreshRegistry(ALogicalName);
    if (Internal::IsName(ALogicalName, "Pos") && BaseInfoManager())
        BaseInfoManager()->RefreshBaseInfo(bitPos);
}

void TqzBaseInfoService::ReSortBaseInfo(const QString &ATableName, bool AResort)
{
    const QString table = CheckedTableName(ATableName);
    // The engine applies the restart at once inside the transaction, so the
    // procedure numbers from 1, and undoes it on a rollback; either way
    // every re-sort restarts the generator before it draws, and no other
    // re-sort draws meanwhile.
    QMutexLocker locker(&resortLock);
    RunInTransaction([&] {
        ExecSQL(QStringLiteral("ALTER SEQUENCE GEN_POSITION RESTART WITH 0"));
        // The positions are the list's: sorting it is an edit of its kind.
        const TqzClientRights rights(Connection(), SessionUserId());
        TDACommand command(Connection(), Schema()->CommandByName(QStringLiteral("P_SORT_RESETPOSINDEX")));
        command.ParamByName(QStringLiteral("ATABLENAME")).SetValue(table);
        command.ParamByName(QStringLiteral("RESORT")).SetValue(AResort ? 1 : 0);
        command.Execute();
    });
}

void TqzBaseInfoService::NotifyBaseInfoChanged(const QString &ATableName, qint64 ADeleteId)
{
    if (ADeleteId < 0)
        AnnounceChanged(ATableName);
    else
        AnnounceDeleted(ATableName, ADeleteId);
    RefreshRegistry(ATableName);
}

bool TqzBaseInfoService::LockBaseInfoEditing(qint32 ABaseInfoType, qint64 AObjectId, QString &ALockedUser)
{
    if (ABaseInfoType < 0 || ABaseInfoType > bitNone)
        throw EqzError(QStringLiteral("无效的基础资料类型：%1").arg(ABaseInfoType));
    const auto kind = static_cast<TqzBaseInfoType>(ABaseInfoType);
    SessionListLock locked;
    // Every session of the profile counts, the caller's own included; a
    // record of the same id in another profile is another record.
    if (const std::shared_ptr<TqzSessionObject> holder =
            SessionObjectList().GetSessionObject(kind, AObjectId, SessionObject()->ConnectionName())) {
        ALockedUser = holder->UserName();
        return false;
    }
    SessionObject()->LockBaseInfoEditing(kind, AObjectId);
    ALockedUser.clear();
    return true;
}

void TqzBaseInfoService::UnlockBaseInfoEditing()
{
    SessionListLock locked;
    SessionObject()->UnlockBaseInfoEditing();
}
