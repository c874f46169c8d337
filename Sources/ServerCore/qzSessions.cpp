/*
 * Keeps one object per client session and decides whether a profile may be held or worked on.
 * RequireLoggedInSession finds the object for a call and leaves it in the call's Activation;
 * BeginCall wraps it in a TqzSessionCall, which counts the call as running and renews the last
 * access. Expiry passes over sessions with running calls. One lock covers the sessions, the held
 * profiles and the server works, so that a test and the change based on it are one step. Objects
 * are shared, so a running call outlives the removal of its session from the list.
 */
#include "qzSessions.h"

#include "qzServerCoreLib_Intf.h"
#include "qzServerFramework.h"
#include "qzServerOnlinePos.h"

#include "IBCConnection.h"
#include "IBCQuery.h"
#include "TROClassFactory.h"
#include "TROService.h"

#include <QtCore/QMutexLocker>

#include <algorithm>

// The text form in which the session list gives out ids; a text made otherwise may differ in case
// or braces and not compare equal.
QString SessionGUIDText(const QUuid &sessionID)
{
    return sessionID.toString(QUuid::WithBraces).toUpper();
}

// --- TqzBaseInfoEditingStatus -------------------------------------------------

TqzBaseInfoType TqzBaseInfoEditingStatus::BaseInfoType() const
{
    // BaseInfoType() and Id() lock separately, so a Lock() between the two calls can pair an old
    // type with a new id; Holds() compares both at once.
    QMutexLocker locker(&m_lock);
    return m_type;
}

qint64 TqzBaseInfoEditingStatus::Id() const
{
    QMutexLocker locker(&m_lock);
    return m_id;
}

// Records which entry the session edits. Nothing is refused here and an earlier entry is
// overwritten, so whether another session holds the entry must be asked of the session list first.
void TqzBaseInfoEditingStatus::Lock(TqzBaseInfoType type, qint64 id)
{
    QMutexLocker locker(&m_lock);
    m_type = type;
    m_id = id;
}

void TqzBaseInfoEditingStatus::Unlock()
{
    Lock(bitNone, -1);
}

bool TqzBaseInfoEditingStatus::IsEmpty() const
{
    QMutexLocker locker(&m_lock);
    return m_type == bitNone || m_id < 0;
}

bool TqzBaseInfoEditingStatus::Holds(TqzBaseInfoType type, qint64 id) const
{
    // After Unlock() a session matches bitNone with -1, so a search must ask for a real entry.
    QMutexLocker locker(&m_lock);
    return m_type == type && m_id == id;
}

// --- TqzSessionObject -----------------------------------------------------------

TqzSessionObject::TqzSessionObject(std::shared_ptr<TROSession> session)
    : m_session(std::move(session)), m_sessionGUID(m_session->SessionID()),
      m_userId(m_session->Value(u"UserId").toLongLong()), m_userCode(m_session->Value(u"UserCode").toString()),
      m_userName(m_session->Value(u"UserName").toString()),
      m_connectionName(m_session->Value(u"ConnectionName").toString()),
      m_clientAddress(m_session->Value(u"ClientAddress").toString())
{
}

TqzSessionObject::~TqzSessionObject() = default;

TqzIDArray TqzSessionObject::StoreHouseList() const
{
    QMutexLocker locker(&m_lock);
    return m_storeHouseList;
}

TqzIDArray TqzSessionObject::ShopList() const
{
    QMutexLocker locker(&m_lock);
    return m_shopList;
}

bool TqzSessionObject::IsLoaded() const
{
    QMutexLocker locker(&m_lock);
    return m_isLoaded;
}

// The permit tables hold, per user, the ids of the store houses and shops
// he may use. Two first calls of a session that run side by side may both
// read them, each on its own connection: the lists are written whole, under
// the lock.
void TqzSessionObject::Load(TIBCConnection &connection)
{
    auto read = [&](const QString &sql) {
        TqzIDArray ids;
        TIBCQuery query(connection);
        query.SetSQL(sql);
        query.ParamByName(QStringLiteral("USERID")).SetAsLargeInt(m_userId);
        for (query.Open(); !query.Eof(); query.Next())
            ids.Add(query.Field(0).AsLargeInt());
        query.Close();
        return ids;
    };
    const TqzIDArray storeHouses =
        read(QStringLiteral("select STOREHOUSE_ID from PERMIT_STOREHOUSE where USER_ID = :USERID"));
    const TqzIDArray shops = read(QStringLiteral("select SHOP_ID from PERMIT_SHOP where USER_ID = :USERID"));
    // Taken after both queries, so nobody waits for the database under this lock, and a query that
    // throws leaves the former lists and flag as they were.
    QMutexLocker locker(&m_lock);
    m_storeHouseList = storeHouses;
    m_shopList = shops;
    // Set under the same lock as the lists, so whoever sees true also finds them filled in; a user
    // without permits counts as loaded, with empty lists.
    m_isLoaded = true;
}

