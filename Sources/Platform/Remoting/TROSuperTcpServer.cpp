#include "TROSuperTcpServer.h"

#include "ROSuperTcp_p.h"
#include "TROClassFactory.h"
#include "TROInMemoryEventRepository.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QLoggingCategory>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtCore/QtEndian>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <cxxabi.h>

#include <cstring>
#include <typeinfo>
#include <unordered_map>

namespace {

Q_LOGGING_CATEGORY(lcServer, "qz.remoting.server")

// A connection's requests that run at once; beyond them the server stops
// reading from it until answers have gone out, so that a client cannot
// pile up work by sending without waiting.
constexpr int kMaxInFlight = 32;
// What the socket buffers ahead of us while reading is paused.
constexpr qint64 kSocketReadBuffer = 1024 * 1024;
const char kTooManyConnections[] = "服务器的连接数已达上限，请稍后再试！";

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

QString exceptionText(const std::exception &e)
{
    if (const auto *ro = dynamic_cast<const EROException *>(&e))
        return ro->Message();
    return QString::fromUtf8(e.what());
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

// --- the connections, on the server's own thread --------------------------------

class TROSuperTcpServer::Listener : public QObject
{
public:
    explicit Listener(TROSuperTcpServer &owner, QThreadPool &pool) : fOwner(owner), fPool(pool) {}

    // Answers an empty text when listening, otherwise why not.
    QString start(const QHostAddress &address, quint16 port, quint16 *bound)
    {
        fServer = new QTcpServer(this);
        fServer->setMaxPendingConnections(fOwner.fMaxConnections > 0 ? fOwner.fMaxConnections : 30);
        connect(fServer, &QTcpServer::newConnection, this, &Listener::accept);
        if (!fServer->listen(address, port)) {
            const QString why = fServer->errorString();
            delete fServer;
            fServer = nullptr;
            return why;
        }
        *bound = fServer->serverPort();
        fIdle = new QTimer(this);
        connect(fIdle, &QTimer::timeout, this, &Listener::closeStalled);
        fIdle->start(qBound(100, fOwner.fReadTimeout / 4, 1000));
        return {};
    }

    void stop()
    {
        delete fIdle;
        fIdle = nullptr;
        delete fServer;
        fServer = nullptr;
        for (auto &[id, conn] : fConns) {
            conn.socket->disconnect(this);
            conn.socket->abort();
            delete conn.socket;
        }
        fConns.clear();
    }

    int count() const { return int(fConns.size()); }

    // The answer to a request, from a worker thread.
    void deliver(quint64 connId, quint32 requestId, const QByteArray &answer)
    {
        const auto it = fConns.find(connId);
        if (it == fConns.end())
            return; // the client went while its call ran
        Conn &c = it->second;
        --c.inFlight;
        writeFrame(c, requestId, answer);
        if (c.inFlight < kMaxInFlight)
            read(c);
    }

private:
    struct Conn
    {
        quint64 id = 0;
        QTcpSocket *socket = nullptr;
        QString peer;
        QByteArray buf;
        qsizetype pos = 0; // bytes of buf already taken
        bool greeted = false;
        bool closing = false;
        int inFlight = 0;
        QElapsedTimer lastByte;
    };

    void accept()
    {
        while (fServer && fServer->hasPendingConnections()) {
            QTcpSocket *socket = fServer->nextPendingConnection();
            if (fOwner.fMaxConnections > 0 && int(fConns.size()) >= fOwner.fMaxConnections) {
                qCWarning(lcServer, "Refused a connection from %s: %d connections are open",
                          qPrintable(socket->peerAddress().toString()), int(fConns.size()));
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                socket->write(QByteArray(kTooManyConnections));
                socket->disconnectFromHost();
                continue;
            }
            const quint64 id = ++fNextId;
            Conn &c = fConns[id];
            c.id = id;
            c.socket = socket;
            c.peer = socket->peerAddress().toString();
            c.lastByte.start();
            socket->setReadBufferSize(kSocketReadBuffer);
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            connect(socket, &QTcpSocket::readyRead, this, [this, id] {
                const auto it = fConns.find(id);
                if (it != fConns.end())
                    read(it->second);
            });
            connect(socket, &QTcpSocket::disconnected, this, [this, id] { drop(id); });
            connect(socket, &QTcpSocket::errorOccurred, this, [this, id](QAbstractSocket::SocketError error) {
                if (error != QAbstractSocket::RemoteHostClosedError)
                    drop(id);
            });
            if (socket->bytesAvailable() > 0)
                read(c);
        }
    }

    void drop(quint64 id)
    {
        const auto it = fConns.find(id);
        if (it == fConns.end())
            return;
        QTcpSocket *socket = it->second.socket;
        fConns.erase(it);
        socket->disconnect(this);
        socket->deleteLater();
    }

    void read(Conn &c)
    {
        if (c.closing || c.inFlight >= kMaxInFlight)
            return;
        const QByteArray more = c.socket->readAll();
        if (!more.isEmpty()) {
            c.buf.append(more);
            c.lastByte.restart();
        }
        parse(c);
    }

    void parse(Conn &c)
    {
        using namespace ROSuperTcp;
        if (!c.greeted) {
            const qsizetype have = qMin<qsizetype>(c.buf.size(), HelloSize);
            if (std::memcmp(c.buf.constData(), Hello, size_t(have)) != 0)
                return refuse(c, fOwner.fInvalidConnectionAnswer);
            if (have < HelloSize)
                return;
            c.greeted = true;
            c.pos = HelloSize;
            c.socket->write(Hello, HelloSize);
        }
        while (!c.closing && c.inFlight < kMaxInFlight && c.buf.size() - c.pos >= PrefixSize) {
            const char *p = c.buf.constData() + c.pos;
            const quint32 requestId = qFromLittleEndian<quint32>(p);
            qint64 size = 0;
            try {
                size = TROBinMessage::FrameSize(QByteArrayView(p + IdSize, TROBinMessage::HeaderSize),
                                                fOwner.fMaxPackageSize);
            } catch (const EROException &e) {
                // Where the next frame would begin is unknown: answer and close.
                qCWarning(lcServer, "Refused a frame from %s: %s", qPrintable(c.peer), qPrintable(e.Message()));
                writeFrame(c, requestId, exceptionAnswer(TROBinMessage(), QStringLiteral("EROMessageError"), e.Message()));
                return close(c);
            }
            if (c.buf.size() - c.pos < IdSize + size)
                break;
            QByteArray frame = c.buf.mid(c.pos + IdSize, size);
            c.pos += IdSize + size;
            ++c.inFlight;
            run(c, requestId, std::move(frame));
        }
        if (c.pos > 0 && (c.pos == c.buf.size() || c.pos >= kSocketReadBuffer)) {
            c.buf.remove(0, c.pos);
            c.pos = 0;
        }
    }

    void run(const Conn &c, quint32 requestId, QByteArray frame)
    {
        const quint64 connId = c.id;
        const QString peer = c.peer;
        TROSuperTcpServer *owner = &fOwner;
        fPool.start([this, owner, connId, requestId, peer, frame = std::move(frame)] {
            const QByteArray answer = owner->process(frame, peer);
            QMetaObject::invokeMethod(
                this, [this, connId, requestId, answer] { deliver(connId, requestId, answer); },
                Qt::QueuedConnection);
        });
    }

    void writeFrame(Conn &c, quint32 requestId, const QByteArray &message)
    {
        char prefix[ROSuperTcp::IdSize];
        qToLittleEndian<quint32>(requestId, prefix);
        c.socket->write(prefix, sizeof prefix);
        c.socket->write(message);
    }

    void refuse(Conn &c, const QString &text)
    {
        qCWarning(lcServer, "Refused a connection from %s: no greeting", qPrintable(c.peer));
        c.socket->write(text.toUtf8());
        close(c);
    }

    // Sends what is written, then closes; reads nothing more.
    void close(Conn &c)
    {
        c.closing = true;
        c.socket->disconnectFromHost();
    }

    void closeStalled()
    {
        std::vector<quint64> stalled;
        for (auto &[id, c] : fConns) {
            const bool partial = !c.greeted || (c.buf.size() > c.pos && c.inFlight < kMaxInFlight);
            if (!c.closing && partial && c.lastByte.hasExpired(fOwner.fReadTimeout))
                stalled.push_back(id);
        }
        for (quint64 id : stalled) {
            qCWarning(lcServer, "Closed a connection from %s: its request stopped arriving",
                      qPrintable(fConns[id].peer));
            QTcpSocket *socket = fConns[id].socket;
            drop(id);
            socket->abort();
        }
    }

    TROSuperTcpServer &fOwner;
    QThreadPool &fPool;
    QTcpServer *fServer = nullptr;
    QTimer *fIdle = nullptr;
    std::unordered_map<quint64, Conn> fConns;
    quint64 fNextId = 0;
};

struct TROSuperTcpServer::Running
{
    QThread thread;
    QThreadPool pool;
    Listener *listener = nullptr;
};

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
        auto running = std::make_unique<Running>();
        running->pool.setMaxThreadCount(qMax(1, fMaxWorkerThreads));
        running->thread.setObjectName(QStringLiteral("TROSuperTcpServer"));
        running->thread.start();
        running->listener = new Listener(*this, running->pool);
        running->listener->moveToThread(&running->thread);
        QString why;
        quint16 bound = 0;
        QMetaObject::invokeMethod(
            running->listener, [&] { why = running->listener->start(fAddress, fPort, &bound); },
            Qt::BlockingQueuedConnection);
        if (!why.isEmpty()) {
            running->thread.quit();
            running->thread.wait();
            delete running->listener;
            throw EROException(QStringLiteral("无法在 %1:%2 上监听：%3").arg(fAddress.toString()).arg(fPort).arg(why));
        }
        fPort = bound;
        fRunning = std::move(running);
    } else {
        std::unique_ptr<Running> running = std::move(fRunning);
        QMetaObject::invokeMethod(running->listener, [&] { running->listener->stop(); },
                                  Qt::BlockingQueuedConnection);
        // Calls that still run finish; their answers find no connection.
        running->pool.waitForDone();
        running->thread.quit();
        running->thread.wait();
        delete running->listener;
    }
}

int TROSuperTcpServer::ConnectionCount() const
{
    if (!fRunning)
        return 0;
    int n = 0;
    QMetaObject::invokeMethod(fRunning->listener, [&] { n = fRunning->listener->count(); },
                              Qt::BlockingQueuedConnection);
    return n;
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
        return exceptionAnswer(request, exceptionClassName(e), exceptionText(e));
    } catch (...) {
        return exceptionAnswer(request, QStringLiteral("Exception"), QStringLiteral("服务器发生未知错误"));
    }
}
