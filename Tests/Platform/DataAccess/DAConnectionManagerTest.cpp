// Connection strings, connection definitions in their XML form, and the
// pool of connections on real embedded databases.

#include "DAConnectionManager.h"
#include "DAConnectionString.h"
#include "DAError.h"
#include "DataAccessFixture.h"
#include "IBCConnection.h"
#include "IBCQuery.h"

#include <QtCore/QFile>

#include <atomic>
#include <limits>
#include <thread>

namespace {

// Covers connection strings as text, named definitions as XML, and the pool that hands out
// database connections as shared pointers. The string and XML tests work in memory and on one
// temporary file; the pool tests share a fixture with one default definition and a clock moved by
// hand. They acquire connections, let the pointers go and read the idle counts. A connection
// counts as pooled only once its pointer has been released, so the place of each reset() or
// closing brace before a count check is part of the test.
TEST(DAConnectionStringTest, StringsAreParsedAndBuilt)
{
    // Lookups deliberately spell keys differently from the text: "User ID" has to find UserID and
    // "password" has to find Password. The text is split at the first equals sign, so Database=x=y
    // gives the value x=y.
    const struct
    {
        const char *text;
        const char *driver;
        // A sample of the keys; the rewritten text covers the ones not listed here.
        QList<std::pair<QString, QString>> values;
        // What is written back drops blanks around keys and unquoted values, a closing semicolon
        // and a piece without an equals sign such as junk. Role= stays, since a key with an empty
        // value is still a key. Quotes return where the value needs them, as for a;b"c or a value
        // with outer blanks.
        const char *rewritten;
    } cases[] = {
        {"IBDAC?Database=/srv/qz/Data/Demo.WDB;UserID=SYSDBA;Password=plumbweed;Dialect=3;Charset=GB_2312", "IBDAC",
         {{"Database", "/srv/qz/Data/Demo.WDB"}, {"User ID", "SYSDBA"}, {"password", "plumbweed"}, {"Dialect", "3"},
          {"Charset", "GB_2312"}},
         "IBDAC?Database=/srv/qz/Data/Demo.WDB;UserID=SYSDBA;Password=plumbweed;Dialect=3;Charset=GB_2312"},
        {"IBO?Server=localhost; Database = C:\\qz\\Data\\演示.WDB ;UserID=SYSDBA", "IBO",
         {{"Server", "localhost"}, {"Database", "C:\\qz\\Data\\演示.WDB"}},
         "IBO?Server=localhost;Database=C:\\qz\\Data\\演示.WDB;UserID=SYSDBA"},
        {"Database=\"a;b\"\"c\";Password= \" x \"", "", {{"Database", "a;b\"c"}, {"Password", " x "}},
         "Database=\"a;b\"\"c\";Password=\" x \""},
        {"DBX?AuxDriver=ASE;Server=s;Database=d;UserID=u;Password=p;", "DBX", {{"AuxDriver", "ASE"}, {"UserID", "u"}},
         "DBX?AuxDriver=ASE;Server=s;Database=d;UserID=u;Password=p"},
        {"IBDAC?Database=x=y;junk;Role=", "IBDAC", {{"Database", "x=y"}, {"Role", ""}}, "IBDAC?Database=x=y;Role="},
    };
    for (const auto &c : cases) {
        const TDAConnectionString s(QString::fromUtf8(c.text));
        EXPECT_EQ(s.DriverName(), QString::fromUtf8(c.driver)) << c.text;
        for (const auto &[key, value] : c.values)
            EXPECT_EQ(s.Value(key), value) << c.text << " " << key.toStdString();
        EXPECT_EQ(s.ToString(), QString::fromUtf8(c.rewritten)) << c.text;
        // Writing has to be stable: parsing the written form and writing it again must change
        // nothing, or a string would drift with each load and save.
        EXPECT_EQ(TDAConnectionString(s.ToString()).ToString(), s.ToString()) << c.text;
    }

    TDAConnectionString s(QStringLiteral("IBO?Database=d;UserID=u"));
    s.SetDriverName(QStringLiteral("IBDAC"));
    // An existing key keeps its place and its spelling: setting userid changes the value behind
    // UserID. Charset is new and goes to the end.
    s.SetValue(QStringLiteral("userid"), QStringLiteral("SYSDBA"));
    s.SetValue(QStringLiteral("Charset"), QStringLiteral("GB_2312"));
    EXPECT_EQ(s.ToString(), QStringLiteral("IBDAC?Database=d;UserID=SYSDBA;Charset=GB_2312"));
    // With no driver name given, Build() falls back to IBDAC and adds the dialect and character
    // set itself.
    EXPECT_EQ(TDAConnectionString::Build(QString(), QStringLiteral("/d/演示.WDB"), QStringLiteral("SYSDBA"), QStringLiteral("pw")),
              QStringLiteral("IBDAC?Database=/d/演示.WDB;UserID=SYSDBA;Password=pw;Dialect=3;Charset=GB_2312"));
}

// Loads two definitions, saves them to a file, reads that into a second manager and compares the
// two field by field. Broken texts are then loaded over good definitions to show that a load takes
// effect whole or not at all.
TEST(DAConnectionManagerXmlTest, DefinitionsRoundTripThroughTheirXmlForm)
{
    // The second definition leaves out Description and ConnectionType, so both are optional.
    // Default is written as True in one and false in the other, so its case does not matter.
    const QString xml = QString::fromUtf8(R"(<?xml version="1.0" encoding="UTF-8"?>
<ConnectionManager>
  <Definitions>
    <Definition>
      <Name>Nolvo</Name>
      <ConnectionString>IBDAC?Database=/srv/Nolvo.FDB;UserID=SYSDBA;Password=p;Dialect=3;Charset=GB_2312</ConnectionString>
      <Default>True</Default>
      <Description>默认连接</Description>
      <ConnectionType>Firebird</ConnectionType>
    </Definition>
    <Definition>
      <Name>演示账套</Name>
      <ConnectionString>IBDAC?Database=/srv/Data/Demo.WDB;UserID=SYSDBA;Password=&quot;a;b&quot;</ConnectionString>
      <Default>false</Default>
    </Definition>
  </Definitions>
</ConnectionManager>)");
    TDAConnectionManager m;
    m.LoadFromXml(xml);
    ASSERT_EQ(m.ConnectionCount(), 2);
    EXPECT_EQ(m.DefaultConnectionName(), QStringLiteral("Nolvo"));
    const auto demo = m.FindConnection(QStringLiteral("演示账套"));
    ASSERT_TRUE(demo.has_value());
    EXPECT_FALSE(demo->Default);
    // Two layers of quoting come off in turn: XML turns &quot;a;b&quot; into "a;b", and the
    // connection string parser takes the quotes away. Without them the semicolon would end the
    // password after a.
    EXPECT_EQ(TDAConnectionString(demo->ConnectionString).Password(), QStringLiteral("a;b"));
    // Names are found whatever their case: nolvo gives Nolvo.
    EXPECT_EQ(m.FindConnection(QStringLiteral("nolvo"))->Description, QStringLiteral("默认连接"));

    TestSupport::TempDir dir(QStringLiteral("cm"));
    const QString file = dir.filePath(QStringLiteral("Profiles.xml"));
    m.SaveToFile(file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The raw bytes are checked, not decoded text, so the declared encoding and the one really
    // used on disk are both held to UTF-8.
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << bytes.left(60).toStdString();
    EXPECT_TRUE(bytes.contains(QStringLiteral("<Name>演示账套</Name>").toUtf8()));

    TDAConnectionManager back;
    back.LoadFromFile(file);
    const QList<TDAConnectionDefinition> a = m.Connections(), b = back.Connections();
    // Has to stop the test on a mismatch, as the loop below indexes both lists by the size of the
    // first. Comparing by position also checks that the order of definitions survives.
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].Name, b[i].Name);
        EXPECT_EQ(a[i].ConnectionString, b[i].ConnectionString);
        EXPECT_EQ(a[i].Default, b[i].Default);
        EXPECT_EQ(a[i].Description, b[i].Description);
        EXPECT_EQ(a[i].ConnectionType, b[i].ConnectionType);
    }

    // Three kinds of damage: a Default that is neither true nor false, a definition without a
    // name, and a document that ends before its root element is closed.
    for (const char *bad : {"<ConnectionManager><Definitions><Definition><Name>x</Name><Default>maybe</Default>"
                            "</Definition></Definitions></ConnectionManager>",
                            "<ConnectionManager><Definitions><Definition/></Definitions></ConnectionManager>",
                            "<ConnectionManager>"}) {
        TDAConnectionManager broken;
        // Good definitions go in first, so that a failed load has something it could destroy.
        broken.LoadFromXml(xml);
        EXPECT_THROW(broken.LoadFromXml(QString::fromUtf8(bad)), EDAException) << bad;
        EXPECT_EQ(broken.ConnectionCount(), 2) << bad; // a bad file leaves the definitions as they were
    }
    EXPECT_THROW(back.LoadFromFile(dir.filePath(QStringLiteral("missing.xml"))), EDAException);
}

