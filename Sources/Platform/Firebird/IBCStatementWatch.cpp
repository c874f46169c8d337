#include "IBCStatementWatch.h"

#include "IBC_p.h"

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

using namespace Firebird;

namespace {

// How soon an expired watch cancels again: a statement the connection
// starts after the first cancel is cancelled too.
constexpr std::chrono::milliseconds kCancelAgain{100};

} // namespace

// The one thread that watches the limits. It cancels under its lock, and a
// watch leaves the list under the same lock: once a watch has gone, no
// cancel of it reaches its connection.
struct IBCStatementWatchDog
{
    std::mutex lock;
    std::condition_variable wake;
    std::set<TIBCStatementWatch *> watches;
    bool started = false;

    // Made once and never freed: the thread waits on it until the process
    // ends.
    static IBCStatementWatchDog &instance()
    {
        static IBCStatementWatchDog *const dog = new IBCStatementWatchDog;
        return *dog;
    }

    void add(TIBCStatementWatch *watch)
    {
        const std::lock_guard guard(lock);
        watches.insert(watch);
        if (!started) {
            started = true;
            std::thread([this] { run(); }).detach();
        }
        wake.notify_one();
    }

    void remove(TIBCStatementWatch *watch)
    {
        const std::lock_guard guard(lock);
        watches.erase(watch);
    }

    static void cancel(TIBCStatementWatch &watch)
    {
        if (!IBCApi::engineUp())
            return;
        if (IAttachment *attachment = watch.m_connection.d_func()->attachment.get()) {
            IBCApi::Status status;
            attachment->cancelOperation(status.get(), fb_cancel_raise);
        }
    }

    void run()
    {
        std::unique_lock guard(lock);
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            auto next = std::chrono::steady_clock::time_point::max();
            for (TIBCStatementWatch *watch : watches) {
                if (watch->m_deadline <= now) {
                    watch->m_expired = true;
                    cancel(*watch);
                    watch->m_deadline = now + kCancelAgain;
                }
                next = std::min(next, watch->m_deadline);
            }
            if (watches.empty())
                wake.wait(guard);
            else
                wake.wait_until(guard, next);
        }
    }
};

TIBCStatementWatch::TIBCStatementWatch(TIBCConnection &connection, int limitMs, QString expiredText)
    : m_connection(connection), m_text(std::move(expiredText)), m_thread(std::this_thread::get_id())
{
    if (limitMs <= 0)
        return;
    m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    m_watched = true;
    IBCStatementWatchDog::instance().add(this);
}

TIBCStatementWatch::~TIBCStatementWatch()
{
    if (m_watched)
        IBCStatementWatchDog::instance().remove(this);
    // A cancel that found the connection between two statements waits for
    // the next call into the engine; a ping takes it, so that the next
    // statement, commit or rollback is not the one cancelled.
    if (m_expired.load() && IBCApi::engineUp()) {
        if (IAttachment *attachment = m_connection.d_func()->attachment.get()) {
            IBCApi::Status status;
            attachment->ping(status.get());
        }
    }
}

QString TIBCStatementWatch::ExpiredTextOfThisThread()
{
    IBCStatementWatchDog &dog = IBCStatementWatchDog::instance();
    const std::lock_guard guard(dog.lock);
    for (const TIBCStatementWatch *watch : dog.watches)
        if (watch->m_thread == std::this_thread::get_id() && watch->m_expired.load())
            return watch->m_text;
    return QString();
}
