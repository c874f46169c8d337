// Server locks under contention: one holder at a time, the caller's exact
// message on time-out, kinds independent, release in finally blocks.

#include "qzServerLocks.h"

#include "qzExceptions.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const QString kSaveBusy = QStringLiteral("服务器正在处理其它客户端的保存操作，请稍后再试！");

// The message a failed Lock raised; empty when it took the lock.
QString tryLock(TqzServerLockType type, const QString &message, int timeoutMs)
{
    try {
        ServerLocks().Lock(type, message, timeoutMs);
        return QString();
    } catch (const EqzError &e) {
        return e.message();
    }
}

TEST(ServerLocks, SecondCallerGetsItsOwnMessageExactlyWhenTheHolderOutlastsTheTimeOut)
{
    struct Case
    {
        TqzServerLockType type;
        QString message;
    };
    const Case cases[] = {
        {sltPreparePostBill, QStringLiteral("预审核单据失败，可能其它用户正在操作，请稍后再试！")},
        {sltPostBill, QStringLiteral("服务器正在处理其它客户端的审核操作，请稍后再试！")},
        {sltBillCode, QStringLiteral("获取单据编号失败，系统忙，可能其它用户正在进行操作，请稍后再试！")},
        {sltRetailPost, QStringLiteral("系统忙，请稍后再试！")},
        {sltSaveBill, kSaveBusy},
        {sltCopyBill, QStringLiteral("其它用户正在拷贝单据，请稍后再试！")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.type));
        ServerLocks().Lock(c.type, c.message, 1000);
        EXPECT_TRUE(ServerLocks().IsLocked(c.type));
        QElapsedTimer waited;
        waited.start();
        const QString answer = std::async(std::launch::async, [&] { return tryLock(c.type, c.message, 150); }).get();
        EXPECT_EQ(answer, c.message);
        EXPECT_GE(waited.elapsed(), 140);
        EXPECT_TRUE(ServerLocks().IsLocked(c.type)) << "a failed wait leaves the lock as it was";
        ServerLocks().Unlock(c.type);
        EXPECT_FALSE(ServerLocks().GetLockStatus(c.type));
    }
}

