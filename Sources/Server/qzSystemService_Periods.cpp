// Opening the business, closing and reopening months, closing years and
// resetting a profile. The books' rules are the profile's procedures
// (Template/README.md, "Periods"); the service adds the sole-user rule, the
// check for unposted retail sales and the backup before a year closing, and
// tells the clients afterwards.
//
// Each needs the administrator or the permit of the client action that
// calls it (qzGuardedActions.h). The permit and the sole-user rule are
// tested before any transaction begins, so a refusal changes nothing. A
// session that logs in meanwhile is not held off: the rule keeps other
// users from working through a closing they would not see, it is no lock.
// The year closing alone holds its profile until it has ended (no login
// to it succeeds meanwhile): it runs partly with the database's writes
// unforced, and its backup must hold all that anybody committed.

#include "qzSystemService_Impl.h"

#include "qzExceptions.h"
#include "qzGuardedActions.h"
#include "qzProfileManager.h"
#include "qzServerObject.h"
#include "qzSessions.h"

#include "DADataset.h"
#include "IBCQuery.h"

#include "ExceptionText.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QLoggingCategory>
#include <QtCore/QScopeGuard>


namespace {

Q_LOGGING_CATEGORY(lcPeriods, "qz.server.periods")

using Op = TDAWhereOperator;

const QString kReopenRefusal = QStringLiteral("系统检查到有其它客户端程序正在操作本账套，不能进行重建操作！");

QVariant flag(bool on)
{
    return on ? 1 : 0;
}

} // namespace

void TqzSystemService::OpenBusiness(qint64 AShopId, RODateTime AOpenBusinessDate)
{
    RequirePermit(qzGuardedActions::OpenBusiness);
    RequireSoleSession(QStringLiteral("系统检查到有其它客户端程序正在操作本账套，不能进行开账操作!"));
    RunBooksWork([&] {
        RunCommand(QStringLiteral("P_OPENBUSINESS"), {{QStringLiteral("ASHOPID"), IdValue(AShopId)},
                                                      {QStringLiteral("AOPENBUSINESSDATE"), AOpenBusinessDate.toDateTime()}});
    });
    AnnounceChanged(QStringLiteral("Partner"));
    AnnounceChanged(QStringLiteral("MaterialFlowCompany"));
}

void TqzSystemService::ProfileReset(qint64 AShopId, bool ARemainIni, bool AReaminDraft, bool ARemainOrderBill)
{
    RequirePermit(qzGuardedActions::ProfileReset);
    RequireSoleSession(kReopenRefusal);
    RunBooksWork([&] {
        const auto reset = NewDataSet(QStringLiteral("P_ProfileReset"));
        reset->ParamByName(QStringLiteral("ASHOPID")).SetValue(IdValue(AShopId));
        reset->ParamByName(QStringLiteral("AREMAININI")).SetValue(flag(ARemainIni));
        reset->ParamByName(QStringLiteral("AREMAINDRAFT")).SetValue(flag(AReaminDraft));
        reset->ParamByName(QStringLiteral("AREMAINORDERBILL")).SetValue(flag(ARemainOrderBill));
        RaiseProcedureText(*reset, QStringLiteral("ERRORTEXT"));
        const auto check = NewDataSet(QStringLiteral("P_CHECKGOODS_AFTERINI"));
        RaiseProcedureText(*check, QStringLiteral("AMESSAGE"));
    });
    AnnounceChanged(QStringLiteral("Partner"));
    AnnounceChanged(QStringLiteral("MaterialFlowCompany"));
}

ROBinary TqzSystemService::GetMonthBalanceHistoryData(qint64 AShopId)
{
    return ReadDataSet(QStringLiteral("MONTHBALANCEHISTORY"), [&](TDADataset &ds) {
        ds.Where().AddCondition(QStringLiteral("SHOPID"), Op::Equal, IdValue(AShopId));
    });
}

void TqzSystemService::MonthBalance(const QString &AName, RODateTime AEndDate, const QString &ARemark, qint64 AShopId)
{
    RequirePermit(qzGuardedActions::MonthBalance);
    RequireSoleSession(QStringLiteral("系统检查到有其它客户端程序正在操作本账套，不能进行月结操作!"));
    RunBooksWork([&] {
        RunCommand(QStringLiteral("P_MONTHBALANCE"), {{QStringLiteral("AENDDATE"), AEndDate.toDateTime()},
                                                      {QStringLiteral("ASHOPID"), IdValue(AShopId)},
                                                      {QStringLiteral("ANAME"), AName},
                                                      {QStringLiteral("AREMARK"), ARemark}});
    });
}

ROBinary TqzSystemService::GetAccountHistoryData(const QString &AAcountCode, qint64 AShopId)
{
    return ReadDataSet(QStringLiteral("ACCOUNTHISTORY"), [&](TDADataset &ds) {
        ds.ParamByName(QStringLiteral("AACCOUNTCODE")).SetValue(AAcountCode);
        ds.ParamByName(QStringLiteral("ASHOPID")).SetValue(IdValue(AShopId));
    });
}

