// The SQL Anywhere executor creates a database with the server's own
// CREATE DATABASE statement: on a closed connection it connects first, and
// a statement the server refuses fails like any other while the run goes
// on.

#include "ReplayConnection.h"

#include "dbcASASQLExec.h"

#include <gtest/gtest.h>

namespace {

TEST(TASASQLExec, CreateDatabaseRunsAsTheServersOwnStatement)
{
    struct Case
    {
        const char *name;
        const char *replay;
        bool ok;
        QStringList errors;
    };
    const Case cases[] = {
        {"created", "", true, {}},
        {"refused", "@query\nCREATE DATABASE 'shop.db'\n@error Database \"shop.db\" already exists\n", false,
         {QStringLiteral("Database \"shop.db\" already exists")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dbcTest::ReplayConnection connection(dbcTest::ReplayCase::Parse(QString::fromUtf8(c.replay)), dbSybaseASA);
        connection.Lenient = true;
        TASASQLExec exec;
        exec.SetConnection(&connection);
        QStringList errors;
        exec.OnErrorMessage = [&](QObject *, const QString &t) { errors << t; };
        exec.Add(QStringLiteral("CREATE DATABASE 'shop.db'"), stCreateDb, QStringLiteral("shop.db"), dboDatabase,
                 odbCreate);
        exec.Add(QStringLiteral("CREATE TABLE goods (goods_id INT NOT NULL)"), stStatement, QStringLiteral("goods"),
                 dboTable, odbCreate);
        exec.Add_Commit();

        EXPECT_EQ(exec.ExecuteScript(), c.ok);
        EXPECT_EQ(errors, c.errors);
        EXPECT_TRUE(connection.GetConnected());
        EXPECT_EQ(connection.Asked(), (QStringList{QStringLiteral("CREATE DATABASE 'shop.db'"),
                                                   QStringLiteral("CREATE TABLE goods (goods_id INT NOT NULL)")}));
        EXPECT_EQ(exec.GetStatement(0)->Executed, c.ok);
        EXPECT_TRUE(exec.GetStatement(1)->Executed);
    }
}

} // namespace
