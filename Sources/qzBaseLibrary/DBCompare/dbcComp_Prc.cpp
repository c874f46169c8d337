/*
 * Writes the DDL of stored procedures and functions for each dialect and plans their steps of the
 * upgrade script. Routines call one another, so in most dialects new ones are first declared with
 * an empty body, and callers of a routine whose parameters change are emptied until the change is
 * done. CurrentDefinition follows what the target holds after the statements written so far, and
 * RestoreBody marks routines whose real body is still owed. The create step has to run before the
 * alter step, whose last pass writes the owed bodies.
 */
#include "dbcComp_Prc.h"

#include "dbcCompObj.h"
#include "dbcComp_Viw.h"
#include "dbcCustomDBComparer.h"
#include "dbcCustomObjs.h"
#include "dbcCustomSQLExec.h"
#include "dbcComp_Trg.h"
#include "dbcPGSQLParser.h"

#include "qzExceptions.h"

namespace {

QString JoinParamDefs(const TFldList &list)
{
    QStringList defs;
    for (const auto &p : list)
        defs << p->Def();
    return defs.join(u',' + CRLF);
}

// Anything that is neither out nor inout counts as an input. The words end with a space, so the
// caller adds none.
QString DirectionWord(TParamInOutType mode, bool pg)
{
    switch (mode) {
    case ioOut: return pg ? QStringLiteral("out ") : QStringLiteral("Out ");
    case ioInout: return pg ? QStringLiteral("inout ") : QStringLiteral("InOut ");
    default: return pg ? QStringLiteral("in ") : QStringLiteral("In ");
    }
}

bool StartsWithCreate(const QString &text)
{
    return text.trimmed().startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive);
}

} // namespace

// --- TPrcData -------------------------------------------------------------

TPrcData::TPrcData(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocProcedure;
    // Parameters are looked up by the name rules of the collection; without a collection, names
    // are case sensitive.
    InParams.CaseSensitive = !Objs || Objs->NameCase() == Qt::CaseSensitive;
    OutParams.CaseSensitive = InParams.CaseSensitive;
}

TFldData *TPrcData::AddParam(const QString &Name, TParamInOutType Mode)
{
    // Only pure outputs go to OutParams. An inout parameter stays among the inputs, so it keeps
    // its place in the parameter list.
    TFldData *param = (Mode == ioOut ? OutParams : InParams).AddNew(this, Name);
    param->ParamMode = Mode;
    return param;
}

void TPrcData::ClearParams()
{
    InParams.Clear();
    OutParams.Clear();
}

// A table result shows either as the flag or as a first output of type table; code that asks
// whether a function returns a table has to accept both.
bool TPrcData::GetHasReturnsTable() const
{
    return ReturnsTable || (OutParams.Count() > 0 && OutParams.At(0)->FieldType == iftTable);
}

// An empty language means the dialect's own SQL, so only a named language other than SQL counts as
// external.
bool TPrcData::IsExternal() const
{
    return !Language.isEmpty() && Language.compare(QLatin1String("SQL"), Qt::CaseInsensitive) != 0;
}

// The signature serves for writing and for comparing: the alter passes compare ParamDef(true) of
// both sides to see whether callers are affected. A change in its text, even in white space, on
// one side alone would therefore look like a change of parameters. The SQL Anywhere, MS SQL and
// ASE branches pay no heed to WithReturns.
QString TPrcData::ParamDef(bool WithReturns) const
{
    QString text;
    switch (GetDatabaseType()) {
    case dbSybaseASA: {
        QStringList ins;
        for (const auto &p : InParams)
            ins << DirectionWord(p->ParamMode, false) + QuoteIdent(p->ObjName) + u' ' + p->FieldTypeDef();
        // The parentheses are written even without parameters, giving "()" and a line break.
        text = u'(' + ins.join(u',' + CRLF) + u')' + CRLF;
        // A function has one result, so only the first output counts and its name is dropped. A
        // procedure's outputs are the columns of its result set.
        if (OutParams.Count() > 0) {
            if (IsFunction) {
                text += QStringLiteral("RETURNS ") + OutParams.At(0)->FieldTypeDef() + CRLF;
            } else {
                QStringList outs;
                for (const auto &p : OutParams)
                    outs << QuoteIdent(p->ObjName) + u' ' + p->FieldTypeDef();
                text += QStringLiteral(" Result(") + outs.join(u',' + CRLF) + u')' + CRLF;
            }
        }
        return text;
    }
    case dbPostgreSQL: {
        QStringList ins;
        // A parameter's default belongs to the function's definition, not
        // to its signature (DROP FUNCTION names none).
        for (const auto &p : InParams)
            ins << DirectionWord(p->ParamMode, true) + (p->ObjName.isEmpty() ? QString() : QuoteIdent(p->ObjName) + u' ') +
                       p->FieldTypeDef() +
                       (WithReturns && !p->DefaultValue.isEmpty() ? QStringLiteral(" DEFAULT ") + p->DefaultValue
                                                                  : QString());
        text = u'(' + ins.join(u',' + CRLF) + u')';
        // SETOF belongs to the result type, so a function that starts to return many rows gets a
        // different signature too.
        if (WithReturns && OutParams.Count() > 0)
            text += CRLF + QStringLiteral("RETURNS ") + (ReturnsSet ? QStringLiteral("SETOF ") : QString()) +
                    OutParams.At(0)->FieldTypeDef();
        return text;
    }
    case dbMSSQL:
    case dbSybaseASE: {
        // A T-SQL function needs its parentheses even without parameters; a plain procedure is
        // written without them.
        const bool parens = IsFunction || IsExternal();
        text = QStringLiteral(" ");
        if (parens)
            text += u'(';
        text += JoinParamDefs(InParams);
        if (parens)
            text += u')';
        text += CRLF;
        // A multi-statement table function names its result variable and
        // declares the result's columns.
        const TFldData *result = OutParams.Count() == 1 ? OutParams.At(0) : nullptr;
        if (ReturnsTable && result && result->ResultTable && result->ResultTable->Fields.Count() > 0) {
            QStringList cols;
            for (const auto &f : result->ResultTable->Fields)
                cols << f->Def();
            text += QStringLiteral(" RETURNS ") + result->ObjName + QStringLiteral(" TABLE (")
                    + cols.join(QStringLiteral(", ")) + u')' + CRLF;
        } else if (ReturnsTable)
            text += QStringLiteral(" RETURNS TABLE") + CRLF;
        else if (OutParams.Count() == 1)
            text += QStringLiteral(" RETURNS ") + OutParams.At(0)->Def() + CRLF;
        return text;
    }
    default:
        // Without inputs nothing is written here, not even empty parentheses.
        if (InParams.Count() > 0)
            text += u'(' + JoinParamDefs(InParams) + u')' + CRLF;
        // A Firebird function returns one value of a type, not a list of
        // named outputs.
        if (GetDatabaseType() == dbInterBase && IsFunction) {
            if (WithReturns && OutParams.Count() > 0)
                text += QStringLiteral(" RETURNS ") + OutParams.At(0)->TypeDef() + CRLF;
        } else if (WithReturns && OutParams.Count() > 0) {
            text += QStringLiteral(" RETURNS(") + JoinParamDefs(OutParams) + u')' + CRLF;
        }
        return text;
    }
}

