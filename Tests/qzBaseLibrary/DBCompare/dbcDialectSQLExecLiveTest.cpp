// The PostgreSQL and MySQL executors live on PostgreSQL 15 and MariaDB: the
// desired script of each system's case table loads and runs on an empty
// database, which then compares equal to a database the server's own client
// made from that script; the connection stays connected
// after the run; a failing statement is reported and counted while the
// rest of a MySQL script still runs, and a PostgreSQL script, which runs in
// one transaction, is rolled back whole.

#include "LiveServer.h"
#include "LiveSide.h"
#include "TestFolders.h"

#include "dbcCompObj.h"
#include "dbcDBComparer.h"
#include "dbcMySQLDatabaseExtract.h"
#include "dbcMySQLExec.h"
#include "dbcPGDatabaseExtract.h"
#include "dbcPGSQLExec.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

namespace {

using dbcTest::LiveServer;

// Joins one system's executor and extractor types with the data that differs between systems, so
// both checks are written once. The checks return void because GoogleTest's ASSERT macros need it;
// a failed ASSERT leaves just the check it stands in, and the test goes on with the next one.
template <class TExec, class TExtract>
struct LiveDialect
{
    LiveServer::Kind server;
    const char *provider;
    TDatabaseType type;
    // Path of the script, relative to the DBCompare test folder.
    const char *desired;

    LiveServer &Server() const { return LiveServer::Shared(server); }

    // Loads and runs the desired script on a new database.
    void RunsTheCaseScriptAndReadsBackEqual() const
    {
        // An empty name means that the database could not be created.
        const QString db = Server().CreateDatabase(QStringLiteral("exec"));
        ASSERT_FALSE(db.isEmpty());
        const QString file = TestSupport::SourceFile(QStringLiteral("Tests/qzBaseLibrary/DBCompare/")) + QLatin1String(desired);
        {
            // The inner block ends this side and its connection before the database is opened
            // again for the comparison.
            dbcTest::LiveSide<TExtract> side(Server(), QLatin1String(provider), type, db);
            TExec exec;
            exec.SetConnection(&side.connection);
            QStringList log;
            QStringList errors;
            exec.OnLogNextLine = [&](QObject *, const QString &t) { log << t; };
            exec.OnErrorMessage = [&](QObject *, const QString &t) { errors << t; };
            exec.LoadFromFile(file);
            ASSERT_GT(exec.GetStatementsCount(), 0);
            EXPECT_EQ(log.last(), QStringLiteral("Script loaded."));
            // Loading must not connect. That way the connected state seen after the run is known
            // to be the run's own doing.
            ASSERT_FALSE(side.connection.GetConnected());
            EXPECT_TRUE(exec.ExecuteScript()) << qPrintable(errors.join(u'\n'));
            EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
            EXPECT_TRUE(side.connection.GetConnected());
            EXPECT_EQ(log.last(), QStringLiteral("< Script executed succesfully! >"));
            side.connection.SetConnected(false);
        }

        // The same script run by the server's own client makes the same
        // database.
        const QString byClient = Server().CreateDatabase(QStringLiteral("client"));
        ASSERT_FALSE(byClient.isEmpty());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString error;
        ASSERT_TRUE(Server().Execute(byClient, QString::fromUtf8(f.readAll()), &error)) << qPrintable(error);
        // The client's database is the master and the executor's the target, so whatever the
        // executor failed to make would turn up as an update statement.
        dbcTest::LiveSide<TExtract> master(Server(), QLatin1String(provider), type, byClient);
        dbcTest::LiveSide<TExtract> target(Server(), QLatin1String(provider), type, db);
        // A plain executor that merely collects the comparer's script; it gets no connection and
        // is not run.
        TSQLExec exec;
        TDBComparer comparer;
        QStringList errors;
        comparer.OnErrorMessage = [&](QObject *, const QString &t) { errors << t; };
        comparer.DatabaseType = type;
        comparer.SetDBMaster(&master.side);
        comparer.SetDBTarget(&target.side);
        comparer.SetExtractorMaster(&master.extract);
        comparer.SetExtractorTarget(&target.extract);
        comparer.SetSQLExec(&exec);
        ASSERT_TRUE(comparer.ExtractDatabases()) << qPrintable((errors + master.errors + target.errors).join(u'\n'));
        comparer.CompareDatabases();
        QStringList again;
        exec.GetScript(again, false);
        // No runnable statement means that the databases are equal. The script is fetched
        // beforehand so that a failure can show the differences.
        EXPECT_FALSE(exec.HasRunnableStatements()) << qPrintable(again.join(u'\n'));
    }

