/*
 * Runs the client half of a remote call and keeps the table that makes proxies by interface id. A
 * TROProxyCall begins the request in the proxy's message, the caller writes parameters, and
 * Dispatch sends it and checks what came back. Results have to be read while the call object
 * lives, since its destructor clears the message. One mutex guards the table, and a
 * TROProxyRegistration ties its entries to its own lifetime.
 */
#include "TROProxy.h"

#include "ROInternedName.h"

#include <QtCore/QMutexLocker>

#include <map>

TROProxy::TROProxy(std::shared_ptr<TROBinMessage> message, std::shared_ptr<TROTransportChannel> channel,
                   const char *library, const char *interfaceName)
    : fMessage(std::move(message)), fChannel(std::move(channel)), fLibrary(library), fInterfaceName(interfaceName),
      fLibraryName(QString::fromLatin1(library)), fInterfaceNameText(QString::fromLatin1(interfaceName))
{
    // Tests the members, because the parameters of the same kind were already moved from.
    if (!fMessage || !fChannel)
        throw EROException(QStringLiteral("远程服务 %1 需要消息和通道").arg(QLatin1StringView(interfaceName)));
}

TROProxy::~TROProxy() = default;

// --- TROProxyCall ------------------------------------------------------------

TROProxyCall::TROProxyCall(TROProxy &proxy, const char *operation)
    : fProxy(proxy), fMessage(*proxy.fMessage), fOperation(operation)
{
    fMessage.InitializeRequestMessage(proxy.fLibraryName, proxy.fInterfaceNameText,
                                      ROInternedName(QLatin1StringView(operation)));
}

TROProxyCall::~TROProxyCall()
{
    fMessage.Clear();
}

void TROProxyCall::Dispatch()
{
    // The channel reads the answer into the same message, so Kind() and MessageName() describe the
    // answer from here on.
    fProxy.fChannel->Dispatch(fMessage);
    // The answer is named "<operation>Response".
    const QString name = fMessage.MessageName();
    const QLatin1StringView operation(fOperation), suffix("Response");
    // The length is compared first because first() and sliced() need a name at least that long.
    // For "Login" the name must have 5 + 8 = 13 characters.
    const bool named = name.size() == operation.size() + suffix.size()
                       && ROSameName(QStringView(name).first(operation.size()), operation)
                       && ROSameName(QStringView(name).sliced(operation.size()), suffix);
    if (fMessage.Kind() != TROBinMessage::MessageKind::Response || !named)
        throw EROMessageError(QStringLiteral("远程消息格式错误：%1 的回答是 %2")
                                  .arg(QLatin1StringView(fOperation), fMessage.MessageName()));
}

// --- the proxy classes -------------------------------------------------------

namespace {

struct ProxyRegistry
{
    QMutex lock;
    std::map<QUuid, TROProxyClasses::Creator> byID;
};

ProxyRegistry &proxyRegistry()
{
    // Built on first use, so a registration object made during static initialization finds it
    // ready.
    static ProxyRegistry r;
    return r;
}

} // namespace

void TROProxyClasses::Register(const QUuid &interfaceID, Creator creator)
{
    ProxyRegistry &r = proxyRegistry();
    QMutexLocker lock(&r.lock);
    r.byID[interfaceID] = creator;
}

void TROProxyClasses::Unregister(const QUuid &interfaceID)
{
    ProxyRegistry &r = proxyRegistry();
    QMutexLocker lock(&r.lock);
    r.byID.erase(interfaceID);
}

std::shared_ptr<TROProxy> TROProxyClasses::Create(const QUuid &interfaceID, std::shared_ptr<TROBinMessage> message,
                                                  std::shared_ptr<TROTransportChannel> channel)
{
    Creator creator = nullptr;
    {
        // The lock ends with this block, before the creator runs: QMutex is not recursive, so a
        // creator that used the table would deadlock under it.
        ProxyRegistry &r = proxyRegistry();
        QMutexLocker lock(&r.lock);
        const auto it = r.byID.find(interfaceID);
        if (it != r.byID.end())
            creator = it->second;
    }
    return creator ? creator(std::move(message), std::move(channel)) : nullptr;
}

TROProxyRegistration::TROProxyRegistration(std::initializer_list<Entry> entries)
{
    for (const Entry &e : entries) {
        const QUuid id = QUuid::fromString(QLatin1StringView(e.interfaceID));
        TROProxyClasses::Register(id, e.creator);
        fIDs.push_back(id);
    }
}

TROProxyRegistration::~TROProxyRegistration()
{
    for (const QUuid &id : fIDs)
        TROProxyClasses::Unregister(id);
}
