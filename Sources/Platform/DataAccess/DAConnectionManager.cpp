#include "DAConnectionManager.h"

#include "DAConnectionString.h"
#include "DAError.h"
#include "DAXml_p.h"
#include "IBCConnection.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>
#include <QtCore/QSaveFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QSet>
#include <QtCore/QVariant>
#include <QtCore/QWaitCondition>
#include <QtCore/QXmlStreamWriter>

#include <algorithm>
#include <deque>
#include <map>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// A detach waits for the engine (and, on a database server, a round trip):
// a full pool closed one after the other takes seconds. The connections
// are closed side by side, a few on each thread.
void closeConnectionsAtOnce(std::vector<std::unique_ptr<TIBCConnection>> &closing)
{
    constexpr size_t kThreads = 8;
    if (closing.size() < 2) {
        closing.clear();
        return;
    }
    const size_t threads = std::min(kThreads, closing.size());
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (size_t t = 0; t < threads; ++t) {
        try {
            workers.emplace_back([&closing, t, threads] {
                for (size_t i = t; i < closing.size(); i += threads)
                    closing[i].reset();
            });
        } catch (const std::system_error &) {
            break; // no thread: the rest close below
        }
    }
    for (std::thread &w : workers)
        w.join();
    closing.clear();
}

} // namespace

