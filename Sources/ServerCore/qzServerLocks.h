#pragma once
// Server-wide locks that serialise bill work across all sessions and
// profiles: one lock per kind of work. A service takes its kind's lock for
// at most a given time, fails the call with its own message when the lock
// does not come free, and releases it in a finally block:
//
//     ServerLocks().Lock(sltSaveBill, QStringLiteral("服务器正在处理其它客户端的保存操作，请稍后再试！"), 5000);
//     auto release = qScopeGuard([] { ServerLocks().Unlock(sltSaveBill); });
//
// The time a caller gives is how long it waits without seeing the lock
// pass any work: a waiter in a long line that moves waits its turn, and a
// lock that stops passing work (a holder that does not come back) fails
// its waiters once their time has passed since the last release.
//
// A lock of a kind may also be taken for one key (a bill's id) only:
// holders of different keys work side by side, holders of one key one
// after the other, and taking the whole kind waits for every key (and
// keeps new keys out while it waits). Messages and time-outs are the same
// either way. The 10 ms a released kind stays taken bound how much work
// passes the kind one piece at a time; keys of different bills pass side
// by side, so a key bounds nothing and is free as soon as it is released:
// the next step of the same bill (a posting after its save) goes on at
// once.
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

    // Waits until the kind's lock is free and takes it in the same step;
    // of several waiters exactly one gets a freed lock, the one that has
    // waited longest, so no waiter is passed over. The wait gives up when
    // timeoutMs pass without the kind (or a key of it) being released, or
    // after LongestWaitMs in all.
    // Raises an exception whose text is exactly the message when it gives
    // up; the lock is then left as it was.
    void Lock(TqzServerLockType type, const QString &message, int timeoutMs);
    // The same for the key of a kind; the wait counts the releases of the
    // whole kind, which a key waits behind, not those of other keys.
    void Lock(TqzServerLockType type, qint64 key, const QString &message, int timeoutMs);
    // The longest any wait lasts however the lock moves: well within the
    // minute a client waits for the answer of its call.
    static constexpr int LongestWaitMs = 30000;
    // Frees the lock 10 ms after the call (at most one piece of work of a
    // kind finishes per 10 ms). The caller goes on at once: the lock stays
    // taken for those 10 ms without it, so that a piece of work that
    // releases several locks, or releases one and goes on, does not wait
    // for each in turn. Does not check who holds it; a free lock stays
    // free.
    void Unlock(TqzServerLockType type);
    // Frees the key at once.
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
        // The last release of the whole kind and of any key: the progress
        // a waiter's time counts from.
        Clock::time_point wholeReleasedAt{};
        Clock::time_point keyReleasedAt{};
        int wholeWaiting = 0;
        // The whole kind's waiters by ticket, in the order they came.
        std::deque<quint64> queue;
        quint64 nextTicket = 0;
        std::unordered_set<qint64> keys;
        Clock::time_point takenAt;
        qint64 holds = 0;
        Clock::duration held{};
    };
    Slot &slot(TqzServerLockType type);
    const Slot &slot(TqzServerLockType type) const;
    // Waits until free(now, next) holds or the wait gives up: timeoutMs
    // after the later of its start and progress(), or LongestWaitMs after
    // its start. free sets next to when a release it waits for ends.
    template<class Free, class Progress>
    static bool waitFor(Slot &s, std::unique_lock<std::mutex> &lock, int timeoutMs, Free free, Progress progress);

    std::array<Slot, ServerLockTypeCount> m_slots;
};

// The one set of server locks, living until the process ends.
TqzServerLocks &ServerLocks();
