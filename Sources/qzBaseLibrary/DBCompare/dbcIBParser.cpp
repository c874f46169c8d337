/*
 * Turns InterBase, Firebird and Yaffil scripts into the objects of one comparison side, and
 * decides per server version which words are reserved and which names need quotes. One word table
 * feeds the version sets, the lexer's word lookup and the quoting test. ParseText works one symbol
 * ahead: it picks a branch by a statement's first word, and the branch builds an object, reports
 * the statement and hands the object to the side, which may refuse it. Routine, trigger and view
 * bodies stay plain text. Link_Depend resolves names between objects, so it has to run after the
 * script has been read.
 */
#include "dbcIBParser.h"

#include <QtCore/QHash>
#include <QtCore/QScopeGuard>
#include <QtCore/QSet>

#include "dbcCompObj.h"
#include "dbcComp_Ctr.h"
#include "dbcComp_Dmn.h"
#include "dbcComp_Exc.h"
#include "dbcComp_Fnc.h"
#include "dbcComp_Gnr.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Rol.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCustomSQLExec.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

using Words = std::span<const std::string_view>;

// Words that share a code are synonyms: DEC and DECIMAL are both 75, INT and INTEGER both 118, so
// reserving or freeing one spelling does the same to the other. Codes start at 30 because lower
// ones belong to the general symbols, and IsNameSy relies on that border. The row "_<charset>"
// cannot match a written word; DoGetSy sets its code 44 itself. The array size must follow the
// number of rows, and the ib constants further down repeat some of these codes.
constexpr std::array<TResWordSymb, 190> kIBResWords{{
    {"ACTION", 30}, {"ACTIVE", 31}, {"ADD", 32}, {"ADMIN", 33}, {"AFTER", 34}, {"ALL", 35},
    {"ALTER", 36}, {"AND", 37}, {"ANY", 38}, {"AS", 39}, {"ASC", 40}, {"ASCENDING", 40},
    {"AT", 41}, {"AUTO", 42}, {"AVG", 43}, {"_<charset>", 44}, {"BEFORE", 45}, {"BEGIN", 46},
    {"BETWEEN", 47}, {"BLOB", 48}, {"BY", 49}, {"CACHE", 50}, {"CASCADE", 51}, {"CAST", 52},
    {"CHAR", 53}, {"CHARACTER", 53}, {"CHECK", 54}, {"CHECK_POINT_LENGTH", 55}, {"COLLATE", 56},
    {"COLUMN", 57}, {"COMMIT", 58}, {"COMPUTED", 59}, {"CONDITIONAL", 60}, {"CONSTRAINT", 61},
    {"CONTAINING", 62}, {"COUNT", 63}, {"CREATE", 64}, {"CSTRING", 65}, {"CURRENT", 66},
    {"CURRENT_DATE", 67}, {"CURRENT_TIME", 68}, {"CURRENT_TIMESTAMP", 69}, {"CURSOR", 70},
    {"DATABASE", 71}, {"DATE", 72}, {"DEC", 75}, {"DECIMAL", 75}, {"DECLARE", 76}, {"DEFAULT", 77},
    {"DELETE", 78}, {"DESC", 79}, {"DESCENDING", 79}, {"DISTINCT", 80}, {"DO", 81}, {"DOMAIN", 82},
    {"DOUBLE", 83}, {"DROP", 84}, {"ELSE", 85}, {"END", 86}, {"ENTRY_POINT", 87}, {"ESCAPE", 88},
    {"EXCEPTION", 89}, {"EXECUTE", 90}, {"EXISTS", 91}, {"EXIT", 92}, {"EXTERNAL", 93},
    {"EXTRACT", 94}, {"FILE", 95}, {"FILTER", 96}, {"FLOAT", 97}, {"FOR", 98}, {"FOREIGN", 99},
    {"FREE_IT", 100}, {"FROM", 101}, {"FULL", 102}, {"FUNCTION", 103}, {"GDSCODE", 104},
    {"GEN_ID", 105}, {"GENERATOR", 106}, {"GRANT", 107}, {"GROUP", 108}, {"HAVING", 109},
    {"IF", 111}, {"IN", 112}, {"INACTIVE", 113}, {"INDEX", 114}, {"INNER", 115}, {"INSERT", 117},
    {"INT", 118}, {"INTEGER", 118}, {"INTO", 119}, {"IS", 120}, {"JOIN", 122}, {"KEY", 123},
    {"LEFT", 124}, {"LIKE", 127}, {"MAX", 132}, {"MERGE", 134}, {"MIN", 136}, {"MODULE_NAME", 138},
    {"NAMES", 140}, {"NATIONAL", 141}, {"NATURAL", 142}, {"NO", 143}, {"NOT", 144}, {"NULL", 145},
    {"NUMERIC", 147}, {"OF", 148}, {"ON", 149}, {"OPTION", 151}, {"OR", 152}, {"ORDER", 153},
    {"OUTER", 154}, {"PAGE_SIZE", 158}, {"PARAMETER", 160}, {"PASSWORD", 161}, {"PLAN", 162},
    {"POSITION", 163}, {"POST_EVENT", 164}, {"PRECISION", 165}, {"PRIMARY", 166},
    {"PRIVILEGES", 167}, {"PROCEDURE", 168}, {"RDB$DB_KEY", 171}, {"REAL", 173},
    {"REFERENCES", 175}, {"RETURNING_VALUES", 180}, {"RETURNS", 181}, {"REVOKE", 182},
    {"RIGHT", 183}, {"ROLE", 184}, {"SELECT", 189}, {"SET", 190}, {"SINGULAR", 193}, {"SIZE", 194},
    {"SMALLINT", 195}, {"SOME", 197}, {"SORT", 198}, {"SQLCODE", 199}, {"STARTING", 201},
    {"STARTS", 202}, {"STATISTICS", 203}, {"SUB_TYPE", 204}, {"SUM", 205}, {"SUSPEND", 206},
    {"TABLE", 207}, {"THEN", 208}, {"TIME", 209}, {"TIMESTAMP", 210}, {"TO", 211},
    {"TRIGGER", 213}, {"TYPE", 214}, {"UNION", 215}, {"UNIQUE", 216}, {"UPDATE", 217},
    {"UPPER", 218}, {"USER", 219}, {"VALUE", 220}, {"VALUES", 221}, {"VARCHAR", 222},
    {"VARIABLE", 223}, {"VARYING", 224}, {"VIEW", 225}, {"NCHAR", 226}, {"WHEN", 228},
    {"WHERE", 229}, {"WHILE", 230}, {"WITH", 231}, {"WORK", 232}, {"YEAR", 234}, {"YEARDAY", 235},
    {"RECREATE", 236}, {"BIGINT", 237}, {"SAVEPOINT", 238}, {"GLOBAL", 239}, {"PERCENT", 240},
    {"PRESERVE", 241}, {"ROWS", 242}, {"TEMPORARY", 243}, {"TIES", 244}, {"FETCH", 245},
    {"USING", 246}, {"CLOSE", 247}, {"CROSS", 248}, {"OPEN", 249}, {"BOOLEAN", 250},
    {"DESCRIBE", 251}, {"DESCRIPTOR", 252}, {"RELEASE", 253}, {"CASE", 254}
}};

// Compares each word of the list with the rows of the table while the program is built, so a
// misspelt word stops the build. The work is the product of both sizes: the 34 words of kNot4x
// cost up to 34 * 190 = 6460 comparisons. An empty list passes.
constexpr bool AllInTable(Words words)
{
    return std::all_of(words.begin(), words.end(), [](std::string_view w) {
        return std::any_of(kIBResWords.begin(), kIBResWords.end(),
                           [w](const TResWordSymb &e) { return w == e.Word; });
    });
}

// Every code of the table except those of the words given.
constexpr TSymSet AllCodesBut(Words notReserved)
{
    TSymSet set;
    // The set starts full and words are taken out afterwards, so a word newly added to the table
    // is reserved in every version until the lists of the versions that lack it name it.
    for (const TResWordSymb &e : kIBResWords)
        set.include(e.Code);
    // Removal goes by code, not by spelling: a list that named DEC would also free DECIMAL, since
    // both carry 75. The spelling must match the table's upper case exactly.
    for (std::string_view w : notReserved)
        for (const TResWordSymb &e : kIBResWords)
            if (w == e.Word)
                set.exclude(e.Code);
    return set;
}

// The counterpart of AllCodesBut: starts empty and gathers codes. A word that is not in the table
// adds nothing and raises no error here, which is why the list given to it is also checked by a
// static assertion.
constexpr TSymSet CodesOf(Words words)
{
    TSymSet set;
    for (std::string_view w : words)
        for (const TResWordSymb &e : kIBResWords)
            if (w == e.Word)
                set.include(e.Code);
    return set;
}

// The words each version does not reserve.
constexpr std::string_view kNot4x[] = {
    "ACTION", "ADMIN", "CASCADE", "COLUMN", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
    "EXTRACT", "FREE_IT", "ROLE", "TIME", "TIMESTAMP", "TYPE", "YEAR", "YEARDAY", "RECREATE",
    "BIGINT", "SAVEPOINT", "GLOBAL", "PERCENT", "PRESERVE", "ROWS", "TEMPORARY", "TIES", "FETCH",
    "USING", "CLOSE", "CROSS", "OPEN", "BOOLEAN", "DESCRIBE", "DESCRIPTOR", "RELEASE", "CASE"};
// Read against kNot4x, the words gone from this list are the ones this version starts to reserve:
// ACTION, ADMIN, CASCADE, FREE_IT and ROLE.
constexpr std::string_view kNot5x[] = {
    "COLUMN", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "EXTRACT", "TIME", "TIMESTAMP",
    "TYPE", "YEAR", "YEARDAY", "RECREATE", "BIGINT", "SAVEPOINT", "GLOBAL", "PERCENT", "PRESERVE",
    "ROWS", "TEMPORARY", "TIES", "FETCH", "USING", "CLOSE", "CROSS", "OPEN", "BOOLEAN", "DESCRIBE",
    "DESCRIPTOR", "RELEASE", "CASE"};
// Ten words fewer than kNot5x: COLUMN, the three CURRENT_ words, EXTRACT, TIME, TIMESTAMP, TYPE,
// YEAR and YEARDAY are reserved from here on.
constexpr std::string_view kNot6x[] = {
    "RECREATE", "BIGINT", "SAVEPOINT", "GLOBAL", "PERCENT", "PRESERVE", "ROWS", "TEMPORARY", "TIES",
    "FETCH", "USING", "CLOSE", "CROSS", "OPEN", "BOOLEAN", "DESCRIBE", "DESCRIPTOR", "RELEASE", "CASE"};
// The InterBase 6 list without RECREATE, which this version reserves.
constexpr std::string_view kNotFB1x[] = {
    "BIGINT", "SAVEPOINT", "GLOBAL", "PERCENT", "PRESERVE", "ROWS", "TEMPORARY", "TIES", "FETCH",
    "USING", "CLOSE", "CROSS", "OPEN", "BOOLEAN", "DESCRIBE", "DESCRIPTOR", "RELEASE", "CASE"};
// Close to the InterBase 5 list, but TIME, TIMESTAMP, YEAR, YEARDAY and CASE are missing and
// therefore reserved. BIGINT stays free, so it reaches ParseDataType as an identifier and is
// turned into a type there.
constexpr std::string_view kNotYa1x[] = {
    "COLUMN", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "EXTRACT", "TYPE", "RECREATE",
    "BIGINT", "SAVEPOINT", "GLOBAL", "PERCENT", "PRESERVE", "ROWS", "TEMPORARY", "TIES", "FETCH",
    "USING", "CLOSE", "CROSS", "OPEN", "BOOLEAN", "DESCRIBE", "DESCRIPTOR", "RELEASE"};
// Compared with kNotFB1x this version also reserves BIGINT, SAVEPOINT, ROWS, RELEASE and CASE.
constexpr std::string_view kNotFB15[] = {
    "GLOBAL", "PERCENT", "PRESERVE", "TEMPORARY", "TIES", "FETCH", "USING", "CLOSE", "CROSS", "OPEN",
    "BOOLEAN", "DESCRIBE", "DESCRIPTOR"};
// BIGINT is free here while BOOLEAN is reserved. A BIGINT column is still read as that type,
// because ParseDataType falls back on the raw code of the word.
constexpr std::string_view kNot7x[] = {
    "RECREATE", "BIGINT", "FETCH", "USING", "CLOSE", "CROSS", "OPEN", "DESCRIBE", "DESCRIPTOR"};
// Not a shortened copy of the Firebird 1.5 list: ACTION, CACHE, CASCADE, CHECK_POINT_LENGTH,
// FREE_IT, ROLE and TYPE are reserved in that version and free again in this one.
constexpr std::string_view kNotFB2x[] = {
    "ACTION", "CACHE", "CASCADE", "CHECK_POINT_LENGTH", "FREE_IT", "ROLE", "TYPE", "GLOBAL", "PERCENT",
    "PRESERVE", "TEMPORARY", "TIES", "BOOLEAN", "DESCRIBE", "DESCRIPTOR"};
// Becomes TypeSySet, by which ParseDataType recognises a type word that the version does not
// reserve. CHARACTER, DEC and INT need no row of their own, since they share the codes of CHAR,
// DECIMAL and INTEGER.
constexpr std::string_view kTypeWords[] = {
    "BLOB", "CHAR", "CSTRING", "DATE", "DECIMAL", "DOUBLE", "FLOAT", "INTEGER", "NUMERIC", "REAL",
    "SMALLINT", "TIME", "TIMESTAMP", "VARCHAR", "NCHAR", "BIGINT", "BOOLEAN"};

// A word missing from the table would silently reserve nothing: the build
// refuses it. One assertion per list, so that each stays within the
// compilers' limits on the steps of one constant evaluation.
static_assert(AllInTable(kNot4x));
static_assert(AllInTable(kNot5x));
static_assert(AllInTable(kNot6x));
static_assert(AllInTable(kNotFB1x));
static_assert(AllInTable(kNotYa1x));
static_assert(AllInTable(kNotFB15));
static_assert(AllInTable(kNot7x));
static_assert(AllInTable(kNotFB2x));
static_assert(AllInTable(kTypeWords));

// Words beyond the table that a version also needs quoted: names the
// engine of that version takes as keywords in some statement.
constexpr std::string_view kExtra4x[] = {
    "BASE_NAME", "DEBUG", "INPUT_TYPE", "ISOLATION", "LENGTH", "LEVEL", "LOG_BUFFER_SIZE", "LOGFILE",
    "LONG", "MANUAL", "MAXIMUM_SEGMENT", "MESSAGE", "NUM_LOG_BUFFERS", "ONLY", "OUTPUT_TYPE",
    "OVERFLOW", "PAGE", "PAGES", "PROTECTED", "RAW_PARTITIONS", "READ", "RECORD_VERSION", "RESERV",
    "RESERVING", "RETAIN", "ROLLBACK", "SCHEMA", "SHADOW", "SHARED", "SNAPSHOT", "STABILITY",
    "STARTS", "TRANSACTION", "WAIT", "WRITE"};
constexpr std::string_view kExtra5x[] = {"RESTRICT"};
constexpr std::string_view kExtra6x[] = {"DAY", "HOUR", "MINUTE", "MONTH", "SECOND", "WEEKDAY", "YEAR", "YEARDAY"};
constexpr std::string_view kExtra7x[] = {"COALESCE", "FALSE", "NULLIF", "TRUE", "UNKNOWN"};
constexpr std::string_view kExtraFB1x[] = {
    "BREAK", "CURRENT_ROLE", "CURRENT_USER", "DESCRIPTOR", "FIRST", "RECREATE", "SKIP", "SUBSTRING"};
