#include "hcqzRepairController.h"

#include "qzDoRepairAction.h"
#include "qzRepairFaultAction.h"
#include "qzRepairManageAction.h"
#include "qzRepairInAction.h"
#include "qzRepairFaultClassAction.h"
#include "qzRepairFaultEditor.h"

#include "HYModuleExports.h"

HY_MODULE_EXPORTS(TqzRepairController)

TqzRepairController::TqzRepairController()
    : TqzClientModuleController(QStringLiteral("qzRepair.Library"), QString())
{
}

// The table of the module's actions, in its order; the classes not built
// yet take their places when they come.
void TqzRepairController::RegisterModuleActions()
{
    TqzClientModuleController::RegisterModuleActions();
    RegisterActions({
        &ActionClassOf<TqzRepairManageAction>(),
        &ActionClassOf<TqzRepairInAction>(),
        &ActionClassOf<TqzDoRepairAction>(),
        &ActionClassOf<TqzRepairFaultClassAction>(),
        &ActionClassOf<TqzRepairFaultAction>(),
    });
    RegisterRepairFaultEditor();
}

void TqzRepairController::UnregisterModuleActions()
{
    UnregisterRepairFaultEditor();
    TqzClientModuleController::UnregisterModuleActions();
}