qint64 TqzSessionObject::GenSessionId(TIBCConnection &connection)
{
    return connection.GenID(QStringLiteral("GEN_SESSIONID"));
}

qint64 TqzSessionObject::GetShopId()
{
    m_shopId = 2;
    return 2;
}

QString TqzSessionObject::GetStoreHouseListString() const
{
    QStringList texts;
    StoreHouseList().ToStringArray(texts);
    return texts.join(u',');
}

bool TqzSessionObject::InShopList(qint64 id) const
{
    QMutexLocker locker(&m_lock);
    return m_shopList.Exists(id);
}

bool TqzSessionObject::InStoreHouseList(qint64 id) const
{
    QMutexLocker locker(&m_lock);
    return m_storeHouseList.Exists(id);
}

// --- TqzSessionCall -------------------------------------------------------------

TqzSessionCall::TqzSessionCall(std::shared_ptr<TqzSessionObject> object, TROInMemorySessionManager *sessionManager)
    : m_object(std::move(object)), m_sessionManager(sessionManager)
{
    ++m_object->m_calls;
    touch();
}

// The call's end renews the last access too: a call that ran longer than
// the expiry limit leaves its client the whole limit for the next one.
TqzSessionCall::~TqzSessionCall()
{
    // Renewed before the count drops; the other way round a cleanup could see no running call and
    // still the old time, and delete the session.
    touch();
    --m_object->m_calls;
}

void TqzSessionCall::touch() const
{
    if (m_sessionManager)
        m_object->Session()->SetLastAccessed(m_sessionManager->Now());
}

// --- TqzSessionObjectList -------------------------------------------------------

TqzSessionObjectList::TqzSessionObjectList(TROInMemorySessionManager *sessionManager)
    : m_sessionManager(sessionManager)
{
}

TqzSessionObjectList::~TqzSessionObjectList() = default;

// The caller must hold m_lock and may use the pointer only while holding it, as adding or erasing
// sessions can move the entries.
const TqzSessionObjectList::Entry *TqzSessionObjectList::find(const QUuid &sessionID) const
{
    for (const Entry &entry : m_sessions)
        if (entry.first == sessionID)
            return &entry;
    return nullptr;
}

std::shared_ptr<TqzSessionObject> TqzSessionObjectList::AddSession(const std::shared_ptr<TROSession> &session)
{
    QMutexLocker locker(&m_lock);
    if (const Entry *entry = find(session->SessionID()))
        return entry->second;
    // While a profile is held, only the holding session gets in; others are turned away with
    // nullptr, which the caller must test. The test and the entry below share one lock, so
    // HoldProfile() cannot slip between them.
    if (const auto held = m_held.constFind(session->Value(u"ConnectionName").toString().toUpper());
        held != m_held.cend() && *held != session->SessionID())
        return nullptr;
    auto object = std::make_shared<TqzSessionObject>(session);
    m_sessions.emplace_back(session->SessionID(), object);
    return object;
}

// The terminal is taken off outside the list's lock, so that nobody waits
// for the list while holding a point-of-sale list or the other way round.
void TqzSessionObjectList::DeleteSession(const QUuid &sessionID)
{
    // Declared outside the block to keep the object alive past the erase, since its names are
    // needed below without the lock.
    std::shared_ptr<TqzSessionObject> object;
    {
        QMutexLocker locker(&m_lock);
        const auto it = std::find_if(m_sessions.begin(), m_sessions.end(),
                                     [&](const Entry &e) { return e.first == sessionID; });
        if (it == m_sessions.end())
            return;
        object = it->second;
        m_sessions.erase(it);
    }
    PosList(object->ConnectionName()).RemovePos(object->SessionGUIDText());
    // A call still running keeps its own reference; the object goes when
    // the last one does.
}

