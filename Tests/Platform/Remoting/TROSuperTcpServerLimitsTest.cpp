// What keeps one client from starving the others: the greeting's time, the
// share of connections without a login, the size of requests before a
// login and the memory that inflating requests may take. Each limit is met
// exactly once and then passed. And the answers too large for one end: the
// caller learns so at once, and the channel serves on.

#include "RemotingTestServer.h"
#include "WireClient.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QRandomGenerator>
#include <QtCore/QThread>

#include <thread>

namespace {

const QString kTooMany = QStringLiteral("服务器的连接数已达上限，请稍后再试！");

class LimitsTest : public RemotingServerFixture
{
protected:
    // Restarts the server with the changes; clients whose session holds a
    // "UserID" count as logged in.
    void Restart(const std::function<void(TROSuperTcpServer &)> &change, bool loginCheck = true)
    {
        server->SetActive(false);
        if (loginCheck)
            server->SetLoggedInCheck([sessions = server->SessionManager()](const QUuid &id) {
                const auto session = sessions->FindSession(id);
                return session && session->HasValue(u"UserID");
            });
        change(*server);
        server->SetActive(true);
    }

    static QByteArray Ping(const QUuid &client, const QString &text, int compressAbove = -1)
    {
        return TestRequest(
            client, QStringLiteral("Ping"), [&](TROBinMessage &m) { m.Write(u"AText").WriteUtf8String(text); },
            compressAbove);
    }
    static QByteArray LogIn(const QUuid &client, int user = 7)
    {
        return TestRequest(client, QStringLiteral("SetSessionValue"), [user](TROBinMessage &m) {
            m.Write(u"AName").WriteAnsiString(QStringLiteral("UserID"));
            m.Write(u"AValue").WriteVariant(user);
        });
    }
    // The text of a refusal; empty for an answer.
    static QString RefusalText(const QByteArray &answer)
    {
        try {
            TROBinMessage m;
            m.ReadFromStream(answer);
        } catch (const EROServerException &e) {
            return e.ClassName() + u':' + e.Message();
        }
        return QString();
    }
    static QString PingResult(const QByteArray &answer)
    {
        TROBinMessage m;
        m.ReadFromStream(answer);
        return m.Read(u"Result").ReadUtf8String();
    }
};

TEST_F(LimitsTest, GreetingThatTakesTooLongClosesTheConnection)
{
    Restart([](TROSuperTcpServer &s) { s.SetGreetingTimeout(1500); }, false);
    WireClient quick(server->Port()), slow(server->Port());
    const QByteArray hello = WireClient::Hello();
    // In two pieces, well within the time: served.
    ASSERT_TRUE(quick.Send(hello.left(3)));
    QThread::msleep(200);
    ASSERT_TRUE(quick.Send(hello.mid(3)));
    EXPECT_EQ(quick.Read(8), hello);
    // A byte every 300 ms: each byte in time for the read time-out, the
    // whole greeting not in time.
    std::thread trickle([&] {
        for (int i = 0; i < 7 && slow.Send(hello.mid(i, 1)); ++i)
            QThread::msleep(300);
    });
    EXPECT_EQ(slow.Read(8), QByteArray()); // never greeted back
    EXPECT_TRUE(slow.Closed(100));
    trickle.join();
    ASSERT_TRUE(quick.Send(WireClient::Frame(1, Ping(QUuid::createUuid(), QStringLiteral("q")))));
    EXPECT_EQ(PingResult(quick.Answer().second), QStringLiteral("pong:q"));
}

TEST_F(LimitsTest, ConnectionsWithoutLoginShareAPartOfTheCap)
{
    Restart([](TROSuperTcpServer &s) { s.SetMaxConnectionsWithoutLogin(3); });
    std::vector<std::unique_ptr<WireClient>> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(std::make_unique<WireClient>(server->Port()));
        ASSERT_TRUE(idle.back()->Greet()) << i; // at the share: all served
    }
    // One more closes the one that waited longest.
    WireClient fourth(server->Port());
    ASSERT_TRUE(fourth.Greet());
    EXPECT_TRUE(idle[0]->Closed());

