// Column type texts per dialect, the Firebird type codes, character sets,
// and what makes two tables or columns equal.
#include "ComparerFixture.h"
#include "NoMessageBox.h"

#include "TestText.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace dbcTest;
using TestSupport::Text;

// Each row pairs a dialect and a column setup with the exact text expected. The setup gets the
// side as well as the column, because some cases must change the server options or add a domain to
// the side before the text is built.
struct TypeCase
{
    const char *what;
    TDatabaseType db;
    std::function<void(TObjs &, TFldData &)> setup;
    const char *expected;
};

// A column of a table on a side of the dialect, set up by the case.
QString TypeText(const TypeCase &c)
{
    // A new side for each case keeps a dialect option, compare option or domain set by one case
    // from reaching the next.
    TObjs side;
    side.SetDatabaseType(c.db);
    // The database character set is GBK in each case, so a column in UTF8 or utf8mb4 differs from
    // it and its clause has a reason to be written.
    side.IBServerOptions.SetDbCharSet(QStringLiteral("GBK"));
    auto table = new TTblData(&side);
    table->SetObjName(QStringLiteral("T"));
    side.AddObj(table, true);
    TFldData *f = table->AddField(QStringLiteral("C"));
    // The setup must run after the table has joined the side and before TypeDef, which reads both
    // the column's fields and what the setup put on the side.
    c.setup(side, *f);
    return f->TypeDef();
}

// Sets the two fields most cases need. Length is reset to 0 when not given; precision, scale and
// the rest keep the new column's values unless the case sets them.
void Type(TFldData &f, TDBFieldType t, int length = 0)
{
    f.FieldType = t;
    f.Length = length;
}