// Gives each pool test a manager with a single default definition on the embedded test database,
// logged on as SYSDBA, and a clock that stands still until the test moves it.
class ConnectionPoolTest : public DataAccessTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, because the definition added next names a database
        // file under its path.
        DataAccessTest::SetUp();
        manager.AddConnection({QStringLiteral("账套一"),
                               TDAConnectionString::Build(QString(), path(QStringLiteral("test.fdb")), QStringLiteral("SYSDBA"),
                                                          QStringLiteral("pw")),
                               true});
        // The lambda reads the member at each call, so adding to now moves the manager's time and
        // no test has to sleep.
        manager.SetClock([this] { return now; });
    }

    TDAConnectionManager manager;
    // In milliseconds, while the pool timeout is given in seconds: 120 seconds are 120000 here.
    // The start value itself does not matter, only the differences.
    qint64 now = 1000;
};

TEST_F(ConnectionPoolTest, ReleasedConnectionsComeBackCleanAndAreReused)
{
    EXPECT_EQ(manager.MaxPoolSize(), 50);
    EXPECT_EQ(manager.PoolTimeoutSeconds(), 120);
    // A plain pointer, kept only to compare addresses. A shared pointer here would keep the
    // connection in use and out of the pool.
    TIBCConnection *first = nullptr;
    {
        auto c = manager.AcquireConnection(QStringLiteral("账套一"));
        first = c.get();
        ASSERT_TRUE(c->Connected());
        c->StartTransaction();
        c->ExecSQL(QStringLiteral("INSERT INTO FACTORY VALUES (9, 'left open')"));
    } // released with its transaction open
    EXPECT_EQ(manager.PooledConnectionCount(QStringLiteral("账套一")), 1);

    auto again = manager.AcquireConnection(); // the default definition
    // The same object comes back, so the connection was reused and not opened anew.
    EXPECT_EQ(again.get(), first);
    EXPECT_FALSE(again->InTransaction());
    EXPECT_EQ(manager.PooledConnectionCount(QStringLiteral("账套一")), 0);
    // The open insert was rolled back on release, not committed: row 9 is not there.
    EXPECT_FALSE(scalar(QStringLiteral("SELECT ID_ FROM FACTORY WHERE ID_ = 9")).isValid());

    auto fresh = manager.NewConnection(QStringLiteral("账套一"));
    EXPECT_TRUE(fresh->Connected());
    fresh.reset();
    EXPECT_EQ(manager.PooledConnectionCount(QStringLiteral("账套一")), 0); // never pooled

    EXPECT_THROW(manager.AcquireConnection(QStringLiteral("没有的账套")), EDAException);
    // A definition with a driver the pool does not serve can be added; it is refused only when a
    // connection is asked for.
    manager.AddConnection({QStringLiteral("Other"), QStringLiteral("DBX?AuxDriver=ASE;Database=x")});
    EXPECT_THROW(manager.AcquireConnection(QStringLiteral("Other")), EDAException);
}

