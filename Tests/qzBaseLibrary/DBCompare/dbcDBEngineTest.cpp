// The connection layer without a database: the parameter scanners, the
// select test, the connection string, the connection description and the
// registry of bindings.
#include "NoMessageBox.h"

#include "dbcDBEngine.h"
#include "qzExceptions.h"

#include <gtest/gtest.h>

namespace {

// Brackets go round each name so that a parameter with an empty name shows as "[]", while an empty
// list gives an empty string. The tests below depend on that difference.
QString ParamNames(const TDBCParams &params)
{
    QStringList names;
    for (int i = 0; i < params.Count(); ++i)
        names << u'[' + params.Items(i)->Name + u']';
    return names.join(u' ');
}

// Covers the scanner that strips the colon from a name and puts a question mark in the SQL. The
// table runs it with DoCreate set, the last part without it.
TEST(dbcDBEngine, ParamsParseSQL)
{
    struct Case
    {
        const char *sql;
        const char *rewritten;
        const char *names;
    };
    // A colon starts a parameter only outside quotes and directly before a name. A Latin letter
    // ahead of it blocks it ("a:b"), but a digit or a Chinese character does not ("10:ID" becomes
    // "10?"). A colon as the very first character is left alone, and a double colon shrinks to
    // one, so "x::date" becomes "x:date". A quoted name may hold spaces and loses its quotes in
    // the list.
    const Case cases[] = {
        {"select * from T where A = :A and B = :B_2", "select * from T where A = ? and B = ?", "[A] [B_2]"},
        {"a:b", "a:b", ""},
        {"x = ':A' and y = \":B\"", "x = ':A' and y = \":B\"", ""},
        {"x = : A", "x = : A", ""},
        {":A = 1", ":A = 1", ""},
        {"x::date", "x:date", ""},
        {"x = :\"my name\" + 1", "x = ? + 1", "[my name]"},
        {"(:A,:B)", "(?,?)", "[A] [B]"},
        {"x = :T.ID$#", "x = ?", "[T.ID$#]"},
        {"10:ID", "10?", "[ID]"},
        {"名:A", "名?", "[A]"},
    };
    for (const Case &c : cases) {
        TDBCParams params;
        // With DoCreate the list is rebuilt, so this entry has to be gone even in the rows that
        // find no parameter.
        params.Add(QStringLiteral("stale"));
        EXPECT_EQ(ParamsParseSQL(&params, QString::fromUtf8(c.sql), true).toStdString(), c.rewritten) << c.sql;
        EXPECT_EQ(ParamNames(params).toStdString(), c.names) << c.sql;
    }
    // Without DoCreate the SQL is still rewritten to "a = ?", yet the list keeps "old" and gains
    // no "A".
    TDBCParams kept;
    kept.Add(QStringLiteral("old"));
    EXPECT_EQ(ParamsParseSQL(&kept, QStringLiteral("a = :A"), false).toStdString(), "a = ?");
    EXPECT_EQ(ParamNames(kept).toStdString(), "[old]") << "without DoCreate the parameters stay";
}

// The second scanner differs from ParamsParseSQL in what it stores: the colon stays part of the
// name, so ":ABC" is listed as "[:ABC]". New parameters start out null.
TEST(dbcDBEngine, Params_ParseSQL)
{
    TDBCParams params;
    EXPECT_EQ(Params_ParseSQL(&params, QStringLiteral("P(:ABC, :D_1)"), true).toStdString(), "P(?, ?)");
    EXPECT_EQ(ParamNames(params).toStdString(), "[:ABC] [:D_1]");
    EXPECT_TRUE(params.Items(0)->IsNull());
    // Only the bare question mark counts here. The marks inside ':Z?' are skipped as quoted text,
    // the apostrophe within "it's" does not open a string of its own, and the lone colon at the
    // end names nothing.
    TDBCParams plain;
    EXPECT_EQ(Params_ParseSQL(&plain, QStringLiteral("x = ? and y = ':Z?' and z = \"it's\" and :"), true).toStdString(),
              "x = ? and y = ':Z?' and z = \"it's\" and :");
    EXPECT_EQ(ParamNames(plain).toStdString(), "[]") << "a question mark: a parameter without a name";
}

// The test is a prefix match that skips leading blanks and line breaks and ignores case. No word
// boundary is required, so "SELECTED" passes, whereas a SELECT further along in an INSERT does not
// count. A null string gives false.
TEST(dbcDBEngine, IsSelectSQL)
{
    EXPECT_TRUE(IsSelectSQL(QStringLiteral("  \r\n select 1 from T")));
    EXPECT_TRUE(IsSelectSQL(QStringLiteral("SELECTED")));
    EXPECT_FALSE(IsSelectSQL(QStringLiteral("INSERT INTO T SELECT * FROM U")));
    EXPECT_FALSE(IsSelectSQL(QString()));
}

// A host prefix is built only for dbInterBase with a host name; the other rows return the bare
// database name. Over TCP a port of 0 is left out together with its slash: "srv/3051:" against
// "srv:". The named pipe form does not show the port even when it is set.
TEST(dbcDBEngine, GetDBConnectionString)
{
    struct Case
    {
        TDatabaseType type;
        const char *host;
        int port;
        TDBCProtocol protocol;
        const char *expected;
    };
    const Case cases[] = {
        {dbInterBase, "srv", 3051, ptTCP, "srv/3051:/data/p.fdb"},
        {dbInterBase, "srv", 0, ptTCP, "srv:/data/p.fdb"},
        {dbInterBase, "srv", 3051, ptNamedPipe, "\\\\srv\\/data/p.fdb"},
        {dbInterBase, "srv", 0, ptSPX, "srv@/data/p.fdb"},
        {dbInterBase, "", 3051, ptTCP, "/data/p.fdb"},
        {dbMSSQL, "srv", 1433, ptTCP, "/data/p.fdb"},
    };
    for (const Case &c : cases) {
        TDBCCustomConnection conn;
        conn.SetDatabaseType(c.type);
        conn.ConnectionOptions()->DatabaseName = QStringLiteral("/data/p.fdb");
        conn.ConnectionOptions()->HostName = QLatin1String(c.host);
        conn.ConnectionOptions()->Port = c.port;
        conn.ConnectionOptions()->Protocol = c.protocol;
        EXPECT_EQ(conn.GetDBConnectionString().toStdString(), c.expected);
    }
}

// TestConnectInfo builds its text from the option objects alone, so no server is needed. Fields
// the test leaves unset, such as the minor ODS version and the sweep interval, are printed as 0.
TEST(dbcDBEngine, TestConnectInfoOfFirebirdReadsTheOptions)
{
    TDBCCustomConnection conn;
    conn.SetDatabaseType(dbInterBase);
    // The old text must be cleared, not kept, when there is no server version to report.
    QString info = QStringLiteral("stale");
    conn.TestConnectInfo(info);
    EXPECT_TRUE(info.isEmpty()) << "no server version assigned";

    TIBDatabaseOptions *db = conn.IBServerOptions()->DatabaseOptions();
    db->ServerVersion = QStringLiteral("LI-V3.0.11");
    db->ServerImplementation = QStringLiteral("Firebird 3.0");
    db->ODSMajorVersion = 12;
    db->SQLDialect = 3;
    db->PageSize = 16384;
    // The buffer size in the report is derived: 3 pages of 16384 bytes are 49152 bytes, which is
    // 48 Kb.
    db->CachePages = 3;
    db->ForcedWrites = true;
    conn.ConnectionOptions()->DatabaseName = QStringLiteral("/d/p.fdb");
    conn.IBServerOptions()->SetDbCharSet(QStringLiteral("gbk"));
    conn.TestConnectInfo(info);
    EXPECT_EQ(info.toStdString(), "LI-V3.0.11 (Firebird 3.0)\r\n"
                                  "Database name : /d/p.fdb\r\n"
                                  "Character set : GBK\r\n"
                                  "ODS version   : 12.0\r\n"
                                  "SQL Dialect   : 3\r\n"
                                  "Sweep interval: 0\r\n"
                                  "Page size     : 16384\r\n"
                                  "Read-only     : False\r\n"
                                  "Forced writes : On\r\n"
                                  "Buffers       : 3 pages (48 Kb)\r\n");
}

// The base class reports an unsupported CREATE DATABASE through OnErrorMessage and a false result,
// not by throwing. The second half checks that Assign reaches the nested option objects as well as
// the two type fields.
TEST(dbcDBEngine, BaseConnectionReportsWhatItCannotDo)
{
    TDBCCustomConnection conn;
    QStringList errors;
    conn.OnErrorMessage = [&](QObject *, const QString &t) { errors << t; };
    EXPECT_FALSE(conn.CreateDatabase());
    EXPECT_EQ(errors.join(u'|').toStdString(), "CREATE DATABASE not implemented (TDBCCustomConnection).");
    EXPECT_EQ(conn.CreateQuery(nullptr), nullptr);

    TDBCCustomConnection copy;
    conn.SetDatabaseType(dbOracle);
    conn.SetConnectionType(cnADO);
    conn.ConnectionOptions()->UserName = QStringLiteral("SYS");
    conn.MySQLServerOptions()->Names = QStringLiteral("utf8");
    copy.Assign(&conn);
    EXPECT_EQ(copy.DatabaseType(), dbOracle);
    EXPECT_EQ(copy.ConnectionType(), cnADO);
    EXPECT_EQ(copy.ConnectionOptions()->UserName.toStdString(), "SYS");
    EXPECT_EQ(copy.MySQLServerOptions()->Names.toStdString(), "utf8");
}

// A binding that makes plain database objects which remember their state.
class FakeDatabase : public TDBCDatabase
{
public:
    using TDBCDatabase::TDBCDatabase;
    // Stands in for a server: the state is just the flag below, so connecting cannot fail and a
    // test can switch it at will.
    bool GetConnected() override { return connected; }
    void SetConnected(bool v) override { connected = v; }
    bool connected = false;
};

// The kind is set in the constructor because the registry looks bindings up by it, so it has to be
// in place before RegisterConnection.
class FakeBinding : public TDBCAbstractConnection
{
public:
    explicit FakeBinding(TconnectionType kind) { ConnectionType = kind; }
    TDBCDatabase *CreateDatabase(TDBCConnection *Owner) override { return new FakeDatabase(Owner); }
};

// The registry outlives a single test, so bindings left in it would be found by the next one. The
// cleanup sits in TearDown because that also runs after an ASSERT has ended the test body early.
class dbcRegistry : public NoMessageBox
{
protected:
    void TearDown() override
    {
        // The true argument deletes the binding objects too. By then the connections local to the
        // test body are already destroyed, so none of them still points to a binding.
        UnRegisterConnection(cnZEOS, true);
        UnRegisterConnection(cnODAC, true);
        NoMessageBox::TearDown();
    }
};

// A kind without a binding makes SetConnectionType throw, and the connection is left with neither
// a binding nor a database.
TEST_F(dbcRegistry, UnsupportedKindRaisesTheInstruction)
{
    TDBCConnection conn;
    try {
        conn.SetConnectionType(cnPostgresDAC);
        FAIL() << "no binding of that kind is registered";
    } catch (const EqzError &e) {
        EXPECT_EQ(e.message().toStdString(), "\r\nNot supported connection select.\r\n"
                                             "Include unit \"dbcConnection_PGDACDB\" in Your project.\r\n"
                                             "Uses dbcConnection_PGDACDB;\r\n");
    }
    EXPECT_EQ(conn.Binding(), nullptr);
    EXPECT_EQ(conn.Database(), nullptr);
    QStringList errors;
    conn.OnErrorMessage = [&](QObject *, const QString &t) { errors << t; };
    // The object name is set first because it appears in the error text, in the brackets after the
    // class name.
    conn.setObjectName(QStringLiteral("C"));
    EXPECT_FALSE(conn.GetConnected());
    conn.SetConnected(true);
    // The two calls, GetConnected and SetConnected(true), leave one message each and do not throw.
    // value(0) below gives an empty string on an empty list, so a failed count does not crash the
    // test.
    EXPECT_EQ(errors.size(), 2);
    EXPECT_EQ(errors.value(0).toStdString(), "TDBCConnection (C): ConnectionType not specified.");
}

TEST_F(dbcRegistry, ConnectionTakesTheRegisteredBinding)
{
    // Once registered, the object is deleted through the registry in TearDown, so the test must
    // not delete it.
    auto *zeos = new FakeBinding(cnZEOS);
    ASSERT_TRUE(RegisterConnection(QStringLiteral("ZEOS"), zeos));
    EXPECT_FALSE(RegisterConnection(QStringLiteral("ZEOS"), zeos)) << "a name is registered once";
    TDBCConnection conn;
    // The database type is chosen before the binding is attached, which shows that attaching hands
    // the current type on to it.
    conn.SetDatabaseType(dbPostgreSQL);
    conn.SetConnectionType(cnZEOS);
    EXPECT_EQ(conn.Binding(), zeos);
    EXPECT_EQ(zeos->Connection, &conn);
    EXPECT_EQ(zeos->DatabaseType, dbPostgreSQL);
    ASSERT_NE(conn.Database(), nullptr);
    EXPECT_EQ(conn.Database()->Owner, &conn);

    QStringList events;
    conn.OnBeforeConnect = [&](QObject *) { events << QStringLiteral("before connect"); };
    conn.OnAfterConnect = [&](QObject *) { events << QStringLiteral("after connect"); };
    conn.OnAfterDisconnect = [&](QObject *) { events << QStringLiteral("after disconnect"); };
    conn.SetConnected(true);
    // The repeated call must fire no events, because the connection is already open.
    conn.SetConnected(true);
    conn.SetConnected(false);
    EXPECT_EQ(events.join(u'|').toStdString(), "before connect|after connect|after disconnect");

    QStringList errors;
    // The mark " (?)" is added when the sender is not the binding, so one text comparison checks
    // both message and sender.
    conn.OnErrorMessage = [&](QObject *sender, const QString &t) { errors << t + (sender == zeos ? "" : " (?)"); };
    EXPECT_FALSE(conn.CreateDatabase());
    EXPECT_EQ(errors.join(u'|').toStdString(), "CREATE DATABASE not implemented (TDBCAbstractConnection).");
}

TEST_F(dbcRegistry, UnRegisterByKindRemovesEveryBindingOfIt)
{
    // QPointer becomes null when its QObject is deleted, which lets the test see whether
    // unregistering destroyed the binding.
    QPointer<FakeBinding> a = new FakeBinding(cnODAC);
    QPointer<FakeBinding> b = new FakeBinding(cnODAC);
    QPointer<FakeBinding> other = new FakeBinding(cnZEOS);
    ASSERT_TRUE(RegisterConnection(QStringLiteral("A"), a));
    ASSERT_TRUE(RegisterConnection(QStringLiteral("B"), b));
    ASSERT_TRUE(RegisterConnection(QStringLiteral("C"), other));
    EXPECT_TRUE(UnRegisterConnection(cnODAC, true));
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_FALSE(other.isNull());
    EXPECT_EQ(FindRegisteredConnection(cnODAC), nullptr);
    // Nothing of this kind is left, so the second call returns false.
    EXPECT_FALSE(UnRegisterConnection(cnODAC, true));
    // With false the entry is only taken out of the registry. The object survives, and the test
    // has to delete it itself.
    UnRegisterConnection(QStringLiteral("C"), false);
    EXPECT_EQ(FindRegisteredConnection(cnZEOS), nullptr);
    delete other.data();
}

} // namespace