TEST(ServerLocks, WaiterProceedsWhenTheHolderFinishesInTime)
{
    ServerLocks().Lock(sltSaveBill, kSaveBusy, 1000);
    auto second = std::async(std::launch::async, [] {
        const QString answer = tryLock(sltSaveBill, kSaveBusy, 5000);
        if (answer.isEmpty())
            ServerLocks().Unlock(sltSaveBill);
        return answer;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ServerLocks().Unlock(sltSaveBill);
    EXPECT_EQ(second.get(), QString());
    EXPECT_FALSE(ServerLocks().IsLocked(sltSaveBill));
}

// Of many waiters for one lock, never two hold it at once, and each gets it
// in turn within its time-out.
TEST(ServerLocks, WaitingAndTakingIsOneStep)
{
    std::atomic<int> holders{0}, maxHolders{0}, served{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            for (int round = 0; round < 5; ++round) {
                ServerLocks().Lock(sltPostBill, QStringLiteral("busy"), 10000);
                const int now = ++holders;
                maxHolders = std::max(maxHolders.load(), now);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                --holders;
                ++served;
                ServerLocks().Unlock(sltPostBill);
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(served, 40);
    EXPECT_EQ(maxHolders, 1);
}

TEST(ServerLocks, KindsAreIndependentAndAFailedWorkReleasesItsLock)
{
    ServerLocks().Lock(sltPostBill, QStringLiteral("posting"), 1000);
    EXPECT_EQ(std::async(std::launch::async, [] { return tryLock(sltSaveBill, kSaveBusy, 100); }).get(), QString());
    ServerLocks().Unlock(sltSaveBill);
    ServerLocks().Unlock(sltPostBill);

    auto failingSave = [] {
        ServerLocks().Lock(sltSaveBill, kSaveBusy, 100);
        const auto release = qScopeGuard([] { ServerLocks().Unlock(sltSaveBill); });
        throw EqzError(QStringLiteral("保存单据失败!"));
    };
    EXPECT_THROW(failingSave(), EqzError);
    EXPECT_EQ(tryLock(sltSaveBill, kSaveBusy, 100), QString()) << "the failed save released its lock";
    ServerLocks().Unlock(sltSaveBill);
    ServerLocks().Unlock(sltSaveBill); // a free lock stays free
    EXPECT_FALSE(ServerLocks().IsLocked(sltSaveBill));
}

TEST(ServerLocks, TakingALockTwiceOnOneThreadTimesOut)
{
    ServerLocks().Lock(sltCopyBill, QStringLiteral("copy"), 100);
    EXPECT_EQ(tryLock(sltCopyBill, QStringLiteral("其它用户正在拷贝单据，请稍后再试！"), 100),
              QStringLiteral("其它用户正在拷贝单据，请稍后再试！"));
    ServerLocks().Unlock(sltCopyBill);
}

// Keys of a kind: different keys side by side, one key one holder at a
// time with the caller's message; the whole kind waits for every key, and
// a key waits while the whole kind is held or asked for.
TEST(ServerLocks, KeysOfAKindAreHeldApartAndTheWholeKindWaitsForThemAll)
{
    const auto tryKey = [](qint64 key, int timeoutMs) {
        return std::async(std::launch::async, [=] {
                   try {
                       ServerLocks().Lock(sltSaveBill, key, kSaveBusy, timeoutMs);
                   } catch (const EqzError &e) {
                       return e.message();
                   }
                   ServerLocks().Unlock(sltSaveBill, key);
                   return QString();
               })
            .get();
    };
    ServerLocks().Lock(sltSaveBill, 1, kSaveBusy, 100);
    EXPECT_TRUE(ServerLocks().IsLocked(sltSaveBill));
    EXPECT_EQ(tryKey(2, 100), QString());
    EXPECT_EQ(tryKey(1, 100), kSaveBusy);
    EXPECT_EQ(std::async(std::launch::async, [] { return tryLock(sltSaveBill, kSaveBusy, 100); }).get(), kSaveBusy);
    EXPECT_TRUE(ServerLocks().IsLocked(sltSaveBill)) << "failed waits leave the key as it was";

    // The whole kind asked for while key 1 is held: it gets the lock once
    // key 1 is free, and key 2 asked for meanwhile waits behind it.
    auto whole = std::async(std::launch::async, [] {
        const QString answer = tryLock(sltSaveBill, kSaveBusy, 2000);
        if (answer.isEmpty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ServerLocks().Unlock(sltSaveBill);
        }
        return answer;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QElapsedTimer waited;
    waited.start();
    auto key2 = std::async(std::launch::async, [&] { return tryKey(2, 2000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ServerLocks().Unlock(sltSaveBill, 1);
    EXPECT_EQ(whole.get(), QString());
    EXPECT_EQ(key2.get(), QString());
    EXPECT_GE(waited.elapsed(), 150);
    EXPECT_FALSE(ServerLocks().IsLocked(sltSaveBill));
}

TEST(ServerLocks, UnlockFreesTheLockTenMillisecondsLaterWithoutHoldingUpItsCaller)
{
    // The whole kind is taken again no sooner than 10 ms after its
    // release, while the releasing caller has gone on long before.
    ServerLocks().Lock(sltCopyBill, QStringLiteral("copy"), 100);
    EXPECT_TRUE(ServerLocks().IsLocked(sltCopyBill));
    QElapsedTimer timer;
    timer.start();
    ServerLocks().Unlock(sltCopyBill);
    EXPECT_LT(timer.nsecsElapsed(), 5'000'000);
    EXPECT_FALSE(ServerLocks().IsLocked(sltCopyBill)); // no work holds it, though no one may take it yet
    auto again = std::async(std::launch::async, [&] {
        ServerLocks().Lock(sltCopyBill, QStringLiteral("copy"), 1000);
        return timer.nsecsElapsed();
    });
    EXPECT_GE(again.wait_for(std::chrono::seconds(5)) == std::future_status::ready ? again.get() : 0, 10'000'000);
    ServerLocks().Unlock(sltCopyBill);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
}

// A key bounds no throughput (keys of different bills pass side by side):
// released, it is free at once, for the same key and for the whole kind;
// only the whole kind's release keeps it taken for 10 ms.
TEST(ServerLocks, AReleasedKeyIsFreeAtOnce)
{
    ServerLocks().Lock(sltCopyBill, 7, QStringLiteral("copy"), 100);
    ServerLocks().Unlock(sltCopyBill, 7);
    EXPECT_EQ(std::async(std::launch::async, [] {
                  try {
                      ServerLocks().Lock(sltCopyBill, 7, QStringLiteral("copy"), 0);
                  } catch (const EqzError &e) {
                      return e.message();
                  }
                  ServerLocks().Unlock(sltCopyBill, 7);
                  return QString();
              }).get(),
              QString());
    EXPECT_EQ(tryLock(sltCopyBill, QStringLiteral("copy"), 0), QString()) << "the whole kind after the key";
    ServerLocks().Unlock(sltCopyBill);
    EXPECT_EQ(tryLock(sltCopyBill, QStringLiteral("copy"), 0), QStringLiteral("copy"))
        << "the whole kind after itself waits its 10 ms";
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
}

// The time a kind is held counts from taking it to the call that frees it,
// not the release's wait; a free lock freed again and keys count nothing.
TEST(ServerLocks, HeldTimeCountsTheWorkUnderTheWholeLock)
{
    const TqzServerLocks::Usage before = ServerLocks().HeldTime(sltCopyBill);
    QElapsedTimer held;
    double total = 0;
    for (int i = 0; i < 2; ++i) {
        ServerLocks().Lock(sltCopyBill, QStringLiteral("copy"), 100);
        held.start();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        total += double(held.elapsed());
        ServerLocks().Unlock(sltCopyBill);
        ServerLocks().Unlock(sltCopyBill);
        ServerLocks().Lock(sltCopyBill, 7, QStringLiteral("copy"), 100);
        ServerLocks().Unlock(sltCopyBill, 7);
        const TqzServerLocks::Usage after = ServerLocks().HeldTime(sltCopyBill);
        EXPECT_EQ(after.holds, before.holds + i + 1);
        EXPECT_GE(after.heldMs - before.heldMs, 30.0 * (i + 1));
        EXPECT_LT(after.heldMs - before.heldMs, total + 3.0 * (i + 1));
    }
}


// Waiters for a whole kind take it in the order they came, so with many
// callers none is passed over until its time runs out; one whose time runs
// out while it waits in line holds up nobody behind it.
TEST(ServerLocks, WaitersTakeTheKindInTheOrderTheyCame)
{
    const QString busy = QStringLiteral("busy");
    ServerLocks().Lock(sltRetailPost, busy, 100);
    std::mutex orderLock;
    std::vector<int> order;
    std::vector<std::thread> waiters;
    std::atomic<int> timedOut{0};
    for (int i = 0; i < 6; ++i) {
        // The third gives up while the lock is still held.
        const int timeoutMs = i == 2 ? 100 : 5000;
        waiters.emplace_back([&, i, timeoutMs] {
            if (!tryLock(sltRetailPost, busy, timeoutMs).isEmpty()) {
                ++timedOut;
                return;
            }
            {
                std::lock_guard<std::mutex> guard(orderLock);
                order.push_back(i);
            }
            ServerLocks().Unlock(sltRetailPost);
        });
        // Each is waiting before the next comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ServerLocks().Unlock(sltRetailPost);
    for (std::thread &waiter : waiters)
        waiter.join();
    EXPECT_EQ(timedOut, 1);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 3, 4, 5}));
}

// A waiter's time counts from the last work the lock passed: in a line
// that moves, every waiter gets its turn however long the line is, while
// a holder that does not come back still fails the waiters behind it.
TEST(ServerLocks, AWaiterInALineThatMovesDoesNotTimeOut)
{
    const QString busy = QStringLiteral("busy");
    constexpr int kWaiters = 8;
    constexpr int kTimeoutMs = 150;
    std::atomic<int> timedOut{0}, served{0};
    QElapsedTimer line;
    line.start();
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i)
        waiters.emplace_back([&] {
            if (!tryLock(sltRetailPost, busy, kTimeoutMs).isEmpty()) {
                ++timedOut;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            ++served;
            ServerLocks().Unlock(sltRetailPost);
        });
    for (std::thread &waiter : waiters)
        waiter.join();
    EXPECT_EQ(timedOut, 0);
    EXPECT_EQ(served, kWaiters);
    EXPECT_GT(line.elapsed(), 3 * kTimeoutMs) << "the last ones waited well beyond their time";

    // The holder stays: the waiter gives up its time after the last release.
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    ServerLocks().Lock(sltRetailPost, busy, 100);
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(std::async(std::launch::async, [&] { return tryLock(sltRetailPost, busy, kTimeoutMs); }).get(), busy);
    EXPECT_GE(waited.elapsed(), kTimeoutMs - 10);
    EXPECT_LT(waited.elapsed(), 3 * kTimeoutMs);
    ServerLocks().Unlock(sltRetailPost);
}

} // namespace
