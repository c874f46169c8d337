/*
 * Walks Firebird procedure, trigger, view, index, check and column expressions by recursive
 * descent and records which objects the current one depends on. ParseObjBody reads a body stored
 * in an object, ParseBody one that stands inside a script; both go through ParseObjTxt, which sets
 * CurObj, the object that links and error messages belong to. Queries and data-changing statements
 * push a context with their tables, and AddLinkDepend resolves column names against that stack.
 * Each reading method expects Sy on its first symbol and leaves it on the one after its construct,
 * unless an error stops it.
 */
#include "dbcIbExParser.h"

#include "dbcCompObj.h"
#include "dbcComp_Ctr.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"

#include <functional>

// A body is read for its links only: every construct is walked, nothing is
// built. A select is read twice: first its select list and FROM list, which
// fill the context with the tables it names, then again from the start of
// the select list, now resolving every column reference against those
// tables. The second pass is skipped when the first met an error, since the
// reader may then stand anywhere.

namespace {

// Word-table codes the body grammar asks for.
enum : int {
    // The values have to agree with the word table the scanner uses. Two names can share a code,
    // as exCHAR and exCHARACTER do with 53, so they cannot both be case labels of one switch.
    exALL = 35, exAND = 37, exANY = 38, exAS = 39, exASC = 40, exAVG = 43, exBEGIN = 46,
    exBETWEEN = 47, exBY = 49, exCAST = 52, exCHAR = 53, exCLOSE = 247, exCOLLATE = 56,
    exCONTAINING = 62, exCOUNT = 63, exCURRENT = 66, exCURRENT_DATE = 67, exCURRENT_TIME = 68,
    exCURRENT_TIMESTAMP = 69, exCURSOR = 70, exDATE = 72, exDECLARE = 76, exDEFAULT = 77,
    exDELETE = 78, exDESC = 79, exDISTINCT = 80, exDO = 81, exELSE = 85, exEND = 86,
    exESCAPE = 88, exEXCEPTION = 89, exEXECUTE = 90, exEXISTS = 91, exEXIT = 92, exEXTRACT = 94,
    exFETCH = 245, exFOR = 98, exFROM = 101, exFULL = 102, exGDSCODE = 104, exGEN_ID = 105,
    exGENERATOR = 106, exGROUP = 108, exHAVING = 109, exIF = 111, exIN = 112, exINDEX = 114,
    exINNER = 115, exINSERT = 117, exINTO = 119, exIS = 120, exJOIN = 122, exLEFT = 124,
    exLIKE = 127, exMAX = 132, exMERGE = 134, exMIN = 136, exNATURAL = 142, exNOT = 144,
    exNULL = 145, exOF = 148, exON = 149, exOPEN = 249, exOR = 152, exORDER = 153, exOUTER = 154,
    exPLAN = 162, exPOSITION = 163, exPOST_EVENT = 164, exPROCEDURE = 168, exRDB_DB_KEY = 171,
    exRETURNING_VALUES = 180, exRIGHT = 183, exROWS = 242, exSELECT = 189, exSET = 190,
    exSINGULAR = 193, exSOME = 197, exSORT = 198, exSQLCODE = 199, exSTARTING = 201,
    exSTATISTICS = 203, exSUM = 205, exSUSPEND = 206, exTHEN = 208, exTIME = 209,
    exTIMESTAMP = 210, exTO = 211, exUNION = 215, exUPDATE = 217, exUPPER = 218, exUSER = 219,
    exUSING = 246, exVALUE = 220, exVALUES = 221, exVARIABLE = 223, exWHEN = 228, exWHERE = 229,
    exWHILE = 230, exWITH = 231, exCROSS = 248, exCASE = 254, exINTRODUCER = 44, exCHARACTER = 53
};

// Names of the day-and-time parts of EXTRACT, DATEADD and DATEDIFF.
bool ExIsTimePart(const QString &word)
{
    // The comparison is case-sensitive, so the word has to arrive in upper case. The same holds
    // for the two lists below.
    static const QStringList parts = {
        QStringLiteral("YEAR"),   QStringLiteral("MONTH"),   QStringLiteral("DAY"),
        QStringLiteral("HOUR"),   QStringLiteral("MINUTE"),  QStringLiteral("SECOND"),
        QStringLiteral("WEEKDAY"), QStringLiteral("YEARDAY"), QStringLiteral("MILLISECOND"),
        QStringLiteral("WEEK")};
    return parts.contains(word);
}

// Context values that read like names but are none.
bool ExIsContextVariable(const QString &word)
{
    // Without this list a bare CURRENT_USER would go to AddLinkDepend and be looked up as a column
    // or, outside a query, as a generator.
    static const QStringList names = {
        QStringLiteral("CURRENT_USER"),        QStringLiteral("TRANSACTION_ID"),
        QStringLiteral("CONNECTION_ID"),       QStringLiteral("CURRENT_DATE"),
        QStringLiteral("CURRENT_ROLE"),        QStringLiteral("ROWS_AFFECTED"),
        QStringLiteral("ROW_COUNT"),           QStringLiteral("CURRENT_CONNECTION"),
        QStringLiteral("CURRENT_TRANSACTION"), QStringLiteral("SQLSTATE"),
        QStringLiteral("TRUE"),                QStringLiteral("FALSE"),
        QStringLiteral("UNKNOWN"),             QStringLiteral("LOCALTIME"),
        QStringLiteral("LOCALTIMESTAMP")};
    return names.contains(word);
}

// Words after an expression or a table name that are no alias.
bool ExIsNoAlias(const QString &word)
{
    // In FROM T OFFSET 5 the word OFFSET must stay unread for ParseSelect; taken as an alias of T
    // it would leave the 5 as a stray symbol.
    static const QStringList words = {
        QStringLiteral("NULLS"), QStringLiteral("OVER"),      QStringLiteral("OFFSET"),
        QStringLiteral("FETCH"), QStringLiteral("RETURNING"), QStringLiteral("MATCHING"),
        QStringLiteral("ROWS"),  QStringLiteral("FILTER"),    QStringLiteral("SIMILAR"),
        QStringLiteral("LATERAL")};
    return words.contains(word);
}

} // namespace

// m_scratch takes the data types of casts and variable declarations, which have to be read to get
// past them but belong to no real column.
TIbExParser::TIbExParser(TCustomObjs *aObjs) : TIbParser(aObjs), m_scratch(std::make_unique<TFldData>(aObjs)) {}

TIbExParser::~TIbExParser() = default;

// --- Bodies ----------------------------------------------------------------------

void TIbExParser::ParseObjBody(TDbObj *Obj)
{
    // Reads the text held in Obj->Body, not the script the parser may have been on. An empty body
    // is accepted silently, while an object of a kind without a body grammar, such as a constraint
    // other than a check, is reported.
    if (!Obj) {
        ErrMsg(QStringLiteral("Expression / body parsing not implemented."));
        return;
    }
    if (Obj->Body.trimmed().isEmpty())
        return;
    const auto check = dynamic_cast<TCtrData *>(Obj);
    const bool known = dynamic_cast<TPrcData *>(Obj) || dynamic_cast<TTrgData *>(Obj) || dynamic_cast<TViwData *>(Obj)
                       || dynamic_cast<TIdxData *>(Obj) || dynamic_cast<TFldData *>(Obj)
                       || (check && check->CtType == ctCheck);
    if (!known) {
        ErrMsg(QStringLiteral("Body parsing for DB-Obj: (") + QLatin1String(Obj->ClassName())
               + QStringLiteral(") not implemented."));
        return;
    }
    // With ^ as the terminator the semicolons inside the body arrive as sy_Semicolon and do not
    // end the text.
    SetTermStr(QStringLiteral("^"));
    // While this flag is set and there is no script name, ErrMsg attaches its messages to the
    // object, as positions then count within the body.
    m_ownText = true;
    AssignTxt(Obj->Body);
    // ParseObjTxt expects the first symbol to be read already.
    GetSy();
    ParseObjTxt(Obj);
    m_ownText = false;
}

// Chooses the grammar by the object's class. Variables, contexts and CurObj are reset on entry and
// again at the end, so that names of one body cannot resolve in the next and later errors are no
// longer reported under this object.
void TIbExParser::ParseObjTxt(TDbObj *Obj)
{
    LocalVars.clear();
    CurObj = Obj;
    m_contexts.clear();
    if (auto proc = dynamic_cast<TPrcData *>(Obj)) {
        // Parameters count as local variables, so that a bare parameter name outside a query is
        // not linked as a generator. Output parameters without a name are left out.
        for (const auto &p : proc->InParams)
            LocalVars << p->ObjName;
        for (const auto &p : proc->OutParams)
            if (!p->ObjName.isEmpty())
                LocalVars << p->ObjName;
        ParseLocalVariables();
        ParseBlock();
    } else if (dynamic_cast<TTrgData *>(Obj)) {
        if (Sy == exAS)
            GetSy();
        ParseLocalVariables();
        ParseBlock();
    } else if (dynamic_cast<TViwData *>(Obj)) {
        if (Sy == exWITH)
            StatementWithSelect();
        else {
            TestSy(exSELECT);
            ParseSelect();
        }
    } else {
        QString table;
        if (auto f = dynamic_cast<TFldData *>(Obj))
            table = f->TableName;
        else if (auto x = dynamic_cast<TIdxData *>(Obj))
            table = x->TblName;
        else if (auto c = dynamic_cast<TCtrData *>(Obj))
            table = c->TblName;
        // An index, check or column expression has no FROM list, so its own table is entered by
        // hand. SecondPass is set at once because the table is known before the expression is
        // read.
        TSelectContext *ctx = PushContext();
        ctx->Tables << table;
        ctx->Aliases << QString();
        ctx->SecondPass = true;
        // The expression must stand in parentheses; the outer pair is consumed here and not by
        // ParseExpression.
        TestAndGetSy(sy_LParent);
        ParseExpression();
        TestAndGetSy(sy_RParent);
        PopContext();
    }
    CurObj = nullptr;
    LocalVars.clear();
    m_contexts.clear();
}

