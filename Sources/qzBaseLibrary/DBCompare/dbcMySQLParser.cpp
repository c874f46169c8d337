/*
 * Turns MySQL and MariaDB creation text into the comparison's model, looking one symbol ahead.
 * DoGetSy puts the next symbol in Sy and its text in IdentStr, StrValue or IntValue; a parse
 * method starts with Sy on its first symbol and leaves it on the first one it has not used.
 * ParseText walks a whole script, while ParseObjText fills one existing table or view from its own
 * text, and both use the same table and view methods. Keys and indexes go to AddObj as they are
 * read and hold their table by name. Clauses the model doesn't keep are named through NotRead, and
 * reading goes on.
 */
#include "dbcMySQLParser.h"

#include "dbcComp_Ctr.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"
#include "dbcCustomObjs.h"

#include <QtCore/QSet>

#include <memory>

// Words with one code are the same symbol to the parser: INT and INTEGER both give 30, DEC and
// DECIMAL both 38. A word added here no longer comes out as sy_Ident, so ParseTable would stop
// taking an unquoted column of that name, and tests for it must use its code.
const std::vector<TParserWord> MySQLResWords = {
    {"INT", 30}, {"INTEGER", 30}, {"BIT", 31}, {"BOOL", 31}, {"TINYINT", 31}, {"SMALLINT", 32},
    {"MEDIUMINT", 33}, {"BIGINT", 34}, {"REAL", 35}, {"DOUBLE", 36}, {"FLOAT", 37}, {"DEC", 38},
    {"DECIMAL", 38}, {"NUMERIC", 39}, {"CHAR", 40}, {"CHARACTER", 40}, {"VARCHAR", 41}, {"DATE", 42},
    {"TIME", 43}, {"DATETIME", 44}, {"_<charset>", 45}, {"TINYBLOB", 46}, {"BLOB", 47}, {"MEDIUMBLOB", 48},
    {"LONGBLOB", 49}, {"TINYTEXT", 50}, {"TEXT", 51}, {"MEDIUMTEXT", 52}, {"LONGTEXT", 53}, {"ENUM", 54},
    {"SET", 55}, {"YEAR", 56}, {"PRECISION", 57}, {"UNSIGNED", 58}, {"ZEROFILL", 59}, {"NATIONAL", 60},
    {"BINARY", 61}, {"NULL", 62}, {"DEFAULT", 63}, {"SPATIAL", 64}, {"PRIMARY", 65}, {"KEY", 66},
    {"INDEX", 67}, {"FOREIGN", 68}, {"UNIQUE", 69}, {"CREATE", 70}, {"DROP", 71}, {"TABLE", 72},
    {"IF", 73}, {"NOT", 74}, {"EXISTS", 75}, {"TEMPORARY", 76}, {"INSERT", 77}, {"UPDATE", 78},
    {"DELETE", 79}, {"SELECT", 80}, {"DATABASE", 81}, {"USE", 82}, {"REFERENCES", 83}, {"ALTER", 84},
    {"ADD", 85}, {"CONSTRAINT", 86}, {"ON", 87}, {"COLLATE", 88}, {"INTO", 89}, {"FROM", 90},
    {"CASCADE", 91}, {"RESTRICT", 92}, {"CALL", 93}, {"FULLTEXT", 94}, {"REPLACE", 95}, {"OR", 96},
    {"SQL", 97}, {"AS", 98}};

namespace {

// The upper-case words that MySQLQuoteIdent must not write bare. The list is wider than
// MySQLResWords because it serves writing names, not reading them: ORDER needs quotes though the
// parser has no code for it in its table. The set is built on the first call and shared
// afterwards.
const QSet<QString> &MySQLQuotingWords()
{
    static const QSet<QString> words = [] {
        // The pieces join into one literal, so each line but the last needs its trailing blank;
        // without it CASCADE and CASE would fuse into CASCADECASE and neither would be found.
        const char *list =
            "ADD ALL ALTER ANALYZE AND AS ASC ASENSITIVE BEFORE BETWEEN BIGINT BINARY BLOB BOTH BY CALL CASCADE "
            "CASE CHANGE CHAR CHARACTER CHECK COLLATE COLUMN CONDITION CONNECTION CONSTRAINT CONTINUE CONVERT "
            "CREATE CROSS CURRENT_DATE CURRENT_TIME CURRENT_TIMESTAMP CURRENT_USER CURSOR DATABASE DATABASES "
            "DAY_HOUR DAY_MICROSECOND DAY_MINUTE DAY_SECOND DEC DECIMAL DECLARE DEFAULT DELAYED DELETE DESC "
            "DESCRIBE DETERMINISTIC DISTINCT DISTINCTROW DIV DOUBLE DROP DUAL EACH ELSE ELSEIF ENCLOSED ESCAPED "
            "EXISTS EXIT EXPLAIN FALSE FETCH FLOAT FOR FORCE FOREIGN FROM FULLTEXT GOTO GRANT GROUP HAVING "
            "HIGH_PRIORITY HOUR_MICROSECOND HOUR_MINUTE HOUR_SECOND IF IGNORE IN INDEX INFILE INNER INOUT "
            "INSENSITIVE INSERT INT INTEGER INTERVAL INTO IS ITERATE JOIN KEY KEYS KILL LEADING LEAVE LEFT LIKE "
            "LIMIT LINES LOAD LOCALTIME LOCALTIMESTAMP LOCK LONG LONGBLOB LONGTEXT LOOP LOW_PRIORITY MATCH "
            "MEDIUMBLOB MEDIUMINT MEDIUMTEXT MIDDLEINT MINUTE_MICROSECOND MINUTE_SECOND MOD MODIFIES NATURAL NOT "
            "NO_WRITE_TO_BINLOG NULL NUMERIC ON OPTIMIZE OPTION OPTIONALLY OR ORDER OUT OUTER OUTFILE PRECISION "
            "PRIMARY PROCEDURE PURGE READ READS REAL REFERENCES REGEXP RELEASE RENAME REPEAT REPLACE REQUIRE "
            "RESTRICT RETURN REVOKE RIGHT RLIKE SCHEMA SCHEMAS SECOND_MICROSECOND SELECT SENSITIVE SEPARATOR SET "
            "SHOW SMALLINT SONAME SPATIAL SPECIFIC SQL SQLEXCEPTION SQLSTATE SQLWARNING SQL_BIG_RESULT "
            "SQL_CALC_FOUND_ROWS SQL_SMALL_RESULT SSL STARTING STRAIGHT_JOIN TABLE TERMINATED THEN TINYBLOB "
            "TINYINT TINYTEXT TO TRAILING TRIGGER TRUE UNDO UNION UNIQUE UNLOCK UNSIGNED UPDATE USAGE USE USING "
            "UTC_DATE UTC_TIME UTC_TIMESTAMP VALUES VARBINARY VARCHAR VARCHARACTER VARYING WHEN WHERE WHILE WITH "
            "WRITE XOR YEAR_MONTH ZEROFILL FIELD";
        QSet<QString> set;
        for (const QString &w : QString::fromLatin1(list).split(u' '))
            set.insert(w);
        return set;
    }();
    return words;
}

// ASCII letters and every character above code 127, so accented names are read without quotes.
// Digits, the underscore and the dollar sign don't count, as they can't start a name in DoGetSy.
bool MyIsLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c.unicode() > 127;
}

bool MyIsIdentChar(QChar c)
{
    return MyIsLetter(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$';
}

// The geometry types in the order of the model's types.
const char *const MyGeometryTypes[] = {"GEOMETRY", "POINT", "CURVE", "LINESTRING", "SURFACE", "POLYGON",
                                       "GEOMETRYCOLLECTION", "MULTIPOINT", "MULTICURVE", "MULTILINESTRING",
                                       "MULTISURFACE", "MULTIPOLYGON"};

} // namespace

// Compares in upper case and answers the code of the first match: "int" gives 30. A word not in
// the table gives sy_Ident, so the result can't tell an unknown word from a plain name.
int MySQLSymbolByResWord(const QString &Word)
{
    const QString upper = Word.toUpper();
    for (const TParserWord &w : MySQLResWords)
        if (upper == QLatin1String(w.Word))
            return w.Code;
    return sy_Ident;
}

// Answers a name as it may stand in a statement. Only upper-case ASCII names outside the word list
// stay bare: ORDERS is kept, while orders, ORDER and 2ND get backquotes. A backquote inside is
// doubled, so a`b becomes `a``b`. An empty name stays empty rather than becoming a pair of quotes.
QString MySQLQuoteIdent(const QString &Name)
{
    if (Name.isEmpty())
        return Name;
    const QString upper = Name.toUpper();
    bool plain = !(Name.at(0) >= u'0' && Name.at(0) <= u'9');
    // MyIsIdentChar accepts characters above 127 for reading; for writing they force quotes, hence
    // the second test.
    for (QChar c : Name)
        if (!MyIsIdentChar(c) || c.unicode() > 127)
            plain = false;
    if (plain && upper == Name && !MySQLQuotingWords().contains(upper))
        return Name;
    return u'`' + QString(Name).replace(QStringLiteral("`"), QStringLiteral("``")) + u'`';
}

// --- TMySQLParser --------------------------------------------------------------

TMySQLParser::TMySQLParser(TCustomObjs *aObjs) : TCustomSQLParser(aObjs)
{
    // While a base constructor runs, a virtual call can't reach this class's BuildResWords, so the
    // MySQL words are added here.
    SetDatabaseType(dbMySQL);
    BuildResWords();
}

TMySQLParser::~TMySQLParser() = default;

