#include "qzSystemController.h"

#include "qzClientSystem.h"
#include "qzSystemActions.h"

#include "qzClientIntf.h"

#include "HYModuleExports.h"
#include "HYModuleManager.h"

HY_MODULE_EXPORTS(TqzSystemController)

TqzSystemController::TqzSystemController()
    : TqzClientModuleController(QStringLiteral("qzSystem.Library"), QStringLiteral("系统模块"))
{
}

TqzSystemController::~TqzSystemController() = default;

// The main object (with its images and styles) lives while a host holds
// the module, so nothing of it waits for the library's own end.
void TqzSystemController::SetHost(THYModuleManager *host)
{
    auto *client = qobject_cast<IqzClientHost *>(host);
    if (!client || !client->GetBarManager() || !client->GetPageControl())
        THYModuleController::SetHost(host);
    else
        TqzClientModuleController::SetHost(host);
    if (host)
        m_system = std::make_unique<TqzClientSystem>(host);
    else
        m_system.reset();
}

QObject *TqzSystemController::MainObject()
{
    return m_system.get();
}

void TqzSystemController::RegisterModuleActions()
{
    TqzClientModuleController::RegisterModuleActions();
    RegisterActions(SystemActionClasses());
}
