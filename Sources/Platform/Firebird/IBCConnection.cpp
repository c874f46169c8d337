#include "IBCConnection.h"

#include "IBCQuery.h"
#include "IBCSQLMonitor.h"
#include "IBC_p.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

using namespace Firebird;
using IBCApi::Ref;

namespace IBCInternal {

QString checkedIdentifier(const QString &name, const char *what)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
    const QString trimmed = name.trimmed();
    if (!re.match(trimmed).hasMatch())
        throw EIBCError(QStringLiteral("Invalid %1 name: \"%2\"").arg(QLatin1String(what), name));
    return trimmed.toUpper();
}

} // namespace IBCInternal

namespace {

// Splits "a=1;b=\"x;y\"" into pairs; a value may be wrapped in double quotes.
QList<QPair<QString, QString>> splitPairs(const QString &text)
{
    QList<QPair<QString, QString>> pairs;
    QString part;
    bool quoted = false;
    auto flush = [&] {
        const int eq = int(part.indexOf(QLatin1Char('=')));
        if (eq > 0) {
            QString value = part.mid(eq + 1).trimmed();
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                value = value.mid(1, value.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
            pairs.append({part.left(eq).trimmed().toLower().remove(QLatin1Char(' ')).remove(QLatin1Char('_')), value});
        }
        part.clear();
    };
    for (QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c == QLatin1Char(';') && !quoted)
            flush();
        else
            part += c;
    }
    flush();
    return pairs;
}

} // namespace

QByteArray TIBCConnection::Private::dpb(bool create, int pageSize, const QString &defaultCharSet) const
{
    const IBCApi::DatabaseName n = name();
    IBCApi::Xpb b(IXpbBuilder::DPB);
    b.tag(isc_dpb_utf8_filename);
    b.string(isc_dpb_config, IBCApi::providersConfig(n.embedded()));
    if (!user.isEmpty())
        b.string(isc_dpb_user_name, user);
    if (!password.isEmpty())
        b.string(isc_dpb_password, password);
    if (!role.isEmpty())
        b.string(isc_dpb_sql_role_name, role);
    b.string(isc_dpb_lc_ctype, QByteArrayLiteral("UTF8"));
    b.integer(isc_dpb_sql_dialect, 3);
    // The engine keeps this in the database's header: an attachment that
    // names it changes the database for every later one.
    if (forcedWrites)
        b.integer(isc_dpb_force_write, *forcedWrites ? 1 : 0);
    if (create) {
        if (pageSize > 0)
            b.integer(isc_dpb_page_size, pageSize);
        if (!defaultCharSet.isEmpty())
            b.string(isc_dpb_set_db_charset, IBCInternal::checkedIdentifier(defaultCharSet, "character set"));
    }
    return QByteArray(reinterpret_cast<const char *>(b.buffer()), int(b.length()));
}

IAttachment *TIBCConnection::Private::att() const
{
    if (!attachment)
        throw EIBCError(QStringLiteral("Connection is not connected"));
    return attachment.get();
}

void TIBCConnection::Private::releaseAll()
{
    for (IBCInternal::ConnectionClient *c : clients)
        c->releaseHandles();
    freeStatements();
    relationTexts.clear();
    if (textLookup)
        IBCApi::endQuietly(status, textLookup, &IStatement::free<CheckStatusWrapper>);
    if (catalogueLookup)
        IBCApi::endQuietly(status, catalogueLookup, &IStatement::free<CheckStatusWrapper>);
    for (TIBCTransaction *t : transactions)
        t->d_func()->dropHandle();
}

