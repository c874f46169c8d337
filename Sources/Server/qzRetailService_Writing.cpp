// What the retail service writes: new, saved and posted retail bills, their
// codes, the clearing of hung-up sales, and the online terminals.
//
// Locks are taken in the one order of the server: saving (sltSaveBill),
// then retail posting (sltRetailPost). A save that posts takes the posting
// lock inside its transaction once its deltas are applied, and keeps both
// until the transaction has ended: every failure, the lock's time-out
// included, rolls the deltas back with the posting before the locks are
// released. A retail posting takes the save lock too, so a save and a
// posting of one bill never run at once. No message follows a retail
// posting: the sale has no partner to announce.

#include "qzRetailService_Impl.h"

#include "qzBillRows.h"
#include "qzExceptions.h"
#include "qzGuardedActions.h"
#include "qzIdValue.h"
#include "qzServerLocks.h"
#include "qzServerMessageBroker.h"
#include "qzServerOnlinePos.h"
#include "qzSessions.h"
#include "qzSrvBaseInfoObjects.h"

#include "DACommand.h"
#include "DADataset.h"
#include "DADelta.h"
#include "DASchema.h"
#include "IBCQuery.h"

#include <QtCore/QScopeGuard>

namespace {
namespace retailwriting {

const QString kBusy = QStringLiteral("系统忙，请稍后再试！");
constexpr int kLockWaitMs = 5000;

// The deltas of a retail bill, in the order they are applied: the head
// before the rows that name it.
const QStringList kBillDeltas = {QStringLiteral("Bill"), QStringLiteral("BillDetail"),
                                 QStringLiteral("BillPayment"), QStringLiteral("RETAILPAYMENT"),
                                 QStringLiteral("SequenceDetail")};

// The hung-up retail sales of a terminal from the last 30 days.
const QString kHungUpBills = QStringLiteral("SELECT ID_ FROM BILL WHERE CD_ >= CURRENT_TIMESTAMP - 30 "
                                            "AND BILLTYPE_ID = 1670 AND BILLSTATUS = 3 AND POSID = :POSID");

void copyEntry(const TqzOnlinePos &from, TqzOnlinePos &to)
{
    to.SetPosId(from.PosId());
    to.SetUserId(from.UserId());
    to.SetUserCode(from.UserCode());
    to.SetUserName(from.UserName());
    to.SetSessionId(from.SessionId());
}

} // namespace retailwriting
} // namespace

namespace rw = retailwriting;

ROBinary TqzRetailService::NewRetailBill(qint64 &ABillId, const StringArray *)
{
    // The sale is saved under it: an id the session was given.
    ABillId = IssueId();
    const auto bill = NewDataSet(QStringLiteral("Bill"));
    bill->Where().AddCondition(QStringLiteral("ID_"), TDAWhereOperator::Equal, idValue(ABillId));
    const auto lines = NewDataSet(QStringLiteral("BillDetail"));
    lines->Where().AddCondition(QStringLiteral("ID_"), TDAWhereOperator::Equal, idValue(ABillId));
    const auto payments = NewDataSet(QStringLiteral("BillPayment"));
    payments->Where().AddCondition(QStringLiteral("BILL_ID"), TDAWhereOperator::Equal, idValue(ABillId));
    const auto retailPayment = NewDataSet(QStringLiteral("RETAILPAYMENT"));
    retailPayment->Where().AddCondition(QStringLiteral("BILL_ID"), TDAWhereOperator::Equal, idValue(ABillId));
    const auto serials = NewDataSet(QStringLiteral("SequenceDetail"));
    serials->Where().AddCondition(QStringLiteral("BILLID"), TDAWhereOperator::Equal, idValue(ABillId));
    return StreamDataSets({bill.get(), lines.get(), payments.get(), retailPayment.get(), serials.get()});
}

void TqzRetailService::RefuseOtherAuditor(qint64 auditorId)
{
    if (auditorId != SessionObject()->UserId())
        throw EqzError(QStringLiteral("只能以当前登录的操作员审核零售单！"));
}

void TqzRetailService::SaveRetailBill(qint64 ABillId, const ROBinary &ABillData, bool APostFlag,
                                      const QString &ABillCode, qint64 AAuditorId)
{
    if (APostFlag)
        RefuseOtherAuditor(AAuditorId);
    // Everything is read before anything is written: a damaged stream
    // changes nothing.
    const std::vector<std::unique_ptr<TDADelta>> deltas = ReadDeltas(ABillData, rw::kBillDeltas);
    SaveSale(ABillId, deltas, APostFlag, ABillCode, AAuditorId);
}

void TqzRetailService::PostRetailBill(qint64 ABillId, const QString &ABillCode, qint64 AAuditorId)
{
    RefuseOtherAuditor(AAuditorId);
    // The stored bill is made again by the rules of a sale before it is
    // posted, however it was stored.
    SaveSale(ABillId, {}, true, ABillCode, AAuditorId);
}

