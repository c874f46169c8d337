#include "TROSuperTcpChannel.h"

#include "ROSuperTcp_p.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QMutexLocker>
#include <QtCore/QtEndian>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The largest store of an answer the channel keeps for the next one.
constexpr qsizetype kKeptStoreMax = 256 * 1024;

// Milliseconds after an answer within which the connection is taken to be
// open without looking.
constexpr qint64 kFreshMs = 200;

// The texts the client program recognises to give the user a hint.
const char kRequestTimeout[] = "Timeout waiting for response";
const char kConnectTimeout[] = "Timeout";

// The network's failures in the client's words: the system's own texts
// follow the machine's locale (English under C), the client's are Chinese.
QString errnoText(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return QStringLiteral("连接被拒绝");
    case ETIMEDOUT:
        return QStringLiteral("连接超时");
    case ECONNRESET:
        return QStringLiteral("连接被对方重置");
    case ECONNABORTED:
        return QStringLiteral("连接被中止");
    case EPIPE:
        return QStringLiteral("连接已断开");
    case EHOSTUNREACH:
    case EHOSTDOWN:
        return QStringLiteral("无法到达主机");
    case ENETUNREACH:
    case ENETDOWN:
        return QStringLiteral("网络不可用");
    case EADDRNOTAVAIL:
        return QStringLiteral("地址不可用");
    default:
        return QStringLiteral("系统错误 %1").arg(error);
    }
}

QString resolverText(int code)
{
    switch (code) {
    case EAI_NONAME:
        return QStringLiteral("主机名不存在");
    case EAI_AGAIN:
        return QStringLiteral("暂时无法解析主机名");
    default:
        return QStringLiteral("无法解析主机名（%1）").arg(code);
    }
}

[[noreturn]] void connectionLost()
{
    throw EROException(QStringLiteral("与服务器的连接已断开"));
}

// Waits until the socket is ready for `events`; false when the deadline
// passed first.
bool waitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const qint64 left = deadline.remainingTime(); // -1: forever
        const int rc = ::poll(&p, 1, left < 0 ? -1 : int(qMin<qint64>(left, 1 << 30)));
        if (rc > 0)
            return true;
        if (rc == 0)
            return false;
        if (errno != EINTR)
            throw EROException(QStringLiteral("网络错误：%1").arg(errnoText(errno)));
    }
}

QDeadlineTimer deadlineIn(int ms)
{
    return ms > 0 ? QDeadlineTimer(ms) : QDeadlineTimer(QDeadlineTimer::Forever);
}

} // namespace

// --- TROTransportChannel -----------------------------------------------------

TROTransportChannel::TROTransportChannel() : fClientID(QUuid::createUuid()) {}

TROTransportChannel::~TROTransportChannel() = default;

QUuid TROTransportChannel::ClientID() const
{
    QMutexLocker lock(&fIdLock);
    return fClientID;
}

void TROTransportChannel::SetClientID(const QUuid &id)
{
    QMutexLocker lock(&fIdLock);
    fClientID = id;
}

// --- TROSuperTcpChannel ------------------------------------------------------

// Tells the handlers of the connections made and lost while the channel's
// lock was held, once it is released: a handler may call through the
// channel. Declared before the lock's guard, so that it goes after it.
class TROSuperTcpChannel::ConnectionEvents
{
public:
    explicit ConnectionEvents(TROSuperTcpChannel &channel) : fChannel(channel) {}
    ~ConnectionEvents()
    {
        std::vector<bool> changes;
        {
            QMutexLocker lock(&fChannel.fLock);
            changes.swap(fChannel.fConnectionChanges);
        }
        for (const bool connected : changes) {
            // A copy: the handler may set another in its place.
            const ConnectionHandler handler = connected ? fChannel.fOnConnected : fChannel.fOnDisconnected;
            if (!handler)
                continue;
            // Told while a call may be failing: what a handler raises must
            // not end the program.
            try {
                handler(fChannel);
            } catch (const std::exception &e) {
                qWarning("connection handler failed: %s", e.what());
            }
        }
    }

private:
    TROSuperTcpChannel &fChannel;
};