TEST_F(ConnectionPoolTest, ThePoolKeepsItsLimitAndClosesIdleConnectionsInTime)
{
    manager.SetMaxPoolSize(3);
    {
        // Holds five connections at once with a limit of three: the limit bounds the idle ones
        // kept, not those in use. When the vector goes out of scope all five come back, and two of
        // them are not kept.
        std::vector<std::shared_ptr<TIBCConnection>> held;
        for (int i = 0; i < 5; ++i)
            held.push_back(manager.AcquireConnection());
    }
    EXPECT_EQ(manager.PooledConnectionCount(QStringLiteral("账套一")), 3);

    // The three idle connections were released at 1000, so at 120999 they have been idle for
    // 119999 ms, one short of the timeout.
    now += 119999;
    manager.ExpireIdleConnections();
    EXPECT_EQ(manager.PooledConnectionCount(QStringLiteral("账套一")), 3);
    auto used = manager.AcquireConnection(); // used now: its clock starts again when it comes back
    used.reset();
    // At 121000 the two untouched connections reach exactly 120000 ms and are closed, so the limit
    // itself counts as expired. The one just used has been idle for 1 ms and stays.
    now += 1;
    manager.ExpireIdleConnections();
    EXPECT_EQ(manager.PooledConnectionCount(QStringLiteral("账套一")), 1);
    now += 120000;
    manager.ExpireIdleConnections();
    EXPECT_EQ(manager.PooledConnectionCount(QStringLiteral("账套一")), 0);
}

