// The HTTP server of remote functions over real HTTP on 127.0.0.1.

#include "HttpTestSupport.h"
#include "RtcCallData.h"
#include "TRtcHttpServer.h"
#include "TestRemoting.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <QtNetwork/QTcpServer>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

using HttpTest::Request;

namespace {

// Each test gets its own server on the loopback address with three functions: Echo returns its
// parameters and notes its thread, Fail throws, and Big returns an answer long enough to be
// compressed.
class RtcServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.SetServerAddress(QHostAddress::LocalHost);
        // Port 0 lets the system choose a free port, so test programs can run side by side. The
        // real number is known only after Listen, through ListeningPort.
        server.SetServerPort(0);
        server.RegisterFunction(QStringLiteral("/RODL"), QStringLiteral("Echo"), [this](const QVariantMap &params) {
            // Written while the call is being served. A test reads it only after its request has
            // returned.
            calledOn = QThread::currentThread();
            return QVariant(params);
        });
        server.RegisterFunction(QStringLiteral("/RODL"), QStringLiteral("Fail"), [](const QVariantMap &) -> QVariant {
            // The text of the exception is what the caller must find as the body of the 500
            // answer.
            throw std::runtime_error("账套管理没有载入！");
        });
        server.RegisterFunction(QStringLiteral("/RODL"), QStringLiteral("Big"), [](const QVariantMap &) {
            return QVariant(QByteArray("0123456789").repeated(1000));
        });
        ASSERT_TRUE(server.Listen()) << server.LastError().toStdString();
    }
    // The path follows the port number directly, so it must begin with a slash.
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.ListeningPort()).arg(path);
    }

    TRtcHttpServer server;
    // Stays null until Echo has run, which lets a test tell "never called" from "called on some
    // thread".
    QThread *calledOn = nullptr;
};

} // namespace

TEST_F(RtcServer, NamedParametersInAndTheResultOutOnTheServersOwnThread)
{
    const QByteArray params = RtcCallData::EncodeParams({{QStringLiteral("AName"), QStringLiteral("分店 账套")}});
    // The second round changes two things at once: the body is deflated, and the path is written
    // in another case, because path and function names are matched without regard to case.
    for (const bool deflated : {false, true}) {
        SCOPED_TRACE(deflated);
        const HttpTest::Reply reply =
            deflated ? Request("POST", url(QStringLiteral("/rodl/ECHO")), RtcCallData::Deflate(params),
                               {{"Content-Type", "application/json"}, {"Content-Encoding", "deflate"}})
                     : Request("POST", url(QStringLiteral("/RODL/Echo")), params, {{"Content-Type", "application/json"}});
        EXPECT_EQ(reply.status, 200);
        const QVariant value = RtcCallData::DecodeAnswer(reply.status, reply.contentType, reply.body);
        EXPECT_EQ(value.toMap().value(QStringLiteral("AName")), QStringLiteral("分店 账套"));
    }
    EXPECT_NE(calledOn, nullptr);
    // The test's thread is blocked in the event loop of Request during the call, and the function
    // must have run on a different one.
    EXPECT_NE(calledOn, QThread::currentThread());
}

TEST_F(RtcServer, ErrorsAreAnsweredAndTheServerServesOn)
{
    struct Case
    {
        QByteArray method;
        QString path;
        QByteArray body;
        std::vector<std::pair<QByteArray, QByteArray>> headers;
        int status;
    };
    // An unknown path or function gives 404, a known function with an unsupported method 405, and
    // an exception in the function 500. A body that cannot be inflated or parsed gives 400, while
    // a content encoding the server does not know gives 415.
    const Case cases[] = {
        {"GET", QStringLiteral("/RODL/Nothing"), {}, {}, 404},
        {"GET", QStringLiteral("/Other/Echo"), {}, {}, 404},
        {"GET", QStringLiteral("/"), {}, {}, 404},
        {"DELETE", QStringLiteral("/RODL/Echo"), {}, {}, 405},
        {"GET", QStringLiteral("/RODL/Fail"), {}, {}, 500},
        {"POST", QStringLiteral("/RODL/Echo"), "{\"AName\":", {}, 400},
        {"POST", QStringLiteral("/RODL/Echo"), "not zlib", {{"Content-Encoding", "deflate"}}, 400},
        {"POST", QStringLiteral("/RODL/Echo"), "{}", {{"Content-Encoding", "gzip"}}, 415},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.method + " " + c.path.toUtf8()).toStdString());
        const HttpTest::Reply reply = Request(c.method, url(c.path), c.body, c.headers);
        EXPECT_EQ(reply.status, c.status);
        // Error answers are plain text with a message, never an empty body, whatever the status.
        EXPECT_EQ(reply.contentType, QByteArray(RtcCallData::TextType));
        EXPECT_FALSE(reply.body.isEmpty());
    }
    EXPECT_EQ(Request("GET", url(QStringLiteral("/RODL/Fail"))).body, QStringLiteral("账套管理没有载入！").toUtf8());
    // Echo called without parameters still answers 200 with the same server, so none of the
    // failures above stopped it.
    EXPECT_EQ(Request("GET", url(QStringLiteral("/RODL/Echo"))).status, 200);
}