TROSuperTcpChannel::TROSuperTcpChannel() = default;

TROSuperTcpChannel::~TROSuperTcpChannel()
{
    disconnect();
}

void TROSuperTcpChannel::SetHost(const QString &host)
{
    ConnectionEvents events(*this);
    QMutexLocker lock(&fLock);
    if (host != fHost)
        disconnect();
    fHost = host;
}

void TROSuperTcpChannel::SetPort(quint16 port)
{
    ConnectionEvents events(*this);
    QMutexLocker lock(&fLock);
    if (port != fPort)
        disconnect();
    fPort = port;
}

bool TROSuperTcpChannel::Active() const
{
    QMutexLocker lock(&fLock);
    return fSocket >= 0;
}

void TROSuperTcpChannel::SetActive(bool active)
{
    ConnectionEvents events(*this);
    QMutexLocker lock(&fLock);
    if (!active) {
        disconnect();
    } else if (fSocket < 0) {
        try {
            connectToServer();
        } catch (EROException &e) {
            if (fOnFailure)
                fOnFailure(*this, e);
            throw;
        }
    }
}

// A refusal for want of a login goes to the login-needed handler with the
// lock released, since the handler logs in through this channel; the same
// request bytes are sent again, once, when it asks for that. The repeated
// call carries the client id of the first, the one the login was made for.
void TROSuperTcpChannel::Dispatch(TROBinMessage &message)
{
    if (fOnDispatch)
        fOnDispatch(message);
    QByteArray request;
    for (bool repeat = false;; repeat = true) {
        std::optional<EROServerException> loginNeeded;
        {
            ConnectionEvents events(*this);
            QMutexLocker lock(&fLock);
            try {
                if (!repeat)
                    request = finish(message);
                dispatch(message, request);
                return;
            } catch (EROServerException &e) {
                if (repeat || !fOnLoginNeeded || e.ClassName() != QLatin1StringView("EROSessionNotFound")) {
                    if (fOnFailure)
                        fOnFailure(*this, e);
                    throw;
                }
                loginNeeded = e;
            } catch (EROException &e) {
                if (fOnFailure)
                    fOnFailure(*this, e);
                throw;
            }
        }
        bool retry = false;
        const LoginNeededHandler loginHandler = fOnLoginNeeded;
        loginHandler(*this, *loginNeeded, retry);
        if (!retry) {
            if (fOnFailure)
                fOnFailure(*this, *loginNeeded);
            throw *loginNeeded;
        }
    }
}

QByteArray TROSuperTcpChannel::finish(TROBinMessage &message) const
{
    message.SetClientID(ClientID());
    message.SetUseCompression(fUseCompression);
    message.SetMaxMessageSize(fMaxPackageSize);
    return message.Finalize();
}

void TROSuperTcpChannel::dispatch(TROBinMessage &message, const QByteArray &request)
{
    // A server that was restarted closed our connection meanwhile. Looking
    // costs a system call, which a caller that calls again right after an
    // answer is spared: no server stops and comes back within that time.
    if (fSocket >= 0 && (!fLastAnswer.isValid() || fLastAnswer.hasExpired(kFreshMs)) && peerClosed())
        disconnect();
    const bool fresh = fSocket < 0;
    if (fresh)
        connectToServer();
    const quint32 id = ++fNextId;
    if (!send(id, request)) {
        // The server got no whole request, so it ran nothing: sending again
        // on a new connection is safe.
        disconnect();
        if (fresh)
            connectionLost();
        connectToServer();
        if (!send(id, request)) {
            disconnect();
            connectionLost();
        }
    }
    try {
        receive(id, message);
        fLastAnswer.start();
    } catch (const EROServerException &) {
        fLastAnswer.start();
        throw; // the answer was read whole: the connection serves on
    } catch (...) {
        // An answer that comes late must not be taken for the next one.
        disconnect();
        throw;
    }
}

