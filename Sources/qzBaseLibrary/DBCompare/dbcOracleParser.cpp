/*
 * Reads Oracle SQL and SQL*Plus script text and fills an object model with the tables,
 * constraints, indexes, views, routines and other objects it declares. ParseText is the loop: it
 * looks at a statement's first token, hands over to a reading method and goes on behind the
 * terminator, while ParseObjText uses several of the same methods to refill one existing object
 * from its stored DDL. They share a cursor with two layers, the token in Sy with its values and
 * the character Ch right behind that token, and work on characters where raw spelling must be
 * kept. New objects go through FileObj, which hands them to the model or deletes them. ParseScript
 * ends with Link_Depend, since a reference may name an object declared further down.
 */
#include "dbcOracleParser.h"

#include "dbcComp_Ctr.h"
#include "dbcComp_Dmn.h"
#include "dbcComp_Gnr.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Pkg.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Rol.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"

#include <QtCore/QHash>

#include <limits>

#include <memory>

// The tokenizer and OracleQuoteIdent both work from this table, so adding a word changes what is
// read as a name and what gets quoted. The codes have to agree with the osy_ constants the parser
// switches on. Zero must stay unused, because the look-up in ReadDottedParts takes it to mean "not
// reserved". The order of the rows carries no meaning: START stands before SELECT.
const std::vector<TParserWord> OracleResWords = {
    {"ACCESS", 30}, {"ADD", 31}, {"ALL", 32}, {"ALTER", 33}, {"AND", 34}, {"ANY", 35}, {"ARRAYLEN", 36},
    {"AS", 37}, {"ASC", 38}, {"AUDIT", 39}, {"BETWEEN", 40}, {"BY", 41}, {"CHAR", 42}, {"CHECK", 43},
    {"CLUSTER", 44}, {"COLUMN", 45}, {"COMMENT", 46}, {"COMPRESS", 47}, {"CONNECT", 48}, {"CREATE", 49},
    {"CURRENT", 50}, {"DATE", 51}, {"DECIMAL", 52}, {"DEFAULT", 53}, {"DELETE", 54}, {"DESC", 55},
    {"DISTINCT", 56}, {"DROP", 57}, {"ELSE", 58}, {"EXCLUSIVE", 59}, {"EXISTS", 60}, {"FILE", 61},
    {"FLOAT", 62}, {"FOR", 63}, {"FROM", 64}, {"GRANT", 65}, {"GROUP", 66}, {"HAVING", 67},
    {"IDENTIFIER", 68}, {"IMMEDIATE", 69}, {"IN", 70}, {"INCREMENT", 71}, {"INDEX", 72}, {"INITIAL", 73},
    {"INSERT", 74}, {"INTEGER", 75}, {"INTERSECT", 76}, {"INTO", 77}, {"IS", 78}, {"LEVEL", 79},
    {"LIKE", 80}, {"LOCK", 81}, {"LONG", 82}, {"MAXEXTENTS", 83}, {"MINUS", 84}, {"MODE", 85},
    {"MODIFY", 86}, {"NOAUDIT", 87}, {"NOCOMPRESS", 88}, {"NOT", 89}, {"NOTFOUND", 90}, {"NOWAIT", 91},
    {"NULL", 92}, {"NUMBER", 93}, {"OF", 94}, {"OFFLINE", 95}, {"ON", 96}, {"ONLINE", 97}, {"OPTION", 98},
    {"OR", 99}, {"ORDER", 100}, {"PCTFREE", 101}, {"PRIOR", 102}, {"PRIVILEGES", 103}, {"PUBLIC", 104},
    {"RAW", 105}, {"RENAME", 106}, {"RESOURCE", 107}, {"REVOKE", 108}, {"ROW", 109}, {"ROWID", 110},
    {"ROWLABEL", 111}, {"ROWNUM", 112}, {"ROWS", 113}, {"START", 114}, {"SELECT", 115}, {"SESSION", 116},
    {"SET", 117}, {"SHARE", 118}, {"SIZE", 119}, {"SMALLINT", 120}, {"SQLBUF", 121}, {"SUCCESSFUL", 122},
    {"SYNONYM", 123}, {"SYSDATE", 124}, {"TABLE", 125}, {"THEN", 126}, {"TO", 127}, {"TRIGGER", 128},
    {"UID", 129}, {"UNION", 130}, {"UNIQUE", 131}, {"UPDATE", 132}, {"USER", 133}, {"VALIDATE", 134},
    {"VALUES", 135}, {"VARCHAR", 136}, {"VARCHAR2", 137}, {"VIEW", 138}, {"WHENEVER", 139}, {"WHERE", 140},
    {"WITH", 141}};

namespace {

// A block ends at a line that begins with "/" or ".".
const QString kOraBlockTerm = QStringLiteral("\r\n/");
const QString kOraBlockDotTerm = QStringLiteral("\r\n.");
// Stricter than the block terminators: apart from blanks, the slash must be alone on its line. A
// line such as "/ 2" ends a text read with the block terminators but not one read with this.
const QString kOraRoutineTerm = QStringLiteral("\r\n/\r\n");
const QString kOraRoutineDotTerm = QStringLiteral("\r\n.\r\n");
// A semicolon counts here when it closes its line. Queries and grants are read up to it; routines
// and triggers leave it out of their terminator lists, because their own statements end the same
// way.
const QString kOraLineTerm = QStringLiteral(";\r\n");

// These tests cover ASCII letters alone, unlike QChar::isLetter, so a letter outside A to Z makes
// a name one that needs quotes.
bool OraIsUpper(QChar c) { return c >= u'A' && c <= u'Z'; }
bool OraIsLetter(QChar c) { return OraIsUpper(c) || (c >= u'a' && c <= u'z'); }
bool OraIsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
// The characters an unquoted name may hold after its first one; the first has to pass OraIsLetter.
bool OraIsNameChar(QChar c) { return OraIsLetter(c) || OraIsDigit(c) || c == u'_' || c == u'$' || c == u'#'; }

// Reserved words by name, built on the first call and kept for the life of the program. The keys
// are upper case, so a caller has to raise its word before looking it up.
const QHash<QString, int> &OraResWordCodes()
{
    static const QHash<QString, int> codes = [] {
        QHash<QString, int> h;
        for (const TParserWord &w : OracleResWords)
            h.insert(QLatin1String(w.Word), w.Code);
        return h;
    }();
    return codes;
}

// Line ends CR LF whatever the text had.
QString OraCrLf(const QString &S)
{
    // CR LF pairs are first brought down to LF. Without that step the last replacement would turn
    // an existing pair into CR CR LF. "a CR LF b CR c LF d" ends up with three CR LF pairs.
    QString s = S;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return s;
}

} // namespace

