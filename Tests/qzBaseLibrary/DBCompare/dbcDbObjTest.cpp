/*
 * Checks the SQL that schema objects write for themselves: drops and creates with the objects they
 * depend on, identifier quoting, description statements and plain definitions. The fixture links a
 * master and a target model and hands both the same statement list. A test fills a side through
 * FixtureBuilder, calls DropDependDef or CreateDependDef on one object, and reads the resulting
 * script in order from that list. The quoting and description tests build separate models without
 * a statement list and compare the returned text instead.
 */
#include "FixtureBuilder.h"
#include "dbcCustomSQLExec.h"
#include "NoMessageBox.h"

#include "TestText.h"

#include <gtest/gtest.h>

namespace {

using TestSupport::Text;

// "NAME: operation" of every statement, in order.
QStringList Captions(const TCustomSQLExec &exec)
{
    QStringList captions;
    for (int i = 0; i < exec.GetStatementsCount(); ++i)
        captions << exec.GetStatement(i)->GetCaption();
    return captions;
}

// A master and a target side linked as the comparer links them, both
// writing to one statement list. Reaching a message box is a fault.
class dbcDbObjTest : public NoMessageBox
{
protected:
    // Both sides get the same database type and server version, so a difference in the script
    // comes from the objects and not from the dialect.
    void SetUp() override
    {
        NoMessageBox::SetUp();
        for (TObjs *side : {&master, &target}) {
            side->SetDatabaseType(dbInterBase);
            side->IBServerOptions.SetServerVersion(st_FireBird_2x);
            side->SQLExec = &exec;
        }
        master.SetCompareRole(crMasterRole);
        target.SetCompareRole(crTargetRole);
        // The link is needed in both directions: a drop on the target asks whether the master has
        // the object, and a create on the master asks whether the target has it.
        master.OtherObjs = &target;
        target.OtherObjs = &master;
        exec.DatabaseType = dbInterBase;
    }
    // Master objects without a counterpart start as not created, as the
    // comparer's pairing leaves them.
    void MasterNotCreated()
    {
        // Walks the list of every object kind, so it reaches just what is already there. Call it
        // after the last master object is built; one added later keeps the flag it was built with.
        for (int k = 0; k < okKindListCount; ++k)
            for (int i = 0; i < master.List(TObjKindList(k)).Count(); ++i)
                master.List(TObjKindList(k)).Object(i)->ObjCreated = false;
    }

