#include "dbcASAParser.h"

#include "dbcComp_Ctr.h"
#include "dbcComp_Dmn.h"
#include "dbcComp_Exc.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Pbl.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"
#include "dbcCustomObjs.h"

#include <QtCore/QSet>

#include <functional>

const std::vector<TParserWord> ASAResWords = {
    {"ADD", 30}, {"ALL", 31}, {"ALTER", 32}, {"AND", 33}, {"ANY", 34}, {"AS", 35}, {"ASC", 36}, {"BEGIN", 37},
    {"BETWEEN", 38}, {"BIGINT", 39}, {"BINARY", 40}, {"BIT", 41}, {"BY", 42}, {"CALL", 43}, {"CASCADE", 44},
    {"CHAR", 45}, {"CHARACTER", 45}, {"CHECK", 46}, {"CLOSE", 47}, {"COMMENT", 48}, {"COMMIT", 49},
    {"CONNECT", 50}, {"CONSTRAINT", 51}, {"CREATE", 52}, {"CURRENT", 53}, {"CURRENT_TIMESTAMP", 54},
    {"CURRENT_USER", 55}, {"DATE", 56}, {"DBSPACE", 57}, {"DEC", 58}, {"DECIMAL", 58}, {"DECLARE", 59},
    {"DEFAULT", 60}, {"DELETE", 61}, {"DESC", 62}, {"DOUBLE", 63}, {"DROP", 64}, {"ENCRYPTED", 65}, {"END", 66},
    {"EXCEPTION", 67}, {"EXEC", 68}, {"EXECUTE", 68}, {"FLOAT", 69}, {"FOR", 70}, {"FOREIGN", 71}, {"FROM", 72},
    {"GRANT", 73}, {"GROUP", 74}, {"IDENTIFIED", 75}, {"IF", 76}, {"IN", 77}, {"INDEX", 78}, {"INOUT", 79},
    {"INSERT", 80}, {"INT", 81}, {"INTEGER", 81}, {"INTO", 82}, {"IS", 83}, {"KEY", 84}, {"LONG", 85},
    {"MEMBERSHIP", 86}, {"MESSAGE", 87}, {"MODE", 88}, {"MODIFY", 89}, {"NATURAL", 90}, {"NO", 91}, {"NOT", 92},
    {"NOTIFY", 93}, {"NULL", 94}, {"NUMERIC", 95}, {"OF", 96}, {"OFF", 97}, {"ON", 98}, {"OPEN", 99},
    {"OPTION", 100}, {"OPTIONS", 101}, {"OR", 102}, {"ORDER", 103}, {"OUT", 104}, {"OUTER", 105},
    {"PRECISION", 106}, {"PRIMARY", 107}, {"PRIVILEGES", 108}, {"PROC", 109}, {"PROCEDURE", 109},
    {"PUBLICATION", 110}, {"REAL", 111}, {"REFERENCES", 112}, {"REMAME", 113}, {"REMOTE", 114},
    {"RESOURCE", 115}, {"RESTORE", 116}, {"RESTRICT", 117}, {"REVOKE", 118}, {"SELECT", 119}, {"SET", 120},
    {"SETUSER", 121}, {"SMALLINT", 122}, {"START", 123}, {"TABLE", 124}, {"TEMPORARY", 125}, {"TIME", 126},
    {"TIMESTAMP", 127}, {"TINYINT", 128}, {"TO", 129}, {"TRAN", 130}, {"TRANSACTION", 130}, {"TRIGGER", 131},
    {"TRUNCATE", 132}, {"UNIQUE", 133}, {"UNIQUEIDENTIFIER", 133}, {"UNKNOWN", 134}, {"UNSIGNED", 135},
    {"UPDATE", 136}, {"USER", 137}, {"USING", 138}, {"VALUES", 139}, {"VARBINARY", 140}, {"VARCHAR", 141},
    {"VARIABLE", 142}, {"VARYING", 143}, {"VIEW", 144}, {"WHEN", 145}, {"WITH", 146}, {"WORK", 147}};

