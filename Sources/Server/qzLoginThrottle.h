#pragma once
// Password guessing made slow. The login counts the wrong passwords of
// every user account (a profile's user id) and the failed logins (wrong
// passwords and unknown users) of every peer address. Once either has
// failed FailureLimit times, each of its last failures no older than
// FailureWindow seconds, a further attempt for it waits: the first wait is
// FirstWait, each further failure doubles it, up to MaxWait. An attempt
// during a wait is refused without its password being looked at, and
// counts for nothing; the right password after the wait logs in. A login
// that succeeds clears its account's failures (not its peer's).
//
// Nobody is locked out for good: a wait never exceeds MaxWait, and the
// guesses of others at an account do not hold back a peer address from
// which that account has logged in before (the administrator's own
// machine stays usable while somebody elsewhere guesses at user 0); that
// peer's own failures still count.
//
// Attempts that run at once count before they end: once the failures and
// the attempts under way reach the limit, a further attempt waits for them.

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>

class TqzLoginThrottle
{
public:
    struct Settings
    {
        int FailureLimit = 5;
        int FailureWindow = 15 * 60; // seconds
        int FirstWait = 1000;        // milliseconds
        int MaxWait = 30000;         // milliseconds
    };

    // One attempt that may go on: it ends as a failure, a success or (when
    // it is dropped unresolved, the check could not be made) neither.
    class Attempt
    {
    public:
        Attempt() = default;
        Attempt(Attempt &&other) noexcept;
        Attempt &operator=(Attempt &&other) noexcept;
        ~Attempt();

        // How long the caller has to wait before it may try; 0: it may go on.
        qint64 WaitMs() const { return m_waitMs; }
        // The password was wrong (passwordChecked) or the user unknown.
        void Failed(bool passwordChecked);
        void Succeeded();

    private:
        friend class TqzLoginThrottle;
        void release();

        TqzLoginThrottle *m_owner = nullptr;
        QString m_peer, m_account;
        qint64 m_waitMs = 0;
    };

    // Milliseconds of a steady clock.
    using Clock = std::function<qint64()>;
    explicit TqzLoginThrottle(Clock clock = {});

    Settings CurrentSettings() const;
    // Figures below 1 take their defaults; MaxWait is at least FirstWait.
    void SetSettings(const Settings &settings);

    // An attempt to log in from the peer address into the account (the
    // profile and the user id); its WaitMs tells whether it may go on.
    Attempt Begin(const QString &peer, const QString &account);
    // Forgets every failure and every peer an account has logged in from,
    // as at the server's start.
    void Clear();

    // The account text of a profile's user.
    static QString AccountOf(const QString &profile, qint64 userId);

private:
    struct Record
    {
        int failures = 0;
        int pending = 0;
        qint64 lastFailure = 0;
        qint64 nextAllowed = 0;
    };

    qint64 now() const;
    void forgetOld(Record &record, qint64 at) const;
    qint64 waitOf(const Record &record, qint64 at) const;
    void fail(Record &record, qint64 at) const;
    void sweep(qint64 at);
    void end(const Attempt &attempt, int outcome);

    Clock m_clock;
    mutable QMutex m_lock;
    Settings m_settings;
    QHash<QString, Record> m_peers, m_accounts;
    QHash<QString, QSet<QString>> m_trusted; // account -> peers it logged in from
};

// The server's throttle, made at the first call.
TqzLoginThrottle &LoginThrottle();
