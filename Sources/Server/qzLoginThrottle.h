#pragma once
// Password guessing made slow. The login counts the failed logins of every
// user account (a profile's user id, whether or not the user exists), of
// every account from every peer address, and of every peer address; the
// check of a VIP card's password counts its own (a card is its account).
// Once an account has failed FailureLimit times, each of its last failures
// no older than FailureWindow seconds, a further attempt at it waits: the
// first wait is FirstWait, each further failure doubles it, up to MaxWait.
// A peer address waits likewise, for every account, once
// AddressFailureLimit of its failures count, where the failures at one
// account count for the address only up to that account's FailureLimit:
// however often one account's password is guessed from an address, a
// right password for another account from there goes on (a shop behind one
// router, the clients on the server's own machine), while guesses spread
// over many accounts hold the address back. An attempt during a wait is
// refused without its password being looked at, and counts for nothing;
// the right password after the wait logs in. A login that succeeds clears
// its account's failures (not its peer's).
//
// Failures count, not attempts: right passwords that arrive at once all
// go on. Attempts under way count only in that no more of them run at
// once than failures are left before a limit: a further one waits its
// turn (at most TurnWait) until one of them has ended.
//
// Nobody is locked out for good: a wait never exceeds MaxWait, and the
// guesses of others at an account do not hold back a peer address from
// which that account has logged in before (the administrator's own
// machine stays usable while somebody elsewhere guesses at user 0), nor an
// address of the machine the server runs on; that peer's own failures at
// the account still count. The peers each account has logged in from are
// kept in a file (SetTrustFile), so that a restart forgets none of them.

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QWaitCondition>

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
        int TurnWait = 30000;        // milliseconds an attempt waits for its turn
        int AddressFailureLimit = 20; // at least FailureLimit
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
        // The login failed: a wrong password, an unknown user or one who
        // may not log in, all alike.
        void Failed();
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
    // Figures below 1 take their defaults; MaxWait is at least FirstWait,
    // AddressFailureLimit at least FailureLimit.
    void SetSettings(const Settings &settings);

    // An attempt to log in from the peer address into the account (the
    // profile and the user id); its WaitMs tells whether it may go on. It
    // may first wait for its turn behind attempts under way.
    Attempt Begin(const QString &peer, const QString &account);
    // Forgets every failure and every peer an account has logged in from
    // (the trust file stays as it is).
    void Clear();

    // The file that keeps the peers each account has logged in from: read
    // now (a missing or unreadable file holds none), written again whenever
    // an account logs in from a peer it has not logged in from before.
    void SetTrustFile(const QString &fileName);

    // The account text of a profile's user (or card).
    static QString AccountOf(const QString &profile, qint64 userId);
    // Whether the address is one of the machine the server runs on.
    static bool IsLocalPeer(const QString &peer);

private:
    struct Record
    {
        int failures = 0;
        int pending = 0;
        qint64 lastFailure = 0;
        qint64 nextAllowed = 0;
    };

    // The records of one attempt: its peer's, its account's and its
    // account's from its peer.
    struct Records
    {
        Record &peer, &account, &accountFromPeer;
    };

    qint64 now() const;
    Records recordsOf(const QString &peer, const QString &account);
    void forgetOld(Record &record, qint64 at) const;
    qint64 waitOf(const Record &record, int limit, qint64 at) const;
    bool mustTakeTurns(const Record &record, int limit) const;
    void fail(Record &record, int limit, qint64 at) const;
    void sweep(qint64 at);
    void end(const Attempt &attempt, int outcome);
    bool trusted(const QString &account, const QString &peer) const;
    void saveTrust();

    Clock m_clock;
    mutable QMutex m_lock;
    QWaitCondition m_turns;
    Settings m_settings;
    QHash<QString, Record> m_peers, m_accounts, m_accountsFromPeers;
    QHash<QString, QSet<QString>> m_trusted; // account -> peers it logged in from
    QMutex m_saving;
    QString m_trustFile;
};

// The server's throttle of logins, made at the first call; it keeps its
// trusted peers in the home folder's "Config/LoginPeers.xml". Each call
// gives it the figures of the server's settings as they are now.
TqzLoginThrottle &LoginThrottle();
// The server's throttle of VIP card passwords (the account a card), with
// the same figures.
TqzLoginThrottle &VipPasswordThrottle();