// Gives the shortest body the dialect accepts for this kind of routine. The text is also a marker:
// comparing Body with it tells whether a routine is emptied already. It depends on IsFunction,
// ReturnsTable and OutParams, so changing one of these after emptying would make the routine look
// as if it had a real body again.
QString TPrcData::EmptyBody() const
{
    switch (GetDatabaseType()) {
    case dbMSSQL:
    case dbSybaseASE:
        // An inline table function consists of a single Return with a query, so its empty form
        // still has to select something.
        if (ReturnsTable)
            return QStringLiteral("Return (select 0 as Result)");
        // A function that fills a result variable ends with a bare Return; a value after it would
        // not compile.
        if (OutParams.Count() == 1 && OutParams.At(0)->FieldType == iftTable)
            return QStringLiteral("begin Return end");
        // The number 0 does not convert to a uniqueidentifier, so this type gets Null.
        if (OutParams.Count() == 1 && OutParams.At(0)->FieldType == iftUniqueIdent)
            return QStringLiteral("begin Return Null end");
        return QStringLiteral("begin Return 0 end");
    // A Watcom-SQL compound statement; a function returns a value.
    case dbSybaseASA:
        return IsFunction ? QStringLiteral("BEGIN") + CRLF + QStringLiteral("  RETURN NULL") + CRLF + QStringLiteral("END")
                          : QStringLiteral("BEGIN") + CRLF + QStringLiteral("  RETURN") + CRLF + QStringLiteral("END");
    // Oracle's body text carries the routine's signature ("(p NUMBER) AS
    // BEGIN ..."): the empty one declares no parameters, and a function
    // some result, so that CREATE OR REPLACE with it compiles. EXIT is no
    // statement outside a loop in PL/SQL.
    case dbOracle:
        return IsFunction ? QStringLiteral("RETURN NUMBER AS BEGIN RETURN NULL; END;")
                          : QStringLiteral("AS BEGIN NULL; END;");
    case dbInterBase:
        // EXIT is no statement of a function: it has to return a value.
        if (IsFunction)
            return QStringLiteral(" BEGIN RETURN NULL; END");
        // A procedure with outputs may be selected from: the routines that
        // do are compiled against its empty form before it gets its body,
        // and the engine refuses to select from one without SUSPEND.
        if (OutParams.Count() > 0)
            return QStringLiteral(" BEGIN SUSPEND; END");
        return QStringLiteral(" BEGIN EXIT; END");
    default: return QStringLiteral(" BEGIN EXIT; END");
    }
}