namespace {

Q_LOGGING_CATEGORY(lcPools, "qz.dataaccess.pools")

qint64 steadyClock()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

QString poolKey(const QString &name) { return name.toUpper(); }
// The client connections of a definition pool apart from its own.
QString clientPoolKey(const QString &name) { return name.toUpper() + QStringLiteral("\u0001CLIENT"); }

// Marks the connections opened as the client user.
const char *const kClientProperty = "DAClientConnection";
// How long a call waits, by default, for a pooled connection while another
// call of the pool opens one, before it opens one of its own.
constexpr int kGrowWaitMs = 1000;
// How long a pooled connection to a Firebird server may stay unused before
// it is asked whether it still works when it is handed out: a server that
// restarted meanwhile has ended it without a word.
constexpr qint64 kServerIdleCheckMs = 2000;

// Drivers that name the Firebird access components.
bool firebirdDriver(const QString &driver)
{
    for (const char *known : {"", "IBDAC", "IBO", "FIB", "Firebird", "Interbase"}) {
        if (driver.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

struct TDAConnectionManager::Private
{
    struct Idle
    {
        std::unique_ptr<TIBCConnection> connection;
        qint64 since;
        quint64 lostSeen; // TIBCConnection::ConnectionsLost() then
    };

    mutable QMutex mutex;
    QList<TDAConnectionDefinition> definitions;
    QString clientUser = TDAConnectionManager::DefaultClientUserName;
    QString clientPassword;
    bool pooling = true;
    int maxPoolSize = 50;
    int growWaitMs = kGrowWaitMs;
    int timeoutSeconds = 120;
    Clock clock = steadyClock;
    std::map<QString, std::deque<Idle>> idle;
    QHash<QString, quint64> generation; // raised when a pool is cleared
    // Connections of each pool being opened now, and the signal that one was
    // given back or opened (under the mutex).
    QHash<QString, int> opening;
    QWaitCondition changed;
    // TIBCConnection::ConnectionsLost() when the idle connections were last
    // asked whether they still work (sweep).
    quint64 sweptAt = 0;

    const TDAConnectionDefinition *find(const QString &name) const
    {
        for (const TDAConnectionDefinition &d : definitions) {
            if (d.Name.compare(name, Qt::CaseInsensitive) == 0)
                return &d;
        }
        return nullptr;
    }

    TDAConnectionDefinition definition(const QString &name) const
    {
        QMutexLocker lock(&mutex);
        QString wanted = name.trimmed();
        if (wanted.isEmpty()) {
            for (const TDAConnectionDefinition &d : definitions) {
                if (d.Default) {
                    wanted = d.Name;
                    break;
                }
            }
            if (wanted.isEmpty())
                throw EDAException(QStringLiteral("No default connection is defined"));
        }
        if (const TDAConnectionDefinition *d = find(wanted))
            return *d;
        throw EDAException(QStringLiteral("Unknown connection name '%1'").arg(wanted));
    }

    // Under the lock: idle connections whose time is up leave the pool (they
    // are closed by the caller, outside the lock).
    void expire(std::vector<std::unique_ptr<TIBCConnection>> &closing)
    {
        const qint64 now = clock();
        const qint64 limit = qint64(timeoutSeconds) * 1000;
        for (auto &[key, list] : idle) {
            for (auto i = list.begin(); i != list.end();) {
                if (now - i->since >= limit) {
                    closing.push_back(std::move(i->connection));
                    i = list.erase(i);
                } else {
                    ++i;
                }
            }
        }
    }

    void clear(const QString &key, std::vector<std::unique_ptr<TIBCConnection>> &closing)
    {
        for (Idle &i : idle[key])
            closing.push_back(std::move(i.connection));
        idle.erase(key);
        ++generation[key];
    }

    // Both pools of a definition.
    void clearDefinition(const QString &name, std::vector<std::unique_ptr<TIBCConnection>> &closing)
    {
        clear(poolKey(name), closing);
        clear(clientPoolKey(name), closing);
    }

    // Pooled connections of a definition that changed or went are closed.
    void replace(const QList<TDAConnectionDefinition> &loaded)
    {
        std::vector<std::unique_ptr<TIBCConnection>> closing;
        QMutexLocker lock(&mutex);
        for (const TDAConnectionDefinition &old : std::as_const(definitions)) {
            const TDAConnectionDefinition *now = nullptr;
            for (const TDAConnectionDefinition &n : loaded) {
                if (n.Name.compare(old.Name, Qt::CaseInsensitive) == 0) {
                    now = &n;
                    break;
                }
            }
            if (!now || now->ConnectionString != old.ConnectionString)
                clearDefinition(old.Name, closing);
        }
        definitions = loaded;
    }

    // A connection was lost somewhere since the last look: every idle
    // connection pooled before that is asked whether it still works, and
    // those that do not are closed at once, of every pool. Where the engine
    // stopped work on a database (EIBCError::EngineStopped), no attachment
    // of it works again and none can be made while one is open: the
    // database is opened anew only once the last of them is closed, which
    // a pool that no call draws from would otherwise put off until its
    // connections' idle time is up.
    void sweep()
    {
        struct Asked
        {
            QString key;
            quint64 gen;
            Idle idle;
        };
        std::vector<Asked> asked;
        const quint64 lost = TIBCConnection::ConnectionsLost();
        {
            QMutexLocker lock(&mutex);
            if (sweptAt == lost)
                return;
            sweptAt = lost;
            for (auto &[key, list] : idle) {
                for (auto i = list.begin(); i != list.end();) {
                    if (i->lostSeen == lost) {
                        ++i;
                        continue;
                    }
                    asked.push_back(Asked{key, generation.value(key), std::move(*i)});
                    i = list.erase(i);
                }
            }
        }
        std::vector<std::unique_ptr<TIBCConnection>> closing;
        QHash<QString, int> closed;
        for (Asked &a : asked) {
            if (a.idle.connection->Ping())
                continue;
            ++closed[a.key];
            closing.push_back(std::move(a.idle.connection));
        }
        for (auto it = closed.cbegin(); it != closed.cend(); ++it) {
            QString pool = it.key();
            pool.replace(QStringLiteral("\u0001CLIENT"), QStringLiteral(" (client user)"));
            qCWarning(lcPools, "%d idle connections of '%s' no longer work (the database engine stopped work on the "
                               "database, or the connection to it was lost): closed, the next call opens it anew",
                      it.value(), qUtf8Printable(pool));
        }
        closeConnectionsAtOnce(closing);
        QMutexLocker lock(&mutex);
        for (Asked &a : asked) {
            if (!a.idle.connection)
                continue;
            if (pooling && generation.value(a.key) == a.gen && int(idle[a.key].size()) < maxPoolSize) {
                a.idle.lostSeen = lost;
                idle[a.key].push_back(std::move(a.idle));
            } else {
                closing.push_back(std::move(a.idle.connection));
            }
        }
        if (!asked.empty())
            changed.wakeAll();
        lock.unlock();
        closeConnectionsAtOnce(closing);
    }

    static void release(const std::weak_ptr<Private> &weak, const QString &key, quint64 gen, quint64 lostSeen,
                        TIBCConnection *raw)
    {
        std::unique_ptr<TIBCConnection> connection(raw);
        // A transaction left open is rolled back: the next user starts clean.
        try {
            if (!connection->Connected())
                return;
            if (connection->InTransaction())
                connection->Rollback();
        } catch (...) {
            return; // a connection that cannot roll back is not reused
        }
        // A connection lost somewhere while this one was in use may be this
        // one: a connection that no longer works is not reused.
        const quint64 lost = TIBCConnection::ConnectionsLost();
        if (lost != lostSeen && !connection->Ping())
            return;
        const std::shared_ptr<Private> self = weak.lock();
        if (!self)
            return;
        std::vector<std::unique_ptr<TIBCConnection>> closing;
        QMutexLocker lock(&self->mutex);
        if (self->pooling && self->generation.value(key) == gen && int(self->idle[key].size()) < self->maxPoolSize) {
            self->idle[key].push_back(Idle{std::move(connection), self->clock(), TIBCConnection::ConnectionsLost()});
            self->changed.wakeAll();
        }
        self->expire(closing);
        lock.unlock();
    }
};

TDAConnectionManager::TDAConnectionManager()
    : d(std::make_shared<Private>())
{
}

TDAConnectionManager::~TDAConnectionManager() = default;

QList<TDAConnectionDefinition> TDAConnectionManager::Connections() const
{
    QMutexLocker lock(&d->mutex);
    return d->definitions;
}

int TDAConnectionManager::ConnectionCount() const
{
    QMutexLocker lock(&d->mutex);
    return int(d->definitions.size());
}

void TDAConnectionManager::AddConnection(const TDAConnectionDefinition &definition)
{
    if (definition.Name.trimmed().isEmpty())
        throw EDAException(QStringLiteral("A connection definition needs a name"));
    QMutexLocker lock(&d->mutex);
    d->definitions << definition;
}

bool TDAConnectionManager::RemoveConnection(const QString &name)
{
    std::vector<std::unique_ptr<TIBCConnection>> closing;
    QMutexLocker lock(&d->mutex);
    for (int i = 0; i < d->definitions.size(); ++i) {
        if (d->definitions[i].Name.compare(name, Qt::CaseInsensitive) == 0) {
            d->definitions.removeAt(i);
            if (!d->find(name))
                d->clearDefinition(name, closing);
            return true;
        }
    }
    return false;
}

void TDAConnectionManager::ClearConnections()
{
    std::vector<std::unique_ptr<TIBCConnection>> closing;
    QMutexLocker lock(&d->mutex);
    for (const TDAConnectionDefinition &def : std::as_const(d->definitions))
        d->clearDefinition(def.Name, closing);
    d->definitions.clear();
}

std::optional<TDAConnectionDefinition> TDAConnectionManager::FindConnection(const QString &name) const
{
    QMutexLocker lock(&d->mutex);
    if (const TDAConnectionDefinition *def = d->find(name))
        return *def;
    return std::nullopt;
}

QString TDAConnectionManager::DefaultConnectionName() const
{
    QMutexLocker lock(&d->mutex);
    for (const TDAConnectionDefinition &def : d->definitions) {
        if (def.Default)
            return def.Name;
    }
    return QString();
}

static QList<TDAConnectionDefinition> readDefinitions(const QDomDocument &doc)
{
    QList<TDAConnectionDefinition> list;
    const QDomElement definitions = doc.documentElement().firstChildElement(QStringLiteral("Definitions"));
    for (const QDomElement &e : DAXml::Children(definitions, QStringLiteral("Definition"))) {
        TDAConnectionDefinition def;
        def.Name = DAXml::ChildText(e, QStringLiteral("Name")).trimmed();
        def.ConnectionString = DAXml::ChildText(e, QStringLiteral("ConnectionString")).trimmed();
        const QString flag = DAXml::ChildText(e, QStringLiteral("Default")).trimmed();
        bool ok = true;
        def.Default = flag.isEmpty() ? false : DAXml::BoolText(flag, &ok);
        if (!ok)
            throw EDAException(QStringLiteral("Connection '%1': Default is not true or false: '%2'").arg(def.Name, flag));
        def.Description = DAXml::ChildText(e, QStringLiteral("Description"));
        def.ConnectionType = DAXml::ChildText(e, QStringLiteral("ConnectionType")).trimmed();
        if (def.Name.isEmpty())
            throw EDAException(QStringLiteral("A connection definition has no name"));
        list << def;
    }
    return list;
}

void TDAConnectionManager::LoadFromXml(const QString &xml)
{
    d->replace(readDefinitions(DAXml::Parse(xml, QStringLiteral("connection definitions"))));
}

void TDAConnectionManager::LoadFromFile(const QString &fileName)
{
    d->replace(readDefinitions(DAXml::ParseFile(fileName, QStringLiteral("connection definitions"))));
}

QString TDAConnectionManager::SaveToXml() const
{
    const QList<TDAConnectionDefinition> list = Connections();
    QString xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument(QStringLiteral("1.0"));
    w.writeStartElement(QStringLiteral("ConnectionManager"));
    w.writeStartElement(QStringLiteral("Definitions"));
    for (const TDAConnectionDefinition &def : list) {
        w.writeStartElement(QStringLiteral("Definition"));
        w.writeTextElement(QStringLiteral("Name"), def.Name);
        w.writeTextElement(QStringLiteral("ConnectionString"), def.ConnectionString);
        w.writeTextElement(QStringLiteral("Default"), def.Default ? QStringLiteral("True") : QStringLiteral("False"));
        w.writeTextElement(QStringLiteral("Description"), def.Description);
        w.writeTextElement(QStringLiteral("ConnectionType"), def.ConnectionType);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    // The string writer leaves the encoding out; the file is UTF-8.
    xml.replace(QStringLiteral("<?xml version=\"1.0\"?>"), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    return xml;
}

void TDAConnectionManager::SaveToFile(const QString &fileName) const
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EDAException(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
    file.write(SaveToXml().toUtf8());
    if (!file.commit())
        throw EDAException(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
}

QString TDAConnectionManager::ClientUserName() const
{
    QMutexLocker lock(&d->mutex);
    return d->clientUser;
}

QString TDAConnectionManager::ClientPassword() const
{
    QMutexLocker lock(&d->mutex);
    return d->clientPassword;
}

void TDAConnectionManager::SetClientUser(const QString &name, const QString &password)
{
    const QString user = name.trimmed();
    // Without a name the embedded engine would not restrict the attachment;
    // the administrator is never restricted.
    if (user.isEmpty() || user.compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) == 0)
        throw EDAException(QStringLiteral("'%1' cannot be the database user of client statements").arg(name));
    std::vector<std::unique_ptr<TIBCConnection>> closing;
    QMutexLocker lock(&d->mutex);
    d->clientUser = user;
    d->clientPassword = password;
    for (const TDAConnectionDefinition &def : std::as_const(d->definitions))
        d->clear(clientPoolKey(def.Name), closing);
}

bool TDAConnectionManager::PoolingEnabled() const
{
    QMutexLocker lock(&d->mutex);
    return d->pooling;
}

void TDAConnectionManager::SetPoolingEnabled(bool on)
{
    {
        QMutexLocker lock(&d->mutex);
        d->pooling = on;
    }
    if (!on)
        ClearAllPools();
}

int TDAConnectionManager::MaxPoolSize() const
{
    QMutexLocker lock(&d->mutex);
    return d->maxPoolSize;
}

void TDAConnectionManager::SetMaxPoolSize(int size)
{
    QMutexLocker lock(&d->mutex);
    d->maxPoolSize = std::max(size, 0);
}

int TDAConnectionManager::GrowWaitMilliseconds() const
{
    QMutexLocker lock(&d->mutex);
    return d->growWaitMs;
}

void TDAConnectionManager::SetGrowWaitMilliseconds(int milliseconds)
{
    QMutexLocker lock(&d->mutex);
    d->growWaitMs = std::max(milliseconds, 0);
}

int TDAConnectionManager::PoolTimeoutSeconds() const
{
    QMutexLocker lock(&d->mutex);
    return d->timeoutSeconds;
}

void TDAConnectionManager::SetPoolTimeoutSeconds(int seconds)
{
    QMutexLocker lock(&d->mutex);
    d->timeoutSeconds = std::max(seconds, 0);
}

void TDAConnectionManager::SetClock(Clock clock)
{
    QMutexLocker lock(&d->mutex);
    d->clock = clock ? std::move(clock) : Clock(steadyClock);
}

std::unique_ptr<TIBCConnection> TDAConnectionManager::NewConnection(const QString &name)
{
    return open(d->definition(name), false);
}

std::unique_ptr<TIBCConnection> TDAConnectionManager::open(const TDAConnectionDefinition &def, bool client) const
{
    const TDAConnectionString cs(def.ConnectionString);
    if (!firebirdDriver(cs.DriverName()))
        throw EDAException(QStringLiteral("Connection '%1': driver '%2' is not supported").arg(def.Name, cs.DriverName()));
    auto connection = std::make_unique<TIBCConnection>();
    connection->SetConnectString(def.ConnectionString);
    if (client) {
        const QString user = ClientUserName();
        // A definition that connects as the client user already would make
        // the owner's statements as restricted as the clients', or the
        // clients' as free as the owner's: neither is what is meant.
        if (connection->Username().compare(user, Qt::CaseInsensitive) == 0)
            throw EDAException(QStringLiteral("Connection '%1' connects as the client user %2 itself").arg(def.Name, user));
        connection->SetUsername(user);
        connection->SetPassword(ClientPassword());
        connection->SetRole(QString());
        connection->setProperty(kClientProperty, true);
    }
    connection->Connect();
    return connection;
}

std::shared_ptr<TIBCConnection> TDAConnectionManager::AcquireConnection(const QString &name)
{
    return acquire(name, false);
}

std::shared_ptr<TIBCConnection> TDAConnectionManager::AcquireClientConnection(const QString &name)
{
    return acquire(name, true);
}

bool TDAConnectionManager::IsClientConnection(const TIBCConnection &connection)
{
    return connection.property(kClientProperty).toBool();
}

std::shared_ptr<TIBCConnection> TDAConnectionManager::acquire(const QString &name, bool client)
{
    const TDAConnectionDefinition def = d->definition(name);
    const QString key = client ? clientPoolKey(def.Name) : poolKey(def.Name);
    d->sweep();
    std::unique_ptr<TIBCConnection> connection;
    quint64 gen = 0;
    bool pooling = false;
    for (;;) {
        // An idle connection that must be asked whether it still works is
        // asked outside the lock.
        bool check = false;
        {
            std::vector<std::unique_ptr<TIBCConnection>> closing;
            QMutexLocker lock(&d->mutex);
            d->expire(closing);
            pooling = d->pooling;
            // A pool grows one connection at a time: while one is being
            // opened, a call waits a while for a connection that another
            // call gives back, which comes sooner than a new one. Many
            // clients that log in at once so share a few connections
            // instead of each opening its own, every one of which costs the
            // engine its start and, later, its end. A call that has waited
            // long enough opens one too.
            const QDeadlineTimer patience(pooling ? d->growWaitMs : 0);
            for (;;) {
                gen = d->generation.value(key);
                auto it = d->idle.find(key);
                while (pooling && it != d->idle.end() && !it->second.empty() && !connection) {
                    Private::Idle idle = std::move(it->second.back());
                    it->second.pop_back();
                    if (!idle.connection->Connected()) {
                        closing.push_back(std::move(idle.connection));
                        continue;
                    }
                    // Since it was pooled a connection was lost somewhere,
                    // or it is one to a server that has not been used for a
                    // while.
                    check = idle.lostSeen != TIBCConnection::ConnectionsLost()
                        || (!idle.connection->IsEmbedded() && d->clock() - idle.since >= kServerIdleCheckMs);
                    connection = std::move(idle.connection);
                }
                if (connection || d->opening.value(key) == 0 || !d->changed.wait(&d->mutex, patience))
                    break;
            }
            if (!connection && pooling)
                ++d->opening[key];
            lock.unlock();
        }
        if (!check || connection->Ping())
            break;
        // Gone with its database or server: closed, and the next one tried.
        connection.reset();
    }
    const quint64 lostSeen = TIBCConnection::ConnectionsLost();
    if (!connection) {
        const auto opened = qScopeGuard([&] {
            if (!pooling)
                return;
            QMutexLocker lock(&d->mutex);
            if (--d->opening[key] <= 0)
                d->opening.remove(key);
            d->changed.wakeAll();
        });
        connection = open(def, client);
    }
    if (!pooling)
        return std::shared_ptr<TIBCConnection>(connection.release());
    const std::weak_ptr<Private> weak = d;
    return std::shared_ptr<TIBCConnection>(connection.release(), [weak, key, gen, lostSeen](TIBCConnection *c) {
        Private::release(weak, key, gen, lostSeen, c);
    });
}

void TDAConnectionManager::ClearPool(const QString &name)
{
    std::vector<std::unique_ptr<TIBCConnection>> closing;
    QMutexLocker lock(&d->mutex);
    d->clearDefinition(name, closing);
}

void TDAConnectionManager::ClearAllPools()
{
    std::vector<std::unique_ptr<TIBCConnection>> closing;
    {
        QMutexLocker lock(&d->mutex);
        QSet<QString> keys;
        for (const auto &entry : d->idle)
            keys.insert(entry.first);
        for (auto it = d->generation.keyBegin(); it != d->generation.keyEnd(); ++it)
            keys.insert(*it);
        for (const TDAConnectionDefinition &def : std::as_const(d->definitions))
            keys << poolKey(def.Name) << clientPoolKey(def.Name);
        for (const QString &key : keys)
            d->clear(key, closing);
    }
    closeConnectionsAtOnce(closing);
}

void TDAConnectionManager::ExpireIdleConnections()
{
    std::vector<std::unique_ptr<TIBCConnection>> closing;
    QMutexLocker lock(&d->mutex);
    d->expire(closing);
}

int TDAConnectionManager::PooledConnectionCount(const QString &name) const
{
    QMutexLocker lock(&d->mutex);
    const auto it = d->idle.find(poolKey(name));
    return it == d->idle.end() ? 0 : int(it->second.size());
}

int TDAConnectionManager::PooledClientConnectionCount(const QString &name) const
{
    QMutexLocker lock(&d->mutex);
    const auto it = d->idle.find(clientPoolKey(name));
    return it == d->idle.end() ? 0 : int(it->second.size());
}
