#include "dbcIBParser.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <array>
#include <string_view>

namespace {

using Words = std::span<const std::string_view>;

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

constexpr bool AllInTable(Words words)
{
    for (std::string_view w : words) {
        bool found = false;
        for (const TResWordSymb &e : kIBResWords)
            found = found || w == e.Word;
        if (!found)
            return false;
    }
    return true;
}

// Every code of the table except those of the words given.
constexpr TSymSet AllCodesBut(Words notReserved)
{
    TSymSet set;
    for (const TResWordSymb &e : kIBResWords)
        set.include(e.Code);
    for (std::string_view w : notReserved)
        for (const TResWordSymb &e : kIBResWords)
            if (w == e.Word)
                set.exclude(e.Code);
    return set;
}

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
constexpr std::string_view kNot5x[] = {
    "COLUMN", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "EXTRACT", "TIME", "TIMESTAMP",
    "TYPE", "YEAR", "YEARDAY", "RECREATE", "BIGINT", "SAVEPOINT", "GLOBAL", "PERCENT", "PRESERVE",
    "ROWS", "TEMPORARY", "TIES", "FETCH", "USING", "CLOSE", "CROSS", "OPEN", "BOOLEAN", "DESCRIBE",
    "DESCRIPTOR", "RELEASE", "CASE"};
constexpr std::string_view kNot6x[] = {
    "RECREATE", "BIGINT", "SAVEPOINT", "GLOBAL", "PERCENT", "PRESERVE", "ROWS", "TEMPORARY", "TIES",
    "FETCH", "USING", "CLOSE", "CROSS", "OPEN", "BOOLEAN", "DESCRIBE", "DESCRIPTOR", "RELEASE", "CASE"};
constexpr std::string_view kNotFB1x[] = {
    "BIGINT", "SAVEPOINT", "GLOBAL", "PERCENT", "PRESERVE", "ROWS", "TEMPORARY", "TIES", "FETCH",
    "USING", "CLOSE", "CROSS", "OPEN", "BOOLEAN", "DESCRIBE", "DESCRIPTOR", "RELEASE", "CASE"};
constexpr std::string_view kNotYa1x[] = {
    "COLUMN", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "EXTRACT", "TYPE", "RECREATE",
    "BIGINT", "SAVEPOINT", "GLOBAL", "PERCENT", "PRESERVE", "ROWS", "TEMPORARY", "TIES", "FETCH",
    "USING", "CLOSE", "CROSS", "OPEN", "BOOLEAN", "DESCRIBE", "DESCRIPTOR", "RELEASE"};
constexpr std::string_view kNotFB15[] = {
    "GLOBAL", "PERCENT", "PRESERVE", "TEMPORARY", "TIES", "FETCH", "USING", "CLOSE", "CROSS", "OPEN",
    "BOOLEAN", "DESCRIBE", "DESCRIPTOR"};
constexpr std::string_view kNot7x[] = {
    "RECREATE", "BIGINT", "FETCH", "USING", "CLOSE", "CROSS", "OPEN", "DESCRIBE", "DESCRIPTOR"};
constexpr std::string_view kNotFB2x[] = {
    "ACTION", "CACHE", "CASCADE", "CHECK_POINT_LENGTH", "FREE_IT", "ROLE", "TYPE", "GLOBAL", "PERCENT",
    "PRESERVE", "TEMPORARY", "TIES", "BOOLEAN", "DESCRIBE", "DESCRIPTOR"};
constexpr std::string_view kTypeWords[] = {
    "BLOB", "CHAR", "CSTRING", "DATE", "DECIMAL", "DOUBLE", "FLOAT", "INTEGER", "NUMERIC", "REAL",
    "SMALLINT", "TIME", "TIMESTAMP", "VARCHAR", "NCHAR", "BIGINT", "BOOLEAN"};

// A word missing from the table would silently reserve nothing: the build
// refuses it.
static_assert(AllInTable(kNot4x) && AllInTable(kNot5x) && AllInTable(kNot6x) && AllInTable(kNotFB1x)
              && AllInTable(kNotYa1x) && AllInTable(kNotFB15) && AllInTable(kNot7x)
              && AllInTable(kNotFB2x) && AllInTable(kTypeWords));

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

bool IsPlainNameChar(QChar c)
{
    return IsUpperLetter(c) || (c >= u'0' && c <= u'9') || c == u'$' || c == u'_';
}

} // namespace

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
    if (Version == st_FireBird_2x)
        for (const char *w : kFB3ReservedWords)
            if (!words.contains(QLatin1String(w)))
                words << QLatin1String(w);
    return words;
}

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
    return QuoteWords(Version).contains(Name);
}