// --- prepared statements kept for the next query --------------------------------
//
// Preparing compiles the statement in the engine, under the engine's own
// locks: a service that reads a dataset per call prepared the same text on
// every call, from every session at once. A pooled connection keeps the
// statements its queries let go and hands them to the next query of the same
// text. A statement that changes the database's metadata in this process
// makes every statement prepared before it stale: a query then prepares
// anew, so that it sees the changed tables and procedures. A kept
// statement also holds what it uses in use, and the engine refuses to
// change or drop a table or procedure in use: the connection lets go of
// all it keeps before it runs such a statement itself.
//
// Another program's change is not told to us: the engine runs a statement
// prepared before it as the tables were then, without a word (a dropped
// column still reads its old values, a new one is missing). A statement
// therefore serves on without a look only for kMaxStatementAgeMs after it
// was last known to match the catalogue. After that it serves while the
// database's catalogue is as it was then: the process reads a stamp of the
// catalogue (CatalogueWatch) at most once in that time for all connections
// of the database, which bounds how long such a change goes unseen. A pool
// of fifty connections so prepares its texts once, not fifty times every
// few seconds. Another program's change that has to wait for the tables a
// kept statement holds in use (a dropped table, a column's new type) is
// not in the catalogue before it is done: a statement is let go
// kMaxStatementHoldMs after it was prepared in any case.

namespace {

constexpr size_t kMaxCachedStatements = 64;
constexpr qint64 kMaxStatementAgeMs = 2000;
constexpr qint64 kMaxStatementHoldMs = 20000;
constexpr qint64 kOwnChangeReadGapMs = 250;
std::atomic<quint64> gMetadataGeneration = 0;

// Every change of what a statement is compiled against writes rows of
// these tables: the number of their rows and the sum of the transactions
// that wrote them (RDB$RECORD_VERSION) change with each. A sum rather than
// the largest: a transaction that started before another's may commit
// after it.
constexpr char kCatalogueStamp[] =
    "SELECT COUNT(*), SUM(V) FROM ("
    "SELECT RDB$RECORD_VERSION FROM RDB$RELATIONS UNION ALL "
    "SELECT RDB$RECORD_VERSION FROM RDB$RELATION_FIELDS UNION ALL "
    "SELECT RDB$RECORD_VERSION FROM RDB$FIELDS UNION ALL "
    "SELECT RDB$RECORD_VERSION FROM RDB$PROCEDURES UNION ALL "
    "SELECT RDB$RECORD_VERSION FROM RDB$PROCEDURE_PARAMETERS UNION ALL "
    "SELECT RDB$RECORD_VERSION FROM RDB$TRIGGERS UNION ALL "
    "SELECT RDB$RECORD_VERSION FROM RDB$FUNCTIONS UNION ALL "
    "SELECT RDB$RECORD_VERSION FROM RDB$PACKAGES UNION ALL "
    "SELECT RDB$RECORD_VERSION FROM RDB$USER_PRIVILEGES) C (V)";

// The watch of each database this process opened, by the name it is
// attached by.
std::shared_ptr<IBCInternal::CatalogueWatch> catalogueWatch(const QString &database)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<IBCInternal::CatalogueWatch>> watches;
    QMutexLocker lock(&mutex);
    auto &w = watches[database];
    if (!w)
        w = std::make_shared<IBCInternal::CatalogueWatch>();
    return w;
}

} // namespace

quint64 IBCInternal::metadataGeneration()
{
    return gMetadataGeneration.load(std::memory_order_acquire);
}

void IBCInternal::metadataChanged()
{
    gMetadataGeneration.fetch_add(1, std::memory_order_acq_rel);
}

qint64 IBCInternal::steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

void freeStatement(IBCApi::Status &status, const TIBCConnection::Private::CachedStatement &c)
{
    c.statement->free(&status);
    if (status.failed()) {
        status.get()->init();
        c.statement->release();
    }
    if (c.describedMeta)
        c.describedMeta->release();
}

} // namespace

IBCInternal::CatalogueWatch &TIBCConnection::Private::watch()
{
    if (!catalogue)
        catalogue = catalogueWatch(name().attachString());
    return *catalogue;
}

