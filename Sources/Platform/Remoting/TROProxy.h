#pragma once
// The client's side of a remote service: the base of the generated proxies
// (<Library>_Intf), which turn a typed call into a request message, send it
// through a transport channel and read the answer.

#include "TROSuperTcpChannel.h"

#include <initializer_list>
#include <memory>
#include <vector>

// Base of every proxy. A proxy keeps the message and the channel it was made
// with and uses that one message for every call: calls on one proxy must not
// overlap; threads that call at once use a proxy (and message) each.
class TROProxy
{
public:
    virtual ~TROProxy();
    TROProxy(const TROProxy &) = delete;
    TROProxy &operator=(const TROProxy &) = delete;

    // The service's name on the wire.
    QString GetInterfaceName() const { return QString::fromLatin1(fInterfaceName); }
    QString LibraryName() const { return QString::fromLatin1(fLibrary); }
    TROBinMessage &Message() const { return *fMessage; }
    TROTransportChannel &TransportChannel() const { return *fChannel; }

protected:
    TROProxy(std::shared_ptr<TROBinMessage> message, std::shared_ptr<TROTransportChannel> channel,
             const char *library, const char *interfaceName);

private:
    friend class TROProxyCall;
    std::shared_ptr<TROBinMessage> fMessage;
    std::shared_ptr<TROTransportChannel> fChannel;
    const char *fLibrary;
    const char *fInterfaceName;
    // The same as texts, made once for every call's request.
    const QString fLibraryName;
    const QString fInterfaceNameText;
};

// One call through a proxy: the request is begun at construction; the
// message lets go of the request and the answer at the end, also when the
// call failed.
class TROProxyCall
{
public:
    TROProxyCall(TROProxy &proxy, const char *operation);
    ~TROProxyCall();
    TROProxyCall(const TROProxyCall &) = delete;
    TROProxyCall &operator=(const TROProxyCall &) = delete;

    TROBinWriter &Write(QStringView name) { return fMessage.Write(name); }
    // Sends the request and waits for the answer to this operation.
    void Dispatch();
    TROBinReader &Read(QStringView name) { return fMessage.Read(name); }
    // After the last value the operation answers: an answer that carries
    // more does not fit the definition and raises.
    void EndOfResponse() { fMessage.EndOfParameters(); }

private:
    TROProxy &fProxy;
    TROBinMessage &fMessage;
    const char *fOperation;
};

// The proxy classes by the interface id of their service, registered while
// the library that generated them is loaded.
namespace TROProxyClasses {
using Creator = std::shared_ptr<TROProxy> (*)(std::shared_ptr<TROBinMessage>, std::shared_ptr<TROTransportChannel>);
void Register(const QUuid &interfaceID, Creator creator);
void Unregister(const QUuid &interfaceID);
// nullptr when no proxy class is registered for the id.
std::shared_ptr<TROProxy> Create(const QUuid &interfaceID, std::shared_ptr<TROBinMessage> message,
                                 std::shared_ptr<TROTransportChannel> channel);
} // namespace TROProxyClasses

class TROProxyRegistration
{
public:
    struct Entry
    {
        const char *interfaceID;
        TROProxyClasses::Creator creator;
    };
    TROProxyRegistration(std::initializer_list<Entry> entries);
    ~TROProxyRegistration();
    TROProxyRegistration(const TROProxyRegistration &) = delete;
    TROProxyRegistration &operator=(const TROProxyRegistration &) = delete;

private:
    std::vector<QUuid> fIDs;
};

// A proxy class's creator for the registration.
template <class P>
std::shared_ptr<TROProxy> ROCreateProxy(std::shared_ptr<TROBinMessage> message,
                                        std::shared_ptr<TROTransportChannel> channel)
{
    return std::make_shared<P>(std::move(message), std::move(channel));
}
