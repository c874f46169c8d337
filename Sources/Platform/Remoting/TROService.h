#pragma once
// The server side of a remote call: the base class of service
// implementations, the call a service instance serves, and the tables of
// the generated invokers (<Library>_Invk) that read a request's parameters,
// call the implementation and write the answer.

#include "TROBinMessage.h"
#include "TROInMemorySessionManager.h"

#include <exception>
#include <span>

class TROInMemoryEventRepository;
class TROService;
class TROInvocation;

// What the server knows of one call.
struct TROCallContext
{
    QUuid ClientID;
    std::shared_ptr<TROSession> Session; // kept alive for the whole call
    QString ClientAddress; // as the transport reports it; empty when unknown
    TROInMemorySessionManager *SessionManager = nullptr;
    TROInMemoryEventRepository *EventRepository = nullptr;
    const TROBinMessage *Request = nullptr;
    // What the factory's activation hook found out about the caller, left
    // for the instance that serves the call (so that it need not look
    // again); empty when the hook left nothing.
    mutable std::shared_ptr<void> Activation;
};

// One operation of a generated invoker.
struct ROOperationInfo
{
    const char *name;
    void (*invoke)(TROInvocation &call);
};

// A service's invoker: the operations its interface offers, the ancestors'
// first, and the library whose name its answers carry.
struct ROServiceInfo
{
    const char *library;
    const char *name;
    std::span<const ROOperationInfo> operations;

    // Operation names are matched without regard to case.
    const ROOperationInfo *FindOperation(QStringView name) const;
};

// Base of every service implementation. One instance serves one call at a
// time; between calls it keeps nothing of a caller (a pooled instance serves
// many clients in turn): what belongs to a caller lives in the session.
class TROService
{
public:
    TROService();
    virtual ~TROService();
    TROService(const TROService &) = delete;
    TROService &operator=(const TROService &) = delete;

    // Of the call being served; valid from activation to deactivation.
    bool InCall() const { return fCall != nullptr; }
    const TROCallContext &Call() const;
    QUuid ClientID() const { return Call().ClientID; }
    TROSession &Session() const { return *Call().Session; }
    QString ClientAddress() const { return Call().ClientAddress; }
    TROInMemorySessionManager *SessionManager() const { return Call().SessionManager; }
    TROInMemoryEventRepository *EventRepository() const { return Call().EventRepository; }
    // Deletes the caller's session; the call itself goes on with it.
    void DestroySession();

protected:
    // Before the operation runs, with the call's session; raising refuses
    // the call.
    virtual void DoActivate(const TROCallContext &call);
    // After the operation raised, before DoDeactivate: may raise in its
    // place what the caller is to be told; returning lets the failure go
    // to the caller as it is.
    virtual void DoFailed(const std::exception &failure);
    // After the operation, also when it failed.
    virtual void DoDeactivate();

private:
    friend class TROClassFactory;
    void Activate(const TROCallContext &call);
    void Deactivate();

    const TROCallContext *fCall = nullptr;
};

// One operation being served: the generated invoke routine reads the
// request, calls the instance through the service interface and writes the
// response.
class TROInvocation
{
public:
    TROInvocation(TROService &instance, const ROServiceInfo &service, TROBinMessage &request,
                  TROBinMessage &response);

    TROBinMessage &Request;
    TROBinMessage &Response;

    // The instance as the interface that declares the operation; raises when
    // the implementation does not offer it.
    template <class I>
    I &Instance(const char *interfaceName) const
    {
        if (auto *intf = dynamic_cast<I *>(&fInstance))
            return *intf;
        noInterface(interfaceName);
    }
    // After the last parameter: refuses a request that carries more.
    void EndOfRequest() const;
    // The answer, named after the operation, for the library and service of
    // the invoker in use.
    void InitializeResponse(const char *operation);

private:
    [[noreturn]] void noInterface(const char *interfaceName) const;

    TROService &fInstance;
    const ROServiceInfo &fService;
};
