/*
 * Checks the option classes by filling objects in memory and comparing copies and generated texts;
 * no database is opened. The first group covers construction, Clear and the two copy directions,
 * Assign and AssignTo, including the few fields that a copy or a Clear deliberately leaves as they
 * were. Nested option objects are copied by value into the destination's own objects, and a copy
 * between unrelated classes raises EConvertError. The second group builds SQL statements and
 * header comments from TIBServerOptions together with a TConnectionOptions, where empty fields
 * drop their clause. The last test goes the other way and reads name=value lines back into the two
 * objects.
 */
#include "dbcDBOptions.h"

#include "TestText.h"

#include <gtest/gtest.h>

#include <QtCore/QMetaProperty>

#include <memory>

namespace {

using TestSupport::Text;

// The text of the assign error that a copy raised; empty when it raised none.
template <class Call>
QString AssignError(Call call)
{
    // Only EConvertError is turned into text. Another exception type passes through and fails the
    // calling test.
    try {
        call();
    } catch (const EConvertError &e) {
        return e.message();
    }
    return QString();
}

// Construction and Clear do not agree on the protocol: a new object starts with ptTCP, a cleared
// one has ptLocal. Code that reuses an object after Clear therefore cannot expect the initial
// state.
TEST(dbcDBOptionsTest, ConnectionOptionsProtocolAfterConstructionAndClear)
{
    TConnectionOptions c;
    EXPECT_EQ(c.Protocol, ptTCP);
    // The fields are filled first so that the checks after Clear cannot pass on values that were
    // empty from the start.
    c.DatabaseName = Text("db");
    c.UserName = Text("u");
    c.Password = Text("p");
    c.RoleName = Text("r");
    c.Port = 3050;
    c.HostName = Text("h");
    c.UseWindowsAuthentication = true;
    c.ConnectionString = Text("cs");
    c.ClientLibrary = Text("lib");
    c.Clear();
    EXPECT_EQ(c.Protocol, ptLocal);
    EXPECT_EQ(c.Port, 0);
    EXPECT_FALSE(c.UseWindowsAuthentication);
    for (const QString &t : {c.DatabaseName, c.UserName, c.Password, c.RoleName, c.HostName,
                             c.ConnectionString, c.GetClientLibrary()})
        EXPECT_TRUE(t.isEmpty());
}

// Walks the meta-object instead of naming fields, so a newly published property is covered without
// a change to the loops; only the count has to be adjusted.
TEST(dbcDBOptionsTest, ConnectionOptionsAssignCopiesEveryProperty)
{
    TConnectionOptions from;
    int n = 0;
    // Every published property gets a value unlike its default.
    const QMetaObject *meta = from.metaObject();
    // propertyOffset skips inherited properties such as objectName, which are not part of what is
    // compared here.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        QMetaProperty p = meta->property(i);
        // Strings and integers carry the property index, for example "v3" or 103, so two fields
        // swapped by a copy would show up. The default branch writes a protocol value and
        // therefore relies on the protocol being the one property of another type.
        switch (p.typeId()) {
        case QMetaType::QString: p.write(&from, QStringLiteral("v%1").arg(i)); break;
        case QMetaType::Int: p.write(&from, 100 + i); break;
        case QMetaType::Bool: p.write(&from, true); break;
        default: p.write(&from, int(ptNamedPipe)); break;
        }
        ++n;
    }
    // Makes sure the loop really visited the properties; with none found, the comparisons below
    // would pass without checking anything.
    EXPECT_EQ(n, 10);
    TConnectionOptions to;
    // Both directions are tried, since Assign pulls into its object and AssignTo pushes out of it.
    to.Assign(&from);
    TConnectionOptions back;
    from.AssignTo(&back);
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        QMetaProperty p = meta->property(i);
        EXPECT_EQ(p.read(&to), p.read(&from)) << p.name();
        EXPECT_EQ(p.read(&back), p.read(&from)) << p.name();
    }
    // A write of the enumeration that had failed would leave equal defaults on both sides and go
    // unnoticed above. This check proves that the value arrived.
    EXPECT_EQ(to.Protocol, ptNamedPipe);
}

