#include "qzClientModuleManager.h"

#include "Actions/qzBillIntf.h"

#include "qzExceptions.h"

#include "cxEditRepository.h"

namespace {

// The cached interface, or the first loaded module whose main object
// offers I, in load order; the search is repeated while none does.
template <class I>
I *cachedInterface(const THYModuleManager &modules, I *&cache, THYModule *&owner, const QString &missing)
{
    for (int i = 0; !cache && i < modules.ModuleCount(); ++i) {
        THYModule *module = modules.Module(i);
        cache = qobject_cast<I *>(module->MainObject());
        owner = cache ? module : nullptr;
    }
    if (!cache)
        throw EqzError(missing);
    return cache;
}

} // namespace

TqzClientModuleManager::TqzClientModuleManager(QObject *parent) : THYModuleManager(parent) {}

// The modules go here, not in the base's destructor: by then this class's
// BeforeUnloadModule would no longer run and the cached pointers would
// outlive their modules for a moment.
TqzClientModuleManager::~TqzClientModuleManager()
{
    m_system = nullptr;
    m_billSupport = nullptr;
    UnloadModules();
}

void TqzClientModuleManager::Loaded()
{
    AutoLoad = false;
    THYModuleManager::Loaded();
}

IqzClientSystem *TqzClientModuleManager::GetSystemIntf()
{
    return cachedInterface(*this, m_system, m_systemModule, QStringLiteral("系统模块没有载入，系统不能运行！"));
}

IqzBillSupport *TqzClientModuleManager::GetBillSupportIntf()
{
    return cachedInterface(*this, m_billSupport, m_billModule, QStringLiteral("单据模块没有载入，系统不能运行！"));
}

void TqzClientModuleManager::BeforeUnloadModule(THYModule *module)
{
    if (module == m_systemModule) {
        m_system = nullptr;
        m_systemModule = nullptr;
    }
    if (module == m_billModule) {
        m_billSupport = nullptr;
        m_billModule = nullptr;
    }
}

std::shared_ptr<TRORemoteService> TqzClientModuleManager::GetROService(const QString &serviceName)
{
    std::shared_ptr<TRORemoteService> service;
    if (OnGetROService)
        OnGetROService(serviceName, service);
    return service;
}

std::shared_ptr<TRORemoteService> TqzClientModuleManager::GetSerivce(const QString &serviceName)
{
    return GetROService(serviceName);
}

QObject *TqzClientModuleManager::GetEditStyle(const QString &styleName)
{
    return GetSystemIntf()->GetEditStyle(styleName);
}

TcxStyle *TqzClientModuleManager::GetColorStyle(const QString &styleName)
{
    return GetSystemIntf()->GetColorStyle(styleName);
}

TcxEditRepositorySpinItem *TqzClientModuleManager::GetMoneyEditStyle(const QString &styleName)
{
    return qobject_cast<TcxEditRepositorySpinItem *>(GetEditStyle(styleName));
}

TcxImageList *TqzClientModuleManager::GetSmallImageList()
{
    return GetSystemIntf()->GetSmallImageList();
}

TcxImageList *TqzClientModuleManager::GetLargeImageList()
{
    return GetSystemIntf()->GetLargeImageList();
}