void TROSuperTcpChannel::connectToServer()
{
    const QDeadlineTimer deadline = deadlineIn(fConnectTimeout);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const QByteArray host = fHost.toUtf8();
    const QByteArray port = QByteArray::number(fPort);
    if (const int rc = ::getaddrinfo(host.constData(), port.constData(), &hints, &found); rc != 0)
        throw EROException(QStringLiteral("找不到服务器 %1：%2").arg(fHost, resolverText(rc)));
    int error = 0;
    for (addrinfo *a = found; a && fSocket < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            error = errno;
            continue;
        }
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            if (errno != EINPROGRESS) {
                error = errno;
                ::close(fd);
                continue;
            }
            if (!waitFor(fd, POLLOUT, deadline)) {
                ::close(fd);
                ::freeaddrinfo(found);
                throw EROException(QString::fromLatin1(kConnectTimeout));
            }
            socklen_t len = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
            if (error != 0) {
                ::close(fd);
                continue;
            }
        }
        fSocket = fd;
    }
    ::freeaddrinfo(found);
    if (fSocket < 0)
        throw EROException(QStringLiteral("无法连接服务器 %1:%2：%3").arg(fHost).arg(fPort).arg(errnoText(error)));

    // Requests are small and a call waits for its answer: send at once.
    const int one = 1;
    ::setsockopt(fSocket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    try {
        if (::send(fSocket, ROSuperTcp::Hello, ROSuperTcp::HelloSize, MSG_NOSIGNAL) != ROSuperTcp::HelloSize)
            connectionLost();
        qsizetype got = 0;
        QByteArray refusal;
        // The greeting, or a refusal text that ends with the connection.
        for (;;) {
            char buf[256];
            if (!waitFor(fSocket, POLLIN, deadline))
                throw EROException(QString::fromLatin1(kConnectTimeout));
            const ssize_t n = ::recv(fSocket, buf, sizeof buf, 0);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0)
                break;
            refusal.append(buf, n);
            if (refusal.size() >= ROSuperTcp::HelloSize
                && std::memcmp(refusal.constData(), ROSuperTcp::Hello, ROSuperTcp::HelloSize) == 0) {
                if (refusal.size() > ROSuperTcp::HelloSize)
                    throw EROMessageError(QStringLiteral("服务器的问候后面有多余的数据"));
                got = ROSuperTcp::HelloSize;
                break;
            }
            if (refusal.size() > ROSuperTcp::MaxRefusalSize)
                break;
        }
        if (got != ROSuperTcp::HelloSize) {
            if (refusal.isEmpty())
                connectionLost();
            throw EROException(QString::fromUtf8(refusal.left(ROSuperTcp::MaxRefusalSize)));
        }
        // From now on a call waits for its answer in the read itself (the
        // socket's own time-out), not in a poll before it.
        ::fcntl(fSocket, F_SETFL, ::fcntl(fSocket, F_GETFL) & ~O_NONBLOCK);
        fSocketTimeout = -1;
    } catch (...) {
        disconnect();
        throw;
    }
    fGreeted = true;
    fConnectionChanges.push_back(true);
}

void TROSuperTcpChannel::disconnect()
{
    if (fSocket >= 0) {
        ::close(fSocket);
        fSocket = -1;
    }
    fInbox.clear();
    fAnswerStore.clear();
    fLastAnswer.invalidate();
    // A connection that was never greeted was never told as made.
    if (std::exchange(fGreeted, false))
        fConnectionChanges.push_back(false);
}

// Between calls the server sends nothing; anything readable is the end of
// the connection (or a stray answer, which a new connection also clears).
bool TROSuperTcpChannel::peerClosed() const
{
    pollfd p{fSocket, POLLIN | POLLRDHUP, 0};
    return ::poll(&p, 1, 0) != 0;
}

bool TROSuperTcpChannel::send(quint32 id, const QByteArray &message)
{
    char prefix[ROSuperTcp::IdSize];
    qToLittleEndian<quint32>(id, prefix);
    iovec parts[2] = {{prefix, sizeof prefix}, {const_cast<char *>(message.constData()), size_t(message.size())}};
    int first = 0;
    const QDeadlineTimer deadline = deadlineIn(fRequestTimeout);
    while (first < 2) {
        msghdr m{};
        m.msg_iov = parts + first;
        m.msg_iovlen = size_t(2 - first);
        ssize_t n = ::sendmsg(fSocket, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                if (!waitFor(fSocket, POLLOUT, deadline))
                    throw EROException(QString::fromLatin1(kRequestTimeout));
                continue;
            }
            return false;
        }
        while (first < 2 && size_t(n) >= parts[first].iov_len) {
            n -= ssize_t(parts[first].iov_len);
            ++first;
        }
        if (first < 2) {
            parts[first].iov_base = static_cast<char *>(parts[first].iov_base) + n;
            parts[first].iov_len -= size_t(n);
        }
    }
    return true;
}

