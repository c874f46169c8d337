// Texts of procedures, functions, triggers and views in the dialects the
// case table does not run, and the comparer's handling of routines a
// dialect cannot empty.
#include "ComparerFixture.h"
#include "NoMessageBox.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace dbcTest;

// The 14 Firebird table trigger types and a database trigger each give
// their header phrase.
TEST(dbcTriggersTest, FirebirdHeaders)
{
    TObjs side;
    side.SetDatabaseType(dbInterBase);
    TTrgData trg(&side);
    trg.SetObjName(QStringLiteral("TR_GOODS"));
    trg.SetOwnName(QStringLiteral("GOODS"));
    // Walks the whole TrgTypes table, setting each numeric code on the same trigger object.
    // TrgTypStr has to follow TrgType alone here, since the events and the time are not set by
    // hand.
    for (const TTrgType &type : TrgTypes) {
        trg.TrgType = type.Code;
        EXPECT_EQ(trg.TrgTypStr().toStdString(), type.Text) << type.Code;
        // The parity of the code tells the time: code 1 gives 1 % 2 == 1 and so baBefore, code 2
        // gives 0 and so baAfter. A new row in TrgTypes must keep to this.
        EXPECT_EQ(type.Time, type.Code % 2 == 1 ? baBefore : baAfter) << type.Code;
    }
    // 17 is odd, so the header says BEFORE, and the code stands for two events at once, INSERT OR
    // UPDATE. Active and Position keep their defaults, which print as ACTIVE and POSITION 0.
    trg.TrgType = 17;
    trg.Body = QStringLiteral("AS BEGIN END");
    EXPECT_EQ(trg.Def(), QStringLiteral("CREATE TRIGGER TR_GOODS FOR GOODS\r\nACTIVE BEFORE INSERT OR UPDATE POSITION 0 "
                                        "\r\nAS BEGIN END"));
    // EmptyDef keeps the header with its changed state and position but leaves Body out. The stub
    // in its place declares a variable and assigns it, so the trigger compiles without touching a
    // table.
    trg.Active = false;
    trg.Position = 5;
    EXPECT_EQ(trg.EmptyDef(), QStringLiteral("CREATE TRIGGER TR_GOODS FOR GOODS\r\nINACTIVE BEFORE INSERT OR UPDATE "
                                             "POSITION 5 \r\n AS Declare variable I integer;\r\nBEGIN I = 0; END"));

    // A database trigger has no FOR clause: the owner name DATABASE is not printed, and DbEvent
    // supplies the ON CONNECT phrase. The position then moves to a line of its own.
    TTrgData onConnect(&side);
    onConnect.SetObjName(QStringLiteral("TR_CONNECT"));
    onConnect.SetOwnName(QStringLiteral("DATABASE"));
    onConnect.TrgType = 8192;
    onConnect.DbEvent = QStringLiteral("CONNECT");
    onConnect.Body = QStringLiteral("AS BEGIN END");
    EXPECT_EQ(onConnect.Def(), QStringLiteral("CREATE TRIGGER TR_CONNECT\r\nACTIVE ON CONNECT\r\n POSITION 0 \r\n"
                                              "AS BEGIN END"));
}

