#include "qzLoginThrottle.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QMutexLocker>

#include <utility>

namespace {

// Records are looked through for old ones once there are this many.
constexpr qsizetype kSweepAt = 4096;
// Peers remembered per account as ones it logged in from.
constexpr qsizetype kTrustedPeers = 64;

enum Outcome { Neutral, UnknownUser, WrongPassword, Success };

} // namespace

// --- Attempt ----------------------------------------------------------------------

TqzLoginThrottle::Attempt::Attempt(Attempt &&other) noexcept
    : m_owner(std::exchange(other.m_owner, nullptr)),
      m_peer(std::move(other.m_peer)),
      m_account(std::move(other.m_account)),
      m_waitMs(other.m_waitMs)
{
}

TqzLoginThrottle::Attempt &TqzLoginThrottle::Attempt::operator=(Attempt &&other) noexcept
{
    if (this != &other) {
        release();
        m_owner = std::exchange(other.m_owner, nullptr);
        m_peer = std::move(other.m_peer);
        m_account = std::move(other.m_account);
        m_waitMs = other.m_waitMs;
    }
    return *this;
}

TqzLoginThrottle::Attempt::~Attempt()
{
    release();
}

void TqzLoginThrottle::Attempt::release()
{
    if (TqzLoginThrottle *owner = std::exchange(m_owner, nullptr))
        owner->end(*this, Neutral);
}

void TqzLoginThrottle::Attempt::Failed(bool passwordChecked)
{
    if (TqzLoginThrottle *owner = std::exchange(m_owner, nullptr))
        owner->end(*this, passwordChecked ? WrongPassword : UnknownUser);
}

void TqzLoginThrottle::Attempt::Succeeded()
{
    if (TqzLoginThrottle *owner = std::exchange(m_owner, nullptr))
        owner->end(*this, Success);
}

// --- TqzLoginThrottle ----------------------------------------------------------------

TqzLoginThrottle::TqzLoginThrottle(Clock clock) : m_clock(std::move(clock)) {}

qint64 TqzLoginThrottle::now() const
{
    if (m_clock)
        return m_clock();
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

TqzLoginThrottle::Settings TqzLoginThrottle::CurrentSettings() const
{
    QMutexLocker locker(&m_lock);
    return m_settings;
}

void TqzLoginThrottle::SetSettings(const Settings &settings)
{
    const Settings defaults;
    Settings s = settings;
    if (s.FailureLimit < 1)
        s.FailureLimit = defaults.FailureLimit;
    if (s.FailureWindow < 1)
        s.FailureWindow = defaults.FailureWindow;
    if (s.FirstWait < 1)
        s.FirstWait = defaults.FirstWait;
    if (s.MaxWait < 1)
        s.MaxWait = defaults.MaxWait;
    s.MaxWait = qMax(s.MaxWait, s.FirstWait);
    QMutexLocker locker(&m_lock);
    m_settings = s;
}

QString TqzLoginThrottle::AccountOf(const QString &profile, qint64 userId)
{
    return profile.toCaseFolded() + u'\n' + QString::number(userId);
}

void TqzLoginThrottle::forgetOld(Record &record, qint64 at) const
{
    if (record.pending == 0 && record.failures > 0 && at - record.lastFailure >= qint64(m_settings.FailureWindow) * 1000)
        record = Record();
}

qint64 TqzLoginThrottle::waitOf(const Record &record, qint64 at) const
{
    const int limit = m_settings.FailureLimit;
    if (record.failures >= limit && at < record.nextAllowed)
        return record.nextAllowed - at;
    // Past the limit attempts go one at a time: each waits for the one
    // under way to count.
    if (record.pending > 0 && record.failures + record.pending >= limit)
        return m_settings.FirstWait;
    return 0;
}

void TqzLoginThrottle::fail(Record &record, qint64 at) const
{
    ++record.failures;
    record.lastFailure = at;
    const int beyond = record.failures - m_settings.FailureLimit;
    if (beyond >= 0) {
        const qint64 wait = qMin<qint64>(m_settings.MaxWait, qint64(m_settings.FirstWait) << qMin(beyond, 30));
        record.nextAllowed = at + wait;
    }
}

// Records that hold nothing worth keeping go once there are many.
void TqzLoginThrottle::sweep(qint64 at)
{
    for (QHash<QString, Record> *records : {&m_peers, &m_accounts}) {
        if (records->size() < kSweepAt)
            continue;
        for (auto it = records->begin(); it != records->end();) {
            forgetOld(it.value(), at);
            if (it->pending == 0 && it->failures == 0)
                it = records->erase(it);
            else
                ++it;
        }
    }
}

TqzLoginThrottle::Attempt TqzLoginThrottle::Begin(const QString &peer, const QString &account)
{
    QMutexLocker locker(&m_lock);
    const qint64 at = now();
    sweep(at);
    Record &fromPeer = m_peers[peer];
    Record &forAccount = m_accounts[account];
    forgetOld(fromPeer, at);
    forgetOld(forAccount, at);
    qint64 wait = waitOf(fromPeer, at);
    if (!m_trusted.value(account).contains(peer))
        wait = qMax(wait, waitOf(forAccount, at));
    Attempt attempt;
    if (wait > 0) {
        attempt.m_waitMs = wait;
        return attempt;
    }
    ++fromPeer.pending;
    ++forAccount.pending;
    attempt.m_owner = this;
    attempt.m_peer = peer;
    attempt.m_account = account;
    return attempt;
}

void TqzLoginThrottle::end(const Attempt &attempt, int outcome)
{
    QMutexLocker locker(&m_lock);
    const qint64 at = now();
    Record &fromPeer = m_peers[attempt.m_peer];
    Record &forAccount = m_accounts[attempt.m_account];
    fromPeer.pending = qMax(0, fromPeer.pending - 1);
    forAccount.pending = qMax(0, forAccount.pending - 1);
    switch (outcome) {
    case WrongPassword:
        fail(forAccount, at);
        fail(fromPeer, at);
        break;
    case UnknownUser:
        fail(fromPeer, at);
        break;
    case Success: {
        forAccount.failures = 0;
        forAccount.nextAllowed = 0;
        QSet<QString> &peers = m_trusted[attempt.m_account];
        if (peers.size() < kTrustedPeers)
            peers.insert(attempt.m_peer);
        break;
    }
    default: break;
    }
}

void TqzLoginThrottle::Clear()
{
    QMutexLocker locker(&m_lock);
    m_peers.clear();
    m_accounts.clear();
    m_trusted.clear();
}

// Made once and never freed, like the session list.
TqzLoginThrottle &LoginThrottle()
{
    static TqzLoginThrottle *const throttle = new TqzLoginThrottle;
    return *throttle;
}
