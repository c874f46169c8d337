// Bills made from other bills: the bills and lines a new bill may refer
// to, purchases and sales built from their orders, stopping an order, the
// stock a stock check starts from, stock checks merged into one, and the
// fee bill of a bill. The profile's procedures build the bills; the
// service passes them their parameters, gives the new bill its code when
// asked and runs everything in one transaction, so a failure of any step,
// the code's included, leaves nothing behind.

#include "qzBillService_Impl.h"

#include "qzExceptions.h"
#include "qzGuardedActions.h"

#include "DACommand.h"
#include "IBCConnection.h"
#include "IBCQuery.h"

namespace {

using Op = TDAWhereOperator;

// A completed-state filter of 2 lists open and completed orders alike.
constexpr qint32 kAnyCompletedState = 2;
constexpr qint64 kCommonFeeBillType = 118;
constexpr qint64 kPurchaseOrderType = 106;
constexpr qint64 kSaleOrderType = 108;
constexpr int kPosted = 1;

// What a bill is, whose it is and how far it has come.
struct StoredBill
{
    qint64 type;
    int status;
    qint64 maker; // -1 for none
};

StoredBill storedBill(TIBCConnection &connection, qint64 id, const QString &missing)
{
    TIBCQuery bill(connection);
    bill.SetSQL(QStringLiteral("SELECT BILLTYPE_ID, BILLSTATUS, BILLMAKER_ID FROM BILL WHERE ID_ = :ID"));
    bill.ParamByName(QStringLiteral("ID")).SetAsLargeInt(id);
    bill.Open();
    if (bill.Eof())
        throw EqzError(missing);
    return {bill.Field(0).AsLargeInt(), bill.Field(1).AsInteger(), bill.Field(2).IsNull() ? -1 : bill.Field(2).AsLargeInt()};
}

// The merge makes a new stock check of the counts' differences and marks
// the counts merged: the bill form offers it (合并盘点单, and 审核 of a
// count) to a user who may make new stock checks, of counts that are his
// to change (his own, or anyone's with 修改其它人单据), in store houses he
// may use. The procedure refuses what is not a count to merge.
void requireMergeOf(TIBCConnection &connection, qint64 user, const QString &idList)
{
    RequireActionPermit(connection, user,
                        {qzBillTypeActions::StockCheck.ActionId, qzBillTypeActions::StockCheck.Name, ptNew});
    TIBCQuery counts(connection);
    counts.SetSQL(QStringLiteral("SELECT DISTINCT B.ID_, COALESCE(B.BILLMAKER_ID, -1) FROM P_PARSEIDLIST(:LIST) P "
                                 "JOIN BILL B ON B.ID_ = P.ID"));
    counts.ParamByName(QStringLiteral("LIST")).SetAsString(idList);
    QList<std::pair<qint64, qint64>> found;
    for (counts.Open(); !counts.Eof(); counts.Next())
        found.append({counts.Field(0).AsLargeInt(), counts.Field(1).AsLargeInt()});
    counts.Close();
    for (const auto &[id, maker] : std::as_const(found)) {
        RequireModifyBillOf(connection, user, maker);
        RequireBillStoreHouses(connection, user, id);
    }
}

} // namespace

ROBinary TqzBillService::GetRefBill(const QString &ABillTypeCode, RODateTime ABeginDate, RODateTime AEnddate,
                                    qint64 AShopId, qint64 ABillMakerId, qint64 AOperatorId, qint64 APartnerId,
                                    qint32 ACompletedStatus, const QString &ARemark, qint32 ABillStatus)
{
    const qint64 typeId = BillTypeCodeToId(ABillTypeCode);
    return ReadDataSet(QStringLiteral("RefBill"), [&](TDADataset &ds) {
        TDAWhere &where = ds.Where();
        where.AddCondition(QStringLiteral("BILLTYPE_ID"), Op::Equal, IdValue(typeId));
        where.AddCondition(QStringLiteral("BILLDATE"), Op::GreaterOrEqual, ABeginDate.toDateTime());
        where.AddCondition(QStringLiteral("BILLDATE"), Op::LessOrEqual, AEnddate.toDateTime());
        where.AddCondition(QStringLiteral("BILLSTATUS"), Op::Equal, ABillStatus);
        if (ACompletedStatus != kAnyCompletedState)
            where.AddCondition(QStringLiteral("REFCOMPLETED"), Op::Equal, ACompletedStatus);
        where.AddCondition(QStringLiteral("SRCSHOP_ID"), Op::Equal, IdValue(AShopId));
        // A negative id means any.
        if (ABillMakerId >= 0)
            where.AddCondition(QStringLiteral("BILLMAKER_ID"), Op::Equal, IdValue(ABillMakerId));
        if (AOperatorId >= 0)
            where.AddCondition(QStringLiteral("OPERATOR_ID"), Op::Equal, IdValue(AOperatorId));
        if (APartnerId >= 0)
            where.AddCondition(QStringLiteral("PARTNER_ID"), Op::Equal, IdValue(APartnerId));
        // The user's pattern is a bound value of LIKE, never SQL text.
        if (!ARemark.trimmed().isEmpty())
            where.AddCondition(QStringLiteral("REMARK"), Op::Like, ARemark);
    });
}

