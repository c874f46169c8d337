// Column alteration: which Firebird type changes the engine makes in place,
// the copy of a column that keeps every row, and the column steps of the
// other dialects with the MS SQL re-creation for column order.
#include "ComparerFixture.h"
#include "NoMessageBox.h"

#include "dbcCompColumn.h"

#include "IBCConnection.h"
#include "TestDatabase.h"
#include "TestFolders.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace dbcTest;

// --- what Firebird changes in place ------------------------------------------

struct AlterCase
{
    // The column as it stands in the database before the change.
    Col from;
    // The column as the master wants it.
    Col to;
    // 1 when the engine makes the change in place, -1 when it does not, 0 when the two types are
    // already equal.
    int expected;
};

// The lengths for text come from the widest value of the old type. An INTEGER needs 11 characters
// for -2147483648, so VARCHAR(11) is taken and VARCHAR(10) is not. NUMERIC(18, 2) is held in 64
// bits and needs 21: 19 digits, the sign and the point. For NUMERIC to NUMERIC the digits before
// the point must not shrink: (18, 2) to (18, 4) goes from 16 to 14 and is refused, (9, 2) to (18,
// 4) goes from 7 to 14 and is taken.
TEST(IBAllowDataTypeAlter, AnswersWhatTheEngineAccepts)
{
    // Each answer was checked against ALTER TABLE ... ALTER ... TYPE on the
    // engine.
    const AlterCase cases[] = {
        {Col("C", iftVarchar, 20), Col("C", iftVarchar, 40), 1},
        {Col("C", iftVarchar, 40), Col("C", iftVarchar, 20), -1},
        {Col("C", iftVarchar, 20), Col("C", iftVarchar, 20), 0},
        {Col("C", iftChar, 10), Col("C", iftVarchar, 10), 1},
        {Col("C", iftInteger), Col("C", iftBigInt), 1},
        {Col("C", iftSmallInt), Col("C", iftInteger), 1},
        {Col("C", iftInteger), Col("C", iftSmallInt), -1},
        {Col("C", iftBigInt), Col("C", iftInteger), -1},
        {Col("C", iftInteger), Col("C", iftFloat), -1},
        {Col("C", iftInteger), Col("C", iftDoublePrecision), 1},
        {Col("C", iftDoublePrecision), Col("C", iftTimeStamp), -1},
        {Col("C", iftTimeStamp), Col("C", iftDoublePrecision), -1},
        {Col("C", iftDate), Col("C", iftTimeStamp), 1},
        {Col("C", iftNumeric).Numeric(18, 2), Col("C", iftNumeric).Numeric(18, 4), -1},
        {Col("C", iftNumeric).Numeric(18, 4), Col("C", iftNumeric).Numeric(18, 2), 1},
        {Col("C", iftNumeric).Numeric(9, 2), Col("C", iftNumeric).Numeric(18, 4), 1},
        {Col("C", iftInteger), Col("C", iftNumeric).Numeric(9, 2), 1},
        {Col("C", iftInteger), Col("C", iftVarchar, 11), 1},
        {Col("C", iftInteger), Col("C", iftVarchar, 10), -1},
        {Col("C", iftNumeric).Numeric(18, 2), Col("C", iftVarchar, 20), -1},
        {Col("C", iftNumeric).Numeric(18, 2), Col("C", iftVarchar, 21), 1},
        {Col("C", iftTimeStamp), Col("C", iftVarchar, 25), 1},
        {Col("C", iftVarchar, 10), Col("C", iftInteger), -1},
        {Col("C", iftBoolean), Col("C", iftVarchar, 40), -1},
        {Col("C", iftBlob), Col("C", iftVarchar, 40), -1},
    };
    TObjs side;
    side.SetDatabaseType(dbInterBase);
    FixtureBuilder b(side);
    for (const AlterCase &c : cases) {
        // Each case gets a table of its own, T0, T1 and so on, numbered by its place in the array;
        // that works only because c is a reference into cases. Both columns are called C, so they
        // are told apart by position and not by name.
        TTblData *t = b.Table(("T" + std::to_string(&c - cases)).c_str(), {c.from, c.to});
        TFldData *from = t->Fields.At(0);
        TFldData *to = t->Fields.At(1);
        // The wanted column is the first argument and the present one the second. Swapped, the
        // answers turn round: VARCHAR(20) to VARCHAR(40) is 1, the way back is -1.
        EXPECT_EQ(dbcColumns::IBAllowDataTypeAlter(*to, *from), c.expected)
            << from->FieldTypeDef().toStdString() << " -> " << to->FieldTypeDef().toStdString();
    }
}

