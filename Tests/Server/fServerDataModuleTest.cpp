// The server data module keeps the session manager, the session object list
// and the server window in step.

#include "ServerEnvironment.h"

#include "fServerDataModule.h"
#include "qzLibrary_Intf.h"
#include "qzServerObject.h"
#include "qzSessions.h"

#include "WindowMessages.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class ServerDataModule : public ServerTest::WindowedTest
{
protected:
    int refreshes() const { return int(window.messages.count(WM_REFRESH_CONNECTIONS)); }

    TServerDataModule &dm = ServerTest::DataModule();
};

TEST_F(ServerDataModule, SessionTimerEndsIdleLoginsAndTellsTheWindow)
{
    const QUuid idle = QUuid::createUuid();
    const QUuid busy = QUuid::createUuid();
    ServerTest::LogIn(idle, 1, QStringLiteral("演示账套"), QStringLiteral("张三"));
    ServerTest::AdvanceClock(3000);
    ServerTest::LogIn(busy, 2, QStringLiteral("演示账套"), QStringLiteral("李四"));
    ServerTest::AdvanceClock(2000);

    dm.ClearExpiredSessions();
    ServerTest::ProcessEvents();
    // Five seconds without a call end the first; the second called two
    // seconds ago.
    EXPECT_FALSE(SessionObjectList().GetSessionObject(idle));
    EXPECT_FALSE(dm.SessionManager().FindSession(idle));
    EXPECT_TRUE(SessionObjectList().GetSessionObject(busy));
    EXPECT_EQ(refreshes(), 1);
}

TEST_F(ServerDataModule, DeletedSessionTakesItsSessionObjectAlong)
{
    // A logout deletes the remoting session on a worker thread.
    const QUuid id = QUuid::createUuid();
    ServerTest::LogIn(id, 1, QStringLiteral("演示账套"), QStringLiteral("张三"));
    std::thread([&] { dm.SessionManager().DeleteSession(id); }).join();
    ServerTest::ProcessEvents();
    EXPECT_FALSE(SessionObjectList().GetSessionObject(id));
    EXPECT_EQ(SessionObjectList().GetSessionCount(), 0);
    EXPECT_EQ(refreshes(), 1);
}

TEST_F(ServerDataModule, SessionsWithoutLoginEndAfterTheSessionDuration)
{
    // A call of the general service opens a session but makes no session
    // object.
    const QUuid client = QUuid::createUuid();
    CoqzService::Create(std::make_shared<TROBinMessage>(), ServerTest::NewChannel(client))->GetServerTime();
    ASSERT_TRUE(dm.SessionManager().FindSession(client));

    ServerTest::AdvanceClock(9 * 60 * 1000);
    dm.ClearExpiredSessions();
    EXPECT_TRUE(dm.SessionManager().FindSession(client));
    ServerTest::AdvanceClock(60 * 1000);
    dm.ClearExpiredSessions();
    EXPECT_FALSE(dm.SessionManager().FindSession(client));
}

} // namespace
