#pragma once
// The server's side of the connections: listens, reads framed request
// messages, runs each call through the class factory of its service on one
// of its worker threads and sends the answer back. The conversation on a
// connection is in docs/remoting.md.

#include "ROTypes.h"

#include <QtCore/QObject>
#include <QtCore/QUuid>
#include <QtNetwork/QHostAddress>

#include <functional>
#include <memory>

class TROBinMessage;
class TROInMemorySessionManager;
class TROInMemoryEventRepository;

class TROSuperTcpServer : public QObject
{
    Q_OBJECT
public:
    // Whether a client id belongs to a client that has logged in.
    using LoggedInCheck = std::function<bool(const QUuid &clientId)>;

    static constexpr quint16 DefaultPort = 7333;
    static constexpr int DefaultMaxConnections = 500;
    static constexpr int DefaultMaxConnectionsWithoutLogin = 100;
    static constexpr int DefaultMaxWorkerThreads = 128;
    static constexpr int DefaultReadTimeout = 60000;
    static constexpr int DefaultGreetingTimeout = 5000;
    static constexpr qint64 DefaultMaxPackageSize = 64 * 1024 * 1024;
    static constexpr qint64 DefaultMaxPackageSizeWithoutLogin = 1024 * 1024;
    static constexpr qint64 DefaultMaxInflateMemory = 256 * 1024 * 1024;

    explicit TROSuperTcpServer(QObject *parent = nullptr);
    // Stops listening, waits for running calls and closes the connections.
    ~TROSuperTcpServer() override;

    // The settings are copied when the server becomes active and take
    // effect at the next activation.
    QHostAddress Address() const { return fAddress; }
    void SetAddress(const QHostAddress &address) { fAddress = address; }
    // 0 lets the system choose; while active, the port listened on.
    quint16 Port() const { return fPort; }
    void SetPort(quint16 port) { fPort = port; }
    // Answers of at least the message's threshold are compressed.
    bool UseCompression() const { return fUseCompression; }
    void SetUseCompression(bool on) { fUseCompression = on; }
    // The largest request accepted, in bytes, as sent and once inflated.
    qint64 MaxPackageSize() const { return fMaxPackageSize; }
    void SetMaxPackageSize(qint64 bytes) { fMaxPackageSize = bytes; }
    // Connections served at once; one more is refused with a text.
    int MaxConnections() const { return fMaxConnections; }
    void SetMaxConnections(int count) { fMaxConnections = count; }
    // Calls that run at once; further requests wait for a free thread.
    int MaxWorkerThreads() const { return fMaxWorkerThreads; }
    void SetMaxWorkerThreads(int count) { fMaxWorkerThreads = count; }
    // A connection whose greeting or request stops arriving half-way is
    // closed after this many milliseconds without a byte.
    int ReadTimeout() const { return fReadTimeout; }
    void SetReadTimeout(int ms) { fReadTimeout = ms; }
    // A connection that has not greeted this many milliseconds after it
    // was accepted is closed.
    int GreetingTimeout() const { return fGreetingTimeout; }
    void SetGreetingTimeout(int ms) { fGreetingTimeout = ms; }
    // What a connection that does not begin with the greeting is told.
    QString InvalidConnectionAnswer() const { return fInvalidConnectionAnswer; }
    void SetInvalidConnectionAnswer(const QString &text) { fInvalidConnectionAnswer = text; }
    // Hears every call that failed, on the thread that served it, before its
    // exception answer goes out, with the address of the peer that sent it:
    // the log of where failures were raised.
    using FailedCallHook =
        std::function<void(const TROBinMessage &request, const std::exception &failure, const QString &peer)>;
    void SetOnCallFailed(FailedCallHook hook) { fOnCallFailed = std::move(hook); }
    // The text a failed call's client reads, once the hook above has heard
    // the failure whole; the exception's own text when unset. A server
    // keeps its paths and its database's wording to itself here.
    using ClientErrorText = std::function<QString(const std::exception &failure)>;
    void SetClientErrorText(ClientErrorText text) { fClientErrorText = std::move(text); }

    // Once a check is set, a connection counts as without a login until one
    // of its requests carries the id of a client the check accepts (checked
    // as a large request arrives and after each call). Such connections:
    // - send requests of at most MaxPackageSizeWithoutLogin bytes (as sent
    //   and once inflated); a larger one is answered EROMessageError and the
    //   connection closed;
    // - are at most MaxConnectionsWithoutLogin at once: a new connection
    //   beyond them closes the one of them that waited longest without a
    //   call running, or is refused when every one of them is in a call.
    // Without a check every connection is served as logged in.
    void SetLoggedInCheck(LoggedInCheck check) { fLoggedInCheck = std::move(check); }

