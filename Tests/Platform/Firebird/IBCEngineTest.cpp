// The engine as a whole: the list of open connections, cancelling what they
// run, the last detach of a database whatever errno holds, and the
// shutdown. A program of its own, since the shutdown is for good: the
// shutdown test comes last.

#include "FirebirdFixture.h"
#include "FirebirdTools.h"
#include "IBCEngine.h"
#include "IBCError.h"
#include "IBCQuery.h"
#include "IBCTransaction.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The engine's code of a cancelled statement.
constexpr long kCancelled = 335544794; // isc_cancelled

} // namespace

using EngineTest = FirebirdTest;

TEST_F(EngineTest, ConnectionsAreListedWhileAttached)
{
    const int before = TIBCEngine::ConnectionCount();
    auto first = goodsDatabase();
    auto second = connect();
    EXPECT_EQ(TIBCEngine::ConnectionCount(), before + 2);
    second->Disconnect();
    EXPECT_EQ(TIBCEngine::ConnectionCount(), before + 1);
    first.reset();
    EXPECT_EQ(TIBCEngine::ConnectionCount(), before);

    // A connection that could not attach is not listed.
    TIBCConnection missing;
    missing.SetDatabase(path(QStringLiteral("none.fdb")));
    EXPECT_THROW(missing.Connect(), EIBCError);
    EXPECT_EQ(TIBCEngine::ConnectionCount(), before);
}

TEST_F(EngineTest, CancelEndsTheRunningStatementWithAnErrorAndLeavesTheConnectionUsable)
{
    auto connection = goodsDatabase();
    // Billions of rows to count: it runs until cancelled.
    auto running = std::async(std::launch::async, [&] {
        TIBCQuery q(*connection);
        q.SetSQL(QStringLiteral("SELECT COUNT(*) FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C, RDB$FIELDS D"));
        try {
            q.Open();
            return 0L;
        } catch (const EIBCError &e) {
            return e.GdsCode();
        }
    });
    // A cancel that comes before the statement has started finds nothing to
    // end, so it is repeated until the statement has gone.
    for (int i = 0; i < 200 && running.wait_for(50ms) != std::future_status::ready; ++i)
        TIBCEngine::CancelOperations();
    ASSERT_EQ(running.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(running.get(), kCancelled);

    // The failed statement's transaction was rolled back with it.
    EXPECT_FALSE(connection->InTransaction());
    TIBCQuery q(*connection);
    q.SetSQL(QStringLiteral("SELECT COUNT(*) FROM GOODS"));
    q.Open();
    EXPECT_EQ(q.Field(0).AsInteger(), 0);
}

// The engine repeats its check of a shared file it opens for as long as
// errno reads EINTR; the main thread's errno reads so after a stop signal
// interrupted its event loop. Closing the last connection of a database
// opens such a file.
TEST_F(EngineTest, LastDetachOfADatabaseEndsWhateverErrnoHeld)
{
    auto connection = goodsDatabase();
    auto detached = std::async(std::launch::async, [&] {
        errno = EINTR;
        connection->Disconnect();
    });
    if (detached.wait_for(20s) != std::future_status::ready) {
        ADD_FAILURE() << "the detach did not end";
        // The engine's lock is held by the spinning thread: nothing else
        // can end this process.
        std::_Exit(1);
    }
    detached.get();
    EXPECT_FALSE(connection->Connected());
}

TEST_F(EngineTest, ShutdownClosesWhatIsLeftAndRefusesNewConnections)
{
    auto connection = goodsDatabase();
    connection->ExecSQL(QStringLiteral("INSERT INTO GOODS (NAME_) VALUES ('committed')"));
    // Left behind: an open transaction with a row in it and an open cursor.
    connection->StartTransaction();
    auto insert = std::make_unique<TIBCQuery>(*connection);
    insert->SetSQL(QStringLiteral("INSERT INTO GOODS (NAME_) VALUES ('never committed')"));
    insert->ExecSQL();
    auto cursor = std::make_unique<TIBCQuery>(*connection);
    cursor->SetSQL(QStringLiteral("SELECT NAME_ FROM GOODS"));
    cursor->Open();
    auto other = connect();
    ASSERT_GE(TIBCEngine::ConnectionCount(), 2);

    TIBCEngine::Shutdown();
    EXPECT_TRUE(TIBCEngine::IsShutDown());
    EXPECT_EQ(TIBCEngine::ConnectionCount(), 0);
    EXPECT_FALSE(connection->Connected());
    EXPECT_FALSE(other->Connected());
    TIBCEngine::Shutdown(); // a second time: nothing

    // Nothing attaches any more, not even the service manager.
    TIBCConnection late;
    late.SetDatabase(path(QStringLiteral("test.fdb")));
    EXPECT_THROW(late.Connect(), EIBCError);
    EXPECT_THROW(TIBCConnection::EngineVersion(), EIBCError);
    EXPECT_THROW(createDatabase(QStringLiteral("late.fdb")), EIBCError);

    // What is freed afterwards lets go without calling the engine.
    cursor.reset();
    insert.reset();
    connection.reset();
    other.reset();

    // The database is whole, and holds what was committed only.
    const QString file = path(QStringLiteral("test.fdb"));
    FirebirdTools::ExpectValidDatabase(file);
    const QString rows = FirebirdTools::Isql(file, "SET LIST ON; SELECT LIST(NAME_) AS NAMES FROM GOODS;\n");
    EXPECT_TRUE(rows.contains(QStringLiteral("committed"))) << rows.toStdString();
    EXPECT_FALSE(rows.contains(QStringLiteral("never committed"))) << rows.toStdString();
}
