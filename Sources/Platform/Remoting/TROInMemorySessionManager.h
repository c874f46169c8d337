#pragma once
// Sessions of the remoting layer, kept in memory and keyed by the client id
// that every message carries in its header (docs/remoting.md).

#include "ROTypes.h"

#include <QtCore/QMutex>
#include <QtCore/QUuid>

#include <array>
#include <functional>
#include <map>
#include <memory>

// No session for the client id: the client has to log in again.
class EROSessionNotFound : public EROException
{
public:
    explicit EROSessionNotFound(const QUuid &sessionID);
    QUuid SessionID() const { return fSessionID; }

private:
    QUuid fSessionID;
};

// One client's session: named values (names without regard to case) and the
// time of its last call, in milliseconds of the manager's steady clock.
// Shared: a call keeps its session alive even when the session is deleted
// while the call runs.
class TROSession
{
public:
    TROSession(const QUuid &sessionID, qint64 created);
    TROSession(const TROSession &) = delete;
    TROSession &operator=(const TROSession &) = delete;

    QUuid SessionID() const { return fSessionID; }
    qint64 Created() const { return fCreated; }
    qint64 LastAccessed() const;
    void SetLastAccessed(qint64 when);

    // An invalid QVariant when the value is not set.
    QVariant Value(QStringView name) const;
    void SetValue(const QString &name, const QVariant &value);
    bool HasValue(QStringView name) const;
    void RemoveValue(QStringView name);
    // The names as they were first set, in the order of their upper-case form.
    QStringList ValueNames() const;

private:
    const QUuid fSessionID;
    const qint64 fCreated;
    mutable QMutex fLock;
    qint64 fLastAccessed;
    // Upper-cased name -> (name as set, value).
    std::map<QString, std::pair<QString, QVariant>> fValues;
};

class TROInMemorySessionManager
{
public:
    // Milliseconds of a steady clock.
    using Clock = std::function<qint64()>;
    // Called with the session id and whether the session expired.
    using DeleteHandler = std::function<void(const QUuid &sessionID, bool isExpired)>;

    static constexpr int DefaultSessionDuration = 15;

    TROInMemorySessionManager();
    ~TROInMemorySessionManager();
    TROInMemorySessionManager(const TROInMemorySessionManager &) = delete;
    TROInMemorySessionManager &operator=(const TROInMemorySessionManager &) = delete;

    // Minutes after its last call at which a session counts as expired.
    int SessionDuration() const { return fSessionDuration; }
    void SetSessionDuration(int minutes) { fSessionDuration = minutes; }
    // The time the manager stamps and compares: by default a steady clock
    // (CLOCK_MONOTONIC), which a change of the system's time does not move,
    // so that idle time is the time that passed. Set before the manager is
    // used.
    void SetClock(Clock clock);
    qint64 Now() const;

    // Run on the thread that deletes a session, without any lock of the
    // manager held: a handler may call the manager and take locks of its own.
    // The first runs while the session is still listed, the second after it
    // has gone.
    void SetOnBeforeDeleteSession(DeleteHandler handler) { fBeforeDelete = std::move(handler); }
    void SetOnSessionDeleted(DeleteHandler handler) { fDeleted = std::move(handler); }

    // nullptr when there is none.
    std::shared_ptr<TROSession> FindSession(const QUuid &sessionID) const;
    // Raises EROSessionNotFound when there is none.
    std::shared_ptr<TROSession> GetSession(const QUuid &sessionID) const;
    // The session of that id, made now when there is none.
    std::shared_ptr<TROSession> FindOrCreateSession(const QUuid &sessionID);
    // Whether the session went; false when it was not listed (or another
    // thread is deleting it).
    bool DeleteSession(const QUuid &sessionID, bool isExpired = false);
    // Deletes the expired sessions, or all of them.
    void ClearSessions(bool onlyExpired);
    bool IsExpired(const TROSession &session) const;

    QList<QUuid> GetAllSessions() const;
    int SessionCount() const;

private:
    struct Entry
    {
        std::shared_ptr<TROSession> session;
        bool deleting = false;
    };
    // Every call finds its session here: the sessions are spread over
    // shards by id, each with its own lock on a cache line of its own, so
    // that calls of different clients rarely wait for each other nor take
    // a line from each other's processors.
    struct alignas(64) Shard
    {
        mutable QMutex lock;
        std::map<QUuid, Entry> sessions;
    };
    Shard &shardOf(const QUuid &sessionID) const;

    mutable std::array<Shard, 64> fShards;
    int fSessionDuration = DefaultSessionDuration;
    Clock fClock;
    DeleteHandler fBeforeDelete, fDeleted;
};
