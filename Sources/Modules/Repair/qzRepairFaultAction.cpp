/*
 * Lists repair faults by class and guards the way in: the list opens only once the server reports
 * that fault classes exist. The inherited list does most of the work, steered by the names set in
 * DoInitConfig, while the overrides here add focus, refresh and printing details.
 */
#include "qzRepairFaultAction.h"

#include "fuRepairFault.h"
#include "hcqzRepairController.h"

#include "qzActionController.h"
#include "qzActionManager.h"
#include "qzClientUtils.h"
#include "qzServiceProxy.h"

#include "DADataTable.h"

void TqzRepairFaultAction::RegisterSelf(const TqzActionClass &cls)
{
    ActionRepository()->RegisterAction(qzRepairIds::RepairFault, QStringLiteral("维修故障"), cls,
                                       &TfmRepairFault::staticMetaObject, atRepair);
}

bool TqzRepairFaultAction::Execute()
{
    if (ServiceProxy().GetBaseInfoService()->CheckHasClasses(QStringLiteral("RepairFaultClass")))
        return TqzBaseInfoAction::Execute();
    const QString classes = QStringLiteral("维修故障类别");
    // Agreeing opens the class tab by its caption, which must equal the one the class action
    // registers. Whatever the answer, this tab is then closed and false tells the caller that it
    // did not open.
    if (TqzClientUtils::AskWithCancel(QStringLiteral("请先建立 “%1” 信息, 是否添加“%2”信息？").arg(classes, classes)))
        ActionController()->ExecuteAction(classes);
    ActionController()->CloseAction(GetActionName(), true);
    return false;
}

void TqzRepairFaultAction::DoInitConfig(TqzBaseInfoConfig &config)
{
    TqzBaseInfoAction::DoInitConfig(config);
    config.LogicalName = QStringLiteral("RepairFault");
    config.ClassLogicalName = QStringLiteral("RepairFaultClass");
    // The fault editor writes the class of a new fault into this same field, so the two names must
    // stay equal.
    config.ClassIdFieldName = QStringLiteral("RepairFaultClassId");
    config.BaseInfoType = bitRepairFault;
    QueryFields = QStringLiteral("CODE_;NAME_;PY_;ErrorDesc;Suggest");
}

void TqzRepairFaultAction::DoQueryAny()
{
    TqzBaseInfoAction::DoQueryAny();
    if (ListTable && ListTable->IsEmpty()) {
        if (IqzActionForm *form = GetActionFormIntf())
            form->SetControlFocus(QStringLiteral("edQueryAny"));
    }
}

void TqzRepairFaultAction::DoDeleteCurrent()
{
    TqzBaseInfoAction::DoDeleteCurrent();
    Refresh();
}

TqzBaseInfoPrinterClass TqzRepairFaultAction::GetPrinterClass()
{
    return BaseInfoPrinterClassOf<TqzRepairFaultPrinter>();
}

void TqzRepairFaultAction::BeforeApplyPrintFilter(QString &filter)
{
    // For example, "RepairFaultCLASS_ID = 5" becomes "CLASSID = 5".
    filter.replace(QStringLiteral("RepairFaultCLASS_ID"), QStringLiteral("CLASSID"), Qt::CaseSensitive);
}
