/*
 * Defines a stock query over one procedure, with a goods condition and a serial-number condition.
 * The constructor makes the editors and columns, BindParams ties the editors to the procedure's
 * parameters, and the action class registers the form.
 */
#include "fuRepairStockReport.h"

#include "hcqzRepairController.h"

#include "Actions/qzQueryClasses.h"
#include "qzActionManager.h"
#include "ybKeyValueEdit.h"

#include "cxEdit.h"
#include "cxGrid.h"

TfmRepairStockReport::TfmRepairStockReport(QWidget *parent)
    : TfmRepairReport(QStringLiteral("P_REPORT_REPAIRSTOCK"), parent)
{
    setObjectName(QStringLiteral("fmRepairStockReport"));
    edGoods = AddBaseInfoCondition(QStringLiteral("edGoods"), QStringLiteral("商品名称"), stGoods);
    AddSequenceCondition();
    AddColumns({{"OBJECTCODE", "商品编码"},
                {"NAME", "商品名称"},
                {"BARCODE", "条码"},
                {"SPECIAL", "规格"},
                {"UNIT", "单位"},
                {"QTY", "数量"},
                {"SEQUENCECODE", "序列号"}});
    // Looked up after AddColumns, which creates it; earlier the pointer would be null.
    TcxGridDBColumn *qty = ColumnOf("QTY");
    qty->FooterKind = TcxSummaryKind::Sum;
    CountFooter("OBJECTCODE");
}

void TfmRepairStockReport::BindParams()
{
    TfmRepairReport::BindParams();
    TqzQueryParamObject &params = *ParamObject();
    params.AddParamMap(QStringLiteral("AGOODSID"), pcEqual, edGoods, false);
    // The function reads the editor when it is called, not when it is bound, so a query gets the
    // text present then. It needs edSequenceCode, which AddSequenceCondition sets in the
    // constructor.
    params.AddParamMap(QStringLiteral("ASequenceCode"), pcEqual,
                       [this]() -> QVariant { return edSequenceCode->Text(); });
}

QWidget *TfmRepairStockReport::GetFirstFocusControl()
{
    return edGoods;
}

void TqzRepairStockReportAction::RegisterSelf(const TqzActionClass &cls)
{
    TqzRepairReportAction::RegisterSelf(cls);
    // Ties the action id to this handler class and to the form's meta object, which lets the form
    // be created by type; the form's constructor is invokable for that.
    ActionRepository()->RegisterAction(qzRepairIds::RepairStockReport, QStringLiteral("维修品库存查询"), cls,
                                       &TfmRepairStockReport::staticMetaObject, atRepair);
}

void TqzRepairStockReportAction::InitControlsEditingStyle()
{
    TqzRepairReportAction::InitControlsEditingStyle();
    StyleColumns({"QTY"}, QStringLiteral("StyleQty"));
}
