// Rules and defaults: their definitions in each dialect, and the script
// steps that create, re-create and drop them, which run on MS SQL only.

#include "ComparerFixture.h"

#include "dbcComp_Def.h"
#include "dbcComp_Rul.h"
#include "dbcCompObj.h"
#include "dbcMSSQLParser.h"

#include <gtest/gtest.h>

#include <memory>

namespace rulesTest {

// A rule or default of the side, owned by dbo, as the MS SQL catalogue
// reader leaves it: the source text, and the expression the parser read.
TRulData *Add(TObjs &Side, bool Default, const char *Name, const char *Expression, const char *Text = "")
{
    TRulData *o = Default ? new TDefData(&Side) : new TRulData(&Side);
    o->SetObjName(QLatin1String(Name));
    o->SetSchema(QStringLiteral("dbo"));
    o->Expression = QLatin1String(Expression);
    o->ObjText = QLatin1String(Text);
    if (!Side.AddObj(o, true))
        delete o;
    return o;
}

TEST(dbcComp_RulTest, DefinitionsByDialect)
{
    const struct
    {
        TDatabaseType db;
        bool isDefault;
        const char *name;
        const char *expression;
        const char *text;
        const char *def;
    } rows[] = {
        {dbMSSQL, true, "Zero", "0", "", "CREATE DEFAULT [Zero] AS 0"},
        {dbMSSQL, false, "Positive", "@value > 0", "", "CREATE RULE [Positive] AS @value > 0"},
        // The plain name between brackets, not the quoting routine's form.
        {dbMSSQL, false, "My Rule", "@v <> ''", "", "CREATE RULE [My Rule] AS @v <> ''"},
        // Read from the catalogue without a parsed expression: the source
        // text as it stands.
        {dbMSSQL, true, "Zero", "", "CREATE DEFAULT Zero\r\nAS 0", "CREATE DEFAULT Zero\r\nAS 0"},
        {dbSybaseASE, true, "Zero", "0", "CREATE DEFAULT Zero AS 0", "CREATE DEFAULT Zero AS 0"},
        {dbSybaseASE, false, "Positive", "@v > 0", "", "CREATE RULE Positive AS @v > 0"},
    };
    for (const auto &row : rows) {
        TObjs side;
        side.SetDatabaseType(row.db);
        TRulData *o = Add(side, row.isDefault, row.name, row.expression, row.text);
        o->NoDDL = true;
        EXPECT_EQ(o->Def().toStdString(), row.def) << row.name;
        // Written even when the object is marked as having no DDL.
        EXPECT_EQ(o->CreateDef(), o->Def()) << row.name;
    }
    TObjs side;
    side.SetDatabaseType(dbMSSQL);
    EXPECT_EQ(Add(side, true, "Zero", "0")->DropDef(), QStringLiteral("/* Drop: Zero (TDefData) */\r\nDROP DEFAULT Zero"));
    EXPECT_EQ(Add(side, false, "Positive", "@v > 0")->DropDef(),
              QStringLiteral("/* Drop: Positive (TRulData) */\r\nDROP RULE Positive"));
}

// The master (desired) side has a new rule and a changed default, the
// target a rule the master lacks and an unchanged default.
void Fill(dbcTest::Comparison &c)
{
    c.master.fill = [](FixtureBuilder &b) {
        Add(b.Side(), false, "Positive", "@value > 0");
        Add(b.Side(), true, "Zero", "1");
        Add(b.Side(), true, "Empty", "''");
    };
    c.target.fill = [](FixtureBuilder &b) {
        Add(b.Side(), false, "Obsolete", "@value < 100");
        Add(b.Side(), true, "Zero", "0");
        Add(b.Side(), true, "Empty", "''");
    };
}

TEST(dbcComp_RulTest, StepsRunOnMSSQLAndASE)
{
    for (TDatabaseType db : {dbMSSQL, dbSybaseASE, dbInterBase}) {
        dbcTest::Comparison c;
        c.master.DatabaseType = db;
        c.target.DatabaseType = db;
        Fill(c);
        ASSERT_TRUE(c.Run()) << c.errors.join(u'\n').toStdString();
        const QString script = dbcTest::Render(c.exec);
        if (db == dbInterBase) {
            EXPECT_FALSE(script.contains(QStringLiteral("RULE"))) << script.toStdString();
            EXPECT_FALSE(script.contains(QStringLiteral("DEFAULT"))) << script.toStdString();
            continue;
        }
        // ASE keeps rules and defaults as SQL Server does: they are made,
        // changed and dropped alike.
        if (db == dbSybaseASE) {
            for (const char *statement : {"CREATE RULE Positive AS @value > 0;", "DROP DEFAULT Zero;",
                                          "CREATE DEFAULT Zero AS 1;", "DROP RULE Obsolete;"})
                EXPECT_TRUE(script.contains(QLatin1String(statement))) << statement << "\n" << script.toStdString();
            EXPECT_FALSE(script.contains(QStringLiteral("Empty"))) << script.toStdString();
            continue;
        }
        // Each object found by its owner-qualified key: the unchanged
        // default gives nothing, the changed one is dropped and created
        // once.
        EXPECT_EQ(script.toStdString(), "-- stConnect dboDatabase odbUnknown /srv/profile.fdb\n"
                                        "USE /srv/profile.fdb;\n\n"
                                        "-- stComment dboUnknown odbComment \n/* Create Rule... */\n"
                                        "-- stStatement dboRule odbCreate Positive\n"
                                        "CREATE RULE [Positive] AS @value > 0;\n\n"
                                        "-- stComment dboUnknown odbComment \n\n"
                                        "-- stComment dboUnknown odbComment \n/* Alter Default... */\n"
                                        "-- stStatement dboDefault odbDrop Zero\n"
                                        "/* Drop: Zero (TDefData) */\nDROP DEFAULT Zero;\n\n"
                                        "-- stStatement dboDefault odbCreate Zero\n"
                                        "CREATE DEFAULT [Zero] AS 1;\n\n"
                                        "-- stComment dboUnknown odbComment \n\n"
                                        "-- stComment dboUnknown odbComment \n/* Drop Rule... */\n"
                                        "-- stStatement dboRule odbDrop Obsolete\n"
                                        "/* Drop: Obsolete (TRulData) */\nDROP RULE Obsolete;\n\n"
                                        "-- stComment dboUnknown odbComment \n\n");
    }
}

// The script reader keeps whether a name was written in brackets, and the
// expression after AS.
TEST(dbcComp_RulTest, ScriptReaderKeepsBracketsAndExpression)
{
    TObjs side;
    side.SetDatabaseType(dbMSSQL);
    TMSSQLParser parser(&side);
    parser.OnErrorMessage = [](QObject *, const QString &) {};
    parser.ParseScript({QStringLiteral("CREATE RULE [Positive] AS @v > 0"), QStringLiteral("GO"),
                        QStringLiteral("CREATE DEFAULT dbo.Zero AS 0"), QStringLiteral("GO")},
                       &side);
    auto rule = dynamic_cast<TRulData *>(side.FindObj(okRules, QStringLiteral("POSITIVE")));
    auto def = dynamic_cast<TDefData *>(side.FindObj(okDefaults, QStringLiteral("ZERO")));
    ASSERT_NE(rule, nullptr);
    ASSERT_NE(def, nullptr);
    EXPECT_TRUE(rule->BracketedName);
    EXPECT_FALSE(def->BracketedName);
    EXPECT_EQ(rule->Expression, QStringLiteral("@v > 0"));
    EXPECT_EQ(def->Def(), QStringLiteral("CREATE DEFAULT [Zero] AS 0"));
}

} // namespace rulesTest
