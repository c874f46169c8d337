/*
 * Checks the reserved-word tables and the identifier quoting they drive, first against fixed
 * figures and then against a real engine. The first tests pin table sizes, codes and per-version
 * word sets, so an entry lost or added by accident changes a count. The parameterised test runs
 * one name through all the versions and compares the quoting decision with a string of digits. The
 * last fixture creates a database once for its tests and prepares statements with a word as column
 * name, which makes the engine the judge of the Firebird 3 list.
 */
#include "dbcIBParser.h"

#include "IBCConnection.h"
#include "IBCError.h"
#include "IBCQuery.h"
#include "TestFolders.h"
#include "TestText.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QSet>

#include <memory>

namespace {

using TestSupport::Text;

// The order matters: digit i in a QuoteCase string is the answer for kVersions[i]. Moving an entry
// shifts the meaning of every such string, and a tenth version needs a tenth digit in each, or the
// loop reads the closing NUL and expects "not quoted".
constexpr TIBSQLServerVersionType kVersions[] = {
    st_InterBase_4x, st_FireBird_1x, st_FireBird_15, st_FireBird_2x,
    st_InterBase_5x, st_InterBase_6x, st_InterBase_7x, st_Yaffil_1x, st_InterBase_75};

TEST(dbcIBParserTest, WordTableAsGiven)
{
    EXPECT_EQ(IBResWords.size(), 190u);
    QSet<int> codes;
    for (const TResWordSymb &e : IBResWords) {
        codes.insert(e.Code);
        // Codes start at 30, so the 1 that the lookup gives for an unknown word can't be mistaken
        // for a word's code.
        EXPECT_GE(e.Code, 30);
        EXPECT_LE(e.Code, 254);
    }
    // 190 entries give 185 distinct codes, so some entries share a code with another one. Counts
    // of codes and counts of words are therefore not interchangeable in these tests.
    EXPECT_EQ(codes.size(), 185);
    EXPECT_EQ(IBSymbolByResWord(Text("ACTION"), st_InterBase_75), 30);
    // Lower and mixed case find the same entry as upper case would, while a word outside the table
    // and a null string both give 1.
    EXPECT_EQ(IBSymbolByResWord(Text("character"), st_FireBird_2x), 53);
    EXPECT_EQ(IBSymbolByResWord(Text("Int"), st_FireBird_2x), 118);
    EXPECT_EQ(IBSymbolByResWord(Text("DESCENDING"), st_FireBird_2x), 79);
    EXPECT_EQ(IBSymbolByResWord(Text("CASE"), st_InterBase_75), 254);
    EXPECT_EQ(IBSymbolByResWord(Text("GOODS"), st_InterBase_75), 1);
    EXPECT_EQ(IBSymbolByResWord(QString(), st_FireBird_2x), 1);
    // Only ASCII letters are upper-cased: a dotless i is no I.
    EXPECT_EQ(IBSymbolByResWord(Text("actıon"), st_InterBase_75), 1);
}

TEST(dbcIBParserTest, KeyWordSetsLeaveOutTheWordsEachVersionDoesNotReserve)
{
    // notReserved counts codes, not words. freeWord is a table word that the version leaves
    // unreserved; InterBase 7.5 reserves them all, so it has 0 and a null pointer there.
    const struct {
        TIBSQLServerVersionType version;
        int notReserved;
        const char *reservedWord;
        const char *freeWord;
    } cases[] = {
        {st_InterBase_4x, 34, "ACTIVE", "ACTION"},    {st_InterBase_5x, 29, "ACTION", "COLUMN"},
        {st_InterBase_6x, 19, "COLUMN", "RECREATE"},  {st_FireBird_1x, 18, "RECREATE", "BIGINT"},
        {st_Yaffil_1x, 24, "CASE", "TYPE"},           {st_FireBird_15, 13, "BIGINT", "GLOBAL"},
        {st_InterBase_7x, 9, "BOOLEAN", "FETCH"},     {st_FireBird_2x, 15, "FETCH", "CACHE"},
        {st_InterBase_75, 0, "DESCRIPTOR", nullptr},
    };
    for (const auto &c : cases) {
        int free = 0;
        QSet<int> freeCodes;
        // The lookup gives 1 for a word the version doesn't reserve. Collecting codes in a set
        // counts entries with a shared code once. Code 44 is left out here and tested on the sets
        // themselves further down.
        for (const TResWordSymb &e : IBResWords)
            if (e.Code != 44 && IBSymbolByResWord(QLatin1String(e.Word), c.version) == 1)
                freeCodes.insert(e.Code);
        free = int(freeCodes.size());
        EXPECT_EQ(free, c.notReserved) << c.version;
        EXPECT_NE(IBSymbolByResWord(Text(c.reservedWord), c.version), 1) << c.version;
        if (c.freeWord) {
            EXPECT_EQ(IBSymbolByResWord(Text(c.freeWord), c.version), 1) << c.version;
        }
    }
    // The character-set introducer is in every set.
    for (const TSymSet *set : {&IB4x_KeyWord_Set, &IB5x_KeyWord_Set, &IB6x_KeyWord_Set, &IB7x_KeyWord_Set,
                               &FB1x_KeyWord_Set, &FB15_KeyWord_Set, &FB2x_KeyWord_Set, &Ya1x_KeyWord_Set})
        EXPECT_TRUE(set->contains(44));
    // 53 is the code that "character" gave above and 30 is that of ACTION, so the last two checks
    // show a type word inside the set and a non-type word outside it.
    EXPECT_EQ(TypeSySet.count(), 17);
    EXPECT_TRUE(TypeSySet.contains(53));
    EXPECT_TRUE(TypeSySet.contains(250));
    EXPECT_FALSE(TypeSySet.contains(30));
}

TEST(dbcIBParserTest, ExtraQuoteWordsPerVersion)
{
    const struct {
        TIBSQLServerVersionType version;
        int count;
    } cases[] = {
        {st_InterBase_4x, 35}, {st_InterBase_5x, 36}, {st_InterBase_6x, 44}, {st_InterBase_7x, 49},
        {st_FireBird_1x, 52},  {st_FireBird_15, 54},  {st_Yaffil_1x, 0},     {st_InterBase_75, 0},
    };
    for (const auto &c : cases) {
        const QStringList words = IBExtraQuoteWords(c.version);
        EXPECT_EQ(words.size(), c.count) << c.version;
        // A set drops repeats, so an equal size proves that the list has no word twice.
        EXPECT_EQ(QSet<QString>(words.cbegin(), words.cend()).size(), c.count) << c.version;
    }
    // The upgrade's version: its own 60 words and what Firebird 3 reserves.
    const QStringList fb2x = IBExtraQuoteWords(st_FireBird_2x);
    EXPECT_TRUE(fb2x.contains(Text("TRIM")));
    EXPECT_TRUE(fb2x.contains(Text("WAIT")));
    // The list of Firebird 3 words is applied under st_FireBird_2x, so quoting for that version
    // must cover all of them.
    for (const char *w : FB3_ReservedWords)
        EXPECT_TRUE(IdentDialect3(QLatin1String(w), st_FireBird_2x)) << w;
}

// Example: CASE has "001100111", which sets positions 2, 3, 6, 7 and 8. It is quoted for Firebird
// 1.5 and 2.x, InterBase 7.x, Yaffil and InterBase 7.5, and left bare for the other four.
struct QuoteCase {
    const char *name;
    // Expected per version, in the order of kVersions: 4x, FB1x, FB15, FB2x,
    // 5x, 6x, 7x, Yaffil, 7.5.
    const char *quoted;
};

class IdentDialect3Test : public ::testing::TestWithParam<QuoteCase>
{
};

TEST_P(IdentDialect3Test, QuotesPerVersion)
{
    const QuoteCase &c = GetParam();
    for (size_t i = 0; i < std::size(kVersions); ++i)
        EXPECT_EQ(IdentDialect3(Text(c.name), kVersions[i]), c.quoted[i] == '1')
            << c.name << " version " << kVersions[i];
}

// Rows of nine ones are names that need quotes by their spelling (lower case, space, hyphen,
// quote, non-ASCII letter, leading digit or underscore) or are reserved everywhere, like USER.
// Digits, $ and _ after the first letter need none, nor does an empty name. Mixed rows depend on
// the version's word lists.
INSTANTIATE_TEST_SUITE_P(
    Names, IdentDialect3Test,
    ::testing::Values(QuoteCase{"NAME", "000000000"}, QuoteCase{"Name", "111111111"},
                      QuoteCase{"", "000000000"}, QuoteCase{"MY-COL", "111111111"},
                      QuoteCase{"USER", "111111111"}, QuoteCase{"CASE", "001100111"},
                      QuoteCase{"TYPE", "011001101"}, QuoteCase{"A B", "111111111"},
                      QuoteCase{"\"A\"", "111111111"}, QuoteCase{"名称", "111111111"},
                      QuoteCase{"ÄB", "111111111"}, QuoteCase{"AÄ", "111111111"},
                      QuoteCase{"_A", "111111111"}, QuoteCase{"1A", "111111111"},
                      QuoteCase{"A$1_", "000000000"}, QuoteCase{"GOODS_ID", "000000000"},
                      QuoteCase{"YEAR", "011101111"}, QuoteCase{"WEEKDAY", "011001100"},
                      QuoteCase{"RESTRICT", "011011100"}, QuoteCase{"TRIM", "000100000"},
                      QuoteCase{"RETURN", "000100000"}, QuoteCase{"OFFSET", "000100000"},
                      QuoteCase{"SCROLL", "000100000"}, QuoteCase{"UNKNOWN", "000100100"},
                      QuoteCase{"SUBSTRING", "010000000"}, QuoteCase{"ACTION", "011011111"}));

// Asks the embedded Firebird engine which words it refuses as unquoted
// column names, on a database made for the test.
class FirebirdWordProbe : public ::testing::Test
{
protected:
    // Runs once for the whole suite, because creating a database for each probe test would be
    // slow. The two pointers are static for that reason and are freed by hand.
    static void SetUpTestSuite()
    {
        dir = new TestSupport::TempDir(QStringLiteral("dbc-words"));
        connection = new TIBCConnection;
        connection->SetDatabase(QDir(dir->path()).filePath(QStringLiteral("words.fdb")));
        connection->SetUsername(QStringLiteral("SYSDBA"));
        connection->CreateDatabase(4096, QStringLiteral("UTF8"));
    }
    static void TearDownTestSuite()
    {
        // The order is fixed: dropping needs the live connection, and the directory can go after
        // the database file in it is released.
        connection->DropDatabase();
        delete connection;
        delete dir;
    }