// What a case leaves unset matters too. A new column is nullable: InterBase, MySQL and PostgreSQL
// texts then say nothing, while the MS SQL identity and SQL Anywhere cases expect NULL to be
// spelled out.
const TypeCase kTypeCases[] = {
    {"char of one", dbInterBase, [](TObjs &, TFldData &f) { Type(f, iftChar, 1); }, "CHAR"},
    {"char of ten", dbInterBase, [](TObjs &, TFldData &f) { Type(f, iftChar, 10); }, "CHAR(10)"},
    {"varchar of one", dbInterBase, [](TObjs &, TFldData &f) { Type(f, iftVarchar, 1); }, "VARCHAR(1)"},
    {"numeric with scale", dbInterBase,
     [](TObjs &, TFldData &f) {
         Type(f, iftNumeric);
         f.Precision = 18;
         f.Scale = 4;
     },
     "NUMERIC(18,4)"},
    {"numeric without scale", dbInterBase,
     [](TObjs &, TFldData &f) {
         // Scale stays 0 here and InterBase leaves it out, giving (18) and not (18,0). The DB2
         // case below expects the zero to be written.
         Type(f, iftNumeric);
         f.Precision = 18;
     },
     "NUMERIC(18)"},
    {"text blob, default segment", dbInterBase,
     [](TObjs &, TFldData &f) {
         Type(f, iftBlob);
         f.SubType = 1;
         // A segment size of 80 is left out as the default, while the 100 of the next case must
         // appear in the text.
         f.SegmentSize = 80;
     },
     "BLOB SUB_TYPE 1"},
    {"text blob, own segment", dbInterBase,
     [](TObjs &, TFldData &f) {
         Type(f, iftBlob);
         f.SubType = 1;
         f.SegmentSize = 100;
     },
     "BLOB SUB_TYPE 1 SEGMENT SIZE 100"},
    {"timestamp in dialect 1", dbInterBase,
     [](TObjs &s, TFldData &f) {
         // Dialect 1 has no separate TIMESTAMP name: its DATE holds date and time. The dialect
         // belongs to the side's options, so the same column type gives another text there.
         s.IBServerOptions.SetSQLDialect(1);
         Type(f, iftTimeStamp);
     },
     "DATE"},
    {"array", dbInterBase,
     [](TObjs &, TFldData &f) {
         Type(f, iftInteger);
         // Each pair is a lower and an upper bound, and each pair is one dimension: {1, 5} becomes
         // 1:5 and {0, 2} becomes 0:2, inside one pair of brackets.
         f.ArrayBounds = {{1, 5}, {0, 2}};
     },
     "INTEGER [1:5, 0:2]"},
    {"default, nullability, check", dbInterBase,
     [](TObjs &, TFldData &f) {
         Type(f, iftVarchar, 20);
         // The default is held in double quotes, as older InterBase sources allow. It must come
         // out as a single-quoted literal with the inner apostrophe doubled: "it's" becomes
         // 'it''s'.
         f.DefaultValue = QStringLiteral("\"it's\"");
         f.Nullable = false;
         // The check text brings its own leading blank, yet the result must have exactly one blank
         // between CHECK and the bracket.
         f.Check = QStringLiteral(" (VALUE <> '')");
     },
     "VARCHAR(20) DEFAULT 'it''s' NOT NULL CHECK (VALUE <> '')"},
    {"character set and collation compared", dbInterBase,
     [](TObjs &s, TFldData &f) {
         // Switches on the comparison of character sets. The next case leaves this option alone
         // and expects the same text, so the option must not decide what is written.
         s.IBServerOptions.IBCompareOptions()->FldCharsetCompare = true;
         Type(f, iftVarchar, 20);
         f.CharSet = QStringLiteral("UTF8");
         f.Collation = QStringLiteral("UNICODE_CI");
     },
     "VARCHAR(20) CHARACTER SET UTF8 COLLATE UNICODE_CI"},
    // Written all the same: without it a new column would take the
    // database's character set.
    {"character set and collation not compared", dbInterBase,
     [](TObjs &, TFldData &f) {
         Type(f, iftVarchar, 20);
         f.CharSet = QStringLiteral("UTF8");
         f.Collation = QStringLiteral("UNICODE_CI");
     },
     "VARCHAR(20) CHARACTER SET UTF8 COLLATE UNICODE_CI"},
    {"domain default equal to the domain's", dbInterBase,
     [](TObjs &s, TFldData &f) {
         auto domain = new TDmnData(&s);
         domain->SetObjName(QStringLiteral("D_MONEY"));
         // The column refers to the domain by name only, so the domain has to be on the side for
         // its default to be found. Both defaults are 0 here, and the column's text shrinks to the
         // domain name.
         domain->TypeColumn()->DefaultValue = QStringLiteral("0");
         s.AddObj(domain, true);
         Type(f, iftDomain);
         f.Domain = QStringLiteral("D_MONEY");
         f.DefaultValue = QStringLiteral("0");
     },
     "D_MONEY"},
    {"domain with its own default", dbInterBase,
     [](TObjs &s, TFldData &f) {
         auto domain = new TDmnData(&s);
         domain->SetObjName(QStringLiteral("D_MONEY"));
         domain->TypeColumn()->DefaultValue = QStringLiteral("0");
         s.AddObj(domain, true);
         Type(f, iftDomain);
         f.Domain = QStringLiteral("D_MONEY");
         // The domain's default is 0 and the column's is 1, so the column overrides it and the
         // clause has to be written.
         f.DefaultValue = QStringLiteral("1");
     },
     "D_MONEY DEFAULT 1"},
    {"MySQL", dbMySQL,
     [](TObjs &, TFldData &f) {
         Type(f, iftVarchar, 20);
         f.CharSet = QStringLiteral("utf8mb4");
         f.Unsigned = false;
         f.Nullable = false;
         // This default is already a quoted MySQL literal and passes through unchanged. The clause
         // order differs as well: MySQL expects NOT NULL before DEFAULT, InterBase and Oracle the
         // reverse.
         f.DefaultValue = QStringLiteral("'it''s'");
     },
     "VARCHAR(20) CHARACTER SET utf8mb4 NOT NULL DEFAULT 'it''s'"},
    {"MySQL decimal, unsigned, auto increment", dbMySQL,
     [](TObjs &, TFldData &f) {
         Type(f, iftDecimal);
         f.Precision = 10;
         f.Scale = 2;
         f.Unsigned = true;
         f.AutoIncrement = true;
     },
     "DECIMAL(10,2) UNSIGNED AUTO_INCREMENT"},
    {"MySQL enumeration", dbMySQL,
     [](TObjs &, TFldData &f) {
         Type(f, iftEnum);
         // The values carry their own quotes, so the type text only joins them with a comma and a
         // blank. Quoting them again would break the literal.
         f.EnumValues = {QStringLiteral("'a'"), QStringLiteral("'b'")};
     },
     "ENUM('a', 'b')"},
    {"PostgreSQL", dbPostgreSQL,
     [](TObjs &, TFldData &f) {
         Type(f, iftNumeric);
         f.Precision = 12;
         f.Scale = 3;
         f.Nullable = false;
         f.DefaultValue = QStringLiteral("0");
     },
     "numeric(12,3) not null default 0"},
    {"PostgreSQL time zone and array", dbPostgreSQL,
     [](TObjs &, TFldData &f) {
         Type(f, iftTimeStampTZ);
         // A dimension whose upper bound is 0 counts as unbounded and comes out as empty brackets,
         // not as 1:0.
         f.ArrayBounds = {{1, 0}};
     },
     "timestamp with time zone[]"},
    {"MS SQL", dbMSSQL,
     [](TObjs &, TFldData &f) {
         // A length of -1 stands for MAX, so it must not reach the script as a number.
         Type(f, iftNVarChar, -1);
         f.Nullable = false;
     },
     "NVARCHAR(MAX) NOT NULL"},
    {"MS SQL identity", dbMSSQL,
     [](TObjs &, TFldData &f) {
         Type(f, iftInteger);
         f.Identity = true;
         // Seed and increment become the two numbers in the brackets. Nullable was not touched,
         // which is why NULL follows the identity clause.
         f.IdentitySeed = 1;
         f.IdentityIncrement = 1;
     },
     "INTEGER IDENTITY (1, 1) NULL"},
    {"Oracle", dbOracle,
     [](TObjs &, TFldData &f) {
         Type(f, iftVarChar2, 30);
         f.DefaultValue = QStringLiteral("'x'");
         f.Nullable = false;
     },
     "VARCHAR2(30) DEFAULT 'x' NOT NULL"},
    {"Oracle interval", dbOracle,
     [](TObjs &, TFldData &f) {
         Type(f, iftIntervalDayToSecond);
         // An interval has no fields of its own: Precision holds the digits of the day part and
         // Scale those of the fractional seconds.
         f.Precision = 2;
         f.Scale = 6;
     },
     "INTERVAL DAY(2) TO SECOND(6)"},
    {"DB2", dbDB2,
     [](TObjs &, TFldData &f) {
         Type(f, iftDecimal);
         // Only the precision is set, so the scale is 0 and DB2 still writes it: DECIMAL(10,0).
         f.Precision = 10;
         f.Nullable = false;
         f.DefaultValue = QStringLiteral("0");
     },
     "DECIMAL(10,0) NOT NULL WITH DEFAULT 0"},
    {"SQL Anywhere", dbSybaseASA, [](TObjs &, TFldData &f) { Type(f, iftChar, 1); }, "CHAR NULL"},
    {"Adaptive Server Enterprise", dbSybaseASE,
     [](TObjs &, TFldData &f) {
         Type(f, iftNumeric);
         f.Precision = 9;
         f.Scale = 2;
         // Unlike MS SQL, the identity clause here has no seed and increment after it.
         f.Identity = true;
         f.Nullable = false;
     },
     "NUMERIC(9,2) IDENTITY NOT NULL"},
};

