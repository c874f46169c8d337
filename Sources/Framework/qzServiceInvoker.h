#pragma once
// A remote service bound to a value, whose operations are called by name:
// invoker.Call("GetServerTime", args) where the system wrote
// Service.GetServerTime(0). C++ has no late-bound calls, so the member
// name and the argument list are given to Call (a member call that expects
// a result) or CallProc (one that does not); output parameters come back in
// the list.

#include "TRORemoteService.h"

#include <QtCore/QVariantList>

#include <memory>

class TRODynamicRequest;

class TqzServiceInvoker
{
public:
    // Bound to no service.
    TqzServiceInvoker();
    explicit TqzServiceInvoker(std::shared_ptr<TRORemoteService> service);
    ~TqzServiceInvoker();
    TqzServiceInvoker(const TqzServiceInvoker &other);
    TqzServiceInvoker &operator=(const TqzServiceInvoker &other);

    TRORemoteService *RemoteService() const { return fService.get(); }

    // Without arguments a property read that makes no call: "RemoteService"
    // (any case) answers the bound service as a TRORemoteService *, any
    // other name an empty value. With arguments the remote operation of
    // that name, given every parameter but its result in order (an
    // operation without parameters takes one argument, which is ignored);
    // the result comes back, and Out and InOut parameters are written back
    // into the arguments. Raises "动态调用参数数量不正确！<service>.<operation>"
    // before anything is sent when the arguments do not fit.
    QVariant Call(const QString &member, QVariantList &args);
    // The remote operation, given every parameter in order; Out and InOut
    // parameters are written back: structures and arrays the caller passed
    // take the answer's values, other arguments are replaced.
    void CallProc(const QString &member, QVariantList &args);

    // Structures, arrays and streams that a call answered stay valid until
    // the next call of this invoker (or of a copy that shares them).

private:
    TRODynamicRequest &request(const QString &member);
    [[noreturn]] void countError(const QString &member) const;

    std::shared_ptr<TRORemoteService> fService;
    std::shared_ptr<TRODynamicRequest> fLast;
};

Q_DECLARE_METATYPE(TRORemoteService *)
