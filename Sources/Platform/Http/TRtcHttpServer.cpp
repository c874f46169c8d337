#include "TRtcHttpServer.h"

#include "ExceptionText.h"
#include "RtcCallData.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QQueue>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

namespace {

class HttpConnection;
class Listener;

// A whole request, as the threads that answer it take it.
struct HttpCall
{
    QByteArray method;
    QString path;
    QByteArray body;
    QByteArray contentEncoding;
    QByteArray acceptEncoding;
    QString peer;
};

// Its answer, and the bytes of body that were decoded (inflated and read)
// for it.
struct HttpReply
{
    RtcCallData::Answer answer;
    bool deflated = false;
    qint64 decoded = 0;
};

// A body without compression up to this size is read at once; a larger one,
// or a compressed one, takes its turn in its peer's share.
constexpr qsizetype kLightBody = 64 * 1024;
// The threads that answer requests without such a body, and those that
// decode the others.
constexpr int kQuickThreads = 4;
constexpr int kWeightyThreads = 2;
// Peers with no request waiting and their share paid are forgotten once
// more than this many are known.
constexpr int kKnownPeers = 1024;

} // namespace

struct TRtcHttpServer::Private
{
    Private()
    {
        quick.setMaxThreadCount(kQuickThreads);
        weighty.setMaxThreadCount(kWeightyThreads);
        clock.start();
    }

    mutable QMutex lock;
    QHash<QString, QHash<QString, Function>> modules; // upper-case path → upper-case name → function
    QString lastError;
    TRtcHttpServer::ErrorText errorText;
    std::atomic<quint16> listeningPort{0};
    std::atomic<int> bodyTimeout{TRtcHttpServer::DefaultBodyTimeout};
    QThread thread;
    Listener *listener = nullptr;
    // The connections open by their number, on the server's thread only;
    // their count for other threads.
    QHash<quint64, HttpConnection *> connections;
    quint64 lastConnection = 0;
    std::atomic<int> connectionCount{0};

    // Where requests are answered: those that cost little at once, those
    // with bodies to decode in turns per peer address, one of a peer's at a
    // time and after its earlier bodies have had their time
    // (PeerBodyBytesPerSecond). On the server's thread only.
    struct PeerShare
    {
        qint64 readyAt = 0; // on clock
        bool busy = false;
        bool timer = false;
        QQueue<std::pair<quint64, HttpCall>> waiting;
    };
    QThreadPool quick, weighty;
    QHash<QString, PeerShare> peers;
    QElapsedTimer clock;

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
    QString failureText(const std::exception &failure, const QString &peer) const
    {
        TRtcHttpServer::ErrorText text;
        {
            QMutexLocker locker(&lock);
            text = errorText;
        }
        return text ? text(failure, peer) : ExceptionText(failure);
    }
    // The answer to one whole request; decoded counts the bytes of body
    // inflated and read for it.
    RtcCallData::Answer dispatch(const QByteArray &method, const QString &path, QByteArray body,
                                 const QByteArray &contentEncoding, const QString &peer, qint64 &decoded) const;
    // The same with the answer compressed as the caller accepts; on a thread
    // of a pool.
    HttpReply answer(const HttpCall &call) const;
    // Hands a whole request of a connection to a pool; its answer comes back
    // to the connection on the server's thread (while it is open).
    void submit(quint64 connection, HttpCall call);
    void run(quint64 connection, HttpCall call, bool decoding);
    void answered(quint64 connection, const QString &peer, bool decoding, const HttpReply &reply);
    // Starts the peer's next request that waits for its share, when its
    // turn has come, or sets a timer for it.
    void startNext(const QString &peer);
    // Closes the connection that has gone longest without a whole request;
    // false when there is none.
    bool evictOne();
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

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 415: return "Unsupported Media Type";
    case 417: return "Expectation Failed";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    default: return "Status";
    }
}