// A column typed by a domain is judged by the type behind the domain, so the answers match those
// for plain VARCHAR columns of the same lengths.
TEST(IBAllowDataTypeAlter, ReadsDomainsAndArrays)
{
    TObjs side;
    side.SetDatabaseType(dbInterBase);
    FixtureBuilder b(side);
    b.Domain("D_SHORT", Col("", iftVarchar, 10));
    b.Domain("D_LONG", Col("", iftVarchar, 40));
    // D_ELSEWHERE is left undefined on purpose: column X serves the case of the unknown domain
    // below.
    TTblData *t = b.Table("T", {Col("S", iftDomain).Of("D_SHORT"), Col("L", iftDomain).Of("D_LONG"),
                                Col("P", iftVarchar, 20), Col("X", iftDomain).Of("D_ELSEWHERE")});
    TFldData *s = t->Fields.At(0);
    TFldData *l = t->Fields.At(1);
    TFldData *p = t->Fields.At(2);
    // 10 characters grow to 40 through the two domains, and the next line shrinks them again.
    EXPECT_EQ(dbcColumns::IBAllowDataTypeAlter(*l, *s), 1);
    EXPECT_EQ(dbcColumns::IBAllowDataTypeAlter(*s, *l), -1);
    // A domain against a plain type, both ways: 20 characters do not go into the 10 of D_SHORT,
    // while 10 go into 20.
    EXPECT_EQ(dbcColumns::IBAllowDataTypeAlter(*s, *p), -1);
    EXPECT_EQ(dbcColumns::IBAllowDataTypeAlter(*p, *s), 1);
    // A domain the side does not know is taken as convertible.
    EXPECT_EQ(dbcColumns::IBAllowDataTypeAlter(*t->Fields.At(3), *p), 1);
    // The element types are equal, so only the bounds, 1 to 10 against 1 to 20, can lead to -1;
    // two equal types without bounds would give 0.
    TTblData *a = b.Table("A", {Col("A1", iftInteger), Col("A2", iftInteger)});
    a->Fields.At(0)->ArrayBounds = {{1, 10}};
    a->Fields.At(1)->ArrayBounds = {{1, 20}};
    EXPECT_EQ(dbcColumns::IBAllowDataTypeAlter(*a->Fields.At(1), *a->Fields.At(0)), -1);
}

// --- the copy keeps every row ------------------------------------------------

// Runs the comparison's statements on the database the way the executor
// does; answers the first refusal, empty when every statement ran.
QString RunScript(TestSupport::Database &db, const TCustomSQLExec &exec)
{
    for (int i = 0; i < exec.GetStatementsCount(); ++i) {
        const TStatement *st = exec.GetStatement(i);
        // Connect statements are not sent as SQL: the test's own connection is closed and opened
        // again at that point of the script.
        if (st->StatType == stConnect || st->StatType == stReconnect) {
            db.Connection().Disconnect();
            db.Connection().Connect();
            continue;
        }
        // Statements of kinds that are not run, as IsRunnableStatType tells, are passed over and
        // do not count as refusals.
        if (!IsRunnableStatType(st->StatType))
            continue;
        try {
            db.Exec(st->Lines.join(QStringLiteral("\r\n")));
        } catch (const std::exception &e) {
            // The first refusal ends the run: later statements are not tried, and nothing is
            // rolled back here, so a caller sees the database as the statements before it left it.
            return QString::fromUtf8(e.what());
        }
    }
    return QString();
}