IBCInternal::StatementAge TIBCConnection::Private::ageNow(bool mayBeKept)
{
    // The epoch before the statement is prepared: a change read after it
    // may or may not be in the statement, and counts as one. A statement
    // that may be kept, first of its database in this process or first
    // after this process changed metadata, reads the catalogue first: its
    // first check would otherwise take a change that it knows for one (and
    // prepare it once more). Statements of a script of DDL so read it once
    // in kOwnChangeReadGapMs at most.
    IBCInternal::StatementAge age;
    age.generation = IBCInternal::metadataGeneration();
    age.sinceMs = IBCInternal::steadyMs();
    age.preparedMs = age.sinceMs;
    IBCInternal::CatalogueWatch &w = watch();
    qint64 readMs = w.readMs.load(std::memory_order_acquire);
    age.epoch = w.epoch.load(std::memory_order_acquire);
    const bool firstSinceOwnChange = w.generation.load(std::memory_order_acquire) != age.generation
                                     && age.sinceMs - readMs >= kOwnChangeReadGapMs;
    if (mayBeKept && (age.epoch == 0 || firstSinceOwnChange)
        && !catalogueEpoch(age.sinceMs, &age.epoch, &readMs, true))
        age.epoch = 0;
    return age;
}

bool TIBCConnection::Private::catalogueEpoch(qint64 now, quint64 *epoch, qint64 *readMs, bool sinceOwnChange)
{
    IBCInternal::CatalogueWatch &w = watch();
    const quint64 generation = IBCInternal::metadataGeneration();
    const auto due = [&](qint64 read) {
        return w.epoch.load(std::memory_order_acquire) == 0 || now - read >= kMaxStatementAgeMs
               || (sinceOwnChange && w.generation.load(std::memory_order_acquire) != generation);
    };
    qint64 read = w.readMs.load(std::memory_order_acquire);
    if (due(read)) {
        QMutexLocker lock(&w.reading);
        read = w.readMs.load(std::memory_order_acquire);
        if (due(read)) {
            const qint64 started = IBCInternal::steadyMs();
            QByteArray stamp;
            if (!readCatalogueStamp(&stamp))
                return false;
            // The epoch first, then the time it holds from: a reader that
            // sees the new time sees the epoch read then.
            if (stamp != w.stamp || w.epoch.load(std::memory_order_relaxed) == 0) {
                w.stamp = stamp;
                w.epoch.fetch_add(1, std::memory_order_acq_rel);
            }
            w.generation.store(generation, std::memory_order_release);
            w.readMs.store(started, std::memory_order_release);
            read = started;
        }
    }
    *epoch = w.epoch.load(std::memory_order_acquire);
    *readMs = read;
    return true;
}

bool TIBCConnection::Private::readCatalogueStamp(QByteArray *stamp)
{
    IAttachment *a = att();
    IBCApi::Xpb tpb(IXpbBuilder::TPB);
    tpb.tag(isc_tpb_read).tag(isc_tpb_nowait).tag(isc_tpb_read_committed).tag(isc_tpb_rec_version);
    ITransaction *t = a->startTransaction(status.get(), tpb.length(), tpb.buffer());
    if (status.failed()) {
        if (t)
            t->release();
        status.get()->init();
        return false;
    }
    Ref<ITransaction> transaction(t);
    bool read = false;
    if (!catalogueLookup) {
        IStatement *s = a->prepare(status.get(), t, 0, kCatalogueStamp, 3, IStatement::PREPARE_PREFETCH_METADATA);
        if (status.failed() && s) {
            s->release();
            s = nullptr;
        }
        catalogueLookup.reset(s);
        status.get()->init();
    }
    if (catalogueLookup) {
        Ref<IMessageMetadata> out(catalogueLookup->getOutputMetadata(status.get()));
        if (!status.failed()) {
            QByteArray row(int(out->getMessageLength(status.get())), '\0');
            IResultSet *rs = catalogueLookup->openCursor(status.get(), t, nullptr, nullptr, out.get(), 0);
            if (!status.failed() && rs) {
                Ref<IResultSet> cursor(rs);
                read = cursor->fetchNext(status.get(), row.data()) == IStatus::RESULT_OK && !status.failed();
                IBCApi::endQuietly(status, cursor, &IResultSet::close<CheckStatusWrapper>);
            } else if (rs) {
                rs->release();
            }
            *stamp = row;
        }
        status.get()->init();
    }
    IBCApi::endQuietly(status, transaction, &ITransaction::commit<CheckStatusWrapper>);
    return read;
}

