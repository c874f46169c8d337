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

#include "DAConnectionManager.h"
#include "DADataset.h"
#include "IBCConnection.h"
#include "IBCQuery.h"
#include "IBCTransaction.h"

#include "ExceptionText.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QLoggingCategory>
#include <QtCore/QScopeGuard>
#include <QtCore/QThread>

#include <algorithm>
#include <future>
#include <memory>
#include <vector>


namespace {

Q_LOGGING_CATEGORY(lcPeriods, "qz.server.periods")

using Op = TDAWhereOperator;

const QString kReopenRefusal = QStringLiteral("系统检查到有其它客户端程序正在操作本账套，不能进行重建操作！");
// The server's window backs up, restores, upgrades, edits or deletes the
// profile.
const QString kServerWorkRefusal = QStringLiteral("服务器正在备份、恢复或维护本账套，不能进行年结存操作！请稍后再试！");

const QString kClosingNotSure = QStringLiteral("年结存没有正常结束，账套数据库不能确认已写入磁盘。"
                                                "请重新启动服务器，账套将恢复为年结存前的备份。");

QVariant flag(bool on)
{
    return on ? 1 : 0;
}

// The movements and lines of the bills a year closing deletes
// (P_DELETEBILLLINES), deleted over several connections of the profile at
// once, a range of bill ids each, while the closing's own transaction
// does the rest: most of a closing is the engine writing the back version
// of each line it deletes, and that work spreads over the processors.
// Each connection keeps its transaction open until the closing commits
// them all, or rolls them back when it does not (at the latest when the
// object goes).
class TLineDeletes
{
public:
    struct Flags
    {
        qint64 shop;
        bool remainDraft, remainOrderBill, remainPriceBill;
    };

    // Starts the deletes on `count` new connections of the definition,
    // over the ids of the bills of the shop from `first` to `last`.
    TLineDeletes(TDAConnectionManager &connections, const QString &definition, const Flags &flags, qint64 first,
                 qint64 last, int count)
    {
        const qint64 span = (last - first) / count + 1;
        for (qint64 from = first; from <= last; from += span) {
            auto part = std::make_unique<Part>();
            part->connection = connections.NewConnection(definition);
            part->transaction = std::make_unique<TIBCTransaction>(*part->connection);
            part->transaction->SetIsolationLevel(TIBCTransaction::ilSnapshot);
            const qint64 to = std::min(last, from + span - 1);
            part->first = from;
            part->last = to;
            Part *p = part.get();
            part->deleted = std::async(std::launch::async, [p, flags, from, to] {
                p->transaction->StartTransaction();
                TIBCQuery lines(*p->connection);
                lines.SetTransaction(p->transaction.get());
                lines.SetSQL(QStringLiteral("EXECUTE PROCEDURE P_DELETEBILLLINES(:SHOP, :DRAFT, :ORDERBILL, "
                                            ":PRICEBILL, :FIRSTID, :LASTID)"));
                lines.ParamByName(QStringLiteral("SHOP")).SetAsLargeInt(flags.shop);
                lines.ParamByName(QStringLiteral("DRAFT")).SetAsInteger(flags.remainDraft ? 1 : 0);
                lines.ParamByName(QStringLiteral("ORDERBILL")).SetAsInteger(flags.remainOrderBill ? 1 : 0);
                lines.ParamByName(QStringLiteral("PRICEBILL")).SetAsInteger(flags.remainPriceBill ? 1 : 0);
                lines.ParamByName(QStringLiteral("FIRSTID")).SetAsLargeInt(from);
                lines.ParamByName(QStringLiteral("LASTID")).SetAsLargeInt(to);
                lines.ExecSQL();
            });
            m_parts.push_back(std::move(part));
        }
    }

    ~TLineDeletes() { RollBack(); }

    int Count() const { return int(m_parts.size()); }

