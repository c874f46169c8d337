#pragma once
// The data-access service: the base of every service that serves a schema's
// datasets and commands to clients. It implements the fourteen operations of
// DataAbstractService (DataAbstract.rodl) on the service's schema, over the
// connection of the call, and offers the events a service hooks into:
// choosing the connection, stamping deltas before they are applied, and the
// transaction of UpdateData. What the operations do is in
// docs/dataaccess.md.
//
//     class TGoodsService : public TDataAbstractService, public IGoodsService { ... };
//     service->SetSchema(schema);                 // shared by the instances
//     service->SetConnectionManager(&connections);
//     service->SetAllowExecuteSQL(true);
//
// One instance serves one call at a time (TROService). The connection is
// acquired at its first use in a call and goes back to its pool when the
// call ends, rolled back if a transaction was left open.
//
// What a client writes itself (the statements of the SQL operations, the
// condition text of a GetData request) and what it reads of the schema
// (GetData) runs on the call's client connection: a pooled connection of
// the same definition as the restricted client user
// (TDAConnectionManager::AcquireClientConnection), a client's text checked
// by TDAClientStatement first. Everything else, schema commands, the
// deltas of UpdateData and the services' own reads, runs on the connection
// of the call.

#include "DABusinessProcessor.h"
#include "DADataStreamer.h"
#include "DADataset.h"
#include "DataAbstract_Intf.h"
#include "TROService.h"

#include <functional>
#include <memory>

class TDAConnectionManager;
class TIBCConnection;
class TIBCStatementWatch;

class TDataAbstractService : public TROService, public virtual IDataAbstractService
{
public:
    // The name of the one dataset of an SQLGetData answer.
    static inline const QString SQLDataName = QStringLiteral("SQLData");

    // For every service of the process: the time the statements a client
    // wrote may take in one call on the client connection, in ms, after
    // which the engine cancels them with StatementTimeLimitText (0: no
    // limit, the default); and the most bytes the data an answer carries
    // may take (TDADataStreamer::SetMaxSize; 0: no bound, the default).
    static int ClientStatementTimeLimit();
    static void SetClientStatementTimeLimit(int milliseconds);
    static qint64 MaxAnswerSize();
    static void SetMaxAnswerSize(qint64 bytes);
    // The changes (rows) that the deltas of one call may hold together
    // (ReadDeltas, UpdateData; TDADataStreamer::SetMaxChanges); 0, the
    // default: no bound.
    static qint64 MaxDeltaChanges();
    static void SetMaxDeltaChanges(qint64 changes);
    // With the limit in seconds.
    static inline const QString StatementTimeLimitText =
        QStringLiteral("语句执行超过%1秒的时限，已被服务器取消，请缩小查询范围后再试！");

    TDataAbstractService();
    ~TDataAbstractService() override;

    // The schema, shared by the instances of a service and never changed
    // while they serve. Setting it drops the business processors, which
    // belong to the schema.
    const TDASchema *Schema() const { return fSchema.get(); }
    void SetSchema(std::shared_ptr<const TDASchema> schema);
    TDAConnectionManager *ConnectionManager() const { return fConnectionManager; }
    void SetConnectionManager(TDAConnectionManager *manager) { fConnectionManager = manager; }
    // The definition connected to unless OnBeforeAcquireConnection names
    // another; empty: the manager's default.
    const QString &ConnectionName() const { return fConnectionName; }
    void SetConnectionName(const QString &name) { fConnectionName = name; }
    TDADataStreamer &DataStreamer() { return fStreamer; }

    // What clients may do beyond reading and updating schema datasets: run
    // SQL texts (SQLGetData, SQLExecuteCommand ...), add condition texts to
    // the datasets they read (TableRequestInfo.UserFilter), run the schema
    // commands marked ClientCallable. All off until the service switches
    // them on.
    bool AllowExecuteSQL() const { return fAllowExecuteSQL; }
    void SetAllowExecuteSQL(bool on) { fAllowExecuteSQL = on; }
    bool AllowWhereSQL() const { return fAllowWhereSQL; }
    void SetAllowWhereSQL(bool on) { fAllowWhereSQL = on; }
    bool AllowExecuteCommands() const { return fAllowExecuteCommands; }
    void SetAllowExecuteCommands(bool on) { fAllowExecuteCommands = on; }
    // A delta of a dataset that has no business processor of its own gets
    // one made for it (OnBusinessProcessorAutoCreated sees it); off: such a
    // delta is refused.
    bool AutoCreateBusinessProcessors() const { return fAutoCreateProcessors; }
    void SetAutoCreateBusinessProcessors(bool on) { fAutoCreateProcessors = on; }

    // The service's business processors, each bound to a schema dataset
    // and allowed the kinds of change given (TDAChangeKinds).
    TDABusinessProcessor &AddBusinessProcessor(const QString &referencedDataset,
                                               unsigned allowedChanges = AllowAllChanges);
    QList<TDABusinessProcessor *> BusinessProcessors() const;
    TDABusinessProcessor *FindBusinessProcessor(const QString &dataset) const;

