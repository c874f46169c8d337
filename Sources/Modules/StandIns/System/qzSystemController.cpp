#include "qzSystemController.h"

#include "qzClientSystem.h"
#include "qzSystemActions.h"

#include "HYModuleExports.h"
#include "qzFramework.h"
#include "HYModuleManager.h"

HY_MODULE_EXPORTS(TqzSystemController)

TqzSystemController::TqzSystemController()
    : TqzClientModuleController(QStringLiteral("qzSystem.Library"), QStringLiteral("系统模块"))
{
}

TqzSystemController::~TqzSystemController() = default;

// The main object (with its images and styles) lives while a host holds
// the module, so nothing of it waits for the library's own end.
// The module is the one that answers for the host's images and services:
// it takes the host as any module does, not as a client module, which asks
// the host for them.
void TqzSystemController::SetHost(THYModuleManager *host)
{
    THYModuleController::SetHost(host);
    if (host)
        m_system = std::make_unique<TqzClientSystem>(host);
    else
        m_system.reset();
}

QObject *TqzSystemController::MainObject()
{
    return m_system.get();
}

// The functions go to the client framework's repository; a host without
// the framework (one that wants the module's services only) gets none.
void TqzSystemController::RegisterModuleActions()
{
    if (!Framework() || !Framework()->ModuleHost())
        return;
    TqzClientModuleController::RegisterModuleActions();
    RegisterActions(SystemActionClasses());
}