    // GoogleTest makes a new fixture for each test, so a script starts empty and GetStatement(0)
    // is the first statement the test itself caused.
    TObjs master;
    TObjs target;
    TCustomSQLExec exec;
};

TEST_F(dbcDbObjTest, ViewIsDroppedBeforeItsTableAndOnlyOnce)
{
    FixtureBuilder fb(target);
    TTblData *goods = fb.Table("GOODS", {Col("ID", iftInteger), Col("NAME", iftVarchar, 40)});
    // The last argument names what the view depends on; this link is what pulls the view into the
    // table's drop.
    TViwData *view = fb.View("V_GOODS", {"ID"}, "SELECT ID FROM GOODS", {{"GOODS"}});
    // The call goes to the table alone. The view has to come out first, because a table cannot be
    // dropped while a view still reads from it.
    goods->DropDependDef();
    EXPECT_EQ(Captions(exec), (QStringList{"V_GOODS: drop", "GOODS: drop"}));
    EXPECT_EQ(exec.GetStatement(0)->Lines.join(u'\n'), Text("DROP VIEW V_GOODS"));
    EXPECT_EQ(exec.GetStatement(1)->Lines.join(u'\n'), Text("DROP TABLE GOODS"));
    EXPECT_EQ(exec.GetStatement(1)->ObjType, dboTable);
    // The drop also updates the model: the flag goes down for the view, the table and the table's
    // column, though the column got no statement of its own.
    EXPECT_FALSE(view->ObjCreated);
    EXPECT_FALSE(goods->ObjCreated);
    EXPECT_FALSE(goods->Fields.Find(Text("NAME"))->ObjCreated);
    // Asked again, now each by itself and the view first, neither object may add to the two
    // statements already written.
    view->DropDependDef();
    goods->DropDependDef();
    EXPECT_EQ(exec.GetStatementsCount(), 2) << "a second drop adds nothing";
}

TEST_F(dbcDbObjTest, TargetTableOrGeneratorTheMasterHasIsNeverDropped)
{
    // The same two names on the master mark the target's GOODS and GEN_ID as wanted; GEN_OLD stays
    // without a counterpart.
    FixtureBuilder(master).Table("GOODS", {Col("ID", iftInteger)});
    FixtureBuilder(master).Generator("GEN_ID");
    FixtureBuilder tb(target);
    TTblData *goods = tb.Table("GOODS", {Col("ID", iftInteger)});
    TGnrData *gen = tb.Generator("GEN_ID");
    TGnrData *old = tb.Generator("GEN_OLD");
    goods->DropDependDef();
    gen->DropDependDef();
    // No statement and an unchanged flag: a refused drop must not leave the model claiming that
    // the table is gone.
    EXPECT_EQ(exec.GetStatementsCount(), 0);
    EXPECT_TRUE(goods->ObjCreated);
    // The counter-check: a generator the master lacks is dropped, so the refusal above comes from
    // the counterpart and not from the kind of object.
    old->DropDependDef();
    EXPECT_EQ(Captions(exec), QStringList{"GEN_OLD: drop"});
    EXPECT_EQ(exec.GetStatement(0)->Lines.join(u'\n'), Text("DROP GENERATOR GEN_OLD"));
}

// A trigger that calls a procedure the target lacks gets the procedure
// created empty first; its body comes back later in the script.
TEST_F(dbcDbObjTest, TriggerCreatesTheProcedureItNeedsEmptyFirst)
{
    FixtureBuilder fb(master);
    fb.Table("BILL", {Col("ID", iftBigInt)});
    TPrcData *touch = fb.Procedure("P_TOUCH", {Col("ID", iftBigInt)}, {}, "BEGIN\r\n  EXIT;\r\nEND");
    TTrgData *first = fb.Trigger("TR_BILL_BI", "BILL", 1, "AS BEGIN EXECUTE PROCEDURE P_TOUCH(NEW.ID); END",
                                 {{"P_TOUCH"}});
    TTrgData *second = fb.Trigger("TR_BILL_BU", "BILL", 3, "AS BEGIN EXECUTE PROCEDURE P_TOUCH(NEW.ID); END",
                                  {{"P_TOUCH"}});
    // Has to follow the builder calls, so that the table, the procedure and both triggers all
    // count as missing on the target.
    MasterNotCreated();

    // One call on the trigger yields three statements: its table, the empty procedure, then the
    // trigger itself.
    first->CreateDependDef();
    EXPECT_EQ(Captions(exec), (QStringList{"BILL: create", "P_TOUCH: create empty", "TR_BILL_BI: create"}));
    const TStatement *empty = exec.GetStatement(1);
    EXPECT_EQ(empty->StatType, stProcedure);
    EXPECT_EQ(empty->Operation, odbEmptyCreate);
    // The empty procedure keeps its real parameter list, so a trigger calling P_TOUCH(NEW.ID)
    // finds a matching signature; just the body is replaced by EXIT.
    EXPECT_EQ(empty->Lines.join(u'\n'), Text("CREATE PROCEDURE P_TOUCH(ID BIGINT)\n AS\n BEGIN EXIT; END"));
    // The two flags together describe the state in between: the procedure exists, so it is not
    // created again, but its real body is still owed.
    EXPECT_TRUE(touch->RestoreBody);
    EXPECT_TRUE(touch->ObjCreated);
    EXPECT_EQ(exec.GetStatement(2)->StatType, stTrigger);
    EXPECT_EQ(first->CreatedBody, first->Body);

    // The table and the procedure already count as created, so the fourth statement, at index 3,
    // is the second trigger alone.
    second->CreateDependDef();
    EXPECT_EQ(Captions(exec).mid(3), QStringList{"TR_BILL_BU: create"}) << "nothing more for the procedure";
}

TEST_F(dbcDbObjTest, ProcedureTheTargetHasIsNotCreatedEmpty)
{
    FixtureBuilder(target).Procedure("P_TOUCH", {}, {}, "BEGIN EXIT; END");
    FixtureBuilder fb(master);
    fb.Table("BILL", {Col("ID", iftBigInt)});
    fb.Procedure("P_TOUCH", {}, {}, "BEGIN EXIT; END");
    // The trigger's body does not mention P_TOUCH; the dependency comes from the list in the last
    // argument.
    TTrgData *trg = fb.Trigger("TR_BILL_BI", "BILL", 1, "AS BEGIN END", {{"P_TOUCH"}});
    // This clears the flag of the master's P_TOUCH too. The flag alone would therefore call for an
    // empty create, and it is the target's procedure of the same name that prevents it.
    MasterNotCreated();
    trg->CreateDependDef();
    EXPECT_EQ(Captions(exec), (QStringList{"BILL: create", "TR_BILL_BI: create"}));
}

TEST_F(dbcDbObjTest, SetObjCreatedMarksTheCounterpart)
{
    // The builders are temporaries, while the tables stay on their sides and are used after the
    // builders are gone.
    TTblData *m = FixtureBuilder(master).Table("GOODS", {Col("ID", iftInteger)});
    TTblData *t = FixtureBuilder(target).Table("GOODS", {Col("ID", iftInteger)});
    // The pair is linked by hand in both directions, since the test changes the flag from either
    // end.
    m->SetRefObj(t);
    t->SetRefObj(m);
    // Down from the master and up again from the target: whichever side is set, its partner has to
    // follow, or the two would disagree on whether the object exists.
    m->SetObjCreated(false);
    EXPECT_FALSE(t->ObjCreated);
    t->SetObjCreated(true);
    EXPECT_TRUE(m->ObjCreated);
}

// Dropping a table a procedure uses empties the procedure's body first: the
// engine refuses to drop what a procedure still names.
TEST_F(dbcDbObjTest, DroppingWhatAProcedureUsesEmptiesItFirst)
{
    FixtureBuilder fb(target);
    TTblData *goods = fb.Table("GOODS", {Col("ID", iftInteger)});
    TPrcData *proc = fb.Procedure("P_COUNT", {}, {Col("N", iftInteger)}, "BEGIN SELECT COUNT(*) FROM GOODS INTO :N; END",
                                  {{"GOODS"}});
    // The master has the procedure but not the table. So P_COUNT must survive, emptied, while
    // GOODS may go.
    FixtureBuilder(master).Procedure("P_COUNT", {}, {Col("N", iftInteger)}, "BEGIN END");
    goods->DropDependDef();
    EXPECT_EQ(Captions(exec), (QStringList{"P_COUNT: empty body", "GOODS: drop"}));
    // With SUSPEND the emptied procedure stays one that may be selected from.
    EXPECT_EQ(exec.GetStatement(0)->Lines.join(u'\n'), Text("ALTER PROCEDURE P_COUNT RETURNS(N INTEGER)\n AS\n BEGIN SUSPEND; END"));
    // The target's model follows the script: once the emptying statement is written, the body it
    // holds is the empty one.
    EXPECT_EQ(proc->Body, proc->EmptyBody());
    // The debt is noted on the master's procedure, the side that holds the body to be written
    // back.
    EXPECT_TRUE(master.GetProcedure(Text("P_COUNT"))->RestoreBody);
}

TEST_F(dbcDbObjTest, QuoteIdent)
{
    // A name is quoted when the system would otherwise misread it, and a closing quote inside it
    // is doubled: a"b becomes "a""b", a]b becomes [a]]b]. PostgreSQL folds bare names to lower
    // case and Oracle to upper case, so Goods needs quotes on both, goods is bare on the first and
    // GOODS on the second. The MySQL row quotes even a plain name, and the ASE and abstract rows
    // leave a name with a blank alone.
    const struct {
        TDatabaseType db;
        // Varies in the InterBase rows alone. Dialect 1 has no quoted identifiers, so there even
        // the reserved word VALUE stays bare, while dialect 3 quotes it.
        quint8 dialect;
        const char *name;
        const char *quoted;
    } cases[] = {
        {dbInterBase, 3, "GOODS", "GOODS"},
        {dbInterBase, 3, "goods", "\"goods\""},
        {dbInterBase, 3, "a\"b", "\"a\"\"b\""},
        {dbInterBase, 3, "VALUE", "\"VALUE\""},
        {dbInterBase, 3, "OFFSET", "\"OFFSET\""},
        {dbInterBase, 1, "goods", "goods"},
        {dbInterBase, 1, "VALUE", "VALUE"},
        {dbMSSQL, 3, "Goods", "Goods"},
        {dbMSSQL, 3, "bill no", "[bill no]"},
        {dbMSSQL, 3, "a]b", "[a]]b]"},
        {dbPostgreSQL, 3, "goods", "goods"},
        {dbPostgreSQL, 3, "Goods", "\"Goods\""},
        {dbOracle, 3, "GOODS", "GOODS"},
        {dbOracle, 3, "Goods", "\"Goods\""},
        {dbMySQL, 3, "goods", "`goods`"},
        {dbSybaseASE, 3, "bill no", "bill no"},
        {dbAbstract, 3, "bill no", "bill no"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Quote_Ident(Text(c.name), c.db, st_FireBird_2x, c.dialect), Text(c.quoted)) << c.name << " " << c.db;

    // The method takes the system from the model that owns the object. For a custom OLE DB source
    // the model's IdentQuoteType decides, and a change to it counts from the next call on.
    TObjs side;
    side.SetDatabaseType(dbCustomOLEDB);
    TTblData t(&side);
    side.IdentQuoteType = iqBrackQuote;
    EXPECT_EQ(t.QuoteIdent(Text("a b")), Text("[a b]"));
    side.IdentQuoteType = iqAutoQuote;
    EXPECT_EQ(t.QuoteIdent(Text("a b")), Text("a b"));
    // An object without an owning model has no dialect to go by and returns the name unchanged.
    EXPECT_EQ(TTblData(nullptr).QuoteIdent(Text("a b")), Text("a b"));
}

// Description statements per dialect and mode. A Firebird 3 side never
// gets updates of its read-only system tables: that mode writes COMMENT ON.
TEST_F(dbcDbObjTest, DescriptionTexts)
{
    enum Kind { Table, Column, ViewColumn, Param, Procedure, Generator, Grant };
    // An empty text means that no statement is expected, as for a grant. The mode shapes the
    // InterBase rows; the other systems are given udDescribe and still answer in their own syntax,
    // or with nothing.
    const struct {
        TDatabaseType db;
        TUpdateDescriptionType mode;
        Kind kind;
        const char *text;
    } cases[] = {
        {dbInterBase, udSysTables, Table, "COMMENT ON TABLE GOODS IS\r\n'it''s'"},
        {dbInterBase, udSysTables, Column, "COMMENT ON COLUMN GOODS.NAME IS\r\n'it''s'"},
        {dbInterBase, udSysTables, Param, "COMMENT ON PARAMETER P_PRICE.GOODSID IS\r\n'it''s'"},
        {dbInterBase, udComment, Procedure, "COMMENT ON PROCEDURE P_PRICE IS\r\n'it''s'"},
        {dbInterBase, udComment, Generator, "COMMENT ON GENERATOR GEN_GOODS IS\r\n'it''s'"},
        {dbInterBase, udDescribe, Table, "DESCRIBE TABLE GOODS\r\n'it''s'"},
        {dbInterBase, udDescribe, Column, "DESCRIBE FIELD NAME TABLE GOODS\r\n'it''s'"},
        {dbInterBase, udDescribe, ViewColumn, "DESCRIBE FIELD NAME VIEW V_GOODS\r\n'it''s'"},
        {dbInterBase, udDescribe, Param, "DESCRIBE PARAMETER GOODSID PROCEDURE P_PRICE\r\n'it''s'"},
        {dbInterBase, udComment, Grant, ""},
        {dbMySQL, udDescribe, Table, "ALTER TABLE GOODS COMMENT = 'it''s'"},
        {dbPostgreSQL, udDescribe, Table, "COMMENT ON TABLE \"GOODS\" IS 'it''s'"},
        {dbOracle, udDescribe, Column, "COMMENT ON COLUMN GOODS.NAME IS\r\n'it''s'"},
        {dbSybaseASA, udDescribe, Table, "COMMENT ON TABLE GOODS IS\r\n'it''s'"},
        {dbMSSQL, udDescribe, Table, ""},
        {dbDB2, udDescribe, Table, ""},
    };
    for (const auto &c : cases) {
        // A new model for each row, so neither the mode nor the reduced compare set of one row
        // reaches the next.
        TObjs side;
        side.SetDatabaseType(c.db);
        side.IBServerOptions.IBCompareOptions()->UpdateDescriptionMode = c.mode;
        FixtureBuilder fb(side);
        TTblData *goods = fb.Table("GOODS", {Col("NAME", iftVarchar, 40)});
        TViwData *view = fb.View("V_GOODS", {"NAME"}, "SELECT NAME FROM GOODS", {});
        TPrcData *proc = fb.Procedure("P_PRICE", {Col("GOODSID", iftBigInt)}, {}, "BEGIN END");
        TGnrData *gen = fb.Generator("GEN_GOODS");
        TGntData *grant = fb.Grant({gntSelect}, "GOODS", 0, "CLERK");
        TDbObj *obj = nullptr;
        // Each Kind has a case, so obj is set before its first use below.
        switch (c.kind) {
        case Table: obj = goods; break;
        case Column: obj = goods->Fields.At(0); break;
        case ViewColumn: obj = view->Flds.At(0); break;
        case Param: obj = proc->InParams.At(0); break;
        case Procedure: obj = proc; break;
        case Generator: obj = gen; break;
        case Grant: obj = grant; break;
        }
        // The apostrophe tests the escaping: it's has to appear as 'it''s' in every non-empty
        // text.
        obj->SetDescription(Text("it's"));
        EXPECT_EQ(obj->DescriptionDef(), Text(c.text)) << c.db << " " << c.mode << " " << c.kind;
        // Must come after the first check. With coDescription taken out of the compare set, the
        // same object with the same description has to give no text at all.
        side.CompareObjects = AllCmpObjects - TCmpObjSetType{coDescription};
        EXPECT_EQ(obj->DescriptionDef(), QString()) << "without coDescription " << c.db << " " << c.kind;
    }
}

TEST_F(dbcDbObjTest, MSSQL2005ColumnDescriptionIsAnExtendedProperty)
{
    TObjs side;
    side.SetDatabaseType(dbMSSQL);
    // Both the server version and the compatibility level are set to SQL Server 2005, whose own
    // level is 90.
    side.MSSQLServerOptions.SQLServerVersion = st_MSSQL2005;
    side.MSSQLServerOptions.DatabaseOptions()->CompatibilityLevel = 90;
    TTblData *goods = FixtureBuilder(side).Table("GOODS", {Col("NAME", iftVarchar, 40)});
    // The schema becomes level 0 of the property's path, above the table and the column; here it
    // gives @level0name=N'dbo'.
    goods->SetSchema(Text("dbo"));
    TFldData *name = goods->Fields.At(0);
    // Lower case tells the description apart from the column NAME: the first must arrive as
    // @value, the second as @level2name.
    name->SetDescription(Text("name"));
    EXPECT_EQ(name->DescriptionDef(),
              Text("exec dbo.sp_addextendedproperty @name=N'MS_Description', @value=N'name', @level0type=N'SCHEMA', "
                "@level0name=N'dbo', @level1type=N'TABLE', @level1name=N'GOODS', @level2type=N'COLUMN', "
                "@level2name=N'NAME'"));
}

TEST_F(dbcDbObjTest, DropDefOfTheBaseKinds)
{
    FixtureBuilder fb(target);
    // The quote inside the column name shows that the index definition and the column's drop both
    // escape it, as "a""b".
    TTblData *goods = fb.Table("GOODS", {Col("a\"b", iftInteger)});
    TIdxData *index = fb.Index("IX_GOODS", "GOODS", {"a\"b"});
    EXPECT_EQ(index->DropDef(), Text("/* Drop: IX_GOODS (TIdxData) */\r\nDROP INDEX IX_GOODS"));
    // A column's drop is a bare ALTER TABLE, without the comment line that precedes the index's
    // drop.
    EXPECT_EQ(goods->Fields.At(0)->DropDef(), Text("ALTER TABLE GOODS DROP \"a\"\"b\""));
    EXPECT_EQ(index->Def(), Text("CREATE INDEX IX_GOODS ON GOODS(\"a\"\"b\")"));
    // The base class knows no statement of its own: the result is the comment line with the
    // object's name and class, and nothing after its line end.
    TDbObj base(&target);
    base.ObjName = Text("X");
    EXPECT_EQ(base.DropDef(), Text("/* Drop: X (TDbObj) */\r\n"));
}

} // namespace
