/*
 * Reads Adaptive Server Enterprise scripts by layering that dialect over the T-SQL parser: the
 * overrides take the words ASE adds or refuses and pass the rest to TMSSQLParser. Parsing goes
 * symbol by symbol through Sy, with IdentStr, StrValue and IntValue holding its value; where one
 * symbol can't decide, the reader is saved and restored. What is read is filed in Objs, and a
 * parser without Objs still reads the text but files nothing. ParseObjText is the other way in: it
 * loads the text of one catalogued object and completes that object from it.
 */
#include "dbcASEParser.h"

#include "dbcComp_Ctr.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Rol.h"
#include "dbcComp_Rul.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"

namespace {

// Only A to Z count here. QChar::isLetter would also accept accented letters, and ASEQuoteIdent
// would then leave names holding them without brackets.
bool ASEIsAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Digits and @ are missing on purpose: a name may hold them further in, but one that starts with
// them needs brackets.
bool ASEIsPlainFirst(QChar c)
{
    return ASEIsAsciiLetter(c) || c == u'#' || c == u'$' || c == u'_';
}

bool ASEIsPlainNext(QChar c)
{
    return ASEIsPlainFirst(c) || c == u'@' || (c >= u'0' && c <= u'9');
}

} // namespace

// A free function, so ASEQuoteIdent can ask it without a parser at hand. DUMMY is compared first,
// in any case of letters, because it is this dialect's addition to the shared T-SQL words.
int ASESymbolByResWord(const QString &Word)
{
    if (Word.compare(QLatin1String("DUMMY"), Qt::CaseInsensitive) == 0)
        return tsy_DUMMY;
    return TSQLSymbolByResWord(Word);
}

// Puts brackets round a name only when it needs them: Customer stays as it is, 1st becomes [1st],
// my name becomes [my name], a]b becomes [a]]b], and a reserved word such as dummy becomes
// [dummy].
QString ASEQuoteIdent(const QString &Name)
{
    // The empty test has to come before Name.at(0) below, which needs at least one character.
    // Names starting with < are passed through as they are.
    if (Name.isEmpty() || Name.startsWith(u'<'))
        return Name;
    bool quote = !ASEIsPlainFirst(Name.at(0));
    for (qsizetype i = 1; !quote && i < Name.size(); ++i)
        quote = !ASEIsPlainNext(Name.at(i));
    if (!quote)
        quote = ASESymbolByResWord(Name) != sy_Ident;
    // A "]" inside doubles, so that a name can never close its brackets
    // early and change the statement around it.
    return quote ? u'[' + QString(Name).replace(u']', QStringLiteral("]]")) + u']' : Name;
}

// --- Frame ------------------------------------------------------------------

TASEParser::TASEParser(TCustomObjs *aObjs) : TMSSQLParser(aObjs, NoSubParser{})
{
    SetDatabaseType(dbSybaseASE);
    // A line that starts with GO ends a batch.
    SetTermStr(QStringLiteral("\r\nGO"));
    // The base constructors built the shared word table.
    m_resWords.AddResWord(QStringLiteral("DUMMY"), tsy_DUMMY);
    // Only a parser with a side gets a sub-parser. The sub-parser is built with a null side, so
    // its own constructor stops here; without the test each parser would build another without
    // end.
    if (Objs)
        SetSubParser(std::make_unique<TASEParser>(nullptr));
}

TASEParser::~TASEParser() = default;

// A call made while the base constructors run doesn't reach this override, which is why the
// constructor adds DUMMY itself. Both places must add the same words.
void TASEParser::BuildResWords()
{
    TMSSQLParser::BuildResWords();
    m_resWords.AddResWord(QStringLiteral("DUMMY"), tsy_DUMMY);
}

// The range runs from À to ÿ, so a letter beyond it, such as Ā (256), answers false. ASEQuoteIdent
// still brackets names holding these letters.
bool TASEParser::IsNationalLetter(QChar c) const
{
    // The letters of the server's single-byte character set.
    return c.unicode() >= 192 && c.unicode() <= 255;
}