ROBinary TqzBillService::GetRefBillDetail(qint64 ARefBillId)
{
    return ReadDataSet(QStringLiteral("RefBillDetail"), [&](TDADataset &ds) {
        ds.Where().AddCondition(QStringLiteral("A.BILL_ID"), Op::Equal, IdValue(ARefBillId));
    });
}

ROBinary TqzBillService::GetBillDataByStock(qint64 AStoreHouseId, RODateTime AStockCheckDate)
{
    return ReadDataSet(QStringLiteral("P_BILLDETAILFROMSTOCK"), [&](TDADataset &ds) {
        ds.ParamByName(QStringLiteral("ASTOCKCHECKDATE")).SetValue(AStockCheckDate.toDateTime());
        // No store house (0 or less): the stock of every store house.
        ds.ParamByName(QStringLiteral("ASTOREHOUSEID"))
            .SetValue(AStoreHouseId > 0 ? IdValue(AStoreHouseId) : QVariant());
    });
}

void TqzBillService::BuildBillFromOrderBill(qint64 ADestBillId, qint64 ASrcBillId, qint32 ADestBillTypeId,
                                            bool AIsMerge, bool AIsNewBillCodeAfterSave, qint64 ABillMakerId,
                                            bool AIsRefBill, qint64 AShopId)
{
    Q_UNUSED(AShopId);
    // The bill is made in the name of the one who asks for it.
    if (ABillMakerId != SessionUserId())
        throw EqzError(QStringLiteral("只能以当前登录的用户作为制单人生成单据！"));
    // A new draft takes an id the server gave the session; a merge adds to
    // a draft that is there.
    if (!AIsMerge)
        RequireIssuedBillId(ADestBillId, QStringLiteral("生成单据"));
    RunInTransaction(
        [&] {
            // As the bill form's 调单 and the save after it: a new bill of
            // the type needs its 新建, lines added to a draft its 修改 and,
            // for another user's draft, "修改其它人单据"; the lines go only
            // to a draft of the type they are made for.
            const qint64 user = SessionUserId();
            if (AIsMerge) {
                const std::optional<TqzStoredBill> draft = ReadStoredBill(ADestBillId);
                if (!draft)
                    throw EqzError(QStringLiteral("要合并到的单据不存在或已审核！"));
                if (draft->type != ADestBillTypeId)
                    throw EqzError(QStringLiteral("要合并到的单据不是要生成的单据类型！"));
                RequireModifyBillOf(Connection(), user, draft->maker);
                RequireBillTypePermit(Connection(), user, draft->type, ptEdit);
            } else {
                RequireBillTypePermit(Connection(), user, ADestBillTypeId, ptNew);
            }
            TDACommand build(Connection(), Schema()->CommandByName(QStringLiteral("P_BUILDBILLFROMORDERBILL")));
            build.ParamByName(QStringLiteral("ADESTBILLID")).SetValue(IdValue(ADestBillId));
            build.ParamByName(QStringLiteral("ASRCBILLID")).SetValue(IdValue(ASrcBillId));
            build.ParamByName(QStringLiteral("ADESTBILLTYPEID")).SetValue(IdValue(ADestBillTypeId));
            build.ParamByName(QStringLiteral("AISMERGE")).SetValue(AIsMerge ? 1 : 0);
            build.ParamByName(QStringLiteral("ABILLMAKERID")).SetValue(IdValue(ABillMakerId));
            build.ParamByName(QStringLiteral("AISREFBILL")).SetValue(AIsRefBill ? 1 : 0);
            build.Execute();
            // Its store houses and prices as a save holds them.
            RequireBillPermits(ADestBillId, user);
            // A merge adds to a bill that already has its code.
            if (AIsNewBillCodeAfterSave && !AIsMerge)
                AssignNewBillCode(ADestBillId);
        },
        QStringLiteral("生成单据数据发生错误!"));
}