// BIGINT, CASE, RECREATE, RELEASE and SAVEPOINT are reserved by code in this version already. Here
// they add nothing to the quoting test, but they do appear in the answer of IBExtraQuoteWords.
constexpr std::string_view kExtraFB15[] = {
    "BIGINT", "CASE", "CURRENT_CONNECTION", "CURRENT_ROLE", "CURRENT_TRANSACTION", "CURRENT_USER",
    "RECREATE", "RELEASE", "ROW_COUNT", "SAVEPOINT"};
constexpr std::string_view kExtraFB2x[] = {
    "BIGINT", "BIT_LENGTH", "BOTH", "CASE", "CHAR_LENGTH", "CHARACTER_LENGTH", "CLOSE", "CROSS",
    "CURRENT_CONNECTION", "CURRENT_ROLE", "CURRENT_TRANSACTION", "CURRENT_USER", "DAY", "DEBUG",
    "FETCH", "HOUR", "INPUT_TYPE", "ISOLATION", "LEADING", "LENGTH", "LEVEL", "LONG", "LOWER",
    "MANUAL", "MESSAGE", "MINUTE", "MONTH", "OCTET_LENGTH", "ONLY", "OPEN", "OUTPUT_TYPE",
    "OVERFLOW", "PAGE", "PAGES", "PROTECTED", "READ", "RECORD_VERSION", "RECREATE", "RELEASE",
    "RESERV", "RESERVING", "RETAIN", "ROLLBACK", "SCHEMA", "SECOND", "SHADOW", "SHARED", "SNAPSHOT",
    "STABILITY", "STARTS", "TRANSACTION", "WAIT", "WRITE", "YEAR", "ROW_COUNT", "ROWS", "SAVEPOINT",
    "TRAILING", "TRIM", "USING"};

// Firebird 3.0 refuses each of these as an unquoted column name (the
// probe among the tests asks the engine). Words the table and the lists
// above already quote for st_FireBird_2x are among them too, so the list
// reads as the engine's whole.
constexpr const char *kFB3ReservedWords[] = {
    "ADD", "ADMIN", "ALL", "ALTER", "AND", "ANY", "AS", "AT", "AVG", "BEGIN", "BETWEEN", "BIGINT",
    "BIT_LENGTH", "BLOB", "BOOLEAN", "BOTH", "BY", "CASE", "CAST", "CHAR", "CHAR_LENGTH",
    "CHARACTER", "CHARACTER_LENGTH", "CHECK", "CLOSE", "COLLATE", "COLUMN", "COMMIT", "CONNECT",
    "CONSTRAINT", "CORR", "COUNT", "COVAR_POP", "COVAR_SAMP", "CREATE", "CROSS", "CURRENT",
    "CURRENT_CONNECTION", "CURRENT_DATE", "CURRENT_ROLE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
    "CURRENT_TRANSACTION", "CURRENT_USER", "CURSOR", "DATE", "DAY", "DEC", "DECIMAL", "DECLARE",
    "DEFAULT", "DELETE", "DELETING", "DETERMINISTIC", "DISCONNECT", "DISTINCT", "DOUBLE", "DROP",
    "ELSE", "END", "ESCAPE", "EXECUTE", "EXISTS", "EXTERNAL", "EXTRACT", "FALSE", "FETCH",
    "FILTER", "FLOAT", "FOR", "FOREIGN", "FROM", "FULL", "FUNCTION", "GDSCODE", "GLOBAL", "GRANT",
    "GROUP", "HAVING", "HOUR", "IN", "INDEX", "INNER", "INSENSITIVE", "INSERT", "INSERTING", "INT",
    "INTEGER", "INTO", "IS", "JOIN", "LEADING", "LEFT", "LIKE", "LONG", "LOWER", "MAX", "MERGE",
    "MIN", "MINUTE", "MONTH", "NATIONAL", "NATURAL", "NCHAR", "NO", "NOT", "NULL", "NUMERIC",
    "OCTET_LENGTH", "OF", "OFFSET", "ON", "ONLY", "OPEN", "OR", "ORDER", "OUTER", "OVER",
    "PARAMETER", "PLAN", "POSITION", "POST_EVENT", "PRECISION", "PRIMARY", "PROCEDURE",
    "RDB$DB_KEY", "RDB$RECORD_VERSION", "REAL", "RECORD_VERSION", "RECREATE", "RECURSIVE",
    "REFERENCES", "REGR_AVGX", "REGR_AVGY", "REGR_COUNT", "REGR_INTERCEPT", "REGR_R2",
    "REGR_SLOPE", "REGR_SXX", "REGR_SXY", "REGR_SYY", "RELEASE", "RETURN", "RETURNING_VALUES",
    "RETURNS", "REVOKE", "RIGHT", "ROLLBACK", "ROW", "ROW_COUNT", "ROWS", "SAVEPOINT", "SCROLL",
    "SECOND", "SELECT", "SENSITIVE", "SET", "SIMILAR", "SMALLINT", "SOME", "SQLCODE", "SQLSTATE",
    "START", "STDDEV_POP", "STDDEV_SAMP", "SUM", "TABLE", "THEN", "TIME", "TIMESTAMP", "TO",
    "TRAILING", "TRIGGER", "TRIM", "TRUE", "UNION", "UNIQUE", "UNKNOWN", "UPDATE", "UPDATING",
    "UPPER", "USER", "USING", "VALUE", "VALUES", "VAR_POP", "VAR_SAMP", "VARCHAR", "VARIABLE",
    "VARYING", "VIEW", "WHEN", "WHERE", "WHILE", "WITH", "YEAR"
};

QString Upper(const QString &word)
{
    // ASCII only: a word of the table is ASCII, and Unicode upper-casing
    // would turn a national letter into one ("ı" into "I").
    QString result = word;
    for (QChar &c : result)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - ('a' - 'A'));
    return result;
}

// Maps the upper-case spelling to its code. It is built on the first call and then shared, and a
// key is found only in upper case, so callers pass the word through Upper first.
const QHash<QString, int> &WordCodes()
{
    static const QHash<QString, int> codes = [] {
        QHash<QString, int> h;
        for (const TResWordSymb &e : kIBResWords)
            if (!h.contains(QLatin1String(e.Word)))
                h.insert(QLatin1String(e.Word), e.Code);
        return h;
    }();
    return codes;
}

// Null stands for a version without a set of its own, and IBSymbolByResWord takes null to mean
// that the whole table is reserved. FindResWord uses st_InterBase_75 for exactly that, to learn a
// word's code whatever the script's version. A version added without a case here gets the same
// treatment.
const TSymSet *KeyWordSet(TIBSQLServerVersionType version)
{
    switch (version) {
    case st_InterBase_4x: return &IB4x_KeyWord_Set;
    case st_InterBase_5x: return &IB5x_KeyWord_Set;
    case st_InterBase_6x: return &IB6x_KeyWord_Set;
    case st_FireBird_1x: return &FB1x_KeyWord_Set;
    case st_Yaffil_1x: return &Ya1x_KeyWord_Set;
    case st_FireBird_15: return &FB15_KeyWord_Set;
    case st_InterBase_7x: return &IB7x_KeyWord_Set;
    case st_FireBird_2x: return &FB2x_KeyWord_Set;
    case st_InterBase_75: break;
    }
    return nullptr;
}

// The InterBase lists build on each other: 7.x collects the words of 4.x, 5.x and 6.x and adds its
// own. Firebird 1.x and 1.5 start from the InterBase 6 sum, while Firebird 2 has one
// self-contained list. Yaffil and InterBase 7.5 get an empty answer, which leaves their quoting to
// the word table.
QStringList ExtraWords(TIBSQLServerVersionType version)
{
    QStringList words;
    const auto add = [&words](Words list) {
        for (std::string_view w : list)
            words << QString::fromLatin1(w.data(), qsizetype(w.size()));
    };
    switch (version) {
    case st_InterBase_4x: add(kExtra4x); break;
    case st_InterBase_5x: add(kExtra4x); add(kExtra5x); break;
    case st_InterBase_6x: add(kExtra4x); add(kExtra5x); add(kExtra6x); break;
    case st_InterBase_7x: add(kExtra4x); add(kExtra5x); add(kExtra6x); add(kExtra7x); break;
    case st_FireBird_1x: add(kExtra4x); add(kExtra5x); add(kExtra6x); add(kExtraFB1x); break;
    case st_FireBird_15: add(kExtra4x); add(kExtra5x); add(kExtra6x); add(kExtraFB15); break;
    case st_FireBird_2x: add(kExtraFB2x); break;
    case st_Yaffil_1x:
    case st_InterBase_75: break;
    }
    return words;
}

const QSet<QString> &QuoteWords(TIBSQLServerVersionType version)
{
    // One set per version, made on first use; the upgrade's version also
    // takes what Firebird 3 reserves.
    static const std::array<QSet<QString>, st_InterBase_75 + 1> sets = [] {
        // Indexed by the numeric value of the version, so it needs st_InterBase_75 to remain the
        // highest enumerator and the numbering to start at zero. A version added after it would
        // index past the end.
        std::array<QSet<QString>, st_InterBase_75 + 1> s;
        for (int v = 0; v <= st_InterBase_75; ++v) {
            const QStringList words = ExtraWords(TIBSQLServerVersionType(v));
            s[size_t(v)] = QSet<QString>(words.cbegin(), words.cend());
        }
        for (const char *w : kFB3ReservedWords)
            s[st_FireBird_2x].insert(QLatin1String(w));
        return s;
    }();
    return sets[size_t(version)];
}

bool IsUpperLetter(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

// The characters an unquoted name may hold after its first letter. Lower-case letters are left out
// on purpose: the server folds an unquoted name to upper case, so a stored name with a small
// letter can be written only in quotes.
bool IsPlainNameChar(QChar c)
{
    return IsUpperLetter(c) || (c >= u'0' && c <= u'9') || c == u'$' || c == u'_';
}

} // namespace

// The spans point at arrays of static storage in this file, so they stay valid for the whole run
// and copy nothing.
const std::span<const TResWordSymb> IBResWords(kIBResWords);
const std::span<const char *const> FB3_ReservedWords(kFB3ReservedWords);

const TSymSet IB4x_KeyWord_Set = AllCodesBut(kNot4x);
const TSymSet IB5x_KeyWord_Set = AllCodesBut(kNot5x);
const TSymSet IB6x_KeyWord_Set = AllCodesBut(kNot6x);
const TSymSet IB7x_KeyWord_Set = AllCodesBut(kNot7x);
const TSymSet FB1x_KeyWord_Set = AllCodesBut(kNotFB1x);
const TSymSet FB15_KeyWord_Set = AllCodesBut(kNotFB15);
const TSymSet FB2x_KeyWord_Set = AllCodesBut(kNotFB2x);
const TSymSet Ya1x_KeyWord_Set = AllCodesBut(kNotYa1x);
const TSymSet TypeSySet = CodesOf(kTypeWords);

// Answers the word's code, or 1 for a plain identifier, the value that FindResWord compares with
// sy_Ident. The case of the word does not matter. "rows" gives 242 for Firebird 2, where ROWS is
// reserved, but 1 for Firebird 1.x, whose list frees it, and 242 again for InterBase 7.5, which
// has no set.
int IBSymbolByResWord(const QString &Word, TIBSQLServerVersionType Version)
{
    const auto it = WordCodes().constFind(Upper(Word));
    if (it == WordCodes().cend())
        return 1;
    const TSymSet *reserved = KeyWordSet(Version);
    return !reserved || reserved->contains(*it) ? *it : 1;
}

QStringList IBExtraQuoteWords(TIBSQLServerVersionType Version)
{
    QStringList words = ExtraWords(Version);
    // The Firebird 3 words follow the version's own, and the test keeps a word that stands in both
    // lists, such as TRIM, from appearing twice. QuoteWords makes the same union as a set for
    // lookups.
    if (Version == st_FireBird_2x)
        for (const char *w : kFB3ReservedWords)
            if (!words.contains(QLatin1String(w)))
                words << QLatin1String(w);
    return words;
}

// True when the name has to be quoted in dialect 3. The tests run from cheap to dear: "Orders"
// fails on its second character, "_X" on its first, DATE on the word table and, for Firebird 2,
// OFFSET on the extra words. An empty name answers false, so QuoteIdent does not produce a bare
// pair of quotes.
bool IdentDialect3(const QString &Name, TIBSQLServerVersionType Version)
{
    if (Name.isEmpty())
        return false;
    if (!IsUpperLetter(Name.front()))
        return true;
    for (qsizetype i = 1; i < Name.size(); ++i)
        if (!IsPlainNameChar(Name.at(i)))
            return true;
    if (IBSymbolByResWord(Name, Version) != 1)
        return true;
    // The name is compared as it stands. The loop above has already ruled out lower-case letters,
    // so no upper-casing is needed to match the set.
    return QuoteWords(Version).contains(Name);
}

// --- TIbParser ------------------------------------------------------------------

namespace {

// Codes of the word table the grammar asks for by name.
enum : int {
    // These numbers repeat rows of kIBResWords by hand, so a code changed there must be changed
    // here too: ibROWS is 242 because the ROWS row says so. ibASC and ibDESC also stand for
    // ASCENDING and DESCENDING, which share the codes.
    ibACTIVE = 31, ibADD = 32, ibAFTER = 34, ibALL = 35, ibALTER = 36, ibAS = 39, ibASC = 40,
    ibBEFORE = 45, ibBLOB = 48, ibBY = 49, ibCASCADE = 51, ibCHAR = 53, ibCHECK = 54, ibCOLLATE = 56,
    ibCOLUMN = 57, ibCOMMIT = 58, ibCOMPUTED = 59, ibCONSTRAINT = 61, ibCREATE = 64, ibCSTRING = 65,
    ibCURRENT_TIME = 68, ibCURRENT_TIMESTAMP = 69, ibCURRENT_DATE = 67, ibDATABASE = 71, ibDATE = 72,
    ibDECIMAL = 75, ibDECLARE = 76, ibDEFAULT = 77, ibDELETE = 78, ibDESC = 79, ibDOMAIN = 82,
    ibDOUBLE = 83, ibDROP = 84, ibEXCEPTION = 89, ibEXECUTE = 90, ibEXTERNAL = 93, ibFILE = 95,
    ibFLOAT = 97, ibFOR = 98, ibFOREIGN = 99, ibFREE_IT = 100, ibFUNCTION = 103, ibGENERATOR = 106,
    ibGRANT = 107, ibINACTIVE = 113, ibINDEX = 114, ibINSERT = 117, ibINTEGER = 118, ibINTO = 119,
    ibIS = 120, ibKEY = 123, ibMERGE = 134, ibMODULE_NAME = 138, ibNAMES = 140, ibNATIONAL = 141,
    ibNO = 143, ibNOT = 144, ibNULL = 145, ibNUMERIC = 147, ibOF = 148, ibON = 149, ibOPTION = 151,
    ibOR = 152, ibPAGE_SIZE = 158, ibPARAMETER = 160, ibPASSWORD = 161, ibPOSITION = 163,
    ibPRECISION = 165, ibPRIMARY = 166, ibPROCEDURE = 168, ibREAL = 173, ibREFERENCES = 175,
    ibRETURNS = 181, ibREVOKE = 182, ibROLE = 184, ibSELECT = 189, ibSET = 190, ibSIZE = 194,
    ibSMALLINT = 195, ibSTATISTICS = 203, ibSUB_TYPE = 204, ibTABLE = 207, ibTIME = 209,
    ibTIMESTAMP = 210, ibTO = 211, ibTRIGGER = 213, ibTYPE = 214, ibUNIQUE = 216, ibUPDATE = 217,
    ibUSER = 219, ibVALUE = 220, ibVARCHAR = 222, ibVARYING = 224, ibVIEW = 225, ibNCHAR = 226,
    ibWITH = 231, ibWORK = 232, ibRECREATE = 236, ibBIGINT = 237, ibGLOBAL = 239, ibPRESERVE = 241,
    ibROWS = 242, ibTEMPORARY = 243, ibUSING = 246, ibBOOLEAN = 250, ibDESCRIBE = 251,
    ibDESCRIPTOR = 252, ibENTRY_POINT = 87, ibINTRODUCER = 44
};

const char *const kIbpEvents[] = {"INSERT", "UPDATE", "DELETE"};

} // namespace

