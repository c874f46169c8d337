#include "qzSuperService.h"

#include "DAConnectionManager.h"
#include "DADataDictionary.h"
#include "DAError.h"
#include "IBCConnection.h"
#include "IBCError.h"
#include "IBCQuery.h"
#include "IBCTransaction.h"
#include "qzClientErrors.h"
#include "qzClientLimits.h"
#include "qzDeltaGuard.h"
#include "qzExceptions.h"
#include "qzGuardedActions.h"
#include "qzNewId.h"
#include "qzServerFramework.h"
#include "qzServerMessageBroker.h"
#include "qzServerOnlinePos.h"
#include "qzSessions.h"
#include "qzSrvBaseInfoObjects.h"

#include <QtCore/QMutex>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringTokenizer>
#include <QtCore/QThread>

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <typeinfo>

namespace {

const QString kMD = QStringLiteral("MD_");
const QString kCD = QStringLiteral("CD_");

// The first parameter of the names, tried in their order.
TDAParam *findParam(TDADataset &dataset, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (TDAParam *p = dataset.FindParam(QLatin1String(name)))
            return p;
    }
    return nullptr;
}

// The items of an id list text, blanks around them and empty ones left out;
// an item may stand between two "~" ("~12~;~15~", the form id lists travel
// in). Each must be an id (as the database's own reader of id lists
// demands): the list is stored as ASCII text.
QStringList idItems(const QString &idText)
{
    static const QRegularExpression id(QStringLiteral("^-?[0-9]{1,19}$"));
    QStringList items;
    for (const QStringView item : QStringTokenizer(idText, u';')) {
        QString trimmed = item.trimmed().toString();
        if (trimmed.size() >= 2 && trimmed.startsWith(u'~') && trimmed.endsWith(u'~'))
            trimmed = trimmed.mid(1, trimmed.size() - 2).trimmed();
        if (trimmed.isEmpty())
            continue;
        if (!id.match(trimmed).hasMatch())
            throw EqzError(QStringLiteral("id 列表中有无效的 id：") + trimmed.left(40));
        qzClientLimits::RequireAtMost(items.size() + 1, qzClientLimits::MaxListedIds,
                                      QStringLiteral("一次最多只能处理%1个编号！"));
        items << trimmed;
    }
    return items;
}

// The ids joined by ";" into chunks, each handed to write as soon as it
// holds limit characters or more, and the rest at the end; with wrap each id
// stands between two "~".
template <class Write>
void writeChunks(const QStringList &ids, int limit, bool wrap, Write write)
{
    QString chunk;
    for (const QString &id : ids) {
        if (!chunk.isEmpty())
            chunk += u';';
        chunk += wrap ? u'~' + id + u'~' : id;
        if (chunk.size() >= limit) {
            write(chunk);
            chunk.clear();
        }
    }
    if (!chunk.isEmpty())
        write(chunk);
}

// The engine's answers that mean "another transaction changed or holds the
// row": the first code of "deadlock / update conflicts with concurrent
// update", a lock conflict, an update conflict on its own.
constexpr long kDeadlock = 335544336;      // isc_deadlock
constexpr long kLockConflict = 335544345;  // isc_lock_conflict
constexpr long kUpdateConflict = 335544451; // isc_update_conflict

bool isUpdateConflict(const std::exception &e)
{
    const auto *engine = dynamic_cast<const EIBCError *>(&e);
    if (!engine)
        return false;
    const long code = engine->GdsCode();
    return code == kDeadlock || code == kLockConflict || code == kUpdateConflict;
}

// The turns of saves that rewrite rows every save of their kind shares: one
// mutex per profile and kind, made at its first use and kept.
QMutex &turnOf(const QString &profile, const QString &kind)
{
    static QMutex lock;
    static std::map<QString, std::unique_ptr<QMutex>> turns;
    QMutexLocker locker(&lock);
    std::unique_ptr<QMutex> &turn = turns[profile.toUpper() + u'\n' + kind.toUpper()];
    if (!turn)
        turn = std::make_unique<QMutex>();
    return *turn;
}

} // namespace

