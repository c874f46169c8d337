#pragma once
// The base of every business service of the application server: a
// data-access service bound, call by call, to the caller's session object
// and profile. It works on a pooled connection of the caller's profile,
// stamps CD_ and MD_ on every change it applies, keeps UpdateData inside a
// transaction its caller opened, draws ids from GEN_QUILLMERE_ID, stores id
// lists for set-based SQL, and is the frame every service is written on:
// its schema loaded once, reads streamed, deltas saved in one transaction
// that is repeated on an update conflict, changes announced after the
// commit (docs/serverframework.md, "Writing a service").
//
// A service derives from it and from its generated interface; its class
// factory (pooled or per call) makes it with its schema, business processors
// and permissions, and carries the framework's logged-in session check
// (InstallLoggedInSessionCheck). No operation runs without a session object:
// the activation fails with the remoting layer's session-not-found error.

#include "DataAbstractService.h"
#include "qzDeltaGuard.h"
#include "qzServiceIntf.h"

#include <functional>

class TDADataDictionary;
struct TqzGuardedAction;
class TDAParam;
class TqzServerMessageBroker;
class TqzServerOnlinePosList;
class TqzServiceHelper;
class TqzSessionCall;
class TqzSrvBaseInfoManager;
class TqzSuperService;

// A class of service helper: makes a helper for a service.
using TqzServiceHelperClass = std::unique_ptr<TqzServiceHelper> (*)(TqzSuperService &service);
template <class T>
std::unique_ptr<TqzServiceHelper> NewServiceHelper(TqzSuperService &service)
{
    return std::make_unique<T>(service);
}

// The service's connection, session and datasets as IqzServiceHelper, for
// code that is handed the interface; each call goes to the service. The
// base-information service uses a descendant (TqzBaseInfoQueryHelper).
class TqzServiceHelper : public IqzServiceHelper
{
public:
    explicit TqzServiceHelper(TqzSuperService &service);
    ~TqzServiceHelper() override;

    TqzSuperService &Service() const { return fService; }

    TIBCConnection &GetConnection() override;
    TqzSessionObject *GetSessionObject() override;
    TDAConnectionManager *GetConnectionManager() override;
    std::unique_ptr<TDADataset> NewDataSet(const QString &datasetName) override;
    std::unique_ptr<TDADataset> NewDataset(TIBCConnection &connection, const QString &datasetName) override;
    std::unique_ptr<TDADataset> NewSQLDataset(const QString &sql, const QString &datasetName) override;
    std::unique_ptr<TDADataset> NewSQLDataSet(TIBCConnection &connection, const QString &sql,
                                              const QString &datasetName) override;
    std::unique_ptr<TIBCConnection> NewConnection(const QString &connectionName) override;
    void ExecSQL(const QString &sql) override;
    // The streamer is finalised after the last dataset, also on failure.
    void WriteDataSets(const QList<TDAAbstractDataset *> &datasets, QByteArray &stream) override;

private:
    TqzSuperService &fService;
};

// What ApplyDeltas does besides applying the deltas.
struct TqzSaveOptions
{
    // Work before the deltas, in their transaction (checks of what the
    // deltas may touch).
    std::function<void()> first = {};
    // Work after the deltas, in their transaction (checks, recalculations).
    std::function<void()> then = {};
    // A failure is raised as this text followed by its own.
    QString errorPrefix = {};
    // The logical names announced to every session after the commit.
    QStringList announce = {};
    // Saves that rewrite rows every save of their kind shares (a shop's
    // opening accounts) name that kind: such saves of one profile take
    // turns, so that none waits on another's rows in the database and fails
    // on them.
    QString turn = {};
    // The tables the operation answers for, written with the server's
    // rights after their checks; every other table's rows are written with
    // the client's (qzDeltaGuard.h).
    TqzDeltaAuthorities authorities = {};
    // Runs on the deltas as read, before anything is checked or written, in
    // their transaction (each attempt anew): takes out what the operation
    // writes itself afterwards.
    std::function<void(const QList<TDADelta *> &)> prepare = {};
};