// Keeps the common words and adds the MySQL table, which is where DoGetSy's FindResWord gets the
// msy_ codes that the parse methods test.
void TMySQLParser::BuildResWords()
{
    TCustomSQLParser::BuildResWords();
    for (const TParserWord &w : MySQLResWords)
        ResWords().AddResWord(QLatin1String(w.Word), w.Code);
}

// Without a model there are no server options to ask, and names then count as case-sensitive, so
// CaseName leaves them as written.
bool TMySQLParser::CaseSensitive() const
{
    return !Objs || Objs->MySQLServerOptions.MySQLCompareOptions()->CaseSensitiveIdentifiers;
}

// Folding happens once, as a name is read, so the exact comparisons later on (the key lookup in
// ParseReferences, the trigger lists) work on names in one form. Where case doesn't matter, Orders
// and ORDERS both become ORDERS.
QString TMySQLParser::CaseName(const QString &Name) const
{
    return CaseSensitive() ? Name : Name.toUpper();
}

// Reads one symbol, trying the terminator, a charset introducer, a bare name and a backquoted name
// in that order; numbers, strings and signs are left to the base class. On entry Ch is the
// symbol's first character and CurCh() the one after it. On leaving, Ch must be the first
// character behind the symbol.
void TMySQLParser::DoGetSy()
{
    if (m_atEnd)
        return;
    // The start of the current symbol. The parse methods save it and later copy SyStart - start
    // characters, which gives the text up to, but without, the symbol then current.
    SyStart = TxtPos - 1;
    // The terminator comes before the names, so a delimiter made of letters is not swallowed as an
    // identifier.
    if (CheckTermStr())
        return;
    // An underscore with a name character behind it is read as a charset introducer, as in
    // _utf8'abc'. A name that starts this way comes out as sy_Ident only when it is in backquotes.
    if (Ch == u'_' && MyIsIdentChar(CurCh())) {
        GetIdent();
        Sy = msy_Charset;
        return;
    }
    if (MyIsLetter(Ch)) {
        QString s = Ch;
        // A delimiter of DELIMITER may follow a name at once (END$$).
        while (MyIsIdentChar(CurCh()) && !(TermStr != QLatin1String(";") && m_txt.mid(TxtPos - 1, TermLen) == TermStr)) {
            GetChar();
            s += Ch;
        }
        // Steps off the last character of the name; without it the next call would read that
        // character again.
        GetChar();
        IdentStr = s;
        Sy = FindResWord();
        // Only names are folded. A reserved word keeps its spelling in IdentStr, so code that
        // compares such a word has to ignore case itself.
        if (Sy == sy_Ident)
            IdentStr = CaseName(s);
        return;
    }
    if (Ch == u'`') {
        QString s;
        GetChar();
        // Reads to the closing backquote, taking a doubled one as a single character: `a``b` gives
        // a`b. A name that is never closed ends with the text.
        while (!m_atEnd) {
            if (Ch == u'`') {
                if (CurCh() != u'`')
                    break;
                GetChar();
            }
            s += Ch;
            GetChar();
        }
        GetChar();
        // Set without a look at the reserved words, so `key` in backquotes is a name while a bare
        // key is msy_KEY.
        Sy = sy_Ident;
        IdentStr = CaseName(s);
        return;
    }
    TCustomSQLParser::DoGetSy();
}

// Adds MySQL's # comment to the kinds of skipped text the base class knows.
bool TMySQLParser::SkipText()
{
    if (Ch == u'#')
        return SkipComment();
    return TCustomSQLParser::SkipText();
}

bool TMySQLParser::SkipComment()
{
    if (m_atEnd || Ch != u'#')
        return TCustomSQLParser::SkipComment();
    CommentText.clear();
    GetChar();
    // Stops in front of the line break, be it LF or CR LF, and leaves that to be skipped as
    // ordinary space. A CR without an LF behind it stays part of the comment.
    while (!m_atEnd && !(Ch == u'\r' && CurCh() == u'\n') && Ch != u'\n') {
        CommentText += Ch;
        GetChar();
    }
    if (DebugLog.contains(dlComment))
        DoDbgMsg(QStringLiteral("Comment: ") + CommentText);
    return true;
}

// While ParseObjText works on an object, CurObj is set and the message is filed with that object;
// in a script there is none and the message goes the common way.
void TMySQLParser::ErrMsg(const QString &Msg)
{
    if (!CurObj)
        TCustomSQLParser::ErrMsg(Msg);
    else
        ObjErrMsg(CurObj, Msg);
}

// Answers null both without a model and for a table that isn't in it; StatementAlter relies on
// that to fall back on a scratch table.
TTblData *TMySQLParser::FindTable(const QString &Name) const
{
    return Objs ? dynamic_cast<TTblData *>(Objs->FindObj(okTables, Name)) : nullptr;
}

// Reads name or schema.name and answers the last part only: shop.orders gives orders. IdentStr is
// copied before GetSy, which overwrites it with the next symbol.
QString TMySQLParser::ReadName()
{
    QString name = IdentStr;
    TestSy(sy_Ident);
    GetSy();
    if (Sy == sy_Point) {
        GetSy();
        name = IdentStr;
        TestSy(sy_Ident);
        GetSy();
    }
    return name;
}

// [GENERATED ALWAYS] AS (expression) [VIRTUAL | STORED | PERSISTENT]: the
// expression as written, in its parentheses; kind 'S' stored (MariaDB's
// PERSISTENT is the same), 'V' virtual, the server's default.
void TMySQLParser::ParseGeneratedColumn(TFldData *Fld)
{
    if (IsIdent(QStringLiteral("GENERATED"))) {
        GetSy();
        if (!IsIdent(QStringLiteral("ALWAYS")))
            ErrMsg(QStringLiteral("Missing: <ALWAYS> (") + SyWord + IdentStr + u')');
        GetSy();
    }
    TestAndGetSy(msy_AS);
    // Sy is on the opening parenthesis here and behind the closing one after the skip, so the copy
    // holds both: AS (a + b) STORED gives "(a + b)" with kind 'S'.
    const int start = SyStart;
    SkipParenthesised();
    Fld->GeneratedExpr = CopyTxt(start, SyStart - start).trimmed();
    Fld->GeneratedKind = u'V';
    if (IsIdent(QStringLiteral("STORED")) || IsIdent(QStringLiteral("PERSISTENT"))) {
        Fld->GeneratedKind = u'S';
        GetSy();
    } else if (IsIdent(QStringLiteral("VIRTUAL"))) {
        GetSy();
    }
}

// Call it on an opening parenthesis; it ends on the symbol behind the matching one. For (a, (b))
// the depth runs 1, 2, 1, 0 and the last parenthesis ends it. Text that runs out first ends the
// loop as well.
void TMySQLParser::SkipParenthesised()
{
    TestSy(sy_LParent);
    int depth = 0;
    while (Sy != sy_EOF) {
        if (Sy == sy_LParent)
            ++depth;
        else if (Sy == sy_RParent && --depth == 0) {
            GetSy();
            return;
        }
        GetSy();
    }
}

// Reads to the end of a clause of a table, a column or an index (the next
// comma or closing parenthesis outside parentheses) and answers its text.
QString TMySQLParser::SkipClause()
{
    // Takes nothing when Sy is already on a comma, a closing parenthesis or the end, so a loop
    // around this call must test for those first or it would never move on.
    const int start = SyStart;
    while (Sy != sy_Comma && Sy != sy_RParent && Sy != sy_Term && Sy != sy_EOF) {
        if (Sy == sy_LParent)
            SkipParenthesised();
        else
            GetSy();
    }
    // Line breaks and runs of blanks shrink to one blank, so the clause can be reported on one
    // line.
    return CopyTxt(start, SyStart - start).simplified();
}

// The options after an index's columns: USING, and what the comparison
// does not compare, named with the index (table.index): its comment,
// MariaDB's IGNORED, and any other.
void TMySQLParser::ParseIndexOptions(const QString &Index)
{
    // The loop ends at the same four symbols as SkipClause. Since none of them is current inside
    // the loop, every branch uses up at least one symbol and the loop can't stand still.
    while (Sy != sy_Comma && Sy != sy_RParent && Sy != sy_Term && Sy != sy_EOF) {
        if (IsIdent(QStringLiteral("USING"))) {
            GetSy();
            GetSy();
        } else if (IsIdent(QStringLiteral("COMMENT"))) {
            GetSy();
            if (Sy == sy_Equal)
                GetSy();
            // Reported before the symbol is tested, because TestAndGetSy moves on and StrValue may
            // then hold something else.
            NotRead(QStringLiteral("index comment"), Index + QStringLiteral(": ") + StrValue);
            TestAndGetSy(sy_String);
        } else if (IsIdent(QStringLiteral("IGNORED"))) {
            NotRead(QStringLiteral("ignored index"), Index);
            GetSy();
        } else if (Sy == msy_NOT) {
            // NOT IGNORED is how every index is.
            GetSy();
            if (IsIdent(QStringLiteral("IGNORED")))
                GetSy();
        } else {
            NotRead(QStringLiteral("index option"), Index + QStringLiteral(": ") + SkipClause());
        }
    }
}

// Closes a statement. Text left over in front of the terminator is reported once and skipped, so
// one bad statement doesn't spoil the next. The last statement of a script may end without a
// terminator.
void TMySQLParser::ReadTermAndNext()
{
    if (Sy != sy_Term && Sy != sy_EOF) {
        TestSy(sy_Term);
        SkipStatement({sy_Term, sy_EOF});
    }
    if (Sy == sy_Term)
        GetSy();
}