// UseRECONNECT is the one field here that a copy leaves out. The source has false, and the
// destination must still have true afterwards, whichever direction is used.
TEST(dbcDBOptionsTest, IBCompareOptionsAssignKeepsTheDestinationsReconnect)
{
    TIBCompareOptions from;
    from.DbCharsetCompare = true;
    from.FldCharsetCompare = true;
    from.UpdateDescriptionMode = udComment;
    from.ModifySystemTables = true;
    from.GenerateCOMMIT = true;
    from.UseRECONNECT = false;
    from.AllowDataTypeConversion = true;
    from.UpdateFieldPosition = false;
    from.ExtractOnlyComparedObjects = false;
    from.IgnoreZAZObjects = false;

    for (bool viaAssignTo : {false, true}) {
        TIBCompareOptions to;
        // States the starting value the test needs: only because it is true here can the check
        // after the copy tell a kept value from a copied false.
        ASSERT_TRUE(to.UseRECONNECT);
        if (viaAssignTo)
            from.AssignTo(&to);
        else
            to.Assign(&from);
        EXPECT_TRUE(to.UseRECONNECT);
        EXPECT_TRUE(to.DbCharsetCompare);
        EXPECT_TRUE(to.FldCharsetCompare);
        EXPECT_EQ(to.UpdateDescriptionMode, udComment);
        EXPECT_TRUE(to.ModifySystemTables);
        EXPECT_TRUE(to.GenerateCOMMIT);
        EXPECT_TRUE(to.AllowDataTypeConversion);
        EXPECT_FALSE(to.UpdateFieldPosition);
        EXPECT_FALSE(to.ExtractOnlyComparedObjects);
        EXPECT_FALSE(to.IgnoreZAZObjects);
    }
}

// Clear is not a full return to the initial state. ModifySystemTables, GenerateCOMMIT and
// AllowDataTypeConversion keep what was set, while the character set flags, the description mode
// and the four flags that start as true go back.
TEST(dbcDBOptionsTest, IBCompareOptionsClearKeepsThreeFlags)
{
    TIBCompareOptions o;
    EXPECT_FALSE(o.DbCharsetCompare);
    EXPECT_EQ(o.UpdateDescriptionMode, udSysTables);
    EXPECT_TRUE(o.UseRECONNECT && o.UpdateFieldPosition && o.ExtractOnlyComparedObjects && o.IgnoreZAZObjects);
    EXPECT_FALSE(o.ModifySystemTables || o.GenerateCOMMIT || o.AllowDataTypeConversion);
    // Each field is moved away from the value expected after a reset, so that a reset and a kept
    // value look different.
    o.DbCharsetCompare = o.FldCharsetCompare = true;
    o.UpdateDescriptionMode = udDescribe;
    o.UseRECONNECT = o.UpdateFieldPosition = o.ExtractOnlyComparedObjects = o.IgnoreZAZObjects = false;
    o.ModifySystemTables = o.GenerateCOMMIT = o.AllowDataTypeConversion = true;
    o.Clear();
    EXPECT_FALSE(o.DbCharsetCompare || o.FldCharsetCompare);
    EXPECT_EQ(o.UpdateDescriptionMode, udSysTables);
    EXPECT_TRUE(o.UseRECONNECT && o.UpdateFieldPosition && o.ExtractOnlyComparedObjects && o.IgnoreZAZObjects);
    EXPECT_TRUE(o.ModifySystemTables && o.GenerateCOMMIT && o.AllowDataTypeConversion);
}

// CompareDBOptions is left out of the copy, as UseRECONNECT is for InterBase. The options travel
// in two steps, first into serverFrom through the setter and then into server through the nested
// copy in Assign.
TEST(dbcDBOptionsTest, ASECompareOptionsAssignKeepsTheDestinationsCompareDBOptions)
{
    TASECompareOptions from;
    from.IgnoreFileGroup = true;
    from.IgnoreSysName = false;
    from.CaseSensitiveIdentifiers = true;
    from.CompareDBOptions = false;
    TASEServerOptions server;
    TASEServerOptions serverFrom;
    serverFrom.SetASECompareOptions(&from);
    // The false set in the source already stops at the setter, which copies into the server's own
    // object and keeps that object's true.
    EXPECT_TRUE(serverFrom.ASECompareOptions()->CompareDBOptions);
    server.Assign(&serverFrom);
    const TASECompareOptions &to = *server.ASECompareOptions();
    EXPECT_TRUE(to.IgnoreFileGroup);
    EXPECT_FALSE(to.IgnoreSysName);
    EXPECT_TRUE(to.CaseSensitiveIdentifiers);
    EXPECT_TRUE(to.CompareDBOptions);
}