    // The events. Each gets the service first.
    // The call is being activated; raising refuses it.
    std::function<void(TDataAbstractService &, const TROCallContext &)> OnActivate;
    // The name of the connection definition about to be acquired.
    std::function<void(TDataAbstractService &, QString &connectionName)> OnBeforeAcquireConnection;
    // Once for all the deltas UpdateData received, before any is applied.
    std::function<void(TDataAbstractService &, QList<TDADelta *> &deltas)> OnBeforeProcessDeltas;
    // Whether UpdateData begins, commits or rolls back the connection's
    // transaction (doIt is true on entry).
    std::function<void(TDataAbstractService &, bool &doIt)> OnUpdateDataBeginTransaction;
    std::function<void(TDataAbstractService &, bool &doIt)> OnUpdateDataCommitTransaction;
    std::function<void(TDataAbstractService &, bool &doIt)> OnUpdateDataRollBackTransaction;
    // A business processor was made for a delta.
    std::function<void(TDataAbstractService &, TDABusinessProcessor &)> OnBusinessProcessorAutoCreated;
    // GetData is about to read a dataset for a client, with the client's
    // conditions and parameter values set: the handler may add conditions
    // of its own (joined to the client's with AND), or raise to refuse.
    std::function<void(TDataAbstractService &, TDADataset &)> OnBeforeGetDataset;

    // The connection of the call: acquired at the first use, released when
    // the call ends (or by ReleaseConnection).
    TIBCConnection &Connection();
    bool HasConnection() const { return bool(fConnection); }
    // The call's client connection, for statements a client wrote: of the
    // same definition as Connection, as the client user, under the client
    // statement time limit; acquired at the first use, released with the
    // other.
    TIBCConnection &ClientConnection();
    // Releases both.
    void ReleaseConnection();

    // The deltas of a stream: those of the names given, in the order of the
    // names (a name the stream does not hold is passed by), or without names
    // every delta in stream order. A damaged stream raises before anything
    // is returned.
    static std::vector<std::unique_ptr<TDADelta>> ReadDeltas(const ROBinary &stream, const QStringList &names = {});

    // Applies deltas as UpdateData does: the before-process event, the
    // transaction events, each delta through its business processor in
    // order. A failure rolls back (when the event lets it) and raises. A
    // service may put its own transaction around it.
    virtual void ProcessDeltas(QList<TDADelta *> &deltas);

    // The fourteen operations.
    QString GetSchema(const QString &aFilter) override;
    ROBinary GetData(const StringArray *aTableNameArray, const TableRequestInfoArray *aTableRequestInfoArray) override;
    ROBinary UpdateData(const ROBinary &aDelta) override;
    qint32 ExecuteCommand(const QString &aCommandName, const DataParameterArray *aParameterArray) override;
    qint32 ExecuteCommandEx(const QString &aCommandName, const DataParameterArray *aInputParameters,
                            std::unique_ptr<DataParameterArray> &aOutputParameters) override;
    QString GetTableSchema(const StringArray *aTableNameArray) override;
    QString GetCommandSchema(const StringArray *aCommandNameArray) override;
    ROBinary SQLGetData(const QString &aSQLText, bool aIncludeSchema, qint32 aMaxRecords) override;
    ROBinary SQLGetDataEx(const QString &aSQLText, bool aIncludeSchema, qint32 aMaxRecords,
                          const QString &aDynamicWhereXML) override;
    qint32 SQLExecuteCommand(const QString &aSQLText) override;
    qint32 SQLExecuteCommandEx(const QString &aSQLText, const QString &aDynamicWhereXML) override;
    QString GetDatasetScripts(const QString &DatasetNames) override;
    void RegisterForDataChangeNotification(const QString &aTableName) override;
    void UnregisterForDataChangeNotification(const QString &aTableName) override;

protected:
    void DoActivate(const TROCallContext &call) override;
    // The call's client connection was just acquired, before anything runs
    // on it (a service tells the database whom it runs for); raising gives
    // the connection back and fails the call.
    virtual void ClientConnectionAcquired(TIBCConnection &connection);
    void DoDeactivate() override;
    // Whether another session that asked to hear of a dataset's changes
    // may hear of the changes this call applies; every session by default.
    // A server whose sessions work in different databases answers for its
    // own.
    virtual bool SharesDataChangesWith(const QUuid &session) const;

    const TDASchema &CheckedSchema() const;

private:
    QString connectionName();

    struct Processor
    {
        std::unique_ptr<TDABusinessProcessor> processor;
        unsigned allowed;
    };

    void notifyDataChange(const QList<TDADelta *> &deltas);

    std::shared_ptr<const TDASchema> fSchema;
    TDAConnectionManager *fConnectionManager = nullptr;
    QString fConnectionName;
    TDADataStreamer fStreamer;
    std::vector<Processor> fProcessors;
    std::shared_ptr<TIBCConnection> fConnection;
    std::shared_ptr<TIBCConnection> fClientConnection;
    std::unique_ptr<TIBCStatementWatch> fClientWatch;
    bool fAllowExecuteSQL = false;
    bool fAllowWhereSQL = false;
    bool fAllowExecuteCommands = false;
    bool fAutoCreateProcessors = false;
};

// Values between the remoting layer's variants (DataParameter.Value) and the
// data-access layer's form (DATypes.h): empty and null become null, dates
// and amounts their own types. A value a variant cannot carry raises.
namespace DAVariant {
QVariant FromRemote(const QVariant &value);
QVariant ToRemote(const QVariant &value);
} // namespace DAVariant