TEST_F(ConnectionPoolTest, ClearingAPoolAlsoDropsConnectionsInUse)
{
    // Taken before the next call and still held, so that call has to get a second connection,
    // which then becomes the idle one.
    auto inUse = manager.AcquireConnection();
    manager.AcquireConnection().reset();
    EXPECT_EQ(manager.PooledConnectionCount(QStringLiteral("账套一")), 1);
    manager.ClearPool(QStringLiteral("账套一"));
    EXPECT_EQ(manager.PooledConnectionCount(QStringLiteral("账套一")), 0);
    // It was out while the pool was cleared, so on its return it is closed instead of being kept.
    inUse.reset();
    EXPECT_EQ(manager.PooledConnectionCount(QStringLiteral("账套一")), 0);

    // Reloading definitions closes the pool of one whose string changed.
    manager.AcquireConnection().reset();
    EXPECT_EQ(manager.PooledConnectionCount(QStringLiteral("账套一")), 1);
    const auto def = manager.FindConnection(QStringLiteral("账套一"));
    TDAConnectionManager other;
    // The same name with ;Role=R added: the definition stays, but its connection string differs,
    // which makes the idle connection unfit for reuse.
    other.AddConnection({def->Name, def->ConnectionString + QStringLiteral(";Role=R"), true});
    manager.LoadFromXml(other.SaveToXml());
    EXPECT_EQ(manager.PooledConnectionCount(QStringLiteral("账套一")), 0);
}