// Reads a body in the middle of a script and stores its source text in Obj->Body. Pos is where
// that text starts; a negative value means just before the reader's present position.
void TIbExParser::ParseBody(TDbObj *Obj, int Pos)
{
    if (!Obj)
        return;
    const int start = Pos < 0 ? TxtPos - 1 : Pos;
    // The grammar stands on AS or CHECK, or already on an expression's "(".
    if (!dynamic_cast<TFldData *>(Obj) && Sy != sy_LParent)
        GetSy();
    const QString savedTerm = TermStr;
    // A script may still use the plain semicolon as terminator. It is swapped for ^ during the
    // body, since the scanner would otherwise end the statement at the first semicolon inside.
    const bool swapTerm = TermStr == u";";
    if (swapTerm)
        SetTermStr(QStringLiteral("^"));
    const int errors = ErrCount();
    ParseObjTxt(Obj);
    if (swapTerm) {
        SetTermStr(savedTerm);
        // The semicolon after the body was scanned under ^ and so came as sy_Semicolon. In CREATE
        // INDEX I ON T COMPUTED BY (A + B); it ends the whole statement, so it is turned into the
        // terminator the caller waits for.
        if (Sy == sy_Semicolon)
            Sy = sy_Term;
    }
    // A body that went wrong is skipped whole: the statement loop goes on
    // after it.
    const bool expression = dynamic_cast<TFldData *>(Obj) || dynamic_cast<TIdxData *>(Obj)
                            || dynamic_cast<TCtrData *>(Obj);
    // Expression objects are left out, because more of the surrounding statement can follow them,
    // such as further columns of a table.
    if (ErrCount() != errors && !expression)
        SkipToTerm();
    // The text ends where the current symbol starts: with start 10 and SyStart 50, 40 characters
    // are copied. After a skipped error this still takes in everything up to the terminator.
    Obj->Body = CopyTxt(start, SyStart - start).trimmed();
}

// A default in parentheses is read as an expression, so that its names are linked; other defaults
// go to the base parser. CurObj is switched to the field for links and error texts and then
// restored, as the caller may be working on another object.
void TIbExParser::GetDefaultValue(TFldData *Fld)
{
    if (Sy != sy_LParent) {
        TIbParser::GetDefaultValue(Fld);
        return;
    }
    const int start = SyStart;
    TDbObj *saved = CurObj;
    CurObj = Fld;
    TSelectContext *ctx = PushContext();
    ctx->Tables << Fld->TableName;
    ctx->Aliases << QString();
    ctx->SecondPass = true;
    GetSy();
    ParseExpression();
    TestSy(sy_RParent);
    PopContext();
    CurObj = saved;
    // The closing parenthesis belongs to the value, hence the + 1: for (1+2) starting at 0 the
    // parenthesis stands at 4 and 5 characters are copied. The copy comes before GetSy, which
    // moves SyStart.
    Fld->DefaultValue = CopyTxt(start, SyStart + 1 - start);
    GetSy();
}

// Puts the kind and name of the current object before the message. With no current object the base
// parser reports the message as it is.
void TIbExParser::ErrMsg(const QString &Msg)
{
    if (!CurObj) {
        TIbParser::ErrMsg(Msg);
        return;
    }
    QString prefix;
    if (dynamic_cast<TPrcData *>(CurObj))
        prefix = static_cast<TPrcData *>(CurObj)->IsFunction ? QStringLiteral("Function ") : QStringLiteral("Procedure ");
    else if (dynamic_cast<TTrgData *>(CurObj))
        prefix = QStringLiteral("Trigger ");
    else if (dynamic_cast<TViwData *>(CurObj))
        prefix = QStringLiteral("View ");
    else if (dynamic_cast<TIdxData *>(CurObj))
        prefix = QStringLiteral("Index ");
    else if (dynamic_cast<TCtrData *>(CurObj))
        prefix = QStringLiteral("Check-constraint ");
    else if (auto f = dynamic_cast<TFldData *>(CurObj))
        prefix = QStringLiteral("Field ") + f->TableName + u'/';
    prefix += CurObj->ObjName + QStringLiteral(": ");
    // DoErrorMessage is called for the first error alone. The test stands before the message is
    // added, so that this message does not count as an earlier one.
    if (!MsgManager().GetIsErr())
        DoErrorMessage(prefix + Msg + GetScriptInfo());
    // A message goes to the script position when a script is named or the text is not the object's
    // own body; otherwise it is filed with the object.
    if (!ScriptName.isEmpty() || !m_ownText)
        MsgManager().AddScriptMsg(prefix + Msg, ScriptName, GetPosX(), GetPosY(), mt_Err);
    else
        MsgManager().AddObjMsg(prefix + Msg, CurObj, GetPosX(), GetPosY(), mt_Err);
}

// --- Contexts ----------------------------------------------------------------------

void TIbExParser::SetSelectContext(TSelectContext *C) const
{
    // Takes a snapshot of the reader: position, current character and current symbol with its
    // values. The fields must match those of GotoSelectContext; one that is saved but not
    // restored, or the reverse, leaves the reader half moved after the jump back.
    C->LineNo = LineNo;
    C->ColNo = ColNo;
    C->TxtPos = TxtPos;
    C->Ch = Ch;
    C->AtEnd = m_atEnd;
    C->Sy = Sy;
    C->RawSy = m_rawSy;
    C->SyStart = SyStart;
    C->IdentStr = IdentStr;
    C->StrValue = StrValue;
    C->QuoteCh = QuoteCh;
    C->IntValue = IntValue;
}

// Moves the reader back to the snapshot. Tables, Aliases and SecondPass are not part of the
// position and are left alone, as the second pass needs what the first one collected.
void TIbExParser::GotoSelectContext(const TSelectContext *C)
{
    LineNo = C->LineNo;
    ColNo = C->ColNo;
    TxtPos = C->TxtPos;
    Ch = C->Ch;
    m_atEnd = C->AtEnd;
    Sy = C->Sy;
    m_rawSy = C->RawSy;
    SyStart = C->SyStart;
    IdentStr = C->IdentStr;
    StrValue = C->StrValue;
    QuoteCh = C->QuoteCh;
    IntValue = C->IntValue;
}

// The returned pointer stays valid while inner queries push more contexts, because the vector
// moves the owning pointers and not the contexts. It ends with the matching PopContext.
TSelectContext *TIbExParser::PushContext()
{
    m_contexts.push_back(std::make_unique<TSelectContext>());
    return m_contexts.back().get();
}

void TIbExParser::PopContext()
{
    if (!m_contexts.empty())
        m_contexts.pop_back();
}

// The model's tables come first, then the table that is just being created, then views and
// procedures. An empty name, as from a derived table without alias, finds nothing.
TDbObj *TIbExParser::FindRelation(const QString &Name) const
{
    if (!Objs || Name.isEmpty())
        return nullptr;
    if (TDbObj *t = Objs->GetTable(Name))
        return t;
    if (m_newTable && m_newTable->ObjName == Name)
        return m_newTable;
    if (TDbObj *v = Objs->GetView(Name))
        return v;
    return Objs->GetProcedure(Name);
}

// A null relation answers false, because none of the casts matches.
bool TIbExParser::HasColumn(TDbObj *Relation, const QString &Column) const
{
    if (auto t = dynamic_cast<TTblData *>(Relation))
        return t->Fields.Find(Column);
    if (auto v = dynamic_cast<TViwData *>(Relation))
        return v->Flds.Find(Column);
    // A selectable procedure shows its output parameters as columns.
    if (auto p = dynamic_cast<TPrcData *>(Relation))
        return p->OutParams.Find(Column);
    return false;
}

// Gives the table that NEW and OLD stand for in a trigger, or the table of a check constraint. For
// other objects, and for a table the model does not hold, the answer is null.
TDbObj *TIbExParser::ContextTable() const
{
    if (auto t = dynamic_cast<TTrgData *>(CurObj))
        return t->OwnObj ? t->OwnObj : (Objs ? Objs->GetTable(t->OwnName) : nullptr);
    if (auto c = dynamic_cast<TCtrData *>(CurObj))
        return Objs ? Objs->GetTable(c->TblName) : nullptr;
    return nullptr;
}

