#pragma once
// Sessions of logged-in clients. Beside the remoting session of every
// logged-in client the server keeps a session object: who the user is,
// which profile the session works in, where the client connects from, which
// store houses and shops the user may use and which base-information record
// the session is editing. The objects live in one locked list keyed by the
// session's GUID, SessionObjectList(), which also removes the sessions of
// clients that stopped calling for ExpiryLimit seconds.
//
// The login stores the values the session object reads in the remoting
// session ("UserID", "ConnectionName", "UserCode", "UserName",
// "ClientAddress"; names without regard to case) and then calls AddSession.
//
// A call holds its session object from its activation to its end
// (TqzSessionCall): the object outlives a deletion of its session meanwhile,
// a session with a call running does not expire, and the session's last
// access is renewed when a call starts and when it ends.
//
// One session's calls may run side by side, each on a connection of its
// own: a session object knows no call's service or connection. Work on the
// database (the permitted lists, a session id) is handed the connection of
// the call that asks for it. What the object holds is fixed at the login
// or read and written under its lock.

#include "qzIDArray.h"
#include "qzIssuedIds.h"
#include "qzTypes.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QUuid>

#include <atomic>
#include <memory>
#include <vector>

class IntArray;
class TIBCConnection;
class TROClassFactory;
class TROInMemorySessionManager;
class TROSession;
class TqzSessionObject;
struct TROCallContext;

// The registry form of a session GUID: upper-case hexadecimal in braces.
QString SessionGUIDText(const QUuid &sessionID);

// The base-information record a session is editing; none is bitNone, -1.
class TqzBaseInfoEditingStatus
{
public:
    explicit TqzBaseInfoEditingStatus(TqzSessionObject *owner) : m_owner(owner) {}

    TqzBaseInfoType BaseInfoType() const;
    qint64 Id() const;
    TqzSessionObject *Owner() const { return m_owner; }

    void Lock(TqzBaseInfoType type, qint64 id);
    void Unlock();
    // True when the kind is bitNone or the id is negative.
    bool IsEmpty() const;
    // Whether the session edits exactly that record.
    bool Holds(TqzBaseInfoType type, qint64 id) const;

private:
    mutable QMutex m_lock;
    TqzBaseInfoType m_type = bitNone;
    qint64 m_id = -1;
    TqzSessionObject *m_owner;
};

class TqzSessionObject
{
public:
    // Copies "UserId", "ConnectionName", "UserCode", "UserName",
    // "ClientAddress" and the session's GUID.
    explicit TqzSessionObject(std::shared_ptr<TROSession> session);
    ~TqzSessionObject();
    TqzSessionObject(const TqzSessionObject &) = delete;
    TqzSessionObject &operator=(const TqzSessionObject &) = delete;

    qint64 UserId() const { return m_userId; }
    const QString &UserCode() const { return m_userCode; }
    const QString &UserName() const { return m_userName; }
    // The profile name.
    const QString &ConnectionName() const { return m_connectionName; }
    const QString &ClientAddress() const { return m_clientAddress; }
    const std::shared_ptr<TROSession> &Session() const { return m_session; }
    QUuid SessionGUID() const { return m_sessionGUID; }
    QString SessionGUIDText() const { return ::SessionGUIDText(m_sessionGUID); }

    // The store houses and shops the user may use, read by Load.
    TqzIDArray StoreHouseList() const;
    TqzIDArray ShopList() const;
    bool IsLoaded() const;
    // Reads both lists on the connection of the call that asks. Raises the
    // database error (the lists then stay unloaded).
    void Load(TIBCConnection &connection);

    // The next value of GEN_SESSIONID on the connection of the call that
    // asks, a key of temporary rows.
    static qint64 GenSessionId(TIBCConnection &connection);
    // Every session works in shop 2.
    qint64 ShopId() const { return m_shopId; }
    qint64 GetShopId();
    QString GetShopListString() const { return QString(); }
    // The store-house ids in decimal, joined by ",".
    QString GetStoreHouseListString() const;
    bool InShopList(qint64 id) const;
    bool InStoreHouseList(qint64 id) const;

    TqzBaseInfoEditingStatus &EditingStatus() { return m_editingStatus; }
    const TqzBaseInfoEditingStatus &EditingStatus() const { return m_editingStatus; }
    void LockBaseInfoEditing(TqzBaseInfoType type, qint64 id) { m_editingStatus.Lock(type, id); }
    void UnlockBaseInfoEditing() { m_editingStatus.Unlock(); }

