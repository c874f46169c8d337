#pragma once
// Procedures and functions of the schema comparison model: their texts, the
// empty body that lets the objects they use be changed, and the mark that
// brings the real body back later in the same script.

#include "dbcComp_Tbl.h"

class TPrcData : public TDbObj
{
public:
    explicit TPrcData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TPrcData"; }
    TObjKindList KindList() const override { return okProcedures; }

    bool IsFunction = false;
    TFldList InputParams;
    TFldList OutputParams;
    bool ReturnsTable = false;
    // The body was emptied or created empty in this script and must be
    // written back.
    bool RestoreBody = false;

    // Appends a parameter owned by this procedure.
    TFldData *AddParam(const QString &Name, TParamInOutType Mode);
    // An MS SQL function that returns a table.
    bool GetHasReturnsTable() const { return GetDatabaseType() == dbMSSQL && IsFunction && ReturnsTable; }

    // The parameter list: "(" inputs ")" CR LF, " RETURNS(" outputs ")" CR LF.
    QString ParamDef(bool WithReturns) const;
    // A body that does nothing.
    QString EmptyBody() const;
    // The creation text with an empty body.
    QString EmptyDef() const;
    QString AlterEmptyDef() const;
    void SetRestoreBody(bool Value) { RestoreBody = Value; }
    // For a created procedure whose body is not empty: the body becomes the
    // empty body, its DependsOn links are deactivated, the master's
    // procedure of the same name is marked to restore its body; with
    // Generate the ALTER statement is added.
    void AssignEmptyBody(bool Generate);

    QString GetCaption() const override { return ObjKeyDef(); }
    QString Def() const override;
    QString DropDef() const override;
    QString AlterDef() const override;

private:
    QString Text(const QString &verb, const QString &body) const;
};