// Turns a column reference into a link from CurObj to the relation that owns the column. What
// cannot be resolved is passed over without an error, since it may be a variable or a column of a
// derived table.
void TIbExParser::AddLinkDepend(const QString &Qualifier, const QString &Name)
{
    if (!Objs || !CurObj)
        return;
    TSelectContext *top = m_contexts.empty() ? nullptr : m_contexts.back().get();
    if (!top || (top->SecondPass && top->Tables.isEmpty())) {
        // Outside any query a bare name can only be a generator (NEXT
        // VALUE FOR g) or a variable.
        if (Qualifier.isEmpty() && !Name.isEmpty() && !LocalVars.contains(Name, Qt::CaseInsensitive))
            LinkDepend(CurObj, Name, TDbObjSet{107});
        return;
    }
    // In the first pass the FROM list is still ahead and the tables are incomplete, so nothing is
    // linked yet.
    if (!top->SecondPass || Name.isEmpty())
        return;
    if (!Qualifier.isEmpty()) {
        // The search runs from the innermost query outwards, with aliases before table names. For
        // FROM ORDERS O the qualifier O is found at index 0 of Aliases, and index 0 of Tables
        // gives ORDERS; the two lists must therefore always grow together.
        for (auto it = m_contexts.rbegin(); it != m_contexts.rend(); ++it) {
            const TSelectContext &c = **it;
            qsizetype i = c.Aliases.indexOf(Qualifier);
            if (i < 0)
                i = c.Tables.indexOf(Qualifier);
            if (i < 0)
                continue;
            // The first context that knows the qualifier ends the search, even if no relation is
            // found for it. An alias of a derived table thus hides the same alias of an outer
            // query.
            if (TDbObj *rel = FindRelation(c.Tables.at(i)))
                LinkDepend(CurObj, rel, Name == u"*" ? QString() : Name);
            return;
        }
        return;
    }
    // A bare star stands for the tables of the innermost query, and each one found in the model is
    // linked as a whole.
    if (Name == u"*") {
        for (const QString &t : top->Tables)
            if (TDbObj *rel = FindRelation(t))
                LinkDepend(CurObj, rel);
        return;
    }
    // A bare column belongs to the nearest query that has a table with it. In a subselect on B
    // inside a query on A, a column that B lacks is therefore linked to A.
    for (auto it = m_contexts.rbegin(); it != m_contexts.rend(); ++it)
        for (const QString &t : (*it)->Tables) {
            TDbObj *rel = FindRelation(t);
            if (rel && HasColumn(rel, Name)) {
                LinkDepend(CurObj, rel, Name);
                return;
            }
        }
}

// External functions are tried first, then PSQL functions, which the model keeps among the
// procedures with IsFunction set. An unknown name, such as that of a built-in function, gets no
// link.
void TIbExParser::LinkFunction(const QString &Name)
{
    if (!Objs || !CurObj)
        return;
    TDbObj *f = Objs->GetFunction(Name);
    if (!f)
        if (TPrcData *p = Objs->GetProcedure(Name); p && p->IsFunction)
            f = p;
    if (!f)
        return;
    LinkDepend(CurObj, f);
    // For a column expression the table depends on the function as well, so the link is repeated
    // from the owning table with the column's name.
    if (auto col = dynamic_cast<TFldData *>(CurObj))
        if (TDbObj *table = col->Owner)
            LinkDepend(table, f, col->ObjName);
}

// --- PSQL ------------------------------------------------------------------------

void TIbExParser::ParseLocalVariables()
{
    // Reads the DECLARE lines before BEGIN, where the word VARIABLE may be missing. Each name
    // joins LocalVars at once, so that the default of a later variable can use it without being
    // taken for a generator.
    while (Sy == exDECLARE) {
        GetSy();
        if (Sy == exVARIABLE)
            GetSy();
        const QString name = ReadName();
        LocalVars << name;
        if (IsIdent(QStringLiteral("SCROLL")) || IsIdent(QStringLiteral("NO"))) {
            // The words between the name and CURSOR are skipped; the end-of-statement test keeps
            // this from running through the rest of the body when CURSOR is missing.
            while (Sy != exCURSOR && !IsStatementEnd())
                GetSy();
        }
        if (Sy == exCURSOR) {
            GetSy();
            TestAndGetSy(exFOR);
            TestAndGetSy(sy_LParent);
            if (Sy == exWITH)
                StatementWithSelect();
            else
                ParseSelect();
            TestAndGetSy(sy_RParent);
        } else {
            // A fresh field for each declaration keeps attributes of the previous type from
            // carrying over.
            m_scratch = std::make_unique<TFldData>(Objs);
            ParseDataType(m_scratch.get());
            if (Sy == exNOT) {
                GetSy();
                TestAndGetSy(exNULL);
            }
            if (Sy == exCOLLATE) {
                GetSy();
                ReadName();
            }
            if (Sy == sy_Equal || Sy == exDEFAULT) {
                GetSy();
                ParseExpression();
            }
        }
        TestAndGetSy(sy_Semicolon);
        if (ErrCount() > 0 && Sy == sy_EOF)
            return;
    }
}

// Stops at the first error inside the block, because a statement that failed may not have moved
// the reader and the loop would then meet the same symbol for ever. Enclosing blocks see the
// raised count too and stop in turn.
void TIbExParser::ParseBlock()
{
    TestAndGetSy(exBEGIN);
    const int errors = ErrCount();
    while (Sy != exEND && Sy != sy_EOF && Sy != sy_Term && ErrCount() == errors)
        ParseStatement();
    if (ErrCount() != errors)
        return;
    TestAndGetSy(exEND);
}

void TIbExParser::EndOfStatement()
{
    TestAndGetSy(sy_Semicolon);
}

// Simple statements consume their own semicolon. IF, WHILE, FOR and WHEN leave that to the
// statement they contain, so a second EndOfStatement after them would ask for a semicolon that is
// already gone.
void TIbExParser::ParseStatement()
{
    switch (Sy) {
    case exBEGIN:
        ParseBlock();
        // "END;" is accepted.
        if (Sy == sy_Semicolon)
            GetSy();
        return;
    case exEXIT:
    case exSUSPEND:
        GetSy();
        EndOfStatement();
        return;
    case exDELETE: StatementDelete(); return;
    case exINSERT: StatementInsert(false); return;
    case exUPDATE:
        GetSy();
        // UPDATE OR INSERT is read by the insert grammar. The reader stands on INSERT at that
        // point, as StatementInsert expects.
        if (Sy == exOR) {
            GetSy();
            TestSy(exINSERT);
            StatementInsert(true);
            return;
        }
        StatementUpdate();
        return;
    case exMERGE: StatementMerge(); return;
    case exEXCEPTION: {
        GetSy();
        // EXCEPTION alone raises the current exception again and names none. With a name, either
        // USING with arguments or a message expression can follow.
        if (!IsStatementEnd()) {
            const QString name = ReadName();
            LinkDepend(CurObj, name, TDbObjSet{7});
            if (Sy == exUSING) {
                GetSy();
                ParseArguments();
            } else if (!IsStatementEnd()) {
                ParseExpression();
            }
        }
        EndOfStatement();
        return;
    }
    case exEXECUTE: StatementExecute(false); return;
    case exFOR: StatementFor(); return;
    case exIF: {
        GetSy();
        ParseExpression();
        TestAndGetSy(exTHEN);
        ParseStatement();
        // The first branch has already taken its semicolon: in IF (A = 1) THEN B = 2; ELSE B = 3;
        // the reader stands on ELSE here.
        if (Sy == exELSE) {
            GetSy();
            ParseStatement();
        }
        return;
    }
    case exWHILE:
        GetSy();
        ParseExpression();
        TestAndGetSy(exDO);
        ParseStatement();
        return;
    case exWHEN: StatementWhen(); return;
    case exPOST_EVENT:
        // The event name is skipped without being read as an expression, so it leaves no link.
        while (!IsStatementEnd())
            GetSy();
        EndOfStatement();
        return;
    case exSELECT:
        ParseSelect();
        EndOfStatement();
        return;
    case exWITH:
        StatementWithSelect();
        EndOfStatement();
        return;
    case exFETCH:
        GetSy();
        ReadName();
        if (Sy == exINTO) {
            GetSy();
            ParseIntoList();
        }
        EndOfStatement();
        return;
    case exOPEN:
    case exCLOSE:
        GetSy();
        ReadName();
        EndOfStatement();
        return;
    case exSET:
        GetSy();
        // Inside a body SET is accepted for a generator or for index statistics and for nothing
        // else.
        if (Sy == exGENERATOR) {
            GetSy();
            LinkDepend(CurObj, ReadName(), TDbObjSet{107});
            TestAndGetSy(exTO);
            ParseExpression();
        } else if (Sy == exSTATISTICS) {
            GetSy();
            TestAndGetSy(exINDEX);
            LinkDepend(CurObj, ReadName(), TDbObjSet{104});
        } else {
            ErrMsg(QStringLiteral("Unknown SET-statement"));
            return;
        }
        EndOfStatement();
        return;
    case 36: // ALTER SEQUENCE g RESTART WITH n
        GetSy();
        if (IsIdent(QStringLiteral("SEQUENCE")) || Sy == exGENERATOR) {
            GetSy();
            LinkDepend(CurObj, ReadName(), TDbObjSet{107});
            if (IsIdent(QStringLiteral("RESTART"))) {
                GetSy();
                if (Sy == exWITH) {
                    GetSy();
                    ParseExpression();
                }
            }
            EndOfStatement();
            return;
        }
        ErrMsg(QStringLiteral("Unknown ALTER-statement"));
        return;
    case exIN: // IN AUTONOMOUS TRANSACTION DO statement
        GetSy();
        if (!IsIdent(QStringLiteral("AUTONOMOUS"))) {
            ErrMsg(QStringLiteral("Must be: AUTONOMOUS TRANSACTION"));
            return;
        }
        GetSy();
        if (!TestIdent(QStringLiteral("TRANSACTION")))
            return;
        GetSy();
        TestAndGetSy(exDO);
        // The inner statement consumes the semicolon, so none is read here.
        ParseStatement();
        return;
    default:
        break;
    }
    if (Sy == sy_Colon) {
        // ":var = expr" is read as an assignment to var.
        GetSy();
    }
    if (!IsNameSy()) {
        ErrMsg(QStringLiteral("Invalid statement (") + ResWordBySymbol(Sy) + u')');
        return;
    }
    const QString word = NameText();
    if (Sy == sy_Ident) {
        if (word == u"BREAK" || word == u"LEAVE" || word == u"CONTINUE") {
            GetSy();
            // A loop label may follow, as in LEAVE L1.
            if (IsNameSy())
                GetSy();
            EndOfStatement();
            return;
        }
        if (word == u"RETURN") {
            GetSy();
            ParseExpression();
            EndOfStatement();
            return;
        }
    }
    GetSy();
    // A name before a parenthesis is a call written as a statement, unless a local variable has
    // that name. Both the given object kind and the function lookup are tried, because the syntax
    // does not tell them apart.
    if (Sy == sy_LParent && !LocalVars.contains(word)) {
        LinkDepend(CurObj, word, TDbObjSet{15});
        LinkFunction(word);
        GetSy();
        if (Sy != sy_RParent)
            ParseSelectList();
        TestAndGetSy(sy_RParent);
        EndOfStatement();
        return;
    }
    // OPEN, FETCH and CLOSE of a cursor where the server's words do not
    // reserve them (a database read as of an older version): a name
    // follows, where an assignment has "=".
    if ((word == u"OPEN" || word == u"FETCH" || word == u"CLOSE") && IsNameSy() && Sy != exINTO) {
        ReadName();
        if (word == u"FETCH" && Sy == exINTO) {
            GetSy();
            ParseIntoList();
        }
        EndOfStatement();
        return;
    }
    ParseAssignment(word);
}