class TqzSuperService : public TDataAbstractService
{
public:
    // The id-list rows of InsertIdList are written in chunks of at least
    // this many characters, those of BatchInsertSelectIds of at least
    // BatchIdChunk.
    static constexpr int IdListChunk = 15000;
    static constexpr int BatchIdChunk = 500;

    TqzSuperService();
    ~TqzSuperService() override;

    // Binds the events of the data-access base to the virtual hooks below
    // (a handler a service set itself gives way to them), gives every
    // business processor the change stamping, and the schema the
    // framework's connection manager. Runs at the first activation; a
    // factory that sets the service up may call it earlier.
    virtual void Loaded();

    // The caller's, while a call is served; nullptr otherwise.
    TqzSessionObject *SessionObject() const;
    TqzSrvBaseInfoManager *BaseInfoManager() const { return fBaseInfoManager; }
    TqzServerOnlinePosList *OnlinePosList() const { return fPosList; }
    // The helper, made at the first use from GetServiceHelperClass; it
    // answers IqzServiceHelper for the service.
    TqzServiceHelper &ServiceHelper();

    // The class name without its leading "T".
    virtual QString GetServiceName() const;

    // One new id of GEN_SESSIONID on the call's connection: the key of the
    // temporary rows a procedure writes for this call.
    qint64 GenSessionId();
    // One new id of GEN_QUILLMERE_ID.
    qint64 GetId();
    // Reserves count ids in one step and answers the last of them: the ids
    // from the answer - count + 1 to the answer are the caller's. A count
    // below 1 is refused.
    qint64 GetId(qint64 count);
    // The same, for ids the client is given to make rows under: they are
    // recorded as issued to the session (TqzIssuedIds), the only ids its
    // new rows take.
    qint64 IssueId(qint64 count = 1);
    // Stores an id list (ids separated by ";") in SELECTEDIDS for a later
    // set-based query, each id between two "~", and answers its list id
    // (a fresh id). Runs in the caller's transaction when one is open and
    // leaves it to the caller; otherwise in its own, committed, or rolled
    // back on failure.
    qint64 InsertIdList(const QString &idText);
    // Stores an id list in TMPGOODSIDS through P_INSERTTMPGOODSIDS and
    // answers its list id. Begins a transaction when none is open and
    // commits nothing: the caller's transaction carries the rows.
    qint64 BatchInsertSelectIds(const QString &idText);
    // Removes the rows of an id list from TMPGOODSIDS, in the caller's
    // transaction or in its own.
    void DeleteSeletedIds(qint64 listId);
    // The first parameter named SESSION_ID, SESSIONID, ASESSION_ID or
    // ASESSIONID (shop: ASHOPID, SHOPID, SHOP_ID, ASHOP_ID); nullptr when none.
    static TDAParam *FindSessionIdParam(TDADataset &dataset);
    static TDAParam *FindShopIdParam(TDADataset &dataset);
    // The rows of a dataset in a new table of the caller's.
    static std::unique_ptr<TDADataTable> CreateCDS(TDAAbstractDataset &dataset);
    static TqzServerMessageBroker &MessageBroker();
    static void LogIt(const QString &text);
    // The text of a failure as a client is to read it (qzClientErrors): a
    // refusal that the profile's procedures and triggers raise is its
    // message alone, any other error of the engine a text of the system's
    // own for its kind, and no text carries a path of the server's.
    static QString ClientErrorText(const std::exception &failure);

    // The schema dataset of that name, not opened, on the call's
    // connection or on the one given.
    std::unique_ptr<TDADataset> NewDataSet(const QString &datasetName);
    std::unique_ptr<TDADataset> NewDataSet(TIBCConnection &connection, const QString &datasetName);
    // The schema dataset a client named (an operation's argument), not
    // opened, on the client connection: it is read with the client user's
    // rights, so that no operation reads for a client what his own
    // statements may not, nor runs a procedure he may not run.
    std::unique_ptr<TDADataset> NewClientDataSet(const QString &datasetName);
    // Runs a statement written by the server on the call's connection.
    void ExecSQL(const QString &sql);
    // Every dataset in order, each with its fields and all its rows, into
    // the stream; the streamer is finalised after the last, also on failure.
    void WriteDataSets(const QList<TDAAbstractDataset *> &datasets, QByteArray &stream);

