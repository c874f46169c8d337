#include "qzSuperService.h"

#include "DAConnectionManager.h"
#include "DAError.h"
#include "IBCConnection.h"
#include "IBCQuery.h"
#include "qzExceptions.h"
#include "qzServerFramework.h"
#include "qzServerMessageBroker.h"
#include "qzServerOnlinePos.h"
#include "qzSessions.h"
#include "qzSrvBaseInfoObjects.h"

#include <QtCore/QRegularExpression>

#include <cxxabi.h>

#include <cstdlib>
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
    for (const QString &item : idText.split(u';')) {
        QString trimmed = item.trimmed();
        if (trimmed.size() >= 2 && trimmed.startsWith(u'~') && trimmed.endsWith(u'~'))
            trimmed = trimmed.mid(1, trimmed.size() - 2).trimmed();
        if (trimmed.isEmpty())
            continue;
        if (!id.match(trimmed).hasMatch())
            throw EqzError(QStringLiteral("id 列表中有无效的 id：") + trimmed.left(40));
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

// Runs the work in the caller's transaction when one is open (and leaves it
// to the caller), otherwise in one of its own that is committed, or rolled
// back when the work fails.
template <class Work>
void inTransaction(TIBCConnection &connection, Work work)
{
    const bool own = !connection.InTransaction();
    if (own)
        connection.StartTransaction();
    try {
        work();
        if (own)
            connection.Commit();
    } catch (...) {
        if (own && connection.InTransaction())
            connection.Rollback();
        throw;
    }
}

} // namespace

// --- TqzServiceHelper ------------------------------------------------------------

TqzServiceHelper::TqzServiceHelper(TDataAbstractService &service) : fService(service) {}

TqzServiceHelper::~TqzServiceHelper() = default;

TIBCConnection &TqzServiceHelper::GetConnection()
{
    return fService.Connection();
}

TqzSessionObject *TqzServiceHelper::GetSessionObject()
{
    const auto *service = dynamic_cast<const TqzSuperService *>(&fService);
    return service ? service->SessionObject() : nullptr;
}

TDAConnectionManager *TqzServiceHelper::GetConnectionManager()
{
    return fService.Schema() ? fService.ConnectionManager() : nullptr;
}

std::unique_ptr<TDADataset> TqzServiceHelper::NewDataSet(const QString &datasetName)
{
    return NewDataset(GetConnection(), datasetName);
}

std::unique_ptr<TDADataset> TqzServiceHelper::NewDataset(TIBCConnection &connection, const QString &datasetName)
{
    if (!fService.Schema())
        throw EDAException(QStringLiteral("The service has no schema"));
    return std::make_unique<TDADataset>(connection, fService.Schema()->DatasetByName(datasetName));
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
    TIBCQuery query(GetConnection());
    query.SetSQL(sql);
    query.ExecSQL();
}

void TqzServiceHelper::WriteDataSets(const QList<TDAAbstractDataset *> &datasets, QByteArray &stream)
{
    TDADataStreamer &streamer = fService.DataStreamer();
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

void TqzSuperService::DoActivate(const QUuid &, TROSession &session, const TROBinMessage &)
{
    // Every business operation needs a logged-in session: a call without a
    // session object fails here, before any database work.
    fSessionCall = SessionObjectList().BeginCall(Call(), this, [this]() -> TIBCConnection & { return Connection(); });
    // The profile first: a session of a profile that is not listed hears so
    // ("账套%s不存在！") rather than that its database cannot be reached.
    const QString profile = session.Value(u"ConnectionName").toString();
    fBaseInfoManager = &ServerBaseInfoManager(profile);
    fPosList = &PosList(profile);
    TqzSessionObject &object = fSessionCall->SessionObject();
    if (!object.IsLoaded())
        object.Load();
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
    if (InCall())
        connectionName = Session().Value(u"ConnectionName").toString();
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

qint64 TqzSuperService::GetId()
{
    TIBCQuery query(Connection());
    query.SetSQL(QStringLiteral("select gen_id(gen_quillmere_id, 1) from rdb$database"));
    query.Open();
    return query.Field(0).AsLargeInt();
}

qint64 TqzSuperService::GetId(qint64 count)
{
    // A step of 0 or below would hand out no id, or move the generator back
    // so that ids already given out would come again.
    if (count < 1)
        throw EqzError(QStringLiteral("申请的 id 个数 %1 无效，至少为 1！").arg(count));
    TIBCQuery query(Connection());
    query.SetSQL(QStringLiteral("select gen_id(gen_quillmere_id, ") + QString::number(count)
                 + QStringLiteral(") from rdb$database"));
    query.Open();
    return query.Field(0).AsLargeInt();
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
    inTransaction(connection, [&] {
        writeChunks(idItems(idText), IdListChunk, true, [&](const QString &chunk) {
            insert.ParamByName(QStringLiteral("SESSIONID")).SetAsLargeInt(listId);
            insert.ParamByName(QStringLiteral("IDTEXT")).SetAsBlob(chunk.toUtf8());
            insert.ExecSQL();
        });
    });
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
    inTransaction(connection, [&] {
        TIBCQuery del(connection);
        del.SetSQL(QStringLiteral("DELETE FROM TMPGOODSIDS WHERE SESSIONID = :SESSIONID"));
        del.ParamByName(QStringLiteral("SESSIONID")).SetAsLargeInt(listId);
        del.ExecSQL();
    });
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

// --- by the helper -------------------------------------------------------------------

std::unique_ptr<TDADataset> TqzSuperService::NewDataSet(const QString &datasetName)
{
    return ServiceHelper().NewDataSet(datasetName);
}

void TqzSuperService::ExecSQL(const QString &sql)
{
    ServiceHelper().ExecSQL(sql);
}

void TqzSuperService::WriteDataSets(const QList<TDAAbstractDataset *> &datasets, QByteArray &stream)
{
    ServiceHelper().WriteDataSets(datasets, stream);
}
