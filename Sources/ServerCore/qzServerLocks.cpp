#include "qzServerLocks.h"

#include "qzExceptions.h"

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
    if (!s.freed.wait_until(lock, deadline, [&] { return !s.taken; }))
        throw EqzError(message);
    s.taken = true;
    s.mark = true;
}

void TqzServerLocks::Unlock(TqzServerLockType type)
{
    Slot &s = slot(type);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.taken = false;
        s.mark = false;
    }
    s.freed.notify_one();
}

bool TqzServerLocks::IsLocked(TqzServerLockType type) const
{
    return slot(type).mark;
}

TqzServerLocks &ServerLocks()
{
    static TqzServerLocks *const locks = new TqzServerLocks;
    return *locks;
}