TIbParser::TIbParser(TCustomObjs *aObjs)
    : TCustomSQLParser(aObjs), m_ibOptions(std::make_unique<TIBServerOptions>())
{
    DatabaseType = dbInterBase;
    m_ibOptions->SetSQLDialect(1);
    // While the base constructor runs, calls cannot reach this class's own version, so the word
    // table is filled here, once the object is a TIbParser.
    BuildResWords();
}

TIbParser::~TIbParser() = default;

// Loads the general words first and then the whole InterBase table, whatever the server version.
// Which of these words count as reserved is decided per word in FindResWord, so a change of
// version needs no reload.
void TIbParser::BuildResWords()
{
    ResWords().Clear();
    TCustomParser::BuildResWords();
    for (const TResWordSymb &w : IBResWords)
        ResWords().AddResWord(QLatin1String(w.Word), w.Code);
}

// Looks the word up twice. The first lookup, against a version that reserves everything, leaves
// the table code in m_rawSy; the second gives the answer for the script's version. On Firebird 2
// the word DESCRIBE thus returns sy_Ident with 251 in m_rawSy, which lets ParseText still treat it
// as a statement. A word outside the table leaves sy_Ident in both.
int TIbParser::FindResWord()
{
    m_rawSy = IBSymbolByResWord(IdentStr, st_InterBase_75);
    if (m_rawSy == sy_Ident)
        return sy_Ident;
    return IBSymbolByResWord(IdentStr, m_ibOptions->GetServerVersion());
}

// Quotes are added in dialect 3 alone, since in dialect 1 double quotes delimit a string. A quote
// inside the name is doubled, so A"B becomes "A""B".
QString TIbParser::QuoteIdent(const QString &Name) const
{
    if (m_ibOptions->SQLDialect() == 3 && IdentDialect3(Name, m_ibOptions->GetServerVersion()))
        return u'"' + QString(Name).replace(u'"', QStringLiteral("\"\"")) + u'"';
    return Name;
}

QString TIbParser::PrimaryKeyDef(const QString &Columns)
{
    return QStringLiteral("PRIMARY KEY (") + Columns + u')';
}

void TIbParser::DoGetSy()
{
    if (m_atEnd)
        return;
    // Cleared for each symbol, because only a word sets it again. A value left from the previous
    // word would make ParseText or ParseDataType turn a quoted name into a keyword.
    m_rawSy = 0;
    // "_WIN1251'text'": a character-set introducer before a string.
    if (Ch == u'_' && IsIdentChar(CurCh()) && !(TermStr.startsWith(u'_'))) {
        // TxtPos is one-based and already past the current character, so that character sits at
        // TxtPos - 1, or at index TxtPos - 2 of m_txt. SyStart, CopyTxt and the body reader count
        // the same way.
        SyStart = TxtPos - 1;
        GetIdent();
        IdentStr = u'_' + IdentStr.mid(1);
        // The introducer is a symbol of its own, and the string follows as the next one, as
        // GetDefaultValue expects. A terminator that begins with an underscore is excluded above,
        // since it would otherwise be read as an introducer.
        Sy = ibINTRODUCER;
        return;
    }
    TCustomSQLParser::DoGetSy();
    // Dialect 3: "Name" is an identifier that keeps its case.
    if (Sy == sy_String && QuoteCh == u'"' && m_ibOptions->SQLDialect() == 3 && !StrValue.isEmpty()) {
        // m_rawSy stays 0 here, which keeps a quoted word from being taken for a keyword: a column
        // type written as "DATE" in dialect 3 is a domain of that name, not the date type. An
        // empty pair of quotes remains a string.
        Sy = sy_Ident;
        IdentStr = StrValue;
    }
}

// Wraps the inherited reader to notice a string that runs to the end of the text. The place of the
// opening quote is kept beforehand, because by the time the gap is noticed the reader stands at
// the end.
QString TIbParser::GetStr()
{
    const int line = LineNo;
    const int col = ColNo;
    const QChar quote = Ch;
    const int start = TxtPos - 1;
    const QString s = TCustomSQLParser::GetStr();
    // Closed when the character before the reader is the quote, and it is
    // not the opening one.
    const int last = m_atEnd ? int(m_txt.size()) : TxtPos - 2;
    // For the text 'ab' the start is 1 and the last position 4, which holds a quote, so the string
    // is closed. For 'ab without its end the last position is 3 and holds b, which is reported. A
    // single quote at the very end gives last equal to start and is reported as well, not taken as
    // its own closing quote.
    if (last > start && m_txt.at(last - 1) == quote)
        return s;
    // The message is given with the line and column of the opening quote; the reader's own
    // position is put back afterwards so that later messages stay right.
    const int atLine = LineNo;
    const int atCol = ColNo;
    LineNo = line;
    ColNo = col;
    ErrMsg(QStringLiteral("Unterminated string"));
    LineNo = atLine;
    ColNo = atCol;
    return s;
}

// Where the grammar can only have a name, a keyword is accepted as one, so a column called DATE is
// still read. Codes below 30 are punctuation, literals and the like, and the introducer is ruled
// out because a string belongs to it.
bool TIbParser::IsNameSy() const
{
    return Sy == sy_Ident || (Sy >= 30 && Sy != ibINTRODUCER);
}

// Gives the text of the current symbol without moving on, which callers use when the name must be
// kept while the rest of the statement is skipped.
QString TIbParser::NameText() const
{
    if (Sy == sy_Ident)
        return IdentStr;
    if (Sy == sy_String)
        return StrValue;
    // For a keyword the text may still be in the case it was written in. Only ASCII letters are
    // raised, as in Upper, so "rows" used as a name becomes ROWS.
    QString s = IdentStr;
    for (QChar &c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - ('a' - 'A'));
    return s;
}

QString TIbParser::ReadName()
{
    // Where only a name can stand, "Name" is one in any dialect.
    if (Sy == sy_String && QuoteCh == u'"' && !StrValue.isEmpty()) {
        const QString name = StrValue;
        GetSy();
        return name;
    }
    if (!IsNameSy()) {
        // A missing name is reported and an empty string returned, with the reader left where it
        // is. Callers usually carry on, and ParseText sees the raised error count and skips the
        // rest of the statement.
        TestSy(sy_Ident);
        return QString();
    }
    const QString name = NameText();
    GetSy();
    return name;
}

QString TIbParser::ReadString()
{
    if (Sy != sy_String) {
        TestSy(sy_String);
        return QString();
    }
    const QString s = StrValue;
    GetSy();
    return s;
}

// Returns the text from the current opening bracket to its partner, both included and spelt as in
// the source. The walk goes by symbols rather than characters, so a bracket inside a string does
// not count.
QString TIbParser::ReadParenText()
{
    if (Sy != sy_LParent) {
        TestSy(sy_LParent);
        return QString();
    }
    const int start = SyStart;
    int depth = 0;
    // For (a * (b + 1)) the depth runs 1, 2, 1, 0, and the loop leaves on the last bracket without
    // reading past it, so SyStart still points at it for the copy below. A terminator or the end
    // of the text stops the search and leaves depth above zero.
    do {
        if (Sy == sy_LParent)
            ++depth;
        else if (Sy == sy_RParent)
            --depth;
        if (depth == 0)
            break;
        GetSy();
    } while (Sy != sy_EOF && Sy != sy_Term);
    if (depth != 0) {
        TestSy(sy_RParent);
        return QString();
    }
    // The extra 1 takes in the closing bracket, whose own position is SyStart.
    const QString text = CopyTxt(start, SyStart + 1 - start);
    GetSy();
    return text;
}

// LastStatement is handed on so that a method can still add to the record after reporting it, as
// ParseDescribe does with its text. ParseText resets it to null before each statement, so it
// cannot refer to an earlier one.
void TIbParser::Report(TStatType Type, const QString &Name, TDbObject Kind, TDbOperation Operation,
                       const QString &Owner)
{
    DoAddStatement(Type, Name, Kind, Operation, Owner, LastStatement);
}

void TIbParser::SkipToTerm()
{
    SkipStatement(TSymSet{sy_Term});
}

// Symbols left over before the terminator are reported once and passed over, so the next statement
// begins at its own first word. At the end of the text there is nothing to consume.
void TIbParser::EndStatement()
{
    if (Sy != sy_Term) {
        TestSy(sy_Term);
        SkipToTerm();
    }
    if (Sy == sy_Term)
        GetSy();
}

// Takes ownership of the object in both outcomes: the side keeps it, or it is deleted here. After
// a false answer the pointer is dead, which is why callers copy the name and report the statement
// before they file.
bool TIbParser::File(TDbObj *Obj)
{
    if (!Objs || !Objs->AddObj(Obj, false)) {
        delete Obj;
        return false;
    }
    return true;
}

// Answers false without a side or without compare options, so nothing is left out by default. The
// prefix is compared case-sensitively.
bool TIbParser::IgnoreZAZ(const QString &Name) const
{
    const TIBCompareOptions *options = Objs ? Objs->IBServerOptions.IBCompareOptions() : nullptr;
    return options && options->IgnoreZAZObjects && Name.startsWith(QStringLiteral("ZAZ$"));
}

// The message manager is reached through a non-const accessor; the cast only reads the count from
// it. The count covers the whole run, so callers that care about one statement compare it with an
// earlier value.
int TIbParser::ErrCount() const
{
    return const_cast<TIbParser *>(this)->MsgManager().GetErrCount();
}

void TIbParser::ParseScript(const QStringList &Lines, TCustomObjs *aObjs)
{
    // State from an earlier script must not carry over: the dialect goes back to StartDialect
    // before a SET SQL DIALECT in the text can change it. The server version is not touched, so it
    // has to be set before this call.
    AutoDDL = true;
    m_dialectSet = false;
    m_ibOptions->SetSQLDialect(StartDialect);
    TCustomSQLParser::ParseScript(Lines, aObjs);
    if (Objs) {
        // The model's compare options stay the model's own.
        TIBCompareOptions *keep = Objs->IBServerOptions.IBCompareOptions();
        const bool zaz = keep ? keep->IgnoreZAZObjects : true;
        // Copied after the parse because SET SQL DIALECT, SET NAMES and the database clause change
        // these values while the script is being read. During the parse m_ibOptions holds the
        // current ones.
        Objs->IBServerOptions.SetServerVersion(m_ibOptions->GetServerVersion());
        Objs->IBServerOptions.SetSQLDialect(m_ibOptions->SQLDialect());
        Objs->IBServerOptions.SetDbCharSet(m_ibOptions->DBCharSet());
        if (Objs->IBServerOptions.DatabaseOptions() && m_ibOptions->DatabaseOptions())
            Objs->IBServerOptions.DatabaseOptions()->Assign(m_ibOptions->DatabaseOptions());
        if (keep)
            keep->IgnoreZAZObjects = zaz;
    }
}

// Each turn of the loop handles one statement and ends it in one of three ways: SET TERM has
// already consumed its terminator, a statement with an error is skipped up to the terminator, and
// any other goes through EndStatement. Unknown first words take a shorter way and drop a single
// symbol.
void TIbParser::ParseText()
{
    GetSy();
    while (Sy != sy_EOF && !TerminateRunning) {
        StmtStart = SyStart;
        LastStatement = nullptr;
        // Taken per statement, so an error in an earlier statement does not cause later ones to be
        // skipped.
        const int errors = ErrCount();
        // A statement's first word is a keyword even where the server
        // version lets it name things (DESCRIBE on Firebird 2).
        if (Sy == sy_Ident && m_rawSy >= 30)
            Sy = m_rawSy;
        switch (Sy) {
        case ibCREATE: ParseCreate(); break;
        case ibRECREATE: ParseCreate(); break;
        case ibALTER: ParseAlter(); break;
        case ibDROP: ParseDrop(); break;
        case ibSET: ParseSet(); break;
        case ibGRANT: ParseGrant(); break;
        case ibDESCRIBE: ParseDescribe(); break;
        case ibDECLARE:
            // The break inside the innermost test leaves the switch, so the message below is met
            // only when the words EXTERNAL FUNCTION do not follow DECLARE.
            GetSy();
            if (Kw(ibEXTERNAL)) {
                GetSy();
                if (Kw(ibFUNCTION)) {
                    GetSy();
                    ParseExternalFunction();
                    break;
                }
            }
            ErrMsg(QStringLiteral("Missing/unknown: DDL-statement: DECLARE"));
            SkipToTerm();
            break;
        case ibCOMMIT:
            GetSy();
            if (Kw(ibWORK))
                GetSy();
            break;
        case ibREVOKE: ParseSkipped(stStatement, QString(), dboGrant, odbDrop); break;
        case ibINSERT: {
            // Of data statements only the target's name is read and the rest is skipped. INSERT
            // INTO T (A) VALUES (1) is reported as stInsert on T. NameText is evaluated before
            // ParseSkipped moves the reader, so the name is still the current symbol.
            GetSy();
            if (Kw(ibINTO))
                GetSy();
            ParseSkipped(stInsert, IsNameSy() ? NameText() : QString(), dboTable, odbInsert);
            break;
        }
        case ibUPDATE: {
            GetSy();
            // UPDATE OR INSERT INTO t
            if (Kw(ibOR)) {
                GetSy();
                if (Kw(ibINSERT))
                    GetSy();
                if (Kw(ibINTO))
                    GetSy();
                ParseSkipped(stInsert, IsNameSy() ? NameText() : QString(), dboTable, odbInsert);
                break;
            }
            ParseSkipped(stUpdate, IsNameSy() ? NameText() : QString(), dboTable, odbUpdate);
            break;
        }
        case ibDELETE:
            GetSy();
            if (Sy == 101) // FROM
                GetSy();
            ParseSkipped(stDelete, IsNameSy() ? NameText() : QString(), dboTable, odbDelete);
            break;
        case ibMERGE:
            GetSy();
            if (Kw(ibINTO))
                GetSy();
            ParseSkipped(stUpdate, IsNameSy() ? NameText() : QString(), dboTable, odbUpdate);
            break;
        case ibEXECUTE:
            // EXECUTE PROCEDURE p (...): data work, run as written.
            GetSy();
            if (Kw(ibPROCEDURE)) {
                GetSy();
                ParseSkipped(stStatement, IsNameSy() ? NameText() : QString(), dboProcedure, odbUnknown);
            } else {
                ErrMsg(QStringLiteral("Missing/unknown: DDL-statement: EXECUTE"));
                SkipToTerm();
            }
            break;
        case ibSELECT: ParseSkipped(stSelect, QString(), dboUnknown, odbUnknown); break;
        // An empty statement, such as two terminators in a row, reports nothing; EndStatement
        // below consumes the terminator.
        case sy_Term: break;
        case sy_Ident:
            // CONNECT, RECONNECT, COMMENT and REINSERT have no row in the word table, so they
            // arrive as identifiers and are compared by text.
            if (IsIdent(QStringLiteral("CONNECT"))) {
                GetSy();
                if (Kw(ibDATABASE))
                    GetSy();
                ParseDatabaseClause(stConnect);
            } else if (IsIdent(QStringLiteral("RECONNECT"))) {
                GetSy();
                Report(stReconnect, QString(), dboUnknown, odbUnknown);
            } else if (IsIdent(QStringLiteral("COMMENT"))) {
                ParseComment();
            } else if (IsIdent(QStringLiteral("REINSERT"))) {
                SkipToTerm();
            } else if (IsIdent(QStringLiteral("WITH"))) {
                ParseSkipped(stSelect, QString(), dboUnknown, odbUnknown);
            } else {
                ErrMsg(QStringLiteral("Unknown statement: ") + IdentStr);
                // One word is dropped and the next symbol is tried as the start of a statement.
                // The continue also passes over the error handling below, so reading can resume
                // before the next terminator.
                GetSy();
                continue;
            }
            break;
        default:
            if (Sy == ibWITH) {
                ParseSkipped(stSelect, QString(), dboUnknown, odbUnknown);
                break;
            }
            ErrMsg(QStringLiteral("Missing/unknown: DDL-statement: ") + ResWordBySymbol(Sy));
            GetSy();
            continue;
        }
        if (m_noTerm) {
            // SET TERM has read both the old terminator and the first symbol of the next
            // statement. Calling EndStatement here would demand a second terminator and swallow
            // that statement.
            m_noTerm = false;
            continue;
        }
        if (ErrCount() != errors) {
            // The rest of a statement that went wrong is not read.
            SkipToTerm();
            if (Sy == sy_Term)
                GetSy();
            continue;
        }
        EndStatement();
    }
}

