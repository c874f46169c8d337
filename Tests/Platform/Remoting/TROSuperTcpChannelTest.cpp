// What the client's channel tells its handlers: connections made and lost,
// and a call the server refused for want of a login, which a handler may
// log in for and have repeated.

#include "RemoteRefusal.h"
#include "RemotingTestServer.h"

#include "TROInMemorySessionManager.h"

#include <gtest/gtest.h>

namespace {

class TROSuperTcpChannelEvents : public RemotingServerFixture
{
protected:
    void SetUp() override
    {
        RemotingServerFixture::SetUp();
        channel = NewChannel();
        channel->SetOnConnected([this](TROSuperTcpChannel &) { told << QStringLiteral("connected"); });
        channel->SetOnDisconnected([this](TROSuperTcpChannel &) { told << QStringLiteral("disconnected"); });
    }

    std::shared_ptr<TROSuperTcpChannel> channel;
    QStringList told;
};

TEST_F(TROSuperTcpChannelEvents, ConnectionsMadeAndLostAreTold)
{
    auto proxy = NewProxy(channel);
    EXPECT_EQ(proxy->Ping(u"1"_qs), QStringLiteral("pong:1"));
    EXPECT_EQ(proxy->Ping(u"2"_qs), QStringLiteral("pong:2"));
    EXPECT_EQ(told, QStringList{u"connected"_qs});

    channel->SetActive(false);
    channel->SetActive(false);
    EXPECT_EQ(told, (QStringList{u"connected"_qs, u"disconnected"_qs}));
    channel->SetActive(true);
    EXPECT_EQ(told.last(), QStringLiteral("connected"));

    // A server that goes away: the next call finds the connection lost.
    told.clear();
    server.reset();
    EXPECT_THROW(proxy->Ping(u"3"_qs), EROException);
    EXPECT_EQ(told, QStringList{u"disconnected"_qs});

    // A handler may call through the channel: it is not held meanwhile.
    Start(Factory::PerCall);
    channel->SetPort(server->Port());
    QString inside;
    channel->SetOnConnected([&](TROSuperTcpChannel &c) {
        c.SetOnConnected(nullptr);
        inside = NewProxy(channel)->Ping(u"内"_qs);
    });
    EXPECT_EQ(proxy->Ping(u"4"_qs), QStringLiteral("pong:4"));
    EXPECT_EQ(inside, QStringLiteral("pong:内"));
}

TEST_F(TROSuperTcpChannelEvents, AConnectionThatIsRefusedIsNeverTold)
{
    channel->SetPort(1); // nothing listens there
    EXPECT_THROW(NewProxy(channel)->Ping(u"x"_qs), EROException);
    EXPECT_TRUE(told.isEmpty());
}

class TROSuperTcpChannelLogin : public RemotingServerFixture
{
protected:
    void SetUp() override
    {
        RemotingServerFixture::SetUp();
        factory->SetRequiresSession(true);
        channel = NewChannel();
        proxy = NewProxy(channel);
    }

    // What a login leaves on the server: the client's session.
    void logIn() { server->SessionManager()->FindOrCreateSession(channel->ClientID()); }

    std::shared_ptr<TROSuperTcpChannel> channel;
    std::shared_ptr<ITestService> proxy;
};

TEST_F(TROSuperTcpChannelLogin, TheHandlerLogsInAndTheCallIsRepeated)
{
    int asked = 0;
    channel->SetOnLoginNeeded([&](TROSuperTcpChannel &, EROException &error, bool &retry) {
        ++asked;
        EXPECT_TRUE(error.Message().contains(QStringLiteral("不存在或已过期")));
        logIn();
        retry = true;
    });
    EXPECT_EQ(proxy->Ping(u"again"_qs), QStringLiteral("pong:again"));
    EXPECT_EQ(asked, 1);
    // Logged in now: no more asking.
    EXPECT_EQ(proxy->Ping(u"now"_qs), QStringLiteral("pong:now"));
    EXPECT_EQ(asked, 1);
}

TEST_F(TROSuperTcpChannelLogin, WithoutRetryTheRefusalReachesTheCaller)
{
    int asked = 0;
    int failures = 0;
    channel->SetOnFailure([&](TROSuperTcpChannel &, EROException &) { ++failures; });
    channel->SetOnLoginNeeded([&](TROSuperTcpChannel &, EROException &, bool &retry) {
        ++asked;
        retry = false;
    });
    EXPECT_TRUE(RemoteRefusal([&] { proxy->Ping(u"x"_qs); }).contains(QStringLiteral("请重新登录")));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(failures, 1);

    // A handler that asks for a repeat without logging in is asked once:
    // the repeated call's refusal reaches the caller.
    channel->SetOnLoginNeeded([&](TROSuperTcpChannel &, EROException &, bool &retry) {
        ++asked;
        retry = true;
    });
    EXPECT_TRUE(RemoteRefusal([&] { proxy->Ping(u"x"_qs); }).contains(QStringLiteral("请重新登录")));
    EXPECT_EQ(asked, 2);

    // Other failures of the server never ask for a login.
    logIn();
    EXPECT_EQ(RemoteRefusal([&] { proxy->Fail(u"别的错"_qs); }), QStringLiteral("别的错"));
    EXPECT_EQ(asked, 2);
}

TEST_F(TROSuperTcpChannelLogin, WithoutAHandlerTheRefusalReachesTheCaller)
{
    EXPECT_TRUE(RemoteRefusal([&] { proxy->Ping(u"x"_qs); }).contains(QStringLiteral("请重新登录")));
}

} // namespace