// Holds a real Firebird database and a comparison of two described sides. The script comes from
// the descriptions alone and is then run on the real file, so the table created in SetUp and the
// target's description must be changed together.
class ColumnCopy : public NoMessageBox
{
protected:
    void SetUp() override
    {
        NoMessageBox::SetUp();
        file = TestSupport::MakeScratchDatabase(QDir(dir.path()).filePath(QStringLiteral("copy.fdb")));
        db = std::make_unique<TestSupport::Database>(file);
        db->Exec(QStringLiteral("CREATE TABLE GOODS (ID INTEGER NOT NULL, NAME VARCHAR(40), QTY INTEGER, "
                                "MEMO VARCHAR(10))"));
        db->Exec(QStringLiteral("CREATE INDEX IX_GOODS_NAME ON GOODS (NAME)"));
        // Fills rows 1 to 1000 with values that can be worked out again from the ID. QTY is NULL
        // for multiples of 7, 142 rows in all, and three times the ID elsewhere: row 7 holds NULL,
        // row 8 holds 24. All other values fit the master's smaller types; the longest name has 6
        // characters and the largest QTY is 3000.
        db->Exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 1000) DO BEGIN "
                                "INSERT INTO GOODS VALUES (:I, '商品' || :I, IIF(MOD(:I, 7) = 0, NULL, :I * 3), "
                                "'m' || :I); I = I + 1; END END"));
        // NAME shrinks from 40 to 20 characters and QTY from INTEGER to SMALLINT. The engine makes
        // neither change in place, as the cases of IBAllowDataTypeAlter show, so the columns have
        // to be copied. QTY also turns NOT NULL with default 0, which raises the question of the
        // rows holding NULL.
        run.master.fill = [](FixtureBuilder &b) {
            b.Table("GOODS", {IdCol(), Col("NAME", iftVarchar, 20), Col("QTY", iftSmallInt).NotNull().Default("0"),
                              Col("MEMO", iftVarchar, 10)});
            b.Index("IX_GOODS_NAME", "GOODS", {"NAME"});
        };
        // Describes the table as SetUp created it in the file.
        run.target.fill = [](FixtureBuilder &b) {
            b.Table("GOODS", {IdCol(), Col("NAME", iftVarchar, 40), Col("QTY", iftInteger), Col("MEMO", iftVarchar, 10)});
            b.Index("IX_GOODS_NAME", "GOODS", {"NAME"});
        };
        run.comparer.IBServerOptions.IBCompareOptions()->AllowDataTypeConversion = true;
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlives the database
    // object that has a file open in it.
    TestSupport::TempDir dir{QStringLiteral("dbc-copy")};
    QString file;
    // Made in SetUp, as the path of the file is known only there.
    std::unique_ptr<TestSupport::Database> db;
    Comparison run;
};

