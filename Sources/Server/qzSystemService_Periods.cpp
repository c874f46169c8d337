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
// to it succeeds meanwhile): its backup must hold all that anybody
// committed, and the profile's database is replaced by a new file at its
// end.

#include "qzSystemService_Impl.h"

#include "qzExceptions.h"
#include "qzGuardedActions.h"
#include "qzProfileManager.h"
#include "qzServerObject.h"
#include "qzServerUtils.h"
#include "qzSessions.h"
#include "qzToolObject.h"

#include "DAConnectionManager.h"
#include "DADataset.h"
#include "IBCConnection.h"
#include "IBCField.h"
#include "IBCParam.h"
#include "IBCQuery.h"
#include "IBCTransaction.h"

#include "ExceptionText.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QLoggingCategory>
#include <QtCore/QScopeGuard>

#include <future>
#include <memory>


namespace {

Q_LOGGING_CATEGORY(lcPeriods, "qz.server.periods")

using Op = TDAWhereOperator;

const QString kReopenRefusal = QStringLiteral("系统检查到有其它客户端程序正在操作本账套，不能进行重建操作！");
// The server's window backs up, restores, upgrades, edits or deletes the
// profile.
const QString kServerWorkRefusal = QStringLiteral("服务器正在备份、恢复或维护本账套，不能进行年结存操作！请稍后再试！");

QVariant flag(bool on)
{
    return on ? 1 : 0;
}

// The tables of a year's bills and their rows (those P_DELETEBILLSWITHROWS
// deletes, with the columns that name the bill a row belongs to), whose
// rows a year closing does not restore into the new file of its profile:
// it copies over those that stay. The lines and movements are most of a
// profile and the dearest rows to delete (each is read and written again
// as the back version of its deleted record, then collected); they are
// found from the bills that stay, through their bill id indexes. A table
// added to P_DELETEBILLSWITHROWS belongs here too.
struct BillRows
{
    enum Kind { Bills, ThroughBills, Scanned };
    QString table;
    QStringList billColumns;
    // ThroughBills: one bill column, never null, indexed.
    Kind kind = Scanned;
};

const QList<BillRows> kBillRows = {
    {QStringLiteral("BILL"), {QStringLiteral("ID_")}, BillRows::Bills},
    {QStringLiteral("BILLDETAIL"), {QStringLiteral("BILL_ID")}, BillRows::ThroughBills},
    {QStringLiteral("STOCKIO"), {QStringLiteral("BILL_ID")}, BillRows::ThroughBills},
    {QStringLiteral("CREDENCE"), {QStringLiteral("BILL_ID"), QStringLiteral("RETAILBILL_ID")}},
    {QStringLiteral("BILLASSIGN"), {QStringLiteral("BILLID"), QStringLiteral("REFBILLID")}},
    {QStringLiteral("MATERIALFLOWBILLASSIGN"), {QStringLiteral("BILLID"), QStringLiteral("REFBILLID")}},
    {QStringLiteral("SEQUENCEDETAIL"), {QStringLiteral("BILLID")}},
    {QStringLiteral("BILLPAYMENT"), {QStringLiteral("BILL_ID")}},
    {QStringLiteral("RETAILPAYMENT"), {QStringLiteral("BILL_ID")}},
    {QStringLiteral("BILLEXTRA"), {QStringLiteral("BILL_ID")}},
    {QStringLiteral("ATTACHMENT"), {QStringLiteral("BILLID")}},
};

QString skippedTables()
{
    QStringList tables;
    for (const BillRows &rows : kBillRows)
        tables << rows.table;
    return tables.join(u'|');
}

const QString kProfileInUse = QStringLiteral("账套数据库正被其他程序使用，不能进行年结存操作！");

void copyValue(const TIBCField &from, TIBCParam &to)
{
    if (from.IsNull()) {
        to.Clear();
        return;
    }
    switch (from.DataType()) {
    case TIBCFieldType::Numeric: to.SetAsDecimal(from.AsDecimal()); break;
    case TIBCFieldType::Memo: to.SetAsMemo(from.AsString()); break;
    case TIBCFieldType::Blob: to.SetAsBlob(from.AsBytes()); break;
    default: to.SetValue(from.Value()); break;
    }
}

// The bills a year closing deletes: the shop's, except the state and the
// types its flags keep (P_KEPTBILLKINDS, read once), as a condition on the
// bill B with its values bound.
struct GoingBills
{
    GoingBills(TIBCConnection &connection, qint64 shop, bool remainDraft, bool remainOrderBill,
               bool remainPriceBill)
        : shop(shop)
    {
        TIBCQuery kinds(connection);
        kinds.SetTransaction(&connection.ReadTransaction());
        kinds.SetSQL(QStringLiteral("SELECT KEPTSTATUS, KEPTORDER1, KEPTORDER2, KEPTPRICE1, KEPTPRICE2 "
                                    "FROM P_KEPTBILLKINDS(:DRAFT, :ORDERBILL, :PRICEBILL)"));
        kinds.ParamByName(QStringLiteral("DRAFT")).SetAsInteger(flag(remainDraft).toInt());
        kinds.ParamByName(QStringLiteral("ORDERBILL")).SetAsInteger(flag(remainOrderBill).toInt());
        kinds.ParamByName(QStringLiteral("PRICEBILL")).SetAsInteger(flag(remainPriceBill).toInt());
        kinds.Open();
        for (int i = 0; i < 5; ++i)
            kept[i] = kinds.Field(i).AsLargeInt();
    }

