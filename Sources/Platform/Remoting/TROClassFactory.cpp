#include "TROClassFactory.h"

#include <QtCore/QMutexLocker>

#include <atomic>

#include <map>
#include <mutex>
#include <shared_mutex>

namespace {

// Every call looks its service up here, from every thread at once, while
// factories come and go only as libraries load: readers share the lock, and
// names compare without regard to case in place. Even a shared lock is a
// write to one place that every processor then fights over; a thread that
// serves one connection asks for the same service call after call, so it
// keeps its last answer and looks again only when the registry changed
// (the generation, only ever read on the way).
struct CaseInsensitiveLess
{
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const { return ROCompareNames(a, b) < 0; }
};

struct Registry
{
    std::shared_mutex lock;
    std::map<QString, TROClassFactory *, CaseInsensitiveLess> byName;
    std::atomic<quint64> generation = 1; // raised under the lock by every change
};

struct LastFound
{
    quint64 generation = 0;
    QString name;
    TROClassFactory *factory = nullptr;
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

TROClassFactory::TROClassFactory(const QString &serviceName, Creator creator, const ROServiceInfo &invoker)
    : fServiceName(serviceName), fCreator(std::move(creator)), fInvoker(invoker)
{
    Registry &r = registry();
    std::unique_lock lock(r.lock);
    if (!r.byName.emplace(serviceName, this).second)
        throw EROException(QStringLiteral("服务 %1 已经注册了类工厂").arg(serviceName));
    r.generation.fetch_add(1, std::memory_order_release);
}

TROClassFactory::~TROClassFactory()
{
    Registry &r = registry();
    std::unique_lock lock(r.lock);
    const auto it = r.byName.find(fServiceName);
    if (it != r.byName.end() && it->second == this) {
        r.byName.erase(it);
        r.generation.fetch_add(1, std::memory_order_release);
    }
}

TROClassFactory *TROClassFactory::Find(QStringView serviceName)
{
    Registry &r = registry();
    thread_local LastFound last;
    if (last.generation == r.generation.load(std::memory_order_acquire) && last.name == serviceName)
        return last.factory;
    std::shared_lock lock(r.lock);
    const auto it = r.byName.find(serviceName);
    last.generation = r.generation.load(std::memory_order_relaxed);
    last.name = serviceName.toString();
    last.factory = it == r.byName.end() ? nullptr : it->second;
    return last.factory;
}

void TROClassFactory::Activate(const TROCallContext &call) const
{
    if (fHook)
        fHook(call);
}

std::unique_ptr<TROService> TROClassFactory::CreateInstance() const
{
    auto instance = fCreator();
    if (!instance)
        throw EROException(QStringLiteral("服务 %1 没有创建实例").arg(fServiceName));
    return instance;
}

void TROClassFactory::Invoke(const TROCallContext &call, const ROOperationInfo &operation, TROBinMessage &response)
{
    Activate(call);
    TROService *instance = AcquireInstance();
    struct Release
    {
        TROClassFactory *factory;
        TROService *instance;
        ~Release() { factory->ReleaseInstance(instance); }
    } release{this, instance};
    instance->Activate(call);
    struct Deactivate
    {
        TROService *instance;
        ~Deactivate() { instance->Deactivate(); }
    } deactivate{instance};
    TROInvocation invocation(*instance, fInvoker, const_cast<TROBinMessage &>(*call.Request), response);
    operation.invoke(invocation);
}

TROService *TROClassFactory::AcquireInstance()
{
    return CreateInstance().release();
}

void TROClassFactory::ReleaseInstance(TROService *instance)
{
    delete instance;
}

// --- pooled instances --------------------------------------------------------

TROPooledClassFactory::TROPooledClassFactory(const QString &serviceName, Creator creator,
                                             const ROServiceInfo &invoker, int poolSize)
    : TROClassFactory(serviceName, std::move(creator), invoker), fPoolSize(qMax(1, poolSize))
{
}

TROPooledClassFactory::~TROPooledClassFactory() = default;

int TROPooledClassFactory::InstanceCount() const
{
    QMutexLocker lock(&fLock);
    return int(fInstances.size());
}

int TROPooledClassFactory::BusyCount() const
{
    QMutexLocker lock(&fLock);
    return int(fInstances.size() - fFree.size());
}

TROService *TROPooledClassFactory::AcquireInstance()
{
    {
        QMutexLocker lock(&fLock);
        if (!fFree.empty()) {
            TROService *instance = fFree.back();
            fFree.pop_back();
            return instance;
        }
        if (int(fInstances.size()) >= fPoolSize)
            throw EROServerTooBusy(QStringLiteral("服务 %1 的 %2 个实例都在使用中，请稍后再试！")
                                       .arg(ServiceName())
                                       .arg(fPoolSize));
        fInstances.emplace_back(); // the slot is taken before the instance is made
    }
    std::unique_ptr<TROService> made;
    try {
        made = CreateInstance();
    } catch (...) {
        QMutexLocker lock(&fLock);
        const auto slot = std::find(fInstances.begin(), fInstances.end(), nullptr);
        if (slot != fInstances.end())
            fInstances.erase(slot);
        throw;
    }
    QMutexLocker lock(&fLock);
    const auto slot = std::find(fInstances.begin(), fInstances.end(), nullptr);
    *slot = std::move(made);
    return slot->get();
}

void TROPooledClassFactory::ReleaseInstance(TROService *instance)
{
    QMutexLocker lock(&fLock);
    fFree.push_back(instance);
}
