// PostgreSQL operators and operator classes: their texts and keys, and
// their steps of the upgrade script; schemas and SQL Anywhere publications
// with theirs.

#include "ComparerFixture.h"
#include "dbcComp_Opr.h"
#include "dbcComp_Pbl.h"
#include "dbcComp_Sch.h"
#include "dbcCompObj.h"

#include <gtest/gtest.h>

namespace {

using dbcTest::Comparison;
using dbcTest::Render;

// Files a PostgreSQL operator public.Name with the procedure f and returns it, so that a test can
// set further options. An empty Left or Right stands for a missing argument, which makes a prefix
// or postfix operator.
TOprData *AddOperator(TObjs &Side, const QString &Name, const QString &Left, const QString &Right)
{
    auto o = new TOprData(&Side);
    o->ObjName = Name;
    o->Schema = QStringLiteral("public");
    o->ProcName = QStringLiteral("f");
    o->LeftArg = Left;
    o->RightArg = Right;
    // The key contains the schema, the name and both arguments, so they are set before the
    // operator is filed.
    Side.AddObj(o, true);
    return o;
}

TEST(TOprData, TextsAndKeys)
{
    TObjs side;
    side.SetDatabaseType(dbPostgreSQL);
    // A missing argument is written as NONE. The key has a blank before the bracket, as in
    // "public.!! (NONE, int4)", and the DROP text has none.
    TOprData *prefix = AddOperator(side, QStringLiteral("!!"), QString(), QStringLiteral("int4"));
    EXPECT_EQ(prefix->ObjKeyDef(), QStringLiteral("public.!! (NONE, int4)"));
    EXPECT_EQ(prefix->DropDef(), QStringLiteral("DROP OPERATOR public.!!(NONE, int4)"));
    TOprData *postfix = AddOperator(side, QStringLiteral("!"), QStringLiteral("int8"), QString());
    EXPECT_EQ(postfix->ObjKeyDef(), QStringLiteral("public.! (int8, NONE)"));
    TOprData *full = AddOperator(side, QStringLiteral("==="), QStringLiteral("int4"), QStringLiteral("int4"));
    full->Commutator = QStringLiteral("===");
    full->RestrictProc = QStringLiteral("eqsel");
    full->Hashes = true;
    full->Merges = true;
    // Options come out one per line with commas between them; HASHES and MERGES are bare words,
    // and the closing bracket directly follows the last entry.
    EXPECT_EQ(full->Def(), QStringLiteral("CREATE OPERATOR public.===(\r\nPROCEDURE = f,\r\nLEFTARG = int4,\r\n"
                                          "RIGHTARG = int4,\r\nCOMMUTATOR = ===,\r\nRESTRICT = eqsel,\r\nHASHES,\r\n"
                                          "MERGES)"));
    EXPECT_EQ(full->GetCaption(), QStringLiteral("public.=== (int4, int4)"));
}

TEST(TOpcData, EntriesAreSeparatedAndStorageComesLast)
{
    TObjs side;
    side.SetDatabaseType(dbPostgreSQL);
    // The class is never filed in the side; its texts are read straight from the object while
    // entries are added step by step.
    TOpcData opc(&side);
    opc.ObjName = QStringLiteral("Rev_ops");
    opc.Schema = QStringLiteral("public");
    opc.TypeName = QStringLiteral("int4");
    opc.AccessMethod = QStringLiteral("btree");
    TOpcOprData *less = opc.AddOperator();
    less->StrategyNumber = 1;
    less->OperatorName = QStringLiteral("<");
    TOpcOprData *eq = opc.AddOperator();
    eq->StrategyNumber = 3;
    eq->OperatorName = QStringLiteral("=");
    // With one type set, the other is written as NONE, giving "= (int4, NONE)". The "<" entry has
    // neither type and so gets no argument list at all.
    eq->LeftType = QStringLiteral("int4");
    // This flag leaves no trace in the text expected below.
    eq->Recheck = true;
    EXPECT_EQ(opc.Def(), QStringLiteral("CREATE OPERATOR CLASS public.\"Rev_ops\" FOR TYPE int4 USING btree AS\r\n"
                                        "OPERATOR 1 <,\r\nOPERATOR 3 = (int4, NONE)"));
    // The entry has no schema of its own set here; public comes from the class that holds it. The
    // function entry further down behaves the same way.
    EXPECT_EQ(eq->ObjKeyDef(), QStringLiteral("public.= (int4, NONE)"));
    opc.IsDefault = true;
    TOpcFncData *cmp = opc.AddFunction();
    cmp->SupportNumber = 1;
    cmp->FunctionName = QStringLiteral("btint4cmp");
    cmp->ArgTypes = QStringList{QStringLiteral("int4"), QStringLiteral("int4")};
    opc.StorageType = QStringLiteral("int4");
    EXPECT_EQ(opc.Def(), QStringLiteral("CREATE OPERATOR CLASS public.\"Rev_ops\" DEFAULT FOR TYPE int4 USING btree AS\r\n"
                                        "OPERATOR 1 <,\r\nOPERATOR 3 = (int4, NONE),\r\n"
                                        "FUNCTION 1 btint4cmp(int4, int4),\r\nSTORAGE int4"));
    EXPECT_EQ(cmp->ObjKeyDef(), QStringLiteral("public.btint4cmp(int4, int4)"));
    // The key is the plain name with the access method, without schema or quotes, whereas the
    // statements quote the mixed-case name.
    EXPECT_EQ(opc.ObjKeyDef(), QStringLiteral("Rev_ops(btree)"));
    EXPECT_EQ(opc.DropDef(), QStringLiteral("DROP OPERATOR CLASS public.\"Rev_ops\" USING btree"));
}

// Puts both sides and the comparer on one dialect. Call it before Run().
void SetDialect(Comparison &c, TDatabaseType Db)
{
    c.master.DatabaseType = Db;
    c.target.DatabaseType = Db;
    c.comparer.DatabaseType = Db;
}

TEST(dbcOperators, ChangedOperatorIsDroppedAndCreatedMissingOnesComeAndGo)
{
    Comparison c;
    SetDialect(c, dbPostgreSQL);
    // The master is the wanted state and the target the one to be changed. The operator ===
    // differs only in Hashes, !! exists only here, and <=> only in the target.
    c.master.fill = [](FixtureBuilder &b) {
        AddOperator(b.Side(), QStringLiteral("==="), QStringLiteral("int4"), QStringLiteral("int4"))->Hashes = true;
        AddOperator(b.Side(), QStringLiteral("!!"), QString(), QStringLiteral("int4"));
    };
    c.target.fill = [](FixtureBuilder &b) {
        AddOperator(b.Side(), QStringLiteral("==="), QStringLiteral("int4"), QStringLiteral("int4"));
        AddOperator(b.Side(), QStringLiteral("<=>"), QStringLiteral("int4"), QStringLiteral("int4"));
    };
    ASSERT_TRUE(c.Run());
    const QString script = Render(c.exec);
    const qsizetype dropChanged = script.indexOf(QStringLiteral("DROP OPERATOR public.===(int4, int4)"));
    // The rendered script has \n where Def() itself gives \r\n, so the expected text differs from
    // the one in the TOprData test.
    const qsizetype createChanged = script.indexOf(QStringLiteral("CREATE OPERATOR public.===(\nPROCEDURE = f,\n"
                                                                  "LEFTARG = int4,\nRIGHTARG = int4,\nHASHES)"));
    // A missing DROP gives -1, and any found CREATE would then pass the order check that follows,
    // so presence is checked first.
    EXPECT_GE(dropChanged, 0) << qPrintable(script);
    EXPECT_GT(createChanged, dropChanged) << qPrintable(script);
    EXPECT_TRUE(script.contains(QStringLiteral("CREATE OPERATOR public.!!("))) << qPrintable(script);
    EXPECT_TRUE(script.contains(QStringLiteral("DROP OPERATOR public.<=>(int4, int4)"))) << qPrintable(script);
}

TEST(dbcSchemas, OnlyDialectsWithSchemasWriteThemAndPublicIsLeftAlone)
{
    // The description goes through fromUtf8 because one of them is Chinese; the names are plain
    // ASCII.
    const auto schema = [](TObjs &Side, const char *Name, const char *Description) {
        auto s = new TSchData(&Side);
        s->ObjName = QLatin1String(Name);
        s->Description = QString::fromUtf8(Description);
        Side.AddObj(s, true);
    };
    // The sides hold different schemas, so a comparison that did treat schemas in these dialects
    // would have to write something.
    for (TDatabaseType db : {dbInterBase, dbMySQL}) {
        Comparison c;
        SetDialect(c, db);
        c.master.fill = [&](FixtureBuilder &b) { schema(b.Side(), "sales", ""); };
        c.target.fill = [&](FixtureBuilder &b) { schema(b.Side(), "old", ""); };
        ASSERT_TRUE(c.Run());
        EXPECT_FALSE(Render(c.exec).contains(QStringLiteral("SCHEMA"))) << db;
    }
    Comparison c;
    SetDialect(c, dbPostgreSQL);
    // Against the target, sales is new and needs both CREATE and COMMENT, kept differs only in its
    // description and needs just COMMENT, and public differs too but must be left out.
    c.master.fill = [&](FixtureBuilder &b) {
        schema(b.Side(), "public", "new text");
        schema(b.Side(), "sales", "销售");
        schema(b.Side(), "kept", "now described");
    };
    c.target.fill = [&](FixtureBuilder &b) {
        schema(b.Side(), "public", "standard public schema");
        schema(b.Side(), "gone", "");
        schema(b.Side(), "kept", "");
    };
    ASSERT_TRUE(c.Run());
    const QString script = Render(c.exec);
    EXPECT_TRUE(script.contains(QStringLiteral("CREATE SCHEMA sales"))) << qPrintable(script);
    EXPECT_TRUE(script.contains(QStringLiteral("COMMENT ON SCHEMA sales IS '销售'"))) << qPrintable(script);
    EXPECT_TRUE(script.contains(QStringLiteral("COMMENT ON SCHEMA kept IS 'now described'"))) << qPrintable(script);
    EXPECT_TRUE(script.contains(QStringLiteral("DROP SCHEMA gone"))) << qPrintable(script);
    // Looks for the bare word anywhere in the script, so no other name or description in this test
    // may contain "public".
    EXPECT_FALSE(script.contains(QStringLiteral("public"))) << qPrintable(script);
    // New schemas are created before old ones are dropped. The checks above report either
    // statement if it is missing.
    EXPECT_LT(script.indexOf(QStringLiteral("CREATE SCHEMA")), script.indexOf(QStringLiteral("DROP SCHEMA")));
}

TEST(TSchData, MSSQLAuthorizationOnlyWhenItIsAnotherOwner)
{
    TObjs side;
    side.SetDatabaseType(dbMSSQL);
    TSchData s(&side);
    s.ObjName = QStringLiteral("sales");
    // An owner with the schema's own name adds no AUTHORIZATION clause; "boss" below does.
    s.OwnerName = QStringLiteral("sales");
    EXPECT_EQ(s.Def(), QStringLiteral("CREATE SCHEMA sales"));
    s.OwnerName = QStringLiteral("boss");
    EXPECT_EQ(s.Def(), QStringLiteral("CREATE SCHEMA sales AUTHORIZATION boss"));
    TObjs pg;
    pg.SetDatabaseType(dbPostgreSQL);
    TSchData p(&pg);
    p.ObjName = QStringLiteral("sales");
    // The same differing owner as above, but for PostgreSQL the clause is not written.
    p.OwnerName = QStringLiteral("boss");
    EXPECT_EQ(p.Def(), QStringLiteral("CREATE SCHEMA sales"));
}

// Files the publication DBA.pub with two tables. Columns limits only goods; orders gets no column
// list and is written as the bare table name.
TPblData *AddPublication(TObjs &Side, const QStringList &Columns)
{
    auto p = new TPblData(&Side);
    p->ObjName = QStringLiteral("pub");
    p->OwnerName = QStringLiteral("DBA");
    // Added before goods, yet Def() is expected to list goods first, so the text does not follow
    // the order of the calls.
    p->AddArticle(QStringLiteral("DBA"), QStringLiteral("orders"));
    p->AddArticle(QStringLiteral("DBA"), QStringLiteral("goods"))->Columns = Columns;
    Side.AddObj(p, true);
    return p;
}

TEST(TPblData, TextsAndARecreatedChangedPublication)
{
    TObjs side;
    side.SetDatabaseType(dbSybaseASA);
    TPblData *p = AddPublication(side, {QStringLiteral("id"), QStringLiteral("title")});
    // The comma between two tables is followed by a blank before the line break, which the
    // comparison of the whole text depends on.
    EXPECT_EQ(p->Def(), QStringLiteral("CREATE PUBLICATION DBA.pub (\r\n    TABLE DBA.goods(id, title), \r\n"
                                       "    TABLE DBA.orders\r\n)"));
    EXPECT_EQ(p->DropDef(), QStringLiteral("DROP PUBLICATION DBA.pub"));

    Comparison c;
    SetDialect(c, dbSybaseASA);
    c.master.fill = [](FixtureBuilder &b) { AddPublication(b.Side(), {QStringLiteral("id"), QStringLiteral("title")}); };
    // The target lacks only the title column. Even this small change must drop and create the
    // whole publication instead of altering it.
    c.target.fill = [](FixtureBuilder &b) { AddPublication(b.Side(), {QStringLiteral("id")}); };
    ASSERT_TRUE(c.Run());
    const QString script = Render(c.exec);
    const qsizetype drop = script.indexOf(QStringLiteral("DROP PUBLICATION DBA.pub"));
    EXPECT_GE(drop, 0) << qPrintable(script);
    // The list with title exists only on the master side, so finding it after the DROP shows that
    // the new definition was written second.
    EXPECT_GT(script.indexOf(QStringLiteral("TABLE DBA.goods(id, title)")), drop) << qPrintable(script);
    EXPECT_FALSE(script.contains(QStringLiteral("ALTER PUBLICATION"))) << qPrintable(script);
}

} // namespace