// Gives the text after the verb, so that CREATE and ALTER share it and cannot drift apart.
QString TPrcData::MSSQLText() const
{
    QString text = (IsFunction ? QStringLiteral("FUNCTION ") : QStringLiteral("PROCEDURE ")) + GetObjFullName();
    // Procedures of one name are grouped by number: number 2 of dbo.p is written "dbo.p;2".
    if (ProcNumber != 0)
        text += u';' + QString::number(ProcNumber);
    text += ParamDef(true);
    // An external routine has no T-SQL body. The text ends with the external name, and neither
    // WithOptions nor Body is reached.
    if (IsExternal()) {
        if (ModifiesSqlData)
            text += QStringLiteral("  modifies sql data") + CRLF;
        if (Strict)
            text += QStringLiteral("  returns null on null input") + CRLF;
        if (DynamicResultSets > 0)
            text += QStringLiteral("  dynamic result sets ") + QString::number(DynamicResultSets) + CRLF;
        if (Deterministic)
            text += QStringLiteral("  deterministic") + CRLF;
        if (Exportable)
            text += QStringLiteral("  exportable") + CRLF;
        return text + QStringLiteral("  language ") + Language + CRLF + QStringLiteral("  parameter style ") +
               ParameterStyle + CRLF + QStringLiteral("  external name ") +
               ScriptQuotedStr(ExternalName, GetDatabaseType());
    }
    if (!WithOptions.isEmpty())
        text += QStringLiteral(" WITH ") + WithOptions + CRLF;
    // A body as read is taken to bring its own AS, while the empty one has none, so the word is
    // added just for that.
    if (Body == EmptyBody())
        return text + QStringLiteral(" AS ") + Body.trimmed();
    return text + u' ' + Body;
}

QString TPrcData::PGSQLText() const
{
    QString text = (IsFunction ? QStringLiteral("FUNCTION ") : QStringLiteral("PROCEDURE ")) +
                   (Schema.isEmpty() ? QString() : QuoteIdent(Schema) + u'.') + QuoteIdent(ObjName) + ParamDef(true) +
                   CRLF + QStringLiteral("AS ");
    // A function without source text lives in a compiled library: AS then takes the object file
    // and the link symbol as two string literals.
    if (!Body.isEmpty())
        text += PGDollarQuote(Body);
    else
        text += ScriptQuotedStr(ObjFile, dbPostgreSQL) + QStringLiteral(", ") + ScriptQuotedStr(LinkSymbol, dbPostgreSQL);
    if (!Language.isEmpty())
        text += CRLF + QStringLiteral("LANGUAGE ") + SQLString(Language);
    if (!Volatility.isEmpty())
        text += u' ' + Volatility;
    if (Strict)
        text += QStringLiteral(" STRICT");
    return text;
}

// Def, AlterDef and EmptyDef all go through here for Firebird, so their texts differ only in the
// verb and the body. Verb has to bring its trailing space.
QString TPrcData::DefWithBody(const QString &Verb, const QString &Text) const
{
    return Verb + (IsFunction ? QStringLiteral("FUNCTION ") : QStringLiteral("PROCEDURE ")) + QuoteIdent(ObjName) +
           ParamDef(true) + QStringLiteral(" AS") + CRLF + Text;
}

// The result is compared with CurrentDefinition throughout the steps below, so it has to depend on
// nothing but the fields of the routine. A dialect without a case gives an empty string.
QString TPrcData::Def() const
{
    const QString kind = IsFunction ? QStringLiteral("FUNCTION ") : QStringLiteral("PROCEDURE ");
    switch (GetDatabaseType()) {
    case dbSybaseASA: return QStringLiteral("CREATE ") + kind + GetObjFullName() + ParamDef(true) + Body;
    case dbMSSQL:
    case dbSybaseASE:
        // With neither a body nor a language there is nothing to build from, and the text as
        // stored is returned unchanged.
        if (!Body.isEmpty() || !Language.isEmpty())
            return QStringLiteral("CREATE ") + MSSQLText();
        return ObjText;
    case dbOracle: return QStringLiteral("CREATE OR REPLACE ") + kind + GetObjFullName() + CRLF + Body;
    case dbPostgreSQL: return QStringLiteral("CREATE ") + PGSQLText();
    // MySQL: the routine's whole text after CREATE, as the server shows it.
    case dbMySQL: return QStringLiteral("CREATE ") + Body;
    case dbInterBase:
    case dbAbstract: return DefWithBody(QStringLiteral("CREATE "), Body);
    default: return QString();
    }
}

QString TPrcData::AlterDef() const
{
    const QString kind = IsFunction ? QStringLiteral("FUNCTION ") : QStringLiteral("PROCEDURE ");
    switch (GetDatabaseType()) {
    case dbSybaseASA: return QStringLiteral("ALTER ") + kind + GetObjFullName() + ParamDef(true) + Body;
    case dbMSSQL:
    case dbSybaseASE:
        // A body read as the whole routine text starts with its CREATE.
        if (!StartsWithCreate(Body))
            return QStringLiteral("ALTER ") + MSSQLText();
        // Cuts the six letters of CREATE and puts ALTER in their place: "create proc p" becomes
        // "ALTER proc p". Trimming first is what makes the count of six right.
        return QStringLiteral("ALTER") + Body.trimmed().mid(6);
    case dbOracle: return Def();
    // PostgreSQL alters no body with ALTER FUNCTION: the function is
    // replaced.
    case dbPostgreSQL: return QStringLiteral("CREATE OR REPLACE ") + PGSQLText();
    case dbMySQL: return QStringLiteral("CREATE OR REPLACE ") + Body;
    case dbInterBase:
    case dbAbstract: return DefWithBody(QStringLiteral("ALTER "), Body);
    default: return QString();
    }
}