// Gives a name the spelling it needs in Oracle DDL. Unquoted names are read as upper case, so a
// name passes bare if it is made of upper-case letters, digits, "_", "$" and "#", begins with a
// letter and is no reserved word. EMP stays EMP, Emp becomes "Emp" and ORDER becomes "ORDER". An
// empty name comes back empty, not as a pair of quotes.
QString OracleQuoteIdent(const QString &Name)
{
    if (Name.isEmpty())
        return Name;
    bool plain = OraIsUpper(Name.at(0)) && !OraResWordCodes().contains(Name.toUpper());
    // Starts at the second character, since the first was held to the narrower rule above; the
    // loop stops at the first character that fails.
    for (qsizetype i = 1; plain && i < Name.size(); ++i) {
        const QChar c = Name.at(i);
        plain = OraIsUpper(c) || OraIsDigit(c) || c == u'_' || c == u'$' || c == u'#';
    }
    if (plain)
        return Name;
    QString inner = Name;
    // A quote inside a quoted name is written twice, so a"b becomes "a""b".
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

// --- construction and tokenizer -------------------------------------------------

TOracleParser::TOracleParser(TCustomObjs *aObjs) : TCustomSQLParser(aObjs)
{
    // While the base class is being constructed a virtual call cannot reach this class's override,
    // so the Oracle words are added from here.
    BuildResWords();
    SetDatabaseType(dbOracle);
}

TOracleParser::~TOracleParser() = default;

void TOracleParser::BuildResWords()
{
    // The base class's words come first and stay; the Oracle words are added to them.
    TCustomSQLParser::BuildResWords();
    for (const TParserWord &w : OracleResWords)
        ResWords().AddResWord(QLatin1String(w.Word), w.Code);
}

void TOracleParser::TestSy(int Code)
{
    // A slash inside a line is accepted where a terminator is expected.
    if (Code == sy_Term && Sy == sy_Slash)
        return;
    TCustomSQLParser::TestSy(Code);
}

// Reads the number that begins at Ch. Up to 18 digits go to the base reader, as 999999999999999999
// still fits in 64 bits; from 19 digits on the text is kept in StrValue, even for a value that
// would just fit. For 9999999999999999999 the result is the largest qint64 and StrValue holds the
// digits.
qint64 TOracleParser::GetInt()
{
    // Oracle numbers reach 38 digits (a sequence's largest value has 27):
    // a whole number too long for 64 bits keeps its text.
    qsizetype end = TxtPos - 2;
    while (end < m_txt.size() && OraIsDigit(m_txt.at(end)))
        ++end;
    const qsizetype start = TxtPos - 2;
    // A "." or "E" right after the digits makes this a fraction or an exponent, which the base
    // reader handles whatever its length.
    const bool whole = end >= m_txt.size() || (m_txt.at(end) != u'.' && m_txt.at(end).toUpper() != u'E');
    if (!whole || end - start <= 18)
        return TCustomSQLParser::GetInt();
    StrValue = m_txt.mid(start, end - start);
    // Moves the cursor to the first character behind the digits, where the tokenizer expects it
    // after a token.
    while (TxtPos - 2 < end && !m_atEnd)
        GetChar();
    Sy = sy_Integer;
    // The largest qint64 is a marker, not the value. A caller that needs the number has to look at
    // StrValue when it meets it, as ReadDefault does.
    return std::numeric_limits<qint64>::max();
}

// True for the first character of the text and for one right after CR LF. A lone LF does not
// count, so the terminators and the REM test depend on text with CR LF line ends.
bool TOracleParser::AtLineStart(qsizetype Index) const
{
    return Index == 0 || (Index >= 2 && m_txt.at(Index - 2) == u'\r' && m_txt.at(Index - 1) == u'\n');
}

// Reads one token that begins at Ch and leaves Ch on the character behind it. Line-start
// terminators and words are read here; numbers, strings and symbols are left to the base class. A
// quoted string it returns is then turned into a name.
void TOracleParser::DoGetSy()
{
    if (m_atEnd)
        return;
    // SyStart counts from one, as CopyTxt does, while the index "at" below counts from zero: for
    // the first character of the text they are 1 and 0.
    SyStart = TxtPos - 1;
    // The name parts belong to the current token alone. NameOf, or a direct look at m_nameParts,
    // therefore has to come before the next GetSy.
    m_nameParts.clear();
    m_firstQuoted = false;
    const qsizetype at = TxtPos - 2;
    // A "/" (not opening a comment) or a "." that begins a line ends a block.
    if (((Ch == u'/' && CurCh() != u'*') || Ch == u'.') && at >= 2 && AtLineStart(at)) {
        // The rest of the line is not looked at, so a slash that begins a line ends the statement
        // even if more text follows it. The test needs an index of at least 2, so the first
        // character of the text does not qualify.
        Sy = sy_Term;
        GetChar();
        return;
    }
    if (OraIsLetter(Ch)) {
        QString s = Ch;
        // CurCh looks one character ahead of Ch, so the loop stops with Ch on the word's last
        // character and the GetChar below moves behind it.
        while (OraIsNameChar(CurCh())) {
            GetChar();
            s += Ch;
        }
        GetChar();
        IdentStr = s;
        // A reserved word returns at once with IdentStr as it was written. It gets no upper-casing
        // and no dotted parts, which means that a reserved word cannot begin an unquoted dotted
        // name.
        Sy = FindResWord();
        if (Sy != sy_Ident)
            return;
        // An unquoted name is stored in upper case, as Oracle does; comparisons with words such as
        // "TABLESPACE" rely on it.
        IdentStr = IdentStr.toUpper();
        m_nameParts << IdentStr;
        ReadDottedParts();
        return;
    }
    TCustomSQLParser::DoGetSy();
    // Where the double quote is the current quote character, a string between such quotes is a
    // name and keeps its case.
    if (Sy == sy_String && QuoteCh == u'"') {
        Sy = sy_Ident;
        IdentStr = StrValue;
        m_nameParts << StrValue;
        m_firstQuoted = true;
        ReadDottedParts();
    }
}

// Adds the parts that follow a first name, up to three in total, so that SCOTT.EMP.ENAME arrives
// as one token. It looks ahead by index and moves the cursor once it is certain that another part
// follows; a dot that leads to no name stays in the text for the next token.
void TOracleParser::ReadDottedParts()
{
    while (m_nameParts.size() < 3) {
        qsizetype k = TxtPos - 2;
        while (k < m_txt.size() && IsBlank(m_txt.at(k)))
            ++k;
        // A dot that begins a line is a terminator even when a name stands before it, so it must
        // not be taken as a separator.
        if (m_atEnd || k >= m_txt.size() || m_txt.at(k) != u'.' || AtLineStart(k))
            break;
        const QChar next = k + 1 < m_txt.size() ? m_txt.at(k + 1) : QChar(0);
        // For EMP.* or a dot before a digit the name ends here, and the dot becomes a token of its
        // own, which Obj_Ident handles.
        if (!OraIsLetter(next) && next != u'"' && next != u'\'')
            break;
        // Steps over the blanks and the dot until Ch is the first character of the next part.
        while (TxtPos - 2 <= k && !m_atEnd)
            GetChar();
        QString part;
        if (next == u'"' || next == u'\'') {
            // GetStr reads up to the character held in QuoteCh. It is switched for this one part
            // and put back afterwards, so that strings later in the text are read as before.
            const QChar quote = QuoteCh;
            QuoteCh = next;
            part = TCustomSQLParser::GetStr();
            QuoteCh = quote;
            // A part in single quotes is reported but still read and added, which keeps the cursor
            // behind it.
            if (next == u'\'')
                ErrMsg(QStringLiteral("Must be: double quote in obj/field name"));
        } else {
            part = Ch;
            while (OraIsNameChar(CurCh())) {
                GetChar();
                part += Ch;
            }
            GetChar();
            const int code = OraResWordCodes().value(part.toUpper(), 0);
            // A reserved word after a dot is reported, except for ROWID, which may follow a table
            // name as a column does. The part is added in both cases.
            if (code != 0 && code != osy_ROWID)
                ErrMsg(QStringLiteral("Must be: <Ident>"));
            part = part.toUpper();
        }
        m_nameParts << part;
    }
    // Unquoted, the token's text is the whole dotted name: scott.emp gives SCOTT.EMP. If the first
    // part was quoted it is the last part alone: "Scott"."Emp" gives Emp, and the schema can then
    // be found in m_nameParts and nowhere else.
    IdentStr = m_firstQuoted ? m_nameParts.last() : m_nameParts.join(u'.');
}

// Adds remark lines to what the base class skips between tokens. True means that something was
// passed and the caller should try again, as the loop in ParseConnect does.
bool TOracleParser::SkipText()
{
    if (!m_atEnd && IsRemLine()) {
        // Stops on the CR and leaves the line end in the text, so that the next line is still
        // recognised as a line start.
        while (!m_atEnd && Ch != u'\r')
            GetChar();
        return true;
    }
    return TCustomSQLParser::SkipText();
}

// REM or REMARK as the first word of a line (or of the text): a word of its
// own, so that a column named REMARKS at a line start is no comment.
bool TOracleParser::IsRemLine() const
{
    const qsizetype at = TxtPos - 2;
    if (at < 0 || !AtLineStart(at))
        return false;
    // The character after the word decides. For REMARKS, "REMARK" is followed by S and "REM" by A,
    // both name characters, so neither matches; "REM" at the end of the text does.
    for (const char *word : {"REMARK", "REM"}) {
        const qsizetype n = qsizetype(qstrlen(word));
        if (m_txt.mid(at, n).toUpper() == QLatin1String(word)) {
            const QChar after = at + n < m_txt.size() ? m_txt.at(at + n) : QChar(0);
            if (!OraIsNameChar(after))
                return true;
        }
    }
    return false;
}

// Moves to the CR LF that ends the line, or to the end of the text, and leaves the token in Sy as
// it was. Callers follow it with GetSy to reach the next line's first token.
void TOracleParser::SkipRemComment()
{
    while (!m_atEnd && !(Ch == u'\r' && CurCh() == u'\n'))
        GetChar();
}

// Tells whether Term stands in the text at index At, without moving the cursor. Term is compared
// character by character, except that its closing CR LF may be preceded by blanks or replaced by
// the end of the text. With the routine terminator both "/", two blanks, CR LF and a "/" that ends
// the text match.
bool TOracleParser::MatchTerm(qsizetype At, const QString &Term) const
{
    const qsizetype n = m_txt.size();
    qsizetype i = At;
    for (qsizetype t = 0; t < Term.size(); ++t) {
        const QChar tc = Term.at(t);
        if (tc == u'\r' && t > 0 && (Term.at(t - 1) == u'/' || Term.at(t - 1) == u'.' || Term.at(t - 1) == u';')) {
            // Blanks may stand between the slash (or semicolon) and the line
            // end, and the end of the text ends the line too.
            while (i < n && (m_txt.at(i) == u' ' || m_txt.at(i) == u'\t'))
                ++i;
            // A second index looks for the end of the text, so that i keeps its place and the CR
            // LF can still be compared if there is more text.
            qsizetype j = i;
            while (j < n && IsBlank(m_txt.at(j)))
                ++j;
            if (j >= n)
                return true;
        }
        if (i >= n || m_txt.at(i) != tc)
            return false;
        ++i;
    }
    // "/*" at a line start opens a comment.
    return !(Term.endsWith(u'/') && i < n && m_txt.at(i) == u'*');
}

// Collects raw text from Ch up to the nearest of the given terminators, with spelling, comments
// and line ends kept. The terminator is not part of the result and stays unread with Ch on its
// first character, so callers call GetSy next to reach it. If none is found the rest of the text
// is returned. Strings are not recognised: a terminator inside a literal ends the text too.
QString TOracleParser::ExtractToTerm(const QStringList &Terms)
{
    QString s;
    while (!m_atEnd) {
        // One character is taken before a match is tried, and the match is tried on what follows
        // it. The current token is not part of the result, since Ch already stands behind it.
        s += Ch;
        bool found = false;
        for (const QString &term : Terms)
            if (MatchTerm(TxtPos - 1, term)) {
                found = true;
                break;
            }
        GetChar();
        if (found)
            break;
    }
    return s;
}

QString TOracleParser::ObjIdent()
{
    TestSy(sy_Ident);
    return IdentStr;
}

// Splits the current token into schema and name, without moving on. SCOTT.EMP gives SCOTT and EMP;
// a three-part A.B.C gives the schema A.B and the name C. With a quoted first part the schema
// comes back empty.
void TOracleParser::NameOf(QString &Schema, QString &Name) const
{
    Schema.clear();
    Name = IdentStr;
    // An unquoted dotted name is schema and name; a quoted one keeps only
    // its last part.
    if (!m_firstQuoted && m_nameParts.size() >= 2) {
        Name = m_nameParts.last();
        Schema = m_nameParts.mid(0, m_nameParts.size() - 1).join(u'.');
    }
}

// Reads an object name into IdentSchema, IdentName and IdentField and stops on the token behind
// it. The tokenizer joins most dotted names, so the separate dots handled here are those it left
// alone, such as the one in EMP.*.
void TOracleParser::Obj_Ident(TDbObject Kind)
{
    IdentSchema.clear();
    IdentName.clear();
    IdentField.clear();
    // Reads one part, either a name or a star, and steps over it. Another token is reported and
    // stays current.
    const auto part = [this](QString &schema, QString &name) {
        if (Sy == sy_Ident) {
            NameOf(schema, name);
            GetSy();
        } else if (Sy == sy_Star) {
            name = QStringLiteral("*");
            GetSy();
        } else {
            TestSy(sy_Point);
        }
    };
    part(IdentSchema, IdentName);
    if (Sy == sy_Point) {
        GetSy();
        // What was read as the name turns out to stand before a dot, so it moves to the schema and
        // the part behind the dot becomes the name.
        IdentSchema = IdentName;
        QString ignored;
        part(ignored, IdentName);
        if (Kind == dboField) {
            if (Sy == sy_Point) {
                GetSy();
                part(ignored, IdentField);
            } else {
                // Two parts of a field name are table and field, not schema and table, so the
                // values move down by one. EMP.* first gives the schema EMP and the name "*", and
                // ends as table EMP with field "*" and no schema.
                IdentField = IdentName;
                IdentName = IdentSchema;
                IdentSchema.clear();
            }
        }
    }
}

// Splits a dotted column name from the right-hand meaning: one part is a field, two are table and
// field, three are schema, table and field. EMP.ENAME gives table EMP, field ENAME and an empty
// schema. Parts after the third are dropped.
void TOracleParser::DecodeIdent(const QString &Name, QString &Schema, QString &Table, QString &Field) const
{
    Schema.clear();
    Table.clear();
    Field.clear();
    const QStringList parts = Name.split(u'.');
    if (parts.size() >= 3) {
        Schema = parts.at(0);
        Table = parts.at(1);
        Field = parts.at(2);
    } else if (parts.size() == 2) {
        Table = parts.at(0);
        Field = parts.at(1);
    } else {
        Field = Name;
    }
}

void TOracleParser::ErrMsg(const QString &Msg)
{
    // While ParseObjText reads an object's stored DDL, messages are attached to that object
    // instead of going to the script's own message list.
    if (ParsedObj)
        ObjErrMsg(ParsedObj, Msg);
    else
        TCustomSQLParser::ErrMsg(Msg);
}

// --- helpers ----------------------------------------------------------------------

void TOracleParser::ResetStatement()
{
    // Called before a statement is read, so that the name and kind of the previous statement are
    // not reported for one that sets none.
    StmtType = stStatement;
    StmtObjType = dboUnknown;
    StmtOperation = odbUnknown;
    StmtObjName.clear();
    StmtOwnName.clear();
}

// Passes the rest of the statement token by token, so a semicolon inside a string does not end it,
// and stays on the terminator. Text with PL/SQL in it needs ExtractToTerm instead, as its first
// inner semicolon would stop this.
void TOracleParser::SkipToTerm()
{
    SkipStatement({sy_Term, sy_EOF});
}

// Takes ownership of Obj in every case: the model keeps it, or it is deleted here. After false the
// pointer is dead, so callers log the object and copy its name before the call. An object is
// refused when there is no model, when AddObj declines it, or while m_noModel is set for an ALTER
// TABLE of an unknown table.
bool TOracleParser::FileObj(TDbObj *Obj)
{
    if (!m_noModel && Objs && Objs->AddObj(Obj, false))
        return true;
    delete Obj;
    return false;
}

// Has to be called while the name is still the current token, because it reads the name parts
// through NameOf.
void TOracleParser::NameObj(TDbObj *Obj) const
{
    QString schema;
    QString name;
    NameOf(schema, name);
    Obj->ObjName = name;
    Obj->Schema = schema;
}

TTblData *TOracleParser::FindTable(const QString &Key) const
{
    return Objs ? Objs->GetTable(Key) : nullptr;
}

// Builds a constraint for the table named by TableKey, with Column as its first field if one is
// given. The caller owns the result until ParseCtr takes it over.
TCtrData *TOracleParser::NewCtr(TConstraintType Type, const QString &TableKey, const QString &Column)
{
    auto ctr = new TCtrData(Objs);
    ctr->SetCtType(Type);
    // Cut at the last dot, in line with NameOf: "A.B.T" gives the schema A.B and the table T, and
    // a key without a dot gives an empty schema.
    const qsizetype dot = TableKey.lastIndexOf(u'.');
    ctr->Schema = dot < 0 ? QString() : TableKey.left(dot);
    ctr->SetTblName(dot < 0 ? TableKey : TableKey.mid(dot + 1));
    if (!Column.isEmpty())
        ctr->Fields << Column;
    return ctr;
}

// Reads "(name, name, ...)" with the opening parenthesis as current token and stops behind the
// closing one. A token that is no name is reported and stepped over, so the list goes on after it
// and the loop cannot stand still.
QStringList TOracleParser::ReadNameList()
{
    QStringList names;
    TestAndGetSy(sy_LParent);
    for (;;) {
        TestSy(sy_Ident);
        if (Sy == sy_Ident)
            names << IdentStr;
        GetSy();
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    TestAndGetSy(sy_RParent);
    return names;
}

void TOracleParser::FieldsSeq(TFldList *List)
{
    // The names are read before List is looked at, so that the cursor moves past the list even
    // when nobody wants it.
    const QStringList names = ReadNameList();
    if (!List)
        return;
    for (const QString &name : names) {
        auto f = std::make_unique<TFldData>(Objs);
        f->ObjName = name;
        List->Add(std::move(f));
    }
}

// The key under which a table is found: schema and name joined by SchObjName, or an empty string
// without a table. ParseDataType treats an empty key as "no table to hang a constraint on".
QString TOracleParser::TableKeyOf(const TTblData *Tbl)
{
    return Tbl ? SchObjName(Tbl->Schema, Tbl->ObjName) : QString();
}

// --- statement loop ---------------------------------------------------------------------

void TOracleParser::ParseScript(const QStringList &Lines, TCustomObjs *aObjs)
{
    TCustomSQLParser::ParseScript(Lines, aObjs);
    // Runs after the whole script, since a table may use a type that is declared below it.
    Link_Depend();
}

// Reads one statement per turn. A statement's method should leave Sy on its terminator; the checks
// after the switch deal with one that stopped early or read nothing, so the loop moves forward
// whatever the text holds.
void TOracleParser::ParseText()
{
    GetSy();
    while (Sy != sy_EOF) {
        StmtStart = SyStart;
        ResetStatement();
        if (TerminateRunning)
            break;
        // Compared with SyStart after the switch to notice a statement that consumed no token.
        const int before = SyStart;
        // The error count before the statement; if it has grown afterwards the grammar probably
        // stopped in the middle.
        const int errors = MsgManager().GetErrCount();
        m_remark = false;
        // Goes false for a word that begins no statement. The loop then reads on with the next
        // word instead of skipping to a terminator, which could lie behind a statement that can be
        // read.
        bool known = true;
        switch (Sy) {
        case osy_CONNECT: ParseConnect(); break;
        case osy_CREATE: ParseCreate(); break;
        case osy_ALTER: ParseAlter(); break;
        case osy_DROP: ParseDrop(); break;
        case osy_COMMENT:
            StmtType = stDescription;
            ParseComment();
            break;
        case osy_GRANT: ParseGrant(); break;
        case osy_SET: ParseSet(); break;
        case osy_INSERT:
        case osy_UPDATE:
        case osy_DELETE: {
            // The verb is kept because Sy moves on to INTO, FROM and the table name. UPDATE has no
            // word in between, so its table name follows at once.
            const int verb = Sy;
            if (verb == osy_INSERT)
                GetAndTestSy(osy_INTO);
            else if (verb == osy_DELETE)
                GetAndTestSy(osy_FROM);
            GetAndTestSy(sy_Ident);
            StmtObjName = IdentStr;
            StmtObjType = dboTable;
            StmtType = verb == osy_INSERT ? stInsert : verb == osy_UPDATE ? stUpdate : stDelete;
            StmtOperation = verb == osy_INSERT ? odbInsert : verb == osy_UPDATE ? odbUpdate : odbDelete;
            SkipToTerm();
            break;
        }
        case osy_SELECT:
            StmtType = stSelect;
            SkipToTerm();
            break;
        case osy_REVOKE:
        case osy_WHENEVER: SkipToTerm(); break;
        case osy_COLUMN:
            // Reads up to a line that begins with "/" or ".", not to the end of the line or a
            // semicolon. The GetSy below then makes that line the current token.
            ExtractToTerm({kOraBlockTerm, kOraBlockDotTerm});
            GetSy();
            break;
        case sy_At:
            // An "@" command, which runs another script, takes up the rest of its line; that
            // script is not opened here.
            SkipRemComment();
            GetSy();
            break;
        // An empty statement: nothing is read, and the loop at the foot steps over the terminator.
        case sy_Term: break;
        case sy_Ident: known = ParsePlusCommand(); break;
        default:
            ErrMsg(QStringLiteral("Missing / unknown: DDL-statement: ") + ResWordBySymbol(Sy));
            GetSy();
            known = false;
            break;
        }
        // What is left of a statement the grammar stopped reading belongs
        // to it: read on, a word such as COLUMN or BEGIN would swallow the
        // statements that follow.
        if (known && MsgManager().GetErrCount() > errors && Sy != sy_Term && Sy != sy_EOF)
            SkipToTerm();
        // A statement that read nothing would be met again.
        if (SyStart == before && Sy != sy_EOF && Sy != sy_Term)
            GetSy();
        // Reports the statement if the cursor moved during it; remarks are left out, as there is
        // nothing in them to run.
        if (SyStart > StmtStart && !m_remark)
            DoAddStatement(StmtType, StmtObjName, StmtObjType, StmtOperation, StmtOwnName, LastStatement);
        // Passes a run of terminators at once. "END;" followed by a line with "/" yields two of
        // them, and the second must not begin a statement of its own.
        while (Sy == sy_Term)
            GetSy();
    }
}

// Handles statements that begin with a word the tokenizer sees as a plain name, for the most part
// SQL*Plus commands. The groups differ in where they end: after one word, at the end of the line,
// at a semicolon or at a block terminator. The result is false for an unknown word, which
// ParseText uses to read on from the next one.
bool TOracleParser::ParsePlusCommand()
{
    const QString word = IdentStr;
    const auto is = [&word](std::initializer_list<const char *> words) {
        for (const char *w : words)
            if (word == QLatin1String(w))
                return true;
        return false;
    };
    if (is({"COMMIT", "DISCONNECT", "EXIT", "SHUTDOWN", "QUIT"})) {
        GetSy();
    } else if (is({"SHOW"})) {
        GetSy();
        TestIdent(QStringLiteral("ERRORS"));
        GetSy();
    } else if (is({"REM", "REMARK"})) {
        // Also an indented remark, which the comment reader leaves: a
        // comment, no statement to run.
        m_remark = true;
        SkipRemComment();
        GetSy();
    } else if (is({"DECLARE", "BEGIN", "VARIABLE"})) {
        // An anonymous block contains semicolons, so it is taken as raw text up to a line that
        // begins with "/" or ".".
        ExtractToTerm({kOraBlockTerm, kOraBlockDotTerm});
        GetSy();
    } else if (is({"PROMPT", "COL", "PAUSE", "SPOOL"})) {
        // These commands end with their line and need no semicolon; their free text may hold
        // quotes that would upset the tokenizer.
        SkipRemComment();
        GetSy();
    } else if (is({"CLEAR", "REPFOOTER", "EXECUTE", "TTITLE", "BTITLE", "DEFINE", "CALL", "STARTUP", "EXEC",
                   "LOAD"})) {
        SkipToTerm();
    } else {
        ErrMsg(QStringLiteral("Unknown statement: ") + ResWordBySymbol(sy_Ident));
        GetSy();
        return false;
    }
    return true;
}

// Reads CONNECT user/password[@alias] [AS role]. For CONNECT a/b@c AS SYSDBA the user is A,
// upper-cased like other unquoted names, and the password is b@c, as written.
void TOracleParser::ParseConnect()
{
    StmtType = stConnect;
    TestAndGetSy(osy_CONNECT);
    TestSy(sy_Ident);
    const QString user = Sy == sy_Ident ? IdentStr : QString();
    StmtObjName = user;
    ConnectionOptions.UserName = user;
    // From here the text is read by character, because the tokenizer would change the case of the
    // password or split it at "@" or "$".
    GetAndTestSy(sy_Slash);
    // Steps over blanks and comments after the slash, until SkipText finds nothing more to pass.
    while (!m_atEnd && SkipText()) {
    }
    // The password runs to a blank, a line end, "/", ";" or "\"; an "@"
    // and the alias after it belong to it.
    QString password;
    if (!m_atEnd) {
        // The first character is taken without the stop test, so a password has at least one
        // character unless the text ends here.
        password += Ch;
        GetChar();
        const auto stop = [](QChar c) {
            return c == QChar(0) || c == u'\t' || c == u'\n' || c == u'\r' || c == u' ' || c == u'/' || c == u';' ||
                   c == u'\\';
        };
        while (!m_atEnd && !stop(Ch)) {
            password += Ch;
            GetChar();
        }
    }
    StmtOwnName = password;
    ConnectionOptions.Password = password;
    // Back to tokens: the next one is AS, a terminator or the start of the following statement.
    GetSy();
    if (Sy == osy_AS) {
        GetAndTestSy(sy_Ident);
        GetSy();
    }
}

void TOracleParser::ParseSet()
{
    // A SET command of SQL*Plus takes one line and needs no terminator, so the rest of the line is
    // dropped unread.
    SkipRemComment();
    GetSy();
}

// --- CREATE -------------------------------------------------------------------------------

bool TOracleParser::SkipCreateOrReplace()
{
    // OR REPLACE is passed without a trace in the model: a replaced object is read like a new one.
    TestAndGetSy(osy_CREATE);
    if (Sy == osy_OR) {
        GetSy();
        TestIdent(QStringLiteral("REPLACE"));
        GetSy();
    }
    return true;
}

namespace {

// The kinds of object Oracle keeps that the parser does not read.
const TNotReadKind kOracleNotRead[] = {
    {"MATERIALIZED VIEW LOG ON", "materialized view log", true},
    {"MATERIALIZED VIEW", "materialized view", true},
    {"SNAPSHOT LOG ON", "materialized view log", true},
    {"SNAPSHOT", "materialized view", true},
    {"PUBLIC DATABASE LINK", "public database link", false},
    {"DATABASE LINK", "database link", true},
    {"PUBLIC SYNONYM", "public synonym", false},
    {"SYNONYM", "synonym", true},
    {"CLUSTER", "cluster", true},
    {"DIMENSION", "dimension", true},
    {"LIBRARY", "library", true},
    {"DIRECTORY", "directory", false},
    {"CONTEXT", "context", false},
    {"OPERATOR", "operator", true},
    {"INDEXTYPE", "indextype", true},
};

} // namespace

// CREATE of a kind the parser does not read: the object is named in the
// container and its statement passed.
bool TOracleParser::SkipNotRead()
{
    // Phrases that begin alike, such as MATERIALIZED VIEW LOG ON and MATERIALIZED VIEW, stand in
    // the table with the longer one first; keep that order when adding kinds.
    const TNotReadKind *kind = NotReadKindAt(kOracleNotRead);
    if (!kind)
        return false;
    PassWords(*kind);
    // Behind the passed words the object's name should be current. Without a name nothing is
    // noted, but the statement is still passed.
    if (Sy == sy_Ident)
        NotRead(QLatin1String(kind->Kind), IdentStr);
    SkipToTerm();
    return true;
}

// Reads the words between CREATE and the object's kind, then hands over to the method for that
// kind. Reserved words arrive as codes and go through the switch; kinds such as SEQUENCE or
// PACKAGE are ordinary names to the tokenizer and are compared as text below it.
void TOracleParser::ParseCreate()
{
    StmtOperation = odbCreate;
    SkipCreateOrReplace();
    // Asked first, so that kinds passed unread do not reach the branches below.
    if (SkipNotRead())
        return;
    bool force = false;
    if (IsIdent(QStringLiteral("FORCE"))) {
        // FORCE belongs to views; it is remembered here because it stands before the word VIEW,
        // and only ParseView receives it.
        force = true;
        GetSy();
    }
    bool temporary = false;
    if (IsIdent(QStringLiteral("GLOBAL"))) {
        GetSy();
        TestIdent(QStringLiteral("TEMPORARY"));
        temporary = true;
        GetSy();
    }
    switch (Sy) {
    case osy_TABLE: ParseTable(nullptr, temporary); return;
    case osy_INDEX: ParseIndex(false); return;
    // UNIQUE begins both a constraint and CREATE UNIQUE INDEX. ParseCtr looks at the next word and
    // goes on to ParseIndex when it is INDEX.
    case osy_UNIQUE: ParseCtr(nullptr); return;
    case osy_VIEW: ParseView(nullptr, force); return;
    case osy_TRIGGER: ParseTrigger(nullptr); return;
    case osy_CLUSTER:
    case osy_USER: SkipToTerm(); return;
    case osy_PUBLIC:
        GetSy();
        if (Sy == osy_SYNONYM) {
            GetAndTestSy(sy_Ident);
            GetAndTestSy(osy_FOR);
            GetAndTestSy(sy_Ident);
            GetAndTestSy(sy_Term);
        } else if (IsIdent(QStringLiteral("DATABASE")) || IsIdent(QStringLiteral("ROLLBACK"))) {
            SkipToTerm();
        } else {
            ErrMsg(QStringLiteral("Unknown CREATE PUBLIC... statement."));
            SkipToTerm();
        }
        return;
    case osy_SYNONYM:
        GetSy();
        ObjIdent();
        GetAndTestSy(osy_FOR);
        GetSy();
        ObjIdent();
        GetAndTestSy(sy_Term);
        return;
    case sy_Ident: break;
    default:
        ErrMsg(QStringLiteral("Unknown CREATE-statement."));
        SkipToTerm();
        return;
    }
    const QString word = IdentStr;
    if (word == QLatin1String("TYPE")) {
        ParseType(nullptr);
    } else if (word == QLatin1String("SEQUENCE")) {
        ParseSequence(false);
    } else if (word == QLatin1String("ROLE")) {
        ParseRole();
    } else if (word == QLatin1String("PROCEDURE")) {
        ParseProcedure(nullptr);
    } else if (word == QLatin1String("FUNCTION")) {
        ParseFunction();
    } else if (word == QLatin1String("PACKAGE")) {
        ParsePackage(nullptr);
    } else if (word == QLatin1String("DIMENSION")) {
        ParseDimension();
    } else if (word == QLatin1String("ROLLBACK") || word == QLatin1String("TABLESPACE") ||
               word == QLatin1String("TEMPORARY") || word == QLatin1String("DATABASE")) {
        SkipToTerm();
    } else if (word == QLatin1String("LIBRARY")) {
        GetSy();
        ObjIdent();
        GetSy();
        if (IsIdent(QStringLiteral("TRUSTED")))
            GetSy();
        for (int clause : {osy_AS, osy_IS})
            if (Sy == clause) {
                GetSy();
                if (Sy != sy_String)
                    TestIdent(QStringLiteral("STATIC"));
                GetSy();
            }
    } else {
        ErrMsg(QStringLiteral("Unknown CREATE statement."));
        SkipToTerm();
    }
}

void TOracleParser::ParseDimension()
{
    SkipToTerm();
}

// --- tables ---------------------------------------------------------------------------------

void TOracleParser::ParseTable(TTblData *Tbl, bool Temporary)
{
    // Reads a table from the word TABLE to the end of its storage clauses. With a null Tbl a new
    // table is built, named and filed at the end; a given Tbl is filled in place, keeps its own
    // name and is not filed, which is how ParseObjText uses it.
    TestSy(osy_TABLE);
    GetSy();
    std::unique_ptr<TTblData> created;
    if (!Tbl) {
        created = std::make_unique<TTblData>(Objs);
        Tbl = created.get();
    }
    Tbl->GlobalTemporary = Temporary;
    TestSy(sy_Ident);
    // The name must be taken now, while its parts are still the current token.
    if (created)
        NameObj(Tbl);
    StmtObjType = dboTable;
    StmtObjName = Tbl->ObjName;
    GetSy();
    if (Sy == osy_OF) {
        GetSy();
        TestSy(sy_Ident);
        // An object table (TABLE name OF type) is tied to its type by name; Link_Depend turns the
        // name into a dependency later.
        Tbl->OfType = IdentStr;
        GetSy();
    }
    if (Sy == sy_LParent)
        ParseTableFields(Tbl, TableKeyOf(Tbl), false);
    if (Sy == osy_AS) {
        // With AS as current token the raw query begins at Ch. It ends at a semicolon that closes
        // a line or at a line that begins with "/" or ".".
        Tbl->AsQuery = ExtractToTerm({kOraBlockTerm, kOraBlockDotTerm, kOraLineTerm}).trimmed();
        GetSy();
    }
    if (Temporary && Sy == osy_ON) {
        GetSy();
        TestIdent(QStringLiteral("COMMIT"));
        GetSy();
        // The two forms are ON COMMIT DELETE ROWS and ON COMMIT PRESERVE ROWS. DELETE is a
        // reserved word and PRESERVE a plain name, hence the two kinds of test.
        if (Sy == osy_DELETE)
            Tbl->OnCommit = tocDelete;
        else if (IsIdent(QStringLiteral("PRESERVE")))
            Tbl->OnCommit = tocPreserve;
        else
            ErrMsg(QStringLiteral("Unknown ON COMMIT declaration."));
        GetAndTestSy(osy_ROWS);
        GetSy();
    }
    // Physical attributes.
    for (;;) {
        if (Sy == osy_CLUSTER) {
            GetAndTestSy(sy_Ident);
            const QString name = IdentStr;
            // GetExpr takes its text from the characters behind the current token and Sy does not
            // follow, so a GetSy comes after it. The name is copied first for the same reason it
            // is copied anywhere here: the token's values change as reading goes on.
            Tbl->Cluster = name + u' ' + GetExpr();
            GetSy();
        } else if (Sy == osy_PCTFREE || IsIdent(QStringLiteral("PCTUSED")) || IsIdent(QStringLiteral("INITRANS")) ||
                   IsIdent(QStringLiteral("MAXTRANS")) || IsIdent(QStringLiteral("STORAGE"))) {
            // Reads a whole run of such attributes and stops at the first word that is none, where
            // this loop carries on; the clauses may therefore come in any order.
            ParseTableSpace(Tbl, nullptr, nullptr);
        } else if (Sy == osy_COMPRESS || Sy == osy_NOCOMPRESS) {
            Tbl->Compress = Sy == osy_COMPRESS;
            GetSy();
        } else if (IsIdent(QStringLiteral("ORGANIZATION"))) {
            GetSy();
            if (Sy == osy_INDEX || IsIdent(QStringLiteral("HEAP")) || IsIdent(QStringLiteral("EXTERNAL")))
                GetSy();
            else
                ErrMsg(QStringLiteral("Must be: HEAP / INDEX / EXTERNAL"));
        } else if (IsIdent(QStringLiteral("TABLESPACE"))) {
            GetAndTestSy(sy_Ident);
            Tbl->TableSpaceName = IdentStr;
            GetSy();
        } else if (IsIdent(QStringLiteral("LOGGING")) || IsIdent(QStringLiteral("NOLOGGING"))) {
            Tbl->NoLogging = IsIdent(QStringLiteral("NOLOGGING"));
            GetSy();
        } else {
            break;
        }
    }
    // Storage clauses.
    for (;;) {
        if (IsIdent(QStringLiteral("PARTITION"))) {
            GetAndTestSy(osy_BY);
            GetSy();
            TestIdent(QStringLiteral("RANGE"));
            // Two expressions follow RANGE directly, first the columns and then the partitions, so
            // there is no GetSy between the two calls.
            Tbl->PartitionColumns = GetExpr();
            Tbl->Partitions = GetExpr();
            GetSy();
        } else if (IsIdent(QStringLiteral("LOB"))) {
            Tbl->Lob = GetExpr();
            GetSy();
            if (IsIdent(QStringLiteral("STORE"))) {
                GetAndTestSy(osy_AS);
                Tbl->StoreAs = GetNamedExpr();
                GetSy();
            }
        } else if (IsIdent(QStringLiteral("NESTED"))) {
            GetAndTestSy(osy_TABLE);
            GetAndTestSy(sy_Ident);
            // Saved before the name after STORE AS overwrites IdentStr; both are joined into one
            // text below.
            const QString column = IdentStr;
            GetSy();
            TestIdent(QStringLiteral("STORE"));
            GetAndTestSy(osy_AS);
            GetAndTestSy(sy_Ident);
            Tbl->NestedTable = column + QStringLiteral(" STORE AS ") + IdentStr;
            // The parenthesis after the storage table's name is optional. Looking at Ch decides
            // whether there is one to read, without spending a token on it.
            while (!m_atEnd && IsBlank(Ch))
                GetChar();
            Tbl->MoreStorage = Ch == u'(' ? GetExpr() : QString();
            GetSy();
        } else {
            break;
        }
    }
    // Logged before the release, as FileObj may delete the table.
    DoLogNextLine(QStringLiteral("Table: ") + Tbl->ObjName);
    if (created)
        FileObj(created.release());
}

QString TOracleParser::GetNamedExpr()
{
    // A storage clause may name its segment before the parenthesis.
    while (!m_atEnd && IsBlank(Ch))
        GetChar();
    // Collects the optional segment name up to the parenthesis. A line end, comma, semicolon or
    // closing parenthesis stops it too, and then the words alone are the result, trimmed. An
    // expression that starts on the next line is thus not joined to the name.
    QString words;
    while (!m_atEnd && Ch != u'(' && Ch != u'\r' && Ch != u'\n' && Ch != u',' && Ch != u';' && Ch != u')') {
        words += Ch;
        GetChar();
    }
    if (Ch != u'(')
        return words.trimmed();
    return words + GetExpr();
}

// Reads the parenthesised list of CREATE TABLE, ALTER TABLE ADD and ALTER TABLE MODIFY. Alter is
// true for MODIFY, where the named columns already exist. Tbl may remain null after the look-up;
// the columns are then read and dropped by ParseField.
void TOracleParser::ParseTableFields(TTblData *Tbl, const QString &TableName, bool Alter)
{
    TestAndGetSy(sy_LParent);
    if (!Tbl)
        Tbl = FindTable(TableName);
    for (;;) {
        // CONSTRAINT, PRIMARY and FOREIGN are plain names to the tokenizer, so they must be tested
        // before the branch that takes a name for a column.
        if (IsIdent(QStringLiteral("CONSTRAINT"))) {
            ParseConstraint(TableName, nullptr);
        } else if (IsIdent(QStringLiteral("PRIMARY"))) {
            ParseCtr(NewCtr(ctPKey, TableName));
        } else if (IsIdent(QStringLiteral("FOREIGN"))) {
            ParseCtr(NewCtr(ctFKey, TableName));
        } else if (Sy == osy_CHECK) {
            ParseCtr(NewCtr(ctCheck, TableName));
        } else if (Sy == osy_UNIQUE) {
            ParseCtr(NewCtr(ctUnique, TableName));
        } else if (Sy == sy_Ident) {
            ParseField(Tbl, nullptr, nullptr, Alter);
        } else {
            break;
        }
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    TestAndGetSy(sy_RParent);
}

// Reads PCTFREE, PCTUSED, INITRANS, MAXTRANS and STORAGE in any order and number. Callers pass the
// one object that is meant; if several were given, the index would win over the constraint and the
// constraint over the table.
void TOracleParser::ParseTableSpace(TTblData *Tbl, TCtrData *Ctr, TIdxData *Idx)
{
    TTableSpace *space = Idx ? &Idx->TableSpace : Ctr ? &Ctr->TableSpace : Tbl ? &Tbl->TableSpace : nullptr;
    if (!space) {
        ErrMsg(QStringLiteral("Unknown db-object for TABLESPACE."));
        SkipToTerm();
        return;
    }
    for (;;) {
        // The four numeric options share one branch: the word picks the field, and the integer
        // behind it is stored there. A null pointer means that the word is STORAGE or ends the
        // clause.
        qint32 *number = Sy == osy_PCTFREE                      ? &space->PctFree
                         : IsIdent(QStringLiteral("PCTUSED"))  ? &space->PctUsed
                         : IsIdent(QStringLiteral("INITRANS")) ? &space->IniTrans
                         : IsIdent(QStringLiteral("MAXTRANS")) ? &space->MaxTrans
                                                               : nullptr;
        if (number) {
            GetAndTestSy(sy_Integer);
            *number = qint32(IntValue);
        } else if (IsIdent(QStringLiteral("STORAGE"))) {
            space->Storage = GetExpr();
        } else {
            break;
        }
        // Steps over the number, or past the STORAGE expression, to the next option.
        GetSy();
    }
}

// Reads a column or attribute: its name, then type, options and inline constraints through
// ParseDataType. Where it ends up depends on the arguments: in the table, in the attributes of the
// type Dmn, or in List. The result is null if it found no home, and the new field is then
// destroyed on return.
TFldData *TOracleParser::ParseField(TTblData *Tbl, TDmnData *Dmn, TFldList *List, bool Alter)
{
    TestSy(sy_Ident);
    // MODIFY changes the column the table already has, so what the statement leaves out stays as
    // it was. In ADD and CREATE a new field is made even if the name exists.
    TFldData *fld = Alter && Tbl ? Tbl->Fields.Find(IdentStr) : nullptr;
    const bool reused = fld != nullptr;
    std::unique_ptr<TFldData> created;
    if (!fld) {
        created = std::make_unique<TFldData>(Objs);
        fld = created.get();
    }
    if (Tbl) {
        fld->TableName = Tbl->ObjName;
        fld->Owner = Tbl;
    }
    fld->ObjName = IdentStr;
    GetSy();
    // The third argument is "reused", not Alter: a MODIFY of a column the table lacks starts from
    // a blank field and has no old type to keep.
    ParseDataType(fld, Tbl, reused);
    if (!created)
        return fld;
    // The column joins the table after its type and constraints are read, so during ParseDataType
    // the table's list does not hold it yet.
    if (Tbl && !Alter)
        return Tbl->Fields.Add(std::move(created));
    if (Dmn) {
        fld->Owner = Dmn;
        fld->TableName = Dmn->ObjName;
        return Dmn->Attributes.Add(std::move(created));
    }
    if (List)
        return List->Add(std::move(created));
    // A column of a table the model lacks, or one MODIFY names that the
    // table lacks: read, and left out of the model.
    return nullptr;
}

// Reads the optional "(precision, scale)" after a numeric type. NUMBER gives 0 and 0, NUMBER(10,2)
// gives 10 and 2, and NUMBER(*,2) gives 0 and 2. Both are reset first, because MODIFY may pass a
// column with older values.
void TOracleParser::ReadPrecision(TFldData *Fld)
{
    GetSy();
    Fld->Precision = 0;
    Fld->Scale = 0;
    if (Sy != sy_LParent)
        return;
    GetSy();
    if (Sy == sy_Star) {
        Fld->Precision = 0;
    } else {
        TestSy(sy_Integer);
        Fld->Precision = int(IntValue);
    }
    GetSy();
    if (Sy == sy_Comma) {
        GetSy();
        // Read with GetIntConst rather than as a bare integer token, since Oracle allows a
        // negative scale such as NUMBER(10,-2).
        GetIntConst();
        Fld->Scale = int(IntValue);
        GetSy();
    }
    TestAndGetSy(sy_RParent);
}

// Reads the optional "(length [BYTE | CHAR])" after a character or raw type. Without parentheses
// the length is 1, as Oracle takes it for CHAR. VARCHAR2(20 CHAR) gives 20 with
// CharLengthSemantics set.
void TOracleParser::ReadLength(TFldData *Fld)
{
    GetSy();
    Fld->Length = 1;
    if (Sy != sy_LParent)
        return;
    GetAndTestSy(sy_Integer);
    Fld->Length = int(IntValue);
    GetSy();
    // The length in characters (CHAR) or bytes (BYTE, the default).
    if (IsIdent(QStringLiteral("BYTE"))) {
        // BYTE is a plain name and CHAR a reserved word for the tokenizer, which is why the two
        // tests differ.
        GetSy();
    } else if (Sy == osy_CHAR) {
        Fld->CharLengthSemantics = true;
        GetSy();
    }
    TestAndGetSy(sy_RParent);
}

// Reads everything after a column's name in three stages: the type, then options such as DEFAULT
// and NOT NULL, then inline constraints. Each stage ends at the first token it does not know. The
// method also serves type attributes, collection elements and function results, for which Tbl is
// null.
void TOracleParser::ParseDataType(TFldData *Fld, TTblData *Tbl, bool Alter)
{
    // Setting a built-in type also clears Domain and IsRef, so a column changed from a
    // user-defined type does not keep a link to it. The branches for user-defined types fill
    // Domain after this call.
    const auto set = [&](TDBFieldType type) {
        Fld->FieldType = type;
        Fld->Domain.clear();
        Fld->IsRef = false;
    };
    const auto word = [this](const char *w) { return Sy == sy_Ident && IdentStr == QLatin1String(w); };
    bool typed = true;
    if (Sy == osy_CHAR || Sy == osy_VARCHAR || Sy == osy_VARCHAR2 || Sy == osy_RAW || word("NCHAR") ||
        word("NVARCHAR") || word("NVARCHAR2")) {
        set(Sy == osy_CHAR       ? iftChar
            : Sy == osy_VARCHAR  ? iftVarchar
            : Sy == osy_VARCHAR2 ? iftVarChar2
            : Sy == osy_RAW      ? iftRaw
            : word("NCHAR")      ? iftNChar
            : word("NVARCHAR")   ? iftNVarChar
                                 : iftNVarChar2);
        ReadLength(Fld);
    } else if (Sy == osy_LONG) {
        // LONG may be followed by RAW, so the choice between the two types has to wait for the
        // next token.
        GetSy();
        set(Sy == osy_RAW ? iftLongRaw : iftLong);
        if (Sy == osy_RAW)
            GetSy();
    } else if (Sy == osy_NUMBER || Sy == osy_DECIMAL || Sy == osy_FLOAT || word("NUMERIC") || word("UROWID")) {
        set(Sy == osy_NUMBER    ? iftNumber
            : Sy == osy_DECIMAL ? iftDecimal
            : Sy == osy_FLOAT   ? iftFloat
            : word("NUMERIC")   ? iftNumeric
                                : iftURowID);
        ReadPrecision(Fld);
    } else if (word("REAL") || Sy == osy_INTEGER || Sy == osy_SMALLINT || Sy == osy_DATE || Sy == osy_ROWID ||
               word("CLOB") || word("NCLOB") || word("BLOB") || word("BFILE")) {
        set(word("REAL")          ? iftReal
            : Sy == osy_INTEGER  ? iftInteger
            : Sy == osy_SMALLINT ? iftSmallInt
            : Sy == osy_DATE     ? iftDate
            : Sy == osy_ROWID    ? iftRowID
            : word("CLOB")       ? iftClob
            : word("NCLOB")      ? iftNClob
            : word("BLOB")       ? iftBlob
                                 : iftBFile);
        GetSy();
    } else if (word("DOUBLE")) {
        set(iftDoublePrecision);
        GetSy();
        TestIdent(QStringLiteral("PRECISION"));
        GetSy();
    } else if (word("TIMESTAMP")) {
        set(iftTimeStamp);
        Fld->WithTimeZone = false;
        Fld->WithLocalTimeZone = false;
        GetSy();
        // The fraction digits; six, Oracle's default, are kept as none.
        Fld->Precision = 0;
        // TIMESTAMP and TIMESTAMP(6) both leave 0 here and so compare as equal, while TIMESTAMP(3)
        // leaves 3.
        if (Sy == sy_LParent) {
            GetAndTestSy(sy_Integer);
            Fld->Precision = IntValue == 6 ? 0 : int(IntValue);
            GetAndTestSy(sy_RParent);
            GetSy();
        }
        if (Sy == osy_WITH) {
            GetSy();
            // LOCAL is remembered before it is stepped over, because it decides below which of the
            // two time zone flags is set.
            const bool local = IsIdent(QStringLiteral("LOCAL"));
            if (local)
                GetSy();
            TestIdent(QStringLiteral("TIME"));
            GetSy();
            TestIdent(QStringLiteral("ZONE"));
            GetSy();
            (local ? Fld->WithLocalTimeZone : Fld->WithTimeZone) = true;
        }
    } else if (word("INTERVAL")) {
        GetSy();
        // Reads "(n)" if it is there and otherwise leaves the value alone, so callers put in their
        // default first.
        const auto optionalNumber = [this](int &value) {
            if (Sy != sy_LParent)
                return;
            GetAndTestSy(sy_Integer);
            value = int(IntValue);
            GetAndTestSy(sy_RParent);
            GetSy();
        };
        if (IsIdent(QStringLiteral("YEAR"))) {
            set(iftIntervalYearToMonth);
            Fld->Precision = 0;
            GetSy();
            optionalNumber(Fld->Precision);
            TestSy(osy_TO);
            GetSy();
            TestIdent(QStringLiteral("MONTH"));
            GetSy();
        } else if (IsIdent(QStringLiteral("DAY"))) {
            set(iftIntervalDayToSecond);
            Fld->Precision = 0;
            Fld->Scale = 0;
            GetSy();
            // INTERVAL DAY(2) TO SECOND(3) stores 2 as precision and 3 as scale; a number left out
            // stays 0.
            optionalNumber(Fld->Precision);
            TestSy(osy_TO);
            GetSy();
            TestIdent(QStringLiteral("SECOND"));
            GetSy();
            optionalNumber(Fld->Scale);
        } else {
            set(iftUnknown);
        }
    } else if (word("REF") || word("REFERENCES")) {
        // REF marks a reference to an object of a user-defined type. The type's name goes to
        // Domain, as for a plain user type, and IsRef tells the two apart.
        GetAndTestSy(sy_Ident);
        set(iftDomain);
        Fld->IsRef = true;
        Fld->Domain = IdentStr;
        GetSy();
    } else if (Sy == sy_Ident && !word("CONSTRAINT") && !word("PRIMARY") && !word("FOREIGN") && !word("GENERATED")) {
        set(iftDomain);
        // A name that is no built-in type is taken for a user-defined one. Words that open a
        // constraint or a GENERATED clause are excluded above; otherwise "ID CONSTRAINT ..." would
        // get a type called CONSTRAINT.
        Fld->Domain = IdentStr;
        GetSy();
    } else {
        // Nothing is consumed here: the current word already belongs to the options or constraints
        // read below.
        typed = false;
    }
    // MODIFY with constraint words only keeps the column's type.
    if (!typed && !Alter)
        set(iftUnknown);

    // Column options.
    for (;;) {
        if (IsIdent(QStringLiteral("GENERATED")) || Sy == osy_AS) {
            ReadVirtualColumn(Fld);
        } else if (Sy == osy_DROP && Alter) {
            // MODIFY (column DROP IDENTITY)
            GetSy();
            TestIdent(QStringLiteral("IDENTITY"));
            GetSy();
            Fld->Identity = false;
            Fld->IdentityOnNull = false;
            Fld->IdentityGenerator.reset();
            // A and D are the two identity forms that ReadVirtualColumn stores. V marks a virtual
            // column, which has no identity to drop, so it is left alone.
            if (Fld->GeneratedKind == u'A' || Fld->GeneratedKind == u'D')
                Fld->GeneratedKind = QChar();
        } else if (Sy == osy_DEFAULT) {
            ReadDefault(Fld);
        } else if (Sy == osy_NULL) {
            Fld->Nullable = true;
            GetSy();
        } else if (Sy == osy_NOT) {
            GetAndTestSy(osy_NULL);
            Fld->Nullable = false;
            GetSy();
        } else if (IsIdent(QStringLiteral("IDENTITY"))) {
            // The form IDENTITY(seed, increment), as in IDENTITY(1,1). It fills the seed and
            // increment fields, whereas GENERATED ... AS IDENTITY builds a sequence object.
            Fld->Identity = true;
            GetAndTestSy(sy_LParent);
            GetSy();
            GetIntConst();
            Fld->IdentitySeed = IntValue;
            GetAndTestSy(sy_Comma);
            GetSy();
            GetIntConst();
            Fld->IdentityIncrement = IntValue;
            GetAndTestSy(sy_RParent);
            GetSy();
            if (Sy == osy_NOT) {
                // After the parentheses NOT may open either NOT NULL or NOT FOR REPLICATION, and
                // the next word decides.
                GetSy();
                if (Sy == osy_NULL) {
                    Fld->Nullable = false;
                    GetSy();
                } else {
                    TestSy(osy_FOR);
                    GetSy();
                    TestIdent(QStringLiteral("REPLICATION"));
                    Fld->NotForReplication = true;
                    GetSy();
                }
            }
        } else if (IsIdent(QStringLiteral("ROWGUIDCOL"))) {
            Fld->RowGuidCol = true;
            GetSy();
        } else {
            break;
        }
    }
    // Inline constraints.
    const QString tableKey = Tbl ? TableKeyOf(Tbl) : Fld->TableName;
    // Reads the constraints written at the column itself. They are filed under tableKey, with the
    // column as their field. A type's attribute has an empty key here, because ParseField sets its
    // TableName after this method returns.
    for (;;) {
        if (IsIdent(QStringLiteral("ENABLE")) || IsIdent(QStringLiteral("DISABLE"))) {
            GetSy();
        } else if (IsIdent(QStringLiteral("CONSTRAINT"))) {
            if (tableKey.isEmpty()) {
                ErrMsg(QStringLiteral("fld = nil"));
                break;
            }
            // Null means that no constraint was filed, for example while m_noModel is set, so it
            // is tested before its fields are used.
            TCtrData *ctr = ParseConstraint(tableKey, Fld);
            // A column written without a type takes the type of the column
            // its foreign key names.
            if (ctr && Fld->FieldType == iftUnknown && (ctr->CtType == ctFKey || ctr->CtType == ctReferences) &&
                !ctr->RefFlds.isEmpty() && Objs) {
                // Tried first with the schema of the constraint's own table and then with the bare
                // table name. For "ORDER_ID CONSTRAINT FK_O REFERENCES ORDERS(ID)" the type of
                // ORDERS.ID is copied, provided ORDERS has been read before.
                const QString refKey = SchObjName(ctr->Schema, ctr->RefTblName);
                TFldData *ref = Objs->GetTableField(refKey, ctr->RefFlds.first());
                if (!ref)
                    ref = Objs->GetTableField(ctr->RefTblName, ctr->RefFlds.first());
                if (ref)
                    Fld->AssignDataType(*ref);
            }
        } else if ((IsIdent(QStringLiteral("PRIMARY")) || Sy == osy_UNIQUE) && !tableKey.isEmpty()) {
            // The column's name is passed along because the inline form has no column list;
            // ParseCtr replaces it if a list follows after all.
            ParseCtr(NewCtr(Sy == osy_UNIQUE ? ctUnique : ctPKey, tableKey, Fld->ObjName));
        } else {
            break;
        }
    }
}

void TOracleParser::ReadVirtualColumn(TFldData *Fld)
{
    // [GENERATED ALWAYS] AS (expression) [VIRTUAL], or an identity column:
    // GENERATED {ALWAYS | BY DEFAULT [ON NULL]} AS IDENTITY [options], the
    // options in parentheses as scripts write them, or bare as the server's
    // DDL gives them.
    QChar kind = u'A';
    // A plain "AS (...)" leaves kind at A and onNull false; for an expression kind is not used and
    // V is stored instead.
    bool onNull = false;
    if (IsIdent(QStringLiteral("GENERATED"))) {
        GetSy();
        if (Sy == osy_BY) {
            GetSy();
            TestAndGetSy(osy_DEFAULT);
            kind = u'D';
            if (Sy == osy_ON) {
                GetSy();
                TestAndGetSy(osy_NULL);
                onNull = true;
            }
        } else {
            TestIdent(QStringLiteral("ALWAYS"));
            GetSy();
        }
    }
    TestAndGetSy(osy_AS);
    if (IsIdent(QStringLiteral("IDENTITY"))) {
        GetSy();
        Fld->Identity = true;
        Fld->GeneratedKind = kind;
        // A column that has become an identity can hold neither an expression nor a default, so
        // both are cleared; this matters for a MODIFY of an existing column.
        Fld->IdentityOnNull = onNull;
        Fld->GeneratedExpr.clear();
        Fld->DefaultValue.clear();
        // An identity column is never null.
        Fld->Nullable = false;
        // The server's values for the options left out.
        auto generator = std::make_shared<TGnrData>(Objs);
        generator->ObjName = Fld->ObjName;
        generator->StartValue = QStringLiteral("1");
        generator->IncrementBy = QStringLiteral("1");
        generator->MinValue = QStringLiteral("1");
        // The sequence belongs to the column and is not filed in the model as an object of its
        // own.
        Fld->IdentityGenerator = generator;
        if (Sy == sy_LParent) {
            GetSy();
            ReadSequenceOptions(generator.get(), true);
            TestAndGetSy(sy_RParent);
        } else {
            // In the bare form the options run straight into the column's constraints; the flag
            // true makes the reader stop at the first word that is no option and leave it current.
            ReadSequenceOptions(generator.get(), true);
        }
        return;
    }
    TestSy(sy_LParent);
    Fld->GeneratedExpr = ReadParenthesized();
    Fld->GeneratedKind = u'V';
    Fld->DefaultValue.clear();
    if (IsIdent(QStringLiteral("VIRTUAL")))
        GetSy();
}

// Expects the opening parenthesis as current token and returns the text up to its partner, both
// included, with CR LF line ends. Sy then stands on the token behind it. If the text ends first,
// the error is reported and the result is empty.
QString TOracleParser::ReadParenthesized()
{
    // Read token by token, so that a parenthesis in a string or a comment
    // does not end it; the text keeps its own spelling and parentheses.
    const int start = SyStart;
    int depth = 0;
    int end = start;
    while (Sy != sy_EOF) {
        if (Sy == sy_LParent) {
            ++depth;
        } else if (Sy == sy_RParent && --depth == 0) {
            // Ch is the character after the parenthesis, unless the text
            // ended with it.
            end = m_atEnd ? TxtPos : TxtPos - 1;
            GetSy();
            break;
        }
        GetSy();
    }
    if (depth != 0) {
        ErrMsg(QStringLiteral("Missing: <)>"));
        return QString();
    }
    return OraCrLf(CopyTxt(start, end - start).trimmed());
}

// Reads one value after DEFAULT and stores it as SQL text. A name may be followed by arguments in
// parentheses, as in TO_DATE(...), which are added as raw text.
void TOracleParser::ReadDefault(TFldData *Fld)
{
    GetSy();
    QString value;
    switch (Sy) {
    case sy_Ident:
    case osy_NULL:
    case osy_SYSDATE:
    case osy_UID:
    case osy_USER: value = IdentStr; break;
    case sy_Float: value = StrValue; break;
    case sy_String: {
        QString text = StrValue;
        // The tokenizer has removed the quotes and undone doubled ones, so both are put back: the
        // value it's is stored as 'it''s'.
        text.replace(u'\'', QStringLiteral("''"));
        value = u'\'' + text + u'\'';
        break;
    }
    // GetInt returns the largest qint64 for a number too long for 64 bits; its digits are then
    // taken from StrValue.
    case sy_Integer: value = IntValue == std::numeric_limits<qint64>::max() ? StrValue : QString::number(IntValue); break;
    case sy_Minus:
    case sy_Plus: {
        const int start = SyStart;
        GetSy();
        // Copies from the sign up to, but not including, Ch, so "-1" comes out as two characters.
        // The sign and the number are separate tokens, and the copy keeps them together as
        // written.
        value = CopyTxt(start, TxtPos - 1 - start).trimmed();
        break;
    }
    default: ErrMsg(QStringLiteral("Unknown default-value.")); break;
    }
    // Looks at characters rather than at the next token, because GetExpr has to start while the
    // parenthesis is still unread.
    while (!m_atEnd && IsBlank(Ch))
        GetChar();
    if (Ch == u'(')
        value += GetExpr();
    Fld->DefaultValue = value;
    GetSy();
}

// --- constraints and indexes --------------------------------------------------------------

TCtrData *TOracleParser::ParseConstraint(const QString &TableName, TFldData *Fld)
{
    TestIdent(QStringLiteral("CONSTRAINT"));
    GetSy();
    // The foreign key type is a placeholder: ParseCtr sets the real one from the words that follow
    // the name. A column passed in Fld becomes the constraint's field.
    TCtrData *ctr = NewCtr(ctFKey, TableName, Fld ? Fld->ObjName : QString());
    TestSy(sy_Ident);
    ctr->ObjName = IdentStr;
    GetSy();
    return ParseCtr(ctr);
}

// Reads a constraint from its first keyword to the end of its state and index clauses, and files
// it. It takes ownership of Ctr, which may be null. The result is the filed constraint, or null if
// it was refused or if the text was CREATE UNIQUE INDEX. Callers must not use the pointer they
// passed in afterwards.
TCtrData *TOracleParser::ParseCtr(TCtrData *Ctr)
{
    std::unique_ptr<TCtrData> ctr(Ctr);
    if (IsIdent(QStringLiteral("PRIMARY")) || IsIdent(QStringLiteral("FOREIGN"))) {
        if (ctr)
            ctr->SetCtType(IsIdent(QStringLiteral("PRIMARY")) ? ctPKey : ctFKey);
        GetSy();
        TestIdent(QStringLiteral("KEY"));
        GetSy();
    } else if (IsIdent(QStringLiteral("REFERENCES")) && ctr && ctr->Fields.size() == 1) {
        // A column's REFERENCES is the column's foreign key, as the
        // catalogue keeps it (and as ALTER TABLE ... ADD has to write it);
        // the key's words are read below.
        ctr->SetCtType(ctFKey);
    } else if (IsIdent(QStringLiteral("REFERENCES"))) {
        if (ctr)
            ctr->SetCtType(ctReferences);
        // A REFERENCES clause without exactly one column of its own is kept as a separate type;
        // its table and column list are read here, not in the foreign key part below.
        GetAndTestSy(sy_Ident);
        if (ctr)
            ctr->SetRefTblName(IdentStr);
        GetSy();
        if (Sy == sy_LParent) {
            const QStringList cols = ReadNameList();
            if (ctr)
                ctr->RefFlds = cols;
        }
    } else if (Sy == sy_Ident) {
        ErrMsg(QStringLiteral("Unknown constraint."));
    } else if (Sy == osy_CHECK) {
        if (ctr) {
            ctr->SetCtType(ctCheck);
            ctr->Body = GetExpr();
        } else {
            GetExpr();
        }
        GetSy();
    } else if (Sy == osy_NOT) {
        GetAndTestSy(osy_NULL);
        if (ctr)
            ctr->SetCtType(ctNotNull);
        GetSy();
    } else if (Sy == osy_UNIQUE) {
        GetSy();
        if (Sy == osy_INDEX) {
            ParseIndex(true);
            // The statement was an index and ParseIndex has filed it; a constraint passed in is
            // destroyed with the local pointer.
            return nullptr;
        }
        if (!ctr)
            ctr.reset(new TCtrData(Objs));
        ctr->SetCtType(ctUnique);
    } else {
        ErrMsg(QStringLiteral("Unknown constraint declaration (PRIMARY / FOREIGN / UNIQUE / CHECK / NOT NULL)."));
    }
    if (!ctr)
        ctr.reset(new TCtrData(Objs));
    if (Sy == sy_LParent)
        ctr->Fields = ReadNameList();
    // A list in parentheses replaces the columns. Without one, the column that NewCtr put in for
    // an inline constraint stays. From here a foreign key expects REFERENCES, both after its own
    // column list and in the column's short form.
    if (ctr->CtType == ctFKey) {
        TestIdent(QStringLiteral("REFERENCES"));
        GetSy();
        TestSy(sy_Ident);
        QString refSchema;
        QString refName;
        NameOf(refSchema, refName);
        // The table's name is kept without its schema, and the search for a key below compares
        // bare names as well.
        ctr->SetRefTblName(refName);
        GetSy();
        if (Sy == sy_LParent) {
            ctr->RefFlds = ReadNameList();
        } else if (Objs) {
            // Without columns the key of the referenced table is meant: its
            // primary key, else a unique key.
            for (TConstraintType type : {ctPKey, ctUnique}) {
                // Takes the first key of the wanted type on that table. It can find what has been
                // filed so far; if the referenced table's key comes later in the script, RefFlds
                // stays empty.
                TCtrData *key = nullptr;
                ForEachObjOf<TCtrData>(Objs, okConstraints, [&](TCtrData *c) {
                    if (!key && c->CtType == type && c->TblName == ctr->RefTblName)
                        key = c;
                });
                if (key) {
                    ctr->RefFlds = key->Fields;
                    break;
                }
            }
        }
    }
    // A key may carry one rule for DELETE and one for UPDATE, in either order. NO ACTION is read
    // but changes nothing, so the field keeps its initial value.
    while (Sy == osy_ON) {
        GetSy();
        const bool onDelete = Sy == osy_DELETE;
        if (Sy != osy_DELETE && Sy != osy_UPDATE)
            ErrMsg(QStringLiteral("Missing: UPDATE/DELETE in constraint rule."));
        GetSy();
        // Chosen before the rule is read, so that the branches below are the same for both events.
        TUDAction *action = onDelete ? &ctr->OnDelete : &ctr->OnUpdate;
        if (IsIdent(QStringLiteral("NO"))) {
            GetSy();
            TestIdent(QStringLiteral("ACTION"));
            GetSy();
        } else if (IsIdent(QStringLiteral("CASCADE"))) {
            *action = udaCascade;
            GetSy();
        } else if (Sy == osy_SET) {
            GetSy();
            if (Sy == osy_DEFAULT)
                *action = udaDefault;
            else if (Sy == osy_NULL)
                *action = udaNull;
            else
                ErrMsg(QStringLiteral("Missing: DEFAULT/NULL in constraint rule."));
            GetSy();
        } else {
            ErrMsg(QStringLiteral("Unknown Constraint declaration (ON rule)."));
        }
    }
    // Constraint state: read, not kept.
    const auto stateWord = [this] {
        // DEFERRABLE and INITIALLY have branches of their own in the loop below, which are tested
        // first. They are listed here for the USING INDEX clause, where a state word must end the
        // clause and not be read as the index's name.
        for (const char *w : {"ENABLE", "DISABLE", "RELY", "NORELY", "DEFERRABLE", "INITIALLY", "NOVALIDATE"})
            if (IsIdent(QLatin1String(w)))
                return true;
        return false;
    };
    // A key checked at the end of the transaction is kept so.
    for (;;) {
        if (Sy == osy_NOT) {
            GetSy();
            TestIdent(QStringLiteral("DEFERRABLE"));
            GetSy();
            // NOT DEFERRABLE rules out INITIALLY DEFERRED as well, so both flags are cleared.
            if (ctr)
                ctr->Deferrable = ctr->InitiallyDeferred = false;
        } else if (IsIdent(QStringLiteral("DEFERRABLE"))) {
            GetSy();
            if (ctr)
                ctr->Deferrable = true;
        } else if (IsIdent(QStringLiteral("INITIALLY"))) {
            GetSy();
            if (Sy == osy_IMMEDIATE || IsIdent(QStringLiteral("DEFERRED"))) {
                // INITIALLY DEFERRED makes the key deferrable too.
                if (ctr && Sy != osy_IMMEDIATE)
                    ctr->Deferrable = ctr->InitiallyDeferred = true;
                GetSy();
            } else {
                ErrMsg(QStringLiteral("Must be: IMMEDIATE / DEFERRED"));
            }
        } else if (stateWord() || Sy == osy_VALIDATE) {
            GetSy();
        } else if (IsIdent(QStringLiteral("USING"))) {
            GetSy();
            TestSy(osy_INDEX);
            GetSy();
            // The attributes of the key's index are passed without being stored, and so is an
            // index name. A reserved word such as VALIDATE ends the loop and goes back to the one
            // outside.
            for (;;) {
                if (Sy == osy_PCTFREE || IsIdent(QStringLiteral("PCTUSED")) || IsIdent(QStringLiteral("INITRANS")) ||
                    IsIdent(QStringLiteral("MAXTRANS"))) {
                    GetAndTestSy(sy_Integer);
                    GetSy();
                } else if (IsIdent(QStringLiteral("STORAGE"))) {
                    GetExpr();
                    GetSy();
                } else if (IsIdent(QStringLiteral("TABLESPACE"))) {
                    GetSy();
                    GetSy();
                } else if (Sy == sy_Ident && !stateWord()) {
                    Obj_Ident(dboUnknown);
                } else {
                    break;
                }
            }
        } else {
            break;
        }
    }
    ParseTableSpace(nullptr, ctr.get(), nullptr);
    // A key stands for the unique index of its name on the same columns.
    if ((ctr->CtType == ctPKey || ctr->CtType == ctUnique) && Objs && !ctr->ObjName.isEmpty()) {
        TObjList &indexes = Objs->Indexes();
        // The index is looked up under the constraint's own schema and name, since Oracle names
        // the index it makes for a key after the key.
        const int at = indexes.IndexOf(SchObjName(ctr->Schema, ctr->ObjName));
        if (at >= 0) {
            auto idx = static_cast<TIdxData *>(indexes.Object(at));
            QStringList cols;
            for (const auto &f : idx->Flds)
                cols << f->ObjName;
            // The columns have to agree in number and order. An index on (A, B) is not the one
            // behind a key on (B, A) and stays. While m_noModel is set the model must not change,
            // so the index stays then too.
            if (idx->Unique && cols == ctr->Fields && !m_noModel) {
                // The order matters: the dependencies refer to the index and go first, then its
                // entry in the list, and the object itself last.
                Objs->RemoveDepend(idx);
                indexes.Remove(at);
                delete idx;
            }
        }
    }
    // Def is called while the constraint is still owned here; after FileObj it may be gone.
    DoLogNextLine(QStringLiteral("Constraint: ") + ctr->Def());
    TCtrData *filed = ctr.release();
    return FileObj(filed) ? filed : nullptr;
}

// Reads CREATE [UNIQUE] INDEX from the word INDEX. Unique comes from the caller, as that word was
// read before. The index is filed whether it lies on a table or on a cluster.
void TOracleParser::ParseIndex(bool Unique)
{
    TestAndGetSy(osy_INDEX);
    auto idx = std::make_unique<TIdxData>(Objs);
    idx->Unique = Unique;
    TestSy(sy_Ident);
    NameObj(idx.get());
    StmtObjType = dboIndex;
    StmtObjName = idx->ObjName;
    GetSy();
    TestAndGetSy(osy_ON);
    if (Sy == osy_CLUSTER) {
        GetAndTestSy(sy_Ident);
        idx->ClusterName = IdentStr;
        GetSy();
    } else {
        TestSy(sy_Ident);
        QString schema;
        QString table;
        NameOf(schema, table);
        idx->TblName = table;
        // A schema written with the index itself wins; otherwise the index takes the schema of its
        // table.
        if (idx->Schema.isEmpty())
            idx->Schema = schema;
        GetSy();
        if (Sy == sy_LParent)
            ReadIndexKeys(idx.get());
    }
    for (;;) {
        if (Sy == osy_COMPRESS) {
            idx->Compress = true;
            GetSy();
            // The number of columns after COMPRESS is optional; it is passed and not stored.
            if (Sy == sy_Integer)
                GetSy();
        } else if (Sy == osy_NOCOMPRESS) {
            idx->NoCompress = true;
            GetSy();
        } else if (IsIdent(QStringLiteral("INDEXTYPE"))) {
            GetAndTestSy(osy_IS);
            GetAndTestSy(sy_Ident);
            idx->IndexType = IdentStr;
            GetSy();
            if (IsIdent(QStringLiteral("PARAMETERS"))) {
                // PARAMETERS is followed by a parenthesised text for the index type, taken over as
                // raw text.
                idx->Parameters = GetExpr();
                GetSy();
            }
        } else if (IsIdent(QStringLiteral("NOLOGGING")) || IsIdent(QStringLiteral("LOGGING"))) {
            idx->NoLogging = IsIdent(QStringLiteral("NOLOGGING"));
            GetSy();
        } else if (IsIdent(QStringLiteral("TABLESPACE"))) {
            GetAndTestSy(sy_Ident);
            idx->TableSpaceName = IdentStr;
            GetSy();
        } else if (Sy == osy_PCTFREE || IsIdent(QStringLiteral("PCTUSED")) || IsIdent(QStringLiteral("INITRANS")) ||
                   IsIdent(QStringLiteral("MAXTRANS")) || IsIdent(QStringLiteral("STORAGE"))) {
            ParseTableSpace(nullptr, nullptr, idx.get());
        } else {
            break;
        }
    }
    DoLogNextLine(QStringLiteral("Index: ") + idx->Def());
    FileObj(idx.release());
}

void TOracleParser::ReadIndexKeys(TIdxData *Idx)
{
    // Each key is a column or, in a function-based index, an expression,
    // either of them followed by ASC or DESC.
    GetSy();
    QStringList keys;
    bool functionBased = false;
    for (;;) {
        // Start and end frame the key's text for CopyTxt. End moves with each token of the key but
        // not with ASC or DESC, so the direction stays out of the copied expression.
        const int start = SyStart;
        int end = start;
        int depth = 0;
        int tokens = 0;
        bool descending = false;
        QString column;
        while (Sy != sy_EOF) {
            // A comma or closing parenthesis ends the key at depth 0 only; in NVL(A, B) the comma
            // lies at depth 1 and belongs to the key.
            if (depth == 0 && (Sy == sy_Comma || Sy == sy_RParent))
                break;
            if (depth == 0 && (Sy == osy_ASC || Sy == osy_DESC)) {
                // Ascending is the default the catalogue does not mark.
                descending = Sy == osy_DESC;
                GetSy();
                continue;
            }
            if (Sy == sy_LParent)
                ++depth;
            else if (Sy == sy_RParent)
                --depth;
            // Remembers the name if the key begins with one. A key of exactly one token is a
            // column; UPPER(NAME) has four tokens and counts as an expression.
            if (tokens++ == 0 && Sy == sy_Ident)
                column = IdentStr;
            end = m_atEnd ? TxtPos : TxtPos - 1;
            GetSy();
        }
        if (tokens == 0) {
            // An empty key, as in "()" or after a stray comma, is reported and ends the reading
            // without a step forward.
            TestSy(sy_Ident);
            return;
        }
        if (tokens == 1 && !column.isEmpty()) {
            TFldData *f = Idx->AddFld(column, descending);
            // Each key is also collected as text, because a later expression may turn the index
            // into a function-based one, and its plain columns then have to appear in Body too.
            keys << Idx->QuoteIdent(f->ObjName) + (descending ? QStringLiteral(" DESC") : QString());
        } else {
            functionBased = true;
            keys << OraCrLf(CopyTxt(start, end - start).trimmed()) + (descending ? QStringLiteral(" DESC") : QString());
        }
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    TestAndGetSy(sy_RParent);
    // A function-based index is written as its keys were; its plain
    // columns stay segments, so that the index goes with them.
    if (functionBased)
        Idx->Body = u'(' + keys.join(QStringLiteral(", ")) + u')';
}

// --- views, triggers, routines, packages --------------------------------------------------

void TOracleParser::ParseView(TViwData *Viw, bool Force)
{
    // Reads a view from the word VIEW. A null Viw means a new view that is filed at the end; a
    // given one is refilled in place and keeps its name.
    TestSy(osy_VIEW);
    GetSy();
    std::unique_ptr<TViwData> created;
    if (!Viw) {
        created = std::make_unique<TViwData>(Objs);
        Viw = created.get();
    }
    Viw->Force = Force;
    TestSy(sy_Ident);
    if (created)
        NameObj(Viw);
    StmtObjType = dboView;
    StmtObjName = Viw->ObjName;
    GetSy();
    if (Sy == osy_OF) {
        GetAndTestSy(sy_Ident);
        Viw->OfType = IdentStr;
        GetSy();
    }
    if (Sy == osy_WITH) {
        GetSy();
        // The clause is WITH OBJECT IDENTIFIER or WITH OBJECT and another word, followed by a
        // column list. IDENTIFIER is reserved and leaves ObjIdKeyword alone; another word is
        // stored there as read.
        TestIdent(QStringLiteral("OBJECT"));
        GetSy();
        if (Sy == osy_IDENTIFIER) {
            GetSy();
        } else if (Sy == sy_Ident) {
            Viw->ObjIdKeyword = IdentStr;
            GetSy();
        }
        Viw->ObjIdCols = ReadNameList();
    }
    if (Sy == sy_LParent) {
        // Cleared because a view that is read again from its stored text already has its column
        // names.
        Viw->Flds.Clear();
        for (const QString &name : ReadNameList())
            Viw->AddField(name);
    }
    TestSy(osy_AS);
    // The body begins behind AS and is kept as raw text. It may end with a semicolon at a line
    // end, which the terminators for routines do not allow.
    Viw->Body = ExtractToTerm({kOraRoutineTerm, kOraRoutineDotTerm, kOraLineTerm}).trimmed();
    GetSy();
    DoLogNextLine(QStringLiteral("View: ") + Viw->ObjName);
    if (created)
        FileObj(created.release());
}

void TOracleParser::ParseTrigger(TTrgData *Trg)
{
    TestAndGetSy(osy_TRIGGER);
    std::unique_ptr<TTrgData> created;
    if (!Trg) {
        created = std::make_unique<TTrgData>(Objs);
        Trg = created.get();
    }
    // The name goes through Obj_Ident, so it is found in IdentName and IdentSchema; it has to be
    // copied before the table's name overwrites both.
    Obj_Ident(dboUnknown);
    if (created) {
        Trg->ObjName = IdentName;
        Trg->Schema = IdentSchema;
    }
    StmtObjType = dboTrigger;
    StmtObjName = Trg->ObjName;
    if (IsIdent(QStringLiteral("BEFORE"))) {
        Trg->TrgTime = baBefore;
    } else if (IsIdent(QStringLiteral("AFTER"))) {
        Trg->TrgTime = baAfter;
    } else if (IsIdent(QStringLiteral("INSTEAD"))) {
        Trg->TrgTime = baInsteadOf;
        GetAndTestSy(osy_OF);
    } else {
        ErrMsg(QStringLiteral("Must be: BEFORE / AFTER / INSTEAD OF"));
    }
    GetSy();
    // Emptied first, so that events from an earlier reading of the same trigger do not stay.
    // Several events are joined by OR, as in INSERT OR UPDATE OF SAL.
    Trg->TrgEvents = TInsUpdDelSet();
    for (;;) {
        if (Sy == osy_INSERT) {
            Trg->TrgEvents.include(iudInsert);
            GetSy();
        } else if (Sy == osy_UPDATE) {
            Trg->TrgEvents.include(iudUpdate);
            GetSy();
            if (Sy == osy_OF) {
                // The column list is cleared for the same reason. The do loop fits because OF is
                // current at its start and a comma on each further turn, and both are stepped over
                // alike.
                Trg->UpdCols.clear();
                do {
                    GetSy();
                    TestSy(sy_Ident);
                    Trg->UpdCols << IdentStr;
                    GetSy();
                } while (Sy == sy_Comma);
            }
        } else if (Sy == osy_DELETE) {
            Trg->TrgEvents.include(iudDelete);
            GetSy();
        } else {
            break;
        }
        if (Sy != osy_OR)
            break;
        GetSy();
    }
    TestAndGetSy(osy_ON);
    Obj_Ident(dboUnknown);
    Trg->SetOwnName(IdentName);
    if (IsIdent(QStringLiteral("REFERENCING"))) {
        GetSy();
        for (;;) {
            QString *alias = IsIdent(QStringLiteral("NEW"))      ? &Trg->NewAlias
                             : IsIdent(QStringLiteral("OLD"))    ? &Trg->OldAlias
                             : IsIdent(QStringLiteral("PARENT")) ? &Trg->ParentAlias
                                                                 : nullptr;
            if (!alias)
                break;
            // The word AS is expected before each alias; the loop reads NEW, OLD and PARENT in any
            // order.
            GetAndTestSy(osy_AS);
            GetAndTestSy(sy_Ident);
            *alias = IdentStr;
            GetSy();
        }
    }
    if (Sy == osy_FOR) {
        GetSy();
        TestIdent(QStringLiteral("EACH"));
        GetSy();
        if (Sy == osy_ROW)
            Trg->ForEachRow = true;
        else if (IsIdent(QStringLiteral("STATEMENT")))
            Trg->ForEachStatement = true;
        else
            TestSy(osy_ROW);
        GetSy();
    }
    if (IsIdent(QStringLiteral("WHEN"))) {
        Trg->WhenCond = GetExpr();
        GetSy();
    }
    // The body's first word, such as DECLARE or BEGIN, is already the current token, and
    // ExtractToTerm would return the text behind it. So the body is copied by position, from the
    // start of this token to the start of the terminator that the GetSy below reaches.
    const int start = SyStart;
    ExtractToTerm({kOraRoutineTerm, kOraRoutineDotTerm});
    GetSy();
    Trg->Body = CopyTxt(start, SyStart - start).trimmed();
    DoLogNextLine(QStringLiteral("Trigger: ") + Trg->ObjName);
    if (created)
        FileObj(created.release());
}

void TOracleParser::ParseAlterTrigger()
{
    TestAndGetSy(osy_TRIGGER);
    Obj_Ident(dboUnknown);
    // The trigger may be missing from the model; its state is then read and dropped. The words
    // after it have to be stepped over in either case.
    TTrgData *trg = Objs ? Objs->GetTrigger(SchObjName(IdentSchema, IdentName)) : nullptr;
    if (IsIdent(QStringLiteral("ENABLE")) || IsIdent(QStringLiteral("DISABLE"))) {
        if (trg)
            trg->Active = IsIdent(QStringLiteral("ENABLE"));
        GetSy();
    } else if (IsIdent(QStringLiteral("COMPILE"))) {
        GetSy();
    }
}

void TOracleParser::ParseProcedure(TPrcData *Prc)
{
    TestIdent(QStringLiteral("PROCEDURE"));
    GetSy();
    std::unique_ptr<TPrcData> created;
    if (!Prc) {
        created = std::make_unique<TPrcData>(Objs);
        Prc = created.get();
    }
    TestSy(sy_Ident);
    if (created)
        NameObj(Prc);
    StmtObjType = dboProcedure;
    StmtObjName = Prc->ObjName;
    // The body is the raw text behind the name: parameters, IS or AS, and the code. It runs to a
    // "/" or "." alone on its line, since semicolons occur inside it, and its line ends are made
    // CR LF.
    Prc->Body = OraCrLf(ExtractToTerm({kOraRoutineTerm, kOraRoutineDotTerm})).trimmed();
    GetSy();
    DoLogNextLine(QStringLiteral("Procedure: ") + Prc->ObjName);
    if (created)
        FileObj(created.release());
}

void TOracleParser::ParseFunction()
{
    TestIdent(QStringLiteral("FUNCTION"));
    auto prc = std::make_unique<TPrcData>(Objs);
    // Functions share the class of procedures and are told apart by this flag; the statement is
    // reported as dboProcedure for both.
    prc->IsFunction = true;
    GetAndTestSy(sy_Ident);
    NameObj(prc.get());
    StmtObjType = dboProcedure;
    StmtObjName = prc->ObjName;
    prc->Body = OraCrLf(ExtractToTerm({kOraRoutineTerm, kOraRoutineDotTerm})).trimmed();
    GetSy();
    DoLogNextLine(QStringLiteral("Function: ") + prc->ObjName);
    FileObj(prc.release());
}

void TOracleParser::ParsePackage(TPkgData *Pkg)
{
    TestIdent(QStringLiteral("PACKAGE"));
    GetSy();
    const bool body = IsIdent(QStringLiteral("BODY"));
    if (body)
        GetSy();
    TestSy(sy_Ident);
    QString schema;
    QString name;
    NameOf(schema, name);
    // Packages carry no schema: the bare name is the key.
    std::unique_ptr<TPkgData> created;
    // Specification and body arrive as two statements but form one object. The second finds the
    // package filed by the first and adds its own text, whichever of the two comes first.
    if (!Pkg && Objs)
        Pkg = static_cast<TPkgData *>(Objs->GetPackage(name));
    if (!Pkg) {
        created = std::make_unique<TPkgData>(Objs);
        created->ObjName = name;
        Pkg = created.get();
    }
    StmtObjType = dboPackage;
    StmtObjName = Pkg->ObjName;
    // The text behind the name goes to HeaderText or BodyText and leaves the other one as it is.
    // It ends at a line that begins with "/" or ".".
    const QString text = ExtractToTerm({kOraBlockTerm, kOraBlockDotTerm}).trimmed();
    (body ? Pkg->BodyText : Pkg->HeaderText) = text;
    GetSy();
    DoLogNextLine(QStringLiteral("Package: ") + Pkg->ObjName);
    // A package found in the model, or passed in, is already filed and is not added again.
    if (created)
        FileObj(created.release());
}

// --- sequences, types, roles, grants ----------------------------------------------------

void TOracleParser::ParseSequence(bool Alter)
{
    TestIdent(QStringLiteral("SEQUENCE"));
    GetSy();
    TGnrData *g = nullptr;
    std::unique_ptr<TGnrData> created;
    if (Alter) {
        // ALTER SEQUENCE changes the sequence in the model; if it is not there the statement is
        // passed. CREATE builds a new one and files it after its options are read.
        g = Objs ? Objs->GetGenerator(IdentStr) : nullptr;
        if (!g) {
            SkipToTerm();
            return;
        }
    } else {
        created = std::make_unique<TGnrData>(Objs);
        g = created.get();
        NameObj(g);
    }
    StmtObjType = dboGenerator;
    StmtObjName = g->ObjName;
    GetSy();
    ReadSequenceOptions(g, false);
    DoLogNextLine(QStringLiteral("Sequence: ") + g->ObjName);
    if (created)
        FileObj(created.release());
}

// The options of a sequence, or of an identity column's sequence (Identity
// true: KEEP, SCALE and LIMIT VALUE are read too, and any other word ends
// them, as the column's constraints follow).
void TOracleParser::ReadSequenceOptions(TGnrData *g, bool Identity)
{
    // INCREMENT, START and ORDER are reserved words, so they have to be named here; the other
    // options arrive as plain names. Each branch stops on the last word of its option, and the
    // GetSy at the foot steps over it.
    while (Sy == sy_Ident || Sy == osy_INCREMENT || Sy == osy_START || Sy == osy_ORDER) {
        if (IsIdent(QStringLiteral("CACHE"))) {
            GetSy();
            g->SetNoCache(false);
            g->SetCache(GetIntConst());
        } else if (IsIdent(QStringLiteral("NOCACHE"))) {
            g->SetNoCache(true);
        } else if (IsIdent(QStringLiteral("MINVALUE"))) {
            GetSy();
            // The value is kept as text, since a sequence's limits may exceed 64 bits.
            g->MinValue = GetIntConst();
            g->NoMinValue = false;
        } else if (IsIdent(QStringLiteral("NOMINVALUE"))) {
            g->NoMinValue = true;
        } else if (IsIdent(QStringLiteral("MAXVALUE"))) {
            GetSy();
            g->SetMaxValue(GetIntConst());
            // An identity's sequence has 28 nines for no maximum.
            if (g->MaxValue == QStringLiteral("9999999999999999999999999999"))
                g->MaxValue.clear();
            g->NoMaxValue = g->MaxValue.isEmpty();
        } else if (IsIdent(QStringLiteral("NOMAXVALUE"))) {
            g->NoMaxValue = true;
        } else if (Sy == osy_INCREMENT) {
            GetAndTestSy(osy_BY);
            GetSy();
            g->IncrementBy = GetIntConst();
        } else if (Sy == osy_START) {
            GetAndTestSy(osy_WITH);
            GetSy();
            if (Identity && IsIdent(QStringLiteral("LIMIT"))) {
                // START WITH LIMIT VALUE: where the column's values reached.
                GetSy();
                TestIdent(QStringLiteral("VALUE"));
            } else {
                g->StartValue = GetIntConst();
            }
        } else if (Sy == osy_ORDER || IsIdent(QStringLiteral("NOORDER"))) {
            g->Order = Sy == osy_ORDER;
        } else if (IsIdent(QStringLiteral("CYCLE")) || IsIdent(QStringLiteral("NOCYCLE"))) {
            g->Cycle = IsIdent(QStringLiteral("CYCLE"));
        } else if (Identity && (IsIdent(QStringLiteral("KEEP")) || IsIdent(QStringLiteral("NOKEEP")) ||
                                IsIdent(QStringLiteral("SCALE")) || IsIdent(QStringLiteral("NOSCALE")) ||
                                IsIdent(QStringLiteral("EXTEND")) || IsIdent(QStringLiteral("NOEXTEND")))) {
            // Kept by the server, no part of the model.
        } else if (Identity) {
            // Returns without a step, so that the word stays current for the column's options.
            return;
        } else {
            // The unknown word is reported and then stepped over, and the options after it are
            // still read.
            ErrMsg(QStringLiteral("Unknown SEQUENCE declaration."));
        }
        GetSy();
    }
}

// Reads CREATE TYPE in its forms: an object type, a subtype with UNDER, a VARRAY or a nested
// table. A null Dmn means a new type that is filed at the end; a given one is refilled in place.
void TOracleParser::ParseType(TDmnData *Dmn)
{
    TestIdent(QStringLiteral("TYPE"));
    std::unique_ptr<TDmnData> created;
    if (!Dmn) {
        created = std::make_unique<TDmnData>(Objs);
        Dmn = created.get();
    }
    GetAndTestSy(sy_Ident);
    if (created)
        NameObj(Dmn);
    if (Objs) {
        // A second declaration is reported but still read to its end. The type being refilled
        // finds itself here, which is no duplicate.
        TDbObj *known = Objs->GetDomain(SchObjName(Dmn->Schema, Dmn->ObjName));
        if (known && known != Dmn)
            DoErrorMessage(QStringLiteral("Data type: ") + Dmn->ObjName + QStringLiteral(" already declared."));
    }
    StmtObjType = dboDomain;
    StmtObjName = Dmn->ObjName;
    GetSy();
    if (IsIdent(QStringLiteral("TIMESTAMP"))) {
        GetAndTestSy(sy_String);
        Dmn->TimestampText = StrValue;
        GetSy();
    }
    if (IsIdent(QStringLiteral("OID"))) {
        GetAndTestSy(sy_String);
        Dmn->OidText = StrValue;
        GetSy();
    }
    // Remembered before GetSy, because a table type records below whether AS or IS was written.
    const bool isAs = Sy == osy_AS;
    const bool under = IsIdent(QStringLiteral("UNDER"));
    if (!isAs && Sy != osy_IS && !under)
        ErrMsg(QStringLiteral("Must be: AS / IS / UNDER."));
    else
        GetSy();
    if (under) {
        if (Sy != sy_Ident) {
            ErrMsg(QStringLiteral("Must be: <Ident>."));
        } else {
            Dmn->SuperType = IdentStr;
            GetSy();
        }
        // A subtype gets no TypeKind here; it is recognised by its SuperType, and Link_Depend
        // tests for that.
        ParseTypeMembers(Dmn);
        ParseTypeDirective(Dmn->Directive);
    } else if (IsIdent(QStringLiteral("OBJECT"))) {
        Dmn->TypeKind = odObject;
        GetSy();
        ParseTypeMembers(Dmn);
        ParseTypeDirective(Dmn->Directive);
    } else if (IsIdent(QStringLiteral("VARRAY"))) {
        Dmn->TypeKind = odVArray;
        GetAndTestSy(sy_LParent);
        GetAndTestSy(sy_Integer);
        Dmn->VArrayLimit = int(IntValue);
        GetAndTestSy(sy_RParent);
        GetAndTestSy(osy_OF);
        GetSy();
        // VARRAY(10) OF NUMBER(5) keeps 10 as the limit, and the element's type is read into
        // TypeColumn as if it were a column.
        ParseDataType(Dmn->TypeColumn(), nullptr, false);
    } else if (Sy == osy_TABLE) {
        Dmn->TypeKind = isAs ? odAsTable : odIsTable;
        GetAndTestSy(osy_OF);
        GetSy();
        ParseDataType(Dmn->TypeColumn(), nullptr, false);
    } else {
        ErrMsg(QStringLiteral("Unknown TYPE-statement."));
    }
    DoLogNextLine(QStringLiteral("Type: ") + Dmn->ObjName);
    if (created)
        FileObj(created.release());
}

// Reads the parenthesised attributes and methods of an object type. Without a parenthesis it
// returns at once, with the lists untouched, as a subtype may add no members.
void TOracleParser::ParseTypeMembers(TDmnData *Dmn)
{
    if (Sy != sy_LParent)
        return;
    GetSy();
    // Both lists are rebuilt, so a type read again from its stored text does not get its members
    // twice.
    Dmn->Attributes.Clear();
    Dmn->Methods.clear();
    for (;;) {
        if (Sy == osy_NOT || IsIdent(QStringLiteral("MEMBER")) || IsIdent(QStringLiteral("FINAL")) ||
            IsIdent(QStringLiteral("OVERRIDING")) || IsIdent(QStringLiteral("INSTANTIABLE"))) {
            auto m = std::make_unique<TMemberPrcData>(Objs);
            m->OwnerName = Dmn->ObjName;
            // Words such as NOT FINAL or OVERRIDING stand before MEMBER and are collected first;
            // with none of them this reads nothing.
            ParseTypeDirective(m->Directive);
            TestIdent(QStringLiteral("MEMBER"));
            GetSy();
            if (IsIdent(QStringLiteral("FUNCTION")))
                m->IsFunction = true;
            else if (!IsIdent(QStringLiteral("PROCEDURE")))
                ErrMsg(QStringLiteral("Must be: PROCEDURE / FUNCTION."));
            GetAndTestSy(sy_Ident);
            m->ObjName = IdentStr;
            // A method without parameters has no parenthesis to read.
            while (!m_atEnd && IsBlank(Ch))
                GetChar();
            if (Ch == u'(')
                m->ParamText = GetExpr();
            GetSy();
            if (m->IsFunction) {
                TestIdent(QStringLiteral("RETURN"));
                GetSy();
                // The result type is read like a column's type and kept as the method's output
                // parameter.
                auto result = std::make_unique<TFldData>(Objs);
                ParseDataType(result.get(), nullptr, false);
                m->OutParams.Add(std::move(result));
            }
            Dmn->Methods.push_back(std::move(m));
        } else if (Sy == sy_Ident) {
            ParseField(nullptr, Dmn, nullptr, false);
        } else {
            break;
        }
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    TestAndGetSy(sy_RParent);
}

// Collects the modifiers of a type or a method in any order. NOT is read together with the word
// behind it, and each branch leaves its last word for the GetSy at the foot.
void TOracleParser::ParseTypeDirective(TTypeDirective &Directive)
{
    for (;;) {
        if (Sy == osy_NOT) {
            GetSy();
            if (IsIdent(QStringLiteral("INSTANTIABLE")))
                Directive.NotInstantiable = true;
            else if (IsIdent(QStringLiteral("FINAL")))
                Directive.NotFinal = true;
            else
                ErrMsg(QStringLiteral("Unknown MEMBER declaration."));
        } else if (IsIdent(QStringLiteral("FINAL"))) {
            Directive.Final = true;
        } else if (IsIdent(QStringLiteral("INSTANTIABLE"))) {
            Directive.Instantiable = true;
        } else if (IsIdent(QStringLiteral("OVERRIDING"))) {
            Directive.Overriding = true;
        } else {
            break;
        }
        GetSy();
    }
}

// Reads ALTER TYPE name ADD ATTRIBUTE (...) [CASCADE]. The new attributes go to AddedAttributes,
// apart from those the type was created with. An unknown type is reported and its statement
// passed.
void TOracleParser::ParseAlterType()
{
    TestIdent(QStringLiteral("TYPE"));
    GetAndTestSy(sy_Ident);
    const QString name = IdentStr;
    auto dmn = Objs ? dynamic_cast<TDmnData *>(Objs->GetDomain(name)) : nullptr;
    if (!dmn) {
        ErrMsg(QStringLiteral("Altered Type: ") + name + QStringLiteral(" not exists."));
        SkipToTerm();
        return;
    }
    StmtObjType = dboDomain;
    StmtObjName = dmn->ObjName;
    GetAndTestSy(osy_ADD);
    GetSy();
    TestIdent(QStringLiteral("ATTRIBUTE"));
    GetAndTestSy(sy_LParent);
    GetSy();
    for (;;) {
        if (Sy != sy_Ident)
            break;
        ParseField(nullptr, nullptr, &dmn->AddedAttributes, false);
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    TestAndGetSy(sy_RParent);
    if (IsIdent(QStringLiteral("CASCADE"))) {
        dmn->Cascade = true;
        GetSy();
    }
}

void TOracleParser::ParseRole()
{
    TestIdent(QStringLiteral("ROLE"));
    GetAndTestSy(sy_Ident);
    auto role = new TRolData(Objs);
    role->ObjName = IdentStr;
    // Name and log line are taken before FileObj, which may delete the role.
    StmtObjName = role->ObjName;
    DoLogNextLine(QStringLiteral("Role: ") + role->ObjName);
    FileObj(role);
    GetSy();
}

void TOracleParser::ParseGrant()
{
    TestSy(osy_GRANT);
    auto grant = new TGntData(Objs);
    // A grant is kept as one text, everything behind the word GRANT up to the terminator;
    // privileges and grantees are not taken apart.
    grant->GrantText = ExtractToTerm({kOraLineTerm, kOraBlockTerm, kOraBlockDotTerm}).trimmed();
    GetSy();
    DoLogNextLine(QStringLiteral("Grant: ") + grant->Def());
    FileObj(grant);
}

// --- ALTER, DROP, COMMENT ----------------------------------------------------------------

void TOracleParser::ParseAlter()
{
    TestSy(osy_ALTER);
    GetSy();
    if (Sy == sy_Ident) {
        if (IdentStr == QLatin1String("SEQUENCE")) {
            ParseSequence(true);
        } else if (IdentStr == QLatin1String("TYPE")) {
            ParseAlterType();
        } else if (IdentStr == QLatin1String("ROLLBACK") || IdentStr == QLatin1String("SYSTEM") ||
                   IdentStr == QLatin1String("PACKAGE")) {
            SkipToTerm();
        } else {
            ErrMsg(QStringLiteral("Unknown ALTER statement."));
            SkipToTerm();
        }
        return;
    }
    if (Sy == osy_SESSION || Sy == osy_USER || Sy == osy_VIEW) {
        SkipToTerm();
        return;
    }
    if (Sy == osy_TRIGGER) {
        ParseAlterTrigger();
        return;
    }
    if (Sy != osy_TABLE) {
        ErrMsg(QStringLiteral("Unknown ALTER-statement."));
        GetSy();
        return;
    }
    GetAndTestSy(sy_Ident);
    const QString name = IdentStr;
    TTblData *table = FindTable(name);
    StmtObjType = dboTable;
    StmtObjName = table ? table->ObjName : name;
    // A table the model lacks: the statement is read and reported, the
    // model left alone.
    m_noModel = !table;
    GetSy();
    if (Sy == osy_ADD) {
        GetSy();
        if (IsIdent(QStringLiteral("CONSTRAINT")))
            ParseConstraint(name, nullptr);
        else if (IsIdent(QStringLiteral("PRIMARY")) || IsIdent(QStringLiteral("FOREIGN")))
            ParseCtr(NewCtr(IsIdent(QStringLiteral("PRIMARY")) ? ctPKey : ctFKey, name));
        else if (Sy == sy_Ident)
            ParseField(table, nullptr, nullptr, false);
        else if (Sy == sy_LParent)
            ParseTableFields(table, name, false);
        else if (Sy == osy_CHECK || Sy == osy_UNIQUE)
            ParseCtr(NewCtr(Sy == osy_CHECK ? ctCheck : ctUnique, name));
        else
            ErrMsg(QStringLiteral("Unknown ALTER TABLE ADD... statement."));
    } else if (Sy == osy_RENAME) {
        // RENAME COLUMN old TO new
        GetSy();
        TestSy(osy_COLUMN);
        GetAndTestSy(sy_Ident);
        const QString from = IdentStr;
        GetSy();
        TestIdent(QStringLiteral("TO"));
        GetAndTestSy(sy_Ident);
        if (TFldData *f = table ? table->Fields.Find(from) : nullptr)
            f->ObjName = IdentStr;
        GetSy();
    } else if (Sy == osy_DROP) {
        GetSy();
        // DROP (column {, column}) | DROP COLUMN column: the columns leave
        // the model.
        if (Sy == sy_LParent || Sy == osy_COLUMN) {
            QStringList columns;
            if (Sy == sy_LParent) {
                columns = ReadNameList();
            } else {
                GetAndTestSy(sy_Ident);
                columns << IdentStr;
                GetSy();
            }
            for (const QString &c : columns)
                if (const int at = table ? table->Fields.IndexOf(c) : -1; at >= 0) {
                    // The dependencies are removed while the column still exists; afterwards it
                    // leaves the list.
                    Objs->RemoveDepend(table->Fields.At(at));
                    table->Fields.RemoveAt(at);
                }
            while (IsIdent(QStringLiteral("CASCADE")) || IsIdent(QStringLiteral("CONSTRAINTS")))
                GetSy();
            // This branch returns early and so has to reset the flag itself.
            m_noModel = false;
            return;
        }
        // DROP CONSTRAINT name | PRIMARY KEY [CASCADE] [KEEP | DROP INDEX]:
        // the constraint leaves the model.
        QString dropped;
        bool primary = false;
        if (IsIdent(QStringLiteral("CONSTRAINT"))) {
            GetAndTestSy(sy_Ident);
            dropped = IdentStr;
            GetSy();
        } else if (IsIdent(QStringLiteral("PRIMARY"))) {
            GetSy();
            TestIdent(QStringLiteral("KEY"));
            GetSy();
            primary = true;
        } else {
            ErrMsg(QStringLiteral("Unknown ALTER TABLE DROP... statement."));
        }
        if (IsIdent(QStringLiteral("CASCADE")))
            GetSy();
        if (IsIdent(QStringLiteral("KEEP")) || Sy == osy_DROP) {
            GetSy();
            if (Sy == osy_INDEX)
                GetSy();
        }
        // After an unknown clause the name is empty and primary is false, so nothing is dropped. A
        // constraint is matched by its own name or by SysName, and the primary key by its type,
        // whatever its name.
        if (table && Objs && (primary || !dropped.isEmpty()))
            DropTableConstraint(Objs, table->ObjName, [&](TCtrData &c) {
                return primary ? c.CtType == ctPKey : c.ObjName == dropped || c.SysName == dropped;
            });
    } else if (Sy == osy_MODIFY) {
        GetSy();
        if (Sy == sy_LParent)
            ParseTableFields(table, name, true);
        else if (Sy == sy_Ident)
            ParseField(table, nullptr, nullptr, true);
        else
            ErrMsg(QStringLiteral("Unknown ALTER TABLE MODIFY... statement."));
    } else if (IsIdent(QStringLiteral("ENABLE")) || IsIdent(QStringLiteral("DISABLE"))) {
        GetSy();
        if (IsIdent(QStringLiteral("PRIMARY"))) {
            GetSy();
            TestIdent(QStringLiteral("KEY"));
            GetSy();
        }
    } else if (Sy != sy_Ident) {
        ErrMsg(QStringLiteral("Unknown ALTER TABLE statement."));
        GetSy();
    }
    m_noModel = false;
}

// Reads a DROP statement. An index is removed from the model; for the other kinds the statement is
// read for its form alone and the object stays.
void TOracleParser::ParseDrop()
{
    TestSy(osy_DROP);
    GetSy();
    const bool objectWord = Sy == osy_INDEX || Sy == osy_SYNONYM || Sy == osy_TABLE || Sy == osy_TRIGGER ||
                            Sy == osy_USER || Sy == osy_VIEW;
    bool package = false;
    if (Sy == osy_PUBLIC) {
        GetSy();
        if (IsIdent(QStringLiteral("DATABASE"))) {
            GetSy();
            TestIdent(QStringLiteral("LINK"));
        } else if (Sy != osy_SYNONYM) {
            ErrMsg(QStringLiteral("Unknown DROP PUBLIC..."));
        }
    } else if (Sy == sy_Ident) {
        static const QStringList kinds = {QStringLiteral("PROCEDURE"), QStringLiteral("SEQUENCE"),
                                          QStringLiteral("FUNCTION"),  QStringLiteral("LIBRARY"),
                                          QStringLiteral("TYPE"),      QStringLiteral("PACKAGE"),
                                          QStringLiteral("ROLE")};
        package = IdentStr == QLatin1String("PACKAGE");
        if (!kinds.contains(IdentStr))
            ErrMsg(QStringLiteral("Unknown drop statement."));
    } else if (!objectWord) {
        ErrMsg(QStringLiteral("Unknown DROP-statement."));
        SkipToTerm();
        return;
    }
    // Taken now, because the next GetSy replaces the kind with the object's name.
    const bool index = Sy == osy_INDEX;
    GetSy();
    TestSy(sy_Ident);
    const bool body = package && IsIdent(QStringLiteral("BODY"));
    QString name = IdentStr;
    GetSy();
    if (index && Sy == sy_Point) {
        GetSy();
        name = IdentStr;
        GetSy();
    }
    // A dropped index leaves the model, so that a script read with its
    // drops reads as what it leaves.
    if (index && Objs) {
        const TObjList &indexes = Objs->List(okIndexes);
        for (int i = 0; i < indexes.Count(); ++i)
            if (indexes.Object(i)->ObjName == name) {
                // The removal changes the list that the loop runs over, so the loop must end right
                // after it.
                Objs->RemoveObj(okIndexes, {indexes.Key(i)});
                break;
            }
    }
    // DROP PACKAGE BODY names the package after BODY.
    if (body && Sy == sy_Ident)
        GetSy();
    while (IsIdent(QStringLiteral("FORCE")) || IsIdent(QStringLiteral("CASCADE")) ||
           IsIdent(QStringLiteral("CONSTRAINTS")))
        GetSy();
}

// Reads COMMENT ON TABLE or COLUMN and stores the text as the description of the object, if the
// model has it. For an unknown object the statement is read without effect.
void TOracleParser::ParseComment()
{
    TestSy(osy_COMMENT);
    GetAndTestSy(osy_ON);
    GetSy();
    TDbObj *target = nullptr;
    if (Sy == osy_COLUMN) {
        GetSy();
        TestSy(sy_Ident);
        QString schema;
        QString table;
        QString field;
        // The parts are joined again because IdentStr holds just the last one when the first is
        // quoted. EMP.ENAME gives table EMP and field ENAME, with an empty schema.
        DecodeIdent(m_nameParts.join(u'.'), schema, table, field);
        if (Objs)
            target = Objs->GetTableField(SchObjName(schema, table), field);
        GetSy();
    } else if (Sy == osy_TABLE) {
        GetSy();
        TestSy(sy_Ident);
        QString schema;
        QString table;
        // NameOf would drop the schema of a quoted name, so here it is taken from the parts:
        // "Scott"."Emp" gives Scott and Emp.
        if (m_firstQuoted && m_nameParts.size() >= 2) {
            schema = m_nameParts.at(m_nameParts.size() - 2);
            table = m_nameParts.last();
        } else {
            NameOf(schema, table);
        }
        if (Objs) {
            target = Objs->GetTable(SchObjName(schema, table));
            // The table may have been filed without a schema, so the bare name is tried next.
            if (!target)
                target = Objs->GetTable(table);
        }
        GetSy();
    } else {
        ErrMsg(QStringLiteral("Unknown COMMENT-statement."));
        GetSy();
        return;
    }
    TestSy(osy_IS);
    GetAndTestSy(sy_String);
    if (target)
        target->SetDescription(StrValue);
    GetSy();
}

// --- stored DDL ---------------------------------------------------------------------------

void TOracleParser::ReadObjText(const QString &Text)
{
    // Stored DDL need not end with a terminator. One is added so that ExtractToTerm and the
    // statement methods find an end; then the first token is read.
    AssignTxt(Text + kOraRoutineTerm);
    GetSy();
}

// Refills an existing object from its stored DDL. The kind of object selects the reading method,
// which gets the object itself and therefore neither renames nor files it. An object without text
// is left as it is.
void TOracleParser::ParseObjText(TDbObj *Obj)
{
    if (!Obj || Obj->ObjText.isEmpty())
        return;
    // From here to the reset at the end, ErrMsg attaches messages to this object.
    ParsedObj = Obj;
    const QString text = Obj->ObjText;
    if (auto pkg = dynamic_cast<TPkgData *>(Obj)) {
        const int at = int(text.indexOf(QStringLiteral("\r\nCREATE OR REPLACE PACKAGE BODY ")));
        if (at >= 0) {
            // The text holds specification and body one after the other. Each is read as a text of
            // its own into the same package, the first filling HeaderText and the second BodyText.
            for (const QString &part : {text.left(at), text.mid(at)}) {
                ReadObjText(part.trimmed());
                SkipCreateOrReplace();
                ParsePackage(pkg);
            }
        }
    } else if (auto trg = dynamic_cast<TTrgData *>(Obj)) {
        // The stored text may end with an ALTER TRIGGER statement that sets the state; it is cut
        // off, as it is no part of the body.
        const int cut = int(text.indexOf(QStringLiteral("\r\nALTER TRIGGER ")));
        ReadObjText(cut >= 0 ? text.left(cut) : text);
        SkipCreateOrReplace();
        ParseTrigger(trg);
    } else if (auto dmn = dynamic_cast<TDmnData *>(Obj)) {
        ReadObjText(text);
        SkipCreateOrReplace();
        ParseType(dmn);
    } else if (auto tbl = dynamic_cast<TTblData *>(Obj)) {
        ReadObjText(text);
        SkipCreateOrReplace();
        bool temporary = false;
        // GLOBAL TEMPORARY stands before the word TABLE, where ParseTable expects to begin, so it
        // is read here as ParseCreate does.
        if (IsIdent(QStringLiteral("GLOBAL"))) {
            GetSy();
            TestIdent(QStringLiteral("TEMPORARY"));
            temporary = true;
            GetSy();
        }
        ParseTable(tbl, temporary);
    } else if (auto prc = dynamic_cast<TPrcData *>(Obj)) {
        ReadObjText(text);
        ParseProcedure(prc);
    } else if (auto viw = dynamic_cast<TViwData *>(Obj)) {
        ReadObjText(text);
        SkipCreateOrReplace();
        bool force = false;
        if (IsIdent(QStringLiteral("FORCE"))) {
            force = true;
            GetSy();
        }
        ParseView(viw, force);
    }
    ParsedObj = nullptr;
}

// --- dependencies -------------------------------------------------------------------------

void TOracleParser::Link_Depend()
{
    // The base class's links come first; those added below tie types and tables to the
    // user-defined types they name. It needs the whole script to have been read.
    TCustomSQLParser::Link_Depend();
    if (!Objs)
        return;
    const TDbObjSet types{ocDomain};
    ForEachObjOf<TDmnData>(Objs, okDomains, [&](TDmnData *d) {
        if (!d->SuperType.isEmpty())
            LinkDepend(d, d->SuperType, types);
        // The test for SuperType brings in subtypes, whose TypeKind ParseType does not set. Both
        // kinds depend on the types of their attributes, while a collection depends on the type of
        // its elements.
        if (d->TypeKind == odObject || !d->SuperType.isEmpty()) {
            for (const auto &a : d->Attributes)
                if (!a->Domain.isEmpty())
                    LinkDepend(d, a->Domain, types);
        } else if (d->TypeKind == odVArray || d->TypeKind == odAsTable || d->TypeKind == odIsTable) {
            if (!d->TypeColumn()->Domain.isEmpty())
                LinkDepend(d, d->TypeColumn()->Domain, types);
        }
    });
    ForEachObjOf<TTblData>(Objs, okTables, [&](TTblData *t) {
        // An object table depends on its type as a whole. For a column of a user-defined type the
        // dependent object is the column itself, not the table.
        if (!t->OfType.isEmpty())
            LinkDepend(t, t->OfType, types);
        for (const auto &c : t->Fields)
            if (!c->Domain.isEmpty())
                LinkDepend(c.get(), c->Domain, types);
    });
}