void TqzSystemService::UnMonthBalance(qint64 AHistoryId, qint64 AShopId)
{
    RequirePermit(qzGuardedActions::UnMonthBalance);
    RequireSoleSession(QStringLiteral("系统检查到有其它客户端程序正在操作本账套，不能进行反月结操作"));
    RunBooksWork([&] {
        RunCommand(QStringLiteral("P_UNMONTHBALANCE"),
                   {{QStringLiteral("AHISTORYID"), IdValue(AHistoryId)}, {QStringLiteral("ASHOPID"), IdValue(AShopId)}});
    });
}

void TqzSystemService::YearBalance(bool ARemainDraft, bool AREMAINORDERBILL, bool AREMAINPROMOTIONRULES,
                                   bool AREMAINPRICEBILL)
{
    RequirePermit(qzGuardedActions::YearBalance);
    // The closing holds its profile to the end: nobody else is on it, and
    // nobody logs in until it is over, so no one commits beside it and
    // its backup holds everything the profile held before.
    const QString connection = SessionObject()->ConnectionName();
    if (!SessionObjectList().HoldProfile(connection, SessionObject()->SessionGUID()))
        throw EqzError(kReopenRefusal);
    bool release = true;
    const auto held = qScopeGuard([&] {
        if (release)
            SessionObjectList().ReleaseProfile(connection);
    });
    const qint64 shop = SessionObject()->GetShopId();
    {
        // A retail sale left unposted would lose its stock and money in the
        // closing: none may be open, and nothing is backed up before.
        TIBCQuery open(Connection());
        open.SetSQL(QStringLiteral("SELECT 1 FROM BILL WHERE BILLTYPE_ID = 1670 AND BILLSTATUS = 0 AND SRCSHOP_ID = :SHOP"));
        open.ParamByName(QStringLiteral("SHOP")).SetAsLargeInt(shop);
        open.Open();
        if (!open.Eof())
            throw EqzError(QStringLiteral("系统检查到有未审核的零售单，不能进行年结存操作！"));
    }
    // The profile manager names the file and puts it in the backup folder;
    // a backup that fails is what the caller hears, and nothing is closed.
    // Once the file is on the disk the closing runs with the database's
    // writes unforced (TqzProfileManager::BeginUnforcedWork): it rewrites
    // most pages of the year's tables, and waiting for each write was most
    // of its time. They are forced again, and the file synced, whether it
    // commits or rolls back, before anybody else works on the profile; a
    // server that stops in between has the backup put back at its next
    // start. The backup no longer runs beside the closing: beside a
    // closing whose writes are forced it took two to three times as long
    // as alone, and the closing with them, while the closing after it,
    // unforced, costs about half what the backup does.
    QElapsedTimer timer;
    timer.start();
    auto *manager = dynamic_cast<TqzProfileManager *>(ServerObject().GetProfileManager());
    bool unforced = false;
    if (!manager) {
        ServerObject().BackupProfile(connection, false, QString());
    } else {
        const QString file = manager->BackupProfileFile(connection, false, QString());
        try {
            unforced = manager->BeginUnforcedWork(connection, file);
        } catch (const std::exception &e) {
            // The closing runs as profiles always write, every write forced.
            qCWarning(lcPeriods, "%s", qUtf8Printable(QStringLiteral("年结存不能关闭账套“%1”的同步写入：%2")
                                                          .arg(connection, ExceptionText(e))));
        }
    }
    const qint64 backedUp = timer.elapsed();
    const auto forceAgain = [&] {
        if (!unforced)
            return;
        try {
            manager->EndUnforcedWork(connection);
        } catch (const std::exception &e) {
            // The profile stays held until the server stops; its next start
            // puts the backup back.
            release = false;
            qCWarning(lcPeriods, "%s", qUtf8Printable(ExceptionText(e)));
            throw EqzError(QStringLiteral("年结存没有正常结束，账套数据库不能确认已写入磁盘。"
                                          "请重新启动服务器，账套将恢复为年结存前的备份。"));
        }
    };
    qint64 closed = 0;
    try {
        RunBooksWork([&] {
            const auto close = NewDataSet(QStringLiteral("P_YEARBALANCE"));
            close->ParamByName(QStringLiteral("AREMAINDRAFT")).SetValue(flag(ARemainDraft));
            close->ParamByName(QStringLiteral("AREMAINORDERBILL")).SetValue(flag(AREMAINORDERBILL));
            close->ParamByName(QStringLiteral("AREMAINPROMOTIONRULES")).SetValue(flag(AREMAINPROMOTIONRULES));
            close->ParamByName(QStringLiteral("AREMAINPRICEBILL")).SetValue(flag(AREMAINPRICEBILL));
            close->ParamByName(QStringLiteral("ASHOPID")).SetValue(IdValue(shop));
            RaiseProcedureText(*close, QStringLiteral("ERRORTEXT"));
            const auto check = NewDataSet(QStringLiteral("P_CHECKGOODS_AFTERINI"));
            RaiseProcedureText(*check, QStringLiteral("AMESSAGE"));
            closed = timer.elapsed();
        });
    } catch (...) {
        forceAgain();
        throw;
    }
    const qint64 committed = timer.elapsed();
    forceAgain();
    qCInfo(lcPeriods, "Year closing of %s: backed up after %lld ms, closed after %lld ms, committed after %lld ms, "
                      "writes forced again after %lld ms%s",
           qUtf8Printable(connection), backedUp, closed, committed, qint64(timer.elapsed()),
           unforced ? "" : " (every write forced)");
}
