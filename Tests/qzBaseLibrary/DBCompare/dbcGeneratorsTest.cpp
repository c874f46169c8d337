// Generator and sequence texts, and the generator steps on Oracle and old
// InterBase sides.
#include "ComparerFixture.h"
#include "NoMessageBox.h"

#include "TestText.h"

#include <gtest/gtest.h>

namespace {

using namespace dbcTest;

// Checks how a TGnrData turns into sequence or generator SQL, and which steps the comparer writes
// when two sides differ in one. The first two tests work on a single object whose side has its
// database type set first, because defaults and syntax depend on it. The other two fill a master
// and a target, run the comparison and look at the rendered script or at the single statements.
TEST(dbcGeneratorsTest, CacheAndMaximumSetters)
{
    TObjs side;
    side.SetDatabaseType(dbOracle);
    TGnrData g(&side);
    g.SetObjName(QStringLiteral("SEQ_BILL"));
    EXPECT_EQ(g.Cache, QStringLiteral("20"));
    EXPECT_TRUE(g.NoMaxValue);
    g.SetCache(QStringLiteral("0"));
    EXPECT_TRUE(g.Cache.isEmpty());
    EXPECT_TRUE(g.NoCache);
    EXPECT_TRUE(g.Def().endsWith(QStringLiteral("\r\nnocache")));
    // The limit lies between 26 and 27 digits: 27 nines leave MaxValue empty, as if no maximum
    // were set, while 26 nines are kept as they are.
    g.SetMaxValue(QString(27, u'9'));
    EXPECT_TRUE(g.MaxValue.isEmpty());
    g.SetMaxValue(QString(26, u'9'));
    EXPECT_EQ(g.MaxValue, QString(26, u'9'));
}

TEST(dbcGeneratorsTest, SequenceTexts)
{
    TObjs side;
    side.SetDatabaseType(dbOracle);
    TGnrData g(&side);
    g.SetObjName(QStringLiteral("SEQ_BILL"));
    g.SetSchema(QStringLiteral("SHOP"));
    g.MinValue = QStringLiteral("1");
    g.IncrementBy = QStringLiteral("1");
    // A minimum of 1 and an increment of 1 are left out of the text, but the default cache of 20
    // is written.
    EXPECT_EQ(g.Def(), QStringLiteral("CREATE SEQUENCE SHOP.SEQ_BILL\r\ncache 20"));
    g.MinValue = QStringLiteral("100");
    g.IncrementBy = QStringLiteral("5");
    g.SetMaxValue(QStringLiteral("9999"));
    g.Order = g.Cycle = true;
    EXPECT_EQ(g.Def(), QStringLiteral("CREATE SEQUENCE SHOP.SEQ_BILL\r\nminvalue 100\r\nmaxvalue 9999\r\n"
                                      "increment by 5\r\ncache 20\r\norder\r\ncycle"));
    EXPECT_EQ(g.DropDef(), QStringLiteral("DROP SEQUENCE SHOP.SEQ_BILL"));
    // The same object now gives DB2 text, as the type is looked up on the side at each call. The
    // minimum, the maximum, order and cycle are still set but do not appear in ParamDef.
    side.SetDatabaseType(dbDB2);
    g.StartValue = QStringLiteral("1");
    EXPECT_EQ(g.ParamDef(), QStringLiteral("(START WITH 1, INCREMENT BY 5, CACHE 20)"));
    EXPECT_TRUE(g.DropDef().isEmpty());
}

// InterBase before Firebird 1 drops a generator by deleting its catalogue
// row, which the comparer notes; Firebird drops it with DROP GENERATOR.
TEST_F(NoMessageBox, OldInterBaseDropsTheCatalogueRow)
{
    for (TIBSQLServerVersionType version : {st_InterBase_6x, st_FireBird_15}) {
        Comparison run;
        run.master.fill = [](FixtureBuilder &) {};
        run.target.fill = [version](FixtureBuilder &b) {
            b.Side().IBServerOptions.SetServerVersion(version);
            b.Generator("GEN_OLD");
        };
        ASSERT_TRUE(run.Run());
        const QString script = Render(run.exec);
        if (version == st_InterBase_6x) {
            EXPECT_TRUE(script.contains(
                QStringLiteral("DELETE FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_OLD';")));
            EXPECT_EQ(run.comparer.ConversionNotes.size(), 1);
        } else {
            // The leading line break ties the statement to the start of a line.
            EXPECT_TRUE(script.contains(QStringLiteral("\nDROP GENERATOR GEN_OLD;")));
            EXPECT_TRUE(run.comparer.ConversionNotes.isEmpty());
        }
    }
}

// A changed cache is one ALTER SEQUENCE; a changed minimum or start value
// is none.
TEST_F(NoMessageBox, SequenceCacheAlteredAlone)
{
    Comparison run;
    run.master.DatabaseType = run.target.DatabaseType = dbOracle;
    run.master.fill = [](FixtureBuilder &b) {
        TGnrData *g = b.Generator("SEQ_BILL");
        g->SetCache(QStringLiteral("50"));
        g->MinValue = QStringLiteral("10");
    };
    // This side keeps Oracle's default cache of 20, so 20 against 50 is the one difference that
    // should yield a statement.
    run.target.fill = [](FixtureBuilder &b) { b.Generator("SEQ_BILL")->StartValue = QStringLiteral("7000"); };
    ASSERT_TRUE(run.Run());
    QStringList alters;
    for (int i = 0; i < run.exec.GetStatementsCount(); ++i)
        if (run.exec.GetStatement(i)->ObjType == dboGenerator)
            alters << run.exec.GetStatement(i)->Lines.join(u'\n');
    // Comparing the whole list also proves that there is exactly one generator statement.
    EXPECT_EQ(alters, QStringList{QStringLiteral("ALTER SEQUENCE SEQ_BILL cache 50")});
}

} // namespace
