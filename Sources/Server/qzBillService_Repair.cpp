// Repair bills: the warranty data of an item, the repair bill and the
// repair-over bill of a repair task (a line of a repair-in bill), found
// when the task has one and built by the profile's procedures otherwise
// (BuildNewBill: the bill and its code in one transaction), and the
// materials a task used.

#include "qzBillService_Impl.h"

#include "qzExceptions.h"

#include "DACommand.h"
#include "IBCConnection.h"
#include "IBCQuery.h"

namespace {

constexpr qint64 kRepairBillType = 1677;
constexpr qint64 kRepairOverBillType = 1678;

} // namespace

std::unique_ptr<GoodsRepairInfo> TqzBillService::GetGoodsRepairInfo(qint64 AGoodsId, const QString &ASequenceCode)
{
    auto info = std::make_unique<GoodsRepairInfo>();
    const auto ds = NewDataSet(QStringLiteral("P_GOODSREPAIRINFO"));
    ds->ParamByName(QStringLiteral("AGOODSID")).SetValue(IdValue(AGoodsId));
    ds->ParamByName(QStringLiteral("ASEQUENCECODE")).SetValue(ASequenceCode);
    ds->Open();
    if (!ds->Eof()) {
        const TDAField &buyDate = ds->FieldByName(QStringLiteral("ABUYDATE"));
        if (!buyDate.IsNull())
            info->ABuyDate = RODateTime::fromDateTime(buyDate.AsDateTime());
        info->AWarranty = ds->FieldByName(QStringLiteral("AWARRANTY")).AsInteger();
        info->AInvoice = ds->FieldByName(QStringLiteral("AINVOICE")).AsString();
    }
    return info;
}

qint64 TqzBillService::ExistingRepairBill(qint64 billType, qint64 repairInBillId, qint64 repairInLineId)
{
    TIBCQuery query(Connection());
    query.SetSQL(QStringLiteral("SELECT FIRST 1 ID_ FROM BILL WHERE BILLSTATUS IN (0, 1) AND BILLTYPE_ID = :TYPE "
                                "AND REFBILL_ID = :BILL AND REFORDERBILL_ID = :LINE ORDER BY ID_"));
    query.ParamByName(QStringLiteral("TYPE")).SetAsLargeInt(billType);
    query.ParamByName(QStringLiteral("BILL")).SetAsLargeInt(repairInBillId);
    query.ParamByName(QStringLiteral("LINE")).SetAsLargeInt(repairInLineId);
    query.Open();
    return query.Eof() ? 0 : query.Field(0).AsLargeInt();
}

qint64 TqzBillService::BuildDoRepairBill(qint64 ARepairInBillId, qint64 ARepairInBillDetailId, bool ANeedBuildCode)
{
    // A stopped task takes no repair bill, not even the one it has.
    TIBCQuery stopped(Connection());
    stopped.SetSQL(QStringLiteral("SELECT 1 FROM REPAIRCONTROL WHERE REPAIRINDETIALID = :LINE AND CONTROLTYPE = 1 "
                                  "AND STOPED = 1"));
    stopped.ParamByName(QStringLiteral("LINE")).SetAsLargeInt(ARepairInBillDetailId);
    stopped.Open();
    if (!stopped.Eof())
        throw EqzError(QStringLiteral("维修任务已终止，无法生成和查看维修单，请刷新再执行"));
    stopped.Close();

    if (const qint64 existing = ExistingRepairBill(kRepairBillType, ARepairInBillId, ARepairInBillDetailId))
        return existing;
    return BuildNewBill(ANeedBuildCode, [&](qint64 newId) {
        TDACommand build(Connection(), Schema()->CommandByName(QStringLiteral("P_REPAIR_BUILDDOREPAIRBILL")));
        build.ParamByName(QStringLiteral("ANEWBILLID")).SetValue(IdValue(newId));
        build.ParamByName(QStringLiteral("AOPERATORID")).SetValue(IdValue(SessionUserId()));
        build.ParamByName(QStringLiteral("AREPAIRINBILLDETAILID")).SetValue(IdValue(ARepairInBillDetailId));
        build.Execute();
        // A dispatched task is the repair man's: its bill posts only under
        // him, so it is made for him rather than for the user building it.
        TIBCQuery dispatched(Connection());
        dispatched.SetSQL(QStringLiteral("UPDATE BILL SET OPERATOR_ID = (SELECT FIRST 1 REPAIRMANID FROM REPAIRCONTROL "
                                         "WHERE REPAIRINDETIALID = :LINE AND CONTROLTYPE = 0 AND REPAIRMANID IS NOT NULL "
                                         "ORDER BY ID_ DESC) WHERE ID_ = :BILL AND EXISTS (SELECT 1 FROM REPAIRCONTROL "
                                         "WHERE REPAIRINDETIALID = :LINE AND CONTROLTYPE = 0 AND REPAIRMANID IS NOT NULL)"));
        dispatched.ParamByName(QStringLiteral("LINE")).SetAsLargeInt(ARepairInBillDetailId);
        dispatched.ParamByName(QStringLiteral("BILL")).SetAsLargeInt(newId);
        dispatched.ExecSQL();
    });
}

qint64 TqzBillService::BuildRepairOverBill(qint64 ARepairInBillId, qint64 ARepairInBillDetailId,
                                           bool ANeedBuildCode)
{
    if (const qint64 existing = ExistingRepairBill(kRepairOverBillType, ARepairInBillId, ARepairInBillDetailId))
        return existing;
    return BuildNewBill(ANeedBuildCode, [&](qint64 newId) {
        const auto build = NewDataSet(QStringLiteral("P_REPAIR_BUILDREPAIROVERBILL"));
        build->ParamByName(QStringLiteral("ANEWBILLID")).SetValue(IdValue(newId));
        build->ParamByName(QStringLiteral("AOPERATORID")).SetValue(IdValue(SessionUserId()));
        build->ParamByName(QStringLiteral("AREPAIRINBILLDETAILID")).SetValue(IdValue(ARepairInBillDetailId));
        build->Open();
        // The procedure answers a row only to say why it cannot.
        if (!build->Eof())
            throw EqzError(build->FieldByName(QStringLiteral("ERRORTEXT")).AsString());
        build->Close();
    });
}

ROBinary TqzBillService::GetMaterialsData(qint64 ARepairInBillDetailId)
{
    return ReadDataSet(QStringLiteral("P_GETMATERIALS"), [&](TDADataset &ds) {
        ds.ParamByName(QStringLiteral("AREPAIRINBILLDETAILID")).SetValue(IdValue(ARepairInBillDetailId));
    });
}
