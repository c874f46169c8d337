// Index texts per dialect and what makes two indexes differ.
#include "ComparerFixture.h"
#include "NoMessageBox.h"

#include "TestText.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace dbcTest;
using TestSupport::Text;

// Builds index objects for one SQL dialect after another and compares the CREATE and DROP texts
// they give, then checks when two indexes count as different. The first two tests need no
// database: a TObjs carries the dialect, a TIdxData made on it carries the table, key columns and
// options, and Def() and DropDef() turn these into text. The last test sends two fixture databases
// through the comparer and looks for an index creation in what the executor was given.
TEST(dbcIndexesTest, TextsPerDialect)
{
    struct Row
    {
        TDatabaseType db;
        // Runs after the name, the table and both key columns are set, so it can reach into them:
        // the MySQL row sets Length on the first column, which gives CODE(10).
        std::function<void(TIdxData &)> setup;
        const char *def;
        const char *drop;
    };
    const Row rows[] = {
        // Firebird orders a whole index, in its head: a column's own order
        // is no text it reads.
        {dbInterBase, [](TIdxData &) {}, "CREATE INDEX IX_CODE ON GOODS(CODE, NAME)",
         "/* Drop: IX_CODE (TIdxData) */\r\nDROP INDEX IX_CODE"},
        {dbInterBase, [](TIdxData &x) { x.Descending = true; }, "CREATE DESCENDING INDEX IX_CODE ON GOODS(CODE, NAME)",
         "/* Drop: IX_CODE (TIdxData) */\r\nDROP INDEX IX_CODE"},
        {dbMSSQL,
         [](TIdxData &x) {
             // The expected text places these by kind: CLUSTERED ahead of INDEX, then INCLUDE and
             // ON after the key, each on a line of its own.
             x.Clustered = true;
             x.SetSchema(QStringLiteral("dbo"));
             x.AddIncludeCol(QStringLiteral("PRICE"));
             x.FileGroup = QStringLiteral("SECONDARY");
         },
         "CREATE CLUSTERED INDEX IX_CODE ON dbo.GOODS(CODE, NAME DESC)\r\n  INCLUDE (PRICE)\r\nON SECONDARY",
         "DROP INDEX dbo.GOODS.IX_CODE"},
        {dbSybaseASA, [](TIdxData &x) { x.OwnerName = QStringLiteral("DBA"); },
         "CREATE INDEX IX_CODE ON DBA.GOODS(CODE, NAME DESC)", "DROP INDEX DBA.GOODS.IX_CODE"},
        {dbSybaseASE, [](TIdxData &) {}, "CREATE INDEX IX_CODE ON GOODS(CODE, NAME DESC)",
         "DROP INDEX GOODS.IX_CODE"},
        {dbPostgreSQL, [](TIdxData &x) { x.SetSchema(QStringLiteral("public")); },
         "CREATE INDEX ix_code ON public.goods(code, name DESC)", "DROP INDEX public.ix_code"},
        {dbMySQL, [](TIdxData &x) { x.Flds.At(0)->Length = 10; }, "CREATE INDEX IX_CODE ON GOODS(CODE(10), NAME DESC)",
         "DROP INDEX IX_CODE ON GOODS"},
        {dbOracle,
         [](TIdxData &x) {
             x.SetSchema(QStringLiteral("SHOP"));
             x.Compress = true;
             x.TableSpaceName = QStringLiteral("USERS");
         },
         "CREATE INDEX SHOP.IX_CODE ON SHOP.GOODS(CODE, NAME DESC)\r\nCOMPRESS\r\nTABLESPACE USERS",
         "/* Drop: IX_CODE (TIdxData) */\r\nDROP INDEX IX_CODE"},
        {dbDB2, [](TIdxData &x) { x.AllowReverseScans = true; },
         "CREATE INDEX IX_CODE ON GOODS(CODE, NAME DESC)\r\n  ALLOW REVERSE SCANS", "DROP INDEX IX_CODE"},
        // In its schema, whichever the session's current schema is.
        {dbDB2, [](TIdxData &x) { x.Schema = QStringLiteral("APP"); },
         "CREATE INDEX APP.IX_CODE ON APP.GOODS(CODE, NAME DESC)", "DROP INDEX APP.IX_CODE"},
    };
    for (const Row &r : rows) {
        TObjs side;
        side.SetDatabaseType(r.db);
        TIdxData x(&side);
        const bool lower = r.db == dbPostgreSQL;
        // PostgreSQL folds unquoted names to lower case, so its row uses lower-case names and
        // expects them back without quotes.
        auto name = [lower](const char *n) { return lower ? Text(n).toLower() : Text(n); };
        x.SetObjName(name("IX_CODE"));
        x.TblName = name("GOODS");
        x.AddFld(name("CODE"));
        // The second argument asks for descending order: NAME DESC in the key, except on Firebird,
        // whose rows expect plain NAME.
        x.AddFld(name("NAME"), true);
        r.setup(x);
        EXPECT_EQ(x.Def().toStdString(), r.def) << int(r.db);
        EXPECT_EQ(x.DropDef().toStdString(), r.drop) << int(r.db);
    }
}

TEST(dbcIndexesTest, IndexWithoutSegmentsHasAnEmptyKey)
{
    TObjs side;
    side.SetDatabaseType(dbInterBase);
    TIdxData x(&side);
    x.SetObjName(QStringLiteral("IX"));
    x.TblName = QStringLiteral("T");
    // A key with no columns still gets its parentheses.
    EXPECT_EQ(x.Def(), QStringLiteral("CREATE INDEX IX ON T()"));
}

// Indexes whose texts differ in letter case alone are equal on MS SQL
// Server and re-created on every other dialect.
TEST_F(NoMessageBox, LetterCaseCountsExceptOnMSSQL)
{
    for (TDatabaseType db : {dbMSSQL, dbInterBase}) {
        Comparison run;
        run.master.DatabaseType = run.target.DatabaseType = db;
        run.master.fill = [](FixtureBuilder &b) {
            b.Table("GOODS", {IdCol(), Col("CODE", iftVarchar, 20)});
            // The table's column is CODE on both sides and only the index's own column name
            // differs, so a re-created index can come from nothing else.
            b.Index("IX_CODE", "GOODS", {"CODE"})->Flds.At(0)->ObjName = QStringLiteral("code");
        };
        run.target.fill = [](FixtureBuilder &b) {
            b.Table("GOODS", {IdCol(), Col("CODE", iftVarchar, 20)});
            b.Index("IX_CODE", "GOODS", {"CODE"});
        };
        ASSERT_TRUE(run.Run());
        // For dbMSSQL the right side is false, so an index creation fails the test; for
        // dbInterBase it is true, and a missing one does.
        EXPECT_EQ(Render(run.exec).contains(QStringLiteral("dboIndex odbCreate")), db != dbMSSQL) << int(db);
    }
}

} // namespace