// A chunk extension's name or a value without quotes (RFC 9110, 5.6.2).
bool isTokenChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
        || (c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The most hex digits a chunk size may take (leading zeros count).
constexpr qsizetype kMaxChunkDigits = 16;

// The size a chunk-size line gives (without its CR LF), as RFC 9112, 7.1
// writes it: hex digits only, then extensions, each ";" name, optionally
// "=" and a token or a quoted text, with blanks allowed around ";" and
// "=" and nowhere else. -1 for a line that is not so; a size beyond the
// largest body comes back as one byte beyond it.
qint64 chunkSize(QByteArrayView line)
{
    const qsizetype n = line.size();
    qsizetype i = 0;
    quint64 size = 0;
    for (; i < n && hexDigit(line[i]) >= 0; ++i) {
        if (i == kMaxChunkDigits)
            return -1;
        size = size * 16 + quint64(hexDigit(line[i]));
    }
    if (i == 0)
        return -1;
    const auto blanks = [&] {
        while (i < n && (line[i] == ' ' || line[i] == '\t'))
            ++i;
    };
    const auto token = [&] {
        const qsizetype start = i;
        while (i < n && isTokenChar(line[i]))
            ++i;
        return i > start;
    };
    const auto quoted = [&] {
        ++i; // the opening quote
        while (i < n) {
            const uchar c = uchar(line[i++]);
            if (c == '"')
                return true;
            if (c == '\\') {
                if (i == n)
                    return false;
                const uchar escaped = uchar(line[i++]);
                if ((escaped != '\t' && escaped < 0x20) || escaped == 0x7f)
                    return false;
            } else if ((c != '\t' && c < 0x20) || c == 0x7f) {
                return false;
            }
        }
        return false;
    };
    while (i < n) {
        blanks();
        if (i == n || line[i] != ';')
            return -1;
        ++i;
        blanks();
        if (!token())
            return -1;
        const qsizetype afterName = i;
        blanks();
        if (i < n && line[i] == '=') {
            ++i;
            blanks();
            if (!(i < n && line[i] == '"' ? quoted() : token()))
                return -1;
        } else {
            i = afterName;
        }
    }
    return qint64(qMin<quint64>(size, quint64(RtcCallData::MaxBodySize) + 1));
}

// One connection: reads its requests one after the other, each as far as
// the limits allow, has each answered on a pool's thread, and reads the
// next only once that answer has been handed to the system to send. Nothing
// of a request is kept beyond what its limits allow: the head may take
// MaxHeaderSize bytes, the body MaxBodySize (as announced, and as it
// arrives when it comes in chunks); beyond either the request is refused
// (431, 413) before more of it is read, and the connection closes. So a
// connection holds at most a head's or a body's worth of what it was sent,
// what the socket's own buffer takes of what follows, and one answer.
class HttpConnection : public QObject
{
public:
    HttpConnection(TRtcHttpServer::Private *d, QTcpSocket *socket)
        : QObject(socket), m_d(d), m_socket(socket), m_id(++d->lastConnection)
    {
        m_peer = m_socket->peerAddress().toString();
        if (m_peer.startsWith(QLatin1String("::ffff:")))
            m_peer.remove(0, 7);
        m_d->connections.insert(m_id, this);
        ++m_d->connectionCount;
        m_progress.start();
        // Qt's own buffer of the socket stays small; what a request holds
        // is kept here, within its limits.
        m_socket->setReadBufferSize(kReadChunk);
        m_idle.setSingleShot(true);
        m_idle.setInterval(TRtcHttpServer::IdleTimeout);
        connect(&m_idle, &QTimer::timeout, this, [this] { m_socket->abort(); });
        m_head.setSingleShot(true);
        m_head.setInterval(TRtcHttpServer::HeadTimeout);
        connect(&m_head, &QTimer::timeout, this, [this] {
            if (m_state == State::Head && m_socket->state() == QAbstractSocket::ConnectedState)
                refuse(408, QStringLiteral("请求头没有在 %1 秒内收全").arg(TRtcHttpServer::HeadTimeout / 1000));
        });
        m_body.setSingleShot(true);
        connect(&m_body, &QTimer::timeout, this, [this] {
            if (inBody() && m_socket->state() == QAbstractSocket::ConnectedState)
                refuse(408, QStringLiteral("请求数据没有在 %1 秒内收全").arg(m_body.interval() / 1000.0));
        });
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        connect(m_socket, &QTcpSocket::disconnected, m_socket, &QObject::deleteLater);
        connect(m_socket, &QTcpSocket::bytesWritten, this, [this] { onBytesWritten(); });
        m_idle.start();
        m_head.start();
    }
    ~HttpConnection() override
    {
        m_d->connections.remove(m_id);
        --m_d->connectionCount;
    }

    // How long since the connection last had a whole request (or was
    // made); a closing one counts as the oldest.
    qint64 waitingMs() const { return m_state == State::Closing ? std::numeric_limits<qint64>::max() : m_progress.elapsed(); }
    // Closed at once, its descriptor given back.
    void evict() { m_socket->abort(); }

    // The answer to the request it handed on: out it goes, and the next
    // request is read once it has gone.
    void answered(const HttpReply &reply)
    {
        if (m_state != State::Answering)
            return;
        // Still answering while it is written, so that nothing is read
        // meanwhile.
        respond(reply.answer, !m_keepAlive, reply.deflated, m_http10);
        if (!m_keepAlive) {
            close();
            return;
        }
        m_state = State::Head;
        m_idle.start();
        pump();
    }

private:
    static constexpr qsizetype kReadChunk = 64 * 1024;
    // A chunk-size line (size and extensions) may take this many bytes.
    static constexpr qsizetype kMaxChunkLine = 256;
    // How long a refused connection is given to read its answer while what
    // it still sends is thrown away.
    static constexpr int kLingerMs = 2000;

    // Answering: the request is whole and with a pool; nothing more is
    // read until its answer has gone.
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, Answering, Closing };

    struct Request
    {
        QByteArray method;
        QString path;
        bool http10 = false;
        QList<std::pair<QByteArray, QByteArray>> headers; // names in lower case
        QByteArray body;
        qint64 length = 0; // of the body or of the current chunk
        qsizetype headBytes = 0;

        QByteArray value(const char *name) const
        {
            for (const auto &[n, v] : headers)
                if (n == name)
                    return v;
            return QByteArray();
        }
        int count(const char *name) const
        {
            int found = 0;
            for (const auto &[n, v] : headers)
                found += n == name;
            return found;
        }
        bool keepAlive() const
        {
            const QByteArray connection = value("connection").toLower();
            return http10 ? connection.contains("keep-alive") : !connection.contains("close");
        }
    };

    bool inBody() const
    {
        return m_state == State::Body || m_state == State::ChunkSize || m_state == State::ChunkData
            || m_state == State::ChunkEnd || m_state == State::Trailer;
    }

    void onReadyRead()
    {
        if (m_state == State::Closing) {
            m_socket->skip(m_socket->bytesAvailable());
            return;
        }
        if (m_state != State::Answering)
            m_idle.start();
        pump();
    }

    // Reads on while no answer waits to be sent, and no request waits for
    // its answer. The buffer is refilled only as far as the part being read
    // may still grow, so a peer that sends more than a limit allows is
    // refused before that much is held.
    void pump()
    {
        if (m_pumping)
            return; // a signal of a write the loop below makes
        m_pumping = true;
        while (m_state != State::Closing && m_state != State::Answering && m_socket->bytesToWrite() == 0) {
            // The time bounds run from the first byte of the part: the
            // head's (the connection's, for the first request), the body's.
            const bool pending = !m_buffer.isEmpty() || m_socket->bytesAvailable() > 0;
            if (pending && m_state == State::Head && !m_head.isActive())
                m_head.start();
            if (pending && inBody() && !m_body.isActive())
                m_body.start(m_d->bodyTimeout.load());
            if (!step()) {
                const qsizetype room = roomFor();
                if (room <= 0 || m_socket->bytesAvailable() <= 0)
                    break;
                m_buffer += m_socket->read(qMin<qint64>(room, kReadChunk));
            }
        }
        m_pumping = false;
    }

    // How much more the buffer may take for the part being read.
    qsizetype roomFor() const
    {
        switch (m_state) {
        case State::Head:
        case State::Trailer: return TRtcHttpServer::MaxHeaderSize + 4 - m_buffer.size();
        case State::ChunkSize: return kMaxChunkLine + 2 - m_buffer.size();
        case State::ChunkEnd: return 2 - m_buffer.size();
        case State::Body:
        case State::ChunkData: return kReadChunk;
        case State::Answering:
        case State::Closing: return 0;
        }
        return 0;
    }

    // One step of the request on what the buffer holds; false when it needs
    // more bytes.
    bool step()
    {
        switch (m_state) {
        case State::Head: return readHead();
        case State::Body: {
            const qint64 wanted = m_request.length - m_request.body.size();
            const qsizetype take = qsizetype(qMin<qint64>(wanted, m_buffer.size()));
            appendBody(take, m_request.length);
            m_buffer.remove(0, take);
            if (m_request.body.size() < m_request.length)
                return false;
            finish();
            return true;
        }
        case State::ChunkSize: return readChunkSize();
        case State::ChunkData: {
            const qsizetype take = qsizetype(qMin<qint64>(m_request.length, m_buffer.size()));
            appendBody(take, RtcCallData::MaxBodySize);
            m_buffer.remove(0, take);
            m_request.length -= take;
            if (m_request.length > 0)
                return false;
            m_state = State::ChunkEnd;
            return true;
        }
        case State::ChunkEnd:
            // The chunk's data ends with CR LF and nothing else.
            if (m_buffer.size() < 2 && (m_buffer.isEmpty() || m_buffer.front() == '\r'))
                return false;
            if (!m_buffer.startsWith("\r\n"))
                return refuse(400, badChunks());
            m_buffer.remove(0, 2);
            m_state = State::ChunkSize;
            return true;
        case State::Trailer: return readTrailer();
        case State::Answering:
        case State::Closing: return false;
        }
        return false;
    }

    // Takes bytes of the buffer into the body. Its room grows with what
    // arrives, never beyond what the body may hold: a peer that announces
    // much and sends little costs little.
    void appendBody(qsizetype take, qint64 most)
    {
        QByteArray &body = m_request.body;
        const qsizetype needed = body.size() + take;
        if (needed > body.capacity())
            body.reserve(qsizetype(qMin<qint64>(qMax<qint64>(needed, qint64(body.capacity()) * 2), most)));
        body.append(m_buffer.constData(), take);
    }

    // Where the buffer's first line ends, before its CR LF: -1 while no
    // line is whole, -2 when it ends in a LF alone, which the framing of
    // chunks does not take.
    qsizetype crlfEnd() const
    {
        const qsizetype lf = m_buffer.indexOf('\n');
        if (lf < 0)
            return -1;
        return lf > 0 && m_buffer.at(lf - 1) == '\r' ? lf - 1 : -2;
    }
    void dropLine() { m_buffer.remove(0, m_buffer.indexOf('\n') + 1); }
    static QString headTooLarge()
    {
        return QStringLiteral("请求头超过 %1 字节的上限").arg(TRtcHttpServer::MaxHeaderSize);
    }
    static QString bodyTooLarge()
    {
        return QStringLiteral("请求数据超过 %1 字节的上限").arg(RtcCallData::MaxBodySize);
    }
    static QString badChunks() { return QStringLiteral("请求的分块数据格式错误"); }

    bool readHead()
    {
        // Blank lines before a request are allowed (RFC 9112, 2.2).
        while (m_buffer.startsWith("\r\n") || m_buffer.startsWith('\n'))
            m_buffer.remove(0, m_buffer.startsWith('\n') ? 1 : 2);
        qsizetype end = m_buffer.indexOf("\r\n\r\n");
        qsizetype skip = 4;
        if (const qsizetype lf = m_buffer.indexOf("\n\n"); lf >= 0 && (end < 0 || lf < end)) {
            end = lf;
            skip = 2;
        }
        if (end < 0) {
            if (m_buffer.size() > TRtcHttpServer::MaxHeaderSize)
                return refuse(431, headTooLarge());
            return false;
        }
        if (end + skip > TRtcHttpServer::MaxHeaderSize)
            return refuse(431, headTooLarge());
        m_head.stop();
        const QByteArray head = m_buffer.left(end);
        m_buffer.remove(0, end + skip);
        m_request = Request();
        m_request.headBytes = end + skip;
        if (!parseHead(head))
            return refuse(400, QStringLiteral("请求头格式错误"));
        return begin();
    }

    bool parseHead(const QByteArray &head)
    {
        QList<QByteArray> lines = head.split('\n');
        for (QByteArray &line : lines) {
            if (line.endsWith('\r'))
                line.chop(1);
            // A CR that ends no line, or a NUL, is refused (RFC 9112, 2.2;
            // RFC 9110, 5.5).
            if (line.contains('\r') || line.contains('\0'))
                return false;
        }
        const QList<QByteArray> first = lines.takeFirst().split(' ');
        if (first.size() != 3 || first[0].isEmpty() || first[1].isEmpty())
            return false;
        if (first[2] == "HTTP/1.0")
            m_request.http10 = true;
        else if (first[2] != "HTTP/1.1")
            return false;
        m_request.method = first[0];
        const QUrl url = QUrl::fromEncoded(first[1]);
        if (!url.isValid())
            return false;
        m_request.path = url.path();
        for (const QByteArray &line : std::as_const(lines)) {
            const qsizetype colon = line.indexOf(':');
            // A line folded onto the one before is refused (RFC 9112, 5.2).
            if (colon <= 0 || line.front() == ' ' || line.front() == '\t')
                return false;
            const QByteArray name = line.left(colon).toLower();
            if (name.contains(' ') || name.contains('\t'))
                return false;
            m_request.headers.emplace_back(name, line.mid(colon + 1).trimmed());
        }
        return true;
    }

    // The head is read: how the body comes, and whether it may. A body in
    // chunks is announced by one Transfer-Encoding whose one coding is
    // "chunked" (RFC 9112, 6.1 and 6.3): another coding before it is not
    // implemented (501); a list that does not end in it, a second field or
    // a length beside it leave the framing in doubt (400).
    bool begin()
    {
        const int transferEncodings = m_request.count("transfer-encoding");
        const bool chunked = transferEncodings > 0;
        if (chunked) {
            const QByteArray field = m_request.value("transfer-encoding");
            if (transferEncodings > 1)
                return refuse(400, QStringLiteral("请求只能带一个 Transfer-Encoding"));
            if (m_request.count("content-length"))
                return refuse(400, QStringLiteral("请求不能同时带 Content-Length 与 Transfer-Encoding"));
            if (m_request.http10)
                return refuse(400, QStringLiteral("HTTP/1.0 的请求不能带 Transfer-Encoding"));
            QList<QByteArray> codings = field.toLower().split(',');
            for (QByteArray &coding : codings)
                coding = coding.trimmed();
            if (codings.contains(QByteArray()) || codings.last() != "chunked" || codings.count("chunked") > 1)
                return refuse(400, QStringLiteral("请求的传输编码无法确定数据的长度：%1").arg(QString::fromLatin1(field)));
            if (codings.size() > 1)
                return refuse(501, QStringLiteral("不支持的传输编码 %1").arg(QString::fromLatin1(field)));
        } else {
            qint64 length = 0;
            bool seen = false;
            for (const auto &[name, value] : std::as_const(m_request.headers)) {
                if (name != "content-length")
                    continue;
                bool ok = !value.isEmpty() && value.size() <= 19;
                for (const char ch : value)
                    ok = ok && ch >= '0' && ch <= '9';
                const qint64 one = ok ? value.toLongLong(&ok) : -1;
                if (!ok || (seen && one != length))
                    return refuse(400, QStringLiteral("请求的 Content-Length 无效"));
                length = one;
                seen = true;
            }
            if (length > RtcCallData::MaxBodySize)
                return refuse(413, bodyTooLarge());
            m_request.length = length;
        }
        const QByteArray expect = m_request.value("expect").toLower();
        if (!expect.isEmpty()) {
            if (expect != "100-continue")
                return refuse(417, QStringLiteral("不支持的 Expect %1").arg(QString::fromLatin1(expect)));
            if (!m_request.http10)
                write("HTTP/1.1 100 Continue\r\n\r\n");
        }
        if (chunked) {
            m_state = State::ChunkSize;
        } else if (m_request.length > 0) {
            m_state = State::Body;
        } else {
            finish();
        }
        return true;
    }

    bool readChunkSize()
    {
        const qsizetype end = crlfEnd();
        if (end == -2 || end > kMaxChunkLine)
            return refuse(400, badChunks());
        if (end < 0) {
            if (m_buffer.size() > kMaxChunkLine + 1)
                return refuse(400, badChunks());
            return false;
        }
        const qint64 size = chunkSize(QByteArrayView(m_buffer).first(end));
        dropLine();
        if (size < 0)
            return refuse(400, badChunks());
        if (m_request.body.size() + size > RtcCallData::MaxBodySize)
            return refuse(413, bodyTooLarge());
        m_request.length = size;
        m_state = size == 0 ? State::Trailer : State::ChunkData;
        return true;
    }

    // The trailer's field lines, counted into the head's limit and not
    // kept, up to the blank line that ends the body.
    bool readTrailer()
    {
        const qsizetype end = crlfEnd();
        if (end == -2)
            return refuse(400, badChunks());
        if (end < 0) {
            if (m_request.headBytes + m_buffer.size() > TRtcHttpServer::MaxHeaderSize)
                return refuse(431, headTooLarge());
            return false;
        }
        m_request.headBytes += end + 2;
        if (m_request.headBytes > TRtcHttpServer::MaxHeaderSize)
            return refuse(431, headTooLarge());
        if (end == 0) {
            dropLine();
            finish();
            return true;
        }
        const QByteArrayView line = QByteArrayView(m_buffer).first(end);
        const qsizetype colon = line.indexOf(':');
        bool ok = colon > 0 && !line.contains('\r') && !line.contains('\0');
        for (qsizetype i = 0; ok && i < colon; ++i)
            ok = isTokenChar(line[i]);
        if (!ok)
            return refuse(400, badChunks());
        dropLine();
        return true;
    }

    // The request is whole: it goes to be answered, and nothing more is
    // read until its answer has gone.
    void finish()
    {
        m_head.stop();
        m_body.stop();
        m_idle.stop();
        m_progress.start();
        m_keepAlive = m_request.keepAlive();
        m_http10 = m_request.http10;
        HttpCall call{m_request.method,
                      m_request.path,
                      std::move(m_request.body),
                      m_request.value("content-encoding"),
                      m_request.value("accept-encoding"),
                      m_peer};
        m_request = Request();
        m_state = State::Answering;
        m_d->submit(m_id, std::move(call));
    }

    void respond(const RtcCallData::Answer &answer, bool closing, bool deflated = false, bool http10 = false)
    {
        QByteArray out = (http10 ? "HTTP/1.0 " : "HTTP/1.1 ") + QByteArray::number(answer.Status) + ' '
            + reasonPhrase(answer.Status) + "\r\n";
        if (!answer.ContentType.isEmpty())
            out += "Content-Type: " + answer.ContentType + "\r\n";
        if (deflated)
            out += "Content-Encoding: deflate\r\n";
        if (answer.Status != 204)
            out += "Content-Length: " + QByteArray::number(answer.Body.size()) + "\r\n";
        out += closing ? "Connection: close\r\n" : (http10 ? "Connection: keep-alive\r\n" : "");
        out += "\r\n";
        write(out + (answer.Status == 204 ? QByteArray() : answer.Body));
    }

    // Hands the bytes to the system as far as it takes them now; the rest
    // waits in the socket's buffer and holds up reading.
    void write(const QByteArray &bytes)
    {
        if (m_socket->state() == QAbstractSocket::ConnectedState) {
            m_socket->write(bytes);
            m_socket->flush();
        }
    }

    // The request cannot be read on: its answer says why, and the
    // connection closes; what the peer still sends is thrown away unread.
    bool refuse(int status, const QString &reason)
    {
        const bool http10 = m_request.http10;
        m_state = State::Closing; // before the answer is written: nothing more is read
        m_head.stop();
        m_body.stop();
        respond(RtcCallData::EncodeError(reason, status), true, false, http10);
        m_buffer.clear();
        m_buffer.squeeze();
        m_request = Request();
        close();
        return true;
    }

    // Once the answers have gone, the sending side is shut; the peer reads
    // them and hangs up, or is cut off after the linger time.
    void close()
    {
        m_state = State::Closing;
        m_socket->skip(m_socket->bytesAvailable());
        m_idle.setInterval(kLingerMs);
        m_idle.start();
        onBytesWritten();
    }

    void onBytesWritten()
    {
        if (m_state == State::Closing) {
            if (m_socket->bytesToWrite() == 0 && !m_shut) {
                m_shut = true;
                m_socket->flush();
                ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
            }
            return;
        }
        if (m_state == State::Answering)
            return;
        // The peer takes what it was sent: it is there, and once all has
        // gone the next request is read.
        m_idle.start();
        if (m_socket->bytesToWrite() == 0)
            pump();
    }

    TRtcHttpServer::Private *m_d;
    QTcpSocket *m_socket;
    const quint64 m_id;
    QString m_peer;
    QByteArray m_buffer;
    State m_state = State::Head;
    Request m_request;
    bool m_keepAlive = true;
    bool m_http10 = false;
    bool m_pumping = false;
    QTimer m_idle{this};
    QTimer m_head{this};
    QTimer m_body{this};
    QElapsedTimer m_progress;
    bool m_shut = false;
};

