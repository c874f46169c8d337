#include "qzClientModuleController.h"

#include "qzExceptions.h"
#include "qzClientModuleManager.h"
#include "qzFramework.h"

#include "HYModuleManager.h"
#include "TRORemoteService.h"
#include "cxImageList.h"
#include "dxBar.h"

#include <algorithm>

// The host hands itself over, then asks for the actions as a phase of its
// own (RegisterModuleActions): a host that refuses raises here, before any
// action is registered, and the module's load fails with the reason.
void TqzClientModuleController::SetHost(THYModuleManager *host)
{
    THYModuleController::SetHost(host);
    if (!host)
        return;
    m_message = host->Message();
    m_channel = host->Channel();
    if (auto *clientHost = qobject_cast<IqzClientHost *>(host)) {
        if (!clientHost->GetBarManager())
            throw EqzError(QStringLiteral("ModuleManager没有指定BarManager!"));
        if (!clientHost->GetPageControl())
            throw EqzError(QStringLiteral("ModuleManager没有指定PageControl!"));
        m_barManager = clientHost->GetBarManager();
        m_pageControl = clientHost->GetPageControl();
        if (TcxImageList *images = clientHost->GetSmallImageList())
            m_barManager->SetImages(images->Images());
    }
}

IqzClientHost *TqzClientModuleController::GetAppHost()
{
    if (auto *clientHost = qobject_cast<IqzClientHost *>(Host()))
        return clientHost;
    throw EqzError(QStringLiteral("Interface not supported"));
}

std::shared_ptr<TRORemoteService> TqzClientModuleController::GetSerivce(const QString &serviceName)
{
    auto *clientHost = qobject_cast<IqzClientHost *>(Host());
    return clientHost ? clientHost->GetSerivce(serviceName) : nullptr;
}

void TqzClientModuleController::BeforeRegisterActions()
{
    THYModuleManager *host = Host();
    if (!host && Framework())
        host = Framework()->ModuleHost();
    ActionRepository()->SetCurrentModule(host ? host->FindModuleByName(ModuleName()) : nullptr);
}

// A class whose registration was refused (its id or name taken) has no
// descriptor of its own: it is skipped, and the descriptor registered
// before under its key keeps its module and kind.
void TqzClientModuleController::RegisterActions(const std::vector<const TqzActionClass *> &classes)
{
    IqzActionRepository *repository = ActionRepository();
    for (const TqzActionClass *cls : classes) {
        if (cls->RegisterSelf)
            cls->RegisterSelf(*cls);
        if (TqzActionDescriptor *descriptor = repository->GetActionProperties(*cls)) {
            descriptor->ModuleKind = GetModuleType();
            if (std::find(m_registered.begin(), m_registered.end(), cls) == m_registered.end())
                m_registered.push_back(cls);
        }
    }
}

void TqzClientModuleController::UnRegisterActions(const std::vector<const TqzActionClass *> &classes)
{
    for (const TqzActionClass *cls : classes) {
        if (cls->UnRegisterSelf)
            cls->UnRegisterSelf(*cls);
        std::erase(m_registered, cls);
    }
}

void TqzClientModuleController::UnRegisterActions(const QStringList &names)
{
    IqzActionRepository *repository = ActionRepository();
    for (const QString &name : names) {
        if (const TqzActionDescriptor *descriptor = repository->GetActionProperties(name))
            std::erase(m_registered, descriptor->ActionClass);
        repository->UnRegisterAction(name);
    }
}

void TqzClientModuleController::RegisterModuleActions()
{
    BeforeRegisterActions();
}

// The descriptors point at the classes, and the classes live in the
// module's library: they must go before the library is unloaded, and so
// must the repository's memory of the module as the one registering.
void TqzClientModuleController::UnregisterModuleActions()
{
    UnRegisterActions(std::vector<const TqzActionClass *>(m_registered));
    ForgetRegisteringModule(this);
}
