/*
 * Gives the query module's controller its library name and exports it.
 */
#include "qzQueriesController.h"

#include "HYModuleExports.h"

TqzQueriesController::TqzQueriesController() : TqzClientModuleController(QStringLiteral("qzQueries.Library"))
{
}

HY_MODULE_EXPORTS(TqzQueriesController)