// --- TqzServiceHelper ------------------------------------------------------------

TqzServiceHelper::TqzServiceHelper(TqzSuperService &service) : fService(service) {}

TqzServiceHelper::~TqzServiceHelper() = default;

TIBCConnection &TqzServiceHelper::GetConnection()
{
    return fService.Connection();
}

TqzSessionObject *TqzServiceHelper::GetSessionObject()
{
    return fService.SessionObject();
}

TDAConnectionManager *TqzServiceHelper::GetConnectionManager()
{
    return fService.Schema() ? fService.ConnectionManager() : nullptr;
}

std::unique_ptr<TDADataset> TqzServiceHelper::NewDataSet(const QString &datasetName)
{
    return fService.NewDataSet(datasetName);
}

std::unique_ptr<TDADataset> TqzServiceHelper::NewDataset(TIBCConnection &connection, const QString &datasetName)
{
    return fService.NewDataSet(connection, datasetName);
}

std::unique_ptr<TDADataset> TqzServiceHelper::NewSQLDataset(const QString &sql, const QString &datasetName)
{
    return NewSQLDataSet(GetConnection(), sql, datasetName);
}

std::unique_ptr<TDADataset> TqzServiceHelper::NewSQLDataSet(TIBCConnection &connection, const QString &sql,
                                                            const QString &datasetName)
{
    return std::make_unique<TDADataset>(connection, sql, datasetName);
}

std::unique_ptr<TIBCConnection> TqzServiceHelper::NewConnection(const QString &connectionName)
{
    TDAConnectionManager *manager = GetConnectionManager();
    if (!manager)
        throw EDAException(QStringLiteral("The service has no connection manager"));
    return manager->NewConnection(connectionName);
}

void TqzServiceHelper::ExecSQL(const QString &sql)
{
    fService.ExecSQL(sql);
}

void TqzServiceHelper::WriteDataSets(const QList<TDAAbstractDataset *> &datasets, QByteArray &stream)
{
    fService.WriteDataSets(datasets, stream);
}

// --- TqzSuperService -------------------------------------------------------------

TqzSuperService::TqzSuperService()
{
    // A delta of any dataset of the schema is applied by its own business
    // processor or by one made for it, which gets the stamping too.
    SetAutoCreateBusinessProcessors(true);
}

TqzSuperService::~TqzSuperService() = default;

void TqzSuperService::Loaded()
{
    OnActivate = [](TDataAbstractService &self, const TROCallContext &call) {
        static_cast<TqzSuperService &>(self).DoActivate(call.ClientID, *call.Session, *call.Request);
    };
    OnBeforeAcquireConnection = [](TDataAbstractService &self, QString &name) {
        static_cast<TqzSuperService &>(self).DoBeforeAcquireConnection(name);
    };
    OnBeforeProcessDeltas = [](TDataAbstractService &self, QList<TDADelta *> &deltas) {
        static_cast<TqzSuperService &>(self).DoBeforeProcessDeltas(deltas);
    };
    OnUpdateDataBeginTransaction = [](TDataAbstractService &self, bool &doIt) {
        static_cast<TqzSuperService &>(self).DoUpdateDataBeginTransaction(doIt);
    };
    OnUpdateDataCommitTransaction = [](TDataAbstractService &self, bool &doIt) {
        static_cast<TqzSuperService &>(self).DoUpdateDataCommitTransaction(doIt);
    };
    OnUpdateDataRollBackTransaction = [](TDataAbstractService &self, bool &doIt) {
        static_cast<TqzSuperService &>(self).DoUpdateDataRollBackTransaction(doIt);
    };
    const auto stampBefore = [this](TDABusinessProcessor &processor, TDADelta &delta) {
        DoBeforeProcessDelta(processor, delta);
    };
    for (TDABusinessProcessor *processor : BusinessProcessors())
        processor->SetBeforeProcessDelta(stampBefore);
    OnBusinessProcessorAutoCreated = [stampBefore](TDataAbstractService &, TDABusinessProcessor &processor) {
        processor.SetBeforeProcessDelta(stampBefore);
    };
    OnBeforeGetDataset = [](TDataAbstractService &self, TDADataset &dataset) {
        static_cast<TqzSuperService &>(self).DoBeforeGetDataset(dataset);
    };
    if (Schema() && ServerFramework().ConnectionManager())
        SetConnectionManager(ServerFramework().ConnectionManager());
    fLoaded = true;
}

