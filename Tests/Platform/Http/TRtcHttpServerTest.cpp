// The HTTP server of remote functions over real HTTP on 127.0.0.1.

#include "HttpTestSupport.h"
#include "RtcCallData.h"
#include "TRtcHttpServer.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>
#include <QtNetwork/QTcpServer>

#include <gtest/gtest.h>

using HttpTest::Request;

namespace {

class RtcServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.SetServerAddress(QHostAddress::LocalHost);
        server.SetServerPort(0);
        server.RegisterFunction(QStringLiteral("/RODL"), QStringLiteral("Echo"), [this](const QVariantMap &params) {
            calledOn = QThread::currentThread();
            return QVariant(params);
        });
        server.RegisterFunction(QStringLiteral("/RODL"), QStringLiteral("Fail"), [](const QVariantMap &) -> QVariant {
            throw std::runtime_error("账套管理没有载入！");
        });
        server.RegisterFunction(QStringLiteral("/RODL"), QStringLiteral("Big"), [](const QVariantMap &) {
            return QVariant(QByteArray("0123456789").repeated(1000));
        });
        ASSERT_TRUE(server.Listen()) << server.LastError().toStdString();
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.ListeningPort()).arg(path);
    }

    TRtcHttpServer server;
    QThread *calledOn = nullptr;
};

} // namespace

TEST_F(RtcServer, NamedParametersInAndTheResultOutOnTheServersOwnThread)
{
    const QByteArray params = RtcCallData::EncodeParams({{QStringLiteral("AName"), QStringLiteral("分店 账套")}});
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
        EXPECT_EQ(reply.contentType, QByteArray(RtcCallData::TextType));
        EXPECT_FALSE(reply.body.isEmpty());
    }
    EXPECT_EQ(Request("GET", url(QStringLiteral("/RODL/Fail"))).body, QStringLiteral("账套管理没有载入！").toUtf8());
    EXPECT_EQ(Request("GET", url(QStringLiteral("/RODL/Echo"))).status, 200);
}

TEST_F(RtcServer, LongAnswersGoCompressedWhenTheCallerAcceptsIt)
{
    const QByteArray whole = QByteArray("0123456789").repeated(1000);
    const HttpTest::Reply plain = Request("GET", url(QStringLiteral("/RODL/Big")));
    EXPECT_TRUE(plain.contentEncoding.isEmpty());
    EXPECT_EQ(plain.body, whole);
    const HttpTest::Reply packed = Request("GET", url(QStringLiteral("/RODL/Big")), {}, {{"Accept-Encoding", "deflate"}});
    EXPECT_EQ(packed.contentEncoding, QByteArray("deflate"));
    EXPECT_LT(packed.body.size(), whole.size());
    EXPECT_EQ(RtcCallData::Inflate(packed.body), whole);
}

TEST(RtcServerListening, ATakenPortIsTriedAgainUntilItIsFree)
{
    auto blocker = std::make_unique<QTcpServer>();
    ASSERT_TRUE(blocker->listen(QHostAddress::LocalHost, 0));
    const quint16 port = blocker->serverPort();

    TRtcHttpServer server;
    server.SetServerAddress(QHostAddress::LocalHost);
    server.SetServerPort(port);
    server.SetRestartInterval(50);
    server.RegisterFunction(QStringLiteral("/RODL"), QStringLiteral("Ping"),
                            [](const QVariantMap &) { return QVariant(QStringLiteral("pong")); });
    EXPECT_FALSE(server.Listen());
    EXPECT_FALSE(server.isListening());
    EXPECT_FALSE(server.LastError().isEmpty());

    blocker.reset();
    QDeadlineTimer deadline(10000);
    while (!server.isListening() && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_TRUE(server.isListening());
    EXPECT_EQ(server.ListeningPort(), port);
    EXPECT_EQ(Request("GET", QStringLiteral("http://127.0.0.1:%1/RODL/Ping").arg(port)).body, QByteArray("pong"));

    server.StopListen();
    EXPECT_FALSE(server.isListening());
    EXPECT_EQ(Request("GET", QStringLiteral("http://127.0.0.1:%1/RODL/Ping").arg(port)).status, 0) << "still answering";
}
