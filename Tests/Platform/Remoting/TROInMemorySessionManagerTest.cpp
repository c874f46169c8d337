/*
 * Tests the in-memory session manager: named values, expiry, unknown ids, deletion and use from
 * several threads. Sessions are made with FindOrCreateSession and looked up again by id. Where
 * time matters, ClockedManager replaces the clock with a number the test advances, so no test has
 * to sleep. Deletions are watched through two handlers, one called while the session can still be
 * found and one after it is gone. Both are called in a state where they may use the manager
 * themselves.
 */
#include "TROInMemorySessionManager.h"

#include <QtCore/QRecursiveMutex>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A manager whose clock the test moves.
struct ClockedManager
{
    ClockedManager()
    {
        sessions.SetSessionDuration(10);
        // Reads the member each time, so changing it moves the manager's time at once. The
        // captured pointer ties the manager to this object, which must not be copied or moved.
        sessions.SetClock([this] { return now; });
    }
    TROInMemorySessionManager sessions;
    qint64 now = 1000000; // milliseconds of a steady clock
};

TEST(TROInMemorySessionManager, ValuesAreNamedWithoutRegardToCase)
{
    TROInMemorySessionManager sessions;
    auto session = sessions.FindOrCreateSession(QUuid::createUuid());
    session->SetValue(QStringLiteral("UserID"), QStringLiteral("7"));
    session->SetValue(QStringLiteral("ConnectionName"), QStringLiteral("演示账套"));
    session->SetValue(QStringLiteral("USERID"), QStringLiteral("8"));
    EXPECT_EQ(session->Value(u"UserId").toString(), QStringLiteral("8"));
    EXPECT_TRUE(session->HasValue(u"connectionname"));
    EXPECT_FALSE(session->Value(u"ClientAddress").isValid());
    // Setting USERID replaced the value but kept the first spelling, so there are two names, not
    // three. ConnectionName is listed first although it was set second.
    EXPECT_EQ(session->ValueNames(), (QStringList{QStringLiteral("ConnectionName"), QStringLiteral("UserID")}));
    session->RemoveValue(u"userid");
    EXPECT_FALSE(session->HasValue(u"UserID"));
    // The same client finds the same session.
    EXPECT_EQ(sessions.FindOrCreateSession(session->SessionID()), session);
}

