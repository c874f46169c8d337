// The comparer's extraction, pairing, missing parts and script header.
#include "ComparerFixture.h"
#include "NoMessageBox.h"

#include "TestText.h"

#include <gtest/gtest.h>

namespace {

using namespace dbcTest;
using TestSupport::Text;

// Each entry is one whole statement, its lines joined by a newline, in script order. Comparing the
// result with a QStringList therefore checks the number of statements and their order as well as
// their wording.
QStringList Texts(const TCustomSQLExec &exec)
{
    QStringList out;
    for (int i = 0; i < exec.GetStatementsCount(); ++i)
        out << exec.GetStatement(i)->Lines.join(QStringLiteral("\n"));
    return out;
}

using dbcDBComparerTest = NoMessageBox;

// The target is read before the master, so a failure there has to stop the run early: the master's
// extraction count stays at 0, CanCompare turns false and exactly one error is counted.
TEST_F(dbcDBComparerTest, ATargetErrorLeavesTheMasterUnreadAndNothingGenerated)
{
    Comparison run;
    run.master.fill = [](FixtureBuilder &b) { b.Table("GOODS", {IdCol()}); };
    run.target.failure = QStringLiteral("cannot attach");
    // Seeds the list with a statement from an imagined earlier run. With an empty list the last
    // check could not tell a script that was left alone from one that was cleared.
    run.exec.Add(QStringLiteral("SELECT 1 FROM RDB$DATABASE"), stSelect, QString(), dboUnknown, odbUnknown);
    run.comparer.ExtractAndCompareDatabases();
    EXPECT_EQ(run.master.extractions, 0);
    EXPECT_FALSE(run.comparer.CanCompare);
    EXPECT_EQ(run.comparer.MsgManager().GetErrCount(), 1);
    // Called directly this time, to check that the comparison itself heeds CanCompare and is not
    // merely skipped by ExtractAndCompareDatabases.
    run.comparer.CompareDatabases();
    EXPECT_EQ(Texts(run.exec), QStringList{QStringLiteral("SELECT 1 FROM RDB$DATABASE")})
        << "the previous script stays while CanCompare is false";
}

TEST_F(dbcDBComparerTest, SkippingTheTargetTakesTheMastersDialectAndConnection)
{
    Comparison run;
    run.master.fill = [](FixtureBuilder &b) { b.Table("GOODS", {IdCol()}); };
    // The flag is cleared from inside the event, so the comparer has to look at ExtractTarget
    // after raising OnBeforeExtractTarget. Reading it earlier would still extract the target and
    // make the count below 1.
    run.comparer.OnBeforeExtractTarget = [&](QObject *) { run.comparer.ExtractTarget = false; };
    EXPECT_TRUE(run.comparer.ExtractDatabases());
    EXPECT_EQ(run.target.extractions, 0);
    EXPECT_EQ(run.master.extractions, 1);
    EXPECT_EQ(run.comparer.DatabaseType, dbInterBase);
    // This path belongs to the master. The target's is /srv/profile.fdb, as the CONNECT lines in
    // HeaderPerDialect show, so the check tells which side supplied the options.
    EXPECT_EQ(run.comparer.ConnectionOptions.DatabaseName, QStringLiteral("/srv/template.fdb"));
}

// Extraction alone has to do the pairing, as no comparison is run here. GOODS exists on both
// sides, NEWTABLE only in the master and OLDTABLE only in the target, which covers the three ways
// a table can pair.
TEST_F(dbcDBComparerTest, PairingMarksWhatTheTargetLacks)
{
    Comparison run;
    run.master.fill = [](FixtureBuilder &b) {
        b.Table("GOODS", {IdCol(), Col("NAME", iftVarchar, 20)});
        b.Table("NEWTABLE", {IdCol()});
    };
    run.target.fill = [](FixtureBuilder &b) {
        b.Table("GOODS", {IdCol()});
        b.Table("OLDTABLE", {IdCol()});
    };
    // ASSERT rather than EXPECT, because the lines below dereference tables that exist only after
    // a successful extraction.
    ASSERT_TRUE(run.comparer.ExtractDatabases());
    TTblData *goods = run.Master().GetTable(QStringLiteral("GOODS"));
    // RefObj links a master object to its namesake in the target. GetObjCreated then says whether
    // the object already exists there: true for GOODS and its ID column, false for NAME and
    // NEWTABLE.
    EXPECT_EQ(goods->RefObj, run.Target().GetTable(QStringLiteral("GOODS")));
    EXPECT_TRUE(goods->GetObjCreated());
    EXPECT_TRUE(goods->Fields.At(0)->GetObjCreated());
    EXPECT_FALSE(goods->Fields.At(1)->GetObjCreated()) << "a column only the master has is to be created";
    EXPECT_FALSE(run.Master().GetTable(QStringLiteral("NEWTABLE"))->GetObjCreated());
    TTblData *old = run.Target().GetTable(QStringLiteral("OLDTABLE"));
    // A null RefObj is what sets a target-only table apart. GetObjCreated cannot do it, being true
    // here too, since the table is already in the target.
    EXPECT_EQ(old->RefObj, nullptr);
    EXPECT_TRUE(old->GetObjCreated());
}

TEST_F(dbcDBComparerTest, ExtractorsTakeTheComparedKindsOnlyWhenAsked)
{
    for (bool only : {true, false}) {
        Comparison run;
        run.comparer.IBServerOptions.IBCompareOptions()->ExtractOnlyComparedObjects = only;
        run.comparer.CompareObjects = {coTable, coIndex};
        ASSERT_TRUE(run.comparer.ExtractDatabases());
        // With the option on, the extractors get just tables and indexes; with it off they get
        // every kind, although CompareObjects is the same in both passes.
        const TCmpObjSetType expected = only ? TCmpObjSetType{coTable, coIndex} : AllCmpObjects;
        EXPECT_EQ(run.master.receivedObjects, expected);
        EXPECT_EQ(run.target.receivedObjects, expected);
        // Both structures keep the narrow set in either pass, so reading more kinds does not widen
        // what is compared.
        EXPECT_EQ(run.Master().CompareObjects, (TCmpObjSetType{coTable, coIndex}));
        EXPECT_EQ(run.Target().CompareObjects, (TCmpObjSetType{coTable, coIndex}));
    }
}

TEST_F(dbcDBComparerTest, CheckOptionInAnotherCaseIsNoDifference)
{
    for (TDatabaseType db : {dbInterBase, dbMySQL}) {
        Comparison run;
        run.master.DatabaseType = db;
        run.target.DatabaseType = db;
        run.master.fill = [](FixtureBuilder &b) {
            b.Table("GOODS", {IdCol()});
            b.View("V_GOODS", {QStringLiteral("ID")}, "SELECT ID FROM GOODS WHERE ID > 0 with check option",
                   {Uses("GOODS", {QStringLiteral("ID")})});
        };
        // The two views differ only in the letter case of the check option clause.
        run.target.fill = [](FixtureBuilder &b) {
            b.Table("GOODS", {IdCol()});
            b.View("V_GOODS", {QStringLiteral("ID")}, "SELECT ID FROM GOODS WHERE ID > 0 WITH CHECK OPTION",
                   {Uses("GOODS", {QStringLiteral("ID")})});
        };
        ASSERT_TRUE(run.comparer.ExtractDatabases());
        // The target's body is expected to have taken over the master's spelling by the end of
        // extraction, before any comparison. endsWith is case-sensitive by default, so the
        // upper-case original would fail.
        const QString targetBody = run.Target().GetView(QStringLiteral("V_GOODS"))->Body;
        EXPECT_TRUE(targetBody.endsWith(QStringLiteral("with check option"))) << int(db);
    }
}

TEST_F(dbcDBComparerTest, MySQLEngineOnOneSideOnlyIsNoDifference)
{
    Comparison run;
    run.master.DatabaseType = dbMySQL;
    run.target.DatabaseType = dbMySQL;
    run.master.fill = [](FixtureBuilder &b) { b.Table("goods", {IdCol()})->MySQLOptions()->Engine = QStringLiteral("InnoDB"); };
    // Engine is left unset on this side, while the master names InnoDB.
    run.target.fill = [](FixtureBuilder &b) { b.Table("goods", {IdCol()}); };
    ASSERT_TRUE(run.Run());
    // The run fills the target's empty Engine from the master, so afterwards this field no longer
    // shows what was extracted. With both sides at InnoDB the table counts as equal.
    EXPECT_EQ(run.Target().GetTable(QStringLiteral("goods"))->MySQLOptions()->Engine, QStringLiteral("InnoDB"));
    EXPECT_TRUE(run.Master().GetTable(QStringLiteral("goods"))->IsEqual);
}

TEST_F(dbcDBComparerTest, EachMissingPartIsReportedAndCounted)
{
    struct MissingCase
    {
        const char *missing;
        const char *text;
    };
    const MissingCase cases[] = {
        {"ExtractorTarget", "TDBComparer(Comparer): property ExtractorTarget not assigned."},
        {"DBStructureTarget", "TDBComparer(Comparer): property DBStructureTarget not assigned."},
        {"ExtractorMaster", "TDBComparer(Comparer): property ExtractorMaster not assigned."},
        {"DBStructureMaster", "TDBComparer(Comparer): property DBStructureMaster not assigned."},
    };
    // Each pass starts from a fresh Comparison and takes away a single part, so exactly one
    // message is expected. The last else stands for DBStructureMaster: a new row in the table
    // needs its own branch, or it would detach the master structure instead.
    for (const MissingCase &c : cases) {
        Comparison run;
        const QString missing = QLatin1String(c.missing);
        if (missing == QLatin1String("ExtractorTarget"))
            run.comparer.SetExtractorTarget(nullptr);
        else if (missing == QLatin1String("DBStructureTarget"))
            run.comparer.SetDBTarget(nullptr);
        else if (missing == QLatin1String("ExtractorMaster"))
            run.comparer.SetExtractorMaster(nullptr);
        else
            run.comparer.SetDBMaster(nullptr);
        run.comparer.ExtractAndCompareDatabases();
        EXPECT_EQ(run.errors, QStringList{QLatin1String(c.text)}) << c.missing;
        EXPECT_EQ(run.comparer.MsgManager().GetErrCount(), 1) << c.missing;
        EXPECT_EQ(run.exec.GetStatementsCount(), 0) << c.missing;
    }
}

TEST_F(dbcDBComparerTest, TheComparerMakesItsOwnStatementListOnceAndYieldsToAnAssignedOne)
{
    Comparison run;
    // Without an assigned list the comparer has to make one during the run.
    run.comparer.SetSQLExec(nullptr);
    ASSERT_TRUE(run.Run());
    TCustomSQLExec *own = run.comparer.GetSQLExec();
    ASSERT_NE(own, nullptr);
    EXPECT_GT(own->GetStatementsCount(), 0);
    ASSERT_TRUE(run.Run());
    // The same pointer after a second run shows that the list is reused, not made anew. The test
    // does not touch own once another list is assigned, so it relies on nothing about its lifetime
    // after that.
    EXPECT_EQ(run.comparer.GetSQLExec(), own);
    run.comparer.SetSQLExec(&run.exec);
    EXPECT_EQ(run.comparer.GetSQLExec(), &run.exec);
}

struct HeaderCase
{
    const char *what;
    // Runs before the comparison. Handlers installed here may capture the Comparison by reference,
    // because it outlives the Run call that raises them.
    std::function<void(Comparison &)> setup;
    QStringList expected;
};

TEST_F(dbcDBComparerTest, HeaderPerDialect)
{
    // No case adds tables, so each expected list is the complete script. Against the first case,
    // dialect 1 drops the SET SQL DIALECT line, GenerateCOMMIT drops SET AUTODDL ON, and character
    // set NONE drops SET NAMES.
    const HeaderCase cases[] = {
        {"dialect 3",
         [](Comparison &) {},
         {QStringLiteral("SET NAMES GBK"), QStringLiteral("SET SQL DIALECT 3"),
          QStringLiteral("CONNECT '/srv/profile.fdb' USER 'SYSDBA'"), QStringLiteral("SET AUTODDL ON")}},
        {"dialect 1",
         [](Comparison &c) { c.target.sqlDialect = 1; },
         {QStringLiteral("SET NAMES GBK"), QStringLiteral("CONNECT '/srv/profile.fdb' USER 'SYSDBA'"),
          QStringLiteral("SET AUTODDL ON")}},
        {"COMMIT generated",
         [](Comparison &c) { c.comparer.IBServerOptions.IBCompareOptions()->GenerateCOMMIT = true; },
         {QStringLiteral("SET NAMES GBK"), QStringLiteral("SET SQL DIALECT 3"),
          QStringLiteral("CONNECT '/srv/profile.fdb' USER 'SYSDBA'")}},
        {"no character set",
         [](Comparison &c) { c.target.charSet = QStringLiteral("NONE"); },
         {QStringLiteral("SET SQL DIALECT 3"), QStringLiteral("CONNECT '/srv/profile.fdb' USER 'SYSDBA'"),
          QStringLiteral("SET AUTODDL ON")}},
        {"database character set compared",
         [](Comparison &c) {
             // The script still opens with the target's GBK, then alters the database to the
             // master's UTF8, switches the names and reconnects. The next case has the same
             // difference with this option untouched and gets the plain header.
             c.comparer.IBServerOptions.IBCompareOptions()->DbCharsetCompare = true;
             c.master.charSet = QStringLiteral("UTF8");
         },
         {QStringLiteral("SET NAMES GBK"), QStringLiteral("SET SQL DIALECT 3"),
          QStringLiteral("CONNECT '/srv/profile.fdb' USER 'SYSDBA'"), QStringLiteral("SET AUTODDL ON"),
          QStringLiteral("ALTER DATABASE SET DEFAULT CHARACTER SET UTF8"), QStringLiteral("SET NAMES UTF8"),
          QStringLiteral("RECONNECT")}},
        {"database character set not compared",
         [](Comparison &c) { c.master.charSet = QStringLiteral("UTF8"); },
         {QStringLiteral("SET NAMES GBK"), QStringLiteral("SET SQL DIALECT 3"),
          QStringLiteral("CONNECT '/srv/profile.fdb' USER 'SYSDBA'"), QStringLiteral("SET AUTODDL ON")}},
        {"MySQL",
         [](Comparison &c) {
             c.master.DatabaseType = c.target.DatabaseType = dbMySQL;
             c.target.databaseName = QStringLiteral("shop");
             // The names come from the target's options, copied back after
             // it is read.
             c.comparer.OnAfterExtractTarget = [&c](QObject *) {
                 c.comparer.MySQLServerOptions.Names = QStringLiteral("utf8mb4");
             };
         },
         {QStringLiteral("SET NAMES utf8mb4"), QStringLiteral("USE shop")}},
        {"Oracle",
         [](Comparison &c) {
             c.master.DatabaseType = c.target.DatabaseType = dbOracle;
             // The name serves twice, in the commented connect line and as the current schema. The
             // password appears only as asterisks.
             c.target.databaseName = QStringLiteral("SHOP");
         },
         {QStringLiteral("-- CONNECT SYSDBA/*****@SHOP;"), QStringLiteral("ALTER SESSION SET CURRENT_SCHEMA = SHOP")}},
        {"MS SQL",
         [](Comparison &c) {
             c.master.DatabaseType = c.target.DatabaseType = dbMSSQL;
             c.target.databaseName = QStringLiteral("shop");
             c.comparer.OnAfterExtractMaster = [&c](QObject *) {
                 // Turned on in the master alone, which is what brings out the ALTER DATABASE
                 // line.
                 c.Master().MSSQLServerOptions.DatabaseOptions()->RecursiveTriggersEnabled = true;
             };
         },
         {QStringLiteral("USE shop"), QStringLiteral("ALTER DATABASE shop SET RECURSIVE_TRIGGERS ON")}},
        {"Adaptive Server Enterprise",
         [](Comparison &c) {
             c.master.DatabaseType = c.target.DatabaseType = dbSybaseASE;
             c.target.databaseName = QStringLiteral("shop");
             c.comparer.OnAfterExtractMaster = [&c](QObject *) {
                 // The set holds one option, giving one sp_dboption call followed by the
                 // checkpoint.
                 c.Master().ASEServerOptions.DatabaseOptions()->DBOptions = {dbcDBOptions::asedboDdlInTran};
             };
         },
         {QStringLiteral("-- Database: shop"), QStringLiteral("use shop"),
          QStringLiteral("exec master.dbo.sp_dboption shop, 'ddl in tran', True"),
          QStringLiteral("checkpoint")}},
    };
    for (const HeaderCase &c : cases) {
        Comparison run;
        c.setup(run);
        ASSERT_TRUE(run.Run()) << c.what;
        EXPECT_EQ(Texts(run.exec), c.expected) << c.what;
        // Separate from the equality check, so a password copied into an expected list would still
        // fail.
        EXPECT_FALSE(Texts(run.exec).join(u'\n').contains(QStringLiteral("masterkey"))) << c.what;
    }
}

TEST_F(dbcDBComparerTest, OldServersGetColumnPositionsThroughTheCatalogueWithANote)
{
    Comparison run;
    run.comparer.IBServerOptions.SetServerVersion(st_InterBase_5x);
    run.master.fill = [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("NAME", iftVarchar, 60)}); };
    // Same columns and types as the master, but in reverse order, so position is the only
    // difference.
    run.target.fill = [](FixtureBuilder &b) { b.Table("GOODS", {Col("NAME", iftVarchar, 60), IdCol()}); };
    ASSERT_TRUE(run.Run());
    const QStringList texts = Texts(run.exec);
    // The script holds header statements too, hence a search for this one instead of a comparison
    // of the whole list.
    EXPECT_TRUE(texts.contains(QStringLiteral("UPDATE RDB$RELATION_FIELDS SET RDB$FIELD_POSITION = 1\n"
                                              " WHERE RDB$RELATION_NAME = 'GOODS' AND RDB$FIELD_NAME = 'ID'")))
        << texts.join(u'\n').toStdString();
    // One note for the run, although both columns stand in a different place.
    EXPECT_EQ(run.comparer.ConversionNotes.size(), 1);
}

} // namespace
