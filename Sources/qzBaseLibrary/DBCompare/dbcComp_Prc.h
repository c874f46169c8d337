#pragma once
// Procedures and functions of the schema comparison model: their texts per
// dialect, the empty body that lets the objects they use be changed, the
// mark that brings the real body back later in the same script, and the
// procedure steps of the upgrade script.
//
// A new procedure is created with an empty body first and gets its body in
// the last alter pass; a procedure that stands in the way of a change is
// emptied and restored the same way. Target procedures keep their
// CurrentDefinition up to date with every statement the steps write, so
// later passes compare against the definition the target will have at that
// point of the script.

#include "dbcComp_Tbl.h"

class TCustomDBComparer;

class TPrcData : public TDbObj
{
public:
    explicit TPrcData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TPrcData"; }
    TObjKindList KindList() const override { return okProcedures; }

    // The body was emptied or created empty in this script and must be
    // written back.
    bool RestoreBody = false;
    // The body as the Firebird extractor read it.
    QString ExtractedBody;
    // Input parameters in order; output parameters, or a function's result.
    TFldList InParams;
    TFldList OutParams;
    // MS SQL: the function returns a table.
    bool ReturnsTable = false;
    // MS SQL numbered procedure (";n"), 0 for none.
    int ProcNumber = 0;
    bool IsFunction = false;
    // MS SQL: the body holds a SELECT.
    bool HasSelect = false;
    // PostgreSQL function written in C: its object file and link symbol.
    QString ObjFile;
    QString LinkSymbol;
    // PostgreSQL LANGUAGE; MS SQL/ASE: the language of an external routine.
    QString Language;
    // PostgreSQL IMMUTABLE, STABLE or VOLATILE.
    QString Volatility;
    // PostgreSQL STRICT; an external routine returns null on null input.
    bool Strict = false;
    // PostgreSQL RETURNS SETOF.
    bool ReturnsSet = false;
    // MS SQL: the WITH options of the routine.
    QString WithOptions;
    // Options of an external routine.
    bool ModifiesSqlData = false;
    int DynamicResultSets = 0;
    bool Deterministic = false;
    bool Exportable = false;
    QString ParameterStyle;
    QString ExternalName;

    // Appends a parameter owned by this procedure (ioOut ones to OutParams).
    TFldData *AddParam(const QString &Name, TParamInOutType Mode);
    // Frees every parameter.
    void ClearParams();
    // ReturnsTable, or a first output of type TABLE.
    bool GetHasReturnsTable() const;

    // The parameter list of the dialect; WithReturns adds the outputs.
    QString ParamDef(bool WithReturns) const;
    // A body that does nothing.
    QString EmptyBody() const;
    // The creation text with an empty body.
    QString EmptyDef() const;
    // The ALTER text with the parameters of this procedure and an empty
    // body.
    QString AlterEmptyDef() const;
    // Also on the counterpart.
    void SetRestoreBody(bool Value);
    // For a created procedure whose body is not the empty body: the body
    // becomes the empty body, its DependsOn links are deactivated, the
    // master's procedure of the same name is marked to restore its body;
    // with Generate the ALTER statement is added and CurrentDefinition
    // follows.
    void AssignEmptyBody(bool Generate);

    QString GetCaption() const override { return ObjKeyDef(); }
    QString Def() const override;
    QString DropDef() const override;
    QString AlterDef() const override;
    QString ObjKeyDef() const override;
    // Creates the views it uses first; a view the master changed is dropped
    // and created again before it.
    void DoBeforeCreate() override;
    // Drops the computed columns that use it.
    void DoBeforeDrop() override;

private:
    bool IsExternal() const;
    QString MSSQLText() const;
    QString PGSQLText() const;
    QString DefWithBody(const QString &Verb, const QString &Body) const;
};

// An Oracle member procedure or function of an object type.
class TMemberPrcData : public TPrcData
{
public:
    explicit TMemberPrcData(TCustomObjs *Objs) : TPrcData(Objs) {}
    const char *ClassName() const override { return "TMemberPrcData"; }

    // The parameter list as the type writes it.
    QString ParamText;
    TTypeDirective Directive;

    // "   " directives "MEMBER FUNCTION name(...) RETURN type".
    QString Def() const override;
};

// The procedure steps of the upgrade script.
namespace dbcProcedures {
// Master procedures the target lacks, created with empty bodies.
void GenScriptProcCreate(TCustomDBComparer *Comparer);
// Parameter changes, empty re-declarations, alterations and the restore of
// emptied bodies. A dependant missing from the target's list throws
// EqzError("Procedure not found: <name>").
void GenScriptProcAlter(TCustomDBComparer *Comparer);
// Target procedures the master lacks: emptied while they still use
// something, then dropped.
void GenScriptProcDrop(TCustomDBComparer *Comparer);
} // namespace dbcProcedures