void TqzRetailService::SaveSale(qint64 billId, const std::vector<std::unique_ptr<TDADelta>> &deltas, bool post,
                                const QString &billCode, qint64 auditorId)
{
    // Selling is the till's: its sales and returns are saved and posted by
    // a user who may use it.
    RequirePermit(qzGuardedActions::Sell);
    ServerLocks().Lock(sltSaveBill, rw::kBusy, rw::kLockWaitMs);
    const auto releaseSave = qScopeGuard([] { ServerLocks().Unlock(sltSaveBill); });
    // Taken once, by the first attempt that gets to the posting; released
    // after the transaction has ended.
    bool posting = false;
    const auto releasePost = qScopeGuard([&] {
        if (posting)
            ServerLocks().Unlock(sltRetailPost);
    });
    // Under the save lock the status is the one the save works on: a
    // posting of the bill has finished or not begun.
    RunInTransaction([&] {
        WriteSale(billId, deltas, post, billCode);
        // The store house the till sells from, as the user may use it.
        RequireBillStoreHouses(Connection(), SessionObject()->UserId(), billId);
        if (!post)
            return;
        if (!posting) {
            ServerLocks().Lock(sltRetailPost, rw::kBusy, rw::kLockWaitMs);
            posting = true;
        }
        PostInTransaction(billId, billCode, auditorId);
    });
}

void TqzRetailService::PostInTransaction(qint64 billId, const QString &billCode, qint64 auditorId)
{
    // Only retail sales and returns are posted here, and never a sale that
    // is hung up at its terminal: the bill service posts the others with
    // the checks they need.
    TIBCQuery bill(Connection());
    bill.SetSQL(QStringLiteral("SELECT B.BILLSTATUS, UPPER(TRIM(T.CODE_)) FROM BILL B "
                               "LEFT JOIN BILLTYPE T ON T.ID_ = B.BILLTYPE_ID WHERE B.ID_ = :ID"));
    bill.ParamByName(QStringLiteral("ID")).SetAsLargeInt(billId);
    bill.Open();
    if (!bill.Eof()) {
        const QString type = bill.Field(1).AsString();
        if (type != QLatin1String("RETAIL") && type != QLatin1String("RETAILRETURN"))
            throw EqzError(QStringLiteral("指定的单据不是零售单据，不能在零售中审核！"));
        if (bill.Field(0).AsInteger() == 3)
            throw EqzError(QStringLiteral("挂单不能审核，请先取单！"));
    }
    bill.Close();

    TDACommand audit(Connection(), Schema()->CommandByName(QStringLiteral("P_AUDITBILL_EX")));
    audit.ParamByName(QStringLiteral("ABILLID")).SetValue(idValue(billId));
    audit.ParamByName(QStringLiteral("BILLCODE")).SetValue(billCode);
    audit.ParamByName(QStringLiteral("AUDITOR_ID")).SetValue(idValue(auditorId));
    audit.ParamByName(QStringLiteral("IGNOROVERCREDIT")).SetValue(1);
    audit.ParamByName(QStringLiteral("ISREDWORD")).SetValue(0);
    audit.Execute();
    const QString error = audit.ParamByName(QStringLiteral("ERRORTEXT")).Value().toString();
    if (!error.isEmpty())
        throw EqzError(error);

    // The card's score by its class's rule, with the posting.
    TIBCQuery score(Connection());
    score.SetSQL(QStringLiteral("EXECUTE PROCEDURE P_RETAIL_VIPSCORE(:ID, :OPERATOR)"));
    score.ParamByName(QStringLiteral("ID")).SetAsLargeInt(billId);
    score.ParamByName(QStringLiteral("OPERATOR")).SetAsLargeInt(auditorId);
    score.ExecSQL();
}

QString TqzRetailService::GetRetailBillCode(const QString &, qint64 APosId, bool AIsReturn)
{
    // Each code drawn is gone from the terminal's numbering: only its
    // cashier draws them.
    RequireOwnTerminal(Connection(), OnlinePosList(), SessionObject()->UserId(), APosId);
    // The procedure counts in an autonomous transaction of its own, which
    // needs a transaction that may write around it.
    QString code;
    RunInTransaction([&] {
        const auto next = NewDataSet(QStringLiteral("P_NEW_RETAILBILLCODE"));
        next->ParamByName(QStringLiteral("APOSID")).SetValue(idValue(APosId));
        next->ParamByName(QStringLiteral("AISRETURN")).SetValue(AIsReturn ? 1 : 0);
        next->Open();
        code = next->Eof() ? QString() : next->FieldByName(QStringLiteral("ARETAILCODE")).AsString();
    });
    if (code.isEmpty())
        throw EqzError(QStringLiteral("生成零售单号失败！"));
    return code;
}

