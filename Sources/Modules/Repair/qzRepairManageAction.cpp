/*
 * Sets up the query tab for repair tasks: registration, the server method used for the query,
 * money styles and the serial-number controls. The form supplies the view and edits; these
 * overrides adjust them when the handler calls them.
 */
#include "qzRepairManageAction.h"

#include "fuRepairManage.h"
#include "hcqzRepairController.h"

#include "qzActionManager.h"
#include "qzEditStyleController.h"
#include "qzFramework.h"
#include "qzModuleManager.h"

#include "cxEdit.h"
#include "cxGrid.h"

#include <QtWidgets/QLabel>

void TqzRepairManageAction::RegisterSelf(const TqzActionClass &cls)
{
    TqzQueryActionHandler::RegisterSelf(cls);
    ActionRepository()->RegisterAction(qzRepairIds::RepairManage, QStringLiteral("维修管理"), cls,
                                       &TfmRepairManage::staticMetaObject, atRepair);
}

// Set after the base's OnInit, so that this method name stands over one the base may have set.
void TqzRepairManageAction::OnInit()
{
    TqzQueryActionHandler::OnInit();
    MethodName = QStringLiteral("ExecuteQueryBySp");
}

// Does nothing without a form or view; a money field that has no column is skipped.
void TqzRepairManageAction::InitControlsEditingStyle()
{
    IqzQueryForm *form = GetFormIntf();
    TcxGridDBTableView *view = form ? form->GetQueryView() : nullptr;
    if (!view)
        return;
    for (const char *field : {"ESTIMATEFEE", "fee1", "fee2", "TotalMoney"}) {
        if (TcxGridDBColumn *column = view->GetColumnByFieldName(QLatin1String(field)))
            EditStyleController()->SetColumnEditingStyle(column, QStringLiteral("StyleMoney"));
    }
}

void TqzRepairManageAction::BeforeCreateGridColumnController()
{
    TqzQueryActionHandler::BeforeCreateGridColumnController();
    auto *form = dynamic_cast<TfmRepairManage *>(GetFormIntf());
    // Returns early when the module is loaded. A missing module manager does not return, so the
    // serial number is hidden in that case too.
    if (!form || (ModuleManager() && ModuleManager()->SequenceLoaded()))
        return;
    form->cvQuery->GetColumnByFieldName(QStringLiteral("SEQUENCECODE"))->SetVisible(false);
    form->edSequenceCode->setVisible(false);
    // The label is a widget separate from the edit; hiding just the edit would leave its caption
    // standing alone.
    if (QWidget *label = form->ConditionLabel(form->edSequenceCode))
        label->setVisible(false);
}