QString TPrcData::DropDef() const
{
    QString text = IsFunction ? QStringLiteral("DROP FUNCTION ") : QStringLiteral("DROP PROCEDURE ");
    switch (GetDatabaseType()) {
    case dbSybaseASA: return text + QuoteIdent(OwnerName) + u'.' + QuoteIdent(ObjName);
    // PostgreSQL allows several functions of one name, so the drop has to name the parameters;
    // results and defaults have no place there.
    case dbPostgreSQL: return text + QuoteIdent(Schema) + u'.' + QuoteIdent(ObjName) + ParamDef(false);
    case dbOracle:
    case dbMSSQL: return text + (Schema.isEmpty() ? QString() : QuoteIdent(Schema) + u'.') + QuoteIdent(ObjName);
    default: return text + QuoteIdent(ObjName);
    }
}

// Declares the routine with its real signature and a body that uses nothing, so callers can be
// compiled before the routine gets its own text.
QString TPrcData::EmptyDef() const
{
    const TDatabaseType db = GetDatabaseType();
    // The same text as Def with the empty body.
    if (db == dbOracle)
        return QStringLiteral("CREATE OR REPLACE ") +
               (IsFunction ? QStringLiteral("FUNCTION ") : QStringLiteral("PROCEDURE ")) + GetObjFullName() + CRLF +
               EmptyBody();
    if (IsFunction) {
        QString text = QStringLiteral("CREATE FUNCTION ");
        // ParamDef ends with a line break in these two dialects, so "as" starts a line of its own.
        if (db == dbMSSQL || db == dbSybaseASE)
            text += GetObjFullName() + ParamDef(true) + QStringLiteral("as") + CRLF;
        else if (db == dbSybaseASA)
            text += GetObjFullName() + ParamDef(true);
        else if (db == dbInterBase || db == dbAbstract)
            // The same text as Def with the empty body, so that a created
            // empty function compares equal to its definition.
            return DefWithBody(QStringLiteral("CREATE "), EmptyBody());
        else
            text += QuoteIdent(ObjName) + ParamDef(true) + CRLF + QStringLiteral("AS") + CRLF;
        return text + EmptyBody();
    }
    QString text = db == dbOracle ? QStringLiteral("CREATE OR REPLACE PROCEDURE ") : QStringLiteral("CREATE PROCEDURE ");
    if (db == dbSybaseASA)
        text += GetObjFullName() + ParamDef(true);
    else
        text += GetObjFullName() + ParamDef(true) + QStringLiteral(" AS") + CRLF;
    return text + EmptyBody();
}

// Gives an existing routine the parameters of this object and an empty body in one statement.
// RedeclareEmpty needs this, as AlterDef would write the real body.
QString TPrcData::AlterEmptyDef() const
{
    // Oracle replaces a routine; it has no ALTER ... AS.
    if (GetDatabaseType() == dbOracle)
        return EmptyDef();
    // The compound statement of SQL Anywhere follows the signature directly, without AS.
    if (GetDatabaseType() == dbSybaseASA)
        return (IsFunction ? QStringLiteral("ALTER FUNCTION ") : QStringLiteral("ALTER PROCEDURE ")) +
               GetObjFullName() + ParamDef(true) + EmptyBody();
    return (IsFunction ? QStringLiteral("ALTER FUNCTION ") : QStringLiteral("ALTER PROCEDURE ")) + GetObjFullName() +
           ParamDef(true) + QStringLiteral(" AS") + CRLF + EmptyBody();
}

QString TPrcData::ObjKeyDef() const
{
    switch (GetDatabaseType()) {
    case dbPostgreSQL: {
        // Overloads differ by their input types, so these are part of the key, in lower case and
        // without names or directions: "public.total(integer, text)". Renaming a parameter keeps
        // the key.
        QStringList types;
        for (const auto &p : InParams)
            types << p->FieldTypeDef().toLower();
        return (Schema.isEmpty() ? QString() : Schema + u'.') + ObjName + u'(' + types.join(QStringLiteral(", ")) + u')';
    }
    case dbMSSQL:
        return TDbObj::ObjKeyDef() + (ProcNumber != 0 ? u';' + QString::number(ProcNumber) : QString());
    default: return TDbObj::ObjKeyDef();
    }
}

// The mark is kept alike on both sides, so it can be set or cleared from either of them.
void TPrcData::SetRestoreBody(bool Value)
{
    RestoreBody = Value;
    if (auto ref = dynamic_cast<TPrcData *>(RefObj))
        ref->RestoreBody = Value;
}

// Empties the routine in the model and, with Generate, in the script too. A routine that is not in
// the database or is already empty is left alone, so calling this twice writes one statement.
// Without Generate the caller has to set CurrentDefinition itself.
void TPrcData::AssignEmptyBody(bool Generate)
{
    if (!GetObjCreated() || Body == EmptyBody())
        return;
    Body = EmptyBody();
    // An empty body uses nothing, so its links no longer hold back changes to the objects it used.
    for (auto &link : DependsOn)
        link->Active = false;
    // Only a routine the master also has gets its body back. One that is due to be dropped finds
    // no counterpart here and stays empty.
    if (auto m = dynamic_cast<TPrcData *>(FindInMaster(okProcedures, ObjKeyDef())))
        m->SetRestoreBody(true);
    if (Generate) {
        // AlterDef reads Body, so the empty body has to be assigned before this statement is
        // built.
        if (TCustomSQLExec *exec = GetSQLExec())
            exec->Add(AlterDef(), stProcedure, ObjName, dboProcedure, odbEmpty);
        CurrentDefinition = Def();
    }
}