// The error text names the source class first and the destination second, and a null source is
// written as "nil". Null is thus an error, not a request to clear.
TEST(dbcDBOptionsTest, AssignBetweenUnrelatedClassesRaises)
{
    TConnectionOptions conn;
    TIBCompareOptions compare;
    TMySQLServerOptions mysql;
    TIBExtractOptions extract;
    EXPECT_EQ(AssignError([&] { conn.Assign(&compare); }),
              Text("Cannot assign a TIBCompareOptions to a TConnectionOptions"));
    EXPECT_EQ(AssignError([&] { mysql.Assign(&extract); }),
              Text("Cannot assign a TIBExtractOptions to a TMySQLServerOptions"));
    EXPECT_EQ(AssignError([&] { conn.Assign(nullptr); }), Text("Cannot assign a nil to a TConnectionOptions"));
    // The setter passes the null on to the nested object, so the message names TIBCompareOptions
    // and not the class whose setter was called.
    EXPECT_EQ(AssignError([&] { extract.SetCompareOptions(nullptr); }),
              Text("Cannot assign a nil to a TIBCompareOptions"));
}

// The three InterBase option classes accept each other as a source, unlike the unrelated pairs in
// the test above. UseRECONNECT is left out here too, even though the copy reaches it through the
// outer object.
TEST(dbcDBOptionsTest, PublishedFormsOfTheServerOptionsCopyEachOther)
{
    TIBComparerOptions comparer;
    comparer.SetServerVersion(st_FireBird_2x);
    comparer.SetSQLDialect(1);
    // The setter stores the name in upper case, so the copies are compared with "GBK".
    comparer.SetDbCharSet(Text("gbk"));
    comparer.IBCompareOptions()->GenerateCOMMIT = true;
    comparer.IBCompareOptions()->UseRECONNECT = false;
    comparer.DatabaseOptions()->PageSize = 16384;

    TIBExtractOptions extract;
    extract.Assign(&comparer);
    EXPECT_EQ(extract.GetServerVersion(), st_FireBird_2x);
    EXPECT_EQ(extract.SQLDialect(), 1);
    EXPECT_EQ(extract.DBCharSet(), Text("GBK"));
    EXPECT_TRUE(extract.IBCompareOptions()->GenerateCOMMIT);
    EXPECT_TRUE(extract.IBCompareOptions()->UseRECONNECT);
    EXPECT_EQ(extract.DatabaseOptions()->PageSize, 16384);
    // Copies, never shared.
    EXPECT_NE(extract.IBCompareOptions(), comparer.IBCompareOptions());

    TIBEngineOptions engine;
    comparer.AssignTo(&engine);
    // The engine's values are read by property name, which also proves that they are published.
    // Names are case-sensitive, and an unknown one yields an invalid QVariant, hence an empty text
    // or 0.
    EXPECT_EQ(engine.property("DBCharSet").toString(), Text("GBK"));
    EXPECT_EQ(engine.property("SQLDialect").toInt(), 1);
}