TEST(dbcTriggersTest, OtherDialects)
{
    // One dialect case: set fills in what is special to the row, def and drop are the exact texts
    // expected, blanks and CRLF breaks included.
    struct Row
    {
        TDatabaseType db;
        std::function<void(TTrgData &)> set;
        const char *def;
        const char *drop;
    };
    const Row rows[] = {
        {dbMSSQL,
         [](TTrgData &t) {
             t.TrgTime = baFor;
             t.TrgEvents = {iudInsert, iudDelete};
             t.NotForReplication = true;
         },
         "CREATE TRIGGER TR_GOODS ON GOODS\r\n FOR INSERT, DELETE\r\n NOT FOR REPLICATION\r\n AS\r\nbegin end",
         "DROP TRIGGER TR_GOODS"},
        {dbMSSQL,
         [](TTrgData &t) {
             // Replaces the owner GOODS that the loop has already set. With DATABASE as owner the
             // drop text needs ON DATABASE too, while a table trigger is dropped by its name
             // alone.
             t.SetOwnName(QStringLiteral("DATABASE"));
             t.TrgTime = baFor;
             t.DbEvent = QStringLiteral("CREATE_TABLE");
         },
         "CREATE TRIGGER TR_GOODS ON DATABASE\r\n FOR CREATE_TABLE\r\n AS\r\nbegin end",
         "DROP TRIGGER TR_GOODS ON DATABASE"},
        {dbOracle,
         [](TTrgData &t) {
             t.TrgTime = baBefore;
             t.TrgEvents = {iudInsert, iudUpdate};
             // The column list follows the last event as OF QTY. The two blanks before OF belong
             // to the expected text, so trimming them in the generator fails this row.
             t.UpdCols = {QStringLiteral("QTY")};
             t.NewAlias = QStringLiteral("N");
             t.ForEachRow = true;
             // The condition brings its own parentheses, as Def puts just the word WHEN in front.
             // Its N is the alias declared by NewAlias above.
             t.WhenCond = QStringLiteral("(N.QTY > 0)");
         },
         "CREATE OR REPLACE TRIGGER TR_GOODS\r\n  BEFORE INSERT OR UPDATE  OF QTY ON GOODS\r\n"
         "  REFERENCING NEW AS N\r\n  FOR EACH ROW\r\n  WHEN (N.QTY > 0)\r\nbegin end",
         "DROP TRIGGER TR_GOODS"},
        {dbPostgreSQL,
         [](TTrgData &t) {
             // The schema goes before the table name but not before the trigger name: a PostgreSQL
             // trigger lives in the schema of its table, which is also why the drop text names the
             // table.
             t.SetSchema(QStringLiteral("public"));
             t.TrgTime = baAfter;
             t.TrgEvents = {iudUpdate, iudDelete};
             t.ForEachRow = true;
         },
         "CREATE TRIGGER tr_goods\r\n  AFTER UPDATE OR DELETE\r\n  ON public.goods\r\n  FOR EACH ROW\r\nbegin end",
         "DROP TRIGGER tr_goods ON public.goods"},
        {dbDB2,
         [](TTrgData &t) {
             // For DB2 the before time is written NO CASCADE BEFORE, and the mode below is
             // appended to the FOR EACH ROW line.
             t.TrgTime = baBefore;
             t.TrgEvents = {iudUpdate};
             t.UpdCols = {QStringLiteral("QTY")};
             t.NewAlias = QStringLiteral("N");
             t.ForEachRow = true;
             t.Db2Mode = QStringLiteral("DB2SQL");
         },
         "CREATE TRIGGER TR_GOODS\r\n  NO CASCADE BEFORE UPDATE OF QTY ON GOODS\r\n  REFERENCING\r\n  NEW AS N\r\n"
         "  FOR EACH ROW MODE DB2SQL\r\nbegin end",
         "DROP TRIGGER TR_GOODS"},
    };
    for (const Row &row : rows) {
        TObjs side;
        side.SetDatabaseType(row.db);
        // PostgreSQL folds unquoted names to lower case, so this row uses lower-case names, which
        // the expected text holds without quotes.
        const bool lower = row.db == dbPostgreSQL;
        TTrgData trg(&side);
        trg.SetObjName(lower ? QStringLiteral("tr_goods") : QStringLiteral("TR_GOODS"));
        trg.SetOwnName(lower ? QStringLiteral("goods") : QStringLiteral("GOODS"));
        trg.Body = QStringLiteral("begin end");
        // Must come after the common names and body are set, so that a row can replace them, as
        // the database trigger does with its owner.
        row.set(trg);
        EXPECT_EQ(trg.Def().toStdString(), row.def) << row.db;
        EXPECT_EQ(trg.DropDef().toStdString(), row.drop) << row.db;
    }
}

