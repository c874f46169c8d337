/*
 * Turns a DB2 DDL script into the objects of a comparison model and re-reads the stored text of
 * single views and triggers. ParseText loops over the statements of a script; the handler for each
 * consumes symbols through GetSy, builds an object and hands it to FileObj, which passes ownership
 * to the container. Names travel through the shared fields IdentSchema, IdentName and IdentField,
 * which the next Obj_Ident call overwrites, so a handler copies what it needs first. The
 * container's CurrentSchema and CurrentFuncPath carry the effect of SET statements to later ones.
 * ParseObjText enters the same view and trigger readers with an existing object, which they fill
 * but do not file.
 */
#include "dbcDB2Parser.h"

#include <limits>

#include "dbcComp_Ctr.h"
#include "dbcComp_Gnr.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"
#include "dbcCustomObjs.h"

#include <memory>

// CHAR and CHARACTER share code 43, so the parser treats them as one word. Words missing here,
// such as DROP, VARCHAR or CASCADE, arrive as identifiers and are tested with IsIdent. Adding one
// of them to the table would stop those tests from matching, and DB2QuoteIdent would begin to
// quote it.
const std::vector<TParserWord> DB2ResWords = {
    {"ADD", 30}, {"AFTER", 31}, {"ALIAS", 32}, {"ALLOW", 33}, {"ALTER", 34}, {"AS", 35},
    {"AUTHORIZATION", 36}, {"BEFORE", 37}, {"BUFFERPOOL", 38}, {"BY", 39}, {"CACHE", 40}, {"CAPTURE", 41},
    {"CARDINALITY", 42}, {"CHAR", 43}, {"CHARACTER", 43}, {"CHECK", 44}, {"CLUSTER", 45}, {"CONNECT", 46},
    {"COMMIT", 47}, {"CONSTRAINT", 48}, {"CREATE", 49}, {"CURRENT", 50}, {"DATA", 51}, {"DATABASE", 52},
    {"DB2SQL", 53}, {"DEFAULT", 54}, {"DELETE", 55}, {"DISALLOW", 56}, {"DOUBLE", 57}, {"EACH", 58},
    {"FILE", 59}, {"FOR", 60}, {"FOREIGN", 61}, {"GENERATED", 62}, {"GRANT", 63}, {"GROUP", 64},
    {"GRAPHIC", 65}, {"IDENTITY", 66}, {"IN", 67}, {"INCREMENT", 68}, {"INDEX", 69}, {"INSERT", 70},
    {"KEY", 71}, {"LONG", 72}, {"MODE", 73}, {"NEW", 74}, {"NEW_TABLE", 75}, {"NO", 76},
    {"NOT", 77}, {"NULL", 78}, {"OF", 79}, {"OLD", 80}, {"OLD_TABLE", 81}, {"ON", 82},
    {"OPTIMIZATION", 83}, {"OPTION", 84}, {"PARTITION", 85}, {"PATH", 86}, {"PRIMARY", 87}, {"RECOVERY", 88},
    {"REFERENCES", 89}, {"REFERENCING", 90}, {"RESET", 91}, {"RESTRICT", 92}, {"ROW", 93}, {"SCHEMA", 94},
    {"SELECT", 95}, {"SET", 96}, {"START", 97}, {"SYSTEM", 98}, {"TABLE", 99}, {"TABLESPACE", 100},
    {"TO", 101}, {"TRIGGER", 102}, {"UNIQUE", 103}, {"UPDATE", 104}, {"USER", 105}, {"USING", 106},
    {"VIEW", 107}, {"WHEN", 108}, {"WITH", 109}, {"YEARS", 110}};

namespace {


// Plain A to Z only: an accented capital does not count, so DB2QuoteIdent puts quotes round a name
// that holds one.
bool IsUpperLetter(QChar c) { return c >= u'A' && c <= u'Z'; }

QString WithCrLf(const QString &S)
{
    // Existing CRLF pairs are first reduced to a single line feed. Replacing line feeds directly
    // would turn a pair into CR CR LF.
    QString s = S;
    s.replace(CRLF, QStringLiteral("\n"));
    s.replace(u'\n', CRLF);
    return s;
}

} // namespace

// Compares without regard to case, by a linear search through the table; a word that is not in it
// counts as an ordinary identifier.
int DB2SymbolByResWord(const QString &Word)
{
    const QString upper = Word.toUpper();
    for (const TParserWord &w : DB2ResWords)
        if (upper == QLatin1String(w.Word))
            return w.Code;
    return sy_Ident;
}

