// The settlement assignment of bills: the rows stored for a settlement
// bill, the bills it may still be assigned to, and what other settlements
// already paid of a bill. Every id is bound; the bill-type lists are the
// schema's own, chosen by whether the account is the receivables' "1131".

#include "qzFinanceService_Impl.h"

#include "DADataset.h"
#include "IBCQuery.h"

namespace {

QVariant assignedId(qint64 id)
{
    return QVariant::fromValue<qlonglong>(id);
}

// 1 when the settlement is of the receivables (exactly "1131"), else 0.
int receivableSide(const QString &accountCode)
{
    return accountCode == QLatin1String("1131") ? 1 : 0;
}

// The first column of the first row as a double; 0 when there is none or
// it is null.
double firstAmount(TIBCConnection &connection, const QString &sql, qint64 refBillId, qint64 billId = 0)
{
    TIBCQuery query(connection);
    query.SetSQL(sql);
    query.ParamByName(QStringLiteral("REFBILLID")).SetAsLargeInt(refBillId);
    if (query.FindParam(QStringLiteral("BILLID")))
        query.ParamByName(QStringLiteral("BILLID")).SetAsLargeInt(billId);
    query.Open();
    return query.Eof() || query.Field(0).IsNull() ? 0.0 : query.Field(0).AsFloat();
}

} // namespace

ROBinary TqzFinanceService::GetAssignedBill(qint64 ABillId)
{
    return ReadDataSet(QStringLiteral("BILLASSIGN"), [&](TDADataset &ds) {
        ds.Where().AddCondition(QStringLiteral("BILLID"), TDAWhereOperator::Equal, assignedId(ABillId));
        ds.Where().SetOrderBy(QStringLiteral("REFBILLDATE"));
    });
}

ROBinary TqzFinanceService::GetAssignedMaterialFlowBill(qint64 ABillId)
{
    return ReadDataSet(QStringLiteral("MaterialFlowBillAssign"), [&](TDADataset &ds) {
        ds.Where().AddCondition(QStringLiteral("BILLID"), TDAWhereOperator::Equal, assignedId(ABillId));
        ds.Where().SetOrderBy(QStringLiteral("REFBILLDATE"));
    });
}

ROBinary TqzFinanceService::GetBillForAssign(qint64 APartnerId, qint64 AShopId, const QString &AAccountCode,
                                             qint64 ACurBillId)
{
    return ReadDataSet(QStringLiteral("BillForAssign"), [&](TDADataset &ds) {
        ds.ParamByName(QStringLiteral("ACURBILLID")).SetValue(assignedId(ACurBillId));
        ds.ParamByName(QStringLiteral("ARECEIVABLE")).SetValue(receivableSide(AAccountCode));
        ds.ParamByName(QStringLiteral("ASHOPID")).SetValue(assignedId(AShopId));
        ds.ParamByName(QStringLiteral("APARTNERID")).SetValue(assignedId(APartnerId));
    });
}

ROBinary TqzFinanceService::GetMaterialFlowBillForAssign(qint64 APartnerId, qint64 AMaterialFlowCompanyId,
                                                         qint64 AShopId, const QString &AAccountCode,
                                                         qint64 ACurBillId)
{
    return ReadDataSet(QStringLiteral("MaterialFlowBillForAssign"), [&](TDADataset &ds) {
        ds.ParamByName(QStringLiteral("ACURBILLID")).SetValue(assignedId(ACurBillId));
        ds.ParamByName(QStringLiteral("ARECEIVABLE")).SetValue(receivableSide(AAccountCode));
        ds.ParamByName(QStringLiteral("ASHOPID")).SetValue(assignedId(AShopId));
        ds.ParamByName(QStringLiteral("APARTNERID")).SetValue(assignedId(APartnerId));
        ds.ParamByName(QStringLiteral("AMATERIALFLOWCOMPANYID")).SetValue(assignedId(AMaterialFlowCompanyId));
    });
}

double TqzFinanceService::GetOtherBillPayMoney(qint64 ARefBillId, qint64 ABillId)
{
    // Every posted assignment counts here, also of a red-worded bill: it is
    // money that settlement moved.
    const double assigned = firstAmount(Connection(),
                                        QStringLiteral("SELECT SUM(MONEY) FROM BILLASSIGN WHERE AUDITED = 1 "
                                                       "AND REFBILLID = :REFBILLID AND BILLID <> :BILLID"),
                                        ARefBillId, ABillId);
    const double paid = firstAmount(Connection(),
                                    QStringLiteral("SELECT CASE WHEN BILLTYPE_ID IN (107, 110, 1692, 1693) "
                                                   "THEN -CURMONEY ELSE CURMONEY END FROM BILL "
                                                   "WHERE ID_ = :REFBILLID"),
                                    ARefBillId);
    return assigned + paid;
}

double TqzFinanceService::GetOtherMaterialFlowBillPayMoney(qint64 ARefBillId, qint64 ABillId)
{
    return firstAmount(Connection(),
                       QStringLiteral("SELECT SUM(MONEY) FROM MATERIALFLOWBILLASSIGN WHERE AUDITED = 1 "
                                      "AND REFBILLID = :REFBILLID AND BILLID <> :BILLID"),
                       ARefBillId, ABillId);
}