TEST(TROInMemorySessionManager, ExpiresAfterTheDurationSinceTheLastCall)
{
    ClockedManager m;
    const QUuid idle = QUuid::createUuid();
    const QUuid busy = QUuid::createUuid();
    m.sessions.FindOrCreateSession(idle);
    m.sessions.FindOrCreateSession(busy);
    std::vector<std::tuple<QString, QUuid, bool, bool>> calls; // event, id, expired, still listed
    m.sessions.SetOnBeforeDeleteSession([&](const QUuid &id, bool expired) {
        // Looks the session up from inside the handler, which records whether it is still listed
        // at that moment.
        calls.emplace_back(QStringLiteral("before"), id, expired, m.sessions.FindSession(id) != nullptr);
    });
    m.sessions.SetOnSessionDeleted([&](const QUuid &id, bool expired) {
        calls.emplace_back(QStringLiteral("after"), id, expired, m.sessions.FindSession(id) != nullptr);
    });

    m.now += 5 * 60 * 1000;
    // Busy is now last used at 1300000, idle still at 1000000.
    m.sessions.FindSession(busy)->SetLastAccessed(m.now);
    // The clock stands at 1599999, so idle has been unused for 599999 ms of the 600000 that ten
    // minutes allow.
    m.now += 5 * 60 * 1000 - 1;
    m.sessions.ClearSessions(true);
    EXPECT_EQ(m.sessions.SessionCount(), 2) << "nothing is expired a millisecond early";

    m.now += 1;
    // An age of exactly 600000 ms already counts as expired. FindSession still returns such a
    // session, and looking it up doesn't renew it: the next line deletes it.
    EXPECT_TRUE(m.sessions.IsExpired(*m.sessions.FindSession(idle)));
    m.sessions.ClearSessions(true);
    EXPECT_FALSE(m.sessions.FindSession(idle));
    EXPECT_TRUE(m.sessions.FindSession(busy));
    const decltype(calls) expected{{QStringLiteral("before"), idle, true, true},
                                   {QStringLiteral("after"), idle, true, false}};
    EXPECT_EQ(calls, expected);

    calls.clear();
    // With false, age plays no part: busy is 300000 ms old and goes too, reported as not expired.
    m.sessions.ClearSessions(false);
    EXPECT_EQ(m.sessions.SessionCount(), 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(std::get<2>(calls[0])) << "cleared, not expired";
}

TEST(TROInMemorySessionManager, UnknownSessionIsNotFoundWithItsId)
{
    TROInMemorySessionManager sessions;
    const QUuid id = QUuid::fromString(QStringLiteral("{358bf6bd-d1b0-4aa1-ae91-57af987fd108}"));
    // Deleting an unknown id is answered with false; GetSession throws instead.
    EXPECT_FALSE(sessions.DeleteSession(id));
    try {
        sessions.GetSession(id);
        FAIL() << "no error";
    } catch (const EROSessionNotFound &e) {
        EXPECT_EQ(e.SessionID(), id);
        // The id was written in lower case above; the message shows it in upper case with braces.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("{358BF6BD-D1B0-4AA1-AE91-57AF987FD108}")));
    }
}

TEST(TROInMemorySessionManager, SessionLivesOnWhileACallHoldsIt)
{
    TROInMemorySessionManager sessions;
    const QUuid id = QUuid::createUuid();
    auto held = sessions.FindOrCreateSession(id);
    held->SetValue(QStringLiteral("UserID"), 1);
    ASSERT_TRUE(sessions.DeleteSession(id));
    EXPECT_EQ(held->Value(u"UserID").toInt(), 1);
    // Because the old session is still held, its address can't be reused, so different pointers
    // prove different sessions.
    EXPECT_NE(sessions.FindOrCreateSession(id), held) << "the next call gets a new session";
}

// The server framework deletes sessions while holding its session list's
// lock, and its before-delete handler takes that lock again and asks the
// manager about the session; its timer and worker threads do so at once.
TEST(TROInMemorySessionManager, HandlersMayReenterTheCallersLockAndTheManager)
{
    TROInMemorySessionManager sessions;
    QRecursiveMutex listLock;
    std::atomic<int> deleted = 0;
    sessions.SetOnBeforeDeleteSession([&](const QUuid &id, bool) {
        // The timer thread already holds this lock when it gets here, so the mutex must be
        // recursive. If the manager kept a lock of its own during the call, the two threads could
        // each wait for the other's.
        QMutexLocker lock(&listLock);
        EXPECT_TRUE(sessions.FindSession(id));
        sessions.SessionCount();
    });
    sessions.SetOnSessionDeleted([&](const QUuid &, bool) { ++deleted; });

    constexpr int kRounds = 2000;
    std::vector<QUuid> ids;
    for (int i = 0; i < kRounds; ++i)
        ids.push_back(sessions.FindOrCreateSession(QUuid::createUuid())->SessionID());
    std::thread timer([&] {
        for (int i = 0; i < kRounds; i += 2) {
            QMutexLocker lock(&listLock);
            sessions.DeleteSession(ids[i], true);
        }
    });
    std::thread worker([&] {
        for (int i = 1; i < kRounds; i += 2) {
            sessions.DeleteSession(ids[i]);
            // Twenty times in the run this clears whatever is left, the timer's even entries
            // included, so both threads compete for the same sessions.
            if (i % 100 == 1)
                sessions.ClearSessions(false);
        }
    });
    timer.join();
    worker.join();
    EXPECT_EQ(sessions.SessionCount(), 0);
    // Whichever thread wins a session, the handler must run once for it: 2000 in total, no more
    // and no fewer.
    EXPECT_EQ(deleted, kRounds) << "each session deleted once";
}

} // namespace
