// Many clients at once, and many requests at once on one connection: every
// answer goes to the call that asked for it.

#include "RemotingTestServer.h"
#include "WireClient.h"

#include <QtCore/QElapsedTimer>

#include <atomic>
#include <thread>

namespace {

using LoadTest = RemotingServerFixture;

TEST_F(LoadTest, TwoHundredClientsGetTheirOwnAnswers)
{
    constexpr int kClients = 200;
    constexpr int kCalls = 1000;
    std::atomic<int> wrong = 0, failed = 0;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            auto proxy = NewProxy();
            for (int i = 0; i < kCalls; ++i) {
                const QString text = QStringLiteral("%1/%2").arg(c).arg(i);
                try {
                    if (proxy->Ping(text) != QStringLiteral("pong:") + text)
                        ++wrong;
                } catch (const std::exception &) {
                    ++failed;
                }
            }
        });
    for (auto &t : clients)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(failed.load(), 0);
}

TEST_F(LoadTest, CallsThatDoNotEndHoldUpNoOtherConnection)
{
    // Calls held as a call waiting on the database would be, each on a
    // connection of its own: the other clients' calls are answered at once.
    constexpr int kStuck = 16;
    std::vector<std::thread> stuck;
    std::atomic<int> released = 0;
    for (int c = 0; c < kStuck; ++c)
        stuck.emplace_back([&, c] {
            auto channel = NewChannel();
            channel->SetRequestTimeout(60000);
            if (NewProxy(channel)->Block(c) == c)
                ++released;
        });
    ASSERT_TRUE(gate.WaitForWaiting(kStuck));

    constexpr int kClients = 20;
    constexpr int kCalls = 200;
    std::atomic<int> answered = 0, failed = 0;
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&] {
            auto channel = NewChannel();
            channel->SetRequestTimeout(5000);
            auto proxy = NewProxy(channel);
            for (int i = 0; i < kCalls; ++i) {
                try {
                    if (proxy->Ping(QString::number(i)) == QStringLiteral("pong:") + QString::number(i))
                        ++answered;
                } catch (const std::exception &) {
                    ++failed;
                }
            }
        });
    for (auto &t : clients)
        t.join();
    EXPECT_EQ(answered.load(), kClients * kCalls);
    EXPECT_EQ(failed.load(), 0);
    EXPECT_LT(timer.elapsed(), 5000);

    gate.Open();
    for (auto &t : stuck)
        t.join();
    EXPECT_EQ(released.load(), kStuck);
}

TEST_F(LoadTest, AtMostMaxWorkerThreadsCallsRunAndTheOthersWaitTheirTurn)
{
    // Connections whose ids fall on the same stripe of permits and on
    // others: a call waits only while all permits are taken, and each one
    // given back lets a waiting call run.
    server.reset();
    server = std::make_unique<TROSuperTcpServer>();
    server->SetMaxWorkerThreads(3);
    TestSupport::ListenLocally(*server);
    constexpr int kClients = 7;
    std::atomic<int> answered = 0;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            auto channel = NewChannel();
            channel->SetRequestTimeout(60000);
            if (NewProxy(channel)->Block(c) == c)
                ++answered;
        });
    ASSERT_TRUE(gate.WaitForWaiting(3));
    EXPECT_FALSE(gate.WaitForWaiting(4, 300));
    EXPECT_FALSE(server->WaitForCalls(0)); // the calls held count as running
    gate.Open();
    for (auto &t : clients)
        t.join();
    EXPECT_EQ(answered.load(), kClients);
    EXPECT_TRUE(server->WaitForCalls(1000));
}

TEST_F(LoadTest, RequestsSentTogetherAreAnsweredByTheirIds)
{
    // More than a connection may have running at once: the server stops
    // reading and reads on as answers go out.
    constexpr quint32 kRequests = 100;
    WireClient wire(server->Port());
    ASSERT_TRUE(wire.Greet());
    const QUuid client = QUuid::createUuid();
    QByteArray all;
    for (quint32 id = 1; id <= kRequests; ++id)
        all += WireClient::Frame(id, TestRequest(client, QStringLiteral("Ping"), [&](TROBinMessage &m) {
                                     m.Write(u"AText").WriteUtf8String(QString::number(id * 7));
                                 }));
    ASSERT_TRUE(wire.Send(all));
    std::vector<bool> seen(kRequests + 1);
    for (quint32 n = 0; n < kRequests; ++n) {
        const auto [id, answer] = wire.Answer();
        ASSERT_TRUE(id >= 1 && id <= kRequests && !seen[id]) << id;
        seen[id] = true;
        TROBinMessage m;
        m.ReadFromStream(answer);
        EXPECT_EQ(m.Read(u"Result").ReadUtf8String(), QStringLiteral("pong:") + QString::number(id * 7));
    }
}

} // namespace