    // The condition on the bill of that alias.
    static QString Condition(const QString &bill = QStringLiteral("B"))
    {
        return QStringLiteral("(%1.SRCSHOP_ID = :SHOP AND %1.BILLSTATUS <> :KEPTSTATUS "
                              "AND %1.BILLTYPE_ID NOT IN (:KEPT1, :KEPT2, :KEPT3, :KEPT4))")
            .arg(bill);
    }

    void Bind(TIBCQuery &query) const
    {
        query.ParamByName(QStringLiteral("SHOP")).SetAsLargeInt(shop);
        query.ParamByName(QStringLiteral("KEPTSTATUS")).SetAsLargeInt(kept[0]);
        for (int i = 1; i < 5; ++i)
            query.ParamByName(QStringLiteral("KEPT%1").arg(i)).SetAsLargeInt(kept[i]);
    }

    qint64 shop;
    qint64 kept[5] = {};
};

// Copies the rows of a table that do not belong to a bill the year
// closing deletes from the profile's database into the new file, in the
// target's open transaction. Answers how many. Through the bills, the
// bills lead (an outer join keeps them first) and a bill that goes costs
// no look-up of its rows; rows that name no bill at all are not among
// them (the bill column of those tables is never null, and rows go with
// their bills).
qint64 copyKeptRows(TIBCConnection &source, TIBCConnection &target, const BillRows &rows, const GoingBills &going)
{
    const QStringList columns = TqzServerDBUtils::WritableColumns(target, rows.table);
    QStringList selected, params, billColumns;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        selected << QStringLiteral("X.\"%1\"").arg(columns[i]);
        params << QStringLiteral(":P%1").arg(i);
    }
    for (const QString &column : rows.billColumns)
        billColumns << QStringLiteral("X.") + column;
    TIBCQuery read(source);
    read.SetTransaction(&source.ReadTransaction());
    if (rows.kind == BillRows::Bills)
        read.SetSQL(QStringLiteral("SELECT 1, %1 FROM BILL X WHERE %2 IS NOT TRUE")
                        .arg(selected.join(QStringLiteral(", ")), GoingBills::Condition(QStringLiteral("X"))));
    else if (rows.kind == BillRows::ThroughBills)
        read.SetSQL(QStringLiteral("SELECT %1, %2 FROM BILL B LEFT JOIN %3 X ON %1 = B.ID_ WHERE %4 IS NOT TRUE")
                        .arg(billColumns.first(), selected.join(QStringLiteral(", ")), rows.table,
                             GoingBills::Condition()));
    else
        read.SetSQL(QStringLiteral("SELECT 1, %1 FROM %2 X WHERE NOT EXISTS (SELECT 1 FROM BILL B "
                                   "WHERE B.ID_ IN (%3) AND %4)")
                        .arg(selected.join(QStringLiteral(", ")), rows.table, billColumns.join(QStringLiteral(", ")),
                             GoingBills::Condition()));
    going.Bind(read);
    TIBCQuery write(target);
    write.SetSQL(QStringLiteral("INSERT INTO %1 (\"%2\") VALUES (%3)")
                     .arg(rows.table, columns.join(QStringLiteral("\", \"")), params.join(QStringLiteral(", "))));
    qint64 copied = 0;
    for (read.Open(); !read.Eof(); read.Next()) {
        if (read.Field(0).IsNull())
            continue; // a bill that stays without rows here
        for (int i = 0; i < int(columns.size()); ++i)
            copyValue(read.Field(i + 1), write.Param(i));
        write.ExecSQL();
        ++copied;
    }
    read.Close();
    return copied;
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
    const auto held = qScopeGuard([&] { SessionObjectList().ReleaseProfile(connection); });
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
    const auto closeYear = [&](TIBCConnection &on, bool withLines) {
        const auto close = NewDataSet(on, QStringLiteral("P_YEARBALANCE"));
        close->ParamByName(QStringLiteral("AREMAINDRAFT")).SetValue(flag(ARemainDraft));
        close->ParamByName(QStringLiteral("AREMAINORDERBILL")).SetValue(flag(AREMAINORDERBILL));
        close->ParamByName(QStringLiteral("AREMAINPROMOTIONRULES")).SetValue(flag(AREMAINPROMOTIONRULES));
        close->ParamByName(QStringLiteral("AREMAINPRICEBILL")).SetValue(flag(AREMAINPRICEBILL));
        close->ParamByName(QStringLiteral("ASHOPID")).SetValue(IdValue(shop));
        close->ParamByName(QStringLiteral("AWITHLINES")).SetValue(flag(withLines));
        RaiseProcedureText(*close, QStringLiteral("ERRORTEXT"));
        const auto check = NewDataSet(on, QStringLiteral("P_CHECKGOODS_AFTERINI"));
        RaiseProcedureText(*check, QStringLiteral("AMESSAGE"));
    };
    // The profile manager names the backup and puts it in the backup
    // folder; a backup that fails is what the caller hears, and nothing is
    // closed. A database on a Firebird server is closed in place, in one
    // transaction.
    auto *manager = dynamic_cast<TqzProfileManager *>(ServerObject().GetProfileManager());
    if (!manager) {
        ServerObject().BackupProfile(connection, false, QString());
        RunBooksWork([&] { closeYear(Connection(), true); });
        return;
    }
    // A database file of this machine is written anew: the new file takes
    // the place of the database at the end, so nothing but this closing
    // may have it open, and the call's own connection goes first.
    ReleaseConnection();
    manager->RequireSoleUse(connection, kProfileInUse);
    // The new file is made from a backup of its own without the year's
    // lines and movements, beside the closing's full backup: both only
    // read the database, and the profile is held. Until the new file
    // replaces the database, the database is as it was: a failure (or a
    // server that stops) loses the new file and nothing else.
    QElapsedTimer timer;
    timer.start();
    auto rewriting = std::async(std::launch::async, [&] {
        return manager->BeginRewrite(connection, skippedTables());
    });
    qint64 backedUp = 0;
    try {
        manager->BackupProfileFile(connection, false, QString());
        backedUp = timer.elapsed();
    } catch (...) {
        try {
            TqzProfileManager::DropRewrite(rewriting.get());
        } catch (const std::exception &e) {
            qCWarning(lcPeriods, "%s", qUtf8Printable(ExceptionText(e)));
        }
        throw;
    }
    const QString file = rewriting.get();
    if (file.isEmpty()) {
        RunBooksWork([&] { closeYear(Connection(), true); });
        return;
    }
    bool replaced = false;
    const auto dropped = qScopeGuard([&] {
        if (!replaced)
            TqzProfileManager::DropRewrite(file);
    });
    const qint64 restored = timer.elapsed();
    // The lines and movements of the bills that stay copied over; the
    // closing's accounting and the bills' deletion done in the new file,
    // its writes unforced.
    qint64 kept = 0, copied = 0, closed = 0;
    {
        TIBCConnection target;
        target.SetDatabase(file);
        target.SetUsername(QStringLiteral("SYSDBA"));
        target.SetPassword(TqzToolObject::AdminPassword());
        target.Connect();
        RunBooksWork(target, [&] {
            const auto source = ServerObject().ConnectionManager()->NewConnection(connection);
            const GoingBills going(*source, shop, ARemainDraft, AREMAINORDERBILL, AREMAINPRICEBILL);
            for (const BillRows &rows : kBillRows)
                kept += copyKeptRows(*source, target, rows, going);
            source->Disconnect();
            copied = timer.elapsed();
            closeYear(target, false);
            closed = timer.elapsed();
        });
        target.Disconnect();
    }
    manager->CommitRewrite(connection, file, kProfileInUse);
    replaced = true;
    qCInfo(lcPeriods, "Year closing of %s: backed up after %lld ms, the new file without the year's bills made after %lld ms, "
                      "%lld rows of the bills that stay copied after %lld ms, closed after %lld ms, the new file in "
                      "place after %lld ms",
           qUtf8Printable(connection), backedUp, restored, kept, copied, closed, qint64(timer.elapsed()));
}
