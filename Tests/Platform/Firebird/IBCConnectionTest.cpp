/*
 * Checks how a connection creates, opens, describes and leaves a Firebird database, using real
 * embedded files in a temporary folder. Where a setting matters, the tests query the engine's own
 * monitoring tables, so the answer comes from the database and not from what the connection object
 * remembers. Connect strings are checked by parsing alone, without a fixture or a database.
 */
#include "FirebirdFixture.h"
#include "IBCError.h"
#include "IBCQuery.h"

#include <QtCore/QFile>

TEST_F(FirebirdTest, CreatedDatabaseHasPageSizeAndCharacterSet)
{
    auto c = createDatabase();
    EXPECT_TRUE(c->Connected());
    EXPECT_TRUE(c->IsEmbedded());
    TIBCQuery q(*c);
    // Both tables hold exactly one row, so the cross join gives one row with all three values.
    q.SetSQL(QStringLiteral("SELECT M.MON$PAGE_SIZE, D.RDB$CHARACTER_SET_NAME, M.MON$SQL_DIALECT "
                            "FROM MON$DATABASE M CROSS JOIN RDB$DATABASE D"));
    q.Open();
    EXPECT_EQ(q.Field(0).AsInteger(), 16384);
    // Trimmed because Firebird pads names in its system tables with blanks.
    EXPECT_EQ(q.Field(1).AsTrimmedString(), QStringLiteral("GBK"));
    EXPECT_EQ(q.Field(2).AsInteger(), 3);
    q.Close();

    // The connection speaks UTF8 whatever character set is asked for.
    q.SetSQL(QStringLiteral("SELECT C.RDB$CHARACTER_SET_NAME FROM MON$ATTACHMENTS A JOIN RDB$CHARACTER_SETS C "
                            "ON C.RDB$CHARACTER_SET_ID = A.MON$CHARACTER_SET_ID "
                            "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
    q.Open();
    EXPECT_EQ(q.Field(0).AsTrimmedString(), QStringLiteral("UTF8"));

    // These checks tie the tests to the 3.0 engine and need changing along with it. EngineVersion
    // is static and so is asked without a connection.
    EXPECT_TRUE(c->ServerVersion().startsWith(QStringLiteral("3.0"))) << c->ServerVersion().toStdString();
    EXPECT_TRUE(c->ServerVersionFull().contains(QStringLiteral("Firebird 3.0")));
    EXPECT_TRUE(TIBCConnection::EngineVersion().contains(QStringLiteral("Firebird 3.0")));

    // The query above is still open at this point, and dropping must end the connection as well as
    // remove the file.
    c->DropDatabase();
    EXPECT_FALSE(c->Connected());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("test.fdb"))));
}