// Hands every connection it accepts to a reader of its own, within the
// number of connections.
class HttpListener : public QTcpServer
{
public:
    HttpListener(TRtcHttpServer::Private *d, QObject *parent)
        : QTcpServer(parent), m_d(d), m_max(TRtcHttpServer::MaxConnections())
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        while (m_d->connections.size() >= m_max && m_d->evictOne()) {
        }
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        new HttpConnection(m_d, socket);
    }

private:
    TRtcHttpServer::Private *m_d;
    const int m_max;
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
        auto http = std::make_unique<HttpListener>(m_d, nullptr);
        if (!http->listen(m_address, m_port)) {
            m_d->setLastError(http->errorString());
            m_retry.start(m_interval);
            return false;
        }
        connect(http.get(), &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError error) {
            if (error == QAbstractSocket::SocketResourceError)
                outOfDescriptors();
            else
                lost();
        });
        m_d->listeningPort = http->serverPort();
        m_d->setLastError(QString());
        m_http = std::move(http);
        return true;
    }

    // The process has no descriptor left for a waiting connection: the
    // connection that has waited longest without a request makes room (or,
    // with none, the next attempt comes a little later), and accepting
    // goes on; the waiting client stays queued meanwhile.
    void outOfDescriptors()
    {
        if (!m_http)
            return;
        QPointer<HttpListener> http = m_http.get();
        const bool freed = m_d->evictOne();
        QTimer::singleShot(freed ? 0 : 100, this, [http] {
            if (http)
                http->resumeAccepting();
        });
    }

    // Listening broke off: close and try again.
    void lost()
    {
        if (m_http) {
            m_d->setLastError(m_http->errorString());
            m_http.release()->deleteLater();
        }
        m_d->listeningPort = 0;
        if (!m_stopped)
            m_retry.start(m_interval);
    }

    TRtcHttpServer::Private *m_d;
    std::unique_ptr<HttpListener> m_http;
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