    // Waits until every range is deleted; raises the first failure.
    void Wait()
    {
        std::exception_ptr failure;
        for (const auto &part : m_parts) {
            if (part->deleted.valid()) {
                try {
                    part->deleted.get();
                } catch (...) {
                    part->failure = std::current_exception();
                }
            }
            if (part->failure && !failure)
                failure = part->failure;
        }
        if (failure)
            std::rethrow_exception(failure);
    }

    void Commit()
    {
        Wait();
        for (const auto &part : m_parts)
            part->transaction->Commit();
    }

    // After the commits: reads what the closing deleted, each range on its
    // connection and the bills and credences on one more, all at once, so
    // that the engine collects the garbage of the deleted rows now rather
    // than in the first report that meets them; then closes the
    // connections. A failure here costs the closing nothing and is logged.
    void CollectGarbage(TDAConnectionManager &connections, const QString &definition) noexcept
    {
        // Statements with :FIRSTID and :LASTID when from <= to.
        const auto read = [](TIBCConnection &connection, const QStringList &statements, qint64 from, qint64 to) {
            try {
                TIBCTransaction transaction(connection);
                transaction.SetReadOnly(true);
                transaction.StartTransaction();
                for (const QString &sql : statements) {
                    TIBCQuery q(connection);
                    q.SetTransaction(&transaction);
                    q.SetSQL(sql);
                    if (from <= to) {
                        q.ParamByName(QStringLiteral("FIRSTID")).SetAsLargeInt(from);
                        q.ParamByName(QStringLiteral("LASTID")).SetAsLargeInt(to);
                    }
                    q.Open();
                }
                transaction.Commit();
            } catch (const std::exception &e) {
                qCWarning(lcPeriods, "%s", qUtf8Printable(ExceptionText(e)));
            }
        };
        std::vector<std::future<void>> reads;
        for (const auto &part : m_parts)
            reads.push_back(std::async(std::launch::async, [&read, p = part.get()] {
                read(*p->connection,
                     {QStringLiteral("SELECT COUNT(*) FROM BILLDETAIL WHERE BILL_ID BETWEEN :FIRSTID AND :LASTID"),
                      QStringLiteral("SELECT COUNT(*) FROM STOCKIO WHERE BILL_ID BETWEEN :FIRSTID AND :LASTID")},
                     p->first, p->last);
            }));
        reads.push_back(std::async(std::launch::async, [&] {
            try {
                const auto connection = connections.NewConnection(definition);
                read(*connection, {QStringLiteral("SELECT COUNT(*) FROM BILL"), QStringLiteral("SELECT COUNT(*) FROM CREDENCE")},
                     1, 0);
            } catch (const std::exception &e) {
                qCWarning(lcPeriods, "%s", qUtf8Printable(ExceptionText(e)));
            }
        }));
        for (auto &r : reads)
            r.wait();
        closeAll();
    }

    void RollBack() noexcept
    {
        for (const auto &part : m_parts) {
            try {
                if (part->deleted.valid())
                    part->deleted.wait();
                if (part->transaction->Active())
                    part->transaction->Rollback();
            } catch (const std::exception &e) {
                // Closing the connection rolls back what is left.
                qCWarning(lcPeriods, "%s", qUtf8Printable(ExceptionText(e)));
            }
        }
        closeAll();
    }

private:
    struct Part
    {
        std::unique_ptr<TIBCConnection> connection;
        std::unique_ptr<TIBCTransaction> transaction;
        std::future<void> deleted;
        std::exception_ptr failure;
        qint64 first = 0, last = 0;
    };

    void closeAll() noexcept
    {
        std::vector<std::future<void>> closed;
        for (const auto &part : m_parts)
            closed.push_back(std::async(std::launch::async, [p = part.get()] {
                try {
                    p->connection->Disconnect();
                } catch (const std::exception &e) {
                    qCWarning(lcPeriods, "%s", qUtf8Printable(ExceptionText(e)));
                }
            }));
        for (auto &c : closed)
            c.wait();
        m_parts.clear();
    }

