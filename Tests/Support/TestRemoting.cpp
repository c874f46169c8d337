#include "TestRemoting.h"

#include "TROSuperTcpServer.h"

#include <QtNetwork/QTcpServer>

namespace TestSupport {

void ListenLocally(TROSuperTcpServer &server)
{
    server.SetAddress(QHostAddress::LocalHost);
    server.SetPort(0);
    server.SetActive(true);
}

std::shared_ptr<TROSuperTcpChannel> LocalChannel(quint16 port, const QUuid &clientId)
{
    auto channel = std::make_shared<TROSuperTcpChannel>();
    channel->SetHost(QStringLiteral("127.0.0.1"));
    channel->SetPort(port);
    channel->SetClientID(clientId);
    return channel;
}

int FreeLocalPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace TestSupport