// For statements the side does not model. The reader is moved to the terminator first, so that the
// report is made with the whole statement behind it.
void TIbParser::ParseSkipped(TStatType Type, const QString &Name, TDbObject Kind, TDbOperation Operation)
{
    SkipToTerm();
    Report(Type, Name, Kind, Operation);
}

// Shared by CREATE DATABASE and CONNECT, which differ here only in the statement type reported.
// The quoted database name comes first; the clauses after it may stand in any order until the
// terminator, and they fill ConnectionOptions and m_ibOptions.
void TIbParser::ParseDatabaseClause(TStatType Type)
{
    if (Sy != sy_String) {
        TestSy(sy_String);
        return;
    }
    ConnectionOptions.DatabaseName = StrValue;
    // A copy, because StrValue is overwritten as soon as the string of a USER or PASSWORD clause
    // is read, and the report at the end still needs the name.
    const QString name = StrValue;
    DoLogNextLine(QStringLiteral("Database connect: ") + name);
    GetSy();
    while (Sy != sy_Term && Sy != sy_EOF) {
        if (Kw(ibPAGE_SIZE)) {
            GetSy();
            if (Sy == sy_Equal)
                GetSy();
            TestSy(sy_Integer);
            if (m_ibOptions->DatabaseOptions())
                m_ibOptions->DatabaseOptions()->PageSize = int(IntValue);
            GetSy();
        } else if (Kw(ibDEFAULT)) {
            GetSy();
            // CHARACTER has the code of CHAR, so DEFAULT CHARACTER SET and DEFAULT CHAR SET both
            // pass; these two words may also be left out.
            if (Kw(ibCHAR))
                GetSy();
            if (Kw(ibSET))
                GetSy();
            m_ibOptions->SetDbCharSet(ReadName().toUpper());
        } else if (Kw(ibUSER)) {
            GetSy();
            ConnectionOptions.UserName = ReadString();
        } else if (Kw(ibPASSWORD)) {
            GetSy();
            ConnectionOptions.Password = ReadString();
        } else if (Kw(ibROLE)) {
            GetSy();
            ConnectionOptions.RoleName = Sy == sy_String ? ReadString() : ReadName();
        } else {
            ErrMsg(QStringLiteral("Unknown token in DB-declaration."));
            return;
        }
    }
    Report(Type, name, dboUnknown, odbSet);
}

// Settings that affect the parser take effect at once, so the statements after them are read under
// the new values. A SET that is not recognised is not an error: it is skipped and reported as
// stSet.
void TIbParser::ParseSet()
{
    GetSy();
    if (IsIdent(QStringLiteral("AUTODDL"))) {
        GetSy();
        if (Kw(ibON) || IsIdent(QStringLiteral("OFF"))) {
            AutoDDL = Kw(ibON);
            GetSy();
        } else {
            ErrMsg(QStringLiteral("Missing: ON/OFF in \"SET AUTODDL...\""));
            return;
        }
        Report(stSet, QString(), dboUnknown, odbSet);
    } else if (IsIdent(QStringLiteral("SQL"))) {
        GetSy();
        if (!TestIdent(QStringLiteral("DIALECT")))
            return;
        GetSy();
        if (Sy == sy_Equal)
            GetSy();
        TestSy(sy_Integer);
        // Dialects 1 to 3 are accepted. With another number the error is reported and the dialect
        // in force stays.
        if (IntValue >= 1 && IntValue <= 3) {
            m_ibOptions->SetSQLDialect(TIBSQLDialectType(IntValue));
            m_dialectSet = true;
        }
        else
            ErrMsg(QStringLiteral("Invalid SQL dialect: ") + StrValue);
        // Turned into text before GetSy, because reading the next symbol may change IntValue.
        const QString n = QString::number(IntValue);
        GetSy();
        Report(stSqlDialect, n, dboUnknown, odbSet);
    } else if (IsIdent(QStringLiteral("BLOBFILE"))) {
        GetSy();
        const QString f = ReadString();
        Report(stSetBlobFile, f, dboUnknown, odbSet);
    } else if (Kw(ibNAMES)) {
        GetSy();
        const QString cs = ReadName();
        m_ibOptions->SetDbCharSet(cs);
        Report(stSetNames, cs, dboUnknown, odbSet);
    } else if (IsIdent(QStringLiteral("TERM"))) {
        // The new terminator is the text up to a blank, the current
        // terminator's first character or the end; the old one follows.
        while (!m_atEnd && IsBlank(Ch))
            GetChar();
        // Collected character by character, since a terminator can be made of characters that form
        // no symbol. In SET TERM ^ ; the blank ends the new terminator; in SET TERM ^; the
        // semicolon does, being the first character of the one in force. Both give "^", and the
        // next symbol read is the old terminator.
        QString term;
        while (!m_atEnd && !IsBlank(Ch) && Ch != TermStr.at(0)) {
            term += Ch;
            GetChar();
        }
        GetSy();
        if (term.isEmpty()) {
            ErrMsg(QStringLiteral("Missing: new terminator (SET TERM)"));
            return;
        }
        TestSy(sy_Term);
        if (Sy != sy_Term)
            return;
        // No statement. The symbol after the old terminator is read before
        // the new terminator holds.
        GetSy();
        // From here on the lexer and ParseBody end a statement at the new text, which is what lets
        // a trigger body contain semicolons.
        SetTermStr(term);
        m_noTerm = true;
        return;
    } else if (Kw(ibGENERATOR)) {
        GetSy();
        const QString g = ReadName();
        if (!Kw(ibTO)) {
            TestSy(ibTO);
            return;
        }
        GetSy();
        // GetIntConst stops on the number itself, so a GetSy has to follow. The value is kept as
        // text, so it is not narrowed to an int.
        const QString v = GetIntConst();
        GetSy();
        // Only a generator that the script or side already has takes the value. The statement is
        // reported either way.
        if (Objs)
            if (TGnrData *gen = Objs->GetGenerator(g))
                gen->StartValue = v;
        Report(stStatement, g, dboGenerator, odbAlter);
    } else if (Kw(ibSTATISTICS)) {
        GetSy();
        if (!Kw(ibINDEX)) {
            TestSy(ibINDEX);
            return;
        }
        GetSy();
        const QString i = ReadName();
        Report(stStatement, i, dboIndex, odbSet);
    } else {
        SkipToTerm();
        Report(stSet, QString(), dboUnknown, odbSet);
    }
}

// Reads the words before the object's kind, checks that they fit it, and passes on to the parser
// of that kind with the symbol after the kind word current. RECREATE is treated like CREATE OR
// ALTER: it sets orAlter, so a known routine, trigger or view is reused.
void TIbParser::ParseCreate()
{
    const bool recreate = Sy == ibRECREATE;
    GetSy();
    // CREATE OR ALTER: the object of that name is replaced, else made.
    bool orAlter = recreate;
    if (!recreate && Kw(ibOR)) {
        GetSy();
        if (!Kw(ibALTER)) {
            TestSy(ibALTER);
            return;
        }
        GetSy();
        orAlter = true;
    }
    // CREATE OR ALTER takes a procedure, function, trigger or view. RECREATE takes these and also
    // a table, a global temporary table and an exception, so RECREATE DOMAIN ends here with an
    // error.
    if (orAlter && !(Kw(ibPROCEDURE) || Kw(ibFUNCTION) || Kw(ibTRIGGER) || Kw(ibVIEW)
                     || (recreate && (Kw(ibTABLE) || Kw(ibGLOBAL) || Kw(ibEXCEPTION))))) {
        ErrMsg(QStringLiteral("Unknown CREATE-statement"));
        return;
    }
    if (Kw(ibDATABASE)) {
        GetSy();
        ParseDatabaseClause(stCreateDb);
    } else if (Kw(ibUNIQUE) || Kw(ibASC) || Kw(ibDESC) || Kw(ibINDEX)) {
        // The words before INDEX have a fixed order: UNIQUE first, then the direction. CREATE
        // UNIQUE DESCENDING INDEX sets both flags, while CREATE DESC UNIQUE INDEX stops at the
        // missing INDEX.
        bool unique = false;
        bool desc = false;
        if (Kw(ibUNIQUE)) {
            unique = true;
            GetSy();
        }
        if (Kw(ibASC) || Kw(ibDESC)) {
            desc = Kw(ibDESC);
            GetSy();
        }
        if (!Kw(ibINDEX)) {
            ErrMsg(QStringLiteral("Bad INDEX definition"));
            return;
        }
        GetSy();
        ParseIndex(unique, desc);
    } else if (Kw(ibDOMAIN)) {
        GetSy();
        ParseDomain();
    } else if (Kw(ibEXCEPTION)) {
        GetSy();
        ParseException(recreate);
    } else if (Kw(ibGENERATOR) || IsIdent(QStringLiteral("SEQUENCE"))) {
        GetSy();
        ParseGenerator();
    } else if (Kw(ibPROCEDURE)) {
        GetSy();
        ParseProcedure(orAlter, false);
    } else if (Kw(ibFUNCTION)) {
        GetSy();
        ParseProcedure(orAlter, true);
    } else if (Kw(ibROLE)) {
        GetSy();
        ParseRole();
    } else if (Kw(ibTABLE)) {
        GetSy();
        ParseTable(false);
    } else if (Kw(ibGLOBAL)) {
        GetSy();
        if (!Kw(ibTEMPORARY)) {
            TestSy(ibTEMPORARY);
            return;
        }
        GetAndTestSy(ibTABLE);
        GetSy();
        ParseTable(true);
    } else if (Kw(ibTRIGGER)) {
        GetSy();
        ParseTrigger(orAlter);
    } else if (Kw(ibVIEW)) {
        GetSy();
        ParseView(orAlter);
    } else if (Sy == sy_Ident) {
        ErrMsg(QStringLiteral("Unknown CREATE statement."));
    } else {
        ErrMsg(QStringLiteral("Unknown CREATE-statement"));
    }
}

// Procedures, functions, triggers, views and exceptions go to the same parsers as CREATE, told
// that the object may already be there. Domains and generators are only reported with their text,
// and the objects in the side stay as they are.
void TIbParser::ParseAlter()
{
    GetSy();
    if (Kw(ibTABLE)) {
        GetSy();
        ParseAlterTable();
    } else if (Kw(ibPROCEDURE)) {
        GetSy();
        ParseProcedure(true, false);
    } else if (Kw(ibFUNCTION)) {
        GetSy();
        ParseProcedure(true, true);
    } else if (Kw(ibTRIGGER)) {
        GetSy();
        ParseTrigger(true);
    } else if (Kw(ibVIEW)) {
        GetSy();
        ParseView(true);
    } else if (Kw(ibDOMAIN)) {
        GetSy();
        // NameText rather than ReadName, as ParseSkipped moves the reader on by itself.
        const QString d = NameText();
        ParseSkipped(stStatement, d, dboDomain, odbAlter);
    } else if (IsIdent(QStringLiteral("SEQUENCE")) || Kw(ibGENERATOR)) {
        GetSy();
        const QString g = NameText();
        ParseSkipped(stStatement, g, dboGenerator, odbAlter);
    } else if (Kw(ibEXCEPTION)) {
        GetSy();
        ParseException(true);
    } else if (Kw(ibINDEX)) {
        GetSy();
        const QString i = ReadName();
        if (!Kw(ibACTIVE) && !Kw(ibINACTIVE)) {
            ErrMsg(QStringLiteral("Must be: ACTIVE/INACTIVE (ALTER INDEX... declaration)"));
            return;
        }
        const bool active = Kw(ibACTIVE);
        GetSy();
        // Changes the flag of an index read earlier. For a name the side does not have, the
        // statement has no effect on the model.
        if (TIdxData *x = Objs ? Objs->GetIndex(i) : nullptr) {
            x->Active = active;
            DoLogNextLine(QStringLiteral("Alter index: ") + x->Def());
        }
    } else if (Sy == sy_Ident) {
        ErrMsg(QStringLiteral("Unknown ALTER-statement."));
    } else {
        ErrMsg(QStringLiteral("Unknown ALTER statement."));
    }
}

// Reports the drop and leaves the side's objects in place. The kind is settled while its word is
// current, and one common path then reads the name. DROP FUNCTION and DROP EXTERNAL FUNCTION both
// end as dboFunction.
void TIbParser::ParseDrop()
{
    GetSy();
    TDbObject kind = dboUnknown;
    if (Kw(ibDOMAIN))
        kind = dboDomain;
    else if (Kw(ibEXCEPTION))
        kind = dboException;
    else if (Kw(ibEXTERNAL) || Kw(ibFUNCTION)) {
        if (Kw(ibEXTERNAL)) {
            GetSy();
            if (!Kw(ibFUNCTION)) {
                ErrMsg(QStringLiteral("Unknown DROP statement"));
                return;
            }
        }
        kind = dboFunction;
    } else if (Kw(ibINDEX))
        kind = dboIndex;
    else if (Kw(ibPROCEDURE))
        kind = dboProcedure;
    else if (Kw(ibROLE))
        kind = dboRole;
    else if (Kw(ibTABLE))
        kind = dboTable;
    else if (Kw(ibTRIGGER))
        kind = dboTrigger;
    else if (Kw(ibVIEW))
        kind = dboView;
    else if (Kw(ibGENERATOR) || IsIdent(QStringLiteral("SEQUENCE")))
        kind = dboGenerator;
    if (kind == dboUnknown) {
        ErrMsg(QStringLiteral("Unknown DROP statement"));
        return;
    }
    GetSy();
    const QString name = ReadName();
    Report(stStatement, name, kind, odbDrop);
}

