#include "TROSuperTcpServer.h"

#include "ExceptionText.h"
#include "ROSuperTcp_p.h"
#include "TROClassFactory.h"
#include "TROInMemoryEventRepository.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <QtCore/QtEndian>

#include <cxxabi.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <thread>
#include <typeinfo>

namespace {

Q_LOGGING_CATEGORY(lcServer, "qz.remoting.server")

// The class name a remote exception carries: the C++ class of the
// exception, or the class a peer gave a remote exception passed on.
QString exceptionClassName(const std::exception &e)
{
    if (const auto *remote = dynamic_cast<const EROServerException *>(&e))
        return remote->ClassName();
    int status = 0;
    char *name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    QString out = status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(typeid(e).name());
    std::free(name);
    return out;
}

QByteArray exceptionAnswer(const TROBinMessage &request, const QString &className, const QString &text)
{
    TROBinMessage answer;
    answer.SetClientID(request.ClientID());
    answer.InitializeExceptionMessage(request.LibraryName(), request.InterfaceName(), request.MessageName(),
                                      className, text);
    return answer.Finalize();
}

} // namespace

// --- the connections, on the server's own thread ---------------------------------
//
// One thread waits on every connection (epoll) and reads whole frames; each
// request runs on the worker pool, and the worker that served it writes the
// answer itself, so that an answer does not wait for the connections' thread.
// What a socket does not take at once stays with the connection until the
// thread sees the socket writable again.

namespace {

// A connection's requests that run at once; beyond them the server stops
// reading from it until answers have gone out, so that a client cannot pile
// up work by sending without waiting.
constexpr int kMaxInFlight = 32;
// Read from one connection in one turn, so that one sender cannot hold up
// the others.
constexpr qsizetype kReadChunk = 64 * 1024;
constexpr int kReadChunksPerTurn = 16;
// How long a connection that is being closed waits for the client to read
// the last answer and hang up.
constexpr int kLingerMs = 2000;
const char kTooManyConnections[] = "服务器的连接数已达上限，请稍后再试！";
const char kStopping[] = "服务器正在停止，请稍后再试！";

QString peerText(const sockaddr_storage &address)
{
    QHostAddress peer(reinterpret_cast<const sockaddr *>(&address));
    bool v4 = false;
    const quint32 ip4 = peer.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip4).toString() : peer.toString();
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A listening socket on the address; raises with the reason.
int listenOn(const QHostAddress &address, quint16 port, quint16 *bound)
{
    sockaddr_storage a{};
    socklen_t len = 0;
    int family = AF_INET;
    bool dualStack = false;
    if (address == QHostAddress::Any || address.protocol() == QAbstractSocket::IPv6Protocol) {
        family = AF_INET6;
        dualStack = address == QHostAddress::Any;
        auto *a6 = reinterpret_cast<sockaddr_in6 *>(&a);
        a6->sin6_family = AF_INET6;
        a6->sin6_port = htons(port);
        const Q_IPV6ADDR ip = dualStack ? Q_IPV6ADDR{} : address.toIPv6Address();
        std::memcpy(&a6->sin6_addr, &ip, sizeof ip);
        len = sizeof *a6;
    } else {
        auto *a4 = reinterpret_cast<sockaddr_in *>(&a);
        a4->sin_family = AF_INET;
        a4->sin_port = htons(port);
        a4->sin_addr.s_addr = htonl(address == QHostAddress::AnyIPv4 ? INADDR_ANY : address.toIPv4Address());
        len = sizeof *a4;
    }
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int one = 1, zero = 0;
    if (fd >= 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (dualStack)
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
    }
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), len) != 0
        || ::listen(fd, SOMAXCONN) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        throw EROException(QStringLiteral("无法在 %1:%2 上监听：%3")
                               .arg(address.toString())
                               .arg(port)
                               .arg(errnoText(error)));
    }
    len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    *bound = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&a)->sin6_port
                                     : reinterpret_cast<sockaddr_in *>(&a)->sin_port);
    return fd;
}

} // namespace