TEST(dbcTablesTest, TypeTextPerDialect)
{
    // EXPECT, not ASSERT, lets the remaining cases run after a failure, and the case's name tells
    // which one failed.
    for (const TypeCase &c : kTypeCases)
        EXPECT_EQ(TypeText(c).toStdString(), c.expected) << c.what;
}

TEST(dbcTablesTest, TypeNames)
{
    // Lower case and upper case names are both found. A name that matches nothing gives
    // iftUnknown, so callers have to check for that value.
    EXPECT_EQ(FieldTypeByName(QStringLiteral("varchar2")), iftVarChar2);
    EXPECT_EQ(FieldTypeByName(QStringLiteral("TIME")), iftTime);
    EXPECT_EQ(FieldTypeByName(QStringLiteral("no such type")), iftUnknown);
}

TEST(dbcTablesTest, FirebirdTypeCodes)
{
    FixtureExtract extract;
    QStringList reported;
    // Collects the messages in a list, so the test can tell that the known codes report nothing
    // and the unknown one reports once.
    extract.OnErrorMessage = [&](QObject *, const QString &text) { reported << text; };
    TDBStructure side;
    // The column knows only its side's objects. This link lets an error raised by the column reach
    // the extraction, so it has to be made before the unknown code is tried.
    extract.SetDBStructure(&side);
    TObjs &objs = *side.GetMetadata();
    objs.SetDatabaseType(dbInterBase);
    TFldData f(&objs);
    f.SetObjName(QStringLiteral("FLAG"));
    // The column belongs to no table object here, so the table name is set by hand; the error
    // message builds GOODS.FLAG from it.
    f.TableName = QStringLiteral("GOODS");
    const std::pair<int, TDBFieldType> codes[] = {{7, iftSmallInt}, {8, iftInteger},  {10, iftFloat},
                                                  {12, iftDate},    {13, iftTime},     {14, iftChar},
                                                  {16, iftBigInt},  {23, iftBoolean},  {27, iftDoublePrecision},
                                                  {35, iftTimeStamp}, {37, iftVarchar}, {261, iftBlob}};
    for (const auto &[code, type] : codes)
        EXPECT_EQ(f.FldTypeFromIbType(code), type) << code;
    // Checked before the unknown code is tried, so the single message counted below can come only
    // from that code.
    EXPECT_TRUE(reported.isEmpty());
    // Changed only after the loop, which expects code 35 to be a timestamp. In dialect 1 the same
    // code gives the date type.
    objs.IBServerOptions.SetSQLDialect(1);
    EXPECT_EQ(f.FldTypeFromIbType(35), iftDate);

    EXPECT_EQ(f.FldTypeFromIbType(99), iftUnknown);
    // Must be an ASSERT, since the next line reads the first entry of the list.
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(QStringLiteral("GOODS.FLAG"))) << reported[0].toStdString();
    EXPECT_EQ(extract.GetMsgManager().GetErrCount(), 1) << "an unknown type is an extraction error";
}

