#include "qzBillActionsController.h"

#include "qzBillSupport.h"
#include "qzStandInBillAction.h"

#include "qzClientIntf.h"

#include "HYModuleExports.h"
#include "HYModuleManager.h"

HY_MODULE_EXPORTS(TqzBillActionsController)

TqzBillActionsController::TqzBillActionsController()
    : TqzClientModuleController(QStringLiteral("qzBillActions.Library"), QStringLiteral("单据模块"))
{
}

TqzBillActionsController::~TqzBillActionsController() = default;

// The adapters and the streamer live while a host holds the module, so
// nothing of them waits for the library's own end.
void TqzBillActionsController::SetHost(THYModuleManager *host)
{
    auto *client = qobject_cast<IqzClientHost *>(host);
    if (client && (!client->GetBarManager() || !client->GetPageControl()))
        THYModuleController::SetHost(host);
    else
        TqzClientModuleController::SetHost(host);
    if (host)
        m_support = std::make_unique<TqzBillSupport>(host);
    else
        m_support.reset();
}

QObject *TqzBillActionsController::MainObject()
{
    return m_support.get();
}

void TqzBillActionsController::RegisterModuleActions()
{
    TqzClientModuleController::RegisterModuleActions();
    RegisterActions(StandInBillActionClasses());
}