    // A connection whose client logs in leaves the share: a new one then
    // closes nobody.
    WireClient member(server->Port());
    ASSERT_TRUE(member.Greet());
    EXPECT_TRUE(idle[1]->Closed());
    const QUuid user = QUuid::createUuid();
    ASSERT_TRUE(member.Send(WireClient::Frame(1, LogIn(user))));
    EXPECT_EQ(member.Answer().first, 1u);
    WireClient sixth(server->Port());
    ASSERT_TRUE(sixth.Greet());
    EXPECT_FALSE(idle[2]->Closed(300));
    EXPECT_FALSE(fourth.Closed(10));

    // When every connection without a login is in a call, a new one is
    // refused.
    int tag = 10;
    for (WireClient *busy : {idle[2].get(), &fourth, &sixth})
        ASSERT_TRUE(busy->Send(WireClient::Frame(2, TestRequest(QUuid::createUuid(), QStringLiteral("Block"),
                                                                 [&](TROBinMessage &m) { m.Write(u"ATag").WriteInteger(tag++); }))));
    ASSERT_TRUE(gate.WaitForWaiting(3));
    WireClient refused(server->Port());
    EXPECT_EQ(refused.Read(1024, 5000), kTooMany.toUtf8());
    gate.Open();
    for (WireClient *busy : {idle[2].get(), &fourth, &sixth})
        EXPECT_EQ(busy->Answer().first, 2u);
    // The logged-in client was never counted and is still served.
    ASSERT_TRUE(member.Send(WireClient::Frame(3, Ping(user, QStringLiteral("m")))));
    EXPECT_EQ(PingResult(member.Answer().second), QStringLiteral("pong:m"));
}

// A connection counts as its client's user's once a request shows whose it
// is: one user holds at most his share, and a full server keeps its
// reserve for the privileged user (here user 0), whose share is unlimited.
TEST_F(LimitsTest, EachUserHoldsItsShareAndThePrivilegedUserFindsTheReserve)
{
    Restart([sessions = server->SessionManager()](TROSuperTcpServer &s) {
        s.SetMaxConnections(4);
        s.SetReservedConnections(2);
        s.SetMaxConnectionsPerOwner(2);
        s.SetOwnerCheck([sessions](const QUuid &id) {
            TROSuperTcpServer::ClientOwner owner;
            if (const auto session = sessions->FindSession(id)) {
                owner.key = session->Value(u"UserID").toString();
                owner.privileged = owner.key == QLatin1String("0");
            }
            return owner;
        });
    });
    const QString shareFull = QStringLiteral("EROServerTooBusy:该用户的连接数已达上限，请关闭不用的连接后再试！");
    const QUuid seven = QUuid::createUuid(), eight = QUuid::createUuid(), admin = QUuid::createUuid();
    std::vector<std::unique_ptr<WireClient>> kept;
    const auto connect = [&] {
        kept.push_back(std::make_unique<WireClient>(server->Port()));
        EXPECT_TRUE(kept.back()->Greet());
        return kept.back().get();
    };
    const auto call = [](WireClient *c, const QByteArray &request) {
        EXPECT_TRUE(c->Send(WireClient::Frame(1, request)));
        return RefusalText(c->Answer().second);
    };

    // User 7 logs in on one connection and calls on a second; a third is
    // beyond his share, closed after its answer.
    EXPECT_EQ(call(connect(), LogIn(seven)), QString());
    EXPECT_EQ(call(connect(), Ping(seven, QStringLiteral("a"))), QString());
    WireClient *third = connect();
    EXPECT_EQ(call(third, Ping(seven, QStringLiteral("b"))), shareFull);
    EXPECT_TRUE(third->Closed());
    // A login on a new connection that finds its user at his share is
    // answered, and the connection closed.
    WireClient *again = connect();
    EXPECT_EQ(call(again, LogIn(QUuid::createUuid())), QString());
    EXPECT_TRUE(again->Closed());

    // User 8 fills the server; the reserve then takes only user 0.
    EXPECT_EQ(call(connect(), LogIn(eight, 8)), QString());
    EXPECT_EQ(call(connect(), Ping(eight, QStringLiteral("c"))), QString());
    WireClient *intruder = connect();
    EXPECT_EQ(call(intruder, LogIn(QUuid::createUuid(), 9)), QString());
    EXPECT_TRUE(intruder->Closed());
    WireClient *reserved = connect();
    EXPECT_EQ(call(reserved, LogIn(admin, 0)), QString());
    EXPECT_FALSE(reserved->Closed(300));
    EXPECT_EQ(call(connect(), Ping(admin, QStringLiteral("d"))), QString());
    // Server and reserve full: refused at once.
    WireClient beyond(server->Port());
    EXPECT_EQ(beyond.Read(1024, 5000), kTooMany.toUtf8());
}