TEST(dbcTablesTest, CharacterSetAndCollationLeaveOutTheDefaults)
{
    TObjs side;
    side.SetDatabaseType(dbInterBase);
    side.IBServerOptions.SetDbCharSet(QStringLiteral("GBK"));
    TFldData f(&side);
    f.FieldType = iftVarchar;
    // The character set equals the side's GBK and the collation has the character set's own name,
    // so both count as defaults and stay empty.
    f.GetCharsetCollation(67, QStringLiteral("GBK"), QStringLiteral("GBK"), 0);
    EXPECT_TRUE(f.CharSet.isEmpty());
    EXPECT_TRUE(f.Collation.isEmpty());
    f.GetCharsetCollation(4, QStringLiteral("UTF8"), QStringLiteral("UNICODE_CI"), 1);
    EXPECT_EQ(f.CharSet, QStringLiteral("UTF8"));
    EXPECT_EQ(f.Collation, QStringLiteral("UNICODE_CI"));
    f.FieldType = iftInteger;
    // Only the character set is cleared by hand. The collation still holds UNICODE_CI from the
    // call before, so the check below also shows that the call itself empties it for a number.
    f.CharSet.clear();
    f.GetCharsetCollation(4, QStringLiteral("UTF8"), QStringLiteral("UNICODE_CI"), 1);
    EXPECT_TRUE(f.CharSet.isEmpty() && f.Collation.isEmpty()) << "no character set for a number";
    f.FieldType = iftVarchar;
    // The type is a text type again, so only the expression in Body can be the reason why both
    // stay empty.
    f.Body = QStringLiteral("(A || B)");
    f.GetCharsetCollation(4, QStringLiteral("UTF8"), QStringLiteral("UNICODE_CI"), 1);
    EXPECT_TRUE(f.CharSet.isEmpty() && f.Collation.isEmpty()) << "none for a computed column";
}

// The change is made to two columns that start out the same, so a case describes nothing but its
// difference. The expected result holds for the column and for its table.
struct EqualityCase
{
    const char *what;
    std::function<void(TFldData &master, TFldData &target)> change;
    bool equal;
};

const EqualityCase kEqualityCases[] = {
    {"same", [](TFldData &, TFldData &) {}, true},
    {"defaults differ",
     [](TFldData &m, TFldData &t) {
         m.DefaultValue = QStringLiteral("0");
         t.DefaultValue = QStringLiteral("1");
     },
     false},
    {"master nullable, target NOT NULL", [](TFldData &, TFldData &t) { t.Nullable = false; }, false},
    {"type differs", [](TFldData &, TFldData &t) { t.Length = 40; }, false},
    {"computed, same expression, other type",
     [](TFldData &m, TFldData &t) {
         // For computed columns the expression decides: VARCHAR against BIGINT does not matter as
         // long as both bodies are the same.
         m.Body = t.Body = QStringLiteral("(QTY * 2)");
         t.FieldType = iftBigInt;
     },
     true},
    {"computed, other expression",
     [](TFldData &m, TFldData &t) {
         m.Body = QStringLiteral("(QTY * 2)");
         t.Body = QStringLiteral("(QTY * 3)");
     },
     false},
    {"same domain",
     [](TFldData &m, TFldData &t) {
         m.FieldType = t.FieldType = iftDomain;
         // The tables are filled without any such domain, so the match has to rest on the domain's
         // name.
         m.Domain = t.Domain = QStringLiteral("D_NAME");
     },
     true},
    {"same domain, NOT NULL added",
     [](TFldData &m, TFldData &t) {
         m.FieldType = t.FieldType = iftDomain;
         m.Domain = t.Domain = QStringLiteral("D_NAME");
         // Here the master is the stricter side, the reverse of the nullability case above. Either
         // direction must count as a difference, even with the same domain.
         m.Nullable = false;
     },
     false},
    {"same domain, own default differs",
     [](TFldData &m, TFldData &t) {
         m.FieldType = t.FieldType = iftDomain;
         m.Domain = t.Domain = QStringLiteral("D_NAME");
         m.DefaultValue = QStringLiteral("'x'");
     },
     false},
    {"other domain",
     [](TFldData &m, TFldData &t) {
         m.FieldType = t.FieldType = iftDomain;
         m.Domain = QStringLiteral("D_NAME");
         t.Domain = QStringLiteral("D_TEXT");
     },
     false},
};

