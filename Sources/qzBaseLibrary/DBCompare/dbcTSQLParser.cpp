/*
 * Reads T-SQL by recursive descent: the reader half turns characters into the current symbol Sy,
 * and the query and expression half walks the grammar by looking at Sy. No tree is built and
 * nothing is evaluated; what a parse leaves behind is dependencies linked to Obj, the HasSelect
 * mark of a procedure, and error messages. A parsing method is entered with Sy on the first symbol
 * of its construct and leaves Sy on the first symbol after it. The Part fields filled by Obj_Ident
 * are shared by the whole parser and overwritten by the next name, so they must be used before
 * parsing goes on.
 */
#include "dbcTSQLParser.h"

#include "dbcComp_Prc.h"
#include "dbcComp_Tbl.h"
#include "dbcCompObj.h"

// Spellings that mean the same share a code (EXEC and EXECUTE, PROC and PROCEDURE, TRAN and
// TRANSACTION), so the parser tests one code for both. The words must be in upper case, because
// TSQLSymbolByResWord raises its argument to upper case and then compares exactly.
const std::vector<TParserWord> TSQLResWords = {
    {"ADD", tsy_ADD}, {"ALL", tsy_ALL}, {"ALTER", tsy_ALTER}, {"AND", tsy_AND}, {"ANY", tsy_ANY},
    {"AS", tsy_AS}, {"ASC", tsy_ASC}, {"AUTHORIZATION", tsy_AUTHORIZATION}, {"BACKUP", tsy_BACKUP},
    {"BEGIN", tsy_BEGIN}, {"BETWEEN", tsy_BETWEEN}, {"BREAK", tsy_BREAK}, {"BROWSE", tsy_BROWSE},
    {"BULK", tsy_BULK}, {"BY", tsy_BY}, {"CASCADE", tsy_CASCADE}, {"CASE", tsy_CASE}, {"CHECK", tsy_CHECK},
    {"CHECKPOINT", tsy_CHECKPOINT}, {"CLOSE", tsy_CLOSE}, {"CLUSTERED", tsy_CLUSTERED},
    {"COALESCE", tsy_COALESCE}, {"COLLATE", tsy_COLLATE}, {"COLUMN", tsy_COLUMN}, {"COMMIT", tsy_COMMIT},
    {"COMPUTE", tsy_COMPUTE}, {"CONSTRAINT", tsy_CONSTRAINT}, {"CONTAINS", tsy_CONTAINS},
    {"CONTAINSTABLE", tsy_CONTAINSTABLE}, {"CONTINUE", tsy_CONTINUE}, {"CONVERT", tsy_CONVERT},
    {"CREATE", tsy_CREATE}, {"CROSS", tsy_CROSS}, {"CURRENT", tsy_CURRENT},
    {"CURRENT_DATE", tsy_CURRENT_DATE}, {"CURRENT_TIME", tsy_CURRENT_TIME},
    {"CURRENT_TIMESTAMP", tsy_CURRENT_TIMESTAMP}, {"CURRENT_USER", tsy_CURRENT_USER}, {"CURSOR", tsy_CURSOR},
    {"DATABASE", tsy_DATABASE}, {"DBCC", tsy_DBCC}, {"DEALLOCATE", tsy_DEALLOCATE}, {"DECLARE", tsy_DECLARE},
    {"DEFAULT", tsy_DEFAULT}, {"DELETE", tsy_DELETE}, {"DENY", tsy_DENY}, {"DESC", tsy_DESC},
    {"DISK", tsy_DISK}, {"DISTINCT", tsy_DISTINCT}, {"DISTRIBUTED", tsy_DISTRIBUTED}, {"DOUBLE", tsy_DOUBLE},
    {"DROP", tsy_DROP}, {"DUMP", tsy_DUMP}, {"ELSE", tsy_ELSE}, {"END", tsy_END}, {"ERRLVL", tsy_ERRLVL},
    {"ESCAPE", tsy_ESCAPE}, {"EXCEPT", tsy_EXCEPT}, {"EXEC", tsy_EXEC}, {"EXECUTE", tsy_EXEC},
    {"EXISTS", tsy_EXISTS}, {"EXIT", tsy_EXIT}, {"FETCH", tsy_FETCH}, {"FILE", tsy_FILE},
    {"FILLFACTOR", tsy_FILLFACTOR}, {"FOR", tsy_FOR}, {"FOREIGN", tsy_FOREIGN}, {"FREETEXT", tsy_FREETEXT},
    {"FREETEXTTABLE", tsy_FREETEXTTABLE}, {"FROM", tsy_FROM}, {"FULL", tsy_FULL}, {"FUNCTION", tsy_FUNCTION},
    {"GOTO", tsy_GOTO}, {"GRANT", tsy_GRANT}, {"GROUP", tsy_GROUP}, {"HAVING", tsy_HAVING},
    {"HOLDLOCK", tsy_HOLDLOCK}, {"IDENTITY", tsy_IDENTITY}, {"IDENTITY_INSERT", tsy_IDENTITY_INSERT},
    {"IDENTITYCOL", tsy_IDENTITYCOL}, {"IF", tsy_IF}, {"IN", tsy_IN}, {"INDEX", tsy_INDEX},
    {"INNER", tsy_INNER}, {"INSERT", tsy_INSERT}, {"INTERSECT", tsy_INTERSECT}, {"INTO", tsy_INTO},
    {"IS", tsy_IS}, {"JOIN", tsy_JOIN}, {"KEY", tsy_KEY}, {"KILL", tsy_KILL}, {"LEFT", tsy_LEFT},
    {"LIKE", tsy_LIKE}, {"LINENO", tsy_LINENO}, {"LOAD", tsy_LOAD}, {"NATIONAL", tsy_NATIONAL},
    {"NOCHECK", tsy_NOCHECK}, {"NONCLUSTERED", tsy_NONCLUSTERED}, {"NOT", tsy_NOT}, {"NULL", tsy_NULL},
    {"NULLIF", tsy_NULLIF}, {"OF", tsy_OF}, {"OFF", tsy_OFF}, {"OFFSETS", tsy_OFFSETS}, {"ON", tsy_ON},
    {"OPEN", tsy_OPEN}, {"OPENDATASOURCE", tsy_OPENDATASOURCE}, {"OPENQUERY", tsy_OPENQUERY},
    {"OPENROWSET", tsy_OPENROWSET}, {"OPENXML", tsy_OPENXML}, {"OPTION", tsy_OPTION}, {"OR", tsy_OR},
    {"ORDER", tsy_ORDER}, {"OUTER", tsy_OUTER}, {"OVER", tsy_OVER}, {"PERCENT", tsy_PERCENT},
    {"PLAN", tsy_PLAN}, {"PRECISION", tsy_PRECISION}, {"PRIMARY", tsy_PRIMARY}, {"PRINT", tsy_PRINT},
    {"PROC", tsy_PROC}, {"PROCEDURE", tsy_PROC}, {"PUBLIC", tsy_PUBLIC}, {"RAISERROR", tsy_RAISERROR},
    {"READ", tsy_READ}, {"READTEXT", tsy_READTEXT}, {"RECONFIGURE", tsy_RECONFIGURE},
    {"REFERENCES", tsy_REFERENCES}, {"REPLICATION", tsy_REPLICATION}, {"RESTORE", tsy_RESTORE},
    {"RESTRICT", tsy_RESTRICT}, {"RETURN", tsy_RETURN}, {"REVOKE", tsy_REVOKE}, {"RIGHT", tsy_RIGHT},
    {"ROLLBACK", tsy_ROLLBACK}, {"ROWCOUNT", tsy_ROWCOUNT}, {"ROWGUIDCOL", tsy_ROWGUIDCOL},
    {"RULE", tsy_RULE}, {"SAVE", tsy_SAVE}, {"SCHEMA", tsy_SCHEMA}, {"SELECT", tsy_SELECT},
    {"SESSION_USER", tsy_SESSION_USER}, {"SET", tsy_SET}, {"SETUSER", tsy_SETUSER},
    {"SHUTDOWN", tsy_SHUTDOWN}, {"SOME", tsy_SOME}, {"STATISTICS", tsy_STATISTICS},
    {"SYSTEM_USER", tsy_SYSTEM_USER}, {"TABLE", tsy_TABLE}, {"TEXTSIZE", tsy_TEXTSIZE}, {"THEN", tsy_THEN},
    {"TO", tsy_TO}, {"TOP", tsy_TOP}, {"TRAN", tsy_TRAN}, {"TRANSACTION", tsy_TRAN},
    {"TRIGGER", tsy_TRIGGER}, {"TRUNCATE", tsy_TRUNCATE}, {"TSEQUAL", tsy_TSEQUAL}, {"UNION", tsy_UNION},
    {"UNIQUE", tsy_UNIQUE}, {"UPDATE", tsy_UPDATE}, {"UPDATETEXT", tsy_UPDATETEXT}, {"USE", tsy_USE},
    {"USER", tsy_USER}, {"VALUES", tsy_VALUES}, {"VARYING", tsy_VARYING}, {"VIEW", tsy_VIEW},
    {"WAITFOR", tsy_WAITFOR}, {"WHEN", tsy_WHEN}, {"WHERE", tsy_WHERE}, {"WHILE", tsy_WHILE},
    {"WITH", tsy_WITH}, {"WRITETEXT", tsy_WRITETEXT}};