void TIbParser::ParseDomain()
{
    auto domain = new TDmnData(Objs);
    domain->SetObjName(ReadName());
    DoLogNextLine(QStringLiteral("Domain: ") + domain->ObjName);
    if (Kw(ibAS))
        GetSy();
    // The type, default, check and collation of a domain live in a column object inside it, so the
    // same two methods read a domain and a table column. Passing the domain to ParseFieldAttrs
    // makes a CHECK part of that column's data instead of a constraint object.
    TFldData *type = domain->TypeColumn();
    type->Owner = domain;
    ParseDataType(type);
    ParseFieldAttrs(type, nullptr, domain);
    // Copied and reported before filing, because File deletes the domain when the side refuses it.
    const QString name = domain->ObjName;
    Report(stStatement, name, dboDomain, odbCreate);
    File(domain);
}

void TIbParser::ParseException(bool Alter)
{
    const QString name = ReadName();
    const QString message = ReadString();
    if (!Alter)
        DoLogNextLine(QStringLiteral("Exception: ") + name);
    // The lookup does not depend on Alter, so a second definition of the same exception replaces
    // the message of the first instead of adding another object. Alter only keeps the log line
    // out.
    auto e = Objs ? static_cast<TExcData *>(Objs->GetException(name)) : nullptr;
    if (!e) {
        e = new TExcData(Objs);
        e->SetObjName(name);
        e->Message = message;
        File(e);
    } else {
        e->Message = message;
    }
    Report(stStatement, name, dboException, odbCreate);
}

// The options START WITH and INCREMENT BY may come in either order or not at all. An unknown word
// ends the loop with an error, but the generator read so far is still reported and filed.
void TIbParser::ParseGenerator()
{
    const QString name = ReadName();
    DoLogNextLine(QStringLiteral("Generator: ") + name);
    auto gen = new TGnrData(Objs);
    gen->SetObjName(name);
    // CREATE SEQUENCE g START WITH n INCREMENT BY m
    while (Sy != sy_Term && Sy != sy_EOF) {
        if (IsIdent(QStringLiteral("START"))) {
            GetSy();
            if (!Kw(ibWITH)) {
                TestSy(ibWITH);
                break;
            }
            GetSy();
            gen->StartValue = GetIntConst();
            GetSy();
        } else if (IsIdent(QStringLiteral("INCREMENT"))) {
            GetSy();
            if (Kw(ibBY))
                GetSy();
            gen->IncrementBy = GetIntConst();
            GetSy();
        } else {
            TestSy(sy_Term);
            break;
        }
    }
    Report(stStatement, name, dboGenerator, odbCreate);
    File(gen);
}

void TIbParser::ParseRole()
{
    const QString name = ReadName();
    auto role = new TRolData(Objs);
    role->SetObjName(name);
    Report(stStatement, name, dboRole, odbCreate);
    File(role);
}

// Reads one type into Fld and stops on the first symbol after it. Most errors return at once with
// Fld partly filled, and callers learn of it through the error count. Array bounds and a character
// set are read after the switch, so they work the same for whichever type came before them.
void TIbParser::ParseDataType(TFldData *Fld)
{
    // Yaffil takes the type words as identifiers too.
    if (Sy == sy_Ident && m_ibOptions->GetServerVersion() == st_Yaffil_1x) {
        static const QHash<QString, int> typeWords = {
            {QStringLiteral("BIGINT"), ibBIGINT}, {QStringLiteral("REAL"), ibREAL},
            {QStringLiteral("FLOAT"), ibFLOAT}, {QStringLiteral("NUMERIC"), ibNUMERIC},
            {QStringLiteral("NUM"), ibNUMERIC}, {QStringLiteral("DECIMAL"), ibDECIMAL},
            {QStringLiteral("DEC"), ibDECIMAL}, {QStringLiteral("BLOB"), ibBLOB},
            {QStringLiteral("CHAR"), ibCHAR}, {QStringLiteral("CHARACTER"), ibCHAR},
            {QStringLiteral("INT"), ibINTEGER}, {QStringLiteral("INTEGER"), ibINTEGER},
            {QStringLiteral("SMALLINT"), ibSMALLINT}, {QStringLiteral("CSTRING"), ibCSTRING},
            {QStringLiteral("TIME"), ibTIME}, {QStringLiteral("DATE"), ibDATE},
            {QStringLiteral("TIMESTAMP"), ibTIMESTAMP}, {QStringLiteral("NCHAR"), ibNCHAR}};
        // A word outside the map stays an identifier and is read as a domain name by the default
        // branch below.
        Sy = typeWords.value(IdentStr, sy_Ident);
    }
    // Expects the type word, or VARYING, to be current and reads the symbol after it. Without a
    // bracket the length is 1, so CHAR VARYING and VARCHAR without a number become one character
    // long.
    const auto charLength = [&] {
        GetSy();
        if (Sy != sy_LParent) {
            Fld->Length = 1;
            return;
        }
        GetAndTestSy(sy_Integer);
        Fld->Length = int(IntValue);
        GetSy();
        TestAndGetSy(sy_RParent);
    };
    if (Kw(ibTYPE)) {
        GetSy();
        if (!Kw(ibOF)) {
            TestSy(ibOF);
            return;
        }
        GetSy();
        // Set before the name is known: TYPE OF D goes on to the switch, where D is read as a
        // domain. ParseTable and Link_Depend test this flag to leave such columns without a link
        // to the domain.
        Fld->TypeOf = true;
        // TYPE OF COLUMN t.c
        if (Kw(ibCOLUMN)) {
            GetSy();
            QString name = ReadName();
            if (Sy == sy_Point) {
                GetSy();
                name += u'.' + ReadName();
            }
            Fld->FieldType = iftDomain;
            // The column form keeps table and column joined by a point, so TYPE OF COLUMN T.C
            // stores T.C in the field that otherwise holds a domain name.
            Fld->Domain = name;
            return;
        }
    }
    // The type words are types whether the version reserves them or not.
    if (Sy == sy_Ident && m_rawSy >= 30 && TypeSySet.contains(m_rawSy))
        Sy = m_rawSy;
    // Examples of the step above: in InterBase 7 the word BIGINT is not reserved and arrives as an
    // identifier, but its raw code 237 is among the type words, so it is taken as the type. A
    // quoted "BIGINT" in dialect 3 has the raw code 0 and remains a domain.
    switch (Sy) {
    case ibBLOB:
        Fld->FieldType = iftBlob;
        // Holds unless the declaration gives a size. The short form BLOB (400, 1) names the
        // segment size and then the sub type, and its break leaves the switch, so the long form
        // below is not looked for after it.
        Fld->SegmentSize = 80;
        GetSy();
        if (Sy == sy_LParent) {
            GetAndTestSy(sy_Integer);
            Fld->SegmentSize = int(IntValue);
            GetSy();
            if (Sy == sy_Comma) {
                GetSy();
                Fld->SubType = int(GetIntConst().toInt());
                GetSy();
            }
            TestAndGetSy(sy_RParent);
            break;
        }
        // SUB_TYPE and SEGMENT SIZE may come in either order. The names BINARY, TEXT and BLR stand
        // for 0, 1 and 2; a number may carry a minus sign, as user-defined sub types do.
        for (;;) {
            if (Kw(ibSUB_TYPE)) {
                GetSy();
                if (IsIdent(QStringLiteral("BINARY")))
                    Fld->SubType = 0;
                else if (IsIdent(QStringLiteral("TEXT")))
                    Fld->SubType = 1;
                else if (IsIdent(QStringLiteral("BLR")))
                    Fld->SubType = 2;
                else if (Sy == sy_Integer || Sy == sy_Minus)
                    Fld->SubType = GetIntConst().toInt();
                else {
                    ErrMsg(QStringLiteral("Unknown blob-subtype."));
                    return;
                }
                GetSy();
            } else if (IsIdent(QStringLiteral("SEGMENT"))) {
                GetSy();
                if (!Kw(ibSIZE)) {
                    TestSy(ibSIZE);
                    return;
                }
                GetAndTestSy(sy_Integer);
                Fld->SegmentSize = int(IntValue);
                GetSy();
            } else {
                break;
            }
        }
        break;
    case ibCHAR:
        GetSy();
        // One symbol has been read to tell CHAR from CHAR VARYING. charLength starts by reading a
        // symbol itself, so it fits only the second form, where VARYING is current; the first form
        // reads its length here.
        if (Kw(ibVARYING)) {
            Fld->FieldType = iftVarchar;
        } else {
            Fld->FieldType = iftChar;
            // The symbol after CHAR is already read.
            if (Sy == sy_LParent) {
                GetAndTestSy(sy_Integer);
                Fld->Length = int(IntValue);
                GetSy();
                TestAndGetSy(sy_RParent);
            } else {
                Fld->Length = 1;
            }
            break;
        }
        charLength();
        break;
    case ibVARCHAR:
        Fld->FieldType = iftVarchar;
        charLength();
        break;
    case ibNATIONAL:
    case ibNCHAR:
        if (Sy == ibNATIONAL) {
            GetSy();
            if (!Kw(ibCHAR)) {
                TestSy(ibCHAR);
                return;
            }
        }
        // NCHAR and NATIONAL CHAR imply this character set. A CHARACTER SET clause after the type
        // is read further down and can replace it.
        Fld->CharSet = QStringLiteral("ISO8859_1");
        GetSy();
        if (Kw(ibVARYING)) {
            Fld->FieldType = iftVarchar;
            charLength();
        } else {
            Fld->FieldType = iftChar;
            if (Sy == sy_LParent) {
                GetAndTestSy(sy_Integer);
                Fld->Length = int(IntValue);
                GetSy();
                TestAndGetSy(sy_RParent);
            } else {
                Fld->Length = 1;
            }
        }
        break;
    case ibCSTRING:
        Fld->FieldType = iftCstring;
        charLength();
        break;
    case ibDATE: Fld->FieldType = iftDate; GetSy(); break;
    case ibTIME: Fld->FieldType = iftTime; GetSy(); break;
    case ibTIMESTAMP: Fld->FieldType = iftTimeStamp; GetSy(); break;
    case ibDECIMAL:
        Fld->FieldType = iftDecimal;
        GetNumDec(Fld);
        break;
    case ibNUMERIC:
        Fld->FieldType = iftNumeric;
        GetNumDec(Fld);
        break;
    case ibDOUBLE:
        Fld->FieldType = iftDoublePrecision;
        GetSy();
        if (Kw(ibPRECISION))
            GetSy();
        else
            TestSy(ibPRECISION);
        break;
    case ibFLOAT: Fld->FieldType = iftFloat; GetSy(); break;
    case ibREAL: Fld->FieldType = iftReal; GetSy(); break;
    case ibINTEGER: Fld->FieldType = iftInteger; GetSy(); break;
    case ibSMALLINT: Fld->FieldType = iftSmallInt; GetSy(); break;
    case ibBIGINT: Fld->FieldType = iftBigInt; GetSy(); break;
    case ibBOOLEAN: Fld->FieldType = iftBoolean; GetSy(); break;
    case ibCOMPUTED:
        // A computed column has no type word: its expression stands in place of the type, and
        // FieldType is left as it was. ParseBody sees a field and therefore reads one bracketed
        // expression, not text up to the terminator.
        GetSy();
        if (Kw(ibBY))
            GetSy();
        ParseBody(Fld, SyStart);
        break;
    default:
        if (Sy == sy_Ident || (Sy == sy_String && m_ibOptions->SQLDialect() != 3 && QuoteCh == u'"')) {
            // A name that is no type is a domain, and its existence is not checked here. In
            // dialects other than 3 a name in double quotes arrives as a string, which the
            // condition lets in.
            Fld->FieldType = iftDomain;
            Fld->Domain = NameText();
            GetSy();
            break;
        }
        ErrMsg(QStringLiteral("Missing: data type (") + ResWordBySymbol(Sy) + u')');
        return;
    }
    // Array bounds, one pair per dimension: [1:3, 0:9] gives (1, 3) and (0, 9). GetIntConst also
    // takes a sign, so a lower bound may be negative.
    if (Sy == sy_LBracket) {
        GetSy();
        for (;;) {
            const int first = GetIntConst().toInt();
            int second = first;
            GetSy();
            if (Sy == sy_Colon) {
                GetSy();
                second = GetIntConst().toInt();
                GetSy();
            }
            Fld->ArrayBounds.emplace_back(first, second);
            if (Sy != sy_Comma)
                break;
            GetSy();
        }
        TestAndGetSy(sy_RBracket);
    }
    if (Kw(ibCHAR)) {
        GetSy();
        if (!Kw(ibSET)) {
            TestSy(ibSET);
            return;
        }
        GetSy();
        const QString cs = ReadName();
        // The character set is stored only when it differs from the database's, compared without
        // regard to case. With WIN1251 as the database's own, a column that spells out win1251 and
        // one that says nothing compare as equal.
        if (cs.compare(m_ibOptions->DBCharSet(), Qt::CaseInsensitive) != 0)
            Fld->CharSet = cs;
    }
}

// Keeps the default as source text, quotes and sign included, so '-' and 'abc' forms come out as
// they were written. The cases only make sure that the reader stands on the last symbol of the
// value; the copy is made once, at the end.
void TIbParser::GetDefaultValue(TFldData *Fld)
{
    const int start = SyStart;
    switch (Sy) {
    case sy_Ident:
    case sy_Integer:
    case sy_Float:
    case sy_String:
    case ibCURRENT_DATE:
    case ibNULL:
    case ibUSER:
        break;
    case sy_Minus:
    case sy_Plus:
        GetSy();
        if (Sy != sy_Integer && Sy != sy_Float)
            TestSy(sy_Integer);
        break;
    case ibINTRODUCER:
        GetSy();
        TestSy(sy_String);
        break;
    case ibCURRENT_TIME:
    case ibCURRENT_TIMESTAMP:
        // An optional precision; the end of the text ends the look-ahead.
        while (!m_atEnd && IsBlank(Ch))
            GetChar();
        // The look-ahead is done on characters, not symbols. Reading the next symbol to look for a
        // bracket would move TxtPos past it, and the end of the value is taken from TxtPos below.
        if (Ch == u'(') {
            GetSy();
            GetAndTestSy(sy_Integer);
            GetAndTestSy(sy_RParent);
        }
        break;
    default:
        if (Kw(ibUSER) || IsIdent(QStringLiteral("CURRENT_USER")) || IsIdent(QStringLiteral("CURRENT_ROLE")))
            break;
        ErrMsg(QStringLiteral("DEFAUT <value> error..."));
        return;
    }
    // The value as written, up to the end of its last symbol.
    const int end = TxtPos - 1;
    // For "10," the start is the 1 and end is the position of the comma, so two characters are
    // copied. The trimming removes blanks that the look-ahead after CURRENT_TIME has passed.
    Fld->DefaultValue = CopyTxt(start, end - start).trimmed();
    GetSy();
}