TqzSessionObject *TqzSuperService::SessionObject() const
{
    return fSessionCall ? &fSessionCall->SessionObject() : nullptr;
}

TqzServiceHelper &TqzSuperService::ServiceHelper()
{
    if (!fServiceHelper)
        fServiceHelper = GetServiceHelperClass()(*this);
    return *fServiceHelper;
}

QString TqzSuperService::GetServiceName() const
{
    const char *mangled = typeid(*this).name();
    int status = 0;
    char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    name = name.mid(name.lastIndexOf(u':') + 1);
    return name.startsWith(u'T') ? name.mid(1) : name;
}

TqzServiceHelperClass TqzSuperService::GetServiceHelperClass() const
{
    return &NewServiceHelper<TqzServiceHelper>;
}

// --- the call ------------------------------------------------------------------

void TqzSuperService::DoActivate(const TROCallContext &call)
{
    if (!fLoaded)
        Loaded();
    try {
        TDataAbstractService::DoActivate(call);
    } catch (...) {
        // A refused activation is not deactivated: the call's hold on its
        // session and its connection end here.
        DoDeactivate();
        throw;
    }
}

void TqzSuperService::DoActivate(const QUuid &, TROSession &, const TROBinMessage &)
{
    // Every business operation needs a logged-in session: a call without a
    // session object fails here, before any database work.
    fSessionCall = SessionObjectList().BeginCall(Call());
    // The profile and the user are those of the login the session object
    // records, fixed when the login succeeded: nothing a client sends later
    // (a login that fails, under any id) moves the call to another profile.
    // The profile first: a session of a profile that is not listed hears so
    // ("账套%s不存在！") rather than that its database cannot be reached.
    const QString profile = fSessionCall->SessionObject().ConnectionName();
    fBaseInfoManager = &ServerBaseInfoManager(profile);
    fPosList = &PosList(profile);
    // On this call's own connection: another call of the session may run
    // beside it on another.
    TqzSessionObject &object = fSessionCall->SessionObject();
    if (!object.IsLoaded())
        object.Load(Connection());
}

QString TqzSuperService::ClientErrorText(const std::exception &failure)
{
    return qzClientErrors::ClientErrorText(failure);
}

// The profile's refusals with E_QZ_ERROR, written for the user, reach the
// client as the system's own refusals; the TCP server's text of the
// client's (qzClientErrors) covers every other failure.
void TqzSuperService::DoFailed(const std::exception &failure)
{
    const auto *engine = dynamic_cast<const EIBCError *>(&failure);
    if (!engine)
        return;
    QString name;
    const QString text = qzClientErrors::ProfileRefusal(*engine, &name);
    if (name == QLatin1String("E_QZ_ERROR"))
        throw EqzError(text, failure);
}

void TqzSuperService::DoDeactivate()
{
    fSessionCall.reset();
    fBaseInfoManager = nullptr;
    fPosList = nullptr;
    TDataAbstractService::DoDeactivate();
}

void TqzSuperService::DoBeforeAcquireConnection(QString &connectionName)
{
    if (fSessionCall)
        connectionName = fSessionCall->SessionObject().ConnectionName();
}

// Changes of one profile's data are heard only in sessions of that profile.
bool TqzSuperService::SharesDataChangesWith(const QUuid &session) const
{
    const std::shared_ptr<TqzSessionObject> other = SessionObjectList().GetSessionObject(session);
    return fSessionCall && other
        && other->ConnectionName().compare(fSessionCall->SessionObject().ConnectionName(), Qt::CaseInsensitive) == 0;
}

// --- deltas and transactions -------------------------------------------------------