// A new database writes through to the disk unless told otherwise; the
// setting given when creating or connecting stays the database's.
TEST_F(FirebirdTest, ForcedWritesAreTheDatabasesSettingUntilChanged)
{
    // Reads the setting as the database has it: 1 for forced writes, 0 for none.
    auto forced = [](TIBCConnection &c) {
        TIBCQuery q(c);
        q.SetSQL(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE"));
        q.Open();
        return q.Field(0).AsInteger();
    };
    auto made = createDatabase();
    // The optional is empty when nobody chose a setting, which is different from false. The
    // database then has the engine's default, 1.
    EXPECT_FALSE(made->ForcedWrites().has_value());
    EXPECT_EQ(forced(*made), 1);
    made->Disconnect();

    auto off = std::make_unique<TIBCConnection>();
    off->SetDatabase(path(QStringLiteral("quick.fdb")));
    off->SetUsername(QStringLiteral("SYSDBA"));
    // Must be set before CreateDatabase, which applies it to the new file.
    off->SetForcedWrites(false);
    off->CreateDatabase();
    EXPECT_EQ(forced(*off), 0);
    off->Disconnect();
    // Later connections that name nothing find it as it was left.
    EXPECT_EQ(forced(*connect(QStringLiteral("quick.fdb"))), 0);

    auto on = std::make_unique<TIBCConnection>();
    on->SetDatabase(path(QStringLiteral("quick.fdb")));
    on->SetUsername(QStringLiteral("SYSDBA"));
    // The file was left at 0 above, so a 1 afterwards shows that connecting with an explicit
    // choice changes an existing database.
    on->SetForcedWrites(true);
    on->Connect();
    EXPECT_EQ(forced(*on), 1);
}

TEST_F(FirebirdTest, GB2312ConnectStringStoresCharactersOutsideGB2312)
{
    // The returned connection is dropped at once, which closes it. Only the finished database file
    // is wanted here.
    goodsDatabase();
    TIBCConnection c;
    c.SetConnectString(QStringLiteral("IBDAC?Database=%1;UserID=SYSDBA;Password=masterkey;Dialect=3;Charset=GB_2312")
                           .arg(path(QStringLiteral("test.fdb"))));
    // The property keeps the name that was asked for, although the connection itself speaks UTF8.
    EXPECT_EQ(c.CharSet(), QStringLiteral("GB_2312"));
    c.Connect();
    TIBCQuery q(c);
    // RETURNING gives back the value as stored. 镕 is in GBK but not in GB2312, so a connection
    // that really used GB2312 could not carry the name through unchanged.
    q.SetSQL(QStringLiteral("INSERT INTO GOODS (NAME_) VALUES (:N) RETURNING NAME_"));
    q.ParamByName(QStringLiteral("N")).SetAsString(QStringLiteral("朱镕基"));
    q.ExecSQL();
    EXPECT_EQ(q.FieldByName(QStringLiteral("NAME_")).AsString(), QStringLiteral("朱镕基"));
}

// Only the texts are parsed, and nothing is connected, so the hosts and paths need not exist.
TEST(IBCConnectionString, NamesTheDatabaseServerAndLogin)
{
    // The server and the attached name as the profile list reads them
    // from the settings alone.
    struct Case
    {
        const char *text, *server, *database, *user;
        bool embedded;
        const char *databaseServer, *attachName;
    };
    // A single letter before the colon is a drive and stays embedded, while a longer name is a
    // host, with an optional port after a slash. Server() stays empty when the host is part of the
    // database text, and DatabaseServer finds it there. The last case shows that a quoted value
    // may hold a semicolon and that "User ID" works like "UserID".
    const Case cases[] = {
        {"/data/x.wdb", "", "/data/x.wdb", "", true, "", "/data/x.wdb"},
        {"C:\\Data\\x.wdb", "", "C:\\Data\\x.wdb", "", true, "", "C:\\Data\\x.wdb"},
        {"db.example:/data/x.wdb", "", "db.example:/data/x.wdb", "", false, "db.example", "db.example:/data/x.wdb"},
        {"10.0.0.5/3051:/data/x.wdb", "", "10.0.0.5/3051:/data/x.wdb", "", false, "10.0.0.5/3051",
         "10.0.0.5/3051:/data/x.wdb"},
        {"IBDAC?Server=host1;Database=/d/x.wdb;UserID=SYSDBA;Password=p;Dialect=3;Charset=GB_2312", "host1",
         "/d/x.wdb", "SYSDBA", false, "host1", "host1:/d/x.wdb"},
        {"Database=\"/d/a;b.wdb\";User ID=u", "", "/d/a;b.wdb", "u", true, "", "/d/a;b.wdb"},
    };
    for (const Case &k : cases) {
        // Adds the connect string to any failure message, since all cases share the same checks.
        SCOPED_TRACE(k.text);
        TIBCConnection c;
        c.SetConnectString(QString::fromUtf8(k.text));
        EXPECT_EQ(c.Server(), QString::fromUtf8(k.server));
        EXPECT_EQ(c.Database(), QString::fromUtf8(k.database));
        EXPECT_EQ(c.Username(), QString::fromUtf8(k.user));
        EXPECT_EQ(c.IsEmbedded(), k.embedded);
        EXPECT_EQ(TIBCConnection::DatabaseServer(c.Server(), c.Database()), QString::fromUtf8(k.databaseServer));
        EXPECT_EQ(TIBCConnection::DatabaseAttachName(c.Server(), c.Database()), QString::fromUtf8(k.attachName));
    }
    TIBCConnection c;
    // Dialect 3 is accepted in the cases above. Dialect 1 is refused as soon as the string is set,
    // before any connecting.
    EXPECT_THROW(c.SetConnectString(QStringLiteral("Database=/x;Dialect=1")), EIBCError);
}

TEST_F(FirebirdTest, MissingDatabaseFileIsAClearError)
{
    TIBCConnection c;
    c.SetDatabase(path(QStringLiteral("missing.fdb")));
    c.SetUsername(QStringLiteral("SYSDBA"));
    try {
        c.Connect();
        // Reports a connect that wrongly succeeds, which would otherwise skip the checks in the
        // handler.
        FAIL() << "connected";
    } catch (const EIBCError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("missing.fdb"))) << e.Message().toStdString();
        EXPECT_EQ(e.SqlCode(), -902);
        EXPECT_EQ(e.GdsCode(), 335544344L); // isc_io_error
    }
    EXPECT_FALSE(c.Connected());
    // A failed connect must not leave a new, empty file behind.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("missing.fdb"))));
}

TEST_F(FirebirdTest, DisconnectRollsBackAndReleasesQueries)
{
    auto c = goodsDatabase();
    TIBCQuery q(*c);
    q.SetSQL(QStringLiteral("INSERT INTO GOODS (NAME_) VALUES ('x')"));
    // The transaction is started by hand so that the insert is still uncommitted when the
    // connection goes away.
    c->StartTransaction();
    q.ExecSQL();
    TIBCQuery open(*c);
    open.SetSQL(QStringLiteral("SELECT * FROM GOODS"));
    // Leaves a second query with an open cursor, so that Disconnect has both a pending change and
    // a live query to deal with.
    open.Open();
    c->Disconnect();
    EXPECT_FALSE(open.Active());
    EXPECT_FALSE(c->InTransaction());
    // The query object outlives the attachment and reports an error when used, until the
    // connection is made again.
    EXPECT_THROW(q.ExecSQL(), EIBCError); // not connected
    c->Connect();
    open.Open(); // prepared again on the new attachment
    // The schema script inserts no goods, so an empty table means that the pending insert was
    // rolled back.
    EXPECT_TRUE(open.Eof());
}