// Takes attributes in any order and returns at the first symbol it does not know, leaving it to
// the caller to accept a comma or bracket or to complain. Table and Domain decide what is allowed:
// with a table, constraints become objects; with a domain, CHECK is kept as text; parameters pass
// null for both and get neither.
void TIbParser::ParseFieldAttrs(TFldData *Fld, TTblData *Table, TDmnData *Domain)
{
    for (;;) {
        if (Kw(ibDEFAULT) || Sy == sy_Equal) {
            GetSy();
            GetDefaultValue(Fld);
            // A default that only repeats the domain's is dropped, so that a column which writes
            // it out and one which inherits it compare as equal. This works when the domain has
            // been filed before the table is read.
            if (!Fld->Domain.isEmpty() && Objs)
                if (auto d = dynamic_cast<TDmnData *>(Objs->GetDomain(Fld->Domain)))
                    if (d->TypeColumn()->DefaultValue == Fld->DefaultValue)
                        Fld->DefaultValue.clear();
        } else if (Kw(ibNOT)) {
            GetSy();
            if (!Kw(ibNULL)) {
                TestSy(ibNULL);
                return;
            }
            GetSy();
            Fld->Nullable = false;
        } else if (Kw(ibNULL)) {
            // An explicit NULL is accepted and changes nothing.
            GetSy();
        } else if (Kw(ibCOLLATE)) {
            GetSy();
            Fld->Collation = ReadName();
        } else if (Kw(ibBY)) {
            GetSy();
            // BY DESCRIPTOR and BY VALUE describe how an external function passes an argument or
            // its result; ParseExternalFunction sends those through this method too.
            if (Kw(ibDESCRIPTOR))
                Fld->ByDescriptor = true;
            else if (Kw(ibVALUE))
                Fld->ByValue = true;
            else {
                ErrMsg(QStringLiteral("Must be: BY DESCRIPTOR / BY VALUE"));
                return;
            }
            GetSy();
        } else if (Domain && (Kw(ibCONSTRAINT) || Kw(ibCHECK))) {
            if (Kw(ibCONSTRAINT)) {
                GetSy();
                if (!Kw(ibCHECK)) {
                    TestSy(ibCHECK);
                    return;
                }
            }
            GetSy();
            // The text keeps its brackets: CHECK (VALUE > 0) is stored as (VALUE > 0).
            Fld->Check = ReadParenText();
        } else if (Table && Kw(ibCONSTRAINT)) {
            GetSy();
            const QString name = ReadName();
            ParseCtr(Table, Table->ObjName, name, Fld->ObjName);
        } else if (Table && (Kw(ibPRIMARY) || Kw(ibUNIQUE) || Kw(ibFOREIGN) || Kw(ibCHECK) || Kw(ibREFERENCES))) {
            // The column's name goes along as the constraint's only column, so ID INTEGER NOT NULL
            // PRIMARY KEY gives a key on ID without a column list.
            ParseCtr(Table, Table->ObjName, QString(), Fld->ObjName);
        } else {
            return;
        }
        if (Sy == sy_EOF)
            return;
    }
}

