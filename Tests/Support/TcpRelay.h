#pragma once
// A TCP relay on 127.0.0.1 (a port the system chooses) in front of a server
// port: each connection made to it is carried to the server, and the bytes
// that pass each way are counted. For tests and benchmarks that look at
// what a client's calls carry without looking into the client.
// DelayToServerMs holds back what goes to the server by that many
// milliseconds (a slow network's cost per call); OnToServer sees the bytes
// of each connection on their way to the server (RequestLog reads the
// requests out of them), OnToClient those on their way back.

#include <QtCore/QByteArrayView>
#include <QtCore/QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <functional>
#include <thread>
#include <vector>

namespace TestSupport {

class TcpRelay
{
public:
    explicit TcpRelay(quint16 serverPort) : m_serverPort(serverPort)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(0);
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 16) != 0)
            qFatal("the relay cannot listen");
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { accept(); });
    }
    ~TcpRelay()
    {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        m_acceptor.join();
        for (std::thread &pipe : m_pipes)
            pipe.join();
        ::close(m_listener);
    }
    TcpRelay(const TcpRelay &) = delete;
    TcpRelay &operator=(const TcpRelay &) = delete;

    quint16 Port() const { return m_port; }
    // Bytes from the clients to the server and back, since the relay began.
    qint64 ToServer() const { return m_toServer; }
    qint64 ToClient() const { return m_toClient; }

    std::atomic<int> DelayToServerMs{0};
    // Runs on the connection's own thread, connections numbered from 0 in
    // the order they were made; set it before the first connection.
    std::function<void(int connection, QByteArrayView bytes)> OnToServer;
    std::function<void(int connection, QByteArrayView bytes)> OnToClient;

private:
    static sockaddr_in loopback(quint16 port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    void accept()
    {
        while (!m_stop) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address = loopback(m_serverPort);
            if (::connect(server, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
                ::close(server);
                ::close(client);
                continue;
            }
            const int connection = int(m_pipes.size());
            m_pipes.emplace_back([this, client, server, connection] { carry(client, server, connection); });
        }
    }

    // Until either side closes (or the relay stops), what comes from one side
    // goes to the other.
    void carry(int client, int server, int connection)
    {
        char buffer[64 * 1024];
        pollfd sides[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        while (!m_stop) {
            if (::poll(sides, 2, 200) < 0 && errno != EINTR)
                break;
            bool closed = false;
            for (int i = 0; i < 2 && !closed; ++i) {
                if (!(sides[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::recv(sides[i].fd, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    closed = true;
                    break;
                }
                (i == 0 ? m_toServer : m_toClient) += n;
                if (i == 0 && OnToServer)
                    OnToServer(connection, QByteArrayView(buffer, n));
                if (i == 1 && OnToClient)
                    OnToClient(connection, QByteArrayView(buffer, n));
                if (i == 0 && DelayToServerMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(int(DelayToServerMs)));
                for (ssize_t sent = 0; sent < n;) {
                    const ssize_t m = ::send(sides[1 - i].fd, buffer + sent, size_t(n - sent), MSG_NOSIGNAL);
                    if (m <= 0) {
                        closed = true;
                        break;
                    }
                    sent += m;
                }
            }
            if (closed)
                break;
        }
        ::close(client);
        ::close(server);
    }

    quint16 m_serverPort;
    quint16 m_port = 0;
    int m_listener = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_toServer{0};
    std::atomic<qint64> m_toClient{0};
    std::thread m_acceptor;
    std::vector<std::thread> m_pipes;
};

} // namespace TestSupport
