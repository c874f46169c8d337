/*
 * Serialises work across threads with one Slot per lock kind, each holding its own mutex,
 * condition variable and state, so kinds do not block each other here. Both Lock overloads
 * describe when they may go on as a predicate and hand it to waitFor, which sleeps on the slot's
 * condition variable until the predicate holds or the time is up. Unlock changes the state under
 * the mutex and wakes all the waiters, and each tests its own predicate again. Usage figures are
 * added up when a whole kind is released.
 */
#include "qzServerLocks.h"

#include "qzExceptions.h"

#include <algorithm>
#include <chrono>

TqzServerLocks::TqzServerLocks() = default;

TqzServerLocks::Slot &TqzServerLocks::slot(TqzServerLockType type)
{
    const int i = int(type);
    // An enum variable can carry a number that names no enumerator, so the range is checked before
    // it indexes m_slots.
    if (i < 0 || i >= ServerLockTypeCount)
        throw EqzError(QStringLiteral("无效的服务器锁类型：%1").arg(i));
    return m_slots[size_t(i)];
}

const TqzServerLocks::Slot &TqzServerLocks::slot(TqzServerLockType type) const
{
    return const_cast<TqzServerLocks *>(this)->slot(type);
}

namespace {

constexpr auto kReleaseDelay = std::chrono::milliseconds(10);

} // namespace

// Call it with lock held. The mutex is given up only while sleeping, so free and progress read the
// slot under it, and the caller still owns it on return and can change the slot in the same step.
template<class Free, class Progress>
bool TqzServerLocks::waitFor(Slot &s, std::unique_lock<std::mutex> &lock, int timeoutMs, Free free,
                             Progress progress)
{
    const Clock::time_point start = Clock::now();
    const auto timeout = std::chrono::milliseconds(qMax(0, timeoutMs));
    // A timeoutMs above LongestWaitMs raises this cap: 45000 allows 45 s in all.
    const Clock::time_point longest = start + std::chrono::milliseconds(qMax(timeoutMs, LongestWaitMs));
    for (;;) {
        const Clock::time_point now = Clock::now();
        Clock::time_point next = Clock::time_point::max();
        // Tested before the deadline, so a time-out of 0 still gets a lock that is free now.
        if (free(now, next))
            return true;
        // With timeoutMs 5000, a release 3 s into the wait moves the deadline from 5 s to 8 s;
        // later releases move it on, up to longest. A release from before the wait counts as
        // start.
        const Clock::time_point deadline = std::min(longest, std::max(start, progress()) + timeout);
        if (now >= deadline)
            return false;
        // No notification comes when the release delay ends, so the sleep must also end at next.
        s.freed.wait_until(lock, std::min(deadline, next));
    }
}

void TqzServerLocks::Lock(TqzServerLockType type, const QString &message, int timeoutMs)
{
    Slot &s = slot(type);
    std::unique_lock<std::mutex> lock(s.mutex);
    // Keys asked for after this waiter wait behind it, so a stream of keyed
    // work cannot keep the whole kind out for ever.
    ++s.wholeWaiting;
    const quint64 ticket = s.nextTicket++;
    s.queue.push_back(ticket);
    const bool freed = waitFor(
        s, lock, timeoutMs,
        [&](Clock::time_point now, Clock::time_point &next) {
            if (s.taken || !s.keys.empty() || s.queue.front() != ticket)
                return false;
            if (s.releasedUntil > now) {
                next = std::min(next, s.releasedUntil);
                return false;
            }
            return true;
        },
        [&] { return std::max(s.wholeReleasedAt, s.keyReleasedAt); });
    --s.wholeWaiting;
    // A waiter that gives up can stand anywhere in the queue, so its ticket is searched for
    // instead of popping the front.
    s.queue.erase(std::find(s.queue.begin(), s.queue.end(), ticket));
    // Giving up also lowers wholeWaiting, which may let keyed waiters in.
    if (!freed) {
        // The next waiter may now be first.
        s.freed.notify_all();
        throw EqzError(message);
    }
    s.taken = true;
    s.takenAt = Clock::now();
}

void TqzServerLocks::Lock(TqzServerLockType type, qint64 key, const QString &message, int timeoutMs)
{
    Slot &s = slot(type);
    std::unique_lock<std::mutex> lock(s.mutex);
    // Keyed waiters draw no ticket, so those after the same key get it in no fixed order.
    const bool freed = waitFor(
        s, lock, timeoutMs,
        [&](Clock::time_point now, Clock::time_point &next) {
            if (s.taken || s.wholeWaiting > 0 || s.keys.contains(key))
                return false;
            if (s.releasedUntil > now) {
                next = std::min(next, s.releasedUntil);
                return false;
            }
            return true;
        },
        [&] { return s.wholeReleasedAt; });
    if (!freed)
        throw EqzError(message);
    s.keys.insert(key);
}

void TqzServerLocks::Unlock(TqzServerLockType type)
{
    Slot &s = slot(type);
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.taken)
            return;
        const Clock::time_point now = Clock::now();
        ++s.holds;
        s.held += now - s.takenAt;
        s.taken = false;
        s.wholeReleasedAt = now;
        s.releasedUntil = now + kReleaseDelay;
    }
    // Waiters wait for different things (the kind, or one key of it): each
    // looks again when its own comes free.
    s.freed.notify_all();
}

void TqzServerLocks::Unlock(TqzServerLockType type, qint64 key)
{
    Slot &s = slot(type);
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.keys.erase(key))
            return;
        s.keyReleasedAt = Clock::now();
    }
    s.freed.notify_all();
}

// The work is over once released: the 10 ms after it are no one's.
bool TqzServerLocks::IsLocked(TqzServerLockType type) const
{
    const Slot &s = slot(type);
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.taken || !s.keys.empty();
}

TqzServerLocks::Usage TqzServerLocks::HeldTime(TqzServerLockType type) const
{
    const Slot &s = slot(type);
    std::lock_guard<std::mutex> lock(s.mutex);
    // A hold still under way is in neither figure until Unlock adds it.
    return {s.holds, std::chrono::duration<double, std::milli>(s.held).count()};
}

TqzServerLocks &ServerLocks()
{
    static TqzServerLocks *const locks = new TqzServerLocks;
    return *locks;
}
