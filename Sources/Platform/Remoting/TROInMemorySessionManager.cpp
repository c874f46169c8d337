/*
 * Holds the client sessions in shards chosen by id and hands them out as shared pointers. Finding
 * or creating a session locks one shard; listing, counting and clearing lock the shards one after
 * another, so their result is not a picture of a single moment. Looking a session up does not
 * renew it: its expiry runs from the last SetLastAccessed, or from its creation. Deletion marks
 * the entry, runs the first handler, erases the entry and then runs the second.
 */
#include "TROInMemorySessionManager.h"

#include <QtCore/QMutexLocker>

#include <algorithm>
#include <chrono>

EROSessionNotFound::EROSessionNotFound(const QUuid &sessionID)
    : EROException(QStringLiteral("会话 %1 不存在或已过期，请重新登录！").arg(sessionID.toString().toUpper())),
      fSessionID(sessionID)
{
}

// --- TROSession -------------------------------------------------------------

TROSession::TROSession(const QUuid &sessionID, qint64 created)
    : fSessionID(sessionID), fCreated(created), fLastAccessed(created)
{
}

qint64 TROSession::LastAccessed() const
{
    QMutexLocker lock(&fLock);
    return fLastAccessed;
}

void TROSession::SetLastAccessed(qint64 when)
{
    QMutexLocker lock(&fLock);
    fLastAccessed = when;
}

QVariant TROSession::Value(QStringView name) const
{
    QMutexLocker lock(&fLock);
    const auto it = fValues.find(name.toString().toUpper());
    return it == fValues.end() ? QVariant() : it->second.second;
}

void TROSession::SetValue(const QString &name, const QVariant &value)
{
    QMutexLocker lock(&fLock);
    auto &slot = fValues[name.toUpper()];
    // An empty name marks a new slot, so the first spelling stays: setting "UserId" to 1 and then
    // "USERID" to 2 leaves one value, 2, listed as "UserId".
    if (slot.first.isEmpty())
        slot.first = name;
    slot.second = value;
}

bool TROSession::HasValue(QStringView name) const
{
    QMutexLocker lock(&fLock);
    return fValues.count(name.toString().toUpper()) != 0;
}

void TROSession::RemoveValue(QStringView name)
{
    QMutexLocker lock(&fLock);
    fValues.erase(name.toString().toUpper());
}

QStringList TROSession::ValueNames() const
{
    QMutexLocker lock(&fLock);
    QStringList names;
    for (const auto &[key, value] : fValues)
        names << value.first;
    return names;
}

// --- TROInMemorySessionManager -----------------------------------------------

TROInMemorySessionManager::TROInMemorySessionManager() = default;
TROInMemorySessionManager::~TROInMemorySessionManager() = default;

void TROInMemorySessionManager::SetClock(Clock clock)
{
    // No lock guards fClock, which Now() reads on whatever thread calls it; hence it has to be set
    // before the manager is in use.
    fClock = std::move(clock);
}