    std::vector<std::unique_ptr<Part>> m_parts;
};

// How many connections delete the lines of a closing beside its own: half
// the processors, at most four, leaving the rest to the closing's own
// transaction and to the other profiles.
int lineDeleteConnections()
{
    return std::clamp(QThread::idealThreadCount() / 2, 1, 4);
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
    TqzSessionObjectList::THoldRefusal refusal{};
    if (!SessionObjectList().HoldProfile(connection, SessionObject()->SessionGUID(), &refusal))
        throw EqzError(refusal == TqzSessionObjectList::THoldRefusal::ServerWork ? kServerWorkRefusal
                                                                                  : kReopenRefusal);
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
            throw EqzError(kClosingNotSure);
        }
    };
    // With the backup and its mark in place the lines go over several
    // connections, each in a transaction of its own, committed after the
    // closing's: a failure before then rolls them all back, and one
    // between the commits is a closing the backup puts right, as when the
    // server stops.
    std::unique_ptr<TLineDeletes> lines;
    qint64 closed = 0;
    try {
        if (unforced) {
            TIBCQuery going(Connection());
            going.SetSQL(QStringLiteral("SELECT MIN(ID_), MAX(ID_) FROM BILL WHERE SRCSHOP_ID = :SHOP"));
            going.ParamByName(QStringLiteral("SHOP")).SetAsLargeInt(shop);
            going.Open();
            if (!going.Eof() && !going.Field(0).IsNull())
                lines = std::make_unique<TLineDeletes>(
                    *ServerObject().ConnectionManager(), connection,
                    TLineDeletes::Flags{shop, ARemainDraft, AREMAINORDERBILL, AREMAINPRICEBILL},
                    going.Field(0).AsLargeInt(), going.Field(1).AsLargeInt(), lineDeleteConnections());
        }
        RunBooksWork([&] {
            const auto close = NewDataSet(QStringLiteral("P_YEARBALANCE"));
            close->ParamByName(QStringLiteral("AREMAINDRAFT")).SetValue(flag(ARemainDraft));
            close->ParamByName(QStringLiteral("AREMAINORDERBILL")).SetValue(flag(AREMAINORDERBILL));
            close->ParamByName(QStringLiteral("AREMAINPROMOTIONRULES")).SetValue(flag(AREMAINPROMOTIONRULES));
            close->ParamByName(QStringLiteral("AREMAINPRICEBILL")).SetValue(flag(AREMAINPRICEBILL));
            close->ParamByName(QStringLiteral("ASHOPID")).SetValue(IdValue(shop));
            close->ParamByName(QStringLiteral("AWITHLINES")).SetValue(flag(!lines));
            RaiseProcedureText(*close, QStringLiteral("ERRORTEXT"));
            const auto check = NewDataSet(QStringLiteral("P_CHECKGOODS_AFTERINI"));
            RaiseProcedureText(*check, QStringLiteral("AMESSAGE"));
            if (lines)
                lines->Wait();
            closed = timer.elapsed();
        });
    } catch (...) {
        lines.reset();
        forceAgain();
        throw;
    }
    const int lineConnections = lines ? lines->Count() : 0;
    if (lines) {
        try {
            lines->Commit();
        } catch (const std::exception &e) {
            // The books are closed and some lines are not deleted: the
            // profile stays held, and its mark has the backup put back at
            // the server's next start.
            release = false;
            qCWarning(lcPeriods, "%s", qUtf8Printable(ExceptionText(e)));
            throw EqzError(kClosingNotSure);
        }
    }
    const qint64 committed = timer.elapsed();
    if (lines)
        lines->CollectGarbage(*ServerObject().ConnectionManager(), connection);
    const qint64 collected = timer.elapsed();
    forceAgain();
    qCInfo(lcPeriods, "Year closing of %s: backed up after %lld ms, closed after %lld ms, committed after %lld ms, "
                      "deleted rows collected after %lld ms, writes forced again after %lld ms%s; "
                      "lines deleted over %d more connections",
           qUtf8Printable(connection), backedUp, closed, committed, collected, qint64(timer.elapsed()),
           unforced ? "" : " (every write forced)", lineConnections);
}
