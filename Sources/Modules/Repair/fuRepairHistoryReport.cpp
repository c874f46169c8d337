/*
 * Sets up the repair history report on top of TfmRepairReport: the constructor adds the conditions
 * and columns, and BindParams links the conditions to the query's parameters. The action class
 * registers the form under its report id and styles the fee columns.
 */
#include "fuRepairHistoryReport.h"

#include "hcqzRepairController.h"

#include "Actions/qzQueryClasses.h"
#include "qzActionManager.h"
#include "ybKeyValueEdit.h"

#include "cxEdit.h"
#include "cxGrid.h"
#include "cxMemo.h"

TfmRepairHistoryReport::TfmRepairHistoryReport(QWidget *parent)
    : TfmRepairReport(QStringLiteral("P_REPORT_REPAIRHISTORY"), parent)
{
    setObjectName(QStringLiteral("fmRepairHistoryReport"));
    edGoods = AddBaseInfoCondition(QStringLiteral("edGoods"), QStringLiteral("维修商品"), stGoods);
    AddSequenceCondition();
    edPartner = AddBaseInfoCondition(QStringLiteral("edPartner"), QStringLiteral("往来单位"), stPartner);
    // The partner is restricted to leaf entries; the goods condition gets no such limit here.
    edPartner->Properties()->OnlyLeaf = true;
    // The columns must be added before the ColumnOf calls below, which look them up by these field
    // names.
    AddColumns({{"REPAIRINDATE", "接件日期"},
                {"REPAIROVERDATE", "取件日期"},
                {"PARTNERNAME", "往来单位"},
                {"GOODSCODE", "商品编码"},
                {"GOODSNAME", "商品名称"},
                {"BARCODE", "条码"},
                {"SPECIAL", "规格"},
                {"UNIT", "单位"},
                {"SEQUENCECODE", "序列号"},
                {"WARRANTTYPE", "保修情况"},
                {"REPAIRMAN", "维修员"},
                {"ERRORDESC", "故障描述"},
                {"REPAIRTYPE", "维修方式"},
                {"FEE1", "配件费用"},
                {"FEE2", "维修费用"},
                {"TOTALMONEY", "费用总计"},
                {"REPAIRREMARK", "维修备注"}});
    // Days with their time.
    for (const char *day : {"REPAIRINDATE", "REPAIROVERDATE"}) {
        auto *date = new TcxDateEditProperties(ColumnOf(day));
        date->ShowTime = true;
        ColumnOf(day)->SetProperties(date);
    }
    for (const char *memo : {"ERRORDESC", "REPAIRREMARK"})
        ColumnOf(memo)->SetProperties(new TcxMemoProperties(ColumnOf(memo)));
    WarrantTexts("WARRANTTYPE");
    RepairTypeTexts("REPAIRTYPE");
    // The total is a column of the result and is not computed here from the two fees; each of the
    // three gets its own sum.
    for (const char *fee : {"FEE1", "FEE2", "TOTALMONEY"})
        ColumnOf(fee)->FooterKind = TcxSummaryKind::Sum;
    CountFooter("REPAIRINDATE");
}

void TfmRepairHistoryReport::BindParams()
{
    // ParamObject is dereferenced without a check, so it must exist when this is called.
    TfmRepairReport::BindParams();
    TqzQueryParamObject &params = *ParamObject();
    params.AddParamMap(QStringLiteral("AGOODSID"), pcEqual, edGoods, false);
    params.AddParamMap(QStringLiteral("ASequenceCode"), pcEqual,
                       [this]() -> QVariant { return edSequenceCode->Text(); });
    params.AddParamMap(QStringLiteral("APartnerId"), pcEqual, edPartner, false);
}

QWidget *TfmRepairHistoryReport::GetFirstFocusControl()
{
    // The partner gets the cursor first, although the goods condition is added before it.
    return edPartner;
}

void TqzRepairHistoryReportAction::RegisterSelf(const TqzActionClass &cls)
{
    TqzRepairReportAction::RegisterSelf(cls);
    // The form is registered by its meta object, and its constructor is Q_INVOKABLE, which Qt
    // requires for creating an object that way.
    ActionRepository()->RegisterAction(qzRepairIds::RepairHistoryReport, QStringLiteral("维修记录查询"), cls,
                                       &TfmRepairHistoryReport::staticMetaObject, atRepair);
}

void TqzRepairHistoryReportAction::InitControlsEditingStyle()
{
    TqzRepairReportAction::InitControlsEditingStyle();
    // These are the same three columns that carry sum footers; a new fee column needs both.
    StyleColumns({"FEE1", "FEE2", "TOTALMONEY"}, QStringLiteral("StyleMoney"));
}
