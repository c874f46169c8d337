/*
 * Reads Transact-SQL scripts into an object model by recursive descent. Each reading method works
 * on the shared reader state (Sy, IdentStr, StrValue, IntValue) and leaves Sy on the first symbol
 * that is not its own. ParseScript reads the batches and files the objects, then reads view bodies
 * a second time and links dependencies, because an object may be named before it is defined.
 * ParseObjText and ParseObjBody use the same methods on source text already stored in an object.
 * Bindings of rules and defaults to user types are kept in two maps, so that columns read later
 * can take them.
 */
#include "dbcMSSQLParser.h"

#include <QtCore/QSet>

#include "dbcComp_Ctr.h"
#include "dbcComp_Dmn.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Rol.h"
#include "dbcComp_Def.h"
#include "dbcComp_Sch.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"
#include "dbcCustomSQLExec.h"
#include "dbcMsg.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <algorithm>

namespace {

// A first character outside this set forces brackets. Everything from code 192 up counts as a
// letter, so names that begin with an accented or a Cyrillic letter stay bare, while a leading
// digit or "@" does not pass.
bool MSSQLIsPlainFirst(QChar c)
{
    return c == u'#' || c == u'$' || c == u'_' || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')
           || c.unicode() >= 192;
}

// Digits and "@" are fine after the first character: "Order1" stays bare, whereas "1Order" has
// already failed the test for its first character.
bool MSSQLIsPlainNext(QChar c)
{
    return MSSQLIsPlainFirst(c) || c == u'@' || (c >= u'0' && c <= u'9');
}

} // namespace

// Brackets a name when its characters or its meaning as a reserved word call for it: Orders stays
// Orders, Order Details becomes [Order Details], and a]b becomes [a]]b]. The result is meant to go
// straight into a statement, so a name that already carries brackets must not be passed in again.
QString MSSQLQuoteIdent(const QString &Name)
{
    // The empty name has to leave here, because Name.at(0) below needs at least one character. A
    // name that begins with "<" is handed back as it is, without brackets.
    if (Name.isEmpty() || Name.startsWith(u'<'))
        return Name;
    // The first character has a stricter test than the others, so it is checked apart and the loop
    // starts at index 1. The loop ends at the first character that needs brackets.
    bool quote = !MSSQLIsPlainFirst(Name.at(0));
    for (qsizetype i = 1; !quote && i < Name.size(); ++i)
        quote = !MSSQLIsPlainNext(Name.at(i));
    // The quoting list is the reserved words and DUMMY.
    if (!quote)
        quote = MSSQLSymbolByResWord(Name) != sy_Ident || Name.compare(QLatin1String("DUMMY"), Qt::CaseInsensitive) == 0;
    // A "]" inside doubles, as the server reads it: a name can never close
    // its brackets early and change the statement around it.
    return quote ? u'[' + QString(Name).replace(u']', QStringLiteral("]]")) + u']' : Name;
}

// A word that is not reserved gives sy_Ident, which is what MSSQLQuoteIdent compares against to
// decide about brackets.
int MSSQLSymbolByResWord(const QString &Word)
{
    return TSQLSymbolByResWord(Word);
}

// --- Frame ------------------------------------------------------------------

TMSSQLParser::TMSSQLParser(TCustomObjs *aObjs) : TMSSQLParser(aObjs, NoSubParser{})
{
    // A parser with a model gets one sub-parser for the text of sp_executesql. The inner one is
    // built with a null model, so this test fails for it and the nesting stops after one level;
    // SetSubParser hands it the model afterwards.
    if (Objs)
        SetSubParser(std::make_unique<TMSSQLParser>(nullptr));
}

// The part of construction that both constructors share. It makes no sub-parser, so a caller can
// supply its own through SetSubParser.
TMSSQLParser::TMSSQLParser(TCustomObjs *aObjs, NoSubParser) : TTSQLParser(aObjs)
{
    SetDatabaseType(dbMSSQL);
    // A batch ends at a GO that begins a line. ParseObjText and ParseObjBody set the same
    // terminator again before they read.
    SetTermStr(QStringLiteral("\r\nGO"));
}

// Takes ownership of Sub, which must not be null. The sub-parser works on the same model, and
// through ParentParser its errors land in this parser's message list instead of its own.
void TMSSQLParser::SetSubParser(std::unique_ptr<TMSSQLParser> Sub)
{
    m_subParser = std::move(Sub);
    m_subParser->Objs = Objs;
    m_subParser->ParentParser = this;
}

TMSSQLParser::~TMSSQLParser() = default;

// Three passes in a fixed order: read every batch, read the view bodies again now that the whole
// model is known, then settle names and link dependencies. Linking earlier would miss objects that
// the script defines further down.
void TMSSQLParser::ParseScript(const QStringList &Lines, TCustomObjs *aObjs)
{
    // The setting belongs to one script: a SET QUOTED_IDENTIFIER ON met in an earlier script must
    // not change how double quotes read in this one.
    QuotedIdentifier = false;
    TTSQLParser::ParseScript(Lines, aObjs);
    ParsingScriptBodies();
    Link_Depend();
}

// False means that the file could not be opened. Syntax errors do not change the result; they go
// through ErrMsg into the message list, so a caller has to look there as well.
bool TMSSQLParser::ParseScriptFile(const QString &FileName, TCustomObjs *aObjs)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A script name set by the caller beforehand is kept, and messages then carry that name
    // instead of the path.
    if (ScriptName.isEmpty())
        ScriptName = FileName;
    ParseScript(ScriptLinesFromBytes(file.readAll()), aObjs);
    return true;
}

// Takes the text batch by batch and reports each non-empty batch once through DoAddStatement. The
// Stmt fields then hold what the last statement of the batch left in them, since ParseStatement
// clears them each time it starts.
void TMSSQLParser::ParseText()
{
    GetSy();
    // A stop request is looked at here, between batches, so a batch that has been started is still
    // read to its end.
    while (Sy != sy_EOF && !TerminateRunning) {
        StmtStart = SyStart;
        if (Sy == sy_Term) {
            GetSy();
            continue;
        }
        // Returns with Sy on the terminator or at the end of the text. The terminator itself is
        // consumed by the test above on the next turn, which is also how empty batches are passed.
        ParseStatSeq();
        DoAddStatement(StmtType, StmtObjName, StmtObjType, StmtOperation, StmtOwnName, StmtRef);
    }
}

// Reads the statements of one batch and leaves the batch end unconsumed for ParseText. Objects
// filed by statements before a failing one stay in the model.
void TMSSQLParser::ParseStatSeq()
{
    while (Sy != sy_EOF && Sy != sy_Term) {
        // A statement that could not be followed leaves the rest of its
        // batch unread: one error for one broken batch, and the next batch
        // starts clean.
        const int errors = MsgManager().GetErrCount();
        // Statements at script level belong to no object, hence the null; inside a routine or
        // trigger body the same method gets the owner instead.
        ParseStatement(nullptr);
        if (MsgManager().GetErrCount() > errors) {
            SkipToBatchEnd();
            break;
        }
        while (Sy == sy_Semicolon)
            GetSy();
    }
}

// Reports an error against the script when no object is being read, otherwise against CurrentObj
// with a prefix that names it. DoErrorMessage is called only while the message manager has no
// error flagged, but every message is recorded, so a long script raises one alert and still keeps
// the full list.
void TMSSQLParser::ErrMsg(const QString &Msg)
{
    // A sub-parser records into its parent's list, so errors in dynamic SQL appear among those of
    // the script that contains it.
    TMsgManager &messages = ParentParser ? ParentParser->MsgManager() : m_msgManager;
    if (!CurrentObj) {
        if (!messages.GetIsErr())
            DoErrorMessage(Msg + GetScriptInfo());
        messages.AddScriptMsg(Msg, ScriptName, GetPosX(), GetPosY(), mt_Err);
        return;
    }
    // The prefix lets a reader find the place without a script position: for the column Total of
    // the table Orders it comes out as "Field Orders/Total: ". Kinds that are not listed get the
    // object name alone.
    QString prefix;
    if (auto col = dynamic_cast<TFldData *>(CurrentObj))
        prefix = QStringLiteral("Field ") + col->TableName + u'/';
    else if (dynamic_cast<TPrcData *>(CurrentObj))
        prefix = QStringLiteral("Procedure ");
    else if (dynamic_cast<TTrgData *>(CurrentObj))
        prefix = QStringLiteral("Trigger ");
    else if (dynamic_cast<TViwData *>(CurrentObj))
        prefix = QStringLiteral("View ");
    else if (dynamic_cast<TIdxData *>(CurrentObj))
        prefix = QStringLiteral("Index ");
    else if (auto c = dynamic_cast<TCtrData *>(CurrentObj); c && c->CtType == ctCheck)
        prefix = QStringLiteral("Check-constraint ");
    prefix += CurrentObj->ObjName + QStringLiteral(": ");
    if (!messages.GetIsErr())
        DoErrorMessage(prefix + Msg + GetScriptInfo());
    // With a script name the message is tied to a place in that script. Without one, as when the
    // stored source of an extracted object is read, it is tied to the object and the script
    // details go into the text.
    if (!ScriptName.isEmpty())
        messages.AddScriptMsg(prefix + Msg, ScriptName, GetPosX(), GetPosY(), mt_Err);
    else
        messages.AddObjMsg(prefix + Msg + GetScriptInfo(), CurrentObj, GetPosX(), GetPosY(), mt_Err);
}

// Replaces the reader's text and reads the first symbol, so the caller can go straight to a
// parsing method. Whatever was being read before is lost; pair it with UnloadSource when done.
void TMSSQLParser::LoadSource(const QString &Text)
{
    AssignTxt(Text);
    GetSy();
}

// Drops the text and marks the reader as being at its end. Sy keeps its last value, so load new
// text before reading on.
void TMSSQLParser::UnloadSource()
{
    m_txt.clear();
    m_atEnd = true;
}

// Both ends of a batch are given as stops, so that ParseText can still see the terminator and
// start the next batch from it.
void TMSSQLParser::SkipToBatchEnd()
{
    SkipStatement({sy_EOF, sy_Term});
}

// A user type is filed under its schema when it has one.
TDbObj *TMSSQLParser::UserTypeOf(const TFldData &Col) const
{
    // An empty Domain means a system type, which has no object in the model; callers get null for
    // that as well as for a type the model does not hold.
    if (!Objs || Col.Domain.isEmpty())
        return nullptr;
    // Tries three spellings in turn: with the schema written at the column, under dbo, and bare. A
    // column declared as plain Phone therefore also finds a type that was created as dbo.Phone.
    TDbObj *type = Objs->GetDomain(SchObjName(Col.DomainSchema, Col.Domain));
    if (!type)
        type = Objs->GetDomain(QStringLiteral("dbo.") + Col.Domain);
    if (!type)
        type = Objs->GetDomain(Col.Domain);
    return type;
}

// Gives references the spelling of the definitions they point to. If a table is made as Orders and
// an index names it as ORDERS, and the lookup matches the two, the index takes Orders, so that
// later comparisons by text do not see a difference. Names whose object is not in the model stay
// as written.
void TMSSQLParser::SpellNamesAsMade()
{
    if (!Objs)
        return;
    const auto table = [&](const QString &Schema, const QString &Name) {
        return Objs->GetTable(ContainerKey(Schema, Name));
    };
    // Replaces each name by its column's own spelling; a name without a matching column is left
    // alone.
    const auto columns = [](const TTblData *Table, QStringList &Names) {
        for (QString &n : Names)
            if (const TFldData *f = Table->Fields.Find(n))
                n = f->ObjName;
    };
    // A schema that was not written stays empty. Filling it in here would turn an unqualified
    // reference into a qualified one.
    const auto schema = [](QString &Schema, const TDbObj *Made) {
        if (!Schema.isEmpty() && !Made->Schema.isEmpty())
            Schema = Made->Schema;
    };
    // The key columns and the included columns are lists of the index's own, so their names are
    // corrected in place, each looked up in the table's columns.
    ForEachObjOf<TIdxData>(Objs, okIndexes, [&](TIdxData *x) {
        const TTblData *t = table(x->Schema, x->TblName);
        if (!t)
            return;
        x->TblName = t->ObjName;
        schema(x->Schema, t);
        for (const TFldList *list : {&x->Flds, &x->IncludeCols})
            for (const auto &f : *list)
                if (const TFldData *c = t->Fields.Find(f->ObjName))
                    f->ObjName = c->ObjName;
    });
    ForEachObjOf<TCtrData>(Objs, okConstraints, [&](TCtrData *c) {
        if (const TTblData *t = table(c->Schema, c->TblName)) {
            c->TblName = t->ObjName;
            schema(c->Schema, t);
            columns(t, c->Fields);
        }
        // From here on it concerns the table a foreign key points to, which other constraints do
        // not have.
        if (c->CtType != ctFKey)
            return;
        // A referenced table written without a schema is looked for under the schema of the
        // constraint: a key on sales.Orders that names just Customers looks under sales. RefSchema
        // itself stays empty in that case.
        if (const TTblData *t = table(c->RefSchema.isEmpty() ? c->Schema : c->RefSchema, c->RefTblName)) {
            c->RefTblName = t->ObjName;
            schema(c->RefSchema, t);
            columns(t, c->RefFlds);
        }
    });
    // Besides the spelling, the trigger gets a direct pointer to its table. The table stays owned
    // by the model. A trigger on a database or a server finds no table here and is left as it was.
    ForEachObjOf<TTrgData>(Objs, okTriggers, [&](TTrgData *t) {
        if (TTblData *on = table(t->Schema, t->OwnName)) {
            t->OwnName = on->ObjName;
            t->OwnObj = on;
        }
    });
    // The empty name is tested first because most columns have no binding and need no lookup.
    const auto named = [&](TObjKindList Kind, QString &Name) {
        if (const TDbObj *o = Name.isEmpty() ? nullptr : Objs->FindObj(Kind, Name))
            Name = o->ObjName;
    };
    ForEachObjOf<TTblData>(Objs, okTables, [&](TTblData *t) {
        for (const auto &col : t->Fields) {
            if (const TDbObj *type = UserTypeOf(*col)) {
                col->Domain = type->ObjName;
                schema(col->DomainSchema, type);
            }
            named(okRules, col->BoundRule);
            named(okDefaults, col->BoundDefault);
        }
    });
}

// Names are settled before anything is linked, so that links are made with the final spelling. The
// inherited linking runs next, and the SQL Server links of columns and triggers are added after
// it.
void TMSSQLParser::Link_Depend()
{
    SpellNamesAsMade();
    TTSQLParser::Link_Depend();
    if (!Objs)
        return;
    ForEachObjOf<TTblData>(Objs, okTables, [&](TTblData *t) {
        for (const auto &col : t->Fields) {
            // A column depends on its user type, found by the same three lookups as everywhere
            // else in this parser, so the link and the spelling pass agree on which type is meant.
            if (!col->Domain.isEmpty())
                LinkDepend(col.get(), UserTypeOf(*col));
            if (!col->BoundRule.isEmpty())
                LinkDepend(col.get(), col->BoundRule, {117});
            if (!col->GetDefValue().isEmpty())
                LinkDepend(col.get(), col->GetDefValue(), {118});
        }
    });
    ForEachObjOf<TTrgData>(Objs, okTriggers, [&](TTrgData *t) {
        // A trigger depends on the table it is made on; the key is built from the trigger's
        // schema, which ParseTrigger takes from the table's name.
        LinkDepend(t, Objs->GetTable(SchObjName(t->Schema, t->OwnName)));
    });
}

// Runs after the whole script has been read. Of the three kinds, ParseObjBody reads only view text
// again; procedures and triggers recorded their dependencies in the first pass.
void TMSSQLParser::ParsingScriptBodies()
{
    if (!Objs)
        return;
    for (TObjKindList kind : {okViews, okProcedures, okTriggers})
        ForEachObjOf(Objs, kind, [&](TDbObj *o) {
            ParseObjBody(o);
            dbcMsg::ProcessMessages();
        });
}

// Fills an object from the source or key text it already holds, instead of from a script. The
// kinds with their own source go through the same methods as CREATE statements, but with the
// object passed in, so they update it and file nothing new.
void TMSSQLParser::ParseObjText(TDbObj *Obj)
{
    if (!Obj)
        return;
    SetTermStr(QStringLiteral("\r\nGO"));
    CurrentObj = Obj;
    const auto reread = [&](TFldList &list) {
        // A key list that is still one text holds a single entry. More than one entry means that
        // the list has been split already, so calling this twice does no harm; a true one-column
        // key reads back as itself.
        if (list.Count() != 1)
            return;
        // The text is copied and loaded before the list is cleared, since it lives in the entry
        // that the clearing removes. An entry "OrderID, LineNo DESC" comes back as two columns,
        // the second with sort order 2.
        const QString text = list.At(0)->ObjName;
        LoadSource(text);
        list.Clear();
        FieldsSeq(&list);
        UnloadSource();
    };
    // The same splitting for lists of plain names. The columns go through a temporary list, and a
    // written ASC or DESC is dropped with it, as constraints keep names alone.
    const auto rereadNames = [&](QStringList &names) {
        if (names.size() != 1)
            return;
        LoadSource(names.first());
        TFldList list;
        FieldsSeq(&list);
        names.clear();
        for (const auto &f : list)
            names << f->ObjName;
        UnloadSource();
    };
    if (auto idx = dynamic_cast<TIdxData *>(Obj)) {
        reread(idx->Flds);
    } else if (auto ctr = dynamic_cast<TCtrData *>(Obj)) {
        // One of two surrounding pairs of parentheses is taken off, so "((0))" is kept as "(0)",
        // the form in which a default read from a script is stored.
        if (ctr->CtType == ctDefault && ctr->Body.startsWith(QStringLiteral("((")) && ctr->Body.endsWith(QStringLiteral("))")))
            ctr->Body = ctr->Body.mid(1, ctr->Body.size() - 2);
        rereadNames(ctr->Fields);
        rereadNames(ctr->RefFlds);
    } else if (!Obj->SourceDefinition.isEmpty()) {
        // Stored source begins with CREATE. That word is consumed here, because the methods below
        // expect to start on the word that names the kind.
        LoadSource(Obj->SourceDefinition);
        TestAndGetSy(tsy_CREATE);
        // The test for a default comes before the one for a rule: a default object is also a rule
        // object, so in the other order it would be read as a rule and fail on its first word.
        if (auto def = dynamic_cast<TDefData *>(Obj))
            ParseRule(def, true);
        else if (auto rule = dynamic_cast<TRulData *>(Obj))
            ParseRule(rule, false);
        else if (auto prc = dynamic_cast<TPrcData *>(Obj))
            ParseProcFunc(nullptr, prc, prc->IsFunction, false);
        else if (auto trg = dynamic_cast<TTrgData *>(Obj))
            ParseTrigger(nullptr, trg, false);
        else if (auto viw = dynamic_cast<TViwData *>(Obj))
            ParseView(viw);
        UnloadSource();
    }
    // Cleared so that a later error is not reported under this object's name.
    CurrentObj = nullptr;
}

// The second reading of a body, done for what it refers to. The statement methods get the object
// as their Obj, and so record on it what they find.
void TMSSQLParser::ParseObjBody(TDbObj *Obj)
{
    if (!Obj)
        return;
    SetTermStr(QStringLiteral("\r\nGO"));
    CurrentObj = Obj;
    // Procedure and trigger bodies recorded their dependencies when they
    // were read; a view may use objects defined after it.
    if (dynamic_cast<TViwData *>(Obj) && !Obj->Body.isEmpty()) {
        LoadSource(Obj->Body);
        StatementSelect(Obj);
        UnloadSource();
    }
    CurrentObj = nullptr;
}

// --- Statements -------------------------------------------------------------

