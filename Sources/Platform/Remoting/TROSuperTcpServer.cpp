#include "TROSuperTcpServer.h"

#include "ExceptionText.h"
#include "FailureLog.h"
#include "ROSuperTcp_p.h"
#include "TROClassFactory.h"
#include "TROInMemoryEventRepository.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QtEndian>

#include <cxxabi.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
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

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString serverErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString peerText(const sockaddr_storage &address)
{
    QHostAddress peer(reinterpret_cast<const sockaddr *>(&address));
    bool v4 = false;
    const quint32 ip4 = peer.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip4).toString() : peer.toString();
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
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
                               .arg(serverErrnoText(error)));
    }
    len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    *bound = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&a)->sin6_port
                                     : reinterpret_cast<sockaddr_in *>(&a)->sin_port);
    return fd;
}

// A connection's requests that run at once; beyond them nobody reads from
// it until answers have gone out, so that a client cannot pile up work by
// sending without waiting.
constexpr int kMaxInFlight = 32;
// Room for one read; a frame that is still coming gets what it lacks.
constexpr qsizetype kReadChunk = 64 * 1024;
// A call reads its request where it lies in the connection's read buffer,
// which it shares until it has its answer: the thread that reads next has
// let go of it by then and reads into the same bytes. Only a thread that
// takes over the reading while a call runs writes into a copy of its own.
// A frame from this size on that fills the buffer alone takes the buffer
// along, so that such a copy is never large.
constexpr qsizetype kMoveFrom = 4096;
// How long a connection that is being closed waits for the client to read
// the last answer and hang up.
constexpr qint64 kLingerMs = 2000;
// How often time-outs and long calls are looked for.
constexpr int kHousekeepingMs = 50;
// A call that has run this long while its client sent more gets another
// thread to read the connection on.
constexpr qint64 kHandOverMs = 50;
// How long an answer may wait for a client that does not read it.
constexpr int kSendTimeoutMs = 60000;
// Every call counts itself running and takes one of the MaxWorkerThreads
// permits, and gives both back when its answer has gone. One counter for
// all connections would be a cache line that every processor takes from
// the others twice per call; the counts are spread over lines instead,
// each connection on the line of its id.
constexpr int kStripes = 64;

struct alignas(64) Stripe
{
    std::atomic<int> value = 0;
};

// MaxWorkerThreads permits spread over stripes: a call takes one from the
// stripe of its connection, another stripe's when that one has none, and
// waits when no stripe has one left; it gives it back where it took it.
class CallPermits
{
public:
    explicit CallPermits(int total) : fCount(std::clamp(total, 1, kStripes))
    {
        for (int i = 0; i < fCount; ++i)
            fStripes[size_t(i)].value = total / fCount + (i < total % fCount ? 1 : 0);
    }

    // The stripe the permit came from.
    int Acquire(quint64 connection)
    {
        const int home = int(connection % quint64(fCount));
        for (;;) {
            if (const int s = take(home); s >= 0)
                return s;
            std::unique_lock lock(fWaitLock);
            // Counted before looking again: a permit given back from now on
            // sees the waiter and wakes it.
            ++fWaiting;
            const int s = take(home);
            if (s < 0)
                fWake.wait(lock);
            --fWaiting;
            if (s >= 0)
                return s;
        }
    }

    void Release(int stripe)
    {
        fStripes[size_t(stripe)].value.fetch_add(1);
        if (fWaiting.load() > 0) {
            std::lock_guard lock(fWaitLock);
            fWake.notify_one();
        }
    }

private:
    int take(int home)
    {
        for (int i = 0; i < fCount; ++i) {
            const int s = (home + i) % fCount;
            std::atomic<int> &v = fStripes[size_t(s)].value;
            int have = v.load(std::memory_order_relaxed);
            while (have > 0)
                if (v.compare_exchange_weak(have, have - 1))
                    return s;
        }
        return -1;
    }

    const int fCount;
    std::array<Stripe, kStripes> fStripes;
    alignas(64) std::atomic<int> fWaiting = 0;
    std::mutex fWaitLock;
    std::condition_variable fWake;
};

const char kTooManyConnections[] = "服务器的连接数已达上限，请稍后再试！";
const char kOwnerShareFull[] = "该用户的连接数已达上限，请关闭不用的连接后再试！";
const char kStopping[] = "服务器正在停止，请稍后再试！";

} // namespace

// What the server was told when it became active.
struct TROSuperTcpServer::Settings
{
    bool useCompression;
    qint64 maxPackageSize;
    qint64 maxPackageSizeWithoutLogin;
    qint64 maxInflateMemory;
    qint64 maxAnswerSize;
    int maxConnections;
    int maxConnectionsWithoutLogin;
    int maxConnectionsPerOwner;
    int reservedConnections;
    int maxWorkerThreads;
    int readTimeout;
    int greetingTimeout;
    QByteArray invalidConnectionAnswer;
    LoggedInCheck loggedInCheck;
    OwnerCheck ownerCheck;
    FailedCallHook onCallFailed;
    ClientErrorText clientErrorText;
    TROInMemorySessionManager *sessions;
    TROInMemoryEventRepository *events;
};


