/*
 * Keeps the client's current channel behind a mutex and makes a new message and proxy on it for
 * each request.
 */
#include "qzServiceProxy.h"

#include <QtCore/QMutexLocker>

std::shared_ptr<TROTransportChannel> TqzServiceProxy::Channel() const
{
    QMutexLocker lock(&fLock);
    return fChannel;
}

void TqzServiceProxy::SetChannel(std::shared_ptr<TROTransportChannel> channel)
{
    QMutexLocker lock(&fLock);
    fChannel = std::move(channel);
}

std::shared_ptr<TROProxy> TqzServiceProxy::CreateProxy(const QUuid &interfaceID) const
{
    // The local copy keeps this channel alive should SetChannel replace it meanwhile, and the lock
    // is not held while the proxy is made.
    std::shared_ptr<TROTransportChannel> channel = Channel();
    if (!channel)
        throw EROException(QStringLiteral("服务代理还没有通道，不能调用远程服务"));
    std::shared_ptr<TROProxy> proxy = TROProxyClasses::Create(interfaceID, std::make_shared<TROBinMessage>(), channel);
    if (!proxy)
        throw EROException(QStringLiteral("没有接口 %1 的代理类").arg(interfaceID.toString(QUuid::WithBraces).toUpper()));
    return proxy;
}

TqzServiceProxy &ServiceProxy()
{
    static TqzServiceProxy proxy;
    return proxy;
}