// Fills a table or view that already exists from its ObjText; an object without text is left
// untouched. The object is passed on to ParseTable or ParseView, which therefore don't make or add
// a new one. Keys and indexes found on the way still go to the model.
void TMySQLParser::ParseObjText(TDbObj *Obj)
{
    if (!Obj || Obj->ObjText.isEmpty())
        return;
    // A script read earlier may have left another delimiter through DELIMITER; a creation text is
    // read with the semicolon.
    SetTermStr(QStringLiteral(";"));
    AssignTxt(Obj->ObjText);
    GetSy();
    CurObj = Obj;
    if (Sy == msy_CREATE) {
        GetSy();
        if (Sy == msy_OR) {
            GetSy();
            TestAndGetSy(msy_REPLACE);
        }
    } else {
        TestSy(msy_CREATE);
    }
    if (auto t = dynamic_cast<TTblData *>(Obj))
        ParseTable(t);
    else if (auto v = dynamic_cast<TViwData *>(Obj))
        ParseView(v);
    // Cleared so that later messages are no longer filed with this object.
    CurObj = nullptr;
}

// Reads a script statement by statement until the end of the text. Each branch leaves Sy at or
// before the terminator and ReadTermAndNext steps over it; DELIMITER is the exception, as its line
// has no terminator. Trigger positions are worked out last, once every CREATE TRIGGER has been
// seen.
void TMySQLParser::ParseText()
{
    GetSy();
    while (Sy != sy_EOF) {
        StmtStart = SyStart;
        if (IsIdent(QStringLiteral("COMMIT"))) {
            GetSy();
            DoAddStatement(st_Commit, QString(), dboUnknown, odbCommit, QString(), LastStatement);
        } else if (Sy == msy_SET) {
            ParseSet();
        } else if (Sy == msy_CREATE || Sy == msy_DROP || Sy == msy_ALTER) {
            // Views, indexes, drops and table changes run as they are
            // written: a script loaded for execution keeps them.
            const int reported = m_reported;
            const int errors = MsgManager().GetErrCount();
            // StatementCreate sets this for CREATE DATABASE, which is not kept as a statement; it
            // is cleared here so that one such statement doesn't hide the following ones.
            m_createDatabase = false;
            if (Sy == msy_CREATE)
                StatementCreate();
            else if (Sy == msy_DROP)
                StatementDrop();
            else
                StatementAlter();
            // Adds the statement only if its handler did not: ParseTable calls DoAddStatement
            // itself, which raises m_reported, and a second entry would run the CREATE TABLE
            // twice. A statement that raised an error is not added either.
            if (m_reported == reported && MsgManager().GetErrCount() == errors && !m_createDatabase)
                DoAddStatement(stStatement, QString(), dboUnknown, odbUnknown, QString(), LastStatement);
        } else if (Sy == msy_INSERT || Sy == msy_UPDATE || Sy == msy_DELETE) {
            // Remembered now, since the next GetSy overwrites Sy and the choice of statement type
            // and operation below still needs it.
            const int kind = Sy;
            GetSy();
            if (Sy == msy_INTO || Sy == msy_FROM)
                GetSy();
            const QString table = IdentStr;
            SkipStatement({sy_Term, sy_EOF});
            DoAddStatement(kind == msy_INSERT ? stInsert : kind == msy_UPDATE ? stUpdate : stDelete, table, dboTable,
                           kind == msy_INSERT ? odbInsert : kind == msy_UPDATE ? odbUpdate : odbDelete, QString(),
                           LastStatement);
        } else if (IsIdent(QStringLiteral("DELIMITER"))) {
            // DELIMITER text: the rest of the line ends the statements
            // that follow; the line itself is no statement.
            while (!m_atEnd && (Ch == u' ' || Ch == u'\t'))
                GetChar();
            // The delimiter is taken character by character, as text such as $$ or // is no symbol
            // yet. It ends at the first white space, so DELIMITER $$ gives "$$".
            QString term;
            while (!m_atEnd && !Ch.isSpace()) {
                term += Ch;
                GetChar();
            }
            // Without a text the delimiter in force is kept, so the rest of the script can still
            // be split.
            if (term.isEmpty()) {
                ErrMsg(QStringLiteral("Missing: delimiter (DELIMITER)"));
                term = TermStr;
            }
            // Must come before GetSy, which already looks for the terminator when it reads the
            // first symbol of the next statement.
            SetTermStr(term);
            GetSy();
            continue;
        } else if (Sy == msy_USE) {
            GetSy();
            const QString db = IdentStr;
            TestAndGetSy(sy_Ident);
            ConnectionOptions.DatabaseName = db;
            DoAddStatement(stConnect, db, dboDatabase, odbUnknown, QString(), LastStatement);
        } else if (Sy != sy_Term) {
            ErrMsg(QStringLiteral("Missing: DDL-statement. <Proc: ParseText>"));
            SkipStatement({sy_Term, sy_EOF});
        }
        ReadTermAndNext();
    }
    // The triggers' order as the script made it.
    if (Objs && !m_triggerOrder.isEmpty()) {
        // The place in the group's list, counted from 1: the second trigger of a group gets 2. A
        // trigger that this script did not create isn't found, and indexOf's -1 makes its position
        // 0.
        ForEachObjOf<TTrgData>(Objs, okTriggers, [&](TTrgData *t) {
            t->Position = int(m_triggerOrder.value(MySQLTriggerGroup(*t)).indexOf(t->ObjName)) + 1;
        });
        AssignMySQLTriggerOrder(*Objs);
    }
    // The lists belong to one script; kept, they would mix into the order of the next one.
    m_triggerOrder.clear();
}

// Counts each statement added, which is how ParseText learns whether a handler has recorded its
// statement already.
void TMySQLParser::DoAddStatement(const QString &aText, TStatType aTyp, const QString &aObjName, TDbObject aObjType,
                                  TDbOperation aOperation, const QString &aOwnName, TStatement *&Statement)
{
    ++m_reported;
    TCustomSQLParser::DoAddStatement(aText, aTyp, aObjName, aObjType, aOperation, aOwnName, Statement);
}

// Starts on SET. NAMES and CHARACTER SET are stored in the model's server options and also kept as
// statements, so a run repeats them; without a model only the statement is made.
void TMySQLParser::ParseSet()
{
    GetSy();
    if (IsIdent(QStringLiteral("FOREIGN_KEY_CHECKS"))) {
        // Read past and not recorded, so neither the model nor the list of statements shows it.
        SkipStatement({sy_Term, sy_EOF});
    } else if (IsIdent(QStringLiteral("BLOBFILE"))) {
        GetSy();
        const QString file = StrValue;
        TestAndGetSy(sy_String);
        DoAddStatement(stSetBlobFile, file, dboUnknown, odbSet, QString(), LastStatement);
    } else if (IsIdent(QStringLiteral("NAMES"))) {
        GetSy();
        // A quoted name keeps its quotes: SET NAMES 'utf8' stores 'utf8' with them and SET NAMES
        // utf8 stores the bare word. The character set below is stored without quotes in both
        // cases.
        const QString names = Sy == sy_String ? QuoteCh + StrValue + QuoteCh : IdentStr;
        GetSy();
        if (Objs)
            Objs->MySQLServerOptions.Names = names;
        DoAddStatement(stSetNames, names, dboUnknown, odbSet, QString(), LastStatement);
    } else if (Sy == msy_CHAR) {
        // GetAndTestSy moves on and tests the symbol it lands on, so a GetSy has to follow to
        // leave SET. TestAndGetSy works the other way round: it tests the current symbol and then
        // moves on.
        GetAndTestSy(msy_SET);
        GetSy();
        const QString set = Sy == sy_String ? StrValue : IdentStr;
        GetSy();
        if (Objs)
            Objs->MySQLServerOptions.CharSet = set;
        DoAddStatement(stCharSet, set, dboUnknown, odbSet, QString(), LastStatement);
    } else {
        ErrMsg(QStringLiteral("Unknown/Invalid SET-statement."));
        SkipStatement({sy_Term, sy_EOF});
    }
}

// Chooses the reader by the first word after CREATE [OR REPLACE]. The chosen method starts on that
// word, not on CREATE, just as when ParseObjText calls it. Unknown kinds are reported and skipped
// up to the terminator.
void TMySQLParser::StatementCreate()
{
    GetSy();
    bool orReplace = false;
    if (Sy == msy_OR) {
        GetSy();
        TestAndGetSy(msy_REPLACE);
        orReplace = true;
    }
    if (Sy == msy_TABLE || Sy == msy_TEMPORARY) {
        ParseTable(nullptr);
    } else if (orReplace || IsIdent(QStringLiteral("ALGORITHM")) || IsIdent(QStringLiteral("DEFINER"))
               || Sy == msy_SQL || IsIdent(QStringLiteral("VIEW"))) {
        // OR REPLACE and DEFINER can also stand before a routine or a trigger. ParseView reads the
        // definer first and hands such a statement on to ParseRoutine.
        ParseView(nullptr);
    } else if (IsIdent(QStringLiteral("PROCEDURE")) || IsIdent(QStringLiteral("FUNCTION")) ||
               IsIdent(QStringLiteral("TRIGGER"))) {
        ParseRoutine();
    } else if (Sy == msy_INDEX || Sy == msy_UNIQUE || Sy == msy_FULLTEXT || Sy == msy_SPATIAL) {
        ParseIndex();
    } else if (Sy == msy_DATABASE) {
        // Left to whoever makes the connection.
        m_createDatabase = true;
        SkipStatement({sy_Term, sy_EOF});
    } else if (IsIdent(QStringLiteral("EVENT")) || IsIdent(QStringLiteral("SEQUENCE"))) {
        // Events and MariaDB's sequences are named as the catalogue reader
        // names them, not read.
        const QString kind = IdentStr.toLower();
        // The kind was copied above because this GetSy replaces IdentStr, first by IF or the
        // object's name.
        GetSy();
        if (Sy == msy_IF) {
            GetSy();
            TestAndGetSy(msy_NOT);
            TestAndGetSy(msy_EXISTS);
        }
        if (Sy == sy_Ident)
            NotRead(kind, IdentStr);
        SkipStatement({sy_Term, sy_EOF});
    } else {
        ErrMsg(QStringLiteral("Invalid/Unknown CREATE-statement."));
        SkipStatement({sy_Term, sy_EOF});
    }
}