// What the connections' threads share: the listening socket, the count of
// connections served and the worker pool.
struct TROSuperTcpServer::Running
{
    explicit Running(const TROSuperTcpServer &owner) : owner(owner) {}
    ~Running();

    const TROSuperTcpServer &owner;
    int listen = -1;
    quint16 port = 0;
    std::atomic<int> count = 0;
    // Cleared by StopAccepting: no new connection, no new call.
    std::atomic<bool> accepting = true;
    QThreadPool pool;
    std::vector<std::unique_ptr<Reactor>> reactors;
};

class TROSuperTcpServer::Reactor
{
public:
    explicit Reactor(Running &shared) : fShared(shared), fOwner(shared.owner) {}
    ~Reactor()
    {
        for (int fd : {fEpoll, fWake})
            if (fd >= 0)
                ::close(fd);
    }

    // Starts the thread; raises when the system refuses.
    void Start()
    {
        fEpoll = ::epoll_create1(EPOLL_CLOEXEC);
        fWake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (fEpoll < 0 || fWake < 0)
            throw EROException(QStringLiteral("无法启动服务器：%1").arg(errnoText(errno)));
        watch(fWake, kWakeTag, EPOLLIN);
        // Every thread waits on the listener; one of them takes each client.
        watch(fShared.listen, kListenTag, EPOLLIN | EPOLLEXCLUSIVE);
        fThread = std::thread([this] { loop(); });
    }

    // No more connections for this thread; the listener itself is shut by
    // the server.
    void StopListening()
    {
        ::epoll_ctl(fEpoll, EPOLL_CTL_DEL, fShared.listen, nullptr);
    }

    // Ends the loop and lets go of every connection; answers still to come
    // find no connection.
    void Stop()
    {
        fStop = true;
        wake();
        if (fThread.joinable())
            fThread.join();
        for (auto &[id, c] : std::map(fConns))
            drop(c);
    }

private:
    struct Conn
    {
        quint64 id = 0;
        int fd = -1;
        QString peer;
        bool counted = false;
        // the connections' thread only
        QByteArray in;
        qsizetype pos = 0; // bytes of `in` already taken
        bool greeted = false;
        bool closing = false;
        QElapsedTimer lastByte, closingSince;
        // under the lock: the workers write answers
        QMutex lock;
        QByteArray out;
        qsizetype outPos = 0;
        int inFlight = 0;
        bool paused = false;
        bool resumeQueued = false;
        bool dropped = false;
        bool shutDown = false;
        quint32 interest = 0;

        ~Conn() { ::close(fd); }
    };
    using ConnPtr = std::shared_ptr<Conn>;
    static constexpr quint64 kWakeTag = 0;
    static constexpr quint64 kListenTag = 1;

    void watch(int fd, quint64 tag, quint32 events)
    {
        epoll_event e{};
        e.events = events;
        e.data.u64 = tag;
        ::epoll_ctl(fEpoll, EPOLL_CTL_ADD, fd, &e);
    }

    void wake()
    {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t n = ::write(fWake, &one, sizeof one);
    }

