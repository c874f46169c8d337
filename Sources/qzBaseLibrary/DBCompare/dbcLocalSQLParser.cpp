/*
 * Splits a local-SQL script into statements and hands each one to DoAddStatement with the table or
 * file name it could read; the same word table also decides when an identifier has to be quoted.
 * One constexpr array feeds three users: the compile-time codes of the statement loop, a shared
 * lookup list for the free functions, and the reserved words of each parser on top of the base
 * class's. While scanning, a double-quoted string becomes an identifier before the loop sees it,
 * so a quoted table name passes as a name. The loop looks at the first two symbols of a statement,
 * then skips to its terminator and reports it.
 */
#include "dbcLocalSQLParser.h"

#include <array>

namespace {

// The local-SQL words in table order. Synonyms share a code (ASC and
// ASCENDING, CHAR and CHARACTER, DEC and DECIMAL, DESC and DESCENDING, INT
// and INTEGER, where INT takes the code INTEGER has further down); codes
// 225..239 are not given out.
constexpr std::array<TParserWord, 215> kLocalSQLWords{{
    {"ACTIVE", 30}, {"ADD", 31}, {"ALL", 32}, {"AFTER", 33}, {"ALTER", 34}, {"AND", 35}, {"ANY", 36},
    {"AS", 37}, {"ASC", 38}, {"ASCENDING", 38}, {"AT", 39}, {"AUTO", 40}, {"AUTOINC", 41}, {"AVG", 42},
    {"BASE_NAME", 43}, {"BEFORE", 44}, {"BEGIN", 45}, {"BETWEEN", 46}, {"BLOB", 47}, {"BOOLEAN", 48},
    {"BOTH", 49}, {"BY", 50}, {"BYTES", 51}, {"CACHE", 52}, {"CAST", 53}, {"CHAR", 54},
    {"CHARACTER", 54}, {"CHECK", 55}, {"CHECK_POINT_LENGTH", 56}, {"COLLATE", 57}, {"COLUMN", 58},
    {"COMMIT", 59}, {"COMMITED", 60}, {"COMPUTED", 61}, {"CONDITIONAL", 62}, {"CONSTRAINT", 63},
    {"CONTAINING", 64}, {"COUNT", 65}, {"CREATE", 66}, {"CSTRING", 67}, {"CURRENT", 68},
    {"CURSOR", 69}, {"DATABASE", 70}, {"DATE", 71}, {"DAY", 72}, {"DEBUG", 73}, {"DEC", 74},
    {"DECIMAL", 74}, {"DECLARE", 75}, {"DEFAULT", 76}, {"DELETE", 77}, {"DESC", 78},
    {"DESCENDING", 78}, {"DISTINCT", 79}, {"DO", 80}, {"DOMAIN", 81}, {"DOUBLE", 82}, {"DROP", 83},
    {"ELSE", 84}, {"END", 85}, {"ENTRY_POINT", 86}, {"ESCAPE", 87}, {"EXCEPTION", 88}, {"EXECUTE", 89},
    {"EXISTS", 90}, {"EXIT", 91}, {"EXTERNAL", 92}, {"EXTRACT", 93}, {"FILE", 94}, {"FILTER", 95},
    {"FLOAT", 96}, {"FOR", 97}, {"FOREIGN", 98}, {"FROM", 99}, {"FULL", 100}, {"FUNCTION", 101},
    {"GDSCODE", 102}, {"GENERATOR", 103}, {"GEN_ID", 104}, {"GRANT", 105}, {"GROUP", 106},
    {"GROUP_COMMIT_WAIT_TIME", 107}, {"HAVING", 108}, {"HOUR", 109}, {"IF", 110}, {"IN", 111},
    {"INT", 117}, {"INACTIVE", 112}, {"INDEX", 113}, {"INNER", 114}, {"INPUT_TYPE", 115},
    {"INSERT", 116}, {"INTEGER", 117}, {"INTO", 118}, {"IS", 119}, {"ISOLATION", 120}, {"JOIN", 121},
    {"KEY", 122}, {"LONG", 123}, {"LENGTH", 124}, {"LOGFILE", 125}, {"LOWER", 126}, {"LEADING", 127},
    {"LEFT", 128}, {"LEVEL", 129}, {"LIKE", 130}, {"LOG_BUFFER_SIZE", 131}, {"MANUAL", 132},
    {"MAX", 133}, {"MAXIMUM_SEGMENT", 134}, {"MERGE", 135}, {"MESSAGE", 136}, {"MIN", 137},
    {"MINUTE", 138}, {"MODULE_NAME", 139}, {"MONEY", 140}, {"MONTH", 141}, {"NAMES", 142},
    {"NATIONAL", 143}, {"NATURAL", 144}, {"NCHAR", 145}, {"NO", 146}, {"NOT", 147}, {"NULL", 148},
    {"NUM_LOG_BUFFERS", 149}, {"NUMERIC", 150}, {"OF", 151}, {"ON", 152}, {"ONLY", 153},
    {"OPTION", 154}, {"OR", 155}, {"ORDER", 156}, {"OUTER", 157}, {"OUTPUT_TYPE", 158},
    {"OVERFLOW", 159}, {"PAGE_SIZE", 160}, {"PAGE", 161}, {"PAGES", 162}, {"PARAMETER", 163},
    {"PASSWORD", 164}, {"PLAN", 165}, {"POSITION", 166}, {"POST_EVENT", 167}, {"PRECISION", 168},
    {"PROCEDURE", 169}, {"PROTECTED", 170}, {"PRIMARY", 171}, {"PRIVILEGES", 172},
    {"RAW_PARTITIONS", 173}, {"RDB$DB_KEY", 174}, {"READ", 175}, {"REAL", 176},
    {"RECORD_VERSION", 177}, {"REFERENCES", 178}, {"RESERV", 179}, {"RESERVING", 180}, {"RETAIN", 181},
    {"RETURNING_VALUES", 182}, {"RETURNS", 183}, {"REVOKE", 184}, {"RIGHT", 185}, {"ROLLBACK", 186},
    {"SECOND", 187}, {"SEGMENT", 188}, {"SELECT", 189}, {"SET", 190}, {"SHARED", 191}, {"SHADOW", 192},
    {"SCHEMA", 193}, {"SINGULAR", 194}, {"SIZE", 195}, {"SMALLINT", 196}, {"SNAPSHOT", 197},
    {"SOME", 198}, {"SORT", 199}, {"SQLCODE", 200}, {"STABILITY", 201}, {"STARTING", 202},
    {"STARTS", 203}, {"STATISTICS", 204}, {"SUB_TYPE", 205}, {"SUBSTRING", 206}, {"SUM", 207},
    {"SUSPEND", 208}, {"TABLE", 209}, {"THEN", 210}, {"TIME", 211}, {"TIMESTAMP", 212},
    {"TIMEZONE_HOUR", 213}, {"TIMEZONE_MINUTE", 214}, {"TO", 215}, {"TRAILING", 216},
    {"TRANSACTION", 217}, {"TRIGGER", 218}, {"TRIM", 219}, {"UNCOMMITTED", 220}, {"UNION", 221},
    {"UNIQUE", 222}, {"UPDATE", 223}, {"UPPER", 224}, {"USER", 240}, {"VALUE", 241}, {"VALUES", 242},
    {"VARCHAR", 243}, {"VARIABLE", 244}, {"VARYING", 245}, {"VIEW", 246}, {"WAIT", 247}, {"WHEN", 248},
    {"WHERE", 249}, {"WHILE", 250}, {"WITH", 251}, {"WORK", 252}, {"WRITE", 253}, {"YEAR", 254}
}};

// Plain character comparison at compile time, so the word must be given in upper case as the table
// has it. The first match wins; 0 means not found and cannot be mistaken for a word, since the
// table's codes start at 30.
constexpr int LocalSQLCode(const char *word)
{
    for (const TParserWord &w : kLocalSQLWords) {
        const char *a = w.Word;
        const char *b = word;
        while (*a && *a == *b) {
            ++a;
            ++b;
        }
        // Both texts must end together: for FOR against FOREIGN the loop stops with the table word
        // at its end and the other at E, so a mere prefix is no match.
        if (*a == *b)
            return w.Code;
    }
    return 0;
}

constexpr int kLocalDelete = LocalSQLCode("DELETE");
constexpr int kLocalFrom = LocalSQLCode("FROM");
constexpr int kLocalInsert = LocalSQLCode("INSERT");
constexpr int kLocalInto = LocalSQLCode("INTO");
constexpr int kLocalSet = LocalSQLCode("SET");
constexpr int kLocalUpdate = LocalSQLCode("UPDATE");

// The statement loop relies on these codes; scripts and other readers of
// the table know the words by them.
static_assert(kLocalDelete == 77 && kLocalFrom == 99 && kLocalInsert == 116 && kLocalInto == 118 && kLocalSet == 190 && kLocalUpdate == 223);
static_assert(LocalSQLCode("ACTIVE") == 30 && LocalSQLCode("YEAR") == 254 && LocalSQLCode("INT") == LocalSQLCode("INTEGER"));

const TResWordList &LocalSQLWordList()
{
    // Built on the first call and shared afterwards; the initialisation of a local static runs
    // once even when several threads arrive together.
    static const TResWordList words = [] {
        TResWordList list;
        for (const TParserWord &w : kLocalSQLWords)
            list.AddResWord(QLatin1String(w.Word), w.Code);
        return list;
    }();
    return words;
}

bool IsPlainLocalSQLName(const QString &name)
{
    // Only ASCII letters count, unlike QChar::isLetter, so a name with an umlaut is not plain and
    // ends up quoted.
    const auto letter = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    if (name.isEmpty() || !letter(name.at(0)))
        return false;
    for (QChar c : name)
        if (!letter(c) && !(c >= u'0' && c <= u'9') && c != u'_')
            return false;
    return true;
}

} // namespace