bool TIBCConnection::Private::serves(CachedStatement &c, quint64 generation, qint64 now)
{
    if (c.age.generation != generation || now - c.age.preparedMs >= kMaxStatementHoldMs)
        return false;
    if (now - c.age.sinceMs < kMaxStatementAgeMs)
        return true;
    quint64 epoch = 0;
    qint64 readMs = 0;
    // A catalogue that cannot be read: prepared anew, as the age alone
    // would have it.
    if (!catalogueEpoch(now, &epoch, &readMs) || epoch != c.age.epoch)
        return false;
    c.age.sinceMs = readMs;
    return true;
}

IStatement *TIBCConnection::Private::takeStatement(const QByteArray &text, Ref<IMessageMetadata> *describedMeta,
                                                   IBCInternal::StatementAge *age, QByteArray *row, QByteArray *nextRow,
                                                   std::shared_ptr<IBCInternal::QueryDescription> *description)
{
    const quint64 generation = IBCInternal::metadataGeneration();
    const qint64 now = IBCInternal::steadyMs();
    for (size_t i = statements.size(); i-- > 0;) {
        CachedStatement &c = statements[i];
        if (c.text != text)
            continue;
        if (!serves(c, generation, now)) {
            freeStatement(status, c);
            statements.erase(statements.begin() + qsizetype(i));
            continue;
        }
        IStatement *s = c.statement;
        describedMeta->reset(c.describedMeta);
        *age = c.age;
        *row = std::move(c.row);
        *nextRow = std::move(c.nextRow);
        *description = std::move(c.description);
        statements.erase(statements.begin() + qsizetype(i));
        return s;
    }
    return nullptr;
}

void TIBCConnection::Private::keepStatement(QByteArray text, IStatement *statement,
                                            Ref<IMessageMetadata> describedMeta, IBCInternal::StatementAge age,
                                            QByteArray row, QByteArray nextRow,
                                            std::shared_ptr<IBCInternal::QueryDescription> description)
{
    const quint64 generation = IBCInternal::metadataGeneration();
    const quint64 epoch = watch().epoch.load(std::memory_order_acquire);
    const qint64 now = IBCInternal::steadyMs();
    // Statements of an older catalogue, those held long enough and the
    // oldest beyond the size go first.
    for (auto it = statements.begin(); it != statements.end();) {
        if (it->age.generation != generation || it->age.epoch != epoch
            || now - it->age.preparedMs >= kMaxStatementHoldMs || statements.size() >= kMaxCachedStatements) {
            freeStatement(status, *it);
            it = statements.erase(it);
        } else {
            ++it;
        }
    }
    IMessageMetadata *meta = describedMeta.get();
    describedMeta.forget();
    statements.push_back(
        {std::move(text), statement, meta, age, std::move(row), std::move(nextRow), std::move(description)});
}

void TIBCConnection::Private::freeStatements()
{
    for (CachedStatement &c : statements)
        freeStatement(status, c);
    statements.clear();
}

// --- declared character sets of text columns ---------------------------------
//
// The engine describes every text column of a result in the connection's
// UTF8 and not in the column's own character set, which a query needs to
// read a GBK column as stored (IBCQuery.cpp): the declarations come from
// the catalogue, read once per table for as long as a prepared statement
// serves.