// The socket's receive time-out follows RequestTimeout; set again only
// when that changed.
void TROSuperTcpChannel::applyReceiveTimeout()
{
    const int ms = qMax(fRequestTimeout, 0);
    if (ms == fSocketTimeout)
        return;
    timeval t{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(fSocket, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    fSocketTimeout = ms;
}

// Reads until the inbox holds `size` bytes, as much as has come each time,
// so that a small answer takes one read. The first read of a call waits in
// the socket (one system call where a poll and a read would be two); later
// ones wait for what is left of the deadline.
void TROSuperTcpChannel::fill(qsizetype size, const QDeadlineTimer &deadline, bool &waited)
{
    while (fInbox.size() < size) {
        // The store of the last answer, when its message no longer holds it.
        if (fInbox.isEmpty() && fAnswerStore.isDetached()) {
            fInbox = std::exchange(fAnswerStore, QByteArray());
            fInbox.resize(0); // keeps its room
        }
        // Room grows with what arrives, not with what a header announces.
        const qsizetype have = fInbox.size();
        fInbox.resize(qMax(have + 64 * 1024, qMin(size, have * 2)));
        ssize_t n;
        if (!waited) {
            waited = true;
            n = ::recv(fSocket, fInbox.data() + have, size_t(fInbox.size() - have), 0);
            if (n < 0 && errno == EAGAIN) {
                fInbox.resize(have);
                throw EROException(QString::fromLatin1(kRequestTimeout));
            }
        } else {
            if (!waitFor(fSocket, POLLIN, deadline)) {
                fInbox.resize(have);
                throw EROException(QString::fromLatin1(kRequestTimeout));
            }
            n = ::recv(fSocket, fInbox.data() + have, size_t(fInbox.size() - have), MSG_DONTWAIT);
        }
        fInbox.resize(have + qMax<ssize_t>(n, 0));
        if (n == 0)
            connectionLost();
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            throw EROException(QStringLiteral("与服务器的连接已断开：%1").arg(errnoText(errno)));
    }
}

// Reads frames until the one of the request id, and the message from it.
void TROSuperTcpChannel::receive(quint32 id, TROBinMessage &message)
{
    applyReceiveTimeout();
    const QDeadlineTimer deadline = deadlineIn(fRequestTimeout);
    bool waited = false;
    for (;;) {
        fill(ROSuperTcp::PrefixSize, deadline, waited);
        const QByteArrayView header(fInbox.constData() + ROSuperTcp::IdSize, TROBinMessage::HeaderSize);
        const qint64 size = TROBinMessage::FrameSize(header, fMaxPackageSize);
        fill(ROSuperTcp::IdSize + size, deadline, waited);
        const quint32 answerId = qFromLittleEndian<quint32>(fInbox.constData());
        if (answerId != id) {
            // The answer to an earlier call that gave up waiting.
            fInbox.remove(0, ROSuperTcp::IdSize + size);
            continue;
        }
        if (fInbox.size() == ROSuperTcp::IdSize + size) {
            // The inbox holds this answer alone, as it mostly does: the
            // message reads it in place. The channel keeps a share of a
            // store of common size, and reads the next answer into it once
            // the message has let go of it.
            QByteArray answer = std::exchange(fInbox, QByteArray());
            if (answer.capacity() <= kKeptStoreMax)
                fAnswerStore = answer;
            message.ReadFromStream(answer, ROSuperTcp::IdSize, size);
        } else {
            const QByteArray answer = fInbox.mid(ROSuperTcp::IdSize, size);
            fInbox.remove(0, ROSuperTcp::IdSize + size);
            message.ReadFromStream(answer);
        }
        return;
    }
}
