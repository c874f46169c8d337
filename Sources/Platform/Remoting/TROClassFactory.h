#pragma once
// Class factories: how the server gets a service instance for a call. Each
// service is registered under its name with a factory that makes a new
// instance per call or lends one from a pool, and with the generated
// invoker of the service.

#include "TROService.h"

#include <QtCore/QMutex>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Every instance of a pooled service is serving a call.
class EROServerTooBusy : public EROException
{
public:
    using EROException::EROException;
};

// The plain factory: a new instance for every call, freed after it.
class TROClassFactory
{
public:
    using Creator = std::function<std::unique_ptr<TROService>()>;
    // Sees the call and its session before the operation runs (and before a
    // poll for events); raising refuses the call with that exception.
    using ActivationHook = std::function<void(const TROCallContext &call)>;

    // Registers the factory under the service name (without regard to case)
    // until it is destroyed; a second factory for the same name raises.
    TROClassFactory(const QString &serviceName, Creator creator, const ROServiceInfo &invoker);
    virtual ~TROClassFactory();
    TROClassFactory(const TROClassFactory &) = delete;
    TROClassFactory &operator=(const TROClassFactory &) = delete;

    QString ServiceName() const { return fServiceName; }
    const ROServiceInfo &Invoker() const { return fInvoker; }

    // A call from a client that has no session fails with
    // EROSessionNotFound instead of opening one.
    bool RequiresSession() const { return fRequiresSession; }
    void SetRequiresSession(bool required) { fRequiresSession = required; }
    void SetActivationHook(ActivationHook hook) { fHook = std::move(hook); }

    // Runs the activation hook.
    void Activate(const TROCallContext &call) const;
    // Serves one operation: gets an instance, activates it, runs the invoker
    // and gives the instance back, also when something fails.
    void Invoke(const TROCallContext &call, const ROOperationInfo &operation, TROBinMessage &response);

    // The factory registered for a service name; nullptr when none.
    static TROClassFactory *Find(QStringView serviceName);

protected:
    virtual TROService *AcquireInstance();
    virtual void ReleaseInstance(TROService *instance);
    std::unique_ptr<TROService> CreateInstance() const;

private:
    const QString fServiceName;
    const Creator fCreator;
    const ROServiceInfo &fInvoker;
    bool fRequiresSession = false;
    ActivationHook fHook;
};

// Instances lent to one call at a time from a pool. None are made in
// advance: an instance is made at the first call that finds no free one,
// up to PoolSize; with all of them busy a call fails with EROServerTooBusy.
class TROPooledClassFactory : public TROClassFactory
{
public:
    static constexpr int DefaultPoolSize = 50;

    TROPooledClassFactory(const QString &serviceName, Creator creator, const ROServiceInfo &invoker,
                          int poolSize = DefaultPoolSize);
    ~TROPooledClassFactory() override;

    int PoolSize() const { return fPoolSize; }
    // Instances made so far, and how many of them serve a call now.
    int InstanceCount() const;
    int BusyCount() const;

protected:
    TROService *AcquireInstance() override;
    void ReleaseInstance(TROService *instance) override;

private:
    TROService *takeFree();

    const int fPoolSize;
    // The free instances lie in slots, one slot per instance the pool may
    // hold, each on a cache line of its own; fFreeCount counts those that a
    // call may take.
    struct alignas(64) Slot
    {
        std::atomic<TROService *> instance = nullptr;
    };
    const std::unique_ptr<Slot[]> fSlots;
    // Every call changes the count twice: on a line of its own, away from
    // what each call only reads (the hook, the invoker).
    alignas(64) std::atomic<int> fFreeCount = 0;
    std::atomic<int> fMade = 0; // made or being made
    alignas(64) QMutex fLock; // the owners' list
    std::vector<std::unique_ptr<TROService>> fInstances;
};