void TMSSQLParser::ParseStatement(TDbObj *Obj)
{
    // Reads one statement whose first symbol is in Sy. Obj is the view, routine or trigger being
    // read, or null at script level. The report fields are cleared first, also for statements
    // nested in a body; methods that read a body therefore fill them after the body, not before.
    StmtType = stStatement;
    StmtObjName.clear();
    StmtObjType = dboUnknown;
    StmtOperation = odbUnknown;
    StmtOwnName.clear();
    const auto identList = [&] {
        for (;;) {
            GetSy();
            if (Sy != sy_Comma)
                break;
        }
    };
    const auto exprs = [&] {
        while (ExprBegSymSet()) {
            Expression(Obj);
            if (Sy != sy_Comma)
                break;
            GetSy();
        }
    };
    // Covers the optional tail "WITH word" that several statements share. Without WITH nothing is
    // consumed; with it, any other word is an error.
    const auto withWord = [&](const char *word) {
        if (Sy == tsy_WITH) {
            GetSy();
            TestIdent(QLatin1String(word));
            GetSy();
        }
    };
    // Reserved words arrive as symbols of their own, while words that T-SQL does not reserve
    // arrive as sy_Ident and are told apart by IsIdent. Anything left among those identifiers is
    // taken as a procedure name.
    switch (Sy) {
    case sy_Ident: {
        if (IsIdent(QStringLiteral("SEND"))) {
            GetSy();
            TestAndGetSy(tsy_ON);
            TestIdent(QStringLiteral("CONVERSATION"));
            GetSy();
            Expression(Obj);
            if (IsIdent(QStringLiteral("MESSAGE"))) {
                GetSy();
                TestIdent(QStringLiteral("TYPE"));
                GetSy();
                Obj_IdentLast();
            }
            if (Sy == sy_LParent) {
                GetSy();
                Expression(Obj);
                TestAndGetSy(sy_RParent);
            }
        } else if (IsIdent(QStringLiteral("REVERT"))) {
            GetSy();
            if (Sy == tsy_WITH) {
                GetSy();
                TestIdent(QStringLiteral("COOKIE"));
                GetSy();
                TestAndGetSy(sy_Equal);
                Expression(Obj);
            }
        } else if (IsIdent(QStringLiteral("RECEIVE"))) {
            GetSy();
            if (Sy == tsy_TOP) {
                GetSy();
                Expression(Obj);
            }
            SelectList(Obj);
            TestAndGetSy(tsy_FROM);
            Obj_IdentLast();
            if (Sy == tsy_INTO) {
                GetSy();
                TestAndGetSy(sy_Ident);
            }
            if (Sy == tsy_WHERE)
                ClauseWhere(Obj);
        } else if (IsIdent(QStringLiteral("DISABLE"))) {
            GetSy();
            TestAndGetSy(tsy_TRIGGER);
            if (Sy == tsy_ALL)
                GetSy();
            else
                Obj_IdentLast();
            TestAndGetSy(tsy_ON);
            if (Sy == tsy_DATABASE) {
                GetSy();
            } else if (Sy == tsy_ALL) {
                GetSy();
                TestIdent(QStringLiteral("SERVER"));
                GetSy();
            } else {
                Obj_IdentLast();
            }
        } else {
            // A procedure called without EXEC (the first statement of a
            // batch).
            Obj_Ident(dboProcedure, true);
            // Lower case, because ExecSystemProc compares exactly: SP_ADDTYPE must be found as
            // well. Only the object part counts, so a database or schema written before the name
            // does not matter.
            const QString name = PartObject.toLower();
            if (ExecSystemProc(name, Obj))
                break;
            // Takes exactly two strings, and the batch must end right after them.
            if (name == QLatin1String("sp_addextendedproc")) {
                TestAndGetSy(sy_String);
                TestAndGetSy(sy_Comma);
                TestAndGetSy(sy_String);
                if (Sy != sy_EOF)
                    TestSy(sy_Term);
            } else if (name == QLatin1String("sp_configure")) {
                if (Sy != sy_Ident && Sy != sy_String)
                    ErrMsg(QStringLiteral("Must be: <Ident> / <StrVal>"));
                GetSy();
                if (Sy == sy_Comma) {
                    GetSy();
                    GetIntConst();
                    GetSy();
                }
            } else {
                ParseExecProc(Obj);
            }
        }
        break;
    }
    case sy_LParent:
        GetSy();
        StatementSelect(Obj);
        TestAndGetSy(sy_RParent);
        break;
    case tsy_SET: StatementSet(Obj); break;
    case tsy_INSERT: StatementInsert(Obj); break;
    case tsy_UPDATE: StatementUpdate(Obj); break;
    case tsy_DELETE: StatementDelete(Obj); break;
    case tsy_SELECT: StatementSelect(Obj); break;
    case tsy_WITH: StatementWith(Obj); break;
    case tsy_BEGIN: StatementBegin(Obj); break;
    case tsy_IF:
        GetSy();
        Expression(Obj);
        if (StatBegSymSet())
            ParseStatement(Obj);
        // A semicolon may stand between the first branch and ELSE, as in "IF @a = 1 SELECT 1; ELSE
        // SELECT 2". Without passing it here, ELSE would be met as the start of a new statement
        // and reported.
        while (Sy == sy_Semicolon)
            GetSy();
        if (Sy == tsy_ELSE) {
            GetSy();
            if (StatBegSymSet())
                ParseStatement(Obj);
        }
        break;
    case tsy_WHILE:
        GetSy();
        Expression(Obj);
        ParseStatement(Obj);
        break;
    case tsy_DECLARE: StatementDeclare(Obj); break;
    case tsy_RETURN:
        GetSy();
        // The value is optional, since a procedure may use a bare RETURN.
        if (ExprBegSymSet())
            Expression(Obj);
        break;
    case tsy_RAISERROR: StatementRaisError(Obj); break;
    case tsy_FETCH:
        GetSy();
        // At most one direction word is taken; ABSOLUTE and RELATIVE are apart because a row
        // number follows them.
        for (const char *w : {"NEXT", "PRIOR", "FIRST", "LAST"})
            if (IsIdent(QLatin1String(w))) {
                GetSy();
                break;
            }
        if (IsIdent(QStringLiteral("ABSOLUTE")) || IsIdent(QStringLiteral("RELATIVE"))) {
            GetSy();
            Expression(Obj);
        }
        if (Sy == tsy_FROM)
            GetSy();
        if (IsIdent(QStringLiteral("GLOBAL")))
            GetSy();
        Obj_IdentLast();
        if (Sy == tsy_INTO) {
            GetSy();
            SelectList(Obj);
        }
        break;
    case tsy_OPEN:
    case tsy_GOTO:
        GetSy();
        TestAndGetSy(sy_Ident);
        break;
    case tsy_CLOSE:
        GetSy();
        if (IsIdent(QStringLiteral("GLOBAL")))
            GetSy();
        TestAndGetSy(sy_Ident);
        break;
    case tsy_DEALLOCATE:
        GetSy();
        if (Sy == tsy_CURSOR)
            GetSy();
        TestAndGetSy(sy_Ident);
        break;
    case tsy_Label: case tsy_BREAK: case tsy_CONTINUE: case tsy_CHECKPOINT:
        GetSy();
        break;
    case tsy_PRINT:
        GetSy();
        Expression(Obj);
        // Arguments after the printed text are read like those of a procedure call.
        if (Sy == sy_Comma) {
            GetSy();
            ParseExecProc(Obj);
        }
        break;
    case tsy_WAITFOR:
        GetSy();
        if (IsIdent(QStringLiteral("DELAY")) || IsIdent(QStringLiteral("TIME"))) {
            GetSy();
            Expression(Obj);
        } else if (Sy == sy_LParent) {
            // WAITFOR with a statement in parentheses: the contents are passed over by counting.
            // The opening parenthesis makes the depth 1, nested ones raise it, and the loop stops
            // once the matching one brings it back to 0. The test for the end of the text stops it
            // when a parenthesis is left open.
            int depth = 0;
            do {
                depth += Sy == sy_LParent ? 1 : Sy == sy_RParent ? -1 : 0;
                GetSy();
            } while (depth > 0 && Sy != sy_EOF);
            if (Sy == sy_Comma) {
                GetSy();
                TestIdent(QStringLiteral("TIMEOUT"));
                GetSy();
                Expression(Obj);
            }
        } else {
            ErrMsg(QStringLiteral("Must be: DELAY/TIME / (...)"));
        }
        break;
    case tsy_COMMIT:
    case tsy_ROLLBACK:
        GetSy();
        if (IsIdent(QStringLiteral("WORK"))) {
            GetSy();
        } else if (Sy == tsy_TRAN) {
            // A transaction name can follow only the word TRAN, so it is looked for in this branch
            // and not after WORK.
            GetSy();
            if (Sy == sy_Ident)
                GetSy();
        }
        break;
    case tsy_SAVE:
        GetSy();
        TestAndGetSy(tsy_TRAN);
        TestAndGetSy(sy_Ident);
        break;
    case tsy_DUMP:
        GetSy();
        TestAndGetSy(tsy_TRAN);
        Obj_IdentLast();
        if (Sy == tsy_WITH) {
            GetSy();
            TestAndGetSy(sy_Ident);
        }
        break;
    case tsy_SHUTDOWN:
        GetSy();
        withWord("NOWAIT");
        break;
    case tsy_RECONFIGURE:
        GetSy();
        withWord("OVERRIDE");
        break;
    case tsy_TRUNCATE:
        GetSy();
        TestAndGetSy(tsy_TABLE);
        Obj_Ident(dboTable, true);
        break;
    case tsy_SETUSER:
        GetSy();
        exprs();
        withWord("NORESET");
        break;
    // The column, then three values: the text pointer, the insert offset and the delete length.
    // After the optional WITH LOG come at most two more, either the new data or a source column
    // with its pointer.
    case tsy_UPDATETEXT:
        GetSy();
        Obj_Ident(dboField, false);
        for (int i = 0; i < 3; ++i)
            Expression(Obj);
        withWord("LOG");
        for (int i = 0; i < 2 && ExprBegSymSet(); ++i)
            Expression(Obj);
        break;
    case tsy_READTEXT:
        GetSy();
        // The column, the text pointer, the offset and the size, which are separated by blanks and
        // not by commas.
        for (int i = 0; i < 4; ++i)
            Expression(Obj);
        if (Sy == tsy_HOLDLOCK)
            GetSy();
        break;
    case tsy_DBCC: {
        GetSy();
        TestSy(sy_Ident);
        // Arguments in parentheses are taken as raw text by GetExpr, so the reader is moved back
        // to the parenthesis first instead of being left at the symbol after it.
        if (NextNonBlank() == u'(') {
            AdvanceTo(SkipBlanksFrom(TxtPos - 2));
            GetExpr();
        }
        GetSy();
        if (Sy == tsy_WITH)
            identList();
        if (Sy == tsy_JOIN) {
            GetSy();
            TestAndGetSy(sy_Ident);
        }
        break;
    }
    case tsy_BACKUP: StatementBackup(); break;
    case tsy_RESTORE: StatementRestore(); break;
    case tsy_USE:
        GetSy();
        Obj_IdentLast();
        break;
    case tsy_EndConversation:
        GetSy();
        Expression(Obj);
        break;
    case tsy_CREATE: StatementCreate(Obj); break;
    case tsy_ALTER: StatementAlter(Obj); break;
    case tsy_DROP: StatementDrop(); break;
    case tsy_GRANT: StatementGrant(); break;
    case tsy_REVOKE: StatementRevoke(); break;
    case tsy_DENY: StatementDeny(); break;
    case tsy_EXEC: ParseExec(Obj); break;
    default:
        // One symbol is consumed after the message so that a caller looping over statements moves
        // on. At script level ParseStatSeq then sees the new error and skips the rest of the
        // batch.
        ErrMsg(QStringLiteral("Missing / unknown: DDL-statement: ") + SyWord);
        GetSy();
        break;
    }
}

// Accepts both the form with parentheses and the older one without. Sy must be on RAISERROR when
// it is called.
void TMSSQLParser::StatementRaisError(TDbObj *Obj)
{
    GetSy();
    const bool paren = Sy == sy_LParent;
    if (paren)
        GetSy();
    while (ExprBegSymSet()) {
        // Where commas may be left out, an expression that consumes nothing would repeat for ever.
        // The reader's position is compared before and after, and standing still counts as an
        // error that ends the loop.
        const int before = TxtPos;
        Expression(Obj);
        if (TxtPos == before) {
            ErrMsg(QStringLiteral("RaisError loop"));
            GetSy();
            break;
        }
        // Without a comma it is up to the dialect whether another argument may follow.
        if (Sy == sy_Comma)
            GetSy();
        else if (!RaisErrorCommasOptional())
            break;
    }
    if (paren)
        TestAndGetSy(sy_RParent);
    // WITH and its options (LOG, NOWAIT, SETERROR), comma-separated.
    if (Sy == tsy_WITH) {
        GetSy();
        while (Sy == sy_Ident || Sy == sy_Comma)
            GetSy();
    }
}

// Handles both session settings and assignments to variables. Apart from QUOTED_IDENTIFIER, the
// settings are checked and passed without leaving a trace in the parser.
void TMSSQLParser::StatementSet(TDbObj *Obj)
{
    GetSy();
    const auto onOff = [&](const char *text) {
        GetSy();
        return OnOffValue(QLatin1String(text));
    };
    // Switches that differ in nothing but their name, each followed by ON or OFF. A new one of
    // that kind needs only an entry here; without it the word falls to the general identifier
    // branch below, which does not check its value.
    static const char *const switches[] = {"NOCOUNT", "IMPLICIT_TRANSACTIONS", "ARITHABORT", "NUMERIC_ROUNDABORT",
                                           "CONCAT_NULL_YIELDS_NULL", "ANSI_WARNINGS", "NOEXEC"};
    if (Sy == tsy_TEXTSIZE) {
        GetSy();
        TestAndGetSy(sy_Integer);
    } else if (Sy == tsy_IDENTITY_INSERT) {
        GetSy();
        Obj_Ident(dboTable, true);
        if (Sy == tsy_ON || Sy == tsy_OFF)
            GetSy();
        else
            ErrMsg(QStringLiteral("Must be: ON / OFF."));
    } else if (Sy == tsy_TRAN) {
        GetSy();
        TestIdent(QStringLiteral("ISOLATION"));
        GetSy();
        TestIdent(QStringLiteral("LEVEL"));
        GetSy();
        if (Sy == tsy_READ) {
            GetSy();
            if (!IsIdent(QStringLiteral("UNCOMMITTED")) && !IsIdent(QStringLiteral("COMMITTED")))
                ErrMsg(QStringLiteral("Unknown transaction isolation level"));
            GetSy();
        } else if (IsIdent(QStringLiteral("REPEATABLE"))) {
            GetSy();
            TestAndGetSy(tsy_READ);
        } else if (IsIdent(QStringLiteral("SERIALIZABLE"))) {
            GetSy();
        } else {
            ErrMsg(QStringLiteral("Unknown transaction isolation level"));
        }
    } else if (Sy == tsy_ROWCOUNT) {
        GetSy();
        Expression(Obj);
    } else if (std::any_of(std::begin(switches), std::end(switches),
                           [&](const char *w) { return IsIdent(QLatin1String(w)); })) {
        onOff("Must be: ON / OFF");
    } else if (IsIdent(QStringLiteral("ANSI_NULLS"))) {
        onOff("Must be: ON / OFF.");
    } else if (IsIdent(QStringLiteral("QUOTED_IDENTIFIER"))) {
        // Read before the next symbol is: it decides how that one reads.
        GetSy();
        if (Sy == tsy_ON || Sy == tsy_OFF) {
            // From here on this flag decides whether a text in double quotes is a name or a
            // string, which is why it is set before GetSy reads the next symbol.
            QuotedIdentifier = Sy == tsy_ON;
            GetSy();
        } else {
            ErrMsg(QStringLiteral("Must be: ON / OFF."));
            GetSy();
        }
    } else if (IsIdent(QStringLiteral("DATEFORMAT"))) {
        GetSy();
        TestAndGetSy(sy_Ident);
    } else if (IsIdent(QStringLiteral("ANSI_PADDING"))) {
        GetSy();
        GetSy();
    } else if (IsIdent(QStringLiteral("BLOBFILE"))) {
        GetSy();
        TestAndGetSy(sy_String);
    } else if (Sy == sy_Ident) {
        // Reached by variables and by settings not named above. "SET @a = 1" has an equal sign and
        // then an expression; "SET LANGUAGE us_english" has one word, which is passed.
        GetSy();
        if (Sy == sy_Equal) {
            GetSy();
            Expression(Obj);
        } else {
            GetSy();
        }
    } else {
        ErrMsg(QStringLiteral("Unknown SET-statement."));
        GetSy();
    }
}

// Reads the target, an optional column list, and then one of the sources: a query, DEFAULT VALUES,
// a procedure call or rows of values. Sy must be on INSERT.
void TMSSQLParser::StatementInsert(TDbObj *Obj)
{
    GetSy();
    if (Sy == tsy_INTO)
        GetSy();
    Obj_Ident(dboTable, true);
    if (Sy == tsy_WITH) {
        GetSy();
        TestAndGetSy(sy_LParent);
        TableHint(Obj);
        TestAndGetSy(sy_RParent);
    }
    if (Sy == sy_LParent) {
        // A parenthesis after the table may open a column list or a query. The reader's state is
        // saved, one symbol is read ahead, and for SELECT it is put back, so that the test below
        // meets the parenthesis again. "INSERT INTO t (a) (SELECT 1)" goes through both: first the
        // columns, then the query.
        const TReaderState open = SaveReader();
        GetSy();
        if (Sy == tsy_SELECT) {
            RestoreReader(open);
        } else {
            SelectList(Obj);
            TestAndGetSy(sy_RParent);
        }
    }
    if (Sy == sy_LParent) {
        GetSy();
        StatementSelect(Obj);
        TestAndGetSy(sy_RParent);
        if (Sy == tsy_ORDER)
            ClauseOrderBy(Obj);
    } else if (Sy == tsy_DEFAULT) {
        GetSy();
        TestAndGetSy(tsy_VALUES);
    } else if (Sy == tsy_EXEC) {
        ParseExec(Obj);
    } else if (Sy == tsy_SELECT) {
        StatementSelect(Obj);
    } else if (Sy == tsy_VALUES) {
        GetSy();
        // One row in parentheses per turn, since several rows may follow VALUES, separated by
        // commas.
        for (;;) {
            ParenSelectList(Obj);
            if (Sy != sy_Comma)
                break;
            GetSy();
        }
    } else {
        ErrMsg(QStringLiteral("Unknown INSERT-statement"));
        GetSy();
    }
}