// Pins the starting values of each server type and what Clear does to them. These values matter to
// callers that never set a version of their own.
TEST(dbcDBOptionsTest, ServerOptionsDefaultsAndClear)
{
    TIBServerOptions o;
    EXPECT_EQ(o.GetServerVersion(), st_FireBird_15);
    EXPECT_EQ(o.SQLDialect(), 3);
    o.SetServerVersion(st_FireBird_2x);
    o.SetSQLDialect(1);
    o.SetDbCharSet(Text("UTF8"));
    o.DatabaseOptions()->ODSMajorVersion = 12;
    o.IBCompareOptions()->UseRECONNECT = false;
    // Dialect, character set, database fields and compare options return to their starting values,
    // but the chosen server version stays at st_FireBird_2x.
    o.Clear();
    EXPECT_EQ(o.GetServerVersion(), st_FireBird_2x);
    EXPECT_EQ(o.SQLDialect(), 3);
    EXPECT_TRUE(o.DBCharSet().isEmpty());
    EXPECT_EQ(o.DatabaseOptions()->ODSMajorVersion, 0);
    EXPECT_TRUE(o.IBCompareOptions()->UseRECONNECT);

    TMSSQLServerOptions ms;
    EXPECT_EQ(ms.SQLServerVersion, st_MSSQL2000);
    EXPECT_TRUE(ms.MSSQLCompareOptions()->IgnoreSysName);
    ms.MSSQLCompareOptions()->UpdateColumnPosition = true;
    ms.DatabaseOptions()->CompatibilityLevel = 90;
    ms.DatabaseOptions()->Version = 611;
    // For SQL Server the clearing is narrower: Version returns to 0, while the column position
    // flag and the compatibility level keep their values.
    ms.Clear();
    EXPECT_TRUE(ms.MSSQLCompareOptions()->UpdateColumnPosition);
    EXPECT_EQ(ms.DatabaseOptions()->CompatibilityLevel, 90);
    EXPECT_EQ(ms.DatabaseOptions()->Version, 0);

    TMySQLServerOptions my;
    EXPECT_EQ(my.SQLServerVersion, st_MySQL_5x);
    EXPECT_TRUE(my.MySQLCompareOptions()->CaseSensitiveIdentifiers);
    TASAServerOptions asa;
    EXPECT_EQ(asa.SQLServerVersion, st_ASA9);
    EXPECT_TRUE(asa.DatabaseOptions()->QuotedIdentifier && asa.DatabaseOptions()->AnsiNulls);
    TASEServerOptions ase;
    EXPECT_TRUE(ase.ASECompareOptions()->CompareDBOptions);
    EXPECT_EQ(TOracleServerOptions().SQLServerVersion, st_Oracle_10x);
    EXPECT_EQ(TPGSQLServerOptions().SQLServerVersion, st_PostgreSQL_8x);
    EXPECT_EQ(TDB2ServerOptions().SQLServerVersion, st_DB2_8x);
    TScriptOptions script;
    EXPECT_TRUE(script.GenerateScript && script.Connect && script.SQLDialect && script.DBCharSet);
    EXPECT_FALSE(script.LocalSQL);
}

// Each block sets values unlike the defaults, copies the object and reads the destination,
// including its nested objects.
TEST(dbcDBOptionsTest, OtherSystemsAssignTheirFieldsAndSubObjects)
{
    TMSSQLServerOptions ms;
    ms.SQLServerVersion = st_MSSQL2005;
    ms.Collation = Text("Chinese_PRC_CI_AS");
    ms.DatabaseOptions()->CompatibilityLevel = 90;
    ms.MSSQLCompareOptions()->UpdateColumnPosition = true;
    TMSSQLServerOptions ms2;
    ms2.Assign(&ms);
    EXPECT_EQ(ms2.SQLServerVersion, st_MSSQL2005);
    EXPECT_EQ(ms2.Collation, ms.Collation);
    EXPECT_EQ(ms2.DatabaseOptions()->CompatibilityLevel, 90);
    EXPECT_TRUE(ms2.MSSQLCompareOptions()->UpdateColumnPosition);

    TASEServerOptions ase;
    ase.DatabaseOptions()->DBOptions = {asedboReadOnly, asedboSingleUser};
    ase.DatabaseOptions()->Owner = Text("sa");
    TASEServerOptions ase2;
    // Uses the pushing direction, with a set of options as the value, so that the whole set has to
    // arrive and not just one member.
    ase.AssignTo(&ase2);
    EXPECT_EQ(ase2.DatabaseOptions()->DBOptions, (TASEDBOptions{asedboReadOnly, asedboSingleUser}));
    EXPECT_EQ(ase2.DatabaseOptions()->Owner, Text("sa"));
    ase2.DatabaseOptions()->Clear();
    EXPECT_TRUE(ase2.DatabaseOptions()->DBOptions.isEmpty());

    TASADatabaseOptions asa;
    asa.Statistics = 3;
    asa.DateOrder = Text("YMD");
    TASAServerOptions asaServer;
    // The setter copies the contents into the server's own object instead of keeping the pointer,
    // so the caller still owns the object it passed in.
    asaServer.SetDatabaseOptions(&asa);
    EXPECT_EQ(asaServer.DatabaseOptions()->DateOrder, Text("YMD"));
    EXPECT_NE(asaServer.DatabaseOptions(), &asa);

    TScriptOptions script;
    // Connect starts as true, so only false can show that the copy took place.
    script.Connect = false;
    script.DateFormat = Text("yyyy-mm-dd");
    TScriptOptions script2;
    script2.Assign(&script);
    EXPECT_FALSE(script2.Connect);
    EXPECT_EQ(script2.DateFormat, Text("yyyy-mm-dd"));

    TMySQLTableOptions table;
    table.Engine = Text("InnoDB");
    TMySQLTableOptions table2;
    table2.Assign(&table);
    EXPECT_EQ(table2.Engine, Text("InnoDB"));
}