    // Who a logged-in client is, for the share of the connections one user
    // may hold: the same key for every client of one user (empty: no
    // share applies). A privileged user is held to no share and may take
    // the connections kept in reserve.
    struct ClientOwner
    {
        QString key;
        bool privileged = false;
    };
    using OwnerCheck = std::function<ClientOwner(const QUuid &clientId)>;
    // Asked once per connection, when the connection is found logged in.
    void SetOwnerCheck(OwnerCheck check) { fOwnerCheck = std::move(check); }
    // Connections with a login one owner may hold at once; 0: no share. A
    // connection beyond it is answered EROServerTooBusy when its request
    // shows whose it is, and closed.
    int MaxConnectionsPerOwner() const { return fMaxConnectionsPerOwner; }
    void SetMaxConnectionsPerOwner(int count) { fMaxConnectionsPerOwner = count; }
    // Connections taken beyond MaxConnections when no connection without a
    // login can make room, kept for privileged users: one that turns out
    // to be anybody else's is refused as the full server refuses.
    int ReservedConnections() const { return fReservedConnections; }
    void SetReservedConnections(int count) { fReservedConnections = count; }
    qint64 MaxPackageSizeWithoutLogin() const { return fMaxPackageSizeWithoutLogin; }
    void SetMaxPackageSizeWithoutLogin(qint64 bytes) { fMaxPackageSizeWithoutLogin = bytes; }
    int MaxConnectionsWithoutLogin() const { return fMaxConnectionsWithoutLogin; }
    void SetMaxConnectionsWithoutLogin(int count) { fMaxConnectionsWithoutLogin = count; }
    // Bytes that the compressed requests being served may take once
    // inflated, all connections together; a request that would go beyond
    // it is answered EROServerTooBusy.
    qint64 MaxInflateMemory() const { return fMaxInflateMemory; }
    void SetMaxInflateMemory(qint64 bytes) { fMaxInflateMemory = bytes; }
    // The most bytes an answer may take before it is compressed; a larger
    // one is replaced by an error that says so. 0 (the default): no bound
    // but the message's own.
    qint64 MaxAnswerSize() const { return fMaxAnswerSize; }
    void SetMaxAnswerSize(qint64 bytes) { fMaxAnswerSize = bytes; }

    // Where sessions and events live. Not owned; without them the server
    // uses its own.
    TROInMemorySessionManager *SessionManager() const;
    void SetSessionManager(TROInMemorySessionManager *sessions);
    TROInMemoryEventRepository *EventRepository() const;
    void SetEventRepository(TROInMemoryEventRepository *repository);

    bool Active() const;
    // Raises when the address cannot be listened on. Going inactive closes
    // the connections and waits for the calls that still run.
    void SetActive(bool active);
    // An orderly stop, while active: StopAccepting takes no more connections
    // and starts no more calls (a request that arrives from now on is
    // answered with an error); WaitForCalls then waits up to timeoutMs for
    // the calls that run to finish and send their answers, and answers
    // whether they all did. SetActive(false) ends the rest.
    void StopAccepting();
    bool WaitForCalls(int timeoutMs);
    int ConnectionCount() const;

private:
    struct Settings;
    struct Running;

    QHostAddress fAddress = QHostAddress::Any;
    quint16 fPort = DefaultPort;
    bool fUseCompression = true;
    qint64 fMaxPackageSize = DefaultMaxPackageSize;
    qint64 fMaxPackageSizeWithoutLogin = DefaultMaxPackageSizeWithoutLogin;
    qint64 fMaxInflateMemory = DefaultMaxInflateMemory;
    qint64 fMaxAnswerSize = 0;
    int fMaxConnections = DefaultMaxConnections;
    int fMaxConnectionsWithoutLogin = DefaultMaxConnectionsWithoutLogin;
    int fMaxConnectionsPerOwner = 0;
    int fReservedConnections = 0;
    int fMaxWorkerThreads = DefaultMaxWorkerThreads;
    int fReadTimeout = DefaultReadTimeout;
    int fGreetingTimeout = DefaultGreetingTimeout;
    QString fInvalidConnectionAnswer = QStringLiteral("ROSC:Invalid connection string");
    LoggedInCheck fLoggedInCheck;
    OwnerCheck fOwnerCheck;
    FailedCallHook fOnCallFailed;
    ClientErrorText fClientErrorText;

    std::unique_ptr<TROInMemorySessionManager> fOwnSessions;
    std::unique_ptr<TROInMemoryEventRepository> fOwnEvents;
    TROInMemorySessionManager *fSessions;
    TROInMemoryEventRepository *fEvents;

    std::unique_ptr<Running> fRunning;
};
