/*
 * Defines a report on repair tasks that has no conditions of its own and can run as soon as it is
 * opened. The constructor creates the columns and then gives dates and codes their display. The
 * action opens the tab through the base and then triggers the form's query.
 */
#include "fuRepairUncompleteReport.h"

#include "hcqzRepairController.h"

#include "qzActionManager.h"
#include "qzParams.h"

#include "cxGrid.h"

#include <QtCore/QScopeGuard>
#include <QtGui/QAction>

TfmRepairUncompleteReport::TfmRepairUncompleteReport(QWidget *parent)
    : TfmRepairReport(QStringLiteral("P_REPORT_REPAIRUNCOMPLETEWARN"), parent)
{
    setObjectName(QStringLiteral("fmRepairUncompleteReport"));
    AddColumns({{"REPAIRINBILLCODE", "接件单号"},
                {"REPAIRINBILLDATE", "接件日期"},
                {"GOODSCODE", "商品编码"},
                {"GOODSNAME", "商品名称"},
                {"BARCODE", "条码"},
                {"SPECIAL", "规格"},
                {"UNIT", "单位"},
                {"SEQUENCECODE", "序列号"},
                {"REPAIRMAN", "维修人"},
                {"WARRANTTYPE", "保修情况"},
                {"REPAIRTYPE", "维修类型"},
                {"PRIORITY", "紧急度"},
                {"ASSIGNDATE", "派工日期"},
                {"DAYS", "维修时限"},
                {"COMLETEDATE", "完工日期"},
                {"WARNDATE", "预警日期"},
                {"STATUS", "任务状态"}});
    // Must follow AddColumns, since the helpers look the columns up by field name. COMLETEDATE has
    // to be spelled alike in both lists.
    DateOnly({"REPAIRINBILLDATE", "ASSIGNDATE", "COMLETEDATE"});
    WarrantTexts("WARRANTTYPE");
    RepairTypeTexts("REPAIRTYPE");
    PriorityTexts("PRIORITY");
    CountFooter("REPAIRINBILLCODE");
}

void TqzRepairUncompleteReportAction::RegisterSelf(const TqzActionClass &cls)
{
    TqzRepairReportAction::RegisterSelf(cls);
    ActionRepository()->RegisterAction(qzRepairIds::RepairUncompleteReport, QStringLiteral("维修时限报警"), cls,
                                       &TfmRepairUncompleteReport::staticMetaObject, atRepair);
}

bool TqzRepairUncompleteReportAction::ExecuteWithParams(const TqzParams &params)
{
    // The guard fires on leaving the method, so the parameters are still there while the query
    // below is triggered.
    const auto clear = qScopeGuard([this] { Params().Clear(); });
    const bool result = TqzRepairReportAction::ExecuteWithParams(params);
    // Without a form there is nothing to run. The value returned is the base's answer about
    // opening, not the outcome of the query.
    if (TfmRepairReport *form = ReportForm())
        form->actQuery->trigger();
    return result;
}