bool TRtcHttpServer::Private::evictOne()
{
    // Of two that waited as long, the one made first.
    HttpConnection *oldest = nullptr;
    quint64 oldestId = 0;
    qint64 longest = 0;
    for (auto it = connections.cbegin(); it != connections.cend(); ++it) {
        const qint64 waiting = it.value()->waitingMs();
        if (!oldest || waiting > longest || (waiting == longest && it.key() < oldestId)) {
            oldest = it.value();
            oldestId = it.key();
            longest = waiting;
        }
    }
    if (!oldest)
        return false;
    // Out of the list at once: its socket goes when its events are done.
    connections.remove(oldestId);
    oldest->evict();
    return true;
}

RtcCallData::Answer TRtcHttpServer::Private::dispatch(const QByteArray &method, const QString &path, QByteArray body,
                                                     const QByteArray &contentEncoding, const QString &peer,
                                                     qint64 &decoded) const
{
    using namespace RtcCallData;
    decoded = 0;
    QString module, name;
    if (method != "GET" && method != "POST")
        return EncodeError(QStringLiteral("远程函数只接受 GET 和 POST 请求"), 405);
    const Function function = splitPath(path, module, name) ? find(module, name) : Function();
    if (!function)
        return EncodeError(QStringLiteral("服务器上没有远程函数 %1").arg(path), 404);
    try {
        const QByteArray encoding = contentEncoding.trimmed().toLower();
        if (encoding == "deflate") {
            // A stream that fails may have inflated up to the limit first.
            decoded = MaxBodySize;
            body = Inflate(body);
        } else if (!encoding.isEmpty() && encoding != "identity") {
            throw ERtcError(QStringLiteral("不支持的内容编码 %1").arg(QString::fromLatin1(encoding)), 415);
        }
        decoded = body.size();
        if (body.size() > MaxBodySize)
            throw ERtcError(QStringLiteral("请求数据超过 %1 字节的上限").arg(MaxBodySize), 413);
        const QVariantMap params = DecodeParams(body);
        try {
            return EncodeResult(function(params));
        } catch (const ERtcError &e) {
            return EncodeError(e.Message(), e.Status() >= 400 ? e.Status() : 500);
        } catch (const std::exception &e) {
            return EncodeError(failureText(e, peer), 500);
        } catch (...) {
            return EncodeError(QStringLiteral("远程函数 %1 发生未知错误").arg(path), 500);
        }
    } catch (const ERtcError &e) {
        return EncodeError(e.Message(), e.Status());
    }
}