namespace {

// VARCHAR columns of tables and views, and output parameters of procedures
// (the two share one name space). RDB$FIELD_TYPE 37 is VARCHAR.
constexpr char kTextLookup[] =
    "SELECT RF.RDB$FIELD_NAME, F.RDB$CHARACTER_SET_ID, F.RDB$FIELD_TYPE, F.RDB$CHARACTER_LENGTH"
    " FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
    " WHERE RF.RDB$RELATION_NAME = ? AND F.RDB$FIELD_TYPE = 37"
    " UNION ALL "
    "SELECT PP.RDB$PARAMETER_NAME, F.RDB$CHARACTER_SET_ID, F.RDB$FIELD_TYPE, F.RDB$CHARACTER_LENGTH"
    " FROM RDB$PROCEDURE_PARAMETERS PP JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = PP.RDB$FIELD_SOURCE"
    " WHERE PP.RDB$PROCEDURE_NAME = ? AND PP.RDB$PARAMETER_TYPE = 1 AND PP.RDB$PACKAGE_NAME IS NULL"
    " AND F.RDB$FIELD_TYPE = 37";

} // namespace

const QHash<QString, TIBCConnection::Private::DeclaredText> &
TIBCConnection::Private::declaredText(const QString &relation, ITransaction *t)
{
    const quint64 generation = IBCInternal::metadataGeneration();
    const qint64 now = IBCInternal::steadyMs();
    auto it = relationTexts.find(relation);
    if (it != relationTexts.end() && it->generation == generation && now - it->readMs < kMaxStatementAgeMs)
        return it->columns;

    IAttachment *a = att();
    if (!textLookup) {
        IStatement *s = a->prepare(status.get(), t, 0, kTextLookup, 3, IStatement::PREPARE_PREFETCH_METADATA);
        if (status.failed()) {
            if (s)
                s->release();
            status.raise();
        }
        textLookup.reset(s);
    }
    // Both parameters are the name, as VARCHAR in the connection's UTF-8.
    const QByteArray name = relation.toUtf8();
    constexpr unsigned kNameRoom = 31 * 4;
    if (unsigned(name.size()) > kNameRoom) // no such name can exist
        return relationTexts.insert(relation, RelationText{{}, generation, now})->columns;
    Ref<IMessageMetadata> described(textLookup->getInputMetadata(status.get()));
    status.check();
    Ref<IMetadataBuilder> builder(described->getBuilder(status.get()));
    status.check();
    for (unsigned i = 0; i < 2; ++i) {
        builder->setType(status.get(), i, SQL_VARYING);
        builder->setLength(status.get(), i, kNameRoom);
        builder->setCharSet(status.get(), i, 4); // UTF8
        status.check();
    }
    Ref<IMessageMetadata> inMeta(builder->getMetadata(status.get()));
    status.check();
    Ref<IMessageMetadata> outMeta(textLookup->getOutputMetadata(status.get()));
    status.check();
    QByteArray in(int(inMeta->getMessageLength(status.get())), '\0');
    for (unsigned i = 0; i < 2; ++i) {
        const unsigned short n = static_cast<unsigned short>(name.size());
        char *p = in.data() + inMeta->getOffset(status.get(), i);
        std::memcpy(p, &n, sizeof n);
        std::memcpy(p + sizeof n, name.constData(), n);
        const short notNull = 0;
        std::memcpy(in.data() + inMeta->getNullOffset(status.get(), i), &notNull, sizeof notNull);
    }
    status.check();

    RelationText read{{}, generation, now};
    IResultSet *rs = textLookup->openCursor(status.get(), t, inMeta.get(), in.data(), outMeta.get(), 0);
    if (status.failed()) {
        if (rs)
            rs->release();
        status.raise();
    }
    Ref<IResultSet> cursor(rs);
    QByteArray row(int(outMeta->getMessageLength(status.get())), '\0');
    auto nullAt = [&](unsigned i) {
        short flag;
        std::memcpy(&flag, row.constData() + outMeta->getNullOffset(status.get(), i), sizeof flag);
        return flag != 0;
    };
    auto shortAt = [&](unsigned i) {
        short v;
        std::memcpy(&v, row.constData() + outMeta->getOffset(status.get(), i), sizeof v);
        return v;
    };
    while (cursor->fetchNext(status.get(), row.data()) == IStatus::RESULT_OK) {
        // Each column once: a name that two declarations give is left to
        // the engine.
        if (nullAt(0) || nullAt(1) || nullAt(2) || nullAt(3))
            continue;
        const char *p = row.constData() + outMeta->getOffset(status.get(), 0);
        const QString column = QString::fromUtf8(p, int(outMeta->getLength(status.get(), 0))).trimmed();
        const DeclaredText declared{unsigned(shortAt(1)), shortAt(2), unsigned(shortAt(3))};
        if (read.columns.contains(column))
            read.columns[column] = DeclaredText{};
        else
            read.columns.insert(column, declared);
    }
    status.check();
    cursor->close(status.get());
    status.check();
    cursor.forget();
    return relationTexts.insert(relation, std::move(read))->columns;
}