TEST_F(RtcServer, LongAnswersGoCompressedWhenTheCallerAcceptsIt)
{
    const QByteArray whole = QByteArray("0123456789").repeated(1000);
    // Request sends "identity" unless told otherwise, so this answer has to come back
    // uncompressed.
    const HttpTest::Reply plain = Request("GET", url(QStringLiteral("/RODL/Big")));
    EXPECT_TRUE(plain.contentEncoding.isEmpty());
    EXPECT_EQ(plain.body, whole);
    // Headers passed by the caller are set after the default one and replace it, so the server
    // sees only "deflate" here.
    const HttpTest::Reply packed = Request("GET", url(QStringLiteral("/RODL/Big")), {}, {{"Accept-Encoding", "deflate"}});
    EXPECT_EQ(packed.contentEncoding, QByteArray("deflate"));
    EXPECT_LT(packed.body.size(), whole.size());
    EXPECT_EQ(RtcCallData::Inflate(packed.body), whole);
}

namespace {

// The bytes sent as they are on one connection, and what comes back until
// the server closes the connection or is quiet for a while: the statuses
// of the answers in order, the whole text, and whether it closed.
struct Exchange
{
    // Interim answers count too: a client waiting for "100 Continue" sees 100 and then 200.
    QList<int> statuses;
    QByteArray text;
    bool closed = false;
};

// Works on a bare socket because an HTTP client would not send the malformed requests used below.
// A connection the server keeps open costs the full quietMs, since only silence ends the reading;
// one that could not be made gives an empty Exchange with closed false.
Exchange Raw(quint16 port, const QByteArray &bytes, int quietMs = 500)
{
    Exchange out;
    const int fd = TestSupport::LocalSocket(port);
    if (fd < 0)
        return out;
    // What the server will not read may stay unsent.
    for (qsizetype sent = 0; sent < bytes.size();) {
        // Waits at most two seconds for room to send. A server that has stopped reading therefore
        // ends the sending, and the answer is still read below.
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 2000) <= 0)
            break;
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the process. MSG_DONTWAIT takes what fits now; the loop sends the
        // remainder from the new offset.
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0)
            break;
        sent += n;
    }
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, quietMs) <= 0)
            break;
        char buffer[65536];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // Zero is an orderly close and a negative result an error such as a reset, which can
        // happen when the server closes with bytes still unread. Both count as closed.
        if (n <= 0) {
            out.closed = true;
            break;
        }
        out.text.append(buffer, n);
    }
    ::close(fd);
    // Searches the whole text rather than its start, so that several answers on one connection are
    // each found. The pattern is static and compiled once.
    static const QRegularExpression status(QStringLiteral("HTTP/1\\.[01] (\\d{3}) "));
    for (auto it = status.globalMatch(QString::fromLatin1(out.text)); it.hasNext();)
        out.statuses << it.next().captured(1).toInt();
    return out;
}

} // namespace