void TqzSessionObjectList::DeleteSession(const TROSession &session)
{
    DeleteSession(session.SessionID());
}

// The sessions are picked under the list's lock and deleted after it: the
// session manager's handlers run other code (the window is told, the
// terminal list changes) that must not wait for this list. Each is checked
// again just before it goes, in case its client called meanwhile.
void TqzSessionObjectList::ClearSessions(bool onlyExpired)
{
    if (!m_sessionManager)
        return;
    std::vector<Entry> doomed;
    {
        QMutexLocker locker(&m_lock);
        if (m_sessions.empty())
            return;
        // Goes from the newest entry to the oldest. m_lock has to be recursive, because
        // CheckSessionIsExpired() takes it again inside this block.
        for (auto it = m_sessions.rbegin(); it != m_sessions.rend(); ++it)
            if (!onlyExpired || CheckSessionIsExpired(*it->second->Session()))
                doomed.push_back(*it);
    }
    if (!onlyExpired)
        m_sessionManager->ClearSessions(false);
    for (const Entry &entry : doomed) {
        if (onlyExpired) {
            if (!CheckSessionIsExpired(*entry.second->Session()))
                continue;
            m_sessionManager->DeleteSession(entry.first, true);
        }
        // A session object whose remoting session is gone already would
        // never be asked for again.
        if (!m_sessionManager->FindSession(entry.first))
            DeleteSession(entry.first);
    }
}

bool TqzSessionObjectList::CheckSessionIsExpired(const TROSession &session) const
{
    const int limit = m_expiryLimit.load();
    // A limit of zero or less turns expiry off.
    if (limit <= 0 || !m_sessionManager)
        return false;
    {
        QMutexLocker locker(&m_lock);
        // A session whose call still runs is kept however old its last access is; one that is not
        // in the list is judged by time alone.
        if (const Entry *entry = find(session.SessionID()); entry && entry->second->CallsInProgress() > 0)
            return false;
    }
    // Milliseconds are cut to whole seconds: with a limit of 60, 59999 ms gives 59 and the session
    // stays, while 60000 ms gives 60 and it has expired.
    const qint64 seconds = (m_sessionManager->Now() - session.LastAccessed()) / 1000;
    return seconds >= limit;
}

std::shared_ptr<TROSession> TqzSessionObjectList::FindSession(const QString &profileName) const
{
    QMutexLocker locker(&m_lock);
    for (const Entry &entry : m_sessions)
        if (entry.second->ConnectionName().compare(profileName, Qt::CaseInsensitive) == 0)
            return entry.second->Session();
    return nullptr;
}

int TqzSessionObjectList::GetSessionCount(const QString &profileName) const
{
    QMutexLocker locker(&m_lock);
    return int(std::count_if(m_sessions.begin(), m_sessions.end(), [&](const Entry &entry) {
        return entry.second->ConnectionName().compare(profileName, Qt::CaseInsensitive) == 0;
    }));
}

// Reserves the profile for one session. The tests and the entry in m_held happen under one lock,
// so no other session can join in between, and AddSession() refuses newcomers until
// ReleaseProfile().
bool TqzSessionObjectList::HoldProfile(const QString &profileName, const QUuid &holder, THoldRefusal *refusal)
{
    QMutexLocker locker(&m_lock);
    const QString key = profileName.toUpper();
    if (m_serverWork.contains(key))
        return answer(refusal, THoldRefusal::ServerWork);
    // A second hold is refused even to the same holder; the holder's own session does not count as
    // another.
    if (m_held.contains(key) || usedByOthers(profileName, holder))
        return answer(refusal, THoldRefusal::OtherSessions);
    m_held.insert(key, holder);
    return answer(refusal, THoldRefusal::None);
}

bool TqzSessionObjectList::BeginServerWork(const QString &profileName, THoldRefusal *refusal)
{
    return beginWork(profileName, nullptr, refusal);
}

bool TqzSessionObjectList::BeginRemoteRestore(const QString &profileName, const QUuid &caller, THoldRefusal *refusal)
{
    return beginWork(profileName, &caller, refusal);
}