TEST(dbcProceduresTest, RoutineTexts)
{
    TObjs pg;
    pg.SetDatabaseType(dbPostgreSQL);
    TPrcData c(&pg);
    c.SetObjName(QStringLiteral("add_one"));
    c.SetSchema(QStringLiteral("public"));
    c.IsFunction = true;
    c.AddParam(QStringLiteral("n"), ioIn)->FieldType = iftInteger;
    // The nameless output parameter becomes the RETURNS type and stays out of the argument list.
    c.AddParam(QString(), ioOut)->FieldType = iftInteger;
    // The quote in the library path is there to be doubled: qz's must come out as qz''s inside the
    // AS literal.
    c.ObjFile = QStringLiteral("$libdir/qz's");
    c.LinkSymbol = QStringLiteral("add_one");
    c.Language = QStringLiteral("C");
    c.Strict = true;
    EXPECT_EQ(c.Def().toStdString(), std::string("CREATE FUNCTION public.add_one(in n integer)\r\nRETURNS integer\r\n"
                                      "AS '$libdir/qz''s', 'add_one'\r\nLANGUAGE 'C' STRICT"));
    // The key holds argument types without names or modes, because PostgreSQL tells overloaded
    // functions apart by their types. The drop text below lists the arguments in full for the same
    // reason.
    EXPECT_EQ(c.ObjKeyDef().toStdString(), std::string("public.add_one(integer)"));
    EXPECT_EQ(c.DropDef().toStdString(), std::string("DROP FUNCTION public.add_one(in n integer)"));

    TObjs fb;
    fb.SetDatabaseType(dbInterBase);
    TPrcData f(&fb);
    f.SetObjName(QStringLiteral("DAYSBETWEEN"));
    f.IsFunction = true;
    f.AddParam(QStringLiteral("A"), ioIn)->FieldType = iftDate;
    f.AddParam(QStringLiteral("B"), ioIn)->FieldType = iftDate;
    // The output parameter gives its type to RETURNS; its name R does not appear in the text.
    f.AddParam(QStringLiteral("R"), ioOut)->FieldType = iftInteger;
    f.Body = QStringLiteral("BEGIN RETURN B - A; END");
    EXPECT_EQ(f.Def().toStdString(), std::string("CREATE FUNCTION DAYSBETWEEN(A DATE,\r\nB DATE)\r\n RETURNS INTEGER\r\n AS\r\n"
                                      "BEGIN RETURN B - A; END"));
    // The empty form keeps the parameters and the return type, so callers can already compile
    // against it, and returns NULL in place of the real expression.
    EXPECT_EQ(f.EmptyDef().toStdString(), std::string("CREATE FUNCTION DAYSBETWEEN(A DATE,\r\nB DATE)\r\n RETURNS INTEGER\r\n AS\r\n"
                                           " BEGIN RETURN NULL; END"));
    EXPECT_TRUE(f.AlterDef().startsWith(QStringLiteral("ALTER FUNCTION DAYSBETWEEN(")));
    EXPECT_EQ(f.DropDef().toStdString(), std::string("DROP FUNCTION DAYSBETWEEN"));

    TObjs ms;
    ms.SetDatabaseType(dbMSSQL);
    TPrcData tf(&ms);
    tf.SetObjName(QStringLiteral("F_STOCK"));
    tf.SetSchema(QStringLiteral("dbo"));
    tf.IsFunction = true;
    tf.ReturnsTable = true;
    tf.Body = QStringLiteral("AS RETURN (SELECT 1 AS QTY)");
    // EmptyBody ignores the Body set above and gives a one-row select with a column called Result.
    EXPECT_EQ(tf.EmptyBody().toStdString(), std::string("Return (select 0 as Result)"));
    EXPECT_EQ(tf.Def().toStdString(), std::string("CREATE FUNCTION dbo.F_STOCK ()\r\n RETURNS TABLE\r\n AS RETURN (SELECT 1 AS QTY)"));
    // Here Body holds the full statement, header included. AlterDef then swaps the leading CREATE
    // for ALTER and leaves the rest as it stands, rather than building a second header.
    tf.Body = QStringLiteral("CREATE FUNCTION dbo.F_STOCK() RETURNS TABLE AS RETURN (SELECT 2 AS QTY)");
    EXPECT_EQ(tf.AlterDef().toStdString(), std::string("ALTER FUNCTION dbo.F_STOCK() RETURNS TABLE AS RETURN (SELECT 2 AS QTY)"));
}