HttpReply TRtcHttpServer::Private::answer(const HttpCall &call) const
{
    HttpReply reply;
    reply.answer = dispatch(call.method, call.path, call.body, call.contentEncoding, call.peer, reply.decoded);
    RtcCallData::Answer &answer = reply.answer;
    if (!answer.ContentType.isEmpty() && answer.Body.size() >= RtcCallData::CompressionThreshold
        && RtcCallData::AcceptsDeflate(call.acceptEncoding)) {
        QByteArray packed = RtcCallData::Deflate(answer.Body);
        if (packed.size() < answer.Body.size()) {
            answer.Body = std::move(packed);
            reply.deflated = true;
        }
    }
    if (call.method == "HEAD")
        answer.Body.clear(); // the head of the answer alone
    return reply;
}

void TRtcHttpServer::Private::submit(quint64 connection, HttpCall call)
{
    const bool decoding = call.contentEncoding.trimmed().toLower() == "deflate" || call.body.size() > kLightBody;
    if (!decoding) {
        run(connection, std::move(call), false);
        return;
    }
    if (peers.size() > kKnownPeers) {
        const qint64 now = clock.elapsed();
        peers.removeIf([now](QHash<QString, PeerShare>::iterator it) {
            const PeerShare &share = it.value();
            return !share.busy && !share.timer && share.waiting.isEmpty() && share.readyAt <= now;
        });
    }
    const QString peer = call.peer;
    peers[peer].waiting.enqueue({connection, std::move(call)});
    startNext(peer);
}