// The views it reads come first.
void TPrcData::DoBeforeCreate()
{
    TDbObj::DoBeforeCreate();
    for (size_t i = 0; i < DependsOn.size(); ++i)
        if (auto view = dynamic_cast<TViwData *>(DependsOn[i]->DependObj))
            view->CreateBefore(this, QStringLiteral("procedure"));
}

void TPrcData::DoBeforeDrop()
{
    TDbObj::DoBeforeDrop();
    // A computed column whose expression calls this routine would block the drop, so it goes
    // first. The link may point at the column itself or at its table with the column in FieldName;
    // the second form is looked up among the table's columns.
    for (auto &link : UsedBy) {
        if (!link->Active || !link->DependObj)
            continue;
        TDbObj *o = link->DependObj;
        TFldData *col = dynamic_cast<TFldData *>(o);
        if (!col && !link->FieldName.isEmpty())
            if (const TFldList *cols = ColumnsOf(o))
                col = cols->Find(link->FieldName);
        if (col && col->Computed()) {
            col->DropDependDef();
            link->Active = false;
        }
    }
}

// --- TMemberPrcData -------------------------------------------------------

QString TMemberPrcData::Def() const
{
    // The parameters are written as they were read, from ParamText; only the result of a function
    // is taken from the parameter lists.
    QString text = QStringLiteral("   ") + Directive.Def() + QStringLiteral("MEMBER ") +
                   (IsFunction ? QStringLiteral("FUNCTION ") : QStringLiteral("PROCEDURE ")) + ObjName + ParamText;
    if (IsFunction) {
        text += QStringLiteral(" RETURN ");
        if (OutParams.Count() > 0)
            text += OutParams.At(0)->Def();
    }
    return text;
}

// --- steps ----------------------------------------------------------------