// The first argument is ignored, so dbo.T and joe.T both give the key T.
QString TASEParser::ContainerKey(const QString &, const QString &Name) const
{
    // The container keys this dialect's objects by their name alone.
    return Name;
}

// Goes together with ParseStatement, which reports an error for a statement that opens with WITH.
bool TASEParser::StatBegSymSet() const
{
    // No common table expressions: WITH starts no statement.
    return Sy != tsy_WITH && TMSSQLParser::StatBegSymSet();
}

// The collation is kept once for the whole database, so a later call replaces the name an earlier
// one stored. The flag makes no difference here.
void TASEParser::StoreCollation(const QString &Name, bool)
{
    if (Objs)
        Objs->ASEServerOptions.DatabaseOptions()->Collation = Name;
}

// Reads the ALTER TABLE actions LOCK, MODIFY and REPLACE. False means the current symbol wasn't
// touched and the caller can try it as something else; true means the action has been read. Table
// may be null, and the text is then read all the same.
bool TASEParser::DialectAlterTable(TTblData *Table, const QString &Schema, const QString &Name)
{
    if (IsIdent(QStringLiteral("LOCK"))) {
        ParseLockScheme(Table);
        return true;
    }
    const bool replace = IsIdent(QStringLiteral("REPLACE"));
    if (!replace && !IsIdent(QStringLiteral("MODIFY")))
        return false;
    // Steps over MODIFY or REPLACE. Each round of the loop then reads one column, so MODIFY a int,
    // b char(5) takes two rounds.
    GetSy();
    for (;;) {
        const QString column = Obj_IdentLast();
        TFldData *field = Table ? Table->Fields.Find(column) : nullptr;
        if (!replace) {
            // A column that isn't known is typed into a throwaway field, so that the reader still
            // gets past the type to the comma or the end.
            TFldData scratch(Objs);
            scratch.Owner = Table;
            ParseDataType(field ? field : &scratch, false, false);
        } else {
            TestAndGetSy(tsy_DEFAULT);
            // Has to be noted before ParseDefValue, which moves the reader past the NULL.
            const bool none = Sy == tsy_NULL;
            const QString body = ParseDefValue(Table);
            TCtrData *old = Objs ? ColumnDefault(Name, column) : nullptr;
            // The column's own default replaces a bound one.
            if (field && Objs)
                field->BoundDefault.clear();
            // DEFAULT NULL removes the default the column had, and does nothing if it had none.
            // Any other value is bound as the column's default.
            if (old && none) {
                RemoveConstraint(old);
            } else if (!none && Objs) {
                // Uses the spelling the column is filed under when it is known, and the one in the
                // statement otherwise. The cleared flag marks the default as the column's own.
                BindColumnDefault(Name, Schema, field ? field->ObjName : column, body)->BoundDefault = false;
            }
        }
        if (Sy != sy_Comma)
            return true;
        GetSy();
    }
}

std::span<const TNotReadKind> TASEParser::DialectNotRead() const
{
    // Static because the returned span only points at the array; a plain local would be gone when
    // the caller reads it.
    static const TNotReadKind kinds[] = {
        {"ENCRYPTION KEY", "encryption key", false},
        {"PRECOMPUTED RESULT SET", "precomputed result set", false},
        {"MATERIALIZED VIEW", "precomputed result set", false},
    };
    return kinds;
}

// Gives a foreign key the columns of the referenced table's key: those of the first primary key
// found, or else of the first unique constraint. With unique (b) filed before primary key (a), the
// result is still (a). If the table has neither, RefFlds stays as it was.
void TASEParser::DefaultReferencedColumns(TCtrData *Ctr)
{
    if (!Objs)
        return;
    TCtrData *unique = nullptr;
    TCtrData *primary = nullptr;
    ForEachObjOf<TCtrData>(Objs, okConstraints, [&](TCtrData *c) {
        if (!Objs->SameName(c->TblName, Ctr->RefTblName))
            return;
        if (c->CtType == ctPKey && !primary)
            primary = c;
        else if (c->CtType == ctUnique && !unique)
            unique = c;
    });
    if (TCtrData *key = primary ? primary : unique)
        Ctr->RefFlds = key->Fields;
}