    // True when the engine refuses the column definition as a statement;
    // a failure of another kind fails the test.
    static bool Refused(const QString &column)
    {
        // The statement is prepared but not executed, so no table comes into being and the same
        // table name serves for all the words.
        TIBCQuery query(*connection);
        query.SetParamCheck(false);
        query.SetSQL(QStringLiteral("CREATE TABLE WORD_PROBE (%1 INTEGER)").arg(column));
        try {
            query.Prepare();
        } catch (const EIBCError &e) {
            // -104 is the engine's SQL code for a syntax error. Another code would mean that
            // something other than the word was refused, so it is recorded as a failure with the
            // column named.
            EXPECT_EQ(e.SqlCode(), -104) << column.toStdString() << ": " << e.what();
            return true;
        }
        return false;
    }

    static inline TestSupport::TempDir *dir = nullptr;
    static inline TIBCConnection *connection = nullptr;
};

TEST_F(FirebirdWordProbe, EveryFirebird3WordIsRefusedUnquotedAndAcceptedQuoted)
{
    QStringList quotedColumns;
    for (const char *w : FB3_ReservedWords) {
        const QString word = QLatin1String(w);
        EXPECT_TRUE(Refused(word)) << w;
        // The quoted form must pass, which shows that the bare word was refused for being reserved
        // and not for some other fault in the statement.
        EXPECT_FALSE(Refused(u'"' + word + u'"')) << w;
        quotedColumns << QStringLiteral("\"%1\" INTEGER").arg(word);
    }
    // All of them at once, for real: one table with every word as a column.
    connection->ExecSQL(QStringLiteral("CREATE TABLE ALL_WORDS (%1)").arg(quotedColumns.join(u',')));
    TIBCQuery query(*connection);
    query.SetSQL(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'ALL_WORDS'"));
    query.Open();
    // The catalogue holds one row per column, so the count equals the list's size if the engine
    // took all the names as distinct columns.
    EXPECT_EQ(query.Field(0).AsInteger(), int(FB3_ReservedWords.size()));
}

TEST_F(FirebirdWordProbe, TheListHoldsExactlyTheCandidatesTheEngineRefuses)
{
    // Every word any version knows, and keywords Firebird 3 takes without
    // reserving them.
    QSet<QString> candidates;
    for (const TResWordSymb &e : IBResWords)
        if (e.Code != 44)
            candidates.insert(QLatin1String(e.Word));
    for (TIBSQLServerVersionType v : kVersions)
        for (const QString &w : IBExtraQuoteWords(v))
            candidates.insert(w);
    // These extend the search beyond the parser's own tables. A word here that the engine refuses
    // and the list lacks shows up in refusedUnlisted.
    for (const char *w :
         {"ABS", "ALWAYS", "BLOCK", "BODY", "CALLER", "COMMITTED", "CONTINUE", "DATA", "DDL", "DECODE",
          "DENSE_RANK", "ENGINE", "FIRSTNAME", "IDENTITY", "LAST", "LIMBO", "LINGER", "LIST", "LOCK",
          "MAPPING", "MATCHED", "MATCHING", "NAME", "NEXT", "NULLS", "OS_NAME", "OVERLAY", "PACKAGE",
          "PARTITION", "PLUGIN", "PRIOR", "PRIVILEGE", "RANK", "RESTART", "RETURNING", "ROW_NUMBER",
          "SECURITY", "SEQUENCE", "SESSION", "SOURCE", "SPACE", "SQL", "SYSTEM", "TAGS", "TRUSTED",
          "TWO_PHASE", "USAGE", "UUID_TO_CHAR", "WEEK", "WORK"})
        candidates.insert(QLatin1String(w));
    const QSet<QString> listed = [] {
        QSet<QString> s;
        for (const char *w : FB3_ReservedWords)
            s.insert(QLatin1String(w));
        return s;
    }();

    QStringList refusedUnlisted;
    QStringList listedAccepted;
    // Compares both ways: a refused word missing from the list would go out unquoted and break a
    // script, while a listed word the engine accepts would be quoted without need.
    for (const QString &word : candidates) {
        const bool refused = Refused(word);
        if (refused && !listed.contains(word))
            refusedUnlisted << word;
        if (!refused && listed.contains(word))
            listedAccepted << word;
    }
    // A QSet has no fixed order, so sorting keeps the failure text the same from run to run.
    refusedUnlisted.sort();
    listedAccepted.sort();
    EXPECT_TRUE(refusedUnlisted.isEmpty()) << "refused, not listed: " << refusedUnlisted.join(u' ').toStdString();
    EXPECT_TRUE(listedAccepted.isEmpty()) << "listed, accepted: " << listedAccepted.join(u' ').toStdString();
}

} // namespace