// The texts keep their exact punctuation, with slashes in one and an underscore in another. A
// value that has no text, such as 15, gives an empty string and no error.
TEST(dbcDBOptionsTest, ASEOptionTexts)
{
    EXPECT_EQ(TASEDatabaseOptions::DBOptionStr(asedboAbortTranOnLogFull), Text("abort tran on log full"));
    EXPECT_EQ(TASEDatabaseOptions::DBOptionStr(asedboSelectIntoBulkCopyPllSort),
              Text("select into/bulkcopy/pllsort"));
    EXPECT_EQ(TASEDatabaseOptions::DBOptionStr(asedboUniqueAutoIdentityIndex), Text("unique auto_identity index"));
    EXPECT_EQ(TASEDatabaseOptions::DBOptionStr(TASEDBOption(15)), QString());
}

// An empty character set and "none" both mean that no SET NAMES is written, and the test for
// "none" works although it is given in lower case.
TEST(dbcDBOptionsTest, CharSetAndDialectStatements)
{
    TIBServerOptions o;
    EXPECT_EQ(o.DBCharSetDef(), QString());
    o.SetDbCharSet(Text("gb_2312"));
    EXPECT_EQ(o.DBCharSet(), Text("GB_2312"));
    EXPECT_EQ(o.DBCharSetDef(), Text("SET NAMES GB_2312"));
    o.SetDbCharSet(Text("none"));
    EXPECT_EQ(o.DBCharSetDef(), QString());

    // Of the three dialects only 3 produces a statement; 1 and 2 give an empty text, which callers
    // have to skip.
    const struct {
        int dialect;
        const char *def;
    } dialects[] = {{1, ""}, {2, ""}, {3, "SET SQL DIALECT 3"}};
    for (const auto &d : dialects) {
        o.SetSQLDialect(d.dialect);
        EXPECT_EQ(o.SQLDialectDef(), Text(d.def)) << d.dialect;
    }
}

// Without a database name there is no statement at all, whatever else is filled in. Otherwise
// USER, PASSWORD and ROLE follow in that order, and each is left out when empty. Apostrophes are
// doubled inside the quotes, so the role R' becomes 'R''': opening quote, R, two quotes for the
// apostrophe, closing quote.
TEST(dbcDBOptionsTest, ConnectDatabaseDef)
{
    TIBServerOptions o;
    const struct {
        const char *db, *user, *password, *role, *def;
    } cases[] = {
        {"", "SYSDBA", "pw", "", ""},
        {"/data/a.fdb", "", "", "", "CONNECT '/data/a.fdb'"},
        {"/data/a.fdb", "SYSDBA", "", "", "CONNECT '/data/a.fdb' USER 'SYSDBA'"},
        {"/data/o'neil.fdb", "o'user", "pa'ss", "R'",
         "CONNECT '/data/o''neil.fdb' USER 'o''user' PASSWORD 'pa''ss' ROLE 'R'''"},
        {"h:/a.fdb", "", "pw", "ADMIN", "CONNECT 'h:/a.fdb' PASSWORD 'pw' ROLE 'ADMIN'"},
    };
    for (const auto &c : cases) {
        TConnectionOptions conn;
        conn.DatabaseName = Text(c.db);
        conn.UserName = Text(c.user);
        conn.Password = Text(c.password);
        conn.RoleName = Text(c.role);
        EXPECT_EQ(o.ConnectDatabaseDef(conn), Text(c.def)) << c.def;
    }
}

