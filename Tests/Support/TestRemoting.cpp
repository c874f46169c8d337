/*
 * Sets up servers and channels on the loopback address, and offers raw sockets for tests that
 * write their own bytes. LocalSocket opens the connection, and SendByteByByte sends through
 * SendAll one byte at a time while watching for an answer.
 */
#include "TestRemoting.h"

#include "TROSuperTcpServer.h"

#include <QtNetwork/QTcpServer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSupport {

void ListenLocally(TROSuperTcpServer &server)
{
    server.SetAddress(QHostAddress::LocalHost);
    // Port 0 lets the system pick; the real number is known only once the server is active.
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
    // The probe stops listening as it goes out of scope, which frees the port for the caller but
    // does not reserve it.
    return probe.serverPort();
}

int LocalSocket(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

bool SendAll(int socket, QByteArrayView bytes)
{
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(socket, bytes.data() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        // One send may take only part of the bytes: if 600 of 1000 go, the next turn starts at
        // offset 600.
        sent += n;
    }
    return true;
}

QByteArray SendByteByByte(int socket, QByteArrayView bytes, int intervalMs, QElapsedTimer *firstByte)
{
    QByteArray answer;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (!SendAll(socket, bytes.sliced(i, 1)))
            break;
        if (i == 0 && firstByte)
            firstByte->start();
        pollfd p{socket, POLLIN, 0};
        // The poll is both the pause between bytes and the watch for an answer, so three bytes at
        // 100 ms take about 300 ms when the peer stays silent.
        if (::poll(&p, 1, intervalMs) > 0) {
            char buffer[4096];
            const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
            // A hang-up or error gives 0 or less and leaves the answer empty. The loop ends either
            // way, after a single read of at most 4096 bytes.
            if (n > 0)
                answer.append(buffer, n);
            break;
        }
    }
    return answer;
}

} // namespace TestSupport
