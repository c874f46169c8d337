// Posting bills: the checks before posting (negative stock, serial
// numbers, cost prices), the posting and red word by the profile's
// P_AUDITBILL_EX, the lists of the lines the checks complain about, and
// copying a bill into a new draft.
//
// Locks are always taken in one order: saving, then posting, then bill
// codes (GetBillCode). Posting takes the save lock first, so a save and a
// posting of one bill never run at once, and two postings never write the
// same stock row at once (the second would fail on it with an update
// conflict). The pre-check's lock is never combined with another and is
// taken for the bill's key: a check writes the cost prices of its own
// bill's lines and nothing else, so checks of different bills run side by
// side and two checks of one bill one after the other. A copy takes only
// the code lock inside its own. Every failure rolls the
// transaction back before the locks are released: the guards are made in
// that order.

#include "qzBillService_Impl.h"

#include "qzExceptions.h"
#include "qzGuardedActions.h"
#include "qzServerLocks.h"
#include "qzServerMessageBroker.h"
#include "qzSessions.h"

#include "DACommand.h"
#include "IBCConnection.h"
#include "IBCQuery.h"
#include "IBCTransaction.h"

#include <QtCore/QScopeGuard>

#include <optional>

namespace {

using Op = TDAWhereOperator;

const QString kPostLockMessage = QStringLiteral("服务器正在处理其它客户端的审核操作，请稍后再试！");
const QString kPrepareLockMessage = QStringLiteral("预审核单据失败，可能其它用户正在操作，请稍后再试！");
const QString kCopyLockMessage = QStringLiteral("其它用户正在拷贝单据，请稍后再试！");
constexpr int kPostingLockWaitMs = 5000;

bool listed(const QString &code, std::initializer_list<const char *> list)
{
    for (const char *item : list) {
        if (code.compare(QLatin1String(item), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool is(const QString &code, const char *type)
{
    return code.compare(QLatin1String(type), Qt::CaseInsensitive) == 0;
}

// Types whose posting checks nothing before it.
bool withoutChecks(const QString &code)
{
    return listed(code, {"SaleOrder", "PurchaseOrder", "CashFee", "CommonFee", "OtherIncome", "EquipmentBuy",
                         "EquipmentSale", "EquipmentDepreciation", "ShiftMoney", "AccountCredence", "Pay",
                         "RECEIVE", "ShareFeeIncrease", "ShareFeeDecrease", "RecieveIncrease", "RecieveDecrease",
                         "PayIncrease", "PayDecrease", "IncreaseMoney", "DecreaseMoney", "PurchasePrice",
                         "SalePrice", "PurchasePriceProtect", "SalePriceProtect"});
}

// Types red-worded in place, without a copy.
bool redWordedInPlace(const QString &code)
{
    return listed(code, {"PurchasePrice", "PurchaseOrder", "SalePrice", "SaleOrder"});
}

// Incoming lines of these types are goods coming back: they cost what
// they cost when they left, not their price.
bool incomingReturn(const QString &code)
{
    return listed(code, {"SaleReturn", "OverFlow", "RETAILRETURN", "SALEANDRETURN", "REPAIRIN",
                         "ANGENCYOUTRETURN", "ProduceOutReturn"});
}

bool withoutCostRewriting(const QString &code)
{
    return listed(code, {"AngencyInChangePrice", "AngencyOutChangePrice", "AngencyInConfirm",
                         "PurchasePriceProtect", "SalePriceProtect"});
}

bool mayLackCostPrices(const QString &code)
{
    return listed(code, {"CostChange", "AngencyInConfirm", "AngencyOutConfirm"});
}

bool listedBothWays(const QString &code)
{
    return listed(code, {"SaleReturn", "SaleAndReturn", "OverFlow", "COSTCHANGE", "StockCheck", "MoveGoods",
                         "REPAIRIN", "ProduceOutReturn"});
}

} // namespace

// --- PostBill -----------------------------------------------------------------------------

void TqzBillService::PostBill(const BillPostInfo *BillPostInfo_)
{
    if (!BillPostInfo_)
        throw EqzError(QStringLiteral("没有指定审核的单据！"));
    const BillPostInfo &info = *BillPostInfo_;
    // The auditor is whoever is logged in; the red-word copy names him too.
    if (info.UserId != SessionUserId())
        throw EqzError(QStringLiteral("只能以当前登录的操作员审核单据！"));

    // The bill's key of the save lock keeps its saves out; the posting lock
    // keeps every other posting out, so no two postings write one stock row
    // at once. Every posting waits for the posting lock, so it is held only
    // for what writes stock, partners and accounts, and its commit: the
    // bill is read, its code drawn and its red-word copy made before, under
    // the bill's key alone, in the same transaction. It is freed first,
    // then the key; each is free 10 ms after its release, and the posting
    // goes on meanwhile. The notices go out after both are released.
    qint64 partnerId = 0;
    qint64 logisticsId = 0;
    {
        const qint64 billId = info.BillId;
        ServerLocks().Lock(sltSaveBill, billId, kPostLockMessage, kPostingLockWaitMs);
        const auto releaseSave = qScopeGuard([billId] { ServerLocks().Unlock(sltSaveBill, billId); });
        bool posting = false;
        const auto releasePosting = qScopeGuard([&posting] {
            if (posting)
                ServerLocks().Unlock(sltPostBill);
        });
        RunInTransaction([&] {
            if (info.BillDate.toDateTime() < info.PeromidBeginDate.toDateTime())
                throw EqzError(QStringLiteral("单据日期不能小于本期开始日期！"));

            // The bill as it stands under its key, with its type's code.
            TIBCQuery bill(Connection());
            bill.SetSQL(QStringLiteral("SELECT B.CODE_, B.BILLSTATUS, B.PARTNER_ID, B.MATERIALFLOWCOMPANY_ID, T.CODE_, "
                                       "B.BILLTYPE_ID, COALESCE(B.BILLMAKER_ID, -1) "
                                       "FROM BILL B LEFT JOIN BILLTYPE T ON T.ID_ = B.BILLTYPE_ID "
                                       "WHERE B.ID_ = :ID"));
            bill.ParamByName(QStringLiteral("ID")).SetAsLargeInt(info.BillId);
            bill.Open();
            if (bill.Eof())
                throw EqzError(QStringLiteral("指定的审核单据不存在！"));
            const QString code = bill.Field(0).AsString();
            const int status = bill.Field(1).AsInteger();
            partnerId = bill.Field(2).AsLargeInt();
            logisticsId = bill.Field(3).AsLargeInt();
            const QString typeCode = bill.Field(4).AsString();
            const qint64 typeId = bill.Field(5).IsNull() ? -1 : bill.Field(5).AsLargeInt();
            const qint64 maker = bill.Field(6).AsLargeInt();
            bill.Close();
            if (info.IsRedWord && status == 0)
                throw EqzError(QStringLiteral("单据还没有审核，不能红冲！"));
            // A retail sale is posted by the till, which makes it by the
            // price rules and the cashier's permits first.
            if (!info.IsRedWord && (is(typeCode, "RETAIL") || is(typeCode, "RETAILRETURN")))
                throw EqzError(QStringLiteral("零售单只能在零售收银中审核！"));

            // What the user's permits allow: posting (red-wording) bills of
            // the type, and another user's bill; the store houses the
            // posting moves goods in, the prices and discounts he may set.
            RequireBillTypePermit(Connection(), info.UserId, typeId, info.IsRedWord ? ptRed : ptAudit);
            RequireModifyBillOf(Connection(), info.UserId, maker);
            RequireBillStoreHouses(Connection(), info.UserId, info.BillId);
            if (!info.IsRedWord) {
                RequireLinePrices(info.BillId, info.UserId);
                RequireSaleLimits(info.BillId, info.UserId);
            }

            QString newCode;
            if ((info.NewBillNumberAfterPost && !info.IsRedWord) || code.isEmpty())
                newCode = GetBillCode(info.BillId);

            // The repair bill's own rules (a stopped task, the dispatched
            // repair man) hold for a posting that skipped the pre-check.
            if (is(typeCode, "DoRepair"))
                RefuseByCheck("P_CHECKDOREPAIRBILL", "ERRORTEXT",
                              {{"AISREDWORD", info.IsRedWord ? 1 : 0}, {"ABILLID", IdValue(info.BillId)}});

            qint64 postedId = info.BillId;
            if (info.IsRedWord && !redWordedInPlace(typeCode)) {
                RedWordCopyBill(info.UserId, info.RedWordBillId, info.BillId);
                postedId = info.RedWordBillId;
            }

            // Taken once, kept if the work is repeated after an update
            // conflict, and freed after the commit or the rollback.
            if (!posting) {
                ServerLocks().Lock(sltPostBill, kPostLockMessage, kPostingLockWaitMs);
                posting = true;
            }

            TDACommand audit(Connection(), Schema()->CommandByName(QStringLiteral("P_AUDITBILL_EX")));
            audit.ParamByName(QStringLiteral("ABILLID")).SetValue(IdValue(postedId));
            audit.ParamByName(QStringLiteral("AUDITOR_ID")).SetValue(IdValue(info.UserId));
            audit.ParamByName(QStringLiteral("ISREDWORD")).SetValue(info.IsRedWord ? 1 : 0);
            audit.ParamByName(QStringLiteral("IGNOROVERCREDIT")).SetValue(info.IgnorOverCredit ? 1 : 0);
            audit.ParamByName(QStringLiteral("BILLCODE")).SetValue(newCode);
            audit.Execute();
            const QString error = audit.ParamByName(QStringLiteral("ERRORTEXT")).Value().toString();
            if (!error.isEmpty())
                throw EqzError(error);
        });
    }

    // Every session hears of the partner's and the logistics company's new
    // amounts, the sender's too.
    if (partnerId > 0)
        MessageBroker().NotifyPartnerChanged(ClientID(), partnerId);
    if (logisticsId > 0)
        AnnounceChanged(QStringLiteral("MaterialFlowCompany"));
}

void TqzBillService::RequireIssuedBillId(qint64 id, const QString &making)
{
    if (!SessionObject()->IssuedIds().Contains(id))
        throw EqzError(QStringLiteral("%1的新单据编号%2不是服务器分配的编号！").arg(making, QString::number(id)));
}

void TqzBillService::RequireNewBillId(qint64 id, const QString &making)
{
    RequireIssuedBillId(id, making);
    if (FirstValue(QStringLiteral("SELECT 1 FROM BILL WHERE ID_ = :ID"), id).isValid())
        throw EqzError(QStringLiteral("%1的新单据编号%2已有单据使用！").arg(making, QString::number(id)));
}

void TqzBillService::RedWordCopyBill(qint64 userId, qint64 redWordBillId, qint64 billId)
{
    RequireNewBillId(redWordBillId, QStringLiteral("红冲单据"));
    TIBCQuery source(Connection());
    source.SetSQL(QStringLiteral("SELECT BILLSTATUS, MD_ FROM BILL WHERE ID_ = :ID"));
    source.ParamByName(QStringLiteral("ID")).SetAsLargeInt(billId);
    source.Open();
    if (!source.Eof() && source.Field(0).AsInteger() == 2)
        throw EqzError(QStringLiteral("此单已被红冲！红冲时间 \"%1\" ").arg(source.Field(1).AsString()));
    source.Close();

    TIBCQuery mark(Connection());
    mark.SetSQL(QStringLiteral("update bill set billstatus = :billstatus where id_ = :id"));
    mark.ParamByName(QStringLiteral("billstatus")).SetAsInteger(2);
    mark.ParamByName(QStringLiteral("id")).SetAsLargeInt(billId);
    mark.ExecSQL();

    const auto run = [&](const char *name, std::initializer_list<std::pair<const char *, QVariant>> params) {
        TDACommand command(Connection(), Schema()->CommandByName(QLatin1String(name)));
        for (const auto &[param, value] : params)
            command.ParamByName(QLatin1String(param)).SetValue(value);
        command.Execute();
    };
    run("cmdCopyBill", {{"DESTBILL_ID", IdValue(redWordBillId)}, {"BILL_ID", IdValue(billId)},
                        {"AUDITOR_ID", IdValue(userId)}});
    run("cmdCopyBillDetail", {{"SRCBILL_ID", IdValue(billId)}, {"DESTBILL_ID", IdValue(redWordBillId)}, {"INOUT", -1}});
    run("cmdCopyBillPayment", {{"SRCBILL_ID", IdValue(billId)}, {"DESTBILL_ID", IdValue(redWordBillId)}});
    run("cmdCopySequenceDetail", {{"SRCBILL_ID", IdValue(billId)}, {"DESTBILL_ID", IdValue(redWordBillId)}});
}

// --- PreparePostBill ----------------------------------------------------------------------

std::unique_ptr<AuditedError> TqzBillService::PreparePostBill(qint64 ABillId, bool IsRedWord,
                                                              const QString &ABillTypeCode, bool ACanNegtiveStock,
                                                              bool ATipWhenBelowCostPrice, bool ATipWhenNegativeStock,
                                                              bool AReloadCostPrice)
{
    if (withoutChecks(ABillTypeCode))
        return nullptr;

    qint64 detailId = -1;
    ServerLocks().Lock(sltPreparePostBill, ABillId, kPrepareLockMessage, kPostingLockWaitMs);
    const auto release = qScopeGuard([ABillId] { ServerLocks().Unlock(sltPreparePostBill, ABillId); });
    // The checks read in the connection's read-only transaction, which
    // costs the database nothing; a read-write one is begun at the first
    // cost price written (a commit writes the database's header and its
    // transaction page, and waits for the disk for each, even when nothing
    // was changed). A check that refuses, or has nothing to write, ends
    // without one.
    std::optional<TIBCTransactionGuard> transaction;
    const auto beginWrites = [&] {
        if (!transaction)
            transaction.emplace(Connection());
    };

    std::unique_ptr<AuditedError> answer;
    try {
        PrepareChecks(ABillId, IsRedWord, ABillTypeCode, ACanNegtiveStock, ATipWhenBelowCostPrice,
                      ATipWhenNegativeStock, AReloadCostPrice, detailId, beginWrites);
    } catch (const std::exception &e) {
        answer = std::make_unique<AuditedError>();
        answer->ErrorText = ClientErrorText(e);
        answer->Param1 = QVariant::fromValue<qlonglong>(detailId);
    }
    // The cost prices written are kept whatever the answer; a commit that
    // fails leaves them out and keeps the answer.
    if (transaction) {
        try {
            transaction->Commit();
        } catch (const std::exception &) {
            if (Connection().InTransaction())
                Connection().Rollback();
        }
    }
    return answer;
}

void TqzBillService::PrepareChecks(qint64 billId, bool redWord, const QString &typeCode, bool canNegativeStock,
                                   bool tipBelowCost, bool tipNegativeStock, bool reloadCost, qint64 &detailId,
                                   const std::function<void()> &beginWrites)
{
    // Logistics receipts and payments: only a red word of one that a
    // settlement used is refused.
    if (is(typeCode, "MATERIALFLOWRECEIVE") || is(typeCode, "MATERIALFLOWPAY")) {
        if (redWord && FirstValue(QStringLiteral("SELECT 1 FROM MATERIALFLOWBILLASSIGN WHERE MONEY <> 0 "
                                                 "AND REFBILLID = :ID"),
                                  billId)
                           .isValid())
            throw EqzError(QStringLiteral("此单已被物流结算过，请先红冲结算过此单的物流代收/付款单"));
        return;
    }

    if (is(typeCode, "DoRepair")) {
        RefuseByCheck("P_CHECKDOREPAIRBILL", "ERRORTEXT", {{"AISREDWORD", redWord ? 1 : 0}, {"ABILLID", IdValue(billId)}});
    }

    // Negative stock.
    {
        const auto shortfall = NewDataSet(QStringLiteral("P_NEGATIVESTOCKDETAIL"));
        shortfall->ParamByName(QStringLiteral("ABILLID")).SetValue(IdValue(billId));
        shortfall->ParamByName(QStringLiteral("ISREDWORDING")).SetValue(redWord ? 1 : 0);
        shortfall->Open();
        struct Row
        {
            QVariant type, detail;
            QString error;
        };
        QList<Row> rows;
        for (; !shortfall->Eof(); shortfall->Next()) {
            rows << Row{shortfall->FieldByName(QStringLiteral("ATYPE")).Value(),
                        shortfall->FieldByName(QStringLiteral("DETAILID")).Value(),
                        shortfall->FieldByName(QStringLiteral("ERRORTEXT")).AsString()};
        }
        // One row of nothing but nulls is no row.
        if (rows.size() == 1 && rows[0].type.isNull() && rows[0].detail.isNull() && rows[0].error.isEmpty())
            rows.clear();
        if (!rows.isEmpty()) {
            const auto first = [&](int type) -> const Row * {
                for (const Row &row : rows) {
                    if (!row.type.isNull() && row.type.toInt() == type)
                        return &row;
                }
                return nullptr;
            };
            const Row *never = first(0);
            const Row *message = first(2);
            if (!never && !message && canNegativeStock && !is(typeCode, "COSTCHANGE")) {
                if (tipNegativeStock)
                    throw EqzError(QStringLiteral("TipNegativeStock"));
            } else if (message) {
                throw EqzError(message->error);
            } else {
                const Row &row = never ? *never : rows.first();
                detailId = row.detail.isNull() ? -1 : row.detail.toLongLong();
                throw EqzError(QStringLiteral("NegativeStock"));
            }
        }
    }

    // The lines: serial numbers, and the cost prices of a draft. The
    // serial numbers of every line, and whether the bill is a draft, are
    // asked for with one statement; the walk below meets what it answers
    // line by line, in the order of the lines.
    bool draft = true;
    QHash<qint64, QString> serialRefusals;
    {
        TIBCQuery serials(Connection());
        serials.SetTransaction(&Connection().ReadTransaction());
        serials.SetSQL(QStringLiteral("SELECT D.ID_, (SELECT FIRST 1 C.AMESSAGE FROM P_CHECKSEQUENCECODE(D.ID_, :TYPE) C), "
                                      "COALESCE(B.BILLSTATUS, 0) FROM BILLDETAIL D LEFT JOIN BILL B ON B.ID_ = D.BILL_ID "
                                      "WHERE D.BILL_ID = :ID"));
        serials.ParamByName(QStringLiteral("TYPE")).SetAsString(typeCode);
        serials.ParamByName(QStringLiteral("ID")).SetAsLargeInt(billId);
        for (serials.Open(); !serials.Eof(); serials.Next()) {
            draft = serials.Field(2).AsInteger() == 0;
            const QString refusal = serials.Field(1).AsString();
            if (!refusal.isEmpty())
                serialRefusals.insert(serials.Field(0).AsLargeInt(), refusal);
        }
    }
    const bool fromSource = is(typeCode, "MoveGoods") || is(typeCode, "REPAIRCONVERT") || is(typeCode, "Split");
    const auto lines = NewDataSet(QStringLiteral("BillDetail"));
    lines->Where().AddCondition(QStringLiteral("BILL_ID"), Op::Equal, IdValue(billId));
    int lastInOut = 0;
    for (lines->Open(); !lines->Eof(); lines->Next()) {
        const auto f = [&](const char *name) -> TDAField & { return lines->FieldByName(QLatin1String(name)); };
        const int costEcc = f("COSTECC").AsInteger();
        const qint64 batchId = f("BATCH_ID").AsLargeInt();
        const qint64 baseGoodsId = f("BASEGOODSID").AsLargeInt();
        detailId = f("ID_").AsLargeInt();
        const qint64 storeId = f(fromSource ? "SRCSTOREHOUSE_ID" : "DESTSTOREHOUSE_ID").AsLargeInt();
        lastInOut = f("INOUT").AsInteger();

        if (redWord && is(typeCode, "RepairIn")
            && FirstValue(QStringLiteral("SELECT 1 FROM BILL WHERE BILLSTATUS <> 2 AND BILLTYPE_ID = 1677 "
                                         "AND REFORDERBILL_ID = :ID"),
                          detailId)
                   .isValid())
            throw EqzError(QStringLiteral("此单已生成维修单，请先删除或红冲相关的维修单"));
        if (baseGoodsId <= 0)
            throw EqzError(QStringLiteral("单据明细（%1）没有对应的基本商品，单据数据不完整！").arg(detailId));

        if (const auto refusal = serialRefusals.constFind(detailId); refusal != serialRefusals.constEnd())
            throw EqzError(*refusal);

        // A red word reverses what the lines cost; a bill already posted
        // keeps the costs its posting wrote.
        if (redWord || !draft)
            continue;
        if (lastInOut == 1 && !incomingReturn(typeCode)) {
            if (f("COSTPRICE").AsFloat() == 0) {
                beginWrites();
                TIBCQuery fill(Connection());
                fill.SetSQL(QStringLiteral("Update BillDetail set CostPrice=:CostPrice where ID_ = :ID_"));
                fill.ParamByName(QStringLiteral("CostPrice"))
                    .SetValue(f("DISCRATE").AsFloat() == 100 ? f("PRICE").Value() : f("DISCPRICE").Value());
                fill.ParamByName(QStringLiteral("ID_")).SetAsLargeInt(detailId);
                fill.ExecSQL();
            }
            continue;
        }
        if (!reloadCost)
            continue;
        if ((is(typeCode, "STOCKCHECK") && costEcc != 2) || withoutCostRewriting(typeCode))
            continue;
        const qint64 goodsId = is(typeCode, "REPAIRIN") ? f("REPLACEGOODSID").AsLargeInt() : baseGoodsId;
        beginWrites();
        WriteCost(detailId, goodsId, f("QTY").AsFloat() * f("GOODSRATE").AsFloat(), storeId, costEcc, batchId);
    }
    if (redWord)
        return;

    // Whether any line is without or below its cost price, one statement
    // each: the lists the client asks for afterwards are the datasets below.
    if (!mayLackCostPrices(typeCode)
        && FirstValue(QStringLiteral("SELECT FIRST 1 1 FROM BILLDETAIL A INNER JOIN GOODS G ON G.ID_ = A.GOODS_ID "
                                     "WHERE A.BILL_ID = :ID AND A.COSTPRICE = 0")
                          + (is(typeCode, "REPAIRIN") ? QStringLiteral(" AND A.REPLACEGOODSID > 0") : QString())
                          + (listedBothWays(typeCode) ? QString() : QStringLiteral(" AND A.INOUT = -1")),
                      billId)
               .isValid())
        throw EqzError(QStringLiteral("No CostPrice"));
    if ((is(typeCode, "Sale") || (is(typeCode, "SaleAndReturn") && lastInOut == -1)) && tipBelowCost
        && FirstValue(QStringLiteral("SELECT FIRST 1 1 FROM BILLDETAIL A WHERE A.BILL_ID = :ID AND A.INOUT = -1 "
                                     "AND A.COSTPRICE > A.DISCPRICE"),
                      billId)
               .isValid())
        throw EqzError(QStringLiteral("BelowCostPrice"));
}

void TqzBillService::WriteCost(qint64 detailId, qint64 goodsId, double qty, qint64 storeId, int costEcc,
                               qint64 batchId)
{
    RefuseByCheck("P_WRITECOST", "ARRORTEXT",
                  {{"ABILLDETAILID", IdValue(detailId)}, {"ABASEGOODSID", IdValue(goodsId)},
                   {"ASTOREHOUSEID", IdValue(storeId)}, {"ACOSTECC", costEcc}, {"ABATCHID", IdValue(batchId)},
                   {"AQTY", qty}});
}

// --- the lines the checks complain about ------------------------------------------------------

std::unique_ptr<TDADataset> TqzBillService::NoCostPriceLines(qint64 billId, const QString &typeCode)
{
    auto lines = NewDataSet(QStringLiteral("BILLDETAILWITHNOCOST"));
    TDAWhere &where = lines->Where();
    where.AddCondition(QStringLiteral("A.BILL_ID"), Op::Equal, IdValue(billId));
    where.AddCondition(QStringLiteral("A.COSTPRICE"), Op::Equal, 0);
    if (is(typeCode, "REPAIRIN"))
        where.AddCondition(QStringLiteral("A.REPLACEGOODSID"), Op::Greater, 0);
    if (!listedBothWays(typeCode))
        where.AddCondition(QStringLiteral("A.INOUT"), Op::Equal, -1);
    lines->Open();
    if (lines->Eof())
        return nullptr;
    return lines;
}

std::unique_ptr<TDADataset> TqzBillService::BelowCostPriceLines(qint64 billId)
{
    auto lines = NewDataSet(QStringLiteral("BillDetail"));
    lines->Where().AddCondition(QStringLiteral("A.BILL_ID"), Op::Equal, IdValue(billId));
    lines->Where().AddCondition(QStringLiteral("A.INOUT"), Op::Equal, -1);
    lines->Where().AddFieldCondition(QStringLiteral("A.COSTPRICE"), Op::Greater, QStringLiteral("A.DISCPRICE"));
    lines->Open();
    if (lines->Eof())
        return nullptr;
    return lines;
}

ROBinary TqzBillService::GetNoCostPriceGoodsList(qint64 ABillId)
{
    const auto lines = NoCostPriceLines(ABillId, ReadBillTypeCodeOfBill(ABillId));
    return lines ? StreamDataSets({lines.get()}) : ROBinary();
}

ROBinary TqzBillService::GetBelowCostPriceGoodsList(qint64 ABillId)
{
    const auto lines = BelowCostPriceLines(ABillId);
    return lines ? StreamDataSets({lines.get()}) : ROBinary();
}

ROBinary TqzBillService::GetNegativeStockGoodsList(qint64 ABillId, qint32 AIsRedWording)
{
    return ReadDataSet(QStringLiteral("P_NEGATIVESTOCKDETAIL"), [&](TDADataset &ds) {
        ds.ParamByName(QStringLiteral("ABILLID")).SetValue(IdValue(ABillId));
        ds.ParamByName(QStringLiteral("ISREDWORDING")).SetValue(AIsRedWording);
    });
}

// --- CopyBillToDraft --------------------------------------------------------------------------

void TqzBillService::CopyBillToDraft(qint64 ADestBillId, qint64 ASrcBillId, bool ANeedBuildCode, qint64 ABillTypeId)
{
    Q_UNUSED(ABillTypeId);
    ServerLocks().Lock(sltCopyBill, kCopyLockMessage, kPostingLockWaitMs);
    const auto release = qScopeGuard([] { ServerLocks().Unlock(sltCopyBill); });
    const std::optional<TqzStoredBill> source = ReadStoredBill(ASrcBillId);
    if (!source)
        return;
    // The copy shows the bill: one the user may see; it is a new bill of
    // the source's type, as the bill form's 复制 asks.
    if (!MayHandleBillOf(Connection(), SessionUserId(), source->maker, true))
        throw EqzError(QStringLiteral("您无权查看其它人的单据！"));
    RequireBillTypePermit(Connection(), SessionUserId(), source->type, ptNew);
    RunInTransaction([&] {
        RequireNewBillId(ADestBillId, QStringLiteral("复制单据"));
        const auto run = [&](const char *name, bool withMaker) {
            TDACommand command(Connection(), Schema()->CommandByName(QLatin1String(name)));
            command.ParamByName(QStringLiteral("DESTBILL_ID")).SetValue(IdValue(ADestBillId));
            command.ParamByName(QStringLiteral("SRCBILL_ID")).SetValue(IdValue(ASrcBillId));
            if (withMaker)
                command.ParamByName(QStringLiteral("BILLMAKER_ID")).SetValue(IdValue(SessionUserId()));
            command.Execute();
        };
        run("cmdCreateBillDraft", true);
        if (ANeedBuildCode)
            AssignNewBillCode(ADestBillId);
        run("cmdCreateBillDetailDraft", false);
        run("cmdCopyBillPayment", false);
        run("cmdCopySequenceDetail", false);
    });
}