// Codes that the reader sets itself and that no single reserved word stands for. The names hold
// brackets, quotes or a blank, so a word read by GetIdent cannot equal one of them although
// BuildResWords puts them into the same table.
const std::vector<TParserWord> TSQLSymbolNames = {
    {"<Label:>", tsy_Label}, {"END CONVERSATION", tsy_EndConversation}, {"<::>", tsy_DblColon},
    {"<{>", tsy_LBrace}, {"<}>", tsy_RBrace}, {"<*=>", tsy_StarEqual}, {"<=*>", tsy_EqualStar},
    {"\"!<\"", tsy_NotLess}, {"\"!>\"", tsy_NotGreater}, {"<^>", tsy_Caret}, {"<~>", tsy_Tilde},
    {"<|>", tsy_Bar}};

namespace {

bool TSQLIsAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool TSQLIsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool TSQLIsHexDigit(QChar c)
{
    return TSQLIsDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

bool TSQLIsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

} // namespace

// Searches the T-SQL words alone, without regard to case: "Execute" gives tsy_EXEC, and a word
// that is not listed gives sy_Ident.
int TSQLSymbolByResWord(const QString &Word)
{
    const QString upper = Word.toUpper();
    for (const TParserWord &w : TSQLResWords)
        if (upper == QLatin1String(w.Word))
            return w.Code;
    return sy_Ident;
}

// --- TTSQLParser ------------------------------------------------------------

TTSQLParser::TTSQLParser(TCustomObjs *aObjs) : TCustomSQLParser(aObjs)
{
    // The base constructor could only reach its own word table.
    BuildResWords();
}

TTSQLParser::~TTSQLParser() = default;

void TTSQLParser::BuildResWords()
{
    TCustomParser::BuildResWords();
    for (const TParserWord &w : TSQLResWords)
        m_resWords.AddResWord(QLatin1String(w.Word), w.Code);
    for (const TParserWord &w : TSQLSymbolNames)
        m_resWords.AddResWord(QLatin1String(w.Word), w.Code);
}

// The multiplication and division signs (215 and 247) lie inside that range but are not letters,
// so isLetterOrNumber is needed to keep them out of names.
bool TTSQLParser::IsNationalLetter(QChar c) const
{
    // The letters of the old single-byte code pages (192..255) and, since
    // scripts are read as Unicode, every letter beyond them: Chinese names
    // are names.
    return c.unicode() >= 192 && c.isLetterOrNumber();
}

// The hook ExprFactor asks first when a name or "<" begins an operand. An override that returns
// true must have read the whole operand, since ExprFactor then looks only for a COLLATE after it;
// false must leave the reader where it was.
bool TTSQLParser::DialectFactor(TDbObj *)
{
    return false;
}

// Takes the schema first, while ObjKeyName wants the name first. Links to tables and to functions
// both go through this key.
QString TTSQLParser::ContainerKey(const QString &Schema, const QString &Name) const
{
    return ObjKeyName(Name, Schema, true);
}

// Tells which characters may continue a name. What may begin one is decided in DoGetSy, which
// accepts no digit there and takes "#" only when a name follows.
bool TTSQLParser::IsTSQLIdentChar(QChar c) const
{
    return TSQLIsAsciiLetter(c) || TSQLIsDigit(c) || c == u'_' || c == u'$' || c == u'#' || c == u'@'
           || IsNationalLetter(c);
}

// Tests the raw text without moving the reader. The two characters before Ch must be a carriage
// return and a line feed, so a GO on the first line or after a bare line feed is not found here;
// read as an identifier, it becomes sy_Term in DoAfterGetSy.
bool TTSQLParser::IsBatchGo() const
{
    // Ch sits at index TxtPos - 2 of the text.
    const qsizetype at = TxtPos - 2;
    const qsizetype n = m_txt.size();
    if (at < 2 || at + 1 >= n || m_txt.at(at - 2) != u'\r' || m_txt.at(at - 1) != u'\n')
        return false;
    if (m_txt.at(at).toUpper() != u'G' || m_txt.at(at + 1).toUpper() != u'O')
        return false;
    // GOTO opening a line is a statement, not a separator followed by "TO".
    if (at + 3 < n && m_txt.at(at + 2).toUpper() == u'T' && m_txt.at(at + 3).toUpper() == u'O')
        return false;
    // With GoEndsWord the two letters must be a whole word, ended by a blank or the end of the
    // text. Without it, whatever follows them other than the "TO" tested above is not looked at.
    return !GoEndsWord() || at + 2 >= n || TSQLIsBlank(m_txt.at(at + 2));
}

// Takes a snapshot for looking ahead by whole symbols. It covers the reader's position and the
// current symbol's values, but not the Part fields, linked dependencies or messages, so the
// callers read just one symbol before they decide whether to go back. A field added to the
// reader's state has to be added here, in the order of TReaderState, and in RestoreReader.
TTSQLParser::TReaderState TTSQLParser::SaveReader() const
{
    return {Ch, TxtPos, LineNo, ColNo, Sy, SyStart, IdentStr, StrValue, SyWord, IntValue, FloatValue, QuoteCh,
            m_atEnd};
}

void TTSQLParser::RestoreReader(const TReaderState &S)
{
    Ch = S.Ch;
    TxtPos = S.TxtPos;
    LineNo = S.LineNo;
    ColNo = S.ColNo;
    Sy = S.Sy;
    SyStart = S.SyStart;
    IdentStr = S.IdentStr;
    StrValue = S.StrValue;
    SyWord = S.SyWord;
    IntValue = S.IntValue;
    FloatValue = S.FloatValue;
    QuoteCh = S.QuoteCh;
    m_atEnd = S.AtEnd;
}

// Gives the index of the first character at or after From that is neither blank nor inside a
// comment, or the text's length when there is none. Being const it leaves the reader alone, which
// lets the symbol rules look ahead cheaply. A comment that does not end runs to the end of the
// text.
qsizetype TTSQLParser::SkipBlanksFrom(qsizetype From) const
{
    const qsizetype n = m_txt.size();
    qsizetype k = From;
    for (;;) {
        while (k < n && TSQLIsBlank(m_txt.at(k)))
            ++k;
        if (k + 1 < n && m_txt.at(k) == u'-' && m_txt.at(k + 1) == u'-') {
            while (k < n && m_txt.at(k) != u'\r' && m_txt.at(k) != u'\n')
                ++k;
            continue;
        }
        if (k + 1 < n && m_txt.at(k) == u'/' && m_txt.at(k + 1) == u'*') {
            int level = 0;
            while (k < n) {
                if (k + 1 < n && m_txt.at(k) == u'/' && m_txt.at(k + 1) == u'*') {
                    ++level;
                    k += 2;
                } else if (k + 1 < n && m_txt.at(k) == u'*' && m_txt.at(k + 1) == u'/') {
                    k += 2;
                    if (--level == 0)
                        break;
                } else {
                    ++k;
                }
            }
            continue;
        }
        return k;
    }
}

// Once a symbol has been read, Ch is the first character behind it, so this peeks at what follows
// Sy. Callers use it to tell "WITH (", "UPDATE (" and "CAST (" from other uses of these words; the
// end of the text gives a zero character.
QChar TTSQLParser::NextNonBlank() const
{
    if (m_atEnd)
        return QChar(0);
    const qsizetype k = SkipBlanksFrom(TxtPos - 2);
    return k < m_txt.size() ? m_txt.at(k) : QChar(0);
}

// Steps with GetChar instead of setting TxtPos, so that the rest of the state GetChar maintains
// moves along. Afterwards Ch is the character at Index; an Index behind the reader changes
// nothing.
void TTSQLParser::AdvanceTo(qsizetype Index)
{
    while (!m_atEnd && TxtPos - 2 < Index)
        GetChar();
}

// Takes Ch into the name without testing it, so the caller must already know that it may begin
// one. The loop tests the character ahead before stepping onto it, and the last GetChar leaves Ch
// on the first character after the name.
void TTSQLParser::GetIdent()
{
    QString s = Ch;
    while (IsTSQLIdentChar(CurCh())) {
        GetChar();
        s += Ch;
    }
    GetChar();
    IdentStr = s;
}

// Reads one symbol starting at Ch. The T-SQL forms are tried first; a case that does not apply
// breaks out of the switch, goes on to the test for names and ends in the base reader. Each path
// has to leave Ch behind the symbol it read, because the look-ahead functions start there.
void TTSQLParser::DoGetSy()
{
    if (m_atEnd)
        return;
    // Counted from 1, while Ch has the index TxtPos - 2; ReadNamePart subtracts 1 again to get
    // back to the text index.
    SyStart = TxtPos - 1;
    // The batch separator: "GO" opening a line.
    if (IsBatchGo()) {
        Sy = sy_Term;
        GetChar();
        GetChar();
        return;
    }
    const QChar c = Ch;
    const QChar la = CurCh();
    const qsizetype at = TxtPos - 2;
    const auto single = [&](int code) {
        Sy = code;
        GetChar();
    };
    switch (c.unicode()) {
    case '!': {
        // Blanks may stand between the two characters.
        const qsizetype k = SkipBlanksFrom(at + 1);
        const QChar next = k < m_txt.size() ? m_txt.at(k) : QChar(0);
        if (next == u'=' || next == u'<' || next == u'>') {
            // For "! = 5" with the "!" at index 0, k is 2 and the reader moves to index 3, so the
            // blank between the two characters is swallowed with the operator.
            AdvanceTo(k + 1);
            Sy = next == u'=' ? sy_NotEqual : next == u'<' ? tsy_NotLess : tsy_NotGreater;
        } else {
            InvalidChar();
        }
        return;
    }
    case '#':
        // Temporary names ("#t", "##t") keep their case.
        if ((la != u'#' && IsTSQLIdentChar(la)) || (la == u'#' && IsTSQLIdentChar(NextCh()))) {
            GetIdent();
            Sy = sy_Ident;
            return;
        }
        break;
    case 'N':
    case 'n':
        // The prefix of a Unicode string is dropped, so N'a' and 'a' give the same symbol. QuoteCh
        // is taken after the step, when Ch is the quote.
        if (la == u'\'') {
            GetChar();
            Sy = sy_String;
            QuoteCh = Ch;
            StrValue = GetStr();
            return;
        }
        break;
    case '$':
        // Before a digit the "$" is a currency sign and is dropped; before anything else it falls
        // through to the test for names below and begins one.
        if (TSQLIsDigit(la)) {
            GetChar();
            IntValue = GetInt();
            return;
        }
        break;
    case '*': {
        // "*=" and "=*" are the old outer join operators. They get codes of their own here, and
        // CondTerm reads them like the other comparisons.
        const qsizetype k = SkipBlanksFrom(at + 1);
        if (k < m_txt.size() && m_txt.at(k) == u'=') {
            AdvanceTo(k + 1);
            Sy = tsy_StarEqual;
        } else {
            single(sy_Star);
        }
        return;
    }
    case '0':
        if (la == u'x' || la == u'X') {
            // A binary constant: two hexadecimal digits a byte; an odd last
            // digit stands for the byte 0x0d.
            GetChar();
            GetChar();
            QString digits;
            while (!m_atEnd && TSQLIsHexDigit(Ch)) {
                digits += Ch;
                GetChar();
            }
            // "0x1F2" has the digits 1F2, which become 1F02 and so the two characters 1F and 02.
            if (digits.size() % 2)
                digits.insert(digits.size() - 1, u'0');
            StrValue.clear();
            for (qsizetype i = 0; i + 1 < digits.size(); i += 2)
                StrValue += QChar(digits.mid(i, 2).toUShort(nullptr, 16));
            Sy = sy_String;
            // Cleared because a double quote left from an earlier symbol would make DoAfterGetSy
            // turn this constant into a name when QuotedIdentifier is set.
            QuoteCh = QChar();
            return;
        }
        break;
    case ':':
        if (la == u':') {
            GetChar();
            single(tsy_DblColon);
            return;
        }
        break;
    case '=': {
        const qsizetype k = SkipBlanksFrom(at + 1);
        const QChar next = k < m_txt.size() ? m_txt.at(k) : QChar(0);
        if (next == u'*' || next == u'=') {
            AdvanceTo(k + 1);
            Sy = next == u'*' ? tsy_EqualStar : sy_DblEqual;
        } else {
            single(sy_Equal);
        }
        return;
    }
    case '[': {
        // A bracketed name is taken whole, as written; "]]" inside stands
        // for one "]".
        qsizetype close = m_txt.indexOf(u']', at + 1);
        // In "[a]]b]" the first "]" is at index 2 and another follows it, so the search goes on at
        // index 4 and finds the closing one at 5; the name becomes a]b.
        while (close >= 0 && close + 1 < m_txt.size() && m_txt.at(close + 1) == u']')
            close = m_txt.indexOf(u']', close + 2);
        if (close < 0) {
            ErrMsg(QStringLiteral("Unterminated bracket Identifier"));
            IdentStr = m_txt.mid(at + 1).replace(QStringLiteral("]]"), QStringLiteral("]"));
            // The rest of the text has become the name, so the reader goes to the end instead of
            // reading the same characters again as symbols.
            AdvanceTo(m_txt.size());
        } else {
            IdentStr = m_txt.mid(at + 1, close - at - 1).replace(QStringLiteral("]]"), QStringLiteral("]"));
            AdvanceTo(close + 1);
        }
        // Set without looking at the reserved words, which is what lets [Order] or [Table] serve
        // as a name.
        Sy = sy_Ident;
        return;
    }
    case '^': single(tsy_Caret); return;
    case '~': single(tsy_Tilde); return;
    case '{': single(tsy_LBrace); return;
    case '}': single(tsy_RBrace); return;
    case '|':
        if (la != u'|') {
            single(tsy_Bar);
            return;
        }
        break;
    default:
        break;
    }
    if (c == u'$' || c == u'@' || c == u'_' || TSQLIsAsciiLetter(c) || IsNationalLetter(c)) {
        GetIdent();
        Sy = FindResWord();
        return;
    }
    TCustomSQLParser::DoGetSy();
}

// Refines the symbol just read by what follows it in the text. The order counts: a string in
// double quotes first becomes an identifier, and can then become a label like any other name.
void TTSQLParser::DoAfterGetSy()
{
    // Runs once or twice for a symbol: each rule leaves a symbol that no
    // rule changes again.
    if (QuotedIdentifier && Sy == sy_String && QuoteCh == u'"') {
        Sy = sy_Ident;
        IdentStr = StrValue;
    }
    if (Sy == sy_Ident && !m_atEnd) {
        const qsizetype k = SkipBlanksFrom(TxtPos - 2);
        // "retry:" becomes one label symbol with its colon swallowed and its name kept in
        // IdentStr. Two colons are the scope operator, so the name in "geography::Parse" stays an
        // identifier.
        if (k < m_txt.size() && m_txt.at(k) == u':' && (k + 1 >= m_txt.size() || m_txt.at(k + 1) != u':')) {
            Sy = tsy_Label;
            AdvanceTo(k + 1);
            return;
        }
    }
    if (Sy == sy_Ident && IdentStr.compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0) {
        Sy = sy_Term;
        return;
    }
    if (Sy == tsy_END && !m_atEnd) {
        static const QLatin1String word("CONVERSATION");
        const qsizetype k = SkipBlanksFrom(TxtPos - 2);
        // The two words need a code of their own because StatBegSymSet lets END CONVERSATION begin
        // a statement, while END alone closes a block or a CASE. The test of the character behind
        // the word keeps "END conversation_id" from matching.
        if (m_txt.mid(k, word.size()).compare(word, Qt::CaseInsensitive) == 0
            && (k + word.size() >= m_txt.size() || !IsTSQLIdentChar(m_txt.at(k + word.size())))) {
            Sy = tsy_EndConversation;
            AdvanceTo(k + word.size());
        }
    }
}

bool TTSQLParser::SkipComment()
{
    if (m_atEnd || !(Ch == u'/' && CurCh() == u'*'))
        return TCustomSQLParser::SkipComment();
    CommentText.clear();
    GetChar();
    GetChar();
    // Starts at 1 because the opening mark has already been passed, unlike in SkipBlanksFrom.
    int level = 1;
    while (!m_atEnd) {
        if (Ch == u'/' && CurCh() == u'*') {
            ++level;
            CommentText += QStringLiteral("/*");
            GetChar();
            GetChar();
        } else if (Ch == u'*' && CurCh() == u'/') {
            GetChar();
            GetChar();
            if (--level == 0)
                break;
            CommentText += QStringLiteral("*/");
        } else {
            CommentText += Ch;
            GetChar();
        }
    }
    return true;
}

// --- Names ----------------------------------------------------------------

QString TTSQLParser::ReadNamePart(bool AnySymbol)
{
    // Reads one part of a dotted name and steps past it. When no name stands here, TestSy is asked
    // for a point and an empty part is returned without a further GetSy. With AnySymbol reserved
    // words are accepted as parts too, but not the end, a separator, or a point, comma,
    // parenthesis or semicolon.
    QString part;
    if (Sy == sy_Ident) {
        part = IdentStr;
    } else if (Sy == sy_Star) {
        part = QStringLiteral("*");
    } else if (Sy == sy_Less) {
        // A template placeholder ("<table>") is taken as written.
        const qsizetype open = SyStart - 1;
        const qsizetype close = m_txt.indexOf(u'>', open);
        if (close < 0) {
            TestSy(sy_Point);
            return part;
        }
        part = m_txt.mid(open, close - open + 1);
        AdvanceTo(close + 1);
    } else if (AnySymbol && Sy != sy_EOF && Sy != sy_Term && Sy != sy_Point && Sy != sy_Comma && Sy != sy_LParent
               && Sy != sy_RParent && Sy != sy_Semicolon) {
        part = !IdentStr.isEmpty() ? IdentStr : StrValue;
    } else {
        TestSy(sy_Point);
        return part;
    }
    GetSy();
    return part;
}

// Reads a dotted name and fills the Part fields from the right, since it is the leading parts that
// may be left out. "db..t" as a table gives three parts, so filling begins at place 1: database
// db, an empty schema, object t. The empty schema then becomes dbo if UseDefault and
// HasDefaultSchema allow it.
void TTSQLParser::Obj_Ident(TDbObject Kind, bool UseDefault)
{
    PartServer.clear();
    PartDatabase.clear();
    PartSchema.clear();
    PartObject.clear();
    PartSub.clear();
    // A column or index name has one part more than the name of its table. Its last part goes to
    // PartSub and the rest is placed as for a table: "t.c" leaves t in PartObject and c in
    // PartSub.
    const bool sub = Kind == dboIndex || Kind == dboField;
    const int most = sub ? 5 : 4;
    QStringList parts{ReadNamePart(false)};
    while (Sy == sy_Point && parts.size() < most) {
        GetSy();
        // "db..t": the schema left out.
        parts << (Sy == sy_Point ? QString() : ReadNamePart(false));
    }
    if (sub)
        PartSub = parts.takeLast();
    QString *places[] = {&PartServer, &PartDatabase, &PartSchema, &PartObject};
    const qsizetype first = 4 - parts.size();
    for (qsizetype i = 0; i < parts.size(); ++i)
        *places[first + i] = parts.at(i);
    if (PartSchema.isEmpty() && UseDefault && HasDefaultSchema())
        PartSchema = QStringLiteral("dbo");
}

// Reads up to three parts, reserved words included, and again fills from the right: "a.b" gives
// Last b, Second a and an empty First. The Part fields are not touched.
void TTSQLParser::Obj_Ident(QString &First, QString &Second, QString &Last)
{
    QStringList parts{ReadNamePart(true)};
    while (Sy == sy_Point && parts.size() < 3) {
        GetSy();
        parts << (Sy == sy_Point ? QString() : ReadNamePart(true));
    }
    Last = parts.takeLast();
    Second = parts.isEmpty() ? QString() : parts.takeLast();
    First = parts.isEmpty() ? QString() : parts.takeLast();
}

QString TTSQLParser::Obj_IdentLast()
{
    QString first, second, last;
    Obj_Ident(first, second, last);
    return last;
}

// The name is read even when Obj is null, so that the reader gets past it either way.
void TTSQLParser::Obj_Ident(TDbObj *Obj)
{
    const QString name = Obj_IdentLast();
    if (Obj)
        Obj->SetObjName(name);
}

// Works on a text of its own and does not use the reader. Only the last two parts are kept:
// "db.dbo.[t]" gives the name t and the qualifier dbo.
void TTSQLParser::ExtractIdent(const QString &Text, QString &Name, QString &Qualifier)
{
    const auto unbracket = [](QString s) {
        s = s.trimmed();
        if (s.size() > 2 && s.startsWith(u'[') && s.endsWith(u']'))
            s = s.mid(1, s.size() - 2);
        return s;
    };
    QStringList parts = Text.trimmed().split(u'.');
    Name = unbracket(parts.takeLast());
    Qualifier = parts.isEmpty() ? QString() : unbracket(parts.takeLast());
}

// --- Symbol sets -------------------------------------------------------------

bool TTSQLParser::StatBegSymSet() const
{
    // An identifier is in the set because a procedure may be called by its name alone, and "("
    // because a query may stand in parentheses.
    switch (Sy) {
    case sy_Ident: case sy_LParent: case tsy_SET: case tsy_INSERT: case tsy_DELETE: case tsy_RECONFIGURE:
    case tsy_CREATE: case tsy_SETUSER: case tsy_EXEC: case tsy_TRUNCATE: case tsy_SHUTDOWN: case tsy_UPDATETEXT:
    case tsy_GRANT: case tsy_SELECT: case tsy_BEGIN: case tsy_UPDATE: case tsy_REVOKE: case tsy_IF: case tsy_DECLARE:
    case tsy_ALTER: case tsy_DROP: case tsy_WITH: case tsy_USE: case tsy_RAISERROR: case tsy_OPEN:
    case tsy_DEALLOCATE: case tsy_DUMP: case tsy_CHECKPOINT: case tsy_PRINT: case tsy_WAITFOR: case tsy_ROLLBACK:
    case tsy_COMMIT: case tsy_RETURN: case tsy_WHILE: case tsy_BREAK: case tsy_CONTINUE: case tsy_FETCH:
    case tsy_BACKUP: case tsy_DBCC: case tsy_GOTO: case tsy_SAVE: case tsy_CLOSE: case tsy_DENY: case tsy_READTEXT:
    case tsy_RESTORE: case tsy_Label: case tsy_EndConversation:
        return true;
    default:
        return false;
    }
}

// Decides where ParseExecProc stops reading arguments and whether a "*" in ExprTerm is a product.
// A symbol missing here therefore ends an argument list early and makes ExprTerm hand back the "*"
// before it.
bool TTSQLParser::ExprBegSymSet() const
{
    switch (Sy) {
    case sy_Ident: case sy_Float: case sy_String: case sy_Integer: case sy_LParent: case sy_Minus: case sy_Plus:
    case tsy_DEFAULT: case tsy_COALESCE: case tsy_NOT: case tsy_NULL: case tsy_UPDATE: case tsy_SYSTEM_USER:
    case tsy_LEFT: case tsy_RIGHT: case tsy_CONVERT: case tsy_CASE: case tsy_NULLIF: case tsy_Tilde:
    case tsy_CURRENT_DATE: case tsy_CURRENT_TIME: case tsy_CURRENT_TIMESTAMP: case tsy_CURRENT_USER:
    case tsy_SESSION_USER: case tsy_USER: case tsy_EXISTS: case tsy_LBrace:
        return true;
    default:
        return false;
    }
}

// --- Queries -----------------------------------------------------------------

void TTSQLParser::MarkSelect(TDbObj *Obj)
{
    // The cast gives null both for a null Obj and for an object that is not a procedure, so
    // callers can pass on whatever they have.
    if (auto proc = dynamic_cast<TPrcData *>(Obj))
        proc->HasSelect = true;
}

// Reads a whole query: operands joined by UNION, EXCEPT or INTERSECT, then the ORDER BY, COMPUTE
// and OPTION that apply to the joined result. In "(SELECT a FROM t) UNION ALL SELECT b FROM u" the
// first operand recurses through its parentheses, the loop passes UNION and ALL, and the second
// operand is read directly.
void TTSQLParser::StatementSelect(TDbObj *Obj)
{
    MarkSelect(Obj);
    const auto term = [&] {
        if (Sy == sy_LParent) {
            GetSy();
            StatementSelect(Obj);
            TestAndGetSy(sy_RParent);
            return;
        }
        TestAndGetSy(tsy_SELECT);
        if (Sy == tsy_DISTINCT || Sy == tsy_ALL)
            GetSy();
        if (Sy == tsy_TOP) {
            GetSy();
            // Only a factor is read for the count: with a whole expression "TOP 10 -a" would be
            // taken as the difference 10 - a, and the select list would lose its first column.
            ExprFactor(Obj);
            if (Sy == tsy_PERCENT)
                GetSy();
            // TIES is looked for in the text before WITH is passed, so any other WITH stays for
            // the code that follows. The two GetSy calls pass WITH and TIES.
            if (Sy == tsy_WITH && !m_atEnd
                && m_txt.mid(SkipBlanksFrom(TxtPos - 2), 4).compare(QLatin1String("TIES"), Qt::CaseInsensitive) == 0) {
                GetSy();
                GetSy();
            }
        }
        SelectList(Obj);
        if (Sy == tsy_INTO) {
            GetSy();
            // The target is read past but not linked: the query creates this table and does not
            // depend on it.
            Obj_Ident(dboTable, true);
        }
        if (Sy == tsy_FROM)
            ClauseFrom(Obj);
        if (Sy == tsy_WHERE)
            ClauseWhere(Obj);
        if (Sy == tsy_GROUP)
            ClauseGroupBy(Obj);
        if (Sy == tsy_HAVING)
            ClauseHaving(Obj);
    };
    term();
    while (Sy == tsy_UNION || Sy == tsy_EXCEPT || Sy == tsy_INTERSECT) {
        GetSy();
        if (Sy == tsy_ALL)
            GetSy();
        term();
    }
    if (Sy == tsy_ORDER)
        ClauseOrderBy(Obj);
    while (Sy == tsy_COMPUTE) {
        // Each turn begins by stepping off the symbol that led to it, COMPUTE the first time and a
        // comma later. The list after BY works the same way.
        do {
            GetSy();
            static const char *const aggregates[] = {"AVG", "COUNT", "MIN", "MAX", "SUM"};
            if (std::none_of(std::begin(aggregates), std::end(aggregates),
                             [&](const char *a) { return IsIdent(QLatin1String(a)); }))
                ErrMsg(QStringLiteral("Unknown aggregate function in COMPUTE-clause"));
            GetSy();
            TestAndGetSy(sy_LParent);
            Expression(Obj);
            TestAndGetSy(sy_RParent);
        } while (Sy == sy_Comma);
        if (Sy == tsy_BY) {
            do {
                GetSy();
                Expression(Obj);
            } while (Sy == sy_Comma);
        }
    }
    if (Sy == tsy_OPTION) {
        GetSy();
        TestAndGetSy(sy_LParent);
        for (;;) {
            static const char *const paired[] = {"HASH",  "CONCAT",    "MERGE", "LOOP",
                                                 "FORCE", "ROBUST",    "KEEP",  "KEEPFIXED",
                                                 "EXPAND"};
            // These hints are two words long, such as HASH JOIN or FORCE ORDER; the second word is
            // passed without being checked.
            if (Sy == tsy_ORDER || std::any_of(std::begin(paired), std::end(paired),
                                                [&](const char *w) { return IsIdent(QLatin1String(w)); })) {
                GetSy();
                GetSy();
            } else if (IsIdent(QStringLiteral("MAXRECURSION"))) {
                GetSy();
                TestAndGetSy(sy_Integer);
            } else if (Sy == tsy_USE) {
                GetSy();
                TestAndGetSy(tsy_PLAN);
                TestAndGetSy(sy_String);
            } else if (IsIdent(QStringLiteral("FAST")) || IsIdent(QStringLiteral("MAXDOP"))) {
                GetSy();
                Expression(Obj);
            } else {
                // After an unknown hint the loop is left, since its length is not known; the check
                // for ")" then reports if the reader is not at the end of the list.
                ErrMsg(QStringLiteral("Unknown <query_hint>"));
                GetSy();
                GetSy();
                break;
            }
            if (Sy != sy_Comma)
                break;
            GetSy();
        }
        TestAndGetSy(sy_RParent);
    }
}

// Serves not only select lists but also GROUP BY, ORDER BY, PARTITION BY, function arguments,
// value lists and the column lists of aliases. It therefore accepts "*", aliases and ASC or DESC
// in all of them and does not report one that is out of place. A "name = expression" column passes
// through Expression as a comparison.
void TTSQLParser::SelectList(TDbObj *Obj)
{
    for (;;) {
        if (Sy == sy_Star)
            GetSy();
        else
            Expression(Obj);
        if (Sy == sy_Equal) {
            GetSy();
            Expression(Obj);
        }
        // An alias with a single colon behind it arrives as tsy_Label, so that code is accepted
        // along with the plain name.
        if (Sy == sy_Ident || Sy == tsy_Label || Sy == sy_String) {
            GetSy();
        } else if (Sy == tsy_AS) {
            GetSy();
            if (Sy == sy_Ident || Sy == sy_String)
                GetSy();
            else
                TestAndGetSy(sy_Ident);
        }
        if (Sy == tsy_ASC || Sy == tsy_DESC)
            GetSy();
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
}

// Reads hints for as long as it knows them, with or without commas between them, and tells whether
// there was one. An unknown word is left in place without a message, because SelectJoinedTable
// uses a false result to recognise the arguments of a table function.
bool TTSQLParser::TableHint(TDbObj *Obj)
{
    static const char *const words[] = {"NOEXPAND", "FASTFIRSTROW", "NOLOCK", "NOWAIT", "PAGLOCK",
                                        "READCOMMITTED", "READCOMMITTEDLOCK", "READPAST", "READUNCOMMITTED",
                                        "REPEATABLEREAD", "ROWLOCK", "SERIALIZABLE", "TABLOCK", "TABLOCKX",
                                        "UPDLOCK", "XLOCK"};
    bool any = false;
    for (;;) {
        if (Sy == tsy_INDEX) {
            GetSy();
            if (Sy == sy_Equal) {
                GetSy();
                Expression(Obj);
            } else {
                TestAndGetSy(sy_LParent);
                ExpressionList(Obj);
                TestAndGetSy(sy_RParent);
            }
        } else if (Sy == tsy_HOLDLOCK
                   || std::any_of(std::begin(words), std::end(words),
                                  [&](const char *w) { return IsIdent(QLatin1String(w)); })) {
            GetSy();
        } else {
            return any;
        }
        any = true;
        if (Sy == sy_Comma)
            GetSy();
    }
}

// Uses the Part fields, so it has to follow its Obj_Ident directly, before an alias, a hint or an
// argument is parsed. Without an Obj there is nothing to link to, and the query is only checked.
void TTSQLParser::LinkTableSource(TDbObj *Obj)
{
    if (Obj)
        LinkDepend(Obj, ContainerKey(PartSchema, PartObject), {0, 1, 5});
}

// APPLY, PIVOT and UNPIVOT reach the parser as identifiers. Without the exclusion "t CROSS"-less
// forms such as "t PIVOT (...)" would lose the word as an alias, and SelectJoinedTable would not
// see the operator.
void TTSQLParser::TableAlias(TDbObj *Obj)
{
    bool alias = false;
    if (Sy == tsy_AS) {
        GetSy();
        if (Sy == sy_String)
            GetSy();
        else
            TestAndGetSy(sy_Ident);
        alias = true;
    } else if (Sy == sy_Ident && !IsIdent(QStringLiteral("APPLY")) && !IsIdent(QStringLiteral("PIVOT"))
               && !IsIdent(QStringLiteral("UNPIVOT"))) {
        GetSy();
        alias = true;
    }
    // A column list is read only behind an alias. With no alias the "(" is left to the caller,
    // which may read it as table hints.
    if (alias && Sy == sy_LParent)
        ParenSelectList(Obj);
}

void TTSQLParser::ParenSelectList(TDbObj *Obj)
{
    TestAndGetSy(sy_LParent);
    SelectList(Obj);
    TestAndGetSy(sy_RParent);
}

// Reads the parentheses after IN, EXISTS, ANY, SOME or ALL; the caller has already passed the word
// itself.
void TTSQLParser::SubqueryOrList(TDbObj *Obj)
{
    TestAndGetSy(sy_LParent);
    if (Sy == tsy_SELECT)
        StatementSelect(Obj);
    else
        SelectList(Obj);
    TestAndGetSy(sy_RParent);
}

// Reads one entry of a FROM list with the joins that hang on it. The source lambda reads a single
// table, function, derived table or rowset; the loop after it adds PIVOT, JOIN and APPLY until
// none follows.
void TTSQLParser::SelectJoinedTable(TDbObj *Obj)
{
    // A WITH right before "(" holds table hints; any other WITH belongs to
    // what follows.
    const auto hintsFollow = [&] {
        return Sy == tsy_WITH && NextNonBlank() == u'(';
    };
    const auto source = [&] {
        if (Sy == tsy_DblColon)
            GetSy();
        if (Sy == sy_LParent) {
            GetSy();
            // Parentheses hold either a derived table, which may have an alias, or a group of
            // joined tables, which is read by recursion.
            if (Sy == tsy_SELECT) {
                StatementSelect(Obj);
                TestAndGetSy(sy_RParent);
                TableAlias(Obj);
            } else {
                SelectJoinedTable(Obj);
                TestAndGetSy(sy_RParent);
            }
        } else if (Sy == sy_Ident || Sy == sy_Less) {
            Obj_Ident(dboTable, true);
            LinkTableSource(Obj);
            if (Sy == sy_LParent) {
                GetSy();
                // "t (NOLOCK)" and "f (1, 2)" look alike up to here. Hints are tried first; if
                // none was read and the parentheses are not empty, the content is taken as the
                // arguments of a table function.
                if (!TableHint(Obj) && Sy != sy_RParent)
                    ParseExecProc(Obj);
                TestAndGetSy(sy_RParent);
            }
            TableAlias(Obj);
            if (hintsFollow()) {
                GetSy();
                GetSy();
                TableHint(Obj);
                TestAndGetSy(sy_RParent);
            } else if (Sy == sy_LParent) {
                GetSy();
                TableHint(Obj);
                TestAndGetSy(sy_RParent);
            }
        } else if (Sy == tsy_OPENDATASOURCE || Sy == tsy_OPENQUERY || Sy == tsy_OPENROWSET) {
            GetSy();
            TestAndGetSy(sy_LParent);
            for (;;) {
                Expression(Obj);
                // OPENROWSET may separate its connection values by semicolons, so these count as
                // separators besides the comma.
                if (Sy != sy_Comma && Sy != sy_Semicolon && Sy != sy_Term)
                    break;
                GetSy();
            }
            TestAndGetSy(sy_RParent);
            // OPENDATASOURCE(...) is followed by the rest of a dotted name. It is read past
            // without a link, because the table belongs to another data source.
            if (Sy == sy_Point) {
                GetSy();
                Obj_IdentLast();
            }
            TableAlias(Obj);
        } else if (Sy == tsy_OPENXML) {
            GetSy();
            TestAndGetSy(sy_LParent);
            ExpressionList(Obj);
            TestAndGetSy(sy_RParent);
            if (Sy == tsy_WITH) {
                GetSy();
                TestAndGetSy(sy_LParent);
                for (;;) {
                    TestAndGetSy(sy_Ident);
                    // ParseDataType needs a column to write into. This one only takes the type in
                    // and is dropped; CONVERT, IDENTITY and CAST in ExprFactor do the same.
                    TFldData col(Objs);
                    ParseDataType(&col, false, false);
                    if (Sy == sy_String)
                        GetSy();
                    if (Sy != sy_Comma)
                        break;
                    GetSy();
                }
                TestAndGetSy(sy_RParent);
            }
            TableAlias(Obj);
        } else {
            ErrMsg(QStringLiteral("Unknown <table-source> in FROM-clause"));
            GetSy();
        }
    };
    source();
    for (;;) {
        // Reads forms such as "PIVOT (SUM(x) FOR c IN ([1], [2])) AS p". The loop then starts
        // over, because a join may follow the pivoted table.
        if (IsIdent(QStringLiteral("PIVOT")) || IsIdent(QStringLiteral("UNPIVOT"))) {
            GetSy();
            TestAndGetSy(sy_LParent);
            Expression(Obj);
            TestAndGetSy(tsy_FOR);
            Obj_Ident(dboField, false);
            TestAndGetSy(tsy_IN);
            ParenSelectList(Obj);
            TestAndGetSy(sy_RParent);
            TableAlias(Obj);
            continue;
        }
        // Remembers whether a word like LEFT or CROSS was passed: after one, a missing JOIN or
        // APPLY is an error, while without one it just means that the source has no more joins.
        bool joinWords = false;
        while (Sy == tsy_INNER || Sy == tsy_OUTER || Sy == tsy_LEFT || Sy == tsy_RIGHT || Sy == tsy_FULL
               || Sy == tsy_CROSS) {
            GetSy();
            joinWords = true;
        }
        if (Sy == tsy_JOIN || IsIdent(QStringLiteral("APPLY")))
            GetSy();
        else if (joinWords)
            TestAndGetSy(tsy_JOIN);
        else
            return;
        if (Sy == sy_LParent) {
            // The symbol behind "(" decides. A SELECT is a derived table, whose alias is required
            // here; for anything else the reader goes back to "(" so that source can read the
            // parentheses itself.
            const TReaderState open = SaveReader();
            GetSy();
            if (Sy == tsy_SELECT) {
                StatementSelect(Obj);
                TestAndGetSy(sy_RParent);
                if (Sy == tsy_AS)
                    GetSy();
                TestAndGetSy(sy_Ident);
                if (Sy == sy_LParent)
                    ParenSelectList(Obj);
            } else {
                RestoreReader(open);
                source();
            }
        } else {
            source();
        }
        // Not demanded, since CROSS JOIN and APPLY have no condition.
        if (Sy == tsy_ON) {
            GetSy();
            Expression(Obj);
        }
    }
}

// A FROM is passed if it is there, so the method also works for a caller that has already read the
// word.
void TTSQLParser::ClauseFrom(TDbObj *Obj)
{
    if (Sy == tsy_FROM)
        GetSy();
    for (;;) {
        SelectJoinedTable(Obj);
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
}

void TTSQLParser::ClauseWhere(TDbObj *Obj)
{
    TestAndGetSy(tsy_WHERE);
    Expression(Obj);
}

void TTSQLParser::ClauseGroupBy(TDbObj *Obj)
{
    TestAndGetSy(tsy_GROUP);
    TestAndGetSy(tsy_BY);
    SelectList(Obj);
    if (Sy == tsy_WITH) {
        GetSy();
        // The word after WITH is passed whether it was right or not, so one wrong word gives one
        // message and parsing goes on behind it.
        if (!IsIdent(QStringLiteral("CUBE")) && !IsIdent(QStringLiteral("ROLLUP")))
            ErrMsg(QStringLiteral("Must be: CUBE / ROLLUP"));
        GetSy();
    }
}

void TTSQLParser::ClauseHaving(TDbObj *Obj)
{
    TestAndGetSy(tsy_HAVING);
    Expression(Obj);
}

void TTSQLParser::ClauseOrderBy(TDbObj *Obj)
{
    TestAndGetSy(tsy_ORDER);
    TestAndGetSy(tsy_BY);
    SelectList(Obj);
}

// Reads from CURSOR on: options in any order, FOR and the query, then an optional second FOR with
// READ ONLY or UPDATE. The options are recognised by spelling, and the first word that is not one
// ends them.
void TTSQLParser::DeclareCursor(TDbObj *Obj)
{
    TestAndGetSy(tsy_CURSOR);
    static const char *const words[] = {"LOCAL", "GLOBAL", "FORWARD_ONLY", "SCROLL", "STATIC", "KEYSET",
                                        "DYNAMIC", "FAST_FORWARD", "READ_ONLY", "SCROLL_LOCKS", "OPTIMISTIC",
                                        "TYPE_WARNING"};
    while (std::any_of(std::begin(words), std::end(words), [&](const char *w) { return IsIdent(QLatin1String(w)); }))
        GetSy();
    TestAndGetSy(tsy_FOR);
    StatementSelect(Obj);
    if (Sy != tsy_FOR)
        return;
    GetSy();
    if (Sy == tsy_READ) {
        GetSy();
        TestIdent(QStringLiteral("ONLY"));
        GetSy();
    } else if (Sy == tsy_UPDATE) {
        GetSy();
        if (Sy == tsy_OF) {
            GetSy();
            SelectList(Obj);
        }
    } else {
        ErrMsg(QStringLiteral("Must be: READ ONLY / UPDATE"));
    }
}

// Starts behind a name that has been read. If "=" follows, that name was the variable for the
// return code, and Obj_Ident reads the procedure's name over it in the Part fields. A ";" with a
// number selects a procedure of a numbered group. A named argument such as "@a = 5" passes through
// Expression as a comparison.
void TTSQLParser::ParseExecProc(TDbObj *Obj)
{
    if (Sy == sy_Equal) {
        GetSy();
        Obj_Ident(dboProcedure, true);
    }
    if (Sy == sy_Semicolon) {
        GetSy();
        TestAndGetSy(sy_Integer);
    }
    while (ExprBegSymSet()) {
        Expression(Obj);
        if (IsIdent(QStringLiteral("OUT")) || IsIdent(QStringLiteral("OUTPUT")) || Sy == tsy_DEFAULT)
            GetSy();
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
}

// --- Expressions ----------------------------------------------------------

void TTSQLParser::ExpressionList(TDbObj *Obj)
{
    for (;;) {
        Expression(Obj);
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
}

// AND and OR are read on one level from left to right. Precedence does not matter, because the
// parser only has to get past the text and find the names in it.
void TTSQLParser::Expression(TDbObj *Obj)
{
    if (Sy == tsy_NOT)
        GetSy();
    CondTerm(Obj);
    while (Sy == tsy_AND || Sy == tsy_OR) {
        GetSy();
        CondTerm(Obj);
    }
}

// Reads an operand and then the comparisons or predicates behind it, in a loop that ends at the
// first symbol that continues none.
void TTSQLParser::CondTerm(TDbObj *Obj)
{
    CondFactor(Obj);
    for (;;) {
        switch (Sy) {
        case sy_Equal: case sy_Less: case sy_Greater: case sy_LessEqual: case sy_GreaterEqual: case sy_NotEqual:
        case sy_DblEqual: case tsy_NotLess: case tsy_NotGreater: case tsy_EqualStar: case tsy_StarEqual:
            GetSy();
            // CondFactor and not SimpleExpression, so that "= ANY (SELECT ...)" can stand on the
            // right side.
            CondFactor(Obj);
            continue;
        case tsy_IS:
            GetSy();
            if (Sy == tsy_NOT)
                GetSy();
            if (Sy == tsy_NULL) {
                GetSy();
            } else if (Sy == tsy_DISTINCT) {
                GetSy();
                TestAndGetSy(tsy_FROM);
                SimpleExpression(Obj);
            } else {
                ErrMsg(QStringLiteral("Must be: NULL/DISTINCT FROM."));
            }
            continue;
        case tsy_LIKE:
            GetSy();
            SimpleExpression(Obj);
            if (Sy == tsy_ESCAPE) {
                GetSy();
                SimpleExpression(Obj);
            }
            continue;
        case tsy_IN:
            GetSy();
            SubqueryOrList(Obj);
            continue;
        case tsy_BETWEEN:
            GetSy();
            // The bounds must not be read by Expression: in "a BETWEEN 1 AND 2" it would take the
            // AND as a logical operator, and the check for AND on the next line would fail.
            SimpleExpression(Obj);
            TestAndGetSy(tsy_AND);
            SimpleExpression(Obj);
            continue;
        case tsy_NOT:
            GetSy();
            // For NOT LIKE, NOT IN and NOT BETWEEN only the NOT is passed here; the next turn of
            // the loop reads the predicate itself.
            if (Sy != tsy_LIKE && Sy != tsy_IN && Sy != tsy_BETWEEN && Sy != tsy_IS)
                CondFactor(Obj);
            continue;
        default:
            break;
        }
        // STARTING WITH and CONTAINING are Firebird predicates, recognised by spelling.
        if (IsIdent(QStringLiteral("STARTING"))) {
            GetSy();
            if (Sy == tsy_WITH)
                GetSy();
            SimpleExpression(Obj);
            continue;
        }
        if (IsIdent(QStringLiteral("CONTAINING"))) {
            GetSy();
            SimpleExpression(Obj);
            continue;
        }
        return;
    }
}

// Reads what may stand on either side of a comparison: a condition under NOT, a word with a
// parenthesised query or list, or else an arithmetic expression. INSERTING, UPDATING and DELETING
// are complete conditions without operands.
void TTSQLParser::CondFactor(TDbObj *Obj)
{
    if (IsIdent(QStringLiteral("INSERTING")) || IsIdent(QStringLiteral("UPDATING"))
        || IsIdent(QStringLiteral("DELETING"))) {
        GetSy();
        return;
    }
    if (Sy == tsy_NOT) {
        GetSy();
        Expression(Obj);
        return;
    }
    if (Sy == tsy_EXISTS || Sy == tsy_IN || Sy == tsy_ANY || Sy == tsy_SOME || Sy == tsy_ALL
        || IsIdent(QStringLiteral("SINGULAR"))) {
        GetSy();
        SubqueryOrList(Obj);
        return;
    }
    SimpleExpression(Obj);
}

// Covers sums and concatenation only and stops before comparisons, AND and OR, which is why
// CondTerm uses it for the operands of LIKE and BETWEEN.
void TTSQLParser::SimpleExpression(TDbObj *Obj)
{
    ExprTerm(Obj);
    while (Sy == sy_Plus || Sy == sy_Minus || Sy == sy_Concat) {
        GetSy();
        ExprTerm(Obj);
    }
}

void TTSQLParser::ExprTerm(TDbObj *Obj)
{
    ExprFactor(Obj);
    while (Sy == sy_Star || Sy == sy_Slash || Sy == sy_Percent || Sy == sy_Ampersand || Sy == tsy_Bar
           || Sy == tsy_Caret) {
        if (Sy == sy_Star) {
            // "TOP 10 * FROM": a "*" that no operand follows is the select
            // list's, not a product.
            const TReaderState star = SaveReader();
            GetSy();
            // In "a * b" the name b can begin an operand and the product goes on. Before FROM or a
            // comma nothing can, so the reader goes back and Sy is the "*" again for the caller.
            if (!ExprBegSymSet()) {
                RestoreReader(star);
                return;
            }
        } else {
            GetSy();
        }
        ExprFactor(Obj);
    }
}

// Reads one operand with its optional COLLATE. A symbol that cannot begin one is reported and
// passed, so that callers looping over lists still move forward.
void TTSQLParser::ExprFactor(TDbObj *Obj)
{
    // LEFT, RIGHT and NULLIF are reserved words, so they do not reach the branch for functions
    // below; all three take exactly two arguments.
    const auto pair = [&] {
        GetSy();
        TestAndGetSy(sy_LParent);
        Expression(Obj);
        TestAndGetSy(sy_Comma);
        Expression(Obj);
        TestAndGetSy(sy_RParent);
    };
    const auto over = [&] {
        if (Sy != tsy_OVER)
            return;
        GetSy();
        TestAndGetSy(sy_LParent);
        if (IsIdent(QStringLiteral("PARTITION"))) {
            GetSy();
            TestAndGetSy(tsy_BY);
            SelectList(Obj);
        }
        if (Sy == tsy_ORDER)
            ClauseOrderBy(Obj);
        TestAndGetSy(sy_RParent);
    };
    switch (Sy) {
    case sy_Float: case sy_String: case sy_Integer: case tsy_DEFAULT: case tsy_NULL: case tsy_ROWGUIDCOL:
    case tsy_USER: case tsy_SYSTEM_USER: case tsy_SESSION_USER: case tsy_CURRENT_DATE: case tsy_CURRENT_TIME:
    case tsy_CURRENT_TIMESTAMP: case tsy_CURRENT_USER:
        GetSy();
        break;
    case sy_LParent:
        GetSy();
        if (Sy == tsy_SELECT)
            StatementSelect(Obj);
        else
            Expression(Obj);
        TestAndGetSy(sy_RParent);
        break;
    case sy_Minus: case sy_Plus: case tsy_Tilde:
        GetSy();
        ExprFactor(Obj);
        break;
    case tsy_LBrace:
        // The ODBC escape for function calls, "{fn f(x)}"; what is inside the braces is read as an
        // ordinary operand.
        GetSy();
        if (IsIdent(QStringLiteral("FN")))
            GetSy();
        ExprFactor(Obj);
        TestAndGetSy(tsy_RBrace);
        break;
    case tsy_CONVERT: {
        GetSy();
        TestAndGetSy(sy_LParent);
        TFldData col(Objs);
        ParseDataType(&col, false, false);
        TestAndGetSy(sy_Comma);
        Expression(Obj);
        if (Sy == sy_Comma) {
            GetSy();
            Expression(Obj);
        }
        TestAndGetSy(sy_RParent);
        break;
    }
    case tsy_IDENTITY: {
        GetSy();
        TestAndGetSy(sy_LParent);
        TFldData col(Objs);
        ParseDataType(&col, false, false);
        // The seed and the increment may both be left out, so at most two more arguments are read.
        for (int i = 0; i < 2 && Sy == sy_Comma; ++i) {
            GetSy();
            Expression(Obj);
        }
        TestAndGetSy(sy_RParent);
        break;
    }
    case tsy_CASE:
        GetSy();
        // With WHEN directly behind CASE the branches hold conditions; otherwise the value to
        // compare comes first. Expression reads both kinds of branch.
        if (Sy != tsy_WHEN)
            Expression(Obj);
        while (Sy == tsy_WHEN) {
            GetSy();
            Expression(Obj);
            TestAndGetSy(tsy_THEN);
            Expression(Obj);
        }
        if (Sy == tsy_ELSE) {
            GetSy();
            Expression(Obj);
        }
        TestAndGetSy(tsy_END);
        break;
    case tsy_LEFT: case tsy_RIGHT: case tsy_NULLIF:
        pair();
        break;
    case tsy_COALESCE:
        GetSy();
        TestAndGetSy(sy_LParent);
        ExpressionList(Obj);
        TestAndGetSy(sy_RParent);
        break;
    case tsy_CURSOR:
        DeclareCursor(Obj);
        break;
    case tsy_CURRENT:
        GetSy();
        TestAndGetSy(tsy_OF);
        if (IsIdent(QStringLiteral("GLOBAL")))
            GetSy();
        ExprFactor(Obj);
        break;
    case tsy_UPDATE:
        // "UPDATE (col)" is the test a trigger makes for a changed column; without the parenthesis
        // the word begins an update statement.
        if (NextNonBlank() == u'(') {
            GetSy();
            TestAndGetSy(sy_LParent);
            Expression(Obj);
            TestAndGetSy(sy_RParent);
        } else {
            StatementUpdate(Obj);
        }
        break;
    case sy_Ident:
    case sy_Less: {
        // The dialect comes first, so that it can take over forms that would otherwise be read as
        // a column or a function.
        if (DialectFactor(Obj))
            break;
        // CAST is recognised by spelling and only before "(", so a column of that name is still
        // read as a column.
        if (IsIdent(QStringLiteral("CAST")) && NextNonBlank() == u'(') {
            GetSy();
            TestAndGetSy(sy_LParent);
            Expression(Obj);
            TestAndGetSy(tsy_AS);
            TFldData col(Objs);
            ParseDataType(&col, false, false);
            TestAndGetSy(sy_RParent);
            break;
        }
        // A column reference: the last part is the column (or function),
        // the one before it its qualifier.
        Obj_Ident(dboField, false);
        // Without "(" the name is a column, and no dependency is linked for it.
        if (Sy != sy_LParent)
            break;
        // The name was read as a column, so for "dbo.f(" the schema dbo is in PartObject and the
        // function f in PartSub. The link must be made before the arguments are read, since names
        // in them overwrite these fields.
        if (Obj)
            LinkDepend(Obj, ContainerKey(PartObject, PartSub), {5});
        GetSy();
        if (Sy == tsy_DISTINCT || Sy == tsy_ALL)
            GetSy();
        // SelectList is used because it accepts "*", as in COUNT(*).
        if (Sy != sy_RParent)
            SelectList(Obj);
        TestAndGetSy(sy_RParent);
        over();
        break;
    }
    default:
        ErrMsg(QStringLiteral("Unknown/Invalid factor in expression (") + SyWord + u')');
        GetSy();
        return;
    }
    if (Sy == tsy_COLLATE) {
        GetSy();
        TestAndGetSy(sy_Ident);
    }
}