namespace dbcProcedures {

namespace {

// Gathers what the passes share. The passes use exec without a test for null, so the comparer must
// have its SQL executor before these steps run.
struct Sides
{
    explicit Sides(TCustomDBComparer *c)
        : master(c->GetMObjs()), target(c->GetTObjs()), exec(c->GetSQLExec()), db(c->DatabaseType),
          describe(c->CompareObjects.contains(coDescription))
    {
    }
    TCustomObjs *master;
    TCustomObjs *target;
    TCustomSQLExec *exec;
    TDatabaseType db;
    bool describe;
};

// Gives the same routine on the other side, or null when that side lacks it.
TPrcData *Partner(const TPrcData *p)
{
    return dynamic_cast<TPrcData *>(p->RefObj);
}

void Comment(TCustomSQLExec *exec, const TDbObj *obj, const QString &text)
{
    exec->AddComment(obj->GenComment(text));
}

void AddParamDescriptions(TCustomSQLExec *exec, TPrcData *proc)
{
    for (const TFldList *params : {&proc->InParams, &proc->OutParams})
        for (const auto &p : *params)
            if (!p->Description.isEmpty())
                exec->AddDescription(p.get());
}

// The definition of M with the empty body: what the target holds after M's
// empty re-declaration.
QString EmptyDefinitionOf(TPrcData *m)
{
    // Def() reads Body, so the empty one is put in for the length of the call and the real one is
    // put back after it. The signature in the text is the master's, which is what the redeclared
    // routine has.
    const QString body = m->Body;
    m->Body = m->EmptyBody();
    const QString text = m->Def();
    m->Body = body;
    return text;
}

} // namespace

// Declares the routines the target lacks. Where a body can be altered later, they are created
// empty with their signature, so two routines that call each other can be created in either order.
// The real text follows in RestoreBodies.
void GenScriptProcCreate(TCustomDBComparer *Comparer)
{
    Sides s(Comparer);
    bool headed = false;
    ForEachObjOf<TPrcData>(s.master, okProcedures, [&](TPrcData *m) {
        // A routine may already have been created because another object needed it; it must not be
        // created twice.
        if (Partner(m) || m->GetObjCreated())
            return;
        // These dialects cannot alter a body in place: the procedure is
        // written whole at once.
        if (s.db == dbPostgreSQL || s.db == dbSybaseASE || s.db == dbMySQL) {
            s.exec->Add(m->CreateDef(), stProcedure, m->ObjName, dboProcedure, odbCreate);
            m->SetObjCreated(true);
            return;
        }
        // A function that returns a table has no empty form.
        if (s.db == dbMSSQL && m->IsFunction && m->GetHasReturnsTable()) {
            Comment(s.exec, m, QStringLiteral("Create Procedure (returns table)..."));
            m->CreateDependDef();
            return;
        }
        if (!headed) {
            Comment(s.exec, m, QStringLiteral("Create Procedure..."));
            headed = true;
        }
        s.exec->Add(m->EmptyDef(), stProcedure, m->ObjName, dboProcedure, odbEmptyCreate);
        // From here on the body is owed. A new routine has no partner whose CurrentDefinition
        // would show the difference, so this mark alone makes RestoreBodies write it.
        m->SetRestoreBody(true);
        m->SetObjCreated(true);
        if (s.describe) {
            if (!m->Description.isEmpty())
                s.exec->AddDescription(m);
            AddParamDescriptions(s.exec, m);
        }
    });
    if (headed)
        s.exec->AddComment(CRLF);
}

namespace {

// Pass 1: a procedure whose parameters change cannot be altered while
// others call it; their bodies are emptied first.
void EmptyCallersOfChangedParams(Sides &s, TCustomDBComparer *Comparer)
{
    ForEachObjOf<TPrcData>(s.master, okProcedures, [&](TPrcData *m) {
        TPrcData *t = Partner(m);
        if (!t)
            return;
        // The target holds the master's definition once it is created
        // again; the alteration pass then leaves it alone.
        // MySQL routines, whose bodies are not parsed, too.
        if (s.db == dbSybaseASE || s.db == dbMySQL) {
            // The comparison uses CurrentDefinition and not the target's Def(), because earlier
            // steps may have changed what the target holds.
            if (m->Def() != t->CurrentDefinition) {
                t->DropDependDef();
                m->CreateDependDef();
                t->CurrentDefinition = m->Def();
            }
            return;
        }
        // No ALTER turns a function into a procedure or back, so the old routine has to go before
        // the new one takes its name.
        if (m->IsFunction != t->IsFunction) {
            t->DropDependDef();
            m->CreateDependDef();
            t->CurrentDefinition = m->Def();
            return;
        }
        // Callers are touched only when the signature changes. Say p(a) becomes p(a, b) and q
        // calls p: q is emptied here, p is changed in the later passes, and q gets its body back
        // after that.
        if (m->ParamDef(true) == t->ParamDef(true) || m->CurrentDefinition == t->CurrentDefinition)
            return;
        for (size_t i = 0; i < t->UsedBy.size(); ++i) {
            TDependObj *link = t->UsedBy[i].get();
            if (!link->Active)
                continue;
            if (auto p = dynamic_cast<TPrcData *>(link->DependObj)) {
                if (p->Body == p->EmptyBody())
                    continue;
                Comment(s.exec, p, QStringLiteral(" Empty ") + p->ObjName + QStringLiteral(" for ") + t->ObjName +
                                       QStringLiteral("(param list change) "));
                p->AssignEmptyBody(true);
                p->CurrentDefinition = p->Def();
                // The emptied caller no longer uses this routine, so the link must not hold up
                // later changes.
                link->Active = false;
            } else if (auto trg = dynamic_cast<TTrgData *>(link->DependObj)) {
                trg->AssignEmptyBody();
                trg->CurrentDefinition = trg->Def();
                link->Active = false;
            }
        }
    });
    Q_UNUSED(Comparer);
}

// Inactive links count as well: the question is whether some procedure of the master calls this
// one, not whether it still has to be dealt with.
bool UsedByProcedure(const TPrcData *m)
{
    for (const auto &link : m->UsedBy)
        if (dynamic_cast<const TPrcData *>(link->DependObj))
            return true;
    return false;
}

// Pass 2: a procedure whose callers need its new parameters is declared
// again with them and an empty body.
void RedeclareEmpty(Sides &s)
{
    ForEachObjOf<TPrcData>(s.target, okProcedures, [&](TPrcData *t) {
        TPrcData *m = Partner(t);
        if (!m || m->ParamDef(true) == t->ParamDef(true) || m->CurrentDefinition == t->CurrentDefinition ||
            !UsedByProcedure(m))
            return;
        Comment(s.exec, m, QStringLiteral("Alter empty procedure ") + m->ObjName + QStringLiteral(" with new param-list"));
        s.exec->Add(m->AlterEmptyDef(), stProcedure, m->ObjName, dboProcedure, odbEmpty);
        // No statement is generated here: the one above has emptied the routine already, and the
        // target's own ALTER would bring back the old parameters.
        t->AssignEmptyBody(false);
        // The target object keeps its old parameter lists, so CurrentDefinition alone tells that
        // the new signature is in place. It still differs from a master with a real body, which
        // makes the next pass write that body.
        t->CurrentDefinition = EmptyDefinitionOf(m);
        if (s.describe)
            AddParamDescriptions(s.exec, m);
    });
}

TPrcData *TargetProcedure(TCustomObjs *target, const QString &key)
{
    return target ? dynamic_cast<TPrcData *>(target->FindObj(okProcedures, key)) : nullptr;
}

// PostgreSQL replaces a function (CREATE OR REPLACE) unless its result
// type, the name of a parameter or the set of parameters with a default
// would change; such a function is dropped and made again.
bool PGNeedsRecreate(const TPrcData &m, const TPrcData &t)
{
    const auto result = [](const TPrcData &f) {
        return (f.ReturnsSet ? QStringLiteral("SETOF ") : QString()) +
               (f.OutParams.Count() > 0 ? f.OutParams.At(0)->FieldTypeDef() : QString());
    };
    // Testing the counts first also keeps the loop below within both lists.
    if (result(m) != result(t) || m.InParams.Count() != t.InParams.Count())
        return true;
    for (int i = 0; i < m.InParams.Count(); ++i) {
        const TFldData *mp = m.InParams.At(i);
        const TFldData *tp = t.InParams.At(i);
        // Taking a default away needs a new function, adding one does not: "n integer DEFAULT 1"
        // to "n integer" is recreated, while the reverse is replaced in place.
        if (mp->ObjName != tp->ObjName || (mp->DefaultValue.isEmpty() && !tp->DefaultValue.isEmpty()))
            return true;
    }
    return false;
}

// Brings one routine to the master's definition: first its own body and its callers' bodies are
// emptied where needed, then what it uses is created or altered, and last the routine itself is
// written. For a new routine t is null, and just the objects it uses are handled, since the create
// step has declared it.
void AlterOne(Sides &s, TCustomDBComparer *Comparer, TPrcData *m, TPrcData *t)
{
    if (t) {
        // It calls a procedure whose parameters change: its body goes first.
        for (size_t i = 0; i < t->DependsOn.size(); ++i) {
            auto d = dynamic_cast<TPrcData *>(t->DependsOn[i]->DependObj);
            if (!d)
                continue;
            auto dm = s.master ? dynamic_cast<TPrcData *>(s.master->FindObj(okProcedures, d->ObjName)) : nullptr;
            auto dt = TargetProcedure(s.target, d->ObjName);
            // Emptying is needed only while the called routine exists on both sides with different
            // parameters and this one still has a body.
            if (!dm || !dt || dm->ParamDef(true) == dt->ParamDef(true) || t->Body == t->EmptyBody())
                continue;
            Comment(s.exec, t, QStringLiteral("Params list changed into ") + t->QuoteIdent(d->ObjName) + QStringLiteral("... "));
            Comment(s.exec, t, QStringLiteral("Empty: ") + t->ObjName);
            t->AssignEmptyBody(true);
            t->CurrentDefinition = t->Def();
        }
        // Its callers are emptied while it changes.
        for (size_t i = 0; i < t->UsedBy.size(); ++i) {
            TDbObj *o = t->UsedBy[i]->DependObj;
            if (auto user = dynamic_cast<TPrcData *>(o)) {
                TPrcData *d = TargetProcedure(s.target, user->ObjKeyDef());
                // A linked caller that cannot be found by its key means that the target's links
                // and lists disagree. The step stops here, as going on would leave that caller
                // with its body in place.
                if (!d)
                    throw EqzError(QStringLiteral("Procedure not found: ") + user->ObjName);
                // A caller the master lacks is not emptied here, and one that is empty already
                // needs no second statement.
                if (!s.master || !s.master->FindObj(okProcedures, d->ObjKeyDef()) || d->Body == d->EmptyBody())
                    continue;
                const QString text = QStringLiteral("Clear: ") + d->ObjName + QStringLiteral(" for: ") + m->ObjName;
                Comment(s.exec, d, QStringLiteral("empty dependent procedure body"));
                Comment(s.exec, d, text);
                AddToLog(text);
                d->AssignEmptyBody(true);
                d->CurrentDefinition = d->Def();
            } else if (s.db == dbMSSQL && o && o->KindList() == okConstraints) {
                // MS SQL refuses to alter a function that a constraint refers to, so the
                // constraint is dropped first.
                o->DropDependDef();
            }
        }
    }
    // What it uses comes first: views and tables not yet created, and
    // procedures whose parameters change.
    for (size_t i = 0; i < m->DependsOn.size(); ++i) {
        TDependObj *link = m->DependsOn[i].get();
        TDbObj *o = link->DependObj;
        if (!link->Active || !o)
            continue;
        if ((o->KindList() == okViews || o->KindList() == okTables) && !o->GetObjCreated()) {
            o->CreateDependDef();
        } else if (auto dm = dynamic_cast<TPrcData *>(o)) {
            TPrcData *dt = TargetProcedure(s.target, dm->ObjKeyDef());
            if (dt && dm->ParamDef(true) != dt->ParamDef(true) && dm->CurrentDefinition != dt->CurrentDefinition) {
                s.exec->Add(dm->AlterDef(), stProcedure, dm->ObjName, dboProcedure, odbAlter);
                // This makes both definitions equal, so the next routine that uses the same one
                // fails the test above and does not alter it again.
                dt->CurrentDefinition = dm->CurrentDefinition;
            }
        }
    }
    // CurrentDefinition is read again at this point because the steps above may have emptied the
    // routine; in that case this statement also gives it its body back.
    if (t && m->Def() != t->CurrentDefinition) {
        m->DoBeforeCreate();
        Comment(s.exec, m, QStringLiteral("Alter (") + m->ObjName + u')');
        // ASE alters no routine in place, and PostgreSQL refuses some replacements; both then need
        // a drop and a new creation.
        if (s.db == dbSybaseASE || (s.db == dbPostgreSQL && PGNeedsRecreate(*m, *t))) {
            t->DropDependDef();
            m->CreateDependDef();
        } else {
            s.exec->Add(m->AlterDef(), stProcedure, m->ObjName, dboProcedure, odbAlter);
        }
        t->CurrentDefinition = m->Def();
        // The full text is written now, so nothing is owed any more and RestoreBodies skips the
        // routine unless it is emptied again for a later one.
        m->SetRestoreBody(false);
        m->SetObjCreated(true);
    }
    if (s.describe)
        AddParamDescriptions(s.exec, m);
    Q_UNUSED(Comparer);
}

// The target takes over each description written, so the second call of
// the alter step does not write it again.
void DescribeChanged(Sides &s, TPrcData *m, TPrcData *t)
{
    if (m->Description != t->Description) {
        if (s.db == dbSybaseASA)
            s.exec->Add(QStringLiteral("COMMENT ON PROCEDURE ") + m->ObjName + QStringLiteral(" IS ") +
                            ScriptQuotedStr(m->Description, dbSybaseASA),
                        stStatement, m->ObjName, dboProcedure, odbDescription);
        else if (s.db == dbInterBase)
            s.exec->AddDescription(m);
        t->Description = m->Description;
    }
    // Descriptions of single parameters are compared for Firebird only.
    if (s.db != dbInterBase)
        return;
    for (const TFldList *params : {&m->InParams, &m->OutParams})
        for (const auto &p : *params) {
            // Both lists are searched, as a parameter may have moved from the inputs to the
            // outputs between the two sides.
            TFldData *other = t->InParams.Find(p->ObjName);
            if (!other)
                other = t->OutParams.Find(p->ObjName);
            // A parameter known to the target is written when the texts differ, which includes
            // clearing one. A new parameter is written only when it has a description.
            if (other ? other->Description == p->Description : p->Description.isEmpty())
                continue;
            s.exec->AddDescription(p.get());
            if (other)
                other->Description = p->Description;
        }
}

// Pass 3: every new or changed procedure, with what it needs first.
// A new procedure has nothing to alter here unless it needs another one
// changed first; the group's comment stays only over statements.
void AlterChanged(Sides &s, TCustomDBComparer *Comparer)
{
    bool headed = false;
    ForEachObjOf<TPrcData>(s.master, okProcedures, [&](TPrcData *m) {
        TPrcData *t = Partner(m);
        if (!t || m->Def() != t->CurrentDefinition) {
            // The heading is written on trial. With 10 statements before, it takes index 10; if
            // the count is 11 after AlterOne, nothing followed it and it is deleted again, and the
            // next routine tries anew.
            const int at = s.exec->GetStatementsCount();
            if (!headed)
                Comment(s.exec, m, QStringLiteral("Alter Procedure..."));
            AlterOne(s, Comparer, m, t);
            if (!headed && s.exec->GetStatementsCount() == at + 1)
                s.exec->Delete(at);
            else
                headed = true;
        }
        // This stands outside the test above, because a description can change while the
        // definition stays the same.
        if (t && s.describe)
            DescribeChanged(s, m, t);
    });
}

// Pass 4: the bodies emptied or created empty get their real text back.
void RestoreBodies(Sides &s)
{
    ForEachObjOf<TPrcData>(s.master, okProcedures, [&](TPrcData *m) {
        // Two kinds of routine are left here: those created empty, and those emptied for another
        // routine after AlterChanged had passed them.
        if (!m->RestoreBody)
            return;
        TPrcData *t = Partner(m);
        // The mark may be out of date; when the target already holds the full definition, a second
        // ALTER would be idle. A new routine has no partner and is written without this test.
        if (t && m->Def() == t->CurrentDefinition)
            return;
        Comment(s.exec, m, QStringLiteral("Restore proc. body: ") + m->ObjName);
        s.exec->Add(m->AlterDef(), stProcedure, m->ObjName, dboProcedure, odbRestore);
        // Clearing the mark keeps a second call of the alter step from writing the body again.
        m->SetRestoreBody(false);
        if (s.describe)
            AddParamDescriptions(s.exec, m);
    });
}

} // namespace

// The order of the passes matters. Callers lose their bodies before a signature changes, so none
// is left calling the old form, and bodies return last, when the signatures they call are in
// place.
void GenScriptProcAlter(TCustomDBComparer *Comparer)
{
    Sides s(Comparer);
    const int before = s.exec->GetStatementsCount();
    EmptyCallersOfChangedParams(s, Comparer);
    RedeclareEmpty(s);
    AlterChanged(s, Comparer);
    RestoreBodies(s);
    if (s.exec->GetStatementsCount() > before)
        s.exec->AddComment(CRLF);
}

// Drops the routines the master lacks in two rounds: first they are emptied, then dropped. Two
// routines that call each other could not go in either order otherwise; once both are empty,
// neither needs the other.
void GenScriptProcDrop(TCustomDBComparer *Comparer)
{
    Sides s(Comparer);
    std::vector<TPrcData *> dropped;
    ForEachObjOf<TPrcData>(s.target, okProcedures, [&](TPrcData *t) {
        if (!Partner(t))
            dropped.push_back(t);
    });
    // ASE cannot alter a body in place, so the emptying round is left out there.
    if (s.db != dbSybaseASE) {
        TScriptGroup group(s.exec, QString());
        for (TPrcData *t : dropped) {
            bool uses = false;
            for (const auto &link : t->DependsOn)
                uses = uses || link->Active;
            // Only a routine that still uses something is worth emptying, and one that already has
            // its empty definition is skipped. Trimming keeps blanks at the ends from counting as
            // a difference.
            if (uses && t->CurrentDefinition.trimmed() != t->EmptyDef().trimmed()) {
                if (!group.Begun())
                    Comment(s.exec, t, QStringLiteral("Alter Procedure (Before Drop)..."));
                group.Begin();
                t->AssignEmptyBody(true);
            }
            // The links are switched off even for a routine that was not emptied, so that none of
            // them counts as a live dependency in the drop round.
            for (auto &link : t->DependsOn)
                link->Active = false;
        }
        group.End();
    }
    TScriptGroup group(s.exec, QString());
    for (TPrcData *t : dropped) {
        // Begun() is asked before Begin(), so the heading is written once, over the first drop,
        // and not at all when there is nothing to drop.
        if (!group.Begun())
            Comment(s.exec, t, QStringLiteral("Drop Procedure..."));
        group.Begin();
        t->DropDependDef();
    }
    group.End();
}

} // namespace dbcProcedures
