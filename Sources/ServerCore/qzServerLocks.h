#pragma once
// Server-wide locks that serialise bill work across all sessions and
// profiles: one lock per kind of work. A service takes its kind's lock for
// at most a given time, fails the call with its own message when the lock
// does not come free, and releases it in a finally block:
//
//     ServerLocks().Lock(sltSaveBill, QStringLiteral("服务器正在处理其它客户端的保存操作，请稍后再试！"), 5000);
//     auto release = qScopeGuard([] { ServerLocks().Unlock(sltSaveBill); });
//
// A lock of a kind may also be taken for one key (a bill's id) only:
// holders of different keys work side by side, holders of one key one
// after the other, and taking the whole kind waits for every key (and
// keeps new keys out while it waits). Messages, time-outs and the release
// delay are the same either way.
//
// A lock is not re-entrant: taking it twice on one thread waits for itself
// and fails after the time-out. Lock order of the services: sltBillCode may
// be taken while holding sltSaveBill, sltPostBill or sltCopyBill; retail
// saving takes sltSaveBill, then sltRetailPost; nothing is taken while
// holding sltBillCode; sltPreparePostBill is never combined.

#include <QtCore/QString>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

enum TqzServerLockType {
    sltPreparePostBill, // the posting pre-check of bills
    sltPostBill,        // posting (auditing) bills
    sltBillCode,        // drawing and initialising bill numbers
    sltRetailPost,      // posting retail sales
    sltSaveBill,        // saving bills, retail bills too
    sltCopyBill,        // copying bills
};
inline constexpr int ServerLockTypeCount = sltCopyBill + 1;

class TqzServerLocks
{
public:
    TqzServerLocks();
    TqzServerLocks(const TqzServerLocks &) = delete;
    TqzServerLocks &operator=(const TqzServerLocks &) = delete;

    // Waits until the kind's lock is free, at most timeoutMs, and takes it
    // in the same step; of several waiters exactly one gets a freed lock,
    // the one that has waited longest, so no waiter is passed over again
    // and again until its time runs out.
    // Raises an exception whose text is exactly the message when the time
    // runs out; the lock is then left as it was.
    void Lock(TqzServerLockType type, const QString &message, int timeoutMs);
    // The same for the key of a kind.
    void Lock(TqzServerLockType type, qint64 key, const QString &message, int timeoutMs);
    // Frees the lock 10 ms after the call (at most one piece of work of a
    // kind, or of a key, finishes per 10 ms). The caller goes on at once:
    // the lock stays taken for those 10 ms without it, so that a piece of
    // work that releases several locks, or releases one and goes on, does
    // not wait for each in turn. Does not check who holds it; a free lock
    // stays free.
    void Unlock(TqzServerLockType type);
    void Unlock(TqzServerLockType type, qint64 key);
    // Whether the lock, or any key of it, is held (for display): not in
    // the 10 ms after a release, when no work holds it.
    bool IsLocked(TqzServerLockType type) const;
    bool GetLockStatus(TqzServerLockType type) const { return IsLocked(type); }

    // How the whole lock of a kind has been held since the process began:
    // how often it was taken and for how long in all, from taking it to
    // the call that frees it (the 10 ms a release waits not counted). With
    // many callers a kind passes at most 1000 / (10 + heldMs / holds)
    // pieces of work a second.
    struct Usage
    {
        qint64 holds = 0;
        double heldMs = 0;
    };
    Usage HeldTime(TqzServerLockType type) const;

private:
    using Clock = std::chrono::steady_clock;
    struct Slot
    {
        mutable std::mutex mutex;
        std::condition_variable freed;
        bool taken = false;
        // A released whole kind is free from then on.
        Clock::time_point releasedUntil{};
        int wholeWaiting = 0;
        // The whole kind's waiters by ticket, in the order they came.
        std::deque<quint64> queue;
        quint64 nextTicket = 0;
        std::unordered_set<qint64> keys;
        // Released keys, free from the time given.
        std::unordered_map<qint64, Clock::time_point> releasedKeys;
        Clock::time_point takenAt;
        qint64 holds = 0;
        Clock::duration held{};
    };
    Slot &slot(TqzServerLockType type);
    const Slot &slot(TqzServerLockType type) const;
    // Waits until free(now, next) holds or the deadline passes; free sets
    // next to when a release it waits for ends.
    template<class Free>
    static bool waitFor(Slot &s, std::unique_lock<std::mutex> &lock, Clock::time_point deadline, Free free);
    // Whether every released key is free at now; drops those that are.
    static bool keysReleased(Slot &s, Clock::time_point now, Clock::time_point &next);

    std::array<Slot, ServerLockTypeCount> m_slots;
};

// The one set of server locks, living until the process ends.
TqzServerLocks &ServerLocks();
