#pragma once
// The client's side of a connection: sends a request message and waits for
// its answer. A call blocks its caller until the answer comes, the time-out
// passes or the connection fails.

#include "TROBinMessage.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QMutex>

#include <functional>
#include <vector>

// Base of the transports a proxy and an event receiver send through.
class TROTransportChannel
{
public:
    TROTransportChannel();
    virtual ~TROTransportChannel();
    TROTransportChannel(const TROTransportChannel &) = delete;
    TROTransportChannel &operator=(const TROTransportChannel &) = delete;

    // The id of this client: every message carries it, and the server keys
    // the client's session by it. A new GUID for every channel.
    QUuid ClientID() const;
    void SetClientID(const QUuid &id);

    // Finishes the request message (with the client id), sends it and
    // returns when the same message holds the answer. A remote exception
    // raises EROServerException with the server's class name and text.
    virtual void Dispatch(TROBinMessage &message) = 0;

private:
    mutable QMutex fIdLock;
    QUuid fClientID;
};

class TROSuperTcpChannel : public TROTransportChannel
{
public:
    // Sees every failure of a request before it reaches the caller and may
    // put its text in other words; the channel then raises it.
    using FailureHandler = std::function<void(TROSuperTcpChannel &channel, EROException &error)>;
    // The connection was made, or it went (closed by the channel, or lost).
    using ConnectionHandler = std::function<void(TROSuperTcpChannel &channel)>;
    // The server refused a call because the client has no session or has
    // not logged in (EROSessionNotFound). A handler that logs in again and
    // sets retry has the call sent once more; otherwise the refusal reaches
    // the caller.
    using LoginNeededHandler = std::function<void(TROSuperTcpChannel &channel, EROException &error, bool &retry)>;

    static constexpr int DefaultRequestTimeout = 60000;
    static constexpr int DefaultConnectTimeout = 10000;

    TROSuperTcpChannel();
    ~TROSuperTcpChannel() override;

    QString Host() const { return fHost; }
    void SetHost(const QString &host);
    quint16 Port() const { return fPort; }
    void SetPort(quint16 port);
    // Requests of at least the message's threshold are compressed.
    bool UseCompression() const { return fUseCompression; }
    void SetUseCompression(bool on) { fUseCompression = on; }
    // Milliseconds a call waits for its answer: "Timeout waiting for response".
    int RequestTimeout() const { return fRequestTimeout; }
    void SetRequestTimeout(int ms) { fRequestTimeout = ms; }
    // Milliseconds to connect and be greeted: "Timeout".
    int ConnectTimeout() const { return fConnectTimeout; }
    void SetConnectTimeout(int ms) { fConnectTimeout = ms; }
    // The largest message sent or accepted, in bytes.
    qint64 MaxPackageSize() const { return fMaxPackageSize; }
    void SetMaxPackageSize(qint64 bytes) { fMaxPackageSize = bytes; }
    void SetOnFailure(FailureHandler handler) { fOnFailure = std::move(handler); }
    // The handlers run on the thread of the call, with the channel free for
    // calls of their own.
    void SetOnConnected(ConnectionHandler handler) { fOnConnected = std::move(handler); }
    void SetOnDisconnected(ConnectionHandler handler) { fOnDisconnected = std::move(handler); }
    void SetOnLoginNeeded(LoginNeededHandler handler) { fOnLoginNeeded = std::move(handler); }

    // Runs for each request as it is dispatched (a retry after a new login
    // not again); empty: nothing.
    using DispatchHandler = std::function<void(const TROBinMessage &request)>;
    void SetOnDispatch(DispatchHandler handler) { fOnDispatch = std::move(handler); }

    // Connected to the server. A call connects when it is not, and connects
    // again when the server closed the connection since the last call (it
    // was restarted); Active(false) closes the connection.
    bool Active() const;
    void SetActive(bool active);

    void Dispatch(TROBinMessage &message) override;

private:
    class ConnectionEvents;
    QByteArray finish(TROBinMessage &message) const;
    void dispatch(TROBinMessage &message, const QByteArray &request);
    void connectToServer();
    void disconnect();
    bool peerClosed() const;
    bool send(quint32 id, const QByteArray &message);
    void receive(quint32 id, TROBinMessage &message);
    void fill(qsizetype size, const QDeadlineTimer &deadline, bool &waited);
    void applyReceiveTimeout();

    QString fHost = QStringLiteral("localhost");
    quint16 fPort = 7333;
    bool fUseCompression = true;
    int fRequestTimeout = DefaultRequestTimeout;
    int fConnectTimeout = DefaultConnectTimeout;
    qint64 fMaxPackageSize = TROBinMessage::DefaultMaxMessageSize;
    FailureHandler fOnFailure;
    ConnectionHandler fOnConnected;
    ConnectionHandler fOnDisconnected;
    LoginNeededHandler fOnLoginNeeded;
    DispatchHandler fOnDispatch;

    mutable QMutex fLock; // one call at a time
    int fSocket = -1;
    int fSocketTimeout = -1; // the receive time-out the socket has, ms
    QByteArray fInbox; // bytes read and not yet taken
    QByteArray fAnswerStore; // the last answer's store, shared with its message
    QElapsedTimer fLastAnswer; // since the last answer came
    quint32 fNextId = 0;
    // Connections made (true) and lost (false) under the lock, told to the
    // handlers once it is released.
    std::vector<bool> fConnectionChanges;
    bool fGreeted = false; // the connection was made and told
};