// User and password share one line, and whichever comes first opens it with a line break and a
// blank. A page size of 0 leaves out the PAGE_SIZE line, and the character set follows after two
// blanks, on the same line as whatever stands before it. An empty database name gives an empty
// text even with the other values set.
TEST(dbcDBOptionsTest, CreateDatabaseDef)
{
    const struct {
        const char *db, *user, *password;
        int pageSize;
        const char *charSet, *def;
    } cases[] = {
        {"", "SYSDBA", "", 4096, "GBK", ""},
        {"a.fdb", "", "", 0, "", "CREATE DATABASE 'a.fdb'"},
        {"a.fdb", "SYSDBA", "", 0, "", "CREATE DATABASE 'a.fdb'\r\n USER 'SYSDBA'"},
        {"a.fdb", "", "x'y", 0, "", "CREATE DATABASE 'a.fdb'\r\n PASSWORD 'x''y'"},
        {"a.fdb", "SYSDBA", "pw", 16384, "gbk",
         "CREATE DATABASE 'a.fdb'\r\n USER 'SYSDBA' PASSWORD 'pw'\r\nPAGE_SIZE 16384  DEFAULT CHARACTER SET GBK"},
        {"a.fdb", "", "", 0, "UTF8", "CREATE DATABASE 'a.fdb'  DEFAULT CHARACTER SET UTF8"},
    };
    for (const auto &c : cases) {
        TIBServerOptions o;
        o.DatabaseOptions()->PageSize = c.pageSize;
        o.SetDbCharSet(Text(c.charSet));
        TConnectionOptions conn;
        conn.DatabaseName = Text(c.db);
        conn.UserName = Text(c.user);
        conn.Password = Text(c.password);
        EXPECT_EQ(o.CreateDatabaseDef(conn), Text(c.def)) << c.def;
    }
}

// The comment grows with what is known: nothing at all gives an empty text, a server version alone
// gives one line with the closing mark on the next, and the filled database fields add two more
// lines.
TEST(dbcDBOptionsTest, DBInfoDefWritesTheDatabaseComment)
{
    TIBServerOptions o;
    EXPECT_EQ(o.DBInfoDef(), QString());

    // A reference to the object inside the options, so each change below shows in the next
    // DBInfoDef call.
    TIBDatabaseOptions &db = *o.DatabaseOptions();
    db.ServerVersion = Text("LI-V3.0.11.33637 Firebird 3.0");
    EXPECT_EQ(o.DBInfoDef(), Text("/* Server version: LI-V3.0.11.33637 Firebird 3.0 \r\n*/"));

    db.ODSMajorVersion = 12;
    db.ODSMinorVersion = 0;
    db.SQLDialect = 3;
    db.ForcedWrites = true;
    db.SweepInterval = 20000;
    db.PageSize = 4096;
    // The size in brackets is derived: 2048 pages of 4096 bytes are 8192 Kb.
    db.CachePages = 2048;
    db.ReadOnly = false;
    EXPECT_EQ(o.DBInfoDef(),
              Text("/* Server version: LI-V3.0.11.33637 Firebird 3.0 \r\n"
                   "   SQLDialect: 3. ODS: 12.0. Forced writes: On. Sweep inteval: 20000.\r\n"
                   "   Page size: 4096. Cache pages: 2048 (8192 Kb). Read-only: False. */"));

    // Without a version the comment opens directly with the dialect, and no empty version line is
    // left behind.
    db.ServerVersion.clear();
    db.ForcedWrites = false;
    db.ReadOnly = true;
    // Chosen for its size: 1000000 pages of 16384 bytes are 16384000000 bytes, more than 32 bits
    // can hold, and the text must still say 16000000 Kb.
    db.CachePages = 1000000;
    db.PageSize = 16384;
    EXPECT_EQ(o.DBInfoDef(),
              Text("/* SQLDialect: 3. ODS: 12.0. Forced writes: Off. Sweep inteval: 20000.\r\n"
                   "   Page size: 16384. Cache pages: 1000000 (16000000 Kb). Read-only: True. */"));
}

