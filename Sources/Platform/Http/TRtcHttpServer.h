#pragma once
// An HTTP server of remote functions, grouped in modules by path ("/RODL").
// It reads its connections on a thread of its own and runs the functions
// (with the inflating and reading of bodies, and the compressing of
// answers) on a few threads beside it, so the functions never wait for the
// program's main thread nor hold it up, and a call that takes long holds
// up no other connection. When the port cannot be taken, or listening
// breaks off, it tries again every RestartInterval until it is stopped.
// The wire form of a call is RtcCallData's (docs/remoting.md).

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantMap>
#include <QtNetwork/QHostAddress>

#include <exception>
#include <functional>
#include <memory>

class TRtcHttpServer : public QObject
{
    Q_OBJECT
public:
    // A remote function: its named parameters in, its result out (an
    // invalid QVariant for no result). What it raises is answered as the
    // call's error, the exception's what() being the text.
    using Function = std::function<QVariant(const QVariantMap &params)>;
    // The text a caller reads of what a function raised; the exception's
    // own text when unset.
    // The peer is the caller's address, for the log.
    using ErrorText = std::function<QString(const std::exception &failure, const QString &peer)>;

    // The most a request's head (request line, header fields and the
    // trailer of a body that comes in chunks) may take; a larger one is
    // answered 431. Its body may take RtcCallData::MaxBodySize as it
    // travels and once inflated (413). Either is refused before more of it
    // is read, and the connection closes.
    static constexpr qsizetype MaxHeaderSize = 64 * 1024;
    // A connection on which nothing moves for this long (the peer sends
    // nothing and takes nothing of what it was sent) is closed, half-way
    // through a request or between two; the time the server takes for an
    // answer does not count. Requests that follow each other on one
    // connection are read one at a time: the next only once the answer
    // before has been handed to the system to send, so a peer that never
    // reads its answers holds one of them at most.
    static constexpr int IdleTimeout = 15000;
    // The head of a request must be whole this long after its first byte
    // (after the connection was made, for the first request): a peer that
    // sends a byte now and then is closed all the same.
    static constexpr int HeadTimeout = 10000;
    // Its body must be whole this long after the body's first byte, else
    // it is answered 408 and the connection closes (SetBodyTimeout).
    static constexpr int DefaultBodyTimeout = 60000;
    // Each peer address may have this many bytes of bodies decoded (inflated
    // and read) a second: a request with a compressed body, or a body beyond
    // a small one, waits while the peer's earlier ones have taken more, and
    // the peer has one such request decoded at a time. Requests without
    // such a body never wait for them.
    static constexpr qint64 PeerBodyBytesPerSecond = 16 * 1024 * 1024;
    // The connections served at once: a quarter of the descriptors the
    // process may open, at least 16, at most MaxConnectionsCap. A new
    // connection beyond them closes the one that has gone longest without
    // a whole request (half-sent or idle ones first), so that a peer
    // holding many open cannot keep others from the functions; when the
    // system has no descriptor left for it, the same makes room.
    static constexpr int MaxConnectionsCap = 1000;
    static int MaxConnections();
    // The connections open now.
    int ConnectionCount() const;

    explicit TRtcHttpServer(QObject *parent = nullptr);
    ~TRtcHttpServer() override; // stops listening and ends the thread

    // Read when listening starts. Port 0 lets the system choose one.
    quint16 ServerPort() const { return m_port; }
    void SetServerPort(quint16 port) { m_port = port; }
    const QHostAddress &ServerAddress() const { return m_address; }
    void SetServerAddress(const QHostAddress &address) { m_address = address; }
    int RestartInterval() const { return m_restartInterval; } // milliseconds, 1000
    void SetRestartInterval(int milliseconds) { m_restartInterval = milliseconds; }
    // Milliseconds, DefaultBodyTimeout; a figure below 1 takes the default.
    // Counts for the bodies that begin after the call.
    int BodyTimeout() const;
    void SetBodyTimeout(int milliseconds);

    // Module paths and function names are found without regard to case.
    void RegisterFunction(const QString &modulePath, const QString &name, Function function);
    void SetErrorText(ErrorText text);

    // Starts listening; answers whether it listens now (otherwise it keeps
    // trying). Nothing happens while it is listening already.
    bool Listen();
    void StopListen();
    bool isListening() const;
    // The port it listens on; 0 while it does not.
    quint16 ListeningPort() const;
    // Why the last attempt to listen failed; empty after a success.
    QString LastError() const;

    struct Private;

private:
    quint16 m_port = 80;
    QHostAddress m_address = QHostAddress::Any;
    int m_restartInterval = 1000;
    std::shared_ptr<Private> d;
};