void TqzSuperService::stamp(TDADelta &delta)
{
    const bool md = delta.HasField(kMD), cd = delta.HasField(kCD);
    if (!md && !cd)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < delta.Count(); ++i) {
        const TDAChangeType type = delta.Change(i).ChangeType;
        if (type == TDAChangeType::Delete)
            continue;
        if (md)
            delta.SetNewValue(i, kMD, now);
        if (cd && type == TDAChangeType::Insert)
            delta.SetNewValue(i, kCD, now);
    }
}

void TqzSuperService::DoBeforeProcessDeltaList(QList<TDADelta *> &deltas)
{
    for (TDADelta *delta : deltas)
        stamp(*delta);
}

void TqzSuperService::DoBeforeProcessDeltas(QList<TDADelta *> &deltas)
{
    DoBeforeProcessDeltaList(deltas);
}

void TqzSuperService::DoBeforeProcessDelta(TDABusinessProcessor &, TDADelta &delta)
{
    stamp(delta);
    if (fActiveGuard)
        fActiveGuard->Applying(delta);
}

void TqzSuperService::RegisterForDataChangeNotification(const QString &aTableName)
{
    // The applied deltas carry the files themselves, private ones included.
    const TDASchemaDataTable *definition = CheckedSchema().FindDataset(aTableName);
    if (definition && definition->TargetTable.trimmed().compare(QLatin1String("ATTACHMENT"), Qt::CaseInsensitive) == 0)
        throw EqzError(QStringLiteral("附件的变化不通知客户端！"));
    TDataAbstractService::RegisterForDataChangeNotification(aTableName);
}

void TqzSuperService::DoBeforeGetDataset(TDADataset &dataset)
{
    // A file attached to a bill and not shown to all is its owner's (and
    // the administrator's): the inherited GetData reads no other user's.
    if (dataset.Definition().TargetTable.trimmed().compare(QLatin1String("ATTACHMENT"), Qt::CaseInsensitive) != 0)
        return;
    const qint64 user = SessionUserId();
    if (user == TqzDeltaGuard::Administrator)
        return;
    dataset.Where()
        .OpenBracket()
        .AddCondition(QStringLiteral("TOALL"), TDAWhereOperator::Equal, 1)
        .AddCondition(QStringLiteral("FILEOWNER"), TDAWhereOperator::Equal, user, TDAWhereJoin::Or)
        .CloseBracket();
}

void TqzSuperService::DoUpdateDataBeginTransaction(bool &doIt)
{
    doIt = !Connection().InTransaction();
    fUpdateDataBegan = doIt;
}

void TqzSuperService::DoUpdateDataCommitTransaction(bool &doIt)
{
    doIt = fUpdateDataBegan && Connection().InTransaction();
}

void TqzSuperService::DoUpdateDataRollBackTransaction(bool &doIt)
{
    doIt = fUpdateDataBegan && Connection().InTransaction();
}

// --- ids -------------------------------------------------------------------------

qint64 TqzSuperService::GenSessionId()
{
    return TqzSessionObject::GenSessionId(Connection());
}

qint64 TqzSuperService::GetId()
{
    return qzNewId(Connection());
}

qint64 TqzSuperService::GetId(qint64 count)
{
    return qzNewId(Connection(), count);
}

qint64 TqzSuperService::IssueId(qint64 count)
{
    const qint64 last = GetId(count);
    if (TqzSessionObject *session = SessionObject())
        session->IssuedIds().Add(last - count + 1, last);
    return last;
}

qint64 TqzSuperService::InsertIdList(const QString &idText)
{
    const qint64 listId = GetId();
    if (idText.isEmpty())
        return listId;
    TIBCConnection &connection = Connection();
    TIBCQuery insert(connection);
    // The list text goes as the bytes of the ASCII column: a text parameter
    // of a UTF8 connection holds at most 8191 characters, a chunk up to
    // 15000 and one id more.
    insert.SetSQL(QStringLiteral(" INSERT INTO SELECTEDIDS(SESSIONID, IDTEXT)  VALUES (:SESSIONID,"
                                 "CAST(:IDTEXT AS VARCHAR(32000) CHARACTER SET OCTETS))"));
    // A transaction the caller opened stays the caller's: it commits the
    // rows with the rest of its work, or rolls them back with it.
    TIBCTransactionGuard transaction(connection);
    writeChunks(idItems(idText), IdListChunk, true, [&](const QString &chunk) {
        insert.ParamByName(QStringLiteral("SESSIONID")).SetAsLargeInt(listId);
        insert.ParamByName(QStringLiteral("IDTEXT")).SetAsBlob(chunk.toUtf8());
        insert.ExecSQL();
    });
    transaction.Commit();
    return listId;
}