// Every statement is preceded by a line break and closed by a semicolon, and empty ones are
// skipped with both. Dialect 1 without a database or character set therefore gives an empty
// header.
TEST(dbcDBOptionsTest, ConnectHeaderDef)
{
    TIBServerOptions o;
    TConnectionOptions conn;
    o.SetSQLDialect(1);
    EXPECT_EQ(o.ConnectHeaderDef(conn), QString());

    o.SetSQLDialect(3);
    o.SetDbCharSet(Text("GBK"));
    conn.DatabaseName = Text("a.fdb");
    conn.UserName = Text("SYSDBA");
    EXPECT_EQ(o.ConnectHeaderDef(conn),
              Text("\r\nSET NAMES GBK;\r\nSET SQL DIALECT 3;\r\nCONNECT 'a.fdb' USER 'SYSDBA';"));

    // With a version known, the info comment comes first and has no line break ahead of it.
    // Clearing the character set takes the SET NAMES line out again.
    o.DatabaseOptions()->ServerVersion = Text("V");
    o.SetDbCharSet(QString());
    EXPECT_EQ(o.ConnectHeaderDef(conn), Text("/* Server version: V \r\n*/\r\nSET SQL DIALECT 3;\r\nCONNECT 'a.fdb' USER 'SYSDBA';"));
}

// Either source is enough for true: a major ODS version of 10 or more, or a server type from
// InterBase 6 on. So 10 with st_InterBase_4x is true, 9 with st_FireBird_2x is true through the
// server type, and 9 with st_InterBase_5x is false. An ODS version of 0 leaves the decision to the
// server type.
TEST(dbcDBOptionsTest, ODS_GE10)
{
    const struct {
        int odsMajor;
        TIBSQLServerVersionType version;
        bool ge10;
    } cases[] = {
        {0, st_InterBase_4x, false}, {0, st_InterBase_5x, false}, {0, st_InterBase_6x, true},
        {0, st_FireBird_1x, true},   {0, st_FireBird_15, true},   {0, st_InterBase_75, true},
        {9, st_InterBase_5x, false}, {9, st_FireBird_2x, true},   {10, st_InterBase_4x, true},
        {11, st_InterBase_5x, true}, {12, st_InterBase_4x, true},
    };
    for (const auto &c : cases) {
        TIBServerOptions o;
        o.SetServerVersion(c.version);
        o.DatabaseOptions()->ODSMajorVersion = c.odsMajor;
        EXPECT_EQ(o.ODS_GE10(), c.ge10) << c.odsMajor << " " << c.version;
    }
}

// The connection options are cleared before the lines are read, so values missing from the list
// end up empty and do not keep their old content.
TEST(dbcDBOptionsTest, ExtractDatabaseParams)
{
    TIBServerOptions o;
    TConnectionOptions conn;
    conn.DatabaseName = Text("kept?");
    conn.Password = Text("old");
    o.ExtractDatabaseParams({Text("user_name=SYSDBA"), Text("lc_ctype=gbk")}, conn);
    EXPECT_EQ(conn.UserName, Text("SYSDBA"));
    EXPECT_EQ(o.DBCharSet(), Text("GBK"));
    EXPECT_TRUE(conn.Password.isEmpty());
    EXPECT_TRUE(conn.DatabaseName.isEmpty());
    // ptLocal is the protocol that Clear leaves; a new object would have ptTCP.
    EXPECT_EQ(conn.Protocol, ptLocal);

    // Names are matched without regard to case, and a line is split at its first equals sign, so
    // "PASSWORD=a=b" gives "a=b". Lines without an equals sign and unknown names are passed over.
    // "USER_NAME =x" does not match because of the blank before the sign, which leaves the user
    // name empty.
    o.ExtractDatabaseParams({Text("PASSWORD=a=b"), Text("Sql_Role_Name=R"), Text("no value"),
                             Text("other=1"), Text("USER_NAME =x")},
                            conn);
    EXPECT_EQ(conn.Password, Text("a=b"));
    EXPECT_EQ(conn.RoleName, Text("R"));
    EXPECT_TRUE(conn.UserName.isEmpty());
}

} // namespace