// --- the running server ---------------------------------------------------------
//
// Each connection has a thread of its own that waits in the socket's read,
// takes the request it completes and runs the call itself, then writes the
// answer: a call costs the two wake-ups that a plain request and answer over
// TCP cost, with no hand-over between threads and no lock that all
// connections share, and a client and the thread that serves it stay near
// each other on the processors. MaxWorkerThreads bounds the calls that run
// at once.
//
// While its thread runs a call, a connection is not read. A client may send
// its next request before the answer comes: when a call has run for a while
// and the connection has more to read, housekeeping gives the reading to a
// new thread, and the first one ends with its call; so a call that waits on
// the database or a lock never holds up the calls after it.
//
// Housekeeping also closes the connections whose greeting or request stops
// arriving (it shuts the socket down, and the blocked read returns), and
// those that linger after their last words.

struct TROSuperTcpServer::Running
{
    struct Conn
    {
        quint64 id = 0;
        int fd = -1;
        QString peer;
        qint64 acceptedMs = 0;
        bool counted = false; // against MaxConnections; fixed once admitted
        bool reserved = false; // beyond MaxConnections, for a privileged owner
        QString owner; // whose, once logged in (under the connections' lock)

        // The reading thread's own.
        QByteArray in; // bytes [pos, len) are not taken yet
        qsizetype len = 0, pos = 0;

        std::atomic<bool> greeted = false;
        std::atomic<bool> partial = false; // a greeting or frame is half-way
        std::atomic<bool> closing = false;
        std::atomic<bool> loggedIn = false;
        std::atomic<bool> dropped = false;
        std::atomic<qint64> lastByteMs = 0;
        std::atomic<qint64> closingSinceMs = 0;
        std::atomic<int> inFlight = 0;

        // Which thread reads, and whether it is in a call.
        std::mutex stateLock;
        quint64 reader = 0;
        bool readerInCall = false;
        qint64 callSinceMs = 0;

        // Answers go out one at a time.
        std::mutex writeLock;
        bool shutDown = false;

        ~Conn() { ::close(fd); }
    };
    using ConnPtr = std::shared_ptr<Conn>;

    // A request: where its message lies in which buffer.
    struct Job
    {
        ConnPtr conn;
        quint32 requestId = 0;
        QByteArray buffer;
        qsizetype offset = 0, size = 0;
    };

    explicit Running(const Settings &settings)
        : settings(settings), fCalls(qMax(1, settings.maxWorkerThreads))
    {
    }
    ~Running();

    void Start(const QHostAddress &address, quint16 port);
    void StopAccepting();
    bool WaitForCalls(int timeoutMs);

    const Settings settings;
    int listen = -1;
    quint16 port = 0;
    std::atomic<int> count = 0; // connections counted against the cap
    // Cleared by StopAccepting: no new connection, no new call.
    std::atomic<bool> accepting = true;

private:
    void acceptLoop();
    bool admit(const ConnPtr &c);
    // Counts the connection as one of a logged-in client's; false when the
    // client's owner may hold no more (or the connection is in the reserve
    // and the owner is not privileged): the connection is to be closed.
    bool markLoggedIn(Conn &c, const QUuid &client);
    bool startReader(const ConnPtr &c, bool takeOver = false);
    void threadDone();
    void serve(const ConnPtr &c, quint64 token);

    enum class Step { Frame, More, Stop };
    Step takeFrame(const ConnPtr &c, Job &job);
    bool receive(const ConnPtr &c);
    void refuseFrame(const ConnPtr &c, quint32 requestId, const EROException &refusal);
    void run(Job &job);

    bool send(Conn &c, const char *prefix, qsizetype prefixSize, const QByteArray &message);
    void closeAfter(const ConnPtr &c, const QByteArray &last);
    void drop(const ConnPtr &c);

    void housekeeping();
    void handOver(const ConnPtr &c, qint64 now);

    // The answer to the request; closeAfter tells that the connection is
    // to close once it has gone (its client's owner holds its share).
    QByteArray answer(const Job &job, bool *closeAfter);

    std::atomic<bool> fStopping = false;
    std::thread fAcceptor, fHousekeeper;
    std::mutex fHousekeeperLock;
    std::condition_variable fHousekeeperWake;

    // The connections by id; the lock also keeps two connections from
    // being admitted at once.
    std::mutex fConnsLock;
    std::map<quint64, ConnPtr> fConns;
    std::map<quint64, std::weak_ptr<Conn>> fWithoutLogin; // oldest first
    std::map<QString, int> fOwnerConns; // logged-in connections per owner
    quint64 fNextId = 1;
    std::atomic<quint64> fNextToken = 1;

