#include "qzServerLocks.h"

#include "qzExceptions.h"

#include <algorithm>
#include <chrono>

TqzServerLocks::TqzServerLocks() = default;

TqzServerLocks::Slot &TqzServerLocks::slot(TqzServerLockType type)
{
    const int i = int(type);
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

template<class Free>
bool TqzServerLocks::waitFor(Slot &s, std::unique_lock<std::mutex> &lock, Clock::time_point deadline, Free free)
{
    for (;;) {
        const Clock::time_point now = Clock::now();
        Clock::time_point next = Clock::time_point::max();
        if (free(now, next))
            return true;
        if (now >= deadline)
            return false;
        s.freed.wait_until(lock, std::min(deadline, next));
    }
}

bool TqzServerLocks::keysReleased(Slot &s, Clock::time_point now, Clock::time_point &next)
{
    bool all = true;
    for (auto it = s.releasedKeys.begin(); it != s.releasedKeys.end();) {
        if (it->second <= now) {
            it = s.releasedKeys.erase(it);
            continue;
        }
        next = std::min(next, it->second);
        all = false;
        ++it;
    }
    return all;
}

void TqzServerLocks::Lock(TqzServerLockType type, const QString &message, int timeoutMs)
{
    Slot &s = slot(type);
    std::unique_lock<std::mutex> lock(s.mutex);
    const auto deadline = Clock::now() + std::chrono::milliseconds(qMax(0, timeoutMs));
    // Keys asked for after this waiter wait behind it, so a stream of keyed
    // work cannot keep the whole kind out for ever.
    ++s.wholeWaiting;
    const quint64 ticket = s.nextTicket++;
    s.queue.push_back(ticket);
    const bool freed = waitFor(s, lock, deadline, [&](Clock::time_point now, Clock::time_point &next) {
        if (s.taken || !s.keys.empty() || s.queue.front() != ticket)
            return false;
        const bool keysFree = keysReleased(s, now, next);
        if (s.releasedUntil > now) {
            next = std::min(next, s.releasedUntil);
            return false;
        }
        return keysFree;
    });
    --s.wholeWaiting;
    s.queue.erase(std::find(s.queue.begin(), s.queue.end(), ticket));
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
    const auto deadline = Clock::now() + std::chrono::milliseconds(qMax(0, timeoutMs));
    const bool freed = waitFor(s, lock, deadline, [&](Clock::time_point now, Clock::time_point &next) {
        if (s.taken || s.wholeWaiting > 0 || s.keys.contains(key))
            return false;
        if (s.releasedUntil > now) {
            next = std::min(next, s.releasedUntil);
            return false;
        }
        const auto released = s.releasedKeys.find(key);
        if (released == s.releasedKeys.end())
            return true;
        if (released->second <= now) {
            s.releasedKeys.erase(released);
            return true;
        }
        next = std::min(next, released->second);
        return false;
    });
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
        s.releasedKeys[key] = Clock::now() + kReleaseDelay;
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
    return {s.holds, std::chrono::duration<double, std::milli>(s.held).count()};
}

TqzServerLocks &ServerLocks()
{
    static TqzServerLocks *const locks = new TqzServerLocks;
    return *locks;
}
