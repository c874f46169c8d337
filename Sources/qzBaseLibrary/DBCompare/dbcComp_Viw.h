#pragma once
// Views of the schema comparison model and their steps of the upgrade
// script. A changed view is dropped and created again; what hangs on it
// (views, triggers, procedures, constraints, grants) is taken down first and
// brought back by the later steps of the same script.

#include "dbcComp_Tbl.h"

#include <QtCore/QStringList>

class TCustomDBComparer;

class TViwData : public TDbObj
{
public:
    explicit TViwData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TViwData"; }
    TObjKindList KindList() const override { return okViews; }

    // Must be dropped and created again by the next alter step even if
    // unchanged.
    bool ReCreate = false;
    // The columns named in the CREATE statement, in order.
    TFldList Flds;
    // Oracle FORCE as read (not written).
    bool Force = false;
    // Oracle object view: its type, the word before the identifier list of
    // WITH OBJECT (IDENTIFIER when empty) and the identifier's attributes.
    QString OfType;
    QString ObjIdKeyword;
    QStringList ObjIdCols;
    // MySQL ALGORITHM, DEFINER (not written) and SQL SECURITY.
    QString Algorithm;
    QString Definer;
    QString SqlSecurity;
    // MS SQL Server view options.
    bool WithEncryption = false;
    bool SchemaBinding = false;
    bool ViewMetadata = false;
    // DB2: the function path the view was created under.
    QString FuncPath;

    // Appends a column owned by this view.
    TFldData *AddField(const QString &Name);
    // "(" CR LF first "," CR LF second ")" for named columns; empty without.
    QString GetFlds() const;
    bool GetReCreate() const { return ReCreate; }
    // Also on the counterpart.
    void SetReCreate(bool Value);

    // Before User (a view or procedure, named by Kind in the comments) is
    // created: this view is created when it is not, and dropped and created
    // again when the master changed it.
    void CreateBefore(const TDbObj *User, const QString &Kind);

    QString Def() const override;
    QString DropDef() const override;
    // Creates what it uses, the view, and its triggers with empty bodies;
    // nothing for a created view.
    void CreateDependDef() override;
    void DoBeforeCreate() override;
    // Makes the links of the views and domains that use it pending again.
    void DoAfterCreate() override;
    // Empties (ASE: drops) the triggers and procedures that use it, drops
    // its constraints and its triggers.
    void DoBeforeDrop() override;
    // The master's grants on it are granted again.
    void DoAfterDrop() override;
};

// The view steps of the upgrade script.
namespace dbcViews {
void GenScriptViewDrop(TCustomObjs *Master, TCustomObjs *Target, TCustomSQLExec *Exec, TCmpObjSetType CompareObjects);
void GenScriptViewCreate(TCustomDBComparer *Comparer);
void GenScriptViewAlter(TCustomObjs *Master, TCustomObjs *Target, TCustomSQLExec *Exec, TCmpObjSetType CompareObjects);
} // namespace dbcViews
