#include "qzServerLocks.h"

#include "qzExceptions.h"

#include <algorithm>
#include <chrono>
#include <thread>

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

void TqzServerLocks::Lock(TqzServerLockType type, const QString &message, int timeoutMs)
{
    Slot &s = slot(type);
    std::unique_lock<std::mutex> lock(s.mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax(0, timeoutMs));
    // Keys asked for after this waiter wait behind it, so a stream of keyed
    // work cannot keep the whole kind out for ever.
    ++s.wholeWaiting;
    const quint64 ticket = s.nextTicket++;
    s.queue.push_back(ticket);
    const bool freed = s.freed.wait_until(lock, deadline,
                                          [&] { return !s.taken && s.keys.empty() && s.queue.front() == ticket; });
    --s.wholeWaiting;
    s.queue.erase(std::find(s.queue.begin(), s.queue.end(), ticket));
    if (!freed) {
        // The next waiter may now be first.
        s.freed.notify_all();
        throw EqzError(message);
    }
    s.taken = true;
    s.mark = true;
    s.takenAt = std::chrono::steady_clock::now();
}

void TqzServerLocks::Lock(TqzServerLockType type, qint64 key, const QString &message, int timeoutMs)
{
    Slot &s = slot(type);
    std::unique_lock<std::mutex> lock(s.mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax(0, timeoutMs));
    if (!s.freed.wait_until(lock, deadline,
                            [&] { return !s.taken && s.wholeWaiting == 0 && !s.keys.contains(key); }))
        throw EqzError(message);
    s.keys.insert(key);
    s.mark = true;
}

void TqzServerLocks::Unlock(TqzServerLockType type)
{
    Slot &s = slot(type);
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.taken) {
            ++s.holds;
            s.held += std::chrono::steady_clock::now() - s.takenAt;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.taken = false;
        s.mark = !s.keys.empty();
    }
    // Waiters wait for different things (the kind, or one key of it): each
    // looks again whether its own came free.
    s.freed.notify_all();
}

void TqzServerLocks::Unlock(TqzServerLockType type, qint64 key)
{
    Slot &s = slot(type);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.keys.erase(key);
        s.mark = s.taken || !s.keys.empty();
    }
    s.freed.notify_all();
}

bool TqzServerLocks::IsLocked(TqzServerLockType type) const
{
    return slot(type).mark;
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