qint64 TqzSuperService::BatchInsertSelectIds(const QString &idText)
{
    const qint64 listId = GetId();
    TIBCConnection &connection = Connection();
    TIBCQuery proc(connection);
    proc.SetSQL(QStringLiteral("EXECUTE PROCEDURE P_INSERTTMPGOODSIDS(:ASESSIONID, :AIDTEXT)"));
    if (!connection.InTransaction())
        connection.StartTransaction();
    writeChunks(idItems(idText), BatchIdChunk, false, [&](const QString &chunk) {
        proc.ParamByName(QStringLiteral("ASESSIONID")).SetAsLargeInt(listId);
        proc.ParamByName(QStringLiteral("AIDTEXT")).SetAsString(chunk);
        proc.ExecSQL();
    });
    return listId;
}

void TqzSuperService::DeleteSeletedIds(qint64 listId)
{
    TIBCConnection &connection = Connection();
    TIBCTransactionGuard transaction(connection);
    TIBCQuery del(connection);
    del.SetSQL(QStringLiteral("DELETE FROM TMPGOODSIDS WHERE SESSIONID = :SESSIONID"));
    del.ParamByName(QStringLiteral("SESSIONID")).SetAsLargeInt(listId);
    del.ExecSQL();
    transaction.Commit();
}

TDAParam *TqzSuperService::FindSessionIdParam(TDADataset &dataset)
{
    return findParam(dataset, {"SESSION_ID", "SESSIONID", "ASESSION_ID", "ASESSIONID"});
}

TDAParam *TqzSuperService::FindShopIdParam(TDADataset &dataset)
{
    return findParam(dataset, {"ASHOPID", "SHOPID", "SHOP_ID", "ASHOP_ID"});
}

std::unique_ptr<TDADataTable> TqzSuperService::CreateCDS(TDAAbstractDataset &dataset)
{
    auto table = std::make_unique<TDADataTable>(dataset.LogicalName());
    table->LoadFromDataset(dataset);
    return table;
}

TqzServerMessageBroker &TqzSuperService::MessageBroker()
{
    return ServerMessageBroker();
}

void TqzSuperService::LogIt(const QString &text)
{
    ::LogIt(text);
}

// --- datasets ------------------------------------------------------------------------

std::unique_ptr<TDADataset> TqzSuperService::NewDataSet(const QString &datasetName)
{
    return NewDataSet(Connection(), datasetName);
}

std::unique_ptr<TDADataset> TqzSuperService::NewDataSet(TIBCConnection &connection, const QString &datasetName)
{
    return std::make_unique<TDADataset>(connection, CheckedSchema().DatasetByName(datasetName));
}

std::unique_ptr<TDADataset> TqzSuperService::NewClientDataSet(const QString &datasetName)
{
    return NewDataSet(ClientConnection(), datasetName);
}

void TqzSuperService::ExecSQL(const QString &sql)
{
    TIBCQuery query(Connection());
    query.SetSQL(sql);
    query.ExecSQL();
}

void TqzSuperService::WriteDataSets(const QList<TDAAbstractDataset *> &datasets, QByteArray &stream)
{
    TDADataStreamer &streamer = DataStreamer();
    streamer.Initialize(stream, TDAStreamerInitialization::WriteAccess);
    try {
        for (TDAAbstractDataset *dataset : datasets)
            streamer.WriteDataset(*dataset);
    } catch (...) {
        streamer.Finalize();
        throw;
    }
    streamer.Finalize();
}

