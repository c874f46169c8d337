// Session objects and their list: values from the login, expiry on the
// session manager's clock, the order of the deletion events, calls that
// keep their session, the permitted lists of a demo profile copy.

#include "FrameworkEnvironment.h"

#include "qzServerCoreLib_Invk.h"
#include "qzServerOnlinePos.h"
#include "qzSessions.h"

#include "IBCConnection.h"
#include "TROClassFactory.h"

#include <QtCore/QSemaphore>

#include <gtest/gtest.h>

#include <thread>

using namespace FrameworkTest;

namespace {

// The session list and the session manager are shared by the whole process. Every test therefore
// starts and ends with nobody logged in, and gets the default expiry limit back even if it changed
// it.
class SessionList : public ::testing::Test
{
protected:
    void SetUp() override { LogOutEveryone(); }
    void TearDown() override
    {
        SessionObjectList().SetExpiryLimit(TqzSessionObjectList::DefaultExpiryLimit);
        LogOutEveryone();
    }
};

TEST_F(SessionList, AddSessionReadsTheLoginValuesOnceWithoutRegardToCase)
{
    // A fresh id for each test keeps leftovers of another one from being mistaken for this
    // session.
    const QUuid id = QUuid::createUuid();
    const auto session = LogIn(id, 10101, QStringLiteral("演示账套"), QStringLiteral("张三"));
    const auto object = SessionObjectList().GetSessionObject(id);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->UserId(), 10101); // stored as "UserID", read as "UserId"
    EXPECT_EQ(object->UserName(), QStringLiteral("张三"));
    EXPECT_EQ(object->UserCode(), QStringLiteral("10101"));
    EXPECT_EQ(object->ConnectionName(), QStringLiteral("演示账套"));
    EXPECT_EQ(object->ClientAddress(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(object->SessionGUIDText(), id.toString(QUuid::WithBraces).toUpper());
    EXPECT_TRUE(object->EditingStatus().IsEmpty());

    // Adding the same session again returns the object already made, and the count stays at 1.
    EXPECT_EQ(SessionObjectList().AddSession(session), object);
    EXPECT_EQ(SessionObjectList().GetSessionCount(), 1);
    EXPECT_EQ(SessionObjectList().GetSessionCount(QStringLiteral("演示账套")), 1);
}

TEST_F(SessionList, SessionExpiresAfterFiveWholeSecondsWithoutACall)
{
    struct Case
    {
        int expiryLimit;
        qint64 idleMs;
        bool deleted;
    };
    // Idle time counts in whole seconds: with a limit of 5, 4999 ms is still 4 seconds and the
    // session stays, while 5000 ms deletes it. A limit of 0 or below switches expiry off, even
    // after a minute.
    const Case cases[] = {{5, 4900, false}, {5, 4999, false}, {5, 5000, true}, {5, 60000, true},
                          {0, 60000, false}, {-1, 60000, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.expiryLimit << ", idle " << c.idleMs << " ms");
        const QUuid id = QUuid::createUuid();
        LogIn(id, 1, QStringLiteral("A"));
        SessionObjectList().SetExpiryLimit(c.expiryLimit);
        // Moves the session manager's clock, so no real time passes and the edges can be hit to
        // the millisecond.
        AdvanceClock(c.idleMs);
        SessionObjectList().ClearSessions(true);
        // The object list and the session manager are checked apart, because a session has to go
        // from both or stay in both.
        EXPECT_EQ(!SessionObjectList().GetSessionObject(id), c.deleted);
        EXPECT_EQ(!Sessions().FindSession(id), c.deleted);
        // Sessions that survived a case are removed, so the next case starts empty.
        LogOutEveryone();
    }
}

TEST_F(SessionList, SessionObjectGoesBeforeTheSessionManagerForgetsTheSession)
{
    const QUuid expired = QUuid::createUuid();
    LogIn(expired, 1, QStringLiteral("A"));
    // With the 2000 ms below, the first session has been idle for 5000 ms and the second for 2000
    // ms when the list is cleared.
    AdvanceClock(3000);
    const QUuid alive = QUuid::createUuid();
    LogIn(alive, 2, QStringLiteral("A"));
    AdvanceClock(2000);

    QStringList events;
    // This handler takes the place of the usual one, so it has to delete the session object
    // itself. It records the state first: at that point both the object and the session can still
    // be found.
    Sessions().SetOnBeforeDeleteSession([&](const QUuid &id, bool isExpired) {
        events << QStringLiteral("before: object %1, session %2, expired %3")
                      .arg(bool(SessionObjectList().GetSessionObject(id)))
                      .arg(bool(Sessions().FindSession(id)))
                      .arg(isExpired);
        // Must happen here, while the manager still knows the session. The later event then finds
        // neither of the two.
        SessionObjectList().DeleteSession(id);
    });
    Sessions().SetOnSessionDeleted([&](const QUuid &id, bool) {
        events << QStringLiteral("after: object %1, session %2")
                      .arg(bool(SessionObjectList().GetSessionObject(id)))
                      .arg(bool(Sessions().FindSession(id)));
    });
    SessionObjectList().ClearSessions(true);
    // Both handlers above hold references to local variables, so they are replaced before the test
    // returns. The plain handler put back is what makes a deletion in the session manager reach
    // the object list.
    Sessions().SetOnBeforeDeleteSession([](const QUuid &id, bool) { SessionObjectList().DeleteSession(id); });
    Sessions().SetOnSessionDeleted(nullptr);

    // Exactly one pair of entries also shows that the second session raised no event.
    EXPECT_EQ(events, (QStringList{QStringLiteral("before: object 1, session 1, expired 1"),
                                   QStringLiteral("after: object 0, session 0")}));
    QStringList left;
    SessionObjectList().GetAllSessions(left);
    EXPECT_EQ(left, QStringList{SessionGUIDText(alive)});
}

// A service whose operation waits until the test lets it go, holding its
// session's call as every business service does.
struct Gate
{
    // The operation releases entered and waits on proceed; the test does the reverse. userSeen is
    // written on the calling side's way through the service, so it may be read only after the
    // caller has been joined.
    QSemaphore entered, proceed;
    QString userSeen;
};

class BlockingService : public TROService, public IqzMessageService
{
public:
    explicit BlockingService(Gate &gate) : m_gate(gate) {}
    // Signals first, then waits, and reads the user name last. That order lets a test delete the
    // session during the wait and still see whether the call can reach its session object.
    void SendMessage(const QUuid &, const IntArray *, const QString &) override
    {
        m_gate.entered.release();
        m_gate.proceed.acquire();
        m_gate.userSeen = m_call->SessionObject().UserName();
    }

protected:
    // The call object is held from activation to deactivation, so it spans the whole operation;
    // resetting it ends the call.
    void DoActivate(const TROCallContext &call) override { m_call = SessionObjectList().BeginCall(call); }
    void DoDeactivate() override { m_call.reset(); }

private:
    Gate &m_gate;
    std::unique_ptr<TqzSessionCall> m_call;
};

// Uses the message service's interface under the name qzBlockingService, so its calls reach the
// factory of the fixture below and not the ordinary message service.
class BlockingProxy : public TqzMessageService_Proxy
{
public:
    explicit BlockingProxy(std::shared_ptr<TROTransportChannel> channel)
        : TqzMessageService_Proxy(std::make_shared<TROBinMessage>(), std::move(channel), "qzServerCoreLib",
                                  "qzBlockingService")
    {
    }
};

// Adds the blocking service to the session fixture. A test starts a call, acts while it hangs,
// then releases proceed and joins the thread.
class SessionCalls : public SessionList
{
protected:
    SessionCalls()
    {
        // The factory is a member, so it is already built when this body runs.
        InstallLoggedInSessionCheck(factory);
    }
    // Starts a call and waits until the operation runs.
    std::thread StartCall(const std::shared_ptr<TROSuperTcpChannel> &channel)
    {
        // The channel is captured by value, so the thread has its own share in it. Exceptions are
        // kept as text because one that leaves a thread's function ends the program.
        std::thread caller([this, channel] {
            try {
                BlockingProxy(channel).SendMessage(channel->ClientID(), nullptr, QString());
            } catch (const std::exception &e) {
                failure = QString::fromUtf8(e.what());
            }
        });
        // Waits at most ten seconds, so a call that fails before its operation is reported and
        // does not block the test for good.
        EXPECT_TRUE(gate.entered.tryAcquire(1, 10000));
        return caller;
    }

    // Declared before the factory, whose services refer to it: members are destroyed in reverse
    // order, so the gate outlives the factory.
    Gate gate;
    QString failure;
    TROClassFactory factory{QStringLiteral("qzBlockingService"), [this] { return std::make_unique<BlockingService>(gate); },
                            TqzMessageService_Invoker::ServiceInfo()};
};

TEST_F(SessionCalls, CallInProgressKeepsItsSessionAndRenewsItWhenItEnds)
{
    auto channel = NewChannel();
    LogIn(channel->ClientID(), 10101, QStringLiteral("A"), QStringLiteral("张三"));
    std::thread caller = StartCall(channel);

    // A minute against a limit of five seconds: without the running call this session would be
    // deleted.
    AdvanceClock(60000); // far beyond the limit while the call runs
    SessionObjectList().ClearSessions(true);
    EXPECT_TRUE(SessionObjectList().GetSessionObject(channel->ClientID()));

    gate.proceed.release();
    // Joining comes before failure is read, since the other thread writes it.
    caller.join();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    // The call's end counts as an access: the whole limit is left.
    EXPECT_EQ(Sessions().FindSession(channel->ClientID())->LastAccessed(), Now());
    // 4900 ms after the call's end the session stays, and 100 ms more make the full 5000 that
    // remove it. The minute spent in the call does not count.
    AdvanceClock(4900);
    SessionObjectList().ClearSessions(true);
    EXPECT_TRUE(SessionObjectList().GetSessionObject(channel->ClientID()));
    AdvanceClock(100);
    SessionObjectList().ClearSessions(true);
    EXPECT_FALSE(SessionObjectList().GetSessionObject(channel->ClientID()));
}

TEST_F(SessionCalls, SessionDeletedDuringACallLeavesTheCallItsSessionObject)
{
    auto channel = NewChannel();
    LogIn(channel->ClientID(), 10101, QStringLiteral("A"), QStringLiteral("张三"));
    std::thread caller = StartCall(channel);

    // Deleting in the session manager takes the object out of the list at once, although the call
    // still holds it.
    EXPECT_TRUE(Sessions().DeleteSession(channel->ClientID())); // a logout meanwhile
    EXPECT_FALSE(SessionObjectList().GetSessionObject(channel->ClientID()));

    gate.proceed.release();
    caller.join();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    // The name was read after the deletion, so the object stayed alive through the call itself.
    EXPECT_EQ(gate.userSeen, QStringLiteral("张三"));

    // The next call finds no session object and is refused.
    try {
        // The same channel and client id as before; only the login is missing now.
        BlockingProxy(channel).SendMessage(channel->ClientID(), nullptr, QString());
        FAIL() << "a call without a logged-in session was served";
    } catch (const EROServerException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("会话 %1 不存在或已过期，请重新登录！").arg(SessionGUIDText(channel->ClientID())));
    }
}

TEST_F(SessionList, DeletedSessionLeavesItsTerminalAndOnlyItsOwn)
{
    const QUuid mine = QUuid::createUuid(), other = QUuid::createUuid();
    LogIn(mine, 1, QStringLiteral("TerminalProfile"));
    LogIn(other, 2, QStringLiteral("TerminalProfile"));
    // Two terminals in one profile, each tied to its session by the session's text, so that
    // deleting one session can be seen to spare the other.
    for (const auto &[posId, session] : {std::pair{1, mine}, std::pair{2, other}}) {
        auto entry = std::make_unique<TqzOnlinePos>();
        entry->SetPosId(posId);
        entry->SetSessionId(SessionGUIDText(session));
        // The list is asked for in lower case and below in mixed case; both names must lead to the
        // same list.
        PosList(QStringLiteral("terminalprofile")).AddPos(entry);
    }
    SessionObjectList().DeleteSession(mine);
    EXPECT_EQ(PosList(QStringLiteral("TerminalProfile")).Count(), 1);
    EXPECT_TRUE(PosList(QStringLiteral("TerminalProfile")).FindPos(qint64(2)));
    SessionObjectList().DeleteSession(mine); // unknown now: nothing
    EXPECT_EQ(SessionObjectList().GetSessionCount(), 1);
    // Terminal lists are kept by name beyond this test, so the remaining entry is cleared.
    PosList(QStringLiteral("TerminalProfile")).Clear();
}

TEST_F(SessionList, LookupsBySessionUserProfileAndEditedRecord)
{
    const QUuid a1 = QUuid::createUuid(), b = QUuid::createUuid(), a2 = QUuid::createUuid();
    LogIn(a1, 1, QStringLiteral("Alpha"));
    LogIn(b, 2, QStringLiteral("Beta"));
    // Differs from the first profile name only in case and must count as the same profile.
    LogIn(a2, 1, QStringLiteral("alpha"));

    // The result follows the order of the user ids asked for, and a user's sessions come in login
    // order: user 2 gives b, user 1 gives a1 and a2, and the unknown user 3 adds nothing.
    EXPECT_EQ(SessionObjectList().BuildSessionIdList(QList<qint64>{2, 1, 3}),
              (QStringList{SessionGUIDText(b), SessionGUIDText(a1), SessionGUIDText(a2)}));
    EXPECT_TRUE(SessionObjectList().BuildSessionIdList(QList<qint64>{3, 4}).isEmpty());
    // The cast selects the overload that takes a pointer; a null list gives an empty result.
    EXPECT_TRUE(SessionObjectList().BuildSessionIdList(static_cast<const IntArray *>(nullptr)).isEmpty());
    IntArray users;
    users.Add(2);
    EXPECT_EQ(SessionObjectList().BuildSessionIdList(&users), QStringList{SessionGUIDText(b)});

    EXPECT_EQ(SessionObjectList().GetSessionCount(QStringLiteral("ALPHA")), 2);
    // Where several sessions match, the first one logged in is returned; the same holds for the
    // user id below.
    EXPECT_EQ(SessionObjectList().FindSession(QStringLiteral("ALPHA"))->SessionID(), a1);
    EXPECT_FALSE(SessionObjectList().FindSession(QStringLiteral("Gamma")));
    EXPECT_EQ(SessionObjectList().GetSessionObject(qint64(1))->SessionGUID(), a1);
    EXPECT_EQ(SessionObjectList().GetROSession(b)->SessionID(), b);

    // The lock is found only by kind and record together: goods 42 leads to this session, partner
    // 42 to none, and after unlocking goods 42 leads to none either.
    SessionObjectList().GetSessionObject(a2)->LockBaseInfoEditing(bitGoods, 42);
    EXPECT_EQ(SessionObjectList().GetSessionObject(bitGoods, 42)->SessionGUID(), a2);
    EXPECT_FALSE(SessionObjectList().GetSessionObject(bitPartner, 42));
    SessionObjectList().GetSessionObject(a2)->UnlockBaseInfoEditing();
    EXPECT_FALSE(SessionObjectList().GetSessionObject(bitGoods, 42));

    const auto object = SessionObjectList().GetSessionObject(b);
    EXPECT_EQ(object->GetShopId(), 2);
    EXPECT_EQ(object->ShopId(), 2);
    EXPECT_TRUE(object->GetShopListString().isEmpty());
}

TEST_F(SessionList, PermittedStoreHousesAndShopsComeFromThePermitTables)
{
    // The permit tables are read from a copy, and it has to be in place before a connection to the
    // profile is asked for.
    CopyDemoProfile(QStringLiteral("演示账套"), QStringLiteral("SessionsDemo.WDB"));
    const auto connection = Connections().NewConnection(QStringLiteral("演示账套"));

    const QUuid clerk = QUuid::createUuid(), admin = QUuid::createUuid();
    LogIn(clerk, 10101, QStringLiteral("演示账套"));
    LogIn(admin, 0, QStringLiteral("演示账套"));

    const auto object = SessionObjectList().GetSessionObject(clerk);
    // Logging in does not fill the permitted lists; they are read by Load from the connection it
    // is given.
    EXPECT_FALSE(object->IsLoaded());
    object->Load(*connection);
    EXPECT_TRUE(object->IsLoaded());
    EXPECT_EQ(object->StoreHouseList().Ids(), (QList<qint64>{10301, 10302}));
    EXPECT_EQ(object->GetStoreHouseListString(), QStringLiteral("10301,10302"));
    EXPECT_TRUE(object->InStoreHouseList(10302));
    EXPECT_FALSE(object->InStoreHouseList(10303));
    EXPECT_TRUE(object->InShopList(2));

    const auto administrator = SessionObjectList().GetSessionObject(admin);
    administrator->Load(*connection);
    // For user 0 the lists stay empty even after loading, so an empty list must not be taken as a
    // sign that Load has not run.
    EXPECT_TRUE(administrator->StoreHouseList().Ids().isEmpty());
    EXPECT_TRUE(administrator->GetStoreHouseListString().isEmpty());
}

} // namespace