void TqzRetailService::ClearHangUpBill(qint64 APosId)
{
    // Every row of the cleared bills goes with them, and under the save
    // lock: a cashier picking one of them up either saves first or finds
    // it gone. A hung-up bill is its maker's: the administrator clears the
    // terminal's, any other user his own.
    const qint64 user = SessionObject()->UserId();
    const QString bills = user == 0 ? rw::kHungUpBills : rw::kHungUpBills + QStringLiteral(" AND BILLMAKER_ID = :MAKER");
    ServerLocks().Lock(sltSaveBill, rw::kBusy, rw::kLockWaitMs);
    const auto releaseSave = qScopeGuard([] { ServerLocks().Unlock(sltSaveBill); });
    RunInTransaction([&] {
        const auto remove = [&](const QString &sql) {
            TIBCQuery query(Connection());
            query.SetSQL(sql);
            query.ParamByName(QStringLiteral("POSID")).SetAsLargeInt(APosId);
            if (user != 0)
                query.ParamByName(QStringLiteral("MAKER")).SetAsLargeInt(user);
            query.ExecSQL();
        };
        for (const TqzBillRowTable &t : BillRowTables()) {
            if (QLatin1String(t.table) != QLatin1String("BILL"))
                remove(QStringLiteral("DELETE FROM %1 WHERE %2 IN (%3)")
                           .arg(QLatin1String(t.table), QLatin1String(t.owner), bills));
        }
        remove(QStringLiteral("DELETE FROM BILL WHERE ID_ IN (%1)").arg(bills));
    });
}

void TqzRetailService::ProcessDeltas(QList<TDADelta *> &deltas)
{
    for (const TDADelta *delta : deltas) {
        const TDASchemaDataTable *definition = Schema()->FindDataset(delta->LogicalName());
        if (definition && FindBillRowTableOfTable(definition->TargetTable))
            throw EqzError(QStringLiteral("零售单据只能通过保存零售单保存！"));
    }
    TqzSuperService::ProcessDeltas(deltas);
}

// --- terminals -------------------------------------------------------------------------

QString TqzRetailService::GetOnlinePosList()
{
    return OnlinePosList()->ClientXML();
}

void TqzRetailService::RegisterPos(qint64 APosId)
{
    TqzBaseInfoObjectList *terminals = BaseInfoManager() ? BaseInfoManager()->GetBaseInfoList(bitPos) : nullptr;
    bool configured = false;
    if (terminals) {
        terminals->Lock();
        configured = terminals->Find(APosId) != nullptr;
        terminals->Unlock();
    }
    if (!configured)
        throw EqzError(QStringLiteral("零售配置不正确，指定的POS机不存在！请先配置后再处理零售单据！"));

    TqzSessionObject *session = SessionObject();
    // A terminal another user works at stays his: only the administrator
    // takes it over.
    {
        TqzServerOnlinePosList *list = OnlinePosList();
        list->Lock();
        const auto unlock = qScopeGuard([list] { list->Unlock(); });
        const TqzOnlinePos *holder = list->FindPos(APosId);
        if (holder && holder->UserId() != session->UserId() && session->UserId() != 0)
            throw EqzError(QStringLiteral("该POS机已由“%1”登记使用，不能再登记！").arg(holder->UserName()));
    }
    auto entry = std::make_unique<TqzOnlinePos>();
    entry->SetPosId(APosId);
    entry->SetUserId(session->UserId());
    entry->SetUserCode(session->UserCode());
    entry->SetUserName(session->UserName());
    entry->SetSessionId(session->SessionGUIDText());
    // What is announced is a copy: the list's entry may be replaced by
    // another session at any moment once it is listed.
    TqzOnlinePos announced;
    rw::copyEntry(*entry, announced);
    OnlinePosList()->AddPos(entry, true);
    MessageBroker().BroadcastOnlinePosChanged(ClientID(), &announced, pctEnter);
}

void TqzRetailService::UnregisterPos(qint64 APosId)
{
    // The entry of that terminal, whichever session holds it: a session
    // may hold several terminals.
    TqzServerOnlinePosList *list = OnlinePosList();
    TqzOnlinePos left;
    list->Lock();
    const TqzOnlinePos *entry = list->FindPos(APosId);
    if (entry)
        rw::copyEntry(*entry, left);
    list->Unlock();
    if (!entry)
        return;
    // The registration is its user's: nobody else but the administrator
    // ends it.
    const qint64 user = SessionObject()->UserId();
    if (left.UserId() != user && user != 0)
        throw EqzError(QStringLiteral("该POS机由“%1”登记使用，只有他本人或系统管理员才能注销！").arg(left.UserName()));
    MessageBroker().BroadcastOnlinePosChanged(ClientID(), &left, pctLeave);
    list->RemovePos(APosId);
}

bool TqzRetailService::IsPosRegistered(qint64 APosId, QString &AUserName)
{
    TqzServerOnlinePosList *list = OnlinePosList();
    list->Lock();
    const auto unlock = qScopeGuard([list] { list->Unlock(); });
    const TqzOnlinePos *entry = list->FindPos(APosId);
    if (!entry)
        return false;
    AUserName = entry->UserName();
    return true;
}