std::shared_ptr<const TDASchema> TqzSuperService::LoadSchema(const QString &file, const TDADataDictionary &dictionary)
{
    auto schema = std::make_shared<TDASchema>();
    schema->LoadFromFile(file, &dictionary);
    return schema;
}

ROBinary TqzSuperService::ReadDataSet(const QString &datasetName, const std::function<void(TDADataset &)> &prepare)
{
    return readPrepared(*NewDataSet(datasetName), prepare);
}

ROBinary TqzSuperService::ReadClientDataSet(const QString &datasetName,
                                           const std::function<void(TDADataset &)> &prepare)
{
    return readPrepared(*NewClientDataSet(datasetName), prepare);
}

ROBinary TqzSuperService::readPrepared(TDADataset &dataset, const std::function<void(TDADataset &)> &prepare)
{
    if (prepare)
        prepare(dataset);
    return StreamDataSets({&dataset});
}

ROBinary TqzSuperService::StreamDataSets(const QList<TDAAbstractDataset *> &datasets)
{
    QByteArray stream;
    WriteDataSets(datasets, stream);
    return ROBinary(stream);
}

QString TqzSuperService::CheckedTableName(const QString &tableName) const
{
    // The name goes into the service's own statements, so it must name a
    // table the service works on: the target of one of its datasets.
    const QString name = tableName.trimmed();
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    if (plain.match(name).hasMatch()) {
        const TDASchema &schema = CheckedSchema();
        for (int i = 0; i < schema.DatasetCount(); ++i) {
            const QString &target = schema.Dataset(i).TargetTable;
            if (target.compare(name, Qt::CaseInsensitive) == 0)
                return target.toUpper();
        }
    }
    throw EqzError(QStringLiteral("基础资料表“%1”不存在！").arg(tableName));
}

void TqzSuperService::RequirePermit(const TqzGuardedAction &action)
{
    RequireActionPermit(Connection(), SessionUserId(), action);
}

void TqzSuperService::ClientConnectionAcquired(TIBCConnection &connection)
{
    TqzDeltaGuard::RecordClientUser(Connection(), connection, SessionUserId());
}

qint32 TqzSuperService::SQLExecuteCommandEx(const QString &aSQLText, const QString &aDynamicWhereXML)
{
    // The one way a client's own statement writes: the rows it inserts
    // take ids issued to the session as a delta's do, which the guard
    // triggers read from the record shown to the client connection.
    if (AllowExecuteSQL() && SessionObject())
        SessionObject()->IssuedIds().RecordFor(Connection(), ClientConnection());
    return TDataAbstractService::SQLExecuteCommandEx(aSQLText, aDynamicWhereXML);
}

qint64 TqzSuperService::SessionUserId() const
{
    return SessionObject() ? SessionObject()->UserId() : -1;
}

TqzDeltaAuthorities TqzSuperService::UpdateDataAuthorities()
{
    return {};
}

// --- transactions and saving ----------------------------------------------------------

void TqzSuperService::RunInTransaction(const std::function<void()> &work, const QString &errorPrefix)
{
    TIBCConnection &connection = Connection();
    for (int attempt = 1;; ++attempt) {
        bool own = false;
        try {
            TIBCTransactionGuard transaction(connection);
            own = transaction.Owner();
            work();
            transaction.Commit();
            return;
        } catch (const std::exception &e) {
            // The guard has rolled back what it began. A conflict with
            // another transaction passes once that one has ended: the whole
            // work is repeated, after a pause of a random length, so that
            // callers that met on one row do not meet again at once. Inside
            // a transaction of its caller nothing can be repeated.
            if (own && attempt < TransactionAttempts && isUpdateConflict(e)) {
                QThread::msleep(QRandomGenerator::global()->bounded(5u, 20u * unsigned(attempt) + 6u));
                continue;
            }
            if (errorPrefix.isEmpty())
                throw;
            throw EqzError(errorPrefix + ClientErrorText(e), e);
        }
    }
}

