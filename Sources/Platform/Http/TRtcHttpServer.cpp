#include "TRtcHttpServer.h"

#include "ExceptionText.h"
#include "RtcCallData.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtHttpServer/QAbstractHttpServer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>
#include <QtHttpServer/QHttpServerResponse>
#include <QtNetwork/QTcpServer>

#include <atomic>

namespace {

class Listener;

} // namespace

struct TRtcHttpServer::Private
{
    mutable QMutex lock;
    QHash<QString, QHash<QString, Function>> modules; // upper-case path → upper-case name → function
    QString lastError;
    std::atomic<quint16> listeningPort{0};
    QThread thread;
    Listener *listener = nullptr;

    Function find(const QString &modulePath, const QString &name) const
    {
        QMutexLocker locker(&lock);
        const auto module = modules.constFind(modulePath.toUpper());
        return module == modules.cend() ? Function() : module->value(name.toUpper());
    }
    void setLastError(const QString &text)
    {
        QMutexLocker locker(&lock);
        lastError = text;
    }
    RtcCallData::Answer dispatch(const QHttpServerRequest &request) const;
};

namespace {

// "/RODL/GetProfileNames": the module is the path up to the last "/", the
// function the last part.
bool splitPath(const QString &path, QString &module, QString &name)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash <= 0 || slash == path.size() - 1)
        return false;
    module = path.left(slash);
    name = path.mid(slash + 1);
    return true;
}

class HttpServer : public QAbstractHttpServer
{
public:
    explicit HttpServer(const TRtcHttpServer::Private *d) : m_d(d) {}

protected:
    // Every request gets its answer here, so the missing handler never runs.
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        RtcCallData::Answer answer = m_d->dispatch(request);
        const auto status = QHttpServerResponder::StatusCode(answer.Status);
        if (answer.ContentType.isEmpty()) {
            QHttpServerResponse(status).write(makeResponder(request, socket));
            return true;
        }
        bool deflated = false;
        if (answer.Body.size() >= RtcCallData::CompressionThreshold
            && RtcCallData::AcceptsDeflate(request.value("Accept-Encoding"))) {
            QByteArray packed = RtcCallData::Deflate(answer.Body);
            if (packed.size() < answer.Body.size()) {
                answer.Body = std::move(packed);
                deflated = true;
            }
        }
        QHttpServerResponse response(answer.ContentType, answer.Body, status);
        if (deflated)
            response.addHeader("Content-Encoding", "deflate");
        response.write(makeResponder(request, socket));
        return true;
    }
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    const TRtcHttpServer::Private *m_d;
};

// Lives on the server's thread: owns the HTTP server while it listens and
// the timer that tries again.
class Listener : public QObject
{
public:
    explicit Listener(TRtcHttpServer::Private *d) : m_d(d)
    {
        m_retry.setSingleShot(true);
        connect(&m_retry, &QTimer::timeout, this, [this] { tryListen(); });
    }

    bool start(const QHostAddress &address, quint16 port, int restartInterval)
    {
        if (m_http)
            return true;
        m_address = address;
        m_port = port;
        m_interval = restartInterval;
        m_stopped = false;
        m_retry.stop();
        return tryListen();
    }

    void stop()
    {
        m_stopped = true;
        m_retry.stop();
        m_http.reset();
        m_d->listeningPort = 0;
    }

private:
    bool tryListen()
    {
        if (m_stopped || m_http)
            return bool(m_http);
        auto http = std::make_unique<HttpServer>(m_d);
        auto *tcp = new QTcpServer(http.get());
        if (!tcp->listen(m_address, m_port)) {
            m_d->setLastError(tcp->errorString());
            m_retry.start(m_interval);
            return false;
        }
        connect(tcp, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) { lost(); });
        http->bind(tcp);
        m_d->listeningPort = tcp->serverPort();
        m_d->setLastError(QString());
        m_http = std::move(http);
        return true;
    }

    // Listening broke off: close and try again.
    void lost()
    {
        if (m_http) {
            m_d->setLastError(m_http->servers().isEmpty() ? QString() : m_http->servers().first()->errorString());
            m_http.release()->deleteLater();
        }
        m_d->listeningPort = 0;
        if (!m_stopped)
            m_retry.start(m_interval);
    }

    TRtcHttpServer::Private *m_d;
    std::unique_ptr<HttpServer> m_http;
    QTimer m_retry{this};
    QHostAddress m_address;
    quint16 m_port = 0;
    int m_interval = 1000;
    bool m_stopped = true;
};