// Called by the branches of ParseStatement that don't go on to the base, so that the Stmt fields
// don't still describe the statement before.
void TASEParser::ResetStatementInfo()
{
    StmtType = stStatement;
    StmtObjName.clear();
    StmtObjType = dboUnknown;
    StmtOperation = odbUnknown;
    StmtOwnName.clear();
}

// --- Re-reading catalogued objects ----------------------------------------------

void TASEParser::ReadCheckText(TCtrData *Ctr)
{
    // Works on characters, not symbols: CHECK is the current symbol and Ch is what follows it. The
    // blanks are skipped by hand so that GetExpr starts at the opening bracket itself.
    while (!m_atEnd && (Ch == u' ' || Ch == u'\t' || Ch == u'\r' || Ch == u'\n'))
        GetChar();
    if (Ch != u'(') {
        ErrMsg(QStringLiteral("Missing: ("));
        return;
    }
    Ctr->Body = GetExpr().trimmed();
    // Returns to reading by symbols after the character-wise body.
    GetSy();
}

// Indexes and constraints are completed here and never reach the base; other objects, and a null
// Obj, go to the base method.
void TASEParser::ParseObjText(TDbObj *Obj)
{
    if (auto idx = dynamic_cast<TIdxData *>(Obj)) {
        // A column list given as one text is split; a single column read
        // from the catalogue keeps its exact name and sort direction.
        if (idx->Flds.Count() != 1)
            return;
        SetTermStr(QStringLiteral("\r\nGO"));
        CurrentObj = idx;
        // A copy, because clearing the list further down destroys the field that holds this text.
        const QString text = idx->Flds.At(0)->ObjName;
        // A trial read into a separate list shows how many columns the text has. "a, b" gives two
        // and the index's list is rebuilt from it; "a" gives one and the catalogued column stays
        // untouched.
        TFldList read;
        LoadSource(text);
        FieldsSeq(&read);
        UnloadSource();
        if (read.Count() > 1) {
            idx->Flds.Clear();
            LoadSource(text);
            FieldsSeq(&idx->Flds);
            UnloadSource();
        }
        CurrentObj = nullptr;
        return;
    }
    if (auto ctr = dynamic_cast<TCtrData *>(Obj)) {
        // Takes off one pair of brackets: ((0)) has five characters, and mid(1, 3) leaves (0). A
        // body with single brackets is left alone.
        if (ctr->CtType == ctDefault && ctr->Body.startsWith(QStringLiteral("((")) && ctr->Body.endsWith(QStringLiteral("))")))
            ctr->Body = ctr->Body.mid(1, ctr->Body.size() - 2);
        if (ctr->CtType != ctCheck || ctr->SourceDefinition.isEmpty())
            return;
        SetTermStr(QStringLiteral("\r\nGO"));
        CurrentObj = ctr;
        LoadSource(ctr->SourceDefinition);
        // The text may open with CONSTRAINT and a name. The name is read only to get to CHECK; the
        // constraint keeps the one it has.
        if (Sy == tsy_CONSTRAINT) {
            GetSy();
            Obj_IdentLast();
        }
        if (Sy == tsy_CHECK)
            ReadCheckText(ctr);
        else
            TestSy(tsy_CHECK);
        UnloadSource();
        CurrentObj = nullptr;
        return;
    }
    // The object keeps the name it is filed under: the text may write it in
    // another case.
    const QString name = Obj ? Obj->ObjName : QString();
    TMSSQLParser::ParseObjText(Obj);
    if (Obj)
        Obj->ObjName = name;
}

// --- Statements -------------------------------------------------------------