void TqzSuperService::applyCopies(const std::vector<std::unique_ptr<TDADelta>> &deltas,
                                  std::vector<TDADelta> &applied, const TqzSaveOptions &options)
{
    applied.clear();
    applied.reserve(deltas.size());
    QList<TDADelta *> list;
    for (const std::unique_ptr<TDADelta> &delta : deltas) {
        applied.push_back(*delta);
        list << &applied.back();
    }
    if (options.prepare)
        options.prepare(list);
    if (!list.isEmpty())
        processGuarded(list, options.authorities);
}

void TqzSuperService::processGuarded(QList<TDADelta *> &deltas, const TqzDeltaAuthorities &authorities)
{
    // What a client sends is written with the client's rights, whichever
    // operation carries it, but for the tables the operation answers for
    // itself (qzDeltaGuard.h).
    DoBeforeDeltasApplied(deltas);
    TDAConnectionManager *manager = ConnectionManager();
    TqzDeltaGuard guard(Connection(), CheckedSchema(), SessionUserId(),
                        manager ? manager->ClientUserName() : TDAConnectionManager::DefaultClientUserName,
                        SessionObject() ? &SessionObject()->IssuedIds() : nullptr, authorities);
    guard.Check(deltas);
    fActiveGuard = &guard;
    try {
        TDataAbstractService::ProcessDeltas(deltas);
    } catch (...) {
        fActiveGuard = nullptr;
        guard.Abandon();
        throw;
    }
    fActiveGuard = nullptr;
    guard.Finish(deltas);
    DoAfterDeltasApplied(deltas);
}

void TqzSuperService::DoBeforeDeltasApplied(const QList<TDADelta *> &) {}

void TqzSuperService::DoAfterDeltasApplied(const QList<TDADelta *> &) {}

bool TqzSuperService::ApplyDeltas(const ROBinary &stream, const QStringList &order, const TqzSaveOptions &options)
{
    // Everything is read before anything is written: a damaged stream
    // changes nothing.
    const std::vector<std::unique_ptr<TDADelta>> deltas = ReadDeltas(stream, order);
    {
        // The turn is taken before the transaction begins, so that a save
        // waiting for it holds no row another one may need.
        std::optional<QMutexLocker<QMutex>> turn;
        if (!options.turn.isEmpty() && fSessionCall && !Connection().InTransaction())
            turn.emplace(&turnOf(fSessionCall->SessionObject().ConnectionName(), options.turn));
        std::vector<TDADelta> applied;
        RunInTransaction(
            [&] {
                if (options.first)
                    options.first();
                applyCopies(deltas, applied, options);
                if (options.then)
                    options.then();
            },
            options.errorPrefix);
    }
    for (const QString &name : options.announce)
        AnnounceChanged(name);
    return !deltas.empty();
}

void TqzSuperService::ProcessDeltas(QList<TDADelta *> &deltas)
{
    // Inside a transaction of the caller's the caller decides; otherwise
    // the deltas get a transaction of their own, repeated on a conflict,
    // and hold what was applied at the end.
    const TqzSaveOptions options{.authorities = UpdateDataAuthorities()};
    if (Connection().InTransaction()) {
        processGuarded(deltas, options.authorities);
        return;
    }
    std::vector<std::unique_ptr<TDADelta>> sent;
    for (TDADelta *delta : deltas)
        sent.push_back(std::make_unique<TDADelta>(*delta));
    std::vector<TDADelta> applied;
    RunInTransaction([&] { applyCopies(sent, applied, options); });
    for (qsizetype i = 0; i < deltas.size(); ++i)
        *deltas[i] = std::move(applied[size_t(i)]);
}

// --- after a commit -------------------------------------------------------------------

void TqzSuperService::AnnounceChanged(const QString &logicalName)
{
    MessageBroker().NotifyBaseInfoChangedByLogicalName(ClientID(), logicalName);
}

void TqzSuperService::AnnounceDeleted(const QString &logicalName, qint64 id)
{
    MessageBroker().NotifyBaseInfoDeleted(ClientID(), logicalName, id);
}

void TqzSuperService::RefreshRegistry(const QString &logicalName)
{
    if (BaseInfoManager())
        BaseInfoManager()->RefreshBaseInfoByLogicalName(logicalName);
}