    void ReportsAFailingStatement() const
    {
        const QString db = Server().CreateDatabase(QStringLiteral("fail"));
        ASSERT_FALSE(db.isEmpty());
        dbcTest::LiveSide<TExtract> side(Server(), QLatin1String(provider), type, db);
        TExec exec;
        exec.SetConnection(&side.connection);
        QStringList errors;
        exec.OnErrorMessage = [&](QObject *, const QString &t) { errors << t; };
        // The second statement repeats the first and so has to fail, and the third shows whether
        // the run went on after it.
        exec.LoadScript(QStringLiteral("CREATE TABLE twice (a INT);\n"
                                       "CREATE TABLE twice (a INT);\n"
                                       "CREATE TABLE after_it (b INT);\n")
                            .split(u'\n'));
        ASSERT_EQ(exec.GetStatementsCount(), 3);
        EXPECT_FALSE(exec.ExecuteScript());
        if (type == dbPostgreSQL) {
            // The failure and the roll-back it caused.
            EXPECT_EQ(exec.ErrorCount, 2);
            ASSERT_EQ(errors.size(), 2);
            EXPECT_TRUE(errors.front().contains(QLatin1String("twice"))) << qPrintable(errors.front());
            EXPECT_TRUE(errors.back().contains(QLatin1String("rolled back"))) << qPrintable(errors.back());
            // The first statement did run before the failure, but the roll-back undid it, so it
            // must not count as executed either.
            for (int i = 0; i < 3; ++i)
                EXPECT_FALSE(exec.GetStatement(i)->Executed) << i;
            side.connection.SetConnected(false);
            QString error;
            // Asked past the executor, the server itself must not know the table: the query has to
            // fail.
            EXPECT_FALSE(Server().Execute(db, QStringLiteral("SELECT a FROM twice"), &error));
            return;
        }
        EXPECT_EQ(exec.ErrorCount, 1);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.front().contains(QLatin1String("twice"))) << qPrintable(errors.front());
        // The message is kept on the failing statement as well as reported, with the same text in
        // both places.
        EXPECT_EQ(exec.GetStatement(1)->ErrorText, errors.front());
        EXPECT_TRUE(exec.GetStatement(0)->Executed);
        EXPECT_FALSE(exec.GetStatement(1)->Executed);
        EXPECT_TRUE(exec.GetStatement(2)->Executed);
        EXPECT_TRUE(side.connection.GetConnected());
        side.connection.SetConnected(false);
        QString error;
        // The query succeeds just when the statement after the failing one really reached the
        // server.
        EXPECT_TRUE(Server().Execute(db, QStringLiteral("SELECT b FROM after_it"), &error)) << qPrintable(error);
    }
};

// The values follow the order of the fields: server, provider, database type, script.
const LiveDialect<TPGSQLExec, TPGDBExtract> PostgreSQL{LiveServer::PostgreSQL, "PostgreSQL",
                                                                        dbPostgreSQL, "pgsql/desired.sql"};
const LiveDialect<TMySQLExec, TMySQLDBExtract> MariaDB{LiveServer::MariaDB, "MySQLProv", dbMySQL,
                                                                           "mysql/desired.sql"};

TEST(DialectSQLExecLive, PostgreSQLRunsItsCaseScript)
{
    // Stands before both checks, since each starts by creating a database on that server.
    REQUIRE_LIVE_SERVER(PostgreSQL.Server());
    PostgreSQL.RunsTheCaseScriptAndReadsBackEqual();
    PostgreSQL.ReportsAFailingStatement();
}

TEST(DialectSQLExecLive, MySQLRunsItsCaseScript)
{
    REQUIRE_LIVE_SERVER(MariaDB.Server());
    MariaDB.RunsTheCaseScriptAndReadsBackEqual();
    MariaDB.ReportsAFailingStatement();
}

} // namespace