// Runs the call on the listener's thread and waits for it.
template <class F>
void onServerThread(TRtcHttpServer::Private &d, F call)
{
    if (QThread::currentThread() == &d.thread)
        call();
    else
        QMetaObject::invokeMethod(d.listener, call, Qt::BlockingQueuedConnection);
}

} // namespace

RtcCallData::Answer TRtcHttpServer::Private::dispatch(const QHttpServerRequest &request) const
{
    using namespace RtcCallData;
    QString module, name;
    const QString path = request.url().path();
    if (request.method() != QHttpServerRequest::Method::Get && request.method() != QHttpServerRequest::Method::Post)
        return EncodeError(QStringLiteral("远程函数只接受 GET 和 POST 请求"), 405);
    const Function function = splitPath(path, module, name) ? find(module, name) : Function();
    if (!function)
        return EncodeError(QStringLiteral("服务器上没有远程函数 %1").arg(path), 404);
    try {
        QByteArray body = request.body();
        const QByteArray encoding = request.value("Content-Encoding").trimmed().toLower();
        if (encoding == "deflate")
            body = Inflate(body);
        else if (!encoding.isEmpty() && encoding != "identity")
            throw ERtcError(QStringLiteral("不支持的内容编码 %1").arg(QString::fromLatin1(encoding)), 415);
        if (body.size() > MaxBodySize)
            throw ERtcError(QStringLiteral("请求数据超过 %1 字节的上限").arg(MaxBodySize), 413);
        const QVariantMap params = DecodeParams(body);
        try {
            return EncodeResult(function(params));
        } catch (const ERtcError &e) {
            return EncodeError(e.Message(), e.Status() >= 400 ? e.Status() : 500);
        } catch (const std::exception &e) {
            return EncodeError(ExceptionText(e), 500);
        } catch (...) {
            return EncodeError(QStringLiteral("远程函数 %1 发生未知错误").arg(path), 500);
        }
    } catch (const ERtcError &e) {
        return EncodeError(e.Message(), e.Status());
    }
}

TRtcHttpServer::TRtcHttpServer(QObject *parent) : QObject(parent), d(std::make_shared<Private>())
{
    d->thread.setObjectName(QStringLiteral("TRtcHttpServer"));
    d->listener = new Listener(d.get());
    d->listener->moveToThread(&d->thread);
    d->thread.start();
}

TRtcHttpServer::~TRtcHttpServer()
{
    Listener *listener = d->listener;
    onServerThread(*d, [listener] { delete listener; });
    d->listener = nullptr;
    d->listeningPort = 0;
    d->thread.quit();
    d->thread.wait();
}

void TRtcHttpServer::RegisterFunction(const QString &modulePath, const QString &name, Function function)
{
    QMutexLocker locker(&d->lock);
    d->modules[modulePath.toUpper()].insert(name.toUpper(), std::move(function));
}

bool TRtcHttpServer::Listen()
{
    bool listening = false;
    Listener *listener = d->listener;
    const QHostAddress address = m_address;
    const quint16 port = m_port;
    const int interval = m_restartInterval;
    onServerThread(*d, [&] { listening = listener->start(address, port, interval); });
    return listening;
}

void TRtcHttpServer::StopListen()
{
    Listener *listener = d->listener;
    onServerThread(*d, [listener] { listener->stop(); });
}

bool TRtcHttpServer::isListening() const
{
    return d->listeningPort != 0;
}

quint16 TRtcHttpServer::ListeningPort() const
{
    return d->listeningPort;
}

QString TRtcHttpServer::LastError() const
{
    QMutexLocker locker(&d->lock);
    return d->lastError;
}
