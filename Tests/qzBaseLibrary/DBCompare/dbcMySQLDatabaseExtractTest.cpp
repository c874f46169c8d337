// The MySQL back end live on MariaDB: the ADO binding's lifecycle, and the
// case table where a current and a desired database are made from two
// scripts, both extracted and compared, the script run on the current one,
// which then compares equal to the desired one with its rows kept.

#include "LiveServer.h"
#include "LiveSide.h"

#include "dbcConnection_ADO.h"
#include "dbcCustomObjs.h"
#include "dbcDBComparer.h"
#include "dbcDBStructure.h"
#include "dbcMySQLDatabaseExtract.h"
#include "dbcSQL_Exec.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

#include <memory>

namespace {

using dbcTest::LiveServer;

LiveServer &Maria()
{
    return LiveServer::Shared(LiveServer::MariaDB);
}

#define REQUIRE_MARIADB() REQUIRE_LIVE_SERVER(Maria())

// A file that does not open fails the test without stopping it, and the result is then an empty
// string. The content is decoded as UTF-8.
QString ReadFile(const QString &Name)
{
    QFile f(TestSupport::SourceFile(QStringLiteral("Tests/qzBaseLibrary/DBCompare/mysql/")) + Name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(Name);
    return QString::fromUtf8(f.readAll());
}

// A MySQL connection of the library on a database of the live server.
struct MySQLSide : dbcTest::LiveSide<TMySQLDBExtract>
{
    // Provider and database type are fixed here, so two sides differ only in the database they are
    // given.
    explicit MySQLSide(const QString &Database)
        : LiveSide(Maria(), QStringLiteral("MySQLProv"), dbMySQL, Database)
    {
    }
};

TEST(MySQLLive, BindingConnectsRunsQueriesAndDisconnects)
{
    REQUIRE_MARIADB();
    const QString db = Maria().CreateDatabase(QStringLiteral("binding"));
    ASSERT_FALSE(db.isEmpty());
    MySQLSide s(db);
    QStringList events;
    // All handlers write to one list, so the check at the end covers the order of the events as
    // well as their number.
    s.connection.OnBeforeConnect = [&](QObject *) { events << QStringLiteral("before connect"); };
    s.connection.OnAfterConnect = [&](QObject *) { events << QStringLiteral("after connect"); };
    s.connection.OnAfterDisconnect = [&](QObject *) { events << QStringLiteral("after disconnect"); };
    s.connection.MySQLServerOptions()->Names = QStringLiteral("utf8mb4");
    s.connection.SetConnected(true);
    ASSERT_TRUE(s.connection.GetConnected()) << qPrintable(s.errors.join(u'\n'));
    // Connecting while connected must do nothing; a second connect would add entries to the event
    // list compared below.
    s.connection.SetConnected(true);

    std::unique_ptr<TDBCQuery> q(s.connection.CreateQuery(nullptr));
    *q->GetSQL() = QStringList{QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20))")};
    q->ExecSQL();
    *q->GetSQL() = QStringList{QStringLiteral("INSERT INTO t (id, name) VALUES (:ID, :NAME)")};
    // The :ID and :NAME marks became parameters when the text was assigned, so both can be looked
    // up before a value is set.
    ASSERT_EQ(q->GetParams()->Count(), 2);
    q->ParamByName(QStringLiteral("ID"))->SetValue(7);
    // Text outside ASCII shows that the connection's character set holds both on the way in and on
    // the way out.
    q->ParamByName(QStringLiteral("NAME"))->SetValue(QStringLiteral("茶叶"));
    q->ExecSQL();
    // No transaction on the direct binding: the row is there for another
    // session at once.
    EXPECT_FALSE(s.connection.InTransaction());
    *q->GetSQL() = QStringList{QStringLiteral("SELECT id, name FROM t")};
    q->Open();
    ASSERT_FALSE(q->GetEof());
    // The column was selected as id and is asked for as ID, so the lookup must ignore case.
    EXPECT_EQ(q->FieldByName(QStringLiteral("ID"))->AsInteger(), 7);
    EXPECT_EQ(q->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("茶叶"));
    q->Next();
    // One row was inserted, so a single Next reaches the end.
    EXPECT_TRUE(q->GetEof());
    q->Close();

    QString info;
    s.connection.TestConnectInfo(info);
    // The prefix includes the server's version, so a server of another release series fails here.
    EXPECT_TRUE(info.startsWith(QStringLiteral("MySQL 10.11"))) << qPrintable(info);

    s.connection.SetConnected(false);
    EXPECT_FALSE(s.connection.GetConnected());
    EXPECT_EQ(events, (QStringList{QStringLiteral("before connect"), QStringLiteral("after connect"),
                                   QStringLiteral("after disconnect")}));

    // A refused login is reported, not raised, and leaves it disconnected.
    s.errors.clear();
    // Only the password changes, so the failure that follows comes from the login and not from the
    // server or the database name.
    s.ado.ConnectionString.replace(QStringLiteral("Password=qz"), QStringLiteral("Password=wrong"));
    s.connection.SetConnected(true);
    EXPECT_FALSE(s.connection.GetConnected());
    // Asserted rather than expected, because front() on an empty list is not allowed.
    ASSERT_EQ(s.errors.size(), 1);
    EXPECT_TRUE(s.errors.front().contains(QStringLiteral("Access denied"))) << qPrintable(s.errors.front());
}

TEST(MySQLLive, CaseTableConvergesAndKeepsRows)
{
    REQUIRE_MARIADB();
    const QString current = Maria().CreateDatabase(QStringLiteral("current"));
    ASSERT_FALSE(current.isEmpty());
    const QString desired = Maria().CreateDatabase(QStringLiteral("desired"));
    ASSERT_FALSE(desired.isEmpty());
    QString error;
    // Both scripts go to the server through the test helper and not through the library, so the
    // starting state does not depend on the code under test.
    ASSERT_TRUE(Maria().Execute(current, ReadFile(QStringLiteral("current.sql")), &error)) << qPrintable(error);
    ASSERT_TRUE(Maria().Execute(desired, ReadFile(QStringLiteral("desired.sql")), &error)) << qPrintable(error);

    // The master is the desired state and the target the one to be changed. Swapping them would
    // produce a script that turns the desired database back into the current one.
    MySQLSide master(desired), target(current);
    TSQLExec exec;
    // The script is run on this connection, so it must be the target's.
    exec.SetConnection(&target.connection);
    QStringList execErrors;
    exec.OnErrorMessage = [&](QObject *, const QString &t) { execErrors << t; };
    {
        // The calls in this block build on one another: extraction fills both models, the
        // comparison fills exec with statements, and only then is there a script to read and run.
        TDBComparer comparer;
        QStringList errors;
        comparer.OnErrorMessage = [&](QObject *, const QString &t) { errors << t; };
        comparer.SetDBMaster(&master.side);
        comparer.SetDBTarget(&target.side);
        comparer.SetExtractorMaster(&master.extract);
        comparer.SetExtractorTarget(&target.extract);
        comparer.SetSQLExec(&exec);
        ASSERT_TRUE(comparer.ExtractDatabases()) << qPrintable((errors + master.errors + target.errors).join(u'\n'));
        // Errors met while extracting gather in each extractor's own manager, so they are checked
        // apart from the result of ExtractDatabases.
        EXPECT_EQ(master.extract.GetMsgManager().GetErrCount(), 0) << qPrintable(master.extract.GetMsgManager().ErrSummary());
        EXPECT_EQ(target.extract.GetMsgManager().GetErrCount(), 0) << qPrintable(target.extract.GetMsgManager().ErrSummary());
        // The view and the table named by a reserved word must be in the master's model, or the
        // comparison would have nothing to say about them.
        ASSERT_NE(master.Model().FindObj(okViews, QStringLiteral("customer_names")), nullptr);
        ASSERT_NE(master.Model().FindObj(okTables, QStringLiteral("order")), nullptr);
        comparer.CompareDatabases();
        QStringList script;
        exec.GetScript(script, false);
        const QString text = script.join(u'\n');
        // Each fragment is searched for on its own and without regard to case, so neither the
        // order of the statements nor the text between the fragments is tested.
        for (const char *expected : {"`email`", "DROP", "`obsolete`", "VARCHAR(60)", "ENGINE=InnoDB",
                                     "idx_goods_title", "uk_customer_email", "idx_order_customer", "`note` TEXT FIRST",
                                     "ALTER TABLE `order` MODIFY COLUMN `amount`",
                                     "customer_names"})
            EXPECT_TRUE(text.contains(QLatin1String(expected), Qt::CaseInsensitive)) << expected << "\n"
                                                                                     << qPrintable(text);
        ASSERT_TRUE(exec.ExecuteScript()) << qPrintable(execErrors.join(u'\n')) << "\n" << qPrintable(text);
        EXPECT_TRUE(execErrors.isEmpty()) << qPrintable(execErrors.join(u'\n'));
    }

    // Extracted again, the upgraded database compares equal.
    MySQLSide master2(desired), target2(current);
    // This one gets no connection, as it only collects the statements of the second comparison and
    // never runs them.
    TSQLExec exec2;
    TDBComparer comparer;
    comparer.SetDBMaster(&master2.side);
    comparer.SetDBTarget(&target2.side);
    comparer.SetExtractorMaster(&master2.extract);
    comparer.SetExtractorTarget(&target2.extract);
    comparer.SetSQLExec(&exec2);
    // New sides are used so that the models are read from the server again, not carried over from
    // before the script ran.
    ASSERT_TRUE(comparer.ExtractDatabases());
    comparer.CompareDatabases();
    QStringList again;
    exec2.GetScript(again, false);
    // The test is for statements that would run, not for an empty script, and the script's text is
    // printed if there are some.
    EXPECT_FALSE(exec2.HasRunnableStatements()) << qPrintable(again.join(u'\n'));

    target2.connection.SetConnected(true);
    std::unique_ptr<TDBCQuery> q(target2.connection.CreateQuery(nullptr));
    // The query has no parameters, so the search for them is switched off before the text is
    // assigned.
    q->SetParamCheck(false);
    *q->GetSQL() = QStringList{QStringLiteral("SELECT c.name, c.city, g.title, g.price, g.note, o.amount "
                                              "FROM customer c, goods g, `order` o")};
    q->Open();
    // The three tables are joined without a condition, so one empty table would leave no rows at
    // all. A row here means that none of them lost its data.
    ASSERT_FALSE(q->GetEof());
    EXPECT_EQ(q->Field(0)->AsString(), QStringLiteral("Zhang"));
    EXPECT_EQ(q->Field(1)->AsString(), QStringLiteral("Hangzhou"));
    EXPECT_EQ(q->Field(2)->AsString(), QStringLiteral("Tea"));
    // Read as text, the price shows its two decimals too, so a changed scale would be noticed as
    // well as a changed value.
    EXPECT_EQ(q->Field(3)->AsString(), QStringLiteral("9.50"));
    EXPECT_EQ(q->Field(4)->AsString(), QStringLiteral("green"));
    EXPECT_EQ(q->Field(5)->AsString(), QStringLiteral("19.00"));
    target2.connection.SetConnected(false);
}

} // namespace