qint64 TROInMemorySessionManager::Now() const
{
    if (fClock)
        return fClock();
    // The steady clock counts from an arbitrary start, so these values serve for differences and
    // not as dates.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TROInMemorySessionManager::Shard &TROInMemorySessionManager::shardOf(const QUuid &sessionID) const
{
    // The same id must give the same shard every time, or its session would not be found. With 64
    // shards the remainder keeps the low six bits: data1 0x12345678 and last byte 0x0F end in
    // 0x77, which is 119, so shard 55.
    return fShards[size_t(sessionID.data1 ^ sessionID.data4[7]) % fShards.size()];
}

std::shared_ptr<TROSession> TROInMemorySessionManager::FindSession(const QUuid &sessionID) const
{
    Shard &shard = shardOf(sessionID);
    QMutexLocker lock(&shard.lock);
    // An entry marked as deleting is still found, which lets the before-delete handler look its
    // session up.
    const auto it = shard.sessions.find(sessionID);
    return it == shard.sessions.end() ? nullptr : it->second.session;
}

std::shared_ptr<TROSession> TROInMemorySessionManager::GetSession(const QUuid &sessionID) const
{
    auto session = FindSession(sessionID);
    if (!session)
        throw EROSessionNotFound(sessionID);
    return session;
}

std::shared_ptr<TROSession> TROInMemorySessionManager::FindOrCreateSession(const QUuid &sessionID)
{
    Shard &shard = shardOf(sessionID);
    QMutexLocker lock(&shard.lock);
    // Inserting and filling the entry under one lock gives two threads with the same new id the
    // same session. Now() runs inside that lock, so a clock set by SetClock must not call back
    // into the manager.
    Entry &entry = shard.sessions[sessionID];
    if (!entry.session)
        entry.session = std::make_shared<TROSession>(sessionID, Now());
    return entry.session;
}

// The handlers run with no lock held, so that they can call back into the
// manager and take their own locks (the server framework deletes sessions
// while holding its session list's lock, and its before-delete handler takes
// that lock again) without two threads taking the two locks in opposite
// order. The deleting mark keeps a second thread from deleting the same
// session meanwhile.
bool TROInMemorySessionManager::DeleteSession(const QUuid &sessionID, bool isExpired)
{
    Shard &shard = shardOf(sessionID);
    {
        QMutexLocker lock(&shard.lock);
        const auto it = shard.sessions.find(sessionID);
        if (it == shard.sessions.end() || it->second.deleting)
            return false;
        // From here a nested or parallel DeleteSession for this id returns false, so the handlers
        // run once per deletion.
        it->second.deleting = true;
    }
    struct Remove
    {
        Shard &shard;
        QUuid id;
        ~Remove()
        {
            QMutexLocker lock(&shard.lock);
            shard.sessions.erase(id);
        }
    };
    {
        // Leaving this block erases the entry, so fDeleted below no longer finds the session. When
        // fBeforeDelete raises, the entry still goes, the exception passes on and fDeleted is not
        // run.
        Remove remove{shard, sessionID}; // also when the handler raises
        if (fBeforeDelete)
            fBeforeDelete(sessionID, isExpired);
    }
    if (fDeleted)
        fDeleted(sessionID, isExpired);
    return true;
}

void TROInMemorySessionManager::ClearSessions(bool onlyExpired)
{
    // The ids are collected first and deleted after the locks are released, because DeleteSession
    // locks the shard itself and a QMutex cannot be locked twice by one thread.
    QList<QUuid> doomed;
    for (Shard &shard : fShards) {
        QMutexLocker lock(&shard.lock);
        // IsExpired takes the session's own lock while the shard's is held. That order, shard
        // before session, has to be kept everywhere to avoid a deadlock.
        for (const auto &[id, entry] : shard.sessions)
            if (!onlyExpired || IsExpired(*entry.session))
                doomed << id;
    }
    std::sort(doomed.begin(), doomed.end());
    // Handlers learn isExpired from the kind of clearing, not from the session: clearing
    // everything reports false even for one past its time.
    for (const QUuid &id : std::as_const(doomed))
        DeleteSession(id, onlyExpired);
}

bool TROInMemorySessionManager::IsExpired(const TROSession &session) const
{
    // The limit itself counts as expired: with 15 minutes (900000 ms) and a last call at 1000000,
    // the session expires once Now() reaches 1900000. Widening to qint64 first keeps the product
    // from overflowing an int.
    return session.LastAccessed() + qint64(fSessionDuration) * 60 * 1000 <= Now();
}

// In the order of the ids, as one list would hold them.
QList<QUuid> TROInMemorySessionManager::GetAllSessions() const
{
    // The list is a snapshot: a session in it may be gone by the time the caller uses its id.
    QList<QUuid> ids;
    for (const Shard &shard : fShards) {
        QMutexLocker lock(&shard.lock);
        for (const auto &[id, entry] : shard.sessions)
            ids << id;
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

int TROInMemorySessionManager::SessionCount() const
{
    int count = 0;
    for (const Shard &shard : fShards) {
        QMutexLocker lock(&shard.lock);
        // Sessions whose deletion is under way count until their entry is erased.
        count += int(shard.sessions.size());
    }
    return count;
}