// Leaves a name bare only if it would survive unquoted: an upper-case letter first, then
// upper-case letters, digits or _ $ # @, and no reserved word. ORDERS stays as it is, while
// Orders, 1A, _A and TABLE get quotes. Lower case needs them because DB2 folds unquoted names to
// upper case.
QString DB2QuoteIdent(const QString &Name)
{
    if (Name.isEmpty())
        return Name;
    bool plain = IsUpperLetter(Name.at(0)) && DB2SymbolByResWord(Name) == sy_Ident;
    for (qsizetype i = 1; plain && i < Name.size(); ++i) {
        const QChar c = Name.at(i);
        plain = IsUpperLetter(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$' || c == u'#' || c == u'@';
    }
    if (plain)
        return Name;
    // A quote inside the name is doubled, so that the name cannot end the
    // quoted identifier early.
    return u'"' + QString(Name).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

// Breaks a long text at blanks into lines of fewer than 80 characters where the words allow it. A
// text shorter than 80 characters comes back untouched, its own line breaks included; in a longer
// one the CRLF breaks become blanks first, so the old layout does not mix with the new.
QString DB2FormatBody(const QString &S)
{
    if (S.size() < 80)
        return S;
    QString s = S;
    s.replace(CRLF, QStringLiteral(" "));
    QString out;
    // 1-based: the line start and the last blank a line may break at.
    qsizetype start = 1;
    // Zero means that no break point is known yet: start is at least 1, so the test start <
    // candidate fails until a blank has been recorded.
    qsizetype candidate = 0;
    for (qsizetype p = 1; p <= s.size(); ++p) {
        if (s.at(p - 1) != u' ')
            continue;
        // With start at 1, a blank at position 80 gives 79 and is still a possible break, leaving
        // a line of 79 characters. A blank at 81 gives 80 and forces a break at an earlier one.
        if (p - start < 80) {
            candidate = p;
        } else if (start < candidate) {
            // The blank at candidate is replaced by the line break and is on neither line. With
            // start 1 and candidate 75, characters 1 to 74 go out and the next line starts at 76.
            out += s.mid(start - 1, candidate - start) + CRLF;
            start = candidate + 1;
        } else {
            // No earlier blank is left on this line, so it runs to the present blank and exceeds
            // the width; a word is not cut in two. Setting candidate to p, one below the new
            // start, marks it as used up.
            out += s.mid(start - 1, p - start) + CRLF;
            start = p + 1;
            candidate = p;
        }
    }
    // The remainder after the last break goes out without a further length check. trimmed() then
    // takes off the final CRLF along with blanks at either end.
    out += s.mid(start - 1) + CRLF;
    return out.trimmed();
}

// --- TDB2Parser ------------------------------------------------------------------

TDB2Parser::TDB2Parser(TCustomObjs *aObjs) : TCustomSQLParser(aObjs)
{
    // While the base constructor runs, this class's BuildResWords cannot be reached, so the DB2
    // words have to be loaded from here.
    SetDatabaseType(dbDB2);
    BuildResWords();
}

TDB2Parser::~TDB2Parser() = default;

// Points into the container, which keeps ownership; null when the parser has no container, so
// callers must check.
TDB2ServerOptions *TDB2Parser::GetDB2ServerOptions() const
{
    return Objs ? &Objs->DB2ServerOptions : nullptr;
}

void TDB2Parser::BuildResWords()
{
    // The base class's words go in first and the DB2 words are added to them, from the same table
    // that DB2SymbolByResWord searches. Parsing and quoting therefore agree on what is a DB2
    // reserved word.
    TCustomSQLParser::BuildResWords();
    for (const TParserWord &w : DB2ResWords)
        ResWords().AddResWord(QLatin1String(w.Word), w.Code);
}

// Text in double quotes is a name in DB2, not a string, so it is turned into an identifier with
// its spelling kept. A column called "TABLE" thus reaches the parser as a name, while text in
// single quotes stays a string.
void TDB2Parser::DoAfterGetSy()
{
    TCustomSQLParser::DoAfterGetSy();
    if (Sy == sy_String && QuoteCh == u'"') {
        Sy = sy_Ident;
        IdentStr = StrValue;
    }
}

// m_current is set only while ParseObjText runs. A message then belongs to the view or trigger
// being read; otherwise it goes the way of the base class.
void TDB2Parser::ErrMsg(const QString &Msg)
{
    if (m_current)
        ObjErrMsg(m_current, Msg);
    else
        TCustomSQLParser::ErrMsg(Msg);
}

// Copies the symbol as it is spelled in the source. TxtPos - 1 is taken as the position just
// behind the symbol: one that starts at 10 with TxtPos at 16 is 5 characters long.
QString TDB2Parser::SymbolText() const
{
    return CopyTxt(SyStart, TxtPos - 1 - SyStart);
}

// Relies on the DB2 reserved words being numbered from dsy_ADD upwards; a word given a lower code
// would not be accepted as a column name in ParseTable.
bool TDB2Parser::HasWordText() const
{
    return Sy == sy_Ident || Sy >= dsy_ADD;
}

// Finds the word by its code and not in the source, so words that share a code cannot be told
// apart here; SymbolText gives the spelling actually used.
QString TDB2Parser::SymbolName() const
{
    return ResWordBySymbol(Sy);
}

// Moves the scanner to the next significant character without reading a symbol. Callers use this
// to look at Ch, or to note where an expression starts, before GetExpr takes the text.
void TDB2Parser::SkipBlanksAndComments()
{
    while (!AtEnd() && SkipText()) {
    }
}

QString TDB2Parser::IdentSchemaOrCurrent() const
{
    // A written schema wins over the one from SET CURRENT SCHEMA. The result may be empty: when
    // there is no container, or when the script has set no schema.
    if (!IdentSchema.isEmpty() || !Objs)
        return IdentSchema;
    return Objs->CurrentSchema;
}

// Takes ownership of Obj in either case. When there is no container or the container refuses the
// object, it is deleted here, so a caller must not touch Obj after the call unless the result was
// true.
bool TDB2Parser::FileObj(TDbObj *Obj)
{
    if (Objs && Objs->AddObj(Obj, false))
        return true;
    delete Obj;
    return false;
}

// Reads one part of a dotted name and moves past it. On any other symbol nothing is consumed and
// the part is empty: a point is accepted in silence, so that Obj_Ident can go on with the part
// behind it, and anything else is reported.
QString TDB2Parser::ReadNamePart()
{
    if (Sy == sy_Ident) {
        const QString part = IdentStr;
        GetSy();
        return part;
    }
    if (Sy == sy_Star) {
        GetSy();
        return QStringLiteral("*");
    }
    TestSy(sy_Point);
    return QString();
}

// Splits a dotted name into the shared Ident fields, clearing the old values first. S.T gives
// schema S and name T; T alone leaves the schema empty, and callers fill it through
// IdentSchemaOrCurrent.
void TDB2Parser::Obj_Ident(TDbObject Kind)
{
    IdentSchema.clear();
    IdentName.clear();
    IdentField.clear();
    IdentName = ReadNamePart();
    if (Sy == sy_Point) {
        GetSy();
        IdentSchema = IdentName;
        IdentName = ReadNamePart();
    }
    if (Kind != dboField)
        return;
    // For a field the last part is the column. S.T.F was read as schema S and name T and only
    // lacks F, whereas T.F was read as schema T and name F and has to move one place along. A lone
    // F ends with an empty name and schema.
    if (Sy == sy_Point) {
        GetSy();
        IdentField = ReadNamePart();
    } else {
        IdentField = IdentName;
        IdentName = IdentSchema;
        IdentSchema.clear();
    }
}

// --- statements ------------------------------------------------------------------

void TDB2Parser::ParseText()
{
    // Schema and path are state of one script; without the reset, unqualified names would take the
    // schema left by the script or stored text read before.
    if (Objs) {
        Objs->CurrentSchema.clear();
        Objs->CurrentFuncPath.clear();
    }
    GetSy();
    // A stop request is honoured between statements, not inside one. Each handler is expected to
    // leave Sy on the terminator, which is tested at the foot of the loop.
    while (Sy != sy_EOF && !TerminateRunning) {
        StmtStart = SyStart;
        switch (Sy) {
        case dsy_CREATE: StatementCreate(); break;
        case dsy_ALTER: StatementAlter(); break;
        case dsy_CONNECT: StatementConnect(); break;
        case dsy_SET: StatementSet(); break;
        case dsy_GRANT: StatementGrant(); break;
        case dsy_INSERT: SkipStatement({sy_EOF, sy_Term}); break;
        case dsy_COMMIT:
            GetSy();
            if (IsIdent(QStringLiteral("WORK")))
                GetSy();
            break;
        // An empty statement: nothing to read, the terminator is consumed below.
        case sy_Term: break;
        case sy_Ident:
            if (IsIdent(QStringLiteral("TERMINATE"))) {
                GetSy();
            } else if (IsIdent(QStringLiteral("CALL"))) {
                // A procedure call (the reorganisation after a column
                // change): run, not read.
                SkipStatement({sy_EOF, sy_Term});
            } else if (IsIdent(QStringLiteral("DROP"))) {
                StatementDrop();
            } else {
                ErrMsg(QStringLiteral("Unknown statement: ") + IdentStr);
                GetSy();
            }
            break;
        default:
            ErrMsg(QStringLiteral("Unknown statement: ") + SymbolName());
            GetSy();
            break;
        }
        TestAndGetSy(sy_Term);
    }
}

// DROP {INDEX | TABLE | VIEW} name: the object leaves the model; a drop
// of any other kind is read past.
void TDB2Parser::StatementDrop()
{
    GetSy();
    // Decided before GetSy moves on, since the kind is known only from the current symbol. DROP
    // itself is no reserved word, which is why ParseText finds it as an identifier.
    const TObjKindList kind = Sy == dsy_INDEX   ? okIndexes
                              : Sy == dsy_TABLE ? okTables
                              : Sy == dsy_VIEW  ? okViews
                                                : okNone;
    if (kind == okNone) {
        SkipStatement({sy_EOF, sy_Term});
        return;
    }
    GetSy();
    Obj_Ident(dboUnknown);
    // The object is looked for under both its qualified and its bare name: DROP TABLE S.T passes
    // "S.T" and "T".
    if (Objs)
        Objs->RemoveObj(kind, {IdentSchemaOrCurrent() + u'.' + IdentName, IdentName});
}

namespace {

// The kinds of object DB2 keeps that the parser does not read.
const TNotReadKind kDB2NotRead[] = {
    {"OR REPLACE", "", false},
    {"SEQUENCE", "sequence", true},
    {"PROCEDURE", "procedure", true},
    {"FUNCTION MAPPING", "function mapping", false},
    {"FUNCTION", "function", true},
    {"DISTINCT TYPE", "distinct type", true},
    {"TYPE", "type", true},
    {"MODULE", "module", true},
    {"VARIABLE", "variable", true},
    {"NICKNAME", "nickname", true},
    {"SYNONYM", "alias", true},
    {"PUBLIC ALIAS", "public alias", false},
    {"MASK", "mask", true},
    {"PERMISSION", "permission", true},
    {"ROLE", "role", false},
    {"SERVER", "server", false},
    {"WRAPPER", "wrapper", false},
    {"BUFFERPOOL", "bufferpool", false},
    {"EVENT MONITOR", "event monitor", false},
    {"SECURITY LABEL COMPONENT", "security label component", false},
    {"SECURITY LABEL", "security label", false},
    {"SECURITY POLICY", "security policy", false},
    {"TRUSTED CONTEXT", "trusted context", false},
    {"WORKLOAD", "workload", false},
};

} // namespace

// CREATE of a kind the parser does not read: the object is named in the
// container and its statement passed.
bool TDB2Parser::SkipNotRead()
{
    // The table lists longer phrases ahead of the shorter ones they begin with, such as FUNCTION
    // MAPPING before FUNCTION and SECURITY LABEL COMPONENT before SECURITY LABEL; keep that order
    // when adding a kind. The entry with an empty kind stands for the words OR REPLACE and names
    // no object.
    const TNotReadKind *kind = NotReadKindAt(kDB2NotRead);
    if (kind && !*kind->Kind) {
        // CREATE OR REPLACE: the kind follows.
        PassWords(*kind);
        kind = NotReadKindAt(kDB2NotRead);
        if (!kind || !*kind->Kind) {
            ErrMsg(QStringLiteral("Unknown CREATE-statement"));
            SkipStatement({sy_EOF, sy_Term});
            return true;
        }
    }
    // StatementCreate goes on to its own switch with the symbol after CREATE still current.
    if (!kind)
        return false;
    PassWords(*kind);
    if (Sy == sy_Ident || Sy == sy_String) {
        Obj_Ident(dboUnknown);
        // Kinds marked as owned live in a schema, so an unqualified sequence is listed under the
        // current one. A role or a server belongs to no schema and gets a prefix only if the
        // script wrote one.
        const QString schema = kind->Owned ? IdentSchemaOrCurrent() : IdentSchema;
        NotRead(QLatin1String(kind->Kind), schema.isEmpty() ? IdentName : schema + u'.' + IdentName);
    }
    if (Sy != sy_EOF && Sy != sy_Term)
        SkipStatement({sy_EOF, sy_Term});
    return true;
}

void TDB2Parser::StatementCreate()
{
    TestAndGetSy(dsy_CREATE);
    // Has to come before the switch: words like SEQUENCE or ROLE are plain identifiers there and
    // would end as an unknown CREATE statement. A true result means that the statement has been
    // dealt with.
    if (SkipNotRead())
        return;
    switch (Sy) {
    case dsy_TABLE: ParseTable(); break;
    case dsy_TRIGGER: ParseTrigger(nullptr); break;
    case dsy_ALIAS: ParseAlias(); break;
    case dsy_UNIQUE:
    case dsy_INDEX: ParseIndex(); break;
    case dsy_SCHEMA: ParseSchema(); break;
    case dsy_VIEW: ParseView(nullptr); break;
    case dsy_TABLESPACE:
    case dsy_SYSTEM:
    case dsy_USER: ParseTableSpace(); break;
    default:
        // REGULAR and LARGE are not in the reserved word table, so they cannot be cases of the
        // switch.
        if (IsIdent(QStringLiteral("REGULAR")) || IsIdent(QStringLiteral("LARGE"))) {
            ParseTableSpace();
        } else {
            ErrMsg(QStringLiteral("Unknown CREATE-statement"));
            GetSy();
        }
        break;
    }
}

// Reads the columns into the new table, while keys and checks become objects of their own that
// refer to it by name. Those are filed as they are met, before the table itself, which is filed
// last.
void TDB2Parser::ParseTable()
{
    TestAndGetSy(dsy_TABLE);
    Obj_Ident(dboUnknown);
    auto *table = new TTblData(Objs);
    table->ObjName = IdentName;
    table->Schema = IdentSchemaOrCurrent();
    TestAndGetSy(sy_LParent);
    while (HasWordText()) {
        // A key or check of the table among its columns.
        if (Sy == dsy_CONSTRAINT || Sy == dsy_PRIMARY || Sy == dsy_FOREIGN || Sy == dsy_UNIQUE || Sy == dsy_CHECK) {
            // Name and schema are copied from the table because the constraint holds no pointer to
            // it. ParseConstraint and ParseCtr file the constraint, so ctr must not be used after
            // either call.
            auto *ctr = new TCtrData(Objs);
            ctr->SetTblName(table->ObjName);
            ctr->Schema = table->Schema;
            if (Sy == dsy_CONSTRAINT)
                ParseConstraint(ctr);
            else
                ParseCtr(ctr);
            if (Sy != sy_Comma)
                break;
            GetSy();
            continue;
        }
        if (Sy != sy_Ident) {
            // A reserved word where a column name stands is that name.
            IdentStr = SymbolText().toUpper();
            Sy = sy_Ident;
        }
        ParseField(table);
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    TestAndGetSy(sy_RParent);
    if (Sy == dsy_IN) {
        GetAndTestSy(sy_Ident);
        table->TableSpaceName = IdentStr;
        GetSy();
    }
    // NOT LOGGED INITIALLY and DATA CAPTURE CHANGES may come in either order; they are read past
    // and leave no trace in the table.
    for (;;) {
        if (Sy == dsy_NOT) {
            GetSy();
            TestIdent(QStringLiteral("LOGGED"));
            GetSy();
            TestIdent(QStringLiteral("INITIALLY"));
            GetSy();
        } else if (Sy == dsy_DATA) {
            GetAndTestSy(dsy_CAPTURE);
            GetSy();
            TestIdent(QStringLiteral("CHANGES"));
            GetSy();
        } else {
            break;
        }
    }
    FileObj(table);
}

// Reads one column definition. The column joins Parent only if that is a table; with a null
// Parent, as when ALTER TABLE names a table the model does not hold, it is parsed all the same and
// then freed, which keeps the parser in step with the script.
void TDB2Parser::ParseField(TDbObj *Parent)
{
    auto field = std::make_unique<TFldData>(Objs);
    if (Parent) {
        field->Owner = Parent;
        field->TableName = Parent->ObjName;
    }
    TestSy(sy_Ident);
    field->ObjName = IdentStr;
    GetSy();
    ParseDataType(field.get());
    if (auto *table = dynamic_cast<TTblData *>(Parent))
        table->Fields.Add(std::move(field));
}

void TDB2Parser::ParseDataType(TFldData *Fld)
{
    // Records what a bracket after the type name means: one length, or precision with an optional
    // scale.
    enum { sizeNone, sizeLength, sizePrecision } size = sizeNone;
    // LONG alone: read already, and the word after it is no part of the type.
    bool consumed = false;
    // Empty for a reserved word, so those type names (CHAR, DOUBLE, LONG, GRAPHIC) are recognised
    // by their symbol instead.
    const QString word = Sy == sy_Ident ? IdentStr : QString();
    if (word == u"DATE") {
        Fld->FieldType = iftDate;
    } else if (word == u"TIME") {
        Fld->FieldType = iftTime;
    } else if (word == u"TIMESTAMP") {
        Fld->FieldType = iftTimeStamp;
    } else if (word == u"BLOB") {
        Fld->FieldType = iftBlob;
        size = sizeLength;
    } else if (word == u"CLOB") {
        Fld->FieldType = iftClob;
        size = sizeLength;
    } else if (word == u"DBCLOB") {
        Fld->FieldType = iftDbClob;
        size = sizeLength;
    } else if (word == u"REAL") {
        Fld->FieldType = iftReal;
    } else if (Sy == dsy_DOUBLE) {
        Fld->FieldType = iftDouble;
    } else if (Sy == dsy_CHAR) {
        Fld->FieldType = iftChar;
        size = sizeLength;
    } else if (word == u"VARCHAR") {
        Fld->FieldType = iftVarchar;
        size = sizeLength;
    } else if (Sy == dsy_LONG) {
        // LONG needs the next symbol to decide between LONG VARCHAR and LONG alone. In the second
        // case that symbol already belongs to what follows, and the common GetSy below must be
        // left out.
        GetSy();
        if (IsIdent(QStringLiteral("VARCHAR"))) {
            Fld->FieldType = iftLongVarchar;
            size = sizeLength;
        } else {
            Fld->FieldType = iftLong;
            consumed = true;
        }
    } else if (Sy == dsy_GRAPHIC) {
        Fld->FieldType = iftGraphic;
    } else if (word == u"VARGRAPHIC") {
        Fld->FieldType = iftVarGraphic;
    } else if (word == u"SMALLINT") {
        Fld->FieldType = iftSmallInt;
    } else if (word == u"INTEGER" || word == u"INT") {
        // INTEGER is DB2's four-byte integer: read as BIGINT it would be
        // written back eight bytes wide.
        Fld->FieldType = iftInteger;
    } else if (word == u"BIGINT") {
        Fld->FieldType = iftBigInt;
    } else if (word == u"DECIMAL") {
        Fld->FieldType = iftDecimal;
        size = sizePrecision;
    } else if (word == u"NUMERIC") {
        Fld->FieldType = iftNumeric;
        size = sizePrecision;
    } else {
        ErrMsg(QStringLiteral("Unknown DataType: ") + SymbolName());
    }
    if (!consumed)
        GetSy();
    if (size != sizeNone && Sy == sy_LParent) {
        GetAndTestSy(sy_Integer);
        if (size == sizeLength) {
            // A large object's size may be given in K, M or G.
            qint64 length = IntValue;
            GetSy();
            if (Sy == sy_Ident && (IdentStr == u"K" || IdentStr == u"M" || IdentStr == u"G")) {
                // The product is formed in 64 bits, as length is a qint64: 10K gives 10240, and 2G
                // gives 2147483648, which an int could not hold.
                length *= IdentStr == u"K" ? 1024 : IdentStr == u"M" ? 1024 * 1024 : 1024 * 1024 * 1024;
                GetSy();
            }
            // Length is an int, so larger sizes are capped: 2G is stored as 2147483647.
            Fld->Length = int(qMin<qint64>(length, std::numeric_limits<int>::max()));
        } else {
            Fld->Precision = int(IntValue);
            GetSy();
            // DECIMAL(10,2) sets precision 10 and scale 2; DECIMAL(10) leaves Scale as it was.
            if (Sy == sy_Comma) {
                GetAndTestSy(sy_Integer);
                Fld->Scale = int(IntValue);
                GetSy();
            }
        }
        TestAndGetSy(sy_RParent);
    }
    if (Sy == dsy_FOR) {
        GetSy();
        TestIdent(QStringLiteral("BIT"));
        GetAndTestSy(dsy_DATA);
        GetSy();
        Fld->ForBitData = true;
    }
    // The column options may come in any order, and a later one overrides an earlier one of the
    // same kind. The loop ends at the first symbol that is no option, usually the comma or bracket
    // that closes the column.
    for (;;) {
        if (Sy == dsy_NULL) {
            Fld->Nullable = true;
            GetSy();
        } else if (Sy == dsy_NOT) {
            // NOT negates whichever of three options follows. Logged and Compact are set to 0 or 1
            // only where the clause is written, so a column without it keeps its initial value.
            GetSy();
            if (IsIdent(QStringLiteral("LOGGED")))
                Fld->Logged = 0;
            else if (IsIdent(QStringLiteral("COMPACT")))
                Fld->Compact = 0;
            else if (Sy == dsy_NULL)
                Fld->Nullable = false;
            else
                ErrMsg(QStringLiteral("Unknown symbol: ") + SymbolName());
            GetSy();
        } else if (IsIdent(QStringLiteral("LOGGED"))) {
            Fld->Logged = 1;
            GetSy();
        } else if (IsIdent(QStringLiteral("COMPACT"))) {
            Fld->Compact = 1;
            GetSy();
        } else if (Sy == dsy_GENERATED) {
            GetSy();
            if (Sy == dsy_BY) {
                GetAndTestSy(dsy_DEFAULT);
                GetSy();
                Fld->GeneratedKind = u'D';
            } else {
                TestIdent(QStringLiteral("ALWAYS"));
                GetSy();
                Fld->GeneratedKind = u'A';
            }
            // AS is tested but not passed: the next character must still be unread, so that an
            // opening bracket can be seen in Ch and GetExpr can take the expression as source
            // text. Without a bracket the clause must go on with IDENTITY.
            TestSy(dsy_AS);
            SkipBlanksAndComments();
            if (Ch == u'(' && !AtEnd()) {
                Fld->GeneratedExpr = GetExpr();
                GetSy();
                continue;
            }
            GetAndTestSy(dsy_IDENTITY);
            Fld->Identity = true;
            // The identity's start, step and cache are kept in a generator named after the column
            // and held by the column itself; it is not filed as an object of the container.
            auto generator = std::make_shared<TGnrData>(Objs);
            generator->ObjName = Fld->ObjName;
            Fld->IdentityGenerator = generator;
            GetSy();
            // The sequence options may be left out: AS IDENTITY alone takes
            // the server's.
            if (Sy != sy_LParent)
                continue;
            GetSy();
            // START WITH, INCREMENT BY and CACHE are accepted in any order and number, until a
            // symbol that is none of them.
            for (;;) {
                if (Sy == dsy_START) {
                    GetAndTestSy(dsy_WITH);
                    GetSy();
                    generator->StartValue = GetIntConst();
                    GetSy();
                } else if (Sy == dsy_INCREMENT) {
                    GetAndTestSy(dsy_BY);
                    GetSy();
                    generator->IncrementBy = GetIntConst();
                    GetSy();
                } else if (Sy == dsy_CACHE) {
                    GetSy();
                    generator->SetCache(GetIntConst());
                    GetSy();
                } else {
                    break;
                }
                // The options may be separated by commas or by blanks.
                if (Sy == sy_Comma)
                    GetSy();
            }
            TestAndGetSy(sy_RParent);
        } else if (Sy == dsy_WITH || Sy == dsy_DEFAULT) {
            ReadDefault(Fld);
        } else {
            break;
        }
    }
}

// At WITH DEFAULT, or DEFAULT alone: the default value into Fld.
void TDB2Parser::ReadDefault(TFldData *Fld)
{
    if (Sy == dsy_WITH)
        GetAndTestSy(dsy_DEFAULT);
    GetSy();
    // The value is kept as source text, not evaluated. The start is noted before a sign is passed,
    // so that -1 keeps its minus.
    const int start = SyStart;
    if (Sy == sy_Minus || Sy == sy_Plus)
        GetSy();
    if (Sy == sy_Ident) {
        Obj_Ident(dboUnknown);
        // The argument list, read whole.
        if (Sy == sy_LParent)
            SkipParenthesized(false);
    } else if (Sy == sy_Float || Sy == sy_String || Sy == sy_Integer || Sy == dsy_NULL) {
        GetSy();
    } else if (Sy == dsy_CURRENT) {
        // A special register is two symbols, as in CURRENT DATE, and both belong to the value.
        GetSy();
        GetSy();
    }
    Fld->DefaultValue = CopyTxtFrom(start);
    // DEFAULT without a value leaves the text empty; for a timestamp the current time is then
    // written out. This needs FieldType to be set already, which ParseDataType does before it
    // reads the options.
    if (Fld->DefaultValue.isEmpty() && Fld->FieldType == iftTimeStamp)
        Fld->DefaultValue = QStringLiteral("CURRENT TIMESTAMP");
}

void TDB2Parser::ParseConstraint(TCtrData *Ctr)
{
    TestAndGetSy(dsy_CONSTRAINT);
    // Only the name is taken; a schema written before it is passed over, since the caller has
    // already set Ctr->Schema.
    Obj_Ident(dboUnknown);
    Ctr->ObjName = IdentName;
    ParseCtr(Ctr);
}

// Reads the constraint from its kind onwards and files it at the end, so it takes ownership of
// Ctr. The caller must have set the table name and the schema.
void TDB2Parser::ParseCtr(TCtrData *Ctr)
{
    switch (Sy) {
    case dsy_PRIMARY:
        Ctr->SetCtType(ctPKey);
        GetAndTestSy(dsy_KEY);
        GetSy();
        Ctr->Fields = IndexFieldNames();
        break;
    case dsy_FOREIGN:
        Ctr->SetCtType(ctFKey);
        GetAndTestSy(dsy_KEY);
        GetSy();
        Ctr->Fields = IndexFieldNames();
        TestAndGetSy(dsy_REFERENCES);
        Obj_Ident(dboUnknown);
        Ctr->SetRefTblName(IdentName);
        // The schema too: a key of another schema's table must not be
        // written as one of the current schema's.
        Ctr->SetRefSchema(IdentSchemaOrCurrent());
        Ctr->RefFlds = IndexFieldNames();
        // ON UPDATE and ON DELETE may come in either order, or not at all; an action that is not
        // written keeps the constraint's initial value.
        while (Sy == dsy_ON) {
            GetSy();
            if (Sy != dsy_UPDATE && Sy != dsy_DELETE) {
                ErrMsg(QStringLiteral("Must be: UPDATE / DELETE"));
                GetSy();
                continue;
            }
            // Bound before GetSy moves on, because the choice depends on the current symbol; the
            // branches below then serve both clauses.
            TUDAction &action = Sy == dsy_UPDATE ? Ctr->OnUpdate : Ctr->OnDelete;
            GetSy();
            if (IsIdent(QStringLiteral("CASCADE"))) {
                action = udaCascade;
                GetSy();
            } else if (Sy == dsy_RESTRICT) {
                action = udaRestrict;
                GetSy();
            } else if (Sy == dsy_NO) {
                GetSy();
                TestIdent(QStringLiteral("ACTION"));
                GetSy();
                action = udaNoAction;
            } else if (Sy == dsy_SET) {
                GetSy();
                if (Sy == dsy_NULL) {
                    action = udaNull;
                    GetSy();
                } else if (Sy == dsy_DEFAULT) {
                    action = udaDefault;
                    GetSy();
                } else {
                    action = udaNoAction;
                }
            } else {
                ErrMsg(QStringLiteral("Unknown action for FK"));
                action = udaNoAction;
            }
        }
        break;
    case dsy_UNIQUE:
        Ctr->SetCtType(ctUnique);
        GetSy();
        Ctr->Fields = IndexFieldNames();
        break;
    case dsy_CHECK:
        Ctr->SetCtType(ctCheck);
        // GetExpr is called while CHECK is still the current symbol, just as at INCLUDE and USING
        // elsewhere. A GetSy before it would consume the opening bracket as a symbol.
        Ctr->Body = GetExpr();
        GetSy();
        break;
    default:
        ErrMsg(QStringLiteral("Unknown CONSTRAINT ") + SymbolName());
        GetSy();
        break;
    }
    // ENFORCED and QUERY OPTIMIZATION settings are read past and not kept, so they play no part in
    // the constraint's data.
    if (IsIdent(QStringLiteral("ENFORCED"))) {
        GetSy();
    } else if (Sy == dsy_NOT) {
        GetSy();
        TestIdent(QStringLiteral("ENFORCED"));
        GetSy();
    }
    if (IsIdent(QStringLiteral("ENABLE")) || IsIdent(QStringLiteral("DISABLE"))) {
        GetSy();
        TestIdent(QStringLiteral("QUERY"));
        GetAndTestSy(dsy_OPTIMIZATION);
        GetSy();
    }
    // Must come before FileObj, which may delete the constraint.
    Ctr->CheckSysName();
    FileObj(Ctr);
}

// Reads a column list for indexes, keys, views and the UPDATE OF clause of triggers. The brackets
// are optional because UPDATE OF A, B has none. With a null List the names are read and dropped,
// which lets a caller pass a list it does not want.
void TDB2Parser::IndexFields(TFldList *List, TDbObj *Owner)
{
    const bool parens = Sy == sy_LParent;
    if (parens)
        GetSy();
    for (;;) {
        TestSy(sy_Ident);
        auto field = std::make_unique<TFldData>(Objs);
        field->ObjName = IdentStr;
        GetSy();
        // ASC is stored as 1 and DESC as 2; without either word SortOrder keeps its initial value.
        if (IsIdent(QStringLiteral("ASC"))) {
            field->SortOrder = 1;
            GetSy();
        } else if (IsIdent(QStringLiteral("DESC"))) {
            field->SortOrder = 2;
            GetSy();
        }
        if (List) {
            field->Owner = Owner;
            if (Owner)
                field->TableName = Owner->ObjName;
            List->Add(std::move(field));
        }
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    if (parens)
        TestAndGetSy(sy_RParent);
}

QStringList TDB2Parser::IndexFieldNames()
{
    // The list lives only for this call: names are copied out in their written order and any sort
    // order is lost.
    TFldList list;
    IndexFields(&list);
    QStringList names;
    for (const auto &f : list)
        names << f->ObjName;
    return names;
}

void TDB2Parser::StatementAlter()
{
    TestAndGetSy(dsy_ALTER);
    if (Sy == dsy_TABLE) {
        ParseAlterTable();
    } else if (Sy == dsy_TABLESPACE) {
        StatementAlterTableSpace();
    } else {
        ErrMsg(QStringLiteral("Unknown ALTER-statement"));
        GetSy();
    }
}

// Checks the syntax only; table spaces leave nothing in the model.
void TDB2Parser::StatementAlterTableSpace()
{
    TestAndGetSy(dsy_TABLESPACE);
    TestSy(sy_Ident);
    GetSy();
    TableSpaceParams();
}

void TDB2Parser::ParseAlterTable()
{
    TestAndGetSy(dsy_TABLE);
    Obj_Ident(dboUnknown);
    // Copies are needed because reading a constraint calls Obj_Ident again and overwrites the
    // shared fields.
    const QString schema = IdentSchema;
    const QString name = IdentName;
    TTblData *table = nullptr;
    if (Objs)
        table = dynamic_cast<TTblData *>(
            Objs->Tables().Find(schema.isEmpty() ? name : schema + u'.' + name));
    // Makes a constraint tied to the table by name, so one can be added even when the table was
    // not found. Each call's result goes straight to a reader that files it and takes ownership.
    const auto newCtr = [&] {
        auto *ctr = new TCtrData(Objs);
        ctr->SetTblName(name);
        ctr->Schema = schema.isEmpty() && Objs ? Objs->CurrentSchema : schema;
        return ctr;
    };
    // Several changes may follow one another in one statement.
    bool first = true;
    for (;;) {
        if (IsIdent(QStringLiteral("APPEND"))) {
            // Passes APPEND and the word behind it, without keeping the setting.
            GetSy();
            GetSy();
        } else if (IsIdent(QStringLiteral("VOLATILE"))) {
            GetAndTestSy(dsy_CARDINALITY);
            GetSy();
            if (table)
                table->Volatile = true;
        } else if (Sy == dsy_ADD) {
            GetSy();
            if (Sy == dsy_CONSTRAINT) {
                ParseConstraint(newCtr());
            } else if (Sy == dsy_PRIMARY || Sy == dsy_FOREIGN || Sy == dsy_UNIQUE || Sy == dsy_CHECK) {
                ParseCtr(newCtr());
            } else if (Sy == sy_Ident) {
                // ADD [COLUMN] column
                if (IsIdent(QStringLiteral("COLUMN")))
                    GetSy();
                ParseField(table);
            } else {
                ErrMsg(QStringLiteral("Unknown ALTER TABLE statement"));
                GetSy();
            }
        } else if (Sy == dsy_ALTER) {
            GetSy();
            ParseAlterColumn(table);
        } else if (IsIdent(QStringLiteral("DROP"))) {
            GetSy();
            ParseDropColumn(table);
        } else {
            // Only a statement without a single known change is reported here. After at least one
            // change the unknown symbol ends the loop and is left for ParseText, which expects the
            // terminator.
            if (first) {
                ErrMsg(QStringLiteral("Unknown ALTER TABLE statement"));
                GetSy();
            }
            break;
        }
        first = false;
    }
}

// ALTER [COLUMN] name and one change of it: SET DATA TYPE type,
// SET [WITH] DEFAULT value, DROP DEFAULT, SET NOT NULL, DROP NOT NULL.
// The column of the table in the model takes the change.
void TDB2Parser::ParseAlterColumn(TTblData *Table)
{
    if (IsIdent(QStringLiteral("COLUMN")))
        GetSy();
    TestSy(sy_Ident);
    // Looked up before GetSy, while IdentStr still holds the column's name.
    TFldData *column = Table ? Table->Fields.Find(IdentStr) : nullptr;
    GetSy();
    // Takes the change when the table or the column is not in the model. The branches below can
    // then write through fld without a null check, and the statement is still read to its end.
    TFldData scratch(Objs);
    TFldData *fld = column ? column : &scratch;
    if (Sy == dsy_SET) {
        GetSy();
        if (Sy == dsy_DATA) {
            GetSy();
            TestIdent(QStringLiteral("TYPE"));
            GetSy();
            // ParseDataType also reads options such as NOT NULL and DEFAULT, so it works on a
            // temporary column, and AssignDataType carries the type over to the real one.
            TFldData type(Objs);
            ParseDataType(&type);
            fld->AssignDataType(type);
        } else if (Sy == dsy_WITH || Sy == dsy_DEFAULT) {
            ReadDefault(fld);
        } else if (Sy == dsy_NOT) {
            GetAndTestSy(dsy_NULL);
            GetSy();
            fld->Nullable = false;
        } else {
            ErrMsg(QStringLiteral("Unknown ALTER COLUMN statement"));
            GetSy();
        }
    } else if (IsIdent(QStringLiteral("DROP"))) {
        GetSy();
        if (Sy == dsy_DEFAULT) {
            GetSy();
            fld->DefaultValue.clear();
        } else if (Sy == dsy_NOT) {
            GetAndTestSy(dsy_NULL);
            GetSy();
            fld->Nullable = true;
        } else {
            ErrMsg(QStringLiteral("Unknown ALTER COLUMN statement"));
            GetSy();
        }
    } else {
        ErrMsg(QStringLiteral("Unknown ALTER COLUMN statement"));
        GetSy();
    }
}

// DROP [COLUMN] name [CASCADE | RESTRICT]: the column leaves the table in
// the model; DROP PRIMARY KEY, and DROP {CONSTRAINT | FOREIGN KEY | UNIQUE
// | CHECK} name, the constraint.
void TDB2Parser::ParseDropColumn(TTblData *Table)
{
    if (Sy == dsy_PRIMARY || Sy == dsy_FOREIGN || Sy == dsy_UNIQUE || Sy == dsy_CHECK || Sy == dsy_CONSTRAINT) {
        // Remembered now, as the symbol changes below: a primary key is dropped without a name,
        // the other kinds need one.
        const bool primary = Sy == dsy_PRIMARY;
        if (Sy == dsy_PRIMARY || Sy == dsy_FOREIGN)
            GetAndTestSy(dsy_KEY);
        GetSy();
        QString name;
        if (!primary) {
            name = IdentStr;
            TestAndGetSy(sy_Ident);
        }
        if (Objs && Table) {
            TObjList &list = Objs->List(okConstraints);
            // Runs from the end because Remove shifts the later entries down; counting upwards
            // would skip the one after each removal. A primary key is matched by its type, any
            // other constraint by its own or its system name.
            for (int i = list.Count() - 1; i >= 0; --i) {
                auto c = dynamic_cast<TCtrData *>(list.Object(i));
                if (!c || c->TblName != Table->ObjName ||
                    (primary ? c->CtType != ctPKey : c->ObjName != name && c->SysName != name))
                    continue;
                // The order matters: dependencies and the list entry go while the object still
                // exists, and it is freed last.
                Objs->RemoveDepend(c);
                list.Remove(i);
                delete c;
            }
        }
        return;
    }
    if (IsIdent(QStringLiteral("COLUMN")))
        GetSy();
    TestSy(sy_Ident);
    if (Table) {
        // A column that is not in the table gives a negative index and is passed over without a
        // message.
        const int at = Table->Fields.IndexOf(IdentStr);
        if (at >= 0)
            Table->Fields.RemoveAt(at);
    }
    GetSy();
    if (IsIdent(QStringLiteral("CASCADE")) || Sy == dsy_RESTRICT)
        GetSy();
}

void TDB2Parser::ParseIndex()
{
    auto *index = new TIdxData(Objs);
    if (Sy == dsy_UNIQUE) {
        index->Unique = true;
        GetSy();
    }
    TestAndGetSy(dsy_INDEX);
    Obj_Ident(dboUnknown);
    index->ObjName = IdentName;
    index->Schema = IdentSchemaOrCurrent();
    TestAndGetSy(dsy_ON);
    Obj_Ident(dboUnknown);
    index->TblName = IdentName;
    IndexFields(&index->Flds, index);
    // The index options may come in any order. Only ALLOW or DISALLOW REVERSE SCANS reaches the
    // index; the others are read so that the parser arrives at the terminator.
    for (;;) {
        if (IsIdent(QStringLiteral("SPECIFICATION"))) {
            GetSy();
            TestIdent(QStringLiteral("ONLY"));
            GetSy();
        } else if (IsIdent(QStringLiteral("INCLUDE"))) {
            GetExpr();
            GetSy();
        } else if (Sy == dsy_CLUSTER) {
            GetSy();
        } else if (IsIdent(QStringLiteral("PCTFREE")) || IsIdent(QStringLiteral("MINPCTUSED"))) {
            GetAndTestSy(sy_Integer);
            GetSy();
        } else if (IsIdent(QStringLiteral("LEVEL2"))) {
            GetSy();
            TestIdent(QStringLiteral("PCTFREE"));
            GetAndTestSy(sy_Integer);
            GetSy();
        } else if (Sy == dsy_ALLOW || Sy == dsy_DISALLOW) {
            // Read before GetSy, while the symbol still tells ALLOW from DISALLOW.
            index->AllowReverseScans = Sy == dsy_ALLOW;
            GetSy();
            TestIdent(QStringLiteral("REVERSE"));
            GetSy();
            TestIdent(QStringLiteral("SCANS"));
            GetSy();
        } else if (IsIdent(QStringLiteral("PAGE"))) {
            GetSy();
            TestIdent(QStringLiteral("SPLIT"));
            // The first GetSy passes SPLIT, the second the word that names the way of splitting.
            GetSy();
            GetSy();
        } else if (IsIdent(QStringLiteral("COLLECT"))) {
            GetSy();
            if (IsIdent(QStringLiteral("SAMPLED")))
                GetSy();
            if (IsIdent(QStringLiteral("DETAILED")))
                GetSy();
            TestIdent(QStringLiteral("STATISTICS"));
            GetSy();
        } else {
            break;
        }
    }
    FileObj(index);
}

// With a null Viw it creates a view from the script and files it. Given a view, it fills that one
// in place and leaves ownership with the caller.
void TDB2Parser::ParseView(TViwData *Viw)
{
    TViwData *view = Viw ? Viw : new TViwData(Objs);
    TestAndGetSy(dsy_VIEW);
    Obj_Ident(dboUnknown);
    view->ObjName = IdentName;
    view->Schema = IdentSchemaOrCurrent();
    // A view read back from the catalogue keeps the function path it was
    // created under; a script's view takes the path of its SET CURRENT PATH.
    if (!Viw && Objs)
        view->FuncPath = Objs->CurrentFuncPath;
    // For an existing view the column list is read but not stored; adding the names to Flds again
    // could double those it already has.
    if (Sy == sy_LParent)
        IndexFields(Viw ? nullptr : &view->Flds, view);
    TestAndGetSy(dsy_AS);
    // The position of the first symbol after AS, so the body holds the query without the CREATE
    // VIEW head. It runs up to the terminator and is then wrapped by DB2FormatBody.
    const int start = SyStart;
    SkipStatement({sy_EOF, sy_Term});
    view->Body = DB2FormatBody(CopyTxtFrom(start));
    if (!Viw)
        FileObj(view);
}

// Works on a new trigger or a given one, like ParseView. The clauses are read in a fixed order:
// time, event, table, aliases, granularity, mode, condition, body.
void TDB2Parser::ParseTrigger(TTrgData *Trg)
{
    TTrgData *trigger = Trg ? Trg : new TTrgData(Objs);
    TestAndGetSy(dsy_TRIGGER);
    Obj_Ident(dboUnknown);
    trigger->ObjName = IdentName;
    trigger->Schema = IdentSchemaOrCurrent();
    if (Sy == dsy_NO) {
        GetSy();
        TestIdent(QStringLiteral("CASCADE"));
        GetAndTestSy(dsy_BEFORE);
        trigger->TrgTime = baBefore;
        GetSy();
    } else if (Sy == dsy_AFTER) {
        trigger->TrgTime = baAfter;
        GetSy();
    } else {
        ErrMsg(QStringLiteral("Must be: NO CASCADE DBEFORE / AFTER"));
        GetSy();
    }
    if (Sy == dsy_INSERT)
        trigger->TrgEvents.include(iudInsert);
    else if (Sy == dsy_UPDATE)
        trigger->TrgEvents.include(iudUpdate);
    else if (Sy == dsy_DELETE)
        trigger->TrgEvents.include(iudDelete);
    else
        ErrMsg(QStringLiteral("Must be: INSERT/ UPDATE / DELETE"));
    GetSy();
    // Only an UPDATE OF clause gives column names; without it UpdCols is not touched.
    if (Sy == dsy_OF) {
        GetSy();
        trigger->UpdCols = IndexFieldNames();
    }
    TestAndGetSy(dsy_ON);
    Obj_Ident(dboUnknown);
    trigger->SetOwnName(IdentName);
    if (Sy == dsy_REFERENCING) {
        GetSy();
        while (Sy == dsy_OLD || Sy == dsy_NEW || Sy == dsy_OLD_TABLE || Sy == dsy_NEW_TABLE) {
            // The reference is chosen before GetSy moves on, so that the name behind AS lands in
            // the alias its keyword stands for. The four keywords may come in any order.
            QString &alias = Sy == dsy_OLD       ? trigger->OldAlias
                             : Sy == dsy_NEW     ? trigger->NewAlias
                             : Sy == dsy_OLD_TABLE ? trigger->OldTableAlias
                                                   : trigger->NewTableAlias;
            GetSy();
            TestAndGetSy(dsy_AS);
            alias = IdentStr;
            GetSy();
        }
    }
    TestAndGetSy(dsy_FOR);
    TestAndGetSy(dsy_EACH);
    if (Sy == dsy_ROW)
        trigger->ForEachRow = true;
    else if (IsIdent(QStringLiteral("STATEMENT")))
        trigger->ForEachStatement = true;
    GetSy();
    TestSy(dsy_MODE);
    GetAndTestSy(dsy_DB2SQL);
    // Kept in upper case, so db2sql and DB2SQL in two scripts give the same value.
    trigger->Db2Mode = SymbolText().toUpper();
    GetSy();
    if (Sy == dsy_WHEN) {
        // The condition is copied from the source with its brackets. Skipping blanks first puts Ch
        // on its first character, whose position is TxtPos - 1; GetExpr is called just to move
        // past it, and its result is not used.
        SkipBlanksAndComments();
        const int start = TxtPos - 1;
        GetExpr();
        GetSy();
        trigger->WhenCond = WithCrLf(CopyTxtFrom(start));
    }
    const int start = SyStart;
    SkipStatement({sy_EOF, sy_Term});
    // Unlike a view's query, the trigger body keeps its own lines; just the line ends are made
    // uniform.
    trigger->Body = WithCrLf(CopyTxtFrom(start));
    if (!Trg)
        FileObj(trigger);
}

// Reads the whole clause sequence without storing anything, so that a script with table spaces can
// be followed to its next statement.
void TDB2Parser::ParseTableSpace()
{
    if (IsIdent(QStringLiteral("REGULAR")) || IsIdent(QStringLiteral("LARGE"))) {
        GetSy();
    } else if (Sy == dsy_SYSTEM || Sy == dsy_USER) {
        GetSy();
        TestIdent(QStringLiteral("TEMPORARY"));
        GetSy();
    }
    TestAndGetSy(dsy_TABLESPACE);
    TestSy(sy_Ident);
    GetSy();
    if (Sy == dsy_IN) {
        GetSy();
        if (Sy == dsy_DATABASE) {
            GetAndTestSy(dsy_PARTITION);
            GetAndTestSy(dsy_GROUP);
            GetSy();
        }
        TestSy(sy_Ident);
        GetSy();
    }
    if (IsIdent(QStringLiteral("PAGESIZE"))) {
        GetAndTestSy(sy_Integer);
        GetSy();
        // The K may stand apart from the number, as in PAGESIZE 4 K, and is then an identifier of
        // its own.
        if (IsIdent(QStringLiteral("K")))
            GetSy();
    }
    if (IsIdent(QStringLiteral("MANAGED"))) {
        GetAndTestSy(dsy_BY);
        GetSy();
        if (IsIdent(QStringLiteral("AUTOMATIC"))) {
            GetSy();
            TestIdent(QStringLiteral("STORAGE"));
            GetSy();
        } else if (Sy == dsy_SYSTEM || Sy == dsy_DATABASE) {
            GetSy();
        }
    }
    if (Sy == dsy_USING) {
        GetExpr();
        GetSy();
    }
    TableSpaceParams();
}

void TDB2Parser::TableSpaceParams()
{
    // Passes a size unit if there is one, so that both EXTENTSIZE 32 and EXTENTSIZE 32 K are read.
    const auto unit = [this] {
        if (IsIdent(QStringLiteral("K")) || IsIdent(QStringLiteral("M")) || IsIdent(QStringLiteral("G")))
            GetSy();
    };
    for (;;) {
        if (IsIdent(QStringLiteral("EXTENTSIZE")) || IsIdent(QStringLiteral("PREFETCHSIZE"))) {
            GetSy();
            GetSy();
            unit();
        } else if (Sy == dsy_BUFFERPOOL || IsIdent(QStringLiteral("OVERHEAD")) ||
                   IsIdent(QStringLiteral("TRANSFERRATE"))) {
            GetSy();
            GetSy();
        } else if (Sy == dsy_NO || Sy == dsy_FILE) {
            // NO is optional: FILE SYSTEM CACHING and NO FILE SYSTEM CACHING go through the same
            // steps.
            if (Sy == dsy_NO)
                GetAndTestSy(dsy_FILE);
            GetAndTestSy(dsy_SYSTEM);
            GetSy();
            TestIdent(QStringLiteral("CACHING"));
            GetSy();
        } else if (IsIdent(QStringLiteral("DROPPED"))) {
            GetAndTestSy(dsy_TABLE);
            GetAndTestSy(dsy_RECOVERY);
            GetSy();
            GetSy();
        } else {
            break;
        }
    }
}

void TDB2Parser::ParseAlias()
{
    TestAndGetSy(dsy_ALIAS);
    Obj_Ident(dboUnknown);
    // An alias is not kept in the model: it is named.
    if (!IdentName.isEmpty())
        NotRead(QStringLiteral("alias"), IdentSchemaOrCurrent().isEmpty() ? IdentName
                                                                           : IdentSchemaOrCurrent() + u'.' + IdentName);
    // The alias had to be named before this point, as reading its target overwrites IdentName. The
    // target itself is not kept.
    TestAndGetSy(dsy_FOR);
    Obj_Ident(dboUnknown);
}

void TDB2Parser::ParseSchema()
{
    TestAndGetSy(dsy_SCHEMA);
    // The name may be missing, as in CREATE SCHEMA AUTHORIZATION X. The statement does not change
    // CurrentSchema; only SET CURRENT SCHEMA does.
    if (Sy == sy_Ident)
        Obj_Ident(dboUnknown);
    if (Sy == dsy_AUTHORIZATION) {
        GetSy();
        Obj_Ident(dboUnknown);
    }
}

// Follows the syntax of CONNECT TO and CONNECT RESET; no connection is made and the names are not
// kept.
void TDB2Parser::StatementConnect()
{
    TestAndGetSy(dsy_CONNECT);
    if (Sy == dsy_TO) {
        GetSy();
        Obj_Ident(dboUnknown);
        if (Sy == dsy_USER) {
            GetSy();
            Obj_Ident(dboUnknown);
        }
    } else if (Sy == dsy_RESET) {
        GetSy();
    } else {
        ErrMsg(QStringLiteral("Unknown CONNECT statement"));
        GetSy();
    }
}

// Knows the form GRANT USE OF TABLESPACE and stores nothing, since grants are not part of the
// model.
void TDB2Parser::StatementGrant()
{
    TestAndGetSy(dsy_GRANT);
    if (IsIdent(QStringLiteral("USE"))) {
        GetAndTestSy(dsy_OF);
        GetAndTestSy(dsy_TABLESPACE);
        GetAndTestSy(sy_Ident);
        GetSy();
    } else {
        ErrMsg(QStringLiteral("Unknown GRANT-statement"));
        GetSy();
    }
    TestAndGetSy(dsy_TO);
    // One round for each grantee, separated by commas. A symbol that is no grantee is reported and
    // passed, so the loop moves on in any case.
    for (;;) {
        if (Sy == dsy_USER || Sy == dsy_GROUP) {
            GetSy();
            Obj_Ident(dboUnknown);
        } else if (IsIdent(QStringLiteral("PUBLIC"))) {
            GetSy();
        } else {
            ErrMsg(QStringLiteral("Must be: USER / GROUP / PUBLIC"));
            GetSy();
        }
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    if (Sy == dsy_WITH) {
        GetAndTestSy(dsy_GRANT);
        GetAndTestSy(dsy_OPTION);
        GetSy();
    }
}

void TDB2Parser::StatementSet()
{
    TestAndGetSy(dsy_SET);
    if (Sy == dsy_CURRENT) {
        GetSy();
        if (Sy == dsy_SCHEMA) {
            GetSy();
            if (Sy == sy_Equal)
                GetSy();
            Obj_Ident(dboUnknown);
            // From here on IdentSchemaOrCurrent gives this schema to names without one, until the
            // next SET CURRENT SCHEMA. It is read as a plain name, hence IdentName and not
            // IdentSchema.
            if (Objs)
                Objs->CurrentSchema = IdentName;
            return;
        }
        if (Sy == dsy_PATH) {
            GetSy();
            if (Sy == sy_Equal)
                GetSy();
            // The path is kept as its source text, commas included, and goes into the FuncPath of
            // the views created later in the script.
            const int start = SyStart;
            SkipStatement({sy_EOF, sy_Term});
            if (Objs)
                Objs->CurrentFuncPath = CopyTxtFrom(start);
            return;
        }
    }
    ErrMsg(QStringLiteral("Unknown SET-statement"));
    GetSy();
}

// Reads the stored CREATE text of one view or trigger back into that same object. Other kinds of
// object, and an empty text, are left alone. The text must begin with CREATE.
void TDB2Parser::ParseObjText(TDbObj *Obj)
{
    if (!Obj || Obj->ObjText.isEmpty())
        return;
    auto *view = dynamic_cast<TViwData *>(Obj);
    auto *trigger = dynamic_cast<TTrgData *>(Obj);
    if (!view && !trigger)
        return;
    m_current = Obj;
    // Unqualified names in the text then belong to the object's own schema. The value stays set
    // after the call; ParseText clears it before a script.
    if (Objs)
        Objs->CurrentSchema = Obj->Schema;
    AssignTxt(Obj->ObjText);
    GetSy();
    TestAndGetSy(dsy_CREATE);
    if (view)
        ParseView(view);
    else
        ParseTrigger(trigger);
    // Lets go of the object's text and ends the routing of messages to it; a later message would
    // otherwise be reported against this object.
    AssignTxt(QString());
    m_current = nullptr;
}