    // The schema of the service class Service: its file read once with the
    // data dictionary, and shared by every instance of the class.
    template <class Service>
    static std::shared_ptr<const TDASchema> ClassSchema(const QString &file, const TDADataDictionary &dictionary)
    {
        static const std::shared_ptr<const TDASchema> schema = LoadSchema(file, dictionary);
        return schema;
    }
    static std::shared_ptr<const TDASchema> LoadSchema(const QString &file, const TDADataDictionary &dictionary);

    // The changes of a dataset of a private attachment go to no other
    // client.
    void RegisterForDataChangeNotification(const QString &aTableName) override;

    // UpdateData's deltas, in a transaction of their own when none is open:
    // repeated, as RunInTransaction repeats its work, on an update conflict.
    // They are written with the client's rights, but for the tables of
    // UpdateDataAuthorities.
    void ProcessDeltas(QList<TDADelta *> &deltas) override;
    // A client's statement runs once the client connection was shown the
    // ids issued to the session (TqzIssuedIds::RecordFor).
    qint32 SQLExecuteCommandEx(const QString &aSQLText, const QString &aDynamicWhereXML) override;

protected:
    // --- the frame every service is written on -------------------------------------
    // The common read: the schema dataset of the name on the call's
    // connection, with the conditions `prepare` adds, written with all its
    // rows into a new stream. No transaction of its own.
    ROBinary ReadDataSet(const QString &datasetName, const std::function<void(TDADataset &)> &prepare = {});
    // The same for a dataset the client named (NewClientDataSet).
    ROBinary ReadClientDataSet(const QString &datasetName, const std::function<void(TDADataset &)> &prepare = {});
    // Several datasets in one stream, in the order given.
    ROBinary StreamDataSets(const QList<TDAAbstractDataset *> &datasets);
    // A table name a client gives for a statement of the service's own: it
    // must be the target table of a dataset of the schema (any case); the
    // answer is the name as it goes into SQL. Anything else is refused
    // before the database is touched.
    QString CheckedTableName(const QString &tableName) const;

    // Runs the work in a transaction of the call's connection: begun unless
    // one is open, committed when the work ends. Where it began the
    // transaction and the work fails on an update conflict or a deadlock,
    // everything is rolled back and the work runs again, up to
    // TransactionAttempts times in all, so the client sees only the last
    // outcome. Any other failure, or the last conflict, rolls back and is
    // raised: unchanged, or as errorPrefix followed by its text. The work
    // may run more than once: it changes nothing outside the transaction,
    // and leaves the transaction to this call.
    static constexpr int TransactionAttempts = 5;
    void RunInTransaction(const std::function<void()> &work, const QString &errorPrefix = QString());
    // Saves the deltas of the stream that are named, in the order of the
    // names (a name the stream does not hold is passed by): every delta is
    // read before anything is written, then in one RunInTransaction each is
    // stamped (MD_, and CD_ on inserts) and applied through the business
    // processor of its dataset, rows found by the key fields only, with the
    // client's rights but for the tables of options.authorities
    // (qzDeltaGuard.h), between options.first and options.then; after the
    // commit options.announce is announced.
    // Answers whether the stream held any of the names.
    bool ApplyDeltas(const ROBinary &stream, const QStringList &order, const TqzSaveOptions &options = {});

    // Raises unless the session's user is the administrator or holds the
    // action's permit (qzGuardedActions.h), read on the call's connection.
    void RequirePermit(const TqzGuardedAction &action);
    // The session's user; -1 without a session object (nobody is the
    // administrator then).
    qint64 SessionUserId() const;
    // The tables UpdateData's deltas may write with the server's rights,
    // each after its check: none unless a service answers for some.
    virtual TqzDeltaAuthorities UpdateDataAuthorities();
    // Before and after the client's deltas are applied, in their
    // transaction, on every path that applies them (UpdateData,
    // ApplyDeltas): what a service reads of the rows as they were stored,
    // and its checks of the rows as they now stand. Nothing by default.
    virtual void DoBeforeDeltasApplied(const QList<TDADelta *> &deltas);
    virtual void DoAfterDeltasApplied(const QList<TDADelta *> &deltas);