// UPDATE STATISTICS begins with the same word but is a different statement; it is read in the
// first branch, which returns before the table update begins.
void TMSSQLParser::StatementUpdate(TDbObj *Obj)
{
    TestAndGetSy(tsy_UPDATE);
    if (Sy == tsy_STATISTICS) {
        GetSy();
        Obj_Ident(dboTable, true);
        if (Sy == sy_Ident)
            Obj_IdentLast();
        if (Sy == tsy_WITH) {
            GetSy();
            // Options come in any order and the comma between them is optional here. The first
            // word that is not an option ends the list without an error and is left for the
            // caller.
            for (;;) {
                if (IsIdent(QStringLiteral("SAMPLE"))) {
                    GetSy();
                    Expression(Obj);
                    if (IsIdent(QStringLiteral("ROWS")) || Sy == tsy_PERCENT)
                        GetSy();
                } else if (IsIdent(QStringLiteral("FULLSCAN")) || IsIdent(QStringLiteral("RESAMPLE"))
                           || IsIdent(QStringLiteral("NORECOMPUTE")) || IsIdent(QStringLiteral("COLUMNS"))
                           || Sy == tsy_ALL || Sy == tsy_INDEX) {
                    GetSy();
                } else {
                    break;
                }
                if (Sy == sy_Comma)
                    GetSy();
            }
        }
        return;
    }
    if (Sy == tsy_TOP) {
        GetSy();
        TestAndGetSy(sy_LParent);
        Expression(Obj);
        TestAndGetSy(sy_RParent);
        if (Sy == tsy_PERCENT)
            GetSy();
    }
    Obj_Ident(dboTable, true);
    if (Sy == tsy_WITH) {
        GetSy();
        TestAndGetSy(sy_LParent);
        TableHint(Obj);
        TestAndGetSy(sy_RParent);
    }
    TestAndGetSy(tsy_SET);
    for (;;) {
        Obj_Ident(dboField, false);
        // A parenthesis straight after the name is a method call on the column, as in "SET
        // Body.WRITE(@t, 0, NULL)"; its arguments read like those of a procedure.
        if (Sy == sy_LParent) {
            GetSy();
            ParseExecProc(Obj);
            TestAndGetSy(sy_RParent);
        } else {
            TestAndGetSy(sy_Equal);
            Expression(Obj);
            // "@v = column = expression"
            if (Sy == sy_Equal) {
                GetSy();
                Expression(Obj);
            }
        }
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    if (Sy == tsy_FROM)
        ClauseFrom(Obj);
    if (Sy == tsy_WHERE)
        ClauseWhere(Obj);
}

// T-SQL allows two FROM clauses: the first names the table to delete from, the second joins others
// to choose the rows, as in "DELETE FROM a FROM a JOIN b ON a.id = b.id".
void TMSSQLParser::StatementDelete(TDbObj *Obj)
{
    GetSy();
    if (Sy == tsy_TOP) {
        GetSy();
        ExprFactor(Obj);
        if (Sy == tsy_PERCENT)
            GetSy();
    }
    ClauseFrom(Obj);
    if (Sy == tsy_FROM)
        ClauseFrom(Obj);
    if (Sy == tsy_WHERE)
        ClauseWhere(Obj);
}

// Reads the named queries and stops after the last one. The statement that uses them is not read
// here; it comes to the caller's loop as the next statement.
void TMSSQLParser::StatementWith(TDbObj *Obj)
{
    GetSy();
    for (;;) {
        Obj_IdentLast();
        if (Sy == sy_LParent)
            ParenSelectList(Obj);
        TestAndGetSy(tsy_AS);
        TestAndGetSy(sy_LParent);
        StatementSelect(Obj);
        TestAndGetSy(sy_RParent);
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
}

// BEGIN opens five different things: a TRY or CATCH block, a transaction, a dialog, a conversation
// timer and a plain block. All but the blocks return early, as they have no END.
void TMSSQLParser::StatementBegin(TDbObj *Obj)
{
    GetSy();
    // Remembers TRY or CATCH in upper case, so that the word after END can be checked against it.
    // It stays empty for a plain block.
    QString block;
    if (IsIdent(QStringLiteral("TRY")) || IsIdent(QStringLiteral("CATCH"))) {
        block = IdentStr.toUpper();
        GetSy();
    }
    if (Sy == tsy_DISTRIBUTED || Sy == tsy_TRAN) {
        if (Sy == tsy_DISTRIBUTED)
            GetSy();
        TestAndGetSy(tsy_TRAN);
        if (Sy == sy_Ident)
            GetSy();
        if (Sy == tsy_WITH) {
            GetSy();
            TestIdent(QStringLiteral("MARK"));
            GetSy();
            if (Sy == sy_String)
                GetSy();
        }
        return;
    }
    if (IsIdent(QStringLiteral("DIALOG"))) {
        GetSy();
        if (IsIdent(QStringLiteral("CONVERSATION")))
            GetSy();
        TestAndGetSy(sy_Ident);
        TestAndGetSy(tsy_FROM);
        TestIdent(QStringLiteral("SERVICE"));
        GetSy();
        Obj_IdentLast();
        TestAndGetSy(tsy_TO);
        TestIdent(QStringLiteral("SERVICE"));
        GetSy();
        TestAndGetSy(sy_String);
        if (Sy == tsy_ON) {
            GetSy();
            TestIdent(QStringLiteral("CONTRACT"));
            GetSy();
            Expression(Obj);
        }
        if (Sy == tsy_WITH) {
            GetSy();
            while (sy_Ident == Sy) {
                const bool encryption = IsIdent(QStringLiteral("ENCRYPTION"));
                GetSy();
                if (encryption) {
                    OptionOnOff();
                } else {
                    TestAndGetSy(sy_Equal);
                    Expression(Obj);
                }
                if (Sy == sy_Comma)
                    GetSy();
            }
        }
        return;
    }
    if (IsIdent(QStringLiteral("CONVERSATION"))) {
        GetSy();
        TestIdent(QStringLiteral("TIMER"));
        GetSy();
        TestAndGetSy(sy_LParent);
        Expression(Obj);
        TestAndGetSy(sy_RParent);
        TestIdent(QStringLiteral("TIMEOUT"));
        GetSy();
        TestAndGetSy(sy_Equal);
        Expression(Obj);
        return;
    }
    // Nested blocks come back here through ParseStatement, and each call consumes its own END. So
    // the END that ends this loop belongs to this BEGIN.
    while (Sy != tsy_END && Sy != sy_EOF) {
        if (Sy == sy_Semicolon) {
            GetSy();
            continue;
        }
        // A symbol that cannot start a statement breaks off the block, because guessing where the
        // next statement begins could produce a chain of further errors.
        if (!StatBegSymSet()) {
            ErrMsg(QStringLiteral("Unknown Statement: ") + SyWord);
            // The batch end stays for the driver.
            if (Sy != sy_Term)
                GetSy();
            break;
        }
        ParseStatement(Obj);
    }
    if (Sy != tsy_END) {
        ErrMsg(QStringLiteral("Must be: END"));
        return;
    }
    GetSy();
    // "BEGIN TRY" needs "END TRY". After a plain block the next word belongs to the following
    // statement and is left alone.
    if (!block.isEmpty()) {
        if (TestIdent(block))
            GetSy();
    }
}

// Reads the declared variables, cursors and tables one by one, separated by commas. They are
// checked by the methods that read real columns and tables, but into scratch objects that end with
// the block.
void TMSSQLParser::StatementDeclare(TDbObj *Obj)
{
    GetSy();
    for (;;) {
        TestAndGetSy(sy_Ident);
        if (Sy == tsy_AS)
            GetSy();
        if (IsIdent(QStringLiteral("INSENSITIVE")))
            GetSy();
        if (IsIdent(QStringLiteral("SCROLL")))
            GetSy();
        if (Sy == tsy_CURSOR) {
            DeclareCursor(Obj);
        } else if (Sy == tsy_TABLE) {
            TTblData scratch(Objs);
            // A table passed in makes ParseTable work without filing: its keys and checks are read
            // and dropped, and the table is not added to the model.
            ParseTable(&scratch);
        } else {
            TFldData scratch(Objs);
            ParseDataType(&scratch, false, false);
            if (Sy == sy_Equal) {
                GetSy();
                Expression(Obj);
            }
        }
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
}

// Either DISK or TAPE with a value, or the name of a logical device, which is one symbol and is
// passed unchecked.
void TMSSQLParser::ParseBackupDevice()
{
    if (Sy == tsy_DISK || IsIdent(QStringLiteral("TAPE"))) {
        GetSy();
        TestAndGetSy(sy_Equal);
        Expression(nullptr);
    } else {
        GetSy();
    }
}

// Commas are passed like any option, so they may be missing or doubled. The list ends without an
// error at the first word it does not know.
void TMSSQLParser::ParseBackupOptions()
{
    static const char *const words[] = {"FORMAT", "NOFORMAT", "INIT", "NOINIT", "UNLOAD", "NOUNLOAD",
                                        "REWIND", "NOREWIND", "SKIP", "NOSKIP", "NORECOVERY", "REPLACE"};
    for (;;) {
        if (std::any_of(std::begin(words), std::end(words), [&](const char *w) { return IsIdent(QLatin1String(w)); })) {
            GetSy();
        } else if (IsIdent(QStringLiteral("MOVE"))) {
            GetSy();
            Expression(nullptr);
            TestAndGetSy(tsy_TO);
            Expression(nullptr);
        } else if (Sy == sy_Comma) {
            GetSy();
        } else {
            return;
        }
    }
}

// The statement is checked for its form; the model gets nothing from it. Several devices may
// follow TO, which is why the loop steps over TO first and over a comma on later turns.
void TMSSQLParser::StatementBackup()
{
    GetSy();
    if (IsIdent(QStringLiteral("LOG")) || Sy == tsy_DATABASE) {
        GetSy();
        Obj_IdentLast();
        if (Sy == tsy_TO) {
            do {
                GetSy();
                ParseBackupDevice();
            } while (Sy == sy_Comma);
        }
        if (Sy == tsy_WITH) {
            GetSy();
            ParseBackupOptions();
        }
    } else if (Sy == tsy_TRAN) {
        // Passes the word TRAN and then the database name, the latter without a check.
        GetSy();
        GetSy();
        if (Sy == tsy_WITH) {
            GetSy();
            while (IsIdent(QStringLiteral("NO_LOG")) || IsIdent(QStringLiteral("TRUNCATE_ONLY")))
                GetSy();
        }
    } else {
        ErrMsg(QStringLiteral("Unknown BACKUP-statement"));
        GetSy();
    }
}

void TMSSQLParser::StatementRestore()
{
    GetSy();
    if (Sy != tsy_DATABASE && !IsIdent(QStringLiteral("LOG"))) {
        ErrMsg(QStringLiteral("Unknown RESTORE statement"));
        GetSy();
        return;
    }
    GetSy();
    // The name may be quoted or plain, and the value sits in a different reader field for each.
    StmtObjName = Sy == sy_String ? StrValue : IdentStr;
    GetSy();
    if (Sy == tsy_FROM) {
        GetSy();
        ParseBackupDevice();
    }
    if (Sy == tsy_WITH) {
        GetSy();
        ParseBackupOptions();
    }
}

// --- Tables, columns, constraints, indexes ----------------------------------

TDBFieldType TMSSQLParser::GetFieldType() const
{
    // Looks at the current symbol and does not consume it. DOUBLE, CURSOR and TABLE are reserved
    // words with symbols of their own; the other type names are compared as identifiers, whatever
    // their case. iftUnknown is not an error by itself: callers use it to recognise a user type or
    // the name of a result table.
    if (Sy == tsy_DOUBLE)
        return iftDouble;
    if (Sy == tsy_CURSOR)
        return iftCursor;
    if (Sy == tsy_TABLE)
        return iftTable;
    if (Sy != sy_Ident)
        return iftUnknown;
    static const std::pair<const char *, TDBFieldType> types[] = {
        {"INT", iftInteger}, {"INTEGER", iftInteger}, {"BIGINT", iftBigInt}, {"SMALLINT", iftSmallInt},
        {"TINYINT", iftTinyInt}, {"BIT", iftBit}, {"DECIMAL", iftDecimal}, {"DEC", iftDecimal},
        {"NUMERIC", iftNumeric}, {"MONEY", iftMoney}, {"SMALLMONEY", iftSmallMoney}, {"FLOAT", iftFloat},
        {"REAL", iftReal}, {"DATE", iftDate}, {"DATETIME", iftDateTime}, {"SMALLDATETIME", iftSmallDateTime},
        {"TIME", iftTime}, {"DATETIME2", iftDateTime2}, {"DATETIMEOFFSET", iftDateTimeOffset},
        {"CHAR", iftChar}, {"CHARACTER", iftChar}, {"VARCHAR", iftVarchar}, {"TEXT", iftText},
        {"NCHAR", iftNChar}, {"NCHARACTER", iftNChar}, {"NVARCHAR", iftNVarChar}, {"NTEXT", iftNText},
        {"BINARY", iftBinary}, {"VARBINARY", iftVarBinary}, {"IMAGE", iftImage}, {"TIMESTAMP", iftTimeStamp},
        {"UNIQUEIDENTIFIER", iftUniqueIdent}, {"SYSNAME", iftSysName}, {"SQL_VARIANT", iftSqlVariant},
        {"XML", iftXml}};
    for (const auto &[word, type] : types)
        if (IdentStr.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return type;
    return iftUnknown;
}

// Without Tbl it reads a CREATE TABLE, makes the table and files it. With Tbl it fills the
// caller's table, as for a table variable or a function's result table, and leaves filing to the
// caller.
void TMSSQLParser::ParseTable(TTblData *Tbl)
{
    if (Sy == tsy_TABLE)
        GetSy();
    // Keys and checks are filed only for a table that will itself be filed; otherwise the model
    // would hold constraints of a table it does not know.
    bool addCtr = !Tbl;
    std::unique_ptr<TTblData> made;
    TTblData *tbl = Tbl;
    if (!tbl) {
        made = std::make_unique<TTblData>(Objs);
        tbl = made.get();
    }
    bool temporary = false;
    // A given table that starts directly with a parenthesis has no name to read, as in "DECLARE @t
    // TABLE (...)".
    if (!Tbl || Sy != sy_LParent) {
        Obj_Ident(dboTable, true);
        tbl->SetSchema(PartSchema);
        tbl->OwnerName = tbl->Schema;
        tbl->SetObjName(PartObject);
        // "#t" lives for a session only; "##t" is filed like any table.
        if (PartObject.size() >= 2 && PartObject.startsWith(u'#') && !PartObject.startsWith(QStringLiteral("##"))) {
            temporary = true;
            addCtr = false;
        }
    }
    TestAndGetSy(sy_LParent);
    for (;;) {
        // The first symbol tells what the element is. Anything unexpected ends the loop and is
        // then reported by the test for the closing parenthesis.
        if (Sy == sy_Ident) {
            ParseTableField(tbl, addCtr);
        } else if (Sy == tsy_CONSTRAINT) {
            ParseConstraint(addCtr, nullptr, false, false, nullptr, tbl);
        } else if (Sy == tsy_PRIMARY || Sy == tsy_UNIQUE || Sy == tsy_FOREIGN || Sy == tsy_CHECK) {
            // A table-level key, foreign key or check without a name.
            auto ctr = new TCtrData(Objs);
            // The kind is set before Sy moves on. ParseCtr sets it again from the same symbol and
            // takes ownership of the constraint, so it must not be used here afterwards.
            ctr->SetCtType(Sy == tsy_PRIMARY ? ctPKey : Sy == tsy_UNIQUE ? ctUnique : Sy == tsy_FOREIGN ? ctFKey : ctCheck);
            ctr->SetTblName(tbl->ObjName);
            ctr->SetSchema(tbl->Schema);
            ParseCtr(addCtr, ctr, tbl);
        } else {
            break;
        }
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    TestAndGetSy(sy_RParent);
    ParseLockScheme(tbl);
    ParseFileGroup(tbl->TableSpaceName);
    // Applies bindings that sp_bindefault and sp_bindrule made to user types earlier in the
    // script. Index 0 means all columns, as the whole table is new.
    ColumnsRead(tbl, 0);
    StmtObjName = tbl->ObjName;
    StmtObjType = dboTable;
    StmtOperation = odbCreate;
    // The table belongs to the caller, so there is nothing to log or file.
    if (!made)
        return;
    DoLogNextLine(QStringLiteral("Table: ") + tbl->ObjName);
    // A session table that is not filed is destroyed with the unique pointer; for the others
    // release passes ownership on to the model.
    if (!temporary)
        AddObj(made.release(), true);
}

// The clause is optional. When it is there, the locking scheme must be one of three words,
// followed by ON and a string; nothing of it is stored.
void TMSSQLParser::ParseLockScheme(TTblData *)
{
    if (!IsIdent(QStringLiteral("LOCK")))
        return;
    GetSy();
    if (!IsIdent(QStringLiteral("DATAROWS")) && !IsIdent(QStringLiteral("DATAPAGES"))
        && !IsIdent(QStringLiteral("ALLPAGES")))
        ErrMsg(QStringLiteral("Must be: DATAROWS / DATAPAGES / ALLPAGES"));
    GetSy();
    TestAndGetSy(tsy_ON);
    TestAndGetSy(sy_String);
}

// Reads one column definition, starting on its name. The column joins the table before its type is
// read, so the methods that follow can reach the table through Owner. Without Tbl the column lives
// in the scratch pointer until the method returns.
void TMSSQLParser::ParseTableField(TTblData *Tbl, bool AddCtr)
{
    auto col = std::make_unique<TFldData>(Objs);
    if (Tbl) {
        col->TableName = Tbl->ObjName;
        col->Owner = Tbl;
    }
    // Asked of the column's name, not of its type, to notice a column called TIMESTAMP. For
    // "(timestamp, id int)" the word is not consumed, and ParseDataType reads it once more as the
    // type.
    col->FieldType = GetFieldType();
    col->SetObjName(IdentStr);
    // A column named TIMESTAMP may stand without a type.
    if (col->FieldType != iftTimeStamp)
        GetSy();
    // The raw pointer stays valid after the move, because the object itself does not change its
    // place when its ownership goes to the list.
    TFldData *c = col.get();
    std::unique_ptr<TFldData> scratch;
    if (Tbl) {
        c->Position = Tbl->Fields.Count();
        Tbl->Fields.Add(std::move(col));
    } else {
        scratch = std::move(col);
    }
    if (Sy == tsy_AS) {
        GetSy();
        // Taken after AS has been passed, so the body begins at the first symbol of the expression
        // and holds it as written.
        const int start = SyStart;
        Expression(Tbl);
        c->Body = CopyTxtFrom(start);
        if (IsIdent(QStringLiteral("PERSISTED"))) {
            c->Persisted = true;
            GetSy();
        }
        ParseFieldDesc(c, AddCtr);
        return;
    }
    ParseDataType(c, AddCtr, true);
}

// Reads a type with its size and then, through ParseFieldDesc, everything that follows it, such as
// NOT NULL or DEFAULT. It serves columns, variables, parameters and user types alike.
void TMSSQLParser::ParseDataType(TFldData *Col, bool AddCtr, bool AllowComputed)
{
    // Kept because the next symbol can change what this word was: before a point it is a schema,
    // and in the TIMESTAMP case it is the column's name.
    const QString written = IdentStr;
    Col->FieldType = GetFieldType();
    // An identifier that is no system type is taken as a user type. Whether that type exists is
    // not checked here, as it may be defined later in the script.
    if (Col->FieldType == iftUnknown) {
        if (Sy == sy_Ident) {
            Col->FieldType = iftDomain;
            Col->Domain = IdentStr;
        } else {
            ErrMsg(QStringLiteral("Unknown DataType: ") + SyWord);
        }
    }
    GetSy();
    // For "dbo.Phone" the first word becomes the schema and the second the type, whatever the
    // first one was taken for above.
    if (Sy == sy_Point) {
        GetAndTestSy(sy_Ident);
        Col->FieldType = iftDomain;
        Col->DomainSchema = written;
        Col->Domain = IdentStr;
        GetSy();
    }
    if (Col->FieldType == iftTimeStamp && Sy == sy_Ident) {
        // "TIMESTAMP type": the column is named TIMESTAMP.
        Col->SetObjName(written);
        // The real type follows, so the method starts over on it. Computed columns are not allowed
        // on this second round.
        ParseDataType(Col, AddCtr, false);
        return;
    }
    if (AllowComputed && Sy == tsy_AS) {
        GetSy();
        const int start = SyStart;
        Expression(Col->Owner);
        Col->Body = CopyTxtFrom(start);
        if (IsIdent(QStringLiteral("PERSISTED"))) {
            Col->Persisted = true;
            GetSy();
        }
        return;
    }
    // A reference, so each change of the local name below changes the column's own type.
    TDBFieldType &type = Col->FieldType;
    if ((type == iftChar || type == iftNChar) && Sy == tsy_VARYING) {
        type = type == iftChar ? iftVarchar : iftNVarChar;
        GetSy();
    } else if (type == iftDouble && Sy == tsy_PRECISION) {
        type = iftDoublePrecision;
        GetSy();
    } else if (type == iftCursor && Sy == tsy_VARYING) {
        type = iftCursorVarying;
        GetSy();
    }
    // DOUBLE PRECISION is another name for FLOAT(53) and is stored as that, so that both spellings
    // compare as equal.
    if (type == iftDoublePrecision) {
        type = iftFloat;
        Col->Precision = 53;
        Col->Scale = 0;
    } else if (type == iftFloat || type == iftNumeric || type == iftDecimal) {
        // FLOAT without a size means 53. The value is set before a written size is read, which
        // then replaces it.
        if (type == iftFloat)
            Col->Precision = 53;
        if (Sy == sy_LParent)
            ParseSizeScale(Col->Precision, Col->Scale);
        // FLOAT(1..23) is stored as REAL, FLOAT(24..53) as FLOAT(53).
        if (type == iftFloat) {
            // FLOAT(10) ends as REAL with precision 0, and FLOAT(30) as FLOAT with precision 53.
            // Two scripts that write different sizes of the same stored type thus give the same
            // column.
            if (Col->Precision < 24) {
                type = iftReal;
                Col->Precision = 0;
            } else if (Col->Precision < 53) {
                Col->Precision = 53;
            }
        }
    } else if (type == iftTime || type == iftDateTime2 || type == iftDateTimeOffset) {
        // The digits of a second's fraction: 7 unless written.
        Col->Precision = 7;
        Col->Scale = 0;
        if (Sy == sy_LParent) {
            GetSy();
            // IntValue has to be copied before the next line moves the reader on; the test for an
            // integer comes after the copy for that reason.
            Col->Precision = int(IntValue);
            TestAndGetSy(sy_Integer);
            TestAndGetSy(sy_RParent);
        }
    } else if (type == iftChar || type == iftVarchar || type == iftNChar || type == iftNVarChar
               || type == iftBinary || type == iftVarBinary || type == iftUniChar || type == iftUniVarChar) {
        // A character type written without a length is one character long.
        if (type != iftBinary && type != iftVarBinary)
            Col->Length = 1;
        if (Sy == sy_LParent) {
            GetSy();
            // VARCHAR(20) gives 20. MAX gives -1, which is also the value the catalogue uses for
            // it, so a column from a script and one from a server agree.
            if (Sy == sy_Integer)
                Col->Length = int(IntValue);
            else if (IsIdent(QStringLiteral("MAX")))
                Col->Length = -1;
            else
                ErrMsg(QStringLiteral("Unknown data-length"));
            GetSy();
            TestAndGetSy(sy_RParent);
        }
    } else if (type == iftXml && Sy == sy_LParent) {
        GetSy();
        // The optional word CONTENT or DOCUMENT is kept in upper case with a blank after it,
        // because it is put directly before the name of the collection.
        QString kind;
        if (IsIdent(QStringLiteral("CONTENT")) || IsIdent(QStringLiteral("DOCUMENT"))) {
            kind = IdentStr.toUpper() + u' ';
            GetSy();
        }
        Obj_Ident(dboDomain, true);
        // The text keeps its parentheses, so it can follow the word XML without further work, for
        // instance "(CONTENT dbo.OrderSchema)".
        Col->XmlSchemaCollection = u'(' + kind + QuoteIdent(PartSchema) + u'.' + QuoteIdent(PartObject) + u')';
        TestAndGetSy(sy_RParent);
    }
    ParseFieldDesc(Col, AddCtr);
}

// Starts with Sy on the opening parenthesis. "(10,2)" gives 10 and 2; "(10)" gives 10 and leaves
// Scale at the value the caller passed in.
void TMSSQLParser::ParseSizeScale(int &Size, int &Scale)
{
    GetAndTestSy(sy_Integer);
    Size = int(IntValue);
    GetSy();
    if (Sy == sy_Comma) {
        GetAndTestSy(sy_Integer);
        Scale = int(IntValue);
        GetSy();
    }
    TestAndGetSy(sy_RParent);
}

// Returns the default's text as written, from its first symbol to where the expression ended,
// after DelDblParents has dealt with doubled parentheses. Sy is left on the symbol after the
// expression.
QString TMSSQLParser::ParseDefValue(TDbObj *Obj)
{
    const int start = SyStart;
    SimpleExpression(Obj);
    return DelDblParents(CopyTxtFrom(start));
}

// The clauses after a type may come in any order, so each turn looks at the current symbol and the
// first one that is no such clause ends the method. Parameters, variables and user types pass
// through here as well.
void TMSSQLParser::ParseFieldDesc(TFldData *Col, bool AddCtr)
{
    // Null when the owner is a routine or is missing. The cases below then do without a schema.
    auto table = dynamic_cast<TTblData *>(Col->Owner);
    for (;;) {
        switch (Sy) {
        case tsy_DEFAULT: {
            GetSy();
            Col->DefaultValue = ParseDefValue(Col->Owner);
            // Leaves the switch, not the loop: reading goes on with whatever follows the empty
            // default.
            if (Col->GetDefValue().isEmpty())
                break;
            // The server keeps a column default as a constraint of its own.
            auto ctr = new TCtrData(Objs);
            ctr->SetCtType(ctDefault);
            ctr->SetTblName(Col->TableName);
            if (table)
                ctr->SetSchema(table->Schema);
            ctr->Fields << Col->ObjName;
            // Always in parentheses, as the server stores it: DEFAULT 0 becomes "(0)". Text that
            // already starts with a parenthesis is taken unchanged.
            ctr->Body = Col->DefaultValue.startsWith(u'(') ? Col->DefaultValue : u'(' + Col->DefaultValue + u')';
            // The constraint is now the one place that holds the value. Leaving a copy on the
            // column would make the same default appear twice.
            Col->DefaultValue.clear();
            AddObj(ctr, true);
            break;
        }
        case tsy_CONSTRAINT:
            ParseConstraint(AddCtr, nullptr, false, false, Col, table);
            break;
        case tsy_PRIMARY: case tsy_FOREIGN: case tsy_UNIQUE: case tsy_REFERENCES: case tsy_CHECK: {
            auto ctr = new TCtrData(Objs);
            ctr->SetTblName(Col->TableName);
            ctr->Fields << Col->ObjName;
            ParseCtr(AddCtr, ctr, nullptr);
            break;
        }
        case tsy_NOT:
            Col->Nullable = false;
            GetAndTestSy(tsy_NULL);
            GetSy();
            break;
        case tsy_NULL:
            Col->Nullable = true;
            GetSy();
            break;
        case tsy_IDENTITY:
            Col->Identity = true;
            // An identity column cannot be null, so this holds even when NOT NULL is not written.
            // Seed and increment start at 1 and are replaced if a pair follows.
            Col->Nullable = false;
            Col->IdentitySeed = 1;
            Col->IdentityIncrement = 1;
            GetSy();
            if (Sy == sy_LParent) {
                GetSy();
                GetIntConst();
                Col->IdentitySeed = IntValue;
                GetAndTestSy(sy_Comma);
                GetSy();
                GetIntConst();
                Col->IdentityIncrement = IntValue;
                GetAndTestSy(sy_RParent);
                GetSy();
                // The pair (0,0) could never produce a new value and is read as (1,1).
                if (Col->IdentitySeed == 0 && Col->IdentityIncrement == 0)
                    Col->IdentitySeed = Col->IdentityIncrement = 1;
            }
            // NOT after IDENTITY may begin NOT NULL or NOT FOR REPLICATION. The word after it
            // decides, so the general NOT case, which insists on NULL, must not get it.
            if (Sy == tsy_NOT) {
                GetSy();
                if (Sy == tsy_NULL) {
                    Col->Nullable = false;
                    GetSy();
                } else {
                    TestAndGetSy(tsy_FOR);
                    TestAndGetSy(tsy_REPLICATION);
                    Col->NotForReplication = true;
                }
            }
            break;
        case tsy_ROWGUIDCOL:
            Col->RowGuidCol = true;
            GetSy();
            break;
        case tsy_COLLATE:
            GetAndTestSy(sy_Ident);
            Col->Collation = IdentStr.toUpper();
            // A collation equal to that of the database is dropped. A column that spells out the
            // default then compares as equal to one that leaves it out.
            if (Objs && Col->Collation == Objs->MSSQLServerOptions.Collation.toUpper())
                Col->Collation.clear();
            GetSy();
            break;
        default:
            return;
        }
    }
}

// Reads the named form, "CONSTRAINT name ...", and leaves the definition itself to ParseCtr. Table
// and schema come from Tbl when it is given, otherwise from the column's owner; a constraint
// prepared by the caller already has them.
TCtrData *TMSSQLParser::ParseConstraint(bool AddCtr, TCtrData *Ctr, bool NoCheck, bool Check, TFldData *Col,
                                        TTblData *Tbl)
{
    TestAndGetSy(tsy_CONSTRAINT);
    if (!Ctr)
        Ctr = new TCtrData(Objs);
    Ctr->WithCheck = Check;
    Ctr->NoCheck = NoCheck;
    if (Tbl) {
        Ctr->SetTblName(Tbl->ObjName);
        Ctr->SetSchema(Tbl->Schema);
    } else if (Col) {
        Ctr->SetTblName(Col->TableName);
        if (auto owner = dynamic_cast<TTblData *>(Col->Owner))
            Ctr->SetSchema(owner->Schema);
    }
    // A constraint written at a column covers that column without naming it, so the name is put in
    // before the definition is read.
    if (Col)
        Ctr->Fields << Col->ObjName;
    Obj_Ident(dboConstraint, true);
    Ctr->SetObjName(PartObject);
    ParseCtr(AddCtr, Ctr, Tbl);
    return Ctr;
}

// Reads a constraint from the word that gives its kind to its options and file group. It owns Ctr
// from the first line: the object goes to the model when AddCtr is set and is destroyed otherwise.
// A null Ctr is meant for CREATE UNIQUE, where it may turn out that an index follows.
void TMSSQLParser::ParseCtr(bool AddCtr, TCtrData *Ctr, TTblData *Tbl)
{
    std::unique_ptr<TCtrData> ctr(Ctr);
    switch (Sy) {
    case tsy_DEFAULT:
        ctr->SetCtType(ctDefault);
        GetSy();
        ctr->Body = ParseDefValue(Tbl);
        // A default written at table level names its column after FOR; at a column the name is
        // already in the list.
        if (Sy == tsy_FOR) {
            GetSy();
            ctr->Fields << Obj_IdentLast();
        }
        if (Sy == tsy_WITH) {
            GetSy();
            TestAndGetSy(tsy_VALUES);
        }
        break;
    case tsy_PRIMARY:
        ctr->SetCtType(ctPKey);
        // A primary key is clustered unless NONCLUSTERED follows, while a unique constraint is not
        // clustered unless it says so. The general test after the switch overrides this start
        // value.
        ctr->Clustered = true;
        GetAndTestSy(tsy_KEY);
        GetSy();
        break;
    case tsy_FOREIGN:
        ctr->SetCtType(ctFKey);
        GetAndTestSy(tsy_KEY);
        GetSy();
        break;
    case tsy_UNIQUE: {
        GetSy();
        bool clustered = false;
        if (Sy == tsy_CLUSTERED || Sy == tsy_NONCLUSTERED) {
            clustered = Sy == tsy_CLUSTERED;
            GetSy();
        }
        // Ends up here because CREATE UNIQUE goes through this method. The index is made and filed
        // by ParseIndex, and a constraint is not needed.
        if (Sy == tsy_INDEX) {
            // CREATE UNIQUE [NON]CLUSTERED INDEX
            ParseIndex(true, clustered);
            return;
        }
        if (!ctr)
            ctr = std::make_unique<TCtrData>(Objs);
        ctr->SetCtType(ctUnique);
        ctr->Clustered = clustered;
        break;
    }
    // REFERENCES is not consumed: the foreign key part below expects to find it, both for a key at
    // a column and for one with its own column list.
    case tsy_REFERENCES:
        ctr->SetCtType(ctFKey);
        break;
    case tsy_CHECK: {
        ctr->SetCtType(ctCheck);
        // GetExpr takes the condition as raw text from the opening parenthesis on, so blanks are
        // passed character by character. Calling GetSy here would consume the parenthesis.
        while (!m_atEnd && (Ch == u' ' || Ch == u'\t' || Ch == u'\r' || Ch == u'\n'))
            GetChar();
        if (Ch != u'(') {
            GetSy();
            if (Sy == tsy_NOT) {
                GetSy();
                TestAndGetSy(tsy_FOR);
                // Tested without moving on, because a further symbol read here would already take
                // the parenthesis of the condition.
                TestSy(tsy_REPLICATION);
                ctr->NotForReplication = true;
            }
            while (!m_atEnd && (Ch == u' ' || Ch == u'\t' || Ch == u'\r' || Ch == u'\n'))
                GetChar();
        }
        ctr->Body = DelDblParents(GetExpr());
        GetSy();
        break;
    }
    default:
        ErrMsg(QStringLiteral("Unknown constraint declaration (PRIMARY/FOREIGN/UNIQUE)."));
        break;
    }
    if (!ctr)
        return;
    if (Sy == tsy_CLUSTERED || Sy == tsy_NONCLUSTERED) {
        ctr->Clustered = Sy == tsy_CLUSTERED;
        GetSy();
    }
    if (Sy == sy_LParent) {
        // Constraints keep only names, so a written ASC or DESC is read and dropped with this
        // temporary list.
        TFldList cols;
        FieldsSeq(&cols);
        for (const auto &f : cols)
            ctr->Fields << f->ObjName;
    }
    if (ctr->CtType == ctPKey || ctr->CtType == ctUnique) {
        for (const QString &name : ctr->Fields) {
            // While a table is being read it is not in the model yet, so its own columns are
            // searched. For ALTER TABLE, which passes no table, the model is asked, first with the
            // schema and then by the bare name.
            TFldData *col = Tbl ? Tbl->Fields.Find(name)
                                : Objs ? Objs->GetTableField(SchObjName(ctr->Schema, ctr->TblName), name) : nullptr;
            if (!col && !Tbl && Objs)
                col = Objs->GetTableField(ctr->TblName, name);
            if (col)
                col->Nullable = false;
        }
        if (Sy == tsy_ON && NextNonBlank() != u'(') {
            // "ON filegroup" is read below; "ON" alone passes one symbol.
        }
    }
    if (ctr->CtType == ctFKey) {
        TestAndGetSy(tsy_REFERENCES);
        Obj_Ident(dboTable, true);
        ctr->SetRefTblName(PartObject);
        ctr->SetRefSchema(PartSchema);
        // The referenced columns may be left out. DefaultReferencedColumns then has to supply
        // them, so that such a key compares with one that spells them out.
        if (Sy == sy_LParent) {
            TFldList cols;
            FieldsSeq(&cols);
            for (const auto &f : cols)
                ctr->RefFlds << f->ObjName;
        } else {
            DefaultReferencedColumns(ctr.get());
        }
        // ON UPDATE and ON DELETE may both appear, in either order, and a file group as a string
        // also begins with ON. The loop takes each of them and stops at the first symbol other
        // than ON.
        while (Sy == tsy_ON) {
            GetSy();
            if (Sy == tsy_UPDATE || Sy == tsy_DELETE) {
                const bool update = Sy == tsy_UPDATE;
                GetSy();
                // NO ACTION is what the server does when nothing else is written; only CASCADE
                // changes it here.
                TUDAction action = udaNoAction;
                if (Sy == tsy_CASCADE) {
                    action = udaCascade;
                    GetSy();
                } else if (IsIdent(QStringLiteral("NO"))) {
                    GetSy();
                    TestIdent(QStringLiteral("ACTION"));
                    GetSy();
                } else {
                    ErrMsg(QStringLiteral("Unknown action for FK"));
                    GetSy();
                    if (Sy == tsy_NULL || Sy == tsy_DEFAULT)
                        GetSy();
                }
                (update ? ctr->OnUpdate : ctr->OnDelete) = action;
            } else if (Sy == sy_String) {
                GetSy();
            } else {
                ErrMsg(QStringLiteral("Must be: UPDATE / DELETE"));
                GetSy();
                break;
            }
        }
        if (Sy == tsy_NOT) {
            GetSy();
            TestAndGetSy(tsy_FOR);
            TestAndGetSy(tsy_REPLICATION);
            ctr->NotForReplication = true;
        }
    }
    if (Sy == tsy_WITH)
        ParseIndexOptions(&ctr->IndexOptions);
    // Read to get past the clause. The name ends with this variable, as the constraint does not
    // store it.
    QString fileGroup;
    ParseFileGroup(fileGroup);
    if (Objs && Objs->MSSQLServerOptions.MSSQLCompareOptions()->IgnoreSysName)
        ctr->MSSQLCheckSysName();
    DoLogNextLine(QStringLiteral("Constraint: ") + ctr->Def());
    if (AddCtr)
        AddObj(ctr.release(), true);
}

// Reads column names with an optional ASC or DESC, with or without surrounding parentheses. ASC is
// stored as 1 and DESC as 2; when neither is written, the field keeps its initial value. A null
// List means that the columns are read and thrown away.
void TMSSQLParser::FieldsSeq(TFldList *List)
{
    const bool paren = Sy == sy_LParent;
    if (paren)
        GetSy();
    for (;;) {
        auto col = std::make_unique<TFldData>(Objs);
        col->SetObjName(Obj_IdentLast());
        if (Sy == tsy_ASC || Sy == tsy_DESC) {
            col->SortOrder = Sy == tsy_ASC ? 1 : 2;
            GetSy();
        }
        if (List)
            List->Add(std::move(col));
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    if (paren)
        TestAndGetSy(sy_RParent);
}

// Starts on WITH; if that is missing, Opts is left exactly as it was. Both the form in parentheses
// and the older "WITH FILLFACTOR = 80" are accepted.
void TMSSQLParser::ParseIndexOptions(TIndexOptions *Opts)
{
    if (Sy != tsy_WITH || !Opts)
        return;
    // The options given replace earlier ones as a whole, so nothing from before is mixed in.
    Opts->Clear();
    GetSy();
    const bool paren = Sy == sy_LParent;
    if (paren)
        GetSy();
    for (;;) {
        // Called on the option's name: passes it and the equal sign, then takes ON as true and any
        // other word as false.
        const auto onOff = [&](bool &flag) {
            GetAndTestSy(sy_Equal);
            GetSy();
            flag = Sy == tsy_ON;
            GetSy();
        };
        if (IsIdent(QStringLiteral("IGNORE_DUP_KEY"))) {
            onOff(Opts->IgnoreDupKey);
        } else if (IsIdent(QStringLiteral("PAD_INDEX"))) {
            onOff(Opts->PadIndex);
        } else if (IsIdent(QStringLiteral("STATISTICS_NORECOMPUTE"))) {
            onOff(Opts->StatisticsNoRecompute);
        } else if (Sy == tsy_FILLFACTOR) {
            GetAndTestSy(sy_Equal);
            GetAndTestSy(sy_Integer);
            Opts->FillFactor = int(IntValue);
            GetSy();
        } else {
            // The reader cannot know how many symbols an unknown option takes, so the list ends
            // here and the parenthesis test below reports the rest.
            ErrMsg(QStringLiteral("Unknown WITH-option for index-keys"));
            break;
        }
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    if (paren)
        TestAndGetSy(sy_RParent);
}

// FG changes only when a name or a string is written; without ON, or with ON DEFAULT, it keeps
// what it had.
void TMSSQLParser::ParseFileGroup(QString &FG)
{
    if (Sy == tsy_ON) {
        GetSy();
        if (Sy == sy_Ident)
            FG = IdentStr;
        else if (Sy == sy_String)
            FG = StrValue;
        else if (Sy != tsy_DEFAULT)
            ErrMsg(QStringLiteral("Must be: FileGroup/DEFAULT."));
        GetSy();
    }
    if (IsIdent(QStringLiteral("TEXTIMAGE_ON"))) {
        // The file group for text data is passed with its word and not stored.
        GetSy();
        GetSy();
    }
    // Done after the reading, so the clause is consumed in any case; only its value is dropped
    // when file groups are not to be compared.
    if (Objs && Objs->MSSQLServerOptions.MSSQLCompareOptions()->IgnoreFileGroup)
        FG.clear();
}

// The part that ordinary and XML indexes share: name, table, key columns, included columns and
// filter. Sy must be on INDEX.
void TMSSQLParser::ParseIndexTarget(TIdxData *Idx)
{
    TestAndGetSy(tsy_INDEX);
    Obj_Ident(dboIndex, true);
    // For an index the name comes back in PartSub, because in the form "table.index" PartObject
    // holds the table.
    Idx->SetObjName(PartSub);
    TestAndGetSy(tsy_ON);
    Obj_Ident(dboTable, true);
    Idx->TblName = PartObject;
    // An index has no schema of its own and takes that of its table.
    Idx->SetSchema(PartSchema);
    FieldsSeq(&Idx->Flds);
    if (IsIdent(QStringLiteral("INCLUDE"))) {
        GetSy();
        FieldsSeq(&Idx->IncludeCols);
    }
    // A filtered index: its condition as written, up to its options, its
    // file group or the end of the statement.
    if (Sy == tsy_WHERE) {
        GetSy();
        // The condition is copied from the text, not rebuilt from symbols. The variable end
        // follows along as the start of the symbol not yet accepted, so for "WHERE (a > 1) WITH
        // (...)" the copy is "(a > 1)".
        const int start = SyStart;
        int end = SyStart;
        int depth = 0;
        static const int stops[] = {tsy_WITH, tsy_ON, sy_Semicolon, sy_Term, sy_EOF, tsy_CREATE, tsy_ALTER, tsy_DROP,
                                    tsy_INSERT, tsy_UPDATE, tsy_DELETE, tsy_SELECT, tsy_EXEC, tsy_GRANT, tsy_SET,
                                    tsy_IF, tsy_PRINT, tsy_DECLARE, tsy_BEGIN};
        while (Sy != sy_EOF) {
            // Stop words count only outside parentheses; inside them a word belongs to the
            // condition. GO is tested as well, for the case where it arrives as a plain
            // identifier.
            if (depth == 0 && (std::find(std::begin(stops), std::end(stops), Sy) != std::end(stops) ||
                               IsIdent(QStringLiteral("GO"))))
                break;
            if (Sy == sy_LParent)
                ++depth;
            else if (Sy == sy_RParent)
                --depth;
            GetSy();
            end = SyStart;
        }
        Idx->Where = CopyTxt(start, end - start).trimmed();
    }
}

// The words before INDEX have been consumed by the callers, which pass them on as the two flags.
// The options follow the target and come before the file group.
void TMSSQLParser::ParseIndex(bool Unique, bool Clustered)
{
    auto idx = std::make_unique<TIdxData>(Objs);
    idx->Unique = Unique;
    idx->Clustered = Clustered;
    ParseIndexTarget(idx.get());
    ParseIndexOptions(&idx->IndexOptions);
    ParseFileGroup(idx->FileGroup);
    DoLogNextLine(QStringLiteral("Index: ") + idx->Def());
    StmtObjType = dboIndex;
    StmtOperation = odbCreate;
    StmtObjName = idx->ObjName;
    AddObj(idx.release(), true);
}

// Reached from CREATE PRIMARY XML INDEX and, with XML already consumed, from CREATE XML INDEX.
// That is why both PRIMARY and XML are optional here.
void TMSSQLParser::ParseXmlIndex()
{
    auto idx = std::make_unique<TIdxData>(Objs);
    idx->XmlIndex = true;
    if (Sy == tsy_PRIMARY) {
        idx->PrimaryXml = true;
        GetSy();
    }
    if (IsIdent(QStringLiteral("XML")))
        GetSy();
    ParseIndexTarget(idx.get());
    if (IsIdent(QStringLiteral("USING"))) {
        GetSy();
        TestIdent(QStringLiteral("XML"));
        GetSy();
        TestAndGetSy(tsy_INDEX);
        // A secondary index names the primary one it builds on. The clause is kept as text, for
        // instance "USING XML INDEX PX_Doc FOR PATH".
        idx->XmlUsing = QStringLiteral("USING XML INDEX ") + QuoteIdent(Obj_IdentLast());
        if (Sy == tsy_FOR) {
            GetSy();
            // The word after FOR may arrive as an identifier or as a reserved word, so whichever
            // text is there is used, in upper case.
            idx->XmlUsing += QStringLiteral(" FOR ") + (IdentStr.isEmpty() ? SyWord : IdentStr).toUpper();
            GetSy();
        }
        ParseIndexOptions(&idx->XmlIndexOptions);
    }
    ParseIndexOptions(&idx->IndexOptions);
    ParseFileGroup(idx->FileGroup);
    DoLogNextLine(QStringLiteral("Xml index: ") + idx->Def());
    AddObj(idx.release(), true);
}

// Applies the change to the table in the model, so that a CREATE followed by ALTER statements
// reads like one final definition. When the table is not in the model, the statement is still read
// to its end, but into scratch objects.
void TMSSQLParser::StatementAlterTable()
{
    TestAndGetSy(tsy_TABLE);
    Obj_Ident(dboTable, true);
    const QString schema = PartSchema;
    const QString name = PartObject;
    TTblData *tbl = Objs ? Objs->GetTable(ContainerKey(schema, name)) : nullptr;
    // Each constraint needs an object of its own, since ParseCtr and ParseConstraint take it over.
    const auto newCtr = [&] {
        auto c = new TCtrData(Objs);
        c->SetTblName(name);
        c->SetSchema(schema);
        return c;
    };
    switch (Sy) {
    case tsy_ADD: {
        GetSy();
        // The number of columns before the addition is the index of the first new one. With three
        // columns present, ColumnsRead starts at 3 and leaves the old ones as they are.
        const int firstNew = tbl ? tbl->Fields.Count() : 0;
        for (;;) {
            if (Sy == sy_Ident) {
                if (tbl) {
                    ParseTableField(tbl, true);
                } else {
                    // Gives the column an owner with the right name and schema, so a default
                    // written with it still gets its table's name.
                    TTblData scratch(Objs);
                    scratch.SetObjName(name);
                    scratch.SetSchema(schema);
                    ParseTableField(&scratch, true);
                }
            } else if (Sy == sy_Less) {
                while (Sy == sy_Less || Sy == sy_Comma) {
                    const int at = TxtPos;
                    if (Sy == sy_Less)
                        ReadNamePart(false);
                    // If ReadNamePart did not move the reader, one symbol is passed here;
                    // otherwise the loop could stand still.
                    if (TxtPos == at)
                        GetSy();
                }
                return;
            } else if (Sy == tsy_DEFAULT || Sy == tsy_PRIMARY || Sy == tsy_FOREIGN || Sy == tsy_UNIQUE
                       || Sy == tsy_CHECK) {
                ParseCtr(true, newCtr(), nullptr);
            } else if (Sy == tsy_CONSTRAINT) {
                ParseConstraint(true, newCtr(), false, false, nullptr, tbl);
            } else {
                // Anything else after ADD is passed up to the end of the batch, without an error.
                SkipToBatchEnd();
                return;
            }
            if (Sy != sy_Comma)
                break;
            GetSy();
        }
        // The new columns take their user types' bindings, as at CREATE
        // TABLE.
        if (tbl)
            ColumnsRead(tbl, firstNew);
        break;
    }
    case tsy_ALTER: {
        // ALTER COLUMN column type [COLLATE c] [NULL | NOT NULL]: the
        // column takes the type and nullability; its default and the rest
        // stay.
        GetSy();
        TestAndGetSy(tsy_COLUMN);
        TFldData scratch(Objs);
        scratch.Owner = tbl;
        // The name has to be consumed also when there is no table, which is what the comma
        // expression in the second branch is for.
        TFldData *column = tbl ? tbl->Fields.Find(Obj_IdentLast()) : (Obj_IdentLast(), nullptr);
        // Starting from the column's present nullability means that a type written without NULL or
        // NOT NULL leaves it unchanged.
        scratch.Nullable = column ? column->Nullable : true;
        ParseDataType(&scratch, false, false);
        if (column) {
            // The new type is read completely into the scratch column before the real one changes.
            // Precision, scale and nullability are copied in addition to what AssignDataType takes
            // over.
            column->AssignDataType(scratch);
            column->Precision = scratch.Precision;
            column->Scale = scratch.Scale;
            column->Nullable = scratch.Nullable;
        }
        break;
    }
    case tsy_DROP:
        GetSy();
        if (Sy == tsy_COLUMN || (Sy == sy_Ident && DatabaseType == dbSybaseASE)) {
            // ASE drops columns without the word COLUMN.
            if (Sy == tsy_COLUMN)
                GetSy();
            for (;;) {
                const QString column = Obj_IdentLast();
                if (tbl) {
                    const int at = tbl->Fields.IndexOf(column);
                    if (at >= 0) {
                        // The dependency links of the column are removed first, while the column
                        // still exists; the line after it takes the column out of the table.
                        Objs->RemoveDepend(tbl->Fields.At(at));
                        tbl->Fields.RemoveAt(at);
                    }
                }
                if (Sy != sy_Comma)
                    break;
                GetSy();
            }
        } else if (Sy == tsy_CONSTRAINT) {
            GetSy();
            const QString constraint = Obj_IdentLast();
            // The constraint is searched among those of this table and compared by the model's
            // rule for names, not by plain text.
            if (tbl && Objs)
                DropTableConstraint(Objs, tbl->ObjName,
                                    [&](TCtrData &c) { return Objs->SameName(c.ObjName, constraint); });
        } else {
            ErrMsg(QStringLiteral("Unknown ALTER TABLE ... DROP statement"));
            GetSy();
        }
        break;
    case tsy_WITH: {
        // WITH CHECK or WITH NOCHECK stands before ADD and applies to named constraints, which get
        // it as their two flags.
        GetSy();
        const bool check = Sy == tsy_CHECK;
        const bool noCheck = Sy == tsy_NOCHECK;
        if (!check && !noCheck)
            ErrMsg(QStringLiteral("Must be: CHECK / NOCHECK."));
        GetSy();
        TestAndGetSy(tsy_ADD);
        for (;;) {
            if (Sy == tsy_CONSTRAINT)
                ParseConstraint(true, newCtr(), noCheck, check, nullptr, tbl);
            else if (Sy == tsy_PRIMARY || Sy == tsy_FOREIGN || Sy == tsy_UNIQUE || Sy == tsy_CHECK)
                ParseCtr(true, newCtr(), nullptr);
            else
                ErrMsg(QStringLiteral("Unknown constraint."));
            if (Sy != sy_Comma)
                break;
            GetSy();
        }
        break;
    }
    case tsy_CHECK:
    case tsy_NOCHECK:
        // Switching an existing constraint on or off is read and checked for its form; the model
        // does not keep that state.
        GetSy();
        TestAndGetSy(tsy_CONSTRAINT);
        if (Sy == tsy_ALL || Sy == sy_Ident)
            GetSy();
        else
            ErrMsg(QStringLiteral("Must be: ALL / <Ident>"));
        break;
    default:
        if (IsIdent(QStringLiteral("ENABLE")) || IsIdent(QStringLiteral("DISABLE"))) {
            GetSy();
            TestAndGetSy(tsy_TRIGGER);
            if (Sy == tsy_ALL) {
                GetSy();
            } else {
                for (;;) {
                    Obj_IdentLast();
                    if (Sy != sy_Comma)
                        break;
                    GetSy();
                }
            }
            break;
        }
        // The dialect gets its chance after the common forms, and before the statement is reported
        // as unknown.
        if (DialectAlterTable(tbl, schema, name))
            break;
        ErrMsg(QStringLiteral("Unknown ALTER TABLE statement."));
        GetSy();
        break;
    }
}

// CREATE RULE and CREATE DEFAULT have the same shape, a name, AS and an expression, so one method
// reads both. A given Rul is filled in place; otherwise a new object of the right class is made
// and filed.
void TMSSQLParser::ParseRule(TRulData *Rul, bool IsDefault)
{
    TestAndGetSy(IsDefault ? tsy_DEFAULT : tsy_RULE);
    std::unique_ptr<TRulData> made;
    TRulData *rule = Rul;
    if (!rule) {
        if (IsDefault)
            made = std::make_unique<TDefData>(Objs);
        else
            made = std::make_unique<TRulData>(Objs);
        rule = made.get();
    }
    // The place of the name is remembered because Obj_IdentLast returns it without brackets.
    // Whether it was written with them can be told from the raw text, which then ends in "]".
    const int nameStart = SyStart;
    rule->SetObjName(Obj_IdentLast());
    rule->BracketedName = CopyTxtFrom(nameStart).trimmed().endsWith(u']');
    TestAndGetSy(tsy_AS);
    const int start = SyStart;
    // Reading the expression must leave CurrentObj as it was, so that errors after it are still
    // reported under the same object.
    TDbObj *saved = CurrentObj;
    Expression(rule);
    CurrentObj = saved;
    rule->Expression = CopyTxtFrom(start);
    StmtObjType = IsDefault ? dboDefault : dboRule;
    StmtObjName = rule->ObjName;
    StmtOperation = odbCreate;
    DoLogNextLine((IsDefault ? QStringLiteral("Default: ") : QStringLiteral("Rule: ")) + rule->ObjName);
    if (made)
        AddObj(made.release(), true);
}

// Reads CREATE TYPE name FROM type. The type is stored twice: taken apart in the type column, and
// as text in BaseTypeName.
void TMSSQLParser::StatementCreateType()
{
    TestIdent(QStringLiteral("TYPE"));
    GetSy();
    auto dmn = std::make_unique<TDmnData>(Objs);
    dmn->CreateTypeSyntax = true;
    Obj_Ident(dboDomain, true);
    dmn->SetObjName(PartObject);
    dmn->SetSchema(PartSchema);
    TestAndGetSy(tsy_FROM);
    const int start = SyStart;
    ParseDataType(dmn->TypeColumn(), true, false);
    // ParseDataType also reads what follows the type, so the text includes the nullability, for
    // instance "varchar(20) NOT NULL".
    dmn->BaseTypeName = CopyTxtFrom(start);
    StmtObjType = dboDomain;
    StmtObjName = dmn->ObjName;
    StmtOperation = odbCreate;
    DoLogNextLine(QStringLiteral("Create type: ") + dmn->ObjName);
    AddObj(dmn.release(), true);
}

// CREATE XML leads either to a schema collection, filed among the user types with a fixed base
// type name, or to an XML index.
void TMSSQLParser::StatementCreateXml()
{
    TestIdent(QStringLiteral("XML"));
    GetSy();
    if (Sy == tsy_SCHEMA) {
        GetSy();
        TestIdent(QStringLiteral("COLLECTION"));
        GetSy();
        auto dmn = std::make_unique<TDmnData>(Objs);
        dmn->BaseTypeName = QStringLiteral("XML SCHEMA COLLECTION");
        Obj_Ident(dboDomain, true);
        dmn->SetObjName(PartObject);
        dmn->SetSchema(PartSchema);
        TestAndGetSy(tsy_AS);
        // Tested without moving on, so that StrValue still holds the schema text when it is copied
        // below.
        TestSy(sy_String);
        dmn->Body = StrValue;
        GetSy();
        AddObj(dmn.release(), true);
    } else if (Sy == tsy_INDEX) {
        ParseXmlIndex();
    } else {
        ErrMsg(QStringLiteral("Must be: SCHEMA COLLECTION / INDEX"));
        GetSy();
    }
}

// --- CREATE, ALTER, DROP ------------------------------------------------------

namespace {

// The kinds of object SQL Server (and ASE) keep that the parser does not
// read into the model.
const TNotReadKind kTSqlNotRead[] = {
    {"SEQUENCE", "sequence", true},
    {"SYNONYM", "synonym", true},
    {"PARTITION FUNCTION", "partition function", false},
    {"PARTITION SCHEME", "partition scheme", false},
    {"FULLTEXT CATALOG", "fulltext catalog", false},
    {"FULLTEXT INDEX ON", "fulltext index", true},
    {"ASSEMBLY", "assembly", false},
    {"AGGREGATE", "aggregate", true},
    {"ROUTE", "route", false},
    {"REMOTE SERVICE BINDING", "remote service binding", false},
    {"EVENT NOTIFICATION", "event notification", false},
    {"MESSAGE TYPE", "message type", false},
    {"CONTRACT", "contract", false},
    {"QUEUE", "queue", true},
    {"SERVICE", "service", false},
    {"CERTIFICATE", "certificate", false},
};

// The kinds above that the parser reads word by word.
bool TSqlReadWordByWord(const TNotReadKind *Kind)
{
    // These five kinds are named as not read into the model, yet have their own reading methods.
    // StatementCreate therefore goes on to them instead of skipping the statement.
    static const QSet<QString> read{QStringLiteral("message type"), QStringLiteral("contract"),
                                    QStringLiteral("queue"), QStringLiteral("service"),
                                    QStringLiteral("certificate")};
    return read.contains(QLatin1String(Kind->Kind));
}

} // namespace

// Looks ahead in the raw text without moving the reader, and notes the kind and name of an object
// that the model cannot hold. Returns null when the statement is of another kind. The dialect's
// list is asked before the common one.
const TNotReadKind *TMSSQLParser::NameNotRead()
{
    qsizetype at = 0;
    const TNotReadKind *kind = NotReadKindAt(DialectNotRead(), &at);
    if (!kind)
        kind = NotReadKindAt(kTSqlNotRead, &at);
    if (!kind)
        return nullptr;
    while (at < m_txt.size() && IsBlank(m_txt.at(at)))
        ++at;
    // The name as written, its brackets or quotes taken off each part.
    QString name;
    // Brackets and quotes are removed piece by piece while points are kept, so "[dbo].[Seq 1]"
    // gives "dbo.Seq 1". A bracket that is not closed ends the name, as does the first character
    // that cannot be part of one.
    while (at < m_txt.size()) {
        const QChar c = m_txt.at(at);
        if (c == u'[' || c == u'"') {
            const QChar close = c == u'[' ? u']' : u'"';
            const qsizetype end = m_txt.indexOf(close, at + 1);
            if (end < 0)
                break;
            name += m_txt.mid(at + 1, end - at - 1);
            at = end + 1;
        } else if (c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'$' || c == u'@' || c == u'.') {
            name += c;
            ++at;
        } else {
            break;
        }
    }
    // The kind is returned even when no name was found, so the caller still skips the statement.
    if (!name.isEmpty())
        NotRead(QLatin1String(kind->Kind), name);
    return kind;
}

// Sends each CREATE to the method for its kind, with Sy left on the word that names it. Obj is
// handed on for the body of a routine or trigger.
void TMSSQLParser::StatementCreate(TDbObj *Obj)
{
    GetSy();
    if (const TNotReadKind *kind = NameNotRead(); kind && !TSqlReadWordByWord(kind)) {
        // Up to the statement's end: ";", the batch's end, or the next
        // statement's first word.
        do
            GetSy();
        // Being a do loop, it passes at least one symbol, so the word that names the object's kind
        // cannot stop it at once.
        while (Sy != sy_EOF && Sy != sy_Term && Sy != sy_Semicolon && Sy != tsy_CREATE && Sy != tsy_ALTER &&
               Sy != tsy_DROP && Sy != tsy_GRANT && Sy != tsy_INSERT && Sy != tsy_EXEC);
        return;
    }
    switch (Sy) {
    case tsy_RULE: ParseRule(nullptr, false); break;
    case tsy_DEFAULT: ParseRule(nullptr, true); break;
    case tsy_TABLE: ParseTable(nullptr); break;
    case tsy_PRIMARY: ParseXmlIndex(); break;
    // UNIQUE may introduce an index. ParseCtr finds that out after the optional CLUSTERED word, so
    // it gets neither a constraint nor a table.
    case tsy_UNIQUE: ParseCtr(true, nullptr, nullptr); break;
    case tsy_CLUSTERED:
        GetSy();
        ParseIndex(false, true);
        break;
    case tsy_NONCLUSTERED:
        GetSy();
        ParseIndex(false, false);
        break;
    case tsy_INDEX: ParseIndex(false, false); break;
    case tsy_DATABASE: StatementCreateDatabase(); break;
    case tsy_VIEW: ParseView(nullptr); break;
    case tsy_PROC: ParseProcFunc(Obj, nullptr, false, false); break;
    case tsy_FUNCTION: ParseProcFunc(Obj, nullptr, true, false); break;
    case tsy_TRIGGER: ParseTrigger(Obj, nullptr, false); break;
    case tsy_SCHEMA: StatementCreateSchema(); break;
    case tsy_STATISTICS:
        GetSy();
        Obj_IdentLast();
        TestAndGetSy(tsy_ON);
        Obj_Ident(dboTable, true);
        // Statistics are not in the model; the null list makes the columns read and dropped.
        FieldsSeq(nullptr);
        if (Sy == tsy_WITH) {
            GetSy();
            while (IsIdent(QStringLiteral("FULLSCAN")) || IsIdent(QStringLiteral("NORECOMPUTE")) || Sy == sy_Comma)
                GetSy();
        }
        break;
    case tsy_USER: StatementCreateUser(); break;
    case sy_Ident:
        if (IsIdent(QStringLiteral("TYPE"))) {
            StatementCreateType();
        } else if (IsIdent(QStringLiteral("XML"))) {
            StatementCreateXml();
        } else if (IsIdent(QStringLiteral("MESSAGE"))) {
            StatementCreateMessageType();
        } else if (IsIdent(QStringLiteral("CONTRACT"))) {
            StatementCreateContract();
        } else if (IsIdent(QStringLiteral("QUEUE"))) {
            StatementCreateQueue();
        } else if (IsIdent(QStringLiteral("SERVICE"))) {
            StatementCreateService();
        } else if (IsIdent(QStringLiteral("CERTIFICATE"))) {
            StatementCreateCertificate();
        } else if (IsIdent(QStringLiteral("LOGIN"))) {
            StatementCreateLogin();
        } else {
            ErrMsg(QStringLiteral("Unknown CREATE-statement: ") + IdentStr);
            GetSy();
        }
        break;
    default:
        ErrMsg(QStringLiteral("Unknown CREATE-statement: ") + SyWord);
        GetSy();
        break;
    }
}

// For routines and triggers the last argument makes the methods look for the existing object and
// replace its contents.
void TMSSQLParser::StatementAlter(TDbObj *Obj)
{
    GetSy();
    switch (Sy) {
    case tsy_TABLE: StatementAlterTable(); break;
    case tsy_DATABASE: StatementAlterDatabase(); break;
    case tsy_PROC: ParseProcFunc(Obj, nullptr, false, true); break;
    case tsy_FUNCTION: ParseProcFunc(Obj, nullptr, true, true); break;
    case tsy_TRIGGER: ParseTrigger(Obj, nullptr, true); break;
    default:
        if (IsIdent(QStringLiteral("QUEUE")))
            StatementAlterQueue();
        else if (IsIdent(QStringLiteral("CERTIFICATE")))
            StatementAlterCertificate();
        else
            ErrMsg(QStringLiteral("Unknown/Invalid ALTER-statement"));
        break;
    }
}

// Removes the dropped objects from the model and reports the drop. Sy must be on DROP. A name that
// the model does not hold is passed without an error.
void TMSSQLParser::StatementDrop()
{
    TestAndGetSy(tsy_DROP);
    StmtOperation = odbDrop;
    // A dropped table, view, routine, trigger, rule or default leaves the
    // model, so that a script read with its drops reads as what it leaves.
    const auto dropped = [this](TDbObject Kind) {
        const TObjKindList list = Kind == dboTable       ? okTables
                                  : Kind == dboView      ? okViews
                                  : Kind == dboProcedure ? okProcedures
                                  : Kind == dboTrigger   ? okTriggers
                                  : Kind == dboRule      ? okRules
                                  : Kind == dboDefault   ? okDefaults
                                                         : okNone;
        // The key with the schema is tried together with the bare name, since the object may be
        // filed under either.
        if (Objs && list != okNone)
            Objs->RemoveObj(list, {ContainerKey(PartSchema, PartObject), PartObject});
        // DROP INDEX table.index: the index of that table.
        if (Objs && Kind == dboIndex) {
            // An index is found by its own name and its table's name together, because the same
            // index name may exist on several tables.
            const TObjList &indexes = Objs->List(okIndexes);
            for (int i = 0; i < indexes.Count(); ++i)
                if (auto x = dynamic_cast<TIdxData *>(indexes.Object(i));
                    x && Objs->SameName(x->ObjName, PartSub) && Objs->SameName(x->TblName, PartObject)) {
                    Objs->RemoveObj(okIndexes, {indexes.Key(i)});
                    // The removal has changed the list that is being walked, so the walk ends with
                    // it.
                    break;
                }
        }
    };
    // Starts on the last keyword and reads a list such as "DROP TABLE a, b". Each object is
    // removed as soon as its name is read, as the Part fields are overwritten by the next one.
    const auto names = [&](TDbObject kind) {
        GetSy();
        for (;;) {
            Obj_Ident(kind, true);
            StmtObjName = kind == dboIndex ? PartObject + u'.' + PartSub : PartObject;
            dropped(kind);
            if (Sy != sy_Comma)
                break;
            GetSy();
        }
    };
    switch (Sy) {
    case tsy_RULE: StmtObjType = dboRule; names(dboRule); break;
    case tsy_DEFAULT: StmtObjType = dboDefault; names(dboDefault); break;
    case tsy_TABLE: StmtObjType = dboTable; names(dboTable); break;
    case tsy_DATABASE: StmtObjType = dboDatabase; names(dboDatabase); break;
    case tsy_VIEW: StmtObjType = dboView; names(dboView); break;
    case tsy_PROC:
    // Functions are kept in the same list as procedures, so both words lead to the same removal.
    case tsy_FUNCTION: StmtObjType = dboProcedure; names(dboProcedure); break;
    case tsy_TRIGGER: StmtObjType = dboTrigger; names(dboTrigger); break;
    case tsy_INDEX: StmtObjType = dboIndex; names(dboIndex); break;
    case tsy_USER: names(dboUnknown); break;
    default:
        if (IsIdent(QStringLiteral("MESSAGE"))) {
            GetSy();
            TestIdent(QStringLiteral("TYPE"));
            // The first step of names() passes the current symbol, here TYPE, which is why TYPE is
            // tested but not consumed before it.
            names(dboUnknown);
        } else if (IsIdent(QStringLiteral("LOGIN")) || IsIdent(QStringLiteral("SERVICE"))
                   || IsIdent(QStringLiteral("QUEUE")) || IsIdent(QStringLiteral("CONTRACT"))
                   || IsIdent(QStringLiteral("CERTIFICATE"))) {
            names(dboUnknown);
        } else {
            ErrMsg(QStringLiteral("Unknown DROP-statement"));
            GetSy();
        }
        break;
    }
}

// --- Service Broker and security statements ------------------------------------
// Read to their end and checked; the model has no such objects, so nothing
// is filed and the statement reports nothing of its own.

bool TMSSQLParser::OnOffValue(const QString &Error)
{
    // True for ON. A wrong word is reported, passed and counted as OFF, so reading can go on
    // behind it.
    if (Sy == tsy_ON || Sy == tsy_OFF) {
        const bool on = Sy == tsy_ON;
        GetSy();
        return on;
    }
    ErrMsg(Error);
    GetSy();
    return false;
}

// Reads "= value"; the option's name must have been consumed already.
void TMSSQLParser::OptionValue()
{
    TestAndGetSy(sy_Equal);
    Expression(nullptr);
}

void TMSSQLParser::OptionOnOff()
{
    TestAndGetSy(sy_Equal);
    OnOffValue(QStringLiteral("Must be: ON / OFF"));
}

// Called on the last keyword before the name. Passes the name and, when AUTHORIZATION follows, the
// owner; neither is stored.
void TMSSQLParser::ParseNameAndOwner()
{
    GetSy();
    Obj_IdentLast();
    if (Sy != tsy_AUTHORIZATION)
        return;
    GetSy();
    GetSy();
}

// A message type without VALIDATION is complete after its name and owner. VALID_XML is the one
// choice that needs more, namely the schema collection to check against.
void TMSSQLParser::StatementCreateMessageType()
{
    GetSy();
    TestIdent(QStringLiteral("TYPE"));
    ParseNameAndOwner();
    if (!IsIdent(QStringLiteral("VALIDATION")))
        return;
    GetSy();
    TestAndGetSy(sy_Equal);
    if (IsIdent(QStringLiteral("NONE")) || IsIdent(QStringLiteral("EMPTY")) || IsIdent(QStringLiteral("WELL_FORMED_XML"))) {
        GetSy();
    } else if (IsIdent(QStringLiteral("VALID_XML"))) {
        GetSy();
        TestAndGetSy(tsy_WITH);
        TestAndGetSy(tsy_SCHEMA);
        TestIdent(QStringLiteral("COLLECTION"));
        GetSy();
        Obj_IdentLast();
    } else {
        ErrMsg(QStringLiteral("Unknown VALIDATION-option (CREATE MESSAGE TYPE)"));
        GetSy();
    }
}

// The list in parentheses is required and holds at least one entry, each with the side that may
// send the message.
void TMSSQLParser::StatementCreateContract()
{
    ParseNameAndOwner();
    TestAndGetSy(sy_LParent);
    for (;;) {
        // A message type, or DEFAULT for the default message type.
        if (Sy == tsy_DEFAULT)
            GetSy();
        else
            TestAndGetSy(sy_Ident);
        TestIdent(QStringLiteral("SENT"));
        GetSy();
        TestAndGetSy(tsy_BY);
        if (IsIdent(QStringLiteral("INITIATOR")) || IsIdent(QStringLiteral("TARGET")) || Sy == tsy_ANY) {
            GetSy();
        } else {
            ErrMsg(QStringLiteral("Must be: INITIATOR / TARGET / ANY"));
            GetSy();
        }
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    TestAndGetSy(sy_RParent);
}

// Shared by CREATE QUEUE and ALTER QUEUE. Alter allows one thing more, DROP inside ACTIVATION. A
// word that is not an option ends the list without an error and stays for the caller.
void TMSSQLParser::ParseQueueOptions(bool Alter)
{
    // Commas between the items may be left out.
    for (;;) {
        if (IsIdent(QStringLiteral("STATUS")) || IsIdent(QStringLiteral("RETENTION"))) {
            GetSy();
            OptionOnOff();
        } else if (IsIdent(QStringLiteral("ACTIVATION"))) {
            GetSy();
            TestAndGetSy(sy_LParent);
            for (;;) {
                if (IsIdent(QStringLiteral("STATUS"))) {
                    GetSy();
                    OptionOnOff();
                } else if (IsIdent(QStringLiteral("PROCEDURE_NAME"))) {
                    GetSy();
                    TestAndGetSy(sy_Equal);
                    Obj_IdentLast();
                } else if (IsIdent(QStringLiteral("MAX_QUEUE_READERS"))) {
                    GetSy();
                    OptionValue();
                } else if (Sy == tsy_EXEC) {
                    // EXECUTE AS SELF, OWNER or 'user'.
                    GetSy();
                    TestAndGetSy(tsy_AS);
                    GetSy();
                } else if (Alter && Sy == tsy_DROP) {
                    GetSy();
                } else {
                    break;
                }
                if (Sy != sy_Comma)
                    break;
                GetSy();
            }
            TestAndGetSy(sy_RParent);
        } else {
            break;
        }
        if (Sy == sy_Comma)
            GetSy();
    }
}

void TMSSQLParser::StatementCreateQueue()
{
    GetSy();
    Obj_IdentLast();
    if (Sy == tsy_WITH) {
        GetSy();
        ParseQueueOptions(false);
    }
    // The file group, or DEFAULT.
    if (Sy == tsy_ON) {
        GetSy();
        GetSy();
    }
}

void TMSSQLParser::StatementAlterQueue()
{
    GetSy();
    Obj_IdentLast();
    TestAndGetSy(tsy_WITH);
    ParseQueueOptions(true);
}

// The name, the owner and the queue are required in this order; the list of contracts is optional.
void TMSSQLParser::StatementCreateService()
{
    ParseNameAndOwner();
    TestAndGetSy(tsy_ON);
    TestIdent(QStringLiteral("QUEUE"));
    GetSy();
    Obj_IdentLast();
    if (Sy != sy_LParent)
        return;
    // The contracts, DEFAULT for the default contract.
    do {
        // On the first turn this passes the opening parenthesis, on later ones the comma.
        GetSy();
        if (Sy == tsy_DEFAULT)
            GetSy();
        else
            TestAndGetSy(sy_Ident);
    } while (Sy == sy_Comma);
    TestAndGetSy(sy_RParent);
}

// Passes the word before BY as well, and stops after PASSWORD on the equal sign, so that
// OptionValue can follow directly.
void TMSSQLParser::ParseByPassword()
{
    GetSy();
    TestAndGetSy(tsy_BY);
    TestIdent(QStringLiteral("PASSWORD"));
    GetSy();
}

// The clause in parentheses holds the key's file and the passwords for reading and writing it, in
// any order. Each entry ends in "= value", which is why OptionValue stands after both branches.
void TMSSQLParser::ParsePrivateKey()
{
    TestIdent(QStringLiteral("PRIVATE"));
    GetSy();
    TestAndGetSy(tsy_KEY);
    TestAndGetSy(sy_LParent);
    for (;;) {
        if (IsIdent(QStringLiteral("ENCRYPTION")) || IsIdent(QStringLiteral("DECRYPTION"))) {
            ParseByPassword();
        } else {
            TestAndGetSy(tsy_FILE);
        }
        OptionValue();
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    TestAndGetSy(sy_RParent);
}

// Two forms: one takes an existing certificate from an assembly or a file, the other makes a new
// one, which needs a subject and may have dates. The first form returns before the second begins.
void TMSSQLParser::StatementCreateCertificate()
{
    ParseNameAndOwner();
    if (Sy == tsy_FROM) {
        // FROM ASSEMBLY name, or FROM [EXECUTABLE] FILE = path with its
        // private key; a FILE clause may also follow the assembly.
        GetSy();
        bool file = true;
        if (IsIdent(QStringLiteral("ASSEMBLY"))) {
            GetSy();
            TestAndGetSy(sy_Ident);
            file = Sy == tsy_FILE || IsIdent(QStringLiteral("EXECUTABLE"));
        }
        if (!file)
            return;
        if (IsIdent(QStringLiteral("EXECUTABLE")))
            GetSy();
        TestAndGetSy(tsy_FILE);
        OptionValue();
        if (Sy == tsy_WITH) {
            GetSy();
            ParsePrivateKey();
        }
        return;
    }
    if (IsIdent(QStringLiteral("ENCRYPTION"))) {
        ParseByPassword();
        OptionValue();
    }
    TestAndGetSy(tsy_WITH);
    TestIdent(QStringLiteral("SUBJECT"));
    GetSy();
    OptionValue();
    while (Sy == sy_Comma) {
        GetSy();
        if (!IsIdent(QStringLiteral("START_DATE")) && !IsIdent(QStringLiteral("EXPIRY_DATE")))
            ErrMsg(QStringLiteral("Must be: START_DATE / EXPIRY_DATE"));
        GetSy();
        OptionValue();
    }
}

// Either removes the private key, replaces it, or switches the certificate's use for dialogs on or
// off.
void TMSSQLParser::StatementAlterCertificate()
{
    GetSy();
    Obj_IdentLast();
    if (IsIdent(QStringLiteral("REMOVE"))) {
        GetSy();
        TestIdent(QStringLiteral("PRIVATE"));
        GetSy();
        TestAndGetSy(tsy_KEY);
    } else if (Sy == tsy_WITH) {
        GetSy();
        if (IsIdent(QStringLiteral("ACTIVE"))) {
            GetSy();
            TestAndGetSy(tsy_FOR);
            // BEGIN_DIALOG, or BEGIN DIALOG apart.
            if (IsIdent(QStringLiteral("BEGIN_DIALOG"))) {
                GetSy();
            } else {
                TestAndGetSy(tsy_BEGIN);
                TestIdent(QStringLiteral("DIALOG"));
                GetSy();
            }
            OptionOnOff();
        } else if (IsIdent(QStringLiteral("PRIVATE"))) {
            ParsePrivateKey();
        } else {
            ErrMsg(QStringLiteral("Must be: ACTIVE / PRIVATE"));
            GetSy();
        }
    } else {
        ErrMsg(QStringLiteral("Unknown ALTER CERTIFICATE statement"));
        GetSy();
    }
}

// Reads what a login or user is mapped to. False means that nothing was consumed, so the caller
// can report the words it would have accepted. Login tells whether LOGIN itself is a possible
// source, which holds for a user but not for a login.
bool TMSSQLParser::ParseMappedFrom(bool Login)
{
    if (IsIdent(QStringLiteral("CERTIFICATE")) || (Login && IsIdent(QStringLiteral("LOGIN")))) {
        GetSy();
    } else if (IsIdent(QStringLiteral("ASYMMETRIC"))) {
        GetSy();
        TestAndGetSy(tsy_KEY);
    } else {
        return false;
    }
    Obj_IdentLast();
    return true;
}

void TMSSQLParser::StatementCreateLogin()
{
    GetSy();
    Obj_IdentLast();
    if (Sy == tsy_WITH) {
        GetSy();
        TestIdent(QStringLiteral("PASSWORD"));
        GetSy();
        OptionValue();
        // HASHED and MUST_CHANGE belong to the password and follow it without a comma; the
        // remaining options are each introduced by one.
        if (IsIdent(QStringLiteral("HASHED")))
            GetSy();
        if (IsIdent(QStringLiteral("MUST_CHANGE")))
            GetSy();
        while (Sy == sy_Comma) {
            GetSy();
            if (IsIdent(QStringLiteral("SID")) || IsIdent(QStringLiteral("DEFAULT_DATABASE"))
                || IsIdent(QStringLiteral("DEFAULT_LANGUAGE")) || IsIdent(QStringLiteral("CREDENTIAL"))) {
                GetSy();
                OptionValue();
            } else if (IsIdent(QStringLiteral("CHECK_EXPIRATION")) || IsIdent(QStringLiteral("CHECK_POLICY"))) {
                GetSy();
                OptionOnOff();
            } else {
                ErrMsg(QStringLiteral("Must be: SID / DEFAULT_DATABASE / DEFAULT_LANGUAGE / CREDENTIAL / "
                                      "CHECK_EXPIRATION / CHECK_POLICY"));
                GetSy();
                break;
            }
        }
    } else if (Sy == tsy_FROM) {
        GetSy();
        if (IsIdent(QStringLiteral("WINDOWS"))) {
            GetSy();
            if (Sy != tsy_WITH)
                return;
            do {
                GetSy();
                if (!IsIdent(QStringLiteral("DEFAULT_DATABASE")) && !IsIdent(QStringLiteral("DEFAULT_LANGUAGE")))
                    ErrMsg(QStringLiteral("Must be: DEFAULT_DATABASE / DEFAULT_LANGUAGE"));
                GetSy();
                OptionValue();
            } while (Sy == sy_Comma);
        } else if (!ParseMappedFrom(false)) {
            ErrMsg(QStringLiteral("Must be: WINDOWS / CERTIFICATE / ASYMMETRIC KEY"));
            GetSy();
        }
    } else {
        ErrMsg(QStringLiteral("Must be: WITH / FROM"));
        GetSy();
    }
}

// The name may be followed by a source, by WITHOUT LOGIN, or by neither, and then by an optional
// default schema.
void TMSSQLParser::StatementCreateUser()
{
    GetSy();
    TestAndGetSy(sy_Ident);
    // Without FOR or FROM the user maps to the login of its name.
    if (Sy == tsy_FOR || Sy == tsy_FROM) {
        GetSy();
        if (!ParseMappedFrom(true)) {
            ErrMsg(QStringLiteral("Must be: LOGIN / CERTIFICATE / ASYMMETRIC KEY"));
            GetSy();
        }
    } else if (IsIdent(QStringLiteral("WITHOUT"))) {
        GetSy();
        TestIdent(QStringLiteral("LOGIN"));
        GetSy();
    }
    if (Sy == tsy_WITH) {
        GetSy();
        TestIdent(QStringLiteral("DEFAULT_SCHEMA"));
        GetSy();
        TestAndGetSy(sy_Equal);
        Obj_IdentLast();
    }
}

// Reads CREATE VIEW from the word VIEW on. A given Viw is filled in place, which is how stored
// source is read; without it a new view is made and filed at the end.
void TMSSQLParser::ParseView(TViwData *Viw)
{
    TestAndGetSy(tsy_VIEW);
    std::unique_ptr<TViwData> made;
    TViwData *view = Viw;
    if (!view) {
        made = std::make_unique<TViwData>(Objs);
        view = made.get();
    }
    Obj_Ident(dboView, true);
    view->SetObjName(PartObject);
    view->SetSchema(PartSchema);
    if (Sy == sy_LParent) {
        // An extracted view may already hold columns, and adding to them would double the list.
        view->Flds.Clear();
        FieldsSeq(&view->Flds);
    }
    if (Sy == tsy_WITH) {
        do {
            // Passes WITH on the first turn and the comma on later ones.
            GetSy();
            if (IsIdent(QStringLiteral("SCHEMABINDING")))
                view->SchemaBinding = true;
            else if (IsIdent(QStringLiteral("ENCRYPTION")))
                view->WithEncryption = true;
            else if (IsIdent(QStringLiteral("VIEW_METADATA")))
                view->ViewMetadata = true;
            else
                ErrMsg(QStringLiteral("Unknown view option: ") + SyWord + u' ' + IdentStr);
            GetSy();
        } while (Sy == sy_Comma);
    }
    TestAndGetSy(tsy_AS);
    // The body starts after AS, so it holds the query alone. While the query is read, the view is
    // passed along to collect what it refers to.
    const int start = SyStart;
    StatementSelect(view);
    // WITH CHECK OPTION belongs to the view's text.
    if (Sy == tsy_WITH) {
        GetSy();
        TestAndGetSy(tsy_CHECK);
        TestAndGetSy(tsy_OPTION);
    }
    // Copied after the check for CHECK OPTION, so that this clause is part of the text.
    view->Body = TrimSQLText(CopyTxtFrom(start));
    DoLogNextLine(QStringLiteral("View: ") + view->ObjName);
    StmtObjType = dboView;
    StmtObjName = view->ObjName;
    StmtOperation = odbCreate;
    if (made)
        AddObj(made.release(), true);
}

// Reads CREATE and ALTER for procedures and functions. Three sources are possible for the object:
// Prc from the caller, an existing one found for ALTER, or a new one. The flags for the last two
// decide in ParseProcFuncBody whether it is filed.
void TMSSQLParser::ParseProcFunc(TDbObj *Obj, TPrcData *Prc, bool IsFunction, bool IsAlter)
{
    if (IsFunction)
        TestAndGetSy(tsy_FUNCTION);
    else
        TestAndGetSy(tsy_PROC);
    Obj_Ident(dboProcedure, true);
    // The group number is part of the key an ALTER finds the procedure by.
    int number = 0;
    if (Sy == sy_Semicolon) {
        GetAndTestSy(sy_Integer);
        number = int(IntValue);
        GetSy();
    }
    TPrcData *prc = Prc;
    bool altered = false;
    std::unique_ptr<TPrcData> made;
    if (IsAlter && Objs) {
        // Numbered procedures of one group are separate objects: for "p;2" the key ends in ";2",
        // while without a number nothing is added. An ALTER of a procedure that the model does not
        // hold makes a new one and is reported as a creation.
        prc = Objs->GetProcedure(ContainerKey(PartSchema, PartObject) + (number ? u';' + QString::number(number) : QString()));
        altered = prc != nullptr;
    }
    if (!prc) {
        made = std::make_unique<TPrcData>(Objs);
        prc = made.get();
        prc->SetObjName(PartObject);
        prc->SetSchema(PartSchema);
    }
    prc->IsFunction = IsFunction;
    if (number)
        prc->ProcNumber = number;
    ParseParams(prc);
    if (Sy == tsy_WITH) {
        GetSy();
        // The options are stored as one text. The loop only has to find their end, stepping over
        // "EXECUTE AS OWNER" as three words and over the others as one.
        const int start = SyStart;
        for (;;) {
            if (Sy == tsy_EXEC) {
                GetSy();
                TestAndGetSy(tsy_AS);
            }
            GetSy();
            if (Sy != sy_Comma)
                break;
            GetSy();
        }
        prc->WithOptions = CopyTxtFrom(start);
    }
    // A new procedure is filed only once its body has been read: the body
    // is what the filing compares.
    TPrcData *raw = prc;
    // From here to the filing at the end of ParseProcFuncBody no smart pointer holds the new
    // procedure.
    if (made)
        made.release();
    ParseRoutineClauses(raw);
    ParseProcFuncBody(Obj, raw, IsFunction, altered, Prc != nullptr);
}

// Reads the parameters and, for a function, its result. Input and output parameters both go to
// InParams, told apart by ParamMode; OutParams holds the function's result.
void TMSSQLParser::ParseParams(TPrcData *Prc)
{
    // An ALTER or a second reading starts from empty lists; otherwise each parameter would appear
    // twice.
    if (Prc)
        Prc->InParams.Clear(), Prc->OutParams.Clear();
    const bool paren = Sy == sy_LParent;
    if (paren)
        GetSy();
    while (Sy == sy_Ident) {
        auto param = std::make_unique<TFldData>(Objs);
        param->SetObjName(Obj_IdentLast());
        param->Owner = Prc;
        if (Prc)
            param->TableName = Prc->ObjName;
        if (Sy == tsy_AS)
            GetSy();
        ParseDataType(param.get(), true, false);
        if (Sy == sy_Equal) {
            GetSy();
            param->DefaultValue = ParseDefValue(Prc);
        }
        if (IsIdent(QStringLiteral("OUTPUT")) || IsIdent(QStringLiteral("OUT"))) {
            param->ParamMode = ioOut;
            GetSy();
        }
        if (Prc)
            Prc->InParams.Add(std::move(param));
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    if (paren)
        TestAndGetSy(sy_RParent);
    if (IsIdent(QStringLiteral("RETURNS"))) {
        GetSy();
        auto col = std::make_unique<TFldData>(Objs);
        col->Owner = Prc;
        // "RETURNS @t TABLE (...)" names its table before the type. The leading "@" is what
        // separates such a name from a user type, which is also an unknown word here.
        if (Sy == sy_Ident && GetFieldType() == iftUnknown && IdentStr.startsWith(u'@')) {
            col->SetObjName(IdentStr);
            GetSy();
        }
        ParseDataType(col.get(), true, false);
        // A result table with columns is read like a table and owned by the result column. Inline
        // "RETURNS TABLE" has no parenthesis after it and skips this part.
        if (col->FieldType == iftTable && Sy == sy_LParent) {
            auto result = new TTblData(Objs);
            col->ResultTable.reset(result);
            ParseTable(result);
            if (Prc)
                Prc->ReturnsTable = true;
        }
        if (Prc)
            Prc->OutParams.Add(std::move(col));
    }
}

// Reads the statements and keeps their text. The start is taken before AS is passed, so a
// routine's body includes that word, unlike that of a trigger.
void TMSSQLParser::ParseProcFuncBody(TDbObj *Obj, TPrcData *Prc, bool IsFunction, bool Altered, bool Given)
{
    const int start = SyStart;
    if (Sy == tsy_AS)
        GetSy();
    ParseBodyStatements(Prc);
    Prc->Body = TrimSQLText(CopyTxtFrom(start));
    DoLogNextLine((IsFunction ? QStringLiteral("Function: ") : QStringLiteral("Procedure: ")) + Prc->ObjName);
    // Set after the body, because each statement in it went through ParseStatement, which clears
    // these fields.
    StmtObjType = dboProcedure;
    StmtObjName = Prc->ObjName;
    StmtOperation = Altered ? odbAlter : odbCreate;
    (void)Obj;
    // An altered procedure is in the model already and a given one belongs to the caller, so only
    // a new one is filed.
    if (!Altered && !Given)
        AddObj(Prc, true);
}

// Stops at the first symbol that cannot begin a statement, normally the end of the batch, and
// leaves it to the caller. Semicolons between statements are passed.
void TMSSQLParser::ParseBodyStatements(TDbObj *Obj)
{
    while (StatBegSymSet()) {
        ParseStatement(Obj);
        while (Sy == sy_Semicolon)
            GetSy();
    }
}

// Reads triggers on tables as well as those on a database or server. As for procedures, ALTER
// looks for the existing trigger and falls back to a new one, while Trg is filled when given.
void TMSSQLParser::ParseTrigger(TDbObj *Obj, TTrgData *Trg, bool IsAlter)
{
    (void)Obj;
    TestAndGetSy(tsy_TRIGGER);
    Obj_Ident(dboTrigger, true);
    TTrgData *trg = Trg;
    bool altered = false;
    if (IsAlter && Objs) {
        trg = Objs->GetTrigger(ContainerKey(PartSchema, PartObject));
        altered = trg != nullptr;
    }
    std::unique_ptr<TTrgData> made;
    if (!trg) {
        made = std::make_unique<TTrgData>(Objs);
        trg = made.get();
        trg->SetObjName(PartObject);
        trg->SetSchema(PartSchema);
    }
    TestAndGetSy(tsy_ON);
    bool ddl = false;
    if (Sy == tsy_DATABASE) {
        // For a trigger without a table these fixed words stand where the table's name would, and
        // its events are kept as text instead of flags.
        trg->OwnName = QStringLiteral("DATABASE");
        ddl = true;
        GetSy();
    } else if (Sy == tsy_ALL) {
        GetSy();
        TestIdent(QStringLiteral("SERVER"));
        GetSy();
        trg->OwnName = QStringLiteral("ALL SERVER");
        ddl = true;
    } else {
        Obj_Ident(dboTable, true);
        // The schema of the table replaces the one read with the trigger's own name; Link_Depend
        // uses it to find the table.
        trg->SetSchema(PartSchema);
        trg->SetOwnName(PartObject);
    }
    if (Sy == tsy_FOR) {
        trg->TrgTime = baFor;
    } else if (IsIdent(QStringLiteral("AFTER"))) {
        trg->TrgTime = baAfter;
    } else if (IsIdent(QStringLiteral("INSTEAD"))) {
        // INSTEAD OF is two words. This moves on to OF, and the GetSy below the branches then
        // passes the last word of each form.
        GetAndTestSy(tsy_OF);
        trg->TrgTime = baInsteadOf;
    } else {
        ErrMsg(QStringLiteral("Must be: FOR / AFTER / INSTEAD OF"));
    }
    GetSy();
    // Cleared so that an altered trigger does not keep events it no longer names.
    trg->TrgEvents = {};
    QStringList events;
    for (;;) {
        if (ddl) {
            if (Sy != sy_Ident)
                break;
            events << IdentStr;
        } else if (Sy == tsy_INSERT) {
            trg->TrgEvents.include(iudInsert);
        } else if (Sy == tsy_UPDATE) {
            trg->TrgEvents.include(iudUpdate);
        } else if (Sy == tsy_DELETE) {
            trg->TrgEvents.include(iudDelete);
        }
        GetSy();
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    // For example "CREATE_TABLE, DROP_TABLE": the written order is kept and the separator is
    // uniform.
    if (ddl)
        trg->DbEvent = events.join(QStringLiteral(", "));
    if (Sy == tsy_WITH) {
        GetSy();
        TestIdent(QStringLiteral("APPEND"));
        trg->WithAppend = true;
        GetSy();
    }
    if (Sy == tsy_NOT) {
        GetSy();
        TestAndGetSy(tsy_FOR);
        TestAndGetSy(tsy_REPLICATION);
        trg->NotForReplication = true;
    }
    TestAndGetSy(tsy_AS);
    // Taken after AS, so the stored body starts with the first statement.
    const int start = SyStart;
    ParseBodyStatements(trg);
    trg->Body = TrimSQLText(CopyTxtFrom(start));
    DoLogNextLine(QStringLiteral("Trigger: ") + trg->ObjName);
    StmtObjType = dboTrigger;
    StmtObjName = trg->ObjName;
    StmtOperation = altered ? odbAlter : odbCreate;
    if (made)
        AddObj(made.release(), true);
}

// The name and the owner may each be missing, and then take the value of the other: "CREATE SCHEMA
// AUTHORIZATION sales" gives the schema sales owned by sales.
void TMSSQLParser::StatementCreateSchema()
{
    TestAndGetSy(tsy_SCHEMA);
    auto sch = std::make_unique<TSchData>(Objs);
    if (Sy != tsy_AUTHORIZATION) {
        Obj_Ident(dboSchema, false);
        sch->SetObjName(PartObject);
    }
    if (Sy == tsy_AUTHORIZATION) {
        GetSy();
        sch->OwnerName = Obj_IdentLast();
    }
    if (sch->ObjName.isEmpty())
        sch->SetObjName(sch->OwnerName);
    if (sch->OwnerName.isEmpty())
        sch->OwnerName = sch->ObjName;
    AddObj(sch.release(), true);
}

void TMSSQLParser::StoreCollation(const QString &Name, bool Created)
{
    if (!Objs)
        return;
    // Set at creation only. This is the value ParseFieldDesc compares column collations with, so
    // changing it in the middle of a script would make equal columns read differently before and
    // after.
    if (Created)
        Objs->MSSQLServerOptions.Collation = Name;
    Objs->MSSQLServerOptions.DatabaseOptions()->Collation = Name;
}

// Takes the name and the collation and passes over the files. The name also goes into
// ConnectionOptions.
void TMSSQLParser::StatementCreateDatabase()
{
    TestAndGetSy(tsy_DATABASE);
    QString name;
    if (Sy == sy_String) {
        name = StrValue;
        GetSy();
    } else {
        Obj_Ident(dboDatabase, false);
        name = PartObject;
    }
    ConnectionOptions.SetDatabaseName(name);
    // Reads the groups of file settings in parentheses and keeps nothing of them; an unknown
    // setting ends the group and is reported by the test for the closing parenthesis.
    const auto fileSpecs = [&] {
        while (Sy == sy_LParent) {
            GetSy();
            for (;;) {
                if (IsIdent(QStringLiteral("NAME")) || IsIdent(QStringLiteral("FILENAME"))) {
                    GetAndTestSy(sy_Equal);
                    GetSy();
                    GetSy();
                } else if (IsIdent(QStringLiteral("SIZE")) || IsIdent(QStringLiteral("MAXSIZE"))
                           || IsIdent(QStringLiteral("FILEGROWTH"))) {
                    GetAndTestSy(sy_Equal);
                    GetSy();
                    if (Sy == sy_Integer) {
                        GetSy();
                        // A size may carry a unit or a percent sign, as in "10MB" or "10%", and
                        // either comes as a symbol after the number.
                        if (Sy == sy_Ident || Sy == sy_Percent)
                            GetSy();
                    } else {
                        GetSy();
                    }
                } else {
                    break;
                }
                if (Sy != sy_Comma)
                    break;
                GetSy();
            }
            TestAndGetSy(sy_RParent);
            // The comma is passed only when another group follows it. Otherwise it is left, as it
            // does not belong to this list.
            if (Sy == sy_Comma && NextNonBlank() == u'(')
                GetSy();
        }
    };
    if (Sy == tsy_ON) {
        GetSy();
        if (Sy == tsy_PRIMARY || Sy == tsy_DEFAULT || Sy == sy_String || Sy == sy_Ident) {
            GetSy();
            if (Sy == sy_Equal) {
                GetSy();
                Expression(nullptr);
            }
        }
        fileSpecs();
    }
    if (IsIdent(QStringLiteral("LOG"))) {
        GetSy();
        TestAndGetSy(tsy_ON);
        fileSpecs();
    }
    if (Sy == tsy_COLLATE) {
        GetAndTestSy(sy_Ident);
        StoreCollation(IdentStr.toUpper(), true);
        GetSy();
    }
    // Marks this statement apart from the ordinary ones, which carry stStatement; ParseText hands
    // the mark on with the batch.
    StmtType = stCreateDb;
    StmtObjName = name;
    StmtObjType = dboDatabase;
    StmtOperation = odbCreate;
}

// Several clauses may follow each other, and the loop ends without an error at the first word that
// starts none. Only the collation is stored.
void TMSSQLParser::StatementAlterDatabase()
{
    TestAndGetSy(tsy_DATABASE);
    QString name;
    if (Sy == sy_String) {
        name = StrValue;
        GetSy();
    } else {
        name = Obj_IdentLast();
    }
    for (;;) {
        if (Sy == tsy_SET) {
            GetAndTestSy(sy_Ident);
            GetSy();
            // The value after an option is optional and one symbol long, such as ON, OFF or FULL.
            if (Sy == sy_Ident || Sy == tsy_ON || Sy == tsy_OFF || Sy == tsy_FULL)
                GetSy();
        } else if (Sy == tsy_COLLATE) {
            GetAndTestSy(sy_Ident);
            StoreCollation(IdentStr, false);
            GetSy();
        } else if (IsIdent(QStringLiteral("MODIFY"))) {
            GetSy();
            if (Sy == tsy_FILE) {
                GetAndTestSy(sy_LParent);
                // The file settings are passed up to the closing parenthesis; the test for the end
                // of the text stops the loop when it is missing.
                while (Sy != sy_RParent && Sy != sy_EOF)
                    GetSy();
                GetSy();
            } else if (IsIdent(QStringLiteral("NAME"))) {
                GetAndTestSy(sy_Equal);
                GetSy();
                GetSy();
            } else {
                ErrMsg(QStringLiteral("Must be: FILE / NAME"));
            }
        } else {
            break;
        }
    }
    StmtType = stStatement;
    StmtObjName = name;
    StmtObjType = dboDatabase;
    StmtOperation = odbAlter;
}

// --- Permissions --------------------------------------------------------------

void TMSSQLParser::GrantPrivileges(QStringList *Columns, TGrantPrivilegeSet &Privileges)
{
    // Reads the list of privileges shared by GRANT, REVOKE and DENY, and after it an optional list
    // of columns. Columns may be null when the caller has no use for them.
    Privileges = {};
    for (;;) {
        // The dialect looks at each entry first and returns true when it has consumed it, so it
        // can both add privileges and override common ones.
        if (!DialectPrivilege(Privileges)) {
            switch (Sy) {
            case tsy_ALL:
                // ALL replaces whatever was collected before it, as it contains the rest.
                Privileges = {gntAll};
                GetSy();
                if (IsIdent(QStringLiteral("PRIVILEGES")))
                    GetSy();
                break;
            case tsy_SELECT: Privileges.include(gntSelect); GetSy(); break;
            case tsy_INSERT: Privileges.include(gntInsert); GetSy(); break;
            case tsy_UPDATE: Privileges.include(gntUpdate); GetSy(); break;
            case tsy_DELETE: Privileges.include(gntDelete); GetSy(); break;
            case tsy_EXEC: Privileges.include(gntExecute); GetSy(); break;
            case tsy_REFERENCES: Privileges.include(gntReferences); GetSy(); break;
            case tsy_CREATE:
                GetSy();
                switch (Sy) {
                case tsy_TABLE: Privileges.include(gntCreateTable); break;
                case tsy_VIEW: Privileges.include(gntCreateView); break;
                case tsy_PROC: Privileges.include(gntCreateProcedure); break;
                case tsy_RULE: Privileges.include(gntCreateRule); break;
                case tsy_DEFAULT: Privileges.include(gntCreateDefault); break;
                default: ErrMsg(QStringLiteral("Unknown GRANT statement (") + SyWord + u')'); break;
                }
                GetSy();
                break;
            case tsy_VIEW:
                GetSy();
                TestAndGetSy(tsy_ANY);
                TestAndGetSy(tsy_DATABASE);
                Privileges.include(gntViewAnyDatabase);
                break;
            default:
                ErrMsg(QStringLiteral("Unknown GRANT statement (") + SyWord + u')');
                GetSy();
                break;
            }
        }
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    if (Columns)
        Columns->clear();
    if (Sy == sy_LParent) {
        do {
            // Passes the parenthesis on the first turn and the comma on the others.
            GetSy();
            if (Sy == sy_Ident && Columns)
                *Columns << IdentStr;
            TestAndGetSy(sy_Ident);
        } while (Sy == sy_Comma);
        TestAndGetSy(sy_RParent);
    }
}

// Builds one grant from the statement. A permission without ON concerns the database and leaves
// the object name empty.
void TMSSQLParser::StatementGrant()
{
    TestAndGetSy(tsy_GRANT);
    auto gnt = std::make_unique<TGntData>(Objs);
    GrantPrivileges(&gnt->Columns, gnt->Privileges);
    if (Sy == tsy_ON) {
        GetSy();
        Obj_Ident(dboUnknown, true);
        gnt->ObjectName = PartObject;
        // Container keys carry the schema: seek the qualified name first,
        // then the bare one.
        const QString key = ContainerKey(PartSchema, PartObject);
        // The kind is looked up because the statement does not say it: 0 for a table, 1 for a
        // view, 5 for a procedure or function. An object not in the model counts as a table.
        gnt->ObjectType = 0;
        if (Objs) {
            if (Objs->GetTable(key) || Objs->GetTable(PartObject))
                gnt->ObjectType = 0;
            else if (Objs->GetView(key) || Objs->GetView(PartObject))
                gnt->ObjectType = 1;
            else if (Objs->GetProcedure(key) || Objs->GetProcedure(PartObject))
                gnt->ObjectType = 5;
        }
    }
    TestAndGetSy(tsy_TO);
    // NULL and PUBLIC are reserved words and do not arrive as identifiers; they are stored in
    // upper case so that spelling makes no difference.
    if (Sy == sy_Ident || Sy == tsy_NULL || Sy == tsy_PUBLIC)
        gnt->Grantee = Sy == sy_Ident ? IdentStr : SyWord.toUpper();
    else
        TestSy(sy_Ident);
    GetSy();
    if (Sy == tsy_WITH) {
        GetSy();
        TestAndGetSy(tsy_GRANT);
        TestAndGetSy(tsy_OPTION);
        gnt->GrantOption = 1;
    }
    if (Sy == tsy_AS) {
        GetSy();
        GetSy();
    }
    StmtObjType = dboGrant;
    StmtOperation = odbCreate;
    if (!Objs)
        return;
    // The model takes ownership only when AddGrant returns true. Otherwise the unique pointer
    // keeps the grant and destroys it on return.
    if (Objs->AddGrant(gnt.get()))
        gnt.release();
}

// Reads the statement for its form and its report. The privileges go into a local set, and the
// columns are not collected.
void TMSSQLParser::StatementRevoke()
{
    TestAndGetSy(tsy_REVOKE);
    TGrantPrivilegeSet privileges;
    GrantPrivileges(nullptr, privileges);
    TestAndGetSy(tsy_ON);
    Obj_IdentLast();
    // FROM is usual, but TO is accepted in its place; any other word is reported and passed.
    if (Sy == tsy_FROM || Sy == tsy_TO)
        GetSy();
    else
        TestSy(tsy_FROM);
    GetSy();
    StmtObjType = dboGrant;
    StmtOperation = odbDrop;
}

// Unlike in REVOKE, the object is optional, as a right on the database itself can be denied.
void TMSSQLParser::StatementDeny()
{
    TestAndGetSy(tsy_DENY);
    TGrantPrivilegeSet privileges;
    GrantPrivileges(nullptr, privileges);
    if (Sy == tsy_ON) {
        GetSy();
        Obj_IdentLast();
    }
    TestAndGetSy(tsy_TO);
    GetSy();
    StmtObjType = dboGrant;
    StmtOperation = odbCreate;
}

// --- EXEC and the system procedures -------------------------------------------

void TMSSQLParser::ParseExec(TDbObj *Obj)
{
    // EXEC has three forms: a change of context with AS, a procedure call, and text in parentheses
    // to be run. The last one is read as an expression, so its contents are not looked into.
    TestAndGetSy(tsy_EXEC);
    if (Sy == tsy_AS) {
        GetSy();
        if (Sy == tsy_USER || IsIdent(QStringLiteral("LOGIN"))) {
            GetAndTestSy(sy_Equal);
            GetSy();
            Expression(Obj);
        } else if (IsIdent(QStringLiteral("CALLER"))) {
            GetSy();
        } else {
            ErrMsg(QStringLiteral("Must be: LOGIN / USER / CALLER"));
        }
        return;
    }
    if (Sy == sy_Ident) {
        // "EXEC @r = p ..."
        if (IdentStr.startsWith(u'@') && NextNonBlank() == u'=') {
            // Passes the variable that takes the return value, and then the equal sign, so that Sy
            // is on the procedure's name.
            GetSy();
            GetSy();
        }
        Obj_Ident(dboProcedure, true);
        if (!ExecSystemProc(PartObject.toLower(), Obj))
            ParseExecProc(Obj);
        return;
    }
    Expression(Obj);
}

// Handles the system procedures that change the model or need a reading of their own. Name must be
// in lower case. False means that nothing was consumed and the call should be read like any other.
bool TMSSQLParser::ExecSystemProc(const QString &Name, TDbObj *Obj)
{
    if (Name == QLatin1String("sp_addtype"))
        Exec_sp_addtype();
    else if (Name == QLatin1String("sp_bindrule"))
        Exec_sp_bindrule();
    else if (Name == QLatin1String("sp_unbindrule"))
        Exec_sp_unbindrule();
    else if (Name == QLatin1String("sp_bindefault"))
        Exec_sp_bindefault();
    else if (Name == QLatin1String("sp_unbindefault"))
        Exec_sp_unbindefault();
    else if (Name == QLatin1String("sp_dboption"))
        Exec_sp_dboption();
    else if (Name == QLatin1String("sp_executesql"))
        Exec_sp_executesql(Obj);
    else if (Name == QLatin1String("sp_addextendedproperty"))
        Exec_sp_addextendedproperty();
    else if (Name == QLatin1String("sp_addmessage"))
        ParseExecProc(Obj);
    else
        return false;
    return true;
}

// The older way to make a user type: name, type as a string, and optionally nullability and owner
// as further strings.
void TMSSQLParser::Exec_sp_addtype()
{
    auto dmn = std::make_unique<TDmnData>(Objs);
    const QString name = Sy == sy_String ? StrValue : IdentStr;
    dmn->SetObjName(name);
    GetAndTestSy(sy_Comma);
    GetAndTestSy(sy_String);
    // Brought to one form without blanks, so 'varchar (20)' and 'VARCHAR(20)' give the same text.
    dmn->BaseTypeName = StrValue.toUpper().remove(u' ');
    // The type column is read from the type text.
    {
        // A separate reader takes the type apart, since loading the text into this one would lose
        // the place in the script. It is built without a model, so that it makes no sub-parser,
        // and gets the model right after.
        TMSSQLParser reader(nullptr);
        reader.Objs = Objs;
        reader.AssignTxt(dmn->BaseTypeName);
        reader.GetSy();
        reader.ParseDataType(dmn->TypeColumn(), false, false);
    }
    GetSy();
    if (Sy == sy_Comma) {
        GetAndTestSy(sy_String);
        const QString nulls = StrValue.trimmed().toUpper();
        if (nulls == QLatin1String("NULL"))
            dmn->TypeColumn()->Nullable = true;
        else if (nulls == QLatin1String("NOT NULL") || nulls == QLatin1String("NONULL"))
            dmn->TypeColumn()->Nullable = false;
        GetSy();
        if (Sy == sy_Comma) {
            // The owner is passed and not stored.
            GetAndTestSy(sy_String);
            GetSy();
        }
    }
    StmtObjType = dboDomain;
    StmtObjName = dmn->ObjName;
    StmtOperation = odbCreate;
    DoLogNextLine(QStringLiteral("sp_addtype: ") + dmn->ObjName);
    AddObj(dmn.release(), true);
}

// Binds a rule to a column when the target has a qualifier, as in 'Orders.Total', and to a user
// type when it has none. Errors are reported, but the reading of the arguments is finished before
// anything is looked up.
void TMSSQLParser::Exec_sp_bindrule()
{
    TestSy(sy_String);
    QString rule, unused;
    ExtractIdent(StrValue, rule, unused);
    GetAndTestSy(sy_Comma);
    GetAndTestSy(sy_String);
    QString name, qualifier;
    ExtractIdent(StrValue, name, qualifier);
    DoLogNextLine(name);
    GetSy();
    const bool futureOnly = FutureOnlyArgument();
    if (Objs && !Objs->FindObj(okRules, rule))
        ErrMsg(QStringLiteral("Rule not found: ") + rule + u'.');
    TFldData *target = nullptr;
    if (Objs) {
        // Without a qualifier the name is a user type, sought bare and then under dbo. The rule is
        // set on the type's own column description.
        if (qualifier.isEmpty()) {
            TDbObj *dmn = Objs->GetDomain(name);
            if (!dmn)
                dmn = Objs->GetDomain(QStringLiteral("dbo.") + name);
            if (auto d = dynamic_cast<TDmnData *>(dmn))
                target = d->TypeColumn();
            if (!target)
                ErrMsg(QStringLiteral("User data type: ") + name + QStringLiteral(" not found for rule: ") + rule + u'.');
        } else {
            target = Objs->GetTableField(qualifier, name);
            if (!target)
                target = Objs->GetTableField(ContainerKey(QString(), qualifier), name);
            if (!target)
                ErrMsg(QStringLiteral("Table field: ") + qualifier + u'.' + name + QStringLiteral(" not found for rule: ")
                       + rule + u'.');
        }
    }
    if (target)
        target->BoundRule = rule;
    // A user type's binding is named (the comparison does not compare
    // types' bindings); the type's columns take the rule, unless only
    // future ones are to.
    if (Objs && qualifier.isEmpty() && !rule.isEmpty() && !name.isEmpty()) {
        NotRead(QStringLiteral("rule binding"), name + QStringLiteral(" to ") + rule);
        // Remembered under the normalised name, so that tables created later in the script find it
        // through ColumnsRead.
        m_typeRules.insert(Objs->NameKey(name), rule);
        if (!futureOnly)
            ForEachObjOf<TTblData>(Objs, okTables,
                                   [&](TTblData *table) { InheritTypeRule(table, 0, name, rule); });
    }
    StmtObjName = name;
    StmtOperation = odbAlter;
    if (qualifier.isEmpty()) {
        StmtObjType = dboDomain;
        DoLogNextLine(QStringLiteral("sp_bindrule: ") + rule + QStringLiteral(" to ") + name);
    } else {
        StmtObjType = dboField;
        StmtOwnName = qualifier;
        DoLogNextLine(QStringLiteral("sp_bindrule: ") + rule + QStringLiteral(" to ") + qualifier + u'.' + name);
    }
}

// Undoes Exec_sp_bindrule in its three places: the target itself, the list of things not read, and
// the columns that took the rule from the type.
void TMSSQLParser::Exec_sp_unbindrule()
{
    TestSy(sy_String);
    QString name, qualifier;
    ExtractIdent(StrValue, name, qualifier);
    GetSy();
    const bool futureOnly = FutureOnlyArgument();
    TFldData *target = nullptr;
    if (Objs && qualifier.isEmpty()) {
        auto dmn = dynamic_cast<TDmnData *>(Objs->GetDomain(name));
        target = dmn ? dmn->TypeColumn() : nullptr;
    } else if (Objs) {
        target = Objs->GetTableField(qualifier, name);
        if (!target)
            target = Objs->GetTableField(ContainerKey(QString(), qualifier), name);
    }
    if (target)
        target->BoundRule.clear();
    else if (Objs)
        ErrMsg(QStringLiteral("Not found for sp_unbindrule: ") + (qualifier.isEmpty() ? name : qualifier + u'.' + name) +
               u'.');
    // A user type's binding is named no more; the type's columns that have
    // its rule lose it too, unless only future ones are to.
    if (Objs && qualifier.isEmpty() && !name.isEmpty()) {
        // The entry is recognised by its beginning, "rule binding Phone to ", because the rule's
        // name is not given when unbinding.
        Objs->NotReadObjects.removeIf([&](const QString &o) {
            return o.startsWith(QStringLiteral("rule binding ") + name + QStringLiteral(" to "), Objs->NameCase());
        });
        // Taken out of the map in the same step, so that later tables no longer get it. An empty
        // result means that no binding was recorded and no column needs a change.
        const QString rule = m_typeRules.take(Objs->NameKey(name));
        if (!futureOnly && !rule.isEmpty())
            ForEachObjOf<TTblData>(Objs, okTables, [&](TTblData *table) {
                // Only columns of this type whose rule is the type's own lose it; one that was
                // bound to another rule directly keeps that.
                for (const auto &f : table->Fields)
                    if (f->FieldType == iftDomain && Objs->SameName(f->Domain, name) &&
                        Objs->SameName(f->BoundRule, rule))
                        f->BoundRule.clear();
            });
    }
    StmtObjName = name;
    StmtOperation = odbAlter;
    StmtObjType = qualifier.isEmpty() ? dboDomain : dboField;
    DoLogNextLine(QStringLiteral("sp_unbindrule: ") + (qualifier.isEmpty() ? name : qualifier + u'.' + name));
}

// Binds a default object to a column or a user type. The value of the default is copied into a
// constraint of each column concerned, so the default has to exist in the model before it is
// bound.
void TMSSQLParser::Exec_sp_bindefault()
{
    QString defName, target, qualifier, unused;
    if (Sy == sy_String)
        ExtractIdent(StrValue, defName, unused);
    TestSy(sy_String);
    GetAndTestSy(sy_Comma);
    GetAndTestSy(sy_String);
    ExtractIdent(StrValue, target, qualifier);
    GetSy();
    const bool futureOnly = FutureOnlyArgument();
    StmtOperation = odbAlter;
    StmtObjName = target;
    StmtObjType = qualifier.isEmpty() ? dboDomain : dboField;
    DoLogNextLine(QStringLiteral("sp_bindefault: ") + defName + QStringLiteral(" to ") +
                  (qualifier.isEmpty() ? target : qualifier + u'.' + target));
    if (!Objs || defName.isEmpty() || target.isEmpty())
        return;
    auto def = dynamic_cast<TRulData *>(Objs->FindObj(okDefaults, defName));
    if (!def) {
        ErrMsg(QStringLiteral("Default not found: ") + defName + u'.');
        return;
    }
    // Kept in parentheses, as a column's own DEFAULT is.
    const QString value = def->Expression.trimmed();
    const QString body = value.startsWith(u'(') ? value : u'(' + value + u')';
    if (!qualifier.isEmpty()) {
        // The table is sought by the qualifier as written, then with the key built for a name
        // without a schema.
        TTblData *table = Objs->GetTable(qualifier);
        if (!table)
            table = Objs->GetTable(ContainerKey(QString(), qualifier));
        TFldData *field = table ? table->Fields.Find(target) : nullptr;
        if (!field) {
            ErrMsg(QStringLiteral("Table field: ") + qualifier + u'.' + target + QStringLiteral(" not found for default: ") +
                   defName + u'.');
            return;
        }
        BindDefaultObject(table, field, def->ObjName, body);
        return;
    }
    // A user type: the binding is named; the type's columns without a
    // default of their own take it, unless only future ones are to.
    NotRead(QStringLiteral("default binding"), target + QStringLiteral(" to ") + defName);
    // Name and value are kept together: new columns need the value for their constraint and the
    // name for their binding.
    const TTypeDefault bound{def->ObjName, body};
    m_typeDefaults.insert(Objs->NameKey(target), bound);
    if (!futureOnly)
        ForEachObjOf<TTblData>(Objs, okTables, [&](TTblData *table) { InheritTypeDefault(table, 0, target, bound); });
}

// For a column, its default constraint is removed. For a type, the remembered binding goes and
// with it the defaults that its columns took over.
void TMSSQLParser::Exec_sp_unbindefault()
{
    QString target, qualifier;
    if (Sy == sy_String)
        ExtractIdent(StrValue, target, qualifier);
    TestSy(sy_String);
    GetSy();
    const bool futureOnly = FutureOnlyArgument();
    StmtOperation = odbAlter;
    StmtObjName = target;
    StmtObjType = qualifier.isEmpty() ? dboDomain : dboField;
    DoLogNextLine(QStringLiteral("sp_unbindefault: ") + (qualifier.isEmpty() ? target : qualifier + u'.' + target));
    if (!Objs || target.isEmpty())
        return;
    if (!qualifier.isEmpty()) {
        TTblData *table = Objs->GetTable(qualifier);
        if (!table)
            table = Objs->GetTable(ContainerKey(QString(), qualifier));
        TCtrData *ctr = table ? ColumnDefault(table->ObjName, target) : nullptr;
        // The column's note of the binding is cleared while the constraint still exists, since the
        // column's name is taken from it.
        if (TFldData *field = ctr ? table->Fields.Find(ctr->Fields.first()) : nullptr)
            field->BoundDefault.clear();
        if (ctr)
            RemoveConstraint(ctr);
        else
            ErrMsg(QStringLiteral("No default bound to: ") + qualifier + u'.' + target + u'.');
        return;
    }
    // A user type: its binding is named no more, and its columns that have
    // its default lose it too, unless only future ones are to.
    Objs->NotReadObjects.removeIf([&](const QString &o) {
        return o.startsWith(QStringLiteral("default binding ") + target + QStringLiteral(" to "), Objs->NameCase());
    });
    const TTypeDefault bound = m_typeDefaults.take(Objs->NameKey(target));
    // An empty body means that no binding was recorded for this type.
    if (futureOnly || bound.Body.isEmpty())
        return;
    // The constraints are collected during the walk and removed after it, so no constraint is
    // deleted while the tables are still being searched.
    QList<TCtrData *> gone;
    ForEachObjOf<TTblData>(Objs, okTables, [&](TTblData *table) {
        for (const auto &f : table->Fields)
            if (f->FieldType == iftDomain && Objs->SameName(f->Domain, target))
                if (TCtrData *ctr = ColumnDefault(table->ObjName, f->ObjName); ctr && ctr->Body == bound.Body) {
                    gone << ctr;
                    f->BoundDefault.clear();
                }
    });
    for (TCtrData *ctr : gone)
        RemoveConstraint(ctr);
}

// Finds the constraint by its address, removes its dependency links, takes it off the list and
// deletes it. The caller's pointer is invalid afterwards. A constraint that is not in the list is
// left untouched.
void TMSSQLParser::RemoveConstraint(TCtrData *Ctr)
{
    TObjList &list = Objs->Constraints();
    for (int i = 0; i < list.Count(); ++i)
        if (list.Object(i) == Ctr) {
            Objs->RemoveDepend(Ctr);
            list.Remove(i);
            delete Ctr;
            return;
        }
}

// Gives the default to the columns of that type from index From on, except those that already have
// one. A column's own default thus wins over that of its type.
void TMSSQLParser::InheritTypeDefault(TTblData *Table, int From, const QString &Type, const TTypeDefault &Default)
{
    for (int i = From; i < Table->Fields.Count(); ++i) {
        TFldData *f = Table->Fields.At(i);
        if (f->FieldType == iftDomain && Objs->SameName(f->Domain, Type) &&
            !ColumnDefault(Table->ObjName, f->ObjName))
            BindDefaultObject(Table, f, Default.Name, Default.Body);
    }
}

// The counterpart for rules. Unlike a default, the type's rule replaces whatever rule the column
// had.
void TMSSQLParser::InheritTypeRule(TTblData *Table, int From, const QString &Type, const QString &Rule)
{
    for (int i = From; i < Table->Fields.Count(); ++i) {
        TFldData *f = Table->Fields.At(i);
        if (f->FieldType == iftDomain && Objs->SameName(f->Domain, Type))
            f->BoundRule = Rule;
    }
}

// Has to be called once columns are complete, as it needs their types and their own defaults. From
// is the first column to look at: 0 for a new table, the old column count after ALTER TABLE ADD.
void TMSSQLParser::ColumnsRead(TTblData *Tbl, int From)
{
    if (!Objs)
        return;
    for (auto it = m_typeDefaults.cbegin(); it != m_typeDefaults.cend(); ++it)
        InheritTypeDefault(Tbl, From, it.key(), it.value());
    for (auto it = m_typeRules.cbegin(); it != m_typeRules.cend(); ++it)
        InheritTypeRule(Tbl, From, it.key(), it.value());
}

// Reads the optional third argument of the binding procedures, quoted or not. Without a comma
// nothing is consumed and the answer is false; another string or word is passed and also counts as
// false.
bool TMSSQLParser::FutureOnlyArgument()
{
    if (Sy != sy_Comma)
        return false;
    GetSy();
    const bool futureOnly =
        (Sy == sy_String && StrValue.compare(QLatin1String("futureonly"), Qt::CaseInsensitive) == 0) ||
        IsIdent(QStringLiteral("FUTUREONLY"));
    if (Sy == sy_String || Sy == sy_Ident)
        GetSy();
    else
        ErrMsg(QStringLiteral("Must be: futureonly"));
    return futureOnly;
}

TCtrData *TMSSQLParser::ColumnDefault(const QString &Table, const QString &Column) const
{
    TCtrData *found = nullptr;
    ForEachObjOf<TCtrData>(Objs, okConstraints, [&](TCtrData *c) {
        // The first match is kept, and the test of found makes the rest of the walk pass without
        // effect. A column has one default at most, so its position in the constraint's list is
        // the first.
        if (!found && c->CtType == ctDefault && Objs->SameName(c->TblName, Table) && !c->Fields.isEmpty() &&
            Objs->SameName(c->Fields.first(), Column))
            found = c;
    });
    return found;
}

// Makes sure that the column has exactly this default: an existing constraint gets the new value,
// otherwise one is made and filed. The result belongs to the model.
TCtrData *TMSSQLParser::BindColumnDefault(const QString &Table, const QString &Schema, const QString &Column,
                                          const QString &Body)
{
    if (TCtrData *ctr = ColumnDefault(Table, Column)) {
        ctr->Body = Body;
        // The value of a filed object has changed, so the list's keys are rebuilt to match.
        Objs->Constraints().Rekey();
        return ctr;
    }
    auto *ctr = new TCtrData(Objs);
    ctr->SetCtType(ctDefault);
    ctr->SetTblName(Table);
    ctr->SetSchema(Schema);
    ctr->Fields << Column;
    ctr->Body = Body;
    Objs->AddObj(ctr, true);
    return ctr;
}

// Leaves two marks: the constraint is flagged as coming from a default object, and the column
// notes the object's name, which Link_Depend and the spelling pass rely on.
void TMSSQLParser::BindDefaultObject(TTblData *Table, TFldData *Column, const QString &Default, const QString &Body)
{
    BindColumnDefault(Table->ObjName, Table->Schema, Column->ObjName, Body)->BoundDefault = true;
    Column->BoundDefault = Default;
}

// Checks the form of the call: a database, an option name as a string and, optionally, its value.
// Nothing is stored.
void TMSSQLParser::Exec_sp_dboption()
{
    if (Sy != sy_Ident && Sy != sy_String)
        ErrMsg(QStringLiteral("Must be: <Ident> / <StrVal>"));
    GetAndTestSy(sy_Comma);
    GetAndTestSy(sy_String);
    GetSy();
    if (Sy == sy_Comma) {
        GetSy();
        if (Sy != sy_String && !IsIdent(QStringLiteral("TRUE")) && !IsIdent(QStringLiteral("FALSE")))
            ErrMsg(QStringLiteral("Must be: TRUE / FALSE / <StrVal>"));
        GetSy();
    }
}

void TMSSQLParser::Exec_sp_executesql(TDbObj *Obj)
{
    QString text;
    bool taken = false;
    // The text may be passed by name, as in "@stmt = N'...'"; the name and the equal sign are
    // passed over.
    if (Sy == sy_Ident && NextNonBlank() == u'=') {
        GetSy();
        GetSy();
    }
    if (Sy == sy_String) {
        text = StrValue;
        taken = true;
        GetSy();
    } else {
        Expression(Obj);
    }
    // Only a literal can be read further; text built by an expression is not known here. The
    // sub-parser has no sub-parser itself, so a call nested in the text is read without looking
    // into its string.
    if (taken && m_subParser) {
        TMSSQLParser &sub = *m_subParser;
        // Copied on every call, because the outer parser's handlers, script name and quoting may
        // have changed since the last one.
        sub.OnErrorMessage = OnErrorMessage;
        sub.OnLogNextLine = OnLogNextLine;
        sub.OnDbgMsg = OnDbgMsg;
        sub.ProgressEnabled = false;
        sub.ScriptName = ScriptName;
        sub.QuotedIdentifier = QuotedIdentifier;
        sub.AssignTxt(text);
        sub.GetSy();
        sub.ParseStatement(nullptr);
        sub.UnloadSource();
    }
    if (Sy == sy_Comma) {
        GetSy();
        ParseExecProc(Obj);
    }
}

// Takes descriptions of objects from a script. The arguments are first collected under their
// names, given or implied by position, and only then is the target looked up, so both styles of
// call end in the same place.
void TMSSQLParser::Exec_sp_addextendedproperty()
{
    static const char *const names[] = {"@name", "@value", "@level0type", "@level0name",
                                        "@level1type", "@level1name", "@level2type", "@level2name"};
    QHash<QString, QString> args;
    for (int position = 0;; ++position) {
        // After the eighth position there is no name for an argument; such a value is read and
        // dropped unless it names itself.
        QString param = position < 8 ? QLatin1String(names[position]) : QString();
        QString value;
        bool valueTaken = false;
        if (Sy == sy_Ident) {
            // "@value = N'text'" names its argument: the name replaces the one implied by the
            // position, and both it and the equal sign are passed.
            if (NextNonBlank() == u'=') {
                param = IdentStr.toLower();
                GetSy();
                GetSy();
            } else {
                // A word without quotes, such as NULL or a user name, counts as a value here.
                value = IdentStr.toLower();
                valueTaken = true;
                GetSy();
            }
        }
        if (!valueTaken) {
            if (Sy == sy_String || Sy == sy_Integer || Sy == sy_Float)
                value = StrValue;
            // The batch end stays for the driver.
            if (Sy != sy_Term && Sy != sy_EOF && Sy != sy_Comma)
                GetSy();
        }
        if (!param.isEmpty())
            args.insert(param, value);
        if (Sy != sy_Comma)
            break;
        GetSy();
    }
    // Other extended properties have no place in the model and end here, after all their arguments
    // have been read.
    if (args.value(QStringLiteral("@name")) != QLatin1String("MS_Description") || !Objs)
        return;
    const QString text = args.value(QStringLiteral("@value"));
    const QString t0 = args.value(QStringLiteral("@level0type")), n0 = args.value(QStringLiteral("@level0name"));
    const QString t1 = args.value(QStringLiteral("@level1type")), n1 = args.value(QStringLiteral("@level1name"));
    const QString t2 = args.value(QStringLiteral("@level2type")), n2 = args.value(QStringLiteral("@level2name"));
    // Objects inside a schema are filed as "schema.name", so the first two names make the key, for
    // instance "dbo.Orders".
    const QString key1 = n0 + u'.' + n1;
    const auto in = [](const QString &v, std::initializer_list<const char *> words) {
        return std::any_of(words.begin(), words.end(), [&](const char *w) { return v == QLatin1String(w); });
    };
    TDbObj *target = nullptr;
    bool known = true;
    // With no level given at all, the text describes the database itself.
    if (t0.isEmpty() && n0.isEmpty() && t1.isEmpty() && n1.isEmpty() && t2.isEmpty() && n2.isEmpty()) {
        Objs->DatabaseDescription = text;
        return;
    } else if (t0 == QLatin1String("SCHEMA") && !n0.isEmpty()) {
        // The combination of level types chooses the list to search. Constraints, indexes and
        // triggers are keyed by the schema and their own name, so for them the table's name is not
        // part of the key.
        if (t1.isEmpty() && n1.isEmpty() && t2.isEmpty())
            target = Objs->GetSchema(QuoteIdent(n0));
        else if (n1.isEmpty())
            known = false;
        else if (in(t1, {"XML SCHEMA COLLECTION", "TYPE"}) && t2.isEmpty())
            target = Objs->GetDomain(key1);
        else if (in(t1, {"PROCEDURE", "FUNCTION"}) && t2.isEmpty())
            target = Objs->GetProcedure(key1);
        else if (in(t1, {"PROCEDURE", "FUNCTION"}) && t2 == QLatin1String("PARAMETER") && !n2.isEmpty())
            target = Objs->GetProcParam(key1, n2);
        else if (in(t1, {"TABLE", "VIEW"}) && t2.isEmpty())
            target = t1 == QLatin1String("TABLE") ? static_cast<TDbObj *>(Objs->GetTable(key1)) : Objs->GetView(key1);
        else if (t1 == QLatin1String("TABLE") && t2 == QLatin1String("COLUMN") && !n2.isEmpty())
            target = Objs->GetTableField(key1, n2);
        else if (t1 == QLatin1String("TABLE") && t2 == QLatin1String("CONSTRAINT") && !n2.isEmpty())
            target = Objs->GetConstraint(n0 + u'.' + n2);
        else if (in(t1, {"TABLE", "VIEW"}) && t2 == QLatin1String("INDEX") && !n2.isEmpty())
            target = Objs->GetIndex(n0 + u'.' + n2);
        else if (t1 == QLatin1String("TABLE") && t2 == QLatin1String("TRIGGER") && !n2.isEmpty())
            target = Objs->GetTrigger(n0 + u'.' + n2);
        else
            known = false;
    } else if (t0 == QLatin1String("TRIGGER") && !n0.isEmpty() && t1.isEmpty() && n1.isEmpty() && t2.isEmpty()) {
        // A trigger at the first level belongs to the database and has no schema in its key.
        target = Objs->GetTrigger(n0);
    } else {
        known = false;
    }
    // An unknown combination is noted for debugging and not counted as an error, so it does not
    // make the rest of the batch be skipped.
    if (!known) {
        DoDbgMsg(QStringLiteral("? Unknown MS_Description: [") + t0 + QStringLiteral("] [") + t1 + QStringLiteral("] [")
                 + t2 + u']');
        return;
    }
    // The kind is known, but the object may not be in the model; the description is then dropped
    // without a message.
    if (target)
        target->SetDescription(text);
}