// Common part of the server's own works, for which restorer is null, and a client's restore.
// Sessions already open on the profile stop only the restore. A true answer must be paired with
// one EndServerWork().
bool TqzSessionObjectList::beginWork(const QString &profileName, const QUuid *restorer, THoldRefusal *refusal)
{
    QMutexLocker locker(&m_lock);
    const QString key = profileName.toUpper();
    if (m_held.contains(key))
        return answer(refusal, THoldRefusal::Held);
    // A client's restore runs alone; the window's works may overlap.
    if (m_remoteRestores.contains(key) || (restorer && m_serverWork.contains(key)))
        return answer(refusal, THoldRefusal::ServerWork);
    if (restorer && usedByOthers(profileName, *restorer))
        return answer(refusal, THoldRefusal::OtherSessions);
    // Counts overlapping works: two begun from the window make 2, and a restore is refused until
    // both have ended.
    ++m_serverWork[key];
    // The mark shuts out further works while the restore runs; the count alone would let the
    // window's works join.
    if (restorer)
        m_remoteRestores.insert(key);
    return answer(refusal, THoldRefusal::None);
}

bool TqzSessionObjectList::answer(THoldRefusal *refusal, THoldRefusal why)
{
    if (refusal)
        *refusal = why;
    return why == THoldRefusal::None;
}

// Needs m_lock held by the caller. Leaves out the session given as except, so that the asking
// session does not block itself.
bool TqzSessionObjectList::usedByOthers(const QString &profileName, const QUuid &except) const
{
    return std::any_of(m_sessions.begin(), m_sessions.end(), [&](const Entry &entry) {
        return entry.first != except && entry.second->ConnectionName().compare(profileName, Qt::CaseInsensitive) == 0;
    });
}

// Call it only after a begin that answered true: after a refusal it would count down somebody
// else's work.
void TqzSessionObjectList::EndServerWork(const QString &profileName)
{
    QMutexLocker locker(&m_lock);
    const auto work = m_serverWork.find(profileName.toUpper());
    if (work != m_serverWork.end() && --*work <= 0) {
        m_serverWork.erase(work);
        m_remoteRestores.remove(profileName.toUpper());
    }
}

// Does not ask who holds the profile, so calling it after a refused HoldProfile() would free
// another session's hold.
void TqzSessionObjectList::ReleaseProfile(const QString &profileName)
{
    QMutexLocker locker(&m_lock);
    m_held.remove(profileName.toUpper());
}

// The answer can be out of date as soon as the lock is gone; to act on it, use HoldProfile() or
// one of the begin methods, which test and mark in one step.
bool TqzSessionObjectList::ProfileHeld(const QString &profileName) const
{
    QMutexLocker locker(&m_lock);
    return m_held.contains(profileName.toUpper());
}

bool TqzSessionObjectList::ServerWorkRuns(const QString &profileName) const
{
    QMutexLocker locker(&m_lock);
    return m_serverWork.contains(profileName.toUpper());
}

int TqzSessionObjectList::GetSessionCount() const
{
    QMutexLocker locker(&m_lock);
    return int(m_sessions.size());
}

void TqzSessionObjectList::GetAllSessions(QStringList &sessions) const
{
    QMutexLocker locker(&m_lock);
    sessions.clear();
    for (const Entry &entry : m_sessions)
        sessions << SessionGUIDText(entry.first);
}

std::shared_ptr<TROSession> TqzSessionObjectList::GetROSession(const QUuid &sessionID) const
{
    QMutexLocker locker(&m_lock);
    const Entry *entry = find(sessionID);
    return entry ? entry->second->Session() : nullptr;
}

std::shared_ptr<TqzSessionObject> TqzSessionObjectList::GetSessionObject(const TROSession &session) const
{
    return GetSessionObject(session.SessionID());
}

std::shared_ptr<TqzSessionObject> TqzSessionObjectList::GetSessionObject(const QUuid &sessionID) const
{
    QMutexLocker locker(&m_lock);
    const Entry *entry = find(sessionID);
    return entry ? entry->second : nullptr;
}

// Looks through the sessions of all profiles; where ids of different databases may coincide, use
// the overload with a profile name.
std::shared_ptr<TqzSessionObject> TqzSessionObjectList::GetSessionObject(TqzBaseInfoType type, qint64 id) const
{
    QMutexLocker locker(&m_lock);
    for (const Entry &entry : m_sessions)
        if (entry.second->EditingStatus().Holds(type, id))
            return entry.second;
    return nullptr;
}