void TASEParser::ParseStatement(TDbObj *Obj)
{
    // The cases that return have handled the statement completely; leaving the switch passes it to
    // the base with the reader where it was.
    switch (Sy) {
    case tsy_WITH:
        ResetStatementInfo();
        ErrMsg(QStringLiteral("Missing / unknown: DDL-statement: ") + SyWord);
        // Steps past WITH after the error, so that the next call doesn't meet the same symbol
        // again.
        GetSy();
        return;
    case tsy_GRANT:
        ResetStatementInfo();
        StatementGrant();
        return;
    case tsy_DISK:
        ResetStatementInfo();
        StatementDisk();
        return;
    case tsy_SET: {
        // The word after SET decides. For anything but ANSI_NULLS the reader goes back, because
        // the base has to see SET itself.
        const TReaderState at = SaveReader();
        GetSy();
        if (!IsIdent(QStringLiteral("ANSI_NULLS"))) {
            RestoreReader(at);
            break;
        }
        ResetStatementInfo();
        GetSy();
        // With any other word an error is reported, AnsiNulls keeps its value, and the word is
        // skipped.
        if (Sy == tsy_ON || Sy == tsy_OFF)
            AnsiNulls = Sy == tsy_ON;
        else
            ErrMsg(QStringLiteral("Must be: ON / OFF."));
        GetSy();
        return;
    }
    default:
        break;
    }
    TMSSQLParser::ParseStatement(Obj);
}