    void loop()
    {
        epoll_event events[64];
        QElapsedTimer sinceCheck;
        sinceCheck.start();
        while (!fStop) {
            const int n = ::epoll_wait(fEpoll, events, 64, 250);
            for (int i = 0; i < n && !fStop; ++i) {
                const quint64 tag = events[i].data.u64;
                if (tag == kWakeTag) {
                    quint64 count;
                    [[maybe_unused]] const ssize_t r = ::read(fWake, &count, sizeof count);
                    resumeQueued();
                } else if (tag == kListenTag) {
                    accept();
                } else if (const auto it = fConns.find(tag); it != fConns.end()) {
                    const ConnPtr c = it->second;
                    if (events[i].events & EPOLLOUT)
                        flush(c);
                    if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR | EPOLLRDHUP))
                        read(c);
                }
            }
            if (sinceCheck.elapsed() >= 250) {
                closeStalled();
                sinceCheck.restart();
            }
        }
    }

    void accept()
    {
        for (;;) {
            sockaddr_storage address{};
            socklen_t len = sizeof address;
            const int fd = ::accept4(fShared.listen, reinterpret_cast<sockaddr *>(&address), &len,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EMFILE || errno == ENFILE) {
                    // The client stays queued; without a pause every thread
                    // would wake for it again at once.
                    qCWarning(lcServer, "No descriptor left for a new connection: %s", qPrintable(errnoText(errno)));
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                return;
            }
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            auto c = std::make_shared<Conn>();
            c->id = ++fNextId;
            c->fd = fd;
            c->peer = peerText(address);
            c->lastByte.start();
            c->interest = EPOLLIN | EPOLLRDHUP;
            fConns[c->id] = c;
            watch(fd, c->id, c->interest);
            const int max = fOwner.fMaxConnections;
            if (max > 0 && fShared.count.load() >= max) {
                qCWarning(lcServer, "Refused a connection from %s: %d connections are open", qPrintable(c->peer),
                          fShared.count.load());
                closeAfter(c, QByteArray(kTooManyConnections));
                continue;
            }
            c->counted = true;
            ++fShared.count;
        }
    }

    void read(const ConnPtr &c)
    {
        char chunk[kReadChunk];
        for (int turn = 0; turn < kReadChunksPerTurn; ++turn) {
            const ssize_t n = ::recv(c->fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                if (!c->closing) {
                    c->in.append(chunk, n);
                    c->lastByte.restart();
                }
                if (n < qsizetype(sizeof chunk))
                    break;
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                return drop(c); // the client has gone
            } else if (errno == EAGAIN) {
                break;
            }
        }
        if (!c->closing)
            parse(c);
    }

    void parse(const ConnPtr &c)
    {
        using namespace ROSuperTcp;
        if (!c->greeted) {
            const qsizetype have = qMin<qsizetype>(c->in.size(), HelloSize);
            if (std::memcmp(c->in.constData(), Hello, size_t(have)) != 0) {
                qCWarning(lcServer, "Refused a connection from %s: no greeting", qPrintable(c->peer));
                return closeAfter(c, fOwner.fInvalidConnectionAnswer.toUtf8());
            }
            if (have < HelloSize)
                return;
            c->greeted = true;
            c->pos = HelloSize;
            QMutexLocker lock(&c->lock);
            send(*c, Hello, HelloSize);
        }
        while (c->in.size() - c->pos >= PrefixSize) {
            const char *p = c->in.constData() + c->pos;
            const quint32 requestId = qFromLittleEndian<quint32>(p);
            qint64 size = 0;
            try {
                size = TROBinMessage::FrameSize(QByteArrayView(p + IdSize, TROBinMessage::HeaderSize),
                                                fOwner.fMaxPackageSize);
            } catch (const EROException &e) {
                // Where the next frame would begin is unknown: answer and close.
                qCWarning(lcServer, "Refused a frame from %s: %s", qPrintable(c->peer), qPrintable(e.Message()));
                return closeAfter(c, frame(requestId, exceptionAnswer(TROBinMessage(),
                                                                      QStringLiteral("EROMessageError"), e.Message())));
            }
            if (c->in.size() - c->pos < IdSize + size)
                break;
            {
                QMutexLocker lock(&c->lock);
                if (c->inFlight >= kMaxInFlight) {
                    c->paused = true;
                    setInterest(*c);
                    break;
                }
                ++c->inFlight;
            }
            QByteArray request = c->in.mid(c->pos + IdSize, size);
            c->pos += IdSize + size;
            run(c, requestId, std::move(request));
        }
        if (c->pos > 0 && (c->pos == c->in.size() || c->pos >= kReadChunk)) {
            c->in.remove(0, c->pos);
            c->pos = 0;
        }
    }

    void run(const ConnPtr &c, quint32 requestId, QByteArray request)
    {
        if (!fShared.accepting) {
            const QByteArray answer = frame(requestId, exceptionAnswer(TROBinMessage(), QStringLiteral("EROException"),
                                                                       QString::fromUtf8(kStopping)));
            QMutexLocker lock(&c->lock);
            send(*c, answer.constData(), answer.size());
            --c->inFlight;
            return;
        }
        fShared.pool.start([this, c, requestId, request = std::move(request)] {
            const QByteArray answer = frame(requestId, fOwner.process(request, c->peer));
            QMutexLocker lock(&c->lock);
            send(*c, answer.constData(), answer.size());
            --c->inFlight;
            if (c->paused && !c->resumeQueued && !c->dropped) {
                c->resumeQueued = true;
                {
                    QMutexLocker queue(&fResumeLock);
                    fResume.push_back(c->id);
                }
                wake();
            }
        });
    }

    // Connections that stopped reading for their answers to go out.
    void resumeQueued()
    {
        std::vector<quint64> ids;
        {
            QMutexLocker queue(&fResumeLock);
            ids.swap(fResume);
        }
        for (quint64 id : ids) {
            const auto it = fConns.find(id);
            if (it == fConns.end())
                continue;
            const ConnPtr c = it->second;
            {
                QMutexLocker lock(&c->lock);
                c->paused = false;
                c->resumeQueued = false;
                setInterest(*c);
            }
            parse(c);
        }
    }

    static QByteArray frame(quint32 requestId, const QByteArray &message)
    {
        QByteArray out(ROSuperTcp::IdSize, Qt::Uninitialized);
        qToLittleEndian<quint32>(requestId, out.data());
        return out + message;
    }

    // Under the connection's lock, on any thread: sends what the socket
    // takes now and keeps the rest for when it is writable.
    void send(Conn &c, const char *data, qsizetype size)
    {
        if (c.dropped)
            return;
        if (c.outPos == c.out.size()) {
            const ssize_t n = ::send(c.fd, data, size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return; // the connection is broken; reading will find it out
            const qsizetype sent = qMax<ssize_t>(n, 0);
            if (sent == size)
                return;
            data += sent;
            size -= sent;
        }
        c.out.append(data, size);
        setInterest(c);
    }

    void flush(const ConnPtr &c)
    {
        QMutexLocker lock(&c->lock);
        while (c->outPos < c->out.size()) {
            const ssize_t n = ::send(c->fd, c->out.constData() + c->outPos, size_t(c->out.size() - c->outPos),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR)
                    return;
                lock.unlock();
                return drop(c);
            }
            c->outPos += n;
        }
        c->out.clear();
        c->outPos = 0;
        setInterest(*c);
        finishClosing(*c);
    }

    // Under the lock.
    void setInterest(Conn &c)
    {
        if (c.dropped)
            return;
        const quint32 want = (c.paused ? 0u : quint32(EPOLLIN | EPOLLRDHUP)) | (c.outPos < c.out.size() ? quint32(EPOLLOUT) : 0u);
        if (want == c.interest)
            return;
        c.interest = want;
        epoll_event e{};
        e.events = want;
        e.data.u64 = c.id;
        ::epoll_ctl(fEpoll, EPOLL_CTL_MOD, c.fd, &e);
    }

    // Sends the last words and reads nothing more; the connection goes when
    // the client hangs up or the linger time is over.
    void closeAfter(const ConnPtr &c, const QByteArray &last)
    {
        c->closing = true;
        c->closingSince.start();
        QMutexLocker lock(&c->lock);
        send(*c, last.constData(), last.size());
        finishClosing(*c);
    }

    // Under the lock: once all is sent, tell the client that nothing more
    // comes.
    static void finishClosing(Conn &c)
    {
        if (c.closing && !c.shutDown && c.outPos == c.out.size()) {
            ::shutdown(c.fd, SHUT_WR);
            c.shutDown = true;
        }
    }

    void drop(const ConnPtr &c)
    {
        if (!fConns.erase(c->id))
            return;
        if (c->counted)
            --fShared.count;
        QMutexLocker lock(&c->lock);
        c->dropped = true;
        ::epoll_ctl(fEpoll, EPOLL_CTL_DEL, c->fd, nullptr);
        // Calls that still run hold the connection; the descriptor closes
        // with the last of them.
        ::shutdown(c->fd, SHUT_RDWR);
    }

    void closeStalled()
    {
        std::vector<ConnPtr> doomed;
        for (const auto &[id, c] : fConns) {
            if (c->closing) {
                if (c->closingSince.hasExpired(kLingerMs))
                    doomed.push_back(c);
                continue;
            }
            bool paused;
            {
                QMutexLocker lock(&c->lock);
                paused = c->paused;
            }
            const bool partial = !c->greeted || (c->in.size() > c->pos && !paused);
            if (partial && c->lastByte.hasExpired(fOwner.fReadTimeout)) {
                qCWarning(lcServer, "Closed a connection from %s: its request stopped arriving", qPrintable(c->peer));
                doomed.push_back(c);
            }
        }
        for (const ConnPtr &c : doomed)
            drop(c);
    }

    Running &fShared;
    const TROSuperTcpServer &fOwner;
    int fEpoll = -1, fWake = -1;
    std::thread fThread;
    std::atomic<bool> fStop = false;
    std::map<quint64, ConnPtr> fConns;
    quint64 fNextId = 1; // 0 and 1 tag the wake-up and the listener
    QMutex fResumeLock;
    std::vector<quint64> fResume;
};