// Reads at least one name. On something that is no name ReadName does not move, no comma follows,
// and the loop ends, so bad input cannot keep it running.
QStringList TIbParser::ParseColumnList()
{
    QStringList cols;
    if (Sy != sy_LParent) {
        TestSy(sy_LParent);
        return cols;
    }
    GetSy();
    for (;;) {
        cols << ReadName();
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    TestAndGetSy(sy_RParent);
    return cols;
}

// Reads one constraint, starting on its kind word. Column is filled when the constraint is written
// with a column and empty when it stands on its own. The constraint is filed at once, before a new
// table itself, so it refers to its table by name.
void TIbParser::ParseCtr(TTblData *Table, const QString &TableName, const QString &Name, const QString &Column)
{
    // Held by a unique_ptr because many errors return from the middle; only the release at the end
    // passes it on.
    auto ctr = std::make_unique<TCtrData>(Objs);
    ctr->SetObjName(Name);
    ctr->SetTblName(TableName);
    // The optional clause USING DESC INDEX name, after a key. Without it the index name stays
    // empty.
    const auto usingIndex = [&] {
        if (!Kw(ibUSING))
            return;
        GetSy();
        if (Kw(ibASC) || Kw(ibDESC)) {
            ctr->DescIndex = Kw(ibDESC);
            GetSy();
        }
        if (!Kw(ibINDEX)) {
            TestSy(ibINDEX);
            return;
        }
        GetSy();
        ctr->IndexName = ReadName();
    };
    // A written list wins; otherwise the constraint belongs to the column it was written with.
    // With neither, the missing bracket is reported.
    const auto columns = [&] {
        if (Sy == sy_LParent)
            ctr->Fields = ParseColumnList();
        else if (!Column.isEmpty())
            ctr->Fields = QStringList{Column};
        else
            TestSy(sy_LParent);
    };
    TDbObject kind = dboConstraint;
    if (Kw(ibCHECK)) {
        ctr->SetCtType(ctCheck);
        // CHECK is still the current symbol, and ParseBody reads on to the bracket by itself.
        ParseBody(ctr.get(), -1);
        DoLogNextLine(QStringLiteral("Check: ") + ctr->Def());
        kind = dboCheck;
    } else if (Kw(ibFOREIGN) || Kw(ibREFERENCES)) {
        ctr->SetCtType(ctFKey);
        if (Kw(ibFOREIGN)) {
            GetSy();
            if (!Kw(ibKEY)) {
                TestSy(ibKEY);
                return;
            }
            GetSy();
            columns();
            if (!Kw(ibREFERENCES)) {
                TestSy(ibREFERENCES);
                return;
            }
        } else {
            ctr->Fields = QStringList{Column};
        }
        GetSy();
        ctr->SetRefTblName(ReadName());
        // The list of referenced columns is optional. When it is left out, RefFlds stays empty,
        // and in SQL the reference then means the primary key of the other table.
        if (Sy == sy_LParent)
            ctr->RefFlds = ParseColumnList();
        // Both rules are optional and may come in either order. A rule that is not written keeps
        // the value the object was made with; ON DELETE NO ACTION sets it explicitly.
        while (Kw(ibON)) {
            GetSy();
            const bool update = Kw(ibUPDATE);
            if (!update && !Kw(ibDELETE)) {
                ErrMsg(QStringLiteral("Missing: UPDATE/DELETE"));
                return;
            }
            GetSy();
            TUDAction action = udaNoAction;
            if (Kw(ibNO)) {
                GetSy();
                // ACTION is a keyword with code 30 in some versions and an identifier in others,
                // such as InterBase 4 and Firebird 2, so both forms are tested.
                if (!IsIdent(QStringLiteral("ACTION")) && Sy != 30) {
                    ErrMsg(QStringLiteral("Must be: ACTION"));
                    return;
                }
            } else if (Kw(ibCASCADE)) {
                action = udaCascade;
            } else if (Kw(ibSET)) {
                GetSy();
                if (Kw(ibDEFAULT))
                    action = udaDefault;
                else if (Kw(ibNULL))
                    action = udaNull;
                else {
                    ErrMsg(QStringLiteral("Missing: DEFAULT/NULL"));
                    return;
                }
            } else {
                ErrMsg(QStringLiteral("Unknown action into UPDATE/DELETE rule."));
                return;
            }
            GetSy();
            (update ? ctr->OnUpdate : ctr->OnDelete) = action;
        }
        usingIndex();
        DoLogNextLine(QStringLiteral("Foreign key 1: ") + ctr->Def());
        // Looks for a key with the same definition. A duplicate is only warned about, and the
        // constraint goes on to be filed.
        if (Objs && Objs->GetConstraint(ctr->ObjKeyDef())) {
            WrnMsg(QStringLiteral("Duplicate Foreign Key:"));
            WrnMsg(ctr->Def());
            WrnMsg(QString());
        }
        DoLogNextLine(QStringLiteral("Foreign key 2: ") + ctr->Def());
        kind = dboFKey;
    } else if (Kw(ibPRIMARY)) {
        ctr->SetCtType(ctPKey);
        GetSy();
        if (!Kw(ibKEY)) {
            TestSy(ibKEY);
            return;
        }
        GetSy();
        columns();
        usingIndex();
        kind = dboPKey;
        // Constraints are filed as they are read, so this finds an earlier key of the same table
        // even when both stand in one CREATE TABLE that is not filed yet. The first one found
        // stays the primary key.
        TCtrData *existing = nullptr;
        ForEachObjOf<TCtrData>(Objs, okConstraints, [&](TCtrData *c) {
            if (!existing && c->CtType == ctPKey && c->TblName == ctr->TblName)
                existing = c;
        });
        if (existing) {
            // A table has one primary key: the second becomes a unique
            // constraint, so the key it describes survives the upgrade.
            WrnMsg(QStringLiteral("Duplicate Primary Key, Table: ") + QuoteIdent(ctr->TblName)
                   + QStringLiteral(" (convert to Unique)"));
            WrnMsg(existing->Def());
            WrnMsg(ctr->Def());
            ctr->SetCtType(ctUnique);
            WrnMsg(ctr->Def());
            WrnMsg(QString());
            kind = dboUnique;
        } else {
            DoLogNextLine(QStringLiteral("Primary key: ") + ctr->Def());
        }
    } else if (Kw(ibUNIQUE)) {
        ctr->SetCtType(ctUnique);
        GetSy();
        columns();
        usingIndex();
        DoLogNextLine(QStringLiteral("Unique: ") + ctr->Def());
        kind = dboUnique;
    } else {
        ErrMsg(QStringLiteral("Missing: PRIMARY... or UNIQUE..."));
        return;
    }
    Q_UNUSED(Table);
    if (!Name.isEmpty())
        DoLogNextLine(QStringLiteral("Constraint: ") + ctr->Def());
    // A constraint inside CREATE TABLE is part of the table's statement; in
    // ALTER TABLE it is one clause of that statement.
    if (m_clauses)
        m_clauses->push_back({Name, kind, odbCreate});
    // Returning here lets the unique_ptr delete the constraint. It comes after the clause has been
    // noted, so an ALTER TABLE is still reported with the right number of clauses.
    if (IgnoreZAZ(ctr->ObjName) || IgnoreZAZ(ctr->TblName))
        return;
    File(ctr.release());
}

// Reads columns and constraints in the order written. Constraints are filed along the way, the
// table itself at the end, after the report. When a return cuts this short, the table is deleted
// and not filed.
void TIbParser::ParseTable(bool Temporary)
{
    auto table = std::make_unique<TTblData>(Objs);
    table->SetObjName(ReadName());
    table->GlobalTemporary = Temporary;
    // Its expressions are read before it is filed.
    m_newTable = table.get();
    // Clears the pointer on every way out. After an early return, a refusal by the side or an
    // ignored name, it would otherwise point at a deleted table.
    const auto unset = qScopeGuard([this] { m_newTable = nullptr; });
    DoLogNextLine(QStringLiteral("Table: ") + table->ObjName);
    if (Kw(ibEXTERNAL)) {
        GetSy();
        if (Kw(ibFILE))
            GetSy();
        table->ExternalFile = ReadString();
    }
    if (Sy != sy_LParent) {
        TestSy(sy_LParent);
        return;
    }
    GetSy();
    // Counts columns only. In (A INTEGER, PRIMARY KEY (A), B INTEGER) column B gets position 1.
    int position = 0;
    for (;;) {
        if (Kw(ibCONSTRAINT)) {
            GetSy();
            const QString name = ReadName();
            if (!(Kw(ibPRIMARY) || Kw(ibUNIQUE) || Kw(ibFOREIGN) || Kw(ibCHECK))) {
                ErrMsg(QStringLiteral("Missing: PRIMARY... or UNIQUE..."));
                return;
            }
            ParseCtr(table.get(), table->ObjName, name, QString());
        } else if (Kw(ibPRIMARY) || Kw(ibUNIQUE) || Kw(ibFOREIGN) || Kw(ibCHECK)) {
            ParseCtr(table.get(), table->ObjName, QString(), QString());
        } else if (IsNameSy() || (Sy == sy_String && m_ibOptions->SQLDialect() == 1)) {
            const QString name = NameText();
            GetSy();
            TFldData *col = table->AddField(name);
            col->Position = position++;
            col->TableName = table->ObjName;
            col->Owner = table.get();
            ParseDataType(col);
            ParseFieldAttrs(col, table.get(), nullptr);
        } else {
            TestSy(sy_Ident);
            return;
        }
        if (ErrCount() > 0 && Sy != sy_Comma && Sy != sy_RParent)
            return;
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    TestAndGetSy(sy_RParent);
    if (Kw(ibON)) {
        GetSy();
        if (!Kw(ibCOMMIT)) {
            TestSy(ibCOMMIT);
            return;
        }
        GetSy();
        if (Kw(ibDELETE))
            table->OnCommit = tocDelete;
        else if (Kw(ibPRESERVE))
            table->OnCommit = tocPreserve;
        else {
            ErrMsg(QStringLiteral("Must be: DELETE ROWS / PRESERVE ROWS."));
            return;
        }
        GetSy();
        if (!Kw(ibROWS)) {
            ErrMsg(QStringLiteral("Must be: DELETE ROWS / PRESERVE ROWS."));
            return;
        }
        GetSy();
    }
    // The name is copied because the table leaves this method's hands below and may be deleted
    // there. An ignored table is still reported but not filed; ParseCtr has left out its
    // constraints by the same test on the table name.
    const QString name = table->ObjName;
    Report(stStatement, name, dboTable, odbCreate);
    if (IgnoreZAZ(name))
        return;
    TTblData *filed = table.release();
    if (!File(filed))
        return;
    // Links can be made only now that the side owns the table. Each carries the column's name, so
    // two columns of the same domain remain apart. TYPE OF columns borrow a type without being of
    // the domain and are left out.
    for (const auto &col : filed->Fields)
        if (!col->Domain.isEmpty() && !col->TypeOf)
            LinkDepend(filed, Objs->GetDomain(col->Domain), col->ObjName);
}

// Changes the known table where it can and collects what was done in clauses, which decide the
// report. For a table that the side does not have, the statement is still read and reported.
void TIbParser::ParseAlterTable()
{
    const QString tableName = ReadName();
    TTblData *table = Objs ? Objs->GetTable(tableName) : nullptr;
    std::vector<TAlterClause> clauses;
    // ParseCtr adds its own entry through this pointer. The vector is local, so the guard below
    // clears the pointer on every return; while it is null, constraints inside CREATE TABLE are
    // not counted.
    m_clauses = &clauses;
    const auto done = qScopeGuard([this] { m_clauses = nullptr; });
    for (;;) {
        if (Kw(ibADD)) {
            GetSy();
            if (Kw(ibCONSTRAINT)) {
                GetSy();
                const QString name = ReadName();
                ParseCtr(table, tableName, name, QString());
            } else if (Kw(ibCHECK) || Kw(ibFOREIGN) || Kw(ibPRIMARY) || Kw(ibUNIQUE)) {
                ParseCtr(table, tableName, QString(), QString());
            } else {
                const QString name = ReadName();
                std::unique_ptr<TFldData> scratch;
                TFldData *col = nullptr;
                // When the table is unknown or already has the column, the definition is read into
                // a throwaway object. The text is checked and the reader moves on, but the model
                // keeps the column it has.
                if (table && !table->Fields.Find(name)) {
                    col = table->AddField(name);
                    // AddField has already appended the column, so the count less one is its own
                    // place at the end.
                    col->Position = table->Fields.Count() - 1;
                } else {
                    scratch = std::make_unique<TFldData>(Objs);
                    col = scratch.get();
                    col->SetObjName(name);
                }
                col->TableName = tableName;
                col->Owner = table;
                ParseDataType(col);
                ParseFieldAttrs(col, table, nullptr);
                // A constraint written with the column has added its entry before this one. ADD C
                // INTEGER PRIMARY KEY therefore makes two clauses and is reported as an alteration
                // of the table, while ADD C INTEGER alone is reported as a new field.
                clauses.push_back({name, dboField, odbCreate});
            }
        } else if (Kw(ibALTER)) {
            GetSy();
            if (Kw(ibCOLUMN))
                GetSy();
            const QString name = NameText();
            SkipStatement(TSymSet{sy_Term, sy_Comma});
            clauses.push_back({name, dboField, odbAlter});
        } else if (Kw(ibDROP)) {
            GetSy();
            if (Kw(ibCONSTRAINT)) {
                GetSy();
                const QString name = ReadName();
                clauses.push_back({name, dboConstraint, odbDrop});
            } else if (IsNameSy()) {
                const QString name = ReadName();
                clauses.push_back({name, dboField, odbDrop});
            } else {
                ErrMsg(QStringLiteral("Unknown ALTER TABLE <table-name> DROP statement"));
                return;
            }
        } else {
            ErrMsg(QStringLiteral("Unknown symbol"));
            return;
        }
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    // One statement: reported with its clause, or as an alteration of the
    // table when it has several.
    if (clauses.size() == 1)
        Report(stStatement, clauses.front().Name, clauses.front().Kind, clauses.front().Operation, tableName);
    else
        Report(stStatement, tableName, dboTable, odbAlter);
}

// The direction was read before the word INDEX and applies to each column of the list. An index on
// an expression has no columns; its bracketed text goes into the body instead.
void TIbParser::ParseIndex(bool Unique, bool Descending)
{
    auto index = std::make_unique<TIdxData>(Objs);
    index->SetObjName(ReadName());
    index->Unique = Unique;
    index->Descending = Descending;
    if (!Kw(ibON)) {
        ErrMsg(QStringLiteral("Bad INDEX definition"));
        return;
    }
    GetSy();
    index->TblName = ReadName();
    if (Kw(ibCOMPUTED)) {
        GetSy();
        if (Kw(ibBY))
            GetSy();
        ParseBody(index.get(), SyStart);
    } else {
        for (const QString &c : ParseColumnList())
            index->AddFld(c, Descending);
    }
    DoLogNextLine(QStringLiteral("Index: ") + index->Def());
    const QString name = index->ObjName;
    // The owning table is reported too, since an index is named on its own but belongs to that
    // table. The object is handed over only after this, because filing may delete it.
    Report(stStatement, name, dboIndex, odbCreate, index->TblName);
    if (IgnoreZAZ(name) || IgnoreZAZ(index->TblName))
        return;
    File(index.release());
}

// The list is optional, and an empty pair of brackets counts as no parameters. Mode tells whether
// the names are input or output, so the same code reads the list before RETURNS and the one after
// it.
void TIbParser::ParseParams(TPrcData *Proc, TParamInOutType Mode)
{
    if (Sy != sy_LParent)
        return;
    GetSy();
    if (Sy == sy_RParent) {
        GetSy();
        return;
    }
    for (;;) {
        const QString name = ReadName();
        TFldData *p = Proc->AddParam(name, Mode);
        p->Owner = Proc;
        p->TableName = Proc->ObjName;
        ParseDataType(p);
        ParseFieldAttrs(p, nullptr, nullptr);
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    TestAndGetSy(sy_RParent);
}

// Reads procedures and PSQL functions alike; a function is a procedure object with IsFunction set.
// With Alter a known object is refilled in place, so pointers that other objects hold to it stay
// valid. A name that is not known makes a new object, even for ALTER.
void TIbParser::ParseProcedure(bool Alter, bool Function)
{
    const QString name = ReadName();
    TPrcData *proc = nullptr;
    if (Alter && Objs)
        proc = Objs->GetProcedure(name);
    std::unique_ptr<TPrcData> made;
    if (!proc) {
        made = std::make_unique<TPrcData>(Objs);
        made->SetObjName(name);
        proc = made.get();
    }
    proc->IsFunction = Function;
    // A reused object is emptied before reading. Otherwise the new parameters would be added after
    // the old ones, and uses of the previous body would remain.
    proc->Body.clear();
    proc->ClearParams();
    ClearUses(proc);
    DoLogNextLine((Function ? QStringLiteral("Function: ") : QStringLiteral("Procedure: ")) + name);
    ParseParams(proc, ioIn);
    if (Kw(ibRETURNS)) {
        GetSy();
        if (Function) {
            // A PSQL function returns one value: its type is the result.
            TFldData *result = proc->AddParam(QString(), ioOut);
            result->Owner = proc;
            ParseDataType(result);
            ParseFieldAttrs(result, nullptr, nullptr);
            if (IsIdent(QStringLiteral("DETERMINISTIC")))
                GetSy();
        } else {
            ParseParams(proc, ioOut);
        }
    } else if (Function) {
        TestSy(ibRETURNS);
        return;
    }
    if (!Kw(ibAS)) {
        TestSy(ibAS);
        return;
    }
    // AS is the current symbol here, and ParseBody takes the text from the character after it, so
    // local declarations are part of the body.
    ParseBody(proc, -1);
    Report(stStatement, name, Function ? dboFunction : dboProcedure, made || !Alter ? odbCreate : odbAlter);
    if (made)
        File(made.release());
}

// A body read again uses only what the new text uses.
void TIbParser::ClearUses(TDbObj *Obj)
{
    // A use is recorded on both sides: here in DependsOn and in the UsedBy of the object used. The
    // back entries are removed first, as DependsOn is what leads to them; clearing it first would
    // leave the other objects listing a user that no longer uses them.
    for (const auto &d : Obj->DependsOn)
        if (TDbObj *used = d->DependObj)
            std::erase_if(used->UsedBy, [Obj](const auto &u) { return u->DependObj == Obj; });
    Obj->DependsOn.clear();
}

void TIbParser::ParseTrigger(bool Alter)
{
    const QString name = ReadName();
    TTrgData *trg = Alter && Objs ? Objs->GetTrigger(name) : nullptr;
    std::unique_ptr<TTrgData> made;
    // Decided while trg still tells whether the trigger was known; a few lines down it points at a
    // new object in the other case.
    const TDbOperation operation = trg ? odbAlter : odbCreate;
    if (trg)
        ClearUses(trg);
    if (!trg) {
        made = std::make_unique<TTrgData>(Objs);
        made->SetObjName(name);
        // The owner until a table is named. A trigger on a connection or transaction event names
        // none and keeps it.
        made->SetOwnName(QStringLiteral("DATABASE"));
        trg = made.get();
    }
    // Reads up to three events joined by OR and packs them into the server's trigger type number.
    // Phase is 0 for BEFORE and 1 for AFTER; it returns false after reporting a missing event
    // word.
    const auto readEvents = [&](int phase) -> bool {
        int type = phase;
        TInsUpdDelSet events;
        for (int k = 0; k < 3; ++k) {
            int code = 0;
            for (int e = 0; e < 3; ++e)
                if (Kw(e == 0 ? ibINSERT : e == 1 ? ibUPDATE : ibDELETE))
                    code = e + 1;
            if (code == 0) {
                ErrMsg(QStringLiteral("Missing: INSERT / UPDATE / DELETE"));
                return false;
            }
            events.include(code == 1 ? iudInsert : code == 2 ? iudUpdate : iudDelete);
            // INSERT, UPDATE and DELETE count 1, 2 and 3, and each event takes the next two bits
            // above the phase. BEFORE INSERT is 0 + 2, less 1, so type 1. BEFORE INSERT OR UPDATE
            // is 2 + 16, less 1, so 17. AFTER with all three is 1 + 2 + 16 + 96, less 1, so 114.
            type += code << (2 * k + 1);
            GetSy();
            if (!Kw(ibOR))
                break;
            GetSy();
        }
        trg->TrgType = type - 1;
        trg->TrgEvents = events;
        return true;
    };
    bool phase = false;
    // The clauses before AS may come in any order, which covers both ways of naming the table: FOR
    // T before the phase, and ON T after the events. The events are read right after BEFORE or
    // AFTER, so an ON that reaches the branch further down starts a database event.
    while (Sy != sy_Term && Sy != sy_EOF && !Kw(ibAS)) {
        if (Kw(ibFOR)) {
            GetSy();
            trg->SetOwnName(ReadName());
        } else if (Kw(ibACTIVE) || Kw(ibINACTIVE)) {
            trg->Active = Kw(ibACTIVE);
            GetSy();
        } else if (Kw(ibBEFORE) || Kw(ibAFTER)) {
            const bool after = Kw(ibAFTER);
            trg->TrgTime = after ? baAfter : baBefore;
            GetSy();
            if (!readEvents(after ? 1 : 0))
                return;
            phase = true;
            // The SQL form: BEFORE INSERT ON table
            if (Kw(ibON)) {
                GetSy();
                trg->SetOwnName(ReadName());
            }
        } else if (Kw(ibON)) {
            GetSy();
            static const char *const kDbEvents[][2] = {
                {"CONNECT", nullptr}, {"DISCONNECT", nullptr}, {"TRANSACTION", "START"},
                {"TRANSACTION", "COMMIT"}, {"TRANSACTION", "ROLLBACK"}};
            QString event;
            for (const auto &e : kDbEvents) {
                if (!IsIdent(QLatin1String(e[0])))
                    continue;
                if (!e[1]) {
                    event = QLatin1String(e[0]);
                    break;
                }
                // TRANSACTION needs a second word, which is compared with the second words of all
                // rows. COMMIT is a keyword with its own code and not an identifier, hence the
                // extra test. The loop leaves after this, with event still empty if the word was
                // none of them.
                GetSy();
                for (const auto &f : kDbEvents)
                    if (f[1] && (IsIdent(QLatin1String(f[1])) || (Sy == ibCOMMIT && QLatin1String(f[1]) == u"COMMIT")))
                        event = QStringLiteral("TRANSACTION ") + QLatin1String(f[1]);
                break;
            }
            if (event.isEmpty()) {
                ErrMsg(QStringLiteral("Unknown event for database trigger"));
                return;
            }
            trg->DbEvent = event;
            phase = true;
            GetSy();
        } else if (Kw(ibPOSITION)) {
            GetAndTestSy(sy_Integer);
            trg->Position = qint32(IntValue);
            GetSy();
        } else {
            ErrMsg(QStringLiteral("Must be: BEFORE / AFTER"));
            return;
        }
    }
    // ALTER TRIGGER T INACTIVE names no phase and is complete without one; a plain CREATE must
    // have it.
    if (!phase && !Alter) {
        ErrMsg(QStringLiteral("Must be: BEFORE / AFTER"));
        return;
    }
    DoLogNextLine(QStringLiteral("Trigger: ") + name);
    if (Kw(ibAS))
        ParseBody(trg, SyStart);
    Report(stStatement, name, dboTrigger, operation, trg->OwnName);
    // Filing may delete the trigger, so the link to its owner is made only when it succeeded and
    // the owner is known.
    if (made) {
        TTrgData *filed = made.release();
        if (File(filed) && filed->OwnObj)
            LinkDepend(filed, filed->OwnObj);
    }
}

// Like ParseProcedure, it refills a known view when Alter is set and makes a new one otherwise.
// The column names in brackets are optional; the query after AS is kept as text and parsed
// elsewhere.
void TIbParser::ParseView(bool Alter)
{
    const QString name = ReadName();
    TViwData *view = Alter && Objs ? Objs->GetView(name) : nullptr;
    std::unique_ptr<TViwData> made;
    const TDbOperation operation = view ? odbAlter : odbCreate;
    if (view)
        ClearUses(view);
    if (!view) {
        made = std::make_unique<TViwData>(Objs);
        made->SetObjName(name);
        view = made.get();
    }
    DoLogNextLine(QStringLiteral("View: ") + name);
    if (Sy == sy_LParent) {
        view->Flds.Clear();
        for (const QString &c : ParseColumnList())
            view->AddField(c);
    }
    if (!Kw(ibAS)) {
        TestSy(ibAS);
        return;
    }
    ParseBody(view, -1);
    Report(stStatement, name, dboView, operation);
    if (made)
        File(made.release());
}

// The argument types come without names, then RETURNS, FREE_IT, ENTRY_POINT and MODULE_NAME in
// this fixed order. A missing part returns early, and the unique_ptr then deletes the function
// unfiled.
void TIbParser::ParseExternalFunction()
{
    auto udf = std::make_unique<TUdfData>(Objs);
    const QString name = ReadName();
    udf->SetObjName(name);
    DoLogNextLine(QStringLiteral("External function: ") + name);
    // A function without arguments has RETURNS straight after its name, and the loop does not run.
    while (!Kw(ibRETURNS) && Sy != sy_Term && Sy != sy_EOF) {
        TFldData *arg = udf->AddParam();
        ParseDataType(arg);
        ParseFieldAttrs(arg, nullptr, nullptr);
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    if (!Kw(ibRETURNS)) {
        TestSy(ibRETURNS);
        return;
    }
    GetSy();
    if (Kw(ibPARAMETER)) {
        GetAndTestSy(sy_Integer);
        // RETURNS PARAMETER 2 means that the result comes back through the second argument. The
        // number is stored and no type is read, since the argument already has one.
        udf->ResultFld.ParamRef = int(IntValue);
        GetSy();
    } else {
        ParseDataType(&udf->ResultFld);
        ParseFieldAttrs(&udf->ResultFld, nullptr, nullptr);
    }
    if (Kw(ibFREE_IT)) {
        udf->FreeIt = true;
        GetSy();
    }
    if (!Kw(ibENTRY_POINT)) {
        TestSy(ibENTRY_POINT);
        return;
    }
    GetSy();
    udf->EntryPoint = ReadString();
    if (!Kw(ibMODULE_NAME)) {
        TestSy(ibMODULE_NAME);
        return;
    }
    GetSy();
    udf->ModuleName = ReadString();
    Report(stStatement, name, dboFunction, odbCreate);
    File(udf.release());
}

// Reads the privileges, the object, the grantees and the options in turn, and builds the grant
// objects at the end, when all parts are known. An error on the way therefore leaves no half-made
// grant in the side.
void TIbParser::ParseGrant()
{
    GetSy();
    TGrantPrivilegeSet privileges;
    QStringList columns;
    QString roleName;
    // Tells the two forms apart. GRANT SELECT ON T TO U sets it and requires ON; GRANT R TO U has
    // no privilege word, leaves it false, and takes R as the role.
    bool objectGrant = false;
    for (;;) {
        static const struct
        {
            int Code;
            TGrantPrivilege Privilege;
            bool Columns;
        } kPrivileges[] = {{ibDELETE, gntDelete, false}, {ibEXECUTE, gntExecute, false},
                           {ibINSERT, gntInsert, false}, {ibSELECT, gntSelect, false},
                           {ibUPDATE, gntUpdate, true},  {ibREFERENCES, gntReferences, true}};
        const auto single = std::find_if(std::begin(kPrivileges), std::end(kPrivileges),
                                         [this](const auto &p) { return Kw(p.Code); });
        if (Kw(ibALL)) {
            // ALL stands for these five. EXECUTE and USAGE are not part of it and have to be
            // granted by name.
            for (TGrantPrivilege p : {gntInsert, gntUpdate, gntDelete, gntSelect, gntReferences})
                privileges.include(p);
            GetSy();
            if (Sy == 167) // PRIVILEGES
                GetSy();
            objectGrant = true;
        } else if (single != std::end(kPrivileges)) {
            privileges.include(single->Privilege);
            GetSy();
            if (single->Columns && Sy == sy_LParent)
                columns << ParseColumnList();
            objectGrant = true;
        } else if (IsIdent(QStringLiteral("USAGE"))) {
            // USAGE on a sequence or an exception.
            privileges.include(gntUsage);
            GetSy();
            objectGrant = true;
        } else if (!objectGrant && IsNameSy()) {
            roleName = ReadName();
        } else {
            TestSy(ibSELECT);
            return;
        }
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    QString objectName;
    // The type numbers used below are 0 table, 1 view, 2 trigger, 5 procedure, 7 exception, 8
    // user, 13 role, 14 generator and 15 function. A grant without ON grants a role, so 13 is the
    // starting value.
    int objectType = 13;
    if (objectGrant) {
        if (!Kw(ibON)) {
            TestSy(ibON);
            return;
        }
        GetSy();
        objectType = -1;
        if (Kw(ibPROCEDURE))
            objectType = 5;
        else if (Kw(ibTABLE))
            objectType = 0;
        else if (Kw(ibTRIGGER))
            objectType = 2;
        else if (Kw(ibVIEW))
            objectType = 1;
        else if (Kw(ibFUNCTION))
            objectType = 15;
        else if (Kw(ibGENERATOR) || IsIdent(QStringLiteral("SEQUENCE")))
            objectType = 14;
        else if (Kw(ibEXCEPTION))
            objectType = 7;
        if (objectType >= 0)
            GetSy();
        objectName = ReadName();
        // Without a kind word the side is asked. A view is recognised only if it was read before
        // the grant; other names are taken as a table.
        if (objectType < 0) {
            if (Objs && Objs->GetTable(objectName))
                objectType = 0;
            else if (Objs && Objs->GetView(objectName))
                objectType = 1;
            else if (objectName.startsWith(QStringLiteral("RDB$")) && privileges.contains(gntSelect))
                objectType = 0;
            else
                objectType = 0;
        }
    } else {
        objectName = roleName;
    }
    if (!Kw(ibTO)) {
        TestSy(ibTO);
        return;
    }
    GetSy();
    struct Grantee
    {
        QString name;
        int type;
        TCmpObjType kind;
    };
    std::vector<Grantee> grantees;
    for (;;) {
        // A kind word settles both values. Without one the type is guessed from the roles known so
        // far, and kind stays coGrant, which marks it as undecided for Link_Depend to settle once
        // the whole script has been read.
        int type = -1;
        TCmpObjType kind = coGrant;
        if (Kw(ibPROCEDURE))
            type = 5, kind = coObjGrant;
        else if (Kw(ibTRIGGER))
            type = 2, kind = coObjGrant;
        else if (Kw(ibVIEW))
            type = 1, kind = coObjGrant;
        else if (Kw(ibFUNCTION))
            type = 15, kind = coObjGrant;
        else if (Kw(ibUSER))
            type = 8, kind = coUserGrant;
        else if (Kw(ibROLE))
            type = 13, kind = coRoleGrant;
        if (type >= 0)
            GetSy();
        const QString name = ReadName();
        if (type < 0)
            type = Objs && Objs->GetRole(name) ? 13 : 8;
        grantees.push_back({name, type, kind});
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    int option = 0;
    if (Kw(ibWITH)) {
        GetSy();
        // ADMIN is a keyword with code 33 in most versions and an identifier in InterBase 4, so
        // both are tested. GRANT OPTION and ADMIN OPTION are stored as the same value 1.
        if (Kw(ibGRANT) || IsIdent(QStringLiteral("ADMIN")) || Sy == 33)
            option = 1;
        else {
            ErrMsg(QStringLiteral("Must be: with GRANT/ADMIN option"));
            return;
        }
        GetSy();
        if (!Kw(ibOPTION)) {
            ErrMsg(QStringLiteral("Must be: with GRANT/ADMIN option"));
            return;
        }
        GetSy();
    }
    // The grantor's name is read to get past it and is not kept.
    if (IsIdent(QStringLiteral("GRANTED"))) {
        GetSy();
        if (Kw(ibBY))
            GetSy();
        ReadName();
    }
    // Reported so that an executor loading the script runs it.
    Report(stStatement, objectName, dboGrant, odbCreate);
    // One object per grantee, with the same privileges and columns: GRANT UPDATE (A) ON T TO U1,
    // U2 makes two grants, both with column A. The statement has been reported once above, however
    // many grantees it has.
    for (const Grantee &g : grantees) {
        auto grant = new TGntData(Objs);
        grant->Privileges = privileges;
        grant->Columns = columns;
        grant->ObjectName = objectName;
        grant->ObjectType = objectType;
        grant->Grantee = g.name;
        grant->GranteeType = g.type;
        grant->GrantKind = g.kind;
        grant->GrantOption = option;
        DoLogNextLine(QStringLiteral("Grant: ") + grant->Def());
        // The side owns a grant it accepts. One that is ignored, refused or has no side to go to
        // is deleted here.
        if (IgnoreZAZ(objectName) || !Objs || !Objs->AddGrant(grant))
            delete grant;
    }
}

// Null means that the side has no such object. The callers then leave the model alone and still
// report the statement.
TDbObj *TIbParser::FindDescribed(TDbObject Kind, const QString &Name, const QString &Owner, const QString &Sub) const
{
    if (!Objs)
        return nullptr;
    switch (Kind) {
    case dboTable: return Objs->GetTable(Name);
    case dboView: return Objs->GetView(Name);
    case dboProcedure: return Objs->GetProcedure(Name);
    case dboTrigger: return Objs->GetTrigger(Name);
    case dboFunction: {
        // An external function is looked for first. PSQL functions are held among the procedures,
        // as ParseProcedure makes them, so the second lookup finds those.
        if (TDbObj *f = Objs->GetFunction(Name))
            return f;
        return Objs->GetProcedure(Name);
    }
    case dboException: return Objs->GetException(Name);
    case dboIndex: return Objs->GetIndex(Name);
    case dboDomain: return Objs->GetDomain(Name);
    case dboGenerator: return Objs->GetGenerator(Name);
    case dboRole: return Objs->GetRole(Name);
    case dboField: {
        // DESCRIBE says whether the owner is a table or a view, and the search keeps to that.
        // COMMENT ON COLUMN does not say and passes an empty Sub, so tables are searched first and
        // then views.
        if (Sub == u"VIEW")
            return Objs->GetViewField(Owner, Name);
        if (TFldData *f = Objs->GetTableField(Owner, Name))
            return f;
        return Sub.isEmpty() ? Objs->GetViewField(Owner, Name) : nullptr;
    }
    case dboParam: return Objs->GetProcParam(Owner, Name);
    default: return nullptr;
    }
}

namespace {

// The object kinds of DESCRIBE and COMMENT ON, by their word.
TDbObject IbpDescribedKind(const QString &word)
{
    static const QHash<QString, TDbObject> kinds = {
        {QStringLiteral("DOMAIN"), dboDomain},       {QStringLiteral("EXCEPTION"), dboException},
        {QStringLiteral("FUNCTION"), dboFunction},   {QStringLiteral("GENERATOR"), dboGenerator},
        {QStringLiteral("SEQUENCE"), dboGenerator},  {QStringLiteral("INDEX"), dboIndex},
        {QStringLiteral("PROCEDURE"), dboProcedure}, {QStringLiteral("ROLE"), dboRole},
        {QStringLiteral("TABLE"), dboTable},         {QStringLiteral("TRIGGER"), dboTrigger},
        {QStringLiteral("VIEW"), dboView},           {QStringLiteral("DATABASE"), dboDatabase}};
    return kinds.value(word, dboUnknown);
}

} // namespace

// Two forms are read: DESCRIBE FIELD C TABLE T 'text', where the owner follows the name, and
// DESCRIBE TABLE T 'text'. The words are compared as text because some of them, such as FIELD, are
// not in the word table.
void TIbParser::ParseDescribe()
{
    GetSy();
    const QString word = NameText();
    TDbObject kind = dboUnknown;
    QString name;
    QString owner;
    QString sub;
    if (word == u"FIELD" || word == u"PARAMETER") {
        GetSy();
        name = ReadName();
        sub = NameText();
        if (word == u"FIELD" && (sub == u"TABLE" || sub == u"VIEW"))
            kind = dboField;
        else if (word == u"PARAMETER" && sub == u"PROCEDURE")
            kind = dboParam;
        else {
            ErrMsg(QStringLiteral("Unknown DESCRIBE statement."));
            return;
        }
        GetSy();
        owner = ReadName();
    } else {
        kind = IbpDescribedKind(word);
        if (kind == dboUnknown || kind == dboDatabase) {
            ErrMsg(QStringLiteral("Unknown DESCRIBE statement."));
            return;
        }
        GetSy();
        name = ReadName();
    }
    const QString text = ReadString();
    if (TDbObj *obj = FindDescribed(kind, name, owner, sub))
        obj->Description = text;
    Report(stDescription, name, kind, odbDescription, owner);
    // LastStatement was cleared before this statement, so it is null when the report recorded
    // nothing.
    if (LastStatement)
        LastStatement->Description = text;
}

// The standard counterpart of ParseDescribe. Here the owner comes before the name, as in COMMENT
// ON COLUMN T.C IS 'text', and the database may be commented as well; it has no name to read, and
// no object is looked up for it.
void TIbParser::ParseComment()
{
    GetSy();
    if (!Kw(ibON)) {
        ErrMsg(QStringLiteral("Unknown Comment-statement"));
        return;
    }
    GetSy();
    QString word = NameText();
    // EXTERNAL FUNCTION and FUNCTION lead to the same kind, so the first word is passed over.
    if (word == u"EXTERNAL") {
        GetSy();
        word = NameText();
    }
    TDbObject kind = dboUnknown;
    QString name;
    QString owner;
    if (word == u"COLUMN" || word == u"PARAMETER") {
        GetSy();
        owner = ReadName();
        if (Sy != sy_Point) {
            TestSy(sy_Point);
            return;
        }
        GetSy();
        name = ReadName();
        kind = word == u"COLUMN" ? dboField : dboParam;
    } else {
        kind = IbpDescribedKind(word);
        if (kind == dboUnknown) {
            ErrMsg(QStringLiteral("Unknown Comment-statement"));
            return;
        }
        GetSy();
        if (kind != dboDatabase)
            name = ReadName();
    }
    if (!Kw(ibIS)) {
        TestSy(ibIS);
        return;
    }
    GetSy();
    QString text;
    // IS NULL leaves the text empty, which removes a description the object had.
    if (Kw(ibNULL)) {
        GetSy();
    } else if (Sy == sy_String) {
        text = ReadString();
    } else {
        ErrMsg(QStringLiteral("Invalid comment text"));
        return;
    }
    if (TDbObj *obj = FindDescribed(kind, name, owner, QString()))
        obj->Description = text;
    // Reported so that an executor loading the script runs it too.
    Report(stStatement, name, kind, odbComment, owner);
}

// Stores source text in Obj in one of two ways, chosen by the object's class. Expressions end at
// their closing bracket; routine, trigger and view bodies run to the terminator. The second
// parameter has no name and is not used, so it makes no difference what callers pass.
void TIbParser::ParseBody(TDbObj *Obj, int)
{
    if (!Obj)
        return;
    // An expression: a column's, an index's, a check constraint's.
    if (dynamic_cast<TFldData *>(Obj) || dynamic_cast<TIdxData *>(Obj) || dynamic_cast<TCtrData *>(Obj)) {
        // Callers arrive on the bracket or on the word before it, as ParseCtr does with CHECK, so
        // at most one symbol is read.
        if (Sy != sy_LParent)
            GetSy();
        Obj->Body = ReadParenText();
        return;
    }
    // A routine's, trigger's or view's body runs to the terminator; one
    // inside a string or a comment does not end it.
    const int start = TxtPos - 1;
    while (!m_atEnd) {
        // The index is that of the current character, as TxtPos is one-based and one ahead.
        // Comparing the whole terminator lets one of several characters work, and with the default
        // semicolon a body that contains one would end there, which is why scripts change the
        // terminator first.
        if (m_txt.mid(TxtPos - 2, TermLen) == TermStr)
            break;
        // A doubled quote needs no care: 'it''s' is passed as two strings standing side by side.
        if (Ch == u'\'' || Ch == u'"') {
            const QChar quote = Ch;
            GetChar();
            while (!m_atEnd && Ch != quote)
                GetChar();
            GetChar();
        } else if (Ch == u'/' && CurCh() == u'*') {
            GetChar();
            GetChar();
            while (!m_atEnd && !(Ch == u'*' && CurCh() == u'/'))
                GetChar();
            GetChar();
            GetChar();
        } else if (Ch == u'-' && CurCh() == u'-') {
            while (!m_atEnd && Ch != u'\n')
                GetChar();
        } else {
            GetChar();
        }
    }
    // At the end of the text the position is worked out from the size. For a body that starts at 1
    // in a text of 10 characters, end is 11 and all 10 are copied. Otherwise end is the first
    // character of the terminator, which is not part of the body.
    const int end = m_atEnd ? int(m_txt.size()) + 1 : TxtPos - 1;
    Obj->Body = CopyTxt(start, end - start).trimmed();
    GetSy();
}

// Runs after the script has been read, when an object can be found wherever it was defined. The
// steps depend on their order: grants are classified, indexes that belong to keys go away, the
// inherited step links, and the domains come last.
void TIbParser::Link_Depend()
{
    if (!Objs)
        return;
    // Only grants left undecided by ParseGrant are looked at. A role is tried before the other
    // objects, and a name that belongs to nothing in the side is taken as a user.
    ForEachObjOf<TGntData>(Objs, okGrants, [&](TGntData *g) {
        if (g->GrantKind != coGrant)
            return;
        if (Objs->GetRole(g->Grantee))
            g->GrantKind = coRoleGrant;
        else if (Objs->GetTable(g->Grantee) || Objs->GetView(g->Grantee) || Objs->GetProcedure(g->Grantee)
                 || Objs->GetTrigger(g->Grantee))
            g->GrantKind = coObjGrant;
        else
            g->GrantKind = coUserGrant;
    });
    // An index named like a key on the same columns is the key's own.
    TObjList &indexes = Objs->Indexes();
    // Walks backwards because removing an entry shifts those behind it, and a forward loop would
    // step over the next one.
    for (int i = indexes.Count() - 1; i >= 0; --i) {
        auto x = static_cast<TIdxData *>(indexes.Object(i));
        TCtrData *key = nullptr;
        ForEachObjOf<TCtrData>(Objs, okConstraints, [&](TCtrData *c) {
            if (!key && c->CtType != ctCheck && c->ObjName == x->ObjName && c->TblName == x->TblName
                && c->GetFields() == x->GetFlds())
                key = c;
        });
        if (!key)
            continue;
        DoLogNextLine(QStringLiteral("Remove index: ") + x->Def() + QStringLiteral("\r\nfor constraint: ") + key->Def());
        // Remove takes the index out of the list and the object is deleted separately, after the
        // log line above has used it.
        indexes.Remove(i);
        delete x;
    }
    // Comes after the removal, so that no link is made to an index that is about to be deleted.
    TCustomSQLParser::Link_Depend();
    ForEachObjOf<TTblData>(Objs, okTables, [&](TTblData *t) {
        for (const auto &col : t->Fields) {
            // Columns with a plain type have no domain name, and TYPE OF columns are left out as
            // in ParseTable. A domain that the side does not have is passed over without a
            // message.
            if (col->Domain.isEmpty() || col->TypeOf)
                continue;
            TDbObj *domain = Objs->GetDomain(col->Domain);
            if (!domain)
                continue;
            LinkDepend(t, domain, col->ObjName);
            ForEachObjOf<TViwData>(Objs, okViews, [&](TViwData *v) {
                for (const auto &d : v->DependsOn)
                    if ((d->DependObj == t || d->DependObj == col.get()) && d->FieldName == col->ObjName)
                        LinkDepend(v, domain, col->ObjName);
            });
        }
    });
}
