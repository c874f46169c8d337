#include "qzBillActionsController.h"

#include "qzBillSupport.h"

#include "HYModuleExports.h"
#include "HYModuleManager.h"

HY_MODULE_EXPORTS(TqzBillActionsController)

TqzBillActionsController::TqzBillActionsController()
    : THYModuleController(QStringLiteral("qzBillActions.Library"), QStringLiteral("单据模块"))
{
}

TqzBillActionsController::~TqzBillActionsController() = default;

// The adapters and the streamer live while a host holds the module, so
// nothing of them waits for the library's own end.
void TqzBillActionsController::SetHost(THYModuleManager *host)
{
    THYModuleController::SetHost(host);
    if (host)
        m_support = std::make_unique<TqzBillSupport>(host);
    else
        m_support.reset();
}

QObject *TqzBillActionsController::MainObject()
{
    return m_support.get();
}