TROSuperTcpServer::Running::~Running()
{
    for (auto &reactor : reactors)
        reactor->Stop();
    // Calls that still run finish; their answers find no connection.
    pool.waitForDone();
    reactors.clear();
    if (listen >= 0)
        ::close(listen);
}

// --- TROSuperTcpServer ---------------------------------------------------------

TROSuperTcpServer::TROSuperTcpServer(QObject *parent)
    : QObject(parent),
      fOwnSessions(std::make_unique<TROInMemorySessionManager>()),
      fOwnEvents(std::make_unique<TROInMemoryEventRepository>(fOwnSessions.get())),
      fSessions(fOwnSessions.get()),
      fEvents(fOwnEvents.get())
{
}

TROSuperTcpServer::~TROSuperTcpServer()
{
    SetActive(false);
}

TROInMemorySessionManager *TROSuperTcpServer::SessionManager() const
{
    return fSessions;
}

void TROSuperTcpServer::SetSessionManager(TROInMemorySessionManager *sessions)
{
    fSessions = sessions ? sessions : fOwnSessions.get();
}

TROInMemoryEventRepository *TROSuperTcpServer::EventRepository() const
{
    return fEvents;
}

void TROSuperTcpServer::SetEventRepository(TROInMemoryEventRepository *repository)
{
    fEvents = repository ? repository : fOwnEvents.get();
}