TEST(dbcTablesTest, ColumnsAndTheirTableAreEqualOnlyWhenEveryClauseIs)
{
    for (const EqualityCase &c : kEqualityCases) {
        // A new run for each case, because both the change and the comparison write to the
        // extracted objects.
        Comparison run;
        run.master.fill = [](FixtureBuilder &b) { b.Table("GOODS", {Col("NAME", iftVarchar, 20)}); };
        // Both sides are filled by the same function, so any difference found later comes from the
        // case's change alone.
        run.target.fill = run.master.fill;
        ASSERT_TRUE(run.comparer.ExtractDatabases());
        TTblData *m = run.Master().GetTable(QStringLiteral("GOODS"));
        TTblData *t = run.Target().GetTable(QStringLiteral("GOODS"));
        // The order is fixed: extraction creates the columns, the change alters them, and only
        // then may the comparison set the flags.
        c.change(*m->Fields.At(0), *t->Fields.At(0));
        dbcTables::CompareTables(&run.comparer);
        EXPECT_EQ(m->Fields.At(0)->IsEqual, c.equal) << c.what;
        // The table has a single column, so its own flag must follow that column's: one unequal
        // column makes the whole table unequal.
        EXPECT_EQ(m->IsEqual, c.equal) << c.what;
        // Holds for unequal cases too. A table that differs is still present in the target, and
        // the two flags must stay independent.
        EXPECT_TRUE(m->ExistsInTarget);
    }
}

// MySQL writes a table's keys and indexes inside its CREATE TABLE, and they
// count as created with it.
TEST(dbcTablesTest, MySQLTableCarriesItsKeysAndIndexes)
{
    TObjs side;
    side.SetDatabaseType(dbMySQL);
    FixtureBuilder b(side);
    TTblData *table = b.Table("goods", {IdCol(), Col("code", iftVarchar, 20)});
    table->MySQLOptions()->Engine = QStringLiteral("InnoDB");
    TCtrData *key = b.Key("pk_goods", "goods", {QStringLiteral("id")});
    TIdxData *index = b.Index("ix_code", "goods", {QStringLiteral("code")}, true);
    // Cleared first, so that the flags found set at the end can only come from CreateDef.
    key->ObjCreated = index->ObjCreated = false;
    // The order is columns, primary key, indexes, then the options after the closing bracket. The
    // upper case ID stays bare while the lower case names get back quotes.
    EXPECT_EQ(table->CreateDef(), QStringLiteral("CREATE TABLE `goods`(ID INTEGER NOT NULL,\r\n"
                                                 "`code` VARCHAR(20),\r\n"
                                                 "CONSTRAINT `pk_goods` PRIMARY KEY(`id`),\r\n"
                                                 "UNIQUE KEY `ix_code`(`code`))\r\n"
                                                 "ENGINE=InnoDB"));
    // Building the text has a side effect: CreateDef marks the key and the index as created, so
    // calling it merely to look at the text changes the side.
    EXPECT_TRUE(key->GetObjCreated());
    EXPECT_TRUE(index->GetObjCreated());
}

TEST(dbcTablesTest, MySQLTableOptionsInOrder)
{
    TObjs side;
    side.SetDatabaseType(dbMySQL);
    TTblData table(&side);
    table.SetObjName(QStringLiteral("t"));
    table.MySQLOptions()->Engine = QStringLiteral("InnoDB");
    table.MySQLOptions()->PackKeys = QStringLiteral("1");
    table.MySQLOptions()->DefaultCharset = QStringLiteral("utf8mb4");
    // Each option starts with its own line break, so the text can follow the closing bracket
    // directly. Options left unset add nothing, not even an empty line.
    EXPECT_EQ(table.MySQLOptionsDef(), QStringLiteral("\r\nENGINE=InnoDB\r\nPACK_KEYS=1\r\nDEFAULT CHARSET=utf8mb4"));
}

} // namespace