// Reads the statement for its syntax only: the values of NAME and PHYSNAME are parsed as
// expressions and nothing is filed.
void TASEParser::StatementDisk()
{
    GetSy();
    if (!IsIdent(QStringLiteral("RELEASE")) && !IsIdent(QStringLiteral("INIT")) && !IsIdent(QStringLiteral("REINIT"))
        && !IsIdent(QStringLiteral("MIRROR"))) {
        ErrMsg(QStringLiteral("Unknown DISK statement"));
        return;
    }
    GetSy();
    for (;;) {
        if (!IsIdent(QStringLiteral("NAME")) && !IsIdent(QStringLiteral("PHYSNAME")))
            break;
        GetSy();
        TestAndGetSy(sy_Equal);
        Expression(nullptr);
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
}

void TASEParser::StatementCreate(TDbObj *Obj)
{
    // Looks at the word after CREATE and goes back to CREATE if the statement is left to the base.
    const TReaderState at = SaveReader();
    GetSy();
    switch (Sy) {
    case tsy_PRIMARY:
    case tsy_SCHEMA:
        // No XML indexes, no schemas.
        ErrMsg(QStringLiteral("Unknown CREATE-statement: ") + SyWord);
        GetSy();
        return;
    case sy_Ident:
        if (IsIdent(QStringLiteral("ROLE"))) {
            GetSy();
            StatementCreateRole();
            return;
        }
        // TYPE and XML arrive as plain identifiers and are compared by their text, while PRIMARY
        // and SCHEMA above have symbols of their own.
        if (IsIdent(QStringLiteral("TYPE")) || IsIdent(QStringLiteral("XML"))) {
            ErrMsg(QStringLiteral("Unknown CREATE-statement: ") + IdentStr);
            GetSy();
            return;
        }
        break;
    default:
        break;
    }
    RestoreReader(at);
    TMSSQLParser::StatementCreate(Obj);
}

void TASEParser::StatementCreateRole()
{
    // Reads name [WITH PASSWD password], the password as a bare word or a string. TestSy reports a
    // missing name but reading goes on.
    auto role = std::make_unique<TRolData>(Objs);
    role->UserType = usrRol;
    TestSy(sy_Ident);
    role->SetObjName(IdentStr);
    GetSy();
    if (Sy == tsy_WITH) {
        GetSy();
        TestIdent(QStringLiteral("PASSWD"));
        GetSy();
        if (Sy == sy_Ident || Sy == sy_String)
            role->Password = Sy == sy_Ident ? IdentStr : StrValue;
        else
            TestSy(sy_String);
        GetSy();
    }
    // After a syntax error the name can be empty, and such a role is dropped. Otherwise release()
    // hands it over to AddObj.
    if (!role->ObjName.isEmpty())
        AddObj(role.release(), true);
}

// --- Data types ----------------------------------------------------------------

TDBFieldType TASEParser::GetFieldType() const
{
    // Unicode characters, their length counted in characters.
    static const std::pair<const char *, TDBFieldType> unicode[] = {
        {"UNICHAR", iftUniChar}, {"UNIVARCHAR", iftUniVarChar}, {"UNITEXT", iftUniText}};
    if (Sy == sy_Ident)
        for (const auto &[word, type] : unicode)
            if (IdentStr.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
                return type;
    // The base's answer holds for all other types except xml, which counts as unknown here.
    const TDBFieldType type = TMSSQLParser::GetFieldType();
    return type == iftXml ? iftUnknown : type;
}

void TASEParser::ParseDataType(TFldData *Col, bool AddCtr, bool AllowComputed)
{
    // UNSIGNED BIGINT, INT, SMALLINT, TINYINT.
    if (IsIdent(QStringLiteral("UNSIGNED"))) {
        GetSy();
        TMSSQLParser::ParseDataType(Col, AddCtr, AllowComputed);
        // The base reads the type that follows, so UNSIGNED INT becomes the base's INT with this
        // flag set.
        Col->Unsigned = true;
        return;
    }
    // JAVA opens a class name only when a point follows; a type that is merely called java is read
    // by the base like any other name.
    if (!(IsIdent(QStringLiteral("JAVA")) && NextNonBlank() == u'.')) {
        TMSSQLParser::ParseDataType(Col, AddCtr, AllowComputed);
        return;
    }
    // java.lang.Class [(size [, scale])]
    GetAndTestSy(sy_Point);
    GetSy();
    TestIdent(QStringLiteral("LANG"));
    GetAndTestSy(sy_Point);
    GetAndTestSy(sy_Ident);
    // Java class names keep their case.
    const int start = SyStart;
    // The start was noted first because this moves on. The class is then copied from the source
    // text: java.lang.Integer leaves Integer.
    GetSy();
    Col->JavaClass = CopyTxtFrom(start);
    if (Sy == sy_LParent)
        ParseSizeScale(Col->Length, Col->Scale);
    // The base isn't called on this path, so the rest of the column description has to be read
    // here.
    ParseFieldDesc(Col, AddCtr);
}

// The clause is optional: without LOCK nothing is read. The scheme is stored in lower case
// whatever the script's spelling, and with a null table it is only read. A wrong word is reported
// and skipped.
void TASEParser::ParseLockScheme(TTblData *Tbl)
{
    if (!IsIdent(QStringLiteral("LOCK")))
        return;
    GetSy();
    if (IsIdent(QStringLiteral("DATAROWS")) || IsIdent(QStringLiteral("DATAPAGES")) || IsIdent(QStringLiteral("ALLPAGES"))) {
        if (Tbl)
            Tbl->LockScheme = IdentStr.toLower();
    } else {
        ErrMsg(QStringLiteral("Must be: DATAROWS / DATAPAGES / ALLPAGES"));
    }
    GetSy();
}

// Each clause may be missing, but they are looked for once and in this order; one that comes out
// of turn stays unread for the caller. DYNAMIC RESULT SETS 2 DETERMINISTIC sets DynamicResultSets
// to 2 and Deterministic to true.
void TASEParser::ParseRoutineClauses(TPrcData *Prc)
{
    if (IsIdent(QStringLiteral("MODIFIES"))) {
        GetSy();
        TestIdent(QStringLiteral("SQL"));
        GetSy();
        TestIdent(QStringLiteral("DATA"));
        GetSy();
        Prc->ModifiesSqlData = true;
    }
    // Reads a fixed run of words. ON and NULL have symbols of their own, so TestIdent can't be
    // used for them. A wrong word is reported and stepped over.
    const auto words = [&](std::initializer_list<const char *> list) {
        for (const char *w : list) {
            if (Sy == tsy_ON && QLatin1String(w) == QLatin1String("ON")) {
                GetSy();
                continue;
            }
            if (Sy == tsy_NULL && QLatin1String(w) == QLatin1String("NULL")) {
                GetSy();
                continue;
            }
            TestIdent(QLatin1String(w));
            GetSy();
        }
    };
    if (IsIdent(QStringLiteral("CALLED"))) {
        GetSy();
        words({"ON", "NULL", "INPUT"});
        // CALLED ON NULL INPUT: the routine runs even when an argument is null, the opposite of a
        // strict one.
        Prc->Strict = false;
    } else if (IsIdent(QStringLiteral("RETURNS")) && NextNonBlank().toUpper() == u'N') {
        GetSy();
        words({"NULL", "ON", "NULL", "INPUT"});
        Prc->Strict = true;
    }
    if (IsIdent(QStringLiteral("DYNAMIC"))) {
        GetSy();
        words({"RESULT", "SETS"});
        TestSy(sy_Integer);
        Prc->DynamicResultSets = int(IntValue);
        GetSy();
    }
    if (IsIdent(QStringLiteral("DETERMINISTIC"))) {
        Prc->Deterministic = true;
        GetSy();
    } else if (Sy == tsy_NOT) {
        GetSy();
        TestIdent(QStringLiteral("DETERMINISTIC"));
        Prc->Deterministic = false;
        GetSy();
    }
    if (IsIdent(QStringLiteral("EXPORTABLE"))) {
        Prc->Exportable = true;
        GetSy();
    }
    if (IsIdent(QStringLiteral("LANGUAGE"))) {
        // Once LANGUAGE is there, PARAMETER STYLE and EXTERNAL NAME are required after it.
        GetAndTestSy(sy_Ident);
        Prc->Language = IdentStr;
        GetSy();
        TestIdent(QStringLiteral("PARAMETER"));
        GetSy();
        TestIdent(QStringLiteral("STYLE"));
        GetAndTestSy(sy_Ident);
        Prc->ParameterStyle = IdentStr;
        GetSy();
        TestIdent(QStringLiteral("EXTERNAL"));
        GetSy();
        TestIdent(QStringLiteral("NAME"));
        GetAndTestSy(sy_String);
        Prc->ExternalName = StrValue;
        GetSy();
    }
}

// --- Expressions ----------------------------------------------------------------

bool TASEParser::DialectFactor(TDbObj *Obj)
{
    // The opening bracket makes it a call, so a column named msgsend is still read as a column.
    // False leaves the reader where it was.
    if (Sy != sy_Ident || NextNonBlank() != u'(')
        return false;
    const QString name = IdentStr.toUpper();
    if (name != QLatin1String("MSGCONSUME") && name != QLatin1String("MSGPUBLISH") && name != QLatin1String("MSGRECV")
        && name != QLatin1String("MSGSEND"))
        return false;
    GetSy();
    MessagingFunction(name, Obj);
    return true;
}

// Name must come in upper case, as DialectFactor passes it. One expression is read first, and
// MSGPUBLISH and MSGSEND need a second after a comma. The options follow in any order, and which
// are allowed depends on the function: RETURNS for MSGCONSUME and MSGRECV, MESSAGE for all but
// MSGCONSUME.
void TASEParser::MessagingFunction(const QString &Name, TDbObj *Obj)
{
    TestAndGetSy(sy_LParent);
    Expression(Obj);
    const bool two = Name == QLatin1String("MSGPUBLISH") || Name == QLatin1String("MSGSEND");
    if (two) {
        TestAndGetSy(sy_Comma);
        Expression(Obj);
    }
    const bool returns = Name == QLatin1String("MSGCONSUME") || Name == QLatin1String("MSGRECV");
    const bool message = Name != QLatin1String("MSGCONSUME");
    while (Sy != sy_RParent && Sy != sy_EOF && Sy != sy_Term) {
        // Kept to see whether this round moved the reader; if it didn't, the loop ends rather than
        // turning for ever on bad input.
        const int before = TxtPos;
        if (Sy == sy_Comma) {
            GetSy();
        } else if (Sy == tsy_OPTION) {
            GetSy();
            Expression(Obj);
        } else if (returns && IsIdent(QStringLiteral("RETURNS"))) {
            GetSy();
            // The type is read only to get past it and isn't kept.
            TFldData scratch(Objs);
            ParseDataType(&scratch, false, false);
        } else if (message && IsIdent(QStringLiteral("MESSAGE"))) {
            GetSy();
            // MESSAGE SELECTOR is accepted for MSGRECV only. After a wrong word the error is
            // reported and the expression still read.
            const bool selector = Name == QLatin1String("MSGRECV");
            if (IsIdent(QStringLiteral("HEADER")) || IsIdent(QStringLiteral("PROPERTY"))
                || (selector && IsIdent(QStringLiteral("SELECTOR"))))
                GetSy();
            else
                ErrMsg(QStringLiteral("Must be: HEADER / PROPERTY"));
            Expression(Obj);
        } else if (Name != QLatin1String("MSGCONSUME") && Name != QLatin1String("MSGPUBLISH") && ExprBegSymSet()) {
            Expression(Obj);
        } else {
            break;
        }
        if (TxtPos == before)
            break;
    }
    TestAndGetSy(sy_RParent);
}

// --- System procedures -----------------------------------------------------------

bool TASEParser::ExecSystemProc(const QString &Name, TDbObj *Obj)
{
    if (Name == QLatin1String("sp_addlogin")) {
        Exec_sp_addlogin(Obj);
    } else if (Name == QLatin1String("sp_adduser")) {
        Exec_sp_Adduser();
    } else if (Name == QLatin1String("sp_addextendedproperty")) {
        // False tells the caller that this procedure isn't handled here, and the base isn't asked
        // either.
        return false;
    } else {
        // Hands the sub-parser the ANSI_NULLS setting in force now, before the base deals with the
        // call. Without a sub-parser the cast gives null and the step is skipped.
        if (Name == QLatin1String("sp_executesql"))
            if (auto sub = dynamic_cast<TASEParser *>(SubParser()))
                sub->AnsiNulls = AnsiNulls;
        return TMSSQLParser::ExecSystemProc(Name, Obj);
    }
    return true;
}

// Takes a name written bare or as a string. Anything else is reported, left unread and returned as
// an empty name, which the callers take as a reason to file nothing.
QString TASEParser::NameArgument()
{
    if (Sy != sy_Ident && Sy != sy_String) {
        TestSy(sy_Ident);
        return {};
    }
    const QString value = Sy == sy_Ident ? IdentStr : StrValue;
    GetSy();
    return value;
}

void TASEParser::Exec_sp_addlogin(TDbObj *Obj)
{
    auto login = std::make_unique<TRolData>(Objs);
    login->UserType = usrLgn;
    login->SetObjName(NameArgument());
    if (Sy == sy_Comma) {
        GetSy();
        // Only a string literal is kept as the password; another expression, such as a variable,
        // is read and dropped.
        if (Sy == sy_String) {
            login->Password = StrValue;
            GetSy();
        } else {
            Expression(Obj);
        }
    }
    // Default database, language, full name and the other settings.
    while (Sy == sy_Comma) {
        // These arguments are read only to reach the end of the call; their values aren't stored.
        GetSy();
        Expression(Obj);
    }
    if (!login->ObjName.isEmpty())
        AddObj(login.release(), true);
}

// The second and third arguments are optional. With joe alone, both user and login are joe; with
// joe, j, staff the user j belongs to login joe and group staff.
void TASEParser::Exec_sp_Adduser()
{
    const QString loginName = NameArgument();
    QString userName = loginName;
    if (Sy == sy_Comma) {
        GetSy();
        userName = NameArgument();
    }
    // A third argument names the user's group.
    QString group;
    if (Sy == sy_Comma) {
        GetSy();
        group = NameArgument();
    }
    if (userName.isEmpty())
        return;
    auto user = std::make_unique<TRolData>(Objs);
    user->UserType = usrUsr;
    user->SetObjName(userName);
    user->LoginName = loginName;
    user->GroupName = group;
    AddObj(user.release(), true);
}

// --- Grants ------------------------------------------------------------------------

bool TASEParser::DialectPrivilege(TGrantPrivilegeSet &Privileges)
{
    if (Sy == tsy_TRUNCATE) {
        GetSy();
        TestAndGetSy(tsy_TABLE);
        Privileges.include(gntTruncateTable);
        return true;
    }
    if (Sy != tsy_UPDATE && Sy != tsy_DELETE)
        return false;
    // UPDATE and DELETE are privileges by themselves too, so the reader goes back unless
    // STATISTICS follows, and the caller then reads the plain privilege.
    const TReaderState at = SaveReader();
    const bool update = Sy == tsy_UPDATE;
    GetSy();
    if (Sy != tsy_STATISTICS) {
        RestoreReader(at);
        return false;
    }
    Privileges.include(update ? gntUpdateStatistics : gntDeleteStatistics);
    GetSy();
    return true;
}

// Reads two forms: a role granted to a grantee, and privileges, with or without an object. An
// identifier after GRANT [ROLE] means the first.
void TASEParser::StatementGrant()
{
    TestAndGetSy(tsy_GRANT);
    auto gnt = std::make_unique<TGntData>(Objs);
    if (IsIdent(QStringLiteral("ROLE")) && NextNonBlank() != u',')
        GetSy();
    if (Sy == sy_Ident) {
        // GRANT [ROLE] role TO grantee.
        gnt->ObjectName = IdentStr;
        gnt->ObjectType = 13;
        GetSy();
    } else {
        GrantPrivileges(&gnt->Columns, gnt->Privileges);
        // Stays -1 for a grant without ON. With ON, a filed object decides: 0 for a table, 1 for a
        // view, 5 for a procedure. If none is found the privileges do: EXECUTE gives 5, SELECT or
        // INSERT gives 0.
        gnt->ObjectType = -1;
        if (Sy == tsy_ON) {
            GetSy();
            Obj_Ident(dboUnknown, false);
            gnt->ObjectName = PartObject;
            TDbObj *table = nullptr;
            if (Objs) {
                // The name with its owner is tried first, then the name alone.
                if (!PartSchema.isEmpty())
                    table = Objs->GetTable(PartSchema + u'.' + PartObject);
                if (!table)
                    table = Objs->GetTable(PartObject);
            }
            const TGrantPrivilegeSet &p = gnt->Privileges;
            if (table)
                gnt->ObjectType = 0;
            else if (Objs && Objs->GetView(PartObject))
                gnt->ObjectType = 1;
            else if (Objs && Objs->GetProcedure(PartObject))
                gnt->ObjectType = 5;
            else if (p.contains(gntExecute))
                gnt->ObjectType = 5;
            else if (p.contains(gntAll) || p.contains(gntInsert) || p.contains(gntUpdate) || p.contains(gntDelete)
                     || p.contains(gntSelect) || p.contains(gntReferences) || p.contains(gntTruncateTable)
                     || p.contains(gntUpdateStatistics) || p.contains(gntDeleteStatistics))
                gnt->ObjectType = 0;
        }
    }
    TestAndGetSy(tsy_TO);
    if (Sy == sy_Ident || Sy == tsy_NULL || Sy == tsy_PUBLIC) {
        // PUBLIC and NULL as written: the group public is named in lower case.
        const int start = SyStart;
        // For PUBLIC and NULL the grantee is copied from the source text; for an identifier
        // IdentStr is saved before GetSy moves on.
        const bool word = Sy != sy_Ident;
        const QString ident = IdentStr;
        GetSy();
        gnt->Grantee = word ? CopyTxtFrom(start) : ident;
    } else {
        TestSy(sy_Ident);
        GetSy();
    }
    if (Sy == tsy_WITH) {
        GetSy();
        TestAndGetSy(tsy_GRANT);
        TestAndGetSy(tsy_OPTION);
        gnt->GrantOption = 1;
    }
    StmtObjType = dboGrant;
    StmtOperation = odbCreate;
    // The statement fields above are set even without a side; the grant itself is then simply
    // destroyed.
    if (!Objs)
        return;
    // Ownership passes only when AddGrant accepts the grant. If it refuses, gnt keeps it and
    // deletes it on return.
    if (Objs->AddGrant(gnt.get()))
        gnt.release();
}
