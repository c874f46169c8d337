/*
 * Adds this module's actions and the repair fault editor to the client framework and takes them
 * out again. An action's RegisterSelf ties its class to an id from qzRepairIds, a caption and a
 * form, so the table here only lists classes. Registration builds on the inherited part first, and
 * teardown runs in the reverse order.
 */
#include "hcqzRepairController.h"

#include "qzDoRepairAction.h"
#include "fuRepairConvert.h"
#include "fuRepairHistoryReport.h"
#include "fuRepairStockReport.h"
#include "fuRepairUncompleteReport.h"
#include "qzRepairConvertAction.h"
#include "qzRepairFaultAction.h"
#include "qzRepairManageAction.h"
#include "qzRepairInAction.h"
#include "qzRepairFaultClassAction.h"
#include "qzRepairFaultEditor.h"
#include "qzRepairLossAction.h"
#include "qzRepairOverAction.h"
#include "qzRepairOverflowAction.h"

#include "HYModuleExports.h"

HY_MODULE_EXPORTS(TqzRepairController)

TqzRepairController::TqzRepairController()
    : TqzClientModuleController(QStringLiteral("qzRepair.Library"), QString())
{
}

// The table of the module's actions, in its order.
void TqzRepairController::RegisterModuleActions()
{
    TqzClientModuleController::RegisterModuleActions();
    // Keep this list in step with the ids in qzRepairIds, which stand in the same order; a new
    // action needs its entry in both.
    RegisterActions({
        &ActionClassOf<TqzRepairManageAction>(),
        &ActionClassOf<TqzRepairInAction>(),
        &ActionClassOf<TqzDoRepairAction>(),
        &ActionClassOf<TqzRepairOverAction>(),
        &ActionClassOf<TqzRepairConvertAction>(),
        &ActionClassOf<TqzRepairStockReportAction>(),
        &ActionClassOf<TqzRepairLossAction>(),
        &ActionClassOf<TqzRepairOverflowAction>(),
        &ActionClassOf<TqzRepairFaultClassAction>(),
        &ActionClassOf<TqzRepairFaultAction>(),
        &ActionClassOf<TqzRepairUncompleteReportAction>(),
        &ActionClassOf<TqzRepairHistoryReportAction>(),
    });
    RegisterRepairFaultEditor();
}

void TqzRepairController::UnregisterModuleActions()
{
    UnregisterRepairFaultEditor();
    TqzClientModuleController::UnregisterModuleActions();
}