// MS SQL creates a function that returns a table whole, never with an
// empty body; ASE drops a changed procedure and creates it again.
TEST_F(NoMessageBox, DialectsThatCannotEmptyARoutine)
{
    Comparison ms;
    // The target gets no fill, so the function exists on the master side alone and has to be
    // created.
    ms.master.DatabaseType = ms.target.DatabaseType = dbMSSQL;
    ms.master.fill = [](FixtureBuilder &b) {
        TPrcData *f = b.Procedure("F_STOCK", {}, {}, "AS RETURN (SELECT 1 AS QTY)");
        f->IsFunction = true;
        f->ReturnsTable = true;
    };
    ASSERT_TRUE(ms.Run());
    QString script = Render(ms.exec);
    EXPECT_TRUE(script.contains(QStringLiteral("/* Create Procedure (returns table)... */")));
    // Rendered scripts break lines with a bare \n, unlike the \r\n that Def returns in the tests
    // above.
    EXPECT_TRUE(script.contains(QStringLiteral("RETURNS TABLE\n AS RETURN (SELECT 1 AS QTY)")));
    EXPECT_FALSE(script.contains(QStringLiteral("odbEmpty")));

    Comparison ase;
    ase.master.DatabaseType = ase.target.DatabaseType = dbSybaseASE;
    ase.master.fill = [](FixtureBuilder &b) { b.Procedure("P_STOCK", {}, {}, "AS SELECT 1"); };
    // Same name, different body: this makes the procedure a changed one rather than a new one.
    ase.target.fill = [](FixtureBuilder &b) { b.Procedure("P_STOCK", {}, {}, "AS SELECT 0"); };
    ASSERT_TRUE(ase.Run());
    script = Render(ase.exec);
    const qsizetype drop = script.indexOf(QStringLiteral("DROP PROCEDURE P_STOCK"));
    // indexOf gives -1 when the drop is missing, and any position found for the create would be
    // greater than that. This check keeps the order test below from passing without a drop.
    EXPECT_GE(drop, 0);
    EXPECT_GT(script.indexOf(QStringLiteral("CREATE PROCEDURE P_STOCK \n AS SELECT 1")), drop);
    EXPECT_FALSE(script.contains(QStringLiteral("ALTER PROCEDURE")));
    EXPECT_FALSE(script.contains(QStringLiteral("odbEmpty")));
}

// A dependant that the target's list does not hold stops the procedure
// steps: the comparison reports and counts it and leaves no half script.
TEST_F(NoMessageBox, ProcedureNotFoundClearsTheScript)
{
    // A procedure linked on the target side but not listed there.
    std::unique_ptr<TPrcData> stray;
    // Declared after stray and so destroyed before it: the target side holds links to stray, which
    // must not outlive the object they point to.
    Comparison run;
    run.master.fill = [](FixtureBuilder &b) {
        b.Procedure("P_PRICE", {}, {}, "BEGIN END");
        b.Procedure("P_SUM", {}, {}, "BEGIN EXECUTE PROCEDURE P_PRICE; END", {{"P_PRICE"}});
    };
    run.target.fill = [&stray](FixtureBuilder &b) {
        // The body differs from the master's BEGIN END, so P_PRICE counts as changed and its
        // dependants are looked at.
        TPrcData *price = b.Procedure("P_PRICE", {}, {}, "BEGIN EXIT; END");
        stray = std::make_unique<TPrcData>(&b.Side());
        stray->SetObjName(QStringLiteral("P_GONE"));
        // The two calls link stray and P_PRICE in both directions. As stray was not made through
        // b.Procedure, the links lead to a name the list cannot resolve.
        b.Side().LinkDepend(stray.get(), price);
        b.Side().LinkDepend(price, stray.get());
    };
    // Run still returns true: the failed lookup shows in the empty script, the error count and the
    // message, not in the result.
    ASSERT_TRUE(run.Run());
    EXPECT_EQ(run.exec.GetStatementsCount(), 0);
    EXPECT_EQ(run.comparer.MsgManager().GetErrCount(), 1);
    ASSERT_EQ(run.errors.size(), 1);
    EXPECT_EQ(run.errors.first(), QStringLiteral("Procedure not found: P_GONE"));
}

// SQL Anywhere writes descriptions of procedures and triggers as string
// literals: a quote in the text stays inside the literal.
TEST_F(NoMessageBox, AnywhereDescriptionsAreQuoted)
{
    Comparison run;
    run.master.DatabaseType = run.target.DatabaseType = dbSybaseASA;
    run.master.fill = [](FixtureBuilder &b) {
        b.Table("GOODS", {IdCol()});
        // The body is the same on both sides, so the description is the one difference to be
        // scripted for P_STOCK. The trigger is missing from the target and gets its description as
        // a new object.
        b.Procedure("P_STOCK", {}, {}, "BEGIN END")->Description = QStringLiteral("Bill's stock");
        b.Trigger("TR_GOODS", "GOODS", 1, "BEGIN END")->Description = QStringLiteral("it's new");
    };
    run.target.fill = [](FixtureBuilder &b) {
        b.Table("GOODS", {IdCol()});
        b.Procedure("P_STOCK", {}, {}, "BEGIN END");
    };
    ASSERT_TRUE(run.Run());
    const QString script = Render(run.exec);
    EXPECT_TRUE(script.contains(QStringLiteral("COMMENT ON PROCEDURE P_STOCK IS 'Bill''s stock'"))) << script.toStdString();
    EXPECT_TRUE(script.contains(QStringLiteral("COMMENT ON TRIGGER TR_GOODS IS 'it''s new'"))) << script.toStdString();
}

} // namespace
