#pragma once
// The base of every business service of the application server: a
// data-access service bound, call by call, to the caller's session object
// and profile. It works on a pooled connection of the caller's profile,
// stamps CD_ and MD_ on every change it applies, keeps UpdateData inside a
// transaction its caller opened, draws ids from GEN_QUILLMERE_ID, stores id
// lists for set-based SQL and creates and streams schema datasets through
// its service helper.
//
// A service derives from it and from its generated interface; its class
// factory (pooled or per call) makes it with its schema, business processors
// and permissions, and carries the framework's logged-in session check
// (InstallLoggedInSessionCheck). No operation runs without a session object:
// the activation fails with the remoting layer's session-not-found error.

#include "DataAbstractService.h"
#include "qzServiceIntf.h"

class TDAParam;
class TqzServerMessageBroker;
class TqzServerOnlinePosList;
class TqzServiceHelper;
class TqzSessionCall;
class TqzSrvBaseInfoManager;

// A class of service helper: makes a helper for a service.
using TqzServiceHelperClass = std::unique_ptr<TqzServiceHelper> (*)(TDataAbstractService &service);
template <class T>
std::unique_ptr<TqzServiceHelper> NewServiceHelper(TDataAbstractService &service)
{
    return std::make_unique<T>(service);
}

// What a service does with its connection, session and datasets; the
// base-information service uses a descendant (TqzBaseInfoQueryHelper).
class TqzServiceHelper : public IqzServiceHelper
{
public:
    explicit TqzServiceHelper(TDataAbstractService &service);
    ~TqzServiceHelper() override;

    TDataAbstractService &Service() const { return fService; }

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
    TDataAbstractService &fService;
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

    // One new id of GEN_QUILLMERE_ID.
    qint64 GetId();
    // Reserves count ids in one step and answers the last of them: the ids
    // from the answer - count + 1 to the answer are the caller's. A count
    // below 1 is refused.
    qint64 GetId(qint64 count);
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

    // The helper's NewDataSet, ExecSQL and WriteDataSets.
    std::unique_ptr<TDADataset> NewDataSet(const QString &datasetName);
    void ExecSQL(const QString &sql);
    void WriteDataSets(const QList<TDAAbstractDataset *> &datasets, QByteArray &stream);

protected:
    // The hooks, in this order.
    // Stamps every insert and update of every delta: MD_ the current time,
    // and CD_ too for an insert, when the delta has the field.
    virtual void DoBeforeProcessDeltaList(QList<TDADelta *> &deltas);
    virtual TqzServiceHelperClass GetServiceHelperClass() const;
    // Binds the call to the caller's session object (or raises the
    // session-not-found error), loads the session's permitted lists once,
    // and takes the profile's base-information manager and terminal list.
    virtual void DoActivate(const QUuid &clientId, TROSession &session, const TROBinMessage &message);
    // The connection is the one of the session's profile ("ConnectionName").
    virtual void DoBeforeAcquireConnection(QString &connectionName);
    virtual void DoBeforeProcessDeltas(QList<TDADelta *> &deltas);
    // UpdateData begins a transaction only when none is open, and commits or
    // rolls back only the one it began.
    virtual void DoUpdateDataBeginTransaction(bool &doIt);
    virtual void DoUpdateDataCommitTransaction(bool &doIt);
    virtual void DoUpdateDataRollBackTransaction(bool &doIt);
    // Each business processor's stamp of its delta, just before applying it.
    virtual void DoBeforeProcessDelta(TDABusinessProcessor &processor, TDADelta &delta);

    void DoActivate(const TROCallContext &call) override;
    void DoDeactivate() override;

private:
    static void stamp(TDADelta &delta);

    std::unique_ptr<TqzServiceHelper> fServiceHelper;
    std::unique_ptr<TqzSessionCall> fSessionCall;
    TqzSrvBaseInfoManager *fBaseInfoManager = nullptr;
    TqzServerOnlinePosList *fPosList = nullptr;
    bool fLoaded = false;
    bool fUpdateDataBegan = false;
};