TEST_F(ConnectionPoolTest, ClientConnectionsAreTheClientUsersFromAPoolOfTheirOwn)
{
    const QString name = QStringLiteral("账套一");
    // Asks the server who is logged on, so the check does not rest on what the manager says about
    // its connections.
    const auto currentUser = [](TIBCConnection &c) {
        TIBCQuery q(c);
        q.SetSQL(QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE"));
        q.Open();
        return q.Field(0).AsString().trimmed();
    };
    EXPECT_EQ(manager.ClientUserName(), QStringLiteral("QZCLIENT"));
    TIBCConnection *first = nullptr;
    {
        auto client = manager.AcquireClientConnection(name);
        first = client.get();
        EXPECT_TRUE(TDAConnectionManager::IsClientConnection(*client));
        EXPECT_EQ(currentUser(*client), QStringLiteral("QZCLIENT"));
        auto owner = manager.AcquireConnection(name);
        EXPECT_FALSE(TDAConnectionManager::IsClientConnection(*owner));
        EXPECT_EQ(currentUser(*owner), QStringLiteral("SYSDBA"));
    }
    // Each connection went back to the pool it came from, so both counts are one.
    EXPECT_EQ(manager.PooledConnectionCount(name), 1);
    EXPECT_EQ(manager.PooledClientConnectionCount(name), 1);
    {
        // The owner is taken first while a client connection also lies idle; with one shared pool
        // it could be handed the client's.
        auto owner = manager.AcquireConnection(name);
        EXPECT_NE(owner.get(), first); // the pools never mix
        auto client = manager.AcquireClientConnection(name);
        EXPECT_EQ(client.get(), first);
    }

    // Clearing the definition's pool clears both: a restore needs every
    // attachment gone.
    manager.ClearPool(name);
    EXPECT_EQ(manager.PooledConnectionCount(name), 0);
    EXPECT_EQ(manager.PooledClientConnectionCount(name), 0);

    // Another client user: the idle ones of the earlier go.
    manager.AcquireClientConnection(name).reset();
    // Idle connections are logged on as the earlier user and cannot change that, so they are
    // dropped at once.
    manager.SetClientUser(QStringLiteral("QZREPORT"), QStringLiteral("secret"));
    EXPECT_EQ(manager.PooledClientConnectionCount(name), 0);
    // The temporary pointer lives until the end of the whole expression, so the reference passed
    // to the lambda stays valid during the query.
    EXPECT_EQ(currentUser(*manager.AcquireClientConnection(name)), QStringLiteral("QZREPORT"));

    // A user that restricts nothing is refused, and so is a definition that
    // connects as the client user itself.
    for (const char *user : {"", "  ", "sysdba"})
        EXPECT_THROW(manager.SetClientUser(QString::fromLatin1(user), QString()), EDAException) << user;
    // The refused names above, sysdba in lower case among them, left the client user as it was.
    EXPECT_EQ(manager.ClientUserName(), QStringLiteral("QZREPORT"));
    // The user is written in lower case on purpose: qzreport has to be recognized as the client
    // user QZREPORT.
    manager.AddConnection({QStringLiteral("AsClient"),
                           TDAConnectionString::Build(QString(), path(QStringLiteral("test.fdb")), QStringLiteral("qzreport"),
                                                      QString())});
    EXPECT_THROW(manager.AcquireClientConnection(QStringLiteral("AsClient")), EDAException);
}

TEST_F(ConnectionPoolTest, ThreadsShareThePool)
{
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                // An exception that left a thread's function would end the whole process, so each
                // one is caught and counted.
                try {
                    // Declared before the query, so the query is destroyed first and the
                    // connection goes back to the pool with nothing still using it.
                    auto c = manager.AcquireConnection();
                    TIBCQuery q(*c);
                    q.SetSQL(QStringLiteral("SELECT COUNT(*) FROM GOODS"));
                    q.Open();
                    if (q.Field(0).AsInteger() != 3)
                        ++failures;
                } catch (...) {
                    ++failures;
                }
            }
        });
    }
    // The threads are joined before the counts are read; by then each has released its connection.
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GE(manager.PooledConnectionCount(QStringLiteral("账套一")), 1);
    // Four threads hold at most one connection each at a time, so their 100 acquisitions need no
    // more than four.
    EXPECT_LE(manager.PooledConnectionCount(QStringLiteral("账套一")), 4);
}

// Callers that come at once to an empty pool and each hold a connection for
// a moment share the connections that open, instead of each opening its own.
// How many open depends on how long a caller holds one against how long one
// takes to open, which the machine's load moves both ways (9 of 16 were seen
// on a busy machine): what holds whatever the load is that not every caller
// opens its own. A caller waits for a connection given back as long as one
// is being opened, so that a machine that takes seconds to open one (all 16
// opened their own beside a full build at the default second) does not make
// the callers open their own for want of patience.
TEST_F(ConnectionPoolTest, CallersAtOnceShareTheFirstConnectionsThatOpen)
{
    constexpr int kCallers = 16;
    manager.SetGrowWaitMilliseconds(std::numeric_limits<int>::max());
    std::atomic<int> ready{0}, failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kCallers; ++t) {
        threads.emplace_back([&] {
            ++ready;
            // A starting gate: each thread counts itself and yields until all 16 are there, so
            // that the calls reach the empty pool close together.
            while (ready < kCallers)
                std::this_thread::yield();
            try {
                auto c = manager.AcquireConnection();
                TIBCQuery q(*c);
                q.SetSQL(QStringLiteral("SELECT COUNT(*) FROM GOODS"));
                q.Open();
                // The comparison is evaluated first and adds 1 for a wrong count, 0 for the right
                // one.
                failures += q.Field(0).AsInteger() != 3;
            } catch (...) {
                ++failures;
            }
        });
    }
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    // With the callers gone, the connections they opened lie idle, so the idle count tells how
    // many were opened. That holds because 16 is below the default limit of 50 and the clock
    // stands still, so nothing was closed meanwhile.
    const int opened = manager.PooledConnectionCount(QStringLiteral("账套一"));
    EXPECT_GE(opened, 1);
    EXPECT_LT(opened, kCallers);
}

} // namespace