// The server reads a request only as far as its limits allow: a head
// beyond MaxHeaderSize is answered 431, a body announced or arriving beyond
// MaxBodySize 413, each before more is read, and the connection closes.
// Within the limits a body may come in chunks, requests may follow each
// other on one connection, and a client may wait for "100 Continue".
TEST_F(RtcServer, RequestsAreReadOnlyAsFarAsTheLimitsAllow)
{
    const QByteArray post = "POST /RODL/Echo HTTP/1.1\r\nHost: x\r\n";
    const QByteArray get = "GET /RODL/Echo HTTP/1.1\r\nHost: x\r\n\r\n";
    // One byte more than allowed. The number is only announced in a header; no such body is ever
    // sent.
    const QByteArray overLimit = QByteArray::number(RtcCallData::MaxBodySize + 1);
    // Where the length of the body is contradictory or no number, the start of the next request
    // cannot be known, so the answer is 400 and the connection closes. Chunk sizes are hexadecimal
    // and may carry an extension, as in "8;x=1". The cases with closed false are those where the
    // connection must stay usable for another request.
    const struct
    {
        const char *what;
        QByteArray bytes;
        QList<int> statuses;
        bool closed;
    } cases[] = {
        {"a body announced beyond the limit, not sent", post + "Content-Length: " + overLimit + "\r\n\r\n", {413}, true},
        {"a head beyond the limit", post + "X-Filler: " + QByteArray(TRtcHttpServer::MaxHeaderSize, 'y') + "\r\n\r\n",
         {431}, true},
        {"a head without end", QByteArray(TRtcHttpServer::MaxHeaderSize + 10, 'z'), {431}, true},
        {"a chunk beyond the limit, not sent",
         post + "Transfer-Encoding: chunked\r\n\r\n" + QByteArray::number(RtcCallData::MaxBodySize + 1, 16) + "\r\n",
         {413}, true},
        {"a body in chunks", post + "Transfer-Encoding: chunked\r\n\r\n5\r\n{\"ANa\r\n8;x=1\r\nme\":\"x\"}\r\n0\r\n\r\n",
         {200}, false},
        {"both kinds of length", post + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n{}", {400}, true},
        {"two lengths that differ", post + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}", {400}, true},
        {"a length that is no number", post + "Content-Length: -2\r\n\r\n{}", {400}, true},
        {"a request line that is none", "HELLO\r\n\r\n", {400}, true},
        {"two requests on one connection", get + get, {200, 200}, false},
        {"waiting for 100 Continue", post + "Expect: 100-continue\r\nContent-Length: 2\r\n\r\n{}", {100, 200}, false},
        {"waiting for 100 Continue beyond the limit", post + "Expect: 100-continue\r\nContent-Length: " + overLimit + "\r\n\r\n",
         {413}, true},
        {"HTTP/1.0 closes after its answer", "GET /RODL/Echo HTTP/1.0\r\n\r\n", {200}, true},
        {"Connection: close", "GET /RODL/Echo HTTP/1.1\r\nConnection: close\r\n\r\n", {200}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Exchange answer = Raw(server.ListeningPort(), c.bytes);
        // The beginning of what came back is printed on a mismatch, cut to 300 characters to keep
        // the log readable.
        EXPECT_EQ(answer.statuses, c.statuses) << answer.text.left(300).toStdString();
        EXPECT_EQ(answer.closed, c.closed);
    }
    // The table checks only the status of a chunked body; this checks its content. The chunks of 5
    // and 8 bytes, {"ANa and me":"x"}, must join to {"AName":"x"}, which Echo sends back.
    EXPECT_TRUE(Raw(server.ListeningPort(), post + "Transfer-Encoding: chunked\r\n\r\n5\r\n{\"ANa\r\n8\r\nme\":\"x\"}\r\n0\r\n\r\n")
                    .text.contains("\"AName\":\"x\""));
    EXPECT_EQ(Request("GET", url(QStringLiteral("/RODL/Echo"))).status, 200);
}

// Beyond MaxConnections a new connection closes the one that has gone
// longest without a whole request, so that many idle or half-sent
// connections never keep a caller out; a head that is not whole within
// HeadTimeout is answered 408 and closed, though a byte comes now and then.
TEST(RtcServerLimits, IdleAndHalfSentConnectionsGiveWayAndTimeOut)
{
    // The number follows the descriptors the process may open: a server
    // made under a soft limit of 256 takes 64.
    rlimit limit{};
    // The limit belongs to the whole process, so the old values are kept to be put back.
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Only the soft limit is lowered. The hard one stays as it is, because an unprivileged process
    // could not raise it again afterwards.
    const rlimit low{256, limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const int max = TRtcHttpServer::MaxConnections();
    TRtcHttpServer server;
    server.SetServerAddress(QHostAddress::LocalHost);
    server.SetServerPort(0);
    server.RegisterFunction(QStringLiteral("/RODL"), QStringLiteral("Echo"),
                            [](const QVariantMap &params) { return QVariant(params); });
    const bool listening = server.Listen();
    ::setrlimit(RLIMIT_NOFILE, &limit);
    // Checked only after the old limit is back: a failing ASSERT returns from the test at once and
    // would leave the low limit to the tests that follow.
    ASSERT_TRUE(listening);
    ASSERT_EQ(max, 64);
    const quint16 port = server.ListeningPort();
    const auto url = [&](const QString &path) { return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path); };
    // The first says nothing at all.
    const int silent = TestSupport::LocalSocket(port);
    ASSERT_GE(silent, 0);
    std::vector<int> idle;
    // Together with the silent connection these make exactly max: with 64 allowed, i runs from 1
    // to 63. The odd ones, 32 of them, send a request line without the rest of the head, and the
    // other 31 send nothing.
    for (int i = 1; i < max; ++i) {
        idle.push_back(TestSupport::LocalSocket(port));
        ASSERT_GE(idle.back(), 0) << i;
        if (i % 2)
            TestSupport::SendAll(idle.back(), "GET /RODL/Echo HTTP/1.1\r\n");
    }
    const QDeadlineTimer full(30000);
    // A connect succeeds on the client side before the server has taken the connection, so the
    // count is polled until it catches up or 30 seconds are over.
    while (server.ConnectionCount() < max && !full.hasExpired())
        QThread::msleep(20);
    ASSERT_EQ(server.ConnectionCount(), max);

    // A caller beyond the number is answered, and the oldest gave way.
    EXPECT_EQ(Request("GET", url(QStringLiteral("/RODL/Echo"))).status, 200);
    // At most, not exactly: the connection of the answered request may already be gone.
    EXPECT_LE(server.ConnectionCount(), max);
    // True only when the connection became readable with nothing to read, which is how a close by
    // the other side shows. MSG_PEEK leaves a byte that did arrive in the socket, and such a byte
    // makes the result false.
    const auto closedByServer = [](int fd, int waitMs) {
        pollfd p{fd, POLLIN, 0};
        char byte;
        return ::poll(&p, 1, waitMs) > 0 && ::recv(fd, &byte, 1, MSG_PEEK) == 0;
    };
    // The silent connection was opened first and never sent a request, so it is the one that must
    // have made room.
    EXPECT_TRUE(closedByServer(silent, 2000));
    ::close(silent);
    for (const int fd : idle)
        ::close(fd);

    const int slow = TestSupport::LocalSocket(port);
    ASSERT_GE(slow, 0);
    QElapsedTimer timer;
    timer.start();
    // The head lacks the blank line that would end it, so it is not whole even when its last byte
    // has arrived.
    const QByteArray head = "GET /RODL/Echo HTTP/1.1\r\nHost: x\r\nX-Slow: 0123456789012345678901234567890123456789\r\n";
    const QByteArray answer = TestSupport::SendByteByByte(slow, head, 400);
    ::close(slow);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 408 ")) << answer.toStdString();
    // The connection was made before the timer started, so the server's own count may run a little
    // ahead; hence 500 ms of tolerance downwards, and two seconds upwards for a busy machine.
    EXPECT_GE(timer.elapsed(), TRtcHttpServer::HeadTimeout - 500);
    EXPECT_LT(timer.elapsed(), TRtcHttpServer::HeadTimeout + 2000);
}

TEST(RtcServerListening, ATakenPortIsTriedAgainUntilItIsFree)
{
    // Held by pointer so that the port can be freed in the middle of the test by destroying the
    // listener.
    auto blocker = std::make_unique<QTcpServer>();
    ASSERT_TRUE(blocker->listen(QHostAddress::LocalHost, 0));
    const quint16 port = blocker->serverPort();

    TRtcHttpServer server;
    server.SetServerAddress(QHostAddress::LocalHost);
    server.SetServerPort(port);
    server.SetRestartInterval(50);
    server.RegisterFunction(QStringLiteral("/RODL"), QStringLiteral("Ping"),
                            [](const QVariantMap &) { return QVariant(QStringLiteral("pong")); });
    // A failed Listen reports false and leaves an error text, but it does not give up: the test
    // never calls Listen again, and the server must get the port by its own retries.
    EXPECT_FALSE(server.Listen());
    EXPECT_FALSE(server.isListening());
    EXPECT_FALSE(server.LastError().isEmpty());

    blocker.reset();
    QDeadlineTimer deadline(10000);
    // This thread only sleeps and runs no event loop, so the retries must not depend on it.
    while (!server.isListening() && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_TRUE(server.isListening());
    EXPECT_EQ(server.ListeningPort(), port);
    EXPECT_EQ(Request("GET", QStringLiteral("http://127.0.0.1:%1/RODL/Ping").arg(port)).body, QByteArray("pong"));

    server.StopListen();
    EXPECT_FALSE(server.isListening());
    // With no HTTP answer the reply has no status attribute, which converts to 0. This tells a
    // stopped server from one that answers with an error.
    EXPECT_EQ(Request("GET", QStringLiteral("http://127.0.0.1:%1/RODL/Ping").arg(port)).status, 0) << "still answering";
}
