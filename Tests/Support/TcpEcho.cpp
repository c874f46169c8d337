/*
 * Provides a plain TCP echo on the loopback interface, and the size of a framed request to compare
 * block sizes with. One thread accepts connections and gives each a thread of its own, which sends
 * back whole blocks. A client calls Connect once and then RoundTrip on that socket; nothing comes
 * back until a full block has arrived.
 */
#include "TcpEcho.h"

#include "TROBinMessage.h"

#include <QtCore/QUuid>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace TestSupport {

namespace {

void noDelay(int fd)
{
    // Nagle's algorithm could hold a small block back until earlier data is acknowledged.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool readAll(int fd, char *p, size_t n)
{
    while (n > 0) {
        const ssize_t got = ::recv(fd, p, n, 0);
        // 0 means that the peer closed, below 0 an error. A block may come in parts, 10 bytes as 4
        // and then 6, hence the loop.
        if (got <= 0)
            return false;
        p += got;
        n -= size_t(got);
    }
    return true;
}

sockaddr_in loopback(quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

} // namespace

// A frame is its 32-bit request id and the message.
int RequestFrameSize(const QString &library, const QString &service, const QString &operation)
{
    TROBinMessage m;
    m.SetClientID(QUuid::createUuid());
    m.InitializeRequestMessage(library, service, operation);
    return 4 + int(m.Finalize().size());
}

TcpEcho::TcpEcho(int block) : fBlock(block)
{
    fListener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(0);
    if (fListener < 0 || ::bind(fListener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
        || ::listen(fListener, 128) != 0)
        throw std::runtime_error("the echo cannot listen on 127.0.0.1");
    // The bind asked for port 0, so the port chosen is read back here.
    socklen_t len = sizeof a;
    ::getsockname(fListener, reinterpret_cast<sockaddr *>(&a), &len);
    fPort = ntohs(a.sin_port);
    // The detached threads hold copies of the descriptor and the block size, not the object.
    std::thread([listener = fListener, block] {
        for (;;) {
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0)
                return;
            noDelay(fd);
            std::thread([fd, block] {
                std::vector<char> buf(static_cast<size_t>(block));
                while (readAll(fd, buf.data(), buf.size()) && ::send(fd, buf.data(), buf.size(), MSG_NOSIGNAL) > 0) {
                }
                ::close(fd);
            }).detach();
        }
    }).detach();
}

// The caller owns the socket and closes it.
int TcpEcho::Connect() const
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = loopback(fPort);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0)
        throw std::runtime_error("the echo does not answer");
    noDelay(fd);
    return fd;
}

bool TcpEcho::RoundTrip(int socket, std::vector<char> &buffer) const
{
    buffer.resize(size_t(fBlock));
    return ::send(socket, buffer.data(), buffer.size(), MSG_NOSIGNAL) == ssize_t(buffer.size())
           && readAll(socket, buffer.data(), buffer.size());
}

} // namespace TestSupport
