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
    try {
        operation.invoke(invocation);
    } catch (const std::exception &failure) {
        instance->DoFailed(failure);
        throw;
    }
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
    : TROClassFactory(serviceName, std::move(creator), invoker), fPoolSize(qMax(1, poolSize)),
      fSlots(new Slot[size_t(fPoolSize)])
{
}

TROPooledClassFactory::~TROPooledClassFactory() = default;

int TROPooledClassFactory::InstanceCount() const
{
    return fMade.load();
}

int TROPooledClassFactory::BusyCount() const
{
    return fMade.load() - fFreeCount.load();
}

namespace {

// Where a thread starts looking among the slots: threads spread over them,
// and a thread that calls in a loop mostly takes back the instance it gave
// back, from a slot no other thread touches.
int slotHint(int slotCount)
{
    static std::atomic<unsigned> nextThread = 0;
    thread_local const unsigned thread = nextThread.fetch_add(1, std::memory_order_relaxed);
    return int(thread % unsigned(slotCount));
}

} // namespace

// Every call of every session comes through here: a lock would make the
// calls of all connections queue on it (and, when its holder loses its
// processor, wait for it), so the pool takes and gives back with atomic
// operations. A call first reserves a free instance by the count, and only
// then looks for it: the count never exceeds the instances in the slots,
// so the one it reserved is there. When none is free and the pool is full,
// every instance is serving a call at that moment: the call is refused.
TROService *TROPooledClassFactory::AcquireInstance()
{
    for (;;) {
        int free = fFreeCount.load(std::memory_order_relaxed);
        while (free > 0)
            if (fFreeCount.compare_exchange_weak(free, free - 1, std::memory_order_acquire))
                return takeFree();
        int made = fMade.load(std::memory_order_relaxed);
        while (made < fPoolSize) {
            if (!fMade.compare_exchange_weak(made, made + 1))
                continue;
            std::unique_ptr<TROService> instance;
            try {
                instance = CreateInstance();
                QMutexLocker lock(&fLock);
                fInstances.push_back(std::move(instance));
                return fInstances.back().get();
            } catch (...) {
                --fMade;
                throw;
            }
        }
        // One was given back meanwhile: take it.
        if (fFreeCount.load() > 0)
            continue;
        throw EROServerTooBusy(QStringLiteral("服务 %1 的 %2 个实例都在使用中，请稍后再试！")
                                   .arg(ServiceName())
                                   .arg(fPoolSize));
    }
}

TROService *TROPooledClassFactory::takeFree()
{
    for (int i = slotHint(fPoolSize);; i = (i + 1) % fPoolSize) {
        std::atomic<TROService *> &slot = fSlots[i].instance;
        TROService *instance = slot.load(std::memory_order_relaxed);
        if (instance && slot.compare_exchange_strong(instance, nullptr, std::memory_order_acquire))
            return instance;
    }
}

// The instance lies in a slot before it is counted free. There is always an
// empty slot: the pool holds at most one instance per slot, and this one is
// in none.
void TROPooledClassFactory::ReleaseInstance(TROService *instance)
{
    for (int i = slotHint(fPoolSize);; i = (i + 1) % fPoolSize) {
        std::atomic<TROService *> &slot = fSlots[i].instance;
        TROService *empty = nullptr;
        if (!slot.load(std::memory_order_relaxed)
            && slot.compare_exchange_strong(empty, instance, std::memory_order_release))
            break;
    }
    fFreeCount.fetch_add(1, std::memory_order_release);
}