    // --- after a commit -----------------------------------------------------------
    // A change of the list of that logical name, to every session (the
    // caller's included).
    void AnnounceChanged(const QString &logicalName);
    // The deletion of the id from the list of that logical name.
    void AnnounceDeleted(const QString &logicalName, qint64 id);
    // Reloads the profile's server-side list of that logical name.
    void RefreshRegistry(const QString &logicalName);

    // --- the hooks, in this order -------------------------------------------------
    // Stamps every insert and update of every delta: MD_ the current time,
    // and CD_ too for an insert, when the delta has the field.
    virtual void DoBeforeProcessDeltaList(QList<TDADelta *> &deltas);
    virtual TqzServiceHelperClass GetServiceHelperClass() const;
    // Binds the call to the caller's session object (or raises the
    // session-not-found error), loads the session's permitted lists once,
    // and takes the profile's base-information manager and terminal list.
    virtual void DoActivate(const QUuid &clientId, TROSession &session, const TROBinMessage &message);
    // Records the session's user for the client connection, whose guard
    // triggers check his permits (TqzDeltaGuard::RecordClientUser).
    void ClientConnectionAcquired(TIBCConnection &connection) override;
    // The connection is the one of the profile the session object records.
    virtual void DoBeforeAcquireConnection(QString &connectionName);
    virtual void DoBeforeProcessDeltas(QList<TDADelta *> &deltas);
    // UpdateData begins a transaction only when none is open, and commits or
    // rolls back only the one it began.
    virtual void DoUpdateDataBeginTransaction(bool &doIt);
    virtual void DoUpdateDataCommitTransaction(bool &doIt);
    virtual void DoUpdateDataRollBackTransaction(bool &doIt);
    // Each business processor's stamp of its delta, just before applying it.
    virtual void DoBeforeProcessDelta(TDABusinessProcessor &processor, TDADelta &delta);
    // A dataset the inherited GetData reads for a client, its conditions
    // set: other users' private attachments are left out.
    virtual void DoBeforeGetDataset(TDADataset &dataset);

    void DoActivate(const TROCallContext &call) override;
    // A refusal of the profile with E_QZ_ERROR reaches the client as the
    // system's own refusal (EqzError), its message alone.
    void DoFailed(const std::exception &failure) override;
    void DoDeactivate() override;
    bool SharesDataChangesWith(const QUuid &session) const override;

private:
    static void stamp(TDADelta &delta);
    ROBinary readPrepared(TDADataset &dataset, const std::function<void(TDADataset &)> &prepare);
    // Applies copies of the deltas, kept in `applied`: a business processor
    // writes what it applied into its deltas, and an attempt that is
    // repeated must start from what the client sent.
    void applyCopies(const std::vector<std::unique_ptr<TDADelta>> &deltas, std::vector<TDADelta> &applied,
                     const TqzSaveOptions &options);
    // Applies the deltas in the open transaction between the checks and
    // the last writes of TqzDeltaGuard, which keeps to the client's rights
    // but for the tables of the authorities.
    void processGuarded(QList<TDADelta *> &deltas, const TqzDeltaAuthorities &authorities);

    std::unique_ptr<TqzServiceHelper> fServiceHelper;
    std::unique_ptr<TqzSessionCall> fSessionCall;
    TqzSrvBaseInfoManager *fBaseInfoManager = nullptr;
    TqzServerOnlinePosList *fPosList = nullptr;
    bool fLoaded = false;
    bool fUpdateDataBegan = false;
    // The guard of the deltas being applied, told of each before it is
    // written.
    TqzDeltaGuard *fActiveGuard = nullptr;
};