    // Calls of the session running now.
    int CallsInProgress() const { return m_calls.load(); }

    // The ids handed to the session's client (GetId, GetStepId).
    TqzIssuedIds &IssuedIds() { return m_issuedIds; }

private:
    friend class TqzSessionCall;

    // Fixed at the login.
    const std::shared_ptr<TROSession> m_session;
    const QUuid m_sessionGUID;
    const qint64 m_userId;
    const QString m_userCode;
    const QString m_userName;
    const QString m_connectionName;
    const QString m_clientAddress;

    std::atomic<qint64> m_shopId{0};
    std::atomic<int> m_calls{0};

    mutable QMutex m_lock; // the lists
    TqzIDArray m_storeHouseList;
    TqzIDArray m_shopList;
    bool m_isLoaded = false;

    TqzBaseInfoEditingStatus m_editingStatus{this};
    TqzIssuedIds m_issuedIds;
};

// A call of a session, from the activation of the service that serves it to
// the call's end (the service keeps it and drops it when deactivated).
class TqzSessionCall
{
public:
    TqzSessionCall(std::shared_ptr<TqzSessionObject> object, TROInMemorySessionManager *sessionManager);
    ~TqzSessionCall();
    TqzSessionCall(const TqzSessionCall &) = delete;
    TqzSessionCall &operator=(const TqzSessionCall &) = delete;

    TqzSessionObject &SessionObject() const { return *m_object; }
    const std::shared_ptr<TqzSessionObject> &SessionObjectPtr() const { return m_object; }

private:
    void touch() const;

    std::shared_ptr<TqzSessionObject> m_object;
    TROInMemorySessionManager *m_sessionManager;
};

class TqzSessionObjectList
{
public:
    static constexpr int DefaultExpiryLimit = 5;

    // Takes the session manager (the framework's for the singleton).
    explicit TqzSessionObjectList(TROInMemorySessionManager *sessionManager);
    ~TqzSessionObjectList();
    TqzSessionObjectList(const TqzSessionObjectList &) = delete;
    TqzSessionObjectList &operator=(const TqzSessionObjectList &) = delete;

    TROInMemorySessionManager *SessionManager() const { return m_sessionManager; }
    // Seconds without a call after which a session expires; 0 or less:
    // never.
    int ExpiryLimit() const { return m_expiryLimit.load(); }
    void SetExpiryLimit(int seconds) { m_expiryLimit = seconds; }

    // The session object of the session, made when there is none (with the
    // session value "ClientAddress"). Called by the login. nullptr, and no
    // session object, while another session holds the session's profile.
    std::shared_ptr<TqzSessionObject> AddSession(const std::shared_ptr<TROSession> &session);
    // A profile held by one of its sessions for work that nobody else may
    // commit beside (the year closing): taken only while that session is
    // the profile's only one (any case), and while it is held no other
    // session joins the profile. Answers whether it was taken.
    // Not taken either while the server's own window works on the profile
    // (below).
    enum class THoldRefusal { None, OtherSessions, ServerWork, Held };
    bool HoldProfile(const QString &profileName, const QUuid &holder, THoldRefusal *refusal = nullptr);
    void ReleaseProfile(const QString &profileName);
    bool ProfileHeld(const QString &profileName) const;
    // Work of the server's own window on a profile (backing up, restoring,
    // upgrading, editing, deleting it): begun only while the profile is not
    // held (refusal Held) and no remote restore runs on it (refusal
    // ServerWork), and while any runs the profile cannot be held. Answers
    // whether it was begun; each begun work is ended once.
    bool BeginServerWork(const QString &profileName, THoldRefusal *refusal = nullptr);
    // A client's restore of a profile, called by that client's session
    // (`caller`): begun only while the profile is not held (Held), no
    // session but the caller's uses it (OtherSessions) and no other server
    // work runs on it (ServerWork). Ended with EndServerWork.
    bool BeginRemoteRestore(const QString &profileName, const QUuid &caller, THoldRefusal *refusal = nullptr);
    void EndServerWork(const QString &profileName);
    // Whether server work (BeginServerWork, BeginRemoteRestore) runs on the
    // profile.
    bool ServerWorkRuns(const QString &profileName) const;
    // Takes the session's terminal off its profile's point-of-sale list and
    // drops the session object. An unknown session does nothing. Called
    // before the session manager deletes the session.
    void DeleteSession(const QUuid &sessionID);
    void DeleteSession(const TROSession &session);
    // With true: has the session manager delete every expired session (as
    // expired). With false: has it delete all sessions. Either way the
    // session manager's before-delete handler is expected to call
    // DeleteSession; a session object whose remoting session is gone
    // already is dropped here.
    void ClearSessions(bool onlyExpired);
    // Whether the session has had no call for ExpiryLimit whole seconds; a
    // session with a call running never has.
    bool CheckSessionIsExpired(const TROSession &session) const;

