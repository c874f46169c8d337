/*
 * Holds the shared channel and definition of a named service and makes a caller-owned message on
 * request.
 */
#include "TRORemoteService.h"

TRORemoteService::TRORemoteService(const QString &serviceName, std::shared_ptr<TROTransportChannel> channel,
                                   std::shared_ptr<const TRODefinition> definition)
    : fServiceName(serviceName), fChannel(std::move(channel)), fDefinition(std::move(definition))
{
    // Channel() and Definition() dereference these without a check of their own.
    if (!fChannel || !fDefinition)
        throw EROException(QStringLiteral("远程服务 %1 需要通道和服务定义").arg(serviceName));
}

std::unique_ptr<TROBinMessage> TRORemoteService::NewMessage() const
{
    return std::make_unique<TROBinMessage>();
}