TIBCConnection::TIBCConnection(QObject *parent) : QObject(parent), d(std::make_unique<Private>())
{
    d->defaultTransaction = std::make_unique<TIBCTransaction>(*this);
}

TIBCConnection::~TIBCConnection()
{
    Disconnect();
    d->readTransaction.reset();
    d->defaultTransaction.reset();
    for (IBCInternal::ConnectionClient *c : std::vector(d->clients))
        c->connectionGone();
    for (TIBCTransaction *t : std::vector(d->transactions))
        t->d_func()->connection = nullptr;
}

QString TIBCConnection::Server() const { return d->server; }
void TIBCConnection::SetServer(const QString &server) { d->server = server; }
QString TIBCConnection::Port() const { return d->port; }
void TIBCConnection::SetPort(const QString &port) { d->port = port; }
QString TIBCConnection::Database() const { return d->database; }
void TIBCConnection::SetDatabase(const QString &database) { d->database = database; }
QString TIBCConnection::Username() const { return d->user; }
void TIBCConnection::SetUsername(const QString &user) { d->user = user; }
QString TIBCConnection::Password() const { return d->password; }
void TIBCConnection::SetPassword(const QString &password) { d->password = password; }
QString TIBCConnection::Role() const { return d->role; }
void TIBCConnection::SetRole(const QString &role) { d->role = role; }
QString TIBCConnection::CharSet() const { return d->charSet; }
void TIBCConnection::SetCharSet(const QString &charSet) { d->charSet = charSet; }
int TIBCConnection::SQLDialect() const { return d->dialect; }
std::optional<bool> TIBCConnection::ForcedWrites() const { return d->forcedWrites; }
void TIBCConnection::SetForcedWrites(std::optional<bool> forced) { d->forcedWrites = forced; }

void TIBCConnection::SetSQLDialect(int dialect)
{
    if (dialect != 3)
        throw EIBCError(QStringLiteral("SQL dialect %1 is not supported; only dialect 3").arg(dialect));
    d->dialect = dialect;
}

void TIBCConnection::SetConnectString(const QString &text)
{
    QString rest = text.trimmed();
    const int q = int(rest.indexOf(QLatin1Char('?')));
    const int eq = int(rest.indexOf(QLatin1Char('=')));
    if (eq < 0) {
        d->database = rest;
        return;
    }
    if (q >= 0 && q < eq)
        rest = rest.mid(q + 1); // driver name in front ("IBDAC?...")
    for (const auto &[key, value] : splitPairs(rest)) {
        if (key == u"server" || key == u"host" || key == u"hostname" || key == u"datasource")
            d->server = value;
        else if (key == u"port")
            d->port = value;
        else if (key == u"database" || key == u"databasename")
            d->database = value;
        else if (key == u"userid" || key == u"user" || key == u"username" || key == u"uid")
            d->user = value;
        else if (key == u"password" || key == u"pwd")
            d->password = value;
        else if (key == u"role" || key == u"rolename")
            d->role = value;
        else if (key == u"charset" || key == u"characterset" || key == u"lcctype")
            d->charSet = value;
        else if (key == u"dialect" || key == u"sqldialect")
            SetSQLDialect(value.toInt());
    }
}