    // The connections' threads, waited for when the server stops.
    std::mutex fThreadsLock;
    std::condition_variable fThreadsDone;
    int fThreads = 0;

    CallPermits fCalls;
    // Calls that have started and not yet sent their answers, on the stripe
    // of their connection's id.
    std::array<Stripe, kStripes> fRunningCalls;
    int runningCalls() const;
    std::atomic<qint64> fInflating = 0; // bytes of compressed requests once inflated
};

// The listener is shut rather than closed: the blocked accept returns with
// an error instead of a descriptor that may have been reused, and clients
// that connect from now on are refused. It is closed with the rest when the
// server goes inactive.
void TROSuperTcpServer::Running::StopAccepting()
{
    if (accepting.exchange(false))
        ::shutdown(listen, SHUT_RDWR);
}

// A call's count goes up and down on one stripe, so that no stripe is ever
// below zero and the sum is never less than the calls that run.
int TROSuperTcpServer::Running::runningCalls() const
{
    int calls = 0;
    for (const Stripe &s : fRunningCalls)
        calls += s.value.load();
    return calls;
}

// Looks every few milliseconds: the calls keep no lock in common to be
// told by.
bool TROSuperTcpServer::Running::WaitForCalls(int timeoutMs)
{
    const qint64 deadline = nowMs() + qMax(0, timeoutMs);
    while (runningCalls() > 0) {
        if (nowMs() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void TROSuperTcpServer::Running::Start(const QHostAddress &address, quint16 wantedPort)
{
    listen = listenOn(address, wantedPort, &port);
    fAcceptor = std::thread([this] { acceptLoop(); });
    fHousekeeper = std::thread([this] { housekeeping(); });
}

TROSuperTcpServer::Running::~Running()
{
    fStopping = true;
    if (listen >= 0)
        ::shutdown(listen, SHUT_RDWR); // the blocked accept returns
    if (fAcceptor.joinable())
        fAcceptor.join();
    {
        std::lock_guard lock(fHousekeeperLock);
        fHousekeeperWake.notify_all();
    }
    if (fHousekeeper.joinable())
        fHousekeeper.join();
    // Every connection's read returns; calls that still run finish, and
    // their answers find no connection.
    std::vector<ConnPtr> all;
    {
        std::lock_guard lock(fConnsLock);
        for (const auto &[id, c] : fConns)
            all.push_back(c);
    }
    for (const ConnPtr &c : all)
        drop(c);
    std::unique_lock lock(fThreadsLock);
    fThreadsDone.wait(lock, [this] { return fThreads == 0; });
    if (listen >= 0)
        ::close(listen);
}

// --- accepting -----------------------------------------------------------------

void TROSuperTcpServer::Running::acceptLoop()
{
    while (!fStopping && accepting) {
        sockaddr_storage address{};
        socklen_t len = sizeof address;
        const int fd = ::accept4(listen, reinterpret_cast<sockaddr *>(&address), &len, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE) {
                // The client stays queued; without a pause the loop would
                // spin on it.
                FailureLog::Write(lcServer(), QString(), QStringLiteral("full descriptor table"),
                                  QStringLiteral("No descriptor left for a new connection: %1").arg(serverErrnoText(errno)));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            continue;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const timeval sendTimeout{kSendTimeoutMs / 1000, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
        auto c = std::make_shared<Conn>();
        c->fd = fd;
        c->peer = peerText(address);
        c->acceptedMs = nowMs();
        c->lastByteMs = c->acceptedMs;
        if (admit(c)) {
            if (!startReader(c))
                drop(c);
        } else {
            // The last words go out, and housekeeping closes the connection
            // once the linger time is over.
            closeAfter(c, QByteArray(kTooManyConnections));
        }
    }
}

// Whether the connection may be served: lists it, and counts it when it may.
// Beyond the share of connections without a login, and when the server is
// full, the one of them that waited longest without a call running makes
// room; a full server with none to spare takes the connection into its
// reserve while that lasts.
bool TROSuperTcpServer::Running::admit(const ConnPtr &c)
{
    ConnPtr evicted;
    {
        std::lock_guard lock(fConnsLock);
        c->id = fNextId++;
        fConns.emplace(c->id, c);
        const auto idleWithoutLogin = [this]() -> ConnPtr {
            for (const auto &[id, weak] : fWithoutLogin) {
                const ConnPtr old = weak.lock();
                if (old && old->inFlight.load() == 0)
                    return old;
            }
            return nullptr;
        };
        const int max = settings.maxConnections;
        if (max > 0 && count.load() >= max) {
            if (settings.loggedInCheck)
                evicted = idleWithoutLogin();
            if (evicted) {
                fWithoutLogin.erase(evicted->id);
            } else if (count.load() < max + qMax(0, settings.reservedConnections)) {
                c->reserved = true;
            } else {
                FailureLog::Write(lcServer(), c->peer, QStringLiteral("refused connection"),
                                  QStringLiteral("Refused a connection from %1: %2 connections are open")
                                      .arg(c->peer)
                                      .arg(count.load()));
                return false;
            }
        }
        if (!settings.loggedInCheck) {
            c->loggedIn = true;
        } else {
            const int share = settings.maxConnectionsWithoutLogin;
            if (share > 0 && int(fWithoutLogin.size()) >= share) {
                if (evicted) {
                    // The full server's room went to another connection.
                    fWithoutLogin.emplace(evicted->id, evicted);
                    evicted = nullptr;
                }
                evicted = idleWithoutLogin();
                if (!evicted) {
                    FailureLog::Write(lcServer(), c->peer, QStringLiteral("refused connection"),
                                      QStringLiteral("Refused a connection from %1: %2 connections without a login are busy")
                                          .arg(c->peer)
                                          .arg(fWithoutLogin.size()));
                    return false;
                }
                fWithoutLogin.erase(evicted->id);
            }
            fWithoutLogin.emplace(c->id, c);
        }
        c->counted = true;
        ++count;
    }
    if (evicted) {
        FailureLog::Write(lcServer(), evicted->peer, QStringLiteral("idle connection closed"),
                          QStringLiteral("Closed an idle connection from %1 without a login to make room for %2")
                              .arg(evicted->peer, c->peer),
                          false);
        drop(evicted);
    }
    return true;
}

bool TROSuperTcpServer::Running::markLoggedIn(Conn &c, const QUuid &client)
{
    if (c.loggedIn)
        return true;
    // Asked outside the lock: the check may take locks of its own.
    ClientOwner owner;
    if (settings.ownerCheck) {
        try {
            owner = settings.ownerCheck(client);
        } catch (...) {
            owner = ClientOwner();
        }
    }
    std::lock_guard lock(fConnsLock);
    if (c.loggedIn)
        return true;
    if (!owner.privileged) {
        const int share = settings.maxConnectionsPerOwner;
        const auto held = owner.key.isEmpty() ? fOwnerConns.end() : fOwnerConns.find(owner.key);
        if (c.reserved || (share > 0 && held != fOwnerConns.end() && held->second >= share)) {
            FailureLog::Write(lcServer(), c.peer, QStringLiteral("connection over its share"),
                              QStringLiteral("Closing a connection from %1: %2")
                                  .arg(c.peer, c.reserved ? QStringLiteral("the reserve is kept for privileged users")
                                                          : QStringLiteral("its user holds its share")));
            return false;
        }
    }
    if (c.dropped)
        return true; // its count has gone already
    c.owner = owner.key;
    if (!c.owner.isEmpty())
        ++fOwnerConns[c.owner];
    c.loggedIn = true;
    fWithoutLogin.erase(c.id);
    return true;
}

// A new thread reads the connection from now on; false when the system
// gives no thread, and the reading stays with the thread that had it. A
// thread takes the reading over only from one that is in a call (which
// reads no more until it has seen that it lost it). The connection's state
// stays locked until that is decided, so that a thread that ends its call
// meanwhile does not read on, nor stop reading, before it knows.
bool TROSuperTcpServer::Running::startReader(const ConnPtr &c, bool takeOver)
{
    std::lock_guard lock(c->stateLock);
    if (takeOver && !c->readerInCall)
        return false;
    const quint64 token = fNextToken++;
    {
        std::lock_guard threads(fThreadsLock);
        ++fThreads;
    }
    try {
        std::thread([this, c, token] {
            try {
                serve(c, token);
            } catch (const std::exception &e) {
                FailureLog::Write(lcServer(), c->peer, QStringLiteral("failed connection"),
                                  QStringLiteral("A connection from %1 failed: %2").arg(c->peer, QString::fromUtf8(e.what())));
                drop(c);
            }
            threadDone();
        }).detach();
    } catch (const std::system_error &e) {
        FailureLog::Write(lcServer(), c->peer, QStringLiteral("no thread"),
                          QStringLiteral("No thread for a connection from %1: %2").arg(c->peer, QString::fromUtf8(e.what())));
        threadDone();
        return false;
    }
    c->reader = token;
    c->readerInCall = false;
    return true;
}

void TROSuperTcpServer::Running::threadDone()
{
    std::lock_guard lock(fThreadsLock);
    if (--fThreads == 0)
        fThreadsDone.notify_all();
}

// --- reading -------------------------------------------------------------------

// The loop of the thread that reads the connection: takes a request, runs
// it, and goes on unless the reading passed to another thread meanwhile.
void TROSuperTcpServer::Running::serve(const ConnPtr &c, quint64 token)
{
    for (;;) {
        Job job;
        switch (takeFrame(c, job)) {
        case Step::Stop: return;
        case Step::More:
            if (!receive(c))
                return;
            continue;
        case Step::Frame: break;
        }
        {
            std::lock_guard lock(c->stateLock);
            c->readerInCall = true;
            c->callSinceMs = nowMs();
        }
        run(job);
        std::lock_guard lock(c->stateLock);
        if (c->reader != token)
            return; // another thread reads now
        c->readerInCall = false;
    }
}

// Waits for what comes and reads it into the buffer; false when the
// connection has ended.
bool TROSuperTcpServer::Running::receive(const ConnPtr &c)
{
    if (c->closing) {
        // Nothing more is taken; what comes is dropped until the client hangs
        // up.
        char scratch[4096];
        for (;;) {
            const ssize_t n = ::recv(c->fd, scratch, sizeof scratch, 0);
            if (n > 0 || (n < 0 && errno == EINTR))
                continue;
            drop(c);
            return false;
        }
    }
    // Room at the end of the buffer; taken bytes make room first.
    if (c->pos > 0 && (c->pos == c->len || c->in.size() - c->len < kReadChunk)) {
        std::memmove(c->in.data(), c->in.constData() + c->pos, size_t(c->len - c->pos));
        c->len -= c->pos;
        c->pos = 0;
    }
    if (c->in.size() - c->len < kReadChunk)
        c->in.resize(c->len + kReadChunk);
    for (;;) {
        const ssize_t n = ::recv(c->fd, c->in.data() + c->len, size_t(c->in.size() - c->len), 0);
        if (n > 0) {
            c->len += n;
            c->lastByteMs = nowMs();
            return true;
        }
        if (n < 0 && errno == EINTR)
            continue;
        drop(c); // the client has gone, or housekeeping shut the socket
        return false;
    }
}

namespace {

// The length of a request's frame. A message may take more once inflated
// than as it travels (large answers do); a request may not: its limit holds
// for both, so that requests before a login stay small however they are
// packed.
qint64 requestFrameSize(QByteArrayView header, qint64 limit)
{
    const qint64 size = TROBinMessage::FrameSize(header, limit);
    if (TROBinMessage::HeaderSize + TROBinMessage::InflatedBodySize(header) > limit)
        throw EROMessageError(QStringLiteral("远程消息格式错误：消息解压后超过 %1 字节的上限").arg(limit));
    return size;
}

} // namespace

// The next whole request of the buffer, or More when there is none yet.
TROSuperTcpServer::Running::Step TROSuperTcpServer::Running::takeFrame(const ConnPtr &c, Job &job)
{
    using namespace ROSuperTcp;
    if (c->dropped)
        return Step::Stop;
    if (c->closing)
        return Step::More;
    if (!c->greeted) {
        const qsizetype have = qMin<qsizetype>(c->len - c->pos, HelloSize);
        if (std::memcmp(c->in.constData() + c->pos, Hello, size_t(have)) != 0) {
            FailureLog::Write(lcServer(), c->peer, QStringLiteral("no greeting"),
                              QStringLiteral("Refused a connection from %1: no greeting").arg(c->peer));
            closeAfter(c, settings.invalidConnectionAnswer);
            return Step::More;
        }
        if (have < HelloSize) {
            c->partial = true;
            return Step::More;
        }
        c->pos += HelloSize;
        c->greeted = true;
        if (!send(*c, Hello, HelloSize, QByteArray()))
            return Step::Stop;
    }
    if (c->len - c->pos < PrefixSize) {
        c->partial = c->len > c->pos;
        return Step::More;
    }
    const char *p = c->in.constData() + c->pos;
    const quint32 requestId = qFromLittleEndian<quint32>(p);
    const QByteArrayView header(p + IdSize, TROBinMessage::HeaderSize);
    qint64 size = 0;
    try {
        if (c->loggedIn) {
            size = requestFrameSize(header, settings.maxPackageSize);
        } else {
            const qint64 small = qMin(settings.maxPackageSize, settings.maxPackageSizeWithoutLogin);
            try {
                size = requestFrameSize(header, small);
            } catch (const EROMessageError &) {
                // A large request needs a client that has logged in,
                // perhaps over another connection.
                size = requestFrameSize(header, settings.maxPackageSize);
                const QUuid client = TROBinMessage::HeaderClientID(header);
                if (!settings.loggedInCheck(client))
                    throw;
                if (!markLoggedIn(*c, client))
                    throw EROServerTooBusy(QString::fromUtf8(c->reserved ? kTooManyConnections : kOwnerShareFull));
            }
        }
    } catch (const EROException &e) {
        // Where the next frame would begin is unknown: answer and close.
        refuseFrame(c, requestId, e);
        return Step::More;
    }
    if (c->len - c->pos < IdSize + size) {
        // The rest of the frame is read straight where it belongs; the room
        // grows with what arrives, not with what a header announces.
        const qsizetype end = c->pos + IdSize + size;
        if (c->in.size() < end && c->in.size() - c->len < kReadChunk)
            c->in.resize(qMin(end, qMax(c->len + kReadChunk, c->in.size() * 2)));
        c->partial = true;
        return Step::More;
    }
    ++c->inFlight;
    job.conn = c;
    job.requestId = requestId;
    job.size = size;
    if (size < kMoveFrom || c->pos != 0 || c->len != IdSize + size) {
        job.buffer = c->in;
        job.offset = c->pos + IdSize;
        c->pos += IdSize + size;
        if (c->pos == c->len)
            c->pos = c->len = 0;
    } else {
        // The buffer holds this frame alone: it goes with the call.
        job.buffer = std::move(c->in);
        job.offset = IdSize;
        c->in = QByteArray();
        c->pos = c->len = 0;
    }
    c->partial = c->len > c->pos;
    return Step::Frame;
}

void TROSuperTcpServer::Running::refuseFrame(const ConnPtr &c, quint32 requestId, const EROException &refusal)
{
    FailureLog::Write(lcServer(), c->peer, QStringLiteral("refused frame"),
                      QStringLiteral("Refused a frame from %1: %2").arg(c->peer, refusal.Message()));
    QByteArray frame(ROSuperTcp::IdSize, Qt::Uninitialized);
    qToLittleEndian<quint32>(requestId, frame.data());
    closeAfter(c, frame + exceptionAnswer(TROBinMessage(), exceptionClassName(refusal), refusal.Message()));
}

void TROSuperTcpServer::Running::run(Job &job)
{
    Conn &c = *job.conn;
    char prefix[ROSuperTcp::IdSize];
    qToLittleEndian<quint32>(job.requestId, prefix);
    // Counted first and then checked: once StopAccepting has cleared the
    // flag, a call either sees it cleared or is counted where WaitForCalls
    // sees it.
    std::atomic<int> &running = fRunningCalls[size_t(c.id % kStripes)].value;
    ++running;
    if (!accepting) {
        --running;
        send(c, prefix, sizeof prefix,
             exceptionAnswer(TROBinMessage(), QStringLiteral("EROException"), QString::fromUtf8(kStopping)));
        --c.inFlight;
        return;
    }
    struct Done
    {
        std::atomic<int> &calls;
        ~Done() { --calls; }
    } const done{running};
    bool close = false;
    QByteArray message;
    struct Release
    {
        CallPermits &permits;
        int stripe;
        ~Release() { permits.Release(stripe); }
    };
    {
        const Release release{fCalls, fCalls.Acquire(c.id)};
        message = answer(job, &close);
    }
    job.buffer = QByteArray(); // the request's bytes go before the answer is sent
    if (close)
        closeAfter(job.conn, QByteArray(prefix, sizeof prefix) + message);
    else
        send(c, prefix, sizeof prefix, message);
    --c.inFlight;
}

// --- writing -------------------------------------------------------------------

// Sends it all, waiting for a client that reads slowly; false when the
// connection is broken (its reading finds that out too).
bool TROSuperTcpServer::Running::send(Conn &c, const char *prefix, qsizetype prefixSize, const QByteArray &message)
{
    std::lock_guard lock(c.writeLock);
    if (c.dropped || c.shutDown)
        return false;
    iovec parts[2] = {{const_cast<char *>(prefix), size_t(prefixSize)},
                      {const_cast<char *>(message.constData()), size_t(message.size())}};
    const int count = message.isEmpty() ? 1 : 2;
    for (int first = 0; first < count;) {
        msghdr m{};
        m.msg_iov = parts + first;
        m.msg_iovlen = size_t(count - first);
        ssize_t n = ::sendmsg(c.fd, &m, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN)
                FailureLog::Write(lcServer(), c.peer, QStringLiteral("unread answers"),
                                  QStringLiteral("Closed a connection from %1: it does not read its answers").arg(c.peer));
            ::shutdown(c.fd, SHUT_RDWR);
            return false;
        }
        while (first < count && size_t(n) >= parts[first].iov_len) {
            n -= ssize_t(parts[first].iov_len);
            ++first;
        }
        if (first < count) {
            parts[first].iov_base = static_cast<char *>(parts[first].iov_base) + n;
            parts[first].iov_len -= size_t(n);
        }
    }
    return true;
}

// Sends the last words and takes nothing more; the connection goes when the
// client hangs up or the linger time is over.
void TROSuperTcpServer::Running::closeAfter(const ConnPtr &c, const QByteArray &last)
{
    // The time goes in before the mark housekeeping reads: a connection
    // seen closing without its time would be dropped at once, before its
    // last words went out.
    qint64 unset = 0;
    c->closingSinceMs.compare_exchange_strong(unset, nowMs());
    c->closing = true;
    if (send(*c, last.constData(), last.size(), QByteArray())) {
        std::lock_guard lock(c->writeLock);
        ::shutdown(c->fd, SHUT_WR);
        c->shutDown = true;
    }
}

void TROSuperTcpServer::Running::drop(const ConnPtr &c)
{
    if (c->dropped.exchange(true))
        return;
    {
        std::lock_guard lock(fConnsLock);
        fConns.erase(c->id);
        if (c->counted) {
            --count;
            if (!c->loggedIn) {
                fWithoutLogin.erase(c->id);
            } else if (!c->owner.isEmpty()) {
                const auto held = fOwnerConns.find(c->owner);
                if (held != fOwnerConns.end() && --held->second <= 0)
                    fOwnerConns.erase(held);
            }
        }
    }
    // The read waiting on it returns; calls that still run hold the
    // connection, and the descriptor closes with the last of them.
    ::shutdown(c->fd, SHUT_RDWR);
}

// --- time-outs and long calls ------------------------------------------------------

void TROSuperTcpServer::Running::housekeeping()
{
    std::unique_lock lock(fHousekeeperLock);
    while (!fStopping) {
        fHousekeeperWake.wait_for(lock, std::chrono::milliseconds(kHousekeepingMs));
        if (fStopping)
            return;
        FailureLog::Flush();
        std::vector<ConnPtr> all;
        {
            std::lock_guard conns(fConnsLock);
            all.reserve(fConns.size());
            for (const auto &[id, c] : fConns)
                all.push_back(c);
        }
        const qint64 now = nowMs();
        for (const ConnPtr &c : all) {
            if (c->closing) {
                if (now - c->closingSinceMs >= kLingerMs)
                    drop(c);
                continue;
            }
            if (!c->greeted && settings.greetingTimeout > 0 && now - c->acceptedMs >= settings.greetingTimeout) {
                FailureLog::Write(lcServer(), c->peer, QStringLiteral("no greeting"),
                                  QStringLiteral("Closed a connection from %1: it did not greet in time").arg(c->peer));
                drop(c);
            } else if ((!c->greeted || c->partial) && settings.readTimeout > 0
                       && now - c->lastByteMs >= settings.readTimeout) {
                FailureLog::Write(lcServer(), c->peer, QStringLiteral("stalled request"),
                                  QStringLiteral("Closed a connection from %1: its request stopped arriving").arg(c->peer));
                drop(c);
            } else {
                handOver(c, now);
            }
        }
    }
}

// A connection whose reading thread has been in a call for a while, and
// whose client has sent more meanwhile, gets a new thread to read it; the
// thread in the call sees that it no longer reads when the call ends.
void TROSuperTcpServer::Running::handOver(const ConnPtr &c, qint64 now)
{
    {
        std::lock_guard lock(c->stateLock);
        if (!c->readerInCall || now - c->callSinceMs < kHandOverMs || c->inFlight.load() >= kMaxInFlight)
            return;
    }
    pollfd p{c->fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || c->dropped)
        return;
    startReader(c, true);
}

// --- serving one request -----------------------------------------------------------

namespace {

// Reserves inflating room from the server's budget for as long as it lives.
class InflateReservation
{
public:
    InflateReservation(std::atomic<qint64> &inUse, qint64 bytes, qint64 budget) : fInUse(inUse)
    {
        if (bytes <= 0)
            return;
        if (fInUse.fetch_add(bytes) + bytes > budget) {
            fInUse.fetch_sub(bytes);
            throw EROServerTooBusy(QStringLiteral("服务器解压请求的内存已达上限，请稍后再试！"));
        }
        fBytes = bytes;
    }
    ~InflateReservation() { fInUse.fetch_sub(fBytes); }
    InflateReservation(const InflateReservation &) = delete;
    InflateReservation &operator=(const InflateReservation &) = delete;

private:
    std::atomic<qint64> &fInUse;
    qint64 fBytes = 0;
};

} // namespace

// The answer message to one request. A connection without a login counts
// as its client's once a request shows that the client has logged in:
// before the call when it had already, after it when the call logged it in.
QByteArray TROSuperTcpServer::Running::answer(const Job &job, bool *closeAfter)
{
    const auto loggedIn = [&](const QUuid &client) {
        try {
            return settings.loggedInCheck(client);
        } catch (...) {
            return false;
        }
    };
    const Settings &s = settings;
    TROBinMessage request;
    request.SetMaxMessageSize(s.maxPackageSize);
    const QByteArrayView header(job.buffer.constData() + job.offset, TROBinMessage::HeaderSize);
    QByteArray out;
    try {
        const InflateReservation room(fInflating, TROBinMessage::InflatedBodySize(header), s.maxInflateMemory);
        try {
            request.ReadFromStream(job.buffer, job.offset, job.size);
        } catch (const EROServerException &) {
            throw EROMessageError(QStringLiteral("远程消息格式错误：客户端发来的不是请求"));
        }
        if (request.Kind() != TROBinMessage::MessageKind::Request)
            throw EROMessageError(QStringLiteral("远程消息格式错误：客户端发来的不是请求"));
        const QUuid client = request.ClientID();
        if (client.isNull())
            throw EROMessageError(QStringLiteral("远程消息格式错误：请求没有客户端标识"));
        if (!job.conn->loggedIn && s.loggedInCheck && loggedIn(client) && !markLoggedIn(*job.conn, client)) {
            *closeAfter = true;
            throw EROServerTooBusy(QString::fromUtf8(job.conn->reserved ? kTooManyConnections : kOwnerShareFull));
        }

        TROClassFactory *factory = TROClassFactory::Find(request.InterfaceName());
        if (!factory)
            throw EROException(QStringLiteral("服务器上没有服务 %1").arg(request.InterfaceName()));
        const bool poll = request.MessageName() == QLatin1StringView(ROSuperTcp::GetEventsOperation);
        const ROOperationInfo *operation = poll ? nullptr : factory->Invoker().FindOperation(request.MessageName());
        if (!poll && !operation)
            throw EROException(QStringLiteral("服务 %1 没有操作 %2").arg(factory->ServiceName(), request.MessageName()));

        TROCallContext call;
        call.ClientID = client;
        call.Session = factory->RequiresSession() ? s.sessions->GetSession(client) : s.sessions->FindOrCreateSession(client);
        call.Session->SetLastAccessed(s.sessions->Now());
        call.ClientAddress = job.conn->peer;
        call.SessionManager = s.sessions;
        call.EventRepository = s.events;
        call.Request = &request;

        TROBinMessage response;
        response.SetClientID(client);
        response.SetUseCompression(s.useCompression);
        response.SetMaxMessageSize(s.maxPackageSize);
        if (poll) {
            factory->Activate(call);
            bool more = false;
            const QList<QByteArray> events =
                s.events->GetEventData(client, qMin(ROSuperTcp::MaxEventBytesPerPoll, s.maxPackageSize / 2), &more);
            response.InitializeResponseMessage(request.LibraryName(), factory->ServiceName(),
                                               QString::fromLatin1(ROSuperTcp::GetEventsOperation));
            response.Write(u"More").WriteBoolean(more);
            for (const QByteArray &event : events)
                response.Write(u"Event").WriteBinary(ROBinary(event));
        } else {
            factory->Invoke(call, *operation, response);
            // An answer beyond the bound is not sent: the client hears why.
            if (s.maxAnswerSize > 0 && response.BodySize() > s.maxAnswerSize)
                throw EROException(QStringLiteral("服务器的回答有%1 MB，超过%2 MB的上限，未能发送，请缩小查询范围后再试！")
                                       .arg((response.BodySize() + 1024 * 1024 - 1) / (1024 * 1024))
                                       .arg((s.maxAnswerSize + 1024 * 1024 - 1) / (1024 * 1024)));
        }
        out = response.Finalize();
    } catch (const std::exception &e) {
        if (s.onCallFailed) {
            // The log must never keep the client from its answer.
            try {
                s.onCallFailed(request, e, job.conn->peer);
            } catch (...) {
            }
        }
        QString text;
        try {
            text = s.clientErrorText ? s.clientErrorText(e) : ExceptionText(e);
        } catch (...) {
            text = QStringLiteral("服务器发生未知错误");
        }
        out = exceptionAnswer(request, exceptionClassName(e), text);
    } catch (...) {
        out = exceptionAnswer(request, QStringLiteral("Exception"), QStringLiteral("服务器发生未知错误"));
    }
    if (!*closeAfter && !job.conn->loggedIn && s.loggedInCheck && !request.ClientID().isNull()
        && loggedIn(request.ClientID()) && !markLoggedIn(*job.conn, request.ClientID()))
        *closeAfter = true;
    return out;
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
        const Settings settings{fUseCompression,
                                fMaxPackageSize,
                                fMaxPackageSizeWithoutLogin,
                                fMaxInflateMemory,
                                fMaxAnswerSize,
                                fMaxConnections,
                                fMaxConnectionsWithoutLogin,
                                fMaxConnectionsPerOwner,
                                fReservedConnections,
                                fMaxWorkerThreads,
                                fReadTimeout,
                                fGreetingTimeout,
                                fInvalidConnectionAnswer.toUtf8(),
                                fLoggedInCheck,
                                fOwnerCheck,
                                fOnCallFailed,
                                fClientErrorText,
                                fSessions,
                                fEvents};
        auto running = std::make_unique<Running>(settings);
        running->Start(fAddress, fPort);
        fPort = running->port;
        fRunning = std::move(running);
    } else {
        fRunning.reset();
    }
}

void TROSuperTcpServer::StopAccepting()
{
    if (fRunning)
        fRunning->StopAccepting();
}

bool TROSuperTcpServer::WaitForCalls(int timeoutMs)
{
    return !fRunning || fRunning->WaitForCalls(timeoutMs);
}

int TROSuperTcpServer::ConnectionCount() const
{
    return fRunning ? fRunning->count.load() : 0;
}
