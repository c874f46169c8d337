/*
 * Answers a remote client's requests against a schema: describes datasets and commands as XML,
 * streams rows, applies deltas, runs commands and SQL texts, and tells other sessions of changes.
 * Two connections are acquired when first needed and kept until released at the start or end of a
 * call: one for deltas, commands and descriptions, and a client one, under a time watch, for rows
 * and SQL texts. An update passes from ReadDeltas through ProcessDeltas, which finds a business
 * processor for each delta and applies them, to answerOf and notifyDataChange. SetSchema has to
 * come before processors are added.
 */
#include "DataAbstractService.h"

#include "DAClientStatement.h"
#include "DACommand.h"
#include "DAConnectionManager.h"
#include "DAError.h"
#include "DAFirebird_p.h"
#include "DASqlText_p.h"
#include "IBCConnection.h"
#include "IBCQuery.h"
#include "IBCStatementWatch.h"
#include "TROInMemoryEventRepository.h"

#include <QtCore/QXmlStreamWriter>

#include <atomic>

namespace {

// The session value that lists the datasets whose changes a client asked to
// hear of (upper-case names).
const QString kNotificationValue = QStringLiteral("DataChangeNotification");

[[noreturn]] void refuse(const QString &text)
{
    throw EDAException(text);
}

// A field a client named that the dataset does not have.
[[noreturn]] void refuseNoField(const QString &dataset, const QString &field)
{
    throw EDARequestRefused(EDARequestRefused::Reason::NoSuchField, {dataset, field},
                            QStringLiteral("Dataset '%1' has no field %2").arg(dataset, field));
}

// What the service's settings keep from clients.
[[noreturn]] void refuseForClients(EDAServiceRefusal::Kind kind)
{
    // ConditionTexts leaves the switch and reaches the last throw, which also serves a value
    // outside the enumeration, so the function keeps its promise not to return.
    switch (kind) {
    case EDAServiceRefusal::Kind::SqlTexts:
        throw EDAServiceRefusal(kind, QStringLiteral("The service does not run SQL texts for clients"));
    case EDAServiceRefusal::Kind::Commands:
        throw EDAServiceRefusal(kind, QStringLiteral("The service does not run commands for clients"));
    case EDAServiceRefusal::Kind::ConditionTexts:
        break;
    }
    throw EDAServiceRefusal(kind, QStringLiteral("The service does not take condition texts from clients"));
}

// MaxRecords of a request: negative for every row, otherwise at most that
// many (0: the fields alone).
int rowLimit(qint32 maxRecords)
{
    // Negative numbers fold into -1, so -5 and -1 both mean no limit, while 0 and 25 pass through
    // as they are.
    return maxRecords < 0 ? -1 : maxRecords;
}


QStringList arrayNames(const StringArray *names)
{
    QStringList out;
    // A null array counts as an empty one, so callers need no check of their own.
    if (names) {
        for (int i = 0; i < names->Count(); ++i)
            out << names->Items(i);
    }
    return out;
}

// The datasets or commands one call may name: each costs a statement or
// its schema's text, whatever the message's size.
constexpr int kMaxNamesPerCall = 100;

QStringList requestedNames(const StringArray *names)
{
    // The count is checked before the names are copied: 100 names pass, 101 raise. A null array
    // passes and gives no names.
    if (names && names->Count() > kMaxNamesPerCall)
        throw EDAException(QStringLiteral("一次最多只能读取%1个数据集！").arg(kMaxNamesPerCall));
    return arrayNames(names);
}

// Sets a dataset's or command's parameters by name, not by position, after DAVariant::FromRemote
// has converted each value. A null array or a null entry is skipped, so a parameter the client
// leaves out is not touched here.
void setParams(TDAParamList &params, const DataParameterArray *values)
{
    if (!values)
        return;
    for (int i = 0; i < values->Count(); ++i) {
        const DataParameter *p = values->Items(i);
        if (p)
            params.ByName(p->Name).SetValue(DAVariant::FromRemote(p->Value));
    }
}

// The switch has no default, which lets a compiler warn when a direction is added without a name
// here; the last return covers a value outside the enumeration.
const char *directionName(TDAParamDirection d)
{
    switch (d) {
    case TDAParamDirection::Input: return "In";
    case TDAParamDirection::Output: return "Out";
    case TDAParamDirection::InputOutput: return "InOut";
    case TDAParamDirection::Result: return "Result";
    }
    return "In";
}

// Writes the Params element for datasets and commands alike, or nothing at all for an empty list.
// Type, Size and Scale are left out when unknown or zero, so a reader has to take a missing one as
// not given; Direction is written for each parameter.
void writeParams(QXmlStreamWriter &w, const QList<TDAParamDef> &params)
{
    if (params.isEmpty())
        return;
    w.writeStartElement(QStringLiteral("Params"));
    for (const TDAParamDef &p : params) {
        w.writeStartElement(QStringLiteral("Param"));
        w.writeAttribute(QStringLiteral("Name"), p.Name);
        if (p.DataType != TDADataType::Unknown)
            w.writeAttribute(QStringLiteral("Type"), TDADataTypeName(p.DataType));
        if (p.Size)
            w.writeAttribute(QStringLiteral("Size"), QString::number(p.Size));
        if (p.Scale)
            w.writeAttribute(QStringLiteral("Scale"), QString::number(p.Scale));
        w.writeAttribute(QStringLiteral("Direction"), QLatin1String(directionName(p.Direction)));
        w.writeEndElement();
    }
    w.writeEndElement();
}

// A dataset as clients see it: its name, key fields, every field as the
// database describes it with what the schema adds, and its parameters. The
// statement stays on the server.
void writeDataset(QXmlStreamWriter &w, TIBCConnection &connection, const TDASchemaDataTable &def)
{
    // The fields are asked of a dataset built on the connection, while the name, key fields and
    // parameters come straight from the definition. This is why a schema answer with datasets
    // needs a connection and one with commands alone does not.
    TDADataset ds(connection, def);
    w.writeStartElement(QStringLiteral("Dataset"));
    w.writeAttribute(QStringLiteral("Name"), def.Name);
    if (!def.KeyFields.isEmpty())
        w.writeAttribute(QStringLiteral("KeyFields"), def.KeyFields.join(u';'));
    w.writeStartElement(QStringLiteral("Fields"));
    for (const TDAFieldDef &f : ds.Fields().Defs()) {
        w.writeStartElement(QStringLiteral("Field"));
        w.writeAttribute(QStringLiteral("Name"), f.Name);
        w.writeAttribute(QStringLiteral("Type"), TDADataTypeName(f.DataType));
        if (f.Size)
            w.writeAttribute(QStringLiteral("Size"), QString::number(f.Size));
        if (f.Scale)
            w.writeAttribute(QStringLiteral("Scale"), QString::number(f.Scale));
        if (f.Required)
            w.writeAttribute(QStringLiteral("Required"), QStringLiteral("true"));
        if (f.InPrimaryKey)
            w.writeAttribute(QStringLiteral("Key"), QStringLiteral("true"));
        // WriteBack is written only to say no: a field without the attribute has LogChanges set.
        // Required and Key work the other way round and appear only when true.
        if (!f.LogChanges)
            w.writeAttribute(QStringLiteral("WriteBack"), QStringLiteral("false"));
        if (!f.DisplayLabel.isEmpty())
            w.writeAttribute(QStringLiteral("DisplayLabel"), f.DisplayLabel);
        if (!f.Description.isEmpty())
            w.writeAttribute(QStringLiteral("Description"), f.Description);
        w.writeEndElement();
    }
    w.writeEndElement();
    writeParams(w, def.Params);
    w.writeEndElement();
}

// Builds the answer of the three schema operations. The connection may be null only when datasets
// is empty, as it is dereferenced for each dataset. Sections without content are left out, so a
// request that names nothing gives a bare Schema element with its name.
QString schemaXml(const TDASchema &schema, TIBCConnection *connection, const QList<const TDASchemaDataTable *> &datasets,
                  const QList<const TDASchemaCommand *> &commands)
{
    QString xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("Schema"));
    w.writeAttribute(QStringLiteral("Name"), schema.Name());
    if (!datasets.isEmpty()) {
        w.writeStartElement(QStringLiteral("Datasets"));
        for (const TDASchemaDataTable *d : datasets)
            writeDataset(w, *connection, *d);
        w.writeEndElement();
    }
    if (!commands.isEmpty()) {
        w.writeStartElement(QStringLiteral("Commands"));
        for (const TDASchemaCommand *c : commands) {
            w.writeStartElement(QStringLiteral("Command"));
            w.writeAttribute(QStringLiteral("Name"), c->Name);
            writeParams(w, c->Params);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    // The relationships between the datasets answered: both ends among them.
    const auto answered = [&](const QString &name) {
        for (const TDASchemaDataTable *d : datasets) {
            if (d->Name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    QList<const TDASchemaRelationship *> relationships;
    for (int i = 0; i < schema.RelationshipCount(); ++i) {
        const TDASchemaRelationship &r = schema.Relationship(i);
        // With Orders and Items both answered, a relationship between them is written; with Orders
        // alone it is dropped, since the client would otherwise read of a dataset it has no
        // description of.
        if (answered(r.MasterDataset) && answered(r.DetailDataset))
            relationships << &r;
    }
    if (!relationships.isEmpty()) {
        w.writeStartElement(QStringLiteral("Relationships"));
        for (const TDASchemaRelationship *r : relationships) {
            w.writeStartElement(QStringLiteral("Relationship"));
            w.writeAttribute(QStringLiteral("Name"), r->Name);
            w.writeAttribute(QStringLiteral("MasterDataset"), r->MasterDataset);
            w.writeAttribute(QStringLiteral("MasterFields"), r->MasterFields.join(u';'));
            w.writeAttribute(QStringLiteral("DetailDataset"), r->DetailDataset);
            w.writeAttribute(QStringLiteral("DetailFields"), r->DetailFields.join(u';'));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return xml;
}

// The rows of a dataset with only the fields named, in the order named.
std::unique_ptr<TDADataTable> project(TDADataset &source, const QStringList &names, int maxRows)
{
    // The table takes the source's logical name, so the reduced rows are streamed under the name
    // of the dataset that was asked for.
    auto table = std::make_unique<TDADataTable>(source.LogicalName());
    QList<int> columns;
    for (const QString &name : names) {
        const int index = source.Fields().IndexOf(name);
        if (index < 0)
            refuseNoField(source.LogicalName(), name);
        // A field named twice gives one column: ID, NAME, ID yields ID and NAME. The index list
        // and the table's fields grow together here, which is what keeps each value of a row under
        // its own field below.
        if (!columns.contains(index)) {
            columns << index;
            table->AddField(source.Field(index).Def());
        }
    }
    table->Open();
    int rows = 0;
    // A limit of 0 ends the loop before the first row, though the source is still opened, and
    // leaves a table with fields alone. A negative limit reads to the end.
    for (source.Open(); !source.Eof() && (maxRows < 0 || rows < maxRows); source.Next(), ++rows) {
        QList<QVariant> values;
        for (int c : columns)
            values << source.FieldValue(c);
        table->AddLoadedRow(std::move(values));
    }
    return table;
}

// What the answer to UpdateData tells the client of a delta: each change's
// status and message, and the fields whose values the server set or
// changed while applying it (ids, defaults, trigger values), with the keys
// that name the rows. A value stored as the client sent it goes back to
// no one: the client's table merges the answer by field name and keeps
// its own values of the fields left out, so a file of megabytes is not
// streamed back to the client that has just sent it.
TDADelta answerOf(const TDADelta &applied, const QList<QList<QVariant>> &sent)
{
    const QList<TDAFieldDef> &fields = applied.Fields();
    QList<int> kept;
    // A field is kept for the whole delta as soon as one change needs it. If the client sends ID
    // -1 and NAME 'A' and the server stores ID 57, ID differs and is kept; NAME, equal in each
    // change, is dropped unless it is part of the key.
    for (int f = 0; f < fields.size(); ++f) {
        bool keep = fields[f].InPrimaryKey;
        for (int c = 0; !keep && c < applied.Count(); ++c) {
            const QList<QVariant> &now = applied.Change(c).NewValues;
            // value(c) gives an empty list past the end, so a change that has no counterpart among
            // the sent ones counts as different in each field it holds.
            const QList<QVariant> &before = sent.value(c);
            keep = f < now.size() && (f >= before.size() || !TDAValue::Equal(now[f], before[f]));
        }
        if (keep)
            kept << f;
    }
    // Without key fields or differences nothing would be kept, and the statuses and messages would
    // travel in a delta that has no field; the first field is taken then.
    if (kept.isEmpty() && !fields.isEmpty())
        kept << 0;
    TDADelta answer(applied.LogicalName());
    for (int f : kept)
        answer.AddField(fields[f]);
    // Cuts a row down to the kept fields, in the order they were added to the answer. An empty
    // list stays empty and does not become a row of nulls, so a change without old or new values
    // still looks like one.
    auto subset = [&](const QList<QVariant> &values) {
        QList<QVariant> out;
        if (!values.isEmpty())
            for (int f : kept)
                out << values.value(f);
        return out;
    };
    for (int c = 0; c < applied.Count(); ++c) {
        const TDADeltaChange &change = applied.Change(c);
        TDADeltaChange copy;
        copy.ChangeType = change.ChangeType;
        // RecID is copied unchanged, so the client can match each status and message to its own
        // change.
        copy.RecID = change.RecID;
        copy.Status = change.Status;
        copy.Message = change.Message;
        copy.OldValues = subset(change.OldValues);
        copy.NewValues = subset(change.NewValues);
        answer.AddChange(std::move(copy));
    }
    return answer;
}

} // namespace

// --- values ------------------------------------------------------------------

QVariant DAVariant::FromRemote(const QVariant &value)
{
    // Both remote forms of a missing value become one here, the invalid QVariant.
    if (ROVariant::IsEmptyOrNull(value))
        return QVariant();
    if (value.typeId() == qMetaTypeId<RODateTime>())
        return value.value<RODateTime>().toDateTime();
    // The raw currency number counts ten-thousandths, hence the scale of 4: raw 125000 is 12.5. No
    // double is involved, so no digit is lost.
    if (value.typeId() == qMetaTypeId<ROCurrency>())
        return QVariant::fromValue(TIBCDecimal{value.value<ROCurrency>().value, 4});
    if (value.typeId() == qMetaTypeId<RODecimal>())
        return QVariant::fromValue(TIBCDecimal::FromString(value.value<RODecimal>().toString()));
    return value;
}

// Prepares a value for the remote side, though not as an exact mirror of FromRemote: dates and
// times all become RODateTime, decimals become ROCurrency or a double, and byte arrays raise.
// Types not named here pass unchanged.
QVariant DAVariant::ToRemote(const QVariant &value)
{
    if (TDAValue::IsNull(value))
        return ROVariant::Null();
    switch (value.typeId()) {
    case QMetaType::QDateTime: return QVariant::fromValue(RODateTime::fromDateTime(value.toDateTime()));
    case QMetaType::QDate: return QVariant::fromValue(RODateTime::fromDateTime(value.toDate()));
    // A bare time needs some date to travel with; 30 December 1899 is day zero of Delphi's date
    // count, so the date part adds nothing to the time.
    case QMetaType::QTime: return QVariant::fromValue(RODateTime::fromDateTime(QDate(1899, 12, 30), value.toTime()));
    case QMetaType::QByteArray:
        throw EDARequestRefused(EDARequestRefused::Reason::BinaryParameter, {},
                                QStringLiteral("A binary value cannot be carried in a parameter"));
    default: break;
    }
    if (value.typeId() == qMetaTypeId<TIBCDecimal>()) {
        const TIBCDecimal d = value.value<TIBCDecimal>();
        // Up to four decimals fit a currency exactly: 12.5, held as 125 with scale 1, goes out as
        // raw 125000. A larger scale would lose digits there, so such a value goes out as a
        // double, and so does one whose rescaling raises.
        if (d.Scale <= 4) {
            try {
                return QVariant::fromValue(ROCurrency::fromRaw(d.Rescaled(4).Value));
            } catch (const std::exception &) {
                // too large for four decimals: carried as a double below
            }
        }
        return d.ToDouble();
    }
    return value;
}

// --- the service -------------------------------------------------------------

TDataAbstractService::TDataAbstractService() = default;

TDataAbstractService::~TDataAbstractService() = default;

// Drops the processors along with the old schema, because each was built with a reference to it;
// clearing comes first so that none outlives the schema it was made from. Pointers and references
// handed out by AddBusinessProcessor or FindBusinessProcessor are invalid afterwards, and the
// processors have to be added again.
void TDataAbstractService::SetSchema(std::shared_ptr<const TDASchema> schema)
{
    fProcessors.clear();
    fSchema = std::move(schema);
}

// Raises when no schema is set, so callers can use the reference without a null check. It stays
// good only while the schema is held, so it must not be kept across SetSchema.
const TDASchema &TDataAbstractService::CheckedSchema() const
{
    if (!fSchema)
        refuse(QStringLiteral("The service has no schema"));
    return *fSchema;
}

// Registers the one processor a dataset may have, together with the kinds of change it is allowed,
// which ProcessDeltas hands to it later. Raises without a schema, for an unknown dataset or for a
// second processor. The service owns the result; the caller gets a reference only.
TDABusinessProcessor &TDataAbstractService::AddBusinessProcessor(const QString &referencedDataset,
                                                                 unsigned allowedChanges)
{
    const TDASchema &schema = CheckedSchema();
    schema.DatasetByName(referencedDataset); // raises for a dataset the schema does not have
    if (FindBusinessProcessor(referencedDataset))
        refuse(QStringLiteral("Dataset '%1' has a business processor already").arg(referencedDataset));
    fProcessors.push_back({std::make_unique<TDABusinessProcessor>(schema, referencedDataset), allowedChanges});
    return *fProcessors.back().processor;
}

// The pointers are borrowed, in the order the processors were added; the service keeps ownership.
QList<TDABusinessProcessor *> TDataAbstractService::BusinessProcessors() const
{
    QList<TDABusinessProcessor *> out;
    for (const Processor &p : fProcessors)
        out << p.processor.get();
    return out;
}

// Compares names without regard to case, as ProcessDeltas does, so "Orders" and "ORDERS" cannot
// get a processor each. Returns null when there is none.
TDABusinessProcessor *TDataAbstractService::FindBusinessProcessor(const QString &dataset) const
{
    for (const Processor &p : fProcessors) {
        if (p.processor->ReferencedDataset().compare(dataset, Qt::CaseInsensitive) == 0)
            return p.processor.get();
    }
    return nullptr;
}

// The handler gets a copy of the configured name and may change it for this one acquisition;
// fConnectionName itself stays as set. Both kinds of connection are named through here, so the
// handler can run twice in a call that needs both.
QString TDataAbstractService::connectionName()
{
    if (!fConnectionManager)
        refuse(QStringLiteral("The service has no connection manager"));
    QString name = fConnectionName;
    if (OnBeforeAcquireConnection)
        OnBeforeAcquireConnection(*this, name);
    return name;
}

// Acquires the call's own connection on first use and returns the same one until
// ReleaseConnection. That lets ProcessDeltas and the code it calls work in one transaction.
TIBCConnection &TDataAbstractService::Connection()
{
    if (!fConnection) {
        const QString name = connectionName();
        fConnection = fConnectionManager->AcquireConnection(name);
    }
    return *fConnection;
}

namespace {

// These limits belong to the process and not to one service object, so services on several threads
// may read them while another sets them; atomics make that possible without a lock. All three
// start at 0.
std::atomic<int> clientStatementTimeLimit{0};
std::atomic<qint64> maxAnswerSize{0};
std::atomic<qint64> maxDeltaChanges{0};

} // namespace

int TDataAbstractService::ClientStatementTimeLimit() { return clientStatementTimeLimit.load(); }
// A negative time is stored as 0. A change reaches only client connections acquired afterwards,
// because ClientConnection reads the limit once, when it creates the watch.
void TDataAbstractService::SetClientStatementTimeLimit(int milliseconds)
{
    clientStatementTimeLimit = qMax(0, milliseconds);
}
qint64 TDataAbstractService::MaxAnswerSize() { return maxAnswerSize.load(); }
// Read when a call is activated and again by each operation that streams rows, so a new limit does
// not touch an answer being written. Negative sizes are stored as 0.
void TDataAbstractService::SetMaxAnswerSize(qint64 bytes) { maxAnswerSize = qMax<qint64>(0, bytes); }
qint64 TDataAbstractService::MaxDeltaChanges() { return maxDeltaChanges.load(); }
// ReadDeltas reads this each time it opens a client's stream; a negative number is stored as 0.
void TDataAbstractService::SetMaxDeltaChanges(qint64 changes) { maxDeltaChanges = qMax<qint64>(0, changes); }

// Acquires the connection for what clients read or run as SQL text, apart from the call's own one,
// so work here is not part of the transaction ProcessDeltas opens. The watch and the
// ClientConnectionAcquired hook are set up once, before the first caller sees the connection.
TIBCConnection &TDataAbstractService::ClientConnection()
{
    if (!fClientConnection) {
        const QString name = connectionName();
        fClientConnection = fConnectionManager->AcquireClientConnection(name);
        // A client's statement (a cross join of the largest tables) may run
        // for ever: the engine cancels what the call runs here once the
        // limit has passed.
        const int limit = ClientStatementTimeLimit();
        // The limit is in milliseconds and the message speaks of seconds, rounded up: 1500 gives
        // 2, and 1 gives 1 where plain division would give 0.
        fClientWatch = std::make_unique<TIBCStatementWatch>(*fClientConnection, limit,
                                                            StatementTimeLimitText.arg((limit + 999) / 1000));
        try {
            ClientConnectionAcquired(*fClientConnection);
        } catch (...) {
            // When the hook fails, both members are cleared, the watch before the connection it
            // refers to. Otherwise the next call would find fClientConnection set and use a
            // connection whose preparation never finished.
            fClientWatch.reset();
            fClientConnection.reset();
            throw;
        }
    }
    return *fClientConnection;
}

// Empty here. ClientConnection calls it once for each connection it acquires and gives the
// connection up again if it raises.
void TDataAbstractService::ClientConnectionAcquired(TIBCConnection &) {}

// Ends the use of both connections; the next Connection or ClientConnection acquires anew. Calling
// it with nothing acquired does no harm, which DoActivate relies on.
void TDataAbstractService::ReleaseConnection()
{
    fConnection.reset();
    // The watch goes first: the connection goes back to its pool with
    // nothing cancelled that would hit its next user.
    fClientWatch.reset();
    fClientConnection.reset();
}

// Begins a call with no connection left from an earlier one. The handler runs last, so a
// connection it asks for is kept for the operation that follows.
void TDataAbstractService::DoActivate(const TROCallContext &call)
{
    ReleaseConnection();
    // What the service's own operations stream to the client is bound too.
    fStreamer.SetMaxSize(MaxAnswerSize());
    if (OnActivate)
        OnActivate(*this, call);
}

void TDataAbstractService::DoDeactivate()
{
    // Back to their pools, which roll back a transaction left open.
    ReleaseConnection();
}

// Applies the deltas in list order within one transaction and lets handlers take over its start,
// commit or rollback. All processors are found before the connection is touched, so a dataset that
// cannot be updated is refused with nothing written. The processors work on the deltas in place,
// and UpdateData reads the results from there.
void TDataAbstractService::ProcessDeltas(QList<TDADelta *> &deltas)
{
    const TDASchema &schema = CheckedSchema();
    if (OnBeforeProcessDeltas)
        OnBeforeProcessDeltas(*this, deltas);
    // Every delta has its processor before anything is written.
    QList<std::pair<TDABusinessProcessor *, unsigned>> processors;
    for (TDADelta *delta : deltas) {
        // Called for its check alone: it raises for a dataset the schema does not have, before a
        // processor is looked for.
        schema.DatasetByName(delta->LogicalName());
        auto it = std::find_if(fProcessors.begin(), fProcessors.end(), [&](const Processor &p) {
            return p.processor->ReferencedDataset().compare(delta->LogicalName(), Qt::CaseInsensitive) == 0;
        });
        if (it == fProcessors.end()) {
            // Without automatic creation, only datasets given a processor through
            // AddBusinessProcessor can be updated. With it, one is made with the default set of
            // allowed changes and the handler may adjust it before use.
            if (!fAutoCreateProcessors)
                throw EDARequestRefused(
                    EDARequestRefused::Reason::NotUpdatable, {delta->LogicalName()},
                    QStringLiteral("Dataset '%1' cannot be updated: it has no business processor").arg(delta->LogicalName()));
            TDABusinessProcessor &made = AddBusinessProcessor(delta->LogicalName());
            if (OnBusinessProcessorAutoCreated)
                OnBusinessProcessorAutoCreated(*this, made);
            // Adding to the list may have moved its entries, so the old iterator cannot be used;
            // the new entry is the last. The processor pointers collected so far stay valid, as
            // each processor is held by its own unique_ptr.
            it = fProcessors.end() - 1;
        }
        processors << std::make_pair(it->processor.get(), it->allowed);
    }
    TIBCConnection &connection = Connection();
    // A handler that clears this flag takes charge of the transaction: none is started here,
    // though the commit below still happens unless its own handler clears that flag too.
    bool begin = true;
    if (OnUpdateDataBeginTransaction)
        OnUpdateDataBeginTransaction(*this, begin);
    if (begin)
        connection.StartTransaction();
    try {
        // processors was filled in the order of deltas, so one index serves both. The first
        // processor that raises ends the loop, and the later deltas are not applied.
        for (int i = 0; i < deltas.size(); ++i)
            processors[i].first->ProcessDelta(connection, *deltas[i], processors[i].second);
        bool commit = true;
        if (OnUpdateDataCommitTransaction)
            OnUpdateDataCommitTransaction(*this, commit);
        if (commit)
            connection.Commit();
    } catch (...) {
        // Reached when a processor, the commit handler or the commit itself raises. Handler and
        // rollback sit in a try of their own so that a second failure cannot replace the first;
        // the last throw passes on the original exception.
        bool rollback = true;
        try {
            if (OnUpdateDataRollBackTransaction)
                OnUpdateDataRollBackTransaction(*this, rollback);
            // The transaction may be gone already, or may never have been started here, so its
            // state is asked before rolling back.
            if (rollback && connection.InTransaction())
                connection.Rollback();
        } catch (...) {
            // the first failure is the one the caller hears of
        }
        throw;
    }
}

// --- the fourteen operations ---------------------------------------------------

QString TDataAbstractService::GetSchema(const QString &aFilter)
{
    const TDASchema &schema = CheckedSchema();
    QList<const TDASchemaDataTable *> datasets;
    QList<const TDASchemaCommand *> commands;
    const QStringList names = DASqlText::SplitNames(aFilter);
    // An empty filter means the whole schema. The loop over names below then has nothing to do, so
    // the two ways of filling the lists do not mix.
    if (names.isEmpty()) {
        for (int i = 0; i < schema.DatasetCount(); ++i)
            datasets << &schema.Dataset(i);
        for (int i = 0; i < schema.CommandCount(); ++i)
            commands << &schema.Command(i);
    }
    for (const QString &name : names) {
        const TDASchemaDataTable *d = schema.FindDataset(name);
        const TDASchemaCommand *c = schema.FindCommand(name);
        // Datasets and commands have separate names, so one name may find both, and then both are
        // answered. Only a name that finds neither raises.
        if (!d && !c)
            throw EDANotInSchema(EDANotInSchema::Kind::Dataset, name,
                                 QStringLiteral("The schema has no dataset or command named '%1'").arg(name));
        if (d)
            datasets << d;
        if (c)
            commands << c;
    }
    // A connection is acquired only when there are datasets to describe; a filter that names
    // commands alone is answered without the database.
    return schemaXml(schema, datasets.isEmpty() ? nullptr : &Connection(), datasets, commands);
}

// Unlike GetSchema, an empty or null list here means no datasets, not all of them. The first
// unknown name raises before a connection is acquired.
QString TDataAbstractService::GetTableSchema(const StringArray *aTableNameArray)
{
    const TDASchema &schema = CheckedSchema();
    QList<const TDASchemaDataTable *> datasets;
    for (const QString &name : requestedNames(aTableNameArray))
        datasets << &schema.DatasetByName(name);
    return schemaXml(schema, datasets.isEmpty() ? nullptr : &Connection(), datasets, {});
}

// Commands are described from the schema alone, so no connection is passed and none is acquired.
QString TDataAbstractService::GetCommandSchema(const StringArray *aCommandNameArray)
{
    const TDASchema &schema = CheckedSchema();
    QList<const TDASchemaCommand *> commands;
    for (const QString &name : requestedNames(aCommandNameArray))
        commands << &schema.CommandByName(name);
    return schemaXml(schema, nullptr, {}, commands);
}

// Streams the named datasets one after another into a single answer. Request number i belongs to
// name number i; with three names and two requests the third dataset is read in full, without
// conditions or a row limit. A failure in one dataset discards the whole answer.
ROBinary TDataAbstractService::GetData(const StringArray *aTableNameArray,
                                       const TableRequestInfoArray *aTableRequestInfoArray)
{
    const TDASchema &schema = CheckedSchema();
    const QStringList names = requestedNames(aTableNameArray);
    // Every dataset is known before the first is read.
    for (const QString &name : names)
        schema.DatasetByName(name);
    QByteArray bytes;
    fStreamer.Initialize(bytes, TDAStreamerInitialization::WriteAccess);
    fStreamer.SetMaxSize(MaxAnswerSize());
    try {
        for (int i = 0; i < names.size(); ++i) {
            const TDASchemaDataTable &definition = schema.DatasetByName(names[i]);
            const TableRequestInfo *info =
                aTableRequestInfoArray && i < aTableRequestInfoArray->Count() ? aTableRequestInfoArray->Items(i) : nullptr;
            // What a client reads of the schema it reads as the client user:
            // the grants decide which tables and columns it reaches, and a
            // dataset that runs a procedure which writes writes only what
            // that user may write (the server's own reads of its datasets
            // stay on the call's connection).
            if (!info) {
                TDADataset ds(ClientConnection(), definition);
                // The handler sees the dataset before it is read, here and in the branch with a
                // request, and can still change what will be read.
                if (OnBeforeGetDataset)
                    OnBeforeGetDataset(*this, ds);
                fStreamer.WriteDataset(ds);
                continue;
            }
            const bool clientText = !info->UserFilter.trimmed().isEmpty();
            // Refused before the dataset is built, so a text the service does not take never
            // reaches a connection. A filter of blanks counts as none and passes whatever the
            // setting.
            if (clientText && !fAllowWhereSQL)
                refuseForClients(EDAServiceRefusal::Kind::ConditionTexts);
            TDADataset ds(ClientConnection(), definition);
            if (clientText)
                ds.Where().AddClientCondition(info->UserFilter);
            setParams(ds.Params(), info->Parameters.get());
            const int maxRows = rowLimit(info->MaxRecords);
            QStringList selected;
            // Structured conditions, sorting and field selection exist only in this kind of
            // request; a plain one brings its filter, parameters and row limit, which were handled
            // above.
            if (const auto *v5 = dynamic_cast<const TableRequestInfoV5 *>(info)) {
                ds.Where().AddXml(v5->WhereClause);
                if (v5->Sorting && !v5->Sorting->FieldName.trimmed().isEmpty()) {
                    const QString field = v5->Sorting->FieldName.trimmed();
                    // The name becomes part of the ORDER BY text, so only one found among the
                    // dataset's fields goes through. For the field NAME sorted downwards the text
                    // is "NAME DESC"; a sorting without a field name is ignored.
                    if (ds.Fields().IndexOf(field) < 0)
                        refuseNoField(ds.LogicalName(), field);
                    ds.Where().SetOrderBy(field + (v5->Sorting->SortDirection == ColumnSortDirection::Descending
                                                       ? QStringLiteral(" DESC")
                                                       : QStringLiteral(" ASC")));
                }
                selected = arrayNames(v5->DynamicSelectFieldNames.get());
            }
            if (OnBeforeGetDataset)
                OnBeforeGetDataset(*this, ds);
            if (selected.isEmpty()) {
                fStreamer.WriteDataset(ds, maxRows);
            } else {
                // project has applied the row limit already, so the table is written whole. It
                // also raises for a selected field that the dataset does not have.
                const auto table = project(ds, selected, maxRows);
                fStreamer.WriteDataset(*table);
            }
        }
    } catch (...) {
        // fStreamer is a member and outlives the local buffer it was writing to. It is turned to a
        // throwaway buffer and finalized there, so the next operation finds it ready and not in
        // the middle of an answer.
        QByteArray discarded;
        fStreamer.Initialize(discarded, TDAStreamerInitialization::WriteAccess);
        fStreamer.Finalize();
        throw;
    }
    fStreamer.Finalize();
    return ROBinary(bytes);
}

// Unpacks the named deltas, or all in the stream when no names are given. A name the stream has no
// delta for is left out, so the result may be shorter than the list; callers have to go by each
// delta's own name and not by position.
std::vector<std::unique_ptr<TDADelta>> TDataAbstractService::ReadDeltas(const ROBinary &stream,
                                                                        const QStringList &names)
{
    TDADataStreamer reader;
    reader.Initialize(stream.Bytes(), TDAStreamerInitialization::ReadAccess);
    // The limit has to be set before the first ReadDelta, as it bounds what that call reads.
    reader.SetMaxChanges(MaxDeltaChanges());
    std::vector<std::unique_ptr<TDADelta>> deltas;
    for (const QString &name : names.isEmpty() ? reader.DeltaNames() : names) {
        auto delta = std::make_unique<TDADelta>(name);
        if (reader.ReadDelta(name, *delta))
            deltas.push_back(std::move(delta));
    }
    reader.Finalize();
    return deltas;
}

// Applies a client's deltas and answers with what the server made of them. The owned list keeps
// the deltas alive to the end, as the pointers handed on are borrowed. A stream without deltas
// gives an empty answer and needs neither schema nor connection.
ROBinary TDataAbstractService::UpdateData(const ROBinary &aDelta)
{
    const std::vector<std::unique_ptr<TDADelta>> owned = ReadDeltas(aDelta);
    QList<TDADelta *> deltas;
    // The values as they came: they share their data with the deltas'.
    QList<QList<QList<QVariant>>> sent;
    for (const auto &delta : owned) {
        deltas << delta.get();
        // Has to happen before ProcessDeltas, which may write server values into the same changes.
        // Qt's lists copy on write, so these stay as sent; taken afterwards, they would equal the
        // new values and answerOf would see no difference.
        QList<QList<QVariant>> values;
        for (int c = 0; c < delta->Count(); ++c)
            values << delta->Change(c).NewValues;
        sent << values;
    }
    if (!deltas.isEmpty())
        ProcessDeltas(deltas);
    QByteArray bytes;
    TDADataStreamer writer;
    writer.Initialize(bytes, TDAStreamerInitialization::WriteAccess);
    for (int i = 0; i < deltas.size(); ++i)
        writer.WriteDelta(answerOf(*deltas[i], sent[i]));
    writer.Finalize();
    // Comes after ProcessDeltas has returned, so a failed update is not announced. The listeners
    // get the full applied delta and not the shortened answer, as they never had the values.
    notifyDataChange(deltas);
    return ROBinary(bytes);
}

qint32 TDataAbstractService::ExecuteCommand(const QString &aCommandName, const DataParameterArray *aParameterArray)
{
    // The output values are dropped; a client that wants them has to call ExecuteCommandEx.
    std::unique_ptr<DataParameterArray> outputs;
    return ExecuteCommandEx(aCommandName, aParameterArray, outputs);
}

// Runs a schema command for a client once two gates are passed: the service setting and the
// command's own ClientCallable. It uses the call's own connection and not the client one.
// aOutputParameters is replaced only after the command has run, so a refused or failed call leaves
// it as it was.
qint32 TDataAbstractService::ExecuteCommandEx(const QString &aCommandName, const DataParameterArray *aInputParameters,
                                              std::unique_ptr<DataParameterArray> &aOutputParameters)
{
    if (!fAllowExecuteCommands)
        refuseForClients(EDAServiceRefusal::Kind::Commands);
    const TDASchemaCommand &definition = CheckedSchema().CommandByName(aCommandName);
    // The others serve the server's own code, which checks and locks
    // around them.
    if (!definition.ClientCallable)
        throw EDARequestRefused(EDARequestRefused::Reason::CommandNotForClients, {definition.Name},
                                QStringLiteral("Command '%1' is not run for clients").arg(definition.Name));
    TDACommand command(Connection(), definition);
    setParams(command.Params(), aInputParameters);
    const qint64 rows = command.Execute();
    aOutputParameters = std::make_unique<DataParameterArray>();
    for (int i = 0; i < command.Params().Count(); ++i) {
        const TDAParam &p = command.Params().Param(i);
        // Output, InputOutput and Result parameters all go back to the client; only pure inputs
        // are skipped.
        if (p.Def().Direction == TDAParamDirection::Input)
            continue;
        DataParameter *out = aOutputParameters->Add();
        out->Name = p.Name();
        out->Value = DAVariant::ToRemote(p.Value());
    }
    return qint32(rows);
}

ROBinary TDataAbstractService::SQLGetData(const QString &aSQLText, bool aIncludeSchema, qint32 aMaxRecords)
{
    // The plain form is the extended one with an empty dynamic condition.
    return SQLGetDataEx(aSQLText, aIncludeSchema, aMaxRecords, QString());
}

// Reads rows for a client's own SELECT text. The setting is checked first and the text next, both
// before a connection is acquired. The unnamed flag has no effect on the answer.
ROBinary TDataAbstractService::SQLGetDataEx(const QString &aSQLText, bool, qint32 aMaxRecords,
                                            const QString &aDynamicWhereXML)
{
    if (!fAllowExecuteSQL)
        refuseForClients(EDAServiceRefusal::Kind::SqlTexts);
    TDAClientStatement::Check(aSQLText);
    // Opening refuses a statement that gives no rows before it runs.
    TDADataset ds(ClientConnection(), aSQLText, SQLDataName);
    ds.Where().AddXml(aDynamicWhereXML);
    QByteArray bytes;
    TDADataStreamer writer;
    writer.Initialize(bytes, TDAStreamerInitialization::WriteAccess);
    writer.SetMaxSize(MaxAnswerSize());
    // The row limit follows the same rule as in GetData: negative for all rows, 0 for the fields
    // alone.
    writer.WriteDataset(ds, rowLimit(aMaxRecords));
    writer.Finalize();
    return ROBinary(bytes);
}

qint32 TDataAbstractService::SQLExecuteCommand(const QString &aSQLText)
{
    return SQLExecuteCommandEx(aSQLText, QString());
}

// Runs a client's changing statement in a transaction of its own and returns the number of rows
// affected. The text passes two checks, one on the words before a connection is acquired and one
// on the statement type the engine reports.
qint32 TDataAbstractService::SQLExecuteCommandEx(const QString &aSQLText, const QString &aDynamicWhereXML)
{
    if (!fAllowExecuteSQL)
        refuseForClients(EDAServiceRefusal::Kind::SqlTexts);
    TDAClientStatement::Check(aSQLText);
    TDAWhere where;
    where.AddXml(aDynamicWhereXML);
    const TDAWhere::Rendered rendered = where.Render();
    QString sql = aSQLText.trimmed();
    // A condition may have to be added to the text, which a closing semicolon would cut off.
    // Blanks between semicolons go too: "DELETE FROM T ; ;" becomes "DELETE FROM T".
    while (sql.endsWith(u';'))
        sql = sql.chopped(1).trimmed();
    TIBCConnection &connection = ClientConnection();
    TIBCQuery query(connection);
    query.SetSQL(DASqlText::PlaceCondition(sql, rendered.Condition, QStringLiteral("SQL")));
    // What the engine made of the text is checked as well, before it runs:
    // a statement that starts or ends a transaction, or DDL, would escape
    // the transaction below.
    switch (query.StatementType()) {
    case TIBCStatementType::Select:
    case TIBCStatementType::SelectForUpdate:
    case TIBCStatementType::Insert:
    case TIBCStatementType::Update:
    case TIBCStatementType::Delete:
    case TIBCStatementType::ExecProcedure:
        break;
    default:
        throw EDAStatementRefused(EDAStatementRefused::Reason::Kind, QString(),
                                  QStringLiteral("Statement refused: only SELECT, INSERT, UPDATE, DELETE, MERGE and "
                                                 "EXECUTE PROCEDURE are run for clients"));
    }
    // The condition's values are bound as parameters and do not stand in the text. The names they
    // are matched by come from the condition placed there, so the SQL has to be set first.
    DAFirebird::BindByName(query, rendered.Params);
    // One transaction of its own, ended here whatever happens: the pooled
    // connection never keeps one of a client's.
    connection.StartTransaction();
    try {
        query.ExecSQL();
        // The count is read while the query is still open; then the query is closed before the
        // transaction it ran in ends.
        const qint64 rows = query.RowsAffected();
        query.Close();
        connection.Commit();
        return qint32(rows);
    } catch (...) {
        try {
            // Close may raise as well, so it shares the inner try with the rollback, and the
            // exception that reaches the client is the one from the statement or the commit.
            query.Close();
            if (connection.InTransaction())
                connection.Rollback();
        } catch (...) {
            // the first failure is the one the caller hears of
        }
        throw;
    }
}

QString TDataAbstractService::GetDatasetScripts(const QString &DatasetNames)
{
    // Schemas of this layer carry no client scripts: every dataset named has
    // none. Names the schema does not know are refused all the same.
    const TDASchema &schema = CheckedSchema();
    // DatasetByName is called for its check alone; what it returns is not used.
    for (const QString &name : DASqlText::SplitNames(DatasetNames))
        schema.DatasetByName(name);
    return QString();
}

// Adds a dataset to the list in the caller's session. The name is taken from the schema and put in
// upper case, so " orders " and "Orders" are stored alike and match the upper-case names
// notifyDataChange looks for.
void TDataAbstractService::RegisterForDataChangeNotification(const QString &aTableName)
{
    const QString name = CheckedSchema().DatasetByName(aTableName.trimmed()).Name.toUpper();
    TROSession &session = Session();
    QStringList tables = session.Value(kNotificationValue).toStringList();
    // A second registration changes nothing, and the session value is written only when the list
    // has grown.
    if (!tables.contains(name)) {
        tables << name;
        session.SetValue(kNotificationValue, tables);
    }
}

// Takes the name as given, trimmed and in upper case, without asking the schema, so a name that is
// unknown or was never registered is ignored and does not raise.
void TDataAbstractService::UnregisterForDataChangeNotification(const QString &aTableName)
{
    TROSession &session = Session();
    QStringList tables = session.Value(kNotificationValue).toStringList();
    if (tables.removeAll(aTableName.trimmed().toUpper()) > 0)
        session.SetValue(kNotificationValue, tables);
}

// Lets each session through. notifyDataChange asks it once for each other session it finds, and
// false would keep that session from hearing of changes.
bool TDataAbstractService::SharesDataChangesWith(const QUuid &) const
{
    return true;
}

// Other sessions that asked to hear of a dataset's changes get the applied
// delta of that dataset.
void TDataAbstractService::notifyDataChange(const QList<TDADelta *> &deltas)
{
    // Outside a call there is no calling client to leave out and name as the source, and without a
    // session manager or event repository nobody can be found or told.
    if (!InCall() || !SessionManager() || !EventRepository())
        return;
    QList<std::pair<QUuid, QStringList>> listeners;
    for (const QUuid &id : SessionManager()->GetAllSessions()) {
        if (id == ClientID())
            continue;
        // A session may end between the listing and this lookup, so a missing one is passed over.
        if (const auto session = SessionManager()->FindSession(id); session && SharesDataChangesWith(id)) {
            const QStringList tables = session->Value(kNotificationValue).toStringList();
            if (!tables.isEmpty())
                listeners.emplace_back(id, tables);
        }
    }
    // Stops before a delta is written to a buffer, which would be wasted work when nobody listens.
    if (listeners.isEmpty())
        return;
    for (const TDADelta *delta : deltas) {
        if (delta->IsEmpty())
            continue;
        const QString name = delta->LogicalName().toUpper();
        QStringList targets;
        for (const auto &[id, tables] : listeners) {
            // Both sides are in upper case, so a plain comparison is enough.
            if (tables.contains(name))
                targets << id.toString();
        }
        if (targets.isEmpty())
            continue;
        // Each delta is written once and sent as one event to all its listeners. Datasets nobody
        // registered for have been skipped above.
        QByteArray bytes;
        TDADataStreamer writer;
        writer.Initialize(bytes, TDAStreamerInitialization::WriteAccess);
        writer.WriteDelta(*delta);
        writer.Finalize();
        TDataChangeNotification_Writer events(*EventRepository());
        events.SetSessionList(targets);
        events.OnDataTableChanged(ClientID(), delta->LogicalName(), ROBinary(bytes));
    }
}