QString TIBCConnection::ConnectString() const
{
    QStringList parts;
    auto add = [&](const char *key, const QString &value) {
        if (value.isEmpty())
            return;
        QString v = value;
        if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('"')))
            v = QLatin1Char('"') + v.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
        parts << QLatin1String(key) + QLatin1Char('=') + v;
    };
    add("Server", d->server);
    add("Port", d->port);
    add("Database", d->database);
    add("User ID", d->user);
    add("Password", d->password);
    add("Role", d->role);
    add("Charset", d->charSet);
    parts << QStringLiteral("Dialect=%1").arg(d->dialect);
    return parts.join(QLatin1Char(';'));
}

bool TIBCConnection::IsEmbedded() const
{
    return d->name().embedded();
}

QString TIBCConnection::DatabaseServer(const QString &server, const QString &database)
{
    const IBCApi::DatabaseName name = IBCApi::DatabaseName::parse(server, QString(), database);
    return name.embedded() ? QString() : name.host + (name.port.isEmpty() ? QString() : QLatin1Char('/') + name.port);
}

QString TIBCConnection::DatabaseAttachName(const QString &server, const QString &database)
{
    return IBCApi::DatabaseName::parse(server, QString(), database).attachString();
}

void TIBCConnection::Connect()
{
    if (d->attachment)
        return;
    const IBCApi::DatabaseName n = d->name();
    if (n.path.isEmpty())
        throw EIBCError(QStringLiteral("No database name given"));
    IBCApi::checkEngineUp();
    const QByteArray dpb = d->dpb(false, 0, QString());
    TIBCSQLMonitor::Trace(QStringLiteral("Connect: ") + n.attachString(), TIBCSQLMonitor::tfConnect);
    IAttachment *a = IBCApi::dispatcher()->attachDatabase(&d->status, n.attachString().toUtf8().constData(),
                                                         unsigned(dpb.size()),
                                                         reinterpret_cast<const unsigned char *>(dpb.constData()));
    if (d->status.failed()) {
        if (a)
            a->release();
        d->status.raise();
    }
    d->attachment.reset(a);
    IBCInternal::attached(this);
}

void TIBCConnection::Disconnect()
{
    if (!d->attachment)
        return;
    IBCInternal::detaching(this);
    d->releaseAll();
    TIBCSQLMonitor::Trace(QStringLiteral("Disconnect: ") + d->name().attachString(), TIBCSQLMonitor::tfConnect);
    d->attachment->detach(&d->status);
    if (d->status.failed())
        d->attachment.reset(); // the handle is dropped all the same
    else
        d->attachment.forget();
    d->status.get()->init();
}

bool TIBCConnection::Connected() const
{
    return bool(d->attachment);
}

bool TIBCConnection::Ping()
{
    if (!d->attachment || !IBCApi::engineUp())
        return false;
    d->attachment->ping(&d->status);
    if (!d->status.failed())
        return true;
    // Counted as lost when the status says so.
    IBCApi::makeError(d->status.get());
    d->status.get()->init();
    return false;
}

quint64 TIBCConnection::ConnectionsLost()
{
    return IBCApi::connectionsLost();
}

TIBCTransaction &TIBCConnection::DefaultTransaction()
{
    return *d->defaultTransaction;
}

void TIBCConnection::StartTransaction() { d->defaultTransaction->StartTransaction(); }
void TIBCConnection::Commit() { d->defaultTransaction->Commit(); }
void TIBCConnection::Rollback() { d->defaultTransaction->Rollback(); }
void TIBCConnection::CommitRetaining() { d->defaultTransaction->CommitRetaining(); }
void TIBCConnection::RollbackRetaining() { d->defaultTransaction->RollbackRetaining(); }
bool TIBCConnection::InTransaction() const { return d->defaultTransaction->Active(); }