void TRtcHttpServer::Private::startNext(const QString &peer)
{
    const auto it = peers.find(peer);
    if (it == peers.end())
        return;
    PeerShare &share = it.value();
    while (!share.busy && !share.waiting.isEmpty()) {
        const qint64 wait = share.readyAt - clock.elapsed();
        if (wait > 0) {
            if (!share.timer) {
                share.timer = true;
                QTimer::singleShot(wait, listener, [this, peer] {
                    if (const auto it = peers.find(peer); it != peers.end())
                        it->timer = false;
                    startNext(peer);
                });
            }
            return;
        }
        auto [connection, call] = share.waiting.dequeue();
        if (!connections.contains(connection))
            continue; // closed while it waited
        share.busy = true;
        run(connection, std::move(call), true);
    }
}

void TRtcHttpServer::Private::run(quint64 connection, HttpCall call, bool decoding)
{
    (decoding ? weighty : quick).start([this, connection, decoding, call = std::move(call)] {
        HttpReply reply = answer(call);
        QMetaObject::invokeMethod(
            listener,
            [this, connection, decoding, peer = call.peer, reply = std::move(reply)] {
                answered(connection, peer, decoding, reply);
            },
            Qt::QueuedConnection);
    });
}

void TRtcHttpServer::Private::answered(quint64 connection, const QString &peer, bool decoding, const HttpReply &reply)
{
    if (decoding) {
        if (const auto it = peers.find(peer); it != peers.end()) {
            it->busy = false;
            it->readyAt = clock.elapsed() + reply.decoded * 1000 / TRtcHttpServer::PeerBodyBytesPerSecond;
        }
        startNext(peer);
    }
    if (HttpConnection *c = connections.value(connection))
        c->answered(reply);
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
    // The connections close first; the answers under way are waited for,
    // and come back to none.
    onServerThread(*d, [listener] { listener->stop(); });
    d->quick.waitForDone();
    d->weighty.waitForDone();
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

int TRtcHttpServer::BodyTimeout() const
{
    return d->bodyTimeout.load();
}

void TRtcHttpServer::SetBodyTimeout(int milliseconds)
{
    d->bodyTimeout = milliseconds >= 1 ? milliseconds : DefaultBodyTimeout;
}

int TRtcHttpServer::MaxConnections()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return MaxConnectionsCap;
    return int(std::clamp<rlim_t>(limit.rlim_cur / 4, 16, MaxConnectionsCap));
}

int TRtcHttpServer::ConnectionCount() const
{
    return d->connectionCount.load();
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

void TRtcHttpServer::SetErrorText(ErrorText text)
{
    QMutexLocker locker(&d->lock);
    d->errorText = std::move(text);
}