bool TROSuperTcpServer::Active() const
{
    return fRunning != nullptr;
}

void TROSuperTcpServer::SetActive(bool active)
{
    if (active == Active())
        return;
    if (active) {
        if (!fEvents->SessionManager())
            fEvents->SetSessionManager(fSessions);
        auto running = std::make_unique<Running>(*this);
        running->pool.setMaxThreadCount(qMax(1, fMaxWorkerThreads));
        running->listen = listenOn(fAddress, fPort, &running->port);
        for (int i = 0; i < qBound(1, QThread::idealThreadCount() / 2, 4); ++i) {
            running->reactors.push_back(std::make_unique<Reactor>(*running));
            running->reactors.back()->Start();
        }
        fPort = running->port;
        fRunning = std::move(running);
    } else {
        fRunning.reset();
    }
}

// The listener is shut rather than closed: a thread that is accepting on it
// right now gets an error instead of a descriptor that may have been reused,
// and clients that connect from now on are refused. It is closed with the
// rest when the server goes inactive.
void TROSuperTcpServer::StopAccepting()
{
    if (!fRunning || !fRunning->accepting.exchange(false))
        return;
    for (const auto &reactor : fRunning->reactors)
        reactor->StopListening();
    ::shutdown(fRunning->listen, SHUT_RDWR);
}