int LocalSQLSymbolByResWord(const QString &Word)
{
    const int code = LocalSQLWordList().GetSymbolByWord(Word);
    // The list answers sy_EOF for a word it does not hold; turning that into sy_Ident lets callers
    // ask simply whether the word is an ordinary name.
    return code == sy_EOF ? sy_Ident : code;
}

QString LocalSQLQuoteIdent(const QString &Name)
{
    // An empty name stays empty instead of becoming a pair of quotes.
    if (Name.isEmpty())
        return Name;
    // A name with blanks, quotes or other marks would end early or change
    // the statement unquoted, so it is quoted like a reserved word.
    if (IsPlainLocalSQLName(Name) && LocalSQLSymbolByResWord(Name) == sy_Ident)
        return Name;
    // Inner quotes are doubled before the outer pair is added: A "b" becomes "A ""b""".
    QString inner = Name;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

TLocalSQLParser::TLocalSQLParser(TCustomObjs *aObjs) : TCustomSQLParser(aObjs)
{
    // The base constructor could not reach this class's table.
    BuildResWords();
}

void TLocalSQLParser::BuildResWords()
{
    // The base class fills the list first, and the local words are added to what it leaves there.
    TCustomSQLParser::BuildResWords();
    for (const TParserWord &w : kLocalSQLWords)
        ResWords().AddResWord(QLatin1String(w.Word), w.Code);
}

void TLocalSQLParser::DoAfterGetSy()
{
    // Only double quotes are rewritten. A string in single quotes stays sy_String, which SET
    // BLOBFILE needs for its file name.
    if (Sy == sy_String && QuoteCh == u'"') {
        QString inner = StrValue;
        inner.replace(u'"', QStringLiteral("\"\""));
        IdentStr = u'"' + inner + u'"';
        Sy = sy_Ident;
    }
    // Called after the rewrite, so that the base class sees an identifier and not a string.
    TCustomSQLParser::DoAfterGetSy();
}

void TLocalSQLParser::ParseText()
{
    const TSymSet stop{sy_EOF, sy_Term};
    // The table named after the current symbol's keyword(s); empty (and
    // reported) when no name follows.
    const auto tableName = [&] {
        QString name;
        if (Sy == sy_Ident)
            name = IdentStr;
        TestSy(sy_Ident);
        return name;
    };
    const auto report = [&](TStatType type, const QString &name, TDbObject kind, TDbOperation op) {
        // The rest of the statement is skipped before it is added, so the reader already stands on
        // the terminator or at the end of the text when DoAddStatement runs.
        SkipStatement(stop);
        TStatement *st = nullptr;
        DoAddStatement(type, name, kind, op, QString(), st);
        LastStatement = st;
    };
    // Primes the reader; from here on each round starts with the first symbol of a statement in
    // Sy.
    GetSy();
    while (Sy != sy_EOF) {
        StmtStart = SyStart;
        const int first = Sy;
        // An empty statement is a terminator alone: nothing to read past.
        if (first != sy_Term)
            GetSy();
        if (first == kLocalDelete && Sy == kLocalFrom) {
            GetSy();
            report(stDelete, tableName(), dboTable, odbDelete);
        } else if (first == kLocalInsert && Sy == kLocalInto) {
            GetSy();
            report(stInsert, tableName(), dboTable, odbInsert);
        } else if (first == kLocalUpdate) {
            // The table follows UPDATE directly and the read above already stands on it, so no
            // further GetSy is needed as in the two-word forms.
            report(stUpdate, tableName(), dboTable, odbUpdate);
        } else if (first == kLocalSet && IsIdent(QStringLiteral("BLOBFILE"))) {
            // BLOBFILE is not in the word table, so it was recognised by its text. The file name
            // stays empty when no string follows.
            GetSy();
            QString file;
            if (Sy == sy_String)
                file = StrValue;
            TestSy(sy_String);
            report(stSetBlobFile, file, dboUnknown, odbUnknown);
        } else {
            // A lone terminator lands here too, since it matches none of the keywords, and is
            // reported as a statement without a name.
            report(stStatement, QString(), dboUnknown, odbUnknown);
        }
        TestAndGetSy(sy_Term);
    }
}