void TqzBillService::StopOrderBill(qint64 ABillId)
{
    RunInTransaction(
        [&] {
            // Only a posted order is stopped, by a user who may change
            // orders of its kind and the order itself (his own, or anyone's
            // with "修改其它人单据").
            const StoredBill order = storedBill(Connection(), ABillId, QStringLiteral("指定的订单不存在！"));
            if (order.type != kPurchaseOrderType && order.type != kSaleOrderType)
                throw EqzError(QStringLiteral("只有采购订单和销售订单才能终止！"));
            if (order.status != kPosted)
                throw EqzError(QStringLiteral("只能终止已审核的订单！"));
            RequirePermit(order.type == kPurchaseOrderType ? qzGuardedActions::EditPurchaseOrder
                                                           : qzGuardedActions::EditSaleOrder);
            if (!MayHandleBillOf(Connection(), SessionUserId(), order.maker, false))
                throw EqzError(QStringLiteral("您无权修改其它人的单据！"));

            TIBCQuery stop(Connection());
            stop.SetSQL(QStringLiteral("UPDATE BILL SET REFCOMPLETED = 1, FORCESTOPED = 1 WHERE ID_ = :ID"));
            stop.ParamByName(QStringLiteral("ID")).SetAsLargeInt(ABillId);
            stop.ExecSQL();
        },
        QStringLiteral("订单终止错误:"));
}

void TqzBillService::MergeStockCheckBill(const QString &ABillIdListStr, RODateTime AStockCheckDate,
                                         qint64 ADestBillId, bool ANeedFillCode)
{
    RequireIssuedBillId(ADestBillId, QStringLiteral("合并盘点单"));
    RunInTransaction(
        [&] {
            requireMergeOf(Connection(), SessionUserId(), ABillIdListStr);
            // The procedure reads the list itself and refuses anything in
            // it that is not an id.
            TDACommand merge(Connection(), Schema()->CommandByName(QStringLiteral("P_MERGESTOCKCHECKBILL")));
            merge.ParamByName(QStringLiteral("ABILLIDLISTSTR")).SetValue(ABillIdListStr);
            merge.ParamByName(QStringLiteral("ASTOCKCHECKDATE")).SetValue(AStockCheckDate.toDateTime());
            merge.ParamByName(QStringLiteral("ADESTBILLID")).SetValue(IdValue(ADestBillId));
            merge.ParamByName(QStringLiteral("AUSERID")).SetValue(IdValue(SessionUserId()));
            merge.Execute();
            if (ANeedFillCode)
                AssignNewBillCode(ADestBillId);
        },
        QStringLiteral("发生错误:"));
}

qint64 TqzBillService::BuildCommonFeeBill(qint64 ASrcBillId, bool ANeedBuildCode)
{
    // The fee bill of a posted bill the user may see, as the bill form
    // offers it.
    const StoredBill source = storedBill(Connection(), ASrcBillId, QStringLiteral("您指定的单据不存在！可能已被删除！"));
    if (!MayHandleBillOf(Connection(), SessionUserId(), source.maker, true))
        throw EqzError(QStringLiteral("您无权查看其它人的单据！"));
    if (source.status != kPosted)
        throw EqzError(QStringLiteral("请先审核单据！"));

    // The bill's fee bill, unless it was red-worded: only fee bills count,
    // other bills may refer to the same bill (the bills built from an
    // order refer to the order).
    TIBCQuery existing(Connection());
    existing.SetSQL(QStringLiteral("SELECT FIRST 1 ID_ FROM BILL WHERE BILLSTATUS <> 2 AND REFBILL_ID = :ID "
                                   "AND BILLTYPE_ID = :FEETYPE ORDER BY ID_"));
    existing.ParamByName(QStringLiteral("ID")).SetAsLargeInt(ASrcBillId);
    existing.ParamByName(QStringLiteral("FEETYPE")).SetAsLargeInt(kCommonFeeBillType);
    existing.Open();
    if (!existing.Eof())
        return existing.Field(0).AsLargeInt();
    existing.Close();

    return BuildNewBill(ANeedBuildCode, [&](qint64 newId) {
        TDACommand build(Connection(), Schema()->CommandByName(QStringLiteral("P_BUILCOMMONFEEBILL")));
        build.ParamByName(QStringLiteral("NEWBILLID")).SetValue(IdValue(newId));
        build.ParamByName(QStringLiteral("SRCBILLID")).SetValue(IdValue(ASrcBillId));
        build.ParamByName(QStringLiteral("MAKERID")).SetValue(IdValue(SessionUserId()));
        build.ParamByName(QStringLiteral("SHOPID")).SetValue(IdValue(SessionShopId()));
        build.Execute();
    });
}

qint64 TqzBillService::BuildNewBill(bool needCode, const std::function<void(qint64)> &build)
{
    qint64 newId = 0;
    RunInTransaction(
        [&] {
            newId = GetId();
            build(newId);
            if (needCode)
                AssignNewBillCode(newId);
        },
        QStringLiteral("发生错误:"));
    return newId;
}
