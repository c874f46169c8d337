#pragma once
// External functions of Firebird/InterBase: functions declared in the
// database and implemented in a module library on the server, and their
// steps of the upgrade script. A declaration cannot be changed in place:
// altering one drops and declares it again, with the bodies, computed
// columns and views that use it emptied or dropped first.

#include "dbcComp_Tbl.h"

class TCustomDBComparer;

class TUdfData : public TDbObj
{
public:
    explicit TUdfData(TCustomObjs *Objs);
    const char *ClassName() const override { return "TUdfData"; }
    TObjKindList KindList() const override { return okFunctions; }

    // The arguments in order, each described like a column.
    TFldList Params;
    // The result type.
    TFldData ResultFld;
    QString EntryPoint;
    QString ModuleName;
    // The engine frees the result (FREE_IT).
    bool FreeIt = false;

    // Appends an argument of the function.
    TFldData *AddParam();

    // DECLARE EXTERNAL FUNCTION name args RETURNS type ENTRY_POINT ...
    // MODULE_NAME ...
    QString Def() const override;
    // Drops the views over its columns and the computed columns that use
    // it.
    void DoBeforeDrop() override;
    // Creates again the master's views and computed columns dropped for it.
    void DoAfterDrop() override;
};

// The external function steps of the upgrade script.
namespace dbcFunctions {
void GenScriptUdfCreate(TCustomObjs *Master, TCustomObjs *Target, TCustomSQLExec *Exec, TCmpObjSetType CompareObjects);
void GenScriptUdfAlter(TCustomDBComparer *Comparer);
void GenScriptUdfDrop(TCustomObjs *Master, TCustomObjs *Target, TCustomSQLExec *Exec, TCmpObjSetType CompareObjects);
} // namespace dbcFunctions