std::shared_ptr<TqzSessionObject> TqzSessionObjectList::GetSessionObject(TqzBaseInfoType type, qint64 id,
                                                                        const QString &profileName) const
{
    QMutexLocker locker(&m_lock);
    for (const Entry &entry : m_sessions)
        if (entry.second->EditingStatus().Holds(type, id)
            && entry.second->ConnectionName().compare(profileName, Qt::CaseInsensitive) == 0)
            return entry.second;
    return nullptr;
}

std::shared_ptr<TqzSessionObject> TqzSessionObjectList::GetSessionObject(qint64 userId) const
{
    QMutexLocker locker(&m_lock);
    for (const Entry &entry : m_sessions)
        if (entry.second->UserId() == userId)
            return entry.second;
    return nullptr;
}

QStringList TqzSessionObjectList::BuildSessionIdList(const IntArray *userIds) const
{
    if (!userIds)
        return {};
    QList<qint64> ids;
    ids.reserve(userIds->Count());
    for (int i = 0; i < userIds->Count(); ++i)
        ids << userIds->Items(i);
    return BuildSessionIdList(ids);
}

// Ordered by the given users, then by the order of adding: for users 5 and 8, with session A of 8
// added before B and C of 5, the result is B, C, A. A user id given twice lists its sessions
// twice.
QStringList TqzSessionObjectList::BuildSessionIdList(const QList<qint64> &userIds) const
{
    QMutexLocker locker(&m_lock);
    QStringList sessions;
    for (const qint64 userId : userIds)
        for (const Entry &entry : m_sessions)
            if (entry.second->UserId() == userId)
                sessions << SessionGUIDText(entry.first);
    return sessions;
}

QStringList TqzSessionObjectList::BuildSessionIdList(const IntArray *userIds, const QString &profileName) const
{
    if (!userIds)
        return {};
    QMutexLocker locker(&m_lock);
    QStringList sessions;
    for (int i = 0; i < userIds->Count(); ++i)
        for (const Entry &entry : m_sessions)
            if (entry.second->UserId() == userIds->Items(i)
                && entry.second->ConnectionName().compare(profileName, Qt::CaseInsensitive) == 0)
                sessions << SessionGUIDText(entry.first);
    return sessions;
}

QStringList TqzSessionObjectList::GetProfileSessions(const QString &profileName) const
{
    QMutexLocker locker(&m_lock);
    QStringList sessions;
    for (const Entry &entry : m_sessions)
        if (entry.second->ConnectionName().compare(profileName, Qt::CaseInsensitive) == 0)
            sessions << SessionGUIDText(entry.first);
    return sessions;
}

// Keep the result for the whole call: its constructor counts the call as running and its
// destructor ends that. Activation is cast without a check, so whatever fills it must store a
// TqzSessionObject.
std::unique_ptr<TqzSessionCall> TqzSessionObjectList::BeginCall(const TROCallContext &call) const
{
    // The factory's check found the session object already; a service made
    // without that check looks for it here.
    std::shared_ptr<TqzSessionObject> object = std::static_pointer_cast<TqzSessionObject>(call.Activation);
    if (!object)
        object = GetSessionObject(call.ClientID);
    if (!object)
        throw EROSessionNotFound(call.ClientID);
    return std::make_unique<TqzSessionCall>(std::move(object),
                                            call.SessionManager ? call.SessionManager : m_sessionManager);
}

// Made once and never freed: the session manager's handlers may reach it
// while the process ends.
TqzSessionObjectList &SessionObjectList()
{
    // The first call fixes the session manager the list works with, so the framework must have it
    // ready by then.
    static TqzSessionObjectList *const list = new TqzSessionObjectList(ServerFramework().SessionManager());
    return *list;
}

void RequireLoggedInSession(const TROCallContext &call)
{
    std::shared_ptr<TqzSessionObject> object = SessionObjectList().GetSessionObject(call.ClientID);
    if (!object)
        throw EROSessionNotFound(call.ClientID);
    // The service that serves the call binds to what was found here
    // (BeginCall) instead of looking again.
    call.Activation = std::move(object);
}

// A remoting session alone is not enough for the services of this factory: the hook also demands
// the session object that AddSession() made, and throws EROSessionNotFound without it.
void InstallLoggedInSessionCheck(TROClassFactory &factory)
{
    factory.SetRequiresSession(true);
    factory.SetActivationHook(&RequireLoggedInSession);
}
