/*
 * Names the retail module and adds the till's action to what the base controller registers, then
 * exports the controller as the module's entry.
 */
#include "qzRetailController.h"

#include "qzRetailAction.h"

#include "HYModuleExports.h"

TqzRetailController::TqzRetailController()
    : TqzClientModuleController(QStringLiteral("qzRetail.Library"), QStringLiteral("零售模块"))
{
}

void TqzRetailController::RegisterModuleActions()
{
    TqzClientModuleController::RegisterModuleActions();
    RegisterActions({&ActionClassOf<TqzRetailAction>()});
}

HY_MODULE_EXPORTS(TqzRetailController)