namespace {

// Words that are no reserved words of the parser but are quoted all the
// same when they name an object.
const QSet<QString> &ASAQuotingWords()
{
    static const QSet<QString> words = [] {
        const char *list =
            "BACKUP BETWEEN BOTTOM BREAK CAPABILITY CASE CAST CHAR_CONVERT CHECKPOINT CONFLICT CONTAINS CONTINUE "
            "CONVERT CROSS CUBE CURSOR DBSPACE DEALLOCATE DELETING DISTINCT DO DYNAMIC ELSE ELSEIF ENDIF ESCAPE "
            "EXCEPT EXISTING EXISTS EXTERNLOGIN FETCH FIRST FORCE FORWARD FULL GOTO HAVING HOLDLOCK INDEX_LPAREN "
            "INNER INSENSITIVE INSERTING INSTALL INSTEAD INTEGRATED INTERSECT IQ ISOLATION JOIN LATERAL LEFT LIKE "
            "LOCK LOGIN MATCH NEW NOHOLDLOCK OTHERS OVER PASSTHROUGH PREPARE PRINT PUBLICATION RAISERROR READTEXT "
            "REFERENCE RELEASE REORGANIZE RETURN RIGHT ROLLBACK ROLLUP SAVE SAVEPOINT SCROLL SENSITIVE SESSION "
            "SHARE SOME SQLCODE SQLSTATE START STOP SUBTRANS SUBTRANSACTION SYNCHRONIZE SYNTAX_ERROR THEN TOP TRAN "
            "TSEQUAL UNBOUNDED UNION UPDATING VALIDATE WAIT WAITFOR WHERE WHILE WINDOW WITH_CUBE WITH_LPAREN "
            "WITH_ROLLUP WITHIN WRITETEXT";
        QSet<QString> set;
        for (const QString &w : QString::fromLatin1(list).split(u' '))
            set.insert(w);
        return set;
    }();
    return words;
}

bool AsaIsLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool AsaIdentFirst(QChar c)
{
    return AsaIsLetter(c) || c == u'#' || c == u'$' || c == u'@' || c == u'_';
}

bool AsaIdentNext(QChar c)
{
    return AsaIdentFirst(c) || (c >= u'0' && c <= u'9');
}

QString AsaUpper(const QString &S)
{
    QString u = S;
    for (QChar &c : u)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return u;
}

// Lone line feeds (and carriage returns) made CR LF.
QString AsaCrLf(const QString &S)
{
    QString out;
    out.reserve(S.size() + 16);
    for (qsizetype i = 0; i < S.size(); ++i) {
        const QChar c = S.at(i);
        if (c == u'\r') {
            out += QStringLiteral("\r\n");
            if (i + 1 < S.size() && S.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += QStringLiteral("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

// Trimmed, without a final ";", line breaks CR LF, trimmed again.
QString AsaBodyText(const QString &S)
{
    QString body = S.trimmed();
    if (body.endsWith(u';'))
        body.chop(1);
    return AsaCrLf(body).trimmed();
}

bool AsaBlankAfterGo(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

QString ASAQuoteIdent(const QString &Name, TASAServerVersionType Version)
{
    if (Name.isEmpty())
        return Name;
    const QString upper = AsaUpper(Name);
    if (ASASymbolByResWord(upper, Version) != sy_Ident || ASAQuotingWords().contains(upper))
        return u'"' + upper + u'"';
    bool plain = AsaIdentFirst(upper.at(0));
    for (qsizetype i = 1; plain && i < upper.size(); ++i)
        plain = AsaIdentNext(upper.at(i));
    return plain ? Name : u'"' + Name + u'"';
}

int ASASymbolByResWord(const QString &Word, TASAServerVersionType)
{
    const QString upper = AsaUpper(Word);
    for (const TParserWord &w : ASAResWords)
        if (upper == QLatin1String(w.Word))
            return w.Code;
    return sy_Ident;
}

QString ASAObjFullName(const QString &Owner, const QString &Name)
{
    return (Owner.isEmpty() ? QStringLiteral("DBA") : Owner) + u'.' + Name;
}

QString ASAGrantName(const QString &Privilege, const QString &Column, const QString &Object, const QString &Grantee,
                     bool GrantOption)
{
    QString name = Privilege;
    if (!Column.isEmpty())
        name += QStringLiteral(" (") + Column + u')';
    if (!Object.isEmpty())
        name += QStringLiteral(" on ") + Object;
    name += QStringLiteral(" to ") + Grantee;
    if (GrantOption)
        name += QStringLiteral(" with grant option");
    return name;
}

bool ASABuiltInUser(const QString &Name)
{
    static const QStringList builtIn{QStringLiteral("SYS"), QStringLiteral("PUBLIC"), QStringLiteral("DBA"),
                                     QStringLiteral("dbo"), QStringLiteral("rs_systabgroup"), QStringLiteral("sa_debug")};
    return builtIn.contains(Name, Qt::CaseInsensitive);
}

// --- TASAParser --------------------------------------------------------------

TASAParser::TASAParser(TCustomObjs *aObjs) : TCustomSQLParser(aObjs)
{
    SetDatabaseType(dbSybaseASA);
    BuildResWords();
    SetTermStr(QStringLiteral("\r\nGO"));
}

TASAParser::~TASAParser() = default;

void TASAParser::BuildResWords()
{
    TCustomSQLParser::BuildResWords();
    for (const TParserWord &w : ASAResWords)
        ResWords().AddResWord(QLatin1String(w.Word), w.Code);
}

// GO (any case) at the very start of a line, followed by a blank, a line
// break or the end of the text.
bool TASAParser::CheckTermStr()
{
    if (m_atEnd)
        return false;
    const qsizetype at = TxtPos - 2;
    if (at < 2 || m_txt.at(at - 2) != u'\r' || m_txt.at(at - 1) != u'\n')
        return false;
    if (Ch.toUpper() != u'G' || CurCh().toUpper() != u'O')
        return false;
    const QChar after = NextCh();
    if (after != QChar(0) && !AsaBlankAfterGo(after))
        return false;
    Sy = sy_Term;
    GetChar();
    GetChar();
    return true;
}

void TASAParser::DoGetSy()
{
    if (m_atEnd)
        return;
    SyStart = TxtPos - 1;
    if (CheckTermStr())
        return;
    if (AsaIdentFirst(Ch)) {
        QString s = Ch;
        while (AsaIdentNext(CurCh())) {
            GetChar();
            s += Ch;
        }
        GetChar();
        IdentStr = s;
        Sy = FindResWord();
        return;
    }
    TCustomSQLParser::DoGetSy();
}

void TASAParser::DoAfterGetSy()
{
    if (Sy == sy_String && QuoteCh == u'"') {
        Sy = sy_Ident;
        IdentStr = StrValue;
    }
    TCustomSQLParser::DoAfterGetSy();
}

bool TASAParser::SkipText()
{
    if (Ch == u'%' || (Ch == u'/' && CurCh() == u'/'))
        return SkipComment();
    return TCustomSQLParser::SkipText();
}

bool TASAParser::SkipComment()
{
    if (m_atEnd || !(Ch == u'%' || (Ch == u'/' && CurCh() == u'/')))
        return TCustomSQLParser::SkipComment();
    const bool percent = Ch == u'%';
    CommentText.clear();
    GetChar();
    if (!percent)
        GetChar();
    // The character right after the mark (usually a blank) is not kept.
    if (!m_atEnd && Ch != u'\r' && Ch != u'\n')
        GetChar();
    while (!m_atEnd && Ch != u'\n' && !(Ch == u'\r' && CurCh() == u'\n')) {
        CommentText += Ch;
        GetChar();
    }
    if (percent && DebugLog.contains(dlComment))
        DoDbgMsg(QStringLiteral("Comment: ") + CommentText);
    return true;
}

void TASAParser::TestAndGetSy(int Code)
{
    if (Code != sy_Term) {
        TCustomSQLParser::TestAndGetSy(Code);
        return;
    }
    if (Sy == sy_Semicolon)
        GetSy();
    if (Sy == sy_Term)
        GetSy();
}

int TASAParser::SkipStatement(const TSymSet &Stop)
{
    do
        GetSy();
    while (!Stop.contains(Sy) && Sy != sy_EOF);
    return Sy;
}

void TASAParser::ErrMsg(const QString &Msg)
{
    if (CurrentObj)
        ObjErrMsg(CurrentObj, Msg);
    else
        TCustomSQLParser::ErrMsg(Msg);
}

void TASAParser::ResetStatement()
{
    StmtType = stStatement;
    StmtObjName.clear();
    StmtObjType = dboUnknown;
    StmtOperation = odbUnknown;
    StmtOwnName.clear();
    StmtRef = nullptr;
}

bool TASAParser::FileObj(TDbObj *Obj)
{
    if (Objs && Objs->AddObj(Obj, false))
        return true;
    KeepScratch(Obj);
    return false;
}

void TASAParser::ForgetTable(TTblData *Table)
{
    if (!Objs)
        return;
    TObjList &tables = Objs->List(okTables);
    for (int i = 0; i < tables.Count(); ++i)
        if (tables.Object(i) == Table) {
            tables.Remove(i);
            Objs->RemoveDepend(Table);
            KeepScratch(Table);
            return;
        }
}

void TASAParser::KeepScratch(TDbObj *Obj)
{
    m_scratch.emplace_back(Obj);
}

// --- Statement driver --------------------------------------------------------

void TASAParser::ParseText()
{
    GetSy();
    while (Sy != sy_EOF) {
        StmtStart = SyStart;
        ResetStatement();
        switch (Sy) {
        case sy_Ident:
            if (IsIdent(QStringLiteral("USE"))) {
                GetSy();
                StmtObjType = dboDatabase;
                if (Sy == sy_String) {
                    StmtObjName = StrValue;
                    GetSy();
                } else {
                    Obj_Ident(dboUnknown);
                    StmtObjName = PartObject;
                }
            } else if (IsIdent(QStringLiteral("INPUT")) || IsIdent(QStringLiteral("PARAMETERS"))) {
                SkipStatement({sy_EOF, sy_Term, sy_Semicolon});
            } else {
                ErrMsg(QStringLiteral("Missing/Unknown: DDL-statement ") + ResWordBySymbol(Sy));
                GetSy();
            }
            break;
        case asy_ALTER: ParseAlter(); break;
        case asy_BEGIN: SkipStatement({sy_EOF, sy_Term}); break;
        case asy_CALL: SkipStatement({sy_EOF, sy_Term, sy_Semicolon}); break;
        case asy_COMMENT: ParseComment(); break;
        case asy_COMMIT:
            StmtType = st_Commit;
            GetSy();
            if (Sy == asy_WORK || Sy == asy_TRAN)
                GetSy();
            break;
        case asy_CONNECT: ParseConnect(); break;
        case asy_CREATE: ParseCreate(); break;
        case asy_DELETE:
            StmtType = stDelete;
            StmtOperation = odbDelete;
            SkipStatement({sy_EOF, sy_Term, sy_Semicolon});
            break;
        case asy_DROP: ParseDrop(); break;
        case asy_GRANT: ParseGrant(false); break;
        case asy_REVOKE: ParseGrant(true); break;
        case asy_IF:
        case asy_MESSAGE: SkipStatement({sy_EOF, sy_Term}); break;
        case asy_INSERT:
            StmtType = stInsert;
            StmtOperation = odbInsert;
            SkipStatement({sy_EOF, sy_Term, sy_Semicolon});
            break;
        case asy_SELECT:
            StmtType = stSelect;
            SkipStatement({sy_EOF, sy_Term, sy_Semicolon});
            break;
        case asy_SET: ParseSet(); break;
        case asy_SETUSER:
            GetSy();
            if (Sy == asy_WITH) {
                GetSy();
                TestAndGetSy(asy_OPTIONS);
            }
            Obj_Ident(dboUnknown);
            break;
        case asy_UPDATE:
            StmtType = stUpdate;
            StmtOperation = odbUpdate;
            SkipStatement({sy_EOF, sy_Term, sy_Semicolon});
            break;
        default:
            ErrMsg(QStringLiteral("Missing/Unknown: DDL-statement ") + ResWordBySymbol(Sy));
            GetSy();
            break;
        }
        // A statement reader that could not move leaves its symbol behind;
        // it is passed so that the driver always gets on.
        if (Sy != sy_EOF && SyStart == StmtStart)
            GetSy();
        DoAddStatement(StmtType, StmtObjName, StmtObjType, StmtOperation, StmtOwnName, StmtRef);
        TestAndGetSy(sy_Term);
    }
}

// --- Names -------------------------------------------------------------------

bool TASAParser::ReadNamePart(QString &Part)
{
    switch (Sy) {
    case sy_Ident:
        Part = IdentStr;
        GetSy();
        return true;
    case sy_LBracket:
        GetSy();
        Part = IdentStr;
        if (Sy != sy_EOF && Sy != sy_Term)
            GetSy();
        TestAndGetSy(sy_RBracket);
        return true;
    case sy_Star:
        Part = QStringLiteral("*");
        GetSy();
        return true;
    case sy_Less: {
        const int start = SyStart;
        GetSy();
        while (Sy != sy_Greater && Sy != sy_EOF && Sy != sy_Term)
            GetSy();
        Part = CopyTxt(start, TxtPos - 1 - start);
        if (Sy == sy_Greater)
            GetSy();
        return true;
    }
    default:
        TestSy(sy_Point);
        return false;
    }
}

void TASAParser::Obj_Ident(TDbObject Kind)
{
    PartOwner.clear();
    PartObject.clear();
    PartSub.clear();
    if (!ReadNamePart(PartObject))
        return;
    const bool threeParts = Kind == dboTrigger || Kind == dboIndex || Kind == dboField;
    if (Sy == sy_Point) {
        GetSy();
        PartOwner = PartObject;
        PartObject.clear();
        ReadNamePart(PartObject);
        if (threeParts && Sy == sy_Point) {
            GetSy();
            ReadNamePart(PartSub);
            return;
        }
    }
    if (threeParts) {
        PartSub = PartObject;
        PartObject = PartOwner;
        PartOwner.clear();
    }
}

void TASAParser::Obj_Ident(TDbObj *Obj)
{
    Obj_Ident(dboUnknown);
    if (!Obj)
        return;
    if (!PartOwner.isEmpty())
        Obj->OwnerName = PartOwner;
    Obj->SetObjName(PartObject);
}

void TASAParser::GetObjName(QString &Owner, QString &Name, QString &FullName, bool DefaultOwner)
{
    QStringList parts;
    for (;;) {
        if (Sy == sy_Ident) {
            parts << IdentStr;
            GetSy();
        } else if (Sy == sy_String) {
            parts << StrValue;
            GetSy();
        } else {
            ErrMsg(QStringLiteral("Must be: <IDENT>"));
            // The end of the statement stays for the driver.
            if (Sy != sy_EOF && Sy != sy_Term)
                GetSy();
        }
        if (Sy != sy_Point || parts.size() >= 3)
            break;
        GetSy();
    }
    Owner.clear();
    Name.clear();
    if (parts.size() == 1) {
        Name = parts.at(0);
    } else if (parts.size() >= 2) {
        Owner = parts.at(0);
        Name = parts.last();
    }
    if (DefaultOwner && Owner.isEmpty())
        Owner = QStringLiteral("DBA");
    FullName = Owner.isEmpty() ? Name : Owner + u'.' + Name;
}

void TASAParser::IdxFieldsList(TDbObj *Owner, TFldList *List, QStringList *Names)
{
    TestSy(sy_LParent);
    if (Sy != sy_LParent)
        return;
    GetSy();
    while (Sy != sy_RParent && Sy != sy_EOF && Sy != sy_Term) {
        const QString name = Sy == sy_String ? StrValue : IdentStr;
        GetSy();
        int sort = 0;
        if (Sy == asy_ASC) {
            sort = 1;
            GetSy();
        } else if (Sy == asy_DESC) {
            sort = 2;
            GetSy();
        }
        if (List && Owner)
            List->AddNew(Owner, name)->SortOrder = sort;
        if (Names)
            *Names << name;
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    TestAndGetSy(sy_RParent);
}

// --- Bodies ------------------------------------------------------------------

QString TASAParser::ExtractToTerm(bool OneStatement)
{
    return ExtractText(TxtPos - 1, OneStatement);
}

namespace {

bool AsaWordAt(const QString &Text, qsizetype At, QLatin1String Word)
{
    if (At + Word.size() > Text.size() || Text.mid(At, Word.size()).compare(Word, Qt::CaseInsensitive) != 0)
        return false;
    return At + Word.size() == Text.size() || !AsaIdentNext(Text.at(At + Word.size()));
}

// The word that starts at At (letters, digits and the name characters).
QString AsaWordFrom(const QString &Text, qsizetype At)
{
    qsizetype end = At;
    while (end < Text.size() && AsaIdentNext(Text.at(end)))
        ++end;
    return Text.mid(At, end - At);
}

} // namespace

// The ";" that ends the statement whose text runs from From: the first one
// outside strings, comments, parentheses and compound statements (BEGIN
// and CASE open one, END closes it; END IF, END LOOP and END FOR close the
// statement their first word opened, which is not counted). -1 when there
// is none up to Limit.
qsizetype TASAParser::FindStatementEnd(qsizetype From, qsizetype Limit) const
{
    const QString &t = m_txt;
    int parens = 0;
    int blocks = 0;
    qsizetype i = From;
    while (i < Limit) {
        const QChar c = t.at(i);
        if (c == u'\'' || c == u'"') {
            // A doubled quote stays inside the text.
            qsizetype j = i + 1;
            for (; j < Limit; ++j)
                if (t.at(j) == c) {
                    if (j + 1 < Limit && t.at(j + 1) == c)
                        ++j;
                    else
                        break;
                }
            i = j + 1;
            continue;
        }
        if ((c == u'-' && i + 1 < Limit && t.at(i + 1) == u'-') || (c == u'/' && i + 1 < Limit && t.at(i + 1) == u'/') ||
            c == u'%') {
            while (i < Limit && t.at(i) != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < Limit && t.at(i + 1) == u'*') {
            const qsizetype close = t.indexOf(QStringLiteral("*/"), i + 2);
            i = close < 0 || close >= Limit ? Limit : close + 2;
            continue;
        }
        if (AsaIdentFirst(c) && (i == 0 || !AsaIdentNext(t.at(i - 1)))) {
            const QString word = AsaWordFrom(t, i);
            if (word.compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) == 0 ||
                word.compare(QLatin1String("CASE"), Qt::CaseInsensitive) == 0) {
                ++blocks;
            } else if (word.compare(QLatin1String("END"), Qt::CaseInsensitive) == 0) {
                qsizetype next = i + word.size();
                while (next < Limit && IsBlank(t.at(next)))
                    ++next;
                const bool closesOther = AsaWordAt(t, next, QLatin1String("IF")) ||
                                         AsaWordAt(t, next, QLatin1String("LOOP")) ||
                                         AsaWordAt(t, next, QLatin1String("FOR"));
                if (!closesOther && blocks > 0)
                    --blocks;
            }
            i += word.size();
            continue;
        }
        if (c == u'(')
            ++parens;
        else if (c == u')' && parens > 0)
            --parens;
        else if (c == u';' && parens == 0 && blocks == 0)
            return i;
        ++i;
    }
    return -1;
}

QString TASAParser::ExtractText(qsizetype From, bool OneStatement)
{
    From = qMax<qsizetype>(0, qMin<qsizetype>(From, m_txt.size()));
    // The line break before a line that the tokenizer reads as the
    // terminator (GO followed by a blank, a line break or the end).
    const auto findTerm = [this](qsizetype from) -> qsizetype {
        qsizetype at = from;
        while ((at = m_txt.indexOf(QStringLiteral("\r\nGO"), at, Qt::CaseInsensitive)) >= 0) {
            if (at + 4 >= m_txt.size() || AsaBlankAfterGo(m_txt.at(at + 4)))
                return at;
            at += 2;
        }
        return -1;
    };
    qsizetype end = findTerm(From);
    if (end >= 0 && end < TxtPos - 2)
        end = findTerm(TxtPos - 2);
    // In a script whose statements end with ";" a body ends at its ";": a
    // single statement (a view's query) always, a routine's body where no
    // terminator line follows.
    if (OneStatement || end < 0) {
        const qsizetype semicolon = FindStatementEnd(From, end < 0 ? m_txt.size() : end);
        if (semicolon >= 0)
            end = semicolon;
    }
    const QString text = m_txt.mid(From, (end < 0 ? m_txt.size() : end) - From);
    if (end < 0) {
        while (!m_atEnd)
            GetChar();
    } else {
        while (!m_atEnd && TxtPos - 2 < end)
            GetChar();
    }
    return text;
}

QString TASAParser::ReadBody()
{
    if (Sy == sy_EOF || Sy == sy_Term)
        return QString();
    return AsaBodyText(ExtractText(SyStart - 1));
}

void TASAParser::ReadSecretSymbol()
{
    const TDebugLogOptions keep = DebugLog;
    DebugLog.exclude(dlSymbol);
    GetSy();
    DebugLog = keep;
}

void TASAParser::PassSecret()
{
    StrValue.clear();
    if (Sy != sy_EOF && Sy != sy_Term)
        GetSy();
}

// --- CREATE, ALTER, DROP -----------------------------------------------------

namespace {

// The kinds of object SQL Anywhere keeps that the parser does not read.
const TNotReadKind kAsaNotRead[] = {
    {"SEQUENCE", "sequence", true},
    {"MATERIALIZED VIEW", "materialized view", true},
    {"EXISTING TABLE", "proxy table", true},
    {"TEXT INDEX", "text index", false},
    {"TEXT CONFIGURATION", "text configuration", true},
    {"SERVICE", "web service", false},
    {"SERVER", "remote server", false},
    {"EXTERNLOGIN", "external login", false},
    {"MESSAGE", "message", false},
    {"DBSPACE", "dbspace", false},
    {"MUTEX", "mutex", true},
    {"SEMAPHORE", "semaphore", true},
    {"ROLE", "role", false},
    {"LOGIN POLICY", "login policy", false},
    {"SPATIAL REFERENCE SYSTEM", "spatial reference system", false},
    {"SPATIAL UNIT OF MEASURE", "spatial unit of measure", false},
    {"CERTIFICATE", "certificate", false},
    {"LDAP SERVER", "LDAP server", false},
    {"ODATA PRODUCER", "OData producer", false},
};

} // namespace


void TASAParser::ParseCreate()
{
    StmtOperation = odbCreate;
    GetSy();
    switch (Sy) {
    case asy_TABLE:
        StmtObjType = dboTable;
        GetSy();
        ParseTable(false);
        return;
    case asy_UNIQUE:
        StmtObjType = dboIndex;
        GetSy();
        ParseIndex(true);
        return;
    case asy_INDEX:
        StmtObjType = dboIndex;
        ParseIndex(false);
        return;
    case asy_PROC:
        StmtType = stProcedure;
        StmtObjType = dboProcedure;
        GetSy();
        ParseProc(nullptr, true, false);
        return;
    case asy_VIEW:
        StmtObjType = dboView;
        ParseView(nullptr);
        return;
    case asy_TRIGGER:
        StmtType = stTrigger;
        StmtObjType = dboTrigger;
        GetSy();
        ParseTrigger(nullptr);
        return;
    case asy_REMOTE:
        GetSy();
        if (Sy == asy_MESSAGE)
            GetSy();
        TestIdent(QStringLiteral("TYPE"));
        GetSy();
        if (Sy == sy_Ident)
            NotRead(QStringLiteral("remote message type"), IdentStr);
        TestAndGetSy(sy_Ident);
        TestIdent(QStringLiteral("ADDRESS"));
        GetSy();
        TestAndGetSy(sy_String);
        return;
    case asy_PUBLICATION:
        StmtObjType = dboPublication;
        ParsePublication();
        return;
    case asy_VARIABLE: {
        GetSy();
        Obj_Ident(dboUnknown);
        TFldData scratch(Objs);
        ParseDataType(&scratch);
        return;
    }
    case sy_Ident:
        if (IsIdent(QStringLiteral("GLOBAL"))) {
            StmtObjType = dboTable;
            GetSy();
            TestAndGetSy(asy_TEMPORARY);
            TestAndGetSy(asy_TABLE);
            ParseTable(true);
            return;
        }
        if (IsIdent(QStringLiteral("FUNCTION"))) {
            StmtObjType = dboFunction;
            GetSy();
            ParseProc(nullptr, false, false);
            return;
        }
        if (IsIdent(QStringLiteral("DATABASE"))) {
            StmtType = stCreateDb;
            SkipStatement({sy_EOF, sy_Term, sy_Semicolon});
            return;
        }
        if (IsIdent(QStringLiteral("DATATYPE")) || IsIdent(QStringLiteral("DOMAIN"))) {
            StatementCreateDomain();
            return;
        }
        if (IsIdent(QStringLiteral("EVENT"))) {
            StatementCreateEvent();
            return;
        }
        if (SkipNotRead())
            return;
        break;
    case asy_DBSPACE:
        if (SkipNotRead())
            return;
        break;
    default: break;
    }
    ErrMsg(QStringLiteral("Unknown CREATE-statement"));
    GetSy();
}

void TASAParser::ParseAlter()
{
    StmtOperation = odbAlter;
    GetSy();
    if (Sy == asy_TABLE) {
        GetSy();
        Obj_Ident(dboUnknown);
        TTblData *table = Objs ? Objs->GetTable(ASAObjFullName(PartOwner, PartObject)) : nullptr;
        switch (Sy) {
        case asy_ADD:
            GetSy();
            if (Sy == asy_CONSTRAINT || Sy == asy_FOREIGN || Sy == asy_PRIMARY || Sy == asy_UNIQUE || Sy == asy_CHECK) {
                const QString tableName = PartObject;
                ParseTableConstraint(table, tableName);
            } else if (Sy == sy_Ident || Sy == sy_String) {
                // A new column goes to the end of the table.
                std::unique_ptr<TFldData> column = ParseField(table);
                if (table && table->Fields.Find(column->ObjName)) {
                    ErrMsg(QStringLiteral("Column already exists: ") + column->ObjName);
                } else if (table) {
                    column->TableName = table->ObjName;
                    column->Position = table->Fields.Count();
                    table->Fields.Add(std::move(column));
                }
            }
            return;
        case asy_DROP: {
            GetSy();
            // What the statement drops leaves the model too, so that a
            // script read after it is the database it leaves.
            const QString tableName = PartObject;
            const QString owner = table ? table->OwnerName : PartOwner;
            const auto drop = [&](const std::function<bool(TCtrData *)> &Which) {
                if (!Objs)
                    return;
                TObjList &list = Objs->Constraints();
                for (int i = list.Count() - 1; i >= 0; --i) {
                    auto c = static_cast<TCtrData *>(list.Object(i));
                    if (c->TblName.compare(tableName, Qt::CaseInsensitive) != 0 ||
                        c->OwnerName.compare(owner.isEmpty() ? QStringLiteral("DBA") : owner, Qt::CaseInsensitive) != 0 ||
                        !Which(c))
                        continue;
                    Objs->RemoveDepend(c);
                    list.Remove(i);
                    delete c;
                }
            };
            if (Sy == asy_PRIMARY) {
                GetSy();
                TestAndGetSy(asy_KEY);
                drop([](TCtrData *c) { return c->CtType == ctPKey; });
            } else if (Sy == asy_FOREIGN) {
                GetSy();
                TestAndGetSy(asy_KEY);
                if (Sy == sy_Ident || Sy == sy_String) {
                    const QString role = Sy == sy_String ? StrValue : IdentStr;
                    drop([&](TCtrData *c) {
                        return c->CtType == ctFKey && c->RoleName.compare(role, Qt::CaseInsensitive) == 0;
                    });
                    GetSy();
                }
            } else if (Sy == asy_CONSTRAINT) {
                GetSy();
                QString owner, name, full;
                GetObjName(owner, name, full, false);
                drop([&](TCtrData *c) {
                    return c->ObjName.compare(name, Qt::CaseInsensitive) == 0 ||
                           (c->CtType == ctFKey && c->RoleName.compare(name, Qt::CaseInsensitive) == 0);
                });
            } else if (Sy == asy_UNIQUE) {
                GetSy();
                QStringList columns;
                IdxFieldsList(nullptr, nullptr, &columns);
                drop([&](TCtrData *c) { return c->CtType == ctUnique && c->Fields == columns; });
            } else if (Sy == asy_CHECK) {
                // Every check of the table that has no name.
                GetSy();
                drop([](TCtrData *c) { return c->CtType == ctCheck && c->ObjName.isEmpty(); });
            } else if ((Sy == sy_Ident || Sy == sy_String) && table) {
                const int at = table->Fields.IndexOf(Sy == sy_String ? StrValue : IdentStr);
                if (at >= 0) {
                    Objs->RemoveDepend(table->Fields.At(at));
                    table->Fields.RemoveAt(at);
                    for (int i = at; i < table->Fields.Count(); ++i)
                        table->Fields.At(i)->Position = i;
                }
                GetSy();
            }
            return;
        }
        case asy_ALTER:
            // ALTER column DROP DEFAULT, or its new attributes.
            GetSy();
            if (Sy == sy_Ident || Sy == sy_String) {
                TFldData *column = table ? table->Fields.Find(Sy == sy_String ? StrValue : IdentStr) : nullptr;
                TFldData scratch(Objs);
                TFldData *into = column ? column : &scratch;
                GetSy();
                if (Sy == asy_DROP) {
                    GetSy();
                    TestAndGetSy(asy_DEFAULT);
                    into->DefaultValue.clear();
                    return;
                }
                if (Sy == asy_SET)
                    GetSy();
                if (Sy != asy_DEFAULT && Sy != asy_NULL && Sy != asy_NOT && Sy != asy_CHECK && Sy != sy_EOF &&
                    Sy != sy_Term && Sy != sy_Semicolon)
                    ParseDataType(into);
                ParseFieldDesc(into);
                return;
            }
            ErrMsg(QStringLiteral("Unknown ALTER TABLE statement"));
            return;
        case asy_MODIFY: {
            GetSy();
            TestSy(sy_Ident);
            TFldData *column = table && Sy == sy_Ident ? table->Fields.Find(IdentStr) : nullptr;
            GetSy();
            TFldData scratch(Objs);
            TFldData *into = column ? column : &scratch;
            // A new type, then attributes.
            if (Sy != asy_DEFAULT && Sy != asy_NULL && Sy != asy_NOT && Sy != asy_CHECK && Sy != asy_PRIMARY &&
                Sy != asy_CONSTRAINT && Sy != asy_UNIQUE && Sy != asy_REFERENCES && Sy != sy_EOF && Sy != sy_Term &&
                Sy != sy_Semicolon)
                ParseDataType(into);
            ParseFieldDesc(into);
            return;
        }
        default:
            ErrMsg(QStringLiteral("Unknown ALTER TABLE statement"));
            GetSy();
            return;
        }
    }
    if (Sy == asy_PROC) {
        GetSy();
        ParseProc(nullptr, true, true);
        return;
    }
    if (IsIdent(QStringLiteral("FUNCTION"))) {
        StmtObjType = dboFunction;
        GetSy();
        ParseProc(nullptr, false, true);
        return;
    }
    if (IsIdent(QStringLiteral("EVENT"))) {
        StatementAlterEvent();
        return;
    }
    if (SkipNotRead())
        return;
    ErrMsg(QStringLiteral("Unknown ALTER-statement"));
    GetSy();
}

void TASAParser::ParseDrop()
{
    StmtOperation = odbDrop;
    GetSy();
    const bool word = Sy == asy_INDEX || Sy == asy_PROC || Sy == asy_TABLE || Sy == asy_TRIGGER ||
                      Sy == asy_VARIABLE || Sy == asy_VIEW || Sy == asy_PUBLICATION || Sy == asy_DBSPACE ||
                      IsIdent(QStringLiteral("FUNCTION")) || IsIdent(QStringLiteral("DATATYPE")) ||
                      IsIdent(QStringLiteral("DOMAIN")) || IsIdent(QStringLiteral("EVENT"));
    if (!word && NotReadKindAt(kAsaNotRead)) {
        // Nothing of it is in the model.
        ExtractText(SyStart - 1, true);
        if (Sy != sy_EOF)
            GetSy();
        return;
    }
    if (!word) {
        ErrMsg(QStringLiteral("Unknown DROP statement: ") + ResWordBySymbol(Sy));
        GetSy();
        return;
    }
    // An index is named owner.table.index when its table is written.
    const TDbObject kind = Sy == asy_INDEX ? dboIndex : dboUnknown;
    const int dropped = Sy;
    const bool function = IsIdent(QStringLiteral("FUNCTION"));
    GetSy();
    Obj_Ident(kind);
    if (!Objs)
        return;
    // The object leaves the model, so that a script read after the drop
    // is the database the drop leaves; a table takes its keys, checks and
    // indexes with it.
    const QString key = ASAObjFullName(PartOwner, PartObject);
    const auto remove = [this](TObjKindList List, TDbObj *Obj) {
        TObjList &list = Objs->List(List);
        for (int i = 0; Obj && i < list.Count(); ++i)
            if (list.Object(i) == Obj) {
                Objs->RemoveDepend(Obj);
                list.Remove(i);
                delete Obj;
                return;
            }
    };
    switch (dropped) {
    case asy_TABLE:
        if (TTblData *table = Objs->GetTable(key)) {
            for (TObjKindList kindList : {okConstraints, okIndexes}) {
                TObjList &list = Objs->List(kindList);
                for (int i = list.Count() - 1; i >= 0; --i) {
                    TDbObj *o = list.Object(i);
                    const QString tableName = kindList == okIndexes ? static_cast<TIdxData *>(o)->TblName
                                                                    : static_cast<TCtrData *>(o)->TblName;
                    if (tableName.compare(table->ObjName, Qt::CaseInsensitive) == 0 &&
                        o->OwnerName.compare(table->OwnerName, Qt::CaseInsensitive) == 0)
                        remove(kindList, o);
                }
            }
            remove(okTables, table);
        }
        break;
    case asy_VIEW: remove(okViews, Objs->GetView(key)); break;
    case asy_PROC: remove(okProcedures, Objs->GetProcedure(key)); break;
    default:
        if (function)
            remove(okProcedures, Objs->GetProcedure(key));
        break;
    }
}

// --- Kinds not read ----------------------------------------------------------

bool TASAParser::SkipNotRead()
{
    const TNotReadKind *kind = NotReadKindAt(kAsaNotRead);
    if (!kind)
        return false;
    PassWords(*kind);
    // The name; a message has a number.
    if (Sy == sy_Integer) {
        PartOwner.clear();
        PartObject = QString::number(IntValue);
        GetSy();
    } else {
        Obj_Ident(dboUnknown);
    }
    if (!PartObject.isEmpty()) {
        NotRead(QLatin1String(kind->Kind),
                kind->Owned ? ASAObjFullName(PartOwner, PartObject)
                            : (PartOwner.isEmpty() ? PartObject : PartOwner + u'.' + PartObject));
        StmtObjName = PartObject;
    }
    if (Sy != sy_EOF && Sy != sy_Term && Sy != sy_Semicolon) {
        ExtractText(SyStart - 1, true);
        GetSy();
    }
    return true;
}

// --- Tables ------------------------------------------------------------------

void TASAParser::ParseTable(bool GlobalTemporary)
{
    auto *table = new TTblData(Objs);
    Obj_Ident(table);
    if (table->OwnerName.isEmpty())
        table->OwnerName = QStringLiteral("DBA");
    StmtObjName = table->ObjName;
    if (GlobalTemporary) {
        table->GlobalTemporary = true;
        table->OnCommit = tocDelete;
    }
    FileObj(table);
    TestAndGetSy(sy_LParent);
    while (Sy == sy_Ident || Sy == sy_String || Sy == asy_CHECK || Sy == asy_FOREIGN || Sy == asy_PRIMARY ||
           Sy == asy_UNIQUE || Sy == asy_CONSTRAINT) {
        if (Sy != sy_Ident && Sy != sy_String) {
            ParseTableConstraint(table, table->ObjName);
        } else {
            std::unique_ptr<TFldData> column = ParseField(table);
            column->TableName = table->ObjName;
            column->Position = table->Fields.Count();
            table->Fields.Add(std::move(column));
        }
        if (Sy == sy_Comma)
            GetSy();
    }
    TestAndGetSy(sy_RParent);
    if (IsIdent(QStringLiteral("AT"))) {
        // CREATE TABLE ... AT 'location' makes the table on the remote
        // server and a proxy table here: named, not read as a table of this
        // database.
        GetSy();
        TestAndGetSy(sy_String);
        NotRead(QStringLiteral("proxy table"), ASAObjFullName(table->OwnerName, table->ObjName));
        ForgetTable(table);
        return;
    }
    if (Sy != asy_ON)
        return;
    GetSy();
    TestAndGetSy(asy_COMMIT);
    if (Sy == asy_DELETE)
        table->OnCommit = tocDelete;
    else if (IsIdent(QStringLiteral("PRESERVE")))
        table->OnCommit = tocPreserve;
    else
        ErrMsg(QStringLiteral("Must be: DELETE / PRESERVE"));
    GetSy();
    TestIdent(QStringLiteral("ROWS"));
    GetSy();
}

std::unique_ptr<TFldData> TASAParser::ParseField(TDbObj *Owner)
{
    auto field = std::make_unique<TFldData>(Objs);
    field->SetObjName(Sy == sy_String ? StrValue : IdentStr);
    if (Owner) {
        field->Owner = Owner;
        field->TableName = Owner->ObjName;
    }
    GetSy();
    ParseDataType(field.get());
    ParseFieldDesc(field.get());
    return field;
}

void TASAParser::ParseDataType(TFldData *Fld)
{
    const auto sized = [this, Fld](TDBFieldType type) {
        Fld->FieldType = type;
        Fld->StorageLength = 1;
        GetSy();
        if (Sy == sy_LParent)
            GetCharDef(Fld);
    };
    const auto plain = [this, Fld](TDBFieldType type) {
        Fld->FieldType = type;
        GetSy();
    };
    switch (Sy) {
    case sy_Ident:
        Fld->FieldType = iftDomain;
        Fld->Domain = IdentStr;
        GetSy();
        return;
    case asy_BINARY: sized(iftBinary); return;
    case asy_CHAR: sized(iftChar); return;
    case asy_VARCHAR: sized(iftVarchar); return;
    case asy_BIT: plain(iftBit); return;
    case asy_DATE: plain(iftDate); return;
    case asy_TIME: plain(iftTime); return;
    case asy_TIMESTAMP: plain(iftTimeStamp); return;
    case asy_DEC:
        Fld->FieldType = iftDecimal;
        GetNumDec(Fld);
        return;
    case asy_NUMERIC:
        Fld->FieldType = iftNumeric;
        GetNumDec(Fld);
        return;
    case asy_DOUBLE: plain(iftDouble); return;
    case asy_FLOAT: plain(iftFloat); return;
    case asy_REAL: plain(iftReal); return;
    case asy_INT: plain(iftInteger); return;
    case asy_SMALLINT: plain(iftSmallInt); return;
    case asy_TINYINT: plain(iftTinyInt); return;
    case asy_LONG:
        GetSy();
        if (Sy == asy_BINARY)
            Fld->FieldType = iftLongBinary;
        else if (Sy == asy_VARCHAR)
            Fld->FieldType = iftLongVarchar;
        GetSy();
        return;
    default:
        ErrMsg(QStringLiteral("Unknown datatype: ") + ResWordBySymbol(Sy));
        if (Sy != sy_EOF && Sy != sy_Term)
            GetSy();
        return;
    }
}

void TASAParser::GetCharDef(TFldData *Fld)
{
    GetSy();
    TestSy(sy_Integer);
    if (Sy == sy_Integer)
        Fld->Length = int(IntValue);
    GetSy();
    TestAndGetSy(sy_RParent);
}

void TASAParser::ParseFieldDesc(TFldData *Fld)
{
    for (;;) {
        switch (Sy) {
        case asy_CHECK:
            // CHECK NULL (of ALTER TABLE ... MODIFY) takes the check away.
            if (CurCh() != u'(' && m_txt.mid(TxtPos - 2).trimmed().startsWith(QLatin1String("NULL"), Qt::CaseInsensitive)) {
                GetSy();
                Fld->Check.clear();
                GetSy();
                break;
            }
            Fld->Check = GetExpr();
            GetSy();
            break;
        case asy_DEFAULT:
            GetSy();
            Fld->DefaultValue = GetDefaultValue();
            break;
        case asy_NOT:
            GetSy();
            TestAndGetSy(asy_NULL);
            Fld->Nullable = false;
            break;
        case asy_NULL:
            Fld->Nullable = true;
            GetSy();
            break;
        case asy_PRIMARY: ParsePKey(nullptr, QString(), Fld); break;
        case asy_CONSTRAINT:
        case asy_UNIQUE:
        case asy_REFERENCES: ParseColumnConstraint(Fld); break;
        default: return;
        }
    }
}

// [CONSTRAINT name] UNIQUE, PRIMARY KEY, REFERENCES or CHECK written with a
// column: a key or a check of the column's table. An unnamed CHECK stays
// with the column (ParseFieldDesc).
void TASAParser::ParseColumnConstraint(TFldData *Fld)
{
    QString name;
    if (Sy == asy_CONSTRAINT) {
        GetSy();
        if (!ReadNamePart(name))
            return;
    }
    auto *table = dynamic_cast<TTblData *>(Fld->Owner);
    const auto bind = [&](TCtrData *c) {
        if (table) {
            c->OwnerName = table->OwnerName;
            c->SetTblName(table->ObjName);
        } else {
            c->SetTblName(Fld->TableName);
        }
        c->Fields << Fld->ObjName;
    };
    // A constraint of a parameter or a user type binds to no table.
    const auto file = [&](TCtrData *c) {
        if (table)
            FileObj(c);
        else
            KeepScratch(c);
    };
    switch (Sy) {
    case asy_PRIMARY:
        m_keyName = name;
        ParsePKey(nullptr, QString(), Fld);
        return;
    case asy_UNIQUE: {
        TCtrData *unique = ReadUnique(name);
        bind(unique);
        file(unique);
        return;
    }
    case asy_REFERENCES: {
        auto *key = new TCtrData(Objs);
        key->SetCtType(ctFKey);
        key->RoleName = name;
        bind(key);
        ParseReferences(key);
        file(key);
        return;
    }
    case asy_CHECK: {
        if (name.isEmpty()) {
            Fld->Check = GetExpr();
            GetSy();
            return;
        }
        auto *check = new TCtrData(Objs);
        check->SetObjName(name);
        if (!table)
            check->SetTblName(Fld->TableName);
        ParseCheck(table, check);
        file(check);
        return;
    }
    default: ErrMsg(QStringLiteral("Must be: PRIMARY KEY / UNIQUE / REFERENCES / CHECK")); return;
    }
}

QString TASAParser::GetDefaultValue()
{
    const int start = SyStart;
    QString value;
    bool identifier = false;
    const auto number = [this]() { return Sy == sy_Integer ? QString::number(IntValue) : StrValue; };
    switch (Sy) {
    case sy_Ident:
        identifier = true;
        if (IsIdent(QStringLiteral("LAST"))) {
            GetSy();
            TestAndGetSy(asy_USER);
            value = CopyTxt(start, SyStart - start).trimmed();
        } else if (IsIdent(QStringLiteral("UTC"))) {
            GetSy();
            TestAndGetSy(asy_TIMESTAMP);
            value = QStringLiteral("utc timestamp");
        } else if (IsIdent(QStringLiteral("GLOBAL"))) {
            GetSy();
            TestIdent(QStringLiteral("AUTOINCREMENT"));
            GetSy();
            // The partition size is optional: without "(" the next symbol
            // belongs to the column's other attributes.
            if (Sy == sy_LParent) {
                GetSy();
                TestSy(sy_Integer);
                while (Sy != sy_RParent && Sy != sy_EOF && Sy != sy_Term)
                    GetSy();
                TestSy(sy_RParent);
                value = CopyTxt(start, TxtPos - 1 - start).toLower();
                if (Sy == sy_RParent)
                    GetSy();
            } else {
                value = CopyTxt(start, SyStart - start).trimmed().toLower();
            }
        } else if (IsIdent(QStringLiteral("AUTOINCREMENT"))) {
            value = QStringLiteral("autoincrement");
            GetSy();
        } else {
            value = IdentStr;
            GetSy();
        }
        break;
    case sy_Float:
    case sy_Integer:
        value = number();
        GetSy();
        break;
    case sy_String: {
        // The text's own quotes doubled again, as the script wrote them:
        // the default is written back into DDL as it is kept.
        QString text = StrValue;
        text.replace(QuoteCh, QString(2, QuoteCh));
        value = QuoteCh + text + QuoteCh;
        GetSy();
        break;
    }
    case sy_Minus:
    case sy_Plus: {
        const bool minus = Sy == sy_Minus;
        GetSy();
        if (Sy == sy_Integer || Sy == sy_Float) {
            value = (minus ? QStringLiteral("-") : QString()) + number();
            GetSy();
        } else {
            ErrMsg(QStringLiteral("DEFAUT ") + (minus ? u'-' : u'+') + ResWordBySymbol(Sy) + QStringLiteral(" error"));
        }
        break;
    }
    case asy_CURRENT:
        GetSy();
        if (Sy == asy_DATE)
            value = QStringLiteral("current date");
        else if (Sy == asy_TIMESTAMP)
            value = QStringLiteral("current timestamp");
        else if (Sy == asy_TIME)
            value = QStringLiteral("current time");
        else if (Sy == asy_USER)
            value = QStringLiteral("current user");
        else if (IsIdent(QStringLiteral("DATABASE")))
            value = QStringLiteral("current database");
        else if (IsIdent(QStringLiteral("PUBLISHER")))
            value = QStringLiteral("current publisher");
        else if (IsIdent(QStringLiteral("UTC"))) {
            GetSy();
            TestSy(asy_TIMESTAMP);
            value = QStringLiteral("current utc timestamp");
        } else if (Sy == asy_REMOTE) {
            GetSy();
            TestSy(asy_USER);
            value = QStringLiteral("current remote user");
        }
        if (Sy != sy_EOF && Sy != sy_Term)
            GetSy();
        break;
    case asy_NULL:
        value = QStringLiteral("NULL");
        GetSy();
        break;
    case asy_TIMESTAMP:
        value = QStringLiteral("timestamp");
        GetSy();
        break;
    case asy_USER:
        value = QStringLiteral("USER");
        GetSy();
        break;
    default:
        ErrMsg(QStringLiteral("DEFAUT ") + ResWordBySymbol(Sy) + QStringLiteral(" error"));
        return QString();
    }
    // A function call: the parenthesised arguments as written.
    if (identifier && Sy == sy_LParent) {
        ReadFrom(SyStart);
        value += GetExpr();
        GetSy();
    }
    return value;
}

void TASAParser::ReadFrom(int Index)
{
    // Only ever a step back inside the current line (onto the current
    // symbol), so the line number stays and the column moves with it.
    const int back = TxtPos - Index;
    for (int i = Index - 1; i < TxtPos - 1 && i < m_txt.size(); ++i)
        if (m_txt.at(i) == u'\n')
            --LineNo;
    TxtPos = Index;
    ColNo -= back;
    m_atEnd = false;
    GetChar();
}

void TASAParser::ParsePKey(TTblData *Table, const QString &TableName, TFldData *Column)
{
    auto *owningTable = Column ? dynamic_cast<TTblData *>(Column->Owner) : nullptr;
    const bool unbound = !Table && Column && !owningTable;
    // A parameter, a user type or a column of no known table: the key would
    // bind to nothing.
    if (unbound)
        ErrMsg(QStringLiteral("PRIMARY KEY on a column that belongs to no table"));
    GetSy();
    TestAndGetSy(asy_KEY);
    if (unbound) {
        m_keyName.clear();
        if (IsIdent(QStringLiteral("CLUSTERED")))
            GetSy();
        if (Sy == sy_LParent)
            IdxFieldsList(nullptr, nullptr);
        return;
    }
    auto *key = new TCtrData(Objs);
    key->SetCtType(ctPKey);
    if (IsIdent(QStringLiteral("CLUSTERED"))) {
        key->Clustered = true;
        GetSy();
    }
    if (Table) {
        key->OwnerName = Table->OwnerName;
        key->SetTblName(Table->ObjName);
    } else if (owningTable) {
        key->OwnerName = owningTable->OwnerName;
        key->SetTblName(owningTable->ObjName);
    } else {
        key->SetTblName(TableName);
    }
    if (Sy == sy_LParent)
        IdxFieldsList(nullptr, nullptr, &key->Fields);
    else if (Column)
        key->Fields << Column->ObjName;
    key->SetObjName(m_keyName);
    m_keyName.clear();
    FileObj(key);
}

void TASAParser::ParseFKey(TTblData *Table, const QString &TableName, TCtrData *Ctr)
{
    GetSy();
    TestAndGetSy(asy_KEY);
    TCtrData *key = Ctr ? Ctr : new TCtrData(Objs);
    key->SetCtType(ctFKey);
    if (Table) {
        key->SetTblName(Table->ObjName);
        key->OwnerName = Table->OwnerName;
    } else if (!Ctr) {
        key->SetTblName(TableName);
    }
    if (Sy == sy_Ident || Sy == sy_String) {
        key->RoleName = Sy == sy_String ? StrValue : IdentStr;
        GetSy();
    }
    IdxFieldsList(nullptr, nullptr, &key->Fields);
    ParseReferences(key);
    if (!Ctr)
        FileObj(key);
}

void TASAParser::ParseReferences(TCtrData *key)
{
    TestAndGetSy(asy_REFERENCES);
    QString owner, name, full;
    GetObjName(owner, name, full, true);
    key->RefOwner = owner;
    key->SetRefTblName(name);
    if (Sy == sy_LParent)
        IdxFieldsList(nullptr, nullptr, &key->RefFlds);
    for (;;) {
        if (Sy == asy_ON) {
            GetSy();
            if (Sy != asy_UPDATE && Sy != asy_DELETE) {
                ErrMsg(QStringLiteral("Must be: ON UPDATE/ON DELETE"));
                GetSy();
                break;
            }
            TUDAction &action = Sy == asy_UPDATE ? key->OnUpdate : key->OnDelete;
            GetSy();
            if (Sy == asy_CASCADE) {
                action = udaCascade;
            } else if (Sy == asy_RESTRICT) {
                action = udaRestrict;
            } else if (Sy == asy_SET) {
                GetSy();
                if (Sy == asy_NULL) {
                    action = udaNull;
                } else if (Sy == asy_DEFAULT) {
                    action = udaDefault;
                } else {
                    ErrMsg(QStringLiteral("Mest be: SET NULL / SET DEFAULT"));
                    action = udaNoAction;
                }
            } else {
                ErrMsg(QStringLiteral("Unknown/Invalid FK-action"));
                action = udaNoAction;
            }
            if (Sy != sy_EOF && Sy != sy_Term)
                GetSy();
        } else if (Sy == asy_CHECK) {
            GetSy();
            TestAndGetSy(asy_ON);
            TestAndGetSy(asy_COMMIT);
            key->CheckOnCommit = true;
        } else {
            break;
        }
    }
}

void TASAParser::ParseCheck(TTblData *Table, TCtrData *Ctr)
{
    TCtrData *check = Ctr ? Ctr : new TCtrData(Objs);
    check->SetCtType(ctCheck);
    if (Table) {
        check->SetTblName(Table->ObjName);
        check->OwnerName = Table->OwnerName;
    }
    TestSy(asy_CHECK);
    check->SetBody(GetExpr());
    GetSy();
    if (!Ctr)
        FileObj(check);
}

TCtrData *TASAParser::ReadUnique(const QString &Name)
{
    GetSy();
    auto *unique = new TCtrData(Objs);
    unique->SetCtType(ctUnique);
    unique->SetObjName(Name);
    if (IsIdent(QStringLiteral("CLUSTERED"))) {
        unique->Clustered = true;
        GetSy();
    }
    return unique;
}

// [CONSTRAINT name] and a key, a unique constraint or a check of Table.
// The name of a foreign key is its role name, as SQL Anywhere keeps it.
void TASAParser::ParseTableConstraint(TTblData *Table, const QString &TableName)
{
    QString name;
    if (Sy == asy_CONSTRAINT) {
        GetSy();
        if (!ReadNamePart(name))
            return;
    }
    switch (Sy) {
    case asy_PRIMARY:
        m_keyName = name;
        ParsePKey(Table, TableName, nullptr);
        return;
    case asy_FOREIGN: {
        auto *key = new TCtrData(Objs);
        key->RoleName = name;
        if (Table) {
            key->SetTblName(Table->ObjName);
            key->OwnerName = Table->OwnerName;
        } else {
            key->SetTblName(TableName);
        }
        ParseFKey(Table, TableName, key);
        FileObj(key);
        return;
    }
    case asy_UNIQUE: {
        TCtrData *unique = ReadUnique(name);
        if (Table) {
            unique->OwnerName = Table->OwnerName;
            unique->SetTblName(Table->ObjName);
        } else {
            unique->SetTblName(TableName);
        }
        IdxFieldsList(nullptr, nullptr, &unique->Fields);
        FileObj(unique);
        return;
    }
    case asy_CHECK: {
        auto *check = new TCtrData(Objs);
        check->SetObjName(name);
        if (!Table)
            check->SetTblName(TableName);
        ParseCheck(Table, check);
        FileObj(check);
        return;
    }
    default:
        ErrMsg(QStringLiteral("Must be: PRIMARY KEY / FOREIGN KEY / UNIQUE / CHECK"));
        return;
    }
}

void TASAParser::ParseIndex(bool Unique)
{
    TestAndGetSy(asy_INDEX);
    auto *index = new TIdxData(Objs);
    QString owner, name, full;
    GetObjName(owner, name, full, false);
    index->SetObjName(name);
    StmtObjName = name;
    index->Unique = Unique;
    TestAndGetSy(asy_ON);
    GetObjName(owner, name, full, true);
    index->OwnerName = owner;
    index->TblName = name;
    IdxFieldsList(index, &index->Flds);
    FileObj(index);
}

// --- Procedures, triggers, views ---------------------------------------------

void TASAParser::ParseProc(TPrcData *Prc, bool IsProcedure, bool IsAlter)
{
    Obj_Ident(dboUnknown);
    const QString fullName = ASAObjFullName(PartOwner, PartObject);
    StmtObjName = PartObject;
    if (IsAlter)
        Prc = Objs ? Objs->GetProcedure(fullName) : nullptr;
    const bool created = !Prc;
    TPrcData *proc = Prc ? Prc : new TPrcData(Objs);
    proc->IsFunction = !IsProcedure;
    proc->SetObjName(PartObject);
    if (!PartOwner.isEmpty())
        proc->OwnerName = PartOwner;
    if (IsIdent(QStringLiteral("REPLICATE"))) {
        GetSy();
        if (Sy != asy_ON && Sy != asy_OFF)
            ErrMsg(QStringLiteral("Must be: ON / OFF"));
        GetSy();
    } else if (Sy == asy_SET) {
        GetSy();
        TestIdent(QStringLiteral("HIDDEN"));
        GetSy();
    } else {
        if (!created)
            proc->ClearParams();
        ParseParams(proc);
        proc->SetBody(ReadBody());
        GetSy();
    }
    if (created)
        FileObj(proc);
}

void TASAParser::ParseParams(TPrcData *Prc)
{
    if (Sy == sy_LParent) {
        GetSy();
        while (Sy != sy_RParent && Sy != sy_EOF && Sy != sy_Term) {
            TParamInOutType mode = ioUnknown;
            if (Sy == asy_IN)
                mode = ioIn;
            else if (Sy == asy_OUT)
                mode = ioOut;
            else if (Sy == asy_INOUT)
                mode = ioInout;
            if (mode != ioUnknown)
                GetSy();
            std::unique_ptr<TFldData> param = ParseField(Prc);
            param->ParamMode = mode;
            if (Sy == sy_Equal) {
                GetSy();
                param->DefaultValue = GetDefaultValue();
            }
            param->Position = Prc->InParams.Count();
            Prc->InParams.Add(std::move(param));
            if (Sy != sy_Comma)
                break;
            GetSy();
        }
        TestAndGetSy(sy_RParent);
    }
    if (IsIdent(QStringLiteral("RETURNS"))) {
        GetSy();
        auto result = std::make_unique<TFldData>(Objs);
        result->Owner = Prc;
        result->TableName = Prc->ObjName;
        ParseDataType(result.get());
        Prc->OutParams.Add(std::move(result));
    }
    if (IsIdent(QStringLiteral("RESULT"))) {
        GetSy();
        TestAndGetSy(sy_LParent);
        while (Sy != sy_EOF && Sy != sy_Term) {
            std::unique_ptr<TFldData> column = ParseField(Prc);
            column->Position = Prc->OutParams.Count();
            Prc->OutParams.Add(std::move(column));
            if (Sy != sy_Comma)
                break;
            GetSy();
        }
        TestAndGetSy(sy_RParent);
    }
}

void TASAParser::ParseTrigger(TTrgData *Trg)
{
    const bool created = !Trg;
    TTrgData *trigger = Trg ? Trg : new TTrgData(Objs);
    Obj_Ident(static_cast<TDbObj *>(trigger));
    if (Sy == asy_ON) {
        trigger->TSqlForm = 1;
        GetSy();
        Obj_Ident(dboUnknown);
        if (!PartOwner.isEmpty())
            trigger->OwnerName = PartOwner;
        trigger->SetOwnName(PartObject);
        TestAndGetSy(asy_FOR);
        for (;;) {
            if (Sy == asy_INSERT)
                trigger->TrgEvents.include(iudInsert);
            else if (Sy == asy_UPDATE)
                trigger->TrgEvents.include(iudUpdate);
            else if (Sy == asy_DELETE)
                trigger->TrgEvents.include(iudDelete);
            else
                break;
            GetSy();
            if (Sy != sy_Comma)
                break;
            GetSy();
        }
        TestSy(asy_AS);
        trigger->SetBody(AsaBodyText(ExtractToTerm()));
    } else {
        if (IsIdent(QStringLiteral("BEFORE")))
            trigger->TrgTime = baBefore;
        else if (IsIdent(QStringLiteral("AFTER")))
            trigger->TrgTime = baAfter;
        else if (IsIdent(QStringLiteral("RESOLVE")))
            trigger->TrgTime = baResolve;
        else
            ErrMsg(QStringLiteral("Must be: BEFORE / AFTER / RESOLVE"));
        GetSy();
        bool more = true;
        while (more) {
            more = false;
            if (Sy == asy_DELETE) {
                trigger->TrgEvents.include(iudDelete);
                GetSy();
            } else if (Sy == asy_INSERT) {
                trigger->TrgEvents.include(iudInsert);
                GetSy();
            } else if (Sy == asy_UPDATE) {
                trigger->TrgEvents.include(iudUpdate);
                GetSy();
                if (Sy == asy_OF) {
                    GetSy();
                    trigger->UpdCols.clear();
                    for (;;) {
                        Obj_Ident(dboUnknown);
                        trigger->UpdCols << PartObject;
                        if (Sy != sy_Comma)
                            break;
                        GetSy();
                        // After a comma another event may follow the columns.
                        if (Sy == asy_DELETE || Sy == asy_INSERT || Sy == asy_UPDATE) {
                            more = true;
                            break;
                        }
                    }
                    continue;
                }
            } else {
                ErrMsg(QStringLiteral("Must be: INSERT / UPDATE / DELETE"));
                break;
            }
            if (Sy == sy_Comma) {
                GetSy();
                more = true;
            }
        }
        if (Sy == asy_ORDER) {
            GetSy();
            TestSy(sy_Integer);
            if (Sy == sy_Integer) {
                trigger->Position = qint32(IntValue);
                GetSy();
            }
        }
        TestAndGetSy(asy_ON);
        QString owner, name, full;
        GetObjName(owner, name, full, true);
        trigger->OwnerName = owner;
        trigger->SetOwnName(name);
        if (IsIdent(QStringLiteral("REFERENCING"))) {
            GetSy();
            for (;;) {
                QString *alias = nullptr;
                if (IsIdent(QStringLiteral("OLD")))
                    alias = &trigger->OldAlias;
                else if (IsIdent(QStringLiteral("NEW")))
                    alias = &trigger->NewAlias;
                else if (Sy == asy_REMOTE)
                    alias = &trigger->RemoteAlias;
                else
                    break;
                GetSy();
                TestAndGetSy(asy_AS);
                TestSy(sy_Ident);
                if (Sy == sy_Ident) {
                    *alias = IdentStr;
                    GetSy();
                }
            }
        }
        if (Sy == asy_FOR) {
            GetSy();
            TestIdent(QStringLiteral("EACH"));
            GetSy();
            if (IsIdent(QStringLiteral("ROW")))
                trigger->ForEachRow = true;
            else if (IsIdent(QStringLiteral("STATEMENT")))
                trigger->ForEachStatement = true;
            else
                ErrMsg(QStringLiteral("Must be: FOR EACH ROW / FOR EACH STATEMENT"));
            GetSy();
        }
        trigger->SetBody(ReadBody());
    }
    GetSy();
    if (created)
        FileObj(trigger);
}

void TASAParser::ParseView(TViwData *Viw)
{
    TestAndGetSy(asy_VIEW);
    const bool created = !Viw;
    TViwData *view = Viw ? Viw : new TViwData(Objs);
    Obj_Ident(static_cast<TDbObj *>(view));
    if (Sy == sy_LParent)
        IdxFieldsList(view, &view->Flds);
    TestSy(asy_AS);
    view->SetBody(ExtractToTerm(true).trimmed());
    if (created)
        FileObj(view);
    GetSy();
}

// --- User types, publications, events ----------------------------------------

void TASAParser::StatementCreateDomain()
{
    StmtObjType = dboDomain;
    if (!IsIdent(QStringLiteral("DATATYPE")) && !IsIdent(QStringLiteral("DOMAIN")))
        ErrMsg(QStringLiteral("Must be: DOMAIN / DATATYPE"));
    GetSy();
    if (Sy == asy_AS)
        GetSy();
    auto *domain = new TDmnData(Objs);
    Obj_Ident(static_cast<TDbObj *>(domain));
    StmtObjName = domain->ObjName;
    if (Sy == asy_AS)
        GetSy();
    ParseDataType(domain->TypeColumn());
    ParseFieldDesc(domain->TypeColumn());
    FileObj(domain);
}

void TASAParser::ParsePublication()
{
    StmtObjType = dboPublication;
    TestAndGetSy(asy_PUBLICATION);
    auto *publication = new TPblData(Objs);
    Obj_Ident(static_cast<TDbObj *>(publication));
    StmtObjName = publication->ObjName;
    if (Sy != sy_LParent) {
        KeepScratch(publication);
        return;
    }
    GetSy();
    for (;;) {
        TestAndGetSy(asy_TABLE);
        QString owner, table, full;
        GetObjName(owner, table, full, true);
        TPblArtData *article = publication->AddArticle(owner, table);
        if (Sy == sy_LParent)
            IdxFieldsList(nullptr, nullptr, &article->Columns);
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    TestAndGetSy(sy_RParent);
    FileObj(publication);
}

void TASAParser::StatementCreateEvent()
{
    TestIdent(QStringLiteral("EVENT"));
    GetSy();
    StmtObjType = dboEvent;
    auto *event = new TEvtData(Objs);
    Obj_Ident(dboUnknown);
    event->SetObjName(PartObject);
    StmtObjName = PartObject;
    if (IsIdent(QStringLiteral("SCHEDULE"))) {
        GetSy();
        for (;;) {
            event->Schedules.push_back(EventScheduleSpec(event));
            if (Sy != sy_Comma)
                break;
            GetSy();
        }
    }
    if (IsIdent(QStringLiteral("ENABLE"))) {
        event->Enabled = true;
        GetSy();
    } else if (IsIdent(QStringLiteral("DISABLE"))) {
        event->Enabled = false;
        GetSy();
    }
    if (IsIdent(QStringLiteral("AT"))) {
        GetSy();
        if (!IsIdent(QStringLiteral("CONSOLIDATED")) && Sy != asy_REMOTE && Sy != asy_ALL)
            ErrMsg(QStringLiteral("Must be: CONSOLIDATED / REMOTE / ALL"));
        event->Location = IdentStr;
        if (Sy != sy_EOF && Sy != sy_Term)
            GetSy();
    }
    if (IsIdent(QStringLiteral("HANDLER"))) {
        event->SetBody(AsaCrLf(ExtractToTerm().trimmed()));
        GetSy();
    }
    FileObj(event);
}

std::unique_ptr<TEvtSdlData> TASAParser::EventScheduleSpec(TEvtData *Evt)
{
    auto schedule = std::make_unique<TEvtSdlData>(Evt);
    if (Sy == sy_Ident) {
        schedule->Name = IdentStr;
        GetSy();
    }
    if (Sy == asy_START) {
        GetSy();
        TestAndGetSy(asy_TIME);
        TestSy(sy_String);
        schedule->StartTime = StrValue;
    } else if (Sy == asy_BETWEEN) {
        GetSy();
        TestSy(sy_String);
        schedule->StartTime = StrValue;
        GetSy();
        TestAndGetSy(asy_AND);
        TestSy(sy_String);
        schedule->StopTime = StrValue;
    } else {
        ErrMsg(QStringLiteral("Must be: START TIME / BETWEEN"));
    }
    if (Sy != sy_EOF && Sy != sy_Term)
        GetSy();
    if (IsIdent(QStringLiteral("EVERY"))) {
        GetSy();
        TestSy(sy_Integer);
        const int amount = Sy == sy_Integer ? int(IntValue) : 0;
        if (Sy == sy_Integer)
            GetSy();
        if (IsIdent(QStringLiteral("HOURS")))
            schedule->EveryHours = amount;
        else if (IsIdent(QStringLiteral("MINUTES")))
            schedule->EveryMinutes = amount;
        else if (IsIdent(QStringLiteral("SECONDS")))
            schedule->EverySeconds = amount;
        else
            ErrMsg(QStringLiteral("Must be: HOURS / MINUTES / SECONDS"));
        if (Sy != sy_EOF && Sy != sy_Term)
            GetSy();
    }
    if (Sy == asy_ON) {
        GetSy();
        TestAndGetSy(sy_LParent);
        while (Sy != sy_RParent && Sy != sy_EOF && Sy != sy_Term) {
            if (Sy == sy_Integer) {
                // The catalogue's bit set: bit n-1 for day n, the top bit
                // for 0 (the last day of the month).
                if (IntValue == 0)
                    schedule->DaysOfMonth |= 1u << 31;
                else if (IntValue >= 1 && IntValue <= 31)
                    schedule->DaysOfMonth |= 1u << (IntValue - 1);
                else
                    ErrMsg(QStringLiteral("Invalid day of month: ") + QString::number(IntValue));
            }
            GetSy();
            if (Sy != sy_Comma)
                break;
            GetSy();
        }
        TestAndGetSy(sy_RParent);
    }
    if (Sy == asy_START) {
        GetSy();
        TestAndGetSy(asy_DATE);
        TestSy(sy_String);
        if (Sy == sy_String) {
            schedule->StartDate = StrValue;
            GetSy();
        }
    }
    return schedule;
}

void TASAParser::StatementAlterEvent()
{
    TestIdent(QStringLiteral("EVENT"));
    GetSy();
    Obj_Ident(dboUnknown);
    auto scratch = std::make_unique<TEvtData>(Objs);
    scratch->SetObjName(PartObject);
    scratch->OwnerName = PartOwner;
    auto *event = Objs ? dynamic_cast<TEvtData *>(Objs->GetEvent(scratch->ObjKeyDef())) : nullptr;
    if (!event)
        event = scratch.get();
    for (;;) {
        if (Sy == asy_DELETE) {
            GetSy();
            if (IsIdent(QStringLiteral("TYPE")))
                event->EventType.clear();
            else if (IsIdent(QStringLiteral("HANDLER")))
                event->Body.clear();
            else
                ErrMsg(QStringLiteral("Must be: TYPE / HANDLER"));
            if (Sy != sy_EOF && Sy != sy_Term)
                GetSy();
        } else if (IsIdent(QStringLiteral("TYPE"))) {
            GetSy();
            if (Sy == sy_Ident)
                GetSy();
        } else if (Sy == asy_ADD) {
            GetSy();
            TestIdent(QStringLiteral("SCHEDULE"));
            GetSy();
            event->Schedules.push_back(EventScheduleSpec(event));
        } else {
            break;
        }
    }
}

// --- GRANT, COMMENT, SET, CONNECT --------------------------------------------

// Grants are kept with their object as its privileges, not as grants of a
// grantee: each privilege (and column) of each grantee is named as the
// catalogue reader names it (never a password), so that the comparison
// sees where a script and a database, or two scripts, differ in them.
// Users and authorities of the users every database has are not named.
void TASAParser::ParseGrant(bool Revoke)
{
    GetSy();
    QStringList names;
    // The names REVOKE takes back, by what each names.
    const auto forget = [this](const std::function<bool(const QString &)> &Revoked) {
        if (Objs)
            Objs->NotReadObjects.removeIf(Revoked);
    };
    bool optionOnly = false;
    if (Revoke && Sy == asy_GRANT) {
        // REVOKE GRANT OPTION FOR privilege ...: the privilege stays.
        GetSy();
        TestAndGetSy(asy_OPTION);
        TestAndGetSy(asy_FOR);
        optionOnly = true;
    }
    const auto grantees = [this, &names, Revoke] {
        TestAndGetSy(Revoke ? asy_FROM : asy_TO);
        for (;;) {
            if (Sy == sy_Ident)
                names << IdentStr;
            if (Sy != sy_EOF && Sy != sy_Term)
                GetSy();
            if (Sy != sy_Comma)
                break;
            GetSy();
            if (Sy != sy_Ident)
                break;
        }
    };
    switch (Sy) {
    case asy_CONNECT:
        GetSy();
        if (Revoke) {
            // The user goes, and with it what was granted to it.
            grantees();
            for (const QString &user : std::as_const(names)) {
                const QString to = QStringLiteral(" to ") + user;
                forget([&](const QString &n) {
                    return n == QStringLiteral("user ") + user ||
                           (n.startsWith(QLatin1String("grant ")) &&
                            (n.endsWith(to) || n.endsWith(to + QStringLiteral(" with grant option"))));
                });
            }
            return;
        }
        TestAndGetSy(asy_TO);
        for (;;) {
            if (Sy == sy_Ident && !ASABuiltInUser(IdentStr))
                NotRead(QStringLiteral("user"), IdentStr);
            if (Sy != sy_EOF && Sy != sy_Term)
                GetSy();
            if (Sy != sy_Comma)
                break;
            GetSy();
        }
        if (Sy == asy_IDENTIFIED) {
            GetSy();
            TestSy(asy_BY);
            if (Sy == asy_BY) {
                // The password is read past without passing through the
                // symbol log or an error text; an encrypted one is a
                // string.
                ReadSecretSymbol();
                if (Sy == asy_ENCRYPTED) {
                    ReadSecretSymbol();
                    if (Sy != sy_String)
                        ErrMsg(QStringLiteral("Missing: <String>"));
                }
                PassSecret();
            }
        }
        return;
    case asy_RESOURCE:
    case asy_GROUP:
    case asy_MEMBERSHIP:
    case asy_REMOTE:
    case sy_Ident: {
        if (Sy == sy_Ident && !IsIdent(QStringLiteral("DBA")) && !IsIdent(QStringLiteral("SCHEDULE")))
            break;
        QStringList authorities;
        for (;;) {
            if (Sy == asy_RESOURCE || Sy == asy_GROUP || IsIdent(QStringLiteral("DBA")) ||
                IsIdent(QStringLiteral("SCHEDULE"))) {
                authorities << (Sy == asy_RESOURCE ? QStringLiteral("RESOURCE")
                                : Sy == asy_GROUP  ? QStringLiteral("GROUP")
                                                   : IdentStr.toUpper());
                GetSy();
            } else if (Sy == asy_REMOTE) {
                GetSy();
                TestIdent(QStringLiteral("DBA"));
                GetSy();
                authorities << QStringLiteral("REMOTE DBA");
            } else if (Sy == asy_MEMBERSHIP) {
                GetSy();
                TestAndGetSy(asy_IN);
                TestAndGetSy(asy_GROUP);
                for (;;) {
                    if (Sy == sy_Ident && !IsIdent(QStringLiteral("DBA")) && !IsIdent(QStringLiteral("SCHEDULE"))) {
                        authorities << QStringLiteral("MEMBERSHIP IN GROUP ") + IdentStr;
                        GetSy();
                    }
                    if (Sy != sy_Comma)
                        break;
                    GetSy();
                    if (Sy != sy_Ident || IsIdent(QStringLiteral("DBA")) || IsIdent(QStringLiteral("SCHEDULE")))
                        break;
                }
                if (Sy == sy_Comma)
                    GetSy();
                continue;
            } else {
                break;
            }
            if (Sy != sy_Comma)
                break;
            GetSy();
        }
        grantees();
        for (const QString &grantee : std::as_const(names))
            if (!ASABuiltInUser(grantee))
                for (const QString &authority : std::as_const(authorities)) {
                    const QString name =
                        QStringLiteral("grant ") + ASAGrantName(authority, QString(), QString(), grantee);
                    if (Revoke)
                        forget([&](const QString &n) { return n == name; });
                    else
                        NotRead(QStringLiteral("grant"), ASAGrantName(authority, QString(), QString(), grantee));
                }
        return;
    }
    case asy_ALL:
    case asy_ALTER:
    case asy_DELETE:
    case asy_EXEC:
    case asy_INSERT:
    case asy_REFERENCES:
    case asy_SELECT:
    case asy_UPDATE: {
        // Each privilege with the columns it names (none: the whole object).
        QList<std::pair<QString, QStringList>> granted;
        TGrantPrivilegeSet privileges;
        bool all = false;
        for (;;) {
            QString word;
            switch (Sy) {
            case asy_ALL: all = true; privileges.include(gntAll); break;
            case asy_ALTER: word = QStringLiteral("ALTER"); privileges.include(gntAlter); break;
            case asy_DELETE: word = QStringLiteral("DELETE"); privileges.include(gntDelete); break;
            case asy_EXEC: word = QStringLiteral("EXECUTE"); privileges.include(gntExecute); break;
            case asy_INSERT: word = QStringLiteral("INSERT"); privileges.include(gntInsert); break;
            case asy_REFERENCES: word = QStringLiteral("REFERENCES"); privileges.include(gntReferences); break;
            case asy_SELECT: word = QStringLiteral("SELECT"); privileges.include(gntSelect); break;
            case asy_UPDATE: word = QStringLiteral("UPDATE"); privileges.include(gntUpdate); break;
            default: break;
            }
            if (Sy != asy_ALL && Sy != asy_ALTER && Sy != asy_DELETE && Sy != asy_EXEC && Sy != asy_INSERT &&
                Sy != asy_REFERENCES && Sy != asy_SELECT && Sy != asy_UPDATE)
                break;
            GetSy();
            if (all && Sy == asy_PRIVILEGES)
                GetSy();
            QStringList columns;
            if (Sy == sy_LParent)
                IdxFieldsList(nullptr, nullptr, &columns);
            if (!word.isEmpty())
                granted.append({word, columns});
            if (Sy == sy_Comma)
                GetSy();
        }
        TestAndGetSy(asy_ON);
        Obj_Ident(dboUnknown);
        const QString key = ASAObjFullName(PartOwner, PartObject);
        TDbObj *view = Objs ? Objs->GetView(key) : nullptr;
        if (Revoke) {
            // Each privilege named (ALL: every one) of the object, on the
            // whole object and on its columns; GRANT OPTION FOR takes back
            // the grant option only.
            grantees();
            const QString on = QStringLiteral(" on ") + key + QStringLiteral(" to ");
            const QString option = QStringLiteral(" with grant option");
            for (const QString &grantee : std::as_const(names)) {
                QStringList kept;
                forget([&](const QString &n) {
                    if (!n.startsWith(QLatin1String("grant ")))
                        return false;
                    const qsizetype at = n.indexOf(on);
                    if (at < 0)
                        return false;
                    const QString to = n.mid(at + on.size());
                    if (to != grantee && to != grantee + option)
                        return false;
                    const QString what = n.mid(6, at - 6);
                    const QString privilege = what.section(u' ', 0, 0);
                    const qsizetype open = what.indexOf(QLatin1String(" ("));
                    const QString column = open < 0 ? QString() : what.mid(open + 2, what.size() - open - 3);
                    bool named = all;
                    for (const auto &[word, columns] : std::as_const(granted))
                        named = named || (word == privilege && (columns.isEmpty() || columns.contains(column)));
                    if (!named)
                        return false;
                    if (optionOnly) {
                        if (!to.endsWith(option))
                            return false;
                        kept << n.chopped(option.size());
                    }
                    return true;
                });
                if (Objs)
                    for (const QString &n : std::as_const(kept))
                        if (!Objs->NotReadObjects.contains(n))
                            Objs->NotReadObjects << n;
            }
            return;
        }
        if (Objs) {
            if (TDbObj *o = Objs->GetTable(key))
                o->GrantedPrivileges = privileges;
            if (TDbObj *o = Objs->GetProcedure(key))
                o->GrantedPrivileges = privileges;
            if (view)
                view->GrantedPrivileges = privileges;
        }
        // ALL is each privilege the object has, as the server keeps it.
        if (all) {
            QStringList words{QStringLiteral("ALTER"), QStringLiteral("DELETE"), QStringLiteral("INSERT"),
                              QStringLiteral("REFERENCES"), QStringLiteral("SELECT"), QStringLiteral("UPDATE")};
            if (view)
                words = {QStringLiteral("DELETE"), QStringLiteral("INSERT"), QStringLiteral("SELECT"),
                         QStringLiteral("UPDATE")};
            for (const QString &w : std::as_const(words))
                granted.append({w, {}});
        }
        grantees();
        bool withGrant = false;
        if (Sy == asy_WITH) {
            GetSy();
            TestAndGetSy(asy_GRANT);
            TestAndGetSy(asy_OPTION);
            withGrant = true;
        }
        for (const QString &grantee : std::as_const(names))
            for (const auto &[privilege, columns] : std::as_const(granted)) {
                if (columns.isEmpty())
                    NotRead(QStringLiteral("grant"), ASAGrantName(privilege, QString(), key, grantee, withGrant));
                for (const QString &column : columns)
                    NotRead(QStringLiteral("grant"), ASAGrantName(privilege, column, key, grantee, withGrant));
            }
        if (Sy == asy_FROM) {
            GetSy();
            Obj_Ident(dboUnknown);
        }
        return;
    }
    default: break;
    }
    ErrMsg(QStringLiteral("Unknown GRANT-statement"));
    GetSy();
}

void TASAParser::ParseComment()
{
    StmtType = stDescription;
    TestAndGetSy(asy_COMMENT);
    bool preserve = false;
    if (Sy == asy_TO) {
        GetSy();
        TestIdent(QStringLiteral("PRESERVE"));
        GetSy();
        TestIdent(QStringLiteral("FORMAT"));
        GetSy();
        preserve = true;
    }
    TestAndGetSy(asy_ON);
    TDbObj *target = nullptr;
    if (Sy == asy_USER) {
        GetSy();
        Obj_Ident(dboUnknown);
    } else if (IsIdent(QStringLiteral("COLUMN"))) {
        GetSy();
        Obj_Ident(dboField);
        if (TTblData *table = Objs ? Objs->GetTable(ASAObjFullName(PartOwner, PartObject)) : nullptr)
            target = table->Fields.Find(PartSub);
    } else if (Sy == asy_TABLE || Sy == asy_PROC || Sy == asy_VIEW) {
        const int kind = Sy;
        GetSy();
        Obj_Ident(dboUnknown);
        const QString key = ASAObjFullName(PartOwner, PartObject);
        if (Objs)
            target = kind == asy_TABLE ? static_cast<TDbObj *>(Objs->GetTable(key))
                     : kind == asy_PROC ? static_cast<TDbObj *>(Objs->GetProcedure(key))
                                        : static_cast<TDbObj *>(Objs->GetView(key));
    } else if (Sy == asy_TRIGGER) {
        GetSy();
        Obj_Ident(dboTrigger);
        if (Objs)
            target = Objs->GetTrigger(ASAObjFullName(PartOwner, PartSub));
    } else if (IsIdent(QStringLiteral("EVENT"))) {
        GetSy();
        Obj_Ident(dboUnknown);
    } else {
        ErrMsg(QStringLiteral("Invalid/Unknown COMMENT-statement"));
    }
    TestSy(asy_IS);
    if (preserve) {
        while (SkipText()) {
        }
        if (Ch == u'{') {
            while (!m_atEnd && Ch != u'}')
                GetChar();
            GetChar();
        }
        GetSy();
        return;
    }
    GetSy();
    TestSy(sy_String);
    if (Sy != sy_String)
        return;
    if (target)
        target->SetDescription(StrValue);
    GetSy();
}

void TASAParser::ParseSet()
{
    StmtType = stSet;
    GetSy();
    if (Sy == asy_TEMPORARY)
        GetSy();
    if (Sy == asy_OPTION) {
        GetSy();
        if (Sy == sy_Ident) {
            const QString option = IdentStr;
            GetSy();
            if (Sy == sy_Equal &&
                (option.compare(QLatin1String("STATISTICS"), Qt::CaseInsensitive) == 0 ||
                 option.compare(QLatin1String("DATE_ORDER"), Qt::CaseInsensitive) == 0)) {
                const bool statistics = option.compare(QLatin1String("STATISTICS"), Qt::CaseInsensitive) == 0;
                GetSy();
                TASADatabaseOptions *options = Objs ? Objs->ASAServerOptions.DatabaseOptions() : nullptr;
                if (statistics && Sy == sy_Integer) {
                    if (options)
                        options->Statistics = int(IntValue);
                    GetSy();
                } else if (!statistics && Sy == sy_String) {
                    if (options)
                        options->DateOrder = StrValue;
                    GetSy();
                }
                return;
            }
        }
    }
    if (Sy != sy_EOF && Sy != sy_Term && Sy != sy_Semicolon)
        SkipStatement({sy_EOF, sy_Term, sy_Semicolon});
}

void TASAParser::ParseConnect()
{
    GetSy();
    if (Sy == asy_USING) {
        GetSy();
        TestAndGetSy(sy_String);
        return;
    }
    const auto skipOne = [this] {
        if (Sy != sy_EOF && Sy != sy_Term)
            GetSy();
    };
    if (Sy == asy_TO) {
        GetSy();
        skipOne();
    }
    if (IsIdent(QStringLiteral("DATABASE"))) {
        GetSy();
        skipOne();
    }
    if (Sy == asy_AS) {
        GetSy();
        skipOne();
    }
    if (Sy == asy_USER) {
        GetSy();
        skipOne();
        TestAndGetSy(asy_IDENTIFIED);
        TestSy(asy_BY);
        if (Sy == asy_BY) {
            ReadSecretSymbol();
            PassSecret();
        }
    }
}

// --- Stored texts and links --------------------------------------------------

void TASAParser::ParseObjText(TDbObj *Obj)
{
    CurrentObj = Obj;
    if (Obj && !Obj->ObjText.isEmpty()) {
        SetTermStr(QStringLiteral("\r\nGO"));
        AssignTxt(Obj->ObjText);
        GetSy();
        TestAndGetSy(asy_CREATE);
        if (auto *proc = dynamic_cast<TPrcData *>(Obj)) {
            bool function = false;
            if (Sy == asy_PROC)
                function = false;
            else if (IsIdent(QStringLiteral("FUNCTION")))
                function = true;
            else
                ErrMsg(QStringLiteral("Must be: PROCEDURE / FUNCTION"));
            GetSy();
            ParseProc(proc, !function, false);
        } else if (auto *trigger = dynamic_cast<TTrgData *>(Obj)) {
            TestAndGetSy(asy_TRIGGER);
            ParseTrigger(trigger);
        } else if (auto *view = dynamic_cast<TViwData *>(Obj)) {
            ParseView(view);
        }
        m_txt.clear();
        m_atEnd = true;
    }
    CurrentObj = nullptr;
}

void TASAParser::Link_Depend()
{
    if (Objs) {
        ForEachObjOf<TPblData>(Objs, okPublications, [this](TPblData *publication) {
            for (const auto &article : publication->Articles) {
                TTblData *table = Objs->GetTable(ASAObjFullName(article->TableOwner, article->TableName));
                if (!table)
                    continue;
                LinkDepend(publication, table);
                for (const QString &column : article->Columns)
                    if (table->Fields.Find(column))
                        LinkDepend(publication, table, column);
            }
        });
    }
    TCustomSQLParser::Link_Depend();
}