// Checks the form DROP TABLE [IF EXISTS] name and takes nothing out of the model; ParseText then
// records the statement as it is written.
void TMySQLParser::StatementDrop()
{
    GetSy();
    if (Sy != msy_TABLE) {
        ErrMsg(QStringLiteral("Invalid DROP-statement."));
        SkipStatement({sy_Term, sy_EOF});
        return;
    }
    GetSy();
    if (Sy == msy_IF) {
        GetSy();
        TestAndGetSy(msy_EXISTS);
    }
    ReadName();
}

// Applies ADD of a key or constraint and MODIFY of a column to the model's table. Sy is on ALTER
// at the start; the closing SkipStatement leaves it at the terminator for ReadTermAndNext.
void TMySQLParser::StatementAlter()
{
    GetSy();
    if (Sy != msy_TABLE) {
        ErrMsg(QStringLiteral("Unknown/Invalid symbol in ALTER: ") + SyWord);
        SkipStatement({sy_Term, sy_EOF});
        return;
    }
    GetSy();
    const QString name = ReadName();
    TTblData *tbl = FindTable(name);
    std::unique_ptr<TTblData> scratch;
    if (!tbl) {
        scratch = std::make_unique<TTblData>(Objs);
        scratch->ObjName = name;
        tbl = scratch.get();
    }
    if (Sy == msy_ADD) {
        GetSy();
        if (Sy == msy_PRIMARY)
            ParsePrimaryKey(tbl, QString());
        else if (Sy == msy_FOREIGN)
            ParseForeignKey(tbl, QString());
        else if (Sy == msy_CONSTRAINT)
            ParseConstraint(tbl);
        else
            ErrMsg(QStringLiteral("Unknown/Invalid symbol in ALTER TABLE statement: ") + SyWord);
    } else if (IsIdent(QStringLiteral("MODIFY"))) {
        GetSy();
        if (IsIdent(QStringLiteral("COLUMN")))
            GetSy();
        // A known column is overwritten in place and keeps its position in the table. For an
        // unknown one the definition is read into a temporary, so that its syntax is still
        // checked, and then dropped.
        TFldData *existing = tbl->Fields.Find(IdentStr);
        TFldData temporary(Objs);
        TFldData *into = existing ? existing : &temporary;
        into->TableName = tbl->ObjName;
        into->Owner = tbl;
        ParseField(tbl, into);
    } else {
        ErrMsg(QStringLiteral("Unknown/Invalid symbol in ALTER TABLE statement: ") + SyWord);
    }
    SkipStatement({sy_Term, sy_EOF});
}