bool TROSuperTcpServer::WaitForCalls(int timeoutMs)
{
    return !fRunning || fRunning->pool.waitForDone(timeoutMs);
}

int TROSuperTcpServer::ConnectionCount() const
{
    return fRunning ? fRunning->count.load() : 0;
}

QByteArray TROSuperTcpServer::process(const QByteArray &frame, const QString &peer) const
{
    TROBinMessage request;
    request.SetMaxMessageSize(fMaxPackageSize);
    try {
        try {
            request.ReadFromStream(frame);
        } catch (const EROServerException &) {
            throw EROMessageError(QStringLiteral("远程消息格式错误：客户端发来的不是请求"));
        }
        if (request.Kind() != TROBinMessage::MessageKind::Request)
            throw EROMessageError(QStringLiteral("远程消息格式错误：客户端发来的不是请求"));
        const QUuid client = request.ClientID();
        if (client.isNull())
            throw EROMessageError(QStringLiteral("远程消息格式错误：请求没有客户端标识"));

        TROClassFactory *factory = TROClassFactory::Find(request.InterfaceName());
        if (!factory)
            throw EROException(QStringLiteral("服务器上没有服务 %1").arg(request.InterfaceName()));
        const bool poll = request.MessageName() == QLatin1StringView(ROSuperTcp::GetEventsOperation);
        const ROOperationInfo *operation = poll ? nullptr : factory->Invoker().FindOperation(request.MessageName());
        if (!poll && !operation)
            throw EROException(QStringLiteral("服务 %1 没有操作 %2").arg(factory->ServiceName(), request.MessageName()));

        TROCallContext call;
        call.ClientID = client;
        call.Session = factory->RequiresSession() ? fSessions->GetSession(client) : fSessions->FindOrCreateSession(client);
        call.Session->SetLastAccessed(fSessions->Now());
        call.ClientAddress = peer;
        call.SessionManager = fSessions;
        call.EventRepository = fEvents;
        call.Request = &request;

        TROBinMessage response;
        response.SetClientID(client);
        response.SetUseCompression(fUseCompression);
        response.SetMaxMessageSize(fMaxPackageSize);
        if (poll) {
            factory->Activate(call);
            bool more = false;
            const QList<QByteArray> events =
                fEvents->GetEventData(client, qMin(ROSuperTcp::MaxEventBytesPerPoll, fMaxPackageSize / 2), &more);
            response.InitializeResponseMessage(request.LibraryName(), factory->ServiceName(),
                                               QString::fromLatin1(ROSuperTcp::GetEventsOperation));
            response.Write(u"More").WriteBoolean(more);
            for (const QByteArray &event : events)
                response.Write(u"Event").WriteBinary(ROBinary(event));
        } else {
            factory->Invoke(call, *operation, response);
        }
        return response.Finalize();
    } catch (const std::exception &e) {
        if (fOnCallFailed) {
            // The log must never keep the client from its answer.
            try {
                fOnCallFailed(request, e);
            } catch (...) {
            }
        }
        return exceptionAnswer(request, exceptionClassName(e), ExceptionText(e));
    } catch (...) {
        return exceptionAnswer(request, QStringLiteral("Exception"), QStringLiteral("服务器发生未知错误"));
    }
}