// The name is already read and Sy stands on what follows it: a point, an equal sign or the colon
// of a label.
void TIbExParser::ParseAssignment(const QString &Name)
{
    if (Sy == sy_Point) {
        GetSy();
        const QString column = ReadName();
        // NEW and OLD name no table of the query, so they are linked to the trigger's table
        // directly and reported as an error in any other object.
        if (Name == u"NEW" || Name == u"OLD") {
            if (!dynamic_cast<TTrgData *>(CurObj)) {
                ErrMsg(QStringLiteral("NEW./OLD. context variable is not into trigger body."));
                return;
            }
            LinkDepend(CurObj, ContextTable(), column);
        } else {
            AddLinkDepend(Name, column);
        }
    } else if (!m_contexts.empty()) {
        AddLinkDepend(QString(), Name);
    }
    if (Sy == sy_Equal) {
        GetSy();
        ParseExpression();
        EndOfStatement();
    } else if (Sy == sy_Colon) {
        // A label.
        GetSy();
    } else {
        ErrMsg(QStringLiteral("Invalid statement (? assignment)"));
    }
}

// Reads the table that INSERT, UPDATE, DELETE or MERGE works on and pushes a context for it. The
// caller must pop that context once the last clause that can name the table's columns is read.
QString TIbExParser::ParseTarget(bool WithAlias)
{
    const QString name = ReadName();
    LinkDepend(CurObj, name, TDbObjSet{0, 1});
    QString alias;
    if (WithAlias) {
        if (Sy == exAS) {
            GetSy();
            alias = ReadName();
        } else if (Sy == sy_Ident && !ExIsNoAlias(IdentStr)) {
            alias = ReadName();
        }
    }
    TSelectContext *ctx = PushContext();
    ctx->Tables << name;
    ctx->Aliases << alias;
    // The table is known from the start, so column names resolve in a single pass.
    ctx->SecondPass = true;
    return name;
}

// Does nothing without RETURNING. It has to run before PopContext, because the returned columns
// are looked up in the target's context.
void TIbExParser::ParseReturning()
{
    if (!IsIdent(QStringLiteral("RETURNING")))
        return;
    GetSy();
    ParseSelectList();
    if (Sy == exINTO) {
        GetSy();
        ParseIntoList();
    }
}

// Sy stands on INSERT on entry. The rows can come from VALUES, DEFAULT VALUES or a query, and the
// target's context stays open throughout for MATCHING and RETURNING.
void TIbExParser::StatementInsert(bool UpdateOrInsert)
{
    GetSy();
    TestAndGetSy(exINTO);
    ParseTarget(true);
    if (Sy == sy_LParent) {
        GetSy();
        for (;;) {
            QString q;
            QString c = ReadName();
            if (Sy == sy_Point) {
                GetSy();
                q = c;
                c = ReadName();
            }
            AddLinkDepend(q, c);
            if (Sy != sy_Comma)
                break;
            GetSy();
        }
        TestAndGetSy(sy_RParent);
    }
    if (Sy == exVALUES) {
        ParseValues();
    } else if (Sy == exDEFAULT) {
        GetSy();
        TestAndGetSy(exVALUES);
    } else if (Sy == exSELECT) {
        ParseSelect();
    } else if (Sy == exWITH) {
        StatementWithSelect();
    } else {
        TestSy(exVALUES);
        // The context is popped on this early way out as well, otherwise it would stay on the
        // stack and catch names of later statements.
        PopContext();
        return;
    }
    if (IsIdent(QStringLiteral("MATCHING"))) {
        GetSy();
        TestAndGetSy(sy_LParent);
        ParseSelectList();
        TestAndGetSy(sy_RParent);
    }
    Q_UNUSED(UpdateOrInsert);
    ParseReturning();
    PopContext();
    EndOfStatement();
}

// The reader is on VALUES. The row is read as a select list, so each value can be a full
// expression or a subselect.
void TIbExParser::ParseValues()
{
    GetSy();
    TestAndGetSy(sy_LParent);
    ParseSelectList();
    TestAndGetSy(sy_RParent);
}

// The column on the left of an assignment can belong to the target table alone, so a qualifier is
// read and dropped and the link goes straight to Table. In MERGE this keeps a source column of the
// same name out of it.
void TIbExParser::ReadTargetColumn(const QString &Table)
{
    QString c = ReadName();
    if (Sy == sy_Point) {
        GetSy();
        c = ReadName();
    }
    if (TDbObj *rel = FindRelation(Table))
        LinkDepend(CurObj, rel, c);
}

// Reads what UPDATE and DELETE have in common after their own part. It also pops the context
// opened by ParseTarget, so its callers must not do so.
void TIbExParser::ParseDmlTail()
{
    if (Sy == exWHERE) {
        GetSy();
        // WHERE CURRENT OF names a cursor, which is no column and gets no link.
        if (Sy == exCURRENT) {
            GetSy();
            TestAndGetSy(exOF);
            ReadName();
        } else {
            ParseExpression();
        }
    }
    if (Sy == exPLAN)
        ParseSelectPlan();
    if (Sy == exORDER) {
        GetSy();
        TestAndGetSy(exBY);
        ParseSelectList();
    }
    if (Sy == exROWS || IsIdent(QStringLiteral("ROWS")))
        ParseRows();
    ParseReturning();
    PopContext();
    EndOfStatement();
}

