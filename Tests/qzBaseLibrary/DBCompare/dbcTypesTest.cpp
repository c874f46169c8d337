/*
 * Pins down the exact text and values given by the basic helpers of the comparison: script
 * terminators, quoted literals, names, number parsing, enum ordinals, sets and the small option
 * records that write their own clauses. The tests compare whole strings, line breaks and trailing
 * blanks included, because these pieces are joined into scripts as they are. Several run over a
 * local table of cases, and the quoting test takes its cases as parameters. No test changes
 * anything another one reads, so they can run in any order.
 */
#include "dbcTypes.h"

#include "TestText.h"

#include <gtest/gtest.h>

#include <QtCore/QMetaEnum>

#include <climits>

namespace {

using TestSupport::Text;

// Line breaks are CR LF throughout. The two Sybase dialects use a lower case go and MS SQL an
// upper case GO, each on a line of its own; the others, the abstract type included, end with a
// semicolon.
TEST(dbcTypesTest, GenScriptTermPerDialect)
{
    const struct {
        TDatabaseType type;
        const char *term;
    } cases[] = {
        {dbInterBase, ";\r\n"},      {dbSybaseASA, "\r\ngo\r\n"}, {dbSybaseASE, "\r\ngo\r\n"},
        {dbMSSQL, "\r\nGO\r\n"},     {dbMySQL, ";\r\n"},          {dbOracle, ";\r\n"},
        {dbPostgreSQL, ";\r\n"},     {dbDB2, ";\r\n"},            {dbAbstract, ";\r\n"},
        {dbCustomOLEDB, ";\r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GenScriptTerm(c.type), Text(c.term)) << c.type;
}

// The text is the raw value, and the literal is the full result with its surrounding quotes.
struct QuotedCase {
    TDatabaseType type;
    QString text;
    QString literal;
};

class ScriptQuotedStrTest : public ::testing::TestWithParam<QuotedCase>
{
};

TEST_P(ScriptQuotedStrTest, WritesTheDialectsLiteral)
{
    EXPECT_EQ(ScriptQuotedStr(GetParam().text, GetParam().type), GetParam().literal);
}

// Kept as a character and joined on where needed, since a NUL inside a C string literal would end
// the string early.
const QChar kNul(0);

// A worked case for MySQL: two backslashes, a quote and a line break become four backslashes, two
// quotes and the same line break. For PostgreSQL one backslash becomes the four characters \x5c,
// so two of them give \x5c\x5c.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptQuotedStrTest,
    ::testing::Values(
        // MySQL: quotes doubled and line breaks as they are, which read the
        // same under NO_BACKSLASH_ESCAPES; a walk from the end that never
        // escapes an escape it has written.
        QuotedCase{dbMySQL, Text("it's"), Text("'it''s'")},
        QuotedCase{dbMySQL, Text("say \"hi\""), Text("'say \"hi\"'")},
        QuotedCase{dbMySQL, Text("a\\b"), Text("'a\\\\b'")},
        QuotedCase{dbMySQL, QString(kNul) + Text("\b\t\n\r\x1a"), Text("'\\0\b\t\n\r\x1a'")},
        QuotedCase{dbMySQL, Text("\\\\'\n"), Text("'\\\\\\\\''\n'")},
        QuotedCase{dbMySQL, Text(""), Text("''")},
        QuotedCase{dbMySQL, Text("中文"), Text("'中文'")},
        // PostgreSQL: backslash by its code, doubled quote, backspace, tab
        // and NUL escaped, line breaks as they are.
        QuotedCase{dbPostgreSQL, Text("it's"), Text("'it''s'")},
        QuotedCase{dbPostgreSQL, Text("a\\b"), Text("'a\\x5cb'")},
        QuotedCase{dbPostgreSQL, Text("\\\\"), Text("'\\x5c\\x5c'")},
        QuotedCase{dbPostgreSQL, Text("\b\t") + kNul, Text("'\\b\\t\\x00'")},
        QuotedCase{dbPostgreSQL, Text("a\r\nb\n"), Text("'a\r\nb\n'")},
        QuotedCase{dbPostgreSQL, Text("'\\'"), Text("'''\\x5c'''")},
        // Every other dialect: quotes doubled, nothing else touched.
        QuotedCase{dbInterBase, Text("it's"), Text("'it''s'")},
        QuotedCase{dbInterBase, Text("''"), Text("''''''")},
        QuotedCase{dbMSSQL, Text("a\\b\t'"), Text("'a\\b\t'''")},
        QuotedCase{dbOracle, Text("x\"y"), Text("'x\"y'")}));

TEST(dbcTypesTest, SchObjNameJoinsSchemaAndName)
{
    EXPECT_EQ(SchObjName(QString(), Text("T")), Text("T"));
    EXPECT_EQ(SchObjName(Text("S"), Text("T")), Text("S.T"));
    // Only the schema decides about the dot: without a schema there is none, but an empty name
    // still leaves "dbo." behind.
    EXPECT_EQ(SchObjName(Text("dbo"), QString()), Text("dbo."));
}

TEST(dbcTypesTest, TryStrToIntTakesOnlyAWhole32BitNumber)
{
    // The limits are tested on both sides: 2147483647 is taken and 2147483648 is refused. A
    // leading plus is accepted, while blanks before or after the number are not.
    const struct {
        const char *text;
        bool ok;
        int value;
    } cases[] = {
        {"2147483647", true, INT_MAX},  {"-2147483648", true, INT_MIN}, {"2147483648", false, 0},
        {"-2147483649", false, 0},      {"0", true, 0},                 {"+17", true, 17},
        {"-0", true, 0},                {"", false, 0},                 {" 1", false, 0},
        {"1 ", false, 0},               {"12a", false, 0},              {"1.0", false, 0},
        {"-", false, 0},                {"99999999999999999999", false, 0},
    };
    for (const auto &c : cases) {
        // A marker that no case expects as its result. If it is still there after a refused text,
        // the function has left the caller's variable alone.
        int value = 4711;
        EXPECT_EQ(TryStrToInt(Text(c.text), value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 4711) << c.text;
    }
}

TEST(dbcTypesTest, ValidateFileNameBlanksTheCharactersFilesCannotHold)
{
    // Each forbidden character gives one blank, so the length stays the same: a:b?c.sql becomes "a
    // b c.sql". Tabs, line breaks and Chinese characters pass through.
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"a:b?c.sql", "a b c.sql"},
        {"\"*+/:;<=>?\\|", "            "},
        {"name.with.dots-and_more", "name.with.dots-and_more"},
        {"tab\tand\nline", "tab\tand\nline"},
        {"表:结构", "表 结构"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ValidateFileName(Text(c.in)), Text(c.out)) << c.in;
}

TEST(dbcTypesTest, StatTypeStrNamesEveryStatementType)
{
    const QMetaEnum types = QMetaEnum::fromType<TStatType>();
    // Must stop the test on a mismatch, because the lines below index the array by enum value. A
    // statement type added without its name would fail here first.
    ASSERT_EQ(size_t(types.keyCount()), StatTypeStr.size());
    EXPECT_STREQ(StatTypeStr[stConnect], "Connect");
    // The names are not simply the enum keys without their prefix: stReconnect is written
    // "ReConnect" and stSetBlobFile "BlobFile".
    EXPECT_STREQ(StatTypeStr[stReconnect], "ReConnect");
    EXPECT_STREQ(StatTypeStr[stSetBlobFile], "BlobFile");
    EXPECT_STREQ(StatTypeStr[st_Commit], "Commit");
    EXPECT_STREQ(StatTypeStr[stPackage], "Package");
}

TEST(dbcTypesTest, OrdinalsAndTheFullCompareSet)
{
    // The last ordinal and the mask belong together: bits 0 to 22 are 23 members, and 2^23 - 1 is
    // 0x7FFFFF or 8388607. Inserting a member ahead of any checked here shifts its number.
    EXPECT_EQ(int(coDescription), 22);
    EXPECT_EQ(AllCmpObjects.toMask(), 0x7FFFFFu);
    EXPECT_EQ(AllCmpObjects.toMask(), 8388607u);
    EXPECT_EQ(int(gntForceAnyTransaction), 41);
    EXPECT_EQ(int(dboSchema), 27);
    EXPECT_EQ(int(odbDelete), 14);
    EXPECT_EQ(int(cnIBDAC), 14);
    EXPECT_EQ(QMetaEnum::fromType<TDatabaseType>().valueToKey(dbInterBase), QByteArray("dbInterBase"));
}

TEST(dbcTypesTest, ByteSetHoldsAllOf0To255)
{
    // 0 and 255 are the ends of the range, and 63 and 64 lie on either side of a 64-bit boundary.
    TByteSet s{0, 63, 64, 200, 255};
    EXPECT_TRUE(s.contains(0));
    EXPECT_TRUE(s.contains(63));
    EXPECT_TRUE(s.contains(64));
    EXPECT_TRUE(s.contains(255));
    EXPECT_FALSE(s.contains(1));
    // Values out of range must be refused, not wrapped: cut to a byte, 256 would be 0 and -1 would
    // be 255, and both of those are in the set.
    EXPECT_FALSE(s.contains(256));
    EXPECT_FALSE(s.contains(-1));
    EXPECT_EQ(s.count(), 5);
    // Including 300 has no effect, so the count goes from 5 to 4 through the removal of 64 alone.
    s.exclude(64).include(300);
    EXPECT_FALSE(s.contains(64));
    EXPECT_EQ(s.count(), 4);
    // The operators are intersection, difference and union. The set now holds 0, 63, 200 and 255,
    // so taking away the first three leaves 255.
    EXPECT_EQ((s * TByteSet{0, 1}), (TByteSet{0}));
    EXPECT_EQ((s - TByteSet{0, 63, 200}), (TByteSet{255}));
    EXPECT_EQ((TByteSet{1} + TByteSet{2}).count(), 2);
    EXPECT_TRUE(TByteSet().isEmpty());
}

TEST(dbcTypesTest, TableSpaceDef)
{
    const auto def = [](qint32 pctFree, qint32 pctUsed, qint32 iniTrans, qint32 maxTrans, const char *storage) {
        TTableSpace t;
        t.PctFree = pctFree;
        t.PctUsed = pctUsed;
        t.IniTrans = iniTrans;
        t.MaxTrans = maxTrans;
        t.Storage = Text(storage);
        return t.Def();
    };
    // Zero means not set, so a record of zeros and an empty storage text give no clause at all.
    EXPECT_EQ(def(0, 0, 0, 0, ""), QString());
    EXPECT_EQ(def(10, 0, 0, 0, ""), Text("pctfree 10"));
    EXPECT_EQ(def(10, 40, 2, 255, ""),
              Text("pctfree 10\r\n   pctused 40\r\n   initrans 2\r\n   maxtrans 255"));
    EXPECT_EQ(def(0, 0, 0, 0, "(initial 64K)"), Text("storage\r\n(initial 64K)"));
    // Clauses are separated by a line break and three blanks, but the storage text starts at the
    // margin. Its own trailing line break is cut off.
    EXPECT_EQ(def(0, 0, 1, 0, "(initial 64K)\r\n"), Text("initrans 1\r\n   storage\r\n(initial 64K)"));
    // Only zero counts as not set; a negative number is written as it is.
    EXPECT_EQ(def(-5, 0, 0, 0, ""), Text("pctfree -5"));
}

TEST(dbcTypesTest, TableSpaceClearAndIsEmpty)
{
    TTableSpace t;
    EXPECT_TRUE(t.IsEmpty());
    t.Storage = Text("x");
    EXPECT_FALSE(t.IsEmpty());
    // A number is set next to the text, so Clear has to reset both kinds of field.
    t.MaxTrans = 3;
    t.Clear();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(t.MaxTrans, 0);
}

TEST(dbcTypesTest, TableSpaceAssignDiffsCompletesBothSides)
{
    TTableSpace a;
    TTableSpace b;
    a.PctFree = 10;
    b.PctFree = 20;
    // Both sides have their own value here, so neither is overwritten.
    a.AssignDiffs(b);
    EXPECT_EQ(a.PctFree, 10);
    EXPECT_EQ(b.PctFree, 20);

    TTableSpace c;
    TTableSpace d;
    c.PctFree = 10;
    c.Storage = Text("(initial 1M)");
    d.IniTrans = 4;
    d.Storage = Text("(next 1M)");
    // Works in both directions and changes its argument too: d takes the 10 that only c has, and c
    // takes the 4 that only d has. Storage is set on both and stays different, and what neither
    // side has remains 0.
    c.AssignDiffs(d);
    EXPECT_EQ(c.PctFree, 10);
    EXPECT_EQ(d.PctFree, 10);
    EXPECT_EQ(c.IniTrans, 4);
    EXPECT_EQ(d.IniTrans, 4);
    EXPECT_EQ(c.Storage, Text("(initial 1M)"));
    EXPECT_EQ(d.Storage, Text("(next 1M)"));
    EXPECT_EQ(c.PctUsed, 0);
    EXPECT_EQ(d.MaxTrans, 0);
}

TEST(dbcTypesTest, TypeDirectiveDef)
{
    // Each word brings its own trailing blank, so the result can be put directly before other
    // text. The order is fixed by Def, and flags that exclude each other are all written when set.
    const auto def = [](bool overriding, bool notInstantiable, bool notFinal, bool instantiable, bool final_) {
        TTypeDirective d;
        d.Overriding = overriding;
        d.NotInstantiable = notInstantiable;
        d.NotFinal = notFinal;
        d.Instantiable = instantiable;
        d.Final = final_;
        return d.Def();
    };
    EXPECT_EQ(def(false, false, false, false, false), QString());
    EXPECT_EQ(def(true, false, false, false, false), Text("OVERRIDING "));
    EXPECT_EQ(def(false, true, true, false, false), Text("NOT INSTANTIABLE NOT FINAL "));
    // Both directives stay separate words.
    EXPECT_EQ(def(false, false, true, true, false), Text("NOT FINAL INSTANTIABLE "));
    EXPECT_EQ(def(true, true, true, true, true), Text("OVERRIDING NOT INSTANTIABLE NOT FINAL INSTANTIABLE FINAL "));
    EXPECT_EQ(def(false, false, false, true, true), Text("INSTANTIABLE FINAL "));
}

TEST(dbcTypesTest, IndexOptionsDef)
{
    // Def writes into the string it is given instead of returning one, so the lambda wraps it for
    // the comparisons.
    const auto def = [](const TIndexOptions &o) {
        QString text;
        o.Def(text);
        return text;
    };
    TIndexOptions o;
    EXPECT_EQ(def(o), QString());
    o.FillFactor = 80;
    EXPECT_EQ(def(o), Text("(FILLFACTOR = 80)"));
    // Set after the fill factor, yet expected ahead of it: the order of the options comes from
    // Def, not from the order of the assignments.
    o.PadIndex = true;
    o.IgnoreDupKey = true;
    o.StatisticsNoRecompute = true;
    o.AllowRowLocks = true;
    o.AllowPageLocks = true;
    o.SortInTempDb = true;
    o.Online = true;
    o.MaxDop = 4;
    EXPECT_EQ(def(o), Text("(PAD_INDEX = ON, FILLFACTOR = 80, IGNORE_DUP_KEY = ON, STATISTICS_NORECOMPUTE = ON, "
                           "ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON, SORT_IN_TEMPDB = ON, ONLINE = ON, "
                           "MAXDOP = 4)"));
    o.Clear();
    EXPECT_EQ(def(o), QString());
    // With a single option left there must be no stray comma, and the brackets appear only because
    // something is set.
    o.Online = true;
    EXPECT_EQ(def(o), Text("(ONLINE = ON)"));
}

} // namespace