    // The remoting session of the first session object of that profile (any
    // case); nullptr when none.
    std::shared_ptr<TROSession> FindSession(const QString &profileName) const;
    int GetSessionCount(const QString &profileName) const;
    int GetSessionCount() const;
    // The GUID texts of all session objects, in the order they were added.
    void GetAllSessions(QStringList &sessions) const;
    std::shared_ptr<TROSession> GetROSession(const QUuid &sessionID) const;

    // nullptr when nothing matches.
    std::shared_ptr<TqzSessionObject> GetSessionObject(const TROSession &session) const;
    std::shared_ptr<TqzSessionObject> GetSessionObject(const QUuid &sessionID) const;
    // The first session editing exactly that record; with a profile name,
    // among the sessions of that profile (any case), where the record is.
    std::shared_ptr<TqzSessionObject> GetSessionObject(TqzBaseInfoType type, qint64 id) const;
    std::shared_ptr<TqzSessionObject> GetSessionObject(TqzBaseInfoType type, qint64 id,
                                                       const QString &profileName) const;
    // The first session of the user.
    std::shared_ptr<TqzSessionObject> GetSessionObject(qint64 userId) const;

    // The GUID texts of the sessions of those users: for each id in order,
    // its sessions in list order. Empty for nil.
    QStringList BuildSessionIdList(const IntArray *userIds) const;
    QStringList BuildSessionIdList(const QList<qint64> &userIds) const;
    // The same among the sessions of one profile (any case): user ids are
    // the profile's own, and nothing a session sends reaches another
    // profile.
    QStringList BuildSessionIdList(const IntArray *userIds, const QString &profileName) const;
    // The GUID texts of the sessions of the profile (any case), in list
    // order.
    QStringList GetProfileSessions(const QString &profileName) const;

    // Begins a call of the session: raises the remoting layer's
    // session-not-found error when the session has no session object (the
    // client has not logged in or its session is gone). The session object
    // that RequireLoggedInSession found for the call is taken as it is.
    std::unique_ptr<TqzSessionCall> BeginCall(const TROCallContext &call) const;

    void Lock() const { m_lock.lock(); }
    void Unlock() const { m_lock.unlock(); }

private:
    // BeginServerWork, or with a restorer BeginRemoteRestore.
    bool beginWork(const QString &profileName, const QUuid *restorer, THoldRefusal *refusal);
    // Sets *refusal (when asked for) to why; answers whether it is None.
    static bool answer(THoldRefusal *refusal, THoldRefusal why);
    // Whether a session other than `except` uses the profile; called with
    // the list locked.
    bool usedByOthers(const QString &profileName, const QUuid &except) const;
    using Entry = std::pair<QUuid, std::shared_ptr<TqzSessionObject>>;
    const Entry *find(const QUuid &sessionID) const;

    // Re-entrant: the session manager calls DeleteSession back on the thread
    // that runs ClearSessions.
    mutable QRecursiveMutex m_lock;
    std::vector<Entry> m_sessions;
    // Held profiles (upper case) and the session holding each.
    QHash<QString, QUuid> m_held;
    // Profiles (upper case) the server's window works on, and how many
    // works run on each.
    QHash<QString, int> m_serverWork;
    // Profiles (upper case) a client restores.
    QSet<QString> m_remoteRestores;
    TROInMemorySessionManager *m_sessionManager;
    std::atomic<int> m_expiryLimit{DefaultExpiryLimit};
};

// The session list, made at the first call on the framework's session
// manager (so the framework must be initialised first).
TqzSessionObjectList &SessionObjectList();

// The check that every business service makes of a call: the caller has
// logged in, that is, its session has a session object. Raises the
// remoting layer's session-not-found error otherwise.
void RequireLoggedInSession(const TROCallContext &call);
// Puts that check in the factory's activation, so that no call of its
// service (nor a poll for events through it) runs for a session that has
// not logged in.
void InstallLoggedInSessionCheck(TROClassFactory &factory);