// Starts on TABLE or TEMPORARY. With a table given, it is filled in place and keeps its own name,
// the name in the text being read only to get past it. With null a new table is made, named from
// the text and added to the model at the end.
void TMySQLParser::ParseTable(TTblData *Tbl)
{
    bool temporary = false;
    if (Sy == msy_TEMPORARY) {
        temporary = true;
        GetSy();
    }
    TestAndGetSy(msy_TABLE);
    if (Sy == msy_IF) {
        GetSy();
        TestAndGetSy(msy_NOT);
        TestAndGetSy(msy_EXISTS);
    }
    std::unique_ptr<TTblData> made;
    TTblData *tbl = Tbl;
    const QString name = ReadName();
    if (!tbl) {
        made = std::make_unique<TTblData>(Objs);
        tbl = made.get();
        tbl->ObjName = name;
    }
    tbl->GlobalTemporary = temporary;
    TestAndGetSy(sy_LParent);
    for (;;) {
        // Tested before the column case, which would otherwise take PERIOD for the name of a
        // column.
        if (IsIdent(QStringLiteral("PERIOD"))) {
            NotRead(QStringLiteral("table clause"), tbl->ObjName + QStringLiteral(": ") + SkipClause());
        } else if (Sy == sy_Ident) {
            ParseField(tbl);
        } else if (Sy == msy_PRIMARY) {
            ParsePrimaryKey(tbl, QString());
        } else if (Sy == msy_UNIQUE) {
            ParseUnique(tbl);
        } else if (Sy == msy_KEY || Sy == msy_INDEX) {
            ParseKey(tbl, false, false, false);
        } else if (Sy == msy_FULLTEXT || Sy == msy_SPATIAL) {
            // Kept before GetSy moves on. ParseKey then starts on KEY, INDEX, the index name or
            // the column list, as all of these may follow FULLTEXT or SPATIAL.
            const bool fullText = Sy == msy_FULLTEXT;
            GetSy();
            ParseKey(tbl, false, fullText, !fullText);
        } else if (Sy == msy_FOREIGN) {
            ParseForeignKey(tbl, QString());
        } else if (Sy == msy_REFERENCES) {
            auto ctr = std::make_unique<TCtrData>(Objs);
            ctr->SetCtType(ctReferences);
            ctr->SetTblName(tbl->ObjName);
            ParseReferences(ctr.get());
            DoLogNextLine(QStringLiteral("References: ") + ctr->Def());
            AddObj(ctr.release(), true);
        } else if (Sy == msy_CONSTRAINT) {
            ParseConstraint(tbl);
        } else if (IsIdent(QStringLiteral("CHECK"))) {
            ParseCheck(tbl, QString());
        } else if (Sy == sy_Comma || Sy == sy_RParent || Sy == sy_Term || Sy == sy_EOF) {
            // Reached by an empty list or a comma with nothing behind it, as in (a INT, ). Leaving
            // the loop lets the closing parenthesis and the table options be read as usual.
            ErrMsg(QStringLiteral("Missing: column or key definition (") + SyWord + u')');
            break;
        } else {
            // PERIOD FOR ... and whatever else the server may add: named,
            // the rest of the table read on.
            NotRead(QStringLiteral("table clause"), tbl->ObjName + QStringLiteral(": ") + SkipClause());
        }
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    TestAndGetSy(sy_RParent);
    ParseTableOptions(tbl);
    DoAddStatement(stStatement, tbl->ObjName, dboTable, odbCreate, QString(), LastStatement);
    // A new table joins the model only now, after its keys and indexes, so AddObj can't count on
    // finding the table when it gets those. release() gives the table away, so it has to be the
    // last use of the pointer here.
    if (made) {
        DoLogNextLine(QStringLiteral("Table: ") + tbl->ObjName);
        AddObj(made.release(), true);
    }
}

// Reads the options behind the column list in whatever order they come, until a symbol that starts
// none. What the comparison needs is kept in the table; the rest is read past.
void TMySQLParser::ParseTableOptions(TTblData *Tbl)
{
    TMySQLTableOptions *o = Tbl->MySQLOptions();
    for (;;) {
        // Starts on the option's name and answers its value with or without an equals sign, so
        // ENGINE=InnoDB and ENGINE InnoDB give the same. A string comes without its quotes.
        const auto value = [this]() {
            GetSy();
            if (Sy == sy_Equal)
                GetSy();
            const QString v = Sy == sy_String ? StrValue : Sy == sy_Integer || Sy == sy_Float ? StrValue : IdentStr;
            // An option without a value at the end of the statement must not use up the
            // terminator, which ReadTermAndNext expects.
            if (Sy != sy_Term && Sy != sy_EOF)
                GetSy();
            return v;
        };
        if (IsIdent(QStringLiteral("ENGINE")) || IsIdent(QStringLiteral("TYPE"))) {
            const QString engine = value();
            // HEAP is the older name of the MEMORY engine; with one spelling the two don't show up
            // as a difference.
            o->Engine = engine.compare(QLatin1String("HEAP"), Qt::CaseInsensitive) == 0 ? QStringLiteral("MEMORY")
                                                                                         : engine;
        } else if (IsIdent(QStringLiteral("COMMENT"))) {
            Tbl->Description = value();
        } else if (Sy == msy_DEFAULT) {
            // DEFAULT is only a prefix here; the next turn of the loop reads the CHARSET,
            // CHARACTER SET or COLLATE behind it.
            GetSy();
        } else if (Sy == msy_CHAR) {
            GetAndTestSy(msy_SET);
            o->DefaultCharset = value();
        } else if (IsIdent(QStringLiteral("CHARSET"))) {
            o->DefaultCharset = value();
        } else if (Sy == msy_COLLATE) {
            o->Collation = value();
        } else if (IsIdent(QStringLiteral("PACK_KEYS"))) {
            o->PackKeys = value();
        } else if (IsIdent(QStringLiteral("PARTITION"))) {
            ParsePartitioning(Tbl);
        } else if (IsIdent(QStringLiteral("WITH"))) {
            // MariaDB's system versioning keeps a table's history: not
            // compared.
            const int start = SyStart;
            for (int i = 0; i < 3 && Sy == sy_Ident; ++i)
                GetSy();
            NotRead(CopyTxt(start, SyStart - start).simplified().toLower(), Tbl->ObjName);
        } else if (Sy == sy_Ident && !IsIdent(QStringLiteral("AS"))) {
            // The options the server adds as it pleases (AUTO_INCREMENT,
            // ROW_FORMAT, PAGE_CHECKSUM ...) are read past: they are no
            // part of the table's structure.
            value();
        } else {
            break;
        }
    }
}

// PARTITION BY [LINEAR] {RANGE | LIST} [COLUMNS] (expression) | [LINEAR]
// {HASH (expression) | KEY [ALGORITHM = n] (columns)} [PARTITIONS n]
// [SUBPARTITION BY ...] [(PARTITION name [VALUES {LESS THAN {(values) |
// MAXVALUE} | IN (values)}] [options], ...)], at PARTITION: the method and
// its expression, the number of partitions and each partition with its
// values, as one writes them again; each partition's storage options (the
// server adds ENGINE = ...) are no part of it.
void TMySQLParser::ParsePartitioning(TTblData *Tbl)
{
    GetSy();
    if (!IsIdent(QStringLiteral("BY")))
        ErrMsg(QStringLiteral("Missing: BY (") + SyWord + u')');
    GetSy();
    QStringList words;
    // Collects the words of the method in upper case, up to the expression or a PARTITIONS count:
    // RANGE COLUMNS (d) leaves RANGE and COLUMNS here, and the parenthesised part is read after
    // the loop.
    while (Sy == sy_Ident && !IsIdent(QStringLiteral("PARTITIONS")) && !IsIdent(QStringLiteral("SUBPARTITION"))) {
        words << IdentStr.toUpper();
        GetSy();
        if (Sy == sy_Equal) {
            // KEY ALGORITHM = n
            GetSy();
            words.last() += QStringLiteral(" = ") + StrValue;
            GetSy();
        }
    }
    QString expression;
    if (Sy == sy_LParent) {
        const int start = SyStart;
        SkipParenthesised();
        expression = CopyTxt(start, SyStart - start).trimmed();
    }
    // Method and expression are joined by a blank: range (id) becomes "RANGE (id)". The expression
    // keeps its spelling; only the words before it are put in upper case.
    Tbl->PartitionBy = words.join(u' ') + u' ' + expression;
    Tbl->PartitionCount = 0;
    // The table may be an existing one, so the old partitions go before the new ones are added. A
    // count of 0 stands for no PARTITIONS clause.
    Tbl->PartitionList.clear();
    if (IsIdent(QStringLiteral("PARTITIONS"))) {
        GetSy();
        Tbl->PartitionCount = int(IntValue);
        TestAndGetSy(sy_Integer);
    }
    if (IsIdent(QStringLiteral("SUBPARTITION"))) {
        // Subpartitions are kept as written.
        const int start = SyStart;
        while (Sy != sy_LParent && Sy != sy_Term && Sy != sy_EOF) {
            if (Sy == sy_LParent)
                SkipParenthesised();
            else
                GetSy();
        }
        Tbl->PartitionBy += u' ' + CopyTxt(start, SyStart - start).simplified();
    }
    if (Sy != sy_LParent)
        return;
    GetSy();
    while (IsIdent(QStringLiteral("PARTITION"))) {
        GetSy();
        // The partition is rebuilt in one fixed form, so spacing and storage options make no
        // difference. With case-sensitive names, p0 VALUES LESS THAN (10) ENGINE = InnoDB becomes
        // "PARTITION `p0` VALUES LESS THAN (10)"; the backquotes come from the lower-case letter.
        QString partition = QStringLiteral("PARTITION ") + MySQLQuoteIdent(IdentStr);
        TestAndGetSy(sy_Ident);
        if (IsIdent(QStringLiteral("VALUES"))) {
            GetSy();
            if (IsIdent(QStringLiteral("LESS"))) {
                GetSy();
                if (IsIdent(QStringLiteral("THAN")))
                    GetSy();
                partition += QStringLiteral(" VALUES LESS THAN ");
                if (IsIdent(QStringLiteral("MAXVALUE"))) {
                    partition += QStringLiteral("MAXVALUE");
                    GetSy();
                }
            } else {
                partition += QStringLiteral(" VALUES IN ");
                GetSy();
            }
            if (Sy == sy_LParent) {
                const int start = SyStart;
                SkipParenthesised();
                partition += CopyTxt(start, SyStart - start).trimmed();
            }
        }
        // ENGINE = ..., COMMENT = ..., subpartitions: not compared.
        while (Sy != sy_Comma && Sy != sy_RParent && Sy != sy_Term && Sy != sy_EOF) {
            if (Sy == sy_LParent)
                SkipParenthesised();
            else
                GetSy();
        }
        Tbl->PartitionList << partition;
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    TestAndGetSy(sy_RParent);
}

// Reads one column, starting on its name and ending on the comma or parenthesis behind it. Into is
// overwritten where it is given; otherwise a new column is made and added to Tbl. A key or
// reference written with the column becomes a constraint of its own in the model.
TFldData *TMySQLParser::ParseField(TTblData *Tbl, TFldData *Into)
{
    std::unique_ptr<TFldData> made;
    TFldData *f = Into;
    if (!f) {
        made = std::make_unique<TFldData>(Objs);
        f = made.get();
        f->TableName = Tbl->ObjName;
        f->Owner = Tbl;
    }
    f->ObjName = IdentStr;
    GetSy();
    // Sy and IdentStr change with the next GetSy, while the type is still needed for its length,
    // scale and enum values below. The word is put in upper case because CaseName may have left it
    // as written.
    const int type = Sy;
    const QString word = IdentStr.toUpper();
    // A column accepts null unless NOT NULL or a primary key says otherwise. The values are reset
    // because a column changed by MODIFY still has its old ones.
    f->Nullable = true;
    f->Invisible = false;
    f->Precision = 0;
    f->Scale = 0;
    f->Length = 0;
    switch (type) {
    case msy_INT: f->FieldType = iftInteger; break;
    case msy_TINYINT: f->FieldType = iftTinyInt; break;
    case msy_SMALLINT: f->FieldType = iftSmallInt; break;
    case msy_MEDIUMINT: f->FieldType = iftMediumInt; break;
    case msy_BIGINT: f->FieldType = iftBigInt; break;
    case msy_REAL: f->FieldType = iftReal; break;
    case msy_DOUBLE: f->FieldType = iftDouble; break;
    case msy_FLOAT: f->FieldType = iftFloat; break;
    case msy_DECIMAL: f->FieldType = iftDecimal; break;
    case msy_NUMERIC: f->FieldType = iftNumeric; break;
    case msy_CHAR: f->FieldType = iftChar; break;
    case msy_VARCHAR: f->FieldType = iftVarchar; break;
    case msy_DATE: f->FieldType = iftDate; break;
    case msy_TIME: f->FieldType = iftTime; break;
    case msy_DATETIME: f->FieldType = iftDateTime; break;
    case msy_YEAR: f->FieldType = iftYear; break;
    case msy_TINYBLOB: f->FieldType = iftTinyBlob; break;
    case msy_BLOB: f->FieldType = iftBlob; break;
    case msy_MEDIUMBLOB: f->FieldType = iftMediumBlob; break;
    case msy_LONGBLOB: f->FieldType = iftLongBlob; break;
    case msy_TINYTEXT: f->FieldType = iftTinyText; break;
    case msy_TEXT: f->FieldType = iftText; break;
    case msy_MEDIUMTEXT: f->FieldType = iftMediumText; break;
    case msy_LONGTEXT: f->FieldType = iftLongText; break;
    case msy_ENUM: f->FieldType = iftEnum; break;
    case msy_SET: f->FieldType = iftSet; break;
    case msy_NATIONAL: f->FieldType = iftNationalChar; break;
    default: {
        f->FieldType = iftUnknown;
        if (type == sy_Ident && word == QLatin1String("TIMESTAMP"))
            f->FieldType = iftTimeStamp;
        // BOOLEAN is the server's TINYINT(1).
        if (type == sy_Ident && (word == QLatin1String("BOOL") || word == QLatin1String("BOOLEAN"))) {
            f->FieldType = iftTinyInt;
            f->Precision = 1;
        }
        // The place in the 12 names is the offset from iftGeometry: POLYGON has index 5 and gives
        // iftGeometry + 5. The array and the enumeration must therefore keep the same order.
        for (int i = 0; type == sy_Ident && i < 12; ++i)
            if (word == QLatin1String(MyGeometryTypes[i]))
                f->FieldType = TDBFieldType(iftGeometry + i);
        if (f->FieldType == iftUnknown)
            ErrMsg(QStringLiteral("Invalid field-type: ") + SyWord + u' ' + IdentStr);
        break;
    }
    }
    GetSy();
    // DOUBLE PRECISION is the same type as DOUBLE, so the second word is dropped.
    if (type == msy_DOUBLE && Sy == msy_PRECISION)
        GetSy();
    if (type == msy_NATIONAL)
        TestAndGetSy(msy_CHAR);
    if (type == msy_ENUM || type == msy_SET) {
        ParseEnumValues(f);
    } else if (Sy == sy_LParent) {
        GetSy();
        // IntValue is taken before TestAndGetSy, which moves on to the next symbol and checks only
        // that this one was a number.
        const int first = int(IntValue);
        TestAndGetSy(sy_Integer);
        int second = 0;
        if (Sy == sy_Comma) {
            GetSy();
            second = int(IntValue);
            TestAndGetSy(sy_Integer);
        }
        TestAndGetSy(sy_RParent);
        // What the numbers mean depends on the type: VARCHAR(50) sets Length 50, DECIMAL(10,2)
        // sets Precision 10 and Scale 2, and INT(11) sets nothing, so it equals a plain INT.
        if (type == msy_CHAR || type == msy_VARCHAR || type == msy_NATIONAL) {
            f->Length = first;
        } else if (type == msy_TINYINT) {
            // A display width is no part of an integer's type, but for
            // TINYINT(1), which is how the server keeps a BOOLEAN.
            f->Precision = first == 1 ? 1 : 0;
        } else if (type != msy_INT && type != msy_BIGINT && type != msy_SMALLINT && type != msy_MEDIUMINT) {
            f->Precision = first;
            f->Scale = second;
        }
    }
    if (Sy == msy_CHAR) {
        GetAndTestSy(msy_SET);
        GetSy();
        f->CharSet = IdentStr;
        GetSy();
    }
    if (Sy == msy_COLLATE) {
        GetSy();
        f->Collation = IdentStr;
        GetSy();
    }
    // The flag takes the result of the test either way, so a column being changed also loses an
    // UNSIGNED it had before. The same goes for Zerofill and Binary.
    f->Unsigned = Sy == msy_UNSIGNED;
    if (f->Unsigned)
        GetSy();
    f->Zerofill = Sy == msy_ZEROFILL;
    if (f->Zerofill)
        GetSy();
    f->Binary = Sy == msy_BINARY;
    if (f->Binary)
        GetSy();
    f->DefaultValue.clear();
    // These clauses may come in any order and number, so the loop runs until a symbol that is none
    // of them. An explicit NULL changes nothing, as Nullable is already true.
    for (;;) {
        if (Sy == msy_NOT) {
            GetAndTestSy(msy_NULL);
            GetSy();
            f->Nullable = false;
        } else if (Sy == msy_NULL) {
            GetSy();
        } else if (Sy == msy_DEFAULT) {
            f->DefaultValue = ExtractDefaultValue();
        } else if (IsIdent(QStringLiteral("GENERATED")) || Sy == msy_AS) {
            ParseGeneratedColumn(f);
        } else if (IsIdent(QStringLiteral("INVISIBLE"))) {
            // MariaDB: left out of SELECT * and of an INSERT without a
            // column list.
            f->Invisible = true;
            GetSy();
        } else {
            break;
        }
    }
    f->AutoIncrement = IsIdent(QStringLiteral("AUTO_INCREMENT"));
    if (f->AutoIncrement)
        GetSy();
    if (Sy == msy_PRIMARY) {
        GetAndTestSy(msy_KEY);
        GetSy();
        auto ctr = std::make_unique<TCtrData>(Objs);
        ctr->SetCtType(ctPKey);
        ctr->SetTblName(Tbl->ObjName);
        // A bare PRIMARY KEY means the column just read; a list in parentheses names the columns
        // itself.
        if (Sy == sy_LParent)
            ParseIdxFlds(nullptr, &ctr->Fields);
        else
            ctr->Fields << f->ObjName;
        // A key's columns are never null, as the server keeps them.
        f->Nullable = false;
        DoLogNextLine(QStringLiteral("Primary Key: ") + ctr->Def());
        AddObj(ctr.release(), true);
    }
    const QString column = Tbl->ObjName + u'.' + f->ObjName;
    // Each branch has to move on, or the loop would stay on the same symbol. The last one is sure
    // to, since SkipClause stops only at the symbols this condition excludes.
    while (Sy != sy_Comma && Sy != sy_RParent && Sy != sy_Term && Sy != sy_EOF) {
        if (IsIdent(QStringLiteral("COMMENT"))) {
            GetSy();
            f->Description = StrValue;
            TestAndGetSy(sy_String);
        } else if (IsIdent(QStringLiteral("CHECK"))) {
            GetSy();
            // The column's own check is read past and not kept, unlike a table's check, which
            // ParseCheck adds to the model.
            SkipParenthesised();
        } else if (Sy == msy_UNIQUE) {
            // KEY is optional after UNIQUE. The constraint has no name in the text and gets none
            // here.
            GetSy();
            if (Sy == msy_KEY)
                GetSy();
            auto ctr = std::make_unique<TCtrData>(Objs);
            ctr->SetCtType(ctUnique);
            ctr->SetTblName(Tbl->ObjName);
            ctr->Fields << f->ObjName;
            DoLogNextLine(QStringLiteral("Unique: ") + ctr->Def());
            AddObj(ctr.release(), true);
        } else if (Sy == msy_REFERENCES) {
            auto ctr = std::make_unique<TCtrData>(Objs);
            ctr->SetCtType(ctFKey);
            ctr->SetTblName(Tbl->ObjName);
            ctr->Fields << f->ObjName;
            ParseReferences(ctr.get());
            DoLogNextLine(QStringLiteral("Foreign Key: ") + ctr->Def());
            AddObj(ctr.release(), true);
        } else if (IsIdent(QStringLiteral("WITH")) || IsIdent(QStringLiteral("WITHOUT"))) {
            // A column kept out of (or put in) its table's history.
            const int start = SyStart;
            for (int i = 0; i < 3 && Sy == sy_Ident; ++i)
                GetSy();
            NotRead(QStringLiteral("column ") + CopyTxt(start, SyStart - start).simplified().toLower(), column);
        } else {
            // Whatever else the server keeps of a column: named, the table
            // read on.
            NotRead(QStringLiteral("column clause"), column + QStringLiteral(": ") + SkipClause());
        }
    }
    // The table takes the new column over, so the caller gets the pointer that Add answers; a
    // column passed in as Into is already owned elsewhere.
    if (made)
        return Tbl->Fields.Add(std::move(made));
    return f;
}

// Reads the value list of ENUM or SET, replacing values read before, so a changed column doesn't
// collect both lists.
void TMySQLParser::ParseEnumValues(TFldData *Fld)
{
    Fld->EnumValues.clear();
    TestAndGetSy(sy_LParent);
    while (Sy == sy_String) {
        // StrValue comes without its quotes; they are put back and inner ones doubled, so it's is
        // stored as 'it''s' and can be written into a statement as it stands.
        Fld->EnumValues << u'\'' + QString(StrValue).replace(QStringLiteral("'"), QStringLiteral("''")) + u'\'';
        GetSy();
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    TestAndGetSy(sy_RParent);
}

// DEFAULT value: a literal, a name (CURRENT_TIMESTAMP), a function call
// with its arguments (MariaDB writes concat('a','-') and nextval(`s`)) or an
// expression in parentheses, each as written; then ON UPDATE.
QString TMySQLParser::ExtractDefaultValue()
{
    GetSy();
    QString value;
    const auto quoted = [this]() {
        return u'\'' + QString(StrValue).replace(QStringLiteral("'"), QStringLiteral("''")) + u'\'';
    };
    // A name or a call of one, as written.
    const auto call = [this]() {
        // Covers a plain name as well as a call: CURRENT_TIMESTAMP and CURRENT_TIMESTAMP(6) are
        // both copied whole. The copy ends at the next symbol, so the blanks before it are trimmed
        // off.
        const int start = SyStart;
        GetSy();
        if (Sy == sy_LParent)
            SkipParenthesised();
        return CopyTxt(start, SyStart - start).trimmed();
    };
    if (Sy == sy_Ident && !IsIdent(QStringLiteral("ON"))) {
        value = call();
    } else if (Sy == sy_LParent) {
        const int start = SyStart;
        SkipParenthesised();
        value = CopyTxt(start, SyStart - start).trimmed();
    } else if (Sy == sy_Integer || Sy == sy_Float) {
        // Numbers stay without quotes and strings get theirs back, so DEFAULT 0 and DEFAULT '0'
        // remain different texts.
        value = StrValue;
        GetSy();
    } else if (Sy == sy_String) {
        value = quoted();
        GetSy();
    } else if (Sy == sy_Minus || Sy == sy_Plus) {
        // A plus sign is dropped, so +5 and 5 give the same text; -5 keeps its minus.
        const QString sign = Sy == sy_Minus ? QStringLiteral("-") : QString();
        GetSy();
        if (Sy == sy_Integer || Sy == sy_Float)
            value = sign + StrValue;
        else
            ErrMsg(QStringLiteral("DEFAUT ") + sign + SyWord + QStringLiteral(" error..."));
        GetSy();
    } else if (Sy == msy_NULL) {
        // DEFAULT NULL answers an empty text, the same as a column without a default, so the two
        // don't differ in a comparison.
        GetSy();
        return QString();
    } else {
        ErrMsg(QStringLiteral("DEFAUT ") + SyWord + QStringLiteral(" error..."));
        GetSy();
    }
    if (Sy == msy_ON) {
        // The update rule is kept as part of the default's text, as in "CURRENT_TIMESTAMP ON
        // UPDATE CURRENT_TIMESTAMP", so a change of either part changes the value.
        GetAndTestSy(msy_UPDATE);
        GetSy();
        value += QStringLiteral(" ON UPDATE ") + call();
    }
    return value;
}

// Reads a column list in parentheses for an index or a constraint, and the caller passes null for
// the one it doesn't have. Prefix length and direction are kept only for an index; a constraint
// gets just the names, in order.
void TMySQLParser::ParseIdxFlds(TIdxData *Idx, QStringList *Names)
{
    TestAndGetSy(sy_LParent);
    while (Sy == sy_Ident) {
        const QString name = IdentStr;
        GetSy();
        // 0 stands for the whole column; name(10) gives 10 for an index on the first ten
        // characters.
        int length = 0;
        if (Sy == sy_LParent) {
            GetSy();
            length = int(IntValue);
            TestAndGetSy(sy_Integer);
            TestAndGetSy(sy_RParent);
        }
        bool descending = false;
        if (IsIdent(QStringLiteral("ASC")) || IsIdent(QStringLiteral("DESC"))) {
            descending = IsIdent(QStringLiteral("DESC"));
            GetSy();
        }
        if (Idx) {
            TFldData *f = Idx->AddFld(name, descending);
            f->Length = length;
        }
        if (Names)
            Names->append(name);
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    TestAndGetSy(sy_RParent);
}

// Starts on PRIMARY; Name is empty unless CONSTRAINT gave one. The columns are read as names and
// looked up in the table afterwards.
void TMySQLParser::ParsePrimaryKey(TTblData *Tbl, const QString &Name)
{
    GetAndTestSy(msy_KEY);
    GetSy();
    auto ctr = std::make_unique<TCtrData>(Objs);
    ctr->SetCtType(ctPKey);
    ctr->ObjName = Name;
    ctr->SetTblName(Tbl->ObjName);
    // USING and the index type may stand before the column list; the two calls step over both
    // words. Behind the list, ParseIndexOptions does the same.
    if (IsIdent(QStringLiteral("USING"))) {
        GetSy();
        GetSy();
    }
    ParseIdxFlds(nullptr, &ctr->Fields);
    ParseIndexOptions(Tbl->ObjName + QStringLiteral(".PRIMARY"));
    // A key's columns can't be null even if their definitions don't say so. Only columns already
    // read are found, which is enough for a CREATE TABLE that lists its keys last; names not found
    // are passed over.
    for (const QString &name : ctr->Fields)
        if (TFldData *f = Tbl->Fields.Find(name))
            f->Nullable = false;
    DoLogNextLine(QStringLiteral("Primary Key: ") + ctr->Def());
    AddObj(ctr.release(), true);
}

// UNIQUE KEY or UNIQUE INDEX, as SHOW CREATE TABLE writes it, becomes an index with its Unique
// flag set; UNIQUE alone becomes a constraint. The two kinds are kept in different objects.
void TMySQLParser::ParseUnique(TTblData *Tbl)
{
    GetSy();
    if (Sy == msy_KEY || Sy == msy_INDEX) {
        ParseKey(Tbl, true, false, false);
        return;
    }
    auto ctr = std::make_unique<TCtrData>(Objs);
    ctr->SetCtType(ctUnique);
    ctr->SetTblName(Tbl->ObjName);
    if (Sy == sy_Ident) {
        ctr->IndexName = IdentStr;
        GetSy();
    }
    if (IsIdent(QStringLiteral("USING"))) {
        GetSy();
        GetSy();
    }
    ParseIdxFlds(nullptr, &ctr->Fields);
    ParseIndexOptions(Tbl->ObjName + u'.' + ctr->IndexName);
    DoLogNextLine(QStringLiteral("Unique: ") + ctr->Def());
    AddObj(ctr.release(), true);
}

// Reads an index inside CREATE TABLE. KEY or INDEX is skipped if still there, since FULLTEXT and
// SPATIAL may stand without it. An index without a name keeps an empty ObjName.
void TMySQLParser::ParseKey(TTblData *Tbl, bool Unique, bool FullText, bool Spatial)
{
    if (Sy == msy_KEY || Sy == msy_INDEX)
        GetSy();
    auto idx = std::make_unique<TIdxData>(Objs);
    idx->TblName = Tbl->ObjName;
    idx->Unique = Unique;
    idx->FullText = FullText;
    idx->Spatial = Spatial;
    if (Sy == sy_Ident) {
        idx->ObjName = IdentStr;
        GetSy();
    }
    if (IsIdent(QStringLiteral("USING"))) {
        GetSy();
        GetSy();
    }
    ParseIdxFlds(idx.get(), nullptr);
    ParseIndexOptions(Tbl->ObjName + u'.' + idx->ObjName);
    DoLogNextLine(QStringLiteral("Index: ") + idx->Def());
    AddObj(idx.release(), true);
}

// Reads CREATE [UNIQUE | FULLTEXT | SPATIAL] INDEX, starting on the word after CREATE. Unlike in a
// table, the name is required, and the table is known only after ON, so TblName is set late but
// before the options are reported under it.
void TMySQLParser::ParseIndex()
{
    bool unique = false, fullText = false, spatial = false;
    if (Sy == msy_UNIQUE || Sy == msy_FULLTEXT || Sy == msy_SPATIAL) {
        unique = Sy == msy_UNIQUE;
        fullText = Sy == msy_FULLTEXT;
        spatial = Sy == msy_SPATIAL;
        GetSy();
    }
    TestAndGetSy(msy_INDEX);
    auto idx = std::make_unique<TIdxData>(Objs);
    idx->ObjName = IdentStr;
    TestAndGetSy(sy_Ident);
    idx->Unique = unique;
    idx->FullText = fullText;
    idx->Spatial = spatial;
    TestAndGetSy(msy_ON);
    idx->TblName = ReadName();
    ParseIdxFlds(idx.get(), nullptr);
    ParseIndexOptions(idx->TblName + u'.' + idx->ObjName);
    DoLogNextLine(QStringLiteral("Index: ") + idx->Def());
    AddObj(idx.release(), true);
}

// Starts on FOREIGN; Name is the one from CONSTRAINT, or empty.
void TMySQLParser::ParseForeignKey(TTblData *Tbl, const QString &Name)
{
    GetAndTestSy(msy_KEY);
    GetSy();
    auto ctr = std::make_unique<TCtrData>(Objs);
    ctr->SetCtType(ctFKey);
    ctr->ObjName = Name;
    ctr->SetTblName(Tbl->ObjName);
    // The name of the index MySQL makes for the key.
    if (Sy == sy_Ident) {
        // The constraint's name wins: CONSTRAINT fk1 FOREIGN KEY ix1 (a) is fk1, and ix1 serves as
        // the name only when there is no other.
        if (Name.isEmpty())
            ctr->ObjName = IdentStr;
        GetSy();
    }
    ParseIdxFlds(nullptr, &ctr->Fields);
    // Only tested, not stepped over, because ParseReferences starts by moving off this word.
    TestSy(msy_REFERENCES);
    ParseReferences(ctr.get());
    DoLogNextLine(QStringLiteral("Foreign Key: ") + ctr->Def());
    AddObj(ctr.release(), true);
}

// Starts on REFERENCES and fills in the target table, its columns and the rules for update and
// delete. The caller keeps the constraint and adds it to the model afterwards.
void TMySQLParser::ParseReferences(TCtrData *Ctr)
{
    GetSy();
    Ctr->SetRefTblName(ReadName());
    if (Sy == sy_LParent) {
        ParseIdxFlds(nullptr, &Ctr->RefFlds);
    } else if (Objs) {
        // Without a column list the reference means the target's primary key. It is found only if
        // that table was read earlier; otherwise RefFlds stays empty.
        const TObjList &list = Objs->Constraints();
        for (int i = 0; i < list.Count(); ++i) {
            auto c = dynamic_cast<TCtrData *>(list.Object(i));
            if (c && c->CtType == ctPKey && c->TblName == Ctr->RefTblName) {
                Ctr->RefFlds = c->Fields;
                break;
            }
        }
    }
    // MATCH and its kind are read past and not kept.
    if (IsIdent(QStringLiteral("MATCH"))) {
        GetSy();
        GetSy();
    }
    // ON UPDATE and ON DELETE may come in either order or not at all; a rule that isn't written
    // leaves its field as it was.
    while (Sy == msy_ON) {
        GetSy();
        if (Sy != msy_UPDATE && Sy != msy_DELETE) {
            ErrMsg(QStringLiteral("Missing: UPDATE/DELETE"));
            return;
        }
        // Decided now, because the action read next replaces Sy.
        const bool update = Sy == msy_UPDATE;
        GetSy();
        TUDAction action = udaNoAction;
        if (IsIdent(QStringLiteral("NO"))) {
            GetSy();
            if (!IsIdent(QStringLiteral("ACTION")))
                ErrMsg(QStringLiteral("Must be: ACTION"));
            GetSy();
        } else if (Sy == msy_CASCADE) {
            action = udaCascade;
            GetSy();
        } else if (Sy == msy_RESTRICT) {
            action = udaRestrict;
            GetSy();
        } else if (Sy == msy_SET) {
            GetSy();
            if (Sy == msy_NULL)
                action = udaNull;
            else if (Sy == msy_DEFAULT)
                action = udaDefault;
            else
                ErrMsg(QStringLiteral("Missing: DEFAULT/NULL"));
            GetSy();
        } else {
            ErrMsg(QStringLiteral("Unknown action into UPDATE/DELETE rule."));
            GetSy();
        }
        if (update)
            Ctr->OnUpdate = action;
        else
            Ctr->OnDelete = action;
    }
}

// Reads CONSTRAINT [name] and passes the name to the reader of the kind that follows. An omitted
// name goes on as an empty one.
void TMySQLParser::ParseConstraint(TTblData *Tbl)
{
    GetSy();
    QString name;
    if (Sy == sy_Ident) {
        name = IdentStr;
        GetSy();
    }
    if (Sy == msy_PRIMARY) {
        ParsePrimaryKey(Tbl, name);
    } else if (Sy == msy_FOREIGN) {
        ParseForeignKey(Tbl, name);
    } else if (Sy == msy_UNIQUE) {
        GetSy();
        if (Sy == msy_KEY || Sy == msy_INDEX)
            GetSy();
        auto ctr = std::make_unique<TCtrData>(Objs);
        ctr->SetCtType(ctUnique);
        ctr->SetTblName(Tbl->ObjName);
        // A name behind UNIQUE KEY replaces the constraint's: CONSTRAINT c UNIQUE KEY k (a) gives
        // k. Here UNIQUE KEY makes a constraint, whereas ParseUnique makes an index of it.
        ctr->IndexName = name;
        if (Sy == sy_Ident) {
            ctr->IndexName = IdentStr;
            GetSy();
        }
        ParseIdxFlds(nullptr, &ctr->Fields);
        DoLogNextLine(QStringLiteral("Unique: ") + ctr->Def());
        AddObj(ctr.release(), true);
    } else if (IsIdent(QStringLiteral("CHECK"))) {
        ParseCheck(Tbl, name);
    }
}

// MariaDB (10.2 on) and MySQL (8.0.16 on) keep and enforce a table's
// checks; SHOW CREATE TABLE gives each as CONSTRAINT name CHECK (...).
void TMySQLParser::ParseCheck(TTblData *Tbl, const QString &Name)
{
    GetSy();
    // Taken on the opening parenthesis, so the check's text begins with it.
    const int start = SyStart;
    SkipParenthesised();
    auto ctr = std::make_unique<TCtrData>(Objs);
    ctr->SetCtType(ctCheck);
    ctr->ObjName = Name;
    ctr->SetTblName(Tbl->ObjName);
    ctr->Body = CopyTxtFrom(start);
    DoLogNextLine(QStringLiteral("Check: ") + ctr->Def());
    AddObj(ctr.release(), true);
}

// Reads everything from ALGORITHM up to the view's query. With null it also serves routines and
// triggers that begin with a definer, as only the word after the definer tells them apart. The
// properties are cleared first, so a view that is read again loses its old ones.
void TMySQLParser::ParseView(TViwData *Viw)
{
    std::unique_ptr<TViwData> made;
    TViwData *v = Viw;
    if (!v) {
        made = std::make_unique<TViwData>(Objs);
        v = made.get();
    }
    v->Algorithm.clear();
    v->Definer.clear();
    v->SqlSecurity.clear();
    if (IsIdent(QStringLiteral("ALGORITHM"))) {
        GetAndTestSy(sy_Equal);
        GetSy();
        // UNDEFINED is what the server uses without the clause, so it is stored as empty and
        // equals a view that doesn't name an algorithm.
        if (IdentStr.compare(QLatin1String("UNDEFINED"), Qt::CaseInsensitive) != 0)
            v->Algorithm = IdentStr;
        GetSy();
    }
    if (IsIdent(QStringLiteral("DEFINER"))) {
        GetAndTestSy(sy_Equal);
        GetSy();
        v->Definer = Sy == sy_String ? StrValue : IdentStr;
        GetSy();
        // User and host are separate symbols: `root`@`localhost` is put together as
        // root@`localhost`.
        if (Sy == sy_At) {
            GetSy();
            v->Definer += QStringLiteral("@`") + (Sy == sy_String ? StrValue : IdentStr) + u'`';
            GetSy();
        }
    }
    // CREATE DEFINER = ... PROCEDURE | FUNCTION | TRIGGER
    if (!Viw && (IsIdent(QStringLiteral("PROCEDURE")) || IsIdent(QStringLiteral("FUNCTION")) ||
                 IsIdent(QStringLiteral("TRIGGER")))) {
        // Goes on from the kind, so the definer never reaches the routine's text. The unused view
        // and the definer read into it are dropped on return.
        ParseRoutine();
        return;
    }
    if (Sy == msy_SQL) {
        GetSy();
        if (!IsIdent(QStringLiteral("SECURITY")))
            ErrMsg(QStringLiteral("Must be: SECURITY"));
        GetSy();
        // DEFINER is the default here too and stays empty; INVOKER, for one, is stored.
        if (IdentStr.compare(QLatin1String("DEFINER"), Qt::CaseInsensitive) != 0)
            v->SqlSecurity = IdentStr;
        GetSy();
    }
    if (!IsIdent(QStringLiteral("VIEW")))
        ErrMsg(QStringLiteral("Must be: VIEW"));
    GetSy();
    v->ObjName = ReadName();
    if (Sy == sy_LParent) {
        v->Flds.Clear();
        GetSy();
        while (Sy == sy_Ident) {
            v->AddField(IdentStr);
            GetSy();
            if (Sy != sy_Comma)
                break;
            GetSy();
        }
        TestAndGetSy(sy_RParent);
    }
    TestAndGetSy(msy_AS);
    const int start = SyStart;
    // The query is not parsed: the text from behind AS up to the terminator becomes the body.
    SkipStatement({sy_Term, sy_EOF});
    v->Body = CopyTxtFrom(start);
    if (made) {
        DoLogNextLine(QStringLiteral("View: ") + v->ObjName);
        AddObj(made.release(), true);
    }
}

// PROCEDURE | FUNCTION | TRIGGER [IF NOT EXISTS] name ... up to the
// statement's end (DELIMITER): its text from the kind on, as the catalogue
// reader keeps it after CREATE and the definer; a trigger's time, event and
// table.
void TMySQLParser::ParseRoutine()
{
    // The kind is noted before GetSy replaces the word; start marks the same word, so the copied
    // text begins with it.
    const bool trigger = IsIdent(QStringLiteral("TRIGGER"));
    const bool function = IsIdent(QStringLiteral("FUNCTION"));
    const int start = SyStart;
    GetSy();
    if (Sy == msy_IF) {
        GetSy();
        TestAndGetSy(msy_NOT);
        TestAndGetSy(msy_EXISTS);
    }
    const QString name = ReadName();
    std::unique_ptr<TTrgData> trg;
    if (trigger) {
        trg = std::make_unique<TTrgData>(Objs);
        trg->ObjName = name;
        // MySQL's triggers fire for each row, so this holds without reading it from the text.
        trg->ForEachRow = true;
        if (IsIdent(QStringLiteral("BEFORE")) || IsIdent(QStringLiteral("AFTER")))
            trg->TrgTime = IsIdent(QStringLiteral("BEFORE")) ? baBefore : baAfter;
        else
            ErrMsg(QStringLiteral("Must be: BEFORE / AFTER"));
        GetSy();
        if (Sy == msy_INSERT)
            trg->TrgEvents.include(iudInsert);
        else if (Sy == msy_UPDATE)
            trg->TrgEvents.include(iudUpdate);
        else if (Sy == msy_DELETE)
            trg->TrgEvents.include(iudDelete);
        else
            ErrMsg(QStringLiteral("Must be: INSERT / UPDATE / DELETE"));
        GetSy();
        TestAndGetSy(msy_ON);
        trg->SetOwnName(ReadName());
    }
    // FOR EACH ROW [{FOLLOWS | PRECEDES} trigger]: where it fires among the
    // triggers of its table, time and event; the server keeps that as its
    // order, not in its text.
    QString body;
    QString follows;
    bool precedes = false;
    if (trg) {
        // Runs over FOR EACH to ROW, the only place behind which FOLLOWS or PRECEDES has this
        // meaning; a body that uses such a word later isn't affected.
        while (Sy != sy_Term && Sy != sy_EOF && !IsIdent(QStringLiteral("ROW")))
            GetSy();
        if (IsIdent(QStringLiteral("ROW")))
            GetSy();
        if (IsIdent(QStringLiteral("FOLLOWS")) || IsIdent(QStringLiteral("PRECEDES"))) {
            precedes = IsIdent(QStringLiteral("PRECEDES"));
            // The text is joined from both sides of the clause: "... FOR EACH ROW FOLLOWS t1 SET
            // @a = 1" becomes "... FOR EACH ROW SET @a = 1". A trigger thus compares equal whether
            // or not its order was spelled out.
            const int cut = SyStart;
            GetSy();
            follows = ReadName();
            body = CopyTxt(start, cut - start).trimmed() + u' ';
            const int rest = SyStart;
            SkipStatement({sy_Term, sy_EOF});
            body += CopyTxtFrom(rest);
        }
    }
    // Still empty for routines and for triggers without an order clause: their text is taken
    // whole.
    if (body.isEmpty()) {
        SkipStatement({sy_Term, sy_EOF});
        body = CopyTxtFrom(start);
    }
    if (trg) {
        trg->Body = body;
        // Its place: after the triggers of its group made before it, or
        // next to the one it names.
        const QString group = MySQLTriggerGroup(*trg);
        QStringList &order = m_triggerOrder[group];
        // A trigger created again in the same script gives up its earlier place, so its name
        // stands in the list once.
        order.removeAll(trg->ObjName);
        // With a, b in the list, c PRECEDES b finds 1 and is inserted at 1, while c FOLLOWS a
        // finds 0 and is inserted at 1; both give a, c, b. If the named trigger isn't in the list,
        // c goes to the end.
        const qsizetype at = follows.isEmpty() ? -1 : order.indexOf(follows);
        if (at < 0)
            order << trg->ObjName;
        else
            order.insert(precedes ? at : at + 1, trg->ObjName);
        DoLogNextLine(QStringLiteral("Trigger: ") + trg->ObjName);
        AddObj(trg.release(), true);
        return;
    }
    // Procedures and functions share one type and differ in IsFunction; the body is kept as text
    // and never parsed.
    auto proc = std::make_unique<TPrcData>(Objs);
    proc->ObjName = name;
    proc->IsFunction = function;
    proc->Body = body;
    DoLogNextLine((function ? QStringLiteral("Function: ") : QStringLiteral("Procedure: ")) + proc->ObjName);
    AddObj(proc.release(), true);
}