TIBCTransaction &TIBCConnection::ReadTransaction()
{
    if (!d->readTransaction) {
        d->readTransaction = std::make_unique<TIBCTransaction>(*this);
        d->readTransaction->SetReadOnly(true);
    }
    if (!d->readTransaction->Active())
        d->readTransaction->StartTransaction();
    return *d->readTransaction;
}

void TIBCConnection::ExecSQL(const QString &sql)
{
    TIBCQuery q(*this);
    q.SetParamCheck(false);
    q.SetSQL(sql);
    q.ExecSQL();
}

void TIBCConnection::CreateDatabase(int pageSize, const QString &defaultCharSet)
{
    if (d->attachment)
        throw EIBCError(QStringLiteral("Connection is already connected"));
    const IBCApi::DatabaseName n = d->name();
    if (n.path.isEmpty())
        throw EIBCError(QStringLiteral("No database name given"));
    IBCApi::checkEngineUp();
    const QByteArray dpb = d->dpb(true, pageSize, defaultCharSet);
    TIBCSQLMonitor::Trace(QStringLiteral("Create database: ") + n.attachString(), TIBCSQLMonitor::tfConnect);
    IAttachment *a = IBCApi::dispatcher()->createDatabase(&d->status, n.attachString().toUtf8().constData(),
                                                         unsigned(dpb.size()),
                                                         reinterpret_cast<const unsigned char *>(dpb.constData()));
    if (d->status.failed()) {
        if (a)
            a->release();
        d->status.raise();
    }
    d->attachment.reset(a);
    IBCInternal::attached(this);
}

void TIBCConnection::DropDatabase()
{
    IAttachment *a = d->att();
    IBCApi::checkEngineUp();
    d->releaseAll();
    TIBCSQLMonitor::Trace(QStringLiteral("Drop database: ") + d->name().attachString(), TIBCSQLMonitor::tfConnect);
    a->dropDatabase(&d->status);
    d->status.check();
    IBCInternal::detaching(this);
    d->attachment.forget();
}

QString TIBCConnection::ServerVersion()
{
    TIBCQuery q(*this);
    q.SetSQL(QStringLiteral("SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') FROM RDB$DATABASE"));
    q.Open();
    return q.Field(0).AsString();
}

namespace {

class VersionLines : public IVersionCallbackImpl<VersionLines, CheckStatusWrapper>
{
public:
    QStringList lines;
    void callback(CheckStatusWrapper *, const char *text) { lines << QString::fromUtf8(text); }
};

} // namespace

QString TIBCConnection::ServerVersionFull()
{
    VersionLines lines;
    IBCApi::util()->getFbVersion(&d->status, d->att(), &lines);
    d->status.check();
    return lines.lines.join(QLatin1Char('\n'));
}

QString TIBCConnection::EngineVersion(const QString &host, const QString &user, const QString &password)
{
    return IBCInternal::serviceServerVersion(host, user, password);
}

namespace {

QString engineFolder(const char *path)
{
    QString folder = path ? QString::fromLocal8Bit(path) : QString();
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

} // namespace

QString TIBCConnection::EngineRootDirectory()
{
    return engineFolder(IBCApi::master()->getConfigManager()->getRootDirectory());
}

QString TIBCConnection::EngineUdfDirectory()
{
    return engineFolder(
        IBCApi::master()->getConfigManager()->getDirectory(Firebird::IConfigManager::DIR_UDF));
}

qint64 TIBCConnection::GenID(const QString &generator, qint64 step)
{
    const QString name = IBCInternal::checkedIdentifier(generator, "generator");
    TIBCQuery q(*this);
    q.SetSQL(QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(name).arg(step));
    q.Open();
    return q.Field(0).AsLargeInt();
}