TEST_F(LimitsTest, RequestsBeforeALoginAreSmall)
{
    constexpr qint64 kLimit = 4096;
    Restart([](TROSuperTcpServer &s) { s.SetMaxPackageSizeWithoutLogin(kLimit); });
    const QUuid client = QUuid::createUuid();
    // A text that makes the request exactly `size` bytes, as sent.
    const qsizetype base = Ping(client, QString()).size();
    const auto sized = [&](qint64 size) { return Ping(client, QString(size - base, u'x')); };
    ASSERT_EQ(sized(kLimit).size(), kLimit);

    struct Case
    {
        const char *what;
        QByteArray request;
        bool served;
    };
    // Compressed, the limit holds for the request once inflated: a header
    // and a body of kLimit - 32 bytes.
    const auto packed = [&](qint64 inflated) { return Ping(client, QString(inflated - base, u'y'), 1); };
    const Case cases[] = {
        {"at the limit", sized(kLimit), true},
        {"a byte over", sized(kLimit + 1), false},
        {"inflating to the limit", packed(kLimit), true},
        {"inflating a byte over", packed(kLimit + 1), false},
    };
    for (const Case &c : cases) {
        WireClient wire(server->Port());
        ASSERT_TRUE(wire.Greet());
        ASSERT_TRUE(wire.Send(WireClient::Frame(5, c.request)));
        const auto [id, answer] = wire.Answer();
        EXPECT_EQ(id, 5u) << c.what;
        if (c.served) {
            EXPECT_TRUE(PingResult(answer).startsWith(QStringLiteral("pong:"))) << c.what;
        } else {
            const auto [cls, text] = RemoteError(answer);
            EXPECT_EQ(cls, QStringLiteral("EROMessageError")) << c.what;
            EXPECT_TRUE(text.contains(QStringLiteral("4096"))) << c.what << ": " << text.toStdString();
            EXPECT_TRUE(wire.Closed()) << c.what;
        }
    }

    // Once the client has logged in, its large requests are served, on the
    // connection it logged in over and on any other.
    WireClient wire(server->Port());
    ASSERT_TRUE(wire.Greet());
    ASSERT_TRUE(wire.Send(WireClient::Frame(1, LogIn(client))));
    EXPECT_EQ(wire.Answer().first, 1u);
    ASSERT_TRUE(wire.Send(WireClient::Frame(2, sized(kLimit + 1))));
    EXPECT_TRUE(PingResult(wire.Answer().second).startsWith(QStringLiteral("pong:")));
    WireClient other(server->Port());
    ASSERT_TRUE(other.Greet());
    ASSERT_TRUE(other.Send(WireClient::Frame(3, packed(kLimit * 4))));
    EXPECT_TRUE(PingResult(other.Answer().second).startsWith(QStringLiteral("pong:")));
}