void TIbExParser::StatementUpdate()
{
    // UPDATE already read.
    const QString table = ParseTarget(true);
    TestAndGetSy(exSET);
    // In SET A = B + 1 the target column A is linked by ReadTargetColumn, while B is resolved by
    // ParseExpression through the context.
    for (;;) {
        ReadTargetColumn(table);
        TestAndGetSy(sy_Equal);
        ParseExpression();
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    ParseDmlTail();
}

// DELETE is still the current symbol here, unlike in StatementUpdate, whose caller had to look
// past UPDATE for OR.
void TIbExParser::StatementDelete()
{
    GetSy();
    TestAndGetSy(exFROM);
    ParseTarget(true);
    ParseDmlTail();
}

// Target and source share one context, so the ON condition and the WHEN branches can name columns
// of both. The source is entered after it is read, so a subselect in USING does not see itself as
// a table.
void TIbExParser::StatementMerge()
{
    GetSy();
    TestAndGetSy(exINTO);
    const QString table = ParseTarget(true);
    TSelectContext *ctx = m_contexts.back().get();
    TestAndGetSy(exUSING);
    if (Sy == sy_LParent) {
        GetSy();
        if (Sy == exWITH)
            StatementWithSelect();
        else
            ParseSelect();
        TestAndGetSy(sy_RParent);
        QString alias;
        if (Sy == exAS)
            GetSy();
        if (Sy == sy_Ident)
            alias = ReadName();
        // A derived source has no relation name. Its alias is entered in both lists, which keeps
        // them the same length and lets a qualified name stop at this entry.
        ctx->Tables << alias;
        ctx->Aliases << alias;
    } else {
        const QString source = ReadName();
        LinkDepend(CurObj, source, TDbObjSet{0, 1, 5});
        QString alias;
        if (Sy == exAS)
            GetSy();
        if (Sy == sy_Ident)
            alias = ReadName();
        ctx->Tables << source;
        ctx->Aliases << alias;
    }
    TestAndGetSy(exON);
    ParseExpression();
    // Each round reads one WHEN [NOT] MATCHED [AND condition] THEN branch. An unexpected word
    // leaves the loop, and the context is still popped below.
    while (Sy == exWHEN) {
        GetSy();
        if (Sy == exNOT)
            GetSy();
        if (!TestIdent(QStringLiteral("MATCHED")))
            break;
        GetSy();
        if (Sy == exAND) {
            GetSy();
            ParseExpression();
        }
        TestAndGetSy(exTHEN);
        if (Sy == exUPDATE) {
            GetSy();
            TestAndGetSy(exSET);
            for (;;) {
                ReadTargetColumn(table);
                TestAndGetSy(sy_Equal);
                ParseExpression();
                if (Sy != sy_Comma)
                    break;
                GetSy();
            }
        } else if (Sy == exDELETE) {
            GetSy();
        } else if (Sy == exINSERT) {
            GetSy();
            if (Sy == sy_LParent) {
                GetSy();
                for (;;) {
                    ReadTargetColumn(table);
                    if (Sy != sy_Comma)
                        break;
                    GetSy();
                }
                TestAndGetSy(sy_RParent);
            }
            if (Sy == exVALUES)
                ParseValues();
        } else {
            ErrMsg(QStringLiteral("Must be: UPDATE / DELETE / INSERT (MERGE statement)"));
            break;
        }
    }
    ParseReturning();
    PopContext();
    EndOfStatement();
}

void TIbExParser::ParseArguments()
{
    // ( expr, ... ) or ( name := expr, ... ); EXCESS marks a named one that
    // the statement need not use.
    TestAndGetSy(sy_LParent);
    if (Sy == sy_RParent) {
        GetSy();
        return;
    }
    for (;;) {
        if (IsIdent(QStringLiteral("EXCESS")))
            GetSy();
        ParseExpression();
        // In NAME := 5 the first ParseExpression has read the name, and := arrives as a colon and
        // an equal sign. For a plain argument Sy is already on the comma or the parenthesis.
        if (Sy == sy_Colon) {
            GetSy();
            TestAndGetSy(sy_Equal);
            ParseExpression();
        }
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    TestAndGetSy(sy_RParent);
}

// InFor says that EXECUTE STATEMENT is the source of a FOR loop. The semicolon is then not asked
// for, because DO follows.
void TIbExParser::StatementExecute(bool InFor)
{
    GetSy();
    if (Sy == exPROCEDURE) {
        GetSy();
        const QString name = ReadName();
        LinkDepend(CurObj, name, TDbObjSet{5});
        if (Sy == sy_LParent) {
            GetSy();
            if (Sy != sy_RParent)
                ParseSelectList();
            TestAndGetSy(sy_RParent);
        } else if (!IsStatementEnd() && Sy != exRETURNING_VALUES) {
            ParseSelectList();
        }
        if (Sy == exRETURNING_VALUES) {
            GetSy();
            // The parentheses around the targets are optional, but an opened one has to be closed.
            const bool parens = Sy == sy_LParent;
            if (parens)
                GetSy();
            ParseIntoList();
            if (parens)
                TestAndGetSy(sy_RParent);
        }
        EndOfStatement();
        return;
    }
    if (!IsIdent(QStringLiteral("STATEMENT"))) {
        ErrMsg(QStringLiteral("Must be: PROCEDURE / STATEMENT."));
        return;
    }
    GetSy();
    // The SQL passed here is known at run time at the earliest, so links come from the names in
    // the expression that builds it and not from the statement inside its strings.
    ParseExpression();
    if (Sy == sy_LParent)
        ParseArguments();
    // Options: WITH {AUTONOMOUS | COMMON} TRANSACTION, WITH CALLER
    // PRIVILEGES, ON EXTERNAL [DATA SOURCE] x, AS USER x, PASSWORD x,
    // ROLE x.
    for (;;) {
        if (Sy == exWITH) {
            GetSy();
            // This passes AUTONOMOUS, COMMON or CALLER without a check.
            GetSy();
            if (IsIdent(QStringLiteral("TRANSACTION")) || IsIdent(QStringLiteral("PRIVILEGES")) || Sy == 167)
                GetSy();
        } else if (Sy == exON) {
            GetSy();
            GetSy(); // EXTERNAL
            if (IsIdent(QStringLiteral("DATA"))) {
                GetSy();
                GetSy();
            }
            ParseExprFactor();
        } else if (Sy == exAS) {
            GetSy();
            GetSy(); // USER
            ParseExprFactor();
        } else if (Kw(161) || Kw(184)) { // PASSWORD, ROLE
            GetSy();
            ParseExprFactor();
        } else {
            break;
        }
    }
    if (Sy == exINTO) {
        GetSy();
        ParseIntoList();
    }
    if (!InFor)
        EndOfStatement();
}

// The loop source takes its own INTO list, so only the optional cursor name is left before DO. The
// loop body is one statement and consumes its own semicolon.
void TIbExParser::StatementFor()
{
    GetSy();
    if (Sy == exSELECT) {
        ParseSelect();
    } else if (Sy == exWITH) {
        StatementWithSelect();
    } else if (Sy == exEXECUTE) {
        StatementExecute(true);
    } else {
        ErrMsg(QStringLiteral("Must be: SELECT / EXECUTE STATEMENT (FOR ... DO)"));
        return;
    }
    if (Sy == exAS) {
        GetSy();
        TestAndGetSy(exCURSOR);
        // The cursor name joins the local variables, so that a later bare use outside a query is
        // not linked as a generator.
        LocalVars << ReadName();
    }
    TestAndGetSy(exDO);
    ParseStatement();
}

// Several conditions can share one handler, as in WHEN SQLCODE -803, GDSCODE x DO. Named
// exceptions are linked; codes are passed over.
void TIbExParser::StatementWhen()
{
    GetSy();
    for (;;) {
        if (Sy == exANY) {
            GetSy();
        } else if (Sy == exEXCEPTION) {
            GetSy();
            LinkDepend(CurObj, ReadName(), TDbObjSet{7});
        } else if (Sy == exGDSCODE || Sy == exSQLCODE || IsIdent(QStringLiteral("SQLSTATE"))) {
            GetSy();
            // A negative code comes as a minus sign and a number, two symbols in all.
            if (Sy == sy_Minus)
                GetSy();
            GetSy();
        } else {
            ErrMsg(QStringLiteral("Must be: ANY / EXCEPTION / GDSCODE / SQLCODE (WHEN ... DO)"));
            return;
        }
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    TestAndGetSy(exDO);
    ParseStatement();
}

void TIbExParser::StatementWithSelect()
{
    // WITH [RECURSIVE] name [(cols)] AS (select), ... select
    TestAndGetSy(exWITH);
    if (IsIdent(QStringLiteral("RECURSIVE")))
        GetSy();
    QStringList names;
    for (;;) {
        names << ReadName();
        if (Sy == sy_LParent)
            ParseColumnList();
        TestAndGetSy(exAS);
        TestAndGetSy(sy_LParent);
        // Each named select is read with contexts of its own, and the tables it uses are linked
        // there.
        ParseSelect();
        TestAndGetSy(sy_RParent);
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    // The names must be followed by the main select, which ParseSelect reads from its SELECT word
    // on.
    TestSy(exSELECT);
    ParseSelect();
}

// --- Queries -----------------------------------------------------------------------

void TIbExParser::ParseSelect()
{
    // Reads one select with the clauses after it, in the order they are written. The clauses after
    // FROM are read once, with the tables of both passes already in the context.
    TestAndGetSy(exSELECT);
    for (;;) {
        if (IsIdent(QStringLiteral("FIRST")) || IsIdent(QStringLiteral("SKIP"))) {
            const TIBSQLServerVersionType v = IBServerOptions()->GetServerVersion();
            // For these server versions FIRST and SKIP are ordinary names and are left for the
            // select list to read as columns.
            if (v == st_InterBase_4x || v == st_InterBase_5x || v == st_InterBase_6x)
                break;
            GetSy();
            ParseExprFactor();
        } else {
            break;
        }
    }
    if (Sy == exDISTINCT || Sy == exALL)
        GetSy();
    TSelectContext *ctx = PushContext();
    // The snapshot stands after FIRST, SKIP and DISTINCT, so the second pass starts on the first
    // item of the select list and does not read those words again.
    SetSelectContext(ctx);
    const int errors = ErrCount();
    const auto rows = [&] {
        ParseSelectList();
        // INTO is accepted here and again at the very end, because PSQL writes it in either place.
        if (Sy == exINTO) {
            GetSy();
            ParseIntoList();
        }
        if (Sy == exFROM) {
            GetSy();
            ParseFromList();
        }
    };
    // A select nested in the list or in FROM is read anew in each pass and makes two passes of its
    // own, so without errors its list is walked 2 x 2 = 4 times. The same link can therefore be
    // requested repeatedly.
    rows();
    if (ErrCount() == errors) {
        // The flag has to be set before the list is read again: it lets AddLinkDepend resolve
        // columns and keeps ParseTableRef from entering each table twice.
        ctx->SecondPass = true;
        GotoSelectContext(ctx);
        rows();
    }
    if (Sy == exWHERE) {
        GetSy();
        ParseExpression();
    }
    if (Sy == exGROUP) {
        GetSy();
        TestAndGetSy(exBY);
        ParseSelectList();
    }
    if (Sy == exHAVING) {
        GetSy();
        ParseExpression();
    }
    if (Sy == exPLAN)
        ParseSelectPlan();
    if (Sy == exUNION) {
        GetSy();
        if (Sy == exDISTINCT || Sy == exALL)
            GetSy();
        // The recursion reads the rest of the union, so a closing ORDER BY is taken by the last
        // select. This select's context is still on the stack, so names the last one lacks are
        // looked up here.
        ParseSelect();
    }
    if (Sy == exORDER) {
        GetSy();
        TestAndGetSy(exBY);
        ParseSelectList();
    }
    // The word comes as a keyword or as a plain name depending on the word table in use, so both
    // are tested.
    if (Sy == exROWS || IsIdent(QStringLiteral("ROWS")))
        ParseRows();
    if (IsIdent(QStringLiteral("OFFSET"))) {
        GetSy();
        ParseExpression();
        if (Sy == exROWS || IsIdent(QStringLiteral("ROWS")) || IsIdent(QStringLiteral("ROW")))
            GetSy();
    }
    if (Sy == exFETCH) {
        // FETCH {FIRST | NEXT} n {ROW | ROWS} ONLY
        GetSy();
        GetSy();
        // The count may be missing, as in FETCH FIRST ROW ONLY; ROW or ROWS then follows at once
        // and must not be read as an expression.
        if (!IsIdent(QStringLiteral("ROW")) && !IsIdent(QStringLiteral("ROWS")) && Sy != exROWS)
            ParseExpression();
        GetSy();
        if (!TestIdent(QStringLiteral("ONLY")))
            return;
        GetSy();
    }
    if (Sy == exFOR) {
        // FOR UPDATE [OF list]; a FOR that starts a statement is no part.
        GetSy();
        TestAndGetSy(exUPDATE);
        if (Sy == exOF) {
            GetSy();
            ParseSelectList();
        }
    }
    if (Sy == exWITH) {
        GetSy();
        if (IsIdent(QStringLiteral("LOCK"))) {
            GetSy();
        } else if (Kw(54)) {
            GetSy();
            if (!Kw(151)) {
                ErrMsg(QStringLiteral("Must be: WITH LOCK / WITH CHECK OPTION"));
                return;
            }
            GetSy();
        } else {
            ErrMsg(QStringLiteral("Must be: WITH LOCK / WITH CHECK OPTION"));
            return;
        }
    }
    if (Sy == exINTO) {
        GetSy();
        ParseIntoList();
    }
    // Popped last, because ORDER BY and the other trailing clauses still resolve columns in this
    // context.
    PopContext();
}

// Sy stands on ROWS. One value or a range is accepted, as in ROWS 11 TO 20, followed by the
// optional BY, PERCENT and WITH parts.
void TIbExParser::ParseRows()
{
    GetSy();
    ParseExpression();
    if (Sy == exTO) {
        GetSy();
        ParseExpression();
    }
    if (Sy == exBY) {
        GetSy();
        ParseExpression();
    }
    if (Kw(240)) // PERCENT
        GetSy();
    if (Sy == exWITH) {
        GetSy();
        GetSy(); // TIES
    }
}

// Serves select lists, GROUP BY, ORDER BY, VALUES, IN lists and call arguments alike. It therefore
// accepts an alias, ASC or DESC and NULLS FIRST or LAST after each item, even where the particular
// clause has no use for them.
void TIbExParser::ParseSelectList()
{
    for (;;) {
        ParseExpression();
        if (Sy == exAS) {
            GetSy();
            // An alias is read and dropped; it names nothing in the model.
            ReadName();
        } else if (Sy == sy_Ident && !ExIsNoAlias(IdentStr)) {
            GetSy();
        }
        if (Sy == exASC || Sy == exDESC)
            GetSy();
        if (IsIdent(QStringLiteral("NULLS"))) {
            GetSy();
            if (!IsIdent(QStringLiteral("FIRST")) && !IsIdent(QStringLiteral("LAST"))) {
                ErrMsg(QStringLiteral("Must be: NULLS FIRST / NULLS LAST (order by clause)."));
                return;
            }
            GetSy();
        }
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
}

void TIbExParser::ParseIntoList()
{
    for (;;) {
        if (Sy == sy_Colon)
            GetSy();
        QString q;
        QString name = ReadName();
        if (Sy == sy_Point) {
            // NEW.c in a trigger.
            GetSy();
            q = name;
            name = ReadName();
            if ((q == u"NEW" || q == u"OLD") && dynamic_cast<TTrgData *>(CurObj))
                LinkDepend(CurObj, ContextTable(), name);
        }
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
}

void TIbExParser::ParseFromList()
{
    for (;;) {
        ParseJoinedTable();
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
}

// Reads one table and the joins chained to it. The join words are passed one by one if present, so
// LEFT OUTER JOIN and a plain JOIN take the same path, and the chain ends where JOIN is missing.
void TIbExParser::ParseJoinedTable()
{
    ParseTableRef();
    for (;;) {
        if (Sy == exNATURAL)
            GetSy();
        if (Sy == exFULL || Sy == exLEFT || Sy == exRIGHT || Sy == exINNER || Sy == exCROSS)
            GetSy();
        if (Sy == exOUTER)
            GetSy();
        if (Sy != exJOIN)
            break;
        GetSy();
        ParseTableRef();
        if (Sy == exON) {
            GetSy();
            // In the first pass this condition is just walked; its columns are linked in the
            // second, when the tables after it are known too.
            ParseExpression();
        } else if (Sy == exUSING) {
            GetSy();
            ParseColumnList();
        }
    }
}

// Adds one source to the context that is on top on entry. The pointer is taken before a derived
// table pushes its own context, so the alias ends up with the outer query.
void TIbExParser::ParseTableRef()
{
    TSelectContext *ctx = m_contexts.empty() ? nullptr : m_contexts.back().get();
    const auto readAlias = [&]() -> QString {
        if (Sy == exAS) {
            GetSy();
            return ReadName();
        }
        if (Sy == sy_Ident && !ExIsNoAlias(IdentStr))
            return ReadName();
        return QString();
    };
    if (Sy == sy_LParent) {
        GetSy();
        if (Sy == exSELECT || Sy == exWITH) {
            if (Sy == exWITH)
                StatementWithSelect();
            else
                ParseSelect();
            TestAndGetSy(sy_RParent);
            const QString alias = readAlias();
            if (Sy == sy_LParent)
                ParseColumnList();
            // Tables are entered in the first pass alone; the second walks the same text and would
            // double them.
            if (ctx && !ctx->SecondPass) {
                ctx->Tables << alias;
                ctx->Aliases << alias;
            }
            return;
        }
        // Parentheses around a join only group it, so its tables go into the same context.
        ParseJoinedTable();
        TestAndGetSy(sy_RParent);
        return;
    }
    const QString name = ReadName();
    LinkDepend(CurObj, name, TDbObjSet{0, 1, 5});
    // Arguments after the name mean a selectable procedure, as in FROM P(1, 2) X.
    if (Sy == sy_LParent) {
        GetSy();
        if (Sy != sy_RParent)
            ParseSelectList();
        TestAndGetSy(sy_RParent);
    }
    const QString alias = readAlias();
    if (ctx && !ctx->SecondPass) {
        // A missing alias is entered as an empty string, so that both lists keep the same index
        // for this table.
        ctx->Tables << name;
        ctx->Aliases << alias;
    }
}

// Handles nested plans such as PLAN JOIN (A NATURAL, B INDEX (IX_B)). The lambda calls itself for
// an inner plan, which is why it is stored in a std::function with its type written out.
void TIbExParser::ParseSelectPlan()
{
    GetSy();
    const std::function<void()> plan = [&] {
        if (Sy == exJOIN || Sy == exMERGE || Sy == exSORT) {
            GetSy();
            // SORT can be followed by MERGE, and both words are passed before the parenthesis.
            if (Sy == exMERGE)
                GetSy();
        }
        TestAndGetSy(sy_LParent);
        for (;;) {
            if (Sy == sy_LParent || Sy == exJOIN || Sy == exSORT || Sy == exMERGE) {
                plan();
            } else if (IsNameSy()) {
                GetSy();
                // A second name can follow the first one, as when a table is reached through a
                // view's alias.
                if (Sy == sy_Ident)
                    GetSy();
                if (Sy == exNATURAL) {
                    GetSy();
                } else if (Sy == exINDEX || Sy == exORDER) {
                    const bool order = Sy == exORDER;
                    GetSy();
                    const auto index = [&] {
                        const QString name = ReadName();
                        // An index name the model does not hold is read without a link.
                        if (Objs && Objs->GetIndex(name))
                            LinkDepend(CurObj, name, TDbObjSet{104});
                    };
                    // ORDER names one index without parentheses and may be followed by INDEX and a
                    // list, as in T ORDER IX1 INDEX (IX2). After INDEX alone the list follows
                    // directly.
                    if (order) {
                        index();
                        if (Sy == exINDEX)
                            GetSy();
                    }
                    if (Sy == sy_LParent) {
                        GetSy();
                        for (;;) {
                            index();
                            if (Sy != sy_Comma)
                                break;
                            GetSy();
                        }
                        TestAndGetSy(sy_RParent);
                    }
                } else {
                    ErrMsg(QStringLiteral("Invalid symbol in PLAN-expression: ") + ResWordBySymbol(Sy));
                    return;
                }
            } else {
                ErrMsg(QStringLiteral("Invalid symbol in PLAN-expression: ") + ResWordBySymbol(Sy));
                return;
            }
            if (Sy != sy_Comma)
                break;
            GetSy();
        }
        TestAndGetSy(sy_RParent);
    };
    plan();
}

// --- Expressions --------------------------------------------------------------------

void TIbExParser::ParseExpression()
{
    // AND and OR are read on one level and without precedence. This is enough because no tree is
    // built: the same names are met in the same order either way.
    if (Sy == exNOT)
        GetSy();
    ParseCondTerm();
    while (Sy == exAND || Sy == exOR) {
        GetSy();
        if (Sy == exNOT)
            GetSy();
        ParseCondTerm();
    }
}

// Reads a value followed by any number of comparisons or predicates, and returns at the first
// symbol that is neither.
void TIbExParser::ParseCondTerm()
{
    ParseCondFactor();
    for (;;) {
        switch (Sy) {
        case sy_Equal:
        case sy_Less:
        case sy_Greater:
        case sy_LessEqual:
        case sy_GreaterEqual:
        case sy_NotEqual:
        case sy_DblEqual:
            GetSy();
            // a = ANY (select), a > ALL (select)
            if (Sy == exALL || Sy == exANY || Sy == exSOME) {
                ParseCondFactor();
                continue;
            }
            ParseCondFactor();
            // Here continue goes on with the outer loop, while the break under default leaves the
            // switch alone and moves on to the predicates below.
            continue;
        default:
            break;
        }
        bool negated = false;
        if (Sy == exNOT) {
            negated = true;
            GetSy();
        }
        if (Sy == exBETWEEN) {
            GetSy();
            // The bounds are simple expressions, because ParseExpression would swallow the AND. In
            // X BETWEEN 1 AND 5 AND Y = 2 the first AND is consumed here and the second is left
            // for ParseExpression.
            SimpleExpression();
            TestAndGetSy(exAND);
            SimpleExpression();
        } else if (Sy == exCONTAINING) {
            GetSy();
            SimpleExpression();
        } else if (Sy == exIN) {
            GetSy();
            TestAndGetSy(sy_LParent);
            if (Sy == exSELECT)
                ParseSelect();
            else if (Sy == exWITH)
                StatementWithSelect();
            else
                ParseSelectList();
            TestAndGetSy(sy_RParent);
        } else if (Sy == exIS) {
            GetSy();
            if (Sy == exNOT)
                GetSy();
            if (Sy == exNULL) {
                GetSy();
            } else if (Sy == exDISTINCT) {
                GetSy();
                TestAndGetSy(exFROM);
                SimpleExpression();
            } else if (IsIdent(QStringLiteral("TRUE")) || IsIdent(QStringLiteral("FALSE"))
                       || IsIdent(QStringLiteral("UNKNOWN"))) {
                GetSy();
            } else {
                ErrMsg(QStringLiteral("Must be: NULL/DISTINCT FROM."));
                return;
            }
        } else if (Sy == exLIKE) {
            GetSy();
            SimpleExpression();
            if (Sy == exESCAPE) {
                GetSy();
                SimpleExpression();
            }
        } else if (Sy == exSTARTING) {
            GetSy();
            // WITH is optional after STARTING.
            if (Sy == exWITH)
                GetSy();
            SimpleExpression();
        } else if (IsIdent(QStringLiteral("SIMILAR"))) {
            GetSy();
            TestAndGetSy(exTO);
            SimpleExpression();
            if (Sy == exESCAPE) {
                GetSy();
                SimpleExpression();
            }
        } else if (negated) {
            ErrMsg(QStringLiteral("Must be: IS/IN/EXISTS/SINGULAR/LIKE/BETWEEN/STARTING/CONTAINING."));
            return;
        } else {
            return;
        }
    }
}

void TIbExParser::ParseCondFactor()
{
    // These trigger conditions are complete by themselves. They are caught first, because as
    // ordinary names they would be looked up as columns or generators.
    if (IsIdent(QStringLiteral("INSERTING")) || IsIdent(QStringLiteral("UPDATING"))
        || IsIdent(QStringLiteral("DELETING"))) {
        GetSy();
        return;
    }
    if (Sy == exNOT) {
        GetSy();
        ParseCondTerm();
        return;
    }
    // The parentheses are required here, and they may hold a query or a plain list.
    if (Sy == exALL || Sy == exANY || Sy == exSOME || Sy == exEXISTS || Sy == exSINGULAR) {
        GetSy();
        TestAndGetSy(sy_LParent);
        if (Sy == exSELECT)
            ParseSelect();
        else if (Sy == exWITH)
            StatementWithSelect();
        else
            ParseSelectList();
        TestAndGetSy(sy_RParent);
        return;
    }
    SimpleExpression();
}

// Takes an optional sign, then terms joined by plus, minus or ||. It stops before comparisons, AND
// and IN, which is why callers use it where one of those words belongs to the surrounding
// construct.
void TIbExParser::SimpleExpression()
{
    if (Sy == sy_Minus || Sy == sy_Plus)
        GetSy();
    ParseExprTerm();
    while (Sy == sy_Plus || Sy == sy_Minus || Sy == sy_Concat) {
        GetSy();
        ParseExprTerm();
    }
}

// A star met here follows an operand and so is a multiplication; a star in the place of an operand
// is handled by ParseExprFactor.
void TIbExParser::ParseExprTerm()
{
    ParseExprFactor();
    while (Sy == sy_Star || Sy == sy_Slash) {
        GetSy();
        ParseExprFactor();
    }
}

// PARTITION BY and ORDER BY are read as lists so that their columns are linked; the frame after
// them is skipped symbol by symbol.
void TIbExParser::ParseOver()
{
    // OVER ( [PARTITION BY list] [ORDER BY list] [frame] ) or OVER name
    GetSy();
    if (Sy != sy_LParent) {
        ReadName();
        return;
    }
    GetSy();
    if (IsIdent(QStringLiteral("PARTITION"))) {
        GetSy();
        TestAndGetSy(exBY);
        ParseSelectList();
    }
    if (Sy == exORDER) {
        GetSy();
        TestAndGetSy(exBY);
        ParseSelectList();
    }
    // A frame clause (ROWS/RANGE ...) is read up to the closing parenthesis.
    int depth = 1;
    // depth starts at 1 for the parenthesis opened above. An inner pair raises it to 2 and back to
    // 1, and the one that brings it to 0 is left for TestAndGetSy. The tests for the end of the
    // text stop an unclosed window.
    while (Sy != sy_EOF && Sy != sy_Term) {
        if (Sy == sy_LParent)
            ++depth;
        else if (Sy == sy_RParent && --depth == 0)
            break;
        GetSy();
    }
    TestAndGetSy(sy_RParent);
}

// Gives the functions whose arguments are separated by words a branch each, and reads the rest as
// a comma list. The closing parenthesis and an OVER clause are shared by all branches that come
// through without an early return.
void TIbExParser::ParseCall(const QString &Name)
{
    // The reader is on "(".
    GetSy();
    if (Name == u"SUBSTRING") {
        ParseExpression();
        if (Sy == exFROM) {
            GetSy();
            ParseExpression();
            if (Sy == exFOR) {
                GetSy();
                ParseExpression();
            }
        } else if (IsIdent(QStringLiteral("SIMILAR"))) {
            GetSy();
            ParseExpression();
            TestAndGetSy(exESCAPE);
            ParseExpression();
        }
    } else if (Name == u"TRIM") {
        if (IsIdent(QStringLiteral("LEADING")) || IsIdent(QStringLiteral("TRAILING")) || IsIdent(QStringLiteral("BOTH")))
            GetSy();
        // In TRIM(BOTH FROM S) no characters are given and FROM follows at once; in TRIM(S) the
        // one expression read here is the whole argument.
        if (Sy != exFROM)
            ParseExpression();
        if (Sy == exFROM) {
            GetSy();
            ParseExpression();
        }
    } else if (Name == u"OVERLAY") {
        ParseExpression();
        if (IsIdent(QStringLiteral("PLACING"))) {
            GetSy();
            ParseExpression();
        }
        if (Sy == exFROM) {
            GetSy();
            ParseExpression();
        }
        if (Sy == exFOR) {
            GetSy();
            ParseExpression();
        }
    } else if (Name == u"DATEADD" || Name == u"DATEDIFF") {
        // DATEADD(n unit TO d), DATEADD(unit, n, d), DATEDIFF(unit FROM a TO
        // b), DATEDIFF(unit, a, b): the unit is no column.
        if (IsNameSy() && ExIsTimePart(NameText())) {
            GetSy();
            // For DATEDIFF(DAY FROM A TO B) this path passes DAY and FROM, reads A, passes TO and
            // reads B. DATEADD(DAY, 1, D) takes the same steps with commas in place of the words.
            if (Sy == sy_Comma || Sy == exFROM) {
                GetSy();
                ParseExpression();
                if (Sy == sy_Comma || Sy == exTO) {
                    GetSy();
                    ParseExpression();
                }
            }
        } else {
            // In DATEADD(1 DAY TO D) the amount comes first, so the unit is passed after it, and D
            // is read behind TO.
            ParseExpression();
            if (IsNameSy() && ExIsTimePart(NameText()))
                GetSy();
            if (Sy == exTO || Sy == sy_Comma) {
                GetSy();
                ParseExpression();
            }
        }
    } else if (Name == u"EXTRACT") {
        // The part is checked against the known names, because read as an expression it would be
        // looked up as a column.
        if (!IsNameSy() || !ExIsTimePart(NameText())) {
            ErrMsg(QStringLiteral("Invalid <part> in EXTRACT(part FROM value) function."));
            return;
        }
        GetSy();
        TestAndGetSy(exFROM);
        ParseExpression();
    } else if (Sy != sy_RParent) {
        // DISTINCT or ALL may open the argument list of functions that have no branch of their own
        // in ParseExprFactor.
        if (Sy == exDISTINCT || Sy == exALL)
            GetSy();
        ParseSelectList();
    }
    TestAndGetSy(sy_RParent);
    if (IsIdent(QStringLiteral("OVER")))
        ParseOver();
}

// Reads a single operand and leaves Sy behind it. Branches that end in break reach the COLLATE
// check at the bottom; those that return skip it.
void TIbExParser::ParseExprFactor()
{
    switch (Sy) {
    case sy_LParent:
        GetSy();
        if (Sy == exSELECT) {
            ParseSelect();
        } else if (Sy == exWITH) {
            StatementWithSelect();
        } else {
            ParseExpression();
            // Several values in parentheses form a row or a list, and each is read in turn.
            while (Sy == sy_Comma) {
                GetSy();
                ParseExpression();
            }
        }
        TestAndGetSy(sy_RParent);
        break;
    // A name after a colon is a variable, so it is read without a lookup.
    case sy_Colon:
        GetSy();
        ReadName();
        break;
    case exCAST:
        GetSy();
        TestAndGetSy(sy_LParent);
        ParseExpression();
        TestAndGetSy(exAS);
        // The target type is read into a fresh scratch field, since only the operand of the cast
        // can bring links of its own at this place.
        m_scratch = std::make_unique<TFldData>(Objs);
        ParseDataType(m_scratch.get());
        TestAndGetSy(sy_RParent);
        break;
    case exGEN_ID: {
        GetSy();
        TestAndGetSy(sy_LParent);
        // The first argument is a generator's name, so it is read as a name and not as an
        // expression, which would search for a column.
        const QString name = ReadName();
        LinkDepend(CurObj, name, TDbObjSet{14});
        if (Sy == sy_Comma) {
            GetSy();
            ParseExpression();
        }
        TestAndGetSy(sy_RParent);
        break;
    }
    case exUPPER:
    case exLEFT:
    case exRIGHT:
    case exEXTRACT:
    case exPOSITION: {
        // LEFT and RIGHT also open joins, so these functions come as keywords and not as names.
        // The text is fetched before GetSy changes Sy, because ParseCall chooses its branch by it.
        const QString name = ResWordBySymbol(Sy);
        GetSy();
        if (Sy != sy_LParent) {
            TestSy(sy_LParent);
            return;
        }
        if (name == u"POSITION") {
            // POSITION(a IN b) or POSITION(a, b [, start])
            GetSy();
            // ParseExpression would take the IN of POSITION(A IN B) for a predicate and ask for a
            // parenthesis, so the first operand is read as a simple expression.
            SimpleExpression();
            if (Sy == exIN || Sy == sy_Comma) {
                GetSy();
                ParseSelectList();
            }
            TestAndGetSy(sy_RParent);
        } else {
            ParseCall(name);
        }
        break;
    }
    case exCASE: {
        GetSy();
        // CASE X WHEN 1 THEN ... has an operand before the first WHEN, while CASE WHEN X = 1 THEN
        // ... has none.
        if (Sy != exWHEN)
            ParseExpression();
        while (Sy == exWHEN) {
            GetSy();
            ParseExpression();
            TestAndGetSy(exTHEN);
            ParseExpression();
        }
        if (Sy == exELSE) {
            GetSy();
            ParseExpression();
        }
        TestAndGetSy(exEND);
        break;
    }
    case exAVG:
    case exCOUNT:
    case exMAX:
    case exMIN:
    case exSUM:
        GetSy();
        if (Sy != sy_LParent) {
            TestSy(sy_LParent);
            return;
        }
        GetSy();
        if (Sy == exDISTINCT || Sy == exALL)
            GetSy();
        // The star of COUNT(*) is passed here and does not reach AddLinkDepend, as it counts rows
        // and names no columns.
        if (Sy == sy_Star)
            GetSy();
        else
            ParseExpression();
        TestAndGetSy(sy_RParent);
        if (IsIdent(QStringLiteral("OVER")))
            ParseOver();
        break;
    case exSELECT:
        ParseSelect();
        break;
    case sy_Minus:
    case sy_Plus:
        GetSy();
        ParseExprFactor();
        break;
    case sy_Star:
        // A star in the place of an operand is the one of SELECT *, which links the tables of the
        // query.
        AddLinkDepend(QString(), QStringLiteral("*"));
        GetSy();
        break;
    case exCURRENT_TIME:
    case exCURRENT_TIMESTAMP:
        GetSy();
        // An optional precision follows, as in CURRENT_TIMESTAMP(3), and has to be a whole number.
        if (Sy == sy_LParent) {
            GetSy();
            TestAndGetSy(sy_Integer);
            TestAndGetSy(sy_RParent);
        }
        break;
    case exINTRODUCER:
    case exDISTINCT:
        // These words stand before an operand, so the operand itself is read by a second call.
        GetSy();
        ParseExprFactor();
        break;
    case exDATE:
    case exTIME:
    case exTIMESTAMP:
        // DATE '2024-01-01'
        GetSy();
        TestAndGetSy(sy_String);
        break;
    case sy_Integer:
    case sy_Float:
    case sy_String:
    case exNULL:
    case exCURRENT_DATE:
    case exGDSCODE:
    case exSQLCODE:
    case exRDB_DB_KEY:
    case exUSER:
    case exVALUE:
        GetSy();
        break;
    default: {
        if (!IsNameSy()) {
            ErrMsg(QStringLiteral("Invalid factor in expression (") + ResWordBySymbol(Sy) + u')');
            return;
        }
        // The meaning of a name depends on the symbol after it: a parenthesis makes it a call, a
        // point a qualifier, and otherwise it is a column, a variable or a context value.
        const QString name = NameText();
        GetSy();
        if (Sy == sy_LParent) {
            static const QStringList builtIn = {
                QStringLiteral("COALESCE"), QStringLiteral("NULLIF"), QStringLiteral("IIF"),
                QStringLiteral("SUBSTRING"), QStringLiteral("TRIM"), QStringLiteral("EXTRACT"),
                QStringLiteral("DATEADD"), QStringLiteral("DATEDIFF"), QStringLiteral("OVERLAY")};
            // Built-in functions are kept out of the lookup, so that an object of the same name in
            // the model is not linked for them.
            if (!builtIn.contains(name)) {
                LinkFunction(name);
                // A database-wide lookup only finds what the model holds.
            }
            ParseCall(name);
            break;
        }
        // NEXT is an ordinary name unless VALUE follows, and then the name after FOR is a
        // generator.
        if (name == u"NEXT" && Kw(exVALUE)) {
            GetSy();
            TestAndGetSy(exFOR);
            const QString gen = ReadName();
            LinkDepend(CurObj, gen, TDbObjSet{107});
            if (IsIdent(QStringLiteral("STEP"))) {
                GetSy();
                ParseExprFactor();
            }
            break;
        }
        if (Sy != sy_Point) {
            if (!ExIsContextVariable(name))
                AddLinkDepend(QString(), name);
        } else {
            GetSy();
            QString column;
            if (Sy == sy_Star) {
                column = QStringLiteral("*");
                GetSy();
            } else {
                column = ReadName();
            }
            // With no table behind NEW or OLD, as in a procedure, the word is treated as a usual
            // alias or table name.
            if ((name == u"NEW" || name == u"OLD") && ContextTable())
                LinkDepend(CurObj, ContextTable(), column);
            else
                AddLinkDepend(name, column);
        }
        // Brackets hold the subscripts of an array column, as in A[1, 2].
        if (Sy == sy_LBracket) {
            GetSy();
            ParseSelectList();
            TestAndGetSy(sy_RBracket);
        }
        break;
    }
    }
    // COLLATE can follow any operand that got this far; the collation name is read without a link.
    if (Sy == exCOLLATE) {
        GetSy();
        ReadName();
    }
}
