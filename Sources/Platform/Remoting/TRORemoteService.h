#pragma once
// A remote service as a client names it: the service's name, the channel
// that reaches the server and the library definition that says what its
// operations take. Every call gets a message of its own, so that calls
// through one remote service never share a message.

#include "TRODefinition.h"
#include "TROSuperTcpChannel.h"

#include <memory>

class TRORemoteService
{
public:
    TRORemoteService(const QString &serviceName, std::shared_ptr<TROTransportChannel> channel,
                     std::shared_ptr<const TRODefinition> definition);

    QString ServiceName() const { return fServiceName; }
    TROTransportChannel &Channel() const { return *fChannel; }
    std::shared_ptr<TROTransportChannel> SharedChannel() const { return fChannel; }
    const TRODefinition &Definition() const { return *fDefinition; }

    // A new message for one call.
    std::unique_ptr<TROBinMessage> NewMessage() const;

private:
    QString fServiceName;
    std::shared_ptr<TROTransportChannel> fChannel;
    std::shared_ptr<const TRODefinition> fDefinition;
};