// Runs the whole script on the filled table and checks the data, the column order, the new length
// and the index afterwards.
TEST_F(ColumnCopy, KeepsEveryRowAndValue)
{
    ASSERT_TRUE(run.Run());
    EXPECT_EQ(RunScript(*db, run.exec).toStdString(), "");
    EXPECT_EQ(db->Count(QStringLiteral("SELECT COUNT(*) FROM GOODS")), 1000);
    // Every value is compared with what its ID gives, so a row that was lost, mixed up or cut
    // short brings the count below 1000. Former NULLs must now be the default: row 7 has 0, row 8
    // still has 24.
    EXPECT_EQ(db->Count(QStringLiteral("SELECT COUNT(*) FROM GOODS WHERE NAME = '商品' || ID AND MEMO = 'm' || ID "
                                       "AND QTY = IIF(MOD(ID, 7) = 0, 0, ID * 3)")),
              1000);
    // The columns stand where they stood, with the master's types, and the
    // index is back.
    EXPECT_EQ(db->Value(QStringLiteral("SELECT LIST(TRIM(RDB$FIELD_NAME), ',') FROM (SELECT RDB$FIELD_NAME FROM "
                                       "RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'GOODS' ORDER BY "
                                       "RDB$FIELD_POSITION)"))
                  .toString()
                  .toStdString(),
              "ID,NAME,QTY,MEMO");
    // Count serves here to read a single number, the length in characters; the length in bytes
    // would depend on the character set.
    EXPECT_EQ(db->Count(QStringLiteral("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON "
                                       "F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = 'GOODS' "
                                       "AND R.RDB$FIELD_NAME = 'NAME'")),
              20);
    EXPECT_EQ(db->Count(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_GOODS_NAME'")), 1);
    EXPECT_EQ(db->Count(QStringLiteral("SELECT COUNT(*) FROM GOODS WHERE QTY IS NULL")), 0);
}

// A name too long for the new type must stop the script with an error instead of being cut.
TEST_F(ColumnCopy, ValueThatDoesNotFitFailsTheUpgrade)
{
    // The name has 22 characters: it fits the present VARCHAR(40) but not the master's
    // VARCHAR(20).
    db->Exec(QStringLiteral("UPDATE GOODS SET NAME = '一个放不进二十个字符的很长很长很长的商品名称' WHERE ID = 500"));
    ASSERT_TRUE(run.Run());
    const QString refusal = RunScript(*db, run.exec);
    // Only the fact of a refusal is checked, not its wording, which belongs to the engine.
    EXPECT_FALSE(refusal.isEmpty());
    // The script stopped part of the way, and GOODS must still be there with all its rows.
    EXPECT_EQ(db->Count(QStringLiteral("SELECT COUNT(*) FROM GOODS")), 1000);
}

// --- the other dialects ---------------------------------------------------------

// The statements of the column steps: table and column statements and the
// comments about conversions, one line each.
QStringList ColumnStatements(const TCustomSQLExec &exec)
{
    QStringList out;
    for (int i = 0; i < exec.GetStatementsCount(); ++i) {
        const TStatement *st = exec.GetStatement(i);
        const QString text = st->Lines.join(QStringLiteral("\n"));
        // Comments are chosen by their text alone, whatever object they belong to; other
        // statements are chosen by their object type. Index statements and the like are left out,
        // so the expected lists need not name them.
        if (st->StatType == stComment ? text.contains(QLatin1String("conversion"))
                                      : st->ObjType == dboField || st->ObjType == dboTable)
            out << text;
    }
    return out;
}

struct DialectCase
{
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // and underscores only.
    const char *what;
    TDatabaseType db;
    // The wanted state; the target below it is the state to be altered.
    Fill master;
    Fill target;
    // The complete list in script order, not a selection.
    QStringList expected;
};

class DialectColumns : public NoMessageBox, public ::testing::WithParamInterface<DialectCase>
{
};

TEST_P(DialectColumns, WritesTheDialectsStatements)
{
    const DialectCase &c = GetParam();
    Comparison run;
    // Both sides take the dialect of the case, so no difference comes from comparing two kinds of
    // server.
    run.master.DatabaseType = c.db;
    run.target.DatabaseType = c.db;
    run.master.fill = c.master;
    run.target.fill = c.target;
    ASSERT_TRUE(run.Run());
    // Joining the lists checks number, order and text in one comparison, and a failure prints both
    // scripts in full.
    EXPECT_EQ(ColumnStatements(run.exec).join(u'|').toStdString(), c.expected.join(u'|').toStdString());
}

// The columns are copied into a vector held by the returned function. An initializer_list does not
// own its elements, and they would be gone by the time the comparison calls the function.
Fill Goods(std::initializer_list<Col> columns)
{
    return [columns = std::vector<Col>(columns)](FixtureBuilder &b) { b.Table("GOODS", columns); };
}

// In each case the first Goods is the master and the second the target. The dialects differ in how
// they split a change: ASE puts the nullability into the type's MODIFY, ASA and PostgreSQL give
// type, nullability and default a statement each. A conversion MS SQL does not allow is still
// written, but inside a comment, so it never runs. For the MySQL order, B, A, C becomes A, B, C by
// moving A alone.
const DialectCase kDialectCases[] = {
    {"ms_char_to_varchar", dbMSSQL, Goods({Col("NAME", iftVarchar, 20)}), Goods({Col("NAME", iftChar, 20)}),
     {"ALTER TABLE GOODS ALTER COLUMN NAME VARCHAR(20) NULL"}},
    {"ms_image_to_varchar", dbMSSQL, Goods({Col("PIC", iftVarchar, 20)}), Goods({Col("PIC", iftImage)}),
     {"/* Datatype conversion is not allowed: IMAGE -> VARCHAR(20)\nALTER TABLE GOODS ALTER COLUMN PIC "
      "VARCHAR(20) NULL */"}},
    {"ms_longer", dbMSSQL, Goods({Col("NAME", iftNVarChar, 40)}), Goods({Col("NAME", iftNVarChar, 20)}),
     {"ALTER TABLE GOODS ALTER COLUMN NAME NVARCHAR(40) NULL"}},
    {"ms_not_null", dbMSSQL, Goods({Col("QTY", iftInteger).NotNull()}), Goods({Col("QTY", iftInteger)}),
     {"ALTER TABLE GOODS ALTER COLUMN QTY INTEGER NOT NULL"}},
    {"ms_default_added", dbMSSQL, Goods({Col("QTY", iftInteger).Default("0")}), Goods({Col("QTY", iftInteger)}),
     {"ALTER TABLE GOODS ADD DEFAULT 0 FOR QTY"}},
    {"mysql_reordered", dbMySQL, Goods({Col("A", iftInteger), Col("B", iftInteger), Col("C", iftInteger)}),
     Goods({Col("B", iftInteger), Col("A", iftInteger), Col("C", iftInteger)}),
     {"ALTER TABLE GOODS MODIFY COLUMN A INTEGER FIRST"}},
    // Columns are put in order whatever the columns added or dropped: in
    // one pass.
    {"mysql_count_differs", dbMySQL, Goods({Col("A", iftInteger), Col("B", iftInteger)}),
     Goods({Col("B", iftInteger), Col("A", iftInteger), Col("C", iftInteger)}),
     {"ALTER TABLE GOODS MODIFY COLUMN A INTEGER FIRST", "ALTER TABLE GOODS DROP C"}},
    {"mysql_type", dbMySQL, Goods({Col("A", iftBigInt)}), Goods({Col("A", iftInteger)}),
     {"ALTER TABLE GOODS MODIFY COLUMN A BIGINT"}},
    {"pg_type_default_nullability", dbPostgreSQL, Goods({Col("A", iftBigInt).NotNull().Default("1")}),
     Goods({Col("A", iftInteger)}),
     {"ALTER TABLE \"GOODS\" ALTER COLUMN \"A\" TYPE bigint", "ALTER TABLE \"GOODS\" ALTER COLUMN \"A\" SET NOT NULL",
      "ALTER TABLE \"GOODS\" ALTER COLUMN \"A\" SET DEFAULT 1"}},
    {"ase_default_removed", dbSybaseASE, Goods({Col("A", iftInteger)}), Goods({Col("A", iftInteger).Default("5")}),
     {"ALTER TABLE GOODS REPLACE A DEFAULT NULL"}},
    {"ase_type_alone", dbSybaseASE, Goods({Col("A", iftBigInt)}), Goods({Col("A", iftInteger)}),
     {"ALTER TABLE GOODS MODIFY A BIGINT NULL"}},
    {"ase_length_nullability_default", dbSybaseASE, Goods({Col("A", iftVarchar, 40).NotNull().Default("''")}),
     Goods({Col("A", iftVarchar, 20)}),
     {"ALTER TABLE GOODS MODIFY A VARCHAR(40) NOT NULL", "ALTER TABLE GOODS REPLACE A DEFAULT ''"}},
    {"asa_type_null_default", dbSybaseASA, Goods({Col("A", iftBigInt).NotNull().Default("1")}),
     Goods({Col("A", iftInteger)}),
     {"ALTER TABLE GOODS MODIFY A BIGINT", "ALTER TABLE GOODS MODIFY A NOT NULL",
      "ALTER TABLE GOODS MODIFY A DEFAULT 1"}},
    {"oracle_type_and_defaults", dbOracle, Goods({Col("A", iftNumber).Numeric(12, 2), Col("B", iftInteger)}),
     Goods({Col("A", iftNumber).Numeric(10, 2), Col("B", iftInteger).Default("5")}),
     // The table is named as the column's ADD and DROP name it: with the
     // schema the comparison gave the master (the target's database name).
     {"ALTER TABLE \"/srv/profile.fdb\".GOODS MODIFY(A NUMBER(12,2))",
      "ALTER TABLE \"/srv/profile.fdb\".GOODS MODIFY(B DEFAULT NULL)"}},
};

INSTANTIATE_TEST_SUITE_P(Dialects, DialectColumns, ::testing::ValuesIn(kDialectCases),
                         [](const ::testing::TestParamInfo<DialectCase> &info) { return std::string(info.param.what); });

// The answer depends on the direction: VARCHAR to IMAGE is allowed, IMAGE to VARCHAR is not. A
// type to itself counts as allowed.
TEST(MSSQLColumnConversionAllowed, FollowsTheServersMatrix)
{
    TObjs side;
    side.SetDatabaseType(dbMSSQL);
    FixtureBuilder b(side);
    // Each entry reads: old type, new type, whether the conversion is allowed.
    const std::tuple<TDBFieldType, TDBFieldType, bool> cases[] = {
        {iftChar, iftVarchar, true},        {iftImage, iftVarchar, false},   {iftVarchar, iftVarchar, true},
        {iftInteger, iftMoney, true},       {iftFloat, iftTimeStamp, false}, {iftText, iftNText, true},
        {iftNText, iftVarchar, false},      {iftNChar, iftImage, false},     {iftVarchar, iftImage, true},
        {iftSqlVariant, iftInteger, false}, {iftInteger, iftCursor, false},  {iftUniqueIdent, iftChar, true},
    };
    for (const auto &[from, to, allowed] : cases) {
        TTblData *t = b.Table(("T" + std::to_string(&from - &std::get<0>(cases[0]))).c_str(), {Col("O", from), Col("N", to)});
        // As with IBAllowDataTypeAlter, the new column, N at position 1, comes first and the old
        // one second.
        EXPECT_EQ(dbcColumns::MSSQLColumnConversionAllowed(*t->Fields.At(1), *t->Fields.At(0)), allowed)
            << FieldTypeName(from).toStdString() << " -> " << FieldTypeName(to).toStdString();
    }
}

// --- MS SQL re-creation for column order ----------------------------------------

TEST_F(NoMessageBox, MSSQLRecreationCopiesEachWayAndDropsTheOldTable)
{
    // Run without and with an identity column, since rows can be copied into an identity column
    // only while IDENTITY_INSERT is on for that table.
    for (bool identity : {false, true}) {
        Comparison run;
        run.master.DatabaseType = dbMSSQL;
        run.target.DatabaseType = dbMSSQL;
        // Column order is the sole difference between the two sides, so this option is what brings
        // about the re-creation.
        run.comparer.MSSQLServerOptions.MSSQLCompareOptions()->UpdateColumnPosition = true;
        run.master.fill = [identity](FixtureBuilder &b) {
            TTblData *t = b.Table("GOODS", {IdCol(), Col("CODE", iftVarchar, 20), Col("NAME", iftVarchar, 60)});
            // Set alike on both sides, so that identity itself is no difference to be altered.
            t->Fields.At(0)->Identity = identity;
            b.Index("IX_GOODS_CODE", "GOODS", {"CODE"});
        };
        run.target.fill = [identity](FixtureBuilder &b) {
            TTblData *t = b.Table("GOODS", {IdCol(), Col("NAME", iftVarchar, 60), Col("CODE", iftVarchar, 20)});
            t->Fields.At(0)->Identity = identity;
            b.Index("IX_GOODS_CODE", "GOODS", {"CODE"});
        };
        ASSERT_TRUE(run.Run());
        QStringList texts;
        for (int i = 0; i < run.exec.GetStatementsCount(); ++i) {
            const TStatement *st = run.exec.GetStatement(i);
            if (st->StatType != stComment)
                texts << st->Lines.join(QStringLiteral("\n"));
        }
        const QString all = texts.join(u'|');
        const QStringList copies = texts.filter(QStringLiteral("insert into"));
        // An assertion that ends the test, because both entries are read by index right after it.
        ASSERT_EQ(copies.size(), 2) << all.toStdString();
        // Both column lists are written out in the same order, so values go by name: the old table
        // has NAME before CODE, and a copy by position would swap the two.
        EXPECT_EQ(copies[0].toStdString(),
                  "insert into dbc$GOODS(ID, CODE, NAME)\nselect ID, CODE, NAME from GOODS");
        EXPECT_EQ(copies[1].toStdString(),
                  "insert into GOODS(ID, CODE, NAME)\nselect ID, CODE, NAME from dbc$GOODS");
        // Finds a statement by its beginning, for those whose full text is not spelled out here;
        // gives -1 when there is none.
        auto first = [&texts](const char *start) {
            for (qsizetype k = 0; k < texts.size(); ++k)
                if (texts[k].startsWith(QLatin1String(start)))
                    return k;
            return qsizetype(-1);
        };
        const qsizetype firstCopy = texts.indexOf(copies[0]);
        const qsizetype drop = texts.indexOf(QStringLiteral("DROP TABLE GOODS"));
        const qsizetype create = first("CREATE TABLE GOODS(");
        const qsizetype copyBack = texts.indexOf(copies[1]);
        // The old table may go only after its rows are in dbc$GOODS, and they can return only once
        // the new one exists. A missing DROP or CREATE has index -1 and breaks the chain, so this
        // also proves that both are there.
        EXPECT_TRUE(firstCopy < drop && drop < create && create < copyBack) << all.toStdString();
        // Until the copy back is done, dbc$GOODS holds the only copy of the rows.
        EXPECT_GT(texts.indexOf(QStringLiteral("DROP TABLE dbc$GOODS")), copyBack) << all.toStdString();
        // The index goes before the table and comes back after it.
        EXPECT_LT(first("DROP INDEX"), first("CREATE TABLE dbc$GOODS")) << all.toStdString();
        // The index returns only after the rows are back in the new table.
        EXPECT_GT(first("CREATE INDEX"), copyBack) << all.toStdString();
        // Two copies, each with the setting switched on before and off after, make 4 statements;
        // without identity there must be none.
        EXPECT_EQ(texts.filter(QStringLiteral("IDENTITY_INSERT")).size(), identity ? 4 : 0) << all.toStdString();
    }
}

} // namespace