TEST_F(LimitsTest, InflatingRequestsIsBoundByTheServersBudget)
{
    constexpr qint64 kBudget = 64 * 1024;
    Restart([](TROSuperTcpServer &s) { s.SetMaxInflateMemory(kBudget); }, false);
    const QUuid client = QUuid::createUuid();
    const qsizetype body = Ping(client, QString()).size() - TROBinMessage::HeaderSize;
    // A request whose body inflates to `bytes`.
    const auto inflating = [&](qint64 bytes) { return Ping(client, QString(bytes - body, u'z'), 1); };

    WireClient wire(server->Port());
    ASSERT_TRUE(wire.Greet());
    ASSERT_TRUE(wire.Send(WireClient::Frame(1, inflating(kBudget))));
    EXPECT_TRUE(PingResult(wire.Answer().second).startsWith(QStringLiteral("pong:")));
    ASSERT_TRUE(wire.Send(WireClient::Frame(2, inflating(kBudget + 1))));
    const auto [id, answer] = wire.Answer();
    EXPECT_EQ(id, 2u);
    EXPECT_EQ(RemoteError(answer).first, QStringLiteral("EROServerTooBusy"));
    // The connection serves on.
    ASSERT_TRUE(wire.Send(WireClient::Frame(3, Ping(client, QStringLiteral("after")))));
    EXPECT_EQ(PingResult(wire.Answer().second), QStringLiteral("pong:after"));
}

TEST_F(LimitsTest, AnAnswerOverALimitReachesTheCallerAsAnError)
{
    constexpr qint64 kLimit = 64 * 1024;
    const auto channel = NewChannel();
    channel->SetRequestTimeout(120 * 1000); // what a caller of large answers waits
    const auto proxy = NewProxy(channel);
    // A session value whose answer is larger than the limit: random bytes,
    // which no compression makes smaller.
    QByteArray noise(3 * kLimit, Qt::Uninitialized);
    QRandomGenerator(29).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    proxy->SetSessionValue(QStringLiteral("Noise"), noise);
    ASSERT_EQ(proxy->GetSessionValue(QStringLiteral("Noise")).toByteArray(), noise);
    const QByteArray zeros(3 * kLimit, '\0');
    proxy->SetSessionValue(QStringLiteral("Zeros"), zeros);

    struct Case
    {
        const char *what;
        qint64 serverLimit, channelLimit;
        const char *refusal;
    };
    const Case cases[] = {
        {"the server's limit", kLimit, TROBinMessage::DefaultMaxMessageSize, "消息超过 65536 字节的上限"},
        {"the client's limit", TROBinMessage::DefaultMaxMessageSize, kLimit, "消息超过 65536 字节的上限"},
    };
    for (const Case &c : cases) {
        Restart([&](TROSuperTcpServer &s) { s.SetMaxPackageSize(c.serverLimit); }, false);
        channel->SetActive(false); // the restart closed its connection
        channel->SetMaxPackageSize(c.channelLimit);
        QElapsedTimer timer;
        timer.start();
        QString text;
        try {
            proxy->GetSessionValue(QStringLiteral("Noise"));
            ADD_FAILURE() << c.what << ": the answer was taken";
        } catch (const EROException &e) {
            text = e.Message();
        }
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.refusal))) << c.what << ": " << text.toStdString();
        EXPECT_LT(timer.elapsed(), 10000) << c.what;
        // The next call is served.
        EXPECT_EQ(proxy->Ping(QStringLiteral("after")), QStringLiteral("pong:after")) << c.what;
    }

    // The limits hold for what travels: an answer larger than both that
    // compresses below them comes whole.
    Restart([&](TROSuperTcpServer &s) { s.SetMaxPackageSize(kLimit); }, false);
    channel->SetActive(false);
    channel->SetMaxPackageSize(kLimit);
    EXPECT_EQ(proxy->GetSessionValue(QStringLiteral("Zeros")).toByteArray(), zeros);
}

} // namespace
